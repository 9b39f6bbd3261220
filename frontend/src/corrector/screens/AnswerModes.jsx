// How the lines of a sheet are written: on the keyboard (the sheet's own
// form, given as children), by hand on a strip read by the handwriting
// reader, or photographed from the learner's notebook and read by the page
// reader. Both readers are outside services: where one is not set up, the
// sheet says so and goes back to the keyboard.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { currentNotation, isComputer, words } from "../strings.js";
import { freshLines, photoTrouble, readPhotoLines } from "../pages/sheetPhoto.js";
import { invoke, notebookCommand } from "../common/shared.js";
import { HandStrip } from "./HandStrip.jsx";

export const ANSWER_MODES = Object.freeze(["keys", "hand", "photo"]);

const client = {
  invoke,
  command: (name, notebookId, payload) => notebookCommand(name, notebookId, payload),
  uuid: () => globalThis.crypto.randomUUID(),
  get notation() {
    return currentNotation().key;
  },
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};

// The sentence for a photograph that gave no lines or could not be read.
export function photoNote(outcome, sw = words.sheetAnswerWords, device = words.copyWords.device) {
  if (outcome.kind === "read") return outcome.count > 0 ? sw.photoRead(outcome.count) : sw.photoNothing;
  const trouble = photoTrouble(outcome.code);
  if (trouble === "missing") return sw.photoMissing(device);
  if (trouble === "refused") return sw.photoRefused;
  if (trouble === "unopenable") return sw.photoUnopenable();
  return sw.photoFailed;
}

function PhotoPanel({ lines, onLines, onMissing }) {
  const sw = words.sheetAnswerWords;
  const chooser = useRef(null);
  const [busy, setBusy] = useState(null); // the share read so far, while reading
  const [note, setNote] = useState(null);
  const live = useRef(true);
  const current = useRef(lines);
  current.current = lines;
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  const camera = !isComputer();
  const take = async (input) => {
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    setBusy(0);
    setNote(null);
    try {
      const read = await readPhotoLines(client, file, { origin: camera ? "camera" : "upload", progress: (share) => live.current && setBusy(share) });
      if (!live.current) return;
      const fresh = freshLines(read, current.current);
      if (fresh.length > 0) onLines(fresh);
      setNote({ text: photoNote({ kind: "read", count: fresh.length }), alert: false });
    } catch (error) {
      if (!live.current) return;
      const text = photoNote({ kind: "failed", code: error?.code });
      if (photoTrouble(error?.code) === "missing") onMissing(text);
      else setNote({ text, alert: true });
    } finally {
      if (live.current) setBusy(null);
    }
  };
  const percent = busy === null ? 0 : Math.round(Math.max(0, Math.min(1, busy)) * 100);
  return (
    <div className="cx-sheet-photo">
      <p className="cx-quiet">{sw.photoLead}</p>
      <Button variant="secondary" disabled={busy !== null} onClick={() => chooser.current?.click()}>
        {sw.photoTake()}
      </Button>
      <input
        ref={chooser}
        className="cx-hidden-input"
        type="file"
        accept="image/*"
        capture={camera ? "environment" : undefined}
        data-photo="sheet"
        tabIndex={-1}
        aria-hidden="true"
        onChange={(event) => take(event.target)}
      />
      {busy !== null ? (
        <>
          <p className="cx-quiet" role="status">
            {sw.photoReading}
          </p>
          <div className="cx-progress" role="progressbar" aria-label={sw.photoProgress} aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
            <span className="cx-progress-bar" style={{ width: `${percent}%` }} />
          </div>
        </>
      ) : null}
      {note ? (
        <p role={note.alert ? "alert" : "status"} className={note.alert ? "cx-trouble" : "cx-live-note"}>
          {note.text}
        </p>
      ) : null}
    </div>
  );
}

// lines: the sheet's lines so far (the given ones first); onLines(texts)
// adds lines under them; children: the keyboard's form. `mode` is the one to
// start in; each new value of `toKeys` brings the keyboard back (the sheet
// filled its line for the learner to finish).
export function AnswerModes({ lines, onLines, mode: first = "keys", toKeys = 0, children }) {
  const sw = words.sheetAnswerWords;
  const [mode, setMode] = useState(ANSWER_MODES.includes(first) ? first : "keys");
  useEffect(() => {
    if (toKeys > 0) setMode("keys");
  }, [toKeys]);
  // Why the sheet went back to the keyboard: a reader that is not set up.
  const [missing, setMissing] = useState(null);
  const back = (text) => {
    setMissing(text);
    setMode("keys");
  };
  const choose = (next) => {
    setMissing(null);
    setMode(next);
  };
  return (
    <div className="cx-answer-modes">
      <div className="cx-lesson-modes" role="group" aria-label={sw.howLabel}>
        {ANSWER_MODES.map((name) => (
          <Button key={name} variant={mode === name ? "secondary" : "ghost"} aria-pressed={mode === name} onClick={() => choose(name)}>
            {sw.modes[name]}
          </Button>
        ))}
      </div>
      {missing ? (
        <p role="alert" className="cx-trouble">
          {missing}
        </p>
      ) : null}
      {mode === "hand" ? (
        <HandStrip
          number={lines.length + 1}
          above={lines[lines.length - 1] ?? ""}
          notebookId={null}
          onKeep={(_row, reading) => {
            const text = String(reading?.text ?? "").trim();
            if (!text) throw new Error("nothing read");
            onLines([text]);
            return null;
          }}
          onKeyboard={() => choose("keys")}
          onTrouble={(code) => code === "hand_reader_unavailable" && back(words.writeWords.readerMissing(words.copyWords.device))}
        />
      ) : null}
      {mode === "photo" ? <PhotoPanel lines={lines} onLines={onLines} onMissing={back} /> : null}
      {mode === "keys" ? children : null}
    </div>
  );
}
