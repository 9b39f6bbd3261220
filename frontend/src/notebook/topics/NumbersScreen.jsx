// The numbers investigation: its integer operations, the cards of their
// exact results (each with its certificate), comparing factors, and
// checking a proposed result.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { integerResultWords as rw, integerWorkspaceWords as words } from "../../use-color-mode.js";
import { notationFor } from "../../frame/notation.js";
import { commonPrimePowers, inNotation, integerClaim, rowCount } from "./topics.js";

export const OPERATIONS = [
  "integer_factorisation",
  "integer_primality",
  "integer_divisors",
  "integer_multiples",
  "integer_euclid",
  "integer_divisibility",
  "integer_division",
  "integer_residue",
  "integer_modular",
  "integer_inverse",
  "integer_linear_congruence",
];
const USES = {
  integer_factorisation: ["n"],
  integer_primality: ["n"],
  integer_divisors: ["n", "rows"],
  integer_multiples: ["n", "rows", "start"],
  integer_euclid: ["a", "b"],
  integer_divisibility: ["a", "b"],
  integer_division: ["a", "b"],
  integer_residue: ["a", "m"],
  integer_modular: ["a", "b", "m", "mode"],
  integer_inverse: ["a", "m"],
  integer_linear_congruence: ["a", "b", "m", "rows"],
};
const CLAIMS = ["gcd", "lcm", "bezout", "division", "divisibility", "congruence", "factorProduct", "primeFactorisation", "inverse", "linearCongruenceSolutions"];
const LENS_OPERATION = { euclid: "integer_euclid", factors: "integer_factorisation", remainders: "integer_linear_congruence" };

// The notebook keeps a draft as text only, and at most four calculations of
// an item to run again on opening.
export const KEPT_CALCULATIONS = 4;
export const textDraft = (fields) => Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== undefined && v !== null).map(([k, v]) => [k, String(v)]));

// What the screen saves of its forms, as the item's view holds them.
export const numbersView = {
  claimStart: (saved) => ({ kind: "gcd", value: "", u: "", v: "", q: "", r: "", holds: "true", unit: "1", factors: "", candidate: "value", base: "", period: "", count: "", ...(saved || {}) }),
  operationDraft: (form) => ({ operationDraft: textDraft(form) }),
  claimDraft: (claim) => ({ claimDraft: textDraft(claim) }),
  calculations: (list) => ({ calculations: list.slice(-KEPT_CALCULATIONS) }),
  comparisonView: (name) => ({ comparisonView: name }),
};

const neg = (text) => (String(text).startsWith("-") ? `(${text})` : String(text));

// One exact result of an integer operation or claim.
export function NumbersResult({ result, notation = null }) {
  if (!result) return null;
  const row = notation ? notationFor(notation) : null;
  // A factorisation or primality search cut short still says what it found.
  const partialSearch = result.status === "partial" && (result.kind === "factorisation" || result.kind === "primality");
  if (result.status && result.status !== "exact" && result.kind !== "claim" && !partialSearch) {
    return <p className="nb-muted">{result.diagnostic ? errorText(result.diagnostic) : rw.notExact}</p>;
  }
  switch (result.kind) {
    case "euclid":
      return (
        <div className="tp-result">
          <MathText latex={inNotation(result.latex, row)} />
          <p>
            <MathText latex={inNotation(`\\operatorname{lcm}(${result.a}, ${result.b}) = ${result.lcm?.latex ?? result.lcm?.value ?? ""}`, row)} />
          </p>
          <table className="tp-table">
            <caption className="small-label">{rw.euclidSteps}</caption>
            <tbody>
              {(result.rows || []).map((row, i) => (
                <tr key={i}>
                  <td>
                    <MathText latex={row.latex} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <p data-testid="bezout">
            {rw.bezout}{" "}
            <MathText latex={`${result.gcd} = ${neg(result.u)}\\cdot ${neg(result.a)} + ${neg(result.v)}\\cdot ${neg(result.b)}`} />
          </p>
        </div>
      );
    case "factorisation":
      return (
        <div className="tp-result">
          <MathText latex={result.latex} />
          {!result.complete ? <p className="nb-muted">{rw.cofactor(result.cofactor)}</p> : <p className="nb-muted">{rw.primesCertified}</p>}
        </div>
      );
    case "primality":
      return <p className="tp-result">{rw.primality[result.classification] ? rw.primality[result.classification](result.input, result.divisor) : rw.notExact}</p>;
    case "divisors":
      return (
        <div className="tp-result">
          <p>{result.collection === "infinite" || result.count === null || result.count === undefined ? rw.everyDivisorOf(result.input) : rw.divisorsOf(result.input, Number(result.count))}</p>
          <p className="tp-list">{(result.rows || []).join(", ")}</p>
        </div>
      );
    case "multiples":
      return (
        <div className="tp-result">
          <p>{rw.multiplesOf(result.input)}</p>
          <p className="tp-list">{(result.rows || []).map((row) => row.value?.value).join(", ")}</p>
        </div>
      );
    case "division":
    case "residue":
      return <MathText latex={result.latex} />;
    case "divisibility":
      return <p className="tp-result">{result.holds ? rw.divides(result.a, result.b) : rw.doesNotDivide(result.a, result.b, result.remainder)}</p>;
    case "modular":
      return (
        <p className="tp-result">
          {rw.modes[result.mode]} <MathText latex={`\\equiv ${result.value} \\pmod{${result.modulus}}`} />
        </p>
      );
    case "inverse":
      return (
        <p className="tp-result">
          {result.exists ? <MathText latex={`${neg(result.a)}^{-1} \\equiv ${result.value} \\pmod{${result.modulus}}`} /> : rw.noInverse(result.a, result.modulus, result.gcd)}
        </p>
      );
    case "linearCongruence":
      return (
        <div className="tp-result">
          {result.latex ? <MathText latex={result.latex} /> : <p>{rw.noSolutions}</p>}
          {(result.rows || []).length ? <p className="tp-list">{result.rows.map((row) => row.value).join(", ")}</p> : null}
        </div>
      );
    case "claim":
      return (
        <div className={`tp-result tp-outcome-${result.outcome}`}>
          <strong>{rw.outcomes[result.outcome] ?? rw.outcomes.unavailable}</strong> · {words.claimKinds[result.claim?.kind] ?? ""}
          {result.outcome === "refuted" && result.certificate?.evidence?.gcd ? <p className="nb-muted">{rw.expected(result.certificate.evidence.gcd)}</p> : null}
        </div>
      );
    default:
      return <p className="nb-muted">{rw.notExact}</p>;
  }
}

function InputChoice({ label, value, inputs, values, onChange }) {
  return (
    <label className="nb-field-label">
      {label}
      <select value={value ?? ""} onChange={(event) => onChange(event.target.value)}>
        {inputs.map((input) => (
          <option key={input.id} value={input.id}>
            {values?.[input.id]?.status === "exact" ? words.inputIs(input.name, values[input.id].value) : words.inputUnset(input.name)}
          </option>
        ))}
      </select>
    </label>
  );
}

function Card({ answer, api, children }) {
  return (
    <li className="tp-card">
      {children ?? <NumbersResult result={answer.result} notation={api.view.notebook?.notation} />}
      <div className="nb-row">
        <Button size="sm" variant="outline" onClick={() => api.keep(answer)}>
          {words.keep}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => api.ask(answer, words.operations[answer.arguments?.operation] ?? "")}>
          {words.askResult}
        </Button>
      </div>
    </li>
  );
}

export function NumbersScreen({ api }) {
  const { detail, state, lens } = api;
  const inputs = detail.specification.inputs || [];
  const draft = state.operationDraft || {};
  const [form, setForm] = useState(() => ({
    operation: LENS_OPERATION[lens] || draft.operation || "integer_euclid",
    a: inputs.some((i) => i.id === draft.a) ? draft.a : inputs[0]?.id,
    b: inputs.some((i) => i.id === draft.b) ? draft.b : (inputs[1] || inputs[0])?.id,
    m: inputs.some((i) => i.id === draft.m) ? draft.m : (inputs[2] || inputs[1] || inputs[0])?.id,
    count: draft.count ?? "32",
    offset: draft.offset ?? "0",
    start: draft.start ?? "-2",
    mode: draft.mode ?? "add",
    exponent: draft.exponent ?? "2",
  }));
  const [claim, setClaim] = useState(() => numbersView.claimStart(state.claimDraft));
  const [cards, setCards] = useState([]);
  const [compare, setCompare] = useState(null);
  const [compareWith, setCompareWith] = useState(state.comparisonView || "euclid");
  const [problem, setProblem] = useState(null);
  const [claimProblem, setClaimProblem] = useState(null);
  const calculations = useRef(state.calculations || []);

  useEffect(() => {
    if (LENS_OPERATION[lens]) setForm((was) => ({ ...was, operation: LENS_OPERATION[lens] }));
  }, [lens]);

  // The saved calculations are run again on opening.
  useEffect(() => {
    let live = true;
    (async () => {
      const shown = [];
      for (const calculation of calculations.current) {
        const answer = await api.run(calculation.operation, calculation.args);
        if (answer) shown.push(answer);
      }
      if (live && shown.length) setCards(shown.reverse());
    })();
    return () => {
      live = false;
    };
  }, []);

  const change = (patch) => {
    const next = { ...form, ...patch };
    setForm(next);
    api.edit(numbersView.operationDraft(next));
  };
  const changeClaim = (patch) => {
    const next = { ...claim, ...patch };
    setClaim(next);
    api.edit(numbersView.claimDraft(next));
  };

  const argumentsOf = (operation) => {
    const uses = USES[operation];
    const args = {};
    if (uses.includes("n")) args.n = form.a;
    for (const key of ["a", "b", "m"]) if (uses.includes(key)) args[key] = form[key];
    if (uses.includes("rows")) {
      const count = rowCount(form.count, Number.MAX_SAFE_INTEGER);
      if (count === null) return { error: words.wholeRows };
      args.count = count;
      args.offset = String(form.offset ?? "0").trim() || "0";
    }
    if (uses.includes("start")) args.start = String(form.start ?? "").trim() || "-2";
    if (uses.includes("mode")) {
      args.mode = form.mode;
      if (form.mode === "power") {
        args.exponent = String(form.exponent ?? "").trim() || "2";
        delete args.b;
      }
    }
    return { args };
  };

  const remember = (operation, args) => {
    calculations.current = [...calculations.current, { operation, args }].slice(-KEPT_CALCULATIONS);
    api.edit(numbersView.calculations(calculations.current));
  };

  const calculate = async () => {
    setProblem(null);
    const built = argumentsOf(form.operation);
    if (built.error) {
      setProblem(built.error);
      return;
    }
    const answer = await api.run(form.operation, built.args);
    if (!answer) return;
    remember(form.operation, built.args);
    setCards((was) => [answer, ...was].slice(0, 12));
  };

  const compareFactors = async () => {
    setProblem(null);
    const left = await api.run("integer_factorisation", { n: form.a });
    const right = await api.run("integer_factorisation", { n: form.b });
    const common = await api.run("integer_divisors", { a: form.a, b: form.b, offset: "0", count: 256 });
    const euclid = compareWith === "euclid" ? await api.run("integer_euclid", { a: form.a, b: form.b }) : null;
    if (left && right) setCompare({ left, right, common, euclid, shared: commonPrimePowers(left.result, right.result) });
  };

  const check = async () => {
    setClaimProblem(null);
    const built = integerClaim(claim, { a: form.a, b: form.b, m: form.m });
    if (built.error) {
      setClaimProblem(words.factorsFormat);
      return;
    }
    const answer = await api.run("check_integer_claim", { claim: built.claim });
    if (answer) setCards((was) => [answer, ...was].slice(0, 12));
  };

  const uses = USES[form.operation];
  const showClaimField = (field) => {
    const k = claim.kind;
    if (field === "value") return ["gcd", "lcm", "bezout"].includes(k) || (k === "inverse" && claim.candidate !== "none");
    if (field === "uv") return k === "bezout";
    if (field === "qr") return k === "division";
    if (field === "holds") return k === "divisibility" || k === "congruence";
    if (field === "factors") return k === "factorProduct" || k === "primeFactorisation";
    return false;
  };

  return (
    <div className="tp-screen">
      <section className="tp-form">
        <div className="nb-row tp-grid">
          <InputChoice label={words.firstInput} value={form.a} inputs={inputs} values={detail.values} onChange={(a) => change({ a })} />
          <InputChoice label={words.secondInput} value={form.b} inputs={inputs} values={detail.values} onChange={(b) => change({ b })} />
          <InputChoice label={words.modulus} value={form.m} inputs={inputs} values={detail.values} onChange={(m) => change({ m })} />
        </div>
        <div className="nb-row tp-grid">
          <label className="nb-field-label">
            {words.operation}
            <select aria-label={words.operationLabel} value={form.operation} onChange={(event) => change({ operation: event.target.value })}>
              {OPERATIONS.map((operation) => (
                <option key={operation} value={operation}>
                  {words.operations[operation]}
                </option>
              ))}
            </select>
          </label>
          {uses.includes("rows") ? (
            <>
              <label className="nb-field-label">
                {words.rows}
                <input className="nb-input tp-short" value={form.count} onChange={(event) => change({ count: event.target.value })} />
              </label>
              <label className="nb-field-label">
                {words.windowOffset}
                <input className="nb-input tp-short" value={form.offset} onChange={(event) => change({ offset: event.target.value })} />
              </label>
            </>
          ) : null}
          {uses.includes("start") ? (
            <label className="nb-field-label">
              {words.firstMultiplier}
              <input className="nb-input tp-short" value={form.start} onChange={(event) => change({ start: event.target.value })} />
            </label>
          ) : null}
          {uses.includes("mode") ? (
            <>
              <label className="nb-field-label">
                {words.modularMode}
                <select value={form.mode} onChange={(event) => change({ mode: event.target.value })}>
                  {["add", "subtract", "multiply", "power"].map((mode) => (
                    <option key={mode} value={mode}>
                      {rw.modes[mode]}
                    </option>
                  ))}
                </select>
              </label>
              {form.mode === "power" ? (
                <label className="nb-field-label">
                  {words.exponent}
                  <input className="nb-input tp-short" value={form.exponent} onChange={(event) => change({ exponent: event.target.value })} />
                </label>
              ) : null}
            </>
          ) : null}
        </div>
        <div className="nb-row">
          <Button onClick={calculate}>{words.calculate}</Button>
          {lens === "factors" ? (
            <>
              <label className="nb-field-label tp-inline">
                {words.compareWith}
                <select
                  value={compareWith}
                  onChange={(event) => {
                    setCompareWith(event.target.value);
                    api.edit(numbersView.comparisonView(event.target.value));
                  }}
                >
                  <option value="euclid">{words.views.euclid}</option>
                  <option value="working">{words.views.working}</option>
                </select>
              </label>
              <Button variant="outline" onClick={compareFactors}>
                {words.compareFactors}
              </Button>
            </>
          ) : null}
        </div>
        {problem ? (
          <p className="nb-draft-error" role="alert">
            {problem}
          </p>
        ) : null}
      </section>
      {compare ? (
        <section className="tp-card tp-compare" aria-label={words.compareFactors}>
          <NumbersResult result={compare.left.result} notation={api.view.notebook?.notation} />
          <NumbersResult result={compare.right.result} />
          <p>
            {words.sharedPowers}{" "}
            {compare.shared.length ? (
              compare.shared.map((p) => (
                <mark key={p.base} className="tp-mark">
                  <MathText latex={`${p.base}^{${p.exponent}}`} />
                </mark>
              ))
            ) : (
              <span className="nb-muted">{words.noSharedPowers}</span>
            )}
          </p>
          {compare.common ? <NumbersResult result={compare.common.result} /> : null}
          {compare.euclid ? <NumbersResult result={compare.euclid.result} notation={api.view.notebook?.notation} /> : null}
        </section>
      ) : null}
      <ul className="tp-cards" aria-label={words.results}>
        {cards.map((answer, i) => (
          <Card key={`${answer.arguments?.requestId ?? i}`} answer={answer} api={api} />
        ))}
      </ul>
      <section className="tp-card" aria-label={words.conventions}>
        <h4 className="small-label">{words.conventions}</h4>
        <p className="nb-muted">{words.conventionsNote}</p>
      </section>
      <section className="tp-form" aria-label={words.checkTitle}>
        <h4 className="small-label">{words.checkTitle}</h4>
        <div className="nb-row tp-grid">
          <label className="nb-field-label">
            {words.claim}
            <select aria-label={words.claim} value={claim.kind} onChange={(event) => changeClaim({ kind: event.target.value })}>
              {CLAIMS.map((kind) => (
                <option key={kind} value={kind}>
                  {words.claimKinds[kind]}
                </option>
              ))}
            </select>
          </label>
          {claim.kind === "inverse" ? (
            <label className="nb-field-label">
              {words.candidate}
              <select value={claim.candidate === "none" ? "none" : "value"} onChange={(event) => changeClaim({ candidate: event.target.value })}>
                <option value="value">{words.representative}</option>
                <option value="none">{words.noInverse}</option>
              </select>
            </label>
          ) : null}
          {claim.kind === "linearCongruenceSolutions" ? (
            <label className="nb-field-label">
              {words.candidate}
              <select value={claim.candidate === "empty" ? "empty" : "value"} onChange={(event) => changeClaim({ candidate: event.target.value })}>
                <option value="value">{words.progression}</option>
                <option value="empty">{words.noSolutions}</option>
              </select>
            </label>
          ) : null}
          {showClaimField("value") ? (
            <label className="nb-field-label">
              {claim.kind === "inverse" ? words.representative : words.proposedValue}
              <input className="nb-input tp-short" value={claim.value} onChange={(event) => changeClaim({ value: event.target.value })} />
            </label>
          ) : null}
          {showClaimField("uv")
            ? ["u", "v"].map((key) => (
                <label key={key} className="nb-field-label">
                  {words.coefficient(key)}
                  <input className="nb-input tp-short" value={claim[key]} onChange={(event) => changeClaim({ [key]: event.target.value })} />
                </label>
              ))
            : null}
          {showClaimField("qr") ? (
            <>
              <label className="nb-field-label">
                {words.quotient}
                <input className="nb-input tp-short" value={claim.q} onChange={(event) => changeClaim({ q: event.target.value })} />
              </label>
              <label className="nb-field-label">
                {words.remainder}
                <input className="nb-input tp-short" value={claim.r} onChange={(event) => changeClaim({ r: event.target.value })} />
              </label>
            </>
          ) : null}
          {showClaimField("holds") ? (
            <label className="nb-field-label">
              {words.relationHolds}
              <select value={claim.holds === false || claim.holds === "false" ? "false" : "true"} onChange={(event) => changeClaim({ holds: event.target.value })}>
                <option value="true">{words.yes}</option>
                <option value="false">{words.no}</option>
              </select>
            </label>
          ) : null}
          {showClaimField("factors") ? (
            <>
              <label className="nb-field-label">
                {words.signUnit}
                <select value={String(claim.unit)} onChange={(event) => changeClaim({ unit: event.target.value })}>
                  <option value="1">1</option>
                  <option value="-1">−1</option>
                </select>
              </label>
              <label className="nb-field-label">
                {words.factors}
                <input className="nb-input" value={claim.factors} placeholder="2^2, 3, 7" onChange={(event) => changeClaim({ factors: event.target.value })} />
              </label>
            </>
          ) : null}
          {claim.kind === "linearCongruenceSolutions" && claim.candidate !== "empty"
            ? ["base", "period", "count"].map((key) => (
                <label key={key} className="nb-field-label">
                  {words.progressionFields[key]}
                  <input className="nb-input tp-short" value={claim[key]} onChange={(event) => changeClaim({ [key]: event.target.value })} />
                </label>
              ))
            : null}
        </div>
        <Button variant="outline" onClick={check}>
          {words.check}
        </Button>
        {claimProblem ? (
          <p className="nb-draft-error" role="alert">
            {claimProblem}
          </p>
        ) : null}
      </section>
    </div>
  );
}
