// The account and copy screens' own rules: the code field, the copy sizes,
// sending a chosen copy in 1 MiB pieces, joining a restored copy's records,
// the slips of the last two weeks and the carry banner's state.
import { describe, expect, it } from "vitest";

import { carryOf, reloadWhenCarried } from "../src/corrector/account/Carry.jsx";
import { codeOf, deviceNameOf } from "../src/corrector/account/codes.js";
import { PIECE_BYTES, base64Of, joinLearnt, localDay, sendCopy } from "../src/corrector/account/copies.js";
import { recentSlips } from "../src/corrector/account/Me.jsx";
import enAccount from "../src/corrector/words/account-en.js";
import ptAccount from "../src/corrector/words/account-pt-BR.js";
import { copySize } from "../src/corrector/words/format.js";
import { createPageList } from "../src/corrector/pages/list.js";
import { onPagesInAccount, pagesAreInAccount, pagesInAccount, setPagesInAccount } from "../src/corrector/pages.js";

function memoryStorage(initial = {}) {
  const map = new Map(Object.entries(initial));
  return {
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem: (key, value) => map.set(key, String(value)),
    removeItem: (key) => map.delete(key),
    json: (key) => JSON.parse(map.get(key) ?? "null"),
  };
}

// A file of `size` bytes whose byte i is i mod 251.
function fileOf(size) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i += 1) bytes[i] = i % 251;
  return { size, arrayBuffer: async () => bytes.slice().buffer, slice: (from, to) => ({ arrayBuffer: async () => bytes.slice(from, to).buffer }), bytes };
}

describe("the code field and the device", () => {
  it.each([
    ["24a68b10", "246810"],
    ["1 2 3 4 5 6 7 8", "123456"],
    ["abc", ""],
    [null, ""],
  ])("%s keeps %s", (typed, kept) => expect(codeOf(typed)).toBe(kept));

  it("names the device by its platform", () => {
    expect(deviceNameOf("linux")).toBe("Linux");
    expect(deviceNameOf("ios")).toBe("iPhone");
    expect(deviceNameOf("plan9")).toBe("Device");
  });
});

describe("copy sizes", () => {
  it.each([
    [999_999, "pt-PT", "1000 KB"],
    [1_000_000, "pt-PT", "1,0 MB"],
    [12_400_000, "pt-PT", "12 MB"],
    [9_990_000, "pt-PT", "9,9 MB"],
    [200, "pt-PT", "1 KB"],
    [0, "en-US", "1 KB"],
    [2_500_000, "en-US", "2.5 MB"],
  ])("%d bytes under %s read %s", (bytes, locale, shown) => expect(copySize(bytes, locale)).toBe(shown));

  // The sheet's sizes are estimates made before the copy, the copied screen's
  // the file's own: the two sentences must not read as one figure changed.
  it("says the sheet's size is an estimate and names the made file's own", () => {
    expect(ptAccount.copiesWords.size(848_000)).toBe("cerca de 848 KB");
    expect(enAccount.copiesWords.size(848_000)).toBe("about 848 KB");
    expect(ptAccount.copiesWords.fileLine(9, true, 849_000)).toBe("9 páginas, com as fotografias · 849 KB");
  });
});

describe("sending a chosen copy", () => {
  it("sends 1 MiB pieces at the received offsets, the first with no id, and reports the progress", async () => {
    const file = fileOf(2 * PIECE_BYTES + 1234);
    const sent = [];
    const progress = [];
    const id = await sendCopy(
      file,
      async (command, args) => {
        sent.push({ command, ...args, length: Buffer.from(args.bytes, "base64").length });
        return { ok: true, id: "copy-1", received: args.offset + Buffer.from(args.bytes, "base64").length };
      },
      (percent) => progress.push(percent),
    );
    expect(id).toBe("copy-1");
    expect(sent.map(({ id: given, offset, length }) => [given, offset, length])).toEqual([
      ["", 0, PIECE_BYTES],
      ["copy-1", PIECE_BYTES, PIECE_BYTES],
      ["copy-1", 2 * PIECE_BYTES, 1234],
    ]);
    expect(progress).toEqual([49, 99, 100]);
    const joined = Buffer.concat(sent.map((piece) => Buffer.from(base64Of(file.bytes.subarray(piece.offset, piece.offset + piece.length)), "base64")));
    expect(Buffer.compare(joined, Buffer.from(file.bytes))).toBe(0);
  });

  it("sends an empty file as one empty piece, and stops at a refused piece", async () => {
    const sent = [];
    await sendCopy(fileOf(0), async (command, args) => (sent.push(args), { ok: true, id: "e" }));
    expect(sent).toEqual([{ id: "", offset: 0, bytes: "" }]);
    await expect(sendCopy(fileOf(PIECE_BYTES + 1), async (command, args) => (args.offset === 0 ? { ok: true, id: "x" } : { ok: false, refused: "offset" }))).rejects.toMatchObject({
      refused: "offset",
    });
  });

  it("refuses a file gone since it was chosen as gone, and one there that cannot be read as unreadable, sending nothing more", async () => {
    // A chosen file that is gone shows as empty, and its slices read empty;
    // only reading it whole fails.
    const whole = (name) => ({ size: 0, arrayBuffer: async () => Promise.reject(new DOMException("no", name)), slice: () => ({ arrayBuffer: async () => new ArrayBuffer(0) }) });
    const midway = (name) => ({
      ...fileOf(PIECE_BYTES + 1),
      slice: (from) => ({ arrayBuffer: async () => (from === 0 ? new ArrayBuffer(PIECE_BYTES) : Promise.reject(new DOMException("no", name))) }),
    });
    for (const [file, refused, offsets] of [
      [whole("NotFoundError"), "gone", []],
      [whole("NotReadableError"), "unreadable", []],
      [whole("SecurityError"), "unreadable", []],
      [midway("NotFoundError"), "gone", [0]],
      [midway("NotReadableError"), "unreadable", [0]],
    ]) {
      const sent = [];
      await expect(sendCopy(file, async (command, args) => (sent.push(args.offset), { ok: true, id: "x" }))).rejects.toMatchObject({ refused });
      expect(sent).toEqual(offsets);
    }
  });

  it("writes the local day as four, two and two digits", () => {
    expect(localDay(new Date(2026, 0, 5))).toBe("2026-01-05");
  });
});

describe("joining a restored copy's records", () => {
  it("adds records of the notebooks that entered where missing, keeps the local ones and takes the larger lessons seen", () => {
    const storage = memoryStorage({
      "lumaro-lesson-pages": JSON.stringify({ n1: { theme: "mine" } }),
      "lumaro-lessons-seen": JSON.stringify({ fracoes: 5, equacoes: 1 }),
      "lumaro-paths": JSON.stringify({ a: "here" }),
    });
    const lessons = joinLearnt(
      {
        "lumaro-lesson-pages": { n1: { theme: "theirs" }, n2: { theme: "t2" }, n9: { theme: "not entered" } },
        "lumaro-practice-pages": { n2: { slip: "s" } },
        "lumaro-lessons-seen": { fracoes: 3, equacoes: 4, novo: 2 },
        "lumaro-paths": { a: "there", b: "new" },
      },
      ["n1", "n2"],
      storage,
    );
    expect(lessons).toBe(1);
    expect(storage.json("lumaro-lesson-pages")).toEqual({ n1: { theme: "mine" }, n2: { theme: "t2" } });
    expect(storage.json("lumaro-practice-pages")).toEqual({ n2: { slip: "s" } });
    expect(storage.json("lumaro-lessons-seen")).toEqual({ fracoes: 5, equacoes: 4, novo: 2 });
    expect(storage.json("lumaro-paths")).toEqual({ a: "here", b: "new" });
  });

  it("ignores records that are not objects", () => {
    const storage = memoryStorage();
    expect(joinLearnt(null, [], storage)).toBe(0);
    expect(joinLearnt({ "lumaro-lesson-pages": [1, 2] }, ["0"], storage)).toBe(0);
    expect(storage.getItem("lumaro-lesson-pages")).toBeNull();
  });
});

describe("the slips of the last two weeks", () => {
  const now = 1_800_000_000;
  const at = (days) => new Date((now - days * 86_400) * 1000).toISOString();
  it("counts pages per slip, newest first among equals, leaving older pages out", () => {
    const pages = [
      { notebookId: "a", updatedAt: at(1), slips: ["sign", "power"] },
      { notebookId: "b", updatedAt: at(3), slips: ["sign"] },
      { notebookId: "c", updatedAt: at(2), verdict: { slip: { kind: "fraction" } } },
      { notebookId: "d", updatedAt: at(20), slips: ["old"] },
    ];
    expect(recentSlips(pages, now).map((entry) => [entry.kind, entry.pages])).toEqual([
      ["sign", 2],
      ["power", 1],
      ["fraction", 1],
    ]);
  });
});

describe("the carry banner", () => {
  it("follows the carry events and ignores the others", () => {
    expect(carryOf(null, { kind: "carry", stage: "ask" })).toEqual({ kind: "carry", stage: "ask" });
    expect(carryOf(null, { kind: "carry" })).toEqual({ kind: "carry", stage: "sending" });
    expect(carryOf({ kind: "carry", stage: "ask" }, { kind: "network", online: false })).toEqual({ kind: "carry", stage: "ask" });
    expect(carryOf(null, { kind: "carried" })).toEqual({ kind: "carried" });
    // A decline is no carry: the banner says the pages stayed on the device.
    expect(carryOf({ kind: "declining" }, { kind: "carried", notebooks: 0 })).toEqual({ kind: "declined" });
    expect(carryOf({ kind: "carry", stage: "sending" }, { kind: "carried", notebooks: 2 })).toEqual({ kind: "carried" });
    // The question asked again while the page's answer is on its way is
    // stale: a decline still ends in its own words, a carry goes on.
    const stale = { kind: "carry", notebooks: 2, stage: "ask" };
    expect(carryOf(carryOf({ kind: "declining" }, stale), { kind: "carried", notebooks: 0 })).toEqual({ kind: "declined" });
    expect(carryOf({ kind: "carry", stage: "sending", answered: true }, stale)).toEqual({ kind: "carry", stage: "sending", answered: true });
    expect(carryOf({ kind: "carry", stage: "sending" }, stale)).toEqual({ kind: "carry", stage: "ask" });
    // A failure after the service verified the pages says what is left to do.
    expect(carryOf(null, { kind: "carry", stage: "failed", code: "carry_error", verified: true })).toEqual({ kind: "carry", stage: "failed", kept: "failed" });
    expect(carryOf(null, { kind: "carry", stage: "failed", code: "storage_unwritable", verified: true })).toEqual({
      kind: "carry",
      stage: "failed",
      kept: "noRoom",
    });
    expect(carryOf(null, { kind: "carry", stage: "failed", code: "offline" })).toEqual({ kind: "carry", stage: "failed" });
  });

  it("reads the pages again when the carry has ended, and only then", async () => {
    // Loaded first from the device's empty store, then from the account.
    const answers = [[], [{ notebookId: "online-1", updatedAt: "2026-12-31T10:00:00Z" }]];
    let loads = 0;
    const list = createPageList(async () => answers[Math.min(loads++, answers.length - 1)]);
    await list.reload();
    expect(list.get().pages).toEqual([]);
    const take = reloadWhenCarried(list);
    for (const other of [{ kind: "carry", stage: "sending" }, { kind: "network", online: true }, null, "carried"]) take(other);
    expect(loads).toBe(1);
    take({ kind: "carried", notebooks: 0 });
    await expect.poll(() => list.get().pages?.map((page) => page.notebookId)).toEqual(["online-1"]);
    expect(loads).toBe(2);
  });
});

// Where the pages are, as the shell learns it from the account's status and
// this device's list of accounts (`account_list`), and from the carry.
describe("where the pages are", () => {
  const signedIn = { service: true, signedIn: true, account: "acct-1" };
  const entry = (id, current, carried) => ({ id, current, carried, initial: "A", pages: 3, shown: "a•••@escola.pt" });
  it.each([
    ["signed out", { service: true, signedIn: false, account: "" }, { ok: true, accounts: [entry("acct-1", false, true)] }, false],
    ["without a service", { service: false, signedIn: false, account: undefined }, null, false],
    ["signed in, the store carried up", signedIn, { ok: true, accounts: [entry("acct-2", false, false), entry("acct-1", true, true)] }, true],
    ["signed in, before the carry (or kept on this device)", signedIn, { ok: true, accounts: [entry("acct-1", true, false)] }, false],
    ["signed in, another account's store carried up", signedIn, { ok: true, accounts: [entry("acct-1", true, false), entry("acct-2", false, true)] }, false],
    ["signed in, the list unread", signedIn, null, null],
  ])("%s", (_, status, list, where) => {
    expect(pagesAreInAccount(status, list)).toBe(where);
  });

  it("forgets the pages of the account signed out, and does not take a load that was on its way", async () => {
    const answers = [];
    const list = createPageList(() => new Promise((resolve) => answers.push(resolve)));
    const loading = list.reload();
    await expect.poll(() => answers.length).toBe(1);
    list.forget();
    expect(list.get()).toEqual({ pages: null, loading: false });
    answers[0]([{ notebookId: "device-1" }]);
    await loading;
    expect(list.get().pages).toBeNull();
    list.ensure();
    await expect.poll(() => answers.length).toBe(2);
    answers[1]([{ notebookId: "account-1" }]);
    await expect.poll(() => list.get().pages?.map((page) => page.notebookId)).toEqual(["account-1"]);
  });

  it("is the account's once a carry has ended, and tells the screens that follow it", () => {
    setPagesInAccount(false);
    let told = 0;
    const stop = onPagesInAccount(() => (told += 1));
    const take = reloadWhenCarried(createPageList(async () => []));
    take({ kind: "carry", stage: "ask" });
    expect([pagesInAccount(), told]).toEqual([false, 0]);
    take({ kind: "carried", notebooks: 0 });
    expect([pagesInAccount(), told]).toEqual([true, 1]);
    setPagesInAccount(true);
    expect(told).toBe(1);
    stop();
    setPagesInAccount(false);
    expect(told).toBe(1);
  });
});
