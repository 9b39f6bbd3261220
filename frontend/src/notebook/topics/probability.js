// The pure logic of the probability investigation: the model the editor
// builds and reads back, the copies and claims it sends, the exact rationals
// the service answers written for the screen, and the recipes of seeded
// trials (a fresh seed, a continued or replayed run, the exact index range
// these controls can carry).
import { notebookNotation, sourceNumber } from "../../frame/notation.js";

export const TABLE_OUTCOMES = 256;
export const WINDOW_ROWS = 64;
export const MAX_MEASUREMENTS = 4;
export const DEFAULT_TRIALS = 1000;
export const STUDY_LIMIT = 10000;
export const POLL_MS = 350;

// ---- numbers -----------------------------------------------------------------

// An exact rational as the service writes it ({ numerator, denominator },
// both decimal texts), as plain text: "1/6", "3", "-2/5".
export function rationalText(value) {
  if (value === null || value === undefined) return "";
  if (typeof value !== "object") return String(value);
  const n = String(value.numerator ?? "0");
  const d = String(value.denominator ?? "1");
  return d === "1" ? n : `${n}/${d}`;
}

// The same rational as LaTeX.
export function rationalLatex(value) {
  if (value === null || value === undefined || typeof value !== "object") return String(value ?? "");
  const n = String(value.numerator ?? "0");
  const d = String(value.denominator ?? "1");
  if (d === "1") return n;
  return n.startsWith("-") ? `-\\frac{${n.slice(1)}}{${d}}` : `\\frac{${n}}{${d}}`;
}

// A rational's size for drawing only (bar lengths); the figures written
// beside a drawing are always the exact texts.
export function drawnSize(value) {
  if (!value || typeof value !== "object") return 0;
  const n = Number(value.numerator);
  const d = Number(value.denominator);
  return Number.isFinite(n) && Number.isFinite(d) && d !== 0 ? n / d : 0;
}

// ---- the model the editor builds -----------------------------------------------

const atom = (id) => ({ id, kind: "atom" });
const weightInput = (outcomeId) => `w-${outcomeId}`;
const valueInput = (variableId, outcomeId) => `${variableId}-${outcomeId}`;

export const nextId = (prefix, list) => {
  let n = list.length + 1;
  while (list.some((entry) => entry.id === `${prefix}${n}`)) n += 1;
  return `${prefix}${n}`;
};

const outcomesOf = (labels) => labels.map((label, i) => ({ id: `o${i + 1}`, label }));

// The editor at one of its starting points.
export function startEditor(start, words) {
  const base = { start, name: "", experiment: "", observed: "", space: "atoms", counting: null, outcomes: [], law: "uniform", weights: {}, parameters: [], events: [], variables: [] };
  if (start === "people") {
    const members = words.people.map((label, i) => ({ id: `p${i + 1}`, label }));
    return {
      ...base,
      name: words.peopleName,
      space: "counting",
      counting: {
        kind: "countingInvestigation",
        name: words.peopleName,
        parameters: [],
        pools: [{ kind: "named", id: "people", name: words.peoplePool, members }],
        root: { kind: "draw", id: "space", poolId: "people", length: { kind: "literal", value: "2" }, order: "ordered", repetition: "forbidden" },
      },
    };
  }
  if (start === "coins") return { ...base, name: words.coinsName, outcomes: outcomesOf(words.coins) };
  if (start === "weighted") {
    const outcomes = outcomesOf(words.defaultOutcomes);
    return { ...base, name: words.weightedName, outcomes, law: "relativeWeights", weights: Object.fromEntries(outcomes.map((o) => [o.id, { value: "1" }])) };
  }
  return { ...base, name: words.namedName, outcomes: outcomesOf(words.defaultOutcomes) };
}

// A starting point chosen over what the learner has written: the preset's
// outcomes and law, with the learner's own description of the experiment and
// of what is observed kept, and the name they gave it (a name a starting
// point or a copy gave goes with it).
export function restartEditor(editor, start, words) {
  const next = startEditor(start, words);
  if (!editor) return next;
  const own = (text) => typeof text === "string" && text.trim() !== "";
  const given = new Set([...["people", "coins", "weighted", "named"].map((name) => startEditor(name, words).name), words.copiedName]);
  return {
    ...next,
    experiment: own(editor.experiment) ? editor.experiment : next.experiment,
    observed: own(editor.observed) ? editor.observed : next.observed,
    name: own(editor.name) && !given.has(editor.name) ? editor.name : next.name,
  };
}

// A value typed in the notebook's notation ("2,5" where the decimal mark is a
// comma) is bound as the engine reads it ("2.5"), and shown again as typed.
const bindingOf = (entry) => (entry?.symbolId ? { kind: "scalar", symbolId: entry.symbolId } : { kind: "local", value: sourceNumber(entry?.value) });
const typedValue = (value, row = notebookNotation()) => (row?.decimal === "," ? String(value).replace(/(?<=[0-9])\.(?=[0-9])/, ",") : String(value));

// The editor of a model that receives a copied exact probability: an event
// that occurs or not, its probability the copied value (the service fills
// it in) and the other one left for the learner.
export function copiedEditor(value, words) {
  const outcomes = outcomesOf(words.copiedOutcomes);
  return { ...startEditor("named", words), start: null, name: words.copiedName, outcomes, law: "probabilities", weights: { o1: { value: String(value ?? "") }, o2: { value: "" } } };
}

// Where a copied exact probability goes: the first outcome's probability.
export const COPIED_INPUT = weightInput("o1");

const memberValueInput = (variableId, memberId) => `${variableId}-${memberId}`;

// The members a counting space's events and variables can name: those of the
// primitive choice at `path` (the first one when no path is given) — the
// members of a named pool a draw takes from, the numbered members of an
// indexed pool of a literal size (at most a table's worth, each labelled by
// its number from 1; a larger one, or one whose size is a parameter, is
// `numbered`: its members are named by number and not listed), or the types
// of a multiset arrangement — with whether
// positions have meaning there (an ordered draw, any arrangement) and the
// path itself; null when there is no such choice.
export function countingMembers(counting, path = null) {
  if (path === null) {
    const first = drawPaths(counting)[0];
    return first ? countingMembers(counting, first.path) : null;
  }
  const along = path;
  let at = counting?.root;
  for (const step of along) {
    if (at?.kind === "constrained") at = at.base;
    const parts = step.kind === "productPart" && at?.kind === "product" ? at.parts : step.kind === "alternative" && at?.kind === "taggedUnion" ? at.alternatives : null;
    const id = step.kind === "productPart" ? step.partId : step.alternativeId;
    at = (parts || []).find((part) => part.id === id)?.choice;
  }
  if (at?.kind === "constrained") at = at.base;
  if (at?.kind === "multisetArrangement") {
    const types = (at.types || []).map((t) => ({ id: t.id, label: String(t.label || t.id) }));
    return types.length ? { kind: "types", poolId: null, members: types, ordered: true, path: along } : null;
  }
  if (!at || at.kind !== "draw") return null;
  const pool = (counting.pools || []).find((p) => p.id === at.poolId);
  const ordered = at.order === "ordered";
  if (pool?.kind === "named") return { kind: "named", poolId: pool.id, members: pool.members || [], ordered, path: along };
  if (pool?.kind !== "indexed") return null;
  const literal = pool.size?.kind === "literal" && /^[0-9]+$/.test(String(pool.size.value ?? "")) ? BigInt(pool.size.value) : null;
  if (literal === 0n) return null;
  if (literal === null || literal > BigInt(TABLE_OUTCOMES)) {
    // Too many to list, or as many as a parameter says: a member is named
    // by its number, below the size when the size is written out.
    return { kind: "indexed", poolId: pool.id, members: [], numbered: true, size: literal, ordered, path: along };
  }
  const members = Array.from({ length: Number(literal) }, (_, i) => ({ id: String(i), label: String(i + 1) }));
  return { kind: "indexed", poolId: pool.id, members, ordered, path: along };
}

// Whether a member key (an id, or an index from 0 as canonical decimal text)
// names a member of those choices.
export function namesMember(at, memberId) {
  if (!at) return false;
  if (!at.numbered) return at.members.some((m) => m.id === memberId);
  if (!/^(0|[1-9][0-9]*)$/.test(String(memberId ?? ""))) return false;
  return at.size === null || BigInt(memberId) < at.size;
}

// A member of a numbered pool as the learner types it (counted from 1) and
// back: the key is the index from 0, "" while the text names no member.
export const memberKeyOfNumber = (text) => (/^[1-9][0-9]*$/.test(String(text ?? "").trim()) ? String(BigInt(String(text).trim()) - 1n) : "");
export const numberOfMemberKey = (key) => (/^(0|[1-9][0-9]*)$/.test(String(key ?? "")) ? String(BigInt(key) + 1n) : "");

// How the model names one member of those choices: by pool and member id, by
// pool and index (decimal text from 0), or by arrangement type.
export function memberRef(at, memberId) {
  if (at?.kind === "types") return { typeId: memberId };
  if (at?.kind === "indexed") return { poolId: at.poolId, index: memberId };
  return { poolId: at?.poolId, memberId };
}

// The editor's key of a member reference read back from a model.
const memberKey = (ref) => (typeof ref?.memberId === "string" ? ref.memberId : typeof ref?.typeId === "string" ? ref.typeId : ref?.index !== undefined && ref?.index !== null ? String(ref.index) : "");

// The parameters a counting construction declares, kept in the editor's list
// (with any value already given) so that the model declares them too.
export function withCountingParameters(parameters, counting) {
  const list = [...(parameters || [])];
  for (const p of counting?.parameters || []) if (!list.some((q) => q.id === p.id)) list.push({ id: p.id, name: p.name, value: "" });
  return list;
}

// An event of a counting space: a member drawn at least once, or drawn at a
// position (counted from 1 on screen, from 0 in the model).
function countingEvent(e, members) {
  const member = memberRef(members, e.memberId);
  if (e.kind === "position") {
    const at = Number(e.position);
    if (!Number.isSafeInteger(at) || at < 1) return null;
    return { kind: "primitive", path: e.path || [], predicate: { kind: "positionIs", position: at - 1, member } };
  }
  return { kind: "primitive", path: e.path || [], predicate: { kind: "occurrences", member, comparison: "ge", bound: { kind: "literal", value: "1" } } };
}

export const COMPARISONS = ["eq", "ne", "lt", "le", "gt", "ge"];

// An event of a counting space that needs no member: a numeric variable
// compared with a value (literal text or a declared parameter), or the
// alternative a tagged choice takes. Null while incomplete.
function namedChoiceEvent(e, unions, parameters) {
  if (e.kind === "valueCompare") {
    if (!e.variableId || !COMPARISONS.includes(e.comparison)) return null;
    const text = String(e.value ?? "").trim();
    let value = null;
    if (e.valueParameterId) value = parameters.some((p) => p.id === e.valueParameterId) ? { kind: "parameter", parameterId: e.valueParameterId } : null;
    else if (text) value = { kind: "literal", value: sourceNumber(text) };
    return value ? { kind: "valueCompare", variableId: e.variableId, comparison: e.comparison, value } : null;
  }
  const union = unions.find((u) => samePath(u.path, e.path ?? unions[0]?.path));
  if (!union || !union.alternatives.some((a) => a.id === e.alternativeId)) return null;
  return { kind: "tagIs", path: union.path, alternativeId: e.alternativeId };
}

// The probability model and input bindings the editor's fields describe. A weight or
// value typed as "0" stays an explicit zero; an empty field stays unset.
export function probabilitySpecification(editor) {
  const counting = editor.space === "counting";
  const outcomes = counting ? [] : editor.outcomes;
  const bindings = [];
  const parameters = [];
  for (const p of withCountingParameters(editor.parameters, counting ? editor.counting : null)) {
    if (!String(p.name ?? "").trim()) continue;
    parameters.push({ id: p.id, name: p.name.trim() });
    bindings.push({ inputId: p.id, binding: bindingOf(p), sources: [] });
  }
  let law = { kind: "uniform" };
  if (editor.law !== "uniform" && !counting) {
    law = { kind: editor.law, entries: outcomes.map((o) => ({ outcome: atom(o.id), inputId: weightInput(o.id) })) };
    for (const o of outcomes) bindings.push({ inputId: weightInput(o.id), binding: bindingOf(editor.weights?.[o.id]), sources: [] });
  }
  const unions = counting ? unionPaths(editor.counting) : [];
  const events = [];
  for (const e of editor.events || []) {
    if (!String(e.name ?? "").trim()) continue;
    if (!counting) {
      events.push({ id: e.id, name: e.name.trim(), expression: { kind: "outcomes", keys: outcomes.filter((o) => (e.members || []).includes(o.id)).map((o) => atom(o.id)) } });
      continue;
    }
    if (e.kind === "valueCompare" || e.kind === "tagIs") {
      const expression = namedChoiceEvent(e, unions, parameters);
      if (expression) events.push({ id: e.id, name: e.name.trim(), expression });
      continue;
    }
    const at = countingMembers(editor.counting, e.path ?? null);
    const expression = namesMember(at, e.memberId) ? countingEvent({ ...e, path: at.path }, at) : null;
    if (expression) events.push({ id: e.id, name: e.name.trim(), expression });
  }
  const variables = [];
  for (const v of editor.variables || []) {
    if (!String(v.name ?? "").trim()) continue;
    if (v.kind === "indicator") {
      if (events.some((e) => e.id === v.eventId)) variables.push({ id: v.id, name: v.name.trim(), definition: { kind: "indicator", eventId: v.eventId } });
      continue;
    }
    if (counting) {
      const path = v.path ?? variablePaths(editor.counting)[0]?.path ?? null;
      const at = path !== null && path.every((step) => step.kind === "productPart") ? countingMembers(editor.counting, path) : null;
      if (!at) continue;
      if (v.kind === "occurrences") {
        if (namesMember(at, v.memberId)) variables.push({ id: v.id, name: v.name.trim(), definition: { kind: "occurrences", path, member: memberRef(at, v.memberId) } });
        continue;
      }
      // A sum needs a value for every member: only of members it can list.
      if (v.kind === "memberSum" && !at.numbered) {
        const values = at.members.map((m) => ({ member: memberRef(at, m.id), inputId: memberValueInput(v.id, m.id) }));
        variables.push({ id: v.id, name: v.name.trim(), definition: { kind: "memberSum", path, values } });
        for (const m of at.members) bindings.push({ inputId: memberValueInput(v.id, m.id), binding: bindingOf(v.values?.[m.id]), sources: [] });
      }
      continue;
    }
    if (v.kind !== "valueTable") continue;
    variables.push({ id: v.id, name: v.name.trim(), definition: { kind: "valueTable", entries: outcomes.map((o) => ({ outcome: atom(o.id), inputId: valueInput(v.id, o.id) })) } });
    for (const o of outcomes) bindings.push({ inputId: valueInput(v.id, o.id), binding: bindingOf(v.values?.[o.id]), sources: [] });
  }
  // A compared variable must be one the model declares; an indicator of an
  // event dropped for that reason goes with it.
  const kept = events.filter((e) => e.expression.kind !== "valueCompare" || variables.some((v) => v.id === e.expression.variableId));
  const keptVariables = variables.filter((v) => v.definition.kind !== "indicator" || kept.some((e) => e.id === v.definition.eventId));
  events.splice(0, events.length, ...kept);
  variables.splice(0, variables.length, ...keptVariables);
  const space = counting ? { kind: "counting", specification: editor.counting } : { kind: "atoms", outcomes: outcomes.map((o) => ({ id: o.id, label: String(o.label ?? "").trim() })) };
  const experiment = [editor.experiment, editor.observed].map((t) => String(t ?? "").trim()).filter(Boolean).join("\n");
  return {
    specification: { kind: "probabilityInvestigation", name: String(editor.name ?? "").trim(), experiment, parameters, space, law, events, variables },
    bindings,
  };
}

// The editor state of an accepted model, for editing it again. Inputs the
// editor does not name itself keep their binding in `extra`.
export function probabilityEditor(specification, bindings) {
  const spec = specification || {};
  const bound = new Map((bindings || []).map((b) => [b.inputId, b.binding]));
  const entry = (inputId) => {
    const b = bound.get(inputId);
    return b?.kind === "scalar" ? { value: "", symbolId: b.symbolId } : { value: typedValue(b?.value ?? "") };
  };
  const counting = spec.space?.kind === "counting";
  const outcomes = counting ? [] : (spec.space?.outcomes || []).map((o) => ({ id: o.id, label: o.label ?? "" }));
  const law = spec.law?.kind || "uniform";
  const weights = {};
  for (const e of spec.law?.entries || []) if (e.outcome?.id) weights[e.outcome.id] = entry(e.inputId);
  const events = (spec.events || []).map((e) => {
    const x = e.expression || {};
    const base = { id: e.id, name: e.name ?? "", members: x.kind === "outcomes" ? (x.keys || []).map((k) => k.id) : [] };
    if (x.kind === "valueCompare") {
      const parameterId = x.value?.kind === "parameter" ? x.value.parameterId : "";
      return { ...base, kind: "valueCompare", variableId: x.variableId ?? "", comparison: x.comparison ?? "ge", value: parameterId ? "" : typedValue(x.value?.value ?? ""), valueParameterId: parameterId };
    }
    if (x.kind === "tagIs") return { ...base, kind: "tagIs", path: x.path || [], alternativeId: x.alternativeId ?? "" };
    if (x.kind !== "primitive") return base;
    const p = x.predicate || {};
    if (p.kind === "positionIs") return { ...base, kind: "position", memberId: memberKey(p.member), position: String(Number(p.position ?? 0) + 1), path: x.path || [] };
    return { ...base, kind: "includes", memberId: memberKey(p.member), path: x.path || [] };
  });
  const variables = (spec.variables || []).map((v) => {
    if (v.definition?.kind === "indicator") return { id: v.id, name: v.name ?? "", kind: "indicator", eventId: v.definition.eventId, values: {} };
    if (v.definition?.kind === "occurrences") return { id: v.id, name: v.name ?? "", kind: "occurrences", memberId: memberKey(v.definition.member), path: v.definition.path || [], values: {} };
    if (v.definition?.kind === "memberSum") {
      const values = {};
      for (const e of v.definition.values || []) if (memberKey(e.member)) values[memberKey(e.member)] = entry(e.inputId);
      return { id: v.id, name: v.name ?? "", kind: "memberSum", path: v.definition.path || [], values };
    }
    const values = {};
    for (const e of v.definition?.entries || []) if (e.outcome?.id) values[e.outcome.id] = entry(e.inputId);
    return { id: v.id, name: v.name ?? "", kind: "valueTable", eventId: "", values };
  });
  const parameters = (spec.parameters || []).map((p) => ({ id: p.id, name: p.name ?? "", ...entry(p.id) }));
  return { start: null, name: spec.name ?? "", experiment: spec.experiment ?? "", observed: "", space: counting ? "counting" : "atoms", counting: counting ? spec.space.specification : null, outcomes, law, weights, parameters, events, variables };
}

// Weight rows matched to the outcomes: a row for each outcome (new ones
// unset), none for an outcome that is gone.
export function reconcileWeights(editor) {
  return Object.fromEntries(editor.outcomes.map((o) => [o.id, editor.weights?.[o.id] ?? { value: "" }]));
}

// The outcomes of a counting space turned into a complete table, from the
// rows of its law (`rows` of a law result, `cardinality` its size); null
// when the space is larger than a table holds.
export function preparedOutcomes(cardinality, rows, label) {
  if (!/^[0-9]+$/.test(String(cardinality ?? "")) || BigInt(cardinality) > BigInt(TABLE_OUTCOMES) || (rows || []).length !== Number(cardinality)) return null;
  return rows.map((row, i) => ({ id: `o${i + 1}`, label: label(row.outcome) }));
}

// Every input a specification reads: its parameters, its law's entries and
// its variables' values.
export function inputIdsOf(specification) {
  const ids = new Set((specification?.parameters || []).map((p) => p.id));
  for (const e of specification?.law?.entries || []) ids.add(e.inputId);
  for (const v of specification?.variables || []) {
    for (const e of v.definition?.entries || []) ids.add(e.inputId);
    for (const e of v.definition?.values || []) ids.add(e.inputId);
  }
  return ids;
}

// Whether a counting space's outcomes fall into order groups: it is one
// ordered draw, with no condition on it.
export const orderGroupable = (counting) => counting?.root?.kind === "draw" && counting.root.order === "ordered";

// A grouped copy whose groups become equally likely: its law is uniform and
// it keeps only the bindings of inputs it still reads.
export function equallyLikely(copy) {
  const specification = { ...copy.specification, law: { kind: "uniform" } };
  const used = inputIdsOf(specification);
  return { ...copy, specification, bindings: (copy.bindings || []).filter((b) => used.has(b.inputId)) };
}

// ---- conditions ------------------------------------------------------------------

// The condition sent as `given`: null, one event's id, or every chosen event
// together.
export function givenOf(eventIds) {
  const ids = [...new Set((eventIds || []).filter(Boolean))];
  if (ids.length === 0) return null;
  if (ids.length === 1) return ids[0];
  return { kind: "all", terms: ids.map((eventId) => ({ kind: "ref", eventId })) };
}

// The event ids a saved `given` names.
export function givenIds(given) {
  if (!given) return [];
  if (typeof given === "string") return [given];
  if (given.kind === "ref") return [given.eventId];
  if (given.kind === "all") return (given.terms || []).flatMap(givenIds);
  return [];
}

// The claim record of the claim form, with the current condition.
export function probabilityClaim(form, given, row = notebookNotation()) {
  const claim = { kind: form.kind, given: given ?? null };
  const value = sourceNumber(form.value, row);
  if (form.kind === "probability") Object.assign(claim, { eventId: form.eventId, value });
  if (form.kind === "expectation" || form.kind === "variance") Object.assign(claim, { variableId: form.variableId, value });
  if (form.kind === "independence") Object.assign(claim, { leftEventId: form.leftEventId, rightEventId: form.rightEventId, holds: form.holds !== "false" && form.holds !== false });
  return claim;
}

// ---- trials ----------------------------------------------------------------------

// A seed: 32 lower-case hexadecimal characters, a random UUID without its
// dashes.
export function newSeed(uuid = () => globalThis.crypto.randomUUID()) {
  return uuid().replace(/-/g, "").toLowerCase();
}

export const isSeed = (text) => /^[0-9a-f]{32}$/.test(String(text ?? ""));

// A trial index the controls carry exactly: a whole number no larger than
// the greatest safe integer, or null.
export function safeIndex(value) {
  const text = typeof value === "number" ? (Number.isInteger(value) ? String(value) : "") : String(value ?? "").trim();
  if (!/^[0-9]+$/.test(text)) return null;
  const n = Number(text);
  return Number.isSafeInteger(n) && String(n) === text.replace(/^0+(?=\d)/, "") ? n : null;
}

// The recipe draft of a fresh trials form.
export function freshRecipe(seed = newSeed()) {
  return { seed, startIndex: "0", requestedCount: String(DEFAULT_TRIALS), measurements: [] };
}

// The recipe sent for the form's draft, or { error } naming the fault:
// "seed", "range" (an index past the exact range), "count", "measure".
export function recipeOf(draft, given) {
  if (!isSeed(draft.seed)) return { error: "seed" };
  const start = safeIndex(draft.startIndex);
  const count = safeIndex(draft.requestedCount);
  if (start === null) return { error: "range" };
  if (count === null || count === 0) return { error: "count" };
  if (!Number.isSafeInteger(start + count)) return { error: "range" };
  const measurements = (draft.measurements || []).slice(0, MAX_MEASUREMENTS);
  if (!measurements.length) return { error: "measure" };
  return { recipe: { seed: draft.seed, startIndex: start, requestedCount: count, measurements, given: given ?? null } };
}

// A run continued from its end: the same recipe from its end index, for the
// newly requested count.
export function continuation(run, requestedCount) {
  const end = safeIndex(run?.result?.endIndex);
  const count = safeIndex(requestedCount);
  if (end === null) return { error: "range" };
  if (count === null || count === 0) return { error: "count" };
  if (!Number.isSafeInteger(end + count)) return { error: "range" };
  return { recipe: { ...run.recipe, startIndex: end, requestedCount: count }, continueRunId: run.id };
}

// A run started again from its own recipe.
export function replay(run) {
  const start = safeIndex(run?.recipe?.startIndex);
  const count = safeIndex(run?.recipe?.requestedCount);
  if (start === null || count === null || !Number.isSafeInteger(start + count)) return { error: "range" };
  return { recipe: { ...run.recipe } };
}

// The parts of a saved run's line: completed and requested counts, status,
// the seed's first eight characters.
export function runSummary(run) {
  return {
    completed: Number(run?.result?.completedCount ?? 0),
    requested: Number(run?.recipe?.requestedCount ?? 0),
    status: run?.status ?? "pending",
    seed: String(run?.recipe?.seed ?? "").slice(0, 8),
  };
}

// Whether a run can be studied as data: finished, with 1 to 10,000 trials.
export function studyable(run) {
  const n = Number(run?.result?.completedCount ?? 0);
  return run?.status !== "pending" && Number.isInteger(n) && n >= 1 && n <= STUDY_LIMIT;
}

// Whether a run is still to be read again.
export const pending = (run, failed) => run?.status === "pending" && !failed;

// ---- trees of a counting construction ------------------------------------------

// Every primitive choice of a counting construction a probability tree can
// follow (a draw or an arrangement, through products, alternatives and
// constraints), with its path from the root and the labels along it.
export function primitivePaths(counting) {
  const out = [];
  const walk = (choice, path, labels) => {
    if (!choice || out.length >= TABLE_OUTCOMES) return;
    if (choice.kind === "constrained") {
      walk(choice.base, path, labels);
      return;
    }
    if (choice.kind === "draw" || choice.kind === "multisetArrangement") {
      out.push({ path, labels });
      return;
    }
    const product = choice.kind === "product";
    const parts = product ? choice.parts : choice.kind === "taggedUnion" ? choice.alternatives : null;
    for (const part of parts || []) {
      const step = product ? { kind: "productPart", partId: part.id } : { kind: "alternative", alternativeId: part.id };
      walk(part.choice, [...path, step], [...labels, String(part.label || part.id)]);
    }
  };
  walk(counting?.root, [], []);
  return out;
}

// Every tagged choice of a counting construction (one of several labelled
// alternatives), with its path from the root, the labels along it and its
// alternatives: what a "tagIs" event names.
export function unionPaths(counting) {
  const out = [];
  const walk = (choice, path, labels) => {
    if (!choice || out.length >= TABLE_OUTCOMES) return;
    if (choice.kind === "constrained") {
      walk(choice.base, path, labels);
      return;
    }
    const product = choice.kind === "product";
    const union = choice.kind === "taggedUnion";
    if (!product && !union) return;
    if (union) out.push({ path, labels, alternatives: (choice.alternatives || []).map((a) => ({ id: a.id, label: String(a.label || a.id) })) });
    for (const part of (product ? choice.parts : choice.alternatives) || []) {
      const step = product ? { kind: "productPart", partId: part.id } : { kind: "alternative", alternativeId: part.id };
      walk(part.choice, [...path, step], [...labels, String(part.label || part.id)]);
    }
  };
  walk(counting?.root, [], []);
  return out;
}

// The primitive choices whose members events and variables can name: draws
// from a named pool or an indexed pool of a literal size, and multiset
// arrangements.
export function drawPaths(counting) {
  return primitivePaths(counting).filter((p) => countingMembers(counting, p.path) !== null);
}

// The primitive choices a numeric variable can count or sum over: those
// reached through products only (a choice inside one alternative has no
// value on the others), with the members they name.
export function variablePaths(counting) {
  return drawPaths(counting).filter((p) => p.path.every((step) => step.kind === "productPart"));
}

export const samePath = (a, b) => JSON.stringify(a || []) === JSON.stringify(b || []);
