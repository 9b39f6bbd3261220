// @vitest-environment happy-dom
// A module group that fails to load used to leave a blank page: it now shows
// the gate's failure, whose Retry loads the group again.
import { act, Suspense } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { loadable, LoadFailure, ModuleBoundary } from "../src/frame/loadable.jsx";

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

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 20)));

describe("module groups loaded on demand", () => {
  it("a group that fails to load shows the gate's failure; Retry loads it again; Quit quits", async () => {
    let attempts = 0;
    const Group = loadable(() => {
      attempts += 1;
      if (attempts === 1) return Promise.reject(new TypeError("Importing a module script failed."));
      return Promise.resolve({ default: () => <p id="group">loaded</p> });
    });
    let quits = 0;
    const quiet = console.error;
    console.error = () => {};
    try {
      await act(async () => {
        root.render(
          <ModuleBoundary
            onRetry={Group.retry}
            fallback={(retry) => <LoadFailure onRetry={retry} onQuit={() => (quits += 1)} />}
          >
            <Suspense fallback={<p id="waiting" />}>
              <Group />
            </Suspense>
          </ModuleBoundary>,
        );
      });
      await settle();
    } finally {
      console.error = quiet;
    }
    expect(container.querySelector("#group")).toBeNull();
    expect(container.querySelector(".nb-startup")).not.toBeNull();
    expect(container.querySelector('[role="alert"]').textContent).toBe(
      "Part of Lumaro could not be loaded. Retry loads it again.",
    );
    const labels = [...container.querySelectorAll("button")].map((b) => b.textContent);
    expect(labels).toEqual(["Retry opening", "Quit"]);

    await act(async () => container.querySelectorAll("button")[1].click());
    expect(quits).toBe(1);
    await act(async () => container.querySelector("button").click());
    await settle();
    expect(attempts).toBe(2);
    expect(container.querySelector("#group").textContent).toBe("loaded");
  });

  it("a group whose load has arrived renders at once, without its fallback; preload loads once", async () => {
    let loads = 0;
    const Group = loadable(() => {
      loads += 1;
      return Promise.resolve({ default: ({ word }) => <p id="group">{word}</p> });
    });
    await Group.preload();
    await Group.preload();
    expect(Group.loaded()).toBe(true);
    act(() => {
      root.render(
        <Suspense fallback={<p id="waiting" />}>
          <Group word="at once" />
        </Suspense>,
      );
    });
    // Rendered in the same synchronous pass: no promise had its turn.
    expect(container.querySelector("#waiting")).toBeNull();
    expect(container.querySelector("#group").textContent).toBe("at once");
    expect(loads).toBe(1);
  });

  it("a preload that fails is tried again by the next one", async () => {
    let attempts = 0;
    const Group = loadable(() => {
      attempts += 1;
      return attempts === 1 ? Promise.reject(new TypeError("offline")) : Promise.resolve({ default: () => null });
    });
    await expect(Group.preload()).rejects.toThrow("offline");
    expect(Group.loaded()).toBe(false);
    await Group.preload();
    expect(attempts).toBe(2);
    expect(Group.loaded()).toBe(true);
  });
});
