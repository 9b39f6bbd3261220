// @vitest-environment happy-dom
// The workspace's source pages, guides, conversation actions and the wider
// ideas of the connections lens, rendered from views with a fake controller.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, onTestFinished, vi } from "vitest";

import { conceptMap } from "../src/notebook/conceptmap.js";
import { DRAFT_DELAY_MS, NotebookController } from "../src/notebook/controller.js";
import { Composer, Conversation, useSavedQuestionContext } from "../src/notebook/Conversation.jsx";
import { PolynomialStage } from "../src/notebook/exploration/PolynomialStage.jsx";
import { GuideOpening, GuideStage, guideStep, openGuide } from "../src/notebook/Guide.jsx";
import { SourceInterpretationTabs, SourceModeTabs, SourcePages } from "../src/notebook/SourcePages.jsx";
import { PageSourceContext } from "../src/notebook/PageActivity.jsx";
import { PageSourceController } from "../src/notebook/pageController.js";
import pageWords from "../src/words/pages-en.js";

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
  if (root) act(() => root.unmount());
  host?.remove();
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(element));
  await flush();
  return host;
}

const button = (page, name) => [...page.querySelectorAll("button")].find((b) => b.textContent === name || b.getAttribute("aria-label") === name);
const click = (element) => act(async () => element.dispatchEvent(new MouseEvent("click", { bubbles: true })));

// x² − 5x + 6 at c = −5: roots 2 and 3, turning point (5/2, −1/4).
const quadratic = {
  expression: "x^2 + cx + 6",
  degree: 2,
  domain: "real",
  parameter: r(-5),
  dependsOnC: true,
  coefficients: { a: r(1), b: r(-5), constant: r(6) },
  forms: { expanded: "x^{2} - 5x + 6", completedSquare: "\\left(x - \\frac{5}{2}\\right)^{2} - \\frac{1}{4}", factored: "(x - 2)(x - 3)" },
  vertex: { x: r(5, 2), y: r(-1, 4) },
  rootSet: "finite",
  roots: [
    { exact: "2", real: 2, imaginary: 0, multiplicity: 1 },
    { exact: "3", real: 3, imaginary: 0, multiplicity: 1 },
  ],
  checks: [],
};

const baseView = (patch = {}) => ({
  notebook: { id: "n", title: "T", revision: 3 },
  sourceRevision: { id: "s", activeStrokeIds: [] },
  mathRevision: { id: "m", parameter: r(-5), domain: "real", expression: "x^2 + cx + 6", acceptedInput: "x^2 + cx + 6" },
  result: quadratic,
  evaluation: null,
  history: [],
  messages: [],
  guides: [],
  candidate: null,
  draft: { id: "d1", text: "", origin: { kind: "typed" } },
  mathDocument: null,
  ...patch,
});

function fakeController(view, answers = {}) {
  return {
    view: () => view,
    read: vi.fn((command, args) => (answers[command] ? Promise.resolve(answers[command](args)) : Promise.reject({ code: "unknown_command", message: "No." }))),
    mutate: vi.fn(() => Promise.resolve({})),
    cancel: vi.fn(() => Promise.resolve(null)),
    refreshActivity: vi.fn(),
    setError: vi.fn(),
  };
}

// The notebook controller over a scripted store that answers as the native
// side does: a saved question as a mutation record, a tutor request or a guide
// as its admission with the request id beside it (the question then emptied).
// Its pauses run when the test says.
async function questionController(view) {
  let revision = view.notebook.revision;
  let question = view.questionDraft ?? null;
  const timers = new Map();
  let clock = 0;
  const sent = [];
  const mutation = (args, changes) => {
    const baseRevision = revision;
    revision += 1;
    return { kind: "notebookMutation", version: 1, commandId: args.commandId, baseRevision, notebook: { ...view.notebook, revision }, changes };
  };
  const invoke = vi.fn(async (command, args) => {
    if (command === "open_notebook") return { ...view, notebook: { ...view.notebook, revision }, questionDraft: question };
    sent.push([command, args.payload]);
    if (command === "save_question_draft") {
      const { text, context } = args.payload;
      question = { id: `qd${revision + 1}`, notebookId: view.notebook.id, parentId: question?.id ?? null, text, ...(context.kind !== "current" ? { context } : {}) };
      return mutation(args, { questionDraft: question });
    }
    if (command === "ask_tutor" || command === "start_guide") {
      question = { id: `qd${revision + 1}`, notebookId: view.notebook.id, parentId: question?.id ?? null, text: "" };
      return { admission: mutation(args, { questionDraft: question, messages: [] }), requestId: "r1" };
    }
    throw { code: "unknown_command", message: "This notebook command is unavailable." };
  });
  const controller = new NotebookController({
    invoke,
    uuid: () => crypto.randomUUID(),
    setTimeout: (fn, ms) => {
      timers.set(++clock, { fn, ms });
      return clock;
    },
    clearTimeout: (id) => timers.delete(id),
  });
  await controller.open(view.notebook.id);
  const pause = async (ms) => {
    for (const [id, timer] of [...timers]) {
      if (timer.ms !== ms) continue;
      timers.delete(id);
      timer.fn();
    }
    await act(() => controller.queue.idle());
  };
  return { controller, sent, pause };
}

const type = (field, text) =>
  act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
    setter.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });

describe("the concept map", () => {
  it("a quadratic with an evaluation links its forms to its roots, turning point and graph", () => {
    const map = conceptMap(quadratic, { argument: r(1), value: r(2) });
    const ids = map.nodes.map((node) => node.id);
    expect(ids).toEqual(expect.arrayContaining(["definition", "completedSquare", "factored", "vertex", "roots", "graph", "evaluation", "parameter"]));
    expect(map.nodes.find((node) => node.id === "vertex").detail).toBe("(5/2, -1/4)");
    expect(map.nodes.find((node) => node.id === "evaluation").detail).toBe("p(1) = 2");
    expect(map.nodes.find((node) => node.id === "roots").detail).toBe("2");
    expect(map.links).toContainEqual({ from: "completedSquare", to: "vertex", word: "locates" });
    // Every link joins two ideas the map shows.
    for (const link of map.links) expect(ids).toEqual(expect.arrayContaining([link.from, link.to]));
  });

  it("a line without c has no turning point, completed square, parameter or evaluation", () => {
    const line = { ...quadratic, degree: 1, dependsOnC: false, forms: { expanded: "2x - 4", factored: "2(x - 2)" }, vertex: null, roots: [{ exact: "2", real: 2, imaginary: 0, multiplicity: 1 }] };
    const map = conceptMap(line, null);
    const ids = map.nodes.map((node) => node.id);
    for (const absent of ["vertex", "completedSquare", "parameter", "evaluation"]) expect(ids).not.toContain(absent);
    expect(map.links.some((link) => [link.from, link.to].includes("vertex"))).toBe(false);
    expect(conceptMap(null)).toEqual({ nodes: [], links: [] });
  });

  it("opens from the connections lens; its ideas open their lenses and the explorations are offered", async () => {
    const onLens = vi.fn();
    const onExplore = vi.fn();
    const exploration = { preview: null, previewError: null, ask: () => {}, keep: () => {}, settle: () => Promise.resolve(), animate: () => {}, animating: false };
    const view = baseView();
    const page = await mount(
      <PolynomialStage controller={fakeController(view)} view={view} exploration={exploration} lens="connections" onLens={onLens} onExplore={onExplore} graphMode="features" setGraphMode={() => {}} />,
    );
    expect(page.querySelector(".nb-concept-map")).toBeNull();
    await click(button(page, "Explore the wider ideas"));
    expect(page.querySelector(".nb-concept-map")).not.toBeNull();
    const vertex = page.querySelector('[aria-label="Turning point (5/2, -1/4)"]');
    await click(vertex);
    expect(onLens).toHaveBeenCalledWith("geometry");
    await click(button(page, "Discover"));
    await click(button(page, "Structure studio"));
    expect(onExplore.mock.calls).toEqual([["discover"], ["studio"]]);
    await click(button(page, "Hide the wider ideas"));
    expect(page.querySelector(".nb-concept-map")).toBeNull();
  });
});

describe("the orbit composition", () => {
  it("sets the lens beside the summaries in a split whose share is kept", async () => {
    const exploration = { preview: null, previewError: null, ask: () => {}, keep: () => {}, settle: () => Promise.resolve(), animate: () => {}, animating: false };
    const view = baseView();
    const onSplitRatio = vi.fn();
    // The orbit row measures 800 pixels wide.
    const width = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth");
    Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get() { return this.dataset?.split === "orbit-work" ? 800 : 0; } });
    onTestFinished(() => width && Object.defineProperty(HTMLElement.prototype, "clientWidth", width));
    const page = await mount(
      <PolynomialStage
        controller={fakeController(view)}
        view={view}
        exploration={exploration}
        lens="graph"
        onLens={() => {}}
        graphMode="features"
        setGraphMode={() => {}}
        composition="orbit"
        splitRatio={(id) => (id === "orbit-work" ? 0.6 : undefined)}
        onSplitRatio={onSplitRatio}
      />,
    );
    const split = page.querySelector('[data-split="orbit-work"]');
    expect(split.querySelector(".nb-split-pane").style.flexBasis).toBe("480px");
    expect(split.textContent).toContain("Equivalent forms");
    const divider = split.querySelector('[role="separator"]');
    expect(divider.getAttribute("aria-label")).toContain("Graph");
    await act(async () => divider.dispatchEvent(new KeyboardEvent("keydown", { key: "Home", bubbles: true })));
    await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    // Home puts the lens at its minimum of 280 pixels.
    expect(onSplitRatio).toHaveBeenCalledWith("orbit-work", 280 / 800, true);
  });
});

const guide = {
  id: "g",
  anchor: { profile: { id: "polynomial-guide-v1" }, mathRevisionId: "m", snapshot: { result: quadratic } },
  result: {
    title: "Where the roots come from",
    profile: { id: "polynomial-guide-v1", version: 1 },
    steps: [
      { id: "s1", title: "Factor", explanation: "Write $p(x)$ as a product.", lens: "forms", cards: [{ status: "passed", label: "Factored", latex: "(x-2)(x-3)", prerequisites: ["a = 1"] }] },
      { id: "s2", title: "Read the roots", explanation: "Each factor vanishes once.", lens: "roots", cards: [] },
      { id: "s3", title: "Check", explanation: "Substitute.", cards: [] },
    ],
    cases: [{ id: "c1", label: "c = -5" }],
  },
};

describe("opening a guide", () => {
  it("settles the preview before fetching, then opens at the asked step, else the saved one, else the first", async () => {
    const order = [];
    const settle = vi.fn(async () => order.push("settle"));
    const table = [
      [{ stepId: "s3" }, null, "s3"],
      [{ stepId: null }, { guideId: "g", stepId: "s2", open: false }, "s2"],
      [{ stepId: "gone" }, { guideId: "other", stepId: "s2", open: true }, "s1"],
    ];
    for (const [asked, guideView, expected] of table) {
      const view = baseView({ guideView });
      const controller = fakeController(view, { open_guide: () => (order.push("fetch"), guide) });
      const opened = await openGuide({ controller, view, guideId: "g", stepId: asked.stepId, settle });
      expect(opened.step.id).toBe(expected);
      expect(controller.mutate).toHaveBeenCalledWith("set_guide_view", { guideId: "g", stepId: expected, open: true });
    }
    expect(order.slice(0, 2)).toEqual(["settle", "fetch"]);
    expect(guideStep(guide, "nope", "s2").id).toBe("s2");
  });

  it("a guide without prepared steps is not opened; a failed fetch rejects", async () => {
    const view = baseView();
    const empty = fakeController(view, { open_guide: () => ({ id: "g", diagnostic: { code: "guide_invalid", message: "The guide answer was not usable." } }) });
    const opened = await openGuide({ controller: empty, view, guideId: "g" });
    expect(opened.step).toBeNull();
    expect(empty.mutate).not.toHaveBeenCalled();
    const page = await mount(<GuideOpening opening={{ state: "empty", guide: opened.guide }} onReturn={() => {}} />);
    expect(page.textContent).toContain("The guide answer was not usable.");
    const plain = await mount(<GuideOpening opening={{ state: "empty", guide: { id: "g", result: { steps: [] } } }} onReturn={() => {}} />);
    expect(plain.textContent).toContain("This guide has no prepared steps. Request a new attempt when ready.");
    await expect(openGuide({ controller: fakeController(view), view, guideId: "g" })).rejects.toMatchObject({ code: "unknown_command" });
    const onReturn = vi.fn();
    const failed = await mount(<GuideOpening opening={{ state: "failed", error: { message: "Gone." } }} onReturn={onReturn} />);
    expect(failed.textContent).toContain("This guide could not be opened.");
    await click(button(failed, "Return to notebook"));
    expect(onReturn).toHaveBeenCalled();
  });

  it("the viewer shows the step's lens and conditions, and asking about a step attaches it", async () => {
    const view = baseView({ guideView: { guideId: "g", stepId: "s1", open: true } });
    const controller = fakeController(view);
    const onAsk = vi.fn();
    const page = await mount(<GuideStage controller={controller} view={view} initialGuide={guide} onAsk={onAsk} />);
    // The guide came with the opening: no second fetch.
    expect(controller.read).not.toHaveBeenCalled();
    expect(page.querySelector('[role="tab"][aria-selected="true"]').textContent).toBe("Forms");
    expect(page.textContent).toContain("FACTORED · SEE THE ROOTS");
    expect(page.textContent).toContain("Conditions and evidence");
    expect(page.textContent).toContain("a = 1");
    await click([...page.querySelectorAll('[role="tab"]')].find((tab) => tab.textContent === "Roots"));
    expect(page.textContent).toContain("SOLUTIONS TO p(x) = 0");
    await click(button(page, "Ask about this step"));
    expect(onAsk).toHaveBeenCalledWith({ kind: "guideStep", title: "Factor", profile: "polynomial-guide-v1", record: { kind: "guideStep", guideId: "g", stepId: "s1" } });
  });
});

describe("the conversation's actions", () => {
  const messages = [
    { id: "q1", role: "user", text: "Guide me", status: "complete", requestId: "g1", mathRevisionId: "m", createdAt: "1" },
    { id: "a1", role: "tutor", text: "", status: "pending", requestId: "g1", mathRevisionId: "m", createdAt: "2" },
    { id: "q2", role: "user", text: "Why?", status: "complete", requestId: "g2", mathRevisionId: "m", createdAt: "3" },
    { id: "a2", role: "tutor", text: "", status: "complete", requestId: "g2", mathRevisionId: "m", createdAt: "4" },
    { id: "q3", role: "user", text: "And this step?", status: "complete", requestId: "t3", mathRevisionId: "old", createdAt: "5", questionContext: { kind: "guideStep", guideId: "g2", stepId: "s2" } },
    { id: "a3", role: "tutor", text: "Because $x=2$.", status: "complete", requestId: "t3", mathRevisionId: "old", createdAt: "6", questionContext: { kind: "guideStep", guideId: "g2", stepId: "s2" } },
  ];
  const guides = [
    { id: "g1", title: null, status: "pending", checkStatus: null, mathRevisionId: "m", diagnostic: null },
    { id: "g2", title: "Where the roots come from", status: "complete", checkStatus: "passed", mathRevisionId: "m", diagnostic: { code: "guide_partial", message: "One case could not be checked." } },
  ];

  it("guides preparing, waiting to save, opened and tried again; a step and a revision opened from a message", async () => {
    const view = baseView({ messages, guides });
    const controller = fakeController(view);
    const onOpenGuide = vi.fn();
    const onInspect = vi.fn();
    const page = await mount(<Conversation controller={controller} view={view} tutor={null} onOpenGuide={onOpenGuide} onInspect={onInspect} />);
    expect(page.textContent).toContain("Preparing your guide…");
    expect(page.textContent).toContain("One case could not be checked.");
    // Only a guide with a check status opens; a pending one cannot be retried.
    const opens = [...page.querySelectorAll("button")].filter((b) => b.textContent === "Open guide");
    expect(opens).toHaveLength(1);
    await click(opens[0]);
    expect(onOpenGuide).toHaveBeenCalledWith("g2");
    const retries = [...page.querySelectorAll("button")].filter((b) => b.textContent === "Try guide again");
    expect(retries).toHaveLength(1);
    await click(retries[0]);
    expect(controller.mutate).toHaveBeenCalledWith("retry_guide", { guideId: "g2" });
    await click(button(page, "View guide step"));
    expect(onOpenGuide).toHaveBeenCalledWith("g2", "s2");
    const contexts = [...page.querySelectorAll("button")].filter((b) => b.textContent === "View mathematical context");
    expect(contexts).toHaveLength(3);
    await click(contexts[2]);
    expect(onInspect).toHaveBeenCalledWith({ id: "old" });

    const waiting = await mount(
      <Conversation controller={controller} view={view} tutor={null} activity={{ guideId: "g1", notebookId: "n", status: "waiting_to_save" }} onOpenGuide={onOpenGuide} />,
    );
    expect(waiting.textContent).toContain("Guide received · waiting to save");
  });

  it("a running response about another revision says so", async () => {
    const view = baseView();
    const page = await mount(<Conversation controller={fakeController(view)} view={view} tutor={{ requestId: "t", notebookId: "n", mathRevisionId: "old", text: "" }} />);
    expect(page.textContent).toContain("About an earlier mathematical revision");
    expect(page.textContent).toContain("Companion is thinking");
    const current = await mount(<Conversation controller={fakeController(view)} view={view} tutor={{ requestId: "t", notebookId: "n", mathRevisionId: "m", text: "" }} />);
    expect(current.textContent).not.toContain("About an earlier mathematical revision");
  });
});

describe("the composer", () => {
  const providers = { tutorAvailable: true };

  it("Use current selection attaches the selected item, and is offered only while the attached context differs", async () => {
    const view = baseView({
      mathDocument: {
        document: { id: "doc", items: [], workingStepIds: [] },
        items: [{ itemId: "a", versionId: "va", kind: "scalar", authoredText: "x + 1 = 3", contextVersionId: "ca" }],
        selectedItemId: "a",
      },
    });
    const onContext = vi.fn();
    const page = await mount(<Composer controller={fakeController(view)} view={view} state={{ providers }} context={null} onContext={onContext} />);
    expect(page.textContent).toContain("General discussion · no item attached");
    await click(button(page, "Use current selection"));
    const chosen = onContext.mock.calls[0][0];
    expect(chosen.record).toEqual({ kind: "item", itemRef: { itemId: "a", versionId: "va" }, contextVersionId: "ca" });
    // The same context with its keys in another order is not different.
    const same = { kind: "item", text: "x + 1 = 3", record: { contextVersionId: "ca", itemRef: { versionId: "va", itemId: "a" }, kind: "item" } };
    const attached = await mount(<Composer controller={fakeController(view)} view={view} state={{ providers }} context={same} onContext={onContext} />);
    expect(attached.textContent).toContain("Question about:saved mathematical item");
    expect(button(attached, "Use current selection")).toBeUndefined();
    const other = { kind: "workingStep", text: "x = 2", record: { kind: "workingStep", stepId: "w" } };
    expect(button(await mount(<Composer controller={fakeController(view)} view={view} state={{ providers }} context={other} onContext={onContext} />), "Use current selection")).toBeDefined();
  });

  it("a question restored with the notebook stays about its saved record, labelled from a read of it", async () => {
    function Restored({ controller, view }) {
      const context = useSavedQuestionContext(controller, view);
      return <Composer controller={controller} view={view} state={{ providers }} context={context} />;
    }
    const table = [
      [{ kind: "item", itemRef: { itemId: "a", versionId: "va" }, contextVersionId: "ca" }, "read_math_item", { versionId: "va" }, { item: { authoredText: "x + 1 = 3" } }, "saved mathematical itemx + 1 = 3"],
      [{ kind: "workingStep", stepId: "w1" }, "read_working_step", { stepId: "w1" }, { conclusion: { authoredText: "x = 2" } }, "saved working stepx = 2"],
      [{ kind: "sourceReading", passages: [{ pageVersionId: "p", readingVersionId: "r1", start: 0, end: 1 }] }, "read_page_reading", { readingId: "r1" }, { text: "2x = 4" }, "saved page reading2x = 4"],
    ];
    for (const [context, command, args, answer, shown] of table) {
      const view = baseView({ questionDraft: { id: "q", text: "Why?", context } });
      const controller = fakeController(view, { [command]: () => answer });
      const page = await mount(<Restored controller={controller} view={view} />);
      await flush();
      expect(controller.read).toHaveBeenCalledWith(command, { notebookId: "n", ...args });
      expect(page.querySelector(".nb-question-context").textContent).toContain(`Question about:${shown}`);
    }
    // An unreadable record still names its kind; the current notebook needs no label.
    const gone = baseView({ questionDraft: { id: "q", text: "", context: { kind: "workingStep", stepId: "gone" } } });
    expect((await mount(<Restored controller={fakeController(gone)} view={gone} />)).textContent).toContain("Question about:saved working step");
    const current = baseView({ questionDraft: { id: "q", text: "" } });
    expect((await mount(<Restored controller={fakeController(current)} view={current} />)).querySelector(".nb-question-context")).toBeNull();
  });

  it("a question about a guide step names it, keeps the revision for a polynomial guide and returns to current mathematics", async () => {
    const view = baseView();
    const table = [
      ["polynomial-guide-v1", "m"],
      ["finite-data-v1", null],
    ];
    for (const [profile, revision] of table) {
      const { controller, sent } = await questionController(view);
      const onContext = vi.fn();
      const context = { kind: "guideStep", title: "Factor", profile, record: { kind: "guideStep", guideId: "g", stepId: "s1" } };
      const page = await mount(<Composer controller={controller} view={controller.view()} state={{ providers }} context={context} onContext={onContext} />);
      expect(page.textContent).toContain("Question about step:Factor");
      await type(page.querySelector("#nb-question"), "Why a product?");
      await click(button(page, "Send question"));
      await flush();
      // One save, sent at once rather than after the pause, then the request.
      expect(sent).toEqual([
        ["save_question_draft", { text: "Why a product?", context: context.record, baseDraftId: null }],
        ["ask_tutor", { questionDraftVersionId: "qd4", mathRevisionId: revision }],
      ]);
      expect(page.querySelector("#nb-question").value).toBe("");
      await click(button(page, "Return to current mathematics"));
      expect(onContext).toHaveBeenCalledWith(null);
      controller.stop();
    }
    const untitled = await mount(<Composer controller={fakeController(view)} view={view} state={{ providers }} context={{ kind: "guideStep", title: null, record: { kind: "guideStep" } }} />);
    expect(untitled.textContent).toContain("Question about step:Saved guide step");
  });

  it("a typed question is saved after a pause with its context and outlives the composer", async () => {
    const { controller, sent, pause } = await questionController(baseView());
    const record = { kind: "workingStep", stepId: "w" };
    const context = { kind: "workingStep", text: "x = 2", record };
    const page = await mount(<Composer key="n" controller={controller} view={controller.view()} state={{ providers }} context={context} />);
    await type(page.querySelector("#nb-question"), "Why x = 2?");
    expect(sent).toEqual([]);
    await pause(DRAFT_DELAY_MS);
    expect(sent).toEqual([["save_question_draft", { text: "Why x = 2?", context: record, baseDraftId: null }]]);

    // Another context chosen for the typed question is saved with it.
    await act(async () => root.render(<Composer key="n" controller={controller} view={controller.view()} state={{ providers }} context={null} />));
    await pause(DRAFT_DELAY_MS);
    expect(sent.at(-1)).toEqual(["save_question_draft", { text: "Why x = 2?", context: { kind: "current" }, baseDraftId: "qd4" }]);
    await type(page.querySelector("#nb-question"), "Why x = 2? And 3?");
    act(() => root.unmount());
    root = null;
    // Closing the window settles the input: the newer text is saved at once.
    await controller.flushPending();
    expect(sent.at(-1)).toEqual(["save_question_draft", { text: "Why x = 2? And 3?", context: { kind: "current" }, baseDraftId: "qd5" }]);
    expect(sent).toHaveLength(3);
    const again = await mount(<Composer key="n" controller={controller} view={controller.view()} state={{ providers }} context={null} />);
    expect(again.querySelector("#nb-question").value).toBe("Why x = 2? And 3?");
    controller.stop();
  });

  it("names a guide of this notebook at work and a response in another, with their actions", async () => {
    const view = baseView();
    const controller = fakeController(view, { retry_guide_result_save: () => null });
    const preparing = await mount(<Composer controller={controller} view={view} state={{ providers, globalTutor: { requestId: "g", guideId: "g", notebookId: "n", status: "pending" } }} />);
    expect(preparing.textContent).toContain("Preparing your guide");
    await click(button(preparing, "Stop guide"));
    expect(controller.cancel).toHaveBeenCalledWith("g", "n");

    const waiting = await mount(<Composer controller={controller} view={view} state={{ providers, globalTutor: { requestId: "g", guideId: "g", notebookId: "n", status: "waiting_to_save" } }} />);
    expect(waiting.textContent).toContain("Guide received · waiting to save");
    await click(button(waiting, "Retry saving"));
    await flush();
    expect(controller.read).toHaveBeenCalledWith("retry_guide_result_save", { notebookId: "n", guideId: "g", requestId: "g" });
    expect(controller.refreshActivity).toHaveBeenCalled();

    const onOpenNotebook = vi.fn();
    const elsewhere = await mount(
      <Composer controller={controller} view={view} state={{ providers, globalTutor: { requestId: "t9", notebookId: "n2", title: "Squares", status: "pending" } }} onOpenNotebook={onOpenNotebook} />,
    );
    expect(elsewhere.textContent).toContain("Responding in “Squares”");
    await click(button(elsewhere, "Open investigation"));
    expect(onOpenNotebook).toHaveBeenCalledWith("n2");
    await click(button(elsewhere, "Stop response"));
    expect(controller.cancel).toHaveBeenCalledWith("t9", "n2");
  });
});

describe("the source column", () => {
  // The page-source controller of the interface, over the fake notebook controller.
  const withPages = (controller, element) => {
    const notebooks = { ...controller, getState: () => ({ currentId: "n" }), mutateFor: (_id, ...rest) => controller.mutate(...rest) };
    const pages = new PageSourceController({ invoke: controller.read, notebooks, words: pageWords.useSourcePagesWords });
    return <PageSourceContext.Provider value={pages}>{element}</PageSourceContext.Provider>;
  };
  const pages = (review) => ({
    collectionId: "pc",
    retainedBytes: 10,
    entries: [
      { pageId: "p1", pageVersionId: "v1", name: "IMG_1.jpg", readingId: "rd1", extraction: null, quarterTurns: 0 },
      { pageId: "p2", pageVersionId: "v2", name: "IMG_2.jpg", readingId: null, extraction: null, quarterTurns: 0 },
    ],
    review: { id: "r1", selectedPageId: null, sourceMode: "writing", interpretationMode: "mathematics", passages: [], ...review },
  });

  it("tabs between the writing and the pages, saved in the page review state", async () => {
    const view = baseView({ pages: pages() });
    const controller = fakeController(view);
    const draw = (mode) => (mode === "pages" ? <SourcePages controller={controller} view={view} /> : <p>ink</p>);
    const page = await mount(withPages(controller, <SourceModeTabs controller={controller} view={view}>{draw}</SourceModeTabs>));
    const tabs = [...page.querySelectorAll('[role="tab"]')];
    expect(tabs.map((tab) => tab.textContent)).toEqual(["Writing", "Pages · 2"]);
    expect(page.textContent).toContain("ink");
    await click(tabs[1]);
    expect(controller.mutate).toHaveBeenCalledWith("save_page_review_state", { patch: { sourceMode: "pages" } });
    expect(page.textContent).toContain("Page 1 · IMG_1.jpgReading saved");
    expect(page.textContent).toContain("Page 2 · IMG_2.jpgOriginal saved");
    await click(button(page, "View page 2: IMG_2.jpg"));
    expect(controller.mutate).toHaveBeenCalledWith("save_page_review_state", { patch: { selectedPageId: "p2" } });
    // A notebook whose view has no page state shows its writing alone.
    const bare = await mount(<SourceModeTabs controller={controller} view={baseView()}>{draw}</SourceModeTabs>);
    expect(bare.querySelector('[role="tab"]')).toBeNull();
    expect(bare.textContent).toBe("ink");
  });

  it("the reading tab shows the chosen page's saved reading as plain text", async () => {
    const view = baseView({ pages: pages({ selectedPageId: "p1", interpretationMode: "reading" }) });
    const controller = fakeController(view, { read_page_reading: () => ({ id: "rd1", text: "<b>x</b> = 2" }) });
    const page = await mount(
      withPages(
        controller,
        <SourceInterpretationTabs controller={controller} view={view}>
          <p>maths</p>
        </SourceInterpretationTabs>,
      ),
    );
    expect(controller.read).toHaveBeenCalledWith("read_page_reading", { notebookId: "n", readingId: "rd1" });
    expect(page.querySelector("b")).toBeNull();
    expect(page.querySelector("#nb-page-reading").value).toBe("<b>x</b> = 2");
    await click([...page.querySelectorAll('[role="tab"]')].find((tab) => tab.textContent === "Mathematics"));
    expect(controller.mutate).toHaveBeenCalledWith("save_page_review_state", { patch: { interpretationMode: "mathematics" } });
    expect(page.textContent).toContain("maths");
    const unread = baseView({ pages: pages({ selectedPageId: "p2", interpretationMode: "reading" }) });
    const other = fakeController(unread);
    const none = await mount(withPages(other, <SourceInterpretationTabs controller={other} view={unread}>{null}</SourceInterpretationTabs>));
    expect(none.querySelector("#nb-page-reading").placeholder).toBe("This page has no reading yet. Extract it, or type what the page says.");
  });
});
