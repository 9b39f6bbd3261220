// The topic investigations' own logic: which saved review draft opens a
// dialog, what the forms send, and the readers of typed fields; and their
// word tables in both languages.
import { afterEach, describe, expect, it, vi } from "vitest";

import {
  commonPrimePowers,
  countingSpecification,
  draftFits,
  editorOf,
  fitBounds,
  integerClaim,
  numbersFields,
  outcomeLabels,
  outcomeModes,
  parseFactors,
  rowCount,
  sequenceFields,
  stepsOfItem,
  topicText,
} from "../src/notebook/topics/topics.js";

afterEach(() => {
  vi.resetModules();
});

describe("a saved review draft", () => {
  const version = (v) => ({ itemId: "i", versionId: v });
  it.each([
    ["the same replaced version", { replaceItem: version("A") }, { replaceItem: version("A") }, true],
    ["another replaced version", { replaceItem: version("B") }, { replaceItem: version("A") }, false],
    ["a fresh draft for an edit", { replaceItem: null }, { replaceItem: version("A") }, false],
    ["an edit's draft for a fresh dialog", { replaceItem: version("A") }, {}, false],
    ["a fresh draft for a fresh dialog", { replaceItem: null, fromDraft: false }, {}, true],
    ["a draft read from the writing for a fresh dialog", { fromDraft: true, baseDraftId: "d" }, {}, false],
    ["the same source draft", { fromDraft: true, baseDraftId: "d" }, { fromDraft: true, baseDraftId: "d" }, true],
    ["another source draft", { fromDraft: true, baseDraftId: "e" }, { fromDraft: true, baseDraftId: "d" }, false],
    ["a copied value's draft for a fresh dialog", { sourceValue: { item: version("A") } }, {}, false],
    ["nothing saved", null, {}, false],
    ["a fresh draft for a guide's case", {}, { guideCase: { guideId: "g", caseId: "c1" } }, false],
    ["a guide case's draft for a fresh dialog", { guideCase: { guideId: "g", caseId: "c1" } }, { guideCase: null }, false],
    ["the same guide case", { guideCase: { guideId: "g", caseId: "c1" } }, { guideCase: { guideId: "g", caseId: "c1" } }, true],
    ["another case of the guide", { guideCase: { guideId: "g", caseId: "c1" } }, { guideCase: { guideId: "g", caseId: "c2" } }, false],
  ])("%s", (_, saved, start, fits) => {
    expect(draftFits(saved, start)).toBe(fits);
  });
});

describe("the line a topic's dialog starts from", () => {
  // A line of another topic leaves the field to its example.
  it.each([
    ["probability", "2x + 3 = 11", ""],
    ["probability", "x + y", ""],
    ["probability", "Two dice are rolled", "Two dice are rolled"],
    ["probability", "Lança-se uma moeda ao ar", "Lança-se uma moeda ao ar"],
    ["probability", "P(A) = 1/2", "P(A) = 1/2"],
    ["data", "2x + 3 = 11", ""],
    ["data", "x^2 - 4", ""],
    ["data", "name,score\nAna,12", "name,score\nAna,12"],
    ["data", "altura;peso\n1,62;60", "altura;peso\n1,62;60"],
    ["data", "1.5\n2", "1.5\n2"],
    ["data", "height\n1.62", "height\n1.62"],
  ])("%s from %j", (topic, line, wanted) => {
    expect(topicText(topic, line)).toBe(wanted);
  });
});

describe("the numbers workspace's fields", () => {
  it("reads whole row counts only, capped at the limit", () => {
    expect([rowCount("32", 256), rowCount("100", 64), rowCount("3.5", 64), rowCount("-1", 64), rowCount("", 64), rowCount(" 7 ", 64)]).toEqual([32, 64, null, null, null, 7]);
  });

  it("reads factors as base^exponent separated by commas or lines, and refuses a non-digit exponent", () => {
    expect(parseFactors("2^2, 3\n7^1")).toEqual({ factors: [{ base: "2", exponent: 2 }, { base: "3", exponent: 1 }, { base: "7", exponent: 1 }] });
    // The list separator of a notation whose decimal mark is a comma.
    expect(parseFactors("2^2; 3; 7")).toEqual({ factors: [{ base: "2", exponent: 2 }, { base: "3", exponent: 1 }, { base: "7", exponent: 1 }] });
    expect(parseFactors("2^x")).toEqual({ error: "factors" });
    expect(parseFactors("2^2^2")).toEqual({ error: "factors" });
  });

  it("builds each claim kind with its own fields and the chosen inputs", () => {
    const inputs = { a: "ia", b: "ib", m: "im" };
    const claim = (form) => integerClaim(form, inputs).claim;
    expect(claim({ kind: "bezout", value: "42", u: "-1", v: " 1 " })).toMatchObject({ kind: "bezout", a: "ia", b: "ib", n: "ia", value: "42", u: "-1", v: "1" });
    expect(claim({ kind: "division", q: "0", r: "84" })).toMatchObject({ q: "0", r: "84" });
    expect(claim({ kind: "congruence", holds: false }).holds).toBe(false);
    expect(claim({ kind: "primeFactorisation", unit: "-1", factors: "2^2, 3" })).toMatchObject({ unit: -1, factors: [{ base: "2", exponent: 2 }, { base: "3", exponent: 1 }] });
    expect(claim({ kind: "inverse", candidate: "none" }).candidate).toEqual({ kind: "none" });
    expect(claim({ kind: "inverse", candidate: "value", value: "5" }).candidate).toEqual({ kind: "value", value: "5" });
    expect(claim({ kind: "linearCongruenceSolutions", candidate: "value", base: "0", period: "3", count: "42" }).candidate).toEqual({ kind: "residueProgression", base: "0", period: "3", count: "42" });
    expect(integerClaim({ kind: "factorProduct", factors: "2^a" }, inputs)).toEqual({ error: "factors" });
  });

  it("highlights the common prime powers with the smaller exponent", () => {
    const f = (pairs) => ({ factors: pairs.map(([base, exponent]) => ({ base, exponent })) });
    expect(commonPrimePowers(f([["2", 2], ["3", 1], ["7", 1]]), f([["2", 1], ["3", 2], ["7", 1]]))).toEqual([
      { base: "2", exponent: 1 },
      { base: "3", exponent: 1 },
      { base: "7", exponent: 1 },
    ]);
    expect(commonPrimePowers(f([["5", 1]]), f([["2", 3]]))).toEqual([]);
  });

  it("sends a reading or named inputs, an empty value left unset", () => {
    expect(numbersFields({ name: " ", text: "a = 84", defaultName: "Numbers" })).toEqual({ name: "Numbers", text: "a = 84" });
    expect(numbersFields({ name: "Pair", named: true, inputs: [{ name: "a", value: "84" }, { name: "b", value: "" }, { name: "p", symbolId: "g:p" }] })).toEqual({
      name: "Pair",
      inputs: [{ name: "a", value: "84" }, { name: "b" }, { name: "p", scalarSymbolId: "g:p" }],
    });
  });
});

describe("the sequence review's fields", () => {
  const base = { name: "a", index: "n", first: "1", last: "", unbounded: false, mode: "explicit", text: "a_n = n", parameters: [] };
  it("needs a first index, and a final index or unbounded outside list mode", () => {
    expect(sequenceFields({ ...base, first: "" }).error).toBe("extent");
    expect(sequenceFields(base).error).toBe("extent");
    expect(sequenceFields({ ...base, unbounded: true }).fields).toMatchObject({ first: 1, last: null });
    expect(sequenceFields({ ...base, last: "9" }).fields).toMatchObject({ first: 1, last: 9 });
    // A supplied list is reviewed without a final index.
    expect(sequenceFields({ ...base, mode: "terms", last: "" }).fields).toMatchObject({ mode: "terms", last: null });
  });

  it("writes initial terms and a rule entered apart as lines of the reading", () => {
    const { fields } = sequenceFields({ ...base, first: "0", unbounded: true, mode: "recurrence", separate: true, initial: "1\n1", rule: "a_{n-1} + a_{n-2}" });
    expect(fields.text).toBe("a_{0}=1\na_{1}=1\na_{n}=a_{n-1} + a_{n-2}");
  });

  it("fits the plot to the exact shown terms, widened by a tenth of the span or 1", () => {
    const row = (n, v) => ({ n, term: { status: "exact", approximation: v } });
    expect(fitBounds([row(1, 1), row(2, 3), row(3, 41)])).toEqual({ left: 0.5, right: 3.5, bottom: -4.1, top: 45.1 });
    expect(fitBounds([row(1, -2)])).toEqual({ left: 0.5, right: 1.5, bottom: -3, top: 1 });
    expect(fitBounds([{ n: 1, term: { status: "undefined" } }])).toEqual({ left: 0, right: 10, bottom: -1, top: 10 });
  });
});

describe("the counting editor", () => {
  const editor = {
    name: "Codes",
    pools: [
      { id: "pool-1", name: "Letters", kind: "named", members: [{ id: "m-1", label: "A", copies: "2" }, { id: "m-2", label: "B", copies: "k" }], take: "1" },
      { id: "pool-2", name: "Digits", kind: "indexed", size: "10", members: [], take: "2" },
    ],
    parameters: [{ id: "param-1", name: "k", value: "3" }, { id: "param-2", name: " ", value: "" }],
    length: "k",
    roles: "Chair, Clerk",
  };
  it("builds each starting point's construction, a size naming a parameter bound to it", () => {
    const root = (start) => countingSpecification({ ...editor, start }).specification.root;
    expect(root("group")).toEqual({ kind: "draw", id: "space", poolId: "pool-1", length: { kind: "parameter", parameterId: "param-1" }, order: "unordered", repetition: "forbidden" });
    expect(root("repeat")).toMatchObject({ order: "ordered", repetition: "allowed" });
    expect(root("roles")).toMatchObject({ order: "ordered", repetition: "forbidden", length: { kind: "literal", value: "2" }, slotLabels: ["Chair", "Clerk"] });
    expect(root("arrange").types).toEqual([
      { id: "m-1", label: "A", multiplicity: { kind: "literal", value: "2" } },
      { id: "m-2", label: "B", multiplicity: { kind: "parameter", parameterId: "param-1" } },
    ]);
    expect(root("product").parts.map((p) => [p.label, p.choice.poolId, p.choice.length.value])).toEqual([
      ["Letters", "pool-1", "1"],
      ["Digits", "pool-2", "2"],
    ]);
    expect(root("alternatives").kind).toBe("taggedUnion");
  });

  it("sends only the pools its construction uses, named parameters and their bindings", () => {
    const built = countingSpecification({ ...editor, start: "group" });
    expect(built.specification.pools.map((p) => p.id)).toEqual(["pool-1"]);
    expect(countingSpecification({ ...editor, start: "product" }).specification.pools[1]).toEqual({ kind: "indexed", id: "pool-2", name: "Digits", size: { kind: "literal", value: "10" } });
    expect(built.specification.parameters).toEqual([{ id: "param-1", name: "k" }]);
    expect(built.bindings).toEqual([{ parameterId: "param-1", binding: { kind: "local", value: "3" }, sources: [] }]);
  });

  it("reads an accepted space back into the editor", () => {
    const { specification, bindings } = countingSpecification({ ...editor, start: "roles" });
    const back = editorOf(specification, bindings);
    expect(back).toMatchObject({ start: "roles", roles: "Chair, Clerk", name: "Codes" });
    expect(back.parameters[0]).toMatchObject({ id: "param-1", name: "k", value: "3" });
    const group = countingSpecification({ ...editor, start: "group" });
    expect(editorOf(group.specification, group.bindings)).toMatchObject({ start: "group", length: "k" });
  });

  it("offers groups only for draws and a tree for draws, arrangements and constrained parts", () => {
    expect(outcomeModes({ kind: "draw" })).toEqual(["table", "groups", "tree"]);
    expect(outcomeModes({ kind: "multisetArrangement" })).toEqual(["table", "tree"]);
    expect(outcomeModes({ kind: "product" })).toEqual(["table"]);
  });

  it("names an outcome's members by their labels", () => {
    const spec = { pools: [{ id: "p", members: [{ id: "a", label: "Ana" }, { id: "b", label: "Bia" }] }] };
    expect(outcomeLabels([{ poolId: "p", memberId: "b" }, { poolId: "p", memberId: "a" }], spec)).toEqual(["Bia", "Ana"]);
  });

  it("names the types of a nested arrangement, the alternative taken and a product's parts in their declared order", () => {
    const spec = {
      pools: [{ kind: "indexed", id: "faces", size: { kind: "literal", value: "6" } }],
      root: {
        kind: "product",
        parts: [
          { id: "word", label: "Word", choice: { kind: "multisetArrangement", types: [{ id: "a", label: "A" }, { id: "b", label: "B" }] } },
          { id: "coin", label: "Coin", choice: { kind: "taggedUnion", alternatives: [{ id: "h", label: "Heads", choice: { kind: "draw", poolId: "faces" } }, { id: "t", label: "Tails", choice: { kind: "draw", poolId: "faces" } }] } },
        ],
      },
    };
    // Keys in byte order, as the service writes them: "coin" before "word".
    const outcome = { coin: { alternativeId: "t", outcome: [{ index: "5", poolId: "faces" }] }, word: [{ typeId: "b" }, { typeId: "a" }] };
    expect(outcomeLabels(outcome, spec)).toEqual(["(B, A) · Tails: (6)"]);
    expect(outcomeLabels([{ typeId: "a" }], spec)).toEqual(["A"]);
  });
});

describe("kept steps", () => {
  it("are the document's steps of the topic's relation whose premises include the item", () => {
    const step = (id, relation, itemId) => ({ step: { id, relation, premises: [{ itemId, versionId: "v" }] } });
    const steps = [step("1", "integerResult", "i"), step("2", "sequenceResult", "i"), step("3", "integerResult", "j")];
    expect(stepsOfItem(steps, "integerResult", "i").map((s) => s.step.id)).toEqual(["1"]);
  });
});

describe("the topic word tables", () => {
  it("count by the English plural rules", async () => {
    const { default: en } = await import("../src/words/topics-en.js");
    expect(en.countingEditorWords.summary(2, 1)).toBe("2 pools · 1 parameter");
    expect(en.integerResultWords.divisorsOf("7", 2)).toBe("7 has 2 positive divisors:");
  });
});
