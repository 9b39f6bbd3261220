// Similar exercises of a lesson card: the seed of each try, the rules a
// generated card must pass to be offered, and the first acceptable card of
// twenty tries. The same lesson, card, level and index make the same card on
// every device.
import { fraction, numberOf, plainOf, same, sidesOf, valueOf } from "./exact.js";
import { generate, statementMath, statementText } from "./generators.js";
import { seeded } from "./random.js";

export const TRIES = 20;
export const LEVELS = ["parecido", "dificil"];
const LIMIT = 10n ** 12n;

export const variantSeed = (lessonKey, number, level, index, attempt) => `${lessonKey}#${number}#${level}#${index}#${attempt}`;

// The single letter the lines solve for, "" for a calculation, null for more.
export function letterOf(lines) {
  const letters = new Set();
  for (const line of lines) for (const letter of plainOf(line).match(/[A-Za-z]/g) ?? []) letters.add(letter);
  if (letters.size > 1) return null;
  return [...letters][0] ?? "";
}

export const answerValue = (resposta) => (typeof resposta === "string" || typeof resposta === "number" ? valueOf(String(resposta)) : null);

// Every line of a solution holds: in a calculation each side of every line
// is worth the line above and the last is worth the answer; in an equation
// the answer is a solution of every line.
export function solutionHolds(made, statementValue = null) {
  const lines = (made.resolucao ?? []).map((line) => line.latex);
  const answer = answerValue(made.resposta);
  if (lines.length === 0 || answer === null) return false;
  const letter = letterOf(lines);
  if (letter === null) return false;
  if (letter) {
    const values = { [letter]: answer };
    return lines.every((line) => {
      const sides = sidesOf(line);
      if (sides.length < 2 || sides.some((side) => side === "")) return false;
      const worth = sides.map((side) => valueOf(side, values));
      return worth.every((value) => value !== null && same(value, worth[0]));
    });
  }
  let previous = statementValue;
  for (const line of lines) {
    const sides = sidesOf(line);
    const worth = sides.map((side, at) => (at === 0 && side === "" ? previous : valueOf(side)));
    if (worth.some((value) => value === null)) return false;
    if (previous !== null && !same(worth[0], previous)) return false;
    if (!worth.every((value) => same(value, worth[0]))) return false;
    previous = worth[worth.length - 1];
  }
  return same(previous, answer);
}

// No mathematics in a hint or reason claims an equality that is false.
function mathOfRuns(list) {
  return (list ?? []).flat().filter((run) => typeof run?.m === "string").map((run) => run.m);
}
export function claimsHold(made) {
  const claims = [...mathOfRuns(made.pistas), ...mathOfRuns((made.resolucao ?? []).map((line) => line.porque))];
  return claims.every((claim) => {
    const sides = sidesOf(claim);
    if (sides.length < 2) return true;
    const worth = sides.map((side) => valueOf(side));
    return worth.some((value) => value === null) || worth.every((value) => same(value, worth[0]));
  });
}

// How much a statement asks: its numbers and operations.
export function weightOf(found) {
  const text = `${statementMath(found)} ${statementText(found)}`;
  return (text.match(/\d+(?:[.,]\d+)?/g) ?? []).length + (plainOf(statementMath(found)).match(/[-+*/^]/g) ?? []).length;
}

export function acceptable(made, found, level, kind) {
  if (!made) return false;
  const answer = answerValue(made.resposta);
  if (answer === null || (answer.n < 0n ? -answer.n : answer.n) > LIMIT * answer.d) return false;
  if (statementText(made) === statementText(found)) return false;
  const statement = statementMath(made);
  const statementValue = statement && letterOf([statement]) === "" ? valueOf(statement) : null;
  if (!solutionHolds(made, statementValue) || !claimsHold(made)) return false;
  if (level === "dificil" && kind === "exercicio" && weightOf(made) <= weightOf(found)) return false;
  return true;
}

// The variant of level `level` and index `index` of card `found` (of tipo
// `kind`, number `number`) in lesson `lessonKey`, or null when twenty tries
// find none. `lang` is the content's language ("pt" or "en").
export function makeVariant({ lessonKey, number, level, index, found, kind, lang, random = seeded }) {
  if (!found?.parecido) return null;
  for (let attempt = 0; attempt < TRIES; attempt += 1) {
    const source = random(variantSeed(lessonKey, number, level, index, attempt));
    const made = generate(found.parecido, found, source, level, lang);
    if (acceptable(made, found, level, kind)) return { ...made, numero: found.numero, parecido: found.parecido, nivel: level, n: index };
  }
  return null;
}

export { fraction, numberOf };
