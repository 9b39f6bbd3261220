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

// A conversation body 200 pixels high over `height` pixels of messages,
// mounted in the page: its scroll position is `top` (held within the list
// when `clamped`, as a browser holds it).
function mountScroller({ clamped }) {
  const list = { top: 0, height: 1000 };
  const host = document.createElement("div");
  document.body.append(host);
  const scrollTop = Object.getOwnPropertyDescriptor(Element.prototype, "scrollTop");
  Object.defineProperty(HTMLElement.prototype, "scrollHeight", { configurable: true, get: () => list.height });
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 200 });
  Object.defineProperty(Element.prototype, "scrollTop", {
    configurable: true,
    get: () => list.top,
    set: (value) => (list.top = clamped ? Math.min(value, list.height - 200) : value),
  });
  const root = createRoot(host);
  list.host = host;
  list.render = (watch) =>
    act(() => {
      root.render(
        <FollowBottom jumpLabel="Jump to latest" watch={watch}>
          <p>messages</p>
        </FollowBottom>,
      );
    });
  // A scroll event where the list stands; scrollTo moves it to `value` first.
  list.scrolled = () => act(() => host.querySelector(".nb-follow-body").dispatchEvent(new Event("scroll", { bubbles: true })));
  list.scrollTo = (value) => {
    list.top = value;
    list.scrolled();
  };
  list.unmount = () => {
    act(() => root.unmount());
    host.remove();
    if (scrollTop) Object.defineProperty(Element.prototype, "scrollTop", scrollTop);
  };
  return list;
}

describe("the follow-the-bottom scroller", () => {
  it("keeps to the bottom while the reader is within 48 pixels of it, else offers the latest", () => {
    const list = mountScroller({ clamped: false });
    try {
      list.render(1);
      expect(list.top).toBe(1000);
      list.scrollTo(760);
      list.render(2);
      expect(list.top).toBe(1000);
      expect(list.host.querySelector("button")).toBeNull();
      // Reading further up: a new message leaves the place alone.
      list.scrollTo(300);
      list.render(3);
      expect(list.top).toBe(300);
      const jump = list.host.querySelector("button");
      expect(jump.textContent).toBe("Jump to latest");
      act(() => jump.click());
      expect(list.top).toBe(1000);
      expect(list.host.querySelector("button")).toBeNull();
    } finally {
      list.unmount();
    }
  });

  // A message that grows where it stands (a guide's gains its opener) is
  // followed like one added; a reader who scrolls back near the bottom is
  // left where the pointer found the list.
  it("follows what grows in it while at the bottom, and leaves a reader who scrolls back near it in place", () => {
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
    const list = mountScroller({ clamped: true });
    try {
      list.render(1);
      expect(list.top).toBe(800);
      expect(grown).toHaveLength(1);
      const grow = (by) => {
        list.height += by;
        act(() => grown[0]());
      };
      // At the bottom: the grown message is followed.
      grow(60);
      expect(list.top).toBe(860);
      // Reading further up: it is not.
      list.scrollTo(500);
      expect(list.host.querySelector("button").textContent).toBe("Jump to latest");
      grow(60);
      expect(list.top).toBe(500);
      // Back within 48 pixels of the bottom: the offer goes, the list stays.
      list.scrollTo(880);
      expect(list.host.querySelector("button")).toBeNull();
      expect(list.top).toBe(880);
      grow(40);
      expect(list.top).toBe(960);
    } finally {
      list.unmount();
      globalThis.ResizeObserver = observer;
    }
  });

  // The event of the list's own move to the bottom comes a frame late; a
  // message that gained its buttons in between (its growth not yet
  // observed) leaves the list more than 48 pixels above the bottom then.
  // The reader did not move: the list keeps following, and a move up is
  // still the reader's.
  it("keeps following when its own move's scroll event finds the list grown since, and not when the reader moves up", () => {
    const list = mountScroller({ clamped: true });
    try {
      list.render(1);
      expect(list.top).toBe(800);
      list.height += 66;
      list.scrolled();
      expect(list.host.querySelector("button")).toBeNull();
      expect(list.top).toBe(866);
      list.render(2);
      expect(list.top).toBe(866);
      list.scrollTo(600);
      expect(list.host.querySelector("button").textContent).toBe("Jump to latest");
      list.height += 66;
      list.render(3);
      expect(list.top).toBe(600);
    } finally {
      list.unmount();
    }
  });
});
