import { line, p } from "./write.js";

export default {
  id: "seno-cosseno-e-tangente",
  domain: "trigonometria",
  title: "Seno, cosseno e tangente",
  within: "no seno, no cosseno e na tangente",
  rests: null,
  needs: null,
  lessons: [
    {
      id: "o-seno-e-o-cateto-oposto",
      slip: "trig-swapped",
      exercises: ["P74a", "P74b", "P74c"],
      formerly: ["trig-1", "trig-2", "trig-3"],
      discover: {
        problem: [p("Uma rampa de `4` metros faz um ângulo de `30°` com o chão."), p("A que altura do chão chega o cimo da rampa?")],
        lines: [
          { label: "A", line: "h=4·sen30°", gives: "h=2" },
          { label: "B", line: "h=4·cos30°", gives: null },
        ],
        ask: "Qual das duas contas dá a altura da rampa?",
        hint: "A altura é o lado que fica em frente do ângulo de 30°.",
        idea: [p("A altura é o cateto oposto ao ângulo: `sen30°=h/4`, e `h=4·sen30°=2`. O cosseno daria o cateto adjacente, o que a rampa avança no chão.")],
        solution: "h=2",
      },
      steps: {
        title: "O seno e o cateto oposto",
        rule: "trig-swapped",
        idea: [p("O seno liga o ângulo ao lado que lhe fica em frente; o cosseno, ao lado que lhe fica encostado. Num triângulo retângulo de hipotenusa `c`:"), line("sen α=a/c")],
        example: [
          { line: "x=8·sen30°", did: p("O enunciado: `x` é o cateto oposto ao ângulo de `30°`.") },
          { line: "x=8·0,5", did: p("`sen30°=0,5`.") },
          { line: "x=4", did: p("Fez-se a conta.") },
        ],
        check: null,
        triangle: null,
      },
    },
  ],
};
