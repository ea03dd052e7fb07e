// Chromium reads our HTML exports: the page text through the DOM must be the stripped text, and
// styled runs must have the computed colours, weight, style and decoration that the input chose.
//   node browser_test.mjs EXPORTER FIXTURES WORKDIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const SKIPPED = 77;
const inCi = ['1', 'true', 'yes'].includes((process.env.CI || '').toLowerCase());

function missing(what) {
  if (inCi) {
    console.error(`FAILED: ${what}; in CI every consumer must be present`);
    process.exit(1);
  }
  console.log(`SKIPPED: ${what}`);
  process.exit(SKIPPED);
}

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

const [exporter, fixtures, workDir] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const executablePath = onPath(['chromium', 'chromium-browser']);
if (!executablePath) missing('chromium is not on PATH (install it with .ci/install-deps)');
let chromium;
try {
  ({ chromium } = await import(pathToFileURL(path.join(here, 'node_modules/playwright-core/index.mjs')).href));
} catch {
  missing('playwright-core is not installed in tests/consumers (make test installs it with npm ci)');
}

fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(workDir, { recursive: true });

const failures = [];
function expect(ok, message) {
  if (!ok) {
    failures.push(message);
    console.error('FAIL:', message);
  }
}

// Each run's computed style in the page: the first span that holds its text has `run.style`.
async function expectRunStyles(page, runs, label) {
  for (const run of runs) {
    const found = await page.evaluate(
      ([text, keys]) => {
        const span = [...document.querySelectorAll('pre span')].find((s) => s.textContent.includes(text));
        if (!span) return null;
        const computed = getComputedStyle(span);
        return Object.fromEntries(keys.map((key) => [key, computed[key]]));
      },
      [run.text, Object.keys(run.style)],
    );
    expect(JSON.stringify(found) === JSON.stringify(run.style), `${label} "${run.text}": ${JSON.stringify(found)}, expected ${JSON.stringify(run.style)}`);
  }
}

function exportHtml(source, name, encoding, theme) {
  const target = path.join(workDir, name + '.html');
  execFileSync(exporter, [...(theme ? [`--theme=${theme}`] : []), 'html', source, target, ...(encoding ? [encoding] : [])]);
  return target;
}

const E = '\x1b';
// Each run's text is unique in the input, so the test finds its span by text.
const styled = [
  { input: `${E}[1;31mbold-red${E}[0m`, text: 'bold-red', style: { color: 'rgb(128, 0, 0)', fontWeight: '700' } },
  { input: `${E}[3mslanted${E}[23m`, text: 'slanted', style: { fontStyle: 'italic' } },
  { input: `${E}[4munderlined${E}[24m`, text: 'underlined', style: { textDecorationLine: 'underline' } },
  { input: `${E}[8mhidden${E}[28m`, text: 'hidden', style: { display: 'none' } },
  { input: `${E}[42mon-green${E}[49m`, text: 'on-green', style: { backgroundColor: 'rgb(0, 128, 0)' } },
  { input: `${E}[38;5;196mpalette${E}[39m`, text: 'palette', style: { color: 'rgb(255, 0, 0)' } },
  {
    input: `${E}[38;2;1;2;3;48;2;250;240;230mdirect${E}[m`,
    text: 'direct',
    style: { color: 'rgb(1, 2, 3)', backgroundColor: 'rgb(250, 240, 230)' },
  },
  { input: `${E}[7mreversed${E}[27m`, text: 'reversed', style: { color: 'rgb(255, 255, 255)', backgroundColor: 'rgb(0, 0, 0)' } },
  { input: `${E}[1mstill-bold ${E}[39mafter-39${E}[0m`, text: 'after-39', style: { fontWeight: '700' } },
  { input: `${E}[7;34;41mred-on-blue${E}[0m`, text: 'red-on-blue', style: { color: 'rgb(128, 0, 0)', backgroundColor: 'rgb(0, 0, 128)' } },
  { input: `${E}[91mbright-red${E}[39m`, text: 'bright-red', style: { color: 'rgb(255, 0, 0)' } },
  // Faint text is drawn halfway toward the background.
  { input: `${E}[2;31mfaint-red${E}[22;39m`, text: 'faint-red', style: { color: 'rgb(191, 127, 127)' } },
  { input: `${E}[9mstruck${E}[29m`, text: 'struck', style: { textDecorationLine: 'line-through' } },
  { input: `${E}[53moverlined${E}[55m`, text: 'overlined', style: { textDecorationLine: 'overline' } },
];
// OSC 8 hyperlinks: the text links to the address, for the schemes a page may follow.
const links = [
  { input: `${E}]8;;https://example.com/a?b=1&c=2${E}\\doc-link${E}]8;;${E}\\`, text: 'doc-link', href: 'https://example.com/a?b=1&c=2' },
  { input: `${E}]8;id=3;file:///tmp/x${E}\\file-link${E}]8;;${E}\\`, text: 'file-link', href: 'file:///tmp/x' },
  { input: `${E}[31m${E}]8;;http://x.test/${E}\\red-link${E}]8;;${E}\\${E}[0m`, text: 'red-link', href: 'http://x.test/', color: 'rgb(128, 0, 0)' },
  { input: `${E}]8;;javascript:alert(1)${E}\\js-text${E}]8;;${E}\\`, text: 'js-text', href: null },
];
// The dark theme: the page and the default colours light grey on near-black, explicit ones exact.
const darkRuns = [
  { input: `${E}[30mexplicit-black${E}[0m`, text: 'explicit-black', style: { color: 'rgb(0, 0, 0)', backgroundColor: 'rgb(28, 28, 28)' } },
  { input: `${E}[47mon-white${E}[0m`, text: 'on-white', style: { color: 'rgb(208, 208, 208)', backgroundColor: 'rgb(192, 192, 192)' } },
  { input: `${E}[7mreversed-default${E}[0m`, text: 'reversed-default', style: { color: 'rgb(28, 28, 28)', backgroundColor: 'rgb(208, 208, 208)' } },
  { input: `${E}[2mfaint-default${E}[0m`, text: 'faint-default', style: { color: 'rgb(118, 118, 118)' } },
  { input: `${E}[31;41m${E}[39;49mdefault-again${E}[0m`, text: 'default-again', style: { color: 'rgb(208, 208, 208)', backgroundColor: 'rgb(28, 28, 28)' } },
];
const darkSource = path.join(workDir, 'dark.txt');
fs.writeFileSync(darkSource, 'plain-default ' + darkRuns.map((run) => run.input).join(' ') + '\n', 'latin1');
const plainLines = ['col1\tcol2\tcol3', 'markup <b>&amp; "quoted" @home', 'tab\tindented'];
const synthetic = plainLines.join('\n') + '\n' + styled.map((run) => run.input).join(' ') + '\n' +
  links.map((link) => link.input).join(' ') + '\n';
const syntheticPlain = synthetic.replace(/\x1b\[[\d;]*m/g, '').replace(/\x1b\]8;[^\x1b]*\x1b\\/g, '');

// A file name with markup characters becomes the title; the browser must show it as text.
const awkwardName = 'build <log> & "notes".txt';
const syntheticSource = path.join(workDir, awkwardName);
fs.writeFileSync(syntheticSource, synthetic, 'latin1');

const browser = await chromium.launch({
  executablePath,
  chromiumSandbox: process.getuid?.() !== 0,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage();

  async function load(file) {
    await page.goto(pathToFileURL(file).href);
    return page.evaluate(() => ({
      text: document.querySelector('pre').textContent,
      title: document.title,
      nested: document.querySelectorAll('span span').length,
    }));
  }

  for (const tool of ['gcc', 'ls']) {
    const source = path.join(fixtures, `${tool}.color.txt`);
    // gcc quotes in UTF-8; the meta line tells the browser so.
    const plain = fs.readFileSync(path.join(fixtures, `${tool}.plain.txt`), 'utf8');
    const read = await load(exportHtml(source, tool, 'utf-8'));
    expect(read.text === plain, `${tool}: the page text differs from ${tool}.plain.txt`);
    expect(read.nested === 0, `${tool}: spans are nested`);
  }

  // The runs of real tool output that must stand out.
  const realRuns = [
    { tool: 'gcc', pattern: /^error/, style: { color: 'rgb(128, 0, 0)', fontWeight: '700' } },
    { tool: 'gcc', pattern: /^warning/, style: { color: 'rgb(128, 0, 128)', fontWeight: '700' } },
    { tool: 'ls', pattern: /^sub$/, style: { color: 'rgb(0, 0, 128)', fontWeight: '700' } },
  ];
  for (const run of realRuns) {
    await page.goto(pathToFileURL(path.join(workDir, run.tool + '.html')).href);
    const found = await page.evaluate(
      ([source, keys]) => {
        const pattern = new RegExp(source);
        const span = [...document.querySelectorAll('pre span')].find((s) => pattern.test(s.textContent));
        if (!span) return null;
        const computed = getComputedStyle(span);
        return Object.fromEntries(keys.map((key) => [key, computed[key]]));
      },
      [run.pattern.source, Object.keys(run.style)],
    );
    expect(found !== null, `${run.tool}: no run matches ${run.pattern}`);
    if (found) {
      expect(JSON.stringify(found) === JSON.stringify(run.style), `${run.tool} ${run.pattern}: ${JSON.stringify(found)}, expected ${JSON.stringify(run.style)}`);
    }
  }

  const read = await load(exportHtml(syntheticSource, 'styles'));
  expect(read.text === syntheticPlain, `styles: page text ${JSON.stringify(read.text)}, expected ${JSON.stringify(syntheticPlain)}`);
  expect(read.title === awkwardName, `styles: title ${JSON.stringify(read.title)}, expected ${JSON.stringify(awkwardName)}`);
  const visible = await page.evaluate(() => document.querySelector('pre').innerText);
  expect(!visible.includes('hidden'), 'styles: concealed text is visible');
  await expectRunStyles(page, styled, 'styles');
  const nestedLinks = await page.evaluate(() => document.querySelectorAll('a a, span a').length);
  expect(nestedLinks === 0, 'links: a link is nested in a link or a span');
  for (const link of links) {
    const found = await page.evaluate((text) => {
      const anchor = [...document.querySelectorAll('pre a')].find((a) => a.textContent.includes(text));
      const span = anchor && anchor.querySelector('span');
      return { href: anchor ? anchor.href : null, color: span ? getComputedStyle(span).color : undefined };
    }, link.text);
    expect(found.href === link.href, `links "${link.text}": href ${found.href}, expected ${link.href}`);
    if (link.color) {
      expect(found.color === link.color, `links "${link.text}": colour ${found.color}, expected ${link.color}`);
    }
  }

  await load(exportHtml(darkSource, 'dark', 'utf-8', 'dark'));
  const darkPage = await page.evaluate(() => {
    const pre = document.querySelector('pre');
    return {
      page: getComputedStyle(document.body).backgroundColor,
      text: getComputedStyle(pre).color,
      plainOutsideRuns: [...pre.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.includes('plain-default')),
    };
  });
  expect(darkPage.page === 'rgb(28, 28, 28)', `dark: page background ${darkPage.page}`);
  expect(darkPage.text === 'rgb(208, 208, 208)', `dark: default text colour ${darkPage.text}`);
  expect(darkPage.plainOutsideRuns, 'dark: the default text is not outside every run');
  await expectRunStyles(page, darkRuns, 'dark');
} finally {
  await browser.close();
}

if (failures.length) {
  console.error(`${failures.length} browser check(s) failed`);
  process.exit(1);
}
console.log('chromium read every export as expected');
