// What a panel draws, worked out from its fields at the current values:
// plain shapes in the panel's own coordinates (a 320 × 240 picture), so that
// the component only paints them and the tests can read them.
import { dotPlotOf, relationOf, shortNumber, treeOf, vennOf } from "./diagrams.js";
import { evaluate } from "./expressions.js";
import { tableLit } from "./interactions.js";
import { fieldItems, fill, functionTexts, isStyleWord, splitTop, styled } from "./notation.js";

export { isStyleWord, styled };

export const WIDTH = 320;
export const HEIGHT = 240;
const PAD = 24;

export const COLOURS = {
  verde: "var(--green)",
  laranja: "var(--ochre)",
  azul: "var(--blue)",
  vermelho: "var(--mark-wrong)",
  vermelha: "var(--mark-wrong)",
  amarelo: "var(--mark-open-line)",
  amarela: "var(--mark-open-line)",
  preto: "var(--ink)",
  preta: "var(--ink)",
  roxo: "var(--violet)",
  roxa: "var(--violet)",
  cinzento: "var(--muted)",
  cinzenta: "var(--muted)",
  rosa: "#c7728f",
  ciano: "#3f9aa6",
};

const SERIES = ["var(--green)", "var(--blue)", "var(--ochre)", "var(--violet)", "var(--mark-wrong)"];

const ENDS = { seta: "arrow", aberta: "open", fechada: "closed", nada: null };

// The style of a stroke from its words: colour, dashes, width, filling, the
// marks at its two ends ("arrow", "open", "closed" or none), whether its
// points are marked, a right-angle mark, and where its label goes.
export function styleOf(words, base = {}) {
  const style = { colour: "var(--ink)", dash: null, width: 2, fill: false, start: null, end: null, outline: true, big: false, points: false, right: false, open: false, place: null, ...base };
  let noArrows = false;
  for (const word of words) {
    let match;
    if (COLOURS[word]) style.colour = COLOURS[word];
    else if (word === "tracejado") style.dash = "6 4";
    else if (word === "pontilhado") style.dash = "2 3";
    else if (word === "grosso") style.width = 3.5;
    else if (word === "fino") style.width = 1;
    else if (word === "cheio") style.fill = true;
    else if (word === "seta") style.end = "arrow";
    else if (word === "seta-dupla") [style.start, style.end] = ["arrow", "arrow"];
    else if (word === "sem-setas") noArrows = true;
    else if (word === "sem-contorno") [style.outline, style.fill] = [false, true];
    else if (word === "grande") style.big = true;
    else if (word === "pontos") style.points = true;
    else if (word === "reto") style.right = true;
    else if (word === "aberto") style.open = true;
    else if (["acima", "abaixo", "esquerda", "direita"].includes(word)) style.place = word;
    else if ((match = /^(inicio|fim)-(seta|aberta|fechada|nada)$/.exec(word))) style[match[1] === "inicio" ? "start" : "end"] = ENDS[match[2]];
  }
  if (noArrows) {
    if (style.start === "arrow") style.start = null;
    if (style.end === "arrow") style.end = null;
  }
  style.arrow = style.end === "arrow";
  return style;
}

// Where a label goes beside a place: above unless told.
function labelAt([x, y], place, gap = 8) {
  if (place === "abaixo") return { x, y: y + gap + 8, anchor: "middle" };
  if (place === "esquerda") return { x: x - gap, y: y + 4, anchor: "end" };
  if (place === "direita") return { x: x + gap, y: y + 4, anchor: "start" };
  return { x, y: y - gap, anchor: "middle" };
}

const numberOf = (text, values) => {
  const value = evaluate(text, values);
  return typeof value === "number" ? value : null;
};

// "A(x, y), B(…)": the named points at the values.
export function pointsOf(text, values) {
  return Object.fromEntries(Object.entries(styledPointsOf(text, values)).map(([name, point]) => [name, point.at]));
}

// The named points with the style words written after each.
function styledPointsOf(text, values) {
  const points = {};
  for (const item of splitTop(text, ", ")) {
    const match = /^([A-Z][0-9']?)\s*\((.*)\)\s*([^()]*)$/s.exec(item);
    if (!match) continue;
    const [x, y] = splitTop(match[2], ",").map((part) => numberOf(part, values));
    if (x !== null && y !== null && x !== undefined && y !== undefined) points[match[1]] = { at: [x, y], words: match[3].split(/\s+/).filter(isStyleWord) };
  }
  return points;
}

// "x de a a b, y de c a d"
export function windowOf(text) {
  const match = /x de (.+?) a (.+?), y de (.+?) a (.+)$/.exec(String(text ?? ""));
  const parts = match ? match.slice(1).map((part) => numberOf(part, {})) : [];
  if (parts.length !== 4 || parts.some((part) => part === null) || parts[0] >= parts[1] || parts[2] >= parts[3]) return { x: [-5, 5], y: [-5, 5] };
  return { x: [parts[0], parts[1]], y: [parts[2], parts[3]] };
}

// A graph's mapping of its window into the picture; with `proporcao` (a
// number, or "sim" for 1) a unit of y is that many units of x long, and the
// window is centred at that scale.
function scaleOf(win, proporcao = null) {
  const [w, h] = [WIDTH - 2 * PAD, HEIGHT - 2 * PAD];
  const [dx, dy] = [win.x[1] - win.x[0], win.y[1] - win.y[0]];
  let [ux, uy] = [w / dx, h / dy];
  const ratio = String(proporcao ?? "").trim() === "sim" ? 1 : numberOf(proporcao ?? "", {});
  if (ratio !== null && ratio > 0) {
    ux = Math.min(w / dx, h / (dy * ratio));
    uy = ux * ratio;
  }
  const [left, bottom] = [PAD + (w - dx * ux) / 2, HEIGHT - PAD - (h - dy * uy) / 2];
  return { sx: (x) => left + (x - win.x[0]) * ux, sy: (y) => bottom - (y - win.y[0]) * uy, box: { left, right: left + dx * ux, top: bottom - dy * uy, bottom } };
}

const graphScale = (campos) => scaleOf(windowOf(campos.janela), campos.proporcao);

const path = (pairs) =>
  pairs
    .map(([x, y], i) => `${i === 0 || pairs[i - 1] === null ? "M" : "L"}${x.toFixed(1)} ${y.toFixed(1)}`)
    .join(" ");

// "x 5, y 2": the step of each axis' marks.
function marksOf(text) {
  const steps = {};
  for (const item of splitTop(text, ", ")) {
    const match = /^(x|y)\s+(.+)$/.exec(item);
    const step = match ? numberOf(match[2], {}) : null;
    if (step !== null && step > 0) steps[match[1]] = step;
  }
  return steps;
}

// The multiples of `step` inside [low, high], at most 60 of them.
function multiples(low, high, step) {
  if (!(step > 0) || (high - low) / step > 60) return [];
  const out = [];
  for (let k = Math.ceil(low / step - 1e-9); k * step <= high + 1e-9; k += 1) out.push(Number((k * step).toFixed(10)));
  return out;
}

// A curve given as the points of a list, or as "(X(t), Y(t)) de a a b"
// (a curve along t): its points in the plane, or null.
function curvePoints(text, values) {
  const along = /^\((.+)\)\s+de\s+(.+?)\s+a\s+(.+)$/s.exec(text);
  if (along) {
    const [xText, yText] = splitTop(along[1], ",");
    const [from, to] = [numberOf(along[2], values), numberOf(along[3], values)];
    if (yText === undefined || from === null || to === null) return null;
    const out = [];
    for (let i = 0; i <= 200; i += 1) {
      const t = from + ((to - from) * i) / 200;
      const [x, y] = [numberOf(xText, { ...values, t }), numberOf(yText, { ...values, t })];
      out.push(x === null || y === null ? null : [x, y]);
    }
    return out;
  }
  const list = evaluate(text, values);
  return Array.isArray(list) ? list : null;
}

// A path through plane points (null ones break it), placed by `place`.
const placedPath = (list, place) => {
  const placed = list.map((pair) => (pair === null ? null : place(pair)));
  return placed.map((pair, i) => (pair === null ? "" : `${i === 0 || placed[i - 1] === null ? "M" : "L"}${pair[0].toFixed(1)} ${pair[1].toFixed(1)}`)).join(" ");
};

// The x where `left` and `right` (expressions in x) are equal inside the
// window, from left to right: sign changes on a fine grid, then halvings.
export function cutsOf(left, right, values, [low, high]) {
  const gap = (x) => {
    const [a, b] = [numberOf(left, { ...values, x }), numberOf(right, { ...values, x })];
    return a === null || b === null ? null : a - b;
  };
  const found = [];
  const N = 400;
  let [x0, g0] = [low, gap(low)];
  for (let i = 1; i <= N; i += 1) {
    const x1 = low + ((high - low) * i) / N;
    const g1 = gap(x1);
    if (g0 !== null && g0 === 0) found.push(x0);
    else if (g0 !== null && g1 !== null && g0 * g1 < 0) {
      let [a, b, ga] = [x0, x1, g0];
      for (let k = 0; k < 60; k += 1) {
        const m = (a + b) / 2;
        const gm = gap(m);
        if (gm === null) break;
        if (ga * gm <= 0) b = m;
        else [a, ga] = [m, gm];
      }
      const x = (a + b) / 2;
      // A jump across a pole is not a cut.
      const g = gap(x);
      if (g !== null && Math.abs(g) < 1e-6 * Math.max(1, Math.abs(numberOf(left, { ...values, x }) ?? 1))) found.push(x);
    }
    [x0, g0] = [x1, g1];
  }
  if (g0 === 0) found.push(x0);
  return found.filter((x, i) => i === 0 || Math.abs(x - found[i - 1]) > 1e-9);
}

// "P: f1 = f2; Q, R: x^2 = 4": named cut points of a graph, at the values.
export function graphCuts(campos, values) {
  const win = windowOf(campos.janela);
  const points = [];
  for (const item of splitTop(campos.cortes, ";")) {
    const { body, words } = styled(item);
    const match = /^(.+?):\s*(.+?)\s*=\s*(.+)$/s.exec(body);
    if (!match) continue;
    const names = splitTop(match[1], ",").map((name) => name.trim());
    const xs = cutsOf(match[2], match[3], values, win.x);
    names.forEach((name, i) => {
      if (xs[i] === undefined) return;
      const y = numberOf(match[2], { ...values, x: xs[i] });
      if (y !== null) points.push({ name, at: [xs[i], y], words });
    });
  }
  return points;
}

// A graph: its grid and marks, axes with their names in its window, its
// functions, curves, lines, segments, points, cut points and labels.
function graph(campos, values) {
  const win = windowOf(campos.janela);
  const { sx, sy, box } = scaleOf(win, campos.proporcao);
  const shapes = [];
  const steps = marksOf(campos.marcas);
  const grid = String(campos.grelha ?? "").trim();
  if (grid !== "" && grid !== "não") {
    for (const x of multiples(win.x[0], win.x[1], steps.x ?? 1)) shapes.push({ type: "line", x1: sx(x), y1: box.top, x2: sx(x), y2: box.bottom, colour: "var(--line)", width: 0.75, name: "grelha" });
    for (const y of multiples(win.y[0], win.y[1], steps.y ?? 1)) shapes.push({ type: "line", x1: box.left, y1: sy(y), x2: box.right, y2: sy(y), colour: "var(--line)", width: 0.75, name: "grelha" });
  }
  // The axes cross at the origin, or at the window's edge nearest to it.
  const [ox, oy] = [Math.min(Math.max(0, win.x[0]), win.x[1]), Math.min(Math.max(0, win.y[0]), win.y[1])];
  shapes.push({ type: "line", x1: sx(win.x[0]), y1: sy(oy), x2: sx(win.x[1]), y2: sy(oy), colour: "var(--muted)", width: 1, name: "eixo x" });
  shapes.push({ type: "line", x1: sx(ox), y1: sy(win.y[0]), x2: sx(ox), y2: sy(win.y[1]), colour: "var(--muted)", width: 1, name: "eixo y" });
  for (const x of steps.x ? multiples(win.x[0], win.x[1], steps.x) : []) {
    shapes.push({ type: "line", x1: sx(x), y1: sy(oy) - 3, x2: sx(x), y2: sy(oy) + 3, colour: "var(--muted)", width: 1 });
    if (Math.abs(x - ox) > 1e-9) shapes.push(text(sx(x), sy(oy) + 14, shortNumber(x), { size: 9, colour: "var(--muted)" }));
  }
  for (const y of steps.y ? multiples(win.y[0], win.y[1], steps.y) : []) {
    shapes.push({ type: "line", x1: sx(ox) - 3, y1: sy(y), x2: sx(ox) + 3, y2: sy(y), colour: "var(--muted)", width: 1 });
    if (Math.abs(y - oy) > 1e-9) shapes.push(text(sx(ox) - 5, sy(y) + 3, shortNumber(y), { size: 9, anchor: "end", colour: "var(--muted)" }));
  }
  const [xName, yName] = splitTop(campos.eixos, ", ");
  if (xName) shapes.push(text(sx(win.x[1]) - 2, sy(oy) - 6, xName, { anchor: "end", size: 11, colour: "var(--muted)", name: "eixo" }));
  if (yName) shapes.push(text(sx(ox) + 6, sy(win.y[1]) + 10, yName, { anchor: "start", size: 11, colour: "var(--muted)", name: "eixo" }));
  const inside = (y) => y >= win.y[0] - (win.y[1] - win.y[0]) && y <= win.y[1] + (win.y[1] - win.y[0]);
  splitTop(campos.funcoes, ";").forEach((item, n) => {
    const { body: expression, words, label } = styled(item);
    const style = styleOf(words, { colour: SERIES[n % SERIES.length], width: 2.5 });
    // The points of the curve, each marked when it lies outside the window.
    const pairs = [];
    for (let i = 0; i <= 160; i += 1) {
      const x = win.x[0] + ((win.x[1] - win.x[0]) * i) / 160;
      const y = numberOf(expression, { ...values, x });
      pairs.push(y === null || !inside(y) ? null : [sx(x), sy(y), y < win.y[0] || y > win.y[1]]);
    }
    const d = pairs.map((pair, i) => (pair === null ? "" : `${i === 0 || pairs[i - 1] === null ? "M" : "L"}${pair[0].toFixed(1)} ${pair[1].toFixed(1)}`)).join(" ");
    shapes.push({ type: "path", d, ...style, fill: false, name: `f${n + 1}` });
    // Its «name» beside the last of its points inside the window.
    const last = [...pairs].reverse().find((pair) => pair && !pair[2]);
    if (label !== null && last) shapes.push(text(last[0] - 4, Math.max(12, last[1] - 6), fill(label, values), { anchor: "end", size: 11, colour: style.colour }));
  });
  [...splitTop(campos.curvas, ";"), ...splitTop(campos.parametricas, ";")].forEach((item, n) => {
    const { body, words } = styled(item);
    const list = curvePoints(body, values);
    if (!list) return;
    shapes.push({ type: "path", d: placedPath(list, ([x, y]) => [sx(x), sy(y)]), ...styleOf(words, { colour: SERIES[(n + 1) % SERIES.length] }), fill: false, name: `curva ${n + 1}` });
  });
  const named = pointsOf(campos.pontos, values);
  const place = ([x, y]) => [sx(x), sy(y)];
  splitTop(campos.retas, ";").forEach((item, n) => {
    const { body, words, label } = styled(item);
    const style = styleOf(words, { colour: SERIES[(n + 2) % SERIES.length] });
    const vertical = /^x\s*=\s*(.+)$/s.exec(body);
    let ends = null;
    if (vertical) {
      const x = numberOf(vertical[1], values);
      if (x !== null) ends = [place([x, win.y[0]]), place([x, win.y[1]])];
    } else {
      const through = /^([A-Z][0-9']?)\s*([A-Z][0-9']?)$/.exec(body.replace(/^reta\s+/, ""));
      if (through && named[through[1]] && named[through[2]]) {
        const [a, b] = [place(named[through[1]]), place(named[through[2]])];
        const far = 1000 / Math.max(Math.hypot(b[0] - a[0], b[1] - a[1]), 1e-9);
        ends = [
          [a[0] - (b[0] - a[0]) * far, a[1] - (b[1] - a[1]) * far],
          [a[0] + (b[0] - a[0]) * far, a[1] + (b[1] - a[1]) * far],
        ];
      } else {
        const expression = body.replace(/^y\s*=\s*/, "");
        const [y0, y1] = [numberOf(expression, { ...values, x: win.x[0] }), numberOf(expression, { ...values, x: win.x[1] })];
        if (y0 !== null && y1 !== null) ends = [place([win.x[0], y0]), place([win.x[1], y1])];
      }
    }
    if (!ends) return;
    shapes.push({ type: "line", x1: ends[0][0], y1: ends[0][1], x2: ends[1][0], y2: ends[1][1], ...style, name: `reta ${n + 1}`, clip: true });
    if (label !== null) {
      const at = labelAt([(ends[0][0] + ends[1][0]) / 2, (ends[0][1] + ends[1][1]) / 2], style.place);
      shapes.push(text(at.x, at.y, label, { anchor: at.anchor, colour: style.colour, size: 11 }));
    }
  });
  splitTop(campos.segmentos, ";").forEach((item, n) => {
    const { body, words, label } = styled(item);
    const style = styleOf(words);
    const byPoints = [...body.matchAll(/\(([^()]*)\)/g)].map((match) => splitTop(match[1], ",").map((part) => numberOf(part, values)));
    let ends = byPoints.length >= 2 ? byPoints.slice(0, 2) : [...body.matchAll(/[A-Z][0-9']?/g)].map((match) => named[match[0]] ?? null).slice(0, 2);
    if (ends.length < 2 || ends.some((end) => !end || end.some((part) => part === null || part === undefined))) return;
    ends = ends.map(place);
    shapes.push({ type: "line", x1: ends[0][0], y1: ends[0][1], x2: ends[1][0], y2: ends[1][1], ...style, name: `segmento ${n + 1}` });
    if (style.points) for (const end of ends) shapes.push({ type: "point", name: "", x: end[0], y: end[1], colour: style.colour, label: false });
    if (label !== null) {
      const at = labelAt([(ends[0][0] + ends[1][0]) / 2, (ends[0][1] + ends[1][1]) / 2], style.place);
      shapes.push(text(at.x, at.y, label, { anchor: at.anchor, colour: style.colour, size: 11 }));
    }
  });
  for (const [name, point] of Object.entries(styledPointsOf(campos.pontos, values))) {
    const style = styleOf(point.words, { colour: "var(--mark-wrong)" });
    shapes.push({ type: "point", name, x: sx(point.at[0]), y: sy(point.at[1]), colour: style.colour, label: true, big: style.big, open: style.open, place: style.place });
  }
  for (const cut of graphCuts(campos, values)) {
    const style = styleOf(cut.words, { colour: "var(--violet)" });
    shapes.push({ type: "point", name: cut.name, x: sx(cut.at[0]), y: sy(cut.at[1]), colour: style.colour, label: true, big: style.big, open: style.open, place: style.place, cut: true });
  }
  shapes.push(...placedTexts(`${campos.etiquetas ?? ""};${campos.textos ?? ""}`, values, named, place));
  return shapes;
}

// Texts placed in a picture, "; "-separated: "«text» (x, y)", "«text» em
// (x, y)" or "«text» em A" (beside a named point), with style words for
// their colour, size and side.
function placedTexts(field, values, named, place) {
  const shapes = [];
  for (const item of splitTop(field, ";")) {
    const { body, words, label } = styled(item);
    const style = styleOf(words);
    const where = /\(([^()]*)\)/.exec(body);
    const point = /(?:^|\s)(?:em\s+)?([A-Z][0-9']?)$/.exec(body);
    let spot = null;
    if (where) {
      const [x, y] = splitTop(where[1], ",").map((part) => numberOf(part, values));
      if (typeof x === "number" && typeof y === "number") spot = [x, y];
    } else if (point && named[point[1]]) spot = named[point[1]];
    const written = label === null ? "" : fill(label, values);
    if (!spot || !written) continue;
    const at = labelAt(place(spot), style.place, 6);
    shapes.push(text(at.x, at.y, written, { anchor: at.anchor, colour: style.colour === "var(--ink)" ? undefined : style.colour, size: style.big ? 14 : 11, name: "texto" }));
  }
  return shapes;
}

// Where a drawing's points go in the picture: all of them fitted, centred,
// at one scale (or its curves', when it has no points). Answers the points,
// the mapping of a plane position and the plane area the picture shows.
function drawingFrame(campos, values) {
  const points = pointsOf(campos.pontos, values);
  let spots = Object.values(points);
  if (spots.length === 0) spots = splitTop(campos.curvas, ";").flatMap((item) => curvePoints(styled(item).body, values) ?? []).filter(Boolean);
  if (spots.length === 0) return null;
  const xs = spots.map((p) => p[0]);
  const ys = spots.map((p) => p[1]);
  const span = Math.max(Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys), 1e-9);
  const scale = Math.min((WIDTH - 2 * PAD) / span, (HEIGHT - 2 * PAD) / span);
  const cx = (Math.max(...xs) + Math.min(...xs)) / 2;
  const cy = (Math.max(...ys) + Math.min(...ys)) / 2;
  const place = ([x, y]) => [WIDTH / 2 + (x - cx) * scale, HEIGHT / 2 - (y - cy) * scale];
  const area = { x: [cx - WIDTH / 2 / scale, cx + WIDTH / 2 / scale], y: [cy - HEIGHT / 2 / scale, cy + HEIGHT / 2 / scale] };
  return { points, place, area, at: (name) => (points[name] ? place(points[name]) : null) };
}

// The mark of an angle at v between the rays to p and q: an arc, or a small
// square for a right angle ("reto").
function angleMark(p, v, q, style) {
  const r = style.right ? 12 : 22;
  const a1 = Math.atan2(p[1] - v[1], p[0] - v[0]);
  const a2 = Math.atan2(q[1] - v[1], q[0] - v[0]);
  const start = [v[0] + r * Math.cos(a1), v[1] + r * Math.sin(a1)];
  const end = [v[0] + r * Math.cos(a2), v[1] + r * Math.sin(a2)];
  if (style.right) {
    const corner = [start[0] + end[0] - v[0], start[1] + end[1] - v[1]];
    return `M${start[0].toFixed(1)} ${start[1].toFixed(1)} L${corner[0].toFixed(1)} ${corner[1].toFixed(1)} L${end[0].toFixed(1)} ${end[1].toFixed(1)}${style.fill ? ` L${v[0].toFixed(1)} ${v[1].toFixed(1)} Z` : ""}`;
  }
  let sweep = a2 - a1;
  while (sweep <= -Math.PI) sweep += 2 * Math.PI;
  while (sweep > Math.PI) sweep -= 2 * Math.PI;
  return `M${v[0].toFixed(1)} ${v[1].toFixed(1)} L${start[0].toFixed(1)} ${start[1].toFixed(1)} A${r} ${r} 0 0 ${sweep > 0 ? 1 : 0} ${end[0].toFixed(1)} ${end[1].toFixed(1)} Z`;
}

const POLYGONS = ["poligono", "triangulo", "quadrilatero", "quadrado", "retangulo"];

// A plane drawing: its grid, its points fitted into the picture, its
// strokes, curves and path, and the points' groups. A learner's pick adds
// the path traced (`path`, point names in order) or the polygon of the
// points chosen (`chosen`, complete once `wanted` are).
function drawing(campos, values, pick = null) {
  const frame = drawingFrame(campos, values);
  if (!frame) return [];
  const { points, at, place, area } = frame;
  const names = (text) => [...String(text).matchAll(/[A-Z][0-9']?/g)].map((match) => match[0]);
  const thick = String(campos.grosso ?? "").trim();
  const base = thick !== "" && thick !== "não" ? { width: 3.5 } : {};
  const shapes = [];
  const grid = String(campos.rede ?? "").trim();
  if (grid !== "" && grid !== "não") {
    const step = grid === "sim" ? 1 : (numberOf(grid, values) ?? 1);
    for (const x of multiples(area.x[0], area.x[1], step)) shapes.push({ type: "line", x1: place([x, 0])[0], y1: 0, x2: place([x, 0])[0], y2: HEIGHT, colour: "var(--line)", width: 0.75, name: "rede" });
    for (const y of multiples(area.y[0], area.y[1], step)) shapes.push({ type: "line", x1: 0, y1: place([0, y])[1], x2: WIDTH, y2: place([0, y])[1], colour: "var(--line)", width: 0.75, name: "rede" });
  }
  for (const stroke of splitTop(campos.tracos, ";")) {
    const { body, words, label } = styled(stroke);
    const [what, letters = ""] = body.split(/\s+/);
    const style = styleOf(words, base);
    const ends = names(letters).map(at);
    if (ends.length === 0 || ends.some((end) => end === null)) continue;
    const name = `${what} ${letters}`;
    let middle = null;
    if ((what === "segmento" || what === "seta" || what === "vetor") && ends.length === 2) {
      shapes.push({ type: "line", x1: ends[0][0], y1: ends[0][1], x2: ends[1][0], y2: ends[1][1], ...style, end: what === "segmento" ? style.end : (style.end ?? "arrow"), arrow: what !== "segmento" || style.arrow, name });
      middle = [(ends[0][0] + ends[1][0]) / 2, (ends[0][1] + ends[1][1]) / 2];
    } else if ((what === "reta" || what === "semirreta") && ends.length === 2) {
      const [dx, dy] = [ends[1][0] - ends[0][0], ends[1][1] - ends[0][1]];
      const far = 1000 / Math.max(Math.hypot(dx, dy), 1e-9);
      const from = what === "reta" ? [ends[0][0] - dx * far, ends[0][1] - dy * far] : ends[0];
      shapes.push({ type: "line", x1: from[0], y1: from[1], x2: ends[0][0] + dx * far, y2: ends[0][1] + dy * far, ...style, name });
      middle = ends[1];
    } else if (what === "circulo" && ends.length === 2) {
      shapes.push({ type: "circle", x: ends[0][0], y: ends[0][1], r: Math.hypot(ends[1][0] - ends[0][0], ends[1][1] - ends[0][1]), ...style, name });
      middle = ends[0];
    } else if (POLYGONS.includes(what) && ends.length >= 3) {
      shapes.push({ type: "path", d: `${path(ends)}${style.open ? "" : " Z"}`, ...style, name });
      middle = [ends.reduce((sum, end) => sum + end[0], 0) / ends.length, ends.reduce((sum, end) => sum + end[1], 0) / ends.length];
    } else if (what === "angulo" && ends.length === 3) {
      shapes.push({ type: "path", d: angleMark(ends[0], ends[1], ends[2], style), ...style, width: 1, name });
      middle = ends[1];
    }
    if (middle && style.points) for (const end of ends) shapes.push({ type: "dot", x: end[0], y: end[1], r: 3, colour: style.colour });
    if (middle && label !== null) {
      const spot = labelAt(middle, style.place);
      shapes.push(text(spot.x, spot.y, fill(label, values), { anchor: spot.anchor, colour: style.colour === "var(--ink)" ? undefined : style.colour, size: style.big ? 14 : 12 }));
    }
  }
  [...splitTop(campos.curvas, ";"), ...splitTop(campos.parametricas, ";")].forEach((item, n) => {
    const { body, words } = styled(item);
    const list = curvePoints(body, values);
    if (list) shapes.push({ type: "path", d: placedPath(list, place), ...styleOf(words, { ...base, colour: SERIES[n % SERIES.length] }), fill: false, name: `curva ${n + 1}` });
  });
  if (campos.caminho) {
    const { body, words } = styled(campos.caminho);
    const through = names(body).map(at).filter(Boolean);
    if (through.length > 1) shapes.push({ type: "path", d: path(through), ...styleOf(words, { ...base, colour: "var(--blue)" }), fill: false, name: "caminho" });
  }
  shapes.push(...placedTexts(`${campos.textos ?? ""};${campos.etiquetas ?? ""}`, values, points, place));
  // What the learner traced or chose, over the drawing's own strokes.
  const traced = (pick?.path ?? []).map(at).filter(Boolean);
  if (traced.length > 1) shapes.push({ type: "path", d: path(traced), colour: "var(--ochre)", width: 3.5, name: "traçado" });
  const chosen = (pick?.chosen ?? []).filter((name) => points[name]);
  if (pick?.wanted && chosen.length === pick.wanted) shapes.push({ type: "path", d: `${path(chosen.map(at))} Z`, colour: "var(--ochre)", width: 2.5, fill: true, name: "escolhidos" });
  const picked = new Set([...(pick?.path ?? []), ...chosen]);
  const labelled = String(campos.nomes ?? "sim").trim() !== "não";
  // The groups of points: "A, B verde; C grande" gives them their style.
  const grouped = {};
  for (const item of splitTop(campos.grupos, ";")) {
    const { body, words } = styled(item);
    for (const name of names(body)) grouped[name] = [...(grouped[name] ?? []), ...words];
  }
  const given = styledPointsOf(campos.pontos, values);
  for (const name of Object.keys(points)) {
    const style = styleOf([...(given[name]?.words ?? []), ...(grouped[name] ?? [])]);
    shapes.push({ type: "point", name, x: at(name)[0], y: at(name)[1], colour: picked.has(name) ? "var(--ochre)" : style.colour, label: labelled, lit: picked.has(name), big: style.big, open: style.open, place: style.place });
  }
  return shapes;
}

// "0 a 0.14 de 0.02 em 0.02": the bottom and top of a scale, the step of its
// marks (from the "em" part) and whether it is written as a percentage.
export function scaleOfBars(text) {
  const source = String(text ?? "");
  const percent = source.includes("%");
  const match = /^(.+?) a (.+?)(?: de (.+?))?(?: em (.+?))?$/.exec(source.replace(/%/g, "").trim());
  const low = match ? numberOf(match[1], {}) : null;
  const high = match ? numberOf(match[2], {}) : null;
  if (low === null || high === null || !(high > low)) return null;
  const step = match[4] ? numberOf(match[4], {}) : match[3] ? numberOf(match[3], {}) : null;
  return { low, high, step: step !== null && step > 0 ? step : null, percent };
}

// The value axis of bars and histograms: its line, marks and their numbers,
// and its name; answers the shapes and the mapping of a value to a height.
function valueAxis(scale, name) {
  const { low, high } = scale;
  const height = (y) => ((Math.min(Math.max(y, low), high) - low) / (high - low)) * (HEIGHT - 2 * PAD - 6);
  const shapes = [{ type: "line", x1: PAD + 12, y1: HEIGHT - PAD, x2: PAD + 12, y2: PAD - 6, colour: "var(--muted)", width: 1, name: "eixo y" }];
  for (const y of scale.step ? multiples(low, high, scale.step) : []) {
    const at = HEIGHT - PAD - height(y);
    shapes.push({ type: "line", x1: PAD + 9, y1: at, x2: PAD + 12, y2: at, colour: "var(--muted)", width: 1 });
    shapes.push(text(PAD + 7, at + 3, scale.percent ? `${shortNumber(y * (high <= 1 ? 100 : 1))}%` : shortNumber(y), { anchor: "end", size: 9, colour: "var(--muted)" }));
  }
  if (name) shapes.push(text(PAD + 16, PAD - 10, name, { anchor: "start", size: 10, colour: "var(--muted)", name: "eixo" }));
  return { shapes, height };
}

const litSet = (campos, values) => new Set(splitTop(fill(campos.acesas, values), ";").map((item) => item.replace(/\s+/g, " ").trim()));

// Bars: "x y; …" pairs, or a series that evaluates to [x, y] points; thin
// bars with `finas`; the lit ones in the warm colour; the category under
// each bar (every other one when they crowd), the axes' names.
function bars(campos, values) {
  let pairs = fieldItems(fill(campos.barras, values)).map((parts) => {
    const words = parts.join(", ").split(/\s+/);
    return [unquoteText(words.slice(0, -1).join(" ")), numberOf(words[words.length - 1], values)];
  });
  if (campos.series) {
    const list = evaluate(campos.series, values);
    if (Array.isArray(list)) pairs = list.map(([x, y]) => [shortNumber(x), y]);
  }
  pairs = pairs.filter(([, y]) => y !== null);
  if (pairs.length === 0) return [];
  const scale = scaleOfBars(campos.escala) ?? { low: Math.min(0, ...pairs.map(([, y]) => y)), high: Math.max(...pairs.map(([, y]) => y), 1), step: null, percent: false };
  const [xName, yName] = splitTop(campos.eixos, ", ");
  const axis = valueAxis(scale, yName);
  const left = PAD + 14;
  const room = (WIDTH - PAD - left) / pairs.length;
  const thin = String(campos.finas ?? "").trim();
  const share = thin !== "" && thin !== "não" ? 0.3 : 0.7;
  const lit = litSet(campos, values);
  const every = pairs.length > 14 ? Math.ceil(pairs.length / 14) : 1;
  const shapes = [...axis.shapes, { type: "line", x1: left - 2, y1: HEIGHT - PAD, x2: WIDTH - PAD + 2, y2: HEIGHT - PAD, colour: "var(--muted)", width: 1, name: "eixo x" }];
  pairs.forEach(([label, y], i) => {
    const h = axis.height(y);
    shapes.push({ type: "rect", x: left + i * room + (room * (1 - share)) / 2, y: HEIGHT - PAD - h, w: room * share, h, colour: lit.has(label) ? "var(--ochre)" : "var(--green)", label, name: label, lit: lit.has(label) });
    if (i % every === 0) shapes.push(text(left + (i + 0.5) * room, HEIGHT - PAD + 12, label, { size: 9 }));
  });
  if (xName) shapes.push(text(WIDTH - PAD, HEIGHT - 4, xName, { anchor: "end", size: 10, colour: "var(--muted)", name: "eixo" }));
  return shapes;
}

// "a–b count; …": the classes of a histogram (also "a-b" or "a a b").
export function classesOf(campos, values) {
  const out = [];
  for (const item of splitTop(fill(campos.classes, values), ";")) {
    const match = /^(.+?)\s*(?:–|—|-(?=\s*[\d.,(−-])|\sa\s)\s*(.+?)\s+(\S+)$/.exec(item.trim());
    if (!match) continue;
    const [from, to, count] = [numberOf(match[1], values), numberOf(match[2], values), numberOf(match[3], values)];
    if (from !== null && to !== null && count !== null && to > from) out.push({ from, to, count, label: `${shortNumber(from)}–${shortNumber(to)}` });
  }
  return out.sort((a, b) => a.from - b.from);
}

// A histogram: each class a bar as wide as the class on a number axis, the
// classes' ends marked beneath, the lit classes ("a–b" or their place, from
// 1) in the warm colour.
function histogram(campos, values) {
  const classes = classesOf(campos, values);
  if (classes.length === 0) return [];
  const scale = scaleOfBars(campos.escala) ?? { low: 0, high: Math.max(...classes.map((c) => c.count), 1), step: null, percent: false };
  const [xName, yName] = splitTop(campos.eixos, ", ");
  const axis = valueAxis(scale, yName);
  const [low, high] = [classes[0].from, Math.max(...classes.map((c) => c.to))];
  const left = PAD + 14;
  const sx = (x) => left + ((x - low) / (high - low)) * (WIDTH - PAD - left);
  const lit = litSet(campos, values);
  const shapes = [...axis.shapes, { type: "line", x1: left - 2, y1: HEIGHT - PAD, x2: WIDTH - PAD + 2, y2: HEIGHT - PAD, colour: "var(--muted)", width: 1, name: "eixo x" }];
  const ends = new Set();
  classes.forEach((c, i) => {
    const on = lit.has(c.label) || lit.has(`${shortNumber(c.from)}-${shortNumber(c.to)}`) || lit.has(String(i + 1));
    const h = axis.height(c.count);
    shapes.push({ type: "rect", x: sx(c.from), y: HEIGHT - PAD - h, w: sx(c.to) - sx(c.from), h, colour: on ? "var(--ochre)" : "var(--green)", label: c.label, name: c.label, lit: on, edge: true });
    ends.add(c.from);
    ends.add(c.to);
  });
  const every = ends.size > 12 ? Math.ceil(ends.size / 12) : 1;
  [...ends].sort((a, b) => a - b).forEach((x, i) => {
    shapes.push({ type: "line", x1: sx(x), y1: HEIGHT - PAD, x2: sx(x), y2: HEIGHT - PAD + 4, colour: "var(--muted)", width: 1 });
    if (i % every === 0) shapes.push(text(sx(x), HEIGHT - PAD + 14, shortNumber(x), { size: 9 }));
  });
  if (xName) shapes.push(text(WIDTH - PAD, HEIGHT - 2, xName, { anchor: "end", size: 10, colour: "var(--muted)", name: "eixo" }));
  return shapes;
}

const unquoteText = (text) => String(text).replace(/^«(.*)»$/s, "$1").trim();

// A pie: "label value; …", each sector named with its share; `cores` gives
// the sectors' colours in order.
function pie(campos, values) {
  const sectors = fieldItems(fill(campos.setores, values))
    .map((parts) => {
      const words = parts.join(", ").split(/\s+/);
      return [unquoteText(words.slice(0, -1).join(" ")), numberOf(words[words.length - 1], values)];
    })
    .filter(([, value]) => value !== null && value > 0);
  const total = sectors.reduce((sum, [, value]) => sum + value, 0);
  if (total <= 0) return [];
  const colours = splitTop(campos.cores, ";").flatMap((item) => splitTop(item, ", ")).flatMap((item) => item.split(/\s+/));
  const [cx, cy, r] = [WIDTH / 2, HEIGHT / 2, HEIGHT / 2 - PAD];
  let angle = -Math.PI / 2;
  const shapes = [];
  const labels = [];
  sectors.forEach(([label, value], i) => {
    const sweep = (2 * Math.PI * value) / total;
    const from = [cx + r * Math.cos(angle), cy + r * Math.sin(angle)];
    const middle = angle + sweep / 2;
    angle += sweep;
    const to = [cx + r * Math.cos(angle), cy + r * Math.sin(angle)];
    const colour = COLOURS[colours[i]] ?? SERIES[i % SERIES.length];
    const d =
      sectors.length === 1
        ? `M${cx - r} ${cy} A${r} ${r} 0 1 1 ${cx + r} ${cy} A${r} ${r} 0 1 1 ${cx - r} ${cy} Z`
        : `M${cx} ${cy} L${from[0].toFixed(1)} ${from[1].toFixed(1)} A${r} ${r} 0 ${sweep > Math.PI ? 1 : 0} 1 ${to[0].toFixed(1)} ${to[1].toFixed(1)} Z`;
    shapes.push({ type: "path", d, fill: true, colour, label, share: value / total, name: label });
    // The name outside the pie, the share inside when the sector has room.
    const outside = [cx + (r + 8) * Math.cos(middle), cy + (r + 8) * Math.sin(middle) + 4];
    labels.push(text(outside[0], outside[1], label, { anchor: Math.cos(middle) > 0.2 ? "start" : Math.cos(middle) < -0.2 ? "end" : "middle", size: 11 }));
    if (sweep > 0.35) labels.push(text(cx + r * 0.62 * Math.cos(middle), cy + r * 0.62 * Math.sin(middle) + 4, `${shortNumber(Math.round((value / total) * 1000) / 10)}%`, { size: 10, strong: true }));
  });
  return [...shapes, ...labels];
}

// A balance: the pans' weights (a named weight written "w:<value>") and the
// angle the beam tips by.
export function balanceOf(campos, values) {
  const weigh = (text) =>
    splitTop(fill(text, values), ", ").reduce((sum, item) => {
      const value = numberOf(item.replace(/^w:/, ""), values);
      return value === null || sum === null ? null : sum + value;
    }, 0);
  const left = weigh(campos.esquerda);
  const right = weigh(campos.direita);
  const tilt = left === null || right === null ? 0 : Math.max(-14, Math.min(14, (right - left) * 3));
  return { left, right, tilt };
}

// What stands on a pan: a box for each unknown ("x"), a weight with its
// value for each number or named weight ("w:11" shows 11).
export function panItems(text, values) {
  return splitTop(fill(text, values), ", ").map((item) => {
    const named = /^w:(.+)$/.exec(item);
    if (named) return { kind: "weight", text: named[1].trim() };
    const value = numberOf(item, {});
    return value === null ? { kind: "box", text: item } : { kind: "weight", text: shortNumber(value) };
  });
}

function balance(campos, values) {
  const { tilt } = balanceOf(campos, values);
  const rad = (tilt * Math.PI) / 180;
  const [cx, cy, arm] = [WIDTH / 2, 96, 108];
  const ends = [-1, 1].map((side) => [cx + side * arm * Math.cos(rad), cy + side * arm * Math.sin(rad)]);
  const shapes = [
    { type: "path", d: `M${cx} ${cy} L${cx - 30} ${HEIGHT - PAD} L${cx + 30} ${HEIGHT - PAD} Z`, colour: "var(--muted)", fill: true },
    { type: "line", x1: ends[0][0], y1: ends[0][1], x2: ends[1][0], y2: ends[1][1], colour: "var(--ink)", width: 4, name: "travessao" },
  ];
  [campos.esquerda, campos.direita].forEach((content, side) => {
    const [x, y] = ends[side];
    const pan = y + 32;
    shapes.push({ type: "line", x1: x, y1: y, x2: x, y2: pan, colour: "var(--muted)", width: 1 });
    shapes.push({ type: "rect", x: x - 40, y: pan, w: 80, h: 6, colour: "var(--ochre)", name: side === 0 ? "prato esquerdo" : "prato direito" });
    // The pan's things side by side, in rows of four from the pan up.
    const items = panItems(content, values);
    const size = items.length > 8 ? 14 : 18;
    items.forEach((item, i) => {
      const row = Math.floor(i / 4);
      const inRow = Math.min(4, items.length - row * 4);
      const left = x - (inRow * (size + 2)) / 2 + (i % 4) * (size + 2);
      const top = pan - (row + 1) * (size + 2);
      shapes.push({ type: "rect", x: left, y: top, w: size, h: size, colour: item.kind === "box" ? "var(--blue)" : "var(--muted)", name: item.kind === "box" ? "caixa" : "peso" });
      shapes.push(text(left + size / 2, top + size / 2 + 4, item.text, { size: item.text.length > 2 ? 8 : 11, strong: true, colour: "var(--paper)" }));
    });
  });
  return shapes;
}

// The cells of a table: rows of "a | b | c; …", lit cells "row,column; …",
// or those of the learner's pick (a row or a cell chosen).
export function tableOf(campos, values, pick = null) {
  const rows = splitTop(fill(campos.linhas, values), ";").map((row) => row.split("|").map((cell) => cell.trim()));
  const lit = tableLit(pick, rows) ?? new Set(splitTop(fill(campos.acesas, values), ";").map((cell) => cell.replace(/\s+/g, "")));
  // `cabeca`: the first row is the heading ("sim", "linha"), the first column
  // ("coluna"), both ("ambas") or neither ("não", or not told).
  const head = String(campos.cabeca ?? "").trim();
  const headRow = head !== "" && head !== "não" && head !== "coluna";
  const headColumn = head === "coluna" || head === "ambas";
  return rows.map((cells, r) => cells.map((text, c) => ({ text, lit: lit.has(`${r + 1},${c + 1}`), head: (r === 0 && headRow) || (c === 0 && headColumn) })));
}

const text = (x, y, words, more = {}) => ({ type: "text", x, y, text: words, anchor: "middle", ...more });

// Sets in their frame: the shaded regions beneath, the circles, the sets'
// names and what each region holds.
function venn(campos, values) {
  const layout = vennOf(campos, values);
  if (!layout) return [];
  const { sets, frame } = layout;
  return [
    { type: "rect", x: frame.x, y: frame.y, w: frame.w, h: frame.h, colour: "var(--muted)", outline: true },
    ...layout.shaded.map((region) => ({ type: "region", region: region.region, circles: sets, inside: region.inside, outside: region.outside, frame, colour: "var(--mark-open-line)" })),
    ...sets.map((set, i) => ({ type: "circle", x: set.x, y: set.y, r: set.r, colour: SERIES[i % SERIES.length], width: 2, name: set.name })),
    ...sets.map((set, i) => text(set.labelAt[0], set.labelAt[1], set.label, { anchor: set.anchor, colour: SERIES[i % SERIES.length], strong: true })),
    ...layout.labels.map((label) => text(label.x, label.y + 4, label.text, { region: label.region })),
  ];
}

// Two sets as ovals with their elements, the arrows between them.
// With an interaction, every element is a target the learner can choose.
function relation(campos, values, pick = null, interactive = false) {
  const layout = relationOf(campos, values, pick);
  if (!layout) return [];
  const anyLit = layout.arrows.some((arrow) => arrow.lit);
  return [
    ...layout.ovals.map((oval) => ({ type: "ellipse", ...oval, colour: "var(--muted)", width: 1.5 })),
    ...layout.names.map((name) => text(name.x, name.y, name.text, { strong: true })),
    ...layout.arrows.map((arrow) => ({
      type: "line",
      x1: arrow.x1,
      y1: arrow.y1,
      x2: arrow.x2,
      y2: arrow.y2,
      colour: arrow.lit ? "var(--ochre)" : anyLit ? "var(--muted)" : "var(--blue)",
      width: arrow.lit ? 2.5 : 1.5,
      arrow: true,
      name: `${arrow.from}→${arrow.to}`,
      lit: arrow.lit,
    })),
    ...[...layout.objects, ...layout.images].map((item) =>
      text(item.x, item.y + 4, item.text, {
        strong: item.lit,
        colour: item.lit ? "var(--ochre)" : undefined,
        pick: interactive ? { side: item.side, text: item.text } : undefined,
      }),
    ),
  ];
}

// A tree growing to the right: lit paths in the warm colour and thicker, each
// branch's probability at its middle, the results beside the leaves.
function tree(campos, values) {
  const layout = treeOf(campos, values);
  if (!layout) return [];
  const shapes = [];
  for (const edge of layout.edges) {
    shapes.push({ type: "line", x1: edge.x1, y1: edge.y1, x2: edge.x2, y2: edge.y2, colour: edge.lit ? "var(--ochre)" : "var(--muted)", width: edge.lit ? 3 : 1.5, name: edge.path.join("-"), lit: edge.lit });
    if (edge.text) shapes.push(text((edge.x1 + edge.x2) / 2, (edge.y1 + edge.y2) / 2 - 4, edge.text, { size: 10, colour: "var(--muted)" }));
  }
  if (layout.root.label) shapes.push(text(layout.root.x - 4, layout.root.y + 4, layout.root.label, { anchor: "end", strong: true }));
  for (const node of layout.nodes) shapes.push(text(node.x, node.y + 4, node.label, { strong: node.lit, colour: node.lit ? "var(--ochre)" : undefined }));
  for (const leaf of layout.leaves) shapes.push(text(leaf.x, leaf.y + 4, leaf.text, { anchor: "start", size: 11, strong: leaf.lit }));
  for (const head of layout.headings) shapes.push(text(head.x, head.y, head.text, { anchor: head.anchor, size: 11, colour: "var(--muted)" }));
  return shapes;
}

// Dots stacked over their values on an axis with its marks.
// When the learner edits it, each mark of the axis adds a dot over its
// value and the top dot of each value takes one away.
function dotPlot(campos, values, pick = null, interactive = false) {
  const layout = dotPlotOf(campos, values, pick);
  if (!layout) return [];
  const { axis } = layout;
  return [
    { type: "line", x1: axis.x1, y1: axis.y, x2: axis.x2, y2: axis.y, colour: "var(--ink)", width: 1.5 },
    ...layout.ticks.flatMap((tick) => [
      { type: "line", x1: tick.x, y1: axis.y, x2: tick.x, y2: axis.y + 5, colour: "var(--ink)", width: 1 },
      ...(tick.labelled ? [text(tick.x, axis.y + 17, tick.text, { size: 11 })] : []),
      ...(interactive ? [{ type: "target", x: tick.x - 9, y: axis.y - 4, w: 18, h: 26, pick: { add: tick.value, text: tick.text } }] : []),
    ]),
    ...layout.dots.map((dot) => ({ type: "dot", x: dot.x, y: dot.y, r: dot.r, value: dot.value, colour: "var(--green)", pick: interactive && dot.top ? { remove: dot.value, text: shortNumber(dot.value) } : undefined })),
  ];
}

// The shapes of a panel; kinds whose drawing this page does not make give
// none, and the component shows their fields as text. `pick` is what the
// learner did with the panel's interaction, if it has one; `shown` the
// names a tour's step shows, lit in the warm colour.
export function shapesOf(panel, values, pick = null, shown = []) {
  const shapes = kindShapes(panel, values, pick);
  if (!shapes || shown.length === 0) return shapes;
  return shapes.map((shape) => (shownBy(shape, shown) ? { ...shape, lit: true, shown: true, colour: "var(--ochre)", width: (shape.width ?? 2) + 1.5, big: shape.type === "point" ? true : shape.big } : shape));
}

// Whether a step's "mostra <what>" names a shape: a point ("A"), a stroke
// ("segmento AB", or just "AB"), a function ("f1"), a bar, a sector or a
// region by its label, a tree's path ("C-E").
export function shownBy(shape, shown) {
  const keys = [shape.name, shape.region, shape.type === "point" ? shape.name : null].filter((key) => typeof key === "string" && key !== "");
  return shown.some((what) => {
    const wanted = String(what).trim();
    return keys.some((key) => key === wanted || key.split(" ").slice(1).join(" ") === wanted);
  });
}

function kindShapes(panel, values, pick) {
  const interactive = (panel.interactions ?? []).length > 0;
  switch (panel.kind) {
    case "grafico":
      return graph(panel.campos, values);
    case "desenho":
      return drawing(panel.campos, values, pick).map((shape) => (interactive && shape.type === "point" ? { ...shape, pick: { point: shape.name, text: shape.name } } : shape));
    case "barras":
      return bars(panel.campos, values);
    case "histograma":
      return histogram(panel.campos, values);
    case "circular":
      return pie(panel.campos, values);
    case "balanca":
      return balance(panel.campos, values);
    case "venn":
      return venn(panel.campos, values);
    case "relacao":
      return relation(panel.campos, values, pick, interactive);
    case "arvore":
      return tree(panel.campos, values);
    case "diagrama-de-pontos":
      return dotPlot(panel.campos, values, pick, interactive);
    default:
      return null;
  }
}

// The plane positions of a drawing's points, as its `pontos` give them.
export const drawingPoints = (campos, values) => pointsOf(campos.pontos, values);

// A plane position (a graph's coordinates, or a drawing's before fitting)
// as a place in the picture, or null. A drawing is fitted to its points at
// the values `drawnAt` (those it is drawn at).
function placeOf(panel, values, position, drawnAt = values) {
  if (position.some((part) => part === null || !Number.isFinite(part))) return null;
  if (panel.kind === "grafico") {
    const { sx, sy } = graphScale(panel.campos);
    return [sx(position[0]), sy(position[1])];
  }
  if (panel.kind === "desenho") return drawingFrame(panel.campos, drawnAt)?.place(position) ?? null;
  return null;
}

// The position in the picture of a control's handle at the values: the
// point it drags ("arrasta P"), the point at the coordinates it names
// ("arrasta (x, y)"), the point it carries along a function's graph ("leva
// um ponto pela curva n"), its value on an axis ("no eixo x") or the foot of
// its cursor ("num cursor"). Null when the control has no handle here. A
// drawing fitted to its points is placed as drawn at `drawnAt`: a handle
// moved is placed on the picture as it stands, before the drawing is fitted
// again (fitted to every value, the corner of a square would stay put).
export function handleAt(panel, control, values, drawnAt = values) {
  if (control.type !== "slider") return null;
  const value = values[control.name];
  if (control.drag?.point) {
    if (panel.kind === "grafico") {
      const found = pointsOf(panel.campos.pontos, values)[control.drag.point];
      return found ? placeOf(panel, values, found) : null;
    }
    if (panel.kind === "desenho") {
      const found = pointsOf(panel.campos.pontos, values)[control.drag.point];
      return found ? (drawingFrame(panel.campos, drawnAt)?.place(found) ?? null) : null;
    }
    return null;
  }
  if (control.drag?.at) return placeOf(panel, values, control.drag.at.map((part) => numberOf(part, values)), drawnAt);
  if (panel.kind !== "grafico") return null;
  if (control.curve) {
    const text = functionTexts(panel.campos)[control.curve - 1];
    if (text === undefined) return null;
    return placeOf(panel, values, [value, numberOf(text, { ...values, x: value })]);
  }
  if (control.axis === "y") return placeOf(panel, values, [0, value]);
  if (control.axis === "x") return placeOf(panel, values, [value, 0]);
  if (control.cursor) return placeOf(panel, values, [value, windowOf(panel.campos.janela).y[0]]);
  return null;
}

// The line of a cursor control across its graph's window, or null.
export function cursorOf(panel, control, values) {
  if (!control.cursor || panel.kind !== "grafico" || control.type !== "slider") return null;
  const win = windowOf(panel.campos.janela);
  const [bottom, top] = [placeOf(panel, values, [values[control.name], win.y[0]]), placeOf(panel, values, [values[control.name], win.y[1]])];
  return bottom && top ? { x1: bottom[0], y1: bottom[1], x2: top[0], y2: top[1] } : null;
}

// The control value (along its steps, at most 400 of them) whose handle lies
// nearest to (x, y), the others held at `values`.
function nearestAlong(panel, control, values, [x, y], handleOf) {
  const count = Math.max(1, Math.min(400, Math.round((control.max - control.min) / control.step)));
  let best = values[control.name];
  let distance = Infinity;
  for (let i = 0; i <= count; i += 1) {
    const value = control.min + ((control.max - control.min) * i) / count;
    const at = handleOf({ ...values, [control.name]: value });
    if (!at) continue;
    const d = Math.hypot(at[0] - x, at[1] - y);
    if (d < distance) {
      distance = d;
      best = value;
    }
  }
  return best;
}

export function valueNear(panel, control, values, at) {
  return nearestAlong(panel, control, values, at, (trial) => handleAt(panel, control, trial, values));
}

// The values a handle dragged to (x, y) sets: its own control's, and with
// "arrasta P com <other>" the other control's too (P then moves freely: the
// two values are searched in turn until they settle).
export function valuesNear(panel, control, values, at, controls = []) {
  const otherName = control.drag?.with;
  const other = otherName ? controls.find((entry) => entry.name === otherName && entry.type === "slider") : null;
  if (!other) return { [control.name]: valueNear(panel, control, values, at) };
  let trial = { ...values };
  const handleOf = (state) => handleAt(panel, control, state, values);
  for (let round = 0; round < 4; round += 1) {
    const before = [trial[control.name], trial[other.name]];
    trial = { ...trial, [control.name]: nearestAlong(panel, control, trial, at, handleOf) };
    trial = { ...trial, [other.name]: nearestAlong(panel, other, trial, at, handleOf) };
    if (before[0] === trial[control.name] && before[1] === trial[other.name]) break;
  }
  return { [control.name]: trial[control.name], [other.name]: trial[other.name] };
}

// The values a handle moved by the keyboard sets: one step of its control
// (or, with "arrasta P com <other>", of either control) in whichever
// direction carries the handle furthest the way of the arrow (dx, dy in
// the picture, y downwards). Null when no step moves it that way.
export function valuesStepped(panel, control, values, [dx, dy], controls = []) {
  const from = handleAt(panel, control, values);
  if (!from) return null;
  const other = control.drag?.with ? controls.find((entry) => entry.name === control.drag.with && entry.type === "slider") : null;
  let best = null;
  for (const moved of other ? [control, other] : [control]) {
    for (const sign of [1, -1]) {
      const value = Math.min(moved.max, Math.max(moved.min, Number((values[moved.name] + sign * moved.step).toFixed(10))));
      if (value === values[moved.name]) continue;
      const to = handleAt(panel, control, { ...values, [moved.name]: value }, values);
      if (!to) continue;
      const along = (to[0] - from[0]) * dx + (to[1] - from[1]) * dy;
      if (along > 1e-9 && (best === null || along > best.along)) best = { along, found: { [moved.name]: value } };
    }
  }
  return best?.found ?? null;
}
