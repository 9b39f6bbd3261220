// The data investigations' own logic: the size bounds of an import and of a
// paste, the pieces an original is sent in and when an upload resumes, the
// typed histogram edges, a pasted rectangle of cells, and exact numbers in
// the notebook's notation.
import { describe, expect, it } from "vitest";

import {
  CHUNK_BYTES,
  chunkAt,
  chunkOffsets,
  comparedArguments,
  commaColumns,
  comparisonModel,
  decimalMarkOf,
  delimiterOf,
  exactText,
  filterOf,
  FILE_LIMIT_BYTES,
  fileFits,
  histogramBars,
  importPlan,
  parseEdges,
  parseRectangle,
  pasteBecomesFile,
  rectanglePatch,
  withCommaColumns,
  withoutRowIds,
} from "../src/notebook/topics/data.js";
import { notationFor } from "../src/frame/notation.js";
import { cellShown } from "../src/notebook/topics/DataTable.jsx";

const en = notationFor("en");
const pt = notationFor("pt");

describe("import bounds and pieces", () => {
  it("keeps a paste of 131,072 bytes as text and turns one of 131,073 into a file, counting UTF-8 bytes", () => {
    expect(pasteBecomesFile("a".repeat(131072))).toBe(false);
    expect(pasteBecomesFile("a".repeat(131073))).toBe(true);
    // "é" is two bytes: 65,536 of them are exactly the bound.
    expect(pasteBecomesFile("é".repeat(65536))).toBe(false);
    expect(pasteBecomesFile(`${"é".repeat(65536)}x`)).toBe(true);
  });

  it("accepts a file of exactly 8 MiB and refuses one byte more", () => {
    expect(FILE_LIMIT_BYTES).toBe(8388608);
    expect(fileFits(8388608)).toBe(true);
    expect(fileFits(8388609)).toBe(false);
    expect(fileFits(0)).toBe(true);
  });

  it("sends an original in 65,536-byte pieces, the last one short", () => {
    expect(chunkOffsets(0)).toEqual([]);
    expect(chunkOffsets(CHUNK_BYTES)).toEqual([0]);
    expect(chunkOffsets(CHUNK_BYTES * 2 + 1)).toEqual([0, 65536, 131072]);
    const bytes = new Uint8Array(CHUNK_BYTES + 3).map((_, i) => i % 251);
    expect(chunkAt(bytes, 0)).toHaveLength(CHUNK_BYTES);
    expect(chunkAt(bytes, CHUNK_BYTES)).toEqual([CHUNK_BYTES % 251, (CHUNK_BYTES + 1) % 251, (CHUNK_BYTES + 2) % 251]);
  });

  it("resumes only the same file of a staging import, and begins anew otherwise", () => {
    const pending = { importId: "imp-1", fileName: "class.csv", byteLength: 300000 };
    const file = { name: "class.csv", size: 300000 };
    const staging = { status: "staging", byteLength: 300000, received: 131072 };
    expect(importPlan(pending, file, staging)).toEqual({ importId: "imp-1", begin: false, from: 0 });
    const fresh = { importId: null, begin: true, from: 0 };
    expect(importPlan(pending, { ...file, name: "other.csv" }, staging)).toEqual(fresh);
    expect(importPlan(pending, { ...file, size: 300001 }, { ...staging, byteLength: 300000 })).toEqual(fresh);
    expect(importPlan(pending, file, { ...staging, status: "sealed" })).toEqual(fresh);
    expect(importPlan(pending, file, null)).toEqual(fresh);
    expect(importPlan(null, file, staging)).toEqual(fresh);
  });

  it("starts a table in a notebook written with decimal commas with the delimiter its cells can have", () => {
    // Text, file name, and the delimiter in a notebook with decimal points and
    // in one with decimal commas.
    const rows = [
      // Nothing written yet, or a table not yet whole: a comma is a
      // number's mark in the second notebook.
      ["", "a.csv", ",", ";"],
      ["nome;altura\nAna", "", ",", ";"],
      ["altura\n1,62\n1,7\n", "", ",", ";"],
      // What every line shares.
      ["nome;altura\nAna;1,62\nRui;1,7\n", "", ";", ";"],
      ["name,height\nAna,1.62\nBo,1.7\n", "a.csv", ",", ","],
      ["nome\taltura\nAna\t1,62\n", "", "\t", "\t"],
      ["one column\nAna\n", "a.tsv", "\t", "\t"],
    ];
    for (const [text, name, point, comma] of rows) {
      expect(delimiterOf(name, text, en), text).toBe(point);
      expect(delimiterOf(name, text, pt), text).toBe(comma);
    }
  });

  it("starts a .tsv file with tab as its delimiter", () => {
    expect(delimiterOf("scores.TSV")).toBe("\t");
    expect(delimiterOf("scores.csv")).toBe(",");
  });

  it("proposes the delimiter and the decimal mark a Portuguese table is written with", () => {
    const portuguese = "nome;altura;idade\nAna;1,62;14\nRui;1,7;\n";
    const rows = [
      ["a.csv", portuguese, ";", [1]],
      ["a.csv", "name,height\nAna,1.62\n", ",", []],
      ["a.txt", "name\theight\nAna\t1,62\n", "\t", [1]],
      ["a.tsv", "one column\nAna\n", "\t", []],
      // Semicolons inside a few cells only are no delimiter.
      ["a.csv", "note,score\nyes; no,1\nmaybe,2\n", ",", []],
    ];
    for (const [name, text, delimiter, commas] of rows) {
      expect(delimiterOf(name, text), text).toBe(delimiter);
      expect(commaColumns(text, delimiter), text).toEqual(commas);
    }
    const column = (kind, mark = ".") => ({ id: kind, kind, interpretation: { decimalMark: mark, trimWhitespace: false } });
    const suggested = { name: "x", columns: [column("text"), column("text"), column("numeric")] };
    const read = withCommaColumns(suggested, [1]);
    expect(read.columns.map((c) => [c.kind, c.interpretation.decimalMark])).toEqual([["text", "."], ["numeric", ","], ["numeric", "."]]);
    expect(withCommaColumns(suggested, [])).toBe(suggested);
    expect(decimalMarkOf(read)).toBe(",");
    expect(decimalMarkOf(suggested)).toBe(".");
    expect(decimalMarkOf({ columns: [column("text")] })).toBe(null);
  });
});

describe("histogram edges", () => {
  it("reads four numbers separated by a semicolon, a comma and a blank as four exact edges", () => {
    expect(parseEdges("0;1/2,1.5 3", en)).toEqual({
      edges: [
        { numerator: "0", denominator: "1" },
        { numerator: "1", denominator: "2" },
        { numerator: "3", denominator: "2" },
        { numerator: "3", denominator: "1" },
      ],
    });
  });

  it("takes the comma as the decimal mark where the notation writes one", () => {
    expect(parseEdges("0; 1,5 3", pt).edges).toEqual([
      { numerator: "0", denominator: "1" },
      { numerator: "3", denominator: "2" },
      { numerator: "3", denominator: "1" },
    ]);
  });

  it.each([
    ["", { error: "empty" }],
    ["1", { error: "count" }],
    ["1 x 3", { error: "number", text: "x" }],
    ["1 3 2", { error: "order" }],
    ["1 1", { error: "order" }],
    [Array.from({ length: 66 }, (_, i) => i).join(" "), { error: "count" }],
  ])("refuses %j before sending", (text, expected) => {
    expect(parseEdges(text, en)).toEqual(expected);
  });
});

describe("pasted rectangles", () => {
  it("reads tab-separated rows, a final line break ending the block", () => {
    expect(parseRectangle("1\t2\r\n3\t4\n")).toEqual({ cells: [["1", "2"], ["3", "4"]] });
    expect(parseRectangle("\t\n")).toEqual({ cells: [["", ""]] });
    expect(parseRectangle("1\t2\n3")).toEqual({ error: "ragged" });
    expect(parseRectangle("")).toEqual({ error: "empty" });
  });

  it("places the rectangle at the chosen cell and refuses one that leaves the displayed table", () => {
    const rows = ["r1", "r2", "r3"];
    const columns = ["a", "b"];
    expect(rectanglePatch([["5", "6"], ["7", "8"]], { rowIndex: 1, columnIndex: 0 }, rows, columns)).toEqual({
      cells: [
        { rowId: "r2", columnId: "a", rawText: "5" },
        { rowId: "r2", columnId: "b", rawText: "6" },
        { rowId: "r3", columnId: "a", rawText: "7" },
        { rowId: "r3", columnId: "b", rawText: "8" },
      ],
    });
    expect(rectanglePatch([["5", "6"]], { rowIndex: 0, columnIndex: 1 }, rows, columns)).toEqual({ error: "exceeds" });
    expect(rectanglePatch([["5"], ["6"]], { rowIndex: 2, columnIndex: 0 }, rows, columns)).toEqual({ error: "exceeds" });
  });
});

describe("exact numbers and drawings", () => {
  it.each([
    [{ numerator: "150", denominator: "1" }, en, "150"],
    [{ numerator: "321", denominator: "2" }, en, "160.5"],
    [{ numerator: "321", denominator: "2" }, pt, "160,5"],
    [{ numerator: "-1", denominator: "8" }, en, "-0.125"],
    [{ numerator: "1", denominator: "3" }, en, "1/3"],
    [{ numerator: "1", denominator: "8192" }, en, "1/8192"],
  ])("writes %j in its notation", (value, row, text) => {
    expect(exactText(value, row)).toBe(text);
  });

  it("places bars by the service's bins, the tallest reaching the top", () => {
    const bins = [
      { lower: { numerator: "0", denominator: "1" }, upper: { numerator: "1", denominator: "1" }, count: 2 },
      { lower: { numerator: "1", denominator: "1" }, upper: { numerator: "3", denominator: "1" }, count: 1 },
    ];
    const bars = histogramBars(bins, { width: 324, height: 124, pad: 12 });
    expect(bars.map((b) => [b.x, b.width, b.y, b.height])).toEqual([
      [12, 100, 12, 100],
      [112, 200, 62, 50],
    ]);
  });

  it("shows a category by the label its column gives it, never by its identity", () => {
    const column = { id: "c", kind: "categorical", categoryLevels: [{ id: "r", label: "Red" }, { id: "b", label: "Blue" }] };
    expect(cellShown({ rawText: "r", value: { kind: "categorical", value: "r" } }, column).text).toBe("Red");
    expect(cellShown({ rawText: "x", value: { kind: "invalid" } }, column)).toMatchObject({ invalid: true });
    expect(cellShown({ rawText: "true", value: { kind: "boolean", value: true } }, null).text).toBe("True");
  });

  it("clears a selected-rows filter after an edit and keeps any other", () => {
    expect(withoutRowIds({ filter: { kind: "rowIds", ids: ["a"] }, missing: "requireComplete" })).toEqual({ filter: null, missing: "requireComplete" });
    const kept = { filter: { kind: "isMissing", columnId: "a" } };
    expect(withoutRowIds(kept)).toBe(kept);
  });
});

describe("filters", () => {
  const columns = [
    { id: "h", kind: "numeric" },
    { id: "c", kind: "categorical", categoryLevels: [{ id: "r", label: "Red" }] },
    { id: "b", kind: "boolean" },
  ];

  it("sends no filter for no condition, one term alone, and several combined", () => {
    expect(filterOf({ conditions: [] }, columns, en)).toEqual({ filter: null });
    expect(filterOf({ conditions: [{ kind: "isMissing", columnId: "h" }] }, columns, en)).toEqual({ filter: { kind: "isMissing", columnId: "h" } });
    expect(
      filterOf(
        {
          combine: "any",
          conditions: [
            { kind: "compare", columnId: "h", op: "gt", value: "1,5" },
            { kind: "compare", columnId: "c", op: "lt", value: "r", negate: true },
            { kind: "compare", columnId: "b", value: "true" },
          ],
        },
        columns,
        pt,
      ),
    ).toEqual({
      filter: {
        kind: "any",
        terms: [
          { kind: "compare", columnId: "h", op: "gt", typedValue: { kind: "numeric", value: { numerator: "3", denominator: "2" } } },
          // An order has no meaning for a category: it is compared for equality.
          { kind: "not", term: { kind: "compare", columnId: "c", op: "eq", typedValue: { kind: "categorical", value: "r" } } },
          { kind: "compare", columnId: "b", op: "eq", typedValue: { kind: "boolean", value: true } },
        ],
      },
    });
  });

  it("names the condition whose column or value cannot be sent", () => {
    expect(filterOf({ conditions: [{ kind: "isMissing", columnId: "x" }] }, columns, en)).toEqual({ error: "column", index: 0 });
    expect(filterOf({ conditions: [{ kind: "isMissing", columnId: "h" }, { kind: "compare", columnId: "c", value: "blue" }] }, columns, en)).toEqual({ error: "value", index: 1 });
    expect(filterOf({ conditions: [{ kind: "compare", columnId: "h", value: "tall" }] }, columns, en)).toEqual({ error: "value", index: 0 });
  });
});

describe("the model a column is compared with", () => {
  const detail = {
    context: { id: "ctx-1" },
    specification: {
      space: { kind: "atoms", outcomes: [{ id: "o-red", label: "Red" }, { id: "o-blue", label: "Blue" }] },
      events: [{ id: "E", name: "red" }],
      variables: [{ id: "X", name: "score" }],
    },
  };
  const model = { itemId: "m", versionId: "v" };
  const colour = { id: "c", kind: "categorical", categoryLevels: [{ id: "r", label: "Red" }, { id: "b", label: "Blue" }, { id: "g", label: "Green" }] };
  const head = { item: { itemId: "m", versionId: "v" }, contextId: "ctx-1", mappingConfirmed: true };

  it("takes the model under a condition of its own events, and refuses one it no longer has", () => {
    const two = { ...detail, specification: { ...detail.specification, events: [...detail.specification.events, { id: "F", name: "blue" }] } };
    const numeric = { id: "h", kind: "numeric" };
    const both = { kind: "all", terms: [{ kind: "ref", eventId: "E" }, { kind: "ref", eventId: "F" }] };
    expect(comparisonModel({ column: numeric, model, detail: two, choice: { variableId: "X", given: "E", confirmed: true } })).toEqual({ model: { ...head, kind: "variable", variableId: "X", given: "E" } });
    expect(comparisonModel({ column: numeric, model, detail: two, choice: { variableId: "X", given: both, confirmed: true } }).model.given).toEqual(both);
    // A condition chosen on an earlier version whose event has since gone.
    expect(comparisonModel({ column: numeric, model, detail, choice: { variableId: "X", given: both, confirmed: true } })).toEqual({ error: "given" });
    expect(comparisonModel({ column: numeric, model, detail, choice: { variableId: "X", given: "gone", confirmed: true } })).toEqual({ error: "given" });
  });

  it("sends the service's shape: a variable, an event, or levels mapped to atoms or outside", () => {
    expect(comparisonModel({ column: { id: "h", kind: "numeric" }, model, detail, choice: { variableId: "X", confirmed: true } })).toEqual({ model: { ...head, kind: "variable", variableId: "X" } });
    expect(comparisonModel({ column: { id: "t", kind: "boolean" }, model, detail, choice: { eventId: "E", confirmed: true } })).toEqual({ model: { ...head, kind: "event", eventId: "E" } });
    // Unchosen levels take the outcome of the same label, else lie outside.
    expect(comparisonModel({ column: colour, model, detail, choice: { categories: { b: "outside" }, confirmed: true } })).toEqual({
      model: { ...head, kind: "outcomes", categoryMapping: { r: { id: "o-red", kind: "atom" }, b: { kind: "outside" }, g: { kind: "outside" } } },
    });
    const two = { ...colour, categoryLevels: colour.categoryLevels.slice(0, 2) };
    expect(comparisonModel({ column: two, model, detail, choice: { eventId: "E", categories: { r: "true", b: "false" }, confirmed: true } })).toEqual({
      model: { ...head, kind: "event", eventId: "E", categoryMapping: { r: true, b: false } },
    });
  });

  it("names what is still missing before anything is sent", () => {
    const numeric = { id: "h", kind: "numeric" };
    expect(comparisonModel({ column: numeric, model: null, detail, choice: { confirmed: true } })).toEqual({ error: "model" });
    expect(comparisonModel({ column: { id: "n", kind: "text" }, model, detail, choice: { confirmed: true } })).toEqual({ error: "column" });
    expect(comparisonModel({ column: numeric, model, detail, choice: { variableId: "Y", confirmed: true } })).toEqual({ error: "variable" });
    expect(comparisonModel({ column: { id: "t", kind: "boolean" }, model, detail, choice: { confirmed: true } })).toEqual({ error: "event" });
    expect(comparisonModel({ column: numeric, model, detail, choice: { variableId: "X" } })).toEqual({ error: "confirm" });
    const counted = { ...detail, specification: { ...detail.specification, space: { kind: "counting" } } };
    expect(comparisonModel({ column: colour, model, detail: counted, choice: { confirmed: true } })).toEqual({ error: "space" });
  });
});

describe("an analysis asked of another investigation", () => {
  const mine = [{ id: "c1", name: "height", kind: "numeric" }, { id: "c2", name: "colour", kind: "categorical" }];
  const theirs = [{ id: "k7", name: "colour", kind: "categorical" }, { id: "k9", name: "height", kind: "numeric" }, { id: "k3", name: "weight", kind: "numeric" }];
  const recipe = { filter: { kind: "rowIds", ids: ["r1"] }, missing: "excludeWithCounts" };

  it("finds its columns by name and kind and takes all its observations under the same missing policy", () => {
    expect(comparedArguments("data_group_summary", { columnId: "c1", groupColumnId: "c2", includeMissingGroup: true }, recipe, mine, theirs)).toEqual({
      arguments: { columnId: "k9", groupColumnId: "k7", includeMissingGroup: true, recipe: { filter: null, missing: "excludeWithCounts" } },
    });
    expect(comparedArguments("data_histogram", { columnId: "c1", edges: ["1", "2"] }, null, mine, theirs).arguments).toEqual({ columnId: "k9", edges: ["1", "2"], recipe: { filter: null, missing: "requireComplete" } });
  });

  it("refuses a column the other lacks (or holds with another kind) and analyses that are not comparable", () => {
    expect(comparedArguments("data_summary", { columnId: "c1" }, recipe, mine, [{ id: "k9", name: "height", kind: "text" }])).toEqual({ error: "column", name: "height" });
    expect(comparedArguments("data_pairs", { columnId: "c1", xColumnId: "c1", yColumnId: "c2" }, recipe, mine, theirs.slice(1))).toEqual({ error: "column", name: "colour" });
    expect(comparedArguments("check_data_claim", { claim: {} }, recipe, mine, theirs)).toEqual({ error: "operation" });
  });

  it("asks the quality check and a model comparison of it, the comparison's categories mapped by their labels", () => {
    expect(comparedArguments("data_quality", {}, recipe, mine, theirs)).toEqual({ arguments: { recipe: { filter: null, missing: "excludeWithCounts" } } });
    const levels = (...pairs) => pairs.map(([id, label]) => ({ id, label }));
    const colours = [{ id: "c2", name: "colour", kind: "categorical", categoryLevels: levels(["r", "red"], ["b", "blue"], ["g", "green"]) }];
    const other = [{ id: "k7", name: "colour", kind: "categorical", categoryLevels: levels(["x1", "blue"], ["x2", "red"]) }];
    const model = { item: { itemId: "m", versionId: "mv" }, contextId: "mc", kind: "outcomes", mappingConfirmed: true, given: "E", categoryMapping: { r: { id: "o1", kind: "atom" }, b: { kind: "outside" }, g: { id: "o2", kind: "atom" } } };
    expect(comparedArguments("data_model_comparison", { columnId: "c2", model, offset: 0 }, recipe, colours, other)).toEqual({
      arguments: { columnId: "k7", offset: 0, recipe: { filter: null, missing: "excludeWithCounts" }, model: { ...model, categoryMapping: { x1: { kind: "outside" }, x2: { id: "o1", kind: "atom" } } } },
    });
    // A category this column does not have cannot be mapped for it.
    const more = [{ ...other[0], categoryLevels: levels(["x1", "blue"], ["x9", "purple"]) }];
    expect(comparedArguments("data_model_comparison", { columnId: "c2", model }, recipe, colours, more)).toEqual({ error: "levels", name: "purple" });
    // A numeric comparison keeps its model as it is.
    const numeric = { item: model.item, contextId: "mc", kind: "variable", variableId: "X", mappingConfirmed: true };
    expect(comparedArguments("data_model_comparison", { columnId: "c1", model: numeric }, recipe, mine, theirs).arguments.model).toEqual(numeric);
  });
});
