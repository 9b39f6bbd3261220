// The notebook interface's colour store and its word table.
import { useEffect, useSyncExternalStore } from "react";

import { COLOR_MODE_KEY, isMode, setRootMode, systemPrefersDark } from "./frame/colorMode.js";
import { tableOf } from "./frame/locale.js";
import { deepMerge } from "./disk.js";
import en from "./words/en.js";
import enGB from "./words/en-GB.js";

// The notebook interface speaks English: its one overlay is British English.
// Under any other locale (Portuguese among them) it shows the English base,
// while its mathematics keeps the notebook's own notation row.
const overlays = { "en-GB": enGB };

// Assembled once, after the language is chosen (this module loads only after
// the interface chooser has settled).
export const words = deepMerge(en, overlays[tableOf()] || null);
export const startupGateWords = words.startupGateWords;
export const errorWords = words.errorWords;
export const serviceWords = words.serviceWords;
export const notebookAppWords = words.notebookAppWords;
export const navbarWords = words.navbarWords;
export const dialogWords = words.dialogWords;
export const workspaceSplitWords = words.workspaceSplitWords;
export const workspaceWords = words.workspaceWords;
export const inkWords = words.inkWords;
export const polynomialViewsWords = words.polynomialViewsWords;
export const graphViewWords = words.graphViewWords;
export const guideViewerWords = words.guideViewerWords;
export const topicGuideViewerWords = {
  "scalar-algebra-v1": words.scalarGuideViewerWords,
  "connected-algebra-v1": words.connectedGuideViewerWords,
  "logic-classical-v1": words.logicGuideViewerWords,
  "real-functions-v1": words.functionsGuideViewerWords,
  "euclidean-plane-v1": words.functionsGuideViewerWords,
  "finite-data-v1": words.dataGuideViewerWords,
  "finite-probability-v1": words.probabilityGuideViewerWords,
  "finite-counting-v1": words.countingGuideViewerWords,
  "integer-number-theory-v1": words.integersGuideViewerWords,
  "rational-sequences-v1": words.sequencesGuideViewerWords,
};
export const appWords = words.appWords;
export const authoredSnapshotWords = words.authoredSnapshotWords;
export const captureDialogWords = words.captureDialogWords;
export const conversationWords = words.conversationWords;
export const mathReviewWords = words.mathReviewWords;
export const foundationWorkspaceWords = words.foundationWorkspaceWords;
export const workingWords = words.workingWords;
export const sourcePagesWords = words.sourcePagesWords;
export const useSourcePagesWords = words.useSourcePagesWords;
export const pageCaptureDialogWords = words.pageCaptureDialogWords;
export const pageSelectionWords = words.pageSelectionWords;
export const integerReviewWords = words.integerReviewWords;
export const integerWorkspaceWords = words.integerWorkspaceWords;
export const integerResultWords = words.integerResultWords;
export const sequenceReviewWords = words.sequenceReviewWords;
export const sequenceWorkspaceWords = words.sequenceWorkspaceWords;
export const sequenceResultWords = words.sequenceResultWords;
export const sequencePlotWords = words.sequencePlotWords;
export const countingEditorWords = words.countingEditorWords;
export const countingReviewWords = words.countingReviewWords;
export const countingWorkspaceWords = words.countingWorkspaceWords;
export const countingResultWords = words.countingResultWords;
export const countingTypesWords = words.countingTypesWords;
export const copyCountingValueWords = words.copyCountingValueWords;
export const dataReviewWords = words.dataReviewWords;
export const dataWorkspaceWords = words.dataWorkspaceWords;
export const dataResultWords = words.dataResultWords;
export const dataControlsWords = words.dataControlsWords;
export const dataTypesWords = words.dataTypesWords;
export const probabilityEditorsWords = words.probabilityEditorsWords;
export const probabilityReviewWords = words.probabilityReviewWords;
export const probabilityWorkspaceWords = words.probabilityWorkspaceWords;
export const probabilityResultWords = words.probabilityResultWords;
export const probabilityTypesWords = words.probabilityTypesWords;
export const copyProbabilityValueWords = words.copyProbabilityValueWords;

function readMode() {
  try {
    const stored = globalThis.localStorage.getItem(COLOR_MODE_KEY);
    if (isMode(stored)) return stored;
  } catch {
    // An unreadable storage means the system's preference.
  }
  return systemPrefersDark() ? "dark" : "light";
}

let mode = readMode();
const listeners = new Set();

// Switches at once: the changing mark turns transitions off around two forced
// style recalculations.
export function applyColorMode(next) {
  const root = document.documentElement;
  root.setAttribute("data-color-mode-changing", "");
  void getComputedStyle(root).color;
  setRootMode(root, next);
  void getComputedStyle(root).color;
  root.removeAttribute("data-color-mode-changing");
  mode = next;
  try {
    globalThis.localStorage.setItem(COLOR_MODE_KEY, next);
  } catch {
    // A refusing storage is ignored.
  }
  for (const listener of listeners) listener();
}

if (typeof window !== "undefined") {
  window.addEventListener("storage", (event) => {
    if (event.key === COLOR_MODE_KEY && isMode(event.newValue)) applyColorMode(event.newValue);
  });
}

function subscribe(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useColorMode() {
  const colorMode = useSyncExternalStore(subscribe, () => mode);
  useEffect(() => {
    applyColorMode(mode);
  }, []);
  return { colorMode, toggleColorMode: () => applyColorMode(mode === "dark" ? "light" : "dark") };
}
