// The map's pure parts: the idea search (name or text holding the query as
// typed, lower-cased on both sides, within a course and theme, grouped by
// course), the text shown for each result, the tiles a view box touches,
// and moving and zooming the view box.
import { TILE } from "../../content/map/build.js";

export const START_VIEW = Object.freeze({ x: -700, y: -1300, width: 1400, height: 900 });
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
  const width = Math.min(8000, Math.max(200, view.width * factor));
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
