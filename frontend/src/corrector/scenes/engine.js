// The scene engine: a scene's moments as a timeline (the board's own), the
// captions lit word by word as the voice goes, the voice leading the
// animation, bets that change the sentences after them, and the checking of
// answers composed for a question about a moment against the scene's world.
// Pure: the screen holds time, clips and the online service.
import { buildTimeline, momentAt, stateAt } from "../board/timeline.js";
import EXACT from "./exact.json";

export { buildTimeline, momentAt, stateAt };

// How long the animation waits for a moment's clip to start, and how far
// into a moment a seek must land for the clip to start at the matching point.
export const LEAD_WAIT = 4;
export const SEEK_INTO = 0.3;
export const MOST_ROUNDS = 3;
export const SAY_LENGTH = 80;
export const INSTANTS = 25;

// ---- exact values ----

// The row of the exact values table a scene shows; a row missing is a
// mistake in the scene itself.
export function exact(scene, id, table = EXACT) {
  const row = table.find((entry) => entry.scene === scene && entry.id === id);
  if (!row) throw new Error(`${scene}: “${id}” is not in exact.json`);
  return row;
}

// ---- captions ----

// A caption's runs as parts: plain text, coloured words {t, c} and
// mathematics {m}; an exact value {x: id} is written as its row says.
export function runsOf(say, scene, answers = {}) {
  const runs = typeof say === "function" ? say(answers) : say;
  const list = Array.isArray(runs) ? runs : [runs];
  return list
    .filter((run) => run !== null && run !== undefined && run !== "")
    .map((run) => {
      if (typeof run === "string") return { text: run };
      if (run.m !== undefined) return { math: run.m };
      if (run.x !== undefined) return { math: exact(scene, run.x).writes };
      return { text: run.t, colour: run.c };
    });
}

// The words of a caption record lit at `at` seconds into its clip: those
// whose start has passed. A record without timings is shown whole.
export function litWords(record, at) {
  if (!record || !Array.isArray(record.words) || record.words.length === 0) return null;
  return record.words.map(([word, start, end]) => ({ word, lit: at >= start, now: at >= start && at < end }));
}

// ---- the voice leads ----

// Where the animation is while a moment's clip is awaited or playing.
//   start: the moment's start on the timeline; lead: seconds before the
//   voice; waited: seconds spent waiting for the clip to start; clip:
//   {started, position} or null when the moment has none or it failed.
// Answers {t, holding}: the animation holds at the lead while the clip has
// not started, at most LEAD_WAIT seconds, then plays on without it; once the
// clip plays, the time keeps pace with the clip's position.
export function ledTime({ start, lead = 0, waited, clip, free }) {
  if (!clip) return { t: free, holding: false };
  if (clip.started) return { t: start + lead + clip.position, holding: false };
  if (waited < LEAD_WAIT) return { t: Math.min(free, start + lead), holding: free >= start + lead };
  return { t: free, holding: false };
}

// Where a clip starts when the learner seeks into its moment.
export const clipStartAt = (offset, lead = 0) => (offset - lead > SEEK_INTO ? offset - lead : 0);

// The pace of synthesised speech in characters a second, learned from the
// lines spoken so far.
export function nextPace(pace, characters, seconds) {
  if (characters < 24 || !(seconds > 0.9)) return pace;
  return Math.min(22, Math.max(9, 0.6 * pace + 0.4 * (characters / seconds)));
}
export const FIRST_PACE = 15;

// ---- bets ----

// A bet's judgement: right, or the wrong bet with the right answer.
export function judge(bet, answer) {
  if (answer === undefined || answer === null) return null;
  return { right: answer === bet.right, answer, expected: bet.right };
}

// The numbers of the state the learner's answers set (the scene's `given`:
// answer name → number name).
export function givenState(given, answers) {
  const out = {};
  for (const [answer, number] of Object.entries(given ?? {})) {
    if (typeof answers[answer] === "number") out[number] = answers[answer];
  }
  return out;
}

// The runs of a line after the bets: its own, then its `right` or `wrong`
// ending when the moment judges a bet.
export function lineRuns(line, { scene, answers, bet }) {
  const own = runsOf(line.say, scene, answers);
  if (!bet) return own;
  const verdict = judge(bet, answers[bet.name]);
  if (!verdict) return own;
  const ending = verdict.right ? line.right : line.wrong;
  return ending ? [...own, { text: " " }, ...runsOf(ending, scene, answers)] : own;
}

// ---- asking about a moment ----

const isText = (value) => typeof value === "string";
const own = (object, key) => object !== null && typeof object === "object" && Object.prototype.hasOwnProperty.call(object, key);
const CLAIM_KINDS = { constant: 1, grows: 1, shrinks: 1, equal: 2, same_sign: 2, is: 2, sign: 2 };

// The answer of the service as a list of moments, or a failure.
export function readAnswer(text) {
  let answer = text;
  if (isText(text)) {
    try {
      answer = JSON.parse(text);
    } catch {
      return { failures: ["the answer is not a JSON object"] };
    }
  }
  if (!answer || typeof answer !== "object" || Array.isArray(answer)) return { failures: ["the answer is not a JSON object"] };
  const moments = answer.moments;
  if (!Array.isArray(moments) || moments.length < 1 || moments.length > 3) return { failures: ["the answer must have one to three moments"] };
  return { answer: { moments, from: answer.from ?? null }, failures: [] };
}

// The measure's value and whether it is shown at a state.
function measureAt(world, name, state) {
  const measure = world.measures[name];
  const value = measure.value(state);
  const shown = measure.shown ? measure.shown(state) : true;
  return { value: Number.isFinite(value) ? value : null, shown };
}

const sign = (x) => (Math.abs(x) < 1e-9 ? 0 : x > 0 ? 1 : -1);
const near = (a, b) => Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(a), Math.abs(b));

// Whether a claim holds over the values of its measures at the instants.
function claimHolds(kind, series, extra) {
  const [a, b] = series;
  switch (kind) {
    case "constant":
      return a.every((value) => near(value, a[0]));
    case "grows":
      return a.every((value, i) => i === 0 || value >= a[i - 1] - 1e-9) && a[a.length - 1] > a[0] + 1e-9;
    case "shrinks":
      return a.every((value, i) => i === 0 || value <= a[i - 1] + 1e-9) && a[a.length - 1] < a[0] - 1e-9;
    case "equal":
      return a.every((value, i) => near(value, b[i]));
    case "same_sign":
      return a.every((value, i) => sign(value) === sign(b[i]));
    case "is":
      return a.every((value) => near(value, extra));
    case "sign":
      return a.every((value) => sign(value) === { "+": 1, "-": -1, 0: 0 }[extra]);
    default:
      return false;
  }
}

// The moments of an answer as a timeline starting from `state`: each
// moment's `move` sets counts (or the point) as the scene's own moments do.
export function answerTimeline(answer, state, world) {
  const moments = answer.moments.map((moment) => ({ dur: moment.dur ?? 4, set: { ...(moment.move ?? {}) }, source: moment }));
  const initial = { ...state, ...(answer.from && typeof answer.from === "object" ? answer.from : {}) };
  const timeline = buildTimeline(moments, initial);
  return { timeline, visibleAt: (index) => visibility(answer.moments, index, world) };
}

// The things visible where moment `index` ends: the scene's visible things,
// then each moment's `show` and `hide` in order.
function visibility(moments, index, world) {
  const visible = new Set(Object.entries(world.things).filter(([, thing]) => thing.hidden !== true).map(([name]) => name));
  for (const moment of moments.slice(0, index + 1)) {
    for (const name of moment.show ?? []) visible.add(name);
    for (const name of moment.hide ?? []) visible.delete(name);
  }
  return visible;
}

// A moment's sentence written out: "{thing}" as the thing's word, and
// "{=measure}" as the engine writes the measure's value.
export function writeSay(say, world, state, language = "pt", format = (x) => String(Math.round(x * 100) / 100).replace(".", language === "en" ? "." : ",")) {
  return String(say ?? "").replace(/\{(=?)([^{}]+)\}/g, (_, measure, name) => {
    if (measure) {
      if (!own(world.measures, name)) return "";
      const { value } = measureAt(world, name, state);
      return value === null ? "—" : format(value);
    }
    if (!own(world.things, name)) return name;
    const word = world.things[name].word;
    return (word && typeof word === "object" ? word[language] : word) ?? name;
  });
}

// Checks an answer against the scene's world, starting from `state`.
// Answers the list of failures, each a plain sentence for the next round.
export function checkAnswer(answer, world, state, language = "pt") {
  const failures = [];
  const fail = (index, text) => failures.push(`moment ${index + 1}: ${text}`);
  answer.moments.forEach((moment, index) => {
    if (!moment || typeof moment !== "object") return fail(index, "is not an object");
    if (!isText(moment.say) || moment.say.trim() === "") return fail(index, "has no sentence");
    const bare = moment.say.replace(/\{[^{}]*\}/g, "");
    if (/\d/.test(bare)) fail(index, "types a digit; write numbers only through {=measure}");
    for (const [, measure, name] of moment.say.matchAll(/\{(=?)([^{}]+)\}/g)) {
      if (measure && !own(world.measures, name)) fail(index, `names the measure “${name}”, which the scene does not have`);
      if (!measure && !own(world.things, name)) fail(index, `names the thing “${name}”, which the scene does not have`);
    }
    for (const field of ["spot", "show", "hide"]) {
      for (const name of moment[field] ?? []) if (!own(world.things, name)) fail(index, `${field} names “${name}”, which the scene does not have`);
    }
    if (moment.view !== undefined && !(world.views ?? []).includes(moment.view)) fail(index, `has the view “${moment.view}”, which the scene does not have`);
    if (moment.cut !== undefined && !(world.cuts ?? []).includes(moment.cut)) fail(index, `has the cut “${moment.cut}”, which the scene does not have`);
    for (const [name, value] of Object.entries(moment.move ?? {})) {
      if (own(world.points ?? {}, name)) {
        const [low, high] = world.points[name].reach;
        if (!(typeof value === "number" && value >= low && value <= high)) fail(index, `moves the point “${name}” outside its reach`);
        continue;
      }
      if (!own(world.counts, name)) {
        fail(index, `moves “${name}”, which is not a count of the scene`);
        continue;
      }
      const count = world.counts[name];
      if (!Number.isInteger(value) || value < count.reach[0] || value > count.reach[1]) fail(index, `sets “${name}” to ${value}, outside ${count.reach[0]}…${count.reach[1]}`);
    }
    const claims = Array.isArray(moment.claims) ? moment.claims : [];
    if (claims.length === 0 && (moment.spot ?? []).length === 0) fail(index, "rests on no claim and points at nothing");
    for (const claim of claims) {
      if (!Array.isArray(claim) || !own(CLAIM_KINDS, claim[0])) {
        fail(index, `has a claim of an unknown kind: ${JSON.stringify(claim)}`);
        continue;
      }
      const measures = claim.slice(1, 1 + CLAIM_KINDS[claim[0]]).filter((_, i) => !(i === 1 && (claim[0] === "is" || claim[0] === "sign")));
      for (const name of measures) if (!own(world.measures, name)) fail(index, `claims about “${name}”, which is not a measure of the scene`);
      if ((claim[0] === "equal" || claim[0] === "same_sign") && claim[1] === claim[2]) fail(index, `compares the measure “${claim[1]}” with itself`);
    }
  });
  if (failures.length > 0) return failures;
  // Now the answer reads: play it and test its counts' needs, its claims and
  // its sentences where each moment ends.
  const { timeline, visibleAt } = answerTimeline(answer, state, world);
  timeline.moments.forEach((moment, index) => {
    const source = answer.moments[index];
    const end = stateAt(timeline, moment.start + moment.dur);
    for (const name of Object.keys(source.move ?? {})) {
      const needs = world.counts[name]?.needs;
      if (needs && !needs(end)) fail(index, `sets “${name}” where the scene does not allow it`);
    }
    const visible = visibleAt(index);
    for (const [, measure, name] of source.say.matchAll(/\{(=?)([^{}]+)\}/g)) {
      if (!measure && !visible.has(name)) fail(index, `names “${name}”, which is not visible where the moment ends`);
    }
    const written = writeSay(source.say, world, end, language);
    if ([...written].length > SAY_LENGTH) fail(index, `has a sentence of ${[...written].length} characters, more than ${SAY_LENGTH}`);
    const instants = Array.from({ length: INSTANTS }, (_, k) => stateAt(timeline, moment.start + (moment.dur * k) / (INSTANTS - 1)));
    for (const claim of source.claims ?? []) {
      const [kind] = claim;
      const names = kind === "is" || kind === "sign" ? [claim[1]] : claim.slice(1, 1 + CLAIM_KINDS[kind]);
      const series = names.map((name) => instants.map((at) => measureAt(world, name, at)));
      if (series.some((list) => list.some((entry) => entry.value === null || !entry.shown))) {
        fail(index, `claims about a measure that has no value or is not shown during the moment: ${JSON.stringify(claim)}`);
        continue;
      }
      const values = series.map((list) => list.map((entry) => entry.value));
      if (!claimHolds(kind, values, claim[2])) fail(index, `the claim ${JSON.stringify(claim)} does not hold during the moment`);
    }
  });
  return failures;
}

// Where an answer's moment came from, for its label.
export function labelOf(moment, prepared) {
  if (prepared) return "prepared";
  if ((moment.claims ?? []).length > 0) return "composed";
  if ((moment.spot ?? []).length > 0 || Object.keys(moment.move ?? {}).length > 0) return "pointing";
  return "words";
}

// The refusal text's key for a refused or failed request.
export function refusalOf(refused) {
  if (refused === "unavailable" || refused === "not_granted" || refused === "rate_limited") return refused;
  return "other";
}

// How the answer is to be written, by the language of the scene.
export const REPLY_STYLE = Object.freeze({
  pt: "European Portuguese in the 1990 spelling, addressing the learner as tu, in the plain words of a 15-year-old",
  en: "English, in the plain words of a 15-year-old",
});

// A free question answered in at most three rounds. `ask(now, again)`
// sends one round and answers the service's answer ({ok, text, again} or
// {ok: false, refused}); `now` is the request built from the moment with
// the failures of the previous round. Answers {answer} once one passes,
// {refused} when the service refuses, or {failed: true} after three rounds;
// `onRound(n)` is told of every round after the first.
export async function askRounds({ scene, world, state, moment, question, language = "pt", ask, onRound = () => {} }) {
  let again = null;
  let failures = [];
  for (let round = 1; round <= MOST_ROUNDS; round += 1) {
    if (round > 1) onRound(round);
    const now = JSON.stringify({ scene, moment, state, question, reply: REPLY_STYLE[language] ?? REPLY_STYLE.en, ...(failures.length > 0 ? { failures } : {}) });
    let reply;
    try {
      reply = await ask(now, again);
    } catch (error) {
      return { refused: refusalOf(error?.code) };
    }
    if (!reply || reply.ok === false) return { refused: refusalOf(reply?.refused) };
    again = isText(reply.again) ? reply.again : again;
    const read = readAnswer(reply.text);
    failures = read.failures.length > 0 ? read.failures : checkAnswer(read.answer, world, state, language);
    if (failures.length === 0) return { answer: read.answer, rounds: round };
  }
  return { failed: true, failures };
}

// ---- a scene's own timeline ----

export const CAMERA = ["cam0", "cam1", "cam2", "cam3"];
const WHOLE = [0, 0, 320, 200];

// The moments of a scene as the timeline plays them: a camera change
// becomes four numbers animated between 4% and 62% of its moment (or as its
// {to, a, b, ease} says), and the answers already given set their numbers
// from the start.
export function sceneTimeline(scene, answers = {}) {
  const firstFrame = scene.moments.find((moment) => moment.frame)?.frame;
  const framing = (frame) => (Array.isArray(frame) ? frame : scene.frames?.[frame]) ?? null;
  const initial = { ...scene.initial, ...givenState(scene.given, answers) };
  const start = framing(typeof firstFrame === "object" && !Array.isArray(firstFrame) ? firstFrame.to : firstFrame) ?? WHOLE;
  CAMERA.forEach((name, i) => {
    initial[name] = start[i];
  });
  const moments = scene.moments.map((moment) => {
    const set = { ...(moment.set ?? {}) };
    if (moment.frame) {
      const change = typeof moment.frame === "object" && !Array.isArray(moment.frame) ? moment.frame : { to: moment.frame };
      const to = framing(change.to);
      if (to) CAMERA.forEach((name, i) => (set[name] = { to: to[i], a: change.a ?? 0.04, b: change.b ?? 0.62, ease: change.ease ?? "io" }));
    }
    // A number an answer has set keeps the answer.
    for (const number of Object.values(scene.given ?? {})) if (typeof initial[number] === "number" && own(set, number)) delete set[number];
    return { ...moment, set };
  });
  return buildTimeline(moments, initial);
}

// The line of a moment in a language, its runs after the bets, and the word
// on the bet it judges ("Acertaste: 9" or "A tua aposta: 5").
export function captionAt(scene, index, { language, answers, words }) {
  const moment = scene.moments[index];
  const line = scene.lines[language]?.[moment.say];
  if (!line) return [];
  const betMoment = moment.judges ? scene.moments.find((entry) => entry.bet?.name === moment.judges) : null;
  const bet = betMoment?.bet ?? null;
  const runs = lineRuns(line, { scene: scene.key, answers, bet });
  const verdict = bet ? judge(bet, answers[bet.name]) : null;
  if (!verdict) return runs;
  return [...runs, { text: " " }, { text: verdict.right ? words.gotIt(verdict.answer) : words.yourBet(verdict.answer), colour: verdict.right ? "right" : "wrong" }];
}

// The parts of a caption with its first words lit: `share` of its words
// (0 to 1), a formula counting as one word.
export function lightParts(parts, share) {
  if (share === null || share === undefined) return parts.map((part) => ({ ...part, lit: true }));
  const pieces = [];
  for (const part of parts) {
    if (part.math !== undefined) pieces.push({ ...part, word: true });
    else for (const piece of part.text.split(/(\s+)/)) if (piece !== "") pieces.push({ ...part, text: piece, word: /\S/.test(piece) });
  }
  const total = pieces.filter((piece) => piece.word).length;
  const lit = Math.round(Math.min(1, Math.max(0, share)) * total);
  let seen = 0;
  return pieces.map((piece) => {
    if (piece.word) seen += 1;
    return { ...piece, lit: seen <= lit };
  });
}

// The share of a caption record's words said at `at` seconds in.
export function saidShare(record, at) {
  const words = litWords(record, at);
  if (!words) return null;
  return words.filter((word) => word.lit).length / words.length;
}

// ---- several clips in one moment ----

// The clips a moment speaks, in order: its synthesised `tell`, or the lines
// of its `voices` one after another, or its one `voice` (its `say` line
// when it names none). Each is {key, text}; lines without words are left out.
export function clipsOf(scene, moment, language) {
  if (typeof moment?.tell === "string" && moment.tell) return [{ key: null, text: moment.tell }];
  const keys = Array.isArray(moment?.voices) && moment.voices.length > 0 ? moment.voices : [moment?.voice ?? moment?.say];
  return keys.map((key) => ({ key, text: scene.lines[language]?.[key]?.speak ?? null })).filter((clip) => typeof clip.text === "string" && clip.text);
}

// How far into its moment's voice the learner is: the clips already said
// (their lengths in seconds) and the position in the current one.
export const spokenAt = (lengths, index, position) => lengths.slice(0, index).reduce((sum, length) => sum + (Number.isFinite(length) ? length : 0), 0) + position;

// The share of a moment's caption said over its clips: each clip is an even
// share, lit by its own word timings, or by its position when it has none.
// A single clip without timings lights nothing (the caption shows whole).
export function clipsShare(records, index, position, lengths = []) {
  const count = records.length;
  if (count === 0) return null;
  const own = saidShare(records[index], position);
  if (own === null && count === 1) return null;
  const length = lengths[index];
  const part = own ?? (Number.isFinite(length) && length > 0 ? Math.min(1, Math.max(0, position / length)) : 0);
  return Math.min(1, (Math.min(index, count - 1) + part) / count);
}

// A moment's line as plain words, for the list of moments; `mathOf` puts a
// formula in the notation of the language first.
export function momentTitle(scene, index, language, most = 60, mathOf = (latex) => latex) {
  const moment = scene.moments[index];
  const line = scene.lines[language]?.[moment?.say];
  const runs = line ? runsOf(line.say, scene.key, {}) : [];
  const text = runs
    .map((run) => (run.math !== undefined ? mathOf(run.math).replace(/\^\{?\\circ\}?/g, "°").replace(/\\operatorname\{([^{}]*)\}/g, "$1").replace(/\\(sin|cos|tan|sen|tg|cot|log|ln|exp)(?![a-z])/gi, "$1").replace(/\\[a-z]+\s*/gi, "").replace(/[{}^\\]/g, "") : run.text))
    .join("")
    .replace(/\s+/g, " ")
    .trim();
  return [...text].length > most ? `${[...text].slice(0, most - 1).join("").trimEnd()}…` : text;
}
