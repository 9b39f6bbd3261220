// The question box: the learner's earlier questions on a place with their
// answers, prepared questions that unfold their answers, ready questions to
// ask with one touch, and the field to ask in their own words, typed or said
// aloud. The place decides what a question sends (`onAsk`); the box shows
// what comes back.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { words } from "../strings.js";
import { invoke as shellInvoke } from "../common/shared.js";
import { canRecord, hear, QUESTION_LIMIT, questionText, refusalText } from "./ask.js";

import "./questions.css";

// One recording at a time, from the microphone to the words heard.
function useDictation(invoke, onHeard) {
  const [phase, setPhase] = useState("idle"); // idle, recording, hearing
  const held = useRef(null);
  useEffect(
    () => () => {
      const now = held.current;
      held.current = null;
      if (now) {
        now.recorder.onstop = null;
        if (now.recorder.state !== "inactive") now.recorder.stop();
        now.stream.getTracks().forEach((track) => track.stop());
      }
    },
    [],
  );
  async function start() {
    let stream;
    try {
      stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    } catch {
      onHeard({ noMicrophone: true });
      return;
    }
    let recorder;
    try {
      recorder = new MediaRecorder(stream);
    } catch {
      stream.getTracks().forEach((track) => track.stop());
      onHeard({ noMicrophone: true });
      return;
    }
    const pieces = [];
    recorder.ondataavailable = (event) => {
      if (event.data?.size) pieces.push(event.data);
    };
    recorder.onstop = async () => {
      stream.getTracks().forEach((track) => track.stop());
      held.current = null;
      setPhase("hearing");
      const heard = await hear(invoke, new Blob(pieces, { type: recorder.mimeType || "audio/webm" }));
      setPhase("idle");
      onHeard(heard);
    };
    held.current = { recorder, stream };
    recorder.start();
    setPhase("recording");
  }
  function stop() {
    if (held.current?.recorder.state === "recording") held.current.recorder.stop();
  }
  return { phase, start, stop };
}

export function QuestionBox({ earlier = [], onAsk, prepared = [], ready = [], headingId, aside = null, invoke = shellInvoke, autoFocus = false }) {
  const w = words.questionWords;
  const [text, setText] = useState("");
  const [asking, setAsking] = useState(false);
  const [note, setNote] = useState(null); // {text, alert}
  // After an answer the field takes the keys again (it was closed while the
  // question went): a refused question stays there to be sent again, and
  // what is typed next goes on into it.
  const [answered, setAnswered] = useState(null);
  const field = useRef(null);
  const list = useRef(null);
  const dictation = useDictation(invoke, (heard) => {
    if (heard.noMicrophone) setNote({ text: w.noMicrophone, alert: true });
    else if (heard.nothing) setNote({ text: w.nothingHeard, alert: true });
    else if (heard.said) {
      setText((now) => questionText(now.trim() ? `${now.trim()} ${heard.said}` : heard.said));
      setNote({ text: w.heard, alert: false });
      field.current?.focus();
    } else setNote({ text: refusalText(heard.refused, w), alert: true });
  });
  const count = earlier.length;
  useEffect(() => {
    if (autoFocus) field.current?.focus();
  }, [autoFocus]);
  useEffect(() => {
    list.current?.lastElementChild?.scrollIntoView?.({ block: "nearest" });
  }, [count]);
  useEffect(() => {
    if (!answered) return;
    const now = document.activeElement;
    const lost = !now || now === document.body || now.disabled;
    if (answered.refused || lost) field.current?.focus({ preventScroll: true });
  }, [answered]);

  async function send(question) {
    const sent = questionText(question);
    if (!sent || asking) return;
    setAsking(true);
    setNote(null);
    const answer = await onAsk(sent);
    setAsking(false);
    setAnswered({ refused: !answer.ok });
    if (answer.ok) {
      if (sent === questionText(text)) setText("");
    } else {
      // The question stays in the field, to send again.
      if (!text.trim()) setText(sent);
      setNote({ text: refusalText(answer.refused, w), alert: true });
    }
  }

  const fieldLabel = ready.length > 0 ? w.fieldAfterReady : prepared.length > 0 ? w.fieldAfterPrepared : w.field;
  const busy = asking || dictation.phase !== "idle";
  return (
    <section className="cx-question-box" aria-busy={asking}>
      <div className="cx-question-top">
        <h2 id={headingId}>{w.title}</h2>
        {aside}
      </div>
      {count > 0 ? (
        <section className="cx-question-earlier" aria-label={w.earlier}>
          <h3>{w.earlier}</h3>
          <ol ref={list}>
            {earlier.map((entry, index) => (
              <li key={index} className="cx-question-entry">
                <p className="cx-question-asked">{entry.pergunta}</p>
                <p className="cx-question-answer">{entry.resposta}</p>
              </li>
            ))}
          </ol>
        </section>
      ) : null}
      {prepared.length > 0 ? (
        <div className="cx-question-prepared">
          {prepared.map((entry, index) => (
            <details key={index}>
              <summary>{entry.pergunta}</summary>
              <p className="cx-question-answer">{entry.resposta}</p>
            </details>
          ))}
        </div>
      ) : null}
      {ready.length > 0 ? (
        <div className="cx-question-ready">
          <h3>{w.readyHeading}</h3>
          <div className="cx-actions">
            {ready.map((question) => (
              <Button key={question} variant="secondary" disabled={busy} onClick={() => send(question)}>
                {question}
              </Button>
            ))}
          </div>
        </div>
      ) : null}
      <form
        className="cx-question-form"
        onSubmit={(event) => {
          event.preventDefault();
          send(text);
        }}
      >
        <label className="cx-question-label">
          <span>{fieldLabel}</span>
          <textarea
            ref={field}
            value={text}
            maxLength={QUESTION_LIMIT}
            rows={3}
            disabled={asking}
            onChange={(event) => setText(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
                event.preventDefault();
                send(text);
              }
            }}
          />
        </label>
        {asking ? (
          <p className="cx-quiet" role="status">
            {w.asking}
          </p>
        ) : null}
        {note ? (
          <p className={note.alert ? "cx-question-note cx-question-refused" : "cx-question-note"} role={note.alert ? "alert" : "status"}>
            {note.text}
          </p>
        ) : null}
        <div className="cx-actions">
          <Button type="submit" disabled={busy || !questionText(text)}>
            {w.ask}
          </Button>
          {canRecord() ? (
            dictation.phase === "recording" ? (
              <Button type="button" variant="secondary" onClick={dictation.stop}>
                {w.stop}
              </Button>
            ) : (
              <Button type="button" variant="secondary" disabled={busy} onClick={dictation.start}>
                {w.say}
              </Button>
            )
          ) : null}
        </div>
      </form>
    </section>
  );
}
