// The browser edition measured beside the terminal edition: the page's size
// (raw and gzipped), the time from opening it to its first full frame, and
// the time from a key to the frame it changes, in headless Chromium.  The
// terminal edition's start-up and key figures come from the table that
// sumwise_bench wrote in the same `make bench`; its size is measured here.
//
//   node bench/web.mjs PAGE TERMINAL_BINARY TERMINAL_RESULTS.md OUT.md
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

import { launch } from '../tests/web/browser.mjs';

const [pagePath, terminalPath, terminalResults, outPath] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: node bench/web.mjs PAGE TERMINAL_BINARY TERMINAL_RESULTS.md OUT.md');
  process.exit(2);
}
const STARTS = 20;
const KEYS = 300;

const kib = (n) => `${(n / 1024).toFixed(1)} KiB`;
const ms = (v) => `${v.toFixed(3)} ms`;
function quantile(values, q) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

// A row of the terminal edition's table, by the start of its figure's name.
function terminalFigure(prefix) {
  if (!existsSync(terminalResults)) return null;
  for (const line of readFileSync(terminalResults, 'utf8').split('\n')) {
    const cells = line.split('|').map((c) => c.trim());
    if (cells.length > 3 && cells[1].startsWith(prefix)) return cells[2];
  }
  return null;
}
const number = (s) => (s ? parseFloat(s) : NaN);

// Sizes: the page as served, and the terminal binary stripped as installed.
const page = readFileSync(pagePath);
const pageGz = zlib.gzipSync(page, { level: 9 }).length;
const tmp = mkdtempSync(path.join(os.tmpdir(), 'sumwise-bench-'));
const stripped = path.join(tmp, 'sumwise');
execFileSync('strip', ['-o', stripped, terminalPath]);
const binary = readFileSync(stripped);
const binaryGz = zlib.gzipSync(binary, { level: 9 }).length;

const browser = await launch();
const url = pathToFileURL(path.resolve(pagePath)).href;

// Opening to the first full frame: the page marks its first paint of the
// canvas; the mark's time counts from the start of the navigation.  The
// floor is a page that paints a full frame from a script at once, opened
// the same way in turns with it.
const floorPage = path.join(tmp, 'floor.html');
writeFileSync(floorPage, `<!doctype html><canvas id="c" width="640" height="400"></canvas><script>
  const c = document.getElementById('c').getContext('2d');
  c.putImageData(new ImageData(640, 400), 0, 0);
  performance.mark('sumwise-first-frame');
</script>`);
async function openToFrame(address) {
  const tab = await browser.newPage();
  await tab.bringToFront();
  await tab.goto(address);
  await tab.waitForFunction(() => performance.getEntriesByName('sumwise-first-frame').length > 0);
  const t = await tab.evaluate(() => performance.getEntriesByName('sumwise-first-frame')[0].startTime);
  await tab.close();
  return t;
}
const starts = [];
const floorStarts = [];
for (let i = 0; i < STARTS; i++) {
  starts.push(await openToFrame(url));
  floorStarts.push(await openToFrame(pathToFileURL(floorPage).href));
}

// Key to frame: from the keydown's time stamp to the paint of the frame it
// changed, Down and Up on the title menu, timed inside the page.
const tab = await browser.newPage();
await tab.bringToFront();
await tab.evaluateOnNewDocument(() => {
  window.__keys = [];
  window.__paints = [];
  window.addEventListener('keydown', (e) => window.__keys.push(e.timeStamp), true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    window.__paints.push(performance.now());
    return put.apply(this, arguments);
  };
});
await tab.goto(url);
await tab.waitForFunction(() => window.__paints.length > 0);
const latencies = [];
for (let i = 0; i < KEYS; i++) {
  const before = await tab.evaluate(() => window.__paints.length);
  await tab.keyboard.press(i % 6 < 3 ? 'ArrowDown' : 'ArrowUp');
  await tab.waitForFunction((n) => window.__paints.length > n, {}, before);
  latencies.push(await tab.evaluate(() => window.__paints[window.__paints.length - 1] - window.__keys[window.__keys.length - 1]));
}
await browser.close();
rmSync(tmp, { recursive: true });

const startMedian = quantile(starts, 0.5);
const floorMedian = quantile(floorStarts, 0.5);
const keyMedian = quantile(latencies, 0.5);
const keyP99 = quantile(latencies, 0.99);
const terminal = (prefix) => {
  const f = terminalFigure(prefix);
  return f ? `${f} (terminal edition)` : null;
};
const termStart = terminal('Start-up to first full screen');
const termKey = terminal('Key to screen, title menu Down/Up, median');
const termP99 = terminal('Key to screen, title menu Down/Up, p99');
const ratio = (a, b) => (Number.isFinite(b) && b > 0 ? (a / b).toFixed(2) : '—');

const rows = [
  ['Size, raw', kib(page.length), `${kib(binary.length)} (terminal edition, stripped)`, ratio(page.length, binary.length)],
  ['Size, gzipped', kib(pageGz), `${kib(binaryGz)} (terminal edition, stripped)`, ratio(pageGz, binaryGz)],
  [`Opening to first full frame, median of ${STARTS}`, ms(startMedian), termStart ?? '(terminal edition: no figure; run make bench)',
    ratio(startMedian, number(termStart))],
  [`Opening to first full frame, median of ${STARTS}`, ms(startMedian), `${ms(floorMedian)} (floor: a page that paints at once)`,
    ratio(startMedian, floorMedian)],
  [`Key to frame, title menu Down/Up, median of ${KEYS}`, ms(keyMedian), termKey ?? '(terminal edition: no figure; run make bench)',
    ratio(keyMedian, number(termKey))],
  [`Key to frame, title menu Down/Up, p99`, ms(keyP99), termP99 ?? '(terminal edition: no figure; run make bench)',
    ratio(keyP99, number(termP99))],
];
const table = '| Figure | browser page | peer | ratio |\n|---|---|---|---|\n' +
  rows.map((r) => `| ${r.join(' | ')} |`).join('\n') + '\n';
process.stdout.write(table);
writeFileSync(outPath, table);
