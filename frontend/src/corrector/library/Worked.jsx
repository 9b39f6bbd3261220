// What the reader computes on a worked example through "book_work": the
// answers under a line ("Porquê esta linha?", "Posso fazer de outra
// maneira?", "E se…?"), and the example's modes "Com todos os passos" and
// "Mais exemplos". A failed call leaves "A fazer…" in place.
import { useEffect, useState } from "react";

import { MathText } from "../../components/MathText.jsx";
import { words } from "../strings.js";
import { Marked } from "./Pieces.jsx";
import { bookWork, likeSeed } from "./work.js";

const lw = () => words.libraryWords;

// The numbers a varied example changed come marked; they are shown underlined.
export const shownLatex = (line) => String(line.latex ?? line.text ?? "").replace(/\\htmlClass\{lv-mudou\}\{/g, "\\underline{");

export function useWork(op, args, enabled = true) {
  const [state, setState] = useState({ key: null, answer: null });
  const key = JSON.stringify([op, args]);
  useEffect(() => {
    if (!enabled) return undefined;
    let live = true;
    bookWork(op, args).then(
      (answer) => live && setState({ key, answer }),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [key, enabled]);
  return state.key === key ? state.answer : null;
}

// A move in words.
export function moveText(move) {
  if (!move) return lw().moveOther;
  const says = lw().moves[move.does];
  return says ? says(move.by_latex ?? move.by ?? "") : lw().moveOther;
}

const Working = () => <p className="cx-quiet lv-working">{lw().working}</p>;
const Cannot = () => <p className="cx-quiet">{lw().cannot}</p>;

function WorkedLines({ lines, covered = 0, onOpen }) {
  return (
    <ol className="lv-worked-lines">
      {lines.map((line, at) =>
        at >= lines.length - covered ? null : (
          <li key={at}>
            <MathText text={shownLatex(line)} display />
            {line.moved ? <span className="lv-move">{<Marked text={moveText(line.moved)} />}</span> : null}
          </li>
        ),
      )}
      {covered > 0 && onOpen ? (
        <li>
          <button type="button" className="cx-chip" onClick={onOpen}>
            {lw().openStep}
          </button>
        </li>
      ) : null}
    </ol>
  );
}

function CheckLine({ check }) {
  if (!check?.holds) return null;
  return (
    <p className="lv-check">
      <Marked text={lw().checkHolds(check.left, check.right)} />
    </p>
  );
}

// "Porquê esta linha?": the move that made the line, and the next one's.
export function WhyAnswer({ lines, at }) {
  const answer = useWork("annotate", { lines });
  if (!answer) return <Working />;
  const moves = answer.moves ?? [];
  return (
    <div className="lv-why">
      <p>
        <Marked text={moveText(moves[at])} />
      </p>
      {moves[at + 1] ? (
        <p className="cx-quiet">
          <Marked text={moveText(moves[at + 1])} />
        </p>
      ) : null}
    </div>
  );
}

function Attempt({ lines, at, move }) {
  const answer = useWork("attempt", { lines, at, move });
  if (!answer) return <Working />;
  if (answer.refused || !answer.attempt) return <Cannot />;
  const tried = answer.attempt;
  if (tried.right) {
    return (
      <div className="lv-attempt">
        <p>
          <strong>{lw().yes}</strong> {lw().sameSolution}
        </p>
        <WorkedLines lines={tried.lines ?? []} />
        <CheckLine check={tried.check} />
      </div>
    );
  }
  const broken = tried.broken;
  return (
    <div className="lv-attempt">
      <p>
        <strong>{lw().no}</strong> {lw().breaksHere}
      </p>
      <WorkedLines lines={(tried.lines ?? []).slice(0, 2)} />
      {broken
        ? ["left", "right"].map((side) =>
            broken[side] ? (
              <p key={side} className="cx-quiet">
                <Marked text={lw().brokeSide(side, broken[side].does, broken[side].by_latex ?? broken[side].by)} />
              </p>
            ) : null,
          )
        : null}
      <Balance first={lines[0]} lines={(tried.lines ?? []).slice(0, 2).map((line) => line.text)} />
    </div>
  );
}

// "Posso fazer de outra maneira?": the other moves at the line, as choices.
export function OtherWayAnswer({ lines, at }) {
  const from = Math.max(0, at - 1);
  const answer = useWork("offers", { line: lines[from] });
  const [chosen, setChosen] = useState(null);
  if (!answer) return <Working />;
  const offers = (answer.offers ?? []).filter((offer) => offer.id);
  if (offers.length === 0) return <p className="cx-quiet">{lw().noOffers}</p>;
  return (
    <div className="lv-other">
      <div className="lv-chips">
        {offers.map((offer) => (
          <button key={offer.id} type="button" className="cx-chip" aria-pressed={chosen === offer.id} onClick={() => setChosen(offer.id)}>
            <Marked text={lw().offers[offer.id] ?? lw().offerOther} />
          </button>
        ))}
      </div>
      {chosen ? <Attempt lines={lines.slice(0, from + 1)} at={from} move={chosen} /> : null}
    </div>
  );
}

// "E se…?": a number of the given line changed, the example redone.
export function WhatIfAnswer({ lines }) {
  const answer = useWork("numbers", { line: lines[0] });
  const numbers = answer?.numbers ?? [];
  const [pick, setPick] = useState(null);
  const number = pick ?? numbers[numbers.length - 1] ?? null;
  const [value, setValue] = useState(null);
  const original = number ? Number.parseInt(number.value, 10) : 1;
  const shown = value ?? Math.min(99, Math.max(1, original + 1));
  if (!answer) return <Working />;
  if (!number) return <Cannot />;
  return (
    <div className="lv-whatif">
      <div className="lv-chips">
        {numbers.map((entry) => (
          <button key={entry.at} type="button" className="cx-chip" aria-pressed={entry.at === number.at} onClick={() => { setPick(entry); setValue(null); }}>
            {entry.value}
          </button>
        ))}
      </div>
      <p>
        <strong>{lw().whatIfTitle(number.value, shown)}</strong>
      </p>
      <div className="lv-chips">
        <button type="button" className="cx-chip" disabled={shown <= 1} onClick={() => setValue(Math.max(1, shown - 1))}>
          {lw().lessOne}
        </button>
        <button type="button" className="cx-chip" disabled={shown >= 99} onClick={() => setValue(Math.min(99, shown + 1))}>
          {lw().moreOne}
        </button>
      </div>
      <Varied lines={lines} at={number.at} value={shown} />
    </div>
  );
}

function Varied({ lines, at, value }) {
  const answer = useWork("vary", { lines, at, value });
  if (!answer) return <Working />;
  if (answer.refused === "no-single-solution") return <p className="cx-quiet">{lw().noSingle}</p>;
  if (!answer.worked) return <Cannot />;
  const [first, ...rest] = answer.worked.lines;
  return (
    <div>
      <p className="cx-quiet">{lw().becomes}</p>
      <MathText text={shownLatex(first)} display />
      <WorkedLines lines={rest} />
      <CheckLine check={answer.worked.check} />
    </div>
  );
}

// "Com todos os passos": the authors' lines with the steps added for the
// learner marked "Para ti".
export function AllSteps({ lines }) {
  const answer = useWork("full", { lines });
  if (!answer) return <Working />;
  if (!Array.isArray(answer.steps)) return <Cannot />;
  return (
    <ol className="lv-worked-lines lv-all-steps">
      {answer.steps.map((step, at) => (
        <li key={at} className={step.authors === null ? "lv-for-you" : undefined}>
          {step.authors === null ? <span className="lv-tag">{lw().forYouStep}</span> : null}
          <MathText text={shownLatex(step)} display />
          {step.moved ? <span className="lv-move"><Marked text={moveText(step.moved)} /></span> : null}
        </li>
      ))}
    </ol>
  );
}

function LikeExample({ lines, index, covered, onSolve }) {
  const answer = useWork("like", { lines, seed: likeSeed(index) });
  const [open, setOpen] = useState(0);
  if (!answer) return <Working />;
  if (!answer.worked) return <Cannot />;
  const worked = answer.worked.lines;
  const hidden = covered ? Math.max(0, worked.length - 1 - open) : 0;
  return (
    <div className="lv-like">
      <h4>{lw().moreExample(index + 1)}</h4>
      <MathText text={shownLatex(worked[0])} display />
      {covered && hidden > 0 ? (
        <div className="lv-try-first">
          <strong>{lw().tryFirst}</strong>
          <div className="lv-chips">
            <button type="button" className="cx-chip" onClick={() => onSolve(worked[0].text)}>
              {lw().solveBeside}
            </button>
          </div>
        </div>
      ) : null}
      <WorkedLines lines={worked.slice(1)} covered={hidden} onOpen={() => setOpen(open + 1)} />
      {hidden === 0 ? <CheckLine check={answer.worked.check} /> : null}
    </div>
  );
}

// "Mais exemplos": two at first, the second covered line by line.
export function MoreExamples({ lines, onOff, onSolve }) {
  const [count, setCount] = useState(2);
  return (
    <div className="lv-more">
      {Array.from({ length: count }, (_, index) => (
        <LikeExample key={index} lines={lines} index={index} covered={index === 1} onSolve={onSolve} />
      ))}
      <div className="lv-chips">
        <button type="button" className="cx-chip" onClick={() => setCount(count + 1)}>
          {lw().oneMore}
        </button>
        <button type="button" className="cx-chip" onClick={onOff}>
          {lw().onlyAuthors}
        </button>
      </div>
    </div>
  );
}

// The balance of lines against the first equation's solution.
export function Balance({ first, lines }) {
  const answer = useWork("weigh", { first, lines }, Boolean(first) && lines.length > 0);
  if (!answer || !Array.isArray(answer.lines)) return null;
  return (
    <div className="lv-balance" aria-label={lw().balance}>
      <p className="cx-quiet">
        <Marked text={lw().balanceWith(answer.x)} />
      </p>
      {answer.lines.map((state, at) => (
        <p key={at} className={state.level ? "lv-level" : "lv-tilted"}>
          <span className="lv-pans" aria-hidden="true">{state.level ? "⚖" : "⚠"}</span> <Marked text={lw().balanceLine(state.left, state.right, state.level)} />
        </p>
      ))}
    </div>
  );
}
