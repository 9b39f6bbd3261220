// Photographed pages: the buttons that bring a photograph in, the screen
// shown while it is kept, the photograph with its read lines ringed, and the
// viewer of the whole photograph.
import { useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { formatNumber, isComputer, words } from "../strings.js";
import { createAssetReader } from "../pages/assets.js";
import { lineStatus, numberLines, shownExercises } from "../pages/marking.js";
import { clampView, doubleTap, FIT, fitted, isDoubleTap, isTap, scaleText, zoomAbout, zoomed } from "../pages/viewer.js";
import { keeping } from "./keeping.js";
import { invoke } from "./shared.js";

export const assets = createAssetReader(invoke);

// The camera (on devices that take pictures) and the file chooser; with a
// `label`, one button of that name: the camera where there is one (unless
// `camera` is false), else the chooser.
export function PhotoButtons({ route, practice = null, lesson = null, variant = "primary", label = null, camera: withCamera = true }) {
  const w = words.photoWords;
  const camera = useRef(null);
  const chooser = useRef(null);
  const take = (input, origin) => {
    const file = input.files?.[0];
    input.value = "";
    if (file) keeping.take(file, { origin, screen: route?.screen ?? null, practice, lesson });
  };
  const canPhotograph = !isComputer();
  if (label) {
    const useCamera = withCamera && canPhotograph;
    const origin = useCamera ? "camera" : "upload";
    return (
      <>
        <Button variant={variant} onClick={() => chooser.current?.click()}>
          {label}
        </Button>
        <input
          ref={chooser}
          className="cx-hidden-input"
          type="file"
          accept="image/*"
          capture={useCamera ? "environment" : undefined}
          data-photo={origin}
          tabIndex={-1}
          aria-hidden="true"
          onChange={(event) => take(event.target, origin)}
        />
      </>
    );
  }
  return (
    <>
      {canPhotograph ? (
        <>
          <Button variant={variant} onClick={() => camera.current?.click()}>
            {w.camera}
          </Button>
          <input ref={camera} className="cx-hidden-input" type="file" accept="image/*" capture="environment" data-photo="camera" tabIndex={-1} aria-hidden="true" onChange={(event) => take(event.target, "camera")} />
        </>
      ) : null}
      <Button variant={canPhotograph ? "secondary" : variant} onClick={() => chooser.current?.click()}>
        {w.choose()}
      </Button>
      <input ref={chooser} className="cx-hidden-input" type="file" accept="image/*" data-photo="upload" tabIndex={-1} aria-hidden="true" onChange={(event) => take(event.target, "upload")} />
    </>
  );
}

// The screen while a photograph is kept, and where a failed keep ends.
export function KeepingScreen({ state }) {
  const w = words.photoWords;
  const failed = state.phase === "failed";
  const unopenable = failed && (state.code === "image_invalid" || state.code === "image_limit");
  const percent = Math.round(Math.max(0, Math.min(1, state.progress ?? 0)) * 100);
  return (
    <main className="cx-screen cx-keeping">
      {/* "Saving" over "I couldn't save the photograph" would say both. */}
      {failed ? null : <p className="cx-eyebrow">{w.keepingEyebrow}</p>}
      <h1 className="cx-page-title">{failed ? w.keepFailed : w.keepingTitle}</h1>
      {state.image?.url ? <img className="cx-keeping-photo" src={state.image.url} alt={words.pageWords.photoLabel} /> : null}
      {failed ? (
        <>
          <p className="cx-lead" role="alert">
            {unopenable ? w.cannotOpen() : w.somethingWrong}
          </p>
          <div className="cx-actions">
            {!unopenable && state.canRetry ? <Button onClick={() => keeping.retry()}>{w.retry}</Button> : null}
            {/* Leaving shows again the screen the photograph was taken from. */}
            <Button variant="secondary" onClick={() => keeping.leave()}>
              {w.back}
            </Button>
          </div>
        </>
      ) : (
        <div className="cx-progress" role="progressbar" aria-label={w.keepingProgress} aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
          <span className="cx-progress-bar" style={{ width: `${percent}%` }} />
        </div>
      )}
    </main>
  );
}

// The read lines of a marking that have a place on the photograph, in page
// order, each with its number and status.
export function ringsOf(marking) {
  const numbers = numberLines(marking);
  const rings = [];
  let order = 0;
  for (const { exercise, index } of shownExercises(marking)) {
    exercise.lines.forEach((line, at) => {
      order += 1;
      const box = line?.box;
      if (!box || ![box.x, box.y, box.w, box.h].every(Number.isFinite) || box.w <= 0 || box.h <= 0) return;
      rings.push({ box, number: numbers[index]?.[at] ?? at + 1, status: lineStatus(line?.mark), order });
    });
  }
  return rings;
}

function usePicture(notebookId, assetId) {
  const [picture, setPicture] = useState({ state: assetId ? "waiting" : "none" });
  useEffect(() => {
    if (!assetId) {
      setPicture({ state: "none" });
      return undefined;
    }
    let live = true;
    setPicture({ state: "waiting" });
    assets.read(notebookId, assetId).then(
      (read) => live && setPicture(read.leftOut ? { state: "leftOut" } : { state: "ready", url: read.url }),
      () => live && setPicture({ state: "waiting" }),
    );
    return () => {
      live = false;
    };
  }, [notebookId, assetId]);
  return picture;
}

function Rings({ rings, shown }) {
  const w = words.photoWords;
  return rings
    .filter((ring) => ring.order <= shown)
    .map((ring, index) => (
      <span
        key={index}
        className={`cx-ring cx-tone-${ring.status}`}
        style={{ left: `${ring.box.x * 100}%`, top: `${ring.box.y * 100}%`, width: `${ring.box.w * 100}%`, height: `${ring.box.h * 100}%` }}
        aria-label={`${w.ring(ring.number)} · ${words.stateWords.marks[ring.status]}`}
        role="img"
      >
        <span className="cx-ring-number">{ring.number}</span>
      </span>
    ));
}

// A photographed page's thumbnail in a list of pages; `fallback` while it
// cannot be shown.
export function PageThumbnail({ notebookId, assetId, fallback = null }) {
  const picture = usePicture(notebookId, assetId);
  if (picture.state !== "ready") return fallback;
  return <img className="cx-page-thumb" src={picture.url} alt={words.pageWords.photoLabel} />;
}

// The photograph at its aspect ratio with the rings of its read lines.
export function PagePhoto({ notebookId, image, rings = [], shown = Infinity, onWhole = null }) {
  const w = words.photoWords;
  const picture = usePicture(notebookId, image?.assetId ?? null);
  const ratio = image?.width > 0 && image?.height > 0 ? image.width / image.height : 3 / 4;
  if (picture.state === "none") return null;
  return (
    <figure className="cx-photo">
      {picture.state === "leftOut" ? (
        <p className="cx-quiet">{w.leftOut}</p>
      ) : (
        <div className="cx-photo-frame" style={{ aspectRatio: String(ratio), maxWidth: `min(520px, ${Math.round(60 * ratio * 100) / 100}vh)` }} aria-busy={picture.state === "waiting"}>
          {picture.state === "ready" ? <img src={picture.url} alt={words.pageWords.photoLabel} /> : <span className="cx-spinner" aria-label={w.waiting} />}
          <Rings rings={rings} shown={shown} />
        </div>
      )}
      {onWhole && picture.state === "ready" ? (
        <Button variant="ghost" onClick={onWhole}>
          {w.seeWhole}
        </Button>
      ) : null}
    </figure>
  );
}

// "photo": the whole photograph, to zoom and pan, with its rings.
export function PhotoViewer({ route, nav }) {
  const w = words.photoWords;
  const [page, setPage] = useState(null);
  useEffect(() => {
    let live = true;
    (async () => {
      const view = await invoke("open_notebook", { notebookId: route.notebookId }).catch(() => null);
      const entry = view?.pages?.entries?.[0] ?? null;
      const marking = await invoke("read_page_marking", entry ? { notebookId: route.notebookId, pageVersionId: entry.pageVersionId } : { notebookId: route.notebookId }).catch(() => null);
      const image = marking?.image ?? (entry?.preview?.id ? { assetId: entry.preview.id, width: entry.preview.width, height: entry.preview.height } : null);
      if (live) setPage({ image, rings: marking ? ringsOf(marking) : [] });
    })();
    return () => {
      live = false;
    };
  }, [route.notebookId]);
  const picture = usePicture(route.notebookId, page?.image?.assetId ?? null);

  const box = useRef(null);
  const [view, setView] = useState(FIT);
  const [moved, setMoved] = useState(false);
  const pointers = useRef(new Map());
  const gesture = useRef(null);
  const lastTap = useRef(null);
  const aspect = page?.image?.width > 0 && page?.image?.height > 0 ? page.image.width / page.image.height : 3 / 4;
  const measure = () => {
    const rect = box.current?.getBoundingClientRect() ?? { width: 1, height: 1, left: 0, top: 0 };
    return { rect, box: { width: rect.width, height: rect.height }, size: fitted(rect, aspect) };
  };
  const fromCentre = (event, rect) => [event.clientX - rect.left - rect.width / 2, event.clientY - rect.top - rect.height / 2];

  useEffect(() => {
    const onKey = (event) => event.key === "Escape" && nav.back();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [nav]);

  const onDown = (event) => {
    event.currentTarget.setPointerCapture?.(event.pointerId);
    pointers.current.set(event.pointerId, { x: event.clientX, y: event.clientY });
    const list = [...pointers.current.values()];
    gesture.current =
      list.length === 2
        ? { kind: "pinch", distance: Math.hypot(list[0].x - list[1].x, list[0].y - list[1].y), view }
        : { kind: "one", x: event.clientX, y: event.clientY, at: performance.now(), travel: 0, view };
  };
  const onMove = (event) => {
    if (!pointers.current.has(event.pointerId)) return;
    pointers.current.set(event.pointerId, { x: event.clientX, y: event.clientY });
    const now = gesture.current;
    if (!now) return;
    const { rect, box: room, size } = measure();
    if (now.kind === "pinch" && pointers.current.size === 2) {
      const [a, b] = [...pointers.current.values()];
      const distance = Math.hypot(a.x - b.x, a.y - b.y);
      const [px, py] = fromCentre({ clientX: (a.x + b.x) / 2, clientY: (a.y + b.y) / 2 }, rect);
      setView(zoomAbout(now.view, distance / Math.max(1, now.distance), px, py, room, size));
      setMoved(true);
    } else if (now.kind === "one") {
      now.travel = Math.max(now.travel, Math.hypot(event.clientX - now.x, event.clientY - now.y));
      if (zoomed(now.view)) {
        setView(clampView({ scale: now.view.scale, x: now.view.x + event.clientX - now.x, y: now.view.y + event.clientY - now.y }, room, size));
        setMoved(true);
      }
    }
  };
  const onUp = (event) => {
    pointers.current.delete(event.pointerId);
    const now = gesture.current;
    if (now?.kind === "one" && isTap(now.travel, performance.now() - now.at)) {
      const tap = { x: event.clientX, y: event.clientY, at: performance.now() };
      if (isDoubleTap(lastTap.current, tap)) {
        const { rect, box: room, size } = measure();
        const [px, py] = fromCentre(event, rect);
        setView((current) => doubleTap(current, px, py, room, size));
        setMoved(true);
        lastTap.current = null;
      } else lastTap.current = tap;
    }
    gesture.current = pointers.current.size > 0 ? { kind: "one", x: event.clientX, y: event.clientY, at: performance.now(), travel: TAP_TRAVEL_DONE, view } : null;
  };

  const size = fitted(box.current?.getBoundingClientRect() ?? { width: 1, height: 1 }, aspect);
  return (
    <main className="cx-screen cx-viewer">
      <header className="cx-viewer-head">
        <h1>{w.viewerTitle}</h1>
        {zoomed(view) ? <span className="cx-quiet">{w.zoom(scaleText(view.scale, formatNumber))}</span> : null}
        <Button variant="secondary" onClick={() => nav.back()}>
          {w.close}
        </Button>
      </header>
      <div ref={box} className="cx-viewer-box" onPointerDown={onDown} onPointerMove={onMove} onPointerUp={onUp} onPointerCancel={onUp}>
        {picture.state === "ready" ? (
          <div
            className="cx-photo-frame cx-viewer-picture"
            style={{ width: `${size.width}px`, height: `${size.height}px`, transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})` }}
          >
            <img src={picture.url} alt={words.pageWords.photoLabel} draggable={false} />
            <Rings rings={page?.rings ?? []} shown={Infinity} />
          </div>
        ) : picture.state === "leftOut" ? (
          <p className="cx-quiet">{w.leftOut}</p>
        ) : (
          <span className="cx-spinner" aria-label={w.waiting} />
        )}
      </div>
      {!moved ? <p className="cx-quiet cx-viewer-hint">{w.hint()}</p> : null}
    </main>
  );
}

// A second pointer lifted mid-pinch never counts as a tap.
const TAP_TRAVEL_DONE = Number.POSITIVE_INFINITY;

export function useShownRings(marking) {
  return useMemo(() => (marking ? ringsOf(marking) : []), [marking]);
}
