// @vitest-environment happy-dom
// The offer of a copy to an account that has just signed in with no pages
// waits until the shell's queue of copies opened with the application has
// been asked: a copy opened before the sign-in takes the restore screen, and
// the offer never stands in front of it, however late the page's settings
// come in. With nothing in the queue the offer shows as before.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, expect, it, vi } from "vitest";

const service = vi.hoisted(() => ({ answers: {}, calls: [] }));
vi.mock("../src/corrector/common/shared.js", () => ({
  invoke: async (name, args) => {
    service.calls.push([name, args]);
    const answer = service.answers[name];
    if (typeof answer === "function") return answer(args);
    return answer ?? null;
  },
  pageList: { reload: async () => {} },
}));
vi.mock("../src/frame/client.js", async (original) => ({
  ...(await original()),
  listenCopyOpened: async () => () => {},
}));

const { JUST_ENTERED, useCopyOffer } = await import("../src/corrector/shell/copyOffer.js");
const { copyPlace } = await import("../src/corrector/account/copies.js");
const { writeSession } = await import("../src/corrector/common/storage.js");

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const ACCOUNT = { signedIn: true, account: "acct-1", service: true };
const nav = { go: vi.fn(), back: vi.fn() };
let root = null;
let shown = null;

function Probe({ account, settled }) {
  const [offer] = useCopyOffer(account, settled, nav);
  shown = offer;
  return null;
}

beforeEach(() => {
  service.answers = {};
  service.calls = [];
  nav.go.mockClear();
  shown = null;
  Object.assign(copyPlace, { made: null, file: null, receivedId: null, unreceived: null, opened: 0, taking: null });
  localStorage.clear();
  sessionStorage.clear();
  root = createRoot(document.createElement("div"));
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
});

const settle = async () => {
  for (let turn = 0; turn < 8; turn += 1) await act(async () => {});
};

it.each([
  ["a copy opened before the sign-in", [{ id: "copy-1", name: "A cópia.lumaro" }], false, true],
  ["nothing opened", [], true, false],
])("%s: the offer waits for the queue to be asked", async (_name, queue, offered, restored) => {
  const left = [...queue];
  service.answers = {
    copy_sizes: { pages: 0 },
    account_view: { account: { created: 1_600_000_000 } },
    copy_opened: () => left.shift() ?? null,
  };
  writeSession(JUST_ENTERED, ACCOUNT.account);
  // Signed in, the page's settings not yet in: the queue is not asked yet,
  // and the offer does not show ahead of it.
  await act(async () => root.render(<Probe account={ACCOUNT} settled={false} />));
  await settle();
  expect(shown).toBe(false);
  expect(service.calls.some(([name]) => name === "copy_opened")).toBe(false);

  await act(async () => root.render(<Probe account={ACCOUNT} settled />));
  await settle();
  expect(shown).toBe(offered);
  expect(nav.go.mock.calls.some(([place]) => place?.screen === "restore")).toBe(restored);
  if (restored) expect(copyPlace.receivedId).toBe("copy-1");
  expect(left).toEqual([]);
});

// The shell's queue as the service holds it: each asking takes its first
// record at once, and the first asking's answer reaches the page only when
// the test calls `release()`.
function heldQueue(records) {
  const held = { records, release: null };
  held.answer = () => {
    const record = held.records.shift() ?? null;
    if (held.release) return record;
    return new Promise((resolve) => {
      held.release = () => resolve(record);
    });
  };
  return held;
}

// The effect that asks the queue runs again (its place changed) while the
// queue is being asked: the copy the queue handed out is not lost with the
// run that ended, and is taken once.
it("a copy handed out while the asking run ended is taken by the run after it", async () => {
  const queue = heldQueue([{ id: "copy-2", name: "Outra.lumaro" }]);
  service.answers = { copy_sizes: { pages: 3 }, copy_opened: queue.answer };
  await act(async () => root.render(<Probe account={ACCOUNT} settled />));
  await settle();
  expect(queue.release).not.toBeNull();
  const otherNav = { go: vi.fn(), back: vi.fn() };
  function Moved() {
    useCopyOffer(ACCOUNT, true, otherNav);
    return null;
  }
  await act(async () => root.render(<Moved />));
  await settle();
  await act(async () => queue.release());
  await settle();
  expect(nav.go.mock.calls.length + otherNav.go.mock.calls.length).toBe(1);
  expect(copyPlace.receivedId).toBe("copy-2");
});

// A copy queued while the page's first asking is on its way (a second start
// hands it over as the page opens): the shell's announcement asks the queue
// again, after that asking, and the copy takes the screen.
it("a copy queued while the queue is being asked is taken by the asking its announcement starts", async () => {
  const queue = heldQueue([]);
  service.answers = { copy_sizes: { pages: 3 }, copy_opened: queue.answer };
  await act(async () => root.render(<Probe account={ACCOUNT} settled />));
  await settle();
  expect(queue.release).not.toBeNull();
  queue.records.push({ id: "copy-3", name: "Mais tarde.lumaro" });
  await act(async () => window.dispatchEvent(new Event("lumaro-copy-opened")));
  await act(async () => queue.release());
  await settle();
  expect(nav.go.mock.calls.filter(([place]) => place?.screen === "restore")).toHaveLength(1);
  expect(copyPlace.receivedId).toBe("copy-3");
  expect(queue.records).toEqual([]);
});
