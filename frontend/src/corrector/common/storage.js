// The corrector's local storage: every write of a "lumaro-" key goes through
// one setter, so that the keys mirrored into the signed-in account are noticed
// wherever they are written. Storage may be missing, full or refusing: reads
// then answer null and writes do nothing, and the corrector runs on defaults.

export const LOCAL_ACCOUNT = "lumaro-local-account";
export const LOCAL_PENDING = "lumaro-local-a-caminho";

// The preferences kept in the signed-in account as well as on this device.
export const LOCAL_PREFERENCES = [
  "lumaro-practice-pages",
  "lumaro-lesson-pages",
  "lumaro-notices",
  "lumaro-lessons-seen",
  "lumaro-learning-help",
  "lumaro-voz",
  "lumaro-appearance",
  "lumaro-keep-camera-photos",
  "lumaro-paths",
  "lumaro-copy-reminders",
  "lumaro-copy-reminded",
  "lumaro-copy-offered",
  "lumaro-livros",
  "lumaro-mapa",
  "lumaro-progresso",
];

export function readKey(key, storage = globalThis.localStorage) {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
}

function writeRaw(key, value, storage) {
  try {
    if (!storage) return;
    if (value === null || value === undefined) storage.removeItem(key);
    else storage.setItem(key, String(value));
  } catch {
    // Full or refusing storage: the value lives on in this page only.
  }
}

export function readJson(key, storage = globalThis.localStorage) {
  const text = readKey(key, storage);
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

let watcher = null;

// The one setter. A null value removes the key.
export function writeKey(key, value, storage = globalThis.localStorage) {
  const before = readKey(key, storage);
  writeRaw(key, value, storage);
  if (watcher && LOCAL_PREFERENCES.includes(key)) watcher(key, value === undefined ? null : value, before);
}

export function writeJson(key, value, storage = globalThis.localStorage) {
  writeKey(key, value === null ? null : JSON.stringify(value), storage);
}

// The mirror listens to every write of a mirrored key (one per page).
export function watchPreferences(listener) {
  watcher = listener;
  return () => {
    if (watcher === listener) watcher = null;
  };
}

export function readSession(key) {
  return readKey(key, safeSession());
}

export function writeSession(key, value) {
  writeRaw(key, value, safeSession());
}

function safeSession() {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

// The stored locale, read back to learn whether a write was kept.
export const LOCALE_KEY_READ = (storage = globalThis.localStorage) => readKey("lumaro-locale", storage);
