// The ratio of two medians with the middle 95 % of it over resamplings of
// the runs, and a goal judged by that interval: as bench/measure.cpp does
// for the native editions, so that every table reads alike.  Run i of both
// samples is from the same moment, and is resampled as a pair.

// A small seeded generator (mulberry32): one set of runs always gives the
// same interval.
function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The middle value, or the mean of the two in the middle, as the native
// benches take it.
export function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const mid = Math.floor(s.length / 2);
  return s.length % 2 === 1 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

export function ratioOfMedians(ours, theirs) {
  if (ours.length === 0 || ours.length !== theirs.length) {
    throw new RangeError('ratioOfMedians: two samples of the same runs are needed');
  }
  const RESAMPLINGS = 2000;
  const n = ours.length;
  const pick = generator(20261221);
  const a = new Array(n);
  const b = new Array(n);
  const ratios = [];
  for (let k = 0; k < RESAMPLINGS; k++) {
    for (let i = 0; i < n; i++) {
      const j = Math.floor(pick() * n);
      a[i] = ours[j];
      b[i] = theirs[j];
    }
    ratios.push(median(a) / median(b));
  }
  ratios.sort((x, y) => x - y);
  return {
    value: median(ours) / median(theirs),
    low: ratios[RESAMPLINGS / 40],
    high: ratios[RESAMPLINGS - 1 - RESAMPLINGS / 40],
  };
}

// Met where all of the interval is within "at most `limit`" (or below it,
// `strict`), missed where none of it is, otherwise too close to tell.
export function judge(r, limit, strict = false) {
  const within = (x) => (strict ? x < limit : x <= limit);
  if (within(r.high)) return 'yes';
  if (!within(r.low)) return '**no**';
  return 'too close to tell';
}

// What a table says of its ratios and verdicts.
export const RATIO_NOTE =
  'A ratio of times is given with the middle 95 % of the same ratio over resampled runs: a goal is met where all of that range is within it, missed where none of it is, and too close to tell otherwise.';

// "1.02 (0.99–1.05)".
export const ratioText = (r) => `${r.value.toFixed(2)} (${r.low.toFixed(2)}–${r.high.toFixed(2)})`;
