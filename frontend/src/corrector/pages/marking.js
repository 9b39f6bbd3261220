// How a page marking reads on the page screen: the numbers of its lines, the
// names of its exercises, the heading, the status strip and its counts, and
// the note under each line. Everything here is pure: the words come in as the
// `pageWords` table of the chosen language.
import { currentNotation, notationFor, rowText } from "../../frame/notation.js";
import { keyboardSigns, writtenApart } from "../notation.js";
import { CLEAN_CODES, FAULT_CODES } from "./list.js";

// The notation row of a marked page: its notebook's, the chosen one when the
// marking does not name it.
export function pageNotation(marking) {
  const key = typeof marking?.notation === "string" ? marking.notation : marking?.notation?.key;
  return key ? notationFor(key) : currentNotation();
}

// The one classification of a line's mark.
export function lineStatus(mark) {
  if (!mark) return "open";
  if (mark.verdict === "wrong") return "wrong";
  if (mark.verdict === "unjudged") return "open";
  if (mark.verdict === "given" || (mark.proof && mark.proof.confirms === false)) return "given";
  if (mark.carried) return "carried";
  return "right";
}

const linesOf = (exercise) => (Array.isArray(exercise?.lines) ? exercise.lines : []);
const exercisesOf = (marking) => (Array.isArray(marking?.exercises) ? marking.exercises : []);

// The exercises that hold lines, each with its index in the marking.
export function shownExercises(marking) {
  return exercisesOf(marking)
    .map((exercise, index) => ({ exercise, index }))
    .filter(({ exercise }) => linesOf(exercise).length > 0);
}

// Numbers for every line of the page, exercise by exercise: a drawn line that
// continues the drawn line before it on the same row keeps that number.
export function numberLines(marking) {
  const numbers = [];
  let count = 0;
  let before = null;
  for (const exercise of exercisesOf(marking)) {
    const row = [];
    for (const line of linesOf(exercise)) {
      const continues = before && line?.kind === "drawn" && before.kind === "drawn" && Number.isInteger(line.row) && line.row === before.row;
      if (!continues) count += 1;
      row.push(count);
      before = line;
    }
    numbers.push(row);
  }
  return numbers;
}

// An exercise's label as shown: without a trailing "." or ")" unless it
// opens with "(".
export function cleanLabel(label) {
  if (typeof label !== "string") return "";
  const text = label.trim();
  if (text.startsWith("(")) return text;
  return text.replace(/[.)]+$/, "");
}

// The names of the exercises: their labels, or, when none has one, "Início"
// for the first and its position for the others.
export function exerciseNames(marking, words) {
  const exercises = exercisesOf(marking);
  const labelled = exercises.some((exercise) => cleanLabel(exercise?.label));
  return exercises.map((exercise, index) => {
    if (labelled) return cleanLabel(exercise?.label) || String(index + 1);
    return index === 0 ? words.start : String(index + 1);
  });
}

// What a drawn line is: "point", "line" or "curve", from how it is written.
export function drawnShape(line) {
  const text = String(line?.text ?? "").replace(/\s+/g, "");
  if (/^[A-Z][A-Za-z0-9']*=?\(/.test(text) || /^\(/.test(text)) return "point";
  if (/^(?:[a-z][a-z0-9']*:)?y=[^x^]*(?:x[^x^]*)?$/.test(text) || /^x=[^xy^]*$/.test(text)) return "line";
  return "curve";
}

const lowerFirst = (text) => (text ? text.charAt(0).toLocaleLowerCase() + text.slice(1) : text);

// The heading of a page: eyebrow, title, note under the title, whether a
// tick goes before it, and the quiet count of unchecked lines.
export function pageHeading(marking, words, listed = (items) => items.join(", ")) {
  const shown = shownExercises(marking);
  const numbers = numberLines(marking);
  const names = exerciseNames(marking, words);
  const all = shown.flatMap(({ exercise }) => linesOf(exercise));
  const drawn = all.filter((line) => line?.kind === "drawn").length;
  let eyebrow;
  if (shown.length > 1) eyebrow = words.eyebrowExercises(shown.length);
  else if (drawn > 0) eyebrow = words.eyebrowDrawn(all.length - drawn, drawn);
  else eyebrow = words.eyebrowLines(all.length);

  const verdict = marking?.verdict ?? {};
  const code = verdict.code;
  const at = Number.isInteger(verdict.exercise) ? verdict.exercise : shown[0]?.index ?? 0;
  const exercise = exercisesOf(marking)[at];
  const lines = linesOf(exercise);
  const number = (index) => numbers[at]?.[index] ?? index + 1;
  const head = { eyebrow, title: "", note: null, tick: false, unchecked: null };

  if (shown.length > 0 && shown.every(({ exercise: e }) => e?.statement)) {
    head.title = words.statementsOnly;
    head.note = words.statementsNote;
    return head;
  }
  if (shown.length === 1 && code === "none_checked" && lines.length === 1 && lineStatus(lines[0]?.mark) === "given") {
    head.title = words.onlyFirst;
    head.note = words.onlyFirstNote;
    return head;
  }

  const line = Number.isInteger(verdict.line) ? lines[verdict.line] : null;
  const n = Number.isInteger(verdict.line) ? number(verdict.line) : "?";
  let title;
  if (code === "fault_returned") title = words.titles.returned(n);
  else if (code === "faults") {
    const wrong = [...new Set(lines.map((l, i) => (lineStatus(l?.mark) === "wrong" ? number(i) : null)).filter((x) => x !== null))];
    title = wrong.length > 1 ? words.titles.faultsMany(listed(wrong.map(String))) : words.titles.faultsOne(wrong[0] ?? n);
  } else if (code === "fault_last" || code === "fault_carried") {
    if (line?.kind === "drawn") {
      const shape = drawnShape(line);
      const name = typeof line.name === "string" && line.name ? line.name : null;
      title = shape === "point" ? words.titles.atPoint(name ?? "") : shape === "line" ? words.titles.atStraight(name) : words.titles.atCurve;
    } else title = words.titles.atLine(n);
  } else if (Object.prototype.hasOwnProperty.call(words.titles.plain, code)) title = words.titles.plain[code];
  else title = words.titles.plain.none_checked;

  if (shown.length > 1) {
    const labelled = exercisesOf(marking).some((e) => cleanLabel(e?.label));
    if (code === "none_checked") title = labelled ? words.noneCheckedIn(names[at]) : at === 0 ? words.noneCheckedStart : words.noneCheckedIn(names[at]);
    else if (!labelled && at === 0) title = words.atStart(lowerFirst(title));
    else title = words.inExercise(names[at], lowerFirst(title));
  }
  head.title = title;
  head.tick = CLEAN_CODES.includes(code);
  const unchecked = Number(verdict.unchecked) || 0;
  if (FAULT_CODES.includes(code) && unchecked > 0) head.unchecked = words.uncheckedQuiet(unchecked);
  return head;
}

// The marks of a strip: given lines are left out; past 24 lines, runs of one
// status become one mark with its length.
export function stripMarks(statuses) {
  const shown = statuses.filter((status) => status !== "given");
  if (shown.length <= 24) return shown.map((status) => ({ status, length: 1 }));
  const runs = [];
  for (const status of shown) {
    const last = runs[runs.length - 1];
    if (last && last.status === status) last.length += 1;
    else runs.push({ status, length: 1 });
  }
  return runs;
}

export function countStatuses(statuses) {
  const counts = { right: 0, wrong: 0, carried: 0, open: 0 };
  for (const status of statuses) if (status in counts) counts[status] += 1;
  return counts;
}

// The count under the strip: wrong, carried, right, open; right and wrong
// shortened after the first part.
export function stripCount(statuses, words) {
  const counts = countStatuses(statuses);
  const parts = [];
  for (const status of ["wrong", "carried", "right", "open"]) {
    if (counts[status] === 0) continue;
    // Only right and wrong are shortened after the first part.
    const full = parts.length === 0 || status === "open" || status === "carried";
    parts.push(words.counts[status](counts[status], full));
  }
  return parts.join(" · ");
}

// The count at an exercise's head: right, wrong, open.
export function headCount(statuses, words) {
  const counts = countStatuses(statuses);
  const parts = [];
  for (const status of ["right", "wrong", "open"]) {
    if (counts[status] === 0) continue;
    parts.push(words.counts[status](counts[status], parts.length === 0));
  }
  return parts.join(" · ");
}

// A value as the notes write it: fractions with the minus sign in front.
export function shownValue(value) {
  if (value && typeof value === "object") {
    if (typeof value.latex === "string") return value.latex;
    if (value.numerator !== undefined && value.denominator !== undefined) {
      const num = Number(value.numerator);
      const den = Number(value.denominator);
      if (Number.isFinite(num) && Number.isFinite(den) && den !== 0) {
        const sign = num * den < 0 ? "-" : "";
        return Math.abs(den) === 1 ? `${sign}${Math.abs(num)}` : `${sign}${Math.abs(num)}/${Math.abs(den)}`;
      }
    }
    return String(value.text ?? "");
  }
  const text = String(value ?? "").replace(/\s+/g, "");
  const fraction = /^(-?)\((-?)(\d+)\)\/(\d+)$|^(-?)(\d+)\/(-?)(\d+)$/.exec(text);
  if (fraction) {
    const [a, b, c, d] = fraction[3] !== undefined ? [fraction[1], fraction[2], fraction[3], fraction[4]] : [fraction[5], fraction[7], fraction[6], fraction[8]];
    const negative = (a === "-") !== (b === "-");
    return `${negative ? "-" : ""}${c}/${d}`;
  }
  return text;
}

// The description of values put in or stated on a line; null when there are
// none. `numberOf(index)` gives a line's shown number; `notation`, the page's
// row, the notation its values are written in (the marker's, without one).
export function putInDescription(mark, words, numberOf, statusOf = () => "right", notation = null) {
  const putIn = Array.isArray(mark?.putIn) ? mark.putIn : [];
  const valueOf = (value) => (notation ? rowText(shownValue(value), notation) : shownValue(value));
  if (mark?.code === "value_stated") {
    const first = putIn[0] ?? {};
    return words.notes.stated(first.symbol ?? "", valueOf(first.value));
  }
  if (mark?.code === "value_put_in") {
    const symbols = [...new Set(putIn.map((p) => p?.symbol).filter(Boolean))];
    const values = putIn.filter((p) => p?.value != null).map((p) => `${p.symbol} = ${valueOf(p.value)}`);
    return words.notes.putIn(symbols, values);
  }
  if (putIn.length === 0) return null;
  const parts = putIn.map((p) => {
    const equality = `${p?.symbol ?? ""} = ${valueOf(p?.value)}`;
    if (p?.from && "statement" in p.from) return words.notes.fromStatement(equality);
    if (p?.from && Number.isInteger(p.from.line)) {
      const unchecked = p.sound === false || statusOf(p.from.line) === "open";
      return words.notes.fromLine(equality, numberOf(p.from.line), unchecked);
    }
    return equality;
  });
  return words.notes.with(parts);
}

const hasPutIn = (mark) => Array.isArray(mark?.putIn) && mark.putIn.length > 0;

// The note under each line of one exercise, by the first rule that applies;
// an open note repeated on the next line stays only on the second.
export function lineNotes(exercise, numbers, words, slipFact = () => null, notation = null) {
  const lines = linesOf(exercise);
  const statuses = lines.map((line) => lineStatus(line?.mark));
  const numberOf = (index) => numbers[index] ?? index + 1;
  const statusOf = (index) => statuses[index];
  const notes = lines.map((line, index) => noteOf(line, index));

  // The wrong line a carried line comes from: the line it was checked
  // against is itself carried when the run is longer than one, so the lines
  // are followed back, each to the one it was checked against, to the wrong
  // one; the last wrong line above the run when they do not lead there.
  function slipBehind(index, first) {
    let at = index;
    while (Number.isInteger(lines[at]?.mark?.against)) {
      const against = lines[at].mark.against;
      if (against < 0 || against >= at) break;
      if (statuses[against] === "wrong") return against;
      at = against;
    }
    return statuses.lastIndexOf("wrong", first);
  }

  function noteOf(line, index) {
    const mark = line?.mark ?? {};
    const status = statuses[index];
    const n = numberOf(index);
    if (line?.kind === "check" || mark.chain) return status === "wrong" ? words.notes.checkWrong : words.notes.checkRight;
    if (mark.proof) {
      if (status === "wrong") return words.notes.proofWrong;
      return mark.proof.confirms === false ? words.notes.proofDenies : words.notes.proofConfirms;
    }
    if (status === "wrong") {
      const later = lines.findIndex((other, at) => at > index && other?.mark?.proof && other.mark.proof.of === index);
      if (later >= 0) return slipFact(mark) ?? words.notes.shownByProof(numberOf(later));
      if (mark.remainder?.large) return words.notes.remainder(mark.remainder.remainder, mark.remainder.divisor);
      const putIn = putInDescription(mark, words, numberOf, statusOf, notation);
      let drawn = null;
      if (line?.kind === "drawn") {
        const shape = drawnShape(line);
        drawn = shape === "point" ? words.notes.drawnPoint : shape === "line" ? words.notes.drawnStraight : words.notes.drawnCurve;
      }
      const reason = slipFact(mark) ?? words.notes.wrong;
      // A slip's fact comes as parts of text and mathematics, never joined as text.
      if (!putIn) return drawn ?? reason;
      return drawn ? `${putIn} ${drawn}` : putIn;
    }
    if (status === "right" && mark.problem === true) return words.notes.sameAsProblem;
    if (status === "right" && mark.triangle) return words.notes.sameAsTriangle;
    if (status === "given" && mark.system) return words.notes.systemEquation;
    // `returns` names the line it comes back to, or is true with `against` naming it.
    const back = Number.isInteger(mark.returns) ? mark.returns : mark.returns === true && Number.isInteger(mark.against) ? mark.against : null;
    if (back !== null) return mark.system ? words.notes.returnsSystem(n) : words.notes.returns(n, numberOf(back));
    if (status === "carried" && statuses[index + 1] !== "carried") {
      if (line?.kind === "drawn" && mark.witness?.outside && line.name) return words.notes.throughWrongPoint(mark.witness.outside);
      let first = index;
      while (first > 0 && statuses[first - 1] === "carried") first -= 1;
      const wrongAt = slipBehind(index, first);
      // A line alone that was checked against another than the line above names it.
      const from = first === index && Number.isInteger(mark.against) && mark.against !== index - 1 ? numberOf(mark.against) : null;
      return words.notes.carried(numberOf(first), n, wrongAt >= 0 ? numberOf(wrongAt) : null, from);
    }
    if ((status === "right" || status === "open") && hasPutIn(mark)) return putInDescription(mark, words, numberOf, statusOf, notation);
    if (status === "open") {
      if (mark.code === "value_put_in" || mark.code === "value_stated") return putInDescription(mark, words, numberOf, statusOf, notation);
      if (mark.code === "premise_unchecked" && Number.isInteger(mark.differsFrom)) return words.notes.premise(numberOf(mark.differsFrom));
      if (mark.code === "needs_context") return words.notes.needsContext(Array.isArray(mark.symbols) ? mark.symbols : []);
      if (mark.code && Object.prototype.hasOwnProperty.call(words.reasons, mark.code)) return words.reasons[mark.code];
      if (unclosed(line?.text)) return words.notes.unclosed;
      return words.notes.cannotCheck;
    }
    return null;
  }

  // Of two consecutive open lines with the same note, only the second keeps it.
  for (let i = 0; i + 1 < notes.length; i += 1) {
    if (notes[i] && notes[i] === notes[i + 1] && statuses[i] === "open" && statuses[i + 1] === "open") notes[i] = null;
  }
  return notes;
}

function unclosed(text) {
  let depth = 0;
  for (const sign of String(text ?? "")) {
    if (sign === "(" || sign === "[") depth += 1;
    else if (sign === ")" || sign === "]") depth -= 1;
  }
  return depth > 0;
}

// What the marker read on a line, in the notation of the page (the marker
// writes its decimals with a point); null when it reads as what was written.
//
// Only a reading in the learner's own terms is repeated: one that adds no
// bracket and no letter of its own (a written point read as "x = … ∧ y = …"
// aside). The forms the marker reads some lines into for itself (alternatives
// made one product equation, a vertex's coordinates given letters of their
// own, a ± under "≠" spelled out as two conditions) are not what the learner
// wrote, nor a way of saying it.
export function readingShown(line, notation) {
  const reading = line?.mark?.reading;
  if (typeof reading !== "string") return null;
  // A line judged as written is drawn so: its reading says no more.
  if (reading === writtenApart(String(line?.text ?? ""))) return null;
  const shown = rowText(reading, notation);
  const text = String(line?.text ?? "");
  if (/≠\s*±/u.test(text) && !shown.includes("±")) return null;
  const bare = (value) => String(value ?? "").replace(/·/g, "");
  if (bare(shown) === bare(text)) return null;
  const brackets = (value) => (value.match(/[([{]/g) ?? []).length;
  if (brackets(shown) > brackets(text)) return null;
  const point = /^x = .* ∧ y = .*$/u.test(shown);
  const letters = new Set(text.match(/\p{L}/gu) ?? []);
  if (point) letters.add("x").add("y");
  if ((shown.match(/\p{L}/gu) ?? []).some((letter) => !letters.has(letter))) return null;
  return shown;
}

// A marked line's text as it is drawn. A "+-" right after an operand can be
// the keyboard's ± or a plus and a minus ("-3+-2"), and a "!=" a factorial
// and an equals sign or ≠ ("3!=5"); the marker reads such a line both ways.
// Where the mark says which reading decided it, the line is drawn so: as the
// signs, or as written (the mark names that reading with its signs in doubt
// set apart, "x=4+ -1"), never with a ± that gains a root. Where it does not
// (both readings marked alike), the "+-" is drawn as the ± the learner most
// likely meant, so that "x=(7+-√9)/2" keeps both of its roots rather than
// showing "7 + −√9", and a "!=" as typed ("4!=24" is 4! = 24), which loses
// nothing.
export function drawnText(line) {
  const text = String(line?.text ?? "");
  const reading = line?.mark?.reading;
  if (!text.includes("+-") && !text.includes("!=")) return text;
  const taken = typeof reading === "string" ? reading : null;
  if (taken !== null && taken === writtenApart(text) && taken !== keyboardSigns(text)) return text;
  const asSigns = text.replace(/\+\/-|\+-|!=/g, (sign) => (sign === "!=" ? "≠" : "±"));
  if (taken !== null && (taken === asSigns || taken === keyboardSigns(text))) return taken;
  if (!text.includes("+-")) return text;
  return text.replace(/\+\/-|\+-/g, "±");
}

// The small word after a handwritten line: read with doubt, or corrected.
export function readingTag(line, words) {
  if (line?.source === "correction" || line?.corrected) return words.correctedByYou;
  const status = lineStatus(line?.mark);
  const read = line?.source === "hand" || line?.source === "reading";
  if (read && typeof line?.confidence === "number" && line.confidence < 0.999 && ["given", "wrong", "open"].includes(status)) return words.readWithDoubt;
  return null;
}

// The chip before a note.
export function noteChip(line, index, numbers, words) {
  const mark = line?.mark ?? {};
  if (mark.triangle) return words.chips.triangle;
  if (mark.problem === true) return words.chips.problem;
  if (Number.isInteger(mark.case)) return words.chips.case(mark.case + 1);
  if (lineStatus(mark) === "right" && Number.isInteger(mark.against) && mark.against !== index - 1) return words.chips.line(numbers[mark.against] ?? mark.against + 1);
  return null;
}
