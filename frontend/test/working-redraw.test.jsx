// @vitest-environment happy-dom
// The list of kept steps is not drawn again while the learner types the next
// line or an answer changes the view: only a step that changed is drawn, and
// the actions of a step drawn earlier still act on the view as it now is.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

// Each drawing of a step's conclusion, by its notation.
const drawn = [];
vi.mock("../src/components/MathText.jsx", () => ({
  MathText: ({ text }) => {
    drawn.push(text);
    return <span>{text}</span>;
  },
}));

const { Working } = await import("../src/notebook/document/Working.jsx");

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

let root = null;
let host = null;
afterEach(() => {
  if (root) act(() => root.unmount());
  host?.remove();
  root = null;
  drawn.length = 0;
});

const step = (n) => ({
  id: `s${n}`,
  relation: "equivalent",
  premisesCurrent: true,
  conclusion: { authoredText: `x = ${n}`, notation: `x = ${n}`, ref: { itemId: `i${n}`, versionId: `v${n}` } },
});
const item = { itemId: "a", versionId: "va", kind: "scalar", authoredText: "2x + 3 = 7", contextVersionId: "ca" };
const viewOf = (documentId, stepIds, revision) => ({
  notebook: { id: "n", title: "T", revision },
  mathDocument: { document: { id: documentId, items: [], workingStepIds: stepIds }, items: [item], selectedItemId: "a" },
});

describe("the kept steps", () => {
  it("are not drawn again when the view or the form changes, and act on the view as it now is", async () => {
    const listed = [step(1), step(2), step(3)];
    const controller = {
      read: vi.fn(() => Promise.resolve({ items: listed, nextCursor: null })),
      mutate: vi.fn(() => Promise.resolve({})),
      flushDrafts: vi.fn(() => Promise.resolve()),
      editView: vi.fn(),
    };
    const render = (view, onAsk) => <Working controller={controller} view={view} item={item} items={[item]} onAsk={onAsk} />;
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
    await act(async () => root.render(render(viewOf("doc1", ["s1", "s2", "s3"], 4), () => {})));
    await flush();
    expect(drawn.filter((text) => text.startsWith("x = "))).toEqual(["x = 1", "x = 2", "x = 3"]);
    drawn.length = 0;

    // A new view of the same steps (another answer), a new companion
    // callback, and a keystroke in the next line: no step is drawn again.
    const asked = vi.fn();
    await act(async () => root.render(render(viewOf("doc1", ["s1", "s2", "s3"], 5), asked)));
    const line = host.querySelector('textarea[aria-label="Working conclusion"]');
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
      setter.call(line, "x = 4");
      line.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await flush();
    expect(controller.editView).toHaveBeenCalledWith("working", "a", { workingDraft: "x = 4" });
    expect(drawn).toEqual([]);

    // A step's actions use the latest view: its document and its companion.
    const first = host.querySelector('[data-step-id="s1"]');
    const button = (name) => [...first.querySelectorAll("button")].find((b) => b.textContent === name);
    await act(async () => root.render(render(viewOf("doc2", ["s1", "s2", "s3"], 6), asked)));
    await flush();
    await act(async () => button("Remove working step").click());
    expect(controller.mutate).toHaveBeenLastCalledWith("remove_working_step", { stepId: "s1", baseDocumentId: "doc2" });
    await act(async () => button("Ask about this step").click());
    expect(asked).toHaveBeenCalledWith({ kind: "workingStep", text: "x = 1", record: { kind: "workingStep", stepId: "s1" } });
    await act(async () => button("Use as assumption").click());
    expect(controller.mutate).toHaveBeenLastCalledWith("set_math_context", {
      item: { itemId: "a", versionId: "va" },
      baseDocumentId: "doc2",
      contextVersionId: "ca",
      assumptions: [{ itemId: "i1", versionId: "v1" }],
    });
  });
});
