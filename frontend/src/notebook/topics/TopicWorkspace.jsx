// The workspace of a numbers, sequence or counting investigation: the item
// read from the store, its views as tabs, the topic's own screen (which runs
// operations and checks claims in the mathematics core), the kept results in
// Working, its local values, its original sources, and branching, removing
// and reviewing it again.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { countingWorkspaceWords, dataWorkspaceWords, integerWorkspaceWords, probabilityEditorsWords, probabilityWorkspaceWords, sequenceWorkspaceWords } from "../../use-color-mode.js";
import { refOf } from "../document/items.js";
import { formLatex } from "../mathitems.js";
import { CountingResult, CountingScreen } from "./CountingScreen.jsx";
import { DataResult, DataScreen } from "./DataScreen.jsx";
import { NumbersResult, NumbersScreen } from "./NumbersScreen.jsx";
import { outcomeName, ProbabilityResult, ProbabilityScreen } from "./ProbabilityScreen.jsx";
import { SequenceResult, SequenceScreen } from "./SequenceScreen.jsx";
import { operationSelection, outcomeLabels, stepsOfItem, TOPICS } from "./topics.js";
import { keptRun, useWorkingSteps } from "./workingSteps.js";
import { editItemState, itemState } from "./viewState.js";
import "./topics.css";

const WORDS = { numbers: integerWorkspaceWords, sequence: sequenceWorkspaceWords, counting: countingWorkspaceWords, data: dataWorkspaceWords, probability: probabilityWorkspaceWords };
const SCREENS = { numbers: NumbersScreen, sequence: SequenceScreen, counting: CountingScreen, data: DataScreen, probability: ProbabilityScreen };
export const RESULTS = { numbers: NumbersResult, sequence: SequenceResult, counting: CountingResult, data: DataResult, probability: ProbabilityResult };
const UNREADABLE = { numbers: "unreadableNumbers", sequence: "unreadableSequence", counting: "unreadableCounting", data: "unreadableData", probability: "unreadableProbability" };

function useDetail(controller, notebookId, item) {
  const [state, setState] = useState({ loading: true });
  useEffect(() => {
    let live = true;
    setState({ loading: true });
    controller.read("read_math_item", { notebookId, itemId: item.itemId, versionId: item.versionId }).then(
      (answer) => live && setState({ answer }),
      (error) => live && setState({ error }),
    );
    return () => {
      live = false;
    };
  }, [controller, notebookId, item.versionId]);
  return state;
}

// The value of every local input or parameter, and which are linked.
function valueRows(topic, detail) {
  const context = detail?.context || {};
  if (topic === "sequence") {
    return (context.parameters || []).map((p) => ({ id: p.symbolId, name: p.name, binding: p.binding, copied: p.copiedFrom ?? null }));
  }
  if (topic === "probability") return probabilityRows(detail);
  const list = topic === "numbers" ? detail?.specification?.inputs || [] : detail?.specification?.parameters || [];
  const key = topic === "numbers" ? "inputId" : "parameterId";
  const bound = new Map((context.bindings || []).map((b) => [b[key], b]));
  return list.map((entry) => ({ id: entry.id, name: entry.name, binding: bound.get(entry.id)?.binding ?? null, copied: bound.get(entry.id)?.copiedFrom ?? null }));
}

// The inputs of a probability model, named by what they are: a weight or
// probability of an outcome, or a variable's value at one.
function probabilityRows(detail) {
  const spec = detail?.specification || {};
  const ew = probabilityEditorsWords;
  const bound = new Map((detail?.context?.bindings || []).map((b) => [b.inputId, b]));
  const rows = [];
  const add = (id, name) => {
    if (rows.some((r) => r.id === id)) return;
    rows.push({ id, name, binding: bound.get(id)?.binding ?? null, copied: bound.get(id)?.copiedFrom ?? null });
  };
  for (const p of spec.parameters || []) add(p.id, p.name);
  for (const e of spec.law?.entries || []) {
    const outcome = outcomeName(e.outcome, spec);
    add(e.inputId, spec.law.kind === "relativeWeights" ? ew.weightName(outcome) : ew.probabilityName(outcome));
  }
  for (const v of spec.variables || []) for (const e of v.definition?.entries || []) add(e.inputId, ew.variableValue(v.name, outcomeName(e.outcome, spec)));
  // A sum of member values: one value for each member it names (of a pool,
  // by label or number, or a type of an arrangement).
  for (const v of spec.variables || []) {
    if (v.definition?.kind !== "memberSum") continue;
    for (const e of v.definition.values || []) add(e.inputId, ew.memberValue(v.name, outcomeLabels([e.member], spec.space?.specification)[0] ?? ""));
  }
  return rows;
}

// The item a copied value came from: the record names it at its top or
// under its source.
const copiedFrom = (copied) => copied?.item?.itemId ?? copied?.source?.item?.itemId ?? null;

// Shows the shared group an investigation's values are linked to.
function openGroup(controller, detail) {
  const scopeId = detail?.context?.scalarScope?.scopeId;
  if (scopeId) controller.mutate("set_algebra_view", { selection: { scopeId } }).catch(() => {});
}

// Where a topic's view keeps the values being typed, until they are applied.
export const VALUE_DRAFTS = { numbers: "valueDraft", counting: "valueDraft", probability: "valueDraft", sequence: "parameterDraft" };
export const valuesDraft = (topic, texts) => ({ [VALUE_DRAFTS[topic]]: Object.fromEntries(Object.entries(texts).map(([k, v]) => [k, String(v ?? "")])) });

// The selection a value's field stands for: an input of numbers or of a
// probability, a parameter of a counting; a sequence's selection is one of
// its terms, never a parameter.
export function valueSelection(topic, id) {
  if (topic === "numbers" || topic === "probability") return { kind: "input", inputId: id };
  if (topic === "counting") return { kind: "parameter", parameterId: id };
  return null;
}

function Values({ controller, view, topic, detail, item, words, onSelect }) {
  const rows = valueRows(topic, detail);
  const drafts = Boolean(VALUE_DRAFTS[topic]);
  const [texts, setTexts] = useState(() => {
    const typed = drafts ? itemState(view, topic, item.itemId)[VALUE_DRAFTS[topic]] || {} : {};
    return Object.fromEntries(rows.map((r) => [r.id, typeof typed[r.id] === "string" ? typed[r.id] : r.binding?.kind === "local" ? r.binding.value ?? "" : ""]));
  });
  const type = (id, text) => {
    const next = { ...texts, [id]: text };
    setTexts(next);
    if (drafts) editItemState(controller, view, topic, item.itemId, valuesDraft(topic, next));
  };
  const [error, setError] = useState(null);
  if (!rows.length) return null;
  const local = rows.filter((r) => r.binding?.kind !== "scalar");
  const apply = async () => {
    setError(null);
    const values = Object.fromEntries(local.map((r) => [r.id, String(texts[r.id] ?? "").trim() === "" ? null : String(texts[r.id]).trim()]));
    try {
      await controller.mutate(TOPICS[topic].values, { baseDocumentId: view.mathDocument?.document?.id ?? null, item: refOf(item), contextId: detail.context?.id ?? null, [TOPICS[topic].valuesKey]: values });
      if (drafts) editItemState(controller, view, topic, item.itemId, valuesDraft(topic, {}));
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  return (
    <section className="tp-values-pane" aria-label={words.valuesTitle}>
      <h4 className="small-label">{words.valuesTitle}</h4>
      {rows.map((r) => (
        <div key={r.id} className="tp-value-row">
          {r.binding?.kind === "scalar" ? (
            <p>
              <strong>{r.name}</strong> · {words.linkedValue} <span className="nb-muted">{words.linkedNote}</span>{" "}
              <Button size="sm" variant="ghost" onClick={() => openGroup(controller, detail)}>
                {words.openLinked}
              </Button>
            </p>
          ) : (
            <label className="nb-field-label">
              {words.valueOf(r.name)}
              <input
                className="nb-input"
                value={texts[r.id] ?? ""}
                placeholder={words.unset}
                onFocus={() => {
                  const chosen = valueSelection(topic, r.id);
                  if (chosen) onSelect(chosen);
                }}
                onChange={(event) => type(r.id, event.target.value)}
              />
            </label>
          )}
          {r.copied ? (
            <p className="nb-muted">
              {words.copiedValue} {r.copied.value}{" "}
              {copiedFrom(r.copied) ? (
                <Button size="sm" variant="ghost" onClick={() => controller.mutate("set_math_view", { selectedItemId: copiedFrom(r.copied) }).catch(() => {})}>
                  {words.viewCopied}
                </Button>
              ) : null}
            </p>
          ) : null}
        </div>
      ))}
      {local.length ? (
        <Button size="sm" variant="outline" onClick={apply}>
          {topic === "numbers" || topic === "probability" ? words.applyValues : words.applyParameters}
        </Button>
      ) : null}
      {error ? (
        <p className="nb-draft-error" role="alert">
          {error}
        </p>
      ) : null}
    </section>
  );
}

function Sources({ controller, detail, words }) {
  const [shown, setShown] = useState(false);
  const sources = detail?.item?.sources || [];
  if (!sources.length) return null;
  const show = (source) => {
    if (source.kind === "typed") {
      setShown((was) => !was);
      return;
    }
    const patch = source.pageId ? { sourceMode: "pages", selectedPageId: source.pageId } : { sourceMode: "writing" };
    controller.mutate("save_page_review_state", { patch }).catch(() => {});
  };
  return (
    <section className="tp-sources" aria-label={words.sourcesTitle}>
      <h4 className="small-label">{words.sourcesTitle}</h4>
      <ul>
        {sources.map((source, i) => (
          <li key={i} className="nb-row">
            <span>{source.kind === "typed" ? words.typedReading : source.pageId ? words.originalPage : words.originalHandwriting}</span>
            <Button size="sm" variant="ghost" onClick={() => show(source)}>
              {words.showOriginal}
            </Button>
          </li>
        ))}
      </ul>
      {shown ? <pre className="tp-typed">{detail.item.authoredText}</pre> : null}
    </section>
  );
}

function KeptSteps({ controller, view, topic, item, steps, words, detail, onAsk }) {
  const Result = RESULTS[topic];
  if (!steps.length) return <p className="nb-muted">{words.workingEmpty}</p>;
  return (
    <ol className="tp-kept">
      {steps.map((entry) => {
        const step = entry.step;
        const current = (step.premises || []).some((p) => p.versionId === item.versionId);
        const args = step.integer?.arguments || step.sequence?.arguments || step.counting?.arguments || step.data?.arguments || step.probability?.arguments || entry.evidence?.[0]?.arguments || {};
        return (
          <li key={step.id} className="tp-card">
            <p className="small-label">{current ? words.currentInputs : words.earlierInputs}</p>
            <Result result={step.conclusion?.value ?? entry.conclusion} args={args} detail={detail} notation={view.notebook?.notation} />
            <div className="nb-row">
              <Button
                size="sm"
                variant="ghost"
                onClick={() => onAsk({ kind: TOPICS[topic].selection, text: words.savedResultText, record: { kind: TOPICS[topic].selection, itemRef: refOf(item), contextId: detail?.context?.id ?? null, selection: operationSelection(args) } })}
              >
                {words.askSaved}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => controller.mutate("remove_working_step", { stepId: step.id, baseDocumentId: view.mathDocument?.document?.id ?? null }).catch(() => {})}>
                {words.removeFromWorking}
              </Button>
            </div>
          </li>
        );
      })}
    </ol>
  );
}

// The view pane's scroll position: saved a moment after the learner stops
// scrolling, restored once the content is tall enough to hold it.
function useSavedScroll(controller, view, topic, itemId, ready) {
  const box = useRef(null);
  const pending = useRef(itemState(view, topic, itemId).scrollTop || 0);
  const timer = useRef(0);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element || !ready) return undefined;
    const restore = () => {
      if (!pending.current) return;
      if (element.scrollHeight - element.clientHeight >= pending.current) {
        element.scrollTop = pending.current;
        pending.current = 0;
      }
    };
    restore();
    if (!globalThis.ResizeObserver) return undefined;
    const observer = new ResizeObserver(restore);
    observer.observe(element);
    if (element.firstElementChild) observer.observe(element.firstElementChild);
    return () => observer.disconnect();
  }, [ready]);
  useEffect(() => () => clearTimeout(timer.current), []);
  const onScroll = () => {
    const element = box.current;
    if (!element || pending.current) return;
    clearTimeout(timer.current);
    timer.current = setTimeout(() => editItemState(controller, view, topic, itemId, { scrollTop: Math.round(element.scrollTop) }), 150);
  };
  const interrupt = () => {
    pending.current = 0;
  };
  return { ref: box, onScroll, onWheel: interrupt, onPointerDown: interrupt, onKeyDown: interrupt };
}

export function TopicWorkspace({ controller, view, topic, item, onAsk = () => {}, onReview = () => {}, itemBar = null }) {
  const words = WORDS[topic];
  const spec = TOPICS[topic];
  const detail = useDetail(controller, view.notebook.id, item);
  const saved = itemState(view, topic, item.itemId);
  const [lens, setLens] = useState(saved.lens || null);
  const [alert, setAlert] = useState(null);
  const [running, setRunning] = useState(0);
  const [selection, setSelection] = useState(saved.selection || null);
  const turn = useRef(0);
  const requests = useRef(new Set());
  const kept = useWorkingSteps(controller, view);
  const steps = stepsOfItem(kept.map((entry) => entry.answer), spec.relation, item.itemId);
  const documentId = view.mathDocument?.document?.id ?? null;
  const scroll = useSavedScroll(controller, view, topic, item.itemId, Boolean(detail.answer));

  // A new version: runs of the earlier one are cancelled and ignored.
  useEffect(() => {
    turn.current += 1;
    return () => {
      for (const requestId of requests.current) controller.read("cancel_math_operation", { notebookId: view.notebook.id, requestId }).catch(() => {});
      requests.current.clear();
      setRunning(0);
    };
  }, [item.versionId]);

  const run = useCallback(
    async (operation, args = {}) => {
      const mine = turn.current;
      const requestId = globalThis.crypto.randomUUID();
      requests.current.add(requestId);
      setRunning((n) => n + 1);
      setAlert(null);
      try {
        const answer = await controller.read("run_math_operation", { notebookId: view.notebook.id, requestId, profile: spec.profile, item: refOf(item), operation, ...args });
        return mine === turn.current ? answer : null;
      } catch (failure) {
        if (mine === turn.current && failure?.code !== "canceled" && failure?.code !== "cancelled") setAlert(errorText(failure));
        return null;
      } finally {
        requests.current.delete(requestId);
        if (mine === turn.current) setRunning((n) => Math.max(0, n - 1));
      }
    },
    [controller, view.notebook.id, item.versionId],
  );

  const cancel = () => {
    for (const requestId of requests.current) controller.read("cancel_math_operation", { notebookId: view.notebook.id, requestId }).catch(() => {});
  };

  const chooseLens = (name) => {
    setLens(name);
    editItemState(controller, view, topic, item.itemId, { lens: name });
  };

  const keep = async (answer) => {
    try {
      await controller.mutate("append_working_step", keptRun(answer.arguments, documentId));
      chooseLens("working");
    } catch (failure) {
      setAlert(errorText(failure));
    }
  };

  const ask = (answer, text, resultPath = "", chosen = null) =>
    onAsk({
      kind: spec.selection,
      text,
      record: { kind: spec.selection, itemRef: refOf(item), contextId: detail.answer?.context?.id ?? null, selection: answer ? operationSelection(answer.arguments, resultPath) : chosen ?? selection },
    });

  const select = (next) => {
    setSelection(next);
    editItemState(controller, view, topic, item.itemId, { selection: next });
  };

  if (detail.loading) {
    return (
      <div className="nb-document tp-workspace">
        {itemBar}
        <p className="nb-muted" role="status">
          {words.opening}
        </p>
      </div>
    );
  }
  const answer = detail.answer;
  if (detail.error || !answer?.specification) {
    return (
      <div className="nb-document tp-workspace">
        {itemBar}
        <p className="nb-draft-error" role="alert">
          {detail.error ? errorText(detail.error) : answer?.capability?.diagnostic ? errorText(answer.capability.diagnostic) : words[UNREADABLE[topic]]}
        </p>
      </div>
    );
  }
  // Data items name their capabilities in the plural.
  const capability = answer.capability || answer.capabilities;
  const views = (capability?.availableViews || []).filter((name) => words.views[name]);
  const shownLens = views.includes(lens) ? lens : views[0];
  const Screen = SCREENS[topic];
  const diagnostic = capability?.diagnostic;
  const api = {
    controller,
    view,
    item,
    detail: answer,
    lens: shownLens,
    state: saved,
    edit: (patch) => editItemState(controller, view, topic, item.itemId, patch),
    run,
    keep,
    ask,
    select,
    selection,
    setLens: chooseLens,
    setAlert,
    review: onReview,
  };
  return (
    <div className="nb-document tp-workspace" data-topic={topic}>
      {itemBar}
      <header className="tp-head">
        <h3>{answer.specification.name || words.untitled}</h3>
        {/* A data investigation is named, not written as mathematics. */}
        {topic !== "data" && answer.notation && answer.notation !== `\\text{${answer.specification.name}}` ? <MathText latex={formLatex(answer.notation)} display /> : null}
        {diagnostic ? <p className="nb-muted">{errorText(diagnostic)}</p> : null}
      </header>
      <div role="tablist" aria-label={words.viewsLabel} className="nb-tabs">
        {views.map((name) => (
          <button key={name} type="button" role="tab" aria-selected={shownLens === name} className="nb-tab" onClick={() => chooseLens(name)}>
            {words.views[name]}
          </button>
        ))}
      </div>
      {alert ? (
        <p className="nb-draft-error" role="alert">
          {alert}
        </p>
      ) : null}
      {running ? (
        <div className="nb-row" role="status">
          <span className="nb-muted">{words.working}</span>
          <Button size="sm" variant="ghost" onClick={cancel}>
            {words.cancel}
          </Button>
        </div>
      ) : null}
      <div className="tp-body" data-testid="topic-scroll" {...scroll}>
        <div className="tp-main" data-testid="topic-main">
          {shownLens === "working" ? (
            <KeptSteps controller={controller} view={view} topic={topic} item={item} steps={steps} words={words} detail={answer} onAsk={onAsk} />
          ) : shownLens === "connections" ? (
            <Connections controller={controller} view={view} detail={answer} words={words} />
          ) : (
            <Screen key={item.versionId} api={api} />
          )}
        </div>
        <aside className="tp-side" aria-label={words.contextTitle}>
          <Values key={item.versionId} controller={controller} view={view} topic={topic} detail={answer} item={item} words={words} onSelect={select} />
          <Sources controller={controller} detail={answer} words={words} />
          <div className="tp-actions">
            <Button size="sm" variant="outline" onClick={() => onReview({ replaceItem: refOf(item), detail: answer })}>
              {words.reviewMeaning}
            </Button>
            <Button size="sm" variant="outline" onClick={() => controller.mutate(spec.branch, { baseDocumentId: documentId, item: refOf(item) }).catch((f) => setAlert(errorText(f)))}>
              {words.branch}
            </Button>
            <Button size="sm" variant="ghost" onClick={() => controller.mutate("remove_math_item", { item: refOf(item), baseDocumentId: documentId }).catch((f) => setAlert(errorText(f)))}>
              {words.remove}
            </Button>
            <Button size="sm" variant="ghost" onClick={() => ask(null, answer.specification.name || words.untitled)}>
              {words.askSelection}
            </Button>
          </div>
        </aside>
      </div>
    </div>
  );
}

// What the investigation shares with the rest of the document.
function Connections({ controller, view, detail, words }) {
  const scope = detail?.context?.scalarScope;
  const group = scope ? (view.mathDocument?.connected?.groups || []).find((g) => g.ref?.scopeId === scope.scopeId) : null;
  return (
    <section className="tp-card">
      {group ? (
        <>
          <p>{words.linkedTo(group.title || words.untitled)}</p>
          <Button size="sm" variant="outline" onClick={() => openGroup(controller, detail)}>
            {words.openShared}
          </Button>
        </>
      ) : (
        <p className="nb-muted">{words.noConnections}</p>
      )}
    </section>
  );
}
