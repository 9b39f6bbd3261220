// The working steps of a document, which the mathematics core checks: the
// form that appends one, the list of attempts, and the evidence of a check.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText, serviceText } from "../../errors.js";
import { workingWords as ww } from "../../use-color-mode.js";
import { exactSolutionLatex, itemLabel, outcomeKey, shortText, solutionSetLatex, formLatex, itemLatex, workingStepPayload } from "../mathitems.js";
import { rationalLatex } from "../rational.js";
import { itemLine, refOf } from "./items.js";
import { LimitedText } from "../LimitedText.jsx";

// Drawn again only when the conclusion changes (not when the step's check
// arrives).
const ConclusionView = memo(function ConclusionView({ conclusion }) {
  if (!conclusion) return null;
  if (conclusion.kind === "solutions") {
    return (
      <div>
        <span className="small-label">{ww.solutionsLabel(conclusion.domain)}</span> <MathText text={formLatex(solutionSetLatex(conclusion, rationalLatex))} />
      </div>
    );
  }
  if (conclusion.notation) return <MathText text={itemLatex(conclusion.notation, conclusion.authoredText)} />;
  if (conclusion.kind === "scalar" && conclusion.exact) return <MathText text={formLatex(conclusion.exact)} />;
  if (conclusion.authoredText) return <p>{conclusion.authoredText}</p>;
  return <p className="nb-muted">{ww.savedResult}</p>;
});

// The name a learner gave a symbol: from the item's context when it lists
// the symbol, else the last part of its id (ids are "<scope>:<name>").
export function symbolName(id, symbols = null) {
  if (id === null || id === undefined) return "x";
  const listed = (symbols || []).find((symbol) => symbol?.id === id);
  if (listed?.name) return listed.name;
  const text = String(id);
  return text.slice(text.lastIndexOf(":") + 1) || text;
}

// The sentence a check claims, in the page's words; none when the check made
// no claim of its own (its claim is then the operation's name).
export function claimText(evidence) {
  const claim = evidence?.claim;
  if (typeof claim !== "string" || !claim) return null;
  if (claim === evidence.operation?.id || /^[a-z]+(?:_[a-z]+)+$/.test(claim)) return null;
  return serviceText(claim);
}

export function Evidence({ check, symbols = null }) {
  return (
    <ul className="nb-evidence">
      {(check?.evidence || []).map((evidence, i) => {
        const witness = evidence.witness || null;
        const claim = claimText(evidence);
        return (
          <li key={i} className={`nb-evidence-${outcomeKey(evidence.outcome)}`}>
            <strong>{ww.outcomes[outcomeKey(evidence.outcome)]}</strong>
            {claim ? <p>{claim}</p> : null}
            {evidence.diagnostic ? <p className="nb-muted">{errorText(evidence.diagnostic)}</p> : null}
            {witness?.value ? (
              <p>
                {ww.at} <MathText text={`${symbolName(witness.targetSymbolId, symbols)} = ${typeof witness.value === "object" ? rationalLatex(witness.value) : witness.value}`} />,{" "}
                {witness.premiseResidual === undefined || isZero(witness.premiseResidual) ? ww.premiseHolds : ww.premiseFails} {ww.and}{" "}
                {witness.conclusionResidual === undefined || isZero(witness.conclusionResidual) ? ww.conclusionHolds : ww.conclusionFails}
              </p>
            ) : null}
            {witness?.missingSolution ? (
              <p>
                {ww.omits} <MathText text={exactSolutionLatex(witness.missingSolution, rationalLatex)} />
              </p>
            ) : null}
            {witness?.substitution ? (
              <p>
                {ww.substitution} <MathText text={`${sideLatex(witness.substitution.left)} \\;,\\; ${sideLatex(witness.substitution.right)}`} />
              </p>
            ) : null}
            {witness?.completeSolutionSet ? (
              <p>
                {ww.completeSet} <MathText text={formLatex(solutionSetLatex(witness.completeSolutionSet, rationalLatex))} />
              </p>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}

// The verdict of a kept step, on its card: the outcome of its check (the
// first evidence), with the counterexample of a refuted step or the reason a
// step is unchecked.
export function StepVerdict({ check, symbols = null }) {
  if (!check || check.loading) return <p className="nb-step-verdict nb-muted">{ww.openingEvidence}</p>;
  if (check.error) return <p className="nb-step-verdict nb-draft-error">{errorText(check.error)}</p>;
  const evidence = check.answer?.evidence?.[0];
  if (!evidence) return null;
  const key = outcomeKey(evidence.outcome);
  const witness = evidence.witness || null;
  return (
    <p className={`nb-step-verdict nb-evidence-${key}`} data-testid="step-verdict">
      <strong>{ww.outcomes[key]}</strong>
      {key === "counterexample" && witness?.value ? (
        <>
          {" · "}
          {ww.at} <MathText text={`${symbolName(witness.targetSymbolId, symbols)} = ${typeof witness.value === "object" ? rationalLatex(witness.value) : witness.value}`} />
        </>
      ) : null}
      {key === "counterexample" && witness?.missingSolution ? (
        <>
          {" · "}
          {ww.omits} <MathText text={exactSolutionLatex(witness.missingSolution, rationalLatex)} />
        </>
      ) : null}
      {key !== "checked" && key !== "counterexample" && evidence.diagnostic ? <span className="nb-muted">{` · ${errorText(evidence.diagnostic)}`}</span> : null}
    </p>
  );
}

// A side of a substitution: a rational record, or text as it came.
function sideLatex(side) {
  if (side && typeof side === "object" && "numerator" in side) return rationalLatex(side);
  return String(side ?? "");
}

function isZero(value) {
  if (value === null || value === undefined) return true;
  if (typeof value === "object" && "numerator" in value) return value.numerator === "0";
  return value === 0 || value === "0";
}

// One kept step. A step already drawn is not drawn again when the view or
// the form changes (every keystroke of the next line, every answer): its
// actions reach the current view through `actions`, which never changes.
const WorkingStep = memo(function WorkingStep({ controller, notebookId, step, symbols, actions, canAsk, canAssume }) {
  const [check, setCheck] = useState(null);
  const [open, setOpen] = useState(false);
  // The check is read with the step: its outcome is the step's verdict, shown
  // on the card; "Inspect the check" unfolds the whole evidence.
  useEffect(() => {
    let live = true;
    setCheck({ loading: true });
    controller.read("read_working_step", { notebookId, stepId: step.id }).then(
      (answer) => live && setCheck({ answer }),
      (error) => live && setCheck({ error }),
    );
    return () => {
      live = false;
    };
  }, [controller, notebookId, step.id]);
  const toggle = () => setOpen((was) => !was);
  return (
    <li className="nb-working-step" data-step-id={step.id}>
      <div className="nb-row">
        <span className="small-label">
          {ww.relations[step.relation] || ww.relations.comment}
          {step.premisesCurrent === false ? ww.earlierPremises : ""}
        </span>
        <button type="button" className="nb-link" onClick={() => actions.remove(step.id)}>
          {ww.remove}
        </button>
      </div>
      <ConclusionView conclusion={step.conclusion} />
      {/* Unfolded, the evidence says the outcome itself. */}
      {open ? null : <StepVerdict check={check} symbols={symbols} />}
      <div className="nb-row">
        <Button size="sm" variant="ghost" aria-expanded={open} onClick={toggle}>
          {ww.inspect}
        </Button>
        {step.premisesCurrent !== false && step.conclusion?.ref ? (
          <Button size="sm" variant="ghost" onClick={() => actions.continueFrom(step.conclusion.ref)}>
            {ww.continueFrom}
          </Button>
        ) : null}
        {canAsk ? (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => actions.ask({ kind: "workingStep", text: step.conclusion?.authoredText ?? "", record: { kind: "workingStep", stepId: step.id } })}
          >
            {ww.askStep}
          </Button>
        ) : null}
        {step.conclusion?.ref && canAssume ? (
          <Button size="sm" variant="ghost" onClick={() => actions.assume(step.conclusion.ref)}>
            {ww.useAssumption}
          </Button>
        ) : null}
      </div>
      {open ? check?.loading ? <p className="nb-muted">{ww.openingEvidence}</p> : check?.error ? <p className="nb-draft-error">{errorText(check.error)}</p> : <Evidence check={check?.answer} symbols={symbols} /> : null}
    </li>
  );
});

const RELATIONS = ["equivalent", "implies", "comment"];

// The relations of the steps an expression's or equation's working holds.
// A document's steps include the results kept by its other dialogs (a data
// analysis, a construction's computation, a probability or integer result):
// those belong to their own dialog's working, not to this record.
export const WORKING_RELATIONS = new Set(["equivalent", "implies", "comment", "solves", "evaluates", "on", "through", "graph"]);
export const isWorkingStep = (step) => WORKING_RELATIONS.has(step?.relation);

export const STEP_PAGE = 50;

// The page of the newest steps starts here; earlier pages step back by 50.
export const newestStart = (total) => Math.max(0, total - STEP_PAGE);

// The summary of a step this screen has just kept, from what it sent and the
// view that came back: the service lists it the same way, so no second read
// is needed. Null when the answer does not show which step and line are new.
export function keptStep(sent, before, document, listed = []) {
  const ids = document?.workingStepIds || [];
  if (ids.length !== before.stepIds.length + 1 || before.stepIds.some((id, i) => ids[i] !== id)) return null;
  const items = document?.items || [];
  if (typeof sent.conclusion !== "string" || items.length !== before.itemCount + 1) return null;
  const line = items.at(-1);
  // A premise concluded by a listed step is as current as that step's own
  // premises; a premise no step concluded is current.
  const concluding = listed.find((step) => step.conclusion?.ref?.itemId === sent.item?.itemId && step.conclusion?.ref?.versionId === sent.item?.versionId);
  return {
    id: ids.at(-1),
    relation: sent.relation,
    premises: [sent.item],
    premisesCurrent: concluding ? concluding.premisesCurrent !== false : true,
    conclusion: { authoredText: sent.conclusion, ref: { itemId: line.itemId, versionId: line.versionId } },
  };
}

export function Working({ controller, view, item, items: allItems, assumptionRefs, symbols = null, onAsk }) {
  const items = allItems || view.mathDocument?.items || [];
  const line = itemLine(controller, view.mathDocument, item?.itemId);
  // The premise saved in the item view is a reference; the selector keeps its item id.
  const [premise, setPremise] = useState(line.workingPremise?.itemId || (typeof line.workingPremise === "string" ? line.workingPremise : null) || item?.itemId || "");
  const [text, setText] = useState(typeof line.workingDraft === "string" ? line.workingDraft : "");
  const [relation, setRelation] = useState(RELATIONS.includes(line.workingRelation) ? line.workingRelation : "equivalent");
  const [rule, setRule] = useState(line.workingRule || "none");
  const [term, setTerm] = useState(line.workingTerm || "");
  const saveLine = (patch) => {
    if (item) controller.editView("working", item.itemId, patch);
  };
  const [error, setError] = useState(null);
  // The steps shown: the document's steps from index `start` on, newest last.
  const [steps, setSteps] = useState({ items: [], start: 0, loaded: false, documentId: null });
  const document = view.mathDocument?.document || null;
  const documentId = document?.id ?? null;
  const stepIdList = document?.workingStepIds || [];
  const stepIds = stepIdList.join(",");
  const total = stepIdList.length;
  // The steps shown: this record's own; the steps before the loaded page are
  // counted until they are read.
  const shownSteps = steps.items.filter(isWorkingStep);
  const hiddenBefore = steps.start;
  // A step being kept: what was sent, and the document before it.
  const keeping = useRef(null);
  const shown = useRef(steps);
  shown.current = steps;
  // Each change of the list takes a ticket; a read answers only its own.
  const ticket = useRef(0);

  // The newest page of a document version; earlier pages on request.
  const loadNewest = useCallback(() => {
    const start = newestStart(total);
    const args = { notebookId: view.notebook.id, documentId };
    if (start > 0) args.cursor = start;
    const mine = ++ticket.current;
    controller.read("list_working_steps", args).then(
      (answer) => mine === ticket.current && setSteps({ items: answer.items || [], start, loaded: true, documentId }),
      (failure) => setError(failure),
    );
  }, [controller, view.notebook.id, documentId, total]);
  const loadEarlier = () => {
    const { start } = shown.current;
    const from = Math.max(0, start - STEP_PAGE);
    const args = { notebookId: view.notebook.id, documentId };
    if (from > 0) args.cursor = from;
    const mine = ticket.current;
    controller.read("list_working_steps", args).then(
      (answer) =>
        setSteps((old) =>
          mine === ticket.current && old.start === start && old.documentId === documentId
            ? { ...old, items: [...(answer.items || []).slice(0, start - from), ...old.items], start: from }
            : old,
        ),
      (failure) => setError(failure),
    );
  };
  useEffect(() => {
    if (!documentId) return;
    // The answer to our own step shows it already: add it without a read.
    const sent = keeping.current;
    if (sent && shown.current.documentId === sent.before.documentId) {
      const step = keptStep(sent.payload, sent.before, document, shown.current.items);
      if (step) {
        keeping.current = null;
        ticket.current += 1;
        setSteps((old) => ({ ...old, items: [...old.items, step], documentId }));
        return;
      }
    }
    loadNewest();
    // The document's version and its steps decide; the rest of the view does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loadNewest, documentId, stepIds]);

  // What the steps' actions act on: the view, item and context of this render.
  const current = useRef(null);
  current.current = { documentId, item, assumptionRefs, onAsk, saveLine };
  const actions = useMemo(
    () => ({
      remove: (stepId) => controller.mutate("remove_working_step", { stepId, baseDocumentId: current.current.documentId }).catch(() => {}),
      continueFrom: (ref) => {
        setPremise(ref.itemId);
        current.current.saveLine({ workingPremise: { itemId: ref.itemId, versionId: ref.versionId } });
      },
      ask: (context) => current.current.onAsk?.(context),
      assume: (ref) => {
        const { item: target, documentId: baseDocumentId, assumptionRefs: assumptions } = current.current;
        if (!target?.contextVersionId) return;
        controller
          .mutate("set_math_context", {
            item: refOf(target),
            baseDocumentId,
            contextVersionId: target.contextVersionId,
            assumptions: [...(assumptions || []), ref],
          })
          .catch(() => {});
      },
    }),
    [controller],
  );

  const keep = async (event) => {
    event.preventDefault();
    const premiseItem = items.find((i) => i.itemId === premise) || item;
    const built = workingStepPayload(
      { item: refOf(premiseItem), baseDocumentId: documentId, text, relation, rule: rule === "none" ? null : rule, term },
      ww,
    );
    if (built.error) {
      setError({ message: built.error });
      return;
    }
    setError(null);
    keeping.current = {
      payload: built.payload,
      before: { documentId, stepIds: stepIdList, itemCount: (document?.items || []).length },
    };
    try {
      // The draft's save and the step are queued in that order within the
      // press: with nothing to save the step leaves at once.
      const saved = controller.flushDrafts();
      await Promise.all([saved, controller.mutate("append_working_step", built.payload)]);
      setText("");
      saveLine({ workingDraft: "" });
    } catch {
      // Shown in the alert; the text stays.
      keeping.current = null;
    }
  };

  return (
    <div className="nb-working">
      <form className="nb-working-form" onSubmit={keep}>
        <label className="nb-field-label">
          {ww.startingFrom}{" "}
          <select
            aria-label={ww.premise}
            value={premise}
            onChange={(event) => {
              setPremise(event.target.value);
              const chosen = items.find((i) => i.itemId === event.target.value);
              if (chosen) saveLine({ workingPremise: refOf(chosen) });
            }}
          >
            {items.map((i) => (
              <option key={i.itemId} value={i.itemId}>
                {shortText(itemLabel(i.authoredText), 60)}
              </option>
            ))}
          </select>
        </label>
        <label className="nb-field-label" htmlFor="nb-working-conclusion">
          {ww.next}
        </label>
        <LimitedText
          id="nb-working-conclusion"
          aria-label={ww.conclusion}
          rows={2}
          placeholder={ww.placeholder}
          value={text}
          onChange={(event) => {
            setText(event.target.value);
            saveLine({ workingDraft: event.target.value });
          }}
        />
        <div className="nb-row">
          <label className="nb-field-label">
            {ww.relationship}{" "}
            <select
              value={relation}
              onChange={(event) => {
                setRelation(event.target.value);
                saveLine({ workingRelation: event.target.value });
              }}
            >
              {RELATIONS.map((r) => (
                <option key={r} value={r}>
                  {ww.relations[r]}
                </option>
              ))}
            </select>
          </label>
          <label className="nb-field-label">
            {ww.rule}{" "}
            <select
              aria-label={ww.rule}
              value={rule}
              onChange={(event) => {
                setRule(event.target.value);
                // The store keeps "no rule" as the empty text.
                saveLine({ workingRule: event.target.value === "none" ? "" : event.target.value });
              }}
            >
              {["none", "add_both_sides", "multiply_both_sides"].map((r) => (
                <option key={r} value={r}>
                  {ww.rules[r]}
                </option>
              ))}
            </select>
          </label>
          {rule !== "none" ? (
            <label className="nb-field-label">
              {rule === "add_both_sides" ? ww.addTerm : ww.multiplier}{" "}
              <input
                aria-label={ww.ruleArgument}
                className="nb-input"
                value={term}
                onChange={(event) => {
                  setTerm(event.target.value);
                  saveLine({ workingTerm: event.target.value });
                }}
              />
            </label>
          ) : null}
        </div>
        <Button type="submit" disabled={!text.trim()}>
          {ww.keep}
        </Button>
        {error ? <p className="nb-draft-error" role="alert">{errorText(error)}</p> : null}
      </form>
      {steps.loaded ? <div className="small-label">{ww.attempts(shownSteps.length + hiddenBefore)}</div> : null}
      {steps.start > 0 ? (
        <Button size="sm" variant="ghost" onClick={loadEarlier}>
          {ww.loadEarlier}
        </Button>
      ) : null}
      <ol className="nb-working-steps" start={steps.start + 1}>
        {shownSteps.map((step) => (
          <WorkingStep
            key={step.id}
            controller={controller}
            notebookId={view.notebook.id}
            step={step}
            symbols={symbols}
            actions={actions}
            canAsk={Boolean(onAsk)}
            canAssume={Boolean(item?.contextVersionId)}
          />
        ))}
      </ol>
    </div>
  );
}
