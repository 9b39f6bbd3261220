// What every generator form shares: the card it answers (statement,
// answer, solution lines with their reasons, hints) written from the words of
// the content's language, the readers of a book card's numbers, and the
// number texts of each language.
import phrases from "../../../content/lessons/variant-words.js";

export const fill = (text, values) => text.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));

// A sentence whose {e}, {f} and {g} are mathematics: text runs between math runs.
export function runsOf(text, maths = {}) {
  const out = [];
  let at = 0;
  for (const match of text.matchAll(/\{([efg])\}/g)) {
    if (!(match[1] in maths)) continue;
    if (match.index > at) out.push({ t: text.slice(at, match.index) });
    out.push({ m: maths[match[1]] });
    at = match.index + match[0].length;
  }
  if (at < text.length) out.push({ t: text.slice(at) });
  return out;
}

const wordOf = (table, key, what) => {
  if (typeof table[key] !== "string") throw new Error(`no ${what} "${key}"`);
  return table[key];
};

// The card: `sentence` names the statement, `math` its {e} (or `maths` its
// {e}, {f}, {g}), `values` its other numbers; each line is [latex, reason].
export function card(lang, { sentence, math = null, maths = {}, values = {}, resposta, lines, hints }) {
  const words = phrases[lang];
  const text = fill(wordOf(words, sentence, "statement"), values);
  const all = math === null ? maths : { e: math, ...maths };
  return {
    enunciado: [{ tipo: "paragrafo", partes: runsOf(text, all) }],
    resposta: String(resposta),
    resolucao: lines.map(([latex, why]) => ({ latex, porque: [{ t: wordOf(words.porque, why, "reason") }] })),
    pistas: hints.map((hint) => [{ t: wordOf(words.pistas, hint, "hint") }]),
  };
}

export const n = (value) => (value < 0 ? `(${value})` : String(value));
export const numbersIn = (math) => (String(math).match(/-?\d+(?:[.,]\d+)?/g) ?? []).map((text) => Number(text.replace(",", ".")));
export const decimalText = (value, lang) => {
  const text = String(Number(value.toPrecision(12)));
  return lang === "pt" ? text.replace(".", ",") : text;
};

// The decimal `scaled` / 10^places as the language writes it; `keep` keeps
// the trailing zeros (a sum with its places lined up).
export function fixed(scaled, places, lang, keep = false) {
  const negative = scaled < 0;
  const digits = String(Math.abs(scaled)).padStart(places + 1, "0");
  let whole = places === 0 ? digits : digits.slice(0, -places);
  let part = places === 0 ? "" : digits.slice(-places);
  if (!keep) part = part.replace(/0+$/, "");
  whole = whole.replace(/^0+(?=\d)/, "");
  const text = part ? `${whole}${lang === "pt" ? "," : "."}${part}` : whole;
  return negative ? `-${text}` : text;
}

export const gcd = (a, b) => {
  a = Math.abs(a);
  b = Math.abs(b);
  while (b) [a, b] = [b, a % b];
  return a;
};
export const sum = (list) => list.reduce((a, b) => a + b, 0);
export const times = " \\times ";
export const plus = (list) => list.join(" + ");

// The parts of a whole number by its orders, largest first, without zeros:
// 3047 → [3000, 40, 7].
export function ordersOf(value) {
  const out = [];
  const digits = String(value);
  for (const [at, digit] of [...digits].entries()) if (digit !== "0") out.push(Number(digit) * 10 ** (digits.length - at - 1));
  return out;
}

// A whole number from low to high that is not a multiple of `step`.
export function notMultiple(r, low, high, step = 10) {
  for (let guard = 0; guard < 50; guard += 1) {
    const value = r.int(low, high);
    if (value % step !== 0) return value;
  }
  return low % step === 0 ? low + 1 : low;
}

// `count` distinct numbers drawn from low to high.
export function distinct(r, count, low, high) {
  const out = [];
  for (let guard = 0; out.length < count && guard < 200; guard += 1) {
    const value = r.int(low, high);
    if (!out.includes(value)) out.push(value);
  }
  return out.length === count ? out : null;
}

// How many terms a harder variant takes: at least `least`, and more than
// the book card's `found` numbers give (`per` numbers a term), at most `most`.
export const termsFor = (found, least, per, most) => Math.min(most, Math.max(least, Math.floor((found?.length ?? 0) / per) + 1));

// Readers of a book card's parameters: its numbers, when it has at least
// `count` of them (statement text and mathematics together).
export const numbers = (count) => (math, text) => {
  const found = numbersIn(text);
  return found.length >= count ? found : null;
};
export const matching = (pattern, count = 1) => (math, text) => (pattern.test(math) || pattern.test(text) ? numbers(count)(math, text) : null);
