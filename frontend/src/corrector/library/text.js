// The markup of a book's text: *italic*, **bold**, $inline mathematics$, and
// "\" before an ASCII punctuation character for the character itself. The
// reader draws the pieces; comparing or quoting a text uses it without its
// markup.

const PUNCTUATION = /[!-/:-@[-`{-~]/;

// The text as pieces { text, math, em, strong }.
export function markupPieces(source) {
  const text = String(source ?? "");
  const pieces = [];
  let em = false;
  let strong = false;
  let current = "";
  const flush = () => {
    if (current) pieces.push({ text: current, math: false, em, strong });
    current = "";
  };
  for (let i = 0; i < text.length; i += 1) {
    const char = text[i];
    if (char === "\\" && i + 1 < text.length && PUNCTUATION.test(text[i + 1])) {
      current += text[i + 1];
      i += 1;
    } else if (char === "$") {
      const end = closingDollar(text, i + 1);
      if (end < 0) {
        current += char;
        continue;
      }
      flush();
      pieces.push({ text: text.slice(i + 1, end), math: true, em, strong });
      i = end;
    } else if (char === "*" && text[i + 1] === "*") {
      flush();
      strong = !strong;
      i += 1;
    } else if (char === "*") {
      flush();
      em = !em;
    } else {
      current += char;
    }
  }
  flush();
  return pieces;
}

// The "$" that closes inline mathematics opened before `from`; an escaped
// "\$" inside it does not close it.
function closingDollar(text, from) {
  for (let i = from; i < text.length; i += 1) {
    if (text[i] === "\\") i += 1;
    else if (text[i] === "$") return i;
  }
  return -1;
}

// The text without its markup (the mathematics kept as written).
export function plainText(source) {
  return markupPieces(source)
    .map((piece) => piece.text)
    .join("");
}

// A chapter head "Capítulo 3. As equações" as its eyebrow and its title; a
// head without a number is all title.
export function splitTitle(text) {
  const plain = plainText(text);
  const found = /^(\S+\s+[0-9IVXLCDMivxlcdm]+)\.\s+(.+)$/u.exec(plain);
  return found ? { eyebrow: found[1], title: found[2] } : { eyebrow: null, title: plain };
}

// A heading whose whole text is an article number ("12." or "12a.").
export function articleNumber(text) {
  const found = /^\s*(\d+[a-z]?)\.\s*$/.exec(String(text ?? ""));
  return found ? found[1] : null;
}

// A displayed formula: its parts side by side (split at "\qquad", unless it
// holds an environment) and the axiom its bracketed tag names.
export function formulaParts(latex) {
  let source = String(latex ?? "");
  let axiom = null;
  source = source.replace(/\\?\[\s*(?:\\text\{)?\s*(?:Axioma|Axiom)\s+([1-4])\s*\}?\s*\\?\]/u, (_, n) => {
    axiom = Number(n);
    return "";
  });
  source = source.trim();
  const parts = source.includes("\\begin{") ? [source] : source.split("\\qquad").map((part) => part.trim()).filter(Boolean);
  return { parts, axiom };
}

// A table row "| a | b |" as its cells.
export function tableCells(text) {
  let row = String(text ?? "").trim();
  if (row.startsWith("|")) row = row.slice(1);
  if (row.endsWith("|")) row = row.slice(0, -1);
  return row.split("|").map((cell) => cell.trim());
}

const RULE_CELL = /^:?-{3,}:?$/;

// Consecutive table rows as one table: the rows above a row made only of
// cells like "---" or ":---:" are its head, the rest its body.
export function gatherTable(rows) {
  const cells = rows.map((row) => tableCells(row.texto));
  const rule = cells.findIndex((row) => row.length > 0 && row.every((cell) => RULE_CELL.test(cell)));
  if (rule < 0) return { head: [], body: rows.map((row, i) => ({ block: row, cells: cells[i] })) };
  return {
    head: rows.slice(0, rule).map((row, i) => ({ block: row, cells: cells[i] })),
    body: rows.slice(rule + 1).map((row, i) => ({ block: row, cells: cells[rule + 1 + i] })),
  };
}
