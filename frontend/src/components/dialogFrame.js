// What every dialog drawn over a screen keeps to, in both interfaces, so that
// a learner never loses what they typed into one to a press that missed it.
//
// A press on the backdrop closes a dialog only while nothing typed into its
// fields waits there unused: once a field holds other text than when the
// learner first came to it, only the dialog's own close button (or Escape)
// closes it.
//
// A press inside the dialog that lands on none of its controls (its heading,
// its words, the space around its fields) leaves the focus where it was, so
// that the keys typed next go on into the field the learner was typing in;
// a press beside a dialog kept open sends them there too, even when the
// focus had gone from that field to one of the dialog's buttons.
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
// text the learner typed there, and `keepTyping(event)`, for the press beside
// the dialog that leaves it open; keeps the focus through a press inside the
// box and keeps the box from shrinking. The box should hold the focus itself
// (a tabindex of -1), so that a press that chooses text leaves the focus in
// the dialog, where its Escape is heard.
export function useDialogFrame(box) {
  const found = useRef(new WeakMap());
  const last = useRef(null);
  // Before the dialog's own effects, which move the focus into it: the field
  // focused first is remembered as it opened.
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return undefined;
    const remember = (event) => {
      const field = event.target;
      if (!(field instanceof Element) || !field.matches(TYPED)) return;
      if (!found.current.has(field)) found.current.set(field, valueOf(field));
      last.current = field;
    };
    element.addEventListener("focusin", remember);
    // The browser moves the focus as the press begins, to the box; it goes
    // back to where it was once the press ends, unless the press chose text
    // (left chosen, to be copied) or took the focus to a control. A mouse's
    // press ends with its release (a disabled button hears no click); a
    // touch moves the focus only after its release, so it ends with its click.
    let held = null;
    const pressed = (event) => {
      const now = document.activeElement;
      held = event.button === 0 && now && now !== element && element.contains(now) ? now : null;
    };
    const released = () => {
      const now = document.activeElement;
      if (!held || (now && now !== element && now !== document.body)) return;
      if (held.isConnected && !held.disabled && (document.getSelection()?.isCollapsed ?? true)) held.focus({ preventScroll: true });
    };
    const clicked = () => {
      released();
      held = null;
    };
    element.addEventListener("pointerdown", pressed, true);
    element.addEventListener("pointerup", released, true);
    element.addEventListener("click", clicked, true);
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
      element.removeEventListener("pointerdown", pressed, true);
      element.removeEventListener("pointerup", released, true);
      element.removeEventListener("click", clicked, true);
      observer?.disconnect();
    };
  }, [box]);
  // The fields that hold typing, the one the learner came to last first.
  const typedFields = useCallback(() => {
    const typed = [...(box.current?.querySelectorAll(TYPED) ?? [])].filter((field) => found.current.has(field) && valueOf(field) !== found.current.get(field));
    return typed.sort((one, other) => (other === last.current) - (one === last.current));
  }, [box]);
  const holdsTyping = useCallback(() => typedFields().length > 0, [typedFields]);
  const keepTyping = useCallback(
    (event) => {
      event.preventDefault();
      const now = document.activeElement;
      if (now?.matches?.(TYPED) && box.current?.contains(now)) return;
      typedFields()[0]?.focus({ preventScroll: true });
    },
    [box, typedFields],
  );
  return { holdsTyping, keepTyping };
}
