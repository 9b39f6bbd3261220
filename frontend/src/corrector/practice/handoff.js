// The practice a photograph about to be taken answers. The practice screen
// notes it before it opens the photograph flow; the flow takes it once the
// picture is kept and writes it beside the new page ("lumaro-practice-pages"),
// so that the page is marked as that exercise.
import { readJson, writeJson } from "../shell/storage.js";

export const PRACTICE_PAGES = "lumaro-practice-pages";

let pending = null;

export function notePhotoPractice(reference) {
  pending = reference && typeof reference === "object" ? { slip: reference.slip, exercise: reference.exercise } : null;
}

// The noted practice, once: a later photograph answers no exercise.
export function takePhotoPractice() {
  const noted = pending;
  pending = null;
  return noted;
}

// Notes that a page answers an exercise.
export function recordPracticePage(notebookId, practice, storage) {
  if (!notebookId || !practice?.slip || !practice?.exercise) return;
  const pages = readJson(PRACTICE_PAGES, storage);
  const all = pages && typeof pages === "object" && !Array.isArray(pages) ? pages : {};
  if (all[notebookId]?.slip === practice.slip && all[notebookId]?.exercise === practice.exercise) return;
  writeJson(PRACTICE_PAGES, { ...all, [notebookId]: { slip: practice.slip, exercise: practice.exercise } }, storage);
}
