// The connected review: lines of a review batch, or existing items, joined
// into one group that shares their symbols. Each line gets a role; the
// service reviews the connection and it is used once the shared symbols are
// confirmed.
import { useEffect, useState } from "react";
import { useBusyCall } from "./busy.js";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { words } from "../../use-color-mode.js";
import { Dialog } from "../Dialog.jsx";
import { refOf } from "../document/items.js";
import { groupOf, formLatex } from "../mathitems.js";
import { symbolName } from "./geometry.js";
import { GroupField } from "./GroupField.jsx";

const w = words.connectedReviewWords;
const ROLES = ["acceptMeaning", "definition", "given", "retainDraft"];

// The review arguments for the dialog's state.
export function connectedPayload(state, start, groups) {
  const payload = start?.batchId ? { batchId: start.batchId } : { items: start?.items || [] };
  const group = groups.find((g) => g.ref?.scopeId === state.scopeId);
  payload.title = group ? group.title : state.title.trim() || w.defaultTitle;
  if (group) payload.scope = { scopeId: group.ref.scopeId, versionId: group.ref.versionId };
  payload.domain = state.domain;
  payload.choices = state.roles.map((mode, i) => (mode === "acceptMeaning" && !state.replace[i] ? {} : { mode, ...(state.replace[i] ? { replaceGiven: true } : {}) }));
  return payload;
}

// Items that may be connected: neither logic formulas nor members of a group.
export function connectable(part) {
  return (part?.items || []).filter((i) => i.kind !== "formula" && !groupOf(part, i.itemId));
}

export function ConnectedReview({ controller, view, start, onClose }) {
  const groups = view.mathDocument?.connected?.groups || [];
  const [lines, setLines] = useState(() => (start?.lines ? start.lines : null));
  const [state, setState] = useState(() => ({
    scopeId: start?.scopeId ?? "",
    title: start?.title ?? "",
    domain: start?.domain ?? "real",
    roles: (start?.lines || []).map(() => "acceptMeaning"),
    replace: {},
  }));
  const [answer, setAnswer] = useState(null);
  const [confirmed, setConfirmed] = useState(false);
  const { busy, error, setError, run } = useBusyCall();
  useEffect(() => {
    if (lines || !start?.batchId) return;
    let live = true;
    controller.read("review_math_items", { notebookId: view.notebook.id, batchId: start.batchId }).then(
      (batch) => {
        if (!live) return;
        const texts = (batch?.items || []).map((i) => i.text ?? i.authoredText ?? i.capability?.result?.notation ?? "");
        // The lines arrive once: an answer that comes after them never resets
        // the roles the learner has chosen meanwhile.
        setLines((old) => old ?? texts);
        setState((old) => (old.roles.length ? old : { ...old, roles: texts.map(() => "acceptMeaning") }));
      },
      (failure) => live && setError(failure),
    );
    return () => {
      live = false;
    };
  }, [start?.batchId]);
  const change = (patch) => {
    setState((old) => ({ ...old, ...patch }));
    setAnswer(null);
    setConfirmed(false);
  };
  const documentId = view.mathDocument?.document?.id ?? null;
  const review = () =>
    run(async () => {
      const payload = connectedPayload(state, start, groups);
      const reviewed = await controller.read("review_algebra_scope", { notebookId: view.notebook.id, ...payload });
      setAnswer({ reviewed, payload, documentId });
    });
  const accept = () =>
    run(async () => {
      await controller.mutate("accept_algebra_scope", { ...answer.payload, baseDocumentId: answer.reviewed?.baseDocumentId ?? null, mappingConfirmed: true });
      // A member's edit kept its review choices in the view until used.
      if (start?.reviewDraft) controller.editView?.("algebra", null, { reviewDraft: null });
      onClose();
    });
  const stale = answer && answer.documentId !== documentId;
  const reviewed = answer?.reviewed;
  const records = reviewed?.items || [];
  const members = records.filter((r) => r.item).length;
  const links = reviewed?.graph?.edges?.length ?? 0;
  return (
    <Dialog
      className="tp-review"
      title={w.heading}
      description={w.title}
      wide
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            {w.cancel}
          </Button>
          <Button variant="outline" disabled={busy || !lines?.length} onClick={review}>
            {busy && !answer ? w.reviewing : w.review}
          </Button>
          {answer && !stale ? (
            <Button disabled={busy || !confirmed} onClick={accept}>
              {w.use}
            </Button>
          ) : null}
        </>
      }
    >
      <div className="nb-row tp-grid">
        <GroupField label={w.group} ariaLabel={w.groupLabel} newGroup={w.newGroup} groups={groups} value={state.scopeId} onChange={(scopeId) => change({ scopeId })} />
        {state.scopeId ? null : (
          <label className="nb-field-label">
            {w.groupTitle}
            <input value={state.title} placeholder={w.defaultTitle} maxLength={120} onChange={(event) => change({ title: event.target.value })} />
          </label>
        )}
        <label className="nb-field-label">
          {w.numbers}
          <select aria-label={w.numbers} value={state.domain} onChange={(event) => change({ domain: event.target.value })}>
            {["real", "complex"].map((d) => (
              <option key={d} value={d}>
                {w.domains[d]}
              </option>
            ))}
          </select>
        </label>
      </div>
      <ol className="tp-cards cn-lines">
        {(lines || []).map((text, i) => (
          <li key={i} className="nb-row tp-grid">
            <pre className="cn-line">{text}</pre>
            <label className="nb-field-label">
              {w.role}
              <select aria-label={w.roleOf(i + 1)} value={state.roles[i] ?? "acceptMeaning"} onChange={(event) => change({ roles: state.roles.map((r, k) => (k === i ? event.target.value : r)) })}>
                {ROLES.map((mode) => (
                  <option key={mode} value={mode}>
                    {w.roles[mode]}
                  </option>
                ))}
              </select>
            </label>
            {state.roles[i] === "given" ? (
              <label className="tp-check">
                <input type="checkbox" checked={Boolean(state.replace[i])} onChange={(event) => change({ replace: { ...state.replace, [i]: event.target.checked } })} /> {w.replaceGiven}
              </label>
            ) : null}
          </li>
        ))}
      </ol>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(error)}
        </p>
      ) : null}
      {stale ? (
        <p className="nb-muted" role="status">
          {w.stale}
        </p>
      ) : null}
      {reviewed && !stale ? (
        <section className="tp-card" aria-label={w.shared}>
          <div className="small-label">{w.shared}</div>
          <ul className="tp-model">
            {records.map((r) => (
              <li key={r.index}>
                {r.mode === "given" && r.given ? (
                  <MathText text={`${symbolName(r.given.symbolId)} = ${r.given.value?.denominator === "1" ? r.given.value.numerator : `\\frac{${r.given.value?.numerator}}{${r.given.value?.denominator}}`}`} />
                ) : r.notation ? (
                  <MathText text={formLatex(r.notation)} />
                ) : (
                  <span>{r.text}</span>
                )}{" "}
                <span className="nb-muted">· {w.roles[r.mode] ?? ""}</span>
              </li>
            ))}
          </ul>
          <p>{w.summary(members, links)}</p>
          {reviewed.graph?.missing?.length ? <p className="nb-muted">{w.missing}</p> : null}
          <label className="tp-check tp-confirm">
            <input type="checkbox" checked={confirmed} onChange={(event) => setConfirmed(event.target.checked)} /> {w.confirm}
          </label>
        </section>
      ) : null}
    </Dialog>
  );
}

// "Connect items": the document's connectable items, chosen and reviewed.
export function ConnectItems({ controller, view, onClose }) {
  const part = view.mathDocument;
  const items = connectable(part);
  const [chosen, setChosen] = useState(() => new Set());
  const [review, setReview] = useState(null);
  if (review) return <ConnectedReview controller={controller} view={view} start={review} onClose={onClose} />;
  return (
    <Dialog
      className="tp-review"
      title={w.connectTitle}
      description={w.connectDescription}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            {w.cancel}
          </Button>
          <Button
            disabled={chosen.size === 0}
            onClick={() => {
              const picked = items.filter((i) => chosen.has(i.itemId));
              setReview({ items: picked.map(refOf), lines: picked.map((i) => i.authoredText) });
            }}
          >
            {w.reviewSelected}
          </Button>
        </>
      }
    >
      <ul className="tp-model">
        {items.map((i) => (
          <li key={i.itemId}>
            <label className="tp-check">
              <input
                type="checkbox"
                checked={chosen.has(i.itemId)}
                onChange={(event) => {
                  const next = new Set(chosen);
                  if (event.target.checked) next.add(i.itemId);
                  else next.delete(i.itemId);
                  setChosen(next);
                }}
              />{" "}
              {i.authoredText}
              {i.interpretationDiagnostic ? <span className="nb-muted"> · {w.unfinished}</span> : null}
            </label>
          </li>
        ))}
      </ul>
      <p className="nb-muted">{w.useConnected}</p>
    </Dialog>
  );
}
