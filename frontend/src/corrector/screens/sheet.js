// The lined sheet: a page of ruled bands, one row of the page in each. This
// module keeps the bookkeeping that the sheet's drawing relies on: which
// band a stroke belongs to, which bands changed since they were last read,
// what the eraser takes, the rows the bands make, and where the rows of a
// page go back when the sheet is opened again.
import { readKey, writeKey } from "../common/storage.js";
import { drawingStrokes } from "./axes.js";
import { DEFAULT_PEN, inkOf, tenth } from "./ink.js";

export const BAND = 88;
export const MIN_BANDS = 8;
// Room the paper keeps above and below its bands.
export const PAPER_ROOM = 64;
export const ERASER_RADIUS = 10;
export const PEN_KEY = "lumaro-pen";
export const PEN_WIDTHS = ["f", "m", "b"];
export const PEN_COLOURS = ["i", "u", "g", "v"];

// How many bands the paper holds: as many as fit its height less its room,
// never fewer than eight, and always one free below the last one used.
export function bandCount(paperHeight, used = 0) {
  const fit = Math.floor((Number(paperHeight) - PAPER_ROOM) / BAND);
  return Math.max(MIN_BANDS, Number.isFinite(fit) ? fit : 0, used + 1);
}

// The band a stroke belongs to: the one that holds the middle of its height,
// so that a tail or an exponent reaching into a neighbour stays with its row.
export function bandOf(stroke) {
  if (!stroke || stroke.y.length === 0) return 0;
  const middle = (Math.min(...stroke.y) + Math.max(...stroke.y)) / 2;
  return Math.max(0, Math.floor(middle / BAND));
}

// A text that changes whenever a band's strokes do.
export function signature(strokes) {
  return strokes.map((stroke) => `${stroke.style ?? DEFAULT_PEN}:${stroke.x.join(",")};${stroke.y.join(",")}`).join("|");
}

export function emptyBand() {
  return { strokes: [], readAt: null, refusedAt: null, typed: null, kept: null, note: null, trouble: null, drawing: null, axes: null };
}

export function holdsRow(band) {
  return Boolean(band.kept || band.drawing || (typeof band.typed === "string" && band.typed.trim()));
}

// The bands whose strokes changed since their last reading (or refusal), in
// order; a band left without strokes that still has a reading or a note is
// changed too, as it loses them.
export function changedBands(bands) {
  const out = [];
  bands.forEach((band, index) => {
    if (band.drawing) return;
    if (band.strokes.length === 0) {
      if (band.kept || band.note || band.trouble) out.push(index);
      return;
    }
    const now = signature(band.strokes);
    if (now !== band.readAt && now !== band.refusedAt) out.push(index);
  });
  return out;
}

function distanceToSegment(px, py, ax, ay, bx, by) {
  const dx = bx - ax;
  const dy = by - ay;
  const length = dx * dx + dy * dy;
  if (length === 0) return Math.hypot(px - ax, py - ay);
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / length));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Whether a stroke passes within `radius` of a point.
export function passesNear(stroke, [px, py], radius) {
  const n = stroke.x.length;
  if (n === 1) return Math.hypot(px - stroke.x[0], py - stroke.y[0]) <= radius;
  for (let i = 1; i < n; i += 1) {
    if (distanceToSegment(px, py, stroke.x[i - 1], stroke.y[i - 1], stroke.x[i], stroke.y[i]) <= radius) return true;
  }
  return false;
}

// The eraser at a point: every stroke of the band under it and of its two
// neighbours that passes within the radius goes. Answers the bands
// unchanged (the same array) when nothing was taken.
export function eraseAt(bands, point, radius = ERASER_RADIUS) {
  const at = Math.floor(point[1] / BAND);
  let out = bands;
  for (let index = Math.max(0, at - 1); index <= at + 1 && index < bands.length; index += 1) {
    const band = bands[index];
    if (band.drawing) continue;
    const kept = band.strokes.filter((stroke) => !passesNear(stroke, point, radius));
    if (kept.length === band.strokes.length) continue;
    if (out === bands) out = bands.slice();
    out[index] = { ...band, strokes: kept };
  }
  return out;
}

// A stroke put in its band, the sheet growing when it is drawn below the last.
export function addStroke(bands, stroke) {
  const index = bandOf(stroke);
  const out = bands.slice();
  while (out.length <= index) out.push(emptyBand());
  out[index] = { ...out[index], strokes: [...out[index].strokes, stroke] };
  return out;
}

// The strokes of a band as the reader takes them: relative to the band
// above it, so that what reaches up out of the band stays on the canvas.
export function strokesForReading(strokes, index) {
  const shift = (index - 1) * BAND;
  return strokes.filter((stroke) => stroke.x.length > 0).map((stroke) => ({ x: stroke.x.map(tenth), y: stroke.y.map((y) => tenth(y - shift)) }));
}

// The ink a band keeps: its strokes' box with its place on the sheet and the
// pens of its strokes; null when the band cannot be kept.
export function bandInk(strokes) {
  return inkOf(strokes, strokes.map((stroke) => stroke.style ?? DEFAULT_PEN), { place: true });
}

// The text of the nearest band above `index` that holds a row, for the
// reader to read the band against.
export function aboveText(bands, index) {
  for (let i = index - 1; i >= 0; i -= 1) {
    const band = bands[i];
    if (band.kept) return band.kept.read;
    if (typeof band.typed === "string" && band.typed.trim()) return band.typed;
  }
  return "";
}

// The number of the row a band holds or would hold: one more than the rows
// above it.
export function rowNumber(bands, index) {
  let n = 1;
  for (let i = 0; i < index && i < bands.length; i += 1) if (holdsRow(bands[i])) n += 1;
  return n;
}

// The rows the sheet makes, in band order, with the band each came from.
export function sheetRows(bands) {
  const rows = [];
  const rowBands = [];
  bands.forEach((band, index) => {
    let row = null;
    if (band.drawing) row = { drawing: band.drawing };
    else if (band.kept) {
      row = { read: band.kept.read, ink: band.kept.ink, confidence: band.kept.confidence ?? null };
      if (band.kept.corrected) row.corrected = true;
    } else if (typeof band.typed === "string" && band.typed.trim()) row = band.typed;
    if (row !== null) {
      rows.push(row);
      rowBands.push(index);
    }
  });
  return { rows, rowBands };
}

// Rows compared as the page keeps them: members in any order, a reading's
// text without the blanks around it.
function canonical(value) {
  if (Array.isArray(value)) return `[${value.map(canonical).join(",")}]`;
  if (value && typeof value === "object") {
    return `{${Object.keys(value)
      .filter((name) => value[name] !== undefined)
      .sort()
      .map((name) => `${JSON.stringify(name)}:${canonical(name === "read" && typeof value[name] === "string" ? value[name].trim() : value[name])}`)
      .join(",")}}`;
  }
  return JSON.stringify(typeof value === "string" ? value.trim() : value);
}

export function sameRows(a, b) {
  return canonical(a) === canonical(b);
}

// The strokes of a kept ink, back on the sheet: at its own place when it
// has one, else set into the band from the left.
export function strokesOfInk(ink, index) {
  if (!ink || !Array.isArray(ink.strokes)) return [];
  const left = typeof ink.x === "number" ? ink.x : 16;
  const top = typeof ink.y === "number" ? ink.y : index * BAND + Math.max(4, (BAND - (Number(ink.height) || 0)) / 2);
  return ink.strokes.map((text, i) => {
    const numbers = String(text).trim().split(/\s+/).map(Number);
    const stroke = { x: [], y: [] };
    for (let k = 0; k + 1 < numbers.length; k += 2) {
      stroke.x.push(numbers[k] + left);
      stroke.y.push(numbers[k + 1] + top);
    }
    const style = Array.isArray(ink.styles) ? ink.styles[i] : null;
    if (style && style !== DEFAULT_PEN) stroke.style = style;
    return stroke;
  });
}

// The band a row of the page goes back to: the one remembered for it this
// session, else the one its ink was written in, else the next free one.
export function placeRows(rows, remembered = null, minimum = MIN_BANDS) {
  const bands = [];
  const take = (index) => {
    while (bands.length <= index) bands.push(emptyBand());
  };
  let next = 0;
  const rowBands = [];
  rows.forEach((row, r) => {
    let index = Array.isArray(remembered) && Number.isInteger(remembered[r]) && remembered[r] >= next ? remembered[r] : null;
    if (index === null && row && typeof row === "object" && row.ink && typeof row.ink.y === "number") {
      const middle = row.ink.y + (Number(row.ink.height) || 0) / 2;
      const band = Math.floor(middle / BAND);
      if (band >= next) index = band;
    }
    if (index === null) index = next;
    take(index);
    const band = emptyBand();
    if (typeof row === "string") band.typed = row;
    else if (row?.drawing) {
      band.drawing = row.drawing;
      const { strokes, unit } = drawingStrokes(row.drawing);
      band.axes = { referencial: row.drawing.referencial, unit, strokes, readAt: signature(strokes) };
    }
    else if (row) {
      band.kept = { read: row.read, ink: row.ink, confidence: row.confidence ?? null };
      if (row.corrected) band.kept.corrected = true;
      band.strokes = strokesOfInk(row.ink, index);
      band.readAt = signature(band.strokes);
    }
    bands[index] = band;
    rowBands.push(index);
    next = index + (band.drawing ? drawingSpan(band.drawing) : 1);
  });
  take(Math.max(minimum, next + 1) - 1);
  return { bands, rowBands };
}

// The room above and below a drawing's axes within its bands.
export const AXES_TOP = 12;

// How many bands a drawing on the axes covers.
export function drawingSpan(drawing) {
  const height = Number(drawing?.ink?.height);
  return axesSpan(Number.isFinite(height) && height > 0 ? height : 3 * BAND);
}

export function axesSpan(height) {
  return Math.max(1, Math.ceil((height + 2 * AXES_TOP) / BAND));
}

// The rows' bands remembered for the session, per page.
const remembered = new Map();
export function rememberBands(notebookId, rowBands) {
  if (notebookId) remembered.set(notebookId, rowBands.slice());
}
export function rememberedBands(notebookId) {
  return remembered.get(notebookId) ?? null;
}

// The pen: two letters, a width and a colour; anything else is the default.
export function penStyle(value) {
  return typeof value === "string" && value.length === 2 && PEN_WIDTHS.includes(value[0]) && PEN_COLOURS.includes(value[1]) ? value : DEFAULT_PEN;
}

export function readPen(storage) {
  return penStyle(readKey(PEN_KEY, storage));
}

export function writePen(value, storage) {
  writeKey(PEN_KEY, penStyle(value), storage);
}

// The sheet's rows as read or still unread, in band order, for the live
// room: a band whose strokes changed since their last reading is unread; a
// typed row, a kept reading and a drawing are read.
export function readStates(bands) {
  const states = [];
  bands.forEach((band, index) => {
    const inked = band.strokes.length > 0 && !band.drawing;
    if (!inked && !holdsRow(band)) return;
    states.push({ row: rowNumber(bands, index), read: !inked || signature(band.strokes) === band.readAt });
  });
  return states;
}
