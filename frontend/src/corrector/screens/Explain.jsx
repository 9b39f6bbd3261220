// Why a line is wrong ("explanation") and the small steps behind a right one
// ("step"), each opened from a line of a marked page. A route that points at
// a line without an explanation or a chain falls back to the page.
import { useEffect, useMemo, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { slips, toLatex, words } from "../strings.js";
import { drawnText, pageNotation } from "../pages/marking.js";
import { correctable } from "../pages/correct.js";
import { explanation, failingNote, stepChain, steppable } from "../pages/explain.js";
import { createPageLoader } from "../pages/load.js";
import { lessonFor, practiceFor } from "../pages/offers.js";
import { invoke, notebookCommand, pageList } from "../common/shared.js";
import { StepFollow } from "../board/StepFollow.jsx";
import { PageQuestionSheet } from "../questions/PageQuestions.jsx";
import { PracticeNext } from "../practice/Pieces.jsx";

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function Parts({ parts }) {
  return parts.map((part, index) => (part.math !== undefined ? <MathText key={index} latex={part.math} /> : <span key={index}>{part.text}</span>));
}

// The page's marking, loaded as the page screen loads it.
function useMarking(notebookId) {
  const [state, setState] = useState({ state: "loading" });
  const loader = useMemo(
    () => createPageLoader({ invoke, command: (name, id, payload) => notebookCommand(name, id, payload), wait, marked: () => pageList.reload() }, setState),
    [],
  );
  useEffect(() => {
    loader.load(notebookId, { mode: "if-never" });
    return () => loader.drop();
  }, [loader, notebookId]);
  const settled = state.state !== "loading" && state.state !== "reading" && state.state !== "showing";
  return { settled, marking: state.marking ?? null };
}

function Frame({ inPane, children }) {
  const Tag = inPane ? "section" : "main";
  return <Tag className="cx-screen">{children}</Tag>;
}

// The links of a chain of small steps; at the failing one, what to do.
export function ChainLinks({ chain, notation }) {
  const w = words.stepWords;
  return (
    <ol className="cx-chain">
      {chain.links.map((link, index) => (
        <li key={index} className={link.failing ? "cx-chain-link cx-tone-wrong" : "cx-chain-link"}>
          {/* The step's name ("Step a:"), not a bare letter that reads as a word
              before the step; a chain of one step has nothing to tell apart. */}
          {chain.links.length > 1 ? <span className="cx-chain-letter">{w.linkName(link.letter)}</span> : null}
          {link.does && Object.prototype.hasOwnProperty.call(w.links, link.does) ? <span className="cx-chain-name">{w.links[link.does](link.values)}</span> : null}
          {link.parts.length > 0 ? (
            <span className="cx-chain-parts">
              {link.parts.map((part, at) => (
                <span key={at}>
                  <MathText latex={toLatex(String(part.from), notation)} /> → <MathText latex={toLatex(String(part.to), notation)} />
                </span>
              ))}
            </span>
          ) : null}
          {link.line ? (
            <span className="cx-chain-line">
              {w.leadsTo} <MathText latex={toLatex(link.line, notation)} />
            </span>
          ) : null}
          {link.last && !link.failing ? <span className="cx-quiet"> {w.yourLine(chain.n)}</span> : null}
          {link.failing ? <p className="cx-lead">{failingNote(link, w)}</p> : null}
        </li>
      ))}
    </ol>
  );
}

export function ExplanationScreen({ route, nav, inPane = false }) {
  const w = words.explainWords;
  const { settled, marking } = useMarking(route.notebookId);
  const [showRight, setShowRight] = useState(false);
  const [questions, setQuestions] = useState(false);
  const told = useMemo(() => (marking ? explanation(marking, route.exercise, route.line, w, slips, pageNotation(marking)) : null), [marking, route.exercise, route.line, w]);
  useEffect(() => {
    if (settled && !told) nav.replaceFrom(route, { screen: "page", notebookId: route.notebookId });
  }, [settled, told, nav, route]);
  if (!settled || !told) {
    return (
      <Frame inPane={inPane}>
        <p className="cx-quiet">{words.pageWords.loading}</p>
      </Frame>
    );
  }
  const notation = pageNotation(marking);
  const line = marking.exercises[route.exercise].lines[route.line];
  // A page that practises this very slip goes on with its own series (the
  // same exercise again, or the next) instead of offering the series anew.
  const practising = marking.practice?.slip === told.slip;
  const practice = practising ? 0 : practiceFor(told.slip);
  const lesson = lessonFor(told.slip);
  const chain = told.failing ? stepChain(marking, route.exercise, route.line, words.stepWords) : null;
  const toPage = () => (route.fromPage ? nav.back() : nav.go({ screen: "page", notebookId: route.notebookId }, true));
  // One way back: "Back to the page" among the actions that end the
  // explanation.
  return (
    <Frame inPane={inPane}>
      <article className="cx-page-paper cx-explanation">
        <p className="cx-eyebrow">{told.head}</p>
        <h1 className="cx-page-title">{told.title}</h1>
        <MathText className="cx-line-math cx-tone-wrong" latex={toLatex(drawnText(line), notation)} />
        {chain ? (
          <section aria-label={words.stepWords.unwritten}>
            <p className="cx-lead">{words.stepWords.failedAt(chain.failed + 1)}</p>
            <ChainLinks chain={chain} notation={notation} />
          </section>
        ) : null}
        <ol className="cx-explain-steps">
          {told.steps.map((step, index) => (
            <li key={index} className={`cx-explain-step cx-explain-${step.name}`}>
              <h2 className="cx-explain-label">{w.labels[step.name]}</h2>
              <p>
                {step.title ? <strong className="cx-slip-title">{step.title}. </strong> : null}
                <Parts parts={step.parts} />
              </p>
            </li>
          ))}
        </ol>
        {showRight && told.right ? (
          <section className="cx-card" aria-label={w.rightLine}>
            <h2>{w.rightLine}</h2>
            <MathText className="cx-line-math cx-tone-right" latex={toLatex(told.right, notation)} />
          </section>
        ) : null}
        <div className="cx-actions">
          <Button onClick={toPage}>{w.backToPage}</Button>
          {told.right && !showRight ? (
            <Button variant="secondary" onClick={() => setShowRight(true)}>
              {w.showRight}
            </Button>
          ) : null}
          {practice > 0 ? (
            <Button variant="secondary" data-offer="practice" onClick={() => nav.go({ screen: "practice", slip: told.slip, from: "page" })}>
              {w.practise(practice)}
            </Button>
          ) : null}
          {lesson ? (
            <Button variant="secondary" onClick={() => nav.go({ screen: lesson.screen ?? "theme", theme: lesson.theme, ...(lesson.lesson ? { lesson: lesson.lesson } : {}) })}>
              {w.learnRule}
            </Button>
          ) : null}
          <Button variant="secondary" onClick={() => setQuestions(true)}>
            {w.ask}
          </Button>
          {correctable(line) ? (
            <Button variant="ghost" onClick={() => nav.go({ screen: "line", notebookId: route.notebookId, exercise: route.exercise, line: route.line })}>
              {w.seeRead}
            </Button>
          ) : null}
        </div>
        {practising ? <PracticeNext marking={marking} practice={marking.practice} nav={nav} /> : null}
      </article>
      {questions ? (
        <PageQuestionSheet marking={marking} notebookId={route.notebookId} exerciseAt={route.exercise} lineAt={route.line} onClose={() => setQuestions(false)} />
      ) : null}
    </Frame>
  );
}

export function StepScreen({ route, nav, inPane = false }) {
  const w = words.stepWords;
  const { settled, marking } = useMarking(route.notebookId);
  const line = marking?.exercises?.[route.exercise]?.lines?.[route.line] ?? null;
  const chain = useMemo(() => (marking && steppable(line) ? stepChain(marking, route.exercise, route.line, w) : null), [marking, line, route.exercise, route.line, w]);
  useEffect(() => {
    if (settled && !chain) nav.replaceFrom(route, { screen: "page", notebookId: route.notebookId });
  }, [settled, chain, nav, route]);
  if (!settled || !chain) {
    return (
      <Frame inPane={inPane}>
        <p className="cx-quiet">{words.pageWords.loading}</p>
      </Frame>
    );
  }
  const notation = pageNotation(marking);
  return (
    <Frame inPane={inPane}>
      <button type="button" className="cx-back" onClick={() => nav.back()}>
        {words.shellWords.back}
      </button>
      <article className="cx-page-paper cx-steps">
        <p className="cx-eyebrow">{w.eyebrow(chain.m, chain.n)}</p>
        <h1 className="cx-page-title">{w.title(chain.n)}</h1>
        <h2>{w.unwritten}</h2>
        <p className="cx-lead">{chain.count}</p>
        <StepFollow chain={chain} from={marking.exercises[route.exercise].lines[line.mark.against]?.text} own={line.text} notation={notation}>
          <ChainLinks chain={chain} notation={notation} />
        </StepFollow>
        <p className="cx-quiet">{w.checked}</p>
        <div className="cx-actions">
          {chain.next ? (
            <Button onClick={() => nav.go({ screen: "step", notebookId: route.notebookId, exercise: route.exercise, line: chain.next.line }, true)}>
              {w.next(chain.next.number)}
            </Button>
          ) : null}
          <Button variant="secondary" onClick={() => nav.go({ screen: "page", notebookId: route.notebookId }, true)}>
            {w.backToPage}
          </Button>
          {lessonFor(chain.rule) ? (
            <Button variant="ghost" onClick={() => nav.go({ screen: "theme", theme: lessonFor(chain.rule).theme })}>
              {w.studyMore}
            </Button>
          ) : null}
        </div>
      </article>
    </Frame>
  );
}
