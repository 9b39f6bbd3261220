// The shared logic of the proof screens: formulas as LaTeX, the numbered
// lines of a proof's nested scopes, the line editor's draft turned into an
// edit action, truth-table rows, finite interpretations typed as text, and
// the symbols a reading proposes. Pure; LogicScreen.jsx and LogicReview.jsx
// use it.

export const PROFILE = "logic-classical-v1";
export const FAMILY = "logic-v1";

// ---- formulas ----

const BINARY = { and: "\\land", or: "\\lor", implies: "\\to", iff: "\\leftrightarrow" };

// A name as LaTeX text: letters and digits kept, an underscore's tail as a
// subscript ("x_1" is x₁).
function nameLatex(name) {
  const text = String(name ?? "?");
  const [head, ...tail] = text.split("_");
  const safe = (part) => part.replace(/[^A-Za-z0-9]/g, "");
  const base = safe(head) || "?";
  const shown = base.length > 1 ? `\\mathrm{${base}}` : base;
  return tail.length ? `${shown}_{${safe(tail.join(""))}}` : shown;
}

// `names` resolves symbols, parameters and bound variables: { symbols: id ->
// name, parameters: id -> name }; binders are named by the quantifiers met on
// the way down.
export function termLatex(term, names, bound = new Map()) {
  if (!term || typeof term !== "object") return "?";
  if (term.kind === "variable") return nameLatex(bound.get(term.id) ?? names.parameters?.[term.id] ?? "x");
  if (term.kind === "parameter") return nameLatex(names.parameters?.[term.id] ?? "a");
  if (term.kind === "constant") return nameLatex(names.symbols?.[term.symbolId]);
  if (term.kind === "apply") {
    const args = (term.arguments || []).map((t) => termLatex(t, names, bound)).join(", ");
    return `${nameLatex(names.symbols?.[term.symbolId])}(${args})`;
  }
  return "?";
}

function needsBrackets(formula) {
  return Boolean(formula && BINARY[formula.kind]);
}

export function formulaLatex(formula, names, bound = new Map()) {
  if (!formula || typeof formula !== "object") return "?";
  const sub = (f) => formulaLatex(f, names, bound);
  const wrapped = (f) => (needsBrackets(f) ? `(${sub(f)})` : sub(f));
  switch (formula.kind) {
    case "predicate": {
      const name = nameLatex(names.symbols?.[formula.symbolId]);
      const args = (formula.arguments || []).map((t) => termLatex(t, names, bound));
      return args.length ? `${name}(${args.join(", ")})` : name;
    }
    case "equal":
      return `${termLatex(formula.left, names, bound)} = ${termLatex(formula.right, names, bound)}`;
    case "truth":
      return "\\top";
    case "falsity":
      return "\\bot";
    case "not":
      return `\\lnot ${wrapped(formula.body)}`;
    case "and":
    case "or":
    case "implies":
    case "iff":
      return `${wrapped(formula.left)} ${BINARY[formula.kind]} ${wrapped(formula.right)}`;
    case "forall":
    case "exists": {
      const inner = new Map(bound);
      inner.set(formula.binderId, formula.displayName || "x");
      const sign = formula.kind === "forall" ? "\\forall" : "\\exists";
      return `${sign} ${nameLatex(formula.displayName || "x")}\\, ${formulaLatex(formula.body, names, inner)}`;
    }
    default:
      return "?";
  }
}

// The formula of an item record (its meaning), or null.
export function itemFormula(item) {
  const payload = item?.meaning?.payload;
  return payload?.kind === "formula" ? payload.formula : null;
}

// Symbol and parameter names of a proof record.
export function namesOf(record) {
  const symbols = {};
  for (const s of record?.context?.signature || []) symbols[s.id] = s.name;
  const parameters = {};
  const visit = (block) => {
    if (!block || typeof block !== "object") return;
    if (block.parameter?.id) parameters[block.parameter.id] = block.parameter.displayName;
    for (const entry of block.entries || []) if (typeof entry === "object") visit(entry);
  };
  visit(record?.proof?.root);
  return { symbols, parameters };
}

// ---- the proof's scopes and lines ----

const refKey = (ref) => ref?.versionId ?? "";

// The proof as rows in reading order: each scope opens with a row of its own
// and every line gets its number (premises are cited, not numbered).
// Answers { rows, lines: Map stepId -> line, blocks: Map blockId -> block }.
export function proofRows(record) {
  const items = new Map((record?.items || []).map((i) => [i.id, i]));
  const steps = new Map((record?.steps || []).map((s) => [s.id, s]));
  const rows = [];
  const lines = new Map();
  const blocks = new Map();
  let number = 0;
  const walk = (block, depth, parentId) => {
    const entries = block.entries || [];
    const assumption = block.assumption ? items.get(refKey(block.assumption)) ?? null : null;
    const info = { id: block.id, kind: block.kind, depth, parentId, assumption, parameter: block.parameter ?? null, entryIds: entries.map((e) => (typeof e === "string" ? e : e.id)) };
    blocks.set(block.id, info);
    if (block.kind !== "root") rows.push({ type: "scope", block: info });
    if (!entries.length) rows.push({ type: "empty", block: info, depth: block.kind === "root" ? depth : depth + 1 });
    entries.forEach((entry, index) => {
      if (typeof entry === "string") {
        const step = steps.get(entry) ?? null;
        number += 1;
        const line = { stepId: entry, number, step, blockId: block.id, depth: block.kind === "root" ? depth : depth + 1, index, count: entries.length, row: rows.length, item: step ? items.get(refKey(step.conclusion?.ref)) ?? null : null };
        lines.set(entry, line);
        rows.push({ type: "line", line });
      } else {
        walk(entry, block.kind === "root" ? depth : depth + 1, block.id);
      }
    });
    info.lastStepId = [...entries].reverse().find((e) => typeof e === "string") ?? null;
    info.endRow = rows.length - 1;
  };
  if (record?.proof?.root) walk(record.proof.root, 0, null);
  return { rows, lines, blocks };
}

// The lines a line in `blockId` may cite: premises, the assumptions of the
// scopes around it, and the lines of those scopes read before it (never
// lines inside a closed child scope). A new line is read at the end of its
// scope; `beforeStepId`, the line being revised, limits to lines before it.
export function citationChoices(record, shape, blockId, beforeStepId = null) {
  const choices = [];
  const items = new Map((record?.items || []).map((i) => [i.id, i]));
  (record?.proof?.premises || []).forEach((ref, i) => {
    choices.push({ key: `premise:${ref.versionId}`, kind: "premise", index: i + 1, citation: { kind: "premise", itemRef: { itemId: ref.itemId, versionId: ref.versionId } }, item: items.get(ref.versionId) ?? null });
  });
  const chain = [];
  for (let id = blockId; id; id = shape.blocks.get(id)?.parentId ?? null) chain.unshift(id);
  const inChain = new Set(chain);
  for (const id of chain) {
    const block = shape.blocks.get(id);
    if (block?.assumption) choices.push({ key: `assumption:${id}`, kind: "assumption", citation: { kind: "assumption", blockId: id }, item: block.assumption });
  }
  for (const [stepId, line] of shape.lines) {
    if (!inChain.has(line.blockId)) continue;
    // A new line goes at the end of its scope: lines read after that point
    // (later lines of an enclosing scope) come after it.
    const before = beforeStepId ? shape.lines.get(beforeStepId) : null;
    if (before ? line.number >= before.number : line.row > (shape.blocks.get(blockId)?.endRow ?? Infinity)) continue;
    choices.push({ key: `step:${stepId}`, kind: "step", number: line.number, citation: { kind: "step", stepId }, item: line.item });
  }
  return choices;
}

// The closed child scopes of `blockId` with their last line, which a rule's
// subproof slots may name.
export function subproofChoices(shape, blockId) {
  const choices = [];
  for (const block of shape.blocks.values()) {
    if (block.parentId !== blockId || !block.lastStepId) continue;
    const last = shape.lines.get(block.lastStepId);
    choices.push({ key: `${block.id}:${block.lastStepId}`, block, line: last, subproof: { blockId: block.id, conclusionStepId: block.lastStepId } });
  }
  return choices;
}

// The key of a stored citation, as citationChoices names it.
export function citationKey(citation) {
  if (!citation || typeof citation !== "object") return "";
  if (citation.kind === "premise") return `premise:${citation.itemRef?.versionId ?? ""}`;
  if (citation.kind === "assumption") return `assumption:${citation.blockId ?? ""}`;
  if (citation.kind === "step") return `step:${citation.stepId ?? ""}`;
  return "";
}

// "0; 1.0" -> [[0], [1, 0]]; null when a path is not numbers joined by dots.
export function parseOccurrences(text) {
  const parts = String(text ?? "")
    .split(";")
    .map((p) => p.trim())
    .filter(Boolean);
  const paths = [];
  for (const part of parts) {
    if (!/^[0-9]+(\s*\.\s*[0-9]+)*$/.test(part)) return null;
    paths.push(part.split(".").map((n) => Number(n.trim())));
  }
  return paths;
}

// A term as the learner typed it: JSON when it reads as a JSON object, else
// the text, which the service reads against the signature.
export function termArgument(text) {
  const value = String(text ?? "").trim();
  if (value.startsWith("{")) {
    try {
      const parsed = JSON.parse(value);
      if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) return parsed;
    } catch {
      // Sent as text.
    }
  }
  return value;
}

export const emptyDraft = (blockId, rule = "") => ({ blockId, conclusion: "", rule, citations: [], subproofs: [], term: "", parameterId: "", direction: "forward", occurrences: "", revising: null });

// The edit action of a line draft, or { error } naming what is missing: a rule
// the proof does not offer is refused; citations and subproofs beyond the
// rule's count are left out, and only the arguments the rule requires go.
export function lineAction(draft, rules) {
  const rule = (rules || []).find((r) => r.id === draft.rule);
  if (!rule) return { error: "unsupportedRule" };
  const required = new Set(rule.arguments?.required || []);
  const action = {
    kind: draft.revising ? "reviseLine" : "appendLine",
    ...(draft.revising ? { stepId: draft.revising } : {}),
    blockId: draft.blockId,
    conclusion: String(draft.conclusion ?? "").trim(),
    rule: { profile: PROFILE, id: rule.id, version: rule.version ?? 1 },
    citations: (draft.citations || []).slice(0, rule.citations ?? 0).filter(Boolean),
    subproofs: (draft.subproofs || []).slice(0, rule.subproofs ?? 0).filter(Boolean),
  };
  const args = {};
  if (required.has("term")) args.term = termArgument(draft.term);
  if (required.has("parameterId")) args.parameterId = draft.parameterId;
  if (required.has("direction")) args.direction = draft.direction === "reverse" ? "reverse" : "forward";
  if (required.has("occurrences")) {
    const paths = parseOccurrences(draft.occurrences);
    if (!paths) return { error: "occurrences" };
    args.occurrences = paths;
  }
  if (Object.keys(args).length) action.arguments = args;
  return { action };
}

// The status of a check: "complete", "ruleRejected", "progress" or "source".
export function proofStatus(check, dependenciesCurrent = true) {
  if (!dependenciesCurrent) return "source";
  if (!check) return "progress";
  const outcome = check.result?.outcome ?? check.outcome;
  if (outcome === "complete") return "complete";
  if (outcome === "ruleRejected") return "ruleRejected";
  if (outcome === "incomplete" || outcome === "limitExceeded" || outcome === undefined) return "progress";
  return "source";
}

// Each line's check by step id.
export function lineChecks(check) {
  return new Map((check?.result?.lines || []).map((l) => [l.stepId, l]));
}

// A line's outcome word key: "checked", "review" or "unchecked".
export function lineOutcome(lineCheck) {
  if (!lineCheck) return "unchecked";
  return lineCheck.outcome === "established" ? "checked" : "review";
}

// ---- truth tables ----

// Whether row `r` of a column is true: four rows to a hexadecimal digit, row
// 4j + t being bit 2^t of digit j.
export function bitAt(bits, r) {
  const digit = parseInt(String(bits ?? "")[Math.floor(r / 4)] ?? "0", 16);
  return Number.isNaN(digit) ? false : ((digit >> r % 4) & 1) === 1;
}

// Rows `from` to `to` (exclusive) of a table: each { row, values, premises,
// goal } with the atoms first (the first atom the most significant bit).
export function truthRows(table, from, to) {
  const rows = [];
  const count = Number(table?.assignmentCount ?? 0);
  const premises = table?.premiseColumns || [];
  const goal = table?.goalColumn ?? null;
  for (let r = from; r < Math.min(to, count); r += 1) {
    const values = (table.columns || []).map((c) => bitAt(c.bits, r));
    rows.push({ row: r + 1, values, premises: premises.every((p) => values[p]), goal: goal === null ? null : values[goal] });
  }
  return rows;
}

// ---- finite interpretations ----

export const objectName = (i) => `o${i}`;

// "o0,o1; o1,o0" -> [[0, 1], [1, 0]] for a predicate of `arity` over `size`
// objects; null when a tuple does not parse.
export function parseTuples(text, arity, size) {
  const parts = String(text ?? "")
    .split(";")
    .map((p) => p.trim())
    .filter(Boolean);
  const tuples = [];
  const seen = new Set();
  for (const part of parts) {
    const names = part.split(",").map((n) => n.trim());
    if (names.length !== arity) return null;
    const tuple = [];
    for (const name of names) {
      const match = /^o([0-9]+)$/.exec(name);
      if (!match || Number(match[1]) >= size) return null;
      tuple.push(Number(match[1]));
    }
    const key = tuple.join(",");
    if (!seen.has(key)) tuples.push(tuple);
    seen.add(key);
  }
  return tuples;
}

export const tuplesText = (tuples) => (tuples || []).map((t) => t.map(objectName).join(",")).join("; ");

// Every argument tuple of a function of `arity` over `size` objects, first
// argument most significant.
export function argumentTuples(arity, size) {
  let tuples = [[]];
  for (let i = 0; i < arity; i += 1) tuples = tuples.flatMap((t) => Array.from({ length: size }, (_, o) => [...t, o]));
  return tuples;
}

// The editor's state of an interpretation record (or an empty one of `size`).
export function modelFields(signature, interpretation = null, size = 1) {
  const n = interpretation?.domain?.length || size;
  const fields = { size: n, constants: {}, variables: {}, predicates: {}, empty: {}, functions: {} };
  for (const s of signature || []) {
    if (s.role === "constant") fields.constants[s.id] = interpretation?.constants?.[s.id] ?? "";
    else if (s.role === "freeVariable") fields.variables[s.id] = interpretation?.variables?.[s.id] ?? "";
    else if (s.role === "function") fields.functions[s.id] = interpretation?.functions?.[s.id] ? [...interpretation.functions[s.id]] : [];
    else if (s.role === "predicate") {
      const ext = interpretation?.predicates?.[s.id];
      if (s.arity === 0) fields.predicates[s.id] = ext ? (ext.length ? "true" : "false") : "";
      else {
        fields.predicates[s.id] = ext ? tuplesText(ext) : "";
        fields.empty[s.id] = Boolean(ext && ext.length === 0);
      }
    }
  }
  return fields;
}

// The interpretation record of the editor's fields: { interpretation } when
// every symbol is interpreted, { missing } naming the first symbol left
// open, or { badTuples } naming a predicate whose tuples do not parse.
export function modelRecord(signature, fields) {
  const size = Math.max(1, Math.min(16, Number(fields.size) || 1));
  const interpretation = { domain: Array.from({ length: size }, (_, i) => objectName(i)), constants: {}, variables: {}, predicates: {}, functions: {} };
  let missing = null;
  const index = (value) => (value === "" || value === undefined || value === null || Number(value) >= size ? null : Number(value));
  for (const s of signature || []) {
    if (s.role === "constant" || s.role === "freeVariable") {
      const at = index(fields[s.role === "constant" ? "constants" : "variables"]?.[s.id]);
      if (at === null) missing ??= s.name;
      else interpretation[s.role === "constant" ? "constants" : "variables"][s.id] = at;
    } else if (s.role === "function") {
      const table = fields.functions?.[s.id] || [];
      const wanted = argumentTuples(s.arity, size).length;
      const values = Array.from({ length: wanted }, (_, i) => index(table[i]));
      if (values.some((v) => v === null)) missing ??= s.name;
      else interpretation.functions[s.id] = values;
    } else if (s.role === "predicate") {
      const value = fields.predicates?.[s.id] ?? "";
      if (s.arity === 0) {
        if (value === "") missing ??= s.name;
        else interpretation.predicates[s.id] = value === "true" ? [[]] : [];
      } else if (fields.empty?.[s.id]) {
        interpretation.predicates[s.id] = [];
      } else if (!String(value).trim()) {
        missing ??= s.name;
      } else {
        const tuples = parseTuples(value, s.arity, size);
        if (!tuples) return { badTuples: s.name };
        interpretation.predicates[s.id] = tuples;
      }
    }
  }
  return missing ? { missing } : { interpretation };
}

// ---- signatures ----

const KEYWORDS = new Set(["and", "or", "not", "implies", "iff", "forall", "exists", "true", "false"]);

// The symbols a reading names, in order of first use, keeping every symbol of
// `known` (matched by name) with its identity: a capitalised name is a
// predicate (its arity the number of arguments it is first given), a lower-case
// name before "(" a function, a lower-case name where a term stands (inside a
// function's or predicate's arguments, or beside "=" or "≠") a constant unless
// a quantifier binds it, and any other lower-case name, one standing where a
// formula does, a propositional letter: a predicate of no places.
export function proposeSignature(texts, known = []) {
  const byName = new Map((known || []).map((s) => [s.name, s]));
  const out = [];
  const added = new Set();
  const used = new Set((known || []).map((s) => s.id));
  const freshId = (name) => {
    let id = name.toLowerCase().replace(/[^a-z0-9_]/g, "") || "s";
    if (!/^[a-z]/.test(id)) id = `s${id}`;
    let candidate = id;
    for (let n = 2; used.has(candidate); n += 1) candidate = `${id}${n}`;
    used.add(candidate);
    return candidate;
  };
  for (const text of texts || []) {
    const source = String(text ?? "");
    const bound = new Set();
    const quantified = /(?:forall|exists|∀|∃|\\forall|\\exists)\s*([A-Za-z][A-Za-z0-9_]*)/g;
    for (let m = quantified.exec(source); m; m = quantified.exec(source)) bound.add(m[1]);
    const word = /\\?[A-Za-z][A-Za-z0-9_]*/g;
    for (let m = word.exec(source); m; m = word.exec(source)) {
      const name = m[0];
      if (name.startsWith("\\") || KEYWORDS.has(name) || bound.has(name) || added.has(name)) continue;
      const rest = source.slice(m.index + name.length);
      const applied = /^\s*\(/.test(rest);
      let arity = 0;
      if (applied) {
        let depth = 0;
        let commas = 0;
        let inner = "";
        for (const ch of rest.trimStart()) {
          if (ch === "(") depth += 1;
          else if (ch === ")") {
            depth -= 1;
            if (depth === 0) break;
          } else if (ch === "," && depth === 1) commas += 1;
          if (depth >= 1) inner += ch;
        }
        arity = inner.replace(/[(\s]/g, "") ? commas + 1 : 0;
      }
      const upper = /^[A-Z]/.test(name);
      const role = upper ? "predicate" : applied ? "function" : standsForTerm(source, m.index, name.length) ? "constant" : "predicate";
      added.add(name);
      const existing = byName.get(name);
      if (existing) out.push(existing);
      else out.push({ id: freshId(name), name, role, arity: role === "constant" ? 0 : arity });
    }
  }
  for (const s of known || []) if (!added.has(s.name)) out.push(s);
  return out;
}

// Whether the name at `index` stands where a term does: inside the
// parentheses of an application ("P(c)", "f(c, d)") or beside an equality
// sign ("c = d", "c ≠ d", "c != d"); "=>" is an implication, not an equality.
function standsForTerm(source, index, length) {
  const before = source.slice(0, index).trimEnd();
  const after = source.slice(index + length).trimStart();
  if (/(?:[^<=>!]=|≠|!=|^=)$/.test(before) && !/=>$/.test(before)) return true;
  if (/^(?:=(?!>)|≠|!=)/.test(after)) return true;
  const applications = [];
  for (let i = 0; i < index; i += 1) {
    const ch = source[i];
    if (ch === "(") {
      const head = source.slice(0, i);
      const called = /([A-Za-z][A-Za-z0-9_]*)\s*$/.exec(head);
      const binder = /(?:forall|exists|∀|∃)\s*[A-Za-z][A-Za-z0-9_]*\s*\.?\s*$/.test(head);
      applications.push(Boolean(called) && !KEYWORDS.has(called[1]) && !binder);
    }
    else if (ch === ")") applications.pop();
  }
  return applications.some(Boolean);
}

// A formula as the service displays it ("(P → Q)", "∀x P(x)") in LaTeX.
const SIGNS = [
  ["→", " \\to "],
  ["↔", " \\leftrightarrow "],
  ["∧", " \\land "],
  ["∨", " \\lor "],
  ["¬", "\\lnot "],
  ["∀", "\\forall "],
  ["∃", "\\exists "],
  ["⊤", "\\top "],
  ["⊥", "\\bot "],
  ["≠", " \\ne "],
];
// A formula typed with the keyboard's signs ("~P", "P & Q", "P -> Q") keeps
// them, as the signs they stand for: a negation is never dropped with the
// specials of LaTeX.
const TYPED = [
  ["<->", "↔"],
  ["->", "→"],
  ["&", "∧"],
  ["~", "¬"],
];
export function displayLatex(text) {
  let out = String(text ?? "");
  for (const [typed, sign] of TYPED) out = out.split(typed).join(sign);
  out = out.replace(/[\\{}$&#^_%~]/g, "");
  for (const [sign, latex] of SIGNS) out = out.split(sign).join(latex);
  return out.replace(/\s+/g, " ").trim();
}
