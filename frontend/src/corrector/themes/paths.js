// The learner's place in each path ("lumaro-paths", mirrored into the
// account with the other preferences): the path chosen per course, whether
// the path question was shown, the place reached in each path, and the
// course last visited. Whatever does not fit is dropped when read.
import { useSyncExternalStore } from "react";

import { readJson, readKey, writeJson } from "../common/storage.js";

export const PATHS_KEY = "lumaro-paths";

const isPlain = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
const isText = (value) => typeof value === "string" && value !== "";

function textsOf(record) {
  return isPlain(record) ? Object.fromEntries(Object.entries(record).filter(([, value]) => isText(value))) : {};
}

function placesOf(record) {
  if (!isPlain(record)) return {};
  const out = {};
  for (const [course, paths] of Object.entries(record)) {
    if (!isPlain(paths)) continue;
    out[course] = {};
    for (const [path, place] of Object.entries(paths)) {
      if (!isPlain(place) || typeof place.theme !== "string") continue;
      out[course][path] = { theme: place.theme, ...(isText(place.lesson) ? { lesson: place.lesson } : {}) };
    }
  }
  return out;
}

export function normalisePaths(record) {
  const value = isPlain(record) ? record : {};
  return {
    chosen: textsOf(value.chosen),
    asked: isPlain(value.asked) ? Object.fromEntries(Object.entries(value.asked).filter(([, seen]) => seen === true)) : {},
    places: placesOf(value.places),
    ...(isText(value.last) ? { last: value.last } : {}),
  };
}

export const readPaths = (storage) => normalisePaths(readJson(PATHS_KEY, storage));

// Every screen showing a place hears of a change made on another.
const listeners = new Set();

function update(change, storage) {
  const next = change(readPaths(storage));
  writeJson(PATHS_KEY, next, storage);
  for (const listener of listeners) listener();
  return next;
}

let seen = { text: undefined, place: null };
function snapshot() {
  const text = readKey(PATHS_KEY);
  if (text !== seen.text || seen.place === null) seen = { text, place: readPaths() };
  return seen.place;
}
const subscribe = (listener) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};

// The place, kept up to date with every change made through this module.
export const usePaths = () => useSyncExternalStore(subscribe, snapshot);

export const choosePath = (course, path, storage) =>
  update((place) => ({ ...place, chosen: { ...place.chosen, [course]: path }, asked: { ...place.asked, [course]: true } }), storage);

export const markAsked = (course, storage) =>
  readPaths(storage).asked[course] ? readPaths(storage) : update((place) => ({ ...place, asked: { ...place.asked, [course]: true } }), storage);

export const visitCourse = (course, storage) => (readPaths(storage).last === course ? readPaths(storage) : update((place) => ({ ...place, last: course }), storage));

// Opening a theme records it as the place in the course's path ("" when no
// path is chosen); a book lesson records its path with an empty theme.
export const recordPlace = (course, path, theme, lesson, storage) =>
  update(
    (place) => ({
      ...place,
      last: course,
      places: { ...place.places, [course]: { ...(place.places[course] ?? {}), [path ?? ""]: { theme, ...(lesson ? { lesson } : {}) } } },
    }),
    storage,
  );
