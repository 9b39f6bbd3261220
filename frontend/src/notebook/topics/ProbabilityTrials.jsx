// Seeded trials of a probability model: a recipe (seed, first index, count,
// what is measured, the current condition) started as a long request, the
// running run read again every 350 ms while it is pending and stoppable, and
// the saved runs with their frequencies beside the exact theory, each
// continued, replayed, kept, asked about or studied as data.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { probabilityWorkspaceWords } from "../../use-color-mode.js";
import { continuation, freshRecipe, MAX_MEASUREMENTS, newSeed, pending, POLL_MS, rationalLatex, recipeOf, replay, runSummary, studyable } from "./probability.js";

const words = probabilityWorkspaceWords.trials;
const PROBLEMS = { range: "outOfRange", count: "wholeCount", measure: "chooseMeasure", seed: "seedFormat" };

const measuredName = (m, spec) => (m.kind === "event" ? spec?.events : spec?.variables)?.find((e) => e.id === m.id)?.name ?? "";

// A run's line and its measurements: the observed frequency or mean beside
// the exact theoretical value.
export function TrialsResult({ run, detail }) {
  if (!run) return null;
  const spec = detail?.specification;
  const s = runSummary(run);
  const theory = new Map((run.result?.theoretical || []).map((t) => [`${t.kind}:${t.id}`, t.value]));
  return (
    <div className="tp-result pb-run" data-testid="trial-run">
      <p className="small-label">{words.runTitle}</p>
      <p data-testid="run-line">{words.runLine(s.completed, s.requested, words.statuses[s.status] ?? s.status, s.seed)}</p>
      {s.status === "pending" ? <progress max={s.requested || 1} value={s.completed} aria-label={words.runTitle} /> : null}
      {(run.result?.measurements || []).length ? (
        <table className="tp-table">
          <thead>
            <tr>
              <th />
              <th>{words.observed}</th>
              <th>{words.theory}</th>
            </tr>
          </thead>
          <tbody>
            {run.result.measurements.map((m) => {
              const observed = m.kind === "event" ? m.frequency : m.mean;
              const exact = theory.get(`${m.kind}:${m.id}`);
              return (
                <tr key={`${m.kind}:${m.id}`}>
                  <td>{measuredName(m, spec)}</td>
                  <td>
                    {observed ? <MathText latex={rationalLatex(observed)} /> : "—"}
                    {m.kind === "event" && m.hits !== null && m.hits !== undefined ? <span className="nb-muted"> · {words.hits(m.hits)}</span> : null}
                  </td>
                  <td>{exact ? <MathText latex={rationalLatex(exact)} /> : "—"}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ) : null}
    </div>
  );
}

export function ProbabilityTrials({ api, given }) {
  const { controller, view, item, detail, state } = api;
  const spec = detail.specification;
  const notebookId = view.notebook.id;
  const [draft, setDraft] = useState(() => ({ ...freshRecipe(), ...(state.trialRecipe || {}) }));
  const [runId, setRunId] = useState(state.runId ?? (api.selection?.kind === "trial" ? api.selection.runId : null));
  const [run, setRun] = useState(null);
  const [failed, setFailed] = useState({});
  const [runs, setRuns] = useState([]);
  const [nextOffset, setNextOffset] = useState(null);
  const [problem, setProblem] = useState(null);
  const [starting, setStarting] = useState(false);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const measurable = [...(spec.events || []).map((e) => ({ id: e.id, kind: "event", name: e.name })), ...(spec.variables || []).map((v) => ({ id: v.id, kind: "variable", name: v.name }))];
  const chosen = (m) => (draft.measurements || []).some((x) => x.id === m.id && x.kind === m.kind);

  const changeDraft = (patch) => {
    const next = { ...draft, ...patch };
    setDraft(next);
    api.edit({ trialRecipe: next });
  };

  const listRuns = async (offset = 0, append = false) => {
    try {
      const answer = await controller.read("list_probability_runs", { notebookId, offset });
      if (!live.current) return;
      const mine = (answer?.runs || []).filter((r) => r.itemRef?.itemId === item.itemId);
      setRuns((was) => (append ? [...was, ...mine] : mine));
      setNextOffset(answer?.nextOffset ?? null);
    } catch (failure) {
      if (live.current) setProblem(errorText(failure));
    }
  };

  useEffect(() => {
    listRuns();
  }, [item.versionId]);

  // A failed save of a run stops its polling and says so.
  useEffect(
    () =>
      controller.onTrialsFailed?.((event) => {
        if (event.notebookId !== notebookId || event.finished) return;
        setFailed((was) => ({ ...was, [event.requestId]: event.error || {} }));
      }),
    [controller, notebookId],
  );

  // The selected run, read again while it is pending.
  useEffect(() => {
    if (!runId) return undefined;
    let timer = 0;
    let stopped = false;
    const read = async () => {
      try {
        const answer = await controller.read("read_probability_run", { notebookId, runId });
        if (stopped) return;
        setRun(answer);
        if (pending(answer, failed[runId])) timer = setTimeout(read, POLL_MS);
        else listRuns();
      } catch (failure) {
        if (!stopped) setProblem(errorText(failure));
      }
    };
    read();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [runId, Boolean(failed[runId])]);

  const select = (id) => {
    setRunId(id);
    api.edit({ runId: id });
    api.select({ kind: "trial", runId: id });
  };

  const start = async (built) => {
    if (built.error) {
      setProblem(words[PROBLEMS[built.error]]);
      return;
    }
    setProblem(null);
    setStarting(true);
    try {
      await controller.flushDrafts?.();
      const answer = await controller.mutate("start_probability_trials", {
        item: { itemId: item.itemId, versionId: item.versionId },
        contextId: detail.context?.id ?? null,
        recipe: built.recipe,
        ...(built.continueRunId ? { continueRunId: built.continueRunId } : {}),
      });
      const id = answer?.requestId ?? answer?.admission?.requestId;
      if (id) {
        // Pending from its start: it can be stopped before its first reading.
        setRun({ id, status: "pending", recipe: built.recipe, result: { completedCount: 0 } });
        select(id);
        listRuns();
      }
    } catch (failure) {
      setProblem(errorText(failure));
    } finally {
      setStarting(false);
    }
  };

  const stop = () => controller.read("cancel_math_operation", { notebookId, requestId: runId }).catch((failure) => setProblem(errorText(failure)));

  const keepRun = async (saved) => {
    try {
      await controller.mutate("append_working_step", { baseDocumentId: view.mathDocument?.document?.id ?? null, item: saved.itemRef, contextId: saved.contextId, operation: "keep_probability_run", runId: saved.id });
      api.setLens("working");
    } catch (failure) {
      setProblem(errorText(failure));
    }
  };

  const askRun = (saved) => api.ask(null, words.runTitle, "", { kind: "trial", runId: saved.id });

  const shown = run && run.id === runId ? run : null;
  const failure = runId ? failed[runId] : null;
  return (
    <section className="tp-form pb-trials" aria-label={words.title}>
      <h4 className="small-label">{words.title}</h4>
      <div className="pb-seed-row">
        <label className="nb-field-label pb-seed-field">
          {words.seed}
          <input className="nb-input pb-seed" value={draft.seed} onChange={(event) => changeDraft({ seed: event.target.value.trim().toLowerCase() })} />
        </label>
        <Button size="sm" variant="ghost" onClick={() => changeDraft({ seed: newSeed(), startIndex: "0" })}>
          {words.newSeed}
        </Button>
      </div>
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {words.startIndex}
          <input className="nb-input tp-short" inputMode="numeric" value={draft.startIndex} onChange={(event) => changeDraft({ startIndex: event.target.value })} />
        </label>
        <label className="nb-field-label">
          {words.requested}
          <input className="nb-input tp-short" inputMode="numeric" value={draft.requestedCount} onChange={(event) => changeDraft({ requestedCount: event.target.value })} />
        </label>
      </div>
      <fieldset className="tp-rows">
        <legend className="small-label">{words.measure}</legend>
        <div className="nb-row tp-grid">
          {measurable.map((m) => (
            <label key={`${m.kind}:${m.id}`} className="tp-check">
              <input
                type="checkbox"
                checked={chosen(m)}
                disabled={!chosen(m) && (draft.measurements || []).length >= MAX_MEASUREMENTS}
                onChange={(event) =>
                  changeDraft({ measurements: event.target.checked ? [...(draft.measurements || []), { id: m.id, kind: m.kind }] : draft.measurements.filter((x) => !(x.id === m.id && x.kind === m.kind)) })
                }
              />{" "}
              {m.name}
            </label>
          ))}
        </div>
      </fieldset>
      <div className="nb-row">
        <Button disabled={starting} onClick={() => start(recipeOf(draft, given))}>
          {words.run}
        </Button>
        {shown && pending(shown, failure) ? (
          <Button variant="outline" onClick={stop}>
            {words.stop}
          </Button>
        ) : null}
      </div>
      {problem ? (
        <p className="nb-draft-error" role="alert">
          {problem}
        </p>
      ) : null}
      {failure ? (
        <p className="nb-draft-error" role="alert">
          {words.failed(errorText(failure))}
        </p>
      ) : null}
      {shown ? (
        <div className="tp-card" role="status">
          <TrialsResult run={shown} detail={detail} />
          {!pending(shown, failure) ? (
            <div className="nb-row">
              <Button size="sm" variant="outline" onClick={() => start(continuation(shown, draft.requestedCount))}>
                {words.continueRun}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => start(replay(shown))}>
                {words.replay}
              </Button>
            </div>
          ) : null}
        </div>
      ) : null}
      <section aria-label={words.saved}>
        <h4 className="small-label">{`${words.saved} ${runs.length}`}</h4>
        {runs.length ? (
          <ul className="tp-kept pb-runs">
            {runs.map((saved) => {
              const s = runSummary(saved);
              return (
                <li key={saved.id} className={saved.id === runId ? "tp-card pb-selected" : "tp-card"}>
                  <Button size="sm" variant="ghost" onClick={() => select(saved.id)}>
                    {words.runLine(s.completed, s.requested, words.statuses[s.status] ?? s.status, s.seed)}
                  </Button>
                  <div className="nb-row">
                    <Button size="sm" variant="outline" disabled={saved.status === "pending"} onClick={() => keepRun(saved)}>
                      {words.keepRun}
                    </Button>
                    <Button size="sm" variant="ghost" disabled={saved.status === "pending"} onClick={() => askRun(saved)}>
                      {words.askRun}
                    </Button>
                    <Button size="sm" variant="ghost" disabled={!studyable(saved)} onClick={() => api.review({ runId: saved.id }, "data")}>
                      {words.studyAsData}
                    </Button>
                  </div>
                </li>
              );
            })}
          </ul>
        ) : (
          <p className="nb-muted">{words.none}</p>
        )}
        {nextOffset !== null && nextOffset !== undefined ? (
          <Button size="sm" variant="outline" onClick={() => listRuns(nextOffset, true)}>
            {words.more}
          </Button>
        ) : null}
      </section>
    </section>
  );
}
