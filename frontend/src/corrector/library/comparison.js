// The proposition comparison: its content module per language (three
// translations of one proposition and the steps of its proof), the triangle
// the learner drags with its angles summed live, its corners cut off and laid
// side by side on a straight line, and the lines the proof adds.
import { isEnglish } from "./catalogue.js";
import { markupPieces } from "./text.js";

// The books that carry the proposition, and so the comparison.
export const COMPARED_BOOKS = Object.freeze(["b44", "b30", "b33"]);
// What each step of the proof adds to the drawing, in order.
export const PROOF_STEPS = Object.freeze(["triangulo", "prolonga", "paralela", "alternos", "correspondentes", "soma"]);
// The triangle's angles at first, in degrees.
export const START_ANGLES = Object.freeze([67, 62, 51]);
// No corner may close below this, so the triangle never folds flat.
export const SMALLEST_ANGLE = 8;

const loaders = {
  pt: () => import("../../content/books/comparacao/pt.js"),
  en: () => import("../../content/books/comparacao/en.js"),
};

let loading = null;
export function loadComparison(english = isEnglish()) {
  if (!loading) {
    loading = loaders[english ? "en" : "pt"]().then((module) => module.default);
    loading.catch(() => (loading = null));
  }
  return loading;
}

const DEG = Math.PI / 180;
const sub = (p, q) => ({ x: p.x - q.x, y: p.y - q.y });
const length = (v) => Math.hypot(v.x, v.y);
const unit = (v) => {
  const l = length(v) || 1;
  return { x: v.x / l, y: v.y / l };
};
const along = (p, v, t) => ({ x: p.x + v.x * t, y: p.y + v.y * t });

// The triangle with angles a at A and b at B, drawn as the proof draws it:
// the side BC on a horizontal base of length `base` from `left` (B), A above
// it (the drawing's y grows downwards), so that BC produced runs on to the
// right and the parallel through C rises beside the triangle.
export function triangleOf(a, b, { left = { x: 40, y: 270 }, base = 260 } = {}) {
  const B = { ...left };
  const C = { x: left.x + base, y: left.y };
  const side = (base * Math.sin((180 - a - b) * DEG)) / Math.sin(a * DEG);
  const A = { x: B.x + side * Math.cos(b * DEG), y: B.y - side * Math.sin(b * DEG) };
  return { A, B, C };
}

// The angle at `at` between the rays to p and q, in degrees.
export function angleAt(at, p, q) {
  const u = sub(p, at);
  const v = sub(q, at);
  const cos = (u.x * v.x + u.y * v.y) / ((length(u) || 1) * (length(v) || 1));
  return Math.acos(Math.max(-1, Math.min(1, cos))) / DEG;
}

// The three angles in whole degrees as the sum shows them: A and B rounded,
// C what the two leave of 180 (the rounding never shows a sum of 179 or 181).
export function shownAngles({ A, B, C }) {
  const a = Math.round(angleAt(A, B, C));
  const b = Math.round(angleAt(B, C, A));
  return [a, b, 180 - a - b];
}

// The triangle with the vertex `which` moved to `to`, kept inside `box`
// ({width, height}, with a margin); a move that would close a corner below
// the smallest angle, or turn the triangle over, leaves it as it was.
export function moved(triangle, which, to, box, margin = 16) {
  const point = { x: Math.max(margin, Math.min(box.width - margin, to.x)), y: Math.max(margin, Math.min(box.height - margin, to.y)) };
  const next = { ...triangle, [which]: point };
  const { A, B, C } = next;
  const turn = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
  const angles = [angleAt(A, B, C), angleAt(B, C, A), angleAt(C, A, B)];
  if (turn >= 0 || angles.some((angle) => angle < SMALLEST_ANGLE)) return triangle;
  return next;
}

const direction = (from, to) => Math.atan2(to.y - from.y, to.x - from.x);
const normalise = (angle) => {
  let out = angle;
  while (out <= -Math.PI) out += 2 * Math.PI;
  while (out > Math.PI) out -= 2 * Math.PI;
  return out;
};

// The corner at `at` between the rays to p and q as a sector of radius r:
// where it starts (the ray from which it opens clockwise on the screen), how
// wide it is, and its outline.
export function corner(at, p, q, r) {
  const first = direction(at, p);
  const delta = normalise(direction(at, q) - first);
  const start = delta >= 0 ? first : first + delta;
  const span = Math.abs(delta);
  const end = start + span;
  const x1 = at.x + r * Math.cos(start);
  const y1 = at.y + r * Math.sin(start);
  const x2 = at.x + r * Math.cos(end);
  const y2 = at.y + r * Math.sin(end);
  const path = `M${round(at.x)} ${round(at.y)} L${round(x1)} ${round(y1)} A${r} ${r} 0 0 1 ${round(x2)} ${round(y2)} Z`;
  return { start, span, path };
}

const round = (value) => Math.round(value * 100) / 100;

// The three corners of the triangle, and where each goes when they are cut
// off: side by side above a straight line at `at`, A from the left, then B,
// then C, filling the half turn. Each answers the turn (degrees) and shift
// that take it from its vertex to its place on the line.
export function corners({ A, B, C }, r, at) {
  const list = [
    { name: "A", vertex: A, ...corner(A, B, C, r) },
    { name: "B", vertex: B, ...corner(B, C, A, r) },
    { name: "C", vertex: C, ...corner(C, A, B, r) },
  ];
  let from = -Math.PI;
  return list.map((piece) => {
    const out = { ...piece, turn: (from - piece.start) / DEG, shift: { x: at.x - piece.vertex.x, y: at.y - piece.vertex.y } };
    from += piece.span;
    return out;
  });
}

// What the proof has drawn by step `step` (0 for the first): the side BC
// produced to D, the parallel CE through C, and the two angles at C that
// equal the corners A and B. Each line runs `reach` from C; in a drawing of
// size `box` it ends `margin` inside the box where it would run out of it,
// though never nearer C than SHORTEST.
const SHORTEST = 30;
export function proofLines({ A, B, C }, step, reach = 110, box = null, margin = 16) {
  const shown = (name) => PROOF_STEPS.indexOf(name) <= step;
  const room = (v) => {
    const axis = (p, d, size) => (d > 1e-9 ? (size - p) / d : d < -1e-9 ? -p / d : Infinity);
    return Math.min(axis(C.x, v.x, box.width), axis(C.y, v.y, box.height));
  };
  const length = (v) => (box ? Math.max(SHORTEST, Math.min(reach, room(v) - margin)) : reach);
  const toD = unit(sub(C, B));
  const toE = unit(sub(A, B));
  const D = along(C, toD, length(toD));
  const E = along(C, toE, length(toE));
  return {
    D: shown("prolonga") ? D : null,
    E: shown("paralela") ? E : null,
    alternate: shown("alternos") ? corner(C, A, E, 34).path : null,
    corresponding: shown("correspondentes") ? corner(C, E, D, 34).path : null,
    whole: shown("soma"),
  };
}

// The authoring faults of a comparison module: three translations, one of
// each book that carries the proposition, with their texts and the licence
// they are quoted under, and the steps of the proof in order.
export function comparisonFaults(module) {
  const faults = [];
  const texts = (text, where) => {
    if (typeof text !== "string" || !text.trim()) faults.push(`${where}: has no text.`);
    else if ((text.match(/\$/g) ?? []).length % 2 !== 0 || markupPieces(text).length === 0) faults.push(`${where}: its markup is not closed.`);
  };
  if (typeof module?.proposicao !== "string" || typeof module?.titulo !== "string") faults.push("the comparison has no proposition or title.");
  const books = (module?.traducoes ?? []).map((entry) => entry?.livro);
  if (JSON.stringify([...books].sort()) !== JSON.stringify([...COMPARED_BOOKS].sort())) faults.push(`the translations are of ${books.join(", ")}, not one of each of ${COMPARED_BOOKS.join(", ")}.`);
  for (const [at, entry] of (module?.traducoes ?? []).entries()) {
    const where = `translation ${at + 1}`;
    texts(entry?.texto, where);
    for (const field of ["capitulo", "bloco", "tradutor", "ano", "obra", "licenca"]) if (typeof entry?.[field] !== "string" || !entry[field]) faults.push(`${where}: "${field}" is not a text.`);
  }
  const steps = (module?.passos ?? []).map((step) => step?.mostra);
  if (JSON.stringify(steps) !== JSON.stringify(PROOF_STEPS)) faults.push(`the steps show ${steps.join(", ")}, not ${PROOF_STEPS.join(", ")}.`);
  for (const [at, step] of (module?.passos ?? []).entries()) texts(step?.texto, `step ${at + 1}`);
  return faults;
}
