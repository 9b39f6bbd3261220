// The distributions tool: probabilities of the integer laws summed exactly as
// fractions (the binomial, the geometric, the Poisson law with e^(−λ) kept
// as a factor up to 40 terms), and the continuous laws through the normal
// distribution function, Student's t and chi-square.
import * as F from "./fraction.js";
import { factorial } from "./reader.js";
import * as N from "./numerics.js";

export const POISSON_EXACT_TERMS = 40;
export const GEOMETRIC_SHOWN = 5000;

const choose = (n, k) => {
  let top = 1n;
  for (let j = 0n; j < k; j += 1n) top *= n - j;
  return top / factorial(k);
};

// P(X = k) of a binomial law, exactly.
export function binomialAt(n, p, k) {
  if (k < 0 || k > n) return F.ZERO;
  const q = F.sub(F.ONE, p);
  return F.mul(F.frac(choose(BigInt(n), BigInt(k))), F.mul(F.pow(p, BigInt(k)), F.pow(q, BigInt(n - k))));
}

export function geometricAt(p, k) {
  if (k < 1) return F.ZERO;
  return F.mul(F.pow(F.sub(F.ONE, p), BigInt(k - 1)), p);
}

// The integer values of a question: [from, to] (to may be Infinity).
export function questionRange(question, a, b) {
  switch (question) {
    case "igual":
      return [a, a];
    case "noMaximo":
      return [-Infinity, a];
    case "peloMenos":
      return [a, Infinity];
    default:
      return a <= b ? [a, b] : [b, a];
  }
}

// An integer law's probability of a question, as an exact fraction (binomial,
// geometric) or { factor, sum } for the Poisson law (value e^(−λ)·sum), or a
// number when the Poisson sum is too long.
export function integerProbability(law, params, question, a, b) {
  const [lo, hi] = questionRange(question, Math.ceil(a), Math.floor(b ?? a));
  if (law === "binomial") {
    const { n, p } = params;
    let sum = F.ZERO;
    const from = Math.max(0, lo);
    const to = Math.min(n, hi);
    for (let k = from; k <= to; k += 1) sum = F.add(sum, binomialAt(n, p, k));
    return { exact: sum };
  }
  if (law === "geometrica") {
    const { p } = params;
    const q = F.sub(F.ONE, p);
    if (question === "peloMenos") return { exact: lo <= 1 ? F.ONE : F.pow(q, BigInt(lo - 1)) };
    const from = Math.max(1, lo);
    if (hi < from) return { exact: F.ZERO };
    // P(from ≤ X ≤ hi) = (1 − p)^(from−1) − (1 − p)^hi
    return { exact: F.sub(F.pow(q, BigInt(from - 1)), F.pow(q, BigInt(hi))) };
  }
  // Poisson: "at least" is 1 minus the sum below.
  const { lambda } = params;
  const below = question === "peloMenos";
  const from = below ? 0 : Math.max(0, lo);
  const to = below ? lo - 1 : hi;
  if (to < from) return below ? { exact: F.ONE } : { exact: F.ZERO };
  const terms = to - from + 1;
  const lam = F.toNumber(lambda);
  if (terms <= POISSON_EXACT_TERMS) {
    let sum = F.ZERO;
    for (let k = from; k <= to; k += 1) sum = F.add(sum, F.div(F.pow(lambda, BigInt(k)), F.frac(factorial(BigInt(k)))));
    const value = Math.exp(-lam) * F.toNumber(sum);
    return { factor: lambda, sum, below, value: below ? 1 - value : value };
  }
  let value = 0;
  let logTerm;
  for (let k = from; k <= to; k += 1) {
    logTerm = -lam + k * Math.log(lam) - N.logGamma(k + 1);
    value += Math.exp(logTerm);
  }
  return { value: below ? 1 - value : value };
}

export function poissonAt(lambda, k) {
  return Math.exp(-lambda + k * Math.log(lambda) - N.logGamma(k + 1));
}

// A continuous law's distribution function and density.
export function continuous(law, params) {
  if (law === "normal") {
    const { mu, sigma } = params;
    return { cdf: (x) => N.normalCdf((x - mu) / sigma), pdf: (x) => N.normalPdf((x - mu) / sigma) / sigma, inv: (p) => mu + sigma * N.normalInv(p), from: mu - 4 * sigma, to: mu + 4 * sigma };
  }
  if (law === "t") {
    const { nu } = params;
    const spread = Math.max(4, N.tInv(0.995, nu));
    return { cdf: (x) => N.tCdf(x, nu), pdf: (x) => N.tPdf(x, nu), inv: (p) => N.tInv(p, nu), from: -spread, to: spread };
  }
  const { nu } = params;
  return { cdf: (x) => N.chiSquareCdf(x, nu), pdf: (x) => N.chiSquarePdf(x, nu), inv: (p) => N.chiSquareInv(p, nu), from: 0, to: N.chiSquareInv(0.999, nu) };
}

// P of a question on a continuous law.
export function continuousProbability(law, params, question, a, b) {
  const { cdf } = continuous(law, params);
  if (question === "noMaximo") return cdf(a);
  if (question === "peloMenos") return 1 - cdf(a);
  const [lo, hi] = a <= b ? [a, b] : [b, a];
  return cdf(hi) - cdf(lo);
}
