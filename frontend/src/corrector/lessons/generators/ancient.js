// Roman numerals: a numeral written in our digits, two numerals added, and
// the signs of an inscription read one by one.
import { card, plus, sum, times } from "./common.js";

const X = times;
const GROUPS = [[1000, "M"], [900, "CM"], [500, "D"], [400, "CD"], [100, "C"], [90, "XC"], [50, "L"], [40, "XL"], [10, "X"], [9, "IX"], [5, "V"], [4, "IV"], [1, "I"]];
const SIGNS = [[1000, "M"], [500, "D"], [100, "C"], [50, "L"], [10, "X"], [5, "V"], [1, "I"]];

export function roman(value) {
  let out = "";
  let left = value;
  for (const [worth, text] of GROUPS) for (; left >= worth; left -= worth) out += text;
  return out;
}
// The value of a numeral written with the usual subtractive pairs, or null.
export function romanValue(text) {
  const clean = String(text).replace(/\\mathrm\{([^}]*)\}/g, "$1").trim();
  if (!/^[MDCLXVI]+$/.test(clean)) return null;
  let total = 0;
  for (let at = 0; at < clean.length; at += 1) {
    const worth = SIGNS.find(([, sign]) => sign === clean[at])[0];
    const next = at + 1 < clean.length ? SIGNS.find(([, sign]) => sign === clean[at + 1])[0] : 0;
    total += worth < next ? -worth : worth;
  }
  return roman(total) === clean ? total : null;
}
// The value of each order of a number, as the numeral's groups say it:
// 1994 is 1000 + 900 + 90 + 4.
const ordersOf = (value) =>
  [1000, 100, 10, 1].map((order) => Math.floor(value / order) % 10 * order + (order === 1000 ? Math.floor(value / 10000) * 10000 : 0)).filter((part) => part > 0);
const numeral = (value) => `\\mathrm{${roman(value)}}`;

// A book card is read when its statement holds a Roman numeral.
const readRoman = (math, text) => {
  const found = `${math} ${text}`.match(/\b[MDCLXVI]{2,}\b/g) ?? [];
  const values = found.map(romanValue).filter((value) => value !== null);
  return values.length > 0 ? values : null;
};

// A number whose numeral has only added signs: each digit 0–3 or 5–8.
function additive(r, low, high) {
  for (let guard = 0; guard < 50; guard += 1) {
    const value = r.int(low, high);
    if (!/[49]/.test(String(value))) return value;
  }
  return null;
}

// The signs of a numeral without subtractive pairs, counted: CCLXXVIII is
// 2 × 100 + 50 + 2 × 10 + 5 + 3 × 1.
function counted(value) {
  const text = roman(value);
  return SIGNS.map(([worth, sign]) => [worth, [...text].filter((letter) => letter === sign).length]).filter(([, count]) => count > 0);
}

export default {
  "numeral-romano": {
    read: readRoman,
    make(r, level, lang) {
      if (level === "dificil") {
        const a = r.int(1400, 2025);
        const b = r.int(1000, a - 10);
        return card(lang, {
          sentence: "romanoConta",
          math: `${numeral(a)} - ${numeral(b)}`,
          resposta: a - b,
          lines: [
            [`(${plus(ordersOf(a))}) - (${plus(ordersOf(b))}) = ${a} - ${b}`, "romanos"],
            [`= ${a - b}`, "soma"],
          ],
          hints: ["gruposRomanos"],
        });
      }
      const value = r.int(14, 3999);
      if (ordersOf(value).length < 2) return null;
      return card(lang, {
        sentence: "romanoLer",
        math: numeral(value),
        resposta: value,
        lines: [[`${plus(ordersOf(value))} = ${value}`, "romanos"]],
        hints: ["gruposRomanos"],
      });
    },
  },
  "somar-romanos": {
    read: readRoman,
    make(r, level, lang) {
      const terms = Array.from({ length: level === "dificil" ? 3 : 2 }, () => r.int(11, level === "dificil" ? 999 : 199));
      return card(lang, {
        sentence: "romanoConta",
        math: terms.map(numeral).join(" + "),
        resposta: sum(terms),
        lines: [
          [`${terms.map((term) => `(${plus(ordersOf(term))})`).join(" + ")} = ${plus(terms)}`, "romanos"],
          [`= ${sum(terms)}`, "soma"],
        ],
        hints: ["gruposRomanos"],
      });
    },
  },
  "sinais-romanos": {
    read: readRoman,
    make(r, level, lang) {
      const value = additive(r, 12, level === "dificil" ? 899 : 388);
      if (value === null) return null;
      const signs = counted(value);
      if (signs.length < 2) return null;
      const read = signs.map(([worth, count]) => (count === 1 ? String(worth) : `${count}${X}${worth}`));
      const worths = signs.map(([worth, count]) => worth * count);
      if (level === "dificil") {
        const x = value < 500 ? 500 : 1000;
        return card(lang, {
          sentence: "sinaisFalta",
          math: numeral(value),
          values: { x },
          resposta: x - value,
          lines: [
            [`${x} - (${plus(read)}) = ${x} - (${plus(worths)})`, "sinais"],
            [`= ${x} - ${value}`, "soma"],
            [`= ${x - value}`, "soma"],
          ],
          hints: ["contaSinais"],
        });
      }
      return card(lang, {
        sentence: "sinaisPedra",
        math: numeral(value),
        resposta: value,
        lines: [
          [`${plus(read)} = ${plus(worths)}`, "sinais"],
          [`= ${value}`, "soma"],
        ],
        hints: ["contaSinais"],
      });
    },
  },
};
