import { line, p } from "./write.js";

export default {
  id: "equacoes-do-2-grau",
  domain: "algebra",
  title: "Equações do 2.º grau",
  within: "nas equações do 2.º grau",
  rests: "equacoes-do-1-grau",
  needs: null,
  lessons: [
    {
      id: "as-duas-raizes",
      slip: "root-lost",
      exercises: ["P12a", "P12b", "P12c"],
      formerly: ["root-lost-1", "root-lost-2", "root-lost-3"],
      discover: {
        problem: [p("Pensei num número e multipliquei-o por ele próprio. Deu `9`: `x^2=9`."), p("Em que número pensei?")],
        lines: [
          { label: "A", line: "3·3", gives: "9" },
          { label: "B", line: "(-3)·(-3)", gives: "9" },
        ],
        ask: "Há só um número que sirva?",
        hint: "Experimenta multiplicar -3 por -3.",
        idea: [p("`3·3=9` e também `(-3)·(-3)=9`: a equação `x^2=9` tem duas soluções, `x=3` e `x=-3`.")],
        solution: "x=3 ∨ x=-3",
      },
      steps: {
        title: "As duas raízes",
        rule: "root-lost",
        idea: [p("Um quadrado esconde o sinal: `3` e `-3` têm o mesmo quadrado. Por isso, quando `a` é positivo,"), line("x=√a ∨ x=-√a")],
        example: [
          { line: "x^2-16=0", did: p("O enunciado.") },
          { line: "x^2=16", did: p("O `-16` passou para o segundo membro.") },
          { line: "x=4 ∨ x=-4", did: p("Os dois números cujo quadrado é `16`.") },
        ],
        check: { symbol: "x", values: ["4", "-4"], gives: "0", of: "members" },
        triangle: null,
      },
    },
  ],
};
