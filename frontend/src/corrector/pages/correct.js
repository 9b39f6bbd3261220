// Correcting a line that was read wrongly: which lines can be corrected, when
// a correction can be kept, what is sent to preview it and what keeps it.
import { rowsOf } from "./write.js";

// A line read from a photograph or from handwriting, or a correction of one.
export function correctable(line) {
  return line?.source === "reading" || line?.source === "hand" || line?.source === "correction";
}

// Kept only when not empty and different from the line as read.
export function canKeep(draft, original) {
  const text = String(draft ?? "").trim();
  return text !== "" && text !== String(original ?? "").trim();
}

// The exercise's lines with the edited one, as `mark_lines` takes them.
export function previewLines(exercise, at, text) {
  const lines = Array.isArray(exercise?.lines) ? exercise.lines : [];
  return lines.map((line, index) => {
    const out = { text: index === at ? text : String(line?.text ?? "") };
    if (index > 0 && line?.joined !== false) out.joined = true;
    return out;
  });
}

// The command that keeps a correction, with its payload: a written page is
// written again with the edited row marked as corrected; a photographed
// page's marking is amended at the line.
export function correctionCommand(marking, exercise, at, text, records = {}) {
  if (marking?.pageVersionId) {
    return ["amend_page_marking", { markingId: marking.id, exercise, change: { kind: "replace", at, text } }];
  }
  const line = marking?.exercises?.[exercise]?.lines?.[at];
  const rows = rowsOf(marking);
  const row = Number.isInteger(line?.row) ? line.row : null;
  if (row !== null && row < rows.length) {
    const before = rows[row];
    rows[row] = { read: text, ink: before && typeof before === "object" ? before.ink ?? null : null, confidence: null, corrected: true };
  }
  return ["write_page", { lines: rows, ...records }];
}
