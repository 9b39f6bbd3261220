// The expressions of live figures: school notation with a decimal point or
// comma, π and e, the usual functions and the seeded random walks the
// simulation figures draw. Evaluation never throws: a missing or non-finite
// value is `null`, and the piece it stands in is then written as "—".
//
// Values are numbers, texts (a quoted text picked by `escolhe`), or, for the
// walks and distributions, lists of [x, y] points that only drawings use.
import { mulberry32 } from "../tools/numerics.js";

// The most function calls one text may make and how deep they may nest.
export const MOST_CALLS = 50;
export const MOST_NESTING = 12;
// The longest walk, and how many walks are kept.
export const MOST_STEPS = 1_000_000;
export const KEPT_WALKS = 200;

const walks = new Map();

// Where a graph panel's values carry the texts of its functions, so that its
// other fields can call them as "f1(x)", "f2(3)", ….
export const GRAPH_FUNCTIONS = Symbol("funcoes");

// The ±1 walk of a seed: its values after 0, 1, …, n steps. The state starts
// at trunc(s)·2654435761 + 2654435769 (taken on 32 bits) and each draw of a
// Mulberry32 step below one half is a step up.
export function walkOf(seed, length) {
  if (!Number.isFinite(seed) || !Number.isFinite(length)) return null;
  const n = Math.trunc(length);
  if (n < 0 || n > MOST_STEPS) return null;
  const key = `${Math.trunc(seed)}|${n}`;
  const kept = walks.get(key);
  if (kept) return kept;
  const start = (BigInt(Math.trunc(seed)) * 2654435761n + 2654435769n) % 4294967296n;
  const draw = mulberry32(Number(start < 0n ? start + 4294967296n : start));
  const values = new Int32Array(n + 1);
  for (let i = 1; i <= n; i += 1) values[i] = values[i - 1] + (draw() < 0.5 ? 1 : -1);
  if (walks.size >= KEPT_WALKS) walks.clear();
  walks.set(key, values);
  return values;
}

export const keptWalks = () => walks.size;

const points = (values) => Array.from(values, (y, x) => [x, y]);

function ahead(values) {
  let count = 0;
  for (let i = 1; i < values.length; i += 1) {
    if (values[i] > 0 || (values[i] === 0 && values[i - 1] > 0)) count += 1;
  }
  return count;
}

// Returns to zero up to step n; with k, the step of the k-th return (none
// when the walk makes fewer).
function returns(values, k) {
  let count = 0;
  for (let i = 1; i < values.length; i += 1) {
    if (values[i] !== 0) continue;
    count += 1;
    if (k !== undefined && count === k) return i;
  }
  return k === undefined ? count : null;
}

const extreme = (values, pick) => values.reduce((best, value) => pick(best, value), values[0]);

function comb(n, k) {
  if (!Number.isInteger(n) || !Number.isInteger(k) || n < 0 || k < 0 || k > n) return null;
  let result = 1;
  for (let i = 1; i <= Math.min(k, n - k); i += 1) result = (result * (n - i + 1)) / i;
  return Math.round(result);
}

const number = (value) => (typeof value === "number" && Number.isFinite(value) ? value : null);
const numbers = (args) => (args.every((arg) => number(arg) !== null) ? args : null);
const walkArgs = (fn) => (args) => {
  const plain = numbers(args.slice(0, 2));
  if (!plain || args.length < 2) return null;
  const values = walkOf(plain[0], plain[1]);
  return values ? fn(values, args.slice(2)) : null;
};
const oneArg = (fn) => (args) => (args.length === 1 && number(args[0]) !== null ? fn(args[0]) : null);
const roundTo = (x, step, how) => (step > 0 ? how(x / step) * step : null);

// The final values of `games` walks of n steps (seeds s, s+1, …): with a
// fourth argument v, how many ended at v; otherwise their distribution as
// [value, games] points.
function finals(args) {
  const plain = numbers(args);
  if (!plain || plain.length < 3) return null;
  const [seed, games, n, wanted] = plain;
  if (games < 1 || games > 10_000 || games * n > 4 * MOST_STEPS) return null;
  const counts = new Map();
  for (let g = 0; g < Math.trunc(games); g += 1) {
    const values = walkOf(seed + g, n);
    if (!values) return null;
    const end = values[values.length - 1];
    counts.set(end, (counts.get(end) ?? 0) + 1);
  }
  if (wanted !== undefined) return counts.get(wanted) ?? 0;
  return [...counts.entries()].sort((a, b) => a[0] - b[0]);
}

export const FUNCTIONS = {
  sen: oneArg(Math.sin),
  cos: oneArg(Math.cos),
  tg: oneArg(Math.tan),
  tan: oneArg(Math.tan),
  ln: oneArg(Math.log),
  log: oneArg(Math.log10),
  exp: oneArg(Math.exp),
  arcsen: oneArg(Math.asin),
  arccos: oneArg(Math.acos),
  arctg: oneArg(Math.atan),
  min: (args) => (args.length > 0 && numbers(args) ? Math.min(...args) : null),
  max: (args) => (args.length > 0 && numbers(args) ? Math.max(...args) : null),
  arredonda: (args) => {
    const plain = numbers(args);
    if (!plain || plain.length < 1 || plain.length > 2) return null;
    const factor = 10 ** Math.trunc(plain[1] ?? 0);
    return Math.round(plain[0] * factor) / factor;
  },
  escolhe: (args) => {
    const i = number(args[0]);
    if (i === null || !Number.isInteger(Math.round(i))) return null;
    const picked = args[Math.round(i)];
    return picked === undefined || Math.round(i) < 1 ? null : picked;
  },
  comb: (args) => (args.length === 2 && numbers(args) ? comb(args[0], args[1]) : null),
  abaixo: (args) => (args.length === 2 && numbers(args) ? roundTo(args[0], args[1], Math.floor) : null),
  acima: (args) => (args.length === 2 && numbers(args) ? roundTo(args[0], args[1], Math.ceil) : null),
  passeio: walkArgs((values) => points(values)),
  passeio2: (args) => FUNCTIONS.passeio([number(args[0]) === null ? null : args[0] + 1, ...args.slice(1)]),
  passeio3: (args) => FUNCTIONS.passeio([number(args[0]) === null ? null : args[0] + 2, ...args.slice(1)]),
  final: walkArgs((values) => values[values.length - 1]),
  vezesafrente: walkArgs(ahead),
  afrente: walkArgs((values) => (values.length > 1 ? ahead(values) / (values.length - 1) : null)),
  regressos: walkArgs((values, [k]) => (k === undefined ? returns(values) : number(k) === null ? null : returns(values, Math.trunc(k)))),
  minimo: walkArgs((values) => extreme(values, Math.min)),
  maximo: walkArgs((values) => extreme(values, Math.max)),
  amplitude: walkArgs((values) => extreme(values, (a, b) => Math.max(Math.abs(a), Math.abs(b)))),
  finais: finals,
};

export const FUNCTION_NAMES = Object.freeze(Object.keys(FUNCTIONS));

// ---- reading ----

const NAME = /[A-Za-zÀ-ÿ_][A-Za-zÀ-ÿ_0-9']*/y;
const NUMBER = /\d+(?:[.,]\d+)?/y;
const COMPARISONS = ["≤", "≥", "<=", ">=", "≠", "=", "<", ">"];

function tokens(text) {
  const out = [];
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (/\s/.test(c)) {
      i += 1;
      continue;
    }
    NUMBER.lastIndex = i;
    const num = NUMBER.exec(text);
    if (num) {
      out.push({ kind: "num", value: Number(num[0].replace(",", ".")) });
      i += num[0].length;
      continue;
    }
    NAME.lastIndex = i;
    const name = NAME.exec(text);
    if (name) {
      out.push({ kind: "name", value: name[0] });
      i += name[0].length;
      continue;
    }
    if (c === '"' || c === "«") {
      const close = text.indexOf(c === '"' ? '"' : "»", i + 1);
      if (close < 0) return null;
      out.push({ kind: "text", value: text.slice(i + 1, close) });
      i = close + 1;
      continue;
    }
    const two = text.slice(i, i + 2);
    if (two === "<=" || two === ">=") {
      out.push({ kind: "op", value: two === "<=" ? "≤" : "≥" });
      i += 2;
      continue;
    }
    if ("+-−*×·/:^(),=<>≤≥≠π".includes(c)) {
      const op = { "−": "-", "×": "*", "·": "*", ":": "/" }[c] ?? c;
      out.push(op === "π" ? { kind: "name", value: "π" } : { kind: "op", value: op });
      i += 1;
      continue;
    }
    if (c === "√") {
      out.push({ kind: "name", value: "√" });
      i += 1;
      continue;
    }
    return null;
  }
  return out;
}

class Unreadable extends Error {}

// A recursive reader that evaluates as it reads. `values` maps the names of
// the figure's values to numbers; `labels` maps choice names to their labels.
function evaluator(list, values, budget) {
  let at = 0;
  const peek = () => list[at];
  const isOp = (op) => peek()?.kind === "op" && peek().value === op;
  const expect = (op) => {
    if (!isOp(op)) throw new Unreadable();
    at += 1;
  };

  function call(name, depth, own = null, given = null) {
    if (!given) expect("(");
    if (depth >= MOST_NESTING) throw new Unreadable();
    const args = given ?? [];
    if (!given && !isOp(")")) {
      args.push(sum(depth + 1));
      while (isOp(",")) {
        at += 1;
        args.push(sum(depth + 1));
      }
    }
    if (!given) expect(")");
    budget.calls += 1;
    if (budget.calls > MOST_CALLS) throw new Unreadable();
    if (name !== "escolhe" && args.some((arg) => arg === null)) return null;
    if (own) return args.length === 1 && number(args[0]) !== null ? number(own(args[0])) : null;
    return FUNCTIONS[name](args);
  }

  function atom(depth) {
    const token = peek();
    if (!token) throw new Unreadable();
    at += 1;
    if (token.kind === "num") return token.value;
    if (token.kind === "text") return token.value;
    if (token.kind === "op" && token.value === "(") {
      const inside = sum(depth);
      expect(")");
      return inside;
    }
    if (token.kind === "name") {
      if (token.value === "π") return Math.PI;
      if (token.value === "√") return arithmetic(unary(depth), null, (x) => (x >= 0 ? Math.sqrt(x) : null));
      if (Object.prototype.hasOwnProperty.call(FUNCTIONS, token.value) && isOp("(")) return call(token.value, depth);
      // A graph's own function ("f1", "f2", … of its `funcoes`) at a value.
      const own = /^f(\d+)$/.exec(token.value);
      const text = own ? values[GRAPH_FUNCTIONS]?.[Number(own[1]) - 1] : undefined;
      if (text !== undefined && isOp("(")) return call(token.value, depth, (x) => evaluate(text, { ...values, x }, budget));
      // Alone, it is its value at the current x.
      if (text !== undefined && typeof values.x === "number") return call(token.value, depth, (x) => evaluate(text, { ...values, x }, budget), [values.x]);
      if (Object.prototype.hasOwnProperty.call(values, token.value)) return values[token.value];
      if (token.value === "e") return Math.E;
      return null;
    }
    throw new Unreadable();
  }

  // A number-only operation: a text or missing value on either side gives
  // no value.
  function arithmetic(a, b, fn) {
    const x = number(a);
    if (x === null) return null;
    if (b === null) return number(fn(x));
    const y = number(b);
    return y === null ? null : number(fn(x, y));
  }

  function power(depth) {
    const base = atom(depth);
    if (isOp("^")) {
      at += 1;
      const exponent = unary(depth);
      return arithmetic(base, exponent, (x, y) => x ** y);
    }
    return base;
  }

  function unary(depth) {
    if (isOp("-")) {
      at += 1;
      return arithmetic(unary(depth), null, (x) => -x);
    }
    if (isOp("+")) {
      at += 1;
      return unary(depth);
    }
    return power(depth);
  }

  // A factor may follow another without a sign: 2x, 3(x + 1), 2π.
  const startsFactor = () => {
    const token = peek();
    return token && (token.kind === "name" || token.kind === "num" || (token.kind === "op" && token.value === "("));
  };

  function product(depth) {
    let value = unary(depth);
    for (;;) {
      if (isOp("*") || isOp("/")) {
        const op = list[at].value;
        at += 1;
        const right = unary(depth);
        value = arithmetic(value, right, op === "*" ? (x, y) => x * y : (x, y) => (y === 0 ? null : x / y));
      } else if (startsFactor()) {
        value = arithmetic(value, power(depth), (x, y) => x * y);
      } else return value;
    }
  }

  function sum(depth = 0) {
    let value = product(depth);
    while (isOp("+") || isOp("-")) {
      const op = list[at].value;
      at += 1;
      const right = product(depth);
      value = arithmetic(value, right, op === "+" ? (x, y) => x + y : (x, y) => x - y);
    }
    return value;
  }

  return {
    whole() {
      const value = sum();
      return { value, rest: at };
    },
    at: () => at,
    peek,
    sum,
    skip: () => {
      at += 1;
    },
  };
}

// Whether a text reads as one expression (an unreadable one is an
// authoring error; a readable one may still have no value).
export function readable(text) {
  const list = tokens(String(text ?? ""));
  if (!list || list.length === 0) return false;
  try {
    const reader = evaluator(list, {}, { calls: 0 });
    return reader.whole().rest === list.length;
  } catch {
    return false;
  }
}

// The value of an expression with the figure's values, or null. The pieces
// of one text share one `budget` of calls.
export function evaluate(text, values = {}, budget = { calls: 0 }) {
  const list = tokens(String(text ?? ""));
  if (!list || list.length === 0) return null;
  try {
    const { value, rest } = evaluator(list, values, budget).whole();
    if (rest !== list.length) return null;
    if (typeof value === "number") return Number.isFinite(value) ? value : null;
    return value ?? null;
  } catch {
    return null;
  }
}

// A condition: two expressions compared by =, ≠, ≤, ≥, < or >. Null when
// either side has no value.
export function holds(text, values = {}) {
  const source = String(text ?? "");
  for (const op of COMPARISONS) {
    const at = findTop(source, op);
    if (at < 0) continue;
    const left = number(evaluate(source.slice(0, at), values));
    const right = number(evaluate(source.slice(at + op.length), values));
    if (left === null || right === null) return null;
    const near = Math.abs(left - right) <= 1e-9 * Math.max(1, Math.abs(left), Math.abs(right));
    switch (op) {
      case "=":
        return near;
      case "≠":
        return !near;
      case "≤":
      case "<=":
        return left <= right || near;
      case "≥":
      case ">=":
        return left >= right || near;
      case "<":
        return left < right && !near;
      default:
        return left > right && !near;
    }
  }
  return null;
}

export const conditionReadable = (text) => {
  const source = String(text ?? "");
  for (const op of COMPARISONS) {
    const at = findTop(source, op);
    if (at >= 0) return readable(source.slice(0, at)) && readable(source.slice(at + op.length));
  }
  return false;
};

// The first place of `op` outside brackets and quotes, with the two-letter
// comparisons not mistaken for their first letter.
function findTop(text, op) {
  let depth = 0;
  let quote = null;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quote) {
      if (c === quote) quote = null;
      continue;
    }
    if (c === '"') quote = '"';
    else if (c === "«") quote = "»";
    else if (c === "(") depth += 1;
    else if (c === ")") depth -= 1;
    else if (depth === 0 && text.startsWith(op, i)) {
      if ((op === "<" || op === ">") && text[i + 1] === "=") continue;
      if (op === "=" && (text[i - 1] === "<" || text[i - 1] === ">")) continue;
      return i;
    }
  }
  return -1;
}

// ---- writing ----

const THIN = "\u2009";

// A number as the figures write it: a decimal comma, `places` decimals, the
// thousands grouped with a thin space from five digits on, "−" for negatives.
export function writeNumber(value, places = 2) {
  if (typeof value !== "number" || !Number.isFinite(value)) return "—";
  const digits = Math.max(0, Math.min(12, Math.trunc(places)));
  let text = Math.abs(value).toFixed(digits);
  const negative = value < 0 && Number(text) !== 0;
  let [whole, part] = text.split(".");
  if (whole.length >= 5) whole = whole.replace(/\B(?=(\d{3})+(?!\d))/g, THIN);
  text = part === undefined ? whole : `${whole},${part}`;
  return negative ? `−${text}` : text;
}
