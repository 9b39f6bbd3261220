// The map of ideas (screen "mapa"). Narrow: counts, the idea search, course
// filters and three zoom levels (the courses, the themes of a course, one
// idea with up to six neighbours), shown as a list. Wide: a pannable,
// zoomable drawing whose view box loads only the tiles it touches, each once.
// Either way the learner can join two ideas with a connection of their own.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { words } from "../strings.js";
import { CONNECTION_KINDS } from "./checks.js";
import { contentLanguage, loadIndex, loadTile, MAPS } from "./content.js";
import { useLoadedIdea } from "./IdeaScreen.jsx";
import { centredOn, DRAWN, fittedMap, JOIN_RESULTS, moved, offeredKind, placedLabels, proportioned, searchIdeas, shownOnMap, START_VIEW, tilesIn, zoomed } from "./mapping.js";
import { joinIdeas } from "./progress.js";

import "./lessons.css";

export const START_IDEA = "fazer-o-mesmo-aos-dois-lados";
const NEIGHBOURS = 6;

function useIndex(lang) {
  const [index, setIndex] = useState([]);
  useEffect(() => {
    let live = true;
    loadIndex(lang).then((loaded) => live && setIndex(loaded));
    return () => {
      live = false;
    };
  }, [lang]);
  return index;
}

function Results({ groups, onPick }) {
  const lw = words.lessonWords;
  if (groups.length === 0) return <p className="cx-quiet">{words.mapWords.nothingFound}</p>;
  return groups.map((group) => (
    <section key={group.course} className="cx-map-group">
      <h3>{lw.courses[group.course] ?? group.course}</h3>
      <ul>
        {group.ideas.map(({ entry, text }) => (
          <li key={entry.id}>
            <button type="button" className="cx-entry-link" onClick={() => onPick(entry)}>
              {entry.nome}
            </button>
            <p className="cx-quiet">{text}</p>
          </li>
        ))}
      </ul>
    </section>
  ));
}

function JoinSheet({ from, index, onClose }) {
  const w = words.mapWords;
  const kinds = words.ideaWords.kinds;
  const [query, setQuery] = useState("");
  const [other, setOther] = useState(null);
  const [kind, setKind] = useState(CONNECTION_KINDS[0]);
  const [answer, setAnswer] = useState(null);
  const groups = searchIdeas(index.filter((entry) => entry.id !== from.id), query, { limit: JOIN_RESULTS });
  function save() {
    const done = joinIdeas(from, other.id, kind);
    if (!done.stored) setAnswer(w.notConnected(from.nome, other.nome));
    else if (done.same) setAnswer(w.savedSame(done.link.frase));
    else setAnswer(w.savedOther(offeredKind(kinds[done.link.tipo] ?? done.link.tipo), done.link.frase));
  }
  return (
    <div className="cx-map-join" role="dialog" aria-label={w.join}>
      <label>
        <span>{w.pick}</span>
        <input value={query} onChange={(event) => setQuery(event.target.value)} />
      </label>
      {other ? <p>{other.nome}</p> : query.trim() ? <Results groups={groups} onPick={setOther} /> : null}
      <fieldset>
        <legend>{w.pickKind}</legend>
        {CONNECTION_KINDS.map((choice) => (
          <label key={choice} className="cx-map-kind">
            <input type="radio" name="kind" checked={kind === choice} onChange={() => setKind(choice)} />
            <span>{offeredKind(kinds[choice] ?? choice)}</span>
          </label>
        ))}
      </fieldset>
      {answer ? <p role="status">{answer}</p> : null}
      <div className="cx-map-actions">
        <Button disabled={!other} onClick={save}>
          {w.save}
        </Button>
        <Button variant="ghost" onClick={onClose}>
          {w.cancel}
        </Button>
      </div>
    </div>
  );
}

// The wide drawing's filter panel: a course unticked leaves the drawing.
function FilterPanel({ courses, hidden, onChange }) {
  const w = words.mapWords;
  return (
    <fieldset className="cx-map-panel">
      <legend>{w.filterTitle}</legend>
      {courses.map((entry) => (
        <label key={entry.id} className="cx-map-kind">
          <input
            type="checkbox"
            checked={!hidden.includes(entry.id)}
            onChange={(event) => onChange(event.target.checked ? hidden.filter((id) => id !== entry.id) : [...hidden, entry.id])}
          />
          <span>{entry.titulo}</span>
        </label>
      ))}
      {hidden.length > 0 ? (
        <Button variant="ghost" onClick={() => onChange([])}>
          {w.showAll}
        </Button>
      ) : null}
    </fieldset>
  );
}

// The width of a name in the drawing's type, in pixels.
function useNameWidth(svg) {
  const ruler = useRef(null);
  return (name) => {
    if (!ruler.current) {
      ruler.current = globalThis.document?.createElement("canvas").getContext?.("2d") ?? false;
      if (ruler.current && svg.current) ruler.current.font = `${DRAWN.label}px ${getComputedStyle(svg.current).fontFamily}`;
    }
    return ruler.current ? ruler.current.measureText(String(name)).width : String(name).length * DRAWN.label * 0.6;
  };
}

// The drawing: the view box's tiles, loaded as the view reaches them. Until
// the learner zooms or moves it, the view is fitted to the ideas loaded, so
// that they fill the drawing; names keep one size on the screen at any zoom
// and stand where no thread crosses them.
function Drawing({ lang, focus, onPick, courses }) {
  const [hidden, setHidden] = useState([]);
  const [view, setView] = useState(() => (focus?.lugar ? centredOn(START_VIEW, focus.lugar) : START_VIEW));
  const [size, setSize] = useState(null);
  const chosen = useRef(false);
  const [tiles, setTiles] = useState({});
  const drag = useRef(null);
  const svg = useRef(null);
  const widthOf = useNameWidth(svg);
  const available = MAPS[lang].mosaicos;
  const choose = (change) => {
    chosen.current = true;
    setView(change);
  };
  // The idea in focus is brought into the view: centred once the learner has
  // moved the view, else only when it lies outside, so that its tile loads
  // and the fitted view takes it in.
  useEffect(() => {
    const place = focus?.lugar;
    if (!place) return;
    const inside = (now) => place.x >= now.x && place.x <= now.x + now.width && place.y >= now.y && place.y <= now.y + now.height;
    setView((now) => (chosen.current || !inside(now) ? centredOn(now, place) : now));
  }, [focus?.id]);
  useLayoutEffect(() => {
    const element = svg.current;
    if (!element) return undefined;
    const measure = () => {
      const { width, height } = element.getBoundingClientRect();
      if (width > 0 && height > 0) setSize((now) => (now && now.width === width && now.height === height ? now : { width, height }));
    };
    measure();
    const observer = globalThis.ResizeObserver ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, []);
  // Each tile is asked for once; its answer is kept however the view moved
  // meanwhile.
  const asked = useRef(new Set());
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    for (const key of tilesIn(view)) {
      if (asked.current.has(key) || !Object.prototype.hasOwnProperty.call(available, key)) continue;
      asked.current.add(key);
      loadTile(lang, key).then((tile) => mounted.current && setTiles((now) => ({ ...now, [key]: tile })));
    }
  }, [view, lang, available]);
  const { points, threads } = shownOnMap(
    Object.values(tiles).flatMap((tile) => tile?.pontos ?? []),
    Object.values(tiles).flatMap((tile) => tile?.fios ?? []),
    hidden,
  );
  const at = Object.fromEntries(points.map((point) => [point.id, point]));
  const shownIds = points.map((point) => point.id).sort().join(" ");
  // A name longer than 45 % of the drawing's width goes on two lines, so
  // that a phone's narrow drawing takes in every name whole.
  const longest = size ? size.width * 0.45 : Infinity;
  useEffect(() => {
    if (!size) return;
    setView((now) => (chosen.current ? proportioned(now, size) : fittedMap(points, threads, size, proportioned(now, size), widthOf, longest)));
  }, [shownIds, size?.width, size?.height]);
  // Map units in a screen pixel.
  const unit = size ? view.width / size.width : view.width / 1000;
  const labels = placedLabels(points, threads, { unit, widthOf, bounds: view, most: longest });
  const w = words.mapWords;
  return (
    <div className="cx-map-drawing">
      <FilterPanel courses={courses} hidden={hidden} onChange={setHidden} />
      <div className="cx-map-canvas">
        <div className="cx-map-actions">
          <Button variant="ghost" onClick={() => choose((now) => zoomed(now, 1.25))}>
            {w.zoomOut}
          </Button>
          <Button variant="ghost" onClick={() => choose((now) => zoomed(now, 0.8))}>
            {w.zoomIn}
          </Button>
        </div>
        <svg
          ref={svg}
          viewBox={`${view.x} ${view.y} ${view.width} ${view.height}`}
          role="img"
          aria-label={w.drawingLabel}
          data-tiles={[...asked.current].sort().join(" ")}
          onPointerDown={(event) => (drag.current = { x: event.clientX, y: event.clientY })}
          onPointerUp={() => (drag.current = null)}
          onPointerLeave={() => (drag.current = null)}
          onPointerMove={(event) => {
            if (!drag.current || !svg.current) return;
            const scale = view.width / svg.current.getBoundingClientRect().width;
            const dx = (drag.current.x - event.clientX) * scale;
            const dy = (drag.current.y - event.clientY) * scale;
            drag.current = { x: event.clientX, y: event.clientY };
            choose((now) => moved(now, dx, dy));
          }}
        >
          {threads.map((thread) =>
            at[thread.de] && at[thread.para] ? <line key={`${thread.de}-${thread.para}`} x1={at[thread.de].x} y1={at[thread.de].y} x2={at[thread.para].x} y2={at[thread.para].y} className="cx-map-thread" /> : null,
          )}
          {points.map((point) => (
            <g key={point.id} className={point.id === focus?.id ? "cx-map-point cx-map-focus" : "cx-map-point"} onClick={() => onPick(point)}>
              <circle cx={point.x} cy={point.y} r={DRAWN.radius * unit} />
              <text x={labels[point.id].x} y={labels[point.id].y} textAnchor={labels[point.id].anchor} fontSize={DRAWN.label * unit}>
                {labels[point.id].lines.map((line, index) => (
                  <tspan key={index} x={labels[point.id].x} dy={index === 0 ? undefined : "1.25em"}>
                    {index < labels[point.id].lines.length - 1 ? `${line} ` : line}
                  </tspan>
                ))}
              </text>
            </g>
          ))}
        </svg>
      </div>
    </div>
  );
}

export function MapScreen({ route, nav, wide }) {
  const lang = contentLanguage();
  const w = words.mapWords;
  const lw = words.lessonWords;
  const summary = MAPS[lang].resumo;
  const start = route.ideia ?? START_IDEA;
  const [focusId, setFocusId] = useState(start);
  const focus = useLoadedIdea(lang, focusId);
  const index = useIndex(lang);
  const [query, setQuery] = useState("");
  const [course, setCourse] = useState(null);
  const [level, setLevel] = useState(2); // 0 courses, 1 themes of a course, 2 one idea
  const [asList, setAsList] = useState(!wide);
  const [joining, setJoining] = useState(false);
  const groups = useMemo(() => searchIdeas(index, query, { course }), [index, query, course]);
  const courses = summary.cursos.filter((entry) => entry.n > 0);
  const pick = (entry) => {
    setFocusId(entry.id);
    setLevel(2);
    setQuery("");
  };
  const neighbours = focus ? [...new Map((focus.ligacoes ?? []).map((link) => [link.outra.id, link.outra])).values()].slice(0, NEIGHBOURS) : [];
  const shownCourse = course ?? focus?.curso ?? "algebra";
  return (
    <main className="cx-screen cx-book-lesson cx-map">
      <h1>{w.title}</h1>
      <p className="cx-quiet">{w.counts(summary.ideias, summary.ligacoes)}</p>
      <label className="cx-map-search">
        <span>{w.search}</span>
        <input type="search" value={query} onChange={(event) => setQuery(event.target.value)} />
      </label>
      <div className="cx-map-filters" role="group" aria-label={w.allCourses}>
        <Button variant={course === null ? "secondary" : "ghost"} onClick={() => setCourse(null)}>
          {w.allCourses}
        </Button>
        {courses.map((entry) => (
          <Button key={entry.id} variant={course === entry.id ? "secondary" : "ghost"} onClick={() => setCourse(entry.id)}>
            {entry.titulo}
          </Button>
        ))}
      </div>
      {query.trim() ? (
        <Results groups={groups} onPick={pick} />
      ) : (
        <>
          <div className="cx-map-actions">
            {asList ? (
              <>
                <Button variant="ghost" disabled={level === 0} onClick={() => setLevel(level - 1)}>
                  {w.zoomOut}
                </Button>
                <Button variant="ghost" disabled={level === 2} onClick={() => setLevel(level + 1)}>
                  {w.zoomIn}
                </Button>
              </>
            ) : null}
            <Button variant="ghost" onClick={() => setAsList(!asList)}>
              {asList ? w.drawing : w.list}
            </Button>
            {focusId !== start ? (
              <Button variant="ghost" onClick={() => pick({ id: start })}>
                {w.backToStart}
              </Button>
            ) : null}
          </div>
          {!asList ? (
            <Drawing lang={lang} focus={focus} onPick={pick} courses={courses} />
          ) : level === 0 ? (
            <ul className="cx-map-list">
              {courses.map((entry) => (
                <li key={entry.id}>
                  <button
                    type="button"
                    className="cx-entry-link"
                    onClick={() => {
                      setCourse(entry.id);
                      setLevel(1);
                    }}
                  >
                    {entry.titulo}
                  </button>{" "}
                  <span className="cx-quiet">{w.ideasCount(entry.n)}</span>
                </li>
              ))}
            </ul>
          ) : level === 1 ? (
            <section>
              <h2>{w.themesOf(lw.courses[shownCourse] ?? shownCourse)}</h2>
              <ul className="cx-map-list">
                {summary.temas
                  .filter((theme) => theme.curso === shownCourse)
                  .map((theme) => (
                    <li key={theme.id}>
                      <button
                        type="button"
                        className="cx-entry-link"
                        onClick={() => {
                          const first = index.find((entry) => entry.tema === theme.id);
                          if (first) pick(first);
                        }}
                      >
                        {theme.nome}
                      </button>{" "}
                      <span className="cx-quiet">{w.ideasCount(theme.n)}</span>
                    </li>
                  ))}
              </ul>
            </section>
          ) : focus ? (
            <section className="cx-map-idea">
              <h2>
                <button type="button" className="cx-entry-link" onClick={() => nav.go({ screen: "ideia", ideia: focus.id })}>
                  {focus.nome}
                </button>
              </h2>
              <p className="cx-quiet">{focus.texto}</p>
              <ul className="cx-map-list">
                {neighbours.map((other) => (
                  <li key={other.id}>
                    <button type="button" className="cx-entry-link" onClick={() => pick(other)}>
                      {other.nome}
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          ) : null}
          {focus ? (
            <Button variant="outline" onClick={() => setJoining(true)}>
              {w.join}
            </Button>
          ) : null}
          {joining && focus ? <JoinSheet from={focus} index={index} onClose={() => setJoining(false)} /> : null}
        </>
      )}
    </main>
  );
}
