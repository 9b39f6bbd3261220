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
// A control that goes away while it holds the focus (a button that the
// press on it replaces with what it opens) hands the focus on to what takes
// its place, or to the dialog's first field, never to the page behind: the
// next key still reaches the dialog, and Escape still closes it.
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

// What can take the focus handed on, and the fields first among them.
const FOCUSABLE = "input:not([disabled]):not([type=hidden]), textarea:not([disabled]), select:not([disabled]), button:not([disabled]), [href], [tabindex]:not([tabindex='-1'])";
const FIELDS = "input:not([disabled]):not([type=hidden]), textarea:not([disabled]), select:not([disabled])";

const focusableIn = (node) => {
  if (!(node instanceof Element) || !node.isConnected) return null;
  return node.matches(FOCUSABLE) ? node : node.querySelector(FOCUSABLE);
};

// Where the focus goes when `gone`, the element that held it, has left the
// box: the first control of what was put where it was (into the element it
// was taken from, by the same change), else the box's first field, else its
// first control, else the box itself.
export function focusAfterRemoval(box, gone, records) {
  const places = records.filter((record) => [...record.removedNodes].some((node) => node === gone || node.contains?.(gone))).map((record) => record.target);
  for (const record of records) {
    if (!places.includes(record.target)) continue;
    for (const node of record.addedNodes) {
      const found = focusableIn(node);
      if (found) return found;
    }
  }
  return box.querySelector(FIELDS) ?? box.querySelector(FOCUSABLE) ?? box;
}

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
    let focused = null;
    const remember = (event) => {
      const field = event.target;
      if (field instanceof Element) focused = field;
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
    // The focused control gone with the change that removed it: the focus is
    // handed on only when it fell to the page (not when it was moved on).
    const removed = (records) => {
      if (!focused || focused.isConnected || focused === element) return;
      const gone = focused;
      focused = null;
      const now = document.activeElement;
      if (now && now !== document.body && now !== document.documentElement) return;
      focusAfterRemoval(element, gone, records).focus({ preventScroll: true });
    };
    const watcher = typeof MutationObserver === "undefined" ? null : new MutationObserver(removed);
    watcher?.observe(element, { childList: true, subtree: true });
    return () => {
      watcher?.disconnect();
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
