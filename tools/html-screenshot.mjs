// Renders the HTML export of a coloured log with Debian's chromium to a PNG, for the README.
//   node tools/html-screenshot.mjs EXPORTER INPUT OUTPUT.png
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [exporter, input, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: node tools/html-screenshot.mjs EXPORTER INPUT OUTPUT.png');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = await import(
  pathToFileURL(path.join(here, '../tests/consumers/node_modules/playwright-core/index.mjs')).href
);
const executablePath = (process.env.PATH || '')
  .split(path.delimiter)
  .map((dir) => path.join(dir, 'chromium'))
  .find((candidate) => fs.existsSync(candidate));
if (!executablePath) {
  console.error('chromium is not on PATH');
  process.exit(1);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'chromasift-shot-'));
try {
  const page = path.join(work, path.basename(input) + '.html');
  // The default face, Courier New, is rarely installed on Linux, and the page names no generic
  // family; a CSS list keeps the picture monospaced, as on the editor's Windows.
  execFileSync(exporter, ['html', input, page, 'utf-8', 'Courier New, DejaVu Sans Mono, monospace']);
  const browser = await chromium.launch({
    executablePath,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const tab = await browser.newPage({ viewport: { width: 1000, height: 600 }, deviceScaleFactor: 1 });
    await tab.goto(pathToFileURL(page).href);
    // The export sets no margins of its own; a little padding frames the picture.
    await tab.addStyleTag({ content: 'body { margin: 0; } pre { margin: 0; padding: 12px; display: inline-block; }' });
    fs.mkdirSync(path.dirname(path.resolve(output)), { recursive: true });
    await tab.locator('pre').screenshot({ path: output });
  } finally {
    await browser.close();
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`wrote ${output}`);
