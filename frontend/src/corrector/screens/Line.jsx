// One read line of a page: what was written, what was read and what it led
// to; and the editor that corrects a line read wrongly.
import { useEffect, useMemo, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { currentNotation, toLatex, words } from "../strings.js";
import { canKeep, correctable, correctionCommand, previewLines } from "../pages/correct.js";
import { createPageLoader } from "../pages/load.js";
import { drawnText, lineStatus, numberLines } from "../pages/marking.js";
import { invoke, notebookCommand, pageList } from "../common/shared.js";
import { assets } from "../common/Photo.jsx";
import { DEFAULT_PEN } from "./ink.js";
import { strokesOfInk } from "./sheet.js";
import { ScreenHelp } from "../help/ScreenHelp.jsx";

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The cut of the photograph where the line is, or words saying it cannot be shown.
function PhotoCut({ notebookId, image, box }) {
  const w = words.pageWords;
  const [url, setUrl] = useState(null);
  useEffect(() => {
    let live = true;
    if (image?.assetId) assets.read(notebookId, image.assetId).then((read) => live && setUrl(read.url ?? null), () => live && setUrl(null));
    return () => {
      live = false;
    };
  }, [notebookId, image?.assetId]);
  const fine = box && [box.x, box.y, box.w, box.h].every((v) => Number.isFinite(v)) && box.w > 0 && box.h > 0;
  if (!image?.assetId || !fine) return <p className="cx-quiet">{w.lineNoBox}</p>;
  const ratio = image.width > 0 && image.height > 0 ? image.width / image.height : 3 / 4;
  const style = {
    backgroundImage: url ? `url("${url}")` : "none",
    backgroundSize: `${100 / box.w}% ${100 / box.h}%`,
    backgroundPosition: `${box.w >= 1 ? 0 : (box.x / (1 - box.w)) * 100}% ${box.h >= 1 ? 0 : (box.y / (1 - box.h)) * 100}%`,
    aspectRatio: `${box.w * ratio} / ${box.h}`,
  };
  return <div className="cx-photo-cut" role="img" aria-label={w.photoLabel} aria-busy={!url} style={style} />;
}

// The ink of a handwritten row as it was written, in its own box.
function InkCut({ ink }) {
  const width = Number(ink.width) > 0 ? Number(ink.width) : 1;
  const height = Number(ink.height) > 0 ? Number(ink.height) : 1;
  const strokes = strokesOfInk({ ...ink, x: 0, y: 0 }, 0);
  const pen = (style) => `cx-ink cx-pen-w-${(style ?? DEFAULT_PEN)[0]} cx-pen-c-${(style ?? DEFAULT_PEN)[1]}`;
  return (
    <svg className="cx-line-ink" viewBox={`0 0 ${width} ${height}`} preserveAspectRatio="xMinYMid meet" role="img" aria-label={words.pageWords.lineWritten} style={{ aspectRatio: `${width} / ${height}` }}>
      {strokes.map((stroke, k) => (
        <path key={k} className={pen(stroke.style)} d={stroke.x.map((x, i) => `${i === 0 ? "M" : "L"}${x} ${stroke.y[i]}`).join(" ") + (stroke.x.length === 1 ? " l0.1 0" : "")} />
      ))}
    </svg>
  );
}

export function LineScreen({ route, nav, inPane = false }) {
  const Frame = inPane ? "section" : "main";
  const w = words.pageWords;
  const [state, setState] = useState({ state: "loading" });
  const [draft, setDraft] = useState(null);
  const [preview, setPreview] = useState(null);
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(false);
  const loader = useMemo(
    () => createPageLoader({ invoke, command: (name, id, payload) => notebookCommand(name, id, payload), wait, marked: () => pageList.reload() }, setState),
    [],
  );
  useEffect(() => {
    loader.load(route.notebookId, { mode: "if-never" });
    return () => loader.drop();
  }, [loader, route.notebookId]);

  const marking = state.marking;
  const exercise = marking?.exercises?.[route.exercise];
  const line = exercise?.lines?.[route.line];
  const settled = state.state !== "loading" && state.state !== "reading" && state.state !== "showing";
  const usable = Boolean(line) && correctable(line);
  useEffect(() => {
    if (settled && !usable) nav.replaceFrom(route, { screen: "page", notebookId: route.notebookId });
  }, [settled, usable, nav, route]);

  // The edited line is marked with its exercise a moment after each change.
  useEffect(() => {
    if (draft === null || !exercise) return undefined;
    let live = true;
    const timer = setTimeout(() => {
      const key = typeof marking?.notation === "string" ? marking.notation : marking?.notation?.key;
      invoke("mark_lines", { lines: previewLines(exercise, route.line, draft), ...(key ? { notation: key } : {}) }).then(
        (answer) => live && setPreview(answer?.lines?.[route.line] ?? null),
        () => live && setPreview(null),
      );
    }, 300);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [draft, exercise, marking, route.line]);

  if (!settled || !usable) {
    return (
      <Frame className="cx-screen">
        <p className="cx-quiet">{w.loading}</p>
      </Frame>
    );
  }

  const number = numberLines(marking)[route.exercise]?.[route.line] ?? route.line + 1;
  const row = Number.isInteger(line.row) ? marking.rows?.[line.row] : null;
  const doubt = line.source === "hand" && typeof line.confidence === "number" && line.confidence < 0.999;
  const heading = line.source === "correction" ? w.lineCorrected : doubt ? w.lineDoubt : w.lineAsked;
  const notation = currentNotation();
  const status = lineStatus(line.mark);

  async function keep() {
    setBusy(true);
    setFailed(false);
    const [command, payload] = correctionCommand(marking, route.exercise, route.line, draft.trim());
    try {
      await notebookCommand(command, route.notebookId, payload);
      pageList.reload();
      nav.replaceFrom(route, { screen: "page", notebookId: route.notebookId });
    } catch {
      setFailed(true);
      setBusy(false);
    }
  }

  return (
    <Frame className="cx-screen">
      <div className="cx-help-top">
        <button type="button" className="cx-back" onClick={() => nav.back()}>
          {words.shellWords.back}
        </button>
        <ScreenHelp screen="line" nav={nav} />
      </div>
      <article className="cx-page-paper">
        <p className="cx-eyebrow">{w.lineTitle(number)}</p>
        <h2 className="cx-page-title">{heading}</h2>
        <h3>{w.lineWritten}</h3>
        {row && typeof row === "object" && row.ink ? <InkCut ink={row.ink} /> : <PhotoCut notebookId={route.notebookId} image={marking.image} box={line.box} />}
        <h3>{w.lineRead}</h3>
        <MathText className="cx-line-math" latex={toLatex(drawnText(line), notation)} />
        <h3>{w.lineLeadsTo}</h3>
        <p className={`cx-line-mark cx-tone-${status}`}>{words.stateWords.marks[status]}</p>
        {draft === null ? (
          <div className="cx-actions">
            <Button onClick={() => nav.back()}>{w.readWell}</Button>
            <Button onClick={() => setDraft(String(line.text ?? ""))}>{w.notThis}</Button>
          </div>
        ) : (
          <div className="cx-line-editor">
            <label>
              {w.lineEditLabel}
              <input
                className="cx-line-input"
                value={draft}
                autoFocus
                onChange={(event) => setDraft(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key === "Escape") {
                    setDraft(null);
                    setPreview(null);
                  }
                }}
              />
            </label>
            {preview ? (
              <p>
                <span className="cx-quiet">{w.lineGives} </span>
                <span className={`cx-line-mark cx-tone-${lineStatus(preview)}`}>{words.stateWords.marks[lineStatus(preview)]}</span>
              </p>
            ) : null}
            {failed ? <p role="alert">{w.keepFailed}</p> : null}
            <Button onClick={keep} disabled={busy || !canKeep(draft, line.text)}>
              {w.keep}
            </Button>
          </div>
        )}
      </article>
    </Frame>
  );
}
