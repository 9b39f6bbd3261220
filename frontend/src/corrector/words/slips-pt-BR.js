// As mensagens dos deslizes em português de Portugal. O aluno é tratado por
// "tu" no que fez; as regras dizem-se de forma impessoal.
import { expr, exprList, isMinus, say, tex } from "./parts.js";

const pick = (d, name) => (d && d[name] !== undefined ? d[name] : "");

export default {
  "minus-square": {
    title: "O sinal antes de uma potência",
    fact: (d) => say`Calculaste ${expr(`-${pick(d, "a")}^2`)} como se fosse ${expr(`(-${pick(d, "a")})^2`)}.`,
    rule: (d) =>
      say`${expr(pick(d, "a") === "" ? "" : `-${d.a}^2`)} é ${expr(
        pick(d, "a") === "" ? "" : pick(d, "square") === "" ? `-(${d.a}^2)` : `-(${d.a}^2) = -${d.square}`,
      )}: o quadrado aplica-se só a ${expr(pick(d, "a"))}.`,
    remind: () => say`${tex("-a^2")} é ${tex("-(a^2)")}: o quadrado aplica-se só a ${tex("a")}, e o sinal fica de fora.`,
  },
  "add-first": {
    title: "A multiplicação primeiro",
    fact: (d) => say`Somaste ${expr(pick(d, "first"))} antes de multiplicar por ${expr(pick(d, "by"))}.`,
    rule: (d) => say`A multiplicação e a divisão fazem-se antes da adição e da subtração: primeiro multiplica-se por ${expr(pick(d, "by"))}, depois soma-se.`,
    remind: () => say`${tex("a+b\\cdot c=a+(b\\cdot c)")}: a multiplicação e a divisão fazem-se antes da adição e da subtração.`,
  },
  "fractions-across": {
    title: "Somar frações",
    fact: (d) =>
      say`${isMinus(pick(d, "op")) ? "Subtraíste" : "Somaste"} os numeradores ${expr(pick(d, "numerators"))} e os denominadores ${expr(pick(d, "denominators"))} a direito.`,
    rule: (d) =>
      say`As frações ${isMinus(pick(d, "op")) ? "subtraem-se" : "somam-se"} com o mesmo denominador: primeiro escrevem-se ambas com o mesmo denominador, depois ${isMinus(pick(d, "op")) ? "subtraem-se" : "somam-se"} só os numeradores.`,
    remind: () => say`${tex("\\frac{a}{b}+\\frac{c}{d}=\\frac{ad+bc}{bd}")}: só se somam numeradores com o mesmo denominador.`,
  },
  "exponents-multiplied": {
    title: "Multiplicar potências",
    fact: (d) => say`Multiplicaste os expoentes ${expr(pick(d, "m"))} e ${expr(pick(d, "n"))}.`,
    rule: (d) =>
      say`No produto de potências com a mesma base, os expoentes somam-se: ${expr(pick(d, "m") === "" ? "" : `a^${d.m}·a^${d.n} = a^(${d.m}+${d.n})`)}.`,
    remind: () => say`${tex("a^m\\cdot a^n=a^{m+n}")}: com a mesma base, os expoentes somam-se.`,
  },
  "minus-first-term": {
    title: "Um menos antes de parênteses",
    fact: (d) => say`Trocaste o sinal só a ${expr(pick(d, "first"))}, o primeiro termo dentro dos parênteses.`,
    rule: (d) => say`Um menos antes de parênteses troca o sinal a todos os termos lá dentro, não só a ${expr(pick(d, "first"))}.`,
    remind: () => say`${tex("-(a+b)=-a-b")}: o menos troca o sinal a todos os termos dentro dos parênteses.`,
  },
  "moved-keeps-sign": {
    title: "Mudar um termo de membro",
    fact: (d) => say`Passaste ${expr(pick(d, "term"))} para o outro membro e mantiveste o sinal.`,
    rule: (d) => say`Um termo que muda de membro troca de sinal: ${expr(pick(d, "term"))} chega com o sinal contrário.`,
    remind: () => say`${tex("a+b=c")} dá ${tex("a=c-b")}: o termo que muda de membro troca de sinal.`,
  },
  "one-member": {
    title: "Os dois membros",
    fact: (d) => say`${pick(d, "op") === "divide" ? "Dividiste" : "Multiplicaste"} só um membro por ${expr(pick(d, "k"))}.`,
    rule: (d) => say`O que se faz a um membro de uma equação faz-se ao outro: ${pick(d, "op") === "divide" ? "dividem-se" : "multiplicam-se"} os dois membros por ${expr(pick(d, "k"))}.`,
    remind: () => say`${tex("\\frac{x}{2}=5")} dá ${tex("x=2\\cdot 5")}: o que se faz a um membro de uma equação faz-se ao outro.`,
  },
  "proportion-in-line": {
    title: "Multiplicar em cruz",
    fact: (d) =>
      say`Multiplicaste a direito: ${expr(pick(d, "a") === "" ? "" : `(${d.a})·(${d.c}) = (${d.b})·(${d.d})`)}.`,
    rule: (d) =>
      say`Numa proporção multiplica-se em cruz: ${expr(pick(d, "a") === "" ? "" : `(${d.a})·(${d.d}) = (${d.b})·(${d.c})`)}.`,
    remind: () => say`${tex("\\frac{a}{b}=\\frac{c}{d}")} dá ${tex("a\\cdot d=b\\cdot c")}: multiplica-se em cruz.`,
  },
  "square-of-sum": {
    title: "O quadrado de uma soma",
    fact: (d) => say`Escreveste ${expr(pick(d, "square"))} como ${expr(pick(d, "parts"))} e esqueceste o termo do meio.`,
    rule: (d) => say`O quadrado de uma soma tem um termo do meio: ${expr(pick(d, "square"))} não é ${expr(pick(d, "parts"))}.`,
    remind: () => say`${tex("(a+b)^2=a^2+2ab+b^2")}: não se esquece o termo do meio.`,
  },
  "square-of-difference": {
    title: "O quadrado de uma diferença",
    fact: (d) => say`Escreveste ${expr(pick(d, "square"))} como ${expr(pick(d, "parts"))} e esqueceste o termo do meio.`,
    rule: (d) => say`O quadrado de uma diferença tem um termo do meio, com sinal menos: ${expr(pick(d, "square"))} não é ${expr(pick(d, "parts"))}.`,
    remind: () => say`${tex("(a-b)^2=a^2-2ab+b^2")}: o termo do meio tem sinal menos.`,
  },
  "difference-as-square": {
    title: "Uma diferença de quadrados",
    fact: (d) => say`Escreveste ${expr(pick(d, "difference"))} como ${expr(pick(d, "wrong"))}.`,
    rule: (d) => say`Uma diferença de dois quadrados é o produto de uma soma por uma diferença: ${expr(pick(d, "difference"))} não é um quadrado.`,
    remind: () => say`${tex("a^2-b^2=(a+b)(a-b)")}.`,
  },
  "square-not-offset": {
    title: "Completar o quadrado",
    fact: (d) => say`Completaste o quadrado sem tirar ${expr(pick(d, "added"))}.`,
    rule: (d) => say`O que se soma para completar o quadrado também se tira: ${expr(pick(d, "added"))} soma-se e subtrai-se.`,
  },
  "root-lost": {
    title: "Duas raízes quadradas",
    fact: (d) => say`De ${expr(pick(d, "equation"))} ficaste com ${expr(pick(d, "kept"))} e perdeste ${expr(pick(d, "lost"))}.`,
    rule: (d) => say`Um número positivo tem duas raízes quadradas, uma positiva e uma negativa: ${expr(pick(d, "equation"))} tem as soluções ${expr(pick(d, "kept"))} e ${expr(pick(d, "lost"))}.`,
    remind: () => say`${tex("x^2=k")}, com ${tex("k>0")}, dá ${tex("x=\\sqrt{k}\\lor x=-\\sqrt{k}")}.`,
  },
  "factor-signs": {
    title: "Os sinais dos fatores",
    fact: (d) => say`Os teus fatores têm os sinais trocados: as raízes são ${expr(pick(d, "r1"))} e ${expr(pick(d, "r2"))}.`,
    rule: (d) => say`Uma raiz ${tex("r")} dá o fator ${tex("(x-r)")}: com as raízes ${expr(pick(d, "r1"))} e ${expr(pick(d, "r2"))} os fatores são ${expr(pick(d, "factors"))}.`,
  },
  "term-not-multiplied": {
    title: "Multiplicam-se todos os termos",
    fact: (d) => say`Não multiplicaste ${expr(pick(d, "left"))} por ${expr(pick(d, "k"))}.`,
    rule: (d) =>
      pick(d, "form") === "bracket"
        ? say`O fator fora dos parênteses multiplica todos os termos lá dentro: ${expr(pick(d, "left"))} também se multiplica por ${expr(pick(d, "k"))}.`
        : say`Quando se multiplicam os dois membros por ${expr(pick(d, "k"))}, multiplicam-se todos os termos, também ${expr(pick(d, "left"))}.`,
    remind: () => say`${tex("k(a+b)=ka+kb")}: multiplicam-se todos os termos.`,
  },
  "term-inside-fraction": {
    title: "Tirar um denominador",
    fact: (d) => say`Tiraste ${expr(pick(d, "term"))} da fração sem o multiplicar por ${expr(pick(d, "d"))}.`,
    rule: (d) => say`Para tirar o denominador ${expr(pick(d, "d"))}, multiplicam-se os dois membros por ele: o outro membro multiplica-se por ${expr(pick(d, "d"))} antes de mudar o que quer que seja.`,
  },
  "one-term-divided": {
    title: "Dividir uma soma",
    fact: (d) => say`Dividiste só ${expr(pick(d, "done"))} por ${expr(pick(d, "d"))}.`,
    rule: (d) => say`Dividir uma soma é dividir todos os termos: cada termo do numerador divide-se por ${expr(pick(d, "d"))}.`,
    remind: () => say`${tex("\\frac{a+b}{d}=\\frac{a}{d}+\\frac{b}{d}")}.`,
  },
  "term-cancelled": {
    title: "Cortar termos",
    fact: (d) => say`Cortaste ${expr(pick(d, "term"))} em cima e em baixo na fração.`,
    rule: (d) => say`Só se cortam fatores comuns, nunca termos de uma soma: ${expr(pick(d, "term"))} é um termo, não um fator.`,
    remind: () => say`${tex("\\frac{a+b}{a+c}")} não é ${tex("\\frac{b}{c}")}: só se cortam fatores.`,
  },
  "minus-a-negative": {
    title: "Subtrair um negativo",
    fact: (d) => say`Escreveste ${expr(pick(d, "written"))} como ${expr(pick(d, "as"))}.`,
    rule: (d) => say`Subtrair um número negativo é somar o seu simétrico: o termo passa a ${expr(pick(d, "b"))}.`,
    remind: () => say`${tex("a-(-b)=a+b")}.`,
  },
  "minus-times-minus": {
    title: "Menos vezes menos",
    fact: (d) =>
      say`${pick(d, "op") === "divide" ? "Dividiste" : "Multiplicaste"} ${expr(pick(d, "a"))} e ${expr(pick(d, "b"))} e deste ao resultado o sinal menos.`,
    rule: (d) =>
      say`Dois números negativos dão ${pick(d, "op") === "divide" ? "um quociente" : "um produto"} positivo: o resultado é ${expr(pick(d, "product"))}.`,
    remind: () => say`${tex("(-a)\\cdot(-b)=ab")} e ${tex("\\frac{-a}{-b}=\\frac{a}{b}")}.`,
  },
  "difference-reversed": {
    title: "Tirar um número maior",
    fact: (d) => say`Calculaste ${expr(pick(d, "difference"))} como ${expr(pick(d, "reversed"))}.`,
    rule: (d) => say`Tirar um número maior a um menor dá um resultado negativo: ${expr(pick(d, "difference"))} é ${expr(pick(d, "value"))}.`,
    remind: () => say`Quando ${tex("a<b")}, ${tex("a-b")} é negativo: ${tex("a-b=-(b-a)")}.`,
  },
  "coefficient-sign": {
    title: "O sinal do coeficiente",
    fact: (d) => say`Dividiste por ${expr(pick(d, "coefficient"))} e esqueceste o sinal.`,
    rule: (d) => say`Para obter ${expr(pick(d, "unknown"))}, divide-se pelo coeficiente inteiro, com o sinal: ${expr(pick(d, "coefficient"))}.`,
    remind: () => say`${tex("-2x=8")} dá ${tex("x=\\frac{8}{-2}=-4")}: divide-se pelo coeficiente inteiro, com o sinal.`,
  },
  "quotient-reversed": {
    title: "Qual número se divide",
    fact: (d) => say`Em ${expr(pick(d, "equation"))} dividiste ao contrário e obtiveste ${expr(pick(d, "given"))}.`,
    rule: (d) => say`O número sozinho divide-se pelo coeficiente de ${expr(pick(d, "unknown"))}: ${expr(pick(d, "unknown") === "" ? "" : `${d.unknown} = ${pick(d, "value")}`)}.`,
    remind: () => say`${tex("ax=b")} dá ${tex("x=\\frac{b}{a}")}, não ${tex("\\frac{a}{b}")}.`,
  },
  "coefficient-in-power": {
    title: "A que se aplica o expoente",
    fact: (d) => say`Elevaste ${expr(pick(d, "product"))} à potência, como se estivesse entre parênteses.`,
    rule: (d) => say`O expoente aplica-se só a ${expr(pick(d, "base"))}: em ${expr(pick(d, "power"))} o coeficiente fica de fora.`,
    remind: () => say`${tex("ax^n")} é ${tex("a\\cdot(x^n)")}, não ${tex("(ax)^n")}.`,
  },
  "part-not-raised": {
    title: "Elevar todas as partes",
    fact: (d) => say`Elevaste ${expr(pick(d, "raised"))} à potência e deixaste ${expr(pick(d, "left"))} como estava.`,
    rule: (d) =>
      pick(d, "form") === "fraction"
        ? say`A potência de uma fração eleva o numerador e o denominador: ${expr(pick(d, "left"))} também se eleva.`
        : say`A potência de um produto eleva todos os fatores: ${expr(pick(d, "left"))} também se eleva.`,
    remind: () => say`${tex("(ab)^n=a^nb^n")} e ${tex("\\left(\\frac{a}{b}\\right)^n=\\frac{a^n}{b^n}")}.`,
  },
  "power-of-negative": {
    title: "Potência de um número negativo",
    fact: (d) => say`Deste a ${expr(pick(d, "power"))} o sinal errado.`,
    rule: (d) =>
      pick(d, "parity") === "odd"
        ? say`Uma potência de expoente ímpar de um número negativo é negativa: ${expr(pick(d, "power"))} mantém o sinal menos.`
        : say`Uma potência de expoente par de um número negativo é positiva: ${expr(pick(d, "power"))} não tem sinal menos.`,
    remind: () => say`${tex("(-a)^n")} é positivo quando ${tex("n")} é par e negativo quando ${tex("n")} é ímpar.`,
  },
  "unlike-terms": {
    title: "Termos não semelhantes",
    fact: (d) => say`Juntaste ${expr(pick(d, "first"))} e ${expr(pick(d, "second"))} num só termo.`,
    rule: (d) => say`Só se somam termos semelhantes: ${expr(pick(d, "first"))} e ${expr(pick(d, "second"))} têm potências diferentes de ${expr(pick(d, "unknown"))}, por isso ficam separados.`,
    remind: () => say`${tex("2x+x=3x")}, mas ${tex("2x+3")} fica como está: só se juntam termos com as mesmas letras e as mesmas potências.`,
  },
  "product-of-ends": {
    title: "Multiplicar dois parênteses",
    fact: (d) => say`Multiplicaste só os primeiros termos, ${expr(pick(d, "firsts"))}, e os últimos, ${expr(pick(d, "lasts"))}.`,
    rule: (d) => say`Cada termo dos primeiros parênteses multiplica cada termo dos segundos: quatro produtos, não só ${expr(pick(d, "firsts"))} e ${expr(pick(d, "lasts"))}.`,
    remind: () => say`${tex("(a+b)(c+d)=ac+ad+bc+bd")}.`,
  },
  "decimal-point": {
    title: "A vírgula num produto",
    fact: (d) => say`Puseste a vírgula de ${expr(pick(d, "factors"))} no sítio errado.`,
    rule: (d) => say`O produto tem tantas casas decimais como os fatores juntos: ${pick(d, "places")}, por isso ${expr(pick(d, "factors"))} é ${expr(pick(d, "product"))}.`,
  },
  "square-by-its-ends": {
    title: "Um quadrado perfeito",
    fact: (d) => say`Tomaste ${expr(pick(d, "trinomial"))} por ${expr(pick(d, "square"))} olhando só para o primeiro e o último termos.`,
    rule: (d) => say`${expr(pick(d, "square"))} é ${expr(pick(d, "expanded"))}: o termo do meio tem de ser ${expr(pick(d, "middle"))}.`,
    remind: () => say`Um trinómio só é um quadrado perfeito quando o termo do meio é ${tex("2ab")}: ${tex("a^2+2ab+b^2=(a+b)^2")}.`,
  },
  "divided-by-unknown": {
    title: "Dividir pela incógnita",
    fact: (d) => say`Deixaste de fora a solução ${expr(pick(d, "lost"))}.`,
    rule: (d) => say`Não se divide por ${expr(pick(d, "unknown"))}, que pode ser 0. Põe-se ${expr(pick(d, "unknown"))} em evidência: ${expr(pick(d, "factored"))}.`,
    remind: () => say`Não se divide pela incógnita, que pode ser 0: perdia-se essa solução. Põe-se a incógnita em evidência.`,
  },
  "product-not-zero": {
    title: "Um produto igual a zero",
    fact: (d) => say`Igualaste cada fator a zero, mas o produto é igual a ${expr(pick(d, "k"))}.`,
    rule: (d) => say`Só um produto igual a 0 dá um fator igual a 0. Com ${expr(pick(d, "k"))}, desenvolve-se, passa-se tudo para um membro e resolve-se.`,
    remind: () => say`${tex("ab=0")} dá ${tex("a=0\\lor b=0")}; ${tex("ab=k")} com ${tex("k\\neq 0")} não.`,
  },
  "minus-lost": {
    title: "Um sinal menos perdido",
    fact: (d) => say`Perdeste o sinal menos de ${expr(pick(d, "term"))}.`,
    rule: (d) => say`O sinal pertence ao termo: ${expr(pick(d, "term"))} mantém o menos na linha seguinte.`,
  },
  "exponents-divided": {
    title: "Dividir potências",
    fact: (d) => say`Dividiste os expoentes ${expr(pick(d, "m"))} e ${expr(pick(d, "n"))}.`,
    rule: (d) => say`No quociente de potências com a mesma base, os expoentes subtraem-se: ${expr(pick(d, "m") === "" ? "" : `a^${d.m} : a^${d.n} = a^(${d.m}-${d.n})`)}.`,
    remind: () => say`${tex("a^m:a^n=a^{m-n}")}.`,
  },
  "exponents-added": {
    title: "Potência de uma potência",
    fact: (d) => say`Somaste os expoentes ${expr(pick(d, "m"))} e ${expr(pick(d, "n"))}.`,
    rule: (d) => say`Na potência de uma potência, os expoentes multiplicam-se: ${expr(pick(d, "m") === "" ? "" : `(a^${d.m})^${d.n} = a^(${d.m}·${d.n})`)}.`,
    remind: () => say`${tex("(a^m)^n=a^{m\\cdot n}")}.`,
  },
  "zero-power-zero": {
    title: "O expoente zero",
    fact: (d) => say`Escreveste ${expr(pick(d, "power"))} como 0.`,
    rule: (d) => say`Qualquer número diferente de 0 elevado a 0 é 1: ${expr(pick(d, "power") === "" ? "" : `${d.power} = 1`)}.`,
    remind: () => say`${tex("a^0=1")} para ${tex("a\\neq 0")}.`,
  },
  "negative-power-negative": {
    title: "Um expoente negativo",
    fact: (d) => say`Fizeste de ${expr(pick(d, "power"))} um número negativo.`,
    rule: (d) => say`Um expoente negativo dá o inverso, não um número negativo: ${expr(pick(d, "power") === "" ? "" : `${d.power} = 1/${pick(d, "raised")}`)}.`,
    remind: () => say`${tex("a^{-n}=\\frac{1}{a^n}")}.`,
  },
  "square-not-rooted": {
    title: "Tirar um fator da raiz",
    fact: (d) => say`Tiraste ${expr(pick(d, "square"))} da raiz sem lhe tirar a raiz quadrada.`,
    rule: (d) => say`Um fator quadrado sai da raiz como a sua raiz quadrada: ${expr(pick(d, "square"))} sai como ${expr(pick(d, "k"))}.`,
    remind: () => say`${tex("\\sqrt{k^2a}=k\\sqrt{a}")}.`,
  },
  "root-of-sum": {
    title: "A raiz de uma soma",
    fact: (d) => say`Tiraste a raiz a cada termo: ${expr(pick(d, "parts"))}.`,
    rule: () => say`A raiz quadrada de uma soma não é a soma das raízes: primeiro calcula-se a soma.`,
    remind: () => say`${tex("\\sqrt{a+b}")} não é ${tex("\\sqrt{a}+\\sqrt{b}")}.`,
  },
  "simplified-one-part": {
    title: "Simplificar uma fração",
    fact: (d) =>
      say`Dividiste só o ${pick(d, "part") === "denominator" ? "denominador" : "numerador"} de ${expr(pick(d, "fraction"))} por ${expr(pick(d, "g"))}.`,
    rule: (d) => say`O numerador e o denominador dividem-se pelo mesmo número: ${expr(pick(d, "fraction"))} é ${expr(pick(d, "simplest"))}.`,
    remind: () => say`${tex("\\frac{a}{b}=\\frac{a:k}{b:k}")}: as duas partes pelo mesmo número.`,
  },
  "denominator-kept": {
    title: "Multiplicar frações",
    fact: (d) => say`Mantiveste o denominador ${expr(pick(d, "b"))} em vez de multiplicar os denominadores.`,
    rule: (d) => say`No produto de frações também se multiplicam os denominadores: o denominador é ${expr(pick(d, "bb"))}.`,
    remind: () => say`${tex("\\frac{a}{b}\\cdot\\frac{c}{d}=\\frac{ac}{bd}")}.`,
  },
  "divisor-not-inverted": {
    title: "Dividir por uma fração",
    fact: (d) => say`Multiplicaste por ${expr(pick(d, "divisor"))} em vez de pelo seu inverso.`,
    rule: (d) => say`Dividir por uma fração é multiplicar pelo seu inverso: multiplica-se por ${expr(pick(d, "inverse"))}.`,
    remind: () => say`${tex("\\frac{a}{b}:\\frac{c}{d}=\\frac{a}{b}\\cdot\\frac{d}{c}")}.`,
  },
  "sign-became-equals": {
    title: "Manter o sinal da inequação",
    fact: (d) => say`Resolveste a inequação como uma equação e escreveste o sinal ${expr(pick(d, "sign"))} como "=".`,
    rule: (d) => say`Uma inequação mantém o sinal de linha para linha: a solução é ${expr(pick(d, "solved"))}.`,
    remind: () => say`Uma inequação resolve-se como uma equação, mas o sinal mantém-se em todas as linhas.`,
  },
  "sign-not-turned": {
    title: "Trocar o sentido",
    fact: (d) =>
      say`Para isolar ${expr(pick(d, "letter"))}, dividiste por ${expr(pick(d, "k"))}, um número negativo, e o sinal ficou ${expr(pick(d, "sign"))}.`,
    rule: (d) => say`Quando se multiplicam ou dividem os dois membros por um número negativo, o sinal troca de sentido: ${expr(pick(d, "sign"))} passa a ${expr(pick(d, "turned"))}.`,
    remind: () => say`Multiplicar ou dividir os dois membros por um número negativo troca o sentido do sinal: ${tex("<")} passa a ${tex(">")}.`,
  },
  "lcm-as-product": {
    title: "O mínimo múltiplo comum",
    fact: (d) => say`Tomaste o produto ${expr(pick(d, "product"))} de ${expr(pick(d, "a"))} e ${expr(pick(d, "b"))} como o seu mínimo múltiplo comum.`,
    rule: (d) => say`O produto é um múltiplo comum, mas nem sempre o menor: o mínimo múltiplo comum de ${expr(pick(d, "a"))} e ${expr(pick(d, "b"))} é ${expr(pick(d, "lcm"))}.`,
  },
  "lcm-gcd-swapped": {
    title: "Divisor ou múltiplo",
    fact: (d) =>
      pick(d, "asked") === "mdc"
        ? say`Pedia-se o máximo divisor comum de ${exprList(pick(d, "numbers"), " e ")} e deste o mínimo múltiplo comum, ${expr(pick(d, "given"))}.`
        : say`Pedia-se o mínimo múltiplo comum de ${exprList(pick(d, "numbers"), " e ")} e deste o máximo divisor comum, ${expr(pick(d, "given"))}.`,
    rule: (d) =>
      pick(d, "asked") === "mdc"
        ? say`O máximo divisor comum divide todos os números, por isso não passa do menor: aqui é ${expr(pick(d, "right"))}.`
        : say`O mínimo múltiplo comum é múltiplo de todos os números, por isso não fica abaixo do maior: aqui é ${expr(pick(d, "right"))}.`,
  },
  "division-as-product": {
    title: "Dividir por um decimal",
    fact: (d) => say`Multiplicaste ${expr(pick(d, "dividend"))} por ${expr(pick(d, "divisor"))} em vez de dividir.`,
    rule: (d) => say`Dividir por um número entre 0 e 1 dá um resultado maior: ${expr(pick(d, "dividend") === "" ? "" : `${d.dividend} : ${pick(d, "divisor")}`)} é mais do que ${expr(pick(d, "dividend"))}.`,
  },
  "percent-as-whole": {
    title: "Uma percentagem de um número",
    fact: (d) => say`Multiplicaste ${expr(pick(d, "percent"))} por ${expr(pick(d, "of"))} e não dividiste por 100.`,
    rule: (d) => say`${expr(pick(d, "percent") === "" ? "" : `${d.percent}%`)} de ${expr(pick(d, "of"))} é ${expr(pick(d, "percent") === "" ? "" : `${d.percent}/100·${pick(d, "of")}`)}: uma percentagem é uma parte de 100.`,
    remind: () => say`${tex("p\\%")} de ${tex("w")} é ${tex("\\frac{p}{100}\\cdot w")}.`,
  },
  "common-factor-left": {
    title: "Pôr um fator em evidência",
    fact: (d) => say`Puseste ${expr(pick(d, "factor"))} em evidência, mas deixaste ${expr(pick(d, "term"))} como estava dentro dos parênteses.`,
    rule: (d) => say`Todos os termos dentro dos parênteses se dividem pelo fator posto em evidência: ${expr(pick(d, "term"))} também se divide por ${expr(pick(d, "factor"))}.`,
    remind: () => say`${tex("ka+kb=k(a+b)")}: todos os termos se dividem por ${tex("k")}.`,
  },
  "negative-factor-signs": {
    title: "Pôr em evidência um fator negativo",
    fact: (d) => say`Puseste ${expr(pick(d, "factor"))} em evidência em ${expr(pick(d, "term"))} e mantiveste os sinais lá dentro: ${expr(pick(d, "inside"))}.`,
    rule: () => say`Pôr em evidência um fator negativo troca o sinal a todos os termos dentro dos parênteses.`,
  },
  "cube-by-its-ends": {
    title: "O cubo de uma soma",
    fact: (d) => say`Escreveste ${expr(pick(d, "cube"))} como ${expr(pick(d, "ends"))}, só os cubos dos termos.`,
    rule: (d) => say`O cubo de uma soma tem quatro termos: ${expr(pick(d, "cube"))} não é ${expr(pick(d, "ends"))}.`,
    remind: () => say`${tex("(a+b)^3=a^3+3a^2b+3ab^2+b^3")}.`,
  },
  "power-by-its-ends": {
    title: "A potência de uma soma",
    fact: (d) => say`Escreveste ${expr(pick(d, "power"))} como ${expr(pick(d, "ends"))}, só as potências dos termos.`,
    rule: (d) => say`A potência de uma soma não é a soma das potências: ${expr(pick(d, "power"))} tem mais termos do que ${expr(pick(d, "ends"))}.`,
  },
  "power-exponent-kept": {
    title: "A derivada de uma potência",
    fact: (d) => say`Na derivada de ${expr(pick(d, "function"))} mantiveste o expoente: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`O expoente desce como fator e diminui uma unidade.`,
    remind: () => say`${tex("(x^n)'=n\\,x^{n-1}")}.`,
  },
  "power-coefficient-lost": {
    title: "O expoente como fator",
    fact: (d) => say`Na derivada de ${expr(pick(d, "function"))} baixaste o expoente mas não o puseste a multiplicar: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`O expoente antigo multiplica a potência: desce como fator.`,
    remind: () => say`${tex("(x^n)'=n\\,x^{n-1}")}.`,
  },
  "product-of-derivatives": {
    title: "A derivada de um produto",
    fact: (d) => say`Derivaste ${expr(pick(d, "function"))} como o produto das derivadas: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`A derivada de um produto tem dois termos: cada fator derivado, vezes o outro.`,
    remind: () => say`${tex("(uv)'=u'v+uv'")}.`,
  },
  "quotient-rule-order": {
    title: "A derivada de um quociente",
    fact: (d) => say`Na derivada de ${expr(pick(d, "function"))} subtraíste os termos pela ordem errada: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`A derivada do numerador vem primeiro: a ordem da subtração conta.`,
    remind: () => say`${tex("\\left(\\frac{u}{v}\\right)'=\\frac{u'v-uv'}{v^2}")}.`,
  },
  "chain-factor-lost": {
    title: "A derivada da função composta",
    fact: (d) => say`Na derivada de ${expr(pick(d, "function"))} esqueceste a derivada de dentro: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`Uma função composta deriva-se de fora para dentro, vezes a derivada de dentro.`,
    remind: () => say`${tex("(f(g(x)))'=f'(g(x))\\cdot g'(x)")}.`,
  },
  "constant-kept": {
    title: "A derivada de uma constante",
    fact: (d) => say`Na derivada de ${expr(pick(d, "function"))} mantiveste uma constante: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`Uma constante não varia, por isso a sua derivada é 0.`,
    remind: () => say`${tex("(k)'=0")}.`,
  },
  "remainder-dropped": {
    title: "Dividir com resto",
    fact: (d) => say`Escreveste o quociente ${expr(pick(d, "quotient"))} e deixaste de fora o resto ${expr(pick(d, "remainder"))}.`,
    rule: (d) =>
      pick(d, "dividend") !== ""
        ? say`Quando a divisão não é exata, o resto escreve-se ao lado do quociente: ${expr(`${d.dividend} ÷ ${pick(d, "divisor")}`)} dá ${expr(pick(d, "quotient"))}, resto ${expr(pick(d, "remainder"))}.`
        : say`Quando a divisão não é exata, o resto escreve-se sobre o divisor e soma-se ao quociente: ${expr(pick(d, "quotient") === "" ? "" : `${d.quotient} + (${pick(d, "remainder")})/(${pick(d, "divisor")})`)}.`,
  },
  "quotient-zero": {
    title: "Um zero no quociente",
    fact: (d) => say`Escreveste o quociente ${expr(pick(d, "written"))}, com um zero a menos.`,
    rule: (d) =>
      pick(d, "small") !== ""
        ? say`Quando ${expr(pick(d, "small"))} é menor do que ${expr(pick(d, "divisor"))}, cabe 0 vezes: escreve-se 0 no quociente. ${expr(pick(d, "dividend") === "" ? "" : `${d.dividend} ÷ ${pick(d, "divisor")}`)} dá ${expr(pick(d, "quotient"))}.`
        : say`Cada algarismo que se baixa dá um algarismo do quociente, 0 quando cabe 0 vezes: ${expr(pick(d, "dividend") === "" ? "" : `${d.dividend} ÷ ${pick(d, "divisor")}`)} dá ${expr(pick(d, "quotient"))}.`,
  },
  "formula-minus-b": {
    title: "O −b da fórmula",
    fact: (d) => say`Usaste ${expr(pick(d, "b"))} onde a fórmula tem ${tex("-b")}.`,
    rule: (d) => say`A fórmula começa pelo simétrico de ${tex("b")}: aqui ${expr(pick(d, "minus_b"))}.`,
    remind: () => say`${tex("x=\\frac{-b\\pm\\sqrt{b^2-4ac}}{2a}")}.`,
  },
  "discriminant-sign": {
    title: "O binómio discriminante",
    fact: (d) => say`Em ${tex("b^2-4ac")} usaste o sinal errado de ${expr(pick(d, "product"))}.`,
    rule: (d) => say`Calcula-se ${tex("4ac")} com os sinais de ${tex("a")} e de ${tex("c")}: o discriminante é ${expr(pick(d, "square"))} menos ${expr(pick(d, "product"))}.`,
  },
  "inside-for-outside": {
    title: "Dentro ou fora das raízes",
    fact: (d) => say`Escreveste ${expr(pick(d, "wrote"))}: os valores ${pick(d, "written") === "outside" ? "fora das" : "entre as"} raízes ${expr(pick(d, "r1"))} e ${expr(pick(d, "r2"))}.`,
    rule: (d) => say`Olha-se para o sinal da parábola entre as raízes e fora delas: a solução é ${expr(pick(d, "solution"))}.`,
    remind: () => say`Com ${tex("a>0")}, ${tex("ax^2+bx+c<0")} entre as raízes e ${tex(">0")} fora delas.`,
  },
  "one-end-lost": {
    title: "As duas partes da solução",
    fact: (d) => say`Ficaste com ${expr(pick(d, "kept"))} e perdeste ${expr(pick(d, "lost"))}.`,
    rule: (d) => say`A solução fora das raízes tem duas partes: ${expr(pick(d, "solution"))}.`,
  },
  "excluded-kept": {
    title: "Um valor que não é permitido",
    fact: (d) => say`Ficaste com ${expr(pick(d, "excluded"))} como solução, mas anula ${expr(pick(d, "denominator"))}.`,
    rule: (d) => say`Um valor de ${expr(pick(d, "letter"))} que anula um denominador não é permitido: a solução é ${expr(pick(d, "solution"))}.`,
  },
  "absolute-one-case": {
    title: "Os dois casos do módulo",
    fact: (d) => say`Resolveste só o caso ${expr(pick(d, "case"))} e deixaste de fora ${expr(pick(d, "other"))}.`,
    rule: (d) => say`${tex("|A|=k")}, com ${expr(pick(d, "k") === "" ? "" : `${d.k} > 0`)}, dá dois casos: a solução é ${expr(pick(d, "solution"))}.`,
    remind: () => say`${tex("|A|=k")}, com ${tex("k>0")}, dá ${tex("A=k\\lor A=-k")}.`,
  },
  "absolute-one-side": {
    title: "Os dois lados do módulo",
    fact: (d) => say`Ficaste com ${expr(pick(d, "kept"))} e deixaste de fora ${expr(pick(d, "other"))}.`,
    rule: (d) => say`Um módulo maior do que um número dá dois lados: a solução é ${expr(pick(d, "solution"))}.`,
  },
  "coordinates-swapped": {
    title: "A ordem das coordenadas",
    fact: (d) => say`Marcaste ${expr(pick(d, "marked"))}, com as coordenadas trocadas.`,
    rule: () => say`A primeira coordenada é ${tex("x")}, no eixo horizontal; a segunda é ${tex("y")}, no eixo vertical.`,
  },
  "coordinate-sign": {
    title: "O sinal de uma coordenada",
    fact: (d) => say`Marcaste ${expr(pick(d, "asked"))} com o sinal de ${expr(pick(d, "coordinate"))} trocado.`,
    rule: () => say`O ${tex("x")} negativo fica à esquerda da origem, o ${tex("y")} negativo abaixo dela.`,
  },
  "intercept-on-x": {
    title: "Onde a reta corta",
    fact: (d) => say`Traçaste a reta a passar por ${expr(pick(d, "b"))} no eixo dos ${tex("x")}.`,
    rule: (d) => say`Em ${tex("y=mx+b")}, ${tex("b")} é onde a reta corta o eixo dos ${tex("y")}: o ponto ${expr(pick(d, "b") === "" ? "" : `(0; ${d.b})`)}.`,
    remind: () => say`Em ${tex("y=mx+b")}, a reta corta o eixo dos ${tex("y")} em ${tex("(0; b)")}.`,
  },
  "slope-upside-down": {
    title: "Subida sobre avanço",
    fact: (d) => say`Tomaste o declive como o avanço sobre a subida: ${expr(pick(d, "run"))} sobre ${expr(pick(d, "rise"))}.`,
    rule: (d) => say`O declive é a subida a dividir pelo avanço: ${expr(pick(d, "m"))}.`,
    remind: () => say`${tex("m=\\frac{\\Delta y}{\\Delta x}")}.`,
  },
  "slope-sign": {
    title: "O sinal do declive",
    fact: (d) => say`Deste ao declive de ${expr(pick(d, "line"))} o sinal errado: ${expr(pick(d, "wrong"))}.`,
    rule: (d) => say`Uma reta que desce da esquerda para a direita tem declive negativo, uma que sobe tem declive positivo: aqui ${expr(pick(d, "m"))}.`,
  },
  "parabola-upside-down": {
    title: "Para onde abre a parábola",
    fact: () => say`Desenhaste a parábola virada ao contrário.`,
    rule: (d) => say`O sinal de ${tex("a")} diz para onde abre: com ${expr(pick(d, "a") === "" ? "" : `a = ${d.a}`)} abre para ${String(pick(d, "a")).trim().match(/^[-−]/) ? "baixo" : "cima"}.`,
    remind: () => say`Com ${tex("a>0")} a parábola abre para cima; com ${tex("a<0")}, para baixo.`,
  },
  "vertex-sign": {
    title: "O vértice",
    fact: (d) => say`Marcaste o vértice em ${expr(pick(d, "marked") || pick(d, "drawn"))}, com o sinal de ${expr(pick(d, "axis"))} trocado.`,
    rule: (d) => say`Em ${tex("a(x-h)^2+k")} o vértice é ${tex("(h; k)")}: aqui ${expr(pick(d, "vertex"))}, não ${expr(pick(d, "wrong"))}.`,
  },
  "trig-swapped": {
    title: "Qual razão",
    fact: (d) => say`Para o ângulo ${expr(pick(d, "angle"))} usaste ${expr(pick(d, "other"))} onde era precisa ${expr(pick(d, "function"))}.`,
    rule: () => say`O seno é o cateto oposto sobre a hipotenusa, o cosseno o adjacente sobre a hipotenusa, a tangente o oposto sobre o adjacente.`,
    remind: () => say`${tex("\\operatorname{sen}\\alpha=\\frac{o}{h}")}, ${tex("\\cos\\alpha=\\frac{a}{h}")}, ${tex("\\operatorname{tg}\\alpha=\\frac{o}{a}")}.`,
  },
  "trig-value-swapped": {
    title: "Um valor da tabela",
    fact: (d) => say`Deste a ${expr(pick(d, "function"))} o valor ${expr(pick(d, "wrong"))}, que é de ${expr(pick(d, "other"))}.`,
    rule: (d) => say`${expr(pick(d, "function") === "" ? "" : `${d.function} = ${pick(d, "value")}`)}.`,
  },
  "ratio-inverted": {
    title: "A razão ao contrário",
    fact: (d) => say`Escreveste a razão como ${expr(pick(d, "wrong"))} em vez de ${expr(pick(d, "ratio"))}.`,
    rule: (d) => say`${expr(pick(d, "function"))} é a razão ${expr(pick(d, "ratio"))}: atenção a qual lado fica em cima.`,
  },
  "times-for-divide": {
    title: "Dividir por uma razão",
    fact: (d) => say`Multiplicaste ${expr(pick(d, "side"))} por ${expr(pick(d, "function"))} quando tinhas de dividir.`,
    rule: (d) => say`O lado desconhecido é ${expr(pick(d, "side") === "" ? "" : `${d.side}/${pick(d, "function")}`)}: o lado divide-se pela razão.`,
  },
  "angles-to-half-turn": {
    title: "Os ângulos de um triângulo retângulo",
    fact: (d) => say`Puseste ${expr(pick(d, "angle"))} e o outro ângulo agudo a somar ${tex("180^\\circ")}.`,
    rule: () => say`Num triângulo retângulo os dois ângulos agudos somam ${tex("90^\\circ")}.`,
    remind: () => say`${tex("\\alpha+\\beta=90^\\circ")} num triângulo retângulo.`,
  },
  "solution-lost": {
    title: "Duas famílias de soluções",
    fact: (d) => say`Ficaste com ${expr(pick(d, "kept"))} e perdeste ${expr(pick(d, "lost"))}.`,
    rule: (d) => say`${expr(pick(d, "function"))} toma cada valor duas vezes numa volta: as duas famílias são soluções.`,
    remind: () => say`${tex("\\operatorname{sen}x=\\operatorname{sen}a")} dá ${tex("x=a+2k\\pi\\lor x=\\pi-a+2k\\pi")}.`,
  },
  "period-not-divided": {
    title: "Dividir o período",
    fact: (d) => say`Mantiveste o período ${expr(pick(d, "period"))} sem o dividir por ${expr(pick(d, "a"))}.`,
    rule: (d) => say`Isolar a incógnita divide tudo, também o período: ${expr(pick(d, "divided"))}.`,
    remind: () => say`${tex("ax=b+2k\\pi")} dá ${tex("x=\\frac{b}{a}+\\frac{2k\\pi}{a}")}.`,
  },
  "angle-swapped": {
    title: "Qual ângulo",
    fact: (d) => say`Tomaste ${expr(pick(d, "wrong"))} como o ângulo cujo ${expr(pick(d, "function"))} é ${expr(pick(d, "value"))}.`,
    rule: (d) => say`${expr(pick(d, "wrong"))} é o ângulo de ${expr(pick(d, "other"))}; o ângulo pedido é ${expr(pick(d, "angle"))}.`,
  },
  "substitution-sign": {
    title: "Substituir depois de um menos",
    fact: (d) => say`Puseste ${expr(pick(d, "value"))} no lugar de ${expr(pick(d, "letter"))} depois de um menos e trocaste o sinal só ao primeiro termo: ${expr(pick(d, "wrong"))}.`,
    rule: (d) => say`Substitui-se entre parênteses: o menos troca todos os sinais, ${expr(pick(d, "right"))}.`,
    remind: () => say`Uma expressão substituída vai entre parênteses: ${tex("-(a+b)=-a-b")}.`,
  },
  "members-not-alike": {
    title: "Somar as equações",
    fact: (d) => say`${pick(d, "op") === "subtract" ? "Subtraíste" : "Somaste"} ${expr(pick(d, "first"))} mas mantiveste ${expr(pick(d, "kept"))} no outro membro.`,
    rule: (d) => say`${pick(d, "op") === "subtract" ? "Subtrair" : "Somar"} duas equações faz-se nos dois membros: o outro membro é ${expr(pick(d, "sum"))}.`,
    remind: () => say`${tex("a=b")} e ${tex("c=d")} dão ${tex("a+c=b+d")}.`,
  },
};
