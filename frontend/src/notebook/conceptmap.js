// The concept map behind "Explore the wider ideas": the ideas one accepted
// polynomial touches (its forms, roots, turning point, graph, evaluation, the
// parameter and the number domain) and how each leads to another. Pure: the
// lens draws what this answers, in the units of a 640 by 330 drawing.
import { rationalText } from "./rational.js";

export const MAP_SIZE = { width: 640, height: 330 };

// Where each idea sits, and the lens that shows it.
const PLACES = {
  parameter: { x: 100, y: 36, lens: null },
  definition: { x: 320, y: 36, lens: "forms" },
  domain: { x: 545, y: 300, lens: "roots" },
  expanded: { x: 110, y: 132, lens: "forms" },
  completedSquare: { x: 320, y: 132, lens: "geometry" },
  factored: { x: 530, y: 132, lens: "forms" },
  evaluation: { x: 110, y: 228, lens: "graph" },
  vertex: { x: 320, y: 228, lens: "geometry" },
  roots: { x: 530, y: 228, lens: "roots" },
  graph: { x: 320, y: 300, lens: "graph" },
};

// The links, from idea to idea, each named by its word key.
const LINKS = [
  ["definition", "expanded", "coefficients"],
  ["definition", "completedSquare", null],
  ["definition", "factored", null],
  ["completedSquare", "vertex", "locates"],
  ["factored", "roots", "zeros"],
  ["domain", "roots", "decides"],
  ["roots", "graph", "crossings"],
  ["vertex", "graph", "turns"],
  ["evaluation", "graph", "height"],
  ["parameter", "definition", "moves"],
];

// { nodes: [{ id, x, y, lens, detail }], links: [{ from, to, word }] } for a
// result; ideas the result does not have (a turning point of a line, a
// completed square of a constant, an evaluation never asked) are left out,
// with their links.
export function conceptMap(result, evaluation = null) {
  if (!result) return { nodes: [], links: [] };
  const forms = result.forms || {};
  const realRoots = (result.roots || []).filter((root) => Number(root.imaginary || 0) === 0);
  const shown = {
    parameter: result.dependsOnC !== false,
    definition: true,
    domain: true,
    expanded: true,
    completedSquare: Boolean(forms.completedSquare),
    factored: Boolean(forms.factored),
    evaluation: Boolean(evaluation?.argument && evaluation?.value),
    vertex: Boolean(result.vertex),
    roots: true,
    graph: true,
  };
  const detail = {
    parameter: result.parameter ? `c = ${rationalText(result.parameter)}` : null,
    domain: result.domain === "complex" ? "ℂ" : "ℝ",
    vertex: result.vertex ? `(${rationalText(result.vertex.x)}, ${rationalText(result.vertex.y)})` : null,
    evaluation: shown.evaluation ? `p(${rationalText(evaluation.argument)}) = ${rationalText(evaluation.value)}` : null,
    roots: result.rootSet === "all" ? "∀x" : String((result.domain === "complex" ? result.roots || [] : realRoots).length),
  };
  const nodes = Object.entries(PLACES)
    .filter(([id]) => shown[id])
    .map(([id, place]) => ({ id, x: place.x, y: place.y, lens: place.lens, detail: detail[id] ?? null }));
  const links = LINKS.filter(([from, to]) => shown[from] && shown[to]).map(([from, to, word]) => ({ from, to, word }));
  return { nodes, links };
}
