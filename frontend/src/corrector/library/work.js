// What the reader asks the native side about a book's worked lines: the
// "book_work" operations, each answer kept until the page reloads by its
// operation and arguments (a failure is not kept, so it is asked again), and
// the marking of an exercise sheet through "mark_lines".
import { invoke } from "../common/shared.js";

const kept = new Map();

export function bookWork(op, args, call = invoke) {
  const key = JSON.stringify([op, args]);
  if (!kept.has(key)) {
    const asked = call("book_work", { op, ...args });
    kept.set(key, asked);
    asked.catch(() => kept.delete(key));
  }
  return kept.get(key);
}

export function forgetWorkForTesting() {
  kept.clear();
}

// The seeds of "Mais exemplos": 1, 8, 15 … (7 × index + 1).
export const likeSeed = (index) => 7 * index + 1;

// The lines of a sheet marked as one exercise.
export async function markSheet(lines, notation, call = invoke) {
  const answer = await call("mark_lines", { lines: lines.map((text, at) => ({ text, joined: at > 0 })), notation });
  return Array.isArray(answer?.lines) ? answer.lines : [];
}

// The sign of each line after the first: "right", "carried" (right, but it
// comes from an earlier error), "wrong" or "unread".
export function signsOf(marks, count) {
  const signs = [];
  for (let at = 1; at < count; at += 1) {
    const mark = marks[at];
    if (!mark) signs.push("unread");
    else if (mark.verdict === "ok") signs.push(mark.carried ? "carried" : "right");
    else if (mark.verdict === "wrong") signs.push("wrong");
    else signs.push("unread");
  }
  return signs;
}

// "x = 5", "x = -2/3", "y = 4", "x = 2 ∨ x = 3": the value(s) a solved line gives.
const NUMBER = String.raw`-?\d+(?:[.,]\d+)?(?:\/\d+)?`;
const SOLVED = new RegExp(String.raw`^\s*([a-z])\s*=\s*(${NUMBER})\s*$`);

export function solvedValue(line) {
  const parts = String(line ?? "").split(/\s*(?:∨|\bou\b|\bor\b)\s*/);
  const values = [];
  let letter = null;
  for (const part of parts) {
    const found = SOLVED.exec(part);
    if (!found || (letter && found[1] !== letter)) return null;
    letter = found[1];
    values.push(found[2]);
  }
  return values.length > 0 ? { letter, values } : null;
}

// A checking line: the marking put a value in and found it sound.
const checked = (mark) => mark?.solves === true || (Array.isArray(mark?.putIn) && mark.putIn.length > 0 && mark.putIn.every((put) => put.sound === true));

// The sheet's state after a marking: the last line's standing and the done
// mark it earns ("certo" for a right solved or checking last line, else
// "a-resolver" with more than one line).
export function sheetStanding(lines, marks) {
  const signs = signsOf(marks, lines.length);
  const last = lines.length - 1;
  const lastSign = last >= 1 ? signs[last - 1] : null;
  let lastRight = -1;
  for (let at = last; at >= 1; at -= 1) {
    if (signs[at - 1] === "right") {
      lastRight = at;
      break;
    }
  }
  const solved = lastSign === "right" ? solvedValue(lines[last]) : null;
  const checking = lastSign === "right" && checked(marks[last]);
  let done = null;
  if (solved || checking) done = "certo";
  else if (lines.length > 1) done = "a-resolver";
  return { signs, lastSign, lastRight, solved, checking, done };
}

// An exercise asks for a check when the first block after its list's
// "exercises" heading says so.
export function asksForCheck(blocks, exerciseId) {
  const at = blocks.findIndex((block) => block.id === exerciseId);
  for (let i = at; i >= 0; i -= 1) {
    if (blocks[i].tipo === "exercises") return /verific/i.test(String(blocks[i + 1]?.texto ?? ""));
  }
  return false;
}

// The check of a value: the given equation's left side with every "x"
// replaced by it ("·" after a digit; in brackets when negative or a
// fraction), followed by "=".
export function checkLine(given, value, letter = "x") {
  const left = String(given ?? "").split("=")[0].trim();
  const shown = /^-|\//.test(value) ? `(${value})` : value;
  let out = "";
  for (let i = 0; i < left.length; i += 1) {
    if (left[i] === letter) {
      out += /\d/.test(left[i - 1] ?? "") ? `·${shown}` : shown;
    } else {
      out += left[i];
    }
  }
  return `${out} =`;
}
