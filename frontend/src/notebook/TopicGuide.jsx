// The viewer of a guide made on a topic item: the step's explanation beside
// the checked evidence of each of its cases, with the way back to the
// notebook, the neighbouring steps, and what each profile lets a learner do
// with a proposed case (apply it, review it first, or open the topic's own
// review with the case's values). A failure shows under the viewer, which
// stays open.
import { useState } from "react";

import { Button } from "../components/Button.jsx";
import { MathText } from "../components/MathText.jsx";
import { errorText } from "../errors.js";
import { topicGuideViewerWords } from "../use-color-mode.js";
import { ItemGraph } from "./document/SelectedItem.jsx";
import { formLatex } from "./mathitems.js";
import { MessageText } from "./MessageText.jsx";
import { Split } from "./Panes.jsx";
import {
  REVIEW_TOPICS,
  anchorPresent,
  caseReview,
  connectedKept,
  dataKept,
  keptStep,
  logicDraft,
  logicLens,
  logicProofRef,
  logicResult,
  proposedChange,
  resultLines,
  stepCases,
  stepPlace,
} from "./topicGuide.js";
import { ResultView as ConnectedResult } from "./topics/ConnectedScreen.jsx";
import { TopicReview } from "./topics/TopicReview.jsx";

const REVIEWED = {
  "connected-algebra-v1": { title: "reviewTitle", confirm: null, action: "applyReviewed", mapping: false },
  "logic-classical-v1": { title: "reviewProposed", confirm: null, action: "applyReviewed", mapping: false },
  "real-functions-v1": { title: "reviewTitle", confirm: "confirm", action: "useCase", mapping: true },
  "euclidean-plane-v1": { title: "reviewTitle", confirm: "confirm", action: "useCase", mapping: true },
};

const CHANGE_TITLES = { inputs: "exactInputs", domain: "restriction", construction: "construction" };

export function hasTopicViewer(profileId) {
  return Object.hasOwn(topicGuideViewerWords, profileId);
}

// A logic card adds its propositional result and, while its proof is still
// in the document, the ways into the logic screen: the proposed line as a
// draft to review, or the lens that shows this kind of evidence.
function EvidenceCard({ card, words, onKeep = null, keepLabel = null, logic = null, connected = false }) {
  // A connected card's result is drawn as the group screen draws it.
  const drawn = connected && !card.latex && card.evidence?.result && typeof card.evidence.result === "object";
  const lines = drawn ? [] : resultLines(card.evidence?.result, words);
  const status = words.statuses[card.status] ?? words.statuses.unavailable;
  const propositional = logic ? logicResult(card.evidence, words) : null;
  return (
    <li className="nb-review-item" data-status={card.status}>
      <div className="small-label">{words.card(status, card.label)}</div>
      {card.latex ? <MathText text={card.latex} display /> : null}
      {drawn ? <ConnectedResult run={{ result: card.evidence.result }} /> : null}
      {card.text ? <MessageText text={card.text} /> : null}
      {lines.length ? (
        <p className="nb-guide-result">
          <span className="nb-muted">{words.result}</span> {lines.join(" · ")}
        </p>
      ) : null}
      {propositional ? (
        <p className="nb-guide-result">
          <span className="nb-muted">{words.propositional}</span> {propositional}
        </p>
      ) : null}
      {onKeep || logic?.onUse || logic?.onInspect ? (
        <div className="nb-row">
          {onKeep ? (
            <Button size="sm" variant="ghost" onClick={onKeep}>
              {keepLabel ?? words.keepInWorking}
            </Button>
          ) : null}
          {logic?.onUse ? (
            <Button size="sm" variant="outline" disabled={logic.busy} onClick={logic.onUse}>
              {words.useStep}
            </Button>
          ) : null}
          {logic?.onInspect ? (
            <Button size="sm" variant="ghost" disabled={logic.busy} onClick={logic.onInspect}>
              {words.inspect}
            </Button>
          ) : null}
        </div>
      ) : null}
    </li>
  );
}

// A scalar step's cases, the learner's own beside the proposed ones, each drawn
// as the item view draws its result (its graph, else its notation) with what
// can be done with it; a comparison puts them side by side.
function ScalarCases({ cases, compare, words, actions }) {
  if (!cases.length) return null;
  return (
    <section className="nb-guide-scalar" aria-label={words.evidence}>
      <h4 className="small-label">{words.evidence}</h4>
      <ul className={compare ? "nb-guide-scalar-cases nb-guide-side-by-side" : "nb-guide-scalar-cases"}>
        {cases.map((guideCase) => {
          const result = guideCase.snapshot?.capability?.result ?? null;
          return (
            <li key={guideCase.id} className="nb-review-item" data-case={guideCase.id}>
              <div className="nb-row">
                <span className="small-label">{guideCase.label}</span>
                {actions(guideCase)}
              </div>
              {result?.result ? <ItemGraph result={result} context={guideCase.snapshot?.context} /> : result?.notation ? <MathText text={formLatex(result.notation)} display /> : null}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

// The review a connected, logic or function case asks for before it applies.
function CaseReview({ profileId, guideCase, words, busy, onApply, onCancel }) {
  const spec = REVIEWED[profileId];
  const [confirmed, setConfirmed] = useState(!spec.confirm);
  // Function and construction cases name the change they propose.
  const change = spec.mapping ? proposedChange(guideCase.snapshot) : null;
  return (
    <section className="nb-guide-review" aria-label={words[spec.title]}>
      <h4>{words[spec.title]}</h4>
      <p>{words.reviewNote}</p>
      <p>{guideCase.label}</p>
      {change ? (
        <>
          <div className="small-label">{words[CHANGE_TITLES[change.kind]]}</div>
          <ul>
            {change.lines.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
        </>
      ) : null}
      {spec.confirm ? (
        <label className="nb-check">
          <input type="checkbox" checked={confirmed} onChange={(event) => setConfirmed(event.target.checked)} /> {words[spec.confirm]}
        </label>
      ) : null}
      <div className="nb-row">
        <Button size="sm" variant="outline" onClick={onCancel}>
          {words.cancel}
        </Button>
        <Button size="sm" disabled={!confirmed || busy} onClick={() => onApply({ mapping: spec.mapping })}>
          {words[spec.action]}
        </Button>
      </div>
    </section>
  );
}

export function TopicGuideStage({ controller, view, guide, profileId, step, onClose, onAsk = null, layout = null, setLayout = null }) {
  const words = topicGuideViewerWords[profileId];
  const steps = guide.result?.steps || [];
  const place = stepPlace(steps, step);
  const [failure, setFailure] = useState(null);
  const [busy, setBusy] = useState(false);
  const [reviewing, setReviewing] = useState(null);
  const [changed, setChanged] = useState(false);
  const [ratio, setRatio] = useState(null);
  const anchor = guide.anchor?.mathRevisionId ?? null;
  const present = anchorPresent(guide, view);
  const cases = stepCases(guide, step);
  // A connected guide keeps the group version it was made at.
  const groupChanged = profileId === "connected-algebra-v1" && !(view.mathDocument?.connected?.groups || []).some((group) => group.ref?.versionId === anchor);
  // A logic guide explains the proof version it was made for.
  const earlierProof = profileId === "logic-classical-v1" && !(view.mathDocument?.logic?.proofs || []).some((proof) => proof.versionId === anchor);

  const go = (index) => {
    setFailure(null);
    setReviewing(null);
    controller.mutate("set_guide_view", { guideId: guide.id, stepId: steps[index].id, open: true }).catch(setFailure);
  };
  const apply = async (guideCase, extra = {}) => {
    setBusy(true);
    setFailure(null);
    try {
      if (profileId === "finite-data-v1") await controller.flushDrafts?.();
      await controller.mutate("apply_guided_case", { guideId: guide.id, caseId: guideCase.id, expectedMathRevisionId: anchor, ...extra });
      setReviewing(null);
      if (profileId === "connected-algebra-v1") setChanged(true);
    } catch (error) {
      setFailure(error);
    } finally {
      setBusy(false);
    }
  };

  const keep = async (payload) => {
    setFailure(null);
    try {
      if (profileId === "finite-data-v1") await controller.flushDrafts?.();
      await controller.mutate("append_working_step", payload);
    } catch (error) {
      setFailure(error);
    }
  };

  // A logic card opens its proof in the logic screen: on the lens of its
  // evidence, or with its checked line as the draft to review and add. The
  // guide then closes, so the screen reads the view just saved.
  const proofs = view.mathDocument?.logic?.proofs || [];
  const openProof = async (card, draft) => {
    const ref = logicProofRef(guide, card);
    setBusy(true);
    setFailure(null);
    try {
      const patch = { selection: { kind: "proof", proofId: ref.proofId }, proofId: ref.proofId, lens: draft ? "meaning" : logicLens(card.evidence) };
      if (draft) Object.assign(patch, { draft: { line: draft, aside: null }, blockId: draft.blockId });
      await controller.flushPending?.();
      await controller.mutate("set_logic_view", patch);
      onClose();
    } catch (error) {
      setFailure(error);
    } finally {
      setBusy(false);
    }
  };
  const logicActions = (card) => {
    if (profileId !== "logic-classical-v1") return null;
    const ref = logicProofRef(guide, card);
    const active = Boolean(ref) && proofs.some((proof) => proof.proofId === ref.proofId);
    // A line checked against an earlier version is not offered for this one.
    const draft = active && !earlierProof && card.status === "passed" ? logicDraft(card.evidence) : null;
    const inspectable = active && card.evidence && typeof card.evidence === "object" && card.evidence.kind !== "logicProposal";
    return { busy, onUse: draft ? () => openProof(card, draft) : null, onInspect: inspectable ? () => openProof(card, null) : null };
  };

  const caseActions = (guideCase) => {
    if (guideCase.diagnostic) return <p className="nb-muted">{errorText(guideCase.diagnostic)}</p>;
    if (profileId === "scalar-algebra-v1") {
      if (guideCase.id === "current" || !present) return null;
      return (
        <Button size="sm" disabled={busy} onClick={() => apply(guideCase)}>
          {words.applyCase}
        </Button>
      );
    }
    if (REVIEW_TOPICS[profileId]) {
      return (
        <Button size="sm" variant="outline" onClick={() => setReviewing({ kind: "topic", guideCase })}>
          {words.review}
        </Button>
      );
    }
    if (REVIEWED[profileId]) {
      // Only a proposed case changes a group, a function or a construction:
      // the captured one is what they already hold.
      if (changed || groupChanged || (guideCase.id === "current" && profileId !== "logic-classical-v1")) return null;
      return (
        <Button size="sm" variant="outline" onClick={() => setReviewing({ kind: "inline", guideCase })}>
          {words.reviewCase}
        </Button>
      );
    }
    return null;
  };

  const explanation = (
    <div className="nb-guide-explanation">
      <h3>{step.title}</h3>
      {step.explanation ? <MessageText text={step.explanation} /> : null}
      {step.diagnostic ? <p className="nb-muted">{errorText(step.diagnostic)}</p> : null}
      {onAsk ? (
        <Button size="sm" variant="ghost" onClick={() => onAsk({ kind: "guideStep", title: step.title || null, profile: profileId, record: { kind: "guideStep", guideId: guide.id, stepId: step.id } })}>
          {words.askStep}
        </Button>
      ) : null}
    </div>
  );
  const cards = step.cards || [];
  const evidence = (
    <div className="nb-guide-evidence">
      <h3 className="small-label">{words.evidenceTitle}</h3>
      {words.savedNote ? <p className="nb-muted">{words.savedNote}</p> : null}
      {profileId === "scalar-algebra-v1" && !present ? <p className="nb-muted">{words.anchorGone}</p> : null}
      {groupChanged && !changed ? <p className="nb-muted">{words.groupChanged}</p> : null}
      {changed ? <p className="nb-muted">{words.changed}</p> : null}
      {earlierProof ? <p className="nb-muted">{words.earlierProof}</p> : null}
      {cards.length ? (
        <ul className="nb-guide-cards">
          {cards.map((card, i) => {
            const kept =
              profileId === "scalar-algebra-v1"
                ? keptStep(guide, view, card)
                : profileId === "connected-algebra-v1"
                  ? connectedKept(guide, view, step, card, !groupChanged && !changed)
                  : profileId === "finite-data-v1"
                    ? dataKept(view, card)
                    : null;
            return <EvidenceCard key={i} card={card} words={words} onKeep={kept ? () => keep(kept) : null} keepLabel={profileId === "finite-data-v1" ? words.keepAnalysis : null} logic={logicActions(card)} connected={profileId === "connected-algebra-v1"} />;
          })}
        </ul>
      ) : (
        <p className="nb-muted">{words.noCards}</p>
      )}
      {profileId === "scalar-algebra-v1" ? (
        <ScalarCases cases={cases} compare={step.operation?.ruleId === "compare"} words={words} actions={caseActions} />
      ) : profileId === "finite-data-v1" && cases[0] ? (
        <Button size="sm" disabled={busy} onClick={() => apply(cases[0], { stepId: step.id })}>
          {words.useRecipe}
        </Button>
      ) : (
        <ul className="nb-guide-cases">
          {cases.map((guideCase) => {
            const actions = caseActions(guideCase);
            return actions ? (
              <li key={guideCase.id} className="nb-row">
                <span>{guideCase.label}</span>
                {actions}
              </li>
            ) : null;
          })}
        </ul>
      )}
      {reviewing?.kind === "inline" ? (
        <CaseReview
          profileId={profileId}
          guideCase={reviewing.guideCase}
          words={words}
          busy={busy}
          onCancel={() => setReviewing(null)}
          onApply={({ mapping }) => apply(reviewing.guideCase, mapping ? { mappingConfirmed: true } : {})}
        />
      ) : null}
    </div>
  );
  const splitRatio = layout?.ratios?.["guide-work"] ?? ratio ?? 0.35;
  return (
    <div className="nb-guide nb-topic-guide" data-profile={profileId}>
      <div className="nb-row">
        <Button size="sm" variant="ghost" onClick={onClose}>
          {words.returnToNotebook}
        </Button>
        <strong>{guide.result?.title}</strong>
      </div>
      <div className="nb-row">
        <Button size="sm" variant="outline" disabled={place.first} onClick={() => go(place.index - 1)}>
          {words.previous}
        </Button>
        <span className="small-label">{words.stepOf(place.index + 1, steps.length)}</span>
        <Button size="sm" variant="outline" disabled={place.last} onClick={() => go(place.index + 1)}>
          {words.next}
        </Button>
      </div>
      <div className="nb-guide-work">
        <Split
          id="guide-work"
          axis="vertical"
          label={words.work}
          ratio={splitRatio}
          minFirst={96}
          minSecond={160}
          onRatio={(value, persist) => {
            if (layout && setLayout) setLayout({ ...layout, ratios: { ...layout.ratios, "guide-work": value } }, { persist });
            else setRatio(value);
          }}
          first={{ id: "explanation", label: words.explanation, content: explanation }}
          second={{ id: "evidence", label: words.evidenceTitle, content: evidence }}
        />
      </div>
      {failure ? (
        <p className="nb-draft-error" role="alert">
          {errorText(failure)}
        </p>
      ) : null}
      {reviewing?.kind === "topic" ? (
        <TopicReview controller={controller} view={view} topic={REVIEW_TOPICS[profileId]} start={caseReview(guide, reviewing.guideCase)} onClose={() => setReviewing(null)} />
      ) : null}
    </div>
  );
}
