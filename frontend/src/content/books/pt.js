// O catálogo dos livros em português: os livros por ordem, o carregador de
// cada capítulo e os lugares dos livros onde se ensina o assunto de cada lição.
export const livros = [
  {
    id: "b23",
    titulo: "Equações, passo a passo",
    original: "Equações, passo a passo",
    autores: ["Equipa Lumaro"],
    traducao: "Tradução: equipa Lumaro",
    licenca: null,
    atribuicao: null,
    credito: null,
    capitulos: [
      {
        ficheiro: "01",
        id: "i",
        numero: "1",
        titulo: "Equações do 1.º grau",
        artigos: ["1", "3"],
        titulos: [
          ["i.2.2", "2", "Resolve 3x + 4 = 19."],
          ["i.3.2", "3", "Resolve 5x − 3 = 2x + 9."],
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
        titulo: "Equações do 2.º grau",
        artigos: ["4", "5"],
        titulos: [
          ["ii.1.3", "4", "Resolve x² − 9 = 0."],
          ["ii.2.5", "5", "Resolve x² − 5x + 6 = 0."],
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
        titulo: "Sistemas de duas equações",
        artigos: ["6", "7"],
        titulos: [
          ["iii.1.3", "6", "A soma de dois números é 10 e a diferença é 2."],
          ["iii.2.3", "7", "Resolve o sistema y = 2x e x + y = 9."],
          ["iii.3.3", "6", "Resolve x + 2x = 12."],
          ["iii.3.4", "7", "Resolve o sistema x + y = 7 e x − y = 1."],
        ],
        voz: false,
        margem: true,
      },
    ],
  },
  {
    id: "b24",
    titulo: "A balança e os números",
    original: "The Balance and the Numbers",
    autores: ["Ana Ribeiro", "Tomás Vieira"],
    traducao: "Tradução: equipa Lumaro",
    licenca: "CC BY 4.0",
    atribuicao: "«The Balance and the Numbers», de Ana Ribeiro e Tomás Vieira, sob a licença CC BY 4.0.",
    credito: "Traduzido do livro aberto «The Balance and the Numbers». A tradução tem alterações: exemplos novos e exercícios conferidos pela Lumaro.",
    capitulos: [
      {
        ficheiro: "01",
        id: "i",
        numero: "1",
        titulo: "A balança",
        artigos: ["1", "2"],
        titulos: [
          ["i.1.3", "1", "Resolve x mais sete igual a doze."],
          ["i.2.2", "2", "Resolve duas vezes x igual a dezoito."],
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
        titulo: "Quadrados",
        artigos: ["3", "3"],
        titulos: [["ii.2.3", "3", "x² = 25"]],
        voz: false,
        margem: true,
      },
      {
        ficheiro: "03",
        id: "iii",
        numero: "3",
        titulo: "Duas incógnitas",
        artigos: ["4", "4"],
        titulos: [["iii.2.3", "4", "2x = 10"]],
        voz: false,
        margem: true,
      },
    ],
  },
];

export const capitulos = {
  "b23/01": () => import("./pt/b23/01.js"),
  "b23/02": () => import("./pt/b23/02.js"),
  "b23/03": () => import("./pt/b23/03.js"),
  "b24/01": () => import("./pt/b24/01.js"),
  "b24/02": () => import("./pt/b24/02.js"),
  "b24/03": () => import("./pt/b24/03.js"),
};

export const aprendido = {
  "algebra/pelos-problemas/05-as-equacoes": [
    { livro: "b23", capitulo: "01", bloco: "i.2.2", ideias: ["fazer-o-mesmo-aos-dois-lados"] },
    { livro: "b24", capitulo: "01", bloco: "i.1.3", cenas: ["balanca"] },
  ],
  "algebra/na-pratica/equacoes-do-2-grau": [{ livro: "b23", capitulo: "02", bloco: "ii.2.3" }],
};
