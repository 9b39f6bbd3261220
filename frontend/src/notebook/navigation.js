// The notebook interface's own back-and-forward history of routes.

export const LENSES = ["graph", "forms", "roots", "geometry", "connections"];

const newId = () => globalThis.crypto?.randomUUID?.() ?? `${Date.now()}-${Math.random()}`;

export function startHistory() {
  return { entries: [{ id: newId(), route: { page: "desk" } }], index: 0 };
}

export const currentRoute = (history) => history.entries[history.index].route;

// Commits a route: the same route (by its JSON text) changes nothing; any other
// drops the entries after the current one and appends the new one.
export function commit(history, route) {
  if (JSON.stringify(currentRoute(history)) === JSON.stringify(route)) return history;
  const entries = [...history.entries.slice(0, history.index + 1), { id: newId(), route }];
  return { entries, index: entries.length - 1 };
}

export function replace(history, route) {
  const entries = history.entries.slice();
  entries[history.index] = { ...entries[history.index], route };
  return { entries, index: history.index };
}

export const canGoBack = (history) => history.index > 0;
export const canGoForward = (history) => history.index < history.entries.length - 1;

export function back(history) {
  return canGoBack(history) ? { ...history, index: history.index - 1 } : history;
}

export function forward(history) {
  return canGoForward(history) ? { ...history, index: history.index + 1 } : history;
}

// Journal rows matching a search: case-insensitive substring of the title.
export function filterNotebooks(list, search) {
  const wanted = search.trim().toLowerCase();
  if (!wanted) return list;
  return list.filter((item) => String(item.title || "").toLowerCase().includes(wanted));
}

// Newest first by updatedAt (text order).
export function sortNotebooks(list) {
  return [...list].sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
}

// The key combination of an undo or redo, or null. Acts only outside inputs,
// text areas, editable elements and dialogs, with no composition and no Alt.
export function undoRedoKey(event, target = event.target) {
  if (event.altKey || event.isComposing || event.keyCode === 229) return null;
  const element = target && target.nodeType === 1 ? target : null;
  if (element) {
    const tag = element.tagName;
    if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || element.isContentEditable) return null;
    if (element.closest && element.closest('[role="dialog"]')) return null;
  }
  const key = String(event.key || "").toLowerCase();
  const mod = event.metaKey || event.ctrlKey;
  if (!mod) return null;
  if (key === "z") return event.shiftKey ? "redo" : "undo";
  if (key === "y" && event.ctrlKey && !event.metaKey) return "redo";
  return null;
}

// A rational as the journal shows it: the numerator alone over a denominator of 1.
export function rationalText(value) {
  if (!value || typeof value !== "object") return "";
  return value.denominator === "1" ? String(value.numerator) : `${value.numerator}/${value.denominator}`;
}
