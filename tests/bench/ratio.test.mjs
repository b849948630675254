// The browser bench's ratios and verdicts (bench/ratio.mjs), on runs of
// known make: no browser needed.
//
//   node --test tests/bench/ratio.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { judge, ratioOfMedians, ratioText } from '../../bench/ratio.mjs';

// Runs as the bench takes them: run i of both at one moment, the machine's
// load then (a factor up to 1 + loadSpread) on both, and each its own noise.
function runsOf(n, ratio, loadSpread, ownNoise, seed) {
  let s = seed;
  const next = () => {
    s = (Math.imul(s, 1103515245) + 12345) >>> 0;
    return s / 4294967296;
  };
  const ours = [];
  const theirs = [];
  for (let i = 0; i < n; i++) {
    const load = 1 + loadSpread * next();
    theirs.push(2 * load * (1 - ownNoise + 2 * ownNoise * next()));
    ours.push(2 * ratio * load * (1 - ownNoise + 2 * ownNoise * next()));
  }
  return { ours, theirs };
}

test('the interval holds the true ratio and narrows with more runs', () => {
  const few = runsOf(40, 1.1, 0.5, 0.1, 1);
  const many = runsOf(400, 1.1, 0.5, 0.1, 2);
  const f = ratioOfMedians(few.ours, few.theirs);
  const m = ratioOfMedians(many.ours, many.theirs);
  for (const r of [f, m]) {
    assert.ok(r.low <= r.value && r.value <= r.high, ratioText(r));
    assert.ok(r.low < 1.1 && r.high > 1.1, ratioText(r));
  }
  assert.ok(m.high - m.low < 0.6 * (f.high - f.low), `${ratioText(m)} against ${ratioText(f)}`);
  assert.deepEqual(ratioOfMedians(many.ours, many.theirs), m);
});

test('runs are resampled in pairs, so the machine\'s load falls on both', () => {
  const r = runsOf(200, 1.05, 2.0, 0.01, 3);
  const x = ratioOfMedians(r.ours, r.theirs);
  assert.ok(x.low > 1.02 && x.high < 1.08, ratioText(x));
});

test('the same runs of each are needed', () => {
  assert.throws(() => ratioOfMedians([1, 2, 3], [1, 2]), RangeError);
  assert.throws(() => ratioOfMedians([], []), RangeError);
});

test('a goal is met, missed or too close to tell by the whole interval', () => {
  const cases = [
    [{ value: 0.95, low: 0.93, high: 0.97 }, 1.0, false, 'yes'],
    [{ value: 1.04, low: 1.02, high: 1.06 }, 1.0, false, '**no**'],
    [{ value: 0.99, low: 0.97, high: 1.02 }, 1.0, false, 'too close to tell'],
    [{ value: 1.1, low: 1.05, high: 1.3 }, 1.3, false, 'yes'],
    [{ value: 1.1, low: 1.05, high: 1.3 }, 1.3, true, 'too close to tell'],
    [{ value: 1.35, low: 1.3, high: 1.4 }, 1.3, true, '**no**'],
  ];
  for (const [r, limit, strict, want] of cases) {
    assert.equal(judge(r, limit, strict), want, `${ratioText(r)} against ${limit}${strict ? ' strictly' : ''}`);
  }
  assert.equal(ratioText({ value: 1.0234, low: 0.9876, high: 1.0555 }), '1.02 (0.99–1.06)');
});
