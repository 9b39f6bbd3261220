// The layouts of the diagram kinds: sets and their regions, a relation as
// arrows between two sets, a probability tree and a dot plot. Each layout is
// worked out in the panel's own 320 × 240 picture from the fields at the
// current values, so that the drawing only paints it and the tests read it.
import { evaluate, writeNumber } from "./expressions.js";
import { fill, splitTop } from "./notation.js";

const WIDTH = 320;
const HEIGHT = 240;
const PAD = 24;

const numberOf = (text, values) => {
  const value = evaluate(text, values);
  return typeof value === "number" ? value : null;
};
const unquote = (text) => String(text).replace(/^«(.*)»$/s, "$1").trim();
const itemsOf = (text, values, separator = ";") => splitTop(fill(text, values), separator).map(unquote);

// A number in as few places as write it exactly (three at most).
export function shortNumber(value) {
  for (let places = 0; places < 3; places += 1) {
    if (Math.abs(Number(value.toFixed(places)) - value) < 1e-9) return writeNumber(value, places);
  }
  return writeNumber(value, 3);
}

// "value count" and "label value" items: the last word is the number.
function pairOf(item, values) {
  const words = item.split(/\s+/);
  if (words.length < 2) return [item, null];
  return [words.slice(0, -1).join(" "), numberOf(words[words.length - 1], values)];
}

// ---- Sets -----------------------------------------------------------------

// A region of the sets is written by the letters of the sets it lies in
// ("A", "AB", "ABC"); "fora" is outside every set.
export const OUTSIDE = "fora";

const regionKey = (text, names) => {
  const word = String(text).trim();
  if (word.toLowerCase() === OUTSIDE) return OUTSIDE;
  const letters = [...word];
  if (letters.length === 0 || letters.some((letter) => !names.includes(letter)) || new Set(letters).size !== letters.length) return null;
  return names.filter((name) => letters.includes(name)).join("");
};

// The region (as its key) that the picture's point (x, y) lies in.
export function regionAt(sets, x, y) {
  const key = sets.filter((set) => Math.hypot(x - set.x, y - set.y) < set.r).map((set) => set.name).join("");
  return key === "" ? OUTSIDE : key;
}

// Two or three sets: `conjuntos` "A «label», B …" (the first word is the
// set's letter), `regioes` "AB 3; A 5; fora 1" (what each region holds),
// `sombra` the shaded regions ("AB; fora") and `afastamento` the distance of
// the centres as a share of the radius (1 unless told; 0.4 to 2.4).
export function vennOf(campos, values) {
  const given = itemsOf(campos.conjuntos, values, ", ").slice(0, 3);
  const names = given.map((item) => item.split(/\s+/)[0]);
  const count = names.length >= 2 && new Set(names).size === names.length ? names.length : 0;
  if (count === 0) return null;
  const r = count === 2 ? 70 : 56;
  const share = numberOf(campos.afastamento ?? "1", values) ?? 1;
  const d = Math.max(0.4, Math.min(2.4, share)) * r;
  const [cx, cy] = [WIDTH / 2, count === 2 ? HEIGHT / 2 + 6 : HEIGHT / 2 - 2];
  const centres =
    count === 2
      ? [
          [cx - d / 2, cy],
          [cx + d / 2, cy],
        ]
      : [
          [cx - d / 2, cy - d / (2 * Math.sqrt(3))],
          [cx + d / 2, cy - d / (2 * Math.sqrt(3))],
          [cx, cy + d / Math.sqrt(3)],
        ];
  const sets = names.slice(0, count).map((name, i) => {
    const label = given[i].slice(name.length).trim() ? unquote(given[i].slice(name.length).trim()) : name;
    const [x, y] = centres[i];
    const side = i === 1 ? 1 : -1;
    const below = i === 2;
    return {
      name,
      label,
      x,
      y,
      r,
      labelAt: below ? [x + r * 0.78, y + r * 0.78 + 8] : [x + side * r * 0.74, y - r * 0.74 - 2],
      anchor: below || side === 1 ? "start" : "end",
    };
  });
  const frame = { x: 6, y: 6, w: WIDTH - 12, h: HEIGHT - 12 };

  // Where each region's text goes: the point of the region farthest from
  // every circle's edge, found on a 4-pixel grid (so that it always lies in
  // its region, whatever the distance of the sets).
  const spots = {};
  for (let x = frame.x + 8; x <= frame.x + frame.w - 8; x += 4) {
    for (let y = frame.y + 8; y <= frame.y + frame.h - 8; y += 4) {
      const key = regionAt(sets, x, y);
      const room = Math.min(...sets.map((set) => Math.abs(Math.hypot(x - set.x, y - set.y) - set.r)), key === OUTSIDE ? Math.min(x - frame.x, frame.x + frame.w - x, y - frame.y, frame.y + frame.h - y) * 2 : Infinity);
      if (!spots[key] || room > spots[key].room) spots[key] = { x, y, room };
    }
  }
  const labels = [];
  for (const item of itemsOf(campos.regioes, values)) {
    const [head, ...rest] = item.split(/\s+/);
    const key = regionKey(head, names.slice(0, count));
    if (key === null || !spots[key]) continue;
    labels.push({ region: key, text: unquote(rest.join(" ")), x: spots[key].x, y: spots[key].y });
  }
  const shaded = [];
  for (const item of itemsOf(campos.sombra, values).flatMap((part) => splitTop(part, ", "))) {
    const key = regionKey(item, names.slice(0, count));
    if (key === null || !spots[key] || shaded.some((region) => region.region === key)) continue;
    const inside = key === OUTSIDE ? [] : [...key];
    shaded.push({ region: key, inside, outside: sets.map((set) => set.name).filter((name) => !inside.includes(name)) });
  }
  return { sets, frame, labels, shaded };
}

// ---- A relation -------------------------------------------------------------

// A relation between two sets: `objetos` and `imagens` (", "-separated),
// `setas` "p → m; …" (also "->"), `nomes` the two sets' names ("A, B").
// A learner's pick may hold the arrows drawn in place of `setas` (`arrows`,
// as [object, image] pairs), the object waiting for its image (`holding`)
// and the chosen element whose arrows are lit (`chosen` {side, text}).
export function relationOf(campos, values, pick = null) {
  const left = itemsOf(campos.objetos, values, ", ");
  const right = itemsOf(campos.imagens, values, ", ");
  if (left.length === 0 || right.length === 0) return null;
  const names = itemsOf(campos.nomes, values, ", ");
  const top = names.length > 0 ? PAD + 14 : PAD;
  const column = (list, x, side) => {
    const gap = (HEIGHT - top - PAD) / list.length;
    return list.map((text, i) => ({ text, x, y: top + gap * (i + 0.5), side }));
  };
  const ovals = [86, WIDTH - 86].map((x) => ({ x, y: (top + HEIGHT - PAD) / 2, rx: 52, ry: (HEIGHT - top - PAD) / 2 + 4 }));
  const objects = column(left, ovals[0].x, "object");
  const images = column(right, ovals[1].x, "image");
  const pairs = [];
  for (const item of itemsOf(campos.setas, values)) {
    const match = /^(.+?)\s*(?:→|->)\s*(.+)$/s.exec(item);
    if (match) pairs.push([unquote(match[1]), unquote(match[2])]);
  }
  const chosen = pick?.chosen ?? null;
  const arrows = [];
  for (const [fromText, toText] of pick?.arrows ?? pairs) {
    const from = objects.find((object) => object.text === fromText);
    const to = images.find((image) => image.text === toText);
    if (!from || !to || arrows.some((arrow) => arrow.from === from.text && arrow.to === to.text)) continue;
    // Arrows leave and reach the elements' texts, whose width is guessed
    // from their length.
    const half = (words) => Math.min(46, 4 + words.length * 3.4);
    const lit = chosen !== null && (chosen.side === "object" ? from.text : to.text) === chosen.text;
    arrows.push({ from: from.text, to: to.text, x1: from.x + half(from.text), y1: from.y, x2: to.x - half(to.text), y2: to.y, lit });
  }
  for (const element of [...objects, ...images]) {
    element.lit = (chosen !== null && chosen.side === element.side && chosen.text === element.text) || (element.side === "object" && pick?.holding === element.text);
  }
  const heads = names.slice(0, 2).map((text, i) => ({ text, x: ovals[i].x, y: PAD }));
  return { ovals, objects, images, arrows, names: heads };
}

// ---- A probability tree -------------------------------------------------------

const MAX_LEVELS = 5;
const MAX_LEAVES = 32;

// A probability tree: `ramos` the branches of each level ("C 1/2, E 1/2;
// …", the last word the branch's probability, optional), `niveis` how many
// levels (the last level given repeats), `raiz` the root's label, `colunas`
// the headings of the levels' columns (one more for the results),
// `resultados` "sim" for each path's probability at its leaf, or the leaves'
// texts ("; "-separated, top to bottom), `acesas` the lit paths as their
// branch labels ("C-E; E"; a shorter path lights its first branches).
export function treeOf(campos, values) {
  const given = splitTop(fill(campos.ramos, values), ";").map((level) => splitTop(level, ", ").map((item) => pairOf(unquote(item), values)));
  if (given.length === 0) return null;
  const wanted = numberOf(campos.niveis ?? String(given.length), values);
  let depth = Math.max(1, Math.min(MAX_LEVELS, Math.round(wanted ?? given.length)));
  const levels = Array.from({ length: depth }, (_, i) => given[Math.min(i, given.length - 1)]);
  // Keep the leaves within what fits on the picture.
  while (depth > 1 && levels.slice(0, depth).reduce((n, level) => n * level.length, 1) > MAX_LEAVES) depth -= 1;
  levels.length = depth;
  if (levels.reduce((n, level) => n * level.length, 1) > MAX_LEAVES) return null;

  const headings = itemsOf(campos.colunas, values, ", ");
  const results = String(campos.resultados ?? "").trim();
  const products = results === "sim";
  const texts = products || results === "" ? [] : itemsOf(campos.resultados, values);
  const showResults = products || texts.length > 0;
  const lit = itemsOf(campos.acesas, values).map((item) => item.split(/\s*-\s*|\s+/).filter(Boolean));
  const isLit = (path) => lit.some((wanted) => wanted.length >= path.length && path.every((label, i) => label === wanted[i]));

  const top = headings.length > 0 ? PAD + 10 : PAD - 6;
  const right = showResults ? WIDTH - 98 : WIDTH - PAD - 10;
  const rootX = PAD + (campos.raiz ? 16 : 2);
  const columnX = (level) => rootX + ((right - rootX) * level) / depth;

  // Leaves first, evenly down the picture; each node sits at its children's middle.
  const leaves = [];
  const nodes = [];
  const edges = [];
  let nextLeaf = 0;
  const leafCount = levels.reduce((n, level) => n * level.length, 1);
  const gap = (HEIGHT - top - PAD + 6) / leafCount;
  const grow = (path, probability, level) => {
    if (level === depth) {
      const y = top + gap * (nextLeaf + 0.5);
      nextLeaf += 1;
      return y;
    }
    const ys = levels[level].map(([label, p]) => {
      const childPath = [...path, label];
      const childProbability = probability === null || p === null ? null : probability * p;
      const y = grow(childPath, childProbability, level + 1);
      nodes.push({ path: childPath, label, x: columnX(level + 1), y, lit: isLit(childPath) });
      if (level + 1 === depth) leaves.push({ path: childPath, probability: childProbability, y, lit: isLit(childPath) });
      edges.push({ path: childPath, probability: p, x2: columnX(level + 1) - 9, y2: y, lit: isLit(childPath) });
      return y;
    });
    return (Math.min(...ys) + Math.max(...ys)) / 2;
  };
  const rootY = grow([], 1, 0);
  // An edge starts where its parent node stands.
  const at = new Map(nodes.map((node) => [node.path.join("\u0000"), node]));
  for (const edge of edges) {
    const parent = edge.path.length === 1 ? { x: rootX, y: rootY } : at.get(edge.path.slice(0, -1).join("\u0000"));
    edge.x1 = parent.x + (edge.path.length === 1 ? 2 : 9);
    edge.y1 = parent.y;
    edge.text = edge.probability === null ? "" : shortNumber(edge.probability);
  }
  leaves.sort((a, b) => a.y - b.y);
  leaves.forEach((leaf, i) => {
    leaf.x = right + 12;
    leaf.text = products ? `${leaf.path.join("")}: ${leaf.probability === null ? "—" : shortNumber(leaf.probability)}` : (texts[i] ?? "");
  });
  const heads = headings.map((text, i) => ({ text, x: i < depth ? (columnX(i) + columnX(i + 1)) / 2 : right + 12, y: PAD - 4, anchor: i < depth ? "middle" : "start" }));
  return { root: { x: rootX, y: rootY, label: unquote(campos.raiz ?? "") }, nodes, edges, leaves: showResults ? leaves : [], headings: heads };
}

// ---- A dot plot ---------------------------------------------------------------

// A dot plot: `valores` "value count; …", its axis from `de` to `ate` with a
// mark every `passo` (the values' range and 1 unless told). A learner's pick
// may hold the counts in place of `valores` (`counts`, [value, count] pairs).
export function dotPlotOf(campos, values, pick = null) {
  const counts =
    pick?.counts ??
    itemsOf(campos.valores, values)
      .map((item) => pairOf(item, values))
      .map(([value, count]) => [numberOf(value, values), count === null ? null : Math.max(0, Math.round(count))])
      .filter(([value, count]) => value !== null && count !== null);
  const seen = counts.map(([value]) => value);
  let low = numberOf(campos.de ?? "", values) ?? (seen.length > 0 ? Math.min(...seen) : null);
  let high = numberOf(campos.ate ?? "", values) ?? (seen.length > 0 ? Math.max(...seen) : null);
  if (low === null || high === null) return null;
  if (high <= low) [low, high] = [low - 1, low + 1];
  let step = numberOf(campos.passo ?? "1", values) ?? 1;
  if (!(step > 0)) step = 1;
  while ((high - low) / step > 40) step *= 2;
  const baseline = HEIGHT - PAD - 10;
  const sx = (value) => PAD + 10 + ((value - low) / (high - low)) * (WIDTH - 2 * PAD - 20);
  const ticks = [];
  for (let i = 0; low + i * step <= high + step * 1e-9; i += 1) {
    const value = Number((low + i * step).toFixed(10));
    ticks.push({ value, x: sx(value), text: shortNumber(value) });
  }
  const inside = counts.filter(([value]) => value >= low - 1e-9 && value <= high + 1e-9);
  const most = Math.max(1, ...inside.map(([, count]) => count));
  const room = (WIDTH - 2 * PAD - 20) / Math.max(1, (high - low) / step);
  const r = Math.max(1.5, Math.min(7, room / 2.4, (baseline - PAD) / (2.2 * most)));
  const dots = inside.flatMap(([value, count]) => Array.from({ length: count }, (_, i) => ({ value, x: sx(value), y: baseline - r * 1.2 - i * r * 2.2, r, top: i === count - 1 })));
  // Marks every step are labelled, or every other when they crowd.
  const every = ticks.length > 12 ? Math.ceil(ticks.length / 12) : 1;
  return { axis: { x1: PAD, x2: WIDTH - PAD, y: baseline }, ticks: ticks.map((tick, i) => ({ ...tick, labelled: i % every === 0 })), dots, counts: inside };
}
