// The polynomial exploration on the stage: one accepted definition p(x) with
// a real parameter c and an optional evaluation argument, seen through five
// lenses over the controls, the evaluation and the observations. Everything
// changes through the notebook controller.
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { polynomialViewsWords as words, workingWords, workspaceSplitWords as splitWords } from "../../use-color-mode.js";
import { Split } from "../Panes.jsx";
import { addRational, parseRational, rationalFromSlider, rationalLatex, rationalNumber, rationalText } from "../rational.js";
import { GraphView } from "./GraphView.jsx";
import { ConnectionsLens, FormsLens, GeometryLens, LensTabs, RootsLens } from "./Lenses.jsx";
import { evaluationLatex, pointLatex, rootSummary, schoolForm, SLIDER, usesParameter } from "./polynomial.js";

const EXACT_LIMIT = 256;

// The orbit composition's summaries beside the lens: the equivalent forms
// over the roots, in a split of their own.
function OrbitSummaries({ result, onLens, ratio, onRatio }) {
  const summary = rootSummary(result);
  const forms = (
    <div className="nb-orbit-summary">
      <div className="small-label">{words.equivalentForms}</div>
      {result ? (
        <>
          <MathText text={result.forms?.expanded ?? result.expression} />
          <Button size="sm" variant="ghost" onClick={() => onLens("forms")}>
            {words.exploreForms}
          </Button>
        </>
      ) : (
        <p className="nb-muted">{words.formsWaiting}</p>
      )}
    </div>
  );
  const roots = (
    <div className="nb-orbit-summary">
      <div className="small-label">{words.lenses.roots}</div>
      {summary ? (
        <>
          <p>{summary.text ?? <MathText text={summary.latex} />}</p>
          <Button size="sm" variant="ghost" onClick={() => onLens("roots")}>
            {words.exploreRoots}
          </Button>
        </>
      ) : (
        <p className="nb-muted">{words.rootsWaiting}</p>
      )}
    </div>
  );
  return (
    <aside className="nb-orbit-summaries">
      <Split
        id="orbit-summaries"
        axis="vertical"
        label={words.equivalentForms}
        ratio={ratio}
        onRatio={onRatio}
        minFirst={ORBIT_SUMMARY_MIN}
        minSecond={ORBIT_SUMMARY_MIN}
        first={{ id: "forms", label: words.equivalentForms, content: forms }}
        second={{ id: "roots", label: words.lenses.roots, content: roots }}
      />
    </aside>
  );
}

// Each orbit summary keeps room for its caption, one line and its button.
export const ORBIT_SUMMARY_MIN = 96;

export function PolynomialStage({
  controller,
  view,
  exploration,
  lens,
  onLens,
  onNotation,
  onExplore,
  graphMode,
  setGraphMode,
  composition = "field",
  splitRatio = () => undefined,
  onSplitRatio = () => {},
  history = null,
}) {
  const { preview, previewError, ask, keep, settle, animate, animating } = exploration;
  const [exactC, setExactC] = useState("");
  const [exactX, setExactX] = useState("");
  const [inputError, setInputError] = useState(null);
  const revisionId = view.mathRevision?.id ?? null;
  useEffect(() => {
    setExactC("");
    setExactX("");
    setInputError(null);
  }, [revisionId]);

  const shown = preview?.answer || null;
  const result = shown?.result || view.result || null;
  const evaluation = shown ? shown.evaluation || null : view.evaluation || null;
  const domain = result?.domain || view.mathRevision?.domain || "real";
  const parameter = preview?.parameter || result?.parameter || view.mathRevision?.parameter || null;
  const sliderValue = parameter ? Math.min(SLIDER.max, Math.max(SLIDER.min, rationalNumber(parameter))) : 0;
  const disabled = !view.result;
  // A polynomial written without c has no parameter to move.
  const hasParameter = usesParameter(view.mathRevision?.acceptedInput ?? view.mathRevision?.expression ?? null);

  const change = async (command, payload) => {
    await settle();
    return controller.mutate(command, payload).catch(() => {});
  };
  const applyExact = (text, command, key) => {
    const read = parseRational(text, workingWords);
    if (read.error) {
      setInputError(read.error);
      return;
    }
    setInputError(null);
    change(command, { [key]: read.value });
  };
  const summary = rootSummary(result, domain);

  const lensPanel = (
      <div role="tabpanel" className="nb-lens">
        {!result ? null : lens === "graph" ? (
          <>
            <div className="nb-row">
              <MathText text="p(x)" />
              {domain === "complex" ? <span className="nb-muted">{words.realSlice}</span> : null}
              <Button size="sm" variant="ghost" onClick={onNotation}>
                {words.checks}
              </Button>
            </div>
            <GraphView result={result} evaluation={evaluation} mode={graphMode} onMode={setGraphMode} />
            <p className="nb-muted">
              {result.degree === 2
                ? (result.roots || []).some((root) => Number(root.imaginary || 0) === 0)
                  ? words.captions.quadratic
                  : domain === "complex"
                    ? words.captions.beyond
                    : words.captions.none
                : null}
            </p>
            {result.degree < 2 && result.forms?.expanded ? <MathText text={`p(x) = ${result.forms.factored ? schoolForm(result.forms.factored) : result.forms.expanded}`} /> : null}
          </>
        ) : lens === "forms" ? (
          <FormsLens result={result} />
        ) : lens === "roots" ? (
          <RootsLens result={result} />
        ) : lens === "geometry" ? (
          <GeometryLens result={result} />
        ) : (
          <ConnectionsLens result={result} evaluation={evaluation} onLens={onLens} onExplore={onExplore} />
        )}
      </div>
  );

  const lensRegion = (
    <div className="nb-lens-region">
      <div className="nb-lens-head">
        <div className="small-label">{words.lensHeading}</div>
        {result ? <MathText text={`p(x) = ${result.forms?.expanded ?? result.expression}`} display /> : (
          <>
            <div className="small-label">{words.roomToBegin}</div>
            <p className="nb-muted">{words.blankPage}</p>
          </>
        )}
        <Button
          size="sm"
          variant="outline"
          disabled={disabled}
          aria-label={words.domainSwitch(words.domainWord[domain])}
          onClick={() => change("set_domain", { domain: domain === "real" ? "complex" : "real" })}
        >
          {words.domainShort[domain]}
        </Button>
      </div>
      <LensTabs lens={lens} onLens={onLens} />
      {composition === "orbit" ? (
        <Split
          id="orbit-work"
          axis="horizontal"
          ratio={splitRatio("orbit-work") ?? 0.75}
          onRatio={(value, persist) => onSplitRatio("orbit-work", value, persist)}
          minFirst={280}
          minSecond={160}
          first={{ id: "lens", label: words.lenses[lens] || words.lensHeading, content: lensPanel }}
          second={{
            id: "summaries",
            label: words.equivalentForms,
            content: (
              <OrbitSummaries
                result={result}
                onLens={onLens}
                ratio={splitRatio("orbit-summaries") ?? 0.5}
                onRatio={(value, persist) => onSplitRatio("orbit-summaries", value, persist)}
              />
            ),
          }}
        />
      ) : (
        lensPanel
      )}
    </div>
  );

  const work = (
    <>
      {hasParameter ? (
      <section className="nb-controls" aria-label={words.parameter}>
        <label className="nb-field-label" htmlFor="nb-c-slider">
          {words.parameter} = {parameter ? rationalText(parameter) : "—"}
        </label>
        <input
          id="nb-c-slider"
          type="range"
          min={SLIDER.min}
          max={SLIDER.max}
          step={SLIDER.step}
          disabled={disabled}
          value={sliderValue}
          aria-valuetext={parameter ? `c = ${rationalText(parameter)}` : undefined}
          onChange={(event) => ask(rationalFromSlider(event.target.value))}
          onPointerUp={() => keep()}
          onKeyUp={(event) => {
            if (["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"].includes(event.key)) keep();
          }}
          onBlur={() => keep()}
        />
        <div className="nb-row">
          <Button
            size="sm"
            variant="outline"
            disabled={disabled}
            onClick={() => change("set_parameter", { parameter: addRational(parameter || { numerator: "0", denominator: "1" }, { numerator: "1", denominator: "10" }) })}
          >
            {words.increaseC}
          </Button>
          <Button size="sm" variant="outline" disabled={disabled} onClick={animate}>
            {animating ? words.pause : words.animate}
          </Button>
        </div>
        <form
          className="nb-row"
          onSubmit={(event) => {
            event.preventDefault();
            applyExact(exactC, "set_parameter", "parameter");
          }}
        >
          <label className="nb-field-label" htmlFor="nb-exact-c">
            {words.exactC}
          </label>
          <input id="nb-exact-c" className="nb-input" maxLength={EXACT_LIMIT} value={exactC} disabled={disabled} onChange={(event) => setExactC(event.target.value)} />
          <Button size="sm" type="submit" disabled={disabled || !exactC.trim()}>
            {words.applyC}
          </Button>
        </form>
      </section>
      ) : null}

      <section className="nb-evaluation">
        <div className="small-label">
          {words.evaluateTitle} · {shown ? words.parameterPreview : words.acceptedRevision}
        </div>
        <div className="nb-evaluation-value">{evaluationLatex(evaluation) ? <MathText text={evaluationLatex(evaluation)} /> : <span className="nb-muted">{words.giveX}</span>}</div>
        <form
          className="nb-row"
          onSubmit={(event) => {
            event.preventDefault();
            applyExact(exactX, "set_evaluation_argument", "value");
          }}
        >
          <label className="nb-field-label" htmlFor="nb-exact-x">
            {words.exactX}
          </label>
          <input
            id="nb-exact-x"
            className="nb-input"
            maxLength={EXACT_LIMIT}
            placeholder={words.exactXPlaceholder}
            value={exactX}
            disabled={disabled}
            onChange={(event) => setExactX(event.target.value)}
          />
          <Button size="sm" type="submit" disabled={disabled || !exactX.trim()}>
            {words.applyX}
          </Button>
          <Button size="sm" variant="ghost" disabled={disabled || !evaluation} onClick={() => change("set_evaluation_argument", { value: null })}>
            {words.clearEvaluation}
          </Button>
          <Button
            size="sm"
            variant="ghost"
            disabled={!evaluation}
            onClick={() => {
              onLens("graph");
              setGraphMode("evaluation");
            }}
          >
            {words.fitEvaluation}
          </Button>
        </form>
        {inputError ? <p className="nb-draft-error" role="alert">{inputError}</p> : null}
        {previewError ? <p className="nb-draft-error">{errorText(previewError)}</p> : null}
      </section>

      <section className="nb-observations">
        <div>
          <div className="small-label">{domain === "complex" ? words.complexRoots : words.realRoots}</div>
          <div className="nb-observed-roots" data-testid="root-summary">
            {summary ? summary.text ?? <MathText text={summary.latex} /> : <span className="nb-muted">{words.waiting}</span>}
          </div>
        </div>
        <div>
          <div className="small-label">{words.turningPoint}</div>
          <div>
            {result?.vertex ? <MathText text={pointLatex(result.vertex.x, result.vertex.y)} /> : <span className="nb-muted">{words.noTurningPoint}</span>}
          </div>
        </div>
        <div>
          <div className="small-label">{words.underNotation}</div>
          <button type="button" className="nb-link" onClick={onNotation}>
            {words.exploreMeaning}
          </button>
        </div>
      </section>
      {history}
    </>
  );

  // The lens region over the controls, evaluation and observations, in every
  // composition: the stage lends its height to the split, or, too short for
  // both, the two stand one under the other and the column scrolls.
  return (
    <div className="nb-stage">
      <Split
        id="math-work"
        axis="vertical"
        label={splitWords.mathPane}
        ratio={splitRatio("math-work") ?? 0.7}
        onRatio={(value, persist) => onSplitRatio("math-work", value, persist)}
        minFirst={180}
        minSecond={120}
        stackWhenShort
        first={{ id: "lenses", label: words.lensHeading, content: lensRegion }}
        second={{ id: "controls", label: words.controlsPane, content: work }}
      />
    </div>
  );
}
