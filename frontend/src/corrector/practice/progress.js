// Progress through the themes, read from the learner's own pages (the page
// summaries of `list_page_markings`: `verdict`, `practice`, `lesson`,
// `slips`): pure functions of the table and the pages.
import { CLEAN_CODES } from "../pages/list.js";
import { slipsToPractise } from "./choose.js";
import { PATHS, pathsOf, shownThemes } from "../common/table.js";

const list = (value) => (Array.isArray(value) ? value : []);

// The exercise ids answered by a page with a clean verdict.
export function doneExercises(pages) {
  const done = new Set();
  for (const page of list(pages)) {
    const id = page?.practice?.exercise;
    if (typeof id === "string" && CLEAN_CODES.includes(page?.verdict?.code)) done.add(id);
  }
  return done;
}

const allIn = (ids, done) => list(ids).length > 0 && list(ids).every((id) => done.has(id));

// The exercises of a lesson: its own, and those of its further slips.
export const lessonExercises = (lesson) => [...list(lesson?.exercises), ...list(lesson?.also).flatMap((entry) => list(entry?.exercises))];

// Done when all its exercises are done, or all its former ones.
export const lessonDone = (lesson, done) => allIn(lessonExercises(lesson), done) || allIn(lesson?.formerly, done);

export const themeDone = (theme, done) => list(theme?.lessons).length > 0 && theme.lessons.every((lesson) => lessonDone(lesson, done));

// The first lesson not done, else the first.
export function nextLesson(theme, done) {
  const lessons = list(theme?.lessons);
  return lessons.find((lesson) => !lessonDone(lesson, done)) ?? lessons[0] ?? null;
}

// The lesson a page tied to the theme counts for: the one it names, or for a
// page naming only the theme the first lesson with former exercises, else
// the first.
function lessonOfPage(theme, page) {
  const named = page?.lesson;
  if (!named || named.theme !== theme.id) return null;
  if (typeof named.lesson === "string") return named.lesson;
  const former = theme.lessons.find((lesson) => list(lesson.formerly).length > 0);
  return (former ?? theme.lessons[0])?.id ?? null;
}

// A lesson counts as tried when one of the learner's pages carries it.
export const lessonTried = (theme, lesson, pages) => Boolean(lesson) && list(pages).some((page) => lessonOfPage(theme, page) === lesson.id);

const slipsOfLesson = (lesson) => [lesson.slip, ...list(lesson.also).map((entry) => entry?.slip)].filter((slip) => typeof slip === "string");
export const slipsOfTheme = (theme) => [...new Set(list(theme?.lessons).flatMap(slipsOfLesson))];

// The theme's slips among the slips to practise, in that list's order.
export function slipsWaiting(theme, pages, now = Date.now()) {
  const mine = slipsOfTheme(theme);
  return slipsToPractise(pages, now).filter((entry) => mine.includes(entry.slip));
}

// How many of the learner's pages show a slip.
export const slipPages = (slip, pages) => list(pages).filter((page) => list(page?.slips).includes(slip)).length;

// The learner's pages that belong to a theme: tied to one of its lessons,
// answering one of its exercises (current or former), or showing one of its
// slips.
export function pagesOfTheme(theme, pages) {
  const exercises = new Set(list(theme?.lessons).flatMap((lesson) => [...lessonExercises(lesson), ...list(lesson.formerly)]));
  const slips = slipsOfTheme(theme);
  return list(pages).filter(
    (page) => page?.lesson?.theme === theme.id || exercises.has(page?.practice?.exercise) || list(page?.slips).some((slip) => slips.includes(slip)),
  );
}

// The themes a path shows: those tied to it, or, when none is, every theme of
// the course without a path.
export function themesOfPath(course, path, themes = shownThemes()) {
  const ofCourse = themes.filter((theme) => theme.domain === course);
  const tied = path ? ofCourse.filter((theme) => theme.path === path) : [];
  return tied.length > 0 ? tied : ofCourse.filter((theme) => !theme.path);
}

// The themes of a course split into done, the one to do now, and the rest.
export function splitThemes(themes, done) {
  const now = themes.find((theme) => !themeDone(theme, done)) ?? null;
  return {
    done: themes.filter((theme) => themeDone(theme, done)),
    now,
    next: themes.filter((theme) => theme !== now && !themeDone(theme, done)),
  };
}

// The lesson a slip opens: the first lesson with that slip, preferring a
// theme of the course's chosen path, then any path of that course, then a
// theme without path. Answers {theme, lesson} or null.
export function lessonForSlip(slip, { course = null, chosen = null } = {}, themes = shownThemes()) {
  const having = themes
    .map((theme) => ({ theme, lesson: theme.lessons.find((lesson) => slipsOfLesson(lesson).includes(slip)) }))
    .filter((entry) => entry.lesson);
  const pick =
    (chosen && having.find((entry) => entry.theme.domain === course && entry.theme.path === chosen)) ||
    (course && having.find((entry) => entry.theme.domain === course && entry.theme.path)) ||
    having.find((entry) => !entry.theme.path) ||
    having[0];
  return pick ? { theme: pick.theme.id, lesson: pick.lesson.id } : null;
}

// How a theme opened from a path opens its lessons: "discover" or "steps".
export function wayIn(course, path, paths = PATHS) {
  const entry = pathsOf(course, paths).find((row) => row.path === path);
  return entry?.opensOn === "descobrir" ? "discover" : "steps";
}

// The course to show on the learn screen: the one asked for, else the last
// visited, else algebra when the learner worked there, else the first
// offered.
export function domainToShow({ asked, last, offered, pages, themes = shownThemes() }) {
  if (asked && offered.includes(asked)) return asked;
  if (last && offered.includes(last)) return last;
  const algebra = themes.filter((theme) => theme.domain === "algebra");
  if (offered.includes("algebra") && algebra.some((theme) => pagesOfTheme(theme, pages).length > 0)) return "algebra";
  return offered[0] ?? null;
}

// Whether the learn screen asks which path to follow: only for a course of
// more than one path the learner neither chose nor was asked about.
export const asksPath = (course, place, paths = PATHS) =>
  pathsOf(course, paths).length > 1 && !place?.chosen?.[course] && !place?.asked?.[course];

// The theme done elsewhere with the same slip as this lesson: another
// course, or another path of the same course. Answers {theme, course,
// samePath} or null.
export function doneElsewhere(theme, lesson, done, themes = shownThemes()) {
  const slips = slipsOfLesson(lesson);
  const other = themes.find(
    (entry) => entry.id !== theme.id && themeDone(entry, done) && entry.lessons.some((each) => slipsOfLesson(each).some((slip) => slips.includes(slip))),
  );
  if (!other) return null;
  return { theme: other.id, course: other.domain, sameCourse: other.domain === theme.domain };
}

// Where "Passar à frente" leads: the next lesson of the theme, or the first
// lesson of the next theme of the same path.
export function skipAhead(theme, lesson, pathThemes) {
  const at = theme.lessons.findIndex((each) => each.id === lesson.id);
  if (at >= 0 && at + 1 < theme.lessons.length) return { theme: theme.id, lesson: theme.lessons[at + 1].id };
  const index = pathThemes.findIndex((each) => each.id === theme.id);
  const following = index >= 0 ? pathThemes[index + 1] : null;
  return following ? { theme: following.id, lesson: following.lessons[0].id } : null;
}
