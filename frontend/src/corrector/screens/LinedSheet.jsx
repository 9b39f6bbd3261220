// The lined sheet of the wide layout: the page written by hand on ruled
// bands, one row in each, with the marks in the margin beside them. The pen
// writes, the eraser rubs out, the keyboard types a row into a band and the
// axes take a drawing; once the pen rests every band that changed is read,
// and the whole page is written again when its rows differ.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { isComputer, toLatex, words } from "../strings.js";
import { lineStatus, slipTitle } from "../pages/MarkedLines.jsx";
import { drawnText } from "../pages/marking.js";

// A typed line of the sheet, drawn as its mark read it once it is marked.
function typedShown(band, marked = []) {
  const line = marked.find((entry) => entry.line?.text === band.typed)?.line;
  return line ? drawnText(line) : band.typed;
}
import { explainable } from "../pages/explain.js";
import { practiceReference } from "../practice/table.js";
import { onSettle, tabSignal } from "../common/tab.js";
import { invoke } from "../common/shared.js";
import { useRoomAgain } from "../../frame/room.js";
import { useReaderMissing } from "../common/reader.js";
import { drawingInk, drawingSize, drawingUnit, referencialFor } from "./axes.js";
import { DEFAULT_PEN, LINK_WINDOW_MS, READ_DELAY_MS, handTrouble, recentRequests, tenth } from "./ink.js";
import { keySets } from "./keys.js";
import {
  AXES_TOP,
  BAND,
  ERASER_RADIUS,
  PEN_COLOURS,
  PEN_WIDTHS,
  aboveText,
  addStroke,
  axesSpan,
  bandCount,
  bandInk,
  changedBands,
  emptyBand,
  eraseAt,
  holdsRow,
  passesNear,
  penStyle,
  placeRows,
  readPen,
  rememberBands,
  rememberedBands,
  readStates,
  rowNumber,
  sameRows,
  sheetRows,
  signature,
  strokesForReading,
  writePen,
} from "./sheet.js";
import { applyKey, applyKeyRecord, liveMarking, liveNote, previewLines, typedElsewhere, writesKey } from "../pages/write.js";
import { DraftLine, Keyboard, LineInput, SignBar } from "./KeyPad.jsx";

const AXES_LEFT = 40;

// The marked lines of a page in page order, each with its exercise and its
// place in it.
function placedLines(marking) {
  const out = [];
  (Array.isArray(marking?.exercises) ? marking.exercises : []).forEach((exercise, index) => {
    (Array.isArray(exercise?.lines) ? exercise.lines : []).forEach((line, at) => out.push({ line, exercise: index, at }));
  });
  return out;
}
const UNDO_DEPTH = 100;
const TYPED_MARK_DELAY_MS = 300;

const pathOf = (stroke) => stroke.x.map((x, i) => `${i === 0 ? "M" : "L"}${x} ${stroke.y[i]}`).join(" ") + (stroke.x.length === 1 ? " l0.1 0" : "");
const penClass = (style) => `cx-ink cx-pen-w-${(style ?? DEFAULT_PEN)[0]} cx-pen-c-${(style ?? DEFAULT_PEN)[1]}`;

// Where the axes of a band lie on the sheet, and how many bands they cover.
function axesBox(index, axes) {
  const { width, height } = drawingSize(axes.referencial, axes.unit);
  return { left: AXES_LEFT, top: index * BAND + AXES_TOP, width, height, span: axesSpan(height) };
}

function axesAt(bands, [x, y]) {
  for (let index = 0; index < bands.length; index += 1) {
    const axes = bands[index].axes;
    if (!axes) continue;
    const box = axesBox(index, axes);
    if (x >= box.left - ERASER_RADIUS && x <= box.left + box.width + ERASER_RADIUS && y >= box.top - ERASER_RADIUS && y <= box.top + box.height + ERASER_RADIUS) {
      return { index, box };
    }
  }
  return null;
}

// Bands under a drawing's axes below its first band: they hold no row.
function coveredBands(bands) {
  const covered = new Set();
  bands.forEach((band, index) => {
    if (!band.axes) return;
    const { span } = axesBox(index, band.axes);
    for (let k = 1; k < span; k += 1) covered.add(index + k);
  });
  return covered;
}

function Axes({ index, axes, hint }) {
  const box = axesBox(index, axes);
  const { referencial, unit } = axes;
  const lines = [];
  for (let gx = Math.ceil(referencial.x[0]); gx <= referencial.x[1]; gx += 1) {
    const x = box.left + (gx - referencial.x[0]) * unit;
    lines.push(<line key={`x${gx}`} className={gx === 0 ? "cx-axis" : gx % referencial.step === 0 ? "cx-grid-step" : "cx-grid"} x1={x} x2={x} y1={box.top} y2={box.top + box.height} />);
  }
  for (let gy = Math.ceil(referencial.y[0]); gy <= referencial.y[1]; gy += 1) {
    const y = box.top + (referencial.y[1] - gy) * unit;
    lines.push(<line key={`y${gy}`} className={gy === 0 ? "cx-axis" : gy % referencial.step === 0 ? "cx-grid-step" : "cx-grid"} x1={box.left} x2={box.left + box.width} y1={y} y2={y} />);
  }
  return (
    <g className="cx-axes" data-testid="sheet-axes">
      <title>{hint}</title>
      <rect className="cx-axes-ground" x={box.left} y={box.top} width={box.width} height={box.height} />
      {lines}
      <g transform={`translate(${box.left} ${box.top})`}>
        {axes.strokes.map((stroke, k) => (
          <path key={k} className="cx-ink cx-drawn" d={pathOf(stroke)} />
        ))}
      </g>
    </g>
  );
}

// `onWrite(rows)` writes the whole page (deleting it when there are no rows)
// and answers {id, rows}: the page's notebook id (null once deleted) and the
// rows it now holds; it throws when the page could not be written.
// `onExplain(exercise, line)`, when given, opens the explanation of a wrong
// line: its mark in the margin and the "why" beside it open it.
// `typing`: the sheet opens on the keyboard, typing in the band below the
// last row. `sayReader`: without a reader the sheet says so itself, in place
// of how it reads (a screen that says it above the sheet leaves it false).
export function LinedSheet({ initialRows, notebookId, marking, onWrite, notation, practice, triangle, exercisePoints, axesAtOnce = false, onExplain = null, typing = false, sayReader = false }) {
  const w = words.writeWords;
  const readerMissing = useReaderMissing() && sayReader;
  const [bands, setBands] = useState(() => placeRows(initialRows, rememberedBands(notebookId)).bands);
  const bandsRef = useRef(bands);
  const rowBandsRef = useRef(placeRows(initialRows, rememberedBands(notebookId)).rowBands);
  const pageRowsRef = useRef(initialRows);
  const [tool, setTool] = useState(typing ? "keyboard" : "pen");
  const [pen, setPen] = useState(() => readPen());
  const [live, setLive] = useState(null);
  const [editing, setEditing] = useState(() => (typing ? { index: bands.findLastIndex(holdsRow) + 1, text: "" } : null));
  const [keySet, setKeySet] = useState("numbers");
  const [phase, setPhase] = useState("idle");
  const [trouble, setTrouble] = useState(null);
  const [asking, setAsking] = useState(false);
  const [paper, setPaper] = useState(() => (typeof window === "undefined" ? 832 : window.innerHeight));
  const drawing = useRef(null);
  const undoStack = useRef([]);
  const generation = useRef(0);
  const readTimer = useRef(null);
  const requests = useRef([]);
  const writes = useRef(Promise.resolve());
  const surface = useRef(null);
  const context = useRef({ notebookId, onWrite });
  context.current = { notebookId, onWrite };

  const change = (next) => {
    bandsRef.current = next;
    setBands(next);
  };
  // The bands as they were before the sheet was erased, until the page's
  // deletion is answered.
  const erased = useRef(null);
  const patchBand = (index, patch) => {
    const next = bandsRef.current.slice();
    next[index] = { ...next[index], ...patch };
    change(next);
  };

  // In a tab of the live desk, the room hears which rows are read and which
  // still wait for their reading.
  const toldRows = useRef("");
  useEffect(() => {
    const states = readStates(bands);
    const told = JSON.stringify(states);
    if (told === toldRows.current) return;
    toldRows.current = told;
    tabSignal("rows", states.slice(0, 600));
  }, [bands]);

  useEffect(() => {
    const onResize = () => setPaper(window.innerHeight);
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
      clearTimeout(readTimer.current);
      generation.current += 1;
    };
  }, []);

  // Writes the page again when the bands' rows differ from it; one write at
  // a time, each from the bands as they are when it starts.
  const sync = useCallback(() => {
    writes.current = writes.current.then(async () => {
      const { rows, rowBands } = sheetRows(bandsRef.current);
      if (sameRows(rows, pageRowsRef.current)) return;
      setPhase("keeping");
      try {
        const done = await context.current.onWrite(rows);
        pageRowsRef.current = done.rows;
        rowBandsRef.current = rowBands;
        rememberBands(done.id, rowBands);
        setTrouble(null);
        const linked = recentRequests(requests.current, Date.now());
        // Older readings are forgotten.
        requests.current = requests.current.filter((entry) => Date.now() - entry.at <= LINK_WINDOW_MS);
        if (done.id && linked.length > 0) {
          invoke("account_link_readings", { notebookId: done.id, requests: linked }).then(
            () => {
              requests.current = requests.current.filter((entry) => !linked.includes(entry.request));
            },
            // A link that fails leaves the page as it is.
            () => {},
          );
        }
        erased.current = null;
      } catch (error) {
        if (rows.length === 0 && erased.current) {
          // An erase the store refused: the sheet shows again what it keeps.
          change(erased.current);
          erased.current = null;
          setTrouble(error?.code === "storage_unwritable" ? w.eraseNoRoom : w.eraseFailed);
          return;
        }
        const first = rowBands.find((index) => !rowBandsRef.current.includes(index)) ?? rowBands[rowBands.length - 1] ?? 0;
        setTrouble(w.lineTrouble(rowNumber(bandsRef.current, first), w.keepFailed));
      } finally {
        setPhase("idle");
      }
    });
    return writes.current;
  }, [w]);

  // Rows the full disk refused are written once the store writes again.
  useRoomAgain(() => {
    sync();
  });

  // Reads, in order, every band that changed since its last reading, and
  // keeps a drawing whose strokes changed; then writes the page.
  const settle = useCallback(
    async (mine) => {
      const device = words.copyWords.device;
      for (const [index, band] of bandsRef.current.entries()) {
        if (!band.axes) continue;
        const now = signature(band.axes.strokes);
        // A drawing undone back to strokes it had is kept again.
        if (now === band.axes.readAt && (band.drawing || band.axes.strokes.length === 0)) continue;
        if (band.axes.strokes.length === 0) {
          patchBand(index, { axes: null, drawing: null });
          continue;
        }
        const ink = drawingInk(band.axes.strokes, band.axes.referencial, band.axes.unit);
        if (!ink) {
          setTrouble(w.lineTrouble(rowNumber(bandsRef.current, index), w.keepFailed));
          continue;
        }
        patchBand(index, { drawing: { referencial: band.axes.referencial, ink }, axes: { ...band.axes, readAt: now } });
      }
      for (const index of changedBands(bandsRef.current)) {
        if (mine !== generation.current) return;
        const band = bandsRef.current[index];
        if (!band || band.drawing) continue;
        if (band.strokes.length === 0) {
          patchBand(index, { kept: null, note: null, trouble: null, readAt: null, refusedAt: null });
          continue;
        }
        const taken = signature(band.strokes);
        const n = rowNumber(bandsRef.current, index);
        const args = { strokes: strokesForReading(band.strokes, index) };
        const above = aboveText(bandsRef.current, index);
        if (above) args.above = above;
        if (context.current.notebookId) args.notebookId = context.current.notebookId;
        setPhase("reading");
        let answer;
        try {
          answer = await invoke("read_hand", args);
        } catch (error) {
          setPhase("idle");
          if (mine !== generation.current) return;
          patchBand(index, { trouble: handTrouble(error?.code, n, w, device), note: null, refusedAt: taken });
          continue;
        }
        setPhase("idle");
        if (mine !== generation.current) return;
        if (typeof answer?.request === "number") requests.current.push({ request: answer.request, at: Date.now() });
        if (!answer?.finished) {
          patchBand(index, { note: w.goOn, trouble: null, readAt: taken });
          continue;
        }
        const ink = bandInk(bandsRef.current[index].strokes);
        if (!ink || typeof answer.latex !== "string" || !answer.latex.trim()) {
          patchBand(index, { trouble: handTrouble(ink ? "hand_unreadable" : "keep", n, w, device), note: null, refusedAt: taken });
          continue;
        }
        const confidence = typeof answer.confidence === "number" && answer.confidence >= 0 && answer.confidence <= 1 ? answer.confidence : null;
        patchBand(index, { kept: { read: answer.latex, ink, confidence }, note: null, trouble: null, readAt: taken, refusedAt: null });
      }
      if (mine !== generation.current) return;
      await sync();
    },
    [w, sync],
  );

  const schedule = useCallback(() => {
    clearTimeout(readTimer.current);
    const mine = generation.current;
    readTimer.current = setTimeout(() => {
      readTimer.current = null;
      settle(mine);
    }, READ_DELAY_MS);
  }, [settle]);

  // In a tab of the live desk, the room may ask for the lines waiting to be
  // read before it tells the tutor what the sheet holds: they are read now.
  useEffect(
    () =>
      onSettle(() => {
        if (readTimer.current === null) return undefined;
        clearTimeout(readTimer.current);
        readTimer.current = null;
        return settle(generation.current);
      }),
    [settle],
  );

  // Every change to the strokes starts a new generation: readings asked for
  // an older one are ignored when they come back.
  const touched = () => {
    generation.current += 1;
    clearTimeout(readTimer.current);
    readTimer.current = null;
  };

  const remember = () => {
    undoStack.current.push(bandsRef.current.map((band) => ({ strokes: band.strokes, typed: band.typed, axes: band.axes })));
    if (undoStack.current.length > UNDO_DEPTH) undoStack.current.shift();
  };

  const pointAt = (event) => {
    const box = surface.current.getBoundingClientRect();
    return [tenth(event.clientX - box.left), tenth(event.clientY - box.top)];
  };

  const eraseHere = (point) => {
    const onAxes = axesAt(bandsRef.current, point);
    if (onAxes) {
      const { index, box } = onAxes;
      const axes = bandsRef.current[index].axes;
      const local = [point[0] - box.left, point[1] - box.top];
      const left = axes.strokes.filter((stroke) => !passesNear(stroke, local, ERASER_RADIUS));
      if (left.length !== axes.strokes.length) patchBand(index, { axes: { ...axes, strokes: left } });
      return;
    }
    const next = eraseAt(bandsRef.current, point);
    if (next !== bandsRef.current) change(next);
  };

  const down = (event) => {
    if (event.pointerType === "mouse" && event.button !== 0) return;
    const point = pointAt(event);
    if (tool === "keyboard") {
      const index = Math.floor(point[1] / BAND);
      if (coveredBands(bandsRef.current).has(index) || bandsRef.current[index]?.axes) return;
      setEditing({ index, text: bandsRef.current[index]?.typed ?? "" });
      return;
    }
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    touched();
    remember();
    if (tool === "eraser") {
      drawing.current = { erasing: true };
      eraseHere(point);
      return;
    }
    const onAxes = axesAt(bandsRef.current, point);
    drawing.current = {
      onAxes,
      stroke: pen === DEFAULT_PEN || onAxes ? { x: [point[0]], y: [point[1]] } : { x: [point[0]], y: [point[1]], style: pen },
    };
    setLive(drawing.current.stroke);
  };

  const move = (event) => {
    const now = drawing.current;
    if (!now) return;
    const point = pointAt(event);
    if (now.erasing) {
      eraseHere(point);
      return;
    }
    const { stroke } = now;
    const last = stroke.x.length - 1;
    if (stroke.x[last] === point[0] && stroke.y[last] === point[1]) return;
    now.stroke = { ...stroke, x: [...stroke.x, point[0]], y: [...stroke.y, point[1]] };
    setLive(now.stroke);
  };

  const up = () => {
    const now = drawing.current;
    if (!now) return;
    drawing.current = null;
    setLive(null);
    if (!now.erasing) {
      if (now.onAxes) {
        const { index, box } = now.onAxes;
        const axes = bandsRef.current[index].axes;
        const local = { x: now.stroke.x.map((x) => x - box.left), y: now.stroke.y.map((y) => y - box.top) };
        patchBand(index, { axes: { ...axes, strokes: [...axes.strokes, local] } });
      } else {
        change(addStroke(bandsRef.current, now.stroke));
      }
    }
    schedule();
  };

  const undo = () => {
    const last = undoStack.current.pop();
    if (!last) return;
    touched();
    const next = bandsRef.current.map((band, index) => (index < last.length ? { ...band, ...last[index] } : { ...band, strokes: [], typed: null, axes: null }));
    change(next);
    schedule();
  };

  const clearAll = () => {
    setAsking(false);
    touched();
    remember();
    if (bandsRef.current.some(holdsRow)) erased.current = bandsRef.current;
    change(bandsRef.current.map((band) => ({ ...band, strokes: [], typed: null, axes: band.axes ? { ...band.axes, strokes: [] } : null })));
    setEditing(null);
    schedule();
  };

  const clear = () => {
    // A sheet holding rows of the page asks first: emptied, the page goes.
    if (bandsRef.current.some(holdsRow)) setAsking(true);
    else clearAll();
  };

  const writeAgain = (index) => {
    touched();
    remember();
    patchBand(index, { strokes: [] });
  };

  // The axes go in the first free band below the rows, widened for the
  // points the exercise names.
  const openAxes = () => {
    setTool("axes");
    if (bandsRef.current.some((band) => band.axes && !band.drawing)) return;
    const covered = coveredBands(bandsRef.current);
    let index = 0;
    bandsRef.current.forEach((band, i) => {
      if (holdsRow(band) || band.strokes.length > 0 || covered.has(i)) index = i + 1;
    });
    const referencial = referencialFor(exercisePoints);
    const axes = { referencial, unit: drawingUnit(referencial), strokes: [], readAt: signature([]) };
    const next = bandsRef.current.slice();
    const { span } = axesBox(index, axes);
    while (next.length < index + span + 1) next.push(emptyBand());
    next[index] = { ...next[index], axes };
    change(next);
  };

  const choosePen = (style) => {
    const chosen = penStyle(style);
    setPen(chosen);
    writePen(chosen);
  };

  // Typing into a band: Enter keeps the band's row and moves to the next.
  const editingRef = useRef(null);
  editingRef.current = editing;
  const typeKey = useCallback(
    (key) => {
      const now = editingRef.current;
      if (!now) return;
      if (key === "Enter" || key === "↵" || key?.does === "next") {
        touched();
        remember();
        const text = now.text.trim();
        const next = bandsRef.current.slice();
        while (next.length <= now.index + 1) next.push(emptyBand());
        const band = next[now.index];
        // A typed row takes the band's place: its strokes and reading go.
        next[now.index] = text ? { ...band, typed: text, strokes: [], kept: null, note: null, trouble: null, readAt: null, refusedAt: null } : { ...band, typed: null };
        change(next);
        const following = { index: now.index + 1, text: next[now.index + 1].typed ?? "" };
        editingRef.current = following;
        setEditing(following);
        // Kept at once, with any band still waiting to be read.
        settle(generation.current);
        return;
      }
      const text = typeof key === "string" ? applyKey(now.text, key, notation) : applyKeyRecord(now.text, key, notation);
      editingRef.current = { ...now, text };
      setEditing(editingRef.current);
    },
    [notation, settle],
  );

  useEffect(() => {
    if (tool !== "keyboard" || !editing) return undefined;
    const onKey = (event) => {
      if (asking || !writesKey(event)) return;
      if (typedElsewhere(event.target)) return;
      event.preventDefault();
      typeKey(event.key);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [tool, editing, asking, typeKey]);

  // The band's input holds the focus while a row is typed into it, so that
  // text an input method or an on-screen keyboard sends reaches the row.
  const lineInput = useRef(null);
  const typingAt = tool === "keyboard" && editing ? editing.index : null;
  useEffect(() => {
    if (typingAt !== null && !asking) lineInput.current?.focus();
  }, [typingAt, asking]);

  // An exercise answered on the axes finds them open, unless the page
  // already holds a drawing.
  useEffect(() => {
    if (axesAtOnce && !bandsRef.current.some((band) => band.axes)) openAxes();
    // Once, as the sheet opens.
  }, []);

  // The row typed into a band is marked while it is written, with the rows
  // of the bands above it, 300 ms after each change; on a practice page
  // against the practised exercise, as the page is kept.
  const practised = useMemo(() => practiceReference(practice), [practice?.slip, practice?.exercise]);
  const [typedMark, setTypedMark] = useState(null);
  const typedAsked = useRef(0);
  const typedText = editing && tool === "keyboard" ? editing.text : "";
  const typedIndex = editing ? editing.index : -1;
  useEffect(() => {
    typedAsked.current += 1;
    const mine = typedAsked.current;
    setTypedMark(null);
    if (!typedText.trim()) return undefined;
    const timer = setTimeout(() => {
      const { rows, rowBands } = sheetRows(bandsRef.current);
      const above = rows.filter((_, k) => rowBands[k] < typedIndex);
      invoke("mark_lines", liveMarking(previewLines(above, typedText), notation, practised)).then(
        (answer) => {
          if (mine !== typedAsked.current) return;
          const lines = Array.isArray(answer?.lines) ? answer.lines : [];
          const mark = lines[lines.length - 1] ?? null;
          setTypedMark(mark ? { index: typedIndex, mark, first: lines.length === 1 && !practised } : null);
        },
        // A mark that fails shows nothing.
        () => {},
      );
    }, TYPED_MARK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typedText, typedIndex, notation.key, practised]);

  const sets = useMemo(() => keySets(notation, w.says, practice ?? null, triangle), [notation, w, practice, triangle]);
  const covered = coveredBands(bands);
  const used = bands.reduce((most, band, index) => (holdsRow(band) || band.strokes.length > 0 || band.axes ? index + (band.axes ? axesBox(index, band.axes).span : 1) : most), 0);
  const count = Math.max(bandCount(paper, used), bands.length);
  const height = count * BAND;

  // The marks of the page's lines, by the band whose row made them.
  const marksByBand = new Map();
  placedLines(marking).forEach(({ line, exercise, at }, order) => {
    const row = Number.isInteger(line.row) ? line.row : order;
    const index = rowBandsRef.current[row];
    if (index === undefined) return;
    if (!marksByBand.has(index)) marksByBand.set(index, []);
    marksByBand.get(index).push({ line, exercise, at });
  });

  const by = isComputer() ? "computer" : "touch";
  return (
    <section className="cx-sheet-wrap" aria-label={w.sheet}>
      {/* Without a reader nothing written on the sheet is read: said as
          Today says it, in place of how the sheet reads. */}
      {readerMissing ? (
        <p className="cx-quiet cx-reader-missing" role="note">
          {w.noReaderYet(words.copyWords.device)}
        </p>
      ) : (
        <p className="cx-quiet">{w.sheetHint(by)}</p>
      )}
      <div className="cx-tools" role="toolbar" aria-label={w.tools}>
        {["pen", "eraser", "keyboard"].map((name) => (
          <button key={name} type="button" className="cx-tool" aria-pressed={tool === name} onClick={() => setTool(name)}>
            {w.tool[name]}
          </button>
        ))}
        <button type="button" className="cx-tool" aria-pressed={tool === "axes"} title={w.axesHint} aria-description={w.axesHint} onClick={openAxes}>
          {w.tool.axes}
        </button>
        {tool === "pen" ? (
          <span className="cx-pens">
            <span role="radiogroup" aria-label={w.penWidth}>
              {PEN_WIDTHS.map((width) => (
                <button key={width} type="button" role="radio" aria-checked={pen[0] === width} className="cx-tool" onClick={() => choosePen(width + pen[1])}>
                  {w.penWidths[width]}
                </button>
              ))}
            </span>
            <span role="radiogroup" aria-label={w.penColour}>
              {PEN_COLOURS.map((colour) => (
                <button
                  key={colour}
                  type="button"
                  role="radio"
                  aria-checked={pen[1] === colour}
                  aria-label={w.penColours[colour]}
                  title={w.penColours[colour]}
                  className={`cx-tool cx-swatch cx-pen-c-${colour}`}
                  onClick={() => choosePen(pen[0] + colour)}
                />
              ))}
            </span>
          </span>
        ) : null}
        <Button variant="secondary" onClick={undo} disabled={phase === "keeping"}>
          {w.undo}
        </Button>
        <Button variant="secondary" onClick={clear} disabled={phase === "keeping"}>
          {w.clear}
        </Button>
      </div>

      {asking ? (
        <div className="cx-confirm" role="alertdialog" aria-modal="true" aria-labelledby="cx-clear-ask">
          <p id="cx-clear-ask">{w.clearAsk}</p>
          <div className="cx-actions">
            <Button onClick={clearAll}>{w.clear}</Button>
            <Button variant="secondary" onClick={() => setAsking(false)}>
              {w.deleteNo}
            </Button>
          </div>
        </div>
      ) : null}

      <div className="cx-sheet-grid">
        <div className="cx-sheet-paper" style={{ height }}>
          <svg
            ref={surface}
            className={`cx-sheet-surface cx-tool-${tool}`}
            data-testid="lined-sheet"
            role="img"
            aria-label={w.sheetName}
            width="100%"
            height={height}
            onPointerDown={down}
            // Choosing a band to type in leaves the focus with the row's input.
            onMouseDown={(event) => tool === "keyboard" && event.preventDefault()}
            onPointerMove={move}
            onPointerUp={up}
            onPointerCancel={up}
          >
            {Array.from({ length: count }, (_, index) => (
              <line key={index} className="cx-sheet-rule" x1="0" x2="100%" y1={(index + 1) * BAND - 18} y2={(index + 1) * BAND - 18} />
            ))}
            {bands.map((band, index) => (band.axes ? <Axes key={`a${index}`} index={index} axes={band.axes} hint={w.axesHint} /> : null))}
            {bands.map((band, index) =>
              band.strokes.map((stroke, k) => <path key={`${index}-${k}`} className={penClass(stroke.style)} d={pathOf(stroke)} data-band={index} />),
            )}
            {live ? <path className={penClass(live.style)} d={pathOf(live)} /> : null}
          </svg>
          {bands.map((band, index) =>
            typeof band.typed === "string" && band.typed && !(editing && editing.index === index) ? (
              <div key={`t${index}`} className="cx-sheet-typed" style={{ top: index * BAND }}>
                <DraftLine text={typedShown(band, marksByBand.get(index))} notation={notation} />
              </div>
            ) : null,
          )}
          {editing && tool === "keyboard" ? (
            <div className="cx-sheet-typed cx-sheet-editing" style={{ top: editing.index * BAND }} data-testid="sheet-typing">
              <DraftLine text={editing.text} notation={notation} />
              <LineInput ref={lineInput} label={w.writing(rowNumber(bands, editing.index))} onKey={typeKey} active={!asking} />
            </div>
          ) : null}
        </div>
        <div className="cx-sheet-margin" style={{ height }} aria-label={w.marginName} role="list">
          {bands.map((band, index) => {
            if (covered.has(index)) return null;
            const lines = marksByBand.get(index) ?? [];
            const n = rowNumber(bands, index);
            const entries = [];
            for (const [k, { line, exercise, at }] of lines.entries()) {
              const status = lineStatus(line.mark);
              // What was read, so that a misreading is seen beside the ink.
              if (band.kept && typeof line.text === "string" && line.text) {
                entries.push(<MathText key={`r${k}`} className="cx-margin-read" latex={toLatex(drawnText(line), notation)} />);
              }
              const slip = slipTitle(line.mark);
              const open = onExplain && explainable(line) ? () => onExplain(exercise, at) : null;
              if (open) {
                // The mark itself opens the explanation, as "why" beside it does.
                entries.push(
                  <button key={`m${k}`} type="button" className={`cx-line-mark cx-tone-${status} cx-mark-opens`} title={words.explainWords.open} onClick={open}>
                    {words.stateWords.marks[status]}
                  </button>,
                );
                if (slip) entries.push(<span key={`s${k}`} className="cx-line-note">{slip}</span>);
                entries.push(
                  <button key={`o${k}`} type="button" className="cx-link" onClick={open}>
                    {words.explainWords.open}
                  </button>,
                );
                continue;
              }
              entries.push(
                <span key={`m${k}`} className={`cx-line-mark cx-tone-${status}`}>
                  {words.stateWords.marks[status]}
                </span>,
              );
              if (slip) entries.push(<span key={`s${k}`} className="cx-line-note">{slip}</span>);
            }
            if (band.kept && typeof band.kept.confidence === "number" && band.kept.confidence < 0.999 && !band.kept.corrected) {
              entries.push(<span key="doubt" className="cx-margin-doubt">{w.readWithDoubt}</span>);
            }
            if (band.kept?.corrected) entries.push(<span key="fixed" className="cx-margin-fixed">{w.correctedByYou}</span>);
            if (typedMark && typedMark.index === index && editing?.index === index) {
              const said = liveNote(typedMark.mark, typedMark.first, w, slipTitle);
              if (said) {
                entries.push(
                  <span key="typed" className={`cx-live-note cx-tone-${said.status}`} data-testid="sheet-typed-mark">
                    {said.text}
                  </span>,
                );
              }
            }
            if (band.note) entries.push(<span key="note" className="cx-live-note">{band.note}</span>);
            if (band.trouble) entries.push(<span key="trouble" role="alert" className="cx-trouble">{band.trouble}</span>);
            if (band.kept && band.strokes.length > 0) {
              entries.push(
                <button key="again" type="button" className="cx-link" onClick={() => writeAgain(index)}>
                  {w.writeAgain(n)}
                </button>,
              );
            }
            if (entries.length === 0) return null;
            return (
              <div key={index} role="listitem" className="cx-margin-band" data-band={index} style={{ top: index * BAND }}>
                {entries}
              </div>
            );
          })}
        </div>
      </div>

      <div aria-live="polite" className="cx-hand-status">
        {phase === "reading" ? <p className="cx-quiet">{w.reading}</p> : null}
        {phase === "keeping" ? <p className="cx-quiet">{w.keeping}</p> : null}
        {trouble ? (
          <p role="alert" className="cx-trouble">
            {trouble}
          </p>
        ) : null}
      </div>

      {tool === "keyboard" ? (
        <section className="cx-keys" aria-label={w.keyboard}>
          <SignBar onKey={typeKey} w={w} />
          <Keyboard sets={sets} chosen={keySet} onChoose={setKeySet} onKey={typeKey} busy={phase === "keeping"} w={w} />
          {!editing ? <p className="cx-quiet">{w.chooseBand}</p> : null}
        </section>
      ) : null}
    </section>
  );
}
