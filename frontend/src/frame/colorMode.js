// The colour mode of the document: "light" or "dark" on the root element, with
// the matching colour scheme so that form controls and scroll bars follow.

export const APPEARANCE_KEY = "lumaro-appearance";
export const COLOR_MODE_KEY = "lumaro-color-mode";

export function isMode(value) {
  return value === "light" || value === "dark";
}

export function systemPrefersDark(win = globalThis.window) {
  try {
    return Boolean(win.matchMedia && win.matchMedia("(prefers-color-scheme: dark)").matches);
  } catch {
    return false;
  }
}

export function setRootMode(root, mode) {
  root.setAttribute("data-color-mode", mode);
  root.style.colorScheme = mode;
}

// The mode of the first paint: the corrector's appearance first, then the
// notebook's colour mode, then the system's preference. A storage that cannot
// be read answers null and leaves the document untouched.
export function firstPaintMode(storage, prefersDark) {
  let stored;
  try {
    stored = storage.getItem(APPEARANCE_KEY);
    if (stored === null) stored = storage.getItem(COLOR_MODE_KEY);
  } catch {
    return null;
  }
  if (isMode(stored)) return stored;
  return prefersDark ? "dark" : "light";
}

export function applyFirstPaint(win = globalThis.window) {
  let storage;
  try {
    storage = win.localStorage;
  } catch {
    return;
  }
  if (!storage) return;
  const mode = firstPaintMode(storage, systemPrefersDark(win));
  if (mode) setRootMode(win.document.documentElement, mode);
}
