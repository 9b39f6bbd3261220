import { afterEach, describe, expect, it } from "vitest";

import {
  SHELL_OBJECT,
  insideShell,
  invokeCommand,
  listenCloseRequested,
  listenCopyOpened,
  listenProgress,
  shellObject,
} from "../src/frame/client.js";

// A page object as the shell injects it, recording what the page sends.
function fakeShell(answers = {}) {
  const calls = [];
  const handlers = new Map();
  return {
    calls,
    handlers,
    invoke(name, payload) {
      calls.push([name, payload]);
      const answer = answers[name];
      if (answer && answer.reject) return Promise.reject(answer.reject);
      return Promise.resolve(answer ? answer.value : null);
    },
    listen(event, handler) {
      handlers.set(event, handler);
      return Promise.resolve(() => handlers.delete(event));
    },
  };
}

afterEach(() => {
  delete globalThis.window;
});

describe("command client", () => {
  it("sends every command with its arguments under the one key args", async () => {
    const shell = fakeShell({ list_notebooks: { value: [{ id: "n1" }] } });
    globalThis.window = { [SHELL_OBJECT]: shell };
    await expect(invokeCommand("list_notebooks")).resolves.toEqual([{ id: "n1" }]);
    await invokeCommand("open_notebook", { notebookId: "n1", page: 2 });
    expect(shell.calls).toEqual([
      ["list_notebooks", { args: {} }],
      ["open_notebook", { args: { notebookId: "n1", page: 2 } }],
    ]);
  });

  it("rejects with the command's AppError as it crossed the boundary", async () => {
    const error = { code: "storage_locked", message: "The notebook store is busy." };
    globalThis.window = { [SHELL_OBJECT]: fakeShell({ rename_notebook: { reject: error } }) };
    await expect(invokeCommand("rename_notebook", {})).rejects.toBe(error);
  });

  it("subscribes the three events and ends a subscription", async () => {
    const shell = fakeShell();
    globalThis.window = { [SHELL_OBJECT]: shell };
    const seen = [];
    const stopProgress = await listenProgress((event) => seen.push(["progress", event]));
    await listenCloseRequested((...args) => seen.push(["close", args.length]));
    await listenCopyOpened((copy) => seen.push(["copy", copy]));
    expect([...shell.handlers.keys()].sort()).toEqual(["lumaro-close-requested", "lumaro-copy-opened", "lumaro-progress"]);
    shell.handlers.get("lumaro-progress")({ kind: "tutorStarted" });
    shell.handlers.get("lumaro-close-requested")(null);
    shell.handlers.get("lumaro-copy-opened")({ id: "c1", name: "a.lumaro" });
    expect(seen).toEqual([
      ["progress", { kind: "tutorStarted" }],
      ["close", 0],
      ["copy", { id: "c1", name: "a.lumaro" }],
    ]);
    stopProgress();
    expect(shell.handlers.has("lumaro-progress")).toBe(false);
  });

  it("outside the shell a command rejects and insideShell is false", async () => {
    globalThis.window = { location: { origin: "http://x" } };
    expect(insideShell()).toBe(false);
    await expect(invokeCommand("startup_status")).rejects.toBeTypeOf("string");
  });
});

describe("insideShell from a frame", () => {
  const shell = fakeShell();
  const origin = (value) => ({ origin: value });

  it("uses a same-origin parent's page object", () => {
    const parent = { [SHELL_OBJECT]: shell, location: origin("lumaro://app") };
    const frame = { parent, location: origin("lumaro://app") };
    expect(shellObject(frame)).toBe(shell);
    expect(insideShell(frame)).toBe(true);
  });

  it("never touches a parent of another origin", () => {
    const parent = {
      location: origin("https://elsewhere.example"),
      get [SHELL_OBJECT]() {
        throw new Error("touched");
      },
    };
    const frame = { parent, location: origin("lumaro://app") };
    expect(insideShell(frame)).toBe(false);
  });

  it("a window's own object wins and a top window without one is outside", () => {
    const own = fakeShell();
    const top = { location: origin("lumaro://app") };
    top.parent = top;
    expect(shellObject({ [SHELL_OBJECT]: own, parent: { [SHELL_OBJECT]: shell } })).toBe(own);
    expect(insideShell(top)).toBe(false);
  });
});
