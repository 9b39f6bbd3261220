// Whether the notebook store waits for room on the disk: open for reading
// only because the disk had no room for what it writes, or a write refused
// since for want of room; while it waits, the service is asked every
// ROOM_ASK_MS to write again, so that the page knows as soon as it does.
import { useCallback, useEffect, useRef, useState } from "react";

export const ROOM_ASK_MS = 5000;

// Whether the page last heard that the store wants room.
let wanted = false;
export const roomWanted = () => wanted;

// The shown gates' calls for the news that the store wants room.
const heeding = new Set();
let asked = null;

// A write refused "storage_unwritable" while the page knows of no want of
// room may be the disk's having filled up since: the service is asked, and
// what it says is heard before the refusal reaches the screen, so that the
// refusal's words name the disk, the no-room words show and whatever waits
// to save is sent again once there is room. `invoke`: the page's command call.
export async function heedRefusal(failure, invoke) {
  if (wanted || heeding.size === 0 || failure?.code !== "storage_unwritable") return;
  asked ||= Promise.resolve()
    .then(() => invoke("startup_status", {}))
    .then(
      (answer) => {
        if (!answer?.noRoom) return;
        wanted = true;
        for (const heed of heeding) heed();
      },
      () => {},
    )
    .finally(() => {
      asked = null;
    });
  await asked;
}

// Raised on the window once the store writes again after the disk had no
// room: whatever waits to save (ink, a draft, a line) is sent again then, as
// the no-room words promise, without the learner's asking.
export const ROOM_AGAIN = "lumaro-room-again";

// Calls `resend` each time the store writes again after a want of room.
export function useRoomAgain(resend) {
  const latest = useRef(resend);
  latest.current = resend;
  useEffect(() => {
    const again = () => latest.current();
    window.addEventListener(ROOM_AGAIN, again);
    return () => window.removeEventListener(ROOM_AGAIN, again);
  }, []);
}

// `startup`: the last `startup_status` (or `retry_open_store`) answer;
// `invoke`: the page's command call; `heard(answer)`, when given, is told
// every answer of the asking (a store blocked for want of room opens by it).
// Answers [noRoom, askNow].
export function useRoom(startup, invoke, heard = null) {
  const [noRoom, setNoRoom] = useState(Boolean(startup?.noRoom));
  const shown = useRef(true);
  const was = useRef(noRoom);
  useEffect(() => {
    wanted = noRoom;
    if (was.current && !noRoom) window.dispatchEvent(new Event(ROOM_AGAIN));
    was.current = noRoom;
  }, [noRoom]);
  useEffect(() => {
    setNoRoom(Boolean(startup?.noRoom));
  }, [startup]);
  useEffect(() => {
    const heed = () => {
      if (shown.current) setNoRoom(true);
    };
    heeding.add(heed);
    return () => heeding.delete(heed);
  }, []);
  const told = useRef(heard);
  told.current = heard;
  const askNow = useCallback(async () => {
    try {
      const answer = await invoke("retry_open_store", {});
      if (shown.current && answer && typeof answer === "object") {
        setNoRoom(Boolean(answer.noRoom));
        told.current?.(answer);
      }
    } catch {
      // Asked again at the next turn.
    }
  }, [invoke]);
  useEffect(() => {
    shown.current = true;
    if (!noRoom) return undefined;
    const timer = setInterval(askNow, ROOM_ASK_MS);
    return () => {
      clearInterval(timer);
    };
  }, [noRoom, askNow]);
  useEffect(
    () => () => {
      shown.current = false;
    },
    [],
  );
  return [noRoom, askNow];
}
