import { line, p } from "./write.js";

export default {
  id: "prioridade-das-operacoes",
  domain: "algebra",
  title: "Prioridade das operações",
  within: "na prioridade das operações",
  rests: "numeros-relativos",
  needs: "expressoes-algebricas",
  lessons: [
    {
      id: "a-multiplicacao-primeiro",
      slip: "add-first",
      exercises: ["P02a", "P02b", "P02c"],
      formerly: ["add-first-1", "add-first-2", "add-first-3"],
      discover: {
        problem: [p("Tens `2` euros na carteira e recebes `3` moedas de `4` euros."), p("Quanto dinheiro tens agora?")],
        lines: [
          { label: "A", line: "2+3·4", gives: "14" },
          { label: "B", line: "(2+3)·4", gives: "20" },
        ],
        ask: "Qual das duas contas dá o dinheiro que tens?",
        hint: "Conta primeiro quanto valem as três moedas.",
        idea: [
          p("As `3` moedas valem `3·4=12`; com os `2` euros fazem `14`. Escrito numa linha, `2+3·4`, a multiplicação faz-se primeiro: `2+12=14`."),
          p("Quem soma primeiro calcula `5·4=20`, como se tivesse recebido `5` moedas."),
        ],
        solution: "2+3·4=14",
      },
      steps: {
        title: "A multiplicação primeiro",
        rule: "add-first",
        idea: [p("Numa conta com somas e produtos, cada produto é um grupo já feito: primeiro conta-se cada grupo, depois juntam-se."), line("2+3·4=2+12=14")],
        example: [
          { line: "7+2·5", did: p("O enunciado.") },
          { line: "7+10", did: p("Primeiro a multiplicação: `2·5=10`.") },
          { line: "17", did: p("Depois a adição.") },
        ],
        check: null,
        triangle: null,
      },
    },
    {
      id: "o-sinal-antes-de-uma-potencia",
      slip: "minus-square",
      exercises: ["P01a", "P01b", "P01c"],
      formerly: ["minus-sq-1", "minus-sq-2", "minus-sq-3"],
      discover: {
        problem: [p("A Rita e o Tomás calcularam `-3^2` e chegaram a resultados diferentes.")],
        lines: [
          { label: "A", line: "-3^2", gives: "-9" },
          { label: "B", line: "(-3)^2", gives: "9" },
        ],
        ask: "Qual das duas contas é a que está escrita?",
        hint: "O quadrado aplica-se ao que está imediatamente antes dele.",
        idea: [p("Em `-3^2`, o quadrado aplica-se só ao `3`: é `-(3^2)=-9`. Para elevar `-3` ao quadrado escreve-se `(-3)^2`, que dá `9`.")],
        solution: "-3^2=-9",
      },
      steps: {
        title: "O sinal antes de uma potência",
        rule: "minus-square",
        idea: [p("O menos à frente diz «o simétrico de»: primeiro faz-se a potência, depois troca-se o sinal."), line("-a^2=-(a^2)")],
        example: [
          { line: "-5^2+30", did: p("O enunciado.") },
          { line: "-25+30", did: p("`5^2=25`, e o menos fica de fora.") },
          { line: "5", did: p("Juntou-se `-25` com `30`.") },
        ],
        check: null,
        triangle: null,
      },
    },
  ],
};
