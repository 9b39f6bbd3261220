// Whether the notebook store is open for reading only because the disk has
// no room for what it writes; while it is, the service is asked every
// ROOM_ASK_MS to write again, so that the page knows as soon as it does.
import { useCallback, useEffect, useRef, useState } from "react";

export const ROOM_ASK_MS = 5000;

// `startup`: the last `startup_status` (or `retry_open_store`) answer;
// `invoke`: the page's command call. Answers [noRoom, askNow].
export function useRoom(startup, invoke) {
  const [noRoom, setNoRoom] = useState(Boolean(startup?.noRoom));
  const shown = useRef(true);
  useEffect(() => {
    setNoRoom(Boolean(startup?.noRoom));
  }, [startup]);
  const askNow = useCallback(async () => {
    try {
      const answer = await invoke("retry_open_store", {});
      if (shown.current && answer && typeof answer === "object") setNoRoom(Boolean(answer.noRoom));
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
