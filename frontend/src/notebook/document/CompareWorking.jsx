// Compare working: the selected item beside a statement of the same context,
// through the "compare" operation.
import { useEffect, useState } from "react";

import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { foundationWorkspaceWords as fw } from "../../use-color-mode.js";
import { itemLatex, shortText } from "../mathitems.js";
import { refOf } from "./items.js";

export function CompareWorking({ controller, view }) {
  const documentPart = view.mathDocument;
  const items = documentPart?.items || [];
  const selected = items.find((i) => i.itemId === documentPart?.selectedItemId) || items[0] || null;
  const candidates = selected ? items.filter((i) => i.itemId !== selected.itemId && i.contextVersionId && i.contextVersionId === selected.contextVersionId) : [];
  const [otherId, setOtherId] = useState(candidates[0]?.itemId || "");
  const [state, setState] = useState({ loading: false, answer: null, error: null });
  const other = candidates.find((i) => i.itemId === otherId) || null;
  useEffect(() => {
    if (!selected || !other) return undefined;
    let live = true;
    setState({ loading: true, answer: null, error: null });
    controller
      .read("run_math_operation", {
        notebookId: view.notebook.id,
        item: refOf(selected),
        operation: { id: "compare", version: 1 },
        arguments: { otherItem: refOf(other) },
      })
      .then(
        (answer) => live && setState({ loading: false, answer, error: null }),
        (error) => live && setState({ loading: false, answer: null, error }),
      );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, selected?.versionId, other?.versionId]);
  if (!selected || candidates.length === 0) return <p className="nb-muted">{fw.compareNone}</p>;
  const result = state.answer?.result || {};
  return (
    <div className="nb-compare-working">
      <label className="nb-field-label">
        {fw.compareWith}{" "}
        <select aria-label={fw.compareChoose} value={otherId} onChange={(event) => setOtherId(event.target.value)}>
          {candidates.map((c) => (
            <option key={c.itemId} value={c.itemId}>
              {shortText(c.authoredText, 60)}
            </option>
          ))}
        </select>
      </label>
      {state.loading ? <p className="nb-muted">{fw.opening}</p> : null}
      {state.error ? <p className="nb-draft-error" role="alert">{errorText(state.error)}</p> : null}
      {state.answer?.diagnostic ? <p className="nb-muted">{errorText(state.answer.diagnostic)}</p> : null}
      <div className="nb-compare">
        <div className="nb-compare-case">
          <div className="small-label">{fw.startingItem}</div>
          <MathText text={itemLatex(result.first?.notation, selected.authoredText)} />
        </div>
        <div className="nb-compare-case">
          <div className="small-label">{fw.workingStatement}</div>
          <MathText text={itemLatex(result.second?.notation, other?.authoredText)} />
          <p className="nb-muted">{fw.sameContext}</p>
        </div>
      </div>
    </div>
  );
}
