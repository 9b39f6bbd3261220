// The entry dock's state, open from anywhere by an entry id: the entry shown
// and the back list of the entries opened from inside the dock.
import { useSyncExternalStore } from "react";

let state = { open: false, stack: [] };
const listeners = new Set();
const set = (next) => {
  state = next;
  listeners.forEach((listener) => listener());
};

// Opens `id`; from inside the dock, the entry shown goes on the back list.
export function openEntry(id, { inside = false } = {}) {
  if (typeof id !== "string" || !id) return;
  set({ open: true, stack: inside && state.open ? [...state.stack, id] : [id] });
}
export const backEntry = () => (state.stack.length > 1 ? set({ open: true, stack: state.stack.slice(0, -1) }) : closeEntry());
export const closeEntry = () => set({ open: false, stack: [] });
export const dockState = () => state;

const subscribe = (listener) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};
export const useDock = () => useSyncExternalStore(subscribe, dockState, dockState);
