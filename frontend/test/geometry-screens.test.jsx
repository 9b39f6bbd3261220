// @vitest-environment happy-dom
// The function, construction and connected screens against a fake
// controller: what each review sends and when it may be used, what a drag of
// a free point previews and saves, and what the group screen runs and sets.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ConnectedReview } from "../src/notebook/topics/ConnectedReview.jsx";
import { ConnectedScreen, systemLatex } from "../src/notebook/topics/ConnectedScreen.jsx";
import { ConstructionReview } from "../src/notebook/topics/ConstructionReview.jsx";
import { FunctionReview } from "../src/notebook/topics/FunctionReview.jsx";
import { ConstructionPanel, FunctionPanel, GeometryScreen } from "../src/notebook/topics/GeometryScreen.jsx";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const wait = (ms) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));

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
const click = (page, name) => act(async () => button(page, name).click());
const labelled = (page, name) => [...page.querySelectorAll("label")].find((l) => l.firstChild?.textContent === name)?.querySelector("input, textarea, select");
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
const confirm = (page) => act(async () => page.querySelector(".tp-confirm input").click());

const n = (v) => ({ kind: "rational", value: { numerator: String(v), denominator: "1" } });
const view = (patch = {}) => ({
  notebook: { id: "n", revision: 3, notation: "en" },
  draft: { id: "d1", text: "" },
  mathDocument: { document: { id: "doc", items: [], workingStepIds: [] }, items: [], connected: { groups: [], systems: [] }, geometry: { constructions: [], viewState: {} }, ...patch },
});

function fakeController(answers = {}) {
  return {
    read: vi.fn((command, args) => (answers[command] ? Promise.resolve(answers[command](args)) : Promise.reject({ code: "unknown_command", message: "No." }))),
    mutate: vi.fn(() => Promise.resolve({})),
    flushDrafts: vi.fn(() => Promise.resolve()),
    editView: vi.fn(),
  };
}

describe("the function review", () => {
  it("reviews the fields, shows the exact range, and is used only once confirmed", async () => {
    const controller = fakeController({
      review_function_specification: () => ({
        baseDocumentId: "doc",
        notation: "f(x) = x^{2} - 4",
        symbols: [],
        analysis: { range: { intervals: [{ lower: n(-4), upper: n(5), lowerClosed: true, upperClosed: true }] }, totality: { outcome: "established" }, codomainInclusion: { outcome: "established" }, injectivity: { outcome: "refuted" } },
      }),
    });
    const onClose = vi.fn();
    const page = await mount(<FunctionReview controller={controller} view={view()} onClose={onClose} />);
    expect(page.querySelector("h2").textContent).toBe("Study a function");
    await type(labelled(page, "Expression"), "x^2 - 4");
    await type(labelled(page, "Domain"), "[-3, 3]");
    await type(labelled(page, "Given values"), "a 2");
    await click(page, "Review function");
    expect(page.querySelector('[role="alert"]').textContent).toBe("Write each given as name = exact value.");
    expect(controller.read).not.toHaveBeenCalled();
    await type(labelled(page, "Given values"), "");
    await click(page, "Review function");
    expect(controller.read).toHaveBeenCalledWith("review_function_specification", {
      notebookId: "n",
      baseDocumentId: "doc",
      specification: { name: "f", argument: "x", expression: "x^2 - 4", domain: "[-3, 3]", codomain: "R" },
    });
    expect([...page.querySelectorAll(".tp-model annotation")].map((a) => a.textContent)).toEqual(["[-4, 5]"]);
    expect(page.textContent).toContain("One-to-one: No");
    expect(button(page, "Use this function").disabled).toBe(true);
    await confirm(page);
    await click(page, "Use this function");
    expect(controller.mutate).toHaveBeenCalledWith("accept_function_specification", {
      specification: { name: "f", argument: "x", expression: "x^2 - 4", domain: "[-3, 3]", codomain: "R" },
      baseDocumentId: "doc",
      mappingConfirmed: true,
    });
    expect(onClose).toHaveBeenCalled();
    expect(controller.editView).toHaveBeenLastCalledWith("geometry", null, { inputDraft: null });
  });

  it("keeps the open review's fields in the geometry view and opens a fresh review with them", async () => {
    const controller = fakeController();
    const page = await mount(<FunctionReview controller={controller} view={view()} onClose={() => {}} />);
    await type(labelled(page, "Function name"), "g");
    expect(controller.editView).toHaveBeenLastCalledWith("geometry", null, { inputDraft: { purpose: null, fields: expect.objectContaining({ name: "g", argument: "x" }) } });
    act(() => root.unmount());
    root = null;
    const saved = view({ geometry: { constructions: [], viewState: { inputDraft: controller.editView.mock.lastCall[2].inputDraft } } });
    const again = await mount(<FunctionReview controller={controller} view={saved} onClose={() => {}} />);
    expect(labelled(again, "Function name").value).toBe("g");
    act(() => root.unmount());
    root = null;
    // Revising an item is another purpose: its own fields.
    const other = await mount(<FunctionReview controller={controller} view={saved} start={{ name: "f", replaceItem: { itemId: "f", versionId: "f1" } }} onClose={() => {}} />);
    expect(labelled(other, "Function name").value).toBe("f");
  });

  it("sends interval pieces and a measurement as they stand", async () => {
    const controller = fakeController({ review_function_specification: () => ({ notation: "h", symbols: [] }) });
    const measurement = { constructionRef: { constructionId: "k", versionId: "k1" }, objectRef: { itemId: "P", versionId: "P1" }, selector: "x", parameterId: "k:parameter:t" };
    const page = await mount(<FunctionReview controller={controller} view={view()} start={{ name: "h", argument: "t", measurement }} onClose={() => {}} />);
    await click(page, "Review function");
    expect(controller.read.mock.calls[0][1]).toMatchObject({ specification: { name: "h", argument: "t", expression: "" }, measurement });
    act(() => root.unmount());
    root = null;
    const again = await mount(<FunctionReview controller={controller} view={view()} onClose={() => {}} />);
    await act(async () => again.querySelectorAll('input[type="radio"]')[1].click());
    await type(labelled(again, "Interval of piece 1"), "(-inf, 0)");
    await type(labelled(again, "Expression of piece 1"), "-x");
    await click(again, "Add piece");
    await type(labelled(again, "Interval of piece 2"), "[0, inf)");
    await type(labelled(again, "Expression of piece 2"), "x");
    await click(again, "Review function");
    expect(controller.read.mock.calls[1][1].specification.pieces).toEqual([
      { domain: "(-inf, 0)", expression: "-x" },
      { domain: "[0, inf)", expression: "x" },
    ]);
  });
});

describe("solving a level", () => {
  const closed = (a, b) => ({ intervals: [{ lower: n(a), upper: n(b), lowerClosed: true, upperClosed: true }], excludedPoints: [] });
  const cases = [
    ["finite", { set: "finite", values: [n(3)], formattedValues: [{ latex: "3", exact: n(3) }], complete: true }, ["1 solution: "], ["3"]],
    ["empty", { set: "empty", values: [], formattedValues: [], complete: true }, ["No solutions in this window"], []],
    ["every input of the window", { set: "domainWindow", domain: closed(-6, 6), values: [], formattedValues: [], complete: true }, ["Every input of this set is a solution: "], ["[-6, 6]"]],
    ["a piecewise function", { set: "piecewise", parts: [{ set: "finite", values: [n(-1)] }, { set: "empty", values: [] }, { set: "finite", values: [n(2)] }], complete: true }, ["2 solutions: "], ["-1,\\; 2"]],
    ["a piece solved by every input", { set: "piecewise", parts: [{ set: "domainWindow", domain: closed(0, 1), values: [] }, { set: "finite", values: [n(2)] }], complete: true }, ["Every input of this set is a solution: ", "1 solution: "], ["[0, 1]", "2"]],
    ["a numerical search", { kind: "numericalCandidates", candidates: [{ input: -0.7548776662, residual: 1e-12 }], complete: false, partial: false }, ["1 approximate solution: ", "Found by a bounded numerical search: these values are approximate, and other solutions may exist."], ["\\approx -0.754878"]],
    ["a numerical search cut short", { kind: "numericalCandidates", candidates: [], complete: false, partial: true }, ["No approximate solutions found in this window", "The numerical search stopped early: part of the window was not searched, and other solutions may exist."], []],
  ];

  it.each(cases)("shows the answer for %s", async (_, answer, sentences, formulas) => {
    const controller = fakeController({
      read_geometry_construction: () => ({ notation: "f(x) = x - x", specification: { name: "f", argument: "x", domain: "R", codomain: "R" } }),
      run_math_operation: (args) => ({ result: args.operation === "levelRoots" ? answer : { segments: [] } }),
    });
    const page = await mount(<FunctionPanel controller={controller} view={view()} item={{ itemId: "f", versionId: "f1", authoredText: "f(x) = x - x" }} bounds={{ left: -6, right: 6, bottom: -4, top: 4 }} onBounds={() => {}} onReview={() => {}} onAsk={() => {}} />);
    await choose(labelled(page, "Operation"), "levelRoots");
    await click(page, "Calculate");
    const shown = [...page.querySelectorAll(".gm-result p")];
    expect(shown.map((p) => [...p.childNodes].filter((c) => c.nodeType === 3).map((c) => c.textContent).join(""))).toEqual(sentences);
    expect(shown.flatMap((p) => [...p.querySelectorAll("annotation")].map((a) => a.textContent))).toEqual(formulas);
  });
});

describe("the construction editor", () => {
  it("adds objects by tool with earlier objects as references, reviews and uses them", async () => {
    const controller = fakeController({ review_geometry_construction: (args) => ({ baseDocumentId: "doc", evaluation: args.objects.map((o) => ({ id: o.id, status: "exact" })) }) });
    const onClose = vi.fn();
    const page = await mount(<ConstructionReview controller={controller} view={view()} onClose={onClose} />);
    expect(page.textContent).toContain("Add the first object.");
    const tool = page.querySelector('select[aria-label="Construction tool"]');
    expect(tool.options).toHaveLength(17);
    const point = async (label, x, y) => {
      await type(labelled(page, "Label"), label);
      await type(labelled(page, "x coordinate"), x);
      await type(labelled(page, "y coordinate"), y);
      await click(page, "Add object");
    };
    await click(page, "Add object");
    expect(page.querySelector('[role="alert"]').textContent).toBe("Give this object a label.");
    await point("A", "0", "0");
    await point("B", "4", "0");
    await choose(tool, "circle");
    // Only points are offered as the centre.
    await type(labelled(page, "Label"), "c");
    expect([...labelled(page, "Center").options].map((o) => o.textContent)).toEqual(["Choose…", "A", "B"]);
    await choose(labelled(page, "Center"), labelled(page, "Center").options[1].value);
    await type(labelled(page, "Radius"), "2");
    await click(page, "Add object");
    expect(page.textContent).toContain("3 objects");
    await type(labelled(page, "Title"), "Triangle");
    await type(labelled(page, "Parameters"), "t\nu: [0, 1]");
    await click(page, "Review construction");
    const [, args] = controller.read.mock.calls[0];
    expect(args.title).toBe("Triangle");
    expect(args.parameters).toEqual([{ name: "t", domain: "R" }, { name: "u", domain: "[0, 1]" }]);
    expect(args.objects.map((o) => [o.label, o.constructor])).toEqual([
      ["A", { kind: "freePoint", x: "0", y: "0" }],
      ["B", { kind: "freePoint", x: "4", y: "0" }],
      ["c", { kind: "circle", centre: args.objects[0].id, radius: "2" }],
    ]);
    expect(button(page, "Use this construction").disabled).toBe(true);
    await confirm(page);
    await click(page, "Use this construction");
    expect(controller.mutate.mock.calls[0][0]).toBe("accept_geometry_construction");
    expect(controller.mutate.mock.calls[0][1]).toMatchObject({ title: "Triangle", baseDocumentId: "doc", mappingConfirmed: true });
    expect(onClose).toHaveBeenCalled();
  });
});

describe("dragging a free point", () => {
  const construction = { ref: { constructionId: "k", versionId: "k1" }, title: "Two points" };
  const figure = (id, x, y) => ({ id, label: id, status: "exact", value: { kind: "point", point: { x, y } } });
  const read = () => ({ construction: { parameters: [] }, objects: [{ id: "A", label: "A", constructor: { kind: "freePoint" } }, { id: "B", label: "B", constructor: { kind: "midpoint" } }], rendering: [figure("A", 0, 0), figure("B", 1, 1)], evaluation: [], curves: [] });

  it("previews each move without saving, at most one request at a time, and saves on release", async () => {
    let release = null;
    const controller = fakeController({
      read_geometry_construction: read,
      preview_geometry_inputs: () => new Promise((resolve) => (release = () => resolve({ baseDocumentId: "doc", rendering: [figure("A", 3, 0)], evaluation: [], curves: [] }))),
    });
    const current = view();
    const page = await mount(<ConstructionPanel controller={controller} view={current} construction={construction} bounds={{ left: -6, right: 6, bottom: -4, top: 4 }} onBounds={() => {}} onEdit={() => {}} onMeasure={() => {}} />);
    const free = page.querySelector('[data-object="A"]');
    expect(page.querySelector('[data-object="B"]').classList.contains("gm-free")).toBe(false);
    const pointer = (target, type, x, y) => act(async () => target.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: x, clientY: y, pointerId: 1 })));
    const svg = page.querySelector("svg");
    // A press without a move selects the point and saves nothing.
    await pointer(free, "pointerdown", 320, 180);
    await pointer(svg, "pointerup", 320, 180);
    expect(controller.mutate).not.toHaveBeenCalled();
    await pointer(free, "pointerdown", 320, 180);
    await pointer(svg, "pointermove", 330, 180);
    await pointer(svg, "pointermove", 340, 180);
    await wait(50);
    const previews = () => controller.read.mock.calls.filter(([c]) => c === "preview_geometry_inputs");
    expect(previews()).toHaveLength(1);
    expect(previews()[0][1]).toMatchObject({ notebookId: "n", generation: 1, baseDocumentId: "doc", constructionRef: construction.ref });
    await act(async () => release());
    await wait(50);
    expect(previews()).toHaveLength(2);
    expect(previews()[1][1].generation).toBe(2);
    expect(controller.mutate).not.toHaveBeenCalled();
    await pointer(svg, "pointerup", 340, 180);
    expect(controller.mutate).toHaveBeenCalledWith("set_geometry_inputs", { baseDocumentId: "doc", constructionRef: construction.ref, values: previews()[1][1].values });
  });

  it("beside a function, choosing a point keeps the function on the stage", async () => {
    const controller = fakeController({ read_geometry_construction: read });
    const page = await mount(<ConstructionPanel controller={controller} view={view()} construction={construction} functionItem={{ itemId: "h" }} bounds={{ left: -6, right: 6, bottom: -4, top: 4 }} onBounds={() => {}} onEdit={() => {}} onMeasure={() => {}} />);
    const svg = page.querySelector("svg");
    await act(async () => page.querySelector('[data-object="A"]').dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, clientX: 320, clientY: 180, pointerId: 1 })));
    await act(async () => svg.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, clientX: 320, clientY: 180, pointerId: 1 })));
    expect(page.querySelector('[data-object="A"]').classList.contains("gm-selected")).toBe(true);
    expect(controller.editView).not.toHaveBeenCalled();
  });

  it("Escape ends the drag and restores the saved drawing", async () => {
    const controller = fakeController({ read_geometry_construction: read, preview_geometry_inputs: () => ({ baseDocumentId: "doc", rendering: [figure("A", 3, 0)], evaluation: [], curves: [] }) });
    const page = await mount(<ConstructionPanel controller={controller} view={view()} construction={construction} bounds={{ left: -6, right: 6, bottom: -4, top: 4 }} onBounds={() => {}} onEdit={() => {}} onMeasure={() => {}} />);
    const svg = page.querySelector("svg");
    const cx = () => page.querySelector('[data-object="A"] circle').getAttribute("cx");
    const before = cx();
    await act(async () => page.querySelector('[data-object="A"]').dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, clientX: 0, clientY: 0 })));
    await act(async () => svg.dispatchEvent(new PointerEvent("pointermove", { bubbles: true, clientX: 10, clientY: 0 })));
    await wait(20);
    expect(cx()).not.toBe(before);
    await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(cx()).toBe(before);
    // The abandoned drag neither previews nor saves before the next press.
    const previews = () => controller.read.mock.calls.filter(([c]) => c === "preview_geometry_inputs").length;
    const sent = previews();
    await act(async () => svg.dispatchEvent(new PointerEvent("pointermove", { bubbles: true, clientX: 20, clientY: 0 })));
    await act(async () => svg.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, clientX: 20, clientY: 0 })));
    await wait(20);
    expect(previews()).toBe(sent);
    expect(cx()).toBe(before);
    expect(controller.mutate).not.toHaveBeenCalled();
  });
});

describe("the construction inputs", () => {
  const construction = { ref: { constructionId: "k", versionId: "k1" }, title: "A measured angle" };
  const r = (numerator, denominator = "1") => ({ numerator, denominator });
  const read = () => ({
    construction: { parameters: [{ id: "k:p:t", name: "t" }, { id: "k:p:s", name: "s" }], currentValues: { "k:p:t": { kind: "approximate", value: r("5", "2"), precision: r("1", "100") }, "k:p:s": n(3) } },
    objects: [],
    rendering: [],
    evaluation: [],
    curves: [],
  });
  const field = (page, name) => page.querySelector(`[aria-label="${name}"]`);

  it("shows a measured input with its precision and sends exact or measured values as chosen", async () => {
    const controller = fakeController({ read_geometry_construction: read });
    const page = await mount(<ConstructionPanel controller={controller} view={view()} construction={construction} bounds={{ left: -6, right: 6, bottom: -4, top: 4 }} onBounds={() => {}} onEdit={() => {}} onMeasure={() => {}} />);
    expect(field(page, "t precision mode").value).toBe("measured");
    expect(field(page, "Construction input t").value).toBe("5/2");
    expect(field(page, "Absolute precision, e.g. 0.01").value).toBe("1/100");
    expect(field(page, "s precision mode").value).toBe("exact");
    expect(field(page, "Construction input s").value).toBe("3");
    // Only a measured input has a precision field.
    expect(page.querySelectorAll('[aria-label="Absolute precision, e.g. 0.01"]')).toHaveLength(1);

    for (const [text, precision, message] of [
      ["2.5", "0", "Write the precision as a positive decimal or fraction."],
      ["2.5", "-0.1", "Write the precision as a positive decimal or fraction."],
      ["pi/2", "0.01", "Write the measured value as a decimal or fraction."],
    ]) {
      await type(field(page, "Construction input t"), text);
      await type(field(page, "Absolute precision, e.g. 0.01"), precision);
      await click(page, "Apply inputs");
      expect(page.querySelector('[role="alert"]').textContent).toBe(message);
    }
    expect(controller.mutate).not.toHaveBeenCalled();

    await type(field(page, "Construction input t"), "2,45");
    await type(field(page, "Absolute precision, e.g. 0.01"), "0,05");
    await click(page, "Apply inputs");
    expect(page.querySelector('[role="alert"]')).toBeNull();
    expect(controller.mutate).toHaveBeenLastCalledWith("set_geometry_inputs", {
      baseDocumentId: "doc",
      constructionRef: construction.ref,
      values: { "k:p:t": { kind: "approximate", value: r("49", "20"), precision: r("1", "20") }, "k:p:s": "3" },
    });

    await choose(field(page, "t precision mode"), "exact");
    expect(field(page, "Absolute precision, e.g. 0.01")).toBeNull();
    await type(field(page, "Construction input t"), "pi/4");
    await type(field(page, "Construction input s"), "");
    await click(page, "Apply inputs");
    expect(controller.mutate).toHaveBeenLastCalledWith("set_geometry_inputs", { baseDocumentId: "doc", constructionRef: construction.ref, values: { "k:p:t": "pi/4", "k:p:s": null } });
  });
});

describe("comparing a function with its construction", () => {
  const construction = { ref: { constructionId: "k", versionId: "k1" }, title: "A measured height", members: [] };
  const item = { itemId: "h", meaning: { kind: "function" }, payload: { argument: "t" } };
  const read = () => ({ construction: { parameters: [] }, objects: [], rendering: [], evaluation: [], curves: [] });
  const linkedGroup = (page) => page.querySelector('[role="group"][aria-label="Linked views"]');

  it("sets the two views side by side on one set of bounds and keeps the choice in the view", async () => {
    const controller = fakeController({ read_geometry_construction: read });
    const page = await mount(<GeometryScreen controller={controller} view={view()} item={item} construction={construction} onFunction={() => {}} onConstruction={() => {}} />);
    const compare = button(page, "Compare");
    expect(compare.getAttribute("aria-pressed")).toBe("false");
    expect(linkedGroup(page)).toBeNull();
    await click(page, "Compare");
    expect(button(page, "Compare").getAttribute("aria-pressed")).toBe("true");
    const group = linkedGroup(page);
    expect(group.querySelector('section[aria-label="Function"]')).not.toBeNull();
    expect(group.querySelector('section[aria-label="Construction"]')).not.toBeNull();
    expect(controller.editView).toHaveBeenCalledWith("geometry", null, { compare: true });
    // The working lens has nothing to compare.
    await act(async () => [...page.querySelectorAll('[role="tab"]')].find((t) => t.textContent === "Working").click());
    expect(button(page, "Compare")).toBeUndefined();
    expect(linkedGroup(page)).toBeNull();
  });

  it("opens side by side when the view was left so, and offers no comparison for a construction alone", async () => {
    const controller = fakeController({ read_geometry_construction: read });
    const saved = view({ geometry: { constructions: [construction], viewState: { compare: true } } });
    let page = await mount(<GeometryScreen controller={controller} view={saved} item={item} construction={construction} onFunction={() => {}} onConstruction={() => {}} />);
    expect(linkedGroup(page)).not.toBeNull();
    act(() => root.unmount());
    host.remove();
    root = null;
    page = await mount(<GeometryScreen controller={controller} view={saved} construction={construction} onFunction={() => {}} onConstruction={() => {}} />);
    expect(button(page, "Compare")).toBeUndefined();
    expect(linkedGroup(page)).toBeNull();
  });
});

describe("the connected screens", () => {
  const scope = { scopeId: "g", versionId: "g1" };
  const group = { ref: scope, title: "Lines", members: [{ itemId: "b", versionId: "b1" }, { itemId: "lin", versionId: "lin1" }] };
  const scopeRead = () => ({
    scope: { bindings: [{ symbolId: "g:b", providerItemId: "b" }] },
    context: { domain: "real", symbols: ["a", "b", "x"].map((s) => ({ id: `g:${s}`, name: s, role: "scalar" })), givenValues: [{ symbolId: "g:a", value: { numerator: "2", denominator: "1" }, sources: [{ kind: "typed" }] }] },
    graph: { edges: [{ itemId: "lin", providerItemId: "b" }], missing: [] },
    members: [
      { id: "b1", itemId: "b", authoredText: "b = a + 1", meaning: { payload: { kind: "scalarDefinition" } } },
      { id: "lin1", itemId: "lin", authoredText: "a*x + b = 0", meaning: { payload: { kind: "relation", operator: "eq" } } },
    ],
  });
  const catalogue = () => ({ operations: [{ id: "resolve" }, { id: "solve", arguments: ["targetSymbolId"] }, { id: "solve_system" }] });
  const solved = () => ({ outcome: "established", result: { kind: "solutions", set: "finite", targetSymbolId: "g:x", values: [{ notation: "-\\frac{3}{2}" }] } });

  it("resolves the selected member at once, solves it for the free symbol and applies shared values", async () => {
    const controller = fakeController({ read_algebra_scope: scopeRead, algebra_definitions: catalogue, run_math_operation: solved });
    const current = view({ connected: { groups: [group], systems: [], viewState: { selection: { scopeId: "g", itemId: "lin" } } } });
    const page = await mount(<ConnectedScreen controller={controller} view={current} group={group} />);
    await flush();
    const runs = () => controller.read.mock.calls.filter(([c]) => c === "run_math_operation").map(([, a]) => a);
    expect(runs()[0]).toMatchObject({ scope, item: { itemId: "lin", versionId: "lin1" }, operation: { id: "resolve", version: 1 }, arguments: {} });
    const operation = labelled(page, "Connected operation");
    expect([...operation.options].map((o) => o.value)).toEqual(["resolve", "solve"]);
    await choose(operation, "solve");
    await click(page, "Calculate");
    expect(runs()[1]).toMatchObject({ operation: { id: "solve", version: 1 }, arguments: { targetSymbolId: "g:x" } });
    expect([...page.querySelectorAll(".cn-result annotation")].map((a) => a.textContent)).toEqual(["x \\in \\left\\{-\\frac{3}{2}\\right\\}"]);
    // b is bound to its definition: only a and x take givens.
    expect(page.querySelector('input[aria-label="Shared given b"]')).toBeNull();
    await type(page.querySelector('input[aria-label="Shared given x"]'), "1/2");
    await click(page, "Apply shared values");
    expect(controller.mutate).toHaveBeenCalledWith("set_algebra_context", {
      baseDocumentId: "doc",
      scope,
      givenValues: [
        { symbolId: "g:a", value: { numerator: "2", denominator: "1" }, sources: [{ kind: "typed" }] },
        { symbolId: "g:x", value: { numerator: "1", denominator: "2" }, sources: [] },
      ],
    });
  });

  it("says an identity holds for every value and an impossible equation for none", async () => {
    let set = null;
    const run = (args) => (args.operation.id === "solve" ? { outcome: "established", result: { kind: "solutions", set, targetSymbolId: "g:x", values: [] } } : solved());
    const controller = fakeController({ read_algebra_scope: scopeRead, algebra_definitions: catalogue, run_math_operation: run });
    const current = view({ connected: { groups: [group], systems: [], viewState: { selection: { scopeId: "g", itemId: "lin" } } } });
    const page = await mount(<ConnectedScreen controller={controller} view={current} group={group} />);
    await choose(labelled(page, "Connected operation"), "solve");
    for (const [answered, shown] of [["domain", "Every value"], ["all", "Every value"], ["empty", "No solutions"]]) {
      set = answered;
      await click(page, "Calculate");
      expect(page.querySelector(".cn-result p").textContent).toBe(shown);
      expect(page.querySelector(".cn-result annotation")).toBeNull();
    }
  });

  it("rechecks a kept step on the group's current versions and says whether its result still holds", async () => {
    const kept = solved().result;
    const step = { step: { id: "s1", rule: null, algebra: { scope: { scopeId: "g", versionId: "g0" }, system: null, inputs: { scope: { scopeId: "g", versionId: "g0" }, requested: [{ itemId: "lin", versionId: "lin0" }] }, operation: { id: "solve", version: 1 }, arguments: { targetSymbolId: "g:x" } } }, conclusion: { kind: "result", value: kept }, premisesCurrent: false };
    let equal = false;
    const run = (args) =>
      args.operation.id === "check_identity" ? { outcome: "established", result: { kind: "resultCheck", equal, proposed: kept, expected: { kind: "solutions", set: "finite", targetSymbolId: "g:x", values: [{ notation: "-2" }] } } } : solved();
    const controller = fakeController({ read_algebra_scope: scopeRead, algebra_definitions: catalogue, run_math_operation: run, read_working_step: () => step });
    const current = view({ document: { id: "doc", items: [], workingStepIds: ["s1"] }, connected: { groups: [group], systems: [], viewState: { selection: { scopeId: "g", itemId: "lin" } } } });
    const page = await mount(<ConnectedScreen controller={controller} view={current} group={group} />);
    await act(async () => [...page.querySelectorAll('[role="tab"]')].find((t) => t.textContent === "Working").click());
    await flush();
    expect(page.textContent).toContain("earlier inputs");
    await click(page, "Recheck with current inputs");
    await flush();
    const checks = () => controller.read.mock.calls.filter(([c, a]) => c === "run_math_operation" && a.operation.id === "check_identity").map(([, a]) => a);
    expect(checks()).toHaveLength(1);
    expect(checks()[0]).toMatchObject({ notebookId: "n", scope, item: { itemId: "lin", versionId: "lin1" }, arguments: { targetSymbolId: "g:x", recheckOperation: "solve", conclusion: kept } });
    const found = page.querySelector('[data-testid="step-recheck"]');
    expect(found.textContent).toContain("Refuted");
    expect([...found.querySelectorAll("annotation")].map((a) => a.textContent)).toEqual(["x \\in \\left\\{-2\\right\\}"]);
    equal = true;
    await click(page, "Recheck with current inputs");
    await flush();
    expect(page.querySelector('[data-testid="step-recheck"]').textContent).toBe("Recheck with current inputs: Established");
  });

  it("edits a member as new writing that replaces it, with its group chosen in the connection", async () => {
    const controller = fakeController({ read_algebra_scope: scopeRead, algebra_definitions: catalogue, run_math_operation: solved, review_math_items: () => ({ items: [{ text: "a*x + b = 0" }] }) });
    const current = view({ connected: { groups: [group], systems: [], viewState: { selection: { scopeId: "g", itemId: "lin" } } } });
    controller.view = () => ({ ...current, draft: { id: "d2", text: "a*x + b = 0" } });
    controller.mutate = vi.fn((command) => Promise.resolve(command === "prepare_math_items" ? { mathReviewBatchId: "batch1" } : {}));
    const page = await mount(<ConnectedScreen controller={controller} view={current} group={group} />);
    await click(page, "Edit");
    await flush();
    expect(controller.mutate.mock.calls.map(([c]) => c)).toEqual(["save_expression_draft", "prepare_math_items"]);
    expect(controller.mutate.mock.calls[0][1]).toEqual({ expression: "a*x + b = 0", intent: "detach", baseDraftId: "d1" });
    expect(controller.mutate.mock.calls[1][1]).toEqual({ draftVersionId: "d2", baseDocumentId: "doc", replaceItem: { itemId: "lin", versionId: "lin1" } });
    expect(controller.editView).toHaveBeenCalledWith("algebra", null, { reviewDraft: { title: "Lines", scopeId: "g", domain: "real", choices: [] } });
    const dialog = page.querySelector('[role="dialog"]');
    expect(dialog.querySelector('select[aria-label="Algebra group"]').value).toBe("g");
    expect(controller.read).toHaveBeenCalledWith("review_math_items", { notebookId: "n", batchId: "batch1" });
  });

  it("shows in Connections what the current result was worked from, and the members still to be read", async () => {
    const read = () => ({ ...scopeRead(), members: [...scopeRead().members, { id: "u1", itemId: "u", authoredText: "y +", meaning: null }] });
    const resolved = () => ({ outcome: "established", result: { kind: "solutions", set: "finite", targetSymbolId: "g:x", values: [{ notation: "-\\frac{3}{2}" }] }, inputs: { closure: [{ itemId: "b", versionId: "b1" }, { itemId: "lin", versionId: "lin1" }], usedGivens: [{ symbolId: "g:a", value: { numerator: "2", denominator: "1" } }] } });
    const controller = fakeController({ read_algebra_scope: read, algebra_definitions: catalogue, run_math_operation: resolved });
    const current = view({ connected: { groups: [group], systems: [], viewState: { selection: { scopeId: "g", itemId: "lin" } } } });
    const page = await mount(<ConnectedScreen controller={controller} view={current} group={group} />);
    await act(async () => [...page.querySelectorAll('[role="tab"]')].find((t) => t.textContent === "Connections").click());
    await flush();
    const inputs = page.querySelector('[aria-label="Inputs of the current result"]');
    expect([...inputs.querySelectorAll("li")].map((li) => li.querySelector("annotation")?.textContent ?? li.textContent)).toEqual(["b = a + 1", "a*x + b = 0", "a = 2"]);
    expect([...page.querySelectorAll('[aria-label="Equation needs review"] li')].map((li) => li.textContent)).toEqual(["y +"]);
    expect(page.textContent).toContain("Uses");
  });

  it("makes a system of the group's equations in its free unknowns and solves a chosen system with the system solver alone", async () => {
    const systemAnswer = () => ({ outcome: "established", result: { kind: "systemSolutions", set: "affine", unknowns: ["g:x"], origin: [{ numerator: "-3", denominator: "2" }], basis: [] } });
    const controller = fakeController({ read_algebra_scope: scopeRead, algebra_definitions: catalogue, run_math_operation: systemAnswer, review_algebra_system: () => ({ baseDocumentId: "doc" }) });
    const system = { systemId: "s", id: "s1", scope, unknowns: ["g:x"] };
    const current = view({ connected: { groups: [group], systems: [system], viewState: { selection: { scopeId: "g", systemId: "s" } } } });
    const page = await mount(<ConnectedScreen controller={controller} view={current} group={group} />);
    await flush();
    const runs = controller.read.mock.calls.filter(([c]) => c === "run_math_operation").map(([, a]) => a);
    expect(runs[0]).toMatchObject({ system: { systemId: "s", versionId: "s1" }, operation: { id: "solve_system", version: 1 } });
    expect([...labelled(page, "Connected operation").options].map((o) => o.value)).toEqual(["solve_system"]);
    expect([...page.querySelectorAll(".cn-result annotation")].map((a) => a.textContent)).toEqual(["x = -\\frac{3}{2}"]);
    await click(page, "Create system");
    const dialog = page.querySelector('[role="dialog"]');
    expect(labelled(dialog, "Unknowns · in solution order").value).toBe("x");
    await click(page, "Review system");
    const args = { scope, baseDocumentId: "doc", equations: [{ itemId: "lin", versionId: "lin1" }], unknowns: ["x"] };
    expect(controller.read).toHaveBeenCalledWith("review_algebra_system", { notebookId: "n", ...args });
    await click(page, "Use reviewed system");
    expect(controller.mutate).toHaveBeenCalledWith("accept_algebra_system", args);
    // A family of solutions is a point plus named multiples of its basis.
    expect(systemLatex({ set: "affine", unknowns: ["g:x", "g:y"], origin: [{ numerator: "1", denominator: "1" }, { numerator: "0", denominator: "1" }], basis: [[{ numerator: "-1", denominator: "1" }, { numerator: "1", denominator: "1" }]], parameters: ["g:t"] })).toBe(
      "\\left(x, y\\right) = \\left(1, 0\\right) + t\\,\\left(-1, 1\\right)",
    );
    expect(systemLatex({ set: "empty", unknowns: ["g:x"] })).toBe("\\varnothing");
  });

  it("reviews the lines of a batch with their roles and uses the connection once confirmed", async () => {
    const controller = fakeController({
      review_math_items: () => ({ items: [{ text: "a = 2" }, { text: "b = a + 1" }, { text: "a*x + b = 0" }] }),
      review_algebra_scope: () => ({ baseDocumentId: null, items: [{ index: 0, mode: "given", given: { symbolId: "s:a", value: { numerator: "2", denominator: "1" } } }, { index: 1, mode: "definition", item: {}, notation: "b \\coloneqq a + 1" }, { index: 2, mode: "acceptMeaning", item: {}, notation: "a x + b = 0" }], graph: { edges: [{}], missing: [] } }),
    });
    const onClose = vi.fn();
    const page = await mount(<ConnectedReview controller={controller} view={view()} start={{ batchId: "batch" }} onClose={onClose} />);
    await choose(page.querySelector('select[aria-label="Connected role 1"]'), "given");
    await choose(page.querySelector('select[aria-label="Connected role 2"]'), "definition");
    await type(labelled(page, "Title"), "Lines");
    await click(page, "Review connection");
    const expected = { batchId: "batch", title: "Lines", domain: "real", choices: [{ mode: "given" }, { mode: "definition" }, {}] };
    expect(controller.read).toHaveBeenCalledWith("review_algebra_scope", { notebookId: "n", ...expected });
    expect(page.textContent).toContain("2 connected items · 1 definition link");
    expect(button(page, "Use connection").disabled).toBe(true);
    await confirm(page);
    await click(page, "Use connection");
    expect(controller.mutate).toHaveBeenCalledWith("accept_algebra_scope", { ...expected, baseDocumentId: null, mappingConfirmed: true });
    expect(onClose).toHaveBeenCalled();
  });
});
