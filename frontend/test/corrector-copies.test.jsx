// @vitest-environment happy-dom
// The copy screens against the answers the service gives: a copy refused for
// want of room says so, a copy that cannot be made yet says why, another
// account's copy on a device that signs in to none says why it cannot
// switch, and a received copy the learner is done with is let go.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, expect, it, vi } from "vitest";

const service = vi.hoisted(() => ({ answers: {}, calls: [], progress: null }));
vi.mock("../src/corrector/common/shared.js", () => ({
  invoke: async (name, args) => {
    service.calls.push([name, args]);
    const answer = service.answers[name];
    if (typeof answer === "function") return answer(args);
    if (answer instanceof Error || answer?.code) throw answer;
    return answer ?? null;
  },
  pageList: { reload: async () => {} },
}));
vi.mock("../src/frame/client.js", async (original) => ({
  ...(await original()),
  listenProgress: async (handler) => {
    service.progress = handler;
    return () => {
      service.progress = null;
    };
  },
}));

const { MakeCopySheet, RestoreScreen } = await import("../src/corrector/account/Copies.jsx");
const { CopyCard } = await import("../src/corrector/account/Me.jsx");
const { copyPlace } = await import("../src/corrector/account/copies.js");
const { setDeviceClass } = await import("../src/corrector/device.js");
const { assembleWords } = await import("../src/corrector/strings.js");

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const SIZES = { pages: 2, photographs: 0, withPhotographs: 4096, withoutPhotographs: 4096, lastMade: null, pagesAtLast: null };
const READ = { ok: true, made: 1_700_000_000, app: "1.0", shown: "", pages: 2, photographs: 0, withPhotographs: true };

let root = null;
let container = null;
const nav = { go: vi.fn(), back: vi.fn() };

beforeEach(() => {
  setDeviceClass("computador");
  service.answers = {};
  service.calls = [];
  nav.go.mockClear();
  Object.assign(copyPlace, { made: null, file: null, receivedId: null, unreceived: null, opened: 0 });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  sessionStorage.clear();
});

const settle = async () => {
  for (let turn = 0; turn < 5; turn += 1) await act(async () => {});
};
const button = (label) => [...container.querySelectorAll("button")].find((each) => each.textContent.trim() === label);
const click = async (label) => {
  const found = button(label);
  expect(found, `no button "${label}" in: ${container.textContent}`).toBeTruthy();
  await act(async () => found.click());
  await settle();
};
const cancels = () => service.calls.filter(([name]) => name === "copy_cancel").map(([, args]) => args.id);

it("a copy the disk has no room for says so, and any other failure says it failed", async () => {
  for (const [failure, said] of [
    [{ code: "storage_unwritable", message: "There is no room for the copy." }, "There is no room for the copy on this computer. Make some room, then try again. Nothing was changed."],
    [{ code: "copy_error", message: "disk I/O error" }, "I couldn't make the copy. Nothing was changed. Try again."],
  ]) {
    service.answers.copy_make = failure;
    await act(async () => root.render(<MakeCopySheet key={failure.code} sizes={SIZES} nav={nav} onClose={() => {}} />));
    await click("Make the copy");
    expect(container.querySelector("[role=alert]")?.textContent).toBe(said);
  }
});

it("says why a copy cannot be made while the carry waits, and offers it once the carry has ended", async () => {
  let refusal = { code: "carry_ask", message: "The question about this device's pages is to be answered first." };
  service.answers.copy_sizes = () => {
    if (refusal) throw refusal;
    return SIZES;
  };
  await act(async () => root.render(<CopyCard nav={nav} pages={[]} opened={false} />));
  await settle();
  expect(button("Save a copy").disabled).toBe(true);
  expect(container.querySelector("#cx-copy-waits")?.textContent).toBe(
    "First answer the question about the pages on this device: then you can save a copy.",
  );
  expect(button("Save a copy").getAttribute("aria-describedby")).toBe("cx-copy-waits");

  refusal = { code: "carry_in_progress", message: "This device's pages are being carried up to the account." };
  await act(async () => service.progress({ kind: "carry", stage: "sending" }));
  await settle();
  expect(container.querySelector("#cx-copy-waits")?.textContent).toBe(
    "Your pages are being kept in your account: you can save a copy once that is done.",
  );

  refusal = null;
  await act(async () => service.progress({ kind: "carried" }));
  await settle();
  expect(button("Save a copy").disabled).toBe(false);
  expect(container.querySelector("#cx-copy-waits")).toBeNull();
});

it("another account's copy offers the switch only where the device signs in to accounts", async () => {
  for (const canSwitch of [true, false]) {
    copyPlace.receivedId = `other-${canSwitch}`;
    service.answers.copy_read = { ok: false, refused: "account", shown: "ana@example.org" };
    await act(async () => root.render(<RestoreScreen key={String(canSwitch)} nav={nav} onSwitchAccount={() => {}} onUpdate={() => {}} canSwitch={canSwitch} />));
    await settle();
    expect(container.textContent).toContain("This copy belongs to another account");
    expect(Boolean(button("Switch account"))).toBe(canSwitch);
    expect(container.textContent.includes("This computer signs in to no account, so it cannot switch to that one.")).toBe(!canSwitch);
  }
});

it("a restore the disk has no room for says so, and the copy stays for another try", async () => {
  copyPlace.receivedId = "copy-1";
  service.answers.copy_read = { ...READ, missing: 1, kept: 1 };
  service.answers.copy_restore = { code: "storage_unwritable", message: "There is no room left on the disk." };
  await act(async () => root.render(<RestoreScreen nav={nav} onSwitchAccount={() => {}} onUpdate={() => {}} />));
  await settle();
  await click("Restore 1 page");
  expect(container.querySelector("[role=alert] h2")?.textContent).toBe("There is no room for the copy.");
  expect(cancels()).toEqual([]);
});

it("lets go of a received copy once the learner is done with it", async () => {
  // All its pages here already: nothing to restore.
  copyPlace.receivedId = "all-here";
  service.answers.copy_read = { ...READ, missing: 0, kept: 2 };
  await act(async () => root.render(<RestoreScreen key="all" nav={nav} onSwitchAccount={() => {}} onUpdate={() => {}} />));
  await settle();
  expect(cancels()).toEqual(["all-here"]);
  await click("Back to Me");
  expect(cancels()).toEqual(["all-here"]);

  // Read, then left for Me without restoring it.
  service.calls = [];
  copyPlace.receivedId = "left";
  service.answers.copy_read = { ...READ, missing: 1, kept: 1 };
  await act(async () => root.render(<RestoreScreen key="left" nav={nav} onSwitchAccount={() => {}} onUpdate={() => {}} />));
  await settle();
  expect(cancels()).toEqual([]);
  await click("Back to Me");
  expect(cancels()).toEqual(["left"]);
  expect(copyPlace.receivedId).toBeNull();
});

it("has the new words in Portuguese too", () => {
  const en = assembleWords("en").copiesWords;
  const pt = assembleWords("pt-BR").copiesWords;
  for (const key of ["makeNoRoom", "makeAfterQuestion", "makeAfterCarry", "switchNone"]) {
    const said = (table) => (typeof table[key] === "function" ? table[key]() : table[key]);
    expect(typeof said(pt), key).toBe("string");
    expect(said(pt), key).not.toBe(said(en));
  }
  expect(pt.makeNoRoom()).toBe("Não há espaço para a cópia neste computador. Liberta algum espaço e tenta outra vez. Nada foi mudado.");
});
