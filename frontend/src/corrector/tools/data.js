// The data tool's measures, exact with fractions: a list (with frequencies or
// not) and two lists x and y.
import * as F from "./fraction.js";

export const MAX_DATA = 100000;

// Numbers separated by ";" or blanks, the decimal mark as given: the exact
// values, or { missing } naming what went wrong.
export function readList(text, decimal = ",") {
  const parts = String(text ?? "")
    .split(decimal === "," ? /[;\s]+/ : /[;,\s]+/)
    .map((part) => part.trim())
    .filter(Boolean);
  if (parts.length > MAX_DATA) return { missing: "muitos" };
  const values = [];
  for (const part of parts) {
    const plain = (decimal === "," ? part.replace(",", ".") : part).replace(/^[−–]/, "-");
    const value = F.fromDecimalText(plain);
    if (!value) return { missing: "numero", part };
    values.push(value);
  }
  return { values };
}

const sumOf = (list) => list.reduce((sum, v) => F.add(sum, v), F.ZERO);
const middle = (sorted) => {
  const n = sorted.length;
  if (n === 0) return null;
  if (n % 2 === 1) return sorted[(n - 1) / 2];
  return F.div(F.add(sorted[n / 2 - 1], sorted[n / 2]), F.frac(2n));
};

// The measures of a list of exact values.
export function measures(values) {
  const n = values.length;
  if (n === 0) return { missing: "vazio" };
  if (n > MAX_DATA) return { missing: "muitos" };
  const sorted = [...values].sort(F.compare);
  const sum = sumOf(values);
  const count = F.frac(BigInt(n));
  const mean = F.div(sum, count);
  const median = middle(sorted);
  // Quartiles: medians of the lower and upper halves, the median left out of
  // both when n is odd.
  const half = Math.floor(n / 2);
  const lower = sorted.slice(0, half);
  const upper = sorted.slice(n % 2 === 1 ? half + 1 : half);
  const q1 = lower.length ? middle(lower) : sorted[0];
  const q3 = upper.length ? middle(upper) : sorted[n - 1];
  const iqr = F.sub(q3, q1);
  const reach = F.mul(iqr, F.frac(3n, 2n));
  const lowFence = F.sub(q1, reach);
  const highFence = F.add(q3, reach);
  const outliers = sorted.filter((v) => F.compare(v, lowFence) < 0 || F.compare(v, highFence) > 0);
  const inside = sorted.filter((v) => F.compare(v, lowFence) >= 0 && F.compare(v, highFence) <= 0);
  // The mode: none when every value appears equally often.
  const counts = new Map();
  for (const v of sorted) {
    const key = `${v.n}/${v.d}`;
    counts.set(key, { value: v, times: (counts.get(key)?.times ?? 0) + 1 });
  }
  const most = Math.max(...[...counts.values()].map((entry) => entry.times));
  const modes = [...counts.values()].filter((entry) => entry.times === most).map((entry) => entry.value);
  const mode = modes.length === counts.size ? [] : modes;
  const squares = sumOf(values.map((v) => F.mul(v, v)));
  const out = {
    n,
    sum,
    mean,
    median,
    mode,
    min: sorted[0],
    max: sorted[n - 1],
    range: F.sub(sorted[n - 1], sorted[0]),
    q1,
    q3,
    iqr,
    outliers: outliers.length,
    whiskers: [inside[0] ?? sorted[0], inside[inside.length - 1] ?? sorted[n - 1]],
    sorted,
  };
  if (n >= 2) {
    const ss = F.sub(squares, F.div(F.mul(sum, sum), count));
    out.ss = ss;
    out.sampleVariance = F.div(ss, F.frac(BigInt(n - 1)));
    out.populationVariance = F.div(ss, count);
    out.s = Math.sqrt(F.toNumber(out.sampleVariance));
    out.sigma = Math.sqrt(F.toNumber(out.populationVariance));
  }
  return out;
}

// Values repeated by their frequencies (whole numbers, 0 or more).
export function withFrequencies(values, frequencies) {
  if (values.length !== frequencies.length) return { missing: "frequencias" };
  let total = 0;
  for (const f of frequencies) {
    if (!F.isWhole(f) || f.n < 0n) return { missing: "frequencias" };
    total += Number(f.n);
    if (total > MAX_DATA) return { missing: "muitos" };
  }
  const out = [];
  values.forEach((v, i) => {
    for (let k = 0; k < Number(frequencies[i].n); k += 1) out.push(v);
  });
  return { values: out };
}

// Two lists: n, Σx, Σy, Σxy and the correlation coefficient r with r².
export function pairs(xs, ys) {
  if (xs.length !== ys.length) return { missing: "comprimentos" };
  if (xs.length < 2) return { missing: "pares" };
  const n = F.frac(BigInt(xs.length));
  const sx = sumOf(xs);
  const sy = sumOf(ys);
  const sxy = sumOf(xs.map((x, i) => F.mul(x, ys[i])));
  const sxx = sumOf(xs.map((x) => F.mul(x, x)));
  const syy = sumOf(ys.map((y) => F.mul(y, y)));
  const top = F.sub(F.mul(n, sxy), F.mul(sx, sy));
  const left = F.sub(F.mul(n, sxx), F.mul(sx, sx));
  const right = F.sub(F.mul(n, syy), F.mul(sy, sy));
  if (F.isZero(left) || F.isZero(right)) return { missing: "constante" };
  const r2 = F.div(F.mul(top, top), F.mul(left, right));
  const r = Math.sign(F.toNumber(top)) * Math.sqrt(F.toNumber(r2));
  return { n: xs.length, sx, sy, sxy, sxx, syy, r, r2 };
}

// The stem-and-leaf rows of whole or decimal values: the leaf is the last
// digit at the unit of the data.
export function stemAndLeaf(sorted) {
  const numbers = sorted.map(F.toNumber);
  const decimals = Math.min(2, Math.max(0, ...numbers.map((v) => (String(v).split(".")[1] ?? "").length)));
  const unit = 10 ** decimals;
  const rows = new Map();
  for (const v of numbers) {
    const whole = Math.round(v * unit);
    const stem = Math.trunc(whole / 10);
    const leaf = Math.abs(whole % 10);
    if (!rows.has(stem)) rows.set(stem, []);
    rows.get(stem).push(leaf);
  }
  return { decimals, rows: [...rows.entries()].sort((a, b) => a[0] - b[0]) };
}
