// Fractions, decimals and powers of ten: a fraction as a division and as a
// decimal, moving the point, the written operations on decimals, and a
// decimal back into a fraction.
import { card, decimalText, fixed, gcd, matching, numbers, numbersIn, sum, times } from "./common.js";

const X = times;

// A decimal with exactly `places` places: its digits as a whole number.
const digitsWith = (r, places, low, high) => {
  for (let guard = 0; guard < 50; guard += 1) {
    const value = r.int(low, high);
    if (value % 10 !== 0) return value;
  }
  return low + 1;
};
const scaleTo = (value, from, to) => value * 10 ** (to - from);

// Written sums and differences of decimals: the places lined up first.
function decimalColumns(r, level, lang, subtract) {
  const count = level === "dificil" ? 3 : 2;
  const places = Array.from({ length: count }, (_, at) => (at % 2 === 0 ? 1 : 2));
  const most = Math.max(...places);
  const scaled = places.map((p) => digitsWith(r, p, 10 ** p + 1, (subtract ? 20 : 40) * 10 ** p));
  // A difference starts from a number larger than all it takes away.
  if (subtract) scaled[0] = r.int(50, 99) * 10 ** places[0] + r.int(1, 9);
  const aligned = scaled.map((value, at) => scaleTo(value, places[at], most));
  const total = subtract ? aligned[0] - sum(aligned.slice(1)) : sum(aligned);
  if (total <= 0) return null;
  const sign = subtract ? " - " : " + ";
  const math = scaled.map((value, at) => fixed(value, places[at], lang)).join(sign);
  const lined = aligned.map((value) => fixed(value, most, lang, true)).join(sign);
  return card(lang, {
    sentence: "calcula",
    math,
    resposta: fixed(total, most, lang),
    lines: [
      [`${math} = ${lined}`, "alinhar"],
      [`= ${fixed(total, most, lang)}`, "soma"],
    ],
    hints: ["virgulas"],
  });
}

export default {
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
  "potencia-de-dez-negativa": {
    read: matching(/10\^/),
    make(r, level, lang) {
      const term = () => {
        const a = digitsWith(r, 0, 2, 999);
        const k = r.int(1, 3);
        return { a, k, math: `${a}${X}10^{-${k}}`, quotient: `${a} \\div 10^{${k}}`, scaled: a, places: k };
      };
      const first = term();
      if (level === "dificil") {
        const second = term();
        const most = Math.max(first.places, second.places);
        const total = scaleTo(first.scaled, first.places, most) + scaleTo(second.scaled, second.places, most);
        const math = `${first.math} + ${second.math}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: fixed(total, most, lang),
          lines: [
            [`${math} = ${first.quotient} + ${second.quotient}`, "potenciaNegativa"],
            [`= ${fixed(first.scaled, first.places, lang)} + ${fixed(second.scaled, second.places, lang)}`, "casasEsquerda"],
            [`= ${fixed(total, most, lang)}`, "soma"],
          ],
          hints: ["casasNegativas"],
        });
      }
      return card(lang, {
        sentence: "calcula",
        math: first.math,
        resposta: fixed(first.scaled, first.places, lang),
        lines: [
          [`${first.math} = ${first.quotient}`, "potenciaNegativa"],
          [`= ${fixed(first.scaled, first.places, lang)}`, "casasEsquerda"],
        ],
        hints: ["casasNegativas"],
      });
    },
  },
  "dez-vezes": {
    read: matching(/10/),
    make(r, level, lang) {
      const places = level === "dificil" ? 3 : 2;
      const scaled = digitsWith(r, places, 10 ** places + 1, 99 * 10 ** places);
      const d = fixed(scaled, places, lang);
      if (level === "dificil") {
        const math = `10${X}10${X}10${X}${d}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: fixed(scaled, 0, lang),
          lines: [
            [`${math} = 1000${X}${d}`, "multiplica"],
            [`= ${fixed(scaled, 0, lang)}`, "dezVezes"],
          ],
          hints: ["virgulaDireita"],
        });
      }
      const math = `10${X}${d}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: fixed(scaled, places - 1, lang),
        lines: [[`${math} = ${fixed(scaled, places - 1, lang)}`, "dezVezes"]],
        hints: ["virgulaDireita"],
      });
    },
  },
  "somar-decimais": {
    read: numbers(2),
    make: (r, level, lang) => decimalColumns(r, level, lang, false),
  },
  "subtrair-decimais": {
    read: numbers(2),
    make: (r, level, lang) => decimalColumns(r, level, lang, true),
  },
  "multiplicar-decimais": {
    read: numbers(2),
    make(r, level, lang) {
      const count = level === "dificil" ? 3 : 2;
      const places = Array.from({ length: count }, () => r.int(1, 2));
      const scaled = places.map((p) => digitsWith(r, p, 2, p === 1 ? 99 : 250));
      const whole = scaled.reduce((a, b) => a * b, 1);
      const total = sum(places);
      const math = scaled.map((value, at) => fixed(value, places[at], lang)).join(X);
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: fixed(whole, total, lang),
        lines: [
          [`${math} = ${scaled.join(X)} \\div ${10 ** total}`, "semVirgulas"],
          [`= ${whole} \\div ${10 ** total}`, "multiplica"],
          [`= ${fixed(whole, total, lang)}`, "casasEsquerda"],
        ],
        hints: ["contarCasas"],
      });
    },
  },
  "dividir-decimais": {
    read: numbers(2),
    make(r, level, lang) {
      const one = () => {
        const places = r.int(1, 2);
        const divisor = digitsWith(r, places, 2, places === 1 ? 99 : 99);
        const q = r.int(2, 40);
        const dividend = divisor * q;
        return { q, places, divisor, dividend, math: `${fixed(dividend, places, lang)} \\div ${fixed(divisor, places, lang)}`, plain: `${dividend} \\div ${divisor}` };
      };
      const first = one();
      if (level === "dificil") {
        const second = one();
        const math = `${first.math} + ${second.math}`;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: first.q + second.q,
          lines: [
            [`${math} = ${first.plain} + ${second.plain}`, "tirarVirgula"],
            [`= ${first.q} + ${second.q}`, "divide"],
            [`= ${first.q + second.q}`, "soma"],
          ],
          hints: ["semVirgulaDivisor"],
        });
      }
      return card(lang, {
        sentence: "calcula",
        math: first.math,
        resposta: first.q,
        lines: [
          [`${first.math} = ${first.plain}`, "tirarVirgula"],
          [`= ${first.q}`, "divide"],
        ],
        hints: ["semVirgulaDivisor"],
      });
    },
  },
  "decimal-em-fracao": {
    read: numbers(1),
    make(r, level, lang) {
      const one = () => {
        const places = r.int(2, 3);
        const scaled = digitsWith(r, places, 2, 10 ** places - 1);
        const g = gcd(scaled, 10 ** places);
        return { places, scaled, g, text: fixed(scaled, places, lang) };
      };
      if (level === "dificil") {
        const [a, b] = [one(), one()];
        const most = Math.max(a.places, b.places);
        const [sa, sb] = [scaleTo(a.scaled, a.places, most), scaleTo(b.scaled, b.places, most)];
        const top = sa + sb;
        const d = 10 ** most;
        const g = gcd(top, d);
        if (g === 1) return null;
        const math = `${a.text} + ${b.text}`;
        return card(lang, {
          sentence: "fracaoIrredutivel",
          math,
          resposta: `${top / g}/${d / g}`,
          lines: [
            [`${math} = \\frac{${sa}}{${d}} + \\frac{${sb}}{${d}}`, "decimalFracao"],
            [`= \\frac{${top}}{${d}}`, "soma"],
            [`= \\frac{${top / g}}{${d / g}}`, "simplificar"],
          ],
          hints: ["denominadorDez"],
        });
      }
      const a = one();
      if (a.g === 1) return null;
      const d = 10 ** a.places;
      return card(lang, {
        sentence: "fracaoIrredutivel",
        math: a.text,
        resposta: `${a.scaled / a.g}/${d / a.g}`,
        lines: [
          [`${a.text} = \\frac{${a.scaled}}{${d}}`, "decimalFracao"],
          [`= \\frac{${a.scaled / a.g}}{${d / a.g}}`, "simplificar"],
        ],
        hints: ["denominadorDez"],
      });
    },
  },
  "cadernos-preco": {
    read: numbers(2),
    make(r, level, lang) {
      const price = digitsWith(r, 2, 105, 495);
      const k = r.int(2, 9);
      if (level === "dificil") {
        const pen = digitsWith(r, 2, 45, 185);
        const j = r.int(2, 9);
        const total = k * price + j * pen;
        return card(lang, {
          sentence: "cadernoCaneta",
          values: { x: fixed(price, 2, lang, true), y: fixed(pen, 2, lang, true), z: k, w: j },
          resposta: fixed(total, 2, lang),
          lines: [
            [`${k}${X}${fixed(price, 2, lang)} + ${j}${X}${fixed(pen, 2, lang)} = ${fixed(k * price, 2, lang)} + ${fixed(j * pen, 2, lang)}`, "multiplicaDecimal"],
            [`= ${fixed(total, 2, lang)}`, "soma"],
          ],
          hints: ["cadaPreco"],
        });
      }
      return card(lang, {
        sentence: "caderno",
        values: { x: fixed(price, 2, lang, true), y: k },
        resposta: fixed(k * price, 2, lang),
        lines: [
          [`${k}${X}${fixed(price, 2, lang)} = ${k}${X}${price} \\div 100`, "centimos"],
          [`= ${fixed(k * price, 2, lang)}`, "casasEsquerda"],
        ],
        hints: ["cadaPreco"],
      });
    },
  },
};

