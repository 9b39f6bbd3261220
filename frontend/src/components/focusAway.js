// An open menu closes once the focus goes to anything outside `holder` (the
// menu and the button that opens it): the keyboard's next control may lie
// under the menu, and a focus drawn under it is seen by nobody. `close` is
// called as the focus arrives there.
import { useEffect, useRef } from "react";

export function useFocusAway(open, holder, close) {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    if (!open) return undefined;
    const onFocus = (event) => {
      if (holder.current && !holder.current.contains(event.target)) latest.current();
    };
    document.addEventListener("focusin", onFocus);
    return () => document.removeEventListener("focusin", onFocus);
  }, [open, holder]);
}
