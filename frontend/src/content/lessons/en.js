// The book lessons in English: each course's paths with their chapters and
// lessons, and the encyclopaedia entries the lessons link. Records keep their
// Portuguese keys.
import { formula, linha, paragrafo, partes, secao } from "./write.js";

const OBRA = "Lumaro, Algebra in practice (Lumaro, 2026)";

function licao(id, titulo, blocos) {
  return { id, titulo, blocos: [{ tipo: "titulo", texto: titulo }, ...blocos] };
}

// The first lesson read aloud: the blocks by their place ("b1" is the title),
// the sentences of each paragraph, in characters of its text, and the hints
// by their card ("p1.p1" is the first hint of problem 1).
const LEITURA_01 = {
  partes: { b3: [[0, 83], [84, 124]] },
  vozes: {
    eve: {
      b1: { ficheiro: "eve/lessons/en-algebra-na-pratica-01-os-numeros-relativos/b1.mp3", ms: 1200, hash: "7e21c4a90b3d", marcas: [[0, 0]] },
      b3: { ficheiro: "eve/lessons/en-algebra-na-pratica-01-os-numeros-relativos/b3.mp3", ms: 1200, hash: "a3f6d0258c1e", marcas: [[0, 0], [600, 1]] },
      b4: { ficheiro: "eve/lessons/en-algebra-na-pratica-01-os-numeros-relativos/b4.mp3", ms: 1200, hash: "e49b07c31f6a", marcas: [[0, 0]] },
      "p1.p1": { ficheiro: "eve/lessons/en-algebra-na-pratica-01-os-numeros-relativos/p1.p1.mp3", ms: 1200, hash: "2c7e5a19d04b", marcas: [[0, 0]] },
    },
  },
};

const licoesAlgebra = {
  "01-os-numeros-relativos": Object.assign(licao("01-os-numeros-relativos", "Negative numbers", [
    secao("Below zero"),
    paragrafo("Negative numbers were given rules by [[Brahmagupta|brahmagupta]], in India, fourteen centuries ago: a debt added to a debt is a larger debt."),
    paragrafo("On the [[number line|reta-numerica]], adding a negative is a step to the left."),
    formula("-7 + (-5) = -12"),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Work out `-8 + (-6)`.")],
      aposta: true,
      resposta: "-14",
      resolucao: [linha("-8 + (-6) = -8 - 6", "Adding a negative is a step to the left."), linha("= -14", "Everything walked to the left is put together.")],
      pistas: [partes("Which way along the line does each term walk?"), partes("Start at `-8` and walk `6` more places.")],
      discussao: [paragrafo("Two steps to the left make one longer step to the left.")],
      perguntas: [{ pergunta: "Why is the result negative?", resposta: partes("Because both terms walk to the left of zero.") }],
      parecido: "soma-de-negativos",
    },
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Work out `-9 + (-4)`, line by line.")],
      resposta: "-13",
      resolucao: [linha("-9 + (-4) = -9 - 4", "Adding a negative is taking away."), linha("= -13", "The two steps down add up.")],
      pistas: [partes("First write the sum without the brackets.")],
      parecido: "soma-de-negativos",
    },
  ]), LEITURA_01),
  "02-a-multiplicacao-primeiro": licao("02-a-multiplicacao-primeiro", "Multiplication first", [
    paragrafo("In a sum with products, the products come first: that is the [[order of operations|ideia:a-multiplicacao-primeiro]]."),
    formula("2 + 3 \\times 4 = 2 + 12 = 14"),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Work out `5 + 2 \\times 6`.")],
      aposta: true,
      resposta: "17",
      resolucao: [linha("5 + 2 \\times 6 = 5 + 12", "Multiplication comes before addition."), linha("= 17", "The addition is done.")],
      pistas: [partes("Which operation comes first?")],
      parecido: "prioridades",
    },
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Work out `7 + 3 \\times 4`.")],
      resposta: "19",
      resolucao: [linha("7 + 3 \\times 4 = 7 + 12", "The product first."), linha("= 19", "Then the sum.")],
      pistas: [partes("What is `3 \\times 4`?")],
      parecido: "prioridades",
    },
  ]),
  "03-fracoes-e-decimais": licao("03-fracoes-e-decimais", "Fractions and decimals", [
    paragrafo("A fraction is a division: `\\frac{3}{4}` is `3` divided by `4`. Once the denominator is `10`, `100` or `1000`, it is written as a decimal."),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Write `\\frac{3}{4}` as a decimal.")],
      resposta: "0.75",
      resolucao: [linha("\\frac{3}{4} = \\frac{75}{100}", "Top and bottom are multiplied by `25`."), linha("= 0.75", "Seventy-five hundredths.")],
      pistas: [partes("What do you multiply `4` by to make `100`?")],
      parecido: "fracao-em-decimal",
    },
    {
      tipo: "problema",
      numero: 2,
      enunciado: [paragrafo("Choose two numbers `a` and `b` so that the fraction `\\frac{a}{b}` is worth `0.5`.")],
      constroi: { letras: ["a", "b"], condicao: "a / b = 1/2" },
      pistas: [partes("Try `a = 1`.")],
    },
  ]),
  "04-potencias-de-dez": licao("04-potencias-de-dez", "Powers of ten", [
    paragrafo("Multiplying by `10^3` is multiplying by `1000`: the point moves three places to the right."),
    formula("4 \\times 10^{3} = 4000"),
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Work out `23 \\times 10^{2}`.")],
      resposta: "2300",
      resolucao: [linha("23 \\times 10^{2} = 23 \\times 100", "`10^2` is `100`."), linha("= 2300", "The point moves two places.")],
      pistas: [partes("What is `10^2`?")],
      parecido: "potencia-de-dez",
    },
  ]),
  "05-o-fator-comum": licao("05-o-fator-comum", "The common factor", [
    paragrafo("When the same number multiplies two terms, it can be taken out: `a \\times b + a \\times c = a \\times (b + c)`."),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Work out `7 \\times 36 + 7 \\times 64`.")],
      aposta: true,
      resposta: "700",
      resolucao: [
        linha("7 \\times 36 + 7 \\times 64 = 7 \\times (36 + 64)", "The `7` repeats: it is taken out."),
        linha("= 7 \\times 100", "`36 + 64` makes `100`."),
        linha("= 700", "Multiplying by `100`."),
      ],
      pistas: [partes("Which number appears in both products?")],
      parecido: "fator-comum",
    },
  ]),
  "06-um-menos-antes-de-parenteses": licao("06-um-menos-antes-de-parenteses", "A minus before brackets", [
    paragrafo("A minus before brackets changes the sign of everything inside: `a - (b - c) = a - b + c`."),
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Work out `20 - (8 - 3)`.")],
      resposta: "15",
      resolucao: [linha("20 - (8 - 3) = 20 - 8 + 3", "The minus changes both signs."), linha("= 15", "The sum is done.")],
      pistas: [partes("What sign does the `3` get once the brackets go?")],
      parecido: "parenteses-menos",
    },
  ]),
  "07-o-quadrado-de-uma-soma": licao("07-o-quadrado-de-uma-soma", "The square of a sum", [
    paragrafo("The Greeks, like [[Euclid|euclides]], saw `(a + b)^2` as a square cut in four: two squares and two equal rectangles."),
    formula("(a + b)^2 = a^2 + 2ab + b^2"),
    { tipo: "figura", numero: 1, legenda: partes("The square of side `a + b`, cut in four."), svg: '<svg viewBox="0 0 120 120" xmlns="http://www.w3.org/2000/svg"><rect x="4" y="4" width="112" height="112" fill="none" stroke="currentColor" stroke-opacity="0.4"/><g data-passo="1"><rect x="4" y="4" width="72" height="72" fill="currentColor" fill-opacity="0.12" stroke="currentColor"/><text x="40" y="44" text-anchor="middle" font-size="14" fill="currentColor">a²</text></g><g data-passo="2"><rect x="76" y="4" width="40" height="72" fill="none" stroke="currentColor" stroke-dasharray="3"/><rect x="4" y="76" width="72" height="40" fill="none" stroke="currentColor" stroke-dasharray="3"/><text x="96" y="44" text-anchor="middle" font-size="12" fill="currentColor">ab</text><text x="40" y="100" text-anchor="middle" font-size="12" fill="currentColor">ab</text></g><g data-passo="3"><rect x="76" y="76" width="40" height="40" fill="currentColor" fill-opacity="0.12" stroke="currentColor"/><text x="96" y="100" text-anchor="middle" font-size="12" fill="currentColor">b²</text></g></svg>', larga: false, passos: [{ legenda: partes("First, the square of side `a`: `a^2`.") }, { legenda: partes("Then the two rectangles of sides `a` and `b`: `2ab`.") }, { legenda: partes("Last, the square of side `b`: `b^2`. The four together make `(a + b)^2`.") }] },
    { tipo: "lista", numerada: false, itens: [partes("the square `a^2`;"), partes("two rectangles `ab`;"), partes("the square `b^2`.")] },
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Work out `21^2` without a calculator.")],
      aposta: true,
      resposta: "441",
      resolucao: [linha("21^2 = (20 + 1)^2", "`21` is close to the round `20`."), linha("= 400 + 40 + 1", "The square of a sum."), linha("= 441", "Add up.")],
      pistas: [partes("Which round number is `21` close to?")],
      parecido: "quase-redondo",
    },
  ]),
  "08-desfazer-uma-subtracao": licao("08-desfazer-uma-subtracao", "Undoing a subtraction", [
    paragrafo("An equation is a balance: [[doing the same to both sides|ideia:fazer-o-mesmo-aos-dois-lados]] keeps its solutions. The word «algebra» comes from a book by [[al-Khwarizmi|al-khwarizmi]]."),
    formula("x - 3 = 7 \\Leftrightarrow x = 7 + 3"),
    { tipo: "scene", id: "a-balanca" },
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Solve `x - 5 = 9`.")],
      resposta: "14",
      resolucao: [linha("x - 5 = 9", "The equation."), linha("x = 9 + 5", "`5` is added to both sides."), linha("x = 14", "The sum is done.")],
      pistas: [partes("Which sum undoes the «minus 5»?"), partes("Add `5` to both sides of the `=` sign.")],
      parecido: "desfazer-subtracao",
    },
  ]),
  "09-distancias-na-reta": licao("09-distancias-na-reta", "Distances on the line", [
    paragrafo("[[Descartes|descartes]] put numbers on points: every point of the [[number line|reta-numerica]] has its coordinate."),
    { tipo: "figura-de-dados", kind: "reta", campos: { de: -4, ate: 6, marca: [-3, 5] } },
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("On the number line, how many units are there from `-3` to `5`?")],
      resposta: "8",
      resolucao: [linha("5 - (-3) = 5 + 3", "The larger minus the smaller."), linha("= 8", "Add up.")],
      pistas: [partes("Count the places up to zero, and from zero on.")],
      parecido: "diferencas",
    },
  ]),
  "10-um-produto-nulo": licao("10-um-produto-nulo", "A product that is zero", [
    paragrafo("A product is zero only when one of its factors is zero. That is how many quadratic equations are solved."),
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Solve `x(x - 6) = 0` and give the solution that is not zero.")],
      resposta: "6",
      resolucao: [linha("x - 6 = 0", "The factor that is not `x` is zero."), linha("x = 6", "`6` is added to both sides.")],
      pistas: [partes("When does a product make zero?")],
      parecido: "produto-com-zero",
    },
  ]),
};

const licoesTrigonometria = {
  "01-o-seno-de-um-angulo": licao("01-o-seno-de-um-angulo", "The sine of an angle", [
    paragrafo("In a right-angled triangle, the sine of an angle is the opposite side divided by the hypotenuse. The sides `3`, `4`, `5` of [[Pythagoras|pitagoras]]'s triangle give an exact sine."),
    formula("\\sin \\alpha = \\frac{\\text{opposite}}{\\text{hypotenuse}}"),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("In a right-angled triangle the side opposite the angle α is `6` long and the hypotenuse is `10`. What is sin α?")],
      aposta: true,
      resposta: "0.6",
      resolucao: [linha("\\frac{6}{10} = 6 \\div 10", "A fraction is a division."), linha("= 0.6", "Six tenths.")],
      pistas: [partes("The sine is which side divided by which?")],
      parecido: "fracao-como-divisao",
    },
  ]),
};

const onde = (licao, titulo, curso = "algebra") => ({ curso, caminho: "na-pratica", licao, titulo });

export default {
  caminhos: [
    {
      curso: "algebra",
      caminho: "na-pratica",
      livro: "B04",
      obra: OBRA,
      capitulos: [
        { titulo: "Numbers and operations", licoes: ["01-os-numeros-relativos", "02-a-multiplicacao-primeiro", "03-fracoes-e-decimais", "04-potencias-de-dez"] },
        { titulo: "Expressions", licoes: ["05-o-fator-comum", "06-um-menos-antes-de-parenteses", "07-o-quadrado-de-uma-soma"] },
        { titulo: "Equations and coordinates", licoes: ["08-desfazer-uma-subtracao", "09-distancias-na-reta", "10-um-produto-nulo"] },
      ],
      licoes: licoesAlgebra,
    },
    {
      curso: "trigonometria",
      caminho: "na-pratica",
      livro: "B09",
      obra: "Lumaro, Trigonometry in practice (Lumaro, 2026)",
      capitulos: [{ titulo: "The right-angled triangle", licoes: ["01-o-seno-de-um-angulo"] }],
      licoes: licoesTrigonometria,
    },
  ],
  verbetes: {
    brahmagupta: {
      id: "brahmagupta",
      titulo: "Brahmagupta",
      tipo: "pessoa",
      datas: "598 – c. 668",
      resumo: [
        { n: 1, partes: partes("Indian astronomer and mathematician who wrote down the rules of negative numbers and of zero.") },
        { n: 2, partes: partes("He called debts *negatives* and fortunes *positives*.") },
      ],
      imagens: [],
      corpo: [[{ n: 3, partes: partes("His book of 628 says that a debt minus zero is a debt.") }]],
      ver_tambem: ["reta-numerica", "ideia:somar-um-negativo"],
      ligacoes: [],
      onde: [onde("01-os-numeros-relativos", "Negative numbers")],
    },
    "reta-numerica": {
      id: "reta-numerica",
      titulo: "The number line",
      tipo: "objeto",
      datas: "17th to 19th centuries",
      resumo: [{ n: 1, partes: partes("A line on which every point is a number: zero in the middle, positives to the right and negatives to the left.") }],
      imagens: [{ natureza: "desenho", legenda: partes("The line from `-3` to `3`."), svg: '<svg viewBox="0 0 120 24" xmlns="http://www.w3.org/2000/svg"><line x1="4" y1="12" x2="116" y2="12" stroke="currentColor"/><circle cx="60" cy="12" r="3" fill="currentColor"/></svg>' }],
      corpo: [],
      ver_tambem: ["descartes", "brahmagupta"],
      ligacoes: [],
      onde: [onde("01-os-numeros-relativos", "Negative numbers"), onde("09-distancias-na-reta", "Distances on the line")],
    },
    euclides: {
      id: "euclides",
      titulo: "Euclid",
      tipo: "pessoa",
      datas: "c. 300 BC",
      resumo: [{ n: 1, partes: partes("Greek mathematician of Alexandria, author of the *Elements*, where the square of a sum is a drawing.") }],
      imagens: [],
      corpo: [],
      ver_tambem: ["pitagoras"],
      ligacoes: [],
      onde: [onde("07-o-quadrado-de-uma-soma", "The square of a sum")],
    },
    "al-khwarizmi": {
      id: "al-khwarizmi",
      titulo: "Al-Khwarizmi",
      tipo: "pessoa",
      datas: "c. 780 – c. 850",
      resumo: [
        { n: 1, partes: partes("Persian mathematician of Baghdad. His book on completing and balancing gave algebra its name.") },
        { n: 2, partes: partes("The word *algorithm* comes from his name.") },
      ],
      imagens: [],
      corpo: [],
      ver_tambem: ["ideia:fazer-o-mesmo-aos-dois-lados"],
      ligacoes: [],
      onde: [onde("08-desfazer-uma-subtracao", "Undoing a subtraction")],
    },
    descartes: {
      id: "descartes",
      titulo: "René Descartes",
      tipo: "pessoa",
      datas: "1596 – 1650",
      resumo: [{ n: 1, partes: partes("French philosopher and mathematician who joined geometry and algebra with coordinates.") }],
      imagens: [],
      corpo: [],
      ver_tambem: ["reta-numerica"],
      ligacoes: [],
      onde: [onde("09-distancias-na-reta", "Distances on the line")],
    },
    pitagoras: {
      id: "pitagoras",
      titulo: "Pythagoras",
      tipo: "pessoa",
      datas: "c. 570 – c. 495 BC",
      resumo: [{ n: 1, partes: partes("Greek sage of Samos credited with the relation between the sides of a right-angled triangle.") }],
      imagens: [],
      corpo: [],
      ver_tambem: ["euclides"],
      ligacoes: [],
      onde: [onde("01-o-seno-de-um-angulo", "The sine of an angle", "trigonometria")],
    },
  },
};
