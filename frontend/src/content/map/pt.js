// O mapa das ideias em português: o resumo, as ideias, os mosaicos e a busca.
import { centres, COURSES, indexOf, loadersOf, tileOf } from "./build.js";
import points from "./points-pt.js";

const TITLES = { "pre-algebra": "Pré-álgebra", algebra: "Álgebra", geometria: "Geometria", trigonometria: "Trigonometria", logica: "Lógica", "pre-calculo": "Pré-cálculo", calculo: "Cálculo", probabilidades: "Probabilidades", estatistica: "Estatística", "matematica-discreta": "Matemática discreta" };

export const ideias = loadersOf(import.meta.glob("../ideas/pt/*.js", { import: "default" }));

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
      { id: "numeros-relativos", nome: "Números relativos", curso: "algebra", n: 1 },
      { id: "prioridade-das-operacoes", nome: "Prioridade das operações", curso: "algebra", n: 1 },
      { id: "expressoes-algebricas", nome: "Expressões algébricas", curso: "algebra", n: 1 },
      { id: "equacoes-do-1-grau", nome: "Equações do 1.º grau", curso: "algebra", n: 1 },
      { id: "equacoes-do-2-grau", nome: "Equações do 2.º grau", curso: "algebra", n: 1 },
      { id: "os-elementos", nome: "Os Elementos de Euclides", curso: "geometria", n: 1 },
    ],
};
