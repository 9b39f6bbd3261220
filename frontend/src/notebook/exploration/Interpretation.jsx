// The source column's Mathematics tab without a document: the draft (typed,
// or read from handwriting or pages), its review as the learner types, and
// the recovery of earlier drafts.
import { useCallback, useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { decimalLatex } from "../../frame/notation.js";
import { polynomialViewsWords as words } from "../../use-color-mode.js";
import { rationalLatex, rationalText, sameRational } from "../rational.js";
import { evaluationLatex, usesParameter } from "./polynomial.js";
import { LimitedText } from "../LimitedText.jsx";

export const REVIEW_DELAY_MS = 180;

export function useExpressionReview(controller, view, text) {
  const [review, setReview] = useState({ state: "idle" });
  const counter = useRef(0);
  const notebookId = view?.notebook?.id;
  const revisionId = view?.mathRevision?.id ?? null;
  const sourceId = view?.sourceRevision?.id ?? null;
  const hasDocument = Boolean(view?.mathDocument);
  useEffect(() => {
    const ticket = ++counter.current;
    if (!notebookId || hasDocument || !text.trim()) {
      setReview({ state: "idle" });
      return undefined;
    }
    setReview((old) => ({ ...old, state: "pending" }));
    const timer = setTimeout(() => {
      controller.read("review_expression", { notebookId, input: text }).then(
        (answer) => ticket === counter.current && setReview({ state: "valid", answer }),
        (error) => ticket === counter.current && setReview({ state: "invalid", error }),
      );
    }, REVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [controller, notebookId, revisionId, sourceId, hasDocument, text]);
  return review;
}

function ReviewList({ review, view }) {
  if (review.state === "pending" && !review.answer && !review.error) return <p className="nb-muted" role="status">{words.reviewing}</p>;
  if (review.state === "invalid" || (review.state === "pending" && review.error)) {
    const error = review.error || {};
    return (
      <div className="nb-review nb-review-invalid" role="status">
        {Number.isInteger(error.statementIndex) ? <div className="small-label">{words.statement(error.statementIndex + 1)}</div> : null}
        <p>{errorText(error)}</p>
        {error.statementText ? <pre className="nb-statement-text">{error.statementText}</pre> : null}
        <p className="nb-muted">{words.correctFirst}</p>
      </div>
    );
  }
  const answer = review.answer;
  if (!answer) return null;
  const statements = answer.statements || [];
  const current = view.result?.parameter || view.mathRevision?.parameter || null;
  const currentX = view.mathRevision?.evaluationArgument ?? view.evaluation?.argument ?? null;
  const proposed = answer.proposedParameter || null;
  const proposedX = answer.proposedEvaluationArgument || null;
  // c is named only for a definition that has it: "Keep c = 1" under
  // x² − 5x + 6 speaks of a letter the learner never wrote.
  const written = answer.expression ?? statements.find((statement) => statement.kind === "polynomial")?.expression;
  const shownC = usesParameter(written) ? proposed || current || answer.result?.parameter : null;
  return (
    <div className="nb-review" aria-busy={review.state === "pending"}>
      <ol className="nb-statements">
        {statements.map((statement, i) => (
          <li key={i}>
            <span className="small-label">
              {words.statementCount(i + 1, statements.length)} · {words.statementKinds[statement.kind] || statement.kind}
            </span>
            {statement.kind === "polynomial" ? <MathText text={decimalLatex(statement.expression)} /> : null}
            {statement.kind === "parameter" ? <MathText text={`c = ${rationalLatex(statement.value)}`} /> : null}
            {statement.kind === "evaluation" ? <span>{words.evaluateAt(rationalText(statement.value))}</span> : null}
          </li>
        ))}
      </ol>
      {shownC ? <p className="nb-review-c">{proposed ? words.useC(rationalText(shownC)) : words.keepC(rationalText(shownC))}</p> : null}
      {evaluationLatex(answer.evaluation) ? <MathText text={evaluationLatex(answer.evaluation)} /> : <p className="nb-muted">{words.noEvaluation}</p>}
      {proposed && current && view.mathRevision && !sameRational(proposed, current) ? (
        <p className="nb-note">{words.cNote(rationalText(proposed), rationalText(current))}</p>
      ) : null}
      {proposedX && currentX && !sameRational(proposedX, currentX) ? (
        <p className="nb-note">{words.xNote(rationalText(proposedX), rationalText(currentX))}</p>
      ) : null}
      {!proposedX && currentX ? <p className="nb-note">{words.xClearNote}</p> : null}
    </div>
  );
}

function RecoverDraft({ controller, view, onClose }) {
  const [pages, setPages] = useState({ versions: [], hasMore: false, loading: true, error: null });
  const load = useCallback(
    (beforeVersionId) => {
      setPages((old) => ({ ...old, loading: true }));
      const args = { notebookId: view.notebook.id };
      if (beforeVersionId) args.beforeVersionId = beforeVersionId;
      controller.read("list_draft_versions", args).then(
        (answer) => setPages((old) => ({ versions: [...(beforeVersionId ? old.versions : []), ...(answer.versions || [])], hasMore: Boolean(answer.hasMore), loading: false, error: null })),
        (error) => setPages((old) => ({ ...old, loading: false, error })),
      );
    },
    [controller, view.notebook.id],
  );
  useEffect(() => load(null), [load]);
  const label = (version) =>
    version.origin?.kind === "ink" ? words.fromHandwriting : version.origin?.kind === "typed" ? words.typedDraft : words.earlierDraft;
  return (
    <div className="nb-recover" role="region" aria-label={words.recoverDraft}>
      <div className="nb-row">
        <strong>{words.recoverDraft}</strong>
        <button type="button" className="nb-link" onClick={onClose}>
          {words.close}
        </button>
      </div>
      <p className="nb-muted">{words.recoverNote}</p>
      {pages.error ? <p className="nb-draft-error">{errorText(pages.error)}</p> : null}
      {!pages.loading && pages.versions.length === 0 ? <p className="nb-muted">{words.noDrafts}</p> : null}
      <ul className="nb-draft-versions">
        {pages.versions.map((version) => (
          <li key={version.id}>
            <span className="small-label">{label(version)}</span>
            <pre>{version.text || words.emptyDraft}</pre>
            <Button
              size="sm"
              variant="outline"
              onClick={() => controller.mutate("recover_draft", { draftVersionId: version.id }).then(onClose, () => {})}
            >
              {words.recoverThis}
            </Button>
          </li>
        ))}
      </ul>
      {pages.hasMore ? (
        <Button size="sm" variant="ghost" onClick={() => load(pages.versions.at(-1)?.id)}>
          {words.loadEarlierDrafts}
        </Button>
      ) : null}
    </div>
  );
}

// The source column's Mathematics tab without a document.
export function PolynomialInterpretation({ controller, view, draft, review, accepting, acceptError, onAccept, onReviewItems, providers, preview = null }) {
  const [recovering, setRecovering] = useState(false);
  const origin = draft.origin || view.draft?.origin || null;
  const originLabel = !draft.text
    ? null
    : origin?.kind === "ink"
      ? origin.sourceRevisionId && origin.sourceRevisionId !== view.sourceRevision.id
        ? words.origins.earlierInk
        : words.origins.ink
      : origin?.kind === "pages"
        ? words.origins.pages
        : origin?.kind === "legacy-unattributed"
          ? words.origins.legacy
          : words.origins.typed;
  const strokes = view.sourceRevision.activeStrokeIds.length;
  let handwriting = null;
  if (!providers?.recognitionAvailable && strokes > 0) handwriting = words.recognitionNeeded;
  else if (strokes > 0 && !view.candidate && !draft.text) handwriting = words.noTranscription;
  else if (strokes === 0 && !draft.text) handwriting = words.writeOrType;
  const running = controller.interpretation?.get?.(view.notebook.id)?.running || null;
  const interpreting = Boolean(running);
  if (interpreting) handwriting = running.sourceRevisionId && running.sourceRevisionId !== view.sourceRevision.id ? words.earlierInterpreting : words.interpreting;
  const tried = Boolean(view.recognition?.currentSourceAttempt || view.candidate?.sourceRevisionId === view.sourceRevision.id);
  const canAccept = Boolean(draft.text.trim()) && review.state === "valid" && !accepting;
  return (
    <div className="nb-interpretation">
      {handwriting ? <p className="nb-muted nb-handwriting">{handwriting}</p> : null}
      {interpreting ? (
        <Button size="sm" variant="ghost" disabled={running.requestId === "starting"} onClick={() => controller.cancel(running.requestId, view.notebook.id).catch(() => {})}>
          {words.cancelInterpretation}
        </Button>
      ) : null}
      {view.candidate && view.candidate.latex && view.candidate.latex !== draft.text ? (
        <Button size="sm" variant="outline" onClick={() => controller.adoptCandidate(view.notebook.id).catch(() => {})}>
          {words.loadInterpretation}
        </Button>
      ) : null}
      {view.recognition?.currentSourceAttempt?.error ? (
        <div className="nb-draft-error" role="alert">
          <p>{words.interpretationFailed} {errorText(view.recognition.currentSourceAttempt.error)}</p>
          {view.recognition.currentSourceAttempt.error.transport ? (
            <details>
              <summary>{words.connectionDetails}</summary>
              <p>
                {words.phase}: {view.recognition.currentSourceAttempt.error.transport.phase} · {words.io}:{" "}
                {String(view.recognition.currentSourceAttempt.error.transport.ioKind || "").replaceAll("_", " ")} · {words.osCode}:{" "}
                {view.recognition.currentSourceAttempt.error.transport.osCode ?? "—"}
              </p>
            </details>
          ) : null}
        </div>
      ) : null}
      {providers?.recognitionAvailable && strokes > 0 && !interpreting ? (
        <Button size="sm" variant="outline" onClick={() => controller.recognize(view.notebook.id, true)}>
          {tried ? words.retryInterpretation : words.interpret}
        </Button>
      ) : null}
      <div className="nb-row">
        <label className="nb-field-label" htmlFor="nb-expression">
          {words.transcription}
        </label>
        {originLabel ? <span className="small-label">{originLabel}</span> : null}
      </div>
      <LimitedText
        id="nb-expression"
        className="nb-expression"
        rows={3}
        spellCheck={false}
        value={draft.text}
        placeholder={words.placeholder}
        onChange={(event) => controller.editExpression(event.target.value)}
      />
      <p className="nb-muted nb-help-line">{words.helpLine}</p>
      {preview}
      {/* The actions stay in view under the draft; the review reads below. */}
      <div className="nb-row">
        <Button onClick={onAccept} disabled={!canAccept}>
          {words.useExpression}
        </Button>
        <Button variant="outline" onClick={onReviewItems} disabled={!draft.text.trim() || accepting}>
          {words.reviewItems}
        </Button>
      </div>
      {acceptError ? <p className="nb-draft-error" role="alert">{errorText(acceptError)}</p> : null}
      <ReviewList review={review} view={view} />
      <button type="button" className="nb-link" onClick={() => setRecovering((open) => !open)}>
        {words.recoverDraft}
      </button>
      {recovering ? <RecoverDraft controller={controller} view={view} onClose={() => setRecovering(false)} /> : null}
    </div>
  );
}
