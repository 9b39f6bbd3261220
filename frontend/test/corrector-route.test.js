// The corrector's place record read back from the history: every screen keeps
// its own fields and drops the rest, and whatever is no route is home at
// depth 0.
import { describe, expect, it } from "vitest";

import { normaliseRoute, samePlace, SCREENS, sidePlace } from "../src/corrector/common/route.js";

const catalogue = {
  themes: { equacoes: ["e1", "e2"], fracoes: ["f1"] },
  domains: ["algebra"],
  scenes: ["balanca"],
  sceneIds: { "a-balanca": "balanca" },
  bookLessons: ["l-frac"],
  practiceSlips: ["minus-square"],
};

const junk = { stray: 1, depth: 2 };

// [stored record, the route it stands for]
const cases = [
  [{ screen: "home", notebookId: "n1", ...junk }, { screen: "home", depth: 2 }],
  [
    { screen: "write", way: "hand", notebookId: "n-1", practice: { slip: "s", exercise: "P01a", x: 1 }, lesson: { theme: "equacoes", lesson: "e2", part: "discover", y: 2 }, ...junk },
    { screen: "write", way: "hand", notebookId: "n-1", practice: { slip: "s", exercise: "P01a" }, lesson: { theme: "equacoes", lesson: "e2", part: "discover" }, depth: 2 },
  ],
  [{ screen: "write", way: "photo", notebookId: 7, practice: { slip: "s" }, lesson: { theme: "nope", lesson: "e1" } }, { screen: "write", depth: 0 }],
  [{ screen: "write", lesson: { theme: "fracoes", lesson: "e1", part: "steps" } }, { screen: "write", lesson: { theme: "fracoes" }, depth: 0 }],
  [{ screen: "page", notebookId: "n1", filter: "faults", listTheme: "fracoes", ...junk }, { screen: "page", notebookId: "n1", filter: "faults", listTheme: "fracoes", depth: 2 }],
  [{ screen: "page", notebookId: "../x", filter: "some", listTheme: "zz" }, { screen: "page", depth: 0 }],
  [{ screen: "reading", notebookId: "n1", filter: "all" }, { screen: "reading", notebookId: "n1", depth: 0 }],
  [{ screen: "photo", notebookId: "n1", exercise: 1 }, { screen: "photo", notebookId: "n1", depth: 0 }],
  [
    { screen: "explanation", notebookId: "n1", exercise: 0, line: 3, fromPage: true, ...junk },
    { screen: "explanation", notebookId: "n1", exercise: 0, line: 3, fromPage: true, depth: 2 },
  ],
  [{ screen: "explanation", notebookId: "n1", exercise: "0", line: NaN, fromPage: "yes" }, { screen: "explanation", notebookId: "n1", depth: 0 }],
  [{ screen: "step", notebookId: "n1", exercise: 1, line: 2, fromPage: true }, { screen: "step", notebookId: "n1", exercise: 1, line: 2, depth: 0 }],
  [{ screen: "line", notebookId: "n1", exercise: 1, line: 2, filter: "all" }, { screen: "line", notebookId: "n1", exercise: 1, line: 2, depth: 0 }],
  [{ screen: "notebook", theme: "equacoes", filter: "unread", notebookId: "n1" }, { screen: "notebook", theme: "equacoes", filter: "unread", depth: 0 }],
  [{ screen: "notebook", theme: "nope", filter: "x" }, { screen: "notebook", depth: 0 }],
  [{ screen: "me", copy: true, x: 1 }, { screen: "me", copy: true, depth: 0 }],
  [{ screen: "me", copy: "true" }, { screen: "me", depth: 0 }],
  ...["copied", "restore", "live", "biblioteca"].map((screen) => [{ screen, notebookId: "n1", ...junk }, { screen, depth: 2 }]),
  [{ screen: "help", subject: "a", article: "b", query: "c", x: 1 }, { screen: "help", subject: "a", article: "b", query: "c", depth: 0 }],
  [{ screen: "help", subject: 1 }, { screen: "help", depth: 0 }],
  [{ screen: "talk", from: "é".repeat(200) }, { screen: "talk", from: "é".repeat(120), depth: 0 }],
  [{ screen: "learn", domain: "algebra", theme: "equacoes" }, { screen: "learn", domain: "algebra", depth: 0 }],
  [{ screen: "learn", domain: "hidden" }, { screen: "learn", depth: 0 }],
  [{ screen: "scene", scene: "balanca", ...junk }, { screen: "scene", scene: "balanca", depth: 2 }],
  [{ screen: "scene", scene: "unknown", depth: 3 }, { screen: "learn", depth: 3 }],
  [{ screen: "scene", scene: "a-balanca" }, { screen: "scene", scene: "balanca", depth: 0 }],
  [{ screen: "scene", scene: "toString" }, { screen: "learn", depth: 0 }],
  ...["theme", "discover", "steps", "exercise"].flatMap((screen) => [
    [{ screen, theme: "equacoes", lesson: "e1", ...junk }, { screen, theme: "equacoes", lesson: "e1", depth: 2 }],
    [{ screen, theme: "equacoes", lesson: "f1" }, { screen, theme: "equacoes", depth: 0 }],
    [{ screen, theme: "nope", lesson: "e1", depth: 4 }, { screen: "home", depth: 0 }],
  ]),
  ...["livro", "diario", "figuras", "comparacao"].flatMap((screen) => [
    [{ screen, livro: "b12a", ...junk }, { screen, livro: "b12a", depth: 2 }],
    [{ screen, livro: "b12A" }, { screen, depth: 0 }],
  ]),
  [{ screen: "ideia", ideia: "soma-de-fracoes", livro: "b1" }, { screen: "ideia", ideia: "soma-de-fracoes", depth: 0 }],
  [{ screen: "ideia", ideia: "Soma" }, { screen: "ideia", depth: 0 }],
  [{ screen: "mapa" }, { screen: "mapa", depth: 0 }],
  [{ screen: "mapa", ideia: "raiz-2" }, { screen: "mapa", ideia: "raiz-2", depth: 0 }],
  [
    { screen: "leitor", livro: "b3", capitulo: "cap_2-1", bloco: "cap_2-1.3.4", x: 1 },
    { screen: "leitor", livro: "b3", capitulo: "cap_2-1", bloco: "cap_2-1.3.4", depth: 0 },
  ],
  [{ screen: "leitor", livro: "b3", capitulo: "../etc", bloco: 4 }, { screen: "leitor", livro: "b3", depth: 0 }],
  [{ screen: "licao", licao: "l-frac", ...junk }, { screen: "licao", licao: "l-frac", depth: 2 }],
  [{ screen: "licao", licao: "other", depth: 1 }, { screen: "learn", depth: 1 }],
  [{ screen: "practice", slip: "minus-square", from: "page", x: 1 }, { screen: "practice", slip: "minus-square", from: "page", depth: 0 }],
  [{ screen: "practice", slip: "minus-square", exercise: "P01b", from: "page" }, { screen: "practice", slip: "minus-square", exercise: "P01b", from: "page", depth: 0 }],
  [{ screen: "practice", slip: "minus-square", exercise: "../P01b", from: "page" }, { screen: "practice", slip: "minus-square", from: "page", depth: 0 }],
  [{ screen: "practice", slip: "no-exercises", from: "home" }, { screen: "home", depth: 0 }],
  [{ screen: "practice", from: "list", depth: 2 }, { screen: "home", depth: 0 }],
];

// Anything that is no route at all.
const garbage = [
  null,
  undefined,
  42,
  "home",
  [],
  [{ screen: "home" }],
  {},
  { screen: 3, depth: 5 },
  { screen: "nowhere", depth: 5 },
  { screen: "__proto__", depth: 2 },
  { screen: "toString", depth: 2 },
  { screen: "constructor" },
];

describe("normaliseRoute", () => {
  it.each(cases)("%j stands for %j", (stored, route) => {
    expect(normaliseRoute(stored, catalogue)).toEqual(route);
  });

  it("covers every screen it knows", () => {
    const covered = new Set(cases.map(([stored]) => stored.screen));
    expect(SCREENS.filter((screen) => !covered.has(screen))).toEqual([]);
  });

  it.each(garbage.map((value) => [value]))("turns %j into home at depth 0", (value) => {
    expect(normaliseRoute(value, catalogue)).toEqual({ screen: "home", depth: 0 });
  });

  it.each([
    [-3, 0],
    [2.7, 2],
    [0.5, 0],
    ["4", 0],
    [Infinity, 0],
    [null, 0],
  ])("reads depth %j as %j", (depth, expected) => {
    expect(normaliseRoute({ screen: "home", depth }, catalogue).depth).toBe(expected);
  });

  it("without a catalogue, knows no theme, scene or lesson", () => {
    expect(normaliseRoute({ screen: "theme", theme: "equacoes" })).toEqual({ screen: "home", depth: 0 });
    expect(normaliseRoute({ screen: "scene", scene: "balanca" })).toEqual({ screen: "learn", depth: 0 });
    expect(normaliseRoute({ screen: "page", notebookId: "n1", listTheme: "equacoes" })).toEqual({ screen: "page", notebookId: "n1", depth: 0 });
  });

  it("is stable: a normalised route reads as itself", () => {
    for (const [stored] of cases) {
      const once = normaliseRoute(stored, catalogue);
      expect(normaliseRoute(once, catalogue)).toEqual(once);
    }
  });
});

describe("places", () => {
  it("compares routes without their depth", () => {
    expect(samePlace({ screen: "page", notebookId: "a", depth: 1 }, { screen: "page", notebookId: "a", depth: 4 })).toBe(true);
    expect(samePlace({ screen: "page", notebookId: "a" }, { screen: "page", notebookId: "b" })).toBe(false);
  });

  it.each([
    ["home", "home"],
    ["me", "me"],
    ["copied", "me"],
    ["talk", "me"],
    ["leitor", "biblioteca"],
    ["scene", "learn"],
    ["theme", "learn"],
    ["practice", null],
    ["page", "notebook"],
    ["write", "notebook"],
    // The help is one of Me's, wherever it was opened from.
    ["help", "me"],
  ])("the side marks %s as %s", (screen, place) => {
    expect(sidePlace({ screen })).toBe(place);
  });
});
