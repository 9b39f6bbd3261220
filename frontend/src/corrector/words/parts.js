// Building the sentences of slip messages as lists of text and mathematics
// parts, so that the expressions in them are typeset.
import { toLatex } from "../notation.js";

// The notation row a slip message's expressions are read and typeset in
// while `inNotation` makes the message; the content row otherwise.
let messageRow;

// An expression from a slip's details, written in the school notation the
// native side uses, turned into LaTeX. Missing details give an empty part,
// which `say` leaves out.
export function expr(typed) {
  return { math: typed === undefined || typed === null ? "" : toLatex(String(typed), messageRow) };
}

// What `make` gives, with the expressions of the messages it makes read and
// typeset in the notation row `row`: the native side writes a slip's details
// in the notebook's notation ("sin 30°", "0.5", "lcm(4, 6)" in English), so
// they are shown in it. No row: the content row.
export function inNotation(row, make) {
  const before = messageRow;
  messageRow = row ?? undefined;
  try {
    return make();
  } finally {
    messageRow = before;
  }
}

// A general formula of a rule, already in LaTeX.
export function tex(latex) {
  return { math: latex };
}

function isPart(value) {
  return value !== null && typeof value === "object" && ("math" in value || "text" in value);
}

// A tagged template giving a list of parts: the literal pieces and plain
// values become text, parts stay as they are; neighbouring texts are joined
// and empty parts dropped.
export function say(strings, ...values) {
  const parts = [];
  const push = (part) => {
    if (part.text !== undefined) {
      if (part.text === "") return;
      const last = parts[parts.length - 1];
      if (last && last.text !== undefined) {
        last.text += part.text;
        return;
      }
      parts.push({ text: part.text });
    } else if (part.math !== "") {
      parts.push({ math: part.math });
    }
  };
  strings.forEach((piece, index) => {
    push({ text: piece });
    if (index < values.length) {
      const value = values[index];
      if (Array.isArray(value)) value.forEach((item) => push(isPart(item) ? item : { text: String(item ?? "") }));
      else push(isPart(value) ? value : { text: String(value ?? "") });
    }
  });
  return parts;
}

// Whether a detail text names a subtraction ("-", "−" or "subtract").
export function isMinus(op) {
  return op === "-" || op === "−" || op === "subtract";
}

// Several expressions the native side joins with " e " (its own list
// joiner), written as separate expressions joined in the table's language:
// "4, 6 and 8".
export function exprList(typed, and) {
  const items = String(typed ?? "")
    .split(/\s+e\s+|,\s+/)
    .map((item) => item.trim())
    .filter((item) => item !== "");
  const parts = [];
  items.forEach((item, index) => {
    if (index > 0) parts.push({ text: index === items.length - 1 ? and : ", " });
    parts.push(expr(item));
  });
  return parts;
}
