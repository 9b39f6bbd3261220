// Themes and lessons: the table the corrector carries (its lessons tied to
// real slips and exercises, its English files matching the Portuguese parts),
// progress read from the learner's pages, the lesson a slip opens, the path
// question, and what the routes keep of themes.
import { describe, expect, it } from "vitest";

import { EXERCISES } from "../src/corrector/practice/table.js";
import { normaliseRoute } from "../src/corrector/common/route.js";
import { assembleWords } from "../src/corrector/strings.js";
import { lessonOfSlip, nextThemeAfter } from "../src/corrector/themes/link.js";
import { normalisePaths } from "../src/corrector/themes/paths.js";
import {
  asksPath,
  doneElsewhere,
  doneExercises,
  domainToShow,
  lessonDone,
  lessonForSlip,
  lessonTried,
  nextLesson,
  pagesOfTheme,
  skipAhead,
  slipsWaiting,
  splitThemes,
  themeDone,
  themesOfPath,
  wayIn,
} from "../src/corrector/practice/progress.js";
import { ENGLISH, lessonOf, offeredDomains, PATHS, routeCatalogue, THEME_ORDER, THEMES, themesIn, translated } from "../src/corrector/common/table.js";
import slipsPt from "../src/corrector/words/slips-pt-BR.js";

const NOW = Date.parse("2026-12-19T12:00:00.000Z");
const at = (ago) => new Date(NOW - ago).toISOString();
const page = (more = {}) => ({ notebookId: `n${Math.random()}`, updatedAt: at(1000), verdict: { code: "faults" }, slips: [], practice: null, lesson: null, ...more });
const answered = (exercise, code = "clean") => page({ practice: { slip: "x", exercise }, verdict: { code } });

// A small table of two courses: one lesson with former exercises.
const lesson = (id, slip, exercises, more = {}) => ({ id, slip, exercises, formerly: [], discover: {}, steps: { title: id, example: [] }, ...more });
const FIXTURE = [
  {
    id: "t1",
    domain: "algebra",
    title: "T1",
    within: "em T1",
    lessons: [lesson("l1", "minus-square", ["a1", "a2", "a3"], { formerly: ["old1", "old2"] }), lesson("l2", "add-first", ["b1", "b2", "b3"])],
  },
  { id: "t2", domain: "algebra", title: "T2", within: "em T2", path: "por-temas", lessons: [lesson("l3", "add-first", ["c1", "c2", "c3"])] },
  { id: "t3", domain: "trigonometria", title: "T3", within: "em T3", lessons: [lesson("l4", "trig-swapped", ["d1", "d2", "d3"])] },
];

describe("the theme table", () => {
  it("holds themes in the fixed order, each lesson tied to a real slip and three real exercises of that slip", () => {
    const ids = THEMES.map((theme) => theme.id);
    expect(ids).toEqual(THEME_ORDER.filter((id) => ids.includes(id)));
    expect(THEME_ORDER).toHaveLength(27);
    expect(ids.slice(0, 2)).toEqual(["numeros-relativos", "prioridade-das-operacoes"]);
    const exercises = new Map(EXERCISES.map((exercise) => [exercise.id, exercise]));
    const lessons = THEMES.flatMap((theme) => theme.lessons);
    expect(new Set(lessons.map((each) => each.id)).size).toBe(lessons.length);
    for (const each of lessons) {
      expect(slipsPt[each.slip]?.title, each.id).toMatch(/\S/);
      expect(each.exercises, each.id).toHaveLength(3);
      for (const id of each.exercises) expect(exercises.get(id)?.slip, `${each.id}: ${id}`).toBe(each.slip);
      expect(slipsPt[each.steps.rule], each.id).toBeTruthy();
      expect(each.discover.lines.length, each.id).toBeGreaterThanOrEqual(2);
    }
    const telling = THEMES.find((theme) => theme.id === "numeros-relativos").lessons[0];
    expect(telling).toMatchObject({ id: "subtrair-um-numero-maior", slip: "difference-reversed", discover: { lines: [{ label: "A", line: "3-8", gives: "-5" }, { label: "B", line: "8-3", gives: "5" }] } });
    expect(telling.steps.title).toBe("Subtrair um número maior");
    expect(telling.steps.example.map((entry) => entry.line)).toEqual(["8-15+2", "-7+2", "-5"]);
  });

  it("shows each lesson's rule as a whole sentence in both languages: its slip has a reminder or a rule without details", () => {
    for (const locale of ["pt-BR", "en", "en-GB"]) {
      const table = assembleWords(locale);
      for (const each of THEMES.flatMap((theme) => theme.lessons)) {
        const row = table.slips[each.steps.rule];
        expect(typeof row?.remind === "function" || row?.rule?.length === 0, `${locale} ${each.id}`).toBe(true);
      }
    }
  });

  it("teaches only slips offered for practice: each lesson's slip has three exercises", () => {
    const bySlip = new Map();
    for (const exercise of EXERCISES) bySlip.set(exercise.slip, (bySlip.get(exercise.slip) ?? 0) + 1);
    const taught = new Set(THEMES.flatMap((theme) => theme.lessons.map((each) => each.slip)).filter(Boolean));
    for (const slip of taught) expect(bySlip.get(slip) ?? 0, slip).toBeGreaterThanOrEqual(3);
  });

  it("has an English file for each theme whose keys name text parts of the Portuguese, and no text part left without one", () => {
    for (const theme of THEMES) {
      const table = ENGLISH[theme.id];
      expect(table, theme.id).toBeTruthy();
      // Every text part of the Portuguese may be named; every one that is
      // not empty must be.
      const named = new Set(["title", "within"]);
      const needed = new Set(["title", "within"]);
      const texts = (paragraphs, key) =>
        paragraphs.forEach((paragraph, p) =>
          (Array.isArray(paragraph) ? paragraph : []).forEach((part, q) => {
            if (typeof part !== "string") return;
            named.add(`${key}.${p}.${q}`);
            if (part !== "") needed.add(`${key}.${p}.${q}`);
          }),
        );
      for (const each of theme.lessons) {
        const key = `lessons.${each.id}`;
        texts(each.discover.problem, `${key}.discover.problem`);
        texts(each.discover.idea, `${key}.discover.idea`);
        texts(each.steps.idea, `${key}.steps.idea`);
        // An example's step is one paragraph, keyed without its index.
        each.steps.example.forEach((entry, k) => Array.isArray(entry.did) && texts([entry.did], `${key}.steps.example.${k}`));
        for (const name of ["discover.ask", "discover.hint", "steps.title"]) for (const set of [named, needed]) set.add(`${key}.${name}`);
      }
      const plain = (set) => new Set([...set].map((key) => key.replace(/(\.example\.\d+)\.0\./, "$1.did.")));
      const keys = Object.keys(table);
      for (const key of keys) expect(plain(named).has(key), `${theme.id}: ${key}`).toBe(true);
      for (const key of plain(needed)) expect(keys.includes(key), `${theme.id}: ${key} has no English`).toBe(true);
    }
  });

  it("leaves out in English a theme without its English file, and replaces the texts of the others", () => {
    const english = { t1: { title: "Theme one", within: "in theme one", "lessons.l1.steps.title": "Lesson one" } };
    const shown = themesIn("en-US", FIXTURE, english);
    expect(shown.map((theme) => theme.id)).toEqual(["t1"]);
    expect(shown[0]).toMatchObject({ title: "Theme one", within: "in theme one" });
    expect(shown[0].lessons[0].steps.title).toBe("Lesson one");
    expect(themesIn("pt-BR", FIXTURE, english)).toBe(FIXTURE);
    expect(offeredDomains(shown)).toEqual(["algebra"]);
    const parts = translated({ ...FIXTURE[0], lessons: [lesson("l1", "s", [], { discover: { problem: [["Tens ", { math: "3" }, " euros."]], idea: [] } })] }, {
      "lessons.l1.discover.problem.0.0": "You have ",
      "lessons.l1.discover.problem.0.2": " dollars.",
    });
    expect(parts.lessons[0].discover.problem).toEqual([["You have ", { math: "3" }, " dollars."]]);
  });

  it("names the themes and lessons routes keep; an unknown lesson opens the theme's first", () => {
    const catalogue = routeCatalogue(FIXTURE);
    expect(normaliseRoute({ screen: "theme", theme: "t1", lesson: "nope", depth: 2 }, catalogue)).toEqual({ screen: "theme", theme: "t1", depth: 2 });
    expect(normaliseRoute({ screen: "steps", theme: "t1", lesson: "l2" }, catalogue)).toEqual({ screen: "steps", theme: "t1", lesson: "l2", depth: 0 });
    expect(normaliseRoute({ screen: "discover", theme: "nope" }, catalogue)).toEqual({ screen: "home", depth: 0 });
    expect(normaliseRoute({ screen: "learn", domain: "geometria" }, catalogue)).toEqual({ screen: "learn", depth: 0 });
    expect(lessonOf(FIXTURE[0], "nope").id).toBe("l1");
    expect(lessonOf(FIXTURE[0], undefined).id).toBe("l1");
    expect(lessonOf(FIXTURE[0], "l2").id).toBe("l2");
  });
});

describe("progress from the learner's pages", () => {
  const [t1] = FIXTURE;
  const [l1, l2] = t1.lessons;

  it("counts an exercise done only on a page that answers it cleanly", () => {
    const done = doneExercises([answered("a1"), answered("a2", "faults"), answered("a3", "answer_holds"), page()]);
    expect([...done].sort()).toEqual(["a1", "a3"]);
  });

  it("makes a lesson done by its exercises or by its former ones, and the theme's next lesson the first not done", () => {
    const cases = [
      [[], false, "l1"],
      [["a1", "a2"], false, "l1"],
      [["a1", "a2", "a3"], true, "l2"],
      [["old1", "old2"], true, "l2"],
      [["old1", "a2"], false, "l1"],
    ];
    for (const [ids, isDone, next] of cases) {
      const done = doneExercises(ids.map((id) => answered(id)));
      expect(lessonDone(l1, done), ids.join()).toBe(isDone);
      expect(nextLesson(t1, done).id, ids.join()).toBe(next);
    }
    const all = doneExercises(["a1", "a2", "a3", "b1", "b2", "b3"].map((id) => answered(id)));
    expect(themeDone(t1, all)).toBe(true);
    expect(nextLesson(t1, all).id).toBe("l1");
    expect(lessonDone(l2, all)).toBe(true);
  });

  it("counts a lesson tried when a page carries it; a page with the theme alone counts for its first lesson with former exercises", () => {
    expect(lessonTried(t1, l2, [page({ lesson: { theme: "t1", lesson: "l2" } })])).toBe(true);
    expect(lessonTried(t1, l1, [page({ lesson: { theme: "t1", lesson: "l2" } })])).toBe(false);
    expect(lessonTried(t1, l1, [page({ lesson: { theme: "t1" } })])).toBe(true);
    expect(lessonTried(t1, l2, [page({ lesson: { theme: "t1" } })])).toBe(false);
    expect(lessonTried(t1, l1, [page({ lesson: { theme: "t2", lesson: "l1" } })])).toBe(false);
    expect(lessonTried(t1, l1, [])).toBe(false);
  });

  it("lists the slips waiting in a theme, the pages of a theme, and splits a path's themes", () => {
    const pages = [page({ slips: ["add-first"] }), page({ slips: ["trig-swapped"] }), page({ lesson: { theme: "t1" } })];
    expect(slipsWaiting(t1, pages, NOW).map((entry) => entry.slip)).toEqual(["add-first"]);
    expect(pagesOfTheme(t1, pages)).toHaveLength(2);
    expect(pagesOfTheme(t1, [answered("old1")])).toHaveLength(1);
    const done = doneExercises(["a1", "a2", "a3", "b1", "b2", "b3"].map((id) => answered(id)));
    const themes = themesOfPath("algebra", null, FIXTURE);
    expect(themes.map((theme) => theme.id)).toEqual(["t1"]);
    expect(themesOfPath("algebra", "por-temas", FIXTURE).map((theme) => theme.id)).toEqual(["t2"]);
    const split = splitThemes(FIXTURE.slice(0, 2), done);
    expect(split.done.map((theme) => theme.id)).toEqual(["t1"]);
    expect(split.now.id).toBe("t2");
    expect(split.next).toEqual([]);
  });
});

describe("the lesson of a slip and the paths", () => {
  it("opens the first lesson with the slip, preferring the course's chosen path, then a path of that course, then a theme without path", () => {
    expect(lessonForSlip("add-first", {}, FIXTURE)).toEqual({ theme: "t1", lesson: "l2" });
    expect(lessonForSlip("add-first", { course: "algebra", chosen: "por-temas" }, FIXTURE)).toEqual({ theme: "t2", lesson: "l3" });
    expect(lessonForSlip("add-first", { course: "algebra", chosen: "na-pratica" }, FIXTURE)).toEqual({ theme: "t2", lesson: "l3" });
    expect(lessonForSlip("add-first", { course: "trigonometria", chosen: "na-pratica" }, FIXTURE)).toEqual({ theme: "t1", lesson: "l2" });
    expect(lessonForSlip("root-lost", {}, FIXTURE)).toBeNull();
    // In the carried table, the telling lesson is the slip's.
    expect(lessonForSlip("difference-reversed", { course: "algebra" })).toEqual({ theme: "numeros-relativos", lesson: "subtrair-um-numero-maior" });
  });

  it("opens a slip's lesson on its path's way in, a step's rule on its theme, and offers the next theme after a clean page", () => {
    expect(lessonOfSlip("difference-reversed", normalisePaths(null))).toEqual({ theme: "numeros-relativos", lesson: "subtrair-um-numero-maior", screen: "steps" });
    expect(lessonOfSlip("difference-reversed", normalisePaths({ chosen: { algebra: "pelos-problemas" } })).screen).toBe("discover");
    expect(lessonOfSlip("collected", normalisePaths(null))).toEqual({ theme: "expressoes-algebricas", screen: "theme" });
    expect(lessonOfSlip("no-such-slip", normalisePaths(null))).toBeNull();
    const done = ["P20a", "P20b", "P20c", "P18a", "P18b", "P18c"].map((id) => answered(id));
    expect(nextThemeAfter([], normalisePaths(null)).route).toEqual({ screen: "theme", theme: "numeros-relativos", lesson: "subtrair-um-numero-maior" });
    expect(nextThemeAfter(done, normalisePaths(null)).route.theme).toBe("prioridade-das-operacoes");
    // Pages that answered the exercises the lessons had before still count.
    const before = ["diff-rev-1", "diff-rev-2", "diff-rev-3", "minus-neg-1", "minus-neg-2", "minus-neg-3"].map((id) => answered(id));
    expect(nextThemeAfter(before, normalisePaths(null)).route.theme).toBe("prioridade-das-operacoes");
    expect(nextThemeAfter(done, normalisePaths({ last: "trigonometria" })).route.theme).toBe("seno-cosseno-e-tangente");
  });

  it("never asks the path question of a course with one path, and asks a course of several paths once", () => {
    expect(PATHS.filter((entry) => entry.course === "trigonometria")).toHaveLength(1);
    expect(asksPath("trigonometria", normalisePaths(null))).toBe(false);
    expect(asksPath("algebra", normalisePaths(null))).toBe(true);
    expect(asksPath("algebra", normalisePaths({ asked: { algebra: true } }))).toBe(false);
    expect(asksPath("algebra", normalisePaths({ chosen: { algebra: "na-pratica" } }))).toBe(false);
    expect(asksPath("geometria", normalisePaths(null))).toBe(false);
  });

  it("opens a path's themes on the way in its path names, and keeps only well-formed places", () => {
    expect(wayIn("algebra", "pelos-problemas")).toBe("discover");
    expect(wayIn("algebra", "por-temas")).toBe("discover");
    expect(wayIn("algebra", "na-pratica")).toBe("steps");
    expect(wayIn("algebra", null)).toBe("steps");
    expect(normalisePaths({ chosen: { algebra: "na-pratica", x: 3 }, asked: { algebra: true, b: "yes" }, places: { algebra: { "na-pratica": { theme: "fracoes", lesson: 4 }, bad: 1 } }, last: "algebra" })).toEqual({
      chosen: { algebra: "na-pratica" },
      asked: { algebra: true },
      places: { algebra: { "na-pratica": { theme: "fracoes" } } },
      last: "algebra",
    });
    expect(normalisePaths("broken")).toEqual({ chosen: {}, asked: {}, places: {} });
  });

  it("shows the course asked for, else the last visited, else algebra when worked there, else the first offered", () => {
    const offered = ["algebra", "trigonometria"];
    expect(domainToShow({ asked: "trigonometria", last: "algebra", offered, pages: [], themes: FIXTURE })).toBe("trigonometria");
    expect(domainToShow({ asked: "calculo", last: "trigonometria", offered, pages: [], themes: FIXTURE })).toBe("trigonometria");
    expect(domainToShow({ offered: ["trigonometria", "algebra"], pages: [page({ slips: ["minus-square"] })], themes: FIXTURE })).toBe("algebra");
    expect(domainToShow({ offered: ["trigonometria", "algebra"], pages: [], themes: FIXTURE })).toBe("trigonometria");
  });

  it("notes a rule shown in another theme, and skips ahead to the next lesson or the next theme of the path", () => {
    const done = doneExercises(["c1", "c2", "c3"].map((id) => answered(id)));
    const [t1, t2] = FIXTURE;
    expect(doneElsewhere(t1, t1.lessons[1], done, FIXTURE)).toEqual({ theme: "t2", course: "algebra", sameCourse: true });
    expect(doneElsewhere(t1, t1.lessons[0], done, FIXTURE)).toBeNull();
    expect(skipAhead(t1, t1.lessons[0], [t1, t2])).toEqual({ theme: "t1", lesson: "l2" });
    expect(skipAhead(t1, t1.lessons[1], [t1, t2])).toEqual({ theme: "t2", lesson: "l3" });
    expect(skipAhead(t2, t2.lessons[0], [t1, t2])).toBeNull();
  });
});

describe("the words of the theme screens", () => {
  it("count with the plural rules in both languages and name every domain and path", () => {
    for (const locale of ["pt-BR", "en", "en-GB"]) {
      const w = assembleWords(locale).themeWords;
      for (const domain of ["pre-algebra", "algebra", "trigonometria"]) expect(w.domains[domain], `${locale} ${domain}`).toMatch(/\S/);
      for (const entry of PATHS) expect(w.paths[entry.path], `${locale} ${entry.path}`).toMatch(/\S/);
    }
    const pt = assembleWords("pt-BR").themeWords;
    expect(pt.waiting(1)).toBe("1 engano para treinar");
    expect(pt.waiting(3)).toBe("3 enganos para treinar");
    expect(pt.happened(2)).toBe("Já te aconteceu em 2 páginas");
    expect(pt.exercisesDone(1, 3)).toBe("1 de 3 exercícios feitos");
    expect(pt.allDone(3)).toBe("Os 3 exercícios feitos");
    expect(pt.themePages(1)).toBe("Ver a tua página com este tema");
    expect(pt.themePages(4)).toBe("Ver as 4 páginas tuas com este tema");
    expect(pt.eyebrow("Álgebra", "Na prática", 2, 7)).toBe("Álgebra · Na prática · tema 2 de 7");
    expect(pt.eyebrow("Álgebra", "", 2, 7)).toBe("Álgebra · tema 2 de 7");
    expect(pt.nowYou(3)).toBe("Agora tu · 3 exercícios");
    expect(assembleWords("en-GB").themeWords.waiting(2)).toBe("2 mistakes to practise");
    expect(assembleWords("en").themeWords.waiting(1)).toBe("1 mistake to practice");
  });
});
