// The proposition comparison ("comparacao"): three translations of the
// proposition on the angle sum of a triangle side by side, each with its way
// back into its book; a triangle whose corners the learner drags, its angles
// summed live, whose corners can be cut off and laid on a straight line; and
// the steps of the proof, one at a time, drawn on the same triangle.
import { useEffect, useId, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { RoundFocusRing } from "../../components/RoundFocusRing.jsx";
import { nameInside } from "../../components/pointNames.js";
import { words } from "../strings.js";
import { useCatalogueState } from "./catalogue.js";
import { PROOF_STEPS, START_ANGLES, corners, loadComparison, moved, proofLines, shownAngles, triangleOf } from "./comparison.js";
import { Marked, Opening } from "./Pieces.jsx";

const lw = () => words.libraryWords;
const BOX = { width: 560, height: 300 };
// Where each corner's name is written from its handle: its letter clear of
// the handle and of the handle's focus ring (a band of window pixels), on a
// drawing shown down to half its size; mirrored across the corner, or moved
// off a ring, where a corner dragged near a side would have the side cut it
// or where another corner's ring would cover it. A letter's ink (15px,
// semibold) in the drawing's units, and how far a corner's ring reaches.
const NAME_AT = { A: { x: -5, y: -25 }, B: { x: -30, y: 24 }, C: { x: 20, y: 24 } };
const LETTER = { width: 11, cap: 11 };
const RING_REACH = 22.5;
const RADIUS = 30;
// Where the cut corners are laid, on a straight line to the right.
const LINE_AT = { x: 470, y: 120 };
const ARROW_STEP = 4;
const TONES = { A: "lv-tone-a", B: "lv-tone-b", C: "lv-tone-c" };

function useComparison() {
  const [state, setState] = useState({ module: null, failed: false, tries: 0 });
  useEffect(() => {
    let live = true;
    loadComparison().then(
      (module) => live && setState((before) => ({ ...before, module, failed: false })),
      () => live && setState((before) => ({ ...before, failed: true })),
    );
    return () => {
      live = false;
    };
  }, [state.tries]);
  return { ...state, retry: () => setState((before) => ({ ...before, failed: false, tries: before.tries + 1 })) };
}

// A point's name written `at` from it, inside the drawing and clear of the
// corners' rings.
function PointName({ name, point, at, rings }) {
  const [x, y, anchor] = nameInside([point.x, point.y], [point.x + at.x, point.y + at.y, "start"], LETTER, BOX, rings, RING_REACH);
  return (
    <text className="lv-compare-name" x={x} y={y} textAnchor={anchor}>
      {name}
    </text>
  );
}

function Triangle({ step }) {
  const [triangle, setTriangle] = useState(() => triangleOf(START_ANGLES[0], START_ANGLES[1]));
  const [cut, setCut] = useState(false);
  const svg = useRef(null);
  const ringId = `lv-compare-ring-${useId().replace(/[^A-Za-z0-9_-]/g, "")}`;
  const dragging = useRef(null);
  const [a, b, c] = shownAngles(triangle);
  const pieces = corners(triangle, RADIUS, LINE_AT);
  const proof = proofLines(triangle, step, 110, BOX);
  const rings = Object.values(triangle).map((corner) => [corner.x, corner.y]);

  const toDrawing = (event) => {
    const box = svg.current.getBoundingClientRect();
    return { x: ((event.clientX - box.left) / box.width) * BOX.width, y: ((event.clientY - box.top) / box.height) * BOX.height };
  };
  const down = (name) => (event) => {
    if (event.pointerType === "mouse" && event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    dragging.current = name;
  };
  const move = (event) => {
    if (!dragging.current) return;
    const name = dragging.current;
    const to = toDrawing(event);
    setTriangle((before) => moved(before, name, to, BOX));
  };
  const up = () => {
    dragging.current = null;
  };
  const key = (name) => (event) => {
    const by = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[event.key];
    if (!by) return;
    event.preventDefault();
    setTriangle((before) => moved(before, name, { x: before[name].x + by[0] * ARROW_STEP, y: before[name].y + by[1] * ARROW_STEP }, BOX));
  };
  const { A, B, C } = triangle;
  return (
    <section className="lv-compare-triangle" aria-label={lw().triangleLabel}>
      <p className="lv-angle-sum" aria-live="polite">
        {lw().angleSum(a, b, c)}
      </p>
      <svg ref={svg} viewBox={`0 0 ${BOX.width} ${BOX.height}`} className="lv-compare-drawing" role="img" aria-label={lw().triangleLabel} onPointerMove={move} onPointerUp={up} onPointerCancel={up}>
        {cut ? <line className="lv-compare-line" x1={LINE_AT.x - 90} y1={LINE_AT.y} x2={LINE_AT.x + 90} y2={LINE_AT.y} /> : null}
        {proof.D ? <line className="lv-compare-proof" x1={C.x} y1={C.y} x2={proof.D.x} y2={proof.D.y} /> : null}
        {proof.E ? <line className="lv-compare-proof" x1={C.x} y1={C.y} x2={proof.E.x} y2={proof.E.y} /> : null}
        {proof.alternate ? <path className={`lv-compare-corner ${TONES.A} lv-compare-copy`} d={proof.alternate} /> : null}
        {proof.corresponding ? <path className={`lv-compare-corner ${TONES.B} lv-compare-copy`} d={proof.corresponding} /> : null}
        <polygon className="lv-compare-shape" points={`${A.x},${A.y} ${B.x},${B.y} ${C.x},${C.y}`} />
        {pieces.map((piece) => (
          <path
            key={piece.name}
            className={`lv-compare-corner ${TONES[piece.name]}${proof.whole && piece.name === "C" ? " lv-compare-lit" : ""}`}
            d={piece.path}
            style={{
              transformOrigin: `${piece.vertex.x}px ${piece.vertex.y}px`,
              transform: cut ? `translate(${piece.shift.x}px, ${piece.shift.y}px) rotate(${piece.turn}deg)` : "none",
            }}
          />
        ))}
        {proof.D ? <PointName name="D" point={proof.D} at={{ x: 6, y: 4 }} rings={rings} /> : null}
        {proof.E ? <PointName name="E" point={proof.E} at={{ x: 6, y: 0 }} rings={rings} /> : null}
        {Object.entries(triangle).map(([name, point]) => (
          <g key={name}>
            <RoundFocusRing id={`${ringId}-${name}`} cx={point.x} cy={point.y} r={11} />
            <circle
              className="lv-compare-vertex"
              cx={point.x}
              cy={point.y}
              r={11}
              tabIndex={0}
              role="slider"
              aria-label={lw().vertex(name)}
              aria-valuetext={`${name} ${{ A: a, B: b, C: c }[name]}°`}
              onPointerDown={down(name)}
              onKeyDown={key(name)}
            />
            <PointName name={name} point={point} at={NAME_AT[name]} rings={rings} />
          </g>
        ))}
      </svg>
      <p className="cx-quiet">{lw().dragHint}</p>
      <Button variant="secondary" aria-pressed={cut} onClick={() => setCut(!cut)}>
        {cut ? lw().putBack : lw().cutCorners}
      </Button>
    </section>
  );
}

export function ComparisonScreen({ route, nav }) {
  const { module, failed, retry } = useComparison();
  const catalogue = useCatalogueState();
  const [step, setStep] = useState(0);
  const held = useMemo(() => {
    const out = new Map();
    for (const book of catalogue.module?.livros ?? []) out.set(book.id, book);
    return out;
  }, [catalogue.module]);
  if (!module || !catalogue.module) return <Opening failed={failed || catalogue.failed} onRetry={failed ? retry : catalogue.retry} />;
  // The book the screen was opened from comes first.
  const translations = [...module.traducoes].sort((x, y) => (y.livro === route.livro) - (x.livro === route.livro));
  const steps = module.passos;
  const from = held.get(route.livro);
  return (
    <main className="cx-screen lv-compare">
      <button type="button" className="cx-back" onClick={() => nav.back()}>
        ‹ {from ? from.titulo : lw().heading}
      </button>
      <span className="cx-eyebrow">{lw().comparisonEyebrow(module.proposicao)}</span>
      <h1>{module.titulo}</h1>
      <p className="cx-lead">{lw().comparisonLead}</p>
      <div className="lv-compare-texts">
        {translations.map((entry) => {
          const book = held.get(entry.livro);
          const chapter = book?.capitulos.find((listed) => listed.ficheiro === entry.capitulo);
          return (
            <article key={entry.livro} className="cx-card lv-compare-text" aria-label={lw().translatedBy(entry.tradutor, entry.ano)}>
              <h2>{lw().translatedBy(entry.tradutor, entry.ano)}</h2>
              <p className="cx-quiet">
                <em>{entry.obra}</em>
              </p>
              <p className="cx-quiet lv-compare-licence">{entry.licenca}</p>
              <p className="lv-compare-quote">
                <Marked text={entry.texto} />
              </p>
              {chapter ? (
                <Button variant="secondary" onClick={() => nav.go({ screen: "leitor", livro: entry.livro, capitulo: entry.capitulo, bloco: entry.bloco })}>
                  {lw().readInBook}
                </Button>
              ) : (
                <p className="cx-quiet">{lw().notInLibrary}</p>
              )}
            </article>
          );
        })}
      </div>
      <Triangle step={step} />
      <section className="lv-compare-proof-steps" aria-label={lw().proofTitle}>
        <h2>{lw().proofTitle}</h2>
        <span className="cx-eyebrow">{lw().stepOf(step + 1, steps.length)}</span>
        <p aria-live="polite">
          <Marked text={steps[step].texto} />
        </p>
        <div className="lv-chips">
          <Button variant="secondary" disabled={step === 0} onClick={() => setStep(step - 1)}>
            {lw().proofPrevious}
          </Button>
          <Button disabled={step >= Math.min(steps.length, PROOF_STEPS.length) - 1} onClick={() => setStep(step + 1)}>
            {lw().proofNext}
          </Button>
        </div>
      </section>
    </main>
  );
}
