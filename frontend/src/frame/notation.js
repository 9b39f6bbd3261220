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
