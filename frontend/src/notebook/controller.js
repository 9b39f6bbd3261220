// The notebook controller: the one owner of the open notebooks of the notebook
// interface. It fetches and merges notebook views, sends every change through
// the mutation queue, keeps the expression and question drafts and the view
// states and saves them after a short pause, starts handwriting
// interpretation and turns service events into screen state. Screens read its
// state through `subscribe`/`state` and change notebooks only through it.
import { InkQueue } from "./ink.js";
import { errorCode, MutationQueue } from "./queue.js";
import { adoptView, applyMutation, isMutationAnswer, isView, unwrap, withDefaults } from "./views.js";
import { sortNotebooks } from "./navigation.js";

export const DRAFT_DELAY_MS = 400;
// The pauses before a read refused as busy is asked again.
export const BUSY_RETRY_MS = [100, 200, 400, 800];
export const VIEW_DELAY_MS = 350;
export const WORKING_DELAY_MS = 400;
export const INTERPRET_DELAY_MS = 700;
export const FINISHED_REMEMBERED = 2048;

// Commands that first seal the expression draft: its pending save is sent and
// may no longer be replaced.
export const SEALING = new Set([
  "accept_algebra_scope", "set_algebra_context", "accept_algebra_system", "branch_algebra_scope", "accept_math_items",
  "set_math_context", "append_working_step", "remove_math_item", "apply_ink_edit", "accept_expression", "set_parameter",
  "set_domain", "set_evaluation_argument", "restore_revision", "apply_guided_case", "undo_edit", "redo_edit",
  "clear_thought", "finish_page_import", "remove_page", "reorder_pages", "rotate_page", "prepare_page_draft",
]);

const VIEW_COMMANDS = {
  data: "set_data_view",
  probability: "set_probability_view",
  counting: "set_counting_view",
  integer: "set_integer_view",
  sequence: "set_sequence_view",
  geometry: "set_geometry_view",
  algebra: "set_algebra_view",
  logic: "set_logic_view",
  working: "set_math_view",
};
const TOPIC_VIEWS = new Set(["data", "probability", "counting", "integer", "sequence"]);

function newBuffer() {
  return { text: "", context: null, generation: 0, savedGeneration: 0, baseDraftId: null, origin: null, dirty: false, error: null, key: null };
}

// The context a question is saved with when none was chosen.
const CURRENT_CONTEXT = { kind: "current" };

// A notebook's view as it stands when the notebook is made: its first
// revision, with no mathematics, draft, ink, page or message.
function untouched(view) {
  const none = (list) => !Array.isArray(list) || list.length === 0;
  return (
    Number(view?.notebook?.revision) === 1 &&
    !view.mathRevision &&
    !String(view.draftExpression ?? "").trim() &&
    none(view.strokes) &&
    none(view.messages) &&
    none(view.pages?.entries)
  );
}

export class NotebookController {
  // deps: { invoke, listenProgress, uuid, setTimeout, clearTimeout, now, words }
  constructor(deps) {
    this.deps = {
      uuid: () => globalThis.crypto.randomUUID(),
      setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
      clearTimeout: (id) => globalThis.clearTimeout(id),
      now: () => Date.now(),
      words: {},
      ...deps,
    };
    this.listeners = new Set();
    this.views = new Map();
    this.drafts = new Map(); // notebookId -> { expression, question }
    this.inks = new Map();
    this.viewStates = new Map();
    this.timers = new Map();
    // The work each timer will do, kept until it has been done or cancelled:
    // a stop leaves it to the next start.
    this.due = new Map();
    this.inputGeneration = 0;
    this.finished = new Map();
    this.trialListeners = new Set();
    this.interpretation = new Map(); // notebookId -> { running, queued, tried }
    this.snapshot = {
      currentId: null,
      notebooks: [],
      providers: null,
      error: null,
      saving: false,
      version: 0,
      globalTutor: null,
      notice: null,
    };
    this.queue = new MutationQueue({
      invoke: (command, envelope) => this.deps.invoke(command, envelope),
      viewOf: (id) => this.views.get(id) || null,
      open: (id) => this.fetchView(id, { force: false, adoptEvenIfUnknown: true }),
      refresh: (id) => this.refresh(id),
      adopt: (id, command, answer) => this.adoptAnswer(id, answer),
      uuid: () => this.deps.uuid(),
      changed: () => this.queueChanged(),
      pause: (ms) => new Promise((resolve) => this.deps.setTimeout(resolve, ms)),
    });
  }

  // The queue's own changes (a job waiting, sent, done) only move "Saving…"
  // and the retained failure. They are told once the current script has run
  // (so that "Saving…" is drawn in the same frame as the press that sent the
  // command, not in a frame of its own), and only when one of the two
  // changed: a command's answer already draws the end of its saving, so the
  // job's end asks for no other render of the whole page.
  queueChanged() {
    if (this.queueNotice) return;
    this.queueNotice = true;
    queueMicrotask(() => {
      this.queueNotice = false;
      if (this.snapshot.saving === this.queue.busy && this.snapshot.retained === this.queue.failure) return;
      this.changed();
    });
  }

  // ---- state for screens ----------------------------------------------------

  subscribe = (listener) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = () => this.snapshot;

  changed(patch = {}) {
    this.snapshot = {
      ...this.snapshot,
      ...patch,
      saving: this.queue ? this.queue.busy : false,
      retained: this.queue ? this.queue.failure : null,
      version: this.snapshot.version + 1,
    };
    for (const listener of this.listeners) listener();
  }

  view(id = this.snapshot.currentId) {
    return id ? this.views.get(id) || null : null;
  }

  // A read or review command of the current notebook, outside the queue.
  // Reviews and reads take a computation permit only when one is free, so a
  // moment when both are taken answers "computation_busy": such a command,
  // which changes nothing, is asked again after a short pause, a few times,
  // before its failure is shown.
  async read(command, args = {}) {
    for (let attempt = 0; ; attempt += 1) {
      try {
        return await this.deps.invoke(command, args);
      } catch (error) {
        if (error?.code !== "computation_busy" || attempt >= BUSY_RETRY_MS.length) throw error;
        await new Promise((resolve) => this.deps.setTimeout(resolve, BUSY_RETRY_MS[attempt]));
        if (this.stopped) throw error;
      }
    }
  }

  setError(error) {
    this.changed({ error });
  }

  // ---- reading --------------------------------------------------------------

  async start() {
    // A start after a stop resumes: the app's layout effects stop and start
    // the controller again whenever a loading module hides the app for a
    // moment, and the work that fell due meanwhile is done now.
    this.stopped = false;
    for (const [key, run] of this.due) this.later(key, 0, run);
    if (this.deps.listenProgress) {
      this.deps.listenProgress((event) => this.onEvent(event)).then(
        (stop) => (this.stopEvents = stop),
        () => {},
      );
    }
    // One after another: the list first, so the desk shows as soon as it can.
    await this.refreshList();
    try {
      this.changed({ providers: await this.deps.invoke("provider_status", {}) });
    } catch {
      this.changed({ providers: { recognitionAvailable: false, tutorAvailable: false, tutorModel: "" } });
    }
    try {
      this.changed({ globalTutor: await this.deps.invoke("global_tutor_activity", {}) });
    } catch {
      // No running request is known.
    }
  }

  // Work that falls due later (a save, a read asked again) looks at `stopped`
  // and does nothing once the page that made the controller has gone, or
  // until it is started again.
  stop() {
    this.stopped = true;
    if (this.stopEvents) this.stopEvents();
    for (const id of this.timers.values()) this.deps.clearTimeout(id);
    this.timers.clear();
  }

  async refreshList() {
    try {
      const list = await this.deps.invoke("list_notebooks", {});
      this.changed({ notebooks: sortNotebooks(Array.isArray(list) ? list : []), listError: null });
    } catch (error) {
      this.changed({ listError: error, error });
    }
  }

  // Fetches a view and adopts it by the adoption rules; answers the view kept.
  async fetchView(id, { force = false, adoptEvenIfUnknown = false } = {}) {
    const answer = await this.deps.invoke("open_notebook", { notebookId: id });
    const known = this.views.get(id) || null;
    const adopted = adoptView(known, answer, force || (adoptEvenIfUnknown && !known));
    if (adopted) this.storeView(adopted);
    return this.views.get(id) || withDefaults(answer);
  }

  storeView(view) {
    const id = view.notebook.id;
    this.views.set(id, view);
    this.acknowledgeDrafts(view);
    this.maybeAdoptCandidate(id);
    const summary = { id, title: view.notebook.title, revision: view.notebook.revision, updatedAt: view.notebook.updatedAt };
    const rest = this.snapshot.notebooks.filter((item) => item.id !== id);
    this.changed({ notebooks: [summary, ...rest] });
  }

  async refresh(id = this.snapshot.currentId) {
    if (!id) return null;
    try {
      return await this.fetchView(id, { adoptEvenIfUnknown: true });
    } catch (error) {
      if (id === this.snapshot.currentId) this.setError(error);
      return null;
    }
  }

  async open(id) {
    const view = await this.fetchView(id, { force: true });
    this.changed({ currentId: id });
    this.scheduleInterpretation(id);
    return view;
  }

  // Sets the current notebook without fetching (the shell adopts a prepared view).
  select(id) {
    this.changed({ currentId: id });
  }

  // The notebook a learner begins in from the desk: the newest one still as
  // it was made (the same title and notation, its first revision, nothing
  // written, drawn, brought or asked in it), else a new one, so that
  // beginning again leaves no second untouched notebook behind.
  async begin(title, notation) {
    let list = [];
    try {
      list = await this.deps.invoke("list_notebooks", {});
    } catch {
      list = [];
    }
    const fresh = sortNotebooks(Array.isArray(list) ? list : []).filter((n) => n?.title === title && n?.notation === notation && Number(n?.revision) === 1);
    for (const summary of fresh) {
      let view = null;
      try {
        view = await this.fetchView(summary.id, { force: true });
      } catch {
        continue;
      }
      if (!untouched(view)) continue;
      this.changed({ currentId: summary.id });
      this.scheduleInterpretation(summary.id);
      return view;
    }
    return this.create(title, notation);
  }

  async create(title, notation) {
    const view = await this.deps.invoke("create_notebook", { commandId: this.deps.uuid(), title, notation });
    const adopted = adoptView(null, view, true);
    this.storeView(adopted);
    this.changed({ currentId: adopted.notebook.id });
    return adopted;
  }

  async adoptAnswer(id, raw) {
    const answer = unwrap(raw);
    if (isMutationAnswer(answer)) {
      const merged = applyMutation(this.views.get(id) || null, answer);
      if (merged.reopen) await this.fetchView(id, { adoptEvenIfUnknown: true });
      else this.storeView(merged.view);
    } else if (isView(answer)) {
      const adopted = adoptView(this.views.get(id) || null, answer, false) || withDefaults(answer);
      this.storeView(adopted);
    } else {
      await this.refresh(id);
    }
    this.scheduleInterpretation(id);
  }

  // ---- mutations ------------------------------------------------------------

  mutate(command, payload = {}, options = {}) {
    const id = this.snapshot.currentId;
    if (!id) return Promise.reject({ code: "invalid_request", message: this.deps.words.beginFirst || "Begin an investigation first." });
    return this.mutateFor(id, command, payload, options);
  }

  // `askAgainWhenBusy`: a change the learner cannot simply make again (the
  // value a slider was let go at) is sent again after the pauses of a busy
  // read when the service refuses it as busy; its failure is shown only once
  // they are spent.
  mutateFor(id, command, payload = {}, { key, askAgainWhenBusy = false } = {}) {
    if (SEALING.has(command)) this.sealExpression(id);
    const busyPauses = askAgainWhenBusy ? BUSY_RETRY_MS : [];
    const promise = this.queue.enqueue({ key, notebookId: id, command, payload, busyPauses });
    promise.catch((error) => {
      if (id === this.snapshot.currentId) this.setError(error);
    });
    return promise;
  }

  async retryPending(id = this.snapshot.currentId) {
    this.changed({ error: null });
    await this.queue.retry();
    if (id) {
      const ink = this.inks.get(id);
      if (ink) await ink.retry();
    }
    await this.flushPending();
  }

  undo() {
    return this.mutate("undo_edit", {});
  }

  redo() {
    return this.mutate("redo_edit", {});
  }

  clearThought() {
    return this.mutate("clear_thought", {});
  }

  // Stops a running tutor, guide or interpretation request (never one still
  // "starting": it has no id yet) and adopts the notebook as it then stands.
  async cancel(requestId, id = this.snapshot.currentId) {
    if (!requestId || requestId === "starting" || !id) return null;
    const answer = await this.deps.invoke("cancel_request", { notebookId: id, requestId });
    if (isView(answer)) this.storeView(adoptView(this.views.get(id) || null, answer, false) || withDefaults(answer));
    const patch = {};
    if (this.snapshot.globalTutor?.requestId === requestId || this.snapshot.globalTutor?.guideId === requestId) patch.globalTutor = null;
    if (this.snapshot.tutor?.requestId === requestId) patch.tutor = null;
    const attempt = this.interpretation.get(id);
    if (attempt?.running?.requestId === requestId) attempt.running = null;
    this.changed(patch);
    await this.refresh(id);
    return answer;
  }

  // The running request of any notebook, as the service knows it.
  async refreshActivity() {
    try {
      this.changed({ globalTutor: await this.deps.invoke("global_tutor_activity", {}) });
    } catch {
      // The activity stays as last known.
    }
  }

  // ---- drafts ---------------------------------------------------------------

  buffers(id) {
    if (!this.drafts.has(id)) this.drafts.set(id, { expression: newBuffer(), question: newBuffer() });
    return this.drafts.get(id);
  }

  expressionDraft(id = this.snapshot.currentId) {
    const view = this.view(id);
    const buffer = id ? this.buffers(id).expression : newBuffer();
    if (buffer.generation === 0 && view) return { ...buffer, text: view.draftExpression || "" };
    return buffer;
  }

  editExpression(text, id = this.snapshot.currentId) {
    if (!id) return;
    const buffer = this.buffers(id).expression;
    if (buffer.generation === 0) {
      const view = this.view(id);
      buffer.baseDraftId = view?.draft?.id ?? null;
      buffer.origin = view?.draft?.origin ?? null;
    }
    buffer.text = text;
    buffer.generation += 1;
    buffer.dirty = true;
    if (buffer.origin && (buffer.origin.kind === "ink" || buffer.origin.kind === "pages")) {
      buffer.origin = { ...buffer.origin, corrected: true };
    }
    this.inputGeneration += 1;
    this.later(`${id}:expression`, DRAFT_DELAY_MS, () => this.saveExpression(id));
    this.changed();
  }

  later(key, ms, run) {
    if (this.timers.has(key)) this.deps.clearTimeout(this.timers.get(key));
    this.due.set(key, run);
    this.timers.set(
      key,
      this.deps.setTimeout(() => {
        this.timers.delete(key);
        this.due.delete(key);
        run();
      }, ms),
    );
  }

  // Cancels the work `later` put off under `key`, when its caller does it now.
  cancelLater(key) {
    if (this.timers.has(key)) {
      this.deps.clearTimeout(this.timers.get(key));
      this.timers.delete(key);
    }
    this.due.delete(key);
  }

  // The question typed in the composer, with the context it is asked about
  // (null: the one kept with the saved question).
  questionDraft(id = this.snapshot.currentId) {
    const view = this.view(id);
    const buffer = id ? this.buffers(id).question : newBuffer();
    if (buffer.generation === 0 && view) return { ...buffer, text: view.questionDraft?.text || "", context: view.questionDraft?.context ?? null };
    return buffer;
  }

  // An edit of the question; `context` (when given) is the question context
  // it is to be saved with.
  editQuestion(text, context, id = this.snapshot.currentId) {
    if (!id) return;
    const buffer = this.buffers(id).question;
    if (buffer.generation === 0) {
      const view = this.view(id);
      buffer.baseDraftId = view?.questionDraft?.id ?? null;
      buffer.context = view?.questionDraft?.context ?? null;
    }
    buffer.text = text;
    if (context !== undefined) buffer.context = context;
    buffer.generation += 1;
    buffer.dirty = true;
    this.inputGeneration += 1;
    this.later(`${id}:question`, DRAFT_DELAY_MS, () => this.saveQuestion(id));
    this.changed();
  }

  // Sends the dirty expression buffer: an unsealed queued save is replaced by
  // the newer text under the same key.
  saveExpression(id) {
    return this.saveDraft(id, "expression");
  }

  saveQuestion(id) {
    return this.saveDraft(id, "question");
  }

  saveDraft(id, which) {
    const buffer = this.buffers(id)[which];
    this.cancelLater(`${id}:${which}`);
    if (!buffer.dirty) return buffer.pending || Promise.resolve();
    if (buffer.pending && buffer.pendingGeneration === buffer.generation) return buffer.pending;
    if (!buffer.key || !this.queue.isWaiting(buffer.key)) buffer.key = this.deps.uuid();
    const generation = buffer.generation;
    let command = "save_expression_draft";
    let payload;
    if (which === "expression") {
      payload = { expression: buffer.text, intent: "user-edit" };
      if (buffer.baseDraftId) payload.originDraftVersionId = buffer.baseDraftId;
    } else {
      command = "save_question_draft";
      payload = { text: buffer.text, context: buffer.context ?? CURRENT_CONTEXT };
    }
    const promise = this.queue.enqueue({ key: buffer.key, notebookId: id, command, payload });
    buffer.pending = promise;
    buffer.pendingGeneration = generation;
    promise.then(
      (answer) => {
        const member = which === "expression" ? "draft" : "questionDraft";
        const saved = unwrap(answer)?.changes?.[member] ?? unwrap(answer)?.[member] ?? null;
        if (saved) this.acknowledge(buffer, saved, generation, which);
        buffer.error = null;
        buffer.key = null;
        if (buffer.pendingGeneration === generation) buffer.pending = null;
        this.changed();
      },
      (error) => {
        buffer.error = error;
        if (buffer.pendingGeneration === generation) buffer.pending = null;
        buffer.key = null;
        this.changed();
      },
    );
    return promise.catch(() => {});
  }

  acknowledge(buffer, saved, generation, which = "expression") {
    buffer.baseDraftId = saved.id;
    if (generation === buffer.generation) {
      buffer.text = saved.text;
      if (which === "question") buffer.context = saved.context ?? CURRENT_CONTEXT;
      else buffer.origin = saved.origin ?? buffer.origin;
      buffer.dirty = false;
    }
  }

  // Adopting a view acknowledges both buffers: a clean buffer follows the view.
  acknowledgeDrafts(view) {
    const entry = this.drafts.get(view.notebook.id);
    if (!entry) return;
    const buffer = entry.expression;
    if (!buffer.dirty && !buffer.pending) {
      buffer.text = view.draftExpression || "";
      buffer.baseDraftId = view.draft?.id ?? null;
      buffer.origin = view.draft?.origin ?? null;
    }
    const question = entry.question;
    if (!question.dirty && !question.pending) {
      question.text = view.questionDraft?.text || "";
      question.baseDraftId = view.questionDraft?.id ?? null;
      question.context = view.questionDraft?.context ?? null;
    }
  }

  // Saves the question now, its save no longer replaceable, and answers the
  // saved version a tutor request or a guide is asked with.
  async prepareQuestion(id = this.snapshot.currentId) {
    if (!id) return null;
    const buffer = this.buffers(id).question;
    if (buffer.dirty) this.saveQuestion(id);
    if (buffer.key) this.queue.seal(buffer.key);
    if (!buffer.pending) return this.view(id)?.questionDraft ?? null;
    try {
      const answer = await buffer.pending;
      return unwrap(answer)?.changes?.questionDraft ?? unwrap(answer)?.questionDraft ?? this.view(id)?.questionDraft ?? null;
    } catch (error) {
      if (id === this.snapshot.currentId) this.setError(error);
      throw error;
    }
  }

  // Makes the chosen page passages the notebook's expression draft. The typed
  // draft is saved first; typing that arrives while that save is on its way
  // would be overwritten by the page text, so the proposal is refused then.
  // Typing that arrives while the proposal itself is being saved is kept: it
  // is saved over the proposal, which stays among the recoverable drafts.
  // Answers the proposal's draft and, in that case, the notice that says so.
  async preparePageDraft(passages, id = this.snapshot.currentId) {
    const words = this.deps.words;
    if (!id) throw { code: "invalid_request", message: words.beginFirst || "Begin an investigation first." };
    if (!this.view(id)) throw { code: "not_found", message: words.openFirst || "Open this notebook first." };
    const buffer = this.buffers(id).expression;
    const before = buffer.generation;
    this.sealExpression(id);
    await (buffer.pending || Promise.resolve()).catch(() => {});
    if (buffer.generation !== before || buffer.dirty) {
      const error = { code: "draft_changed", message: words.draftChanged || "Your mathematical draft changed. Review the passages again when ready." };
      if (id === this.snapshot.currentId) this.setError(error);
      throw error;
    }
    const view = this.view(id);
    const sent = buffer.generation;
    const payload = { baseDraftId: view?.draft?.id ?? null, collectionRevisionId: view?.pages?.collectionId ?? null, passages };
    const answer = await this.mutateFor(id, "prepare_page_draft", payload);
    const draft = unwrap(answer)?.changes?.draft ?? unwrap(answer)?.draft ?? this.view(id)?.draft ?? null;
    if (buffer.generation === sent) {
      // Nothing typed meanwhile: the buffer follows the proposal.
      if (draft) {
        buffer.baseDraftId = draft.id;
        buffer.text = draft.text ?? this.view(id)?.draftExpression ?? buffer.text;
        buffer.origin = draft.origin ?? buffer.origin;
      }
      this.changed();
      return { draft, notice: null };
    }
    // The newer typing stays in the buffer and is saved over the proposal.
    if (draft) buffer.baseDraftId = draft.id;
    const notice = words.newerTypingKept || "Your newer typing is kept. The page proposal is saved in Recover a draft.";
    if (id === this.snapshot.currentId) this.changed({ notice });
    this.saveExpression(id);
    return { draft, notice };
  }

  setNotice(notice) {
    this.changed({ notice });
  }

  sealExpression(id) {
    const buffer = this.drafts.get(id)?.expression;
    if (!buffer) return;
    if (buffer.dirty) this.saveExpression(id);
    if (buffer.key) this.queue.seal(buffer.key);
  }

  // ---- view states ----------------------------------------------------------

  editView(kind, item, patch, id = this.snapshot.currentId) {
    if (!id) return;
    const key = `${id}:${kind}:${item}`;
    const entry = this.viewStates.get(key) || { id, kind, item, patch: {}, generation: 0 };
    entry.patch = { ...entry.patch, ...patch };
    entry.generation += 1;
    this.viewStates.set(key, entry);
    this.inputGeneration += 1;
    this.later(key, kind === "working" ? WORKING_DELAY_MS : VIEW_DELAY_MS, () => this.flushView(key));
    this.changed();
  }

  pendingView(kind, item, id = this.snapshot.currentId) {
    return this.viewStates.get(`${id}:${kind}:${item}`)?.patch ?? null;
  }

  async flushView(key) {
    const entry = this.viewStates.get(key);
    if (!entry) return;
    this.cancelLater(key);
    const generation = entry.generation;
    const payload = { [entry.kind === "logic" ? "proofId" : "itemId"]: entry.item, ...entry.patch };
    if (TOPIC_VIEWS.has(entry.kind)) {
      const stored = this.view(entry.id)?.mathDocument?.viewStates?.[entry.item]?.generation ?? 0;
      payload.generation = Math.max(this.deps.now(), stored + 1);
    }
    try {
      await this.mutateFor(entry.id, VIEW_COMMANDS[entry.kind], payload);
    } catch {
      // Shown in the alert; the entry stays for the next flush.
      return;
    }
    if (this.viewStates.get(key)?.generation === generation) this.viewStates.delete(key);
  }

  // ---- settling -------------------------------------------------------------

  flushDrafts(id = this.snapshot.currentId) {
    if (!id) return Promise.resolve();
    return Promise.all([this.saveExpression(id), this.saveQuestion(id)]);
  }

  // Flushes drafts and view states and waits for the queue, until the input
  // generation stays unchanged.
  async flushPending() {
    for (let pass = 0; pass < 20; pass += 1) {
      const before = this.inputGeneration;
      const saves = [];
      for (const id of this.drafts.keys()) saves.push(this.saveExpression(id), this.saveQuestion(id));
      for (const key of [...this.viewStates.keys()]) saves.push(this.flushView(key));
      await Promise.all(saves);
      await this.queue.idle();
      if (this.queue.stopped) throw this.queue.failure;
      if (this.inputGeneration === before) return;
    }
  }

  // ---- ink ------------------------------------------------------------------

  ink(id) {
    if (!this.inks.has(id)) {
      this.inks.set(
        id,
        new InkQueue({
          send: (edit) => this.mutateFor(id, "apply_ink_edit", edit, { key: edit.clientEditId }),
          changed: () => this.changed(),
        }),
      );
    }
    return this.inks.get(id);
  }

  addInkEdit(edit, id = this.snapshot.currentId) {
    if (!id) return;
    this.inputGeneration += 1;
    this.ink(id).add({ ...edit, clientEditId: edit.clientEditId || this.deps.uuid() });
    this.scheduleInterpretation(id);
  }

  // Rejects with "Your ink is waiting to save." while edits remain.
  async flushInk(id = this.snapshot.currentId) {
    if (!id || !this.inks.has(id)) return;
    const ink = this.inks.get(id);
    await ink.drained();
    if (ink.edits.length > 0) {
      throw { code: "ink_pending", message: this.deps.words.inkWaiting || "Your ink is waiting to save." };
    }
  }

  // ---- interpretation -------------------------------------------------------

  scheduleInterpretation(id) {
    const providers = this.snapshot.providers;
    if (!providers || !providers.recognitionAvailable) return;
    this.later(`${id}:interpret`, INTERPRET_DELAY_MS, () => this.recognize(id, false));
  }

  async recognize(id = this.snapshot.currentId, explicit = true) {
    const view = this.view(id);
    if (!view || view.sourceRevision.activeStrokeIds.length === 0) return;
    if (!explicit && this.queue.size > 0) return this.scheduleInterpretation(id);
    const source = view.sourceRevision.id;
    const state = this.interpretation.get(id) || { running: null, queued: false, tried: new Set() };
    this.interpretation.set(id, state);
    if (!explicit) {
      if (state.tried.has(source)) return;
      if (view.candidate?.sourceRevisionId === source) return;
      if (view.recognition.currentSourceAttempt?.sourceRevisionId === source) return;
    }
    if (state.running) {
      state.queued = true;
      return;
    }
    state.tried.add(source);
    const buffer = this.buffers(id).expression;
    state.noted = { generation: buffer.generation, baseDraftId: buffer.baseDraftId ?? view.draft?.id ?? null };
    state.running = { requestId: "starting", sourceRevisionId: source };
    this.changed();
    try {
      // The request id comes beside the admitted change, not inside it; the
      // service's "recognitionStarted" may have brought it already, and the
      // attempt may even have ended before this answer.
      const answer = await this.mutateFor(id, "recognize_source", {});
      const requestId = answer?.requestId ?? unwrap(answer)?.requestId;
      const running = state.running;
      if (requestId && running && running.sourceRevisionId === source && (running.requestId === "starting" || running.requestId === requestId)) {
        if (this.finished.has(`${id}:${requestId}`)) this.endAttempt(id, state);
        else state.running = { requestId, sourceRevisionId: source };
      }
    } catch {
      state.running = null;
      await this.refresh(id);
    }
    this.changed();
  }

  // Ends the running attempt and sends a queued one, when its writing is still
  // the current one.
  endAttempt(id, state) {
    state.running = null;
    if (!state.queued) return;
    state.queued = false;
    this.recognize(id, false);
  }

  // A candidate for the current writing becomes the expression draft only
  // while the learner has not typed since the interpretation was asked for.
  maybeAdoptCandidate(id) {
    const view = this.views.get(id);
    const state = this.interpretation.get(id);
    const candidate = view?.candidate;
    if (!candidate || !state?.noted || state.adopted === candidate.id) return;
    if (candidate.status === "stale" || candidate.sourceRevisionId !== view.sourceRevision.id) return;
    const buffer = this.buffers(id).expression;
    const origin = buffer.generation === 0 ? view.draft?.origin : buffer.origin;
    const text = buffer.generation === 0 ? view.draftExpression : buffer.text;
    const untouched = text === "" || (origin?.kind === "ink" && !origin.corrected);
    if (buffer.dirty || !untouched || buffer.generation !== state.noted.generation) return;
    if ((buffer.baseDraftId ?? view.draft?.id ?? null) !== state.noted.baseDraftId) return;
    state.adopted = candidate.id;
    this.mutateFor(id, "save_expression_draft", {
      expression: candidate.latex,
      intent: "adopt-candidate",
      candidateId: candidate.id,
    }).catch(() => {});
  }

  // Adopts the candidate at the learner's request: the typed draft is sealed
  // and saved first.
  async adoptCandidate(id = this.snapshot.currentId) {
    const view = this.view(id);
    if (!view?.candidate) return null;
    this.sealExpression(id);
    await this.saveExpression(id);
    return this.mutateFor(id, "save_expression_draft", {
      expression: view.candidate.latex,
      intent: "adopt-candidate",
      candidateId: view.candidate.id,
    });
  }

  // ---- events ---------------------------------------------------------------

  // Calls `listener` with each "probabilityTrialsFailed" event (and each
  // finished run, marked `finished`); answers the function that stops it.
  onTrialsFailed(listener) {
    this.trialListeners.add(listener);
    return () => this.trialListeners.delete(listener);
  }

  remember(requestKey) {
    this.finished.set(requestKey, true);
    while (this.finished.size > FINISHED_REMEMBERED) this.finished.delete(this.finished.keys().next().value);
  }

  onEvent(event) {
    if (!event || typeof event !== "object") return;
    const id = event.notebookId;
    const kind = String(event.kind || "");
    if (kind.startsWith("guide")) {
      const key = `${id}:${event.requestId}`;
      const seen = (this.guideSequence ||= new Map());
      const last = seen.get(key);
      if (last && (last.terminal && kind !== "guideSaved")) return;
      if (last && typeof event.sequence === "number" && event.sequence <= last.sequence) return;
      seen.set(key, {
        sequence: typeof event.sequence === "number" ? event.sequence : (last?.sequence ?? 0),
        terminal: last?.terminal || ["guideComplete", "guideWaitingToSave", "guideSaved"].includes(kind),
      });
      while (seen.size > FINISHED_REMEMBERED) seen.delete(seen.keys().next().value);
      if (kind !== "guideProgress") {
        this.refresh(id);
        this.refreshActivity();
      }
      return;
    }
    if (kind === "probabilityTrialsFailed" || kind === "probabilityTrialsFinished") {
      for (const listener of this.trialListeners) listener(kind === "probabilityTrialsFailed" ? event : { ...event, finished: true });
      return;
    }
    if (kind === "pagesChanged") {
      this.refresh(id);
      return;
    }
    if (kind === "recognitionStarted") {
      // The attempt still waiting for its answer learns its id here.
      const state = this.interpretation.get(id);
      const running = state?.running;
      if (running?.requestId === "starting" && event.requestId && running.sourceRevisionId === event.sourceRevisionId && !this.finished.has(`${id}:${event.requestId}`)) {
        state.running = { requestId: event.requestId, sourceRevisionId: running.sourceRevisionId };
        this.changed();
      }
      this.refresh(id);
      return;
    }
    if (kind === "tutorStarted") {
      const title = this.views.get(id)?.notebook?.title || this.deps.words.anotherInvestigation || "Another investigation";
      this.changed({
        tutor: { requestId: event.requestId, notebookId: id, mathRevisionId: event.mathRevisionId ?? null, text: "" },
        globalTutor: { status: "pending", title, notebookId: id, requestId: event.requestId },
      });
      this.refresh(id);
      return;
    }
    if (kind === "tutorDelta") {
      const tutor = this.snapshot.tutor;
      if (tutor && tutor.requestId === event.requestId) this.changed({ tutor: { ...tutor, text: tutor.text + (event.delta || "") } });
      return;
    }
    if (["recognitionComplete", "tutorComplete", "requestFailed", "requestCanceled"].includes(kind)) {
      this.remember(`${id}:${event.requestId}`);
      const state = this.interpretation.get(id);
      if (state?.running && state.running.requestId === event.requestId) state.running = null;
      const patch = { globalTutor: null };
      if (this.snapshot.tutor?.requestId === event.requestId) patch.tutor = null;
      if (kind === "requestFailed" && id === this.snapshot.currentId) {
        patch.error = event.error || { message: this.deps.words.providerFailed || "The provider request failed. You can try again when ready." };
      }
      this.changed(patch);
      this.refresh(id).then(() => {
        if (state?.queued) {
          state.queued = false;
          this.recognize(id, false);
        }
      });
    }
  }
}

export { errorCode };
