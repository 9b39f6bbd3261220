// @vitest-environment happy-dom
// The shared panes: the input-method guard and the split's tab fallback.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";

import { composing, FollowBottom, Split } from "../src/notebook/Panes.jsx";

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

describe("the follow-the-bottom scroller", () => {
  it("keeps to the bottom while the reader is within 48 pixels of it, else offers the latest", () => {
    const host = document.createElement("div");
    document.body.append(host);
    // A body 200 pixels high over 1000 pixels of conversation.
    let top = 0;
    const scrollTop = Object.getOwnPropertyDescriptor(Element.prototype, "scrollTop");
    Object.defineProperty(HTMLElement.prototype, "scrollHeight", { configurable: true, get: () => 1000 });
    Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 200 });
    Object.defineProperty(Element.prototype, "scrollTop", { configurable: true, get: () => top, set: (value) => (top = value) });
    const root = createRoot(host);
    const render = (watch) =>
      act(() => {
        root.render(
          <FollowBottom jumpLabel="Jump to latest" watch={watch}>
            <p>messages</p>
          </FollowBottom>,
        );
      });
    try {
      render(1);
      expect(top).toBe(1000);
      const body = host.querySelector(".nb-follow-body");
      const scrollTo = (value) => {
        top = value;
        act(() => body.dispatchEvent(new Event("scroll", { bubbles: true })));
      };
      scrollTo(760);
      render(2);
      expect(top).toBe(1000);
      expect(host.querySelector("button")).toBeNull();
      // Reading further up: a new message leaves the place alone.
      scrollTo(300);
      render(3);
      expect(top).toBe(300);
      const jump = host.querySelector("button");
      expect(jump.textContent).toBe("Jump to latest");
      act(() => jump.click());
      expect(top).toBe(1000);
      expect(host.querySelector("button")).toBeNull();
    } finally {
      act(() => root.unmount());
      host.remove();
      if (scrollTop) Object.defineProperty(Element.prototype, "scrollTop", scrollTop);
    }
  });

  // A message that grows where it stands (a guide's gains its opener) is
  // followed like one added; a reader who scrolls back near the bottom is
  // left where the pointer found the list.
  it("follows what grows in it while at the bottom, and leaves a reader who scrolls back near it in place", () => {
    const host = document.createElement("div");
    document.body.append(host);
    let top = 0;
    let height = 1000;
    const scrollTop = Object.getOwnPropertyDescriptor(Element.prototype, "scrollTop");
    const observer = globalThis.ResizeObserver;
    const grown = [];
    globalThis.ResizeObserver = class {
      constructor(callback) {
        this.callback = callback;
      }
      observe(element) {
        grown.push(() => this.callback([{ target: element }]));
      }
      disconnect() {}
    };
    Object.defineProperty(HTMLElement.prototype, "scrollHeight", { configurable: true, get: () => height });
    Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 200 });
    Object.defineProperty(Element.prototype, "scrollTop", { configurable: true, get: () => top, set: (value) => (top = Math.min(value, height - 200)) });
    const root = createRoot(host);
    try {
      act(() => {
        root.render(
          <FollowBottom jumpLabel="Jump to latest" watch={1}>
            <p>messages</p>
          </FollowBottom>,
        );
      });
      expect(top).toBe(800);
      expect(grown).toHaveLength(1);
      const body = host.querySelector(".nb-follow-body");
      const scrollTo = (value) => {
        top = value;
        act(() => body.dispatchEvent(new Event("scroll", { bubbles: true })));
      };
      const grow = (by) => {
        height += by;
        act(() => grown[0]());
      };
      // At the bottom: the grown message is followed.
      grow(60);
      expect(top).toBe(860);
      // Reading further up: it is not.
      scrollTo(500);
      expect(host.querySelector("button").textContent).toBe("Jump to latest");
      grow(60);
      expect(top).toBe(500);
      // Back within 48 pixels of the bottom: the offer goes, the list stays.
      scrollTo(880);
      expect(host.querySelector("button")).toBeNull();
      expect(top).toBe(880);
      grow(40);
      expect(top).toBe(960);
    } finally {
      act(() => root.unmount());
      host.remove();
      globalThis.ResizeObserver = observer;
      if (scrollTop) Object.defineProperty(Element.prototype, "scrollTop", scrollTop);
    }
  });

  // The event of the list's own move to the bottom comes a frame late; a
  // message that gained its buttons in between (its growth not yet
  // observed) leaves the list more than 48 pixels above the bottom then.
  // The reader did not move: the list keeps following, and a move up is
  // still the reader's.
  it("keeps following when its own move's scroll event finds the list grown since, and not when the reader moves up", () => {
    const host = document.createElement("div");
    document.body.append(host);
    let top = 0;
    let height = 1000;
    const scrollTop = Object.getOwnPropertyDescriptor(Element.prototype, "scrollTop");
    Object.defineProperty(HTMLElement.prototype, "scrollHeight", { configurable: true, get: () => height });
    Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 200 });
    Object.defineProperty(Element.prototype, "scrollTop", { configurable: true, get: () => top, set: (value) => (top = Math.min(value, height - 200)) });
    const root = createRoot(host);
    const render = (watch) =>
      act(() => {
        root.render(
          <FollowBottom jumpLabel="Jump to latest" watch={watch}>
            <p>messages</p>
          </FollowBottom>,
        );
      });
    try {
      render(1);
      expect(top).toBe(800);
      const body = host.querySelector(".nb-follow-body");
      const scrolled = () => act(() => body.dispatchEvent(new Event("scroll", { bubbles: true })));
      height += 66;
      scrolled();
      expect(host.querySelector("button")).toBeNull();
      expect(top).toBe(866);
      render(2);
      expect(top).toBe(866);
      top = 600;
      scrolled();
      expect(host.querySelector("button").textContent).toBe("Jump to latest");
      height += 66;
      render(3);
      expect(top).toBe(600);
    } finally {
      act(() => root.unmount());
      host.remove();
      if (scrollTop) Object.defineProperty(Element.prototype, "scrollTop", scrollTop);
    }
  });
});
