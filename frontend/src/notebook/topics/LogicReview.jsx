// The logic interpretation of the draft ("Logic" family of the review pane):
// each line read as a formula over a shared signature, given a role, and
// accepted as formulas or as an argument. Also the formula item's screen,
// which brings saved formulas into a new argument.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { words as allWords } from "../../use-color-mode.js";
import { Dialog } from "../Dialog.jsx";
import { LimitedText } from "../LimitedText.jsx";
import { FAMILY, formulaLatex, itemFormula, proposeSignature } from "./logic.js";
import "./topics.css";
import "./logic.css";

const w = allWords.logicReviewWords;
const ROLES = ["premise", "goal", "formula", "keepText", "retainDraft"];
const SYMBOL_ROLES = ["predicate", "constant", "function", "freeVariable"];

// Roles a fresh review starts with: the last of several formulas the goal,
// the others premises; a single formula stands alone.
export function startingRoles(count) {
  if (count < 2) return Array.from({ length: count }, () => "formula");
  return Array.from({ length: count }, (_, i) => (i === count - 1 ? "goal" : "premise"));
}

// The roles "Keep these formulas as an argument" gives: the last formula the
// goal (a lone formula a theorem to prove), the others premises.
export function argumentRoles(count) {
  return Array.from({ length: count }, (_, i) => (i === count - 1 ? "goal" : "premise"));
}

const namesOfSignature = (signature) => ({ symbols: Object.fromEntries((signature || []).map((s) => [s.id, s.name])), parameters: {} });

// A change of a symbol's kind or places is read again at once, so that a
// refusal the old signature caused goes as soon as the signature fits; a name
// being typed waits for "Check again".
function SignatureEditor({ signature, onChange, onSettle, onPropose }) {
  const set = (i, patch, settled = true) => (settled ? onSettle : onChange)(signature.map((s, n) => (n === i ? { ...s, ...patch } : s)));
  return (
    <fieldset className="tp-form lg-signature-editor">
      <legend className="small-label">{w.signature}</legend>
      {signature.length ? (
        <ul className="tp-model">
          {signature.map((s, i) => (
            <li key={s.id} className="nb-row">
              <input aria-label={w.symbolName(i + 1)} className="tp-short" value={s.name} spellCheck={false} onChange={(event) => set(i, { name: event.target.value }, false)} />
              <select aria-label={w.symbolRole(i + 1)} value={s.role} onChange={(event) => set(i, { role: event.target.value, arity: event.target.value === "constant" || event.target.value === "freeVariable" ? 0 : s.arity })}>
                {SYMBOL_ROLES.map((role) => (
                  <option key={role} value={role}>
                    {w.symbolRoles[role]}
                  </option>
                ))}
              </select>
              {s.role === "predicate" || s.role === "function" ? (
                <input aria-label={w.symbolArity(i + 1)} className="tp-short" type="number" min={0} max={2} value={s.arity} onChange={(event) => set(i, { arity: Math.max(0, Math.min(2, Number(event.target.value) || 0)) })} />
              ) : null}
            </li>
          ))}
        </ul>
      ) : (
        <p className="nb-muted">{w.noSymbols}</p>
      )}
      <Button size="sm" variant="outline" onClick={onPropose}>
        {w.propose}
      </Button>
    </fieldset>
  );
}

export function LogicReview({ controller, view, draft, onReviewed = () => {} }) {
  const [entry, setEntry] = useState(null); // { batch, roles, texts, signature, textAtArrival, unchecked }
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const [correcting, setCorrecting] = useState({});
  const document = view.mathDocument?.document || null;
  const lines = String(draft.text ?? "").split("\n").map((l) => l.trim()).filter(Boolean);

  const review = async (batchId, signature, texts = null) => {
    const choices = texts ? texts.map((text) => (text === null ? {} : { text })) : undefined;
    return controller.read("review_math_items", { notebookId: view.notebook.id, batchId, family: FAMILY, signature, ...(choices ? { choices } : {}) });
  };

  const start = async () => {
    setBusy(true);
    setError(null);
    try {
      await controller.flushDrafts();
      const draftVersionId = controller.view()?.draft?.id ?? null;
      const answer = await controller.mutate("prepare_math_items", { draftVersionId, baseDocumentId: document?.id ?? null });
      const batchId = answer?.mathReviewBatchId ?? answer?.changes?.mathReviewBatchId ?? controller.view()?.mathReviewBatchId;
      if (!batchId) throw { message: allWords.mathReviewWords.notPrepared };
      const signature = proposeSignature(lines);
      const batch = await review(batchId, signature);
      const count = (batch.items || []).length;
      setEntry({ batch, roles: startingRoles(count), texts: Array(count).fill(null), signature, textAtArrival: draft.text, unchecked: false });
      onReviewed();
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };

  // Only the latest reading counts: an answer to an earlier signature that
  // arrives after a later one was asked for is dropped.
  const asked = useRef(0);
  const recheck = async (signature = entry.signature, texts = entry.texts) => {
    setError(null);
    const turn = ++asked.current;
    try {
      const batch = await review(entry.batch.batchId, signature, texts);
      if (turn === asked.current) setEntry((now) => (now ? { ...now, batch, signature, texts, unchecked: false } : now));
    } catch (failure) {
      if (turn === asked.current) setError(failure);
    }
  };

  const accept = async () => {
    setBusy(true);
    setError(null);
    try {
      await controller.mutate("accept_math_items", {
        family: FAMILY,
        batchId: entry.batch.batchId,
        signature: entry.signature,
        baseDocumentId: entry.batch.baseDocumentId ?? document?.id ?? null,
        choices: entry.roles.map((mode, i) => ({ mode, ...(entry.texts[i] !== null ? { text: entry.texts[i] } : {}) })),
      });
      setEntry(null);
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };

  const items = entry?.batch?.items || [];
  const stale = entry && entry.textAtArrival !== draft.text;
  const arguing = entry?.roles.some((r) => r === "premise" || r === "goal");
  const names = namesOfSignature(entry?.signature);
  const ready = Boolean(entry) && !stale;
  return (
    <div className="lg-review">
      <p className="small-label">{w.heading}</p>
      <p className="nb-muted">{w.setting}</p>
      {/* The review's use stands beside the button that starts it, in view
          above the formulas however many there are. */}
      <div className="nb-row">
        <Button variant={ready ? "outline" : "default"} onClick={start} disabled={busy || !lines.length}>
          {busy && !entry ? w.reviewing : w.review}
        </Button>
        {ready ? (
          <Button onClick={accept} disabled={busy || entry.unchecked}>
            {arguing ? w.useArgument : w.useFormulas}
          </Button>
        ) : null}
      </div>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(error)}
        </p>
      ) : null}
      {!entry ? (
        <p className="nb-muted">{w.noBatch}</p>
      ) : stale ? (
        <p className="nb-muted" role="status">
          {w.changed}
        </p>
      ) : (
        <div className="nb-review-batch">
          <div className="small-label">{w.formulas(items.length)}</div>
          <SignatureEditor
            signature={entry.signature}
            onChange={(signature) => setEntry({ ...entry, signature, unchecked: true })}
            onSettle={(signature) => {
              setEntry({ ...entry, signature, unchecked: true });
              recheck(signature);
            }}
            onPropose={() => recheck(proposeSignature(items.map((item, i) => entry.texts[i] ?? item.text), entry.signature))}
          />
          <ol>
            {items.map((item, i) => {
              const formula = item.meaning?.payload?.formula ?? null;
              return (
                <li key={i} className="nb-review-item">
                  <div className="nb-review-notation">{formula ? <MathText latex={formulaLatex(formula, names)} /> : <pre>{item.text}</pre>}</div>
                  {item.diagnostic ? <p className="nb-muted">{errorText(item.diagnostic)}</p> : null}
                  <div className="nb-row">
                    <button type="button" className="nb-link" aria-expanded={Boolean(correcting[i])} onClick={() => setCorrecting((c) => ({ ...c, [i]: !c[i] }))}>
                      {w.correct}
                    </button>
                  </div>
                  {correcting[i] ? (
                    <div className="nb-row">
                      <LimitedText
                        aria-label={w.correctFormula(i + 1)}
                        noteId={`lg-correct-${i}-cut`}
                        rows={1}
                        value={entry.texts[i] ?? item.text ?? ""}
                        onChange={(event) => setEntry({ ...entry, texts: entry.texts.map((t, n) => (n === i ? event.target.value : t)), unchecked: true })}
                      />
                      <Button size="sm" variant="outline" onClick={() => recheck()}>
                        {w.recheck}
                      </Button>
                    </div>
                  ) : null}
                  <label className="nb-field-label nb-choice">
                    <span>{w.role(i + 1)}</span>
                    <select aria-label={w.role(i + 1)} value={entry.roles[i]} onChange={(event) => setEntry({ ...entry, roles: entry.roles.map((r, n) => (n === i ? event.target.value : r)) })}>
                      {ROLES.map((role) => (
                        <option key={role} value={role}>
                          {w.roles[role]}
                        </option>
                      ))}
                    </select>
                  </label>
                </li>
              );
            })}
          </ol>
          <div className="nb-row">
            <Button variant="outline" size="sm" onClick={() => setEntry({ ...entry, roles: argumentRoles(items.length) })}>
              {w.keepArgument}
            </Button>
            {entry.unchecked ? (
              <Button variant="outline" size="sm" onClick={() => recheck()}>
                {w.recheck}
              </Button>
            ) : null}
          </div>
        </div>
      )}
    </div>
  );
}

// The screen of a saved formula item: the formula typeset, a question about
// it, and bringing it with other formulas into an argument.
export function FormulaScreen({ controller, view, item, itemBar = null, onAsk = () => {} }) {
  const [bringing, setBringing] = useState(false);
  const [detail, setDetail] = useState(null);
  useEffect(() => {
    let live = true;
    controller.read("read_math_item", { notebookId: view.notebook.id, versionId: item.versionId }).then(
      (answer) => live && setDetail(answer),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, item.versionId]);
  const formulas = (view.mathDocument?.items || []).filter((i) => i.kind === "formula" && i.contextVersionId === item.contextVersionId);
  const formula = itemFormula(detail?.item ?? detail);
  const signature = detail?.context?.signature ?? null;
  return (
    <div className="nb-document tp-workspace lg-workspace">
      {itemBar}
      <section className="tp-card">
        <p className="small-label">{w.formulaKind}</p>
        {formula ? <MathText latex={formulaLatex(formula, namesOfSignature(signature))} display /> : <p className="lg-text">{item.authoredText}</p>}
        <div className="nb-row">
          <Button size="sm" variant="ghost" onClick={() => onAsk({ kind: "item", text: item.authoredText, record: { kind: "item", itemRef: { itemId: item.itemId, versionId: item.versionId }, contextVersionId: item.contextVersionId ?? null } })}>
            {w.ask}
          </Button>
          <Button size="sm" onClick={() => setBringing(true)}>
            {w.start}
          </Button>
        </div>
      </section>
      {bringing ? <BringFormulas controller={controller} view={view} formulas={formulas} chosen={item} signature={signature} onClose={() => setBringing(false)} /> : null}
    </div>
  );
}

function BringFormulas({ controller, view, formulas, chosen, signature, onClose }) {
  const [roles, setRoles] = useState(() => Object.fromEntries(formulas.map((f) => [f.itemId, f.itemId === chosen.itemId ? "goal" : "premise"])));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const goals = formulas.filter((f) => roles[f.itemId] === "goal");
  const premises = formulas.filter((f) => roles[f.itemId] === "premise");
  const use = async () => {
    if (goals.length > 1) {
      setError({ message: w.oneGoal });
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const texts = [...premises, ...goals].map((f) => f.authoredText);
      await controller.mutate("create_logic_proof", {
        baseDocumentId: view.mathDocument?.document?.id ?? null,
        title: "An argument",
        signature: signature ?? proposeSignature(texts),
        premises: premises.map((f) => f.authoredText),
        goal: goals[0]?.authoredText ?? null,
      });
      onClose();
    } catch (failure) {
      setError(failure);
      setBusy(false);
    }
  };
  return (
    <Dialog
      title={w.bringTitle}
      description={w.bringNote}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            {w.cancel}
          </Button>
          <Button disabled={busy || (!premises.length && !goals.length)} onClick={use}>
            {w.useReviewed}
          </Button>
        </>
      }
    >
      <ol className="tp-model">
        {formulas.map((f, i) => (
          <li key={f.itemId}>
            <div className="small-label">{w.mapped(i + 1)}</div>
            <p className="lg-text">{f.authoredText}</p>
            <label className="nb-field-label nb-choice">
              <span>{w.formulaRole(i + 1)}</span>
              <select aria-label={w.formulaRole(i + 1)} value={roles[f.itemId]} onChange={(event) => setRoles((r) => ({ ...r, [f.itemId]: event.target.value }))}>
                {["separate", "premise", "goal"].map((role) => (
                  <option key={role} value={role}>
                    {w.bringRoles[role]}
                  </option>
                ))}
              </select>
            </label>
          </li>
        ))}
      </ol>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(error)}
        </p>
      ) : null}
    </Dialog>
  );
}
