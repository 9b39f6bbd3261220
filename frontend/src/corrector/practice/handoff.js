// Which exercise a written page answers, kept beside the page
// ("lumaro-practice-pages") so that the page is marked as that exercise.
import { readJson, writeJson } from "../common/storage.js";

export const PRACTICE_PAGES = "lumaro-practice-pages";

// Notes that a page answers an exercise.
export function recordPracticePage(notebookId, practice, storage) {
  if (!notebookId || !practice?.slip || !practice?.exercise) return;
  const pages = readJson(PRACTICE_PAGES, storage);
  const all = pages && typeof pages === "object" && !Array.isArray(pages) ? pages : {};
  if (all[notebookId]?.slip === practice.slip && all[notebookId]?.exercise === practice.exercise) return;
  writeJson(PRACTICE_PAGES, { ...all, [notebookId]: { slip: practice.slip, exercise: practice.exercise } }, storage);
}
