// The selected item: its context and values, and the views of its result
// (graph, forms, solutions).
import { useEffect, useMemo, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import {
  foundationWorkspaceWords as fw,
  mathReviewWords as words,
  workingWords as ww,
} from "../../use-color-mode.js";
import { GraphView } from "../exploration/GraphView.jsx";
import { rootSummary, schoolForm } from "../exploration/polynomial.js";
import { chosenSolutions, exactSolutionLatex, functionFields, splitVerification, formLatex, itemLatex } from "../mathitems.js";
import { parseRational, rationalLatex, rationalText } from "../rational.js";
import { refOf } from "./items.js";

export function ContextAndValues({ controller, view, detail, onTopic = () => {} }) {
  const context = detail?.context;
  const [givens, setGivens] = useState({});
  const [argument, setArgument] = useState("");
  const [error, setError] = useState(null);
  useEffect(() => {
    const initial = {};
    for (const given of context?.givenValues || []) initial[given.symbolId] = rationalText(given.value);
    setGivens(initial);
    setArgument(context?.evaluationArgument ? rationalText(context.evaluationArgument.value) : "");
  }, [context?.id]);
  if (!context) return <p className="nb-muted">{fw.interpretationNeeded}</p>;
  const scalars = (context.symbols || []).filter((s) => s.role === "scalar" && s.id !== context.targetSymbolId);
  const target = (context.symbols || []).find((s) => s.id === context.targetSymbolId);
  const base = { item: { itemId: detail.item.itemId, versionId: detail.item.id }, baseDocumentId: view.mathDocument?.document?.id ?? null, contextVersionId: context.id };
  const apply = () => {
    const givenValues = [];
    for (const [symbolId, text] of Object.entries(givens)) {
      if (!String(text).trim()) continue;
      const read = parseRational(text, ww);
      if (read.error) return setError(read.error);
      const previous = (context.givenValues || []).find((g) => g.symbolId === symbolId);
      const same = previous && previous.value.numerator === read.value.numerator && previous.value.denominator === read.value.denominator;
      givenValues.push({ symbolId, value: read.value, ...(same ? { sources: previous.sources } : {}) });
    }
    let evaluationArgument = null;
    if (argument.trim()) {
      const read = parseRational(argument, ww);
      if (read.error) return setError(read.error);
      evaluationArgument = read.value;
    }
    setError(null);
    return controller.mutate("set_math_context", { ...base, givenValues, evaluationArgument }).catch(() => {});
  };
  const evaluation = detail.capability?.result?.evaluation ?? null;
  const evaluatedAt = context.evaluationArgument?.value ?? null;
  const integral = evaluation && evaluation.denominator === "1";
  const kind = detail.item.meaning?.payload?.kind;
  const studyFunction = () => {
    const fields = functionFields(detail.item.authoredText);
    onTopic("function", null, { ...fields, domain: "R", codomain: "R", sourceItem: { itemId: detail.item.itemId, versionId: detail.item.id } });
  };
  return (
    <div className="nb-context">
      <h4 className="small-label">{fw.contextAndValues}</h4>
      <label className="nb-field-label">
        {fw.domain}{" "}
        <select aria-label={fw.itemDomain} value={context.domain} onChange={(event) => controller.mutate("set_math_context", { ...base, domain: event.target.value }).catch(() => {})}>
          <option value="real">{words.domainNames.real}</option>
          <option value="complex">{words.domainNames.complex}</option>
        </select>
      </label>
      {(context.symbols || []).filter((s) => s.role !== "function").length > 1 ? (
        <label className="nb-field-label">
          {fw.target}{" "}
          <select
            aria-label={fw.itemTarget}
            value={context.targetSymbolId || ""}
            onChange={(event) => {
              const targetSymbolId = event.target.value;
              // The new target loses a given value of its own.
              const givenValues = (context.givenValues || []).filter((g) => g.symbolId !== targetSymbolId);
              controller.mutate("set_math_context", { ...base, targetSymbolId, givenValues }).catch(() => {});
            }}
          >
            {(context.symbols || [])
              .filter((s) => s.role !== "function")
              .map((s) => (
                <option key={s.id} value={s.id}>
                  {s.name}
                </option>
              ))}
          </select>
        </label>
      ) : null}
      {scalars.map((symbol) => (
        <label key={symbol.id} className="nb-field-label">
          {fw.given(symbol.name)}{" "}
          <input className="nb-input" placeholder={fw.unset} value={givens[symbol.id] ?? ""} onChange={(event) => setGivens({ ...givens, [symbol.id]: event.target.value })} />
        </label>
      ))}
      {target ? (
        <label className="nb-field-label">
          {fw.evaluateAt(target.name)}{" "}
          <input aria-label={fw.itemEvaluation} className="nb-input" placeholder={fw.optionalValue} value={argument} onChange={(event) => setArgument(event.target.value)} />
        </label>
      ) : null}
      <Button size="sm" onClick={apply}>
        {fw.applyValues}
      </Button>
      {error ? <p className="nb-draft-error" role="alert">{error}</p> : null}
      {evaluation && evaluatedAt && target ? (
        <div className="nb-item-evaluation">
          <MathText text={`${target.name}=${rationalLatex(evaluatedAt)} \\mapsto ${rationalLatex(evaluation)}`} />
          {integral ? (
            <div className="nb-row">
              <Button size="sm" variant="ghost" onClick={() => onTopic("numbers", { label: fw.topicValue, text: rationalText(evaluation) })}>
                {fw.studyNumbers}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => onTopic("counting", { label: fw.topicValue, text: rationalText(evaluation) })}>
                {fw.useInCounting}
              </Button>
            </div>
          ) : null}
        </div>
      ) : null}
      {(detail.assumptions || []).length ? (
        <div>
          <div className="small-label">{fw.assumptions}</div>
          <ul>
            {detail.assumptions.map((a) => (
              <li key={a.id}>{a.authoredText}</li>
            ))}
          </ul>
          <Button size="sm" variant="ghost" onClick={() => controller.mutate("set_math_context", { ...base, assumptions: [] }).catch(() => {})}>
            {fw.removeAssumptions}
          </Button>
        </div>
      ) : null}
      <details className="nb-item-meaning">
        <summary>{fw.exploreMeaning}</summary>
        <div className="small-label">{fw.underNotation}</div>
        <p className="nb-muted">{fw.meaningNote}</p>
        <MathText text={itemLatex(detail.capability?.result?.notation, detail.item.authoredText)} />
        <p>
          {detail.item.meaning ? fw.meaningKinds[detail.item.meaning.payload?.kind] || detail.item.meaning.payload?.kind : fw.awaiting} ·{" "}
          {words.domainNames[context.domain] || context.domain}
        </p>
        <div className="small-label">{fw.symbols}</div>
        <p>{(context.symbols || []).map((symbol) => symbol.name).join(", ")}</p>
      </details>
      {kind === "expression" || kind === "functionDefinition" ? (
        <Button size="sm" variant="ghost" onClick={studyFunction}>
          {fw.studyFunction}
        </Button>
      ) : null}
      <p className="nb-muted">{fw.sources((detail.item.sources || []).length)}</p>
    </div>
  );
}

// Solutions (relations) or zeros, with the choice of exact solutions kept in
// Working as one "solves" step.
function SolutionsView({ controller, view, item, result, relation, onWorking }) {
  const values = result.exactSolutions?.values || [];
  const [chosen, setChosen] = useState(() => new Set(values.map((_, i) => i)));
  const [error, setError] = useState(null);
  const summary = result.result ? rootSummary(result.result) : null;
  const keep = async () => {
    setError(null);
    try {
      const solved = await controller.read("run_math_operation", {
        notebookId: view.notebook.id,
        item: refOf(item),
        operation: { id: "solve", version: 1 },
      });
      if (solved?.diagnostic && !solved?.result) throw solved.diagnostic;
      await controller.mutate("append_working_step", {
        item: refOf(item),
        baseDocumentId: view.mathDocument?.document?.id ?? null,
        conclusion: chosenSolutions(solved.result, chosen),
        relation: "solves",
        rule: null,
      });
      onWorking();
    } catch (failure) {
      setError(failure);
    }
  };
  return (
    <div>
      <div className="small-label">{relation ? fw.solutions : fw.zeros}</div>
      <ul>
        {(result.verification || []).map((line, i) => {
          const split = splitVerification(line);
          return <li key={i}>{split ? `${split.value} ${fw.bothSides} ${split.sides}` : line}</li>;
        })}
      </ul>
      {values.length ? (
        <fieldset className="nb-solutions">
          <legend className="small-label">{fw.include}</legend>
          {values.map((value, i) => (
            <label key={i} className="nb-row">
              <input
                type="checkbox"
                checked={chosen.has(i)}
                onChange={() => {
                  const next = new Set(chosen);
                  if (next.has(i)) next.delete(i);
                  else next.add(i);
                  setChosen(next);
                }}
              />
              <MathText text={formLatex(exactSolutionLatex(value, rationalLatex))} />
            </label>
          ))}
        </fieldset>
      ) : null}
      {summary ? (
        <p>
          <span className="small-label">{fw.solutionsIn(result.targetName || "x")}</span> {summary.text ?? <MathText text={summary.latex} />}
        </p>
      ) : null}
      {relation ? (
        <Button size="sm" variant="outline" onClick={keep}>
          {fw.keepSolution}
        </Button>
      ) : null}
      {error ? <p className="nb-draft-error" role="alert">{errorText(error)}</p> : null}
    </div>
  );
}

export function ItemView({ controller, view, item, detail, lens, onWorking }) {
  const capability = detail?.capability;
  const result = capability?.result;
  if (!detail?.item?.meaning) return <p className="nb-muted">{fw.interpretationNeeded}</p>;
  if (!result) return <p className="nb-muted">{capability?.diagnostic ? errorText(capability.diagnostic) : fw.chooseOperation}</p>;
  const relation = Boolean(result.left);
  if (lens === "forms") {
    const forms = result.result?.forms || {};
    return (
      <div>
        <div className="small-label">{relation ? fw.differenceForms : fw.equivalentForms}</div>
        <dl className="nb-forms">
          {Object.entries(forms)
            .filter(([, v]) => v)
            .map(([key, latex]) => (
              <div key={key}>
                <dt className="small-label">{fw.formNames[key] || key}</dt>
                <dd>
                  <MathText text={formLatex(key === "factored" ? schoolForm(latex) : latex)} display />
                </dd>
              </div>
            ))}
        </dl>
      </div>
    );
  }
  if (lens === "solutions") return <SolutionsView controller={controller} view={view} item={item} result={result} relation={relation} onWorking={onWorking} />;
  return result.result ? <ItemGraph result={result} context={detail.context} sides={relation && lens !== "difference"} /> : <MathText text={formLatex(result.notation || "")} display />;
}

// The graph of an item's result, with its evaluation when it has one. With
// `sides`, a relation shows its two sides as two curves (where they meet are
// its solutions); otherwise the result itself, for a relation the difference
// of its sides.
export function ItemGraph({ result, context, sides = false }) {
  const [mode, setMode] = useState("features");
  const argument = context?.evaluationArgument?.value ?? null;
  const evaluation = argument && result.evaluation ? { argument, value: result.evaluation } : null;
  const curves = useMemo(
    () => (sides && (result.left || result.right) ? [{ result: result.left }, { result: result.right }] : null),
    [sides, result],
  );
  return <GraphView result={result.result} evaluation={evaluation} mode={mode} onMode={setMode} curves={curves} />;
}
