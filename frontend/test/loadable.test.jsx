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
});
