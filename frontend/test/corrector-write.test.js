// Writing a page by keyboard: the keys as they edit the line being written,
// with the function names of the notation as single signs, and the lines
// sent for the live mark.
import { describe, expect, it } from "vitest";

import { notationFor } from "../src/frame/notation.js";
import { applyKey, functionNameAtEnd, previewLines, rowsOf } from "../src/corrector/screens/write.js";

const pt = notationFor("pt");
const en = notationFor("en");
const typed = (keys, notation) => keys.reduce((text, key) => applyKey(text, key, notation), "");

describe("the keys", () => {
  it.each([
    ["a times sign", ["2", "*", "x"], pt, "2·x"],
    ["the decimal comma where the notation has one", ["1", ".", "5"], pt, "1,5"],
    ["the decimal point where it has none", ["1", ".", "5"], en, "1.5"],
    ["an erased digit", ["1", "2", "⌫"], pt, "1"],
    ["a function name erased whole", ["2", "s", "e", "n", "⌫"], pt, "2"],
    ["the longest name erased whole", ["a", "r", "c", "s", "e", "n", "⌫"], pt, ""],
    ["the name of the notation, not another's", ["s", "i", "n", "⌫"], pt, "si"],
    ["the same letters in English", ["s", "i", "n", "⌫"], en, ""],
    ["a name cut short erased by letter", ["c", "o", "s", "e", "⌫"], pt, "cos"],
    ["a key of several letters ignored", ["2", "Shift"], pt, "2"],
  ])("%s", (_, keys, notation, text) => {
    expect(typed(keys, notation)).toBe(text);
  });

  it("finds no name in a line without one", () => {
    expect(functionNameAtEnd("2x + 3", pt)).toBe("");
    expect(functionNameAtEnd("", null)).toBe("");
  });
});

describe("the rows of a page", () => {
  it("come back from a marking as the page takes them", () => {
    const ink = { strokes: ["1 1 5 5"], width: 9, height: 9 };
    const drawing = { referencial: { x: [-5, 5], y: [-5, 5], step: 1 }, ink };
    expect(
      rowsOf({ rows: [{ text: "2x+3=7" }, { text: "2x=4", ink, confidence: 0.9, corrected: true }, { text: "x=2", ink }, { drawing }] }),
    ).toEqual(["2x+3=7", { read: "2x=4", ink, confidence: 0.9, corrected: true }, { read: "x=2", ink, confidence: null }, { drawing }]);
    expect(rowsOf({ exercises: [{ lines: [{ text: "a" }, { text: "b" }] }] })).toEqual(["a", "b"]);
    expect(rowsOf(null)).toEqual([]);
  });

  it("are sent for the live mark with the line being written, joined after the first, drawings left out", () => {
    expect(previewLines(["2x+3=7", { read: "2x=4" }, { drawing: {} }], "x=2")).toEqual([
      { text: "2x+3=7" },
      { text: "2x=4", joined: true },
      { text: "x=2", joined: true },
    ]);
  });
});
