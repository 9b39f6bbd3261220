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
// whenever the values change, for asking about the figure).
import { useEffect, useId, useMemo, useRef, useState } from "react";

import { words } from "../strings.js";
import { HEIGHT, WIDTH, handleAt, shapesOf, tableOf, valueNear } from "./drawing.js";
import { captionOf, controlText, fill, isLive, labelsAt, readFigure, readoutText, sentenceAt, snap, startValues, stateText, stepDone, stepTargets } from "./notation.js";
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

function Shape({ shape, id }) {
  const stroke = shape.colour;
  const common = { stroke, strokeWidth: shape.width ?? 2, strokeDasharray: shape.dash ?? undefined, fill: "none" };
  switch (shape.type) {
    case "line":
      return <line x1={shape.x1} y1={shape.y1} x2={shape.x2} y2={shape.y2} {...common} markerEnd={shape.arrow ? "url(#cx-figure-arrow)" : undefined} data-name={shape.name} data-lit={shape.lit ? "true" : undefined} />;
    case "path":
      return <path d={shape.d} {...common} fill={shape.fill ? stroke : "none"} fillOpacity={shape.fill ? 0.35 : undefined} data-name={shape.name} />;
    case "circle":
      return <circle cx={shape.x} cy={shape.y} r={shape.r} {...common} />;
    case "region":
      return <Region shape={shape} id={id} />;
    case "ellipse":
      return <ellipse cx={shape.x} cy={shape.y} rx={shape.rx} ry={shape.ry} {...common} />;
    case "dot":
      return <circle cx={shape.x} cy={shape.y} r={shape.r} fill={stroke} />;
    case "text":
      return (
        <text x={shape.x} y={shape.y} textAnchor={shape.anchor} className="cx-figure-text" fontSize={shape.size ?? 12} fontWeight={shape.strong ? 600 : undefined} style={shape.colour ? { fill: shape.colour } : undefined} data-region={shape.region}>
          {shape.text}
        </text>
      );
    case "rect":
      if (shape.outline) return <rect x={shape.x} y={shape.y} width={shape.w} height={shape.h} rx={6} {...common} strokeWidth={1} />;
      return <rect x={shape.x} y={shape.y} width={Math.max(0, shape.w)} height={Math.max(0, shape.h)} fill={stroke} data-label={shape.label} />;
    case "point":
      return (
        <g data-point={shape.name}>
          <circle cx={shape.x} cy={shape.y} r={3.5} fill={stroke} />
          {shape.label ? (
            <text x={shape.x + 6} y={shape.y - 6} className="cx-figure-name">
              {shape.name}
            </text>
          ) : null}
        </g>
      );
    default:
      return null;
  }
}

function Picture({ panel, values, labels, controls, onDrag }) {
  const shapes = shapesOf(panel, values);
  const svg = useRef(null);
  const id = `cx-figure-${useId().replace(/[^A-Za-z0-9_-]/g, "")}`;
  if (panel.kind === "tabela") {
    return (
      <table className="cx-figure-table">
        <tbody>
          {tableOf(panel.campos, values).map((row, r) => (
            <tr key={r}>
              {row.map((cell, c) =>
                cell.head ? (
                  <th key={c} data-lit={cell.lit ? "true" : undefined}>
                    {cell.text}
                  </th>
                ) : (
                  <td key={c} data-lit={cell.lit ? "true" : undefined}>
                    {cell.text}
                  </td>
                ),
              )}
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
  const dragged = controls.filter((control) => control.drag?.point && control.type === "slider");
  const pointerAt = (event) => {
    const box = svg.current.getBoundingClientRect();
    return [((event.clientX - box.left) / Math.max(box.width, 1)) * WIDTH, ((event.clientY - box.top) / Math.max(box.height, 1)) * HEIGHT];
  };
  return (
    <svg ref={svg} className="cx-figure-svg" viewBox={`0 0 ${WIDTH} ${HEIGHT}`} role="img" aria-label={fill(panel.campos.titulo ?? "", values, labels)}>
      <defs>
        <marker id="cx-figure-arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="6" markerHeight="6" orient="auto-start-reverse">
          <path d="M0 0 L10 5 L0 10 Z" fill="currentColor" />
        </marker>
      </defs>
      {shapes.map((shape, index) => (
        <Shape key={index} shape={shape} id={`${id}-${index}`} />
      ))}
      {dragged.map((control) => {
        const at = handleAt(panel, control, values);
        if (!at) return null;
        return (
          <circle
            key={control.name}
            className="cx-figure-handle"
            cx={at[0]}
            cy={at[1]}
            r={11}
            aria-label={words.figureWords.drag(control.label)}
            onPointerDown={(event) => event.currentTarget.setPointerCapture?.(event.pointerId)}
            onPointerMove={(event) => {
              if (event.buttons !== 1 && event.pointerType !== "touch") return;
              onDrag(control, valueNear(panel, control, values, pointerAt(event)));
            }}
          />
        );
      })}
    </svg>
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

export function Figure({ figura, texto = "", picture = null, onState }) {
  const w = words.figureWords;
  const figure = useMemo(() => readFigure(figura), [figura]);
  const live = figure.errors.length === 0 && isLive(figura);
  const still = useMemo(prefersStill, []);
  const [values, setValues, moveTo] = useValues(useMemo(() => startValues(figure), [figure]), still);
  const [steps, setSteps] = useState({});
  const [reading, setReading] = useState(false);
  const labels = labelsAt(figure, values);

  useEffect(() => {
    if (live && onState) onState(stateText(figure, values, steps));
  }, [live, figure, values, steps, onState]);

  if (!live) {
    return (
      <figure className="cx-figure cx-figure-still">
        {picture ? <img src={picture} alt="" /> : null}
        <figcaption>{captionOf(texto)}</figcaption>
      </figure>
    );
  }

  const set = (name, value) => setValues((old) => ({ ...old, [name]: value }));
  const draw = (control) => {
    const count = Math.round((control.max - control.min) / control.step);
    const random = globalThis.crypto?.getRandomValues ? globalThis.crypto.getRandomValues(new Uint32Array(1))[0] / 4294967296 : 0.5;
    moveTo({ [control.name]: { to: snap(control, control.min + Math.floor(random * (count + 1)) * control.step) } });
  };
  const moveStep = (panelIndex, to) => {
    const panel = figure.panels[panelIndex];
    const at = Math.max(0, Math.min(panel.steps.length - 1, to));
    setSteps((old) => ({ ...old, [panelIndex]: at }));
    moveTo(stepTargets(panel.steps[at], values));
  };
  const many = figure.panels.length >= 3;

  return (
    <figure className="cx-figure" aria-label={w.figure} data-figure={figura.name}>
      <div className="cx-figure-panels">
        {figure.panels.map((panel, index) => {
          const own = figure.controls.filter((control) => control.panel === index);
          const sentence = sentenceAt(panel.sentences, values);
          const small = many && !panel.campos.tamanho;
          return (
            <section key={index} className={small ? "cx-figure-panel cx-figure-small" : "cx-figure-panel"} data-panel={index + 1} data-kind={panel.kind}>
              {panel.campos.titulo ? <h4 className="cx-figure-title">{fill(panel.campos.titulo, values, labels)}</h4> : null}
              <Picture panel={panel} values={values} labels={labels} controls={own} onDrag={(control, value) => set(control.name, snap(control, value))} />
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
                    <div key={readout.label} data-readout={readout.label}>
                      <dt>{readout.label}</dt>
                      <dd>{readoutText(readout, values)}</dd>
                    </div>
                  ))}
                </dl>
              ) : null}
              {sentence ? (
                <p className="cx-figure-sentence" aria-live="polite">
                  {fill(sentence.text, values, labels)}
                </p>
              ) : null}
              {panel.steps.length > 0 ? <Tour steps={panel.steps} at={steps[index] ?? 0} values={values} onMove={(to) => moveStep(index, to)} /> : null}
            </section>
          );
        })}
      </div>
      {figura.como ? (
        <details className="cx-figure-como" onToggle={(event) => setReading(event.currentTarget.open)}>
          <summary>{w.howToRead}</summary>
          {reading ? <p>{figura.como}</p> : null}
        </details>
      ) : null}
    </figure>
  );
}

export default Figure;
