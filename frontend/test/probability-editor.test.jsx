// @vitest-environment happy-dom
// The model editor on a counting construction: an event that compares a
// variable with a value, and one that names the alternative a tagged choice
// takes, chosen through its own fields and sent as the model's events; a
// numeric variable offered only where it has a value on every outcome.
import { act, useState } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";

import { ProbabilityEditor } from "../src/notebook/topics/ProbabilityEditor.jsx";
import { probabilitySpecification } from "../src/notebook/topics/probability.js";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let root = null;
let host = null;
afterEach(() => {
  if (root) act(() => root.unmount());
  host?.remove();
  root = null;
});

const draw = (id, poolId) => ({ kind: "draw", id, poolId, length: { kind: "literal", value: "1" }, order: "unordered", repetition: "forbidden" });
const counting = {
  kind: "countingInvestigation",
  name: "Snack",
  parameters: [],
  pools: [
    { kind: "named", id: "fruit", name: "Fruit", members: [{ id: "f1", label: "Apple" }] },
    { kind: "named", id: "nuts", name: "Nuts", members: [{ id: "n1", label: "Almond" }] },
  ],
  root: { kind: "taggedUnion", id: "u", alternatives: [{ id: "sweet", label: "Sweet", choice: draw("ds", "fruit") }, { id: "salty", label: "Salty", choice: draw("dn", "nuts") }] },
};

it("builds value-comparison and alternative events from their fields", async () => {
  const start = {
    start: null, name: "Snack", experiment: "", observed: "", space: "counting", counting, outcomes: [], law: "uniform", weights: {}, parameters: [],
    events: [{ id: "e1", name: "Apples", kind: "includes", memberId: "", position: "1" }, { id: "e2", name: "Salty", kind: "includes", memberId: "", position: "1" }],
    variables: [{ id: "x1", name: "Salty one", kind: "indicator", eventId: "e2", memberId: "", values: {} }],
  };
  let latest = null;
  function Host() {
    const [form, setForm] = useState({ reading: "", editor: start });
    latest = form.editor;
    return <ProbabilityEditor form={form} change={(patch) => setForm((f) => ({ ...f, ...patch }))} symbols={[]} controller={null} view={null} />;
  }
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(<Host />));
  const set = async (label, value, index = 0) => {
    const field = host.querySelectorAll(`[aria-label='${label}']`)[index];
    expect(field, label).toBeTruthy();
    await act(async () => {
      const proto = field.tagName === "SELECT" ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
      Object.getOwnPropertyDescriptor(proto, "value").set.call(field, value);
      field.dispatchEvent(new Event(field.tagName === "SELECT" ? "change" : "input", { bubbles: true }));
    });
  };
  // Every draw here lies inside one alternative: a variable can only be an
  // indicator, since a count or a sum has no value on the other alternative.
  const kinds = [...host.querySelectorAll(".tp-pool select")].find((s) => [...s.options].some((o) => o.value === "indicator"));
  expect([...kinds.options].map((o) => o.value)).toEqual(["indicator"]);
  await set("Event kind", "valueCompare", 0);
  await set("Event kind", "tagIs", 1);
  await set("Compared variable · Apples", "x1");
  await set("Comparison · Apples", "eq");
  await set("Compared value · Apples", "1");
  await set("Alternative · Salty", "salty");
  // Back to a member event, the tagged choice's path gives way to a draw's.
  await set("Event kind", "includes", 1);
  await set("Member · Salty", "f1");
  expect(probabilitySpecification(latest).specification.events[1].expression).toMatchObject({ kind: "primitive", path: [{ kind: "alternative", alternativeId: "sweet" }] });
  await set("Event kind", "tagIs", 1);
  await set("Alternative · Salty", "salty");
  expect(probabilitySpecification(latest).specification.events).toEqual([
    { id: "e1", name: "Apples", expression: { kind: "valueCompare", variableId: "x1", comparison: "eq", value: { kind: "literal", value: "1" } } },
    { id: "e2", name: "Salty", expression: { kind: "tagIs", path: [], alternativeId: "salty" } },
  ]);
});

it("keeps the experiment the learner described when a starting point is chosen", async () => {
  const words = (await import("../src/words/topics-en.js")).default.probabilityEditorsWords;
  const { startEditor } = await import("../src/notebook/topics/probability.js");
  function Host() {
    const [form, setForm] = useState({ reading: "", editor: startEditor("named", words) });
    return <ProbabilityEditor form={form} change={(patch) => setForm((f) => ({ ...f, ...patch }))} symbols={[]} controller={null} view={null} />;
  }
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(<Host />));
  const field = () => [...host.querySelectorAll("label")].find((label) => label.textContent.startsWith(words.experiment)).querySelector("input");
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field(), "roll a die");
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
  const coins = [...host.querySelectorAll("button")].find((button) => button.textContent === words.startNames.coins);
  await act(async () => coins.click());
  expect(coins.getAttribute("aria-pressed")).toBe("true");
  expect(field().value).toBe("roll a die");
  expect([...host.querySelectorAll(`[aria-label^='${words.outcomeLabel(1).slice(0, -1)}']`)].map((input) => input.value)).toEqual(words.coins);
});
