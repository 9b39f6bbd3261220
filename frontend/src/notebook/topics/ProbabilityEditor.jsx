// The probability model editor of the review dialog: a starting point, the
// outcomes and their identities (or a captured counting construction, which
// can be prepared into a complete small table), the law, the named events
// and the numeric random variables, each input with its source and value.
import { useState } from "react";

import { Button } from "../../components/Button.jsx";
import { errorText } from "../../errors.js";
import { probabilityEditorsWords as words } from "../../use-color-mode.js";
import { BoundValue } from "./BoundValue.jsx";
import { copiedEditor, nextId, preparedOutcomes, probabilitySpecification, reconcileWeights, startEditor, TABLE_OUTCOMES } from "./probability.js";
import { outcomeLabels } from "./topics.js";

export const STARTS = ["people", "coins", "weighted", "named"];

export function freshProbabilityEditor(copiedValue = null) {
  return copiedValue === null ? startEditor("named", words) : copiedEditor(copiedValue, words);
}

function Input({ name, entry, symbols, onEntry }) {
  return (
    <>
      <span className="pb-input-name">{name}</span>
      <BoundValue
      label={words.valueOf(name)}
      value={entry?.value ?? ""}
      symbolId={entry?.symbolId ?? null}
      symbols={symbols}
      words={words}
      onValue={(value) => onEntry({ value, symbolId: null })}
      onSymbol={(symbolId) => onEntry({ value: entry?.value ?? "", symbolId })}
      />
    </>
  );
}

export function ProbabilityEditor({ form, change, symbols, controller, view }) {
  const editor = form.editor;
  const edit = (patch) => change({ editor: { ...editor, ...patch } });
  const [note, setNote] = useState(null);
  const [preparing, setPreparing] = useState(false);
  const atoms = editor.space === "atoms";
  const outcomes = editor.outcomes || [];
  const labelOf = (o, i) => String(o.label ?? "").trim() || String(i + 1);
  const setOutcome = (i, patch) => edit({ outcomes: outcomes.map((o, k) => (k === i ? { ...o, ...patch } : o)) });
  const setEvent = (i, patch) => edit({ events: editor.events.map((e, k) => (k === i ? { ...e, ...patch } : e)) });
  const setVariable = (i, patch) => edit({ variables: editor.variables.map((v, k) => (k === i ? { ...v, ...patch } : v)) });
  const namedEvents = editor.events.filter((e) => String(e.name ?? "").trim());

  // A counting space becomes a table of its outcomes, read from the law the
  // service reviews for it.
  const prepare = async () => {
    setNote(null);
    setPreparing(true);
    try {
      const built = probabilitySpecification({ ...editor, law: "uniform" });
      const reply = await controller.read("review_probability", { notebookId: view.notebook.id, baseDocumentId: view.mathDocument?.document?.id ?? null, ...built, text: form.reading });
      const preview = reply?.lawPreview || {};
      const prepared = preparedOutcomes(preview.cardinality, preview.rows, (outcome) => outcomeLabels(outcome, editor.counting).join(", "));
      if (!prepared) {
        setNote({ error: true, text: words.tooLarge });
        return;
      }
      edit({ space: "atoms", counting: null, outcomes: prepared, weights: {}, events: [], variables: [] });
      setNote({ error: false, text: words.prepared(prepared.length) });
    } catch (failure) {
      setNote({ error: true, text: errorText(failure) });
    } finally {
      setPreparing(false);
    }
  };

  return (
    <div className="tp-editor">
      <div role="group" aria-label={words.starts} className="nb-row tp-starts">
        {STARTS.map((start) => (
          <Button key={start} size="sm" variant={editor.start === start ? "default" : "outline"} aria-pressed={editor.start === start} onClick={() => change({ editor: startEditor(start, words) })}>
            {words.startNames[start]}
          </Button>
        ))}
      </div>
      <label className="nb-field-label">
        {words.sourceReading}
        <textarea className="nb-input" rows={2} value={form.reading} placeholder={words.readingPlaceholder} onChange={(event) => change({ reading: event.target.value })} />
      </label>
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {words.name}
          <input className="nb-input" value={editor.name} onChange={(event) => edit({ name: event.target.value })} />
        </label>
        <label className="nb-field-label">
          {words.experiment}
          <input className="nb-input" value={editor.experiment} onChange={(event) => edit({ experiment: event.target.value })} />
        </label>
        <label className="nb-field-label">
          {words.observed}
          <input className="nb-input" value={editor.observed} onChange={(event) => edit({ observed: event.target.value })} />
        </label>
      </div>
      <fieldset className="tp-rows">
        <legend className="small-label">{words.outcomesTitle}</legend>
        {atoms ? (
          <>
            <ol className="tp-members">
              {outcomes.map((o, i) => (
                <li key={o.id} className="nb-row">
                  <input className="nb-input" aria-label={words.outcomeLabel(i + 1)} value={o.label} onChange={(event) => setOutcome(i, { label: event.target.value })} />
                  <Button size="sm" variant="ghost" disabled={outcomes.length <= 1} onClick={() => edit({ outcomes: outcomes.filter((_, k) => k !== i) })}>
                    {words.removeOutcome}
                  </Button>
                </li>
              ))}
            </ol>
            {outcomes.length < TABLE_OUTCOMES ? (
              <Button size="sm" variant="outline" onClick={() => edit({ outcomes: [...outcomes, { id: nextId("o", outcomes), label: "" }] })}>
                {words.addOutcome}
              </Button>
            ) : null}
          </>
        ) : (
          <>
            <p>{words.countingSpace}</p>
            <p className="nb-muted">{words.prepareNote}</p>
            <Button size="sm" variant="outline" disabled={preparing} onClick={prepare}>
              {words.prepareTable}
            </Button>
          </>
        )}
        {note ? (
          <p className={note.error ? "nb-draft-error" : "nb-muted"} role={note.error ? "alert" : "status"}>
            {note.text}
          </p>
        ) : null}
      </fieldset>
      <fieldset className="tp-rows">
        <legend className="small-label">{words.lawTitle}</legend>
        <label className="nb-field-label">
          {words.lawChoice}
          <select value={atoms ? editor.law : "uniform"} disabled={!atoms} onChange={(event) => edit({ law: event.target.value, weights: reconcileWeights(editor) })}>
            {["uniform", "probabilities", "relativeWeights"].map((law) => (
              <option key={law} value={law}>
                {words.laws[law]}
              </option>
            ))}
          </select>
        </label>
        {(words.lawNotes[atoms ? editor.law : "uniform"] || []).map((line) => (
          <p key={line} className="nb-muted">
            {line}
          </p>
        ))}
        {atoms && editor.law !== "uniform" ? (
          <>
            {outcomes.map((o, i) => {
              const name = editor.law === "relativeWeights" ? words.weightName(labelOf(o, i)) : words.probabilityName(labelOf(o, i));
              return (
                <div key={o.id} className="nb-row tp-input-row">
                  <Input name={name} entry={editor.weights?.[o.id]} symbols={symbols} onEntry={(entry) => edit({ weights: { ...editor.weights, [o.id]: entry } })} />
                </div>
              );
            })}
            {editor.law === "relativeWeights" ? (
              <Button size="sm" variant="ghost" onClick={() => edit({ weights: reconcileWeights(editor) })}>
                {words.reconcile}
              </Button>
            ) : null}
          </>
        ) : null}
      </fieldset>
      {atoms ? (
        <fieldset className="tp-rows">
          <legend className="small-label">{words.eventsTitle}</legend>
          {editor.events.map((e, i) => (
            <div key={e.id} className="tp-pool">
              <div className="nb-row">
                <input className="nb-input tp-name" aria-label={words.eventName(i + 1)} value={e.name} onChange={(event) => setEvent(i, { name: event.target.value })} />
                <Button size="sm" variant="ghost" onClick={() => edit({ events: editor.events.filter((_, k) => k !== i) })}>
                  {words.removeEvent}
                </Button>
              </div>
              <div className="nb-row tp-grid">
                {outcomes.map((o, k) => (
                  <label key={o.id} className="tp-check">
                    <input
                      type="checkbox"
                      aria-label={words.memberOf(e.name || String(i + 1), labelOf(o, k))}
                      checked={(e.members || []).includes(o.id)}
                      onChange={(event) => setEvent(i, { members: event.target.checked ? [...(e.members || []), o.id] : (e.members || []).filter((m) => m !== o.id) })}
                    />{" "}
                    {labelOf(o, k)}
                  </label>
                ))}
              </div>
            </div>
          ))}
          <Button size="sm" variant="outline" onClick={() => edit({ events: [...editor.events, { id: nextId("e", editor.events), name: "", members: [] }] })}>
            {words.addEvent}
          </Button>
        </fieldset>
      ) : null}
      {atoms ? (
        <fieldset className="tp-rows">
          <legend className="small-label">{words.variablesTitle}</legend>
          {editor.variables.map((v, i) => (
            <div key={v.id} className="tp-pool">
              <div className="nb-row tp-grid">
                <input className="nb-input tp-name" aria-label={words.variableName(i + 1)} value={v.name} onChange={(event) => setVariable(i, { name: event.target.value })} />
                <label className="nb-field-label">
                  {words.variableKind}
                  <select value={v.kind} onChange={(event) => setVariable(i, { kind: event.target.value })}>
                    {["valueTable", "indicator"].map((kind) => (
                      <option key={kind} value={kind}>
                        {words.variableKinds[kind]}
                      </option>
                    ))}
                  </select>
                </label>
                {v.kind === "indicator" ? (
                  <label className="nb-field-label">
                    {words.indicatorOf}
                    <select value={v.eventId} onChange={(event) => setVariable(i, { eventId: event.target.value })}>
                      <option value="">—</option>
                      {namedEvents.map((e) => (
                        <option key={e.id} value={e.id}>
                          {e.name}
                        </option>
                      ))}
                    </select>
                  </label>
                ) : null}
                <Button size="sm" variant="ghost" onClick={() => edit({ variables: editor.variables.filter((_, k) => k !== i) })}>
                  {words.removeVariable}
                </Button>
              </div>
              {v.kind === "valueTable"
                ? outcomes.map((o, k) => (
                    <div key={o.id} className="nb-row tp-input-row">
                      <Input name={words.variableValue(v.name || String(i + 1), labelOf(o, k))} entry={v.values?.[o.id]} symbols={symbols} onEntry={(entry) => setVariable(i, { values: { ...v.values, [o.id]: entry } })} />
                    </div>
                  ))
                : null}
            </div>
          ))}
          <Button size="sm" variant="outline" onClick={() => edit({ variables: [...editor.variables, { id: nextId("x", editor.variables), name: "", kind: "valueTable", eventId: "", values: {} }] })}>
            {words.addVariable}
          </Button>
        </fieldset>
      ) : null}
      <p className="nb-muted">{words.summary(atoms ? outcomes.length : 0, namedEvents.length, editor.variables.filter((v) => String(v.name ?? "").trim()).length)}</p>
    </div>
  );
}
