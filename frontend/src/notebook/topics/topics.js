// The shared logic of the topic investigations (numbers, sequences,
// counting): what each topic sends, how a saved review draft is matched to
// the dialog it belongs to, and the small readers of the learner's typed
// fields. Pure; the screens in this folder use it.

export const TOPICS = {
  numbers: {
    profile: "integer-number-theory-v1",
    review: "review_integer",
    accept: "accept_integer",
    viewRead: "read_integer_view",
    viewSave: "set_integer_view",
    values: "set_integer_values",
    valuesKey: "values",
    branch: "branch_integer",
    relation: "integerResult",
    selection: "integerSelection",
    part: "integers",
    kind: "integerInvestigation",
  },
  sequence: {
    profile: "rational-sequences-v1",
    review: "review_sequence",
    accept: "accept_sequence",
    viewRead: "read_sequence_view",
    viewSave: "set_sequence_view",
    values: "set_sequence_parameters",
    valuesKey: "values",
    branch: "branch_sequence",
    relation: "sequenceResult",
    selection: "sequenceSelection",
    part: "sequences",
    kind: "sequence",
  },
  counting: {
    profile: "finite-counting-v1",
    review: "review_counting",
    accept: "accept_counting",
    viewRead: "read_counting_view",
    viewSave: "set_counting_view",
    values: "set_counting_parameters",
    valuesKey: "parameters",
    branch: "branch_counting",
    relation: "countingResult",
    selection: "countingSelection",
    part: "counting",
    kind: "countingInvestigation",
  },
  data: {
    profile: "finite-data-v1",
    review: "review_data",
    accept: "accept_data",
    viewRead: "read_data_view",
    viewSave: "set_data_view",
    values: null,
    valuesKey: null,
    branch: "branch_data",
    relation: "dataAnalysis",
    selection: "dataSelection",
    part: "data",
    kind: "dataInvestigation",
  },
  probability: {
    profile: "finite-probability-v1",
    review: "review_probability",
    accept: "accept_probability",
    viewRead: "read_probability_view",
    viewSave: "set_probability_view",
    values: "set_probability_inputs",
    valuesKey: "inputs",
    branch: "branch_probability",
    relation: "probabilityResult",
    selection: "probabilitySelection",
    part: "probability",
    kind: "probabilityInvestigation",
  },
};

export const REVIEWED_TOPICS = new Set(Object.keys(TOPICS));
export const MAX_INPUTS = 16;
export const TABLE_ROWS = 256;
export const OTHER_ROWS = 64;

// A saved review draft opens the dialog only when it serves the same
// purpose: editing the same version, reading the same draft, or, for a fresh
// dialog, a draft that replaces nothing and comes from no draft and no value.
export function draftFits(saved, start) {
  if (!saved || typeof saved !== "object") return false;
  const replaced = saved.replaceItem?.versionId ?? null;
  const wanted = start?.replaceItem?.versionId ?? null;
  if (wanted !== null) return replaced === wanted;
  if (replaced !== null) return false;
  const sourceDraft = saved.baseDraftId ?? null;
  const wantedDraft = start?.fromDraft ? start.baseDraftId ?? null : null;
  if (wantedDraft !== null) return Boolean(saved.fromDraft) && sourceDraft === wantedDraft;
  if (saved.fromDraft) return false;
  if (start?.sourceValue || saved.sourceValue) return false;
  // A sequence copied from a function belongs to that function's version.
  if (start?.sourceFunction || saved.sourceFunction) return (saved.sourceFunction?.versionId ?? null) === (start?.sourceFunction?.versionId ?? null);
  // A case a guide proposes opens as that case, and a draft of one belongs to
  // it alone.
  const guided = (g) => (g ? `${g.guideId}\u0000${g.caseId}` : null);
  return guided(saved.guideCase) === guided(start?.guideCase);
}

// A whole row count: digits only, as a number no greater than `limit`.
export function rowCount(text, limit) {
  const value = String(text ?? "").trim();
  if (!/^[0-9]+$/.test(value)) return null;
  return Math.min(Number(value), limit);
}

// The part of a line the learner wrote that a topic's dialog may start from,
// or "" when the line is not of the topic (an equation such as
// "2(x + 3) = 14" is neither numbers nor a sequence): the field then stays
// empty and shows its example instead.
const NAMED_INTEGER = /^[A-Za-z][A-Za-z0-9_]*\s*=\s*[+-]?[0-9]+$/;
const INTEGERS = /^[+-]?[0-9]+(\s*[,;]\s*[+-]?[0-9]+)*$/;
const SEQUENCE_LINE = /^[A-Za-z][A-Za-z0-9]*(_\{?[A-Za-z0-9+\- ]+\}?|\([A-Za-z0-9+\- ]+\))\s*=\s*\S/;
const TERM_LIST = /^[A-Za-z][A-Za-z0-9]*\s*=\s*[^=,;]+([,;][^=,;]+){2,}$/;
const PROBABILITY_LINE = /\bP\s*\(/;
const PROSE_LINE = /^[^=<>]*\p{L}{2,}[^\p{L}]+\p{L}{2,}[^=<>]*$/u;
const TABLE_ROW = /^[^=\t;,]+([\t;,][^=\t;,]*)+$/;
const SINGLE_VALUE = /^([+-]?[0-9]+([.,][0-9]+)?|\p{L}[\p{L}\p{N}_]*)$/u;
export function topicText(topic, text) {
  const lines = String(text ?? "").split("\n").map((line) => line.trim()).filter(Boolean);
  if (!lines.length) return "";
  const all = (test) => lines.every((line) => test.test(line));
  if (topic === "numbers") return all(NAMED_INTEGER) || all(INTEGERS) ? lines.join("\n") : "";
  if (topic === "sequence") return all(SEQUENCE_LINE) || (lines.length === 1 && TERM_LIST.test(lines[0])) ? lines.join("\n") : "";
  // A counting space is read from the problem's own words, never from a line
  // of mathematics; a bare whole number is its size (the dialog's own rule).
  if (topic === "counting") return lines.length === 1 && isInteger(lines[0]) ? lines[0] : "";
  // An experiment is told in words or written as a probability, "P(A) = 1/2";
  // an equation or an expression is of another topic.
  if (topic === "probability") return all(PROBABILITY_LINE) || all(PROSE_LINE) ? lines.join("\n") : "";
  // A table's rows: cells between tabs, semicolons or commas, or one value
  // (a number, or a column's one-word name) a row; a line with "=" in it is a
  // relation, not a row.
  if (topic === "data") return all(TABLE_ROW) || all(SINGLE_VALUE) ? lines.join("\n") : "";
  return lines.join("\n");
}

export const isInteger = (text) => /^[+-]?[0-9]+$/.test(String(text ?? "").trim());

// "2^3, 7" or lines of "base^exponent" read as factors; { error } names the
// fault. An absent exponent is 1. A notation with a decimal comma lists with
// ";" ("2^3; 7"), which is read alike.
export function parseFactors(text) {
  const parts = String(text ?? "")
    .split(/[,;\n]/)
    .map((p) => p.trim())
    .filter(Boolean);
  const factors = [];
  for (const part of parts) {
    const [base, exponent, extra] = part.split("^").map((p) => p.trim());
    if (extra !== undefined || !isInteger(base)) return { error: "factors" };
    if (exponent !== undefined && !/^[0-9]+$/.test(exponent)) return { error: "factors" };
    factors.push({ base: base.replace(/^\+/, ""), exponent: exponent === undefined ? 1 : Number(exponent) });
  }
  return { factors };
}

// The claim record sent for one claim form of the numbers workspace.
export function integerClaim(form, inputs) {
  const claim = { kind: form.kind, a: inputs.a ?? null, b: inputs.b ?? null, m: inputs.m ?? null, n: inputs.a ?? null };
  const kind = form.kind;
  if (kind === "gcd" || kind === "lcm") claim.value = String(form.value ?? "").trim();
  if (kind === "bezout") Object.assign(claim, { value: String(form.value ?? "").trim(), u: String(form.u ?? "").trim(), v: String(form.v ?? "").trim() });
  if (kind === "division") Object.assign(claim, { q: String(form.q ?? "").trim(), r: String(form.r ?? "").trim() });
  if (kind === "divisibility" || kind === "congruence") claim.holds = form.holds !== false && form.holds !== "false";
  if (kind === "factorProduct" || kind === "primeFactorisation") {
    const read = parseFactors(form.factors);
    if (read.error) return { error: read.error };
    claim.unit = Number(form.unit) === -1 ? -1 : 1;
    claim.factors = read.factors;
  }
  if (kind === "inverse") {
    claim.candidate = form.candidate === "none" ? { kind: "none" } : { kind: "value", value: String(form.value ?? "").trim() };
  }
  if (kind === "linearCongruenceSolutions") {
    claim.candidate =
      form.candidate === "empty"
        ? { kind: "empty" }
        : { kind: "residueProgression", base: String(form.base ?? "").trim(), period: String(form.period ?? "").trim(), count: String(form.count ?? "").trim() };
  }
  return { claim };
}

// The shared prime powers of two factorisations: each base in both, with
// the smaller exponent.
export function commonPrimePowers(left, right) {
  const other = new Map((right?.factors || []).map((f) => [String(f.base), Number(f.exponent)]));
  return (left?.factors || [])
    .filter((f) => other.has(String(f.base)))
    .map((f) => ({ base: String(f.base), exponent: Math.min(Number(f.exponent), other.get(String(f.base))) }));
}

// The plot bounds that fit the shown terms whose value is exact and finite.
export function fitBounds(rows) {
  const points = (rows || [])
    .filter((row) => row?.term?.status === "exact" && Number.isFinite(Number(row.term.approximation)))
    .map((row) => ({ x: Number(row.n), y: Number(row.term.approximation) }));
  if (points.length === 0) return { left: 0, right: 10, bottom: -1, top: 10 };
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const low = Math.min(0, ...ys);
  const high = Math.max(0, ...ys);
  const pad = Math.max(1, (high - low) / 10);
  return { left: Math.min(...xs) - 0.5, right: Math.max(...xs) + 0.5, bottom: low - pad, top: high + pad };
}

// The reading sent for a sequence whose initial terms and rule were entered
// apart: one line per initial term, then the rule.
export function recurrenceText({ name, index, first, initial, rule }) {
  const start = Number.parseInt(first, 10);
  const lines = String(initial ?? "")
    .split("\n")
    .map((line) => line.trim())
    .filter(Boolean)
    .map((value, k) => `${name}_{${(Number.isFinite(start) ? start : 0) + k}}=${value}`);
  lines.push(`${name}_{${index}}=${String(rule ?? "").trim()}`);
  return lines.join("\n");
}

// The sequence review fields as sent, or { error } when an index or extent is
// missing.
export function sequenceFields(form) {
  const first = String(form.first ?? "").trim();
  const last = String(form.last ?? "").trim();
  const list = form.mode === "terms";
  if (!isInteger(first) || (!list && !form.unbounded && !isInteger(last))) return { error: "extent" };
  const text = form.separate && form.mode === "recurrence" ? recurrenceText(form) : String(form.text ?? "");
  const parameters = (form.parameters || [])
    .filter((p) => String(p.name ?? "").trim())
    .map((p) => (p.symbolId ? { name: p.name.trim(), scalarSymbolId: p.symbolId } : { name: p.name.trim(), ...(String(p.value ?? "").trim() ? { value: String(p.value).trim() } : {}) }));
  return {
    fields: {
      name: String(form.name ?? "").trim(),
      index: String(form.index ?? "").trim() || "n",
      first: Number(first),
      last: list || form.unbounded ? null : Number(last),
      mode: form.mode,
      text,
      parameters,
    },
  };
}

// The numbers review fields as sent: the reading, or the named inputs.
export function numbersFields(form) {
  const fields = { name: String(form.name ?? "").trim() || form.defaultName };
  if (form.named) {
    fields.inputs = (form.inputs || []).map((input) =>
      input.symbolId ? { name: String(input.name).trim(), scalarSymbolId: input.symbolId } : { name: String(input.name).trim(), ...(String(input.value ?? "").trim() ? { value: String(input.value).trim() } : {}) },
    );
  } else fields.text = String(form.text ?? "");
  return fields;
}

// The size of a draw or pool: a parameter when the text names one, else
// the literal.
function sizeRef(text, parameters) {
  const value = String(text ?? "").trim();
  const parameter = parameters.find((p) => p.name.trim() && p.name.trim() === value);
  return parameter ? { kind: "parameter", parameterId: parameter.id } : { kind: "literal", value };
}

function poolSpec(pool, parameters) {
  if (pool.kind === "indexed") return { kind: "indexed", id: pool.id, name: pool.name.trim(), size: sizeRef(pool.size, parameters) };
  return { kind: "named", id: pool.id, name: pool.name.trim(), members: pool.members.map((m) => ({ id: m.id, label: m.label.trim() })) };
}

// The structured counting space built by the editor from its starting point,
// pools and parameters.
export function countingSpecification(editor) {
  const parameters = editor.parameters.filter((p) => p.name.trim());
  const staged = editor.start === "product" || editor.start === "alternatives";
  const used = staged ? editor.pools : editor.pools.slice(0, 1);
  const pools = used.map((pool) => poolSpec(pool, parameters));
  const first = used[0];
  const draw = (id, pool, length, order, repetition, slotLabels) => ({
    kind: "draw",
    id,
    poolId: pool.id,
    length: sizeRef(length, parameters),
    order,
    repetition,
    ...(slotLabels ? { slotLabels } : {}),
  });
  let root;
  if (editor.start === "roles") {
    const roles = String(editor.roles ?? "")
      .split(/[,\n]/)
      .map((r) => r.trim())
      .filter(Boolean);
    root = draw("space", first, String(roles.length), "ordered", "forbidden", roles);
  } else if (editor.start === "group") root = draw("space", first, editor.length, "unordered", "forbidden");
  else if (editor.start === "repeat") root = draw("space", first, editor.length, "ordered", "allowed");
  else if (editor.start === "arrange") {
    root = {
      kind: "multisetArrangement",
      id: "space",
      types: (first?.members || []).map((m) => ({ id: m.id, label: m.label.trim(), multiplicity: sizeRef(m.copies ?? "1", parameters) })),
    };
  } else {
    const parts = used.map((pool, i) => ({ id: `part-${i + 1}`, label: pool.name.trim(), choice: draw(`stage-${i + 1}`, pool, pool.take ?? "1", "ordered", "forbidden") }));
    root = editor.start === "alternatives" ? { kind: "taggedUnion", id: "space", alternatives: parts } : { kind: "product", id: "space", parts };
  }
  return {
    specification: {
      kind: "countingInvestigation",
      name: String(editor.name ?? "").trim(),
      parameters: parameters.map((p) => ({ id: p.id, name: p.name.trim() })),
      pools: editor.start === "arrange" ? [] : pools,
      root,
    },
    bindings: parameters.map((p) => ({
      parameterId: p.id,
      binding: p.symbolId ? { kind: "scalar", symbolId: p.symbolId } : { kind: "local", value: String(p.value ?? "").trim() },
      sources: [],
    })),
  };
}

// The editor state of an accepted counting space, for editing it again.
export function editorOf(specification, bindings) {
  const root = specification?.root || {};
  const bound = new Map((bindings || []).map((b) => [b.parameterId, b.binding]));
  const parameters = (specification?.parameters || []).map((p) => ({
    id: p.id,
    name: p.name,
    value: bound.get(p.id)?.kind === "local" ? bound.get(p.id).value ?? "" : "",
    symbolId: bound.get(p.id)?.kind === "scalar" ? bound.get(p.id).symbolId : null,
  }));
  const sizeText = (size) => (size?.kind === "parameter" ? parameters.find((p) => p.id === size.parameterId)?.name ?? "" : size?.value ?? "");
  const pools = (specification?.pools || []).map((pool) => ({
    id: pool.id,
    name: pool.name,
    kind: pool.kind,
    size: pool.kind === "indexed" ? sizeText(pool.size) : "",
    members: (pool.members || []).map((m) => ({ ...m })),
  }));
  let start = "group";
  let length = "2";
  let roles = "";
  if (root.kind === "draw") {
    length = sizeText(root.length);
    if (root.slotLabels) {
      start = "roles";
      roles = root.slotLabels.join(", ");
    } else if (root.order === "unordered") start = "group";
    else start = "repeat";
  } else if (root.kind === "multisetArrangement") {
    start = "arrange";
    pools.push({ id: "pool-1", name: "", kind: "named", size: "", members: (root.types || []).map((t) => ({ id: t.id, label: t.label, copies: sizeText(t.multiplicity) })) });
  } else if (root.kind === "product" || root.kind === "taggedUnion") {
    start = root.kind === "product" ? "product" : "alternatives";
    for (const part of root.parts || root.alternatives || []) {
      const pool = pools.find((p) => p.id === part.choice?.poolId);
      if (pool) pool.take = sizeText(part.choice?.length);
    }
  }
  return { start, name: specification?.name ?? "", pools, parameters, length, roles };
}

// The nodes of a counting space a learner can choose: the whole space, then
// its parts, each with its kind.
export function countingNodes(root, depth = 0, label = null) {
  if (!root || typeof root !== "object") return [];
  const nodes = [{ id: root.id, kind: root.kind, order: root.order, repetition: root.repetition, poolId: root.poolId, length: root.length, depth, label }];
  for (const part of root.parts || root.alternatives || []) nodes.push(...countingNodes(part.choice, depth + 1, part.label));
  if (root.base) nodes.push(...countingNodes(root.base, depth + 1, null));
  return nodes;
}

// The outcome modes a node offers: groups for draws, a tree for draws,
// multiset arrangements and constrained parts, and always the table.
export function outcomeModes(node) {
  const modes = ["table"];
  if (node?.kind === "draw") modes.push("groups");
  if (node?.kind === "draw" || node?.kind === "multisetArrangement" || node?.kind === "constrained") modes.push("tree");
  return modes;
}

// The labels a counting construction gives its own parts: the types of
// every arrangement, the alternatives of every tagged choice and the parts
// of every product (identities are distinct across a construction), with
// each part's place in the tree, so that a product's components are shown
// in the order they were declared.
function constructionLabels(specification) {
  const types = new Map();
  const parts = new Map();
  const order = new Map();
  const walk = (choice) => {
    if (!choice || typeof choice !== "object") return;
    if (choice.kind === "constrained") return walk(choice.base);
    for (const t of choice.kind === "multisetArrangement" ? choice.types || [] : []) types.set(t.id, t.label);
    for (const part of choice.kind === "product" ? choice.parts || [] : choice.kind === "taggedUnion" ? choice.alternatives || [] : []) {
      parts.set(part.id, part.label);
      order.set(part.id, order.size);
      walk(part.choice);
    }
  };
  walk(specification?.root);
  return { types, parts, order };
}

// An outcome's members named by their labels: pool members by label,
// numbered objects by their number, arrangement types by label, the
// alternative a tagged choice took by its label.
export function outcomeLabels(outcome, specification, known = constructionLabels(specification)) {
  const labelOf = new Map();
  for (const pool of specification?.pools || []) for (const m of pool.members || []) labelOf.set(`${pool.id}/${m.id}`, m.label);
  const named = (map, id) => {
    const label = map.get(id);
    return label === undefined || label === null || String(label) === "" ? String(id) : String(label);
  };
  // A component of a product or the outcome of an alternative: a sequence
  // of members in brackets.
  const component = (value) => (Array.isArray(value) ? `(${outcomeLabels(value, specification, known).join(", ")})` : one(value));
  const one = (entry) => {
    if (entry && typeof entry === "object" && !Array.isArray(entry)) {
      if ("memberId" in entry) return labelOf.get(`${entry.poolId}/${entry.memberId}`) ?? known.types.get(entry.memberId) ?? String(entry.memberId);
      if ("index" in entry) return String(Number(entry.index) + 1);
      if ("typeId" in entry) return named(known.types, entry.typeId);
      if ("alternativeId" in entry) return `${named(known.parts, entry.alternativeId)}: ${component(entry.outcome)}`;
      const keys = Object.keys(entry).sort((a, b) => (known.order.get(a) ?? Infinity) - (known.order.get(b) ?? Infinity));
      return keys.map((k) => component(entry[k])).join(" · ");
    }
    if (Array.isArray(entry)) return `(${outcomeLabels(entry, specification, known).join(", ")})`;
    return String(entry);
  };
  return Array.isArray(outcome) ? outcome.map(one) : [one(outcome)];
}

// The selection record of an operation run: its arguments without the
// routing fields.
export function operationSelection(args, resultPath = "") {
  const { notebookId, item, profile, requestId, contextId, ...rest } = args || {};
  return { kind: "operation", arguments: rest, resultPath };
}

// The working steps of a document that belong to one item of a topic.
export function stepsOfItem(steps, relation, itemId) {
  return (steps || []).filter((s) => s?.step?.relation === relation && (s.step.premises || []).some((p) => p.itemId === itemId));
}

// LaTeX of the mathematics core written in a notation row: its names of
// the greatest common divisor and least common multiple.
export function inNotation(latex, row) {
  let out = String(latex ?? "");
  const gcd = row?.functions?.gcd;
  const lcm = row?.functions?.lcm;
  if (gcd && gcd !== "gcd") out = out.replace(/\\gcd\b/g, `\\operatorname{${gcd}}`);
  if (lcm && lcm !== "lcm") out = out.replace(/\\operatorname\{lcm\}/g, `\\operatorname{${lcm}}`).replace(/\\lcm\b/g, `\\operatorname{${lcm}}`);
  // Where the decimal mark is a comma, the arguments of a call are separated
  // by ";": "mdc(84; 126)", never "mdc(84,126)".
  if (row?.decimal === ",") out = out.replace(/(?<=[0-9)}])\s*,\s*(?=[-0-9\\{(])/g, "; ");
  return out;
}
