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

// The engine's LaTeX, which writes its decimals with a point, in a row's
// decimal mark: "2.5" is "2{,}5" where the mark is a comma (in braces, so
// that the comma is not spaced as a list's).
export function decimalLatex(latex, row = notebookNotation()) {
  const text = String(latex ?? "");
  return row?.decimal === "," ? text.replace(/(?<=[0-9])\.(?=[0-9])/g, "{,}") : text;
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
