import { line, p } from "./write.js";

export default {
  id: "fracoes",
  domain: "algebra",
  title: "Frações",
  within: "nas frações",
  rests: "prioridade-das-operacoes",
  needs: "equacoes-do-1-grau",
  lessons: [
    {
      id: "somar-fracoes",
      slip: "fractions-across",
      exercises: ["P03a", "P03b", "P03c"],
      formerly: ["fractions-1", "fractions-2", "fractions-3"],
      discover: {
        problem: [p("Ao almoço comeste `1/2` de uma piza, e ao jantar mais `1/4`."), p("Que parte da piza comeste?")],
        lines: [
          { label: "A", line: "1/2+1/4", gives: "3/4" },
          { label: "B", line: "(1+1)/(2+4)", gives: "1/3" },
        ],
        ask: "Qual das duas contas dá a parte da piza que comeste?",
        hint: "Parte a piza em quartos: quantos quartos é meia piza?",
        idea: [
          p("Meia piza são `2/4`; com mais `1/4` ficam `3/4`: `1/2+1/4=2/4+1/4=3/4`."),
          p("Somar a direito dá `1/3`, menos do que a metade que já tinhas comido ao almoço: não pode ser."),
        ],
        solution: "1/2+1/4=3/4",
      },
      steps: {
        title: "Somar frações",
        rule: "fractions-across",
        idea: [p("Só se juntam partes do mesmo tamanho: quartos com quartos, sextos com sextos."), line("a/b+c/b=(a+c)/b")],
        example: [
          { line: "1/3+1/6", did: p("O enunciado.") },
          { line: "2/6+1/6", did: p("Escreveu-se `1/3` com o denominador `6`, multiplicando os dois termos por `2`.") },
          { line: "3/6", did: p("Somaram-se os numeradores; o denominador ficou.") },
          { line: "1/2", did: p("Simplificou-se por `3`.") },
        ],
        check: null,
        triangle: null,
      },
    },
  ],
};
