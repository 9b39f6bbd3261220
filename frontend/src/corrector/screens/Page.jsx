// The page screen: one page of the learner with its marking, or, for a
// photograph not yet marked, its reading in progress or why it was not read.
import { useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { copyWords, listed, megabytes, slips, toLatex, words } from "../strings.js";
import { inNotation } from "../words/parts.js";
import { correctable } from "../pages/correct.js";
import { explainable, steppable } from "../pages/explain.js";
import { nextThemeFor } from "../pages/offers.js";
import { asides, connectors } from "../pages/threads.js";
import { createPageLoader, REVEAL_MS } from "../pages/load.js";
import {
  exerciseNames,
  headCount,
  lineNotes,
  lineStatus,
  noteChip,
  drawnText,
  numberLines,
  pageHeading,
  pageNotation,
  readingShown,
  readingTag,
  shownExercises,
  stripCount,
  stripMarks,
} from "../pages/marking.js";
import { debuggingPages, keptNote, noteReadIn } from "../common/keeping.js";
import { invoke, notebookCommand, pageList } from "../common/shared.js";
import { readJson } from "../common/storage.js";
import { PracticeNext, PracticeOffer } from "../practice/Pieces.jsx";
import { practiceReference } from "../practice/table.js";
import { PageHead, PageMenu } from "./PageHead.jsx";
import { SheetPane } from "./SheetPane.jsx";
import { WhyCard } from "./WhyCard.jsx";
import { keepLearningHelp, learningHelpOn } from "./learningHelp.js";
import { PagePhoto, PhotoButtons, ringsOf } from "../common/Photo.jsx";

export { learningHelpOn };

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

// The fact of a line's slip, its details shown in the page's notation row.
function slipFact(mark, notation) {
  const kind = mark?.slip?.kind;
  if (!kind || !Object.prototype.hasOwnProperty.call(words.slips, kind)) return null;
  try {
    return inNotation(notation, () => words.slips[kind].fact?.(mark.slip.values ?? {})) ?? null;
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

function ExerciseLines({ exercise, numbers, name, shownCount, showHead, notation, onPencil, help, onExplain, onSteps }) {
  const w = words.pageWords;
  const m = words.pageMenuWords;
  const lines = exercise.lines;
  const statuses = lines.map((line) => lineStatus(line?.mark));
  const notes = lineNotes(exercise, numbers, w, (mark) => slipFact(mark, notation), notation);
  const joins = connectors(lines);
  const aside = asides(lines);
  const asideAt = (index) => aside.find(([from, to]) => index >= from && index <= to) ?? null;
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
          const read = readingShown(line, notation);
          const move = help && (status === "right" || status === "carried") && typeof line?.mark?.rule === "string" ? m.moves[line.mark.rule] ?? null : null;
          const explains = help && onExplain && explainable(line);
          const steps = help && onSteps && steppable(line);
          const run = asideAt(index);
          return (
            <li
              key={index}
              className={`cx-line cx-tone-${status}${joins[index] ? ` cx-join-${joins[index]}` : ""}${run ? " cx-aside" : ""}`}
              data-join={joins[index] ?? undefined}
            >
              {run && run[0] === index ? <span className="cx-aside-name">{m.aside}</span> : null}
              <span className="cx-line-number" aria-label={words.writeWords.lineLabel(numbers[index])}>
                {numbers[index]}
              </span>
              <MathText className="cx-line-math" latex={toLatex(drawnText(line), notation)} />
              <span className={`cx-line-mark cx-tone-${status}`}>
                {words.stateWords.marks[status]}
                {onPencil && correctable(line) ? (
                  <button type="button" className="cx-pencil" aria-label={w.pencil(numbers[index])} title={w.pencil(numbers[index])} onClick={() => onPencil(index)}>
                    ✎
                  </button>
                ) : null}
              </span>
              {notes[index] || tag || chip || read || move ? (
                <span className="cx-line-note">
                  {chip ? <span className="cx-chip">{chip}</span> : null}
                  {notes[index] ? <Note note={notes[index]} /> : null}
                  {move ? <span className="cx-move"> {move}</span> : null}
                  {read ? <span className="cx-quiet"> {w.readAs(read)}</span> : null}
                  {tag ? <span className="cx-tag">{tag}</span> : null}
                </span>
              ) : null}
              {explains || steps ? (
                <span className="cx-line-open">
                  {explains ? (
                    <button type="button" className="cx-link" onClick={() => onExplain(index)}>
                      {words.explainWords.open}
                    </button>
                  ) : null}
                  {steps ? (
                    <button type="button" className="cx-link" onClick={() => onSteps(index)}>
                      {words.stepWords.open}
                    </button>
                  ) : null}
                </span>
              ) : null}
            </li>
          );
        })}
      </ol>
    </section>
  );
}

// The foot of a marked page: where to go next.
function PageFoot({ marking, notebookId, nav, narrow, photographed, bytes }) {
  const m = words.pageMenuWords;
  const lesson = marking?.lesson ?? readJson("lumaro-lesson-pages")?.[notebookId] ?? null;
  const theme = typeof lesson === "string" ? lesson : lesson?.theme ?? null;
  const clean = ["clean", "clean_in_part", "result_holds", "answer_holds"].includes(marking?.verdict?.code);
  const next = clean ? nextThemeFor(marking) : null;
  const kept = keptNote(notebookId);
  const items = [];
  if (theme) {
    items.push(
      <Button key="idea" variant="secondary" onClick={() => nav.go({ screen: "discover", theme, ...(lesson?.lesson ? { lesson: lesson.lesson } : {}) })}>
        {m.seeIdea}
      </Button>,
    );
  }
  if (next?.route && next?.label) {
    items.push(
      <Button key="next" variant="secondary" onClick={() => nav.go(next.route)}>
        {next.label}
      </Button>,
    );
  }
  if (!photographed && narrow) {
    items.push(
      <Button key="write" variant="secondary" onClick={() => nav.go({ screen: "write", notebookId })}>
        {m.goOnWriting}
      </Button>,
    );
  }
  if (photographed && clean) items.push(<PhotoButtons key="photo" route={{ screen: "page" }} variant="secondary" label={m.photographOther} />);
  const photos = kept?.photos === true ? m.inPhotos : kept?.photos === false ? m.notInPhotos : null;
  const debug = debuggingPages()
    ? [
        typeof kept?.seconds === "number" ? m.keptIn(kept.seconds) : null,
        typeof kept?.readIn === "number" ? m.readIn(kept.readIn) : null,
        typeof bytes === "number" && bytes > 0 ? m.bytes(megabytes(bytes)) : null,
      ].filter(Boolean)
    : [];
  if (items.length === 0 && !photos && debug.length === 0) return null;
  return (
    <footer className="cx-page-foot">
      {items.length > 0 ? <div className="cx-actions">{items}</div> : null}
      {photos ? <p className="cx-quiet">{photos}</p> : null}
      {debug.length > 0 ? <p className="cx-quiet cx-debug">{debug.join(" ")}</p> : null}
    </footer>
  );
}

export function MarkedPage({ marking, shown = Infinity, onCorrect = null, notebookId = null, nav = null, photo = null, narrow = true }) {
  const [fixing, setFixing] = useState(false);
  const [help, setHelp] = useState(learningHelpOn);
  const w = words.pageWords;
  const notation = pageNotation(marking);
  const numbers = useMemo(() => numberLines(marking), [marking]);
  const names = useMemo(() => exerciseNames(marking, w), [marking, w]);
  const head = useMemo(() => pageHeading(marking, w, listed), [marking, w]);
  const rings = useMemo(() => ringsOf(marking), [marking]);
  const exercises = shownExercises(marking);
  const verdictAt = Number.isInteger(marking?.verdict?.exercise) ? marking.verdict.exercise : exercises[0]?.index ?? 0;
  const verdictLines = marking?.exercises?.[verdictAt]?.lines ?? [];
  const photographed = Boolean(marking?.pageVersionId);
  const image = marking?.image?.assetId ? marking.image : photo?.preview?.id ? { assetId: photo.preview.id, width: photo.preview.width, height: photo.preview.height } : null;
  let left = shown;
  const turnHelp = () => {
    keepLearningHelp(!help);
    setHelp(!help);
  };
  return (
    <article className="cx-page-paper">
      <PageHead
        head={head}
        menu={
          nav && notebookId ? (
            <PageMenu marking={marking} notebookId={notebookId} nav={nav} help={help} onHelp={turnHelp} onFix={() => setFixing(true)} photographed={photographed} />
          ) : null
        }
      />
      {head.unchecked ? <p className="cx-quiet">{head.unchecked}</p> : null}
      <StatusStrip statuses={verdictLines.map((line) => lineStatus(line?.mark))} />
      {!narrow && nav && notebookId ? <WhyCard marking={marking} notebookId={notebookId} nav={nav} /> : null}
      {image && notebookId ? (
        <PagePhoto notebookId={notebookId} image={image} rings={rings} shown={shown} onWhole={nav ? () => nav.go({ screen: "photo", notebookId }) : null} />
      ) : null}
      {onCorrect && fixing ? (
        <div className="cx-actions">
          <p className="cx-quiet">{w.fixHint()}</p>
          <Button onClick={() => setFixing(false)}>{w.fixDone}</Button>
        </div>
      ) : null}
      {onCorrect && !nav && exercises.some(({ exercise }) => exercise.lines.some(correctable)) && !fixing ? (
        <div className="cx-actions">
          <Button onClick={() => setFixing(true)}>{w.fixRead}</Button>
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
                onPencil={fixing && onCorrect ? (line) => onCorrect(index, line) : null}
                help={help}
                onExplain={nav ? (line) => nav.go({ screen: "explanation", notebookId, exercise: index, line, fromPage: true }) : null}
                onSteps={nav ? (line) => nav.go({ screen: "step", notebookId, exercise: index, line }) : null}
              />
            );
          })}
        </section>
      ) : null}
      {nav && notebookId && shown === Infinity ? <PageFoot marking={marking} notebookId={notebookId} nav={nav} narrow={narrow} photographed={photographed} bytes={photo?.retainedBytes} /> : null}
    </article>
  );
}

function Unread({ state, notebookId, onRead, nav }) {
  const w = words.pageWords;
  const p = words.photoWords;
  const note = (w.unread[state.reason] ?? w.unread.network)(copyWords.device);
  const image = state.photo?.preview?.id ? { assetId: state.photo.preview.id, width: state.photo.preview.width, height: state.photo.preview.height } : null;
  return (
    <section className="cx-page-paper">
      <p className="cx-eyebrow">{w.unreadEyebrow}</p>
      <h2 className="cx-page-title">{w.unreadTitle}</h2>
      {/* Why the page is unread and what can be done come first: under the
          photograph they fell below a small window's foot. */}
      {note.map((text, index) => (
        <p key={index} className={index === 0 ? "cx-lead" : "cx-quiet"}>
          {text}
        </p>
      ))}
      {state.reason === "key" ? <p className="cx-quiet">{p.writeInsteadNote}</p> : null}
      <div className="cx-actions">
        {/* Without a reader set up, reading again cannot run. */}
        {state.reason === "key" ? null : <Button onClick={onRead}>{state.reason === "never" ? w.readPage : w.tryAgain}</Button>}
        {state.reason === "key" && nav ? (
          <Button variant="secondary" onClick={() => nav.go({ screen: "write" })}>
            {p.writeInstead}
          </Button>
        ) : null}
        <PhotoButtons route={{ screen: "page" }} variant="ghost" label={w.photographAgain} />
      </div>
      {image ? <PagePhoto notebookId={notebookId} image={image} /> : null}
    </section>
  );
}

const countLines = (marking) => shownExercises(marking).reduce((sum, { exercise }) => sum + exercise.lines.length, 0);

// The page body: loads the page and shows it in whatever state it is.
export function PagePane({ notebookId, justPhotographed = false, onState, nav = null, narrow = true, sheet = false }) {
  // Read once: the route turning from "reading" to "page" loads nothing again.
  const photographedNow = useRef(justPhotographed);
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
    loader.load(notebookId, { mode: "if-never", justPhotographed: photographedNow.current });
    return () => loader.drop();
  }, [loader, notebookId]);
  // Once the new photograph is marked and shown, the place is the page
  // itself: opening it again shows the marking instead of marking it anew.
  useEffect(() => {
    if (state.state === "marked" && photographedNow.current && nav) {
      photographedNow.current = false;
      nav.go({ screen: "page", notebookId }, true);
    }
  }, [state, nav, notebookId]);
  useEffect(() => onState?.(state), [state, onState]);
  // How long reading and marking took, for the debugging line.
  const readingSince = useRef(null);
  useEffect(() => {
    if (state.state === "reading" && readingSince.current === null) readingSince.current = Date.now();
    if (state.state === "showing" && readingSince.current !== null) {
      noteReadIn(notebookId, Math.round((Date.now() - readingSince.current) / 100) / 10);
      readingSince.current = null;
    }
  }, [state, notebookId]);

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
    const preview = state.photo?.preview;
    return (
      <section className="cx-page-paper" aria-busy="true">
        {preview?.id ? <PagePhoto notebookId={notebookId} image={{ assetId: preview.id, width: preview.width, height: preview.height }} /> : null}
        <div className="cx-spinner" aria-hidden="true" />
        <p className="cx-lead">{state.phase === "marking" ? w.marking : w.reading}</p>
      </section>
    );
  }
  if (state.state === "unread") return <Unread state={state} notebookId={notebookId} nav={nav} onRead={() => loader.load(notebookId, { mode: "always" })} />;
  // On the wide layout a written page is its lined sheet.
  if (sheet && state.state === "marked" && !state.photo) return <SheetPane key={notebookId} notebookId={notebookId} marking={state.marking} nav={nav} />;
  const onCorrect = nav ? (exercise, line) => nav.go({ screen: "line", notebookId, exercise, line }) : null;
  return (
    <>
      <MarkedPage
        marking={state.marking}
        shown={state.state === "showing" ? state.shown : Infinity}
        onCorrect={onCorrect}
        notebookId={notebookId}
        nav={nav}
        photo={state.photo}
        narrow={narrow}
      />
      {state.state === "marked" ? <PracticeOffer marking={state.marking} nav={nav} /> : null}
      {state.state === "marked" ? <PracticeNext marking={state.marking} practice={state.marking?.practice} nav={nav} /> : null}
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
        <PagePane notebookId={route.notebookId} justPhotographed={route.screen === "reading"} onState={onState} nav={nav} />
      ) : (
        <p className="cx-lead">{words.pageWords.missing}</p>
      )}
    </main>
  );
}
