// The small screens of the shell itself: loading, blocked, and the place of a
// screen that this build does not carry yet.
import { useEffect, useRef } from "react";

import { Button } from "../../components/Button.jsx";
import { ROOM_ASK_MS } from "../../frame/room.js";
import { words } from "../strings.js";

export function Loading() {
  return (
    <main className="cx-screen cx-center" aria-busy="true">
      <div className="cx-spinner" aria-hidden="true" />
      <p>{words.shellWords.opening}</p>
    </main>
  );
}

// Room on the disk that a blocked store waits for: to be brought up to date
// (a store of an earlier version), or to be made at all (the very first
// start).
const FOR_ROOM = { storage_needs_room: "blockedNoRoom", storage_no_room: "blockedNoRoomFirst" };

// A store the disk has no room for: said so, with what to do, and opened
// again by itself every ROOM_ASK_MS until there is room.
export function Blocked({ busy, onRetry, error = null }) {
  const room = FOR_ROOM[error?.code];
  const text = room ? words.shellWords[room] : words.shellWords.blocked;
  const retry = useRef(onRetry);
  retry.current = onRetry;
  useEffect(() => {
    if (!room) return undefined;
    const timer = setInterval(() => retry.current(), ROOM_ASK_MS);
    return () => clearInterval(timer);
  }, [room]);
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
