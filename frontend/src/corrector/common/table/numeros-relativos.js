import { line, p } from "./write.js";

export default {
  id: "numeros-relativos",
  domain: "algebra",
  title: "Números relativos",
  within: "nos números relativos",
  rests: null,
  needs: "prioridade-das-operacoes",
  lessons: [
    {
      id: "subtrair-um-numero-maior",
      slip: "difference-reversed",
      exercises: ["P20a", "P20b", "P20c"],
      formerly: ["diff-rev-1", "diff-rev-2", "diff-rev-3"],
      discover: {
        problem: [p("De manhã, o termómetro marcava `3` graus. Durante a tarde, a temperatura desceu `8` graus."), p("Que temperatura marca agora o termómetro?")],
        lines: [
          { label: "A", line: "3-8", gives: "-5" },
          { label: "B", line: "8-3", gives: "5" },
        ],
        ask: "Qual das duas contas dá a temperatura de agora? Escreve a tua resposta no caderno.",
        hint: "Desenha uma reta com os números e começa no 3. Descer 8 graus é andar 8 casas para a esquerda.",
        idea: [
          p("A partir de `3`, descer `8` graus passa o zero: chegas a `-5`. A conta certa é a A, `3-8=-5`."),
          p("A conta B troca a ordem: dá `5`, a distância entre os dois números, mas esquece que se desceu abaixo de zero."),
        ],
        solution: "3-8=-5",
      },
      steps: {
        title: "Subtrair um número maior",
        rule: "difference-reversed",
        idea: [
          p("Se tens `3` euros e gastas `8`, ficas a dever `5`: o resultado é negativo."),
          line("3-8=-(8-3)=-5"),
          p("Quando se tira um número maior a um menor, faz-se a conta ao contrário e põe-se um menos à frente."),
        ],
        example: [
          { line: "8-15+2", did: p("O enunciado.") },
          { line: "-7+2", did: p("`8-15`: tira-se `8` a `15`, que dá `7`, e fica o menos.") },
          { line: "-5", did: p("A partir de `-7`, andam-se `2` casas para a direita.") },
        ],
        check: null,
        triangle: null,
      },
    },
    {
      id: "tirar-um-numero-negativo",
      slip: "minus-a-negative",
      exercises: ["P18a", "P18b", "P18c"],
      formerly: ["minus-neg-1", "minus-neg-2", "minus-neg-3"],
      discover: {
        problem: [p("Às seis da manhã estavam `-2` graus; ao meio-dia estavam `5` graus."), p("Quantos graus subiu a temperatura?")],
        lines: [
          { label: "A", line: "5-(-2)", gives: "7" },
          { label: "B", line: "5-2", gives: "3" },
        ],
        ask: "Qual das duas contas dá a subida da temperatura?",
        hint: "Conta as casas de -2 até 5 numa reta com os números.",
        idea: [p("De `-2` a `5` são `7` graus: `5-(-2)=5+2=7`. Tirar um número negativo é somar o seu simétrico.")],
        solution: "5-(-2)=7",
      },
      steps: {
        title: "Tirar um número negativo",
        rule: "minus-a-negative",
        idea: [p("Perdoarem-te uma dívida de `2` euros é ficares com mais `2` euros."), line("a-(-b)=a+b")],
        example: [
          { line: "x-(-3)=8", did: p("O enunciado.") },
          { line: "x+3=8", did: p("Tirar `-3` é somar `3`.") },
          { line: "x=8-3", did: p("O `3` mudou de membro e trocou de sinal.") },
          { line: "x=5", did: p("Fez-se a conta `8-3`.") },
        ],
        check: { symbol: "x", values: ["5"], gives: "8", of: "members" },
        triangle: null,
      },
    },
  ],
};
