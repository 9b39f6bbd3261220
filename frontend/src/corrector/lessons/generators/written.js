// The written operations of whole numbers: sums of several numbers,
// subtraction, multiplication by parts, short and long division, the
// remainder, and the proof of each operation by the one that undoes it.
import { card, numbers, ordersOf, plus, sum, times } from "./common.js";

const X = times;

// Partial sums, one term at a time: a + b + c = (a + b) + c = ….
function runningLines(terms) {
  const lines = [];
  let done = terms[0];
  for (let at = 1; at < terms.length; at += 1) {
    done += terms[at];
    lines.push([String(done), ...terms.slice(at + 1)].join(" + "));
  }
  return lines;
}

// a × d by the orders of a: 347 × 6 = 300 × 6 + 40 × 6 + 7 × 6.
function byOrders(a, d) {
  const parts = ordersOf(a);
  return { split: parts.map((p) => `${p}${X}${d}`).join(" + "), products: parts.map((p) => p * d) };
}

// A quotient whose digits make the pieces of the dividend: 852 ÷ 4 is
// (800 + 40 + 12) ÷ 4. `start` begins the first line ("852 \div 4 = " or "= ").
function divisionLines(dividend, divisor, start) {
  const q = dividend / divisor;
  const parts = ordersOf(q);
  const pieces = parts.map((p) => p * divisor);
  if (parts.length < 2) return [[`${start}${q}`, "divide"]];
  return [
    [`${start}(${plus(pieces)}) \\div ${divisor}`, "partirDividendo"],
    [`= ${pieces.map((p) => `${p} \\div ${divisor}`).join(" + ")}`, "dividirSoma"],
    [`= ${plus(parts)}`, "divide"],
    [`= ${q}`, "soma"],
  ];
}

function division(r, level, lang, [low, high], [qLow, qHigh]) {
  const d = r.int(low, high);
  const q = r.int(qLow, qHigh);
  if (level === "dificil") {
    // Two divisions one after the other; the second is done in writing.
    const e = r.int(2, 5);
    const math = `${q * d * e} \\div ${e} \\div ${d}`;
    const lines = [[`${math} = ${q * d} \\div ${d}`, "umDeCadaVez"], ...divisionLines(q * d, d, "= ")];
    return card(lang, { sentence: "calcula", math, resposta: q, lines, hints: ["dividirPedacos"] });
  }
  const math = `${q * d} \\div ${d}`;
  return card(lang, { sentence: "calcula", math, resposta: q, lines: divisionLines(q * d, d, `${math} = `), hints: ["dividirPedacos"] });
}

export default {
  "somar-varios": {
    read: numbers(3),
    make(r, level, lang, found = []) {
      const count = level === "dificil" ? Math.max(4, Math.min(found.length + 1, 6)) : 3;
      const terms = Array.from({ length: count }, () => r.int(level === "dificil" ? 1001 : 101, level === "dificil" ? 9999 : 999));
      const math = plus(terms);
      const steps = runningLines(terms);
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: sum(terms),
        lines: steps.map((step, at) => [at === 0 ? `${math} = ${step}` : `= ${step}`, at === steps.length - 1 ? "soma" : "somaParcial"]),
        hints: ["umaDeCadaVez"],
      });
    },
  },
  "provar-soma": {
    read: numbers(3),
    make(r, level, lang) {
      const terms = Array.from({ length: level === "dificil" ? 3 : 2 }, () => r.int(101, 999));
      const s = sum(terms);
      const back = [...terms].reverse().slice(0, -1);
      const math = `${s} - ${back.join(" - ")}`;
      const lines = back.length === 1 ? [[`${math} = ${terms[0]}`, "prova"]] : [[`${math} = ${s - back[0]} - ${back[1]}`, "prova"], [`= ${terms[0]}`, "soma"]];
      return card(lang, { sentence: "prova", maths: { e: `${plus(terms)} = ${s}`, f: math }, resposta: terms[0], lines, hints: ["provaSoma"] });
    },
  },
  "recebeu-ao-todo": {
    read: numbers(3),
    make(r, level, lang) {
      const gifts = Array.from({ length: level === "dificil" ? 4 : 3 }, () => r.int(5, 50));
      const [x, y, z, w] = gifts;
      const steps = runningLines(gifts);
      return card(lang, {
        sentence: level === "dificil" ? "recebeuQuatro" : "recebeu",
        values: { x, y, z, w },
        resposta: sum(gifts),
        lines: steps.map((step, at) => [at === 0 ? `${plus(gifts)} = ${step}` : `= ${step}`, at === 0 ? "juntar" : "soma"]),
        hints: ["aoTodo"],
      });
    },
  },
  subtrair: {
    read: numbers(2),
    make(r, level, lang) {
      const takeaway = () => {
        const b = r.int(120, 980);
        return b % 100 === 0 ? b + 7 : b;
      };
      const parts = level === "dificil" ? [takeaway(), takeaway()] : [takeaway()];
      const a = r.int(sum(parts) + 10, sum(parts) + 4000);
      const math = `${a} - ${parts.join(" - ")}`;
      const lines = [];
      let left = a;
      for (const [at, b] of parts.entries()) {
        const hundreds = Math.floor(b / 100) * 100;
        const rest = parts.slice(at + 1).map((t) => ` - ${t}`).join("");
        lines.push([`${at === 0 ? `${math} = ` : "= "}${left} - ${hundreds} - ${b - hundreds}${rest}`, "subtrairPartes"]);
        lines.push([`= ${left - hundreds} - ${b - hundreds}${rest}`, "soma"]);
        left -= b;
        lines.push([`= ${left}${rest}`, "soma"]);
      }
      return card(lang, { sentence: "calcula", math, resposta: left, lines, hints: ["centenasPrimeiro"] });
    },
  },
  "provar-subtracao": {
    read: numbers(3),
    make(r, level, lang) {
      const taken = Array.from({ length: level === "dificil" ? 2 : 1 }, () => r.int(101, 899));
      const a = r.int(sum(taken) + 10, sum(taken) + 3000);
      const d = a - sum(taken);
      const back = [...taken].reverse();
      const math = `${d} + ${back.join(" + ")}`;
      const lines = back.length === 1 ? [[`${math} = ${a}`, "provaSub"]] : [[`${math} = ${d + back[0]} + ${back[1]}`, "provaSub"], [`= ${a}`, "soma"]];
      return card(lang, { sentence: "prova", maths: { e: `${a} - ${taken.join(" - ")} = ${d}`, f: math }, resposta: a, lines, hints: ["provaSubtracao"] });
    },
  },
  deposito: {
    read: numbers(3),
    make(r, level, lang) {
      const x = r.int(40, 99) * 10;
      const y = r.int(10, Math.floor(x / 20)) * 10 + r.int(1, 9);
      const z = r.int(5, 40) * 10;
      if (level === "dificil") {
        const w = r.int(10, Math.floor((x - y + z) / 20)) * 10 + 5;
        if (w >= x - y + z) return null;
        return card(lang, {
          sentence: "depositoMais",
          values: { x, y, z, w },
          resposta: x - y + z - w,
          lines: [
            [`${x} - ${y} + ${z} - ${w} = ${x - y} + ${z} - ${w}`, "ordemContas"],
            [`= ${x - y + z} - ${w}`, "soma"],
            [`= ${x - y + z - w}`, "soma"],
          ],
          hints: ["entraSai"],
        });
      }
      return card(lang, {
        sentence: "deposito",
        values: { x, y, z },
        resposta: x - y + z,
        lines: [
          [`${x} - ${y} + ${z} = ${x - y} + ${z}`, "ordemContas"],
          [`= ${x - y + z}`, "soma"],
        ],
        hints: ["entraSai"],
      });
    },
  },
  "multiplicar-por-um-algarismo": {
    read: numbers(2),
    make(r, level, lang) {
      const a = r.int(102, 989);
      const d = r.int(3, 9);
      if (ordersOf(a).length < 2) return null;
      if (level === "dificil") {
        const e = r.int(2, 9);
        const math = `${a}${X}${d}${X}${e}`;
        const { split, products } = byOrders(a * d, e);
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a * d * e,
          lines: [
            [`${math} = ${a * d}${X}${e}`, "umDeCadaVez"],
            [`= ${split}`, "porOrdens"],
            [`= ${plus(products)}`, "multiplica"],
            [`= ${a * d * e}`, "soma"],
          ],
          hints: ["cadaOrdem"],
        });
      }
      const math = `${a}${X}${d}`;
      const { split, products } = byOrders(a, d);
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a * d,
        lines: [
          [`${math} = ${split}`, "porOrdens"],
          [`= ${plus(products)}`, "multiplica"],
          [`= ${a * d}`, "soma"],
        ],
        hints: ["cadaOrdem"],
      });
    },
  },
  "multiplicar-por-partes": {
    read: numbers(2),
    make(r, level, lang) {
      const a = r.int(101, 999);
      const b = r.int(12, 98);
      if (ordersOf(b).length < 2) return null;
      if (level === "dificil") {
        const c = r.int(2, 9);
        const math = `${a}${X}${b}${X}${c}`;
        const parts = ordersOf(b * c);
        if (parts.length < 2) return null;
        return card(lang, {
          sentence: "calcula",
          math,
          resposta: a * b * c,
          lines: [
            [`${math} = ${a}${X}${b * c}`, "juntaFatores"],
            [`= ${parts.map((p) => `${a}${X}${p}`).join(" + ")}`, "porPartes"],
            [`= ${plus(parts.map((p) => a * p))}`, "multiplica"],
            [`= ${a * b * c}`, "soma"],
          ],
          hints: ["partirFator"],
        });
      }
      const parts = ordersOf(b);
      const math = `${a}${X}${b}`;
      return card(lang, {
        sentence: "calcula",
        math,
        resposta: a * b,
        lines: [
          [`${math} = ${parts.map((p) => `${a}${X}${p}`).join(" + ")}`, "porPartes"],
          [`= ${plus(parts.map((p) => a * p))}`, "multiplica"],
          [`= ${a * b}`, "soma"],
        ],
        hints: ["partirFator"],
      });
    },
  },
  "provar-multiplicacao": {
    read: numbers(3),
    make(r, level, lang) {
      const factors = level === "dificil" ? [r.int(12, 99), r.int(3, 9), r.int(2, 9)] : [r.int(12, 999), r.int(3, 9)];
      const p = factors.reduce((a, b) => a * b, 1);
      const back = [...factors].reverse().slice(0, -1);
      const math = `${p} \\div ${back.join(" \\div ")}`;
      const lines = back.length === 1 ? [[`${math} = ${factors[0]}`, "provaMult"]] : [[`${math} = ${p / back[0]} \\div ${back[1]}`, "provaMult"], [`= ${factors[0]}`, "divide"]];
      return card(lang, { sentence: "prova", maths: { e: `${factors.join(X)} = ${p}`, f: math }, resposta: factors[0], lines, hints: ["provaMultiplicacao"] });
    },
  },
  "divisao-curta": {
    read: numbers(2),
    make: (r, level, lang) => division(r, level, lang, [2, 9], [102, 989]),
  },
  "divisao-longa": {
    read: numbers(2),
    make: (r, level, lang) => division(r, level, lang, [12, 48], [21, 299]),
  },
  "provar-divisao": {
    read: numbers(4),
    make(r, level, lang) {
      const b = level === "dificil" ? r.int(12, 59) : r.int(3, 9);
      const q = r.int(12, level === "dificil" ? 999 : 199);
      const rest = r.int(1, b - 1);
      const a = q * b + rest;
      if (level === "dificil") {
        // The proof of a division with a larger divisor, done by parts.
        const parts = ordersOf(b);
        if (parts.length < 2) return null;
        return card(lang, {
          sentence: "provaDivisao",
          values: { x: a, y: b, z: q, w: rest },
          math: `${q}${X}${b} + ${rest}`,
          resposta: a,
          lines: [
            [`${q}${X}${b} + ${rest} = ${parts.map((p) => `${q}${X}${p}`).join(" + ")} + ${rest}`, "porPartes"],
            [`= ${plus(parts.map((p) => q * p))} + ${rest}`, "multiplica"],
            [`= ${a}`, "provaDiv"],
          ],
          hints: ["provaDivisao"],
        });
      }
      return card(lang, {
        sentence: "provaDivisao",
        values: { x: a, y: b, z: q, w: rest },
        math: `${q}${X}${b} + ${rest}`,
        resposta: a,
        lines: [
          [`${q}${X}${b} + ${rest} = ${q * b} + ${rest}`, "multiplica"],
          [`= ${a}`, "provaDiv"],
        ],
        hints: ["provaDivisao"],
      });
    },
  },
  resto: {
    read: numbers(2),
    make(r, level, lang) {
      const b = r.int(3, 12);
      const q = r.int(5, 90);
      const rest = r.int(1, b - 1);
      const a = q * b + rest;
      if (level === "dificil") {
        const x = r.int(10, a - 1);
        const y = a - x;
        return card(lang, {
          sentence: "restoSoma",
          values: { x, y, z: b },
          resposta: rest,
          lines: [
            [`${x} + ${y} - ${b}${X}${q} = ${a} - ${b * q}`, "resto"],
            [`= ${rest}`, "soma"],
          ],
          hints: ["maiorMultiplo"],
        });
      }
      return card(lang, {
        sentence: "resto",
        values: { x: a, y: b },
        resposta: rest,
        lines: [
          [`${a} - ${b}${X}${q} = ${a} - ${b * q}`, "resto"],
          [`= ${rest}`, "soma"],
        ],
        hints: ["maiorMultiplo"],
      });
    },
  },
};
