// The pure logic of the proof screens: what a line draft sends, how the
// nested scopes are numbered and what a line may cite, truth-table rows from
// packed bits, interpretations typed as text, formulas as LaTeX and the
// symbols a reading proposes.
import { describe, expect, it } from "vitest";

import {
  bitAt,
  citationChoices,
  displayLatex,
  emptyDraft,
  formulaLatex,
  lineAction,
  modelFields,
  modelRecord,
  parseOccurrences,
  parseTuples,
  proofRows,
  proofStatus,
  proposeSignature,
  subproofChoices,
  termArgument,
  truthRows,
} from "../src/notebook/topics/logic.js";

const rule = (id, citations, subproofs = 0, required = []) => ({ id, version: 1, citations, subproofs, arguments: { required } });
const RULES = [rule("premise", 1), rule("implies_elim", 2), rule("implies_intro", 0, 1), rule("forall_elim", 1, 0, ["term"]), rule("equality_substitute", 2, 0, ["direction", "occurrences"])];
const step = (id) => ({ kind: "step", stepId: id });

describe("a line draft as an edit action", () => {
  it("sends at most the rule's citations and subproofs, and only the arguments it requires", () => {
    const draft = { ...emptyDraft("root", "premise"), conclusion: " P ", citations: [step("a"), step("b")], subproofs: [{ blockId: "x", conclusionStepId: "y" }], term: "c" };
    expect(lineAction(draft, RULES).action).toEqual({
      kind: "appendLine",
      blockId: "root",
      conclusion: "P",
      rule: { profile: "logic-classical-v1", id: "premise", version: 1 },
      citations: [step("a")],
      subproofs: [],
    });
    const discharge = { ...emptyDraft("root", "implies_intro"), conclusion: "P -> P", subproofs: [{ blockId: "x", conclusionStepId: "y" }] };
    expect(lineAction(discharge, RULES).action).toMatchObject({ citations: [], subproofs: [{ blockId: "x", conclusionStepId: "y" }] });
    expect(lineAction(discharge, RULES).action.arguments).toBeUndefined();
  });

  it("revises a retained line by its step, and refuses a rule the proof does not offer", () => {
    const draft = { ...emptyDraft("b", "implies_elim"), conclusion: "Q", citations: [step("a"), null], revising: "s3" };
    expect(lineAction(draft, RULES).action).toMatchObject({ kind: "reviseLine", stepId: "s3", blockId: "b", citations: [step("a")] });
    expect(lineAction({ ...draft, rule: "modus_tollens" }, RULES)).toEqual({ error: "unsupportedRule" });
    expect(lineAction({ ...draft, rule: "" }, RULES)).toEqual({ error: "unsupportedRule" });
  });

  it("reads occurrence paths, a term as JSON when it is one, and the direction", () => {
    const draft = { ...emptyDraft("root", "equality_substitute"), conclusion: "P(b)", occurrences: "0; 1.0", direction: "reverse" };
    expect(lineAction(draft, RULES).action.arguments).toEqual({ direction: "reverse", occurrences: [[0], [1, 0]] });
    expect(lineAction({ ...draft, occurrences: "0; a.1" }, RULES)).toEqual({ error: "occurrences" });
    const term = { ...emptyDraft("root", "forall_elim"), conclusion: "P(c)", term: '{"kind":"constant","symbolId":"c"}' };
    expect(lineAction(term, RULES).action.arguments).toEqual({ term: { kind: "constant", symbolId: "c" } });
    expect(termArgument("{not json")).toBe("{not json");
    expect(termArgument(" f(c) ")).toBe("f(c)");
  });

  it.each([
    ["0", [[0]]],
    ["0; 1.0", [[0], [1, 0]]],
    [" 2 . 1 ;; 0 ", [[2, 1], [0]]],
    ["", []],
    ["1.", null],
    ["-1", null],
  ])("reads the occurrences %j", (text, paths) => {
    expect(parseOccurrences(text)).toEqual(paths);
  });
});

// Root: s1, s2, an assumption scope (its line s3), s4; the scope holds a
// nested arbitrary-object scope with s5.
const record = {
  context: { signature: [{ id: "p", name: "P", role: "predicate", arity: 0 }] },
  items: [
    { id: "v1", authoredText: "P" },
    { id: "v3", authoredText: "Q" },
    { id: "va", authoredText: "R" },
  ],
  steps: [
    { id: "s1", conclusion: { ref: { versionId: "v1" } } },
    { id: "s3", conclusion: { ref: { versionId: "v3" } } },
  ],
  proof: {
    premises: [{ itemId: "i1", versionId: "v1" }],
    root: {
      id: "root",
      kind: "root",
      entries: ["s1", "s2", { id: "b1", kind: "assumption", assumption: { versionId: "va" }, entries: ["s3", { id: "b2", kind: "arbitrary", parameter: { id: "k", displayName: "a" }, entries: ["s5"] }] }, "s4"],
    },
  },
};

describe("the proof's scopes", () => {
  it("numbers lines in reading order across nested scopes, each scope opening its own row", () => {
    const shape = proofRows(record);
    expect(shape.rows.map((r) => (r.type === "line" ? r.line.number : r.type === "scope" ? r.block.kind : r.type))).toEqual([1, 2, "assumption", 3, "arbitrary", 4, 5]);
    expect([...shape.lines.values()].map((l) => [l.stepId, l.depth])).toEqual([["s1", 0], ["s2", 0], ["s3", 1], ["s5", 2], ["s4", 0]]);
    expect(shape.lines.get("s3").item.authoredText).toBe("Q");
    expect(shape.blocks.get("b1")).toMatchObject({ parentId: "root", lastStepId: "s3", assumption: { authoredText: "R" } });
    const empty = proofRows({ proof: { root: { id: "r", kind: "root", entries: [] } } });
    expect(empty.rows).toEqual([{ type: "empty", block: expect.objectContaining({ id: "r" }), depth: 0 }]);
  });

  it("lets a line cite premises, the assumptions around it and lines of its scopes, never lines of a closed scope", () => {
    const shape = proofRows(record);
    expect(citationChoices(record, shape, "root").map((c) => c.key)).toEqual(["premise:v1", "step:s1", "step:s2", "step:s4"]);
    // Line 5 (s4) is read after the nested scope ends.
    expect(citationChoices(record, shape, "b2").map((c) => c.key)).toEqual(["premise:v1", "assumption:b1", "step:s1", "step:s2", "step:s3", "step:s5"]);
    // Revising line 3 offers only what comes before it.
    expect(citationChoices(record, shape, "b1", "s3").map((c) => c.key)).toEqual(["premise:v1", "assumption:b1", "step:s1", "step:s2"]);
    expect(subproofChoices(shape, "root").map((c) => c.subproof)).toEqual([{ blockId: "b1", conclusionStepId: "s3" }]);
    expect(subproofChoices(shape, "b1").map((c) => c.subproof)).toEqual([{ blockId: "b2", conclusionStepId: "s5" }]);
  });

  it.each([
    [{ result: { outcome: "complete" } }, true, "complete"],
    [{ result: { outcome: "ruleRejected" } }, true, "ruleRejected"],
    [{ result: { outcome: "incomplete" } }, true, "progress"],
    [null, true, "progress"],
    [{ result: { outcome: "complete" } }, false, "source"],
  ])("words the check %j (sources current: %s) as %s", (check, current, status) => {
    expect(proofStatus(check, current)).toBe(status);
  });
});

describe("truth tables", () => {
  // The service's table of P -> Q, P ⊢ Q: four rows, P the most significant.
  const table = {
    assignmentCount: 4,
    columns: [
      { bits: "c", label: "P" },
      { bits: "a", label: "Q" },
      { bits: "b", label: "(P → Q)" },
    ],
    premiseColumns: [2, 0],
    goalColumn: 1,
  };

  it("unpacks four rows to a hexadecimal digit, row 4j + t as bit 2^t", () => {
    expect([0, 1, 2, 3].map((r) => bitAt("c", r))).toEqual([false, false, true, true]);
    expect([0, 1, 2, 3, 4, 5].map((r) => bitAt("1e", r))).toEqual([true, false, false, false, false, true]);
    expect(truthRows(table, 0, 16)).toEqual([
      { row: 1, values: [false, false, true], premises: false, goal: false },
      { row: 2, values: [false, true, true], premises: false, goal: true },
      { row: 3, values: [true, false, false], premises: false, goal: false },
      { row: 4, values: [true, true, true], premises: true, goal: true },
    ]);
    expect(truthRows(table, 2, 3).map((r) => r.row)).toEqual([3]);
  });

  it("writes the service's display of a column as LaTeX", () => {
    expect(displayLatex("(P → Q)")).toBe("(P \\to Q)");
    expect(displayLatex("∀x (¬P(x) ∨ ⊥)")).toBe("\\forall x (\\lnot P(x) \\lor \\bot )");
  });
});

describe("finite interpretations", () => {
  const signature = [
    { id: "p", name: "P", role: "predicate", arity: 0 },
    { id: "r", name: "R", role: "predicate", arity: 2 },
    { id: "s", name: "S", role: "predicate", arity: 1 },
    { id: "c", name: "c", role: "constant", arity: 0 },
    { id: "f", name: "f", role: "function", arity: 1 },
  ];

  it.each([
    ["o0,o1; o1,o0", 2, 2, [[0, 1], [1, 0]]],
    ["o0; o1; o0", 1, 2, [[0], [1]]],
    ["", 1, 2, []],
    ["o0,o2", 2, 2, null],
    ["o0", 2, 2, null],
    ["a,b", 2, 2, null],
  ])("reads the tuples %j of a %i-place predicate over %i objects", (text, arity, size, tuples) => {
    expect(parseTuples(text, arity, size)).toEqual(tuples);
  });

  it("builds the record when every symbol is interpreted, an empty extension only when explicit", () => {
    const fields = { size: 2, constants: { c: 1 }, variables: {}, predicates: { p: "true", r: "o0,o1", s: "" }, empty: { s: true }, functions: { f: [1, 0] } };
    expect(modelRecord(signature, fields)).toEqual({
      interpretation: { domain: ["o0", "o1"], constants: { c: 1 }, variables: {}, predicates: { p: [[]], r: [[0, 1]], s: [] }, functions: { f: [1, 0] } },
    });
    expect(modelRecord(signature, { ...fields, empty: {} })).toEqual({ missing: "S" });
    expect(modelRecord(signature, { ...fields, predicates: { ...fields.predicates, r: "o0,o5" } })).toEqual({ badTuples: "R" });
    expect(modelRecord(signature, { ...fields, functions: { f: [1] } })).toEqual({ missing: "f" });
    expect(modelRecord(signature, { ...fields, predicates: { ...fields.predicates, p: "" } })).toEqual({ missing: "P" });
  });

  it("opens a saved interpretation in the editor as it was", () => {
    const interpretation = { domain: ["o0", "o1"], constants: { c: 0 }, variables: {}, predicates: { p: [], r: [[1, 1]], s: [] }, functions: { f: [0, 0] } };
    const fields = modelFields(signature, interpretation);
    expect(fields).toMatchObject({ size: 2, predicates: { p: "false", r: "o1,o1", s: "" }, empty: { r: false, s: true } });
    expect(modelRecord(signature, fields)).toEqual({ interpretation });
  });
});

describe("formulas and signatures", () => {
  const names = { symbols: { p: "P", q: "Q", r: "Rel", c: "c", f: "f" }, parameters: { k: "a" } };
  it("typesets connectives with brackets around compound operands and quantified variables by their names", () => {
    const P = { kind: "predicate", symbolId: "p", arguments: [] };
    const Q = { kind: "predicate", symbolId: "q", arguments: [] };
    expect(formulaLatex({ kind: "implies", left: { kind: "and", left: P, right: Q }, right: { kind: "not", body: P } }, names)).toBe("(P \\land Q) \\to \\lnot P");
    const body = { kind: "predicate", symbolId: "r", arguments: [{ kind: "variable", id: "b0" }, { kind: "apply", symbolId: "f", arguments: [{ kind: "parameter", id: "k" }] }] };
    expect(formulaLatex({ kind: "forall", binderId: "b0", displayName: "x", body }, names)).toBe("\\forall x\\, \\mathrm{Rel}(x, f(a))");
    expect(formulaLatex({ kind: "equal", left: { kind: "constant", symbolId: "c" }, right: { kind: "constant", symbolId: "c" } }, names)).toBe("c = c");
  });

  it("proposes predicates, functions and constants from a reading, keeping known symbols and leaving bound variables out", () => {
    expect(proposeSignature(["forall x (P(x) -> R(x, f(c)))", "Q and P(c)"])).toEqual([
      { id: "p", name: "P", role: "predicate", arity: 1 },
      { id: "r", name: "R", role: "predicate", arity: 2 },
      { id: "f", name: "f", role: "function", arity: 1 },
      { id: "c", name: "c", role: "constant", arity: 0 },
      { id: "q", name: "Q", role: "predicate", arity: 0 },
    ]);
    const known = [{ id: "q1", name: "Q", role: "predicate", arity: 0 }, { id: "p", name: "Z", role: "predicate", arity: 0 }];
    expect(proposeSignature(["P -> Q"], known)).toEqual([{ id: "p2", name: "P", role: "predicate", arity: 0 }, known[0], known[1]]);
    // A lower-case letter standing where a formula does is a propositional
    // letter; where a term stands it is a constant.
    const letter = (id) => ({ id, name: id, role: "predicate", arity: 0 });
    const constant = (id) => ({ id, name: id, role: "constant", arity: 0 });
    for (const [texts, expected] of [
      [["p -> q", "p", "q"], [letter("p"), letter("q")]],
      [["p and (q or not r)"], [letter("p"), letter("q"), letter("r")]],
      [["c = d or p", "a != b -> s"], [constant("c"), constant("d"), letter("p"), constant("a"), constant("b"), letter("s")]],
      [["forall x (x = c -> p)"], [constant("c"), letter("p")]],
      [["P(a) => r"], [{ id: "p", name: "P", role: "predicate", arity: 1 }, constant("a"), letter("r")]],
    ])
      expect(proposeSignature(texts), texts.join(" · ")).toEqual(expected);
  });
});
