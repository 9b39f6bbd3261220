// The connected group screen: the group's members and systems, the operations
// of the connected catalogue on the selected item or system, the shared
// context (number domain and given values) and a branch of the group.
import { useEffect, useLayoutEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { words } from "../../use-color-mode.js";
import { exactSolutionLatex, formLatex } from "../mathitems.js";
import { parseRational, rationalLatex, sameRational } from "../rational.js";
import { Dialog } from "../Dialog.jsx";
import { ConnectedReview } from "./ConnectedReview.jsx";
import { symbolName } from "./geometry.js";
import { useWorkingSteps } from "./workingSteps.js";

const w = words.connectedWorkspaceWords;
const rw = words.connectedReviewWords;
const gw = words.connectedGraphWords;

// A system's reference: its id and the id of its version.
const systemRef = (s) => ({ systemId: s.systemId, versionId: s.versionId ?? s.id });

const ARGUMENT_OF = { evaluate: "value", check_identity: "conclusion", compare: "conclusion", add_both_sides: "term", multiply_both_sides: "term", divide_both_sides: "term" };

// The operations offered for a selection: "solve_system" only for a system,
// every other operation only for an item.
export function offeredOperations(catalogue, system) {
  const all = (catalogue?.operations || []).map((o) => o.id);
  return system ? all.filter((id) => id === "solve_system") : all.filter((id) => id !== "solve_system");
}

// The default target: the selected function's argument, else the first
// scalar symbol with no given value and no binding.
export function defaultTarget(group, selected) {
  const argument = selected?.meaning?.payload?.kind === "functionSpec" ? selected.meaning.payload.argument : null;
  if (argument) return argument;
  const given = new Set((group?.context?.givenValues || []).map((g) => g.symbolId));
  const bound = new Set((group?.scope?.bindings || []).map((b) => b.symbolId));
  return (group?.context?.symbols || []).find((s) => s.role === "scalar" && !given.has(s.id) && !bound.has(s.id))?.id ?? null;
}

// The operation a view runs on opening.
export function viewOperation(lens, system, selected) {
  if (system) return "solve_system";
  if (lens === "solutions") return selected?.meaning?.payload?.operator === "eq" ? "solve" : "solve_inequality";
  return "resolve";
}

// What a view's operation runs for: the selected member or system and the
// lens. A selection the service answers with an empty system and one it
// answers without it are the same selection.
export function selectionKey(selection, lens) {
  return JSON.stringify([selection?.itemId ?? null, selection?.systemId ?? null, lens]);
}

// The set_algebra_context given values: each non-empty given as an exact
// value, its sources kept when the value is unchanged; { error } otherwise.
export function givenPayload(texts, saved) {
  const list = [];
  for (const [symbolId, text] of Object.entries(texts)) {
    if (!String(text ?? "").trim()) continue;
    const read = parseRational(text);
    if (read.error) return { error: w.valueFault };
    const before = saved.find((g) => g.symbolId === symbolId);
    const sources = before && sameRational(before.value, read.value) ? before.sources || [] : [];
    list.push({ symbolId, value: read.value, sources });
  }
  return { givenValues: list };
}

// One operation's answer on a group: its solutions, a system's solution or
// the result's own notation. The guide viewer shows a checked card with it.
export function ResultView({ run }) {
  const r = run?.result;
  if (!r) return run?.diagnostic ? <p className="nb-muted">{errorText(run.diagnostic)}</p> : null;
  if (r.kind === "solutions") {
    const target = symbolName(r.targetSymbolId);
    if (r.set === "empty") return <p>{w.noSolutions}</p>;
    // An identity holds for every value where the equation is defined.
    if (r.set === "all" || r.set === "domain") return <p>{w.allValues}</p>;
    const values = (r.values || []).map((v) => (v.notation ? formLatex(v.notation) : exactSolutionLatex(v, rationalLatex))).join(",\\; ");
    return <MathText text={`${target} \\in \\left\\{${values}\\right\\}`} display />;
  }
  if (r.kind === "systemSolutions") return <MathText text={systemLatex(r)} display />;
  const latex = r.notation || r.latex || r.meaningNotation;
  return (
    <>
      {latex ? <MathText text={formLatex(latex)} display /> : null}
      {r.cases?.length ? <p className="nb-muted">{w.cases(r.cases.length)}</p> : null}
    </>
  );
}

// The system review: equations of the group that must hold together and the
// unknowns to solve for, in order; reviewed, then used.
export function SystemReview({ controller, view, group, answer, onClose }) {
  const members = (answer?.members || []).filter((m) => m.meaning?.payload?.kind === "relation" && m.meaning.payload.operator === "eq");
  const [chosen, setChosen] = useState(() => new Set(members.map((m) => m.itemId)));
  const [unknowns, setUnknowns] = useState(() => {
    const given = new Set((answer?.context?.givenValues || []).map((g) => g.symbolId));
    const bound = new Set((answer?.scope?.bindings || []).map((b) => b.symbolId));
    return (answer?.context?.symbols || []).filter((x) => x.role === "scalar" && !given.has(x.id) && !bound.has(x.id)).map((x) => x.name).join(", ");
  });
  const [reviewed, setReviewed] = useState(null);
  const [error, setError] = useState(null);
  const [busy, setBusy] = useState(false);
  const documentId = view.mathDocument?.document?.id ?? null;
  const payload = () => ({
    scope: group.ref,
    baseDocumentId: documentId,
    equations: members.filter((m) => chosen.has(m.itemId)).map((m) => ({ itemId: m.itemId, versionId: m.id })),
    unknowns: unknowns.split(",").map((u) => u.trim()).filter(Boolean),
  });
  const review = async () => {
    setBusy(true);
    setError(null);
    try {
      const args = payload();
      setReviewed({ answer: await controller.read("review_algebra_system", { notebookId: view.notebook.id, ...args }), args });
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };
  const accept = async () => {
    setBusy(true);
    try {
      await controller.mutate("accept_algebra_system", { ...reviewed.args, baseDocumentId: reviewed.answer?.baseDocumentId ?? documentId });
      onClose();
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      className="tp-review"
      title={rw.systemTitle}
      description={rw.systemDescription}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            {rw.cancel}
          </Button>
          <Button variant="outline" disabled={busy || chosen.size === 0} onClick={review}>
            {rw.reviewSystem}
          </Button>
          {reviewed ? (
            <Button disabled={busy} onClick={accept}>
              {rw.useSystem}
            </Button>
          ) : null}
        </>
      }
    >
      <fieldset className="tp-form">
        <legend>{rw.equations}</legend>
        {members.map((m) => (
          <label key={m.itemId} className="tp-check">
            <input
              type="checkbox"
              checked={chosen.has(m.itemId)}
              onChange={(event) => {
                const next = new Set(chosen);
                if (event.target.checked) next.add(m.itemId);
                else next.delete(m.itemId);
                setChosen(next);
                setReviewed(null);
              }}
            />{" "}
            {m.authoredText}
          </label>
        ))}
      </fieldset>
      <label className="nb-field-label">
        {rw.unknowns}
        <input value={unknowns} spellCheck={false} onChange={(event) => (setUnknowns(event.target.value), setReviewed(null))} />
      </label>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(error)}
        </p>
      ) : null}
      {reviewed ? <p className="nb-muted">{rw.sameGroup}</p> : null}
    </Dialog>
  );
}

// The group's kept results, each with whether its inputs are still current.
// The run that checks a kept step's result against the group as it now
// stands: the step's own operation recomputed on the current versions of its
// item or system, its result given as the conclusion.
export function recheckArguments(step, conclusion, group, members = [], systems = []) {
  const algebra = step?.algebra || {};
  const kept = algebra.system && typeof algebra.system === "object" ? algebra.system : null;
  let subject = null;
  if (kept) {
    const current = systems.find((s) => s.systemId === kept.systemId);
    subject = { system: current ? systemRef(current) : kept };
  } else {
    const requested = Array.isArray(algebra.inputs?.requested) ? algebra.inputs.requested[0] : null;
    if (!requested?.itemId) return null;
    const current = members.find((m) => m.itemId === requested.itemId);
    subject = { item: current ? { itemId: current.itemId, versionId: current.id } : requested };
  }
  const rule = algebra.operation?.id;
  const args = { ...(algebra.arguments || {}) };
  delete args.conclusion;
  delete args.recheckOperation;
  if (rule && rule !== "check_identity" && rule !== "compare") args.recheckOperation = rule;
  return { scope: group.ref, ...subject, operation: { id: "check_identity", version: 1 }, arguments: { ...args, conclusion } };
}

// What the shown result was worked from: the group's items it drew on and
// the shared values it used.
export function ResultInputs({ run, textOf }) {
  const inputs = run?.inputs;
  if (!inputs) return null;
  const items = (inputs.closure || []).map((ref) => ({ id: ref.itemId, text: textOf(ref.itemId) })).filter((i) => i.text);
  const givens = (inputs.usedGivens || []).filter((g) => g?.symbolId && g.value?.numerator !== undefined);
  if (!items.length && !givens.length) return null;
  return (
    <>
      <div className="small-label">{gw.inputs}</div>
      <ul className="tp-model cn-inputs" aria-label={gw.inputs}>
        {items.map((i) => (
          <li key={i.id}>{i.text}</li>
        ))}
        {givens.map((g) => (
          <li key={g.symbolId}>
            <MathText text={`${symbolName(g.symbolId)} = ${rationalLatex(g.value)}`} />
          </li>
        ))}
      </ul>
    </>
  );
}

// What a recheck found: whether the kept result still holds, and the result
// the current inputs give.
function Recheck({ state }) {
  if (!state) return null;
  if (state.running) return <p className="nb-muted">{w.resolving}</p>;
  if (state.error) {
    return (
      <p className="nb-draft-error" role="alert">
        {errorText(state.error)}
      </p>
    );
  }
  const found = state.run?.result;
  if (!found || found.kind !== "resultCheck") return <ResultView run={state.run} />;
  return (
    <div className="cn-recheck" data-testid="step-recheck">
      <div className="small-label">
        {w.recheck}: {found.equal ? w.outcomes.established : w.outcomes.refuted}
      </div>
      {found.equal ? null : <ResultView run={{ result: found.expected }} />}
    </div>
  );
}

function ConnectedWorking({ controller, view, group, members = [], onAsk }) {
  const [rechecks, setRechecks] = useState({});
  const recheck = async (stepId, answer) => {
    const request = recheckArguments(answer.step, answer.conclusion?.value ?? answer.conclusion, group, members, view.mathDocument?.connected?.systems || []);
    if (!request) return;
    setRechecks((old) => ({ ...old, [stepId]: { running: true } }));
    try {
      const requestId = globalThis.crypto?.randomUUID?.() ?? `r${Date.now()}`;
      const run = await controller.read("run_math_operation", { notebookId: view.notebook.id, requestId, ...request });
      setRechecks((old) => ({ ...old, [stepId]: { run } }));
    } catch (error) {
      setRechecks((old) => ({ ...old, [stepId]: { error } }));
    }
  };
  const steps = useWorkingSteps(controller, view);
  const mine = steps.filter(({ answer }) => answer?.step?.algebra?.inputs?.scope?.scopeId === group.ref?.scopeId);
  if (!mine.length) return <p className="nb-muted">{w.workingEmpty}</p>;
  return (
    <>
      <div className="small-label">
        {w.workingIn} {group.title}
      </div>
      <ol className="tp-kept cn-kept">
        {mine.map(({ stepId, answer }) => {
          const rule = answer.step.rule?.id ?? answer.step.rule ?? answer.step.algebra?.operation?.id;
          return (
            <li key={stepId} className="tp-card">
              <div className="small-label">
                {w.operations[rule] ?? w.otherOperation} · {answer.premisesCurrent === false ? w.earlierInputs : w.currentInputs}
              </div>
              <ResultView run={{ result: answer.conclusion?.value ?? answer.conclusion }} />
              <div className="nb-row">
                <Button size="sm" variant="ghost" onClick={() => onAsk({ kind: "workingStep", text: w.operations[rule] ?? w.otherOperation, record: { kind: "workingStep", stepId } })}>
                  {w.askStep}
                </Button>
                <Button size="sm" variant="ghost" disabled={rechecks[stepId]?.running} onClick={() => recheck(stepId, answer)}>
                  {w.recheck}
                </Button>
                <Button size="sm" variant="ghost" onClick={() => controller.mutate("remove_working_step", { stepId, baseDocumentId: view.mathDocument?.document?.id ?? null }).catch(() => {})}>
                  {w.removeStep}
                </Button>
              </div>
              <Recheck state={rechecks[stepId]} />
            </li>
          );
        })}
      </ol>
    </>
  );
}

export function ConnectedScreen({ controller, view, group, itemBar, onAsk = () => {}, onEdit = () => {} }) {
  const part = view.mathDocument;
  const selection = part?.connected?.viewState?.selection || {};
  const systems = (part?.connected?.systems || []).filter((s) => (s.scope?.scopeId ?? s.scope) === group.ref?.scopeId);
  const system = selection.systemId ? systems.find((s) => s.systemId === selection.systemId) || null : null;
  const [read, setRead] = useState({ loading: true });
  const [catalogue, setCatalogue] = useState(null);
  const [lens, setLens] = useState("graph");
  const [op, setOp] = useState({ id: "resolve", target: null, argument: "" });
  const [run, setRun] = useState(null);
  const [running, setRunning] = useState(false);
  const [alert, setAlert] = useState(null);
  const [givens, setGivens] = useState({});
  const [branchTitle, setBranchTitle] = useState(w.defaultBranch);
  const [branching, setBranching] = useState(false);
  const [systemOpen, setSystemOpen] = useState(false);
  const [editing, setEditing] = useState(null);
  const last = useRef(null);
  const ref = group.ref;
  const documentId = part?.document?.id ?? null;

  useEffect(() => {
    let live = true;
    setRead({ loading: true });
    Promise.all([controller.read("read_algebra_scope", { notebookId: view.notebook.id, scope: ref }), catalogue ? Promise.resolve(catalogue) : controller.read("algebra_definitions", {})]).then(
      ([answer, defs]) => {
        if (!live) return;
        setRead({ answer });
        setCatalogue(defs);
        const saved = answer?.context?.givenValues || [];
        setGivens(Object.fromEntries((answer?.context?.symbols || []).filter((s) => s.role === "scalar").map((s) => [s.id, saved.find((g) => g.symbolId === s.id) ? rationalTextOf(saved.find((g) => g.symbolId === s.id).value) : ""])));
      },
      (error) => live && setRead({ error }),
    );
    return () => {
      live = false;
    };
  }, [ref?.versionId]);

  const answer = read.answer;
  const members = answer?.members || [];
  const selected = members.find((m) => m.itemId === selection.itemId) || null;
  const target = op.target ?? defaultTarget(answer, selected);

  const calculate = async (id = op.id) => {
    if (!answer) return;
    if (last.current) controller.read("cancel_math_operation", { notebookId: view.notebook.id, requestId: last.current }).catch(() => {});
    const requestId = globalThis.crypto?.randomUUID?.() ?? `c${Date.now()}`;
    last.current = requestId;
    const args = {};
    const needsTarget = (catalogue?.operations || []).find((o) => o.id === id)?.arguments?.includes("targetSymbolId");
    if (needsTarget && target) args.targetSymbolId = target;
    const key = ARGUMENT_OF[id];
    if (key === "value") {
      const value = parseRational(op.argument);
      if (value.error) return setAlert(w.valueFault);
      args.value = value.value;
    } else if (key) args[key] = op.argument.trim();
    setRunning(true);
    setAlert(null);
    try {
      const subject = system ? { system: systemRef(system) } : selected ? { item: { itemId: selected.itemId, versionId: selected.id } } : null;
      if (!subject) return;
      const result = await controller.read("run_math_operation", { notebookId: view.notebook.id, requestId, scope: ref, ...subject, operation: { id, version: 1 }, arguments: args });
      if (last.current === requestId) setRun({ ...result, requested: { id, args } });
    } catch (error) {
      if (last.current === requestId) {
        setAlert(error);
        setRun(null);
      }
    } finally {
      if (last.current === requestId) setRunning(false);
    }
  };

  // Opening, a new selection or another view runs the view's operation at
  // once; a new version of the group runs the chosen operation again. In the
  // commit that made the change, so that an operation chosen right after it
  // is never overwritten by the view's.
  const opened = useRef(null);
  useLayoutEffect(() => {
    if (!answer || !catalogue || (!selected && !system)) return;
    const key = selectionKey(selection, lens);
    const id = opened.current === key ? op.id : viewOperation(lens, system, selected);
    opened.current = key;
    setOp((old) => ({ ...old, id }));
    calculate(id);
  }, [answer, catalogue, selection.itemId, selection.systemId, lens]);

  const applyGivens = async () => {
    const built = givenPayload(givens, answer?.context?.givenValues || []);
    if (built.error) return setAlert(built.error);
    try {
      await controller.mutate("set_algebra_context", { baseDocumentId: documentId, scope: ref, givenValues: built.givenValues });
    } catch (error) {
      setAlert(error);
    }
  };
  // A question about the result names the group it was worked in: its
  // system, else the selected item in the group's scope.
  const groupQuestion = () => {
    const text = system ? group.title : (selected?.authoredText ?? group.title);
    if (system) return { kind: "algebraSystem", text, scopeRef: ref, record: { kind: "algebraSystem", systemRef: systemRef(system) } };
    const itemRef = selected ? { itemId: selected.itemId, versionId: selected.id } : null;
    return itemRef ? { kind: "algebraItem", text, record: { kind: "algebraItem", itemRef, scopeRef: ref } } : { kind: "item", text, record: { kind: "item", itemRef } };
  };
  const keep = () => {
    if (!run) return;
    const subject = system ? { system: systemRef(system) } : { item: { itemId: selected.itemId, versionId: selected.id } };
    controller.mutate("append_working_step", { baseDocumentId: documentId, scope: ref, ...subject, operation: { id: run.requested.id, version: 1 }, arguments: run.requested.args }).catch((error) => setAlert(error));
  };
  const branch = (adopt) =>
    controller
      .mutate("branch_algebra_scope", {
        baseDocumentId: documentId,
        scope: ref,
        title: branchTitle.trim() || w.defaultBranch,
        ...(adopt && run
          ? { adoptResult: { operation: { id: run.requested.id, version: 1 }, ...(system ? { system: systemRef(system) } : { item: { itemId: selected.itemId, versionId: selected.id } }), arguments: run.requested.args } }
          : {}),
      })
      .then(() => setBranching(false), (error) => setAlert(error));

  // A member is edited as new writing: its text becomes the draft, read again
  // as a review that replaces it, with this group chosen in the connection.
  const editMember = async () => {
    if (!selected) return;
    setAlert(null);
    try {
      await controller.mutate("save_expression_draft", { expression: selected.authoredText, intent: "detach", baseDraftId: view.draft?.id ?? null });
      const prepared = await controller.mutate("prepare_math_items", {
        draftVersionId: controller.view?.()?.draft?.id ?? null,
        baseDocumentId: controller.view?.()?.mathDocument?.document?.id ?? documentId,
        replaceItem: { itemId: selected.itemId, versionId: selected.id },
      });
      const batchId = prepared?.mathReviewBatchId ?? prepared?.changes?.mathReviewBatchId ?? controller.view?.()?.mathReviewBatchId;
      if (!batchId) return;
      const reviewDraft = { title: group.title, scopeId: ref.scopeId, domain: answer?.context?.domain ?? "real", choices: [] };
      controller.editView?.("algebra", null, { reviewDraft });
      setEditing({ batchId, title: reviewDraft.title, scopeId: reviewDraft.scopeId, domain: reviewDraft.domain, reviewDraft });
    } catch (error) {
      setAlert(error);
    }
  };
  const scalars = (answer?.context?.symbols || []).filter((s) => s.role === "scalar");
  const bound = new Set((answer?.scope?.bindings || []).map((b) => b.symbolId));
  const offered = offeredOperations(catalogue, system);
  const argumentKey = ARGUMENT_OF[op.id];
  const edges = answer?.graph?.edges || [];
  const uses = selected ? edges.filter((e) => e.itemId === selected.itemId).map((e) => e.providerItemId) : [];
  const usedBy = selected ? edges.filter((e) => e.providerItemId === selected.itemId).map((e) => e.itemId) : [];
  const textOf = (id) => members.find((m) => m.itemId === id)?.authoredText ?? "";
  // Members the group holds without a reading: they take no part until reviewed.
  const unread = members.filter((m) => !m.meaning);
  return (
    <div className="nb-document tp-workspace cn-workspace">
      {itemBar}
      <h2 className="gm-heading">{w.heading}</h2>
      <div className="nb-row">
        <span className="small-label">{w.group}</span> <strong>{group.title}</strong>
        <Button size="sm" variant="ghost" disabled={!answer} onClick={() => setSystemOpen(true)}>
          {w.createSystem}
        </Button>
        {selected && !system ? (
          <Button size="sm" variant="ghost" disabled={!answer} onClick={editMember}>
            {w.edit}
          </Button>
        ) : null}
        {system ? (
          <Button size="sm" variant="ghost" onClick={() => controller.mutate("remove_algebra_system", { baseDocumentId: documentId, scope: ref, system: systemRef(system) }).catch((error) => setAlert(error))}>
            {w.remove}
          </Button>
        ) : null}
      </div>
      {read.error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(read.error)}
        </p>
      ) : null}
      {editing ? <ConnectedReview controller={controller} view={view} start={editing} onClose={() => setEditing(null)} /> : null}
      {systemOpen ? <SystemReview controller={controller} view={view} group={group} answer={answer} onClose={() => setSystemOpen(false)} /> : null}
      <div className="tp-body">
        <div className="tp-main">
          <ul className="tp-model cn-members" aria-label={w.members}>
            {members.map((m) => (
              <li key={m.itemId}>
                <button type="button" className={`cn-member${m.itemId === selection.itemId ? " cn-selected" : ""}`} aria-pressed={m.itemId === selection.itemId} onClick={() => controller.mutate("set_algebra_view", { selection: { scopeId: ref.scopeId, itemId: m.itemId } }).catch(() => {})}>
                  {m.authoredText}
                </button>
              </li>
            ))}
            {systems.map((s, n) => (
              <li key={s.systemId}>
                <button type="button" className={`cn-member${s.systemId === selection.systemId ? " cn-selected" : ""}`} aria-pressed={s.systemId === selection.systemId} onClick={() => controller.mutate("set_algebra_view", { selection: { scopeId: ref.scopeId, systemId: s.systemId } }).catch(() => {})}>
                  {w.systemOf(n + 1, (s.unknowns || []).map(symbolName).join(", "))}
                </button>
              </li>
            ))}
          </ul>
          <div role="tablist" aria-label={w.viewsLabel} className="nb-tabs">
            {["graph", "solutions", "working", "connections"].map((name) => (
              <button key={name} type="button" role="tab" aria-selected={lens === name} className="nb-tab" onClick={() => setLens(name)}>
                {w.views[name]}
              </button>
            ))}
          </div>
          {lens === "connections" ? (
            <section className="tp-card">
              <div className="small-label">{gw.uses}</div>
              {uses.length ? <ul className="tp-model">{uses.map((id) => <li key={id}>{textOf(id)}</li>)}</ul> : <p className="nb-muted">{gw.noneRequired}</p>}
              <div className="small-label">{gw.usedBy}</div>
              {usedBy.length ? <ul className="tp-model">{usedBy.map((id) => <li key={id}>{textOf(id)}</li>)}</ul> : <p className="nb-muted">{gw.noneUses}</p>}
              {(answer?.graph?.missing || []).length ? (
                <p className="nb-muted">
                  {gw.missing} · {gw.needed} {(answer.graph.missing || []).map((m) => symbolName(m.symbolId ?? m)).join(", ")}
                </p>
              ) : null}
              <ResultInputs run={run} textOf={textOf} />
              {unread.length ? (
                <>
                  <div className="small-label">{gw.needsReview}</div>
                  <ul className="tp-model cn-unread" aria-label={gw.needsReview}>
                    {unread.map((m) => (
                      <li key={m.itemId}>{m.authoredText}</li>
                    ))}
                  </ul>
                </>
              ) : null}
            </section>
          ) : lens === "working" ? (
            <ConnectedWorking controller={controller} view={view} group={group} members={members} onAsk={onAsk} />
          ) : (
            <>
              <div className="nb-row tp-grid">
                <label className="nb-field-label">
                  {w.operation}
                  <select aria-label={w.operation} value={op.id} onChange={(event) => setOp({ ...op, id: event.target.value })}>
                    {offered.map((id) => (
                      <option key={id} value={id}>
                        {w.operations[id] ?? w.otherOperation}
                      </option>
                    ))}
                  </select>
                </label>
                {!system ? (
                  <label className="nb-field-label">
                    {w.target}
                    <select aria-label={w.target} value={target ?? ""} onChange={(event) => setOp({ ...op, target: event.target.value || null })}>
                      <option value="">{w.chooseTarget}</option>
                      {scalars.map((s) => (
                        <option key={s.id} value={s.id}>
                          {s.name}
                        </option>
                      ))}
                    </select>
                  </label>
                ) : null}
                {argumentKey ? (
                  <label className="nb-field-label">
                    {argumentKey === "value" ? w.at : argumentKey === "term" ? w.transformation : w.compareTo}
                    <input aria-label={argumentKey === "value" ? w.evaluationValue : argumentKey === "term" ? w.transformation : w.proposed} value={op.argument} spellCheck={false} onChange={(event) => setOp({ ...op, argument: event.target.value })} />
                  </label>
                ) : null}
                <Button size="sm" disabled={running || (!selected && !system)} onClick={() => calculate()}>
                  {w.calculate}
                </Button>
              </div>
              {running ? (
                <p className="nb-muted" role="status">
                  {lens === "graph" ? w.resolvingGraph : w.resolving}
                </p>
              ) : null}
              {alert ? (
                <p className="nb-draft-error" role="alert">
                  {errorText(alert)}
                </p>
              ) : null}
              {run && !running ? (
                <section className="tp-card cn-result" aria-label={w.result}>
                  <div className="small-label">
                    {w.operations[run.requested.id] ?? w.otherOperation} · {w.outcomes[run.outcome] ?? w.outcomes.unavailable}
                  </div>
                  <ResultView run={run} />
                  <div className="nb-row">
                    <Button size="sm" variant="ghost" onClick={keep}>
                      {run.outcome === "refuted" ? w.keepAttempt : w.keep}
                    </Button>
                    <Button size="sm" variant="ghost" onClick={() => onAsk(groupQuestion())}>
                      {words.functionsWorkspaceWords.ask}
                    </Button>
                    {run.outcome === "established" ? (
                      <Button size="sm" variant="ghost" title={w.reviewBranchNote} onClick={() => branch(true)}>
                        {w.useInBranch}
                      </Button>
                    ) : null}
                  </div>
                </section>
              ) : null}
            </>
          )}
        </div>
        <div className="tp-side">
          <section className="tp-card" aria-label={w.sharedContext}>
            <div className="small-label">{w.sharedContext}</div>
            <p>
              {w.domain}: {w.domains[answer?.context?.domain] ?? w.domains.real}
            </p>
            {scalars
              .filter((s) => !bound.has(s.id))
              .map((s) => (
                <label key={s.id} className="nb-field-label">
                  {w.given} {s.name}
                  <input aria-label={w.sharedGiven(s.name)} value={givens[s.id] ?? ""} placeholder={w.unassigned} spellCheck={false} onChange={(event) => setGivens({ ...givens, [s.id]: event.target.value })} />
                </label>
              ))}
            <Button size="sm" variant="outline" onClick={applyGivens}>
              {w.applyShared}
            </Button>
          </section>
          <section className="tp-card">
            {branching ? (
              <>
                <p className="nb-muted">{w.branchNote}</p>
                <label className="nb-field-label">
                  {w.branchTitle}
                  <input value={branchTitle} maxLength={120} onChange={(event) => setBranchTitle(event.target.value)} />
                </label>
                <Button size="sm" onClick={() => branch(false)}>
                  {w.createBranch}
                </Button>
              </>
            ) : (
              <Button size="sm" variant="ghost" onClick={() => setBranching(true)}>
                {w.explore}
              </Button>
            )}
          </section>
        </div>
      </div>
    </div>
  );
}

// A system's solution set: empty, one point, or a point plus multiples of
// the basis vectors, each multiple named by a parameter.
export function systemLatex(r) {
  const names = (r.unknowns || []).map(symbolName);
  if (r.set === "empty" || !r.origin) return "\\varnothing";
  const vector = (values) => `\\left(${values.map((v) => rationalLatex(v?.value ?? v)).join(", ")}\\right)`;
  const left = names.length === 1 ? names[0] : `\\left(${names.join(", ")}\\right)`;
  const basis = r.basis || [];
  if (!basis.length) return names.map((n, i) => `${n} = ${rationalLatex(r.origin[i]?.value ?? r.origin[i])}`).join(",\\; ");
  const terms = basis.map((b, k) => `${symbolName(r.parameters?.[k]?.name ?? r.parameters?.[k] ?? `\\lambda_{${k + 1}}`)}\\,${vector(b)}`);
  return `${left} = ${vector(r.origin)} + ${terms.join(" + ")}`;
}

function rationalTextOf(value) {
  const v = value?.value ?? value;
  if (!v) return "";
  return v.denominator === "1" ? v.numerator : `${v.numerator}/${v.denominator}`;
}
