// The practice pieces other screens show: an exercise's statement, the slip's
// rule unfolded, the practice a marked page offers for its slip, and the
// "To practise" card of Today.
import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { currentNotation, localizeLatex, ruleToRemember, toLatex, words } from "../strings.js";
import { CLEAN_CODES, usePageList } from "../pages/list.js";
import { pageList } from "../common/shared.js";
import { pageSlip, slipsToPractise } from "./choose.js";
import { askIn, exercisesOf, keepUnits, wordsIn } from "./table.js";

export const slipName = (slip) => (Object.prototype.hasOwnProperty.call(words.slips, slip) ? words.slips[slip].title : "");

// A statement of the table, written in Portuguese school notation, as LaTeX
// in the learner's notation.
const latexOf = (text, notation) => localizeLatex(toLatex(text), notation);

// The right triangle of an exercise: the right angle at the bottom right,
// the side along the bottom `across`, the upright side `up` and the
// hypotenuse `long`, each with its label, and the angle at the bottom left.
const FIGURE = { width: 240, height: 170, margin: 34 };

export function TriangleFigure({ triangle, notation = currentNotation() }) {
  const across = Number(triangle?.across);
  const up = Number(triangle?.up);
  if (!(across > 0) || !(up > 0)) return null;
  const scale = Math.min((FIGURE.width - 2 * FIGURE.margin) / across, (FIGURE.height - 2 * FIGURE.margin) / up);
  const [w, h] = [across * scale, up * scale];
  const left = (FIGURE.width - w) / 2;
  const bottom = FIGURE.height - (FIGURE.height - h) / 2;
  const [a, b, c] = [
    [left, bottom],
    [left + w, bottom],
    [left + w, bottom - h],
  ];
  const corner = 10;
  const sides = triangle.sides ?? {};
  const labels = [
    { text: sides.across, x: left + w / 2, y: bottom + 20 },
    { text: sides.up, x: left + w + 16, y: bottom - h / 2 + 5 },
    { text: sides.long, x: left + w / 2 - 14, y: bottom - h / 2 - 8 },
    { text: triangle.angle, x: left + 52, y: bottom - 3 },
  ].filter((entry) => typeof entry.text === "string" && entry.text !== "");
  return (
    <svg className="cx-practice-triangle" viewBox={`0 0 ${FIGURE.width} ${FIGURE.height}`} width={FIGURE.width} height={FIGURE.height} role="img" aria-label={labels.map((entry) => entry.text).join(", ")}>
      <polygon points={[a, b, c].map((point) => point.join(",")).join(" ")} fill="none" stroke="currentColor" strokeWidth="2" />
      <polyline points={`${b[0] - corner},${b[1]} ${b[0] - corner},${b[1] - corner} ${b[0]},${b[1] - corner}`} fill="none" stroke="currentColor" strokeWidth="1.5" />
      {labels.map((entry, index) => (
        <foreignObject key={index} x={entry.x - 40} y={entry.y - 16} width="80" height="24">
          <div style={{ textAlign: "center", lineHeight: "24px" }}>
            <MathText latex={latexOf(entry.text, notation)} />
          </div>
        </foreignObject>
      ))}
    </svg>
  );
}

export function Statement({ exercise, notation = currentNotation() }) {
  if (!exercise) return null;
  if (exercise.triangle) return <TriangleFigure triangle={exercise.triangle} notation={notation} />;
  if (exercise.words) return <p className="cx-practice-words">{keepUnits(wordsIn(exercise, words.practiceWords))}</p>;
  if (exercise.system) {
    const rows = exercise.system.map((equation) => latexOf(equation, notation)).join(" \\\\ ");
    return <MathText className="cx-practice-line" latex={`\\begin{cases} ${rows} \\end{cases}`} />;
  }
  if (exercise.kind === "slope") {
    return (
      <span className="cx-practice-line">
        {exercise.reference.points.map((point, index) => (
          <MathText key={index} latex={latexOf(point, notation)} />
        ))}
      </span>
    );
  }
  return <MathText className="cx-practice-line" latex={latexOf(exercise.line, notation)} />;
}

// The instruction (with the form asked for, when there is one) and the
// statement of an exercise.
export function ExerciseStatement({ exercise, notation = currentNotation() }) {
  if (!exercise) return null;
  return (
    <div className="cx-practice-statement">
      <p className="cx-lead">
        {askIn(exercise, words.practiceWords)}
        {exercise.form ? (
          <>
            {" "}
            <MathText latex={latexOf(exercise.form, notation)} />
          </>
        ) : null}
      </p>
      <Statement exercise={exercise} notation={notation} />
    </div>
  );
}

// Words and mathematics of a slip message.
export function Parts({ parts }) {
  if (!Array.isArray(parts)) return parts ?? null;
  return parts.map((part, index) => (part.math !== undefined ? <MathText key={index} latex={part.math} /> : <span key={index}>{part.text}</span>));
}

export function slipRule(slip) {
  try {
    return ruleToRemember(slip);
  } catch {
    return null;
  }
}

// "Practise this" under a marked page whose slip has exercises enough; not
// under a page that already practises that slip, which goes on with its own
// series instead (PracticeNext).
export function PracticeOffer({ marking, nav }) {
  const slip = pageSlip(marking);
  if (!slip || !nav || marking?.practice?.slip === slip) return null;
  return (
    <div className="cx-actions cx-practice-offer">
      <Button variant="secondary" onClick={() => nav.go({ screen: "practice", slip, from: "page" })}>
        {words.practiceWords.offer(exercisesOf(slip).length)}
      </Button>
    </div>
  );
}

// Under a marked practice page, whatever its verdict: the same exercise
// again, and the next one of the slip (the exercise after this one). Trying
// again leads after a slip, going on after a page that holds.
export function PracticeNext({ marking, practice, nav }) {
  const { pages } = usePageList(pageList);
  if (!practice?.slip || !nav || typeof marking?.verdict?.code !== "string") return null;
  const list = exercisesOf(practice.slip);
  const at = list.findIndex((exercise) => exercise.id === practice.exercise);
  if (list.length < 2 || at < 0) return null;
  const w = words.practiceWords;
  const held = CLEAN_CODES.includes(marking.verdict.code);
  const again = (
    <Button variant={held ? "secondary" : "default"} onClick={() => nav.go({ screen: "practice", slip: practice.slip, exercise: practice.exercise, from: "page" })}>
      {w.again}
    </Button>
  );
  // The last exercise of the set ends it: the next slip to practise, if the
  // pages have one, or Today; never the first exercise again.
  if (at === list.length - 1) {
    const next = (pages ? slipsToPractise(pages) : []).find((entry) => entry.slip !== practice.slip);
    const onward = held && !next ? "default" : "secondary";
    return (
      <div className="cx-practice-next">
        <p role="status">{w.setDone(list.length)}</p>
        <div className="cx-actions">
          {held ? null : again}
          {next ? (
            <Button variant={held ? "default" : "secondary"} onClick={() => nav.go({ screen: "practice", slip: next.slip, from: "list" })}>
              {w.nextSlip(slipName(next.slip))}
            </Button>
          ) : null}
          <Button variant={onward} onClick={() => nav.home()}>
            {words.shellWords.goHome}
          </Button>
          {held ? again : null}
        </div>
      </div>
    );
  }
  const next = (
    <Button variant={held ? "default" : "secondary"} onClick={() => nav.go({ screen: "practice", slip: practice.slip, exercise: list[at + 1].id, from: "page" })}>
      {w.next(at + 2, list.length)}
    </Button>
  );
  return (
    <div className="cx-actions cx-practice-next">
      {held ? next : again}
      {held ? again : next}
    </div>
  );
}

// The slips that went wrong on the pages of the last 14 days, on Today.
export function PracticeToDo({ pages, nav, now = Date.now() }) {
  const w = words.practiceWords;
  const slips = pages ? slipsToPractise(pages, now) : [];
  if (slips.length === 0) return null;
  return (
    <section className="cx-card" aria-labelledby="cx-to-practise">
      <h2 id="cx-to-practise">{w.toPractise}</h2>
      <ul className="cx-practice-slips">
        {slips.map((entry) => (
          <li key={entry.slip}>
            <button type="button" className="cx-practice-slip" onClick={() => nav.go({ screen: "practice", slip: entry.slip, from: "list" })}>
              <span className="cx-practice-slip-name">{slipName(entry.slip)}</span>
              <span className="cx-quiet">{w.failedOn(entry.pages)}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
