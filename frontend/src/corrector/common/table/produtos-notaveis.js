import { line, p } from "./write.js";

export default {
  id: "produtos-notaveis",
  domain: "algebra",
  title: "Produtos notáveis",
  within: "nos produtos notáveis",
  rests: "expressoes-algebricas",
  needs: "equacoes-do-2-grau",
  lessons: [
    {
      id: "o-quadrado-de-uma-soma",
      slip: "square-of-sum",
      exercises: ["P09a", "P09b", "P09c"],
      formerly: ["sq-sum-1", "sq-sum-2", "sq-sum-3"],
      discover: {
        problem: [p("Um quadrado de lado `x` cresce `3` em cada lado: o novo lado é `x+3`."), p("Qual é a área do novo quadrado?")],
        lines: [
          { label: "A", line: "(x+3)^2", gives: "x^2+9" },
          { label: "B", line: "(x+3)^2", gives: "x^2+6x+9" },
        ],
        ask: "Qual das duas áreas está certa?",
        hint: "Desenha o quadrado grande e divide-o em quatro partes: um quadrado x por x, um quadrado 3 por 3 e dois retângulos.",
        idea: [
          p("O quadrado grande tem quatro partes: `x^2`, `9` e dois retângulos de `3x`. Por isso `(x+3)^2=x^2+6x+9`."),
          p("A área `x^2+9` esquece os dois retângulos: com `x=1` dá `10`, mas `(1+3)^2=16`."),
        ],
        solution: "(x+3)^2=x^2+6x+9",
      },
      steps: {
        title: "O quadrado de uma soma",
        rule: "square-of-sum",
        idea: [p("`(a+b)^2` é `(a+b)·(a+b)`: cada termo multiplica cada termo, e o produto `ab` aparece duas vezes."), line("(a+b)^2=a^2+2ab+b^2")],
        example: [
          { line: "(x+5)^2", did: p("O enunciado.") },
          { line: "(x+5)·(x+5)", did: p("O quadrado é o produto por si próprio.") },
          { line: "x^2+5x+5x+25", did: p("Cada termo multiplicou cada termo.") },
          { line: "x^2+10x+25", did: p("Juntaram-se os termos em `x`.") },
        ],
        check: { symbol: "x", values: ["1", "2"], gives: ["36", "49"], of: "ends" },
        triangle: null,
      },
    },
  ],
};
