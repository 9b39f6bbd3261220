// Guides on the stage: opening one (a pending parameter preview is kept
// first, the guide is fetched, and the view opens it at the asked, saved or
// first step) and the polynomial viewer of its steps, cards, cases and
// lenses. Guides made on a topic item have their own viewer (TopicGuide.jsx).
import { useEffect, useState } from "react";

import { Button } from "../components/Button.jsx";
import { MathText } from "../components/MathText.jsx";
import { errorText } from "../errors.js";
import { guideViewerWords as words } from "../use-color-mode.js";
import { GraphView } from "./exploration/GraphView.jsx";
import { FormsLens, GeometryLens, RootsLens } from "./exploration/Lenses.jsx";
import { MessageText } from "./MessageText.jsx";
import { hasTopicViewer, TopicGuideStage } from "./TopicGuide.jsx";

export const POLYNOMIAL_GUIDE = "polynomial-guide-v1";
export const GUIDE_LENSES = ["graph", "forms", "roots", "geometry"];

// The step to show: the requested one, else the saved one, else the first.
export function guideStep(guide, stepId, savedId = null) {
  const steps = guide?.result?.steps || [];
  return steps.find((step) => step.id === stepId) || steps.find((step) => step.id === savedId) || steps[0] || null;
}

// The profile a guide was made with, and whether the polynomial viewer reads
// its saved view.
export function guideProfile(guide) {
  const profile = guide?.result?.profile ?? guide?.anchor?.profile ?? null;
  return typeof profile === "string" ? { id: profile, version: 1 } : { id: profile?.id ?? null, version: profile?.version ?? 1 };
}

// Opens a guide: settles a pending preview, fetches the guide and, when it has
// prepared steps, opens it in the view at the requested step, else the saved
// one, else the first. Answers { guide, step } (step null when the guide has
// no prepared steps); a failure rejects.
// `fetched(guide)` hears of the guide before the view opens it, so that the
// viewer need not fetch it again.
export async function openGuide({ controller, view, guideId, stepId = null, settle = () => Promise.resolve(), fetched = () => {} }) {
  await settle();
  const guide = await controller.read("open_guide", { notebookId: view.notebook.id, guideId });
  if (!(guide?.result?.steps || []).length) return { guide, step: null };
  fetched(guide);
  const saved = view.guideView?.guideId === guideId ? (view.guideView.stepId ?? null) : (guide.position?.stepId ?? null);
  const step = guideStep(guide, stepId, saved);
  await controller.mutate("set_guide_view", { guideId, stepId: step.id, open: true });
  return { guide, step };
}

// What the stage shows while a guide is being opened, when it could not be,
// or when it has no prepared steps.
export function GuideOpening({ opening, onReturn }) {
  if (opening.state === "opening") return <p className="nb-muted" role="status">{words.opening}</p>;
  const diagnostic = opening.guide?.diagnostic ?? opening.guide?.result?.diagnostic ?? null;
  return (
    <div className="nb-guide" role="status">
      {opening.state === "failed" ? (
        <>
          <p className="nb-draft-error">{words.failed}</p>
          {opening.error ? <p className="nb-muted">{errorText(opening.error)}</p> : null}
        </>
      ) : (
        <p>{diagnostic ? errorText(diagnostic) : words.noSteps}</p>
      )}
      <Button size="sm" onClick={onReturn}>
        {words.returnToNotebook}
      </Button>
    </div>
  );
}

// The polynomial result a guide's lenses show: the chosen case's, else the
// one the guide was made from.
function lensResult(guide, chosen) {
  return chosen?.snapshot?.capability?.result ?? chosen?.snapshot?.result ?? guide.anchor?.snapshot?.result ?? null;
}

function GuideLenses({ result, evaluation, initial }) {
  const [lens, setLens] = useState(GUIDE_LENSES.includes(initial) ? initial : "graph");
  const [mode, setMode] = useState("features");
  useEffect(() => {
    if (GUIDE_LENSES.includes(initial)) setLens(initial);
  }, [initial]);
  if (!result) return null;
  return (
    <section className="nb-guide-lenses">
      <div role="tablist" className="nb-tabs" aria-label={words.lenses}>
        {GUIDE_LENSES.map((name) => (
          <button key={name} type="button" role="tab" className="nb-tab" aria-selected={lens === name} onClick={() => setLens(name)}>
            {words.lensNames[name]}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="nb-lens">
        {lens === "graph" ? (
          <GraphView result={result} evaluation={evaluation} mode={mode} onMode={setMode} />
        ) : lens === "forms" ? (
          <FormsLens result={result} />
        ) : lens === "roots" ? (
          <RootsLens result={result} />
        ) : (
          <GeometryLens result={result} />
        )}
      </div>
    </section>
  );
}

// A card's conditions: its prerequisites, or the evidence's.
function cardConditions(card) {
  const list = card.prerequisites ?? card.evidence?.result?.prerequisites ?? card.evidence?.prerequisites ?? [];
  return Array.isArray(list) ? list : [];
}

function GuideCard({ card }) {
  const conditions = cardConditions(card);
  return (
    <li className="nb-review-item">
      <div className="small-label">
        {card.label}
        {card.status === "passed" ? ` · ${words.checkedRelation}` : ""}
      </div>
      {card.latex ? <MathText text={card.latex} display /> : null}
      {card.text ? <MessageText text={card.text} /> : null}
      {conditions.length ? (
        <details className="nb-guide-conditions">
          <summary>{card.caseId || card.kind === "case" ? words.caseContext : words.evidence}</summary>
          <ul>
            {conditions.map((condition, i) => (
              <li key={i}>
                {typeof condition === "string" ? (
                  condition
                ) : condition?.latex ? (
                  <MathText text={condition.latex} />
                ) : (
                  condition?.text ?? condition?.label ?? condition?.message ?? ""
                )}
              </li>
            ))}
          </ul>
        </details>
      ) : null}
    </li>
  );
}

export function GuideStage({ controller, view, initialGuide = null, onAsk = null, onClosed = () => {}, layout = null, setLayout = null }) {
  const guideView = view.guideView;
  const cached = initialGuide?.id === guideView.guideId ? initialGuide : null;
  const [state, setState] = useState(cached ? { loading: false, guide: cached, error: null } : { loading: true, guide: null, error: null });
  const [caseId, setCaseId] = useState(null);
  // A refused move or case shows under the viewer, which stays open.
  const [failure, setFailure] = useState(null);
  useEffect(() => {
    if (cached) {
      setState({ loading: false, guide: cached, error: null });
      return undefined;
    }
    let live = true;
    setState({ loading: true, guide: null, error: null });
    controller.read("open_guide", { notebookId: view.notebook.id, guideId: guideView.guideId }).then(
      (guide) => live && setState({ loading: false, guide, error: null }),
      (error) => live && setState({ loading: false, guide: null, error }),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [controller, view.notebook.id, guideView.guideId]);

  const close = () => {
    controller.mutate("set_guide_view", { guideId: guideView.guideId, stepId: guideView.stepId ?? null, open: false }).catch(() => {});
    onClosed();
  };
  if (state.loading) return <p className="nb-muted">{words.opening}</p>;
  if (state.error || !state.guide) {
    return (
      <div className="nb-guide">
        <p className="nb-draft-error">{words.failed}</p>
        {state.error ? <p className="nb-muted">{errorText(state.error)}</p> : null}
        <Button size="sm" onClick={close}>
          {words.returnToNotebook}
        </Button>
      </div>
    );
  }
  const guide = state.guide;
  const steps = guide.result?.steps || [];
  if (steps.length === 0) {
    const diagnostic = guide.diagnostic ?? guide.result?.diagnostic ?? null;
    return (
      <div className="nb-guide">
        <p>{diagnostic ? errorText(diagnostic) : words.noSteps}</p>
        <Button size="sm" onClick={close}>
          {words.returnToNotebook}
        </Button>
      </div>
    );
  }
  const step = guideStep(guide, guideView.stepId);
  const topic = guideProfile(guide).id;
  if (hasTopicViewer(topic)) {
    return <TopicGuideStage controller={controller} view={view} guide={guide} profileId={topic} step={step} onClose={close} onAsk={onAsk} layout={layout} setLayout={setLayout} />;
  }
  const index = steps.indexOf(step);
  const send = (command, payload) => {
    setFailure(null);
    controller.mutate(command, payload).catch(setFailure);
  };
  const go = (next) => send("set_guide_view", { guideId: guide.id, stepId: steps[next].id, open: true });
  const cases = guide.result?.cases || [];
  const chosen = cases.find((c) => c.id === caseId) || cases[0] || null;
  const anchor = guide.anchor?.mathRevisionId ?? null;
  const earlier = anchor !== null && anchor !== (view.mathRevision?.id ?? null);
  const profile = guideProfile(guide);
  const compatible = profile.id === POLYNOMIAL_GUIDE && Number(profile.version) === 1;
  const result = compatible ? lensResult(guide, chosen) : null;
  return (
    <div className="nb-guide">
      <div className="nb-row">
        <strong>{guide.result?.title}</strong>
        <Button size="sm" variant="ghost" onClick={close}>
          {words.returnToNotebook}
        </Button>
      </div>
      <div className="nb-row">
        <Button size="sm" variant="outline" disabled={index <= 0} onClick={() => go(index - 1)}>
          {words.previous}
        </Button>
        <span className="small-label">{words.stepOf(index + 1, steps.length)}</span>
        <Button size="sm" variant="outline" disabled={index >= steps.length - 1} onClick={() => go(index + 1)}>
          {words.next}
        </Button>
      </div>
      <section className="nb-guide-step" key={step.id}>
        <h3>{step.title}</h3>
        {step.explanation ? <MessageText text={step.explanation} /> : null}
        {step.diagnostic ? <p className="nb-muted">{errorText(step.diagnostic)}</p> : null}
        <ul className="nb-guide-cards">
          {(step.cards || []).map((card, i) => (
            <GuideCard key={i} card={card} />
          ))}
        </ul>
        {onAsk ? (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => onAsk({ kind: "guideStep", title: step.title || null, profile: profile.id, record: { kind: "guideStep", guideId: guide.id, stepId: step.id } })}
          >
            {words.askStep}
          </Button>
        ) : null}
      </section>
      {cases.length ? (
        <div className="nb-row">
          <label className="nb-field-label">
            {words.viewing}{" "}
            <select value={chosen?.id || ""} onChange={(event) => setCaseId(event.target.value)}>
              {cases.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.label}
                </option>
              ))}
            </select>
          </label>
          <Button
            size="sm"
            disabled={earlier || !chosen || Boolean(chosen.diagnostic) || controller.getState?.().saving}
            onClick={() => send("apply_guided_case", { guideId: guide.id, caseId: chosen.id, expectedMathRevisionId: anchor })}
          >
            {words.applyCase}
          </Button>
        </div>
      ) : null}
      {chosen?.diagnostic ? <p className="nb-muted">{errorText(chosen.diagnostic)}</p> : null}
      {earlier ? <p className="nb-muted">{words.earlierContext}</p> : null}
      {compatible ? <GuideLenses result={result} evaluation={null} initial={step.lens} /> : <p className="nb-muted">{words.incompatible}</p>}
      {failure ? (
        <p className="nb-draft-error" role="alert">
          {errorText(failure)}
        </p>
      ) : null}
    </div>
  );
}
