// @vitest-environment happy-dom
// The workspace screens rendered from views: what the exploration shows, the
// review of a draft, the item bar's moves and the evidence of a check.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";

import { PolynomialInterpretation } from "../src/notebook/exploration/Interpretation.jsx";
import { rootDots } from "../src/notebook/exploration/Lenses.jsx";
import { animationValues, reasonText, rootSummary } from "../src/notebook/exploration/polynomial.js";
import { PolynomialStage } from "../src/notebook/exploration/PolynomialStage.jsx";
import { statusLine } from "../src/notebook/exploration/status.js";
import { CompareWorking } from "../src/notebook/document/CompareWorking.jsx";
import { DocumentStage } from "../src/notebook/document/DocumentStage.jsx";
import { MathReview } from "../src/notebook/document/MathReview.jsx";
import { Evidence } from "../src/notebook/document/Working.jsx";
import { Composer, Conversation } from "../src/notebook/Conversation.jsx";
import { GuideStage } from "../src/notebook/Guide.jsx";
import { Journal } from "../src/notebook/Journal.jsx";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
const r = (n, d = 1) => ({ numerator: String(n), denominator: String(d) });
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

const baseView = (patch = {}) => ({
  notebook: { id: "n", title: "T", revision: 3 },
  sourceRevision: { id: "s", activeStrokeIds: [] },
  mathRevision: { id: "m", parameter: r(2), domain: "real", expression: "x^2 + 2x + c", acceptedInput: "x^2 + 2x + c" },
  result: null,
  evaluation: null,
  history: [],
  messages: [],
  candidate: null,
  draft: { id: "d1", text: "", origin: { kind: "typed" } },
  mathDocument: null,
  ...patch,
});

const exploration = { preview: null, previewError: null, ask: () => {}, keep: () => {}, settle: () => Promise.resolve(), animate: () => {}, animating: false };

describe("the polynomial exploration", () => {
  it("the zero polynomial: every real number is a root and the forms say it vanishes everywhere", () => {
    const zero = { expression: "0", degree: 0, domain: "real", parameter: r(0), rootSet: "all", roots: [], vertex: null, coefficients: { a: r(0), b: r(0), constant: r(0) }, forms: { expanded: "0", completedSquare: null, factored: null } };
    const view = baseView({ result: zero });
    const forms = renderToStaticMarkup(<PolynomialStage controller={{}} view={view} exploration={exploration} lens="forms" onLens={() => {}} graphMode="features" setGraphMode={() => {}} />);
    expect(forms).toContain("The zero polynomial vanishes everywhere.");
    expect(forms).toContain("Defined for a quadratic.");
    expect(forms).toContain("Every real number");
    expect(rootSummary({ rootSet: "finite", roots: [{ exact: "-1", real: -1, imaginary: 0, multiplicity: 2 }] }).latex).toContain("(double)");
    expect(rootSummary({ rootSet: "finite", roots: [{ exact: "i", real: 0, imaginary: 1, multiplicity: 1 }] }, "real").text).toBe("No real roots");
  });

  it("root dots scale to the largest part (at least 2) and merge when closer than a unit", () => {
    const dots = rootDots([{ real: 1, imaginary: 0 }, { real: 1.001, imaginary: 0 }, { real: -2, imaginary: 0 }], "real");
    expect(dots.map((d) => d.count)).toEqual([2, 1]);
    expect(dots[1].x).toBe(20);
    const far = rootDots([{ real: 0, imaginary: 10 }, { real: 0, imaginary: -10 }], "complex");
    expect(far.map((d) => d.y)).toEqual([20, 300]);
  });

  it("the animation started at c = 4 runs from −2 to 4 in 20 steps", () => {
    const values = animationValues(4);
    expect(values).toHaveLength(20);
    expect(values[0]).toBeCloseTo(-2 + 0.3, 9);
    expect(values.at(-1)).toBe(4);
    expect(animationValues(10).at(0)).toBeCloseTo(-2 + 0.3, 9);
    expect(animationValues(1)[0]).toBeCloseTo(1.15, 9);
  });

  it("the status line: a guide on the current or an earlier revision, a preview, draft edits", () => {
    const draft = { text: "x^2" };
    const state = { saving: false };
    const guided = (anchor) => baseView({ guideView: { guideId: "g", open: true }, guides: [{ id: "g", anchor: { mathRevisionId: anchor } }] });
    expect(statusLine({ view: guided("m"), state, preview: null, draft })).toBe("Guide case");
    expect(statusLine({ view: guided("old"), state, preview: null, draft })).toBe("Earlier investigation");
    expect(statusLine({ view: baseView(), state: { saving: true }, preview: null, draft })).toBe("Saving your thought…");
    expect(statusLine({ view: baseView(), state, preview: { parameter: r(-1, 2) }, draft })).toBe("Preview · c = -1/2");
    expect(statusLine({ view: baseView(), state, preview: null, draft })).toBe("Draft edits · accepted revision visible");
    expect(statusLine({ view: baseView({ mathRevision: null }), state, preview: null, draft })).toBe("Draft expression · ready to review");
  });

  it("names history entries by what changed", () => {
    expect(reasonText({ reason: "set_parameter", parameter: r(3) }, { parameter: r(-1, 2) })).toBe("Changed c from -1/2 to 3");
    expect(reasonText({ reason: "set_domain", domain: "complex" })).toBe("Changed to complex numbers");
    expect(reasonText({ reason: "set_evaluation_argument", evaluationArgument: null })).toBe("Cleared the evaluation");
    expect(reasonText({ reason: "accepted" })).toBe("Accepted a definition");
    expect(reasonText({ reason: "reorder_pages" })).toBe("reorder pages");
  });

  it("a draft of the single definition keeps the current c, and an invalid one names its statement", async () => {
    const view = baseView({ result: { parameter: r(2) }, mathRevision: { id: "m", parameter: r(2), domain: "real", evaluationArgument: null } });
    const draft = { text: "p(x) = x² + 2x + c", origin: { kind: "typed" }, dirty: false };
    const valid = {
      state: "valid",
      answer: { statements: [{ kind: "polynomial", expression: "x^2+2x+c" }], proposedParameter: null, proposedEvaluationArgument: null, evaluation: null, result: { parameter: r(2) } },
    };
    const html = renderToStaticMarkup(<PolynomialInterpretation controller={{}} view={view} draft={draft} review={valid} accepting={false} providers={{}} />);
    expect(html).toMatch(/Keep c = 2 with this definition\./);
    expect(html).toContain("1 / 1");
    expect(html).toContain("No evaluation argument in this block.");
    const invalid = { state: "invalid", error: { code: "invalid_expression", message: "Set c to an integer.", statementIndex: 1, statementText: "c = 2,5" } };
    const bad = renderToStaticMarkup(<PolynomialInterpretation controller={{}} view={view} draft={draft} review={invalid} accepting={false} providers={{}} />);
    expect(bad).toContain("STATEMENT 2");
    expect(bad).toContain("c = 2,5");
    expect(bad).toContain("Correct the statements before accepting.");
    expect(bad).toMatch(/<button[^>]*disabled[^>]*>Use expression/);
  });
  it.each([
    ["x^2+2x+c", null, "Keep c = 2 with this definition."],
    ["x^2+2x+c", r(5), "Use c = 5 with this definition."],
    ["x^2-5x+6", null, null],
    ["\\frac{1}{2}x^2+\\cos", null, null],
  ])("the review of %s with the proposed c %o names c only when the definition has it", (expression, proposedParameter, said) => {
    const view = baseView({ result: { parameter: r(2) }, mathRevision: { id: "m", parameter: r(2), domain: "real", evaluationArgument: null } });
    const draft = { text: expression, origin: { kind: "typed" }, dirty: false };
    const review = {
      state: "valid",
      answer: { expression, statements: [{ kind: "polynomial", expression }], proposedParameter, proposedEvaluationArgument: null, evaluation: null, result: { parameter: r(2) } },
    };
    const html = renderToStaticMarkup(<PolynomialInterpretation controller={{}} view={view} draft={draft} review={review} accepting={false} providers={{}} />);
    if (said) expect(html).toContain(said);
    else expect(html).not.toContain("nb-review-c");
  });
});

const documentView = (patch = {}) =>
  baseView({
    mathRevision: null,
    mathDocument: {
      document: { id: "doc", items: [], workingStepIds: [], reviewBatchId: null },
      items: [
        { itemId: "a", versionId: "va", kind: "scalar", authoredText: "x + 1 = 3", contextVersionId: "ca" },
        { itemId: "b", versionId: "vb", kind: "scalar", authoredText: "2x = 4", contextVersionId: "cb" },
      ],
      selectedItemId: "a",
      itemView: { lens: "graph" },
    },
    ...patch,
  });

function fakeController(view, answers = {}) {
  return {
    view: () => view,
    read: vi.fn((command, args) => (answers[command] ? Promise.resolve(answers[command](args)) : Promise.reject({ code: "unknown_command", message: "No." }))),
    mutate: vi.fn(() => Promise.resolve({})),
    flushDrafts: vi.fn(() => Promise.resolve()),
    editView: vi.fn(),
    editExpression: vi.fn(),
  };
}

describe("mathematical items", () => {
  it("moving the first item earlier is disabled; moving the second earlier sends the swapped order", async () => {
    const view = documentView();
    const controller = fakeController(view, { read_math_item: () => ({ item: { id: "va", itemId: "a", meaning: null, sources: [] } }) });
    const page = await mount(<DocumentStage controller={controller} view={view} />);
    const button = (name) => [...page.querySelectorAll("button")].find((b) => b.textContent === name);
    expect(button("Move item earlier").disabled).toBe(true);
    expect(page.textContent).toContain("Interpretation needed. Your source remains available.");

    view.mathDocument.selectedItemId = "b";
    await act(async () => root.render(<DocumentStage controller={controller} view={{ ...view }} />));
    await flush();
    await act(async () => button("Move item earlier").click());
    expect(controller.mutate).toHaveBeenCalledWith("reorder_math_items", { baseDocumentId: "doc", itemIds: ["b", "a"] });
  });

  it("a review batch of an older draft is shown as changed, not offered for use", async () => {
    const batch = { batchId: "b1", draftVersionId: "old", baseDocumentId: "doc", items: [{ text: "x = 1", meaning: { payload: { kind: "relation" } }, context: { domain: "real" } }] };
    const view = documentView({ mathReviewBatchId: "b1", draft: { id: "d2", text: "x = 1" } });
    const controller = fakeController(view, { review_math_items: () => batch });
    const page = await mount(<MathReview controller={controller} view={view} draft={{ text: "x = 1" }} />);
    expect(page.textContent).toContain("The text or document changed. Review the current material again.");
    expect([...page.querySelectorAll("button")].some((b) => b.textContent === "Use mathematics")).toBe(false);
  });

  it("a current three-line batch offers a role per line and sends the chosen roles", async () => {
    const batch = {
      batchId: "b1",
      draftVersionId: "d2",
      baseDocumentId: "doc",
      items: [
        { text: "f(t) = t^2", notation: "f(t) = t^{2}", meaning: { payload: { kind: "functionDefinition" } }, context: { domain: "real", symbols: [] } },
        { text: "t = 3", meaning: { payload: { kind: "relation" } }, context: { domain: "real", symbols: [] } },
        { text: "hello", meaning: null, context: null },
      ],
    };
    const view = documentView({ mathReviewBatchId: "b1", draft: { id: "d2", text: "f(t) = t^2\nt = 3\nhello" } });
    const controller = fakeController(view, { review_math_items: () => batch });
    const page = await mount(<MathReview controller={controller} view={view} draft={{ text: "f(t) = t^2\nt = 3\nhello" }} />);
    expect(page.textContent).toContain("3 items · Confirm each role");
    const role = (i) => page.querySelector(`select[aria-label="Role for item ${i}"]`);
    expect([...role(1).options].map((o) => o.textContent)).toEqual(["Function definition", "Text to interpret", "Leave in source", "Given value for an earlier item", "Evaluation argument for an earlier item"]);
    await act(async () => {
      role(2).value = "evaluation";
      role(2).dispatchEvent(new Event("change", { bubbles: true }));
    });
    await act(async () => {
      role(3).value = "retainDraft";
      role(3).dispatchEvent(new Event("change", { bubbles: true }));
    });
    await act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === "Use mathematics").click());
    expect(controller.mutate).toHaveBeenCalledWith("accept_math_items", {
      batchId: "b1",
      baseDocumentId: "doc",
      choices: [
        { mode: "acceptMeaning", domain: "real" },
        { mode: "evaluation", domain: "real", forIndex: 0 },
        { mode: "retainDraft", domain: "real" },
      ],
    });
  });

  it("keeps only the chosen solutions of a relation in Working as one solves step", async () => {
    const view = documentView();
    view.mathDocument.itemView = { lens: "solutions" };
    const two = [{ kind: "rational", value: r(2) }, { kind: "rational", value: r(-2) }];
    const controller = fakeController(view, {
      read_math_item: () => ({
        item: { id: "va", itemId: "a", meaning: { payload: { kind: "relation" } }, sources: [] },
        context: { id: "ca", domain: "real", targetSymbolId: "x", symbols: [{ id: "x", name: "x", role: "scalar" }], givenValues: [] },
        capability: { result: { notation: "x^2 = 4", left: "x^2", verification: ["x = 2: both original sides = 4"], exactSolutions: { values: two } } },
      }),
      run_math_operation: () => ({ result: { kind: "solutions", domain: "real", set: "finite", targetSymbolId: "x", values: two } }),
      list_working_steps: () => ({ items: [], nextCursor: null }),
    });
    const page = await mount(<DocumentStage controller={controller} view={view} />);
    expect(page.textContent).toContain("x = 2 · both original sides 4");
    const boxes = page.querySelectorAll('fieldset input[type="checkbox"]');
    expect(boxes).toHaveLength(2);
    await act(async () => boxes[0].click());
    await act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === "Keep solution in Working").click());
    await flush();
    expect(controller.read).toHaveBeenCalledWith("run_math_operation", { notebookId: "n", item: { itemId: "a", versionId: "va" }, operation: { id: "solve", version: 1 } });
    expect(controller.mutate).toHaveBeenCalledWith("append_working_step", {
      item: { itemId: "a", versionId: "va" },
      baseDocumentId: "doc",
      conclusion: { kind: "solutions", domain: "real", set: "finite", targetSymbolId: "x", values: [two[1]] },
      relation: "solves",
      rule: null,
    });
    expect(page.querySelector('[aria-selected="true"]').textContent).toBe("Working");
  });

  it("a relation's Graph shows its two sides as two curves; Difference shows the difference of the sides", async () => {
    const poly = (a, b, k, roots = []) => ({
      expression: "p",
      degree: a !== 0 ? 2 : b !== 0 ? 1 : 0,
      domain: "real",
      parameter: r(0),
      rootSet: "finite",
      roots,
      vertex: a !== 0 ? { x: r(-b, 2 * a), y: r(4 * a * k - b * b, 4 * a) } : null,
      coefficients: { a: r(a), b: r(b), constant: r(k) },
      forms: { expanded: "p" },
    });
    // x² = 4: the sides x² and 4, the difference x² − 4 with roots ±2.
    const difference = poly(1, 0, -4, [
      { exact: "-2", real: -2, imaginary: 0, multiplicity: 1 },
      { exact: "2", real: 2, imaginary: 0, multiplicity: 1 },
    ]);
    const detail = {
      item: { id: "va", itemId: "a", meaning: { payload: { kind: "relation" } }, sources: [] },
      context: { id: "ca", domain: "real", targetSymbolId: "x", symbols: [{ id: "x", name: "x", role: "scalar" }], givenValues: [] },
      capability: { result: { notation: "x^2 = 4", result: difference, left: poly(1, 0, 0, [{ exact: "0", real: 0, imaginary: 0, multiplicity: 2 }]), right: poly(0, 0, 4), verification: [], exactSolutions: { values: [] } } },
    };
    const view = documentView();
    const controller = fakeController(view, { read_math_item: () => detail });
    const page = await mount(<DocumentStage controller={controller} view={view} />);
    const curves = () => [...page.querySelectorAll("path.nb-graph-curve")];
    expect(curves()).toHaveLength(2);
    // The constant side 4 is a level line: every one of its points is at the same height.
    const heights = new Set([...curves()[1].getAttribute("d").matchAll(/[ML][\d.]+ ([\d.]+)/g)].map((m) => m[1]));
    expect(heights.size).toBe(1);
    await act(async () => [...page.querySelectorAll('[role="tab"]')].find((t) => t.textContent === "Difference").click());
    await flush();
    expect(curves()).toHaveLength(1);
    expect(page.textContent).toContain("2 real roots; 2 visible in this view.");
  });

  it("changing the target drops the new target's given value", async () => {
    const view = documentView();
    const controller = fakeController(view, {
      read_math_item: () => ({
        item: { id: "va", itemId: "a", meaning: { payload: { kind: "expression" } }, sources: [] },
        context: {
          id: "ca",
          domain: "real",
          targetSymbolId: "x",
          symbols: [{ id: "x", name: "x", role: "scalar" }, { id: "a", name: "a", role: "scalar" }],
          givenValues: [{ symbolId: "a", value: r(2), sources: [] }],
        },
        capability: { result: null, diagnostic: null },
      }),
    });
    const page = await mount(<DocumentStage controller={controller} view={view} />);
    expect(page.querySelector('input[placeholder="Unset"]').value).toBe("2");
    const target = page.querySelector('select[aria-label="Item target symbol"]');
    await act(async () => {
      target.value = "a";
      target.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(controller.mutate).toHaveBeenCalledWith("set_math_context", {
      item: { itemId: "a", versionId: "va" },
      baseDocumentId: "doc",
      contextVersionId: "ca",
      targetSymbolId: "a",
      givenValues: [],
    });
  });

  it("compares the selected item with a statement of its context, or says how to get one", async () => {
    const alone = documentView();
    const none = await mount(<CompareWorking controller={fakeController(alone)} view={alone} />);
    expect(none.textContent).toContain("Keep a statement in Working to compare its mathematics in the same context.");
    act(() => root.unmount());
    root = null;
    const view = documentView();
    view.mathDocument.items[1].contextVersionId = "ca";
    // The operation answers both calculations; each case shows its notation.
    const controller = fakeController(view, { run_math_operation: () => ({ outcome: "established", result: { first: { notation: "x + 1 = 3" }, second: { notation: "2 x = 4" } } }) });
    const page = await mount(<CompareWorking controller={controller} view={view} />);
    await flush();
    expect([...page.querySelectorAll(".nb-compare-case annotation")].map((a) => a.textContent)).toEqual(["x + 1 = 3", "2 x = 4"]);
    expect(controller.read).toHaveBeenCalledWith("run_math_operation", {
      notebookId: "n",
      item: { itemId: "a", versionId: "va" },
      operation: { id: "compare", version: 1 },
      arguments: { otherItem: { itemId: "b", versionId: "vb" } },
    });
    expect(page.textContent).toContain("Both use the same recorded domain, values and target symbol.");
  });

  it("shows a counterexample's witness and a checked step's outcome", () => {
    const html = renderToStaticMarkup(
      <Evidence
        check={{
          evidence: [
            { outcome: "established", claim: "x + 1 = 3 ⇔ x = 2" },
            { outcome: "refuted", claim: "x + 1 = 3 ⇒ x = 3", witness: { targetSymbolId: "x", value: r(2), premiseResidual: r(0), conclusionResidual: r(-1) } },
          ],
        }}
      />,
    );
    expect(html).toContain("Checked");
    expect(html).toContain("Counterexample found");
    expect(html).toContain("the premise holds");
    expect(html).toContain("the conclusion does not hold");
  });

  it("an incomplete answer names the omitted solution, the substitution and the complete solution set", () => {
    const two = { exact: { kind: "rational", value: r(2) }, multiplicity: 1 };
    const minusTwo = { exact: { kind: "rational", value: r(-2) }, multiplicity: 1 };
    const html = renderToStaticMarkup(
      <Evidence
        check={{
          evidence: [
            {
              outcome: "refuted",
              claim: "Complete solution set",
              witness: {
                missingSolution: minusTwo,
                substitution: { argument: r(-2), left: r(4), right: r(4), residual: r(0), targetSymbolId: "x" },
                completeSolutionSet: { kind: "solutions", domain: "real", set: "finite", targetSymbolId: "x", values: [two, minusTwo] },
              },
            },
          ],
        }}
      />,
    );
    expect(html).toContain("The answer omits");
    expect(html).toContain("<annotation encoding=\"application/x-tex\">-2</annotation>");
    expect(html).toContain("Substitution in the original equation gives");
    expect(html).toContain("4 \\;,\\; 4");
    expect(html).toContain("Complete solution set");
    expect(html).toContain("x \\in \\left\\{2,\\; -2\\right\\}");
    expect(html).not.toContain("[object Object]");
  });
});

const click = (page, name) => act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === name).click());
const choose = (select, value) =>
  act(async () => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
const type = (field, value) =>
  act(async () => {
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set;
    setter.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
const scalarItem = (patch = {}) => ({
  item: { id: "va", itemId: "a", authoredText: "x + 1 = 3", meaning: { payload: { kind: "relation" } }, sources: [] },
  context: { id: "ca", domain: "real", targetSymbolId: "x", symbols: [{ id: "x", name: "x", role: "scalar" }], givenValues: [] },
  capability: { result: { notation: "x + 1 = 3", left: "x + 1", verification: [], exactSolutions: { values: [] } } },
  ...patch,
});

describe("topics and the item bar of a document", () => {
  it("family tabs of topics open their review dialog and send nothing before a review is asked for", async () => {
    const view = documentView({ draft: { id: "d2", text: "a = 84\nb = 126" } });
    const controller = fakeController(view);
    const page = await mount(<MathReview controller={controller} view={view} draft={{ text: "a = 84\nb = 126" }} />);
    expect(page.querySelector('label[for="nb-expression"]').textContent).toBe("Transcription");
    // Numbers has its review: the draft is its reading, and nothing is sent
    // before the learner asks for a review.
    await click(page, "Numbers");
    let dialog = page.querySelector('[role="dialog"]');
    expect(dialog.querySelector("h2").textContent).toBe("Study numbers");
    expect(dialog.querySelector("textarea").value).toBe("a = 84\nb = 126");
    await click(page, "Cancel");
    expect(page.querySelector('[role="dialog"]')).toBeNull();
    // Probability has its review too; two named integers are not an
    // experiment, so its reading starts empty, showing its example.
    await click(page, "Probability");
    dialog = page.querySelector('[role="dialog"]');
    expect(dialog.querySelector("h2").textContent).toBe("What could happen?");
    expect(dialog.querySelector("textarea").value).toBe("");
    expect(dialog.querySelector("textarea").placeholder).not.toBe("");
    await click(page, "Cancel");
    expect(page.querySelector('[role="dialog"]')).toBeNull();
    // And Data: its review brings observations in.
    await click(page, "Data");
    dialog = page.querySelector('[role="dialog"]');
    expect(dialog.querySelector("h2").textContent).toBe("Bring observations into view");
    expect(dialog.textContent).not.toContain("not available");
    await click(page, "Cancel");
    expect(page.querySelector('[role="dialog"]')).toBeNull();
    // Connected and Logic are panes of their own: the logic interpretation
    // instead of the algebra review, and nothing sent before it is asked for.
    await click(page, "Logic");
    expect(page.querySelector('[role="tab"][aria-selected="true"]').textContent).toBe("Logic");
    expect(page.textContent).toContain("Classical logic · one nonempty object domain");
    expect(page.textContent).not.toContain("Logic investigations are not available");
    expect([...page.querySelectorAll("button")].some((b) => b.textContent === "Review logic")).toBe(true);
    expect(page.querySelector(".nb-row[hidden]")).not.toBeNull();
    expect(controller.read).not.toHaveBeenCalled();
    expect(controller.mutate).not.toHaveBeenCalled();
  });

  it("asking about an item attaches the question context the store reads: its itemRef and context version", async () => {
    const view = documentView();
    const onAsk = vi.fn();
    const page = await mount(<DocumentStage controller={fakeController(view, { read_math_item: () => scalarItem() })} view={view} onAsk={onAsk} />);
    await click(page, "Ask about this item");
    expect(onAsk).toHaveBeenCalledWith({
      kind: "item",
      text: "x + 1 = 3",
      record: { kind: "item", itemRef: { itemId: "a", versionId: "va" }, contextVersionId: "ca" },
    });
  });

  it("the Connected tab is preselected with a connected selection", async () => {
    const view = documentView();
    view.mathDocument.connected = { groups: [], systems: [], viewState: { selection: { scopeId: "s" } } };
    const page = await mount(<MathReview controller={fakeController(view)} view={view} draft={{ text: "" }} />);
    expect(page.querySelector('[role="tab"][aria-selected="true"]').textContent).toBe("Connected");
  });

  it("the first reviewed line given to a saved item targets the selected item", async () => {
    const batch = { batchId: "b1", draftVersionId: "d2", baseDocumentId: "doc", items: [{ text: "x = 2", meaning: { payload: { kind: "relation" } }, context: { domain: "real" } }] };
    const view = documentView({ mathReviewBatchId: "b1", draft: { id: "d2", text: "x = 2" } });
    view.mathDocument.selectedItemId = "b";
    const controller = fakeController(view, { review_math_items: () => batch });
    const page = await mount(<MathReview controller={controller} view={view} draft={{ text: "x = 2" }} />);
    await choose(page.querySelector('select[aria-label="Role for item 1"]'), "evaluation");
    const target = page.querySelector('select[aria-label="Assignment target 1"]');
    expect(target.value).toBe("saved:b");
    expect([...target.options].map((o) => o.textContent)).toEqual(["Saved: x + 1 = 3", "Saved: 2x = 4"]);
    await click(page, "Use mathematics");
    expect(controller.mutate).toHaveBeenCalledWith("accept_math_items", {
      batchId: "b1",
      baseDocumentId: "doc",
      choices: [{ mode: "evaluation", domain: "real", forItem: { itemId: "b", versionId: "vb" } }],
    });
  });

  it("the Add menu offers every topic; each opens its dialog and Escape closes the menu", async () => {
    const view = documentView();
    const controller = fakeController(view, { read_math_item: () => scalarItem() });
    const page = await mount(<DocumentStage controller={controller} view={view} />);
    await click(page, "Add");
    const menu = page.querySelector('[role="menu"]');
    expect(menu.getAttribute("aria-label")).toBe("Add mathematics");
    expect([...menu.querySelectorAll('[role="menuitem"]')].map((b) => b.textContent)).toEqual(["Data", "Probability", "Counting", "Numbers", "Sequence", "Function", "Construction"]);
    await act(async () => menu.querySelector('[role="menuitem"]').click());
    expect(page.querySelector('[role="menu"]')).toBeNull();
    expect(page.querySelector('[role="dialog"] h2').textContent).toBe("Bring observations into view");
    await click(page, "Cancel");
    await click(page, "Add");
    await act(async () => page.querySelector(".nb-add-menu").dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(page.querySelector('[role="menu"]')).toBeNull();
    await click(page, "Connect items");
    expect(page.querySelector('[role="dialog"] h2').textContent).toBe("Connect items");
  });

  it("an item of a data or probability investigation opens its topic's screen, not the scalar screen", async () => {
    for (const kind of ["probabilityInvestigation", "dataInvestigation"]) {
      const view = documentView();
      view.mathDocument.items[0].kind = kind;
      const controller = fakeController(view);
      const page = await mount(<DocumentStage controller={controller} view={view} />);
      expect(page.textContent).not.toContain("whose screen is not available");
      expect(page.querySelector('select[aria-label="Mathematical item or argument"]').value).toBe("item:a");
      act(() => root.unmount());
      root = null;
    }
  });

  it("reads the items the view does not carry, page by page, and shows a failure with its message", async () => {
    const view = documentView();
    view.mathDocument.nextItemCursor = 2;
    const pages = { 2: { items: [{ itemId: "c", versionId: "vc", kind: "scalar", authoredText: "x^2" }], nextCursor: 3 }, 3: { items: [{ itemId: "d", versionId: "vd", kind: "scalar", authoredText: "x^3" }], nextCursor: null } };
    const controller = fakeController(view, { read_math_item: () => scalarItem(), list_math_items: (args) => pages[args.cursor] });
    const page = await mount(<DocumentStage controller={controller} view={view} />);
    await flush();
    expect(controller.read).toHaveBeenCalledWith("list_math_items", { notebookId: "n", documentId: "doc", cursor: 2 });
    const options = () => [...page.querySelectorAll('select[aria-label="Mathematical item or argument"] option')].map((o) => o.textContent);
    expect(options()).toEqual(["x + 1 = 3", "2x = 4", "x^2", "x^3"]);
    act(() => root.unmount());
    root = null;
    const failing = fakeController(view, { read_math_item: () => scalarItem(), list_math_items: () => Promise.reject({ code: "storage_error", message: "The store is busy." }) });
    const again = await mount(<DocumentStage controller={failing} view={view} />);
    await flush();
    expect(again.querySelector('[role="alert"]').textContent).toBeTruthy();
  });

  it("an integer evaluation offers numbers and counting; an expression can be studied as a function", async () => {
    const view = documentView();
    const detail = scalarItem({
      item: { id: "va", itemId: "a", authoredText: "g(t) = t^2 + 1", meaning: { payload: { kind: "functionDefinition" } }, sources: [] },
      context: { id: "ca", domain: "real", targetSymbolId: "t", symbols: [{ id: "t", name: "t", role: "boundArgument" }], givenValues: [], evaluationArgument: { value: r(3), sources: [] } },
      capability: { result: { notation: "g(t) = t^{2} + 1", left: null, evaluation: r(10), verification: [], exactSolutions: { values: [] } } },
    });
    const controller = fakeController(view, { read_math_item: () => detail });
    const page = await mount(<DocumentStage controller={controller} view={view} />);
    expect(page.querySelector(".nb-item-evaluation annotation").textContent).toBe("t=3 \\mapsto 10");
    // The exact value becomes a named input of a numbers reading.
    await click(page, "Study as numbers");
    expect(page.querySelector('[role="dialog"] h2').textContent).toBe("Study numbers");
    expect(page.querySelector('[role="dialog"] textarea').value).toBe("a = 10");
    await click(page, "Cancel");
    await click(page, "Study as a function");
    expect(page.querySelector('[role="dialog"] h2').textContent).toBe("Study a function");
    const field = (name) => [...page.querySelectorAll('[role="dialog"] label')].find((l) => l.firstChild?.textContent === name)?.querySelector("input").value;
    expect([field("Function name"), field("Function argument"), field("Expression")]).toEqual(["g", "t", "t^2 + 1"]);
  });
});

describe("the item view's saved state", () => {
  it("keeps the lens of each item: selecting another item shows that item's saved lens", async () => {
    const view = documentView();
    view.mathDocument.viewState = { items: { a: { lens: "forms" }, b: { lens: "solutions" } } };
    const controller = fakeController(view, { read_math_item: () => scalarItem(), list_working_steps: () => ({ items: [], nextCursor: null }) });
    const page = await mount(<DocumentStage controller={controller} view={view} />);
    const selectedTab = () => page.querySelector('[role="tab"][aria-selected="true"]').textContent;
    expect(selectedTab()).toBe("Forms");
    await act(async () => root.render(<DocumentStage controller={controller} view={{ ...view, mathDocument: { ...view.mathDocument, selectedItemId: "b" } }} />));
    await flush();
    expect(selectedTab()).toBe("Solutions");
  });

  it("saves the scroll position a moment after scrolling and restores it when the item is selected again", async () => {
    const tall = { scrollHeight: { configurable: true, get: () => 2000 }, clientHeight: { configurable: true, get: () => 300 } };
    Object.defineProperties(HTMLElement.prototype, tall);
    try {
      const view = documentView();
      view.mathDocument.viewState = { items: { a: { scrollTop: 0 }, b: { scrollTop: 420 } } };
      const controller = fakeController(view, { read_math_item: () => scalarItem() });
      const page = await mount(<DocumentStage controller={controller} view={view} />);
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
      const scroller = page.querySelector('[data-testid="item-view-scroll"]');
      scroller.scrollTop = 250;
      await act(async () => scroller.dispatchEvent(new Event("scroll")));
      await act(async () => vi.advanceTimersByTime(200));
      expect(controller.editView).toHaveBeenCalledWith("working", "a", { scrollTop: 250 });
      await act(async () => root.render(<DocumentStage controller={controller} view={{ ...view, mathDocument: { ...view.mathDocument, selectedItemId: "b" } }} />));
      expect(page.querySelector('[data-testid="item-view-scroll"]').scrollTop).toBe(420);
      // The restore itself is not saved again.
      await act(async () => page.querySelector('[data-testid="item-view-scroll"]').dispatchEvent(new Event("scroll")));
      await act(async () => vi.advanceTimersByTime(200));
      expect(controller.editView).not.toHaveBeenCalledWith("working", "b", expect.anything());
    } finally {
      delete HTMLElement.prototype.scrollHeight;
      delete HTMLElement.prototype.clientHeight;
      vi.useRealTimers();
    }
  });

  it("the working draft, relationship and rule are kept as the item's working state", async () => {
    const view = documentView();
    view.mathDocument.itemView = { lens: "working" };
    view.mathDocument.viewState = { items: { a: { lens: "working", workingDraft: "x = 2", workingRelation: "implies", workingRule: "" } } };
    const controller = fakeController(view, { read_math_item: () => scalarItem(), list_working_steps: () => ({ items: [], nextCursor: null }) });
    const page = await mount(<DocumentStage controller={controller} view={view} />);
    const conclusion = page.querySelector('textarea[aria-label="Working conclusion"]');
    expect(conclusion.value).toBe("x = 2");
    const relation = page.querySelector(".nb-working-form select:not([aria-label])");
    expect(relation.value).toBe("implies");
    await type(conclusion, "x = 5");
    expect(controller.editView).toHaveBeenCalledWith("working", "a", { workingDraft: "x = 5" });
    await choose(relation, "comment");
    expect(controller.editView).toHaveBeenCalledWith("working", "a", { workingRelation: "comment" });
    const rule = page.querySelector('select[aria-label="Working rule"]');
    await choose(rule, "multiply_both_sides");
    await choose(rule, "none");
    expect(controller.editView).toHaveBeenLastCalledWith("working", "a", { workingRule: "" });
  });
});

describe("the companion", () => {
  it("renders tutor Markdown safely, offers to continue a stopped answer, and opens links only through the allowlist", async () => {
    const view = baseView({
      messages: [
        { id: "q", role: "user", text: "<b>why</b>?", status: "complete", createdAt: "1" },
        { id: "a", role: "assistant", text: "Roots of $x^2-4$ are **±2**. [see](https://example.org/roots) [bad](javascript:alert(1)) <i>x</i>", status: "interrupted", terminalReason: "app_stopped", createdAt: "2" },
      ],
    });
    const controller = fakeController(view);
    const opened = vi.spyOn(globalThis, "open").mockImplementation(() => null);
    const page = await mount(<Conversation controller={controller} view={view} tutor={null} />);
    expect(page.querySelector("b")).toBeNull();
    expect(page.textContent).toContain("<b>why</b>?");
    expect(page.querySelector(".katex")).not.toBeNull();
    expect(page.querySelector("strong").textContent).toBe("±2");
    expect(page.querySelector("i")).toBeNull();
    expect(page.textContent).toContain("Interrupted · received text retained · Lumaro closed before it ended");
    const links = page.querySelectorAll("[data-href]");
    expect([...links].map((a) => a.getAttribute("data-href"))).toEqual(["https://example.org/roots"]);
    await act(async () => links[0].click());
    expect(opened).toHaveBeenCalledWith("https://example.org/roots", "_blank", "noopener,noreferrer");
    await act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === "Continue response").click());
    expect(controller.mutate).toHaveBeenCalledWith("continue_tutor", { messageId: "a" });
    opened.mockRestore();
  });

  it("without a configured companion says so and does not send", () => {
    const providers = { tutorAvailable: false, configuration: { path: "/home/l/.local/share/lumaro/providers.env", diagnostic: { code: "configuration_invalid", message: "Line 3 is not a setting." } } };
    const html = renderToStaticMarkup(<Composer controller={{}} view={baseView()} state={{ providers }} />);
    expect(html).toContain("Companion credentials needed · Line 3 is not a setting. · /home/l/.local/share/lumaro/providers.env");
    expect(html).toMatch(/<button[^>]*disabled[^>]*>Send question/);
  });

  it("an attached item is named with its text and can be detached", async () => {
    const onContext = vi.fn();
    const context = { kind: "item", text: "x + 1 = 3", record: { kind: "item" } };
    const page = await mount(<Composer controller={{}} view={baseView()} state={{ providers: {} }} context={context} onContext={onContext} />);
    expect(page.textContent).toContain("Question about:saved mathematical itemx + 1 = 3");
    await act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === "General discussion").click());
    expect(onContext).toHaveBeenCalledWith(null);
  });
});

describe("an open guide", () => {
  const guide = {
    id: "g",
    anchor: { profile: { id: "polynomial-guide-v1" }, mathRevisionId: "m" },
    result: {
      title: "Where the roots come from",
      profile: "polynomial-guide-v1",
      steps: [
        { id: "s1", title: "Factor", explanation: "Write $p(x)$ as a product.", cards: [{ status: "passed", label: "Factored", latex: "(x-2)(x-3)" }] },
        { id: "s2", title: "Read the roots", explanation: "Each factor vanishes once.", cards: [] },
      ],
      cases: [{ id: "c1", label: "c = 1" }, { id: "c2", label: "c = 2", diagnostic: { message: "No." } }],
    },
  };

  it("shows the saved step with its cards, steps on, applies a case and returns to the notebook", async () => {
    const view = baseView({ guideView: { guideId: "g", stepId: "s1", open: true } });
    const controller = fakeController(view, { open_guide: () => guide });
    const page = await mount(<GuideStage controller={controller} view={view} />);
    expect(page.textContent).toContain("Factor");
    expect(page.textContent).toContain("Factored · Checked relation");
    expect(page.textContent).not.toContain("needs a compatible profile");
    const button = (name) => [...page.querySelectorAll("button")].find((b) => b.textContent === name);
    expect(button("Previous step").disabled).toBe(true);
    await act(async () => button("Next step").click());
    expect(controller.mutate).toHaveBeenCalledWith("set_guide_view", { guideId: "g", stepId: "s2", open: true });
    await act(async () => button("Apply this case").click());
    expect(controller.mutate).toHaveBeenCalledWith("apply_guided_case", { guideId: "g", caseId: "c1", expectedMathRevisionId: "m" });
    await act(async () => button("Return to notebook").click());
    expect(controller.mutate).toHaveBeenCalledWith("set_guide_view", { guideId: "g", stepId: "s1", open: false });
  });

  it("a refused case shows under the viewer, which stays open", async () => {
    const view = baseView({ guideView: { guideId: "g", stepId: "s1", open: true } });
    const controller = fakeController(view, { open_guide: () => guide });
    controller.mutate.mockImplementation(() => Promise.reject({ code: "stale_guide", message: "This guide belongs to an earlier context." }));
    const page = await mount(<GuideStage controller={controller} view={view} />);
    await act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === "Apply this case").click());
    expect(page.querySelector("[role=alert]")?.textContent).toBeTruthy();
    expect(page.textContent).toContain("Factor");
  });

  it("an earlier investigation cannot apply its cases; a guide that cannot open says so", async () => {
    const view = baseView({ guideView: { guideId: "g", stepId: null, open: true }, mathRevision: { id: "newer" } });
    const page = await mount(<GuideStage controller={fakeController(view, { open_guide: () => guide })} view={view} />);
    expect(page.textContent).toContain("This guide keeps its earlier mathematical context.");
    expect([...page.querySelectorAll("button")].find((b) => b.textContent === "Apply this case").disabled).toBe(true);
    act(() => root.unmount());
    root = null;
    const failed = await mount(<GuideStage controller={fakeController(view)} view={view} />);
    expect(failed.textContent).toContain("This guide could not be opened.");
  });
});

describe("the journal", () => {
  it("shows an investigation's name as words and a definition typeset", async () => {
    const notebooks = [
      { id: "d", title: "Heights", revision: 1, updatedAt: "2026-12-01T10:00:00Z" },
      { id: "p", title: "Roots", revision: 1, updatedAt: "2026-12-01T09:00:00Z" },
    ];
    const summaries = [
      { notebook: { id: "d" }, expression: "Data investigation", questionExcerpt: "", parameter: null, evaluationArgument: null },
      { notebook: { id: "p" }, expression: "x^2 + 2x + c", questionExcerpt: "", parameter: r(1), evaluationArgument: null },
    ];
    const invoke = (command) => (command === "list_notebook_summaries" ? Promise.resolve(summaries) : Promise.reject(new Error(command)));
    const page = await mount(<Journal state={{ notebooks }} invoke={invoke} onCreate={() => {}} onOpen={() => {}} onRename={() => {}} onExport={() => {}} />);
    const [name, definition] = [...page.querySelectorAll(".nb-journal-expression")];
    expect(name.textContent).toBe("Data investigation");
    expect(name.querySelector(".katex")).toBeNull();
    expect(definition.querySelector(".katex")).not.toBeNull();
  });

  // Each definition on its own line, and "c = " or "x = " only where the
  // expression has that letter.
  it.each([
    ["a = 84\nb = 126", r(1), r(2), 2, []],
    ["Parábola x² − 5x + 6", r(1), r(2), 0, ["x = 2"]],
    ["x^2 + 2x + c", r(1), null, 1, ["c = 1"]],
  ])("shows %j with its own lines and tags", async (expression, parameter, evaluationArgument, lines, tags) => {
    const notebooks = [{ id: "n", title: "One", revision: 1, updatedAt: "2026-12-01T10:00:00Z" }];
    const summaries = [{ notebook: { id: "n" }, expression, questionExcerpt: "", parameter, evaluationArgument }];
    const invoke = (command) => (command === "list_notebook_summaries" ? Promise.resolve(summaries) : Promise.reject(new Error(command)));
    const page = await mount(<Journal state={{ notebooks }} invoke={invoke} onCreate={() => {}} onOpen={() => {}} onRename={() => {}} onExport={() => {}} />);
    const shown = page.querySelector(".nb-journal-expression");
    expect(shown.querySelectorAll(".nb-journal-line")).toHaveLength(lines);
    expect([...page.querySelectorAll(".nb-tag")].map((tag) => tag.textContent).filter((text) => /=/.test(text))).toEqual(tags);
  });
});
