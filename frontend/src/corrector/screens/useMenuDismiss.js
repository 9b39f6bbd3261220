// An open menu closes with Escape wherever the focus is (the focus going back
// to its button), with a press outside it, with the focus going outside it,
// and when the route changes under it, as the notebook's menu does.
import { useEffect } from "react";

import { useFocusAway } from "../../components/focusAway.js";

export function useMenuDismiss(open, close, holder, button, routeKey) {
  useFocusAway(open, holder, close);
  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event) => {
      if (event.key !== "Escape") return;
      close();
      button.current?.focus();
    };
    const onPress = (event) => {
      if (!holder.current?.contains(event.target)) close();
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onPress);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onPress);
    };
  }, [open, close, holder, button]);
  useEffect(() => close(), [routeKey, close]);
}
