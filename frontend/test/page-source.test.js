// The notebook's source pages without a browser: the limits on chosen files,
// chunking and resumption of an import, passages in characters, page order,
// the extraction activity and its polling, and an import run through the
// page-source controller over a scripted service.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { PageSourceController } from "../src/notebook/pageController.js";
import {
  ActivityWatch,
  activityState,
  base64Of,
  cameraName,
  CHUNK_BYTES,
  chunkRanges,
  imageMime,
  MAX_IMAGE_BYTES,
  moved,
  nextTurn,
  passageRange,
  passageText,
  preselected,
  refusalOf,
  resumption,
  sha256Hex,
  withPassage,
} from "../src/notebook/pageSource.js";
import words from "../src/words/pages-en.js";

const file = (name, size, type = "image/jpeg") => ({ name, size, type });

describe("choosing files", () => {
  const open = { notebookId: "n1", running: false, replacing: false };

  it("21 images are refused before any is sent, 20 are accepted; a replacement takes one", () => {
    const many = (n) => Array.from({ length: n }, (_, i) => file(`p${i}.jpg`, 10));
    expect(refusalOf(many(21), open)).toEqual({ word: "tooMany" });
    expect(refusalOf(many(20), open)).toBeNull();
    expect(refusalOf(many(2), { ...open, replacing: true })).toEqual({ word: "oneReplacement" });
    expect(refusalOf(many(1), { ...open, notebookId: null })).toEqual({ word: "beginFirst" });
    expect(refusalOf(many(1), { ...open, running: true })).toEqual({ word: "waitImport" });
  });

  it.each([
    [file("a.jpg", 0), "a.jpg"],
    [file("b.jpg", MAX_IMAGE_BYTES + 1), "b.jpg"],
    [file("c.gif", 10, "image/gif"), "c.gif"],
    [file("d.txt", 10, ""), "d.txt"],
  ])("refuses %o by name", (bad, name) => {
    expect(refusalOf([file("ok.png", 5, "image/png"), bad], open)).toEqual({ word: "badFile", name });
  });

  it("takes the type from the file, else from the extension", () => {
    expect(imageMime(file("x.bin", 1, "image/webp"))).toBe("image/webp");
    expect(imageMime(file("IMG_1.HEIC", 1, ""))).toBe("image/heic");
    expect(imageMime(file("scan.jpeg", 1, "application/octet-stream"))).toBe("image/jpeg");
    expect(imageMime(file("scan.jpeg", 1, "text/plain"))).toBeNull();
    expect(imageMime(file("page.heif", 1, ""))).toBe("image/heif");
  });
});

describe("chunks and resumption", () => {
  it("a file of exactly one chunk is sent as one chunk, one byte more as two", () => {
    expect(chunkRanges(CHUNK_BYTES)).toEqual([[0, CHUNK_BYTES]]);
    expect(chunkRanges(CHUNK_BYTES + 1)).toEqual([
      [0, CHUNK_BYTES],
      [CHUNK_BYTES, CHUNK_BYTES + 1],
    ]);
    expect(chunkRanges(1)).toEqual([[0, 1]]);
  });

  it("resumes from the bytes the store holds", () => {
    expect(chunkRanges(3 * CHUNK_BYTES, CHUNK_BYTES)).toEqual([
      [CHUNK_BYTES, 2 * CHUNK_BYTES],
      [2 * CHUNK_BYTES, 3 * CHUNK_BYTES],
    ]);
    expect(chunkRanges(CHUNK_BYTES, CHUNK_BYTES)).toEqual([]);
  });

  it("an import resumed with a different file of the same name is refused", () => {
    const staged = { importId: "i1", name: "page.jpg", sha256: "aa", byteLength: 100, receivedBytes: 40, publicationToken: "t" };
    expect(resumption(null, { sha256: "aa", byteLength: 100 })).toEqual({ begin: true, received: 0, token: null });
    expect(resumption(staged, { sha256: "aa", byteLength: 100 })).toEqual({ begin: false, received: 40, token: "t" });
    expect(resumption(staged, { sha256: "bb", byteLength: 100 })).toEqual({ refused: "sameOriginal" });
    expect(resumption(staged, { sha256: "aa", byteLength: 101 })).toEqual({ refused: "sameOriginal" });
    expect(resumption({ ...staged, publicationToken: null }, { sha256: "aa", byteLength: 100 }).token).toBeNull();
  });

  it("digests and base64 match the platform's", async () => {
    const bytes = new TextEncoder().encode("abc");
    expect(await sha256Hex(bytes)).toBe("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const big = new Uint8Array(100000).map((_, i) => i % 251);
    expect(base64Of(big)).toBe(Buffer.from(big).toString("base64"));
  });

  it("names a camera capture by the time, without colons or dots", () => {
    expect(cameraName(new Date("2026-03-04T05:06:07.089Z"))).toBe("Camera 2026-03-04T05-06-07-089Z.jpg");
  });
});

describe("passages", () => {
  it("counts characters, not text units, and refuses a split surrogate pair", () => {
    const text = "a𝑥+1";
    // "a" (1 unit), "𝑥" (2 units), "+", "1"
    expect(passageRange(text, 1, 3)).toEqual({ start: 1, end: 2 });
    expect(passageRange(text, 3, 5)).toEqual({ start: 2, end: 4 });
    expect(passageRange(text, 1, 2)).toEqual({ refused: "wholeCharacters" });
    expect(passageRange(text, 2, 4)).toEqual({ refused: "wholeCharacters" });
    expect(passageRange(text, 2, 2)).toEqual({ refused: "emptyPassage" });
    expect(passageRange(text, 0, 9)).toEqual({ refused: "emptyPassage" });
    expect(passageText(text, { start: 1, end: 3 })).toBe("𝑥+");
  });

  it("keeps passages in page order, then by start, and never twice", () => {
    const order = ["v1", "v2"];
    const p = (page, start) => ({ pageVersionId: page, readingVersionId: `r${page}`, start, end: start + 2 });
    let list = withPassage([], p("v2", 5), order);
    list = withPassage(list, p("v1", 9), order);
    list = withPassage(list, p("v2", 1), order);
    expect(list.map((x) => `${x.pageVersionId}:${x.start}`)).toEqual(["v1:9", "v2:1", "v2:5"]);
    expect(withPassage(list, p("v2", 1), order)).toBeNull();
  });
});

describe("page order and turns", () => {
  it("moves one page and clamps at the ends", () => {
    expect(moved(["a", "b", "c"], 0, 1)).toEqual(["b", "a", "c"]);
    expect(moved(["a", "b", "c"], 2, 0)).toEqual(["c", "a", "b"]);
    const same = ["a", "b"];
    expect(moved(same, 0, -1)).toBe(same);
  });

  it("a page with three quarter turns rotates to 0", () => {
    expect([0, 1, 2, 3].map(nextTurn)).toEqual([1, 2, 3, 0]);
  });

  it("preselects up to twenty pages without a reading and keeps an earlier choice", () => {
    const entries = Array.from({ length: 25 }, (_, i) => ({ pageVersionId: `v${i}`, readingId: i === 0 ? "r" : null }));
    expect(preselected(entries)).toHaveLength(20);
    expect(preselected(entries)[0]).toBe("v1");
    expect(preselected(entries.slice(0, 3), ["v0"])).toEqual(["v0", "v1", "v2"]);
  });
});

describe("the extraction activity", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("counts complete, empty and failed attempts as done; a held result waits to save", () => {
    const attempts = ["complete", "empty", "failed", "running", "queued"].map((status) => ({ status }));
    expect(activityState({ jobId: "j", status: "pending", attempts })).toEqual({ waiting: false, done: 3, total: 5 });
    expect(activityState({ jobId: "j", status: "save-failed", attempts: [] }).waiting).toBe(true);
    expect(activityState(null)).toBeNull();
  });

  it("polls while a job runs, stops when it ends, and never lets an earlier answer win", async () => {
    const answers = [
      { jobId: "j", status: "pending", attempts: [{ status: "queued" }] },
      { jobId: "j", status: "pending", attempts: [{ status: "complete" }] },
      null,
    ];
    const fetch = vi.fn(async () => answers.shift() ?? null);
    const seen = [];
    const watch = new ActivityWatch({ fetch, onActivity: (a) => seen.push(activityState(a)), interval: 1000 });
    await watch.refresh();
    expect(seen).toEqual([{ waiting: false, done: 0, total: 1 }]);
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(1000);
    expect(seen).toEqual([{ waiting: false, done: 0, total: 1 }, { waiting: false, done: 1, total: 1 }, null]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fetch).toHaveBeenCalledTimes(3);

    // A slow first answer arriving after a second request is dropped.
    let release;
    const slow = new ActivityWatch({
      fetch: vi.fn().mockImplementationOnce(() => new Promise((resolve) => (release = resolve))).mockResolvedValueOnce(null),
      onActivity: (a) => seen.push(["slow", a]),
    });
    const first = slow.refresh();
    await slow.refresh();
    release({ jobId: "old", status: "pending", attempts: [] });
    await first;
    expect(seen.filter((x) => Array.isArray(x))).toEqual([["slow", null]]);
  });
});

// A scripted service holding staged imports as the store does.
function service({ failAt = null } = {}) {
  const staged = new Map();
  const calls = [];
  const invoke = vi.fn(async (command, args) => {
    calls.push([command, args]);
    if (command === "page_extraction_activity") return null;
    if (command === "list_page_imports") return [...staged.values()];
    if (command === "begin_page_import") {
      staged.set(args.importId, { importId: args.importId, name: args.name, sha256: args.sha256, byteLength: args.byteLength, receivedBytes: 0, publicationToken: "t1", status: "receiving" });
      return { importId: args.importId, publicationToken: "t1" };
    }
    if (command === "write_page_import_chunk") {
      if (failAt !== null && args.offset === failAt) {
        failAt = null;
        throw { code: "io_error", message: "gone" };
      }
      const item = staged.get(args.importId);
      expect(args.offset).toBe(item.receivedBytes);
      item.receivedBytes += Buffer.from(args.bytes, "base64").length;
      return {};
    }
    if (command === "resume_page_import") return { publicationToken: "t2" };
    if (command === "stop_page_import") {
      Object.assign(staged.get(args.importId), { status: "interrupted", publicationToken: null });
      return {};
    }
    throw { code: "unknown_command" };
  });
  const mutations = [];
  const notebooks = {
    getState: () => ({ currentId: "n1" }),
    view: () => ({ notebook: { id: "n1" }, pages: { entries: [] } }),
    mutateFor: vi.fn(async (id, command, payload, options) => {
      mutations.push({ id, command, payload, options });
      staged.delete(payload.importId);
      return {};
    }),
    inputGeneration: 0,
  };
  return { invoke, calls, staged, notebooks, mutations };
}

const blob = (name, size) => {
  const bytes = new Uint8Array(size).map((_, i) => (i * 7) % 256);
  return { name, size, type: "image/png", arrayBuffer: async () => bytes.buffer.slice(0) };
};

describe("an import through the controller", () => {
  it("sends every chunk once, finishes keyed by the record's command id, and says it was saved", async () => {
    const s = service();
    let n = 0;
    const pages = new PageSourceController({ invoke: s.invoke, notebooks: s.notebooks, words: words.useSourcePagesWords, uuid: () => `u${++n}` });
    await pages.addFiles([blob("one.png", CHUNK_BYTES + 5)]);
    const writes = s.calls.filter(([c]) => c === "write_page_import_chunk").map(([, a]) => a.offset);
    expect(writes).toEqual([0, CHUNK_BYTES]);
    expect(s.mutations).toEqual([{ id: "n1", command: "finish_page_import", payload: { importId: "u1", publicationToken: "t1" }, options: { key: "u2" } }]);
    expect(pages.getState().notice.text).toBe("one.png saved. Add another whenever you’re ready.");
    expect(pages.getState().imports).toEqual([]);
  });

  it("a failed chunk keeps the record; retrying resumes at the store's bytes; leaving is refused meanwhile", async () => {
    const s = service({ failAt: CHUNK_BYTES });
    let n = 0;
    const pages = new PageSourceController({ invoke: s.invoke, notebooks: s.notebooks, words: words.useSourcePagesWords, uuid: () => `u${++n}` });
    await pages.addFiles([blob("two.png", 2 * CHUNK_BYTES + 1), blob("three.png", 10)]);
    // The failing file kept its record, the next one was saved.
    expect(pages.getState().imports.map((r) => r.name)).toEqual(["two.png"]);
    expect(s.mutations.map((m) => m.payload.importId)).toEqual(["u3"]);
    await expect(pages.flush()).rejects.toMatchObject({ message: "two.png: finish saving or stop this import before leaving." });

    s.calls.length = 0;
    await pages.retry(pages.getState().imports[0]);
    const writes = s.calls.filter(([c]) => c === "write_page_import_chunk").map(([, a]) => a.offset);
    expect(writes).toEqual([CHUNK_BYTES, 2 * CHUNK_BYTES]);
    expect(s.calls.some(([c]) => c === "begin_page_import")).toBe(false);
    await expect(pages.flush()).resolves.toBeUndefined();
  });

  it("a reselected original continues a staged import of an earlier session; another file is refused", async () => {
    const s = service();
    const original = blob("page.png", CHUNK_BYTES + 3);
    const bytes = new Uint8Array(await original.arrayBuffer());
    s.staged.set("old", { importId: "old", name: "page.png", sha256: await sha256Hex(bytes), byteLength: bytes.length, receivedBytes: CHUNK_BYTES, publicationToken: null, status: "receiving" });
    const pages = new PageSourceController({ invoke: s.invoke, notebooks: s.notebooks, words: words.useSourcePagesWords });

    await pages.addFiles([blob("page.png", CHUNK_BYTES + 4)], { resumeId: "old" });
    expect(pages.getState().imports[0].error.message).toBe("Select the same original file to resume this import.");
    await pages.discard("nothing").catch(() => {});

    const fresh = new PageSourceController({ invoke: s.invoke, notebooks: s.notebooks, words: words.useSourcePagesWords });
    s.calls.length = 0;
    await fresh.addFiles([original], { resumeId: "old" });
    expect(s.calls.filter(([c]) => c === "write_page_import_chunk").map(([, a]) => a.offset)).toEqual([CHUNK_BYTES]);
    expect(s.calls.some(([c]) => c === "resume_page_import")).toBe(true);
    expect(s.mutations.at(-1).payload).toEqual({ importId: "old", publicationToken: "t2" });
  });
});

describe("the words of the source pages", () => {
  it("count by the English plural rules", () => {
    expect(words.pageCaptureDialogWords.selected(1)).toBe("1 page selected ·");
    expect(words.pageCaptureDialogWords.selected(2)).toBe("2 pages selected ·");
    expect(words.sourcePagesWords.turned(3)).toBe("Turned 270 degrees");
  });
});

describe("readings and passages through the controller", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function reading({ passages = [] } = {}) {
    const entry = { pageId: "p1", pageVersionId: "v1", readingId: "rd1" };
    let view = { notebook: { id: "n1" }, pages: { entries: [entry], review: { id: "s1", passages } } };
    const invoke = vi.fn(async (command) => {
      if (command === "read_page_reading") return { id: "rd1", text: "Let 𝑥 = 2." };
      if (command === "page_extraction_activity") return null;
      throw { code: "unknown_command" };
    });
    const sent = [];
    const notebooks = {
      getState: () => ({ currentId: "n1" }),
      view: () => view,
      mutate: vi.fn(async (command, payload) => {
        sent.push([command, payload]);
        if (payload.patch?.passages) view = { ...view, pages: { ...view.pages, review: { ...view.pages.review, passages: payload.patch.passages } } };
        return {};
      }),
      mutateFor: vi.fn(async (_id, command, payload) => {
        sent.push([command, payload]);
        return {};
      }),
      inputGeneration: 0,
    };
    const pages = new PageSourceController({ invoke, notebooks, words: words.useSourcePagesWords });
    return { pages, entry, sent, notebooks };
  }

  it("a selection becomes a passage in characters; a refusal says why", async () => {
    const { pages, entry, sent } = reading();
    await expect(pages.addPassage(null, 0, 1)).rejects.toMatchObject({ message: "Select a formula or statement in the page reading first." });
    await pages.load(entry);
    // "𝑥 = 2" starts after "Let " (4 units) and is 6 units, 5 characters long.
    await pages.addPassage(entry, 4, 10);
    expect(sent.at(-1)).toEqual(["save_page_review_state", { patch: { passages: [{ pageVersionId: "v1", readingVersionId: "rd1", start: 4, end: 9 }] } }]);
    await expect(pages.addPassage(entry, 5, 6)).rejects.toMatchObject({ message: "Select complete characters in the page reading." });
    await expect(pages.addPassage(entry, 3, 3)).rejects.toMatchObject({ message: "Select a nonempty passage in the page reading." });
  });

  it("twenty passages are the most; an over-long reading is refused and an edit is saved after a pause", async () => {
    const twenty = Array.from({ length: 20 }, (_, i) => ({ pageVersionId: "v1", readingVersionId: "rd1", start: i, end: i + 1 }));
    const { pages, entry, sent, notebooks } = reading({ passages: twenty });
    await pages.load(entry);
    await expect(pages.addPassage(entry, 0, 3)).rejects.toMatchObject({ message: "Review up to twenty passages at a time." });
    expect(pages.edit("v1", "x".repeat(128001))).toBe(false);
    expect(pages.buffer("v1").error.message).toBe("Keep this page reading within 128,000 characters.");
    expect(pages.edit("v1", "x + 1 = 2")).toBe(true);
    expect(notebooks.inputGeneration).toBe(1);
    await vi.advanceTimersByTimeAsync(499);
    expect(sent.filter(([c]) => c === "save_page_reading")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent.filter(([c]) => c === "save_page_reading")).toEqual([["save_page_reading", { pageVersionId: "v1", baseReadingId: "rd1", text: "x + 1 = 2" }]]);
  });
});

describe("an edit made while its reading is being saved", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // Each save waits for the test; its answer is the mutation record the store
  // sends, and the page's reading in the view moves to the saved one.
  function gated() {
    const entry = { pageId: "p1", pageVersionId: "v1", readingId: "rd1" };
    const view = { notebook: { id: "n1", revision: 1 }, pages: { entries: [entry], review: { id: "s1", passages: [] } } };
    const invoke = vi.fn(async (command, args) => {
      if (command === "read_page_reading") return { id: args.readingId ?? entry.readingId, text: "x = 1" };
      if (command === "page_extraction_activity") return null;
      throw { code: "unknown_command" };
    });
    const saves = [];
    const gates = [];
    const notebooks = {
      getState: () => ({ currentId: "n1" }),
      view: () => view,
      mutateFor: vi.fn(async (_id, command, payload) => {
        saves.push(payload);
        await new Promise((resolve) => gates.push(resolve));
        const baseRevision = view.notebook.revision;
        view.notebook = { ...view.notebook, revision: baseRevision + 1 };
        entry.readingId = `rd${saves.length + 1}`;
        return { kind: "notebookMutation", version: 1, baseRevision, notebook: view.notebook, changes: { pages: view.pages } };
      }),
      inputGeneration: 0,
    };
    const pages = new PageSourceController({ invoke, notebooks, words: words.useSourcePagesWords });
    return { pages, entry, saves, gates };
  }

  it("is saved after the running save, and leaving waits until it is", async () => {
    for (const leaving of [false, true]) {
      const { pages, entry, saves, gates } = gated();
      await pages.load(entry);
      pages.edit("v1", "x = 2");
      await vi.advanceTimersByTimeAsync(500);
      expect(saves.map((payload) => payload.text)).toEqual(["x = 2"]);
      pages.edit("v1", "x = 22");
      let left = false;
      const flushed = leaving ? pages.flush().then(() => (left = true)) : null;
      // Its pause ends while the first save still runs.
      await vi.advanceTimersByTimeAsync(500);
      gates.shift()();
      await vi.advanceTimersByTimeAsync(leaving ? 0 : 500);
      expect(saves.map((payload) => payload.text)).toEqual(["x = 2", "x = 22"]);
      expect(saves[1].baseReadingId).toBe("rd2");
      expect(left).toBe(false);
      gates.shift()();
      await vi.advanceTimersByTimeAsync(0);
      if (leaving) await flushed;
      expect(left).toBe(leaving);
      expect(pages.buffer("v1")).toMatchObject({ text: "x = 22", dirty: false, saving: false, base: "rd3" });
    }
  });
});

describe("a reading saved over a newer one", () => {
  it("a conflict keeps the edit; keeping the correction saves it over the latest reading", async () => {
    const entry = { pageId: "p1", pageVersionId: "v1", readingId: "rd1" };
    const view = { notebook: { id: "n1" }, pages: { entries: [entry], review: { id: "s1", passages: [] } } };
    let head = "rd1";
    const invoke = vi.fn(async (command, args) => {
      if (command === "read_page_reading") return args.readingId ? { id: "rd1", text: "x = 1" } : { id: head, text: "x = 3" };
      return null;
    });
    const saves = [];
    const notebooks = {
      getState: () => ({ currentId: "n1" }),
      view: () => view,
      mutateFor: vi.fn(async (_id, command, payload) => {
        saves.push(payload);
        if (payload.baseReadingId !== head) throw { code: "reading_conflict", message: "A newer reading is saved." };
        head = "rd3";
        entry.readingId = head; // the view the answer brings
        return {};
      }),
      inputGeneration: 0,
    };
    const pages = new PageSourceController({ invoke, notebooks, words: words.useSourcePagesWords, setTimeout: () => 0, clearTimeout: () => {} });
    await pages.load(entry);
    head = "rd2"; // saved meanwhile elsewhere
    pages.edit("v1", "x = 2");
    await expect(pages.save(pages.buffer("v1"))).rejects.toMatchObject({ code: "reading_conflict" });
    expect(pages.buffer("v1")).toMatchObject({ text: "x = 2", dirty: true });
    await pages.keepCorrection("v1");
    expect(saves.at(-1)).toEqual({ pageVersionId: "v1", baseReadingId: "rd2", text: "x = 2" });
    expect(pages.buffer("v1")).toMatchObject({ dirty: false, base: "rd3", error: null });
  });
});

describe("stopping an import", () => {
  it("a stopped import stops sending, leaves the list to the staged imports and no longer holds leaving", async () => {
    const s = service({ failAt: CHUNK_BYTES });
    const pages = new PageSourceController({ invoke: s.invoke, notebooks: s.notebooks, words: words.useSourcePagesWords });
    await pages.addFiles([blob("four.png", 3 * CHUNK_BYTES)]);
    const [record] = pages.getState().imports;
    expect(record.error).toBeTruthy();
    await pages.stopImport(record);
    expect(s.calls.some(([c]) => c === "stop_page_import")).toBe(true);
    expect(pages.getState().imports).toEqual([]);
    expect(pages.getState().staged.map((item) => item.name)).toEqual(["four.png"]);
    await expect(pages.flush()).resolves.toBeUndefined();
  });
});
