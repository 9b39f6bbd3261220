// After an Add (an outcome, a parameter, an object, a line…), the keys go to
// the first field of what was added, so the learner types its name at once
// instead of reaching for it: the button that added it keeps nothing to do.
import { useLayoutEffect, useRef } from "react";

// A tick box (a condition's "not") is passed over: the keys go where the
// learner writes or chooses.
const FIELD = "input:not([type=hidden]):not([type=checkbox]):not([type=radio]):not([disabled]), select:not([disabled]), textarea:not([disabled])";

// `rows` is the selector of the added things inside the area the answered
// ref is set on; `add(change)`, called as an Add is clicked, notes how many
// there are and makes the change, and the first render that shows one more
// puts the focus in the first field of the last one.
export function useAddedFocus(rows) {
  const area = useRef(null);
  const armed = useRef(null);
  useLayoutEffect(() => {
    if (armed.current === null || !area.current) return;
    const found = area.current.querySelectorAll(rows);
    if (found.length <= armed.current) return;
    armed.current = null;
    found[found.length - 1].querySelector(FIELD)?.focus();
  });
  const add = (change) => {
    armed.current = area.current ? area.current.querySelectorAll(rows).length : 0;
    change?.();
  };
  return [area, add];
}
