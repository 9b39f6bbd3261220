// The tools dock: a side column beside the screen on a wide window in
// landscape (its edge dragged to resize it, folded to a strip), otherwise a
// sheet from the bottom that is dragged up and down.
import { useRef } from "react";

import { words } from "../strings.js";
import { SHEET_FIRST, STRIP, WIDTH_MAX, WIDTH_MIN } from "./dock.js";
import { Calculator, Count, Data, Distributions, Fit, Graph, Simulate, Table } from "./Tools.jsx";
import "./tools.css";

const PANES = { calcular: Calculator, tabela: Table, grafico: Graph, dados: Data, ajustar: Fit, contar: Count, distribuicoes: Distributions, simular: Simulate };

function ToolList({ onChoose }) {
  return (
    <ul className="cx-tool-list">
      {words.toolsWords.list.map(([key, name, line]) => (
        <li key={key}>
          <button type="button" onClick={() => onChoose(key)}>
            <strong>{name}</strong>
            <span>{line}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

function Content({ dock }) {
  const t = words.toolsWords;
  const tool = dock.ferramenta;
  const Pane = tool ? PANES[tool] : null;
  const name = tool ? t.list.find(([key]) => key === tool)?.[1] : t.title;
  return (
    <>
      <header className="cx-dock-head">
        {tool ? (
          <button type="button" className="cx-tool-link" onClick={() => dock.choose(null)}>
            {t.back}
          </button>
        ) : (
          <button type="button" className="cx-tool-link" onClick={dock.close}>
            {t.close}
          </button>
        )}
        <h2>{name}</h2>
      </header>
      <div className="cx-dock-scroll">
        {Pane ? (
          <Pane
            key={`${tool}-${dock.pedido}`}
            inputs={dock.inputs[tool]}
            set={(patch) => dock.setInput(tool, patch)}
            toCalculator={(line) => {
              dock.setInput("calcular", { line });
              dock.choose("calcular");
            }}
          />
        ) : (
          <ToolList onChoose={dock.choose} />
        )}
      </div>
    </>
  );
}

export function SideDock({ dock }) {
  const t = words.toolsWords;
  const dragging = useRef(null);
  if (!dock.aberto) return null;
  if (dock.dobrado) {
    return (
      <aside className="cx-dock cx-dock-strip" style={{ width: STRIP }} aria-label={t.title}>
        <button type="button" className="cx-dock-unfold" onClick={() => dock.fold(false)} aria-label={t.unfold} title={t.unfold}>
          <span aria-hidden="true">‹</span>
        </button>
      </aside>
    );
  }
  const onPointerDown = (event) => {
    event.preventDefault();
    dragging.current = { x: event.clientX, width: dock.width };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event) => {
    if (!dragging.current) return;
    dock.setWidth(dragging.current.width + (dragging.current.x - event.clientX));
  };
  const onPointerUp = () => {
    dragging.current = null;
  };
  const onKeyDown = (event) => {
    if (event.key === "ArrowLeft") dock.setWidth(dock.width + 20);
    if (event.key === "ArrowRight") dock.setWidth(dock.width - 20);
  };
  return (
    <aside className="cx-dock cx-dock-side" style={{ width: dock.width }} aria-label={t.title} data-testid="tools-dock">
      <div
        className="cx-dock-edge"
        role="separator"
        aria-orientation="vertical"
        aria-label={t.resize}
        aria-valuemin={WIDTH_MIN}
        aria-valuemax={WIDTH_MAX}
        aria-valuenow={dock.width}
        tabIndex={0}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onKeyDown={onKeyDown}
      />
      <div className="cx-dock-inner">
        <Content dock={dock} />
        <button type="button" className="cx-dock-fold" onClick={() => dock.fold(true)}>
          {t.fold}
        </button>
      </div>
    </aside>
  );
}

// The sheet from the bottom: released below 35 % of the window's height it
// closes, above 75 % it fills the window. The screen above it is shortened
// by the sheet's height, as the one beside the column is narrowed.
export function SheetDock({ dock }) {
  const t = words.toolsWords;
  const share = dock.sheet;
  const setShare = dock.setSheet;
  const dragging = useRef(null);
  if (!dock.aberto) return null;
  const onPointerDown = (event) => {
    dragging.current = { y: event.clientY, share };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event) => {
    if (!dragging.current) return;
    const height = window.innerHeight || 1;
    setShare(Math.min(1, Math.max(0.1, dragging.current.share + (dragging.current.y - event.clientY) / height)));
  };
  const onPointerUp = () => {
    if (!dragging.current) return;
    dragging.current = null;
    if (share < 0.35) {
      setShare(SHEET_FIRST);
      dock.close();
    } else if (share > 0.75) setShare(1);
  };
  return (
    <aside className="cx-dock cx-dock-sheet" style={{ height: `${Math.round(share * 100)}%` }} aria-label={t.title} data-testid="tools-dock">
      <div
        className="cx-dock-grip"
        role="separator"
        aria-orientation="horizontal"
        aria-label={t.drag}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
      >
        <span aria-hidden="true" />
      </div>
      <div className="cx-dock-inner">
        <Content dock={dock} />
      </div>
    </aside>
  );
}
