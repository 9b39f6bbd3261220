import { line, p } from "./write.js";

export default {
  id: "expressoes-algebricas",
  domain: "algebra",
  title: "Expressões algébricas",
  within: "nas expressões algébricas",
  rests: "prioridade-das-operacoes",
  needs: "equacoes-do-1-grau",
  lessons: [
    {
      id: "juntar-termos-semelhantes",
      slip: "unlike-terms",
      exercises: ["P28a", "P28b", "P28c"],
      formerly: ["unlike-1", "unlike-2", "unlike-3"],
      discover: {
        problem: [p("Num saco há `2` caixas de lápis e `3` lápis soltos; noutro saco há mais `1` caixa. Cada caixa tem `x` lápis."), p("Quantos lápis há ao todo?")],
        lines: [
          { label: "A", line: "2x+3+x", gives: "3x+3" },
          { label: "B", line: "2x+3+x", gives: "6x" },
        ],
        ask: "Qual dos dois resultados dá o número de lápis?",
        hint: "Experimenta com caixas de 10 lápis e conta-os.",
        idea: [
          p("As caixas juntam-se com as caixas, `2x+x=3x`, e os `3` lápis soltos ficam à parte: `3x+3`."),
          p("Com caixas de `10` lápis há `33` lápis; `6x` daria `60`."),
        ],
        solution: "2x+3+x=3x+3",
      },
      steps: {
        title: "Juntar termos semelhantes",
        rule: "unlike-terms",
        idea: [p("Só se juntam termos da mesma espécie: caixas com caixas, lápis soltos com lápis soltos."), line("2x+x=3x")],
        example: [
          { line: "5x+4-2x+1", did: p("O enunciado.") },
          { line: "3x+4+1", did: p("Juntaram-se os termos em `x`: `5x-2x=3x`.") },
          { line: "3x+5", did: p("Juntaram-se os números: `4+1=5`.") },
        ],
        check: { symbol: "x", values: ["1", "2"], gives: ["8", "11"], of: "ends" },
        triangle: null,
      },
    },
    {
      id: "multiplicar-cada-termo",
      slip: "term-not-multiplied",
      exercises: ["P15a", "P15b", "P15c"],
      formerly: ["distribute-1", "distribute-2", "distribute-3"],
      discover: {
        problem: [p("Uma turma encomenda `3` lanches. Cada lanche tem uma sandes de `x` euros e um sumo de `2` euros."), p("Quanto custam os lanches?")],
        lines: [
          { label: "A", line: "3(x+2)", gives: "3x+6" },
          { label: "B", line: "3(x+2)", gives: "3x+2" },
        ],
        ask: "Qual dos dois resultados dá o preço dos três lanches?",
        hint: "São três sandes, e também três sumos.",
        idea: [p("Três lanches são três sandes e três sumos: `3(x+2)=3x+6`. O `3` multiplica cada termo dos parênteses.")],
        solution: "3(x+2)=3x+6",
      },
      steps: {
        title: "Multiplicar cada termo",
        rule: "term-not-multiplied",
        idea: [p("Três lanches são três sandes e três sumos: o número de fora chega a tudo o que está lá dentro."), line("a(b+c)=ab+ac")],
        example: [
          { line: "4(x-3)+5", did: p("O enunciado.") },
          { line: "4x-12+5", did: p("O `4` multiplicou os dois termos: `4·x` e `4·(-3)`.") },
          { line: "4x-7", did: p("Juntaram-se os números.") },
        ],
        check: { symbol: "x", values: ["0", "1"], gives: ["-7", "-3"], of: "ends" },
        triangle: null,
      },
    },
    {
      id: "um-menos-antes-de-parenteses",
      slip: "minus-first-term",
      exercises: ["P05a", "P05b", "P05c"],
      formerly: ["minus-first-1", "minus-first-2", "minus-first-3"],
      discover: {
        problem: [p("Tinhas `10` cromos e deste ao teu irmão um lote de `x` cromos e mais `2`."), p("Com quantos cromos ficaste?")],
        lines: [
          { label: "A", line: "10-(x+2)", gives: "8-x" },
          { label: "B", line: "10-(x+2)", gives: "12-x" },
        ],
        ask: "Qual dos dois resultados dá os cromos que te ficaram?",
        hint: "Dar um lote de x cromos e mais 2 é dar os x e dar também os 2.",
        idea: [p("Deste `x` cromos e deste `2`: `10-(x+2)=10-x-2=8-x`. O menos troca o sinal a todos os termos dos parênteses.")],
        solution: "10-(x+2)=8-x",
      },
      steps: {
        title: "Um menos antes de parênteses",
        rule: "minus-first-term",
        idea: [p("Tirar um lote é tirar cada coisa que ele tem."), line("-(a+b)=-a-b")],
        example: [
          { line: "7-(x-4)", did: p("O enunciado.") },
          { line: "7-x+4", did: p("O menos trocou o sinal aos dois termos: `x` passou a `-x`, e `-4` a `+4`.") },
          { line: "11-x", did: p("Juntaram-se os números.") },
        ],
        check: { symbol: "x", values: ["1", "3"], gives: ["10", "8"], of: "ends" },
        triangle: null,
      },
    },
  ],
};
