// The history of accepted revisions, and a saved revision's mathematical
// context, which can be restored as a new action.
import { memo, useCallback, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { decimalLatex } from "../../frame/notation.js";
import { polynomialViewsWords as words } from "../../use-color-mode.js";
import { useEarlier } from "../earlier.js";
import { rationalText } from "../rational.js";
import { FormsLens } from "./Lenses.jsx";
import { evaluationLatex, reasonText, rootSummary, usesParameter } from "./polynomial.js";

// Opens a saved revision with `inspect_math_revision`: from a history entry
// or from the id a message names.
export function useRevisionInspector(controller, view) {
  const [inspected, setInspected] = useState(null);
  const notebookId = view.notebook.id;
  const open = useCallback(
    (entry) => {
      setInspected({ entry, loading: true });
      controller.read("inspect_math_revision", { notebookId, mathRevisionId: entry.id }).then(
        (answer) => setInspected((old) => (old?.entry === entry ? { entry, answer } : old)),
        (error) => setInspected((old) => (old?.entry === entry ? { entry, error } : old)),
      );
    },
    [controller, notebookId],
  );
  const close = useCallback(() => setInspected(null), []);
  return { inspected, open, close };
}

// "Mathematical context": a saved state with its forms, roots, evaluation and
// diagnostic; restoring it is a new action.
export function RevisionContext({ inspected, onRestore, onClose }) {
  const saved = { ...inspected.entry, ...(inspected.answer?.revision || {}) };
  const result = inspected.answer?.result || null;
  const summary = result ? rootSummary(result) : null;
  return (
    <div className="nb-revision" role="dialog" aria-label={words.contextTitle}>
      <div className="nb-row">
        <strong>{words.contextTitle}</strong>
        <button type="button" className="nb-link" onClick={onClose}>
          {words.close}
        </button>
      </div>
      <p className="nb-muted">{words.contextNote}</p>
      {saved.createdAt ? <p className="nb-muted">{saved.createdAt}</p> : null}
      {saved.acceptedInput || saved.expression ? <pre>{saved.acceptedInput || saved.expression}</pre> : null}
      {saved.parameter ? (
        <p>
          {[
            ...(usesParameter(saved.acceptedInput ?? saved.expression) ? [`c = ${rationalText(saved.parameter)}`] : []),
            words.domainNames[saved.domain] || words.domainNames.real,
            ...(saved.evaluationArgument ? [`x = ${rationalText(saved.evaluationArgument)}`] : []),
          ].join(" · ")}
        </p>
      ) : null}
      {result ? <FormsLens result={result} /> : null}
      {summary ? <p>{summary.text ?? <MathText text={summary.latex} />}</p> : null}
      {evaluationLatex(inspected.answer?.evaluation) ? <MathText text={evaluationLatex(inspected.answer.evaluation)} /> : null}
      {inspected.answer?.computationDiagnostic ? <p className="nb-muted">{errorText(inspected.answer.computationDiagnostic)}</p> : null}
      {inspected.error ? <p className="nb-draft-error">{errorText(inspected.error)}</p> : null}
      <Button
        size="sm"
        onClick={() => {
          onRestore(saved.id);
          onClose();
        }}
      >
        {words.restore}
      </Button>
    </div>
  );
}

// One saved revision in the history; an entry already drawn is not drawn
// again when a new one arrives.
const HistoryEntry = memo(function HistoryEntry({ entry, parent, onOpen }) {
  return (
    <li>
      <button type="button" className="nb-history-entry" onClick={() => onOpen(entry)}>
        <span className="nb-history-reason">{reasonText(entry, parent)}</span>
        <MathText text={decimalLatex(entry.expression)} />
        <span className="nb-muted">{[
          ...(entry.parameter && usesParameter(entry.acceptedInput ?? entry.expression) ? [`c = ${rationalText(entry.parameter)}`] : []),
          words.domainNames[entry.domain] || words.domainNames.real,
          ...(entry.evaluationArgument ? [`x = ${rationalText(entry.evaluationArgument)}`] : []),
        ].join(" · ")}</span>
      </button>
    </li>
  );
});

export function HistoryPane({ controller, view, onRestore }) {
  const { inspected, open, close } = useRevisionInspector(controller, view);
  const pages = useEarlier(controller, view, { listKey: "history", moreKey: "historyHasMore", beforeKey: "beforeRevisionId" });
  const entries = [...pages.known].sort((a, b) => String(b.createdAt || "").localeCompare(String(a.createdAt || "")));
  const byId = new Map(pages.known.map((entry) => [entry.id, entry]));
  return (
    <section className="nb-history-pane" id="workspace-pane-history" aria-label={words.historyTitle} tabIndex={-1}>
      <h3 className="small-label">{words.historyTitle}</h3>
      {entries.length === 0 ? <p className="nb-muted">{words.noHistory}</p> : null}
      <ol className="nb-history">
        {entries.map((entry) => (
          <HistoryEntry key={entry.id} entry={entry} parent={byId.get(entry.parentId)} onOpen={open} />
        ))}
      </ol>
      {pages.more ? (
        <Button size="sm" variant="ghost" disabled={pages.loading} onClick={() => pages.load(entries.at(-1)?.id)}>
          {pages.loading ? words.loadingEarlier : words.loadEarlier}
        </Button>
      ) : null}
      {pages.error ? <p className="nb-draft-error">{errorText(pages.error)}</p> : null}
      {inspected ? <RevisionContext inspected={inspected} onRestore={onRestore} onClose={close} /> : null}
    </section>
  );
}
