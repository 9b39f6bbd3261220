// The practice screen: the next exercise for a slip, its statement, how to
// answer it, the slip's rule on request, and the ways to answer, each of
// which carries the exercise to the page it makes. In lesson mode (a theme's
// rule, `lesson` {title, exercises [{slip, exercise}], rules, reference})
// the exercises are the rule's, and the pages carry the lesson too.
import { useMemo, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { currentNotation, isComputer, words } from "../strings.js";
import { usePageList } from "../pages/list.js";
import { pageList } from "../common/shared.js";
import { lessonExercise, namedExercise, nextExercise } from "./choose.js";
import { lessonFor } from "../pages/offers.js";
import { PhotoButtons } from "../common/Photo.jsx";
import { useReaderMissing } from "../common/reader.js";
import { ExerciseStatement, Parts, slipName, slipRule } from "./Pieces.jsx";
import { isDrawn } from "./table.js";
import { SceneBeside, courseOfTheme, sceneOfCourse } from "../scenes/SceneBeside.jsx";

// How an exercise is answered, as the card says it.
export function wayOf(exercise) {
  if (!exercise) return "written";
  if (exercise.kind === "point") return "point";
  if (exercise.kind === "graph" || exercise.kind === "parabola") return exercise.kind;
  if (exercise.drawn) return "drawn";
  if (exercise.kind === "vertex") return "vertex";
  return "written";
}

export function Practice({ route, nav, lesson = null }) {
  const w = words.practiceWords;
  const { pages, loading } = usePageList(pageList);
  const notation = useMemo(() => currentNotation(), []);
  const [ruleOpen, setRuleOpen] = useState(false);
  const readerMissing = useReaderMissing();
  // Chosen once the pages are known (and not being loaded again: the page
  // just written for the last exercise may not be in the list yet), and kept
  // while the screen is open: the page a learner writes for it must not move
  // the card on.
  const [chosen, setChosen] = useState(null);
  const known = Boolean(pages) && !loading;
  // A rule's exercise follows the pages as they arrive: it is the first
  // without a done page, whenever the list catches up with the last one.
  // An exercise named by the route (the same one tried again, or the next of
  // its set) is that one, whatever the pages.
  const named = lesson || !route.exercise ? null : namedExercise(route.slip, route.exercise);
  const next = lesson ? (pages ? lessonExercise(lesson.exercises, pages) : null) : named ?? chosen ?? (known ? nextExercise(route.slip, pages) : null);
  if (!lesson && !named && known && !chosen && next) setChosen(next);

  // The ways to answer wait for whether a reader is set up, which decides the
  // first of them.
  if ((lesson ? !pages : !named && !chosen && !known) || readerMissing === null) {
    return (
      <main className="cx-screen cx-center" aria-busy="true">
        <div className="cx-spinner" aria-hidden="true" />
        <p className="cx-quiet">{w.choosing}</p>
      </main>
    );
  }
  if (!next) {
    return (
      <main className="cx-screen cx-center">
        <p>{words.shellWords.notHere}</p>
        <Button onClick={() => nav.home()}>{words.shellWords.goHome}</Button>
      </main>
    );
  }

  const { exercise, index, count } = next;
  const practice = { slip: exercise.slip, exercise: exercise.id };
  const rule = ruleOpen ? slipRule(exercise.slip) : null;
  const carried = lesson ? { lesson: lesson.reference } : {};
  const write = (way) => nav.go({ screen: "write", ...(way ? { way } : {}), practice, ...carried });
  const learn = lesson ? null : lessonFor(exercise.slip);
  // A scene of the course the exercise belongs to, beside it.
  const scene = sceneOfCourse(courseOfTheme(lesson ? lesson.reference?.theme : learn?.theme));
  return (
    <main className="cx-screen cx-practice">
      <button type="button" className="cx-back" onClick={() => nav.back()}>
        {words.shellWords.back}
      </button>
      <header className="cx-head">
        <div>
          <div className="cx-eyebrow">{w.position(index + 1, count)}</div>
          <h1>{lesson ? w.lessonTitle(lesson.title) : w.title(slipName(exercise.slip))}</h1>
          <div className="cx-practice-marks" role="img" aria-label={w.position(index + 1, count)}>
            {Array.from({ length: count }, (_, k) => (
              <span key={k} className={k <= index ? "cx-practice-mark cx-filled" : "cx-practice-mark"} />
            ))}
          </div>
        </div>
      </header>

      <section className="cx-card cx-practice-card" aria-label={w.exercise}>
        <ExerciseStatement exercise={exercise} notation={notation} />
        <p className="cx-quiet">{(readerMissing ? w.typedWay[wayOf(exercise)] : null) ?? w.way[wayOf(exercise)]}</p>
        <div className="cx-actions">
          <Button variant="ghost" aria-expanded={ruleOpen} onClick={() => setRuleOpen(!ruleOpen)}>
            {ruleOpen ? w.hideRule : w.remindRule}
          </Button>
          {learn ? (
            <Button variant="ghost" onClick={() => nav.go({ screen: learn.screen ?? "theme", theme: learn.theme, ...(learn.lesson ? { lesson: learn.lesson } : {}) })}>
              {words.explainWords.learnRule}
            </Button>
          ) : null}
        </div>
        {rule ? (
          <p className="cx-practice-rule">
            <Parts parts={rule} />
          </p>
        ) : null}
      </section>

      <div className="cx-actions cx-practice-ways">
        {isDrawn(exercise) ? (
          <>
            <Button onClick={() => write("hand")}>{exercise.kind === "point" ? w.markOnAxes : w.drawOnAxes}</Button>
            <Button variant="secondary" onClick={() => write(null)}>
              {w.byKeyboard}
            </Button>
          </>
        ) : readerMissing ? (
          // Without a reader a photograph or a handwritten line stays unread:
          // the keyboard leads, and the card says why before anything is
          // written.
          <>
            <p className="cx-quiet cx-reader-missing" role="note">
              {words.writeWords.noReaderYet(words.copyWords.device)}
            </p>
            <Button onClick={() => write(null)}>{w.byKeyboard}</Button>
            <Button variant="secondary" onClick={() => write("hand")}>
              {w.byHand}
            </Button>
            <PhotoButtons route={route} practice={practice} lesson={carried.lesson ?? null} variant="secondary" label={w.photograph()} />
          </>
        ) : (
          <>
            <PhotoButtons route={route} practice={practice} lesson={carried.lesson ?? null} variant="default" label={w.photograph()} />
            <Button variant="secondary" onClick={() => write("hand")}>
              {w.byHand}
            </Button>
            <Button variant="secondary" onClick={() => write(null)}>
              {w.byKeyboard}
            </Button>
            {!isComputer() ? (
              <PhotoButtons route={route} practice={practice} lesson={carried.lesson ?? null} variant="ghost" label={w.choosePhoto} camera={false} />
            ) : null}
          </>
        )}
      </div>
      <SceneBeside scene={scene} nav={nav} heading={words.sceneWords.aboutThis} />
      <p className="cx-quiet cx-footer">{lesson ? (lesson.rules ? w.from.rules : w.from.theme) : route.from === "page" ? w.from.page : w.from.list}</p>
    </main>
  );
}
