// @vitest-environment happy-dom
// A line the full disk refused, on a page the learner then leaves: it is
// not lost with the screen but written once the store writes again, a new
// page made for it then, and no empty page left while it waits.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

// A small store behind the commands: while `full`, every write is refused
// for want of room.
const store = vi.hoisted(() => ({ full: true, wanted: true, pages: new Map(), next: 1, asked: [] }));
vi.mock("../src/corrector/common/shared.js", () => {
  const refused = () => Object.assign(new Error("no room"), { code: "storage_unwritable" });
  const invoke = async (name, args) => {
    store.asked.push(name);
    if (name === "create_notebook") {
      if (store.full) throw refused();
      const id = `n${store.next++}`;
      store.pages.set(id, { revision: 1, lines: [] });
      return { notebook: { id, revision: 1 } };
    }
    if (name === "open_notebook") return { notebook: { revision: store.pages.get(args.notebookId)?.revision ?? 0 } };
    if (name === "write_page") {
      if (store.full) throw refused();
      const page = store.pages.get(args.notebookId);
      page.lines = args.payload.lines;
      page.revision += 1;
      return { rows: page.lines.map((text) => ({ text })) };
    }
    if (name === "delete_page") {
      store.pages.delete(args.notebookId);
      return null;
    }
    return null;
  };
  return { invoke, pageList: { reload: () => store.asked.push("reload"), remove: () => {} } };
});
vi.mock("../src/frame/room.js", async (real) => ({ ...(await real()), roomWanted: () => store.wanted }));

import { ROOM_AGAIN } from "../src/frame/room.js";
import { usePageWriter } from "../src/corrector/screens/usePageWriter.js";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  Object.assign(store, { full: true, wanted: true, next: 1 });
  store.pages.clear();
  store.asked.length = 0;
  document.body.replaceChildren();
});

const linesOf = () => [...store.pages.values()].map((page) => page.lines);

// Draws a writing surface on the page `notebookId` (a new page if none),
// writes `lines` while the disk is full, and leaves it.
async function leaveRefused(notebookId, lines, shown = null) {
  let writer;
  function Surface() {
    writer = usePageWriter({ notebookId, initial: notebookId ? { rows: [] } : null, notation: { key: "pt" } });
    return null;
  }
  const root = createRoot(document.body.appendChild(document.createElement("div")));
  await act(async () => root.render(<Surface />));
  if (shown) expect(writer.rows).toEqual(shown);
  let failure;
  await act(async () => {
    failure = await writer.writeRows(lines).catch((error) => error);
  });
  expect(failure?.code).toBe("storage_unwritable");
  await act(async () => root.unmount());
}

async function roomAgain() {
  store.full = false;
  store.wanted = false;
  await act(async () => {
    window.dispatchEvent(new Event(ROOM_AGAIN));
  });
}

describe("a line refused for want of room, its page left", () => {
  it("makes the new page and writes the line once there is room", async () => {
    await leaveRefused(null, ["x+1=5"]);
    expect(linesOf()).toEqual([]);
    await roomAgain();
    await vi.waitFor(() => expect(linesOf()).toEqual([["x+1=5"]]), { timeout: 20_000 });
    await vi.waitFor(() => expect(store.asked).toContain("reload"), { timeout: 20_000 });
  });

  it("writes the line on the page it was added to once there is room", async () => {
    store.pages.set("p1", { revision: 3, lines: ["x+1=2"] });
    await leaveRefused("p1", ["x+1=2", "x=1"]);
    await roomAgain();
    await vi.waitFor(() => expect(store.pages.get("p1").lines).toEqual(["x+1=2", "x=1"]), { timeout: 20_000 });
  });

  it("shows the waiting lines on the page opened again, and its next write keeps them", async () => {
    store.pages.set("p1", { revision: 3, lines: ["x+1=2"] });
    await leaveRefused("p1", ["x+1=2", "x=1"]);
    await leaveRefused("p1", ["x+1=2", "x=1", "1=1"], ["x+1=2", "x=1"]);
    await roomAgain();
    await vi.waitFor(() => expect(store.pages.get("p1").lines).toEqual(["x+1=2", "x=1", "1=1"]), { timeout: 20_000 });
    expect(store.asked.filter((name) => name === "write_page")).toHaveLength(3);
  });

  it("waits again when the store refuses it again, and is written once", async () => {
    await leaveRefused(null, ["2x=4"]);
    store.wanted = false;
    await act(async () => {
      window.dispatchEvent(new Event(ROOM_AGAIN));
    });
    expect(linesOf()).toEqual([]);
    await roomAgain();
    await vi.waitFor(() => expect(linesOf()).toEqual([["2x=4"]]), { timeout: 20_000 });
    await act(async () => {
      window.dispatchEvent(new Event(ROOM_AGAIN));
    });
    expect(linesOf()).toEqual([["2x=4"]]);
    expect(store.asked.filter((name) => name === "create_notebook")).toHaveLength(3);
  });

  it("is dropped when the refusal was not for want of room", async () => {
    store.wanted = false;
    await leaveRefused(null, ["x=3"]);
    await roomAgain();
    await act(async () => {});
    expect(linesOf()).toEqual([]);
  });
});
