import { line, p } from "./write.js";

export default {
  id: "potencias",
  domain: "algebra",
  title: "Potências",
  within: "nas potências",
  rests: "prioridade-das-operacoes",
  needs: "produtos-notaveis",
  lessons: [
    {
      id: "multiplicar-potencias",
      slip: "exponents-multiplied",
      exercises: ["P04a", "P04b", "P04c"],
      formerly: ["exp-mult-1", "exp-mult-2", "exp-mult-3"],
      discover: {
        problem: [p("Uma caixa tem `2^3` filas de berlindes, e cada fila tem `2^2` berlindes."), p("Quantos berlindes há na caixa?")],
        lines: [
          { label: "A", line: "2^3·2^2", gives: "2^5" },
          { label: "B", line: "2^3·2^2", gives: "2^6" },
        ],
        ask: "Qual dos dois resultados dá o número de berlindes?",
        hint: "Escreve cada potência como um produto: 2·2·2 vezes 2·2.",
        idea: [
          p("`2^3·2^2=(2·2·2)·(2·2)`: são cinco fatores `2`, ou seja `2^5=32`. Os expoentes somam-se."),
          p("`2^6=64` seriam seis fatores, o dobro dos berlindes que há."),
        ],
        solution: "2^3·2^2=2^5",
      },
      steps: {
        title: "Multiplicar potências",
        rule: "exponents-multiplied",
        idea: [p("Uma potência conta quantas vezes a base se multiplica. Juntando dois produtos da mesma base, juntam-se as contagens:"), line("a^m·a^n=a^(m+n)")],
        example: [
          { line: "x=10^2·10^3", did: p("O enunciado.") },
          { line: "x=10^(2+3)", did: p("A mesma base `10`: somaram-se os expoentes.") },
          { line: "x=10^5", did: p("`2+3=5`.") },
          { line: "x=100000", did: p("Um `1` seguido de cinco zeros.") },
        ],
        check: null,
        triangle: null,
      },
    },
    {
      id: "potencia-de-um-numero-negativo",
      slip: "power-of-negative",
      exercises: ["P27a", "P27b", "P27c"],
      formerly: ["neg-power-1", "neg-power-2", "neg-power-3"],
      discover: {
        problem: [p("Multiplica `-2` por si próprio três vezes: `(-2)^3`.")],
        lines: [
          { label: "A", line: "(-2)·(-2)·(-2)", gives: "-8" },
          { label: "B", line: "(-2)·(-2)·(-2)", gives: "8" },
        ],
        ask: "Qual dos dois resultados está certo?",
        hint: "Faz a conta aos pares: primeiro (-2)·(-2), depois o fator que sobra.",
        idea: [p("`(-2)·(-2)=4`, e `4·(-2)=-8`. Cada par de menos dá mais; com três fatores sobra um menos: `(-2)^3=-8`.")],
        solution: "(-2)^3=-8",
      },
      steps: {
        title: "Potência de um número negativo",
        rule: "power-of-negative",
        idea: [p("Os sinais menos juntam-se aos pares, e cada par dá mais. Com um expoente par não sobra nenhum; com um ímpar sobra um:"), line("(-2)^4=16"), line("(-2)^5=-32")],
        example: [
          { line: "x=(-3)^2+(-2)^3", did: p("O enunciado.") },
          { line: "x=9+(-8)", did: p("`(-3)^2=9`, com expoente par; `(-2)^3=-8`, com expoente ímpar.") },
          { line: "x=1", did: p("Fez-se a conta `9-8`.") },
        ],
        check: null,
        triangle: null,
      },
    },
  ],
};
