// The shared logic of the function, construction and connected screens: the
// readers of the learner's typed lines, the construction tools and the
// records sent for them, the view bounds with pan and zoom, and the queue of
// drag previews. Pure apart from the queue's timers.

import { decimalText, notebookNotation, sourceNumber } from "../../frame/notation.js";
import { parseRational, rationalText } from "../rational.js";

export const DEFAULT_BOUNDS = { left: -6, right: 6, bottom: -4, top: 4 };
export const PREVIEW_GAP_MS = 34;

// "name = exact value" lines; { error } when a line has no "=". Only the
// first "=" divides: "a = b = 1" gives a the value "b = 1".
export function givenLines(text) {
  const givens = [];
  for (const raw of String(text ?? "").split("\n")) {
    const line = raw.trim();
    if (!line) continue;
    const at = line.indexOf("=");
    if (at <= 0) return { error: "given" };
    const name = line.slice(0, at).trim();
    const value = line.slice(at + 1).trim();
    if (!name || !value) return { error: "given" };
    givens.push({ symbolId: name, value });
  }
  return { givens };
}

// "theta: R" lines: a name and a domain ("R" when absent). A parameter that
// already exists keeps its id.
export function parameterLines(text, existing = []) {
  const parameters = [];
  for (const raw of String(text ?? "").split("\n")) {
    const line = raw.trim();
    if (!line) continue;
    const at = line.indexOf(":");
    const name = (at < 0 ? line : line.slice(0, at)).trim();
    const domain = (at < 0 ? "" : line.slice(at + 1)).trim() || "R";
    if (!name) return { error: "parameter" };
    const known = existing.find((p) => p.name === name);
    parameters.push(known?.id ? { id: known.id, name, domain } : { name, domain });
  }
  return { parameters };
}

// The text of saved parameters for the editor.
export function parameterText(parameters = []) {
  return parameters.map((p) => `${p.name}: ${domainText(p.domain)}`).join("\n");
}

function domainText(domain) {
  if (typeof domain === "string") return domain;
  return domain?.notation || domain?.text || "R";
}

// The seventeen construction tools: each field's name and type ("number",
// "point", "line", "circle", "function", "figure", "vector", "branch").
export const TOOLS = {
  freePoint: [["x", "number"], ["y", "number"]],
  vector: [["first", "point"], ["second", "point"]],
  midpoint: [["first", "point"], ["second", "point"]],
  line: [["first", "point"], ["second", "point"]],
  segment: [["first", "point"], ["second", "point"]],
  circle: [["centre", "point"], ["radius", "number"]],
  pointOnCircle: [["circle", "circle"], ["angle", "number"]],
  pointOnFunction: [["function", "function"], ["input", "number"]],
  functionCurve: [["function", "function"]],
  parallel: [["line", "line"], ["point", "point"]],
  perpendicular: [["line", "line"], ["point", "point"]],
  projection: [["point", "point"], ["line", "line"]],
  intersection: [["first", "figure"], ["second", "figure"], ["branch", "branch"]],
  translation: [["object", "figure"], ["vector", "vector"]],
  rotation: [["object", "figure"], ["centre", "point"], ["angle", "number"]],
  reflection: [["object", "figure"], ["line", "line"]],
  dilation: [["object", "figure"], ["centre", "point"], ["factor", "number"]],
};
export const TOOL_KINDS = Object.keys(TOOLS);
export const BRANCHES = ["lower", "upper", "left", "right"];
const POINT_KINDS = new Set(["freePoint", "midpoint", "pointOnCircle", "pointOnFunction", "projection", "intersection"]);
const LINE_KINDS = new Set(["line", "segment", "parallel", "perpendicular"]);

// The type an object of `kind` has, for the choices of a reference field.
export function objectType(kind) {
  if (POINT_KINDS.has(kind)) return "point";
  if (LINE_KINDS.has(kind)) return "line";
  if (kind === "circle") return "circle";
  if (kind === "vector") return "vector";
  return "figure";
}

// Whether an earlier object of `kind` may fill a field of `type`.
export function fits(type, kind) {
  if (type === "figure") return kind !== "vector";
  return objectType(kind) === type;
}

// A blank editor row for `kind`.
export function blankObject(kind, n) {
  const fields = {};
  for (const [name, type] of TOOLS[kind]) fields[name] = type === "branch" ? "" : "";
  return { id: null, kind, label: "", fields, n };
}

// The object record sent for an editor row.
export function objectRecord(row, id) {
  const constructor = { kind: row.kind };
  for (const [name, type] of TOOLS[row.kind]) {
    constructor[name] = String(row.fields[name] ?? "").trim();
  }
  return { id, label: row.label.trim(), constructor };
}

// An editor row for a saved object.
export function rowOf(object) {
  const c = object.constructor || {};
  const kind = c.kind in TOOLS ? c.kind : "freePoint";
  const fields = {};
  for (const [name, type] of TOOLS[kind]) fields[name] = type === "number" ? (typeof c[name] === "object" && c[name] !== null ? exprSource(c[name]) ?? exprText(c[name]) : exprText(c[name])) : c[name] ?? "";
  return { id: object.id, kind, label: object.label ?? "", fields };
}

// An exact expression in its JSON form written back as text for editing.
export function exprText(value) {
  if (value === null || value === undefined) return "";
  if (typeof value === "string" || typeof value === "number") return String(value);
  if (value.kind === "rational" && value.value) {
    const { numerator, denominator } = value.value;
    return denominator === "1" ? numerator : `${numerator}/${denominator}`;
  }
  if (value.kind === "symbol") return String(value.name ?? value.id ?? "").split(":").pop();
  if (value.notation) return value.notation;
  return "";
}

// What is missing from an editor row before it may be added: "label" or the
// first empty field.
export function rowFault(row) {
  if (!row.label.trim()) return "label";
  for (const [name, type] of TOOLS[row.kind]) if (type !== "branch" && !String(row.fields[name] ?? "").trim()) return name;
  return null;
}

// ---- view bounds -------------------------------------------------------

// The graph's sampling takes finite bounds within ±10¹², each pair increasing.
export const BOUND_LIMIT = 1e12;
export const BOUND_KEYS = ["left", "right", "bottom", "top"];

export function validBounds(b) {
  return Boolean(b) && BOUND_KEYS.every((k) => Number.isFinite(b[k]) && Math.abs(b[k]) <= BOUND_LIMIT) && b.left < b.right && b.bottom < b.top;
}

const DECIMAL = /^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:e[+-]?[0-9]+)?$/i;

// The four bounds as typed, read in the notebook's notation ("-2,5" is −2.5
// where the decimal mark is a comma): { bounds } when the plot can use them,
// else { faults } naming, per field, why not: "empty", "number" (not a number
// in this notation), "limit" (not finite, or beyond the plot's `limit`: a
// graph's ±10¹² unless its caller says otherwise) or "order" (Right not above
// Left, Top not above Bottom; the upper field carries it).
export function readBounds(texts, row = notebookNotation(), limit = BOUND_LIMIT) {
  const faults = {};
  const values = {};
  for (const k of BOUND_KEYS) {
    const typed = String(texts?.[k] ?? "").trim().replace(/\u2212/g, "-");
    if (!typed) {
      faults[k] = "empty";
      continue;
    }
    const source = sourceNumber(typed, row);
    if (!DECIMAL.test(source)) faults[k] = "number";
    else if (!(Math.abs(Number(source)) <= limit)) faults[k] = "limit";
    else values[k] = Number(source);
  }
  for (const [low, high] of [["left", "right"], ["bottom", "top"]]) {
    if (!faults[low] && !faults[high] && !(values[low] < values[high])) faults[high] = "order";
  }
  return Object.keys(faults).length ? { faults, values } : { bounds: values };
}

// The bounds a reading leaves the view: all four when they can be used; else
// each pair (Left and Right, Bottom and Top) that has no fault, the other
// pair as it was.
export function keptBounds(read, current) {
  if (read.bounds) return read.bounds;
  const next = { ...current };
  for (const [low, high] of [["left", "right"], ["bottom", "top"]]) {
    if (!read.faults[low] && !read.faults[high]) Object.assign(next, { [low]: read.values[low], [high]: read.values[high] });
  }
  return next;
}

// A bound as its field shows it, in the notebook's notation: the value with
// no float residue ("0.30000000000000004" is 0.3).
export function boundText(value, row = notebookNotation()) {
  return decimalText(String(Number(Number(value).toPrecision(9))), row);
}

export const boundsArray = (b) => [b.left, b.right, b.bottom, b.top];

// Bounds moved by a fraction of their width and height.
export function panned(b, dx, dy) {
  const w = b.right - b.left;
  const h = b.top - b.bottom;
  return { left: b.left + dx * w, right: b.right + dx * w, bottom: b.bottom + dy * h, top: b.top + dy * h };
}

// Bounds scaled about their centre (factor < 1 zooms in).
export function zoomed(b, factor) {
  const cx = (b.left + b.right) / 2;
  const cy = (b.bottom + b.top) / 2;
  const hw = ((b.right - b.left) / 2) * factor;
  const hh = ((b.top - b.bottom) / 2) * factor;
  return { left: cx - hw, right: cx + hw, bottom: cy - hh, top: cy + hh };
}

// Bounds widened so that x and y have one scale in a `width` × `height` box.
export function equalScale(b, width, height) {
  const w = b.right - b.left;
  const h = b.top - b.bottom;
  const per = Math.max(w / width, h / height);
  const cx = (b.left + b.right) / 2;
  const cy = (b.bottom + b.top) / 2;
  return { left: cx - (per * width) / 2, right: cx + (per * width) / 2, bottom: cy - (per * height) / 2, top: cy + (per * height) / 2 };
}

// The exact value a dragged coordinate is given: the nearest hundredth, as a
// reduced fraction ("3/2", "-7/100", "2").
export function dragValue(n) {
  let numerator = Math.round(n * 100);
  let denominator = 100;
  const gcd = (a, b) => (b ? gcd(b, a % b) : Math.abs(a));
  const g = gcd(numerator, denominator) || 1;
  numerator /= g;
  denominator /= g;
  if (Object.is(numerator, -0)) numerator = 0;
  return denominator === 1 ? String(numerator) : `${numerator}/${denominator}`;
}

// The input values a drag of free point `object` to (x, y) proposes: a
// coordinate written as a bare construction parameter moves that parameter
// (the point keeps to its parameter's path); a point with no such coordinate
// moves freely.
export function dragValues(object, parameterIds, x, y) {
  const c = object?.constructor || {};
  const bound = (e) => {
    const id = e && typeof e === "object" && e.kind === "symbol" ? e.id ?? e.name : null;
    return id && parameterIds.has(id) ? id : null;
  };
  const bx = bound(c.x);
  const by = bound(c.y);
  if (bx || by) return { ...(bx ? { [bx]: dragValue(x) } : {}), ...(by ? { [by]: dragValue(y) } : {}) };
  return { [`@object:${object.id}:x`]: dragValue(x), [`@object:${object.id}:y`]: dragValue(y) };
}

// ---- drag previews -----------------------------------------------------

// The previews of one drag: every change is queued; at most one request is in
// flight and the next begins no sooner than PREVIEW_GAP_MS after the previous
// one began, carrying the latest values and an increasing generation. Only
// the answer of the latest generation sent is handed to `onAnswer`.
export class PreviewQueue {
  constructor({ send, onAnswer, onError = () => {}, now = () => Date.now(), setTimeout: later = (fn, ms) => globalThis.setTimeout(fn, ms), clearTimeout: stop = (id) => globalThis.clearTimeout(id) }) {
    Object.assign(this, { send, onAnswer, onError, now, later, stop });
    this.generation = 0;
    this.inFlight = false;
    this.lastStart = -Infinity;
    this.pending = null;
    this.timer = null;
    this.closed = false;
  }

  push(values) {
    if (this.closed) return;
    this.pending = values;
    this.pump();
  }

  pump() {
    if (this.closed || this.inFlight || this.pending === null || this.timer !== null) return;
    const wait = this.lastStart + PREVIEW_GAP_MS - this.now();
    if (wait > 0) {
      this.timer = this.later(() => {
        this.timer = null;
        this.pump();
      }, wait);
      return;
    }
    const values = this.pending;
    this.pending = null;
    this.inFlight = true;
    this.lastStart = this.now();
    const generation = ++this.generation;
    Promise.resolve()
      .then(() => this.send(values, generation))
      .then(
        (answer) => {
          if (!this.closed && generation === this.generation) this.onAnswer(answer, generation);
        },
        (error) => {
          if (!this.closed && generation === this.generation) this.onError(error);
        },
      )
      .finally(() => {
        this.inFlight = false;
        this.pump();
      });
  }

  // Ends the drag: nothing queued is sent and no later answer is drawn.
  close() {
    this.closed = true;
    this.pending = null;
    if (this.timer !== null) this.stop(this.timer);
    this.timer = null;
  }
}

// ---- shown values ------------------------------------------------------

const rationalPart = (v) => {
  if (!v) return "";
  if (v.denominator === "1" || v.denominator === undefined) return String(v.numerator ?? "");
  const negative = String(v.numerator).startsWith("-");
  return `${negative ? "-" : ""}\\frac{${negative ? String(v.numerator).slice(1) : v.numerator}}{${v.denominator}}`;
};

// LaTeX of an exact expression in its JSON form, as far as it can be read;
// a rational, a symbol (its name), sums, products, powers and calls.
export function exprLatex(e) {
  if (e === null || e === undefined) return "";
  if (typeof e === "number") return String(Math.round(e * 1e6) / 1e6);
  if (typeof e === "string") return e;
  if (e.latex) return e.latex;
  if (e.notation) return e.notation;
  switch (e.kind) {
    case "rational":
      return rationalPart(e.value);
    case "symbol":
      return String(e.name ?? e.id ?? "").split(":").pop();
    case "constant":
      return e.name === "pi" ? "\\pi" : String(e.name ?? "");
    case "add":
    case "plus":
      return (e.terms || [e.left, e.right]).map(exprLatex).join(" + ").replace(/\+ -/g, "- ");
    case "multiply":
    case "times":
      return (e.factors || [e.left, e.right]).map(exprLatex).join(" \\cdot ");
    case "negative":
    case "negate":
      return `-${exprLatex(e.value ?? e.argument)}`;
    case "power":
    case "pow":
    case "integerPower":
    case "positiveRealPower":
      return `{${exprLatex(e.base)}}^{${exprLatex(e.exponent)}}`;
    case "divide":
      return `\\frac{${exprLatex(e.left)}}{${exprLatex(e.right)}}`;
    case "pi":
      return "\\pi";
    case "e":
      return "e";
    case "elementaryCall":
    case "functionCall":
      return `\\operatorname{${symbolName(e.function)}}\\left(${exprLatex(e.argument)}\\right)`;
    default:
      if (e.exact) return exprLatex(e.exact);
      if (e.value && typeof e.value === "object") return exprLatex(e.value);
      return "";
  }
}

// LaTeX of a real domain: its intervals joined by ∪, without its excluded
// points; ℝ for the whole line, ∅ for none.
export function domainLatex(domain) {
  if (!domain) return "";
  if (typeof domain === "string") return domain;
  const intervals = domain.intervals || [];
  if (intervals.length === 0) return "\\varnothing";
  const parts = intervals.map((i) => {
    if (i.lower === null && i.upper === null) return "\\mathbb{R}";
    const lower = i.lower === null || i.lower === undefined ? "-\\infty" : exprLatex(i.lower);
    const upper = i.upper === null || i.upper === undefined ? "\\infty" : exprLatex(i.upper);
    return `${i.lowerClosed && i.lower !== null ? "[" : "("}${lower}, ${upper}${i.upperClosed && i.upper !== null ? "]" : ")"}`;
  });
  const excluded = (domain.excludedPoints || []).map(exprLatex).filter(Boolean);
  return excluded.length ? `${parts.join(" \\cup ")} \\setminus \\{${excluded.join(", ")}\\}` : parts.join(" \\cup ");
}

// LaTeX of a value record ({ exact, latex, approximation }) or null.
export function valueLatex(record) {
  if (!record) return null;
  if (record.latex) return record.latex;
  if (record.exact) return exprLatex(record.exact);
  if (Number.isFinite(record.approximation)) return `\\approx ${exprLatex(record.approximation)}`;
  return null;
}

// A figure's drawing coordinates: a point {x, y}, else null.
export function pointOf(figure) {
  if (!figure) return null;
  const p = figure.point && typeof figure.point === "object" ? figure.point : figure;
  return Number.isFinite(p.x) && Number.isFinite(p.y) ? { x: p.x, y: p.y } : null;
}

// The plain name of a symbol id ("scope:x" → "x").
export const symbolName = (id) => String(id ?? "").split(":").pop();

// A function body in its JSON form written back as text the service reads,
// the bound input written by its name; null when some part has no such text.
export function exprSource(e, names = {}) {
  if (e === null || e === undefined) return null;
  if (typeof e === "number") return String(e);
  const wrap = (x) => {
    const text = exprSource(x, names);
    return text === null ? null : /^[A-Za-z0-9_.]+$/.test(text) ? text : `(${text})`;
  };
  // Operands are bracketed unless the operator binds less tightly than them.
  const tight = { add: 1, negate: 1, multiply: 2, divide: 2 };
  const side = (x, level) => (tight[x?.kind] !== undefined && tight[x.kind] <= level ? wrap(x) : level === 0 ? exprSource(x, names) : tight[x?.kind] ? wrap(x) : exprSource(x, names));
  const both = (op) => {
    const level = op === "+" ? 0 : 1;
    const left = op === "+" ? exprSource(e.left, names) : side(e.left, level);
    const right = op === "+" ? (e.right?.kind === "negate" ? wrap(e.right) : exprSource(e.right, names)) : side(e.right, op === "/" ? 2 : level);
    return left === null || right === null ? null : `${left} ${op} ${right}`;
  };
  switch (e.kind) {
    case "rational": {
      const v = e.value || {};
      return v.denominator === "1" ? String(v.numerator) : `${v.numerator}/${v.denominator}`;
    }
    case "pi":
      return "pi";
    case "e":
      return "e";
    case "symbol":
      return names[e.id] ?? symbolName(e.id);
    case "negate": {
      const value = wrap(e.value);
      return value === null ? null : `-${value}`;
    }
    case "add":
      return both("+");
    case "multiply":
      return both("*");
    case "divide":
      return both("/");
    case "integerPower":
    case "positiveRealPower": {
      const base = wrap(e.base);
      const exponent = wrap(e.exponent);
      return base === null || exponent === null ? null : `${base}^${exponent}`;
    }
    case "elementaryCall":
    case "functionCall": {
      const argument = exprSource(e.argument, names);
      return argument === null ? null : `${symbolName(e.function)}(${argument})`;
    }
    default:
      return null;
  }
}

// A real domain in its JSON form written as domain text ("R", "[0, 1];[2, 3]",
// "(-inf, 0)"); null when it has exclusions that text cannot carry here.
export function domainSource(domain) {
  if (!domain || typeof domain !== "object") return typeof domain === "string" ? domain : null;
  if ((domain.excludedPoints || []).length || (domain.periodicExclusions || []).length) return null;
  const intervals = domain.intervals || [];
  if (intervals.length === 1 && intervals[0].lower === null && intervals[0].upper === null) return "R";
  const parts = [];
  for (const i of intervals) {
    const lower = i.lower === null ? "-inf" : exprSource(i.lower);
    const upper = i.upper === null ? "inf" : exprSource(i.upper);
    if (lower === null || upper === null) return null;
    parts.push(`${i.lowerClosed && i.lower !== null ? "[" : "("}${lower}, ${upper}${i.upperClosed && i.upper !== null ? "]" : ")"}`);
  }
  return parts.length ? parts.join(";") : null;
}

// A construction input as its editor shows it: exact text, or a measured value
// with its absolute precision, both as plain rational text.
export function inputEntry(value) {
  if (value && typeof value === "object" && value.kind === "approximate") {
    return { mode: "measured", text: rationalText(value.value), precision: rationalText(value.precision) };
  }
  if (value === null || value === undefined) return { mode: "exact", text: "", precision: "" };
  const text = typeof value === "string" ? value : exprSource(value);
  return { mode: "exact", text: text ?? valueLatex({ exact: value }) ?? "", precision: "" };
}

// The value an input editor sends: exact text (null when empty), or a measured
// value {kind "approximate", value, precision} read as rationals; a measured
// value needs a rational nominal value and a positive rational precision.
export function inputPayload(entry, messages) {
  const text = String(entry?.text ?? "").trim();
  if (entry?.mode !== "measured") return { value: text ? text : null };
  if (!text) return { value: null };
  // A decimal comma reads as a decimal point.
  const decimal = (t) => t.replace(/^([+-]?\d*),(\d+)$/, "$1.$2");
  const nominal = parseRational(decimal(text));
  if (nominal.error) return { error: messages.measuredMalformed };
  const precision = parseRational(decimal(String(entry.precision ?? "").trim()));
  if (precision.error || precision.value.numerator.startsWith("-") || precision.value.numerator === "0") return { error: messages.precisionMalformed };
  return { value: { kind: "approximate", value: nominal.value, precision: precision.value } };
}
