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

// Dragging the dock. At the side its width follows the pointer between 380
// and 440 pixels; as a bottom sheet its bar sets the height, and a sheet let
// go below 35% of the window closes, above 75% takes the whole height.
export const MIN_WIDTH = 380;
export const MAX_WIDTH = 440;
export const clampWidth = (value) => Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, Number(value) || MIN_WIDTH));
// The side dock grows as the pointer moves left of where the drag began.
export const draggedWidth = (startWidth, startX, x) => clampWidth(startWidth + (startX - x));
// The sheet's height with its bar at `y` in a window `windowHeight` high.
export const sheetHeight = (y, windowHeight) => Math.min(windowHeight, Math.max(0, windowHeight - y));
// Where a sheet let go at `height` rests: "closed", "full", or its height.
export function sheetRest(height, windowHeight) {
  if (height < windowHeight * 0.35) return "closed";
  if (height > windowHeight * 0.75) return "full";
  return height;
}
