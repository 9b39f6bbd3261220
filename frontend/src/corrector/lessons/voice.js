// A card's hint read aloud when the lesson has its clip ("<card>.p<k>"): the
// clip of the chosen voice fetched through "voice_clip" and played once; a
// hint opened while another is heard takes its place. A clip that cannot be
// had leaves the hint to be read.
import { readVoice } from "../common/state.js";
import { fetchWithRetry } from "../common/voice.js";
import { cardKey } from "./content.js";
import { lessonClips } from "./steps.js";

// Hint number → clip, for the book's own card (a variant has no clips).
export function hintClips(lesson, card, voice = readVoice()) {
  const clips = lessonClips(lesson, voice);
  const out = {};
  (card?.pistas ?? []).forEach((_, at) => {
    const clip = clips[`${cardKey(card)}.p${at + 1}`];
    if (clip) out[at + 1] = clip;
  });
  return out;
}

let heard = null;
export async function playHint(clip) {
  heard?.pause();
  heard = null;
  try {
    const element = new Audio(await fetchWithRetry(clip));
    heard = element;
    await element.play();
  } catch {
    // The hint is on screen all the same.
  }
}
