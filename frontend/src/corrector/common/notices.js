// The learner's notices (new versions, new lessons, copies): newest first, at
// most 30, each forgotten 60 days after it was raised. The list lives in local
// storage, where anything can have been left, so entries of the wrong shape
// are dropped as the list is read.
import { readJson, writeJson } from "./storage.js";

export const NOTICES_KEY = "lumaro-notices";
export const NOTICE_LIMIT = 30;
export const NOTICE_DAYS = 60;
const DAY_MS = 86_400_000;
const KINDS = ["update", "lessons", "copy"];

const isText = (value) => typeof value === "string";

export function isNotice(entry) {
  return (
    entry !== null &&
    typeof entry === "object" &&
    isText(entry.id) &&
    KINDS.includes(entry.kind) &&
    isText(entry.title) &&
    isText(entry.text) &&
    entry.action !== null &&
    typeof entry.action === "object" &&
    isText(entry.action.label) &&
    isText(entry.action.to) &&
    typeof entry.at === "number" &&
    Number.isFinite(entry.at) &&
    typeof entry.read === "boolean"
  );
}

// The kept list: well-formed entries younger than 60 days, newest first, at
// most 30.
export function tidyNotices(list, now = Date.now()) {
  if (!Array.isArray(list)) return [];
  return list
    .filter(isNotice)
    .filter((entry) => now - entry.at < NOTICE_DAYS * DAY_MS)
    .sort((a, b) => b.at - a.at)
    .slice(0, NOTICE_LIMIT);
}

export function readNotices(now = Date.now(), storage) {
  return tidyNotices(readJson(NOTICES_KEY, storage), now);
}

function save(list, storage) {
  writeJson(NOTICES_KEY, list, storage);
  return list;
}

// Adds a notice unless one with its id is kept already; answers the list.
export function addNotice(notice, now = Date.now(), storage) {
  const list = readNotices(now, storage);
  if (list.some((entry) => entry.id === notice.id)) return save(list, storage);
  return save(tidyNotices([{ read: false, at: now, ...notice }, ...list], now), storage);
}

// Marks one notice read, or all when `id` is null.
export function markNoticesRead(id = null, now = Date.now(), storage) {
  return save(
    readNotices(now, storage).map((entry) => (id === null || entry.id === id ? { ...entry, read: true } : entry)),
    storage,
  );
}

export function removeNotices(predicate, now = Date.now(), storage) {
  return save(
    readNotices(now, storage).filter((entry) => !predicate(entry)),
    storage,
  );
}

export const unreadCount = (list) => list.filter((entry) => !entry.read).length;
