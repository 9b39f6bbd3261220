// The learner's pages as "Hoje" and the "Caderno" read them: one list of page
// summaries for the whole interface, loaded on first use and loaded again
// whenever a page is marked, written, imported or corrected. Loads are
// numbered and only the newest one's answer is kept, so a slow early load
// never overwrites a later one; a failed load keeps what was shown.
import { useSyncExternalStore } from "react";

export const FAULT_CODES = ["fault_carried", "fault_last", "fault_returned", "faults"];
export const CLEAN_CODES = ["clean", "answer_holds", "result_holds", "clean_in_part"];

const time = (summary) => {
  const parsed = Date.parse(summary?.updatedAt ?? "");
  return Number.isFinite(parsed) ? parsed : 0;
};

// Newest change first.
export function sortPages(list) {
  return [...list].sort((a, b) => time(b) - time(a));
}

// load(): a promise of the `list_page_markings` answer.
export function createPageList(load) {
  let state = { pages: null, loading: false };
  let number = 0;
  const listeners = new Set();
  const set = (next) => {
    state = next;
    for (const listener of listeners) listener();
  };

  function reload() {
    number += 1;
    const mine = number;
    set({ ...state, loading: true });
    return Promise.resolve()
      .then(load)
      .then(
        (answer) => {
          if (mine !== number) return;
          const pages = Array.isArray(answer) ? sortPages(answer.filter((entry) => entry && typeof entry.notebookId === "string")) : state.pages ?? [];
          set({ pages, loading: false });
        },
        () => {
          if (mine !== number) return;
          set({ pages: state.pages ?? [], loading: false });
        },
      );
  }

  return {
    get: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // Loads once, on first use.
    ensure() {
      if (state.pages === null && !state.loading) reload();
    },
    reload,
    // The pages of another account (or of none) go at once, and a load on
    // its way is not taken: the list is loaded afresh on its next use.
    forget() {
      number += 1;
      set({ pages: null, loading: false });
      if (listeners.size > 0) reload();
    },
    // A deleted page leaves the list at once.
    remove(notebookId) {
      if (state.pages) set({ ...state, pages: state.pages.filter((entry) => entry.notebookId !== notebookId) });
    },
  };
}

export function usePageList(list) {
  const state = useSyncExternalStore(list.subscribe, list.get);
  list.ensure();
  return state;
}

// The state line of a page: its text and its tone ("open", "given", "wrong",
// "right").
export function stateLine(summary, words) {
  const verdict = summary?.verdict;
  if (!verdict || typeof verdict !== "object") return { text: words.unread, tone: "open" };
  if (summary.statements === true) return { text: words.statements, tone: "given" };
  const n = summary.number ?? (Number.isInteger(verdict.line) ? verdict.line + 1 : "?");
  const code = verdict.code;
  if (code === "fault_carried" || code === "fault_last" || code === "fault_returned") return { text: words.faultAt(n), tone: "wrong" };
  if (code === "faults") return { text: words.faults(Number(verdict.wrong) || 1, n), tone: "wrong" };
  if (code === "clean") return { text: words.clean, tone: "right" };
  if (code === "answer_holds" || code === "result_holds" || code === "clean_in_part") {
    const unchecked = Number(verdict.unchecked) || 0;
    return { text: unchecked > 0 ? `${words.clean}${words.unchecked(unchecked)}` : words.clean, tone: "right" };
  }
  if (code === "empty") return { text: words.empty, tone: "open" };
  return { text: words.toCheck, tone: "open" };
}

// Whether a page passes a filter ("all", "faults", "clean", "unread").
export function passes(summary, filter) {
  const code = summary?.verdict?.code;
  switch (filter) {
    case "faults":
      return FAULT_CODES.includes(code);
    case "clean":
      return CLEAN_CODES.includes(code);
    case "unread":
      return !summary?.verdict;
    default:
      return true;
  }
}

// Local midnight of the Monday that starts the week of `now` (milliseconds).
export function weekStart(now) {
  const day = new Date(now);
  const fromMonday = (day.getDay() + 6) % 7;
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() - fromMonday, 0, 0, 0, 0).getTime();
}

// The pages in two groups: changed since the start of this week, and before.
export function groupByWeek(pages, now = Date.now()) {
  const start = weekStart(now);
  const thisWeek = [];
  const earlier = [];
  for (const page of pages) (time(page) >= start ? thisWeek : earlier).push(page);
  return { thisWeek, earlier };
}

// The most recently changed page left with a mistake.
export function lastFaultPage(pages) {
  return sortPages(pages).find((page) => FAULT_CODES.includes(page?.verdict?.code)) ?? null;
}

export const changedAt = (summary) => time(summary) / 1000;
