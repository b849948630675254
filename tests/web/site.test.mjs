// The installable site (build/web/site) in headless Chromium: served from a
// loopback server it is installable and its service worker takes control;
// with the server gone a reload still shows the title and plays a drill;
// nothing but the program is stored.  Opened from a disk it registers no
// service worker and plays as the single page does.
//
//   SUMWISE_SITE=build/web/site SUMWISE_FRAMES=build/debug/tests/web/sumwise_frames \
//     node --test tests/web/site.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { launch } from './browser.mjs';
import { EPOCH, atKey, expectedRun as run, framesTool, shows, waitForFrame } from './frames.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const siteDir = path.resolve(root, process.env.SUMWISE_SITE ?? 'build/web/site');

let browser;
before(async () => {
  assert.ok(existsSync(path.join(siteDir, 'index.html')), `${siteDir} is missing: make web`);
  assert.ok(existsSync(framesTool), `${framesTool} is missing: build the debug preset`);
  browser = await launch();
});
after(async () => { await browser?.close(); });

// Any static server: the files as they are, by their extension's type.
async function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.png': 'image/png',
    '.webmanifest': 'application/manifest+json' };
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname.replace(/\/$/, '/index.html');
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  server.stop = () => new Promise((r) => { server.close(r); for (const s of sockets) s.destroy(); });
  return server;
}

async function openPage(url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.setViewport({ width: 1400, height: 900 });
  await page.bringToFront();
  await page.evaluateOnNewDocument((ms) => {
    const RealDate = Date;
    // eslint-disable-next-line no-global-assign
    Date = class extends RealDate {
      constructor(...a) { super(...(a.length ? a : [ms])); }
      static now() { return ms; }
    };
  }, EPOCH * 1000);
  await page.goto(url);
  return page;
}

// The answer to the first problem of an addition drill at level 1, found
// by trying each in the native run.
function rightAnswer() {
  for (let c = 0; c <= 10; c++) {
    if (run(['Enter', 'Enter', ...String(c), 'Enter']).some((f) => shows(f, 'YES!'))) return String(c);
  }
  assert.fail('no answer from 0 to 10 was right');
}

// Title, Enter (addition), Enter (level 1), the right answer: scored.
async function playDrill(page, what) {
  const keys = ['Enter', 'Enter', ...rightAnswer(), 'Enter'];
  const frames = run(keys);
  await waitForFrame(page, atKey(frames, 0), `${what}: the title screen`);
  for (let i = 0; i < keys.length; i++) {
    await page.keyboard.press(keys[i]);
    await waitForFrame(page, atKey(frames, i + 1), `${what}: after key ${i + 1} (${keys[i]})`);
  }
  assert.ok(shows(atKey(frames, keys.length), '1 out of   1'), 'the right answer is scored');
}

test('served, the site installs, works offline and keeps only the program', async () => {
  const server = await serve(siteDir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const page = await openPage(url);
  try {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'the manifest makes the page installable');
    const { url: manifestUrl, errors } = await cdp.send('Page.getAppManifest');
    assert.equal(manifestUrl, `${url}manifest.webmanifest`);
    assert.deepEqual(errors, []);

    await server.stop();
    await assert.rejects(fetch(url), 'the server is gone');
    await page.reload();
    await playDrill(page, 'offline');

    // One cache, of this version, holding the program's files and nothing
    // else; no other storage.
    const worker = readFileSync(path.join(siteDir, 'sw.js'), 'utf8');
    const name = worker.match(/const CACHE = '([^']+)'/)[1];
    const stored = await page.evaluate(async () => {
      const names = await caches.keys();
      const urls = [];
      for (const n of names) for (const r of await (await caches.open(n)).keys()) urls.push(r.url);
      return { names, urls: urls.sort(), local: localStorage.length, session: sessionStorage.length,
        cookie: document.cookie, databases: (await indexedDB.databases()).length };
    });
    assert.deepEqual(stored.names, [name]);
    assert.deepEqual(stored.urls, ['', 'icons/128.png', 'icons/256.png', 'icons/48.png', 'icons/64.png',
      'index.html', 'manifest.webmanifest'].map((f) => url + f));
    assert.deepEqual([stored.local, stored.session, stored.cookie, stored.databases], [0, 0, '', 0]);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.close();
    await server.stop();
  }
});

test('opened from a disk, the site\'s page registers no service worker and plays', async () => {
  const page = await openPage(pathToFileURL(path.join(siteDir, 'index.html')).href);
  await playDrill(page, 'from file://');
  assert.equal(await page.evaluate(() => navigator.serviceWorker === undefined ||
    navigator.serviceWorker.controller === null), true);
  const workers = browser.targets().filter((t) => t.type() === 'service_worker' && t.url().startsWith('file:'));
  assert.deepEqual(workers, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});
