// The workspace's pure parts: exact rationals, the graph viewport, the
// latest-only parameter previews, the message renderer and the review and
// working payloads of mathematical items.
import { describe, expect, it } from "vitest";

import { notationFor, setNotebookNotation } from "../src/frame/notation.js";

import { axisNumber, curveValue, graphViewport, GRAPH_NOTES, SAMPLES } from "../src/notebook/graph.js";
import { allowedLink, MATH_LIMIT, renderMessage } from "../src/notebook/markdown.js";
import {
  batchStale,
  batchTaken,
  chosenSolutions,
  exactSolutionLatex,
  choicesPayload,
  initialChoices,
  movedOrder,
  roleModes,
  splitVerification,
  workingStepPayload,
  defaultAssignment,
  functionFields,
  itemBarCommands,
  itemBarGroups,
  itemBarValue,
  readsAsWords,
  savedScroll,
  solutionSetLatex,
  stageScreen,
} from "../src/notebook/mathitems.js";
import { PreviewChannel } from "../src/notebook/preview.js";
import {
  addRational,
  parseRational,
  rationalFromSlider,
  rationalLatex,
  rationalText,
  shiftRational,
} from "../src/notebook/rational.js";

const r = (n, d = 1) => ({ numerator: String(n), denominator: String(d) });

describe("exact rationals", () => {
  it("reads fractions and decimals, reduced with the sign on top, and refuses the rest", () => {
    const cases = [
      ["3", r(3)],
      [" -1.25 ", r(-5, 4)],
      [".5", r(1, 2)],
      ["3.", r(3)],
      ["2/4", r(1, 2)],
      ["6 / -4", r(-3, 2)],
      ["\u22127/3", r(-7, 3)],
      ["123456789012345678901234567890", r("123456789012345678901234567890")],
    ];
    for (const [text, value] of cases) expect(parseRational(text), text).toEqual({ value });
    for (const text of ["", ".", "1/2/3", "x", "1e3", "1,5", "--2"]) {
      expect(parseRational(text).error, text).toBe("Use a whole number, decimal or fraction.");
    }
    expect(parseRational("1/0").error).toBe("The denominator must be nonzero.");
  });

  it("reads a decimal in the open notebook's notation, as every input of the notebook does", () => {
    const pt = notationFor("pt");
    const en = notationFor("en");
    expect(parseRational("0,5", undefined, pt)).toEqual({ value: r(1, 2) });
    expect(parseRational("-2,25", undefined, pt)).toEqual({ value: r(-9, 4) });
    expect(parseRational("1\u202f000,5", undefined, pt)).toEqual({ value: r(2001, 2) });
    expect(parseRational("3/4", undefined, pt)).toEqual({ value: r(3, 4) });
    expect(parseRational("0,5", undefined, en).error).toBe("Use a whole number, decimal or fraction.");
    expect(parseRational("0.5", undefined, en)).toEqual({ value: r(1, 2) });
    // The notebook's row, once a notebook is open, whatever the page's language.
    setNotebookNotation("pt");
    try {
      expect(parseRational("0,5")).toEqual({ value: r(1, 2) });
    } finally {
      setNotebookNotation(null);
    }
  });

  it("writes, adds and shifts exactly", () => {
    expect([rationalText(r(3)), rationalText(r(-1, 2))]).toEqual(["3", "-1/2"]);
    expect([rationalLatex(r(3)), rationalLatex(r(-1, 2))]).toEqual(["3", "-\\frac{1}{2}"]);
    expect(addRational(r(1, 6), r(1, 3))).toEqual(r(1, 2));
    expect(addRational(r(-1, 10), r(1, 10))).toEqual(r(0));
    expect(shiftRational(r(1, 3), -1)).toEqual(r(-2, 3));
    expect(rationalFromSlider(0.30000000000000004)).toEqual(r(3, 10));
    expect(rationalFromSlider(-1.999)).toEqual(r(-2));
  });
});

// x² − 5x + 6: roots 2 and 3, vertex (5/2, −1/4).
const quadratic = {
  degree: 2,
  rootSet: "finite",
  coefficients: { a: r(1), b: r(-5), constant: r(6) },
  vertex: { x: r(5, 2), y: r(-1, 4) },
  roots: [
    { exact: "2", real: 2, imaginary: 0, multiplicity: 1 },
    { exact: "3", real: 3, imaginary: 0, multiplicity: 1 },
  ],
};

describe("the graph viewport", () => {
  it("samples a known quadratic at 241 even x over the padded range, plus its features", () => {
    const view = graphViewport([{ result: quadratic }], "features");
    expect(view.x).toEqual([-4.8, 4.8]);
    const grid = view.samples[0].filter((p) => ![2, 2.5, 3].includes(p.x));
    // The three feature x fall on or beside grid points: at least the grid.
    expect(view.samples[0].length).toBeGreaterThanOrEqual(SAMPLES);
    expect(view.samples[0].length).toBeLessThanOrEqual(SAMPLES + 3);
    expect(view.samples[0][0].x).toBe(-4.8);
    expect(view.samples[0].at(-1).x).toBe(4.8);
    for (const p of view.samples[0]) expect(p.y).toBeCloseTo(p.x * p.x - 5 * p.x + 6, 9);
    expect(grid.length).toBeGreaterThanOrEqual(SAMPLES - 3);
    for (const x of [2, 2.5, 3]) expect(view.samples[0].some((p) => p.x === x)).toBe(true);
    // y: from −2..2 widened to p(−4.8) = 53.04, padded by a tenth.
    const [bottom, top] = view.y;
    expect(bottom).toBeCloseTo(-2 - 5.504, 9);
    expect(top).toBeCloseTo(53.04 + 5.504, 9);
    expect(view.rootCount).toBe(2);
    expect(view.rootsVisible).toBe(2);
    expect(view.features.map((f) => f.kind).sort()).toEqual(["root", "root", "vertex"]);
    expect(view.notes).toEqual([]);
  });

  it("widens to a far feature plus a tenth, ignores features in origin mode and falls back on unusable ranges", () => {
    const far = { degree: 1, rootSet: "finite", coefficients: { a: r(0), b: r(1), constant: r(-1000) }, vertex: null, roots: [{ exact: "1000", real: 1000, imaginary: 0, multiplicity: 1 }] };
    const wide = graphViewport([{ result: far }], "features");
    expect(wide.x[0]).toBeCloseTo(-4 - 100.4, 9);
    expect(wide.x[1]).toBeCloseTo(1000 + 100.4, 9);
    expect(curveValue(far, 1000)).toBe(0);

    const origin = graphViewport([{ result: far }], "origin");
    expect(origin.x).toEqual([-4, 4]);
    expect(origin.outside.map((f) => f.x)).toEqual([1000]);

    const evaluation = { argument: r(10), value: r(56) };
    expect(graphViewport([{ result: quadratic, evaluation }], "features").x).toEqual([-4.8, 4.8]);
    expect(graphViewport([{ result: quadratic, evaluation }], "evaluation").x[1]).toBeCloseTo(10 + 1.4, 9);

    const huge = { ...far, roots: [{ exact: "x", real: Infinity, imaginary: 0, multiplicity: 1 }] };
    const fallback = graphViewport([{ result: huge }], "features");
    expect(fallback.notes).toContain(GRAPH_NOTES.range);
    expect(Number.isFinite(fallback.x[0]) && Number.isFinite(fallback.x[1])).toBe(true);
  });

  it("the zero polynomial: every input is a root and the curve lies on the axis", () => {
    const zero = { degree: 0, rootSet: "all", coefficients: { a: r(0), b: r(0), constant: r(0) }, vertex: null, roots: [] };
    const view = graphViewport([{ result: zero }], "features");
    expect(view.rootsAll).toBe(true);
    expect(view.x).toEqual([-4.8, 4.8]);
    expect(view.samples[0].every((p) => p.y === 0)).toBe(true);
  });

  it("writes axis numbers with four significant digits or the exponent form", () => {
    const cases = [[0, "0"], [1.23456, "1.235"], [-4.8, "-4.8"], [54321, "54320"], [100000, "1.00e+5"], [0.0005, "5.00e-4"], [0.001, "0.001"]];
    for (const [v, text] of cases) expect(axisNumber(v), String(v)).toBe(text);
  });
});

describe("parameter previews", () => {
  const ask = (c) => ({ notebookId: "n", mathRevisionId: "m", domain: "real", parameter: rationalFromSlider(c) });

  it("a fast drag keeps at most one request in flight and shows only the latest answer", async () => {
    let outstanding = 0;
    let most = 0;
    const pending = [];
    const shown = [];
    const channel = new PreviewChannel({
      request: (args) => {
        outstanding += 1;
        most = Math.max(most, outstanding);
        return new Promise((resolve) => pending.push(() => {
          outstanding -= 1;
          resolve({ parameter: args.parameter });
        }));
      },
      show: (answer) => shown.push(rationalText(answer.parameter)),
    });
    for (let c = -2; c <= 4.0001; c += 0.1) channel.ask(ask(c));
    expect(pending).toHaveLength(1);
    while (pending.length) {
      pending.shift()();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    expect(most).toBe(1);
    // The first (−2) and the last (4) were sent; only 4 was still the latest.
    expect(channel.sent).toBe(2);
    expect(shown).toEqual(["4"]);
  });

  it("a reset voids the answer in flight; a failure is shown only for the latest", async () => {
    const shown = [];
    const failed = [];
    let release;
    const channel = new PreviewChannel({
      request: () => new Promise((_resolve, reject) => (release = reject)),
      show: (answer) => shown.push(answer),
      fail: (error) => failed.push(error),
    });
    channel.ask(ask(1));
    channel.reset();
    release("late");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(failed).toEqual([]);
    expect(channel.busy).toBe(false);
    channel.ask(ask(2));
    release("now");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(failed).toEqual(["now"]);
  });

  it("after a reset the newest value waits for the request still on the wire", async () => {
    let outstanding = 0;
    let most = 0;
    const pending = [];
    const shown = [];
    const channel = new PreviewChannel({
      request: (args) => {
        outstanding += 1;
        most = Math.max(most, outstanding);
        return new Promise((resolve) => pending.push(() => {
          outstanding -= 1;
          resolve(args);
        }));
      },
      show: (answer) => shown.push(rationalText(answer.parameter)),
    });
    channel.ask(ask(1));
    channel.reset();
    channel.ask(ask(1));
    channel.ask(ask(2));
    expect(pending).toHaveLength(1);
    pending.shift()();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(pending).toHaveLength(1);
    pending.shift()();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(most).toBe(1);
    expect(shown).toEqual(["2"]);
  });
});

describe("the message renderer", () => {
  it("typesets inline and display mathematics and never passes raw HTML through", () => {
    const html = renderMessage("Roots of $x^2-1$:\n\n$$x = \\pm 1$$\n\n<script>alert(1)</script><img src=x onerror=alert(1)>");
    expect(html).toContain('class="katex"');
    expect(html).toContain("nb-md-display");
    expect(html).not.toMatch(/<script|<img/);
    expect(html).toContain("&lt;script&gt;");
  });

  it("refuses trusted commands and keeps huge blocks as plain code", () => {
    expect(renderMessage("$\\href{javascript:alert(1)}{x}$")).not.toMatch(/<a |href=/);
    expect(renderMessage("$\\htmlId{a}{x}$")).not.toContain('id="a"');
    const big = `$$${"x+".repeat(MATH_LIMIT)}1$$`;
    const html = renderMessage(big);
    expect(html).toContain("nb-md-code");
    expect(html).not.toContain('class="katex"');
  });

  it("keeps only anchors and plain web addresses as links; images become links", () => {
    const cases = [
      ["#roots", "#roots"],
      ["https://example.org/a?b=1", "https://example.org/a?b=1"],
      ["http://example.org", "http://example.org/"],
      ["javascript:alert(1)", null],
      ["https://user:pw@example.org", null],
      ["file:///etc/passwd", null],
      ["//example.org", null],
      ["#bad anchor", null],
      ["data:text/html,x", null],
    ];
    for (const [href, kept] of cases) expect(allowedLink(href), href).toBe(kept);
    const html = renderMessage("[ok](https://example.org) [bad](javascript:alert(1)) ![a graph](https://example.org/g.png)");
    expect(html).toContain('data-href="https://example.org/"');
    expect(html).not.toContain("javascript");
    expect(html).not.toContain(" href=");
    expect(html).toContain("a graph");
    expect(html).toContain("· Open image");
  });
});

describe("reviews and working of mathematical items", () => {
  const batch = {
    batchId: "b",
    draftVersionId: "d1",
    baseDocumentId: null,
    items: [
      { text: "f(t) = t^2", meaning: { payload: { kind: "functionDefinition" } }, context: { domain: "real", targetSymbolId: "t" } },
      { text: "a = 2", meaning: null, context: { domain: "complex" } },
    ],
  };

  it("starts each item from its meaning or its text, and offers assignments only after the first", () => {
    expect(initialChoices(batch)).toEqual([
      { mode: "acceptMeaning", domain: "real", targetSymbolId: "t" },
      { mode: "keepText", domain: "complex" },
    ]);
    expect(roleModes(batch.items[0], 0, false)).toEqual(["acceptMeaning", "keepText", "retainDraft"]);
    expect(roleModes(batch.items[0], 0, true)).toContain("given");
    expect(roleModes(batch.items[1], 1, false)).toEqual(["keepText", "retainDraft", "given", "evaluation"]);
  });

  it("a batch from an older draft, another document or changed text is stale", () => {
    const now = { draftVersionId: "d1", documentId: null, draftText: "x", textAtArrival: "x" };
    expect(batchStale(batch, now)).toBe(false);
    expect(batchStale(batch, { ...now, draftVersionId: "d2" })).toBe(true);
    expect(batchStale(batch, { ...now, documentId: "doc" })).toBe(true);
    expect(batchStale(batch, { ...now, draftText: "y" })).toBe(true);
    // A batch of page passages came from no draft: the draft changing leaves it.
    const passages = { ...batch, draftVersionId: null };
    expect(batchStale(passages, { ...now, draftVersionId: "d2", draftText: "y" })).toBe(false);
    expect(batchStale(passages, { ...now, documentId: "doc" })).toBe(true);
  });

  // The draft "a = 84 / b = 126" under review, then studied as numbers from
  // the draft: the review is over, not outdated.
  const read = { batchId: "b1", baseDocumentId: null, draftVersionId: "d1", draftText: "a = 84\nb = 126", items: [{ text: "a = 84" }, { text: "b = 126" }] };
  const numbers = { itemId: "n", kind: "integerInvestigation", authoredText: "a = 84\nb = 126" };
  it.each([
    ["its reading studied as numbers", { documentId: "doc", draftVersionId: "d1", draftText: "a = 84\nb = 126", items: [numbers] }, true],
    ["its reading studied, the draft saved with other line ends", { documentId: "doc", draftVersionId: "d1", draftText: "a = 84\r\nb = 126\n", items: [numbers] }, true],
    ["the same text reviewed again on the current document", { documentId: null, draftVersionId: "d1", draftText: "a = 84\nb = 126", items: [numbers] }, false],
    ["nothing of it in the document", { documentId: "doc", draftVersionId: "d1", draftText: "a = 84\nb = 126", items: [{ ...numbers, authoredText: "x + 1 = 3" }] }, false],
    // Written on after its use, in this session or after a restart: the use
    // stands, and the new writing waits for its own review.
    ["its reading studied, the draft written on since", { documentId: "doc", draftVersionId: "d2", draftText: "a = 84\nb = 126\nc = 5", items: [numbers] }, true],
    ["its reading studied, the draft cleared since", { documentId: "doc", draftVersionId: "d3", draftText: "", items: [numbers] }, true],
    // Its lines used one by one, then connected (which names no batch).
    ["its lines used, then connected", { documentId: "doc2", draftVersionId: "d1", draftText: "a = 84\nb = 126", items: [{ ...numbers, authoredText: "a = 84" }, { ...numbers, authoredText: "b = 126" }] }, true],
    ["another draft version, nothing of it in the document", { documentId: "doc", draftVersionId: "d2", draftText: "a = 84\nb = 12", items: [{ ...numbers, authoredText: "a = 8" }] }, false],
  ])("whether a batch is taken into the document: %s", (_, now, taken) => {
    expect(batchTaken(read, now)).toBe(taken);
  });

  it("a batch of page passages or of an empty draft is never taken by a typed item", () => {
    expect(batchTaken({ ...read, draftVersionId: null }, { documentId: "doc", draftVersionId: null, draftText: "a = 84\nb = 126", items: [numbers] })).toBe(false);
    expect(batchTaken({ ...read, draftText: "" }, { documentId: "doc", draftVersionId: "d1", draftText: "", items: [{ authoredText: "" }] })).toBe(false);
  });

  it("sends corrected texts as meanings and assignments with their target", () => {
    expect(
      choicesPayload([
        { mode: "keepText", domain: "real", text: "x = 1" },
        { mode: "given", domain: "real" },
        { mode: "evaluation", domain: "real", forItem: { itemId: "i", versionId: "v" } },
      ]),
    ).toEqual([
      { mode: "acceptMeaning", domain: "real", text: "x = 1" },
      { mode: "given", domain: "real", forIndex: 0 },
      { mode: "evaluation", domain: "real", forItem: { itemId: "i", versionId: "v" } },
    ]);
  });

  it("moves items by swapping neighbours, never past the ends", () => {
    expect(movedOrder(["a", "b", "c"], 0, -1)).toBeNull();
    expect(movedOrder(["a", "b", "c"], 2, 1)).toBeNull();
    expect(movedOrder(["a", "b", "c"], 1, -1)).toEqual(["b", "a", "c"]);
  });

  it("builds working steps with exact rule arguments and refuses a malformed one before sending", () => {
    const base = { item: { itemId: "i", versionId: "v" }, baseDocumentId: "doc", text: "2x = 4", relation: "equivalent" };
    expect(workingStepPayload({ ...base, rule: "multiply_both_sides", term: "2/4" }).payload.rule).toEqual({
      id: "multiply_both_sides",
      version: 1,
      arguments: { value: r(1, 2) },
    });
    expect(workingStepPayload({ ...base, rule: "add_both_sides", term: " -3 " }).payload.rule.arguments).toEqual({ term: "-3" });
    expect(workingStepPayload({ ...base, rule: null }).payload).toMatchObject({ conclusion: "2x = 4", relation: "equivalent", rule: null });
    expect(workingStepPayload({ ...base, rule: "multiply_both_sides", term: "two" }).error).toBe("Use a whole number, decimal or fraction.");
    expect(workingStepPayload({ ...base, rule: "multiply_both_sides", term: "0" }).error).toBeTruthy();
  });

  it("writes exact solutions and keeps only the chosen ones", () => {
    expect(exactSolutionLatex({ kind: "rational", value: r(-3, 2) }, rationalLatex)).toBe("-\\frac{3}{2}");
    expect(exactSolutionLatex({ kind: "quadratic", a: r(1), b: r(-2), c: r(-1), branch: "minus" }, rationalLatex)).toBe(
      "\\frac{2 - \\sqrt{(-2)^{2} - 4 \\cdot 1 \\cdot -1}}{2 \\cdot 1}",
    );
    const result = { kind: "solutions", domain: "real", values: [{ kind: "rational", value: r(2) }, { kind: "rational", value: r(-2) }] };
    expect(chosenSolutions(result, new Set([1])).values).toEqual([{ kind: "rational", value: r(-2) }]);
  });

  it("splits verification lines of both original sides", () => {
    expect(splitVerification("x = 2: both original sides = 7")).toEqual({ value: "x = 2", sides: "7" });
    expect(splitVerification("x = 2 satisfies")).toBeNull();
  });

  it("writes the service's solution entries ({ exact, multiplicity }) and solution sets", () => {
    const two = { exact: { kind: "rational", value: r(2) }, multiplicity: 1 };
    const root = { exact: { kind: "quadraticRoot", a: r(1), b: r(0), c: r(-2), branch: "plus" }, multiplicity: 1 };
    expect(exactSolutionLatex(two, rationalLatex)).toBe("2");
    expect(exactSolutionLatex(root, rationalLatex)).toContain("+ \\sqrt");
    expect(solutionSetLatex({ kind: "solutions", domain: "real", set: "finite", targetSymbolId: "x", values: [two] }, rationalLatex)).toBe("x \\in \\left\\{2\\right\\}");
    expect(solutionSetLatex({ domain: "complex", set: "all", targetSymbolId: "sym:t" }, rationalLatex)).toBe("t \\in \\mathbb{C}");
    expect(solutionSetLatex({ domain: "real", set: "empty", targetSymbolId: "x" }, rationalLatex)).toBe("x \\in \\varnothing");
  });

  it("the first item's assignment defaults to the selected saved item with a context", () => {
    const saved = [
      { itemId: "a", versionId: "va", contextVersionId: "ca" },
      { itemId: "b", versionId: "vb", contextVersionId: "cb" },
      { itemId: "c", versionId: "vc", contextVersionId: null },
    ];
    expect(defaultAssignment(0, saved, "b")).toEqual({ forItem: { itemId: "b", versionId: "vb" } });
    expect(defaultAssignment(0, saved, "c")).toEqual({ forItem: { itemId: "a", versionId: "va" } });
    expect(defaultAssignment(2, saved, "b")).toEqual({ forIndex: 0 });
  });

  it("reads an item as a function: name, argument and expression, with defaults", () => {
    expect(functionFields("g(t) = t^2 + 1")).toEqual({ name: "g", argument: "t", expression: "t^2 + 1" });
    expect(functionFields("h(s) := 2s")).toEqual({ name: "h", argument: "s", expression: "2s" });
    expect(functionFields("x^2 - 4")).toEqual({ name: "f", argument: "x", expression: "x^2 - 4" });
    expect(functionFields("y = 3x")).toEqual({ name: "f", argument: "x", expression: "3x" });
  });

  it.each([
    ["p(x) = x^2 - 4x + c\nc = 3", { name: "p", argument: "x", expression: "x^2 - 4x + c", givens: "c = 3" }],
    ["p(x) = x^2 - 4x + c\r\nc = 3\r\nd = 1/2", { name: "p", argument: "x", expression: "x^2 - 4x + c", givens: "c = 3\nd = 1/2" }],
    ["g(t) := 2t + k\n\n  k = -1  ", { name: "g", argument: "t", expression: "2t + k", givens: "k = -1" }],
    ["f(x) = x + 1\nf(2) = 3", { name: "f", argument: "x", expression: "x + 1" }],
    ["f(x) = x + 1\nx > 2", { name: "f", argument: "x", expression: "x + 1" }],
  ])("reads a function from the first line of %j, and the values given under it", (text, fields) => {
    expect(functionFields(text)).toEqual(fields);
  });

  it("the stage shows a construction, a connected scope, a proof or the selected item's screen", () => {
    const items = [
      { itemId: "a", kind: "expression" },
      { itemId: "b", kind: "sequence" },
      { itemId: "c", kind: "relation" },
    ];
    const part = { items, selectedItemId: "a" };
    expect(stageScreen(part)).toMatchObject({ kind: "item", item: items[0] });
    expect(stageScreen({ ...part, selectedItemId: "b" })).toMatchObject({ kind: "topic", topic: "sequence" });
    expect(stageScreen({ ...part, selectedItemId: "gone" })).toMatchObject({ kind: "item", item: items[0] });
    const connected = { groups: [{ ref: { scopeId: "s" }, title: "G", members: [{ itemId: "c" }] }], viewState: { selection: null } };
    expect(stageScreen({ ...part, selectedItemId: "c", connected })).toMatchObject({ kind: "topic", topic: "connected" });
    expect(stageScreen({ ...part, connected: { ...connected, viewState: { selection: { scopeId: "s" } } } })).toMatchObject({ topic: "connected" });
    expect(stageScreen({ ...part, connected: { ...connected, viewState: { selection: { scopeId: "old" } } } })).toMatchObject({ kind: "item" });
    expect(stageScreen({ ...part, logic: { proofs: [], viewState: { selection: { kind: "proof", proofId: "p" } } } })).toEqual({ kind: "proofGone" });
    expect(stageScreen({ ...part, geometry: { constructions: [{ ref: { constructionId: "k" } }], viewState: { selection: { constructionId: "k" } } } })).toMatchObject({ topic: "construction" });
    expect(stageScreen({ items: [] })).toEqual({ kind: "empty" });
  });

  it("groups the item bar and sends a choice where it lives, clearing a geometry selection first", () => {
    const words = { system: (n, u) => `System ${n} · ${u}`, constructions: "Constructions", arguments: "Arguments", independent: "Independent items" };
    const part = {
      items: [
        { itemId: "a", authoredText: "x + y = 3" },
        { itemId: "b", authoredText: "x - y = 1" },
        { itemId: "c", authoredText: "t^2" },
      ],
      selectedItemId: "c",
      connected: {
        // A construction's group holds nothing chosen through the bar.
        groups: [{ ref: { scopeId: "s" }, title: "Pair", members: [{ itemId: "a" }, { itemId: "b" }] }, { ref: { scopeId: "g" }, title: "Two points", members: [] }],
        systems: [{ systemId: "q", scope: { scopeId: "s" }, unknowns: ["s:x", "s:y"] }],
        viewState: { selection: null },
      },
      logic: { proofs: [{ proofId: "p", title: "Argument" }] },
      geometry: { constructions: [], viewState: { selection: { constructionId: "k" } } },
    };
    expect(itemBarGroups(part, words)).toEqual([
      { label: "Pair", options: [{ value: "item:a", label: "x + y = 3" }, { value: "item:b", label: "x − y = 1" }, { value: "system:s:q", label: "System 1 · x, y" }] },
      { label: "Arguments", options: [{ value: "proof:p", label: "Argument" }] },
      { label: "Independent items", options: [{ value: "item:c", label: "t^2" }] },
    ]);
    expect(itemBarValue(part)).toBe("construction:k");
    expect(itemBarCommands("item:c", part)).toEqual([
      ["set_geometry_view", { selection: null }],
      ["set_math_view", { selectedItemId: "c" }],
    ]);
    expect(itemBarCommands("item:a", part).at(-1)).toEqual(["set_algebra_view", { selection: { scopeId: "s", itemId: "a" } }]);
    expect(itemBarCommands("system:s:q", { ...part, geometry: null })).toEqual([["set_algebra_view", { selection: { scopeId: "s", systemId: "q" } }]]);
    expect(itemBarCommands("proof:p", { ...part, geometry: null, connected: { ...part.connected, viewState: { selection: { scopeId: "s" } } } })).toEqual([
      ["set_algebra_view", { selection: null }],
      ["set_logic_view", { selection: { kind: "proof", proofId: "p" } }],
    ]);
  });

  it("a saved scroll position comes from the item's view line, or the selected item's view", () => {
    expect(savedScroll({ viewState: { items: { a: { scrollTop: 240 } } } }, "a")).toBe(240);
    expect(savedScroll({ selectedItemId: "a", itemView: { scrollTop: 90 }, viewState: {} }, "a")).toBe(90);
    expect(savedScroll({ selectedItemId: "b", itemView: { scrollTop: 90 }, viewState: {} }, "a")).toBe(0);
    expect(savedScroll({ viewState: { items: { a: { scrollTop: "x" } } } }, "a")).toBe(0);
  });
});

describe("a line's text shown as words or typeset", () => {
  it.each([
    ["Data investigation", true],
    ["Heights of the class", true],
    ["Alturas da turma", true],
    ["x^2 + 2x + c", false],
    ["\\frac{1}{2}x^{2}-\\sqrt{x}", false],
    ["\\sin x + \\cos x", false],
    ["sqrt(x) + 1", false],
    ["a_n = 2n + 1", false],
    ["", false],
  ])("%s reads as words: %s", (text, words) => {
    expect(readsAsWords(text)).toBe(words);
  });
});
