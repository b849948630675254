// The browser edition in headless Chromium: the page as a child would use it,
// checked frame by frame against the same run of the program natively
// (sumwise_frames), with the clock of the page fixed so both draw the same
// problems.
//
//   SUMWISE_PAGE=build/web/sumwise.html SUMWISE_FRAMES=build/debug/tests/web/sumwise_frames \
//     node --test tests/web
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { launch } from './browser.mjs';
import { EPOCH, atKey, canvasHash, expectedRun, framesTool, nativeRun, shows, waitForFrame } from './frames.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pagePath = path.resolve(root, process.env.SUMWISE_PAGE ?? 'build/web/sumwise.html');

let browser;
before(async () => {
  assert.ok(existsSync(pagePath), `${pagePath} is missing: make web`);
  assert.ok(existsSync(framesTool), `${framesTool} is missing: build the debug preset`);
  browser = await launch(['--autoplay-policy=user-gesture-required']);
});
after(async () => { await browser?.close(); });

// Runs in the page before its own script: a fixed Date, and a record of
// the sound asked for and of every paint of the canvas.
function instrument(epochMs) {
  const RealDate = Date;
  // eslint-disable-next-line no-global-assign
  Date = class extends RealDate {
    constructor(...a) { super(...(a.length ? a : [epochMs])); }
    static now() { return epochMs; }
  };
  window.__record = { contexts: 0, tones: [], paints: [] };
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...a) { super(...a); window.__record.contexts++; }
  };
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (when) {
    this.__tone = { type: this.type, hertz: this.frequency.value, start: when };
    window.__record.tones.push(this.__tone);
    return start.apply(this, arguments);
  };
  const stop = OscillatorNode.prototype.stop;
  OscillatorNode.prototype.stop = function (when) {
    if (this.__tone) this.__tone.stop = when;
    return stop.apply(this, arguments);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (data, x, y, dx, dy, w, h) {
    window.__record.paints.push({ at: performance.now(), w: w ?? data.width, h: h ?? data.height });
    return put.apply(this, arguments);
  };
}

// `init` runs in the page after the instrumenting, before the page's script.
async function openPage(viewport = { width: 1400, height: 900 }, url = pathToFileURL(pagePath).href, init = null) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  page.requests = [];
  page.on('request', (r) => page.requests.push(r.url()));
  await page.setViewport(viewport);
  await page.bringToFront();  // a page in the background has its timers slowed
  await page.evaluateOnNewDocument(instrument, EPOCH * 1000);
  if (init) await page.evaluateOnNewDocument(init);
  await page.goto(url);
  return page;
}

const hasEnded = (page) =>
  page.evaluate(() => getComputedStyle(document.getElementById('ended')).display !== 'none');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The looks one cell takes over `ms`: each as its 16 pixel rows, a row as
// the colours in it ("r,g,b", several joined by a blank).
async function cellLooks(page, row, col, ms = 800) {
  const looks = await page.evaluate(async (r, c, span) => {
    const context = document.getElementById('display').getContext('2d');
    const seen = new Map();
    const end = performance.now() + span;
    while (performance.now() < end) {
      const d = context.getImageData((c - 1) * 8, (r - 1) * 16, 8, 16).data;
      const rows = [];
      for (let y = 0; y < 16; y++) {
        const colours = new Set();
        for (let x = 0; x < 8; x++) colours.add(Array.from(d.slice((y * 8 + x) * 4, (y * 8 + x) * 4 + 3)).join(','));
        rows.push([...colours].sort().join(' '));
      }
      seen.set(rows.join('|'), rows);
      await new Promise((done) => setTimeout(done, 15));
    }
    return [...seen.values()];
  }, row, col, ms);
  return looks.sort();
}
// A cell in one colour, and a cursor in another over it from pixel row `top` down.
const plain = (rgb) => Array(16).fill(rgb.join(','));
const withCursor = (top, bg, fg) => plain(bg).map((r, y) => (y >= top ? fg.join(',') : r));

async function pixel(page, x, y) {
  return page.evaluate((px, py) =>
    Array.from(document.getElementById('display').getContext('2d').getImageData(px, py, 1, 1).data.slice(0, 3)),
  x, y);
}

// The answer to the first problem of an addition drill at level 1, and one
// that is wrong: found by trying each in the native run.
function firstAnswers() {
  let right = null;
  for (let c = 0; c <= 10 && right === null; c++) {
    const frames = expectedRun(['Enter', 'Enter', ...String(c), 'Enter']);
    if (frames.some((f) => shows(f, 'YES!'))) right = c;
  }
  assert.notEqual(right, null, 'no answer from 0 to 10 was right');
  return { right: String(right), wrong: String((right + 1) % 11) };
}

// A plain static server on the loopback, for the page served over http.
async function serve() {
  const body = readFileSync(pagePath);
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return server;
}

test('the page opens from file:// and from a static server, fetches nothing and shows the title screen', async () => {
  const server = await serve();
  const origins = [pathToFileURL(pagePath).href, `http://127.0.0.1:${server.address().port}/sumwise.html`];
  try {
    for (const url of origins) {
      const page = await openPage(undefined, url);
      await waitForFrame(page, atKey(expectedRun([]), 0), `title screen from ${url}`);
      // The WebAssembly is inside the page; the icon is an empty data: address.
      assert.deepEqual(page.requests.filter((u) => !u.startsWith('data:')), [url],
        'the page itself is all that is loaded');
      // The inflater kept for older browsers stays text where the browser inflates.
      assert.equal(await page.evaluate(() => typeof pako), 'undefined', 'the inflater was run');
      // The palette, checked apart from the renderer: the blue inside the
      // frame, the magenta of the border rows and the yellow of the title.
      assert.deepEqual(await pixel(page, 8 * 10, 16 * 10), [0, 0, 170]);
      const border = new Set();
      const title = new Set();
      for (let y = 0; y < 16; y++) {
        for (let x = 0; x < 8; x++) {
          border.add(String(await pixel(page, x, 16 + y)));  // row 2, column 1
          title.add(String(await pixel(page, 29 * 8 + x, 7 * 16 + y)));  // the S at row 8, column 30
        }
      }
      assert.deepEqual([...border].sort(), ['170,0,170', '255,255,85']);
      assert.deepEqual([...title].sort(), ['0,0,170', '255,255,85']);
      // Nothing but the display is shown, nothing can be clicked away.
      const visible = await page.evaluate(() => Array.from(document.body.children)
        .filter((e) => e.tagName !== 'SCRIPT' && getComputedStyle(e).display !== 'none')
        .filter((e) => e.getBoundingClientRect().width > 1).map((e) => e.id));
      assert.deepEqual(visible, ['display']);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  } finally {
    server.close();
  }
});

// What the page leans on for its start, taken away as an older browser or a
// page out of sight would not have it.
test('without the base64 decoder, a stream that inflates, compiling or instantiation at once or a frame ever painted, the program starts and goes on', async () => {
  const cases = [
    ['no Uint8Array.fromBase64', () => { delete Uint8Array.fromBase64; }],
    // As before Safari 16.4, Firefox 113 and Chrome 103: the page inflates
    // with the inflater it carries.
    ['no DecompressionStream', () => { delete window.DecompressionStream; }],
    ['a DecompressionStream without deflate-raw', () => {
      const Stream = window.DecompressionStream;
      window.DecompressionStream = function (format) {
        if (format === 'deflate-raw') throw new TypeError(`Unsupported compression format: '${format}'`);
        return new Stream(format);
      };
    }],
    // As Chrome did on its main thread for all but the smallest modules.
    ['no synchronous compiling', () => {
      WebAssembly.Module = function () { throw new RangeError('too large to compile at once'); };
    }],
    ['no synchronous instantiation', () => {
      WebAssembly.Instance = function () { throw new RangeError('too large to instantiate at once'); };
    }],
    // A page out of sight gets no animation frames.
    ['no animation frames', () => { window.requestAnimationFrame = () => 0; }],
  ];
  for (const [what, init] of cases) {
    const page = await openPage(undefined, undefined, init);
    await waitForFrame(page, atKey(expectedRun([]), 0), `title screen, ${what}`);
    // The program goes on once its first frame is painted, or given up on.
    await page.keyboard.press('ArrowDown');
    await waitForFrame(page, atKey(expectedRun(['ArrowDown']), 1), `Down on the title, ${what}`);
    assert.deepEqual(page.errors, [], what);
    await page.close();
  }
});

test('the display takes the largest whole-number scale that fits, centred on black', async () => {
  const cases = [
    { width: 1400, height: 900, scale: 2 },
    { width: 640, height: 400, scale: 1 },
    { width: 1919, height: 1300, scale: 2 },  // 2.998 wide
    { width: 2000, height: 1300, scale: 3 },
    { width: 2600, height: 1210, scale: 3 },  // the height decides
    { width: 480, height: 800, scale: 0.75 },  // smaller than the display: as large as fits
    // Whole numbers of the screen's own pixels: 2 at 1.25 is 1.6 page pixels.
    { width: 1536, height: 864, dpr: 1.25, scale: 1.6 },
    { width: 1440, height: 900, dpr: 2, scale: 2 },
  ];
  const page = await openPage();
  for (const c of cases) {
    await page.setViewport({ width: c.width, height: c.height, deviceScaleFactor: c.dpr ?? 1 });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const box = await page.evaluate(() => {
      const r = document.getElementById('display').getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height, bg: getComputedStyle(document.body).backgroundColor };
    });
    const what = `${c.width} x ${c.height} at ${c.dpr ?? 1}`;
    assert.ok(Math.abs(box.w - 640 * c.scale) < 0.01, `${what}: ${box.w} wide`);
    assert.ok(Math.abs(box.h - 400 * c.scale) < 0.01, `${what}: ${box.h} high`);
    assert.ok(Math.abs(box.x - (c.width - box.w) / 2) <= 0.5, `${what}: centred across`);
    assert.ok(Math.abs(box.y - (c.height - box.h) / 2) <= 0.5, `${what}: centred down`);
    assert.equal(box.bg, 'rgb(0, 0, 0)');
  }
  await page.close();
});

test('keys drive a drill: a right answer, a wrong one with its tone, Esc back to the title', async () => {
  const { right, wrong } = firstAnswers();
  const keys = ['Enter', 'Enter', ...right, 'Enter', ...wrong, 'Enter', 'Escape', 'Escape'];
  const frames = expectedRun(keys);
  const page = await openPage();
  await waitForFrame(page, atKey(frames, 0), 'title screen');
  assert.equal(await page.evaluate(() => window.__record.contexts), 0, 'no audio before the first key');

  const steps = [];
  for (let i = 0; i < keys.length; i++) {
    await page.keyboard.press(keys[i]);
    const frame = atKey(frames, i + 1);
    await waitForFrame(page, frame, `after key ${i + 1} (${keys[i]})`);
    steps.push(frame);
  }
  // The run went where it should: the level window, the drill, the right
  // answer scored, the wrong one told, back to the title's menu.
  assert.ok(shows(steps[1], 'SCORE:'), 'the drill is shown after Enter, Enter');
  assert.ok(shows(atKey(frames, 2 + right.length + 1), '1 out of   1'), 'the right answer is scored');
  assert.ok(shows(steps[2 + right.length + wrong.length + 1], 'Wrong answer'), 'the wrong answer is told');
  assert.ok(shows(steps[keys.length - 1], 'A - Add'), 'back on the title screen');

  const record = await page.evaluate(() => window.__record);
  assert.equal(record.contexts, 1, 'one audio context, made at the first key');
  assert.equal(record.tones.length, 1, 'one tone: the wrong answer');
  const tone = record.tones[0];
  assert.equal(tone.type, 'square');
  assert.equal(tone.hertz, 150);
  assert.ok(Math.abs(tone.stop - tone.start - 0.11) < 1e-9, `the tone lasts ${tone.stop - tone.start} s`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a key typed during the pause is kept for the next wait', async () => {
  const { right } = firstAnswers();
  const before = ['Enter', 'Enter', ...right, 'Enter'];
  const frames = expectedRun([...before, '7']);
  const pauseFrame = frames.find((f) => f.kind === 'pause' && shows(f, 'YES!'));
  assert.ok(pauseFrame, 'the right answer pauses on YES!');
  const page = await openPage();
  await waitForFrame(page, atKey(frames, 0), 'title screen');
  for (const k of before) await page.keyboard.press(k);
  await waitForFrame(page, pauseFrame, 'the pause after the right answer');
  const typedAt = Date.now();
  await page.keyboard.press('7');
  // The key does not cut the pause short...
  assert.ok((pauseFrame.hashes).includes(await canvasHash(page)), 'the pause goes on after the key');
  // ...and the next problem reads it once the pause is over.
  await waitForFrame(page, atKey(frames, before.length + 1), 'the next problem with the 7 typed');
  assert.ok(Date.now() - typedAt > 500, 'the 7 waited for the end of the pause');
  await page.close();
});

test('Shift with Esc reads as Esc when another key is already waiting', async () => {
  // Keydowns sent in one task reach the program together.
  const burst = (page, n) => page.evaluate((count) => {
    for (let i = 0; i < count; i++) {
      document.dispatchEvent(new KeyboardEvent('keydown',
        { key: 'Escape', code: 'Escape', shiftKey: true, bubbles: true, cancelable: true }));
    }
  }, n);
  const title = atKey(expectedRun([]), 0);
  let page = await openPage();
  await waitForFrame(page, title, 'title screen');
  // Alone it is Shift-Esc, which the menu refuses with the beep...
  await burst(page, 1);
  await page.waitForFunction(() => window.__record.tones.length === 1);
  assert.equal(await hasEnded(page), false, 'a lone Shift-Esc does not leave the title screen');
  await page.close();
  // ...but with a key behind it, it is Esc, which leaves the title screen.
  page = await openPage();
  await waitForFrame(page, title, 'title screen');
  await burst(page, 2);
  await waitForFrame(page, expectedRun(['Escape']).find((f) => f.kind === 'end'), 'the end of the run');
  assert.equal(await hasEnded(page), true);
  await page.close();
});

test('blinking wakes the page only for what blinks, and paints only what changed', async () => {
  const page = await openPage();
  await waitForFrame(page, atKey(expectedRun([]), 0), 'title screen');
  const quiet = await page.evaluate(async () => {
    const n = window.__record.paints.length;
    await new Promise((r) => setTimeout(r, 1200));
    return window.__record.paints.length - n;
  });
  assert.equal(quiet, 0, 'a title screen with nothing blinking is not painted again');

  // The number entry of level 4 has a blinking cursor: each paint is that
  // cell alone, at each change of the cursor's phase.
  const keys = ['Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'];
  const entry = atKey(expectedRun(keys), keys.length);
  assert.equal(entry.hashes.length, 2, 'the number entry has a blinking cursor');
  for (const k of keys) await page.keyboard.press(k);
  await waitForFrame(page, entry, 'the number entry of level 4');
  const blinks = await page.evaluate(async () => {
    const n = window.__record.paints.length;
    await new Promise((r) => setTimeout(r, 2600));
    return window.__record.paints.slice(n);
  });
  // A change every 250 ms: about ten, with room for a loaded machine.
  assert.ok(blinks.length >= 6 && blinks.length <= 12,
    `${blinks.length} paints in 2.6 s of blinking, at ${blinks.map((p) => Math.round(p.at))}`);
  for (const p of blinks) assert.deepEqual([p.w, p.h], [8, 16]);
  await page.close();
});

test('the end of the run shows the display as left, without its cursor, and one line with a way to start again', async () => {
  const page = await openPage();
  const frames = expectedRun(['Escape']);
  await waitForFrame(page, atKey(frames, 0), 'title screen');
  await page.keyboard.press('Escape');
  const end = frames.find((f) => f.kind === 'end');
  await waitForFrame(page, end, 'the display as the run left it');
  // The run leaves its cursor at the bottom left, where the page, with no
  // prompt to follow, would show a stray dash: the cell stays black.
  assert.deepEqual(end.cursor, { shape: 'underline', row: 25, col: 1 });
  assert.deepEqual(await cellLooks(page, 25, 1), [plain([0, 0, 0])], 'no cursor at the bottom left');
  const line = await page.evaluate(() => {
    const e = document.getElementById('ended');
    return { shown: getComputedStyle(e).display !== 'none', text: e.textContent,
      below: e.getBoundingClientRect().top >= document.getElementById('display').getBoundingClientRect().bottom };
  });
  assert.ok(line.shown && line.below, 'the line is shown under the display');
  assert.match(line.text, /has ended/);
  assert.match(line.text, /Start again/);
  // Starting again runs the program afresh.
  await Promise.all([page.waitForNavigation(), page.click('#again')]);
  await waitForFrame(page, atKey(frames, 0), 'the title screen after starting again');
  await page.close();
});

test('an entry shows its cursor in a colour that shows on the field, blinking, with the digit under it hidden', async () => {
  const { right } = firstAnswers();
  const BLUE = [0, 0, 170], MAGENTA = [170, 0, 170], LIGHT_GREY = [170, 170, 170], WHITE = [255, 255, 255];
  const LEVEL_4 = ['Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'];
  const cases = [
    // Blue on blue: the cursor's own colour would not show, and neither
    // may the digit typed under it.
    { what: 'the answer of an addition drill, a digit typed', keys: ['Enter', 'Enter', right[0]],
      shape: 'block', top: 2, bg: BLUE, fg: LIGHT_GREY },
    { what: 'the number of level 4', keys: LEVEL_4, shape: 'block', top: 2, bg: MAGENTA, fg: WHITE },
    { what: 'the number of level 4, moved by Left', keys: [...LEVEL_4, 'ArrowLeft'],
      shape: 'underline', top: 14, bg: MAGENTA, fg: WHITE },
  ];
  for (const c of cases) {
    const frame = atKey(expectedRun(c.keys), c.keys.length);
    assert.equal(frame.cursor.shape, c.shape, c.what);
    const page = await openPage();
    await waitForFrame(page, atKey(expectedRun([]), 0), 'title screen');
    for (const k of c.keys) await page.keyboard.press(k);
    await waitForFrame(page, frame, c.what);
    // Both phases of the blink come round, and nothing else shows in the cell.
    assert.deepEqual(await cellLooks(page, frame.cursor.row, frame.cursor.col),
      [plain(c.bg), withCursor(c.top, c.bg, c.fg)].sort(), c.what);
    await page.close();
  }
});

test('the menus show no cursor', async () => {
  const page = await openPage();
  for (const [what, keys] of [['the title screen', []], ['the level window', ['Enter']]]) {
    const frame = atKey(expectedRun(keys), keys.length);
    assert.equal(frame.cursor.shape, 'hidden', what);
    for (const k of keys) await page.keyboard.press(k);
    await waitForFrame(page, frame, what);
    // Over more than two blink ticks the display stays as the one frame.
    for (let i = 0; i < 8; i++) {
      assert.deepEqual([await canvasHash(page)], frame.hashes, `${what}, look ${i}`);
      await sleep(100);
    }
  }
  await page.close();
});

test('on a touch screen the on-screen keys play the drill', async () => {
  const { right } = firstAnswers();
  const taps = ['Enter', 'Enter', ...right, 'Enter'];
  const frames = expectedRun([...taps, 'Escape']);
  // Tall enough for twice the size without the row of keys, not with it.
  const page = await openPage({ width: 1300, height: 840, hasTouch: true, isMobile: true });
  const displayWidth = () => page.evaluate(() => document.getElementById('display').getBoundingClientRect().width);
  await waitForFrame(page, atKey(frames, 0), 'title screen');
  const row = await page.evaluate(() => {
    const t = document.getElementById('touch');
    return { shown: getComputedStyle(t).display !== 'none',
      below: t.getBoundingClientRect().top >= document.getElementById('display').getBoundingClientRect().bottom,
      fits: t.getBoundingClientRect().bottom <= window.innerHeight,
      labels: Array.from(t.querySelectorAll('button')).map((b) => b.dataset.code) };
  });
  assert.ok(row.shown && row.below && row.fits, 'the on-screen keys are shown under the display');
  assert.equal(await displayWidth(), 640, 'the display makes room for the keys');
  assert.deepEqual(row.labels, ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7',
    'Digit8', 'Digit9', 'Digit0', 'Backspace', 'Enter', 'Escape', 'ArrowUp', 'ArrowDown']);
  const codeName = { Enter: 'Enter' };
  for (let i = 0; i < taps.length; i++) {
    const code = codeName[taps[i]] ?? `Digit${taps[i]}`;
    await page.tap(`#touch button[data-code="${code}"]`);
    await waitForFrame(page, atKey(frames, i + 1), `after tap ${i + 1} (${taps[i]})`);
  }
  assert.ok(shows(atKey(frames, taps.length), '1 out of   1'), 'the tapped answer was right');
  // A key from a real keyboard puts the on-screen keys away.
  await page.tap('#touch button[data-code="Escape"]');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('touch')).display), 'none');
  assert.equal(await displayWidth(), 1280, 'the display takes the room back');
  await page.close();
});

test('where the pointer is fine, a first touch brings the on-screen keys, and they play', async () => {
  const frames = expectedRun(['Enter']);
  const page = await openPage();
  await waitForFrame(page, atKey(frames, 0), 'title screen');
  const shown = () => page.evaluate(() => getComputedStyle(document.getElementById('touch')).display !== 'none');
  assert.equal(await shown(), false);
  await page.evaluate(() => document.dispatchEvent(new TouchEvent('touchstart', { bubbles: true })));
  assert.equal(await shown(), true);
  await page.evaluate(() => document.querySelector('#touch button[data-code="Enter"]')
    .dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true })));
  await waitForFrame(page, atKey(frames, 1), 'after the touched Enter');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the page keeps the keys it uses from the browser', async () => {
  const page = await openPage();
  await waitForFrame(page, atKey(expectedRun([]), 0), 'title screen');
  const kept = await page.evaluate(() => {
    const names = ['Backspace', 'Tab', 'ArrowUp', 'ArrowDown', 'F1', 'F5', 'Escape', 'Enter', ' '];
    return names.map((key) => {
      const e = new KeyboardEvent('keydown', { key, code: key === ' ' ? 'Space' : key, bubbles: true, cancelable: true });
      document.body.dispatchEvent(e);
      return [key, e.defaultPrevented];
    });
  });
  for (const [key, prevented] of kept) assert.ok(prevented, `${key} is kept from the browser`);
  await page.close();
});

test('the tone sounds as a square wave at its pitch for its length', async () => {
  const page = await openPage();
  const measured = await page.evaluate(async () => {
    const rate = 48000;
    const offline = new OfflineAudioContext(1, rate * 0.3, rate);
    window.sumwise.toneGraph(offline, 150, 0.11, 0.05);
    const samples = (await offline.startRendering()).getChannelData(0);
    let first = -1, last = -1;
    for (let i = 0; i < samples.length; i++) {
      if (Math.abs(samples[i]) > 1e-3) { if (first < 0) first = i; last = i; }
    }
    // Changes of sign between the levels (the wave passes through zero on
    // its way), and how long it spends at either level.
    let crossings = 0, sign = 0, high = 0, low = 0;
    for (let i = first; i <= last; i++) {
      if (Math.abs(samples[i]) <= 1e-3) continue;
      const s = Math.sign(samples[i]);
      if (sign !== 0 && s !== sign) crossings++;
      sign = s;
      if (s > 0) high++; else low++;
    }
    return { start: first / rate, length: (last - first + 1) / rate, crossings, high, low };
  });
  assert.ok(Math.abs(measured.start - 0.05) < 0.001, `starts at ${measured.start} s`);
  assert.ok(Math.abs(measured.length - 0.11) < 0.002, `lasts ${measured.length} s`);
  const hertz = (measured.crossings + 1) / 2 / measured.length;
  assert.ok(Math.abs(hertz - 150) < 5, `sounds at ${hertz} Hz`);
  assert.ok(Math.abs(measured.high - measured.low) / (measured.high + measured.low) < 0.05, 'half high, half low');
  await page.close();
});

test('a flood of keys keeps only the 15 the keyboard held: the drill takes those, and Esc still ends the run', async () => {
  // Keydowns and touches sent in one task, as fast as a page can get them.
  const typed = (page, keys) => page.evaluate((names) => {
    for (const key of names) {
      document.dispatchEvent(new KeyboardEvent('keydown',
        { key, code: key === 'Enter' || key === 'Escape' ? key : `Digit${key}`, bubbles: true, cancelable: true }));
    }
  }, keys);
  const touched = (page, keys) => page.evaluate((names) => {
    for (const key of names) {
      const code = key === 'Enter' || key === 'Escape' ? key : `Digit${key}`;
      document.querySelector(`#touch button[data-code="${code}"]`)
        .dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true }));
    }
  }, keys);
  const cases = [
    { what: '1,000 keys typed', count: 1000, send: typed, viewport: undefined },
    { what: '3,000 touches', count: 3000, send: touched,
      viewport: { width: 1300, height: 840, hasTouch: true, isMobile: true } },
  ];
  // Digits past the field's room beep, every Enter judges, every third wrong
  // answer pauses: each key kept past the 15 would add a tone or a pause.
  const flood = (n) => Array.from({ length: n }, (_, i) => ['1', '1', '1', 'Enter'][i % 4]);
  const drill = ['Enter', 'Enter'];
  const native = nativeRun([...drill, ...flood(15), ...Array(6).fill('Escape')]);
  assert.ok(native.frames.some((f) => f.kind === 'end'), 'the Escs end the native run');
  for (const c of cases) {
    const page = await openPage(c.viewport);
    await waitForFrame(page, atKey(native.frames, 0), `${c.what}: title screen`);
    await c.send(page, drill);
    await waitForFrame(page, atKey(native.frames, drill.length), `${c.what}: the drill`);
    await c.send(page, flood(c.count));
    // Esc every 0.4 s, as a child would, until the page says the run ended.
    for (let i = 0; !(await hasEnded(page)); i++) {
      assert.ok(i < 50, `${c.what}: the run has not ended 20 s after the flood`);
      await c.send(page, ['Escape']);
      await sleep(400);
    }
    assert.equal(await page.evaluate(() => window.__record.tones.length), native.tones,
      `${c.what}: the tones of the 15 keys kept, no more`);
    assert.deepEqual(page.errors, [], c.what);
    await page.close();
  }
});

test('a missing or broken sound path is silence: the drill goes on past a wrong answer', async () => {
  const { right, wrong } = firstAnswers();
  const keys = ['Enter', 'Enter', ...wrong, 'Enter', right[0]];
  const frames = expectedRun(keys);
  assert.ok(shows(atKey(frames, 2 + wrong.length + 1), 'Wrong answer'), 'the wrong answer is told');
  // Each replaces part of the page's audio before the page's script runs.
  const faults = [
    ['no Web Audio at all', () => { window.AudioContext = undefined; window.webkitAudioContext = undefined; }],
    ['asking for Web Audio throws', () => {
      Object.defineProperty(window, 'AudioContext', { get() { throw new Error('blocked'); } });
    }],
    ['the context cannot be made', () => {
      window.AudioContext = class { constructor() { throw new DOMException('no device', 'NotSupportedError'); } };
    }],
    ['the context will not resume', () => {
      Object.defineProperty(BaseAudioContext.prototype, 'state', { get() { return 'suspended'; } });
      AudioContext.prototype.resume = () => Promise.reject(new DOMException('no device', 'InvalidStateError'));
    }],
    ['createOscillator throws', () => {
      BaseAudioContext.prototype.createOscillator = () => { throw new DOMException('no', 'NotSupportedError'); };
    }],
    ['currentTime is NaN', () => {
      Object.defineProperty(BaseAudioContext.prototype, 'currentTime', { get() { return NaN; } });
    }],
    ['nodes will not connect', () => {
      AudioNode.prototype.connect = () => { throw new DOMException('no', 'InvalidAccessError'); };
    }],
  ];
  for (const [what, fault] of faults) {
    const page = await openPage(undefined, undefined, fault);
    await waitForFrame(page, atKey(frames, 0), `${what}: title screen`);
    for (let i = 0; i < keys.length; i++) {
      await page.keyboard.press(keys[i]);
      await waitForFrame(page, atKey(frames, i + 1), `${what}: after key ${i + 1} (${keys[i]})`);
    }
    assert.deepEqual(page.errors, [], what);
    await page.close();
  }
});

// ---- For those who cannot see the display well

// Runs in the page before its own script: every text that reaches a live
// region, in order, as region id and text.  The page replaces a region's
// text, never edits it in place, so each change is a new text node, read as
// that change left it: a region may change again before the records are
// read (a key taken in the same task as the title's words).
function listenToRegions() {
  window.__said = [];
  new MutationObserver((records) => {
    for (const r of records) {
      if (!r.target.id?.startsWith('said-')) continue;
      const text = [...r.addedNodes].map((n) => n.textContent).join('');
      if (text !== '') window.__said.push(`${r.target.id.slice(5)}: ${text}`);
    }
  }).observe(document, { subtree: true, childList: true });
}

async function openListened(viewport, media = []) {
  const page = await browser.newPage();
  // Straight to the browser: puppeteer itself knows only some of the features.
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setEmulatedMedia', { media: '', features: media });
  await page.evaluateOnNewDocument(listenToRegions);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.setViewport(viewport ?? { width: 1400, height: 900 });
  await page.bringToFront();
  await page.evaluateOnNewDocument(instrument, EPOCH * 1000);
  await page.goto(pathToFileURL(pagePath).href);
  return page;
}

async function axTree(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Accessibility.enable');
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  const prop = (n, name) => n.properties?.find((p) => p.name === name)?.value?.value;
  return nodes.filter((n) => !n.ignored).map((n) => ({
    role: n.role?.value, name: n.name?.value ?? '', live: prop(n, 'live'), focused: prop(n, 'focused') === true,
  }));
}

test('screen readers find the application, its live regions and the touch keys by name', async () => {
  const page = await openListened({ width: 1300, height: 840, hasTouch: true, isMobile: true });
  // The regions are in the page before the program has said anything.
  const before = await page.evaluate(() => ['screen', 'answer', 'message', 'score']
    .map((v) => document.getElementById(`said-${v}`) !== null));
  assert.deepEqual(before, [true, true, true, true]);
  await waitForFrame(page, atKey(expectedRun([]), 0), 'title screen');
  const nodes = await axTree(page);
  const app = nodes.filter((n) => n.role === 'application');
  assert.equal(app.length, 1, 'one application element');
  assert.match(app[0].name, /SUMWISE/);
  assert.ok(app[0].focused, 'the application has the focus, so the keys reach it');
  assert.ok(!nodes.some((n) => n.role === 'img'), 'the display is no longer an image');
  const live = nodes.filter((n) => n.live).map((n) => `${n.name} ${n.role} ${n.live}`).sort();
  assert.deepEqual(live, ['Answer status polite', 'Message alert assertive', 'Problem status polite',
    'Score status polite']);
  const keyNames = nodes.filter((n) => n.role === 'button').map((n) => n.name);
  assert.deepEqual(keyNames, ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'Backspace', 'Enter', 'Esc', 'Up',
    'Down']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a drill played from the title puts what the display shows into the live regions, in order', async () => {
  const { right, wrong } = firstAnswers();
  const keys = ['Enter', 'Enter', ...wrong, 'Enter', ...right, 'Enter', 'Escape'];
  const frames = expectedRun(keys);
  const page = await openListened();
  await waitForFrame(page, atKey(frames, 0), 'title screen');
  for (let i = 0; i < keys.length; i++) {
    await page.keyboard.press(keys[i]);
    if (i + 1 < keys.length) await waitForFrame(page, atKey(frames, i + 1), `after key ${i + 1} (${keys[i]})`);
  }
  const level = 'screen: Choose your level: 1 - Beginner (0 - 5), 1 of 4';
  await page.waitForFunction((last) => window.__said.at(-1) === last, { timeout: 5000 }, level);
  const said = await page.evaluate(() => window.__said);
  const typed = (digits) => [...digits].map((_, i) => `answer: ${digits.slice(0, i + 1)}`);
  const problem = /^screen: \d+ plus \d+ equals blank$/;
  assert.equal(said.length, 10 + right.length + wrong.length, said.join(' | '));
  const expected = [
    'screen: Choose an operation: Addition, 1 of 4',
    level,
    'score: Score: 0 out of 0',
    problem,
    ...typed(wrong),
    'message: Wrong answer - TRY AGAIN!',
    ...typed(right),
    'message: YES!  You are right!',
    'score: Score: 0 out of 1',
    problem,
    'message: Your final score was 0 %',
    level,
  ];
  expected.forEach((e, i) => {
    if (e instanceof RegExp) assert.match(said[i], e, `text ${i}`);
    else assert.equal(said[i], e, `text ${i}`);
  });
  // The problem said is the one drawn: its sum is the right answer.
  const [a, b] = said[3].match(/\d+/g).map(Number);
  assert.equal(String(a + b), right);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the page lets the user zoom', async () => {
  const page = await openListened();
  const view = await page.evaluate(() => ({
    meta: document.querySelector('meta[name="viewport"]').content,
    touch: getComputedStyle(document.body).touchAction,
  }));
  assert.doesNotMatch(view.meta, /user-scalable\s*=\s*(no|0)|maximum-scale/);
  assert.ok(!['none', 'pan-x', 'pan-y', 'pan-x pan-y'].includes(view.touch), `touch-action: ${view.touch}`);
  await page.close();
});

test('with reduced motion asked for, the cursor shows steady and nothing is painted for blinking', async () => {
  const keys = ['Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'];
  const entry = atKey(expectedRun(keys), keys.length);
  assert.equal(entry.hashes.length, 2, 'the number entry has a blinking cursor');
  const page = await openListened(undefined, [{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  await waitForFrame(page, atKey(expectedRun([]), 0), 'title screen');
  for (const k of keys) await page.keyboard.press(k);
  await waitForFrame(page, { hashes: [entry.hashes[0]] }, 'the number entry, its cursor shown');
  const paints = await page.evaluate(async () => {
    const n = window.__record.paints.length;
    await new Promise((r) => setTimeout(r, 1300));
    return window.__record.paints.length - n;
  });
  assert.equal(paints, 0, 'no paint in 1.3 s of a display that would blink');
  assert.ok(entry.hashes[0] === await canvasHash(page), 'the cursor is still shown');
  await page.close();
});

// The contrast of each cell of the canvas that shows two colours; cells of
// one colour show no text.
async function faintestCells(page) {
  return page.evaluate(() => {
    const lum = (c) => {
      const ch = (v) => { const s = v / 255; return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4; };
      return 0.2126 * ch(c[0]) + 0.7152 * ch(c[1]) + 0.0722 * ch(c[2]);
    };
    const data = document.getElementById('display').getContext('2d').getImageData(0, 0, 640, 400).data;
    const faint = [];
    for (let row = 0; row < 25; row++) {
      for (let col = 0; col < 80; col++) {
        const colours = new Map();
        for (let y = 0; y < 16; y++) {
          for (let x = 0; x < 8; x++) {
            const i = ((row * 16 + y) * 640 + col * 8 + x) * 4;
            colours.set(`${data[i]},${data[i + 1]},${data[i + 2]}`, [data[i], data[i + 1], data[i + 2]]);
          }
        }
        if (colours.size !== 2) continue;
        const [a, b] = [...colours.values()].map(lum);
        const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
        if (ratio < 4.5) faint.push(`row ${row + 1} column ${col + 1}: ${ratio.toFixed(2)} (${[...colours.keys()]})`);
      }
    }
    return faint;
  });
}

test('with more contrast asked for, every text measures 4.5:1; without, the pixels are as always', async () => {
  const { wrong } = firstAnswers();
  // The level window's warning and shadow, then a drill's message and score.
  const runs = [
    ['Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', '9', '9', 'Enter'],
    ['Enter', 'Enter', ...wrong, 'Enter'],
  ];
  for (const media of [[{ name: 'prefers-contrast', value: 'more' }], [{ name: 'forced-colors', value: 'active' }],
    []]) {
    for (const keys of runs) {
      const frames = expectedRun(keys);
      const page = await openListened(undefined, media);
      await waitForFrame(page, atKey(frames, 0), 'title screen');
      for (const k of keys) await page.keyboard.press(k);
      const what = `${keys.join(' ')} with ${media.map((m) => `${m.name}: ${m.value}`).join('') || 'nothing asked'}`;
      const last = atKey(frames, keys.length);
      if (media.length === 0) {
        // The look as specified, pixel for pixel.
        await waitForFrame(page, last, what);
        assert.ok((await faintestCells(page)).length > 0, 'the default look has its faint texts');
      } else {
        const shown = last.rows.join('\n');
        await page.waitForFunction(() => window.__said.some((t) => /Can not|Wrong/.test(t)), { timeout: 5000 });
        await new Promise((r) => setTimeout(r, 100));
        assert.ok(shown.includes('Can not be greater') || shown.includes('Wrong answer'), what);
        assert.deepEqual(await faintestCells(page), [], what);
      }
      await page.close();
    }
  }
});
