// The modal frame every notebook dialog opens in: focus moves into it and
// back to where it was, a press inside it on no control leaves the focus
// where it was, Escape closes it, and so does a press outside while
// it holds nothing the learner typed (the frame every dialog keeps to, in
// components/dialogFrame.js, which also keeps it from shrinking under the
// pointer). It is drawn at the top of the notebook's page, outside the pane
// it was opened from, so that no pane holds it and no pane's scroll bar is
// painted above it.
import { createContext, useContext, useEffect, useRef } from "react";
import { createPortal } from "react-dom";

import { useDialogFrame } from "../components/dialogFrame.js";
import { useInertOutside } from "../components/inertOutside.js";

// The place a dialog is opened from (a side column of the workspace) hears
// when one opens and closes there, so that it stays drawn while a dialog it
// holds is open: a window narrowed into the compact layout, where that column
// becomes a closed drawer, keeps the dialog and all it holds.
export const DialogPlace = createContext(null);

export function Dialog({ title, description, footer, wide = false, className = "", onOpenChange, children }) {
  const box = useRef(null);
  // Tab stays in the dialog: what it covers is inert while it is open.
  const overlay = useRef(null);
  useInertOutside(overlay);
  const place = useContext(DialogPlace);
  const { holdsTyping, keepTyping } = useDialogFrame(box);
  useEffect(() => place?.(), [place]);
  useEffect(() => {
    const previous = document.activeElement;
    const first = box.current?.querySelector("input, textarea, button:not([disabled])");
    // The dialog opens at its top, its title in view, wherever its first
    // field lies.
    first?.focus?.({ preventScroll: true });
    if (box.current) box.current.scrollTop = 0;
    return () => previous?.focus?.();
  }, []);
  const frame = (
    <div
      ref={overlay}
      className="nb-overlay"
      onMouseDown={(event) => {
        if (event.target !== event.currentTarget) return;
        // A dialog kept open keeps the keys for what the learner typed.
        if (holdsTyping()) keepTyping(event);
        else onOpenChange(false);
      }}
    >
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-labelledby="nb-dialog-title"
        tabIndex={-1}
        className={`nb-dialog${wide ? " nb-dialog-wide" : ""} ${className}`}
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.stopPropagation();
            onOpenChange(false);
          }
        }}
      >
        <div className="nb-dialog-body">
          <h2 id="nb-dialog-title">{title}</h2>
          {description ? <p className="nb-dialog-description">{description}</p> : null}
          {children}
        </div>
        {footer ? <div className="nb-dialog-footer">{footer}</div> : null}
      </div>
    </div>
  );
  // Outside the notebook's page (a dialog drawn on its own) it stays in place.
  const page = typeof document === "undefined" ? null : document.querySelector(".nb-app");
  return page ? createPortal(frame, page) : frame;
}
