// Chromium reads the page of a clipboard "HTML Format": prints, as JSON, the text of its pre and
// the computed colour and weight of each span.
//   node clipboard_browser.mjs CONSUMERS_DIR PAGE
// Exits 77 (skipped) without chromium or playwright-core, unless in CI.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const inCi = ['1', 'true', 'yes'].includes((process.env.CI || '').toLowerCase());
function missing(what) {
  console.error(inCi ? `FAILED: ${what}; in CI every consumer must be present` : `SKIPPED: ${what}`);
  process.exit(inCi ? 1 : 77);
}

const [consumers, page] = process.argv.slice(2);
const executablePath = (process.env.PATH || '')
  .split(path.delimiter)
  .flatMap((dir) => ['chromium', 'chromium-browser'].map((name) => path.join(dir, name)))
  .find((candidate) => fs.existsSync(candidate));
if (!executablePath) missing('chromium is not on PATH (install it with .ci/install-deps)');
let chromium;
try {
  ({ chromium } = await import(pathToFileURL(path.join(consumers, 'node_modules/playwright-core/index.mjs')).href));
} catch {
  missing('playwright-core is not installed in tests/consumers (make formats-node installs it)');
}

const browser = await chromium.launch({
  executablePath,
  chromiumSandbox: process.getuid?.() !== 0,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const tab = await browser.newPage();
  await tab.goto(pathToFileURL(page).href);
  const read = await tab.evaluate(() => ({
    text: document.querySelector('pre').textContent,
    spans: [...document.querySelectorAll('pre span')].map((span) => {
      const style = getComputedStyle(span);
      return { text: span.textContent, color: style.color, fontWeight: style.fontWeight };
    }),
  }));
  console.log(JSON.stringify(read));
} finally {
  await browser.close();
}
