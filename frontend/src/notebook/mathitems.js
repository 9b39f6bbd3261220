// The shared logic of a notebook's mathematical document: the choices of a
// review batch, when a batch is stale, reordering items and the payloads of
// working steps. Pure; the screens in MathDocument.jsx use it.
import { parseRational } from "./rational.js";

export const TEXT_LIMIT = 1024;

// The choice each reviewed item starts with: its meaning kept when it has
// one, else its text to interpret, in its context's domain.
export function initialChoices(batch) {
  return (batch?.items || []).map((item) => ({
    mode: item.meaning ? "acceptMeaning" : "keepText",
    domain: item.context?.domain || "real",
    ...(item.context?.targetSymbolId ? { targetSymbolId: item.context.targetSymbolId } : {}),
  }));
}

// The roles offered for item `index`: the assignments only from the second
// item on, or when the document already has items.
export function roleModes(item, index, documentHasItems) {
  const modes = [];
  if (item.meaning || item.correctedText) modes.push("acceptMeaning");
  modes.push("keepText", "retainDraft");
  if (index > 0 || documentHasItems) modes.push("given", "evaluation");
  return modes;
}

// The label of "acceptMeaning" by the meaning's kind.
export function meaningRole(item) {
  const kind = item?.meaning?.payload?.kind;
  if (kind === "functionDefinition") return "functionDefinition";
  if (kind === "relation") return "relation";
  return "expression";
}

// A batch is stale when it was made from another draft or document, or the
// draft text changed since it arrived.
export function batchStale(batch, { draftVersionId, documentId, draftText, textAtArrival }) {
  if (!batch) return false;
  if (batch.draftVersionId !== draftVersionId) return true;
  if ((batch.baseDocumentId ?? null) !== (documentId ?? null)) return true;
  return textAtArrival !== undefined && textAtArrival !== draftText;
}

// The choices as sent: a corrected text makes the mode "acceptMeaning"; an
// assignment carries its target.
export function choicesPayload(choices) {
  return choices.map((choice) => {
    const out = { mode: choice.mode, domain: choice.domain || "real" };
    if (choice.targetSymbolId) out.targetSymbolId = choice.targetSymbolId;
    if (choice.text !== undefined && choice.text !== "") {
      out.text = String(choice.text).slice(0, TEXT_LIMIT);
      out.mode = "acceptMeaning";
    }
    if (choice.mode === "given" || choice.mode === "evaluation") {
      if (choice.forItem) out.forItem = choice.forItem;
      else out.forIndex = choice.forIndex ?? 0;
    }
    return out;
  });
}

// The whole order with item `index` moved one place (`delta` -1 or +1); null
// at the ends.
export function movedOrder(itemIds, index, delta) {
  const other = index + delta;
  if (index < 0 || other < 0 || other >= itemIds.length || index >= itemIds.length) return null;
  const order = [...itemIds];
  [order[index], order[other]] = [order[other], order[index]];
  return order;
}

// The payload of `append_working_step`, or { error } for a malformed rule
// argument (reported before anything is sent).
export function workingStepPayload({ item, baseDocumentId, text, relation, rule, term }, messages) {
  const payload = { item, baseDocumentId, conclusion: String(text), relation, rule: null };
  if (rule === "add_both_sides") {
    if (!String(term ?? "").trim()) return { error: messages?.termNeeded || "Give the expression to add." };
    payload.rule = { id: "add_both_sides", version: 1, arguments: { term: String(term).trim() } };
  } else if (rule === "multiply_both_sides") {
    const read = parseRational(term, messages);
    if (read.error) return { error: read.error };
    if (read.value.numerator === "0") return { error: messages?.nonzero || "Use a nonzero multiplier." };
    payload.rule = { id: "multiply_both_sides", version: 1, arguments: { value: read.value } };
  }
  return { payload };
}

// What a check's outcome is called.
export function outcomeKey(outcome) {
  if (outcome === "established") return "checked";
  if (outcome === "refuted") return "counterexample";
  if (outcome === "prerequisiteMissing") return "contextNeeded";
  return "unavailable";
}

// A verification line "{value}: both original sides = {v}" split in two.
export function splitVerification(line) {
  const match = /^(.*): both original sides = (.*)$/.exec(String(line));
  return match ? { value: match[1], sides: match[2] } : null;
}

// The first `n` characters of an item's text, for selectors.
export function shortText(text, n) {
  const value = String(text ?? "");
  return value.length > n ? `${value.slice(0, n)}…` : value;
}

// An exact solution as LaTeX: a rational, or a quadratic root written as the
// quadratic formula with its sign.
export function exactSolutionLatex(solution, latexOf) {
  if (!solution) return "";
  if (solution.kind === "rational") return latexOf(solution.value);
  if (solution.kind === "quadratic" || solution.branch) {
    const sign = solution.branch === "minus" ? "-" : "+";
    const [a, b, c] = [solution.a, solution.b, solution.c].map(latexOf);
    const negB = b.startsWith("-") ? b.slice(1) : `-${b}`;
    return `\\frac{${negB} ${sign} \\sqrt{(${b})^{2} - 4 \\cdot ${a} \\cdot ${c}}}{2 \\cdot ${a}}`;
  }
  return String(solution.exact ?? "");
}

// The solve result kept in Working: only the chosen values.
export function chosenSolutions(result, chosen) {
  const values = (result?.values || result?.exactSolutions?.values || []).filter((_, i) => chosen.has(i));
  return { ...result, values };
}
