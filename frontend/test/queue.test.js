// The mutation queue: envelopes, conflict retries, retained failures,
// remembered answers and replaced bodies, against a scripted native side.
import { describe, expect, it } from "vitest";

import { completePayload, isRetained, MutationQueue, REMEMBERED_ANSWERS } from "../src/notebook/queue.js";

const conflict = { code: "revision_conflict", message: "The notebook changed." };

// A native side that holds one notebook's revision and applies commands whose
// expected revision matches, answering a scripted failure first when given.
function fakeNative({ failures = [] } = {}) {
  const state = { revision: 3, applied: [], sent: [], receipts: new Map() };
  const script = [...failures];
  const owner = {
    views: new Map([["n1", { notebook: { id: "n1", revision: 3 }, sourceRevision: { activeStrokeIds: ["a"] }, draft: { id: "d1" } }]]),
    uuid: (() => {
      let n = 0;
      return () => `id-${++n}`;
    })(),
    viewOf: (id) => owner.views.get(id) || null,
    open: async (id) => owner.views.get(id),
    refresh: async (id) => owner.views.set(id, { ...owner.views.get(id), notebook: { id, revision: state.revision } }),
    adopt: async (id, _command, answer) => owner.views.set(id, { ...owner.views.get(id), notebook: answer.notebook }),
    invoke: async (command, envelope) => {
      state.sent.push({ command, ...envelope });
      const scripted = script.shift();
      if (scripted === "lost") {
        // Applied, but the answer never arrives.
        state.revision += 1;
        state.applied.push(envelope.payload);
        state.receipts.set(envelope.commandId, { notebook: { id: "n1", revision: state.revision } });
        throw { code: "ipc_error", message: "The channel broke." };
      }
      if (scripted) throw scripted;
      if (state.receipts.has(envelope.commandId)) return state.receipts.get(envelope.commandId);
      if (envelope.expectedRevision !== state.revision) throw conflict;
      state.revision += 1;
      state.applied.push(envelope.payload);
      const answer = { notebook: { id: "n1", revision: state.revision } };
      state.receipts.set(envelope.commandId, answer);
      return answer;
    },
  };
  return { state, owner, queue: new MutationQueue(owner) };
}

describe("the mutation queue", () => {
  it("sends the envelope with the view's revision and completes the payload", async () => {
    const { state, queue } = fakeNative();
    await queue.enqueue({ notebookId: "n1", command: "apply_ink_edit", payload: { addStroke: { id: "b" }, clientEditId: "e1" } });
    expect(state.sent[0]).toMatchObject({
      command: "apply_ink_edit",
      notebookId: "n1",
      expectedRevision: 3,
      payload: { addStroke: { id: "b" }, activeStrokeIds: ["a", "b"] },
    });
    expect(state.sent[0].payload).not.toHaveProperty("clientEditId");
    expect(typeof state.sent[0].commandId).toBe("string");
  });

  it("two commands built on the same revision: the second conflicts, is rebuilt on the fresh view and nothing is lost", async () => {
    const { state, owner, queue } = fakeNative();
    // Another window applies a command on revision 3 first.
    await owner.invoke("rename_notebook", { commandId: "other", notebookId: "n1", expectedRevision: 3, payload: { title: "A" } });
    await queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title: "B" } });
    expect(state.applied).toEqual([{ title: "A" }, { title: "B" }]);
    const mine = state.sent.filter((sent) => sent.commandId !== "other");
    expect(mine.map((sent) => sent.expectedRevision)).toEqual([3, 4]);
    expect(mine[0].commandId).not.toBe(mine[1].commandId);
  });

  // A change refused as busy stored nothing: with pauses it is sent again,
  // envelope and all, after each, the job behind it still waiting; without
  // them, or once they are spent, the refusal is its failure and the queue
  // goes on.
  it.each([
    { pauses: [], refusals: 1, sent: 1, kept: false },
    { pauses: [100, 200, 400], refusals: 2, sent: 3, kept: true },
    { pauses: [100, 200], refusals: 3, sent: 3, kept: false },
  ])("sends a change refused as busy again after each of $pauses.length pauses ($refusals refusals)", async ({ pauses, refusals, sent, kept }) => {
    const busy = { code: "computation_busy", message: "Mathematical review is busy. Your input remains available." };
    const { state, owner, queue } = fakeNative({ failures: Array(refusals).fill(busy) });
    const waited = [];
    owner.pause = async (ms) => {
      waited.push({ ms, sentSoFar: state.sent.length });
    };
    const first = queue.enqueue({ notebookId: "n1", command: "set_parameter", payload: { parameter: { numerator: "4", denominator: "1" } }, busyPauses: pauses });
    const next = queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title: "B" } });
    const outcome = await first.then(() => "kept", (error) => error);
    await next;
    const mine = state.sent.filter((entry) => entry.command === "set_parameter");
    expect(mine).toHaveLength(sent);
    expect(new Set(mine.map((entry) => entry.commandId)).size).toBe(1);
    expect(waited.map((entry) => entry.ms)).toEqual(pauses.slice(0, sent - 1));
    expect(waited.map((entry) => entry.sentSoFar)).toEqual(waited.map((_, i) => i + 1));
    expect(outcome).toBe(kept ? "kept" : busy);
    expect(state.sent.at(-1).command).toBe("rename_notebook");
    expect(state.applied).toEqual(kept ? [{ parameter: { numerator: "4", denominator: "1" } }, { title: "B" }] : [{ title: "B" }]);
    expect(queue.stopped).toBe(false);
  });

  it("retries a conflict at most twice: two conflicts succeed on the third envelope, three fail", async () => {
    const twice = fakeNative({ failures: [conflict, conflict] });
    await expect(twice.queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title: "x" } })).resolves.toBeTruthy();
    expect(twice.state.sent).toHaveLength(3);

    const thrice = fakeNative({ failures: [conflict, conflict, conflict] });
    await expect(thrice.queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title: "x" } })).rejects.toBe(conflict);
    expect(thrice.state.sent).toHaveLength(3);
    expect(thrice.queue.stopped).toBe(true);
  });

  it("a retained failure rejects every queued job; retry resends them in order", async () => {
    const locked = { code: "storage_locked", message: "busy" };
    const { state, queue } = fakeNative({ failures: [locked] });
    const jobs = ["a", "b", "c"].map((title) => queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title } }));
    for (const job of jobs) await expect(job).rejects.toBe(locked);
    expect(state.applied).toEqual([]);
    // Nothing runs while stopped, even a new job.
    await expect(queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title: "d" } })).rejects.toBe(locked);
    await queue.retry();
    expect(state.applied.map((payload) => payload.title)).toEqual(["a", "b", "c", "d"]);
    expect(queue.size).toBe(0);
  });

  it("a failure that is not retained rejects only its own job", async () => {
    const refused = { code: "invalid_request", message: "no" };
    const { state, queue } = fakeNative({ failures: [refused] });
    const first = queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title: "a" } });
    const second = queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title: "b" } });
    await expect(first).rejects.toBe(refused);
    await expect(second).resolves.toBeTruthy();
    expect(state.applied).toEqual([{ title: "b" }]);
  });

  it("a command whose answer was lost is resent with its first envelope, so the native side replays it", async () => {
    const { state, queue } = fakeNative({ failures: ["lost"] });
    await expect(queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title: "once" } })).rejects.toMatchObject({
      code: "ipc_error",
    });
    await queue.retry();
    expect(state.applied).toEqual([{ title: "once" }]);
    expect(state.sent[0].commandId).toBe(state.sent[1].commandId);
  });

  it("remembers answers by key, and a waiting job's body is replaced under its key", async () => {
    const { state, queue } = fakeNative();
    const blocker = queue.enqueue({ notebookId: "n1", command: "rename_notebook", payload: { title: "first" } });
    const one = queue.enqueue({ key: "k", notebookId: "n1", command: "save_expression_draft", payload: { expression: "x" } });
    const two = queue.enqueue({ key: "k", notebookId: "n1", command: "save_expression_draft", payload: { expression: "x+1" } });
    expect(two).toBe(one);
    await blocker;
    const answer = await one;
    expect(state.applied.map((payload) => payload.expression ?? payload.title)).toEqual(["first", "x+1"]);
    expect(await queue.enqueue({ key: "k", notebookId: "n1", command: "save_expression_draft", payload: {} })).toBe(answer);
    expect(state.sent).toHaveLength(2);
  });

  it("keeps at most the newest remembered answers", async () => {
    const { queue } = fakeNative();
    for (let i = 0; i <= REMEMBERED_ANSWERS; i += 1) queue.remember(`k${i}`, i);
    expect(queue.remembered.size).toBe(REMEMBERED_ANSWERS);
    expect(queue.remembered.has("k0")).toBe(false);
    expect(queue.remembered.get(`k${REMEMBERED_ANSWERS}`)).toBe(REMEMBERED_ANSWERS);
  });

  it.each([
    ["storage_error", true],
    ["storage_unwritable", true],
    ["storage_locked", true],
    ["storage_unavailable", true],
    ["revision_conflict", true],
    ["io_error", true],
    ["ipc_error", true],
    [null, true],
    ["invalid_request", false],
    ["unknown_command", false],
  ])("a failure with code %s is retained: %s", (code, retained) => {
    expect(isRetained(code ? { code } : { message: "x" })).toBe(retained);
  });
});

describe("completing payloads from the view", () => {
  const view = {
    sourceRevision: { activeStrokeIds: ["a", "b", "c"] },
    draft: { id: "d7" },
    questionDraft: { id: "q2" },
    pages: { review: { id: "r1", state: { open: true, page: 1 } } },
  };
  it.each([
    ["apply_ink_edit", { removeStrokeIds: ["b"] }, { activeStrokeIds: ["a", "c"] }],
    ["apply_ink_edit", { addStroke: { id: "z" } }, { addStroke: { id: "z" }, activeStrokeIds: ["a", "b", "c", "z"] }],
    ["apply_ink_edit", { activeStrokeIds: ["a"] }, { activeStrokeIds: ["a"] }],
    ["save_expression_draft", { expression: "x" }, { expression: "x", baseDraftId: "d7" }],
    ["recover_draft", { draftVersionId: "d1" }, { draftVersionId: "d1", baseDraftId: "d7" }],
    ["save_question_draft", { text: "why" }, { text: "why", baseDraftId: "q2" }],
    ["accept_expression", { expression: "x" }, { expression: "x", draftVersionId: "d7" }],
    ["save_page_review_state", { patch: { page: 2 } }, { baseStateId: "r1", state: { open: true, page: 2 } }],
    ["rename_notebook", { title: "t", clientEditId: "e" }, { title: "t" }],
  ])("%s %j", (command, payload, expected) => {
    expect(completePayload(command, payload, view)).toEqual(expected);
  });

  it("the service's review record comes back whole, its id included, with the patch applied", () => {
    const review = { id: "r9", selectedPageId: "p1", sourceMode: "writing", interpretationMode: "mathematics", passages: [] };
    expect(completePayload("save_page_review_state", { patch: { sourceMode: "pages" } }, { pages: { review } })).toEqual({
      baseStateId: "r9",
      state: { ...review, sourceMode: "pages" },
    });
  });

  it("a notebook without a draft sends a null base", () => {
    expect(completePayload("save_expression_draft", { expression: "x" }, { sourceRevision: { activeStrokeIds: [] } })).toEqual({
      expression: "x",
      baseDraftId: null,
    });
  });
});
