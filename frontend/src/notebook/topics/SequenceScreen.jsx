// The sequence investigation: its summary, windows of exact terms, a plot
// of the discrete values, sums of consecutive terms and checking a proposed
// closed formula by its base case and induction step.
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { sequencePlotWords as pw, sequenceResultWords as rw, sequenceWorkspaceWords as words } from "../../use-color-mode.js";
import { BoundsFields } from "./BoundsFields.jsx";
import { fitBounds, isInteger, rowCount, TABLE_ROWS } from "./topics.js";
import { formLatex } from "../mathitems.js";

const BOUNDS = ["left", "right", "bottom", "top"];
const DEFAULT_BOUNDS = { left: 0, right: 12, bottom: -2, top: 20 };
const texts = (fields, keys) => Object.fromEntries(keys.map((k) => [k, String(fields[k] ?? "")]));

// What the screen saves of its forms and its plot, as the item's view holds
// them: drafts as text, the plot's bounds as four numbers in order, at most
// three sequences compared.
export const sequenceView = {
  windowStart: (first, saved) => ({ from: String(saved?.from || first), count: String(saved?.count || 12) }),
  sumStart: (first, saved) => ({ from: String(first), count: "4", ...(saved || {}) }),
  formulaStart: (first, saved) => ({ claim: "term", candidate: "", scope: "declaredDomain", from: String(first), count: "8", ...(saved || {}) }),
  window: (form) => ({ window: texts(form, ["from", "count"]) }),
  sumDraft: (form) => ({ sumDraft: texts(form, ["from", "count"]) }),
  formulaDraft: (claim) => ({ formulaDraft: texts(claim, ["claim", "candidate", "scope", "from", "count"]) }),
  bounds: (bounds) => ({ bounds: BOUNDS.map((k) => bounds[k]) }),
  stems: (on) => ({ stems: Boolean(on) }),
  comparisonItems: (itemIds) => ({ comparisonItems: itemIds.slice(0, 3) }),
};

// Bounds the plot can be drawn in: finite, each side before the other.
const drawable = (b) => BOUNDS.every((k) => Number.isFinite(b[k])) && b.left < b.right && b.bottom < b.top;
function savedBounds(saved) {
  if (!Array.isArray(saved) || saved.length !== 4) return DEFAULT_BOUNDS;
  const bounds = Object.fromEntries(BOUNDS.map((k, i) => [k, Number(saved[i])]));
  return drawable(bounds) ? bounds : DEFAULT_BOUNDS;
}

const termLatex = (value) => (value?.status === "exact" ? value.latex : "?");

function TermsTable({ rows, index, onPick, selected }) {
  return (
    <table className="tp-table">
      <thead>
        <tr>
          <th scope="col">{index}</th>
          <th scope="col">{rw.term}</th>
          <th scope="col">{rw.difference}</th>
          <th scope="col">{rw.prefixSum}</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.n} className={selected === row.n ? "tp-selected" : undefined} onClick={() => onPick?.(row.n)}>
            <td>{row.n}</td>
            <td>
              <MathText latex={termLatex(row.term)} />
            </td>
            <td>{row.difference ? <MathText latex={termLatex(row.difference)} /> : null}</td>
            <td>{row.prefixSum ? <MathText latex={termLatex(row.prefixSum)} /> : null}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

// One exact sequence result: a window of terms, a term, a sum or a formula
// check.
export function SequenceResult({ result, detail }) {
  if (!result) return null;
  if (result.kind === "terms") return <TermsTable rows={result.rows || []} index={detail?.specification?.index ?? "n"} />;
  if (result.kind === "sum") {
    return (
      <p className="tp-result">
        {rw.sumOf(result.count, result.from)} <MathText latex={termLatex(result.value)} />
      </p>
    );
  }
  if (result.kind === "formulaCheck") return <FormulaOutcome result={result} />;
  if (result.status) {
    return result.status === "exact" ? <MathText latex={result.latex} /> : <p className="nb-muted">{result.diagnostic ? errorText(result.diagnostic) : rw.notExact}</p>;
  }
  return <p className="nb-muted">{rw.notExact}</p>;
}

function FormulaOutcome({ result }) {
  const certificate = result.certificate || {};
  const conclusion = result.conclusion || {};
  return (
    <div className={`tp-result tp-outcome-${result.outcome}`} data-testid="formula-outcome">
      <p>
        <strong>{rw.outcomes[result.outcome] ?? rw.outcomes.unavailable}</strong> · {conclusion.claim === "prefixSum" ? rw.prefixClaim : rw.termClaim}{" "}
        {conclusion.candidateLatex ? <MathText latex={formLatex(conclusion.candidateLatex)} /> : null}
      </p>
      {result.outcome === "established" && certificate.rule ? (
        <ul className="tp-evidence">
          {certificate.rule === "finite-enumeration-v1" ? (
            <li>{rw.enumerated(Number(certificate.count ?? 0), certificate.from ?? 0)}</li>
          ) : (
            <li>{rw.baseCase(certificate.baseIndex ?? 0, (certificate.baseCases || []).length)}</li>
          )}
          {certificate.step ? (
            <li>
              {rw.inductionStep}{" "}
              {certificate.step.identityLatex ? <MathText latex={formLatex(certificate.step.identityLatex)} /> : <span>{rw.stepHolds}</span>}
            </li>
          ) : null}
          {certificate.hypothesis ? <li className="nb-muted">{rw.hypothesis}</li> : null}
        </ul>
      ) : null}
      {result.counterexample ? (
        <p>
          {rw.counterexample(result.counterexample.index ?? result.counterexample.count)} <MathText latex={termLatex(result.counterexample.actual)} /> ≠{" "}
          <MathText latex={termLatex(result.counterexample.candidate)} />
        </p>
      ) : null}
      {result.diagnostic ? <p className="nb-muted">{errorText(result.diagnostic)}</p> : null}
    </div>
  );
}

function Kept({ answer, api, children }) {
  return (
    <div className="tp-card">
      {children}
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

// Whether any shown exact term lies within the plot's bounds.
function inside(rows, bounds) {
  return (rows || []).some((row) => {
    const v = Number(row?.term?.approximation);
    return row?.term?.status === "exact" && Number.isFinite(v) && row.n >= bounds.left && row.n <= bounds.right && v >= bounds.bottom && v <= bounds.top;
  });
}

function Plot({ rows, others, bounds, stems, onPick, selected }) {
  const width = 480;
  const height = 260;
  const x = (v) => ((v - bounds.left) / (bounds.right - bounds.left || 1)) * width;
  const y = (v) => height - ((v - bounds.bottom) / (bounds.top - bounds.bottom || 1)) * height;
  const points = (list) => (list || []).filter((row) => row?.term?.status === "exact" && Number.isFinite(Number(row.term.approximation))).map((row) => ({ n: row.n, v: Number(row.term.approximation) }));
  const axis = Math.min(Math.max(y(0), 0), height);
  return (
    <svg className="tp-plot" viewBox={`0 0 ${width} ${height}`} role="img" aria-label={pw.plotLabel}>
      <line x1="0" x2={width} y1={axis} y2={axis} className="tp-axis" />
      {others.map((other, k) => (
        <g key={k} className={`tp-series-${k + 1}`}>
          {points(other.rows).map((p) => (
            <circle key={p.n} cx={x(p.n)} cy={y(p.v)} r="3" />
          ))}
        </g>
      ))}
      <g className="tp-series-0">
        {points(rows).map((p) => (
          <g key={p.n} onClick={() => onPick(p.n)} className={selected === p.n ? "tp-selected" : undefined}>
            {stems ? <line x1={x(p.n)} x2={x(p.n)} y1={axis} y2={y(p.v)} className="tp-stem" /> : null}
            <circle cx={x(p.n)} cy={y(p.v)} r={selected === p.n ? 6 : 4}>
              <title>{`${p.n}`}</title>
            </circle>
          </g>
        ))}
      </g>
    </svg>
  );
}

export function SequenceScreen({ api }) {
  const { detail, lens, state, controller, view } = api;
  const spec = detail.specification;
  const index = spec.index ?? "n";
  const first = Number(spec.first ?? 0);
  const [termsForm, setTermsForm] = useState(() => sequenceView.windowStart(first, state.window));
  const [terms, setTerms] = useState(null);
  const [single, setSingle] = useState({ index: String(first), answer: null });
  const [sumForm, setSumForm] = useState(() => sequenceView.sumStart(first, state.sumDraft));
  const [sum, setSum] = useState(null);
  const [claim, setClaim] = useState(() => sequenceView.formulaStart(first, state.formulaDraft));
  const [check, setCheck] = useState(null);
  const [problem, setProblem] = useState(null);
  const [bounds, setBounds] = useState(() => savedBounds(state.bounds));
  const [stems, setStems] = useState(state.stems ?? true);
  const [boundsOpen, setBoundsOpen] = useState(false);
  const [compare, setCompare] = useState(Array.isArray(state.comparisonItems) ? state.comparisonItems : []);
  const [others, setOthers] = useState([]);
  const selected = api.selection?.kind === "term" ? api.selection.index : null;
  const otherItems = (view.mathDocument?.items || []).filter((i) => i.kind === "sequence" && i.itemId !== api.item.itemId);

  const loadTerms = async (from, count) => {
    setProblem(null);
    const n = rowCount(count, TABLE_ROWS);
    if (!isInteger(from) || n === null || n === 0) {
      setProblem(words.termsNeeded);
      return;
    }
    api.edit(sequenceView.window({ from, count }));
    const answer = await api.run("sequence_terms", { fromIndex: Number(from), count: n });
    if (answer) setTerms(answer);
    const shown = [];
    for (const itemId of compare) {
      const other = otherItems.find((i) => i.itemId === itemId);
      if (!other) continue;
      const read = await controller
        .read("run_math_operation", { notebookId: view.notebook.id, requestId: globalThis.crypto.randomUUID(), profile: "rational-sequences-v1", item: { itemId: other.itemId, versionId: other.versionId }, operation: "sequence_terms", fromIndex: Number(from), count: n })
        .catch(() => null);
      if (read) shown.push(read.result);
    }
    setOthers(shown);
  };

  useEffect(() => {
    if (lens === "terms" || lens === "plot") loadTerms(termsForm.from, termsForm.count);
  }, [lens, compare.join(",")]);

  const page = (direction) => {
    const n = rowCount(termsForm.count, TABLE_ROWS) || 12;
    const from = String(Math.max(first, Number(termsForm.from) + direction * n));
    setTermsForm({ ...termsForm, from });
    loadTerms(from, termsForm.count);
  };

  const pick = (n) => api.select({ kind: "term", index: n });

  const typeWindow = (patch) => {
    const next = { ...termsForm, ...patch };
    setTermsForm(next);
    api.edit(sequenceView.window(next));
  };
  const typeSum = (patch) => {
    const next = { ...sumForm, ...patch };
    setSumForm(next);
    api.edit(sequenceView.sumDraft(next));
  };

  const runSum = async () => {
    setProblem(null);
    const n = rowCount(sumForm.count, Number.MAX_SAFE_INTEGER);
    if (!isInteger(sumForm.from) || n === null) {
      setProblem(words.sumNeeded);
      return;
    }
    const answer = await api.run("sequence_sum", { from: Number(sumForm.from), count: n });
    if (answer) setSum(answer);
  };

  const runTerm = async () => {
    setProblem(null);
    if (!isInteger(single.index)) {
      setProblem(words.termsNeeded);
      return;
    }
    const answer = await api.run("sequence_term", { index: Number(single.index) });
    if (answer) setSingle({ ...single, answer });
  };

  const changeClaim = (patch) => {
    const next = { ...claim, ...patch };
    setClaim(next);
    api.edit(sequenceView.formulaDraft(next));
  };

  const runCheck = async () => {
    setProblem(null);
    const args = { claim: claim.claim, candidate: claim.candidate.trim(), scope: claim.scope };
    if (claim.scope === "finiteRange") {
      const n = rowCount(claim.count, TABLE_ROWS);
      if (!isInteger(claim.from) || n === null) {
        setProblem(words.termsNeeded);
        return;
      }
      args.range = claim.claim === "term" ? { fromIndex: Number(claim.from), count: n } : { fromCount: Number(claim.from), count: n };
    }
    const answer = await api.run("check_sequence_formula", args);
    if (answer) setCheck(answer);
  };

  const summary = (
    <section className="tp-card tp-summary" aria-label={words.summaryTitle}>
      <p>
        <strong>{words.definitionKinds[spec.definition?.kind] ?? words.definitionKinds.explicit}</strong>
      </p>
      <p>
        {words.integerIndex} <MathText latex={index} /> {words.startsAt(first)}
        {spec.last === null || spec.last === undefined ? words.unbounded : words.endsAt(spec.last)}
      </p>
      <p className="nb-muted">{words.exactNote}</p>
      {detail.totality?.outcome ? <p className="nb-muted">{rw.totality[detail.totality.outcome] ?? ""}</p> : null}
    </section>
  );

  const termsWindow = (
    <section className="tp-form" aria-label={words.views.terms}>
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {words.firstShown}
          <input className="nb-input tp-short" value={termsForm.from} onChange={(event) => typeWindow({ from: event.target.value })} />
        </label>
        <label className="nb-field-label">
          {words.rows}
          <input className="nb-input tp-short" value={termsForm.count} onChange={(event) => typeWindow({ count: event.target.value })} />
        </label>
        <Button variant="outline" onClick={() => loadTerms(termsForm.from, termsForm.count)}>
          {words.showTerms}
        </Button>
        <Button size="sm" variant="ghost" disabled={Number(termsForm.from) <= first} onClick={() => page(-1)}>
          {words.previous}
        </Button>
        <Button size="sm" variant="ghost" disabled={spec.last !== null && spec.last !== undefined && terms && (terms.result.rows || []).at(-1)?.n >= spec.last} onClick={() => page(1)}>
          {words.next}
        </Button>
      </div>
    </section>
  );

  let body = null;
  if (lens === "sequence") {
    body = (
      <>
        {summary}
        <section className="tp-form" aria-label={words.singleTerm}>
          <div className="nb-row tp-grid">
            <label className="nb-field-label">
              {words.termAt}
              <input className="nb-input tp-short" value={single.index} onChange={(event) => setSingle({ index: event.target.value, answer: null })} />
            </label>
            <Button variant="outline" onClick={runTerm}>
              {words.showTerm}
            </Button>
          </div>
          {single.answer ? (
            <Kept answer={single.answer} api={api}>
              <SequenceResult result={single.answer.result} detail={detail} />
            </Kept>
          ) : null}
        </section>
        <section className="tp-form" aria-label={words.checkTitle}>
          <h4 className="small-label">{words.checkTitle}</h4>
          <div className="nb-row tp-grid">
            <label className="nb-field-label">
              {words.claim}
              <select aria-label={words.claim} value={claim.claim} onChange={(event) => changeClaim({ claim: event.target.value })}>
                <option value="term">{words.termClaim}</option>
                <option value="prefixSum">{words.prefixClaim}</option>
              </select>
            </label>
            <label className="nb-field-label">
              {claim.claim === "term" ? words.formulaIn(index) : words.formulaInM}
              <input className="nb-input" value={claim.candidate} onChange={(event) => changeClaim({ candidate: event.target.value })} />
            </label>
            <label className="nb-field-label">
              {words.scope}
              <select value={claim.scope} onChange={(event) => changeClaim({ scope: event.target.value })}>
                <option value="declaredDomain">{words.scopes.declaredDomain}</option>
                <option value="finiteRange">{words.scopes.finiteRange}</option>
              </select>
            </label>
            {claim.scope === "finiteRange" ? (
              <>
                <label className="nb-field-label">
                  {claim.claim === "term" ? words.firstIndex : words.firstCount}
                  <input className="nb-input tp-short" value={claim.from} onChange={(event) => changeClaim({ from: event.target.value })} />
                </label>
                <label className="nb-field-label">
                  {words.rows}
                  <input className="nb-input tp-short" value={claim.count} onChange={(event) => changeClaim({ count: event.target.value })} />
                </label>
              </>
            ) : null}
          </div>
          <p className="nb-muted">{words.checkNote}</p>
          <Button onClick={runCheck} disabled={!claim.candidate.trim()}>
            {words.check}
          </Button>
          {check ? (
            <Kept answer={check} api={api}>
              <SequenceResult result={check.result} detail={detail} />
              {check.result.outcome === "established" && check.result.conclusion?.claim === "term" ? (
                <Button size="sm" variant="ghost" onClick={() => api.review({ text: `${spec.name}_${index} = ${check.result.conclusion.candidate}` })}>
                  {words.reviewFormula}
                </Button>
              ) : null}
            </Kept>
          ) : null}
        </section>
      </>
    );
  } else if (lens === "terms") {
    body = (
      <>
        {termsWindow}
        {terms ? (
          <Kept answer={terms} api={api}>
            <TermsTable rows={terms.result.rows || []} index={index} onPick={pick} selected={selected} />
          </Kept>
        ) : null}
      </>
    );
  } else if (lens === "plot") {
    const setBound = (next) => {
      setBounds(next);
      if (drawable(next)) api.edit(sequenceView.bounds(next));
    };
    body = (
      <>
        {termsWindow}
        <section className="tp-card">
          <p className="nb-muted">{pw.plotNote}</p>
          <Plot rows={terms?.result?.rows} others={others} bounds={bounds} stems={stems} onPick={pick} selected={selected} />
          {terms && !inside(terms.result.rows, bounds) ? <p className="nb-muted">{pw.outside}</p> : null}
          {selected !== null ? <p>{pw.selectedTerm(selected)}</p> : null}
          <Button size="sm" variant="ghost" aria-expanded={boundsOpen} onClick={() => setBoundsOpen((was) => !was)}>
            {pw.boundsTitle}
          </Button>
          {boundsOpen ? (
          <div>
            <BoundsFields
              bounds={bounds}
              onBounds={setBound}
              labels={pw.bounds}
              id="tp-plot-bound"
              limit={Number.MAX_VALUE}
              reasons={pw.boundFaults}
            />
            <div className="nb-row tp-grid">
              <label className="tp-check">
                <input
                  type="checkbox"
                  checked={stems}
                  onChange={(event) => {
                    setStems(event.target.checked);
                    api.edit(sequenceView.stems(event.target.checked));
                  }}
                />{" "}
                {pw.stems}
              </label>
              <Button
                size="sm"
                variant="outline"
                onClick={() => {
                  setBound(fitBounds(terms?.result?.rows));
                }}
              >
                {pw.fit}
              </Button>
            </div>
            {otherItems.length ? (
              <fieldset className="tp-rows">
                <legend className="small-label">{pw.compareWith}</legend>
                {otherItems.map((other) => (
                  <label key={other.itemId} className="tp-check">
                    <input
                      type="checkbox"
                      checked={compare.includes(other.itemId)}
                      disabled={!compare.includes(other.itemId) && compare.length >= 3}
                      onChange={(event) => {
                        const next = event.target.checked ? [...compare, other.itemId] : compare.filter((id) => id !== other.itemId);
                        setCompare(next);
                        api.edit(sequenceView.comparisonItems(next));
                      }}
                    />{" "}
                    {other.authoredText}
                  </label>
                ))}
              </fieldset>
            ) : null}
          </div>
          ) : null}
        </section>
      </>
    );
  } else if (lens === "sums") {
    body = (
      <section className="tp-form" aria-label={words.views.sums}>
        <p className="nb-muted">{words.sumNote(first)}</p>
        <div className="nb-row tp-grid">
          <label className="nb-field-label">
            {words.startIndex}
            <input className="nb-input tp-short" value={sumForm.from} onChange={(event) => typeSum({ from: event.target.value })} />
          </label>
          <label className="nb-field-label">
            {words.termCount}
            <input className="nb-input tp-short" value={sumForm.count} onChange={(event) => typeSum({ count: event.target.value })} />
          </label>
          <Button onClick={runSum}>{words.calculate}</Button>
        </div>
        {sum ? (
          <Kept answer={sum} api={api}>
            <SequenceResult result={sum.result} detail={detail} />
          </Kept>
        ) : null}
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
