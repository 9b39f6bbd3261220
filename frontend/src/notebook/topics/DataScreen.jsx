// The screen of a data investigation inside the topic workspace: the table
// of observations with its quality check, filter and stored original; the
// distribution of a column (summary with its box plot, histogram of typed
// exact edges, frequencies, observations on a line); group summaries; paired
// columns; the comparison with a probability model; claims checked against
// an analysis; and the empirical model made from a column.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { errorText } from "../../errors.js";
import { dataResultWords as rw, dataTypesWords as types, dataWorkspaceWords as ww, probabilityTypesWords as ptw } from "../../use-color-mode.js";
import { useAddedFocus } from "../addedFocus.js";
import { refOf } from "../document/items.js";
import { parseRational } from "../rational.js";
import { BoxPlot, FrequencyBars, HistogramChart, Scatter } from "./DataCharts.jsx";
import { DataTable, valueWords } from "./DataTable.jsx";
import { comparedArguments, comparisonKind, comparisonModel, exactText, filterOf, levelChoice, parseEdges, POINT_WINDOW, RESULT_WINDOW, TABLE_WINDOW, withoutRowIds } from "./data.js";
import { eventName, GivenBar } from "./GivenBar.jsx";
import { itemChoices, Pick } from "./Pick.jsx";
import { givenIds, givenOf } from "./probability.js";

const SUMMARY_FIELDS = ["n", "mean", "median", "minimum", "maximum", "range", "q1", "q3", "iqr", "sum", "varianceN", "varianceSample", "standardDeviationN", "standardDeviationSample"];
const POLICIES = ["requireComplete", "excludeWithCounts"];
const ROUTING = new Set(["notebookId", "requestId", "profile", "item", "contextId", "operation"]);

// The arguments of an answer without the fields that route it.
const ownArguments = (args) => Object.fromEntries(Object.entries(args || {}).filter(([key]) => !ROUTING.has(key)));

function Counts({ counts }) {
  if (!counts) return null;
  return (
    <p className="nb-muted">
      {counts.contributing !== undefined ? rw.counts(counts.contributing, counts.missing ?? 0, counts.invalid ?? 0) : rw.included(counts.filterIncluded ?? 0, counts.totalRows ?? 0)}
    </p>
  );
}

// A model comparison: for every value either side knows, the observed count
// beside the model's exact probability, the count it expects from as many
// observations, and their difference.
// The name of one value a model comparison counts.
function comparedLabel(result, column, bin) {
  const outcomes = result.modelSpecification?.space?.outcomes || [];
  if (bin.value?.kind === "atom") return outcomes.find((o) => o.id === bin.value.id)?.label ?? bin.value.id;
  if (String(bin.key ?? "").startsWith("outside:")) return rw.outsideBucket(valueWords(bin.value, column));
  if (bin.value?.kind === "boolean" && column?.kind !== "boolean") return bin.value.value ? ww.eventOccurred : ww.eventDidNotOccur;
  return valueWords(bin.value, column);
}

function ComparisonResult({ result, column }) {
  const label = (bin) => comparedLabel(result, column, bin);
  return (
    <div className="dt-result" data-testid="model-comparison">
      <h5 className="small-label">
        {rw.comparisonTitle} · {column?.name}
      </h5>
      <FrequencyBars bins={result.bins} label={label} />
      <table className="tp-table">
        <thead>
          <tr>
            <th scope="col">{rw.category}</th>
            <th scope="col">{rw.count}</th>
            <th scope="col">{rw.binFrequency}</th>
            <th scope="col">{rw.modelProbability}</th>
            <th scope="col">{rw.expectedCount}</th>
            <th scope="col">{rw.countDifference}</th>
          </tr>
        </thead>
        <tbody>
          {result.bins.map((bin, i) => (
            <tr key={bin.key ?? i}>
              <td>
                {label(bin)}
                {bin.outsideSupport ? <span className="nb-muted"> · {rw.outsideSupport}</span> : null}
              </td>
              <td>{bin.count}</td>
              <td>{bin.frequency ? exactText(bin.frequency) : "—"}</td>
              <td>{exactText(bin.probability)}</td>
              <td>{exactText(bin.expectedCount)}</td>
              <td data-testid="count-difference">{exactText(bin.countDifference)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {givenIds(result.model?.given).length ? <p className="nb-muted">{rw.givenLine(ptw.all(givenIds(result.model.given).map((id) => eventName(id, result.modelSpecification))))}</p> : null}
      {result.estimatedFromSameData ? <p className="nb-muted">{rw.sameData}</p> : null}
      <Counts counts={result.counts} />
    </div>
  );
}

// One data result as shown, kept or fresh; `columns` names its columns.
export function DataResult({ result, args, detail }) {
  const columns = detail?.specification?.columns || [];
  const column = columns.find((c) => c.id === args?.columnId);
  const nameOf = (id) => columns.find((c) => c.id === id)?.name ?? "";
  if (!result) return null;
  if (result.status === "checked" || result.status === "refuted") {
    return (
      <div className="dt-result">
        <p>
          <strong>{rw.statuses[result.status]}</strong> · {rw.actual} {exactText(result.actual)} · {rw.proposed} {exactText(result.proposed)}
        </p>
      </div>
    );
  }
  if (result.modelSpecification) return <ComparisonResult result={result} column={column} />;
  if (result.bins && result.bins[0]?.lower !== undefined) {
    return (
      <div className="dt-result">
        <h5 className="small-label">
          {rw.histogram} · {column?.name}
        </h5>
        <HistogramChart bins={result.bins} />
        <table className="tp-table">
          <thead>
            <tr>
              <th scope="col">{rw.interval}</th>
              <th scope="col">{rw.binCount}</th>
              <th scope="col">{rw.binFrequency}</th>
              <th scope="col">{rw.binDensity}</th>
            </tr>
          </thead>
          <tbody>
            {result.bins.map((bin, i) => (
              <tr key={i}>
                <td>{rw.bin(exactText(bin.lower), exactText(bin.upper), bin.upperClosed)}</td>
                <td>{bin.count}</td>
                <td>{exactText(bin.frequency)}</td>
                <td>{exactText(bin.density)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <Counts counts={result.counts} />
      </div>
    );
  }
  if (result.bins) {
    return (
      <div className="dt-result">
        <h5 className="small-label">
          {rw.frequencies} · {column?.name}
        </h5>
        <FrequencyBars bins={result.bins} label={(bin) => valueWords(bin.value, column)} />
        <table className="tp-table">
          <thead>
            <tr>
              <th scope="col">{rw.category}</th>
              <th scope="col">{rw.count}</th>
              <th scope="col">{rw.share}</th>
            </tr>
          </thead>
          <tbody>
            {result.bins.map((bin, i) => (
              <tr key={i}>
                <td>{valueWords(bin.value, column)}</td>
                <td>{bin.count}</td>
                <td>{exactText(bin.frequency)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <Counts counts={result.counts} />
      </div>
    );
  }
  if (result.points) {
    return (
      <div className="dt-result">
        <h5 className="small-label">{result.xColumnId === result.yColumnId ? `${rw.line} · ${nameOf(result.xColumnId)}` : `${rw.pairs} · ${nameOf(result.xColumnId)} · ${nameOf(result.yColumnId)}`}</h5>
        <Scatter points={result.points} />
        {result.counts ? <p className="nb-muted">{rw.pairCounts(result.counts.contributing ?? 0, result.counts.missingXOnly ?? 0, result.counts.missingYOnly ?? 0, result.counts.bothMissing ?? 0)}</p> : null}
      </div>
    );
  }
  if (result.groups) {
    const groupColumn = columns.find((c) => c.id === args?.groupColumnId);
    return (
      <div className="dt-result">
        <h5 className="small-label">
          {rw.groups} · {column?.name} · {groupColumn?.name}
        </h5>
        <table className="tp-table">
          <thead>
            <tr>
              <th scope="col">{rw.group}</th>
              {["n", "mean", "median", "minimum", "maximum"].map((field) => (
                <th key={field} scope="col">
                  {rw.fields[field]}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {result.groups.map((group, i) => (
              <tr key={i}>
                <td>{group.value?.kind === "missing" ? rw.missingGroup : valueWords(group.value, groupColumn)}</td>
                {["n", "mean", "median", "minimum", "maximum"].map((field) => (
                  <td key={field}>{field === "n" ? group.summary?.n ?? 0 : exactText(group.summary?.[field])}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
        {result.excludedMissingKeys ? <p className="nb-muted">{rw.excludedKeys(result.excludedMissingKeys)}</p> : null}
      </div>
    );
  }
  if (result.mean !== undefined || result.n !== undefined) {
    return (
      <div className="dt-result">
        <h5 className="small-label">
          {rw.summary} · {column?.name}
        </h5>
        <dl className="dt-summary" data-testid="data-summary">
          {SUMMARY_FIELDS.filter((field) => result[field] !== undefined && result[field] !== null).map((field) => (
            <div key={field} className="dt-summary-row">
              <dt>{rw.fields[field]}</dt>
              <dd>
                {field === "n" ? result.n : exactText(result[field])}
                {result.unitLabel && !field.startsWith("variance") && field !== "n" ? ` ${result.unitLabel}` : ""}
                {result.varianceUnit && field.startsWith("variance") ? ` ${result.varianceUnit}` : ""}
              </dd>
            </div>
          ))}
        </dl>
        {result.boxPlot ? (
          <>
            <h5 className="small-label">{rw.boxPlot}</h5>
            <BoxPlot summary={result} />
            <p className="nb-muted">
              {rw.fences(exactText(result.boxPlot.lowerFence), exactText(result.boxPlot.upperFence))} · {rw.outliers(result.boxPlot.outlierCount ?? 0)}
            </p>
          </>
        ) : null}
        <Counts counts={result.counts} />
      </div>
    );
  }
  if (result.columns) {
    return (
      <div className="dt-result">
        <h5 className="small-label">{rw.quality}</h5>
        <ul className="dt-quality">
          {result.columns.map((q) => (
            <li key={q.columnId}>{rw.columnQuality(nameOf(q.columnId), q.valid, q.missing, q.invalid)}</li>
          ))}
        </ul>
        <p className="nb-muted">{rw.duplicates(result.duplicateValueRows ?? 0)}</p>
        <Counts counts={result.counts} />
      </div>
    );
  }
  return <p className="nb-muted">{rw.empty}</p>;
}

// A kept or fresh result with its actions.
function ResultCard({ api, answer, onPage, pageSize, onReveal, children }) {
  const result = answer.result || {};
  const offset = Number(answer.arguments?.offset ?? 0);
  const shown = (result.bins || result.points || result.groups || []).length;
  const total = result.totalBins ?? result.totalGroups ?? null;
  const more = total !== null ? offset + shown < total : shown >= pageSize;
  const rowIds = [...new Set([...(result.bins || []).flatMap((b) => b.rowIds || []), ...(result.points || []).map((p) => p.rowId), ...(result.groups || []).flatMap((g) => g.rowIds || [])])].slice(0, 256);
  return (
    <section className="tp-card dt-card">
      <DataResult result={result} args={answer.arguments} detail={api.detail} />
      {children}
      <div className="nb-row">
        <Button size="sm" variant="outline" onClick={() => api.keep(answer)}>
          {ww.keep}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => api.ask(answer, ww.ask)}>
          {ww.ask}
        </Button>
        {onPage && offset > 0 ? (
          <Button size="sm" variant="ghost" onClick={() => onPage(Math.max(0, offset - pageSize))}>
            {ww.previousResults}
          </Button>
        ) : null}
        {onPage && more && shown ? (
          <Button size="sm" variant="ghost" onClick={() => onPage(offset + shown)}>
            {ww.nextResults}
          </Button>
        ) : null}
        {rowIds.length ? (
          <Button size="sm" variant="ghost" onClick={() => onReveal(rowIds)}>
            {ww.reveal}
          </Button>
        ) : null}
      </div>
    </section>
  );
}

// The quantities of an analysis's result a claim can name, each as the
// result's words name it: the summary's fields, each group's, each
// interval's or category's count and share. `path` points into the result.
export function claimChoices(result, args, columns = []) {
  if (!result || typeof result !== "object") return [];
  const column = columns.find((c) => c.id === args?.columnId);
  const present = (value) => value !== undefined && value !== null && (typeof value !== "object" || "numerator" in value);
  const choices = [];
  for (const field of SUMMARY_FIELDS) if (present(result[field])) choices.push({ path: `/${field}`, label: rw.fields[field] });
  if (Array.isArray(result.groups)) {
    const groupColumn = columns.find((c) => c.id === args?.groupColumnId);
    result.groups.forEach((group, i) => {
      const name = group.value?.kind === "missing" ? rw.missingGroup : valueWords(group.value, groupColumn);
      for (const field of ["n", "mean", "median", "minimum", "maximum"]) {
        if (present(group.summary?.[field])) choices.push({ path: `/groups/${i}/summary/${field}`, label: `${rw.fields[field]} · ${name}` });
      }
    });
  }
  if (Array.isArray(result.bins)) {
    const compared = Boolean(result.modelSpecification);
    result.bins.forEach((bin, i) => {
      const interval = bin.lower !== undefined;
      const name = interval ? rw.bin(exactText(bin.lower), exactText(bin.upper), bin.upperClosed) : compared ? comparedLabel(result, column, bin) : valueWords(bin.value, column);
      const fields = [
        ["count", interval ? rw.binCount : rw.count],
        ["frequency", interval ? rw.binFrequency : rw.share],
        ["density", rw.binDensity],
        ["probability", rw.modelProbability],
        ["expectedCount", rw.expectedCount],
        ["countDifference", rw.countDifference],
      ];
      for (const [field, word] of fields) if (present(bin[field])) choices.push({ path: `/bins/${i}/${field}`, label: `${word} · ${name}` });
    });
  }
  // A quality check: each column's interpreted, missing and unresolved entries.
  if (Array.isArray(result.columns)) {
    result.columns.forEach((quality, i) => {
      const name = columns.find((c) => c.id === quality.columnId)?.name ?? "";
      for (const field of ["valid", "missing", "invalid"]) if (present(quality[field])) choices.push({ path: `/columns/${i}/${field}`, label: `${rw.claimFields.quality[field]} · ${name}` });
    });
  }
  if (present(result.duplicateValueRows)) choices.push({ path: "/duplicateValueRows", label: rw.claimFields.duplicates });
  for (const field of ["contributing", "missing", "invalid", "missingXOnly", "missingYOnly", "bothMissing", "filterIncluded", "totalRows"]) {
    if (present(result.counts?.[field])) choices.push({ path: `/counts/${field}`, label: rw.claimFields.counts[field] });
  }
  return choices;
}

// The check of a proposed exact value of a quantity of the analysis shown,
// chosen among the quantities its result names.
function Claim({ api, answer }) {
  const choices = claimChoices(answer?.result, answer?.arguments, api.detail?.specification?.columns || []);
  const [claim, setClaim] = useState(() => {
    const kept = { path: "/mean", value: "", ...(api.state.claimDraft || {}) };
    return choices.length && !choices.some((choice) => choice.path === kept.path) ? { ...kept, path: choices[0].path } : kept;
  });
  const path = choices.some((choice) => choice.path === claim.path) ? claim.path : choices[0]?.path ?? claim.path;
  const [checked, setChecked] = useState(null);
  const [problem, setProblem] = useState(null);
  const change = (patch) => {
    const next = { ...claim, ...patch };
    setClaim(next);
    api.edit({ claimDraft: next });
  };
  const check = async () => {
    setProblem(null);
    if (!answer) {
      setProblem(ww.claimNeedsResult);
      return;
    }
    const read = parseRational(claim.value);
    if (read.error) {
      setProblem(read.error);
      return;
    }
    const reply = await api.run("check_data_claim", {
      contextId: api.detail.context?.id ?? null,
      claim: { operation: answer.arguments?.operation ?? answer.operation, arguments: ownArguments(answer.arguments), path, value: read.value, relation: "eq" },
    });
    if (reply) setChecked(reply);
  };
  return (
    <section className="tp-form" aria-label={ww.claimTitle}>
      <h4 className="small-label">{ww.claimTitle}</h4>
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {ww.resultField}
          <select className="nb-input" value={path} disabled={!choices.length} onChange={(event) => change({ path: event.target.value })}>
            {choices.map((choice) => (
              <option key={choice.path} value={choice.path}>
                {choice.label}
              </option>
            ))}
          </select>
        </label>
        <label className="nb-field-label">
          {ww.proposedValue}
          <input className="nb-input tp-short" value={claim.value} onChange={(event) => change({ value: event.target.value })} />
        </label>
        <Button variant="outline" onClick={check}>
          {ww.checkEquality}
        </Button>
      </div>
      {problem ? (
        <p className="nb-draft-error" role="alert">
          {problem}
        </p>
      ) : null}
      {checked ? <DataResult result={checked.result} args={checked.arguments} detail={api.detail} /> : null}
    </section>
  );
}

// The stored original, page by page of its bytes.
function Original({ api, onClose }) {
  const assetId = (api.detail.dataset?.sources || []).find((s) => s.assetId)?.assetId;
  const [offset, setOffset] = useState(0);
  const [page, setPage] = useState(null);
  useEffect(() => {
    if (!assetId) return undefined;
    let live = true;
    api.controller.read("read_data_original", { notebookId: api.view.notebook.id, assetId, offset }).then(
      (answer) => live && setPage({ answer }),
      (error) => live && setPage({ error }),
    );
    return () => {
      live = false;
    };
  }, [assetId, offset]);
  const bytes = page?.answer?.bytes || [];
  const total = Number(page?.answer?.byteLength ?? 0);
  const text = new TextDecoder("utf-8", { fatal: false }).decode(new Uint8Array(bytes));
  return (
    <section className="tp-card" aria-label={ww.storedOriginal}>
      <h4 className="small-label">{ww.storedOriginal}</h4>
      {page?.error ? <p className="nb-draft-error">{errorText(page.error)}</p> : null}
      {page?.answer ? (
        <>
          <p className="nb-muted">
            {ww.bytes} {ww.bytesShown(offset, offset + bytes.length, total)}
          </p>
          <pre className="tp-typed dt-original">{text}</pre>
        </>
      ) : null}
      <div className="nb-row">
        <Button size="sm" variant="ghost" disabled={offset === 0} onClick={() => setOffset(Math.max(0, offset - 65536))}>
          {ww.previous}
        </Button>
        <Button size="sm" variant="ghost" disabled={offset + bytes.length >= total} onClick={() => setOffset(offset + bytes.length)}>
          {ww.next}
        </Button>
        <Button size="sm" variant="ghost" onClick={onClose}>
          {ww.closeOriginal}
        </Button>
      </div>
    </section>
  );
}

// The quality check as the analysis another investigation is asked for.
const QUALITY = { operation: "data_quality", extra: {} };

// The analysis shown, asked of another data investigation of the document
// and shown beneath it; the choice is kept in the view.
function Compared({ api, others, result, recipe, columns }) {
  const [otherId, setOtherId] = useState(others.some((o) => o.itemId === api.state.compare) ? api.state.compare : "");
  const [shown, setShown] = useState(null);
  const other = others.find((o) => o.itemId === otherId) || null;
  const detail = useItemDetail(api, other);
  const key = other && detail ? `${other.versionId}:${JSON.stringify([result.operation, result.extra, recipe?.missing])}` : "";
  useEffect(() => {
    if (!key) {
      setShown(null);
      return undefined;
    }
    const asked = comparedArguments(result.operation, result.extra, recipe, columns, detail.specification?.columns);
    if (asked.error) {
      setShown({ error: asked.error === "operation" ? ww.comparedFaults.operation : ww.comparedFaults[asked.error](asked.name) });
      return undefined;
    }
    let live = true;
    api.controller
      .read("run_math_operation", {
        notebookId: api.view.notebook.id,
        requestId: globalThis.crypto.randomUUID(),
        profile: "finite-data-v1",
        item: { itemId: other.itemId, versionId: other.versionId },
        contextId: detail.context?.id ?? null,
        operation: result.operation,
        ...asked.arguments,
      })
      .then(
        (answer) => live && setShown({ answer }),
        (failure) => live && setShown({ error: errorText(failure) }),
      );
    return () => {
      live = false;
    };
  }, [key]);
  return (
    <section className="tp-card dt-card" data-testid="data-compared">
      <Pick
        label={ww.compareWith}
        value={otherId}
        onPick={(chosen) => {
          setOtherId(chosen);
          api.edit({ compare: chosen });
        }}
        none={ww.noCompared}
        options={itemChoices(others, ww.untitled)}
      />
      {shown?.error ? (
        <p className="nb-draft-error" role="alert">
          {shown.error}
        </p>
      ) : null}
      {shown?.answer ? (
        <>
          <h5 className="small-label">{ww.comparedTitle(other?.authoredText || detail?.specification?.name || ww.untitled)}</h5>
          <p className="nb-muted">{ww.comparedNote}</p>
          <DataResult result={shown.answer.result} args={shown.answer.arguments} detail={detail} />
        </>
      ) : null}
    </section>
  );
}

// The detail of another item of the document: a probability model chosen
// for a comparison, or another investigation compared with this one.
function useItemDetail(api, item) {
  const [detail, setDetail] = useState(null);
  useEffect(() => {
    if (!item) {
      setDetail(null);
      return undefined;
    }
    let live = true;
    api.controller.read("read_math_item", { notebookId: api.view.notebook.id, itemId: item.itemId, versionId: item.versionId }).then(
      (answer) => live && setDetail(answer),
      () => live && setDetail(null),
    );
    return () => {
      live = false;
    };
  }, [item?.versionId]);
  return detail;
}

// What the chosen model says about the column: the variable a numeric column
// measures, the event a Boolean (or two-level) column records, and which
// model outcome, or which side of the event, each category stands for.
function ModelMapping({ column, detail, choice, onChange }) {
  const spec = detail?.specification || {};
  const outcomes = spec.space?.kind === "atoms" ? spec.space.outcomes || [] : [];
  const events = spec.events || [];
  const kind = comparisonKind(column, choice);
  const select = (label, value, options, key, emptyLabel = ww.choose) => (
    <label className="nb-field-label">
      {label}
      <select aria-label={label} value={value ?? ""} onChange={(event) => onChange({ ...choice, [key]: event.target.value || null })}>
        <option value="">{emptyLabel}</option>
        {options.map((o) => (
          <option key={o.id} value={o.id}>
            {o.name || o.id}
          </option>
        ))}
      </select>
    </label>
  );
  if (column.kind === "numeric") return <div className="nb-row tp-grid">{select(ww.modelVariable, choice.variableId, spec.variables || [], "variableId")}</div>;
  if (column.kind === "boolean") {
    return (
      <div className="nb-row tp-grid">
        {select(ww.modelEvent, choice.eventId, events, "eventId")}
        {["true", "false"].map((truth) => (
          <p key={truth} className="nb-muted">
            {types.truth[truth]} · {truth === "true" ? ww.eventOccurred : ww.eventDidNotOccur}
          </p>
        ))}
      </div>
    );
  }
  const levels = column.kind === "categorical" ? column.categoryLevels || [] : [];
  if (!levels.length) return null;
  const categories = choice.categories || {};
  const sides = kind === "event" ? [{ value: "true", label: ww.eventOccurred }, { value: "false", label: ww.eventDidNotOccur }] : outcomes.map((o) => ({ value: `outcome:${o.id}`, label: o.label ?? o.id }));
  return (
    <div className="nb-row tp-grid">
      {levels.length === 2 ? select(ww.modelEvent, choice.eventId, events, "eventId", ww.outcomesNotEvent) : null}
      {levels.map((level) => (
        <label key={level.id} className="nb-field-label">
          {ww.mapCategory(level.label)}
          <select
            aria-label={ww.mapCategory(level.label)}
            value={levelChoice(level, kind, outcomes, categories[level.id])}
            onChange={(event) => onChange({ ...choice, categories: { ...categories, [level.id]: event.target.value } })}
          >
            {sides.map((side) => (
              <option key={side.value} value={side.value}>
                {side.label}
              </option>
            ))}
            <option value="outside">{ww.outsideModel}</option>
          </select>
        </label>
      ))}
    </div>
  );
}

const OPS = ["eq", "ne", "lt", "le", "gt", "ge"];
const CONDITIONS = ["compare", "isMissing", "isInvalid"];

// The "Filter" editor: conditions on columns, each maybe negated, combined
// by all or any; applying it sets the recipe's filter.
function FilterEditor({ columns, form, onForm, onApply }) {
  const [problem, setProblem] = useState(null);
  const conditions = form.conditions || [];
  const [conditionRows, conditionAdded] = useAddedFocus(".dt-condition");
  const set = (i, patch) => onForm({ ...form, conditions: conditions.map((c, k) => (k === i ? { ...c, ...patch } : c)) });
  const apply = () => {
    const read = filterOf(form, columns);
    if (read.error) {
      setProblem(`${ww.filterFaults[read.error]} (${read.index + 1})`);
      return;
    }
    setProblem(null);
    onApply(read.filter);
  };
  return (
    <section className="tp-form dt-filter" aria-label={ww.filter} ref={conditionRows}>
      <h4 className="small-label">{ww.filter}</h4>
      {conditions.length > 1 ? (
        <label className="nb-field-label">
          {ww.combine}
          <select aria-label={ww.combine} value={form.combine ?? "all"} onChange={(event) => onForm({ ...form, combine: event.target.value })}>
            <option value="all">{ww.filters.allOf}</option>
            <option value="any">{ww.filters.anyOf}</option>
          </select>
        </label>
      ) : null}
      {conditions.map((condition, i) => {
        const column = columns.find((c) => c.id === condition.columnId) || columns[0];
        const ops = column?.kind === "numeric" ? OPS : ["eq", "ne"];
        return (
          <div key={i} className="nb-row tp-grid dt-condition">
            <label className="tp-check">
              <input type="checkbox" checked={Boolean(condition.negate)} onChange={(event) => set(i, { negate: event.target.checked })} /> {ww.filters.not}
            </label>
            <ColumnChoice label={ww.column} columns={columns} value={column?.id} onChange={(id) => set(i, { columnId: id, value: "" })} />
            <label className="nb-field-label">
              {ww.condition}
              <select aria-label={ww.condition} value={condition.kind} onChange={(event) => set(i, { kind: event.target.value })}>
                {CONDITIONS.map((kind) => (
                  <option key={kind} value={kind}>
                    {ww.filters[kind]}
                  </option>
                ))}
              </select>
            </label>
            {condition.kind === "compare" ? (
              <>
                <label className="nb-field-label">
                  {ww.comparison}
                  <select aria-label={ww.comparison} value={ops.includes(condition.op) ? condition.op : "eq"} onChange={(event) => set(i, { op: event.target.value })}>
                    {ops.map((op) => (
                      <option key={op} value={op}>
                        {ww.comparisons[op]}
                      </option>
                    ))}
                  </select>
                </label>
                {column?.kind === "boolean" || column?.kind === "categorical" ? (
                  <label className="nb-field-label">
                    {ww.compareValue}
                    <select aria-label={ww.compareValue} value={condition.value ?? ""} onChange={(event) => set(i, { value: event.target.value })}>
                      <option value="">{ww.choose}</option>
                      {column.kind === "boolean"
                        ? ["true", "false"].map((v) => (
                            <option key={v} value={v}>
                              {types.truth[v]}
                            </option>
                          ))
                        : (column.categoryLevels || []).map((level) => (
                            <option key={level.id} value={level.id}>
                              {level.label}
                            </option>
                          ))}
                    </select>
                  </label>
                ) : (
                  <label className="nb-field-label">
                    {ww.compareValue}
                    <input className="nb-input tp-short" aria-label={ww.compareValue} value={condition.value ?? ""} onChange={(event) => set(i, { value: event.target.value })} />
                  </label>
                )}
              </>
            ) : null}
            <Button size="sm" variant="ghost" onClick={() => onForm({ ...form, conditions: conditions.filter((_, k) => k !== i) })}>
              {ww.removeCondition}
            </Button>
          </div>
        );
      })}
      <div className="nb-row">
        {conditions.length < 8 ? (
          <Button size="sm" variant="outline" onClick={() => conditionAdded(() => onForm({ ...form, conditions: [...conditions, { kind: "compare", columnId: columns[0]?.id, op: "eq", value: "" }] }))}>
            {ww.addCondition}
          </Button>
        ) : null}
        <Button size="sm" onClick={apply}>
          {ww.applyFilter}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          onClick={() => {
            onForm({ combine: "all", conditions: [] });
            onApply(null);
          }}
        >
          {ww.filters.all}
        </Button>
      </div>
      {problem ? (
        <p className="nb-draft-error" role="alert">
          {problem}
        </p>
      ) : null}
    </section>
  );
}

// The column a choice of `list` shows and sends: the one chosen when the
// list offers it, else the list's first, which its select displays (a
// column chosen in another view may be of a kind this one does not take).
const within = (list, id) => (list.some((c) => c.id === id) ? id : (list[0]?.id ?? null));

function ColumnChoice({ label, columns, value, onChange, allowNone = false }) {
  return (
    <label className="nb-field-label">
      {label}
      <select aria-label={label} value={value ?? ""} onChange={(event) => onChange(event.target.value || null)}>
        {allowNone ? <option value="">—</option> : null}
        {columns.map((c) => (
          <option key={c.id} value={c.id}>
            {c.name}
          </option>
        ))}
      </select>
    </label>
  );
}

export function DataScreen({ api }) {
  const { detail, lens, state } = api;
  const columns = detail.specification.columns || [];
  const numeric = columns.filter((c) => c.kind === "numeric");
  const grouping = columns.filter((c) => c.kind === "categorical" || c.kind === "boolean");
  const [recipe, setRecipe] = useState(() => ({ filter: state.recipe?.filter ?? null, missing: state.recipe?.missing ?? "requireComplete" }));
  const [sort, setSort] = useState(state.sort ?? null);
  const [rows, setRows] = useState(null);
  const [quality, setQuality] = useState(null);
  const [columnId, setColumnId] = useState(state.columnId && columns.some((c) => c.id === state.columnId) ? state.columnId : (numeric[0] ?? columns[0])?.id);
  const [yColumnId, setYColumnId] = useState(state.yColumnId ?? numeric[1]?.id ?? numeric[0]?.id ?? null);
  const [groupColumnId, setGroupColumnId] = useState(state.groupColumnId ?? grouping[0]?.id ?? null);
  const [includeMissing, setIncludeMissing] = useState(false);
  const [analysis, setAnalysis] = useState(state.calculations?.analysis ?? "summary");
  const [edges, setEdges] = useState(state.edgesDraft ?? "");
  const [result, setResult] = useState(null);
  const [problem, setProblem] = useState(null);
  const [original, setOriginal] = useState(false);
  const [modelId, setModelId] = useState(state.model?.itemId ?? "");
  const [filterForm, setFilterForm] = useState(() => state.calculations?.filterForm ?? { combine: "all", conditions: [] });
  const [filtering, setFiltering] = useState(false);
  const contextId = detail.context?.id ?? null;
  const models = (api.view.mathDocument?.items || []).filter((i) => i.kind === "probabilityInvestigation");
  const others = (api.view.mathDocument?.items || []).filter((i) => i.kind === "dataInvestigation" && i.itemId !== api.item.itemId);
  const column = columns.find((c) => c.id === columnId);
  const measured = within(numeric, columnId);
  const modelColumns = columns.filter((c) => c.kind !== "text");
  const modelColumn = columns.find((c) => c.id === within(modelColumns, columnId)) ?? null;

  const remember = (patch) => api.edit(patch);
  const changeRecipe = (patch) => {
    const next = { ...recipe, ...patch };
    setRecipe(next);
    remember({ recipe: next });
    return next;
  };

  // Two windows asked in turn (the first rows, then a filter applied before
  // they came) may be answered in either order: the table shows the last one
  // asked, never an earlier one that answers after it.
  const rowsAsked = useRef(0);
  const loadRows = async (offset = Number(state.offset ?? 0), order = sort, using = recipe) => {
    const asked = (rowsAsked.current += 1);
    const answer = await api.run("data_rows", { contextId, recipe: using, preview: true, offset, count: TABLE_WINDOW, ...(order ? { sort: order } : {}) });
    if (answer && asked === rowsAsked.current) {
      setRows(answer);
      remember({ offset });
    }
    return answer;
  };

  // The rows of this version only: while a new version's detail is read, the
  // screen still holds the earlier one.
  const current = (detail.item?.id ?? detail.input?.item?.id ?? api.item.versionId) === api.item.versionId;
  useEffect(() => {
    if (lens === "data" && current) loadRows();
  }, [lens, current, contextId]);

  // Likewise the analysis shown is the last one calculated.
  const resultAsked = useRef(0);
  const analyze = async (operation, extra = {}) => {
    setProblem(null);
    const asked = (resultAsked.current += 1);
    const answer = await api.run(operation, { contextId, recipe, ...extra });
    if (answer && asked === resultAsked.current) setResult({ answer, operation, extra, lens });
  };

  const calculateDistribution = (offset = 0) => {
    remember({ columnId, calculations: { analysis, filterForm } });
    if (analysis === "histogram") {
      const read = parseEdges(edges);
      if (read.error) {
        setProblem(read.error === "number" ? ww.edgeFaults.number(read.text) : ww.edgeFaults[read.error]);
        return;
      }
      analyze("data_histogram", { columnId, edges: read.edges });
    } else if (analysis === "line") analyze("data_pairs", { columnId, xColumnId: columnId, yColumnId: columnId, offset, count: POINT_WINDOW });
    else if (analysis === "frequency") analyze("data_frequency", { columnId, offset, count: RESULT_WINDOW });
    else analyze("data_summary", { columnId });
  };

  const page = (offset) => {
    if (!result) return;
    analyze(result.operation, { ...result.extra, offset });
  };

  const refreshQuality = async () => {
    setProblem(null);
    const listed = await loadRows(Number(rows?.result?.offset ?? 0));
    if (!listed) return;
    const answer = await api.run("data_quality", { contextId, recipe });
    if (answer) setQuality(answer);
  };

  const edited = () => {
    // An edit changes which rows exist: a selected-rows filter no longer holds.
    const next = withoutRowIds(recipe);
    if (next !== recipe) changeRecipe(next);
  };

  const selectRows = (ids, revealed = false) => {
    remember({ calculations: { analysis, filterForm, revealed } });
    const next = changeRecipe({ filter: { kind: "rowIds", ids: ids.slice(0, 256) } });
    if (lens === "data") loadRows(0, sort, next);
  };

  const empirical = async () => {
    setProblem(null);
    try {
      const answer = await api.controller.read("prepare_empirical_probability", { notebookId: api.view.notebook.id, requestId: globalThis.crypto.randomUUID(), item: refOf(api.item), contextId, columnId, recipe });
      // Reviewed as the service prepared it, like a copy of a model; the
      // review checks it against the data again.
      api.review({ copy: { specification: answer.specification, bindings: answer.bindings, sourceData: answer.sourceData } }, "probability");
    } catch (failure) {
      setProblem(errorText(failure));
    }
  };

  // The model choice as kept in the view: the model's item and how this
  // column reads it; the confirmation is asked again on each visit.
  const [choice, setChoice] = useState(() => {
    const { itemId: _item, versionId: _version, confirmed: _confirmed, ...kept } = state.model || {};
    return { ...kept, confirmed: false };
  });
  const modelItem = models.find((m) => m.itemId === modelId) || null;
  const modelDetail = useItemDetail(api, modelItem);
  const changeChoice = (next) => {
    setChoice(next);
    const { confirmed: _confirmed, ...kept } = next;
    if (modelItem) remember({ model: { itemId: modelItem.itemId, versionId: modelItem.versionId, ...kept } });
  };
  const compareModel = (offset = 0) => {
    setProblem(null);
    if (!models.length) {
      setProblem(ww.noModels);
      return;
    }
    const built = comparisonModel({ column: modelColumn, model: modelItem, detail: modelDetail, choice });
    if (built.error) {
      setProblem(ww.comparisonFaults[built.error]);
      return;
    }
    const { confirmed: _confirmed, ...kept } = choice;
    remember({ columnId: modelColumn.id, model: { itemId: modelItem.itemId, versionId: modelItem.versionId, ...kept } });
    analyze("data_model_comparison", { columnId: modelColumn.id, model: built.model, offset });
  };

  const policy = (
    <label className="nb-field-label">
      {ww.missingPolicy}
      <select aria-label={ww.missingPolicy} value={recipe.missing} onChange={(event) => changeRecipe({ missing: event.target.value })}>
        {POLICIES.map((p) => (
          <option key={p} value={p}>
            {ww.policies[p]}
          </option>
        ))}
      </select>
    </label>
  );
  const applyFilter = (filter) => {
    const next = changeRecipe({ filter });
    if (lens === "data") loadRows(0, sort, next);
  };
  const filterBar = (
    <>
      <div className="nb-row">
        <Button size="sm" variant="ghost" onClick={() => setFiltering(!filtering)}>
          {ww.filter}
        </Button>
        {recipe.filter && recipe.filter.kind !== "rowIds" ? <span className="nb-muted">{ww.filterOn}</span> : null}
      </div>
      {filtering ? (
        <FilterEditor
          columns={columns}
          form={filterForm}
          onForm={(form) => {
            setFilterForm(form);
            remember({ calculations: { analysis, filterForm: form } });
          }}
          onApply={applyFilter}
        />
      ) : null}
    </>
  );
  const filterLine =
    recipe.filter?.kind === "rowIds" ? (
      <div className="nb-row">
        <span className="nb-muted">
          {state.calculations?.revealed ? ww.contributing : ww.filters.rowIds} · {ww.filterRows(recipe.filter.ids.length)}
        </span>
        <Button
          size="sm"
          variant="ghost"
          onClick={() => {
            const next = changeRecipe({ filter: null });
            if (lens === "data") loadRows(0, sort, next);
          }}
        >
          {ww.clearFilter}
        </Button>
      </div>
    ) : null;
  // A result belongs to the view it was calculated in: another view shows
  // its own form without it.
  const shown = result?.lens === lens ? result : null;
  const shownResult = shown ? (
    <>
      <ResultCard api={api} answer={shown.answer} onPage={shown.extra.count || shown.operation === "data_model_comparison" ? page : null} pageSize={shown.extra.count ?? RESULT_WINDOW} onReveal={(ids) => {
        selectRows(ids, true);
        api.setLens("data");
      }} />
      {others.length ? <Compared api={api} others={others} result={shown} recipe={recipe} columns={columns} /> : null}
    </>
  ) : null;

  let body = null;
  if (lens === "data") {
    body = (
      <>
        {detail.specification.observationUnit ? <p className="nb-muted">{ww.unit(detail.specification.observationUnit)}</p> : null}
        {filterLine}
        {filterBar}
        {(detail.dataset?.sources || []).some((s) => s.kind === "trial" || s.runId) ? (
          <p className="nb-muted">
            {ww.trialOrigin} {detail.specification.collectionDescription}
          </p>
        ) : null}
        <div className="nb-row">
          <Button size="sm" onClick={refreshQuality}>
            {ww.refreshQuality}
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setOriginal(!original)}>
            {ww.openOriginal}
          </Button>
          <Button size="sm" variant="ghost" onClick={() => api.review({ append: { item: refOf(api.item), detail } })}>
            {ww.appendObservations}
          </Button>
        </div>
        {original ? <Original api={api} onClose={() => setOriginal(false)} /> : null}
        {quality ? (
          <>
            <section className="tp-card">
              <DataResult result={quality.result} args={quality.arguments} detail={detail} />
            </section>
            {others.length ? <Compared api={api} others={others} result={QUALITY} recipe={recipe} columns={columns} /> : null}
          </>
        ) : null}
        {rows ? (
          <DataTable
            api={api}
            columns={columns}
            answer={rows}
            sort={sort}
            onSort={(next) => {
              setSort(next);
              remember({ sort: next });
              loadRows(0, next);
            }}
            onWindow={(offset) => loadRows(offset)}
            onAnalyzeRows={(ids) => {
              selectRows(ids);
              api.setLens("distribution");
            }}
            onEdited={edited}
          />
        ) : null}
      </>
    );
  } else if (lens === "distribution") {
    body = (
      <>
        {filterLine}
        {filterBar}
        <section className="tp-form">
          <div className="nb-row tp-grid">
            <ColumnChoice label={ww.column} columns={columns} value={columnId} onChange={(id) => setColumnId(id)} />
            <label className="nb-field-label">
              {ww.analysis}
              <select aria-label={ww.analysis} value={analysis} onChange={(event) => setAnalysis(event.target.value)}>
                {Object.entries(ww.analyses).map(([name, label]) => (
                  <option key={name} value={name}>
                    {label}
                  </option>
                ))}
              </select>
            </label>
            {policy}
          </div>
          {analysis === "histogram" ? (
            <label className="nb-field-label">
              {ww.edges}
              <input
                className="nb-input"
                value={edges}
                onChange={(event) => {
                  setEdges(event.target.value);
                  remember({ edgesDraft: event.target.value });
                }}
              />
            </label>
          ) : null}
          <div className="nb-row">
            <Button onClick={() => calculateDistribution()}>{ww.calculate}</Button>
            {column && column.kind !== "text" ? (
              <Button variant="outline" onClick={empirical}>
                {ww.empirical}
              </Button>
            ) : null}
          </div>
        </section>
        {shownResult}
        <Claim api={api} answer={shown?.answer} />
      </>
    );
  } else if (lens === "groups") {
    body = (
      <>
        {filterLine}
        {filterBar}
        <section className="tp-form">
          <div className="nb-row tp-grid">
            <ColumnChoice label={ww.column} columns={numeric} value={measured} onChange={setColumnId} />
            <ColumnChoice label={ww.groupBy} columns={grouping} value={within(grouping, groupColumnId)} onChange={(id) => {
              setGroupColumnId(id);
              remember({ groupColumnId: id });
            }} />
            {policy}
            <label className="tp-check">
              <input type="checkbox" checked={includeMissing} onChange={(event) => setIncludeMissing(event.target.checked)} /> {ww.includeMissingGroup}
            </label>
          </div>
          <Button onClick={() => analyze("data_group_summary", { columnId: measured, groupColumnId: within(grouping, groupColumnId), includeMissingGroup: includeMissing, offset: 0, count: RESULT_WINDOW })}>{ww.calculate}</Button>
        </section>
        {shownResult}
        <Claim api={api} answer={shown?.answer} />
      </>
    );
  } else if (lens === "relationships") {
    body = (
      <>
        {filterLine}
        {filterBar}
        <section className="tp-form">
          <div className="nb-row tp-grid">
            <ColumnChoice label={ww.column} columns={numeric} value={measured} onChange={setColumnId} />
            <ColumnChoice label={ww.pairedColumn} columns={numeric} value={within(numeric, yColumnId)} onChange={(id) => {
              setYColumnId(id);
              remember({ yColumnId: id });
            }} />
            {policy}
          </div>
          <Button onClick={() => analyze("data_pairs", { columnId: measured, xColumnId: measured, yColumnId: within(numeric, yColumnId), offset: 0, count: POINT_WINDOW })}>{ww.calculate}</Button>
        </section>
        {shownResult}
      </>
    );
  } else if (lens === "model") {
    body = (
      <>
        <section className="tp-form">
          <div className="nb-row tp-grid">
            <ColumnChoice label={ww.column} columns={modelColumns} value={modelColumn?.id} onChange={setColumnId} />
            <label className="nb-field-label">
              {ww.modelFor}
              <select aria-label={ww.modelFor} value={modelId} onChange={(event) => {
                setModelId(event.target.value);
                setChoice({ confirmed: false });
              }}>
                <option value="">{ww.choose}</option>
                {models.map((m) => (
                  <option key={m.itemId} value={m.itemId}>
                    {m.authoredText || ww.untitled}
                  </option>
                ))}
              </select>
            </label>
            {policy}
          </div>
          {models.length ? null : <p className="nb-muted">{ww.noModels}</p>}
          {modelDetail && modelColumn ? <ModelMapping column={modelColumn} detail={modelDetail} choice={choice} onChange={changeChoice} /> : null}
          {modelDetail?.specification ? <GivenBar spec={modelDetail.specification} ids={givenIds(choice.given)} onIds={(ids) => changeChoice({ ...choice, given: givenOf(ids) })} /> : null}
          <label className="tp-check">
            <input type="checkbox" checked={choice.confirmed === true} onChange={(event) => setChoice({ ...choice, confirmed: event.target.checked })} />
            {ww.modelNote}
          </label>
          <Button onClick={() => compareModel(0)}>{ww.calculate}</Button>
        </section>
        {shownResult}
      </>
    );
  }
  return (
    <div className="tp-screen dt-screen">
      {problem ? (
        <p className="nb-draft-error" role="alert">
          {problem}
        </p>
      ) : null}
      {body}
    </div>
  );
}
