// Exact rationals as the service exchanges them: `numerator` and `denominator`
// as decimal text, the denominator positive and the fraction reduced. Big
// integers keep every digit the learner typed.
import { notebookNotation, sourceNumber } from "../frame/notation.js";

export const RATIONAL_MESSAGES = {
  malformed: "Use a whole number, decimal or fraction.",
  zero: "The denominator must be nonzero.",
};

const abs = (n) => (n < 0n ? -n : n);

function gcd(a, b) {
  a = abs(a);
  b = abs(b);
  while (b !== 0n) [a, b] = [b, a % b];
  return a;
}

// The reduced record of numerator n over denominator d (d nonzero).
export function makeRational(n, d = 1n) {
  n = BigInt(n);
  d = BigInt(d);
  if (d === 0n) throw new RangeError(RATIONAL_MESSAGES.zero);
  if (d < 0n) {
    n = -n;
    d = -d;
  }
  const g = gcd(n, d) || 1n;
  return { numerator: String(n / g), denominator: String(d / g) };
}

function parts(value) {
  return [BigInt(value.numerator), BigInt(value.denominator)];
}

// Reads exact text: "a/b" with optional signs and blanks around the slash, or
// a decimal ("-1.25", ".5", "3."). Answers { value } or { error }.
// A decimal is read in the open notebook's notation ("0,5" where the decimal
// mark is a comma), or in `row`.
export function parseRational(text, messages = RATIONAL_MESSAGES, row = notebookNotation()) {
  const typed = String(text ?? "").trim().replace(/\u2212/g, "-");
  const input = typed.includes("/") ? typed : sourceNumber(typed, row);
  const fraction = /^([+-]?\d+)\s*\/\s*([+-]?\d+)$/.exec(input);
  if (fraction) {
    const d = BigInt(fraction[2]);
    if (d === 0n) return { error: messages.zero };
    return { value: makeRational(BigInt(fraction[1]), d) };
  }
  const decimal = /^([+-]?)(\d*)(?:\.(\d*))?$/.exec(input);
  if (decimal && (decimal[2] || decimal[3])) {
    const digits = `${decimal[2] || "0"}${decimal[3] || ""}`;
    const scale = 10n ** BigInt((decimal[3] || "").length);
    const n = BigInt(digits) * (decimal[1] === "-" ? -1n : 1n);
    return { value: makeRational(n, scale) };
  }
  return { error: messages.malformed };
}

// Plain text: "3", "-1/2".
export function rationalText(value) {
  if (!value) return "";
  return value.denominator === "1" ? value.numerator : `${value.numerator}/${value.denominator}`;
}

// LaTeX: "3", "-\frac{1}{2}".
export function rationalLatex(value) {
  if (!value) return "";
  if (value.denominator === "1") return value.numerator;
  const negative = value.numerator.startsWith("-");
  const n = negative ? value.numerator.slice(1) : value.numerator;
  return `${negative ? "-" : ""}\\frac{${n}}{${value.denominator}}`;
}

export function rationalNumber(value) {
  if (!value) return Number.NaN;
  return Number(value.numerator) / Number(value.denominator);
}

export function addRational(a, b) {
  const [an, ad] = parts(a);
  const [bn, bd] = parts(b);
  return makeRational(an * bd + bn * ad, ad * bd);
}

// Adds the integer k: the numerator moves by k denominators.
export function shiftRational(value, k) {
  const [n, d] = parts(value);
  return makeRational(n + BigInt(k) * d, d);
}

export function sameRational(a, b) {
  if (!a || !b) return a === b;
  return a.numerator === b.numerator && a.denominator === b.denominator;
}

// A slider position (a float) rounded to two decimals, as an exact value.
export function rationalFromSlider(x) {
  const hundredths = Math.round(Number(x) * 100);
  return makeRational(BigInt(hundredths), 100n);
}
