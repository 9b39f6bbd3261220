// As lições dos livros em português: os caminhos de cada curso com os seus
// capítulos e lições, e os verbetes da enciclopédia que as lições ligam.
import { formula, linha, paragrafo, partes, secao } from "./write.js";

const OBRA = "Lumaro, Álgebra na prática (Lumaro, 2026)";

function licao(id, titulo, blocos) {
  return { id, titulo, blocos: [{ tipo: "titulo", texto: titulo }, ...blocos] };
}

// A leitura em voz alta da primeira lição: os blocos pelo seu lugar ("b1" é o
// título), as frases de cada parágrafo, em caracteres do seu texto, e as
// pistas pelo seu cartão («p1.p1» é a primeira pista do problema 1).
const LEITURA_01 = {
  partes: { b3: [[0, 93], [94, 144]] },
  vozes: {
    eve: {
      b1: { ficheiro: "eve/lessons/algebra-na-pratica-01-os-numeros-relativos/b1.mp3", ms: 1200, hash: "5b0e7d21a9c4", marcas: [[0, 0]] },
      b3: { ficheiro: "eve/lessons/algebra-na-pratica-01-os-numeros-relativos/b3.mp3", ms: 1200, hash: "c81f30a6e257", marcas: [[0, 0], [600, 1]] },
      b4: { ficheiro: "eve/lessons/algebra-na-pratica-01-os-numeros-relativos/b4.mp3", ms: 1200, hash: "0d94b3f1c6a8", marcas: [[0, 0]] },
      "p1.p1": { ficheiro: "eve/lessons/algebra-na-pratica-01-os-numeros-relativos/p1.p1.mp3", ms: 1200, hash: "6a2d9e04b1f7", marcas: [[0, 0]] },
    },
  },
};

const licoesAlgebra = {
  "01-os-numeros-relativos": Object.assign(licao("01-os-numeros-relativos", "Os números relativos", [
    secao("Abaixo de zero"),
    paragrafo("Os números negativos foram escritos com regras por [[Brahmagupta|brahmagupta]], na Índia, há catorze séculos: uma dívida somada a uma dívida é uma dívida maior."),
    paragrafo("Na [[reta numérica|reta-numerica]], somar um negativo é andar para a esquerda."),
    formula("-7 + (-5) = -12"),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Calcula `-8 + (-6)`.")],
      aposta: true,
      resposta: "-14",
      resolucao: [linha("-8 + (-6) = -8 - 6", "Somar um negativo é andar para a esquerda."), linha("= -14", "Junta-se tudo o que se anda para a esquerda.")],
      pistas: [partes("Para que lado da reta anda cada parcela?"), partes("Começa no `-8` e anda mais `6` casas.")],
      discussao: [paragrafo("Dois passos para a esquerda fazem um passo maior para a esquerda.")],
      perguntas: [{ pergunta: "Porque é que o resultado é negativo?", resposta: partes("Porque as duas parcelas andam para a esquerda do zero.") }],
      parecido: "soma-de-negativos",
    },
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Calcula `-9 + (-4)`, linha a linha.")],
      resposta: "-13",
      resolucao: [linha("-9 + (-4) = -9 - 4", "Somar um negativo é tirar."), linha("= -13", "Juntam-se as duas descidas.")],
      pistas: [partes("Escreve primeiro a conta sem os parênteses.")],
      parecido: "soma-de-negativos",
    },
  ]), LEITURA_01),
  "02-a-multiplicacao-primeiro": licao("02-a-multiplicacao-primeiro", "A multiplicação primeiro", [
    paragrafo("Numa conta com somas e produtos, os produtos fazem-se primeiro: é a [[prioridade das operações|ideia:a-multiplicacao-primeiro]]."),
    formula("2 + 3 \\times 4 = 2 + 12 = 14"),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Calcula `5 + 2 \\times 6`.")],
      aposta: true,
      resposta: "17",
      resolucao: [linha("5 + 2 \\times 6 = 5 + 12", "A multiplicação faz-se antes da soma."), linha("= 17", "Faz-se a soma.")],
      pistas: [partes("Que operação se faz primeiro?")],
      parecido: "prioridades",
    },
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Calcula `7 + 3 \\times 4`.")],
      resposta: "19",
      resolucao: [linha("7 + 3 \\times 4 = 7 + 12", "Primeiro o produto."), linha("= 19", "Depois a soma.")],
      pistas: [partes("Quanto é `3 \\times 4`?")],
      parecido: "prioridades",
    },
  ]),
  "03-fracoes-e-decimais": licao("03-fracoes-e-decimais", "Frações e decimais", [
    paragrafo("Uma fração é uma divisão: `\\frac{3}{4}` é `3` a dividir por `4`. Quando o denominador chega a `10`, `100` ou `1000`, escreve-se em decimal."),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Escreve `\\frac{3}{4}` em decimal.")],
      resposta: "0,75",
      resolucao: [linha("\\frac{3}{4} = \\frac{75}{100}", "Multiplica-se em cima e em baixo por `25`."), linha("= 0,75", "Setenta e cinco centésimas.")],
      pistas: [partes("Por que número multiplicas `4` para dar `100`?")],
      parecido: "fracao-em-decimal",
    },
    {
      tipo: "problema",
      numero: 2,
      enunciado: [paragrafo("Escolhe dois números `a` e `b` para que a fração `\\frac{a}{b}` valha `0,5`.")],
      constroi: { letras: ["a", "b"], condicao: "a / b = 1/2" },
      pistas: [partes("Experimenta `a = 1`.")],
    },
  ]),
  "04-potencias-de-dez": licao("04-potencias-de-dez", "Potências de dez", [
    paragrafo("Multiplicar por `10^3` é multiplicar por `1000`: a vírgula anda três casas para a direita."),
    formula("4 \\times 10^{3} = 4000"),
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Calcula `23 \\times 10^{2}`.")],
      resposta: "2300",
      resolucao: [linha("23 \\times 10^{2} = 23 \\times 100", "`10^2` é `100`."), linha("= 2300", "A vírgula anda duas casas.")],
      pistas: [partes("Quanto vale `10^2`?")],
      parecido: "potencia-de-dez",
    },
  ]),
  "05-o-fator-comum": licao("05-o-fator-comum", "O fator comum", [
    paragrafo("Quando o mesmo número multiplica duas parcelas, pode pôr-se em evidência: `a \\times b + a \\times c = a \\times (b + c)`."),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Calcula `7 \\times 36 + 7 \\times 64`.")],
      aposta: true,
      resposta: "700",
      resolucao: [
        linha("7 \\times 36 + 7 \\times 64 = 7 \\times (36 + 64)", "O `7` repete-se: põe-se em evidência."),
        linha("= 7 \\times 100", "`36 + 64` dá `100`."),
        linha("= 700", "Multiplicar por `100`."),
      ],
      pistas: [partes("Que número aparece nos dois produtos?")],
      parecido: "fator-comum",
    },
  ]),
  "06-um-menos-antes-de-parenteses": licao("06-um-menos-antes-de-parenteses", "Um menos antes de parênteses", [
    paragrafo("Um menos antes de parênteses troca o sinal de tudo o que está lá dentro: `a - (b - c) = a - b + c`."),
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Calcula `20 - (8 - 3)`.")],
      resposta: "15",
      resolucao: [linha("20 - (8 - 3) = 20 - 8 + 3", "O menos troca os dois sinais."), linha("= 15", "Faz-se a conta.")],
      pistas: [partes("Que sinal fica o `3` depois de tirar os parênteses?")],
      parecido: "parenteses-menos",
    },
  ]),
  "07-o-quadrado-de-uma-soma": licao("07-o-quadrado-de-uma-soma", "O quadrado de uma soma", [
    paragrafo("Os gregos, como [[Euclides|euclides]], viam `(a + b)^2` como um quadrado cortado em quatro: dois quadrados e dois retângulos iguais."),
    formula("(a + b)^2 = a^2 + 2ab + b^2"),
    { tipo: "figura", numero: 1, legenda: partes("O quadrado de lado `a + b`, cortado em quatro."), svg: '<svg viewBox="0 0 120 120" xmlns="http://www.w3.org/2000/svg"><rect x="4" y="4" width="112" height="112" fill="none" stroke="currentColor" stroke-opacity="0.4"/><g data-passo="1"><rect x="4" y="4" width="72" height="72" fill="currentColor" fill-opacity="0.12" stroke="currentColor"/><text x="40" y="44" text-anchor="middle" font-size="14" fill="currentColor">a²</text></g><g data-passo="2"><rect x="76" y="4" width="40" height="72" fill="none" stroke="currentColor" stroke-dasharray="3"/><rect x="4" y="76" width="72" height="40" fill="none" stroke="currentColor" stroke-dasharray="3"/><text x="96" y="44" text-anchor="middle" font-size="12" fill="currentColor">ab</text><text x="40" y="100" text-anchor="middle" font-size="12" fill="currentColor">ab</text></g><g data-passo="3"><rect x="76" y="76" width="40" height="40" fill="currentColor" fill-opacity="0.12" stroke="currentColor"/><text x="96" y="100" text-anchor="middle" font-size="12" fill="currentColor">b²</text></g></svg>', larga: false, passos: [{ legenda: partes("Primeiro, o quadrado de lado `a`: `a^2`.") }, { legenda: partes("Depois, os dois retângulos de lados `a` e `b`: `2ab`.") }, { legenda: partes("Por fim, o quadrado de lado `b`: `b^2`. Os quatro juntos fazem `(a + b)^2`.") }] },
    { tipo: "lista", numerada: false, itens: [partes("o quadrado `a^2`;"), partes("dois retângulos `ab`;"), partes("o quadrado `b^2`.")] },
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Calcula `21^2` sem máquina.")],
      aposta: true,
      resposta: "441",
      resolucao: [linha("21^2 = (20 + 1)^2", "`21` está perto do redondo `20`."), linha("= 400 + 40 + 1", "O quadrado de uma soma."), linha("= 441", "Soma-se.")],
      pistas: [partes("De que número redondo está perto o `21`?")],
      parecido: "quase-redondo",
    },
  ]),
  "08-desfazer-uma-subtracao": licao("08-desfazer-uma-subtracao", "Desfazer uma subtração", [
    paragrafo("Uma equação é uma balança: [[fazer o mesmo aos dois lados|ideia:fazer-o-mesmo-aos-dois-lados]] mantém as soluções. O nome «álgebra» vem de um livro de [[al-Khwarizmi|al-khwarizmi]]."),
    formula("x - 3 = 7 \\Leftrightarrow x = 7 + 3"),
    { tipo: "scene", id: "a-balanca" },
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Resolve `x - 5 = 9`.")],
      resposta: "14",
      resolucao: [linha("x - 5 = 9", "A equação."), linha("x = 9 + 5", "Soma-se `5` aos dois membros."), linha("x = 14", "Faz-se a soma.")],
      pistas: [partes("Que conta desfaz o «menos 5»?"), partes("Soma `5` aos dois lados do sinal `=`.")],
      parecido: "desfazer-subtracao",
    },
  ]),
  "09-distancias-na-reta": licao("09-distancias-na-reta", "Distâncias na reta", [
    paragrafo("[[Descartes|descartes]] pôs números nos pontos: cada ponto da [[reta numérica|reta-numerica]] tem a sua abcissa."),
    { tipo: "figura-de-dados", kind: "reta", campos: { de: -4, ate: 6, marca: [-3, 5] } },
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Na reta, quantas unidades vão de `-3` a `5`?")],
      resposta: "8",
      resolucao: [linha("5 - (-3) = 5 + 3", "O maior menos o menor."), linha("= 8", "Soma-se.")],
      pistas: [partes("Conta as casas até ao zero, e do zero em diante.")],
      parecido: "diferencas",
    },
  ]),
  "10-um-produto-nulo": licao("10-um-produto-nulo", "Um produto nulo", [
    paragrafo("Um produto é zero só quando um dos fatores é zero. É assim que se resolvem muitas equações do 2.º grau."),
    {
      tipo: "exercicio",
      numero: 1,
      enunciado: [paragrafo("Resolve `x(x - 6) = 0` e dá a solução que não é zero.")],
      resposta: "6",
      resolucao: [linha("x - 6 = 0", "O fator que não é `x` é zero."), linha("x = 6", "Soma-se `6` aos dois membros.")],
      pistas: [partes("Quando é que um produto dá zero?")],
      parecido: "produto-com-zero",
    },
  ]),
};

const licoesTrigonometria = {
  "01-o-seno-de-um-angulo": licao("01-o-seno-de-um-angulo", "O seno de um ângulo", [
    paragrafo("Num triângulo retângulo, o seno de um ângulo é o cateto oposto a dividir pela hipotenusa. Os lados do triângulo de [[Pitágoras|pitagoras]] `3`, `4`, `5` dão um seno exato."),
    formula("\\operatorname{sen} \\alpha = \\frac{\\text{cateto oposto}}{\\text{hipotenusa}}"),
    {
      tipo: "problema",
      numero: 1,
      enunciado: [paragrafo("Num triângulo retângulo, o cateto oposto ao ângulo α mede `6` e a hipotenusa mede `10`. Quanto vale sen α?")],
      aposta: true,
      resposta: "0,6",
      resolucao: [linha("\\frac{6}{10} = 6 \\div 10", "Uma fração é uma divisão."), linha("= 0,6", "Seis décimas.")],
      pistas: [partes("O seno é qual lado a dividir por qual?")],
      parecido: "fracao-como-divisao",
    },
  ]),
};

export default {
  caminhos: [
    {
      curso: "algebra",
      caminho: "na-pratica",
      livro: "B04",
      obra: OBRA,
      capitulos: [
        { titulo: "Números e operações", licoes: ["01-os-numeros-relativos", "02-a-multiplicacao-primeiro", "03-fracoes-e-decimais", "04-potencias-de-dez"] },
        { titulo: "Expressões", licoes: ["05-o-fator-comum", "06-um-menos-antes-de-parenteses", "07-o-quadrado-de-uma-soma"] },
        { titulo: "Equações e o referencial", licoes: ["08-desfazer-uma-subtracao", "09-distancias-na-reta", "10-um-produto-nulo"] },
      ],
      licoes: licoesAlgebra,
    },
    {
      curso: "trigonometria",
      caminho: "na-pratica",
      livro: "B09",
      obra: "Lumaro, Trigonometria na prática (Lumaro, 2026)",
      capitulos: [{ titulo: "O triângulo retângulo", licoes: ["01-o-seno-de-um-angulo"] }],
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
        { n: 1, partes: partes("Astrónomo e matemático indiano que escreveu as regras dos números negativos e do zero.") },
        { n: 2, partes: partes("Chamava às dívidas *negativos* e às fortunas *positivos*.") },
      ],
      imagens: [],
      corpo: [[{ n: 3, partes: partes("No seu livro de 628 lê-se que uma dívida menos zero é uma dívida.") }]],
      ver_tambem: ["reta-numerica", "ideia:somar-um-negativo"],
      ligacoes: [],
      onde: [{ curso: "algebra", caminho: "na-pratica", licao: "01-os-numeros-relativos", titulo: "Os números relativos" }],
    },
    "reta-numerica": {
      id: "reta-numerica",
      titulo: "A reta numérica",
      tipo: "objeto",
      datas: "séculos XVII a XIX",
      resumo: [{ n: 1, partes: partes("Uma reta em que cada ponto é um número: o zero ao meio, os positivos à direita e os negativos à esquerda.") }],
      imagens: [{ natureza: "desenho", legenda: partes("A reta de `-3` a `3`."), svg: '<svg viewBox="0 0 120 24" xmlns="http://www.w3.org/2000/svg"><line x1="4" y1="12" x2="116" y2="12" stroke="currentColor"/><circle cx="60" cy="12" r="3" fill="currentColor"/></svg>' }],
      corpo: [],
      ver_tambem: ["descartes", "brahmagupta"],
      ligacoes: [],
      onde: [
        { curso: "algebra", caminho: "na-pratica", licao: "01-os-numeros-relativos", titulo: "Os números relativos" },
        { curso: "algebra", caminho: "na-pratica", licao: "09-distancias-na-reta", titulo: "Distâncias na reta" },
      ],
    },
    euclides: {
      id: "euclides",
      titulo: "Euclides",
      tipo: "pessoa",
      datas: "c. 300 a.C.",
      resumo: [{ n: 1, partes: partes("Matemático grego de Alexandria, autor dos *Elementos*, onde o quadrado de uma soma é um desenho.") }],
      imagens: [],
      corpo: [],
      ver_tambem: ["pitagoras"],
      ligacoes: [],
      onde: [{ curso: "algebra", caminho: "na-pratica", licao: "07-o-quadrado-de-uma-soma", titulo: "O quadrado de uma soma" }],
    },
    "al-khwarizmi": {
      id: "al-khwarizmi",
      titulo: "Al-Khwarizmi",
      tipo: "pessoa",
      datas: "c. 780 – c. 850",
      resumo: [
        { n: 1, partes: partes("Matemático persa de Bagdade. O seu livro sobre completar e equilibrar deu o nome à álgebra.") },
        { n: 2, partes: partes("Do seu nome vem a palavra *algoritmo*.") },
      ],
      imagens: [],
      corpo: [],
      ver_tambem: ["ideia:fazer-o-mesmo-aos-dois-lados"],
      ligacoes: [],
      onde: [{ curso: "algebra", caminho: "na-pratica", licao: "08-desfazer-uma-subtracao", titulo: "Desfazer uma subtração" }],
    },
    descartes: {
      id: "descartes",
      titulo: "René Descartes",
      tipo: "pessoa",
      datas: "1596 – 1650",
      resumo: [{ n: 1, partes: partes("Filósofo e matemático francês que juntou a geometria e a álgebra com as coordenadas.") }],
      imagens: [],
      corpo: [],
      ver_tambem: ["reta-numerica"],
      ligacoes: [],
      onde: [{ curso: "algebra", caminho: "na-pratica", licao: "09-distancias-na-reta", titulo: "Distâncias na reta" }],
    },
    pitagoras: {
      id: "pitagoras",
      titulo: "Pitágoras",
      tipo: "pessoa",
      datas: "c. 570 – c. 495 a.C.",
      resumo: [{ n: 1, partes: partes("Sábio grego de Samos a quem se atribui a relação entre os lados de um triângulo retângulo.") }],
      imagens: [],
      corpo: [],
      ver_tambem: ["euclides"],
      ligacoes: [],
      onde: [{ curso: "trigonometria", caminho: "na-pratica", licao: "01-o-seno-de-um-angulo", titulo: "O seno de um ângulo" }],
    },
  },
};
