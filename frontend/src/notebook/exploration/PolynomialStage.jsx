// The polynomial exploration: one accepted definition p(x) with a real
// parameter c and an optional evaluation argument, seen through five lenses;
// the interpretation of the draft in the source column; the history of
// accepted revisions. Everything changes through the notebook controller.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { graphViewWords as gw, notebookAppWords, polynomialViewsWords as words, workspaceSplitWords as splitWords } from "../../use-color-mode.js";
import { conceptMap, MAP_SIZE } from "../conceptmap.js";
import { graphViewport, pathData, DRAWING } from "../graph.js";
import { RovingTabs, Split } from "../Panes.jsx";
import { PreviewChannel } from "../preview.js";
import {
  addRational,
  parseRational,
  rationalFromSlider,
  rationalLatex,
  rationalNumber,
  rationalText,
  sameRational,
} from "../rational.js";

export const REVIEW_DELAY_MS = 180;
export const SLIDER = { min: -2, max: 4, step: 0.1 };
export const ANIMATION = { steps: 20, everyMs: 200 };
export const LENSES = ["graph", "forms", "roots", "geometry", "connections"];
const EXACT_LIMIT = 256;

// The values an animation previews: 20 steps from the current value clamped to
// the slider (from its start when it sits at the end) up to the end.
export function animationValues(current) {
  let start = Math.min(SLIDER.max, Math.max(SLIDER.min, Number.isFinite(current) ? current : SLIDER.min));
  if (start >= SLIDER.max) start = SLIDER.min;
  return Array.from({ length: ANIMATION.steps }, (_, i) => start + ((SLIDER.max - start) * (i + 1)) / ANIMATION.steps);
}

// "2, 3", "-1 (double)", "Every real number", "No real roots".
export function rootSummary(result, domain = result?.domain || "real") {
  if (!result) return null;
  const word = words.domainWord[domain] || domain;
  if (result.rootSet === "all") return { text: words.every(word) };
  const roots = (result.roots || []).filter((root) => domain === "complex" || Number(root.imaginary || 0) === 0);
  if (roots.length === 0) return { text: words.none(word) };
  return { latex: roots.map((root) => `${root.exact}${root.multiplicity > 1 ? `\\text{${words.double}}` : ""}`).join(",\\; ") };
}

export function evaluationLatex(evaluation) {
  if (!evaluation?.argument || !evaluation?.value) return null;
  return `p(${rationalLatex(evaluation.argument)}) = ${rationalLatex(evaluation.value)}`;
}

// A history entry's reason, from the command that made it.
export function reasonText(entry, previous) {
  const reason = entry.reason;
  if (reason === "accepted" || reason === "accept_expression") return words.reasons.accepted;
  if (reason === "set_parameter") return words.reasons.setParameter(rationalText(previous?.parameter) || "?", rationalText(entry.parameter));
  if (reason === "set_domain") return words.reasons.setDomain(words.domainWord[entry.domain] || entry.domain);
  if (reason === "set_evaluation_argument") {
    return entry.evaluationArgument ? words.reasons.evaluated(rationalText(entry.evaluationArgument)) : words.reasons.cleared;
  }
  if (reason === "restore_revision" || reason === "restored") return words.reasons.restored;
  const pages = { add_page: "add page", remove_page: "remove page", replace_page: "replace page", reorder_pages: "reorder pages", rotate_page: "rotate page" };
  return pages[reason] || String(reason || "").replaceAll("_", " ");
}

function Rational({ value }) {
  if (!value) return null;
  return <MathText text={rationalLatex(value)} />;
}

// ---- the draft and its review -------------------------------------------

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
  const shownC = proposed || current || answer.result?.parameter;
  return (
    <div className="nb-review" aria-busy={review.state === "pending"}>
      <ol className="nb-statements">
        {statements.map((statement, i) => (
          <li key={i}>
            <span className="small-label">
              {words.statementCount(i + 1, statements.length)} · {words.statementKinds[statement.kind] || statement.kind}
            </span>
            {statement.kind === "polynomial" ? <MathText text={statement.expression} /> : null}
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
export function PolynomialInterpretation({ controller, view, draft, review, accepting, acceptError, onAccept, onReviewItems, providers }) {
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
      <p className="nb-muted nb-help-line">{words.helpLine}</p>
      <ReviewList review={review} view={view} />
      {acceptError ? <p className="nb-draft-error" role="alert">{errorText(acceptError)}</p> : null}
      <div className="nb-row">
        <Button onClick={onAccept} disabled={!canAccept}>
          {words.useExpression}
        </Button>
        <Button variant="outline" onClick={onReviewItems} disabled={!draft.text.trim() || accepting}>
          {words.reviewItems}
        </Button>
      </div>
      <button type="button" className="nb-link" onClick={() => setRecovering((open) => !open)}>
        {words.recoverDraft}
      </button>
      {recovering ? <RecoverDraft controller={controller} view={view} onClose={() => setRecovering(false)} /> : null}
    </div>
  );
}

// ---- parameter previews and the animation --------------------------------

export function useParameterPreview(controller, view) {
  const [preview, setPreview] = useState(null); // { parameter, answer }
  const [previewError, setPreviewError] = useState(null);
  const [animating, setAnimating] = useState(false);
  const animation = useRef(null);
  const latest = useRef(null);
  const channel = useMemo(
    () =>
      new PreviewChannel({
        request: (args) => controller.read("preview_math", args),
        show: (answer, args) => {
          setPreviewError(null);
          setPreview({ parameter: args.parameter, answer });
        },
        fail: (error) => setPreviewError(error),
      }),
    [controller],
  );
  const notebookId = view?.notebook?.id;
  const revisionId = view?.mathRevision?.id ?? null;
  const domain = view?.result?.domain || view?.mathRevision?.domain || "real";

  // A new accepted revision ends every preview and the animation.
  useEffect(() => {
    if (animation.current) {
      clearInterval(animation.current);
      animation.current = null;
      setAnimating(false);
    }
    channel.reset();
    latest.current = null;
    setPreview(null);
    setPreviewError(null);
  }, [channel, notebookId, revisionId]);

  const ask = useCallback(
    (parameter) => {
      if (!notebookId || !revisionId) return;
      latest.current = parameter;
      setPreview((old) => ({ parameter, answer: old?.answer ?? null }));
      channel.ask({ notebookId, mathRevisionId: revisionId, parameter, domain });
    },
    [channel, notebookId, revisionId, domain],
  );

  // Keeps the previewed value with set_parameter.
  const keep = useCallback(() => {
    const value = latest.current;
    latest.current = null;
    if (!value) return Promise.resolve();
    if (sameRational(value, view?.result?.parameter)) {
      channel.reset();
      setPreview(null);
      return Promise.resolve();
    }
    return controller.mutate("set_parameter", { parameter: value }).then(
      () => undefined,
      () => undefined,
    );
  }, [channel, controller, view?.result?.parameter]);

  const stopAnimation = useCallback(() => {
    if (animation.current) {
      clearInterval(animation.current);
      animation.current = null;
      setAnimating(false);
    }
  }, []);

  // Before any other change: end the animation and keep a pending preview.
  const settle = useCallback(() => {
    stopAnimation();
    return keep();
  }, [keep, stopAnimation]);

  // Ends every preview without keeping it (before the thought is cleared).
  const end = useCallback(() => {
    stopAnimation();
    latest.current = null;
    channel.reset();
    setPreview(null);
    setPreviewError(null);
  }, [channel, stopAnimation]);

  const animate = useCallback(() => {
    if (animation.current) {
      settle();
      return;
    }
    const current = rationalNumber(latest.current || view?.result?.parameter);
    const values = animationValues(current);
    let index = 0;
    setAnimating(true);
    animation.current = setInterval(() => {
      ask(rationalFromSlider(values[index]));
      index += 1;
      if (index >= values.length) {
        clearInterval(animation.current);
        animation.current = null;
        setAnimating(false);
        keep();
      }
    }, ANIMATION.everyMs);
  }, [ask, keep, settle, view?.result?.parameter]);

  useEffect(() => () => animation.current && clearInterval(animation.current), []);

  return { preview, previewError, ask, keep, settle, end, animate, animating, channel };
}

// ---- the graph -------------------------------------------------------------

// `curves` (each { result, evaluation }) draws several curves in one view;
// without it the view draws `result` with its `evaluation`.
export function GraphView({ result, evaluation, mode, onMode, curves = null }) {
  const viewport = useMemo(() => {
    const drawn = curves ? curves.filter((curve) => curve.result) : result ? [{ result, evaluation }] : [];
    return drawn.length ? graphViewport(drawn, mode) : null;
  }, [curves, result, evaluation, mode]);
  if (!viewport) return null;
  const hasEvaluation = Boolean(evaluation?.argument);
  const modes = ["features", ...(hasEvaluation ? ["evaluation"] : []), "origin"];
  const { width, height, left, top, plotWidth, plotHeight } = DRAWING;
  return (
    <figure className="nb-graph">
      <div className="nb-row" role="group">
        {modes.map((m) => (
          <Button key={m} size="sm" variant={mode === m ? "secondary" : "ghost"} aria-pressed={mode === m} onClick={() => onMode(m)}>
            {gw.modes[m]}
          </Button>
        ))}
      </div>
      <svg viewBox={`0 0 ${width} ${height}`} role="img" aria-label={gw.graph} className="nb-graph-svg">
        <rect x={left} y={top} width={plotWidth} height={plotHeight} className="nb-graph-plot" />
        {viewport.xTicks.map((tick) => (
          <g key={`x${tick.at}`}>
            <line x1={tick.at} x2={tick.at} y1={top} y2={top + plotHeight} className="nb-graph-grid" />
            <text x={tick.at} y={top + plotHeight + 16} textAnchor="middle" className="nb-graph-label">
              {tick.label}
            </text>
          </g>
        ))}
        {viewport.yTicks.map((tick) => (
          <g key={`y${tick.at}`}>
            <line x1={left} x2={left + plotWidth} y1={tick.at} y2={tick.at} className="nb-graph-grid" />
            <text x={left - 6} y={tick.at + 4} textAnchor="end" className="nb-graph-label">
              {tick.label}
            </text>
          </g>
        ))}
        {viewport.axes.x0 !== null ? <line x1={viewport.axes.x0} x2={viewport.axes.x0} y1={top} y2={top + plotHeight} className="nb-graph-axis" /> : null}
        {viewport.axes.y0 !== null ? <line x1={left} x2={left + plotWidth} y1={viewport.axes.y0} y2={viewport.axes.y0} className="nb-graph-axis" /> : null}
        {viewport.segments.map((segments, index) => (
          <path key={index} d={pathData(segments)} className={index === 0 ? "nb-graph-curve" : `nb-graph-curve nb-graph-curve-${index + 1}`} />
        ))}
        {viewport.features.map((dot, i) => (
          <g key={i} className={`nb-graph-feature nb-graph-${dot.kind}`}>
            <circle cx={dot.px} cy={dot.py} r={dot.radius} />
            {dot.count > 1 ? (
              <text x={dot.px + 8} y={dot.py - 8} className="nb-graph-label">
                {dot.count}
              </text>
            ) : null}
          </g>
        ))}
      </svg>
      <figcaption>
        <p className="nb-graph-details">
          {gw.details(...[...viewport.x, ...viewport.y].map((v) => Number(v.toPrecision(4))))}
          {" · "}
          {viewport.rootsAll ? gw.everyRoot : gw.roots(viewport.rootCount, viewport.rootsVisible)}
        </p>
        {viewport.outside.length ? (
          <div className="nb-graph-outside">
            <span className="small-label">{gw.outside}</span>
            {viewport.outside.map((f, i) => (
              <span key={i} className="nb-chip">
                {f.kind === "root" ? `x = ${f.exact ?? f.x}` : `(${f.x}, ${f.y})`}
              </span>
            ))}
            <Button size="sm" variant="ghost" onClick={() => onMode(hasEvaluation ? "evaluation" : "features")}>
              {gw.fit}
            </Button>
          </div>
        ) : null}
        {viewport.notes.length ? <p className="nb-muted">{viewport.notes.join(" ")}</p> : null}
      </figcaption>
    </figure>
  );
}

// ---- the lenses --------------------------------------------------------------

export function FormsLens({ result }) {
  const forms = result.forms || {};
  const missingFactored = result.rootSet === "all" ? words.forms.zero : words.forms.noFactors;
  return (
    <dl className="nb-forms">
      <dt className="small-label">{words.forms.expanded}</dt>
      <dd>{forms.expanded ? <MathText text={forms.expanded} display /> : null}</dd>
      <dt className="small-label">{words.forms.completedSquare}</dt>
      <dd>{forms.completedSquare ? <MathText text={forms.completedSquare} display /> : words.forms.quadraticOnly}</dd>
      <dt className="small-label">{words.forms.factored}</dt>
      <dd>{forms.factored ? <MathText text={forms.factored} display /> : missingFactored}</dd>
    </dl>
  );
}

// Root dots on a number line (real) or the complex plane, scaled to the
// largest absolute part (at least 2); dots closer than one unit merge with a
// count.
export function rootDots(roots, domain, width = 320) {
  const scale = Math.max(2, ...roots.map((root) => Math.max(Math.abs(root.real), Math.abs(root.imaginary || 0))));
  const at = (v) => width / 2 + (v / scale) * (width / 2 - 20);
  const dots = [];
  for (const root of roots) {
    const x = at(root.real);
    const y = domain === "complex" ? width - at(root.imaginary || 0) : 30;
    const near = dots.find((dot) => Math.hypot(dot.x - x, dot.y - y) <= 1);
    if (near) near.count += 1;
    else dots.push({ x, y, count: 1 });
  }
  return dots;
}

export function RootsLens({ result }) {
  const domain = result.domain || "real";
  const summary = rootSummary(result, domain);
  const roots = (result.roots || []).filter((root) => domain === "complex" || Number(root.imaginary || 0) === 0);
  const w = 320;
  const dots = rootDots(roots, domain, w);
  return (
    <div className="nb-roots">
      <div className="small-label">
        {words.solutions} · {domain === "complex" ? "ℂ" : "ℝ"}
      </div>
      <svg viewBox={`0 0 ${w} ${domain === "complex" ? w : 60}`} className="nb-roots-svg" aria-hidden="true">
        {domain === "complex" ? (
          <>
            <line x1={0} x2={w} y1={w / 2} y2={w / 2} className="nb-graph-axis" />
            <line x1={w / 2} x2={w / 2} y1={0} y2={w} className="nb-graph-axis" />
          </>
        ) : (
          <line x1={0} x2={w} y1={30} y2={30} className="nb-graph-axis" />
        )}
        {dots.map((dot, i) => (
          <g key={i}>
            <circle cx={dot.x} cy={dot.y} r={dot.count > 1 ? 7 : 5} className="nb-graph-feature" />
            {dot.count > 1 ? (
              <text x={dot.x + 9} y={dot.y - 9} className="nb-graph-label">
                {dot.count}
              </text>
            ) : null}
          </g>
        ))}
      </svg>
      <p className="nb-root-summary">{summary.text ?? <MathText text={summary.latex} />}</p>
    </div>
  );
}

export function GeometryLens({ result }) {
  const c = result.coefficients || {};
  if (result.degree === 2 && result.vertex) {
    const a = c.a;
    const negative = a.numerator.startsWith("-");
    const absA = negative ? { ...a, numerator: a.numerator.slice(1) } : a;
    return (
      <div className="nb-geometry">
        <div className="small-label">{words.schematic}</div>
        <p className="nb-muted">{words.schematicNote}</p>
        <ol className="nb-geometry-steps">
          <li>
            <span className="small-label">{words.steps.scale}</span> <MathText text="a(x - h)^2" /> · {words.scaleByA}
          </li>
          <li>
            <span className="small-label">{words.steps.horizontal}</span> <MathText text="x \to x - h" />
          </li>
          <li>
            <span className="small-label">{words.steps.vertical}</span> <MathText text="y \to y + k" />
          </li>
        </ol>
        <p>
          {words.scaleSentence}
          <Rational value={absA} />
          {negative ? words.reflect : ""}
          {words.translate} <Rational value={result.vertex.x} /> {words.andVertically} <Rational value={result.vertex.y} />.
        </p>
      </div>
    );
  }
  const label = result.degree === 1 ? words.line : result.rootSet === "all" ? words.zero : words.constant;
  return <div className="small-label nb-geometry">{label}</div>;
}

// The ideas around this polynomial and how they lead to one another; each
// idea with a lens of its own opens it.
export function ConceptMap({ result, evaluation, onLens }) {
  const map = conceptMap(result, evaluation);
  const at = new Map(map.nodes.map((node) => [node.id, node]));
  return (
    <svg viewBox={`0 0 ${MAP_SIZE.width} ${MAP_SIZE.height}`} role="group" aria-label={words.conceptMap} className="nb-concept-map">
      {map.links.map((link) => {
        const from = at.get(link.from);
        const to = at.get(link.to);
        return (
          <g key={`${link.from}-${link.to}`} className="nb-concept-link">
            <line x1={from.x} y1={from.y} x2={to.x} y2={to.y} />
            {link.word ? (
              <text x={(from.x + to.x) / 2} y={(from.y + to.y) / 2 - 4} textAnchor="middle" className="nb-graph-label">
                {words.conceptLinks[link.word]}
              </text>
            ) : null}
          </g>
        );
      })}
      {map.nodes.map((node) => {
        const open = node.lens ? () => onLens(node.lens) : undefined;
        return (
          <g
            key={node.id}
            className={node.lens ? "nb-concept nb-concept-open" : "nb-concept"}
            role={node.lens ? "button" : undefined}
            tabIndex={node.lens ? 0 : undefined}
            aria-label={node.detail ? `${words.concepts[node.id]} ${node.detail}` : words.concepts[node.id]}
            onClick={open}
            onKeyDown={(event) => {
              if (open && (event.key === "Enter" || event.key === " ")) {
                event.preventDefault();
                open();
              }
            }}
          >
            <rect x={node.x - 88} y={node.y - 20} width={176} height={node.detail ? 40 : 30} rx={8} />
            <text x={node.x} y={node.y - 2} textAnchor="middle">
              {words.concepts[node.id]}
            </text>
            {node.detail ? (
              <text x={node.x} y={node.y + 14} textAnchor="middle" className="nb-graph-label">
                {node.detail}
              </text>
            ) : null}
          </g>
        );
      })}
    </svg>
  );
}

function ConnectionsLens({ result, evaluation, onLens, onExplore }) {
  const [wider, setWider] = useState(false);
  const summary = rootSummary(result);
  return (
    <div className="nb-connections">
      <div className="small-label">{words.relationships}</div>
      <MathText text={`p(x) = ${result.forms?.expanded ?? result.expression}`} display />
      {result.vertex ? <p>{words.turningBoth(rationalText(result.vertex.x), rationalText(result.vertex.y))}</p> : null}
      <p>{summary.text ?? <MathText text={summary.latex} />}</p>
      {evaluationLatex(evaluation) ? <MathText text={evaluationLatex(evaluation)} /> : null}
      <div className="nb-row">
        <Button size="sm" variant="outline" aria-expanded={wider} onClick={() => setWider((open) => !open)}>
          {wider ? words.hideWider : words.wider}
        </Button>
        <Button size="sm" variant="outline" onClick={() => onLens("forms")}>
          {words.seeForms}
        </Button>
      </div>
      {wider ? <ConceptMap result={result} evaluation={evaluation} onLens={onLens} /> : null}
      {onExplore ? (
        <div className="nb-row" role="group" aria-label={words.explorations}>
          {["studio", "discover"].map((entry) => (
            <Button key={entry} size="sm" variant="ghost" onClick={() => onExplore(entry)}>
              {notebookAppWords.explorations[entry]}
            </Button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

function LensTabs({ lens, onLens }) {
  return (
    <RovingTabs
      label={words.lensHeading}
      names={LENSES}
      current={lens}
      title={(name) => (
        <>
          <span aria-hidden="true">{words.lensSymbols[name]}</span> {words.lenses[name]}
        </>
      )}
      onChoose={onLens}
    />
  );
}

// ---- the stage ---------------------------------------------------------------

// The orbit composition's summaries beside the lens: the equivalent forms
// over the roots, in a split of their own.
function OrbitSummaries({ result, onLens, ratio, onRatio }) {
  const summary = rootSummary(result);
  const forms = (
    <div className="nb-orbit-summary">
      <div className="small-label">{words.equivalentForms}</div>
      {result ? (
        <>
          <MathText text={result.forms?.expanded ?? result.expression} />
          <Button size="sm" variant="ghost" onClick={() => onLens("forms")}>
            {words.exploreForms}
          </Button>
        </>
      ) : (
        <p className="nb-muted">{words.formsWaiting}</p>
      )}
    </div>
  );
  const roots = (
    <div className="nb-orbit-summary">
      <div className="small-label">{words.lenses.roots}</div>
      {summary ? (
        <>
          <p>{summary.text ?? <MathText text={summary.latex} />}</p>
          <Button size="sm" variant="ghost" onClick={() => onLens("roots")}>
            {words.exploreRoots}
          </Button>
        </>
      ) : (
        <p className="nb-muted">{words.rootsWaiting}</p>
      )}
    </div>
  );
  return (
    <aside className="nb-orbit-summaries">
      <Split
        id="orbit-summaries"
        axis="vertical"
        label={words.equivalentForms}
        ratio={ratio}
        onRatio={onRatio}
        minFirst={ORBIT_SUMMARY_MIN}
        minSecond={ORBIT_SUMMARY_MIN}
        first={{ id: "forms", label: words.equivalentForms, content: forms }}
        second={{ id: "roots", label: words.lenses.roots, content: roots }}
      />
    </aside>
  );
}

// Each orbit summary keeps room for its caption, one line and its button.
export const ORBIT_SUMMARY_MIN = 96;

export function PolynomialStage({
  controller,
  view,
  exploration,
  lens,
  onLens,
  onNotation,
  onExplore,
  graphMode,
  setGraphMode,
  composition = "field",
  splitRatio = () => undefined,
  onSplitRatio = () => {},
}) {
  const { preview, previewError, ask, keep, settle, animate, animating } = exploration;
  const [exactC, setExactC] = useState("");
  const [exactX, setExactX] = useState("");
  const [inputError, setInputError] = useState(null);
  const revisionId = view.mathRevision?.id ?? null;
  useEffect(() => {
    setExactC("");
    setExactX("");
    setInputError(null);
  }, [revisionId]);

  const shown = preview?.answer || null;
  const result = shown?.result || view.result || null;
  const evaluation = shown ? shown.evaluation || null : view.evaluation || null;
  const domain = result?.domain || view.mathRevision?.domain || "real";
  const parameter = preview?.parameter || result?.parameter || view.mathRevision?.parameter || null;
  const sliderValue = parameter ? Math.min(SLIDER.max, Math.max(SLIDER.min, rationalNumber(parameter))) : 0;
  const disabled = !view.result;

  const change = async (command, payload) => {
    await settle();
    return controller.mutate(command, payload).catch(() => {});
  };
  const applyExact = (text, command, key) => {
    const read = parseRational(text);
    if (read.error) {
      setInputError(read.error);
      return;
    }
    setInputError(null);
    change(command, { [key]: read.value });
  };
  const summary = rootSummary(result, domain);

  const lensPanel = (
      <div role="tabpanel" className="nb-lens">
        {!result ? null : lens === "graph" ? (
          <>
            <div className="nb-row">
              <MathText text="p(x)" />
              {domain === "complex" ? <span className="nb-muted">{words.realSlice}</span> : null}
              <Button size="sm" variant="ghost" onClick={onNotation}>
                {words.checks}
              </Button>
            </div>
            <GraphView result={result} evaluation={evaluation} mode={graphMode} onMode={setGraphMode} />
            <p className="nb-muted">
              {result.degree === 2
                ? (result.roots || []).some((root) => Number(root.imaginary || 0) === 0)
                  ? words.captions.quadratic
                  : domain === "complex"
                    ? words.captions.beyond
                    : words.captions.none
                : null}
            </p>
            {result.degree < 2 && result.forms?.expanded ? <MathText text={`p(x) = ${result.forms.factored ?? result.forms.expanded}`} /> : null}
          </>
        ) : lens === "forms" ? (
          <FormsLens result={result} />
        ) : lens === "roots" ? (
          <RootsLens result={result} />
        ) : lens === "geometry" ? (
          <GeometryLens result={result} />
        ) : (
          <ConnectionsLens result={result} evaluation={evaluation} onLens={onLens} onExplore={onExplore} />
        )}
      </div>
  );

  const lensRegion = (
    <div className="nb-lens-region">
      <div className="nb-lens-head">
        <div className="small-label">{words.lensHeading}</div>
        {result ? <MathText text={`p(x) = ${result.forms?.expanded ?? result.expression}`} display /> : (
          <>
            <div className="small-label">{words.roomToBegin}</div>
            <p className="nb-muted">{words.blankPage}</p>
          </>
        )}
        <Button
          size="sm"
          variant="outline"
          disabled={disabled}
          aria-label={words.domainSwitch(words.domainWord[domain])}
          onClick={() => change("set_domain", { domain: domain === "real" ? "complex" : "real" })}
        >
          {words.domainShort[domain]}
        </Button>
      </div>
      <LensTabs lens={lens} onLens={onLens} />
      {composition === "orbit" ? (
        <Split
          id="orbit-work"
          axis="horizontal"
          ratio={splitRatio("orbit-work") ?? 0.75}
          onRatio={(value, persist) => onSplitRatio("orbit-work", value, persist)}
          minFirst={280}
          minSecond={160}
          first={{ id: "lens", label: words.lenses[lens] || words.lensHeading, content: lensPanel }}
          second={{
            id: "summaries",
            label: words.equivalentForms,
            content: (
              <OrbitSummaries
                result={result}
                onLens={onLens}
                ratio={splitRatio("orbit-summaries") ?? 0.5}
                onRatio={(value, persist) => onSplitRatio("orbit-summaries", value, persist)}
              />
            ),
          }}
        />
      ) : (
        lensPanel
      )}
    </div>
  );

  const work = (
    <>
      <section className="nb-controls" aria-label={words.parameter}>
        <label className="nb-field-label" htmlFor="nb-c-slider">
          {words.parameter} = {parameter ? rationalText(parameter) : "—"}
        </label>
        <input
          id="nb-c-slider"
          type="range"
          min={SLIDER.min}
          max={SLIDER.max}
          step={SLIDER.step}
          disabled={disabled}
          value={sliderValue}
          aria-valuetext={parameter ? `c = ${rationalText(parameter)}` : undefined}
          onChange={(event) => ask(rationalFromSlider(event.target.value))}
          onPointerUp={() => keep()}
          onKeyUp={(event) => {
            if (["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"].includes(event.key)) keep();
          }}
          onBlur={() => keep()}
        />
        <div className="nb-row">
          <Button
            size="sm"
            variant="outline"
            disabled={disabled}
            onClick={() => change("set_parameter", { parameter: addRational(parameter || { numerator: "0", denominator: "1" }, { numerator: "1", denominator: "10" }) })}
          >
            {words.increaseC}
          </Button>
          <Button size="sm" variant="outline" disabled={disabled} onClick={animate}>
            {animating ? words.pause : words.animate}
          </Button>
        </div>
        <form
          className="nb-row"
          onSubmit={(event) => {
            event.preventDefault();
            applyExact(exactC, "set_parameter", "parameter");
          }}
        >
          <label className="nb-field-label" htmlFor="nb-exact-c">
            {words.exactC}
          </label>
          <input id="nb-exact-c" className="nb-input" maxLength={EXACT_LIMIT} value={exactC} disabled={disabled} onChange={(event) => setExactC(event.target.value)} />
          <Button size="sm" type="submit" disabled={disabled || !exactC.trim()}>
            {words.applyC}
          </Button>
        </form>
      </section>

      <section className="nb-evaluation">
        <div className="small-label">
          {words.evaluateTitle} · {shown ? words.parameterPreview : words.acceptedRevision}
        </div>
        <div className="nb-evaluation-value">{evaluationLatex(evaluation) ? <MathText text={evaluationLatex(evaluation)} /> : <span className="nb-muted">{words.giveX}</span>}</div>
        <form
          className="nb-row"
          onSubmit={(event) => {
            event.preventDefault();
            applyExact(exactX, "set_evaluation_argument", "value");
          }}
        >
          <label className="nb-field-label" htmlFor="nb-exact-x">
            {words.exactX}
          </label>
          <input
            id="nb-exact-x"
            className="nb-input"
            maxLength={EXACT_LIMIT}
            placeholder={words.exactXPlaceholder}
            value={exactX}
            disabled={disabled}
            onChange={(event) => setExactX(event.target.value)}
          />
          <Button size="sm" type="submit" disabled={disabled || !exactX.trim()}>
            {words.applyX}
          </Button>
          <Button size="sm" variant="ghost" disabled={disabled || !evaluation} onClick={() => change("set_evaluation_argument", { value: null })}>
            {words.clearEvaluation}
          </Button>
          <Button
            size="sm"
            variant="ghost"
            disabled={!evaluation}
            onClick={() => {
              onLens("graph");
              setGraphMode("evaluation");
            }}
          >
            {words.fitEvaluation}
          </Button>
        </form>
        {inputError ? <p className="nb-draft-error" role="alert">{inputError}</p> : null}
        {previewError ? <p className="nb-draft-error">{errorText(previewError)}</p> : null}
      </section>

      <section className="nb-observations">
        <div>
          <div className="small-label">{domain === "complex" ? words.complexRoots : words.realRoots}</div>
          <div className="nb-observed-roots" data-testid="root-summary">
            {summary ? summary.text ?? <MathText text={summary.latex} /> : <span className="nb-muted">{words.waiting}</span>}
          </div>
        </div>
        <div>
          <div className="small-label">{words.turningPoint}</div>
          <div>
            {result?.vertex ? <MathText text={`(${rationalLatex(result.vertex.x)}, ${rationalLatex(result.vertex.y)})`} /> : <span className="nb-muted">{words.noTurningPoint}</span>}
          </div>
        </div>
        <div>
          <div className="small-label">{words.underNotation}</div>
          <button type="button" className="nb-link" onClick={onNotation}>
            {words.exploreMeaning}
          </button>
        </div>
      </section>
    </>
  );

  // The lens region over the controls, evaluation and observations, in every
  // composition: the stage lends its height to the split.
  return (
    <div className="nb-stage">
      <Split
        id="math-work"
        axis="vertical"
        label={splitWords.mathPane}
        ratio={splitRatio("math-work") ?? 0.7}
        onRatio={(value, persist) => onSplitRatio("math-work", value, persist)}
        minFirst={180}
        minSecond={120}
        first={{ id: "lenses", label: words.lensHeading, content: lensRegion }}
        second={{ id: "controls", label: words.controlsPane, content: work }}
      />
    </div>
  );
}

// ---- history -------------------------------------------------------------------

// Pages of earlier records through `open_notebook` with a "before" id.
export function useEarlier(controller, view, { listKey, moreKey, beforeKey }) {
  const [earlier, setEarlier] = useState({ items: [], more: null, loading: false, error: null });
  const notebookId = view.notebook.id;
  useEffect(() => setEarlier({ items: [], more: null, loading: false, error: null }), [notebookId]);
  const older = earlier.items.filter((item) => !view[listKey].some((k) => k.id === item.id));
  const known = [...view[listKey], ...older];
  const more = earlier.more ?? view[moreKey];
  const load = (oldestId) => {
    setEarlier((old) => ({ ...old, loading: true, error: null }));
    controller.read("open_notebook", { notebookId, [beforeKey]: oldestId }).then(
      (answer) =>
        setEarlier((old) => ({
          items: [...old.items, ...(answer[listKey] || []).filter((item) => !old.items.some((o) => o.id === item.id))],
          more: Boolean(answer[moreKey]),
          loading: false,
          error: null,
        })),
      (error) => setEarlier((old) => ({ ...old, loading: false, error })),
    );
  };
  return { known, older, more, load, loading: earlier.loading, error: earlier.error };
}

// Opens a saved revision with `inspect_math_revision`: from a history entry
// or from the id a message names.
export function useRevisionInspector(controller, view) {
  const [inspected, setInspected] = useState(null);
  const notebookId = view.notebook.id;
  const open = useCallback(
    (entry) => {
      setInspected({ entry, loading: true });
      controller.read("inspect_math_revision", { notebookId, mathRevisionId: entry.id }).then(
        (answer) => setInspected((old) => (old?.entry === entry ? { entry, answer } : old)),
        (error) => setInspected((old) => (old?.entry === entry ? { entry, error } : old)),
      );
    },
    [controller, notebookId],
  );
  const close = useCallback(() => setInspected(null), []);
  return { inspected, open, close };
}

// "Mathematical context": a saved state with its forms, roots, evaluation and
// diagnostic; restoring it is a new action.
export function RevisionContext({ inspected, onRestore, onClose }) {
  const saved = { ...inspected.entry, ...(inspected.answer?.revision || {}) };
  const result = inspected.answer?.result || null;
  const summary = result ? rootSummary(result) : null;
  return (
    <div className="nb-revision" role="dialog" aria-label={words.contextTitle}>
      <div className="nb-row">
        <strong>{words.contextTitle}</strong>
        <button type="button" className="nb-link" onClick={onClose}>
          {words.close}
        </button>
      </div>
      <p className="nb-muted">{words.contextNote}</p>
      {saved.createdAt ? <p className="nb-muted">{saved.createdAt}</p> : null}
      {saved.acceptedInput || saved.expression ? <pre>{saved.acceptedInput || saved.expression}</pre> : null}
      {saved.parameter ? (
        <p>
          c = {rationalText(saved.parameter)} · {words.domainNames[saved.domain] || saved.domain}
          {saved.evaluationArgument ? ` · x = ${rationalText(saved.evaluationArgument)}` : ""}
        </p>
      ) : null}
      {result ? <FormsLens result={result} /> : null}
      {summary ? <p>{summary.text ?? <MathText text={summary.latex} />}</p> : null}
      {evaluationLatex(inspected.answer?.evaluation) ? <MathText text={evaluationLatex(inspected.answer.evaluation)} /> : null}
      {inspected.answer?.computationDiagnostic ? <p className="nb-muted">{errorText(inspected.answer.computationDiagnostic)}</p> : null}
      {inspected.error ? <p className="nb-draft-error">{errorText(inspected.error)}</p> : null}
      <Button
        size="sm"
        onClick={() => {
          onRestore(saved.id);
          onClose();
        }}
      >
        {words.restore}
      </Button>
    </div>
  );
}

export function HistoryPane({ controller, view, onRestore }) {
  const { inspected, open, close } = useRevisionInspector(controller, view);
  const pages = useEarlier(controller, view, { listKey: "history", moreKey: "historyHasMore", beforeKey: "beforeRevisionId" });
  const entries = [...pages.known].sort((a, b) => String(b.createdAt || "").localeCompare(String(a.createdAt || "")));
  const byId = new Map(pages.known.map((entry) => [entry.id, entry]));
  return (
    <section className="nb-history-pane" id="workspace-pane-history" aria-label={words.historyTitle} tabIndex={-1}>
      <h3 className="small-label">{words.historyTitle}</h3>
      {entries.length === 0 ? <p className="nb-muted">{words.noHistory}</p> : null}
      <ol className="nb-history">
        {entries.map((entry) => (
          <li key={entry.id}>
            <button type="button" className="nb-history-entry" onClick={() => open(entry)}>
              <span className="nb-history-reason">{reasonText(entry, byId.get(entry.parentId))}</span>
              <MathText text={entry.expression || ""} />
              <span className="nb-muted">
                c = {rationalText(entry.parameter)} · {entry.domain === "complex" ? "ℂ" : "ℝ"}
                {entry.evaluationArgument ? ` · x = ${rationalText(entry.evaluationArgument)}` : ""}
              </span>
            </button>
          </li>
        ))}
      </ol>
      {pages.more ? (
        <Button size="sm" variant="ghost" disabled={pages.loading} onClick={() => pages.load(entries.at(-1)?.id)}>
          {pages.loading ? words.loadingEarlier : words.loadEarlier}
        </Button>
      ) : null}
      {pages.error ? <p className="nb-draft-error">{errorText(pages.error)}</p> : null}
      {inspected ? <RevisionContext inspected={inspected} onRestore={onRestore} onClose={close} /> : null}
    </section>
  );
}

// True when the accepted mathematics was read from pages none of which is
// still in the notebook.
function fromEarlierPages(view) {
  const origin = view.mathOrigin;
  if (origin?.kind !== "pages" || !view.mathRevision) return false;
  const active = new Set((view.pages?.entries || []).map((entry) => entry.pageVersionId));
  const passages = origin.passages || [];
  return passages.length > 0 && passages.every((passage) => !active.has(passage.pageVersionId));
}

// The stage's status line, first match winning.
export function statusLine({ view, state, preview, draft }) {
  if (view.guideView?.open) {
    const guide = (view.guides || []).find((g) => g.id === view.guideView.guideId);
    const anchor = guide?.anchor?.mathRevisionId ?? guide?.mathRevisionId ?? null;
    const items = (view.mathDocument?.items || []).map((item) => item.versionId);
    const current = anchor === null || anchor === (view.mathRevision?.id ?? null) || items.includes(anchor);
    return current ? words.status.guide : words.status.earlier;
  }
  if (fromEarlierPages(view)) return words.status.earlierPages;
  if (state.saving) return words.status.saving;
  if (preview) return words.status.preview(rationalText(preview.parameter));
  const origin = view.mathOrigin;
  if (origin?.kind === "ink" && origin.sourceRevisionId && origin.sourceRevisionId !== view.sourceRevision.id) return words.status.writingChanged;
  if (!view.mathDocument && draft.text.trim()) {
    const accepted = view.mathRevision?.acceptedInput ?? view.mathRevision?.expression ?? null;
    if (view.mathRevision && draft.text !== accepted) return words.status.draftEdits;
    if (!view.mathRevision) return words.status.draftReady;
  }
  return words.status.living;
}

export function footLine({ view, preview }) {
  if (preview) return words.foot.preview;
  if (!view.mathRevision) return words.foot.before;
  return words.foot.saved;
}
