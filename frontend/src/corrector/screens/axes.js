// Drawing on the axes: the grid a drawing is made on, widened to hold the
// points an exercise names, and the ink a drawing keeps, in pixels of its own
// grid (the reader of drawings turns them back into grid units).
import { MAX_STROKES } from "./ink.js";

export const DEFAULT_REFERENCIAL = Object.freeze({ x: [-5, 5], y: [-5, 5], step: 1 });
// The largest the axes are drawn, in pixels, and the pixels of one grid unit
// at most and at least.
const LARGEST = 352;
const UNIT_MOST = 32;
const UNIT_LEAST = 6;

// The step of the grid's marks for the wider of its two ranges.
export function stepFor(range) {
  if (range > 24) return 5;
  if (range > 12) return 2;
  return 1;
}

// The axes for the points an exercise names: the default ones, widened to
// hold each point and 0 with one unit of room.
export function referencialFor(points = []) {
  const usable = points.filter((point) => Number.isFinite(point?.[0]) && Number.isFinite(point?.[1]));
  if (usable.length === 0) return { x: [...DEFAULT_REFERENCIAL.x], y: [...DEFAULT_REFERENCIAL.y], step: DEFAULT_REFERENCIAL.step };
  const xs = [0, ...usable.map((point) => point[0])];
  const ys = [0, ...usable.map((point) => point[1])];
  const x = [Math.min(DEFAULT_REFERENCIAL.x[0], Math.floor(Math.min(...xs)) - 1), Math.max(DEFAULT_REFERENCIAL.x[1], Math.ceil(Math.max(...xs)) + 1)];
  const y = [Math.min(DEFAULT_REFERENCIAL.y[0], Math.floor(Math.min(...ys)) - 1), Math.max(DEFAULT_REFERENCIAL.y[1], Math.ceil(Math.max(...ys)) + 1)];
  return { x, y, step: stepFor(Math.max(x[1] - x[0], y[1] - y[0])) };
}

const number = (text) => Number(String(text).trim().replace(",", "."));

// The points a text names, as "A(2, -1)" or "A(1,5; 2)" (a decimal comma
// with a semicolon between the coordinates).
export function pointsNamed(text) {
  const out = [];
  if (typeof text !== "string") return out;
  for (const match of text.matchAll(/\b[A-Z]'?\s*\(([^()]*)\)/g)) {
    const inside = match[1];
    const parts = inside.includes(";") ? inside.split(";") : inside.split(",");
    if (parts.length !== 2) continue;
    const point = parts.map(number);
    if (point.every(Number.isFinite)) out.push(point);
  }
  return out;
}

// The pixels of one grid unit for a drawing on these axes.
export function drawingUnit(referencial) {
  const range = Math.max(referencial.x[1] - referencial.x[0], referencial.y[1] - referencial.y[0]);
  return Math.max(UNIT_LEAST, Math.min(UNIT_MOST, Math.floor(LARGEST / range)));
}

// The size of the drawing in its own pixels.
export function drawingSize(referencial, unit = drawingUnit(referencial)) {
  return { width: (referencial.x[1] - referencial.x[0]) * unit, height: (referencial.y[1] - referencial.y[0]) * unit };
}

// The ink of a drawing: its strokes in the drawing's pixels, rounded and kept
// within [-size, 2·size]; null when there is nothing to keep or too much.
export function drawingInk(strokes, referencial, unit = drawingUnit(referencial)) {
  const { width, height } = drawingSize(referencial, unit);
  const clamp = (value, size) => Math.min(2 * size, Math.max(-size, Math.round(value)));
  const texts = [];
  for (const stroke of strokes) {
    const out = [];
    let last = null;
    stroke.x.forEach((x, i) => {
      const here = `${clamp(x, width)} ${clamp(stroke.y[i], height)}`;
      if (here !== last) out.push(here);
      last = here;
    });
    if (out.length > 0) texts.push(out.join(" "));
  }
  if (texts.length === 0 || texts.length > MAX_STROKES) return null;
  return { width, height, strokes: texts };
}

// The strokes of a kept drawing, in its own pixels, with the unit it was
// drawn at.
export function drawingStrokes(drawing) {
  const referencial = drawing?.referencial;
  const ink = drawing?.ink;
  if (!referencial || !ink || !Array.isArray(ink.strokes)) return { strokes: [], unit: referencial ? drawingUnit(referencial) : UNIT_MOST };
  const range = referencial.x[1] - referencial.x[0];
  const unit = range > 0 && Number(ink.width) > 0 ? Number(ink.width) / range : drawingUnit(referencial);
  const strokes = ink.strokes.map((text) => {
    const numbers = String(text).trim().split(/\s+/).map(Number);
    const stroke = { x: [], y: [] };
    for (let k = 0; k + 1 < numbers.length; k += 2) {
      stroke.x.push(numbers[k]);
      stroke.y.push(numbers[k + 1]);
    }
    return stroke;
  });
  return { strokes, unit };
}
