// @vitest-environment happy-dom
// The topic screens rendered against a fake controller: what the review
// dialog sends and when it may be used, the limits of its fields, and what
// the workspace sends for a run, a kept result and a window of outcomes.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { NotebookController } from "../src/notebook/controller.js";
import { NumbersResult } from "../src/notebook/topics/NumbersScreen.jsx";
import { SequenceResult } from "../src/notebook/topics/SequenceScreen.jsx";
import { TopicReview } from "../src/notebook/topics/TopicReview.jsx";
import { TopicWorkspace } from "../src/notebook/topics/TopicWorkspace.jsx";
import { editItemState, forgetTopicViews, itemState, saveReviewDraft } from "../src/notebook/topics/viewState.js";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

let root = null;
let host = null;
afterEach(() => {
  if (root) act(() => root.unmount());
  host?.remove();
  root = null;
  forgetTopicViews();
  localStorage.clear();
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
const click = (page, name) => act(async () => button(page, name).click());
const labelled = (page, name) =>
  [...page.querySelectorAll("label")].find((l) => l.firstChild?.textContent === name || l.textContent.trim() === name)?.querySelector("input, textarea, select");
const type = (field, value) =>
  act(async () => {
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set;
    setter.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
const choose = (select, value) =>
  act(async () => {
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });

const view = (patch = {}) => ({
  notebook: { id: "n", revision: 3, notation: "en" },
  draft: { id: "d1", text: "" },
  mathReviewBatchId: null,
  mathDocument: { document: { id: "doc", items: [], workingStepIds: [] }, items: [], connected: { groups: [] } },
  ...patch,
});

function fakeController(current, answers = {}) {
  return {
    view: () => current,
    read: vi.fn((command, args) => (answers[command] ? Promise.resolve(answers[command](args)) : Promise.reject({ code: "unknown_command", message: "No." }))),
    mutate: vi.fn(() => Promise.resolve({})),
    flushDrafts: vi.fn(() => Promise.resolve()),
  };
}

const numbersReview = () => ({
  baseDocumentId: "doc",
  baseDraftId: "d9",
  notation: "a=84,\\quad b=126",
  specification: { kind: "integerInvestigation", name: "Numbers", inputs: [{ id: "i1", name: "a" }, { id: "i2", name: "b" }] },
  values: { i1: { status: "exact", value: "84" }, i2: { status: "exact", value: "126" } },
});

describe("the review dialog", () => {
  it("reviews the reading, is used only once confirmed, and any change asks for a new review", async () => {
    const current = view();
    const controller = fakeController(current, { review_integer: numbersReview });
    const onClose = vi.fn();
    const page = await mount(<TopicReview controller={controller} view={current} topic="numbers" onClose={onClose} />);
    await type(labelled(page, "Mathematical reading"), "a = 84\nb = 126");
    await click(page, "Review numbers");
    expect(controller.flushDrafts).toHaveBeenCalled();
    expect(controller.read).toHaveBeenCalledWith("review_integer", { notebookId: "n", baseDocumentId: "doc", name: "Numbers", text: "a = 84\nb = 126", sourceRole: "definition" });
    expect(page.querySelector("h2").textContent).toBe("Review these numbers");
    expect(button(page, "Use these numbers").disabled).toBe(true);
    // A changed field discards the answer.
    await type(labelled(page, "Investigation name"), "Pair");
    expect(button(page, "Use these numbers")).toBeUndefined();
    await click(page, "Review numbers");
    await act(async () => page.querySelector(".tp-confirm input").click());
    await click(page, "Use these numbers");
    expect(controller.mutate).toHaveBeenCalledWith("accept_integer", {
      name: "Pair",
      text: "a = 84\nb = 126",
      sourceRole: "definition",
      baseDocumentId: "doc",
      baseDraftId: "d9",
      mappingConfirmed: true,
    });
    expect(onClose).toHaveBeenCalledWith(true);
  });

  it("offers no more inputs after sixteen, and a failed review keeps the fields", async () => {
    const current = view();
    const controller = fakeController(current, {});
    const page = await mount(<TopicReview controller={controller} view={current} topic="numbers" onClose={() => {}} />);
    await click(page, "Edit named inputs");
    for (let n = 1; n < 16; n += 1) await click(page, "Add input");
    expect(page.querySelectorAll(".tp-input-row").length).toBe(16);
    expect(button(page, "Add input")).toBeUndefined();
    expect(page.querySelectorAll(".tp-input-row .tp-name")[15].value).toBe("n16");
    await click(page, "Review numbers");
    expect(page.querySelector("[role=alert]").textContent).toBeTruthy();
    expect(page.querySelectorAll(".tp-input-row").length).toBe(16);
  });

  it("opened to edit version A ignores a saved draft that replaced version B", async () => {
    const current = view();
    const controller = fakeController(current);
    saveReviewDraft(controller, current, "numbers", { form: { name: "Other", text: "z = 1", named: false, inputs: [], sourceRole: "definition" }, replaceItem: { itemId: "i", versionId: "B" } });
    const detail = { item: { authoredText: "a = 84" }, specification: { name: "Mine", inputs: [{ id: "i1", name: "a" }] }, context: { bindings: [{ inputId: "i1", binding: { kind: "local", value: "84" } }] } };
    const page = await mount(<TopicReview controller={controller} view={current} topic="numbers" start={{ replaceItem: { itemId: "i", versionId: "A" }, detail }} onClose={() => {}} />);
    expect(labelled(page, "Investigation name").value).toBe("Mine");
    act(() => root.unmount());
    root = null;
    const again = await mount(<TopicReview controller={controller} view={current} topic="numbers" start={{ replaceItem: { itemId: "i", versionId: "B" }, detail }} onClose={() => {}} />);
    expect(labelled(again, "Investigation name").value).toBe("Other");
  });

  it("refuses a sequence without a final index before sending, and reviews a supplied list without one", async () => {
    const current = view();
    const controller = fakeController(current, { review_sequence: () => ({ baseDocumentId: "doc", baseDraftId: "d", preview: { rows: [] } }) });
    const page = await mount(<TopicReview controller={controller} view={current} topic="sequence" onClose={() => {}} />);
    await act(async () => labelled(page, "Unbounded above").click());
    await click(page, "Review sequence");
    expect(page.querySelector("[role=alert]").textContent).toBe("Choose the first index and confirm a final index or an unbounded sequence.");
    expect(controller.read).not.toHaveBeenCalled();
    await choose(labelled(page, "Defined by"), "terms");
    await type(labelled(page, "Mathematical reading"), "a = 1, 4, 9");
    await click(page, "Review sequence");
    expect(controller.read).toHaveBeenCalledWith("review_sequence", expect.objectContaining({ mode: "terms", first: 1, last: null, text: "a = 1, 4, 9" }));
  });
});

describe("the counting editor in its dialog", () => {
  it("names objects apart across pools, so a space of independent stages has distinct identities", async () => {
    const current = view();
    const controller = fakeController(current, { review_counting: () => ({ baseDocumentId: "doc", baseDraftId: "d" }) });
    const page = await mount(<TopicReview controller={controller} view={current} topic="counting" onClose={() => {}} />);
    await click(page, "Independent stages");
    expect(page.textContent).toContain("2 pools · 0 parameters");
    await click(page, "Add pool");
    await click(page, "Review the meaning");
    const sent = controller.read.mock.calls.find(([command]) => command === "review_counting")[1];
    const ids = [sent.specification.root.id, ...sent.specification.pools.flatMap((pool) => [pool.id, ...pool.members.map((m) => m.id)]), ...sent.specification.root.parts.flatMap((part) => [part.id, part.choice.id])];
    expect(new Set(ids).size).toBe(ids.length);
    expect(sent.specification.root.parts).toHaveLength(3);
    expect(sent.distinctLabelsConfirmed).toBeUndefined();
  });
});

const countingDetail = () => ({
  item: { itemId: "c", authoredText: "", sources: [] },
  specification: {
    kind: "countingInvestigation",
    name: "Codes",
    parameters: [],
    pools: [{ kind: "named", id: "p", name: "Letters", members: ["A", "B", "C", "D"].map((label, i) => ({ id: `m${i}`, label })) }],
    root: { kind: "draw", id: "w", poolId: "p", length: { kind: "literal", value: "2" }, order: "ordered", repetition: "forbidden" },
  },
  context: { id: "ctx", bindings: [] },
  values: {},
  capability: { availableViews: ["model", "outcomes", "reasoning", "working", "connections"], diagnostic: null },
});

describe("the workspace", () => {
  it("sends a tree window of 100 rows as 64, and keeps a run with its arguments", async () => {
    const current = view();
    const item = { itemId: "c", versionId: "vc", kind: "countingInvestigation" };
    const runs = [];
    const controller = fakeController(current, {
      read_math_item: countingDetail,
      run_math_operation: (args) => {
        runs.push(args);
        return { arguments: args, result: { kind: "tree", rows: [], nextCursor: null } };
      },
    });
    const page = await mount(<TopicWorkspace controller={controller} view={current} topic="counting" item={item} />);
    await act(async () => [...page.querySelectorAll("[role=tab]")].find((t) => t.textContent === "Outcomes").click());
    await choose(labelled(page, "Show"), "tree");
    await type(labelled(page, "Rows"), "100");
    await click(page, "Calculate");
    await flush();
    expect(runs.at(-1)).toMatchObject({ notebookId: "n", profile: "finite-counting-v1", item: { itemId: "c", versionId: "vc" }, operation: "counting_tree", nodeId: "w", count: 64, offset: "0", prefix: [] });
    expect(runs.at(-1).requestId).toMatch(/^[0-9a-f-]{36}$/);
    await type(labelled(page, "Rows"), "1.5");
    await click(page, "Calculate");
    expect(page.querySelector("[role=alert]").textContent).toBe("Choose a whole row count.");
    await click(page, "Keep result");
    const { notebookId, requestId, ...kept } = runs[0];
    expect(controller.mutate).toHaveBeenCalledWith("append_working_step", { ...kept, baseDocumentId: "doc" });
  });

  it("follows a probability tree along the chosen choice, returns to the window left, and keeps typed values", async () => {
    const draw = (id) => ({ kind: "draw", id, poolId: "p", length: { kind: "literal", value: "1" }, order: "ordered", repetition: "forbidden" });
    const probabilityDetail = () => ({
      item: { itemId: "q", authoredText: "", sources: [] },
      specification: {
        kind: "probabilityInvestigation",
        name: "Two parts",
        experiment: "",
        parameters: [{ id: "k", name: "k" }],
        space: {
          kind: "counting",
          specification: {
            kind: "countingInvestigation",
            name: "Two parts",
            parameters: [],
            pools: [{ kind: "named", id: "p", name: "Letters", members: [{ id: "m0", label: "A" }, { id: "m1", label: "B" }] }],
            root: { kind: "product", id: "pr", parts: [{ id: "x", label: "First", choice: draw("dx") }, { id: "y", label: "Second", choice: draw("dy") }] },
          },
        },
        law: { kind: "uniform" },
        events: [],
        variables: [],
      },
      context: { id: "ctx", bindings: [{ inputId: "k", binding: { kind: "local", value: "1" } }] },
      values: {},
      capability: { availableViews: ["model", "space", "events", "distribution", "trials", "working", "connections"], diagnostic: null },
    });
    const current = view();
    const item = { itemId: "q", versionId: "vq", kind: "probabilityInvestigation" };
    editItemState(null, current, "probability", "q", { lens: "space", spaceMode: "table", offset: "128", valueDraft: { k: "7" } });
    const runs = [];
    const controller = fakeController(current, {
      read_math_item: probabilityDetail,
      run_math_operation: (args) => {
        runs.push(args);
        return { arguments: args, result: { kind: args.operation === "probability_tree" ? "tree" : "law", status: "exact", rows: [] } };
      },
    });
    const page = await mount(<TopicWorkspace controller={controller} view={current} topic="probability" item={item} />);
    // The value typed before leaving is still there.
    expect(labelled(page, "Value of k").value).toBe("7");
    await type(labelled(page, "Value of k"), "9");
    expect(itemState(current, "probability", "q").valueDraft).toEqual({ k: "9" });
    await click(page, "Calculate");
    expect(runs.at(-1)).toMatchObject({ operation: "probability_law", offset: "128" });
    await click(page, "Calculate");
    expect(runs.at(-1)).toMatchObject({ operation: "probability_law", offset: "0" });
    await choose(labelled(page, "Show"), "tree");
    await click(page, "Calculate");
    expect(runs.at(-1)).toMatchObject({ operation: "probability_tree", prefix: [], path: [{ kind: "productPart", partId: "x" }] });
    await choose(labelled(page, "Tree of the choice"), "1");
    expect(runs.at(-1)).toMatchObject({ operation: "probability_tree", prefix: [], path: [{ kind: "productPart", partId: "y" }] });
    expect(itemState(current, "probability", "q").path).toEqual([{ kind: "productPart", partId: "y" }]);
  });

  it("reports an item it cannot read with its own words", async () => {
    const current = view();
    const controller = fakeController(current, { read_math_item: () => ({ item: { itemId: "s" }, capability: { diagnostic: null } }) });
    const page = await mount(<TopicWorkspace controller={controller} view={current} topic="sequence" item={{ itemId: "s", versionId: "vs" }} />);
    expect(page.querySelector("[role=alert]").textContent).toBe("This sequence requires a supported meaning version.");
  });
});

describe("the result cards", () => {
  const cases = [
    ["the divisors of 12", NumbersResult, { kind: "divisors", status: "exact", input: "12", collection: "finite", count: "6", rows: ["1", "2", "3", "4", "6", "12"] }, "12 has 6 positive divisors:1, 2, 3, 4, 6, 12"],
    ["the divisors of 0", NumbersResult, { kind: "divisors", status: "exact", input: "0", collection: "infinite", count: null, rows: ["1", "2", "3"] }, "Every positive integer divides 0, among them:1, 2, 3"],
    ["a factorisation cut short", NumbersResult, { kind: "factorisation", status: "partial", complete: false, cofactor: "1000003", latex: "n=2\\cdot 1000003" }, "The search stopped; the cofactor 1000003 is not yet resolved."],
    ["a primality search cut short", NumbersResult, { kind: "primality", status: "partial", classification: "unresolved", input: "1000003" }, "Whether 1000003 is prime was not settled within the search."],
    ["a divisor listing cut short", NumbersResult, { kind: "divisors", status: "partial", rows: [], count: null }, "No exact result for these inputs."],
    ["a formula checked over a finite range", SequenceResult, { kind: "formulaCheck", outcome: "established", conclusion: { claim: "term" }, certificate: { rule: "finite-enumeration-v1", from: 5, count: 8, vacuous: false, checked: [] } }, "Checked at every index: 8 indices from 5."],
    ["a formula checked at one index", SequenceResult, { kind: "formulaCheck", outcome: "established", conclusion: { claim: "term" }, certificate: { rule: "finite-enumeration-v1", from: 3, count: 1, vacuous: false, checked: [] } }, "Checked at every index: 1 index from 3."],
    ["a formula over an empty range", SequenceResult, { kind: "formulaCheck", outcome: "established", conclusion: { claim: "term" }, certificate: { rule: "finite-enumeration-v1", from: 5, count: 0, vacuous: true, checked: [] } }, "No index lies in the range from 5, so the claim holds vacuously."],
    ["a formula proved by induction", SequenceResult, { kind: "formulaCheck", outcome: "established", conclusion: { claim: "term" }, certificate: { rule: "induction-v1", baseIndex: 1, baseCases: [{}], step: {} } }, "Base: 1 case checked from 1."],
  ];

  it.each(cases)("tells %s in words", async (_, Result, result, shown) => {
    const page = await mount(<Result result={result} />);
    const text = [...page.querySelectorAll("p, li")].filter((e) => !e.querySelector(".katex")).map((e) => e.textContent);
    expect(text.join("")).toContain(shown);
  });

  it("names the rule of each stage of a product's count", async () => {
    const current = view();
    const stage = (id, n) => ({ id, count: { kind: "count", status: "exact", value: n, evidence: { rule: "fallingProduct", conditions: { n, k: "1" } } } });
    const controller = fakeController(current, {
      read_math_item: countingDetail,
      run_math_operation: (args) => ({ arguments: args, result: { kind: "count", status: "exact", value: "12", evidence: { rule: "independentProduct", children: [stage("part-1", "4"), stage("part-2", "3")] } } }),
    });
    const page = await mount(<TopicWorkspace controller={controller} view={current} topic="counting" item={{ itemId: "c", versionId: "vc", kind: "countingInvestigation" }} />);
    await act(async () => [...page.querySelectorAll("[role=tab]")].find((t) => t.textContent === "Reasoning").click());
    await click(page, "Calculate");
    await flush();
    expect([...page.querySelectorAll(".tp-evidence li")].map((li) => li.firstChild.textContent)).toEqual([
      "Independent stages: the product of their counts",
      "Ordered, without repetition: n·(n−1)·…·(n−k+1)",
      "Ordered, without repetition: n·(n−1)·…·(n−k+1)",
    ]);
    expect([...page.querySelectorAll(".tp-evidence li li .nb-muted")].map((s) => s.textContent)).toEqual([" · n = 4, k = 1", " · n = 3, k = 1"]);
  });
});

describe("the topic view state", () => {
  const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 450)));

  it("is kept on this device while the service does not save topic views, and read back on the next page", async () => {
    const current = view();
    const controller = fakeController(current);
    editItemState(controller, current, "numbers", "i", { lens: "euclid", calculations: [{ operation: "integer_euclid", args: { a: "x", b: "y" } }] });
    await settle();
    expect(controller.mutate).not.toHaveBeenCalled();
    expect(JSON.parse(localStorage.getItem("lumaro-topic-view:n:numbers")).items.i.lens).toBe("euclid");
    forgetTopicViews();
    expect(itemState(current, "numbers", "i").calculations).toEqual([{ operation: "integer_euclid", args: { a: "x", b: "y" } }]);
  });

  it("is saved with the topic's view command where the service keeps it", async () => {
    const current = view();
    const controller = fakeController(current, { read_sequence_view: () => ({ items: {} }) });
    editItemState(controller, current, "sequence", "s", { lens: "plot" });
    await settle();
    expect(controller.mutate).toHaveBeenCalledWith("set_sequence_view", expect.objectContaining({ itemId: "s", itemView: { lens: "plot" }, generation: expect.any(Number) }));
  });

  it("sends every change made before a save is due, each item's patches together, with rising generations", async () => {
    const current = view();
    const controller = fakeController(current, { read_probability_view: () => ({ items: {} }) });
    editItemState(controller, current, "probability", "p", { lens: "model" });
    editItemState(controller, current, "probability", "q", { lens: "trials" });
    saveReviewDraft(controller, current, "probability", { form: { reading: "A die" } });
    editItemState(controller, current, "probability", "p", { given: "e1" });
    await settle();
    const sent = controller.mutate.mock.calls.filter(([command]) => command === "set_probability_view").map(([, args]) => args);
    expect(sent.map(({ generation, ...rest }) => rest)).toEqual([
      { itemId: "p", itemView: { lens: "model", given: "e1" }, reviewDraft: { form: { reading: "A die" } } },
      { itemId: "q", itemView: { lens: "trials" } },
    ]);
    expect(sent[1].generation).toBeGreaterThan(sent[0].generation);
    // Nothing is sent again once the changes have gone.
    await settle();
    expect(controller.mutate.mock.calls.filter(([command]) => command === "set_probability_view")).toHaveLength(2);
  });

  // A save falls due a moment after the change, when the page that made it
  // may have gone: it then sends nothing, and fails nothing.
  it.each([
    ["its controller stopped before the save was due", (controller) => controller],
    ["the change was made without a controller", () => null],
  ])("sends nothing when %s, and keeps the change on this device", async (_, given) => {
    const current = view();
    const invoke = vi.fn(async (command) => (command === "read_sequence_view" ? { items: {} } : {}));
    const controller = new NotebookController({ invoke, uuid: () => "u" });
    editItemState(given(controller), current, "sequence", "s", { lens: "plot" });
    controller.stop();
    await settle();
    expect(invoke).not.toHaveBeenCalled();
    expect(JSON.parse(localStorage.getItem("lumaro-topic-view:n:sequence")).items.s.lens).toBe("plot");
  });

  it("starts from the view the notebook carries", () => {
    const current = view();
    current.mathDocument.counting = { viewState: { generation: 3, items: { c: { outcomeMode: "tree" } } } };
    expect(itemState(current, "counting", "c").outcomeMode).toBe("tree");
  });
});
