// What the polynomial exploration's screens say about a result, and the
// values its slider and animation preview. Pure apart from the word tables.
import { polynomialViewsWords as words } from "../../use-color-mode.js";
import { listSeparator, notebookNotation } from "../../frame/notation.js";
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
export function rootSummary(result, domain = result?.domain || "real", row = notebookNotation()) {
  if (!result) return null;
  const word = words.domainWord[domain] || domain;
  if (result.rootSet === "all") return { text: words.every(word) };
  const roots = (result.roots || []).filter((root) => domain === "complex" || Number(root.imaginary || 0) === 0);
  if (roots.length === 0) return { text: words.none(word) };
  return { latex: roots.map((root) => `${root.exact}${root.multiplicity > 1 ? `\\text{${words.double}}` : ""}`).join(`${listSeparator(row).trim()}\\; `) };
}

// Whether a polynomial's writing has the parameter c ("x^2 + cx + 6"): the
// letters of LaTeX commands and of function names are not c. Writing not at
// hand as text is taken to have it.
export function usesParameter(text) {
  if (typeof text !== "string") return true;
  return /c/.test(text.replace(/\\[A-Za-z]+/g, "").replace(/arc[a-z]*|cos|sec|csc|cot/g, ""));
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

// A factored form as a school book writes it: the service writes every factor
// as x minus the root in brackets, (x − (3)); a root that is a lone term
// without a sign of its own needs no brackets, (x − 3), while a negative or
// compound root keeps them, (x − (−i)), (x − (3/2 − √5/2)).
export function schoolForm(latex) {
  const text = String(latex ?? "");
  const open = "\\left(x - \\left(";
  let out = "";
  let at = 0;
  for (let found = text.indexOf(open, at); found >= 0; found = text.indexOf(open, at)) {
    const start = found + open.length;
    const end = closingOf(text, start);
    if (end < 0) break;
    const inner = text.slice(start, end);
    const tail = "\\right)\\right)";
    if (text.startsWith(tail, end) && lone(inner)) {
      out += `${text.slice(at, found)}\\left(x - ${inner}\\right)`;
      at = end + tail.length;
    } else {
      out += text.slice(at, start);
      at = start;
    }
  }
  return out + text.slice(at);
}

// Where the \right) closing the bracket opened just before `from` begins.
function closingOf(text, from) {
  let depth = 0;
  for (let i = from; i < text.length; i += 1) {
    if (text.startsWith("\\left(", i)) {
      depth += 1;
      i += 5;
    } else if (text.startsWith("\\right)", i)) {
      if (depth === 0) return i;
      depth -= 1;
      i += 6;
    }
  }
  return -1;
}

// One term with no sign of its own: no leading minus, no sum or difference
// outside braces.
function lone(inner) {
  if (!inner || inner.startsWith("-")) return false;
  let braces = 0;
  for (let i = 0; i < inner.length; i += 1) {
    const c = inner[i];
    if (c === "{") braces += 1;
    else if (c === "}") braces -= 1;
    else if (braces === 0 && (c === "+" || c === "-") && i > 0) return false;
  }
  return !inner.includes("\\left(");
}

// A point in the notebook's notation: (x, y), or (x; y) where the decimal mark is
// a comma.
export function pointLatex(x, y, row = notebookNotation()) {
  const separator = (row?.pointSeparator || ", ").trim();
  return `(${rationalLatex(x)}${separator} ${rationalLatex(y)})`;
}
