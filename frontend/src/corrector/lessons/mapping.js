// The map's pure parts: the idea search (name or text holding the query as
// typed, lower-cased on both sides, within a course and theme, grouped by
// course), the text shown for each result, the tiles a view box touches,
// and moving and zooming the view box.
import { TILE } from "../../content/map/build.js";

export const START_VIEW = Object.freeze({ x: -700, y: -1300, width: 1400, height: 900 });
// The narrowest and the widest view box, in map units.
const ZOOM = { least: 200, most: 8000 };
export const JOIN_RESULTS = 8;
export const COURSE_ORDER = ["pre-algebra", "algebra", "geometria", "trigonometria", "algebra-linear", "logica"];

// 80 characters of the text, or the text around the match (30 before, 50
// after), with "…" where cut.
export function resultText(text, query) {
  const chars = Array.from(String(text ?? ""));
  const at = query ? String(text).toLowerCase().indexOf(String(query).toLowerCase()) : -1;
  if (at < 0) return chars.length > 80 ? `${chars.slice(0, 80).join("")}…` : chars.join("");
  const index = Array.from(String(text).slice(0, at)).length;
  const start = Math.max(0, index - 30);
  const end = Math.min(chars.length, index + Array.from(query).length + 50);
  return `${start > 0 ? "…" : ""}${chars.slice(start, end).join("")}${end < chars.length ? "…" : ""}`;
}

// [{course, ideas: [{entry, text}]}] for a query over the search index.
export function searchIdeas(index, query, { course = null, theme = null, limit = Infinity } = {}) {
  const q = String(query ?? "").toLowerCase().trim();
  if (!q) return [];
  const hits = index.filter(
    (entry) =>
      (!course || entry.curso === course) &&
      (!theme || entry.tema === theme) &&
      (String(entry.nome).toLowerCase().includes(q) || String(entry.diz).toLowerCase().includes(q)),
  );
  const groups = [];
  for (const entry of hits.slice(0, limit)) {
    let group = groups.find((candidate) => candidate.course === entry.curso);
    if (!group) groups.push((group = { course: entry.curso, ideas: [] }));
    group.ideas.push({ entry, text: resultText(entry.diz, String(entry.nome).toLowerCase().includes(q) ? "" : query.trim()) });
  }
  const rank = (course) => (COURSE_ORDER.includes(course) ? COURSE_ORDER.indexOf(course) : COURSE_ORDER.length);
  return groups.sort((a, b) => rank(a.course) - rank(b.course));
}

// The keys of the tiles a view box touches.
export function tilesIn(view) {
  const keys = [];
  const first = { i: Math.floor(view.x / TILE), j: Math.floor(view.y / TILE) };
  const last = { i: Math.floor((view.x + view.width - 1e-9) / TILE), j: Math.floor((view.y + view.height - 1e-9) / TILE) };
  for (let i = first.i; i <= last.i; i += 1) for (let j = first.j; j <= last.j; j += 1) keys.push(`${i}_${j}`);
  return keys;
}

// Zooming keeps the centre.
export function zoomed(view, factor) {
  const width = Math.min(ZOOM.most, Math.max(ZOOM.least, view.width * factor));
  const height = (view.height / view.width) * width;
  const cx = view.x + view.width / 2;
  const cy = view.y + view.height / 2;
  return { x: cx - width / 2, y: cy - height / 2, width, height };
}

// What the drawing shows once the filter panel has hidden some courses: the
// points of the other courses and the threads whose two ends are shown.
export function shownOnMap(points, threads, hidden) {
  const away = new Set(hidden ?? []);
  const shown = points.filter((point) => !away.has(point.curso));
  const ids = new Set(shown.map((point) => point.id));
  return { points: shown, threads: threads.filter((thread) => ids.has(thread.de) && ids.has(thread.para)) };
}

export const centredOn = (view, point) => ({ ...view, x: point.x - view.width / 2, y: point.y - view.height / 2 });
export const moved = (view, dx, dy) => ({ ...view, x: view.x + dx, y: view.y + dy });

// The connection kinds as offered: first letter in capitals.
export const offeredKind = (kind) => kind.charAt(0).toLocaleUpperCase() + kind.slice(1);

// The drawing's sizes on the screen, in pixels: a label's type, a point's
// radius, the room a label keeps from its point, and the margin kept around
// the ideas when the view is fitted to them (a label reaches past its point).
export const DRAWN = Object.freeze({ label: 14, radius: 9, gap: 4, margin: { x: 96, y: 36 } });

// The view box that shows `boxes` (rectangles in map units: the ideas and
// their names) whole in a box of `size` pixels, with `margin` pixels around
// them, in the box's own proportions: the ideas fill the drawing instead of
// standing in a corner of a fixed view.
export function fittedView(boxes, size, view, margin = { x: 0, y: 0 }) {
  if (!boxes.length || !(size?.width > 0) || !(size?.height > 0)) return view;
  const left = Math.min(...boxes.map((box) => box.left));
  const right = Math.max(...boxes.map((box) => box.right));
  const top = Math.min(...boxes.map((box) => box.top));
  const bottom = Math.max(...boxes.map((box) => box.bottom));
  const room = { x: Math.max(1, size.width - 2 * margin.x), y: Math.max(1, size.height - 2 * margin.y) };
  // Pixels per map unit: the larger that shows both spans.
  const scale = Math.min(right > left ? room.x / (right - left) : Infinity, bottom > top ? room.y / (bottom - top) : Infinity);
  const width = Math.min(ZOOM.most, Math.max(ZOOM.least, Number.isFinite(scale) ? size.width / scale : view.width));
  const height = (width * size.height) / size.width;
  return { x: (left + right) / 2 - width / 2, y: (top + bottom) / 2 - height / 2, width, height };
}

// The view fitted to the points and their names: the points first, with room
// for names around them; then, a few times, the names placed at that scale
// and the view fitted to them all, as a name keeps its size on the screen
// whatever the scale. The names are placed where they cross nothing, the
// view's edge aside: the view is then fitted to take them in.
export function fittedMap(points, threads, size, view, widthOf, most = Infinity) {
  if (!points.length || !(size?.width > 0)) return view;
  const discs = (unit) => points.map((point) => ({ left: point.x - DRAWN.radius * unit, right: point.x + DRAWN.radius * unit, top: point.y - DRAWN.radius * unit, bottom: point.y + DRAWN.radius * unit }));
  let fitted = fittedView(discs(0), size, view, DRAWN.margin);
  // Names widen in map units as the view widens, so the view is fitted again
  // until it takes in the names placed at its own scale: on a phone's narrow
  // drawing a few rounds leave a long name cut by the edge.
  for (let round = 0; round < 40; round += 1) {
    const unit = fitted.width / size.width;
    const labels = placedLabels(points, threads, { unit, widthOf, most });
    const next = fittedView([...discs(unit), ...Object.values(labels).map((label) => label.box)], size, fitted, { x: DRAWN.gap * 2, y: DRAWN.gap * 2 });
    // A view no wider than the last takes in its own names: they only
    // shrink towards their ideas as the view narrows.
    const settled = next.width <= fitted.width;
    fitted = next;
    if (settled && round > 0) break;
  }
  return fitted;
}

// The view box `view` given the proportions of a box of `size` pixels, its
// centre and width kept.
export function proportioned(view, size) {
  if (!(size?.width > 0) || !(size?.height > 0)) return view;
  const height = (view.width * size.height) / size.width;
  return { ...view, y: view.y + view.height / 2 - height / 2, height };
}

// Where each point's name stands: below it, else above, to the right, to the
// left or at a corner, the first place where the name crosses no thread, no
// other point and no name already placed (the busiest points choose first);
// where every place is taken, the one with the fewest crossings. `unit` is
// the map units in a pixel and `widthOf(name)` a name's width in pixels; a
// place out of the view box `bounds`, when given, counts as half a crossing:
// a name the edge cuts shows whole once the view moves, while a name a
// thread runs through reads wrong wherever the view stands.
// Answers, by point id, { x, y, anchor, box } in map units (x, y: the text's
// anchor on its baseline; box: the rectangle the name takes).
export function placedLabels(points, threads, { unit, widthOf, bounds = null, most = Infinity }) {
  const at = new Map(points.map((point) => [point.id, point]));
  const segments = threads.filter((thread) => at.has(thread.de) && at.has(thread.para)).map((thread) => [at.get(thread.de), at.get(thread.para), thread]);
  const degree = (id) => segments.filter(([, , thread]) => thread.de === id || thread.para === id).length;
  const line = DRAWN.label * 1.25 * unit;
  const reach = (DRAWN.radius + DRAWN.gap) * unit;
  const disc = DRAWN.radius * unit;
  const placed = [];
  const out = {};
  for (const point of [...points].sort((a, b) => degree(b.id) - degree(a.id) || String(a.id).localeCompare(String(b.id)))) {
    const lines = labelLines(point.nome, widthOf, most);
    const width = Math.max(...lines.map(widthOf)) * unit;
    const height = line * lines.length;
    const diagonal = reach * Math.SQRT1_2;
    const candidates = [
      { left: point.x - width / 2, top: point.y + reach },
      { left: point.x - width / 2, top: point.y - reach - height },
      { left: point.x + reach, top: point.y - height / 2 },
      { left: point.x - reach - width, top: point.y - height / 2 },
      { left: point.x + diagonal, top: point.y + diagonal },
      { left: point.x + diagonal, top: point.y - diagonal - height },
      { left: point.x - diagonal - width, top: point.y + diagonal },
      { left: point.x - diagonal - width, top: point.y - diagonal - height },
    ].map(({ left, top }) => ({ left, top, right: left + width, bottom: top + height }));
    const crossings = (box) =>
      segments.filter(([a, b]) => segmentMeetsBox(a, b, box)).length +
      points.filter((other) => other.id !== point.id && boxNearPoint(box, other, disc)).length +
      placed.filter((other) => boxesMeet(box, other)).length +
      (bounds && (box.left < bounds.x || box.top < bounds.y || box.right > bounds.x + bounds.width || box.bottom > bounds.y + bounds.height) ? 0.5 : 0);
    let best = null;
    for (const box of candidates) {
      const count = crossings(box);
      if (!best || count < best.count) best = { box, count };
      if (count === 0) break;
    }
    placed.push(best.box);
    out[point.id] = { x: (best.box.left + best.box.right) / 2, y: best.box.top + line * 0.75, anchor: "middle", box: best.box, lines };
  }
  return out;
}

// A name as the lines it is drawn in: one line, or, when it is wider than
// `most` pixels, two, broken at the space that leaves the wider line the
// narrowest ("Doing the same / to both sides" on a phone's drawing).
export function labelLines(name, widthOf, most = Infinity) {
  const text = String(name ?? "");
  if (widthOf(text) <= most) return [text];
  let best = [text];
  let widest = widthOf(text);
  for (let at = text.indexOf(" "); at > 0; at = text.indexOf(" ", at + 1)) {
    const pair = [text.slice(0, at), text.slice(at + 1)];
    const wider = Math.max(...pair.map(widthOf));
    if (wider < widest) {
      best = pair;
      widest = wider;
    }
  }
  return best;
}

const boxesMeet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const boxNearPoint = (box, point, r) => point.x + r > box.left && point.x - r < box.right && point.y + r > box.top && point.y - r < box.bottom;

// Whether the segment from a to b passes through the rectangle (Liang–Barsky).
export function segmentMeetsBox(a, b, box) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  let lo = 0;
  let hi = 1;
  for (const [p, q] of [
    [-dx, a.x - box.left],
    [dx, box.right - a.x],
    [-dy, a.y - box.top],
    [dy, box.bottom - a.y],
  ]) {
    if (p === 0) {
      if (q < 0) return false;
      continue;
    }
    const t = q / p;
    if (p < 0) lo = Math.max(lo, t);
    else hi = Math.min(hi, t);
    if (lo > hi) return false;
  }
  return true;
}
