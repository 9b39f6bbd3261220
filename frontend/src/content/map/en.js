// The map of ideas in English: the summary, the ideas, the tiles and the search.
import { centres, COURSES, indexOf, loadersOf, tileOf } from "./build.js";
import points from "./points-en.js";

const TITLES = { "pre-algebra": "Pre-algebra", algebra: "Algebra", geometria: "Geometry", trigonometria: "Trigonometry", logica: "Logic", "pre-calculo": "Pre-calculus", calculo: "Calculus", probabilidades: "Probability", estatistica: "Statistics", "matematica-discreta": "Discrete mathematics" };

export const ideias = loadersOf(import.meta.glob("../ideas/en/*.js", { import: "default" }));

// The tiles that hold ideas; each loads the points of the map once.
export const TILE_KEYS = ["0_-2", "0_-1", "1_-2", "1_-1"];
export const mosaicos = Object.fromEntries(TILE_KEYS.map((key) => [key, () => points().then(({ pontos, fios }) => tileOf(key, pontos, fios))]));

export const busca = () => indexOf(ideias);

export const resumo = {
  cursos: COURSES.map((id) => ({ id, titulo: TITLES[id], n: id === "algebra" ? 5 : id === "geometria" ? 1 : 0, breve: "" })),
  entre: [],
  ideias: 6,
  ligacoes: 5,
  centros: centres(),
  temas: [
      { id: "numeros-relativos", nome: "Negative numbers", curso: "algebra", n: 1 },
      { id: "prioridade-das-operacoes", nome: "Order of operations", curso: "algebra", n: 1 },
      { id: "expressoes-algebricas", nome: "Algebraic expressions", curso: "algebra", n: 1 },
      { id: "equacoes-do-1-grau", nome: "First-degree equations", curso: "algebra", n: 1 },
      { id: "equacoes-do-2-grau", nome: "Quadratic equations", curso: "algebra", n: 1 },
      { id: "os-elementos", nome: "Euclid's Elements", curso: "geometria", n: 1 },
    ],
};
