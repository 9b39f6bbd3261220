// The introduction film: eleven moments on the scenes' own timeline, each
// with a caption in the words table, and the two things the browser store
// keeps about it (whether it was seen, and whether its music is muted).
// Pure apart from the storage it is given.
import { buildTimeline, momentAt, restOf, segments, stateAt } from "../board/timeline.js";

export const SEEN_KEY = "lumaro-intro-seen";
export const SEEN_VALUE = "0.1";
export const SOUND_KEY = "lumaro-intro-sound";
export const SPEEDS = [0.5, 1, 1.5, 2];

// Each moment: its caption's key in the words table, its length in seconds
// and the numbers of the picture it changes.
export const MOMENTS = Object.freeze([
  { say: "hello", dur: 4, set: { title: 1 } },
  { say: "write", dur: 5, set: { title: { to: 0, a: 0, b: 0.2 }, paper: { to: 1, a: 0, b: 0.25 }, lines: { to: 4, a: 0.15, b: 0.9, ease: "linear" } } },
  { say: "photo", dur: 5, set: { flash: [[0.3, 0], [0.42, 1, "out"], [0.7, 0, "in"]], frame: { to: 1, a: 0.1, b: 0.35 } } },
  { say: "read", dur: 5, set: { frame: { to: 0, a: 0, b: 0.15 }, scan: { to: 1, a: 0.1, b: 0.9, ease: "linear" } } },
  { say: "check", dur: 5, set: { scan: { to: 0, a: 0, b: 0.05 }, ticks: { to: 2, a: 0.1, b: 0.8, ease: "linear" } } },
  { say: "slip", dur: 5, set: { ring: { to: 1, a: 0.1, b: 0.4 } } },
  { say: "carried", dur: 4, set: { carried: { to: 1, a: 0.1, b: 0.5 } } },
  { say: "practice", dur: 4, set: { paper: { to: 0, a: 0.05, b: 0.3 }, practice: { to: 1, a: 0.2, b: 0.5 } } },
  { say: "books", dur: 5, set: { practice: { to: 0, a: 0, b: 0.2 }, book: { to: 1, a: 0.15, b: 0.45 }, turn: { to: 1, a: 0.4, b: 0.95 } } },
  { say: "portrait", dur: 5, set: { book: { to: 0, a: 0, b: 0.2 }, portrait: { to: 1, a: 0.15, b: 0.45 } } },
  { say: "start", dur: 4, set: { portrait: { to: 0, a: 0, b: 0.25 }, title: { to: 1, a: 0.2, b: 0.5 } } },
]);

const INITIAL = { title: 0, paper: 0, lines: 0, flash: 0, frame: 0, scan: 0, ticks: 0, ring: 0, carried: 0, practice: 0, book: 0, turn: 0, portrait: 0 };

export function introTimeline() {
  return buildTimeline(MOMENTS, INITIAL);
}

export { momentAt, restOf, segments, stateAt };

function read(storage, key) {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(storage, key, value) {
  try {
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, value);
  } catch {
    // A refusing store only means the film may open again next time.
  }
}

// Whether the film opens by itself at start: not yet seen in this browser
// store, and not inside a tab of the live desk.
export function opensAtStart({ storage = globalThis.localStorage, embedded = false } = {}) {
  if (embedded) return false;
  return read(storage, SEEN_KEY) !== SEEN_VALUE;
}

export function markSeen(storage = globalThis.localStorage) {
  write(storage, SEEN_KEY, SEEN_VALUE);
}

export function soundOn(storage = globalThis.localStorage) {
  return read(storage, SOUND_KEY) !== "off";
}

export function keepSound(on, storage = globalThis.localStorage) {
  write(storage, SOUND_KEY, on ? null : "off");
}

// The time one frame of `dt` real seconds later at `speed`, and whether the
// film has reached its end.
export function advance(timeline, t, dt, speed) {
  const next = t + Math.max(0, dt) * speed;
  return next >= timeline.total ? { t: timeline.total, ended: true } : { t: next, ended: false };
}

// The start of the moment before or after the one at t; going back from
// more than a second into a moment goes to its own start.
export function stepTo(timeline, t, direction) {
  const index = momentAt(timeline, t);
  const moment = timeline.moments[index];
  if (direction < 0) {
    if (t - moment.start > 1 || index === 0) return moment.start;
    return timeline.moments[index - 1].start;
  }
  return index + 1 < timeline.moments.length ? timeline.moments[index + 1].start : timeline.total;
}

// The share of the caption said at t: the words run across the first 85%
// of the moment.
export function captionShare(timeline, t) {
  const moment = timeline.moments[momentAt(timeline, t)];
  return Math.min(1, Math.max(0, (t - moment.start) / (moment.dur * 0.85)));
}

// The moment's time held while its clip is still speaking: the film does
// not leave a moment before its voice has finished it.
export function heldForVoice(timeline, before, next, speaking) {
  if (!speaking) return next;
  const index = momentAt(timeline, before);
  const moment = timeline.moments[index];
  const end = moment.start + moment.dur;
  return next >= end ? Math.max(before, end - 0.001) : next;
}
