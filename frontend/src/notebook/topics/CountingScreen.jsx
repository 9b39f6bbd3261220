// The counting investigation: the space as it was confirmed, exact counts of
// the whole space or one of its parts, windows of its outcomes (a table, a
// tree of choices or the groups of an order), the reasoning behind a count,
// and checking a proposed count, membership or list of outcomes.
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { errorText } from "../../errors.js";
import { copyCountingValueWords as cw, countingResultWords as rw, countingTypesWords as tw, countingWorkspaceWords as words } from "../../use-color-mode.js";
import { countingNodes, OTHER_ROWS, outcomeLabels, outcomeModes, rowCount, TABLE_ROWS } from "./topics.js";
import { itemChoices, Pick } from "./Pick.jsx";

const shown = (outcome, spec) => outcomeLabels(outcome, spec).join(", ");

function nodeLabel(node, spec) {
  if (node.depth === 0) return tw.wholeSpace;
  return node.label || tw.kinds[node.kind] || "";
}

function nodeKind(node) {
  const parts = [tw.kinds[node.kind] ?? ""];
  if (node.order) parts.push(tw.order[node.order]);
  if (node.repetition) parts.push(tw.repetition[node.repetition]);
  return parts.filter(Boolean).join(" · ");
}

function Reasoning({ evidence }) {
  if (!evidence) return null;
  const conditions = evidence.conditions || null;
  return (
    <li>
      <strong>{rw.rules[evidence.rule] ?? rw.rules.other}</strong>
      {conditions ? <span className="nb-muted"> · {rw.conditions(conditions.n, conditions.k)}</span> : null}
      {(evidence.children || []).length ? (
        <ul>
          {evidence.children.map((child, i) => (
            <Reasoning key={i} evidence={child.count?.evidence ?? child.evidence ?? child} />
          ))}
        </ul>
      ) : null}
    </li>
  );
}

// One counting result: a count, a window of outcomes, a tree or groups
// window, or a claim.
export function CountingResult({ result, detail }) {
  const spec = detail?.specification;
  if (!result) return null;
  if (result.kind === "count") {
    if (result.status !== "exact") return <p className="nb-muted">{result.diagnostic ? errorText(result.diagnostic) : rw.notExact}</p>;
    return (
      <p className="tp-result" data-testid="count-value">
        {rw.exactCount} <strong>{result.value}</strong>
      </p>
    );
  }
  if (result.kind === "outcomes") {
    return (
      <div className="tp-result">
        <p>{rw.window(Number(result.baseExtent?.start ?? 0) + 1, Number(result.baseExtent?.end ?? 0), result.total?.value ?? "?")}</p>
        <ol className="tp-outcomes" start={Number(result.baseExtent?.start ?? 0) + 1} data-testid="outcome-rows">
          {(result.rows || []).map((row) => (
            <li key={row.rank}>{shown(row.outcome, spec)}</li>
          ))}
        </ol>
      </div>
    );
  }
  if (result.kind === "tree") {
    return (
      <ul className="tp-outcomes">
        {(result.rows || []).map((row, i) => (
          <li key={i}>
            {shown(row.prefix, spec)} · {rw.completions(row.completions?.value ?? "?")}
          </li>
        ))}
      </ul>
    );
  }
  if (result.kind === "groups") {
    return (
      <ul className="tp-outcomes">
        {(result.groups || []).map((group) => (
          <li key={group.rank}>
            {shown(group.outcome, spec)} · {rw.arrangements(group.multiplicity?.value ?? "?")}
          </li>
        ))}
      </ul>
    );
  }
  if (result.kind === "claim") {
    return (
      <p className={`tp-result tp-outcome-${result.outcome}`}>
        <strong>{rw.outcomes[result.outcome] ?? rw.outcomes.unavailable}</strong> · {words.claimKinds[result.claim?.kind] ?? ""}
      </p>
    );
  }
  return <p className="nb-muted">{rw.notExact}</p>;
}

// An exact count copied into a new investigation: its value is recalculated
// from this item when the copy is reviewed.
function CopyCount({ answer, api }) {
  const value = answer?.result?.kind === "count" && answer.result.status === "exact" ? answer.result.value : null;
  if (value === null) return null;
  const { notebookId, requestId, item, ...operationArguments } = answer.arguments || {};
  const source = { item: { itemId: api.item.itemId, versionId: api.item.versionId }, operationArguments, resultValuePath: "/result/value" };
  return (
    <div className="nb-row tp-copy" role="group" aria-label={cw.title}>
      <span className="small-label">{cw.title}</span>
      <Button size="sm" variant="ghost" onClick={() => api.review({ text: `n = ${value}`, sourceValue: source }, "numbers")}>
        {cw.numbers}
      </Button>
      <Button size="sm" variant="ghost" onClick={() => api.review({ text: value, sourceValue: { ...source, parameterId: "param-1" } }, "counting")}>
        {cw.counting}
      </Button>
    </div>
  );
}

function Kept({ answer, api, children }) {
  return (
    <div className="tp-card">
      {children ?? <CountingResult result={answer.result} detail={api.detail} />}
      <div className="nb-row">
        <Button size="sm" variant="outline" onClick={() => api.keep(answer)}>
          {words.keep}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => api.ask(answer, words.askLabel)}>
          {words.askResult}
        </Button>
      </div>
    </div>
  );
}

// The same window of outcomes in another counting space of the document,
// beside this one.
function useComparison(api, otherId, windowArgs) {
  const [shown, setShown] = useState(null);
  const { controller, view } = api;
  const key = otherId && windowArgs ? `${otherId}:${windowArgs.offset}:${windowArgs.count}` : "";
  useEffect(() => {
    const other = (view.mathDocument?.items || []).find((i) => i.itemId === otherId);
    if (!other || !windowArgs) {
      setShown(null);
      return undefined;
    }
    let live = true;
    (async () => {
      try {
        const detail = await controller.read("read_math_item", { notebookId: view.notebook.id, itemId: other.itemId, versionId: other.versionId });
        const answer = await controller.read("run_math_operation", {
          notebookId: view.notebook.id,
          requestId: globalThis.crypto.randomUUID(),
          profile: "finite-counting-v1",
          item: { itemId: other.itemId, versionId: other.versionId },
          operation: "counting_outcomes",
          nodeId: detail?.specification?.root?.id,
          offset: windowArgs.offset,
          count: windowArgs.count,
        });
        if (live) setShown({ detail, result: answer.result });
      } catch (failure) {
        if (live) setShown({ error: failure });
      }
    })();
    return () => {
      live = false;
    };
  }, [key]);
  return shown;
}

// Whether a membership claim says the outcome belongs. The draft keeps it as
// text ("true" or "false"), as the view keeps every draft field; a draft kept
// before held it as a flag.
// What the screen saves of its choices, as the item's view holds them: the
// construction shown by its id, whether another counting is compared and,
// since the view has no field of its own for it, which one among the
// screen's operation drafts.
export const countingView = {
  claimStart: (saved) => ({ kind: "count", value: "", outcome: "", holds: "true", outcomes: "", meaning: "sample", ...(saved || {}) }),
  nodeId: (nodeId) => ({ nodeId: String(nodeId) }),
  outcomeMode: (mode) => ({ outcomeMode: mode }),
  claimDraft: (claim) => ({ claimDraft: Object.fromEntries(Object.entries(claim).map(([k, v]) => [k, String(v ?? "")])) }),
  compare: (itemId) => ({ compare: Boolean(itemId), operationDraft: { compareWith: String(itemId ?? "") } }),
};

const holdsOf = (claim) => claim.holds !== false && claim.holds !== "false";

export function CountingScreen({ api }) {
  const { detail, lens, state } = api;
  const spec = detail.specification;
  const nodes = countingNodes(spec.root);
  const [nodeId, setNodeId] = useState(nodes.some((n) => n.id === state.nodeId) ? state.nodeId : nodes[0]?.id);
  const node = nodes.find((n) => n.id === nodeId) || nodes[0];
  const modes = outcomeModes(node);
  const [mode, setMode] = useState(modes.includes(state.outcomeMode) ? state.outcomeMode : "table");
  const [windowForm, setWindowForm] = useState({ offset: "0", count: "16" });
  const [count, setCount] = useState(null);
  const [outcomes, setOutcomes] = useState(null);
  const [prefix, setPrefix] = useState([]);
  const [claim, setClaim] = useState(() => countingView.claimStart(state.claimDraft));
  const [checked, setChecked] = useState(null);
  const [problem, setProblem] = useState(null);
  const shownMode = modes.includes(mode) ? mode : "table";
  const [compareId, setCompareId] = useState(state.compare ? state.operationDraft?.compareWith ?? "" : "");
  const others = (api.view.mathDocument?.items || []).filter((i) => i.kind === "countingInvestigation" && i.itemId !== api.item.itemId);
  const shownWindow = outcomes?.result?.kind === "outcomes" ? { offset: String(outcomes.arguments?.offset ?? "0"), count: outcomes.arguments?.count ?? 16 } : null;
  const comparison = useComparison(api, others.some((o) => o.itemId === compareId) ? compareId : "", shownWindow);

  const calculate = async () => {
    setProblem(null);
    const answer = await api.run("counting_count", { nodeId: node.id });
    if (answer) setCount(answer);
  };

  const operationOf = { table: "counting_outcomes", groups: "counting_order_groups", tree: "counting_tree" };
  const windowOf = async (extra = {}, at = prefix) => {
    setProblem(null);
    const n = rowCount(windowForm.count, shownMode === "table" ? TABLE_ROWS : OTHER_ROWS);
    if (n === null || n === 0) {
      setProblem(words.wholeRows);
      return;
    }
    const args = { nodeId: node.id, offset: String(windowForm.offset || "0"), count: n, ...extra };
    if (shownMode === "tree") args.prefix = at;
    if (shownMode === "groups") Object.assign(args, { groupRank: args.groupRank ?? "0", memberOffset: args.memberOffset ?? "0" });
    const answer = await api.run(operationOf[shownMode], args);
    if (answer) setOutcomes(answer);
  };

  const next = () => {
    const cursor = outcomes?.result?.nextCursor;
    if (!cursor) return;
    windowOf(shownMode === "groups" ? { cursor, groupRank: cursor.offset, memberOffset: "0" } : { cursor });
  };

  const changeClaim = (patch) => {
    const nextClaim = { ...claim, ...patch };
    setClaim(nextClaim);
    api.edit(countingView.claimDraft(nextClaim));
  };

  const check = async () => {
    setProblem(null);
    const record = { kind: claim.kind, nodeId: node.id };
    try {
      if (claim.kind === "count") record.value = claim.value.trim();
      if (claim.kind === "membership") Object.assign(record, { outcome: JSON.parse(claim.outcome), holds: holdsOf(claim) });
      if (claim.kind === "outcomeList") Object.assign(record, { outcomes: JSON.parse(claim.outcomes), meaning: claim.meaning });
    } catch {
      setProblem(words.outcomesFormat);
      return;
    }
    const answer = await api.run("check_counting_claim", { claim: record });
    if (answer) setChecked(answer);
  };

  const displayed = () => {
    const rows = outcomes?.result?.rows || [];
    changeClaim({ outcomes: JSON.stringify(rows.map((row) => row.outcome).filter(Boolean)), outcome: rows[0]?.outcome ? JSON.stringify(rows[0].outcome) : claim.outcome });
  };

  const construction = (
    <label className="nb-field-label">
      {words.construction}
      <select
        aria-label={words.constructionLabel}
        value={node?.id ?? ""}
        onChange={(event) => {
          setNodeId(event.target.value);
          setOutcomes(null);
          setCount(null);
          setPrefix([]);
          api.edit(countingView.nodeId(event.target.value));
        }}
      >
        {nodes.map((n) => (
          <option key={n.id} value={n.id}>
            {`${"· ".repeat(n.depth)}${nodeLabel(n, spec)}`}
          </option>
        ))}
      </select>
    </label>
  );

  let body = null;
  if (lens === "model") {
    body = (
      <>
        <section className="tp-card" aria-label={words.modelTitle}>
          <h4 className="small-label">{words.modelTitle}</h4>
          <ul className="tp-model">
            {(spec.pools || []).map((pool) => (
              <li key={pool.id}>
                <strong>{pool.name || words.untitledPool}</strong> ·{" "}
                {pool.kind === "indexed" ? rw.numbered(pool.size?.kind === "literal" ? pool.size.value : (spec.parameters || []).find((p) => p.id === pool.size?.parameterId)?.name ?? "?") : (pool.members || []).map((m) => m.label).join(", ")}
              </li>
            ))}
            {nodes.map((n) => (
              <li key={n.id}>
                {nodeLabel(n, spec)} · <span className="nb-muted">{nodeKind(n)}</span>
              </li>
            ))}
          </ul>
        </section>
        <section className="tp-form">
          <div className="nb-row tp-grid">
            {construction}
            <Button onClick={calculate}>{words.calculate}</Button>
          </div>
          {count ? (
            <Kept answer={count} api={api}>
              <CountingResult result={count.result} detail={detail} />
              <CopyCount answer={count} api={api} />
            </Kept>
          ) : null}
        </section>
        <section className="tp-form" aria-label={words.checkTitle}>
          <h4 className="small-label">{words.checkTitle}</h4>
          <div className="nb-row tp-grid">
            <label className="nb-field-label">
              {words.claim}
              <select aria-label={words.claim} value={claim.kind} onChange={(event) => changeClaim({ kind: event.target.value })}>
                {["count", "membership", "outcomeList"].map((kind) => (
                  <option key={kind} value={kind}>
                    {words.claimKinds[kind]}
                  </option>
                ))}
              </select>
            </label>
            {claim.kind === "count" ? (
              <label className="nb-field-label">
                {words.proposedCount}
                <input className="nb-input tp-short" value={claim.value} onChange={(event) => changeClaim({ value: event.target.value })} />
              </label>
            ) : null}
            {claim.kind === "membership" ? (
              <>
                <label className="nb-field-label">
                  {words.outcome} <span className="nb-muted">{words.capturedIdentities}</span>
                  <textarea className="nb-input" rows={2} value={claim.outcome} onChange={(event) => changeClaim({ outcome: event.target.value })} />
                </label>
                <label className="nb-field-label">
                  {words.relation}
                  <select value={holdsOf(claim) ? "true" : "false"} onChange={(event) => changeClaim({ holds: event.target.value })}>
                    <option value="true">{words.belongs}</option>
                    <option value="false">{words.doesNotBelong}</option>
                  </select>
                </label>
              </>
            ) : null}
            {claim.kind === "outcomeList" ? (
              <>
                <label className="nb-field-label">
                  {words.outcomes} <span className="nb-muted">{words.capturedIdentities}</span>
                  <textarea className="nb-input" rows={3} value={claim.outcomes} onChange={(event) => changeClaim({ outcomes: event.target.value })} />
                </label>
                <label className="nb-field-label">
                  {words.meaning}
                  <select value={claim.meaning} onChange={(event) => changeClaim({ meaning: event.target.value })}>
                    <option value="sample">{words.meanings.sample}</option>
                    <option value="complete">{words.meanings.complete}</option>
                  </select>
                </label>
              </>
            ) : null}
          </div>
          <div className="nb-row">
            <Button variant="outline" onClick={check}>
              {words.check}
            </Button>
            {claim.kind !== "count" && outcomes?.result?.rows?.length ? (
              <Button size="sm" variant="ghost" onClick={displayed}>
                {words.useDisplayed}
              </Button>
            ) : null}
          </div>
          {checked ? <Kept answer={checked} api={api} /> : null}
        </section>
      </>
    );
  } else if (lens === "outcomes") {
    body = (
      <>
        <section className="tp-form">
          <div className="nb-row tp-grid">
            {construction}
            <label className="nb-field-label">
              {words.outcomeMode}
              <select
                value={shownMode}
                onChange={(event) => {
                  setMode(event.target.value);
                  setOutcomes(null);
                  api.edit(countingView.outcomeMode(event.target.value));
                }}
              >
                {modes.map((m) => (
                  <option key={m} value={m}>
                    {words.modes[m]}
                  </option>
                ))}
              </select>
            </label>
            <label className="nb-field-label">
              {words.windowOffset}
              <input className="nb-input tp-short" value={windowForm.offset} onChange={(event) => setWindowForm({ ...windowForm, offset: event.target.value })} />
            </label>
            <label className="nb-field-label">
              {words.rows}
              <input className="nb-input tp-short" value={windowForm.count} onChange={(event) => setWindowForm({ ...windowForm, count: event.target.value })} />
            </label>
            <Button onClick={() => windowOf()}>{words.calculate}</Button>
            {others.length ? (
              <Pick
                label={words.compareWith}
                value={compareId}
                onPick={(chosen) => {
                  setCompareId(chosen);
                  api.edit(countingView.compare(chosen));
                }}
                none={words.noComparison}
                options={itemChoices(others, words.untitled)}
              />
            ) : null}
          </div>
          {shownMode === "tree" && prefix.length ? (
            <div className="nb-row">
              <span>{words.path(shown(prefix, spec))}</span>
              <Button
                size="sm"
                variant="ghost"
                onClick={() => {
                  setPrefix([]);
                  windowOf({}, []);
                }}
              >
                {words.treeRoot}
              </Button>
            </div>
          ) : null}
        </section>
        {outcomes ? (
          <Kept answer={outcomes} api={api}>
            {shownMode === "tree" ? (
              <ul className="tp-outcomes">
                {(outcomes.result.rows || []).map((row, i) => (
                  <li key={i}>
                    <Button
                      size="sm"
                      variant="ghost"
                      disabled={row.complete}
                      onClick={() => {
                        setPrefix(row.prefix);
                        windowOf({}, row.prefix);
                      }}
                    >
                      {shown([row.member], spec)}
                    </Button>{" "}
                    <span className="nb-muted">{rw.completions(row.completions?.value ?? "?")}</span>
                  </li>
                ))}
              </ul>
            ) : (
              <CountingResult result={outcomes.result} detail={detail} />
            )}
            {outcomes.result.nextCursor ? (
              <Button size="sm" variant="outline" onClick={next}>
                {shownMode === "groups" ? words.nextInGroup : words.nextWindow}
              </Button>
            ) : null}
          </Kept>
        ) : null}
        {comparison && shownMode === "table" ? (
          <section className="tp-card" aria-label={words.compareWith}>
            <h4 className="small-label">{comparison.detail?.specification?.name || words.untitled}</h4>
            {comparison.error ? <p className="nb-draft-error">{errorText(comparison.error)}</p> : <CountingResult result={comparison.result} detail={comparison.detail} />}
          </section>
        ) : null}
      </>
    );
  } else if (lens === "reasoning") {
    body = (
      <section className="tp-form">
        <div className="nb-row tp-grid">
          {construction}
          <Button onClick={calculate}>{words.calculate}</Button>
        </div>
        {count?.result?.evidence ? (
          <Kept answer={count} api={api}>
            <CountingResult result={count.result} detail={detail} />
            <ul className="tp-evidence">
              <Reasoning evidence={count.result.evidence} />
            </ul>
          </Kept>
        ) : (
          <p className="nb-muted">{words.reasoningNote}</p>
        )}
      </section>
    );
  }
  return (
    <div className="tp-screen">
      {problem ? (
        <p className="nb-draft-error" role="alert">
          {problem}
        </p>
      ) : null}
      {body}
    </div>
  );
}
