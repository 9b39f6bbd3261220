// The graph of a polynomial result: its curve (or several), features, ticks
// and the features that fall outside the view, in one of its framing modes.
import { memo, useMemo } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { graphViewWords as gw } from "../../use-color-mode.js";
import { notebookNotation } from "../../frame/notation.js";
import { axisNumber, graphViewport, pathData, schoolNumber, DRAWING } from "../graph.js";

// `curves` (each { result, evaluation }) draws several curves in one view;
// without it the view draws `result` with its `evaluation`. Drawn again only
// when one of them (or the mode) changes.
export const GraphView = memo(function GraphView({ result, evaluation, mode, onMode, curves = null }) {
  const viewport = useMemo(() => {
    const drawn = curves ? curves.filter((curve) => curve.result) : result ? [{ result, evaluation }] : [];
    return drawn.length ? graphViewport(drawn, mode) : null;
  }, [curves, result, evaluation, mode]);
  if (!viewport) return null;
  const hasEvaluation = Boolean(evaluation?.argument);
  const modes = ["features", ...(hasEvaluation ? ["evaluation"] : []), "origin"];
  const { width, height, left, top, plotWidth, plotHeight } = DRAWING;
  const row = notebookNotation();
  const number = (v) => schoolNumber(axisNumber(v), row);
  return (
    <figure className="nb-graph">
      <div className="nb-row" role="group">
        {modes.map((m) => (
          <Button key={m} size="sm" variant={mode === m ? "secondary" : "ghost"} aria-pressed={mode === m} onClick={() => onMode(m)}>
            {gw.modes[m]}
          </Button>
        ))}
      </div>
      <svg viewBox={`0 0 ${width} ${height}`} role="img" aria-label={gw.graph} className="nb-graph-svg">
        <rect x={left} y={top} width={plotWidth} height={plotHeight} className="nb-graph-plot" />
        {viewport.xTicks.map((tick) => (
          <g key={`x${tick.at}`}>
            <line x1={tick.at} x2={tick.at} y1={top} y2={top + plotHeight} className="nb-graph-grid" />
            <text x={tick.at} y={top + plotHeight + 16} textAnchor="middle" className="nb-graph-label">
              {schoolNumber(tick.label, row)}
            </text>
          </g>
        ))}
        {viewport.yTicks.map((tick) => (
          <g key={`y${tick.at}`}>
            <line x1={left} x2={left + plotWidth} y1={tick.at} y2={tick.at} className="nb-graph-grid" />
            <text x={left - 6} y={tick.at + 4} textAnchor="end" className="nb-graph-label">
              {schoolNumber(tick.label, row)}
            </text>
          </g>
        ))}
        {viewport.axes.x0 !== null ? <line x1={viewport.axes.x0} x2={viewport.axes.x0} y1={top} y2={top + plotHeight} className="nb-graph-axis" /> : null}
        {viewport.axes.y0 !== null ? <line x1={left} x2={left + plotWidth} y1={viewport.axes.y0} y2={viewport.axes.y0} className="nb-graph-axis" /> : null}
        {viewport.segments.map((segments, index) => (
          <path key={index} d={pathData(segments)} className={index === 0 ? "nb-graph-curve" : `nb-graph-curve nb-graph-curve-${index + 1}`} />
        ))}
        {viewport.features.map((dot, i) => (
          <g key={i} className={`nb-graph-feature nb-graph-${dot.kind}`}>
            <circle cx={dot.px} cy={dot.py} r={dot.radius} />
            {dot.count > 1 ? (
              <text x={dot.px + 8} y={dot.py - 8} className="nb-graph-label">
                {dot.count}
              </text>
            ) : null}
          </g>
        ))}
      </svg>
      <figcaption>
        <p className="nb-graph-details">
          {gw.details(...[...viewport.x, ...viewport.y].map(number), row.pointSeparator || ", ")}
          {" · "}
          {viewport.rootsAll ? gw.everyRoot : gw.roots(viewport.rootCount, viewport.rootsVisible)}
        </p>
        {viewport.outside.length ? (
          <div className="nb-graph-outside">
            <span className="small-label">{gw.outside}</span>
            {viewport.outside.map((f, i) => (
              <span key={i} className="nb-chip">
                {f.kind === "root" && f.exact ? (
                  <MathText text={`x = ${f.exact}`} />
                ) : f.kind === "root" ? (
                  `x = ${number(f.x)}`
                ) : (
                  `(${number(f.x)}${row.pointSeparator || ", "}${number(f.y)})`
                )}
              </span>
            ))}
            <Button size="sm" variant="ghost" onClick={() => onMode(hasEvaluation ? "evaluation" : "features")}>
              {gw.fit}
            </Button>
          </div>
        ) : null}
        {viewport.notes.length ? <p className="nb-muted">{viewport.notes.map((key) => gw.notes[key]).join(" ")}</p> : null}
      </figcaption>
    </figure>
  );
});
