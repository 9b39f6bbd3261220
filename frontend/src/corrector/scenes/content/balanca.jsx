import { useId } from "react";

import { RoundFocusRing } from "../../../components/RoundFocusRing.jsx";

// The balance that stays level: three equal boxes and two weights against
// eleven. Taking the same from both pans keeps it level, and so the box is
// found. The learner bets how many weights to take from the left first.
const clamp = (x, low, high) => Math.min(high, Math.max(low, x));
const left = (s) => s.caixas * s.peso + s.unidades;
const tilt = (s) => clamp((s.direita - left(s)) * 4, -16, 16);

// While the learner bets, the weights of the left pan can be taken off it
// (and put back) on the picture itself: `act` holds the number taken. They
// stand apart then, so that the ring round the one the keyboard is on
// crosses no other.
function Stage({ state, spot, act = null }) {
  const ring = useId();
  const angle = (tilt(state) * Math.PI) / 180;
  const [cx, cy, arm] = [160, 70, 110];
  const pans = [-1, 1].map((side) => [cx + side * arm * Math.cos(angle), cy + side * arm * Math.sin(angle)]);
  const lit = (name) => (spot.has(name) ? "var(--chalk-lit)" : "var(--chalk)");
  const boxes = Math.round(state.caixas);
  const ones = Math.max(0, state.unidades);
  const taken = act ? Math.min(Math.round(ones), Math.max(0, act.value)) : 0;
  const press = (change) => (event) => {
    if (event.type === "keydown" && event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    event.stopPropagation();
    act.set(act.value + change);
  };
  const actable = (change, label) =>
    act ? { role: "button", tabIndex: 0, "aria-label": label, style: { cursor: "pointer" }, onClick: press(change), onKeyDown: press(change), "data-act": change > 0 ? "take" : "back" } : {};
  const right = Math.max(0, state.direita);
  return (
    <g>
      <path d={`M${cx} ${cy} L${cx - 22} 180 L${cx + 22} 180 Z`} fill="none" stroke="var(--chalk-soft)" strokeWidth="2" />
      <line x1={pans[0][0]} y1={pans[0][1]} x2={pans[1][0]} y2={pans[1][1]} stroke={lit("travessao")} strokeWidth="4" data-thing="travessao" />
      <g data-thing="prato-esquerdo" stroke={lit("prato-esquerdo")} fill="none" strokeWidth="2">
        <path d={`M${pans[0][0] - 48} ${pans[0][1] + 40} L${pans[0][0] + 48} ${pans[0][1] + 40}`} />
        {Array.from({ length: boxes }, (_, i) => (
          <rect key={i} x={pans[0][0] - 46 + i * 24} y={pans[0][1] + 18} width="20" height="20" stroke={lit("caixas")} data-thing="caixas" />
        ))}
        {Array.from({ length: Math.ceil(ones) - taken }, (_, i) => {
          const [x, y] = [pans[0][0] + 26 + (i % 3) * (act ? 18 : 9), pans[0][1] + 34 - Math.floor(i / 3) * 9];
          const weight = <circle key={i} cx={x} cy={y} r={act ? 5 : 4} opacity={Math.min(1, ones - i)} stroke={lit("pesos")} {...actable(1, act?.labels.take)} />;
          return act ? (
            <g key={i}>
              {weight}
              <RoundFocusRing id={`${ring}-take-${i}`} cx={x} cy={y} r={5} />
            </g>
          ) : (
            weight
          );
        })}
      </g>
      {Array.from({ length: taken }, (_, i) => (
        <g key={i}>
          <circle cx={pans[0][0] - 40 + i * 22} cy={190} r="5" fill="none" stroke="var(--chalk-soft)" strokeDasharray="2 2" strokeWidth="2" {...actable(-1, act.labels.back)} />
          <RoundFocusRing id={`${ring}-back-${i}`} cx={pans[0][0] - 40 + i * 22} cy={190} r={5} />
        </g>
      ))}
      <g data-thing="prato-direito" stroke={lit("prato-direito")} fill="none" strokeWidth="2">
        <path d={`M${pans[1][0] - 48} ${pans[1][1] + 40} L${pans[1][0] + 48} ${pans[1][1] + 40}`} />
        {Array.from({ length: Math.ceil(right) }, (_, i) => (
          <circle key={i} cx={pans[1][0] - 40 + (i % 8) * 11} cy={pans[1][1] + 34 - Math.floor(i / 8) * 10} r="4.5" opacity={Math.min(1, right - i)} stroke={lit("pesos")} />
        ))}
      </g>
    </g>
  );
}

export default {
  key: "balanca",
  id: "a-balanca",
  domain: "algebra",
  still: 7,
  initial: { caixas: 3, peso: 3, unidades: 2, direita: 11, tirar: 0 },
  frames: { whole: [0, 0, 320, 200], pratos: [20, 20, 280, 170] },
  moments: [
    { dur: 6, voice: "inicio", say: "inicio", frame: "whole" },
    { dur: 5, voice: "aposta", say: "aposta", bet: { name: "tirar", min: 0, max: 5, start: 0, right: 2, act: true } },
    { dur: 6, voice: "tirar", say: "tirar", judges: "tirar", set: { unidades: 0, direita: 9 }, frame: "pratos" },
    { dur: 6, voice: "caixa", say: "caixa", set: { caixas: { to: 1, a: 0.2, b: 0.8 }, direita: { to: 3, a: 0.2, b: 0.8 } } },
    { dur: 5, voice: "fim", say: "fim", frame: "whole" },
  ],
  given: { tirar: "tirar" },
  text: {
    pt: { title: "A balança", short: "A balança", eyebrow: "Álgebra · A ideia", hold: "Escolhe quantos pesos tirar e aposta." },
    en: { title: "The balance", short: "The balance", eyebrow: "Algebra · The idea", hold: "Choose how many weights to take off, then bet." },
  },
  lines: {
    pt: {
      inicio: { speak: "Três caixas iguais e dois pesos equilibram onze pesos.", say: ["Três caixas iguais e dois pesos equilibram onze: ", { x: "equacao" }, "."] },
      aposta: { speak: "Quantos pesos tiras da esquerda para lá ficarem só as caixas?", say: ["Quantos pesos tiras da esquerda para lá ficarem ", { t: "só as caixas", c: "lit" }, "?"] },
      tirar: {
        speak: "Tiro dois de cada lado e a balança continua direita.",
        say: ["Tiro dois de cada lado e a balança continua direita: ", { x: "menos-dois" }, "."],
        right: ["Era isso mesmo."],
        wrong: ["Eram dois: tantos quantos estavam ao lado das caixas."],
      },
      caixa: { speak: "Deixo um terço de cada lado: uma caixa equilibra três pesos.", say: ["Deixo um terço de cada lado: ", { x: "caixa" }, "."] },
      fim: { speak: "O que fizeres a um prato, faz ao outro, e a balança não se mexe.", say: ["O que fizeres a um prato, faz ao outro, e a balança ", { t: "não se mexe", c: "lit" }, "."] },
    },
    en: {
      inicio: { speak: "Three equal boxes and two weights balance eleven weights.", say: ["Three equal boxes and two weights balance eleven: ", { x: "equacao" }, "."] },
      aposta: { speak: "How many weights do you take off the left so that only the boxes stay?", say: ["How many weights do you take off the left so that ", { t: "only the boxes", c: "lit" }, " stay?"] },
      tirar: {
        speak: "I take two off each side and the balance stays level.",
        say: ["I take two off each side and the balance stays level: ", { x: "menos-dois" }, "."],
        right: ["That's it."],
        wrong: ["It was two: as many as there were beside the boxes."],
      },
      caixa: { speak: "I keep a third of each side: one box balances three weights.", say: ["I keep a third of each side: ", { x: "caixa" }, "."] },
      fim: { speak: "Whatever you do to one pan, do to the other, and the balance does not move.", say: ["Whatever you do to one pan, do to the other, and the balance ", { t: "does not move", c: "lit" }, "."] },
    },
  },
  // Caption records of the clips: the words and when each is said.
  captions: {
    pt: {
      inicio: { text: "Três caixas iguais e dois pesos equilibram onze pesos.", dur: 3.6, words: [["Três", 0, 0.3], ["caixas", 0.3, 0.8], ["iguais", 0.8, 1.3], ["e", 1.3, 1.4], ["dois", 1.4, 1.8], ["pesos", 1.8, 2.3], ["equilibram", 2.3, 3], ["onze", 3, 3.3], ["pesos.", 3.3, 3.6]] },
    },
    en: {},
  },
  world: {
    things: {
      "prato-esquerdo": { word: { pt: "o prato da esquerda", en: "the left pan" }, what: "the left pan", looks: "a chalk line with the boxes and weights on it" },
      "prato-direito": { word: { pt: "o prato da direita", en: "the right pan" }, what: "the right pan", looks: "a chalk line with the weights on it" },
      caixas: { word: { pt: "as caixas", en: "the boxes" }, what: "the equal boxes on the left pan", looks: "chalk squares", library: true },
      pesos: { word: { pt: "os pesos", en: "the weights" }, what: "the unit weights", looks: "small chalk circles", library: true },
      travessao: { word: { pt: "o travessão", en: "the beam" }, what: "the beam", looks: "a thick chalk line that tips" },
    },
    measures: {
      esquerda: { word: "peso à esquerda", meaning: "what the left pan holds", unit: "pesos", value: left },
      direita: { word: "peso à direita", meaning: "what the right pan holds", unit: "pesos", value: (s) => s.direita },
      diferenca: { word: "diferença", meaning: "right minus left", unit: "pesos", value: (s) => s.direita - left(s) },
      inclinacao: { word: "inclinação", meaning: "how far the beam tips", unit: "graus", value: tilt },
    },
    counts: {
      unidades: { reach: [0, 6] },
      direita: { reach: [0, 20] },
      // Boxes are shared out only once no loose weight is beside them.
      caixas: { reach: [1, 4], needs: (s) => s.unidades === 0 },
    },
    views: ["whole", "pratos"],
    cuts: [],
    answers: {
      porque: {
        question: { pt: "Porque fica a balança direita?", en: "Why does the balance stay level?" },
        moments: {
          pt: [{ say: "À esquerda há {=esquerda} e à direita há {=direita}: pesam o mesmo.", spot: ["prato-esquerdo", "prato-direito"], claims: [["equal", "esquerda", "direita"]] }],
          en: [{ say: "The left holds {=esquerda} and the right {=direita}: they weigh the same.", spot: ["prato-esquerdo", "prato-direito"], claims: [["equal", "esquerda", "direita"]] }],
        },
      },
      desigual: {
        question: { pt: "E se eu só tirar da direita?", en: "What if I take only from the right?" },
        moments: {
          pt: [{ say: "Tiro só da direita e {travessao} inclina-se para a esquerda.", move: { direita: 8 }, spot: ["travessao"], claims: [["shrinks", "direita"], ["shrinks", "diferenca"]] }],
          en: [{ say: "I take only from the right and {travessao} tips to the left.", move: { direita: 8 }, spot: ["travessao"], claims: [["shrinks", "direita"], ["shrinks", "diferenca"]] }],
        },
        from: { unidades: 2, direita: 11, caixas: 3 },
      },
    },
    asks: ["porque", "desigual"],
  },
  Stage,
};
