// The browser edition measured in headless Chromium: the page's size (raw
// and gzipped) beside the terminal binary's, the time from opening it to its
// first painted frame beside a floor page that paints an opaque frame of the
// same size at once (opened in turns with it), and the time from a key to
// the painted frame it changes.  The terminal edition's figures beside them
// come from the table sumwise_bench wrote in the same `make bench`.
//
//   node bench/web.mjs PAGE TERMINAL_BINARY TERMINAL_RESULTS.md OUT.md
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

import { launch } from '../tests/web/browser.mjs';
import { RATIO_NOTE, judge, median, ratioOfMedians, ratioText } from './ratio.mjs';

const [pagePath, terminalPath, terminalResults, outPath] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: node bench/web.mjs PAGE TERMINAL_BINARY TERMINAL_RESULTS.md OUT.md');
  process.exit(2);
}
const STARTS = 100;
const KEYS = 300;

const kib = (n) => `${(n / 1024).toFixed(1)} KiB`;
function quantile(values, q) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
}
// "1.23 ms (1.10–1.40)": the median and its p25–p75 spread.
const spread = (v, places = 1) =>
  `${median(v).toFixed(places)} ms (${quantile(v, 0.25).toFixed(places)}–${quantile(v, 0.75).toFixed(places)})`;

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
const browserVersion = browser.version();
const url = pathToFileURL(path.resolve(pagePath)).href;

// When a canvas write has been painted, as an outside observer of the page
// can tell: the first task after the animation frame that holds the write.
// The same hook goes into the page and the floor page before their scripts.
const PAINT_HOOK = () => {
  window.__paints = [];
  let pending = false;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    pending = false;
    window.__paints.push(performance.now());
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    const r = put.apply(this, arguments);
    if (!pending) {
      pending = true;
      requestAnimationFrame(() => channel.port2.postMessage(0));
    }
    return r;
  };
  window.__keys = [];
  window.addEventListener('keydown', (e) => window.__keys.push(e.timeStamp), true);
};

// The floor: a page that paints an opaque frame of the display's size from
// its first script.
const floorPage = path.join(tmp, 'floor.html');
writeFileSync(floorPage, `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="c" width="640" height="400"></canvas><script>
  const c = document.getElementById('c').getContext('2d', { alpha: false });
  const frame = new ImageData(640, 400);
  for (let i = 0; i < frame.data.length; i += 4) {
    frame.data[i] = 0xaa; frame.data[i + 2] = 0xaa; frame.data[i + 3] = 0xff;
  }
  c.putImageData(frame, 0, 0);
</script></body></html>`);

// From the start of the navigation to the first painted frame.
async function openToPaint(address) {
  const tab = await browser.newPage();
  await tab.evaluateOnNewDocument(PAINT_HOOK);
  await tab.bringToFront();
  await tab.goto(address);
  await tab.waitForFunction(() => window.__paints.length > 0);
  const t = await tab.evaluate(() => window.__paints[0]);
  await tab.close();
  return t;
}
const starts = [];
const floorStarts = [];
// Each goes first in every other pair, so that neither always comes after
// the other.
for (let i = 0; i < STARTS; i++) {
  const ours = () => openToPaint(url).then((t) => starts.push(t));
  const floor = () => openToPaint(pathToFileURL(floorPage).href).then((t) => floorStarts.push(t));
  if (i % 2 === 0) {
    await ours();
    await floor();
  } else {
    await floor();
    await ours();
  }
}

// Key to painted frame: from the keydown's time stamp to the paint of the
// frame it changed, Down and Up on the title menu.
const tab = await browser.newPage();
await tab.evaluateOnNewDocument(PAINT_HOOK);
await tab.bringToFront();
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

const startMedian = median(starts);
const keyMedian = median(latencies);
const terminal = (prefix) => {
  const f = terminalFigure(prefix);
  return f ? `${f} (terminal edition)` : null;
};
const termStart = terminal('Start-up to the first full screen');
const termKey = terminal('Key to screen, title menu Down/Up');
const ratio = (a, b) => (Number.isFinite(b) && b > 0 ? (a / b).toFixed(2) : '—');
const toFloor = ratioOfMedians(starts, floorStarts);
const noFigure = '(terminal edition: no figure; run make bench)';

const rows = [
  ['Size, raw', kib(page.length), `${kib(binary.length)} (terminal edition, stripped)`,
    ratio(page.length, binary.length), '(for comparison)', '—'],
  ['Size, gzipped', kib(pageGz), `${kib(binaryGz)} (terminal edition, stripped)`, ratio(pageGz, binaryGz),
    '(for comparison)', '—'],
  [`Opening to the first painted frame, ${STARTS} runs`, spread(starts),
    `${spread(floorStarts)} (floor: a page that paints an opaque frame at once)`, ratioText(toFloor),
    '≤ 1.3 × floor', judge(toFloor, 1.3)],
  [`Opening to the first painted frame, ${STARTS} runs`, spread(starts), termStart ?? noFigure,
    ratio(startMedian, number(termStart)), '(for comparison)', '—'],
  [`Key to painted frame, title menu Down/Up, ${KEYS} keys`, spread(latencies, 2), termKey ?? noFigure,
    ratio(keyMedian, number(termKey)), '(for comparison)', '—'],
];
const date = new Date().toISOString().slice(0, 16).replace('T', ' ');
const table = `Browser edition, ${date} UTC, headless Chromium ${await browserVersion}; times are medians with their ` +
  `p25–p75 spread. ${RATIO_NOTE}\n\n` +
  '| Figure | browser page | beside it | ratio | goal | met? |\n|---|---|---|---|---|---|\n' +
  rows.map((r) => `| ${r.join(' | ')} |`).join('\n') + '\n\n' +
  '- A frame counts as painted at the first task after the animation frame that holds its canvas write ' +
  '(a requestAnimationFrame, then a message), timed inside the page from the start of the navigation; the ' +
  'same hook goes into the page and the floor page. The key figure runs from the keydown event to the paint ' +
  'of the frame it changed, at the browser\'s 0.1 ms timer resolution.\n';
process.stdout.write(table);
writeFileSync(outPath, table);
