// The lenses a polynomial is seen through beside its graph: its forms, its
// roots, its geometry as a transformation, and its connections with the
// concept map; and the tabs that choose among them.
import { memo, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { notebookAppWords, polynomialViewsWords as words } from "../../use-color-mode.js";
import { conceptMap, MAP_SIZE } from "../conceptmap.js";
import { RovingTabs } from "../Panes.jsx";
import { rationalLatex, rationalText } from "../rational.js";
import { evaluationLatex, rootSummary, schoolForm } from "./polynomial.js";

export const LENSES = ["graph", "forms", "roots", "geometry", "connections"];

function Rational({ value }) {
  if (!value) return null;
  return <MathText text={rationalLatex(value)} />;
}

export const FormsLens = memo(function FormsLens({ result }) {
  const forms = result.forms || {};
  const missingFactored = result.rootSet === "all" ? words.forms.zero : words.forms.noFactors;
  return (
    <dl className="nb-forms">
      <dt className="small-label">{words.forms.expanded}</dt>
      <dd>{forms.expanded ? <MathText text={forms.expanded} display /> : null}</dd>
      <dt className="small-label">{words.forms.completedSquare}</dt>
      <dd>{forms.completedSquare ? <MathText text={forms.completedSquare} display /> : words.forms.quadraticOnly}</dd>
      <dt className="small-label">{words.forms.factored}</dt>
      <dd>{forms.factored ? <MathText text={schoolForm(forms.factored)} display /> : missingFactored}</dd>
    </dl>
  );
});

// Root dots on a number line (real) or the complex plane, scaled to the
// largest absolute part (at least 2); dots closer than one unit merge with a
// count.
export function rootDots(roots, domain, width = 320) {
  const scale = Math.max(2, ...roots.map((root) => Math.max(Math.abs(root.real), Math.abs(root.imaginary || 0))));
  const at = (v) => width / 2 + (v / scale) * (width / 2 - 20);
  const dots = [];
  for (const root of roots) {
    const x = at(root.real);
    const y = domain === "complex" ? width - at(root.imaginary || 0) : 30;
    const near = dots.find((dot) => Math.hypot(dot.x - x, dot.y - y) <= 1);
    if (near) near.count += 1;
    else dots.push({ x, y, count: 1 });
  }
  return dots;
}

export const RootsLens = memo(function RootsLens({ result }) {
  const domain = result.domain || "real";
  const summary = rootSummary(result, domain);
  const roots = (result.roots || []).filter((root) => domain === "complex" || Number(root.imaginary || 0) === 0);
  const w = 320;
  const dots = rootDots(roots, domain, w);
  return (
    <div className="nb-roots">
      <div className="small-label">
        {words.solutions} · {domain === "complex" ? "ℂ" : "ℝ"}
      </div>
      <svg viewBox={`0 0 ${w} ${domain === "complex" ? w : 60}`} className="nb-roots-svg" aria-hidden="true">
        {domain === "complex" ? (
          <>
            <line x1={0} x2={w} y1={w / 2} y2={w / 2} className="nb-graph-axis" />
            <line x1={w / 2} x2={w / 2} y1={0} y2={w} className="nb-graph-axis" />
          </>
        ) : (
          <line x1={0} x2={w} y1={30} y2={30} className="nb-graph-axis" />
        )}
        {dots.map((dot, i) => (
          <g key={i}>
            <circle cx={dot.x} cy={dot.y} r={dot.count > 1 ? 7 : 5} className="nb-graph-feature" />
            {dot.count > 1 ? (
              <text x={dot.x + 9} y={dot.y - 9} className="nb-graph-label">
                {dot.count}
              </text>
            ) : null}
          </g>
        ))}
      </svg>
      <p className="nb-root-summary">{summary.text ?? <MathText text={summary.latex} />}</p>
    </div>
  );
});

export const GeometryLens = memo(function GeometryLens({ result }) {
  const c = result.coefficients || {};
  if (result.degree === 2 && result.vertex) {
    const a = c.a;
    const negative = a.numerator.startsWith("-");
    const absA = negative ? { ...a, numerator: a.numerator.slice(1) } : a;
    return (
      <div className="nb-geometry">
        <div className="small-label">{words.schematic}</div>
        <p className="nb-muted">{words.schematicNote}</p>
        <ol className="nb-geometry-steps">
          <li>
            <span className="small-label">{words.steps.scale}</span> <MathText text="a(x - h)^2" /> · {words.scaleByA}
          </li>
          <li>
            <span className="small-label">{words.steps.horizontal}</span> <MathText text="x \to x - h" />
          </li>
          <li>
            <span className="small-label">{words.steps.vertical}</span> <MathText text="y \to y + k" />
          </li>
        </ol>
        <p>
          {words.scaleSentence}
          <Rational value={absA} />
          {negative ? words.reflect : ""}
          {words.translate} <Rational value={result.vertex.x} /> {words.andVertically} <Rational value={result.vertex.y} />.
        </p>
      </div>
    );
  }
  const label = result.degree === 1 ? words.line : result.rootSet === "all" ? words.zero : words.constant;
  return <div className="small-label nb-geometry">{label}</div>;
});

// The ideas around this polynomial and how they lead to one another; each
// idea with a lens of its own opens it.
export function ConceptMap({ result, evaluation, onLens }) {
  const map = conceptMap(result, evaluation);
  const at = new Map(map.nodes.map((node) => [node.id, node]));
  return (
    <svg viewBox={`0 0 ${MAP_SIZE.width} ${MAP_SIZE.height}`} role="group" aria-label={words.conceptMap} className="nb-concept-map">
      {map.links.map((link) => {
        const from = at.get(link.from);
        const to = at.get(link.to);
        return (
          <g key={`${link.from}-${link.to}`} className="nb-concept-link">
            <line x1={from.x} y1={from.y} x2={to.x} y2={to.y} />
            {link.word ? (
              <text x={(from.x + to.x) / 2} y={(from.y + to.y) / 2 - 4} textAnchor="middle" className="nb-graph-label">
                {words.conceptLinks[link.word]}
              </text>
            ) : null}
          </g>
        );
      })}
      {map.nodes.map((node) => {
        const open = node.lens ? () => onLens(node.lens) : undefined;
        return (
          <g
            key={node.id}
            className={node.lens ? "nb-concept nb-concept-open" : "nb-concept"}
            role={node.lens ? "button" : undefined}
            tabIndex={node.lens ? 0 : undefined}
            aria-label={node.detail ? `${words.concepts[node.id]} ${node.detail}` : words.concepts[node.id]}
            onClick={open}
            onKeyDown={(event) => {
              if (open && (event.key === "Enter" || event.key === " ")) {
                event.preventDefault();
                open();
              }
            }}
          >
            <rect x={node.x - 88} y={node.y - 20} width={176} height={node.detail ? 40 : 30} rx={8} />
            <text x={node.x} y={node.y - 2} textAnchor="middle">
              {words.concepts[node.id]}
            </text>
            {node.detail ? (
              <text x={node.x} y={node.y + 14} textAnchor="middle" className="nb-graph-label">
                {node.detail}
              </text>
            ) : null}
          </g>
        );
      })}
    </svg>
  );
}

export function ConnectionsLens({ result, evaluation, onLens, onExplore }) {
  const [wider, setWider] = useState(false);
  const summary = rootSummary(result);
  return (
    <div className="nb-connections">
      <div className="small-label">{words.relationships}</div>
      <MathText text={`p(x) = ${result.forms?.expanded ?? result.expression}`} display />
      {result.vertex ? <p>{words.turningBoth(rationalText(result.vertex.x), rationalText(result.vertex.y))}</p> : null}
      <p>{summary.text ?? <MathText text={summary.latex} />}</p>
      {evaluationLatex(evaluation) ? <MathText text={evaluationLatex(evaluation)} /> : null}
      <div className="nb-row">
        <Button size="sm" variant="outline" aria-expanded={wider} onClick={() => setWider((open) => !open)}>
          {wider ? words.hideWider : words.wider}
        </Button>
        <Button size="sm" variant="outline" onClick={() => onLens("forms")}>
          {words.seeForms}
        </Button>
      </div>
      {wider ? <ConceptMap result={result} evaluation={evaluation} onLens={onLens} /> : null}
      {onExplore ? (
        <div className="nb-row" role="group" aria-label={words.explorations}>
          {["studio", "discover"].map((entry) => (
            <Button key={entry} size="sm" variant="ghost" onClick={() => onExplore(entry)}>
              {notebookAppWords.explorations[entry]}
            </Button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export function LensTabs({ lens, onLens }) {
  return (
    <RovingTabs
      label={words.lensHeading}
      names={LENSES}
      current={lens}
      title={(name) => (
        <>
          <span aria-hidden="true">{words.lensSymbols[name]}</span> {words.lenses[name]}
        </>
      )}
      onChoose={onLens}
    />
  );
}
