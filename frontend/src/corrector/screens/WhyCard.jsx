// The card of the wide page: the first wrong line's explanation in short,
// beside the page, with the way to the whole explanation.
import { Button } from "../../components/Button.jsx";
import { pageNotation, shownExercises } from "../pages/marking.js";
import { explanation } from "../pages/explain.js";
import { slips, words } from "../strings.js";
import { Parts } from "./Explain.jsx";

// On the wide page, the first wrong line's explanation in short beside the page.
export function WhyCard({ marking, notebookId, nav }) {
  const w = words.explainWords;
  const notation = pageNotation(marking);
  for (const { exercise, index } of shownExercises(marking)) {
    for (let at = 0; at < exercise.lines.length; at += 1) {
      const told = explanation(marking, index, at, w, slips, notation);
      if (!told) continue;
      const rule = told.steps.find((step) => step.name === "rule");
      return (
        <section className="cx-card cx-why" aria-label={w.card(told.number)}>
          <h3>{w.card(told.number)}</h3>
          {rule ? (
            <p>
              {rule.title ? <strong>{rule.title}. </strong> : null}
              <Parts parts={rule.parts} />
            </p>
          ) : null}
          <div className="cx-actions">
            <Button variant="secondary" onClick={() => nav.go({ screen: "explanation", notebookId, exercise: index, line: at, fromPage: true })}>
              {w.open}
            </Button>
          </div>
        </section>
      );
    }
  }
  return null;
}

