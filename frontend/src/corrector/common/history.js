// The learner's history of places. In the window it is the browser's own
// history: every entry's state holds its route and, once left, the scroll
// position it was left at, so that going back (also after a reload) shows the
// place where the learner was. As a tab of the live desk it is a stack in the
// tab's session storage, since the desk's window owns the browser history.
import { HOME, normaliseRoute, samePlace } from "./route.js";
import { readSession, writeSession } from "./storage.js";

const SCROLLERS = ".cx-page-paper, .cx-pane-main, .lv-texto, .cx-screen";
const TAB = /^[\w-]{1,80}$/;

// The element that scrolls the screen: the first candidate whose content is
// more than 4 pixels taller than it and that scrolls, else the document.
export function scrollContainer(doc = globalThis.document) {
  for (const element of doc.querySelectorAll(SCROLLERS)) {
    const style = doc.defaultView.getComputedStyle(element);
    if (element.scrollHeight > element.clientHeight + 4 && ["auto", "scroll"].includes(style.overflowY)) return element;
  }
  return doc.scrollingElement || doc.documentElement;
}

export const scrollOf = (doc) => scrollContainer(doc).scrollTop;

// Sets the scroll once the screen is drawn. A screen still filling in (its
// parts come as the service answers, later on a busy machine) cannot yet be
// scrolled as far: the position is set again at every frame until it holds,
// until the learner scrolls or presses a key, or for at most ten seconds.
const RESTORE_FOR_MS = 10_000;
const LEARNER_MOVES = ["wheel", "touchstart", "pointerdown", "keydown"];

export function restoreScroll(top, doc = globalThis.document) {
  const win = doc.defaultView;
  const until = Date.now() + RESTORE_FOR_MS;
  let stopped = false;
  let frame = 0;
  const stop = () => {
    stopped = true;
    win.cancelAnimationFrame(frame);
    for (const kind of LEARNER_MOVES) win.removeEventListener(kind, stop, true);
  };
  for (const kind of LEARNER_MOVES) win.addEventListener(kind, stop, { capture: true, passive: true });
  const attempt = () => {
    if (stopped) return;
    const container = scrollContainer(doc);
    container.scrollTop = top;
    if (Math.abs(container.scrollTop - top) <= 1 || Date.now() >= until) stop();
    else frame = win.requestAnimationFrame(attempt);
  };
  frame = win.requestAnimationFrame(() => {
    frame = win.requestAnimationFrame(attempt);
  });
  return stop;
}

// A stored tab history: kept only when its stack is a non-empty list and `at`
// a whole number inside it.
export function readTabHistory(value, catalogue) {
  if (!value || typeof value !== "object" || !Array.isArray(value.stack) || value.stack.length === 0) return null;
  if (!Number.isInteger(value.at) || value.at < 0 || value.at >= value.stack.length) return null;
  return { stack: value.stack.map((route, depth) => ({ ...normaliseRoute(route, catalogue), depth })), at: value.at };
}

export function tabOf(search) {
  const tab = new URLSearchParams(search || "").get("tab");
  return tab && TAB.test(tab) ? tab : null;
}

function placeOf(search, catalogue) {
  try {
    return normaliseRoute(JSON.parse(new URLSearchParams(search || "").get("place") || "null"), catalogue);
  } catch {
    return { ...HOME };
  }
}

// onRoute(route, { restore }) is told of every move made by the history
// itself (back and forward buttons, the desk); `restore` is the scroll to
// bring back, or null.
export function createWindowHistory({ win = globalThis.window, catalogue, onRoute }) {
  const history = win.history;
  // What the entry holds is written back as it was read: a stored record that
  // was no route becomes home at depth 0 in the history too.
  let current = normaliseRoute(history.state?.route, catalogue);
  history.replaceState({ ...(history.state && typeof history.state === "object" ? history.state : {}), route: current }, "");

  const onPop = (event) => {
    const leaving = current;
    current = normaliseRoute(event.state?.route, catalogue);
    if (JSON.stringify(event.state?.route) !== JSON.stringify(current)) history.replaceState({ ...(event.state || {}), route: current }, "");
    const scroll = typeof event.state?.scroll === "number" && leaving.screen !== "photo" ? event.state.scroll : null;
    onRoute(current, { restore: scroll });
  };
  win.addEventListener("popstate", onPop);

  return {
    embedded: false,
    current: () => current,
    go(route, replace = false) {
      const next = normaliseRoute({ ...route, depth: replace ? current.depth : current.depth + 1 }, catalogue);
      if (replace) {
        history.replaceState({ ...(history.state || {}), route: next }, "");
      } else {
        // The place left keeps its scroll for the way back.
        if (next.screen !== "photo") history.replaceState({ ...(history.state || {}), scroll: scrollOf(win.document) }, "");
        history.pushState({ route: next }, "");
      }
      current = next;
      onRoute(current, { restore: replace ? null : 0 });
    },
    // A screen that finds, once its reads are answered, that it has nothing
    // to show puts another place in its own stead: only while it is still
    // the current place, since by then the learner may have gone back, and
    // the place they went to must stay.
    replaceFrom(from, route) {
      if (samePlace(from, current)) this.go(route, true);
    },
    back() {
      if (current.depth > 0) history.back();
      else this.go({ ...HOME }, true);
    },
    home() {
      if (current.depth > 0) history.go(-current.depth);
      else if (current.screen !== "home") this.go({ ...HOME }, true);
    },
    // Forgets every entry (after the account's preferences replaced this
    // device's, just before the page reloads).
    reset() {
      history.replaceState({ route: { ...HOME } }, "");
    },
    stop() {
      win.removeEventListener("popstate", onPop);
    },
  };
}

export function createTabHistory({ win = globalThis.window, tab, catalogue, onRoute }) {
  const key = `lumaro-tab-${tab}`;
  let stored = null;
  try {
    stored = readTabHistory(JSON.parse(readSession(key) || "null"), catalogue);
  } catch {
    stored = null;
  }
  let state = stored || { stack: [{ ...placeOf(win.location.search, catalogue), depth: 0 }], at: 0 };
  const save = () => writeSession(key, JSON.stringify(state));
  save();
  const scrolls = new Map();
  const move = (at) => {
    const leaving = state.stack[state.at];
    state = { ...state, at };
    save();
    const restore = leaving.screen !== "photo" ? scrolls.get(at) ?? 0 : null;
    // Listeners hear of the move after the current task, as with the browser.
    win.setTimeout(() => onRoute(state.stack[at], { restore }), 0);
  };
  return {
    embedded: true,
    current: () => state.stack[state.at],
    go(route, replace = false) {
      const depth = replace ? state.at : state.at + 1;
      const next = normaliseRoute({ ...route, depth }, catalogue);
      if (!replace && next.screen !== "photo") scrolls.set(state.at, scrollOf(win.document));
      const stack = [...state.stack.slice(0, depth), next];
      state = { stack, at: depth };
      save();
      onRoute(next, { restore: replace ? null : 0 });
    },
    replaceFrom(from, route) {
      if (samePlace(from, state.stack[state.at])) this.go(route, true);
    },
    back() {
      if (state.at > 0) move(state.at - 1);
    },
    home() {
      if (state.at > 0) move(0);
    },
    reset() {
      state = { stack: [{ ...HOME }], at: 0 };
      save();
    },
    stop() {},
  };
}
