// The keyboard of the writing screens and the line it writes: the chosen
// key set, the sign bar of the wide layout, and the line drawn as
// mathematics while it is typed.
import { MathText } from "../../components/MathText.jsx";
import { toLatex } from "../strings.js";
import { endKeys, signBar } from "./keys.js";
import { pendingName } from "../pages/write.js";

// The line being written as mathematics: the letters that begin a function
// name are shown as one sign until the name is whole.
export function DraftLine({ text, notation }) {
  if (!text) return <span className="cx-caret" aria-hidden="true" />;
  const pending = pendingName(text, notation);
  const latex = pending ? `${toLatex(text.slice(0, -pending.length), notation)}\\,\\mathrm{${pending}}` : toLatex(text, notation);
  return <MathText latex={latex} />;
}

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
            <button key={key.shows} type="button" className="cx-key" aria-label={key.says} onClick={() => onKey(key)}>
              {key.shows}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}
