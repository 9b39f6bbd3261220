// An open guide on the stage: the polynomial viewer of its steps and cases.
// Guides of other profiles show their step texts and cards the same way until
// their own viewers exist.
import { useEffect, useState } from "react";

import { Button } from "../components/Button.jsx";
import { MathText } from "../components/MathText.jsx";
import { errorText } from "../errors.js";
import { guideViewerWords as words } from "../use-color-mode.js";
import { MessageText } from "./Conversation.jsx";

export const POLYNOMIAL_GUIDE = "polynomial-guide-v1";

// The step to show: the requested one, else the saved one, else the first.
export function guideStep(guide, stepId) {
  const steps = guide?.result?.steps || [];
  return steps.find((step) => step.id === stepId) || steps[0] || null;
}

export function GuideStage({ controller, view }) {
  const guideView = view.guideView;
  const [state, setState] = useState({ loading: true, guide: null, error: null });
  const [caseId, setCaseId] = useState(null);
  useEffect(() => {
    let live = true;
    setState({ loading: true, guide: null, error: null });
    controller.read("open_guide", { notebookId: view.notebook.id, guideId: guideView.guideId }).then(
      (guide) => live && setState({ loading: false, guide, error: null }),
      (error) => live && setState({ loading: false, guide: null, error }),
    );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, guideView.guideId]);

  const close = () => controller.mutate("set_guide_view", { guideId: guideView.guideId, stepId: guideView.stepId ?? null, open: false }).catch(() => {});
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
    return (
      <div className="nb-guide">
        <p>{guide.result?.diagnostic ? errorText(guide.result.diagnostic) : words.noSteps}</p>
        <Button size="sm" onClick={close}>
          {words.returnToNotebook}
        </Button>
      </div>
    );
  }
  const step = guideStep(guide, guideView.stepId);
  const index = steps.indexOf(step);
  const go = (next) => controller.mutate("set_guide_view", { guideId: guide.id, stepId: steps[next].id, open: true }).catch(() => {});
  const cases = guide.result?.cases || [];
  const chosen = cases.find((c) => c.id === caseId) || cases[0] || null;
  const anchor = guide.anchor?.mathRevisionId ?? null;
  const earlier = anchor !== null && anchor !== (view.mathRevision?.id ?? null);
  const compatible = (guide.anchor?.profile?.id ?? guide.result?.profile) === POLYNOMIAL_GUIDE || guide.result?.profile?.id === POLYNOMIAL_GUIDE;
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
            <li key={i} className="nb-review-item">
              <div className="small-label">
                {card.label}
                {card.status === "passed" ? ` · ${words.checkedRelation}` : ""}
              </div>
              {card.latex ? <MathText text={card.latex} display /> : null}
              {card.text ? <MessageText text={card.text} /> : null}
            </li>
          ))}
        </ul>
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
            disabled={earlier || !chosen || Boolean(chosen.diagnostic)}
            onClick={() => controller.mutate("apply_guided_case", { guideId: guide.id, caseId: chosen.id, expectedMathRevisionId: anchor }).catch(() => {})}
          >
            {words.applyCase}
          </Button>
        </div>
      ) : null}
      {earlier ? <p className="nb-muted">{words.earlierContext}</p> : null}
      {!compatible ? <p className="nb-muted">{words.incompatible}</p> : null}
    </div>
  );
}
