// School notation in the corrector: typed lines turned into LaTeX, and the
// rewriting of notation between languages (decimal mark, function names,
// separators, the words for "of" and "remainder").
import { notationFor, notationRows, SOURCE } from "../frame/notation.js";

export { currentNotation, notationFor, SOURCE } from "../frame/notation.js";

const allRows = Object.values(notationRows);
const unique = (list) => [...new Set(list)];

// Function names as typed, to the function they name.
const FUNCTION_OF = {
  sen: "sine", sin: "sine", cos: "cosine", tg: "tangent", tan: "tangent",
  cotg: "cotangent", cot: "cotangent", cotan: "cotangent", sec: "secant", cosec: "cosecant", csc: "cosecant",
  arcsen: "arcsine", arcsin: "arcsine", arccos: "arccosine", arctg: "arctangent", arctan: "arctangent",
  log: "log", ln: "ln", exp: "exp",
};
for (const row of allRows) {
  for (const [fn, name] of Object.entries(row.functions)) if (fn !== "lcm" && fn !== "gcd") FUNCTION_OF[name] = fn;
}
// Names known after a backslash, longest first so that the longest wins.
const BACKSLASH_NAMES = Object.keys(FUNCTION_OF).sort((a, b) => b.length - a.length);
// Names recognised without a backslash, in the order they are tried.
const PLAIN_NAMES = ["arcsen", "arcsin", "arccos", "arctg", "arctan", "cotg", "cosec", "cot", "csc", "sen", "sin", "cos", "tg", "tan", "sec", "log", "ln", "exp"];
// Names that KaTeX has as commands of their own.
const LATEX_FUNCTIONS = new Set(["sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "log", "ln", "exp"]);

const DIVISOR_NAMES = unique(allRows.flatMap((row) => [row.functions.lcm, row.functions.gcd]));
const OF_WORDS = unique(allRows.map((row) => row.words.of));
const REMAINDER_WORDS = unique(allRows.map((row) => row.words.remainder));
const COUNT_LETTERS = { C: "combinations", P: "arrangements", A: "arrangements", V: "arrangements" };

const DROPPED = new Set(["left", "right", "displaystyle", "quad", "qquad", "big", "Big", "bigg", "Bigg", "bigl", "bigr", "Bigl", "Bigr", "biggl", "biggr", "Biggl", "Biggr", "bigm", "Bigm"]);
const BACKSLASH_SIGNS = {
  cdot: "·", times: "×", div: "÷", pm: "±", mp: "∓", le: "≤", leq: "≤", leqslant: "≤", ge: "≥", geq: "≥", geqslant: "≥",
  ne: "≠", neq: "≠", lor: "∨", vee: "∨", land: "∧", wedge: "∧", lt: "<", gt: ">",
};
const STRUCTURAL = new Set(["sqrt", "frac", "dfrac", "tfrac", "text", "mathrm", "operatorname", "mathbf", "overline", "bar", "vec", "hat"]);
const GREEK = {
  α: "alpha", β: "beta", γ: "gamma", δ: "delta", ε: "varepsilon", θ: "theta", λ: "lambda", μ: "mu", ν: "nu", π: "pi",
  ρ: "rho", σ: "sigma", τ: "tau", φ: "varphi", ω: "omega", Δ: "Delta", Σ: "Sigma", Ω: "Omega", "∞": "infty",
};
const SUPERSCRIPTS = "⁰¹²³⁴⁵⁶⁷⁸⁹";
const SUBSCRIPTS = "₀₁₂₃₄₅₆₇₈₉";

const TYPED_ARROWS = ["<=>", "<->", "->", "=>"];
const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const isSource = (row) => row.key === SOURCE;

// The name a function is written with in a row.
function functionName(typed, row) {
  const fn = FUNCTION_OF[typed];
  if (isSource(row)) {
    if (typed === "sin") return "sen";
    if (typed === "tan") return "tg";
    return typed;
  }
  if (fn && row.functions[fn]) return row.functions[fn];
  return typed;
}

function functionLatex(name) {
  return LATEX_FUNCTIONS.has(name) ? `\\${name}` : `\\operatorname{${name}}`;
}

const DIVISOR_PATTERN = new RegExp(
  String.raw`^(?:\\(operatorname|text|mathrm)\{)?(m\.?m\.?c\.?|m\.?d\.?c\.?|${DIVISOR_NAMES.map(escapeRegExp).join("|")})`,
);

function divisorKind(name) {
  const bare = name.replace(/\./g, "");
  if (bare === "mmc") return "lcm";
  if (bare === "mdc") return "gcd";
  for (const row of allRows) {
    if (row.functions.lcm === bare) return "lcm";
    if (row.functions.gcd === bare) return "gcd";
  }
  return null;
}

function digitsOf(text, alphabet) {
  return [...text].map((ch) => (alphabet.includes(ch) ? String(alphabet.indexOf(ch)) : ch)).join("");
}

// Splits a typed line into tokens. Each token records whether blanks came
// before it and the text it was read from.
function tokenize(line, row) {
  const tokens = [];
  const decimalComma = row.decimal === ",";
  const separatorIsComma = row.pointSeparator.trim() === ",";
  let divisorDepth = null; // bracket depth at which a common divisor's parentheses opened
  let depth = 0;
  let spaced = false;
  let i = 0;
  const push = (token, length) => {
    token.spaced = spaced;
    token.raw = line.slice(i, i + length);
    tokens.push(token);
    spaced = false;
    i += length;
    if (token.type === "open") depth += 1;
    if (token.type === "close") {
      depth -= 1;
      if (divisorDepth !== null && depth <= divisorDepth) divisorDepth = null;
    }
  };
  const last = () => tokens[tokens.length - 1];
  while (i < line.length) {
    const rest = line.slice(i);
    const skip = /^(?:\s+|\\[,;:! ]|\\\\)/.exec(rest);
    if (skip) {
      spaced = true;
      i += skip[0].length;
      continue;
    }
    const divisor = DIVISOR_PATTERN.exec(rest);
    if (divisor) {
      const closing = divisor[1] ? "}" : "";
      const after = rest.slice(divisor[0].length);
      if (after.startsWith(closing)) {
        const tail = after.slice(closing.length);
        const paren = /^\s*(?:\\left\s*)?\(/.test(tail);
        if (paren) {
          push({ type: "command", name: "divisor", kind: divisorKind(divisor[2]) }, divisor[0].length + closing.length);
          divisorDepth = depth;
          continue;
        }
      }
    }
    const percent = /^\\?%/.exec(rest);
    if (percent) {
      push({ type: "symbol", name: "%" }, percent[0].length);
      const words = OF_WORDS.map(escapeRegExp).join("|");
      const of = new RegExp(String.raw`^\s*(?:\\text\{\s*(?:${words})\s*\}|(?:${words})(?![A-Za-zÀ-ÿ]))`).exec(line.slice(i));
      if (of) push({ type: "sign", text: "of" }, of[0].length);
      continue;
    }
    if (!last() || last().type !== "letter") {
      const count = /^([0-9]+|[⁰¹²³⁴⁵⁶⁷⁸⁹]+)([CPAV])('?)([0-9]+|[₀₁₂₃₄₅₆₇₈₉]+)(?![\w.,])/.exec(rest);
      if (count) {
        const letter = row.counting[COUNT_LETTERS[count[2]]];
        const n = digitsOf(count[1], SUPERSCRIPTS);
        const k = digitsOf(count[4], SUBSCRIPTS);
        push({ type: "number", latex: `{}^{${n}}${letter}${count[3]}_{${k}}` }, count[0].length);
        continue;
      }
    }
    let number = null;
    if (divisorDepth !== null) number = /^[0-9]+(?:\.[0-9]+)?/.exec(rest);
    else if (!decimalComma) number = /^[0-9]{1,3}(?:,[0-9]{3})+(?:\.[0-9]+)?(?![0-9])/.exec(rest) || /^[0-9]+(?:\.[0-9]+)?/.exec(rest);
    else number = /^[0-9]+(?:[.,][0-9]+)?/.exec(rest);
    if (number) {
      push({ type: "number", text: number[0] }, number[0].length);
      continue;
    }
    if (rest.startsWith("\\{") || rest.startsWith("\\}")) {
      push({ type: rest[1] === "{" ? "open" : "close", text: rest.slice(0, 2) }, 2);
      continue;
    }
    const command = /^\\([A-Za-z]+)/.exec(rest);
    if (command) {
      const letters = command[1];
      const fn = BACKSLASH_NAMES.find((name) => letters.startsWith(name));
      if (fn) push({ type: "command", name: "function", typed: fn }, fn.length + 1);
      else if (DROPPED.has(letters)) {
        i += command[0].length;
      } else if (letters === "lvert" || letters === "rvert" || letters === "vert") push({ type: "bar" }, command[0].length);
      else if (BACKSLASH_SIGNS[letters]) push({ type: "sign", text: BACKSLASH_SIGNS[letters] }, command[0].length);
      else if (STRUCTURAL.has(letters)) push({ type: "command", name: letters }, command[0].length);
      else push({ type: "symbol", name: letters }, command[0].length);
      continue;
    }
    const plain = PLAIN_NAMES.find((name) => rest.startsWith(name) && !/^[A-Za-z]/.test(rest.slice(name.length)));
    if (plain) {
      const continuesWord = last() && last().type === "letter" && /[A-Za-z]$/.test(line.slice(0, i));
      if (!continuesWord) {
        push({ type: "command", name: "function", typed: plain }, plain.length);
        continue;
      }
    }
    if ((rest[0] === "°" || rest[0] === "º") && last() && last().type === "number" && !spaced && !last().degree) {
      last().degree = true;
      last().raw += rest[0];
      i += 1;
      continue;
    }
    // Arrows typed as signs ("P -> Q", "a => b"), each read as one, the
    // longest first: "<=>" is no "<=" followed by ">".
    const arrow = TYPED_ARROWS.find((sign) => rest.startsWith(sign));
    if (arrow) {
      push({ type: "sign", text: arrow }, arrow.length);
      continue;
    }
    if (rest.startsWith("<=") || rest.startsWith(">=")) {
      push({ type: "sign", text: rest.slice(0, 2) }, 2);
      continue;
    }
    const ch = String.fromCodePoint(rest.codePointAt(0));
    if (ch === "√") push({ type: "command", name: "sqrt" }, 1);
    else if (ch === "∛") push({ type: "command", name: "cuberoot" }, 1);
    else if (ch === "ℯ") push({ type: "letter", text: "e" }, 1);
    else if (GREEK[ch]) push({ type: "symbol", name: GREEK[ch] }, ch.length);
    else if (/^\p{L}$/u.test(ch)) push({ type: "letter", text: ch }, ch.length);
    else if (ch === "|") push({ type: "bar" }, 1);
    else if ("([{".includes(ch)) push({ type: "open", text: ch }, 1);
    else if (")]}".includes(ch)) push({ type: "close", text: ch }, 1);
    else if (ch === ";" && separatorIsComma) push({ type: "sign", text: "," }, 1);
    else push({ type: "sign", text: ch }, ch.length);
  }
  // Bars open or close by what comes before them.
  let openBars = 0;
  tokens.forEach((token, index) => {
    if (token.type !== "bar") return;
    const before = tokens[index - 1];
    const closes = openBars > 0 && before && ["number", "letter", "symbol", "close", "barClose"].includes(before.type);
    token.type = closes ? "barClose" : "barOpen";
    openBars += closes ? -1 : 1;
  });
  return tokens;
}

const SPECIALS = /[\\{}$&#^_%~]/g;
const RELATIONS = {
  "=": "=",
  "<": "<",
  ">": ">",
  "≤": "\\le",
  "≥": "\\ge",
  "≠": "\\ne",
  "<=": "\\le",
  ">=": "\\ge",
  "->": "\\to",
  "→": "\\to",
  "<->": "\\leftrightarrow",
  "↔": "\\leftrightarrow",
  "=>": "\\Rightarrow",
  "⇒": "\\Rightarrow",
  "<=>": "\\Leftrightarrow",
  "⇔": "\\Leftrightarrow",
};
const ALTERNATIVES = { "∨": "\\lor", "∧": "\\land", ",": ",\\;", ";": ";\\;" };
const ADDITIVE = { "+": "+", "-": "-", "−": "-", "±": "\\pm", "∓": "\\mp" };
const MULTIPLICATIVE = { "·": "\\times", "×": "\\times", "*": "\\times", ":": ":", "÷": "\\div" };

class Refused extends Error {}

function numberLatex(token) {
  if (token.latex) return token.latex;
  return token.text.replace(/,/g, "{,}") + (token.degree ? "^\\circ" : "");
}

function letterLatex(text) {
  return /^[A-Za-z]$/.test(text) ? text : `\\text{${text}}`;
}

function symbolLatex(name) {
  return name === "%" ? "\\%" : `\\${name}`;
}

// Joins pieces written one after another, with a blank only where a command
// name would otherwise run into a letter.
function juxtapose(pieces) {
  return pieces.reduce((text, piece) => (/\\[A-Za-z]+$/.test(text) && /^[A-Za-z]/.test(piece) ? `${text} ${piece}` : text + piece), "");
}

const hasFractionOrRoot = (latex) => /\\(?:frac|sqrt)/.test(latex);

function parser(tokens, row) {
  let at = 0;
  const peek = (offset = 0) => tokens[at + offset];
  const isSign = (token, texts) => token && token.type === "sign" && texts.includes(token.text);
  const take = () => tokens[at++];

  function alternatives() {
    let text = relation();
    while (peek() && peek().type === "sign" && ALTERNATIVES[peek().text]) {
      const sep = ALTERNATIVES[take().text];
      text = `${text} ${sep} ${relation()}`;
    }
    return text;
  }

  function relation() {
    let text = sum();
    while (peek() && peek().type === "sign" && RELATIONS[peek().text]) {
      const sign = RELATIONS[take().text];
      text = `${text} ${sign} ${sum()}`;
    }
    return text;
  }

  function sum() {
    let text = "";
    if (peek() && peek().type === "sign" && ADDITIVE[peek().text]) text = ADDITIVE[take().text];
    text += product().latex;
    while (peek() && peek().type === "sign" && ADDITIVE[peek().text]) {
      const sign = ADDITIVE[take().text];
      text = `${text} ${sign} ${product().latex}`;
    }
    return text;
  }

  function fractionOver(left) {
    take(); // the "/"
    const denominator = factor();
    // The fraction bar groups both sides: a side that is one parenthesised
    // group loses its parentheses.
    const numerator = left.paren !== null ? left.paren : left.latex;
    const below = denominator.paren !== null ? denominator.paren : denominator.latex;
    let latex = `\\frac{${numerator}}{${below}}`;
    const after = juxtapositionOrNothing();
    if (after) latex = juxtapose([latex, after.latex]);
    return { latex, paren: null };
  }

  function withFractions(start) {
    let node = start;
    while (isSign(peek(), ["/"])) node = fractionOver(node);
    return node;
  }

  function product() {
    let node = juxtaposition();
    for (;;) {
      const next = peek();
      if (isSign(next, ["/"])) node = fractionOver(node);
      else if (next && next.type === "sign" && MULTIPLICATIVE[next.text]) {
        take();
        const op = MULTIPLICATIVE[next.text];
        const right = next.text === ":" || next.text === "÷" ? withFractions(juxtaposition()) : juxtaposition();
        node = { latex: `${node.latex} ${op} ${right.latex}`, paren: null };
      } else if (isSign(next, ["of"])) {
        take();
        node = { latex: `${node.latex} \\text{ ${row.words.of} } ${juxtaposition().latex}`, paren: null };
      } else return node;
    }
  }

  // Signs never start a juxtaposed factor: "2 - 3" is a difference.
  const startsFactor = (token) => token && ["number", "letter", "symbol", "command", "open", "barOpen"].includes(token.type);

  function juxtapositionOrNothing() {
    return startsFactor(peek()) ? juxtaposition() : null;
  }

  function juxtaposition() {
    const first = factor();
    const factors = [first];
    while (startsFactor(peek())) factors.push(factor());
    if (factors.length === 1) {
      if (first.paren !== null && first.innerFraction) return { latex: first.paren, paren: null };
      return first;
    }
    return { latex: juxtapose(factors.map((f) => f.latex)), paren: null };
  }

  function script() {
    let sign = "";
    if (isSign(peek(), ["+", "-", "−"])) sign = ADDITIVE[take().text];
    return sign + atom(true).latex;
  }

  function scripts() {
    let sub = null;
    let sup = null;
    for (;;) {
      if (sub === null && isSign(peek(), ["_"])) {
        take();
        sub = script();
      } else if (sup === null && isSign(peek(), ["^"])) {
        take();
        sup = script();
      } else break;
    }
    return { sub, sup };
  }

  function factor() {
    const base = atom(false);
    let latex = base.latex;
    let bangs = "";
    while (isSign(peek(), ["!"])) {
      take();
      bangs += "!";
    }
    const { sub, sup } = scripts();
    if (sub === null && sup === null) {
      if (bangs) return { latex: latex + bangs, paren: null };
      return base;
    }
    latex = `{${latex}${bangs}}`;
    if (sub !== null) latex += `_{${sub}}`;
    if (sup !== null) latex += `^{${sup}}`;
    return { latex, paren: null };
  }

  // A bracketed group; `bare` drops the brackets (inside a script, or as the
  // argument of a root or a fraction).
  function group(bare) {
    const open = take();
    const inner = peek() && (peek().type === "close" || peek().type === "barClose") ? "" : alternatives();
    const close = take();
    if (open.type === "barOpen") {
      if (!close || close.type !== "barClose") throw new Refused();
      return { latex: bare ? inner : `\\left|${inner}\\right|`, paren: null };
    }
    if (!close || close.type !== "close") throw new Refused();
    if (bare) return { latex: inner, paren: null };
    const escape = (text) => (text === "{" || text === "}" ? `\\${text}` : text);
    const left = escape(open.text);
    const right = escape(close.text);
    const sized = hasFractionOrRoot(inner);
    const latex = sized ? `\\left${left}${inner}\\right${right}` : `${left}${inner}${right}`;
    const wholeFraction = /^\\frac\{/.test(inner) && matchingBraceEnd(inner);
    return { latex, paren: open.text === "(" ? inner : null, innerFraction: wholeFraction };
  }

  function argument() {
    const next = peek();
    return next && next.type === "open" ? group(true).latex : factor().latex;
  }

  function textGroup() {
    const open = peek();
    if (!open || open.type !== "open") throw new Refused();
    take();
    let depth = 1;
    const pieces = [];
    while (peek()) {
      const token = take();
      if (token.type === "open") depth += 1;
      if (token.type === "close") {
        depth -= 1;
        if (depth === 0) return pieces.join("").replace(SPECIALS, "").trim();
      }
      pieces.push((token.spaced && pieces.length > 0 ? " " : "") + token.raw);
    }
    throw new Refused();
  }

  function command(token) {
    switch (token.name) {
      case "function": {
        const { sub, sup } = scripts();
        let latex = functionLatex(functionName(token.typed, row));
        if (sub !== null) latex += `_{${sub}}`;
        if (sup !== null) latex += `^{${sup}}`;
        const next = peek();
        const arg = next && (next.type === "open" || next.type === "barOpen") ? group(false).latex : factor().latex;
        return juxtapose([latex, arg]);
      }
      case "divisor": {
        if (!peek() || peek().type !== "open" || peek().text !== "(") throw new Refused();
        const inner = group(true).latex;
        return `\\operatorname{${row.functions[token.kind]}}(${inner})`;
      }
      case "sqrt":
      case "cuberoot": {
        let index = token.name === "cuberoot" ? "3" : null;
        if (token.name === "sqrt" && peek() && peek().type === "open" && peek().text === "[") index = group(true).latex;
        const arg = argument();
        return index === null ? `\\sqrt{${arg}}` : `\\sqrt[${index}]{${arg}}`;
      }
      case "frac":
      case "dfrac":
      case "tfrac": {
        const top = argument();
        const bottom = argument();
        return `\\frac{${top}}{${bottom}}`;
      }
      case "text":
        return `\\text{${textGroup()}}`;
      case "mathrm":
      case "operatorname":
      case "mathbf":
        return `\\mathrm{${textGroup()}}`;
      default:
        return `\\${token.name}{${argument()}}`;
    }
  }

  function atom(inScript) {
    const token = peek();
    if (!token) throw new Refused();
    switch (token.type) {
      case "number":
        take();
        return { latex: numberLatex(token), paren: null };
      case "letter":
        take();
        return { latex: letterLatex(token.text), paren: null };
      case "symbol":
        take();
        return { latex: symbolLatex(token.name), paren: null };
      case "command":
        take();
        return { latex: command(token), paren: null };
      case "open":
      case "barOpen":
        return group(inScript);
      case "sign":
        if (["+", "-", "−"].includes(token.text)) {
          take();
          return { latex: ADDITIVE[token.text] + factor().latex, paren: null };
        }
        throw new Refused();
      default:
        throw new Refused();
    }
  }

  return {
    line() {
      const text = alternatives();
      if (at !== tokens.length) throw new Refused();
      return text;
    },
  };
}

// Whether a LaTeX text that begins with "\frac{" is that one fraction whole.
function matchingBraceEnd(latex) {
  let depth = 0;
  let groups = 0;
  for (let i = 5; i < latex.length; i += 1) {
    if (latex[i] === "\\") {
      i += 1;
      continue;
    }
    if (latex[i] === "{") depth += 1;
    if (latex[i] === "}") {
      depth -= 1;
      if (depth === 0) {
        groups += 1;
        if (groups === 2) return i === latex.length - 1;
      }
    }
  }
  return false;
}

// Each token written on its own, for a line the grammar refuses.
function fallback(tokens, row) {
  const out = [];
  for (let i = 0; i < tokens.length; i += 1) {
    const token = tokens[i];
    if (token.type === "sign" && (token.text === "^" || token.text === "_") && tokens[i + 1]) {
      out.push(`${token.text}{${fallback([tokens[i + 1]], row)}}`);
      i += 1;
      continue;
    }
    out.push(fallbackToken(token, row));
  }
  return out.filter((piece) => piece !== "").join(" ");
}

function fallbackToken(token, row) {
  switch (token.type) {
    case "number":
      return numberLatex(token);
    case "letter":
      return letterLatex(token.text);
    case "symbol":
      return symbolLatex(token.name);
    case "command":
      if (token.name === "function") return functionLatex(functionName(token.typed, row));
      if (token.name === "divisor") return `\\operatorname{${row.functions[token.kind]}}`;
      if (token.name === "sqrt" || token.name === "cuberoot") return "\\surd";
      return "";
    case "open":
    case "close":
      return token.text === "{" || token.text === "}" ? `\\${token.text}` : token.text;
    case "barOpen":
    case "barClose":
      return "|";
    default: {
      const text = token.text;
      if (RELATIONS[text]) return RELATIONS[text];
      if (ALTERNATIVES[text]) return ALTERNATIVES[text];
      if (ADDITIVE[text]) return ADDITIVE[text];
      if (MULTIPLICATIVE[text]) return MULTIPLICATIVE[text];
      if (text === "of") return `\\text{ ${row.words.of} }`;
      if (text === "/") return "/";
      const plain = text.replace(SPECIALS, "");
      return plain ? `\\text{${plain}}` : "";
    }
  }
}

// What ends an operand: a letter, a digit (a superscript or subscript one
// too), a closing bracket or bar (raised or lowered too), a factorial, a
// degree, a percent, a prime. The engine's rule (core/reading/keyboard) has
// the same list; both are tested on tests/cases/keyboard_signs.json.
const OPERAND_END = /[\p{L}\p{Nd}\u00B2\u00B3\u00B9\u2070\u2072-\u2079\u207E\u207F\u2080-\u2089\u208E)\]}|!°%'′″]$/u;

// The keyboard's ways of writing two signs, shown as the signs where the
// marker reads them so: "+/-" is always ±; "+-" is ± and "!=" is ≠ unless
// they stand right after an operand, where they may be the two signs they
// are made of ("-3+-2", "4!=24") and are shown as typed.
export function keyboardSigns(typed) {
  let shown = "";
  for (let at = 0; at < typed.length; ) {
    if (typed.startsWith("+/-", at)) {
      shown += "±";
      at += 3;
    } else if (typed.startsWith("+-", at) && !OPERAND_END.test(shown)) {
      shown += "±";
      at += 2;
    } else if (typed.startsWith("!=", at) && !OPERAND_END.test(shown)) {
      shown += "≠";
      at += 2;
    } else {
      shown += typed[at];
      at += 1;
    }
  }
  return shown;
}

// A typed line as written, each sign in doubt set apart into the two signs
// it is made of ("x=4+-1" is "x=4+ -1", "3!=5" is "3! =5"): the marker names
// so a line in doubt it judged as written, and the display draws it so.
export function writtenApart(typed) {
  let apart = "";
  for (let at = 0; at < typed.length; ) {
    if (typed.startsWith("+/-", at)) {
      apart += "±";
      at += 3;
    } else if (typed.startsWith("+-", at)) {
      apart += OPERAND_END.test(apart) ? "+ -" : "±";
      at += 2;
    } else if (typed.startsWith("!=", at)) {
      apart += OPERAND_END.test(apart) ? "! =" : "≠";
      at += 2;
    } else {
      apart += typed[at];
      at += 1;
    }
  }
  return apart;
}

// A typed line in school notation to LaTeX, in a notation row (the source row
// by default). Always answers: what the grammar refuses is written token by
// token.
export function toLatex(typed, row = notationFor(SOURCE)) {
  const line = keyboardSigns(String(typed ?? ""));
  const words = REMAINDER_WORDS.map(escapeRegExp).join("|");
  const division = new RegExp(String.raw`^([\s\S]*),\s*(?:${words})\s+([0-9][0-9\s.,]*)$`).exec(line.trim());
  if (division) {
    return `${toLatex(division[1], row)},\\ \\text{${row.words.remainder}}\\ ${division[2].replace(/\s+/g, "")}`;
  }
  const marked = line.replace(/(?<![A-Za-z_])([xy])V(?![A-Za-z])/g, "$1_V");
  const tokens = tokenize(marked, row);
  if (tokens.length === 0) return "";
  try {
    return parser(tokens, row).line();
  } catch (error) {
    if (!(error instanceof Refused)) throw error;
    return fallback(tokens, row);
  }
}

// LaTeX written in the source row's notation, rewritten for a target row.
export function localizeLatex(latex, target) {
  const text = String(latex ?? "");
  if (!target || isSource(target)) return text;
  const source = notationFor(SOURCE);
  const sourceNames = new Map(Object.entries(source.functions).map(([fn, name]) => [name, fn]));
  let out = text.replace(/\\operatorname\{([A-Za-z.]+)\}(\s*)([A-Za-z]?)/g, (whole, name, blank, next) => {
    const fn = sourceNames.get(name);
    if (!fn) return whole;
    const targetName = target.functions[fn];
    if (LATEX_FUNCTIONS.has(targetName)) return `\\${targetName}${next ? " " : blank}${next}`;
    return `\\operatorname{${targetName}}${blank}${next}`;
  });
  out = out.replace(/\{,\}/g, target.decimal === "," ? "{,}" : target.decimal);
  out = out.replace(/;\\;/g, `${target.pointSeparator.trim()}\\;`);
  out = out.replace(new RegExp(`\\\\text\\{ ${escapeRegExp(source.words.of)} \\}`, "g"), `\\text{ ${target.words.of} }`);
  out = out.replace(new RegExp(`\\\\text\\{${escapeRegExp(source.words.remainder)}\\}`, "g"), `\\text{${target.words.remainder}}`);
  return out;
}

// A number in the source notation, rewritten for a target row.
export function localizeNumber(text, target) {
  const value = String(text ?? "");
  if (!target || isSource(target)) return value;
  return value
    .replace(/(?<=[0-9]),(?=[0-9])/g, target.decimal)
    .replace(/\s*;\s*/g, target.pointSeparator)
    .replace(/\u202f(?=[0-9]{3})/g, target.thousands);
}

// A plain text in one row's notation, rewritten into another's.
export function localizeText(text, target, source = notationFor(SOURCE)) {
  const value = String(text ?? "");
  if (!target || source.key === target.key) return value;
  const sourceNames = new Map();
  for (const [name, fn] of Object.entries(FUNCTION_OF)) if (target.functions[fn]) sourceNames.set(name, fn);
  for (const [fn, name] of Object.entries(source.functions)) sourceNames.set(name, fn);
  const blankThousands = /^\s$/u.test(source.thousands);
  const divisorNames = [source.functions.lcm, source.functions.gcd, "m.m.c.", "m.d.c."];
  let out = "";
  const brackets = []; // "divisor" or "other"
  let i = 0;
  while (i < value.length) {
    const rest = value.slice(i);
    const span = /^\\text(\{[^}]*\}|\([^)]*\))/.exec(rest);
    if (span) {
      out += span[0];
      i += span[0].length;
      continue;
    }
    const word = /^[A-Za-z]+/.exec(rest);
    if (word && !/[A-Za-z\\]$/.test(value.slice(0, i))) {
      const fn = sourceNames.get(word[0]);
      const divisor = divisorNames.includes(word[0]) && /^\s*\(/.test(rest.slice(word[0].length));
      if (divisor) {
        const kind = word[0] === source.functions.lcm ? "lcm" : "gcd";
        out += target.functions[kind];
        i += word[0].length;
        const gap = /^\s*\(/.exec(value.slice(i))[0];
        out += gap;
        i += gap.length;
        brackets.push("divisor");
        continue;
      }
      out += fn && target.functions[fn] ? target.functions[fn] : word[0];
      i += word[0].length;
      continue;
    }
    const ch = value[i];
    const inDivisor = brackets.includes("divisor");
    const between = /[0-9]/.test(value[i - 1] || "") && /[0-9]/.test(value[i + 1] || "");
    if ("([{".includes(ch)) brackets.push("other");
    if (")]}".includes(ch)) brackets.pop();
    if (!inDivisor && ch === source.decimal && between) {
      out += target.decimal;
      i += 1;
      continue;
    }
    if (!inDivisor && blankThousands && ch === source.thousands && between) {
      out += target.thousands;
      i += 1;
      continue;
    }
    const separator = source.pointSeparator;
    if (brackets.length > 0 && !inDivisor && rest.startsWith(separator) && !(separator.trim() === source.decimal && between)) {
      const remainder = new RegExp(`^${escapeRegExp(separator)}\\s*${escapeRegExp(source.words.remainder)}\\s+[0-9]`).test(rest);
      if (!remainder) {
        out += target.pointSeparator;
        i += separator.length;
        continue;
      }
    }
    out += ch;
    i += 1;
  }
  out = out.replace(new RegExp(`%(\\s*)${escapeRegExp(source.words.of)}(?![A-Za-zÀ-ÿ])`, "g"), `%$1${target.words.of}`);
  out = out.replace(new RegExp(`,(\\s*)${escapeRegExp(source.words.remainder)}(?=\\s+[0-9])`, "g"), `,$1${target.words.remainder}`);
  return out;
}

const READABLE = {
  sqrt: "√", cdot: "×", times: "×", div: "÷", pm: "±", mp: "∓", le: "≤", leq: "≤", ge: "≥", geq: "≥", ne: "≠", neq: "≠",
  lor: "∨", infty: "∞", left: "", right: "",
  alpha: "α", beta: "β", gamma: "γ", delta: "δ", varepsilon: "ε", epsilon: "ε", theta: "θ", lambda: "λ", mu: "μ", nu: "ν",
  pi: "π", rho: "ρ", sigma: "σ", tau: "τ", varphi: "φ", phi: "φ", omega: "ω", Delta: "Δ", Sigma: "Σ", Omega: "Ω",
};

// LaTeX as plain readable text with Unicode signs.
export function latexToReadable(latex) {
  return String(latex ?? "")
    .replace(/\\[,;:! ]|\\quad|\\qquad/g, " ")
    .replace(/\\([A-Za-z]+)/g, (_, name) => (name in READABLE ? READABLE[name] : name))
    .replace(/\{/g, "(")
    .replace(/\}/g, ")")
    .replace(/-/g, "−")
    .replace(/·/g, " × ");
}

// Whether a typed line leaves a bracket open or closes one with the wrong kind.
export function hasOpenBracket(typed) {
  const text = String(typed ?? "").replace(/\\[{}]/g, "");
  const closers = { "(": ")", "[": "]", "{": "}" };
  const stack = [];
  for (const ch of text) {
    if (closers[ch]) stack.push(closers[ch]);
    else if (ch === "|") {
      if (stack[stack.length - 1] === "|") stack.pop();
      else stack.push("|");
    } else if (ch === ")" || ch === "]" || ch === "}") {
      if (stack.pop() !== ch) return true;
    }
  }
  return stack.length > 0;
}

// The distinct single Latin letters of a typed line, in order of first
// appearance (the letters of function names and commands are not counted).
export function lettersOf(typed, row = notationFor(SOURCE)) {
  const seen = [];
  for (const token of tokenize(String(typed ?? ""), row)) {
    if (token.type === "letter" && /^[A-Za-z]$/.test(token.text) && !seen.includes(token.text)) seen.push(token.text);
  }
  return seen;
}
