// The recorded voice of scenes and of the introduction film: each line has a
// clip in the voice store, named by the scene (or the film), the line and
// the voice, fetched through "voice_clip" like a book's clips and kept by
// file and hash until the page reloads. Portuguese is said by "eve" or
// "rex", as the learner chose for reading; English by "eve" only.
//
// A clip's record is the reader's {ficheiro, ms, hash} with, when the
// recording was marked, `words` ([word, start, end] in seconds), `marcas`
// ([millisecond, sentence index]) or `frases` ({n: sentence number from 1,
// desde: milliseconds}). The caption is lit by the words' times: the
// record's own, else each sentence's words shared out by their letters
// between the sentence's start and the next one's, else the whole line's
// words shared out over the clip's length.
import { fetchClip } from "../common/voice.js";

export const VOICES = Object.freeze(["eve", "rex"]);

// A spoken clip's words timed across its length: each word takes a share
// of the clip by its letters (a pause after a comma or a full stop counts
// as two letters more), so that the caption is lit as the voice goes.
// Answers a caption record {text, dur, words: [[word, start, end]]}.
export function timedWords(text, seconds) {
  const list = String(text ?? "").split(/\s+/).filter(Boolean);
  const weight = (word) => [...word].length + (/[,.;:!?…]$/.test(word) ? 2 : 0);
  const total = list.reduce((sum, word) => sum + weight(word), 0);
  const length = Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
  let at = 0;
  const words = list.map((word) => {
    const start = total === 0 ? 0 : (at / total) * length;
    at += weight(word);
    return [word, start, total === 0 ? 0 : (at / total) * length];
  });
  return { text: list.join(" "), dur: length, words };
}

// The voice a line is said in.
export const voiceFor = (language, chosen) => (language === "en" ? "eve" : chosen === "rex" ? "rex" : "eve");

// Only names the voice store takes: lower-case letters, digits, "-" and "_".
const NAME = /^[a-z0-9][a-z0-9_-]*$/;

function recordOf(own, ficheiro) {
  const record = { ficheiro };
  if (own && typeof own === "object") {
    if (typeof own.hash === "string" && /^[0-9a-f]{8,64}$/.test(own.hash)) record.hash = own.hash;
    if (Number.isFinite(own.ms) && own.ms > 0) record.ms = own.ms;
    for (const key of ["words", "marcas", "frases"]) if (Array.isArray(own[key])) record[key] = own[key];
  }
  return record;
}

// The clip record of a scene's line in the chosen voice, or null when the
// line cannot have one. A scene's `clips` ({language: {voice: {line:
// {ms, hash, marcas | frases | words}}}}) adds what is known of a recording.
export function sceneClip(scene, key, language, chosen) {
  if (!scene || typeof key !== "string" || !NAME.test(key) || !NAME.test(String(scene.key))) return null;
  const voice = voiceFor(language, chosen);
  const file = language === "en" ? `${voice}/scenes/en/${scene.key}-${key}.mp3` : `${voice}/scenes/${scene.key}-${key}.mp3`;
  return recordOf(scene.clips?.[language]?.[voice]?.[key], file);
}

// The clip record of a moment of the introduction film.
export function introClip(say, language, chosen, known = {}) {
  if (typeof say !== "string" || !NAME.test(say)) return null;
  const voice = voiceFor(language, chosen);
  const file = language === "en" ? `${voice}/intro/en/${say}.mp3` : `${voice}/intro/${say}.mp3`;
  return recordOf(known?.[language]?.[voice]?.[say], file);
}

// The sentences of a spoken line, each with what ends it.
export function sentencesOf(text) {
  return (String(text ?? "").match(/[^.!?…]+(?:[.!?…]+["»”)]*|$)/g) ?? []).map((sentence) => sentence.trim()).filter(Boolean);
}

// Where the record says each sentence starts: [{index, at (seconds)}] in
// order, sentence indices from 0; null when the record marks none.
export function sentenceStarts(record) {
  let marks = null;
  if (Array.isArray(record?.marcas) && record.marcas.length > 0) marks = record.marcas.map(([ms, index]) => ({ index, at: ms / 1000 }));
  else if (Array.isArray(record?.frases) && record.frases.length > 0) marks = record.frases.map((sentence) => ({ index: sentence?.n - 1, at: sentence?.desde / 1000 }));
  if (!marks) return null;
  const usable = marks.filter((mark) => Number.isInteger(mark.index) && mark.index >= 0 && Number.isFinite(mark.at) && mark.at >= 0);
  usable.sort((a, b) => a.at - b.at || a.index - b.index);
  // A mark going back to an earlier sentence is a slip in the record: left out.
  const kept = [];
  for (const mark of usable) if (kept.length === 0 || mark.index > kept[kept.length - 1].index) kept.push(mark);
  return kept.length > 0 ? kept : null;
}

// A clip's caption record {text, dur, words} for the line `text` it says,
// the clip lasting `seconds` (its record's `ms` when the length is not known
// yet).
export function clipTimings(record, text, seconds) {
  const dur = Number.isFinite(seconds) && seconds > 0 ? seconds : Number.isFinite(record?.ms) && record.ms > 0 ? record.ms / 1000 : 0;
  if (Array.isArray(record?.words) && record.words.length > 0) return { text: String(text ?? ""), dur, words: record.words };
  const starts = sentenceStarts(record);
  if (!starts) return timedWords(text, dur);
  const sentences = sentencesOf(text);
  // The sentences before the first mark are said from the clip's start.
  const spans = starts[0].index > 0 || starts[0].at > 0 ? [{ index: 0, at: 0 }, ...starts.filter((mark) => mark.index > 0)] : starts;
  const words = [];
  spans.forEach((mark, k) => {
    const next = spans[k + 1];
    const upto = next ? next.index : sentences.length;
    const end = Math.max(mark.at, Math.min(dur || Infinity, next ? next.at : dur));
    const said = sentences.slice(mark.index, upto).join(" ");
    for (const [word, start, stop] of timedWords(said, end - mark.at).words) words.push([word, mark.at + start, mark.at + stop]);
  });
  return { text: sentences.join(" "), dur, words };
}

// A clip's bytes as an address the audio element plays.
export const clipSource = (record, call) => fetchClip(record, call);

// The clips of a list fetched ahead, one after the other: each is asked once
// the one before it has come (or failed). Answers a function giving the
// promise of the clip at an index; `stop()` asks for no more.
export function fetchAhead(records, fetch = clipSource) {
  const asked = [];
  let stopped = false;
  let chain = Promise.resolve();
  records.forEach((record, index) => {
    const promise = chain.then(() => (stopped ? Promise.reject(new Error("stopped")) : fetch(record)));
    asked[index] = promise;
    chain = promise.then(
      () => undefined,
      () => undefined,
    );
  });
  for (const promise of asked) promise.catch(() => {});
  return { at: (index) => asked[index] ?? Promise.reject(new Error("no clip")), stop: () => (stopped = true) };
}

// What is wrong with what a scene says of its recordings: every line must
// have a clip name, and every record of `clips` must name a line of its
// language, in a voice that language has, with a length, a hash and marks
// that fit the line it says. Answers the faults as sentences.
export function clipFaults(scene) {
  const faults = [];
  for (const language of ["pt", "en"]) {
    for (const key of Object.keys(scene.lines?.[language] ?? {})) if (!sceneClip(scene, key, language, "eve")) faults.push(`${scene.key}: the line “${key}” cannot be a clip's name`);
    for (const [voice, records] of Object.entries(scene.clips?.[language] ?? {})) {
      if (voiceFor(language, voice) !== voice) faults.push(`${scene.key}: ${language} has no voice “${voice}”`);
      for (const [key, record] of Object.entries(records ?? {})) {
        const there = `${scene.key}: the ${language} clip “${key}” of ${voice}`;
        const line = scene.lines?.[language]?.[key];
        if (!line) {
          faults.push(`${there} names no line`);
          continue;
        }
        if (!Number.isInteger(record?.ms) || record.ms <= 0) faults.push(`${there} has no length in milliseconds`);
        if (record?.hash !== undefined && !/^[0-9a-f]{16}$/.test(String(record.hash))) faults.push(`${there}: its hash is 16 lower-case hexadecimal digits`);
        const count = sentencesOf(line.speak).length;
        const ms = record?.ms ?? 0;
        let since = -1;
        for (const mark of record?.marcas ?? []) {
          const [at, index] = Array.isArray(mark) ? mark : [];
          if (!Number.isInteger(index) || index < 0 || index >= count) faults.push(`${there} marks sentence ${index}, which the line does not have`);
          if (!Number.isInteger(at) || at < since || at > ms) faults.push(`${there}: sentence ${index} starts in order within the clip`);
          else since = at;
        }
        since = -1;
        for (const sentence of record?.frases ?? []) {
          if (!Number.isInteger(sentence?.n) || sentence.n < 1 || sentence.n > count) faults.push(`${there} reads sentence ${sentence?.n}, which the line does not have`);
          if (!Number.isInteger(sentence?.desde) || sentence.desde < since || sentence.desde > ms) faults.push(`${there}: sentence ${sentence?.n} starts in order within the clip`);
          else since = sentence.desde;
        }
        if (record?.words !== undefined) {
          const words = Array.isArray(record.words) ? record.words : [];
          if (words.map(([word]) => word).join(" ") !== String(line.speak).split(/\s+/).filter(Boolean).join(" ")) faults.push(`${there}: its words are not the line's`);
          if (!words.every(([, start, end], i) => start <= end && end <= ms / 1000 && (i === 0 || start >= words[i - 1][1]))) faults.push(`${there}: its words are not in order within the clip`);
        }
      }
    }
  }
  return faults;
}
