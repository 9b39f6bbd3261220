// The review of a real function: its name, input, expression or interval
// pieces, domain and codomain, shared group and given values; reviewed by the
// service, then used once its symbols are confirmed.
import { useState } from "react";
import { useBusyCall } from "./busy.js";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { domainText, notebookNotation, sourceDomain, sourceExpression } from "../../frame/notation.js";
import { words } from "../../use-color-mode.js";
import { Dialog } from "../Dialog.jsx";
import { domainLatex, givenLines, symbolName } from "./geometry.js";
import { GroupField } from "./GroupField.jsx";
import { formLatex } from "../mathitems.js";
import { useAddedFocus } from "../addedFocus.js";

const w = words.functionReviewWords;

function fieldsOf(start) {
  return {
    name: start?.name ?? "f",
    argument: start?.argument ?? "x",
    form: Array.isArray(start?.pieces) && start.pieces.length ? "pieces" : "expression",
    expression: start?.expression ?? "",
    pieces: start?.pieces?.length ? start.pieces : [{ domain: "", expression: "" }],
    domain: start?.domain ?? "R",
    codomain: start?.codomain ?? "R",
    scopeId: start?.scopeRef?.scopeId ?? "",
    givens: start?.givens ?? "",
  };
}

// The review arguments for the dialog's fields, or { error }. Expressions,
// domains and given values are typed in the notebook's notation (a decimal
// comma, "]0; 1[") and sent as the engine reads them.
export function functionPayload(fields, start, groups, row = notebookNotation()) {
  const read = givenLines(fields.givens);
  if (read.error) return { error: w.givenFault };
  const domains = [fields.domain, fields.codomain, ...(fields.form === "pieces" ? fields.pieces.map((p) => p.domain) : [])].map((text) => sourceDomain(text, row));
  const fault = domains.find((domain) => domain.fault)?.fault;
  if (fault) return { error: w[fault] };
  const [domain, codomain, ...pieceDomains] = domains.map((d) => d.text);
  const specification = { name: fields.name.trim(), argument: fields.argument.trim(), domain, codomain };
  if (fields.form === "pieces") specification.pieces = fields.pieces.map((p, i) => ({ domain: pieceDomains[i], expression: sourceExpression(p.expression, row) }));
  else specification.expression = sourceExpression(fields.expression, row);
  const payload = { specification };
  const group = groups.find((g) => g.ref?.scopeId === fields.scopeId);
  if (group) payload.scopeRef = { scopeId: group.ref.scopeId, versionId: group.ref.versionId };
  if (read.givens.length) payload.givenValues = read.givens.map((given) => ({ ...given, value: sourceExpression(given.value, row) }));
  if (start?.measurement) payload.measurement = start.measurement;
  if (start?.replaceItem) payload.replaceItem = start.replaceItem;
  if (start?.sourceItem) payload.sourceItem = start.sourceItem;
  if (start?.fromDraft) payload.fromDraft = true;
  return { payload };
}

function Decision({ label, decision }) {
  if (!decision) return null;
  return (
    <li>
      {label}: {w.outcomes[decision.outcome] ?? w.outcomes.unavailable}
    </li>
  );
}

export function FunctionReview({ controller, view, start = null, onClose }) {
  const groups = view.mathDocument?.connected?.groups || [];
  // The open review's fields are kept in the geometry view, and a fresh
  // review for the same purpose opens with them.
  const purpose = start?.replaceItem?.versionId ?? start?.sourceItem?.versionId ?? (start?.measurement ? "measurement" : null);
  const [fields, setFields] = useState(() => {
    const saved = view.mathDocument?.geometry?.viewState?.inputDraft;
    return saved && typeof saved === "object" && (saved.purpose ?? null) === purpose && purpose !== "measurement" && saved.fields ? { ...fieldsOf(start), ...saved.fields } : fieldsOf(start);
  });
  const keep = (next) => controller.editView?.("geometry", null, { inputDraft: next ? { purpose, fields: next } : null });
  const [answer, setAnswer] = useState(null);
  const [confirmed, setConfirmed] = useState(false);
  const { busy, error, setError, run } = useBusyCall();
  const documentId = view.mathDocument?.document?.id ?? null;
  const change = (patch) => {
    const next = { ...fields, ...patch };
    setFields(next);
    keep(next);
    setAnswer(null);
    setConfirmed(false);
  };
  const [pieceRows, pieceAdded] = useAddedFocus(":scope > li.nb-row");
  const setPiece = (index, patch) => change({ pieces: fields.pieces.map((p, i) => (i === index ? { ...p, ...patch } : p)) });

  const review = () => {
    const built = functionPayload(fields, start, groups);
    if (built.error) return setError(built.error);
    return run(async () => {
      await controller.flushDrafts?.();
      const reviewed = await controller.read("review_function_specification", { notebookId: view.notebook.id, baseDocumentId: documentId, ...built.payload });
      setAnswer({ reviewed, payload: built.payload });
    });
  };
  const accept = () =>
    run(async () => {
      const before = new Set((view.mathDocument?.items || []).map((i) => i.versionId));
      await controller.mutate("accept_function_specification", { ...answer.payload, baseDocumentId: answer.reviewed?.baseDocumentId ?? documentId, mappingConfirmed: true });
      keep(null);
      // Saved view changes still waiting (a point chosen a moment ago) go
      // first, so that the new function stays the one shown.
      await controller.flushPending?.();
      // The new function (or its new version) is the one shown next.
      const made = (controller.view?.()?.mathDocument?.items || []).find((i) => i.kind === "functionSpec" && !before.has(i.versionId));
      if (made) {
        if (controller.view?.()?.mathDocument?.geometry?.viewState?.selection) await controller.mutate("set_geometry_view", { selection: null });
        await controller.mutate("set_math_view", { selectedItemId: made.itemId });
      }
      onClose();
    });

  const reviewed = answer?.reviewed;
  const analysis = reviewed?.analysis;
  const shared = (reviewed?.symbols || []).filter((s) => s.role === "scalar" && symbolName(s.id) !== fields.argument);
  const text = (label, key, extra = {}) => (
    <label className="nb-field-label">
      {label}
      <input value={fields[key]} onChange={(event) => change({ [key]: event.target.value })} spellCheck={false} {...extra} />
    </label>
  );
  return (
    <Dialog
      className="tp-review"
      title={start?.replaceItem ? w.editTitle : w.title}
      description={w.description}
      wide
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            {w.cancel}
          </Button>
          <Button variant="outline" disabled={busy} onClick={review}>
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
        {text(w.name, "name")}
        {start?.measurement ? (
          <label className="nb-field-label">
            {w.argument}
            <input value={fields.argument} onChange={(event) => change({ argument: event.target.value })} spellCheck={false} />
            <span className="nb-muted">{w.linked}</span>
          </label>
        ) : (
          text(w.argument, "argument")
        )}
      </div>
      {start?.measurement ? (
        <p className="nb-muted">{w.measured}</p>
      ) : (
        <>
          <fieldset className="tp-form">
            <legend>{w.form}</legend>
            {["expression", "pieces"].map((form) => (
              <label key={form} className="tp-check">
                <input type="radio" name="fn-form" checked={fields.form === form} onChange={() => change({ form })} /> {w[form]}
              </label>
            ))}
          </fieldset>
          {fields.form === "expression" ? (
            text(w.expression, "expression", { placeholder: w.expressionPlaceholder })
          ) : (
            <ol className="tp-cards" ref={pieceRows}>
              {fields.pieces.map((piece, i) => (
                <li key={i} className="nb-row tp-grid">
                  <label className="nb-field-label">
                    {w.pieceInterval(i + 1)}
                    <input value={piece.domain} spellCheck={false} onChange={(event) => setPiece(i, { domain: event.target.value })} />
                  </label>
                  <label className="nb-field-label">
                    {w.pieceExpression(i + 1)}
                    <input value={piece.expression} spellCheck={false} onChange={(event) => setPiece(i, { expression: event.target.value })} />
                  </label>
                  <Button size="sm" variant="ghost" disabled={fields.pieces.length < 2} onClick={() => change({ pieces: fields.pieces.filter((_, k) => k !== i) })}>
                    {w.removePiece}
                  </Button>
                </li>
              ))}
              <li>
                <Button size="sm" variant="ghost" disabled={fields.pieces.length >= 16} onClick={() => pieceAdded(() => change({ pieces: [...fields.pieces, { domain: "", expression: "" }] }))}>
                  {w.addPiece}
                </Button>
              </li>
            </ol>
          )}
        </>
      )}
      <div className="nb-row tp-grid">
        {text(w.domain, "domain")}
        {text(w.codomain, "codomain")}
      </div>
      <p className="nb-muted">{w.examples.map((example) => domainText(example)).join(" · ")}</p>
      <p className="nb-muted">{w.radians}</p>
      <div className="nb-row tp-grid">
        <GroupField label={w.group} newGroup={w.newGroup} groups={groups} value={fields.scopeId} onChange={(scopeId) => change({ scopeId })} />
        <label className="nb-field-label">
          {w.givens}
          <textarea rows={2} value={fields.givens} placeholder={w.givensPlaceholder} spellCheck={false} onChange={(event) => change({ givens: event.target.value })} />
        </label>
      </div>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(error)}
        </p>
      ) : null}
      {reviewed ? (
        <section className="tp-card" aria-label={w.reviewed}>
          <div className="small-label">{w.reviewed}</div>
          <MathText text={formLatex(reviewed.notation || "")} display />
          {analysis ? (
            <ul className="tp-model">
              <li>
                {w.range}: {analysis.range ? <MathText text={domainLatex(analysis.range)} /> : w.noRange}
              </li>
              <Decision label={w.totality} decision={analysis.totality} />
              <Decision label={w.codomainInclusion} decision={analysis.codomainInclusion} />
              <Decision label={w.injectivity} decision={analysis.injectivity} />
            </ul>
          ) : null}
          {shared.length ? (
            <div className="nb-row">
              {shared.map((s) => (
                <Button key={s.id} size="sm" variant="ghost" onClick={() => change({ argument: s.name })}>
                  {w.useLocal(s.name)}
                </Button>
              ))}
            </div>
          ) : null}
          <label className="tp-check tp-confirm">
            <input type="checkbox" checked={confirmed} onChange={(event) => setConfirmed(event.target.checked)} /> {w.confirm}
          </label>
        </section>
      ) : null}
    </Dialog>
  );
}
