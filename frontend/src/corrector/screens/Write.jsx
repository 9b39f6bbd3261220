// Writing a page by keyboard: each line is marked live while it is being
// written and goes on the page, marked with all the others, when the learner
// moves to the next line.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { currentNotation, words } from "../strings.js";
import { MarkedLines, markedLines, slipTitle } from "../pages/MarkedLines.jsx";
import { invoke, pageList } from "../common/shared.js";
import { ExerciseStatement, PracticeNext } from "../practice/Pieces.jsx";
import { exerciseNamed, isDrawn, practiceReference } from "../practice/table.js";
import { pointsNamed } from "./axes.js";
import { AxesPad } from "./AxesPad.jsx";
import { HandStrip } from "./HandStrip.jsx";
import { LinedSheet } from "./LinedSheet.jsx";
import { PhotoButtons } from "../common/Photo.jsx";
import { useReaderMissing } from "../common/reader.js";
import { keySets, withBarSigns } from "./keys.js";
import { DraftLine, Keyboard, LineInput, SignBar } from "./KeyPad.jsx";
import { learningHelpOn } from "./learningHelp.js";
import { useMenuDismiss } from "./useMenuDismiss.js";
import { usePageWriter } from "./usePageWriter.js";
import { applyKey, applyKeyRecord, liveMarking, liveNote, previewLines, typedElsewhere, writesKey } from "../pages/write.js";
import { ScreenHelp } from "../help/ScreenHelp.jsx";
import { useRoomAgain } from "../../frame/room.js";

export const PREVIEW_DELAY_MS = 300;

// On a practice page the lines are marked against the practised exercise, as
// the page they go on is, so the note says what the kept mark will say.
function useLivePreview(rows, draft, notation, practice) {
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
      invoke("mark_lines", liveMarking(previewLines(rows, draft), notation, practice)).then(
        (answer) => {
          if (mine !== asked.current) return;
          const lines = Array.isArray(answer?.lines) ? answer.lines : [];
          setPreview({ mark: lines[lines.length - 1] ?? null, first: lines.length === 1 && !practice });
        },
        // A preview that fails shows nothing.
        () => mine === asked.current && setPreview(null),
      );
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [rows, draft, notation.key, practice]);
  return preview;
}

export function Write({ route, nav, wide = false }) {
  const w = words.writeWords;
  // One row for the screen's life: a fresh one on every render would ask for
  // the live mark again each time anything is drawn, even while a line is
  // being kept.
  const notation = useMemo(() => currentNotation(), []);
  const routeRef = useRef(route);
  routeRef.current = route;
  const { notebookId, marking, rows, loaded, writeRows } = usePageWriter({
    notebookId: route.notebookId,
    notation,
    place: () => ({ practice: routeRef.current.practice, lesson: routeRef.current.lesson }),
    // The first keep reports the new page to the shell, which takes it into
    // the route; a page left without rows goes, and the screen starts empty.
    onCreated: (id) => nav.go({ ...routeRef.current, notebookId: id }, true),
    onDeleted: () => {
      const { notebookId: _gone, ...rest } = routeRef.current;
      nav.go(rest, true);
    },
  });
  const exercise = route.practice ? exerciseNamed(route.practice.slip, route.practice.exercise) : null;
  const [draft, setDraft] = useState("");
  const [busy, setBusy] = useState(false);
  const [trouble, setTrouble] = useState(null);
  const [asking, setAsking] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const menuHolder = useRef(null);
  const menuButton = useRef(null);
  const closeMenu = useCallback(() => setMenuOpen(false), []);
  useMenuDismiss(menuOpen, closeMenu, menuHolder, menuButton, `${route.screen}:${route.notebookId ?? ""}:${route.way ?? ""}`);
  // A wrong line opens its explanation from the sheet, as on the marked page
  // (while the learning help is on).
  const explain = useCallback(
    (exercise, line) => nav.go({ screen: "explanation", notebookId, exercise, line, fromPage: true }),
    [nav, notebookId],
  );
  const explainLine = notebookId && learningHelpOn() ? explain : null;
  const hand = route.way === "hand";
  const readerMissing = useReaderMissing();
  // An exercise answered on the axes opens them at once.
  const [axesOpen, setAxesOpen] = useState(() => hand && isDrawn(exercise));
  const [keySet, setKeySet] = useState("numbers");
  const practised = useMemo(() => practiceReference(route.practice), [route.practice?.slip, route.practice?.exercise]);
  const preview = useLivePreview(rows, draft, notation, practised);
  const sheet = hand && wide;

  // The line and the rows as the last key and the last keep left them, read
  // by keys that come before the screen has drawn again.
  const line = useRef(draft);
  const kept = useRef(rows);
  kept.current = rows;
  const write = useCallback((text) => {
    line.current = text;
    setDraft(text);
  }, []);
  // Keeps one more row on the page and answers the notebook's id; throws
  // when it could not.
  const keepRow = useCallback(
    async (row) => {
      const { id } = await writeRows([...rows, row]);
      // A typed line leaves the writing line with the same drawing that puts
      // it on the page, so that it is never asked for as a preview below itself.
      if (typeof row === "string") write("");
      return id;
    },
    [rows, writeRows, write],
  );

  // While a line is being kept, what is typed after its Enter: the next
  // line, and one more after each further Enter.
  const waiting = useRef(null);

  // Until the page has been read, a line cannot go on it: a keep asked for
  // then waits for the read, or it would write the page without its rows.
  const ready = useRef(loaded);
  ready.current = loaded;
  const keepAsked = useRef(false);

  const keep = useCallback(async () => {
    let text = line.current.trim();
    if (!text || waiting.current) return;
    if (!ready.current) {
      keepAsked.current = true;
      return;
    }
    const after = [""];
    waiting.current = after;
    setBusy(true);
    setTrouble(null);
    try {
      for (;;) {
        const { rows: now } = await writeRows([...kept.current, text]);
        kept.current = now;
        // The kept line leaves the writing line with the same drawing that
        // puts it on the page, so that it is never asked for as a preview
        // below itself; the next line takes its place at once.
        let next = after.shift();
        // An Enter on an empty line keeps nothing, as it does when typed there.
        while (after.length > 0 && !next.trim()) next = after.shift();
        write(next);
        if (after.length === 0) break;
        text = next.trim();
      }
    } catch {
      // The line that was not kept stays, with what was typed after it.
      write([line.current, ...after].filter((part) => part.trim()).join(" "));
      setTrouble(w.keepFailed);
    } finally {
      waiting.current = null;
      setBusy(false);
    }
  }, [writeRows, write, w]);

  useEffect(() => {
    if (!loaded || !keepAsked.current) return;
    keepAsked.current = false;
    keep();
  }, [loaded, keep]);

  // A line the full disk refused is kept once the store writes again.
  useRoomAgain(() => {
    if (trouble && line.current.trim()) keep();
  });

  const press = useCallback(
    (key) => {
      const next = key === "↵" || key === "Enter" || key?.does === "next";
      const typed = (text) => (typeof key === "string" ? applyKey(text, key, notation) : applyKeyRecord(text, key, notation));
      const after = waiting.current;
      if (after) {
        if (next) after.push("");
        else after[after.length - 1] = typed(after[after.length - 1]);
        return;
      }
      if (next) keep();
      else write(typed(line.current));
    },
    [keep, write, notation],
  );

  // Physical keys write into the line when no dialog is open and no text
  // field has the focus.
  useEffect(() => {
    const onKey = (event) => {
      if (asking || hand || !writesKey(event)) return;
      if (typedElsewhere(event.target)) return;
      event.preventDefault();
      press(event.key);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [press, asking, hand]);

  // The line's input holds the focus while the line is written, so that text
  // an input method or an on-screen keyboard sends reaches it.
  const lineInput = useRef(null);
  useEffect(() => {
    if (!hand && !asking && loaded) lineInput.current?.focus();
  }, [hand, asking, loaded]);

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
  // Without the sign bar, the keyboard holds its signs.
  const sets = useMemo(() => {
    const own = keySets(notation, w.says, route.practice ?? null, triangle);
    return wide ? own : withBarSigns(own, w.says);
  }, [notation, w, route.practice, triangle, wide]);
  const lineCount = markedLines(marking).length || rows.length;
  const exercisePoints = useMemo(() => {
    const named = exercise?.reference ?? {};
    const texts = [named.point, ...(named.points ?? []), marking?.practice?.equation, typeof rows[0] === "string" ? rows[0] : rows[0]?.read];
    // A point written "A = (2; −3)" is named as "A(2; −3)".
    return pointsNamed(texts.filter((text) => typeof text === "string").map((text) => text.replace(/\s*=\s*\(/g, "(").replace(/−/g, "-")).join(" "));
  }, [exercise, marking, rows]);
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
          {sheet ? (
            <Button variant="ghost" onClick={() => switchWay(undefined)}>
              {w.toKeyboard}
            </Button>
          ) : null}
          {/* A photograph instead: the camera, or a picture chosen. */}
          <PhotoButtons route={route} practice={route.practice ?? null} lesson={route.lesson ?? null} variant="ghost" />
          <ScreenHelp screen={hand ? "by-hand" : "write"} nav={nav} />
          {/* One menu button, there from the start: a page kept for the first
              time must not move the sheet under the pen. */}
          <div className="cx-menu" ref={menuHolder}>
            <Button ref={menuButton} variant="ghost" aria-expanded={menuOpen} aria-haspopup="menu" disabled={!notebookId} onClick={() => setMenuOpen(!menuOpen)}>
              {w.menu}
            </Button>
            {menuOpen && notebookId ? (
              <div className="cx-menu-list" role="menu">
                {lineCount > 0 ? (
                  <button type="button" role="menuitem" onClick={() => nav.go({ screen: "page", notebookId })}>
                    {w.seeMarked}
                  </button>
                ) : null}
                <button
                  type="button"
                  role="menuitem"
                  onClick={() => {
                    setMenuOpen(false);
                    setAsking(true);
                  }}
                >
                  {w.deletePage}
                </button>
              </div>
            ) : null}
          </div>
        </div>
      </header>

      {/* Without a reader a line written by hand stays unread: said before
          the first stroke (the strip and the sheet keep their way to the
          keyboard). */}
      {hand && readerMissing ? (
        <p className="cx-lead cx-reader-missing" role="note">
          {w.noReaderYet(words.copyWords.device)}
        </p>
      ) : null}

      {exercise ? (
        <section className="cx-practice-carried" aria-label={words.practiceWords.exercise}>
          <p className="cx-eyebrow">{words.practiceWords.practising(slipTitle({ slip: { kind: exercise.slip } }) ?? "")}</p>
          <ExerciseStatement exercise={exercise} notation={notation} />
          <PracticeNext marking={marking} practice={route.practice} nav={nav} />
        </section>
      ) : null}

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

      {sheet ? (
        loaded ? (
          <LinedSheet
            initialRows={rows}
            notebookId={notebookId}
            marking={marking}
            onWrite={writeRows}
            notation={notation}
            practice={route.practice ?? null}
            triangle={triangle}
            exercisePoints={exercisePoints}
            axesAtOnce={isDrawn(exercise)}
            onExplain={explainLine}
          />
        ) : (
          <p className="cx-quiet">{words.pageWords.loading}</p>
        )
      ) : !loaded ? (
        <p className="cx-quiet">{words.pageWords.loading}</p>
      ) : (
        <section className="cx-sheet">
          <div className="cx-sheet-heads" aria-hidden="true">
            <span>{w.paperYours}</span>
            <span>{w.marginOurs}</span>
          </div>
          <MarkedLines marking={marking} onExplain={explainLine} />
          {hand ? null : (
            <div
              className="cx-writing"
              aria-live="polite"
              onMouseDown={(event) => {
                // A press on the line writes on: the focus goes to its input.
                if (event.button !== 0 || typedElsewhere(event.target)) return;
                event.preventDefault();
                lineInput.current?.focus();
              }}
            >
              <div className="cx-writing-label">{w.writing(number)}</div>
              <div className="cx-writing-line" data-testid="writing-line">
                <DraftLine text={draft} notation={notation} />
                <LineInput ref={lineInput} label={w.writing(number)} onKey={press} active={!asking} />
              </div>
              {busy ? <p className="cx-quiet">{w.keeping}</p> : null}
              {trouble ? <p role="alert" className="cx-trouble">{trouble}</p> : null}
              {!draft && number === 1 ? <p className="cx-hint">{triangle ? w.firstHintTriangle : w.firstHint}</p> : null}
              {draft && note ? <p className={`cx-live-note cx-tone-${note.status}`}>{note.text}</p> : null}
              {draft ? <p className="cx-quiet">{w.stillYours}</p> : null}
            </div>
          )}
          {hand && trouble ? (
            <p role="alert" className="cx-trouble">
              {trouble}
            </p>
          ) : null}
        </section>
      )}

      {sheet || !loaded ? null : hand ? (
        <>
          <HandStrip number={number} above={above} notebookId={notebookId} onKeep={keepRow} onKeyboard={() => switchWay(undefined)} />
          <div className="cx-actions">
            <Button variant="secondary" aria-expanded={axesOpen} onClick={() => setAxesOpen(!axesOpen)}>
              {exercisePoints.length > 0 ? w.markOnAxes : w.drawOnAxes}
            </Button>
          </div>
          {axesOpen ? <AxesPad rows={rows} onWrite={writeRows} exercisePoints={exercisePoints} number={number} /> : null}
        </>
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
