// Notebook views as the screens read them: defaults filled on arrival, the
// merge of a mutation answer into the known view, and the rules for adopting a
// fetched view.

const TERMINAL = (status) => status !== "pending" && status !== "streaming";

export function withDefaults(view) {
  const filled = { ...view };
  filled.strokes = Array.isArray(view.strokes) ? view.strokes : [];
  filled.sourceRevision = view.sourceRevision || { id: null, activeStrokeIds: [] };
  if (!Array.isArray(filled.sourceRevision.activeStrokeIds)) {
    filled.sourceRevision = { ...filled.sourceRevision, activeStrokeIds: [] };
  }
  filled.recognition = {
    currentSourceAttempt: view.recognition?.currentSourceAttempt ?? null,
    activeAttempt: view.recognition?.activeAttempt ?? null,
  };
  for (const key of ["candidate", "mathRevision", "result", "evaluation", "mathOrigin", "computationDiagnostic"]) {
    filled[key] = view[key] ?? null;
  }
  for (const key of ["draft", "questionDraft", "guideView", "mathDocument", "mathReviewBatchId", "pages"]) {
    filled[key] = view[key] ?? null;
  }
  filled.draftExpression = view.draftExpression ?? view.draft?.text ?? "";
  filled.editing = {
    headActionId: view.editing?.headActionId ?? null,
    undo: view.editing?.undo ?? null,
    redo: view.editing?.redo ?? null,
  };
  filled.messages = Array.isArray(view.messages) ? view.messages : [];
  filled.history = Array.isArray(view.history) ? view.history : [];
  filled.guides = Array.isArray(view.guides) ? view.guides : [];
  filled.messagesHasMore = Boolean(view.messagesHasMore);
  filled.historyHasMore = Boolean(view.historyHasMore);
  filled.paperExtent = view.paperExtent || { width: 300, height: 280 };
  return filled;
}

// Merges two lists of records by id, keeping the order of the known list and
// appending new ids; `pick` chooses between two copies of one id.
export function mergeById(known = [], incoming = [], pick = (_old, next) => next) {
  const index = new Map();
  const out = [];
  for (const item of known) {
    index.set(item.id, out.length);
    out.push(item);
  }
  for (const item of incoming) {
    if (index.has(item.id)) out[index.get(item.id)] = pick(out[index.get(item.id)], item);
    else {
      index.set(item.id, out.length);
      out.push(item);
    }
  }
  return out;
}

// Two copies of a tutor message: the longer text and the terminal status.
export function pickMessage(a, b) {
  const text = (b.text || "").length >= (a.text || "").length ? b.text : a.text;
  const status = TERMINAL(b.status) ? b.status : TERMINAL(a.status) ? a.status : b.status;
  const terminalReason = TERMINAL(b.status) ? b.terminalReason : TERMINAL(a.status) ? a.terminalReason : b.terminalReason;
  return { ...a, ...b, text, status, terminalReason };
}

export function isMutationAnswer(answer) {
  return answer !== null && typeof answer === "object" && answer.kind === "notebookMutation";
}

export function isView(answer) {
  return answer !== null && typeof answer === "object" && answer.notebook && typeof answer.notebook === "object" && "sourceRevision" in answer;
}

// Unwraps an answer carried under "admission".
export function unwrap(answer) {
  if (answer && typeof answer === "object" && answer.admission && typeof answer.admission === "object") return answer.admission;
  return answer;
}

// The known view after a mutation answer: { view } with the view to keep or
// take, or { reopen: true } when the answer cannot be laid over it.
export function applyMutation(known, answer) {
  if (!known) return { reopen: true };
  const knownRevision = known.notebook?.revision ?? 0;
  const next = answer.notebook?.revision ?? 0;
  if (knownRevision > next) return { view: known };
  if (knownRevision !== answer.baseRevision) {
    return knownRevision === next ? { view: known } : { reopen: true };
  }
  const view = { ...known, notebook: answer.notebook };
  const changes = answer.changes || {};
  if (changes.source) {
    const source = changes.source;
    if (source.revision) view.sourceRevision = source.revision;
    if ("candidate" in source) view.candidate = source.candidate;
    if (source.recognition) view.recognition = { ...view.recognition, ...source.recognition };
    if (Array.isArray(source.addedStrokes)) view.strokes = mergeById(view.strokes, source.addedStrokes);
  }
  if (changes.mathematics) {
    const math = changes.mathematics;
    if ("revision" in math) {
      view.mathRevision = math.revision;
      if (math.revision && !view.history.some((item) => item.id === math.revision.id)) {
        view.history = [...view.history, math.revision];
      }
    }
    if ("result" in math) view.result = math.result;
    if ("evaluation" in math) view.evaluation = math.evaluation;
    if ("origin" in math) view.mathOrigin = math.origin;
    if ("computationDiagnostic" in math) view.computationDiagnostic = math.computationDiagnostic;
  }
  if ("draft" in changes) {
    view.draft = changes.draft;
    view.draftExpression = changes.draft?.text ?? "";
  }
  for (const key of ["questionDraft", "pages", "guideView", "mathDocument", "mathReviewBatchId", "paperExtent", "editing"]) {
    if (key in changes) view[key] = changes[key];
  }
  // An edit that takes a review into the document names it there: only such
  // an edit changes the document's review batch. One made from the draft
  // (using a function written there, say) writes its own batch, the
  // notebook's newest, though the answer names no batch of its own. The view
  // takes it as the newest, as a fresh view would, instead of going on
  // showing the batch before it as a review overtaken by the change.
  const before = known.mathDocument?.document ?? null;
  const after = "mathDocument" in changes && !("mathReviewBatchId" in changes) ? changes.mathDocument?.document ?? null : null;
  if (after?.reviewBatchId && after.reviewBatchId !== (before?.reviewBatchId ?? null) && (after.parentId ?? null) === (before?.id ?? null)) {
    view.mathReviewBatchId = after.reviewBatchId;
  }
  if (Array.isArray(changes.messages)) view.messages = mergeById(view.messages, changes.messages, pickMessage);
  return { view };
}

// The view to keep after fetching `incoming`: null when it is not adopted.
export function adoptView(known, incoming, force = false) {
  const fresh = withDefaults(incoming);
  if (!force) {
    if (!known) return null;
    if ((fresh.notebook?.revision ?? 0) < (known.notebook?.revision ?? 0)) {
      return { ...known, recognition: { ...known.recognition, ...fresh.recognition } };
    }
  }
  if (!known) return fresh;
  return {
    ...fresh,
    messages: mergeById(known.messages, fresh.messages, pickMessage),
    history: mergeById(known.history, fresh.history),
    guides: mergeById(known.guides, fresh.guides),
    messagesHasMore: known.messagesHasMore === false && fresh.messages.length <= known.messages.length ? false : fresh.messagesHasMore,
    historyHasMore: known.historyHasMore === false && fresh.history.length <= known.history.length ? false : fresh.historyHasMore,
  };
}
