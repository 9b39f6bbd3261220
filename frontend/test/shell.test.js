// The shell's pure rules: stored layout and its clamps, column widths, the
// route history, journal search, the undo keys; the view merge; the ink
// queue's limits.
import { describe, expect, it } from "vitest";

import { INK_LIMITS, InkQueue, inkRoom } from "../src/notebook/ink.js";
import { columns, defaultLayout, isCompact, readLayout, splitFirst } from "../src/notebook/layout.js";
import {
  back,
  commit,
  currentRoute,
  filterNotebooks,
  forward,
  rationalText,
  replace,
  startHistory,
  undoRedoKey,
} from "../src/notebook/navigation.js";
import { adoptView, applyMutation, pickMessage, withDefaults } from "../src/notebook/views.js";

describe("the stored layout", () => {
  it.each([
    ["nothing stored", null, {}],
    ["not JSON", "{", {}],
    ["not an object", "[1,2]", {}],
    ["too long", JSON.stringify({ sourceWidth: 500, pad: "x".repeat(9000) }), {}],
    ["a narrow source column", JSON.stringify({ sourceWidth: 100 }), { sourceWidth: 260 }],
    ["a huge companion column", JSON.stringify({ companionWidth: 1e9 }), { companionWidth: 4096 }],
    ["a width that is no number", JSON.stringify({ sourceWidth: "wide" }), {}],
    ["an unknown composition", JSON.stringify({ composition: "spiral" }), {}],
    ["a known composition", JSON.stringify({ composition: "orbit" }), { composition: "orbit" }],
    ["hidden columns", JSON.stringify({ sourceVisible: false }), { sourceVisible: false }],
  ])("%s", (_, text, changed) => {
    expect(readLayout(text)).toEqual({ ...defaultLayout(), ...changed });
  });

  it("clamps known ratios to 0.05..0.95 and ignores unknown ones", () => {
    const layout = readLayout(JSON.stringify({ ratios: { "math-work": 0.99, "source-work": 0.01, "made-up": 0.3 } }));
    expect(layout.ratios["math-work"]).toBe(0.95);
    expect(layout.ratios["source-work"]).toBe(0.05);
    expect(layout.ratios).not.toHaveProperty("made-up");
  });
});

describe("columns for a window", () => {
  it("is compact below the larger of 900 and 880 + 2 tracks", () => {
    expect(isCompact(900, false)).toBe(true);
    expect(isCompact(910, false)).toBe(false);
    expect(isCompact(920, true)).toBe(true);
    expect(isCompact(930, true)).toBe(false);
  });

  it("shrinks the elastic parts in proportion so the centre keeps 360 pixels", () => {
    const layout = { ...defaultLayout(), sourceWidth: 460, companionWidth: 360 };
    const wide = columns(layout, 2000, false);
    expect([wide.source, wide.companion]).toEqual([460, 360]);
    const tight = columns(layout, 1200, false);
    expect(tight.centre).toBeGreaterThanOrEqual(360);
    expect(tight.source).toBeGreaterThanOrEqual(260);
    expect((tight.source - 260) / (tight.companion - 260)).toBeCloseTo(2, 1);
    // 910 − two tracks − 360 − 2 × 260 leaves 2 elastic pixels, shared 2 : 1.
    const narrow = columns(layout, 910, false);
    expect([narrow.source, narrow.companion, narrow.centre]).toEqual([261, 260, 361]);
  });

  it("gives drawers the stored width within the available width", () => {
    const drawers = columns({ ...defaultLayout(), sourceWidth: 800 }, 600, false);
    expect(drawers.compact).toBe(true);
    expect(drawers.sourceDrawer).toBe(600 - 36 - 14);
    expect(columns(defaultLayout(), 200, false).sourceDrawer).toBe(150);
  });

  it("a split keeps both minimums, or turns into tabs", () => {
    expect(splitFirst(1000, 0.7, 200, 200)).toBe(700);
    expect(splitFirst(1000, 0.95, 200, 200)).toBe(800);
    expect(splitFirst(300, 0.5, 200, 200)).toBeNull();
  });
});

describe("the route history", () => {
  it("committing the current route again adds nothing; after going back a new route drops the forward entries", () => {
    let history = startHistory();
    history = commit(history, { page: "journal" });
    expect(commit(history, { page: "journal" })).toBe(history);
    history = commit(history, { page: "workspace", notebookId: "a", lens: "graph" });
    history = back(back(history));
    expect(currentRoute(history)).toEqual({ page: "desk" });
    history = forward(history);
    history = commit(history, { page: "workspace", notebookId: "b", lens: "graph" });
    expect(history.entries.map((entry) => entry.route.page)).toEqual(["desk", "journal", "workspace"]);
    expect(forward(history)).toBe(history);
    const lens = replace(history, { page: "workspace", notebookId: "b", lens: "roots" });
    expect(lens.entries).toHaveLength(3);
    expect(currentRoute(lens).lens).toBe("roots");
  });

  it("journal search is a case-insensitive substring of the title", () => {
    const list = [{ title: "Parabola" }, { title: "roots of p" }, { title: "Lines" }];
    expect(filterNotebooks(list, "PARA").map((item) => item.title)).toEqual(["Parabola"]);
    expect(filterNotebooks(list, "  ")).toBe(list);
    expect(filterNotebooks(list, "zzz")).toEqual([]);
  });

  it("rationals show the numerator alone over 1", () => {
    expect(rationalText({ numerator: "-3", denominator: "1" })).toBe("-3");
    expect(rationalText({ numerator: "1", denominator: "2" })).toBe("1/2");
  });
});

describe("the undo keys", () => {
  const body = { nodeType: 1, tagName: "DIV", isContentEditable: false, closest: () => null };
  it.each([
    [{ key: "z", ctrlKey: true }, body, "undo"],
    [{ key: "z", metaKey: true }, body, "undo"],
    [{ key: "Z", metaKey: true, shiftKey: true }, body, "redo"],
    [{ key: "Z", ctrlKey: true, shiftKey: true }, body, "redo"],
    [{ key: "y", ctrlKey: true }, body, "redo"],
    [{ key: "z", ctrlKey: true, altKey: true }, body, null],
    [{ key: "z", ctrlKey: true, isComposing: true }, body, null],
    [{ key: "z", ctrlKey: true }, { ...body, tagName: "TEXTAREA" }, null],
    [{ key: "z", ctrlKey: true }, { ...body, isContentEditable: true }, null],
    [{ key: "z", ctrlKey: true }, { ...body, closest: () => ({}) }, null],
    [{ key: "z" }, body, null],
  ])("%j", (event, target, expected) => {
    expect(undoRedoKey(event, target)).toBe(expected);
  });
});

describe("notebook views", () => {
  const known = withDefaults({
    notebook: { id: "n", revision: 5 },
    sourceRevision: { id: "s1", activeStrokeIds: ["a"] },
    strokes: [{ id: "a" }],
    messages: [{ id: "m1", text: "Hel", status: "streaming" }],
  });

  it("lays a mutation answer over the known view", () => {
    const { view } = applyMutation(known, {
      kind: "notebookMutation",
      baseRevision: 5,
      notebook: { id: "n", revision: 6 },
      changes: {
        source: { revision: { id: "s2", activeStrokeIds: ["a", "b"] }, addedStrokes: [{ id: "b" }] },
        draft: { id: "d", text: "x^2" },
        messages: [{ id: "m1", text: "Hello", status: "complete" }],
      },
    });
    expect(view.notebook.revision).toBe(6);
    expect(view.strokes.map((stroke) => stroke.id)).toEqual(["a", "b"]);
    expect(view.draftExpression).toBe("x^2");
    expect(view.messages).toEqual([{ id: "m1", text: "Hello", status: "complete", terminalReason: undefined }]);
  });

  // The newest review batch after an edit of the document: a review the
  // edit used (from the draft, as using a function written there does) is
  // the newest, and no review is left waiting; an edit that used none keeps
  // the one waiting, overtaken by the change; an undo names none anew.
  it.each([
    ["a function used from the draft, after a review that was used", "B1", { id: "D2", parentId: "D1", reviewBatchId: "Bf" }, "Bf", false],
    ["a function used from the draft, with a review waiting", "B2", { id: "D2", parentId: "D1", reviewBatchId: "Bf" }, "Bf", false],
    ["another edit, with a review waiting", "B2", { id: "D2", parentId: "D1", reviewBatchId: "B1" }, "B2", true],
    ["an undo to an earlier version", "Bf", { id: "D0", parentId: null, reviewBatchId: "B0" }, "Bf", true],
  ])("after %s, the newest batch is known", (_, newest, document, expected, waiting) => {
    const before = withDefaults({ ...known, mathReviewBatchId: newest, mathDocument: { document: { id: "D1", parentId: "D0", reviewBatchId: "B1" } } });
    const { view } = applyMutation(before, { kind: "notebookMutation", baseRevision: 5, notebook: { id: "n", revision: 6 }, changes: { mathDocument: { document } } });
    expect(view.mathReviewBatchId).toBe(expected);
    // What the review shows: a batch other than the document's waits.
    expect(view.mathReviewBatchId !== view.mathDocument.document.reviewBatchId).toBe(waiting);
  });

  it("keeps a newer known view and reopens when the base does not match", () => {
    expect(applyMutation(known, { baseRevision: 3, notebook: { revision: 4 } }).view).toBe(known);
    expect(applyMutation(known, { baseRevision: 4, notebook: { revision: 5 } }).view).toBe(known);
    expect(applyMutation(known, { baseRevision: 4, notebook: { revision: 7 } }).reopen).toBe(true);
  });

  it("adopts a fetched view only when it is not older, unless forced", () => {
    const older = { notebook: { id: "n", revision: 4 }, sourceRevision: { id: "s0", activeStrokeIds: [] } };
    expect(adoptView(known, older).notebook.revision).toBe(5);
    expect(adoptView(null, older)).toBeNull();
    expect(adoptView(null, older, true).notebook.revision).toBe(4);
    expect(adoptView(known, { ...older, notebook: { id: "n", revision: 9 } }).notebook.revision).toBe(9);
  });

  it("a message keeps the longer text and the terminal status of either copy", () => {
    expect(pickMessage({ id: "m", text: "Hello there", status: "complete" }, { id: "m", text: "Hel", status: "streaming" })).toMatchObject({
      text: "Hello there",
      status: "complete",
    });
  });
});

describe("the ink queue's limits", () => {
  it.each([
    [{ edits: 0, points: 0, bytes: 0 }, 10, 100, "ok"],
    [{ edits: 255, points: 0, bytes: 0 }, 10, 100, "ok"],
    [{ edits: 256, points: 0, bytes: 0 }, 10, 100, "full"],
    [{ edits: 1, points: 249990, bytes: 0 }, 10, 100, "full"],
    [{ edits: 1, points: 0, bytes: INK_LIMITS.bytes - 600 }, 10, 100, "full"],
    [{ edits: 0, points: 0, bytes: 0 }, 99999, 100, "ok"],
    [{ edits: 0, points: 0, bytes: 0 }, 100000, 100, "long"],
  ])("%j with a stroke of %i points", (queued, points, bytes, expected) => {
    expect(inkRoom(queued, points, bytes)).toBe(expected);
  });

  it("draws saved strokes plus queued additions minus queued removals, and keeps edits after a failure", async () => {
    let fail = true;
    const sent = [];
    const ink = new InkQueue({
      send: async (edit) => {
        if (fail) throw { code: "storage_locked" };
        sent.push(edit);
      },
    });
    const stroke = (id) => ({ id, samples: [{ x: 0, y: 0, elapsedMs: 0, pressure: 0.5 }] });
    ink.add({ addStroke: stroke("b"), clientEditId: "e1" });
    ink.add({ removeStrokeIds: ["a"], clientEditId: "e2" });
    await ink.drained();
    expect(ink.failure).toEqual({ code: "storage_locked" });
    expect(ink.overlay([stroke("a")], ["a"]).map((s) => s.id)).toEqual(["b"]);
    expect(ink.totals.edits).toBe(2);
    fail = false;
    await ink.retry();
    expect(sent.map((edit) => edit.clientEditId)).toEqual(["e1", "e2"]);
    expect(ink.totals).toEqual({ edits: 0, points: 0, bytes: 0 });
  });
});
