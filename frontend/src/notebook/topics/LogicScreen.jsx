// The screen of a saved argument: its header and status, the proof in its
// nested scopes with each line's check, the line editor (rule, citations,
// subproofs, rule arguments), opening scopes, truth tables, finite
// interpretations with the countermodel search, and the argument editor that
// makes new versions. Every control is a button, field or list, so the whole
// proof can be written with the keyboard.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { words as allWords } from "../../use-color-mode.js";
import { Dialog } from "../Dialog.jsx";
import {
  argumentTuples,
  citationChoices,
  citationKey,
  emptyDraft,
  formulaLatex,
  itemFormula,
  lineAction,
  lineChecks,
  lineOutcome,
  modelFields,
  modelRecord,
  namesOf,
  objectName,
  proofRows,
  proofStatus,
  proposeSignature,
  subproofChoices,
  truthRows,
  displayLatex,
} from "./logic.js";
import "./topics.css";
import "./logic.css";

const w = allWords.logicWorkspaceWords;
const TABLE_PAGE = 16;
const newId = () => globalThis.crypto?.randomUUID?.() ?? `l${Date.now().toString(36)}${Math.random().toString(36).slice(2)}`;

// A formula item as typeset mathematics: its meaning when it has one, else
// the text it was written as.
function Formula({ item, names, display = false }) {
  const formula = itemFormula(item);
  if (formula) return <MathText latex={formulaLatex(formula, names)} display={display} />;
  return <span className="lg-text">{item?.authoredText ?? ""}</span>;
}

const plainOf = (item) => item?.authoredText ?? "";
const ruleName = (id) => w.rules[id] ?? w.otherRule;

// The version of the proof the stage lists now.
function currentRef(view, proofId) {
  const summary = (view.mathDocument?.logic?.proofs || []).find((p) => p.proofId === proofId);
  return summary ? { proofId, versionId: summary.versionId } : null;
}

export function LogicScreen({ controller, view, proof, itemBar = null, onAsk = () => {} }) {
  const proofId = proof.proofId;
  const versionId = proof.versionId;
  const documentId = view.mathDocument?.document?.id ?? null;
  const [record, setRecord] = useState(null);
  const [readError, setReadError] = useState(null);
  const [alert, setAlert] = useState(null);
  const [lens, setLens] = useState(null);
  const [running, setRunning] = useState(null); // { requestId, kind }
  const [results, setResults] = useState({}); // kind -> { versionId, answer }
  const [draft, setDraft] = useState(null);
  const [aside, setAside] = useState(null);
  const [opening, setOpening] = useState(false);
  const [earlier, setEarlier] = useState(null); // premises of the version before an argument edit
  const [selectedLine, setSelectedLine] = useState(null);
  const conclusionRef = useRef(null);
  const live = useRef(true);
  // The operation being run, as a promise that settles when it has answered.
  const inFlight = useRef(null);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  useEffect(() => {
    let current = true;
    setReadError(null);
    controller.read("read_logic_proof", { notebookId: view.notebook.id, proofRef: { proofId, versionId } }).then(
      (answer) => {
        if (!current) return;
        setRecord(answer);
        const saved = answer?.viewState?.proofs?.[proofId] || {};
        setLens((old) => old ?? saved.lens ?? "meaning");
        setDraft((old) => {
          const blocks = proofRows(answer).blocks;
          if (old && blocks.has(old.blockId)) return old;
          const kept = saved.draft?.line;
          if (kept && blocks.has(kept.blockId)) return kept;
          return emptyDraft(answer.proof.root.id, old?.rule ?? "");
        });
        setAside((old) => old ?? saved.draft?.aside ?? null);
      },
      (failure) => current && setReadError(failure),
    );
    return () => {
      current = false;
    };
  }, [controller, view.notebook.id, proofId, versionId]);

  if (readError) {
    return (
      <div className="nb-document tp-workspace lg-workspace">
        {itemBar}
        <p className="nb-draft-error" role="alert">
          {errorText(readError)}
        </p>
      </div>
    );
  }
  if (!record || record.proof?.proofId !== proofId || !draft) {
    return (
      <div className="nb-document tp-workspace lg-workspace">
        {itemBar}
        <p className="nb-muted" role="status">
          {w.opening}
        </p>
      </div>
    );
  }

  const names = namesOf(record);
  const shape = proofRows(record);
  const items = new Map((record.items || []).map((i) => [i.id, i]));
  const premises = (record.proof.premises || []).map((ref) => items.get(ref.versionId) ?? null);
  const goal = record.proof.goal ? items.get(record.proof.goal.versionId) ?? null : null;
  const rules = record.definitions?.rules || [];
  const check = record.check && (record.check.proof?.versionId ?? versionId) === versionId ? record.check : null;
  const checks = lineChecks(check);
  const status = proofStatus(check, record.dependenciesCurrent !== false);
  const ref = { proofId, versionId };

  const saveView = (patch) => controller.editView("logic", proofId, patch);
  const keepDraft = (line, kept = aside) => saveView({ draft: { line, aside: kept }, blockId: line.blockId });
  const changeDraft = (patch) => {
    const next = { ...draft, ...patch };
    setDraft(next);
    keepDraft(next);
  };
  const chooseLens = (name) => {
    setLens(name);
    saveView({ lens: name });
  };

  // One edit of the proof; answers the version it made, or null.
  const edit = async (action) => {
    setAlert(null);
    try {
      const answer = await controller.mutate("edit_logic_proof", { baseDocumentId: documentId, proofRef: ref, action });
      const made = (answer?.changes?.mathDocument?.logic?.proofs || []).find((p) => p.proofId === proofId);
      return made ? { proofId, versionId: made.versionId } : currentRef(controller.view(), proofId);
    } catch (failure) {
      if (live.current) setAlert(failure);
      return null;
    }
  };

  // Checks and operations: one at a time; a result is kept with the version
  // it answers and shown only while that version is the current one. A check
  // asked for while another operation runs (a goal chosen while the check
  // of the last edit is still out) waits for it, so that the version the
  // learner made last is the one checked; other operations are not started.
  const operate = async (kind, args, madeRef = ref) => {
    if (inFlight.current && kind !== "check") return null;
    while (inFlight.current) await inFlight.current;
    if (!live.current) return null;
    const requestId = newId();
    let finish = () => {};
    inFlight.current = new Promise((resolve) => {
      finish = resolve;
    });
    setRunning({ requestId, kind });
    setAlert(null);
    try {
      const answer =
        kind === "check"
          ? await controller.read("check_logic_proof", { notebookId: view.notebook.id, proofRef: madeRef, requestId, commandId: newId(), operation: { id: "check_proof", version: 1 } })
          : await controller.read("run_math_operation", { notebookId: view.notebook.id, proofRef: madeRef, requestId, commandId: newId(), operation: { id: kind, version: 1 }, ...args });
      if (!live.current) return null;
      setResults((old) => ({ ...old, [kind]: { versionId: madeRef.versionId, answer } }));
      if (kind === "check" && madeRef.versionId === versionId) setRecord((old) => (old ? { ...old, check: answer?.check ?? old.check } : old));
      return answer;
    } catch (failure) {
      if (live.current) setAlert(failure);
      return null;
    } finally {
      inFlight.current = null;
      finish();
      if (live.current) setRunning(null);
    }
  };
  const cancel = () => {
    if (running) controller.read("cancel_math_operation", { notebookId: view.notebook.id, requestId: running.requestId }).catch(() => {});
  };
  const resultOf = (kind) => (results[kind]?.versionId === versionId ? results[kind].answer : null);
  const checkResult = resultOf("check");
  const shownCheck = checkResult?.check ?? check;
  const shownChecks = checkResult ? lineChecks(checkResult.check ?? checkResult) : checks;
  const shownStatus = checkResult ? proofStatus(checkResult.check ?? { result: checkResult.result }, record.dependenciesCurrent !== false) : status;

  const submitLine = async () => {
    const made = lineAction(draft, rules);
    if (made.error) {
      setAlert({ message: made.error === "occurrences" ? w.badPaths : w.unsupported });
      return;
    }
    const next = await edit(made.action);
    if (!next) return;
    const reset = emptyDraft(draft.blockId, draft.rule);
    setDraft(reset);
    keepDraft(reset);
    await operate("check", {}, next);
    conclusionRef.current?.focus?.();
  };

  const reviseLine = (line) => {
    const step = line.step;
    const args = step?.logic?.arguments || {};
    const next = {
      blockId: line.blockId,
      conclusion: plainOf(line.item),
      rule: step?.rule?.id ?? "",
      citations: step?.logic?.citations || [],
      subproofs: step?.logic?.subproofs || [],
      term: typeof args.term === "string" ? args.term : args.term?.invalidTerm ?? (args.term ? JSON.stringify(args.term) : ""),
      parameterId: args.parameterId ?? "",
      direction: args.direction === "reverse" ? "reverse" : "forward",
      occurrences: Array.isArray(args.occurrences) ? args.occurrences.map((p) => p.join(".")).join("; ") : "",
      revising: line.stepId,
    };
    setDraft(next);
    keepDraft(next);
    conclusionRef.current?.focus?.();
  };

  const moveEntry = async (blockId, entryId, delta) => {
    const block = shape.blocks.get(blockId);
    const order = [...(block?.entryIds || [])];
    const at = order.indexOf(entryId);
    const to = at + delta;
    if (at < 0 || to < 0 || to >= order.length) return;
    [order[at], order[to]] = [order[to], order[at]];
    await edit({ kind: "reorderBlock", blockId, order });
  };

  const chooseGoalLine = async (stepId) => {
    const next = await edit({ kind: "chooseGoal", stepId });
    if (next) await operate("check", {}, next);
  };

  const header = (
    <section className="tp-card lg-header" aria-label={w.argument}>
      <div className="nb-row lg-title">
        <span className="small-label">{w.argument}</span>
        <strong>{record.proof.title}</strong>
        <span className={`lg-status lg-status-${shownStatus}`} role="status">
          {w.status[shownStatus]}
        </span>
        <Button size="sm" variant="ghost" onClick={() => onAsk({ kind: "logicProof", text: record.proof.title ?? "", record: { kind: "logicProof", proofRef: ref } })}>
          {w.askArgument}
        </Button>
      </div>
      <p className="nb-muted">{w.setting}</p>
      {premises.length ? (
        <>
          <div className="small-label">{w.rootPremises}</div>
          <ol className="lg-premises">
            {premises.map((item, i) => (
              <li key={i}>
                <Formula item={item} names={names} />
              </li>
            ))}
          </ol>
        </>
      ) : (
        <p className="nb-muted">{w.theorem}</p>
      )}
      <div className="lg-goal">
        {goal ? (
          <>
            <MathText latex="\vdash" /> <Formula item={goal} names={names} />
          </>
        ) : (
          <span className="nb-muted">{w.chooseGoal}</span>
        )}
      </div>
      {(shownCheck?.result ?? checkResult?.result)?.contradictoryPremises ? <p className="nb-muted">{w.contradictory}</p> : null}
    </section>
  );

  const operationBar = (
    <div className="nb-row lg-operations">
      <Button size="sm" disabled={Boolean(running)} onClick={() => operate("check", {})}>
        {w.check}
      </Button>
      {!running && checkResult && !shape.lines.size ? (
        <span className="nb-muted" role="status">
          {w.nothingToCheck}
        </span>
      ) : null}
      {running ? (
        <>
          <span className="nb-muted" role="status">
            {w.checking}
          </span>
          <Button size="sm" variant="outline" onClick={cancel}>
            {w.cancel}
          </Button>
        </>
      ) : null}
    </div>
  );

  return (
    <div className="nb-document tp-workspace lg-workspace">
      {itemBar}
      {header}
      {alert ? (
        <p className="nb-draft-error" role="alert">
          {errorText(alert)}
        </p>
      ) : null}
      <div role="tablist" aria-label={w.viewsLabel} className="nb-tabs">
        {["meaning", "truth", "models", "working"].map((name) => (
          <button key={name} type="button" role="tab" aria-selected={lens === name} className="nb-tab" onClick={() => chooseLens(name)}>
            {w.views[name]}
          </button>
        ))}
      </div>
      {operationBar}
      <div className="tp-body">
        {lens === "truth" ? (
          <TruthTable answer={resultOf("truth_table")} running={running} onBuild={() => operate("truth_table", {})} />
        ) : lens === "models" ? (
          <Interpretations
            controller={controller}
            view={view}
            record={record}
            names={names}
            running={running}
            search={resultOf("find_countermodel")}
            evaluation={resultOf("evaluate_model")}
            onSearch={() => operate("find_countermodel", {})}
            onEvaluate={(interpretation) => operate("evaluate_model", { interpretation })}
            onAttach={(modelRef) => edit({ kind: "attachModel", modelRef })}
            setAlert={setAlert}
          />
        ) : lens === "working" ? (
          <ArgumentEditor
            controller={controller}
            view={view}
            record={record}
            premises={premises}
            goal={goal}
            names={names}
            earlier={earlier}
            onSave={async (action) => {
              const before = (record.proof.premises || []).map((r, i) => ({ ref: r, item: premises[i] }));
              const next = await edit(action);
              if (next) setEarlier(before);
            }}
            onRebase={async (mapping) => {
              const next = await edit({ kind: "rebase", premiseMapping: mapping });
              if (next) {
                setEarlier(null);
                await operate("check", {}, next);
              }
            }}
            onRemove={async () => {
              try {
                // This argument's view state goes first: once the argument is
                // removed, the service refuses it.
                await controller.flushPending?.();
                await controller.mutate("remove_logic_proof", { baseDocumentId: controller.view()?.mathDocument?.document?.id ?? documentId, proofRef: currentRef(controller.view(), proofId) ?? ref });
              } catch (failure) {
                if (live.current) setAlert(failure);
              }
            }}
          />
        ) : (
          <>
            <section className="tp-main lg-proof" aria-label={w.panes.proof}>
              <div className="small-label">{w.panes.proof}</div>
              <ProofTree
                shape={shape}
                record={record}
                names={names}
                checks={shownChecks}
                goalStepId={record.proof.goalStepId}
                draftBlockId={draft.blockId}
                selectedLine={selectedLine}
                onSelect={setSelectedLine}
                onRevise={reviseLine}
                onAsk={(line) => onAsk({ kind: "logicStep", text: plainOf(line.item), record: { kind: "logicStep", proofRef: ref, stepId: line.stepId } })}
                onMove={moveEntry}
                onRemoveLine={(line) => edit({ kind: "removeLine", blockId: line.blockId, entryId: line.stepId })}
                onGoal={chooseGoalLine}
                onScope={(blockId) => changeDraft({ ...emptyDraft(blockId, draft.rule) })}
                onLeave={(block) => changeDraft({ ...emptyDraft(block.parentId, draft.rule) })}
                onRemoveScope={(block) => edit({ kind: "removeBlock", blockId: block.parentId, entryId: block.id })}
              />
            </section>
            <section className="tp-side lg-editor" aria-label={w.panes.editor}>
              <LineEditor
                draft={draft}
                rules={rules}
                record={record}
                shape={shape}
                names={names}
                busy={Boolean(running)}
                conclusionRef={conclusionRef}
                onChange={changeDraft}
                onSubmit={submitLine}
                aside={aside}
                onAside={() => {
                  setAside(draft);
                  const reset = emptyDraft(draft.blockId, draft.rule);
                  setDraft(reset);
                  keepDraft(reset, draft);
                }}
                onResume={() => {
                  setDraft(aside);
                  setAside(null);
                  keepDraft(aside, null);
                }}
                onOpen={() => setOpening(true)}
              />
            </section>
          </>
        )}
      </div>
      {opening ? (
        <OpenScope
          onClose={() => setOpening(false)}
          onOpen={async (action) => {
            const parent = draft.blockId;
            const next = await edit({ ...action, blockId: parent });
            if (!next) return false;
            // The new scope, read again, is where the next line goes.
            try {
              const answer = await controller.read("read_logic_proof", { notebookId: view.notebook.id, proofRef: next });
              const blocks = proofRows(answer).blocks;
              const parentBlock = blocks.get(parent);
              const newest = [...(parentBlock?.entryIds || [])].reverse().find((id) => blocks.has(id) && blocks.get(id).parentId === parent);
              if (newest) {
                const moved = emptyDraft(newest, draft.rule);
                setDraft(moved);
                keepDraft(moved);
              }
            } catch {
              // The scope is open; the draft stays where it was.
            }
            setOpening(false);
            return true;
          }}
        />
      ) : null}
    </div>
  );
}

function citationText(citation, shape, record) {
  if (citation?.kind === "premise") {
    const at = (record.proof.premises || []).findIndex((r) => r.versionId === citation.itemRef?.versionId);
    return w.premiseN(at + 1);
  }
  if (citation?.kind === "assumption") return w.assumptionOf;
  if (citation?.kind === "step") {
    const line = shape.lines.get(citation.stepId);
    return line ? w.lineN(line.number) : w.lineN("?");
  }
  return "";
}

function ProofTree({ shape, record, names, checks, goalStepId, draftBlockId, selectedLine, onSelect, onRevise, onAsk, onMove, onRemoveLine, onGoal, onScope, onLeave, onRemoveScope }) {
  return (
    <ol className="lg-tree">
      <li className="lg-scope-row" style={{ "--depth": 0 }}>
        <button type="button" className={`nb-link lg-scope-name${draftBlockId === [...shape.blocks.values()].find((b) => b.kind === "root")?.id ? " lg-here" : ""}`} onClick={() => onScope([...shape.blocks.values()].find((b) => b.kind === "root").id)}>
          {w.scopes.root}
        </button>
      </li>
      {shape.rows.map((row, i) => {
        if (row.type === "empty") {
          return (
            <li key={`e${i}`} className="lg-empty" style={{ "--depth": row.depth }}>
              <span className="nb-muted">{w.emptyScope}</span>
            </li>
          );
        }
        if (row.type === "scope") {
          const block = row.block;
          const parent = shape.blocks.get(block.parentId);
          const at = parent ? parent.entryIds.indexOf(block.id) : -1;
          return (
            <li key={block.id} className="lg-scope-row" style={{ "--depth": block.depth + 1 }}>
              <div className="nb-row">
                <button type="button" className={`nb-link lg-scope-name${draftBlockId === block.id ? " lg-here" : ""}`} aria-pressed={draftBlockId === block.id} onClick={() => onScope(block.id)}>
                  {w.scopes[block.kind]}
                  {block.parameter ? w.localObject(block.parameter.displayName) : ""}
                </button>
                {block.assumption ? <Formula item={block.assumption} names={names} /> : null}
              </div>
              <div className="nb-row lg-actions">
                <Button size="sm" variant="ghost" disabled={at <= 0} onClick={() => onMove(block.parentId, block.id, -1)}>
                  {w.moveScopeEarlier}
                </Button>
                <Button size="sm" variant="ghost" disabled={at < 0 || at >= parent.entryIds.length - 1} onClick={() => onMove(block.parentId, block.id, 1)}>
                  {w.moveScopeLater}
                </Button>
                {draftBlockId === block.id ? (
                  <Button size="sm" variant="ghost" onClick={() => onLeave(block)}>
                    {w.leaveScope}
                  </Button>
                ) : null}
                <Button size="sm" variant="ghost" onClick={() => onRemoveScope(block)}>
                  {w.removeScope}
                </Button>
              </div>
            </li>
          );
        }
        const line = row.line;
        const lineCheck = checks.get(line.stepId);
        const outcome = lineOutcome(lineCheck);
        const isGoal = goalStepId === line.stepId;
        const atRoot = shape.blocks.get(line.blockId)?.kind === "root";
        const open = selectedLine === line.stepId;
        const citations = line.step?.logic?.citations || [];
        const subproofs = line.step?.logic?.subproofs || [];
        return (
          <li key={line.stepId} className={`lg-line lg-outcome-${outcome}`} style={{ "--depth": line.depth }} data-testid="proof-line">
            <div className="lg-line-main">
              <button type="button" className="nb-link lg-number" aria-expanded={open} aria-label={w.inspect(line.number, plainOf(line.item))} onClick={() => onSelect(open ? null : line.stepId)}>
                {line.number}
              </button>
              <span className="lg-formula">
                <Formula item={line.item} names={names} />
              </span>
              <span className="lg-rule">{line.step?.rule?.id ? ruleName(line.step.rule.id) : w.unfinishedRule}</span>
              {citations.length || subproofs.length ? (
                <span className="nb-muted lg-cites">
                  {w.cites} {[...citations.map((c) => citationText(c, shape, record)), ...subproofs.map((sp) => w.scopeEnding(shape.lines.get(sp.conclusionStepId)?.number ?? "?"))].join(", ")}
                </span>
              ) : null}
              <span className="lg-outcome">{w.outcomes[outcome]}</span>
              {isGoal ? <span className="lg-goal-mark">{w.selectedGoal}</span> : null}
            </div>
            {lineCheck?.diagnostic && outcome === "review" ? <p className="lg-diagnostic">{errorText(lineCheck.diagnostic)}</p> : null}
            <div className="nb-row lg-actions">
              <Button size="sm" variant="ghost" onClick={() => onRevise(line)}>
                {w.edit}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => onAsk(line)}>
                {w.askLine}
              </Button>
              <Button size="sm" variant="ghost" disabled={line.index <= 0} onClick={() => onMove(line.blockId, line.stepId, -1)}>
                {w.moveEarlier}
              </Button>
              <Button size="sm" variant="ghost" disabled={line.index >= line.count - 1} onClick={() => onMove(line.blockId, line.stepId, 1)}>
                {w.moveLater}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => onRemoveLine(line)}>
                {w.removeLine}
              </Button>
              {atRoot && !isGoal ? (
                <Button size="sm" variant="ghost" onClick={() => onGoal(line.stepId)}>
                  {w.checkAsGoal}
                </Button>
              ) : null}
            </div>
            {open ? (
              <div className="lg-details">
                <p>{lineCheck && outcome === "checked" ? w.ruleChecked : w.noLineCheck}</p>
                <p>
                  {w.openAssumptions}{" "}
                  {lineCheck && outcome === "checked" ? (
                    (lineCheck.openAssumptions || []).length ? (
                      (lineCheck.openAssumptions || []).map((id) => {
                        const block = shape.blocks.get(id);
                        return block?.assumption ? (
                          <span key={id} className="lg-open">
                            <Formula item={block.assumption} names={names} />
                          </span>
                        ) : (
                          <span key={id} className="lg-open">
                            {w.scopes[block?.kind] ?? w.scopes.assumption}
                          </span>
                        );
                      })
                    ) : (
                      <span className="nb-muted">{w.noneRecorded}</span>
                    )
                  ) : (
                    <span className="nb-muted">{w.noneRecorded}</span>
                  )}
                </p>
              </div>
            ) : null}
          </li>
        );
      })}
    </ol>
  );
}

// A citation choice as a list box shows it: what it is, then its formula as
// written (a list box holds no typeset mathematics).
function choiceLabel(choice) {
  const head = choice.kind === "premise" ? w.premiseN(choice.index) : choice.kind === "assumption" ? w.assumptionOf : w.lineN(choice.number);
  return `${head}: ${plainOf(choice.item)}`;
}

function LineEditor({ draft, rules, record, shape, names, busy, conclusionRef, onChange, onSubmit, aside, onAside, onResume, onOpen }) {
  const rule = rules.find((r) => r.id === draft.rule) || null;
  const unavailable = draft.rule && !rule;
  const required = new Set(rule?.arguments?.required || []);
  const block = shape.blocks.get(draft.blockId);
  const cites = citationChoices(record, shape, draft.blockId, draft.revising);
  const subs = subproofChoices(shape, draft.blockId);
  const citationCount = rule?.citations ?? 0;
  const subproofCount = rule?.subproofs ?? 0;
  const chosenSubproof = (draft.subproofs || []).map((sp) => shape.blocks.get(sp?.blockId)).find((b) => b?.parameter) || null;
  const identity = draft.rule === "equality_substitute";
  const scopeName = w.scopes[block?.kind ?? "root"];
  const slot = (list, i, value) => {
    const next = [...list];
    next[i] = value;
    return next;
  };
  return (
    <div className="lg-line-editor">
      <div className="small-label">{draft.revising ? w.reviseLine : w.addLine}</div>
      <p className="nb-muted lg-scope-note">
        {w.scopeOf(scopeName)}
        {block?.parameter ? w.localObject(block.parameter.displayName) : ""}
      </p>
      <form
        className="tp-grid lg-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (!busy) onSubmit();
        }}
      >
        <label className="nb-field-label">
          <span>{w.conclusion}</span>
          <input ref={conclusionRef} aria-label={w.conclusionLabel} value={draft.conclusion} spellCheck={false} autoComplete="off" onChange={(event) => onChange({ conclusion: event.target.value })} />
        </label>
        <label className="nb-field-label">
          <span>{w.rule}</span>
          <select aria-label={w.ruleLabel} value={rule ? draft.rule : ""} onChange={(event) => onChange({ rule: event.target.value })}>
            <option value="">{w.chooseRule}</option>
            {rules.map((r) => (
              <option key={r.id} value={r.id}>
                {ruleName(r.id)}
              </option>
            ))}
          </select>
        </label>
        {unavailable ? (
          <p className="nb-muted">
            {w.unavailableRule} {ruleName(draft.rule)}
          </p>
        ) : null}
        {Array.from({ length: citationCount }, (_, i) => (
          <label key={`c${i}`} className="nb-field-label">
            <span>{w.citation(i + 1)}</span>
            <select
              aria-label={w.citation(i + 1)}
              value={citationKey(draft.citations?.[i])}
              onChange={(event) => onChange({ citations: slot(draft.citations || [], i, cites.find((c) => c.key === event.target.value)?.citation ?? null) })}
            >
              <option value="">{w.chooseCitation}</option>
              {cites.map((c) => (
                <option key={c.key} value={c.key}>
                  {choiceLabel(c)}
                </option>
              ))}
            </select>
          </label>
        ))}
        {Array.from({ length: subproofCount }, (_, i) => (
          <label key={`s${i}`} className="nb-field-label">
            <span>{w.subproof(i + 1)}</span>
            <select
              aria-label={w.subproof(i + 1)}
              value={draft.subproofs?.[i] ? `${draft.subproofs[i].blockId}:${draft.subproofs[i].conclusionStepId}` : ""}
              onChange={(event) => onChange({ subproofs: slot(draft.subproofs || [], i, subs.find((c) => c.key === event.target.value)?.subproof ?? null) })}
            >
              <option value="">{w.chooseSubproof}</option>
              {subs.map((c) => (
                <option key={c.key} value={c.key}>
                  {`${w.scopes[c.block.kind]}${c.block.parameter ? w.localObject(c.block.parameter.displayName) : ""} · ${w.lineN(c.line?.number ?? "?")}: ${plainOf(c.line?.item)}`}
                </option>
              ))}
            </select>
          </label>
        ))}
        {required.has("term") ? (
          <label className="nb-field-label">
            <span>{w.term}</span>
            <input aria-label={w.termLabel} value={draft.term} spellCheck={false} autoComplete="off" onChange={(event) => onChange({ term: event.target.value })} />
          </label>
        ) : null}
        {required.has("parameterId") ? (
          <label className="nb-field-label">
            <span>{w.discharged}</span>
            <select aria-label={w.dischargedLabel} value={draft.parameterId} onChange={(event) => onChange({ parameterId: event.target.value })}>
              <option value="">{w.chooseObject}</option>
              {[...shape.blocks.values()]
                .filter((b) => b.parameter && (b.parentId === draft.blockId || b.id === chosenSubproof?.id))
                .map((b) => (
                  <option key={b.id} value={b.parameter.id}>
                    {b.parameter.displayName}
                  </option>
                ))}
            </select>
          </label>
        ) : null}
        {required.has("direction") ? (
          <label className="nb-field-label">
            <span>{w.direction}</span>
            <select aria-label={w.direction} value={draft.direction} onChange={(event) => onChange({ direction: event.target.value })}>
              <option value="forward">{w.directions.forward}</option>
              <option value="reverse">{w.directions.reverse}</option>
            </select>
          </label>
        ) : null}
        {required.has("occurrences") ? (
          <label className="nb-field-label">
            <span>{identity ? w.identityPaths : w.termPaths}</span>
            <input aria-label={identity ? w.identityPaths : w.termPaths} aria-describedby="lg-paths-hint" value={draft.occurrences} spellCheck={false} autoComplete="off" onChange={(event) => onChange({ occurrences: event.target.value })} />
            <span id="lg-paths-hint" className="nb-muted">
              {w.pathsHint}
            </span>
          </label>
        ) : null}
        <p className="nb-muted">{w.conclusionHint}</p>
        <div className="nb-row">
          <Button type="submit" size="sm" disabled={busy || !draft.conclusion.trim()}>
            {draft.revising ? w.saveAndCheck : w.addAndCheck}
          </Button>
          {draft.revising ? (
            <Button type="button" size="sm" variant="outline" onClick={() => onChange({ ...emptyDraft(draft.blockId, draft.rule) })}>
              {w.stopRevising}
            </Button>
          ) : null}
          <Button type="button" size="sm" variant="outline" disabled={!draft.conclusion.trim()} onClick={onAside}>
            {w.keepAside}
          </Button>
          {aside ? (
            <Button type="button" size="sm" variant="ghost" onClick={onResume}>
              {w.resumeDraft}
            </Button>
          ) : null}
        </div>
      </form>
      <div className="nb-row">
        <Button size="sm" variant="outline" onClick={onOpen}>
          {w.openScope}
        </Button>
      </div>
    </div>
  );
}

function OpenScope({ onOpen, onClose }) {
  const [kind, setKind] = useState("assumption");
  const [name, setName] = useState("");
  const [assumed, setAssumed] = useState("");
  const [busy, setBusy] = useState(false);
  const needsName = kind !== "assumption";
  const needsFormula = kind !== "arbitrary";
  const ready = (!needsName || name.trim()) && (!needsFormula || assumed.trim());
  const submit = async () => {
    if (!ready || busy) return;
    setBusy(true);
    const action = { kind: "openBlock", blockKind: kind, ...(needsName ? { parameter: name.trim() } : {}), ...(needsFormula ? { assumption: assumed.trim() } : {}) };
    const done = await onOpen(action);
    if (!done) setBusy(false);
  };
  return (
    <Dialog
      title={w.openTitle}
      description={w.openNote}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            {w.cancel}
          </Button>
          <Button disabled={!ready || busy} onClick={submit}>
            {w.open}
          </Button>
        </>
      }
    >
      <form
        className="tp-grid"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <label className="nb-field-label">
          <span>{w.scopeKind}</span>
          <select aria-label={w.scopeKind} value={kind} onChange={(event) => setKind(event.target.value)}>
            {["assumption", "arbitrary", "existential"].map((k) => (
              <option key={k} value={k}>
                {w.scopeKinds[k]}
              </option>
            ))}
          </select>
        </label>
        {needsName ? (
          <label className="nb-field-label">
            <span>{w.freshName}</span>
            <input aria-label={w.freshName} value={name} spellCheck={false} autoComplete="off" onChange={(event) => setName(event.target.value)} />
          </label>
        ) : null}
        {needsFormula ? (
          <label className="nb-field-label">
            <span>{w.assumed}</span>
            <input aria-label={w.assumedLabel} value={assumed} spellCheck={false} autoComplete="off" onChange={(event) => setAssumed(event.target.value)} />
          </label>
        ) : null}
        <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
      </form>
    </Dialog>
  );
}

function TruthTable({ answer, running, onBuild }) {
  const [page, setPage] = useState(0);
  const table = answer?.result?.kind === "logicTruthTable" ? answer.result : null;
  const count = Number(table?.assignmentCount ?? 0);
  const pages = Math.max(1, Math.ceil(count / TABLE_PAGE));
  const shown = Math.min(page, pages - 1);
  const rows = table ? truthRows(table, shown * TABLE_PAGE, (shown + 1) * TABLE_PAGE) : [];
  const premiseSet = new Set(table?.premiseColumns || []);
  return (
    <section className="tp-main lg-truth" aria-label={w.views.truth}>
      <p className="nb-muted">{w.truthNote}</p>
      <div className="nb-row">
        <Button size="sm" disabled={Boolean(running)} onClick={onBuild}>
          {w.buildTable}
        </Button>
      </div>
      {answer && !table ? (
        <p className="nb-draft-error" role="alert">
          {errorText(answer.diagnostic ?? answer.result?.diagnostic ?? {})}
        </p>
      ) : null}
      {table ? (
        <>
          {table.outcome === "established" || table.outcome === "refuted" ? (
            <p className={`lg-verdict tp-outcome-${table.outcome}`} role="status">
              <strong>{table.outcome === "established" ? w.tableEstablished : w.tableRefuted}</strong>
            </p>
          ) : null}
          <p className="nb-muted">
            {w.assignments(count, table.satisfyingPremises)}
            {Number(table.satisfyingPremises) === 0 && (table.premiseColumns || []).length ? w.vacuous : ""}
          </p>
          <div className="lg-table-wrap">
            <table className="tp-table lg-table">
              <caption>{w.tableCaption}</caption>
              <thead>
                <tr>
                  <th scope="col">{w.row}</th>
                  {(table.columns || []).map((c, i) => (
                    <th key={i} scope="col" className={premiseSet.has(i) ? "lg-premise-col" : table.goalColumn === i ? "lg-goal-col" : ""}>
                      <MathText latex={displayLatex(c.label)} />
                      {premiseSet.has(i) ? <span className="lg-col-note">{w.premiseColumn}</span> : table.goalColumn === i ? <span className="lg-col-note">{w.goalColumn}</span> : null}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {rows.map((row) => (
                  <tr key={row.row} className={row.premises && row.goal === false ? "tp-selected" : ""}>
                    <th scope="row">{row.row}</th>
                    {row.values.map((v, i) => (
                      <td key={i}>{v ? w.valueTrue : w.valueFalse}</td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          {pages > 1 ? (
            <div className="nb-row lg-pages">
              <Button size="sm" variant="outline" disabled={shown <= 0} onClick={() => setPage(shown - 1)}>
                {w.previous}
              </Button>
              <span>
                {w.page} {shown + 1} {w.of} {pages}
              </span>
              <Button size="sm" variant="outline" disabled={shown >= pages - 1} onClick={() => setPage(shown + 1)}>
                {w.next}
              </Button>
            </div>
          ) : null}
        </>
      ) : null}
    </section>
  );
}

function Interpretations({ controller, view, record, names, running, search, evaluation, onSearch, onEvaluate, onAttach, setAlert }) {
  const signature = record.context?.signature || [];
  const [fields, setFields] = useState(() => modelFields(signature, null, 1));
  const [saved, setSaved] = useState(null); // { modelId, id }
  const [notice, setNotice] = useState(null);
  const [retained, setRetained] = useState([]);
  const [fault, setFault] = useState(null);
  const adopted = useRef(null);
  const found = search?.result?.kind === "logicSearch" ? search.result : null;

  useEffect(() => {
    let live = true;
    controller.read("list_logic_models", { notebookId: view.notebook.id }).then(
      (answer) => live && setRetained((answer?.items || []).filter((m) => m.contextVersionId === record.context?.id)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, record.context?.id, saved]);

  // A countermodel found opens in the editor, once per search.
  useEffect(() => {
    if (found?.model && adopted.current !== found) {
      adopted.current = found;
      setFields(modelFields(signature, found.model));
      setSaved(found.modelRef ? { modelId: found.modelRef.modelId, id: found.modelRef.versionId } : null);
    }
  }, [found, signature]);

  const set = (part, id, value) => {
    setFault(null);
    setNotice(null);
    setSaved(null);
    setFields((old) => ({ ...old, [part]: { ...old[part], [id]: value } }));
  };
  const size = Math.max(1, Math.min(16, Number(fields.size) || 1));
  const built = () => {
    const made = modelRecord(signature, fields);
    if (made.badTuples) setFault(w.badTuples(made.badTuples));
    else if (made.missing) setFault(w.incomplete(made.missing));
    else setFault(null);
    return made.interpretation ?? null;
  };
  const save = async () => {
    const interpretation = built();
    if (!interpretation) return null;
    try {
      const answer = await controller.read("save_logic_model", { notebookId: view.notebook.id, contextVersionId: record.context.id, interpretation, commandId: newId(), requestId: newId() });
      const kept = { modelId: answer.modelId, id: answer.id };
      setSaved(kept);
      setNotice(w.saved);
      return kept;
    } catch (failure) {
      setAlert(failure);
      return null;
    }
  };
  const evaluated = evaluation?.result?.kind === "logicModel" ? evaluation.result : null;
  const truthWord = (v) => (v ? w.trueWord : w.falseWord);
  const objects = Array.from({ length: size }, (_, i) => objectName(i));
  return (
    <section className="tp-main lg-models" aria-label={w.views.models}>
      <div className="nb-row">
        <Button size="sm" disabled={Boolean(running)} onClick={onSearch}>
          {w.findCountermodel}
        </Button>
        <span className="nb-muted">{w.searchBounds}</span>
      </div>
      {found ? (
        <div role="status" className="lg-search">
          {found.stopReason === "countermodel" ? (
            <p className="tp-outcome-refuted">
              <strong>{w.countermodelFound}</strong>
            </p>
          ) : found.stopReason === "no_countermodel_within_bounds" ? (
            <p>{w.noCountermodel((found.completedSizes || []).join(", "))}</p>
          ) : (
            <p>{w.searchStopped(w.stopReasons[found.stopReason] ?? w.stopReasons.other)}</p>
          )}
          <p className="nb-muted">{w.examined(Number(found.attemptedInterpretations ?? 0))}</p>
        </div>
      ) : null}
      {retained.length ? (
        <label className="nb-field-label">
          <span>{w.retained}</span>
          <select
            aria-label={w.retained}
            value=""
            onChange={async (event) => {
              const chosen = retained.find((m) => m.id === event.target.value);
              if (!chosen) return;
              try {
                const model = await controller.read("read_logic_model", { notebookId: view.notebook.id, versionId: chosen.id });
                setFields(modelFields(signature, model.interpretation));
                setSaved({ modelId: model.modelId, id: model.id });
              } catch (failure) {
                setAlert(failure);
              }
            }}
          >
            <option value="">{w.chooseRetained}</option>
            {retained.map((m, i) => (
              <option key={m.id} value={m.id}>
                {w.retainedN(i + 1)}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      <div className="tp-card lg-interpretation" aria-label={w.finite}>
        <div className="small-label">{w.interpretation}</div>
        <label className="nb-field-label tp-inline">
          <span>{w.domainSize}</span>
          <input
            aria-label={w.finiteSize}
            className="tp-short"
            type="number"
            min={1}
            max={16}
            value={fields.size}
            onChange={(event) => {
              setSaved(null);
              setFields((old) => ({ ...old, size: event.target.value }));
            }}
          />
        </label>
        <p className="nb-muted">
          {w.objects} {objects.join(", ")}
          {w.declare}
        </p>
        <ul className="tp-model lg-symbols">
          {signature.map((s) => {
            if (s.role === "constant" || s.role === "freeVariable") {
              const part = s.role === "constant" ? "constants" : "variables";
              return (
                <li key={s.id}>
                  <label className="nb-field-label tp-inline">
                    <span>{s.name}</span>
                    <select aria-label={w.objectOf(s.name)} value={String(fields[part][s.id] ?? "")} onChange={(event) => set(part, s.id, event.target.value === "" ? "" : Number(event.target.value))}>
                      <option value="">{w.notInterpreted}</option>
                      {objects.map((o, i) => (
                        <option key={o} value={i}>
                          {o}
                        </option>
                      ))}
                    </select>
                  </label>
                </li>
              );
            }
            if (s.role === "function") {
              const tuples = argumentTuples(s.arity, size);
              return (
                <li key={s.id}>
                  <div className="small-label">{s.name}</div>
                  <div className="lg-function">
                    {tuples.map((args, t) => (
                      <label key={t} className="nb-field-label tp-inline">
                        <span>{w.valueOf(s.name, args.map(objectName).join(", "))}</span>
                        <select
                          aria-label={w.valueOf(s.name, args.map(objectName).join(", "))}
                          value={String(fields.functions[s.id]?.[t] ?? "")}
                          onChange={(event) => {
                            const table = [...(fields.functions[s.id] || [])];
                            table[t] = event.target.value === "" ? "" : Number(event.target.value);
                            set("functions", s.id, table);
                          }}
                        >
                          <option value="">{w.notInterpreted}</option>
                          {objects.map((o, i) => (
                            <option key={o} value={i}>
                              {o}
                            </option>
                          ))}
                        </select>
                      </label>
                    ))}
                  </div>
                </li>
              );
            }
            if (s.arity === 0) {
              return (
                <li key={s.id}>
                  <label className="nb-field-label tp-inline">
                    <span>{s.name}</span>
                    <select aria-label={w.extensionOf(s.name)} value={fields.predicates[s.id] ?? ""} onChange={(event) => set("predicates", s.id, event.target.value)}>
                      <option value="">{w.notInterpreted}</option>
                      <option value="true">{w.truthValue.true}</option>
                      <option value="false">{w.truthValue.false}</option>
                    </select>
                  </label>
                </li>
              );
            }
            return (
              <li key={s.id}>
                <label className="nb-field-label">
                  <span>{s.name}</span>
                  <input
                    aria-label={w.extensionOf(s.name)}
                    placeholder={w.extensionHint(s.arity)}
                    disabled={Boolean(fields.empty[s.id])}
                    value={fields.predicates[s.id] ?? ""}
                    spellCheck={false}
                    onChange={(event) => set("predicates", s.id, event.target.value)}
                  />
                </label>
                <label className="tp-check">
                  <input type="checkbox" checked={Boolean(fields.empty[s.id])} onChange={(event) => set("empty", s.id, event.target.checked)} /> {w.emptyExtension(s.name)}
                </label>
              </li>
            );
          })}
        </ul>
        {fault ? (
          <p className="nb-draft-error" role="alert">
            {fault}
          </p>
        ) : null}
        <div className="nb-row">
          <Button
            size="sm"
            disabled={Boolean(running)}
            onClick={() => {
              const interpretation = built();
              if (interpretation) onEvaluate(interpretation);
            }}
          >
            {w.evaluate}
          </Button>
          <Button size="sm" variant="outline" onClick={save}>
            {w.save}
          </Button>
          <Button
            size="sm"
            variant="outline"
            onClick={async () => {
              const kept = saved ?? (await save());
              if (!kept) return;
              const done = await onAttach({ modelId: kept.modelId, versionId: kept.id });
              if (done) setNotice(w.kept);
            }}
          >
            {w.keep}
          </Button>
        </div>
        {notice ? (
          <p className="nb-muted" role="status">
            {notice}
          </p>
        ) : null}
        {evaluated ? (
          <p className="lg-evaluation" role="status" data-testid="model-evaluation">
            {w.truthIn((evaluated.premises || []).map(truthWord).join(", ") || w.noGoalValue, evaluated.goal === null || evaluated.goal === undefined ? w.noGoalValue : truthWord(evaluated.goal))}
            {evaluated.countermodel ? w.isCountermodel : ""}
          </p>
        ) : null}
      </div>
    </section>
  );
}

// The versions of an argument, newest first: each its premises, goal, lines
// and the status of its latest check, read by following the parent of each.
const VERSIONS_FOLLOWED = 20;
function Versions({ controller, view, record }) {
  const [state, setState] = useState({ loading: false, list: null, error: null });
  const follow = async () => {
    setState({ loading: true, list: null, error: null });
    const list = [record];
    try {
      for (let at = record; at.proof?.parentVersionId && list.length < VERSIONS_FOLLOWED; ) {
        at = await controller.read("read_logic_proof", { notebookId: view.notebook.id, proofRef: { proofId: record.proof.proofId, versionId: at.proof.parentVersionId } });
        list.push(at);
      }
      setState({ loading: false, list, error: null });
    } catch (failure) {
      setState({ loading: false, list, error: failure });
    }
  };
  const total = state.list?.length ?? 0;
  return (
    <div className="tp-card lg-versions">
      <div className="small-label">{w.versions}</div>
      {!state.list ? (
        <Button size="sm" variant="outline" disabled={state.loading} onClick={follow}>
          {state.loading ? w.followingVersions : w.followVersions}
        </Button>
      ) : total === 1 && !state.error ? (
        <p className="nb-muted">{w.noEarlier}</p>
      ) : (
        <ol className="tp-model lg-version-list" reversed>
          {state.list.map((version, i) => {
            const names = namesOf(version);
            const items = new Map((version.items || []).map((item) => [item.id, item]));
            const lineCount = proofRows(version).lines.size;
            return (
              <li key={version.proof.id} data-testid="argument-version">
                <strong>{w.versionN(total - i)}</strong>
                {i === 0 ? w.currentVersion : ""} · {w.versionLines(lineCount)} · {w.status[proofStatus(version.check, i === 0 ? version.dependenciesCurrent !== false : true)]}
                <div className="lg-version-argument">
                  {(version.proof.premises || []).map((ref) => (
                    <span key={ref.versionId} className="lg-open">
                      <Formula item={items.get(ref.versionId)} names={names} />
                    </span>
                  ))}{" "}
                  {version.proof.goal ? (
                    <>
                      <MathText latex="\vdash" /> <Formula item={items.get(version.proof.goal.versionId)} names={names} />
                    </>
                  ) : null}
                </div>
              </li>
            );
          })}
        </ol>
      )}
      {state.error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(state.error)}
        </p>
      ) : null}
    </div>
  );
}

function ArgumentEditor({ controller, view, record, premises, goal, names, earlier, onSave, onRebase, onRemove }) {
  const [premiseText, setPremiseText] = useState(() => premises.map(plainOf).join("\n"));
  const [goalText, setGoalText] = useState(() => plainOf(goal));
  const [showSignature, setShowSignature] = useState(false);
  const [mapping, setMapping] = useState({});
  const [busy, setBusy] = useState(false);
  const known = record.context?.signature || [];
  const lines = premiseText.split("\n").map((l) => l.trim()).filter(Boolean);
  const proposed = proposeSignature([...lines, goalText], known);
  const grows = proposed.length !== known.length;
  const current = (record.proof.premises || []).map((ref, i) => ({ ref, item: premises[i] }));
  const guess = (old) => current.find((c) => plainOf(c.item) === plainOf(old.item)) ?? null;
  const chosen = (old) => mapping[old.ref.versionId] ?? guess(old)?.ref.versionId ?? "";
  return (
    <section className="tp-main lg-argument" aria-label={w.panes.argument}>
      <div className="small-label">{w.reviewArgument}</div>
      <p className="nb-muted">{w.versionNote}</p>
      <div className="tp-grid lg-fields">
      <label className="nb-field-label">
        <span>{w.premisesField}</span>
        <textarea aria-label={w.premisesLabel} rows={Math.max(3, lines.length + 1)} spellCheck={false} value={premiseText} onChange={(event) => setPremiseText(event.target.value)} />
      </label>
      <label className="nb-field-label">
        <span>{w.goal}</span>
        <input aria-label={w.goalLabel} spellCheck={false} autoComplete="off" value={goalText} onChange={(event) => setGoalText(event.target.value)} />
      </label>
      </div>
      <div className="nb-row">
        <Button size="sm" variant="outline" aria-expanded={showSignature} onClick={() => setShowSignature((open) => !open)}>
          {w.reviewSignature}
        </Button>
        <Button
          size="sm"
          disabled={busy}
          onClick={async () => {
            setBusy(true);
            await onSave({ kind: "setArgument", ...(grows ? { signature: proposed } : {}), premises: lines, goal: goalText.trim() ? goalText.trim() : null });
            setMapping({});
            setBusy(false);
          }}
        >
          {w.saveVersion}
        </Button>
      </div>
      {showSignature ? (
        <ul className="tp-model lg-signature" aria-label={w.signatureOf}>
          {proposed.map((s) => (
            <li key={s.id}>
              <MathText latex={formulaLatex({ kind: "predicate", symbolId: s.id, arguments: [] }, { symbols: { [s.id]: s.name } })} /> · {allWords.logicReviewWords.symbolRoles[s.role]}
              {s.role === "predicate" || s.role === "function" ? ` · ${s.arity}` : ""}
            </li>
          ))}
        </ul>
      ) : null}
      {earlier ? (
        <div className="tp-card lg-rebase">
          <div className="small-label">{w.affected}</div>
          <ul className="tp-model tp-grid">
            {earlier.map((old, i) => (
              <li key={old.ref.versionId}>
                <label className="nb-field-label">
                  <span>{w.earlierPremise(i + 1, plainOf(old.item))}</span>
                  <select aria-label={`${w.chooseCurrent} ${i + 1}`} value={chosen(old)} onChange={(event) => setMapping((m) => ({ ...m, [old.ref.versionId]: event.target.value }))}>
                    <option value="">{w.chooseCurrent}</option>
                    {current.map((c, n) => (
                      <option key={c.ref.versionId} value={c.ref.versionId}>
                        {w.currentN(n + 1, plainOf(c.item))}
                      </option>
                    ))}
                  </select>
                </label>
              </li>
            ))}
          </ul>
          <Button
            size="sm"
            disabled={busy}
            onClick={async () => {
              setBusy(true);
              const premiseMapping = earlier
                .map((old) => {
                  const to = current.find((c) => c.ref.versionId === chosen(old));
                  return to ? { from: { itemId: old.ref.itemId, versionId: old.ref.versionId }, to: { itemId: to.ref.itemId, versionId: to.ref.versionId } } : null;
                })
                .filter(Boolean)
                .filter((m) => m.from.versionId !== m.to.versionId);
              await onRebase(premiseMapping);
              setBusy(false);
            }}
          >
            {w.recheck}
          </Button>
        </div>
      ) : null}
      <Versions key={record.proof.id} controller={controller} view={view} record={record} />
      <div className="nb-row">
        <Button size="sm" variant="ghost" onClick={onRemove}>
          {w.removeArgument}
        </Button>
      </div>
    </section>
  );
}
