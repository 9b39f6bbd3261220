// Holds the notebook interface back until the notebook store is open, and
// offers a retry while the store is blocked or the interface's modules could
// not be loaded; says so at the foot of the window, below the interface,
// while the store waits for room on the disk.
import { useEffect, useRef, useState } from "react";

import { Button } from "../components/Button.jsx";
import { LogoMark } from "../components/LogoMark.jsx";
import { errorText } from "../errors.js";
import { invokeCommand } from "../frame/client.js";
import { ModuleBoundary } from "../frame/loadable.jsx";
import { useRoom } from "../frame/room.js";
import { startupGateWords as words, useColorMode } from "../use-color-mode.js";

// While the store is still opening the gate asks again this often.
export const ASK_AGAIN_MS = 100;

// Whether a `startup_status` answer is one the gate can take as it stands.
function known(answer) {
  return Boolean(answer) && ["ready", "opening", "blocked"].includes(answer.status);
}

// `initial`: a `startup_status` answer already in hand (the chooser's); the
// gate starts from it instead of asking again.
export function StartupGate({ children, invoke = invokeCommand, clipboard, onRetryContent, initial = null }) {
  useColorMode();
  const [state, setState] = useState(() =>
    known(initial) ? initial : { status: "opening", error: null, storePath: null },
  );
  const [line, setLine] = useState("");
  const [busy, setBusy] = useState(false);
  const [contentFailed, setContentFailed] = useState(false);
  const busyRef = useRef(false);
  const shown = useRef(true);
  const timer = useRef(null);
  // A store blocked for want of room (the very first start on a full disk)
  // is opened by the same turns that find the room again.
  const [noRoom, askRoom] = useRoom(state, invoke, (answer) => {
    if (state.status === "blocked" && !contentFailed) take.current?.(answer);
  });

  // Takes an answer; while the store is still opening (the first opening, or
  // a retry started elsewhere) asks again until it is ready or blocked.
  const take = useRef(null);
  take.current = (answer) => {
    if (!shown.current) return;
    setState(answer);
    clearTimeout(timer.current);
    if (answer && answer.status === "opening") timer.current = setTimeout(() => ask.current(), ASK_AGAIN_MS);
  };
  const ask = useRef(null);
  ask.current = () => {
    invoke("startup_status").then(
      (answer) => take.current(answer),
      (failure) => {
        take.current({
          status: "blocked",
          error: failure ?? { code: "startup_unavailable" },
          storePath: null,
        });
      },
    );
  };

  useEffect(() => {
    shown.current = true;
    if (!known(initial)) {
      ask.current();
    } else if (initial.status === "opening") {
      timer.current = setTimeout(() => ask.current(), ASK_AGAIN_MS);
    }
    return () => {
      shown.current = false;
      clearTimeout(timer.current);
    };
    // The answer in hand counts once, when the gate is shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [invoke]);

  if (state && state.status === "ready" && !contentFailed) {
    return (
      <>
        {noRoom ? (
          <div className="nb-no-room" role="alert">
            <span>{words.noRoom}</span>
            <Button size="sm" variant="outline" onClick={askRoom}>
              {words.roomRetry}
            </Button>
          </div>
        ) : null}
        <ModuleBoundary fallback={() => null} onFailure={() => setContentFailed(true)}>
          {children}
        </ModuleBoundary>
      </>
    );
  }

  const retry = async () => {
    if (busyRef.current) return;
    if (contentFailed) {
      // The store is open; it is the interface's modules that load again.
      setLine("");
      onRetryContent?.();
      setContentFailed(false);
      return;
    }
    busyRef.current = true;
    setLine("");
    setBusy(true);
    try {
      const answer = await invoke("retry_open_store");
      take.current(answer);
    } catch (failure) {
      if (shown.current) setLine(errorText(failure));
    } finally {
      busyRef.current = false;
      if (shown.current) setBusy(false);
    }
  };

  const copyLocation = async () => {
    const board = clipboard || globalThis.navigator?.clipboard;
    try {
      await board.writeText(state.storePath);
      setLine(words.copied);
    } catch {
      setLine(words.copyRefused);
    }
  };

  const quit = () => {
    invoke("finish_close").catch(() => {});
  };

  const blocked = state.status === "blocked" || contentFailed;
  // The shell's own failures are worded by the service tables like any other.
  const error = contentFailed ? words.loadFailed : state.error ? errorText(state.error) : null;
  const storePath = typeof state.storePath === "string" ? state.storePath : null;
  return (
    <main className="nb-startup app">
      <section className="nb-startup-card">
        <LogoMark />
        <div className="eyebrow">{words.eyebrow}</div>
        <h1>{state.status === "opening" && !contentFailed ? words.opening : words.reopen}</h1>
        {error ? <p role="alert">{error}</p> : null}
        {storePath !== null ? (
          <>
            <div className="small-label">{words.location}</div>
            <code className="nb-startup-path">{storePath}</code>
          </>
        ) : null}
        {blocked ? (
          <>
            <p>{words.blockedNote}</p>
            <div className="nb-startup-actions">
              <Button onClick={retry} disabled={busy}>
                {busy ? words.retrying : words.retry}
              </Button>
              {storePath !== null ? (
                <Button variant="outline" onClick={copyLocation}>
                  {words.copyLocation}
                </Button>
              ) : null}
              <Button variant="ghost" onClick={quit}>
                {words.quit}
              </Button>
            </div>
          </>
        ) : null}
        {line ? <p role="status">{line}</p> : null}
      </section>
    </main>
  );
}

export default StartupGate;
