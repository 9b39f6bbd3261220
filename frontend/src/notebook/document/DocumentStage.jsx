// A notebook's mathematical document: the review that turns the draft into
// items (a choice per line), the item bar, the selected item with its views
// and its context, and the working steps that the mathematics core checks.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import {
  foundationWorkspaceWords as fw,
  mathReviewWords as words,
  workingWords as ww,
} from "../../use-color-mode.js";
import { Dialog } from "../Dialog.jsx";
import { GraphView, rootSummary } from "../Exploration.jsx";
import {
  batchStale,
  chosenSolutions,
  choicesPayload,
  defaultAssignment,
  exactSolutionLatex,
  functionFields,
  initialChoices,
  itemBarCommands,
  itemBarGroups,
  itemBarValue,
  meaningRole,
  movedOrder,
  outcomeKey,
  roleModes,
  savedScroll,
  shortText,
  solutionSetLatex,
  splitVerification,
  stageScreen,
  workingStepPayload,
} from "../mathitems.js";
import { Split } from "../Panes.jsx";
import { parseRational, rationalLatex, rationalText } from "../rational.js";

const FAMILIES = ["algebra", "connected", "function", "sequence", "numbers", "counting", "probability", "data", "logic"];
// Families reviewed in the interpretation pane itself; the others open their
// topic's review dialog with the draft as input.
const PANE_FAMILIES = new Set(["algebra", "connected", "logic"]);
const ADD_TOPICS = ["data", "probability", "counting", "numbers", "sequence", "function", "construction"];
const refOf = (item) => (item ? { itemId: item.itemId, versionId: item.versionId } : null);

// ---- topics ----------------------------------------------------------------

// The review dialog of a topic investigation. The topic screens and their
// native reviews are not part of this version: the dialog says so at once and
// shows the reading it was opened with, rather than sending a review that
// can only be refused.
export function TopicDialog({ topic, input = null, onClose }) {
  const name = fw.topicNames[topic] || topic;
  return (
    <Dialog
      title={fw.topicTitles[topic] || name}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <Button variant="outline" onClick={onClose}>
          {fw.close}
        </Button>
      }
    >
      <p role="status" className="nb-topic-unavailable">
        {fw.topicUnavailable(name)}
      </p>
      {input?.text ? (
        <div className="nb-topic-input">
          <div className="small-label">{input.label || fw.topicReading}</div>
          <pre>{input.text}</pre>
        </div>
      ) : null}
      <p className="nb-muted">{fw.topicKept}</p>
    </Dialog>
  );
}

// ---- review --------------------------------------------------------------

// Fetches the view's review batch when it is new, and keeps its choices.
function useReviewBatch(controller, view, draftText) {
  const [entry, setEntry] = useState(null); // { batch, choices, textAtArrival, checked }
  const [error, setError] = useState(null);
  const batchId = view.mathReviewBatchId ?? null;
  const documentBatch = view.mathDocument?.document?.reviewBatchId ?? null;
  const wanted = batchId && batchId !== documentBatch ? batchId : null;
  const textRef = useRef(draftText);
  textRef.current = draftText;
  useEffect(() => {
    if (!wanted) {
      setEntry(null);
      return;
    }
    let live = true;
    controller.read("review_math_items", { notebookId: view.notebook.id, batchId: wanted }).then(
      (batch) => live && setEntry({ batch, choices: initialChoices(batch), textAtArrival: textRef.current, unchecked: new Set() }),
      (failure) => live && setError(failure),
    );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, wanted]);
  return { entry, setEntry, error, setError };
}

function ItemChoice({ item, index, choice, onChoice, batchItems, savedItems, selectedItemId, documentHasItems, onCheck }) {
  const [correcting, setCorrecting] = useState(false);
  const modes = roleModes({ ...item, correctedText: choice.text }, index, documentHasItems);
  const roleLabel = (mode) => (mode === "acceptMeaning" ? words.roles[meaningRole(item)] : words.roles[mode]);
  const symbols = (item.context?.symbols || []).filter((s) => (meaningRole(item) === "functionDefinition" ? s.role === "boundArgument" : s.role !== "function"));
  const assignment = choice.mode === "given" || choice.mode === "evaluation";
  return (
    <li className="nb-review-item">
      <div className="nb-review-notation">{item.notation ? <MathText text={item.notation} /> : <pre>{item.text}</pre>}</div>
      <button type="button" className="nb-link" onClick={() => setCorrecting((open) => !open)}>
        {words.correct}
      </button>
      {correcting ? (
        <div className="nb-row">
          <textarea
            aria-label={words.correctItem(index + 1)}
            maxLength={1024}
            rows={2}
            value={choice.text ?? item.text ?? ""}
            onChange={(event) => onChoice({ ...choice, text: event.target.value }, true)}
          />
          <Button size="sm" variant="outline" onClick={onCheck}>
            {words.check}
          </Button>
        </div>
      ) : null}
      <label className="nb-field-label">
        {words.keepAs}{" "}
        <select
          aria-label={words.role(index + 1)}
          value={choice.mode}
          onChange={(event) => {
            const mode = event.target.value;
            const assigning = mode === "given" || mode === "evaluation";
            const target = assigning && !choice.forItem && choice.forIndex === undefined ? defaultAssignment(index, savedItems, selectedItemId) : {};
            onChoice({ ...choice, mode, ...target });
          }}
        >
          {modes.map((mode) => (
            <option key={mode} value={mode}>
              {roleLabel(mode)}
            </option>
          ))}
        </select>
      </label>
      {assignment ? (
        <label className="nb-field-label">
          {words.forItem}{" "}
          <select
            aria-label={words.target(index + 1)}
            value={choice.forItem ? `saved:${choice.forItem.itemId}` : `batch:${choice.forIndex ?? 0}`}
            onChange={(event) => {
              const [kind, id] = event.target.value.split(":");
              if (kind === "batch") onChoice({ ...choice, forIndex: Number(id), forItem: undefined });
              else onChoice({ ...choice, forItem: refOf(savedItems.find((s) => s.itemId === id)), forIndex: undefined });
            }}
          >
            {batchItems.slice(0, index).map((other, i) => (
              <option key={`b${i}`} value={`batch:${i}`}>
                {`${i + 1}. ${shortText(other.text, 35)}`}
              </option>
            ))}
            {savedItems
              .filter((s) => s.contextVersionId)
              .map((saved) => (
                <option key={saved.itemId} value={`saved:${saved.itemId}`}>
                  {words.saved(shortText(saved.authoredText, 35))}
                </option>
              ))}
          </select>
        </label>
      ) : choice.mode === "acceptMeaning" && item.context ? (
        <>
          <label className="nb-field-label">
            {words.domain}{" "}
            <select value={choice.domain} onChange={(event) => onChoice({ ...choice, domain: event.target.value })}>
              <option value="real">{words.domainNames.real}</option>
              <option value="complex">{words.domainNames.complex}</option>
            </select>
          </label>
          {symbols.length > 1 ? (
            <label className="nb-field-label">
              {words.targetSymbol}{" "}
              <select value={choice.targetSymbolId || ""} onChange={(event) => onChoice({ ...choice, targetSymbolId: event.target.value })}>
                {symbols.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.name}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
        </>
      ) : null}
      {(item.conditions || []).map((line, i) => (
        <MathText key={i} text={line} />
      ))}
      {item.diagnostic ? <p className="nb-muted">{errorText(item.diagnostic)}</p> : null}
      {item.capability?.diagnostic ? <p className="nb-muted">{errorText(item.capability.diagnostic)}</p> : null}
    </li>
  );
}

// The Mathematics tab with a document (or a review under way).
export function MathReview({ controller, view, draft }) {
  const [family, setFamily] = useState(() => (view.mathDocument?.connected?.viewState?.selection ? "connected" : "algebra"));
  const [topic, setTopic] = useState(null);
  const [busy, setBusy] = useState(false);
  const { entry, setEntry, error, setError } = useReviewBatch(controller, view, draft.text);
  const document = view.mathDocument?.document || null;
  const items = view.mathDocument?.items || [];
  const stale =
    entry &&
    batchStale(entry.batch, {
      draftVersionId: view.draft?.id ?? null,
      documentId: document?.id ?? null,
      draftText: draft.text,
      textAtArrival: entry.textAtArrival,
    });

  const prepare = async () => {
    setBusy(true);
    setError(null);
    try {
      await controller.flushDrafts();
      const draftVersionId = controller.view()?.draft?.id ?? null;
      const answer = await controller.mutate("prepare_math_items", { draftVersionId, baseDocumentId: document?.id ?? null });
      const after = controller.view();
      const batchId = answer?.mathReviewBatchId ?? answer?.changes?.mathReviewBatchId ?? after?.mathReviewBatchId;
      if (!batchId) setError({ message: words.notPrepared });
    } catch {
      // Shown in the alert.
    } finally {
      setBusy(false);
    }
  };

  const recheck = async () => {
    try {
      const batch = await controller.read("review_math_items", {
        notebookId: view.notebook.id,
        batchId: entry.batch.batchId,
        choices: choicesPayload(entry.choices),
      });
      setEntry({ ...entry, batch, unchecked: new Set() });
    } catch (failure) {
      setError(failure);
    }
  };

  const accept = async () => {
    setBusy(true);
    try {
      await controller.mutate("accept_math_items", {
        batchId: entry.batch.batchId,
        baseDocumentId: entry.batch.baseDocumentId ?? null,
        choices: choicesPayload(entry.choices),
      });
      setEntry(null);
    } catch {
      // Shown in the alert.
    } finally {
      setBusy(false);
    }
  };

  const batchItems = entry?.batch?.items || [];
  return (
    <div className="nb-math-review">
      <div role="tablist" aria-label={words.families} className="nb-tabs nb-family-tabs">
        {FAMILIES.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={family === name}
            aria-haspopup={PANE_FAMILIES.has(name) ? undefined : "dialog"}
            className="nb-tab"
            onClick={() => (PANE_FAMILIES.has(name) ? setFamily(name) : setTopic(name))}
          >
            {words.familyNames[name]}
          </button>
        ))}
      </div>
      {topic ? <TopicDialog topic={topic} input={{ label: words.transcription, text: draft.text }} onClose={() => setTopic(null)} /> : null}
      <label className="nb-field-label" htmlFor="nb-expression">
        {words.transcription}
      </label>
      <textarea
        id="nb-expression"
        className="nb-expression"
        rows={3}
        maxLength={1024}
        spellCheck={false}
        value={draft.text}
        placeholder={words.placeholder}
        onChange={(event) => controller.editExpression(event.target.value)}
      />
      {family !== "algebra" ? (
        <p className="nb-muted nb-topic-unavailable" role="status">
          {fw.topicUnavailable(fw.topicNames[family])} {fw.topicKept}
        </p>
      ) : null}
      <div className="nb-row" hidden={family !== "algebra"}>
        <Button onClick={prepare} disabled={busy || !draft.text.trim()}>
          {words.review}
        </Button>
        <Button
          variant="outline"
          disabled={busy || !draft.text.trim()}
          onClick={() => controller.mutate("save_expression_draft", { expression: draft.text, intent: "detach", baseDraftId: view.draft?.id ?? null }).catch(() => {})}
        >
          {words.useAsTyped}
        </Button>
      </div>
      {error ? <p className="nb-draft-error" role="alert">{errorText(error)}</p> : null}
      {family !== "algebra" ? null : !entry ? (
        <p className="nb-muted">{words.noBatch}</p>
      ) : stale ? (
        <p className="nb-muted" role="status">{words.stale}</p>
      ) : (
        <div className="nb-review-batch">
          <div className="small-label">{words.heading(batchItems.length)}</div>
          <ol>
            {batchItems.map((item, index) => (
              <ItemChoice
                key={index}
                item={item}
                index={index}
                choice={entry.choices[index]}
                batchItems={batchItems}
                savedItems={items}
                selectedItemId={view.mathDocument?.selectedItemId ?? null}
                documentHasItems={items.length > 0}
                onCheck={recheck}
                onChoice={(choice, corrected) => {
                  const choices = entry.choices.map((old, i) => (i === index ? choice : old));
                  const unchecked = new Set(entry.unchecked);
                  if (corrected) unchecked.add(index);
                  setEntry({ ...entry, choices, unchecked });
                }}
              />
            ))}
          </ol>
          <Button onClick={accept} disabled={busy || entry.unchecked.size > 0}>
            {words.use}
          </Button>
        </div>
      )}
    </div>
  );
}

// ---- working ---------------------------------------------------------------

function ConclusionView({ conclusion }) {
  if (!conclusion) return null;
  if (conclusion.kind === "solutions") {
    return (
      <div>
        <span className="small-label">{ww.solutionsLabel(conclusion.domain)}</span> <MathText text={solutionSetLatex(conclusion, rationalLatex)} />
      </div>
    );
  }
  if (conclusion.notation) return <MathText text={conclusion.notation} />;
  if (conclusion.kind === "scalar" && conclusion.exact) return <MathText text={conclusion.exact} />;
  if (conclusion.authoredText) return <p>{conclusion.authoredText}</p>;
  return <p className="nb-muted">{ww.savedResult}</p>;
}

export function Evidence({ check }) {
  return (
    <ul className="nb-evidence">
      {(check?.evidence || []).map((evidence, i) => {
        const witness = evidence.witness || null;
        return (
          <li key={i} className={`nb-evidence-${outcomeKey(evidence.outcome)}`}>
            <strong>{ww.outcomes[outcomeKey(evidence.outcome)]}</strong>
            {evidence.claim ? <p>{typeof evidence.claim === "string" ? evidence.claim : JSON.stringify(evidence.claim)}</p> : null}
            {evidence.diagnostic ? <p className="nb-muted">{errorText(evidence.diagnostic)}</p> : null}
            {witness?.value ? (
              <p>
                {ww.at} <MathText text={`${witness.targetSymbolId ?? "x"} = ${typeof witness.value === "object" ? rationalLatex(witness.value) : witness.value}`} />,{" "}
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
                {ww.completeSet} <MathText text={solutionSetLatex(witness.completeSolutionSet, rationalLatex)} />
              </p>
            ) : null}
          </li>
        );
      })}
    </ul>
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

function WorkingStep({ controller, view, step, onContinue, onAssume, onAsk }) {
  const [check, setCheck] = useState(null);
  const [open, setOpen] = useState(false);
  const toggle = () => {
    setOpen((was) => !was);
    if (!check) {
      setCheck({ loading: true });
      controller.read("read_working_step", { notebookId: view.notebook.id, stepId: step.id }).then(
        (answer) => setCheck({ answer }),
        (error) => setCheck({ error }),
      );
    }
  };
  return (
    <li className="nb-working-step" data-step-id={step.id}>
      <div className="nb-row">
        <span className="small-label">
          {ww.relations[step.relation] || step.relation}
          {step.premisesCurrent === false ? ww.earlierPremises : ""}
        </span>
        <button
          type="button"
          className="nb-link"
          onClick={() => controller.mutate("remove_working_step", { stepId: step.id, baseDocumentId: view.mathDocument?.document?.id ?? null }).catch(() => {})}
        >
          {ww.remove}
        </button>
      </div>
      <ConclusionView conclusion={step.conclusion} />
      <div className="nb-row">
        <Button size="sm" variant="ghost" aria-expanded={open} onClick={toggle}>
          {ww.inspect}
        </Button>
        {step.premisesCurrent !== false && step.conclusion?.ref ? (
          <Button size="sm" variant="ghost" onClick={() => onContinue(step.conclusion.ref)}>
            {ww.continueFrom}
          </Button>
        ) : null}
        {onAsk ? (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => onAsk({ kind: "workingStep", text: step.conclusion?.authoredText ?? "", record: { kind: "workingStep", stepId: step.id } })}
          >
            {ww.askStep}
          </Button>
        ) : null}
        {step.conclusion?.ref && onAssume ? (
          <Button size="sm" variant="ghost" onClick={() => onAssume(step.conclusion.ref)}>
            {ww.useAssumption}
          </Button>
        ) : null}
      </div>
      {open ? check?.loading ? <p className="nb-muted">{ww.openingEvidence}</p> : check?.error ? <p className="nb-draft-error">{errorText(check.error)}</p> : <Evidence check={check?.answer} /> : null}
    </li>
  );
}

// The saved view line of an item: what is waiting to be saved over what the
// view carries.
function itemLine(controller, part, itemId) {
  const stored = part?.viewState?.items?.[itemId] || (part?.selectedItemId === itemId ? part?.itemView : null) || {};
  return { ...stored, ...(controller.pendingView?.("working", itemId) || {}) };
}

const RELATIONS = ["equivalent", "implies", "comment"];

function Working({ controller, view, item, items: allItems, assumptionRefs, onAsk }) {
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
  const [steps, setSteps] = useState({ items: [], nextCursor: null, loaded: false });
  const documentId = view.mathDocument?.document?.id ?? null;
  const stepIds = (view.mathDocument?.document?.workingStepIds || []).join(",");

  const load = useCallback(
    (cursor) => {
      const args = { notebookId: view.notebook.id, documentId };
      if (cursor) args.cursor = cursor;
      controller.read("list_working_steps", args).then(
        (answer) => setSteps((old) => ({ items: cursor ? [...old.items, ...(answer.items || [])] : answer.items || [], nextCursor: answer.nextCursor ?? null, loaded: true })),
        (failure) => setError(failure),
      );
    },
    [controller, view.notebook.id, documentId],
  );
  useEffect(() => {
    if (documentId) load(null);
  }, [load, documentId, stepIds]);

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
    try {
      await controller.flushDrafts();
      await controller.mutate("append_working_step", built.payload);
      setText("");
      saveLine({ workingDraft: "" });
    } catch {
      // Shown in the alert; the text stays.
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
                {shortText(i.authoredText, 60)}
              </option>
            ))}
          </select>
        </label>
        <label className="nb-field-label" htmlFor="nb-working-conclusion">
          {ww.next}
        </label>
        <textarea
          id="nb-working-conclusion"
          aria-label={ww.conclusion}
          rows={2}
          maxLength={1024}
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
      <div className="small-label">{ww.attempts(steps.items.length)}</div>
      <ol className="nb-working-steps">
        {steps.items.map((step) => (
          <WorkingStep
            key={step.id}
            controller={controller}
            view={view}
            step={step}
            onContinue={(ref) => {
              setPremise(ref.itemId);
              saveLine({ workingPremise: { itemId: ref.itemId, versionId: ref.versionId } });
            }}
            onAsk={onAsk}
            onAssume={
              item?.contextVersionId
                ? (ref) =>
                    controller
                      .mutate("set_math_context", {
                        item: refOf(item),
                        baseDocumentId: documentId,
                        contextVersionId: item.contextVersionId,
                        assumptions: [...(assumptionRefs || []), ref],
                      })
                      .catch(() => {})
                : null
            }
          />
        ))}
      </ol>
      {steps.nextCursor ? (
        <Button size="sm" variant="ghost" onClick={() => load(steps.nextCursor)}>
          {ww.loadEarlier}
        </Button>
      ) : null}
    </div>
  );
}

// ---- the selected item -------------------------------------------------------

function ContextAndValues({ controller, view, detail, onTopic = () => {} }) {
  const context = detail?.context;
  const [givens, setGivens] = useState({});
  const [argument, setArgument] = useState("");
  const [error, setError] = useState(null);
  useEffect(() => {
    const initial = {};
    for (const given of context?.givenValues || []) initial[given.symbolId] = rationalText(given.value);
    setGivens(initial);
    setArgument(context?.evaluationArgument ? rationalText(context.evaluationArgument.value) : "");
  }, [context?.id]);
  if (!context) return <p className="nb-muted">{fw.interpretationNeeded}</p>;
  const scalars = (context.symbols || []).filter((s) => s.role === "scalar" && s.id !== context.targetSymbolId);
  const target = (context.symbols || []).find((s) => s.id === context.targetSymbolId);
  const base = { item: { itemId: detail.item.itemId, versionId: detail.item.id }, baseDocumentId: view.mathDocument?.document?.id ?? null, contextVersionId: context.id };
  const apply = () => {
    const givenValues = [];
    for (const [symbolId, text] of Object.entries(givens)) {
      if (!String(text).trim()) continue;
      const read = parseRational(text, ww);
      if (read.error) return setError(read.error);
      const previous = (context.givenValues || []).find((g) => g.symbolId === symbolId);
      const same = previous && previous.value.numerator === read.value.numerator && previous.value.denominator === read.value.denominator;
      givenValues.push({ symbolId, value: read.value, ...(same ? { sources: previous.sources } : {}) });
    }
    let evaluationArgument = null;
    if (argument.trim()) {
      const read = parseRational(argument, ww);
      if (read.error) return setError(read.error);
      evaluationArgument = read.value;
    }
    setError(null);
    return controller.mutate("set_math_context", { ...base, givenValues, evaluationArgument }).catch(() => {});
  };
  const evaluation = detail.capability?.result?.evaluation ?? null;
  const evaluatedAt = context.evaluationArgument?.value ?? null;
  const integral = evaluation && evaluation.denominator === "1";
  const kind = detail.item.meaning?.payload?.kind;
  const studyFunction = () => {
    const fields = functionFields(detail.item.authoredText);
    onTopic("function", { text: `${fields.name}(${fields.argument}) = ${fields.expression}` });
  };
  return (
    <div className="nb-context">
      <h4 className="small-label">{fw.contextAndValues}</h4>
      <label className="nb-field-label">
        {fw.domain}{" "}
        <select aria-label={fw.itemDomain} value={context.domain} onChange={(event) => controller.mutate("set_math_context", { ...base, domain: event.target.value }).catch(() => {})}>
          <option value="real">{words.domainNames.real}</option>
          <option value="complex">{words.domainNames.complex}</option>
        </select>
      </label>
      {(context.symbols || []).filter((s) => s.role !== "function").length > 1 ? (
        <label className="nb-field-label">
          {fw.target}{" "}
          <select
            aria-label={fw.itemTarget}
            value={context.targetSymbolId || ""}
            onChange={(event) => {
              const targetSymbolId = event.target.value;
              // The new target loses a given value of its own.
              const givenValues = (context.givenValues || []).filter((g) => g.symbolId !== targetSymbolId);
              controller.mutate("set_math_context", { ...base, targetSymbolId, givenValues }).catch(() => {});
            }}
          >
            {(context.symbols || [])
              .filter((s) => s.role !== "function")
              .map((s) => (
                <option key={s.id} value={s.id}>
                  {s.name}
                </option>
              ))}
          </select>
        </label>
      ) : null}
      {scalars.map((symbol) => (
        <label key={symbol.id} className="nb-field-label">
          {fw.given(symbol.name)}{" "}
          <input className="nb-input" placeholder={fw.unset} value={givens[symbol.id] ?? ""} onChange={(event) => setGivens({ ...givens, [symbol.id]: event.target.value })} />
        </label>
      ))}
      {target ? (
        <label className="nb-field-label">
          {fw.evaluateAt(target.name)}{" "}
          <input aria-label={fw.itemEvaluation} className="nb-input" placeholder={fw.optionalValue} value={argument} onChange={(event) => setArgument(event.target.value)} />
        </label>
      ) : null}
      <Button size="sm" onClick={apply}>
        {fw.applyValues}
      </Button>
      {error ? <p className="nb-draft-error" role="alert">{error}</p> : null}
      {evaluation && evaluatedAt && target ? (
        <div className="nb-item-evaluation">
          <MathText text={`${target.name}=${rationalLatex(evaluatedAt)} \\mapsto ${rationalLatex(evaluation)}`} />
          {integral ? (
            <div className="nb-row">
              <Button size="sm" variant="ghost" onClick={() => onTopic("numbers", { label: fw.topicValue, text: rationalText(evaluation) })}>
                {fw.studyNumbers}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => onTopic("counting", { label: fw.topicValue, text: rationalText(evaluation) })}>
                {fw.useInCounting}
              </Button>
            </div>
          ) : null}
        </div>
      ) : null}
      {(detail.assumptions || []).length ? (
        <div>
          <div className="small-label">{fw.assumptions}</div>
          <ul>
            {detail.assumptions.map((a) => (
              <li key={a.id}>{a.authoredText}</li>
            ))}
          </ul>
          <Button size="sm" variant="ghost" onClick={() => controller.mutate("set_math_context", { ...base, assumptions: [] }).catch(() => {})}>
            {fw.removeAssumptions}
          </Button>
        </div>
      ) : null}
      <details className="nb-item-meaning">
        <summary>{fw.exploreMeaning}</summary>
        <div className="small-label">{fw.underNotation}</div>
        <p className="nb-muted">{fw.meaningNote}</p>
        <MathText text={detail.capability?.result?.notation || detail.item.authoredText || ""} />
        <p>
          {detail.item.meaning ? fw.meaningKinds[detail.item.meaning.payload?.kind] || detail.item.meaning.payload?.kind : fw.awaiting} ·{" "}
          {words.domainNames[context.domain] || context.domain}
        </p>
        <div className="small-label">{fw.symbols}</div>
        <p>{(context.symbols || []).map((symbol) => symbol.name).join(", ")}</p>
      </details>
      {kind === "expression" || kind === "functionDefinition" ? (
        <Button size="sm" variant="ghost" onClick={studyFunction}>
          {fw.studyFunction}
        </Button>
      ) : null}
      <p className="nb-muted">{fw.sources((detail.item.sources || []).length)}</p>
    </div>
  );
}

// Solutions (relations) or zeros, with the choice of exact solutions kept in
// Working as one "solves" step.
function SolutionsView({ controller, view, item, result, relation, onWorking }) {
  const values = result.exactSolutions?.values || [];
  const [chosen, setChosen] = useState(() => new Set(values.map((_, i) => i)));
  const [error, setError] = useState(null);
  const summary = result.result ? rootSummary(result.result) : null;
  const keep = async () => {
    setError(null);
    try {
      const solved = await controller.read("run_math_operation", {
        notebookId: view.notebook.id,
        item: refOf(item),
        operation: { id: "solve", version: 1 },
      });
      if (solved?.diagnostic && !solved?.result) throw solved.diagnostic;
      await controller.mutate("append_working_step", {
        item: refOf(item),
        baseDocumentId: view.mathDocument?.document?.id ?? null,
        conclusion: chosenSolutions(solved.result, chosen),
        relation: "solves",
        rule: null,
      });
      onWorking();
    } catch (failure) {
      setError(failure);
    }
  };
  return (
    <div>
      <div className="small-label">{relation ? fw.solutions : fw.zeros}</div>
      <ul>
        {(result.verification || []).map((line, i) => {
          const split = splitVerification(line);
          return <li key={i}>{split ? `${split.value} ${fw.bothSides} ${split.sides}` : line}</li>;
        })}
      </ul>
      {values.length ? (
        <fieldset className="nb-solutions">
          <legend className="small-label">{fw.include}</legend>
          {values.map((value, i) => (
            <label key={i} className="nb-row">
              <input
                type="checkbox"
                checked={chosen.has(i)}
                onChange={() => {
                  const next = new Set(chosen);
                  if (next.has(i)) next.delete(i);
                  else next.add(i);
                  setChosen(next);
                }}
              />
              <MathText text={exactSolutionLatex(value, rationalLatex)} />
            </label>
          ))}
        </fieldset>
      ) : null}
      {summary ? (
        <p>
          <span className="small-label">{fw.solutionsIn(result.targetName || "x")}</span> {summary.text ?? <MathText text={summary.latex} />}
        </p>
      ) : null}
      {relation ? (
        <Button size="sm" variant="outline" onClick={keep}>
          {fw.keepSolution}
        </Button>
      ) : null}
      {error ? <p className="nb-draft-error" role="alert">{errorText(error)}</p> : null}
    </div>
  );
}

function ItemView({ controller, view, item, detail, lens, onWorking }) {
  const capability = detail?.capability;
  const result = capability?.result;
  if (!detail?.item?.meaning) return <p className="nb-muted">{fw.interpretationNeeded}</p>;
  if (!result) return <p className="nb-muted">{capability?.diagnostic ? errorText(capability.diagnostic) : fw.chooseOperation}</p>;
  const relation = Boolean(result.left);
  if (lens === "forms") {
    const forms = result.result?.forms || {};
    return (
      <div>
        <div className="small-label">{relation ? fw.differenceForms : fw.equivalentForms}</div>
        <dl className="nb-forms">
          {Object.entries(forms)
            .filter(([, v]) => v)
            .map(([key, latex]) => (
              <div key={key}>
                <dt className="small-label">{key === "completedSquare" ? fw.completedSquare : key}</dt>
                <dd>
                  <MathText text={latex} display />
                </dd>
              </div>
            ))}
        </dl>
      </div>
    );
  }
  if (lens === "solutions") return <SolutionsView controller={controller} view={view} item={item} result={result} relation={relation} onWorking={onWorking} />;
  return result.result ? <ItemGraph result={result} context={detail.context} sides={relation && lens !== "difference"} /> : <MathText text={result.notation || ""} display />;
}

// The remaining items of a document that holds more than the view carries,
// read page by page with "list_math_items".
function useRemainingItems(controller, view) {
  const part = view.mathDocument;
  const documentId = part?.document?.id ?? null;
  const first = part?.nextItemCursor ?? null;
  const order = (part?.document?.items || []).map((ref) => ref.versionId).join(",");
  const [state, setState] = useState({ key: null, items: [], loading: false, error: null });
  const key = first === null || !documentId ? null : `${documentId}:${first}:${order}`;
  useEffect(() => {
    if (!key) return undefined;
    let live = true;
    setState({ key, items: [], loading: true, error: null });
    (async () => {
      const items = [];
      let cursor = first;
      try {
        while (live && cursor !== null && cursor !== undefined) {
          const answer = await controller.read("list_math_items", { notebookId: view.notebook.id, documentId, cursor });
          items.push(...(answer?.items || []));
          cursor = answer?.nextCursor ?? null;
        }
        if (live) setState({ key, items, loading: false, error: null });
      } catch (error) {
        if (live) setState({ key, items, loading: false, error });
      }
    })();
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, key]);
  if (!key || state.key !== key) return { items: [], loading: Boolean(key), error: null };
  return state;
}

// The item view's scroll position: saved with the item view a moment after
// the learner stops scrolling, and restored when the item is selected again
// (once its content is tall enough to hold it).
function useItemScroll(controller, part, itemId) {
  const scroller = useRef(null);
  const pending = useRef(null);
  const timer = useRef(0);
  const saved = useRef(0);
  const restore = useCallback(() => {
    const element = scroller.current;
    const wanted = pending.current;
    if (!element || !wanted) return;
    if (wanted.top === 0 || element.scrollHeight - element.clientHeight >= wanted.top) {
      element.scrollTop = wanted.top;
      saved.current = wanted.top;
      pending.current = null;
    }
  }, []);
  useLayoutEffect(() => {
    clearTimeout(timer.current);
    const line = itemLine(controller, part, itemId);
    const top = Number.isFinite(line.scrollTop) && line.scrollTop > 0 ? line.scrollTop : savedScroll(part, itemId);
    pending.current = itemId ? { itemId, top } : null;
  }, [itemId]);
  useLayoutEffect(restore);
  useEffect(() => {
    const element = scroller.current;
    if (!element || !globalThis.ResizeObserver) return undefined;
    const observer = new ResizeObserver(restore);
    observer.observe(element);
    if (element.firstElementChild) observer.observe(element.firstElementChild);
    return () => observer.disconnect();
  }, [restore, itemId]);
  useEffect(() => () => clearTimeout(timer.current), []);
  // A learner's own scrolling ends a restore that is still waiting.
  const interrupt = () => {
    pending.current = null;
  };
  const onScroll = () => {
    const element = scroller.current;
    if (!element || !itemId || pending.current) return;
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      const top = Math.round(element.scrollTop);
      if (top === saved.current) return;
      saved.current = top;
      controller.editView("working", itemId, { scrollTop: top });
    }, 150);
  };
  return { ref: scroller, onScroll, onWheel: interrupt, onPointerDown: interrupt, onKeyDown: interrupt, onTouchStart: interrupt };
}

// The graph of an item's result, with its evaluation when it has one. With
// `sides`, a relation shows its two sides as two curves (where they meet are
// its solutions); otherwise the result itself, for a relation the difference
// of its sides.
function ItemGraph({ result, context, sides = false }) {
  const [mode, setMode] = useState("features");
  const argument = context?.evaluationArgument?.value ?? null;
  const evaluation = argument && result.evaluation ? { argument, value: result.evaluation } : null;
  const curves = useMemo(
    () => (sides && (result.left || result.right) ? [{ result: result.left }, { result: result.right }] : null),
    [sides, result],
  );
  return <GraphView result={result.result} evaluation={evaluation} mode={mode} onMode={setMode} curves={curves} />;
}

// The "Add" menu of the item bar: one entry per topic, each opening that
// topic's review dialog.
function AddMenu({ onTopic }) {
  const [open, setOpen] = useState(false);
  return (
    <div
      className="nb-menu nb-add-menu"
      onKeyDown={(event) => {
        if (event.key === "Escape" && open) {
          event.stopPropagation();
          setOpen(false);
        }
      }}
    >
      <Button size="sm" variant="ghost" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((was) => !was)}>
        {fw.add}
      </Button>
      {open ? (
        <div role="menu" aria-label={fw.addMenu} className="nb-menu-list">
          {ADD_TOPICS.map((topic) => (
            <button
              key={topic}
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                onTopic(topic);
              }}
            >
              {fw.addTopics[topic]}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export function DocumentStage({ controller, view, onAsk = () => {}, layout = null, setLayout = null }) {
  const documentPart = view.mathDocument;
  const remaining = useRemainingItems(controller, view);
  const listed = documentPart?.items || [];
  const known = new Set(listed.map((i) => i.itemId));
  const items = [...listed, ...remaining.items.filter((i) => !known.has(i.itemId))];
  const part = { ...documentPart, items };
  const screen = stageScreen(part);
  const selectedId = documentPart?.selectedItemId || items[0]?.itemId || null;
  const selected = items.find((i) => i.itemId === selectedId) || null;
  const [lensChoice, setLensChoice] = useState({ itemId: null, lens: null });
  const [detail, setDetail] = useState({ loading: false, answer: null, error: null });
  const [topic, setTopic] = useState(null);
  const [ratio, setRatio] = useState(null);
  const documentId = documentPart?.document?.id ?? null;
  const scalarItem = screen.kind === "item" ? screen.item : null;
  const scroll = useItemScroll(controller, documentPart, scalarItem?.itemId ?? null);

  useEffect(() => {
    if (!scalarItem) return undefined;
    let live = true;
    setDetail({ loading: true });
    controller.read("read_math_item", { notebookId: view.notebook.id, versionId: scalarItem.versionId }).then(
      (answer) => live && setDetail({ answer }),
      (error) => live && setDetail({ error }),
    );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, scalarItem?.versionId]);

  const openTopic = (name, input = null) => setTopic({ name, input });
  const dialog = topic ? <TopicDialog topic={topic.name} input={topic.input} onClose={() => setTopic(null)} /> : null;
  if (items.length === 0) {
    return (
      <div className="nb-document">
        <p className="nb-muted">{fw.empty}</p>
        <AddMenu onTopic={openTopic} />
        {dialog}
      </div>
    );
  }
  const index = items.findIndex((i) => i.itemId === selectedId);
  const ids = items.map((i) => i.itemId);
  const move = (delta) => {
    const order = movedOrder(ids, index, delta);
    if (order) controller.mutate("reorder_math_items", { baseDocumentId: documentId, itemIds: order }).catch(() => {});
  };
  const relation = Boolean(detail.answer?.capability?.result?.left);
  const tabs = ["graph", ...(relation ? ["difference"] : []), "forms", "solutions", "working"];
  const savedLens = scalarItem ? itemLine(controller, documentPart, scalarItem.itemId).lens : null;
  const wanted = lensChoice.itemId === scalarItem?.itemId && lensChoice.lens ? lensChoice.lens : savedLens || "graph";
  const lens = tabs.includes(wanted) || detail.loading ? wanted : "graph";
  const chooseLens = (name) => {
    if (!scalarItem) return;
    setLensChoice({ itemId: scalarItem.itemId, lens: name });
    controller.editView("working", scalarItem.itemId, { lens: name });
  };
  const choose = async (value) => {
    try {
      await controller.flushDrafts();
      for (const [command, payload] of itemBarCommands(value, part)) await controller.mutate(command, payload);
    } catch {
      // Shown in the alert.
    }
  };
  const groups = itemBarGroups(part, fw);
  const hasConnectable = items.some((i) => i.kind !== "formula");

  const itemBar = (
    <div className="nb-row nb-item-bar">
      <label className="nb-field-label">
        {fw.itemChooser}{" "}
        <select aria-label={fw.itemChooser} value={itemBarValue(part)} onChange={(event) => choose(event.target.value)}>
          {groups.map((group, g) => (
            <optgroup key={g} label={group.label}>
              {group.options.map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
      </label>
      {hasConnectable ? (
        <Button size="sm" variant="ghost" onClick={() => openTopic("connected")}>
          {fw.connectItems}
        </Button>
      ) : null}
      <AddMenu onTopic={openTopic} />
      <Button size="sm" variant="ghost" disabled={index <= 0} onClick={() => move(-1)}>
        {fw.moveEarlier}
      </Button>
      <Button size="sm" variant="ghost" disabled={index < 0 || index >= items.length - 1} onClick={() => move(1)}>
        {fw.moveLater}
      </Button>
      <Button
        size="sm"
        variant="ghost"
        disabled={!selected}
        onClick={async () => {
          try {
            await controller.mutate("save_expression_draft", { expression: selected.authoredText, intent: "detach", baseDraftId: view.draft?.id ?? null });
            await controller.mutate("prepare_math_items", {
              draftVersionId: controller.view()?.draft?.id ?? null,
              baseDocumentId: documentId,
              replaceItem: refOf(selected),
            });
          } catch {
            // Shown in the alert.
          }
        }}
      >
        {fw.edit}
      </Button>
      <Button
        size="sm"
        variant="ghost"
        disabled={!selected}
        onClick={() => controller.mutate("remove_math_item", { item: refOf(selected), baseDocumentId: documentId }).catch(() => {})}
      >
        {fw.remove}
      </Button>
    </div>
  );
  const loadingLine = remaining.loading ? <p className="nb-muted" role="status">{fw.loadingItems}</p> : null;
  const remainingError = remaining.error ? <p className="nb-draft-error" role="alert">{errorText(remaining.error)}</p> : null;

  if (screen.kind !== "item") {
    const name = fw.topicNames[screen.topic] || screen.topic;
    return (
      <div className="nb-document">
        {itemBar}
        {loadingLine}
        {remainingError}
        <p className="nb-muted nb-topic-unavailable" role="status">
          {screen.kind === "proofGone" ? fw.proofGone : fw.itemUnavailable(name)}
        </p>
        {screen.item ? (
          <div className="nb-item-notation">
            <pre>{screen.item.authoredText}</pre>
          </div>
        ) : null}
        {dialog}
      </div>
    );
  }

  const viewPane = (
    <div className="nb-item-scroll" {...scroll} data-testid="item-view-scroll">
      <section aria-label={lens === "working" ? fw.views.working : fw.selectedItem}>
        {lens === "working" ? (
          <Working key={scalarItem.itemId} controller={controller} view={view} item={scalarItem} items={items} assumptionRefs={detail.answer?.context?.assumptions} onAsk={onAsk} />
        ) : detail.loading ? (
          <p className="nb-muted">{fw.opening}</p>
        ) : detail.error ? (
          <p className="nb-draft-error" role="alert">
            {errorText(detail.error)}
          </p>
        ) : (
          <ItemView controller={controller} view={view} item={scalarItem} detail={detail.answer} lens={lens} onWorking={() => chooseLens("working")} />
        )}
      </section>
    </div>
  );
  const contextPane = (
    <div className="nb-item-context">
      {detail.answer ? <ContextAndValues key={scalarItem.itemId} controller={controller} view={view} detail={detail.answer} onTopic={openTopic} /> : null}
      <Button
        size="sm"
        variant="ghost"
        onClick={() =>
          onAsk({
            kind: "item",
            text: scalarItem.authoredText,
            record: { kind: "item", itemRef: refOf(scalarItem), contextVersionId: scalarItem.contextVersionId ?? null },
          })
        }
      >
        {scalarItem.contextVersionId ? fw.askItem : fw.askText}
      </Button>
    </div>
  );
  const splitRatio = layout?.ratios?.["math-work"] ?? ratio ?? 0.7;
  return (
    <div className="nb-document">
      {itemBar}
      {loadingLine}
      {remainingError}
      <div className="nb-item-notation">
        <MathText text={detail.answer?.capability?.result?.notation || scalarItem.authoredText || ""} display />
      </div>
      <div role="tablist" className="nb-tabs">
        {tabs.map((name) => (
          <button key={name} type="button" role="tab" aria-selected={lens === name} className="nb-tab" onClick={() => chooseLens(name)}>
            {fw.views[name]}
          </button>
        ))}
      </div>
      <div className="nb-item-work">
        <Split
          id="math-work"
          axis="vertical"
          ratio={splitRatio}
          minFirst={180}
          minSecond={120}
          onRatio={(value, persist) => {
            if (layout && setLayout) setLayout({ ...layout, ratios: { ...layout.ratios, "math-work": value } }, { persist });
            else setRatio(value);
          }}
          first={{ id: "view", label: lens === "working" ? fw.views.working : fw.selectedItem, content: viewPane }}
          second={{ id: "context", label: fw.contextAndValues, content: contextPane }}
        />
      </div>
      {dialog}
    </div>
  );
}

// Compare working: the selected item beside a statement of the same context,
// through the "compare" operation.
export function CompareWorking({ controller, view }) {
  const documentPart = view.mathDocument;
  const items = documentPart?.items || [];
  const selected = items.find((i) => i.itemId === documentPart?.selectedItemId) || items[0] || null;
  const candidates = selected ? items.filter((i) => i.itemId !== selected.itemId && i.contextVersionId && i.contextVersionId === selected.contextVersionId) : [];
  const [otherId, setOtherId] = useState(candidates[0]?.itemId || "");
  const [state, setState] = useState({ loading: false, answer: null, error: null });
  const other = candidates.find((i) => i.itemId === otherId) || null;
  useEffect(() => {
    if (!selected || !other) return undefined;
    let live = true;
    setState({ loading: true, answer: null, error: null });
    controller
      .read("run_math_operation", {
        notebookId: view.notebook.id,
        item: refOf(selected),
        operation: { id: "compare", version: 1 },
        arguments: { otherItem: refOf(other) },
      })
      .then(
        (answer) => live && setState({ loading: false, answer, error: null }),
        (error) => live && setState({ loading: false, answer: null, error }),
      );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, selected?.versionId, other?.versionId]);
  if (!selected || candidates.length === 0) return <p className="nb-muted">{fw.compareNone}</p>;
  const result = state.answer?.result || {};
  return (
    <div className="nb-compare-working">
      <label className="nb-field-label">
        {fw.compareWith}{" "}
        <select aria-label={fw.compareChoose} value={otherId} onChange={(event) => setOtherId(event.target.value)}>
          {candidates.map((c) => (
            <option key={c.itemId} value={c.itemId}>
              {shortText(c.authoredText, 60)}
            </option>
          ))}
        </select>
      </label>
      {state.loading ? <p className="nb-muted">{fw.opening}</p> : null}
      {state.error ? <p className="nb-draft-error" role="alert">{errorText(state.error)}</p> : null}
      {state.answer?.diagnostic ? <p className="nb-muted">{errorText(state.answer.diagnostic)}</p> : null}
      <div className="nb-compare">
        <div className="nb-compare-case">
          <div className="small-label">{fw.startingItem}</div>
          <MathText text={result.first?.notation || selected.authoredText} />
        </div>
        <div className="nb-compare-case">
          <div className="small-label">{fw.workingStatement}</div>
          <MathText text={result.second?.notation || other?.authoredText || ""} />
          <p className="nb-muted">{fw.sameContext}</p>
        </div>
      </div>
    </div>
  );
}
