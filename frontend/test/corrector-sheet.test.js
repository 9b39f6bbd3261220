// The lined sheet's bookkeeping: how many bands the paper holds, which band a
// stroke belongs to, what the eraser takes, which bands must be read again,
// the rows the bands make and where a page's rows go back; the pen kept in
// local storage; and the axes a drawing is made on.
import { describe, expect, it } from "vitest";

import { DEFAULT_REFERENCIAL, drawingInk, drawingStrokes, drawingUnit, pointsNamed, referencialFor, stepFor } from "../src/corrector/screens/axes.js";
import {
  BAND,
  aboveText,
  addStroke,
  bandCount,
  bandInk,
  bandOf,
  changedBands,
  emptyBand,
  eraseAt,
  penStyle,
  placeRows,
  readPen,
  rememberBands,
  rememberedBands,
  rowNumber,
  sameRows,
  sheetRows,
  signature,
  strokesForReading,
  strokesOfInk,
  writePen,
} from "../src/corrector/screens/sheet.js";

const stroke = (points, style) => ({ x: points.map(([x]) => x), y: points.map(([, y]) => y), ...(style ? { style } : {}) });
const bandsOf = (...lists) => lists.map((strokes) => ({ ...emptyBand(), strokes }));

function memoryStorage(initial = {}) {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (key) => (values.has(key) ? values.get(key) : null),
    setItem: (key, value) => values.set(key, String(value)),
    removeItem: (key) => values.delete(key),
    values,
  };
}

describe("the paper", () => {
  it.each([
    ["a short paper still has eight bands", 300, 0, 8],
    ["as many as fit its height less 64", 64 + 88 * 10 + 87, 0, 10],
    ["exactly fitting", 64 + 88 * 9, 0, 9],
    ["one free band below the last used", 832, 12, 13],
    ["an unknown height", Number.NaN, 0, 8],
  ])("%s", (_, height, used, count) => {
    expect(bandCount(height, used)).toBe(count);
  });

  it("puts a stroke in the band that holds the middle of its height", () => {
    expect(bandOf(stroke([[0, 10], [5, 80]]))).toBe(0);
    // A tail reaching down into the next band stays with its row.
    expect(bandOf(stroke([[0, 100], [5, 200]]))).toBe(1);
    expect(bandOf(stroke([[0, 2 * BAND + 40]]))).toBe(2);
    const grown = addStroke(bandsOf([]), stroke([[0, 5 * BAND + 10]]));
    expect(grown).toHaveLength(6);
    expect(grown[5].strokes).toHaveLength(1);
  });
});

describe("the eraser", () => {
  const near = stroke([[100, 40], [200, 40]]);
  const far = stroke([[100, 70], [200, 70]]);

  it("takes the strokes that pass within 10 pixels of it, in its band and the two next to it", () => {
    const bands = bandsOf([near, far], [stroke([[150, 95]])], [stroke([[150, 48 + BAND * 2]])]);
    const after = eraseAt(bands, [150, 49]);
    expect(after[0].strokes).toEqual([far]);
    // 95 is 46 below the eraser: far enough.
    expect(after[1].strokes).toHaveLength(1);
    expect(after[2].strokes).toHaveLength(1);
    // A stroke of the band below, reaching up to within 10 pixels, goes too.
    const reaching = bandsOf([], [stroke([[150, 56], [150, 150]])]);
    expect(eraseAt(reaching, [150, 47])[1].strokes).toEqual([]);
  });

  it.each([
    ["a point on the segment between two far points", [150, 30], true],
    ["ten pixels away", [150, 50], true],
    ["just over ten pixels away", [150, 50.5], false],
    ["past the end of the stroke", [215, 40], false],
  ])("at %s", (_, point, taken) => {
    expect(eraseAt(bandsOf([near]), point)[0].strokes.length).toBe(taken ? 0 : 1);
  });

  it("leaves the sheet itself when it takes nothing, and never a band two away", () => {
    const bands = bandsOf([near], [], [], [stroke([[150, 3 * BAND + 5]])]);
    expect(eraseAt(bands, [500, 500])).toBe(bands);
    expect(eraseAt(bands, [150, BAND + 40])).toBe(bands);
  });
});

describe("reading the bands", () => {
  it("reads again only the bands whose strokes changed since their last reading or refusal", () => {
    const a = [stroke([[1, 10], [5, 12]])];
    const b = [stroke([[1, BAND + 10]])];
    const bands = bandsOf(a, b, [], []);
    expect(changedBands(bands)).toEqual([0, 1]);
    bands[0] = { ...bands[0], readAt: signature(a) };
    bands[1] = { ...bands[1], refusedAt: signature(b) };
    expect(changedBands(bands)).toEqual([]);
    bands[0] = { ...bands[0], strokes: [...a, stroke([[9, 9]])] };
    // An emptied band with a reading loses it; one with a typed row does not.
    bands[2] = { ...bands[2], kept: { read: "x=1" } };
    bands[3] = { ...bands[3], typed: "y=2" };
    expect(changedBands(bands)).toEqual([0, 2]);
    // A pen change alone is a change.
    expect(signature([stroke([[1, 1]], "bv")])).not.toBe(signature([stroke([[1, 1]])]));
  });

  it("sends a band's strokes relative to the band above it, and reads it against the nearest row above", () => {
    expect(strokesForReading([stroke([[10, 3 * BAND + 20]])], 3)).toEqual([{ x: [10], y: [BAND + 20] }]);
    expect(strokesForReading([stroke([[10, 20]])], 0)).toEqual([{ x: [10], y: [BAND + 20] }]);
    const bands = bandsOf([], [], [], []);
    bands[0].typed = "2x+3=7";
    bands[1].kept = { read: "2x=4" };
    expect(aboveText(bands, 3)).toBe("2x=4");
    expect(aboveText(bands, 1)).toBe("2x+3=7");
    expect(aboveText(bands, 0)).toBe("");
    expect(rowNumber(bands, 3)).toBe(3);
  });

  it("keeps a band's ink with its place on the sheet and the pens of its strokes", () => {
    const ink = bandInk([stroke([[10.5, BAND + 20.2], [30, BAND + 40]], "bv"), stroke([[40, BAND + 30]])]);
    expect(ink).toMatchObject({ x: 8, y: BAND + 18, width: Math.ceil(40 - 10.5) + 4, styles: ["bv", "mi"] });
    expect(ink.strokes[0].startsWith("3 2 ")).toBe(true);
    // Back on the sheet at the same place.
    expect(strokesOfInk(ink, 1)[0].x[0]).toBe(11);
    expect(strokesOfInk(ink, 1)[0].style).toBe("bv");
    expect(strokesOfInk(ink, 1)[1].style).toBeUndefined();
    // A 401st stroke makes the band impossible to keep.
    expect(bandInk(Array.from({ length: 401 }, (_, i) => stroke([[i, 10]])))).toBeNull();
  });
});

describe("the rows of the sheet", () => {
  const ink = { strokes: ["0 0 5 5"], width: 9, height: 9, x: 10, y: 2 * BAND + 30 };
  const drawing = { referencial: { ...DEFAULT_REFERENCIAL }, ink: { width: 320, height: 320, strokes: ["0 0 32 32"] } };

  it("are the bands' rows in band order, each with its band", () => {
    const bands = bandsOf([], [], [], [], [], [], [], [], [], []);
    bands[1].typed = "2x+3=7";
    bands[3].kept = { read: "2x=4", ink, confidence: 0.9, corrected: true };
    bands[6].drawing = drawing;
    bands[8].typed = "   ";
    expect(sheetRows(bands)).toEqual({
      rows: ["2x+3=7", { read: "2x=4", ink, confidence: 0.9, corrected: true }, { drawing }],
      rowBands: [1, 3, 6],
    });
    expect(sheetRows(bandsOf([], [])).rows).toEqual([]);
  });

  it("compare as the page keeps them, whatever the order of their members", () => {
    const mine = [{ read: "2x=4 ", ink: { strokes: ["1 1"], width: 5, height: 5, x: 1, y: 2 }, confidence: 0.5 }];
    const kept = [{ confidence: 0.5, ink: { height: 5, strokes: ["1 1"], width: 5, x: 1, y: 2 }, read: "2x=4" }];
    expect(sameRows(mine, kept)).toBe(true);
    expect(sameRows(mine, [{ ...kept[0], confidence: 0.6 }])).toBe(false);
    expect(sameRows(["a"], ["a", "b"])).toBe(false);
  });

  it("go back to the bands remembered for the page, else where their ink was written, else the next free band", () => {
    const rows = ["2x+3=7", { read: "2x=4", ink, confidence: 0.97 }, "x=2", { drawing }];
    const placed = placeRows(rows);
    expect(placed.rowBands).toEqual([0, 2, 3, 4]);
    expect(placed.bands[2].kept.read).toBe("2x=4");
    // The ink's strokes are back on the sheet, read already.
    expect(placed.bands[2].strokes).toHaveLength(1);
    expect(changedBands(placed.bands)).toEqual([]);
    // The drawing covers the bands its axes need, and its strokes are back.
    expect(placed.bands[4].axes.strokes).toEqual([{ x: [0, 32], y: [0, 32] }]);
    expect(placed.bands.length).toBeGreaterThanOrEqual(8);
    expect(sheetRows(placed.bands).rows).toEqual(rows);

    rememberBands("page-1", [1, 2, 5, 6]);
    expect(placeRows(rows, rememberedBands("page-1")).rowBands).toEqual([1, 2, 5, 6]);
    // A remembered place that no longer fits is not used.
    expect(placeRows(rows, [4, 1, 5, 6]).rowBands).toEqual([4, 5, 6, 7]);
    expect(rememberedBands("another")).toBeNull();
  });
});

describe("the pen", () => {
  it.each([
    ["mi", "mi"],
    ["bv", "bv"],
    ["fu", "fu"],
    ["xx", "mi"],
    ["b", "mi"],
    ["bvv", "mi"],
    [null, "mi"],
  ])("%s is %s", (stored, pen) => {
    expect(penStyle(stored)).toBe(pen);
    const storage = memoryStorage(stored === null ? {} : { "lumaro-pen": stored });
    expect(readPen(storage)).toBe(pen);
  });

  it("is kept under its key, and a refusing storage means the default", () => {
    const storage = memoryStorage();
    writePen("bg", storage);
    expect(storage.values.get("lumaro-pen")).toBe("bg");
    const refusing = {
      getItem: () => {
        throw new Error("refused");
      },
      setItem: () => {
        throw new Error("refused");
      },
      removeItem: () => {},
    };
    expect(readPen(refusing)).toBe("mi");
    expect(() => writePen("bg", refusing)).not.toThrow();
  });
});

describe("the axes", () => {
  it.each([
    ["no point: the default axes", [], { x: [-5, 5], y: [-5, 5], step: 1 }],
    ["points inside stay on the default axes", [[2, 3]], { x: [-5, 5], y: [-5, 5], step: 1 }],
    ["a far point with a unit of room", [[8, -2]], { x: [-5, 9], y: [-5, 5], step: 2 }],
    ["0 held with room", [[20, 30]], { x: [-5, 21], y: [-5, 31], step: 5 }],
    ["fractions widened to whole units", [[-7.5, 1]], { x: [-9, 5], y: [-5, 5], step: 2 }],
  ])("%s", (_, points, referencial) => {
    expect(referencialFor(points)).toEqual(referencial);
  });

  it.each([
    [10, 1],
    [12, 1],
    [13, 2],
    [24, 2],
    [25, 5],
  ])("a range of %i has steps of %i", (range, step) => {
    expect(stepFor(range)).toBe(step);
  });

  it("finds the points an exercise names, with a decimal comma or a point", () => {
    expect(pointsNamed("Marca A(2, -1) e B(1,5; 3) e C'(0.5, 4); f(x) = 2x")).toEqual([
      [2, -1],
      [1.5, 3],
      [0.5, 4],
    ]);
    expect(pointsNamed(null)).toEqual([]);
  });

  it("keeps a drawing's strokes in its own pixels, rounded and kept within [-size, 2·size]", () => {
    const referencial = referencialFor([]);
    const unit = drawingUnit(referencial);
    const size = 10 * unit;
    const ink = drawingInk([stroke([[1.4, 2.6], [1.2, 2.9], [5 * size, -5 * size]])], referencial);
    expect(ink).toEqual({ width: size, height: size, strokes: [`1 3 ${2 * size} ${-size}`] });
    expect(drawingStrokes({ referencial, ink })).toEqual({ strokes: [{ x: [1, 2 * size], y: [3, -size] }], unit });
    expect(drawingInk([], referencial)).toBeNull();
    expect(drawingInk(Array.from({ length: 401 }, () => stroke([[1, 1]])), referencial)).toBeNull();
  });
});
