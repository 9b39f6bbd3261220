// The pure logic of the data investigations: how an original is sent (its
// size bound, its 64 KiB pieces, when an unfinished upload is resumed), when
// pasted text becomes a file, how typed histogram edges and a pasted
// rectangle of cells are read, and how the exact numbers of a result are
// written in the notebook's notation. The screens in this folder use it.
import { notebookNotation } from "../../frame/notation.js";
import { parseRational } from "../rational.js";
import { givenIds } from "./probability.js";

export const CHUNK_BYTES = 65536;
export const PASTE_FILE_BYTES = 131072;
export const FILE_LIMIT_BYTES = 8 * 1024 * 1024;
export const PASTED_FILE_NAME = "Pasted observations.csv";
export const TABLE_WINDOW = 200;
export const RESULT_WINDOW = 64;
export const POINT_WINDOW = 256;
export const MAX_EDGES = 65;

const encoder = new TextEncoder();

export const utf8Bytes = (text) => encoder.encode(String(text ?? ""));
export const utf8Length = (text) => utf8Bytes(text).length;

// Pasted text longer than 128 KiB (as UTF-8) is kept as an uploaded original
// rather than carried in the review draft.
export const pasteBecomesFile = (text) => utf8Length(text) > PASTE_FILE_BYTES;

// A file of at most 8 MiB may be imported.
export const fileFits = (byteLength) => Number.isInteger(byteLength) && byteLength >= 0 && byteLength <= FILE_LIMIT_BYTES;

// The delimiter a table (a file, or pasted text) starts with: the one its
// first lines share when they hold a tab or a semicolon the same number of
// times each (a table written with a decimal comma separates its cells with
// ";"), else tab for ".tsv" and a comma otherwise. In a notebook written
// with a decimal comma a comma is a number's mark, so there a comma
// separates cells only when every line holds as many, and ";" is the one
// started with otherwise (as for a table not yet written).
export function delimiterOf(fileName, text = "", row = notebookNotation()) {
  const lines = String(text ?? "").split(/\r?\n/).filter((line) => line.trim()).slice(0, 20);
  const commaNumbers = row?.decimal === ",";
  for (const mark of commaNumbers ? ["\t", ";", ","] : ["\t", ";"]) {
    const counts = lines.map((line) => line.split(mark).length - 1);
    if (counts.length && counts[0] > 0 && counts.every((n) => n === counts[0])) return mark;
  }
  if (/\.tsv$/i.test(String(fileName ?? ""))) return "\t";
  return commaNumbers ? ";" : ",";
}

// The columns (by position) of a table's first lines whose every filled cell
// is a number written with a decimal comma, such as "1,62" or "-3": the
// review's reading with a decimal point leaves them text. Only a table whose
// cells are not themselves separated by commas can hold them.
export function commaColumns(text, delimiter, header = true) {
  if (delimiter === ",") return [];
  const lines = String(text ?? "").split(/\r?\n/).filter((line) => line.trim()).slice(header ? 1 : 0, 41);
  const cells = lines.map((line) => line.split(delimiter).map((cell) => cell.trim().replace(/^"(.*)"$/, "$1")));
  const width = Math.max(0, ...cells.map((row) => row.length));
  const found = [];
  for (let p = 0; p < width; p += 1) {
    const filled = cells.map((row) => row[p] ?? "").filter(Boolean);
    if (filled.length && filled.every((cell) => /^[+-]?[0-9]+(,[0-9]+)?$/.test(cell)) && filled.some((cell) => cell.includes(","))) found.push(p);
  }
  return found;
}

// A suggested table description with the columns at `positions` read as
// numbers with a decimal comma.
export function withCommaColumns(specification, positions) {
  if (!specification?.columns || !positions?.length) return specification;
  const columns = specification.columns.map((column, p) =>
    positions.includes(p) && column.kind === "text" ? { ...column, kind: "numeric", interpretation: { ...column.interpretation, decimalMark: "," } } : column,
  );
  return { ...specification, columns };
}

// The decimal mark the numeric columns of a reviewed table were read with:
// "," when any was read with a comma, "." when some numeric column was read
// with a point, null with no numeric column.
export function decimalMarkOf(specification) {
  const numeric = (specification?.columns || []).filter((column) => column.kind === "numeric");
  if (!numeric.length) return null;
  return numeric.some((column) => column.interpretation?.decimalMark === ",") ? "," : ".";
}

// The offsets of the pieces of an original of `byteLength` bytes, each piece
// CHUNK_BYTES long but the last.
export function chunkOffsets(byteLength) {
  const offsets = [];
  for (let offset = 0; offset < byteLength; offset += CHUNK_BYTES) offsets.push(offset);
  return offsets;
}

// The bytes of one piece as the service takes them: an array of byte values.
export const chunkAt = (bytes, offset) => Array.from(bytes.subarray(offset, Math.min(bytes.length, offset + CHUNK_BYTES)));

// How a chosen file is sent. The draft remembers the unfinished import
// (`pending`: its id, file name and size); `status` is what the service says
// of that import now (null when unknown). A file of the same name and size
// whose import is still staging is sent again from its start under the same
// id, the pieces already received being checked against it; any other file
// begins a new import.
export function importPlan(pending, file, status) {
  const same =
    pending?.importId &&
    pending.fileName === file?.name &&
    status?.status === "staging" &&
    Number(status.byteLength) === Number(file?.size) &&
    Number(pending.byteLength ?? file?.size) === Number(file?.size);
  return same ? { importId: pending.importId, begin: false, from: 0 } : { importId: null, begin: true, from: 0 };
}

// The exact numbers of a typed list of histogram edges: separated by blanks,
// semicolons or commas (a comma only where it is not the decimal mark), each
// a whole number, decimal or fraction. Answers { edges } (rational records)
// or { error } naming the fault: "empty", "number" (with `text`), "count" or
// "order".
export function parseEdges(text, row = notebookNotation()) {
  const separators = row?.decimal === "," ? /[\s;]+/ : /[\s;,]+/;
  const parts = String(text ?? "")
    .split(separators)
    .map((part) => part.trim())
    .filter(Boolean);
  if (!parts.length) return { error: "empty" };
  const edges = [];
  for (const part of parts) {
    const read = parseRational(part, undefined, row);
    if (read.error) return { error: "number", text: part };
    edges.push(read.value);
  }
  if (edges.length < 2 || edges.length > MAX_EDGES) return { error: "count" };
  for (let i = 1; i < edges.length; i += 1) if (compareRational(edges[i - 1], edges[i]) >= 0) return { error: "order" };
  return { edges };
}

function compareRational(a, b) {
  const left = BigInt(a.numerator) * BigInt(b.denominator);
  const right = BigInt(b.numerator) * BigInt(a.denominator);
  return left < right ? -1 : left > right ? 1 : 0;
}

// A pasted block of tab-separated cells: one row a line (a final line break
// ends the block), every row as wide as the first. Answers { cells } (rows
// of texts) or { error: "empty" | "ragged" }.
export function parseRectangle(text) {
  const lines = String(text ?? "").replace(/\r\n?/g, "\n").split("\n");
  if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop();
  if (lines.length === 0 || (lines.length === 1 && lines[0] === "")) return { error: "empty" };
  const cells = lines.map((line) => line.split("\t"));
  const width = cells[0].length;
  if (cells.some((row) => row.length !== width)) return { error: "ragged" };
  return { cells };
}

// The cell corrections of a pasted rectangle placed with its first cell at
// (`rowIndex`, `columnIndex`) of the displayed table, whose rows and columns
// are `rowIds` and `columnIds`. Answers { cells } or { error: "exceeds" } when
// the rectangle does not fit inside the displayed table.
export function rectanglePatch(rectangle, { rowIndex, columnIndex }, rowIds, columnIds) {
  const height = rectangle.length;
  const width = rectangle[0]?.length ?? 0;
  if (rowIndex < 0 || columnIndex < 0 || rowIndex + height > rowIds.length || columnIndex + width > columnIds.length) return { error: "exceeds" };
  const cells = [];
  rectangle.forEach((row, r) => row.forEach((rawText, c) => cells.push({ rowId: rowIds[rowIndex + r], columnId: columnIds[columnIndex + c], rawText })));
  return { cells };
}

// An exact number ({ numerator, denominator }) in the notebook's notation:
// a whole number, a terminating decimal of at most 12 places with the
// notation's decimal mark, or a fraction.
export function exactText(value, row = notebookNotation()) {
  if (value === null || value === undefined) return "";
  if (typeof value === "string" || typeof value === "number") return markDecimal(String(value), row);
  if (value.approximate !== undefined && value.radicand) return `√(${exactText(value.radicand, row)}) ≈ ${markDecimal(Number(value.approximate).toPrecision(6), row)}`;
  if (value.numerator === undefined) return "";
  const n = BigInt(value.numerator);
  const d = BigInt(value.denominator ?? "1");
  if (d === 1n) return String(n);
  let rest = d;
  let twos = 0;
  let fives = 0;
  while (rest % 2n === 0n) {
    rest /= 2n;
    twos += 1;
  }
  while (rest % 5n === 0n) {
    rest /= 5n;
    fives += 1;
  }
  const places = Math.max(twos, fives);
  if (rest !== 1n || places > 12) return `${n}/${d}`;
  const scaled = (n < 0n ? -n : n) * 10n ** BigInt(places) / d;
  const digits = scaled.toString().padStart(places + 1, "0");
  const text = `${n < 0n ? "-" : ""}${digits.slice(0, -places)}.${digits.slice(-places)}`;
  return markDecimal(text, row);
}

const markDecimal = (text, row) => (row?.decimal === "," ? text.replace(".", ",") : text);

// A number of a result as the drawings place it (never a result of its own).
export function numberOf(value) {
  if (value === null || value === undefined) return Number.NaN;
  if (typeof value === "number") return value;
  if (typeof value === "string") return Number(value);
  if (value.numerator !== undefined) return Number(value.numerator) / Number(value.denominator ?? 1);
  return Number.NaN;
}

// A cell as the table shows it: its exact value, its category or truth value,
// or its raw text. `missing` and `invalid` say which it is.
export function cellText(cell, row = notebookNotation()) {
  const value = cell?.value;
  if (!value || value.kind === "missing") return { text: cell?.rawText ?? "", missing: true };
  if (value.kind === "invalid") return { text: cell.rawText ?? "", invalid: true };
  if (value.kind === "numeric") return { text: exactText(value.value, row) };
  if (value.kind === "boolean") return { text: value.value ? "true" : "false", boolean: value.value };
  return { text: String(value.value ?? value.categoryId ?? cell.rawText ?? "") };
}

// The filter of the workspace's recipe with a "rowIds" term removed, after an
// edit has changed which rows exist.
export function withoutRowIds(recipe) {
  if (recipe?.filter?.kind !== "rowIds") return recipe;
  return { ...recipe, filter: null };
}

// The recipe sent with an analysis: its filter (or none) and its missing
// value policy.
export function recipeOf(state) {
  return { filter: state?.recipe?.filter ?? null, missing: state?.recipe?.missing ?? "requireComplete" };
}

// Scale of a drawing: a value in [low, high] to a pixel in [from, to].
export function scale(low, high, from, to) {
  const span = high - low || 1;
  return (value) => from + ((value - low) / span) * (to - from);
}

// Where the histogram's bars stand: each bin's edges and height (its count)
// in drawing units, from the service's exact bins.
export function histogramBars(bins, { width, height, pad = 24 }) {
  const list = bins || [];
  if (!list.length) return [];
  const low = numberOf(list[0].lower);
  const high = numberOf(list[list.length - 1].upper);
  const most = Math.max(1, ...list.map((bin) => Number(bin.count) || 0));
  const x = scale(low, high, pad, width - pad);
  const y = scale(0, most, height - pad, pad);
  return list.map((bin) => ({ x: x(numberOf(bin.lower)), width: Math.max(1, x(numberOf(bin.upper)) - x(numberOf(bin.lower))), y: y(Number(bin.count) || 0), height: height - pad - y(Number(bin.count) || 0), bin }));
}

// The filter of the "Filter" editor: a list of conditions, each on a column
// ("isMissing", "isInvalid", or "compare" with an operator and a value typed
// as the column's kind), each maybe negated, combined by "all" or "any".
// Answers { filter } (null for all observations) or { error, index } naming
// the first condition that cannot be sent ("column", "value", "count").
export function filterOf({ combine = "all", conditions = [] } = {}, columns = [], row = notebookNotation()) {
  const terms = [];
  for (const [index, condition] of conditions.entries()) {
    const column = columns.find((c) => c.id === condition.columnId);
    if (!column) return { error: "column", index };
    let term;
    if (condition.kind === "isMissing" || condition.kind === "isInvalid") term = { kind: condition.kind, columnId: column.id };
    else {
      const typed = typedValue(column, condition.value, row);
      if (!typed) return { error: "value", index };
      const op = column.kind === "numeric" ? condition.op || "eq" : condition.op === "ne" ? "ne" : "eq";
      term = { kind: "compare", columnId: column.id, op, typedValue: typed };
    }
    terms.push(condition.negate ? { kind: "not", term } : term);
  }
  if (terms.length === 0) return { filter: null };
  if (terms.length === 1) return { filter: terms[0] };
  if (terms.length > 8) return { error: "count", index: 8 };
  return { filter: { kind: combine === "any" ? "any" : "all", terms } };
}

// A compared value typed as its column reads it, or null.
function typedValue(column, text, row) {
  const value = String(text ?? "").trim();
  if (column.kind === "numeric") {
    const read = parseRational(value, undefined, row);
    return read.error ? null : { kind: "numeric", value: read.value };
  }
  if (column.kind === "boolean") return value === "true" || value === "false" ? { kind: "boolean", value: value === "true" } : null;
  if (column.kind === "categorical") return (column.categoryLevels || []).some((level) => level.id === value) ? { kind: "categorical", value } : null;
  return value ? { kind: "text", value } : null;
}

// What a column is compared with: a numeric column with a random variable, a
// Boolean column with an event, a categorical one with the complete outcomes
// (or, when an event is chosen, with that event: each level occurs or not).
export function comparisonKind(column, choice = {}) {
  if (!column) return null;
  if (column.kind === "numeric") return "variable";
  if (column.kind === "boolean") return "event";
  if (column.kind === "categorical") return choice.eventId ? "event" : "outcomes";
  return null;
}

// The outcome a level stands for until the learner says otherwise: the model
// outcome of the same label, else outside the model. Mapping choices are
// "outcome:<id>", "true", "false" or "outside".
export function levelChoice(level, kind, outcomes, chosen) {
  if (chosen) return chosen;
  if (kind === "outcomes") {
    const same = (outcomes || []).find((o) => (o.label ?? o.id) === level.label);
    return same ? `outcome:${same.id}` : "outside";
  }
  return "outside";
}

// The `model` argument of "data_model_comparison", or a reason it cannot be
// sent yet: "model", "variable", "event", "space" (the outcomes are not named
// atoms), "given" (the condition names an event the model lacks) or
// "confirm". `choice.given` is the condition the model is taken under.
export function comparisonModel({ column, model, detail, choice = {} }) {
  if (!model || !detail?.context?.id) return { error: "model" };
  const kind = comparisonKind(column, choice);
  if (!kind) return { error: "column" };
  const spec = detail.specification || {};
  const out = { item: { itemId: model.itemId, versionId: model.versionId }, contextId: detail.context.id, mappingConfirmed: choice.confirmed === true, kind };
  if (kind === "variable") {
    if (!(spec.variables || []).some((v) => v.id === choice.variableId)) return { error: "variable" };
    out.variableId = choice.variableId;
  }
  if (kind === "event") {
    if (!(spec.events || []).some((e) => e.id === choice.eventId)) return { error: "event" };
    out.eventId = choice.eventId;
  }
  if (column.kind === "categorical") {
    const outcomes = spec.space?.kind === "atoms" ? spec.space.outcomes || [] : null;
    if (kind === "outcomes" && !outcomes) return { error: "space" };
    const mapping = {};
    for (const level of column.categoryLevels || []) {
      const picked = levelChoice(level, kind, outcomes, choice.categories?.[level.id]);
      if (picked === "outside") mapping[level.id] = { kind: "outside" };
      else if (kind === "event") mapping[level.id] = picked === "true";
      else mapping[level.id] = { id: picked.slice("outcome:".length), kind: "atom" };
    }
    out.categoryMapping = mapping;
  }
  if (choice.given) {
    // A condition names events of this very model: one removed since it was
    // chosen would otherwise reach the service as an unknown event.
    const ids = givenIds(choice.given);
    if (!ids.length || ids.some((id) => !(spec.events || []).some((e) => e.id === id))) return { error: "given" };
    out.given = choice.given;
  }
  if (!out.mappingConfirmed) return { error: "confirm" };
  return { model: out };
}

// The analyses that can be run on another investigation for comparison.
const COMPARABLE = new Set(["data_quality", "data_summary", "data_frequency", "data_histogram", "data_pairs", "data_group_summary", "data_model_comparison"]);
const COLUMN_KEYS = ["columnId", "xColumnId", "yColumnId", "groupColumnId"];

// A model comparison's category mapping read for the other investigation's
// column: each of its levels takes what this column's level of the same label
// maps to. { error: "levels", name } for a level with no counterpart here.
function mappedLevels(mapping, column, other) {
  const mine = new Map((column?.categoryLevels || []).map((level) => [level.label, level.id]));
  const out = {};
  for (const level of other?.categoryLevels || []) {
    const id = mine.get(level.label);
    if (id === undefined || mapping[id] === undefined) return { error: "levels", name: level.label };
    out[level.id] = mapping[id];
  }
  return { mapping: out };
}

// The same analysis asked of another investigation: its columns found by
// name, every one of its observations (a filter names this one's columns and
// rows), under the same missing-value policy; a model comparison keeps its
// model, condition and confirmation, with its categories mapped by label.
// { error: "operation" }, { error: "column", name } or { error: "levels",
// name } when it cannot be asked.
export function comparedArguments(operation, extra, recipe, columns, otherColumns) {
  if (!COMPARABLE.has(operation)) return { error: "operation" };
  const args = { ...extra, recipe: { filter: null, missing: recipe?.missing ?? "requireComplete" } };
  const found = {};
  for (const key of COLUMN_KEYS) {
    if (args[key] === undefined || args[key] === null) continue;
    const mine = (columns || []).find((c) => c.id === args[key]);
    const other = (otherColumns || []).find((c) => c.name === mine?.name && c.kind === mine?.kind);
    if (!other) return { error: "column", name: mine?.name ?? String(args[key]) };
    found[key] = { mine, other };
    args[key] = other.id;
  }
  if (operation === "data_model_comparison" && args.model?.categoryMapping) {
    const read = mappedLevels(args.model.categoryMapping, found.columnId?.mine, found.columnId?.other);
    if (read.error) return read;
    args.model = { ...args.model, categoryMapping: read.mapping };
  }
  return { arguments: args };
}
