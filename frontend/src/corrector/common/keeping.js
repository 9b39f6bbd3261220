// The photograph being kept: while it is, the shell draws its progress screen
// above every screen. One at a time; its record waits in the window's session
// storage (and its prepared bytes in the page's database) until the import is
// finished, so a reload in the middle carries on from the bytes already kept.
import { useSyncExternalStore } from "react";

import { currentNotation } from "../strings.js";
import { base64Of, bytesOfBase64, importImage, prepareImage, waitingImages } from "../pages/photo.js";
import { invoke, notebookCommand, pageList } from "./shared.js";
import { readJson, readKey, writeKey } from "./storage.js";

export const KEEPING_KEY = "lumaro-photo-keeping";
const KEEP_CAMERA = "lumaro-keep-camera-photos";

// Routes from which the reading replaces the place instead of adding one.
const REPLACING = ["practice", "exercise", "discover", "page"];

const session = () => {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
};

function note(record) {
  try {
    if (record) session()?.setItem(KEEPING_KEY, JSON.stringify(record));
    else session()?.removeItem(KEEPING_KEY);
  } catch {
    // Without session storage a reload simply loses the import.
  }
}

function noted() {
  try {
    const text = session()?.getItem(KEEPING_KEY);
    const record = text ? JSON.parse(text) : null;
    return record && typeof record.notebookId === "string" && typeof record.importId === "string" ? record : null;
  } catch {
    return null;
  }
}

// What the page screen tells about a kept page: how long keeping took, how
// long reading and marking it took, and whether the camera photograph also
// went to the device's photographs.
const kept = new Map();
export const keptNote = (notebookId) => kept.get(notebookId) ?? null;
export function noteReadIn(notebookId, seconds) {
  kept.set(notebookId, { seconds: null, photos: null, ...(kept.get(notebookId) ?? {}), readIn: seconds });
}

// Whether the start-up answer asked for the debugging details of the pages.
let debugging = false;
export const debuggingPages = () => debugging;
export function setDebuggingPages(on) {
  debugging = Boolean(on);
}

function writeRecord(key, notebookId, value) {
  if (!value) return;
  const all = readJson(key);
  writeKey(key, JSON.stringify({ ...(all && typeof all === "object" && !Array.isArray(all) ? all : {}), [notebookId]: value }));
}

async function toPhotographs(bytes) {
  try {
    const asked = await invoke("request_photo_library", {});
    if (asked?.state !== "granted") return false;
    await invoke("save_photo_to_library", { data: base64Of(bytes) });
    return true;
  } catch (error) {
    if (error?.code === "photos_denied") writeKey(KEEP_CAMERA, null);
    return false;
  }
}

// Lets go of a noted import and its waiting bytes.
function forget() {
  const record = noted();
  if (record) waitingImages.drop(record.importId);
  note(null);
}

export function createKeeping({ nav = () => null, now = () => Date.now() } = {}) {
  let state = null;
  const listeners = new Set();
  const set = (next) => {
    state = next;
    for (const listener of listeners) listener();
  };
  const client = {
    invoke,
    command: (name, id, payload) => notebookCommand(name, id, payload),
    uuid: () => globalThis.crypto.randomUUID(),
    get notation() {
      return currentNotation().key;
    },
  };

  async function run(image, request, from) {
    const started = now();
    const url = image.url ?? (typeof URL.createObjectURL === "function" ? URL.createObjectURL(new Blob([image.bytes], { type: image.mime })) : null);
    const shown = { ...image, url };
    set({ phase: "sending", progress: 0, image: shown, request });
    let done;
    try {
      done = await importImage(client, image, {
        origin: request.origin,
        from,
        // Noted before any byte is sent, so that a reload finds both.
        noted: async (record) => {
          if (from) return;
          await waitingImages.put(record.importId, { bytes: image.bytes, mime: image.mime, name: image.name, width: image.width, height: image.height });
          note({ ...record, practice: request.practice ?? null, lesson: request.lesson ?? null, screen: request.screen ?? null, startedAt: started });
        },
        progress: (share) => set({ phase: "sending", progress: share, image: shown, request }),
      });
    } catch (error) {
      set({ phase: "failed", code: error?.code ?? "", image: shown, request, canRetry: Boolean(request.file || image.bytes) });
      return;
    }
    note(null);
    waitingImages.drop(done.importId);
    const record = { seconds: Math.round((now() - (from?.startedAt ?? started)) / 100) / 10, photos: null };
    kept.set(done.notebookId, record);
    pageList.reload();
    writeRecord("lumaro-practice-pages", done.notebookId, request.practice);
    writeRecord("lumaro-lesson-pages", done.notebookId, request.lesson);
    set(null);
    const navigation = nav();
    navigation?.go({ screen: "reading", notebookId: done.notebookId }, REPLACING.includes(request.screen));
    if (request.origin === "camera" && readKey(KEEP_CAMERA) === "1") record.photos = await toPhotographs(image.bytes);
  }

  return {
    current: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // A chosen or photographed file. request: { origin, screen, practice, lesson }.
    async take(file, request) {
      if (state && state.phase !== "failed") return;
      set({ phase: "preparing", progress: 0, image: null, request: { ...request, file } });
      let image;
      try {
        image = await prepareImage(file);
      } catch {
        // The file could not even be read.
        set({ phase: "failed", code: "image_invalid", image: null, request, canRetry: false });
        return;
      }
      await run(image, { ...request, file });
    },
    // The whole import again, from the same picture.
    async retry() {
      if (!state || state.phase !== "failed") return;
      const { image, request } = state;
      forget();
      await run({ ...image, url: image.url }, request, null);
    },
    leave() {
      forget();
      set(null);
    },
    // An import noted before the page was reloaded.
    async resume() {
      const record = noted();
      if (!record || state) return false;
      const waiting = await waitingImages.get(record.importId);
      const request = { origin: record.origin, screen: record.screen, practice: record.practice, lesson: record.lesson };
      if (!waiting?.bytes) {
        note(null);
        set({ phase: "failed", code: "", image: null, request, canRetry: false });
        return true;
      }
      const bytes = waiting.bytes instanceof Uint8Array ? waiting.bytes : typeof waiting.bytes === "string" ? bytesOfBase64(waiting.bytes) : new Uint8Array(waiting.bytes);
      await run({ ...waiting, bytes, name: record.name, mime: record.mime }, request, record);
      return true;
    },
  };
}

export function useKeeping(keeping) {
  return useSyncExternalStore(keeping.subscribe, keeping.current, keeping.current);
}

// The corrector's one keeping; the shell tells it how to navigate.
let navigation = null;
export const keeping = createKeeping({ nav: () => navigation });
export function keepingNavigates(nav) {
  navigation = nav;
}
