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
    const sent = [];
    const invoke = vi.fn(async (command, args) => {
      if (command === "provider_status") return { recognitionAvailable: true, tutorAvailable: false, tutorModel: "" };
      if (command === "open_notebook") {
        return { ...view(revision, draft), sourceRevision: { id: "s1", activeStrokeIds: ["a"] }, strokes: [{ id: "a", samples: [] }], candidate };
      }
      sent.push({ command, ...args });
      if (command === "recognize_source") return { requestId: "r1" };
      if (command === "save_expression_draft") {
        revision += 1;
        draft = { id: `d${revision}`, text: args.payload.expression, origin: { kind: "ink", corrected: false } };
        return { ...view(revision, draft), sourceRevision: { id: "s1", activeStrokeIds: ["a"] }, candidate };
      }
      return [];
    });
    const controller = new NotebookController({ invoke, uuid: () => crypto.randomUUID() });
    return { controller, sent, setCandidate: (next) => (candidate = next) };
  }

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
