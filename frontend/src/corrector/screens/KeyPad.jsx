// The keyboard of the writing screens and the line it writes: the chosen
// key set, the sign bar of the wide layout, and the line drawn as
// mathematics while it is typed.
import { forwardRef, useEffect, useImperativeHandle, useRef } from "react";

import { MathText } from "../../components/MathText.jsx";
import { toLatex } from "../strings.js";
import { endKeys, signBar } from "./keys.js";
import { inputKeys, keysOfText, pendingName } from "../pages/write.js";

// The line being written as mathematics: the letters that begin a function
// name are shown as one sign until the name is whole.
export function DraftLine({ text, notation }) {
  if (!text) return <span className="cx-caret" aria-hidden="true" />;
  const pending = pendingName(text, notation);
  const latex = pending ? `${toLatex(text.slice(0, -pending.length), notation)}\\,\\mathrm{${pending}}` : toLatex(text, notation);
  return <MathText latex={latex} />;
}

// What reaches the line as text rather than as a key: an input method's
// composition, a compose or dead key, an on-screen keyboard, a paste. Text
// reaches only a field that has the focus, so an invisible one holds it while
// the line is written; it hands each text on, sign by sign, as it is
// committed, and never keeps any. The keys the line takes itself (written by
// the screen's key listener, which cancels them) put nothing in it, so each
// sign is written once. `onKey` takes what the screen's keys take: a sign,
// "Enter" or "⌫"; while `active` is false what comes is dropped.
export const LineInput = forwardRef(function LineInput({ label, onKey, active = true }, ref) {
  const field = useRef(null);
  const handler = useRef(onKey);
  handler.current = onKey;
  const on = useRef(active);
  on.current = active;
  useImperativeHandle(ref, () => ({
    // Takes the focus, unless the learner is typing in another field.
    focus() {
      const now = document.activeElement;
      if (now && now !== document.body && now !== field.current && now.matches?.("input, textarea, select, [contenteditable='true']")) return;
      field.current?.focus({ preventScroll: true });
    },
  }));
  useEffect(() => {
    const element = field.current;
    if (!element) return undefined;
    const hand = (keys) => {
      if (!on.current) return;
      for (const key of keys) handler.current(key);
    };
    const onBefore = (event) => {
      const keys = inputKeys(event.inputType ?? "", event.data ?? event.dataTransfer?.getData("text/plain") ?? "");
      if (keys === "compose") return;
      event.preventDefault();
      hand(keys);
    };
    const onEnd = (event) => {
      hand(keysOfText(event.data));
      element.value = "";
    };
    // Whatever an input method left behind once it is done.
    const onInput = (event) => {
      if (!event.isComposing) element.value = "";
    };
    element.addEventListener("beforeinput", onBefore);
    element.addEventListener("compositionend", onEnd);
    element.addEventListener("input", onInput);
    return () => {
      element.removeEventListener("beforeinput", onBefore);
      element.removeEventListener("compositionend", onEnd);
      element.removeEventListener("input", onInput);
    };
  }, []);
  return (
    <textarea
      ref={field}
      className="cx-writing-input"
      aria-label={label}
      rows={1}
      inputMode="none"
      autoComplete="off"
      autoCorrect="off"
      autoCapitalize="off"
      spellCheck={false}
      tabIndex={-1}
    />
  );
});

// A press on a key of the screen leaves the focus where it was (the line's
// input among them), as a key of a real keyboard does.
const keepFocus = (event) => event.preventDefault();

// A keyboard: the chosen set's keys and the two that do not write. The keys
// of a calculator's block keep their rows of four whatever the width; the
// others fill the width beside them.
export function Keyboard({ sets, chosen, onChoose, onKey, busy, w }) {
  const names = Object.keys(sets);
  const keys = sets[chosen] ?? sets.numbers;
  const button = (key, index) => (
    <button
      key={`${key.shows}-${index}`}
      type="button"
      className={key.does === "next" ? "cx-key cx-key-next" : "cx-key"}
      aria-label={key.says}
      data-kind={key.kind}
      disabled={key.does === "next" && busy}
      onMouseDown={keepFocus}
      onClick={() => onKey(key)}
    >
      {key.shows}
    </button>
  );
  const block = keys.filter((key) => key.pad);
  const rest = [...keys.filter((key) => !key.pad), ...endKeys(w.says)];
  return (
    <>
      <div className="cx-key-sets" role="group" aria-label={w.keyboard}>
        {names.map((name) => (
          <button key={name} type="button" className="cx-key" aria-pressed={chosen === name} aria-label={w.keySets[name]} onClick={() => onChoose(name)}>
            {w.keySetShows[name]}
          </button>
        ))}
      </div>
      {block.length > 0 ? (
        <div className="cx-key-pad">
          <div className="cx-key-block">{block.map(button)}</div>
          <div className="cx-key-grid">{rest.map((key, index) => button(key, block.length + index))}</div>
        </div>
      ) : (
        <div className="cx-key-grid">{rest.map(button)}</div>
      )}
    </>
  );
}

export function SignBar({ onKey, w }) {
  return (
    <div className="cx-sign-bar" role="toolbar" aria-label={w.signBar}>
      {signBar(w.says).map((group, index) => (
        <div key={index} className="cx-sign-group">
          {group.map((key) => (
            <button key={key.shows} type="button" className="cx-key" aria-label={key.says} onMouseDown={keepFocus} onClick={() => onKey(key)}>
              {key.shows}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}
