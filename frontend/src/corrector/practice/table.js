// The practice table: the authored exercises, each chosen to provoke one slip,
// in a fixed order. The table is the one the service carries for its own
// checks (app/practice/exercises.json), read here at build time so that the
// page and the engine never disagree about an exercise; the first exercise
// of each slip comes first, the others follow it in the order written.
//
// An exercise record as the screens read it:
//   id, slip, task {en, pt-BR} (the authored instruction),
//   kind: "point" (answered by marking a point on the axes), "slope" (the
//   slope through two points), "system", "inequality", "vertex" or "line"
//   (an equation or a calculation written line by line),
//   line (the statement, in Portuguese school notation), system (its two
//   equations), and the practice reference a page made for it carries.
import table from "../../../../app/practice/exercises.json";
import { offerPractice } from "../pages/offers.js";

// A slip is offered for practice only when it has this many exercises; a
// practice route is accepted for a slip with at least one.
export const OFFERED_AT = 3;

const VERTEX_SLIPS = ["vertex-sign", "parabola-upside-down"];
const REFERENCE_KEYS = ["point", "points", "system", "equation", "facts"];

function kindOf(entry) {
  if (typeof entry.point === "string") return "point";
  if (Array.isArray(entry.points)) return "slope";
  if (Array.isArray(entry.system)) return "system";
  if (typeof entry.problem === "string") return "inequality";
  if (VERTEX_SLIPS.includes(entry.slip)) return "vertex";
  return "line";
}

function lineOf(entry) {
  if (typeof entry.point === "string") return entry.point;
  if (Array.isArray(entry.points)) return entry.points.join("   ");
  if (Array.isArray(entry.system)) return entry.system.join("   ");
  return entry.equation ?? entry.problem ?? "";
}

// What a page made for the exercise sends as `practice`: the slip, the
// exercise and what the marker needs of it (its point, two points, system,
// or equation with its facts).
function referenceOf(entry) {
  const reference = { slip: entry.slip, exercise: entry.exercise };
  for (const key of REFERENCE_KEYS) if (entry[key] !== undefined) reference[key] = entry[key];
  return reference;
}

export function exerciseRecord(entry) {
  return Object.freeze({
    id: entry.exercise,
    slip: entry.slip,
    task: entry.task,
    kind: kindOf(entry),
    line: lineOf(entry),
    system: Array.isArray(entry.system) ? entry.system : null,
    reference: referenceOf(entry),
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

// The exercise's instruction in a language ("pt…" reads the Portuguese).
export function taskIn(exercise, locale) {
  const task = exercise?.task ?? {};
  return (String(locale ?? "").startsWith("pt") ? task["pt-BR"] : task.en) ?? task.en ?? "";
}

// Exercises answered by drawing on the axes.
export const isDrawn = (exercise) => exercise?.kind === "point";

// A number and the unit after it stay on one line in a word problem.
const UNIT = /(\d) (km|m²|m³|m|dm²|dm|cm²|cm|mm|kg|g|l|h|min|horas?|dias?|anos?|minutos?|metros?)(?![\p{L}\d])/gu;
export const keepUnits = (text) => String(text ?? "").replace(UNIT, "$1\u00a0$2");
