// The notebook controller over a scripted native side: draft saving after a
// pause, and the ordering of service events.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BUSY_RETRY_MS, DRAFT_DELAY_MS, NotebookController } from "../src/notebook/controller.js";

function view(revision, draft = { id: "d0", text: "" }) {
  return {
    notebook: { id: "n1", title: "T", revision, updatedAt: "2026-01-01T00:00:00Z" },
    sourceRevision: { id: "s", activeStrokeIds: [] },
    strokes: [],
    draft,
    draftExpression: draft.text,
  };
}

function scripted() {
  let revision = 1;
  let draft = { id: "d0", text: "" };
  const sent = [];
  const gates = [];
  let n = 0;
  const invoke = vi.fn(async (command, args) => {
    if (command === "open_notebook") return view(revision, draft);
    if (command === "list_notebooks") return [];
    if (command === "save_expression_draft") {
      sent.push(args);
      // Each save waits until the test lets it through.
      await new Promise((resolve) => gates.push(resolve));
      revision += 1;
      draft = { id: `d${revision}`, text: args.payload.expression };
      return view(revision, draft);
    }
    throw { code: "unknown_command", message: "This notebook command is unavailable." };
  });
  const controller = new NotebookController({ invoke, uuid: () => `u${++n}` });
  return { controller, sent, gates, invoke };
}

const flush = async () => {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
};

describe("draft saving", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("two quick edits send one save; an edit while it is in flight sends a second save after it", async () => {
    const { controller, sent, gates } = scripted();
    await controller.open("n1");
    controller.editExpression("x");
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS / 2);
    controller.editExpression("x^2");
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS);
    await flush();
    expect(sent.map((args) => args.payload.expression)).toEqual(["x^2"]);
    expect(sent[0].payload.baseDraftId).toBe("d0");

    controller.editExpression("x^2 - 5x");
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS);
    await flush();
    // Still one: the second waits behind the first in the queue.
    expect(sent).toHaveLength(1);
    gates.shift()();
    await vi.advanceTimersByTimeAsync(0);
    await flush();
    expect(sent.map((args) => args.payload.expression)).toEqual(["x^2", "x^2 - 5x"]);
    expect(sent[1].expectedRevision).toBe(2);
    gates.shift()();
    await vi.advanceTimersByTimeAsync(0);
    await flush();
    expect(controller.expressionDraft().text).toBe("x^2 - 5x");
    expect(controller.expressionDraft().dirty).toBe(false);
  });

  it("mutating with no notebook fails with the words for it", async () => {
    const { controller } = scripted();
    await expect(controller.mutate("clear_thought", {})).rejects.toMatchObject({ message: "Begin an investigation first." });
  });
});

describe("the question draft", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // The store's answer to a question saved: the mutation record with the new
  // version (its context left out when it is the current mathematics).
  function questions() {
    let revision = 1;
    let question = { id: "q0", notebookId: "n1", parentId: null, text: "" };
    const sent = [];
    const invoke = vi.fn(async (command, args) => {
      if (command === "open_notebook") return { ...view(revision), questionDraft: question };
      if (command !== "save_question_draft") throw { code: "unknown_command", message: "This notebook command is unavailable." };
      sent.push(args.payload);
      const baseRevision = revision;
      revision += 1;
      const { context, text } = args.payload;
      question = { id: `q${revision}`, notebookId: "n1", parentId: question.id, text, ...(context && context.kind !== "current" ? { context } : {}) };
      return { kind: "notebookMutation", version: 1, commandId: args.commandId, baseRevision, notebook: view(revision).notebook, changes: { questionDraft: question, editing: { headActionId: null, undo: null, redo: null } } };
    });
    let n = 0;
    return { controller: new NotebookController({ invoke, uuid: () => `u${++n}` }), sent };
  }

  const item = { kind: "item", itemRef: { itemId: "a", versionId: "va" }, contextVersionId: "ca" };

  it("is saved with its context after a pause, and a settling flush sends the newer text at once", async () => {
    const { controller, sent } = questions();
    await controller.open("n1");
    controller.editQuestion("Why", item);
    controller.editQuestion("Why?", item);
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS - 1);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await controller.queue.idle();
    expect(sent).toEqual([{ text: "Why?", context: item, baseDraftId: "q0" }]);
    expect(controller.questionDraft()).toMatchObject({ text: "Why?", context: item, dirty: false, baseDraftId: "q2" });

    controller.editQuestion("Why? And how?");
    await controller.flushPending();
    expect(sent.at(-1)).toEqual({ text: "Why? And how?", context: item, baseDraftId: "q2" });
    expect(controller.view().questionDraft).toMatchObject({ id: "q3", text: "Why? And how?", context: item });

    controller.editQuestion("About the notebook", null);
    await controller.flushDrafts();
    expect(sent.at(-1)).toEqual({ text: "About the notebook", context: { kind: "current" }, baseDraftId: "q3" });
    expect(controller.questionDraft()).toMatchObject({ context: { kind: "current" }, dirty: false });
  });
});

describe("saving, as the screens see it", () => {
  it("a command shows Saving from the press on, and its answer ends it in the same change, with no change after", async () => {
    const { controller, gates } = scripted();
    await controller.open("n1");
    const seen = [];
    controller.subscribe(() => seen.push({ saving: controller.getState().saving, revision: controller.view()?.notebook.revision }));
    const saved = controller.mutate("save_expression_draft", { expression: "x^2", intent: "user-edit" });
    // The job's start is told once the calling script has run, before any frame.
    expect(seen).toEqual([]);
    await Promise.resolve();
    expect(seen).toEqual([{ saving: true, revision: 1 }]);
    gates.shift()();
    await saved;
    await flush();
    // The answer is drawn with Saving gone; the job's end changes nothing more.
    expect(seen).toEqual([
      { saving: true, revision: 1 },
      { saving: false, revision: 2 },
    ]);
  });

  it("a job waiting behind the answered one keeps Saving on until its own answer", async () => {
    const { controller, gates } = scripted();
    await controller.open("n1");
    const first = controller.mutate("save_expression_draft", { expression: "x", intent: "user-edit" });
    const second = controller.mutate("save_expression_draft", { expression: "x^2", intent: "user-edit" });
    await flush();
    gates.shift()();
    await first;
    await flush();
    expect(controller.getState().saving).toBe(true);
    gates.shift()();
    await second;
    await flush();
    expect(controller.getState().saving).toBe(false);
  });
});

describe("service events", () => {
  it("a tutor delta of another request does not change the running text", () => {
    const { controller } = scripted();
    controller.onEvent({ kind: "tutorStarted", notebookId: "n1", requestId: "r1" });
    controller.onEvent({ kind: "tutorDelta", notebookId: "n1", requestId: "r1", delta: "Look " });
    controller.onEvent({ kind: "tutorDelta", notebookId: "n1", requestId: "r2", delta: "elsewhere" });
    controller.onEvent({ kind: "tutorDelta", notebookId: "n1", requestId: "r1", delta: "here." });
    expect(controller.getState().tutor.text).toBe("Look here.");
  });

  it("guide events: an equal sequence is dropped; after a terminal event only guideSaved counts", () => {
    const { controller } = scripted();
    const refresh = vi.spyOn(controller, "refresh").mockResolvedValue(null);
    const event = (kind, sequence) => controller.onEvent({ kind, notebookId: "n1", requestId: "g", sequence });
    event("guideStep", 1);
    event("guideStep", 1);
    event("guideComplete", 2);
    event("guideStep", 3);
    event("guideSaved", 4);
    expect(refresh).toHaveBeenCalledTimes(3);
  });

  it("a failed save of trials goes to the screens listening for it, not to the notebook's alert", async () => {
    const { controller } = scripted();
    await controller.open("n1");
    const heard = [];
    const stop = controller.onTrialsFailed((event) => heard.push(event));
    controller.onEvent({ kind: "probabilityTrialsFailed", notebookId: "n1", requestId: "run-1", error: { message: "Full." } });
    stop();
    controller.onEvent({ kind: "probabilityTrialsFailed", notebookId: "n1", requestId: "run-2", error: { message: "Full." } });
    expect(heard).toEqual([{ kind: "probabilityTrialsFailed", notebookId: "n1", requestId: "run-1", error: { message: "Full." } }]);
    expect(controller.getState().error).toBeNull();
  });

  it("a failed request of the current notebook is shown; one without an error gets the general words", async () => {
    const { controller } = scripted();
    await controller.open("n1");
    controller.onEvent({ kind: "requestFailed", notebookId: "n1", requestId: "r9" });
    expect(controller.getState().error.message).toBe("The provider request failed. You can try again when ready.");
  });
});

describe("interpretation of writing", () => {
  function recognizing() {
    let revision = 1;
    let candidate = null;
    let draft = { id: "d0", text: "", origin: { kind: "typed" } };
    let requests = 0;
    const sent = [];
    const answers = [];
    const invoke = vi.fn(async (command, args) => {
      if (command === "provider_status") return { recognitionAvailable: true, tutorAvailable: false, tutorModel: "" };
      if (command === "open_notebook") {
        return { ...view(revision, draft), sourceRevision: { id: "s1", activeStrokeIds: ["a"] }, strokes: [{ id: "a", samples: [] }], candidate };
      }
      sent.push({ command, ...args });
      if (command === "recognize_source") {
        // The admitted change, with the request id beside it.
        const requestId = `r${++requests}`;
        if (held) await new Promise((resolve) => answers.push(resolve));
        const baseRevision = revision;
        revision += 1;
        const attempt = { requestId, sourceRevisionId: "s1", status: "pending", error: null };
        return {
          admission: {
            kind: "notebookMutation",
            version: 1,
            commandId: args.commandId,
            baseRevision,
            notebook: view(revision).notebook,
            changes: {
              source: { revision: { id: "s1", activeStrokeIds: ["a"] }, addedStrokes: [], candidate, recognition: { currentSourceAttempt: attempt, activeAttempt: attempt } },
              paperExtent: { width: 300, height: 280 },
            },
          },
          requestId,
        };
      }
      if (command === "save_expression_draft") {
        revision += 1;
        draft = { id: `d${revision}`, text: args.payload.expression, origin: { kind: "ink", corrected: false } };
        return { ...view(revision, draft), sourceRevision: { id: "s1", activeStrokeIds: ["a"] }, candidate };
      }
      return [];
    });
    const controller = new NotebookController({ invoke, uuid: () => crypto.randomUUID() });
    let held = false;
    return { controller, sent, answers, hold: () => (held = true), setCandidate: (next) => (candidate = next) };
  }

  const running = (controller) => controller.interpretation.get("n1")?.running ?? null;
  const failed = { code: "provider_error", message: "The handwriting service could not read this page." };

  it("an attempt takes its id from the answer and ends at its terminal event; the learner can then ask again", async () => {
    const { controller, sent } = recognizing();
    const asked = () => sent.filter((item) => item.command === "recognize_source").length;
    await controller.start();
    await controller.open("n1");
    await controller.recognize("n1", true);
    expect(running(controller)).toEqual({ requestId: "r1", sourceRevisionId: "s1" });
    controller.onEvent({ kind: "recognitionStarted", notebookId: "n1", requestId: "r1", sourceRevisionId: "s1", mathRevisionId: null });
    controller.onEvent({ kind: "requestFailed", notebookId: "n1", requestId: "r1", sourceRevisionId: "s1", mathRevisionId: null, error: failed });
    expect(running(controller)).toBeNull();
    expect(controller.getState().error).toEqual(failed);
    await controller.recognize("n1", true);
    expect(asked()).toBe(2);
    expect(running(controller)).toEqual({ requestId: "r2", sourceRevisionId: "s1" });
    controller.stop();
  });

  it("an attempt whose events come before its answer learns its id from them and ends with the answer", async () => {
    const { controller, answers, hold } = recognizing();
    await controller.start();
    await controller.open("n1");
    hold();
    const asked = controller.recognize("n1", true);
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    expect(running(controller).requestId).toBe("starting");
    controller.onEvent({ kind: "recognitionStarted", notebookId: "n1", requestId: "r1", sourceRevisionId: "s1", mathRevisionId: null });
    // Stoppable from here on.
    expect(running(controller)).toEqual({ requestId: "r1", sourceRevisionId: "s1" });
    controller.onEvent({ kind: "requestFailed", notebookId: "n1", requestId: "r1", sourceRevisionId: "s1", mathRevisionId: null, error: failed });
    expect(running(controller)).toBeNull();
    answers.shift()();
    await asked;
    expect(running(controller)).toBeNull();

    // Without the started event, the answer of an attempt already ended ends it at once.
    const asked2 = controller.recognize("n1", true);
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    controller.onEvent({ kind: "requestFailed", notebookId: "n1", requestId: "r2", sourceRevisionId: "s1", mathRevisionId: null, error: failed });
    expect(running(controller).requestId).toBe("starting");
    answers.shift()();
    await asked2;
    expect(running(controller)).toBeNull();
    controller.stop();
  });

  it("a candidate for the current writing becomes the draft only when the learner has not typed", async () => {
    for (const typed of [false, true]) {
      const { controller, sent, setCandidate } = recognizing();
      await controller.start();
      await controller.open("n1");
      await controller.recognize("n1", true);
      if (typed) controller.editExpression("my own");
      setCandidate({ id: "c1", sourceRevisionId: "s1", status: "ready", latex: "x^2" });
      controller.onEvent({ kind: "recognitionComplete", notebookId: "n1", requestId: "r1" });
      await vi.waitFor(() => expect(controller.view("n1").candidate).not.toBeNull());
      await controller.queue.idle();
      const adopted = sent.filter((item) => item.payload?.intent === "adopt-candidate");
      expect(adopted.length).toBe(typed ? 0 : 1);
      controller.stop();
    }
  });
});

describe("reads while the computation permits are taken", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const busy = { code: "computation_busy", message: "Mathematical review is busy. Your input remains available." };

  it("asks a read refused as busy again after a pause, and answers what it then gets", async () => {
    let asked = 0;
    const invoke = vi.fn(async () => {
      asked += 1;
      if (asked < 3) throw busy;
      return { summary: "ok" };
    });
    const controller = new NotebookController({ invoke, uuid: () => "u" });
    const answer = controller.read("review_algebra_scope", { notebookId: "n1" });
    await vi.advanceTimersByTimeAsync(BUSY_RETRY_MS[0] + BUSY_RETRY_MS[1]);
    await expect(answer).resolves.toEqual({ summary: "ok" });
    expect(invoke).toHaveBeenCalledTimes(3);
  });

  it("asks nothing again once the controller has stopped during the pause", async () => {
    const invoke = vi.fn(async () => {
      throw busy;
    });
    const controller = new NotebookController({ invoke, uuid: () => "u" });
    const settled = controller.read("review_algebra_scope", {}).catch((error) => error);
    controller.stop();
    await vi.advanceTimersByTimeAsync(BUSY_RETRY_MS.reduce((a, b) => a + b, 0));
    expect(await settled).toBe(busy);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it("shows the failure once the pauses are spent, and never asks again after any other failure", async () => {
    const always = vi.fn(async () => {
      throw busy;
    });
    const controller = new NotebookController({ invoke: always, uuid: () => "u" });
    const answer = controller.read("review_algebra_scope", {});
    const settled = answer.catch((error) => error);
    await vi.advanceTimersByTimeAsync(BUSY_RETRY_MS.reduce((a, b) => a + b, 0));
    expect(await settled).toBe(busy);
    expect(always).toHaveBeenCalledTimes(BUSY_RETRY_MS.length + 1);

    const refused = vi.fn(async () => {
      throw { code: "invalid_request", message: "Choose a group." };
    });
    const other = new NotebookController({ invoke: refused, uuid: () => "u" });
    await expect(other.read("review_algebra_scope", {})).rejects.toMatchObject({ code: "invalid_request" });
    expect(refused).toHaveBeenCalledTimes(1);
  });
});

describe("a change the service refuses as busy", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const busy = { code: "computation_busy", message: "Mathematical review is busy. Your input remains available." };

  // Refused as busy `refusals` times, then applied.
  function refusing(refusals) {
    let revision = 1;
    const invoke = vi.fn(async (command) => {
      if (command === "open_notebook") return view(revision);
      if (command === "list_notebooks") return [];
      if (command !== "set_parameter") throw { code: "unknown_command", message: "This notebook command is unavailable." };
      if (refusals-- > 0) throw busy;
      revision += 1;
      return view(revision);
    });
    return { invoke, controller: new NotebookController({ invoke, uuid: () => "u" }) };
  }
  const sets = (invoke) => invoke.mock.calls.filter(([command]) => command === "set_parameter").length;

  it("is asked again after the pauses of a busy read when the caller asks for it, its failure shown only once they are spent", async () => {
    const { invoke, controller } = refusing(2);
    await controller.open("n1");
    const kept = controller.mutate("set_parameter", { parameter: { numerator: "4", denominator: "1" } }, { askAgainWhenBusy: true });
    await vi.advanceTimersByTimeAsync(BUSY_RETRY_MS[0]);
    expect(sets(invoke)).toBe(2);
    expect(controller.getState().error).toBe(null);
    await vi.advanceTimersByTimeAsync(BUSY_RETRY_MS[1]);
    await expect(kept).resolves.toBeTruthy();
    expect(sets(invoke)).toBe(3);
    expect(controller.view().notebook.revision).toBe(2);
    expect(controller.getState().error).toBe(null);

    const spent = refusing(BUSY_RETRY_MS.length + 1);
    await spent.controller.open("n1");
    const failed = spent.controller.mutate("set_parameter", {}, { askAgainWhenBusy: true }).catch((error) => error);
    await vi.advanceTimersByTimeAsync(BUSY_RETRY_MS.reduce((a, b) => a + b, 0));
    expect(await failed).toBe(busy);
    expect(sets(spent.invoke)).toBe(BUSY_RETRY_MS.length + 1);
    expect(spent.controller.getState().error).toBe(busy);
  });

  it("fails at once otherwise", async () => {
    const { invoke, controller } = refusing(1);
    await controller.open("n1");
    expect(await controller.mutate("set_parameter", {}).catch((error) => error)).toBe(busy);
    expect(sets(invoke)).toBe(1);
    expect(controller.getState().error).toBe(busy);
  });
});

// The app stops its controller and starts it again whenever a module still
// loading hides it for a moment; the controller then goes on as before.
describe("a controller stopped and started again", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("asks a busy read again and saves the draft that fell due while it was stopped", async () => {
    const { controller, sent, gates, invoke } = scripted();
    await controller.start();
    await controller.open("n1");
    controller.editExpression("x + 1");
    controller.stop();
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS * 2);
    expect(sent).toHaveLength(0);
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    await flush();
    expect(sent.map((args) => args.payload.expression)).toEqual(["x + 1"]);
    gates.shift()();
    await vi.advanceTimersByTimeAsync(0);
    await flush();
    expect(controller.expressionDraft().dirty).toBe(false);

    let refusals = 1;
    invoke.mockImplementation(async (command) => {
      if (command !== "read_geometry_construction") return [];
      if (refusals-- > 0) throw { code: "computation_busy", message: "Mathematical review is busy. Your input remains available." };
      return { objects: [] };
    });
    const answer = controller.read("read_geometry_construction", { notebookId: "n1" });
    await vi.advanceTimersByTimeAsync(BUSY_RETRY_MS[0]);
    await expect(answer).resolves.toEqual({ objects: [] });
    controller.stop();
  });
});
