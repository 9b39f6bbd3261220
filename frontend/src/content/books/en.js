// The catalogue of the books in English: the books in order, the loader of
// each chapter, and the places in the books where each lesson's subject is taught.
export const livros = [
  {
    id: "b23",
    titulo: "Equations, Step by Step",
    original: "Equações, passo a passo",
    autores: ["The Lumaro team"],
    traducao: "",
    licenca: null,
    atribuicao: null,
    credito: null,
    capitulos: [
      {
        ficheiro: "01",
        id: "i",
        numero: "1",
        titulo: "Linear equations",
        artigos: ["1", "3"],
        titulos: [
          ["i.2.2", "2", "Solve 3x + 4 = 19."],
          ["i.3.2", "3", "Solve 5x − 3 = 2x + 9."],
          ["i.5.3", "1", "2x + 6 = 14"],
          ["i.5.4", "2", "4x − 5 = 11"],
          ["i.5.5", "3", "2(x + 3) = 14"],
        ],
        voz: false,
        margem: true,
      },
      {
        ficheiro: "02",
        id: "ii",
        numero: "2",
        titulo: "Quadratic equations",
        artigos: ["4", "5"],
        titulos: [
          ["ii.1.3", "4", "Solve x² − 9 = 0."],
          ["ii.2.5", "5", "Solve x² − 5x + 6 = 0."],
          ["ii.3.3", "4", "x² − 16 = 0"],
          ["ii.3.4", "5", "x² + 2x = 0"],
        ],
        voz: false,
        margem: true,
      },
      {
        ficheiro: "03",
        id: "iii",
        numero: "3",
        titulo: "Systems of two equations",
        artigos: ["6", "7"],
        titulos: [
          ["iii.1.3", "6", "Two numbers add up to 10 and differ by 2."],
          ["iii.2.3", "7", "Solve the system y = 2x and x + y = 9."],
          ["iii.3.3", "6", "Solve x + 2x = 12."],
          ["iii.3.4", "7", "Solve the system x + y = 7 and x − y = 1."],
        ],
        voz: false,
        margem: true,
      },
    ],
  },
  {
    id: "b24",
    titulo: "The Balance and the Numbers",
    original: "The Balance and the Numbers",
    autores: ["Ana Ribeiro", "Tomás Vieira"],
    traducao: "",
    licenca: "CC BY 4.0",
    atribuicao: "\"The Balance and the Numbers\", by Ana Ribeiro and Tomás Vieira, under the CC BY 4.0 licence.",
    credito: "From the open textbook \"The Balance and the Numbers\". This edition carries changes: new examples and exercises checked by Lumaro.",
    capitulos: [
      {
        ficheiro: "01",
        id: "i",
        numero: "1",
        titulo: "The balance",
        artigos: ["1", "2"],
        titulos: [
          ["i.1.3", "1", "Solve x plus seven equals twelve."],
          ["i.2.2", "2", "Solve twice x equals eighteen."],
          ["i.3.3", "1", "x + 4 = 10"],
          ["i.3.4", "2", "3x = 21"],
        ],
        voz: true,
        margem: true,
      },
      {
        ficheiro: "02",
        id: "ii",
        numero: "2",
        titulo: "Squares",
        artigos: ["3", "3"],
        titulos: [["ii.2.3", "3", "x² = 25"]],
        voz: false,
        margem: true,
      },
      {
        ficheiro: "03",
        id: "iii",
        numero: "3",
        titulo: "Two unknowns",
        artigos: ["4", "4"],
        titulos: [["iii.2.3", "4", "2x = 10"]],
        voz: false,
        margem: true,
      },
    ],
  },
];

export const capitulos = {
  "b23/01": () => import("./en/b23/01.js"),
  "b23/02": () => import("./en/b23/02.js"),
  "b23/03": () => import("./en/b23/03.js"),
  "b24/01": () => import("./en/b24/01.js"),
  "b24/02": () => import("./en/b24/02.js"),
  "b24/03": () => import("./en/b24/03.js"),
};

export const aprendido = {
  "algebra/pelos-problemas/05-as-equacoes": [
    { livro: "b23", capitulo: "01", bloco: "i.2.2", ideias: ["fazer-o-mesmo-aos-dois-lados"] },
    { livro: "b24", capitulo: "01", bloco: "i.1.3", cenas: ["balanca"] },
  ],
  "algebra/na-pratica/equacoes-do-2-grau": [{ livro: "b23", capitulo: "02", bloco: "ii.2.3" }],
};
