// The writing surface: the learner writes with pen, mouse or touch; strokes and
// erasures travel through the notebook's ink queue.
import { useEffect, useRef, useState } from "react";

import { inkWords as words } from "../use-color-mode.js";
import { INK_LIMITS, PAPER } from "./ink.js";

const round = (value) => Math.round(value * 100) / 100;

// Screen to paper coordinates through the inverse of the paper's screen matrix;
// null for a matrix that cannot be inverted.
export function toPaper(matrix, x, y) {
  const { a, b, c, d, e, f } = matrix;
  const det = a * d - b * c;
  if (Math.abs(det) < 1e-12) return null;
  const px = (d * (x - e) - c * (y - f)) / det;
  const py = (-b * (x - e) + a * (y - f)) / det;
  return { x: px, y: py };
}

function pathOf(stroke) {
  const points = stroke.samples;
  if (points.length === 0) return "";
  if (points.length === 1) return `M${points[0].x} ${points[0].y}l0.01 0`;
  return points.map((p, i) => `${i === 0 ? "M" : "L"}${p.x} ${p.y}`).join("");
}

export function InkPad({ controller, view, uuid = () => globalThis.crypto.randomUUID() }) {
  const svgRef = useRef(null);
  const drawing = useRef(null);
  const [tool, setTool] = useState("pen");
  const [live, setLive] = useState(null);
  const [status, setStatus] = useState(null);
  const notebookId = view.notebook.id;
  const ink = controller.ink(notebookId);
  const width = Math.min(PAPER.max, Math.max(PAPER.minWidth, view.paperExtent?.width || PAPER.minWidth));
  const height = Math.min(PAPER.max, Math.max(PAPER.minHeight, view.paperExtent?.height || PAPER.minHeight));
  const strokes = ink.overlay(view.strokes, view.sourceRevision.activeStrokeIds);

  useEffect(() => {
    if (status && ink.totals.edits === 0) setStatus(null);
  }, [status, ink.totals.edits]);

  const paperPoint = (event) => {
    const svg = svgRef.current;
    const matrix = svg?.getScreenCTM?.();
    if (!matrix) return null;
    const point = toPaper(matrix, event.clientX, event.clientY);
    if (!point) return null;
    return { x: round(Math.min(width, Math.max(0, point.x))), y: round(Math.min(height, Math.max(0, point.y))) };
  };

  const draws = (event) =>
    event.isPrimary && event.button === 0 && ["mouse", "pen", "touch"].includes(event.pointerType || "mouse");

  const switchTool = async (next) => {
    try {
      await controller.flushInk(notebookId);
    } catch (error) {
      controller.setError(error);
    }
    setTool(next);
  };

  const onPointerDown = (event) => {
    if (!draws(event) || tool === "move") return;
    const point = paperPoint(event);
    if (!point) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    if (tool === "eraser") {
      drawing.current = { kind: "erase", ids: new Set(), matrix: null };
      eraseAt(point);
      return;
    }
    const stroke = {
      id: uuid(),
      surface: { width, height },
      pointerType: event.pointerType || "mouse",
      samples: [{ x: point.x, y: point.y, elapsedMs: 0, pressure: round(event.pressure || 0.5) }],
    };
    const room = ink.room(1, JSON.stringify(stroke).length);
    if (room !== "ok") {
      setStatus(room === "long" ? "long" : "paused");
      return;
    }
    drawing.current = { kind: "stroke", stroke, started: performance.now(), bytes: JSON.stringify(stroke).length };
    setLive({ ...stroke });
  };

  const eraseAt = (point) => {
    const hit = strokes.find((stroke) =>
      stroke.samples.some((sample) => Math.hypot(sample.x - point.x, sample.y - point.y) < 8),
    );
    if (hit) drawing.current.ids.add(hit.id);
  };

  const onPointerMove = (event) => {
    const current = drawing.current;
    if (!current) return;
    const point = paperPoint(event);
    if (!point) return;
    if (current.kind === "erase") {
      eraseAt(point);
      return;
    }
    const samples = current.stroke.samples;
    const elapsedMs = Math.round(performance.now() - current.started);
    if (elapsedMs < samples[samples.length - 1].elapsedMs) return;
    const sample = { x: point.x, y: point.y, elapsedMs, pressure: round(event.pressure || 0.5) };
    const bytes = current.bytes + JSON.stringify(sample).length + 1;
    const room = ink.room(samples.length + 1, bytes);
    if (room !== "ok") {
      setStatus(room === "long" ? "long" : "paused");
      finish();
      return;
    }
    samples.push(sample);
    current.bytes = bytes;
    setLive({ ...current.stroke, samples: [...samples] });
  };

  const finish = () => {
    const current = drawing.current;
    drawing.current = null;
    setLive(null);
    if (!current) return;
    if (current.kind === "erase") {
      if (current.ids.size > 0) controller.addInkEdit({ removeStrokeIds: [...current.ids], clientEditId: uuid() }, notebookId);
      return;
    }
    controller.addInkEdit({ addStroke: current.stroke, clientEditId: uuid() }, notebookId);
  };

  const findWriting = () => {
    const first = strokes[0]?.samples?.[0];
    if (!first || !svgRef.current) return;
    const box = svgRef.current.getBoundingClientRect();
    svgRef.current.parentElement?.scrollTo?.({ left: (first.x / width) * box.width - 40, top: (first.y / height) * box.height - 40 });
  };

  let line;
  if (status === "long") line = words.liftPen;
  else if (status === "paused") line = words.paused;
  else if (ink.failure) line = words.waiting;
  else if (ink.totals.edits > 0) line = words.saving(ink.totals.edits);
  else if (strokes.length > 0) line = words.preserved(strokes.length);
  else line = words.empty;

  return (
    <div className="nb-ink">
      <div className="nb-ink-tools" role="toolbar">
        {[
          ["pen", words.pen],
          ["eraser", words.eraser],
          ["move", words.move],
        ].map(([name, label]) => (
          <button
            key={name}
            type="button"
            className={tool === name ? "nb-tool nb-tool-on" : "nb-tool"}
            aria-pressed={tool === name}
            onClick={() => switchTool(name)}
          >
            {label}
          </button>
        ))}
        <button type="button" className="nb-tool" onClick={findWriting}>
          {words.find}
        </button>
      </div>
      <div className={tool === "move" ? "nb-paper-frame nb-paper-move" : "nb-paper-frame"}>
        <svg
          ref={svgRef}
          className="nb-paper"
          role="img"
          aria-label={words.paper}
          viewBox={`0 0 ${width} ${height}`}
          style={{ touchAction: tool === "move" ? "pan-x pan-y" : "none" }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={finish}
          onPointerCancel={finish}
          data-strokes={strokes.length}
        >
          <defs>
            <pattern id="nb-dots" width="20" height="20" patternUnits="userSpaceOnUse">
              <circle cx="1" cy="1" r="0.8" className="nb-paper-dot" />
            </pattern>
          </defs>
          <rect x="0" y="0" width={width} height={height} fill="url(#nb-dots)" />
          {strokes.map((stroke) => (
            <path key={stroke.id} d={pathOf(stroke)} className="nb-stroke" data-stroke-id={stroke.id} />
          ))}
          {live ? <path d={pathOf(live)} className="nb-stroke nb-stroke-live" /> : null}
        </svg>
      </div>
      <div className="nb-ink-status" role="status">
        {line}
        {ink.failure ? (
          <button type="button" className="nb-link" onClick={() => controller.retryPending(notebookId)}>
            {words.retrySave}
          </button>
        ) : null}
      </div>
    </div>
  );
}

export { INK_LIMITS };
