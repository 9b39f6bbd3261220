// The four bounds of a plot's view as the learner types them, read in the
// notebook's notation and kept once a field is left or Enter pressed. A bound
// the plot cannot use stays as typed with the reason at its field, and its
// pair (Left and Right, Bottom and Top) keeps its last values.
import { useEffect, useRef, useState } from "react";

import { words } from "../../use-color-mode.js";
import { BOUND_KEYS, BOUND_LIMIT, boundText, keptBounds, readBounds } from "./geometry.js";

// `legend` names the fields as a group (none when the group stands under a
// heading of its own); `labels` names each field; `id` keeps the reasons'
// element ids apart when two screens stand side by side. A plot whose bounds
// follow other rules than a graph's gives its own `limit` (the largest size
// of a bound) and `reasons` (the words of each fault).
export function BoundsFields({ bounds, onBounds, legend, labels, id = "gm-bound", limit = BOUND_LIMIT, reasons = words.functionPlotWords.boundFaults }) {
  const shown = () => Object.fromEntries(BOUND_KEYS.map((k) => [k, boundText(bounds[k])]));
  const [texts, setTexts] = useState(shown);
  const [faults, setFaults] = useState({});
  // Bounds moved by a pan, a zoom or a fit replace what the fields show; a
  // field whose text already reads as its bound keeps the learner's writing.
  const applied = useRef(null);
  useEffect(() => {
    // Bounds the fields themselves set keep every field as typed, and the
    // reasons of those that could not be used.
    if (applied.current && BOUND_KEYS.every((k) => applied.current[k] === bounds[k])) return;
    applied.current = null;
    setTexts((typed) => Object.fromEntries(BOUND_KEYS.map((k) => [k, readBounds({ ...bounds, [k]: typed[k] }, undefined, limit).bounds?.[k] === bounds[k] ? typed[k] : boundText(bounds[k])])));
    setFaults({});
  }, [bounds.left, bounds.right, bounds.bottom, bounds.top]);
  const apply = () => {
    const read = readBounds(texts, undefined, limit);
    setFaults(read.faults || {});
    const next = keptBounds(read, bounds);
    if (BOUND_KEYS.some((k) => next[k] !== bounds[k])) {
      applied.current = next;
      onBounds(next);
    }
  };
  return (
    <fieldset className="tp-form gm-bounds">
      {legend ? <legend>{legend}</legend> : null}
      <div className="gm-bounds-grid">
        {BOUND_KEYS.map((k) => (
          <div key={k} className="gm-bound">
            <label className="nb-field-label">
              {labels[k]}
              <input
                inputMode="decimal"
                value={texts[k]}
                aria-invalid={faults[k] ? true : undefined}
                aria-describedby={faults[k] ? `${id}-${k}-fault` : undefined}
                onChange={(event) => setTexts({ ...texts, [k]: event.target.value })}
                onBlur={apply}
                onKeyDown={(event) => event.key === "Enter" && apply()}
              />
            </label>
            {/* The reason stands by the field, outside its label, which names it. */}
            {faults[k] ? (
              <span id={`${id}-${k}-fault`} className="nb-draft-error" role="alert">
                {reasons[faults[k]]}
              </span>
            ) : null}
          </div>
        ))}
      </div>
    </fieldset>
  );
}
