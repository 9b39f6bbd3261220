// An entry read aloud: its clips in the chosen voice (falling back to "eve",
// then "rex") played one after another, each fetched through "voice_clip";
// the sentence being read is the last of a clip's sentences whose start has
// passed. The reading lives outside the dock, so that closing the dock
// leaves it playing under the listening bar. A clip that cannot be fetched
// or played ends the reading.
import { useSyncExternalStore } from "react";

import { readVoice } from "../common/state.js";
import { fetchWithRetry } from "../common/voice.js";
import { releaseReading, takeReading } from "../reading.js";

export function entryClips(entry, voice) {
  const voices = entry?.vozes ?? {};
  const clips = voices[voice] ?? voices.eve ?? voices.rex ?? [];
  return Array.isArray(clips) ? clips : [];
}

// The sentence number being read at `ms` into a clip: the last `frases`
// entry whose `desde` has passed; null before the first.
export function sentenceNow(frases, ms) {
  let now = null;
  for (const sentence of frases ?? []) if (sentence.desde <= ms && (now === null || sentence.desde >= now.desde)) now = sentence;
  return now ? now.n : null;
}

const idle = { id: null, title: "", playing: false, paused: false, sentence: null, failed: false };
let state = idle;
const listeners = new Set();
const set = (change) => {
  state = { ...state, ...change };
  listeners.forEach((listener) => listener());
};
export const entryReadingState = () => state;
export const useEntryReading = () =>
  useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    entryReadingState,
    entryReadingState,
  );

let audio = null;
let run = 0;
let turn = null;

const silence = () => {
  run += 1;
  audio?.pause();
  audio = null;
};

export function stopEntryReading() {
  silence();
  releaseReading(turn);
  turn = null;
  state = idle;
  listeners.forEach((listener) => listener());
}

function ended(change) {
  audio = null;
  releaseReading(turn);
  turn = null;
  set({ ...idle, ...change });
}

// Reads `entry` from its first clip; `fetch` and `makeAudio` are the
// defaults but for tests.
export async function startEntryReading(entry, { voice = readVoice(), fetch = fetchWithRetry, makeAudio = (source) => new Audio(source) } = {}) {
  silence();
  const clips = entryClips(entry, voice);
  if (clips.length === 0) return;
  const mine = run;
  const current = () => mine === run;
  // An entry's reading is a short one: a chapter being read is only set aside.
  turn = takeReading(
    () => {
      silence();
      turn = null;
      state = idle;
      listeners.forEach((listener) => listener());
    },
    { short: true },
  );
  set({ id: entry.id, title: entry.titulo, playing: true, paused: false, sentence: null, failed: false });
  for (const clip of clips) {
    let source;
    try {
      source = await fetch(clip);
    } catch {
      if (current()) ended({ failed: true });
      return;
    }
    if (!current()) return;
    const played = await new Promise((done) => {
      const element = makeAudio(source);
      audio = element;
      element.ontimeupdate = () => current() && set({ sentence: sentenceNow(clip.frases, element.currentTime * 1000) });
      element.onended = () => done(true);
      element.onerror = () => done(false);
      set({ sentence: sentenceNow(clip.frases, 0) });
      // A start cut short by the learner's pause is no failure: the clip
      // goes on from there when the reading resumes.
      Promise.resolve(element.play()).catch((error) => error?.name !== "AbortError" && done(false));
    });
    if (!current()) return;
    if (!played) {
      ended({ failed: true });
      return;
    }
  }
  if (current()) ended({});
}

export function pauseEntryReading() {
  if (!state.playing || state.paused) return;
  audio?.pause();
  set({ paused: true });
}

export function resumeEntryReading() {
  if (!state.playing || !state.paused) return;
  set({ paused: false });
  Promise.resolve(audio?.play()).catch(() => stopEntryReading());
}
