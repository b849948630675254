// What the page tests compare the canvas with: the frames that the native
// run of the same keys presents (sumwise_frames), hashed as the canvas is.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const framesTool = path.resolve(root,
  process.env.SUMWISE_FRAMES ?? 'build/debug/tests/web/sumwise_frames');
export const EPOCH = 1700000000;  // the page's Date, and so the seed of its problems

export const KEY = { Enter: 257, Escape: 256, ArrowLeft: 265, ArrowDown: 269 };
const codeOf = (key) => KEY[key] ?? key.charCodeAt(0);

// The program run natively on these keys, its clock at EPOCH: its frames
// and how many tones it sounded.
export function nativeRun(keys) {
  const out = execFileSync(framesTool, [String(EPOCH), ...keys.map((k) => String(codeOf(k)))],
    { maxBuffer: 64 << 20 });
  return JSON.parse(out);
}
export const expectedRun = (keys) => nativeRun(keys).frames;

// The frame shown while the program waits for key number `n` (from 0).
export function atKey(frames, n) {
  const waits = frames.filter((f) => f.kind === 'key');
  assert.ok(n < waits.length, `the run has no wait ${n}`);
  return waits[n];
}

export const shows = (frame, text) => frame.rows.some((r) => r.includes(text));

// FNV-1a over the canvas's RGBA bytes, as sumwise_frames hashes its frames.
export async function canvasHash(page) {
  return page.evaluate(() => {
    const c = document.getElementById('display');
    const bytes = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let h = 0x811c9dc5;
    for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
    return h;
  });
}

export async function waitForFrame(page, frame, what, timeout = 5000) {
  const deadline = Date.now() + timeout;
  let h;
  while (Date.now() < deadline) {
    h = await canvasHash(page);
    if (frame.hashes.includes(h)) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  assert.fail(`${what}: the canvas (${h}) never showed the expected frame (${frame.hashes}); ` +
    `page errors: ${page.errors?.join('; ') || 'none'}`);
}
