// Products and quotients: round products, the common factor, 1 and 0,
// inverses, dividing a sum, cutting zeros and factors, and the equations
// that undo a subtraction or a division.
import { card, distinct, gcd, matching, notMultiple, numbers, numbersIn, plus, sum, termsFor, times } from "./common.js";

const X = times;
const prod = (list) => list.reduce((a, b) => a * b, 1);

// Factors of a round number: 2 × 5, 4 × 25, …
const ROUND_PAIRS = [[2, 5], [5, 2], [4, 25], [25, 4], [20, 5], [50, 2], [8, 125]];

// `count` numbers that are not round and add up to `total`.
function partsOf(r, count, total) {
  const out = [];
  let left = total;
  for (let k = 0; k < count - 1; k += 1) {
    const most = left - 11 * (count - k - 1);
    if (most < 11) return null;
    const part = notMultiple(r, 11, Math.min(most, Math.floor((2 * left) / (count - k))));
    out.push(part);
    left -= part;
  }
  if (left < 2 || left % 10 === 0) return null;
  return [...out, left];
}

// a × b + a × c … = a × (b + c + …), the parts adding to a round number.
function commonFactor(r, level, lang, { count, swapped = false, hint = "repete", reason = "fatorComum" }) {
  const a = r.int(3, 19);
  const round = r.pick([100, 100, 1000]);
  const parts = partsOf(r, count, round);
  if (!parts) return null;
  const math = parts.map((part, at) => (swapped && at % 2 === 0 ? `${part}${X}${a}` : `${a}${X}${part}`)).join(" + ");
  return card(lang, {
    sentence: "calcula",
    math,
    resposta: a * round,
    lines: [
      [`${math} = ${a}${X}(${plus(parts)})`, reason],
      [`= ${a}${X}${round}`, "soma"],
      [`= ${a * round}`, "vezesRedondo"],
    ],
    hints: [hint],
  });
}

// a × b − a × c = a × (b − c), the difference round.
function commonDifference(r, level, lang, swapped) {
  const a = r.int(3, 19);
  const round = r.pick([10, 100, 100]);
  if (level === "dificil") {
    const [c, d] = [notMultiple(r, 11, 49), notMultiple(r, 11, 49)];
    const b = round + c + d;
    const first = swapped ? `${b}${X}${a}` : `${a}${X}${b}`;
    const math = `${first} - ${a}${X}${c} - ${swapped ? `${d}${X}${a}` : `${a}${X}${d}`}`;
    return card(lang, {
      sentence: "calcula",
      math,
      resposta: a * round,
      lines: [
        [`${math} = ${a}${X}(${b} - ${c} - ${d})`, swapped ? "fatorComumTrocado" : "fatorComum"],
        [`= ${a}${X}${round}`, "soma"],
        [`= ${a * round}`, "vezesRedondo"],
      ],
      hints: ["repete"],
    });
  }
  const c = notMultiple(r, 11, 89);
  const b = c + round;
  const math = swapped ? `${b}${X}${a} - ${a}${X}${c}` : `${a}${X}${b} - ${a}${X}${c}`;
  return card(lang, {
    sentence: "calcula",
    math,
    resposta: a * round,
    lines: [
      [`${math} = ${a}${X}(${b} - ${c})`, swapped ? "fatorComumTrocado" : "fatorComum"],
      [`= ${a}${X}${round}`, "soma"],
      [`= ${a * round}`, "vezesRedondo"],
    ],
    hints: ["repete"],
  });
}

export default {
  "redondos-em-fila": {
    read: numbers(3),
    make(r, level, lang) {
      const [p, q] = r.pick(ROUND_PAIRS);
      const a = notMultiple(r, 3, 99);
      if (level === "dificil") {
        const b = r.int(2, 9);
        const math = `${p}${X}${a}${X}${q}${X}${b}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: p * q * a * b,
          lines: [
            [`${math} = (${p}${X}${q})${X}(${a}${X}${b})`, "trocaFatores"],
            [`= ${p * q}${X}${a * b}`, "multiplica"],
            [`= ${p * q * a * b}`, "vezesRedondo"],
          ],
          hints: ["redondoProduto"],
        });
      }
      const math = `${p}${X}${a}${X}${q}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: p * q * a,
        lines: [
          [`${math} = (${p}${X}${q})${X}${a}`, "trocaFatores"],
          [`= ${p * q}${X}${a}`, "multiplica"],
          [`= ${p * q * a}`, "vezesRedondo"],
        ],
        hints: ["redondoProduto"],
      });
    },
  },
  "vezes-um": {
    read: numbers(2),
    make(r, level, lang) {
      const a = r.int(101, 9999);
      if (level === "dificil") {
        const b = r.int(2, 99);
        const math = `${a}${X}\\frac{${b}}{${b}}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a,
          lines: [
            [`${math} = ${a}${X}1`, "quocienteIguais"],
            [`= ${a}`, "vezesUm"],
          ],
          hints: ["um"],
        });
      }
      const math = r.int(0, 1) ? `1${X}${a}` : `${a}${X}1`;
      return card(lang, { sentence: "calcula", math, resposta: a, lines: [[`${math} = ${a}`, "vezesUm"]], hints: ["um"] });
    },
  },
  "vezes-um-repetido": {
    read: numbers(3),
    make(r, level, lang) {
      const a = r.int(12, 999);
      const ones = Array.from({ length: level === "dificil" ? 4 : r.int(2, 3) }, () => "1");
      if (level === "dificil") {
        const k = r.int(2, 9);
        const math = `1^{${k}}${X}${ones.join(X)}${X}${a}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a,
          lines: [
            [`${math} = 1${X}${ones.join(X)}${X}${a}`, "umElevado"],
            [`= ${a}`, "vezesUm"],
          ],
          hints: ["um"],
        });
      }
      const math = `${ones.join(X)}${X}${a}`;
      return card(lang, { sentence: "calcula", math, resposta: a, lines: [[`${math} = ${a}`, "vezesUm"]], hints: ["um"] });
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
  "fator-comum-trocado": {
    read: numbers(4),
    make: (r, level, lang) => commonFactor(r, level, lang, { count: level === "dificil" ? 3 : 2, swapped: true, reason: "fatorComumTrocado", hint: "repeteTrocado" }),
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
        lines: [...factored, [`x - ${a} = 0`, "fator"], [`x = ${a}`, "desfazer"]],
        hints: ["zero"],
      });
    },
  },
  "zero-no-meio": {
    read: numbers(3),
    make(r, level, lang) {
      const [a, b, c] = [r.int(2, 99), r.int(2, 99), r.int(2, 99)];
      if (level === "dificil") {
        const d = r.int(2, 99);
        const math = `${a}${X}${b}${X}(${d} - ${d})${X}${c}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: 0,
          lines: [
            [`${math} = ${a}${X}${b}${X}0${X}${c}`, "menosIgual"],
            [`= 0`, "zeroFator"],
          ],
          hints: ["zeroEscondido"],
        });
      }
      const math = `${a}${X}${b}${X}0${X}${c}`;
      return card(lang, { sentence: "calcula", math, resposta: 0, lines: [[`${math} = 0`, "zeroFator"]], hints: ["zeroEscondido"] });
    },
  },
  "fator-comum-tres": {
    read: numbers(6),
    make: (r, level, lang, found) => commonFactor(r, level, lang, { count: level === "dificil" ? termsFor(found, 4, 2, 6) : 3 }),
  },
  "fator-comum-escondido": {
    read: numbers(3),
    make(r, level, lang) {
      const a = r.int(3, 49);
      const round = r.pick([10, 100, 100, 1000]);
      if (level === "dificil") {
        const parts = partsOf(r, 2, round - 1);
        if (!parts) return null;
        const math = `${a}${X}${parts[0]} + ${a}${X}${parts[1]} + ${a}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a * round,
          lines: [
            [`${math} = ${a}${X}${parts[0]} + ${a}${X}${parts[1]} + ${a}${X}1`, "escondido"],
            [`= ${a}${X}(${parts[0]} + ${parts[1]} + 1)`, "fatorComum"],
            [`= ${a}${X}${round}`, "soma"],
            [`= ${a * round}`, "vezesRedondo"],
          ],
          hints: ["vezesUmEscondido"],
        });
      }
      const b = round - 1;
      const math = `${a}${X}${b} + ${a}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a * round,
        lines: [
          [`${math} = ${a}${X}${b} + ${a}${X}1`, "escondido"],
          [`= ${a}${X}(${b} + 1)`, "fatorComum"],
          [`= ${a}${X}${round}`, "soma"],
          [`= ${a * round}`, "vezesRedondo"],
        ],
        hints: ["vezesUmEscondido"],
      });
    },
  },
  "simetricos-produtos": {
    read: numbers(3),
    make(r, level, lang) {
      const [a, b] = [r.int(3, 99), r.int(3, 99)];
      const base = `${a}${X}${b} + (-${a})${X}${b}`;
      if (level === "dificil") {
        const c = r.int(2, 99);
        const math = `${base} + ${c}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: c,
          lines: [
            [`${math} = (${a} + (-${a}))${X}${b} + ${c}`, "fatorComum"],
            [`= 0${X}${b} + ${c}`, "simetricos"],
            [`= ${c}`, "zeroFator"],
          ],
          hints: ["simetricoFator"],
        });
      }
      return card(lang, {
        sentence: "calcula",
        math: base,
        resposta: 0,
        lines: [
          [`${base} = (${a} + (-${a}))${X}${b}`, "fatorComum"],
          [`= 0${X}${b}`, "simetricos"],
          [`= 0`, "zeroFator"],
        ],
        hints: ["simetricoFator"],
      });
    },
  },
  "distribuir-diferenca-explica": {
    read: numbers(2),
    make(r, level, lang) {
      const round = r.pick([100, 100, 1000]);
      const d = r.int(1, 4);
      const a = r.int(3, 19);
      if (level === "dificil") {
        const k = r.int(2, 5);
        const math = `${a}${X}${round - d}${X}${k}`;
        const m = a * k;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: m * (round - d),
          lines: [
            [`${math} = ${m}${X}(${round} - ${d})`, "juntaFatores"],
            [`= ${m}${X}${round} - ${m}${X}${d}`, "distribuir"],
            [`= ${m * round} - ${m * d}`, "multiplica"],
            [`= ${m * (round - d)}`, "soma"],
          ],
          hints: ["quaseRedondo"],
        });
      }
      const math = `${a}${X}${round - d}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a * (round - d),
        lines: [
          [`${math} = ${a}${X}(${round} - ${d})`, "quaseRedondoMenos"],
          [`= ${a}${X}${round} - ${a}${X}${d}`, "distribuir"],
          [`= ${a * round} - ${a * d}`, "multiplica"],
          [`= ${a * (round - d)}`, "soma"],
        ],
        hints: ["quaseRedondo"],
      });
    },
  },
  "fator-comum-diferenca": {
    read: numbers(4),
    make: (r, level, lang) => commonDifference(r, level, lang, false),
  },
  "fator-comum-diferenca-trocado": {
    read: numbers(4),
    make: (r, level, lang) => commonDifference(r, level, lang, true),
  },
  "produtos-iguais": {
    read: numbers(4),
    make(r, level, lang) {
      const list = distinct(r, level === "dificil" ? 3 : 2, 11, 99);
      if (!list) return null;
      const turned = [...list.slice(1), list[0]];
      const math = `${list.join(X)} - ${turned.join(X)}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: 0,
        lines: [
          [`${math} = ${list.join(X)} - ${list.join(X)}`, "trocaFatores"],
          [`= 0`, "menosIgual"],
        ],
        hints: ["mesmoProduto"],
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
  "inverso-de-negativo": {
    read: matching(/frac|\//),
    make(r, level, lang) {
      const [p, q] = distinct(r, 2, 2, 12);
      if (gcd(p, q) !== 1) return null;
      if (level === "dificil") {
        const w = r.int(1, 4);
        const top = w * q + p;
        return card(lang, {
          sentence: "inverso",
          maths: { e: `\\frac{1}{-${w} - \\frac{${p}}{${q}}}`, f: `-${w} - \\frac{${p}}{${q}}` },
          resposta: `-${q}/${top}`,
          lines: [
            [`\\frac{1}{-${w} - \\frac{${p}}{${q}}} = \\frac{1}{-\\frac{${top}}{${q}}}`, "juntaFracao"],
            [`= -\\frac{${q}}{${top}}`, "inverso"],
          ],
          hints: ["trocaFracao"],
        });
      }
      return card(lang, {
        sentence: "inverso",
        maths: { e: `\\frac{1}{-\\frac{${p}}{${q}}}`, f: `-\\frac{${p}}{${q}}` },
        resposta: `-${q}/${p}`,
        lines: [[`\\frac{1}{-\\frac{${p}}{${q}}} = -\\frac{${q}}{${p}}`, "inverso"]],
        hints: ["trocaFracao"],
      });
    },
  },
  "numero-especial": {
    read: numbers(3),
    make(r, level, lang) {
      const [a, b] = [r.int(2, 999), r.int(2, 999)];
      if (level === "dificil") {
        const c = r.int(2, 99);
        const math = `${a}${X}1 + ${b}${X}0 + ${c} \\div ${c}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a + 1,
          lines: [
            [`${math} = ${a} + 0 + 1`, "umZero"],
            [`= ${a + 1}`, "soma"],
          ],
          hints: ["umEZero"],
        });
      }
      const math = `${a}${X}1 + ${b}${X}0`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a,
        lines: [
          [`${math} = ${a} + 0`, "umZero"],
          [`= ${a}`, "somaZero"],
        ],
        hints: ["umEZero"],
      });
    },
  },
  "vezes-multiplo-do-inverso": {
    read: matching(/frac/),
    make(r, level, lang) {
      const [b, k] = [r.int(3, 19), r.int(2, 15)];
      if (level === "dificil") {
        const [c, m] = [r.int(3, 19), r.int(2, 15)];
        const math = `${k * b}${X}\\frac{1}{${b}}${X}${m * c}${X}\\frac{1}{${c}}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: k * m,
          lines: [
            [`${math} = (${k}${X}${b}${X}\\frac{1}{${b}})${X}(${m}${X}${c}${X}\\frac{1}{${c}})`, "multiplo"],
            [`= ${k}${X}${m}`, "inversoUm"],
            [`= ${k * m}`, "multiplica"],
          ],
          hints: ["multiploDe"],
        });
      }
      const math = `${k * b}${X}\\frac{1}{${b}}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: k,
        lines: [
          [`${math} = ${k}${X}${b}${X}\\frac{1}{${b}}`, "multiplo"],
          [`= ${k}${X}1`, "inversoUm"],
          [`= ${k}`, "vezesUm"],
        ],
        hints: ["multiploDe"],
      });
    },
  },
  "simetrico-vezes-inverso": {
    read: matching(/frac/),
    make(r, level, lang) {
      const a = r.int(2, 99);
      const base = `(-${a})${X}\\frac{1}{${a}}`;
      if (level === "dificil") {
        const b = r.int(2, 99);
        const math = `${base}${X}${b}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: -b,
          lines: [
            [`${math} = -(${a}${X}\\frac{1}{${a}})${X}${b}`, "sinalFora"],
            [`= -1${X}${b}`, "inversoUm"],
            [`= -${b}`, "multiplica"],
          ],
          hints: ["inversoSinal"],
        });
      }
      return card(lang, {
        sentence: "calcula",
        math: base,
        resposta: -1,
        lines: [
          [`${base} = -(${a}${X}\\frac{1}{${a}})`, "sinalFora"],
          [`= -1`, "inversoUm"],
        ],
        hints: ["inversoSinal"],
      });
    },
  },
  "distribuir-inversos": {
    read: matching(/frac/),
    make(r, level, lang) {
      const c = r.int(2, 12);
      const qs = Array.from({ length: level === "dificil" ? 3 : 2 }, () => r.int(2, 20));
      const terms = qs.map((q) => q * c);
      const math = `(${plus(terms)})${X}\\frac{1}{${c}}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: sum(qs),
        lines: [
          [`${math} = ${terms.map((t) => `${t}${X}\\frac{1}{${c}}`).join(" + ")}`, "distribuir"],
          [`= ${plus(qs)}`, "divide"],
          [`= ${sum(qs)}`, "soma"],
        ],
        hints: ["cadaParcela"],
      });
    },
  },
  "dividir-soma-explica": {
    read: numbers(3),
    make(r, level, lang) {
      const c = r.int(3, 15);
      const qs = Array.from({ length: level === "dificil" ? 3 : 2 }, () => r.int(2, 20));
      const terms = qs.map((q) => q * c);
      const math = `(${plus(terms)}) \\div ${c}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: sum(qs),
        lines: [
          [`${math} = ${terms.map((t) => `${t} \\div ${c}`).join(" + ")}`, "dividirSoma"],
          [`= ${plus(qs)}`, "divide"],
          [`= ${sum(qs)}`, "soma"],
        ],
        hints: ["cadaParcela"],
      });
    },
  },
  "quociente-de-iguais": {
    read: numbers(2),
    make(r, level, lang) {
      if (level === "dificil") {
        const [a, b] = distinct(r, 2, 12, 999);
        const math = `(${a} + ${b}) \\div (${b} + ${a})`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: 1,
          lines: [
            [`${math} = (${a} + ${b}) \\div (${a} + ${b})`, "trocaOrdem"],
            [`= 1`, "quocienteIguais"],
          ],
          hints: ["iguais"],
        });
      }
      const a = r.int(12, 9999);
      const math = `${a} \\div ${a}`;
      return card(lang, { sentence: "calcula", math, resposta: 1, lines: [[`${math} = 1`, "quocienteIguais"]], hints: ["iguais"] });
    },
  },
  "quadrado-a-dividir": {
    read: matching(/\^/),
    make(r, level, lang) {
      const a = r.int(3, 40);
      if (level === "dificil") {
        const b = r.int(2, 9);
        const math = `${b}${X}${a}^{2} \\div ${a}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a * b,
          lines: [
            [`${math} = ${b}${X}${a}${X}${a} \\div ${a}`, "quadrado"],
            [`= ${b}${X}${a}`, "cortarFator"],
            [`= ${a * b}`, "multiplica"],
          ],
          hints: ["quadradoE"],
        });
      }
      const math = `${a}^{2} \\div ${a}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a,
        lines: [
          [`${math} = ${a}${X}${a} \\div ${a}`, "quadrado"],
          [`= ${a}`, "cortarFator"],
        ],
        hints: ["quadradoE"],
      });
    },
  },
  "cortar-zeros": {
    read: numbers(2),
    make(r, level, lang) {
      const one = () => {
        const [b, q, j] = [r.int(2, 9), r.int(2, 60), r.int(1, 2)];
        return { a: q * b * 10 ** j, b: b * 10 ** j, cutA: q * b, cutB: b, q };
      };
      const first = one();
      if (level === "dificil") {
        const second = one();
        const math = `${first.a} \\div ${first.b} + ${second.a} \\div ${second.b}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: first.q + second.q,
          lines: [
            [`${math} = ${first.cutA} \\div ${first.cutB} + ${second.cutA} \\div ${second.cutB}`, "cortarZeros"],
            [`= ${first.q} + ${second.q}`, "divide"],
            [`= ${first.q + second.q}`, "soma"],
          ],
          hints: ["zeros"],
        });
      }
      const math = `${first.a} \\div ${first.b}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: first.q,
        lines: [
          [`${math} = ${first.cutA} \\div ${first.cutB}`, "cortarZeros"],
          [`= ${first.q}`, "divide"],
        ],
        hints: ["zeros"],
      });
    },
  },
  "dividir-pelo-inverso": {
    read: matching(/frac/),
    make(r, level, lang) {
      const [a, b] = [r.int(2, 30), r.int(2, 12)];
      if (level === "dificil") {
        const c = r.int(2, 9);
        const math = `${a} \\div \\frac{1}{${b}} \\div \\frac{1}{${c}}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a * b * c,
          lines: [
            [`${math} = ${a}${X}${b}${X}${c}`, "dividirInverso"],
            [`= ${a * b * c}`, "multiplica"],
          ],
          hints: ["quantosCabem"],
        });
      }
      const math = `${a} \\div \\frac{1}{${b}}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a * b,
        lines: [
          [`${math} = ${a}${X}${b}`, "dividirInverso"],
          [`= ${a * b}`, "multiplica"],
        ],
        hints: ["quantosCabem"],
      });
    },
  },
  "dividir-pelo-inverso-mais": {
    read: matching(/frac/),
    make(r, level, lang) {
      const [p, q] = distinct(r, 2, 2, 9);
      if (gcd(p, q) !== 1) return null;
      const k = r.int(2, 12);
      if (level === "dificil") {
        const [s, t] = distinct(r, 2, 2, 7);
        if (gcd(s, t) !== 1) return null;
        const a = p * s * k;
        const math = `${a} \\div \\frac{${p}}{${q}} \\div \\frac{${s}}{${t}}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: k * q * t,
          lines: [
            [`${math} = ${a}${X}\\frac{${q}}{${p}}${X}\\frac{${t}}{${s}}`, "dividirInverso"],
            [`= ${k}${X}${q}${X}${t}`, "divideAntes"],
            [`= ${k * q * t}`, "multiplica"],
          ],
          hints: ["inversoDe"],
        });
      }
      const a = p * k;
      const math = `${a} \\div \\frac{${p}}{${q}}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: k * q,
        lines: [
          [`${math} = ${a}${X}\\frac{${q}}{${p}}`, "dividirInverso"],
          [`= ${k}${X}${q}`, "divideAntes"],
          [`= ${k * q}`, "multiplica"],
        ],
        hints: ["inversoDe"],
      });
    },
  },
  "quociente-aos-pares": {
    read: numbers(4),
    make(r, level, lang) {
      const count = level === "dificil" ? 3 : 2;
      const under = Array.from({ length: count }, () => r.int(2, 12));
      const quotients = Array.from({ length: count }, () => r.int(2, 9));
      const over = under.map((d, at) => d * quotients[at]);
      const math = `(${over.join(X)}) \\div (${under.join(X)})`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: prod(quotients),
        lines: [
          [`${math} = ${over.map((o, at) => `(${o} \\div ${under[at]})`).join(X)}`, "quocientePares"],
          [`= ${quotients.join(X)}`, "divide"],
          [`= ${prod(quotients)}`, "multiplica"],
        ],
        hints: ["aosPares"],
      });
    },
  },
  "cortar-fatores": {
    read: matching(/frac/, 2),
    make(r, level, lang) {
      const list = distinct(r, level === "dificil" ? 3 : 2, 3, 30);
      if (!list) return null;
      const [a, b, c] = list;
      if (level === "dificil") {
        const math = `\\frac{${a}${X}${b}${X}${c}}{${a}${X}${c}}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: b,
          lines: [
            [`${math} = \\frac{${a}${X}${c}}{${a}${X}${c}}${X}${b}`, "trocaFatores"],
            [`= 1${X}${b}`, "quocienteIguais"],
            [`= ${b}`, "vezesUm"],
          ],
          hints: ["emCimaEmBaixo"],
        });
      }
      const math = `\\frac{${a}${X}${b}}{${a}}`;
      return card(lang, { sentence: "calcula", math, resposta: b, lines: [[`${math} = ${b}`, "cortarFator"]], hints: ["emCimaEmBaixo"] });
    },
  },
  "dezes-aos-pares": {
    read: numbers(2),
    make(r, level, lang) {
      const digits = Array.from({ length: level === "dificil" ? 3 : 2 }, () => r.int(2, 9));
      const math = digits.map((d) => `${d}0`).join(X);
      const p = prod(digits);
      const tens = 10 ** digits.length;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: p * tens,
        lines: [
          [`${math} = ${digits.join(X)}${X}${digits.map(() => "10").join(X)}`, "dezesPares"],
          [`= ${p}${X}${tens}`, "multiplica"],
          [`= ${p * tens}`, "vezesRedondo"],
        ],
        hints: ["dezenas"],
      });
    },
  },
  "dividir-soma": {
    read: numbers(3),
    make(r, level, lang) {
      const c = r.int(3, 9);
      const q = r.int(3, 20);
      const total = q * c;
      const count = level === "dificil" ? 3 : 2;
      const terms = [];
      let left = total;
      for (let k = 0; k < count - 1; k += 1) {
        const most = left - (count - k - 1);
        const term = r.int(1, Math.max(1, Math.min(most, left - 1)));
        terms.push(term);
        left -= term;
      }
      terms.push(left);
      if (terms.some((term) => term < 1) || terms.every((term) => term % c === 0)) return null;
      const math = terms.map((t) => `${t} \\div ${c}`).join(" + ");
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: q,
        lines: [
          [`${math} = (${plus(terms)}) \\div ${c}`, "juntarDivisoes"],
          [`= ${total} \\div ${c}`, "soma"],
          [`= ${q}`, "divide"],
        ],
        hints: ["mesmoDivisor"],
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
  "desfazer-divisao": {
    read: matching(/[a-z]\s*(\\div|:|\/)/),
    make(r, level, lang) {
      const [a, b] = [r.int(2, 12), r.int(2, 25)];
      if (level === "dificil") {
        const c = r.int(1, 30);
        const math = `x \\div ${a} + ${c} = ${b + c}`;
        return card(lang, {
          sentence: "resolve",
          math,
          resposta: a * b,
          lines: [
            [math, "equacao"],
            [`x \\div ${a} = ${b + c} - ${c}`, "desfazerSoma"],
            [`x = ${b}${X}${a}`, "desfazerDivisao"],
            [`x = ${a * b}`, "multiplica"],
          ],
          hints: ["desfazDivisao"],
        });
      }
      const math = `x \\div ${a} = ${b}`;
      return card(lang, {
        sentence: "resolve",
        math,
        resposta: a * b,
        lines: [
          [math, "equacao"],
          [`x = ${b}${X}${a}`, "desfazerDivisao"],
          [`x = ${a * b}`, "multiplica"],
        ],
        hints: ["desfazDivisao"],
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
  "parenteses-vezes": {
    read: matching(/\(/, 3),
    make(r, level, lang) {
      const [a, b, c] = [r.int(2, 12), r.int(2, 30), r.int(2, 30)];
      if (level === "dificil") {
        const d = r.int(2, 9);
        const math = `${a}${X}(${b} + ${c}${X}${d})`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a * (b + c * d),
          lines: [
            [`${math} = ${a}${X}(${b} + ${c * d})`, "vezesPrimeiro"],
            [`= ${a}${X}${b + c * d}`, "parentesesPrimeiro"],
            [`= ${a * (b + c * d)}`, "multiplica"],
          ],
          hints: ["dentro"],
        });
      }
      const math = `${a}${X}(${b} + ${c})`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a * (b + c),
        lines: [
          [`${math} = ${a}${X}${b + c}`, "parentesesPrimeiro"],
          [`= ${a * (b + c)}`, "multiplica"],
        ],
        hints: ["dentro"],
      });
    },
  },
  "fracao-de-produtos": {
    read: matching(/frac/, 4),
    make(r, level, lang) {
      const count = level === "dificil" ? 3 : 2;
      const under = Array.from({ length: count }, () => r.int(2, 12));
      const quotients = Array.from({ length: count }, () => r.int(2, 9));
      const over = under.map((d, at) => d * quotients[at]);
      const math = `\\frac{${over.join(X)}}{${under.join(X)}}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: prod(quotients),
        lines: [
          [`${math} = ${over.map((o, at) => `\\frac{${o}}{${under[at]}}`).join(X)}`, "fracaoProdutos"],
          [`= ${quotients.join(X)}`, "divide"],
          [`= ${prod(quotients)}`, "multiplica"],
        ],
        hints: ["fracaoPartes"],
      });
    },
  },
};
