// @vitest-environment happy-dom
// The proof screen rendered against a fake controller: a theorem attempt, what
// the line editor sends (a rule's extra citation slots left out, an
// unsupported rule refused), the check that follows with the new version,
// and the interpretation editor's refusals and search report.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { LogicReview } from "../src/notebook/topics/LogicReview.jsx";
import { placeholderOf } from "../src/notebook/document/MathReview.jsx";
import { LogicScreen } from "../src/notebook/topics/LogicScreen.jsx";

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

const button = (page, name) => [...page.querySelectorAll("button")].find((b) => b.textContent === name);
const click = async (page, name) => {
  await act(async () => button(page, name).click());
  await flush();
};
const field = (page, label) => page.querySelector(`[aria-label="${label}"]`);
const type = (input, value) =>
  act(async () => {
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(input), "value").set;
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
const choose = (select, value) =>
  act(async () => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });

const P = { kind: "predicate", symbolId: "p", arguments: [] };
const rule = (id, citations, subproofs = 0) => ({ id, version: 1, citations, subproofs, arguments: { required: [] } });
function proofRecord({ premises = true, goal = true, draft = null } = {}) {
  return {
    dependenciesCurrent: true,
    check: null,
    context: { id: "ctx", signature: [{ id: "p", name: "P", role: "predicate", arity: 0 }, { id: "r", name: "R", role: "predicate", arity: 2 }] },
    definitions: { rules: [rule("premise", 1), rule("implies_elim", 2)] },
    items: [{ id: "v1", itemId: "i1", authoredText: "P", meaning: { payload: { kind: "formula", formula: P } } }],
    steps: [],
    proof: {
      proofId: "pr",
      title: "An argument",
      premises: premises ? [{ itemId: "i1", versionId: "v1" }] : [],
      goal: goal ? { itemId: "i1", versionId: "v1" } : null,
      goalStepId: null,
      root: { id: "root", kind: "root", entries: [], assumption: null, parameter: null },
    },
    viewState: { proofs: draft ? { pr: { draft: { line: draft } } } : {} },
  };
}
const notebookView = () => ({
  notebook: { id: "n", revision: 3 },
  mathDocument: { document: { id: "doc" }, items: [], logic: { proofs: [{ proofId: "pr", versionId: "pv1", title: "An argument" }] } },
});

function fakeController(record, answers = {}) {
  const current = notebookView();
  return {
    view: () => current,
    read: vi.fn((command, args) => {
      if (command === "read_logic_proof") return Promise.resolve(record);
      if (answers[command]) return Promise.resolve(answers[command](args));
      return Promise.reject({ code: "unknown_command", message: "No." });
    }),
    mutate: vi.fn(() => Promise.resolve({ changes: { mathDocument: { logic: { proofs: [{ proofId: "pr", versionId: "pv2" }] } } } })),
    editView: vi.fn(),
  };
}

const screen = (controller) => <LogicScreen controller={controller} view={controller.view()} proof={{ proofId: "pr", versionId: "pv1" }} />;

describe("the proof screen", () => {
  it("shows a proof without premises as a theorem attempt, and an argument without a goal as waiting for one", async () => {
    const page = await mount(screen(fakeController(proofRecord({ premises: false, goal: false }))));
    expect(page.textContent).toContain("No root premises · theorem attempt");
    expect(page.textContent).toContain("Choose a goal when ready");
    expect(page.textContent).toContain("No lines in this scope yet.");
    expect(page.querySelector(".lg-status").textContent).toBe("Proof in progress");
  });

  it("sends a line with no more citations than its rule takes, then checks the version it made", async () => {
    const controller = fakeController(proofRecord(), {
      check_logic_proof: () => ({ check: { proof: { versionId: "pv2" }, result: { outcome: "incomplete", lines: [] } } }),
    });
    const page = await mount(screen(controller));
    await type(field(page, "Proof line conclusion"), "P");
    await choose(field(page, "Deduction rule"), "implies_elim");
    await choose(field(page, "Citation 1"), "premise:v1");
    await choose(field(page, "Citation 2"), "premise:v1");
    // Premise takes one citation: the second slot goes, and is not sent.
    await choose(field(page, "Deduction rule"), "premise");
    expect(field(page, "Citation 2")).toBeNull();
    await act(async () => page.querySelector("form.lg-form").dispatchEvent(new Event("submit", { bubbles: true, cancelable: true })));
    await flush();
    expect(controller.mutate).toHaveBeenCalledWith("edit_logic_proof", {
      baseDocumentId: "doc",
      proofRef: { proofId: "pr", versionId: "pv1" },
      action: {
        kind: "appendLine",
        blockId: "root",
        conclusion: "P",
        rule: { profile: "logic-classical-v1", id: "premise", version: 1 },
        citations: [{ kind: "premise", itemRef: { itemId: "i1", versionId: "v1" } }],
        subproofs: [],
      },
    });
    const check = controller.read.mock.calls.find(([command]) => command === "check_logic_proof")[1];
    expect(check).toMatchObject({ notebookId: "n", proofRef: { proofId: "pr", versionId: "pv2" }, operation: { id: "check_proof", version: 1 } });
    expect(check.requestId).not.toBe(check.commandId);
    // The draft is cleared for the next line, keeping the rule.
    expect(field(page, "Proof line conclusion").value).toBe("");
    expect(field(page, "Deduction rule").value).toBe("premise");
  });

  it("refuses a kept draft whose rule the proof no longer offers", async () => {
    const draft = { blockId: "root", conclusion: "P", rule: "modus_tollens", citations: [], subproofs: [], term: "", parameterId: "", direction: "forward", occurrences: "", revising: null };
    const controller = fakeController(proofRecord({ draft }));
    const page = await mount(screen(controller));
    expect(page.textContent).toContain("Unavailable rule: Another rule");
    await click(page, "Add and check");
    expect(page.querySelector("[role=alert]").textContent).toBe("Choose a supported rule before adding this proposal.");
    expect(controller.mutate).not.toHaveBeenCalled();
  });

  it("blocks evaluating tuples that do not parse, and reports a search that ends without a model with the sizes searched", async () => {
    const controller = fakeController(proofRecord(), {
      list_logic_models: () => ({ items: [] }),
      run_math_operation: () => ({ result: { kind: "logicSearch", stopReason: "no_countermodel_within_bounds", completedSizes: [1, 2, 3], attemptedInterpretations: 12, model: null } }),
    });
    const page = await mount(screen(controller));
    await click(page, "Finite interpretations");
    await choose(field(page, "Extension of P"), "true");
    await type(field(page, "Extension of R"), "o0,o1");
    await click(page, "Evaluate interpretation");
    expect(page.querySelector("[role=alert]").textContent).toBe("Correct the object tuples for R before evaluating or saving.");
    expect(controller.read.mock.calls.some(([command]) => command === "run_math_operation")).toBe(false);
    await click(page, "Find countermodel");
    expect(page.textContent).toContain("No countermodel within domain sizes 1, 2, 3.");
    expect(page.textContent).toContain("12 interpretations examined.");
  });
});

describe("the truth table", () => {
  it("pages its rows sixteen at a time, and says when no assignment satisfies the premises", async () => {
    // Five atoms: 32 rows; the premise column is false everywhere.
    const columns = ["A", "B", "C", "D", "E"].map((label) => ({ label, bits: "f0f0f0f0" }));
    columns.push({ label: "⊥", bits: "00000000" });
    const table = { kind: "logicTruthTable", assignmentCount: 32, satisfyingPremises: 0, columns, premiseColumns: [5], goalColumn: 0, outcome: "established" };
    const controller = fakeController(proofRecord(), { run_math_operation: () => ({ result: table }) });
    const page = await mount(screen(controller));
    await click(page, "Truth table");
    await click(page, "Build truth table");
    expect(page.textContent).toContain("32 assignments · 0 satisfy the premises · vacuous entailment from inconsistent premises");
    const rows = () => [...page.querySelectorAll(".lg-table tbody th")].map((th) => Number(th.textContent));
    expect(rows()).toEqual(Array.from({ length: 16 }, (_, i) => i + 1));
    expect(page.querySelector(".lg-pages").textContent).toContain("Page 1 of 2");
    expect(button(page, "Previous").disabled).toBe(true);
    await click(page, "Next");
    expect(rows()).toEqual(Array.from({ length: 16 }, (_, i) => i + 17));
    expect(button(page, "Next").disabled).toBe(true);
    expect(controller.read.mock.calls.find(([command]) => command === "run_math_operation")[1]).toMatchObject({ proofRef: { proofId: "pr", versionId: "pv1" }, operation: { id: "truth_table", version: 1 } });
  });
});

describe("the logic interpretation of the draft", () => {
  const batchItem = (index, text, formula) => ({ index, text, notation: text, diagnostic: null, meaning: { payload: { kind: "formula", formula } } });
  const Q = { kind: "predicate", symbolId: "q", arguments: [] };
  function reviewing() {
    const current = { notebook: { id: "n", revision: 3 }, draft: { id: "d1" }, mathDocument: null };
    return {
      view: () => current,
      flushDrafts: vi.fn(() => Promise.resolve()),
      mutate: vi.fn((command) => Promise.resolve(command === "prepare_math_items" ? { changes: { mathReviewBatchId: "b1" } } : {})),
      read: vi.fn(() =>
        Promise.resolve({ batchId: "b1", baseDocumentId: null, items: [batchItem(0, "P -> Q", { kind: "implies", left: P, right: Q }), batchItem(1, "P", P), batchItem(2, "Q", Q)] }),
      ),
    };
  }

  it("reads the draft under proposed symbols, starts with premises and a goal, and accepts them as an argument", async () => {
    const controller = reviewing();
    const page = await mount(<LogicReview controller={controller} view={controller.view()} draft={{ text: "P -> Q\nP\nQ" }} />);
    await click(page, "Review logic");
    const signature = [
      { id: "p", name: "P", role: "predicate", arity: 0 },
      { id: "q", name: "Q", role: "predicate", arity: 0 },
    ];
    expect(controller.read).toHaveBeenCalledWith("review_math_items", { notebookId: "n", batchId: "b1", family: "logic-v1", signature });
    expect([1, 2, 3].map((i) => field(page, `Logical role ${i}`).value)).toEqual(["premise", "premise", "goal"]);
    expect([...page.querySelectorAll(".nb-review-notation annotation")].map((a) => a.textContent)).toEqual(["P \\to Q", "P", "Q"]);
    await choose(field(page, "Logical role 2"), "formula");
    await click(page, "Use argument");
    expect(controller.mutate).toHaveBeenLastCalledWith("accept_math_items", {
      family: "logic-v1",
      batchId: "b1",
      signature,
      baseDocumentId: null,
      choices: [{ mode: "premise" }, { mode: "formula" }, { mode: "goal" }],
    });
  });

  it("sends a corrected reading for review again, and asks for a new review once the draft changes", async () => {
    const controller = reviewing();
    const draft = { text: "P -> Q\nP\nQ" };
    const page = await mount(<LogicReview controller={controller} view={controller.view()} draft={draft} />);
    await click(page, "Review logic");
    await act(async () => page.querySelectorAll(".nb-review-item .nb-link")[2].click());
    await type(field(page, "Correct logical formula 3"), "not Q");
    expect(button(page, "Use argument").disabled).toBe(true);
    await click(page, "Check again");
    expect(controller.read).toHaveBeenLastCalledWith("review_math_items", expect.objectContaining({ choices: [{}, {}, { text: "not Q" }] }));
    expect(button(page, "Use argument").disabled).toBe(false);
    await act(async () => root.render(<LogicReview controller={controller} view={controller.view()} draft={{ text: "P" }} />));
    expect(page.textContent).toContain("The reading changed. Review it before accepting.");
  });
});

describe("the writing field under each family", () => {
  // Empty, the field shows what the chosen family reads: formulas of
  // propositional letters under Logic, not the algebra family's equations.
  it.each([
    ["logic", /^[A-Z](?: (?:->|and|or) [A-Z])*$/],
    ["algebra", /[=²]/],
  ])("under %s shows examples that family reads", (family, line) => {
    const lines = placeholderOf(family).split("\n");
    expect(lines.length).toBeGreaterThan(1);
    for (const text of family === "logic" ? lines : lines.slice(0, 1)) expect(text).toMatch(line);
    if (family === "logic") expect(placeholderOf(family)).not.toBe(placeholderOf("algebra"));
  });
});
