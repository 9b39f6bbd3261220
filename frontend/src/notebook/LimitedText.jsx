// A text area with a limit on its length that says when it cut a pasted
// text: the browser keeps only what fits and would otherwise drop the rest
// without a word.
import { useState } from "react";

import { workspaceWords as words } from "../use-color-mode.js";

// The length a paste would give the field, when it passes `limit`.
export function pastedLength(value, selectionStart, selectionEnd, pasted) {
  const start = selectionStart ?? value.length;
  const end = selectionEnd ?? start;
  return value.length - (end - start) + pasted.length;
}

export function LimitedText({ limit = 1024, value, onChange, noteId, ...rest }) {
  const [cut, setCut] = useState(null);
  const id = noteId || (rest.id ? `${rest.id}-cut` : undefined);
  return (
    <>
      <textarea
        {...rest}
        maxLength={limit}
        value={value}
        aria-describedby={cut ? id : undefined}
        onPaste={(event) => {
          const pasted = event.clipboardData?.getData("text") ?? "";
          const field = event.currentTarget;
          const length = pastedLength(field.value, field.selectionStart, field.selectionEnd, pasted);
          setCut(length > limit ? { length } : null);
        }}
        onChange={(event) => {
          // A shorter text than the limit has nothing left out any more.
          if (cut && event.target.value.length < limit) setCut(null);
          onChange(event);
        }}
      />
      {cut ? (
        <p className="nb-note" id={id} role="status">
          {words.textCut(limit, cut.length)}
        </p>
      ) : null}
    </>
  );
}
