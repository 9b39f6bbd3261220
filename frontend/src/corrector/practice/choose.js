// Which exercise comes next, and which slips are left to practise: pure
// functions of the table and of the learner's pages (the summaries of
// `list_page_markings`, each with `updatedAt`, `verdict`, `practice` and
// `slips`).
import { CLEAN_CODES, sortPages } from "../pages/list.js";
import { EXERCISES, exercisesOf, isOffered } from "./table.js";

export const RECENT_MS = 14 * 86_400_000;

const time = (page) => {
  const parsed = Date.parse(page?.updatedAt ?? "");
  return Number.isFinite(parsed) ? parsed : 0;
};

// A practised page counts as done when it answers an exercise and its
// verdict holds.
export const isDone = (page) => Boolean(page?.practice && typeof page.practice === "object") && CLEAN_CODES.includes(page?.verdict?.code);

// The next exercise of a slip: the one after the exercise of the learner's
// most recently changed page that practised this slip (wrapping round to the
// first), or the first when no page did. Answers {exercise, index, count},
// or null for a slip without exercises.
export function nextExercise(slip, pages, exercises = EXERCISES) {
  const list = exercisesOf(slip, exercises);
  if (list.length === 0) return null;
  const latest = sortPages(pages ?? []).find((page) => page?.practice?.slip === slip);
  const at = latest ? list.findIndex((exercise) => exercise.id === latest.practice.exercise) : -1;
  const index = at < 0 ? 0 : (at + 1) % list.length;
  return { exercise: list[index], index, count: list.length };
}

// One exercise of a slip, named by its id, to try again: {exercise, index,
// count}, or null when the slip has no such exercise.
export function namedExercise(slip, id, exercises = EXERCISES) {
  const list = exercisesOf(slip, exercises);
  const index = list.findIndex((exercise) => exercise.id === id);
  return index < 0 ? null : { exercise: list[index], index, count: list.length };
}

// The exercise of a theme lesson: the first of its exercises without a done
// page, else the first again.
export function lessonExercise(named, pages, exercises = EXERCISES) {
  const list = (named ?? []).map(({ slip, exercise }) => exercisesOf(slip, exercises).find((entry) => entry.id === exercise)).filter(Boolean);
  if (list.length === 0) return null;
  const done = new Set((pages ?? []).filter(isDone).map((page) => `${page.practice.slip}/${page.practice.exercise}`));
  const at = list.findIndex((exercise) => !done.has(`${exercise.slip}/${exercise.id}`));
  const index = at < 0 ? 0 : at;
  return { exercise: list[index], index, count: list.length };
}

// The slips to practise: those the pages of the last 14 days list, each with
// the number of such pages and the latest of them, left out when it cannot
// be practised or a done practice page of that slip is newer than that
// latest page; most pages first, then the newest.
export function slipsToPractise(pages, now = Date.now(), exercises = EXERCISES) {
  const found = new Map();
  for (const page of pages ?? []) {
    const at = time(page);
    if (now - at > RECENT_MS || !Array.isArray(page?.slips)) continue;
    for (const slip of new Set(page.slips.filter((kind) => typeof kind === "string"))) {
      const entry = found.get(slip) ?? { slip, pages: 0, latest: 0 };
      entry.pages += 1;
      entry.latest = Math.max(entry.latest, at);
      found.set(slip, entry);
    }
  }
  const practisedAt = new Map();
  for (const page of pages ?? []) {
    if (!isDone(page)) continue;
    const slip = page.practice.slip;
    practisedAt.set(slip, Math.max(practisedAt.get(slip) ?? 0, time(page)));
  }
  return [...found.values()]
    .filter((entry) => isOffered(entry.slip, exercises) && !((practisedAt.get(entry.slip) ?? -Infinity) > entry.latest))
    .sort((a, b) => b.pages - a.pages || b.latest - a.latest);
}

// The slip a marked page offers practice for: the slip of the line its
// verdict points at, else the first slip of its lines; only one that is
// offered for practice.
export function pageSlip(marking, exercises = EXERCISES) {
  const lines = (marking?.exercises ?? []).flatMap((exercise) => (Array.isArray(exercise?.lines) ? exercise.lines : []));
  const verdict = marking?.verdict;
  const pointed = Number.isInteger(verdict?.exercise) && Number.isInteger(verdict?.line) ? marking.exercises?.[verdict.exercise]?.lines?.[verdict.line] : null;
  const kinds = [pointed, ...lines].map((line) => line?.mark?.slip?.kind).filter((kind) => typeof kind === "string");
  return kinds.find((kind) => isOffered(kind, exercises)) ?? null;
}
