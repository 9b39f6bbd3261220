// Problems told in words: tallies in fives, hours and minutes, years
// between two dates, formulas with their numbers put in, and measures in
// several units.
import { card, numbers, times } from "./common.js";

const X = times;

export default {
  "grupos-de-cinco": {
    read: numbers(1),
    make(r, level, lang) {
      const [x, y] = [r.int(3, 30), r.int(2, 4)];
      if (level === "dificil") {
        const [z, w] = [r.int(3, 30), r.int(2, 4)];
        return card(lang, {
          sentence: "gruposDois",
          values: { x, y, z, w },
          resposta: 5 * (x + z) + y + w,
          lines: [
            [`(${x} + ${z})${X}5 + ${y} + ${w} = ${5 * (x + z)} + ${y + w}`, "grupos"],
            [`= ${5 * (x + z) + y + w}`, "soma"],
          ],
          hints: ["cinco"],
        });
      }
      return card(lang, {
        sentence: "grupos",
        values: { x, y },
        resposta: 5 * x + y,
        lines: [
          [`${x}${X}5 + ${y} = ${5 * x} + ${y}`, "grupos"],
          [`= ${5 * x + y}`, "soma"],
        ],
        hints: ["cinco"],
      });
    },
  },
  sessentas: {
    read: numbers(2),
    make(r, level, lang) {
      const [x, y] = [r.int(2, 9), r.int(2, 59)];
      if (level === "dificil") {
        const z = r.int(2, 59);
        const total = 3600 * x + 60 * y + z;
        return card(lang, {
          sentence: "segundos",
          values: { x, y, z },
          resposta: total,
          lines: [
            [`${x}${X}3600 + ${y}${X}60 + ${z} = ${3600 * x} + ${60 * y} + ${z}`, "sessentaSegundos"],
            [`= ${total}`, "soma"],
          ],
          hints: ["sessenta"],
        });
      }
      return card(lang, {
        sentence: "minutos",
        values: { x, y },
        resposta: 60 * x + y,
        lines: [
          [`${x}${X}60 + ${y} = ${60 * x} + ${y}`, "sessenta"],
          [`= ${60 * x + y}`, "soma"],
        ],
        hints: ["sessenta"],
      });
    },
  },
  "anos-entre": {
    read: numbers(2),
    make(r, level, lang) {
      if (level === "dificil") {
        const [x, y] = [r.int(20, 600), r.int(20, 1600)];
        return card(lang, {
          sentence: "anosAC",
          values: { x, y },
          resposta: x + y - 1,
          lines: [
            [`${y} + ${x} - 1 = ${x + y} - 1`, "semAnoZero"],
            [`= ${x + y - 1}`, "soma"],
          ],
          hints: ["anoZero"],
        });
      }
      const x = r.int(1100, 1899);
      const y = r.int(x + 12, 2025);
      return card(lang, {
        sentence: "anos",
        values: { x, y },
        resposta: y - x,
        lines: [[`${y} - ${x} = ${y - x}`, "anos"]],
        hints: ["maisRecente"],
      });
    },
  },
  "formula-preco": {
    read: numbers(2),
    make(r, level, lang) {
      const [p, q, k] = [r.int(2, 9), r.int(2, 8), r.int(3, 20)];
      if (level === "dificil") {
        const [s, j] = [r.int(1, 4), r.int(2, 15)];
        return card(lang, {
          sentence: "formulaPrecoDois",
          math: `P = ${p}n + ${s}m + ${q}`,
          values: { x: k, y: j },
          resposta: p * k + s * j + q,
          lines: [
            [`${p}${X}${k} + ${s}${X}${j} + ${q} = ${p * k} + ${s * j} + ${q}`, "substituir"],
            [`= ${p * k + s * j + q}`, "soma"],
          ],
          hints: ["letras"],
        });
      }
      return card(lang, {
        sentence: "formulaPreco",
        math: `P = ${p}n + ${q}`,
        values: { x: k },
        resposta: p * k + q,
        lines: [
          [`${p}${X}${k} + ${q} = ${p * k} + ${q}`, "substituir"],
          [`= ${p * k + q}`, "soma"],
        ],
        hints: ["letras"],
      });
    },
  },
  "formula-area": {
    read: numbers(2),
    make(r, level, lang) {
      if (level === "dificil") {
        const [big, small] = [r.int(8, 30), r.int(2, 7)];
        const h = r.int(2, 15);
        if (((big + small) * h) % 2 !== 0) return null;
        const area = ((big + small) * h) / 2;
        return card(lang, {
          sentence: "formulaTrapezio",
          math: "A = \\frac{(B + b) \\times h}{2}",
          values: { x: big, y: small, z: h },
          resposta: area,
          lines: [
            [`\\frac{(${big} + ${small})${X}${h}}{2} = \\frac{${big + small}${X}${h}}{2}`, "substituir"],
            [`= \\frac{${(big + small) * h}}{2}`, "multiplica"],
            [`= ${area}`, "divide"],
          ],
          hints: ["letras"],
        });
      }
      const [c, l] = [r.int(3, 40), r.int(2, 25)];
      return card(lang, {
        sentence: "formulaArea",
        math: lang === "pt" ? "A = c \\times l" : "A = l \\times w",
        values: { x: c, y: l },
        resposta: c * l,
        lines: [[`${c}${X}${l} = ${c * l}`, "substituir"]],
        hints: ["letras"],
      });
    },
  },
  "formula-quociente": {
    read: numbers(2),
    make(r, level, lang) {
      if (level === "dificil") {
        const x = r.int(2, 3);
        const y = r.pick([15, 20, 30, 40, 45]);
        const minutes = 60 * x + y;
        const v = r.int(4, 30) * 10;
        if ((v * minutes) % 60 !== 0) return null;
        const d = (v * minutes) / 60;
        return card(lang, {
          sentence: "formulaVelocidadeMin",
          math: "v = \\frac{d}{t}",
          values: { x: d, y: x, z: y },
          resposta: v,
          lines: [
            [`${d} \\div (${x} + \\frac{${y}}{60}) = ${d} \\div \\frac{${minutes}}{60}`, "minutosHoras"],
            [`= ${d}${X}\\frac{60}{${minutes}}`, "dividirInverso"],
            [`= ${v}`, "divide"],
          ],
          hints: ["tempoHoras"],
        });
      }
      const t = r.int(2, 6);
      const v = r.int(4, 25) * 5;
      return card(lang, {
        sentence: "formulaVelocidade",
        math: "v = \\frac{d}{t}",
        values: { x: v * t, y: t },
        resposta: v,
        lines: [[`${v * t} \\div ${t} = ${v}`, "substituir"]],
        hints: ["letras"],
      });
    },
  },
  concretos: {
    read: numbers(2),
    make(r, level, lang) {
      const [x, y] = [r.int(1, 20), r.int(1, 99)];
      if (level === "dificil") {
        const [dm, cm] = [r.int(1, 9), r.int(1, 9)];
        return card(lang, {
          sentence: "concretosTres",
          values: { x, y: dm, z: cm },
          resposta: 100 * x + 10 * dm + cm,
          lines: [
            [`${x}${X}100 + ${dm}${X}10 + ${cm} = ${100 * x} + ${10 * dm} + ${cm}`, "metroDecimetro"],
            [`= ${100 * x + 10 * dm + cm}`, "soma"],
          ],
          hints: ["centimetros"],
        });
      }
      return card(lang, {
        sentence: "concretos",
        values: { x, y },
        resposta: 100 * x + y,
        lines: [
          [`${x}${X}100 + ${y} = ${100 * x} + ${y}`, "metro"],
          [`= ${100 * x + y}`, "soma"],
        ],
        hints: ["centimetros"],
      });
    },
  },
};
