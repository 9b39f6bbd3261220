// The graph tool's search: samples on a grid of 1, 2 or 5 times a power of
// ten, zeros where the samples change sign (halved to below 10^-12), the
// touching zeros, maxima and minima where the derivative changes sign, and
// intersections as the zeros of a difference.
import { bisect } from "./numerics.js";

export const SAMPLES = 241;

// The first step of 1, 2 or 5 times a power of ten that is at least a
// thousandth of the range.
export function gridStep(from, to) {
  const want = Math.abs(to - from) / 1000;
  let power = 10 ** Math.floor(Math.log10(want));
  for (;;) {
    for (const m of [1, 2, 5]) if (m * power >= want * (1 - 1e-12)) return m * power;
    power *= 10;
  }
}

function grid(from, to) {
  const step = gridStep(from, to);
  const first = Math.ceil(from / step);
  const last = Math.floor(to / step);
  const xs = [];
  for (let k = first; k <= last; k += 1) xs.push(k * step);
  return xs;
}

const finite = Number.isFinite;
const sign = (v) => (v > 0 ? 1 : v < 0 ? -1 : 0);

function derivative(f, x, h) {
  return (f(x + h) - f(x - h)) / (2 * h);
}

// Zeros of f on [from, to]: { x, halvings, touching }.
export function zeros(f, from, to) {
  const xs = grid(from, to);
  const ys = xs.map((x) => {
    const y = f(x);
    return finite(y) ? y : NaN;
  });
  const out = [];
  const near = (x) => out.some((z) => Math.abs(z.x - x) < gridStep(from, to) / 2);
  for (let i = 0; i + 1 < xs.length; i += 1) {
    const a = ys[i];
    const b = ys[i + 1];
    if (finite(a) && finite(b) && sign(a) * sign(b) < 0) {
      const found = bisect(f, xs[i], xs[i + 1]);
      if (Math.abs(f(found.x)) < 1e-6 && !near(found.x)) out.push({ ...found, touching: false });
    } else if (a === 0 && !near(xs[i])) {
      const before = ys[i - 1];
      const after = b;
      if (finite(before) && finite(after) && sign(before) * sign(after) < 0) out.push({ x: xs[i], halvings: 0, touching: false });
      else if (finite(before) && finite(after) && sign(before) === sign(after) && sign(after) !== 0) out.push({ x: xs[i], halvings: 0, touching: true });
    } else if (finite(a) && !finite(b)) {
      // A gap between opposite signs.
      let j = i + 1;
      while (j < xs.length && !finite(ys[j])) j += 1;
      if (j < xs.length && sign(a) * sign(ys[j]) < 0) {
        const found = bisect(f, xs[i], xs[j]);
        if (Math.abs(f(found.x)) < 1e-6 && !near(found.x)) out.push({ ...found, touching: false });
      }
    }
  }
  // Touching zeros between samples: an extremum whose value is 0.
  for (const turn of turns(f, from, to)) {
    if (Math.abs(turn.y) < 1e-9 && !near(turn.x)) out.push({ x: turn.x, halvings: turn.halvings, touching: true });
  }
  return out.sort((p, q) => p.x - q.x);
}

// Maxima and minima: where the derivative changes sign.
export function turns(f, from, to) {
  const xs = grid(from, to);
  const h = gridStep(from, to) / 1000;
  const slope = (x) => derivative(f, x, h);
  const ds = xs.map(slope);
  const out = [];
  for (let i = 0; i + 1 < xs.length; i += 1) {
    if (!finite(ds[i]) || !finite(ds[i + 1])) continue;
    if (sign(ds[i]) * sign(ds[i + 1]) < 0 || (ds[i] === 0 && i > 0 && sign(ds[i - 1]) * sign(ds[i + 1]) < 0)) {
      const found = ds[i] === 0 ? { x: xs[i], halvings: 0 } : bisect(slope, xs[i], xs[i + 1]);
      const y = f(found.x);
      if (!finite(y)) continue;
      const before = ds[i] === 0 ? ds[i - 1] : ds[i];
      if (out.some((t) => Math.abs(t.x - found.x) < h * 10)) continue;
      out.push({ x: found.x, y, halvings: found.halvings, kind: before > 0 ? "maximo" : "minimo" });
    }
  }
  return out;
}

export function intersections(f, g, from, to) {
  return zeros((x) => f(x) - g(x), from, to).map((z) => ({ ...z, y: f(z.x) }));
}

// The points of the drawn curve: 241 samples across the range.
export function curve(f, from, to) {
  const points = [];
  for (let k = 0; k < SAMPLES; k += 1) {
    const x = from + ((to - from) * k) / (SAMPLES - 1);
    const y = f(x);
    points.push([x, finite(y) ? y : NaN]);
  }
  return points;
}
