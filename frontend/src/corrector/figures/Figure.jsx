// A live figure: the panels of a block's `figura` drawn from their notation,
// with the controls that change them, the readouts, the sentence that holds
// at the current values and the tour. All panels share one set of values; a
// control is shown in the first panel that declares it. A figure whose
// description has authoring errors is not drawn live: the block's source
// picture and caption are shown in its place.
//
// Props: figura (the block's figure), texto (the block's description, the
// caption when the figure is not live), picture (the source picture's
// address, optional), onState (called with the state texts of the panels
// whenever the values change, for asking about the figure), drawn (draw it
// even when nothing in it moves, as a lesson's data figure is).
import { useEffect, useId, useMemo, useRef, useState } from "react";

import { RoundFocusRing } from "../../components/RoundFocusRing.jsx";
import { nameInside } from "../../components/pointNames.js";
import { words } from "../strings.js";
import { dotPlotOf, relationOf } from "./diagrams.js";
import { HEIGHT, WIDTH, cursorOf, drawingPoints, handleAt, shapesOf, tableOf, valuesNear, valuesStepped } from "./drawing.js";
import { chooseTap, editDots, interactionOf, linkTap, pathTap, pickSentence, pointsTap, pointsWanted, tableTap } from "./interactions.js";
import { captionOf, controlText, fill, isLive, labelsAt, panelValues, readFigure, readoutText, sentenceAt, snap, startValues, stateText, stepDone, stepShown, stepTargets } from "./notation.js";
import { comoClips, comoSentences, readComo } from "./voice.js";
import "./figures.css";

const prefersStill = () => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
const EASE_MS = 600;
const ease = (u) => (u < 0.5 ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u));

// Values that move to their targets with an ease in and out, or jump there
// when motion is reduced.
function useValues(start, still) {
  const [values, setValues] = useState(start);
  const frame = useRef(0);
  useEffect(() => () => cancelAnimationFrame(frame.current), []);
  const moveTo = (targets) => {
    cancelAnimationFrame(frame.current);
    const entries = Object.entries(targets);
    if (entries.length === 0) return;
    if (still || typeof requestAnimationFrame !== "function") {
      setValues((old) => ({ ...old, ...Object.fromEntries(entries.map(([name, target]) => [name, target.to])) }));
      return;
    }
    let from = null;
    let began = null;
    const tick = (now) => {
      began ??= now;
      const u = Math.min(1, (now - began) / EASE_MS);
      setValues((old) => {
        from ??= Object.fromEntries(entries.map(([name, target]) => [name, target.from ?? old[name]]));
        const next = { ...old };
        for (const [name, target] of entries) next[name] = from[name] + (target.to - from[name]) * ease(u);
        return next;
      });
      if (u < 1) frame.current = requestAnimationFrame(tick);
    };
    frame.current = requestAnimationFrame(tick);
  };
  return [values, setValues, moveTo];
}

// A shaded region of sets: the frame's area kept inside every circle the
// region lies in (nested clips) and outside every other one (a mask).
function Region({ shape, id }) {
  const { frame } = shape;
  const inside = shape.circles.filter((circle) => shape.inside.includes(circle.name));
  const outside = shape.circles.filter((circle) => shape.outside.includes(circle.name));
  const body = <rect x={frame.x} y={frame.y} width={frame.w} height={frame.h} fill={shape.colour} fillOpacity={0.5} mask={`url(#${id}-m)`} />;
  return (
    <g data-region={shape.region}>
      <defs>
        <mask id={`${id}-m`} maskUnits="userSpaceOnUse" x={0} y={0} width={WIDTH} height={HEIGHT}>
          <rect x={0} y={0} width={WIDTH} height={HEIGHT} fill="white" />
          {outside.map((circle) => (
            <circle key={circle.name} cx={circle.x} cy={circle.y} r={circle.r} fill="black" />
          ))}
        </mask>
        {inside.map((circle, i) => (
          <clipPath key={circle.name} id={`${id}-c${i}`}>
            <circle cx={circle.x} cy={circle.y} r={circle.r} />
          </clipPath>
        ))}
      </defs>
      {inside.reduceRight(
        (child, circle, i) => (
          <g clipPath={`url(#${id}-c${i})`}>{child}</g>
        ),
        body,
      )}
    </g>
  );
}

// A shape the learner can choose: a button in the picture, by pointer or
// by keyboard.
function Target({ shape, onPick, children }) {
  const w = words.figureWords.picks;
  const label = shape.pick.add !== undefined ? w.addDot(shape.pick.text) : shape.pick.remove !== undefined ? w.removeDot(shape.pick.text) : shape.pick.point ? w.point(shape.pick.text) : shape.pick.text;
  const choose = () => onPick(shape.pick);
  return (
    <g
      role="button"
      tabIndex={0}
      aria-label={label}
      className="cx-figure-target"
      data-pick={shape.pick.side ?? (shape.pick.add !== undefined ? "add" : shape.pick.remove !== undefined ? "remove" : "point")}
      onClick={choose}
      onKeyDown={(event) => {
        if (event.key !== "Enter" && event.key !== " ") return;
        event.preventDefault();
        choose();
      }}
    >
      {children}
    </g>
  );
}

// The picture's box; how far a handle's focus ring reaches from its centre,
// on a figure drawn down to two thirds of its size (the handle's radius and
// the ring's band of window pixels); and a text's ink, roughly (its width and
// its capitals' height), in the picture's units.
const PICTURE = { width: WIDTH, height: HEIGHT };
const RING_REACH = 19.5;
const inkOf = (text, size) => ({ width: 0.62 * size * String(text).length, cap: 0.7 * size });

// The marks at the ends of lines: an arrow head, an open or a closed dot.
const MARKERS = { arrow: "url(#cx-figure-arrow)", open: "url(#cx-figure-open)", closed: "url(#cx-figure-closed)" };

// A point's name beside it: above and to the right unless told. A point
// dragged by a handle has its name clear of the handle and of its focus ring
// (the handle's radius and the ring's band of window pixels, on a figure
// drawn down to two thirds of its size). Where the picture's side would cut
// the name there, or the ring of another handle (`rings`, the handles'
// centres) would cover it, it goes across the point, or off the ring
// (nameInside).
function PointName({ shape, rings }) {
  const gap = shape.handled ? 14 : shape.big ? 8 : 6;
  const beside = shape.handled ? 21 : gap + 2;
  const given = { abaixo: [shape.x + gap, shape.y + gap + 9, "start"], esquerda: [shape.x - gap, shape.y - gap, "end"], direita: [shape.x + beside, shape.y + 4, "start"] }[shape.place] ?? [shape.x + gap, shape.y - gap, "start"];
  const size = shape.big ? 14 : 12;
  const at = nameInside([shape.x, shape.y], given, inkOf(shape.name, size), PICTURE, rings, RING_REACH);
  return (
    <text x={at[0]} y={at[1]} textAnchor={at[2]} className="cx-figure-name" fontSize={shape.big ? 14 : undefined}>
      {shape.name}
    </text>
  );
}

// `rings`: the centres of the picture's handles, whose focus rings the
// texts keep clear of.
function Shape({ shape, id, onPick, rings = [] }) {
  if (shape.pick && onPick) {
    const bare = { ...shape, pick: undefined };
    return (
      <Target shape={shape} onPick={onPick}>
        {shape.type === "target" ? (
          <rect x={shape.x} y={shape.y} width={shape.w} height={shape.h} rx={4} className="cx-figure-slot" />
        ) : (
          <>
            {shape.type === "text" ? <rect x={shape.x - 30} y={shape.y - 15} width={60} height={22} fill="transparent" /> : null}
            {shape.type === "dot" ? <circle cx={shape.x} cy={shape.y} r={Math.max(shape.r, 9)} fill="transparent" /> : null}
            {shape.type === "point" ? <circle cx={shape.x} cy={shape.y} r={12} fill="transparent" /> : null}
            <Shape shape={bare} id={id} rings={rings} />
          </>
        )}
      </Target>
    );
  }
  const stroke = shape.colour;
  const common = { stroke: shape.outline === false ? "none" : stroke, strokeWidth: shape.width ?? 2, strokeDasharray: shape.dash ?? undefined, fill: "none" };
  const ends = { markerStart: MARKERS[shape.start], markerEnd: MARKERS[shape.end ?? (shape.arrow ? "arrow" : null)] };
  switch (shape.type) {
    case "line":
      return <line x1={shape.x1} y1={shape.y1} x2={shape.x2} y2={shape.y2} {...common} {...ends} data-name={shape.name} data-lit={shape.lit ? "true" : undefined} />;
    case "path":
      return <path d={shape.d} {...common} {...ends} fill={shape.fill ? stroke : "none"} fillOpacity={shape.fill ? (shape.outline === false ? 0.6 : 0.35) : undefined} data-name={shape.name} data-lit={shape.lit ? "true" : undefined} />;
    case "target":
      return null;
    case "circle":
      return <circle cx={shape.x} cy={shape.y} r={shape.r} {...common} fill={shape.fill ? stroke : "none"} fillOpacity={shape.fill ? 0.25 : undefined} data-name={shape.name} />;
    case "region":
      return <Region shape={shape} id={id} />;
    case "ellipse":
      return <ellipse cx={shape.x} cy={shape.y} rx={shape.rx} ry={shape.ry} {...common} />;
    case "dot":
      return <circle cx={shape.x} cy={shape.y} r={shape.r} fill={stroke} data-dot={shape.value} />;
    case "text": {
      const [x, y] = nameInside(null, [shape.x, shape.y, shape.anchor], inkOf(shape.text, shape.size ?? 12), PICTURE, rings, RING_REACH);
      return (
        <text x={x} y={y} textAnchor={shape.anchor} className="cx-figure-text" fontSize={shape.size ?? 12} fontWeight={shape.strong ? 600 : undefined} style={shape.colour ? { fill: shape.colour } : undefined} data-region={shape.region} data-lit={shape.strong ? "true" : undefined}>
          {shape.text}
        </text>
      );
    }
    case "rect":
      if (shape.outline) return <rect x={shape.x} y={shape.y} width={shape.w} height={shape.h} rx={6} {...common} strokeWidth={1} />;
      return <rect x={shape.x} y={shape.y} width={Math.max(0, shape.w)} height={Math.max(0, shape.h)} fill={stroke} stroke={shape.edge ? "var(--surface)" : undefined} data-label={shape.label} data-name={shape.name} data-lit={shape.lit ? "true" : undefined} />;
    case "point":
      return (
        <g data-point={shape.name} data-lit={shape.lit ? "true" : undefined}>
          <circle cx={shape.x} cy={shape.y} r={shape.big ? 5.5 : 3.5} fill={shape.open ? "var(--surface)" : stroke} stroke={shape.open ? stroke : undefined} strokeWidth={shape.open ? 1.5 : undefined} />
          {shape.label && shape.name ? <PointName shape={shape} rings={rings} /> : null}
        </g>
      );
    default:
      return null;
  }
}

// The keys that move a handle, as directions in the picture.
const ARROWS = { ArrowRight: [1, 0], ArrowLeft: [-1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

function Picture({ panel, values, labels, controls, allControls, pick, shown, onPick, onDrag }) {
  const interaction = interactionOf(panel);
  const shapes = shapesOf(panel, values, pick, shown);
  const svg = useRef(null);
  const id = `cx-figure-${useId().replace(/[^A-Za-z0-9_-]/g, "")}`;
  if (panel.kind === "tabela") {
    const choosing = interaction === "escolhe linha" || interaction === "escolhe casa";
    const says = (field) => String(panel.campos[field] ?? "").trim();
    const classes = ["cx-figure-table", choosing ? "cx-figure-choosing" : "", says("grelha") !== "" && says("grelha") !== "não" ? "cx-figure-grid" : "", says("centrada") !== "" && says("centrada") !== "não" ? "cx-figure-centred" : ""];
    return (
      <table className={classes.filter(Boolean).join(" ")}>
        <tbody>
          {tableOf(panel.campos, values, pick).map((row, r) => (
            <tr key={r}>
              {row.map((cell, c) => {
                const Cell = cell.head ? "th" : "td";
                const chosen = choosing && !cell.head;
                return (
                  <Cell
                    key={c}
                    data-lit={cell.lit ? "true" : undefined}
                    tabIndex={chosen ? 0 : undefined}
                    role={chosen ? "button" : undefined}
                    aria-pressed={chosen ? cell.lit : undefined}
                    onClick={chosen ? () => onPick({ row: r + 1, column: c + 1 }) : undefined}
                    onKeyDown={
                      chosen
                        ? (event) => {
                            if (event.key !== "Enter" && event.key !== " ") return;
                            event.preventDefault();
                            onPick({ row: r + 1, column: c + 1 });
                          }
                        : undefined
                    }
                  >
                    {cell.text}
                  </Cell>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    );
  }
  if (shapes === null) {
    // A kind drawn as its fields: what it holds, written at the values.
    return (
      <div className="cx-figure-fields">
        {Object.entries(panel.campos)
          .filter(([field]) => !["varia", "mostra", "diz", "passos", "titulo"].includes(field))
          .map(([field, text]) => (
            <p key={field}>{fill(text, values, labels)}</p>
          ))}
      </div>
    );
  }
  const handled = controls.filter((control) => handleAt(panel, control, values));
  const handles = handled.map((control) => handleAt(panel, control, values));
  const handleOn = (shape) => shape.type === "point" && handles.some(([x, y]) => Math.hypot(x - shape.x, y - shape.y) < 1);
  const pointerAt = (event) => {
    const box = svg.current.getBoundingClientRect();
    return [((event.clientX - box.left) / Math.max(box.width, 1)) * WIDTH, ((event.clientY - box.top) / Math.max(box.height, 1)) * HEIGHT];
  };
  return (
    <svg ref={svg} className="cx-figure-svg" viewBox={`0 0 ${WIDTH} ${HEIGHT}`} role={interaction || handled.length > 0 ? "group" : "img"} aria-label={fill(panel.campos.titulo ?? "", values, labels)}>
      <defs>
        <marker id="cx-figure-arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="6" markerHeight="6" orient="auto-start-reverse">
          <path d="M0 0 L10 5 L0 10 Z" fill="currentColor" />
        </marker>
        <marker id="cx-figure-open" viewBox="0 0 10 10" refX="5" refY="5" markerWidth="5" markerHeight="5">
          <path d="M5 1.4 A3.6 3.6 0 1 1 5 8.6 A3.6 3.6 0 1 1 5 1.4 Z" fill="var(--surface)" stroke="currentColor" strokeWidth="1.6" />
        </marker>
        <marker id="cx-figure-closed" viewBox="0 0 10 10" refX="5" refY="5" markerWidth="5" markerHeight="5">
          <path d="M5 1 A4 4 0 1 1 5 9 A4 4 0 1 1 5 1 Z" fill="currentColor" />
        </marker>
      </defs>
      {shapes.map((shape, index) => (
        <Shape key={index} shape={handleOn(shape) ? { ...shape, handled: true } : shape} id={`${id}-${index}`} onPick={interaction ? onPick : null} rings={handles} />
      ))}
      {handled.map((control) => {
        const line = cursorOf(panel, control, values);
        return line ? <line key={`${control.name}-cursor`} className="cx-figure-cursor" {...line} data-cursor={control.name} /> : null;
      })}
      {handled.map((control) => {
        const at = handleAt(panel, control, values);
        return (
          <g key={control.name}>
            <RoundFocusRing id={`${id}-ring-${control.name}`} cx={at[0]} cy={at[1]} r={11} />
            <circle
              className="cx-figure-handle"
              cx={at[0]}
              cy={at[1]}
              r={11}
              data-handle={control.name}
              role="slider"
              tabIndex={0}
              aria-label={words.figureWords.drag(control.label)}
              aria-valuemin={control.min}
              aria-valuemax={control.max}
              aria-valuenow={values[control.name]}
              aria-valuetext={controlText(control, values[control.name])}
              onKeyDown={(event) => {
                const direction = ARROWS[event.key];
                if (!direction) return;
                event.preventDefault();
                const found = valuesStepped(panel, control, values, direction, allControls);
                if (found) onDrag(found);
              }}
              onPointerDown={(event) => event.currentTarget.setPointerCapture?.(event.pointerId)}
              onPointerMove={(event) => {
                if (event.buttons !== 1 && event.pointerType !== "touch") return;
                onDrag(valuesNear(panel, control, values, pointerAt(event), allControls));
              }}
            />
          </g>
        );
      })}
    </svg>
  );
}

// What a panel's interaction holds after the learner chose `target`, from
// the pick before it.
function nextPick(panel, values, pick, target) {
  const interaction = interactionOf(panel);
  switch (interaction) {
    case "liga": {
      const arrows = pick?.arrows ?? relationOf(panel.campos, values)?.arrows.map((arrow) => [arrow.from, arrow.to]) ?? [];
      return linkTap({ ...pick, arrows }, target.side, target.text);
    }
    case "escolhe":
      return chooseTap(pick, target.side, target.text);
    case "escolhe linha":
    case "escolhe casa":
      return tableTap(pick, interaction, target.row, target.column, false);
    case "edita": {
      const counts = pick?.counts ?? dotPlotOf(panel.campos, values)?.counts ?? [];
      return { counts: editDots(counts, target.add ?? target.remove, target.add !== undefined ? 1 : -1) };
    }
    case "traça caminho":
      return { path: pathTap(pick?.path, target.point) };
    default: {
      const wanted = pointsWanted(interaction);
      return wanted > 0 ? { chosen: pointsTap(pick?.chosen, target.point, wanted), wanted } : pick;
    }
  }
}

// The facts of a panel's drawing that its interaction's sentence reads.
function pickFacts(panel, values, pick) {
  const relation = panel.kind === "relacao" ? relationOf(panel.campos, values, pick) : null;
  return {
    objects: relation?.objects.map((item) => item.text) ?? [],
    arrows: relation?.arrows.map((arrow) => [arrow.from, arrow.to]) ?? [],
    rows: panel.kind === "tabela" ? tableOf(panel.campos, values).map((row) => row.map((cell) => cell.text)) : [],
    counts: panel.kind === "diagrama-de-pontos" ? (dotPlotOf(panel.campos, values, pick)?.counts ?? []) : [],
    points: panel.kind === "desenho" ? drawingPoints(panel.campos, values) : {},
  };
}

// The sentence that says what the learner's interaction makes, and the
// button that starts it again.
function PickLine({ panel, values, pick, onReset }) {
  const w = words.figureWords;
  const interaction = interactionOf(panel);
  const sentence = pickSentence(interaction, pick, pickFacts(panel, values, pick), w);
  if (!sentence) return null;
  const started = pick && Object.keys(pick).length > 0;
  return (
    <div className="cx-figure-pick" data-interaction={interaction}>
      <p className="cx-figure-pick-line" aria-live="polite">
        {sentence}
      </p>
      <p className="cx-quiet cx-figure-pick-hint">{w.picks.hints[interaction] ?? w.picks.hints.points}</p>
      {started ? (
        <button type="button" className="cx-figure-draw" onClick={onReset}>
          {w.picks.reset}
        </button>
      ) : null}
    </div>
  );
}

function Control({ control, value, onChange, onDraw }) {
  const w = words.figureWords;
  if (control.hidden) return null;
  if (control.type === "choice") {
    return (
      <div className="cx-figure-control" role="radiogroup" aria-label={control.label}>
        <span className="cx-figure-label">{control.label}</span>
        {control.labels.map((label, index) => (
          <button key={label} type="button" role="radio" aria-checked={Math.round(value) === index + 1} className="cx-figure-choice" onClick={() => onChange(index + 1)}>
            {label}
          </button>
        ))}
        {control.draw !== undefined ? (
          <button type="button" className="cx-figure-draw" onClick={onDraw}>
            {control.draw || w.draw}
          </button>
        ) : null}
      </div>
    );
  }
  return (
    <label className="cx-figure-control">
      <span className="cx-figure-label">{control.label}</span>
      <input
        type="range"
        min={control.min}
        max={control.max}
        step={control.step}
        value={value}
        data-name={control.name}
        onChange={(event) => onChange(snap(control, Number(event.target.value)))}
      />
      <output className="cx-figure-value">{controlText(control, value)}</output>
      {control.draw !== undefined ? (
        <button type="button" className="cx-figure-draw" onClick={onDraw}>
          {control.draw || w.draw}
        </button>
      ) : null}
    </label>
  );
}

function Tour({ steps, at, values, onMove }) {
  const w = words.figureWords;
  const step = steps[at];
  const [given, setGiven] = useState("");
  useEffect(() => setGiven(""), [at]);
  const done = stepDone(step, values, given);
  const wait = step.actions.find((action) => action.kind === "wait" || action.kind === "ask");
  return (
    <div className="cx-figure-tour" aria-label={w.tour}>
      <p className="cx-figure-step">
        <span className="cx-quiet">{w.step(at + 1, steps.length)}</span> {fill(step.sentence, values)}
        {done && wait?.done ? <strong className="cx-figure-done"> {wait.done}</strong> : null}
      </p>
      {wait?.kind === "ask" ? (
        <input className="cx-figure-answer" inputMode="decimal" aria-label={w.answer} value={given} onChange={(event) => setGiven(event.target.value)} />
      ) : null}
      <button type="button" onClick={() => onMove(at - 1)} disabled={at === 0}>
        {w.previousStep}
      </button>
      <button type="button" onClick={() => onMove(at + 1)} disabled={at === steps.length - 1}>
        {w.nextStep}
      </button>
    </div>
  );
}

// The figure's "How to read": folded text, and, when the figure has its
// clips, the button that reads it aloud with the sentence being read lit.
function HowToRead({ figura }) {
  const w = words.figureWords;
  const clips = useMemo(() => comoClips(figura), [figura]);
  const [open, setOpen] = useState(false);
  const [heard, setHeard] = useState({ playing: false, sentence: null, failed: false });
  const stop = useRef(null);
  useEffect(() => () => stop.current?.(), []);
  const sentences = comoSentences(figura.como);
  const listen = () => {
    if (heard.playing) {
      stop.current?.();
      return;
    }
    setOpen(true);
    stop.current = readComo(clips, setHeard);
  };
  return (
    <div className="cx-figure-como">
      <details open={open} onToggle={(event) => setOpen(event.currentTarget.open)}>
        <summary>{w.howToRead}</summary>
        {open ? (
          <p>
            {sentences.map((sentence, at) => (
              <span key={at} data-lit={heard.playing && heard.sentence === at ? "true" : undefined}>
                {at > 0 ? " " : ""}
                {sentence}
              </span>
            ))}
          </p>
        ) : null}
      </details>
      {clips.length > 0 ? (
        <button type="button" className="cx-figure-draw" aria-pressed={heard.playing} onClick={listen}>
          {heard.playing ? w.stopListening : w.listen}
        </button>
      ) : null}
      {heard.failed ? (
        <p className="cx-quiet cx-figure-voice-failed" role="status">
          {w.voiceFailed}
        </p>
      ) : null}
    </div>
  );
}

export function Figure({ figura, texto = "", picture = null, onState, drawn = false }) {
  const w = words.figureWords;
  // Read once per description: a page that builds the same description
  // anew at each drawing keeps the figure and its values.
  const description = useMemo(() => JSON.stringify(figura ?? null), [figura]);
  const figure = useMemo(() => readFigure(figura), [description]);
  // A book's figure is drawn when something in it moves; a lesson's data
  // figure (`drawn`) is drawn whenever it reads.
  const live = figure.errors.length === 0 && (drawn || isLive(figura));
  const still = useMemo(prefersStill, []);
  const [values, setValues, moveTo] = useValues(useMemo(() => startValues(figure), [figure]), still);
  const [steps, setSteps] = useState({});
  const [picks, setPicks] = useState({});
  const labels = labelsAt(figure, values);

  useEffect(() => {
    if (live && onState) onState(stateText(figure, values, steps, picks));
  }, [live, figure, values, steps, picks, onState]);

  // A tour's first step is entered when the figure is shown: its actions
  // apply as any step's do.
  useEffect(() => {
    if (!live) return;
    const targets = Object.assign({}, ...figure.panels.map((panel) => (panel.steps.length > 0 ? stepTargets(panel.steps[0], startValues(figure)) : {})));
    moveTo(targets);
    // Once per figure read.
  }, [live, figure]);

  if (!live) {
    return (
      <figure className="cx-figure cx-figure-still">
        {picture ? <img src={picture} alt="" /> : null}
        <figcaption>{captionOf(texto)}</figcaption>
      </figure>
    );
  }

  const set = (name, value) => setValues((old) => ({ ...old, [name]: value }));
  // A handle dragged sets one value, or two; each goes on its control's steps.
  const setMany = (found) =>
    setValues((old) => {
      const next = { ...old };
      for (const [name, value] of Object.entries(found)) {
        const control = figure.controls.find((entry) => entry.name === name);
        if (control) next[name] = snap(control, value);
      }
      return next;
    });
  const pickOn = (index, target) => setPicks((old) => ({ ...old, [index]: nextPick(figure.panels[index], values, old[index], target) }));
  const resetPick = (index) =>
    setPicks((old) => {
      const next = { ...old };
      delete next[index];
      return next;
    });
  const draw = (control) => {
    const count = Math.round((control.max - control.min) / control.step);
    const random = globalThis.crypto?.getRandomValues ? globalThis.crypto.getRandomValues(new Uint32Array(1))[0] / 4294967296 : 0.5;
    moveTo({ [control.name]: { to: snap(control, control.min + Math.floor(random * (count + 1)) * control.step) } });
  };
  const moveStep = (panelIndex, to) => {
    const panel = figure.panels[panelIndex];
    const at = Math.max(0, Math.min(panel.steps.length - 1, to));
    setSteps((old) => ({ ...old, [panelIndex]: at }));
    moveTo(stepTargets(panel.steps[at], panelValues(panel, values)));
  };
  const many = figure.panels.length >= 3;
  // What the current steps of the tours show, lit in every panel.
  const shown = figure.panels.flatMap((panel, index) => (panel.steps.length > 0 ? stepShown(panel.steps[steps[index] ?? 0]) : []));

  return (
    <figure className="cx-figure" aria-label={w.figure} data-figure={figura.name}>
      <div className="cx-figure-panels">
        {figure.panels.map((panel, index) => {
          const own = figure.controls.filter((control) => control.panel === index);
          const here = panelValues(panel, values);
          const sentence = sentenceAt(panel.sentences, here);
          const size = String(panel.campos.tamanho ?? "").trim();
          const classes = ["cx-figure-panel", many && !size ? "cx-figure-small" : "", size === "grande" ? "cx-figure-large" : "", size === "pequeno" ? "cx-figure-small" : ""];
          return (
            <section key={index} className={classes.filter(Boolean).join(" ")} data-panel={index + 1} data-kind={panel.kind}>
              {panel.campos.titulo ? <h4 className="cx-figure-title">{fill(panel.campos.titulo, here, labels)}</h4> : null}
              <Picture panel={panel} values={here} labels={labels} controls={panel.declared ?? own} allControls={figure.controls} pick={picks[index] ?? null} shown={shown} onPick={(target) => pickOn(index, target)} onDrag={setMany} />
              {interactionOf(panel) ? <PickLine panel={panel} values={here} pick={picks[index] ?? null} onReset={() => resetPick(index)} /> : null}
              {own.length > 0 ? (
                <div className="cx-figure-controls" aria-label={w.controls}>
                  {own.map((control) => (
                    <Control key={control.name} control={control} value={values[control.name]} onChange={(value) => set(control.name, value)} onDraw={() => draw(control)} />
                  ))}
                </div>
              ) : null}
              {panel.readouts.length > 0 ? (
                <dl className="cx-figure-readouts" aria-label={w.readouts}>
                  {panel.readouts.map((readout) => (
                    <div key={readout.label} data-readout={readout.label} data-lit={shown.includes(readout.label) ? "true" : undefined}>
                      <dt>{readout.label}</dt>
                      <dd>{readoutText(readout, here)}</dd>
                    </div>
                  ))}
                </dl>
              ) : null}
              {sentence ? (
                <p className="cx-figure-sentence" aria-live="polite">
                  {fill(sentence.text, here, labels)}
                </p>
              ) : null}
              {panel.steps.length > 0 ? <Tour steps={panel.steps} at={steps[index] ?? 0} values={here} onMove={(to) => moveStep(index, to)} /> : null}
            </section>
          );
        })}
      </div>
      {figura.como ? <HowToRead figura={figura} /> : null}
    </figure>
  );
}

export default Figure;
