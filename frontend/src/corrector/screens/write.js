// The logic of writing a page by keyboard: which keys edit the line being
// written and how, the rows a kept marking gives back, and the lines sent to
// the live marker.

// A key typed on the physical or the on-screen keyboard, applied to the line
// being written. "*" is a times sign and "." the decimal sign of the
// notation; "/" and "^" stay as typed and are drawn as a fraction and a power.
export function applyKey(text, key, notation) {
  if (key === "⌫" || key === "Backspace") {
    const name = functionNameAtEnd(text, notation);
    return name ? text.slice(0, -name.length) : [...text].slice(0, -1).join("");
  }
  if (key === "*" || key === "×") return `${text}·`;
  if (key === "." && notation?.decimal === ",") return `${text},`;
  if (key === "−") return `${text}-`;
  if (key === "÷") return `${text}:`;
  if ([...key].length !== 1) return text;
  return text + key;
}

// The function name of the notation that the line ends with, the longest
// when several do ("arcsen" rather than "sen"): letters typed one by one
// that spell a name are one sign, and erasing takes the whole name.
export function functionNameAtEnd(text, notation) {
  const names = Object.values(notation?.functions ?? {}).filter((name) => typeof name === "string" && /^[a-z]+$/.test(name));
  let found = "";
  for (const name of names) if (name.length > found.length && text.endsWith(name)) found = name;
  return found;
}

// Whether a physical key writes into the line: one printable character
// without a command modifier.
export function writesKey(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return false;
  return event.key === "Backspace" || event.key === "Enter" || [...event.key].length === 1;
}

// The rows of a kept marking, in the form `write_page` takes them back: a
// drawing stays a drawing, an ink row becomes its reading, any other row its
// text; a marking without rows gives one row per line of its first exercise.
export function rowsOf(marking) {
  if (!marking || typeof marking !== "object") return [];
  if (Array.isArray(marking.rows) && marking.rows.length > 0) {
    return marking.rows.map((row) => {
      if (typeof row === "string") return row;
      if (row && row.drawing) return { drawing: row.drawing };
      if (row && row.ink) {
        const read = { read: row.text ?? row.read ?? "", ink: row.ink, confidence: typeof row.confidence === "number" ? row.confidence : null };
        if (row.corrected) read.corrected = true;
        return read;
      }
      return String(row?.text ?? "");
    });
  }
  const first = Array.isArray(marking.exercises) ? marking.exercises[0] : null;
  return Array.isArray(first?.lines) ? first.lines.map((line) => String(line.text ?? "")) : [];
}

const rowText = (row) => (typeof row === "string" ? row : row?.read ?? "");

// The lines sent to `mark_lines`: the page's rows and the line being
// written, every line after the first joined to the one above.
export function previewLines(rows, draft) {
  return [...rows.filter((row) => !row?.drawing).map(rowText), draft].map((text, index) => (index === 0 ? { text } : { text, joined: true }));
}

// The words under the line being written for its live mark.
export function liveNote(mark, isFirst, words, slipTitle) {
  if (!mark) return null;
  if (isFirst || mark.verdict === "given") return words.starting;
  if (mark.verdict === "wrong") return slipTitle(mark) ?? words.wrong;
  if (mark.verdict === "unjudged") return words.open;
  return words.right;
}
