// Models fitted to two lists of values: least-squares polynomials solved
// exactly with fractions, the exponential, logarithmic and power models as
// lines through logarithms, and the logistic model by a search for c and then
// Levenberg–Marquardt steps.
import * as F from "./fraction.js";

export const MODELS = ["linear", "quadratico", "cubico", "exponencial", "logaritmico", "potencia", "logistico"];
const DEGREE = { linear: 1, quadratico: 2, cubico: 3 };

// Solves the square system M·a = v exactly; null when it is singular.
function solveExact(M, v) {
  const n = v.length;
  const rows = M.map((row, i) => [...row, v[i]]);
  for (let col = 0; col < n; col += 1) {
    const pivot = rows.findIndex((row, i) => i >= col && !F.isZero(row[col]));
    if (pivot < 0) return null;
    [rows[col], rows[pivot]] = [rows[pivot], rows[col]];
    for (let i = 0; i < n; i += 1) {
      if (i === col || F.isZero(rows[i][col])) continue;
      const factor = F.div(rows[i][col], rows[col][col]);
      rows[i] = rows[i].map((value, j) => F.sub(value, F.mul(factor, rows[col][j])));
    }
  }
  return rows.map((row, i) => F.div(row[n], row[i]));
}

// The least-squares polynomial of a degree through exact points: its
// coefficients from the constant up, or { missing }.
export function polynomialFit(xs, ys, degree) {
  const distinct = new Set(xs.map((x) => `${x.n}/${x.d}`)).size;
  if (xs.length < degree + 1 || distinct < degree + 1) return { missing: "pontos" };
  const size = degree + 1;
  const powers = xs.map((x) => {
    const list = [F.ONE];
    for (let k = 1; k <= 2 * degree; k += 1) list.push(F.mul(list[k - 1], x));
    return list;
  });
  const M = [];
  const v = [];
  for (let i = 0; i < size; i += 1) {
    M.push([]);
    for (let j = 0; j < size; j += 1) M[i].push(powers.reduce((sum, list) => F.add(sum, list[i + j]), F.ZERO));
    v.push(powers.reduce((sum, list, k) => F.add(sum, F.mul(list[i], ys[k])), F.ZERO));
  }
  const coefficients = solveExact(M, v);
  if (!coefficients) return { missing: "pontos" };
  return { coefficients };
}

// The least-squares line through double points, with its r.
export function lineFit(xs, ys) {
  const n = xs.length;
  let sx = 0;
  let sy = 0;
  let sxx = 0;
  let sxy = 0;
  let syy = 0;
  for (let i = 0; i < n; i += 1) {
    sx += xs[i];
    sy += ys[i];
    sxx += xs[i] * xs[i];
    sxy += xs[i] * ys[i];
    syy += ys[i] * ys[i];
  }
  const den = n * sxx - sx * sx;
  if (n < 2 || den === 0) return null;
  const slope = (n * sxy - sx * sy) / den;
  const intercept = (sy - slope * sx) / n;
  const spread = n * syy - sy * sy;
  const r = spread === 0 ? 1 : (n * sxy - sx * sy) / Math.sqrt(den * spread);
  return { slope, intercept, r };
}

const logistic = (c, a, b, x) => c / (1 + a * Math.exp(-b * x));
const sse = (xs, ys, f) => xs.reduce((sum, x, i) => sum + (ys[i] - f(x)) ** 2, 0);

function solve3(M, v) {
  const rows = M.map((row, i) => [...row, v[i]]);
  for (let col = 0; col < 3; col += 1) {
    let pivot = col;
    for (let i = col + 1; i < 3; i += 1) if (Math.abs(rows[i][col]) > Math.abs(rows[pivot][col])) pivot = i;
    if (rows[pivot][col] === 0) return null;
    [rows[col], rows[pivot]] = [rows[pivot], rows[col]];
    for (let i = 0; i < 3; i += 1) {
      if (i === col) continue;
      const factor = rows[i][col] / rows[col][col];
      for (let j = col; j < 4; j += 1) rows[i][j] -= factor * rows[col][j];
    }
  }
  return rows.map((row, i) => row[3] / row[i]);
}

// y = c / (1 + a·e^(−bx)) for positive y: c searched from just above the
// largest y, a and b from the line of ln(c/y − 1) against x, the best kept;
// then Levenberg–Marquardt steps (damping from 0.001, at most 1,000 steps)
// while the sum of squared deviations decreases.
export function logisticFit(xs, ys) {
  if (xs.length < 3 || ys.some((y) => !(y > 0))) return { missing: "positivos" };
  const top = Math.max(...ys);
  let best = null;
  for (let u = 0.001; u <= 20; u *= 1.1) {
    const c = top * (1 + u);
    const line = lineFit(xs, ys.map((y) => Math.log(c / y - 1)));
    if (!line) continue;
    const a = Math.exp(line.intercept);
    const b = -line.slope;
    const sum = sse(xs, ys, (x) => logistic(c, a, b, x));
    if (Number.isFinite(sum) && (!best || sum < best.sum)) best = { c, a, b, sum };
  }
  if (!best) return { missing: "pontos" };
  let { c, a, b, sum } = best;
  let damping = 0.001;
  let steps = 0;
  for (; steps < 1000; steps += 1) {
    const JtJ = [
      [0, 0, 0],
      [0, 0, 0],
      [0, 0, 0],
    ];
    const Jtr = [0, 0, 0];
    xs.forEach((x, i) => {
      const e = Math.exp(-b * x);
      const q = 1 + a * e;
      const row = [1 / q, (-c * e) / (q * q), (c * a * x * e) / (q * q)];
      const r = ys[i] - c / q;
      for (let j = 0; j < 3; j += 1) {
        Jtr[j] += row[j] * r;
        for (let k = 0; k < 3; k += 1) JtJ[j][k] += row[j] * row[k];
      }
    });
    let improved = false;
    while (damping < 1e12) {
      const M = JtJ.map((row, j) => row.map((value, k) => (j === k ? value * (1 + damping) : value)));
      const step = solve3(M, Jtr);
      if (!step) break;
      const next = [c + step[0], a + step[1], b + step[2]];
      const nextSum = sse(xs, ys, (x) => logistic(next[0], next[1], next[2], x));
      if (Number.isFinite(nextSum) && nextSum < sum) {
        const gain = sum - nextSum;
        [c, a, b] = next;
        sum = nextSum;
        damping /= 10;
        improved = gain > 1e-15 * Math.max(sum, 1e-300);
        break;
      }
      damping *= 10;
    }
    if (!improved) break;
  }
  const mean = ys.reduce((s, y) => s + y, 0) / ys.length;
  const total = ys.reduce((s, y) => s + (y - mean) ** 2, 0);
  return { c, a, b, sse: sum, r2: total === 0 ? 1 : 1 - sum / total, steps };
}

// One model fitted to exact values: { model, params, r or r2, y(x), x(y) }.
export function fitModel(model, xs, ys) {
  if (DEGREE[model]) {
    const fitted = polynomialFit(xs, ys, DEGREE[model]);
    if (fitted.missing) return fitted;
    const coefficients = fitted.coefficients;
    const yOf = (x) => coefficients.reduceRight((acc, coef) => acc * x + F.toNumber(coef), 0);
    const mean = ys.reduce((s, y) => s + F.toNumber(y), 0) / ys.length;
    const total = ys.reduce((s, y) => s + (F.toNumber(y) - mean) ** 2, 0);
    const residual = xs.reduce((s, x, i) => s + (F.toNumber(ys[i]) - yOf(F.toNumber(x))) ** 2, 0);
    const xOf = model === "linear" && !F.isZero(coefficients[1]) ? (y) => (y - F.toNumber(coefficients[0])) / F.toNumber(coefficients[1]) : null;
    return { model, coefficients, yOf, xOf, r2: total === 0 ? 1 : 1 - residual / total };
  }
  const x = xs.map(F.toNumber);
  const y = ys.map(F.toNumber);
  if (model === "logistico") {
    const fitted = logisticFit(x, y);
    if (fitted.missing) return fitted;
    const { c, a, b } = fitted;
    return { model, ...fitted, yOf: (v) => logistic(c, a, b, v), xOf: (v) => (v > 0 && v < c ? -Math.log((c / v - 1) / a) / b : NaN) };
  }
  const needsX = model === "logaritmico" || model === "potencia";
  const needsY = model === "exponencial" || model === "potencia";
  if ((needsX && x.some((v) => v <= 0)) || (needsY && y.some((v) => v <= 0))) return { missing: "positivos" };
  const line = lineFit(needsX ? x.map(Math.log) : x, needsY ? y.map(Math.log) : y);
  if (!line) return { missing: "pontos" };
  if (model === "exponencial") {
    const a = Math.exp(line.intercept);
    const b = Math.exp(line.slope);
    return { model, a, b, r: line.r, yOf: (v) => a * b ** v, xOf: (v) => (v > 0 && b !== 1 ? Math.log(v / a) / Math.log(b) : NaN) };
  }
  if (model === "logaritmico") {
    const a = line.intercept;
    const b = line.slope;
    return { model, a, b, r: line.r, yOf: (v) => (v > 0 ? a + b * Math.log(v) : NaN), xOf: (v) => (b !== 0 ? Math.exp((v - a) / b) : NaN) };
  }
  const a = Math.exp(line.intercept);
  const b = line.slope;
  return { model, a, b, r: line.r, yOf: (v) => (v > 0 ? a * v ** b : NaN), xOf: (v) => (v > 0 && b !== 0 ? (v / a) ** (1 / b) : NaN) };
}
