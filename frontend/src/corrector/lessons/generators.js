// The generators of similar exercises: each form reads the numbers of the
// book's card from its statement and makes a new card (statement, answer,
// solution line by line with its reasons, hints) from a seeded random source.
// `make` may answer null when the numbers drawn do not suit; the variant
// maker then tries again with the next seed.
import phrases from "../../content/lessons/variant-words.js";

const fill = (text, values) => text.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? values[name] : whole));
const runs = (text, math) => {
  // A sentence whose {e} is mathematics: text runs around one math run.
  const [before, after = ""] = text.split("{e}");
  return [{ t: before }, { m: math }, ...(after ? [{ t: after }] : [])].filter((run) => run.t !== "");
};
const paragraph = (partes) => [{ tipo: "paragrafo", partes }];
const n = (value) => (value < 0 ? `(${value})` : String(value));
const numbersIn = (math) => (String(math).match(/-?\d+(?:[.,]\d+)?/g) ?? []).map((text) => Number(text.replace(",", ".")));
const decimalText = (value, lang) => {
  const text = String(Number(value.toPrecision(12)));
  return lang === "pt" ? text.replace(".", ",") : text;
};

function card(lang, { sentence, math, values = {}, resposta, lines, hints }) {
  const words = phrases[lang];
  const text = fill(words[sentence], values);
  return {
    enunciado: paragraph(math === null ? [{ t: text }] : runs(text, math)),
    resposta: String(resposta),
    resolucao: lines.map(([latex, why]) => ({ latex, porque: [{ t: words.porque[why] }] })),
    pistas: hints.map((hint) => [{ t: words.pistas[hint] }]),
  };
}

// The first mathematics of a card's statement.
export function statementMath(found) {
  for (const block of found?.enunciado ?? []) {
    for (const part of block.partes ?? []) if (typeof part.m === "string") return part.m;
  }
  return "";
}
export const statementText = (found) =>
  (found?.enunciado ?? []).map((block) => (block.partes ?? []).map((part) => part.t ?? part.m ?? "").join("")).join(" ");

const FORMS = {
  "soma-de-negativos": {
    read: (math) => (numbersIn(math).every((value) => value < 0) ? numbersIn(math) : null),
    make(r, level, lang) {
      const count = level === "dificil" ? 3 : 2;
      const terms = Array.from({ length: count }, () => -r.int(2, 19));
      const total = terms.reduce((a, b) => a + b, 0);
      const math = terms.map((value, at) => (at === 0 ? String(value) : `(${value})`)).join(" + ");
      const walked = terms.map((value) => String(value)).join(" ");
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: total,
        lines: [
          [`${math} = ${walked}`, "negativos"],
          [`= ${total}`, "junta"],
        ],
        hints: ["esquerda"],
      });
    },
  },
  prioridades: {
    read: (math) => (numbersIn(math).length >= 3 ? numbersIn(math) : null),
    make(r, level, lang) {
      const [a, b, c] = [r.int(2, 20), r.int(2, 9), r.int(2, 9)];
      const d = level === "dificil" ? r.int(1, a + b * c - 1) : null;
      const math = d === null ? `${a} + ${b} \\times ${c}` : `${a} + ${b} \\times ${c} - ${d}`;
      const product = `${a} + ${b * c}${d === null ? "" : ` - ${d}`}`;
      const total = a + b * c - (d ?? 0);
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: total,
        lines: [
          [`${math} = ${product}`, "vezesPrimeiro"],
          [`= ${total}`, "soma"],
        ],
        hints: ["primeiro"],
      });
    },
  },
  "fracao-em-decimal": {
    read: (math) => (/\\frac/.test(math) ? numbersIn(math) : null),
    make(r, level, lang) {
      const [b, k] = r.pick(level === "dificil" ? [[8, 125], [16, 625], [40, 25]] : [[2, 5], [4, 25], [5, 2], [20, 5], [25, 4]]);
      const a = r.int(1, b - 1);
      if (a % 2 === 0 && b % 2 === 0) return null;
      const value = a / b;
      return card(lang, {
        sentence: "escreveDecimal",
        math: `\\frac{${a}}{${b}}`,
        resposta: decimalText(value, lang),
        lines: [
          [`\\frac{${a}}{${b}} = \\frac{${a * k}}{${b * k}}`, "denominador"],
          [`= ${decimalText(value, lang)}`, "decimal"],
        ],
        hints: ["dez"],
      });
    },
  },
  "potencia-de-dez": {
    read: (math) => (/10\^/.test(math) ? numbersIn(math) : null),
    make(r, level, lang) {
      const a = r.int(2, 99);
      const k = r.int(2, 4);
      if (level === "dificil") {
        // Two powers of ten to add: each term first, then the sum.
        const b = r.int(2, 9);
        const j = r.int(1, k - 1);
        const math = `${a} \\times 10^{${k}} + ${b} \\times 10^{${j}}`;
        const [first, second] = [a * 10 ** k, b * 10 ** j];
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: first + second,
          lines: [
            [`${math} = ${first} + ${second}`, "potencia"],
            [`= ${first + second}`, "soma"],
          ],
          hints: ["casas"],
        });
      }
      const math = `${a} \\times 10^{${k}}`;
      const value = a * 10 ** k;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: value,
        lines: [[`${math} = ${value}`, "potencia"]],
        hints: ["casas"],
      });
    },
  },
  "fator-comum": {
    read: (math) => (numbersIn(math).length === 4 ? numbersIn(math) : null),
    make(r, level, lang) {
      const a = r.int(3, 19);
      const b = r.int(11, 60);
      const c = 100 - b;
      const math = `${a} \\times ${b} + ${a} \\times ${c}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a * 100,
        lines: [
          [`${math} = ${a} \\times (${b} + ${c})`, "fatorComum"],
          [`= ${a} \\times 100`, "soma"],
          [`= ${a * 100}`, "soma"],
        ],
        hints: ["repete"],
      });
    },
  },
  "parenteses-menos": {
    read: (math) => (/-\s*\(/.test(math) ? numbersIn(math) : null),
    make(r, level, lang) {
      const [a, b, c] = [r.int(10, 40), r.int(5, 20), r.int(1, 9)];
      const math = level === "dificil" ? `${a} - (${b} - ${c} + ${c + 2})` : `${a} - (${b} - ${c})`;
      const opened = level === "dificil" ? `${a} - ${b} + ${c} - ${c + 2}` : `${a} - ${b} + ${c}`;
      const total = level === "dificil" ? a - b + c - c - 2 : a - b + c;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: total,
        lines: [
          [`${math} = ${opened}`, "menosParenteses"],
          [`= ${total}`, "soma"],
        ],
        hints: ["troca"],
      });
    },
  },
  "quase-redondo": {
    read: (math) => (/\^/.test(math) ? numbersIn(math) : null),
    make(r, level, lang) {
      const round = r.pick(level === "dificil" ? [100, 200, 300] : [10, 20, 30, 40, 50]);
      const d = r.int(1, 3);
      const math = `${round + d}^2`;
      const total = (round + d) ** 2;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: total,
        lines: [
          [`${math} = (${round} + ${d})^2`, "quaseRedondo"],
          [`= ${round * round} + ${2 * round * d} + ${d * d}`, "quaseRedondo"],
          [`= ${total}`, "soma"],
        ],
        hints: ["redondo"],
      });
    },
  },
  "desfazer-subtracao": {
    read: (math) => (/[a-z]\s*-/.test(math) ? numbersIn(math) : null),
    make(r, level, lang) {
      const a = r.int(2, 30);
      const b = level === "dificil" ? -r.int(1, a - 1) : r.int(1, 40);
      const math = `x - ${a} = ${b}`;
      return card(lang, {
        sentence: "resolve",
        math,
        resposta: a + b,
        lines: [
          [math, "desfazer"],
          [`x = ${b} + ${a}`, "desfazer"],
          [`x = ${a + b}`, "soma"],
        ],
        hints: ["membros"],
      });
    },
  },
  diferencas: {
    read: (math, text) => (numbersIn(text).length >= 2 ? numbersIn(text) : null),
    make(r, level, lang) {
      const a = -r.int(1, level === "dificil" ? 90 : 9);
      const b = r.int(1, level === "dificil" ? 90 : 9);
      return card(lang, {
        sentence: "distancia",
        math: null,
        values: { a, b },
        resposta: b - a,
        lines: [
          [`${b} - ${n(a)} = ${b} + ${-a}`, "diferenca"],
          [`= ${b - a}`, "soma"],
        ],
        hints: ["maior"],
      });
    },
  },
  "produto-com-zero": {
    read: (math) => (/x\s*\(/.test(math) ? numbersIn(math) : null),
    make(r, level, lang) {
      const a = r.int(2, level === "dificil" ? 30 : 12);
      // The harder one comes expanded, with a factor of 2 to take out first.
      const math = level === "dificil" ? `2x^2 - ${2 * a}x = 0` : `x(x - ${a}) = 0`;
      const factored = level === "dificil" ? [[`2x(x - ${a}) = 0`, "fatorComum"]] : [];
      return card(lang, {
        sentence: "raiz",
        math,
        resposta: a,
        lines: [
          ...factored,
          [`x - ${a} = 0`, "fator"],
          [`x = ${a}`, "desfazer"],
        ],
        hints: ["zero"],
      });
    },
  },
  "fracao-como-divisao": {
    read: (math) => numbersIn(math),
    make(r, level, lang) {
      // The sides of right-angled triangles whose sine is a finite decimal.
      const [p, h] = r.pick([[3, 5], [4, 5], [7, 25], [24, 25], [9, 15]]);
      const k = r.int(1, level === "dificil" ? 9 : 3);
      const [a, c] = [p * k, h * k];
      const value = decimalText(p / h, lang);
      return card(lang, {
        sentence: "seno",
        math: null,
        values: { a, c },
        resposta: value,
        lines: [
          [`\\frac{${a}}{${c}} = ${a} \\div ${c}`, "divisao"],
          [`= ${value}`, "decimal"],
        ],
        hints: ["oposto"],
      });
    },
  },
};

export const GENERATORS = Object.freeze(Object.keys(FORMS));
export const hasGenerator = (name) => Object.prototype.hasOwnProperty.call(FORMS, name);

// A new card from the generator `name` for the book's card `found`, or null.
export function generate(name, found, source, level, lang) {
  if (!hasGenerator(name)) return null;
  const form = FORMS[name];
  if (form.read(statementMath(found), statementText(found)) === null) return null;
  return form.make(source, level, lang === "en" ? "en" : "pt");
}
