// The lines of a written page with their marks, as the writing screen and
// the page pane show them: numbered, typeset, and marked right, wrong,
// carried from a mistake, to check, or the start of a calculation.
import { memo } from "react";

import { MathText } from "../../components/MathText.jsx";
import { currentNotation, toLatex, words } from "../strings.js";
import { explainable } from "./explain.js";
import { drawnText, lineStatus, numberLines } from "./marking.js";

export { lineStatus };

// The marked lines of a page marking, in page order.
export function markedLines(marking) {
  const out = [];
  for (const exercise of Array.isArray(marking?.exercises) ? marking.exercises : []) {
    for (const line of Array.isArray(exercise.lines) ? exercise.lines : []) out.push(line);
  }
  return out;
}

// A line already on the page is not drawn again when the page gains one:
// its props are all plain values (the opener is the screen's one callback).
// A wrong line that has an explanation opens it from its mark and from
// "why" beside it, as the marked page's lines do.
export const MarkedLine = memo(function MarkedLine({ number, text, status, note, exercise = 0, at = 0, onExplain = null }) {
  const open = onExplain ? () => onExplain(exercise, at) : null;
  return (
    <li className={`cx-line cx-tone-${status}`}>
      <span className="cx-line-number" aria-label={words.writeWords.lineLabel(number)}>
        {number}
      </span>
      <MathText className="cx-line-math" latex={toLatex(text, currentNotation())} />
      {open ? (
        <button type="button" className={`cx-line-mark cx-tone-${status} cx-mark-opens`} title={words.explainWords.open} onClick={open}>
          {words.stateWords.marks[status]}
        </button>
      ) : (
        <span className={`cx-line-mark cx-tone-${status}`}>{words.stateWords.marks[status]}</span>
      )}
      {note ? <span className="cx-line-note">{note}</span> : null}
      {open ? (
        <span className="cx-line-open">
          <button type="button" className="cx-link" onClick={open}>
            {words.explainWords.open}
          </button>
        </span>
      ) : null}
    </li>
  );
});

// `onExplain(exercise, line)`, when given, opens a wrong line's explanation.
export function MarkedLines({ marking, onExplain = null }) {
  const exercises = Array.isArray(marking?.exercises) ? marking.exercises : [];
  const lines = [];
  exercises.forEach((exercise, index) => {
    (Array.isArray(exercise.lines) ? exercise.lines : []).forEach((line, at) => lines.push({ line, exercise: index, at }));
  });
  if (lines.length === 0) return null;
  const numbers = numberLines(marking).flat();
  return (
    <ol className="cx-lines">
      {lines.map(({ line, exercise, at }, index) => (
        <MarkedLine
          key={index}
          number={numbers[index] ?? index + 1}
          text={drawnText(line)}
          status={lineStatus(line.mark)}
          note={slipTitle(line.mark)}
          exercise={exercise}
          at={at}
          onExplain={onExplain && explainable(line) ? onExplain : null}
        />
      ))}
    </ol>
  );
}

export function slipTitle(mark) {
  const kind = mark?.slip?.kind;
  return kind && Object.prototype.hasOwnProperty.call(words.slips, kind) ? words.slips[kind].title : null;
}
