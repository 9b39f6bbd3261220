// Handwriting on the strip: the strokes as the reader takes them, the ink a
// kept row carries, and the words for a row the reader or the page refused.

// How long the pen must rest before the row is read.
export const READ_DELAY_MS = 1200;
// What one row may hold: the page refuses more, so the screen never sends it.
export const MAX_STROKES = 400;
export const MAX_INK_CHARACTERS = 24000;
// The reader takes coordinates from 0 to this on its canvas.
export const MAX_COORDINATE = 10000;
// Tried in order: the first that brings the row's ink within its size.
export const TOLERANCES = [0.6, 1.2, 2.4, 4.8];
const MARGIN = 2;

export const DEFAULT_PEN = "mi";

// A coordinate as the strip records it: tenths of a pixel, on the canvas.
export function tenth(value) {
  const rounded = Math.round(Number(value) * 10) / 10;
  if (!Number.isFinite(rounded)) return 0;
  return Math.min(MAX_COORDINATE, Math.max(0, rounded));
}

// The strokes as `read_hand` takes them: lists of x and of y, strokes without
// a point left out.
export function readingStrokes(strokes) {
  return strokes.filter((stroke) => stroke.x.length > 0).map((stroke) => ({ x: stroke.x.map(tenth), y: stroke.y.map(tenth) }));
}

function distanceToSegment([px, py], [ax, ay], [bx, by]) {
  const dx = bx - ax;
  const dy = by - ay;
  const length = dx * dx + dy * dy;
  if (length === 0) return Math.hypot(px - ax, py - ay);
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / length));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Ramer–Douglas–Peucker: the points that keep the line within `tolerance` of
// the original. Iterative, so that a long stroke cannot exhaust the stack.
export function simplify(points, tolerance) {
  if (points.length <= 2) return points.slice();
  const keep = new Uint8Array(points.length);
  keep[0] = 1;
  keep[points.length - 1] = 1;
  const spans = [[0, points.length - 1]];
  while (spans.length > 0) {
    const [from, to] = spans.pop();
    let far = -1;
    let farthest = tolerance;
    for (let i = from + 1; i < to; i += 1) {
      const distance = distanceToSegment(points[i], points[from], points[to]);
      if (distance > farthest) {
        farthest = distance;
        far = i;
      }
    }
    if (far >= 0) {
      keep[far] = 1;
      spans.push([from, far], [far, to]);
    }
  }
  return points.filter((_, i) => keep[i]);
}

// One stroke's text: whole coordinates relative to the box, separated by
// single blanks, a point equal to the one before it dropped.
function strokeText(points, left, top) {
  const out = [];
  let last = null;
  for (const [x, y] of points) {
    const here = `${Math.round(x - left)} ${Math.round(y - top)}`;
    if (here !== last) out.push(here);
    last = here;
  }
  return out.join(" ");
}

// The ink of a row as the page keeps it, or null when the row cannot be kept:
// no point, more than 400 strokes, or too much ink even at the coarsest
// tolerance. `styles` gives each stroke's pen; they are carried only when one
// of them is not the default pen. With `place`, the box starts on whole
// pixels and its place on the sheet goes with the ink as `x` and `y`.
export function inkOf(strokes, styles = null, { place = false } = {}) {
  if (strokes.length > MAX_STROKES) return null;
  const drawn = [];
  strokes.forEach((stroke, index) => {
    const points = stroke.x.map((x, i) => [Number(x), Number(stroke.y[i])]).filter(([x, y]) => Number.isFinite(x) && Number.isFinite(y));
    if (points.length > 0) drawn.push({ points, style: styles?.[index] ?? DEFAULT_PEN });
  });
  if (drawn.length === 0) return null;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const { points } of drawn) {
    for (const [x, y] of points) {
      minX = Math.min(minX, x);
      minY = Math.min(minY, y);
      maxX = Math.max(maxX, x);
      maxY = Math.max(maxY, y);
    }
  }
  // A place on the sheet is never above or left of the sheet itself.
  const left = place ? Math.max(0, Math.floor(minX) - MARGIN) : minX - MARGIN;
  const top = place ? Math.max(0, Math.floor(minY) - MARGIN) : minY - MARGIN;
  const width = Math.ceil(maxX - minX) + 2 * MARGIN;
  const height = Math.ceil(maxY - minY) + 2 * MARGIN;
  for (const tolerance of TOLERANCES) {
    const texts = drawn.map(({ points }) => strokeText(simplify(points, tolerance), left, top));
    const size = texts.reduce((sum, text) => sum + text.length, 0);
    if (size > MAX_INK_CHARACTERS) continue;
    const ink = { strokes: texts, width, height };
    if (place) {
      ink.x = left;
      ink.y = top;
    }
    if (drawn.some(({ style }) => style !== DEFAULT_PEN)) ink.styles = drawn.map(({ style }) => style);
    return ink;
  }
  return null;
}

// The sentence for a row that could not be read or kept, from the error's
// code ("keep" for a row the page could not take), after the line's number;
// `device` names the machine the reader is missing on.
export function handTrouble(code, number, w, device) {
  const c = typeof code === "string" ? code : "";
  let sentence;
  if (c === "keep") sentence = w.keepFailed;
  else if (c.startsWith("reading_")) sentence = w.readingRefused[c] ?? w.readerUnreachable;
  else if (c === "hand_unreadable" || c === "hand_provider_error" || c === "response_limit") sentence = w.handUnreadable;
  else if (c === "hand_reader_unavailable") sentence = w.readerMissing(device);
  else sentence = w.readerUnreachable;
  return w.lineTrouble(number, sentence);
}

// The reading requests worth linking to a page kept now: those of the last
// hour.
export const LINK_WINDOW_MS = 60 * 60 * 1000;
export function recentRequests(requests, now) {
  return requests.filter((entry) => now - entry.at <= LINK_WINDOW_MS).map((entry) => entry.request);
}
