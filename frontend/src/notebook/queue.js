// The one mutation queue of the notebook interface.
//
// Every change to any notebook runs through here, one command at a time, in
// the order asked. Each job is keyed (a new UUID unless the caller brings a key
// of its own, such as an ink edit's client edit id): a queued job that has not
// started may be replaced by a newer body under the same key, and the answer of
// a finished job is remembered under its key so that asking again answers at
// once.
//
// A job completes its payload from the notebook's view, sends the command with
// the envelope {commandId, notebookId, expectedRevision, payload} and hands the
// answer to the owner for adoption. A "revision_conflict" refreshes the
// notebook and rebuilds the envelope, at most twice. Failures of storage or of
// the channel (and failures without a code) stop the queue: the job and every
// waiting job are rejected with that failure but kept, and nothing runs until
// `retry`. A job resent by `retry` keeps the envelope of its last attempt, so a
// command whose answer was lost is replayed by the native side rather than
// applied twice. A job enqueued with `busyPauses` and refused as
// "computation_busy" (refused at once, before anything was stored) waits
// each pause in turn and is sent again with the same envelope, holding the
// jobs behind it, before that refusal is its failure. Other failures reject
// only their own job.

export const RETAINED_CODES = new Set([
  "storage_error",
  "storage_unwritable",
  "storage_locked",
  "storage_unavailable",
  "revision_conflict",
  "io_error",
  "ipc_error",
]);

export const REMEMBERED_ANSWERS = 4096;
export const CONFLICT_RETRIES = 2;

export function errorCode(failure) {
  return failure && typeof failure === "object" && typeof failure.code === "string" ? failure.code : null;
}

export function isRetained(failure) {
  const code = errorCode(failure);
  return code === null || RETAINED_CODES.has(code);
}

const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

// The payload as sent: the caller's payload with the members the view supplies.
export function completePayload(command, payload, view) {
  const out = copy(payload) || {};
  delete out.clientEditId;
  if (command === "apply_ink_edit" && out.activeStrokeIds === undefined) {
    const removed = new Set(out.removeStrokeIds || []);
    const active = (view?.sourceRevision?.activeStrokeIds || []).filter((id) => !removed.has(id));
    if (out.addStroke && !active.includes(out.addStroke.id)) active.push(out.addStroke.id);
    out.activeStrokeIds = active;
  }
  if (command === "apply_ink_edit") delete out.removeStrokeIds;
  if ((command === "save_expression_draft" || command === "recover_draft") && out.baseDraftId === undefined) {
    out.baseDraftId = view?.draft?.id ?? null;
  }
  if (command === "save_question_draft" && out.baseDraftId === undefined) {
    out.baseDraftId = view?.questionDraft?.id ?? null;
  }
  if (command === "accept_expression" && out.draftVersionId === undefined) {
    out.draftVersionId = view?.draft?.id ?? null;
  }
  if (command === "save_page_review_state" && out.patch !== undefined) {
    // The view carries the review record itself; the service wants all of it
    // back (its id included) with the patch applied.
    const review = view?.pages?.review || {};
    const current = review.state && typeof review.state === "object" ? review.state : review;
    out.baseStateId = review.id ?? null;
    out.state = { ...current, ...out.patch };
    delete out.patch;
  }
  return out;
}

export class MutationQueue {
  // owner: {
  //   invoke(command, envelope) -> Promise<answer>
  //   viewOf(notebookId) -> the known view or null
  //   open(notebookId) -> Promise<view>   (fetches and adopts)
  //   refresh(notebookId) -> Promise       (after a conflict)
  //   adopt(notebookId, command, answer)   (merges the answer into the view)
  //   uuid() -> text
  //   changed()                            (the queue's state changed)
  //   pause(ms) -> Promise                 (resolves after ms)
  // }
  constructor(owner) {
    this.owner = owner;
    this.waiting = [];
    this.running = null;
    this.held = null; // the retained failure while stopped
    this.remembered = new Map();
  }

  get size() {
    return this.waiting.length + (this.running ? 1 : 0);
  }

  // True while a job waits or runs without its answer: a job whose answer is
  // being adopted has been saved, so the screen that draws the answer no
  // longer says it is saving.
  get busy() {
    return this.waiting.length > 0 || Boolean(this.running && !this.running.answered);
  }

  get stopped() {
    return this.held !== null;
  }

  get failure() {
    return this.held;
  }

  // True while the job of `key` is waiting to start.
  isWaiting(key) {
    return this.waiting.some((job) => job.key === key);
  }

  enqueue({ key, notebookId, command, payload, sealed = false, busyPauses = [] }) {
    const jobKey = key || this.owner.uuid();
    if (this.remembered.has(jobKey)) return Promise.resolve(this.remembered.get(jobKey));
    const queued = this.waiting.find((job) => job.key === jobKey && !job.sealed);
    if (queued && queued.command === command && queued.notebookId === notebookId) {
      queued.payload = payload;
      queued.sealed = sealed;
      queued.envelope = null;
      return queued.promise;
    }
    const job = { key: jobKey, notebookId, command, payload, sealed, envelope: null, conflicts: 0, busyPauses, busy: 0 };
    job.promise = new Promise((resolve, reject) => {
      job.resolve = resolve;
      job.reject = reject;
    });
    // A failure the caller does not wait for must not surface as unhandled.
    job.promise.catch(() => {});
    this.waiting.push(job);
    if (this.held) {
      job.reject(this.held);
    } else {
      this.pump();
    }
    this.owner.changed?.();
    return job.promise;
  }

  // Seals the waiting job of a key: its body may no longer be replaced.
  seal(key) {
    for (const job of this.waiting) if (job.key === key) job.sealed = true;
  }

  // Resends what a retained failure stopped, in order. Resolves when the queue
  // has drained or stopped again.
  retry() {
    if (!this.held) return this.idle();
    this.held = null;
    for (const job of this.waiting) {
      job.promise = new Promise((resolve, reject) => {
        job.resolve = resolve;
        job.reject = reject;
      });
      job.promise.catch(() => {});
    }
    this.owner.changed?.();
    this.pump();
    return this.idle();
  }

  // Resolves when nothing runs or waits, or the queue has stopped.
  idle() {
    if ((!this.running && this.waiting.length === 0) || this.held) return Promise.resolve();
    return new Promise((resolve) => {
      (this.idlers ||= []).push(resolve);
    });
  }

  settleIdlers() {
    if ((!this.running && this.waiting.length === 0) || this.held) {
      const idlers = this.idlers || [];
      this.idlers = [];
      for (const resolve of idlers) resolve();
    }
  }

  remember(key, answer) {
    this.remembered.delete(key);
    this.remembered.set(key, answer);
    while (this.remembered.size > REMEMBERED_ANSWERS) {
      this.remembered.delete(this.remembered.keys().next().value);
    }
  }

  async pump() {
    if (this.running || this.held) return;
    while (this.waiting.length > 0 && !this.held) {
      const job = this.waiting.shift();
      this.running = job;
      this.owner.changed?.();
      try {
        const answer = await this.run(job);
        this.remember(job.key, answer);
        job.resolve(answer);
      } catch (failure) {
        if (isRetained(failure)) {
          this.held = failure;
          job.reject(failure);
          this.waiting.unshift(job);
          for (const other of this.waiting) if (other !== job) other.reject(failure);
        } else {
          job.reject(failure);
        }
      } finally {
        this.running = null;
        this.owner.changed?.();
      }
    }
    this.settleIdlers();
  }

  async run(job) {
    for (;;) {
      if (!job.envelope) {
        const view = this.owner.viewOf(job.notebookId) || (await this.owner.open(job.notebookId));
        job.envelope = {
          commandId: this.owner.uuid(),
          notebookId: job.notebookId,
          expectedRevision: view?.notebook?.revision ?? 0,
          payload: completePayload(job.command, job.payload, view),
        };
      }
      try {
        const answer = await this.owner.invoke(job.command, job.envelope);
        job.conflicts = 0;
        job.answered = true;
        await this.owner.adopt(job.notebookId, job.command, answer);
        return answer;
      } catch (failure) {
        job.answered = false;
        if (errorCode(failure) === "computation_busy" && job.busy < job.busyPauses.length) {
          await this.owner.pause(job.busyPauses[job.busy]);
          job.busy += 1;
          continue;
        }
        if (errorCode(failure) === "revision_conflict" && job.conflicts < CONFLICT_RETRIES) {
          job.conflicts += 1;
          await this.owner.refresh(job.notebookId);
          job.envelope = null;
          continue;
        }
        if (errorCode(failure) === "revision_conflict") {
          // The next attempt (after "Retry save") starts from a fresh view.
          job.conflicts = 0;
          job.envelope = null;
        }
        throw failure;
      }
    }
  }
}
