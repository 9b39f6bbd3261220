// The authored explorations' own state, kept in the page's local storage:
// one record per investigation in the archive "lumaro-authored-v2", the
// older ink list "lumaro-ink", the journal's entries "lumaro-notes", and the
// exported journal. Every storage access is guarded: a storage that cannot be
// read yields the defaults with saving blocked, and a refused write is
// answered as false, never thrown. Also the small mathematics the pages
// show: the polynomial's roots and the structure studio's operation.

export const ARCHIVE_KEY = "lumaro-authored-v2";
export const INK_KEY = "lumaro-ink";
export const NOTES_KEY = "lumaro-notes";
export const EXPORT_NAME = "lumaro-journal.json";

export const DOMAINS = ["real", "complex"];
export const LENSES = ["graph", "forms", "roots", "geometry", "connections"];
export const COMPOSITIONS = ["field", "orbit", "chronicle"];
export const PAGES = ["workspace", "studio", "discover", "desk", "journal"];
export const FILTERS = ["All ideas", "Patterns", "Structures", "Questions"];
const NUMBERS = ["c", "previousC", "sourceIndex", "k", "discoveryRound", "proofStep"];

export const C_MIN = -2;
export const C_MAX = 4;

function newId() {
  return globalThis.crypto?.randomUUID?.() ?? `investigation-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
}

export function freshRecord({ page = "desk", title = "Untitled investigation", now = new Date() } = {}) {
  return {
    id: newId(),
    title,
    c: 1,
    previousC: 1,
    domain: "real",
    lens: "graph",
    sources: [],
    sourceIndex: 0,
    sourceMode: "ink",
    ink: [],
    messages: [],
    question: "",
    k: 0,
    tableSelection: [2, 3],
    discoveryFilter: "All ideas",
    discoveryRound: 0,
    proofStep: 0,
    typedC: "1",
    composition: "field",
    page: PAGES.includes(page) ? page : "desk",
    sampleWriting: false,
    updatedAt: now.toISOString(),
  };
}

// A record is used only when its texts are texts, its six numbers finite and
// its choices among the listed ones.
export function validRecord(record) {
  if (!record || typeof record !== "object" || Array.isArray(record)) return false;
  if (typeof record.id !== "string" || typeof record.title !== "string" || typeof record.question !== "string") return false;
  if (!NUMBERS.every((name) => typeof record[name] === "number" && Number.isFinite(record[name]))) return false;
  return DOMAINS.includes(record.domain) && LENSES.includes(record.lens) && COMPOSITIONS.includes(record.composition) && PAGES.includes(record.page);
}

function read(storage, key) {
  return storage.getItem(key);
}

function textList(value) {
  return Array.isArray(value) && value.every((entry) => typeof entry === "string") ? value : null;
}

// The archive as the page finds it: { current, snapshots, blocked, legacyInk,
// unreadable } (`unreadable` the stored text of an archive that could not
// be used). A fresh record opens on `page`.
export function loadArchive(storage = globalThis.localStorage, { page = "desk", now = new Date() } = {}) {
  const fresh = freshRecord({ page, now });
  let text;
  let legacyInk = null;
  try {
    text = read(storage, ARCHIVE_KEY);
    try {
      legacyInk = textList(JSON.parse(read(storage, INK_KEY) ?? "null"));
    } catch {
      legacyInk = null;
    }
  } catch {
    return { current: fresh, snapshots: [], blocked: true, legacyInk: null, unreadable: null };
  }
  if (text === null || text === undefined) {
    // The older ink list is taken once, when no archive exists.
    return { current: legacyInk ? { ...fresh, ink: legacyInk } : fresh, snapshots: [], blocked: false, legacyInk, unreadable: null };
  }
  let archive = null;
  try {
    archive = JSON.parse(text);
  } catch {
    archive = null;
  }
  const usable =
    archive &&
    archive.version === 2 &&
    validRecord(archive.current) &&
    Array.isArray(archive.snapshots) &&
    archive.snapshots.every(validRecord);
  if (!usable) return { current: fresh, snapshots: [], blocked: true, legacyInk, unreadable: text };
  return { current: { ...archive.current, page }, snapshots: archive.snapshots, blocked: false, legacyInk, unreadable: null };
}

// The archive with `current` kept among the snapshots (in place of an earlier
// record of the same investigation).
export function keepCurrent(archive) {
  const others = archive.snapshots.filter((record) => record.id !== archive.current.id);
  return { ...archive, snapshots: [...others, archive.current] };
}

// Writes the archive; false when saving is blocked or the storage refuses.
export function saveArchive(archive, storage = globalThis.localStorage) {
  if (archive.blocked) return false;
  try {
    storage.setItem(ARCHIVE_KEY, JSON.stringify({ version: 2, current: archive.current, snapshots: archive.snapshots }));
    return true;
  } catch {
    return false;
  }
}

// The journal's entries: the stored list, else the built-in starting list.
export function loadNotes(storage = globalThis.localStorage, starting = []) {
  try {
    const stored = JSON.parse(read(storage, NOTES_KEY) ?? "null");
    if (Array.isArray(stored)) return { notes: stored, stored };
  } catch {
    // An unreadable list means the starting one.
  }
  return { notes: starting, stored: null };
}

export function saveNotes(notes, storage = globalThis.localStorage) {
  try {
    storage.setItem(NOTES_KEY, JSON.stringify(notes));
    return true;
  } catch {
    return false;
  }
}

// The exported journal's text (two-space indentation).
export function journalExport({ notes, archive, storedNotes = null }) {
  const retainedLegacy = { ink: archive.legacyInk ?? [], notes: storedNotes ?? [] };
  if (archive.unreadable !== null && archive.unreadable !== undefined) retainedLegacy.unreadableArchive = archive.unreadable;
  const document = {
    application: "Lumaro",
    format: "exploration-v1",
    investigations: notes,
    authoredSnapshots: { version: 2, current: archive.current, snapshots: archive.snapshots },
    retainedLegacy,
  };
  return JSON.stringify(document, null, 2);
}

// The journal entries whose title or question holds `search`.
export function findNotes(notes, search) {
  const wanted = search.trim().toLowerCase();
  if (!wanted) return notes;
  return notes.filter((note) => `${note.title ?? ""} ${note.question ?? ""}`.toLowerCase().includes(wanted));
}

// ---- the polynomial p(x) = x² + 2x + c ----

// c on the slider's grid of tenths, within its range; null for what is not a
// number (an empty field included).
export function clampC(value) {
  if (value === null || value === undefined || (typeof value === "string" && !value.trim())) return null;
  const number = Number(value);
  if (!Number.isFinite(number)) return null;
  return Math.round(Math.min(C_MAX, Math.max(C_MIN, number)) * 10) / 10;
}

export const polynomialAt = (c, x) => x * x + 2 * x + c;

// How the minimum c − 1 sits against the axis.
export function verdictOf(c) {
  const minimum = Math.round((c - 1) * 10) / 10;
  return minimum > 0 ? "positive" : minimum === 0 ? "zero" : "negative";
}

// The real roots −1 ± √(1 − c): two for c < 1, one repeated for c = 1, none
// above. Answered as numbers (smaller first).
export function realRoots(c) {
  const verdict = verdictOf(c);
  if (verdict === "positive") return [];
  if (verdict === "zero") return [-1];
  const spread = Math.sqrt(1 - c);
  return [-1 - spread, -1 + spread];
}

// The complex pair −1 ± i√(c − 1) for c > 1, as its imaginary part.
export function imaginaryPart(c) {
  return verdictOf(c) === "positive" ? Math.sqrt(c - 1) : null;
}

// ---- the structure studio: a ⋆ b = (a + b + k) mod 5 on {0, …, 4} ----

export const ELEMENTS = [0, 1, 2, 3, 4];
export const star = (a, b, k) => (((a + b + k) % 5) + 5) % 5;
export const identityOf = (k) => (((5 - k) % 5) + 5) % 5;

// The four properties, checked over the whole table.
export function studioProperties(k) {
  const closed = ELEMENTS.every((a) => ELEMENTS.every((b) => ELEMENTS.includes(star(a, b, k))));
  const commutative = ELEMENTS.every((a) => ELEMENTS.every((b) => star(a, b, k) === star(b, a, k)));
  const associative = ELEMENTS.every((a) => ELEMENTS.every((b) => ELEMENTS.every((c) => star(star(a, b, k), c, k) === star(a, star(b, c, k), k))));
  const identity = ELEMENTS.find((e) => ELEMENTS.every((a) => star(e, a, k) === a && star(a, e, k) === a)) ?? null;
  return { closed, commutative, associative, identity };
}
