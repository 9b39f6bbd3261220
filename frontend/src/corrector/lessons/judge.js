// Judging the lines of a lesson's exercise sheet. The sheet opens with the
// given lines, taken from the card's solution; every change rejudges every
// line after them. A calculation is judged on the device whenever each part
// has an exact value; an equation, and anything the device cannot value,
// goes to `mark_lines` with the lines accepted so far.
//
// States: "dada", "certa", "vem" (right, but it follows a wrong line),
// "errada", "lados" (two neighbours of a chain are not equal), "aparte" (true,
// but it does not continue the line above), "repetida", "nao-lida".
import { decimal, numberOf, plainOf, same, sidesOf, valueOf, valueText } from "./exact.js";
import { letterOf } from "./variants.js";

const WRONG = ["errada", "lados"];

// A line of the solution as the learner would type it.
export const typedOf = (latex) =>
  plainOf(latex)
    .replace(/\\Leftrightarrow/g, "⇔")
    .replace(/\*/g, "×")
    .replace(/\s+/g, " ")
    .trim();

// The first lines of the sheet and how it is judged: "equation" for a card
// whose solution solves for a letter, "calculation" otherwise.
export function sheetOf(card) {
  const lines = (card?.resolucao ?? []).map((line) => line.latex);
  const first = card?.resolucao?.[0];
  if (Array.isArray(first?.supondo) && first.supondo.length >= 2) {
    return { mode: "equation", given: first.supondo.map(typedOf), letter: letterOf(first.supondo) || null, solution: lines.slice(1).map(typedOf), system: true };
  }
  const letter = letterOf(lines);
  const statement = (card?.enunciado ?? []).flatMap((block) => block.partes ?? []).find((part) => typeof part.m === "string")?.m ?? "";
  if (letter) {
    const statementIsEquation = sidesOf(statement).length === 2 && letterOf([statement]) === letter;
    const given = statementIsEquation ? statement : lines[0];
    const solution = lines.filter((line) => typedOf(line) !== typedOf(given)).map(typedOf);
    return { mode: "equation", given: [typedOf(given)], letter, solution, system: false };
  }
  const left = sidesOf(lines[0] ?? "")[0] ?? "";
  const solution = lines.map((line, at) => {
    const sides = sidesOf(line);
    return at === 0 ? `= ${sides.slice(1).join(" = ")}` : typedOf(line);
  });
  return { mode: "calculation", given: [typedOf(left)], letter: null, solution: solution.map(typedOf), system: false };
}

const norm = (text) => plainOf(text).replace(/\s+/g, "");
const valued = (text) => valueOf(text);

// "≈ 3,14": compared with the line above rounded to the places written.
function rounded(text, above) {
  const written = text.replace(/^≈\s*/, "").trim();
  const value = decimal(written);
  if (value === null || above === null) return { state: "nao-lida" };
  const places = (/[.,](\d+)$/.exec(written)?.[1] ?? "").length;
  const factor = 10 ** places;
  const aboveRounded = Math.round(numberOf(above) * factor) / factor;
  return Math.abs(aboveRounded - numberOf(value)) < 1e-9 / Math.max(1, factor)
    ? { state: "certa", note: "rounded", value }
    : { state: "errada", note: "notRounded" };
}

async function askMarks(markLines, lines) {
  try {
    const answer = await markLines(lines.map((text, at) => ({ text, joined: at > 0 })));
    return Array.isArray(answer?.lines) ? answer.lines : null;
  } catch {
    return null;
  }
}

// The value an equation line gives a letter ("x = 14"), or null.
function letterValue(text, letter) {
  const sides = sidesOf(text);
  if (sides.length !== 2) return null;
  const bare = (side) => decimal(side.replace(/\s+/g, ""));
  if (sides[0] === letter) return bare(sides[1]);
  if (sides[1] === letter) return bare(sides[0]);
  return null;
}

function witnessNote(mark, a, b) {
  const witness = mark?.witness;
  if (!witness || typeof witness.symbol !== "string") return null;
  const solvesAbove = witness.above?.residual?.numerator === "0";
  const solvesHere = witness.here?.residual?.numerator === "0";
  if (solvesAbove === solvesHere) return null;
  // A value the engine writes only as its notation (an angle's cosine, say)
  // comes without a number.
  const value = typeof witness.value === "string" ? witness.value : witness.value?.numerator !== undefined ? (witness.value.denominator && witness.value.denominator !== "1" ? `${witness.value.numerator}/${witness.value.denominator}` : witness.value.numerator) : String(witness.value ?? witness.notation ?? "");
  return solvesAbove ? { symbol: witness.symbol, value, solves: a, fails: b } : { symbol: witness.symbol, value, solves: b, fails: a };
}

// Judges the typed lines under the sheet's given lines. `markLines(lines)`
// answers the `mark_lines` answer for [{text, joined}]. Answers one result per
// typed line: {state, note?, values?, slip?, witness?, line?}.
export async function judgeLines(sheet, typed, { markLines }) {
  const out = [];
  const given = sheet.given;
  let accepted = [...given];
  let aboveValue = sheet.mode === "calculation" ? valued(given[given.length - 1]) : null;
  let rightValue = aboveValue;
  let aboveText = given[given.length - 1] ?? "";
  let lastWrong = null;
  for (const [index, raw] of typed.entries()) {
    const text = String(raw ?? "").trim();
    const number = given.length + index + 1;
    let result;
    if (!text) result = { state: "nao-lida" };
    else if (sheet.mode === "calculation") result = await judgeCalculation(text, { aboveValue, rightValue, aboveText, accepted, markLines, lastWrong });
    else result = await judgeEquation(text, { accepted, markLines, lastWrong, number, sheet });
    out.push(result);
    if (WRONG.includes(result.state)) lastWrong = number;
    if (result.state === "certa" || result.state === "vem") {
      accepted = [...accepted, result.text ?? text];
      if (result.value !== undefined && result.value !== null) rightValue = result.value;
    }
    if (result.value !== undefined && result.value !== null) aboveValue = result.value;
    aboveText = text;
  }
  return out;
}

async function judgeCalculation(text, { aboveValue, rightValue, aboveText, accepted, markLines, lastWrong }) {
  if (text.startsWith("≈")) return rounded(text, aboveValue);
  if (norm(text) === norm(aboveText)) return { state: "repetida", value: aboveValue };
  const sides = sidesOf(text);
  const continues = sides.length > 1 && sides[0] === "";
  const parts = continues ? sides.slice(1) : sides;
  const values = parts.map(valued);
  if (values.some((value) => value === null) || parts.some((part) => part === "")) {
    // Something the device cannot value: the service marks it.
    const marks = await askMarks(markLines, [...accepted, text]);
    const verdict = marks?.[marks.length - 1]?.verdict;
    if (verdict === "ok") return { state: lastWrong ? "vem" : "certa", line: lastWrong };
    if (verdict === "wrong") return { state: "errada", slip: marks[marks.length - 1]?.slip ?? null };
    return { state: "nao-lida" };
  }
  for (let at = 1; at < values.length; at += 1) {
    if (!same(values[at - 1], values[at])) return { state: "lados", values: [valueText(values[at - 1]), valueText(values[at])], value: values[values.length - 1] };
  }
  const value = values[values.length - 1];
  if (same(values[0], rightValue)) return { state: "certa", value, text };
  if (same(values[0], aboveValue)) return { state: lastWrong ? "vem" : "certa", value, line: lastWrong, text };
  if (parts.length > 1 && !continues) return { state: "aparte", value: aboveValue };
  return { state: "errada", values: [valueText(values[0]), valueText(aboveValue)], value };
}

async function judgeEquation(text, { accepted, markLines, lastWrong, number, sheet }) {
  let line = text;
  if (line.startsWith("=")) {
    const last = accepted[accepted.length - 1] ?? "";
    line = `${sidesOf(last)[0]} ${line}`;
  }
  const sides = sidesOf(line);
  if (sides.length < 2 || sides.some((side) => side === "")) return { state: "nao-lida" };
  const marks = await askMarks(markLines, [...accepted, line]);
  const mark = marks?.[marks.length - 1];
  if (!mark) return { state: "nao-lida" };
  if (mark.verdict === "ok") return { state: "certa", text: line, value: sheet.letter ? letterValue(line, sheet.letter) : null };
  if (mark.verdict === "wrong") return { state: "errada", slip: mark.slip ?? null, witness: witnessNote(mark, accepted.length, number), line: lastWrong };
  return { state: "nao-lida" };
}

// Whether the judged sheet solves the card: the last right line gives the
// answer (a bare value, or the letter equal to it).
export function sheetSolved(sheet, typed, results, answer) {
  const expected = valueOf(String(answer ?? ""));
  if (expected === null) return false;
  for (let at = results.length - 1; at >= 0; at -= 1) {
    const { state } = results[at];
    if (state !== "certa" && state !== "vem") continue;
    if (state === "vem") return false;
    const text = results[at].text ?? typed[at];
    if (sheet.mode === "equation") return same(letterValue(text, sheet.letter), expected);
    // A bare value: "-13" gives the answer, "-9 - 4" does not yet.
    const sides = sidesOf(text);
    return same(decimal(sides[sides.length - 1].replace(/\s+/g, "")), expected);
  }
  return false;
}

// The next line of the solution after the learner's last right one.
export function nextStep(sheet, results) {
  const right = results.filter((result) => result.state === "certa" || result.state === "vem").length;
  return sheet.solution[Math.min(right, sheet.solution.length - 1)] ?? null;
}
