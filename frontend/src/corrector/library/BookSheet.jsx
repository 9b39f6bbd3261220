// The learner's sheet beside the page: the exercise's (or example's) given
// line and the lines written under it (typed, by hand or photographed), marked by the marker after every change,
// each with its sign and its move or what it broke; the hints, the next
// step, the balance and another exercise like it.
import { useCallback, useEffect, useRef, useState } from "react";

import { MathText } from "../../components/MathText.jsx";
import { notationOf } from "../../frame/locale.js";
import { Button } from "../../components/Button.jsx";
import { AnswerModes } from "../screens/AnswerModes.jsx";
import { words } from "../strings.js";
import { Marked } from "./Pieces.jsx";
import { books, doneMark } from "../common/state.js";
import { bookWork, checkLine, markSheet, sheetStanding } from "./work.js";
import { Balance, moveText } from "./Worked.jsx";

const lw = () => words.libraryWords;
const IDLE_MS = 25000;
const MOST_STEPS = 8;

const typed = (text) => text.replace(/[−–]/g, "-").replace(/×/g, "*");

function Sign({ sign, line }) {
  const [mark, said] = lw().signs[sign];
  return (
    <span className={`lv-sign lv-sign-${sign}`}>
      <span aria-hidden="true">{mark}</span> <Marked text={typeof said === "function" ? said(line) : said} />
    </span>
  );
}

export function BookSheet({ livro, sheet, onClose, onRestart, onNext, asksCheck }) {
  const state = books.book(livro);
  const stored = state.folhas[sheet.key];
  const [lines, setLines] = useState(() => (Array.isArray(stored) && stored[0] === sheet.given ? stored : [sheet.given]));
  const [marking, setMarking] = useState({ lines: null, marks: [] });
  const [moves, setMoves] = useState([]);
  const [broken, setBroken] = useState(null);
  const [draft, setDraft] = useState("");
  const [wrongInRow, setWrongInRow] = useState(0);
  const [offerHint, setOfferHint] = useState(false);
  const [hints, setHints] = useState(0);
  const [menu, setMenu] = useState(false);
  const [shown, setShown] = useState(null); // "balance" | "why:<at>"
  const [nothingNext, setNothingNext] = useState(false);
  const [toKeys, setToKeys] = useState(0);
  const likeCount = useRef(0);
  const input = useRef(null);
  // Signs show once the marking of these very lines is back.
  const fresh = marking.lines === lines;
  const marks = fresh ? marking.marks : [];
  const standing = sheetStanding(lines, marks);
  const solved = standing.done === "certo";

  // Marking after every change; the lines are kept under the sheet's key.
  useEffect(() => {
    let live = true;
    books.change(livro, (book) => ({ folhas: { ...book.folhas, [sheet.key]: lines } }));
    if (lines.length < 2) {
      setMarking({ lines, marks: [] });
      return undefined;
    }
    markSheet(lines.map(typed), notationOf()).then(
      (found) => {
        if (!live) return;
        setMarking({ lines, marks: found });
        const now = sheetStanding(lines, found);
        books.change(livro, (book) => ({ feitos: { ...book.feitos, [sheet.key]: doneMark(book.feitos[sheet.key], now.done) } }));
        setWrongInRow((count) => (now.lastSign === "wrong" ? count + 1 : 0));
        bookWork("annotate", { lines: lines.map(typed) }).then((answer) => live && setMoves(answer?.moves ?? []), () => {});
        if (now.lastSign === "wrong" && now.lastRight >= 0) {
          bookWork("broken", { above: typed(lines[now.lastRight]), below: typed(lines[lines.length - 1]) }).then((answer) => live && setBroken(answer?.broken ?? null), () => {});
        } else if (now.lastSign === "wrong") {
          bookWork("broken", { above: typed(lines[0]), below: typed(lines[lines.length - 1]) }).then((answer) => live && setBroken(answer?.broken ?? null), () => {});
        } else setBroken(null);
      },
      () => live && setMarking({ lines, marks: [] }),
    );
    return () => {
      live = false;
    };
  }, [lines, livro, sheet.key]);

  useEffect(() => {
    if (wrongInRow >= 2 && !solved) setOfferHint(true);
  }, [wrongInRow, solved]);
  useEffect(() => {
    if (solved) return undefined;
    const timer = setTimeout(() => setOfferHint(true), IDLE_MS);
    return () => clearTimeout(timer);
  }, [lines, solved]);

  const write = (text) => {
    const line = text.trim();
    if (!line) return;
    setLines((before) => [...before, line]);
    setDraft("");
    setNothingNext(false);
    input.current?.focus();
  };
  const lastRightLine = standing.lastRight >= 0 ? lines[standing.lastRight] : lines[0];

  const nextStep = useCallback(async () => {
    try {
      const answer = await bookWork("next", { line: typed(lastRightLine) });
      if (!answer?.next) {
        setNothingNext(true);
        return;
      }
      setLines((before) => {
        const kept = standing.lastSign === "wrong" ? before.slice(0, -1) : before;
        return [...kept, answer.next.text];
      });
    } catch {
      setNothingNext(true);
    }
  }, [lastRightLine, standing.lastSign]);

  const another = useCallback(async () => {
    const chain = [typed(sheet.given)];
    try {
      while (chain.length <= MOST_STEPS) {
        const answer = await bookWork("next", { line: chain[chain.length - 1] });
        if (!answer?.next) break;
        chain.push(answer.next.text);
      }
      likeCount.current += 1;
      const answer = await bookWork("like", { lines: chain, seed: likeCount.current });
      const first = answer?.worked?.lines?.[0]?.text;
      if (first) onRestart({ key: `feito:${first}`, given: first, title: lw().anotherTitle });
    } catch {
      // Nothing like it: the sheet stays as it is.
    }
  }, [sheet.given, onRestart]);

  const value = standing.solved?.values?.[0];
  // The hints are about the next step from the last right line.
  const [hintMove, setHintMove] = useState(null);
  useEffect(() => {
    if (hints === 0) return undefined;
    let live = true;
    bookWork("next", { line: typed(lastRightLine) }).then((answer) => live && setHintMove(answer?.next?.moved ?? null), () => {});
    return () => {
      live = false;
    };
  }, [hints, lastRightLine]);
  return (
    <section className="lv-sheet" aria-label={lw().sheetTitle(sheet.title)}>
      <header className="lv-sheet-head">
        <h2>{lw().sheetTitle(sheet.title)}</h2>
        <button type="button" className="cx-chip" onClick={onClose}>
          {lw().closeSheet}
        </button>
      </header>
      <ol className="lv-sheet-lines">
        {lines.map((line, at) => {
          const sign = at === 0 || !fresh ? null : standing.signs[at - 1];
          return (
            <li key={`${at}:${line}`} className={sign ? `lv-sheet-line lv-line-${sign}` : "lv-sheet-line lv-line-given"}>
              <MathText text={typed(line).replace(/\*/g, "\\cdot ")} />
              {sign ? <Sign sign={sign} line={at + 1} /> : null}
              {sign === "right" && moves[at] ? (
                <button type="button" className="lv-move-button" onClick={() => setShown(shown === `why:${at}` ? null : `why:${at}`)}>
                  <Marked text={moveText(moves[at])} />
                </button>
              ) : null}
              {shown === `why:${at}` ? (
                <div className="lv-why">
                  <p>
                    <strong>{lw().whyStep}</strong> {lw().whyAllowed}
                  </p>
                  <Balance first={typed(lines[0])} lines={[typed(lines[at - 1]), typed(line)]} />
                </div>
              ) : null}
            </li>
          );
        })}
      </ol>
      <div className="lv-sheet-state" aria-live="polite" hidden={!fresh}>
        {standing.lastSign === "wrong" ? (
          <>
            <p>
              <strong>{lw().signs.wrong[1]}</strong> {broken ? null : lw().notSame}
            </p>
            {broken
              ? ["left", "right"].map((side) =>
                  broken[side] ? (
                    <p key={side} className="cx-quiet">
                      <Marked text={lw().brokeSide(side, broken[side].does, broken[side].by_latex ?? broken[side].by)} />
                    </p>
                  ) : null,
                )
              : null}
            <Balance first={typed(lines[0])} lines={[typed(lastRightLine), typed(lines[lines.length - 1])]} />
          </>
        ) : null}
        {standing.checking ? (
          <p>
            <Marked text={lw().checked} />
          </p>
        ) : standing.solved ? (
          <>
            <p>
              <Marked text={standing.solved.values.length === 1 && standing.solved.letter === "x" ? lw().reached(value) : lw().reachedAll(standing.solved.letter, standing.solved.values)} />
            </p>
            {asksCheck && standing.solved.values.length === 1 ? (
              <>
                <p className="cx-quiet">
                  <Marked text={lw().checkMissing(value)} />
                </p>
                <Button variant="secondary" onClick={() => {
                    setDraft(checkLine(typed(sheet.given), value, standing.solved.letter));
                    setToKeys((n) => n + 1);
                  }}>
                  {lw().doCheck}
                </Button>
              </>
            ) : null}
          </>
        ) : null}
        {nothingNext ? <p className="cx-quiet">{lw().noNext}</p> : null}
        {solved && onNext ? (
          <Button variant="secondary" onClick={onNext.go}>
            {lw().goOn(onNext.number)}
          </Button>
        ) : null}
      </div>
      {offerHint && !solved ? (
        <div className="lv-hint-offer">
          <p>{lw().hintOffer}</p>
          <div className="lv-chips">
            <button type="button" className="cx-chip" onClick={() => { setHints(Math.max(1, hints)); setOfferHint(false); }}>
              {lw().giveHint}
            </button>
            <button type="button" className="cx-chip" onClick={() => setOfferHint(false)}>
              {lw().notNow}
            </button>
          </div>
        </div>
      ) : null}
      {hints > 0 && !solved ? (
        <div className="lv-hint" role="note">
          <span className="cx-eyebrow">{lw().hintOf(hints)}</span>
          <p>
            <Marked text={hints === 1 ? (lw().hintAsks[hintMove?.does] ?? lw().hintAsk) : lw().hintName(moveText(hintMove))} />
          </p>
          {hints < 2 ? (
            <button type="button" className="cx-chip" onClick={() => setHints(2)}>
              {lw().anotherHint}
            </button>
          ) : null}
        </div>
      ) : null}
      {shown === "balance" ? <Balance first={typed(lines[0])} lines={lines.slice(0, standing.lastRight >= 0 ? standing.lastRight + 1 : 1).map(typed)} /> : null}
      <AnswerModes lines={lines} onLines={(texts) => setLines((before) => [...before, ...texts])} mode={sheet.mode} toKeys={toKeys}>
        <form
          className="lv-sheet-input"
          onSubmit={(event) => {
            event.preventDefault();
            write(draft);
          }}
        >
          <label>
            <span className="cx-eyebrow">{lw().lineLabel}</span>
            <input ref={input} autoFocus value={draft} onChange={(event) => setDraft(event.target.value)} autoComplete="off" spellCheck={false} inputMode="text" />
          </label>
          <Button type="submit" disabled={!draft.trim()}>
            {lw().writeLine}
          </Button>
        </form>
      </AnswerModes>
      {lines.length > 1 ? (
        <button type="button" className="cx-chip" onClick={() => setLines(lines.slice(0, -1))}>
          {lw().eraseLast}
        </button>
      ) : null}
      <div className="lv-help">
        <button type="button" className="cx-chip" aria-expanded={menu} onClick={() => setMenu(!menu)}>
          {lw().help}
        </button>
        {menu ? (
          <ul className="lv-help-menu">
            <li>
              <button type="button" disabled={hints >= 2 || solved} onClick={() => { setHints(Math.min(2, hints + 1)); setMenu(false); }}>
                <strong>{lw().oneHint}</strong> <span>{lw().oneHintNote}</span>
              </button>
            </li>
            <li>
              <button type="button" disabled={solved} onClick={() => { nextStep(); setMenu(false); }}>
                <strong>{lw().nextStep}</strong> <span>{lw().nextStepNote}</span>
              </button>
            </li>
            <li>
              <button type="button" onClick={() => { setShown("balance"); setMenu(false); }}>
                <strong>{lw().seeMoving}</strong> <span>{lw().seeMovingNote}</span>
              </button>
            </li>
            <li>
              <button type="button" onClick={() => { another(); setMenu(false); }}>
                <strong>{lw().another}</strong> <span>{lw().anotherNote}</span>
              </button>
            </li>
          </ul>
        ) : null}
      </div>
    </section>
  );
}
