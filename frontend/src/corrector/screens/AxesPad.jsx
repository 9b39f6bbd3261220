// Drawing on the axes where there is no lined sheet: one drawing row of the
// page made on a grid that fits the screen. Once the pen rests the drawing
// row replaces the one being made (or is added after the others); an empty
// drawing takes its row off the page again.
import { useCallback, useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { words } from "../strings.js";
import { drawingInk, drawingSize, drawingUnit, referencialFor } from "./axes.js";
import { READ_DELAY_MS } from "./ink.js";
import { ERASER_RADIUS, passesNear } from "./sheet.js";

const pathOf = (stroke) => stroke.x.map((x, i) => `${i === 0 ? "M" : "L"}${x} ${stroke.y[i]}`).join(" ") + (stroke.x.length === 1 ? " l0.1 0" : "");

// `rows` are the page's rows; `onWrite(rows)` writes them (deleting the page
// when none is left) and answers {id, rows}, or throws.
export function AxesPad({ rows, onWrite, exercisePoints, number }) {
  const w = words.writeWords;
  const [referencial] = useState(() => referencialFor(exercisePoints));
  const unit = drawingUnit(referencial);
  const { width, height } = drawingSize(referencial, unit);
  const [strokes, setStrokes] = useState([]);
  const [erasing, setErasing] = useState(false);
  const [trouble, setTrouble] = useState(null);
  const [busy, setBusy] = useState(false);
  const strokesRef = useRef([]);
  const history = useRef([]);
  const live = useRef(null);
  const timer = useRef(null);
  const generation = useRef(0);
  // The row of the page this drawing is, once it is on the page.
  const at = useRef(null);
  const surface = useRef(null);
  const context = useRef({ rows, onWrite });
  context.current = { rows, onWrite };

  const change = (next) => {
    strokesRef.current = next;
    setStrokes(next);
  };

  useEffect(
    () => () => {
      clearTimeout(timer.current);
      generation.current += 1;
    },
    [],
  );

  const keep = useCallback(async (mine) => {
    const drawn = strokesRef.current;
    const current = context.current.rows.slice();
    const ink = drawn.length > 0 ? drawingInk(drawn, referencial, unit) : null;
    if (drawn.length > 0 && !ink) {
      setTrouble(w.lineTrouble(number, w.keepFailed));
      return;
    }
    const row = ink ? { drawing: { referencial, ink } } : null;
    const place = at.current !== null && current[at.current]?.drawing ? at.current : null;
    if (place === null && !row) return;
    if (place === null) current.push(row);
    else if (row) current[place] = row;
    else current.splice(place, 1);
    setBusy(true);
    try {
      await context.current.onWrite(current);
      // Where the drawing now is, even when the pen has moved on since.
      at.current = row ? (place ?? current.length - 1) : null;
      if (mine === generation.current) setTrouble(null);
    } catch {
      setTrouble(w.lineTrouble(number, w.keepFailed));
    } finally {
      setBusy(false);
    }
  }, [referencial, unit, w, number]);

  const schedule = () => {
    generation.current += 1;
    clearTimeout(timer.current);
    const mine = generation.current;
    timer.current = setTimeout(() => keep(mine), READ_DELAY_MS);
  };

  const pointAt = (event) => {
    const box = surface.current.getBoundingClientRect();
    const scale = box.width > 0 ? width / box.width : 1;
    return [Math.round((event.clientX - box.left) * scale * 10) / 10, Math.round((event.clientY - box.top) * scale * 10) / 10];
  };

  const down = (event) => {
    if (event.pointerType === "mouse" && event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    clearTimeout(timer.current);
    generation.current += 1;
    history.current.push(strokesRef.current);
    const point = pointAt(event);
    if (erasing) {
      live.current = { erasing: true };
      change(strokesRef.current.filter((stroke) => !passesNear(stroke, point, ERASER_RADIUS)));
      return;
    }
    live.current = { x: [point[0]], y: [point[1]] };
    change([...strokesRef.current, live.current]);
  };

  const move = (event) => {
    const now = live.current;
    if (!now) return;
    const point = pointAt(event);
    if (now.erasing) {
      const left = strokesRef.current.filter((stroke) => !passesNear(stroke, point, ERASER_RADIUS));
      if (left.length !== strokesRef.current.length) change(left);
      return;
    }
    const grown = { x: [...now.x, point[0]], y: [...now.y, point[1]] };
    live.current = grown;
    const list = strokesRef.current.slice();
    list[list.length - 1] = grown;
    change(list);
  };

  const up = () => {
    if (!live.current) return;
    live.current = null;
    schedule();
  };

  const undo = () => {
    const last = history.current.pop();
    if (!last) return;
    change(last);
    schedule();
  };

  const clear = () => {
    history.current.push(strokesRef.current);
    change([]);
    schedule();
  };

  const grid = [];
  for (let gx = Math.ceil(referencial.x[0]); gx <= referencial.x[1]; gx += 1) {
    const x = (gx - referencial.x[0]) * unit;
    grid.push(<line key={`x${gx}`} className={gx === 0 ? "cx-axis" : gx % referencial.step === 0 ? "cx-grid-step" : "cx-grid"} x1={x} x2={x} y1={0} y2={height} />);
  }
  for (let gy = Math.ceil(referencial.y[0]); gy <= referencial.y[1]; gy += 1) {
    const y = (referencial.y[1] - gy) * unit;
    grid.push(<line key={`y${gy}`} className={gy === 0 ? "cx-axis" : gy % referencial.step === 0 ? "cx-grid-step" : "cx-grid"} x1={0} x2={width} y1={y} y2={y} />);
  }

  return (
    <section className="cx-axes-pad" aria-label={w.tool.axes}>
      <p className="cx-quiet">{w.axesHint}</p>
      <svg
        ref={surface}
        className="cx-axes-surface"
        data-testid="axes-pad"
        role="img"
        aria-label={w.tool.axes}
        viewBox={`0 0 ${width} ${height}`}
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={up}
        onPointerCancel={up}
      >
        <rect className="cx-axes-ground" x="0" y="0" width={width} height={height} />
        {grid}
        {strokes.map((stroke, k) => (
          <path key={k} className="cx-ink cx-drawn" d={pathOf(stroke)} />
        ))}
      </svg>
      <div aria-live="polite" className="cx-hand-status">
        {busy ? <p className="cx-quiet">{w.keeping}</p> : null}
        {trouble ? (
          <p role="alert" className="cx-trouble">
            {trouble}
          </p>
        ) : null}
      </div>
      <div className="cx-actions">
        <button type="button" className="cx-tool" aria-pressed={!erasing} onClick={() => setErasing(false)}>
          {w.tool.pen}
        </button>
        <button type="button" className="cx-tool" aria-pressed={erasing} onClick={() => setErasing(true)}>
          {w.tool.eraser}
        </button>
        <Button variant="secondary" onClick={undo} disabled={strokes.length === 0 && history.current.length === 0}>
          {w.undo}
        </Button>
        <Button variant="secondary" onClick={clear} disabled={strokes.length === 0}>
          {w.clear}
        </Button>
      </div>
    </section>
  );
}
