// Holds the notebook interface back until the notebook store is open, and
// offers a retry while the store is blocked.
import { useEffect, useRef, useState } from "react";

import { Button } from "../components/Button.jsx";
import { LogoMark } from "../components/LogoMark.jsx";
import { errorText } from "../errors.js";
import { invokeCommand } from "../frame/client.js";
import { startupGateWords as words, useColorMode } from "../use-color-mode.js";

export function StartupGate({ children, invoke = invokeCommand, clipboard }) {
  useColorMode();
  const [state, setState] = useState({ status: "opening", error: null, storePath: null });
  const [line, setLine] = useState("");
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const shown = useRef(true);

  useEffect(() => {
    shown.current = true;
    invoke("startup_status").then(
      (answer) => {
        if (shown.current) setState(answer);
      },
      (failure) => {
        if (shown.current) {
          setState({ status: "blocked", error: { code: "startup_unavailable", message: errorText(failure) }, storePath: null });
        }
      },
    );
    return () => {
      shown.current = false;
    };
  }, [invoke]);

  if (state && state.status === "ready") return children;

  const retry = async () => {
    if (busyRef.current) return;
    busyRef.current = true;
    setLine("");
    setBusy(true);
    try {
      const answer = await invoke("retry_open_store");
      if (shown.current) setState(answer);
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

  const blocked = state.status === "blocked";
  const storePath = typeof state.storePath === "string" ? state.storePath : null;
  return (
    <main className="nb-startup app">
      <section className="nb-startup-card">
        <LogoMark />
        <div className="eyebrow">{words.eyebrow}</div>
        <h1>{state.status === "opening" ? words.opening : words.reopen}</h1>
        {state.error ? <p role="alert">{String(state.error.message ?? "")}</p> : null}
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
