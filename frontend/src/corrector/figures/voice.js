// A figure's "How to read" heard aloud: the clip of its `como` in the chosen
// voice (falling back to "eve", then "rex"), fetched through "voice_clip"
// and played; the sentence being read is the one of the clip's marks whose
// moment has passed last. The reading is a short one: a chapter being read
// aloud is set aside while it plays and comes back, paused, when it ends.
import { readVoice } from "../common/state.js";
import { fetchWithRetry, sentenceAt } from "../common/voice.js";
import { releaseReading, takeReading } from "../reading.js";

// The clips of a figure's `voices` for a voice: one clip or a list of them.
export function comoClips(figura, voice = readVoice()) {
  const voices = figura?.voices && typeof figura.voices === "object" ? figura.voices : {};
  const chosen = voices[voice] ?? voices.eve ?? voices.rex ?? [];
  return (Array.isArray(chosen) ? chosen : [chosen]).filter((clip) => clip && typeof clip.ficheiro === "string" && typeof clip.hash === "string");
}

// The sentences of a "How to read" text, as the clips' marks count them
// (from 0).
export const comoSentences = (text) =>
  String(text ?? "")
    .split(/(?<=[.!?…])\s+/)
    .map((sentence) => sentence.trim())
    .filter(Boolean);

// The sentence being read `ms` into a clip: from its `marcas` ([ms,
// sentence]) or, in the entries' form, its `frases` ({desde, n}).
export function sentenceOfClip(clip, ms) {
  if (Array.isArray(clip?.marcas)) return sentenceAt(clip.marcas, ms);
  if (Array.isArray(clip?.frases)) return sentenceAt(clip.frases.map((entry) => [entry.desde, entry.n]), ms);
  return null;
}

// Plays the clips one after another. `onChange` hears {playing, sentence,
// failed}; answers the function that stops the reading. `fetch` and
// `makeAudio` are the page's own but for tests.
export function readComo(clips, onChange, { fetch = fetchWithRetry, makeAudio = (source) => new Audio(source) } = {}) {
  let over = false;
  let audio = null;
  let turn = null;
  const end = (failed) => {
    if (over) return;
    over = true;
    audio?.pause();
    audio = null;
    releaseReading(turn);
    onChange({ playing: false, sentence: null, failed });
  };
  turn = takeReading(
    () => {
      if (over) return;
      over = true;
      audio?.pause();
      audio = null;
      onChange({ playing: false, sentence: null, failed: false });
    },
    { short: true },
  );
  onChange({ playing: true, sentence: null, failed: false });
  (async () => {
    for (const clip of clips) {
      let source;
      try {
        source = await fetch(clip);
      } catch {
        end(true);
        return;
      }
      if (over) return;
      const played = await new Promise((done) => {
        const element = makeAudio(source);
        audio = element;
        element.ontimeupdate = () => !over && onChange({ playing: true, sentence: sentenceOfClip(clip, element.currentTime * 1000), failed: false });
        element.onended = () => done(true);
        element.onerror = () => done(false);
        onChange({ playing: true, sentence: sentenceOfClip(clip, 0), failed: false });
        Promise.resolve(element.play()).catch(() => done(false));
      });
      if (over) return;
      if (!played) {
        end(true);
        return;
      }
    }
    end(false);
  })();
  return () => end(false);
}
