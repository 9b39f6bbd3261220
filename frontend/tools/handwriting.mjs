// A small pen hand for the help's pictures: the signs of a school line
// ("2x + 3 = 7") as pen strokes, so that a page or the writing strip shows
// writing that looks written. Each sign is drawn in a box 100 high; signs
// follow each other with their own width.

const arc = (cx, cy, rx, ry, from, to, steps = 10) =>
  Array.from({ length: steps + 1 }, (_, i) => {
    const a = ((from + ((to - from) * i) / steps) * Math.PI) / 180;
    return [cx + rx * Math.cos(a), cy + ry * Math.sin(a)];
  });

// Sign → [width, strokes].
const SIGNS = {
  0: [55, [arc(27, 50, 22, 42, -90, 270, 16)]],
  1: [35, [[[8, 22], [22, 8], [22, 94]]]],
  2: [55, [[...arc(27, 32, 22, 24, 200, 370, 8), [8, 94], [50, 94]]]],
  3: [55, [[...arc(26, 30, 20, 22, 200, 450, 10).slice(0, 9), ...arc(26, 70, 22, 24, 270, 500, 10)]]],
  4: [55, [[[36, 8], [6, 66], [50, 66]], [[38, 36], [38, 96]]]],
  5: [55, [[[46, 8], [12, 8], [10, 44], ...arc(26, 66, 22, 28, 240, 480, 10)]]],
  6: [55, [[[44, 10], ...arc(28, 66, 22, 28, 210, 570, 16)]]],
  7: [55, [[[6, 8], [50, 8], [20, 96]]]],
  8: [55, [[...arc(28, 28, 18, 20, 90, 450, 14), ...arc(28, 72, 22, 24, -90, 270, 14)]]],
  9: [55, [[...arc(28, 32, 20, 24, 20, 380, 14), [44, 60], [36, 96]]]],
  x: [50, [[[6, 44], [44, 96]], [[44, 44], [6, 96]]]],
  "+": [55, [[[8, 62], [48, 62]], [[28, 40], [28, 84]]]],
  "-": [50, [[[8, 62], [42, 62]]]],
  "=": [55, [[[8, 52], [46, 52]], [[8, 74], [46, 74]]]],
  "/": [40, [[[34, 4], [6, 98]]]],
  "(": [30, [arc(30, 50, 20, 50, 120, 240, 8)]],
  ")": [30, [arc(0, 50, 20, 50, -60, 60, 8)]],
  " ": [22, []],
};

// A tremble the same every time, so that the pictures do not change between runs.
const tremble = (i, j) => Math.sin(i * 12.9898 + j * 78.233) * 1.4;

// The strokes of `text`: point lists in sign units, or with `raw` false the
// page's own stroke texts ("x y x y …" in whole units, halved).
export function strokesOf(text, { raw = false } = {}) {
  const out = [];
  let at = 0;
  for (const sign of String(text)) {
    const [width, strokes] = SIGNS[sign] ?? SIGNS[" "];
    for (const stroke of strokes) out.push(stroke.map(([x, y], j) => [at + x + tremble(out.length, j), y + tremble(j, out.length)]));
    at += width + 6;
  }
  if (raw) return out;
  return out.map((stroke) => stroke.map(([x, y]) => `${Math.round(x / 2) + 4} ${Math.round(y / 2) + 4}`).join(" "));
}

// The width and height of the box the page keeps for `text`'s ink.
export function inkSize(text) {
  let width = 0;
  for (const sign of String(text)) width += (SIGNS[sign] ?? SIGNS[" "])[0] + 6;
  return { width: Math.ceil(width / 2) + 8, height: 58 };
}
