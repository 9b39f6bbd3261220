// The pure parts of stepped figures and of reading a lesson aloud: the
// drawing at a step, and a block's runs split where the sentence being read
// begins and ends.
import { runsText } from "./content.js";

// The parts of a stepped drawing marked data-passo="k" that come in after
// `step` are hidden.
export function shownAtStep(svg, step) {
  return String(svg).replace(/<([a-zA-Z]+)([^>]*?)\sdata-passo="(\d+)"/g, (whole, tag, before, k) =>
    Number(k) > step ? `<${tag}${before} data-passo="${k}" visibility="hidden"` : whole,
  );
}

// The step numbers a drawing marks.
export const stepsMarked = (svg) => [...String(svg ?? "").matchAll(/\sdata-passo="(\d+)"/g)].map((match) => Number(match[1]));

// The runs of a block cut at the sentence [start, end) (in characters of the
// block's text: text runs by their text, mathematics by its LaTeX), each
// piece marked lit when it lies inside the sentence. A mathematics run is
// never cut: it is lit when it overlaps the sentence.
export function litRuns(runs, [start, end]) {
  const out = [];
  let at = 0;
  for (const run of runs ?? []) {
    const text = run.t ?? run.m ?? "";
    const from = at;
    const to = at + text.length;
    at = to;
    if (typeof run.m === "string" || typeof run.t !== "string") {
      out.push({ run, lit: from < end && to > start });
      continue;
    }
    const cuts = [from, Math.min(to, Math.max(from, start)), Math.min(to, Math.max(from, end)), to];
    for (let k = 0; k < 3; k += 1) {
      if (cuts[k + 1] <= cuts[k]) continue;
      out.push({ run: { ...run, t: text.slice(cuts[k] - from, cuts[k + 1] - from) }, lit: k === 1 });
    }
  }
  return out;
}

// The text of a block the reading's sentence spans count in.
export const blockText = (block) => (block?.tipo === "paragrafo" ? runsText(block.partes) : String(block?.texto ?? ""));

// A lesson's blocks are named for its reading by their place: "b1" is the
// first block (the title), "b2" the next, and so on.
export const blockId = (index) => `b${index + 1}`;
export const blockIndex = (id) => (/^b[1-9]\d*$/.test(String(id)) ? Number(String(id).slice(1)) - 1 : null);

// The clips of the chosen voice, falling back to "eve", then "rex".
export function lessonClips(lesson, voice) {
  const voices = lesson?.vozes ?? {};
  return voices[voice] ?? voices.eve ?? voices.rex ?? {};
}

// The blocks read, in order: those with a clip.
export function readingOrder(lesson, clips) {
  return (lesson?.blocos ?? []).map((_, index) => blockId(index)).filter((id) => clips[id]);
}

// What lights up at `ms` into the clip of block `id`: the block's index and
// the span of the sentence being read (the last mark whose time has passed),
// or no span when the block's sentences are not given.
export function litAt(lesson, clips, id, ms) {
  const index = blockIndex(id);
  if (index === null) return null;
  let sentence = null;
  for (const [at, n] of clips[id]?.marcas ?? []) if (at <= ms && (sentence === null || at >= sentence.at)) sentence = { at, n };
  const spans = lesson?.partes?.[id] ?? null;
  return { block: index, span: sentence !== null && spans?.[sentence.n] ? spans[sentence.n] : null };
}
