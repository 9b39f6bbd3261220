// The practice table: the authored exercises, each chosen to provoke one slip,
// in a fixed order (groups "P01" to "P88", each of one slip, the groups in
// the order the slip finder first meets their slips). The table is the one
// the service carries for its own checks (app/practice/exercises.json), read
// here at build time so that the page and the engine never disagree about an
// exercise.
//
// A row of the table: id, slip, ask (the instruction, in the practice words'
// Portuguese), line (the statement, in Portuguese school notation) and, by
// kind, form (the target form), words (a word problem, shown instead of the
// line), system (its two equations), point (the answer is the point of the
// line), points (the two points of a slope), draw (answered on the axes),
// graph (draw the line's graph), vertex, triangle {across, up (the drawing's
// proportions), sides {long, up, across} (labels), angle}; answer is the
// right answer the service's tests mark.
//
// An exercise record as the screens read it: the row's fields, its kind
// ("point", "slope", "system", "graph", "parabola", "vertex", "triangle",
// "words" or "line"), whether it is drawn, and the practice reference a page
// made for it carries.
import table from "../../../../app/practice/exercises.json";
import { offerPractice } from "../pages/offers.js";

// A slip is offered for practice only when it has this many exercises; a
// practice route is accepted for a slip with at least one.
export const OFFERED_AT = 3;

const MOST_FACTS = 4;

function kindOf(entry) {
  if (entry.point === true) return "point";
  if (Array.isArray(entry.points)) return "slope";
  if (Array.isArray(entry.system)) return "system";
  if (entry.triangle && typeof entry.triangle === "object") return "triangle";
  if (entry.graph === true) return /\^2/.test(entry.line ?? "") ? "parabola" : "graph";
  if (entry.vertex === true) return "vertex";
  if (typeof entry.words === "string") return "words";
  return "line";
}

// A label of letters only ("x", "α") is what the triangle asks for; a number
// or an angle in degrees is given.
const isLetter = (label) => typeof label === "string" && /^\p{L}+$/u.test(label);
const label = (value) => (typeof value === "string" ? value : null);

// The facts of a triangle: its line, the ratios of the angle when exactly one
// of the angle and the labelled sides is a letter, and the sides' relation
// when exactly one of three sides is; no repeats, four at most.
export function triangleFacts(entry) {
  const triangle = entry?.triangle ?? {};
  const sides = triangle.sides ?? {};
  const [angle, long, up, across] = [label(triangle.angle), label(sides.long), label(sides.up), label(sides.across)];
  const facts = [entry.line];
  if (angle !== null && [angle, long, up, across].filter(isLetter).length === 1) {
    if (up !== null && long !== null) facts.push(`sen${angle}=${up}/${long}`);
    if (across !== null && long !== null) facts.push(`cos${angle}=${across}/${long}`);
    if (up !== null && across !== null) facts.push(`tg${angle}=${up}/${across}`);
  }
  if (long !== null && up !== null && across !== null && [long, up, across].filter(isLetter).length === 1) facts.push(`${long}^2=${across}^2+${up}^2`);
  return [...new Set(facts)].slice(0, MOST_FACTS);
}

// What a page made for the exercise sends as `practice`: the slip, the
// exercise and what the marker needs of it (its point, two points, system,
// or equation with a triangle's facts).
function referenceOf(entry, kind) {
  const reference = { slip: entry.slip, exercise: entry.id };
  if (kind === "point") reference.point = entry.line;
  else if (kind === "slope") reference.points = entry.points;
  else if (kind === "triangle") Object.assign(reference, { equation: entry.line, facts: triangleFacts(entry) });
  else if (kind === "system") reference.system = entry.system;
  else if (["graph", "parabola", "vertex", "words"].includes(kind)) reference.equation = entry.line;
  return reference;
}

export function exerciseRecord(entry) {
  const kind = kindOf(entry);
  return Object.freeze({
    id: entry.id,
    slip: entry.slip,
    ask: entry.ask ?? "",
    line: entry.line ?? "",
    form: typeof entry.form === "string" ? entry.form : null,
    words: typeof entry.words === "string" ? entry.words : null,
    system: Array.isArray(entry.system) ? entry.system : null,
    triangle: kind === "triangle" ? entry.triangle : null,
    kind,
    drawn: entry.draw === true,
    reference: referenceOf(entry, kind),
  });
}

export const EXERCISES = Object.freeze((table.exercises ?? []).map(exerciseRecord));

const bySlip = new Map();
for (const exercise of EXERCISES) {
  if (!bySlip.has(exercise.slip)) bySlip.set(exercise.slip, []);
  bySlip.get(exercise.slip).push(exercise);
}

// The exercises of a slip, in table order (none for an unknown slip).
export function exercisesOf(slip, exercises = EXERCISES) {
  if (exercises === EXERCISES) return bySlip.get(slip) ?? [];
  return exercises.filter((exercise) => exercise.slip === slip);
}

export function exerciseNamed(slip, id, exercises = EXERCISES) {
  return exercisesOf(slip, exercises).find((exercise) => exercise.id === id) ?? null;
}

// Slips that a practice route may name, and slips offered for practice.
export const PRACTICE_SLIPS = Object.freeze([...bySlip.keys()]);
export const isOffered = (slip, exercises = EXERCISES) => exercisesOf(slip, exercises).length >= OFFERED_AT;

// The explanation of a slip offers its practice when the table offers it.
offerPractice((slip) => (isOffered(slip) ? exercisesOf(slip).length : 0));

// The reference a page for {slip, exercise} carries: the table's whole
// reference when it knows the exercise, else the two names as they came.
export function practiceReference(named, exercises = EXERCISES) {
  if (!named || typeof named.slip !== "string" || typeof named.exercise !== "string") return null;
  return exerciseNamed(named.slip, named.exercise, exercises)?.reference ?? { slip: named.slip, exercise: named.exercise };
}

// The exercise's instruction in the words of a table (the Portuguese of the
// row where the table has no words for it).
export const askIn = (exercise, practiceWords) => practiceWords?.asks?.[exercise?.ask] ?? exercise?.ask ?? "";

// The word problem in the words of a table, by the exercise's id (the
// Portuguese of the row where the table has none).
export const wordsIn = (exercise, practiceWords) => practiceWords?.problems?.[exercise?.id] ?? exercise?.words ?? "";

// Exercises answered by drawing on the axes.
export const isDrawn = (exercise) => exercise?.drawn === true;

// A number and the unit after it stay on one line in a word problem.
const UNIT = /(\d) (km|m²|m³|m|dm²|dm|cm²|cm|mm|kg|g|l|h|min|horas?|dias?|anos?|minutos?|metros?)(?![\p{L}\d])/gu;
export const keepUnits = (text) => String(text ?? "").replace(UNIT, "$1\u00a0$2");
