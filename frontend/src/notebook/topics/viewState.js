// A topic's view state for one notebook: the open review dialog's fields and,
// per item, its lens, drafts, selection and calculations. Saved with the
// topic's view command where the service keeps it; otherwise on this device
// under "lumaro-topic-view:<notebook>:<topic>", read once and written a
// moment after the last change.
import { VIEW_DELAY_MS } from "../controller.js";
import { TOPICS } from "./topics.js";

const states = new Map(); // key → { reviewDraft, items, timer }
const served = new Map(); // topic → Promise<boolean>: the service keeps the view

const keyOf = (notebookId, topic) => `lumaro-topic-view:${notebookId}:${topic}`;

function readStored(key) {
  try {
    const text = globalThis.localStorage?.getItem(key);
    const value = text ? JSON.parse(text) : null;
    return value && typeof value === "object" ? value : null;
  } catch {
    return null;
  }
}

function stateOf(view, topic) {
  const notebookId = view?.notebook?.id;
  const key = keyOf(notebookId, topic);
  let state = states.get(key);
  if (!state) {
    const native = view?.mathDocument?.[TOPICS[topic].part]?.viewState || {};
    const stored = readStored(key) || {};
    state = {
      key,
      notebookId,
      reviewDraft: stored.reviewDraft ?? native.reviewDraft ?? null,
      items: { ...(native.items || {}), ...(stored.items || {}) },
      timer: 0,
    };
    states.set(key, state);
  }
  return state;
}

// Whether the service saves this topic's view (asked once per page).
function serviceKeeps(controller, topic, notebookId) {
  if (!served.has(topic)) {
    served.set(
      topic,
      controller.read(TOPICS[topic].viewRead, { notebookId }).then(
        () => true,
        (error) => error?.code !== "unknown_command" && error?.code !== "unknown_notebook_command",
      ),
    );
  }
  return served.get(topic);
}

// Each save to the service must carry a newer generation than the last,
// even when two leave within the same millisecond.
let lastGeneration = 0;
const nextGeneration = () => (lastGeneration = Math.max(Date.now(), lastGeneration + 1));

function store(state) {
  try {
    globalThis.localStorage?.setItem(state.key, JSON.stringify({ reviewDraft: state.reviewDraft, items: state.items }));
  } catch {
    // A refusing storage keeps the state for this page only.
  }
}

// A page left (or reloaded) before its save is due keeps its changes on
// this device, where the next page reads them.
globalThis.addEventListener?.("pagehide", () => {
  for (const state of states.values()) if (state.pending) store(state);
});

// A save falls due after the screen that made it may be gone: with no
// controller to send it (one stopped with its page, or none given) the
// changes stay on this device only.
const gone = (controller) => !controller || controller.stopped === true;

// The changes since the last save gather until it is due: every item's
// patches merged member by member, as the service merges them, and the last
// review draft. The service takes one item's patch a call, so a save sends
// one call for each item changed, in turn.
function save(controller, topic, state, patch) {
  const pending = (state.pending ||= { items: {}, draft: null });
  if (patch.itemId) pending.items[patch.itemId] = { ...(pending.items[patch.itemId] || {}), ...patch.itemView };
  if ("reviewDraft" in patch) pending.draft = { value: patch.reviewDraft };
  clearTimeout(state.timer);
  state.timer = setTimeout(async () => {
    store(state);
    const due = state.pending;
    state.pending = null;
    if (!due || gone(controller) || !(await serviceKeeps(controller, topic, state.notebookId))) return;
    const calls = Object.entries(due.items).map(([itemId, itemView]) => ({ itemId, itemView }));
    if (due.draft) {
      if (calls.length) calls[0].reviewDraft = due.draft.value;
      else calls.push({ reviewDraft: due.draft.value });
    }
    for (const call of calls) {
      if (gone(controller)) return;
      await controller.mutate(TOPICS[topic].viewSave, { ...call, generation: nextGeneration() }).catch(() => {});
    }
  }, VIEW_DELAY_MS);
}

export function itemState(view, topic, itemId) {
  return stateOf(view, topic).items[itemId] || {};
}

export function editItemState(controller, view, topic, itemId, patch) {
  const state = stateOf(view, topic);
  state.items = { ...state.items, [itemId]: { ...(state.items[itemId] || {}), ...patch } };
  save(controller, topic, state, { itemId, itemView: patch });
}

export function reviewDraftOf(view, topic) {
  return stateOf(view, topic).reviewDraft;
}

export function saveReviewDraft(controller, view, topic, draft) {
  const state = stateOf(view, topic);
  state.reviewDraft = draft;
  save(controller, topic, state, { reviewDraft: draft });
}

// For tests: forget what this page remembered.
export function forgetTopicViews() {
  for (const state of states.values()) clearTimeout(state.timer);
  states.clear();
  served.clear();
}
