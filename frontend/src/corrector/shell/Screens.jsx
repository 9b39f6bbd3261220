// The small screens of the shell itself: loading, blocked, and the place of a
// screen that this build does not carry yet.
import { Button } from "../../components/Button.jsx";
import { words } from "../strings.js";

export function Loading() {
  return (
    <main className="cx-screen cx-center" aria-busy="true">
      <div className="cx-spinner" aria-hidden="true" />
      <p>{words.shellWords.opening}</p>
    </main>
  );
}

// A store of an earlier version on a full disk waits for room to be brought
// up to date: said so, with what to do.
export function Blocked({ busy, onRetry, error = null }) {
  const text = error?.code === "storage_needs_room" ? words.shellWords.blockedNoRoom : words.shellWords.blocked;
  return (
    <main className="cx-screen cx-center">
      <p role="alert">{text}</p>
      <Button onClick={onRetry} disabled={busy}>
        {words.shellWords.retry}
      </Button>
    </main>
  );
}

// A screen of a later part of the corrector: said plainly, with the way home.
export function NotHere({ nav, account = false }) {
  return (
    <main className="cx-screen cx-center">
      <p>{account ? words.shellWords.needsAccount : words.shellWords.notHere}</p>
      <p className="cx-quiet">{words.shellWords.notHereNote}</p>
      <Button onClick={() => nav.home()}>{words.shellWords.goHome}</Button>
    </main>
  );
}
