// The pieces every lesson, idea and entry screen draws: runs of text and
// mathematics with their entry links, lesson blocks, and the number line of
// a small live figure.
import { MathText } from "../../components/MathText.jsx";
import { words } from "../strings.js";
import { openEntry } from "./dock.js";
import { SceneBeside } from "../scenes/SceneBeside.jsx";

export function Runs({ runs, inDock = false }) {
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

// The blocks of a lesson, or of a card's statement or discussion, other than
// its cards; a scene block is the scene's small board (with `nav`, the way
// to the whole scene).
export function Blocks({ blocks, cards = null, nav = null }) {
  return (blocks ?? []).map((block, at) => {
    switch (block.tipo) {
      case "secao":
        return <h2 key={at}>{block.texto}</h2>;
      case "paragrafo":
        return (
          <p key={at}>
            <Runs runs={block.partes} />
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
        return (
          <figure key={at} className={block.larga ? "cx-lesson-figure cx-lesson-wide" : "cx-lesson-figure"}>
            {block.svg ? <span className="cx-lesson-svg" dangerouslySetInnerHTML={{ __html: block.svg }} /> : null}
            <figcaption>
              <strong>{words.lessonWords.figure(block.numero)}</strong> <Runs runs={block.legenda} />
            </figcaption>
          </figure>
        );
      case "figura-de-dados":
        return block.kind === "reta" ? <NumberLine key={at} {...(block.campos ?? {})} /> : null;
      case "problema":
      case "exercicio":
        return cards ? <div key={at}>{cards(block)}</div> : null;
      case "scene":
        return <SceneBeside key={at} scene={typeof block.id === "string" ? block.id : null} nav={nav} />;
      default:
        return null;
    }
  });
}
