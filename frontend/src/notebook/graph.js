// The graph viewport of a polynomial result: which x and y ranges to show, the
// sampled path of each curve and where its exact features fall. Pure: the
// graph view only draws what this answers. All positions are in the units of
// a 640 by 350 drawing whose plot area starts at (48, 32), 544 by 278.
import { rationalNumber } from "./rational.js";

export const DRAWING = { width: 640, height: 350, left: 48, top: 32, plotWidth: 544, plotHeight: 278 };
export const SAMPLES = 241;

// The notes a view may carry, by key; the graph view words them.
export const GRAPH_NOTES = { range: "range", resolve: "resolve", close: "close" };

const finite = Number.isFinite;

// The real roots (with multiplicity), the vertex and the evaluation point of a
// result, as numbers.
export function curveFeatures(result, evaluation = null) {
  const features = [];
  if (!result) return features;
  if (result.rootSet !== "all") {
    for (const root of result.roots || []) {
      if (Number(root.imaginary || 0) !== 0) continue;
      features.push({ kind: "root", x: Number(root.real), y: 0, multiplicity: Number(root.multiplicity || 1), exact: root.exact });
    }
  }
  if (result.vertex) features.push({ kind: "vertex", x: rationalNumber(result.vertex.x), y: rationalNumber(result.vertex.y) });
  if (evaluation?.argument && evaluation?.value) {
    features.push({ kind: "evaluation", x: rationalNumber(evaluation.argument), y: rationalNumber(evaluation.value) });
  }
  return features;
}

// p(x) from the vertex form (degree 2), the root and slope (degree 1) or the
// constant (degree 0): forms that stay accurate far from the origin.
export function curveValue(result, x) {
  const c = result.coefficients || {};
  const a = rationalNumber(c.a);
  const b = rationalNumber(c.b);
  const k = rationalNumber(c.constant);
  const degree = result.degree ?? (a !== 0 ? 2 : b !== 0 ? 1 : 0);
  if (degree === 2) {
    const h = result.vertex ? rationalNumber(result.vertex.x) : -b / (2 * a);
    const top = result.vertex ? rationalNumber(result.vertex.y) : k - (b * b) / (4 * a);
    return a * (x - h) * (x - h) + top;
  }
  if (degree === 1) return b * (x - -k / b);
  return k;
}

function widen([lo, hi], values) {
  for (const v of values) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return [lo, hi];
}

const pad = ([lo, hi]) => [lo - (hi - lo) / 10, hi + (hi - lo) / 10];
const usable = ([lo, hi]) => finite(lo) && finite(hi) && hi > lo && finite(hi - lo);

// Numbers on the axes: four significant digits, or the exponent form with two
// decimals for very large or very small magnitudes.
export function axisNumber(v) {
  if (v === 0 || Object.is(v, -0)) return "0";
  const size = Math.abs(v);
  if (size >= 100000 || size < 0.001) return v.toExponential(2);
  return String(Number(v.toPrecision(4)));
}

const SUPERSCRIPT = { "-": "⁻", 0: "⁰", 1: "¹", 2: "²", 3: "³", 4: "⁴", 5: "⁵", 6: "⁶", 7: "⁷", 8: "⁸", 9: "⁹" };

// A number text of `axisNumber` as a school book writes it in a notation
// row: its decimal mark, a true minus sign and a power of ten for the
// exponent form ("1.00e+5" is 1.00 × 10⁵; in Portuguese 1,00 × 10⁵).
export function schoolNumber(text, row = null) {
  const decimal = row?.decimal || ".";
  const [mantissa, exponent] = String(text).split("e");
  const written = (part) => part.replace(".", decimal).replace(/^-/, "−");
  if (exponent === undefined) return written(mantissa);
  const power = String(Number(exponent)).replace(/./g, (c) => SUPERSCRIPT[c] ?? c);
  return `${written(mantissa)} × 10${power}`;
}

// Five grid values each way at round numbers (1, 2, 2.5 or 5 times a power
// of ten apart), the widest such spacing whose five lines fit in lo..hi,
// placed about the middle and through zero when the range holds it; five even
// divisions of a range no such spacing fits.
export function niceTicks(lo, hi, count = 5) {
  const even = () => Array.from({ length: count }, (_, i) => lo + ((hi - lo) * i) / (count - 1));
  if (!(finite(lo) && finite(hi) && hi > lo)) return even();
  const span = hi - lo;
  let best = null;
  for (let power = Math.floor(Math.log10(span)) + 1; power >= Math.floor(Math.log10(span)) - 3 && !best; power -= 1) {
    for (const factor of [5, 2.5, 2, 1]) {
      const step = factor * 10 ** power;
      if (step * (count - 1) > span) continue;
      const first = Math.ceil(lo / step - 1e-9);
      const last = Math.floor(hi / step + 1e-9) - (count - 1);
      if (first > last) continue;
      // About the middle; with the axis among the lines when it can be.
      let middle = Math.round(((lo + hi) / 2 - ((count - 1) * step) / 2) / step);
      if (first <= 0 && last >= -(count - 1)) middle = Math.min(0, Math.max(-(count - 1), middle));
      const chosen = Math.min(last, Math.max(first, middle));
      // Whole multiples of the step, without the float's residue.
      const clean = (v) => Number(v.toPrecision(12));
      best = Array.from({ length: count }, (_, i) => clean((chosen + i) * step) + 0);
      break;
    }
  }
  return best || even();
}

// The viewport of `curves` (each { result, evaluation }) in `mode` ("features",
// "evaluation" or "origin").
export function graphViewport(curves, mode = "features") {
  const notes = new Set();
  const all = curves.map((curve) => curveFeatures(curve.result, curve.evaluation));
  const used = all.flat().filter((f) => mode === "evaluation" || (mode === "features" && f.kind !== "evaluation"));

  let xRange = [-4, 4];
  if (used.some((f) => !finite(f.x))) notes.add(GRAPH_NOTES.range);
  xRange = widen(xRange, used.filter((f) => finite(f.x)).map((f) => f.x));
  if (mode !== "origin") xRange = pad(xRange);
  if (!usable(xRange)) {
    xRange = [-4, 4];
    notes.add(GRAPH_NOTES.range);
  }
  const [left, right] = xRange;
  const grid = Array.from({ length: SAMPLES }, (_, i) => left + ((right - left) * i) / (SAMPLES - 1));

  // Samples: the grid plus each feature's own x inside the range.
  const paths = curves.map((curve, index) => {
    if (!curve.result) return [];
    const extra = all[index].filter((f) => finite(f.x) && f.x >= left && f.x <= right).map((f) => f.x);
    const xs = [...new Set([...grid, ...extra])].sort((p, q) => p - q);
    return xs.map((x) => {
      const y = curveValue(curve.result, x);
      if (!finite(y)) notes.add(GRAPH_NOTES.range);
      return { x, y };
    });
  });

  let yRange = [-2, 2];
  const sampled = paths.flat().filter((p) => finite(p.y)).map((p) => p.y);
  const featureYs = used.filter((f) => finite(f.y)).map((f) => f.y);
  yRange = pad(widen(yRange, [...sampled, ...featureYs]));
  if (!usable(yRange)) {
    yRange = [-2, 2];
    notes.add(GRAPH_NOTES.range);
  }
  const [bottom, top] = yRange;

  const px = (x) => DRAWING.left + ((x - left) / (right - left)) * DRAWING.plotWidth;
  const py = (y) => DRAWING.top + ((top - y) / (top - bottom)) * DRAWING.plotHeight;

  // Features: drawn inside the view, listed outside it; close ones merge.
  const drawn = [];
  const outside = [];
  all.forEach((features, curve) => {
    for (const feature of features) {
      const inside = finite(feature.x) && finite(feature.y) && feature.x >= left && feature.x <= right && feature.y >= bottom && feature.y <= top;
      if (!inside) {
        outside.push({ ...feature, curve });
        continue;
      }
      const at = { ...feature, curve, px: px(feature.x), py: py(feature.y) };
      if ((feature.y !== 0 && Math.abs(at.py - py(0)) <= 1) || (feature.x !== 0 && Math.abs(at.px - px(0)) <= 1)) {
        notes.add(GRAPH_NOTES.close);
      }
      const near = drawn.find((dot) => Math.hypot(dot.px - at.px, dot.py - at.py) <= 1);
      if (near) {
        if (near.x !== at.x || near.y !== at.y) notes.add(GRAPH_NOTES.close);
        near.count += 1;
        near.members.push(at);
      } else drawn.push({ ...at, count: 1, members: [at] });

      // The curve's drawn value must agree with the feature's within a unit.
      const path = paths[curve];
      const index = path.findIndex((p) => p.x === feature.x);
      if (index >= 0 && finite(path[index].y) && Math.abs(py(path[index].y) - at.py) > 1) {
        for (const i of [index - 1, index, index + 1]) if (path[i]) path[i] = { ...path[i], dropped: true };
        notes.add(GRAPH_NOTES.resolve);
      }
    }
  });

  // Segments break at non-finite or dropped samples.
  const segments = paths.map((path) => {
    const out = [];
    let current = [];
    for (const p of path) {
      if (!finite(p.y) || p.dropped) {
        if (current.length) out.push(current);
        current = [];
        continue;
      }
      current.push({ x: p.x, y: p.y, px: px(p.x), py: py(p.y) });
    }
    if (current.length) out.push(current);
    return out;
  });

  const first = curves[0]?.result ?? null;
  const roots = first ? all[0].filter((f) => f.kind === "root") : [];
  return {
    x: [left, right],
    y: [bottom, top],
    samples: paths,
    segments,
    features: drawn.map((dot) => ({ ...dot, radius: dot.count > 1 ? 6 : 4 })),
    outside,
    xTicks: niceTicks(left, right).map((v) => ({ value: v, at: px(v), label: axisNumber(v) })),
    yTicks: niceTicks(bottom, top).map((v) => ({ value: v, at: py(v), label: axisNumber(v) })),
    axes: { x0: left <= 0 && right >= 0 ? px(0) : null, y0: bottom <= 0 && top >= 0 ? py(0) : null },
    rootsAll: first?.rootSet === "all",
    rootCount: roots.length,
    rootsVisible: roots.filter((f) => drawn.some((dot) => dot.members.some((m) => m.curve === 0 && m.kind === "root" && m.x === f.x))).length,
    notes: [...notes],
    px,
    py,
  };
}

// The path's "d" attribute for one segment list.
export function pathData(segments) {
  return segments
    .map((segment) => segment.map((p, i) => `${i === 0 ? "M" : "L"}${p.px.toFixed(2)} ${p.py.toFixed(2)}`).join(""))
    .join("");
}
