// The small board that replays a chain of small steps: its timeline (values
// at any time, seeking back and forth, the moment at t, the moment bar), the
// rule for when a chain can be replayed, the rows and captions it plays, and
// the words of every move the service's chains make.
import { describe, expect, it } from "vitest";

import { stepChain } from "../src/corrector/pages/explain.js";
import { boardOf, MOST_LINKS, replayable } from "../src/corrector/board/replay.js";
import { buildTimeline, momentAt, restOf, segments, stateAt, valueAt } from "../src/corrector/board/timeline.js";
import { assembleWords, toLatex } from "../src/corrector/strings.js";

const pt = assembleWords("pt-BR");
const en = assembleWords("en");
const enGB = assembleWords("en-GB");

describe("the timeline", () => {
  // Three moments of 2, 4 and 2 seconds; x goes 0 → 10 in the first and
  // 10 → 4 in the third; y moves between 50% and 100% of the second.
  const timeline = buildTimeline(
    [
      { dur: 2, set: { x: 10 } },
      { dur: 4, set: { y: { to: 1, a: 0.5, b: 1, ease: "linear" } } },
      { dur: 2, set: { x: 4 } },
    ],
    { x: 0, y: 0 },
  );

  it("starts each moment after the earlier ones and knows the moment at t", () => {
    expect(timeline.moments.map((m) => m.start)).toEqual([0, 2, 6]);
    expect(timeline.total).toBe(8);
    for (const [t, moment] of [
      [0, 0],
      [1.999, 0],
      [2, 1],
      [5.9, 1],
      [6, 2],
      [8, 2],
      [50, 2],
    ])
      expect(momentAt(timeline, t), `t = ${t}`).toBe(moment);
  });

  it("keeps a value before its transition, eases inside it and has the new value after it", () => {
    // x's first transition runs from 12% to 72% of the first moment: 0.24 s to 1.44 s.
    expect(valueAt(timeline, "x", 0.2)).toBe(0);
    expect(valueAt(timeline, "x", 0.84)).toBeCloseTo(5);
    expect(valueAt(timeline, "x", 0.5)).toBeGreaterThan(0);
    expect(valueAt(timeline, "x", 0.5)).toBeLessThan(5);
    expect(valueAt(timeline, "x", 1.44)).toBe(10);
    // y between fractions 0.5 and 1 of the second moment, linearly.
    expect(valueAt(timeline, "y", 3.9)).toBe(0);
    expect(valueAt(timeline, "y", 5)).toBeCloseTo(0.5);
    expect(valueAt(timeline, "y", 6)).toBe(1);
  });

  it("restores the value reached before a transition when seeking back, and the final value past it", () => {
    // Forward to the end, then back into the third moment before its change.
    expect(valueAt(timeline, "x", 8)).toBe(4);
    expect(valueAt(timeline, "x", 6.1)).toBe(10);
    // Back into the first moment, before its transition.
    expect(valueAt(timeline, "x", 0.1)).toBe(0);
    // Inside the third transition it goes from the value reached (10), not from the initial 0.
    expect(valueAt(timeline, "x", 6 + 0.84)).toBeCloseTo(7);
    expect(stateAt(timeline, 100)).toEqual({ x: 4, y: 1 });
    // A moment at rest has all of its own changes done, and none of the next one's.
    expect(stateAt(timeline, restOf(timeline, 0))).toEqual({ x: 10, y: 0 });
    expect(momentAt(timeline, restOf(timeline, 1))).toBe(1);
  });

  it("steps through keyframes in order", () => {
    const keyed = buildTimeline([{ dur: 10, set: { z: [[0.2, 5, "linear"], [0.6, 1, "linear"], [1, 3, "linear"]] } }], { z: 0 });
    expect(valueAt(keyed, "z", 1)).toBeCloseTo(2.5);
    expect(valueAt(keyed, "z", 2)).toBe(5);
    expect(valueAt(keyed, "z", 4)).toBeCloseTo(3);
    expect(valueAt(keyed, "z", 8)).toBeCloseTo(2);
    expect(valueAt(keyed, "z", 10)).toBe(3);
  });

  it("makes one segment of the moment bar per moment, as wide as its share of the time", () => {
    const bar = segments(timeline, 3);
    expect(bar.map((s) => s.width)).toEqual([0.25, 0.5, 0.25]);
    expect(bar.map((s) => s.filled)).toEqual([1, 0.25, 0]);
  });
});

// Links as the service writes them for "2x + 3 = 11" followed by "x = 4".
const LINKS = [
  { does: "subtract", line: "2x+3-3=11-3", parts: [], values: { term: "3" } },
  { does: "tidy", line: "2x=8", parts: [{ from: "2x+3-3", to: "2x" }, { from: "11-3", to: "8" }], values: {} },
  { does: "divide", line: "2x/2=8/2", parts: [], values: { by: "2" } },
  { does: "tidy", line: "x=4", parts: [{ from: "2x/2", to: "x" }, { from: "8/2", to: "4" }], values: {} },
];
const pageWith = (links, extra = {}) => ({
  verdict: { code: "clean", exercise: 0, line: null },
  exercises: [{ label: "", lines: [{ text: "2x + 3 = 11", mark: { verdict: "given" } }, { text: "x = 4", mark: { verdict: "ok", against: 0, steps: { links, ...extra } } }] }],
});
const chainOf = (links, extra) => stepChain(pageWith(links, extra), 0, 1, pt.stepWords);

describe("when a chain can be replayed", () => {
  const many = Array.from({ length: MOST_LINKS + 1 }, () => ({ does: "tidy", line: "x=4", parts: [], values: {} }));
  it.each([
    ["every link writes its line", LINKS, {}, true],
    ["one link", [LINKS[3]], {}, true],
    ["the most links the bar shows", many.slice(1), {}, true],
    ["a link that shows no line (the search for two numbers)", [{ does: "wanted", line: null, parts: [], values: { product: "6" } }, ...LINKS], {}, false],
    ["a link whose line is blank", [{ ...LINKS[0], line: "  " }, ...LINKS.slice(1)], {}, false],
    ["a chain that names its failing link", LINKS, { failed: 1 }, false],
    ["more links than the bar shows", many, {}, false],
  ])("%s", (_, links, extra, expected) => {
    expect(replayable(chainOf(links, extra))).toBe(expected);
  });

  it("is false for no chain at all", () => {
    expect(replayable(null)).toBe(false);
    expect(replayable({ links: [] })).toBe(false);
  });
});

describe("the rows and moments of the board", () => {
  const chain = chainOf(LINKS);

  it("writes the line it starts from, then each link's line, ending on the learner's own line", () => {
    const board = boardOf(chain, { from: "2x + 3 = 11", own: "x = 4", words: pt.boardWords });
    expect(board.rows.map((row) => row.latex)).toEqual([toLatex("2x + 3 = 11"), ...LINKS.slice(0, 3).map((link) => toLatex(link.line)), toLatex("x = 4")]);
    expect(board.moments.map((m) => m.row)).toEqual([0, 1, 2, 3, 4]);
    expect(board.rows[2].parts).toEqual([
      { from: toLatex("2x+3-3"), to: toLatex("2x") },
      { from: toLatex("11-3"), to: toLatex("8") },
    ]);
    // Played to its end, every row is written and only the last is lit.
    const timeline = buildTimeline(board.moments, board.initial);
    const end = stateAt(timeline, timeline.total);
    expect([0, 1, 2, 3, 4].map((r) => end[`ink${r}`])).toEqual([1, 1, 1, 1, 1]);
    expect([0, 1, 2, 3, 4].map((r) => end[`lit${r}`])).toEqual([0, 0, 0, 0, 1]);
    // At rest in the second moment, the third row is not written yet.
    const second = stateAt(timeline, restOf(timeline, 1));
    expect([second.ink1, second.ink2, second.lit0, second.lit1]).toEqual([1, 0, 0, 1]);
  });

  const text = (parts) => parts.map((part) => (part.math !== undefined ? `[${part.math}]` : part.text)).join("");
  it.each([
    [pt, ["Começo na linha 1.", "Tiro [3] aos dois membros.", "Faço as contas.", "Divido os dois membros por [2].", "Faço as contas. É a tua linha 2."]],
    [en, ["I start from line 1.", "I take [3] from both sides.", "I do the sums.", "I divide both sides by [2].", "I do the sums. It is your line 2."]],
  ])("captions each moment with the link's move", (table, captions) => {
    const board = boardOf(chain, { from: "2x + 3 = 11", own: "x = 4", words: table.boardWords });
    expect(board.moments.map((m) => text(m.caption))).toEqual(captions);
  });

  it("names a move the tables do not know by its letter", () => {
    const board = boardOf(chainOf([{ does: "something-new", line: "x=4", parts: [], values: {} }]), { from: "2x + 3 = 11", own: "x = 4", words: pt.boardWords });
    expect(text(board.moments[1].caption)).toBe("Escrevo o passo a. É a tua linha 2.");
  });

  // Every move the service's chains are built of.
  const MOVES = ["add", "subtract", "times", "multiply", "divide", "power", "root", "tidy", "cancel", "collect", "left", "right", "each-term", "products", "minus-one", "distribute", "square", "share", "common", "group", "common-bracket", "squares", "difference", "square-parts", "square-back", "part", "part-with"];
  it.each([
    ["pt-BR", pt],
    ["en", en],
    ["en-GB", enGB],
  ])("words every move in %s, with and without its values", (_, table) => {
    const values = { term: { math: "3" }, by: { math: "2" }, factor: { math: "x" }, first: { math: "x" }, second: { math: "3" } };
    for (const move of MOVES) {
      for (const given of [values, {}]) {
        const said = text(table.boardWords.moves[move](given));
        expect(said, move).toMatch(/^\S.*\.$/);
        expect(said, move).not.toMatch(/undefined|\[object/);
      }
    }
    expect(Object.keys(table.boardWords.moves).sort()).toEqual([...MOVES].sort());
  });

  it("says the moment bar in both languages", () => {
    expect(pt.boardWords.moment(2, 5)).toBe("Momento 2 de 5");
    expect(en.boardWords.moment(2, 5)).toBe("Moment 2 of 5");
  });
});
