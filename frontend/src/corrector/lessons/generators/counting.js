// Counting: disjoint groups, numbers written in other bases, pairs (one
// from each group, from one group, counted as a staircase, joined end to
// end) and repeated sums.
import { card, numbers, plus, sum, termsFor, times } from "./common.js";

const X = times;

// The digits of `value` in base `base`, the first the highest.
function digitsIn(value, base) {
  const out = [];
  for (let left = value; left > 0; left = Math.floor(left / base)) out.unshift(left % base);
  return out;
}
// 1 × 2^3 + 0 × 2^2 + 1 × 2 + 1: each digit times its power of the base.
const expanded = (digits, base, shown = digits) =>
  shown.map((digit, at) => {
    const k = digits.length - at - 1;
    return k === 0 ? String(digit) : `${digit}${X}${k === 1 ? base : `${base}^{${k}}`}`;
  });
const written = (digits, base) => `${digits.join("")}_{${base}}`;

export default {
  "conjuntos-disjuntos": {
    read: numbers(2),
    make(r, level, lang) {
      const groups = Array.from({ length: level === "dificil" ? 3 : 2 }, () => r.int(3, 19));
      const [x, y, z] = groups;
      const lines =
        groups.length === 2
          ? [[`${x} + ${y} = ${x + y}`, "disjuntos"]]
          : [[`${x} + ${y} + ${z} = ${x + y} + ${z}`, "disjuntos"], [`= ${x + y + z}`, "soma"]];
      return card(lang, { sentence: level === "dificil" ? "disjuntosTres" : "disjuntos", values: { x, y, z }, resposta: sum(groups), lines, hints: ["ninguemDois"] });
    },
  },
  "escrever-em-bases": {
    read: numbers(2),
    make(r, level, lang) {
      const base = level === "dificil" ? r.int(3, 8) : 2;
      const value = level === "dificil" ? r.int(base ** 3, base ** 4 - 1) : r.int(17, 63);
      const digits = digitsIn(value, base);
      // One digit, not the first and not zero, is hidden behind x.
      const places = digits.map((digit, at) => (at > 0 && digit > 0 ? at : -1)).filter((at) => at > 0);
      if (places.length === 0) return null;
      const hidden = r.pick(places);
      const power = base ** (digits.length - hidden - 1);
      const shown = digits.map((digit, at) => (at === hidden ? "x" : digit));
      const known = value - digits[hidden] * power;
      return card(lang, {
        sentence: "baseFalta",
        math: `${shown.join("")}_{${base}}`,
        values: { x: value, y: base },
        resposta: digits[hidden],
        lines: [
          [`${plus(expanded(digits, base, shown))} = ${value}`, "valorPosicao"],
          [`${known} + x${X}${power} = ${value}`, "soma"],
          [`x${X}${power} = ${value - known}`, "subtrairMembros"],
          [`x = ${digits[hidden]}`, "dividirMembros"],
        ],
        hints: ["potenciasBase"],
      });
    },
  },
  "ler-base": {
    read: numbers(1),
    make(r, level, lang) {
      const one = (base) => {
        const value = r.int(base ** 2, base ** 4 - 1);
        const digits = digitsIn(value, base);
        const values = digits.map((digit, at) => digit * base ** (digits.length - at - 1));
        return { value, digits, text: written(digits, base), parts: expanded(digits, base), values };
      };
      const base = r.int(2, 9);
      const a = one(base);
      if (level === "dificil") {
        const b = one(base);
        return card(lang, {
          sentence: "baseDezSoma",
          math: `${a.text} + ${b.text}`,
          resposta: a.value + b.value,
          lines: [
            [`(${plus(a.parts)}) + (${plus(b.parts)}) = (${plus(a.values)}) + (${plus(b.values)})`, "valorPosicao"],
            [`= ${a.value} + ${b.value}`, "soma"],
            [`= ${a.value + b.value}`, "soma"],
          ],
          hints: ["potenciasBase"],
        });
      }
      return card(lang, {
        sentence: "baseDez",
        math: a.text,
        resposta: a.value,
        lines: [
          [`${plus(a.parts)} = ${plus(a.values)}`, "valorPosicao"],
          [`= ${a.value}`, "soma"],
        ],
        hints: ["potenciasBase"],
      });
    },
  },
  "pares-em-grupos": {
    read: numbers(2),
    make(r, level, lang) {
      const [x, y] = [r.int(2, 15), r.int(2, 15)];
      if (level === "dificil") {
        const z = r.int(2, 6);
        const total = x * y + x * z + y * z;
        return card(lang, {
          sentence: "paresTresGrupos",
          values: { x, y, z },
          resposta: total,
          lines: [
            [`${x}${X}${y} + ${x}${X}${z} + ${y}${X}${z} = ${x * y} + ${x * z} + ${y * z}`, "paresGrupos"],
            [`= ${total}`, "soma"],
          ],
          hints: ["umDeCadaGrupo"],
        });
      }
      return card(lang, { sentence: "paresGrupos", values: { x, y }, resposta: x * y, lines: [[`${x}${X}${y} = ${x * y}`, "umDeCada"]], hints: ["umDeCadaGrupo"] });
    },
  },
  pares: {
    read: numbers(1),
    make(r, level, lang) {
      const x = r.int(4, 30);
      const pairs = (x * (x - 1)) / 2;
      if (level === "dificil") {
        const y = r.int(2, 4);
        return card(lang, {
          sentence: "torneio",
          values: { x, y },
          resposta: y * pairs,
          lines: [
            [`${y}${X}\\frac{${x}${X}${x - 1}}{2} = ${y}${X}\\frac{${x * (x - 1)}}{2}`, "paresCada"],
            [`= ${y}${X}${pairs}`, "divide"],
            [`= ${y * pairs}`, "vezesJogos"],
          ],
          hints: ["cadaPar"],
        });
      }
      return card(lang, {
        sentence: "apertos",
        values: { x },
        resposta: pairs,
        lines: [
          [`\\frac{${x}${X}${x - 1}}{2} = \\frac{${x * (x - 1)}}{2}`, "paresCada"],
          [`= ${pairs}`, "divide"],
        ],
        hints: ["cadaPar"],
      });
    },
  },
  "pares-em-escada": {
    read: numbers(1),
    make(r, level, lang) {
      const x = r.int(4, 9);
      const y = level === "dificil" ? r.int(2, 5) : 0;
      const steps = Array.from({ length: x + y - 1 }, (_, at) => at + 1);
      return card(lang, {
        sentence: level === "dificil" ? "chegadasMais" : "chegadas",
        values: { x, y },
        resposta: sum(steps),
        lines: [[`${plus(steps)} = ${sum(steps)}`, "escada"]],
        hints: ["primeiraSegunda"],
      });
    },
  },
  "dez-por-pares": {
    read: numbers(2),
    make(r, level, lang, found) {
      // The numbers from a to b, an even count of them, joined end to end.
      const least = level === "dificil" ? termsFor(found, 6, 2, 8) : 4;
      const half = r.int(least, least + (level === "dificil" ? 1 : 3));
      const a = level === "dificil" ? r.int(11, 60) : 1;
      const b = a + 2 * half - 1;
      const terms = Array.from({ length: 2 * half }, (_, at) => a + at);
      const math = plus(terms);
      const pairs = Array.from({ length: half }, (_, at) => `(${a + at} + ${b - at})`).join(" + ");
      return card(lang, {
        sentence: "somaPares",
        math,
        resposta: half * (a + b),
        lines: [
          [`${math} = ${pairs}`, "dezPares"],
          [`= ${half}${X}${a + b}`, "contarPares"],
          [`= ${half * (a + b)}`, "multiplica"],
        ],
        hints: ["primeiroUltimo"],
      });
    },
  },
  "soma-repetida": {
    read: numbers(3),
    make(r, level, lang, found) {
      const a = r.int(3, 99);
      const k = r.int(3, 7);
      if (level === "dificil") {
        const b = r.int(3, 99);
        const j = Math.max(r.int(3, 6), termsFor(found, 6, 1, 12) - k);
        if (a === b) return null;
        const math = [...Array(k).fill(a), ...Array(j).fill(b)].join(" + ");
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: k * a + j * b,
          lines: [
            [`${math} = ${k}${X}${a} + ${j}${X}${b}`, "somaRepetida"],
            [`= ${k * a} + ${j * b}`, "multiplica"],
            [`= ${k * a + j * b}`, "soma"],
          ],
          hints: ["quantasVezes"],
        });
      }
      const math = Array(k).fill(a).join(" + ");
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: k * a,
        lines: [
          [`${math} = ${k}${X}${a}`, "somaRepetida"],
          [`= ${k * a}`, "multiplica"],
        ],
        hints: ["quantasVezes"],
      });
    },
  },
};
