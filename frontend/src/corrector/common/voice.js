// Reading a chapter aloud: the clips of the chosen voice (falling back to
// "eve"), fetched through "voice_clip" and kept by file and hash until the
// page reloads, the sentence being read at a moment of a clip, the minutes
// left, and the one player whose state lives across screens until reload.
import { useSyncExternalStore } from "react";

import { invoke } from "./shared.js";

export const RETRY_MS = 1500;

export function clipsOf(chapter, voice) {
  const voices = chapter?.vozes ?? {};
  return voices[voice] ?? voices.eve ?? {};
}

// The blocks read from `startId` on, in chapter order: those with a clip and
// not inside an unopened covered solution.
export function readingOrder(index, clips, startId, isHidden) {
  const from = Math.max(0, index.position.get(startId) ?? 0);
  return index.blocks.slice(from).filter((block) => clips[block.id] && !isHidden(block.id)).map((block) => block.id);
}

// The block read after `afterId`: the next one in chapter order that has a
// clip and is not inside an unopened covered solution, asked when the clip
// ends (a solution opened meanwhile is read, not skipped); null at the end.
export function nextToRead(index, clips, afterId, isHidden) {
  const at = index.position.get(afterId) ?? -1;
  return index.blocks.slice(at + 1).find((block) => clips[block.id] && !isHidden(block.id))?.id ?? null;
}

// The sentence being read at `ms`: the mark with the greatest time not after it.
export function sentenceAt(marks, ms) {
  let sentence = null;
  for (const [at, index] of marks ?? []) if (at <= ms && (sentence === null || at >= sentence.at)) sentence = { at, index };
  return sentence ? sentence.index : null;
}

// Whole minutes left from a block on, at a speed; never 0.
export function minutesLeft(clips, order, fromId, speed = 1) {
  const from = Math.max(0, order.indexOf(fromId));
  const ms = order.slice(from).reduce((sum, id) => sum + (clips[id]?.ms ?? 0), 0);
  return Math.max(1, Math.round(ms / 60000 / (speed || 1)));
}

export function lessThanMinute(clips, order, fromId, speed = 1) {
  const from = Math.max(0, order.indexOf(fromId));
  return order.slice(from).reduce((sum, id) => sum + (clips[id]?.ms ?? 0), 0) / (speed || 1) < 30000;
}

const clipCache = new Map();

// A clip's bytes as a blob address the audio element plays (the page's
// policy lets media come from blobs, not from data addresses); a failed fetch
// is forgotten so that it is tried again.
export function clipAddress(base64, type = "audio/mpeg", make = (blob) => URL.createObjectURL(blob)) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return make(new Blob([bytes], { type }));
}

export function fetchClip(clip, call = invoke, make) {
  const key = `${clip.ficheiro}#${clip.hash}`;
  if (!clipCache.has(key)) {
    const asked = call("voice_clip", { file: clip.ficheiro, hash: clip.hash }).then((answer) => {
      if (!answer || typeof answer.base64 !== "string") throw new Error("no clip");
      return clipAddress(answer.base64, typeof answer.type === "string" ? answer.type : "audio/mpeg", make);
    });
    clipCache.set(key, asked);
    asked.catch(() => clipCache.delete(key));
  }
  return clipCache.get(key);
}

// One try, then one more after RETRY_MS.
export async function fetchWithRetry(clip, { call = invoke, wait = (ms) => new Promise((done) => setTimeout(done, ms)), make } = {}) {
  try {
    return await fetchClip(clip, call, make);
  } catch {
    await wait(RETRY_MS);
    return fetchClip(clip, call, make);
  }
}

// The player: book, chapter, block, sentence, playing, stopped-at block,
// speed, folded, no-voice flag, and the message of a failure.
const idle = { open: false, livro: null, capitulo: null, bloco: null, sentence: null, playing: false, stoppedAt: null, speed: 1, folded: false, noVoice: false, failed: false, aside: false };
let player = { ...idle };
const listeners = new Set();

export const playerState = () => player;

export function setPlayer(change) {
  player = { ...player, ...(typeof change === "function" ? change(player) : change) };
  for (const listener of listeners) listener();
}

export function closePlayer() {
  player = { ...idle, speed: player.speed };
  for (const listener of listeners) listener();
}

export function usePlayer() {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => player,
  );
}

// Asks the reader of a chapter to start reading aloud once it is open.
export function startReadingAloud(livro, capitulo, bloco) {
  setPlayer({ open: true, livro, capitulo, bloco, playing: false, pending: true, noVoice: false, failed: false, stoppedAt: null });
}

// A figure's or a lesson's own short reading (`readShort`, which resolves
// when it has ended), started while a chapter is being read, sets the
// chapter's reading aside: its player pauses, and when the short reading ends
// the chapter's reading is back where it stopped, paused.
let setAside = null;
export async function readShortAside(readShort) {
  const chapterOn = player.open && player.livro !== null && setAside === null;
  if (chapterOn) {
    setAside = { ...player, playing: false };
    setPlayer({ playing: false, aside: true });
  }
  try {
    return await readShort();
  } finally {
    if (chapterOn) {
      const back = setAside;
      setAside = null;
      setPlayer({ ...back, playing: false, aside: false });
    }
  }
}
