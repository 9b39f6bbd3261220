// @vitest-environment happy-dom
// Seeded trials against a fake controller: what a run, a stop and a
// continuation send, the reading again every 350 ms while a run is pending,
// and a failed save that stops the reading and keeps the recipe.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ProbabilityTrials } from "../src/notebook/topics/ProbabilityTrials.jsx";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let root = null;
let host = null;
beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
afterEach(() => {
  if (root) act(() => root.unmount());
  host?.remove();
  root = null;
  vi.useRealTimers();
});

const wait = (ms) => act(() => vi.advanceTimersByTimeAsync(ms));
const button = (name) => [...host.querySelectorAll("button")].find((b) => b.textContent === name);
const click = (name) => act(async () => button(name).click());
const type = (field, value) =>
  act(async () => {
    Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
const field = (name) => [...host.querySelectorAll("label")].find((l) => l.firstChild?.textContent === name)?.querySelector("input");

const SEED = "0123456789abcdef0123456789abcdef";
const run = (status, completedCount, endIndex) => ({
  id: "run-1",
  status,
  itemRef: { itemId: "i", versionId: "v" },
  contextId: "ctx",
  recipe: { seed: SEED, startIndex: 0, requestedCount: 1000, measurements: [{ id: "e", kind: "event" }], given: "c" },
  result: { completedCount, endIndex, measurements: [] },
});

// A controller whose run reads answer `states` in turn (the last one again).
function setUp(states) {
  const listeners = new Set();
  const reads = [];
  const controller = {
    read: vi.fn((command, args) => {
      reads.push(command);
      if (command === "list_probability_runs") return Promise.resolve({ runs: [], nextOffset: null });
      if (command === "read_probability_run") return Promise.resolve(states.length > 1 ? states.shift() : states[0]);
      return Promise.resolve({});
    }),
    mutate: vi.fn(() => Promise.resolve({ requestId: "run-1" })),
    flushDrafts: vi.fn(() => Promise.resolve()),
    onTrialsFailed: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  const api = {
    controller,
    view: { notebook: { id: "n" }, mathDocument: { document: { id: "doc" } } },
    item: { itemId: "i", versionId: "v" },
    detail: { specification: { events: [{ id: "e", name: "Even" }], variables: [] }, context: { id: "ctx" } },
    state: { trialRecipe: { seed: SEED, startIndex: "0", requestedCount: "1000", measurements: [{ id: "e", kind: "event" }] } },
    selection: null,
    edit: vi.fn(),
    select: vi.fn(),
    ask: vi.fn(),
    review: vi.fn(),
    setLens: vi.fn(),
  };
  const runReads = () => reads.filter((c) => c === "read_probability_run").length;
  const fail = (event) => act(async () => listeners.forEach((l) => l(event)));
  return { controller, api, runReads, fail };
}

async function mount(api) {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(<ProbabilityTrials api={api} given="c" />));
  await wait(0);
}

describe("seeded trials", () => {
  it("starts a run, reads it every 350 ms while pending, stops it and continues it from its end", async () => {
    const { controller, api, runReads } = setUp([run("pending", 10, 10), run("pending", 400, 400), run("canceled", 1000, 1000)]);
    await mount(api);
    await click("Run trials");
    expect(controller.mutate).toHaveBeenCalledWith("start_probability_trials", {
      item: { itemId: "i", versionId: "v" },
      contextId: "ctx",
      recipe: { seed: SEED, startIndex: 0, requestedCount: 1000, measurements: [{ id: "e", kind: "event" }], given: "c" },
    });
    expect(api.select).toHaveBeenCalledWith({ kind: "trial", runId: "run-1" });
    await wait(0);
    expect(runReads()).toBe(1);
    await wait(349);
    expect(runReads()).toBe(1);
    await wait(1);
    expect(runReads()).toBe(2);
    expect(host.textContent).toContain("400 / 1,000 · running · 01234567");
    await click("Stop trials");
    expect(controller.read).toHaveBeenCalledWith("cancel_math_operation", { notebookId: "n", requestId: "run-1" });
    await wait(350);
    expect(host.textContent).toContain("1,000 / 1,000 · stopped · 01234567");
    expect(button("Stop trials")).toBeUndefined();
    await wait(2000);
    expect(runReads()).toBe(3);

    // Continued from its end index 1,000 for the 500 now requested.
    await type(field("Trials requested"), "500");
    await click("Continue from its end");
    expect(controller.mutate).toHaveBeenLastCalledWith("start_probability_trials", expect.objectContaining({ continueRunId: "run-1", recipe: expect.objectContaining({ startIndex: 1000, requestedCount: 500, given: "c" }) }));
  });

  it("stops reading a run whose save failed and says its recipe is kept; a trial index past the exact range is refused", async () => {
    const { controller, api, runReads, fail } = setUp([run("pending", 10, 10)]);
    await mount(api);
    await click("Run trials");
    await wait(0);
    await fail({ kind: "probabilityTrialsFailed", notebookId: "other", requestId: "run-1", error: { message: "Elsewhere." } });
    expect(host.textContent).not.toContain("Elsewhere.");
    await fail({ kind: "probabilityTrialsFailed", notebookId: "n", requestId: "run-1", error: { message: "The disk is full." } });
    expect(host.querySelector("[role=alert]").textContent).toBe("The trial result could not be saved. Its recipe is preserved; you can replay it explicitly. The disk is full.");
    const before = runReads();
    await wait(2000);
    expect(runReads()).toBe(before);
    expect(button("Stop trials")).toBeUndefined();

    const starts = controller.mutate.mock.calls.length;
    await type(field("First trial index"), "9007199254740992");
    await click("Run trials");
    expect(host.textContent).toContain("This trial index exceeds the exact range supported by these controls. The saved run remains available.");
    expect(controller.mutate.mock.calls.length).toBe(starts);
  });
});
