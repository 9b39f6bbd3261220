// @vitest-environment happy-dom
// The corrector's blocked screen when the disk has no room for the store: the
// very first start says so in the disk's words and opens the store again by
// itself until there is room; any other failure waits for the learner.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ROOM_ASK_MS } from "../src/frame/room.js";
import { Blocked } from "../src/corrector/shell/Screens.jsx";
import { words } from "../src/corrector/strings.js";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const roots = [];
afterEach(() => {
  for (const root of roots.splice(0)) act(() => root.unmount());
  document.body.replaceChildren();
  vi.useRealTimers();
});

function mount(element) {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  roots.push(root);
  act(() => root.render(element));
  return host;
}

describe("the blocked screen", () => {
  const cases = [
    { what: "the first start on a full disk", code: "storage_no_room", text: words.shellWords.blockedNoRoomFirst, again: true },
    { what: "a store to bring up to date on a full disk", code: "storage_needs_room", text: words.shellWords.blockedNoRoom, again: true },
    { what: "a store that cannot be opened", code: "storage_unwritable", text: words.shellWords.blocked, again: false },
  ];
  it.each(cases)("$what", ({ code, text, again }) => {
    vi.useFakeTimers();
    const onRetry = vi.fn();
    const host = mount(<Blocked busy={false} onRetry={onRetry} error={{ code, message: "" }} />);
    expect(host.querySelector("[role=alert]").textContent).toBe(text);
    expect(text).toMatch(code === "storage_unwritable" ? /./ : /disk/);
    act(() => vi.advanceTimersByTime(ROOM_ASK_MS * 2 + 10));
    expect(onRetry).toHaveBeenCalledTimes(again ? 2 : 0);
  });
});
