// The timeline of a board: moments one after another, each with a duration in
// seconds and the numbers it changes. Pure, so that any time can be drawn
// from scratch (seeking back and forth is only a different t).
//
// A change in `set` is
//   - a plain number: from the value reached so far to it, between 12% and
//     72% of the moment, eased in and out;
//   - {to, a, b, ease}: the same between the fractions a and b of the moment;
//   - a list of [fraction, value, ease] keyframes: from one value to the next,
//     each reached at its fraction of the moment.
// The value of a number at t is its initial value, then each of its
// transitions in order: before a transition starts it keeps the value
// reached, after its end it has the new value, inside it is eased.

export const EASES = {
  linear: (u) => u,
  in: (u) => u * u,
  out: (u) => 1 - (1 - u) * (1 - u),
  io: (u) => (u < 0.5 ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u)),
};

const easeOf = (name) => EASES[name] ?? EASES.io;
const fraction = (value, fallback) => (Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : fallback);

// One moment's changes of one number as transitions {start, end, to, ease},
// in seconds from the start of the timeline.
function transitionsOf(change, start, dur) {
  const at = (u) => start + u * dur;
  if (typeof change === "number") return [{ start: at(0.12), end: at(0.72), to: change, ease: "io" }];
  if (Array.isArray(change)) {
    const out = [];
    let from = 0;
    for (const key of change) {
      if (!Array.isArray(key) || typeof key[1] !== "number") continue;
      const u = fraction(key[0], from);
      out.push({ start: at(from), end: at(Math.max(u, from)), to: key[1], ease: key[2] ?? "io" });
      from = Math.max(u, from);
    }
    return out;
  }
  if (change && typeof change === "object" && typeof change.to === "number") {
    const a = fraction(change.a, 0.12);
    const b = Math.max(a, fraction(change.b, 0.72));
    return [{ start: at(a), end: at(b), to: change.to, ease: change.ease ?? "io" }];
  }
  return [];
}

// moments: [{dur, set}], initial: {name: value}. Answers {moments (each with
// its start), total, initial, tracks (name → transitions in order)}.
export function buildTimeline(moments, initial = {}) {
  const built = [];
  const tracks = {};
  let start = 0;
  for (const moment of moments) {
    const dur = Number.isFinite(moment?.dur) && moment.dur > 0 ? moment.dur : 1;
    built.push({ ...moment, dur, start });
    for (const [name, change] of Object.entries(moment?.set ?? {})) {
      (tracks[name] ??= []).push(...transitionsOf(change, start, dur));
    }
    start += dur;
  }
  return { moments: built, total: start, initial: { ...initial }, tracks };
}

// The value of `name` at time t.
export function valueAt(timeline, name, t) {
  let value = timeline.initial[name] ?? 0;
  for (const step of timeline.tracks[name] ?? []) {
    if (t < step.start) break;
    if (t >= step.end) {
      value = step.to;
      continue;
    }
    const u = (t - step.start) / (step.end - step.start);
    value += (step.to - value) * easeOf(step.ease)(u);
    break;
  }
  return value;
}

// Every number of the timeline at time t.
export function stateAt(timeline, t) {
  const names = new Set([...Object.keys(timeline.initial), ...Object.keys(timeline.tracks)]);
  const state = {};
  for (const name of names) state[name] = valueAt(timeline, name, t);
  return state;
}

// The index of the moment at time t: the last one whose start is not after t.
export function momentAt(timeline, t) {
  let found = 0;
  timeline.moments.forEach((moment, index) => {
    if (moment.start <= t) found = index;
  });
  return found;
}

// A time inside moment i at which all its changes have ended: the moment as
// it rests, shown when motion is reduced and when a moment is chosen while
// the board is paused.
export function restOf(timeline, index) {
  const moment = timeline.moments[Math.min(Math.max(index, 0), timeline.moments.length - 1)];
  if (!moment) return 0;
  return moment.start + moment.dur * 0.999;
}

// The moment bar: one segment per moment, its width the moment's share of
// the whole, and how much of it time t has filled.
export function segments(timeline, t) {
  const total = timeline.total || 1;
  return timeline.moments.map((moment) => ({
    width: moment.dur / total,
    filled: Math.min(1, Math.max(0, (t - moment.start) / moment.dur)),
  }));
}
