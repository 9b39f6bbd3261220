// Sums and differences of whole numbers and of negatives: round numbers
// made first, symmetric numbers that cancel, minus signs explained.
import { card, distinct, matching, n, notMultiple, numbers, numbersIn, plus, sum, termsFor } from "./common.js";

const minus = (value) => (value < 0 ? `−${-value}` : String(value));

// Pairs of terms that make `round`, neither of them round itself.
function pairsTo(r, count, round) {
  const out = [];
  for (let k = 0; k < count; k += 1) {
    const a = notMultiple(r, 11, round - 11);
    out.push([a, round - a]);
  }
  return out;
}

export default {
  redondos: {
    read: numbers(3),
    make(r, level, lang, found) {
      const [[a, c]] = pairsTo(r, 1, 100);
      const extra = Array.from({ length: level === "dificil" ? termsFor(found, 4, 1, 7) - 2 : 1 }, () => notMultiple(r, 11, 89));
      const math = plus([a, ...extra, c]);
      const rest = sum(extra);
      const lines =
        extra.length === 1
          ? [[`${math} = (${a} + ${c}) + ${extra[0]}`, "redondos"], [`= 100 + ${rest}`, "soma"], [`= ${100 + rest}`, "soma"]]
          : [[`${math} = (${a} + ${c}) + ${plus(extra)}`, "redondos"], [`= 100 + ${rest}`, "soma"], [`= ${100 + rest}`, "soma"]];
      return card(lang, { sentence: "calcula", math, resposta: 100 + rest, lines, hints: ["redondo"] });
    },
  },
  "redondos-dois-pares": {
    read: numbers(4),
    make(r, level, lang, found) {
      const round = r.pick([100, 100, 200]);
      const pairs = pairsTo(r, level === "dificil" ? termsFor(found, 3, 2, 5) : 2, round);
      // The pairs are written apart: a, b, …, then their partners.
      const math = plus([...pairs.map((pair) => pair[0]), ...pairs.map((pair) => pair[1])]);
      const total = round * pairs.length;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: total,
        lines: [
          [`${math} = ${pairs.map(([a, b]) => `(${a} + ${b})`).join(" + ")}`, "redondos"],
          [`= ${plus(pairs.map(() => round))}`, "soma"],
          [`= ${total}`, "soma"],
        ],
        hints: ["pares"],
      });
    },
  },
  contraexemplo: {
    read: numbers(2),
    make(r, level, lang) {
      const [b, a] = [r.int(2, 40), r.int(2, 40)].sort((x, y) => x - y);
      if (a === b) return null;
      if (level === "dificil") {
        const c = r.int(1, Math.min(b - 1, 20));
        if (c < 1 || a - b - c === 0) return null;
        const math = `(${a} - (${b} - ${c})) - ((${a} - ${b}) - ${c})`;
        return card(lang, {
          sentence: "contraexemploAgrupar",
          math,
          resposta: 2 * c,
          lines: [
            [`${math} = (${a} - ${b - c}) - (${a - b} - ${c})`, "cadaParentese"],
            [`= ${a - b + c} - ${n(a - b - c)}`, "cadaParentese"],
            [`= ${2 * c}`, "soma"],
          ],
          hints: ["parentesesContam"],
        });
      }
      const math = `(${a} - ${b}) - (${b} - ${a})`;
      return card(lang, {
        sentence: "contraexemplo",
        math,
        resposta: 2 * (a - b),
        lines: [
          [`${math} = ${a - b} - (${b - a})`, "cadaParentese"],
          [`= ${2 * (a - b)}`, "subtrairNegativo"],
        ],
        hints: ["ordemConta"],
      });
    },
  },
  "simetricos-anulam": {
    read: numbers(2),
    make(r, level, lang) {
      const [a, b, c] = [r.int(2, 99), r.int(2, 99), r.int(-60, 60)];
      if (level === "dificil") {
        if (c === 0 || a === b) return null;
        const math = `${a} + ${n(c)} + (-${a}) + ${b} + (-${b})`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: c,
          lines: [
            [`${math} = (${a} + (-${a})) + (${b} + (-${b})) + ${n(c)}`, "trocaJunta"],
            [`= 0 + 0 + ${n(c)}`, "simetricos"],
            [`= ${c}`, "somaZero"],
          ],
          hints: ["simetrico"],
        });
      }
      const math = `${a} + ${b} + (-${a})`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: b,
        lines: [
          [`${math} = (${a} + (-${a})) + ${b}`, "trocaJunta"],
          [`= 0 + ${b}`, "simetricos"],
          [`= ${b}`, "somaZero"],
        ],
        hints: ["simetrico"],
      });
    },
  },
  "soma-de-negativos": {
    read: (math) => (numbersIn(math).every((value) => value < 0) ? numbersIn(math) : null),
    make(r, level, lang) {
      const count = level === "dificil" ? 3 : 2;
      const terms = Array.from({ length: count }, () => -r.int(2, 19));
      const total = sum(terms);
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
  "simetricos-em-sequencia": {
    read: numbers(4),
    make(r, level, lang, found) {
      const least = level === "dificil" ? Math.max(6, Math.ceil((found?.length ?? 0) / 2)) : 2;
      const a = level === "dificil" ? r.int(least, least + 3) : r.int(2, 5);
      const k = r.int(1, 3);
      // From −a to a + k, or from −(a + k) to a.
      const up = r.int(0, 1) === 1;
      const [low, high] = up ? [-a, a + k] : [-(a + k), a];
      const terms = Array.from({ length: high - low + 1 }, (_, at) => low + at);
      const math = terms.map((value, at) => (at === 0 ? String(value) : n(value))).join(" + ");
      const left = up ? terms.filter((value) => value > a) : terms.filter((value) => value < -a);
      const total = sum(left);
      const lines = [[`${math} = ${left.map((value, at) => (at === 0 ? String(value) : n(value))).join(" + ")}`, "simetricosSequencia"]];
      if (left.length > 1) lines.push([`= ${total}`, "soma"]);
      return card(lang, { sentence: "calcula", math, resposta: total, lines, hints: ["simetrico"] });
    },
  },
  "subtrair-negativo-explica": {
    read: matching(/-\s*\(\s*-/),
    make(r, level, lang) {
      const a = r.int(-20, 30);
      const [b, c] = [r.int(2, 25), r.int(2, 25)];
      if (level === "dificil") {
        const math = `${a} - (-${b}) - (-${c})`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a + b + c,
          lines: [
            [`${math} = ${a} + ${b} + ${c}`, "subtrairNegativo"],
            [`= ${a + b + c}`, "soma"],
          ],
          hints: ["tirarDivida"],
        });
      }
      const math = `${a} - (-${b})`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a + b,
        lines: [
          [`${math} = ${a} + ${b}`, "subtrairNegativo"],
          [`= ${a + b}`, "soma"],
        ],
        hints: ["tirarDivida"],
      });
    },
  },
  "negativo-menos-explica": {
    read: numbers(2),
    make(r, level, lang, found) {
      const terms = Array.from({ length: level === "dificil" ? termsFor(found, 3, 1, 6) : 2 }, () => r.int(2, 40));
      const math = `-${terms.join(" - ")}`;
      const total = -sum(terms);
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: total,
        lines: [
          [`${math} = -(${plus(terms)})`, "negativoMenos"],
          [`= ${total}`, "soma"],
        ],
        hints: ["descer"],
      });
    },
  },
  "diferenca-invertida-explica": {
    read: numbers(2),
    make(r, level, lang) {
      if (level === "dificil") {
        const [b, c] = [r.int(20, 90), r.int(20, 90)];
        const a = r.int(10, b + c - 1);
        const math = `${a} - ${b} - ${c}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a - b - c,
          lines: [
            [`${math} = -(${b} + ${c} - ${a})`, "diferencaInvertida"],
            [`= ${a - b - c}`, "soma"],
          ],
          hints: ["maiorMenor"],
        });
      }
      const [a, b] = distinct(r, 2, 3, 99).sort((x, y) => x - y);
      const math = `${a} - ${b}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a - b,
        lines: [
          [`${math} = -(${b} - ${a})`, "diferencaInvertida"],
          [`= ${a - b}`, "soma"],
        ],
        hints: ["maiorMenor"],
      });
    },
  },
  "diferenca-nula": {
    read: numbers(2),
    make(r, level, lang) {
      const list = distinct(r, level === "dificil" ? 3 : 2, 5, 99);
      if (!list) return null;
      const pairs = list.map((value, at) => [value, list[(at + 1) % list.length]]);
      const math = pairs.map(([a, b]) => `(${a} - ${b})`).join(" + ");
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: 0,
        lines: [
          [`${math} = ${pairs.map(([a, b], at) => (at === 0 ? String(a - b) : n(a - b))).join(" + ")}`, "cadaParentese"],
          [`= 0`, "anulam"],
        ],
        hints: ["voltaAoInicio"],
      });
    },
  },
  temperaturas: {
    read: numbers(2),
    make(r, level, lang) {
      const [a, b] = [-r.int(1, 12), r.int(2, 18)];
      if (level === "dificil") {
        const c = r.int(2, 15);
        return card(lang, {
          sentence: "temperaturasNoite",
          values: { x: minus(a), y: b, z: c },
          resposta: a + b - c,
          lines: [
            [`${a} + ${b} - ${c} = ${a + b} - ${c}`, "subirDescer"],
            [`= ${a + b - c}`, "soma"],
          ],
          hints: ["termometro"],
        });
      }
      return card(lang, {
        sentence: "temperaturas",
        values: { x: minus(a), y: b },
        resposta: a + b,
        lines: [[`${a} + ${b} = ${a + b}`, "subir"]],
        hints: ["termometro"],
      });
    },
  },
  "somas-e-subtracoes": {
    read: numbers(3),
    make(r, level, lang, found) {
      const count = level === "dificil" ? 2 * termsFor(found, 3, 2, 5) : 4;
      const terms = Array.from({ length: count }, () => r.int(3, 60));
      const math = terms.map((value, at) => (at === 0 ? String(value) : `${at % 2 ? "-" : "+"} ${value}`)).join(" ");
      const added = terms.filter((_, at) => at % 2 === 0);
      const taken = terms.filter((_, at) => at % 2 === 1);
      const total = sum(added) - sum(taken);
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: total,
        lines: [
          [`${math} = (${plus(added)}) - (${plus(taken)})`, "juntaSinais"],
          [`= ${sum(added)} - ${sum(taken)}`, "soma"],
          [`= ${total}`, "soma"],
        ],
        hints: ["sinais"],
      });
    },
  },
  "diferenca-simetrica": {
    read: numbers(2),
    make(r, level, lang) {
      const [b, a] = distinct(r, 2, 12, 199).sort((x, y) => x - y);
      const d = a - b;
      if (level === "dificil") {
        const c = r.int(5, 99);
        return card(lang, {
          sentence: "sabendo",
          maths: { e: `${a} - ${b} = ${d}`, f: `${b} - ${a} + ${c}` },
          resposta: c - d,
          lines: [
            [`${b} - ${a} + ${c} = -(${a} - ${b}) + ${c}`, "diferencaInvertida"],
            [`= -${d} + ${c}`, "sabido"],
            [`= ${c - d}`, "soma"],
          ],
          hints: ["trocada"],
        });
      }
      return card(lang, {
        sentence: "sabendo",
        maths: { e: `${a} - ${b} = ${d}`, f: `${b} - ${a}` },
        resposta: -d,
        lines: [
          [`${b} - ${a} = -(${a} - ${b})`, "diferencaInvertida"],
          [`= -${d}`, "sabido"],
        ],
        hints: ["trocada"],
      });
    },
  },
  "reagrupar-somados": {
    read: numbers(3),
    make(r, level, lang) {
      const a = r.int(12, 99);
      const [[b, c]] = pairsTo(r, 1, r.pick([100, 100, 1000]));
      const round = b + c;
      if (level === "dificil") {
        const d = r.int(12, 99);
        const math = `(${a} + ${b}) + (${c} + ${d})`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a + round + d,
          lines: [
            [`${math} = ${a} + (${b} + ${c}) + ${d}`, "reagrupar"],
            [`= ${a} + ${round} + ${d}`, "soma"],
            [`= ${a + round + d}`, "soma"],
          ],
          hints: ["outraManeira"],
        });
      }
      const math = `(${a} + ${b}) + ${c}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a + round,
        lines: [
          [`${math} = ${a} + (${b} + ${c})`, "reagrupar"],
          [`= ${a} + ${round}`, "soma"],
          [`= ${a + round}`, "soma"],
        ],
        hints: ["outraManeira"],
      });
    },
  },
  "pares-e-impares": {
    read: numbers(4),
    make(r, level, lang, found) {
      const odd = level === "dificil";
      const least = odd ? termsFor(found, 6, 2, 10) : 3;
      const k = r.int(least, least + (odd ? 2 : 3));
      const terms = Array.from({ length: 2 * k + (odd ? 1 : 0) }, (_, at) => at + 1);
      const math = terms.map((term, at) => (at === 0 ? "1" : `${at % 2 ? "-" : "+"} ${term}`)).join(" ");
      const last = odd ? ` + ${2 * k + 1}` : "";
      const pairs = Array.from({ length: k }, (_, at) => `(${2 * at + 1} - ${2 * at + 2})`).join(" + ");
      const total = odd ? k + 1 : -k;
      const lines = [
        [`${math} = ${pairs}${last}`, "juntaPares"],
        [`= ${Array(k).fill("(-1)").join(" + ")}${last}`, odd ? "paresUmMais" : "paresUm"],
        [`= ${k} \\times (-1)${last}`, "somaRepetida"],
      ];
      if (odd) lines.push([`= -${k}${last}`, "multiplica"]);
      lines.push([`= ${total}`, odd ? "soma" : "multiplica"]);
      return card(lang, { sentence: "calcula", math, resposta: total, lines, hints: ["emPares"] });
    },
  },
  "diferencas-de-cem": {
    read: numbers(2),
    make(r, level, lang) {
      const near = () => {
        const hundreds = r.int(1, 6) * 100;
        const d = r.int(1, 4);
        return [hundreds - d, hundreds, d];
      };
      const [b, h, d] = near();
      if (level === "dificil") {
        const [c, h2, d2] = near();
        const a = r.int(h + h2 + 10, h + h2 + 400);
        const math = `${a} - ${b} - ${c}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a - b - c,
          lines: [
            [`${math} = ${a} - ${h} + ${d} - ${h2} + ${d2}`, "quaseCem"],
            [`= ${a - h - h2} + ${d + d2}`, "juntaSinais"],
            [`= ${a - b - c}`, "soma"],
          ],
          hints: ["centena"],
        });
      }
      const a = r.int(h + 5, h + 500);
      const math = `${a} - ${b}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a - b,
        lines: [
          [`${math} = ${a} - ${h} + ${d}`, "quaseCem"],
          [`= ${a - h} + ${d}`, "soma"],
          [`= ${a - b}`, "soma"],
        ],
        hints: ["centena"],
      });
    },
  },
  "diferencas-em-sequencia": {
    read: numbers(3),
    make(r, level, lang, found) {
      const taken = Array.from({ length: level === "dificil" ? termsFor(found, 6, 1, 9) - 1 : 3 }, () => r.int(5, 60));
      const a = r.int(sum(taken) + 1, sum(taken) + 300);
      const math = `${a} - ${taken.join(" - ")}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a - sum(taken),
        lines: [
          [`${math} = ${a} - (${plus(taken)})`, "tirarSoma"],
          [`= ${a} - ${sum(taken)}`, "soma"],
          [`= ${a - sum(taken)}`, "soma"],
        ],
        hints: ["tirarTudo"],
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
  diferencas: {
    read: (math, text) => (numbersIn(text).length >= 2 ? numbersIn(text) : null),
    make(r, level, lang) {
      const a = -r.int(1, level === "dificil" ? 90 : 9);
      const b = r.int(1, level === "dificil" ? 90 : 9);
      return card(lang, {
        sentence: "distancia",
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
};
