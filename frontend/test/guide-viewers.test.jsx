// @vitest-environment happy-dom
// The topic guide viewers against a fake controller: moving between steps
// (disabled at the ends), each profile's case actions and what they send, a
// scalar guide whose item left the document, a refused command shown under
// the viewer, what a counting or probability case opens its review with, a
// logic card's result and the ways it opens its proof, and what a connected
// or a data card keeps in Working.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { Composer, selectionContext } from "../src/notebook/Conversation.jsx";
import { GuideStage } from "../src/notebook/Guide.jsx";
import { caseReview, localBindings, logicDraft, logicResult, proposedChange, resultLines } from "../src/notebook/topicGuide.js";
import guideWords from "../src/words/guides-en.js";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

let root = null;
let host = null;
afterEach(() => {
  if (root) act(() => root.unmount());
  host?.remove();
  root = null;
});

async function mount(element) {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(element));
  await flush();
  return host;
}

const button = (where, name) => [...where.querySelectorAll("button")].find((b) => b.textContent.trim() === name) ?? null;
const click = async (element) => {
  await act(async () => element.click());
  await flush();
};

function guideOf(profile, { cases = ["current", "wide"], itemId = "item-1" } = {}) {
  const made = cases.map((id) => ({ id, label: id === "current" ? "Captured" : `Proposed case: ${id}`, diagnostic: null, snapshot: { item: { itemId } } }));
  return {
    id: "g1",
    anchor: { profile: { id: profile, version: 1 }, mathRevisionId: "v-1", snapshot: { item: { itemId } } },
    result: {
      title: "A guide",
      profile: { id: profile, version: 1 },
      cases: made,
      steps: [
        { id: "s1", title: "First", explanation: "Look first.", operation: { ruleId: "r", caseIds: cases }, cards: [{ status: "passed", label: "Captured", latex: null, text: null, evidence: { result: { kind: "count", value: "12" } } }] },
        { id: "s2", title: "Second", explanation: "Then again.", operation: { ruleId: "r", caseIds: ["current"] }, cards: [] },
      ],
    },
  };
}

function viewOf(stepId, items = [{ itemId: "item-1" }]) {
  return { notebook: { id: "n", revision: 3 }, guideView: { guideId: "g1", stepId, open: true }, mathDocument: { items } };
}

function controllerOf(mutate = () => Promise.resolve({})) {
  return { read: vi.fn(), mutate: vi.fn(mutate), flushDrafts: vi.fn(() => Promise.resolve()), view: () => null };
}

describe("topic guide viewers", () => {
  it("move between steps, disabled at the ends, and show the evidence pane of the profile", async () => {
    const controller = controllerOf();
    const guide = guideOf("rational-sequences-v1");
    const page = await mount(<GuideStage controller={controller} view={viewOf("s1")} initialGuide={guide} />);
    expect(page.textContent).toContain("1 / 2");
    expect(page.textContent).toContain("Mathematics at the saved inputs");
    expect(page.textContent).toContain("Checked · Captured");
    expect(page.textContent).toContain("12");
    expect(button(page, "Previous").disabled).toBe(true);
    await click(button(page, "Next"));
    expect(controller.mutate).toHaveBeenCalledWith("set_guide_view", { guideId: "g1", stepId: "s2", open: true });
    // No case action for sequence guides.
    expect(page.querySelector(".nb-guide-cases li")).toBeNull();

    act(() => root.unmount());
    root = createRoot(host);
    await act(async () => root.render(<GuideStage controller={controller} view={viewOf("s2")} initialGuide={guide} />));
    expect(button(host, "Next").disabled).toBe(true);
    expect(button(host, "Previous").disabled).toBe(false);
  });

  it("apply a scalar case at the anchor, not the current one, and offer nothing once the item left the document", async () => {
    const controller = controllerOf();
    const guide = guideOf("scalar-algebra-v1");
    // The original context's solutions are kept in Working as one "solves" step.
    const kept = structuredClone(guide);
    kept.result.steps[0].cards.push({ status: "passed", label: "Original context", evidence: { result: { kind: "solutions", notation: "x = 2" } } });
    const page = await mount(<GuideStage controller={controller} view={{ ...viewOf("s1", [{ itemId: "item-1", versionId: "iv-2" }]), mathDocument: { document: { id: "d-1" }, items: [{ itemId: "item-1", versionId: "iv-2" }] } }} initialGuide={kept} />);
    await click(button(page, "Keep in Working"));
    expect(controller.mutate).toHaveBeenCalledWith("append_working_step", { item: { itemId: "item-1", versionId: "iv-2" }, baseDocumentId: "d-1", conclusion: "x = 2", relation: "solves", rule: null });
    // The learner's own case is shown beside the proposed one, which alone applies.
    const rows = [...page.querySelectorAll(".nb-guide-scalar-cases > li")];
    expect(rows.map((row) => row.textContent)).toEqual(["Captured", "Proposed case: wideApply this case"]);
    await click(button(page, "Apply this case"));
    expect(controller.mutate).toHaveBeenCalledWith("apply_guided_case", { guideId: "g1", caseId: "wide", expectedMathRevisionId: "v-1" });

    act(() => root.unmount());
    root = createRoot(host);
    await act(async () => root.render(<GuideStage controller={controller} view={viewOf("s1", [{ itemId: "other" }])} initialGuide={kept} />));
    expect(button(host, "Apply this case")).toBeNull();
    expect(button(host, "Keep in Working")).toBeNull();
    expect(host.textContent).toContain(guideWords.scalarGuideViewerWords.anchorGone);
  });

  it("show a scalar step's cases under the mathematical evidence, side by side on a comparison", async () => {
    const guide = guideOf("scalar-algebra-v1");
    guide.result.cases[0].snapshot.capability = { result: { notation: "x^2 - 4 = 0" } };
    guide.result.cases[1].snapshot.capability = { result: { notation: "x^2 - 1 = 0" } };
    guide.result.steps[1].operation = { ruleId: "compare", caseIds: ["current", "wide"] };
    const page = await mount(<GuideStage controller={controllerOf()} view={viewOf("s1")} initialGuide={guide} />);
    const evidence = page.querySelector(".nb-guide-scalar");
    expect(evidence.getAttribute("aria-label")).toBe("Mathematical evidence");
    expect(evidence.querySelector(".nb-guide-side-by-side")).toBeNull();
    expect([...evidence.querySelectorAll("li annotation")].map((node) => node.textContent)).toEqual(["x^2 - 4 = 0", "x^2 - 1 = 0"]);

    act(() => root.unmount());
    root = createRoot(host);
    await act(async () => root.render(<GuideStage controller={controllerOf()} view={viewOf("s2")} initialGuide={guide} />));
    expect(host.querySelectorAll(".nb-guide-side-by-side > li")).toHaveLength(2);
  });

  it("show a refused command under the viewer and keep the guide open", async () => {
    const controller = controllerOf(() => Promise.reject({ code: "stale_revision", message: "The notebook changed." }));
    const page = await mount(<GuideStage controller={controller} view={viewOf("s1")} initialGuide={guideOf("scalar-algebra-v1")} />);
    await click(button(page, "Apply this case"));
    expect(page.querySelector("[role=alert]")).not.toBeNull();
    expect(page.textContent).toContain("A guide");
  });

  it("ask for a review before a function case is used, and send the confirmed mapping", async () => {
    const controller = controllerOf();
    const guide = guideOf("real-functions-v1");
    guide.result.cases[1].snapshot.values = { inputs: { a: "2" } };
    const page = await mount(<GuideStage controller={controller} view={viewOf("s1")} initialGuide={guide} />);
    expect(page.textContent).toContain("These results keep their saved inputs.");
    // The captured case is what the notebook already holds: nothing to review.
    expect([...page.querySelectorAll(".nb-guide-cases li")].map((row) => row.textContent)).toEqual(["Proposed case: wideReview this case"]);
    await click(button(page, "Review this case"));
    expect(page.textContent).toContain("Review proposed inputs");
    expect(page.querySelector(".nb-guide-review").textContent).toContain("Proposed case: wideExact inputsa = 2");
    const use = button(page, "Use this case");
    expect(use.disabled).toBe(true);
    await act(async () => page.querySelector(".nb-guide-review input[type=checkbox]").click());
    await click(button(page, "Use this case"));
    expect(controller.mutate).toHaveBeenLastCalledWith("apply_guided_case", { guideId: "g1", caseId: "wide", expectedMathRevisionId: "v-1", mappingConfirmed: true });
  });

  it("use a data recipe with its step after flushing the drafts", async () => {
    const controller = controllerOf();
    const page = await mount(<GuideStage controller={controller} view={viewOf("s1")} initialGuide={guideOf("finite-data-v1")} />);
    expect(page.textContent).toContain("Analysis at the saved observations");
    await click(button(page, "Use this recipe"));
    expect(controller.flushDrafts).toHaveBeenCalled();
    expect(controller.mutate).toHaveBeenCalledWith("apply_guided_case", { guideId: "g1", caseId: "current", expectedMathRevisionId: "v-1", stepId: "s1" });
  });

  it("keep a data card's analysis in Working at its captured item version and recipe, and nothing of a card without one", async () => {
    const controller = controllerOf();
    const guide = guideOf("finite-data-v1");
    const args = { notebookId: "n", requestId: "r-1", item: { itemId: "item-1", versionId: "iv-1" }, operation: "data_summary", columnId: "height", recipe: { filter: { kind: "all" }, missing: "excludeWithCounts" } };
    guide.result.steps[0].cards = [
      { status: "passed", label: "Recipe heights", evidence: { arguments: args, result: { n: 3 } } },
      { status: "unavailable", label: "Captured observations", evidence: { arguments: args } },
      { status: "passed", label: "Captured observations", evidence: { result: { n: 3 } } },
    ];
    const view = { ...viewOf("s1"), mathDocument: { document: { id: "d-2" }, items: [{ itemId: "item-1", versionId: "iv-2" }] } };
    const page = await mount(<GuideStage controller={controller} view={view} initialGuide={guide} />);
    const keeps = [...page.querySelectorAll(".nb-guide-cards button")].filter((b) => b.textContent === "Keep analysis in Working");
    expect(keeps).toHaveLength(1);
    await click(keeps[0]);
    expect(controller.flushDrafts).toHaveBeenCalled();
    const { notebookId, requestId, ...kept } = args;
    expect(controller.mutate).toHaveBeenCalledWith("append_working_step", { ...kept, baseDocumentId: "d-2" });
  });
});

describe("a probability guide", () => {
  it("opens the probability review with the case's values as local values, no shared group, and the guide case", async () => {
    const controller = controllerOf();
    controller.read.mockImplementation(() => new Promise(() => {}));
    const guide = guideOf("finite-probability-v1", { cases: ["current", "heavy"] });
    const specification = {
      kind: "probabilityInvestigation",
      name: "Colour",
      experiment: "One draw",
      parameters: [],
      space: { kind: "atoms", outcomes: [{ id: "r", label: "Red" }, { id: "b", label: "Blue" }] },
      law: { kind: "relativeWeights", entries: [{ outcome: { id: "r", kind: "atom" }, inputId: "w-r" }, { outcome: { id: "b", kind: "atom" }, inputId: "w-b" }] },
      events: [],
      variables: [],
    };
    guide.result.cases[1].snapshot = {
      item: { itemId: "item-1", authoredText: "A draw", meaning: { payload: specification } },
      context: {
        scalarScope: { scopeId: "s", versionId: "sv" },
        bindings: [
          { inputId: "w-r", binding: { kind: "local", value: "1" }, sources: [] },
          { inputId: "w-b", binding: { kind: "scalar", symbolId: "y" }, sources: [] },
        ],
      },
      values: { "w-r": { status: "exact", value: "3" }, "w-b": { status: "missingInput" } },
    };
    const page = await mount(<GuideStage controller={controller} view={viewOf("s1")} initialGuide={guide} />);
    const rows = [...page.querySelectorAll(".nb-guide-cases li")];
    expect(rows.map((row) => row.textContent)).toEqual(["CapturedReview this probability space", "Proposed case: heavyReview this probability space"]);
    await click(rows[1].querySelector("button"));
    const dialog = document.querySelector("[role=dialog]");
    expect(dialog.textContent).toContain("What could happen?");
    await click(button(dialog, "Review the meaning"));
    const [command, payload] = controller.read.mock.calls.at(-1);
    expect(command).toBe("review_probability");
    expect(payload.guideCase).toEqual({ guideId: "g1", caseId: "heavy" });
    expect(payload.scopeRef).toBeUndefined();
    expect(payload.specification.space.outcomes.map((o) => o.label)).toEqual(["Red", "Blue"]);
    expect(payload.bindings.map((b) => [b.inputId, b.binding])).toEqual([
      ["w-r", { kind: "local", value: "3" }],
      // Unset, as the editor sends an empty field.
      ["w-b", { kind: "local", value: "" }],
    ]);
  });
});

describe("a logic guide", () => {
  it("says when its explanation belongs to an earlier proof version, and reviews a case before applying it", async () => {
    const controller = controllerOf();
    const guide = guideOf("logic-classical-v1");
    const older = { ...viewOf("s1"), mathDocument: { items: [], logic: { proofs: [{ proofId: "p", versionId: "v-2" }] } } };
    const page = await mount(<GuideStage controller={controller} view={older} initialGuide={guide} />);
    expect(page.textContent).toContain("Logical evidence");
    expect(page.textContent).toContain("This explanation belongs to an earlier proof version.");
    await click(page.querySelectorAll(".nb-guide-cases button")[1]);
    expect(page.textContent).toContain("Applying this case creates a successor argument and retains your previous proof.");
    await click(button(page, "Apply reviewed case"));
    expect(controller.mutate).toHaveBeenCalledWith("apply_guided_case", { guideId: "g1", caseId: "wide", expectedMathRevisionId: "v-1" });

    act(() => root.unmount());
    root = createRoot(host);
    const same = { ...older, mathDocument: { items: [], logic: { proofs: [{ proofId: "p", versionId: "v-1" }] } } };
    await act(async () => root.render(<GuideStage controller={controller} view={same} initialGuide={guide} />));
    expect(host.textContent).not.toContain("earlier proof version");
  });
});

describe("a logic guide's evidence", () => {
  const proofRef = { proofId: "p", versionId: "v-1" };
  const proposal = {
    status: "passed",
    label: "Captured",
    text: "Proposed rule application checks against the captured proof.",
    evidence: {
      kind: "logicProposal",
      proofRef,
      check: { outcome: "established" },
      action: { blockId: "root", conclusion: "q", rule: { id: "imp_elim", version: 1, profile: "logic-classical-v1" }, citations: [{ kind: "step", stepId: "l1" }, { kind: "premise", itemRef: { itemId: "i", versionId: "iv" } }] },
    },
  };
  const table = { status: "passed", label: "Captured", evidence: { kind: "logicTruthTable", proofRef, outcome: "established", assignmentCount: 4 } };
  const withCards = (cards) => {
    const guide = guideOf("logic-classical-v1");
    guide.result.steps[0].cards = cards;
    return guide;
  };
  const at = (versionId) => ({ ...viewOf("s1"), mathDocument: { items: [], logic: { proofs: versionId ? [{ proofId: "p", versionId }] : [] } } });

  it("words the propositional result and opens the proof with the checked line as a draft, or on the evidence's lens", async () => {
    const controller = controllerOf();
    controller.flushPending = vi.fn(() => Promise.resolve());
    const page = await mount(<GuideStage controller={controller} view={at("v-1")} initialGuide={withCards([table, proposal])} />);
    const results = [...page.querySelectorAll(".nb-guide-result")].map((line) => line.textContent);
    expect(results).toEqual(["Propositional result: Every premise-satisfying assignment satisfies the goal. 4 assignments examined.", "Propositional result: The proposed line checks against the saved proof."]);
    // A proposed line has no saved evidence to inspect; a table has no line to use.
    const [tableCard, lineCard] = page.querySelectorAll(".nb-guide-cards li");
    expect(button(tableCard, "Use this step · review")).toBeNull();
    expect(button(lineCard, "Inspect saved evidence")).toBeNull();

    await click(button(lineCard, "Use this step · review"));
    expect(controller.flushPending).toHaveBeenCalled();
    expect(controller.mutate).toHaveBeenCalledWith("set_logic_view", {
      selection: { kind: "proof", proofId: "p" },
      proofId: "p",
      lens: "meaning",
      blockId: "root",
      draft: {
        aside: null,
        line: { blockId: "root", conclusion: "q", rule: "imp_elim", citations: [{ kind: "step", stepId: "l1" }, { kind: "premise", itemRef: { itemId: "i", versionId: "iv" } }], subproofs: [], term: "", parameterId: "", direction: "forward", occurrences: "", revising: null },
      },
    });
    // The guide closes so the logic screen reads the saved view.
    expect(controller.mutate).toHaveBeenLastCalledWith("set_guide_view", { guideId: "g1", stepId: "s1", open: false });

    await click(button(tableCard, "Inspect saved evidence"));
    expect(controller.mutate).toHaveBeenCalledWith("set_logic_view", { selection: { kind: "proof", proofId: "p" }, proofId: "p", lens: "truth" });
  });

  it("offers no line of an earlier proof version, and nothing once the proof left the document; a refusal stays under the viewer", async () => {
    const controller = controllerOf(() => Promise.reject({ code: "invalid_request", message: "Select an active proof." }));
    const page = await mount(<GuideStage controller={controller} view={at("v-2")} initialGuide={withCards([table, proposal])} />);
    expect(button(page, "Use this step · review")).toBeNull();
    await click(button(page, "Inspect saved evidence"));
    expect(page.querySelector("[role=alert]")).not.toBeNull();
    expect(page.textContent).toContain("Logical evidence");

    act(() => root.unmount());
    root = createRoot(host);
    await act(async () => root.render(<GuideStage controller={controller} view={at(null)} initialGuide={withCards([table, proposal])} />));
    expect(button(host, "Use this step · review")).toBeNull();
    expect(button(host, "Inspect saved evidence")).toBeNull();
  });

  it("words models, countermodel searches and unchecked lines", () => {
    const words = guideWords.logicGuideViewerWords;
    expect(logicResult({ kind: "logicModel", premises: [true, false], goal: false, countermodel: false }, words)).toBe("Premises true: 1 of 2; goal false.");
    expect(logicResult({ kind: "logicModel", premises: [true], goal: false, countermodel: true }, words)).toBe(words.countermodel);
    expect(logicResult({ kind: "logicSearch", model: null }, words)).toBe(words.noCountermodel);
    expect(logicResult({ kind: "logicProposal", check: { outcome: "prerequisiteMissing" } }, words)).toBe(words.lineNotChecked);
    expect(logicResult({ kind: "logicMeaning" }, words)).toBeNull();
    expect(logicDraft({ kind: "logicTruthTable" })).toBeNull();
  });
});

describe("a connected guide", () => {
  it("reviews shared values at the group version it was made at, and offers none once the group changed", async () => {
    const controller = controllerOf();
    const guide = guideOf("connected-algebra-v1");
    const at = (versionId) => ({ ...viewOf("s1"), mathDocument: { items: [], connected: { groups: [{ ref: { scopeId: "g", versionId } }] } } });
    const page = await mount(<GuideStage controller={controller} view={at("v-1")} initialGuide={guide} />);
    // Only the proposed case is offered for review.
    expect(page.querySelectorAll(".nb-guide-cases button")).toHaveLength(1);
    await click(page.querySelectorAll(".nb-guide-cases button")[0]);
    expect(page.textContent).toContain("Review shared values");
    await click(button(page, "Apply reviewed case"));
    expect(controller.mutate).toHaveBeenCalledWith("apply_guided_case", { guideId: "g1", caseId: "wide", expectedMathRevisionId: "v-1" });
    expect(page.textContent).toContain("The group changed. Return to the notebook before applying another case.");
    expect(button(page, "Review this case")).toBeNull();

    act(() => root.unmount());
    root = createRoot(host);
    await act(async () => root.render(<GuideStage controller={controller} view={at("v-2")} initialGuide={guide} />));
    expect(host.textContent).toContain("This guide retains earlier group inputs. Start a new guide to work with current mathematics.");
    expect(button(host, "Review this case")).toBeNull();
  });

  it("keeps the original context's result in Working as the step's operation on its group, while the group is the one it was made at", async () => {
    const controller = controllerOf();
    const guide = guideOf("connected-algebra-v1");
    const request = { scope: { scopeId: "g", versionId: "v-1" }, item: null, system: { systemId: "sys", versionId: "sv" } };
    guide.result.cases[0].snapshot = { request };
    guide.result.steps[0].operation = { ruleId: "compare", caseIds: ["current", "wide"], arguments: {} };
    guide.result.steps[0].cards = [
      { status: "passed", label: "Original context", latex: "x = 1", evidence: { outcome: "established" } },
      { status: "passed", label: "wide", latex: "x = 3", evidence: { outcome: "established" } },
    ];
    const at = (versionId) => ({ ...viewOf("s1"), mathDocument: { document: { id: "d-1" }, items: [], connected: { groups: [{ ref: { scopeId: "g", versionId } }] } } });
    const page = await mount(<GuideStage controller={controller} view={at("v-1")} initialGuide={guide} />);
    const keeps = [...page.querySelectorAll(".nb-guide-cards button")].filter((b) => b.textContent === "Keep in Working");
    expect(keeps.length).toBe(1);
    await click(keeps[0]);
    expect(controller.mutate).toHaveBeenCalledWith("append_working_step", {
      baseDocumentId: "d-1",
      scope: { scopeId: "g", versionId: "v-1" },
      system: { systemId: "sys", versionId: "sv" },
      operation: { id: "solve_system", version: 1 },
      arguments: {},
    });

    act(() => root.unmount());
    root = createRoot(host);
    await act(async () => root.render(<GuideStage controller={controller} view={at("v-2")} initialGuide={guide} />));
    expect(button(host, "Keep in Working")).toBeNull();
  });

  it("draws a card's solutions as the group screen does when the card has no notation of its own", async () => {
    const guide = guideOf("connected-algebra-v1");
    const solved = { kind: "solutions", set: "finite", targetSymbolId: "g:x", values: [{ notation: "-\\frac{3}{2}" }] };
    guide.result.steps[0].cards = [
      { status: "passed", label: "Original context", latex: null, evidence: { outcome: "established", result: solved } },
      { status: "passed", label: "wide", latex: null, evidence: { outcome: "established", result: { ...solved, set: "empty", values: [] } } },
    ];
    const page = await mount(<GuideStage controller={controllerOf()} view={viewOf("s1")} initialGuide={guide} />);
    const cards = [...page.querySelectorAll(".nb-guide-cards > li")];
    expect([...cards[0].querySelectorAll("annotation")].map((a) => a.textContent)).toEqual(["x \\in \\left\\{-\\frac{3}{2}\\right\\}"]);
    expect(cards[1].textContent).toContain("No solutions");
    expect(page.querySelector(".nb-guide-result")).toBeNull();
  });
});

describe("what topic viewers read from a guide", () => {
  it("turn a case's bindings into local values: its exact value, else its local one, else unset", () => {
    const snapshot = {
      values: { k: { status: "exact", value: "3" }, m: { status: "unset" } },
      context: {
        scalarScope: { scopeId: "s" },
        bindings: [
          { parameterId: "k", binding: { kind: "local", value: "2" }, sources: [{ kind: "typed" }] },
          { parameterId: "m", binding: { kind: "local", value: "5" }, sources: [] },
          { parameterId: "n", binding: { kind: "scalar", symbolId: "x" }, sources: [] },
        ],
      },
      item: { itemId: "i", meaning: { payload: { kind: "countingInvestigation" } } },
    };
    expect(localBindings(snapshot).map((entry) => entry.binding)).toEqual([
      { kind: "local", value: "3" },
      { kind: "local", value: "5" },
      { kind: "local", value: null },
    ]);
    const start = caseReview({ id: "g1" }, { id: "three", snapshot });
    expect(start.guideCase).toEqual({ guideId: "g1", caseId: "three" });
    expect(start.detail.specification).toEqual({ kind: "countingInvestigation" });
    expect(start.detail.context.scalarScope).toBeNull();
  });

  it("name the one change a function or construction case proposes", () => {
    expect(proposedChange({ values: { inputs: { a: "3", b: { text: "1/2" } } } })).toEqual({ kind: "inputs", lines: ["a = 3", "b = 1/2"] });
    expect(proposedChange({ values: { domain: { text: "x > 0" } } })).toEqual({ kind: "domain", lines: ["x > 0"] });
    expect(proposedChange({ values: { construction: { kind: "circle" } } })).toEqual({ kind: "construction", lines: [] });
    expect(proposedChange({ values: {} })).toBeNull();
    expect(proposedChange({})).toBeNull();
  });

  it("word a result by its value, a claim's outcome and the outcomes it lists", () => {
    const words = guideWords.countingGuideViewerWords;
    expect(resultLines({ kind: "count", value: "12" }, words)).toEqual(["12"]);
    expect(resultLines({ outcome: "refuted" }, words)).toEqual(["Refuted"]);
    expect(resultLines({ rows: [1, 2, 3, 4] }, words)).toEqual(["4 outcomes listed"]);
    expect(resultLines(null, words)).toEqual([]);
  });

  it("word a data summary by its count, centre and extremes, with the column's unit", () => {
    const words = guideWords.dataGuideViewerWords;
    const summary = { n: 3, mean: { numerator: "321", denominator: "2" }, median: "160", minimum: { numerator: "150", denominator: "1" }, maximum: "170", q1: "155", unitLabel: "cm", counts: {} };
    expect(resultLines(summary, words)).toEqual(["Count 3", "Mean 160.5 cm", "Median 160 cm", "Minimum 150 cm", "Maximum 170 cm"]);
    // An empty column has only its count; a summary nested in the result is read too.
    expect(resultLines({ summary: { n: 0, mean: null, median: null, minimum: null, maximum: null, unitLabel: "" } }, words)).toEqual(["Count 0"]);
    // A viewer that does not name the measures shows none of them.
    expect(resultLines(summary, guideWords.countingGuideViewerWords)).toEqual([]);
  });
});

describe("a guide on a selected topic item", () => {
  const counting = { itemId: "c1", versionId: "cv1", contextVersionId: "cx1", authoredText: "Two-letter codes", family: { id: "counting-investigation-v1", version: 1 } };
  const scalar = { itemId: "s1", versionId: "sv1", contextVersionId: "sx1", authoredText: "x + 1 = 3", family: { id: "scalar-v1", version: 1 } };
  const viewWith = (item) => ({ notebook: { id: "n", revision: 2 }, mathDocument: { items: [item], selectedItemId: item.itemId }, messages: [], mathRevision: null, result: null });

  it("keeps the question with the current context and names the item in start_guide; asking is left to the item's own screen", async () => {
    const view = viewWith(counting);
    const context = selectionContext(view);
    expect(context).toMatchObject({ kind: "topicItem", itemRef: { itemId: "c1", versionId: "cv1" }, record: { kind: "current" } });
    expect(selectionContext(viewWith(scalar))).toMatchObject({ kind: "item", record: { kind: "item", contextVersionId: "sx1" } });

    let draft = { text: "", context: null };
    const controller = {
      questionDraft: () => draft,
      editQuestion: vi.fn((text, questionContext) => (draft = { text, context: questionContext })),
      prepareQuestion: vi.fn(() => Promise.resolve({ id: "qd1" })),
      mutate: vi.fn(() => Promise.resolve({})),
      read: vi.fn(),
      cancel: vi.fn(),
    };
    const page = await mount(<Composer controller={controller} view={view} state={{ providers: { tutorAvailable: true } }} context={context} />);
    const field = page.querySelector("#nb-question");
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(field, "How many codes?");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(controller.editQuestion).toHaveBeenLastCalledWith("How many codes?", { kind: "current" }, "n");
    expect(button(page, "Send question").disabled).toBe(true);
    await click(button(page, "Guide me"));
    expect(controller.mutate).toHaveBeenCalledWith("start_guide", { questionDraftVersionId: "qd1", mathRevisionId: null, item: { itemId: "c1", versionId: "cv1" } });

    // A scalar item is asked about as a whole, and its guide names it too.
    act(() => root.unmount());
    root = createRoot(host);
    const scalarView = viewWith(scalar);
    await act(async () => root.render(<Composer controller={controller} view={scalarView} state={{ providers: { tutorAvailable: true } }} context={selectionContext(scalarView)} />));
    await flush();
    expect(button(host, "Send question").disabled).toBe(false);
    await click(button(host, "Guide me"));
    expect(controller.editQuestion).toHaveBeenLastCalledWith("How many codes?", { kind: "item", itemRef: { itemId: "s1", versionId: "sv1" }, contextVersionId: "sx1" }, "n");
    expect(controller.mutate).toHaveBeenLastCalledWith("start_guide", { questionDraftVersionId: "qd1", mathRevisionId: null, item: { itemId: "s1", versionId: "sv1" } });
  });

  it("names the proof, the group's scope with its item, or the group's system in start_guide, and refuses a system without its scope", async () => {
    const proofRef = { proofId: "p1", versionId: "pv1" };
    const scopeRef = { scopeId: "g1", versionId: "gv1" };
    const itemRef = { itemId: "a1", versionId: "av1" };
    const systemRef = { systemId: "s1", versionId: "sv1" };
    const cases = [
      [{ kind: "logicProof", text: "Modus", record: { kind: "logicProof", proofRef } }, { proofRef }],
      [{ kind: "algebraItem", text: "x + y = 3", record: { kind: "algebraItem", itemRef, scopeRef } }, { scope: scopeRef, item: itemRef }],
      [{ kind: "algebraSystem", text: "Pair", scopeRef, record: { kind: "algebraSystem", systemRef } }, { scope: scopeRef, system: systemRef }],
      [{ kind: "algebraSystem", text: "Pair", record: { kind: "algebraSystem", systemRef } }, null],
    ];
    const view = { notebook: { id: "n", revision: 2 }, mathDocument: { items: [] }, messages: [], mathRevision: null, result: null };
    for (const [context, subject] of cases) {
      let draft = { text: "Why?", context: context.record };
      const controller = {
        questionDraft: () => draft,
        editQuestion: vi.fn((text, questionContext) => (draft = { text, context: questionContext })),
        prepareQuestion: vi.fn(() => Promise.resolve({ id: "qd1" })),
        mutate: vi.fn(() => Promise.resolve({})),
        read: vi.fn(),
        cancel: vi.fn(),
      };
      if (root) act(() => root.unmount());
      host?.remove();
      host = document.createElement("div");
      document.body.append(host);
      root = createRoot(host);
      await act(async () => root.render(<Composer controller={controller} view={view} state={{ providers: { tutorAvailable: true } }} context={context} />));
      await flush();
      const guide = button(host, "Guide me");
      expect(guide.disabled, context.kind).toBe(subject === null);
      if (subject === null) continue;
      await click(guide);
      expect(controller.mutate).toHaveBeenLastCalledWith("start_guide", { questionDraftVersionId: "qd1", mathRevisionId: null, ...subject });
    }
  });
});
