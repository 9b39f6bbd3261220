// What the learner does with a whole panel: draws the arrows of a relation
// or chooses one of its elements, chooses a row or a cell of a table, adds
// and takes away the dots of a dot plot, traces a path through a drawing's
// points or chooses three or four of them. Each interaction keeps a small
// state (a "pick") that these functions change and read; the drawing takes
// the pick in place of the panel's own arrows, lit cells, counts or strokes,
// so that what the learner did is what the figure shows.
import { writeNumber } from "./expressions.js";

// The interaction a panel declares (one at most is used).
export const interactionOf = (panel) => panel?.interactions?.[0] ?? null;

// How many points "escolhe 3 pontos" and "escolhe 4 pontos" take.
export const pointsWanted = (interaction) => {
  const match = /^escolhe (\d) pontos$/.exec(interaction ?? "");
  return match ? Number(match[1]) : 0;
};

// ---- A relation -----------------------------------------------------------

// "liga": an arrow is drawn by choosing an object and then an image; choosing
// a pair that already has its arrow takes the arrow away.
export function linkTap(pick, side, text) {
  const arrows = pick?.arrows ?? [];
  const holding = pick?.holding ?? null;
  if (side === "object") return { arrows, holding: holding === text ? null : text };
  if (side !== "image" || holding === null) return { arrows, holding };
  const has = arrows.some(([from, to]) => from === holding && to === text);
  return { arrows: has ? arrows.filter(([from, to]) => !(from === holding && to === text)) : [...arrows, [holding, text]], holding: null };
}

// What the learner's arrows make: a function (every object has exactly one
// image), or the first object with more than one image, or the first with
// none.
export function relationVerdict(objects, arrows) {
  const imagesOf = (object) => new Set(arrows.filter(([from]) => from === object).map(([, to]) => to));
  const many = objects.find((object) => imagesOf(object).size > 1);
  if (many !== undefined) return { kind: "many", element: many };
  const missing = objects.find((object) => imagesOf(object).size === 0);
  if (missing !== undefined) return { kind: "missing", element: missing };
  return { kind: "function" };
}

// "escolhe": choosing an element lights its arrows; choosing it again
// forgets it.
export const chooseTap = (pick, side, text) => (pick?.chosen?.side === side && pick.chosen.text === text ? { chosen: null } : { chosen: { side, text } });

// The elements at the other end of a chosen element's arrows, in the order
// of the arrows.
export function partnersOf(arrows, chosen) {
  if (!chosen) return [];
  const found = arrows.filter(([from, to]) => (chosen.side === "object" ? from : to) === chosen.text).map(([from, to]) => (chosen.side === "object" ? to : from));
  return [...new Set(found)];
}

// ---- A table --------------------------------------------------------------

// "escolhe linha" chooses a row and "escolhe casa" a cell; a heading is not
// chosen, and choosing the chosen one again forgets it. Rows and columns
// are counted from 1, headings included, as `acesas` counts them.
export function tableTap(pick, interaction, row, column, head) {
  if (head) return pick ?? {};
  if (interaction === "escolhe linha") return pick?.row === row ? {} : { row };
  if (interaction === "escolhe casa") return pick?.cell?.[0] === row && pick.cell[1] === column ? {} : { cell: [row, column] };
  return pick ?? {};
}

// The cells the pick lights, as "row,column" keys, for a table of `rows`.
export function tableLit(pick, rows) {
  if (pick?.cell) return new Set([`${pick.cell[0]},${pick.cell[1]}`]);
  if (pick?.row) return new Set((rows[pick.row - 1] ?? []).map((_, c) => `${pick.row},${c + 1}`));
  return null;
}

// ---- A dot plot -----------------------------------------------------------

const same = (a, b) => Math.abs(a - b) < 1e-9;

// "edita": a dot added over a value of the axis, or one taken off it; the
// counts stay in the order of the axis.
export function editDots(counts, value, change) {
  const list = counts.map(([v, n]) => [v, n]);
  const at = list.findIndex(([v]) => same(v, value));
  if (at < 0) {
    if (change > 0) list.push([value, change]);
  } else list[at][1] = Math.max(0, list[at][1] + change);
  return list.filter(([, n]) => n > 0).sort((a, b) => a[0] - b[0]);
}

// How many dots, their mean and their median; null values with no dots.
export function dotStats(counts) {
  const sorted = counts.filter(([, n]) => n > 0).sort((a, b) => a[0] - b[0]);
  const total = sorted.reduce((sum, [, n]) => sum + n, 0);
  if (total === 0) return { count: 0, mean: null, median: null };
  const mean = sorted.reduce((sum, [v, n]) => sum + v * n, 0) / total;
  // The value of the k-th dot (counted from 0) in the order of the axis.
  const nth = (k) => {
    let seen = 0;
    for (const [v, n] of sorted) {
      seen += n;
      if (k < seen) return v;
    }
    return sorted[sorted.length - 1][0];
  };
  const median = total % 2 === 1 ? nth((total - 1) / 2) : (nth(total / 2 - 1) + nth(total / 2)) / 2;
  return { count: total, mean, median };
}

// ---- A drawing ------------------------------------------------------------

// "traça caminho": each point chosen goes on the end of the path; choosing
// the last point again takes it back.
export function pathTap(path, name) {
  const list = path ?? [];
  if (list[list.length - 1] === name) return list.slice(0, -1);
  return [...list, name];
}

// The length of a path through the points (in the drawing's own units).
export function pathLength(path, points) {
  let length = 0;
  for (let i = 1; i < path.length; i += 1) {
    const [a, b] = [points[path[i - 1]], points[path[i]]];
    if (!a || !b) return null;
    length += Math.hypot(b[0] - a[0], b[1] - a[1]);
  }
  return length;
}

// "escolhe n pontos": a point chosen is added, a chosen one is taken off;
// once n are chosen, another point starts the choice again from it.
export function pointsTap(chosen, name, wanted) {
  const list = chosen ?? [];
  if (list.includes(name)) return list.filter((entry) => entry !== name);
  if (list.length >= wanted) return [name];
  return [...list, name];
}

// The area of the polygon through the points in the order given.
export function polygonArea(names, points) {
  const corners = names.map((name) => points[name]);
  if (corners.length < 3 || corners.some((corner) => !corner)) return null;
  let twice = 0;
  corners.forEach(([x1, y1], i) => {
    const [x2, y2] = corners[(i + 1) % corners.length];
    twice += x1 * y2 - x2 * y1;
  });
  return Math.abs(twice) / 2;
}

// ---- What the pick says -----------------------------------------------------

// The sentence under a panel that says what the learner's interaction makes,
// in the words of `w` (the figure words), from the panel's drawn layout.
export function pickSentence(interaction, pick, facts, w) {
  const p = w.picks;
  switch (interaction) {
    case "liga": {
      if (pick?.holding) return p.holding(pick.holding);
      const verdict = relationVerdict(facts.objects, pick?.arrows ?? facts.arrows);
      if (verdict.kind === "many") return p.many(verdict.element);
      if (verdict.kind === "missing") return p.missing(verdict.element);
      return p.isFunction;
    }
    case "escolhe": {
      const chosen = pick?.chosen;
      if (!chosen) return p.chooseElement;
      const partners = partnersOf(facts.arrows, chosen);
      return chosen.side === "object" ? p.imagesOf(chosen.text, partners) : p.objectsOf(chosen.text, partners);
    }
    case "escolhe linha":
    case "escolhe casa": {
      if (pick?.row) return p.rowChosen(pick.row, (facts.rows[pick.row - 1] ?? []).join(" | "));
      if (pick?.cell) return p.cellChosen(pick.cell[0], pick.cell[1], facts.rows[pick.cell[0] - 1]?.[pick.cell[1] - 1] ?? "");
      return interaction === "escolhe linha" ? p.chooseRow : p.chooseCell;
    }
    case "edita": {
      const stats = dotStats(facts.counts);
      if (stats.count === 0) return p.noDots;
      return p.dotStats(stats.count, shortText(stats.mean), shortText(stats.median));
    }
    case "traça caminho": {
      const path = pick?.path ?? [];
      if (path.length === 0) return p.tracePath;
      const length = pathLength(path, facts.points);
      return p.path(path.join("–"), path.length > 1 && length !== null ? shortText(length) : null);
    }
    default: {
      const wanted = pointsWanted(interaction);
      if (wanted === 0) return null;
      const chosen = pick?.chosen ?? [];
      if (chosen.length < wanted) return chosen.length === 0 ? p.choosePoints(wanted) : p.pointsLeft(chosen.join(", "), wanted - chosen.length);
      const area = polygonArea(chosen, facts.points);
      return p.polygon(wanted, chosen.join(""), area === null ? w.noValue : shortText(area));
    }
  }
}

// A value in at most two places, without trailing zeros.
function shortText(value) {
  for (let places = 0; places < 2; places += 1) {
    if (Math.abs(Number(value.toFixed(places)) - value) < 1e-9) return writeNumber(value, places);
  }
  return writeNumber(value, 2);
}
