// The probability investigation: the model as it was confirmed, its space
// by mass bars, a table, a probability tree or order groups, the probability
// of an event or the relation of two, the distribution of a variable, all
// under a chosen condition; proposed results checked; grouped or conditioned
// copies; and seeded trials. Every figure is the exact result the service
// answered; the drawings only scale it.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { copyProbabilityValueWords as cw, probabilityResultWords as rw, probabilityTypesWords as tw, probabilityWorkspaceWords as words } from "../../use-color-mode.js";
import { COPIED_INPUT, drawnSize, equallyLikely, givenIds, givenOf, orderGroupable, primitivePaths, probabilityClaim, rationalLatex, rationalText, samePath, WINDOW_ROWS } from "./probability.js";
import { eventName, GivenBar } from "./GivenBar.jsx";
import { itemChoices, named, Pick } from "./Pick.jsx";
import { ProbabilityTrials, TrialsResult } from "./ProbabilityTrials.jsx";
import { outcomeLabels } from "./topics.js";

// An outcome named by its label (atoms) or by its members (a counting space).
export function outcomeName(outcome, specification) {
  if (outcome && typeof outcome === "object" && outcome.kind === "atom") {
    return (specification?.space?.outcomes || []).find((o) => o.id === outcome.id)?.label || "";
  }
  const counting = specification?.space?.specification;
  return outcomeLabels(outcome, counting).join(", ");
}

function Exact({ value }) {
  return <MathText latex={rationalLatex(value)} />;
}

// Mass bars: one bar per outcome, its length the exact probability scaled.
export function MassBars({ rows, specification, value = (row) => row.probability, label = (row) => outcomeName(row.outcome, specification) }) {
  const width = 480;
  const line = 26;
  const labelWidth = 150;
  const top = Math.max(...rows.map((row) => drawnSize(value(row))), 0) || 1;
  const height = rows.length * line + 8;
  return (
    <svg className="tp-plot pb-bars" viewBox={`0 0 ${width} ${height}`} role="img" aria-label={rw.probability} data-testid="mass-bars">
      {rows.map((row, i) => {
        const size = drawnSize(value(row));
        const y = 4 + i * line;
        return (
          <g key={i} className={row.included === false ? "pb-excluded" : undefined}>
            <text x="4" y={y + 17} className="pb-label">
              {label(row)}
            </text>
            <rect x={labelWidth} y={y + 4} height={line - 10} width={Math.max(0, (size / top) * (width - labelWidth - 90))} className="pb-bar" />
            <text x={width - 84} y={y + 17} className="pb-label">
              {rationalText(value(row))}
            </text>
          </g>
        );
      })}
    </svg>
  );
}

// A probability tree: the current node and its branches, each edge with the
// exact probability of the branch given the node.
function Tree({ rows, specification, onOpen }) {
  const width = 480;
  const gap = 34;
  const height = Math.max(1, rows.length) * gap + 10;
  const rootY = height / 2;
  return (
    <svg className="tp-plot pb-tree" viewBox={`0 0 ${width} ${height}`} role="img" aria-label={words.modes.tree} data-testid="probability-tree">
      <circle cx="16" cy={rootY} r="5" className="pb-node" />
      {rows.map((row, i) => {
        const y = 5 + gap / 2 + i * gap;
        return (
          <g
            key={i}
            className={row.complete ? undefined : "pb-open"}
            {...(row.complete ? {} : { role: "button", tabIndex: 0, onClick: () => onOpen(row), onKeyDown: (event) => (event.key === "Enter" || event.key === " ") && onOpen(row) })}
          >
            <rect x="290" y={y - gap / 2} width={width - 290} height={gap} className="pb-hit" />
            <line x1="16" y1={rootY} x2="300" y2={y} className="pb-edge" />
            <text x="222" y={rootY + 0.75 * (y - rootY) - 5} className="pb-label">
              {rationalText(row.probability)}
            </text>
            <circle cx="300" cy={y} r="5" className="pb-node" />
            <text x="312" y={y + 5} className="pb-label">
              {outcomeLabels([row.member], specification?.space?.specification).join(", ")}
            </text>
          </g>
        );
      })}
    </svg>
  );
}

// The law of another probability model of the document, beside this one's
// window: the same offset and size, with no condition (its events are its
// own).
function useComparison(api, otherId, shownWindow) {
  const [shown, setShown] = useState(null);
  const { controller, view } = api;
  const key = otherId && shownWindow ? `${otherId}:${shownWindow.offset}` : "";
  useEffect(() => {
    const other = (view.mathDocument?.items || []).find((i) => i.itemId === otherId);
    if (!other || !shownWindow) {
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
          profile: "finite-probability-v1",
          item: { itemId: other.itemId, versionId: other.versionId },
          operation: "probability_law",
          offset: shownWindow.offset,
          count: WINDOW_ROWS,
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

function givenText(given, spec) {
  const ids = givenIds(given);
  return ids.length ? tw.all(ids.map((id) => eventName(id, spec))) : "";
}

// One probability result: a law window, an event, a relation, a
// distribution, a tree or groups window, a claim, or a kept run.
export function ProbabilityResult({ result, args, detail }) {
  const spec = detail?.specification;
  if (!result) return null;
  if (result.kind === "trials") return <TrialsResult run={result.run} detail={detail} />;
  if (result.status && result.status !== "exact") {
    return <p className="nb-muted">{result.diagnostic ? errorText(result.diagnostic) : result.status === "partial" ? rw.partial : rw.notExact}</p>;
  }
  const given = givenText(args?.given, spec);
  if (result.kind === "law") {
    const rows = result.rows || [];
    const first = rows.length ? Number(rows[0].rank) + 1 : 0;
    return (
      <div className="tp-result">
        <p>{rw.window(first, rows.length ? Number(rows[rows.length - 1].rank) + 1 : 0, result.cardinality)}</p>
        {args?.mode === "table" ? (
          <table className="tp-table" data-testid="law-table">
            <thead>
              <tr>
                <th>{rw.outcome}</th>
                <th>{rw.mass}</th>
                <th>{rw.probability}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.rank}>
                  <td>{outcomeName(row.outcome, spec)}</td>
                  <td>
                    <Exact value={row.mass} />
                  </td>
                  <td>{row.included === false ? <span className="nb-muted">{rw.excluded}</span> : <Exact value={row.probability} />}</td>
                </tr>
              ))}
            </tbody>
          </table>
        ) : (
          <MassBars rows={rows} specification={spec} />
        )}
      </div>
    );
  }
  if (result.kind === "event") {
    const name = args?.eventId ? eventName(args.eventId, spec) : tw.unnamed;
    return (
      <p className="tp-result" data-testid="event-probability">
        <MathText latex={`${given ? `P(\\text{${name}} \\mid \\text{${given}})` : `P(\\text{${name}})`} = ${rationalLatex(result.probability)}`} />
      </p>
    );
  }
  if (result.kind === "relation") {
    return (
      <div className="tp-result" data-testid="event-relation">
        <p>
          {rw.intersection} <Exact value={result.intersection} /> · {rw.product} <Exact value={result.product} /> · {rw.union} <Exact value={result.union} />
        </p>
        <p>
          <strong>{result.independent ? rw.independent : rw.dependent}</strong>
          {result.disjoint ? ` ${rw.disjoint}` : ""}
        </p>
      </div>
    );
  }
  if (result.kind === "distribution") {
    const rows = result.rows || [];
    return (
      <div className="tp-result" data-testid="distribution">
        {rows.length ? <MassBars rows={rows} specification={spec} label={(row) => rationalText(row.value)} /> : null}
        <p>
          {rw.expectation} <Exact value={result.expectation} /> · {rw.variance} <Exact value={result.variance} />
        </p>
      </div>
    );
  }
  if (result.kind === "tree") {
    return (
      <ul className="tp-outcomes">
        {(result.rows || []).map((row, i) => (
          <li key={i}>
            {outcomeLabels(row.prefix, spec?.space?.specification).join(", ")} · <Exact value={row.probability} />
          </li>
        ))}
      </ul>
    );
  }
  if (result.kind === "groups") {
    return (
      <ul className="tp-outcomes">
        {(result.groups || result.rows || []).map((group, i) => (
          <li key={i}>
            {outcomeName(group.outcome, spec)} · <Exact value={group.probability} />
          </li>
        ))}
      </ul>
    );
  }
  if (result.kind === "claim") {
    return (
      <p className={`tp-result tp-outcome-${result.outcome}`} data-testid="claim-outcome">
        <strong>{rw.outcomes[result.outcome] ?? rw.outcomes.unavailable}</strong> · {words.claimKinds[result.claim?.kind] ?? ""}
      </p>
    );
  }
  return <p className="nb-muted">{rw.notExact}</p>;
}

// An exact probability copied into a new model: its value is recalculated
// from this item when the copy is reviewed.
function CopyProbability({ answer, api }) {
  const value = answer?.result?.kind === "event" && answer.result.status === "exact" ? answer.result.probability : null;
  if (!value) return null;
  const { notebookId, requestId, item, ...operationArguments } = answer.arguments || {};
  const sourceValue = { item: { itemId: api.item.itemId, versionId: api.item.versionId }, operationArguments, resultValuePath: "/result/probability", inputId: COPIED_INPUT };
  return (
    <div className="nb-row tp-copy" role="group" aria-label={cw.title}>
      <span className="small-label">{cw.title}</span>
      <Button size="sm" variant="ghost" onClick={() => api.review({ sourceValue, copiedValue: rationalText(value) }, "probability")}>
        {cw.model}
      </Button>
    </div>
  );
}

function Kept({ answer, api, children }) {
  return (
    <div className="tp-card">
      {children ?? <ProbabilityResult result={answer.result} args={answer.arguments} detail={api.detail} />}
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

function Explain() {
  const [open, setOpen] = useState(false);
  return (
    <section className="tp-card pb-explain">
      <Button size="sm" variant="ghost" aria-expanded={open} onClick={() => setOpen(!open)}>
        {words.explainTitle}
      </Button>
      {open ? words.explain.map((line) => <p key={line}>{line}</p>) : null}
    </section>
  );
}

// What the screen saves of its choices, as the item's view holds them:
// whether another probability is compared and, since the view has no field
// of its own for it, which one among the screen's operation drafts; a
// claim's draft as text.
export const probabilityView = {
  claimStart: (events, variables, saved) => ({ kind: "probability", value: "", eventId: events[0]?.id ?? "", variableId: variables[0]?.id ?? "", leftEventId: events[0]?.id ?? "", rightEventId: events[1]?.id ?? events[0]?.id ?? "", holds: "true", ...(saved || {}) }),
  compare: (itemId) => ({ compare: Boolean(itemId), operationDraft: { compareWith: String(itemId ?? "") } }),
  claimDraft: (claim) => ({ claimDraft: Object.fromEntries(Object.entries(claim).map(([k, v]) => [k, String(v ?? "")])) }),
};

export function ProbabilityScreen({ api }) {
  const { detail, lens, state } = api;
  const spec = detail.specification;
  const counting = spec.space?.kind === "counting";
  const events = spec.events || [];
  const variables = spec.variables || [];
  const [ids, setIds] = useState(() => givenIds(state.given));
  const given = givenOf(ids);
  // Order groups (and the grouped copies made of them) belong to a space
  // that is one ordered draw.
  const grouping = counting && orderGroupable(spec.space.specification);
  const modes = counting ? ["mass", "table", "tree", ...(grouping ? ["groups"] : [])] : ["mass", "table"];
  const [mode, setMode] = useState(modes.includes(state.spaceMode) ? state.spaceMode : "mass");
  const [space, setSpace] = useState(null);
  const [prefix, setPrefix] = useState(Array.isArray(state.prefix) ? state.prefix : []);
  // The primitive choice the tree follows: the root unless the construction
  // combines several.
  const treePaths = counting ? primitivePaths(spec.space.specification) : [];
  const [path, setPath] = useState(() => (treePaths.some((p) => samePath(p.path, state.path)) ? state.path : treePaths[0]?.path ?? []));
  // The window shown when the view was left, asked for again by the next
  // calculation of the same mode.
  const resumeAt = useRef(typeof state.offset === "string" && /^[0-9]+$/.test(state.offset) ? state.offset : "0");
  const openedMode = useRef(mode);
  const [eventId, setEventId] = useState(events.some((e) => e.id === state.eventId) ? state.eventId : events[0]?.id ?? "");
  const [rightId, setRightId] = useState(events.some((e) => e.id === state.rightEventId) ? state.rightEventId : "");
  const [eventAnswer, setEventAnswer] = useState(null);
  const [variableId, setVariableId] = useState(variables.some((v) => v.id === state.variableId) ? state.variableId : variables[0]?.id ?? "");
  const [distribution, setDistribution] = useState(null);
  const [claim, setClaim] = useState(() => probabilityView.claimStart(events, variables, state.claimDraft));
  const [checked, setChecked] = useState(null);
  const [problem, setProblem] = useState(null);
  const [compareId, setCompareId] = useState(state.compare ? state.operationDraft?.compareWith ?? "" : "");
  const others = (api.view.mathDocument?.items || []).filter((i) => i.kind === "probabilityInvestigation" && i.itemId !== api.item.itemId);
  const lawWindow = space?.result?.kind === "law" ? { offset: String(space.arguments?.offset ?? "0") } : null;
  const comparison = useComparison(api, others.some((o) => o.itemId === compareId) ? compareId : "", lawWindow);

  const chooseIds = (next) => {
    setIds(next);
    api.edit({ given: givenOf(next) });
  };

  const loadSpace = async (offset = "0", at = prefix, cursor = null, along = path) => {
    setProblem(null);
    const base = { given, ...(cursor ? { cursor } : {}) };
    let answer = null;
    if (mode === "tree") answer = await api.run("probability_tree", { ...base, prefix: at, path: along });
    else if (mode === "groups") answer = await api.run("probability_order_groups", { ...base, offset, count: WINDOW_ROWS });
    else answer = await api.run("probability_law", { ...base, offset, count: WINDOW_ROWS });
    if (answer) {
      setSpace({ ...answer, mode });
      if (mode !== "tree") api.edit({ offset: String(offset) });
    }
  };

  // The first calculation after the view is opened again returns to the
  // window that was shown.
  const calculateSpace = () => {
    const offset = mode === openedMode.current && mode !== "tree" ? resumeAt.current : "0";
    resumeAt.current = "0";
    loadSpace(offset);
  };

  const choosePath = (next) => {
    setPath(next);
    setPrefix([]);
    api.edit({ path: next, prefix: [] });
    if (mode === "tree") loadSpace("0", [], null, next);
  };

  const calculateEvent = async () => {
    setProblem(null);
    const answer = rightId ? await api.run("probability_relation", { left: eventId, right: rightId, given }) : await api.run("probability_event", { eventId, given });
    if (answer) setEventAnswer(answer);
  };

  const calculateDistribution = async () => {
    setProblem(null);
    const answer = await api.run("probability_distribution", { variableId, given });
    if (answer) setDistribution(answer);
  };

  const changeClaim = (patch) => {
    const next = { ...claim, ...patch };
    setClaim(next);
    api.edit(probabilityView.claimDraft(next));
  };

  const check = async () => {
    const answer = await api.run("check_probability_claim", { claim: probabilityClaim(claim, given) });
    if (answer) setChecked(answer);
  };

  // A copy of this model opened in the review: grouped (optionally with
  // equally likely groups) or conditioned on the current condition.
  const copy = async (mode, equal = false) => {
    setProblem(null);
    if (mode === "conditioned" && !given) {
      setProblem(words.conditionFirst);
      return;
    }
    try {
      const answer = await api.controller.read("prepare_probability_copy", { notebookId: api.view.notebook.id, item: { itemId: api.item.itemId, versionId: api.item.versionId }, mode, given });
      const prepared = { specification: answer.specification, bindings: answer.bindings || [], sourceModel: answer.sourceModel, omittedEvents: answer.omittedEvents || [] };
      api.review({ copy: equal ? equallyLikely(prepared) : prepared }, "probability");
    } catch (failure) {
      setProblem(errorText(failure));
    }
  };

  const givenBar = <GivenBar spec={spec} ids={ids} onIds={chooseIds} />;
  let body = null;
  if (lens === "model") {
    const law = spec.law?.kind || "uniform";
    body = (
      <>
        <section className="tp-card" aria-label={words.title}>
          <h4 className="small-label">{words.experiment}</h4>
          {spec.experiment ? <p className="tp-typed">{spec.experiment}</p> : null}
          <h4 className="small-label">{words.outcomeSpace}</h4>
          <p>{counting ? words.countingSpace : words.namedOutcomes((spec.space?.outcomes || []).length)}</p>
          <h4 className="small-label">{words.lawTitle}</h4>
          <p>{words.laws[law]}</p>
          <div className="nb-row">
            <Button size="sm" variant="outline" onClick={() => api.setLens("space")}>
              {words.explore}
            </Button>
          </div>
        </section>
        <section className="tp-form" aria-label={words.checkTitle}>
          <h4 className="small-label">{words.checkTitle}</h4>
          {givenBar}
          <div className="nb-row tp-grid">
            <Pick
              label={words.claim}
              value={claim.kind}
              onPick={(kind) => changeClaim({ kind })}
              options={["probability", "independence", "expectation", "variance"].map((kind) => ({ value: kind, label: words.claimKinds[kind] }))}
            />
            {claim.kind === "probability" ? (
              <Pick label={words.event} value={claim.eventId} onPick={(eventId) => changeClaim({ eventId })} options={named(events)} />
            ) : null}
            {claim.kind === "expectation" || claim.kind === "variance" ? (
              <Pick label={words.variable} value={claim.variableId} onPick={(variableId) => changeClaim({ variableId })} options={named(variables)} />
            ) : null}
            {claim.kind === "independence" ? (
              <>
                {["leftEventId", "rightEventId"].map((side) => (
                  <Pick
                    key={side}
                    label={side === "leftEventId" ? words.event : words.secondEvent}
                    value={claim[side]}
                    onPick={(id) => changeClaim({ [side]: id })}
                    options={named(events)}
                  />
                ))}
                <Pick
                  label={words.relationHolds}
                  value={claim.holds === "false" ? "false" : "true"}
                  onPick={(holds) => changeClaim({ holds })}
                  options={[
                    { value: "true", label: words.independent },
                    { value: "false", label: words.dependent },
                  ]}
                />
              </>
            ) : (
              <label className="nb-field-label">
                {words.proposedValue}
                <input className="nb-input tp-short" aria-label={words.proposedValue} value={claim.value} onChange={(event) => changeClaim({ value: event.target.value })} />
              </label>
            )}
          </div>
          <Button variant="outline" onClick={check}>
            {words.check}
          </Button>
          {checked ? <Kept answer={checked} api={api} /> : null}
        </section>
        <section className="tp-form" aria-label={words.copiesTitle}>
          <h4 className="small-label">{words.copiesTitle}</h4>
          <div className="nb-row">
            {grouping ? (
              <>
                <Button size="sm" variant="outline" onClick={() => copy("grouped")}>
                  {words.keepGrouped}
                </Button>
                <Button size="sm" variant="ghost" onClick={() => copy("grouped", true)}>
                  {words.equallyLikely}
                </Button>
              </>
            ) : null}
            <Button size="sm" variant="outline" disabled={!given} onClick={() => copy("conditioned")}>
              {words.keepConditioned}
            </Button>
          </div>
          {!given && events.length ? <p className="nb-muted">{words.conditionFirst}</p> : null}
        </section>
      </>
    );
  } else if (lens === "space") {
    body = (
      <section className="tp-form">
        {givenBar}
        <div className="nb-row tp-grid">
          <Pick
            label={words.spaceMode}
            value={mode}
            onPick={(chosen) => {
              setMode(chosen);
              setSpace(null);
              setPrefix([]);
              api.edit({ spaceMode: chosen, prefix: [] });
            }}
            options={modes.map((m) => ({ value: m, label: words.modes[m] }))}
          />
          <Button onClick={calculateSpace}>{words.calculate}</Button>
          {others.length && (mode === "mass" || mode === "table") ? (
            <Pick
              label={words.compareWith}
              value={compareId}
              onPick={(chosen) => {
                setCompareId(chosen);
                api.edit(probabilityView.compare(chosen));
              }}
              none={words.noComparison}
              options={itemChoices(others, words.untitled)}
            />
          ) : null}
        </div>
        {mode === "tree" && treePaths.length > 1 ? (
          <Pick
            label={words.treeOf}
            value={String(treePaths.findIndex((p) => samePath(p.path, path)))}
            onPick={(chosen) => choosePath(treePaths[Number(chosen)]?.path ?? [])}
            options={treePaths.map((p, i) => ({ value: String(i), label: p.labels.join(" · ") }))}
          />
        ) : null}
        {mode === "tree" && prefix.length ? (
          <div className="nb-row">
            <span>{outcomeLabels(prefix, spec.space?.specification).join(", ")}</span>
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                setPrefix([]);
                loadSpace("0", []);
              }}
            >
              {words.treeRoot}
            </Button>
          </div>
        ) : null}
        {space ? (
          <Kept answer={space} api={api}>
            {space.mode === "tree" && space.result.status === "exact" ? (
              <Tree
                rows={space.result.rows || []}
                specification={spec}
                onOpen={(row) => {
                  setPrefix(row.prefix);
                  api.edit({ prefix: row.prefix });
                  loadSpace("0", row.prefix);
                }}
              />
            ) : (
              <ProbabilityResult result={space.result} args={{ ...space.arguments, mode: space.mode }} detail={detail} />
            )}
            {space.result.nextCursor ? (
              <Button size="sm" variant="outline" onClick={() => loadSpace(String(space.result.nextCursor.offset ?? "0"), prefix, space.result.nextCursor)}>
                {words.nextWindow}
              </Button>
            ) : null}
          </Kept>
        ) : null}
        {comparison && lawWindow ? (
          <section className="tp-card" aria-label={words.compareWith} data-testid="comparison">
            <h4 className="small-label">{comparison.detail?.specification?.name || words.untitled}</h4>
            {comparison.error ? <p className="nb-draft-error">{errorText(comparison.error)}</p> : <ProbabilityResult result={comparison.result} args={{ mode }} detail={comparison.detail} />}
          </section>
        ) : null}
        <Explain />
      </section>
    );
  } else if (lens === "events") {
    body = events.length ? (
      <section className="tp-form">
        {givenBar}
        <div className="nb-row tp-grid">
          <Pick
            label={words.event}
            value={eventId}
            onPick={(chosen) => {
              setEventId(chosen);
              api.edit({ eventId: chosen, leftEventId: chosen });
            }}
            options={named(events)}
          />
          <Pick
            label={words.secondEvent}
            value={rightId}
            onPick={(chosen) => {
              setRightId(chosen);
              api.edit({ rightEventId: chosen });
            }}
            none={words.noSecond}
            options={named(events)}
          />
          <Button onClick={calculateEvent}>{words.calculate}</Button>
        </div>
        {eventAnswer ? (
          <Kept answer={eventAnswer} api={api}>
            <ProbabilityResult result={eventAnswer.result} args={eventAnswer.arguments} detail={detail} />
            <CopyProbability answer={eventAnswer} api={api} />
          </Kept>
        ) : null}
        <Explain />
      </section>
    ) : (
      <p className="nb-muted">{words.noEvents}</p>
    );
  } else if (lens === "distribution") {
    body = variables.length ? (
      <section className="tp-form">
        {givenBar}
        <div className="nb-row tp-grid">
          <Pick
            label={words.variable}
            value={variableId}
            onPick={(chosen) => {
              setVariableId(chosen);
              api.edit({ variableId: chosen });
            }}
            options={named(variables)}
          />
          <Button onClick={calculateDistribution}>{words.calculate}</Button>
        </div>
        {distribution ? <Kept answer={distribution} api={api} /> : null}
        <Explain />
      </section>
    ) : (
      <p className="nb-muted">{words.noVariables}</p>
    );
  } else if (lens === "trials") {
    body = (
      <>
        {givenBar}
        <ProbabilityTrials api={api} given={given} />
      </>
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
