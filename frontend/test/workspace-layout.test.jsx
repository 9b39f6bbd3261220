// @vitest-environment happy-dom
// The workspace's vertical splits inside its columns: the writing over its
// interpretation, the conversation over the composer and, in the orbit
// composition, the equivalent forms over the roots; in the centre, the lens
// region over the controls, evaluation and observations. Each takes its
// stored share of a measured body, keeps both minimums, and saves what
// dragging or the keyboard changes in the stored layout.
import { act, useState } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { NotebookController } from "../src/notebook/controller.js";
import { defaultLayout, LAYOUT_KEY, loadLayout, saveLayout } from "../src/notebook/layout.js";
import { draftPreview, Workspace } from "../src/notebook/Workspace.jsx";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
const r = (n, d = 1) => ({ numerator: String(n), denominator: String(d) });
const frame = () => act(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

// x² − 5x + 6: roots 2 and 3.
const result = {
  expression: "x^2 + cx + 6",
  degree: 2,
  domain: "real",
  parameter: r(-5),
  dependsOnC: true,
  coefficients: { a: r(1), b: r(-5), constant: r(6) },
  forms: { expanded: "x^{2} - 5x + 6", factored: "(x - 2)(x - 3)" },
  vertex: { x: r(5, 2), y: r(-1, 4) },
  rootSet: "finite",
  roots: [
    { exact: "2", real: 2, imaginary: 0, multiplicity: 1 },
    { exact: "3", real: 3, imaginary: 0, multiplicity: 1 },
  ],
  checks: [],
};

const view = {
  notebook: { id: "n", title: "T", revision: 3 },
  sourceRevision: { id: "s", activeStrokeIds: [] },
  mathRevision: { id: "m", parameter: r(-5), domain: "real", expression: "x^2 + cx + 6", acceptedInput: "x^2 + cx + 6" },
  result,
  evaluation: null,
  history: [],
  messages: [],
  guides: [],
  strokes: [],
  candidate: null,
  draft: { id: "d1", text: "", origin: { kind: "typed" } },
  mathDocument: null,
};

// The measured heights of the split bodies; every other element measures 0.
let heights = {};
const realHeight = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight");
const realWidth = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth");
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get() { return heights[this.dataset?.split] ?? 0; } });
  Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get() { return this.dataset?.split ? 900 : 0; } });
  globalThis.innerWidth = 1500;
});
afterAll(() => {
  if (realHeight) Object.defineProperty(HTMLElement.prototype, "clientHeight", realHeight);
  if (realWidth) Object.defineProperty(HTMLElement.prototype, "clientWidth", realWidth);
});

let root = null;
let host = null;
afterEach(() => {
  if (root) act(() => root.unmount());
  host?.remove();
  root = null;
  localStorage.clear();
});

// The page as the shell holds it: the layout in state, written to storage
// unless a drag is still running.
function Page({ controller, start }) {
  const [layout, setLayoutState] = useState(start);
  const [drawer, setDrawer] = useState(null);
  const setLayout = (next, { persist = true } = {}) => {
    setLayoutState(next);
    if (persist) saveLayout(next);
  };
  return <Workspace controller={controller} state={controller.getState()} layout={layout} setLayout={setLayout} drawer={drawer} setDrawer={setDrawer} />;
}

async function mount(layoutPatch = {}) {
  const invoke = () => Promise.reject({ code: "unknown_command", message: "Not here." });
  const controller = new NotebookController({ invoke });
  controller.storeView(view);
  controller.select("n");
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(<Page controller={controller} start={{ ...defaultLayout(), ...layoutPatch }} />));
  await frame();
  return host;
}

const split = (id) => host.querySelector(`[data-split="${id}"]`);
const firstPane = (id) => split(id).querySelector(":scope > .nb-split-pane");
const divider = (id) => split(id).querySelector(':scope > [role="separator"]');
const stored = (id) => JSON.parse(localStorage.getItem(LAYOUT_KEY)).ratios[id];
const key = async (id, name, shiftKey = false) => {
  await act(async () => divider(id).dispatchEvent(new KeyboardEvent("keydown", { key: name, shiftKey, bubbles: true })));
  await frame();
};
const pointer = (id, type, clientY) =>
  act(async () => divider(id).dispatchEvent(new PointerEvent(type, { clientY, clientX: 0, pointerId: 1, bubbles: true })));

// Each split: its body, its minimums, the stored share and the panes' names.
const SPLITS = [
  { id: "source-work", body: 700, min: [180, 272], share: 0.34, names: ["Original writing", "Interpretation"], layout: {} },
  { id: "companion-work", body: 500, min: [160, 112], share: 0.75, names: ["Conversation", "Ask your companion"], layout: {} },
  { id: "orbit-summaries", body: 300, min: [96, 96], share: 0.5, names: ["Equivalent forms", "Roots"], layout: { composition: "orbit" } },
  { id: "math-work", body: 640, min: [180, 120], share: 0.7, names: ["SAME OBJECT. A DIFFERENT PERSPECTIVE.", "Controls, evaluation and observations"], layout: {} },
];

describe.each(SPLITS)("the $id split", ({ id, body, min, share, names, layout }) => {
  it("gives its first pane the stored share and names both panes", async () => {
    heights = { [id]: body };
    await mount({ ...layout, ratios: { ...defaultLayout().ratios, [id]: 0.45 } });
    expect(split(id).classList.contains("nb-split-vertical")).toBe(true);
    expect(firstPane(id).style.flexBasis).toBe(`${Math.round(body * 0.45)}px`);
    const panes = [...split(id).querySelectorAll(":scope > .nb-split-pane")].map((pane) => pane.getAttribute("aria-label"));
    expect(panes).toEqual(names);
    expect(divider(id).getAttribute("aria-orientation")).toBe("horizontal");
    expect(divider(id).getAttribute("aria-label")).toBe(`Resize ${names[0]} panel`);
  });

  it("moves by 10 pixels with the arrow keys (30 with Shift), jumps to both minimums, and saves each share", async () => {
    heights = { [id]: body };
    await mount(layout);
    const start = Math.round(body * share);
    expect(firstPane(id).style.flexBasis).toBe(`${start}px`);
    await key(id, "ArrowDown");
    expect(stored(id)).toBeCloseTo((start + 10) / body, 9);
    expect(firstPane(id).style.flexBasis).toBe(`${start + 10}px`);
    await key(id, "ArrowUp", true);
    expect(stored(id)).toBeCloseTo((start - 20) / body, 9);
    await key(id, "Home");
    expect(stored(id)).toBeCloseTo(min[0] / body, 9);
    expect(firstPane(id).style.flexBasis).toBe(`${min[0]}px`);
    // At the minimum a further step stays there.
    await key(id, "ArrowUp");
    expect(firstPane(id).style.flexBasis).toBe(`${min[0]}px`);
    await key(id, "End");
    expect(stored(id)).toBeCloseTo((body - min[1]) / body, 9);
    expect(firstPane(id).style.flexBasis).toBe(`${body - min[1]}px`);
    expect(loadLayout().ratios[id]).toBeCloseTo((body - min[1]) / body, 9);
  });

  it("follows a drag, saves only when it ends, stops at the minimums, and a cancelled drag restores the share", async () => {
    heights = { [id]: body };
    await mount(layout);
    const start = Math.round(body * share);
    await pointer(id, "pointerdown", 100);
    await pointer(id, "pointermove", 70);
    await frame();
    expect(firstPane(id).style.flexBasis).toBe(`${start - 30}px`);
    expect(localStorage.getItem(LAYOUT_KEY)).toBeNull();
    await pointer(id, "pointerup", 60);
    await frame();
    expect(stored(id)).toBeCloseTo((start - 40) / body, 9);

    // Far past either end the panes keep their minimums, and so does the share.
    await pointer(id, "pointerdown", 100);
    await pointer(id, "pointerup", -2000);
    await frame();
    expect(firstPane(id).style.flexBasis).toBe(`${min[0]}px`);
    expect(stored(id)).toBeCloseTo(min[0] / body, 9);
    await pointer(id, "pointerdown", 100);
    await pointer(id, "pointerup", 5000);
    await frame();
    expect(firstPane(id).style.flexBasis).toBe(`${body - min[1]}px`);

    await pointer(id, "pointerdown", 100);
    await pointer(id, "pointermove", 0);
    await frame();
    await pointer(id, "pointercancel", 0);
    await frame();
    expect(firstPane(id).style.flexBasis).toBe(`${body - min[1]}px`);
    expect(stored(id)).toBeCloseTo((body - min[1]) / body, 9);
  });

  it("turns into tabs when its body is smaller than both minimums", async () => {
    heights = { [id]: min[0] + min[1] - 1 };
    await mount(layout);
    const tabs = [...split(id).querySelectorAll(':scope > [role="tablist"] > [role="tab"]')];
    expect(tabs.map((tab) => tab.textContent)).toEqual(names);
    expect(divider(id)).toBeNull();
  });
});

describe("the math-work split", () => {
  it.each(["field", "orbit", "chronicle"])("holds the lens region over the controls, evaluation and observations in the %s composition", async (composition) => {
    heights = { "math-work": 640 };
    await mount({ composition });
    const [lenses, controls] = split("math-work").querySelectorAll(":scope > .nb-split-pane");
    expect(lenses.querySelector('[role="tabpanel"].nb-lens')).not.toBeNull();
    expect(lenses.querySelector('[data-split="orbit-work"]') !== null).toBe(composition === "orbit");
    // The path so far closes the lower pane, except where it stands beside the work.
    const history = composition === "chronicle" ? [] : ["nb-history-pane"];
    expect([...controls.children].map((section) => section.className)).toEqual(["nb-controls", "nb-evaluation", "nb-observations", ...history]);
    expect(host.querySelector("#workspace-pane-math .nb-stage > .nb-split").dataset.split).toBe("math-work");
  });

  it("keeps its share apart from the other splits and, as tabs, shows the controls on their tab", async () => {
    heights = { "math-work": 640 };
    await mount({ ratios: { ...defaultLayout().ratios, "math-work": 0.5 } });
    await key("math-work", "ArrowDown");
    expect(stored("math-work")).toBeCloseTo(330 / 640, 9);
    expect(loadLayout().ratios["orbit-work"]).toBe(defaultLayout().ratios["orbit-work"]);
    if (root) act(() => root.unmount());
    root = null;
    host.remove();

    heights = { "math-work": 299 };
    await mount();
    expect(host.querySelector("#nb-c-slider")).toBeNull();
    const tab = [...split("math-work").querySelectorAll('[role="tab"]')].find((node) => node.textContent === "Controls, evaluation and observations");
    await act(async () => tab.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(host.querySelector("#nb-c-slider")).not.toBeNull();
    expect(host.querySelector(".nb-lens")).toBeNull();
  });
});

describe("the filling panes", () => {
  it("the source and companion panes fill their columns, and their drawers in the compact layout", async () => {
    heights = { "source-work": 600, "companion-work": 500 };
    await mount();
    for (const pane of ["source", "companion"]) {
      const section = host.querySelector(`#workspace-pane-${pane}`);
      expect(section.classList.contains("nb-pane-fill")).toBe(true);
      expect(section.parentElement.classList.contains("nb-column")).toBe(true);
    }
    // The centre keeps its content height and scrolls in its column.
    expect(host.querySelector("#workspace-pane-math").classList.contains("nb-pane-fill")).toBe(false);

    globalThis.innerWidth = 800;
    await act(async () => globalThis.dispatchEvent(new Event("resize")));
    const open = async (name) => {
      const toggle = [...host.querySelectorAll(".nb-drawer-toggles button")].find((b) => b.textContent === name);
      await act(async () => toggle.dispatchEvent(new MouseEvent("click", { bubbles: true })));
      await frame();
    };
    try {
      await open("Write");
      expect(host.querySelector(".nb-drawer-left > #workspace-pane-source.nb-pane-fill")).not.toBeNull();
      expect(split("source-work").querySelector(':scope > [role="separator"]')).not.toBeNull();
      await open("Ask");
      expect(host.querySelector(".nb-drawer-right > #workspace-pane-companion.nb-pane-fill")).not.toBeNull();
      expect(split("companion-work").querySelector(':scope > [role="separator"]')).not.toBeNull();
    } finally {
      globalThis.innerWidth = 1500;
    }
  });
});

describe("the writing preview", () => {
  it("typesets a typed arrow as one arrow, line by line", () => {
    expect(draftPreview("P -> Q\nP <=> Q")).toBe("P \\to Q\nP \\Leftrightarrow Q");
  });

  it("draws a typed & as the conjunction the review reads", () => {
    expect(draftPreview("R & P -> Q\nR&P")).toBe("R \\land P \\to Q\nR \\land P");
  });
});
