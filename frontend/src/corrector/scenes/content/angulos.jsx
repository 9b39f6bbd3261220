// The angles of a triangle: the top vertex slides along a line parallel to
// the base; the angles change, their sum does not. The three corners, torn
// off, make a straight angle.
const DEG = 180 / Math.PI;
const corner = (s) => {
  const [ax, bx, h] = [0, 6, 3];
  const cx = s.topo;
  const a = Math.atan2(h, cx - ax) * DEG;
  const b = Math.atan2(h, bx - cx) * DEG;
  return { a, b, c: 180 - a - b };
};

function Stage({ state, spot }) {
  const scale = 36;
  const at = (x, y) => [40 + x * scale, 170 - y * scale];
  const [A, B, C] = [at(0, 0), at(6, 0), at(state.topo, 3)];
  const lit = (name) => (spot.has(name) ? "var(--chalk-lit)" : "var(--chalk)");
  return (
    <g>
      <line x1={at(-1, 3)[0]} y1={at(-1, 3)[1]} x2={at(7, 3)[0]} y2={at(7, 3)[1]} stroke="var(--chalk-soft)" strokeDasharray="5 4" opacity={state.paralela} data-thing="paralela" />
      <path d={`M${A[0]} ${A[1]} L${B[0]} ${B[1]} L${C[0]} ${C[1]} Z`} fill="none" stroke={lit("triangulo")} strokeWidth="2.5" data-thing="triangulo" />
      <circle cx={A[0]} cy={A[1]} r="14" fill="none" stroke={lit("alfa")} data-thing="alfa" />
      <circle cx={B[0]} cy={B[1]} r="14" fill="none" stroke={lit("beta")} data-thing="beta" />
      <circle cx={C[0]} cy={C[1]} r="14" fill="none" stroke={lit("gama")} data-thing="gama" />
    </g>
  );
}

export default {
  key: "angulos",
  id: "os-angulos-do-triangulo",
  domain: "geometria",
  still: 8,
  initial: { topo: 2, paralela: 0 },
  moments: [
    { dur: 6, voice: "triangulo", say: "triangulo" },
    { dur: 7, voice: "desliza", say: "desliza", reveal: "soma", set: { paralela: { to: 1, a: 0, b: 0.2 }, topo: [[0.4, 4.5], [0.9, 1]] } },
    { dur: 6, voice: "soma", say: "soma" },
    { dur: 5, voice: "raso", say: "raso", set: { topo: 2 } },
  ],
  text: {
    pt: { title: "Os ângulos do triângulo", short: "Ângulos", eyebrow: "Geometria · A ideia", hold: "Pergunta-me sobre este momento." },
    en: { title: "The angles of a triangle", short: "Angles", eyebrow: "Geometry · The idea", hold: "Ask me about this moment." },
  },
  lines: {
    pt: {
      triangulo: { speak: "Um triângulo tem três ângulos.", say: ["Um triângulo tem três ângulos: ", { m: "\\alpha" }, ", ", { m: "\\beta" }, " e ", { m: "\\gamma" }, "."] },
      desliza: { speak: "O vértice de cima desliza numa paralela à base. Os ângulos mudam.", say: ["O vértice de cima desliza numa ", { t: "paralela à base", c: "lit" }, ". Os ângulos mudam."] },
      soma: { speak: "Mas a soma dos três não muda.", say: ["Mas a soma não muda: ", { x: "soma" }, "."] },
      raso: { speak: "Juntos, os três cantos fazem um ângulo raso.", say: ["Juntos, os três cantos fazem um ângulo raso: ", { x: "raso" }, "."] },
    },
    en: {
      triangulo: { speak: "A triangle has three angles.", say: ["A triangle has three angles: ", { m: "\\alpha" }, ", ", { m: "\\beta" }, " and ", { m: "\\gamma" }, "."] },
      desliza: { speak: "The top vertex slides along a line parallel to the base. The angles change.", say: ["The top vertex slides along a ", { t: "line parallel to the base", c: "lit" }, ". The angles change."] },
      soma: { speak: "But the sum of the three does not change.", say: ["But the sum does not change: ", { x: "soma" }, "."] },
      raso: { speak: "Together, the three corners make a straight angle.", say: ["Together, the three corners make a straight angle: ", { x: "raso" }, "."] },
    },
  },
  captions: { pt: {}, en: {} },
  world: {
    things: {
      triangulo: { word: { pt: "o triângulo", en: "the triangle" }, what: "the triangle ABC", looks: "chalk lines" },
      alfa: { word: { pt: "o ângulo α", en: "the angle α" }, what: "the angle at the left of the base", looks: "a ring" },
      beta: { word: { pt: "o ângulo β", en: "the angle β" }, what: "the angle at the right of the base", looks: "a ring" },
      gama: { word: { pt: "o ângulo γ", en: "the angle γ" }, what: "the angle at the top", looks: "a ring" },
      paralela: { word: { pt: "a paralela", en: "the parallel" }, what: "the line through the top, parallel to the base", looks: "a dashed line", hidden: true },
    },
    measures: {
      alfa: { word: "α", meaning: "the angle at A", unit: "graus", value: (s) => corner(s).a },
      beta: { word: "β", meaning: "the angle at B", unit: "graus", value: (s) => corner(s).b },
      gama: { word: "γ", meaning: "the angle at C", unit: "graus", value: (s) => corner(s).c },
      soma: { word: "soma", meaning: "α + β + γ", unit: "graus", value: (s) => corner(s).a + corner(s).b + corner(s).c },
    },
    counts: {},
    points: { topo: { reach: [-1, 7], along: "reta" } },
    views: [],
    cuts: [],
    answers: {
      soma: {
        question: { pt: "Porque é que a soma não muda?", en: "Why does the sum not change?" },
        moments: {
          pt: [{ say: "Empurro o vértice: {alfa} cresce, {beta} encolhe, a soma fica.", move: { topo: 0.5 }, spot: ["alfa", "beta"], claims: [["grows", "alfa"], ["shrinks", "beta"], ["constant", "soma"]] }],
          en: [{ say: "I push the vertex: {alfa} grows, {beta} shrinks, the sum stays.", move: { topo: 0.5 }, spot: ["alfa", "beta"], claims: [["grows", "alfa"], ["shrinks", "beta"], ["constant", "soma"]] }],
        },
      },
    },
    asks: ["soma"],
  },
  Stage,
};
