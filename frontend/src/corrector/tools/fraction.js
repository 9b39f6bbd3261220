// Exact fractions of big integers for the tools and the expression reader:
// { n, d } with d > 0 and the fraction reduced. Decimals are rounded half up
// (away from zero on the size) from the exact value.

const abs = (x) => (x < 0n ? -x : x);

export function gcd(a, b) {
  a = abs(a);
  b = abs(b);
  while (b !== 0n) [a, b] = [b, a % b];
  return a;
}

export function frac(n, d = 1n) {
  n = BigInt(n);
  d = BigInt(d);
  if (d === 0n) throw new RangeError("zero denominator");
  if (d < 0n) {
    n = -n;
    d = -d;
  }
  const g = gcd(n, d) || 1n;
  return { n: n / g, d: d / g };
}

export const ZERO = { n: 0n, d: 1n };
export const ONE = { n: 1n, d: 1n };

export const add = (a, b) => frac(a.n * b.d + b.n * a.d, a.d * b.d);
export const sub = (a, b) => frac(a.n * b.d - b.n * a.d, a.d * b.d);
export const mul = (a, b) => frac(a.n * b.n, a.d * b.d);
// Null for a division by zero.
export const div = (a, b) => (b.n === 0n ? null : frac(a.n * b.d, a.d * b.n));
export const neg = (a) => ({ n: -a.n, d: a.d });
export const isZero = (a) => a.n === 0n;
export const isWhole = (a) => a.d === 1n;
export const same = (a, b) => a.n === b.n && a.d === b.d;
export const compare = (a, b) => {
  const left = a.n * b.d;
  const right = b.n * a.d;
  return left < right ? -1 : left > right ? 1 : 0;
};
export const fracAbs = (a) => ({ n: abs(a.n), d: a.d });

// A whole power (any sign of exponent); null for 0 to a negative power.
export function pow(a, k) {
  const e = BigInt(k);
  if (e >= 0n) return { n: a.n ** e, d: a.d ** e };
  if (a.n === 0n) return null;
  return frac(a.d ** -e, a.n ** -e);
}

// The floating-point value, good for fractions of any size.
export function toNumber(a) {
  const n = a.n;
  const d = a.d;
  const direct = Number(n) / Number(d);
  if (Number.isFinite(direct) && Math.abs(Number(n)) < 2 ** 53 && Number(d) < 2 ** 53) return direct;
  // Scale both to about 60 significant bits first.
  const bits = (x) => abs(x).toString(2).length;
  const shift = Math.max(0, bits(n) - 60) - Math.max(0, bits(d) - 60);
  const nn = bits(n) > 60 ? n >> BigInt(bits(n) - 60) : n;
  const dd = bits(d) > 60 ? d >> BigInt(bits(d) - 60) : d;
  return (Number(nn) / Number(dd)) * 2 ** shift;
}

// The exact fraction of a finite double.
export function fromNumber(x) {
  if (!Number.isFinite(x)) return null;
  if (Number.isInteger(x)) return frac(BigInt(x));
  let d = 1n;
  let value = x;
  while (!Number.isInteger(value)) {
    value *= 2;
    d *= 2n;
  }
  return frac(BigInt(value), d);
}

// Digits of a decimal text "123.45" (point as the mark) read exactly.
export function fromDecimalText(text) {
  const match = /^(-?)(\d*)(?:\.(\d*))?$/.exec(text);
  if (!match || (!match[2] && !match[3])) return null;
  const digits = `${match[2] || "0"}${match[3] || ""}`;
  const n = BigInt(digits) * (match[1] ? -1n : 1n);
  return frac(n, 10n ** BigInt((match[3] || "").length));
}

// The whole square root of a non-negative big integer, or null.
export function exactRoot(x) {
  if (x < 0n) return null;
  if (x < 2n) return x;
  // Newton's iteration on big integers, from a power of two above the root.
  let y = 1n << BigInt(Math.ceil(x.toString(2).length / 2) + 1);
  for (;;) {
    const z = (y + x / y) / 2n;
    if (z >= y) break;
    y = z;
  }
  return y * y === x ? y : null;
}

// The decimal digits of a fraction rounded half up to `places`: answers
// { sign, whole, decimals } as texts (decimals of exactly `places` digits).
export function roundedParts(a, places) {
  const scale = 10n ** BigInt(places);
  const size = abs(a.n) * scale;
  let q = size / a.d;
  if ((size % a.d) * 2n >= a.d) q += 1n;
  const text = q.toString().padStart(places + 1, "0");
  const whole = text.slice(0, text.length - places);
  const decimals = places > 0 ? text.slice(text.length - places) : "";
  const negative = a.n < 0n && q !== 0n;
  return { sign: negative ? "-" : "", whole, decimals };
}

// Rounded decimals written with a decimal mark; a minus sign as "−".
export function decimalText(a, places, mark = ",") {
  const { sign, whole, decimals } = roundedParts(a, places);
  return `${sign ? "−" : ""}${whole}${decimals ? mark + decimals : ""}`;
}

// True when the decimals of `a` go on past `places`: 8 more places would not
// just add zeros.
export function endless(a, places) {
  const digits = (abs(a.n) * 10n ** BigInt(places + 8)) / a.d;
  return digits % 10n ** 8n !== 0n;
}

// "a/b" or "a" with "−" for the minus sign.
export function fractionText(a) {
  const sign = a.n < 0n ? "−" : "";
  const n = abs(a.n).toString();
  return a.d === 1n ? `${sign}${n}` : `${sign}${n}/${a.d}`;
}

export function fractionLatex(a) {
  const sign = a.n < 0n ? "-" : "";
  const n = abs(a.n).toString();
  return a.d === 1n ? `${sign}${n}` : `${sign}\\frac{${n}}{${a.d}}`;
}
