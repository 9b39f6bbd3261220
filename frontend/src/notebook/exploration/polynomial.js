// What the polynomial exploration's screens say about a result, and the
// values its slider and animation preview. Pure apart from the word tables.
import { polynomialViewsWords as words } from "../../use-color-mode.js";
import { rationalLatex, rationalText } from "../rational.js";

export const SLIDER = { min: -2, max: 4, step: 0.1 };

export const ANIMATION = { steps: 20, everyMs: 200 };

// The values an animation previews: 20 steps from the current value clamped to
// the slider (from its start when it sits at the end) up to the end.
export function animationValues(current) {
  let start = Math.min(SLIDER.max, Math.max(SLIDER.min, Number.isFinite(current) ? current : SLIDER.min));
  if (start >= SLIDER.max) start = SLIDER.min;
  return Array.from({ length: ANIMATION.steps }, (_, i) => start + ((SLIDER.max - start) * (i + 1)) / ANIMATION.steps);
}

// "2, 3", "-1 (double)", "Every real number", "No real roots".
export function rootSummary(result, domain = result?.domain || "real") {
  if (!result) return null;
  const word = words.domainWord[domain] || domain;
  if (result.rootSet === "all") return { text: words.every(word) };
  const roots = (result.roots || []).filter((root) => domain === "complex" || Number(root.imaginary || 0) === 0);
  if (roots.length === 0) return { text: words.none(word) };
  return { latex: roots.map((root) => `${root.exact}${root.multiplicity > 1 ? `\\text{${words.double}}` : ""}`).join(",\\; ") };
}

export function evaluationLatex(evaluation) {
  if (!evaluation?.argument || !evaluation?.value) return null;
  return `p(${rationalLatex(evaluation.argument)}) = ${rationalLatex(evaluation.value)}`;
}

// A history entry's reason, from the command that made it.
export function reasonText(entry, previous) {
  const reason = entry.reason;
  if (reason === "accepted" || reason === "accept_expression") return words.reasons.accepted;
  if (reason === "set_parameter") return words.reasons.setParameter(rationalText(previous?.parameter) || "?", rationalText(entry.parameter));
  if (reason === "set_domain") return words.reasons.setDomain(words.domainWord[entry.domain] || entry.domain);
  if (reason === "set_evaluation_argument") {
    return entry.evaluationArgument ? words.reasons.evaluated(rationalText(entry.evaluationArgument)) : words.reasons.cleared;
  }
  if (reason === "restore_revision" || reason === "restored") return words.reasons.restored;
  const pages = { add_page: "add page", remove_page: "remove page", replace_page: "replace page", reorder_pages: "reorder pages", rotate_page: "rotate page" };
  return pages[reason] || String(reason || "").replaceAll("_", " ");
}
