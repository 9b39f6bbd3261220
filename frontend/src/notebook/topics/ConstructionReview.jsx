// The construction editor: objects added by tool, each field filled with an
// exact value or an earlier object of the right type; the parameters, the
// shared group and its givens; reviewed by the service, then used once the
// bindings are confirmed.
import { useRef, useState } from "react";
import { useBusyCall } from "./busy.js";

import { Button } from "../../components/Button.jsx";
import { errorText } from "../../errors.js";
import { words } from "../../use-color-mode.js";
import { Dialog } from "../Dialog.jsx";
import { BRANCHES, TOOL_KINDS, TOOLS, blankObject, fits, givenLines, objectRecord, parameterLines, rowFault } from "./geometry.js";
import { GroupField } from "./GroupField.jsx";

const w = words.constructionReviewWords;

// The review arguments for the editor's state, or { error }.
export function constructionPayload(state, start, groups) {
  const read = givenLines(state.givens);
  if (read.error) return { error: w.givenFault };
  const params = parameterLines(state.parameters, start?.parameters || []);
  if (params.error) return { error: w.givenFault };
  const payload = {
    title: state.title.trim() || w.defaultTitle,
    parameters: params.parameters,
    objects: state.rows.map((row) => objectRecord(row, row.id)),
  };
  if (start?.constructionRef) payload.constructionRef = start.constructionRef;
  const group = groups.find((g) => g.ref?.scopeId === state.scopeId);
  if (group) payload.scopeRef = { scopeId: group.ref.scopeId, versionId: group.ref.versionId };
  if (read.givens.length) payload.givenValues = read.givens;
  return { payload };
}

// Object ids become item ids of the notebook, so each is a fresh UUID.
let counter = 0;
const freshId = () => globalThis.crypto?.randomUUID?.() ?? `o${Date.now().toString(36)}${(counter++).toString(36)}`;

function ObjectForm({ row, earlier, functions, onChange }) {
  return (
    <div className="nb-row tp-grid">
      {TOOLS[row.kind].map(([name, type]) => {
        const label = w.field(row.kind, name);
        const value = row.fields[name] ?? "";
        const set = (event) => onChange({ ...row, fields: { ...row.fields, [name]: event.target.value } });
        if (type === "number") {
          return (
            <label key={name} className="nb-field-label">
              {label}
              {/* Wide enough to show its example whole. */}
              <input value={value} placeholder={w.numberHint} size={w.numberHint.length} spellCheck={false} onChange={set} />
            </label>
          );
        }
        const choices =
          type === "branch"
            ? [["", w.branchAny], ...BRANCHES.map((b) => [b, w.branches[b]])]
            : type === "function"
              ? [["", w.choose], ...functions.map((f) => [f.itemId, f.authoredText])]
              : [["", w.choose], ...earlier.filter((o) => fits(type, o.kind)).map((o) => [o.id, o.label])];
        return (
          <label key={name} className="nb-field-label">
            {label}
            <select aria-label={label} value={value} onChange={set}>
              {choices.map(([v, text]) => (
                <option key={v} value={v}>
                  {text}
                </option>
              ))}
            </select>
          </label>
        );
      })}
    </div>
  );
}

export function ConstructionReview({ controller, view, start = null, onClose }) {
  const groups = view.mathDocument?.connected?.groups || [];
  const functions = (view.mathDocument?.items || []).filter((i) => i.kind === "functionSpec");
  // The open editor is kept in the geometry view; editing the same
  // construction (or a new one) again opens it as it was left.
  const purpose = start?.constructionRef?.versionId ?? null;
  const [state, setState] = useState(() => {
    const saved = view.mathDocument?.geometry?.viewState?.constructionDraft;
    if (saved && typeof saved === "object" && (saved.purpose ?? null) === purpose && Array.isArray(saved.state?.rows)) return saved.state;
    return { title: start?.title ?? "", scopeId: start?.scopeRef?.scopeId ?? "", givens: "", parameters: start?.parameterText ?? "", rows: start?.rows ?? [] };
  });
  const keep = (next) => controller.editView?.("geometry", null, { constructionDraft: next ? { purpose, state: next } : null });
  const [draft, setDraft] = useState(() => ({ ...blankObject("freePoint"), editing: null }));
  const labelField = useRef(null);
  const [fault, setFault] = useState(null);
  const [answer, setAnswer] = useState(null);
  const [confirmed, setConfirmed] = useState(false);
  const { busy, error, setError, run } = useBusyCall();
  const documentId = view.mathDocument?.document?.id ?? null;
  const change = (patch) => {
    const next = { ...state, ...patch };
    setState(next);
    keep(next);
    setAnswer(null);
    setConfirmed(false);
  };

  const earlier = draft.editing === null ? state.rows : state.rows.slice(0, state.rows.findIndex((r) => r.id === draft.editing));
  const commitObject = () => {
    const missing = rowFault(draft);
    if (missing) return setFault(missing === "label" ? w.labelFault : w.fieldFault(w.field(draft.kind, missing)));
    setFault(null);
    const row = { id: draft.editing ?? freshId(), kind: draft.kind, label: draft.label, fields: draft.fields };
    change({ rows: draft.editing === null ? [...state.rows, row] : state.rows.map((r) => (r.id === draft.editing ? row : r)) });
    setDraft({ ...blankObject(draft.kind), editing: null });
    // The form stands ready for the next object (the tool kept): the keys go
    // to its label, so "B" after A is written there.
    labelField.current?.focus();
  };

  const review = () => {
    const built = constructionPayload(state, start, groups);
    if (built.error) return setError(built.error);
    return run(async () => {
      await controller.flushDrafts?.();
      const reviewed = await controller.read("review_geometry_construction", { notebookId: view.notebook.id, baseDocumentId: documentId, ...built.payload });
      setAnswer({ reviewed, payload: built.payload });
    });
  };
  const accept = () =>
    run(async () => {
      await controller.mutate("accept_geometry_construction", { ...answer.payload, baseDocumentId: answer.reviewed?.baseDocumentId ?? documentId, mappingConfirmed: true });
      keep(null);
      onClose();
    });

  const evaluation = new Map((answer?.reviewed?.evaluation || []).map((e) => [e.id, e]));
  return (
    <Dialog
      className="tp-review"
      title={start?.constructionRef ? w.editTitle : w.title}
      description={w.description}
      wide
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            {w.cancel}
          </Button>
          <Button variant="outline" disabled={busy || state.rows.length === 0} onClick={review}>
            {busy && !answer ? w.reviewing : w.review}
          </Button>
          {answer ? (
            <Button disabled={busy || !confirmed} onClick={accept}>
              {w.use}
            </Button>
          ) : null}
        </>
      }
    >
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {w.constructionTitle}
          <input value={state.title} placeholder={w.defaultTitle} maxLength={120} onChange={(event) => change({ title: event.target.value })} />
        </label>
        <GroupField label={w.group} newGroup={w.newGroup} groups={groups} value={state.scopeId} onChange={(scopeId) => change({ scopeId })} />
        <label className="nb-field-label">
          {w.givens}
          <textarea rows={2} value={state.givens} spellCheck={false} onChange={(event) => change({ givens: event.target.value })} />
        </label>
        <label className="nb-field-label">
          {w.parameters}
          <textarea rows={2} value={state.parameters} placeholder={w.parametersPlaceholder} spellCheck={false} onChange={(event) => change({ parameters: event.target.value })} />
        </label>
      </div>
      <p className="nb-muted">{w.parametersNote}</p>
      <div className="small-label">{w.objects(state.rows.length)}</div>
      {state.rows.length === 0 ? (
        <p className="nb-muted">{w.empty}</p>
      ) : (
        <ol className="tp-cards gm-objects">
          {state.rows.map((row) => {
            const result = evaluation.get(row.id);
            return (
              <li key={row.id} className="nb-row">
                <span>
                  <strong>{row.label}</strong> · {w.tools[row.kind]}
                  {result && (result.status === "undefined" || result.status === "invalid") ? <span className="nb-muted"> · {w.undefinedObject}</span> : null}
                </span>
                <Button size="sm" variant="ghost" onClick={() => setDraft({ ...row, fields: { ...row.fields }, editing: row.id })}>
                  {w.edit}
                </Button>
                <Button size="sm" variant="ghost" aria-label={w.removeObject(row.label)} onClick={() => change({ rows: state.rows.filter((r) => r.id !== row.id) })}>
                  {w.remove}
                </Button>
              </li>
            );
          })}
        </ol>
      )}
      <fieldset className="tp-form">
        <legend>{w.addHeading}</legend>
        <div className="nb-row tp-grid">
          <label className="nb-field-label">
            {w.tool}
            <select aria-label={w.toolLabel} value={draft.kind} onChange={(event) => setDraft({ ...blankObject(event.target.value), label: draft.label, editing: draft.editing })}>
              {TOOL_KINDS.map((kind) => (
                <option key={kind} value={kind}>
                  {w.tools[kind]}
                </option>
              ))}
            </select>
          </label>
          <label className="nb-field-label">
            {w.label}
            <input ref={labelField} value={draft.label} spellCheck={false} onChange={(event) => setDraft({ ...draft, label: event.target.value })} />
          </label>
        </div>
        <ObjectForm row={draft} earlier={earlier} functions={functions} onChange={(row) => setDraft({ ...row, editing: draft.editing })} />
        {fault ? (
          <p className="nb-draft-error" role="alert">
            {fault}
          </p>
        ) : null}
        <div className="nb-row">
          <Button size="sm" variant="outline" onClick={commitObject}>
            {draft.editing === null ? w.addObject : w.updateObject}
          </Button>
          {draft.editing !== null ? (
            <Button size="sm" variant="ghost" onClick={() => setDraft({ ...blankObject(draft.kind), editing: null })}>
              {w.cancelEdit}
            </Button>
          ) : null}
        </div>
      </fieldset>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(error)}
        </p>
      ) : null}
      {answer ? (
        <label className="tp-check tp-confirm">
          <input type="checkbox" checked={confirmed} onChange={(event) => setConfirmed(event.target.checked)} /> {w.confirm}
        </label>
      ) : null}
    </Dialog>
  );
}
