// The review dialog of a numbers, sequence or counting investigation: the
// learner's reading (typed, from the draft, from a copied value, or the
// accepted item when editing) is sent for review, the answer shows how the
// mathematics core read it, and only a confirmed reading is used. The fields
// are kept as the topic's review draft while the dialog is open.
import { useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { countingReviewWords, countingTypesWords, integerReviewWords, probabilityReviewWords, sequenceReviewWords } from "../../use-color-mode.js";
import { formLatex } from "../mathitems.js";
import { useAddedFocus } from "../addedFocus.js";
import { Dialog } from "../Dialog.jsx";
import { BoundValue } from "./BoundValue.jsx";
import { CountingEditor, freshEditor } from "./CountingEditor.jsx";
import { freshProbabilityEditor, ProbabilityEditor } from "./ProbabilityEditor.jsx";
import { MassBars } from "./ProbabilityScreen.jsx";
import { probabilityEditor, probabilitySpecification, rationalText } from "./probability.js";
import { countingNodes, countingSpecification, draftFits, editorOf, MAX_INPUTS, numbersFields, sequenceFields, topicText, TOPICS } from "./topics.js";
import { reviewDraftOf, saveReviewDraft } from "./viewState.js";

const WORDS = { numbers: integerReviewWords, sequence: sequenceReviewWords, counting: countingReviewWords, probability: probabilityReviewWords };

// The start of a fresh dialog of each topic, from an optional reading.
function freshForm(topic, words, start) {
  if (topic === "probability") {
    // A copy of a model is reviewed as the service prepared it.
    if (start?.copy) return { reading: "", editor: null, copy: start.copy, scopeRef: null, sourceRole: "definition" };
    if (start?.sourceValue) return { reading: "", editor: freshProbabilityEditor(start.copiedValue ?? ""), scopeRef: null, sourceRole: "values" };
    return { reading: topicText("probability", start?.text ?? ""), editor: freshProbabilityEditor(), scopeRef: null, sourceRole: "definition" };
  }
  const given = topicText(topic, start?.text ?? "");
  // A bare integer copied from another result becomes a named input.
  const bare = /^[+-]?[0-9]+$/.test(given.trim());
  const text = bare && topic === "numbers" ? `a = ${given.trim()}` : given;
  if (topic === "counting" && bare) {
    const editor = freshEditor(words);
    return { reading: "", editor: { ...editor, parameters: [{ id: "param-1", name: "n", value: given.trim() }], length: "n" }, scopeRef: null, sourceRole: "values" };
  }
  if (topic === "numbers") {
    return { name: words.defaultName, text, named: false, inputs: [{ name: "a", value: "" }], scopeRef: null, sourceRole: "definition" };
  }
  if (topic === "sequence") {
    return { name: "a", index: "n", first: "1", last: "", unbounded: true, mode: "explicit", text, separate: false, initial: "", rule: "", parameters: [], scopeRef: null };
  }
  return { reading: text, editor: freshEditor(words), scopeRef: null, sourceRole: "definition" };
}

// The form of an accepted item being edited again.
function editedForm(topic, words, detail) {
  const spec = detail?.specification || {};
  const context = detail?.context || {};
  if (topic === "numbers") {
    const bound = new Map((context.bindings || []).map((b) => [b.inputId, b.binding]));
    const inputs = (spec.inputs || []).map((input) => {
      const binding = bound.get(input.id);
      return { id: input.id, name: input.name, value: binding?.kind === "local" ? binding.value ?? "" : "", symbolId: binding?.kind === "scalar" ? binding.symbolId : null };
    });
    return { name: spec.name || words.defaultName, text: detail?.item?.authoredText ?? "", named: true, inputs, scopeRef: context.scalarScope ?? null, sourceRole: "definition" };
  }
  if (topic === "sequence") {
    const mode = spec.definition?.kind === "terms" || spec.definition?.kind === "recurrence" ? spec.definition.kind : "explicit";
    const parameters = (context.parameters || []).map((p) => ({ name: p.name, value: p.binding?.kind === "local" ? p.binding.value ?? "" : "", symbolId: p.binding?.kind === "scalar" ? p.binding.symbolId : null }));
    return {
      name: spec.name ?? "a",
      index: spec.index ?? "n",
      first: String(spec.first ?? 1),
      last: spec.last === null || spec.last === undefined ? "" : String(spec.last),
      unbounded: spec.last === null || spec.last === undefined,
      mode,
      text: detail?.item?.authoredText ?? "",
      separate: false,
      initial: "",
      rule: "",
      parameters,
      scopeRef: context.scalarScope ?? null,
    };
  }
  if (topic === "probability") return { reading: detail?.item?.authoredText ?? "", editor: probabilityEditor(spec, context.bindings), scopeRef: context.scalarScope ?? null, sourceRole: "definition" };
  return { reading: detail?.item?.authoredText ?? "", editor: editorOf(spec, context.bindings), scopeRef: context.scalarScope ?? null, sourceRole: "definition" };
}

// The symbols of a shared group, offered for bindings.
function useScopeSymbols(controller, notebookId, scopeRef) {
  const [symbols, setSymbols] = useState([]);
  const key = scopeRef ? `${scopeRef.scopeId}:${scopeRef.versionId}` : "";
  useEffect(() => {
    if (!scopeRef) {
      setSymbols([]);
      return undefined;
    }
    let live = true;
    controller.read("read_algebra_scope", { notebookId, scope: scopeRef }).then(
      (answer) => live && setSymbols((answer?.symbols || answer?.scope?.symbols || []).filter((s) => s?.id)),
      () => live && setSymbols([]),
    );
    return () => {
      live = false;
    };
  }, [controller, notebookId, key]);
  return symbols;
}

function NumbersFields({ form, change, words, symbols, locked }) {
  const inputs = form.inputs || [];
  const setInput = (i, patch) => change({ inputs: inputs.map((input, k) => (k === i ? { ...input, ...patch } : input)) });
  const [rows, added] = useAddedFocus(".tp-input-row");
  return (
    <>
      <label className="nb-field-label">
        {words.investigationName}
        <input className="nb-input" value={form.name} onChange={(event) => change({ name: event.target.value })} />
      </label>
      {form.named ? (
        <fieldset className="tp-rows" ref={rows}>
          <legend className="small-label">{words.namedInputs}</legend>
          {inputs.map((input, i) => (
            <div key={i} className="nb-row tp-input-row">
              <input className="nb-input tp-name" aria-label={words.inputName(i + 1)} value={input.name} disabled={locked} onChange={(event) => setInput(i, { name: event.target.value })} />
              <BoundValue
                label={words.valueOf(input.name || String(i + 1))}
                value={input.value}
                symbolId={input.symbolId}
                symbols={symbols}
                words={words}
                locked={locked}
                onValue={(value) => setInput(i, { value })}
                onSymbol={(symbolId) => setInput(i, { symbolId })}
              />
              <Button size="sm" variant="ghost" disabled={inputs.length <= 1 || locked} onClick={() => change({ inputs: inputs.filter((_, k) => k !== i) })}>
                {words.removeInput}
              </Button>
            </div>
          ))}
          <div className="nb-row">
            {inputs.length < MAX_INPUTS ? (
              <Button size="sm" variant="outline" disabled={locked} onClick={() => {
                  added();
                  change({ inputs: [...inputs, { name: `n${inputs.length + 1}`, value: "" }] });
                }}
              >
                {words.addInput}
              </Button>
            ) : null}
            <Button size="sm" variant="ghost" disabled={locked} onClick={() => change({ named: false })}>
              {words.useReading}
            </Button>
          </div>
        </fieldset>
      ) : (
        <>
          <label className="nb-field-label">
            {words.reading}
            <textarea className="nb-input" rows={3} value={form.text} placeholder={words.readingPlaceholder} disabled={locked} onChange={(event) => change({ text: event.target.value })} />
          </label>
          <div className="nb-row">
            <Button size="sm" variant="ghost" disabled={locked} onClick={() => change({ named: true })}>
              {words.editInputs}
            </Button>
          </div>
        </>
      )}
    </>
  );
}

// How the sequence's own rule is written: the way of defining it and the
// reading (or the initial terms and the rule apart).
function SequenceRule({ form, change, words }) {
  return (
    <>
      <label className="nb-field-label">
        {words.definedBy}
        <select value={form.mode} onChange={(event) => change({ mode: event.target.value })}>
          {["explicit", "recurrence", "terms"].map((mode) => (
            <option key={mode} value={mode}>
              {words.modes[mode]}
            </option>
          ))}
        </select>
      </label>
      {form.mode === "recurrence" ? (
        <label className="tp-check">
          <input type="checkbox" checked={form.separate} onChange={(event) => change({ separate: event.target.checked })} /> {words.separate}
        </label>
      ) : null}
      {form.mode === "recurrence" && form.separate ? (
        <div className="nb-row tp-grid">
          <label className="nb-field-label">
            {words.initialTerms}
            <textarea className="nb-input" rows={2} value={form.initial} onChange={(event) => change({ initial: event.target.value })} />
          </label>
          <label className="nb-field-label">
            {words.rule}
            <input className="nb-input" value={form.rule} onChange={(event) => change({ rule: event.target.value })} />
          </label>
        </div>
      ) : (
        <label className="nb-field-label">
          {words.reading}
          <textarea className="nb-input" rows={3} value={form.text} placeholder={words.readingPlaceholders[form.mode]} onChange={(event) => change({ text: event.target.value })} />
        </label>
      )}
    </>
  );
}

// `fromFunction`: the selected function supplies the rule, so neither a way
// of writing one nor a reading is offered; the indices and the parameters'
// values are still the learner's to choose.
function SequenceFields({ form, change, words, symbols, fromFunction }) {
  const parameters = form.parameters || [];
  const [rows, added] = useAddedFocus(".tp-input-row");
  const setParameter = (i, patch) => change({ parameters: parameters.map((p, k) => (k === i ? { ...p, ...patch } : p)) });
  return (
    <>
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {words.sequenceName}
          <input className="nb-input tp-short" value={form.name} onChange={(event) => change({ name: event.target.value })} />
        </label>
        <label className="nb-field-label">
          {words.indexLetter}
          <input className="nb-input tp-short" value={form.index} onChange={(event) => change({ index: event.target.value })} />
        </label>
        <label className="nb-field-label">
          {words.firstIndex}
          <input className="nb-input tp-short" inputMode="numeric" value={form.first} onChange={(event) => change({ first: event.target.value })} />
        </label>
        {form.mode !== "terms" || fromFunction ? (
          <>
            <label className="nb-field-label">
              {words.lastIndex}
              <input className="nb-input tp-short" inputMode="numeric" value={form.last} disabled={form.unbounded} onChange={(event) => change({ last: event.target.value })} />
            </label>
            <label className="tp-check">
              <input type="checkbox" checked={form.unbounded} onChange={(event) => change({ unbounded: event.target.checked })} /> {words.unbounded}
            </label>
          </>
        ) : null}
      </div>
      {fromFunction ? null : <SequenceRule form={form} change={change} words={words} />}
      <fieldset className="tp-rows" ref={rows}>
        <legend className="small-label">{words.parameters}</legend>
        {parameters.map((p, i) => (
          <div key={i} className="nb-row tp-input-row">
            <input className="nb-input tp-name" aria-label={words.parameterName(i + 1)} value={p.name} onChange={(event) => setParameter(i, { name: event.target.value })} />
            <BoundValue
              label={words.valueOf(p.name || String(i + 1))}
              value={p.value}
              symbolId={p.symbolId}
              symbols={symbols}
              words={words}
              placeholder={words.exactOrUnset}
              onValue={(value) => setParameter(i, { value })}
              onSymbol={(symbolId) => setParameter(i, { symbolId })}
            />
            <Button size="sm" variant="ghost" onClick={() => change({ parameters: parameters.filter((_, k) => k !== i) })}>
              {words.removeParameter}
            </Button>
          </div>
        ))}
        <Button
          size="sm"
          variant="outline"
          onClick={() => {
            added();
            change({ parameters: [...parameters, { name: "", value: "" }] });
          }}
        >
          {words.addParameter}
        </Button>
      </fieldset>
    </>
  );
}

// What the review answered: the reading as typeset, its values or first
// terms.
function ReviewAnswer({ topic, answer, words }) {
  const given = answer?.values || {};
  const names = new Map();
  for (const input of answer?.specification?.inputs || []) names.set(input.id, input.name);
  for (const p of answer?.specification?.parameters || []) names.set(p.id, p.name);
  // Inputs and parameters in the order the reviewed investigation lists them.
  const values = Object.fromEntries([...[...names.keys()].filter((id) => id in given).map((id) => [id, given[id]]), ...Object.entries(given).filter(([id]) => !names.has(id))]);
  const rows = answer?.preview?.rows || [];
  return (
    <section className="tp-answer" aria-label={words.readAs}>
      <h3 className="small-label">{words.readAs}</h3>
      {answer?.notation ? <MathText latex={formLatex(answer.notation)} display /> : null}
      {topic !== "sequence" && topic !== "probability" && Object.keys(values).length ? (
        <ul className="tp-values">
          {Object.entries(values).map(([id, value]) => (
            <li key={id}>
              <strong>{names.get(id) ?? ""}</strong> = {value?.status === "exact" ? value.value : words.unset}
            </li>
          ))}
        </ul>
      ) : null}
      {topic === "probability" ? <LawReview answer={answer} words={words} /> : null}
      {topic === "counting" ? <CountingReading specification={answer?.specification} /> : null}
      {topic === "sequence" && rows.length ? (
        <p className="tp-preview">
          {words.firstTerms}{" "}
          {rows.slice(0, 6).map((row, i) => (
            <span key={i} className="tp-preview-term">
              <MathText latex={row.term?.latex ?? words.unsetLatex} />
            </span>
          ))}
        </p>
      ) : null}
    </section>
  );
}

// What a counting space was read as, whose notation is only its name: each
// part of it, with its kind, its order and repetition, and what a selection
// chooses from ("Whole space: Selection · Order does not matter · Without
// repetition · 2 chosen from Objects (4 objects)").
function CountingReading({ specification }) {
  const tw = countingTypesWords;
  const pools = new Map((specification?.pools || []).map((pool) => [pool.id, pool]));
  const parameters = new Map((specification?.parameters || []).map((p) => [p.id, p.name]));
  // A size written as a number, or as the parameter that sets it.
  const sized = (ref) => (ref?.kind === "literal" ? ref.value : ref?.kind === "parameter" ? parameters.get(ref.parameterId) ?? null : null);
  const nodes = countingNodes(specification?.root);
  if (!nodes.length) return null;
  return (
    <ul className="tp-values" data-testid="counting-reading">
      {nodes.map((node, at) => {
        const pool = pools.get(node.poolId);
        const length = sized(node.length);
        const size = pool?.kind === "indexed" ? sized(pool.size) : (pool?.members || []).length;
        const parts = [tw.kinds[node.kind] ?? "", node.order ? tw.order[node.order] : "", node.repetition ? tw.repetition[node.repetition] : ""];
        if (node.kind === "draw" && pool && length !== null && size !== null) parts.push(tw.draw(length, pool.name || "", /^\d+$/.test(String(size)) ? Number(size) : size));
        return (
          <li key={node.id ?? at}>
            <strong>{node.depth === 0 ? tw.wholeSpace : node.label || tw.kinds[node.kind] || ""}</strong>: {parts.filter(Boolean).join(" · ")}
          </li>
        );
      })}
    </ul>
  );
}

// What the review found of a probability law: checked with its
// normalization, or values still unset, and the law as mass bars.
function LawReview({ answer, words }) {
  const preview = answer?.lawPreview;
  const unset = Object.values(answer?.values || {}).some((value) => value?.status !== "exact");
  const line = unset ? words.someUnset : preview?.status === "exact" ? words.lawChecked(rationalText(preview.normalization)) : words.unresolved;
  return (
    <>
      <p className="tp-result" data-testid="law-status">
        {line}
      </p>
      {preview?.status === "exact" && (preview.rows || []).length ? <MassBars rows={preview.rows} specification={answer.specification} /> : null}
    </>
  );
}

// The copied model's outline (or the model made from observed data): its
// name, its outcomes and the events it leaves behind.
function CopiedModel({ copy, words }) {
  const spec = copy.specification || {};
  const omitted = copy.omittedEvents || [];
  return (
    <section className="tp-card">
      <p className="nb-muted">{copy.sourceData ? words.empiricalNote : words.copyNote}</p>
      <p>
        <strong>{spec.name || words.defaultName}</strong>
      </p>
      {omitted.length ? <p className="nb-muted">{words.omitted(omitted.map((e) => e.name ?? e.id ?? e).join(", "))}</p> : null}
    </section>
  );
}

// The fields the review and accept commands carry, or { error }.
function fieldsOf(topic, form, words, start) {
  const common = {};
  if (start?.replaceItem) common.replaceItem = start.replaceItem;
  if (form.scopeRef) common.scopeRef = form.scopeRef;
  if (start?.sourceValue) common.sourceValue = start.sourceValue;
  if (topic === "sequence" && start?.sourceFunction) common.sourceFunction = start.sourceFunction;
  // A case proposed by a guide keeps the guide case it came from.
  if (start?.guideCase) common.guideCase = start.guideCase;
  if (topic === "numbers") return { fields: { ...numbersFields({ ...form, defaultName: words.defaultName }), ...common, sourceRole: form.sourceRole } };
  if (topic === "sequence") {
    // A sequence of a function's values is read from the function alone: no
    // reading of the learner's is sent to be shown as its text.
    const read = sequenceFields(start?.sourceFunction ? { ...form, mode: "explicit", separate: false, text: "" } : form);
    if (read.error) return { error: words.extentNeeded };
    return { fields: { ...read.fields, ...common } };
  }
  if (topic === "probability") {
    if (form.copy) {
      const source = form.copy.sourceData ? { sourceData: form.copy.sourceData } : { sourceModel: form.copy.sourceModel };
      return { fields: { specification: form.copy.specification, bindings: form.copy.bindings, ...source, text: form.reading, ...common, sourceRole: form.sourceRole } };
    }
    return { fields: { ...probabilitySpecification(form.editor), text: form.reading, ...common, sourceRole: form.sourceRole } };
  }
  const built = countingSpecification(form.editor);
  return { fields: { ...built, text: form.reading, ...common, sourceRole: form.sourceRole } };
}

export function TopicReview({ controller, view, topic, start = null, onClose }) {
  const words = WORDS[topic];
  const spec = TOPICS[topic];
  const initial = useMemo(() => {
    const saved = reviewDraftOf(view, topic);
    const purpose = { replaceItem: start?.replaceItem ?? null, fromDraft: Boolean(start?.fromDraft), baseDraftId: start?.baseDraftId ?? null, sourceValue: start?.sourceValue ?? null, sourceFunction: start?.sourceFunction ?? null, guideCase: start?.guideCase ?? null };
    const copying = Boolean(start?.copy || saved?.form?.copy);
    if (saved?.form && !copying && draftFits(saved, purpose)) return saved.form;
    return start?.detail ? editedForm(topic, words, start.detail) : freshForm(topic, words, start);
  }, []);
  const [form, setForm] = useState(initial);
  const [answer, setAnswer] = useState(null);
  const [confirmed, setConfirmed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const generation = useRef(0);
  const groups = view.mathDocument?.connected?.groups || [];
  const symbols = useScopeSymbols(controller, view.notebook.id, form.scopeRef);
  const documentId = view.mathDocument?.document?.id ?? null;
  const locked = Boolean(start?.sourceValue);

  const change = (patch) => {
    generation.current += 1;
    setForm((was) => {
      const next = { ...was, ...patch };
      saveReviewDraft(controller, view, topic, {
        form: next,
        replaceItem: start?.replaceItem ?? null,
        fromDraft: Boolean(start?.fromDraft),
        baseDraftId: start?.baseDraftId ?? null,
        sourceValue: start?.sourceValue ?? null,
        sourceFunction: start?.sourceFunction ?? null,
        guideCase: start?.guideCase ?? null,
      });
      return next;
    });
    setAnswer(null);
    setConfirmed(false);
    setError(null);
  };

  const review = async () => {
    const built = fieldsOf(topic, form, words, start);
    if (built.error) {
      setError(built.error);
      return;
    }
    const asked = generation.current;
    setBusy(true);
    setError(null);
    try {
      await controller.flushDrafts();
      // A reading of the draft keeps the draft's own sources (its pages or
      // handwriting) while the draft's prepared reading is open.
      const current = controller.view?.() || view;
      const open = current?.mathReviewBatchId && current.mathReviewBatchId !== (current.mathDocument?.document?.reviewBatchId ?? null);
      if (start?.fromDraft && open) Object.assign(built.fields, { fromDraft: true, baseDraftId: current.draft?.id ?? null });
      const reply = await controller.read(spec.review, { notebookId: view.notebook.id, baseDocumentId: documentId, ...built.fields });
      if (asked === generation.current) setAnswer({ reply, fields: built.fields });
    } catch (failure) {
      if (asked === generation.current) setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const use = async () => {
    if (!answer || !confirmed) return;
    setBusy(true);
    try {
      await controller.mutate(spec.accept, {
        ...answer.fields,
        baseDocumentId: answer.reply.baseDocumentId ?? documentId,
        baseDraftId: answer.reply.baseDraftId ?? null,
        mappingConfirmed: true,
        ...(topic === "counting" || topic === "probability" ? { distinctLabelsConfirmed: true } : {}),
      });
      saveReviewDraft(controller, view, topic, null);
      onClose(true);
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
    }
  };

  const cancel = () => {
    if (reviewDraftOf(view, topic)) saveReviewDraft(controller, view, topic, null);
    onClose(false);
  };

  return (
    <Dialog
      wide
      title={answer ? words.reviewTitle : words.title}
      description={words.description}
      onOpenChange={(open) => !open && onClose(false)}
      className="tp-review"
      footer={
        <>
          <Button variant="outline" onClick={cancel}>
            {words.cancel}
          </Button>
          {answer ? (
            <Button disabled={!confirmed || busy} onClick={use}>
              {words.use}
            </Button>
          ) : (
            <Button disabled={busy} onClick={review}>
              {busy ? words.reviewing : words.review}
            </Button>
          )}
        </>
      }
    >
      {locked ? <p className="nb-muted">{words.copiedNote}</p> : null}
      {topic === "sequence" && start?.sourceFunction ? <p className="nb-muted">{words.functionNote}</p> : null}
      {topic === "numbers" ? <NumbersFields form={form} change={change} words={words} symbols={symbols} locked={locked} /> : null}
      {topic === "sequence" ? <SequenceFields form={form} change={change} words={words} symbols={symbols} fromFunction={Boolean(start?.sourceFunction)} /> : null}
      {topic === "counting" ? <CountingEditor form={form} change={change} symbols={symbols} /> : null}
      {topic === "probability" && form.editor ? <ProbabilityEditor form={form} change={change} symbols={symbols} controller={controller} view={view} /> : null}
      {topic === "probability" && form.copy ? <CopiedModel copy={form.copy} words={words} /> : null}
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {words.sharedValues}
          <select
            value={form.scopeRef ? `${form.scopeRef.scopeId}|${form.scopeRef.versionId}` : ""}
            onChange={(event) => {
              const [scopeId, versionId] = event.target.value.split("|");
              change({ scopeRef: event.target.value ? { scopeId, versionId } : null });
            }}
          >
            <option value="">{words.keepLocal}</option>
            {groups.map((g) => (
              <option key={`${g.ref?.scopeId}|${g.ref?.versionId}`} value={`${g.ref?.scopeId}|${g.ref?.versionId}`}>
                {g.title || words.untitledGroup}
              </option>
            ))}
          </select>
        </label>
        {topic !== "sequence" ? (
          <label className="nb-field-label">
            {words.originalSupplies}
            <select value={form.sourceRole} onChange={(event) => change({ sourceRole: event.target.value })}>
              <option value="definition">{words.roles.definition}</option>
              <option value="values">{words.roles.values}</option>
            </select>
          </label>
        ) : null}
      </div>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {error}
        </p>
      ) : null}
      {answer ? (
        <>
          <ReviewAnswer topic={topic} answer={answer.reply} words={words} />
          <label className="tp-check tp-confirm">
            <input type="checkbox" checked={confirmed} onChange={(event) => setConfirmed(event.target.checked)} /> {words.confirm}
          </label>
        </>
      ) : null}
    </Dialog>
  );
}
