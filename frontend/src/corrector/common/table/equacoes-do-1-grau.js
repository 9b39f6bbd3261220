import { line, p } from "./write.js";

export default {
  id: "equacoes-do-1-grau",
  domain: "algebra",
  title: "Equações do 1.º grau",
  within: "nas equações do 1.º grau",
  rests: "expressoes-algebricas",
  needs: "equacoes-do-2-grau",
  lessons: [
    {
      id: "mudar-um-termo-de-membro",
      slip: "moved-keeps-sign",
      exercises: ["P06a", "P06b", "P06c"],
      formerly: ["moved-1", "moved-2", "moved-3"],
      discover: {
        problem: [p("Numa balança equilibrada, num prato estão uma caixa de `x` quilos e um peso de `3` quilos; no outro, `10` quilos."), p("Quanto pesa a caixa?")],
        lines: [
          { label: "A", line: "x=10-3", gives: "x=7" },
          { label: "B", line: "x=10+3", gives: "x=13" },
        ],
        ask: "Qual das duas contas dá o peso da caixa?",
        hint: "Tira 3 quilos dos dois pratos da balança.",
        idea: [p("Tirando `3` quilos aos dois pratos, a balança continua equilibrada: `x=10-3=7`. O `3` passa para o outro membro com o sinal trocado.")],
        solution: "x=7",
      },
      steps: {
        title: "Mudar um termo de membro",
        rule: "moved-keeps-sign",
        idea: [p("Uma balança continua equilibrada quando se tira o mesmo aos dois pratos. Tirar `3` aos dois lados de `x+3=10` deixa"), line("x=10-3")],
        example: [
          { line: "4x-5=2x+7", did: p("O enunciado.") },
          { line: "4x-2x=7+5", did: p("O `2x` passou para o primeiro membro e o `-5` para o segundo, cada um com o sinal trocado.") },
          { line: "2x=12", did: p("Juntaram-se os termos semelhantes.") },
          { line: "x=6", did: p("Dividiram-se os dois membros por `2`.") },
        ],
        check: { symbol: "x", values: ["6"], gives: "19", of: "members" },
        triangle: null,
      },
    },
    {
      id: "os-dois-membros",
      slip: "one-member",
      exercises: ["P07a", "P07b", "P07c"],
      formerly: ["one-member-1", "one-member-2", "one-member-3"],
      discover: {
        problem: [p("Metade do dinheiro da Ana são `5` euros: `x/2=5`."), p("Quanto dinheiro tem a Ana?")],
        lines: [
          { label: "A", line: "x=2·5", gives: "x=10" },
          { label: "B", line: "x=5/2", gives: "x=5/2" },
        ],
        ask: "Qual das duas contas dá o dinheiro da Ana?",
        hint: "Se metade são 5 euros, quanto é o dinheiro todo?",
        idea: [p("Se metade são `5` euros, o todo são `10`: multiplicam-se os dois membros de `x/2=5` por `2`. Mexer só num deles desequilibra a equação.")],
        solution: "x=10",
      },
      steps: {
        title: "Os dois membros",
        rule: "one-member",
        idea: [p("O que se faz a um prato da balança faz-se ao outro. Multiplicando os dois membros de `x/2=5` por `2`:"), line("2·x/2=2·5")],
        example: [
          { line: "x/3-2=4", did: p("O enunciado.") },
          { line: "x/3=6", did: p("O `-2` passou para o segundo membro: `4+2=6`.") },
          { line: "x=18", did: p("Multiplicaram-se os dois membros por `3`.") },
        ],
        check: { symbol: "x", values: ["18"], gives: "4", of: "members" },
        triangle: null,
      },
    },
    {
      id: "o-sinal-do-coeficiente",
      slip: "coefficient-sign",
      exercises: ["P21a", "P21b", "P21c"],
      formerly: ["coef-sign-1", "coef-sign-2", "coef-sign-3"],
      discover: {
        problem: [p("A temperatura muda `-2` graus em cada hora. Ao fim de `x` horas mudou `-8` graus: `-2x=-8`."), p("Quantas horas passaram?")],
        lines: [
          { label: "A", line: "x=(-8)/(-2)", gives: "x=4" },
          { label: "B", line: "x=(-8)/2", gives: "x=-4" },
        ],
        ask: "Qual das duas contas dá o número de horas?",
        hint: "Experimenta: ao fim de 4 horas, quanto mudou a temperatura?",
        idea: [p("Dividem-se os dois membros por `-2`, o coeficiente inteiro, com o seu sinal: `x=(-8)/(-2)=4`.")],
        solution: "x=4",
      },
      steps: {
        title: "O sinal do coeficiente",
        rule: "coefficient-sign",
        idea: [p("O coeficiente de `x` é o número que o multiplica, com o seu sinal. Em `-2x=-8` é `-2`, e é por `-2` que se divide:"), line("x=(-8)/(-2)=4")],
        example: [
          { line: "-4x=12", did: p("O enunciado.") },
          { line: "x=12/(-4)", did: p("Dividiram-se os dois membros por `-4`, com o sinal.") },
          { line: "x=-3", did: p("Um número positivo a dividir por um negativo dá um negativo.") },
        ],
        check: { symbol: "x", values: ["-3"], gives: "12", of: "members" },
        triangle: null,
      },
    },
  ],
};
