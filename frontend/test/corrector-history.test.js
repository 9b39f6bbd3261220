// A screen that finds, once its reads are answered, that it has nothing to
// show puts the page in its own stead, but only while the learner is still
// there: one who went back before the answer keeps the place they went to,
// in the window's history and in a tab of the live desk.
import { describe, expect, it } from "vitest";

import { createTabHistory, createWindowHistory } from "../src/corrector/common/history.js";

const catalogue = { themes: {}, domains: [], scenes: [], sceneIds: {}, bookLessons: [], practiceSlips: [] };

// A window whose history moves as a browser's does: a move back is told by a
// popstate event after the current task.
// `moved()` is done once every move the window put off has been told.
function fakeWindow() {
  const listeners = new Map();
  const entries = [{ state: null }];
  let at = 0;
  const later = [];
  const putOff = (run) => later.push(new Promise((resolve) => setTimeout(() => resolve(run()), 0)));
  const win = {
    location: { search: "" },
    document: { querySelectorAll: () => [], scrollingElement: { scrollTop: 0 } },
    setTimeout: (run) => putOff(run),
    addEventListener: (kind, listener) => listeners.set(kind, [...(listeners.get(kind) ?? []), listener]),
    removeEventListener: () => {},
    history: {
      get state() {
        return entries[at].state;
      },
      pushState(state) {
        entries.splice(at + 1, entries.length, { state });
        at += 1;
      },
      replaceState(state) {
        entries[at] = { state };
      },
      back() {
        putOff(() => {
          at -= 1;
          for (const listener of listeners.get("popstate") ?? []) listener({ state: entries[at].state });
        });
      },
    },
  };
  const moved = () => Promise.all(later);
  return { win, moved, entries: () => entries.map((entry) => entry.state?.route?.screen), at: () => at };
}
const line = { screen: "line", notebookId: "n1", exercise: 0, line: 1 };
const page = { screen: "page", notebookId: "n1" };

describe("a screen putting another place in its stead", () => {
  it("in the window: replaces the line while it is current, and never the place gone back to", async () => {
    const { win, moved, entries, at } = fakeWindow();
    const shown = [];
    const history = createWindowHistory({ win, catalogue, onRoute: (route) => shown.push(route.screen) });
    history.go(line);
    const atLine = history.current();
    history.back();
    await moved();
    expect(history.current().screen).toBe("home");
    // The line's answer arrives after the learner went back.
    history.replaceFrom(atLine, page);
    expect(history.current().screen).toBe("home");
    expect(entries()).toEqual(["home", "line"]);
    expect(shown).toEqual(["line", "home"]);

    history.go(line);
    history.replaceFrom(history.current(), page);
    expect(history.current()).toMatchObject({ ...page, depth: 1 });
    expect(entries()).toEqual(["home", "page"]);
    expect(at()).toBe(1);
  });

  it("in a tab of the live desk: the same", async () => {
    const { win, moved } = fakeWindow();
    const shown = [];
    const history = createTabHistory({ win, tab: "t1", catalogue, onRoute: (route) => shown.push(route.screen) });
    history.go(line);
    const atLine = history.current();
    history.back();
    await moved();
    history.replaceFrom(atLine, page);
    expect(history.current().screen).toBe("home");
    expect(shown).toEqual(["line", "home"]);

    history.go(line);
    history.replaceFrom(history.current(), page);
    expect(history.current()).toMatchObject({ ...page, depth: 1 });
  });
});
