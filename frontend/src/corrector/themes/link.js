// What the page screens offer of the themes: the lesson of a slip (and the
// theme of a step's rule), and the next theme after a clean page.
import { words } from "../strings.js";
import { offerLesson, offerNextTheme } from "../pages/offers.js";
import { pageList } from "../common/shared.js";
import { readPaths } from "./paths.js";
import { doneExercises, lessonForSlip, nextLesson, splitThemes, themesOfPath, wayIn } from "../practice/progress.js";
import { offeredDomains, themeNamed } from "../common/table.js";

// The themes that teach the moves a right step names.
const RULE_THEMES = {
  collected: "expressoes-algebricas",
  expanded: "expressoes-algebricas",
  split: "expressoes-algebricas",
  priority: "prioridade-das-operacoes",
  factorised: "fatorizacao",
};

// The course the learner is in: the last visited, else algebra, else the
// first offered.
export function currentCourse(place = readPaths(), offered = offeredDomains()) {
  if (place.last && offered.includes(place.last)) return place.last;
  return offered.includes("algebra") ? "algebra" : offered[0] ?? null;
}

// The lesson of a slip, opened on its way in; for a step's rule, its theme.
export function lessonOfSlip(slip, place = readPaths()) {
  const course = currentCourse(place);
  const found = lessonForSlip(slip, { course, chosen: course ? place.chosen[course] ?? null : null });
  if (found) {
    const theme = themeNamed(found.theme);
    return { ...found, screen: wayIn(theme.domain, place.chosen[theme.domain] ?? null) };
  }
  const theme = Object.prototype.hasOwnProperty.call(RULE_THEMES, slip) ? themeNamed(RULE_THEMES[slip]) : null;
  return theme ? { theme: theme.id, screen: "theme" } : null;
}

// The theme to work on next in the current course.
export function nextThemeAfter(pages, place = readPaths()) {
  const course = currentCourse(place);
  if (!course) return null;
  const done = doneExercises(pages ?? []);
  const theme = splitThemes(themesOfPath(course, place.chosen[course] ?? null), done).now;
  if (!theme) return null;
  return {
    route: { screen: "theme", theme: theme.id, lesson: nextLesson(theme, done).id },
    label: words.themeWords.nextTheme(words.themeWords.domains[course] ?? "", theme.title),
  };
}

offerLesson((slip) => lessonOfSlip(slip));
offerNextTheme(() => nextThemeAfter(pageList.get().pages));

