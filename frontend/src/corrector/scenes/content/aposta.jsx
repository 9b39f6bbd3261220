// The sine of 60°: the learner bets how many tenths it has before the
// chord of the circle shows it. Half of a chord, seen from the centre.
const toRad = (deg) => (deg * Math.PI) / 180;

function Stage({ state, spot }) {
  const [cx, cy, r] = [130, 110, 80];
  const angle = toRad(state.angulo);
  const px = cx + r * Math.cos(angle);
  const py = cy - r * Math.sin(angle);
  const lit = (name) => (spot.has(name) ? "var(--chalk-lit)" : "var(--chalk)");
  const tenths = Array.from({ length: 11 }, (_, i) => i);
  return (
    <g>
      <circle cx={cx} cy={cy} r={r} fill="none" stroke="var(--chalk-soft)" strokeWidth="1.5" data-thing="circulo" />
      <line x1={cx - r - 10} y1={cy} x2={cx + r + 10} y2={cy} stroke="var(--chalk-soft)" />
      <line x1={cx} y1={cy} x2={px} y2={py} stroke={lit("raio")} strokeWidth="2" data-thing="raio" />
      <line x1={px} y1={cy} x2={px} y2={py} stroke={lit("seno")} strokeWidth="3.5" opacity={state.mostra} data-thing="seno" />
      <g opacity={state.regua}>
        <line x1={250} y1={cy} x2={250} y2={cy - r} stroke="var(--chalk-soft)" />
        {tenths.map((i) => (
          <line key={i} x1={245} y1={cy - (r * i) / 10} x2={255} y2={cy - (r * i) / 10} stroke={i === Math.round(state.aposta) ? "var(--chalk-lit)" : "var(--chalk-soft)"} strokeWidth={i === Math.round(state.aposta) ? 3 : 1} />
        ))}
      </g>
    </g>
  );
}

export default {
  key: "aposta",
  id: "o-seno-de-60",
  domain: "trigonometria",
  still: 10,
  initial: { angulo: 30, mostra: 0, regua: 0, aposta: 5 },
  moments: [
    { dur: 6, voice: "trinta", say: "trinta", set: { mostra: { to: 1, a: 0.1, b: 0.4 } } },
    { dur: 5, voice: "subir", say: "subir", set: { angulo: 60, regua: { to: 1, a: 0.5, b: 0.9 } } },
    { dur: 5, voice: "aposta", say: "aposta", bet: { name: "decimas", min: 0, max: 10, start: 5, right: 9 } },
    { dur: 6, voice: "mostra", say: "mostra", judges: "decimas", set: { mostra: [[0.2, 0.3], [0.6, 1]] } },
    { dur: 8, voices: ["fim", "fim-devagar"], say: "fim" },
  ],
  given: { decimas: "aposta" },
  text: {
    pt: { title: "O seno de 60°", short: "sen 60°", eyebrow: "Trigonometria · Experimenta", hold: "Escolhe as décimas com − e + e aposta." },
    en: { title: "The sine of 60°", short: "sin 60°", eyebrow: "Trigonometry · Try it", hold: "Choose the tenths with − and + and bet." },
  },
  lines: {
    pt: {
      trinta: { speak: "Num círculo de raio um, o seno de trinta graus é a altura do ponto: metade do raio.", say: ["No círculo de raio 1, a altura do ponto é o seno: ", { x: "sen30" }, "."] },
      subir: { speak: "Agora o ângulo sobe até sessenta graus.", say: ["Agora o ângulo sobe até ", { m: "60^\\circ" }, "."] },
      aposta: { speak: "Quantas décimas tem o seno de sessenta graus? Aposta.", say: ["Quantas décimas tem ", { m: "\\operatorname{sen} 60^\\circ" }, "? Aposta."] },
      mostra: {
        speak: "O quadrado do seno é três quartos, por isso o seno fica perto de nove décimas.",
        say: ["O quadrado do seno é ", { x: "sen60-quadrado" }, ", por isso o seno fica perto de nove décimas."],
        right: ["Boa aposta."],
        wrong: ["Sobe mais do que parece."],
      },
      "fim-devagar": { speak: "Perto dos noventa graus quase não sobe.", say: ["Perto de ", { m: "90^\\circ" }, " quase não sobe."] },
      fim: { speak: "O seno dobra de trinta para sessenta graus? Não: cresce cada vez mais devagar.", say: ["De ", { m: "30^\\circ" }, " para ", { m: "60^\\circ" }, " o ângulo dobra, mas o seno ", { t: "não dobra", c: "lit" }, "."] },
    },
    en: {
      trinta: { speak: "In a circle of radius one, the sine of thirty degrees is the height of the point: half the radius.", say: ["In the circle of radius 1, the height of the point is the sine: ", { x: "sen30" }, "."] },
      subir: { speak: "Now the angle climbs to sixty degrees.", say: ["Now the angle climbs to ", { m: "60^\\circ" }, "."] },
      aposta: { speak: "How many tenths is the sine of sixty degrees? Place your bet.", say: ["How many tenths is ", { m: "\\operatorname{sen} 60^\\circ" }, "? Place your bet."] },
      mostra: {
        speak: "The square of the sine is three quarters, so the sine is close to nine tenths.",
        say: ["The square of the sine is ", { x: "sen60-quadrado" }, ", so the sine is close to nine tenths."],
        right: ["Good bet."],
        wrong: ["It climbs more than it looks."],
      },
      "fim-devagar": { speak: "Near ninety degrees it hardly climbs at all.", say: ["Near ", { m: "90^\\circ" }, " it hardly climbs at all."] },
      fim: { speak: "Does the sine double from thirty to sixty degrees? No: it grows more and more slowly.", say: ["From ", { m: "30^\\circ" }, " to ", { m: "60^\\circ" }, " the angle doubles, but the sine ", { t: "does not", c: "lit" }, "."] },
    },
  },
  captions: { pt: {}, en: {} },
  Stage,
};
