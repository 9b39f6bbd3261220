// Numbers as the tools show them, in the learner's notation: fractions,
// decimals rounded half up, reals, complex values; and the inputs read back
// through the expression reader.
import { currentNotation } from "../notation.js";
import * as F from "./fraction.js";
import { read } from "./reader.js";

export const mark = () => currentNotation().decimal ?? ",";

export const fractionShown = (f) => F.fractionText(f);

// Decimals of an exact value with `places`; a whole number has none.
export const decimalsShown = (f, places) => (F.isWhole(f) ? F.fractionText(f) : F.decimalText(f, places, mark()));

export function realShown(x, places = 4) {
  if (!Number.isFinite(x)) return "";
  const exact = F.fromNumber(x);
  const text = F.decimalText(exact, places, mark());
  return /^−?0(?:[.,]0+)?$/.test(text) ? text.replace("−", "") : text;
}

export function complexShown(z, places = 4) {
  const re = Math.abs(z.re) < 1e-15 ? 0 : z.re;
  const im = Math.abs(z.im) < 1e-15 ? 0 : z.im;
  if (im === 0) return realShown(re, places);
  const imText = `${realShown(Math.abs(im), places)}i`;
  if (re === 0) return `${im < 0 ? "−" : ""}${imText}`;
  return `${realShown(re, places)} ${im < 0 ? "−" : "+"} ${imText}`;
}

// The value of a typed number: exact, or null.
export function exactOf(text) {
  const result = read(String(text ?? "").trim(), { decimal: mark() });
  return result.tipo === "valor" ? result.v : null;
}

// A typed number as a double (π and roots allowed), or null.
export function realOf(text) {
  const result = read(String(text ?? "").trim(), { decimal: mark() });
  if (result.tipo === "valor") return F.toNumber(result.v);
  if (result.tipo === "real") return result.x;
  return null;
}

export function wholeOf(text) {
  const value = exactOf(text);
  return value && F.isWhole(value) && value.n >= BigInt(Number.MIN_SAFE_INTEGER) && value.n <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(value.n) : null;
}

// "f(x) = body" (or only a body): the function's name, its letter and body;
// null when it has more than one letter.
export function functionOf(text) {
  const typed = String(text ?? "").trim();
  const named = /^([a-zA-Z])\s*\(\s*([a-zA-Zα-ω])\s*\)\s*=\s*(.+)$/.exec(typed);
  const yForm = /^y\s*=\s*(.+)$/.exec(typed);
  const body = named ? named[3] : yForm ? yForm[1] : typed;
  if (!body) return null;
  const probe = read(body, { decimal: mark() });
  if (probe.tipo === "ilegivel") return null;
  const letters = probe.letras ?? [];
  const letter = named ? named[2] : letters[0] ?? "x";
  if (letters.some((l) => l !== letter)) return null;
  return { name: named ? named[1] : yForm ? "y" : "f", letter, body };
}

// The function's value at x: exact when the reader finds it, else a double;
// null where it has none.
export function valueAt(fn, x) {
  const result = read(fn.body, { decimal: mark(), values: { [fn.letter]: x } });
  if (result.tipo === "valor") return { exact: result.v, x: F.toNumber(result.v) };
  if (result.tipo === "real") return { x: result.x };
  return null;
}

// A fast double function for sampling the graph.
export function sampler(fn) {
  return (x) => {
    const value = valueAt(fn, x);
    return value ? value.x : NaN;
  };
}
