// What the topic guide viewers read from a saved guide: the neighbouring
// steps, a card's result as short lines, the cases a step shows, and the
// review a topic case opens (its specification, its bindings as local
// values and the guide case it came from).

import { exactText } from "./topics/data.js";
import { keptRun } from "./topics/workingSteps.js";

// The profiles whose cases open a topic's own review, by the topic name the
// review dialog knows.
export const REVIEW_TOPICS = {
  "finite-probability-v1": "probability",
  "finite-counting-v1": "counting",
  "integer-number-theory-v1": "numbers",
};

// The step index and whether "Previous" and "Next" can move from it.
export function stepPlace(steps, step) {
  const index = Math.max(0, steps.indexOf(step));
  return { index, first: index <= 0, last: index >= steps.length - 1 };
}

// A foundation result as lines of text: its value, a claim's outcome, how many
// outcomes it lists. Nothing for a result without any of these.
export function resultLines(result, words) {
  if (result === null || result === undefined) return [];
  if (typeof result === "string" || typeof result === "number") return [String(result)];
  if (typeof result !== "object") return [];
  const lines = [];
  const value = result.value;
  if (typeof value === "string" || typeof value === "number") lines.push(String(value));
  else if (typeof value?.text === "string") lines.push(value.text);
  const outcome = result.outcome ?? result.verdict ?? null;
  if (outcome === "established" || outcome === true) lines.push(words.established);
  else if (outcome === "refuted" || outcome === false) lines.push(words.refutedClaim);
  const rows = result.rows ?? result.outcomes ?? null;
  if (Array.isArray(rows)) lines.push(words.rows(rows.length));
  lines.push(...summaryLines(result.summary ?? result, words));
  return lines;
}

// A column's summary as its measures, each with the viewer's own name: the
// count, then the centre and the extremes with the column's unit. Nothing for
// a result that is not a summary or a viewer that does not name them.
function summaryLines(summary, words) {
  if (!words.summaryFields || typeof summary?.n !== "number") return [];
  const unit = typeof summary.unitLabel === "string" && summary.unitLabel ? ` ${summary.unitLabel}` : "";
  return Object.entries(words.summaryFields).flatMap(([field, label]) => {
    const value = summary[field];
    if (value === null || value === undefined) return [];
    const text = field === "n" ? String(value) : exactText(value);
    return text ? [words.summaryField(label, field === "n" ? text : `${text}${unit}`)] : [];
  });
}

// The cases a step was run on, in its order, from the guide's cases.
export function stepCases(guide, step) {
  const cases = guide?.result?.cases || [];
  const ids = step?.operation?.caseIds || [];
  return ids.map((id) => cases.find((c) => c.id === id)).filter(Boolean);
}

// The bindings of a case turned into local values: the case's exact value,
// else its local value, else unset. Shared groups are not kept.
export function localBindings(snapshot) {
  const values = snapshot?.values || {};
  return (snapshot?.context?.bindings || []).map((entry) => {
    const id = entry.parameterId ?? entry.inputId;
    const given = values[id];
    const value = given?.status === "exact" && typeof given.value === "string" ? given.value : entry.binding?.kind === "local" ? (entry.binding.value ?? null) : null;
    return { ...entry, binding: { kind: "local", value }, sources: [] };
  });
}

// The review's start for a topic case: the captured specification with the
// case's bindings, no shared group, and the guide case it applies.
export function caseReview(guide, guideCase) {
  const snapshot = guideCase?.snapshot || {};
  const item = snapshot.item || null;
  return {
    detail: {
      item,
      specification: item?.meaning?.payload ?? snapshot.specification ?? null,
      context: { ...(snapshot.context || {}), bindings: localBindings(snapshot), scalarScope: null },
    },
    guideCase: { guideId: guide.id, caseId: guideCase.id },
  };
}

// Whether the item a guide was made for is still in the document.
export function anchorPresent(guide, view) {
  const itemId = guide?.anchor?.snapshot?.item?.itemId ?? guide?.anchor?.snapshot?.itemRef?.itemId ?? null;
  if (!itemId) return false;
  return (view?.mathDocument?.items || []).some((item) => item.itemId === itemId);
}

// What "Keep in Working" keeps of a scalar card: the result's notation for a
// statement, else the result, as "solves" for solutions, else "equivalent",
// on the anchor item's version in the document. Null when the card has no
// result to keep or the item left the document.
export function keptStep(guide, view, card) {
  if (card?.label !== "Original context") return null;
  const result = card.evidence?.result;
  const itemId = guide?.anchor?.snapshot?.item?.itemId ?? null;
  const item = (view?.mathDocument?.items || []).find((entry) => entry.itemId === itemId);
  if (!item || result === null || result === undefined) return null;
  const text = typeof result === "string" ? result : typeof result.notation === "string" ? result.notation : typeof result.value === "string" ? result.value : null;
  if (!text) return null;
  const solutions = typeof result === "object" && (result.kind === "solutions" || Array.isArray(result.solutions));
  return {
    item: { itemId: item.itemId, versionId: item.versionId },
    baseDocumentId: view.mathDocument?.document?.id ?? null,
    conclusion: text,
    relation: solutions ? "solves" : "equivalent",
    rule: null,
  };
}

// What "Keep analysis in Working" keeps of a data card: the analysis the card
// ran, kept as the data screen keeps its own runs, at the captured item
// version, recipe and columns its evidence names, so the kept step returns to
// those exact observations. Null for a card with no computed analysis.
export function dataKept(view, card) {
  if (!card || card.status === "unavailable") return null;
  const args = card.evidence?.arguments;
  if (!args || typeof args !== "object" || typeof args.operation !== "string" || !args.item?.itemId) return null;
  return keptRun(args, view?.mathDocument?.document?.id ?? null);
}

// The one change a function or construction case proposes, from its saved
// values: { kind: "inputs" | "domain" | "construction", lines } (the lines to
// show, which may be empty), or null for the captured case itself.
export function proposedChange(snapshot) {
  const values = snapshot?.values;
  if (!values || typeof values !== "object" || Array.isArray(values)) return null;
  const [kind] = Object.keys(values);
  const change = values[kind];
  const text = (value) => (typeof value === "string" || typeof value === "number" ? String(value) : typeof value?.text === "string" ? value.text : typeof value?.latex === "string" ? value.latex : null);
  if (kind === "inputs" && change && typeof change === "object") {
    return { kind, lines: Object.entries(change).map(([name, value]) => `${name} = ${text(value) ?? ""}`) };
  }
  if (kind === "domain") return { kind, lines: [text(change)].filter(Boolean) };
  if (kind === "construction") return { kind, lines: [text(change?.name)].filter(Boolean) };
  return null;
}

// The operation a connected step ran on a case, as the group's catalogue
// names it: a comparison without a conclusion resolves the group, or solves
// the case's system.
function connectedOperation(step, request) {
  const operation = step?.operation || {};
  const conclusion = operation.arguments?.conclusion;
  if (operation.ruleId === "compare" && (conclusion === undefined || conclusion === null)) return request?.system ? "solve_system" : "resolve";
  return operation.ruleId ?? null;
}

// What "Keep in Working" keeps of a connected card: the step's operation on
// the group it was captured from, run again at the group's current version.
// Only the original context's computed cards are kept, and only while the
// group is the one the guide was made at; null otherwise.
export function connectedKept(guide, view, step, card, groupCurrent) {
  if (!groupCurrent || card?.label !== "Original context" || card.status === "unavailable") return null;
  const guideCase = stepCases(guide, step).find((c) => c.id === "current");
  const request = guideCase?.snapshot?.request ?? guide?.anchor?.snapshot?.request ?? null;
  const id = connectedOperation(step, request);
  if (!request?.scope || !id) return null;
  const subject = request.system ? { system: request.system } : request.item ? { item: request.item } : {};
  return {
    baseDocumentId: view?.mathDocument?.document?.id ?? null,
    scope: request.scope,
    ...subject,
    operation: { id, version: 1 },
    arguments: step.operation?.arguments ?? {},
  };
}

// The proof a logic card's evidence speaks of: its own proof reference, else
// the guide's.
export function logicProofRef(guide, card) {
  const ref = card?.evidence?.proofRef ?? guide?.anchor?.snapshot?.proofRef ?? null;
  return ref && typeof ref.proofId === "string" ? ref : null;
}

// The lens of the logic screen that shows a card's kind of evidence.
export function logicLens(evidence) {
  if (evidence?.kind === "logicTruthTable") return "truth";
  if (evidence?.kind === "logicModel" || evidence?.kind === "logicSearch") return "models";
  return "meaning";
}

// A checked proposed line as the logic screen's line draft, for the learner
// to review and add: its scope, conclusion, rule, citations and the rule's
// typed arguments. Null for a card that proposes no line.
export function logicDraft(evidence) {
  const action = evidence?.kind === "logicProposal" ? evidence.action : null;
  if (!action || typeof action.blockId !== "string" || typeof action.conclusion !== "string") return null;
  const args = action.arguments && typeof action.arguments === "object" ? action.arguments : {};
  return {
    blockId: action.blockId,
    conclusion: action.conclusion,
    rule: typeof action.rule?.id === "string" ? action.rule.id : "",
    citations: Array.isArray(action.citations) ? action.citations : [],
    subproofs: Array.isArray(action.subproofs) ? action.subproofs : [],
    term: typeof args.term === "string" ? args.term : "",
    parameterId: typeof args.parameterId === "string" ? args.parameterId : "",
    direction: args.direction === "reverse" ? "reverse" : "forward",
    occurrences: "",
    revising: null,
  };
}

// A logic card's propositional result in words: a truth table's verdict and
// size, a finite interpretation's truth values, a countermodel search's end,
// or a proposed line's check. Null for a card without such a result.
export function logicResult(evidence, words) {
  const kind = evidence?.kind;
  if (kind === "logicTruthTable") {
    const verdict = evidence.outcome === "established" ? words.tableEstablished : evidence.outcome === "refuted" ? words.tableRefuted : null;
    return [verdict, words.assignments(Number(evidence.assignmentCount) || 0)].filter(Boolean).join(" ");
  }
  if (kind === "logicModel") {
    if (evidence.countermodel) return words.countermodel;
    const premises = Array.isArray(evidence.premises) ? evidence.premises : [];
    return words.modelTruth(premises.filter(Boolean).length, premises.length, evidence.goal === true ? words.trueWord : evidence.goal === false ? words.falseWord : words.noGoal);
  }
  if (kind === "logicSearch") return evidence.model ? words.countermodelFound : words.noCountermodel;
  if (kind === "logicProposal") return evidence.check?.outcome === "established" ? words.lineChecked : words.lineNotChecked;
  return null;
}
