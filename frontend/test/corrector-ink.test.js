// Handwritten rows: the strokes the reader is sent, the ink a kept row
// carries and its limits, and the words for a row that was refused.
import { describe, expect, it } from "vitest";

import { MAX_INK_CHARACTERS, handTrouble, inkOf, readingStrokes, recentRequests, simplify } from "../src/corrector/screens/ink.js";
import pt from "../src/corrector/words/screens-pt-BR.js";
import en from "../src/corrector/words/screens-en.js";

const stroke = (points) => ({ x: points.map(([x]) => x), y: points.map(([, y]) => y) });
const size = (ink) => ink.strokes.reduce((sum, text) => sum + text.length, 0);

// The same figures on every run.
function figures(seed) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

describe("the ink of a kept row", () => {
  it("is whole pixels relative to the box around the strokes, with a margin of 2 and no repeated point", () => {
    const ink = inkOf([stroke([[10.3, 5], [10.4, 5.1], [20, 15]]), stroke([[30, 4.4]])]);
    // The box starts 2 before the leftmost and the topmost point (4.4, of the
    // second stroke); the first stroke's second point rounds onto its first.
    expect(ink).toEqual({ strokes: ["2 3 12 13", "22 2"], width: Math.ceil(30 - 10.3) + 4, height: Math.ceil(15 - 4.4) + 4 });
    for (const text of ink.strokes) {
      for (const piece of text.split(" ")) {
        expect(Number(piece)).toBeGreaterThanOrEqual(0);
        expect(Number.isInteger(Number(piece))).toBe(true);
      }
    }
  });

  it.each([
    ["no stroke", []],
    ["strokes without a point", [{ x: [], y: [] }]],
    ["401 strokes", Array.from({ length: 401 }, (_, i) => stroke([[i, 1]]))],
  ])("is not made from %s", (_, strokes) => {
    expect(inkOf(strokes)).toBeNull();
  });

  it("holds 400 strokes", () => {
    expect(inkOf(Array.from({ length: 400 }, (_, i) => stroke([[i, 1]]))).strokes).toHaveLength(400);
  });

  it("is simplified more coarsely when the finest tolerance leaves too much of it", () => {
    // Zigzags whose teeth survive 0.6 but not 1.2: every point kept at 0.6
    // takes at least four characters, two coordinates and two blanks.
    const teeth = Array.from({ length: 110 }, (_, s) => stroke(Array.from({ length: 60 }, (_, i) => [i * 3, 100 + s * 3 + (i % 2) * 1.5])));
    const fine = teeth.reduce((sum, one) => sum + simplify(one.x.map((x, i) => [x, one.y[i]]), 0.6).length, 0);
    expect(fine * 4).toBeGreaterThan(MAX_INK_CHARACTERS);
    const ink = inkOf(teeth);
    expect(ink).not.toBeNull();
    expect(size(ink)).toBeLessThanOrEqual(MAX_INK_CHARACTERS);
    expect(ink.strokes[0].split(" ").length).toBeLessThan(120);
  });

  it("is not made when even the coarsest tolerance leaves too much", () => {
    const next = figures(7);
    const scribble = Array.from({ length: 400 }, () => stroke(Array.from({ length: 20 }, () => [next() * 2000, next() * 400])));
    expect(inkOf(scribble)).toBeNull();
  });

  it("carries the pens only when one of them is not the default", () => {
    const two = [stroke([[0, 0], [5, 5]]), stroke([[8, 0]])];
    expect(inkOf(two, ["mi", "mi"]).styles).toBeUndefined();
    expect(inkOf(two, ["mi", "bv"]).styles).toEqual(["mi", "bv"]);
  });
});

describe("simplifying a stroke", () => {
  it.each([
    ["a straight run keeps its ends", [[0, 0], [1, 1], [2, 2], [3, 3]], 0.6, [[0, 0], [3, 3]]],
    ["a corner stays", [[0, 0], [5, 0], [5, 5]], 0.6, [[0, 0], [5, 0], [5, 5]]],
    ["a wobble under the tolerance goes", [[0, 0], [5, 0.5], [10, 0]], 0.6, [[0, 0], [10, 0]]],
    ["a wobble over it stays", [[0, 0], [5, 0.7], [10, 0]], 0.6, [[0, 0], [5, 0.7], [10, 0]]],
    ["one point is one point", [[4, 4]], 0.6, [[4, 4]]],
  ])("%s", (_, points, tolerance, kept) => {
    expect(simplify(points, tolerance)).toEqual(kept);
  });

  it("takes a very long stroke without running out of stack", () => {
    const long = Array.from({ length: 20000 }, (_, i) => [i / 10, 50 + 40 * Math.sin(i / 50)]);
    expect(simplify(long, 0.6).length).toBeGreaterThan(2);
  });
});

describe("the strokes sent to the reader", () => {
  it("are lists of x and of y in tenths, on the reader's canvas, without empty strokes", () => {
    expect(readingStrokes([stroke([[1.234, 5.678], [-3, 20000]]), { x: [], y: [] }])).toEqual([{ x: [1.2, 0], y: [5.7, 10000] }]);
  });
});

describe("a refused row", () => {
  const cases = [
    ["hand_reader_unavailable", "Linha 2. Não há nenhum leitor configurado neste computador. O teclado funciona sem ele.", "Line 2. No reader is set up on this computador."],
    ["hand_unreadable", "Linha 2. Não consegui ler esta linha. Escreve-a de novo, ou usa o teclado.", "Line 2. I couldn't read this line."],
    ["hand_provider_error", "Linha 2. Não consegui ler esta linha.", "Line 2. I couldn't read this line."],
    ["response_limit", "Linha 2. Não consegui ler esta linha.", "Line 2. I couldn't read this line."],
    ["reading_signed_out", "Linha 2. O leitor precisa que entres outra vez na tua conta.", "Line 2. The reader needs you to sign in"],
    ["reading_paused_today", "Linha 2. O leitor parou até amanhã.", "Line 2. The reader has stopped until tomorrow."],
    ["reading_something_new", "Linha 2. Não consegui chegar ao leitor.", "Line 2. I couldn't reach the reader."],
    ["network", "Linha 2. Não consegui chegar ao leitor. Vê a ligação à rede, ou usa o teclado, que não precisa dela.", "Line 2. I couldn't reach the reader."],
    [undefined, "Linha 2. Não consegui chegar ao leitor.", "Line 2. I couldn't reach the reader."],
    ["keep", "Linha 2. Não consegui guardar a linha. Tenta de novo.", "Line 2. I couldn't keep the line. Try again."],
  ];
  it.each(cases)("%s is said in words", (code, inPortuguese, inEnglish) => {
    expect(handTrouble(code, 2, pt.writeWords, "computador")).toContain(inPortuguese);
    expect(handTrouble(code, 2, en.writeWords, "computador")).toContain(inEnglish);
  });

  it("never shows the code itself", () => {
    for (const [code] of cases) if (code) expect(handTrouble(code, 1, pt.writeWords, "tablet")).not.toContain(code);
  });
});

describe("the readings linked to a kept page", () => {
  it("are those of the last hour", () => {
    const now = 10_000_000;
    expect(recentRequests([{ request: 1, at: now - 3_600_001 }, { request: 2, at: now - 3_600_000 }, { request: 3, at: now }], now)).toEqual([2, 3]);
  });
});
