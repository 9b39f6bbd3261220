// What every dialog drawn over a screen keeps to, in both interfaces, so that
// a learner never loses what they typed into one to a press that missed it.
//
// A press on the backdrop closes a dialog only while nothing typed into its
// fields waits there unused: once a field holds other text than when the
// learner first came to it, only the dialog's own close button (or Escape)
// closes it.
//
// And the dialog does not move under the pointer as what it shows changes:
// its box (standing at the top of the window, by its style sheet) never
// shrinks while it is open. It keeps the tallest height it has reached in
// `--dialog-least`, which its style sheet takes as its least height, so that
// a button where the pointer is stays there when something above it goes
// away, and a press where the dialog was still lands in it.
import { useCallback, useLayoutEffect, useRef } from "react";

const TYPED = ["input:not([type])", "input[type=text]", "input[type=search]", "input[type=number]", "input[type=email]", "input[type=url]", "input[type=tel]", "input[type=password]", "textarea", "[contenteditable]:not([contenteditable=false])"].join(", ");

const valueOf = (field) => (field.isContentEditable ? field.textContent : field.value);

// Answers `holdsTyping()`, true while a field of the dialog in `box` holds
// text the learner typed there, and keeps the box from shrinking.
export function useDialogFrame(box) {
  const found = useRef(new WeakMap());
  // Before the dialog's own effects, which move the focus into it: the field
  // focused first is remembered as it opened.
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return undefined;
    const remember = (event) => {
      const field = event.target;
      if (field instanceof Element && field.matches(TYPED) && !found.current.has(field)) found.current.set(field, valueOf(field));
    };
    element.addEventListener("focusin", remember);
    let least = 0;
    // In the units of the box's own least height: without its padding and
    // border unless it is sized by its border box.
    const hold = () => {
      const style = getComputedStyle(element);
      const frame = style.boxSizing === "border-box" ? 0 : ["paddingTop", "paddingBottom", "borderTopWidth", "borderBottomWidth"].reduce((sum, side) => sum + (parseFloat(style[side]) || 0), 0);
      const height = element.getBoundingClientRect().height - frame;
      if (height > least + 0.5) {
        least = height;
        element.style.setProperty("--dialog-least", `${Math.ceil(height)}px`);
      }
    };
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(hold);
    observer?.observe(element);
    return () => {
      element.removeEventListener("focusin", remember);
      observer?.disconnect();
    };
  }, [box]);
  return useCallback(() => [...(box.current?.querySelectorAll(TYPED) ?? [])].some((field) => found.current.has(field) && valueOf(field) !== found.current.get(field)), [box]);
}
