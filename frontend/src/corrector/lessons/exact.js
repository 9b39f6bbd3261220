// Exact values of the numeric expressions a lesson writes and a learner types:
// whole numbers and decimals (point or comma), + − × ÷ and their school
// signs, fractions, whole powers, parentheses and single letters given a
// value. Values are fractions of BigInts, so 0,1 + 0,2 is exactly 0,3. An
// expression that cannot be read, or that divides by zero, has no value (null).

const gcd = (a, b) => {
  a = a < 0n ? -a : a;
  b = b < 0n ? -b : b;
  while (b) [a, b] = [b, a % b];
  return a;
};

export function fraction(n, d = 1n) {
  if (d === 0n) return null;
  if (d < 0n) [n, d] = [-n, -d];
  const g = gcd(n, d) || 1n;
  return { n: n / g, d: d / g };
}

const add = (a, b) => fraction(a.n * b.d + b.n * a.d, a.d * b.d);
const sub = (a, b) => fraction(a.n * b.d - b.n * a.d, a.d * b.d);
const mul = (a, b) => fraction(a.n * b.n, a.d * b.d);
const div = (a, b) => (b.n === 0n ? null : fraction(a.n * b.d, a.d * b.n));
const MAX_POWER = 64n;

function power(base, exponent) {
  if (exponent.d !== 1n || exponent.n > MAX_POWER || exponent.n < -MAX_POWER) return null;
  let k = exponent.n < 0n ? -exponent.n : exponent.n;
  let out = { n: 1n, d: 1n };
  while (k > 0n) {
    out = mul(out, base);
    k -= 1n;
  }
  return exponent.n < 0n ? div({ n: 1n, d: 1n }, out) : out;
}

export const same = (a, b) => a !== null && b !== null && a.n === b.n && a.d === b.d;
export const numberOf = (value) => (value === null ? NaN : Number(value.n) / Number(value.d));

// The value of a decimal text such as "12,5" or "-0.25".
export function decimal(text) {
  const match = /^(-?)(\d+)(?:[.,](\d+))?$/.exec(String(text).trim());
  if (!match) return null;
  const places = match[3] ?? "";
  const value = fraction(BigInt(match[2] + places), 10n ** BigInt(places.length));
  return match[1] ? fraction(-value.n, value.d) : value;
}

// LaTeX and school signs brought to one plain form.
export function plainOf(text) {
  let out = String(text ?? "");
  // \frac{a}{b} → ((a)/(b)), innermost first.
  for (let guard = 0; guard < 20 && out.includes("\\frac"); guard += 1) {
    const next = out.replace(/\\frac\{([^{}]*)\}\{([^{}]*)\}/g, "(($1)/($2))");
    if (next === out) break;
    out = next;
  }
  return out
    .replace(/\\left|\\right|\\,|\\!|\\;/g, "")
    .replace(/\\times|\\cdot|×|·|∙/g, "*")
    .replace(/\\div|÷|:/g, "/")
    .replace(/−|–/g, "-")
    .replace(/\^\{([^{}]*)\}/g, "^($1)")
    .replace(/[{}]/g, "")
    .replace(/\s+/g, " ")
    .trim();
}

function tokens(text) {
  const out = [];
  const pattern = /\s*(\d+(?:[.,]\d+)?|[A-Za-z]|[-+*/^()])/y;
  let at = 0;
  const source = text;
  while (at < source.length) {
    pattern.lastIndex = at;
    const match = pattern.exec(source);
    if (!match) {
      if (/^\s*$/.test(source.slice(at))) break;
      return null;
    }
    out.push(match[1]);
    at = pattern.lastIndex;
  }
  return out;
}

// The value of `text` with the letters of `values` (letter → fraction), or null.
export function valueOf(text, values = {}) {
  const list = tokens(plainOf(text));
  if (!list || list.length === 0) return null;
  let at = 0;
  const peek = () => list[at];
  const startsFactor = (token) => token !== undefined && (token === "(" || /^[\dA-Za-z]/.test(token));
  function expression() {
    let left = term();
    while (left !== null && (peek() === "+" || peek() === "-")) {
      const sign = list[at++];
      const right = term();
      if (right === null) return null;
      left = sign === "+" ? add(left, right) : sub(left, right);
    }
    return left;
  }
  function term() {
    let left = unary();
    while (left !== null) {
      if (peek() === "*" || peek() === "/") {
        const sign = list[at++];
        const right = unary();
        if (right === null) return null;
        left = sign === "*" ? mul(left, right) : div(left, right);
      } else if (startsFactor(peek())) {
        // 2x, 3(4 + 1): a product written without its sign.
        const right = powered();
        if (right === null) return null;
        left = mul(left, right);
      } else break;
    }
    return left;
  }
  function unary() {
    if (peek() === "-") {
      at += 1;
      const inner = unary();
      return inner === null ? null : fraction(-inner.n, inner.d);
    }
    if (peek() === "+") {
      at += 1;
      return unary();
    }
    return powered();
  }
  function powered() {
    const base = atom();
    if (base === null) return null;
    if (peek() !== "^") return base;
    at += 1;
    const exponent = unary();
    return exponent === null ? null : power(base, exponent);
  }
  function atom() {
    const token = list[at++];
    if (token === undefined) return null;
    if (token === "(") {
      const inner = expression();
      if (list[at++] !== ")") return null;
      return inner;
    }
    if (/^\d/.test(token)) return decimal(token);
    if (/^[A-Za-z]$/.test(token)) return Object.prototype.hasOwnProperty.call(values, token) ? values[token] : null;
    return null;
  }
  const value = expression();
  return at === list.length ? value : null;
}

// A value as a learner reads it: a whole number, a finite decimal with a comma
// or point, or a fraction.
export function valueText(value, comma = true) {
  if (value === null) return "";
  if (value.d === 1n) return String(value.n);
  let d = value.d;
  let twos = 0;
  let fives = 0;
  while (d % 2n === 0n) (d /= 2n), (twos += 1);
  while (d % 5n === 0n) (d /= 5n), (fives += 1);
  if (d !== 1n) return `${value.n}/${value.d}`;
  const places = Math.max(twos, fives);
  const scaled = (value.n * 10n ** BigInt(places)) / value.d;
  const negative = scaled < 0n;
  const digits = String(negative ? -scaled : scaled).padStart(places + 1, "0");
  const text = `${digits.slice(0, -places)}${comma ? "," : "."}${digits.slice(-places)}`;
  return negative ? `-${text}` : text;
}

// The parts of a line split at its "=" signs (none for a bare expression).
export const sidesOf = (text) => String(text ?? "").split("=").map((side) => side.trim());
