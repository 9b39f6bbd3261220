// The page side of the notebook interface: the client state of a notebook's
// source pages. One controller per interface owns the imports of chosen
// images (read whole, digested, sent in chunks, resumable across sessions),
// the extraction job's activity, the editable reading of each page and the
// passages chosen from it. Every change of a notebook goes through the
// notebook controller's queue; screens read the state through `subscribe`.
//
// The pure helpers come first; they hold the limits and the small decisions
// the screens and the tests share.

export const MAX_FILES = 20;
export const MAX_IMAGE_BYTES = 20 * 1048576;
export const CHUNK_BYTES = 262144;
export const MAX_READING = 128000;
export const MAX_PASSAGES = 20;
export const MAX_EXTRACT = 20;
export const TRAY_WINDOW = 12;
export const READING_DELAY_MS = 500;
export const ACTIVITY_POLL_MS = 1000;
export const PAGE_DATA_TYPE = "text/x-lumaro-page";
export const ACCEPTED = "image/png,image/jpeg,image/webp,image/heic,image/heif,.heic,.heif";

const MIMES = new Set(["image/png", "image/jpeg", "image/webp", "image/heic", "image/heif"]);
const BY_EXTENSION = { heic: "image/heic", heif: "image/heif", jpg: "image/jpeg", jpeg: "image/jpeg", png: "image/png", webp: "image/webp" };
const DONE = new Set(["complete", "empty", "failed"]);

// The image type of a chosen file: its own type, else its extension's; null
// for anything else.
export function imageMime(file) {
  const own = String(file?.type || "").toLowerCase();
  if (MIMES.has(own)) return own;
  if (own && own !== "application/octet-stream") return null;
  const match = /\.([A-Za-z0-9]+)$/.exec(String(file?.name || ""));
  return match ? BY_EXTENSION[match[1].toLowerCase()] || null : null;
}

// Why a choice of files cannot be imported (a refusal as { word, name? }),
// or null. Nothing is sent when any file is refused.
export function refusalOf(files, { notebookId, running, replacing }) {
  if (!notebookId) return { word: "beginFirst" };
  if (running) return { word: "waitImport" };
  if (replacing && files.length > 1) return { word: "oneReplacement" };
  if (files.length > MAX_FILES) return { word: "tooMany" };
  for (const file of files) {
    const size = Number(file?.size ?? 0);
    if (size < 1 || size > MAX_IMAGE_BYTES || !imageMime(file)) return { word: "badFile", name: String(file?.name || "") };
  }
  return null;
}

// The chunks still to send of a file of `byteLength` bytes, the first
// `received` of which the store holds: [offset, end) pairs.
export function chunkRanges(byteLength, received = 0) {
  const out = [];
  for (let offset = Math.max(0, received); offset < byteLength; offset += CHUNK_BYTES) {
    out.push([offset, Math.min(byteLength, offset + CHUNK_BYTES)]);
  }
  return out;
}

// Where an import of a file with this digest and size starts, given the
// staged import of the same id (or none): a fresh start, a resumption from
// the bytes the store holds, or a refusal when the staged bytes are of
// another file.
export function resumption(staged, { sha256, byteLength }) {
  if (!staged) return { begin: true, received: 0, token: null };
  if (staged.sha256 !== sha256 || Number(staged.byteLength) !== byteLength) return { refused: "sameOriginal" };
  return { begin: false, received: Math.min(Number(staged.receivedBytes) || 0, byteLength), token: staged.publicationToken || null };
}

// What the activity bar says of an extraction job: waiting to save, or
// running with its done and total pages; null when no job runs.
export function activityState(activity) {
  if (!activity || typeof activity !== "object" || !activity.jobId) return null;
  const attempts = Array.isArray(activity.attempts) ? activity.attempts : [];
  if (activity.status === "save-failed") return { waiting: true, done: 0, total: attempts.length };
  const done = attempts.filter((attempt) => DONE.has(attempt.status)).length;
  return { waiting: false, done, total: attempts.length };
}

// A selection [from, to) of the UTF-16 text as a passage in characters (code
// points), or a refusal word.
export function passageRange(text, from, to) {
  const a = Math.min(from, to);
  const b = Math.max(from, to);
  if (!(a >= 0) || b > text.length || a === b) return { refused: "emptyPassage" };
  const splits = (i) => {
    if (i <= 0 || i >= text.length) return false;
    const before = text.charCodeAt(i - 1);
    const after = text.charCodeAt(i);
    return before >= 0xd800 && before <= 0xdbff && after >= 0xdc00 && after <= 0xdfff;
  };
  if (splits(a) || splits(b)) return { refused: "wholeCharacters" };
  const start = [...text.slice(0, a)].length;
  return { start, end: start + [...text.slice(a, b)].length };
}

// The text of a passage of a reading, its offsets counted in code points.
export function passageText(text, passage) {
  return [...text].slice(passage.start, passage.end).join("");
}

const samePassage = (a, b) =>
  a.pageVersionId === b.pageVersionId && a.readingVersionId === b.readingVersionId && a.start === b.start && a.end === b.end;

// The passages with one more, kept in page order (the page's place in the
// collection, then the start); null when it is already there.
export function withPassage(passages, passage, order) {
  if (passages.some((known) => samePassage(known, passage))) return null;
  const place = (p) => {
    const at = order.indexOf(p.pageVersionId);
    return at < 0 ? order.length : at;
  };
  const out = [...passages];
  let index = out.length;
  for (let i = 0; i < out.length; i += 1) {
    const earlier = place(passage) - place(out[i]) || passage.start - out[i].start;
    if (earlier < 0) {
      index = i;
      break;
    }
  }
  out.splice(index, 0, passage);
  return out;
}

// The list with the item at `from` moved to `to` (clamped); the same list
// when nothing moves.
export function moved(list, from, to) {
  const target = Math.max(0, Math.min(list.length - 1, to));
  if (from < 0 || from >= list.length || target === from) return list;
  const out = [...list];
  const [item] = out.splice(from, 1);
  out.splice(target, 0, item);
  return out;
}

// A quarter turn more.
export const nextTurn = (turns) => ((Number(turns) || 0) + 1) % 4;

// The pages extraction starts with: up to twenty without a reading, keeping
// an earlier choice of pages still present.
export function preselected(entries, earlier = null) {
  const present = new Set(entries.map((entry) => entry.pageVersionId));
  const kept = (earlier || []).filter((id) => present.has(id));
  if (earlier && kept.length) {
    const fresh = entries.filter((entry) => !entry.readingId && !earlier.includes(entry.pageVersionId)).map((entry) => entry.pageVersionId);
    return [...kept, ...fresh].slice(0, MAX_EXTRACT);
  }
  return entries.filter((entry) => !entry.readingId).map((entry) => entry.pageVersionId).slice(0, MAX_EXTRACT);
}

// The file name of a camera capture taken at `date`.
export function cameraName(date) {
  return `Camera ${date.toISOString().replace(/[:.]/g, "-")}.jpg`;
}

// Base64 of bytes, in slices that keep the argument lists short.
export function base64Of(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

export function bytesOf(text) {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) out[i] = binary.charCodeAt(i);
  return out;
}

export async function sha256Hex(bytes) {
  const digest = new Uint8Array(await globalThis.crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

// Polls the extraction activity while a job runs (the service's events say
// when it changes; the poll covers a missed event) and stops once none runs.
export class ActivityWatch {
  constructor({ fetch, setTimeout = globalThis.setTimeout, clearTimeout = globalThis.clearTimeout, interval = ACTIVITY_POLL_MS, onActivity }) {
    Object.assign(this, { fetchActivity: fetch, setTimer: setTimeout, clearTimer: clearTimeout, interval, onActivity });
    this.timer = null;
    this.generation = 0;
    this.stopped = false;
  }

  // Watches again after a stop (the interface mounted once more).
  start() {
    this.stopped = false;
    return this.refresh();
  }

  // Fetches now; a later answer replaces an earlier one, never the reverse.
  async refresh() {
    const ticket = ++this.generation;
    let activity;
    try {
      activity = await this.fetchActivity();
    } catch {
      return;
    }
    if (ticket !== this.generation || this.stopped) return;
    this.onActivity(activity ?? null);
    this.schedule(activityState(activity));
  }

  schedule(state) {
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
    if (state && !state.waiting && !this.stopped) {
      this.timer = this.setTimer(() => {
        this.timer = null;
        this.refresh();
      }, this.interval);
    }
  }

  stop() {
    this.stopped = true;
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
  }
}
