// @vitest-environment happy-dom
// The shared panes: the input-method guard and the split's tab fallback.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";

import { composing, Split } from "../src/notebook/Panes.jsx";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

describe("the input-method guard", () => {
  it.each([
    [{ isComposing: true }, null, 1000, true],
    [{ keyCode: 229 }, null, 1000, true],
    [{ key: "z" }, 980, 1000, true],
    [{ key: "z" }, 960, 1000, false],
    [{ key: "z" }, null, 1000, false],
  ])("%j ended at %s, now %s", (event, ended, now, expected) => {
    expect(composing(event, ended, now)).toBe(expected);
  });
});

describe("the split", () => {
  function render(width) {
    const host = document.createElement("div");
    document.body.append(host);
    Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => width });
    const root = createRoot(host);
    act(() => {
      root.render(
        <Split
          id="math-work"
          ratio={0.7}
          onRatio={() => {}}
          minFirst={300}
          minSecond={200}
          first={{ id: "a", label: "Lens", content: <p>lens</p> }}
          second={{ id: "b", label: "Controls", content: <p>controls</p> }}
        />,
      );
    });
    return { host, root };
  }

  it("gives the first pane body × ratio when both fit", () => {
    const { host, root } = render(1000);
    expect(host.querySelector(".nb-split-pane").style.flexBasis).toBe("700px");
    expect(host.querySelector('[role="separator"]')).not.toBeNull();
    act(() => root.unmount());
  });

  it("turns into tabs when the body is smaller than both minimums", () => {
    const { host, root } = render(400);
    const tabs = host.querySelectorAll('[role="tab"]');
    expect([...tabs].map((tab) => tab.textContent)).toEqual(["Lens", "Controls"]);
    expect(host.querySelector('[role="tabpanel"]').textContent).toBe("lens");
    act(() => tabs[1].click());
    expect(host.querySelector('[role="tabpanel"]').textContent).toBe("controls");
    act(() => root.unmount());
  });
});
