// The two ways into a rule, "Descobrir" (a problem tried first, the idea
// shown once the learner tried it) and "Passo a passo" (the idea, the rule
// and a worked example), and the rule's exercises: the practice screen in
// lesson mode. Pages written or photographed from here carry the lesson.
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { isComputer, ruleToRemember, words } from "../strings.js";
import { Parts } from "../practice/Pieces.jsx";
import { Practice } from "../practice/Practice.jsx";
import { PhotoButtons } from "../common/Photo.jsx";
import { lessonRoute } from "./Learn.jsx";
import { CheckSentence, domainName, ExampleDrawing, Maths, Paragraphs, placeOf, useProgress } from "./Pieces.jsx";
import { doneElsewhere, lessonExercises, lessonTried, skipAhead, wayIn } from "../practice/progress.js";
import { lessonOf, themeNamed } from "../common/table.js";

// The reference a page started here carries.
export const lessonReference = (theme, lesson) => ({ theme: theme.id, lesson: lesson.id, part: "discover" });

// The theme and lesson a route names (an unknown lesson is the first);
// a theme this language does not show sends the learner to "learn".
function useLesson(route, nav) {
  const theme = themeNamed(route.theme);
  useEffect(() => {
    if (!theme) nav.go({ screen: "learn" }, true);
  }, [theme, nav]);
  return theme ? { theme, lesson: lessonOf(theme, route.lesson) } : null;
}

function Elsewhere({ theme, lesson, done, nav }) {
  const w = words.themeWords;
  const other = doneElsewhere(theme, lesson, done);
  if (!other) return null;
  const { course, path, themes } = placeOf(theme);
  const ahead = skipAhead(theme, lesson, themes);
  return (
    <aside className="cx-card cx-elsewhere">
      <p>{other.sameCourse ? w.elsewherePath : w.elsewhereCourse(domainName(other.course))}</p>
      {ahead ? (
        <div className="cx-actions">
          <Button variant="secondary" onClick={() => nav.go(lessonRoute(wayIn(course, path), ahead.theme, ahead.lesson))}>
            {w.skip}
          </Button>
        </div>
      ) : null}
    </aside>
  );
}

function Frame({ inPane, className, nav, children }) {
  return (
    <main className={`cx-screen cx-lesson ${className}${inPane ? " cx-in-pane" : ""}`}>
      {!inPane ? (
        <button type="button" className="cx-back" onClick={() => nav.back()}>
          {words.shellWords.back}
        </button>
      ) : null}
      {children}
    </main>
  );
}

export function DiscoverScreen({ route, nav, inPane = false }) {
  const w = words.themeWords;
  const named = useLesson(route, nav);
  const { pages, done } = useProgress();
  const [hint, setHint] = useState(false);
  if (!named) return <main className="cx-screen" />;
  const { theme, lesson } = named;
  const d = lesson.discover;
  const tried = lessonTried(theme, lesson, pages ?? []);
  const lessonRef = lessonReference(theme, lesson);
  const count = lessonExercises(lesson).length;
  const write = (way) => nav.go({ screen: "write", ...(way ? { way } : {}), lesson: lessonRef });
  return (
    <Frame inPane={inPane} className="cx-discover" nav={nav}>
      <header className="cx-head">
        <div>
          <div className="cx-eyebrow">{w.discoverEyebrow(theme.title)}</div>
          <h1>{w.tryFirst}</h1>
        </div>
      </header>
      <Elsewhere theme={theme} lesson={lesson} done={done} nav={nav} />
      <section className="cx-card cx-problem">
        <Paragraphs paragraphs={d.problem} />
        <ul className="cx-candidates" aria-label={w.candidates}>
          {d.lines.map((entry) => (
            <li key={entry.label}>
              <span className="cx-candidate-label">{entry.label}</span>
              <Maths math={entry.gives ? `${entry.line}=${entry.gives}` : entry.line} />
            </li>
          ))}
        </ul>
        <p className="cx-lead">{d.ask}</p>
      </section>
      {hint ? (
        <section className="cx-card cx-hint" aria-label={w.hint}>
          <p>{d.hint}</p>
        </section>
      ) : null}
      <section className="cx-card cx-idea" aria-labelledby="cx-idea">
        <h2 id="cx-idea">{w.idea}</h2>
        {tried ? <Paragraphs paragraphs={d.idea} /> : <p className="cx-quiet">{w.ideaClosed}</p>}
      </section>
      <div className="cx-actions cx-lesson-actions">
        {tried ? (
          <Button onClick={() => nav.go(lessonRoute("exercise", theme, lesson))}>{w.nowYou(count)}</Button>
        ) : (
          <>
            <PhotoButtons route={route} lesson={lessonRef} variant="default" label={w.photographTry()} />
            <Button variant="secondary" onClick={() => write("hand")}>
              {w.byHand}
            </Button>
            <Button variant="secondary" onClick={() => write(null)}>
              {w.byKeyboard}
            </Button>
            {!isComputer() ? <PhotoButtons route={route} lesson={lessonRef} variant="ghost" label={w.choosePhoto} camera={false} /> : null}
          </>
        )}
        {!hint && !tried ? (
          <Button variant="ghost" onClick={() => setHint(true)}>
            {w.needHint}
          </Button>
        ) : null}
        <Button variant="ghost" onClick={() => nav.go(lessonRoute("steps", theme, lesson), true)}>
          {w.toSteps}
        </Button>
      </div>
    </Frame>
  );
}

function ruleParts(lesson) {
  const rule = lesson.steps.rule;
  if (Array.isArray(rule)) return null;
  try {
    return ruleToRemember(rule);
  } catch {
    return null;
  }
}

export function StepsScreen({ route, nav, inPane = false }) {
  const w = words.themeWords;
  const named = useLesson(route, nav);
  const { done } = useProgress();
  if (!named) return <main className="cx-screen" />;
  const { theme, lesson } = named;
  const s = lesson.steps;
  const rule = ruleParts(lesson);
  const count = lessonExercises(lesson).length;
  return (
    <Frame inPane={inPane} className="cx-lesson-steps" nav={nav}>
      <header className="cx-head">
        <div>
          <div className="cx-eyebrow">{w.stepsEyebrow(theme.title)}</div>
          <h1>{s.title}</h1>
        </div>
      </header>
      <Elsewhere theme={theme} lesson={lesson} done={done} nav={nav} />
      <section className="cx-card" aria-labelledby="cx-step-idea">
        <h2 id="cx-step-idea">{w.stepIdea}</h2>
        <Paragraphs paragraphs={s.idea} />
      </section>
      <section className="cx-card" aria-labelledby="cx-step-rule">
        <h2 id="cx-step-rule">{w.stepRule}</h2>
        {rule ? (
          <p>
            <Parts parts={rule} />
          </p>
        ) : (
          <Paragraphs paragraphs={Array.isArray(s.rule) ? s.rule : []} />
        )}
      </section>
      <section className="cx-card" aria-labelledby="cx-step-example">
        <h2 id="cx-step-example">{w.stepExample}</h2>
        <p className="cx-quiet">{w.exampleNote}</p>
        <ol className="cx-example">
          {s.example.map((entry, index) =>
            typeof entry.line === "string" ? (
              <li key={index} className="cx-example-line">
                <Maths className="cx-example-math" math={entry.line} />
                <span className="cx-example-did">
                  <Paragraphs paragraphs={[entry.did]} />
                </span>
              </li>
            ) : (
              <li key={index} className="cx-example-drawing">
                <ExampleDrawing drawing={entry} />
              </li>
            ),
          )}
        </ol>
        <CheckSentence check={s.check} />
      </section>
      <div className="cx-actions cx-lesson-actions">
        <Button onClick={() => nav.go(lessonRoute("exercise", theme, lesson))}>{w.nowYou(count)}</Button>
        <Button variant="ghost" onClick={() => nav.go(lessonRoute("discover", theme, lesson), true)}>
          {w.toDiscover}
        </Button>
      </div>
    </Frame>
  );
}

// The rule's exercises: the practice screen in lesson mode.
export function ExerciseScreen({ route, nav }) {
  const named = useLesson(route, nav);
  if (!named) return <main className="cx-screen" />;
  const { theme, lesson } = named;
  const exercises = [
    ...lesson.exercises.map((exercise) => ({ slip: lesson.slip, exercise })),
    ...(lesson.also ?? []).flatMap((entry) => (entry.exercises ?? []).map((exercise) => ({ slip: entry.slip, exercise }))),
  ];
  return (
    <Practice
      key={`${theme.id}/${lesson.id}`}
      route={route}
      nav={nav}
      lesson={{ title: theme.title, exercises, rules: theme.lessons.length > 1, reference: lessonReference(theme, lesson) }}
    />
  );
}
