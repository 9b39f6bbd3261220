// What a panel draws, worked out from its fields at the current values:
// plain shapes in the panel's own coordinates (a 320 × 240 picture), so that
// the component only paints them and the tests can read them.
import { dotPlotOf, relationOf, shortNumber, treeOf, vennOf } from "./diagrams.js";
import { evaluate } from "./expressions.js";
import { tableLit } from "./interactions.js";
import { fieldItems, fill, splitTop } from "./notation.js";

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

// The style words of a stroke.
function styleOf(words) {
  const style = { colour: "var(--ink)", dash: null, width: 2, fill: false, arrow: false };
  for (const word of words) {
    if (COLOURS[word]) style.colour = COLOURS[word];
    else if (word === "tracejado") style.dash = "6 4";
    else if (word === "pontilhado") style.dash = "2 3";
    else if (word === "grosso") style.width = 3.5;
    else if (word === "fino") style.width = 1;
    else if (word === "cheio") style.fill = true;
    else if (word === "seta" || word === "fim-seta") style.arrow = true;
  }
  return style;
}

const numberOf = (text, values) => {
  const value = evaluate(text, values);
  return typeof value === "number" ? value : null;
};

// "A(x, y), B(…)": the named points at the values.
export function pointsOf(text, values) {
  const points = {};
  for (const item of splitTop(text, ", ")) {
    const match = /^([A-Z][0-9']?)\s*\((.*)\)$/s.exec(item);
    if (!match) continue;
    const [x, y] = splitTop(match[2], ",").map((part) => numberOf(part, values));
    if (x !== null && y !== null && x !== undefined && y !== undefined) points[match[1]] = [x, y];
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

const scaleOf = (win) => ({
  sx: (x) => PAD + ((x - win.x[0]) / (win.x[1] - win.x[0])) * (WIDTH - 2 * PAD),
  sy: (y) => HEIGHT - PAD - ((y - win.y[0]) / (win.y[1] - win.y[0])) * (HEIGHT - 2 * PAD),
});

const path = (pairs) =>
  pairs
    .map(([x, y], i) => `${i === 0 || pairs[i - 1] === null ? "M" : "L"}${x.toFixed(1)} ${y.toFixed(1)}`)
    .join(" ");

// A graph: axes in its window, its functions, curves and points.
function graph(campos, values) {
  const win = windowOf(campos.janela);
  const { sx, sy } = scaleOf(win);
  const shapes = [];
  shapes.push({ type: "line", x1: sx(win.x[0]), y1: sy(0), x2: sx(win.x[1]), y2: sy(0), colour: "var(--muted)", width: 1 });
  shapes.push({ type: "line", x1: sx(0), y1: sy(win.y[0]), x2: sx(0), y2: sy(win.y[1]), colour: "var(--muted)", width: 1 });
  const inside = (y) => y >= win.y[0] - (win.y[1] - win.y[0]) && y <= win.y[1] + (win.y[1] - win.y[0]);
  splitTop(campos.funcoes, ";").forEach((text, n) => {
    const pairs = [];
    for (let i = 0; i <= 160; i += 1) {
      const x = win.x[0] + ((win.x[1] - win.x[0]) * i) / 160;
      const y = numberOf(text, { ...values, x });
      pairs.push(y === null || !inside(y) ? null : [sx(x), sy(y)]);
    }
    const d = pairs.map((pair, i) => (pair === null ? "" : `${i === 0 || pairs[i - 1] === null ? "M" : "L"}${pair[0].toFixed(1)} ${pair[1].toFixed(1)}`)).join(" ");
    shapes.push({ type: "path", d, colour: SERIES[n % SERIES.length], width: 2.5, name: `f${n + 1}` });
  });
  splitTop(campos.curvas, ";").forEach((text, n) => {
    const list = evaluate(text, values);
    if (!Array.isArray(list)) return;
    shapes.push({ type: "path", d: path(list.map(([x, y]) => [sx(x), sy(y)])), colour: SERIES[(n + 1) % SERIES.length], width: 2 });
  });
  for (const [name, [x, y]] of Object.entries(pointsOf(campos.pontos, values))) {
    shapes.push({ type: "point", name, x: sx(x), y: sy(y), colour: "var(--mark-wrong)", label: true });
  }
  return shapes;
}

// Where a drawing's points go in the picture: all of them fitted, centred,
// at one scale. Answers the points and the mapping of a plane position.
function drawingFrame(campos, values) {
  const points = pointsOf(campos.pontos, values);
  const xs = Object.values(points).map((p) => p[0]);
  const ys = Object.values(points).map((p) => p[1]);
  if (xs.length === 0) return null;
  const span = Math.max(Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys), 1e-9);
  const scale = Math.min((WIDTH - 2 * PAD) / span, (HEIGHT - 2 * PAD) / span);
  const cx = (Math.max(...xs) + Math.min(...xs)) / 2;
  const cy = (Math.max(...ys) + Math.min(...ys)) / 2;
  const place = ([x, y]) => [WIDTH / 2 + (x - cx) * scale, HEIGHT / 2 - (y - cy) * scale];
  return { points, place, at: (name) => (points[name] ? place(points[name]) : null) };
}

// A plane drawing: its points fitted into the picture and its strokes. A
// learner's pick adds the path traced (`path`, point names in order) or the
// polygon of the points chosen (`chosen`, complete once `wanted` are).
function drawing(campos, values, pick = null) {
  const frame = drawingFrame(campos, values);
  if (!frame) return [];
  const { points, at } = frame;
  const names = (text) => [...String(text).matchAll(/[A-Z][0-9']?/g)].map((match) => match[0]);
  const shapes = [];
  for (const stroke of splitTop(campos.tracos, ";")) {
    const [what, letters, ...words] = stroke.split(/\s+/);
    const style = styleOf(words);
    const ends = names(letters ?? "").map(at);
    if (ends.some((end) => end === null)) continue;
    if ((what === "segmento" || what === "seta") && ends.length === 2) {
      shapes.push({ type: "line", x1: ends[0][0], y1: ends[0][1], x2: ends[1][0], y2: ends[1][1], ...style, arrow: style.arrow || what === "seta" });
    } else if (what === "reta" && ends.length === 2) {
      const [dx, dy] = [ends[1][0] - ends[0][0], ends[1][1] - ends[0][1]];
      const far = 1000 / Math.max(Math.hypot(dx, dy), 1e-9);
      shapes.push({ type: "line", x1: ends[0][0] - dx * far, y1: ends[0][1] - dy * far, x2: ends[0][0] + dx * far, y2: ends[0][1] + dy * far, ...style });
    } else if (what === "circulo" && ends.length === 2) {
      shapes.push({ type: "circle", x: ends[0][0], y: ends[0][1], r: Math.hypot(ends[1][0] - ends[0][0], ends[1][1] - ends[0][1]), ...style, fill: false });
    } else if ((what === "poligono" || what === "triangulo") && ends.length >= 3) {
      shapes.push({ type: "path", d: `${path(ends)} Z`, ...style });
    } else if (what === "angulo" && ends.length === 3) {
      const [p, v, q] = ends;
      const r = 22;
      const a1 = Math.atan2(p[1] - v[1], p[0] - v[0]);
      const a2 = Math.atan2(q[1] - v[1], q[0] - v[0]);
      const start = [v[0] + r * Math.cos(a1), v[1] + r * Math.sin(a1)];
      const end = [v[0] + r * Math.cos(a2), v[1] + r * Math.sin(a2)];
      let sweep = a2 - a1;
      while (sweep <= -Math.PI) sweep += 2 * Math.PI;
      while (sweep > Math.PI) sweep -= 2 * Math.PI;
      const d = `M${v[0].toFixed(1)} ${v[1].toFixed(1)} L${start[0].toFixed(1)} ${start[1].toFixed(1)} A${r} ${r} 0 0 ${sweep > 0 ? 1 : 0} ${end[0].toFixed(1)} ${end[1].toFixed(1)} Z`;
      shapes.push({ type: "path", d, ...style, width: 1 });
    }
  }
  // What the learner traced or chose, over the drawing's own strokes.
  const traced = (pick?.path ?? []).map(at).filter(Boolean);
  if (traced.length > 1) shapes.push({ type: "path", d: path(traced), colour: "var(--ochre)", width: 3.5, name: "caminho" });
  const chosen = (pick?.chosen ?? []).filter((name) => points[name]);
  if (pick?.wanted && chosen.length === pick.wanted) shapes.push({ type: "path", d: `${path(chosen.map(at))} Z`, colour: "var(--ochre)", width: 2.5, fill: true, name: "escolhidos" });
  const picked = new Set([...(pick?.path ?? []), ...chosen]);
  const labelled = String(campos.nomes ?? "sim").trim() !== "não";
  for (const name of Object.keys(points)) {
    shapes.push({ type: "point", name, x: at(name)[0], y: at(name)[1], colour: picked.has(name) ? "var(--ochre)" : "var(--ink)", label: labelled, lit: picked.has(name) });
  }
  return shapes;
}

// "0 a 0.14 de 0.02 em 0.02": the bottom and top of a scale.
function scaleRange(text) {
  const match = /^(.+?) a (.+?)(?: de .*)?$/.exec(String(text ?? "").replace("%", "").trim());
  const low = match ? numberOf(match[1], {}) : null;
  const high = match ? numberOf(match[2], {}) : null;
  return low !== null && high !== null && high > low ? [low, high] : null;
}

// Bars: "x y; …" pairs, or a series that evaluates to [x, y] points.
function bars(campos, values) {
  let pairs = fieldItems(fill(campos.barras, values)).map((parts) => {
    const words = parts.join(", ").split(/\s+/);
    return [words.slice(0, -1).join(" "), numberOf(words[words.length - 1], values)];
  });
  if (campos.series) {
    const list = evaluate(campos.series, values);
    if (Array.isArray(list)) pairs = list.map(([x, y]) => [String(x), y]);
  }
  pairs = pairs.filter(([, y]) => y !== null);
  if (pairs.length === 0) return [];
  const [low, high] = scaleRange(campos.escala) ?? [0, Math.max(...pairs.map(([, y]) => y), 1)];
  const room = (WIDTH - 2 * PAD) / pairs.length;
  const height = (y) => ((Math.min(Math.max(y, low), high) - low) / (high - low)) * (HEIGHT - 2 * PAD);
  const lit = new Set(splitTop(fill(campos.acesas, values), ";"));
  return pairs.map(([label, y], i) => ({
    type: "rect",
    x: PAD + i * room + room * 0.15,
    y: HEIGHT - PAD - height(y),
    w: room * 0.7,
    h: height(y),
    colour: lit.has(label) ? "var(--ochre)" : "var(--green)",
    label,
  }));
}

// A pie: "label value; …".
function pie(campos, values) {
  const sectors = fieldItems(fill(campos.setores, values))
    .map((parts) => {
      const words = parts.join(", ").split(/\s+/);
      return [words.slice(0, -1).join(" "), numberOf(words[words.length - 1], values)];
    })
    .filter(([, value]) => value !== null && value > 0);
  const total = sectors.reduce((sum, [, value]) => sum + value, 0);
  if (total <= 0) return [];
  const [cx, cy, r] = [WIDTH / 2, HEIGHT / 2, HEIGHT / 2 - PAD];
  let angle = -Math.PI / 2;
  return sectors.map(([label, value], i) => {
    const sweep = (2 * Math.PI * value) / total;
    const from = [cx + r * Math.cos(angle), cy + r * Math.sin(angle)];
    angle += sweep;
    const to = [cx + r * Math.cos(angle), cy + r * Math.sin(angle)];
    const d = `M${cx} ${cy} L${from[0].toFixed(1)} ${from[1].toFixed(1)} A${r} ${r} 0 ${sweep > Math.PI ? 1 : 0} 1 ${to[0].toFixed(1)} ${to[1].toFixed(1)} Z`;
    return { type: "path", d, fill: true, colour: SERIES[i % SERIES.length], label, share: value / total };
  });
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

function balance(campos, values) {
  const { tilt } = balanceOf(campos, values);
  const rad = (tilt * Math.PI) / 180;
  const [cx, cy, arm] = [WIDTH / 2, 90, 110];
  const ends = [-1, 1].map((side) => [cx + side * arm * Math.cos(rad), cy + side * arm * Math.sin(rad)]);
  return [
    { type: "path", d: `M${cx} ${cy} L${cx - 30} ${HEIGHT - PAD} L${cx + 30} ${HEIGHT - PAD} Z`, colour: "var(--muted)", fill: true },
    { type: "line", x1: ends[0][0], y1: ends[0][1], x2: ends[1][0], y2: ends[1][1], colour: "var(--ink)", width: 4, name: "travessao" },
    ...ends.map(([x, y]) => ({ type: "rect", x: x - 36, y: y + 16, w: 72, h: 8, colour: "var(--ochre)" })),
  ];
}

// The cells of a table: rows of "a | b | c; …", lit cells "row,column; …",
// or those of the learner's pick (a row or a cell chosen).
export function tableOf(campos, values, pick = null) {
  const rows = splitTop(fill(campos.linhas, values), ";").map((row) => row.split("|").map((cell) => cell.trim()));
  const lit = tableLit(pick, rows) ?? new Set(splitTop(fill(campos.acesas, values), ";").map((cell) => cell.replace(/\s+/g, "")));
  return rows.map((cells, r) => cells.map((text, c) => ({ text, lit: lit.has(`${r + 1},${c + 1}`), head: (r === 0 && campos.cabeca) || (c === 0 && campos.cabeca === "ambas") })));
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
// learner did with the panel's interaction, if it has one.
export function shapesOf(panel, values, pick = null) {
  const interactive = (panel.interactions ?? []).length > 0;
  switch (panel.kind) {
    case "grafico":
      return graph(panel.campos, values);
    case "desenho":
      return drawing(panel.campos, values, pick).map((shape) => (interactive && shape.type === "point" ? { ...shape, pick: { point: shape.name, text: shape.name } } : shape));
    case "barras":
    case "histograma":
      return bars(panel.campos, values);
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
// as a place in the picture, or null.
function placeOf(panel, values, position) {
  if (position.some((part) => part === null || !Number.isFinite(part))) return null;
  if (panel.kind === "grafico") {
    const { sx, sy } = scaleOf(windowOf(panel.campos.janela));
    return [sx(position[0]), sy(position[1])];
  }
  if (panel.kind === "desenho") return drawingFrame(panel.campos, values)?.place(position) ?? null;
  return null;
}

// The position in the picture of a control's handle at the values: the
// point it drags ("arrasta P"), the point at the coordinates it names
// ("arrasta (x, y)"), the point it carries along a function's graph ("leva
// um ponto pela curva n"), its value on an axis ("no eixo x") or the foot of
// its cursor ("num cursor"). Null when the control has no handle here.
export function handleAt(panel, control, values) {
  if (control.type !== "slider") return null;
  const value = values[control.name];
  if (control.drag?.point) {
    if (panel.kind === "grafico") {
      const found = pointsOf(panel.campos.pontos, values)[control.drag.point];
      return found ? placeOf(panel, values, found) : null;
    }
    if (panel.kind === "desenho") return drawingFrame(panel.campos, values)?.at(control.drag.point) ?? null;
    return null;
  }
  if (control.drag?.at) return placeOf(panel, values, control.drag.at.map((part) => numberOf(part, values)));
  if (panel.kind !== "grafico") return null;
  if (control.curve) {
    const text = splitTop(panel.campos.funcoes, ";")[control.curve - 1];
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
  return nearestAlong(panel, control, values, at, (trial) => handleAt(panel, control, trial));
}

// The values a handle dragged to (x, y) sets: its own control's, and with
// "arrasta P com <other>" the other control's too (P then moves freely: the
// two values are searched in turn until they settle).
export function valuesNear(panel, control, values, at, controls = []) {
  const otherName = control.drag?.with;
  const other = otherName ? controls.find((entry) => entry.name === otherName && entry.type === "slider") : null;
  if (!other) return { [control.name]: valueNear(panel, control, values, at) };
  let trial = { ...values };
  const handleOf = (state) => handleAt(panel, control, state);
  for (let round = 0; round < 4; round += 1) {
    const before = [trial[control.name], trial[other.name]];
    trial = { ...trial, [control.name]: nearestAlong(panel, control, trial, at, handleOf) };
    trial = { ...trial, [other.name]: nearestAlong(panel, other, trial, at, handleOf) };
    if (before[0] === trial[control.name] && before[1] === trial[other.name]) break;
  }
  return { [control.name]: trial[control.name], [other.name]: trial[other.name] };
}
