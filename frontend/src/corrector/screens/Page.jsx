// The page screen: one page of the learner with its marking, or, for a
// photograph not yet marked, its reading in progress or why it was not read.
import { useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { copyWords, currentNotation, listed, notationFor, toLatex, words } from "../strings.js";
import { correctable } from "../pages/correct.js";
import { createPageLoader, REVEAL_MS } from "../pages/load.js";
import {
  exerciseNames,
  headCount,
  lineNotes,
  lineStatus,
  noteChip,
  numberLines,
  pageHeading,
  readingTag,
  shownExercises,
  stripCount,
  stripMarks,
} from "../pages/marking.js";
import { invoke, notebookCommand, pageList } from "../shell/shared.js";
import { readJson } from "../shell/storage.js";
import { PracticeOffer } from "../practice/Pieces.jsx";
import { practiceReference } from "../practice/table.js";
import { SheetPane } from "./SheetPane.jsx";

const reducedMotion = () => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The practice and lesson records a page was made for, as `mark_page` takes them.
function pageRecords(notebookId) {
  const out = {};
  const practice = readJson("lumaro-practice-pages")?.[notebookId];
  // The whole reference of the exercise, as the page made for it carries it.
  if (practice && typeof practice === "object") out.practice = practiceReference(practice) ?? practice;
  const lesson = readJson("lumaro-lesson-pages")?.[notebookId];
  if (typeof lesson === "string") out.lesson = { theme: lesson, part: "discover" };
  else if (lesson && typeof lesson === "object") out.lesson = lesson;
  return out;
}

// A note: plain words, or the parts of a slip message (words and mathematics).
function Note({ note }) {
  if (Array.isArray(note)) {
    return note.map((part, index) => (part.math !== undefined ? <MathText key={index} latex={part.math} /> : <span key={index}>{part.text}</span>));
  }
  return note;
}

function slipFact(mark) {
  const kind = mark?.slip?.kind;
  if (!kind || !Object.prototype.hasOwnProperty.call(words.slips, kind)) return null;
  try {
    return words.slips[kind].fact?.(mark.slip.values ?? {}) ?? null;
  } catch {
    return null;
  }
}

function StatusStrip({ statuses }) {
  const w = words.pageWords;
  const marks = stripMarks(statuses);
  if (marks.length === 0) return null;
  return (
    <div className="cx-page-strip">
      <span className="cx-strip" role="img" aria-label={w.stripLabel}>
        {marks.map((mark, index) => (
          <span key={index} className={`cx-strip-mark cx-tone-${mark.status}`} data-length={mark.length}>
            {mark.length > 1 ? <span className="cx-strip-run">{mark.length}</span> : null}
          </span>
        ))}
      </span>
      <span className="cx-quiet cx-strip-count">{stripCount(statuses, w)}</span>
    </div>
  );
}

function ExerciseLines({ exercise, numbers, name, shownCount, showHead, notation, onPencil }) {
  const w = words.pageWords;
  const lines = exercise.lines;
  const statuses = lines.map((line) => lineStatus(line?.mark));
  const notes = lineNotes(exercise, numbers, w, slipFact);
  return (
    <section className="cx-exercise" aria-label={w.exercise(name)}>
      {showHead ? (
        <header className="cx-exercise-head">
          <h3>{w.exercise(name)}</h3>
          <span className="cx-quiet">{headCount(statuses, w)}</span>
        </header>
      ) : null}
      <ol className="cx-lines">
        {lines.slice(0, shownCount).map((line, index) => {
          const status = statuses[index];
          const tag = readingTag(line, w);
          const chip = noteChip(line, index, numbers, w);
          const read = typeof line?.mark?.reading === "string" && line.mark.reading.replace(/·/g, "") !== String(line.text ?? "").replace(/·/g, "");
          return (
            <li key={index} className={`cx-line cx-tone-${status}`}>
              <span className="cx-line-number" aria-label={words.writeWords.lineLabel(numbers[index])}>
                {numbers[index]}
              </span>
              <MathText className="cx-line-math" latex={toLatex(String(line?.text ?? ""), notation)} />
              <span className={`cx-line-mark cx-tone-${status}`}>
                {words.stateWords.marks[status]}
                {onPencil && correctable(line) ? (
                  <button type="button" className="cx-pencil" aria-label={w.pencil(numbers[index])} title={w.pencil(numbers[index])} onClick={() => onPencil(index)}>
                    ✎
                  </button>
                ) : null}
              </span>
              {notes[index] || tag || chip || read ? (
                <span className="cx-line-note">
                  {chip ? <span className="cx-chip">{chip}</span> : null}
                  {notes[index] ? <Note note={notes[index]} /> : null}
                  {read ? <span className="cx-quiet"> {w.readAs(line.mark.reading)}</span> : null}
                  {tag ? <span className="cx-tag">{tag}</span> : null}
                </span>
              ) : null}
            </li>
          );
        })}
      </ol>
    </section>
  );
}

export function MarkedPage({ marking, shown = Infinity, onCorrect = null }) {
  const [fixing, setFixing] = useState(false);
  const w = words.pageWords;
  const key = typeof marking?.notation === "string" ? marking.notation : marking?.notation?.key;
  const notation = key ? notationFor(key) : currentNotation();
  const numbers = useMemo(() => numberLines(marking), [marking]);
  const names = useMemo(() => exerciseNames(marking, w), [marking, w]);
  const head = useMemo(() => pageHeading(marking, w, listed), [marking, w]);
  const exercises = shownExercises(marking);
  const verdictAt = Number.isInteger(marking?.verdict?.exercise) ? marking.verdict.exercise : exercises[0]?.index ?? 0;
  const verdictLines = marking?.exercises?.[verdictAt]?.lines ?? [];
  let left = shown;
  return (
    <article className="cx-page-paper">
      <p className="cx-eyebrow">{head.eyebrow}</p>
      <h2 className="cx-page-title">
        {head.tick ? (
          <span className="cx-tick cx-tone-right" aria-hidden="true">
            ✓{" "}
          </span>
        ) : null}
        {head.title}
      </h2>
      {head.note ? <p className="cx-lead">{head.note}</p> : null}
      {head.unchecked ? <p className="cx-quiet">{head.unchecked}</p> : null}
      <StatusStrip statuses={verdictLines.map((line) => lineStatus(line?.mark))} />
      {onCorrect && exercises.some(({ exercise }) => exercise.lines.some(correctable)) ? (
        <div className="cx-actions">
          {fixing ? <p className="cx-quiet">{w.fixHint()}</p> : null}
          <Button onClick={() => setFixing(!fixing)}>{fixing ? w.fixDone : w.fixRead}</Button>
        </div>
      ) : null}
      {exercises.length > 0 ? (
        <section className="cx-by-line">
          <h3>
            {w.byLine} <span className="cx-quiet">{w.byLineNote}</span>
          </h3>
          {exercises.map(({ exercise, index }) => {
            const count = Math.max(0, Math.min(exercise.lines.length, left));
            left -= count;
            return (
              <ExerciseLines
                key={index}
                exercise={exercise}
                numbers={numbers[index]}
                name={names[index]}
                shownCount={count}
                showHead={exercises.length > 1}
                notation={notation}
                onPencil={fixing ? (line) => onCorrect(index, line) : null}
              />
            );
          })}
        </section>
      ) : null}
    </article>
  );
}

function Unread({ state, onRead }) {
  const w = words.pageWords;
  const note = (w.unread[state.reason] ?? w.unread.network)(copyWords.device);
  return (
    <section className="cx-page-paper">
      <p className="cx-eyebrow">{w.unreadEyebrow}</p>
      <h2 className="cx-page-title">{w.unreadTitle}</h2>
      {state.photo?.preview ? <img className="cx-page-photo" src={state.photo.preview} alt={w.photoLabel} /> : null}
      {note.map((text, index) => (
        <p key={index} className={index === 0 ? "cx-lead" : "cx-quiet"}>
          {text}
        </p>
      ))}
      <Button onClick={onRead}>{state.reason === "never" ? w.readPage : w.tryAgain}</Button>
    </section>
  );
}

const countLines = (marking) => shownExercises(marking).reduce((sum, { exercise }) => sum + exercise.lines.length, 0);

// The page body: loads the page and shows it in whatever state it is.
export function PagePane({ notebookId, justPhotographed = false, onState, nav = null, sheet = false }) {
  const [state, setState] = useState({ state: "loading" });
  const loader = useMemo(
    () =>
      createPageLoader(
        {
          invoke,
          command: (name, id, payload) => notebookCommand(name, id, payload),
          wait,
          records: pageRecords,
          marked: () => pageList.reload(),
        },
        (next) => setState(next),
      ),
    [],
  );
  useEffect(() => {
    setState({ state: "loading" });
    loader.load(notebookId, { mode: "if-never", justPhotographed });
    return () => loader.drop();
  }, [loader, notebookId, justPhotographed]);
  useEffect(() => onState?.(state), [state, onState]);

  // The marking appears one line at a time, unless motion is to be kept down.
  const showing = state.state === "showing";
  useEffect(() => {
    if (!showing) return undefined;
    const total = countLines(state.marking);
    if (reducedMotion() || state.shown >= total) {
      setState({ state: "marked", marking: state.marking, photo: state.photo });
      return undefined;
    }
    const timer = setTimeout(() => setState((now) => (now === state ? { ...state, shown: state.shown + 1 } : now)), REVEAL_MS);
    return () => clearTimeout(timer);
  }, [showing, state]);

  const w = words.pageWords;
  if (state.state === "loading") return <p className="cx-quiet">{w.loading}</p>;
  if (state.state === "missing") return <p className="cx-lead">{w.missing}</p>;
  if (state.state === "reading") {
    return (
      <section className="cx-page-paper" aria-busy="true">
        {state.photo?.preview ? <img className="cx-page-photo" src={state.photo.preview} alt={w.photoLabel} /> : null}
        <div className="cx-spinner" aria-hidden="true" />
        <p className="cx-lead">{state.phase === "marking" ? w.marking : w.reading}</p>
      </section>
    );
  }
  if (state.state === "unread") return <Unread state={state} onRead={() => loader.load(notebookId, { mode: "always" })} />;
  // On the wide layout a written page is its lined sheet.
  if (sheet && state.state === "marked" && !state.photo) return <SheetPane key={notebookId} notebookId={notebookId} marking={state.marking} nav={nav} />;
  const onCorrect = nav ? (exercise, line) => nav.go({ screen: "line", notebookId, exercise, line }) : null;
  return (
    <>
      <MarkedPage marking={state.marking} shown={state.state === "showing" ? state.shown : Infinity} onCorrect={onCorrect} />
      {state.state === "marked" ? <PracticeOffer marking={state.marking} nav={nav} /> : null}
    </>
  );
}

export function PageScreen({ route, nav }) {
  const current = useRef({ state: "loading" });
  const [reading, setReading] = useState(false);
  const onState = useMemo(
    () => (state) => {
      current.current = state;
      setReading(state.state === "reading");
    },
    [],
  );
  const back = () => {
    const state = current.current;
    const attempt = state.state === "reading" ? state.attempt : null;
    if (attempt && (attempt.status === "queued" || attempt.status === "pending")) {
      invoke("cancel_page_extraction", { notebookId: route.notebookId, jobId: attempt.id }).catch(() => {});
    }
    if (state.state === "reading") nav.home();
    else nav.back();
  };
  return (
    <main className="cx-screen">
      <button type="button" className="cx-back" onClick={back}>
        {reading ? words.pageWords.cancelBack : words.shellWords.back}
      </button>
      {route.notebookId ? (
        <PagePane notebookId={route.notebookId} justPhotographed={route.screen === "photo"} onState={onState} nav={nav} />
      ) : (
        <p className="cx-lead">{words.pageWords.missing}</p>
      )}
    </main>
  );
}
