// The whole-store copies as the screens use them: the copy just made (for the
// "copied" screen), the file or received copy waiting for the restore screen,
// sending a chosen file in pieces, and joining the learnt records of a
// restored copy into local storage.
import { readJson, readSession, writeJson, writeSession } from "../common/storage.js";

export const PIECE_BYTES = 1_048_576;
const SLICE_BYTES = 32_768;

// What passes between the copy screens (kept for the page's life only).
// `unreceived` is the failure of a copy opened with the application that
// could not be taken in (the command's rejection: code and message);
// `opened` counts the copies opened with the application, each of which opens
// the restore screen afresh; `taking` is the last asking of the shell's
// queue for them, which the next one follows.
export const copyPlace = { made: null, file: null, receivedId: null, unreceived: null, opened: 0, taking: null };

// The received copy a copy opened with the application brought, kept for the
// page's session until it is restored or set aside: signing in may reload
// the page once the account's settings are in, and the reloaded page opens
// the restore screen on it again instead of on nothing.
const OPENED_KEY = "lumaro-copy-received";

export function keepOpened(id) {
  writeSession(OPENED_KEY, typeof id === "string" && id ? id : null);
}

export function keptOpened() {
  const id = readSession(OPENED_KEY);
  return typeof id === "string" && id ? id : null;
}

// Why a copy could not be taken in, as the restore screen tells it: "room"
// when the disk is full, else "failed".
export function unreceivedWhy(error) {
  return error?.code === "storage_unwritable" ? "room" : "failed";
}

// Whether `file` is an export of one notebook rather than a copy: a ZIP
// archive whose first entry (the name in its first local header) is the
// export's "notebook.json". A file that cannot be read is not one here; the
// sending that follows tells why it cannot be read.
export async function isExport(file) {
  const NAME = "notebook.json";
  let head;
  try {
    head = new Uint8Array(await file.slice(0, 30 + NAME.length).arrayBuffer());
  } catch {
    return false;
  }
  if (head.length < 30 + NAME.length) return false;
  const signature = head[0] === 0x50 && head[1] === 0x4b && head[2] === 0x03 && head[3] === 0x04;
  const length = head[26] | (head[27] << 8);
  return signature && length === NAME.length && String.fromCharCode(...head.subarray(30, 30 + NAME.length)) === NAME;
}

// Base64 of bytes, built slice by slice so no call gets a huge argument list.
export function base64Of(bytes) {
  let text = "";
  for (let at = 0; at < bytes.length; at += SLICE_BYTES) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + SLICE_BYTES));
  }
  return globalThis.btoa(text);
}

// Sends `file` (a File or Blob: size, arrayBuffer() and slice()) through
// `copy_receive`; answers the received copy's id. `onProgress(percent)`.
// A file that cannot be read is refused before anything more is sent: as
// "gone" when it is no longer where it was chosen (moved or deleted since),
// as "unreadable" when it is there but its bytes cannot be had (closed to
// this program, or changed since it was chosen). A gone file shows as empty,
// and reading it whole is what tells it from one that is.
export async function sendCopy(file, call, onProgress = () => {}) {
  const size = Number(file.size) || 0;
  const unreadable = (error) => Object.assign(new Error("refused"), { refused: error?.name === "NotFoundError" ? "gone" : "unreadable" });
  if (size === 0) await file.arrayBuffer().catch((error) => Promise.reject(unreadable(error)));
  let id = "";
  let offset = 0;
  do {
    const end = Math.min(size, offset + PIECE_BYTES);
    const bytes = new Uint8Array(
      await file
        .slice(offset, end)
        .arrayBuffer()
        .catch((error) => Promise.reject(unreadable(error))),
    );
    const answer = await call("copy_receive", { id, offset, bytes: base64Of(bytes) });
    if (!answer || answer.ok !== true || typeof answer.id !== "string") {
      const error = new Error("refused");
      error.refused = answer?.refused ?? "offset";
      throw error;
    }
    id = answer.id;
    offset = end;
    onProgress(size === 0 ? 100 : Math.floor((offset * 100) / size));
  } while (offset < size);
  return id;
}

const isPlain = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

// The local records a restored copy carries, joined in: records of the
// notebooks that entered are added where missing, the lessons seen take the
// larger count per theme, and paths and the like are added where missing.
// Answers how many lesson records were added.
export function joinLearnt(learnt, enteredIds, storage) {
  if (!isPlain(learnt)) return 0;
  const entered = new Set(Array.isArray(enteredIds) ? enteredIds : []);
  let lessons = 0;
  for (const key of ["lumaro-practice-pages", "lumaro-lesson-pages"]) {
    const theirs = learnt[key];
    if (!isPlain(theirs)) continue;
    const mine = readJson(key, storage);
    const out = isPlain(mine) ? { ...mine } : {};
    let changed = false;
    for (const [notebookId, record] of Object.entries(theirs)) {
      if (!entered.has(notebookId) || Object.prototype.hasOwnProperty.call(out, notebookId)) continue;
      out[notebookId] = record;
      changed = true;
      if (key === "lumaro-lesson-pages") lessons += 1;
    }
    if (changed) writeJson(key, out, storage);
  }
  const seen = learnt["lumaro-lessons-seen"];
  if (isPlain(seen)) {
    const mine = readJson("lumaro-lessons-seen", storage);
    const out = isPlain(mine) ? { ...mine } : {};
    let changed = false;
    for (const [theme, count] of Object.entries(seen)) {
      if (typeof count !== "number" || !Number.isFinite(count)) continue;
      if (!(typeof out[theme] === "number" && out[theme] >= count)) {
        out[theme] = count;
        changed = true;
      }
    }
    if (changed) writeJson("lumaro-lessons-seen", out, storage);
  }
  for (const key of ["lumaro-paths", "lumaro-progresso", "lumaro-livros", "lumaro-mapa"]) {
    const theirs = learnt[key];
    if (!isPlain(theirs)) continue;
    const mine = readJson(key, storage);
    const out = isPlain(mine) ? { ...mine } : {};
    let changed = false;
    for (const [name, value] of Object.entries(theirs)) {
      if (Object.prototype.hasOwnProperty.call(out, name)) continue;
      out[name] = value;
      changed = true;
    }
    if (changed) writeJson(key, out, storage);
  }
  return lessons;
}

// The local date as "YYYY-MM-DD".
export function localDay(date = new Date()) {
  const two = (n) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}
