// The numerical methods of the tools: the error function, the normal law and
// its inverse, log-gamma, the regularised incomplete beta and gamma functions
// with Student's t and chi-square, zeros by bisection, and the seeded
// generator of the simulations.

const SQRT2 = Math.SQRT2;

// erfc(x): by its series (erf = 2/√π Σ (−1)^n x^(2n+1) / (n! (2n+1)), at most
// 200 terms) below 2.5 in size, by its continued fraction above.
export function erfc(x) {
  if (Number.isNaN(x)) return NaN;
  const size = Math.abs(x);
  if (size < 2.5) {
    // erf x = 2/√π · e^(−x²) · Σ 2ⁿ x^(2n+1) / (1·3·…·(2n+1)): terms of one sign.
    let term = x;
    let sum = x;
    for (let n = 1; n < 200; n += 1) {
      term *= (2 * x * x) / (2 * n + 1);
      sum += term;
      if (Math.abs(term) < 1e-17 * Math.abs(sum)) break;
    }
    return 1 - (2 / Math.sqrt(Math.PI)) * Math.exp(-x * x) * sum;
  }
  // erfc(x) = exp(−x²)/√π · 1/(x + 1/2/(x + 1/(x + 3/2/(x + …)))), by Lentz's method.
  const tiny = 1e-300;
  let f = size;
  let c = size;
  let d = 0;
  for (let n = 1; n <= 200; n += 1) {
    const a = n / 2;
    d = size + a * d;
    d = Math.abs(d) < tiny ? tiny : d;
    c = size + a / c;
    c = Math.abs(c) < tiny ? tiny : c;
    d = 1 / d;
    const delta = c * d;
    f *= delta;
    if (Math.abs(delta - 1) < 1e-16) break;
  }
  const tail = Math.exp(-size * size) / Math.sqrt(Math.PI) / f;
  return x > 0 ? tail : 2 - tail;
}

export const normalCdf = (z) => 0.5 * erfc(-z / SQRT2);
export const normalPdf = (z) => Math.exp(-0.5 * z * z) / Math.sqrt(2 * Math.PI);

// Acklam's rational approximation of the inverse normal, improved by three
// Newton steps on normalCdf.
const A = [-3.969683028665376e1, 2.209460984245205e2, -2.759285104469687e2, 1.38357751867269e2, -3.066479806614716e1, 2.506628277459239];
const B = [-5.447609879822406e1, 1.615858368580409e2, -1.556989798598866e2, 6.680131188771972e1, -1.328068155288572e1];
const Cc = [-7.784894002430293e-3, -3.223964580411365e-1, -2.400758277161838, -2.549732539343734, 4.374664141464968, 2.938163982698783];
const D = [7.784695709041462e-3, 3.224671290700398e-1, 2.445134137142996, 3.754408661907416];
export function normalInv(p) {
  if (!(p > 0 && p < 1)) return NaN;
  // Above one half, from the upper tail, where 1 − p keeps its digits.
  if (p > 0.5) return -normalInv(1 - p);
  const low = 0.02425;
  let x;
  if (p < low) {
    const q = Math.sqrt(-2 * Math.log(p));
    x = (((((Cc[0] * q + Cc[1]) * q + Cc[2]) * q + Cc[3]) * q + Cc[4]) * q + Cc[5]) / ((((D[0] * q + D[1]) * q + D[2]) * q + D[3]) * q + 1);
  } else if (p <= 1 - low) {
    const q = p - 0.5;
    const r = q * q;
    x = ((((((A[0] * r + A[1]) * r + A[2]) * r + A[3]) * r + A[4]) * r + A[5]) * q) / (((((B[0] * r + B[1]) * r + B[2]) * r + B[3]) * r + B[4]) * r + 1);
  } else {
    const q = Math.sqrt(-2 * Math.log(1 - p));
    x = -(((((Cc[0] * q + Cc[1]) * q + Cc[2]) * q + Cc[3]) * q + Cc[4]) * q + Cc[5]) / ((((D[0] * q + D[1]) * q + D[2]) * q + D[3]) * q + 1);
  }
  for (let step = 0; step < 3; step += 1) {
    const density = normalPdf(x);
    if (density === 0) break;
    x -= (normalCdf(x) - p) / density;
  }
  return x;
}

// ln Γ(x) for x > 0 by the Lanczos approximation (g = 7, nine coefficients).
const LANCZOS = [
  0.99999999999980993, 676.5203681218851, -1259.1392167224028, 771.32342877765313, -176.61502916214059, 12.507343278686905,
  -0.13857109526572012, 9.9843695780195716e-6, 1.5056327351493116e-7,
];
export function logGamma(x) {
  if (x < 0.5) return Math.log(Math.PI / Math.abs(Math.sin(Math.PI * x))) - logGamma(1 - x);
  const z = x - 1;
  let a = LANCZOS[0];
  const t = z + 7.5;
  for (let k = 1; k < 9; k += 1) a += LANCZOS[k] / (z + k);
  return 0.5 * Math.log(2 * Math.PI) + (z + 0.5) * Math.log(t) - t + Math.log(a);
}

// The continued fraction of the incomplete beta function (at most 1,000 terms).
function betaFraction(a, b, x) {
  const tiny = 1e-300;
  let c = 1;
  let d = 1 - ((a + b) * x) / (a + 1);
  d = Math.abs(d) < tiny ? tiny : d;
  d = 1 / d;
  let h = d;
  for (let m = 1; m <= 1000; m += 1) {
    const m2 = 2 * m;
    let aa = (m * (b - m) * x) / ((a + m2 - 1) * (a + m2));
    d = 1 + aa * d;
    d = Math.abs(d) < tiny ? tiny : d;
    c = 1 + aa / c;
    c = Math.abs(c) < tiny ? tiny : c;
    d = 1 / d;
    h *= d * c;
    aa = (-(a + m) * (a + b + m) * x) / ((a + m2) * (a + m2 + 1));
    d = 1 + aa * d;
    d = Math.abs(d) < tiny ? tiny : d;
    c = 1 + aa / c;
    c = Math.abs(c) < tiny ? tiny : c;
    d = 1 / d;
    const delta = d * c;
    h *= delta;
    if (Math.abs(delta - 1) < 1e-16) break;
  }
  return h;
}

// The regularised incomplete beta function I_x(a, b).
export function betaRegularised(a, b, x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const front = Math.exp(logGamma(a + b) - logGamma(a) - logGamma(b) + a * Math.log(x) + b * Math.log(1 - x));
  if (x < (a + 1) / (a + b + 2)) return (front * betaFraction(a, b, x)) / a;
  return 1 - (front * betaFraction(b, a, 1 - x)) / b;
}

// The regularised lower incomplete gamma function P(a, x): its series below
// a + 1, its continued fraction otherwise.
export function gammaRegularised(a, x) {
  if (x <= 0) return 0;
  const front = Math.exp(-x + a * Math.log(x) - logGamma(a));
  if (x < a + 1) {
    let term = 1 / a;
    let sum = term;
    for (let n = 1; n < 1000; n += 1) {
      term *= x / (a + n);
      sum += term;
      if (Math.abs(term) < Math.abs(sum) * 1e-17) break;
    }
    return front * sum;
  }
  const tiny = 1e-300;
  let b = x + 1 - a;
  let c = 1 / tiny;
  let d = 1 / b;
  let h = d;
  for (let n = 1; n <= 1000; n += 1) {
    const an = -n * (n - a);
    b += 2;
    d = an * d + b;
    d = Math.abs(d) < tiny ? tiny : d;
    c = b + an / c;
    c = Math.abs(c) < tiny ? tiny : c;
    d = 1 / d;
    const delta = d * c;
    h *= delta;
    if (Math.abs(delta - 1) < 1e-16) break;
  }
  return 1 - front * h;
}

// Student's t with ν degrees of freedom.
export function tCdf(t, nu) {
  const x = nu / (nu + t * t);
  const tail = 0.5 * betaRegularised(nu / 2, 0.5, x);
  return t >= 0 ? 1 - tail : tail;
}
export const tPdf = (t, nu) => Math.exp(logGamma((nu + 1) / 2) - logGamma(nu / 2) - 0.5 * Math.log(nu * Math.PI) - ((nu + 1) / 2) * Math.log(1 + (t * t) / nu));

export const chiSquareCdf = (x, k) => (x <= 0 ? 0 : gammaRegularised(k / 2, x / 2));
export const chiSquarePdf = (x, k) => (x <= 0 ? 0 : Math.exp((k / 2 - 1) * Math.log(x) - x / 2 - (k / 2) * Math.LN2 - logGamma(k / 2)));

// The value with probability p to its left for an increasing distribution
// function: the bracket [lo, hi] is widened until it holds p, then halved 200
// times.
export function inverseByBisection(cdf, p, lo, hi) {
  for (let k = 0; k < 200 && cdf(lo) > p; k += 1) lo = lo < 0 ? lo * 2 : lo - 1;
  for (let k = 0; k < 200 && cdf(hi) < p; k += 1) hi = hi > 0 ? hi * 2 : hi + 1;
  for (let k = 0; k < 200; k += 1) {
    const mid = (lo + hi) / 2;
    if (cdf(mid) < p) lo = mid;
    else hi = mid;
  }
  return (lo + hi) / 2;
}
export const tInv = (p, nu) => inverseByBisection((t) => tCdf(t, nu), p, -1, 1);
export const chiSquareInv = (p, k) => inverseByBisection((x) => chiSquareCdf(x, k), p, 0, Math.max(1, k));

// A zero of f between a and b where f changes sign: the interval is halved up
// to 1,100 times, or until it cannot shrink. Answers the zero and the halvings.
export function bisect(f, a, b) {
  let fa = f(a);
  let halvings = 0;
  for (; halvings < 1100; halvings += 1) {
    const mid = (a + b) / 2;
    if (mid <= Math.min(a, b) || mid >= Math.max(a, b)) break;
    const fm = f(mid);
    if (fm === 0) return { x: mid, halvings: halvings + 1 };
    if (Number.isFinite(fm) && Math.sign(fm) === Math.sign(fa)) {
      a = mid;
      fa = fm;
    } else b = mid;
  }
  return { x: (a + b) / 2, halvings };
}

// The published Mulberry32 generator: a 32-bit state advanced by 0x6D2B79F5
// per draw; each draw is a number in [0, 1).
export function mulberry32(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The 32-bit FNV-1a hash of a text (its UTF-8 bytes).
export function fnv1a(text) {
  let hash = 0x811c9dc5;
  for (const byte of new TextEncoder().encode(String(text))) {
    hash ^= byte;
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash >>> 0;
}

// A generator seeded by a text, as every seeded part of the page makes one.
export const seeded = (text) => mulberry32(fnv1a(text));
