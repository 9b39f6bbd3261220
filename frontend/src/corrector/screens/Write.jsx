// Writing a page by keyboard: each line is marked live while it is being
// written and goes on the page, marked with all the others, when the learner
// moves to the next line.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { currentNotation, toLatex, words } from "../strings.js";
import { MarkedLines, markedLines, slipTitle } from "../pages/MarkedLines.jsx";
import { invoke, notebookCommand, pageList } from "../shell/shared.js";
import { HandStrip } from "./HandStrip.jsx";
import { endKeys, keySets, signBar } from "./keys.js";
import { applyKey, applyKeyRecord, liveNote, pendingName, previewLines, rowsOf, writesKey } from "./write.js";

export const PREVIEW_DELAY_MS = 300;

// The line being written as mathematics: the letters that begin a function
// name are shown as one sign until the name is whole.
export function DraftLine({ text, notation }) {
  if (!text) return <span className="cx-caret" aria-hidden="true" />;
  const pending = pendingName(text, notation);
  const latex = pending ? `${toLatex(text.slice(0, -pending.length), notation)}\\,\\mathrm{${pending}}` : toLatex(text, notation);
  return <MathText latex={latex} />;
}

// A keyboard: the chosen set's keys and the two that do not write.
export function Keyboard({ sets, chosen, onChoose, onKey, busy, w }) {
  const names = Object.keys(sets);
  const keys = sets[chosen] ?? sets.numbers;
  return (
    <>
      <div className="cx-key-sets" role="group" aria-label={w.keyboard}>
        {names.map((name) => (
          <button key={name} type="button" className="cx-key" aria-pressed={chosen === name} aria-label={w.keySets[name]} onClick={() => onChoose(name)}>
            {w.keySetShows[name]}
          </button>
        ))}
      </div>
      <div className="cx-key-grid">
        {[...keys, ...endKeys(w.says)].map((key, index) => (
          <button
            key={`${key.shows}-${index}`}
            type="button"
            className={key.does === "next" ? "cx-key cx-key-next" : "cx-key"}
            aria-label={key.says}
            data-kind={key.kind}
            disabled={key.does === "next" && busy}
            onClick={() => onKey(key)}
          >
            {key.shows}
          </button>
        ))}
      </div>
    </>
  );
}

export function SignBar({ onKey, w }) {
  return (
    <div className="cx-sign-bar" role="toolbar" aria-label={w.signBar}>
      {signBar(w.says).map((group, index) => (
        <div key={index} className="cx-sign-group">
          {group.map((key) => (
            <button key={key.shows} type="button" className="cx-key" aria-label={key.says} onClick={() => onKey(key)}>
              {key.shows}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}

function useLivePreview(rows, draft, notation) {
  const [preview, setPreview] = useState(null);
  const asked = useRef(0);
  useEffect(() => {
    asked.current += 1;
    const mine = asked.current;
    if (!draft.trim()) {
      setPreview(null);
      return undefined;
    }
    const timer = setTimeout(() => {
      invoke("mark_lines", { lines: previewLines(rows, draft), notation: notation.key }).then(
        (answer) => {
          if (mine !== asked.current) return;
          const lines = Array.isArray(answer?.lines) ? answer.lines : [];
          setPreview({ mark: lines[lines.length - 1] ?? null, first: lines.length === 1 });
        },
        // A preview that fails shows nothing.
        () => mine === asked.current && setPreview(null),
      );
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [rows, draft, notation.key]);
  return preview;
}

export function Write({ route, nav, wide = false }) {
  const w = words.writeWords;
  // One row for the screen's life: a fresh one on every render would ask for
  // the live mark again each time anything is drawn, even while a line is
  // being kept.
  const notation = useMemo(() => currentNotation(), []);
  const [notebookId, setNotebookId] = useState(route.notebookId ?? null);
  const [marking, setMarking] = useState(null);
  const [rows, setRows] = useState([]);
  const [draft, setDraft] = useState("");
  const [busy, setBusy] = useState(false);
  const [trouble, setTrouble] = useState(null);
  const [asking, setAsking] = useState(false);
  const [keySet, setKeySet] = useState("numbers");
  const preview = useLivePreview(rows, draft, notation);
  const hand = route.way === "hand";

  useEffect(() => {
    if (!route.notebookId) return undefined;
    let live = true;
    invoke("read_page_marking", { notebookId: route.notebookId }).then(
      (answer) => {
        if (!live || !answer) return;
        setMarking(answer);
        setRows(rowsOf(answer));
      },
      // A page that cannot be read starts empty.
      () => {},
    );
    return () => {
      live = false;
    };
  }, [route.notebookId]);

  // Keeps one more row on the page (creating the page's notebook first when
  // there is none) and answers the notebook's id; throws when it could not.
  const keepRow = useCallback(
    async (row) => {
      let id = notebookId;
      if (!id) {
        const view = await invoke("create_notebook", {
          commandId: globalThis.crypto.randomUUID(),
          title: `Teclado ${new Date().toISOString()}`,
          notation: notation.key,
        });
        id = view.notebook.id;
        // Kept at once: a failed first write must not leave a second empty
        // notebook behind when the learner tries again.
        setNotebookId(id);
      }
      const payload = { lines: [...rows, row] };
      if (route.practice) payload.practice = route.practice;
      if (route.lesson) payload.lesson = route.lesson;
      const answer = await notebookCommand("write_page", id, payload);
      setMarking(answer);
      setRows(rowsOf(answer).length > 0 ? rowsOf(answer) : payload.lines);
      // A typed line leaves the writing line with the same drawing that puts
      // it on the page, so that it is never asked for as a preview below itself.
      if (typeof row === "string") setDraft("");
      pageList.reload();
      if (route.notebookId !== id) nav.go({ ...route, notebookId: id }, true);
      return id;
    },
    [notebookId, notation, rows, route, nav],
  );

  const keep = useCallback(async () => {
    const text = draft.trim();
    if (!text || busy) return;
    setBusy(true);
    setTrouble(null);
    try {
      await keepRow(text);
    } catch {
      setTrouble(w.keepFailed);
    } finally {
      setBusy(false);
    }
  }, [draft, busy, keepRow, w]);

  const press = useCallback(
    (key) => {
      if (key === "↵" || key === "Enter" || key?.does === "next") {
        keep();
        return;
      }
      setDraft((text) => (typeof key === "string" ? applyKey(text, key, notation) : applyKeyRecord(text, key, notation)));
    },
    [keep, notation],
  );

  // Physical keys write into the line when no dialog is open and no text
  // field has the focus.
  useEffect(() => {
    const onKey = (event) => {
      if (asking || hand || !writesKey(event)) return;
      const target = event.target;
      if (target && target.closest?.("input, textarea, select, [contenteditable='true'], [role='dialog'], [role='alertdialog']")) return;
      event.preventDefault();
      press(event.key);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [press, asking, hand]);

  const remove = async () => {
    setAsking(false);
    try {
      await invoke("delete_page", { notebookId });
      pageList.remove(notebookId);
      nav.back();
    } catch (error) {
      setTrouble(error?.code === "page_busy" ? w.deleteBusy : w.deleteFailed);
    }
  };

  const triangle = Boolean(marking?.practice?.facts);
  const sets = useMemo(() => keySets(notation, w.says, route.practice ?? null, triangle), [notation, w, route.practice, triangle]);
  const lineCount = markedLines(marking).length || rows.length;
  const number = lineCount + 1;
  const note = liveNote(preview?.mark, preview?.first, w, slipTitle);
  const lines = markedLines(marking);
  const above = lines.length > 0 ? String(lines[lines.length - 1].text ?? "") : "";
  // Switching the way of writing keeps the page, its practice and its lesson.
  const switchWay = (way) => nav.go({ ...route, notebookId: notebookId ?? undefined, way }, true);
  return (
    <main className="cx-screen cx-write">
      <header className="cx-head">
        <div>
          <div className="cx-eyebrow">{hand ? w.handEyebrow : w.eyebrow}</div>
          <h1>{hand ? w.handTitle : w.title}</h1>
        </div>
        <div className="cx-actions">
          {hand ? null : (
            <Button variant="ghost" onClick={() => switchWay("hand")}>
              {w.byHand}
            </Button>
          )}
          {notebookId && lineCount > 0 ? (
            <Button variant="ghost" onClick={() => nav.go({ screen: "page", notebookId })}>
              {w.seeMarked}
            </Button>
          ) : null}
          {notebookId ? (
            <Button variant="ghost" onClick={() => setAsking(true)}>
              {w.deletePage}
            </Button>
          ) : null}
        </div>
      </header>

      {asking ? (
        <div className="cx-confirm" role="alertdialog" aria-modal="true" aria-labelledby="cx-delete-ask">
          <p id="cx-delete-ask">{w.deleteAsk}</p>
          <div className="cx-actions">
            <Button onClick={remove}>{w.deleteYes}</Button>
            <Button variant="secondary" onClick={() => setAsking(false)}>
              {w.deleteNo}
            </Button>
          </div>
        </div>
      ) : null}

      <section className="cx-sheet">
        <div className="cx-sheet-heads" aria-hidden="true">
          <span>{w.paperYours}</span>
          <span>{w.marginOurs}</span>
        </div>
        <MarkedLines marking={marking} />
        {hand ? null : (
          <div className="cx-writing" aria-live="polite">
            <div className="cx-writing-label">{w.writing(number)}</div>
            <div className="cx-writing-line" data-testid="writing-line">
              <DraftLine text={draft} notation={notation} />
            </div>
            {busy ? <p className="cx-quiet">{w.keeping}</p> : null}
            {trouble ? <p role="alert" className="cx-trouble">{trouble}</p> : null}
            {!draft && number === 1 ? <p className="cx-hint">{triangle ? w.firstHintTriangle : w.firstHint}</p> : null}
            {draft && note ? (
              <p className={`cx-live-note cx-tone-${preview.mark.verdict === "wrong" ? "wrong" : "right"}`}>{note}</p>
            ) : null}
            {draft ? <p className="cx-quiet">{w.stillYours}</p> : null}
          </div>
        )}
        {hand && trouble ? (
          <p role="alert" className="cx-trouble">
            {trouble}
          </p>
        ) : null}
      </section>

      {hand ? (
        <HandStrip number={number} above={above} notebookId={notebookId} onKeep={keepRow} onKeyboard={() => switchWay(undefined)} />
      ) : (
        <section className="cx-keys" aria-label={w.keyboard}>
          {wide ? <SignBar onKey={press} w={w} /> : null}
          <Keyboard sets={sets} chosen={keySet} onChoose={setKeySet} onKey={press} busy={busy} w={w} />
          <ul className="cx-hints">
            {w.hints.map(([key, what]) => (
              <li key={key}>
                <kbd>{key}</kbd> {what}
              </li>
            ))}
          </ul>
          <p className="cx-quiet">{w.keptOnNext}</p>
        </section>
      )}
    </main>
  );
}
