// The screens of a notebook's source pages: the page tray of the source
// column, the reading panel with its passages, the capture dialog with the
// page collection, and the extraction activity bar. They read the
// page-source controller (pageController.js) from the context the shell
// provides and change pages only through it.
import { useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../components/Button.jsx";
import { errorText } from "../errors.js";
import { pageCaptureDialogWords as dw, sourcePagesWords as words } from "../use-color-mode.js";
import { Dialog } from "./Dialog.jsx";
import { usePageSource } from "./PageActivity.jsx";
import { ACCEPTED, bytesOf, cameraName, MAX_EXTRACT, PAGE_DATA_TYPE, preselected, TRAY_WINDOW } from "./pageSource.js";

const noticeText = (notice) => (notice ? (notice.text ?? errorText(notice.error)) : null);
const failureText = (error) => (error?.refusal ? error.message : errorText(error));

// Runs a page action; a refusal or failure shows as the controller's notice.
function acting(pages, action) {
  return (...args) =>
    Promise.resolve()
      .then(() => action(...args))
      .catch((error) => pages.notice(error?.refusal ? { text: error.message } : { error }));
}

// A page's image (its preview is made already turned), fetched in parts and
// shown from a local object.
export function PageImage({ notebookId, asset, index, invoke }) {
  const [shown, setShown] = useState({ url: null, error: null, id: null });
  const assetId = asset?.id ?? null;
  useEffect(() => {
    if (!assetId) return undefined;
    let live = true;
    let url = null;
    (async () => {
      const parts = [];
      let offset = 0;
      const total = Number(asset.byteLength) || 0;
      while (offset < total) {
        const answer = await invoke("read_page_asset", { notebookId, assetId, offset });
        const part = bytesOf(String(answer?.bytes ?? ""));
        if (part.length === 0) throw new Error("incomplete");
        parts.push(part);
        offset += part.length;
      }
      url = URL.createObjectURL(new Blob(parts, { type: asset.mime || "image/jpeg" }));
      if (live) setShown({ url, error: null, id: assetId });
      else URL.revokeObjectURL(url);
    })().catch((error) => live && setShown({ url: null, error, id: assetId }));
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [notebookId, assetId, asset?.byteLength, asset?.mime, invoke]);
  if (!assetId) return null;
  if (shown.id === assetId && shown.error) return <p className="nb-page-image nb-muted">{words.previewIncomplete}</p>;
  if (shown.id !== assetId || !shown.url) return <p className="nb-page-image nb-muted">{words.openingPreview}</p>;
  return <img className="nb-page-image" src={shown.url} alt={words.preview(index)} />;
}

// The tray of the source column: the pages in order, twelve at a time.
export function PageTray({ controller, view, onAdd }) {
  const [pages, state] = usePageSource();
  const entries = view.pages?.entries || [];
  const selectedPageId = view.pages?.review?.selectedPageId ?? null;
  const [first, setFirst] = useState(0);
  const start = Math.min(first, Math.max(0, Math.floor((entries.length - 1) / TRAY_WINDOW) * TRAY_WINDOW));
  const shown = entries.slice(start, start + TRAY_WINDOW);
  const busy = Boolean(state?.activity);
  if (!pages) return null;
  const act = (action) => acting(pages, action);
  const onKey = (event, index, entry) => {
    if (!event.altKey || (event.key !== "ArrowLeft" && event.key !== "ArrowRight")) return;
    event.preventDefault();
    act(() => pages.move(entry.pageId, index + (event.key === "ArrowLeft" ? -1 : 1)))();
  };
  return (
    <section className="nb-source-pages" aria-label={words.tray}>
      <div className="nb-tray-head">
        <h3 className="small-label">{words.tray}</h3>
        <Button variant="outline" size="sm" onClick={onAdd}>
          {words.addPages}
        </Button>
      </div>
      {entries.length === 0 ? <p className="nb-muted">{words.empty}</p> : null}
      {entries.length > TRAY_WINDOW ? (
        <div className="nb-tray-window">
          <Button variant="ghost" size="sm" disabled={start === 0} onClick={() => setFirst(start - TRAY_WINDOW)}>
            {words.previousPages}
          </Button>
          <span className="nb-muted">{words.window(start + 1, start + shown.length, entries.length)}</span>
          <Button variant="ghost" size="sm" disabled={start + TRAY_WINDOW >= entries.length} onClick={() => setFirst(start + TRAY_WINDOW)}>
            {words.nextPages}
          </Button>
        </div>
      ) : null}
      <ol className="nb-page-strip">
        {shown.map((entry, offset) => {
          const index = start + offset;
          const name = entry.name || entry.title || "";
          return (
            <li
              key={entry.pageId}
              className="nb-page-item"
              draggable
              onDragStart={(event) => event.dataTransfer.setData(PAGE_DATA_TYPE, entry.pageId)}
              onDragOver={(event) => event.dataTransfer.types.includes(PAGE_DATA_TYPE) && event.preventDefault()}
              onDrop={(event) => {
                const pageId = event.dataTransfer.getData(PAGE_DATA_TYPE);
                if (!pageId) return;
                event.preventDefault();
                act(() => pages.move(pageId, index))();
              }}
            >
              <button
                type="button"
                className="nb-page-entry"
                aria-pressed={entry.pageId === selectedPageId}
                aria-label={words.viewPage(index + 1, name)}
                onClick={act(() => pages.select(entry.pageId))}
                onKeyDown={(event) => onKey(event, index, entry)}
              >
                <span>{words.pageTitle(index + 1, name)}</span>
                <span className="nb-tag">{entry.readingId ? words.readingSaved : words.originalSaved}</span>
              </button>
              <div className="nb-page-actions">
                <Button variant="ghost" size="sm" disabled={busy} aria-label={words.extractPage(index + 1)} onClick={act(() => pages.extract([entry.pageVersionId], Boolean(entry.readingId)))}>
                  {words.extractPageOne}
                </Button>
                <Button variant="ghost" size="sm" disabled={index === 0} onClick={act(() => pages.move(entry.pageId, index - 1))}>
                  {words.moveEarlier}
                </Button>
                <Button variant="ghost" size="sm" disabled={index === entries.length - 1} onClick={act(() => pages.move(entry.pageId, index + 1))}>
                  {words.moveLater}
                </Button>
                <Button variant="ghost" size="sm" aria-label={`${words.rotate} · ${words.pageTitle(index + 1, "")}`} onClick={act(() => pages.rotate(entry))}>
                  {words.rotate}
                </Button>
                <Button variant="ghost" size="sm" onClick={act(() => pages.remove(entry))}>
                  {words.removePage(index + 1)}
                </Button>
                <span className="nb-tag" data-testid="page-turns">{words.turned(Number(entry.quarterTurns) || 0)}</span>
              </div>
            </li>
          );
        })}
      </ol>
      <PageNotice />
    </section>
  );
}

function PageNotice() {
  const [pages, state] = usePageSource();
  const text = noticeText(state?.notice);
  if (!text) return null;
  return (
    <p className="nb-page-notice" role="status">
      <span>{text}</span>
      <Button variant="ghost" size="sm" aria-label={words.dismiss} onClick={() => pages.notice(null)}>
        ×
      </Button>
    </p>
  );
}

// What the latest extraction of a page left: a received reading that differs
// from the saved one, an interruption, a failure.
function ExtractionNote({ entry }) {
  const [pages] = usePageSource();
  const [latest, setLatest] = useState(null);
  const extractionId = entry?.extraction?.id ?? null;
  const status = entry?.extraction?.status ?? null;
  useEffect(() => {
    let live = true;
    setLatest(null);
    if (!extractionId || status !== "complete") return undefined;
    pages.latestExtraction(entry).then((found) => live && setLatest(found), () => {});
    return () => {
      live = false;
    };
  }, [pages, extractionId, status, entry?.readingId]);
  if (status === "interrupted") return <p className="nb-muted">{words.interrupted}</p>;
  if (status === "failed") return <p className="nb-muted">{words.extractionFailed}</p>;
  // Offered only when it differs from the reading the page shows.
  const shown = pages.buffer(entry.pageVersionId);
  const offered = latest && typeof latest.text === "string" && latest.text && shown.loaded && latest.text !== shown.text;
  if (!offered) return null;
  return (
    <div className="nb-received" aria-label={words.received}>
      <h4 className="small-label">{words.received}</h4>
      <pre className="nb-page-reading">{latest.text}</pre>
      <Button variant="outline" size="sm" onClick={acting(pages, () => pages.adopt(entry, latest.id))}>
        {words.useReading}
      </Button>
    </div>
  );
}

// The reading of the chosen page: editable, with the passages chosen from it.
export function ReadingPanel({ controller, view, providers, onAsk }) {
  const [pages, state] = usePageSource();
  const entries = view.pages?.entries || [];
  const selectedPageId = view.pages?.review?.selectedPageId ?? null;
  const index = entries.findIndex((page) => page.pageId === selectedPageId);
  const entry = index >= 0 ? entries[index] : null;
  const field = useRef(null);
  const [error, setError] = useState(null);
  const [history, setHistory] = useState(false);
  useEffect(() => {
    if (entry && pages) pages.load(entry);
  }, [pages, entry?.pageVersionId, entry?.readingId]);
  useEffect(() => setError(null), [entry?.pageVersionId]);
  if (!pages || !state) return null;
  const passages = pages.passages(view);
  const order = entries.map((page) => page.pageVersionId);
  const run = (action) => () => {
    setError(null);
    return Promise.resolve()
      .then(action)
      .catch((failure) => setError(failure));
  };
  const passageList = (
    <section className="nb-passages" aria-label={words.passages}>
      <h4 className="small-label">{words.passages}</h4>
      {passages.length === 0 ? <p className="nb-muted">{words.noPassages}</p> : null}
      <ol>
        {passages.map((passage, i) => (
          <li key={`${passage.pageVersionId}:${passage.start}:${passage.end}`}>
            <span className="nb-tag">{words.passageLabel(i + 1, order.indexOf(passage.pageVersionId) + 1)}</span>
            <q>{pages.passageShown(passage) ?? ""}</q>
            <span className="nb-passage-actions">
              <Button variant="ghost" size="sm" aria-label={words.movePassageEarlier(i + 1)} disabled={i === 0} onClick={run(() => pages.movePassage(i, i - 1))}>
                ↑
              </Button>
              <Button variant="ghost" size="sm" aria-label={words.movePassageLater(i + 1)} disabled={i === passages.length - 1} onClick={run(() => pages.movePassage(i, i + 1))}>
                ↓
              </Button>
              <Button variant="ghost" size="sm" aria-label={words.removePassage(i + 1)} onClick={run(() => pages.removePassage(i))}>
                ×
              </Button>
            </span>
          </li>
        ))}
      </ol>
    </section>
  );
  if (!entry) {
    return (
      <div className="nb-reading-panel">
        <p className="nb-muted">{words.selectPage}</p>
        {passages.length ? passageList : null}
      </div>
    );
  }
  const buffer = pages.buffer(entry.pageVersionId);
  const readerMissing = providers && providers.imageRecognitionAvailable === false;
  let line = null;
  if (buffer.saving) line = words.readingSaving;
  else if (buffer.dirty) line = words.readingEdited;
  else if (buffer.base) line = words.readingSavedLine;
  const conflict = buffer.error?.code === "reading_conflict";
  return (
    <div className="nb-reading-panel">
      <PageImage notebookId={view.notebook.id} asset={entry.preview || entry.original} index={index + 1} invoke={pages.deps.invoke} />
      <p className="nb-muted">{readerMissing ? words.noReader : words.sendsToReader}</p>
      <div className="nb-reading-actions">
        <Button
          variant="outline"
          size="sm"
          disabled={Boolean(state.activity) || readerMissing}
          onClick={run(() => pages.extract([entry.pageVersionId], Boolean(entry.readingId)))}
        >
          {entry.readingId ? words.extractAgain : words.extractPageOne}
        </Button>
        <Button variant="ghost" size="sm" onClick={() => setHistory(true)}>
          {words.historyTitle}
        </Button>
      </div>
      {history ? <PageHistory view={view} entry={entry} onClose={() => setHistory(false)} /> : null}
      <ExtractionNote entry={entry} />
      <label className="small-label" htmlFor="nb-page-reading">
        {words.readingFor(index + 1)}
      </label>
      {buffer.loading && !buffer.loaded ? (
        <p className="nb-muted" role="status">
          {words.openingReading}
        </p>
      ) : (
        <textarea
          id="nb-page-reading"
          ref={field}
          className="nb-page-reading-field"
          value={buffer.text}
          placeholder={entry.readingId ? "" : words.noReadingYet}
          rows={6}
          onChange={(event) => pages.edit(entry.pageVersionId, event.target.value)}
          onBlur={() => pages.save(buffer).catch(() => {})}
        />
      )}
      <div className="nb-draft-line" role="status">
        {line}
        {conflict ? (
          <Button variant="ghost" size="sm" onClick={() => pages.keepCorrection(entry.pageVersionId)}>
            {words.keepCorrection}
          </Button>
        ) : null}
      </div>
      {buffer.error ? <p className="nb-draft-error">{failureText(buffer.error)}</p> : null}
      <div className="nb-reading-actions">
        <Button
          variant="outline"
          size="sm"
          onMouseDown={(event) => event.preventDefault()}
          onClick={run(() => pages.addPassage(entry, field.current?.selectionStart ?? 0, field.current?.selectionEnd ?? 0))}
        >
          {words.addPassage}
        </Button>
        <Button variant="primary" size="sm" onClick={run(() => pages.useMathematics(entry))}>
          {words.useMathematics}
        </Button>
        {onAsk ? (
          <Button
            variant="ghost"
            size="sm"
            onClick={run(async () => {
              const passages = await pages.chosenPassages(entry);
              const text = passages.map((passage) => pages.passageShown(passage) ?? "").join(" … ");
              onAsk({ kind: "sourceReading", text, record: { kind: "sourceReading", passages } });
            })}
          >
            {words.askReading}
          </Button>
        ) : null}
      </div>
      {error ? <p className="nb-draft-error" role="alert">{failureText(error)}</p> : null}
      {passageList}
    </div>
  );
}

// The camera: video only, the rear camera preferred or the chosen device.
function useCamera() {
  const [camera, setCamera] = useState({ stream: null, problem: null, devices: [], deviceId: "" });
  const streamRef = useRef(null);
  const stop = () => {
    for (const track of streamRef.current?.getTracks() || []) {
      track.onended = null;
      track.stop();
    }
    streamRef.current = null;
    setCamera((now) => ({ ...now, stream: null }));
  };
  const open = async (deviceId = camera.deviceId) => {
    const media = globalThis.navigator?.mediaDevices;
    if (!media?.getUserMedia) {
      setCamera((now) => ({ ...now, problem: "noCamera" }));
      return;
    }
    stop();
    try {
      const video = deviceId ? { deviceId: { exact: deviceId } } : { facingMode: "environment" };
      const stream = await media.getUserMedia({ video, audio: false });
      streamRef.current = stream;
      for (const track of stream.getVideoTracks()) {
        track.onended = () => setCamera((now) => ({ ...now, stream: null, problem: "disconnected" }));
      }
      let devices = [];
      try {
        devices = (await media.enumerateDevices()).filter((device) => device.kind === "videoinput");
      } catch {
        // The device list is optional.
      }
      setCamera({ stream, problem: null, devices, deviceId });
    } catch (error) {
      const declined = error?.name === "NotAllowedError" || error?.name === "SecurityError";
      setCamera((now) => ({ ...now, stream: null, problem: declined ? "declined" : "noCamera" }));
    }
  };
  useEffect(() => stop, []);
  return { camera, open, stop, setProblem: (problem) => setCamera((now) => ({ ...now, problem })) };
}

// The capture dialog with the page collection. `retake` is the page being
// replaced, `resume` a staged import to continue with its original.
// Without a page reader set up, the pages are kept and nothing offers to
// extract them.
export function CaptureDialog({ view, providers = null, onClose, opening = "upload", retake: firstRetake = null, resume: firstResume = null }) {
  const readerMissing = providers?.imageRecognitionAvailable === false;
  const [pages, state] = usePageSource();
  const [retake, setRetake] = useState(firstRetake);
  const [resume, setResume] = useState(firstResume);
  const [choice, setChoice] = useState(null);
  const [closing, setClosing] = useState(null);
  const input = useRef(null);
  const video = useRef(null);
  const uploadButton = useRef(null);
  const cameraButton = useRef(null);
  const { camera, open, stop, setProblem } = useCamera();
  const entries = view.pages?.entries || [];
  const notebookId = view.notebook.id;
  useEffect(() => {
    pages.refreshStaged(notebookId);
  }, [pages, notebookId, view.notebook.revision]);
  useEffect(() => {
    (opening === "camera" ? cameraButton : uploadButton).current?.focus();
  }, [opening]);
  useEffect(() => {
    if (video.current && camera.stream) video.current.srcObject = camera.stream;
  }, [camera.stream]);
  const chosen = useMemo(() => preselected(entries, choice), [entries, choice]);
  const importing = Boolean(pages.run);
  const replacing = Boolean(retake || resume);
  const staged = state.stagedFor === notebookId ? state.staged.filter((item) => item.status !== "complete" && item.status !== "discarded") : [];
  const active = new Set(state.imports.map((record) => record.id));
  // Once nothing is left unfinished (saved, stopped or discarded), the
  // reason the dialog could not close no longer holds.
  const unfinished = state.imports.length + staged.length;
  useEffect(() => {
    if (unfinished === 0) setClosing(null);
  }, [unfinished]);

  const close = async () => {
    setClosing(null);
    try {
      await pages.flush();
    } catch (error) {
      setClosing(error);
      return;
    }
    stop();
    onClose();
  };
  const take = (files, origin) => {
    const options = { origin, retake, resumeId: resume?.importId ?? null };
    setRetake(null);
    setResume(null);
    pages.addFiles(files, options).catch(() => {});
  };
  const capture = () => {
    const frame = video.current;
    if (!frame || !camera.stream || !frame.videoWidth) {
      setProblem("previewStopped");
      return;
    }
    const canvas = document.createElement("canvas");
    canvas.width = frame.videoWidth;
    canvas.height = frame.videoHeight;
    canvas.getContext("2d").drawImage(frame, 0, 0, canvas.width, canvas.height);
    canvas.toBlob(
      (blob) => {
        if (!blob) {
          setProblem("previewStopped");
          return;
        }
        take([new File([blob], cameraName(new Date()), { type: "image/jpeg" })], "camera");
      },
      "image/jpeg",
      0.95,
    );
  };
  const toggle = (id) => {
    const now = chosen;
    setChoice(now.includes(id) ? now.filter((known) => known !== id) : [...now, id].slice(0, MAX_EXTRACT));
  };
  const notice = noticeText(state.notice);
  const closingText = closing ? failureText(closing) : null;

  return (
    <Dialog
      wide
      title={replacing ? dw.replaceTitle : dw.title}
      description={dw.description}
      onOpenChange={(open) => !open && close()}
      footer={
        <>
          {readerMissing ? (
            <span className="nb-muted">{words.noReader}</span>
          ) : (
            <span className="nb-muted">
              {dw.selected(chosen.length)} {dw.requests}
            </span>
          )}
          <Button variant="ghost" onClick={close}>
            {dw.returnToNotebook}
          </Button>
          {readerMissing ? null : (
            <Button
              variant="primary"
              disabled={importing || Boolean(state.activity) || chosen.length === 0}
              onClick={() => pages.extract(chosen).catch(() => {})}
            >
              {dw.extractPages}
            </Button>
          )}
        </>
      }
    >
      <p className="nb-muted">{dw.privacy}</p>
      <div className="nb-capture-actions">
        <Button ref={cameraButton} variant="outline" onClick={() => (camera.stream ? stop() : open())}>
          {camera.stream ? dw.closeCamera : dw.openCamera}
        </Button>
        <Button ref={uploadButton} variant="outline" onClick={() => input.current?.click()}>
          {replacing ? dw.uploadReplacement : dw.upload}
        </Button>
        <input
          ref={input}
          className="nb-hidden-input"
          type="file"
          accept={ACCEPTED}
          multiple={!replacing}
          data-testid="page-files"
          onChange={(event) => {
            const files = Array.from(event.target.files || []);
            event.target.value = "";
            if (files.length) take(files, "upload");
          }}
        />
      </div>
      {camera.problem ? <p className="nb-draft-error">{dw[camera.problem]}</p> : null}
      {camera.stream ? (
        <div className="nb-camera">
          {camera.devices.length > 1 ? (
            <label>
              {dw.cameraDevice}
              <select value={camera.deviceId} onChange={(event) => open(event.target.value)}>
                <option value="">{dw.defaultCamera}</option>
                {camera.devices.map((device, i) => (
                  <option key={device.deviceId || i} value={device.deviceId}>
                    {device.label || `${dw.cameraDevice} ${i + 1}`}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          <video ref={video} autoPlay playsInline muted aria-label={dw.cameraPreview} onEnded={() => setProblem("previewStopped")} />
          <Button variant="primary" onClick={capture}>
            {replacing ? dw.captureReplacement : dw.capturePage}
          </Button>
        </div>
      ) : null}
      {notice ? (
        <p className="nb-page-notice" role="status">
          {notice}
        </p>
      ) : null}
      {closingText ? (
        <p className="nb-draft-error" role="alert">
          {closingText}
        </p>
      ) : null}
      {state.imports.length ? (
        <ul className="nb-imports" aria-label={dw.unfinished}>
          {state.imports.map((record) => (
            <li key={record.id}>
              <span>{record.error ? dw.importFailed(record.name) : dw.importing(record.name, record.sent, record.total)}</span>
              {record.error ? (
                <>
                  <Button variant="outline" size="sm" disabled={importing} onClick={() => pages.retry(record)}>
                    {dw.retrySave}
                  </Button>
                  <Button variant="ghost" size="sm" onClick={() => pages.stopImport(record)}>
                    {dw.stopImport}
                  </Button>
                  <Button variant="ghost" size="sm" onClick={() => pages.discard(record.id, record.book)}>
                    {dw.discardImport}
                  </Button>
                </>
              ) : (
                <Button variant="ghost" size="sm" onClick={() => pages.stopImport(record)}>
                  {dw.stopImport}
                </Button>
              )}
            </li>
          ))}
        </ul>
      ) : null}
      {staged.filter((item) => !active.has(item.importId)).length ? (
        <section aria-label={dw.unfinished}>
          <h3 className="small-label">{dw.unfinished}</h3>
          <ul className="nb-imports">
            {staged
              .filter((item) => !active.has(item.importId))
              .map((item) => (
                <li key={item.importId}>
                  <span>{dw.staged(item.name, Number(item.receivedBytes) || 0, Number(item.byteLength) || 0)}</span>
                  {Number(item.receivedBytes) >= Number(item.byteLength) ? (
                    <Button variant="outline" size="sm" disabled={importing} onClick={() => pages.finishStaged(item, notebookId)}>
                      {dw.finishSaving}
                    </Button>
                  ) : (
                    <Button
                      variant="outline"
                      size="sm"
                      disabled={importing}
                      aria-label={`${dw.resume} · ${dw.reselect}`}
                      onClick={() => {
                        setRetake(null);
                        setResume(item);
                        input.current?.click();
                      }}
                    >
                      {dw.resume}
                    </Button>
                  )}
                  <Button variant="ghost" size="sm" onClick={() => pages.stopStaged(item.importId, notebookId)}>
                    {dw.stopImport}
                  </Button>
                  <Button variant="ghost" size="sm" onClick={() => pages.discard(item.importId, notebookId)}>
                    {dw.discardImport}
                  </Button>
                </li>
              ))}
          </ul>
        </section>
      ) : null}
      <section aria-label={dw.collection}>
        <h3 className="small-label">{dw.collection}</h3>
        {entries.length === 0 ? <p className="nb-muted">{words.empty}</p> : null}
        <ol className="nb-collection">
          {entries.map((entry, index) => (
            <li key={entry.pageId}>
              <label className="nb-collection-choice">
                <input type="checkbox" checked={chosen.includes(entry.pageVersionId)} onChange={() => toggle(entry.pageVersionId)} aria-label={dw.choosePage(index + 1, entry.name || "")} />
                <span>{words.pageTitle(index + 1, entry.name || "")}</span>
                <span className="nb-tag">{entry.readingId ? words.readingSaved : words.originalSaved}</span>
              </label>
              <span className="nb-collection-actions">
                <Button variant="ghost" size="sm" onClick={acting(pages, () => pages.rotate(entry))}>
                  {words.rotate}
                </Button>
                {retake?.pageId === entry.pageId ? (
                  <Button variant="ghost" size="sm" onClick={() => setRetake(null)}>
                    {dw.keepCurrent}
                  </Button>
                ) : (
                  <Button variant="ghost" size="sm" disabled={importing} onClick={() => { setResume(null); setRetake({ pageId: entry.pageId, pageVersionId: entry.pageVersionId }); }}>
                    {dw.retake}
                  </Button>
                )}
              </span>
            </li>
          ))}
        </ol>
      </section>
    </Dialog>
  );
}

// The versions of one page, newest first, each with its original and reading.
export function PageHistory({ view, entry, onClose }) {
  const [pages] = usePageSource();
  const [listed, setListed] = useState({ versions: [], next: null, error: null, loading: true });
  const [chosen, setChosen] = useState(null);
  const [reading, setReading] = useState(null);
  const notebookId = view.notebook.id;
  const invoke = pages.deps.invoke;
  const more = (before = null) => {
    const args = { notebookId, pageId: entry.pageId };
    if (before !== null) args.beforeOrdinal = before;
    setListed((now) => ({ ...now, loading: true }));
    invoke("list_page_versions", args).then(
      (answer) =>
        setListed((now) => ({ versions: [...(before === null ? [] : now.versions), ...(answer?.versions || [])], next: answer?.nextOrdinal ?? null, error: null, loading: false })),
      (error) => setListed((now) => ({ ...now, error, loading: false })),
    );
  };
  useEffect(() => more(), [notebookId, entry.pageId]);
  useEffect(() => {
    setReading(null);
    const readingId = chosen?.readingId;
    if (!readingId) return undefined;
    let live = true;
    invoke("read_page_reading", { notebookId, readingId }).then(
      (answer) => live && setReading(String(answer?.text ?? "")),
      () => live && setReading(null),
    );
    return () => {
      live = false;
    };
  }, [chosen, notebookId, invoke]);
  return (
    <Dialog
      wide
      title={words.historyTitle}
      description={words.historyDescription}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <span className="nb-muted">{words.retained(Number(view.pages?.retainedBytes) || 0)}</span>
          <Button variant="ghost" onClick={onClose}>
            {dw.close}
          </Button>
        </>
      }
    >
      {listed.error ? <p className="nb-draft-error">{errorText(listed.error)}</p> : null}
      <ol className="nb-collection">
        {listed.versions.map((item, i) => (
          <li key={item.version?.id ?? i}>
            <Button variant={chosen === item ? "outline" : "ghost"} size="sm" onClick={() => setChosen(item)}>
              {i === 0 ? words.latest : words.earlier} · {item.version?.name || ""} · {String(item.version?.createdAt || "").slice(0, 16).replace("T", " ")}
            </Button>
          </li>
        ))}
      </ol>
      {listed.next !== null ? (
        <Button variant="ghost" size="sm" disabled={listed.loading} onClick={() => more(listed.next)}>
          {words.earlierVersions}
        </Button>
      ) : null}
      {chosen ? (
        <div className="nb-reading-panel">
          <PageImage notebookId={notebookId} asset={chosen.preview} index={1} invoke={invoke} />
          {reading !== null ? <pre className="nb-page-reading">{reading}</pre> : null}
        </div>
      ) : null}
    </Dialog>
  );
}
