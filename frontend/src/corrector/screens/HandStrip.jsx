// The strip a row is handwritten on: strokes drawn with a pen, a finger or
// the main mouse button, read once the pen rests, and kept on the page as a
// handwritten row when the reader says the line is finished.
import { useCallback, useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { isComputer, words } from "../strings.js";
import { invoke } from "../common/shared.js";
import { DEFAULT_PEN, MAX_COORDINATE, READ_DELAY_MS, handTrouble, inkOf, readingStrokes, recentRequests, tenth } from "./ink.js";
import { readPen } from "./sheet.js";

const STRIP_HEIGHT = 120;
// Room kept to the right of the writing, so that the next sign has space.
const ROOM = 240;
const SCROLL_AFTER_MS = 350;

const pathOf = (stroke) => stroke.x.map((x, i) => `${i === 0 ? "M" : "L"}${x} ${stroke.y[i]}`).join(" ") + (stroke.x.length === 1 ? " l0.1 0" : "");

const reducedMotion = () => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;

// `onKeep(row, reading)` keeps the row on the page (the reader's answer goes
// with it) and answers the page's notebook id; it throws when the row could
// not be kept. `onTrouble(code)` hears why a row was not read.
export function HandStrip({ number, above, notebookId, onKeep, onKeyboard, onTrouble = null }) {
  const w = words.writeWords;
  const [strokes, setStrokes] = useState([]);
  const [phase, setPhase] = useState("idle");
  const [note, setNote] = useState(null);
  const [trouble, setTrouble] = useState(null);
  const [pointer, setPointer] = useState(null);
  const [stripWidth, setStripWidth] = useState(0);
  const strokesRef = useRef([]);
  const drawing = useRef(null);
  // Each new stroke, undo or clear starts a new generation: a reading asked
  // for an older one is ignored when it comes back.
  const generation = useRef(0);
  const readTimer = useRef(null);
  const scrollTimer = useRef(null);
  const requests = useRef([]);
  const scroller = useRef(null);
  const surface = useRef(null);
  const context = useRef({ number, above, notebookId, onKeep, onTrouble });
  context.current = { number, above, notebookId, onKeep, onTrouble };

  const change = (next) => {
    strokesRef.current = next;
    setStrokes(next);
  };

  useEffect(
    () => () => {
      clearTimeout(readTimer.current);
      clearTimeout(scrollTimer.current);
      generation.current += 1;
    },
    [],
  );

  const read = useCallback(
    async (mine) => {
      const taken = strokesRef.current;
      if (taken.length === 0) return;
      const { number: n, above: lastLine, notebookId: id } = context.current;
      const device = words.copyWords.device;
      setPhase("reading");
      const args = { strokes: readingStrokes(taken) };
      if (lastLine) args.above = lastLine;
      if (id) args.notebookId = id;
      let answer;
      try {
        answer = await invoke("read_hand", args);
      } catch (error) {
        if (mine !== generation.current) return;
        setPhase("idle");
        setNote(null);
        setTrouble(handTrouble(error?.code, n, w, device));
        context.current.onTrouble?.(error?.code ?? null);
        return;
      }
      if (mine !== generation.current) return;
      if (typeof answer?.request === "number") requests.current.push({ request: answer.request, at: Date.now() });
      if (!answer?.finished) {
        setPhase("idle");
        setTrouble(null);
        setNote(w.readSoFar(String(answer?.text ?? "")));
        return;
      }
      const ink = inkOf(
        taken,
        taken.map((stroke) => stroke.style ?? DEFAULT_PEN),
      );
      if (!ink || typeof answer.latex !== "string" || !answer.latex.trim()) {
        setPhase("idle");
        setTrouble(handTrouble(ink ? "hand_unreadable" : "keep", n, w, device));
        return;
      }
      const confidence = typeof answer.confidence === "number" && answer.confidence >= 0 && answer.confidence <= 1 ? answer.confidence : null;
      setPhase("keeping");
      setNote(null);
      try {
        const kept = await context.current.onKeep({ read: answer.latex, ink, confidence }, answer);
        // Strokes begun while the row was being kept stay for the next row.
        change(strokesRef.current.slice(taken.length));
        setTrouble(null);
        const linked = recentRequests(requests.current, Date.now());
        requests.current = [];
        if (kept && linked.length > 0) invoke("account_link_readings", { notebookId: kept, requests: linked }).catch(() => {});
      } catch {
        setTrouble(handTrouble("keep", n, w, device));
      } finally {
        setPhase("idle");
      }
    },
    [w],
  );

  const schedule = useCallback(() => {
    clearTimeout(readTimer.current);
    const mine = generation.current;
    readTimer.current = setTimeout(() => read(mine), READ_DELAY_MS);
  }, [read]);

  const pointAt = (event) => {
    const box = surface.current.getBoundingClientRect();
    return [tenth(event.clientX - box.left), tenth(event.clientY - box.top)];
  };

  const down = (event) => {
    if (phase === "keeping") return;
    if (event.pointerType === "mouse" && event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    generation.current += 1;
    clearTimeout(readTimer.current);
    setPointer(event.pointerType);
    const [x, y] = pointAt(event);
    // The pen chosen on the sheet writes here too.
    const pen = readPen();
    drawing.current = pen === DEFAULT_PEN ? { x: [x], y: [y] } : { x: [x], y: [y], style: pen };
    change([...strokesRef.current, drawing.current]);
  };

  const move = (event) => {
    const stroke = drawing.current;
    if (!stroke) return;
    const [x, y] = pointAt(event);
    const last = stroke.x.length - 1;
    if (stroke.x[last] === x && stroke.y[last] === y) return;
    const grown = { ...stroke, x: [...stroke.x, x], y: [...stroke.y, y] };
    drawing.current = grown;
    const list = strokesRef.current.slice();
    list[list.length - 1] = grown;
    change(list);
  };

  const up = () => {
    if (!drawing.current) return;
    drawing.current = null;
    schedule();
    // The strip follows the writing to the right once the hand has paused.
    clearTimeout(scrollTimer.current);
    scrollTimer.current = setTimeout(() => {
      const box = scroller.current;
      if (!box) return;
      const right = Math.max(0, ...strokesRef.current.flatMap((stroke) => stroke.x));
      const target = Math.max(0, right - box.clientWidth * 0.6);
      if (target > box.scrollLeft) {
        box.scrollTo({ left: target, behavior: reducedMotion() ? "auto" : "smooth" });
      }
    }, SCROLL_AFTER_MS);
  };

  const undo = () => {
    generation.current += 1;
    clearTimeout(readTimer.current);
    const rest = strokesRef.current.slice(0, -1);
    change(rest);
    setNote(null);
    setPhase("idle");
    if (rest.length > 0) schedule();
  };

  const clear = () => {
    generation.current += 1;
    clearTimeout(readTimer.current);
    change([]);
    setNote(null);
    setTrouble(null);
    setPhase("idle");
  };

  // The strip is in view when it opens and after each row it keeps: on a
  // long card or sheet it opens under the buttons that chose it, and the
  // row kept above it pushes it further down.
  const strip = useRef(null);
  useEffect(() => {
    if (typeof requestAnimationFrame !== "function") return undefined;
    const frame = requestAnimationFrame(() => strip.current?.scrollIntoView?.({ block: "nearest" }));
    return () => cancelAnimationFrame(frame);
  }, [number]);

  useEffect(() => {
    const box = scroller.current;
    if (!box) return undefined;
    const measure = () => setStripWidth(box.clientWidth);
    measure();
    if (typeof ResizeObserver !== "function") return undefined;
    const watch = new ResizeObserver(measure);
    watch.observe(box);
    return () => watch.disconnect();
  }, []);

  const right = strokes.reduce((most, stroke) => Math.max(most, ...stroke.x), 0);
  const width = Math.min(MAX_COORDINATE, Math.max(stripWidth, right + ROOM));
  const by = isComputer() ? "computer" : pointer === "pen" ? "pen" : "finger";
  const busy = phase === "keeping";

  return (
    <section ref={strip} className="cx-hand" aria-label={w.strip}>
      <p className="cx-quiet">{w.readsWhen(by)}</p>
      <div className="cx-hand-label">{w.writing(number)}</div>
      <div className="cx-strip" ref={scroller}>
        <svg
          ref={surface}
          className="cx-strip-surface"
          data-testid="hand-strip"
          role="img"
          aria-label={w.strip}
          width={width || "100%"}
          height={STRIP_HEIGHT}
          onPointerDown={down}
          onPointerMove={move}
          onPointerUp={up}
          onPointerCancel={up}
        >
          <line className="cx-strip-rule" x1="0" x2={width || 10000} y1={STRIP_HEIGHT - 28} y2={STRIP_HEIGHT - 28} />
          {strokes.map((stroke, index) => (
            <path key={index} className={`cx-ink cx-pen-w-${(stroke.style ?? DEFAULT_PEN)[0]} cx-pen-c-${(stroke.style ?? DEFAULT_PEN)[1]}`} d={pathOf(stroke)} />
          ))}
        </svg>
      </div>
      <div aria-live="polite" className="cx-hand-status">
        {phase === "reading" ? <p className="cx-quiet">{w.reading}</p> : null}
        {phase === "keeping" ? <p className="cx-quiet">{w.keeping}</p> : null}
        {note ? <p className="cx-live-note">{note}</p> : null}
        {trouble ? (
          <p role="alert" className="cx-trouble">
            {trouble}
          </p>
        ) : null}
        {number === 1 && strokes.length === 0 && !trouble ? <p className="cx-hint">{w.handFirstHint(words.copyWords.device)}</p> : null}
      </div>
      <div className="cx-actions">
        <Button variant="secondary" onClick={undo} disabled={busy || strokes.length === 0}>
          {w.undo}
        </Button>
        <Button variant="secondary" onClick={clear} disabled={busy || strokes.length === 0}>
          {w.clear}
        </Button>
        <Button variant="ghost" onClick={onKeyboard}>
          {w.toKeyboard}
        </Button>
      </div>
    </section>
  );
}
