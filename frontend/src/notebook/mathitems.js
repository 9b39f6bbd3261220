// The shared logic of a notebook's mathematical document: the choices of a
// review batch, when a batch is stale, reordering items and the payloads of
// working steps. Pure; the screens in document/ use it.
import { keyboardSigns, toLatex } from "../corrector/notation.js";
import { listSeparator, notebookNotation, rowLatex, rowText } from "../frame/notation.js";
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
  if ((batch.baseDocumentId ?? null) !== (documentId ?? null)) return true;
  // A batch of page passages was read from no draft: the draft's changes
  // leave it as it is.
  if ((batch.draftVersionId ?? null) === null) return false;
  if (batch.draftVersionId !== draftVersionId) return true;
  return textAtArrival !== undefined && textAtArrival !== draftText;
}

// Whether the draft's reading under review has been taken into the document
// by an investigation begun from it (numbers, a sequence…) or by a connection
// of its items: the document has moved on from the one the batch was read
// against, and an item of the document was written as the batch's text or as
// one of its lines. Such a use does not name the batch in the document, yet
// the review is over, not outdated, and it stays over when the draft is
// written on afterwards or the notebook is opened again: the new writing
// waits for a review of its own. A batch read against the current document
// (the same text reviewed again, an item edited) is never taken.
const sameText = (a, b) => String(a ?? "").replace(/\r\n?/g, "\n").trim() === String(b ?? "").replace(/\r\n?/g, "\n").trim();
export function batchTaken(batch, { documentId, items }) {
  if (!batch || (batch.baseDocumentId ?? null) === (documentId ?? null)) return false;
  if ((batch.draftVersionId ?? null) === null || !String(batch.draftText ?? "").trim()) return false;
  const texts = [batch.draftText, ...(batch.items || []).map((line) => line?.text)].filter((text) => String(text ?? "").trim());
  return (items || []).some((item) => texts.some((text) => sameText(item?.authoredText, text)));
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

// Whether a line's text is words (the name of a data or probability
// investigation, "Data investigation"), which are shown as text, not typeset
// as one italic product of letters. Words are runs of four letters or more
// that no backslash opens and that are no function's name.
const FUNCTION_NAMES = new Set(["sqrt", "frac", "cdot", "sinh", "cosh", "tanh", "arcsin", "arccos", "arctan", "left", "right", "text", "binom", "times", "infty", "mathrm"]);
export function readsAsWords(text) {
  const value = String(text ?? "");
  for (const match of value.matchAll(/(?<![\\\p{L}])\p{L}{4,}(?!\p{L})/gu)) {
    if (!FUNCTION_NAMES.has(match[0].toLowerCase())) return true;
  }
  return false;
}

// An exact solution as LaTeX: a rational, or a quadratic root written as the
// quadratic formula with its sign.
export function exactSolutionLatex(solution, latexOf) {
  if (!solution) return "";
  // Solution lists carry each value as { exact, multiplicity }.
  if (solution.exact && typeof solution.exact === "object") return exactSolutionLatex(solution.exact, latexOf);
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

// The topic of an item kind whose screen is a topic investigation, or null
// for the scalar item screen.
const TOPIC_OF_KIND = {
  dataInvestigation: "data",
  probabilityInvestigation: "probability",
  countingInvestigation: "counting",
  integerInvestigation: "numbers",
  sequence: "sequence",
  functionSpec: "function",
  formula: "logic",
};
export function topicOfKind(kind) {
  return TOPIC_OF_KIND[kind] || null;
}

// Which screen the stage shows, first match: a selected construction that
// exists, a connected selection whose scope exists, an active selected proof,
// else the selected (or first) item: connected when it belongs to a group,
// else its topic's screen, else the scalar item screen.
export function stageScreen(part) {
  if (!part) return { kind: "none" };
  const construction = part.geometry?.viewState?.selection?.constructionId;
  if (construction && (part.geometry?.constructions || []).some((c) => c.ref?.constructionId === construction)) {
    return { kind: "topic", topic: "construction" };
  }
  const scope = part.connected?.viewState?.selection?.scopeId;
  if (scope && (part.connected?.groups || []).some((g) => g.ref?.scopeId === scope)) return { kind: "topic", topic: "connected" };
  const logic = part.logic?.viewState?.selection;
  if (logic?.kind === "proof" && logic.proofId) {
    const active = (part.logic?.proofs || []).some((p) => p.proofId === logic.proofId);
    return active ? { kind: "topic", topic: "logic" } : { kind: "proofGone" };
  }
  const items = part.items || [];
  const item = items.find((i) => i.itemId === part.selectedItemId) || items[0] || null;
  if (!item) return { kind: "empty" };
  if (groupOf(part, item.itemId)) return { kind: "topic", topic: "connected", item };
  const topic = topicOfKind(item.kind);
  return topic ? { kind: "topic", topic, item } : { kind: "item", item };
}

function memberId(member) {
  return typeof member === "string" ? member : member?.itemId;
}

// The connected group an item belongs to, if any.
export function groupOf(part, itemId) {
  return (part?.connected?.groups || []).find((g) => (g.members || []).some((m) => memberId(m) === itemId)) || null;
}

// The item bar's choices, grouped: each connected group (its members, then
// its systems), "Constructions", "Arguments" and the independent items.
export function itemBarGroups(part, words) {
  const items = part?.items || [];
  const byId = new Map(items.map((i) => [i.itemId, i]));
  const grouped = new Set();
  const geometric = new Set();
  const groups = [];
  for (const group of part?.connected?.groups || []) {
    const options = [];
    for (const member of group.members || []) {
      const id = memberId(member);
      grouped.add(id);
      const item = byId.get(id);
      options.push({ value: `item:${id}`, label: shortText(itemLabel(item?.authoredText ?? id), 60) });
    }
    const systems = (part.connected?.systems || []).filter((s) => (s.scope?.scopeId ?? s.scope) === group.ref?.scopeId);
    systems.forEach((system, n) => {
      const unknowns = (system.unknowns || []).map((u) => String(u).split(":").pop()).join(", ");
      options.push({ value: `system:${group.ref?.scopeId}:${system.systemId}`, label: words.system(n + 1, unknowns) });
    });
    // A group with nothing to choose in it (a construction's, whose
    // objects are chosen as the construction) has no header of its own.
    if (options.length) groups.push({ label: group.title || "", options });
  }
  const constructions = part?.geometry?.constructions || [];
  for (const c of constructions) for (const m of c.members || []) geometric.add(memberId(m));
  if (constructions.length) {
    groups.push({ label: words.constructions, options: constructions.map((c) => ({ value: `construction:${c.ref?.constructionId}`, label: c.title || "" })) });
  }
  const proofs = part?.logic?.proofs || [];
  if (proofs.length) groups.push({ label: words.arguments, options: proofs.map((p) => ({ value: `proof:${p.proofId}`, label: p.title || "" })) });
  const independent = items.filter((i) => !grouped.has(i.itemId) && !geometric.has(i.itemId));
  if (independent.length) groups.push({ label: words.independent, options: independent.map((i) => ({ value: `item:${i.itemId}`, label: shortText(itemLabel(i.authoredText), 60) })) });
  return groups;
}

// The selector's value for the current selection.
export function itemBarValue(part) {
  const construction = part?.geometry?.viewState?.selection?.constructionId;
  if (construction) return `construction:${construction}`;
  const connected = part?.connected?.viewState?.selection;
  if (connected?.systemId) return `system:${connected.scopeId}:${connected.systemId}`;
  if (connected?.itemId) return `item:${connected.itemId}`;
  const logic = part?.logic?.viewState?.selection;
  if (logic?.kind === "proof" && logic.proofId) return `proof:${logic.proofId}`;
  const selected = part?.selectedItemId || part?.items?.[0]?.itemId;
  return selected ? `item:${selected}` : "";
}

// The commands a choice in the item bar sends, in order: a geometry
// selection is cleared first, then the choice is selected where it lives.
// Selections that are already empty are not cleared again.
export function itemBarCommands(value, part) {
  const [kind, first, second] = String(value).split(":");
  const commands = [];
  const geometry = Boolean(part?.geometry?.viewState?.selection);
  const algebra = Boolean(part?.connected?.viewState?.selection);
  if (geometry && kind !== "construction") commands.push(["set_geometry_view", { selection: null }]);
  if (kind === "construction") {
    if (algebra) commands.push(["set_algebra_view", { selection: null }]);
    commands.push(["set_geometry_view", { selection: { constructionId: first } }]);
  } else if (kind === "system") {
    commands.push(["set_algebra_view", { selection: { scopeId: first, systemId: second } }]);
  } else if (kind === "proof") {
    if (algebra) commands.push(["set_algebra_view", { selection: null }]);
    commands.push(["set_logic_view", { selection: { kind: "proof", proofId: first } }]);
  } else if (kind === "item") {
    const group = groupOf(part, first);
    if (group) commands.push(["set_algebra_view", { selection: { scopeId: group.ref?.scopeId, itemId: first } }]);
    else commands.push(["set_math_view", { selectedItemId: first }]);
  }
  return commands;
}

// The first assignment target of item `index`: the first batch item, or for
// the first item the selected saved item with a context (else the first).
export function defaultAssignment(index, savedItems, selectedItemId) {
  if (index > 0) return { forIndex: 0 };
  const candidates = (savedItems || []).filter((s) => s.contextVersionId);
  const chosen = candidates.find((s) => s.itemId === selectedItemId) || candidates[0];
  return chosen ? { forItem: { itemId: chosen.itemId, versionId: chosen.versionId } } : { forIndex: 0 };
}

// "g(t) = t + 1" read as a function: its name, argument and expression
// (defaults "f" and "x"; the expression after "=" or ":=", to the end of its
// line). Lines after a definition that give a name its value ("c = 3") are
// its given values.
const GIVEN_LINE = /^[A-Za-z][A-Za-z0-9_]*\s*=\s*[^=<>≤≥]+$/;
export function functionFields(text) {
  const [first, ...rest] = String(text ?? "").trim().split(/\r?\n/);
  const match = /^\s*([A-Za-z][A-Za-z0-9_]*)\s*\(\s*([A-Za-z][A-Za-z0-9_]*)\s*\)\s*:?=\s*(.*)$/.exec(first);
  if (match) {
    const fields = { name: match[1], argument: match[2], expression: match[3].trim() };
    const givens = rest.map((line) => line.trim()).filter(Boolean);
    if (givens.length && givens.every((line) => GIVEN_LINE.test(line))) fields.givens = givens.join("\n");
    return fields;
  }
  const value = String(text ?? "").trim();
  // "y = 3x" names the value of a function; a bare expression is its rule.
  // Any other relation (an equation such as "2(x + 3) = 14", an inequality)
  // is not a function: the field starts empty.
  const assigned = /^\s*[A-Za-z]\s*:?=\s*([^=<>≤≥]*)$/.exec(value);
  if (assigned) return { name: "f", argument: "x", expression: assigned[1].trim() };
  return { name: "f", argument: "x", expression: /[=<>≤≥]/.test(value) ? "" : value };
}

// The saved scroll position of an item's view, or 0.
export function savedScroll(part, itemId) {
  const line = part?.viewState?.items?.[itemId];
  const value = line?.scrollTop ?? (part?.selectedItemId === itemId ? part?.itemView?.scrollTop : undefined);
  return Number.isFinite(value) && value > 0 ? value : 0;
}

// A solutions value as LaTeX: its target as an element of ℝ or ℂ for all
// numbers, of ∅ for none, or of the set of its exact solutions.
export function solutionSetLatex(value, latexOf) {
  const target = String(value?.targetSymbolId ?? "x").split(":").pop();
  let set;
  if (value?.set === "all") set = value.domain === "complex" ? "\\mathbb{C}" : "\\mathbb{R}";
  else if (value?.set === "empty") set = "\\varnothing";
  else set = `\\left\\{${(value?.values || []).map((v) => exactSolutionLatex(v, latexOf)).join(",\\; ")}\\right\\}`;
  return `${target} \\in ${set}`;
}

// ---- function notation as the learner reads it ------------------------------

// The engine's LaTeX keeps the shape of its trees: a subtracted term is an
// added negation ("x + -\left(1\right)"), a sum or a product stands in its own
// brackets ("\left(3\cdot n + -\left(2\right)\right)"), a polynomial's
// monomials come lowest power first with every coefficient and exponent
// ("-2+3\,n^{1}"). Shown, a formula reads as the learner writes it: "3n - 2",
// "x^{2} - 4x + c". The engine's text is kept as it is; only its display is
// written here, once, for every screen that shows one.
const RELATIONS = new Set(["=", "<", ">", ",", ";", "&", ":", "\\\\", "\\le", "\\ge", "\\leq", "\\geq", "\\ne", "\\neq", "\\in", "\\notin", "\\quad", "\\qquad", "\\;", "\\colon", "\\coloneqq", "\\approx", "\\equiv", "\\to", "\\mapsto", "\\mid", "\\cup", "\\cap", "\\setminus", "\\pm", "\\mp", "\\lt", "\\gt", "\\iff", "\\implies", "\\Rightarrow", "\\Leftrightarrow", "\\leftrightarrow", "\\subseteq", "\\times", "\\div", "\\ldots", "\\dots", "\\cdots"]);
const ARROWS = [
  ["<->", "\\leftrightarrow"],
  ["<=>", "\\Leftrightarrow"],
  ["->", "\\to"],
  ["=>", "\\Rightarrow"],
];
const VERBATIM = new Set(["\\text", "\\operatorname", "\\mathrm", "\\mathbb", "\\textrm", "\\mathit", "\\mathbf", "\\textbf"]);

// Tokens of a LaTeX text, "\left( … \right)" and "{ … }" held as groups,
// each marked with whether white space stood before it; null for a text whose
// brackets do not pair.
function latexTokens(text) {
  let at = 0;
  const level = (closer) => {
    const out = [];
    let space = false;
    const push = (token) => {
      out.push({ ...token, space });
      space = false;
    };
    while (at < text.length) {
      const c = text[at];
      if (/\s/.test(c)) {
        space = true;
        at += 1;
        continue;
      }
      if (c === "}") {
        if (closer !== "}") return null;
        at += 1;
        return out;
      }
      if (c === "{" && VERBATIM.has(out[out.length - 1]?.text)) {
        // A text or a name inside braces is written as it stands.
        let depth = 0;
        let end = at;
        for (; end < text.length; end += 1) {
          if (text[end] === "{") depth += 1;
          else if (text[end] === "}" && --depth === 0) break;
        }
        if (end >= text.length) return null;
        push({ kind: "brace", raw: text.slice(at + 1, end) });
        at = end + 1;
        continue;
      }
      if (c === "{") {
        at += 1;
        const before = space;
        const inner = level("}");
        if (!inner) return null;
        space = before;
        push({ kind: "brace", inner });
        continue;
      }
      if (c === "\\") {
        const name = /^\\([A-Za-z]+|.)/.exec(text.slice(at))?.[0] ?? "\\";
        at += name.length;
        if (name === "\\left" || name === "\\right") {
          const bracket = text[at] === "\\" ? text.slice(at, at + 2) : text[at] ?? "";
          at += bracket.length;
          if (name === "\\right") {
            if (closer !== "\\right") return null;
            return { inner: out, close: bracket };
          }
          const before = space;
          const inside = level("\\right");
          if (!inside || Array.isArray(inside)) return null;
          space = before;
          push({ kind: "group", open: bracket, close: inside.close, inner: inside.inner });
          continue;
        }
        push({ kind: "cmd", text: name });
        continue;
      }
      // An arrow typed as two or three signs ("P -> Q", "A <=> B") is the
      // arrow, not a minus and a "greater than".
      const arrow = ARROWS.find(([typed]) => text.startsWith(typed, at));
      if (arrow) {
        push({ kind: "cmd", text: arrow[1] });
        at += arrow[0].length;
        continue;
      }
      const number = /^[0-9]+(?:\.[0-9]+)?/.exec(text.slice(at));
      if (number) {
        push({ kind: "number", text: number[0] });
        at += number[0].length;
        continue;
      }
      push({ kind: /[A-Za-z]/.test(c) ? "letter" : "char", text: c });
      at += 1;
    }
    return closer ? null : out;
  };
  const tokens = level(null);
  return Array.isArray(tokens) ? tokens : null;
}

const isSign = (t) => t?.kind === "char" && (t.text === "+" || t.text === "-");
const isRelation = (t) => (t?.kind === "char" || t?.kind === "cmd") && RELATIONS.has(t.text);
const isCdot = (t) => t?.kind === "cmd" && t.text === "\\cdot";
const isThin = (t) => t?.kind === "cmd" && t.text === "\\,";
const isParen = (t) => t?.kind === "group" && t.open === "(" && t.close === ")";
const isOne = (tokens) => tokens.length === 1 && tokens[0].kind === "number" && tokens[0].text === "1";
const spaced = (tokens, space) => (tokens.length ? [{ ...tokens[0], space }, ...tokens.slice(1)] : tokens);

// The terms of a sum, each { negative, tokens, sign } (sign: the first sign
// token written before it); null when a sign stands where no term follows.
function termsOf(tokens) {
  const terms = [];
  let negative = false;
  let sign = null;
  let folded = false;
  let current = [];
  for (let i = 0; i < tokens.length; i += 1) {
    const t = tokens[i];
    // A sign after a power's or a subscript's mark, or after "\cdot",
    // belongs to what follows it.
    const before = tokens[i - 1];
    const attached = i > 0 && ((before.kind === "char" && (before.text === "^" || before.text === "_")) || isCdot(before));
    if (isSign(t) && !attached) {
      if (current.length) {
        terms.push({ negative, tokens: current, sign, folded });
        current = [];
        negative = false;
        sign = null;
        folded = false;
      }
      if (sign) folded = true;
      sign ??= t;
      if (t.text === "-") negative = !negative;
    } else current.push(t);
  }
  if (!current.length) return null;
  terms.push({ negative, tokens: current, sign, folded });
  return terms;
}

// The factors of a term split at "\cdot", with the marks between them.
function factorsOf(tokens) {
  const factors = [[]];
  const marks = [];
  for (const t of tokens) {
    if (isCdot(t)) {
      factors.push([]);
      marks.push(t);
    } else factors[factors.length - 1].push(t);
  }
  return factors.some((f) => !f.length) ? null : { factors, marks };
}

// An atom: one number, one letter or one symbol such as \pi, unsigned.
const isAtom = (terms) => terms?.length === 1 && !terms[0].negative && terms[0].tokens.length === 1 && ["number", "letter", "cmd"].includes(terms[0].tokens[0].kind) && !isRelation(terms[0].tokens[0]);

const tidyInner = (t) => (t.kind === "brace" && t.raw === undefined ? { ...t, inner: tidySegments(t.inner) } : t.kind === "group" ? { ...t, inner: tidySegments(t.inner) } : t);

// One factor's tokens tidied: what braces and brackets hold, the power 1 left
// out, and a power's base bracketed only when it is more than one letter or
// number. A call's arguments keep their brackets.
function tidyFactor(factor) {
  const out = [];
  for (let i = 0; i < factor.length; i += 1) {
    const t = factor[i];
    const next = factor[i + 1];
    const follows = factor[i - 1];
    if (t.kind === "char" && t.text === "^" && next?.kind === "brace" && isOne(tidySegments(next.inner))) {
      i += 1;
      continue;
    }
    const tidied = tidyInner(t);
    if (t.kind === "group") {
      const called = follows && (follows.kind === "letter" || follows.kind === "brace" || (follows.kind === "cmd" && !isRelation(follows)) || follows.kind === "group");
      const base = next?.kind === "char" && next.text === "^";
      if (isParen(t) && base && !called && isAtom(termsOf(tidied.inner))) {
        out.push(...spaced(tidied.inner, t.space));
        continue;
      }
    }
    out.push(tidied);
  }
  return out;
}

// A monomial of the engine's polynomials: a coefficient, then "\," and a
// variable with its power, as many as it has; its degree, or null.
function monomialDegree(tokens) {
  let i = 0;
  if (tokens[i]?.kind === "number") i += 1;
  else if (tokens[i]?.kind === "cmd" && tokens[i].text === "\\frac" && tokens[i + 1]?.kind === "brace" && tokens[i + 2]?.kind === "brace") i += 3;
  else return null;
  let degree = 0;
  while (i < tokens.length) {
    if (!isThin(tokens[i])) return null;
    i += 1;
    if (tokens[i]?.kind === "letter" && tokens[i + 1]?.kind === "char" && tokens[i + 1].text === "_" && tokens[i + 2]?.kind === "brace") i += 3;
    else if (tokens[i]?.kind === "letter" || tokens[i]?.kind === "group") i += 1;
    else return null;
    // The power 1 is already left out.
    if (tokens[i]?.kind !== "char" || tokens[i].text !== "^") {
      degree += 1;
      continue;
    }
    const power = tokens[i + 1]?.kind === "brace" ? tokens[i + 1].inner : [];
    if (power.length !== 1 || power[0].kind !== "number") return null;
    degree += Number(power[0].text);
    i += 2;
  }
  return degree;
}

// "\frac{p}{q}" of two plain numbers, as one factor's tokens.
function isNumberFraction(tokens) {
  const plain = (t) => t?.kind === "brace" && t.inner?.length === 1 && t.inner[0].kind === "number";
  return tokens.length === 3 && tokens[0].kind === "cmd" && tokens[0].text === "\\frac" && plain(tokens[1]) && plain(tokens[2]);
}

// One term written: its factors tidied, a number before a letter or a
// bracket joined to it ("3n", "2(x + 1)"), a bracketed term standing as a
// factor opened ("(4 \cdot x)" is 4x), and a bracketed sum or term that is
// the whole term opened into the sum around it.
function tidyTerm(given) {
  // "+ -(4)" is the engine's, written with plain brackets around a lone
  // number or letter: it is "- 4". Brackets the learner typed stay.
  const bare = given.folded && given.tokens.length === 3 && given.tokens[0].text === "(" && given.tokens[2].text === ")" && ["number", "letter", "cmd"].includes(given.tokens[1].kind) && !isRelation(given.tokens[1]);
  const term = bare ? { ...given, tokens: spaced([given.tokens[1]], given.tokens[0].space) } : given;
  const split = factorsOf(term.tokens);
  if (!split) return [{ ...term, tokens: term.tokens.map(tidyInner) }];
  const tidied = split.factors.map(tidyFactor);
  if (tidied.length === 1 && tidied[0].length === 1 && isParen(tidied[0][0])) {
    const inner = termsOf(tidied[0][0].inner);
    const plain = inner && !inner.some((t) => t.tokens.some(isRelation));
    // "+ (a + b)" is "+ a + b"; "- (b)" is "- b"; "- (a + b)" and "- (-b)" keep theirs.
    if (plain && (!term.negative || (inner.length === 1 && !inner[0].negative))) {
      return inner.map((t, k) => ({ negative: t.negative !== term.negative, tokens: k ? t.tokens : spaced(t.tokens, tidied[0][0].space), sign: k ? t.sign : (term.sign ?? t.sign) }));
    }
  }
  const tokens = [];
  tidied.forEach((factor, k) => {
    let written = factor;
    // A bracketed term that is a factor needs its brackets only for a sign
    // or a sum.
    if (factor.length === 1 && isParen(factor[0]) && k === 0) {
      const inner = termsOf(factor[0].inner);
      if (inner?.length === 1 && !inner[0].negative && !inner[0].tokens.some(isRelation)) written = spaced(inner[0].tokens, factor[0].space);
    }
    if (k > 0) {
      const left = tidied[k - 1];
      const last = left[left.length - 1];
      const first = written[0];
      // A number, or a fraction of two numbers ("\frac{1}{2} \cdot x" is ½x).
      const numeric = (left.length === 1 && last.kind === "number") || isNumberFraction(left);
      const joins = numeric && (first.kind === "letter" || isParen(first) || (first.kind === "cmd" && first.text !== "\\frac" && !isRelation(first)));
      if (joins) {
        written = spaced(written, false);
        // A coefficient of 1 goes: "1 \cdot x" is x (and "-1 \cdot x", -x).
        if (k === 1 && last.kind === "number" && last.text === "1" && tokens.length === 1 && !isParen(first)) tokens.pop();
      } else tokens.push(split.marks[k - 1]);
    }
    tokens.push(...written);
  });
  return [{ ...term, tokens }];
}

// A sum between relations written as the learner would: its terms opened,
// their signs folded, a polynomial's highest power first.
function tidySum(tokens) {
  if (!tokens.length) return tokens;
  const terms = termsOf(tokens);
  if (!terms) return tokens.map(tidyInner);
  let written = terms.flatMap(tidyTerm);
  const degrees = written.map((t) => monomialDegree(t.tokens));
  if (written.length > 1 && degrees.every((d) => d !== null) && written.some((t) => t.tokens.some(isThin))) {
    written = written.map((t, k) => ({ t, d: degrees[k], k })).sort((a, b) => b.d - a.d || a.k - b.k).map((e) => e.t);
  }
  // A coefficient and its variable: "3\,n" is 3n, "1\,n" is n. The mark
  // between them is dropped only now, once the order has been read from it.
  written = written.map((t) => {
    const out = [];
    for (const [i, token] of t.tokens.entries()) {
      if (isThin(token) && (t.tokens[i - 1]?.kind === "number" || t.tokens[i - 1]?.kind === "brace")) {
        if (i === 1 && t.tokens[0].kind === "number" && t.tokens[0].text === "1") out.pop();
        continue;
      }
      out.push(token);
    }
    return { ...t, tokens: out.length ? out : t.tokens };
  });
  // The sign keeps the spacing written around the first sign it replaces.
  const leading = isSign(tokens[0]) ? tokens[0] : null;
  const anySpace = terms.some((t) => t.sign && t.sign !== leading && t.sign.space);
  const out = [];
  written.forEach((t, k) => {
    if (k > 0 || t.negative) {
      const space = k > 0 && (t.sign && t.sign !== leading ? t.sign.space : anySpace);
      out.push({ kind: "char", text: t.negative ? "-" : "+", space: k > 0 ? space : (t.sign?.space ?? tokens[0].space) });
      out.push(...spaced(t.tokens, k > 0 && space));
    } else out.push(...spaced(t.tokens, tokens[0].space));
  });
  return out;
}

function tidySegments(tokens) {
  const out = [];
  let segment = [];
  for (const t of tokens) {
    if (isRelation(t)) {
      out.push(...tidySum(segment), t);
      segment = [];
    } else segment.push(t);
  }
  out.push(...tidySum(segment));
  return out;
}

function writeTokens(tokens) {
  let out = "";
  for (const t of tokens) {
    let piece;
    if (t.kind === "brace") piece = `{${t.raw ?? writeTokens(t.inner)}}`;
    else if (t.kind === "group") piece = `\\left${t.open}${writeTokens(t.inner)}\\right${t.close}`;
    else piece = t.text;
    if (t.space && out) out += " ";
    // A command's name ends where a letter or a digit would lengthen it.
    else if (/\\[A-Za-z]+$/.test(out) && /^[A-Za-z0-9]/.test(piece)) out += " ";
    out += piece;
  }
  return out;
}

// The first writing: a lone term subtracted loses its brackets, "+ -" is "-".
const ATOM = String.raw`(?:[A-Za-z0-9.]+|\\pi|\\frac\{[^{}]*\}\{[^{}]*\})`;
function signsTidied(latex) {
  const simple = new RegExp(String.raw`-(\s*)\\left\((${ATOM})\\right\)`, "g");
  const bare = new RegExp(String.raw`\+\s*-(\s*)\((${ATOM})\)`, "g");
  let out = latex.replace(simple, "-$1$2").replace(bare, "- $2").replace(/\+\s*-\s*/g, "- ");
  for (const [typed, arrow] of ARROWS) out = out.split(typed).join(`${arrow} `);
  return out;
}

export function tidyLatex(latex) {
  const text = String(latex ?? "");
  const tokens = latexTokens(text);
  // A text the reader cannot pair is shown with only its signs mended.
  return tokens ? writeTokens(tidySegments(tokens)) : signsTidied(text);
}

// An engine's form as a screen draws it: tidied, and in the notebook's
// notation ("\sin 30^\circ", "\gcd", "2.5" in English; "sen", "mdc", "2,5"
// in Portuguese). Every screen of the notebook draws the engine's LaTeX
// through here.
export function formLatex(latex, row = notebookNotation()) {
  return rowLatex(tidyLatex(latex), row);
}

// A line the learner typed, read as the review reads it and drawn as a form:
// "x != 2" is x ≠ 2, "x = 2 +- 1" is x = 2 ± 1, "y = tan x" is y = tan x
// (never the letters run together). The review reads a typed "&" as the
// conjunction and "~" as the negation; they are drawn so rather than as an
// alignment marker and a space that vanish.
export function typedLineLatex(line, row = notebookNotation()) {
  return toLatex(String(line ?? "").replace(/(?<!\\)&/g, " ∧ ").replace(/(?<!\\)~/g, " \\neg "), row);
}

// What the learner typed, its lines drawn apart.
export function typedLatex(text, row = notebookNotation()) {
  return String(text ?? "")
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter(Boolean)
    .map((line) => typedLineLatex(line, row))
    .join("\\quad ");
}

// A heading's or a card's formula: the engine's form when it gave one, else
// the learner's text, read as typed (a text of the engine, with its
// commands, is drawn as the engine's). The engine writes an angle outside a
// sine or a cosine as its number ("x = 30°" as x = 30): a line typed with a
// degree sign its form lost is drawn as typed.
export function itemLatex(notation, authored, row = notebookNotation()) {
  const lost = /[°º]/u.test(String(authored ?? "")) && !String(notation ?? "").includes("\\circ");
  if (notation && !lost) return formLatex(notation, row);
  const text = String(authored ?? "");
  return text.includes("\\") ? formLatex(text, row) : typedLatex(text, row);
}

// The text inside the braces that open at `at` (at the "{"), and where it ends.
function braced(text, at) {
  let depth = 0;
  for (let i = at; i < text.length; i += 1) {
    if (text[i] === "{") depth += 1;
    else if (text[i] === "}") {
      depth -= 1;
      if (depth === 0) return { inner: text.slice(at + 1, i), end: i + 1 };
    }
  }
  return { inner: text.slice(at + 1), end: text.length };
}

const SYMBOLS = { "\\cdot": "·", "\\pi": "π", "\\in": " ∈ ", "\\infty": "∞", "\\cup": " ∪ ", "\\setminus": " ∖ ", "\\varnothing": "∅", "\\le": " ≤ ", "\\ge": " ≥ ", "\\quad": "  ", "\\;": " ", "\\,": " ", "\\!": "" };
const NAMED_COMMANDS = new Set(["\\sin", "\\cos", "\\tan", "\\cot", "\\sec", "\\csc", "\\arcsin", "\\arccos", "\\arctan", "\\log", "\\ln", "\\exp", "\\gcd"]);
const SETS = { R: "ℝ", Z: "ℤ", N: "ℕ", Q: "ℚ", C: "ℂ" };
const grouped = (text) => (/^[A-Za-z0-9.π]+$/.test(text) ? text : `(${text})`);

// A formula of the engine as plain text, for places that cannot typeset (the
// options of a list): f(x) = (x − 1)/(x + 2).
export function latexPlain(latex, row = notebookNotation()) {
  return rowText(plainOf(latex), row);
}

function plainOf(latex) {
  const text = tidyLatex(latex);
  let out = "";
  for (let i = 0; i < text.length; ) {
    if (text[i] !== "\\") {
      if (text[i] === "^" && text[i + 1] === "{") {
        const { inner, end } = braced(text, i + 1);
        out += `^${grouped(plainOf(inner))}`;
        i = end;
      } else if (text[i] === "{" || text[i] === "}") {
        i += 1;
      } else {
        out += text[i] === "-" ? "−" : text[i];
        i += 1;
      }
      continue;
    }
    const name = /^\\([A-Za-z]+|.)/.exec(text.slice(i))[0];
    i += name.length;
    if (name === "\\frac" && text[i] === "{") {
      const top = braced(text, i);
      const bottom = text[top.end] === "{" ? braced(text, top.end) : { inner: "", end: top.end };
      const fraction = `${grouped(plainOf(top.inner))}/${grouped(plainOf(bottom.inner))}`;
      // A fraction standing as a coefficient keeps its brackets in plain
      // text: (1/2)x, not 1/2x.
      out += /^[A-Za-z(\\]/.test(text.slice(bottom.end)) ? `(${fraction})` : fraction;
      i = bottom.end;
    } else if (name === "\\sqrt" && text[i] === "{") {
      const { inner, end } = braced(text, i);
      out += `√${grouped(plainOf(inner))}`;
      i = end;
    } else if ((name === "\\operatorname" || name === "\\text" || name === "\\mathrm") && text[i] === "{") {
      const { inner, end } = braced(text, i);
      out += inner;
      i = end;
    } else if (name === "\\mathbb" && text[i] === "{") {
      const { inner, end } = braced(text, i);
      out += SETS[inner] ?? inner;
      i = end;
    } else if (name === "\\left" || name === "\\right") {
      // The bracket that follows stands for itself ("." for none).
      if (text[i] === ".") i += 1;
      else if (text[i] === "\\" && (text[i + 1] === "{" || text[i + 1] === "}")) i += 1;
    } else if (name === "\\{" || name === "\\}") {
      out += name[1];
    } else if (NAMED_COMMANDS.has(name)) {
      // A function KaTeX names by a command of its own ("\sin") is its name.
      out += /^(?!\\left)[A-Za-z0-9\\]/.test(text.slice(i).trimStart()) ? `${name.slice(1)} ` : name.slice(1);
    } else {
      out += SYMBOLS[name] ?? "";
    }
  }
  return out.replace(/ {2,}/g, " ").trim();
}

// The label of an item in a list: its authored text, with the keyboard's
// signs as the review reads them ("x != 2" is "x ≠ 2", a minus "−"), or a
// formula of the engine (a function's definition) written out as plain text.
// A list's entry is one line, so the lines of an item written on several
// ("a = 84", "b = 126") stand apart as the item's heading parts them: by the
// notebook's list separator ("a = 84, b = 126" in English, "a = 84; b = 126"
// where the decimal mark is a comma).
export function itemLabel(text, row = notebookNotation()) {
  const lines = String(text ?? "")
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter(Boolean);
  const value = lines.join(listSeparator(row));
  if (value.includes("\\")) return latexPlain(lines.join("; "), row);
  return keyboardSigns(value).replace(/(?<![<-])-(?![->])/g, "−");
}
