import { p } from "./write.js";

export default {
  id: "o-referencial",
  domain: "algebra",
  title: "O referencial",
  within: "no referencial",
  rests: "numeros-relativos",
  needs: null,
  lessons: [
    {
      id: "a-ordem-das-coordenadas",
      slip: "coordinates-swapped",
      exercises: ["P66a", "P66b", "P66c"],
      formerly: ["coords-1", "coords-2", "coords-3"],
      discover: {
        problem: [p("No mapa do tesouro, o ponto `P` fica `4` casas para a direita da origem e `1` casa para cima.")],
        lines: [
          { label: "A", line: "P=(4;1)", gives: null },
          { label: "B", line: "P=(1;4)", gives: null },
        ],
        ask: "Qual das duas maneiras de escrever diz onde está o tesouro?",
        hint: "A primeira coordenada diz quanto se anda na horizontal.",
        idea: [p("Num ponto `(x;y)` escreve-se primeiro o `x`, o que se anda na horizontal, e depois o `y`, o que se sobe: `P=(4;1)`.")],
        solution: "P=(4;1)",
      },
      steps: {
        title: "A ordem das coordenadas",
        rule: "coordinates-swapped",
        idea: [p("Primeiro anda-se pelo corredor, depois sobe-se a escada: primeiro o `x`, depois o `y`."), { line: "P=(x;y)" }],
        example: [
          { points: [{ name: "B", x: -2, y: 3 }], lines: [], curves: [] },
          { line: "B=(-2;3)", did: p("Andam-se `2` casas para a esquerda, `x=-2`, e sobem-se `3`, `y=3`.") },
        ],
        check: null,
        triangle: null,
      },
    },
  ],
};
