// The notation rows: how school mathematics is written in each language. The
// same table ("notation.json") is embedded in the native engine.
import table from "../shared/notation.json";
import { notationOf } from "./locale.js";

// The row the content and the native side's texts are written in.
export const SOURCE = table.source;

export const notationRows = table.rows;

// The notation row for a key, carrying its key; the source row for a key that
// is not in the table.
export function notationFor(key) {
  const name = Object.prototype.hasOwnProperty.call(table.rows, key) ? key : SOURCE;
  return { key: name, ...table.rows[name] };
}

// The row of the page's locale.
export function currentNotation() {
  return notationFor(notationOf());
}

// The notation row the open notebook is written in, which every input of the
// notebook reads (its decimal mark and its list separator); the page's own
// row while no notebook is open.
let notebookRow = null;
export function setNotebookNotation(key) {
  notebookRow = typeof key === "string" && key ? notationFor(key) : null;
}
export function notebookNotation() {
  return notebookRow ?? currentNotation();
}

// A number typed in a row's notation as the engine reads it: the row's
// decimal mark becomes ".", the row's thousands separator (a space, a thin
// space, or a point where the decimal mark is a comma) goes.
export function sourceNumber(text, row = notebookNotation()) {
  let out = String(text ?? "").trim();
  if (row?.decimal === ",") {
    out = out.replace(/[\s\u202f\u00a0]/g, "");
    if (row.thousands === ".") out = out.replace(/\.(?=\d{3}(?!\d))/g, "");
    out = out.replace(",", ".");
  }
  return out;
}

// An expression typed in a row's notation as the engine's function notation
// reads it: where the decimal mark is a comma, a comma between digits is that
// mark ("0,5" is one half) and ";" separates the arguments of a list.
export function sourceExpression(text, row = notebookNotation()) {
  let out = String(text ?? "").trim();
  if (row?.decimal === ",") out = out.replace(/(?<=[0-9]),(?=[0-9])/g, ".").replace(/\s*;\s*/g, ", ");
  return out;
}

const DIGIT = /[0-9]/;
const between = (chars, at) => at > 0 && DIGIT.test(chars[at - 1]) && DIGIT.test(chars[at + 1] ?? "");

// One piece of a domain's exclusions or an interval's end, from a row whose
// decimal mark is a comma: that comma is a point, and a ";" between the
// arguments of a call ("period(0; pi)") is the engine's comma.
function commaPiece(chars, from, to, out) {
  let depth = 0;
  for (let at = from; at < to; at += 1) {
    const c = chars[at];
    if (c === "(") depth += 1;
    else if (c === ")") depth = Math.max(0, depth - 1);
    if (c === "," && between(chars, at)) out.push(".");
    else if (c === ";" && depth > 0) out.push(",");
    else out.push(c);
  }
}

// A domain typed in a row's notation as the engine's domain syntax reads it
// ("R", "[0, 1]", "(-pi/2, pi/2)", "[0, 1];[2, 3]", "R\{0}"). Where the
// decimal mark is a comma, a comma between digits is that mark, the ends of
// an interval are separated by ";" (or by a comma not between digits, as in
// "[0, 1]"), an end left out may take the row's brackets ("]0; 1["), and
// intervals are joined by "∪" or by a ";" between them. Answers { text }, or
// { fault: "intervalEnds" } for an interval whose only comma stands between
// digits ("[0,5]"), which could be one number or two ends, and
// { fault: "listItems" } for an excluded number with two such commas
// ("R\{1,5,2}"). Other rows' text is the engine's already.
export function sourceDomain(text, row = notebookNotation()) {
  const typed = String(text ?? "").trim();
  if (row?.decimal !== ",") return { text: typed };
  const chars = Array.from(typed);
  const out = [];
  const exclusions = typed.indexOf("\\{");
  if (exclusions >= 0) {
    const base = sourceDomain(typed.slice(0, exclusions), row);
    if (base.fault) return base;
    out.push(base.text);
    // A number of the list with two commas between digits ("1,5,2") could
    // be two numbers or three.
    const items = typed.slice(exclusions + 2).split(";");
    if (items.some((item) => (item.match(/(?<=[0-9]),(?=[0-9])/g) ?? []).length > 1)) return { fault: "listItems" };
    commaPiece(chars, Array.from(typed.slice(0, exclusions)).length, chars.length, out);
    return { text: out.join("") };
  }
  let at = 0;
  while (at < chars.length) {
    const c = chars[at];
    if (c !== "[" && c !== "(" && c !== "]") {
      out.push(c);
      at += 1;
      continue;
    }
    // One interval: its opening bracket, its ends and its closing bracket.
    out.push(c === "[" ? "[" : "(");
    let depth = 0;
    let separated = false;
    let decimal = false;
    let end = at + 1;
    const inside = [];
    for (; end < chars.length; end += 1) {
      const d = chars[end];
      if (d === "(") depth += 1;
      else if (d === ")" && depth > 0) depth -= 1;
      else if (depth === 0 && (d === ")" || d === "]" || d === "[")) break;
      if (depth === 0 && d === ";") {
        separated = true;
        inside.push(",");
      } else if (d === "," && between(chars, end)) {
        decimal = true;
        inside.push(".");
      } else if (d === "," && depth === 0) {
        separated = true;
        inside.push(",");
      } else if (d === ";") inside.push(",");
      else inside.push(d);
    }
    if (decimal && !separated) return { fault: "intervalEnds" };
    out.push(...inside);
    if (end < chars.length) out.push(chars[end] === "]" ? "]" : ")");
    at = end + 1;
  }
  return { text: out.join("") };
}

// A domain in the engine's syntax written in a row's notation, as a hint
// shows it: where the decimal mark is a comma, "(-pi/2, pi/2)" is
// "]-pi/2; pi/2[" in Portuguese and "[0, 1];[2, 3]" is "[0; 1] ∪ [2; 3]".
export function domainText(text, row = notebookNotation()) {
  const source = String(text ?? "");
  if (row?.decimal !== ",") return source;
  const open = row.interval?.open ?? "(";
  const close = row.interval?.close ?? ")";
  const separator = listSeparator(row);
  const chars = Array.from(source);
  let out = "";
  let inside = false;
  let depth = 0;
  for (let at = 0; at < chars.length; at += 1) {
    const c = chars[at];
    if (!inside) {
      if (c === "[" || c === "(") {
        inside = true;
        depth = 0;
        out += c === "[" ? "[" : open;
      } else out += c === ";" ? " ∪ " : c;
      continue;
    }
    if (c === "(") depth += 1;
    if (c === ")" && depth > 0) depth -= 1;
    else if (depth === 0 && (c === ")" || c === "]")) {
      inside = false;
      out += c === "]" ? "]" : close;
      continue;
    }
    if (c === "," && depth === 0) {
      out += separator;
      while (chars[at + 1] === " ") at += 1;
    } else if (c === "." && between(chars, at)) out += row.decimal;
    else out += c;
  }
  return out;
}

// The engine's LaTeX, which writes its decimals with a point, in a row's
// decimal mark: "2.5" is "2{,}5" where the mark is a comma (in braces, so
// that the comma is not spaced as a list's).
export function decimalLatex(latex, row = notebookNotation()) {
  const text = String(latex ?? "");
  return row?.decimal === "," ? text.replace(/(?<=[0-9])\.(?=[0-9])/g, "{,}") : text;
}

// The engine's plain text, which writes its decimals with a point, in a
// row's decimal mark: "x = 5.5" is "x = 5,5" where the mark is a comma.
export function decimalText(text, row = notebookNotation()) {
  const value = String(text ?? "");
  return row?.decimal && row.decimal !== "." ? value.replace(/(?<=[0-9])\.(?=[0-9])/g, row.decimal) : value;
}

// The separator a row writes between the members of a list or the ends of an
// interval: its own, unless that is its decimal mark (a decimal comma beside
// ", " would make "1,5, 1,6" one list of three numbers), then the separator
// of a point's coordinates ("; ").
export function listSeparator(row = notebookNotation()) {
  const own = row?.interval?.separator ?? ", ";
  return own.trim() === row?.decimal ? (row.pointSeparator ?? "; ") : own;
}

// An interval from `lower` included to `upper`, included when `closed`: an
// end left out is written with the row's bracket for an open end
// ("[1,5; 1,6[" in Portuguese, "[1.5, 1.6)" in English).
export function intervalText(lower, upper, closed, row = notebookNotation()) {
  return `[${lower}${listSeparator(row)}${upper}${closed ? "]" : (row?.interval?.close ?? ")")}`;
}

// ---- the engine's forms in a row ------------------------------------------

// Every name a row gives a function, to the function it names ("sen", "sin"
// and "tg", "tan" alike), from the table itself.
const FUNCTION_NAMED = new Map();
for (const row of Object.values(table.rows)) for (const [fn, name] of Object.entries(row.functions)) FUNCTION_NAMED.set(name, fn);
// The names KaTeX sets as commands of their own; another name is set as an
// operator's name.
const LATEX_FUNCTIONS = new Set(["sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan"]);
const NAME_OF_FUNCTION = /\\(?:operatorname|mathrm|text)\{\s*([A-Za-z]+)\s*\}|\\([A-Za-z]+)/g;

// The LaTeX of a function named in a row.
function functionLatex(name) {
  return LATEX_FUNCTIONS.has(name) ? `\\${name}` : `\\operatorname{${name}}`;
}

// A form of the engine, in its LaTeX, written in a row's notation: the
// engine writes its functions in the content row ("\operatorname{sen}",
// "\operatorname{mdc}"), its decimals with a point and the members of a list
// apart by commas. In the row, each function has the row's name ("\sin",
// "\gcd" in English), a decimal the row's mark, and where that mark is a
// comma the members of a list, the ends of an interval and the coordinates
// of a point stand apart by the row's separator. Words in a text are left
// as they are. Every screen that draws an engine's form in LaTeX draws it
// through here, in either interface.
export function rowLatex(latex, row = notebookNotation()) {
  const text = String(latex ?? "");
  if (!row?.functions) return text;
  const named = text.replace(NAME_OF_FUNCTION, (whole, braced, command, at, all) => {
    const name = braced ?? command;
    const fn = FUNCTION_NAMED.get(name);
    if (!fn || !row.functions[fn] || (command && !LATEX_FUNCTIONS.has(name))) return whole;
    const shown = functionLatex(row.functions[fn]);
    // A command's name ends where a letter would lengthen it.
    return /^[A-Za-z]/.test(all.slice(at + whole.length)) && !shown.endsWith("}") ? `${shown} ` : shown;
  });
  const decimals = decimalLatex(named, row);
  if (row.decimal !== ",") return decimals;
  const separator = listSeparator(row).trim();
  let out = "";
  for (let at = 0; at < decimals.length; ) {
    // A text and a name are written as they stand.
    const verbatim = /^\\(?:text|operatorname|mathrm|textrm)\{[^{}]*\}/.exec(decimals.slice(at));
    if (verbatim) {
      out += verbatim[0];
      at += verbatim[0].length;
      continue;
    }
    const c = decimals[at];
    if (c === "\\") {
      // A command stands whole, "\," among them.
      const command = /^\\(?:[A-Za-z]+|.)/.exec(decimals.slice(at))[0];
      out += command;
      at += command.length;
      continue;
    }
    // The decimal mark written "{,}" stands; any other comma parts a list.
    if (c === "," && !(decimals[at - 1] === "{" && decimals[at + 1] === "}")) out += separator;
    else out += c;
    at += 1;
  }
  return out;
}

// A form of the engine in plain text ("sen 30° = 0.5", "mdc(12, 18) = 6"),
// written in a row's notation as `rowLatex` writes its LaTeX.
export function rowText(text, row = notebookNotation()) {
  const value = String(text ?? "");
  if (!row?.functions) return value;
  const named = value.replace(/(?<![A-Za-z\\])[A-Za-z]+(?![A-Za-z])/g, (word) => {
    const fn = FUNCTION_NAMED.get(word);
    return fn && row.functions[fn] ? row.functions[fn] : word;
  });
  const decimals = decimalText(named, row);
  if (row.decimal !== ",") return decimals;
  // Where the mark is a comma, a comma between two digits is a decimal.
  const separator = listSeparator(row).trim();
  return decimals.replace(/,/g, (comma, at, all) => (/[0-9]/.test(all[at - 1] ?? "") && /[0-9]/.test(all[at + 1] ?? "") ? comma : separator));
}
