// @vitest-environment happy-dom
// The notebook interface under a Portuguese locale speaks English, as its one
// table does: what the composer says a question is about, a refused exact
// value of the polynomial workspace and the shell's own failure at start-up
// all come from the English table (never an internal name), not from a
// Portuguese one.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const roots = [];
afterEach(() => {
  for (const root of roots.splice(0)) act(() => root.unmount());
  document.body.replaceChildren();
  localStorage.clear();
  vi.resetModules();
});

async function portuguese(module) {
  vi.resetModules();
  localStorage.setItem("lumaro-locale", "pt-BR");
  return import(module);
}

async function mount(element) {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  roots.push(root);
  await act(async () => root.render(element));
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  return host;
}

const r = (n, d = 1) => ({ numerator: String(n), denominator: String(d) });
const quadratic = {
  expression: "x^2 + cx + 6", degree: 2, domain: "real", parameter: r(-5), dependsOnC: true,
  coefficients: { a: r(1), b: r(-5), constant: r(6) }, forms: { expanded: "x^{2} - 5x + 6", factored: "(x - 2)(x - 3)" },
  vertex: { x: r(5, 2), y: r(-1, 4) }, rootSet: "finite",
  roots: [{ exact: "2", real: 2, imaginary: 0, multiplicity: 1 }, { exact: "3", real: 3, imaginary: 0, multiplicity: 1 }], checks: [],
};
const view = {
  notebook: { id: "n", title: "T", revision: 3 }, sourceRevision: { id: "s", activeStrokeIds: [] },
  mathRevision: { id: "m", parameter: r(-5), domain: "real", expression: "x^2 + cx + 6", acceptedInput: "x^2 + cx + 6" },
  result: quadratic, evaluation: null, history: [], messages: [], guides: [], candidate: null,
  draft: { id: "d1", text: "", origin: { kind: "typed" } }, mathDocument: null,
};
const controller = {
  view: () => view,
  read: vi.fn(() => Promise.reject({ code: "unknown_command", message: "No." })),
  mutate: vi.fn(() => Promise.resolve({})),
  cancel: vi.fn(() => Promise.resolve(null)),
  refreshActivity: vi.fn(),
  setError: vi.fn(),
};

describe("on a screen under a Portuguese locale", () => {
  it("the composer names every kind of question context in words", async () => {
    const table = [
      ["integerSelection", "numbers selection"],
      ["sequenceSelection", "sequence selection"],
      ["countingSelection", "counting selection"],
      ["algebraSystem", "saved system of equations"],
      ["item", "saved mathematical item"],
      ["someLaterKind", "saved selection"],
    ];
    for (const [kind, shown] of table) {
      const { Composer } = await portuguese("../src/notebook/Conversation.jsx");
      const context = { kind, text: "result", record: { kind } };
      const page = await mount(<Composer controller={controller} view={view} state={{ providers: { tutorAvailable: true } }} context={context} />);
      const row = page.querySelector(".nb-question-context").textContent;
      expect(row).toContain(`Question about:${shown}`);
      if (/[A-Z]/.test(kind)) expect(row).not.toContain(kind);
    }
  });

  it("a refused exact c is told in English", async () => {
    const { PolynomialStage } = await portuguese("../src/notebook/exploration/PolynomialStage.jsx");
    const exploration = { preview: null, previewError: null, ask: () => {}, keep: () => {}, settle: () => Promise.resolve(), animate: () => {}, animating: false };
    const page = await mount(
      <PolynomialStage controller={controller} view={view} exploration={exploration} lens="graph" onLens={() => {}} onExplore={() => {}} graphMode="features" setGraphMode={() => {}} />,
    );
    const input = page.querySelector("#nb-exact-c");
    for (const [typed, said] of [["abc", "Use a whole number, decimal or fraction."], ["1/0", "The denominator must be nonzero."]]) {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      await act(async () => {
        setter.call(input, typed);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
      await act(async () => input.form.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true })));
      expect(page.querySelector('.nb-draft-error[role="alert"]').textContent).toBe(said);
    }
  });

  it("a refused given or exact value of the function, construction and connected screens is told in English", async () => {
    const { ConnectedScreen } = await portuguese("../src/notebook/topics/ConnectedScreen.jsx");
    const { functionPayload } = await import("../src/notebook/topics/FunctionReview.jsx");
    const { constructionPayload } = await import("../src/notebook/topics/ConstructionReview.jsx");
    const { errorText } = await import("../src/errors.js");
    const given = "Write each given as name = exact value.";
    const shared = "Use name = exact value for each shared given.";
    expect(errorText(functionPayload({ givens: "a" }, null, []).error)).toBe(given);
    for (const fields of [{ givens: "a" }, { givens: "", parameters: ": R" }]) expect(errorText(constructionPayload(fields, null, []).error)).toBe(shared);

    const scope = { scopeId: "g", versionId: "g1" };
    const group = { ref: scope, title: "Retas", members: [{ itemId: "lin", versionId: "lin1" }] };
    const read = (command) =>
      Promise.resolve(
        {
          read_algebra_scope: { scope: { bindings: [] }, context: { domain: "real", symbols: [{ id: "g:x", name: "x", role: "scalar" }], givenValues: [] }, graph: { edges: [], missing: [] }, members: [{ id: "lin1", itemId: "lin", authoredText: "2*x = 1", meaning: { payload: { kind: "relation", operator: "eq" } } }] },
          algebra_definitions: { operations: [{ id: "resolve" }, { id: "evaluate" }] },
          run_math_operation: { outcome: "established", result: { kind: "relation" } },
        }[command],
      );
    const connected = { read: vi.fn(read), mutate: vi.fn(() => Promise.resolve({})), editView: vi.fn() };
    const current = { ...view, mathDocument: { document: { id: "doc", items: [], workingStepIds: [] }, items: [], connected: { groups: [group], systems: [], viewState: { selection: { scopeId: "g", itemId: "lin" } } } } };
    const page = await mount(<ConnectedScreen controller={connected} view={current} group={group} />);
    const alert = () => page.querySelector('.nb-draft-error[role="alert"]').textContent;
    const type = (input, value) =>
      act(async () => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
    const press = (name) => act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === name).click());
    const operation = page.querySelector('select[aria-label="Connected operation"]');
    await act(async () => {
      operation.value = "evaluate";
      operation.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await type(page.querySelector('input[aria-label="Connected evaluation value"]'), "dois");
    await press("Calculate");
    expect(alert()).toBe("Write an exact value such as 2, -3/4 or 0.5.");
    await type(page.querySelector('input[aria-label="Connected evaluation value"]'), "2");
    await press("Calculate");
    expect(page.querySelector('.nb-draft-error[role="alert"]')).toBeNull();
    await type(page.querySelector('input[aria-label="Shared given x"]'), "dois");
    await press("Apply shared values");
    expect(alert()).toBe("Write an exact value such as 2, -3/4 or 0.5.");
    expect(connected.mutate).not.toHaveBeenCalled();
  });

  it("the start-up gate words the shell's failure from the service tables", async () => {
    const { StartupGate } = await portuguese("../src/notebook/StartupGate.jsx");
    const answer = { status: "blocked", error: { code: "storage_unavailable", message: "The application data folder is unavailable." }, storePath: null };
    const page = await mount(<StartupGate invoke={() => Promise.resolve(answer)} initial={answer}><p>caderno</p></StartupGate>);
    expect(page.querySelector('[role="alert"]').textContent).toBe("The application data folder is unavailable.");
  });
});
