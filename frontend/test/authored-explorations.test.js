// The authored explorations' state: the archive as it is read back (a
// version-1 or broken archive ignored with saving blocked, the older ink list
// taken only without an archive), records kept and saved, a storage that
// refuses, the journal's entries and export, and the small mathematics of the
// polynomial and the structure studio.
import { describe, expect, it } from "vitest";

import {
  ARCHIVE_KEY,
  INK_KEY,
  NOTES_KEY,
  clampC,
  findNotes,
  freshRecord,
  identityOf,
  journalExport,
  keepCurrent,
  loadArchive,
  loadNotes,
  realRoots,
  saveArchive,
  saveNotes,
  star,
  studioProperties,
  validRecord,
  verdictOf,
} from "../src/notebook/authored/state.js";

function memoryStorage(entries = {}, { refuseWrites = false, refuseReads = false } = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key) => {
      if (refuseReads) throw new Error("SecurityError");
      return map.has(key) ? map.get(key) : null;
    },
    setItem: (key, value) => {
      if (refuseWrites) throw new Error("QuotaExceededError");
      map.set(key, String(value));
    },
  };
}

const NOW = new Date("2026-12-27T10:00:00Z");

describe("the exploration archive", () => {
  it("opens a fresh record on the asked page, taking the older ink list only when it is a list of texts", () => {
    const empty = loadArchive(memoryStorage(), { page: "studio", now: NOW });
    expect(empty.blocked).toBe(false);
    expect(empty.current).toMatchObject({ title: "Untitled investigation", c: 1, previousC: 1, lens: "graph", page: "studio", k: 0, tableSelection: [2, 3], typedC: "1", updatedAt: NOW.toISOString() });
    expect(validRecord(empty.current)).toBe(true);
    expect(loadArchive(memoryStorage({ [INK_KEY]: JSON.stringify(["M0 0 L1 1"]) })).current.ink).toEqual(["M0 0 L1 1"]);
    expect(loadArchive(memoryStorage({ [INK_KEY]: JSON.stringify([1, 2]) })).current.ink).toEqual([]);
    expect(loadArchive(memoryStorage({ [INK_KEY]: "{not json" })).current.ink).toEqual([]);
  });

  it("reads back what it saved, and keeps one record per investigation among the snapshots", () => {
    const storage = memoryStorage();
    let archive = loadArchive(storage, { page: "workspace" });
    archive = { ...archive, current: { ...archive.current, c: -1.5, title: "Roots" } };
    archive = keepCurrent(keepCurrent(archive));
    expect(archive.snapshots).toHaveLength(1);
    expect(saveArchive(archive, storage)).toBe(true);
    const stored = JSON.parse(storage.map.get(ARCHIVE_KEY));
    expect(stored.version).toBe(2);
    const again = loadArchive(storage, { page: "desk" });
    expect(again.blocked).toBe(false);
    expect(again.current).toMatchObject({ c: -1.5, title: "Roots", page: "desk" });
    expect(again.snapshots.map((record) => record.title)).toEqual(["Roots"]);
  });

  it.each([
    ["a version-1 archive", (record) => JSON.stringify({ version: 1, current: record, snapshots: [] })],
    ["text that is not JSON", () => "{version: 2"],
    ["a record with an unknown lens", (record) => JSON.stringify({ version: 2, current: { ...record, lens: "sound" }, snapshots: [] })],
    ["a record whose c is not a finite number", (record) => JSON.stringify({ version: 2, current: { ...record, c: "1" }, snapshots: [] })],
    ["an invalid snapshot", (record) => JSON.stringify({ version: 2, current: record, snapshots: [{ ...record, page: "attic" }] })],
  ])("ignores %s, runs a fresh record and blocks saving", (_, text) => {
    const stored = text({ ...freshRecord({ now: NOW }), title: "Kept elsewhere" });
    const storage = memoryStorage({ [ARCHIVE_KEY]: stored });
    const archive = loadArchive(storage, { page: "discover" });
    expect(archive.blocked).toBe(true);
    expect(archive.current.title).toBe("Untitled investigation");
    expect(archive.unreadable).toBe(stored);
    expect(saveArchive(keepCurrent(archive), storage)).toBe(false);
    expect(storage.map.get(ARCHIVE_KEY)).toBe(stored);
  });

  it("answers false, never throws, when the storage refuses to be read or written", () => {
    const unreadable = loadArchive(memoryStorage({}, { refuseReads: true }));
    expect(unreadable.blocked).toBe(true);
    const refusing = memoryStorage({}, { refuseWrites: true });
    expect(saveArchive(loadArchive(refusing), refusing)).toBe(false);
    expect(saveNotes([{ title: "x" }], refusing)).toBe(false);
  });
});

describe("the explorations' journal", () => {
  const starting = [{ title: "Roots that disappear", question: "Why?", date: "Yesterday", kind: "polynomial" }];

  it("uses the stored entries, else the starting list when they are absent or unreadable", () => {
    expect(loadNotes(memoryStorage(), starting)).toEqual({ notes: starting, stored: null });
    expect(loadNotes(memoryStorage({ [NOTES_KEY]: "oops" }), starting).notes).toBe(starting);
    expect(loadNotes(memoryStorage({ [NOTES_KEY]: JSON.stringify({ title: "not a list" }) }), starting).notes).toBe(starting);
    const stored = [{ title: "Mine", kind: "pattern" }];
    expect(loadNotes(memoryStorage({ [NOTES_KEY]: JSON.stringify(stored) }), starting).notes).toEqual(stored);
  });

  it("finds entries by title or question, whatever the case", () => {
    const notes = [...starting, { title: "A home for every element", question: "Which shift?", kind: "structure" }];
    expect(findNotes(notes, "  SHIFT ").map((note) => note.kind)).toEqual(["structure"]);
    expect(findNotes(notes, "")).toBe(notes);
    expect(findNotes(notes, "cubes")).toEqual([]);
  });

  it("exports the entries, the archive and what it kept of earlier storage, indented by two spaces", () => {
    const archive = loadArchive(memoryStorage({ [ARCHIVE_KEY]: '{"version":1}', [INK_KEY]: '["M1 1"]' }), { now: NOW });
    const text = journalExport({ notes: starting, archive, storedNotes: null });
    expect(text.split("\n")[1]).toBe('  "application": "Lumaro",');
    const document = JSON.parse(text);
    expect(document).toMatchObject({ application: "Lumaro", format: "exploration-v1", investigations: starting });
    expect(document.authoredSnapshots).toEqual({ version: 2, current: archive.current, snapshots: [] });
    expect(document.retainedLegacy).toEqual({ ink: ["M1 1"], notes: [], unreadableArchive: '{"version":1}' });
    const readable = JSON.parse(journalExport({ notes: [], archive: loadArchive(memoryStorage()), storedNotes: [] }));
    expect(Object.keys(readable.retainedLegacy)).toEqual(["ink", "notes"]);
  });
});

describe("the explorations' mathematics", () => {
  it("keeps c on the slider's tenths within −2 and 4", () => {
    expect([clampC("0.30000000000000004"), clampC(9), clampC(-7), clampC(0.1 + 0.2), clampC("x")]).toEqual([0.3, 4, -2, 0.3, null]);
    // A cleared field is no value at all, not zero.
    expect([clampC(""), clampC("  "), clampC(null), clampC(undefined)]).toEqual([null, null, null, null]);
  });

  it.each([
    [-3, "negative", [-3, 1]],
    [0, "negative", [-2, 0]],
    [1, "zero", [-1]],
    [clampC(0.9 + 0.1), "zero", [-1]],
    [1.1, "positive", []],
    [4, "positive", []],
  ])("c = %s: the minimum is %s and the real roots are %j", (c, verdict, roots) => {
    expect(verdictOf(c)).toBe(verdict);
    expect(realRoots(c).map((root) => Math.round(root * 1e9) / 1e9)).toEqual(roots);
  });

  it("computes (a + b + k) mod 5 with the identity (5 − k) mod 5, and checks the properties over the whole table", () => {
    expect(star(4, 4, 4)).toBe(2);
    expect(identityOf(2)).toBe(3);
    expect(identityOf(0)).toBe(0);
    for (const k of [0, 1, 2, 3, 4]) {
      expect(studioProperties(k)).toEqual({ closed: true, commutative: true, associative: true, identity: identityOf(k) });
    }
  });
});
