// Practice: the table the corrector carries, the exercise that comes next for
// a slip or a lesson, the slips left to practise over the last 14 days, the
// slip a marked page offers, and the words of the practice screens.
import { describe, expect, it } from "vitest";

import { isDone, lessonExercise, nextExercise, pageSlip, RECENT_MS, slipsToPractise } from "../src/corrector/practice/choose.js";
import { PRACTICE_PAGES, recordPracticePage } from "../src/corrector/practice/handoff.js";
import { askIn, EXERCISES, exerciseRecord, exercisesOf, isDrawn, isOffered, keepUnits, OFFERED_AT, PRACTICE_SLIPS, practiceReference, triangleFacts, wordsIn } from "../src/corrector/practice/table.js";
import { normaliseRoute } from "../src/corrector/common/route.js";
import { assembleWords } from "../src/corrector/strings.js";
import slipsEn from "../src/corrector/words/slips-en.js";

// A small table: three exercises of one slip, two of another.
const entry = (slip, id, more = {}) => ({ id, slip, ask: "Resolve a equação", line: "x+1=2", answer: "x=1", ...more });
const TABLE = [entry("minus-square", "a"), entry("minus-square", "b"), entry("minus-square", "c"), entry("add-first", "a"), entry("add-first", "b")].map(exerciseRecord);

const NOW = Date.parse("2026-12-19T12:00:00.000Z");
const DAY = 86_400_000;
const at = (ms) => new Date(ms).toISOString();
const page = (ago, more = {}) => ({ notebookId: `n${ago}-${Math.random()}`, updatedAt: at(NOW - ago), verdict: { code: "faults" }, slips: [], practice: null, ...more });
const practised = (ago, slip, exercise, code = "clean") => page(ago, { practice: { slip, exercise }, verdict: { code } });

describe("the table the corrector carries", () => {
  it("has exercises for 78 slips the messages know, each with its instruction in both languages and a reference the page can send", () => {
    expect(PRACTICE_SLIPS.length).toBe(78);
    expect(EXERCISES.length).toBe(272);
    for (const slip of PRACTICE_SLIPS) expect(slipsEn[slip]?.title, slip).toMatch(/\S/);
    const [en, pt] = [assembleWords("en").practiceWords, assembleWords("pt-BR").practiceWords];
    const ids = new Set();
    for (const exercise of EXERCISES) {
      expect(exercise.id, exercise.id).toMatch(/^P\d\d[a-f]$/);
      expect(ids.has(exercise.id), exercise.id).toBe(false);
      ids.add(exercise.id);
      // The instruction is one of the practice words, in both languages.
      expect(pt.asks[exercise.ask], exercise.id).toBe(exercise.ask);
      expect(en.asks[exercise.ask], exercise.id).toMatch(/\S/);
      if (exercise.words) expect(wordsIn(exercise, en), exercise.id).not.toBe(wordsIn(exercise, pt));
      if (exercise.words) expect(pt.problems[exercise.id], exercise.id).toBe(exercise.words);
      expect(exercise.line.trim(), exercise.id).not.toBe("");
      const { slip, exercise: id, ...form } = exercise.reference;
      expect([slip, id]).toEqual([exercise.slip, exercise.id]);
      // One form at most: a point, two points, a system, or an equation with its facts.
      const forms = ["point", "points", "system", "equation"].filter((key) => key in form);
      expect(forms.length, exercise.id).toBeLessThanOrEqual(1);
      if ("facts" in form) expect(forms).toEqual(["equation"]);
    }
    // Some slips are offered, and one of them is answered on the axes.
    const offered = PRACTICE_SLIPS.filter((slip) => isOffered(slip));
    expect(offered.length).toBe(78);
    expect(offered.some((slip) => exercisesOf(slip).every((exercise) => exercise.kind === "point"))).toBe(true);
    const drawn = EXERCISES.filter(isDrawn);
    expect(drawn.length).toBe(18);
    expect(new Set(drawn.map((exercise) => exercise.kind))).toEqual(new Set(["point", "graph", "parabola", "system"]));
  });

  it("answers the whole reference of an exercise it knows, the two names of one it does not, and nothing without them", () => {
    expect(practiceReference({ slip: "coordinates-swapped", exercise: "P66a" })).toEqual({ slip: "coordinates-swapped", exercise: "P66a", point: "A(2;-3)" });
    expect(practiceReference({ slip: "coordinates-swapped", exercise: "P67a" })).toEqual({ slip: "coordinates-swapped", exercise: "P67a", system: ["y=x+1", "y=-x+3"] });
    expect(practiceReference({ slip: "slope-sign", exercise: "P71a" })).toEqual({ slip: "slope-sign", exercise: "P71a", points: ["A(1;5)", "B(3;1)"] });
    expect(practiceReference({ slip: "substitution-sign", exercise: "P64a" })).toEqual({
      slip: "substitution-sign",
      exercise: "P64a",
      system: ["y=2x-1", "3x-y=4"],
    });
    expect(practiceReference({ slip: "trig-swapped", exercise: "P74a" })).toEqual({
      slip: "trig-swapped",
      exercise: "P74a",
      equation: "x=10·sen30°",
      facts: ["x=10·sen30°", "sen30°=x/10"],
    });
    expect(practiceReference({ slip: "intercept-on-x", exercise: "P69e" })).toEqual({ slip: "intercept-on-x", exercise: "P69e", equation: "y=2x+1" });
    expect(practiceReference({ slip: "vertex-sign", exercise: "P72a" })).toMatchObject({ equation: "y=x^2-6x+5" });
    expect(practiceReference({ slip: "percent-as-whole", exercise: "P51a" })).toMatchObject({ equation: "x=80-25%·80" });
    // An exercise written line by line carries no form: the page is its statement.
    expect(practiceReference({ slip: "sign-not-turned", exercise: "P45a" })).toEqual({ slip: "sign-not-turned", exercise: "P45a" });
    expect(practiceReference({ slip: "minus-square", exercise: "P01a" })).toEqual({ slip: "minus-square", exercise: "P01a" });
    // A page kept from an older table names an id this one lost.
    expect(practiceReference({ slip: "minus-square", exercise: "minus-sq-1" })).toEqual({ slip: "minus-square", exercise: "minus-sq-1" });
    expect(practiceReference({ slip: "minus-square", exercise: "gone" })).toEqual({ slip: "minus-square", exercise: "gone" });
    expect(practiceReference({ slip: "minus-square" })).toBeNull();
    expect(practiceReference(null)).toBeNull();
  });

  it.each([
    ["the line and the angle's one ratio with both sides labelled", { long: "10", up: "x" }, "30°", ["L", "sen30°=x/10"]],
    ["every ratio of a letter for the angle", { long: "5", up: "3", across: "4" }, "α", ["L", "senα=3/5", "cosα=4/5", "tgα=3/4"]],
    ["the sides' relation of one letter among three sides", { long: "c", up: "3", across: "4" }, undefined, ["L", "c^2=4^2+3^2"]],
    ["four facts at most", { long: "10", up: "x", across: "6" }, "37°", ["L", "sen37°=x/10", "cos37°=6/10", "tg37°=x/6"]],
    ["nothing but the line with two letters", { long: "c", up: "a", across: "4" }, undefined, ["L"]],
    ["nothing but the line without labelled sides", {}, "30°", ["L"]],
  ])("gives a triangle's facts: %s", (_, sides, angle, facts) => {
    expect(triangleFacts({ line: "L", triangle: { across: 4, up: 3, sides, ...(angle ? { angle } : {}) } })).toEqual(facts);
  });

  it("keeps a number and its unit together in a word problem, and nothing else", () => {
    expect(keepUnits("Um carro anda 120 km em 2 horas e 30 min; o terreno tem 40 m² e 3 m de lado.")).toBe(
      "Um carro anda 120\u00a0km em 2\u00a0horas e 30\u00a0min; o terreno tem 40\u00a0m² e 3\u00a0m de lado.",
    );
    expect(keepUnits("A soma de 3 mais 4 é 7 metros, 2 gatos e 5 minutos.")).toBe("A soma de 3 mais 4 é 7\u00a0metros, 2 gatos e 5\u00a0minutos.");
    expect(keepUnits("5 mais 2")).toBe("5 mais 2");
  });

  it("accepts a practice route for a slip with exercises and sends any other home", () => {
    const catalogue = { practiceSlips: PRACTICE_SLIPS };
    expect(normaliseRoute({ screen: "practice", slip: "moved-keeps-sign", from: "list", depth: 1 }, catalogue)).toEqual({ screen: "practice", slip: "moved-keeps-sign", from: "list", depth: 1 });
    expect(normaliseRoute({ screen: "practice", slip: "no-such-slip", from: "page", depth: 1 }, catalogue)).toEqual({ screen: "home", depth: 0 });
  });
});

describe("the next exercise", () => {
  it("cycles a slip's exercises in table order, following its latest practised page", () => {
    const pages = [];
    const seen = [];
    for (let k = 0; k < 4; k += 1) {
      const next = nextExercise("minus-square", pages, TABLE);
      seen.push(`${next.exercise.id} ${next.index + 1}/${next.count}`);
      // The newest page is the one just written for it.
      pages.push(practised(DAY - k * 1000, "minus-square", next.exercise.id, k % 2 ? "clean" : "faults"));
    }
    expect(seen).toEqual(["a 1/3", "b 2/3", "c 3/3", "a 1/3"]);
  });

  it.each([
    ["no page practised the slip", [page(10), practised(5, "add-first", "a")], "a"],
    ["the latest page names an exercise the table lost", [practised(5, "minus-square", "b"), practised(1, "minus-square", "zz")], "a"],
    ["an older page does not count over a newer one", [practised(1, "minus-square", "a"), practised(9, "minus-square", "b")], "b"],
  ])("starts at the right one when %s", (_, pages, id) => {
    expect(nextExercise("minus-square", pages, TABLE).exercise.id).toBe(id);
  });

  it("has none for a slip without exercises", () => {
    expect(nextExercise("root-lost", [], TABLE)).toBeNull();
  });

  it("gives a lesson the first exercise without a done page, and the first again when all are done", () => {
    const named = [
      { slip: "minus-square", exercise: "a" },
      { slip: "add-first", exercise: "b" },
      { slip: "minus-square", exercise: "c" },
    ];
    expect(lessonExercise(named, [], TABLE).exercise.id).toBe("a");
    expect(lessonExercise(named, [practised(3, "minus-square", "a"), practised(2, "add-first", "b", "fault_last")], TABLE).exercise.slip).toBe("add-first");
    const allDone = [practised(3, "minus-square", "a"), practised(2, "add-first", "b", "answer_holds"), practised(1, "minus-square", "c", "clean_in_part")];
    expect(lessonExercise(named, allDone, TABLE)).toMatchObject({ index: 0, count: 3 });
  });

  it("counts a page as done when it answers an exercise and its verdict holds", () => {
    expect(["clean", "answer_holds", "result_holds", "clean_in_part", "faults", "none_checked"].map((code) => isDone(practised(1, "s", "a", code)))).toEqual([true, true, true, true, false, false]);
    expect(isDone(page(1, { verdict: { code: "clean" } }))).toBe(false);
  });
});

describe("the slips to practise", () => {
  it("counts the pages of the last 14 days per slip, most pages first, then the newest", () => {
    const pages = [
      page(2 * DAY, { slips: ["add-first"] }),
      page(3 * DAY, { slips: ["minus-square", "minus-square"] }),
      page(1 * DAY, { slips: ["minus-square"] }),
      page(5 * DAY, { slips: ["add-first", "minus-square"] }),
      page(4 * DAY, { slips: ["add-first"] }),
    ];
    const table = [...TABLE, exerciseRecord(entry("add-first", "c"))];
    expect(slipsToPractise(pages, NOW, table)).toEqual([
      { slip: "add-first", pages: 3, latest: NOW - 2 * DAY },
      { slip: "minus-square", pages: 3, latest: NOW - DAY },
    ].sort((a, b) => b.latest - a.latest));
  });

  it.each([
    ["a slip seen only on pages older than 14 days", [page(RECENT_MS + 1, { slips: ["minus-square"] })], []],
    ["a slip seen on the 14th day", [page(RECENT_MS, { slips: ["minus-square"] })], ["minus-square"]],
    ["a slip practised cleanly after its last failure", [page(3 * DAY, { slips: ["minus-square"] }), practised(2 * DAY, "minus-square", "a")], []],
    ["a slip practised cleanly before its last failure", [practised(3 * DAY, "minus-square", "a"), page(2 * DAY, { slips: ["minus-square"] })], ["minus-square"]],
    ["a slip practised again with a fault", [page(3 * DAY, { slips: ["minus-square"] }), practised(2 * DAY, "minus-square", "a", "faults")], ["minus-square"]],
    ["a slip with fewer exercises than are needed to offer it", [page(DAY, { slips: ["add-first"] })], []],
    ["a slip the table does not know", [page(DAY, { slips: ["nowhere"] })], []],
  ])("leaves out or keeps %s", (_, pages, slips) => {
    expect(slipsToPractise(pages, NOW, TABLE).map((entry) => entry.slip)).toEqual(slips);
    expect(OFFERED_AT).toBe(3);
  });
});

describe("the practice a marked page offers", () => {
  const line = (kind) => ({ text: "x", mark: kind ? { verdict: "wrong", slip: { kind } } : { verdict: "right" } });
  it.each([
    ["the slip of the line its verdict points at", { verdict: { exercise: 0, line: 2 }, exercises: [{ lines: [line(null), line("add-first"), line("minus-square")] }] }, "minus-square"],
    ["another offered slip when the pointed one has too few exercises", { verdict: { exercise: 0, line: 0 }, exercises: [{ lines: [line("add-first")] }, { lines: [line("minus-square")] }] }, "minus-square"],
    ["nothing for a page without slips", { verdict: { code: "clean" }, exercises: [{ lines: [line(null)] }] }, null],
    ["nothing without a marking", null, null],
  ])("is %s", (_, marking, slip) => {
    expect(pageSlip(marking, TABLE)).toBe(slip);
  });
});

describe("which exercise a page answers", () => {
  it("notes a page's exercise beside the others", () => {
    const kept = new Map([[PRACTICE_PAGES, JSON.stringify({ old: { slip: "s", exercise: "e" } })]]);
    const storage = { getItem: (key) => kept.get(key) ?? null, setItem: (key, value) => kept.set(key, value), removeItem: (key) => kept.delete(key) };
    recordPracticePage("n1", { slip: "minus-square", exercise: "b", equation: "x=1" }, storage);
    expect(JSON.parse(kept.get(PRACTICE_PAGES))).toEqual({ old: { slip: "s", exercise: "e" }, n1: { slip: "minus-square", exercise: "b" } });
  });
});

describe("the practice words", () => {
  it.each([
    ["pt-BR", "Praticar · O sinal antes de uma potência", "Falhou em 1 página nos últimos 14 dias.", "Falhou em 3 páginas nos últimos 14 dias.", "Praticar isto · 3 exercícios"],
    ["en", "Practice · The sign before a power", "Went wrong on 1 page in the last 14 days.", "Went wrong on 3 pages in the last 14 days.", "Practice this · 3 exercises"],
    ["en-GB", "Practise · The sign before a power", "Went wrong on 1 page in the last 14 days.", "Went wrong on 3 pages in the last 14 days.", "Practise this · 3 exercises"],
  ])("in %s", (table, title, one, three, offer) => {
    const w = assembleWords(table);
    const locale = table === "en" ? "en-US" : table;
    expect(w.practiceWords.title(w.slips["minus-square"].title)).toBe(title);
    // The plural rules are the locale's own.
    const intl = new Intl.PluralRules(locale);
    expect(intl.select(1)).toBe("one");
    expect(w.practiceWords.failedOn(1)).toBe(one);
    expect(w.practiceWords.failedOn(3)).toBe(three);
    expect(w.practiceWords.offer(3)).toBe(offer);
    for (const way of ["point", "graph", "parabola", "drawn", "vertex", "written"]) expect(w.practiceWords.way[way]).toMatch(/\S/);
  });
});
