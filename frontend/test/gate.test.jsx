// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { errorText } from "../src/errors.js";
import { heedRefusal, ROOM_AGAIN, ROOM_ASK_MS, roomWanted } from "../src/frame/room.js";
import { StartupGate } from "../src/notebook/StartupGate.jsx";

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
});

function invoker(table) {
  const calls = [];
  const invoke = (name) => {
    calls.push(name);
    const next = table[name];
    const value = typeof next === "function" ? next() : next;
    return value instanceof Error || (value && value.reject) ? Promise.reject(value.reject ?? value) : Promise.resolve(value);
  };
  return { calls, invoke };
}

async function show(invoke, clipboard) {
  await act(async () => {
    root.render(
      <StartupGate invoke={invoke} clipboard={clipboard}>
        <p id="content">notebooks</p>
      </StartupGate>,
    );
  });
}

const text = () => container.textContent;
const buttons = () => [...container.querySelectorAll("button")].map((b) => b.textContent);

describe("start-up gate", () => {
  it("a disk that fills up while the store writes: a refused write has the gate ask, and say so before the refusal is shown", async () => {
    vi.useFakeTimers();
    let again = 0;
    const count = () => (again += 1);
    window.addEventListener(ROOM_AGAIN, count);
    try {
      let full = false;
      const status = () => ({ status: "ready", error: null, storePath: "/d/notebooks.sqlite3", noRoom: full });
      const { calls, invoke } = invoker({ startup_status: status, retry_open_store: status });
      await show(invoke);
      const alert = () => container.querySelector("[role=alert]");
      const refused = { code: "storage_unwritable", message: "The notebook store cannot currently be written." };
      const asked = () => calls.filter((name) => name === "startup_status").length;
      const before = asked();
      // Refusals the disk's room has nothing to do with ask nothing.
      for (const other of [{ code: "storage_locked" }, { code: "revision_conflict" }, "offline", null]) await heedRefusal(other, invoke);
      expect(asked()).toBe(before);
      // A write refused while the disk has room: the service is asked, and
      // says it wants none.
      await act(async () => heedRefusal(refused, invoke));
      expect(asked()).toBe(before + 1);
      expect(alert()).toBeNull();
      expect(errorText(refused)).toBe(refused.message);
      // The disk fills up: when the refusal is handed on, the words name the
      // disk, and the no-room words show.
      full = true;
      await act(async () => heedRefusal(refused, invoke));
      expect(roomWanted()).toBe(true);
      expect(errorText(refused)).toContain("There is no room left on the disk, so this waits to save.");
      expect(alert()?.textContent).toContain("There is no room left on the disk.");
      // Known, it is not asked again; once there is room what waits is sent.
      await heedRefusal(refused, invoke);
      expect(asked()).toBe(before + 2);
      full = false;
      await act(async () => vi.advanceTimersByTimeAsync(ROOM_ASK_MS));
      expect(alert()).toBeNull();
      expect(again).toBe(1);
      expect(roomWanted()).toBe(false);
    } finally {
      window.removeEventListener(ROOM_AGAIN, count);
      vi.useRealTimers();
    }
  });

  it("ready without room on the disk: the content with the words above it, until the service writes again", async () => {
    vi.useFakeTimers();
    // Whatever waits to save is sent again once, when the store writes again.
    let again = 0;
    const count = () => (again += 1);
    window.addEventListener(ROOM_AGAIN, count);
    try {
      let full = true;
      const { calls, invoke } = invoker({
        startup_status: { status: "ready", error: null, storePath: "/d/notebooks.sqlite3", noRoom: true },
        retry_open_store: () => ({ status: "ready", error: null, storePath: "/d/notebooks.sqlite3", noRoom: full }),
      });
      await show(invoke);
      expect(container.querySelector("#content")).not.toBeNull();
      const alert = () => container.querySelector("[role=alert]");
      expect(alert()?.textContent).toContain("There is no room left on the disk.");
      expect(alert()?.textContent).toContain("free some space on the disk");
      // A write refused meanwhile (ink, a draft) names the disk and what to do.
      const refused = { code: "storage_unwritable", message: "The notebook store cannot currently be written." };
      expect(errorText(refused)).toBe(
        "There is no room left on the disk, so this waits to save. Free some space on the disk: it saves by itself once there is room.",
      );
      // The learner's own try, and the gate's turns, while there is no room.
      await act(async () => alert().querySelector("button").click());
      expect(calls.filter((name) => name === "retry_open_store")).toHaveLength(1);
      expect(alert()).not.toBeNull();
      await act(async () => vi.advanceTimersByTimeAsync(ROOM_ASK_MS));
      expect(calls.filter((name) => name === "retry_open_store")).toHaveLength(2);
      expect(again).toBe(0);
      full = false;
      await act(async () => vi.advanceTimersByTimeAsync(ROOM_ASK_MS));
      expect(alert()).toBeNull();
      expect(again).toBe(1);
      expect(errorText(refused)).toBe(refused.message);
      expect(container.querySelector("#content")).not.toBeNull();
      // Written again, nothing more is asked.
      await act(async () => vi.advanceTimersByTimeAsync(3 * ROOM_ASK_MS));
      expect(calls.filter((name) => name === "retry_open_store")).toHaveLength(3);
      expect(again).toBe(1);
    } finally {
      window.removeEventListener(ROOM_AGAIN, count);
      vi.useRealTimers();
    }
  });

  it("blocked on a first start without room on the disk: says so, and opens by itself once there is room", async () => {
    vi.useFakeTimers();
    try {
      let full = true;
      const message = "There is no room on the disk to start your notebooks. Free some space on the disk: they start as soon as there is room.";
      const blocked = { status: "blocked", error: { code: "storage_no_room", message }, storePath: "/d/notebooks.sqlite3", noRoom: true };
      const ready = { status: "ready", error: null, storePath: "/d/notebooks.sqlite3", noRoom: false };
      const { calls, invoke } = invoker({ startup_status: blocked, retry_open_store: () => (full ? blocked : ready) });
      await show(invoke);
      expect(container.querySelector("#content")).toBeNull();
      expect(container.querySelector("[role=alert]")?.textContent).toContain("no room on the disk");
      await act(async () => vi.advanceTimersByTimeAsync(ROOM_ASK_MS));
      expect(calls.filter((name) => name === "retry_open_store")).toHaveLength(1);
      expect(container.querySelector("#content")).toBeNull();
      full = false;
      await act(async () => vi.advanceTimersByTimeAsync(ROOM_ASK_MS));
      expect(container.querySelector("#content")).not.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("ready: only the content", async () => {
    const { calls, invoke } = invoker({ startup_status: { status: "ready", error: null, storePath: "/d/notebooks.sqlite3" } });
    await show(invoke);
    expect(container.querySelector("#content")).not.toBeNull();
    expect(container.querySelector(".nb-startup")).toBeNull();
    expect(calls).toEqual(["startup_status"]);
  });

  it("an answer in hand: ready shows the content at once; opening asks again after the gap", async () => {
    const ready = { status: "ready", error: null, storePath: "/d/notebooks.sqlite3" };
    const { calls, invoke } = invoker({ startup_status: ready });
    await act(async () => {
      root.render(
        <StartupGate invoke={invoke} initial={ready}>
          <p id="content">notebooks</p>
        </StartupGate>,
      );
    });
    expect(container.querySelector("#content")).not.toBeNull();
    expect(calls).toEqual([]);

    act(() => root.unmount());
    root = createRoot(container);
    const { calls: asked, invoke: later } = invoker({ startup_status: ready });
    await act(async () => {
      root.render(
        <StartupGate invoke={later} initial={{ status: "opening", error: null, storePath: null }}>
          <p id="content">notebooks</p>
        </StartupGate>,
      );
    });
    expect(text()).toContain("Opening your desk…");
    expect(asked).toEqual([]);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 150)));
    expect(asked).toEqual(["startup_status"]);
    expect(container.querySelector("#content")).not.toBeNull();
  });

  it("opening: the heading, no actions, and asking again until the store is ready", async () => {
    const answers = [
      { status: "opening", error: null, storePath: null },
      { status: "opening", error: null, storePath: null },
      { status: "ready", error: null, storePath: "/d/notebooks.sqlite3" },
    ];
    const { calls, invoke } = invoker({ startup_status: () => answers.shift() ?? { status: "ready" } });
    await show(invoke);
    expect(text()).toContain("YOUR NOTEBOOKS");
    expect(text()).toContain("Opening your desk…");
    expect(buttons()).toEqual([]);
    expect(container.querySelector("#content")).toBeNull();
    await act(async () => new Promise((resolve) => setTimeout(resolve, 350)));
    expect(calls).toEqual(["startup_status", "startup_status", "startup_status"]);
    expect(container.querySelector("#content")).not.toBeNull();
    // Ready: no further question.
    await act(async () => new Promise((resolve) => setTimeout(resolve, 250)));
    expect(calls.length).toBe(3);
  });

  it("opening then blocked: the retry appears; an unmounted gate stops asking", async () => {
    const answers = [{ status: "opening", error: null, storePath: null }];
    const blocked = { status: "blocked", error: { code: "already_running", message: "In use." }, storePath: null };
    const { calls, invoke } = invoker({ startup_status: () => answers.shift() ?? blocked });
    await show(invoke);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 200)));
    expect(buttons()).toEqual(["Retry opening", "Quit"]);
    expect(calls.length).toBe(2);

    act(() => root.unmount());
    root = createRoot(container);
    const { calls: later, invoke: opening } = invoker({ startup_status: { status: "opening", error: null, storePath: null } });
    await show(opening);
    // On a busy machine the gate may already have asked again before it is
    // unmounted; what counts is that it asks no more afterwards.
    act(() => root.unmount());
    const asked = later.length;
    expect(asked).toBeGreaterThanOrEqual(1);
    root = createRoot(container);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 250)));
    expect(later.length).toBe(asked);
  });

  it("a notebook interface that fails to load: the gate's failure, whose Retry loads it again", async () => {
    let loads = 0;
    let fail = true;
    function Content() {
      loads += 1;
      if (fail) throw new Error("Importing a module script failed.");
      return <p id="content">notebooks</p>;
    }
    const { invoke } = invoker({ startup_status: { status: "ready", error: null, storePath: "/d/notebooks.sqlite3" } });
    const retried = [];
    const quiet = console.error;
    console.error = () => {};
    try {
      await act(async () => {
        root.render(
          <StartupGate invoke={invoke} onRetryContent={() => retried.push(true)}>
            <Content />
          </StartupGate>,
        );
      });
    } finally {
      console.error = quiet;
    }
    expect(container.querySelector("#content")).toBeNull();
    expect(text()).toContain("Let’s reopen your desk.");
    expect(container.querySelector('[role="alert"]').textContent).toBe(
      "Part of Lumaro could not be loaded. Retry loads it again.",
    );
    expect(buttons()[0]).toBe("Retry opening");
    fail = false;
    await act(async () => container.querySelector("button").click());
    expect(retried).toEqual([true]);
    expect(container.querySelector("#content")).not.toBeNull();
    expect(loads).toBeGreaterThan(1);
  });

  it("blocked: the error, the location and the three actions", async () => {
    const error = { code: "already_running", message: "Lumaro is already open in another window." };
    const { invoke } = invoker({ startup_status: { status: "blocked", error, storePath: "/home/a/notebooks.sqlite3" } });
    await show(invoke);
    expect(text()).toContain("Let’s reopen your desk.");
    expect(container.querySelector('[role="alert"]').textContent).toBe(error.message);
    expect(container.querySelector("code").textContent).toBe("/home/a/notebooks.sqlite3");
    expect(text()).toContain("NOTEBOOK LOCATION");
    expect(text()).toContain("Your notebooks stay at this location. Retry opens the same store.");
    expect(buttons()).toEqual(["Retry opening", "Copy location", "Quit"]);
  });

  it("blocked without a store path: no location and no copy action", async () => {
    const error = { code: "storage_unavailable", message: "The application data folder is unavailable." };
    const { invoke } = invoker({ startup_status: { status: "blocked", error, storePath: null } });
    await show(invoke);
    expect(container.querySelector("code")).toBeNull();
    expect(buttons()).toEqual(["Retry opening", "Quit"]);
  });

  it("a failing startup_status blocks with startup_unavailable and the failure's text", async () => {
    const { invoke } = invoker({ startup_status: { reject: { code: "x", message: "The shell did not answer." } } });
    await show(invoke);
    expect(container.querySelector('[role="alert"]').textContent).toBe("The shell did not answer.");
    expect(buttons()[0]).toBe("Retry opening");
  });

  it("retry pressed twice quickly calls retry_open_store once and shows its answer", async () => {
    let release;
    const { calls, invoke } = invoker({
      startup_status: { status: "blocked", error: { code: "storage_locked", message: "Busy." }, storePath: "/s" },
      retry_open_store: () => new Promise((resolve) => (release = resolve)),
    });
    await show(invoke);
    const retry = container.querySelector("button");
    await act(async () => {
      retry.click();
      retry.click();
    });
    expect(calls.filter((c) => c === "retry_open_store").length).toBe(1);
    expect(container.querySelector("button").textContent).toBe("Opening…");
    expect(container.querySelector("button").disabled).toBe(true);
    await act(async () => release({ status: "ready", error: null, storePath: "/s" }));
    expect(container.querySelector("#content")).not.toBeNull();
  });

  it("a failed retry writes its text in the status line and keeps the state", async () => {
    const { invoke } = invoker({
      startup_status: { status: "blocked", error: { code: "storage_locked", message: "Busy." }, storePath: null },
      retry_open_store: { reject: "The notebook runtime is unavailable." },
    });
    await show(invoke);
    await act(async () => container.querySelector("button").click());
    expect(container.querySelector('[role="status"]').textContent).toBe("The notebook runtime is unavailable.");
    expect(container.querySelector('[role="alert"]').textContent).toBe("Busy.");
    expect(container.querySelector("button").textContent).toBe("Retry opening");
  });

  it("copy location, with a refusing clipboard too; quit calls finish_close", async () => {
    const written = [];
    const { calls, invoke } = invoker({
      startup_status: { status: "blocked", error: { code: "e", message: "m" }, storePath: "/p/notebooks.sqlite3" },
      finish_close: null,
    });
    await show(invoke, { writeText: async (value) => written.push(value) });
    const [, copy, quit] = container.querySelectorAll("button");
    await act(async () => copy.click());
    expect(written).toEqual(["/p/notebooks.sqlite3"]);
    expect(container.querySelector('[role="status"]').textContent).toBe("Location copied.");
    await act(async () => quit.click());
    expect(calls).toContain("finish_close");

    act(() => root.unmount());
    root = createRoot(container);
    await show(invoke, { writeText: async () => Promise.reject(new Error("denied")) });
    await act(async () => container.querySelectorAll("button")[1].click());
    expect(container.querySelector('[role="status"]').textContent).toBe("Select and copy the location above.");
  });
});
