// @vitest-environment happy-dom
// Working steps as a learner meets them: the newest steps are the page shown,
// a kept step shows from the answer to keeping it, and a check names the
// learner's symbol and its own claim, never an internal name.
import { describe, expect, it } from "vitest";

import { claimText, keptStep, newestStart, symbolName } from "../src/notebook/document/Working.jsx";
import { pastedLength } from "../src/notebook/LimitedText.jsx";

describe("the page of steps", () => {
  it("starts at the newest fifty and pages back from there", () => {
    for (const [total, start] of [[0, 0], [1, 0], [50, 0], [51, 1], [100, 50]]) expect(newestStart(total), String(total)).toBe(start);
  });

  it("shows a kept step from the answer that kept it: its id, its new line and its premise's standing", () => {
    const premise = { itemId: "i2", versionId: "v2" };
    const sent = { item: premise, conclusion: "x = 3", relation: "equivalent" };
    const before = { stepIds: ["s1"], itemCount: 2 };
    const document = { workingStepIds: ["s1", "s2"], items: [{ itemId: "i1", versionId: "v1" }, premise, { itemId: "i3", versionId: "v3" }] };
    const listed = [{ id: "s1", premisesCurrent: false, conclusion: { ref: premise } }];
    expect(keptStep(sent, before, document, listed)).toEqual({
      id: "s2",
      relation: "equivalent",
      premises: [premise],
      premisesCurrent: false,
      conclusion: { authoredText: "x = 3", ref: { itemId: "i3", versionId: "v3" } },
    });
    expect(keptStep(sent, before, document, []).premisesCurrent).toBe(true);
    // An answer that does not show one new step and one new line is read again.
    expect(keptStep(sent, before, { ...document, workingStepIds: ["s1"] })).toBeNull();
    expect(keptStep(sent, before, { ...document, workingStepIds: ["s0", "s2"] })).toBeNull();
    expect(keptStep(sent, { ...before, itemCount: 3 }, document)).toBeNull();
    expect(keptStep({ ...sent, conclusion: { kind: "solutions" } }, before, document)).toBeNull();
  });
});

describe("a check's evidence", () => {
  it("names the symbol as the learner wrote it", () => {
    const symbols = [{ id: "a64c11cb-d6ca-4684-bd10-c9a5f935c328:x", name: "x", role: "scalar" }];
    expect(symbolName("a64c11cb-d6ca-4684-bd10-c9a5f935c328:x", symbols)).toBe("x");
    expect(symbolName("760df4f9-0000-4000-8000-000000000000:t")).toBe("t");
    expect(symbolName(undefined)).toBe("x");
  });

  it("shows a claim of its own and no operation's name", () => {
    expect(claimText({ claim: "check_identity", operation: { id: "check_identity", version: 1 } })).toBeNull();
    expect(claimText({ claim: "find_slip" })).toBeNull();
    expect(claimText({ claim: "The proposed equivalence", operation: { id: "check_identity", version: 1 } })).toBe("The proposed equivalence");
    expect(claimText({ claim: { kind: "x" } })).toBeNull();
  });
});

describe("a pasted text", () => {
  it("is measured as the field would hold it, its selection replaced", () => {
    expect(pastedLength("abc", 3, 3, "x".repeat(1022))).toBe(1025);
    expect(pastedLength("abc", 0, 3, "x".repeat(1024))).toBe(1024);
    expect(pastedLength("", undefined, undefined, "yz")).toBe(2);
  });
});
