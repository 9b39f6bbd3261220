// "Aprender" and the theme screen: the domains, the path question, the
// themes of the path split into what the learner already showed, what comes
// now and what follows; and one theme with its rules and the ways into them.
import { Suspense, useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { currentLocale } from "../../frame/locale.js";
import { ModuleBoundary, loadable } from "../../frame/loadable.jsx";
import { scenesOf } from "../scenes/catalogue.js";
import { words } from "../strings.js";
import { BookLessons } from "../lessons/BookLessons.jsx";
import { slipName } from "../practice/Pieces.jsx";
import { isOffered } from "../practice/table.js";
import { choosePath, markAsked, readPaths, recordPlace, usePaths, visitCourse } from "./paths.js";
import { domainName, pathName, placeOf, useProgress } from "./Pieces.jsx";
import {
  asksPath,
  domainToShow,
  lessonDone,
  lessonExercises,
  nextLesson,
  pagesOfTheme,
  slipPages,
  slipsOfTheme,
  slipsWaiting,
  splitThemes,
  themeDone,
  themesOfPath,
  wayIn,
} from "../practice/progress.js";
import { lessonOf, offeredDomains, pathsOf, themeNamed } from "../common/table.js";

// The route that opens a theme's lesson on one of its ways in.
export const lessonRoute = (screen, theme, lesson) => ({ screen, theme: theme.id ?? theme, ...(lesson ? { lesson: lesson.id ?? lesson } : {}) });

// Opens a theme, noting it as the place in its course's path.
export function openTheme(nav, theme, lesson, replace = false) {
  const { course, path } = placeOf(theme);
  recordPlace(course, path, theme.id, lesson?.id);
  nav.go(lessonRoute("theme", theme, lesson), replace);
}

function DomainBar({ offered, domain, nav, inStrip }) {
  const w = words.themeWords;
  if (offered.length === 0) return null;
  return (
    <nav className="cx-domains" aria-label={w.domainsLabel}>
      {offered.map((id) => (
        <button
          key={id}
          type="button"
          aria-current={id === domain ? "page" : undefined}
          onClick={() => nav.go({ screen: "learn", domain: id }, !inStrip)}
        >
          {domainName(id)}
        </button>
      ))}
    </nav>
  );
}

function PathQuestion({ course, onChoose }) {
  const w = words.themeWords;
  return (
    <section className="cx-card cx-path-question" aria-labelledby="cx-path-question">
      <h2 id="cx-path-question">{w.pathQuestion(domainName(course))}</h2>
      <ul className="cx-paths">
        {pathsOf(course).map((entry) => (
          <li key={entry.path}>
            <button type="button" className="cx-path" onClick={() => onChoose(entry.path)}>
              <span className="cx-path-name">{pathName(entry.path)}</span>
              <span className="cx-quiet">{w.pathNotes[entry.path] ?? ""}</span>
            </button>
          </li>
        ))}
      </ul>
      <p className="cx-quiet">{w.pathQuestionNote}</p>
    </section>
  );
}

function ThemeRow({ theme, nav, done, current }) {
  const lesson = nextLesson(theme, done);
  return (
    <li>
      <button type="button" className="cx-theme-row" aria-current={current === theme.id ? "page" : undefined} onClick={() => openTheme(nav, theme, lesson)}>
        <span className="cx-theme-title">{theme.title}</span>
        {themeDone(theme, done) ? <span className="cx-quiet">{words.themeWords.states.done}</span> : null}
      </button>
    </li>
  );
}

// The card of the theme to work on now.
function NowCard({ theme, themes, nav, done, pages, course, path }) {
  const w = words.themeWords;
  const lesson = nextLesson(theme, done);
  const k = themes.indexOf(theme) + 1;
  const rule = theme.lessons.indexOf(lesson) + 1;
  const waiting = slipsWaiting(theme, pages ?? []).length;
  const open = (screen) => {
    recordPlace(course, path, theme.id, lesson.id);
    nav.go(lessonRoute(screen, theme, lesson));
  };
  return (
    <section className="cx-card cx-now" aria-labelledby="cx-now">
      <h2 id="cx-now">{w.now}</h2>
      <p className="cx-eyebrow">{w.place(k, themes.length)}</p>
      <button type="button" className="cx-now-title" onClick={() => openTheme(nav, theme, lesson)}>
        {theme.title}
      </button>
      <p className="cx-quiet">{w.rule(rule, theme.lessons.length, lesson.steps.title)}</p>
      {waiting > 0 ? <p className="cx-quiet">{w.waiting(waiting)}</p> : null}
      <div className="cx-actions">
        <Button variant={wayIn(course, path) === "discover" ? "default" : "secondary"} onClick={() => open("discover")}>
          {w.discover}
        </Button>
        <Button variant={wayIn(course, path) === "discover" ? "secondary" : "default"} onClick={() => open("steps")}>
          {w.steps}
        </Button>
      </div>
    </section>
  );
}

// The themes of a course: the path question once, else the chosen path at
// the head, then done, now and next.
function CourseThemes({ course, nav, compact = false, current = null }) {
  const w = words.themeWords;
  const { pages, known, done } = useProgress();
  const place = usePaths();
  const [asking, setAsking] = useState(() => asksPath(course, readPaths()));
  useEffect(() => {
    if (asking) markAsked(course);
  }, [asking, course]);
  useEffect(() => {
    visitCourse(course);
  }, [course]);
  const path = place.chosen[course] ?? null;
  const paths = pathsOf(course);
  const themes = themesOfPath(course, path);
  const split = splitThemes(themes, done);
  return (
    <>
      {asking ? (
        <PathQuestion
          course={course}
          onChoose={(chosen) => {
            choosePath(course, chosen);
            setAsking(false);
          }}
        />
      ) : paths.length > 1 ? (
        <div className="cx-path-head">
          <span className="cx-path-name">{path ? pathName(path) : w.themesLabel}</span>
          <Button variant="ghost" size="sm" onClick={() => setAsking(true)}>
            {w.changePath}
          </Button>
        </div>
      ) : null}
      {!known ? (
        <p className="cx-quiet">{w.reading}</p>
      ) : (
        <>
          {split.now && !compact ? <NowCard theme={split.now} themes={themes} nav={nav} done={done} pages={pages} course={course} path={path} /> : null}
          {compact && split.now ? (
            <section aria-labelledby={`cx-now-${course}`}>
              <h2 id={`cx-now-${course}`}>{w.now}</h2>
              <ul className="cx-theme-list">
                <ThemeRow theme={split.now} nav={nav} done={done} current={current} />
              </ul>
            </section>
          ) : null}
          {split.next.length > 0 ? (
            <section aria-labelledby={`cx-next-${course}`}>
              <h2 id={`cx-next-${course}`}>{w.next}</h2>
              <ul className="cx-theme-list">
                {split.next.map((theme) => (
                  <ThemeRow key={theme.id} theme={theme} nav={nav} done={done} current={current} />
                ))}
              </ul>
            </section>
          ) : null}
          {split.done.length > 0 ? (
            <section aria-labelledby={`cx-done-${course}`}>
              <h2 id={`cx-done-${course}`}>{w.done}</h2>
              <ul className="cx-theme-list">
                {split.done.map((theme) => (
                  <ThemeRow key={theme.id} theme={theme} nav={nav} done={done} current={current} />
                ))}
              </ul>
            </section>
          ) : null}
        </>
      )}
    </>
  );
}

// The course the learn screen shows.
export function useCourse(route) {
  const { pages } = useProgress();
  const place = usePaths();
  const offered = offeredDomains();
  return { offered, course: domainToShow({ asked: route.domain, last: place.last, offered, pages: pages ?? [] }) };
}

// The scenes of a course as cards, drawn by the scene module once it has
// loaded; nothing while it loads, or when it cannot.
const SceneCards = loadable(() => import("../scenes/Scene.jsx").then((module) => ({ default: module.SceneList })));

function CourseScenes({ course, nav }) {
  const entries = scenesOf(currentLocale() === "pt-BR" ? "pt" : "en", course);
  if (entries.length === 0) return null;
  return (
    <section className="cx-scene-courses" aria-label={words.sceneWords.scenes}>
      <h3>{words.sceneWords.scenes}</h3>
      <ModuleBoundary onRetry={() => SceneCards.retry()} fallback={() => null}>
        <Suspense fallback={null}>
          <SceneCards entries={entries} nav={nav} />
        </Suspense>
      </ModuleBoundary>
    </section>
  );
}

export function LearnScreen({ route, nav }) {
  const { offered, course } = useCourse(route);
  return (
    <main className="cx-screen cx-learn">
      <header className="cx-head">
        <h1>{words.themeWords.learn}</h1>
      </header>
      <DomainBar offered={offered} domain={course} nav={nav} />
      {course ? (
        <>
          <h2 className="cx-domain-title">{domainName(course)}</h2>
          <CourseThemes key={course} course={course} nav={nav} />
          <CourseScenes course={course} nav={nav} />
          <BookLessons course={course} nav={nav} />
        </>
      ) : null}
    </main>
  );
}

// The learn strip of the wide layout: domains, paths and themes beside the
// theme pane.
export function LearnStrip({ course, offered, nav, current = null }) {
  return (
    <div className="cx-pane-list cx-screen cx-learn-strip">
      <h1>{words.themeWords.learn}</h1>
      <DomainBar offered={offered} domain={course} nav={nav} inStrip />
      {course ? (
        <>
          <h2 className="cx-domain-title">{domainName(course)}</h2>
          <CourseThemes key={course} course={course} nav={nav} compact current={current} />
          <CourseScenes course={course} nav={nav} />
          <BookLessons course={course} nav={nav} />
        </>
      ) : null}
    </div>
  );
}

function RuleItem({ theme, lesson, state, open, nav, done, pages, way }) {
  const w = words.themeWords;
  const exercises = lessonExercises(lesson);
  const doneCount = exercises.filter((id) => done.has(id)).length;
  const happened = slipPages(lesson.slip, pages);
  const exercisesLine =
    lessonDone(lesson, done) || doneCount === exercises.length
      ? w.allDone(exercises.length)
      : doneCount > 0
        ? w.exercisesDone(doneCount, exercises.length)
        : w.exercisesNone(exercises.length);
  return (
    <li className={open ? "cx-rule cx-rule-open" : "cx-rule"}>
      <button type="button" className="cx-rule-head" aria-expanded={open} onClick={() => nav.go(lessonRoute("theme", theme, lesson), true)}>
        <span className={`cx-rule-state cx-rule-${state}`}>{w.states[state]}</span>
        <span className="cx-rule-title">{lesson.steps.title}</span>
      </button>
      <p className="cx-quiet">
        {happened > 0 ? w.happened(happened) : w.never} · {exercisesLine}
      </p>
      {open ? (
        <div className="cx-rule-body">
          <div className="cx-actions">
            <Button variant={way === "discover" ? "default" : "secondary"} onClick={() => nav.go(lessonRoute("discover", theme, lesson))}>
              {w.discover}
            </Button>
            <Button variant={way === "discover" ? "secondary" : "default"} onClick={() => nav.go(lessonRoute("steps", theme, lesson))}>
              {w.steps}
            </Button>
            <Button variant="ghost" onClick={() => nav.go(lessonRoute("exercise", theme, lesson))}>
              {w.nowYou(exercises.length)}
            </Button>
          </div>
        </div>
      ) : null}
    </li>
  );
}

function WaysIn({ theme, lesson, nav }) {
  const w = words.themeWords;
  return (
    <section aria-labelledby="cx-how-in">
      <h2 id="cx-how-in">{w.howIn}</h2>
      <div className="cx-ways">
        <button type="button" className="cx-card cx-way" onClick={() => nav.go(lessonRoute("discover", theme, lesson))}>
          <span className="cx-way-name">{w.discover}</span>
          <span>{w.discoverCard.text}</span>
          <span className="cx-quiet">{w.discoverCard.count}</span>
        </button>
        <button type="button" className="cx-card cx-way" onClick={() => nav.go(lessonRoute("steps", theme, lesson))}>
          <span className="cx-way-name">{w.steps}</span>
          <span>{w.stepsCard.text}</span>
          <span className="cx-quiet">{w.stepsCard.count}</span>
        </button>
      </div>
      <p className="cx-quiet">{w.switchNote}</p>
    </section>
  );
}

export function ThemeScreen({ route, nav, inPane = false }) {
  const w = words.themeWords;
  const theme = themeNamed(route.theme);
  const { pages, done } = useProgress();
  const place = usePaths();
  useEffect(() => {
    if (!theme) nav.go({ screen: "learn" }, true);
  }, [theme, nav]);
  const openId = theme ? lessonOf(theme, route.lesson)?.id : null;
  useEffect(() => {
    if (!theme) return;
    const at = placeOf(theme);
    const kept = readPaths().places[at.course]?.[at.path ?? ""];
    if (kept?.theme !== theme.id || kept?.lesson !== openId) recordPlace(at.course, at.path, theme.id, openId);
  }, [theme, openId]);
  if (!theme) return <main className="cx-screen" />;
  const { course, path, k, n } = placeOf(theme, place);
  const open = lessonOf(theme, route.lesson);
  const now = nextLesson(theme, done);
  const rests = theme.rests ? themeNamed(theme.rests) : null;
  const needs = theme.needs ? themeNamed(theme.needs) : null;
  const own = pagesOfTheme(theme, pages ?? []);
  const slips = slipsOfTheme(theme);
  return (
    <main className={inPane ? "cx-screen cx-theme cx-in-pane" : "cx-screen cx-theme"}>
      {!inPane ? (
        <button type="button" className="cx-back" onClick={() => nav.back()}>
          {words.shellWords.back}
        </button>
      ) : null}
      <header className="cx-head">
        <div>
          <div className="cx-eyebrow">{w.eyebrow(domainName(course), pathName(path), k, n)}</div>
          <h1>{theme.title}</h1>
        </div>
      </header>
      {rests ? <p className="cx-lead">{w.rests(rests.within, themeDone(rests, done))}</p> : null}
      {needs ? <p className="cx-quiet">{w.needs(needs.within)}</p> : null}

      {theme.lessons.length > 1 ? (
        <section aria-labelledby="cx-rules">
          <h2 id="cx-rules">{w.rules}</h2>
          <p className="cx-quiet">{w.rulesNote}</p>
          <ol className="cx-rules">
            {theme.lessons.map((lesson) => (
              <RuleItem
                key={lesson.id}
                theme={theme}
                lesson={lesson}
                state={lessonDone(lesson, done) ? "done" : lesson === now ? "now" : "next"}
                open={lesson === open}
                nav={nav}
                done={done}
                pages={pages ?? []}
                way={wayIn(course, path)}
              />
            ))}
          </ol>
        </section>
      ) : (
        <>
          <WaysIn theme={theme} lesson={open} nav={nav} />
          <section className="cx-card" aria-labelledby="cx-where-slips">
            <h2 id="cx-where-slips">{w.whereSlips}</h2>
            <ul className="cx-theme-slips">
              {slips.map((slip) => {
                const count = slipPages(slip, pages ?? []);
                const label = (
                  <>
                    <span>{slipName(slip)}</span>
                    <span className="cx-quiet">{count > 0 ? w.happened(count) : w.never}</span>
                  </>
                );
                return (
                  <li key={slip}>
                    {isOffered(slip) ? (
                      <button type="button" className="cx-theme-slip" onClick={() => nav.go({ screen: "practice", slip, from: "list" })}>
                        {label}
                      </button>
                    ) : (
                      <span className="cx-theme-slip">{label}</span>
                    )}
                  </li>
                );
              })}
            </ul>
          </section>
        </>
      )}
      {own.length > 0 ? (
        <div className="cx-actions">
          <Button variant="ghost" onClick={() => nav.go({ screen: "notebook", theme: theme.id })}>
            {w.themePages(own.length)}
          </Button>
        </div>
      ) : null}
    </main>
  );
}

// The theme to show in the pane when the wide learn screen names none: the
// course's theme of now, else its first.
export function themeOfNow(course, done, place = readPaths()) {
  const themes = themesOfPath(course, place.chosen[course] ?? null);
  return splitThemes(themes, done).now ?? themes[0] ?? null;
}
