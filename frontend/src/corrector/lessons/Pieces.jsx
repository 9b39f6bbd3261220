// The pieces every lesson, idea and entry screen draws: runs of text and
// mathematics with their entry links, lesson blocks (with their stepped
// figures, live figures and embedded scenes), and the number line of a
// small live figure.
import { useState } from "react";

import { MathText } from "../../components/MathText.jsx";
import { Figure } from "../figures/Figure.jsx";
import { KINDS } from "../figures/notation.js";
import { SceneBeside } from "../scenes/SceneBeside.jsx";
import { words } from "../strings.js";
import { openEntry } from "../common/dock.js";
import { litRuns, shownAtStep } from "./steps.js";

export function Runs({ runs, inDock = false, lit = null }) {
  if (lit) {
    return litRuns(runs, lit).map((piece, at) => (
      <span key={at} className={piece.lit ? "cx-lesson-lit" : undefined}>
        <Runs runs={[piece.run]} inDock={inDock} />
      </span>
    ));
  }
  return (runs ?? []).map((run, at) => {
    if (typeof run.m === "string") return <MathText key={at} latex={run.m} />;
    if (typeof run.verbete === "string") {
      // A link within the sentence: it opens the entry in the dock.
      return (
        <a
          key={at}
          href={`#${run.verbete}`}
          className="cx-entry-link"
          onClick={(event) => {
            event.preventDefault();
            openEntry(run.verbete, { inside: inDock });
          }}
        >
          {run.t}
        </a>
      );
    }
    return run.em ? <em key={at}>{run.t}</em> : <span key={at}>{run.t}</span>;
  });
}

// A number line from `de` to `ate` with its marked numbers.
export function NumberLine({ de, ate, marca = [] }) {
  const from = Number(de);
  const to = Number(ate);
  if (!Number.isFinite(from) || !Number.isFinite(to) || to <= from || to - from > 40) return null;
  const width = 320;
  const x = (value) => 16 + ((value - from) / (to - from)) * (width - 32);
  const marks = (Array.isArray(marca) ? marca : [marca]).map(Number).filter(Number.isFinite);
  const ticks = Array.from({ length: to - from + 1 }, (_, k) => from + k);
  return (
    <figure className="cx-lesson-figure">
      <svg viewBox={`0 0 ${width} 48`} role="img" aria-label={words.lessonWords.numberLine(from, to)}>
        <line x1="8" y1="20" x2={width - 8} y2="20" stroke="currentColor" strokeWidth="1.5" />
        {ticks.map((tick) => (
          <g key={tick}>
            <line x1={x(tick)} y1="15" x2={x(tick)} y2="25" stroke="currentColor" />
            <text x={x(tick)} y="42" textAnchor="middle" fontSize="11" fill="currentColor">
              {tick}
            </text>
          </g>
        ))}
        {marks.map((mark) => (
          <circle key={mark} cx={x(mark)} cy="20" r="5" className="cx-lesson-mark" />
        ))}
      </svg>
    </figure>
  );
}

// A numbered figure; with `passos`, shown a step at a time: the drawing's
// parts marked data-passo="k" come in at step k, and each step has its own
// caption under the figure's.
function LessonFigure({ block }) {
  const lw = words.lessonWords;
  const fw = words.figureWords;
  const steps = Array.isArray(block.passos) ? block.passos : [];
  const [at, setAt] = useState(0);
  const svg = steps.length > 0 && block.svg ? shownAtStep(block.svg, at + 1) : block.svg;
  return (
    <figure className={block.larga ? "cx-lesson-figure cx-lesson-wide" : "cx-lesson-figure"} data-step={steps.length > 0 ? at + 1 : undefined}>
      {svg ? <span className="cx-lesson-svg" dangerouslySetInnerHTML={{ __html: svg }} /> : null}
      <figcaption>
        <strong>{lw.figure(block.numero)}</strong> <Runs runs={block.legenda} />
      </figcaption>
      {steps.length > 0 ? (
        <div className="cx-figure-tour cx-lesson-tour" aria-label={fw.tour}>
          <p className="cx-figure-step" aria-live="polite">
            <span className="cx-quiet">{fw.step(at + 1, steps.length)}</span> <Runs runs={steps[at].legenda} />
          </p>
          <button type="button" onClick={() => setAt(at - 1)} disabled={at === 0}>
            {fw.previousStep}
          </button>
          <button type="button" onClick={() => setAt(at + 1)} disabled={at === steps.length - 1}>
            {fw.nextStep}
          </button>
        </div>
      ) : null}
    </figure>
  );
}

// The blocks of a lesson, or of a card's statement or discussion, other than
// its cards. `lit`: the block being read aloud and its sentence.
export function Blocks({ blocks, cards = null, nav = null, lit = null }) {
  return (blocks ?? []).map((block, at) => {
    const reading = lit && lit.block === at ? lit : null;
    switch (block.tipo) {
      case "secao":
        return (
          <h2 key={at} className={reading ? "cx-lesson-reading" : undefined}>
            {block.texto}
          </h2>
        );
      case "paragrafo":
        return (
          <p key={at} className={reading ? "cx-lesson-reading" : undefined}>
            <Runs runs={block.partes} lit={reading?.span ?? null} />
          </p>
        );
      case "formula":
        return <MathText key={at} latex={block.latex} display className="cx-lesson-formula" />;
      case "lista": {
        const List = block.numerada ? "ol" : "ul";
        return (
          <List key={at}>
            {(block.itens ?? []).map((item, k) => (
              <li key={k}>
                <Runs runs={item} />
              </li>
            ))}
          </List>
        );
      }
      case "figura":
        return <LessonFigure key={at} block={block} />;
      case "figura-de-dados":
        if (block.kind === "reta") return <NumberLine key={at} {...(block.campos ?? {})} />;
        // Any kind of the live figures is drawn by them, as one panel.
        return KINDS.includes(block.kind) ? <Figure key={at} drawn figura={{ name: `licao-${at}`, paineis: [{ kind: block.kind, campos: block.campos ?? {} }] }} /> : null;
      case "scene":
        return (
          <div key={at} className="cx-lesson-scene">
            <SceneBeside scene={typeof block.id === "string" ? block.id : null} nav={nav} embedded />
          </div>
        );
      case "problema":
      case "exercicio":
        return cards ? <div key={at}>{cards(block)}</div> : null;
      default:
        return null;
    }
  });
}
