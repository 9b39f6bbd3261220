// The corrector's appearance setting: "system" (follow the system's
// preference, also when it changes), "light" or "dark". "light" and "dark" are
// kept under "lumaro-appearance"; "system" is the key's absence, and any other
// stored value counts as absent.
import { useEffect, useSyncExternalStore } from "react";

import { APPEARANCE_KEY, isMode, setRootMode } from "../../frame/colorMode.js";
import { writeKey } from "./storage.js";

export const APPEARANCE_SETTINGS = ["system", "light", "dark"];

function readStored(storage) {
  try {
    const stored = storage?.getItem(APPEARANCE_KEY);
    return isMode(stored) ? stored : "system";
  } catch {
    return "system";
  }
}

// One setting per page, read from storage at load.
export function createAppearanceSetting(storage = globalThis.localStorage) {
  let setting = readStored(storage);
  const listeners = new Set();
  return {
    get: () => setting,
    set(next) {
      if (!APPEARANCE_SETTINGS.includes(next)) throw new TypeError(`unknown appearance: ${next}`);
      setting = next;
      // Through the one setter, so that the account's copy of the setting
      // follows; a refusing storage keeps the setting for this page only.
      writeKey(APPEARANCE_KEY, next === "system" ? null : next, storage ?? undefined);
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

// Keeps the document's mode in step with the setting: "system" resolves by the
// system's preference and follows its changes at once. Answers a function that
// stops the applier.
export function applyAppearance(store, win = globalThis.window) {
  const query = win.matchMedia ? win.matchMedia("(prefers-color-scheme: dark)") : null;
  const apply = () => {
    const setting = store.get();
    const mode = setting === "system" ? (query?.matches ? "dark" : "light") : setting;
    setRootMode(win.document.documentElement, mode);
  };
  const onSystemChange = () => {
    if (store.get() === "system") apply();
  };
  apply();
  const unsubscribe = store.subscribe(apply);
  query?.addEventListener?.("change", onSystemChange);
  return () => {
    unsubscribe();
    query?.removeEventListener?.("change", onSystemChange);
  };
}

let pageSetting = null;
function pageStore() {
  if (!pageSetting) pageSetting = createAppearanceSetting();
  return pageSetting;
}

// The setting and its setter; every holder re-renders when it changes.
export function useAppearanceSetting() {
  const store = pageStore();
  const setting = useSyncExternalStore(store.subscribe, store.get);
  return [setting, store.set];
}

// The companion applier, mounted once by the corrector's shell.
export function useAppearanceApplier() {
  useEffect(() => applyAppearance(pageStore()), []);
}
