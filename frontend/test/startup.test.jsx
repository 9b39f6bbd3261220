// @vitest-environment happy-dom
// From the shell's first answer to the notebook list. Once the start-up
// answer says the store is ready and the interface's groups have loaded, the
// desk is shown without a Suspense fallback first: React holds back the
// content that replaces a shown fallback for 300 ms, and a group rendered
// before it was known to be loaded did that twice over (the gate, then the
// notebook interface). The desk then asks for the list as it is committed,
// not after the browser's first paint of it.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { SHELL_OBJECT } from "../src/frame/client.js";
import { InterfaceChooser } from "../src/frame/InterfaceChooser.jsx";
import { NotebookApp } from "../src/notebook/NotebookApp.jsx";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let container;
let root;

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  delete window[SHELL_OBJECT];
});

// A shell whose `startup_status` answers when the test says so; every other
// command is noted.
function fakeShell() {
  const asked = [];
  let answer;
  const status = new Promise((resolve) => (answer = resolve));
  const shell = {
    invoke(name) {
      asked.push({ name });
      if (name === "startup_status") return status;
      if (name === "list_notebooks") return Promise.resolve([]);
      if (name === "provider_status") return Promise.resolve({ recognitionAvailable: false, tutorAvailable: false });
      return Promise.reject({ code: "unknown_command", message: name });
    },
    listen: () => Promise.resolve(() => {}),
  };
  Object.defineProperty(window, SHELL_OBJECT, { value: shell, configurable: true });
  return { asked, answer };
}

const pause = (ms) => act(async () => new Promise((resolve) => setTimeout(resolve, ms)));

describe("start-up to the notebook list", () => {
  it("the list is asked for as soon as the ready answer arrives, without a fallback shown first", async () => {
    const shell = fakeShell();
    await act(async () => root.render(<InterfaceChooser />));
    // The groups the chooser started loading while it asked.
    await import("../src/notebook/gate.js");
    await import("../src/notebook/NotebookApp.jsx");
    await pause(20);
    expect(shell.asked.map((call) => call.name)).toEqual(["startup_status"]);

    // The empty frame is the Suspense fallback of both groups.
    let fallbacks = 0;
    const watcher = new MutationObserver((changes) => {
      for (const change of changes)
        for (const node of change.addedNodes)
          if (node.nodeType === 1 && (node.matches(".nb-empty-math") || node.querySelector(".nb-empty-math"))) fallbacks += 1;
    });
    watcher.observe(container, { childList: true, subtree: true });
    await act(async () => {
      shell.answer({ status: "ready", interface: "notebook", platform: "linux", languages: ["en-US"] });
    });
    // Only what is already queued runs here (promise callbacks and React's
    // own work); no timer gets its turn.
    for (let round = 0; round < 5; round += 1) await act(async () => {});
    const list = shell.asked.find((call) => call.name === "list_notebooks");
    watcher.disconnect();
    expect(fallbacks).toBe(0);
    expect(list).toBeDefined();
    expect(container.querySelector(".nb-desk")).not.toBeNull();
  });

  it("the desk asks for the list in the same task that commits it, before a later task could paint", async () => {
    // React's own scheduling, as in the window: no act() to flush effects.
    globalThis.IS_REACT_ACT_ENVIRONMENT = false;
    const asked = [];
    const invoke = (name) => {
      asked.push(name);
      return name === "list_notebooks" ? Promise.resolve([]) : Promise.reject({ code: "unknown_command" });
    };
    let atCommit = null;
    const committed = new Promise((resolve) => {
      // Mutation records are delivered as a microtask of the task that
      // committed the desk; an effect left for a later task has not run yet.
      const watcher = new MutationObserver(() => {
        if (atCommit === null && container.querySelector(".nb-desk")) {
          atCommit = [...asked];
          watcher.disconnect();
          resolve();
        }
      });
      watcher.observe(container, { childList: true, subtree: true });
    });
    try {
      root.render(<NotebookApp invoke={invoke} />);
      await committed;
      expect(atCommit).toContain("list_notebooks");
      await new Promise((resolve) => setTimeout(resolve, 20));
    } finally {
      // Unmounted under React's own scheduling too: an answer that lands
      // late on a slow machine would otherwise update the desk after act()
      // is back on, and React's warning about it would outlive the test.
      root.unmount();
      await new Promise((resolve) => setTimeout(resolve, 0));
      globalThis.IS_REACT_ACT_ENVIRONMENT = true;
    }
  });
});
