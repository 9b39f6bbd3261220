// The probability model editor of the review dialog: a starting point, the
// outcomes and their identities (or a captured counting construction, which
// can be prepared into a complete small table), the law, the named events
// and the numeric random variables, each input with its source and value.
import { useState } from "react";

import { Button } from "../../components/Button.jsx";
import { errorText } from "../../errors.js";
import { probabilityEditorsWords as words } from "../../use-color-mode.js";
import { useAddedFocus } from "../addedFocus.js";
import { BoundValue } from "./BoundValue.jsx";
import { COMPARISONS, copiedEditor, countingMembers, drawPaths, memberKeyOfNumber, nextId, numberOfMemberKey, preparedOutcomes, probabilitySpecification, reconcileWeights, restartEditor, samePath, startEditor, TABLE_OUTCOMES, unionPaths, variablePaths, withCountingParameters } from "./probability.js";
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

function Choose({ label, value, options, onPick, empty = "—" }) {
  return (
    <label className="nb-field-label">
      {label}
      <select aria-label={label} value={value ?? ""} onChange={(event) => onPick(event.target.value)}>
        {empty === null ? null : <option value="">{empty}</option>}
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </label>
  );
}

// A numeric variable of the model compared with an exact value, typed or
// read from a parameter.
function CompareFields({ e, label, variables, parameters, onChange }) {
  return (
    <>
      <Choose label={`${words.comparedVariable} · ${label}`} value={e.variableId} options={variables.map((v) => ({ value: v.id, label: v.name }))} onPick={(variableId) => onChange({ variableId })} />
      <Choose label={`${words.comparison} · ${label}`} value={e.comparison || "ge"} empty={null} options={COMPARISONS.map((c) => ({ value: c, label: words.comparisons[c] }))} onPick={(comparison) => onChange({ comparison })} />
      <Choose label={`${words.comparedSource} · ${label}`} value={e.valueParameterId} empty={words.localValue} options={parameters.map((p) => ({ value: p.id, label: p.name }))} onPick={(valueParameterId) => onChange({ valueParameterId })} />
      {e.valueParameterId ? null : (
        <label className="nb-field-label">
          {`${words.comparedValue} · ${label}`}
          <input className="nb-input tp-short" aria-label={`${words.comparedValue} · ${label}`} value={e.value ?? ""} onChange={(event) => onChange({ value: event.target.value })} />
        </label>
      )}
    </>
  );
}

// The alternative a tagged choice of the construction takes.
function TagFields({ e, label, unions, onChange }) {
  const index = Math.max(0, unions.findIndex((u) => samePath(u.path, e.path ?? unions[0]?.path)));
  const union = unions[index];
  return (
    <>
      {unions.length > 1 ? (
        <Choose label={`${words.choice} · ${label}`} value={String(index)} empty={null} options={unions.map((u, k) => ({ value: String(k), label: u.labels.join(" · ") || words.wholeChoice }))} onPick={(k) => onChange({ path: unions[Number(k)].path, alternativeId: "" })} />
      ) : null}
      <Choose label={`${words.alternative} · ${label}`} value={e.alternativeId} options={(union?.alternatives || []).map((a) => ({ value: a.id, label: a.label }))} onPick={(alternativeId) => onChange({ alternativeId })} />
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
  // On a counting construction, events and variables name the members of
  // one of its primitive choices: a draw's pool or an arrangement's types.
  const pool = atoms ? null : countingMembers(editor.counting);
  // A construction of several draws: each event or variable says which.
  const draws = atoms ? [] : drawPaths(editor.counting);
  const poolAt = (path) => (atoms ? null : countingMembers(editor.counting, path ?? null));
  // A variable counts or sums over a choice every outcome makes: one
  // reached through products only.
  const sums = atoms ? [] : variablePaths(editor.counting);
  const sumAt = (path) => (atoms || !sums.length ? null : countingMembers(editor.counting, path ?? sums[0].path));
  const choiceSelect = (label, path, onPick, choices = draws) =>
    choices.length > 1 ? (
      <label className="nb-field-label">
        {label}
        <select aria-label={label} value={String(Math.max(0, choices.findIndex((d) => samePath(d.path, path ?? choices[0].path))))} onChange={(event) => onPick(choices[Number(event.target.value)].path)}>
          {choices.map((d, k) => (
            <option key={k} value={String(k)}>
              {d.labels.join(" · ")}
            </option>
          ))}
        </select>
      </label>
    ) : null;
  // The tagged choices of the construction, whose alternative an event can name.
  const unions = atoms ? [] : unionPaths(editor.counting);
  // Named events and variables need a table, a choice whose members they can
  // name, or alternatives to tell apart.
  const named = atoms || pool !== null || unions.length > 0;
  const namedVariables = editor.variables.filter((v) => String(v.name ?? "").trim());
  const kindsOf = (e) => [
    "includes",
    ...(poolAt(e.path)?.ordered || e.kind === "position" ? ["position"] : []),
    ...(namedVariables.length || e.kind === "valueCompare" ? ["valueCompare"] : []),
    ...(unions.length || e.kind === "tagIs" ? ["tagIs"] : []),
  ];
  // A tagged-choice event names a union; a member event a draw: a kind
  // changed between them starts from the first of its own.
  const eventPath = (e, kind) => {
    if (kind === "tagIs") return { path: unions[0]?.path ?? [], alternativeId: "" };
    if ((kind === "includes" || kind === "position") && !poolAt(e.path)) return { path: null, memberId: "" };
    return {};
  };
  const parameters = withCountingParameters(editor.parameters, atoms ? null : editor.counting);
  const [outcomeRows, outcomeAdded] = useAddedFocus(":scope > li");
  const [parameterRows, parameterAdded] = useAddedFocus(":scope > .tp-input-row");
  const [eventRows, eventAdded] = useAddedFocus(":scope > .tp-pool");
  const [variableRows, variableAdded] = useAddedFocus(":scope > .tp-pool");
  const setParameter = (i, patch) => edit({ parameters: parameters.map((p, k) => (k === i ? { ...p, ...patch } : p)) });
  const fromCounting = new Set((atoms ? [] : editor.counting?.parameters || []).map((p) => p.id));
  const variableKinds = atoms ? ["valueTable", "indicator"] : sums.length ? ["occurrences", "memberSum", "indicator"] : ["indicator"];
  // A member chosen from those listed, or typed by its number (from 1) in a
  // pool too large to list; the typed text is kept as typed.
  const memberSelect = (label, value, onPick, at = pool, typed = undefined, onType = null) =>
    at?.numbered ? (
      <label className="nb-field-label">
        {label}
        <input
          className="nb-input tp-short"
          aria-label={label}
          inputMode="numeric"
          value={typed ?? numberOfMemberKey(value)}
          onChange={(event) => onType(event.target.value)}
        />
      </label>
    ) : (
      <label className="nb-field-label">
        {label}
        <select aria-label={label} value={value ?? ""} onChange={(event) => onPick(event.target.value)}>
          <option value="">—</option>
          {(at?.members || []).map((m) => (
            <option key={m.id} value={m.id}>
              {m.label || m.id}
            </option>
          ))}
        </select>
      </label>
    );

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
          <Button key={start} size="sm" variant={editor.start === start ? "default" : "outline"} aria-pressed={editor.start === start} onClick={() => change({ editor: restartEditor(editor, start, words) })}>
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
            <ol className="tp-members" ref={outcomeRows}>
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
              <Button size="sm" variant="outline" onClick={() => outcomeAdded(() => edit({ outcomes: [...outcomes, { id: nextId("o", outcomes), label: "" }] }))}>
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
      <fieldset className="tp-rows" ref={parameterRows}>
        <legend className="small-label">{words.parametersTitle}</legend>
        {parameters.map((p, i) => (
          <div key={p.id} className="nb-row tp-input-row">
            <input className="nb-input tp-name" aria-label={words.parameterName(i + 1)} value={p.name} disabled={fromCounting.has(p.id)} onChange={(event) => setParameter(i, { name: event.target.value })} />
            <Input name={p.name || String(i + 1)} entry={p} symbols={symbols} onEntry={(entry) => setParameter(i, entry)} />
            {fromCounting.has(p.id) ? null : (
              <Button size="sm" variant="ghost" onClick={() => edit({ parameters: parameters.filter((_, k) => k !== i) })}>
                {words.removeParameter}
              </Button>
            )}
          </div>
        ))}
        <Button size="sm" variant="outline" onClick={() => parameterAdded(() => edit({ parameters: [...parameters, { id: nextId("a", parameters), name: "", value: "" }] }))}>
          {words.addParameter}
        </Button>
      </fieldset>
      {named ? (
        <fieldset className="tp-rows" ref={eventRows}>
          <legend className="small-label">{words.eventsTitle}</legend>
          {atoms ? null : <p className="nb-muted">{words.countingNames}</p>}
          {editor.events.map((e, i) => (
            <div key={e.id} className="tp-pool">
              <div className="nb-row">
                <input className="nb-input tp-name" aria-label={words.eventName(i + 1)} value={e.name} onChange={(event) => setEvent(i, { name: event.target.value })} />
                <Button size="sm" variant="ghost" onClick={() => edit({ events: editor.events.filter((_, k) => k !== i) })}>
                  {words.removeEvent}
                </Button>
              </div>
              {atoms ? null : (
                <div className="nb-row tp-grid">
                  <label className="nb-field-label">
                    {words.eventKind}
                    <select aria-label={words.eventKind} value={e.kind || "includes"} onChange={(event) => setEvent(i, { kind: event.target.value, ...eventPath(e, event.target.value) })}>
                      {kindsOf(e).map((kind) => (
                        <option key={kind} value={kind}>
                          {words.eventKinds[kind]}
                        </option>
                      ))}
                    </select>
                  </label>
                  {e.kind === "valueCompare" ? (
                    <CompareFields e={e} label={e.name || String(i + 1)} variables={namedVariables} parameters={parameters.filter((p) => String(p.name ?? "").trim())} onChange={(patch) => setEvent(i, patch)} />
                  ) : e.kind === "tagIs" ? (
                    <TagFields e={e} label={e.name || String(i + 1)} unions={unions} onChange={(patch) => setEvent(i, patch)} />
                  ) : (
                    <>
                      {choiceSelect(`${words.choice} · ${e.name || i + 1}`, e.path, (path) => setEvent(i, { path, memberId: "", memberText: undefined }))}
                      {memberSelect(`${words.member} · ${e.name || i + 1}`, e.memberId, (memberId) => setEvent(i, { memberId }), poolAt(e.path), e.memberText, (memberText) => setEvent(i, { memberText, memberId: memberKeyOfNumber(memberText) }))}
                    </>
                  )}
                  {e.kind === "position" ? (
                    <label className="nb-field-label">
                      {words.position}
                      <input className="nb-input" inputMode="numeric" value={e.position ?? "1"} onChange={(event) => setEvent(i, { position: event.target.value })} />
                    </label>
                  ) : null}
                </div>
              )}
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
          <Button size="sm" variant="outline" onClick={() => eventAdded(() => edit({ events: [...editor.events, { id: nextId("e", editor.events), name: "", members: [], ...(atoms ? {} : { kind: "includes", memberId: "", position: "1" }) }] }))}>
            {words.addEvent}
          </Button>
        </fieldset>
      ) : null}
      {named ? (
        <fieldset className="tp-rows" ref={variableRows}>
          <legend className="small-label">{words.variablesTitle}</legend>
          {editor.variables.map((v, i) => (
            <div key={v.id} className="tp-pool">
              <div className="nb-row tp-grid">
                <input className="nb-input tp-name" aria-label={words.variableName(i + 1)} value={v.name} onChange={(event) => setVariable(i, { name: event.target.value })} />
                <label className="nb-field-label">
                  {words.variableKind}
                  <select value={v.kind} onChange={(event) => setVariable(i, { kind: event.target.value })}>
                    {variableKinds.map((kind) => (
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
              {v.kind === "occurrences" || v.kind === "memberSum" ? (
                <div className="nb-row tp-grid">
                  {choiceSelect(`${words.choice} · ${v.name || i + 1}`, v.path, (path) => setVariable(i, { path, memberId: "", memberText: undefined, values: {} }), sums)}
                  {v.kind === "occurrences" ? memberSelect(`${words.member} · ${v.name || i + 1}`, v.memberId, (memberId) => setVariable(i, { memberId }), sumAt(v.path), v.memberText, (memberText) => setVariable(i, { memberText, memberId: memberKeyOfNumber(memberText) })) : null}
                </div>
              ) : null}
              {v.kind === "memberSum" && sumAt(v.path)?.numbered ? <p className="nb-muted">{words.numberedSum}</p> : null}
              {v.kind === "memberSum"
                ? (sumAt(v.path)?.members || []).map((m) => (
                    <div key={m.id} className="nb-row tp-input-row">
                      <Input name={words.memberValue(v.name || String(i + 1), m.label || m.id)} entry={v.values?.[m.id]} symbols={symbols} onEntry={(entry) => setVariable(i, { values: { ...v.values, [m.id]: entry } })} />
                    </div>
                  ))
                : null}
              {v.kind === "valueTable" && atoms
                ? outcomes.map((o, k) => (
                    <div key={o.id} className="nb-row tp-input-row">
                      <Input name={words.variableValue(v.name || String(i + 1), labelOf(o, k))} entry={v.values?.[o.id]} symbols={symbols} onEntry={(entry) => setVariable(i, { values: { ...v.values, [o.id]: entry } })} />
                    </div>
                  ))
                : null}
            </div>
          ))}
          <Button size="sm" variant="outline" onClick={() => variableAdded(() => edit({ variables: [...editor.variables, { id: nextId("x", editor.variables), name: "", kind: variableKinds[0], eventId: "", memberId: "", values: {} }] }))}>
            {words.addVariable}
          </Button>
        </fieldset>
      ) : (
        <p className="nb-muted">{words.countingUnnamed}</p>
      )}
      <p className="nb-muted">{words.summary(atoms ? outcomes.length : 0, namedEvents.length, editor.variables.filter((v) => String(v.name ?? "").trim()).length)}</p>
    </div>
  );
}
