// The page's own mathematics reader: one line in school notation or LaTeX,
// read to its exact value (a fraction of big integers), else a real, else a
// complex value, or to a set or a truth value about sets, or to the reason it
// has none. Reading never throws: every outcome is one tagged record.
//
//   { tipo: "valor", v }            an exact fraction { n, d }
//   { tipo: "real", x }             a double
//   { tipo: "complexo", z: {re, im} }
//   { tipo: "letras" | "letrasR" | "letrasC", valores, letras }  values at test points
//   { tipo: "conjunto", els } or { tipo: "conjunto", verdade }
//   { tipo: "indeterminado", porque }   porque: "letra", "zero", "real", "grande", "passo"
//   { tipo: "ilegivel", porque }
import * as F from "./fraction.js";

export const LIMIT = 1e12;
export const MAX_TERMS = 100000;
export const MAX_COUNT = 5000;
export const COUNT_REASON = "contagem de um número que não é inteiro";
const MAX_EXACT_POWER = 64n;
const LETTERS = "abcdefghijklmnopqrstuvwxyzαβγθλμφω";
const GREEK_COMMANDS = {
  alpha: "α", beta: "β", gamma: "γ", theta: "θ", lambda: "λ", mu: "μ", phi: "φ", varphi: "φ", omega: "ω",
  delta: "δ", epsilon: "ε", varepsilon: "ε", rho: "ρ", sigma: "σ", tau: "τ", nu: "ν",
};
const FUNCTIONS = {
  sen: "sen", sin: "sen", cos: "cos", tg: "tg", tan: "tg", cotg: "cotg", cot: "cotg", sec: "sec",
  cosec: "cosec", cossec: "cosec", csc: "cosec", arcsen: "arcsen", arcsin: "arcsen", arccos: "arccos",
  arctg: "arctg", arctan: "arctg", ln: "ln", log: "log", exp: "exp",
};
const FUNCTION_NAMES = Object.keys(FUNCTIONS).sort((a, b) => b.length - a.length);
const INVERSE = new Set(["arcsen", "arccos", "arctg"]);
const SUPER = "⁰¹²³⁴⁵⁶⁷⁸⁹";
const SUB = "₀₁₂₃₄₅₆₇₈₉";
// Private marks for counting calls and the constant e once the line is normalised.
const COMB = "\uE000";
const ARR = "\uE001";
const ARR_REP = "\uE002";
const CONST_E = "\uE003";
const SEP = "\uE004";
const SET_SIGNS = /[{}∅∪∩⊂⊆∈∉#∖]|\\(?:cup|cap|in|notin|subset|subseteq|emptyset|varnothing|setminus|\{)/;

class Unreadable {
  constructor(porque) {
    this.porque = porque;
  }
}
class NoValue {
  constructor(porque) {
    this.porque = porque;
  }
}
class Higher {}
const HIGHER = new Higher();

const digitsFrom = (text, alphabet) => [...text].map((c) => alphabet.indexOf(c)).join("");

// The test assignments for letters: one for each of 7, 11 and 13. The second
// family stays below 1, for lines with an inverse trigonometric function.
export function testPoints(inverse = false) {
  return [7n, 11n, 13n].map((e) => {
    const point = {};
    [...LETTERS].forEach((letter, k) => {
      const K = BigInt(k);
      point[letter] = inverse ? F.frac(K + 2n, e + 2n * K + 4n) : F.frac(e * (K + 3n) + 1n, e - 4n + K);
    });
    return point;
  });
}

// The line rewritten into the reader's own plain notation.
export function normalise(line, { decimal = "," } = {}) {
  let s = String(line ?? "");
  s = s.replace(/\{,\}/g, decimal === "," ? "." : ",");
  s = s.replace(/\\(?:left|right|big|Big|bigg|Bigg|bigl|bigr|Bigl|Bigr|displaystyle)(?![a-zA-Z])/g, "");
  s = s.replace(/\\[,;:! ]|\\quad|\\qquad|[\u2009\u202f\u00a0]/g, (m, offset, whole) =>
    /\d/.test(whole[offset - 1] ?? "") && /\d/.test(whole[offset + m.length] ?? "") ? "" : " ",
  );
  // Mixed numbers: a whole number followed by a numeric fraction.
  s = s.replace(/(\d+)\s*\\[dt]?frac\{(\d+)\}\{(\d+)\}/g, "($1+$2/$3)");
  s = s.replace(/(^|[^\d.,/])(\d+) +(\d+)\/(\d+)(?![\d.,])/g, "$1($2+$3/$4)");
  for (let round = 0; round < 200 && /\\[dt]?frac\s*\{/.test(s); round += 1) {
    s = s.replace(/\\[dt]?frac\s*\{([^{}]*)\}\s*\{([^{}]*)\}/g, "(($1)/($2))");
    if (!/\\[dt]?frac\s*\{([^{}]*)\}\s*\{([^{}]*)\}/.test(s)) break;
  }
  for (let round = 0; round < 200 && /\\sqrt/.test(s); round += 1) {
    const before = s;
    s = s.replace(/\\sqrt\s*\[([^[\]]*)\]\s*\{([^{}]*)\}/g, "(($2))^(1/($1))").replace(/\\sqrt\s*\{([^{}]*)\}/g, "√($1)");
    if (s === before) break;
  }
  s = s.replace(/\^\s*\{?\s*\\circ\s*\}?|\\degree|º/g, "°");
  s = s.replace(/\\pi(?![a-zA-Z])/g, "π").replace(/(^|[^a-zA-Z])pi(?![a-zA-Z])/g, "$1π");
  s = s.replace(/\\mathrm\s*\{\s*e\s*\}/g, CONST_E);
  s = s.replace(/\\log_\s*\{([^{}]*)\}/g, "log_($1)").replace(/\\log_\s*(\d)/g, "log_$1");
  s = s.replace(/\\operatorname\s*\{([a-z]+)\}/g, "$1");
  s = s.replace(/\\(cdots|ldots|dots)/g, "…").replace(/\.\.\./g, "…");
  s = s.replace(/\\(cdot|times)(?![a-zA-Z])/g, "*").replace(/[·×⋅]/g, "*");
  s = s.replace(/\\div(?![a-zA-Z])/g, "/").replace(/[÷:]/g, "/");
  s = s.replace(/\\([a-zA-Z]+)/g, (m, name) => (FUNCTIONS[name] ? name : GREEK_COMMANDS[name] ?? m));
  s = s.replace(/[−–—]/g, "-");
  // Counting with raised and lowered digits (or letters): ¹³C₅, ⁵A₂, ⁵A'₂.
  s = s.replace(/([⁰¹²³⁴⁵⁶⁷⁸⁹]+|ⁿ)?\s*(C|A['′]?)\s*([₀₁₂₃₄₅₆₇₈₉]+|ₖ)/g, (m, top, kind, bottom) => {
    const n = top ? (top === "ⁿ" ? "n" : digitsFrom(top, SUPER)) : "";
    const k = bottom === "ₖ" ? "k" : digitsFrom(bottom, SUB);
    const mark = kind === "C" ? COMB : kind === "A" ? ARR : ARR_REP;
    return n ? `${mark}(${n}${SEP}${k})` : m;
  });
  s = s.replace(/(\d+)\s*(C|A['′]?)\s*(\d+)/g, (m, n, kind, k) => `${kind === "C" ? COMB : kind === "A" ? ARR : ARR_REP}(${n}${SEP}${k})`);
  // Degrees, minutes and seconds.
  s = s.replace(/(\d+(?:[.,]\d+)?)\s*°\s*(\d+(?:[.,]\d+)?)\s*['′](?:\s*(\d+(?:[.,]\d+)?)\s*["″])?/g, (m, d, mi, se) =>
    `(${d}+${mi}/60${se ? `+${se}/3600` : ""})°`,
  );
  // Remaining raised digits are powers.
  s = s.replace(/(⁻?)([⁰¹²³⁴⁵⁶⁷⁸⁹]+)/g, (m, minus, digits) => `^(${minus ? "-" : ""}${digitsFrom(digits, SUPER)})`);
  // The decimal mark.
  if (decimal === ",") s = s.replace(/(\d),(?=\d)/g, "$1.");
  else s = s.replace(/(\d),(?=\d{3}(?!\d))/g, "$1");
  s = s.replace(/[[{]/g, "(").replace(/[\]}]/g, ")");
  // The constant e: after ln, or before a power.
  s = s.replace(/(ln\s*)e(?![a-zA-Z])/g, `$1${CONST_E}`);
  s = s.replace(/(^|[^a-zA-Z])e(?=\s*\^)/g, `$1${CONST_E}`);
  s = s.replace(/\s+/g, " ").trim().replace(/[.,;]+$/, "").trim();
  return s;
}

function tokenize(s) {
  const tokens = [];
  let i = 0;
  while (i < s.length) {
    const c = s[i];
    if (c === " ") {
      i += 1;
      continue;
    }
    const number = /^(\d+(?:\.\d*)?|\.\d+)/.exec(s.slice(i));
    if (number) {
      tokens.push({ t: "num", v: F.fromDecimalText(number[1].endsWith(".") ? number[1].slice(0, -1) : number[1]) });
      i += number[1].length;
      continue;
    }
    if (s.startsWith("log_", i)) {
      tokens.push({ t: "logb" });
      i += 4;
      continue;
    }
    const name = FUNCTION_NAMES.find((fn) => s.startsWith(fn, i) && !/[a-zA-Z]/.test(s[i + fn.length] ?? "") ) ??
      FUNCTION_NAMES.find((fn) => s.startsWith(fn, i));
    if (name && (name.length > 1)) {
      tokens.push({ t: "fn", name: FUNCTIONS[name] });
      i += name.length;
      continue;
    }
    if (c === "\\") {
      throw new Unreadable("comando");
    }
    const simple = { "√": "sqrt", π: "pi", [CONST_E]: "e", "|": "bar", "°": "deg", "!": "fact", ",": "comma", [SEP]: "comma", "…": "dots", "(": "(", ")": ")" };
    if (simple[c]) tokens.push({ t: simple[c] });
    else if ("+-*/^".includes(c)) tokens.push({ t: "op", v: c });
    else if (c === COMB || c === ARR || c === ARR_REP) tokens.push({ t: "count", kind: c === COMB ? "C" : c === ARR ? "A" : "AR" });
    else if (c === "i") tokens.push({ t: "i" });
    else if (/[a-zA-Zα-ω]/.test(c)) tokens.push({ t: "letter", v: c });
    else throw new Unreadable(`sinal «${c}»`);
    i += 1;
  }
  return tokens;
}

// The parser: a recursive descent over the tokens, from loosest to tightest.
function parse(tokens, functions) {
  let at = 0;
  let bars = 0;
  const peek = () => tokens[at];
  const take = () => tokens[at++];
  const isOp = (v) => peek()?.t === "op" && peek().v === v;

  function sum() {
    const items = [];
    let sign = 1;
    if (isOp("+") || isOp("-")) sign = take().v === "-" ? -1 : 1;
    const push = (sign, node) => items.push(node.type === "dots" ? { dots: true } : { sign, node });
    push(sign, term());
    while (isOp("+") || isOp("-")) {
      const s = take().v === "-" ? -1 : 1;
      push(s, term());
    }
    return items.length === 1 && items[0].sign === 1 ? items[0].node : { type: "chain", op: "add", items };
  }

  function startsFactor(token, inArgument, previous) {
    if (!token) return false;
    switch (token.t) {
      case "(":
      case "letter":
      case "i":
      case "pi":
      case "e":
      case "sqrt":
      case "count":
      case "logb":
        return true;
      case "fn":
        return !inArgument;
      case "num":
        return previous?.type !== "num";
      case "bar":
        return bars === 0;
      default:
        return false;
    }
  }

  function term(inArgument = false) {
    const items = [];
    const first = peek()?.t === "dots" ? (take(), { dots: true }) : { inv: false, node: power() };
    items.push(first);
    for (;;) {
      if (isOp("*") || isOp("/")) {
        const inv = take().v === "/";
        if (peek()?.t === "dots") {
          take();
          items.push({ dots: true });
        } else items.push({ inv, node: power() });
      } else if (peek()?.t === "dots" && items.length > 0 && !inArgument) {
        break;
      } else if (startsFactor(peek(), inArgument, items[items.length - 1].node)) {
        items.push({ inv: false, node: power() });
      } else break;
    }
    if (items.length === 1 && !items[0].dots && !items[0].inv) return items[0].node;
    if (items.length === 1 && items[0].dots) return { type: "dots" };
    return { type: "chain", op: "mul", items };
  }

  function power() {
    let base = postfix();
    if (isOp("^")) {
      take();
      let exponent;
      if (isOp("-") || isOp("+")) {
        const s = take().v;
        exponent = s === "-" ? { type: "neg", a: power() } : power();
      } else exponent = power();
      base = { type: "pow", a: base, b: exponent };
    }
    return base;
  }

  function postfix() {
    let node = primary();
    for (;;) {
      if (peek()?.t === "fact") {
        take();
        node = { type: "fact", a: node };
      } else if (peek()?.t === "deg") {
        take();
        node = { type: "deg", a: node };
      } else break;
    }
    return node;
  }

  function expect(kind, reason) {
    if (peek()?.t !== kind) throw new Unreadable(peek() ? reason : "fim");
    take();
  }

  function primary() {
    const token = take();
    if (!token) throw new Unreadable("fim");
    switch (token.t) {
      case "num":
        return { type: "num", v: token.v };
      case "letter": {
        const fn = functions?.[token.v];
        if (fn && peek()?.t === "(") {
          take();
          const args = [sum()];
          while (peek()?.t === "comma") {
            take();
            args.push(sum());
          }
          expect(")", "parêntese");
          if (args.length !== fn.params.length) throw new Unreadable("vírgula");
          return { type: "call", name: token.v, args };
        }
        return { type: "letter", v: token.v };
      }
      case "pi":
        return { type: "const", v: "pi" };
      case "e":
        return { type: "const", v: "e" };
      case "i":
        return { type: "i" };
      case "bar": {
        bars += 1;
        const inside = sum();
        bars -= 1;
        if (peek()?.t !== "bar") throw new Unreadable(peek() ? "módulo" : "fim");
        take();
        return { type: "abs", a: inside };
      }
      case "count": {
        expect("(", "parêntese");
        const n = sum();
        expect("comma", "vírgula");
        const k = sum();
        expect(")", "parêntese");
        return { type: "count", kind: token.kind, n, k };
      }
      case "logb": {
        const base = postfix();
        const argument = power();
        return { type: "logb", base, a: argument };
      }
      case "sqrt":
        return { type: "fn", name: "sqrt", a: power() };
      case "fn": {
        let exponent = null;
        if (isOp("^")) {
          take();
          exponent = postfix();
        }
        const argument = term(true);
        const node = { type: "fn", name: token.name, a: argument };
        return exponent ? { type: "pow", a: node, b: exponent } : node;
      }
      case "op":
        if (token.v === "-") return { type: "neg", a: power() };
        if (token.v === "+") return power();
        throw new Unreadable(token.v);
      case "(": {
        const inside = sum();
        expect(")", "parêntese");
        return inside;
      }
      case ")":
        throw new Unreadable("parêntese");
      case "comma":
        throw new Unreadable("vírgula");
      case "dots":
        return { type: "dots" };
      default:
        throw new Unreadable("termo");
    }
  }

  const tree = sum();
  if (at < tokens.length) throw new Unreadable(tokens[at].t === ")" ? "parêntese" : "sobra");
  return tree;
}

// ---- "…" completion -------------------------------------------------------

// The shape of a node with its numbers taken out, and the numbers in order.
function shapeOf(node, numbers = []) {
  switch (node.type) {
    case "num":
      numbers.push(node.v);
      return ["#", numbers];
    case "neg":
    case "fact":
    case "deg":
    case "abs":
      return [`${node.type}(${shapeOf(node.a, numbers)[0]})`, numbers];
    case "fn":
      return [`${node.name}(${shapeOf(node.a, numbers)[0]})`, numbers];
    case "pow":
    case "logb": {
      const a = shapeOf(node.type === "pow" ? node.a : node.base, numbers)[0];
      const b = shapeOf(node.type === "pow" ? node.b : node.a, numbers)[0];
      return [`${node.type}(${a},${b})`, numbers];
    }
    case "count":
      return [`${node.kind}(${shapeOf(node.n, numbers)[0]},${shapeOf(node.k, numbers)[0]})`, numbers];
    case "chain":
      return [`${node.op}[${node.items.map((item) => (item.dots ? "…" : `${item.sign ?? ""}${item.inv ? "/" : ""}${shapeOf(item.node, numbers)[0]}`)).join(";")}]`, numbers];
    case "letter":
      return [`l${node.v}`, numbers];
    case "const":
      return [`c${node.v}`, numbers];
    case "call":
      return [`${node.name}(${node.args.map((a) => shapeOf(a, numbers)[0]).join(",")})`, numbers];
    default:
      return [node.type, numbers];
  }
}

// A node with its numbers replaced, in the order shapeOf took them.
function withNumbers(node, numbers) {
  let at = 0;
  const walk = (n) => {
    switch (n.type) {
      case "num":
        return { type: "num", v: numbers[at++] };
      case "neg":
      case "fact":
      case "deg":
      case "abs":
      case "fn":
        return { ...n, a: walk(n.a) };
      case "pow":
        return { ...n, a: walk(n.a), b: walk(n.b) };
      case "logb":
        return { ...n, base: walk(n.base), a: walk(n.a) };
      case "count":
        return { ...n, n: walk(n.n), k: walk(n.k) };
      case "chain":
        return { ...n, items: n.items.map((item) => (item.dots ? item : { ...item, node: walk(item.node) })) };
      case "call":
        return { ...n, args: n.args.map(walk) };
      default:
        return n;
    }
  };
  return walk(node);
}

const itemKey = (item) => {
  const [shape, numbers] = shapeOf(item.node);
  return { shape: `${item.sign ?? ""}${item.inv ? "/" : ""}${shape}`, numbers };
};

// Fills the "…" of a chain's items; `valueOf` gives an item's exact value.
function completeChain(items, valueOf) {
  const at = items.findIndex((item) => item.dots);
  if (at < 0) return items;
  const before = items.slice(0, at);
  const after = items.slice(at + 1);
  if (after.some((item) => item.dots)) throw new NoValue("passo");
  if (after.length === 0 || before.length === 0) throw new NoValue("passo");
  const target = after[0];
  const targetKey = itemKey(target);
  for (let size = 1; size <= 3; size += 1) {
    if (before.length < 2 * size) break;
    const groupA = before.slice(before.length - 2 * size, before.length - size).map(itemKey);
    const groupB = before.slice(before.length - size).map(itemKey);
    if (!groupA.every((key, j) => key.shape === groupB[j].shape && key.numbers.length === groupB[j].numbers.length)) continue;
    const steps = groupA.map((key, j) => key.numbers.map((value, m) => F.sub(groupB[j].numbers[m], value)));
    // The target must have the shape of the item it stands in for.
    const position = (j) => j % size;
    if (!groupB.some((key) => key.shape === targetKey.shape)) continue;
    if (steps.every((list) => list.every(F.isZero))) throw new NoValue("passo");
    const filled = [];
    let last = groupB.map((key) => key.numbers);
    let reached = false;
    for (let count = 0; count < MAX_TERMS && !reached; count += 1) {
      const j = position(count);
      const next = last[j].map((value, m) => F.add(value, steps[j][m]));
      last = last.map((list, q) => (q === j ? next : list));
      const source = before[before.length - size + j];
      const isTargetShape = groupB[j].shape === targetKey.shape;
      if (isTargetShape && next.every((value, m) => F.same(value, targetKey.numbers[m]))) {
        reached = true;
        break;
      }
      // Gone past the target: the pattern does not lead to it.
      if (
        isTargetShape &&
        next.some((value, m) => {
          const step = steps[j][m];
          return !F.isZero(step) && F.compare(F.sub(targetKey.numbers[m], value), F.ZERO) !== F.compare(step, F.ZERO) && !F.same(value, targetKey.numbers[m]);
        })
      ) {
        break;
      }
      filled.push({ ...source, node: withNumbers(source.node, next) });
    }
    if (reached) return [...before, ...filled, ...after];
    break;
  }
  // An arithmetic step between the two values before "…".
  if (before.length < 2) throw new NoValue("passo");
  const v1 = valueOf(before[before.length - 2]);
  const v2 = valueOf(before[before.length - 1]);
  const end = valueOf(target);
  if (!v1 || !v2 || !end) throw new NoValue("passo");
  const step = F.sub(v2, v1);
  if (F.isZero(step)) throw new NoValue("passo");
  const span = F.div(F.sub(end, v2), step);
  if (!F.isWhole(span) || span.n < 1n) throw new NoValue("passo");
  if (span.n > BigInt(MAX_TERMS)) throw new NoValue("passo");
  const filled = [];
  let value = v2;
  for (let k = 1n; k < span.n; k += 1n) {
    value = F.add(value, step);
    filled.push({ sign: 1, inv: false, node: { type: "num", v: value }, raw: true });
  }
  return [...before, ...filled, ...after];
}

// ---- evaluation -----------------------------------------------------------

const exact = {
  tier: "exact",
  num: (v) => v,
  add: F.add,
  sub: F.sub,
  mul: F.mul,
  div: (a, b) => {
    const q = F.div(a, b);
    if (!q) throw new NoValue("zero");
    return q;
  },
  neg: F.neg,
  pow(a, b) {
    if (!F.isWhole(b) || (b.n < 0n ? -b.n : b.n) > MAX_EXACT_POWER) throw HIGHER;
    const p = F.pow(a, b.n);
    if (!p) throw new NoValue("zero");
    return p;
  },
  abs: F.fracAbs,
  sqrt(a) {
    if (a.n < 0n) throw HIGHER;
    const n = F.exactRoot(a.n);
    const d = F.exactRoot(a.d);
    if (n === null || d === null) throw HIGHER;
    return F.frac(n, d);
  },
  fromWhole: (k) => F.frac(k),
  whole: (a) => (F.isWhole(a) ? a.n : null),
  const: () => {
    throw HIGHER;
  },
  i: () => {
    throw HIGHER;
  },
  fn: () => {
    throw HIGHER;
  },
  deg: () => {
    throw HIGHER;
  },
  zero: (a) => F.isZero(a),
};

function oddRoot(base, exponent) {
  for (let q = 1; q <= 99; q += 2) {
    const p = exponent * q;
    if (Math.abs(p - Math.round(p)) < 1e-9) {
      const size = Math.abs(base) ** exponent;
      return Math.round(p) % 2 === 0 ? size : -size;
    }
  }
  return NaN;
}

const notReal = (x) => {
  if (Number.isNaN(x)) throw new NoValue("real");
  return x;
};

const real = {
  tier: "real",
  num: (v) => F.toNumber(v),
  add: (a, b) => a + b,
  sub: (a, b) => a - b,
  mul: (a, b) => a * b,
  div: (a, b) => {
    if (b === 0) throw new NoValue("zero");
    return a / b;
  },
  neg: (a) => -a,
  pow(a, b) {
    if (a === 0 && b < 0) throw new NoValue("zero");
    if (a < 0 && !Number.isInteger(b)) return notReal(oddRoot(a, b));
    return a ** b;
  },
  abs: Math.abs,
  sqrt: (a) => (a < 0 ? notReal(NaN) : Math.sqrt(a)),
  fromWhole: (k) => Number(k),
  whole: (a) => (Number.isInteger(a) ? BigInt(a) : null),
  const: (name) => (name === "pi" ? Math.PI : Math.E),
  i: () => {
    throw HIGHER;
  },
  fn(name, x) {
    switch (name) {
      case "sen":
        return Math.sin(x);
      case "cos":
        return Math.cos(x);
      case "tg":
        if (Math.abs(Math.cos(x)) < 1e-15) throw new NoValue("zero");
        return Math.tan(x);
      case "cotg":
        if (Math.abs(Math.sin(x)) < 1e-15) throw new NoValue("zero");
        return Math.cos(x) / Math.sin(x);
      case "sec":
        if (Math.abs(Math.cos(x)) < 1e-15) throw new NoValue("zero");
        return 1 / Math.cos(x);
      case "cosec":
        if (Math.abs(Math.sin(x)) < 1e-15) throw new NoValue("zero");
        return 1 / Math.sin(x);
      case "arcsen":
        return notReal(Math.asin(x));
      case "arccos":
        return notReal(Math.acos(x));
      case "arctg":
        return Math.atan(x);
      case "ln":
        if (x === 0) throw new NoValue("zero");
        return notReal(x < 0 ? NaN : Math.log(x));
      case "log":
        if (x === 0) throw new NoValue("zero");
        return notReal(x < 0 ? NaN : Math.log10(x));
      case "exp":
        return Math.exp(x);
      default:
        throw new Unreadable("comando");
    }
  },
  deg: (x) => (x * Math.PI) / 180,
  zero: (a) => a === 0,
};

const C = (re, im = 0) => ({ re, im });
const cmul = (a, b) => C(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re);
const cdiv = (a, b) => {
  const q = b.re * b.re + b.im * b.im;
  if (q === 0) throw new NoValue("zero");
  return C((a.re * b.re + a.im * b.im) / q, (a.im * b.re - a.re * b.im) / q);
};
const cexp = (a) => C(Math.exp(a.re) * Math.cos(a.im), Math.exp(a.re) * Math.sin(a.im));
const clog = (a) => {
  if (a.re === 0 && a.im === 0) throw new NoValue("zero");
  return C(Math.log(Math.hypot(a.re, a.im)), Math.atan2(a.im, a.re));
};
const realOnly = (a) => {
  if (Math.abs(a.im) > 1e-12 * Math.max(1, Math.abs(a.re))) throw new NoValue("real");
  return a.re;
};

const complex = {
  tier: "complex",
  num: (v) => C(F.toNumber(v)),
  add: (a, b) => C(a.re + b.re, a.im + b.im),
  sub: (a, b) => C(a.re - b.re, a.im - b.im),
  mul: cmul,
  div: cdiv,
  neg: (a) => C(-a.re, -a.im),
  pow(a, b) {
    if (b.im === 0 && Number.isInteger(b.re) && Math.abs(b.re) <= 64) {
      let out = C(1);
      for (let k = 0; k < Math.abs(b.re); k += 1) out = cmul(out, a);
      return b.re < 0 ? cdiv(C(1), out) : out;
    }
    if (a.re === 0 && a.im === 0) return C(0);
    return cexp(cmul(b, clog(a)));
  },
  abs: (a) => C(Math.hypot(a.re, a.im)),
  sqrt: (a) => complex.pow(a, C(0.5)),
  fromWhole: (k) => C(Number(k)),
  whole: (a) => (a.im === 0 && Number.isInteger(a.re) ? BigInt(a.re) : null),
  const: (name) => C(name === "pi" ? Math.PI : Math.E),
  i: () => C(0, 1),
  fn(name, z) {
    if (name === "exp") return cexp(z);
    if (name === "ln") return clog(z);
    if (name === "log") return cdiv(clog(z), C(Math.LN10));
    return C(real.fn(name, realOnly(z)));
  },
  deg: (z) => C((realOnly(z) * Math.PI) / 180),
  zero: (a) => a.re === 0 && a.im === 0,
};

function countOf(kind, n, k) {
  if (n === null || k === null || n < 0n || k < 0n || n > BigInt(MAX_COUNT) || k > BigInt(MAX_COUNT)) throw new Unreadable(COUNT_REASON);
  if (kind === "AR") return n ** k;
  if (k > n) return 0n;
  let a = 1n;
  for (let j = 0n; j < k; j += 1n) a *= n - j;
  if (kind === "A") return a;
  let f = 1n;
  for (let j = 2n; j <= k; j += 1n) f *= j;
  return a / f;
}

export function factorial(n) {
  let f = 1n;
  for (let j = 2n; j <= n; j += 1n) f *= j;
  return f;
}

function evaluate(tree, ops, env) {
  const walk = (node) => {
    switch (node.type) {
      case "num":
        return ops.num(node.v);
      case "letter": {
        if (!env.values || !Object.prototype.hasOwnProperty.call(env.values, node.v)) throw new NoValue("letra");
        const value = env.values[node.v];
        return typeof value === "number" ? (ops.tier === "exact" ? (() => { throw HIGHER; })() : ops.tier === "real" ? value : C(value)) : ops.num(value);
      }
      case "const":
        return ops.const(node.v);
      case "i":
        return ops.i();
      case "neg":
        return ops.neg(walk(node.a));
      case "pow":
        return ops.pow(walk(node.a), walk(node.b));
      case "abs":
        return ops.abs(walk(node.a));
      case "fact": {
        const n = ops.whole(walk(node.a));
        if (n === null || n < 0n || n > BigInt(MAX_COUNT)) throw new Unreadable(COUNT_REASON);
        return ops.tier === "exact" ? F.frac(factorial(n)) : ops.fromWhole(factorial(n));
      }
      case "count": {
        const n = ops.whole(walk(node.n));
        const k = ops.whole(walk(node.k));
        const value = countOf(node.kind, n, k);
        return ops.tier === "exact" ? F.frac(value) : ops.fromWhole(value);
      }
      case "deg":
        return ops.deg(walk(node.a));
      case "fn":
        if (node.name === "sqrt") return ops.sqrt(walk(node.a));
        return ops.fn(node.name, walk(node.a));
      case "logb": {
        if (ops.tier === "exact") throw HIGHER;
        return ops.div(ops.fn("ln", walk(node.a)), ops.fn("ln", walk(node.base)));
      }
      case "call": {
        const fn = env.functions[node.name];
        const values = { ...env.values };
        fn.params.forEach((param, j) => {
          const v = walk(node.args[j]);
          values[param] = ops.tier === "exact" ? v : ops.tier === "real" ? v : v.im === 0 ? v.re : (() => { throw new NoValue("real"); })();
        });
        if ((env.depth ?? 0) > 12) throw new NoValue("passo");
        return evaluate(fn.tree, ops, { ...env, values, depth: (env.depth ?? 0) + 1 });
      }
      case "chain": {
        const exactValue = (item) => {
          try {
            const v = evaluate(item.node, exact, env);
            return item.sign === -1 ? F.neg(v) : v;
          } catch {
            return null;
          }
        };
        const items = completeChain(node.items, exactValue);
        if (node.op === "add") {
          let total = null;
          for (const item of items) {
            const v = walk(item.node);
            const signed = item.sign === -1 ? ops.neg(v) : v;
            total = total === null ? signed : ops.add(total, signed);
          }
          return total;
        }
        let total = null;
        for (const item of items) {
          const v = walk(item.node);
          if (total === null) total = item.inv ? ops.div(ops.fromWhole(1n), v) : v;
          else total = item.inv ? ops.div(total, v) : ops.mul(total, v);
        }
        return total;
      }
      case "dots":
        throw new NoValue("passo");
      default:
        throw new Unreadable("termo");
    }
  };
  return walk(tree);
}

function tiered(tree, env) {
  try {
    return { tier: "exact", value: evaluate(tree, exact, env) };
  } catch (error) {
    if (error !== HIGHER) throw error;
  }
  try {
    const x = evaluate(tree, real, env);
    if (!Number.isFinite(x) || Math.abs(x) > LIMIT) throw new NoValue("grande");
    return { tier: "real", value: x };
  } catch (error) {
    if (error !== HIGHER) throw error;
  }
  const z = evaluate(tree, complex, env);
  if (!Number.isFinite(z.re) || !Number.isFinite(z.im) || Math.hypot(z.re, z.im) > LIMIT) throw new NoValue("grande");
  return { tier: "complex", value: z };
}

const lettersOf = (tree, out = new Set()) => {
  if (!tree || typeof tree !== "object") return out;
  if (tree.type === "letter") out.add(tree.v);
  for (const value of Object.values(tree)) {
    if (Array.isArray(value)) value.forEach((item) => lettersOf(item?.node ?? item, out));
    else if (value && typeof value === "object" && value.type) lettersOf(value, out);
  }
  return out;
};
const hasInverse = (tree) => JSON.stringify(tree, (k, v) => (typeof v === "bigint" ? String(v) : v)).match(/"name":"(arcsen|arccos|arctg)"/) !== null;

// Lines read again and again (the graph samples a function a few thousand
// times) are parsed once: the last trees are kept by their text.
const TREES = new Map();
const TREES_KEPT = 64;

function treeOf(text, decimal, functions) {
  const normalised = normalise(text, { decimal });
  if (!normalised) throw new Unreadable("fim");
  if (Object.keys(functions).length > 0) return parse(tokenize(normalised), functions);
  const key = `${decimal}\u0000${normalised}`;
  if (TREES.has(key)) {
    const kept = TREES.get(key);
    if (kept instanceof Unreadable) throw kept;
    return kept;
  }
  let tree;
  try {
    tree = parse(tokenize(normalised), functions);
  } catch (error) {
    if (error instanceof Unreadable) TREES.set(key, error);
    throw error;
  } finally {
    if (TREES.size > TREES_KEPT) TREES.delete(TREES.keys().next().value);
  }
  TREES.set(key, tree);
  return tree;
}

// The line without the braces that LaTeX commands, powers and indices take,
// so that the braces left are the braces of sets.
function withoutGroups(text) {
  let s = text.replace(/\{,\}/g, ".");
  for (let round = 0; round < 200; round += 1) {
    const next = s.replace(/(\\(?!(?:cup|cap|in|notin|subset|subseteq|setminus)(?![a-zA-Z]))[a-zA-Z]+\s*(?:\[[^\]]*\])?\s*|[_^]\s*)((?:\{[^{}]*\}\s*)+)/g, "$1·");
    if (next === s) break;
    s = next;
  }
  return s;
}

function prepareFunctions(functions, decimal) {
  const out = {};
  for (const [name, fn] of Object.entries(functions ?? {})) {
    out[name] = { params: fn.params, tree: parse(tokenize(normalise(fn.body, { decimal })), {}) };
  }
  return out;
}

// Reads one line. Options: `decimal` (the learner's decimal mark), `values`
// (letters with fixed values: fractions {n, d} or doubles), `points` (true
// for the standard test assignments, or a list of assignments), `functions`
// ({ name: { params, body } }), `sets` ({ A: [elements as text] }).
export function read(line, options = {}) {
  const decimal = options.decimal ?? ",";
  try {
    const text = String(line ?? "");
    if (SET_SIGNS.test(withoutGroups(text))) {
      return readSets(text, options);
    }
    const functions = prepareFunctions(options.functions, decimal);
    const tree = treeOf(text, decimal, functions);
    const letters = [...lettersOf(tree)].filter((letter) => !Object.prototype.hasOwnProperty.call(options.values ?? {}, letter));
    if (letters.length === 0) {
      const { tier, value } = tiered(tree, { values: options.values ?? {}, functions });
      if (tier === "exact") return { tipo: "valor", v: value };
      if (tier === "real") return { tipo: "real", x: value };
      return Math.abs(value.im) < 1e-15 * Math.max(1, Math.abs(value.re)) ? { tipo: "real", x: value.re } : { tipo: "complexo", z: value };
    }
    if (!options.points) return { tipo: "indeterminado", porque: "letra", letras: letters.sort() };
    const points = options.points === true ? testPoints(hasInverse(tree)) : options.points;
    let tag = "letras";
    const valores = points.map((point) => {
      const { tier, value } = tiered(tree, { values: { ...point, ...(options.values ?? {}) }, functions });
      if (tier === "real" && tag === "letras") tag = "letrasR";
      if (tier === "complex") tag = "letrasC";
      return value;
    });
    return { tipo: tag, valores, letras: letters.sort() };
  } catch (error) {
    if (error instanceof Unreadable) return { tipo: "ilegivel", porque: error.porque };
    if (error instanceof NoValue) return { tipo: "indeterminado", porque: error.porque };
    // A line nested deeper than the page's stack is not read; a number past
    // the size of big integers has no value to write.
    if (error instanceof RangeError && /call stack/i.test(error.message)) return { tipo: "ilegivel", porque: "parêntese" };
    if (error instanceof RangeError) return { tipo: "indeterminado", porque: "grande" };
    return { tipo: "ilegivel", porque: "termo" };
  }
}

// Two readings at test points agree (exactly, or to 1e-9 relative).
export function sameReading(a, b) {
  const list = (r) => (r.tipo.startsWith("letras") ? r.valores : [r.tipo === "valor" ? r.v : r.tipo === "real" ? r.x : r.z]);
  const left = list(a);
  const right = list(b);
  if (left.length !== right.length) return false;
  const asComplex = (v) => (typeof v === "number" ? C(v) : "n" in v ? C(F.toNumber(v)) : v);
  return left.every((value, j) => {
    const other = right[j];
    if (value && other && "n" in value && "n" in other) return F.same(value, other);
    const p = asComplex(value);
    const q = asComplex(other);
    return Math.hypot(p.re - q.re, p.im - q.im) <= 1e-9 * Math.max(1, Math.hypot(p.re, p.im));
  });
}

// A line of sides joined by "=" checked at the test assignments: "certo" when
// every side has the same values, "errado" when two differ, "ilegivel" when a
// side cannot be read.
export function checkEquality(line, options = {}) {
  const sides = String(line).split("=");
  const readings = sides.map((side) => read(side, { ...options, points: true }));
  if (readings.some((r) => r.tipo === "ilegivel")) return "ilegivel";
  if (readings.some((r) => r.tipo === "indeterminado" || r.tipo === "conjunto")) return "errado";
  return readings.every((r) => sameReading(readings[0], r)) ? "certo" : "errado";
}

// ---- set lines ------------------------------------------------------------

function readSets(line, options) {
  const decimal = options.decimal ?? ",";
  let s = String(line)
    .replace(/\{,\}/g, decimal === "," ? "." : ",")
    .replace(/\\\{/g, "{")
    .replace(/\\\}/g, "}")
    .replace(/\\cup/g, "∪")
    .replace(/\\cap/g, "∩")
    .replace(/\\setminus/g, "∖")
    .replace(/\\notin/g, "∉")
    .replace(/\\in(?![a-z])/g, "∈")
    .replace(/\\subseteq/g, "⊆")
    .replace(/\\subset/g, "⊂")
    .replace(/\\(?:emptyset|varnothing)/g, "∅")
    .replace(/\\(?:neq|ne)(?![a-z])/g, "≠")
    .replace(/\\(?:leq|le)(?![a-z])/g, "≤")
    .replace(/\\(?:geq|ge)(?![a-z])/g, "≥")
    .replace(/\\#/g, "#")
    .replace(/\\(left|right)/g, "")
    .replace(/\s+/g, " ")
    .trim();
  let at = 0;
  const skip = () => {
    while (s[at] === " ") at += 1;
  };
  const peek = () => (skip(), s[at]);
  const keyOf = (text) => {
    const r = read(text, { decimal });
    return r.tipo === "valor" ? { texto: text.trim(), valor: r.v } : { texto: text.trim() };
  };
  const normalSet = (elements) => {
    const out = [];
    for (const el of elements) if (!out.some((o) => sameElement(o, el))) out.push(el);
    return out.sort(orderElements);
  };
  function element() {
    let depth = 0;
    let text = "";
    while (at < s.length) {
      const c = s[at];
      if (depth === 0 && (c === "," || c === "}" || c === ";")) break;
      if (c === "(" || c === "{") depth += 1;
      if (c === ")") depth -= 1;
      text += c;
      at += 1;
    }
    return text.trim();
  }
  function setLiteral() {
    at += 1;
    const elements = [];
    if (peek() === "}") {
      at += 1;
      return { set: [] };
    }
    for (;;) {
      const text = element();
      if (!text) throw new Unreadable("vírgula");
      elements.push(keyOf(text));
      const c = peek();
      if (c === "," || c === ";") {
        at += 1;
        continue;
      }
      if (c === "}") {
        at += 1;
        break;
      }
      throw new Unreadable("chaveta");
    }
    return { set: normalSet(elements) };
  }
  function atom() {
    const c = peek();
    if (c === "{") return setLiteral();
    if (c === "∅") {
      at += 1;
      return { set: [] };
    }
    if (c === "#") {
      at += 1;
      const inner = atom();
      if (!inner.set) throw new Unreadable("cardinal");
      return { number: F.frac(BigInt(inner.set.length)) };
    }
    if (c === "(") {
      at += 1;
      const inner = union();
      if (peek() !== ")") throw new Unreadable("parêntese");
      at += 1;
      return inner;
    }
    if (c && /[A-Z]/.test(c) && options.sets && Object.prototype.hasOwnProperty.call(options.sets, c)) {
      at += 1;
      return { set: normalSet(options.sets[c].map(keyOf)) };
    }
    // A number or an element's text up to the next sign.
    let text = "";
    while (at < s.length && !/[∪∩∖=≠⊂⊆∈∉<>≤≥(){}]/.test(s[at])) text += s[at++];
    if (!text.trim()) throw new Unreadable(c ? `sinal «${c}»` : "fim");
    return { element: keyOf(text) };
  }
  function intersection() {
    let left = atom();
    while (peek() === "∩") {
      at += 1;
      const right = atom();
      if (!left.set || !right.set) throw new Unreadable("∩");
      left = { set: left.set.filter((el) => right.set.some((o) => sameElement(o, el))) };
    }
    return left;
  }
  function union() {
    let left = intersection();
    while (peek() === "∪" || peek() === "∖") {
      const op = s[at];
      at += 1;
      const right = intersection();
      if (!left.set || !right.set) throw new Unreadable(op);
      left =
        op === "∪"
          ? { set: normalSet([...left.set, ...right.set]) }
          : { set: left.set.filter((el) => !right.set.some((o) => sameElement(o, el))) };
    }
    return left;
  }
  const left = union();
  const relation = peek();
  if (relation === undefined) {
    if (left.set) return { tipo: "conjunto", els: left.set.map((el) => el.texto) };
    if (left.number) return { tipo: "valor", v: left.number };
    return read(left.element.texto, options);
  }
  if (!"=≠⊂⊆∈∉<>≤≥".includes(relation)) throw new Unreadable("sobra");
  at += 1;
  const right = union();
  if (peek() !== undefined) throw new Unreadable("sobra");
  const numberOf = (side) => side.number ?? side.element?.valor ?? null;
  let verdade;
  switch (relation) {
    case "=":
    case "≠": {
      let equal;
      if (left.set && right.set) equal = left.set.length === right.set.length && left.set.every((el, j) => sameElement(el, right.set[j]));
      else if (numberOf(left) && numberOf(right)) equal = F.same(numberOf(left), numberOf(right));
      else throw new Unreadable(relation);
      verdade = relation === "=" ? equal : !equal;
      break;
    }
    case "⊂":
    case "⊆":
      if (!left.set || !right.set) throw new Unreadable(relation);
      verdade = left.set.every((el) => right.set.some((o) => sameElement(o, el)));
      break;
    case "∈":
    case "∉": {
      if (!right.set) throw new Unreadable(relation);
      const el = left.element ?? (left.number ? { texto: F.fractionText(left.number), valor: left.number } : null);
      if (!el) throw new Unreadable(relation);
      const inside = right.set.some((o) => sameElement(o, el));
      verdade = relation === "∈" ? inside : !inside;
      break;
    }
    default: {
      const a = numberOf(left);
      const b = numberOf(right);
      if (!a || !b) throw new Unreadable(relation);
      const c = F.compare(a, b);
      verdade = relation === "<" ? c < 0 : relation === ">" ? c > 0 : relation === "≤" ? c <= 0 : c >= 0;
    }
  }
  return { tipo: "conjunto", verdade };
}

function sameElement(a, b) {
  if (a.valor && b.valor) return F.same(a.valor, b.valor);
  if (a.valor || b.valor) return false;
  return a.texto === b.texto;
}

function orderElements(a, b) {
  if (a.valor && b.valor) return F.compare(a.valor, b.valor);
  if (a.valor) return -1;
  if (b.valor) return 1;
  return a.texto < b.texto ? -1 : a.texto > b.texto ? 1 : 0;
}
