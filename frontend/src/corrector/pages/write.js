// The logic of writing a page by keyboard: which keys edit the line being
// written and how, the rows a kept marking gives back, and the lines sent to
// the live marker.
import { lineStatus } from "./marking.js";

// The function names of a notation, as plain lower-case words.
export function functionNames(notation) {
  return Object.values(notation?.functions ?? {}).filter((name) => typeof name === "string" && /^[a-z]+$/.test(name));
}

const trailingLetters = (text) => /[a-z]*$/.exec(text)[0];

// "∨" joins two alternatives (x = 5 ∨ x = −5), and the checker takes a line
// apart into its alternatives only at an "∨" with a blank on each side: the
// sign is written so, whichever key brings it, with no blank doubled after
// it, and goes whole when erased.
const OR = " ∨ ";

// Whether a key or a sign of a text writes into the line: one character
// that is no control character. Some systems send a dead key as a key event
// whose key is U+0000, and a pasted text may hold a tab or a stray control;
// the line holds signs only.
export const printable = (sign) => typeof sign === "string" && [...sign].length === 1 && !/\p{Cc}/u.test(sign);

// A key typed on the physical or the on-screen keyboard, applied to the line
// being written. "*" is a times sign and "." the decimal sign of the
// notation; "/" and "^" stay as typed and are drawn as a fraction and a power.
// Letters typed in a row are matched against the notation's function names:
// a run that spells a name becomes that name as one sign, set apart from the
// letters before it and from the letter after it.
export function applyKey(text, key, notation) {
  if (key === "⌫" || key === "Backspace") {
    if (text.endsWith(OR)) return text.slice(0, -OR.length);
    const name = functionNameAtEnd(text, notation);
    const rest = name ? text.slice(0, -name.length) : [...text].slice(0, -1).join("");
    // The blank that set a name apart goes with it.
    return name ? rest.replace(/ $/, "") : rest;
  }
  if (key === "*" || key === "×") return `${text}·`;
  if (key === "." && notation?.decimal === ",") return `${text},`;
  if (key === "−") return `${text}-`;
  if (key === "÷") return `${text}:`;
  if (key === "∨") return `${text.replace(/ +$/, "")}${OR}`;
  if (key === " " && text.endsWith(OR)) return text;
  if (!printable(key)) return text;
  if (/^[a-z]$/.test(key)) return typeLetter(text, key, functionNames(notation));
  return text + key;
}

// The longest ending of `run` that is the start of some name ("" when none).
function nameStart(run, names) {
  for (let from = 0; from < run.length; from += 1) {
    const tail = run.slice(from);
    if (names.some((name) => name.startsWith(tail))) return tail;
  }
  return "";
}

function typeLetter(text, letter, names) {
  const run = trailingLetters(text);
  const finished = functionNameAtEnd(text, { functions: names });
  // A whole name that the new letter does not continue is finished: the
  // letter starts the next sign.
  if (finished && !names.some((name) => name.startsWith(finished + letter) && name !== finished)) {
    if (!nameStart(run + letter, names).startsWith(finished)) return `${text} ${letter}`;
  }
  const grown = text + letter;
  const start = nameStart(run + letter, names);
  // A name completed after other letters is set apart from them.
  if (names.includes(start) && start.length < run.length + 1) return `${grown.slice(0, -start.length)} ${start}`;
  return grown;
}

// The key record of a keyboard applied to the line: the erase key, or what
// the key writes, sign by sign. (The next-line key is the screen's to act on.)
export function applyKeyRecord(text, record, notation) {
  if (record.does === "back") return applyKey(text, "⌫", notation);
  if (record.does === "next") return text;
  let out = text;
  for (const sign of [...String(record.writes ?? "")]) out = applyKey(out, sign, notation);
  return out;
}

// The letters the line ends with when they are the start of a function name
// not yet whole: shown as one sign while the name is being typed.
export function pendingName(text, notation) {
  const names = functionNames(notation);
  const run = trailingLetters(text);
  const start = nameStart(run, names);
  if (start.length < 2 || names.includes(start)) return "";
  return start;
}

// The function name of the notation that the line ends with, the longest
// when several do ("arcsen" rather than "sen"): letters typed one by one
// that spell a name are one sign, and erasing takes the whole name.
export function functionNameAtEnd(text, notation) {
  const names = functionNames(notation);
  let found = "";
  for (const name of names) if (name.length > found.length && text.endsWith(name)) found = name;
  return found;
}

// Whether a physical key writes into the line: the erase and next-line keys
// as they are, and one printable character. Ctrl alone and the command key
// make shortcuts. Alt, and Ctrl with Alt (how AltGr arrives on some systems),
// bring the symbols of a keyboard's other levels ("≤", "[") and write them;
// a plain letter or digit under them is a shortcut, not a symbol. A key the
// input method is composing with is the method's: its text comes when the
// composition ends.
export function writesKey(event) {
  if (event.isComposing || event.keyCode === 229) return false;
  const held = event.ctrlKey || event.metaKey || event.altKey;
  if (event.key === "Backspace" || event.key === "Enter") return !held;
  if (!printable(event.key)) return false;
  if (event.metaKey || (event.ctrlKey && !event.altKey)) return false;
  return !event.altKey || !/^[a-z0-9]$/i.test(event.key);
}

// Whether a key belongs to a field the learner is typing in rather than to
// the line: the line's own input (LineInput) hands its keys to the line.
export function typedElsewhere(target) {
  if (!target?.closest || target.closest(".cx-writing-input")) return false;
  return Boolean(target.closest("input, textarea, select, [contenteditable='true'], [role='dialog'], [role='alertdialog']"));
}

// The keys that text reaching the line as text stands for (an input method's
// committed composition, a compose or dead key, an on-screen keyboard, a
// paste), sign by sign: a line break is the next-line key, a tab a space,
// and any other control character writes nothing.
export function keysOfText(text) {
  return [...String(text ?? "").replace(/\r\n?/g, "\n")]
    .map((sign) => (sign === "\n" ? "Enter" : sign === "\t" ? " " : sign))
    .filter((sign) => sign === "Enter" || printable(sign));
}

// What an input event on the line's input does: "compose" (the input method
// is still composing, or commits what it composed: its text comes with the
// composition's end), the keys it stands for, or none. WebKit commits a
// composition (a compose or dead key's sign, an input method's word) as an
// "insertFromComposition" just before the composition ends with the same
// text, so taking both would write the sign twice.
export function inputKeys(inputType, data) {
  if (inputType === "insertCompositionText" || inputType === "insertFromComposition") return "compose";
  if (inputType === "insertLineBreak" || inputType === "insertParagraph") return ["Enter"];
  if (inputType.startsWith("delete") && inputType.endsWith("Backward")) return ["⌫"];
  if (inputType.startsWith("insert")) return keysOfText(data);
  return [];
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

// The arguments of `mark_lines` for the lines being written: with the
// page's practice reference, when the page practises an exercise, so that
// they are marked as the page keeps them.
export function liveMarking(lines, notation, practice) {
  return practice ? { lines, notation: notation.key, practice } : { lines, notation: notation.key };
}

// The live note's words for each status a kept mark can have (the one
// classification the kept marks use too), so that the line being written is
// noted as it will be marked once kept.
export const LIVE_NOTES = { right: "right", wrong: "wrong", carried: "carried", open: "open", given: "starting" };

// The live note under the line being written, {status, text}: its status is
// the kept mark's, and so is its tone; a first line of a free page is where
// the working starts; a wrong line says its slip when the slip has a name.
export function liveNote(mark, isFirst, words, slipTitle) {
  if (!mark) return null;
  const status = isFirst ? "given" : lineStatus(mark);
  const text = status === "wrong" ? slipTitle(mark) ?? words.wrong : words[LIVE_NOTES[status]];
  return { status, text };
}
