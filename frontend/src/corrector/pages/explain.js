// The explanation of a wrong line, and the chain of small steps behind a right
// one, as lists of text and mathematics parts. Pure: the words come in as the
// `explainWords` and `stepWords` tables, the slip messages as `slips`.
import { rowLatex, rowText } from "../../frame/notation.js";
import { expr, inNotation, say } from "../words/parts.js";
import { drawnShape, lineStatus, numberLines, shownValue } from "./marking.js";

const RELATION = /[=<>≤≥≠]/;
const own = (object, key) => object !== null && typeof object === "object" && Object.prototype.hasOwnProperty.call(object, key);
const isRelation = (text) => RELATION.test(String(text ?? ""));

// The letters of a line, in order of first use, without the function names.
export function lettersOf(text) {
  const words = String(text ?? "").match(/[A-Za-z]+/g) ?? [];
  const seen = [];
  for (const word of words) if (word.length === 1 && !seen.includes(word)) seen.push(word);
  return seen;
}

// Whether a marked line may be explained: wrong, and not a chain, check or proof line.
export function explainable(line) {
  const mark = line?.mark;
  return lineStatus(mark) === "wrong" && !mark?.chain && line?.kind !== "check" && !mark?.proof;
}

// The small steps of a line's mark, when it carries a chain of them.
export function chainOf(line) {
  const steps = line?.mark?.steps;
  return steps && Array.isArray(steps.links) && steps.links.length > 0 ? steps : null;
}

// Whether the step screen opens for a line: right or carried, compared with
// an earlier line, and carrying an unbroken chain.
export function steppable(line) {
  const status = lineStatus(line?.mark);
  const steps = chainOf(line);
  return (status === "right" || status === "carried") && Number.isInteger(line?.mark?.against) && steps !== null && steps.failed === undefined;
}

function members(text) {
  const at = String(text ?? "").search(RELATION);
  if (at < 0) return null;
  return [String(text).slice(0, at).replace(/\s+/g, ""), String(text).slice(at + 1).replace(/^[=]/, "").replace(/\s+/g, "")];
}

function slipRow(slips, mark) {
  const kind = mark?.slip?.kind;
  return kind && own(slips, kind) ? slips[kind] : null;
}

const safely = (make, fallback = null) => {
  try {
    return make();
  } catch {
    return fallback;
  }
};

// title, head, steps [{name, parts}], right (the right line, when the slip
// gives it) and failing (the chain with its failing link) of a wrong line; null
// when the line has no explanation. `notation` is the page's notation row, the
// one its slips' details are written in.
export function explanation(marking, exerciseAt, lineAt, words, slips = {}, notation = null) {
  const exercise = marking?.exercises?.[exerciseAt];
  const line = exercise?.lines?.[lineAt];
  if (!line || !explainable(line)) return null;
  const w = words;
  const numbers = numberLines(marking)[exerciseAt] ?? [];
  const numberOf = (index) => numbers[index] ?? index + 1;
  const mark = line.mark ?? {};
  const n = numberOf(lineAt);
  const againstAt = Number.isInteger(mark.against) ? mark.against : lineAt > 0 ? lineAt - 1 : null;
  const m = againstAt !== null ? numberOf(againstAt) : null;
  const above = againstAt !== null ? exercise.lines[againstAt] : null;
  const name = typeof line.name === "string" && line.name ? line.name : null;
  // An engine's form (a value tried, a side, the function tried), which the
  // engine writes in the content row, typeset in the page's row: "tan α" and
  // "0.5" in English, "tg α" and "0,5" in Portuguese.
  const form = (text) => (notation ? inNotation(notation, () => expr(rowText(text, notation))) : expr(text));

  // The head and the title.
  let head;
  let title = w.title(n);
  if (line.kind === "drawn") {
    const shape = drawnShape(line);
    if (shape === "point") {
      title = w.titlePoint(name ?? "");
      head = mark.system ? w.head.pointSystem(name ?? "") : m !== null ? w.head.point(name ?? "", m) : w.head.pointAsked(name ?? "");
    } else if (shape === "line") {
      title = w.titleStraight(name);
      head = m !== null ? w.head.straight(name ?? "", m) : w.head.straightAsked(name ?? "");
    } else {
      title = w.titleCurve;
      head = m !== null ? w.head.curve(m) : w.head.curveAsked;
    }
  } else if (mark.problem === true) head = w.head.problem(n);
  else if (mark.triangle) head = w.head.triangle(n);
  else if (mark.system) head = w.head.system(n);
  else if (mark.derivative) head = w.head.derivative(n);
  else head = m !== null ? w.head.line(n, m) : w.head.problem(n);

  const s = w.steps;
  // A line with no line above to compare it with was compared with what the
  // exercise gives: the triangle, the system or the problem.
  const given = m === null ? s.given[mark.triangle ? "triangle" : mark.system ? "system" : "problem"] : null;
  const witness = mark.witness && typeof mark.witness === "object" ? mark.witness : null;
  // Against what the exercise gives, a line of equal members ("4 + 7 = 11")
  // is weighed by its value when the witness has no sides to show.
  const sided = witness?.here && witness.here.left !== null && witness.here.left !== undefined;
  const relation = given && witness ? sided : isRelation(line.text) || isRelation(above?.text);
  const letters = lettersOf(`${above?.text ?? ""} ${line.text ?? ""}`);
  const steps = [];
  const mm = m ?? n;

  // 1. What was checked.
  let checked;
  if (given) checked = relation ? s.checkedSolutionsGiven(n, given) : s.checkedValueGiven(n, given, letters.join(s.and));
  else checked = relation ? s.checkedSolutions(n, mm) : s.checkedValue(n, mm, letters.join(s.and));
  steps.push({ name: "checked", parts: say`${checked}` });

  // 2. The experiment.
  // A value the engine cannot write as a number (an angle, a surd) comes as
  // its notation alone.
  const tried = Array.isArray(witness?.values) && witness.values.length > 0 ? witness.values : witness?.symbol ? [{ symbol: witness.symbol, value: witness.value ?? witness.notation ?? null }] : [];
  if (tried.length > 0) {
    const values = [];
    tried.forEach((t, index) => {
      if (index > 0) values.push({ text: index === tried.length - 1 ? s.and : ", " });
      values.push(form(`${t.symbol ?? ""} = ${shownValue(t.value)}`));
    });
    const parts = say`${s.tried("")}${values}`;
    if (witness.solves === "above") {
      parts.push(...say`${given ? s.solvesGiven(given) : s.solves(mm)}${s.notSolves(n)}`);
      // Why the line has no value there.
      if (witness.because === "negative_root") parts.push({ text: ` ${s.negativeRoot}` });
    } else if (witness.solves === "here") parts.push(...say`${s.solves(n)}${given ? s.notSolvesGiven(given) : s.notSolves(mm)}`);
    else {
      parts.push({ text: "." });
      for (const [side, where] of [
        [witness.above, given ? given.on : s.onLine(mm)],
        [witness.here, s.onLine(n)],
      ]) {
        if (side && side.left !== undefined && side.right !== undefined) parts.push({ text: " " }, ...sideParts(s, where, side, form, witness.symbol));
      }
    }
    steps.push({ name: "experiment", parts });
  } else if (witness?.above || witness?.here) {
    steps.push({
      name: "experiment",
      parts: say`${s.didSums} ${given ? s.givenWorth(given) : s.lineWorth(mm)} ${form(valueOf(witness.above))} ${s.andLineWorth(n)} ${form(valueOf(witness.here))}.`,
    });
  }

  // 3. What it shows.
  let shows;
  if (given) shows = relation ? s.showsSolutionsGiven(n, given) : s.showsValueGiven(n, given);
  else shows = relation ? s.showsSolutions(n, mm) : s.showsValue(n, mm);
  steps.push({ name: "shows", parts: say`${shows}` });

  // 4. The rule.
  const row = slipRow(slips, mark);
  const details = mark.slip?.values ?? {};
  if (row) {
    const said = (make, fallback) => safely(() => inNotation(notation, make), fallback);
    const titleText = typeof row.title === "function" ? said(() => row.title(details), "") : row.title;
    const fact = said(() => row.fact?.(details), null);
    const rule = said(() => row.rule?.(details), null);
    steps.push({ name: "rule", title: titleText || null, parts: [...(fact ?? []), ...(fact && rule ? [{ text: " " }] : []), ...(rule ?? [])] });
  } else {
    const before = members(above?.text);
    const after = members(line.text);
    let parts;
    if (before && after && (before[0] === after[0]) !== (before[1] === after[1])) {
      const same = before[0] === after[0] ? "left" : "right";
      parts = say`${s.noRuleSide(s.members[same], s.members[same === "left" ? "right" : "left"])}`;
    } else parts = say`${s.noRule}`;
    steps.push({ name: "rule", parts });
  }

  // 5. The result, for the line the page verdict says the result came from.
  const verdict = marking?.verdict ?? {};
  if (verdict.code === "fault_carried" && verdict.exercise === exerciseAt && verdict.line === lineAt && mark.worth) {
    const worth = mark.worth;
    let parts = null;
    if (worth.kind === "expression" && typeof worth.latex === "string") parts = [{ text: `${s.resultExpression(n)} ` }, { math: notation ? rowLatex(worth.latex, notation) : worth.latex }];
    else if (worth.set === "finite" && Array.isArray(worth.values)) {
      parts = [{ text: `${s.resultSolutions(n)} ` }];
      worth.values.forEach((value, index) => {
        if (index > 0) parts.push({ text: s.or });
        parts.push(form(`${worth.symbol ?? "x"} = ${shownValue(value)}`));
      });
    } else if (worth.set === "empty") parts = [{ text: s.resultNone(n) }];
    else if (worth.set === "all") parts = [{ text: s.resultAll(n, worth.symbol ?? "x") }];
    if (parts) steps.push({ name: "result", parts: [...parts, { text: s.resultWhy }] });
  }

  // 6. What to do now.
  const place = details.place;
  let now;
  if (given) {
    if (row || members(line.text)) now = say`${s.nowFromGiven(n, given)}`;
    else if (witness && !witness.symbol && tried.length === 0) now = say`${s.nowRedoGiven(n, given)}`;
    else now = say`${s.nowCompareGiven(n, given)}`;
  } else if (typeof place === "string" && place && above && !String(above.text ?? "").includes(place)) now = say`${s.nowPlace(place, mm, n)}`;
  else if (row || members(line.text)) now = say`${s.nowFrom(n, mm)}`;
  else if (witness && !witness.symbol && tried.length === 0) now = say`${s.nowRedo(mm, n)}`;
  else now = say`${s.nowCompare(n, mm)}`;
  steps.push({ name: "now", parts: now });

  const right = typeof mark.slip?.right === "string" && mark.slip.right ? mark.slip.right : null;
  const failing = chainOf(line) && Number.isInteger(mark.steps.failed) && mark.steps.failed < mark.steps.links.length ? mark.steps : null;
  return { title, head, steps, right, failing, number: n, against: m, slip: mark.slip?.kind ?? null };
}

function valueOf(side) {
  if (!side) return "";
  if (side.left !== undefined && side.right !== undefined && side.right !== null && side.right !== "") return `${shownValue(side.left)} = ${shownValue(side.right)}`;
  return shownValue(side.left ?? side.residual ?? "");
}

// A line of alternatives ("x = −2 ∨ x = −5", or one written with "±") is
// weighed as written: its letter's value on one side, the values it is given
// on the other, not the two sides of the one equation it was read as.
function alternativesOf(side) {
  const relations = Array.isArray(side.relations) ? side.relations : [];
  if (relations.length < 2 || side.joiner !== "or") return null;
  const left = JSON.stringify(relations[0]?.left);
  if (relations.some((relation) => relation?.operator !== "eq" || JSON.stringify(relation.left) !== left || relation.right === undefined || relation.right === null)) return null;
  return { left: relations[0].left, rights: relations.map((relation) => relation.right) };
}

// A side with no value of its own on the left is the letter or function
// tried itself (a triangle gives "tan α" one value, the line another): that
// is what stands there, not a blank. `form` typesets an engine's form.
function sideParts(s, where, side, form, symbol = null) {
  const text = s.sides(where, "\u0000", "\u0001");
  const [a, rest] = text.split("\u0000");
  const [b, c] = rest.split("\u0001");
  const alternatives = alternativesOf(side);
  if (alternatives) {
    const rights = [];
    alternatives.rights.forEach((right, index) => {
      if (index > 0) rights.push({ text: s.or });
      rights.push(form(shownValue(right)));
    });
    return [{ text: a }, form(shownValue(alternatives.left)), { text: b }, ...rights, { text: c }];
  }
  const left = side.left === null && symbol ? symbol : shownValue(side.left);
  return [{ text: a }, form(left), { text: b }, form(shownValue(side.right)), { text: c }];
}

// The step screen of a line: its numbers, the sentence on how many steps were
// left unwritten, the links (each with its letter) and the next line that also
// has a chain. null when the line has no chain to show.
export function stepChain(marking, exerciseAt, lineAt, words) {
  const exercise = marking?.exercises?.[exerciseAt];
  const line = exercise?.lines?.[lineAt];
  const steps = chainOf(line);
  if (!steps) return null;
  const numbers = numberLines(marking)[exerciseAt] ?? [];
  const numberOf = (index) => numbers[index] ?? index + 1;
  const n = numberOf(lineAt);
  const againstAt = Number.isInteger(line.mark.against) ? line.mark.against : lineAt - 1;
  const m = numberOf(againstAt);
  const k = steps.links.length;
  const links = steps.links.map((link, index) => ({
    letter: String.fromCharCode(97 + (index % 26)),
    does: typeof link?.does === "string" ? link.does : null,
    values: link?.values && typeof link.values === "object" ? link.values : {},
    line: typeof link?.line === "string" ? link.line : null,
    parts: Array.isArray(link?.parts) ? link.parts.filter((part) => part && part.from !== undefined && part.to !== undefined) : [],
    last: index === k - 1,
    failing: Number.isInteger(steps.failed) && steps.failed === index,
  }));
  let next = null;
  for (let at = lineAt + 1; at < exercise.lines.length; at += 1) {
    if (steppable(exercise.lines[at])) {
      next = { line: at, number: numberOf(at) };
      break;
    }
  }
  return {
    n,
    m,
    count: k === 1 ? words.oneStep(m, n) : words.manySteps(m, n, k),
    links,
    next,
    failed: Number.isInteger(steps.failed) && steps.failed < k ? steps.failed : null,
    rule: typeof line.mark.rule === "string" ? line.mark.rule : null,
  };
}

// What to do at the failing link: one lost part, several, or the step itself.
export function failingNote(link, words) {
  const lost = link.parts.filter((part) => part.kept === false || part.wrote === false).length;
  if (lost === 1) return words.doThisSum;
  if (lost > 1) return words.doTheseSums;
  return words.doThis;
}
