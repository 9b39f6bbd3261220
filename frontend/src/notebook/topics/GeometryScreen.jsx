// The function and construction workspace: a function's graph with its
// operations and table, and a construction drawn with equal axis scales whose
// free points and parameters can be dragged (previewed without saving, saved
// on release). Both views share their bounds, panned by dragging and zoomed
// by buttons.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { sourceExpression } from "../../frame/notation.js";
import { words } from "../../use-color-mode.js";
import { refOf } from "../document/items.js";
import { DEFAULT_BOUNDS, PreviewQueue, boundsArray, domainLatex, domainSource, dragValues, exprLatex, exprSource, equalScale, inputEntry, inputPayload, panned, pointOf, symbolName, validBounds, valueLatex, zoomed } from "./geometry.js";
import { BoundsFields } from "./BoundsFields.jsx";
import { useWorkingSteps } from "./workingSteps.js";
import { formLatex, itemLatex } from "../mathitems.js";

const fw = words.functionsWorkspaceWords;
const pw = words.functionPlotWords;
const W = 640;
const H = 360;

// The saved view state of the geometry screen.
function savedView(view) {
  return view.mathDocument?.geometry?.viewState || {};
}

// One drawing surface: curves, figures and draggable points within `bounds`.
export function Plane({ bounds, onBounds, curves = [], figures = [], draggable = new Set(), onDrag, label, note, zoomIn, zoomOut, partial = false, equal = false, selected = null, onSelect }) {
  const shown = equal ? equalScale(bounds, W, H) : bounds;
  const sx = (x) => ((x - shown.left) / (shown.right - shown.left)) * W;
  const sy = (y) => ((shown.top - y) / (shown.top - shown.bottom)) * H;
  const gesture = useRef(null);
  const svg = useRef(null);
  // Escape abandons a point's drag: the moves and the release that follow do
  // nothing until the next press.
  useEffect(() => {
    const onKey = (event) => {
      if (event.key === "Escape" && gesture.current?.id) gesture.current = null;
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  const world = (event) => {
    const box = svg.current.getBoundingClientRect();
    const px = ((event.clientX - box.left) / (box.width || W)) * W;
    const py = ((event.clientY - box.top) / (box.height || H)) * H;
    return { x: shown.left + (px / W) * (shown.right - shown.left), y: shown.top - (py / H) * (shown.top - shown.bottom), px, py };
  };
  const down = (event, id = null) => {
    event.stopPropagation();
    try {
      event.currentTarget.setPointerCapture?.(event.pointerId);
    } catch {
      // A pointer the page cannot capture still drags while it stays inside.
    }
    gesture.current = { id, start: world(event), bounds };
    if (id) onSelect?.(id);
  };
  const move = (event) => {
    const g = gesture.current;
    if (!g) return;
    const at = world(event);
    if (g.id) onDrag?.(g.id, at.x, at.y, "move");
    else onBounds(panned(g.bounds, -(at.px - g.start.px) / W, (at.py - g.start.py) / H));
  };
  const up = (event) => {
    const g = gesture.current;
    gesture.current = null;
    if (g?.id) {
      const at = world(event);
      onDrag?.(g.id, at.x, at.y, "end");
    }
  };
  const path = (segment) => segment.map(([x, y], i) => `${i ? "L" : "M"}${sx(x).toFixed(1)},${sy(y).toFixed(1)}`).join("");
  const drawn = [];
  for (const f of figures) {
    const v = f.value || f.nominalValue;
    if (!v) continue;
    if (v.kind === "point") {
      const p = pointOf(v);
      if (p) drawn.push({ kind: "point", id: f.id, label: f.label, p });
    } else if (v.kind === "circle") {
      const c = pointOf(v.centre || v.center);
      if (c && Number.isFinite(v.radius)) drawn.push({ kind: "circle", id: f.id, c, r: v.radius });
    } else if (v.kind === "segment" || v.kind === "vector") {
      const a = pointOf(v.start || v.origin);
      const b = pointOf(v.end);
      if (a && b) drawn.push({ kind: "segment", id: f.id, a, b });
    } else if (v.kind === "line") {
      const o = pointOf(v.origin);
      const d = pointOf(v.direction);
      if (o && d && (d.x || d.y)) {
        const t = 4 * (Math.abs(shown.right - shown.left) + Math.abs(shown.top - shown.bottom)) / Math.hypot(d.x, d.y);
        drawn.push({ kind: "segment", id: f.id, a: { x: o.x - t * d.x, y: o.y - t * d.y }, b: { x: o.x + t * d.x, y: o.y + t * d.y } });
      }
    }
  }
  return (
    <figure className="gm-plane">
      <div className="nb-row gm-plane-head">
        <span className="nb-muted">{note}</span>
        {partial ? <span className="nb-muted">{pw.partial}</span> : null}
        <Button size="sm" variant="ghost" aria-label={zoomIn} onClick={() => onBounds(zoomed(bounds, 0.5))}>
          +
        </Button>
        <Button size="sm" variant="ghost" aria-label={zoomOut} onClick={() => onBounds(zoomed(bounds, 2))}>
          −
        </Button>
      </div>
      <svg ref={svg} role="img" aria-label={label} viewBox={`0 0 ${W} ${H}`} className="gm-svg" onPointerDown={(e) => down(e)} onPointerMove={move} onPointerUp={up}>
        <line x1={0} x2={W} y1={sy(0)} y2={sy(0)} className="gm-axis" />
        <line y1={0} y2={H} x1={sx(0)} x2={sx(0)} className="gm-axis" />
        {curves.map((segments, k) => segments.map((s, i) => <path key={`${k}:${i}`} d={path(s)} className="gm-curve" />))}
        {drawn.map((d) =>
          d.kind === "circle" ? (
            <ellipse key={d.id} cx={sx(d.c.x)} cy={sy(d.c.y)} rx={Math.abs(sx(d.c.x + d.r) - sx(d.c.x))} ry={Math.abs(sy(d.c.y + d.r) - sy(d.c.y))} className="gm-figure" />
          ) : d.kind === "segment" ? (
            <line key={d.id} x1={sx(d.a.x)} y1={sy(d.a.y)} x2={sx(d.b.x)} y2={sy(d.b.y)} className="gm-figure" />
          ) : null,
        )}
        {drawn
          .filter((d) => d.kind === "point")
          .map((d) => (
            <g key={d.id} data-object={d.id} className={`gm-point${draggable.has(d.id) ? " gm-free" : ""}${selected === d.id ? " gm-selected" : ""}`} onPointerDown={(e) => (draggable.has(d.id) ? down(e, d.id) : (e.stopPropagation(), onSelect?.(d.id)))}>
              <title>{pw.point(d.label)}</title>
              <circle cx={sx(d.p.x)} cy={sy(d.p.y)} r={draggable.has(d.id) ? 7 : 5} />
              <text x={sx(d.p.x) + 9} y={sy(d.p.y) - 9}>
                {d.label}
              </text>
            </g>
          ))}
      </svg>
    </figure>
  );
}

// Runs of the screen's operations: each run cancels the previous one.
function useRuns(controller, view) {
  const last = useRef(null);
  useEffect(() => () => last.current && controller.read("cancel_math_operation", { notebookId: view.notebook.id, requestId: last.current }).catch(() => {}), []);
  return async (args) => {
    if (last.current) controller.read("cancel_math_operation", { notebookId: view.notebook.id, requestId: last.current }).catch(() => {});
    const requestId = globalThis.crypto?.randomUUID?.() ?? `r${Date.now()}${Math.random()}`;
    last.current = requestId;
    const answer = await controller.read("run_math_operation", { notebookId: view.notebook.id, requestId, profile: "functions-geometry", ...args });
    return { answer, current: last.current === requestId };
  };
}

// The answers of a level's parts: one answer, or for a piecewise function
// the answers of its pieces in order.
const levelParts = (r) => (r?.set === "piecewise" ? (r.parts || []).flatMap(levelParts) : r ? [r] : []);

function levelRootsView(r) {
  if (r.kind === "numericalCandidates") {
    const inputs = (r.candidates || []).map((c) => c.input).filter(Number.isFinite);
    return (
      <>
        <p>
          {fw.candidates(inputs.length)}
          {inputs.length ? ": " : ""}
          {inputs.length ? <MathText text={inputs.map((x) => `\\approx ${exprLatex(x)}`).join(",\\; ")} /> : null}
        </p>
        <p className="nb-muted">{r.partial ? fw.searchPartial : fw.candidatesNote}</p>
      </>
    );
  }
  const parts = levelParts(r);
  // Where every input of a set is a solution, the set itself is the answer.
  const whole = parts.filter((p) => p.set === "all" || p.set === "domainWindow");
  const values = parts.filter((p) => !whole.includes(p)).flatMap((p) => p.formattedValues || p.values || []);
  const sets = whole.map((p) => p.domain).filter(Boolean);
  return (
    <>
      {whole.length ? <p>{sets.length ? <>{fw.everyInputIn} <MathText text={sets.map(domainLatex).join(" \\cup ")} /></> : fw.allInputs}</p> : null}
      {values.length || !whole.length ? (
        <p>
          {fw.roots(values.length)}
          {values.length ? ": " : ""}
          {values.length ? <MathText text={values.map((v) => valueLatex(v) ?? exprLatex(v)).join(",\\; ")} /> : null}
        </p>
      ) : null}
    </>
  );
}

function resultView(run) {
  const r = run?.result;
  if (!r) return null;
  if (run.operation === "levelRoots") return levelRootsView(r);
  if (run.operation === "range") {
    const range = r.range ?? r.analysis?.range;
    return range ? <MathText text={domainLatex(range)} display /> : null;
  }
  if (run.operation === "inverse" && r.specification) return <MathText text={formLatex(r.notation || r.specification.notation || "")} display />;
  if (r.status === "outsideDomain") return <p>{fw.outsideDomain}</p>;
  const latex = valueLatex(r.value ?? r);
  return latex ? <MathText text={latex} display /> : null;
}

// The function review's fields for revising a saved function: its
// definition written back as text.
export function revisionStart(spec, ref) {
  const argument = symbolName(spec?.argument ?? "x");
  const names = spec?.argument ? { [spec.argument]: argument } : {};
  const start = { name: spec?.name ?? "f", argument, domain: domainSource(spec?.domain) ?? "", codomain: domainSource(spec?.codomain) ?? "", replaceItem: ref };
  if (spec?.body?.kind === "piecewise") {
    start.pieces = (spec.body.cases || []).map((c) => ({ domain: domainSource(c.domain) ?? "", expression: exprSource(c.value, { ...names, [c.argument]: argument }) ?? "" }));
  } else start.expression = exprSource(spec?.body, names) ?? "";
  return start;
}

// The construction ids a function's read model names.
export function linkedConstructions(answer) {
  const input = answer?.input || {};
  const list = [...(input.constructions || []), ...(input.construction ? [input.construction] : [])];
  return [...new Set(list.map((c) => c?.constructionId ?? c?.ref?.constructionId).filter(Boolean))];
}

export function FunctionPanel({ controller, view, item, bounds, onBounds, onReview, onAsk, onLinked = () => {}, preview = null }) {
  const [detail, setDetail] = useState({ loading: true });
  const [plot, setPlot] = useState(null);
  const [op, setOp] = useState({ operation: "evaluate", input: "", level: "0", window: "" });
  const [run, setRun] = useState(null);
  const [rows, setRows] = useState("");
  const [table, setTable] = useState(null);
  const [alert, setAlert] = useState(null);
  const [busy, setBusy] = useState(false);
  const runs = useRuns(controller, view);
  const plotRuns = useRuns(controller, view);
  const ref = refOf(item);
  useEffect(() => {
    let live = true;
    controller.read("read_geometry_construction", { notebookId: view.notebook.id, item: ref }).then(
      (answer) => {
        if (!live) return;
        setDetail({ answer });
        onLinked(linkedConstructions(answer));
      },
      (error) => live && setDetail({ error }),
    );
    return () => {
      live = false;
    };
  }, [item.versionId]);
  useEffect(() => {
    let live = true;
    const timer = setTimeout(() => {
      plotRuns({ item: ref, operation: "plot", bounds: boundsArray(bounds) }).then(
        ({ answer, current }) => live && current && setPlot(answer?.result ?? null),
        () => {},
      );
    }, 120);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [item.versionId, bounds.left, bounds.right, bounds.bottom, bounds.top]);

  const args = () => {
    if (op.operation === "evaluate") return { input: sourceExpression(op.input) };
    if (op.operation === "levelRoots") return { level: sourceExpression(op.level), window: sourceExpression(op.window) || `[${bounds.left}, ${bounds.right}]` };
    if (op.operation === "inverse") return { ontoDeclaredCodomain: true };
    return {};
  };
  const calculate = async () => {
    setBusy(true);
    setAlert(null);
    try {
      const a = args();
      const { answer, current } = await runs({ item: ref, operation: op.operation, ...a });
      if (current) setRun({ ...answer, operation: op.operation, args: a });
    } catch (error) {
      setAlert(error);
      setRun(null);
    } finally {
      setBusy(false);
    }
  };
  const calculateTable = async () => {
    setAlert(null);
    try {
      const list = rows.split("\n").map((r) => r.trim()).filter(Boolean);
      const { answer } = await runs({ item: ref, operation: "table", rows: list.map((r) => sourceExpression(r)) });
      setTable({ inputs: list, rows: answer?.result?.rows || [] });
    } catch (error) {
      setAlert(error);
    }
  };
  const keep = () =>
    controller
      .mutate("append_working_step", { baseDocumentId: view.mathDocument?.document?.id ?? null, profile: "functions-geometry", item: ref, operation: run.operation, ...run.args })
      .catch(() => {});
  const spec = detail.answer?.specification;
  return (
    <section className="tp-card gm-panel" aria-label={fw.views.function}>
      {detail.error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(detail.error)}
        </p>
      ) : null}
      <MathText text={itemLatex(detail.answer?.notation, item.authoredText)} display />
      {spec ? (
        <p className="nb-muted">
          {fw.input} {symbolName(spec.argument)} {fw.domain} <MathText text={domainLatex(spec.domain)} /> {fw.codomain} <MathText text={domainLatex(spec.codomain)} />
        </p>
      ) : null}
      {detail.answer?.analysis?.range ? (
        <p data-testid="function-range">
          {words.functionReviewWords.range}: <MathText text={domainLatex(detail.answer.analysis.range)} />
        </p>
      ) : null}
      <Button size="sm" variant="ghost" onClick={() => onReview(revisionStart(spec, ref))}>
        {fw.reviewExpression}
      </Button>
      {preview?.probe ? (
        <p className="nb-muted" data-testid="function-probe">
          {fw.dragging} <MathText text={valueLatex(preview.probe) ?? ""} />
        </p>
      ) : null}
      <Plane bounds={bounds} onBounds={onBounds} curves={(preview?.plot ?? plot)?.segments ? [(preview?.plot ?? plot).segments] : []} partial={Boolean((preview?.plot ?? plot)?.partial)} label={pw.graph} note={pw.graphNote} zoomIn={pw.zoomGraphIn} zoomOut={pw.zoomGraphOut} />
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {fw.operation}
          <select aria-label={fw.operation} value={op.operation} onChange={(event) => setOp({ ...op, operation: event.target.value })}>
            {Object.entries(fw.operations).map(([k, label]) => (
              <option key={k} value={k}>
                {label}
              </option>
            ))}
          </select>
        </label>
        {op.operation === "evaluate" ? (
          <label className="nb-field-label">
            {fw.inputValue}
            <input value={op.input} spellCheck={false} onChange={(event) => setOp({ ...op, input: event.target.value })} />
          </label>
        ) : null}
        {op.operation === "levelRoots" ? (
          <>
            <label className="nb-field-label">
              {fw.level}
              <input value={op.level} spellCheck={false} onChange={(event) => setOp({ ...op, level: event.target.value })} />
            </label>
            <label className="nb-field-label">
              {fw.window}
              <input value={op.window} placeholder={`[${bounds.left}, ${bounds.right}]`} spellCheck={false} onChange={(event) => setOp({ ...op, window: event.target.value })} />
            </label>
          </>
        ) : null}
        <Button size="sm" disabled={busy} onClick={calculate}>
          {busy ? fw.calculating : fw.calculate}
        </Button>
      </div>
      {alert ? (
        <p className="nb-draft-error" role="alert">
          {errorText(alert)}
        </p>
      ) : null}
      {run ? (
        <div className="tp-card gm-result" aria-label={fw.result}>
          <div className="small-label">{fw.operations[run.operation]}</div>
          {resultView(run)}
          <div className="nb-row">
            <Button size="sm" variant="ghost" onClick={keep}>
              {fw.keep}
            </Button>
            <Button size="sm" variant="ghost" onClick={() => onAsk({ kind: "item", text: item.authoredText, record: { kind: "item", itemRef: ref, contextVersionId: item.contextVersionId ?? null } })}>
              {fw.ask}
            </Button>
            {run.operation === "inverse" && run.result?.specification ? (
              <Button size="sm" variant="ghost" onClick={() => onReview({ name: run.result.specification.name, argument: symbolName(run.result.specification.argument), expression: "", domain: "R", codomain: "R" })}>
                {fw.reviewInverse}
              </Button>
            ) : null}
          </div>
        </div>
      ) : null}
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {fw.table}
          <textarea rows={3} value={rows} spellCheck={false} onChange={(event) => setRows(event.target.value)} />
        </label>
        <Button size="sm" variant="outline" disabled={!rows.trim()} onClick={calculateTable}>
          {fw.calculateTable}
        </Button>
      </div>
      {table ? (
        <table className="gm-table">
          <thead>
            <tr>
              <th>{fw.tableInput}</th>
              <th>{fw.tableValue}</th>
            </tr>
          </thead>
          <tbody>
            {table.rows.map((row, i) => (
              <tr key={i}>
                <td>{table.inputs[i]}</td>
                <td>{row.status === "outsideDomain" ? fw.outsideDomain : <MathText text={valueLatex(row.value) ?? ""} />}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
    </section>
  );
}

export function ConstructionPanel({ controller, view, construction, bounds, onBounds, onEdit, onMeasure, functionItem = null, onPreview = () => {} }) {
  const ref = construction.ref;
  const [read, setRead] = useState({ loading: true });
  const [preview, setPreview] = useState(null);
  const [alert, setAlert] = useState(null);
  const [selected, setSelected] = useState(savedView(view).selection?.objectId ?? null);
  const [second, setSecond] = useState("");
  const [inputs, setInputs] = useState({});
  const drag = useRef(null);
  const documentId = view.mathDocument?.document?.id ?? null;
  useEffect(() => {
    let live = true;
    controller.read("read_geometry_construction", { notebookId: view.notebook.id, constructionRef: ref }).then(
      (answer) => {
        if (!live) return;
        setRead({ answer });
        setPreview(null);
        onPreview(null);
        const values = answer?.construction?.currentValues || {};
        setInputs(Object.fromEntries((answer?.construction?.parameters || []).map((p) => [p.id, inputEntry(values[p.id])])));
      },
      (error) => live && setRead({ error }),
    );
    return () => {
      live = false;
    };
  }, [ref?.versionId]);
  useEffect(() => () => drag.current?.queue.close(), []);
  useEffect(() => {
    const onKey = (event) => {
      if (event.key === "Escape" && drag.current) {
        drag.current.queue.close();
        drag.current = null;
        setPreview(null);
        onPreview(null);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const answer = read.answer;
  const shown = preview || answer;
  const objects = answer?.objects || [];
  const free = new Set(objects.filter((o) => o.constructor?.kind === "freePoint").map((o) => o.id));
  const points = (shown?.rendering || []).filter((f) => (f.value || f.nominalValue)?.kind === "point");
  const onDrag = (id, x, y, phase) => {
    // A press released without moving selects the point and changes nothing.
    if (phase === "end" && !drag.current) return;
    const values = dragValues(objects.find((o) => o.id === id), new Set((answer?.construction?.parameters || []).map((p) => p.id)), x, y);
    if (!drag.current) {
      const queue = new PreviewQueue({
        send: (vals, generation) =>
          controller.read("preview_geometry_inputs", {
            notebookId: view.notebook.id,
            requestId: globalThis.crypto?.randomUUID?.() ?? `p${generation}`,
            generation,
            baseDocumentId: documentId,
            constructionRef: ref,
            values: vals,
            bounds: boundsArray(bounds),
            ...(functionItem ? { functionItem: { itemId: functionItem.itemId } } : {}),
          }),
        onAnswer: (a) => {
          if (a?.baseDocumentId === undefined || a.baseDocumentId === documentId) {
            setPreview(a);
            onPreview(a);
          }
        },
        onError: (error) => setAlert(error),
      });
      drag.current = { queue, values };
    }
    drag.current.values = values;
    if (phase === "move") drag.current.queue.push(values);
    if (phase === "end") {
      const { queue } = drag.current;
      queue.close();
      drag.current = null;
      setAlert(null);
      controller.mutate("set_geometry_inputs", { baseDocumentId: documentId, constructionRef: ref, values }).catch((error) => setAlert(error));
    }
  };
  const apply = () => {
    const values = {};
    for (const [id, entry] of Object.entries(inputs)) {
      const read = inputPayload(entry, words.realInputWords);
      if (read.error) {
        setAlert(read.error);
        return;
      }
      values[id] = read.value;
    }
    setAlert(null);
    controller.mutate("set_geometry_inputs", { baseDocumentId: documentId, constructionRef: ref, values }).catch((error) => setAlert(error));
  };
  const edit = (id, change) => setInputs({ ...inputs, [id]: { ...(inputs[id] || inputEntry(null)), ...change } });
  const branch = () =>
    controller.mutate("branch_geometry_construction", { baseDocumentId: documentId, constructionRef: ref, title: fw.branchTitle(construction.title || "") }).catch((error) => setAlert(error));
  const parameters = answer?.construction?.parameters || [];
  const label = (id) => objects.find((o) => o.id === id)?.label ?? "";
  return (
    <section className="tp-card gm-panel" aria-label={fw.views.construction}>
      <h3 className="gm-title">{construction.title}</h3>
      {read.error ? (
        <p className="nb-draft-error" role="alert">
          {errorText(read.error)}
        </p>
      ) : null}
      <Plane
        bounds={bounds}
        onBounds={onBounds}
        equal
        figures={shown?.rendering || []}
        curves={(shown?.curves || []).map((c) => c.plot?.segments || [])}
        draggable={free}
        onDrag={onDrag}
        selected={selected}
        onSelect={(id) => {
          setSelected(id);
          // Beside a function the point is chosen here only: a saved
          // selection would put the construction in the function's place.
          if (!functionItem) controller.editView?.("geometry", null, { selection: { constructionId: ref.constructionId, objectId: id } });
        }}
        label={pw.construction}
        note={pw.constructionNote}
        zoomIn={pw.zoomConstructionIn}
        zoomOut={pw.zoomConstructionOut}
      />
      {alert ? (
        <p className="nb-draft-error" role="alert">
          {errorText(alert)}
        </p>
      ) : null}
      <div className="small-label">{fw.objectsHeading}</div>
      <ul className="tp-model gm-object-list">
        {(shown?.evaluation || []).map((e) => {
          const latex = e.value?.kind === "point" ? `${e.label} = \\left(${valueLatex({ exact: e.value.point?.x ?? e.value.x })}, ${valueLatex({ exact: e.value.point?.y ?? e.value.y })}\\right)` : null;
          return (
            <li key={e.id} data-object={e.id}>
              {latex ? <MathText text={latex} /> : <strong>{e.label}</strong>}
            </li>
          );
        })}
      </ul>
      {parameters.length ? (
        <fieldset className="tp-form">
          <legend>{fw.inputs}</legend>
          {parameters.map((p) => (
            <label key={p.id} className="nb-field-label">
              {fw.constructionInput(p.name)}
              <span className="gm-input-row">
                <input aria-label={fw.constructionInput(p.name)} value={inputs[p.id]?.text ?? ""} spellCheck={false} placeholder={words.realInputWords.emptyInput} onChange={(event) => edit(p.id, { text: event.target.value })} />
                <select aria-label={fw.precisionMode(p.name)} value={inputs[p.id]?.mode ?? "exact"} onChange={(event) => edit(p.id, { mode: event.target.value })}>
                  <option value="exact">{fw.exact}</option>
                  <option value="measured">{fw.measuredMode}</option>
                </select>
                {inputs[p.id]?.mode === "measured" ? (
                  <input aria-label={fw.precision} placeholder={fw.precision} value={inputs[p.id]?.precision ?? ""} spellCheck={false} onChange={(event) => edit(p.id, { precision: event.target.value })} />
                ) : null}
              </span>
            </label>
          ))}
          <Button size="sm" variant="outline" onClick={apply}>
            {fw.applyInputs}
          </Button>
        </fieldset>
      ) : null}
      <div className="nb-row">
        <Button size="sm" variant="outline" onClick={() => onEdit(answer)}>
          {fw.editObjects}
        </Button>
        <Button size="sm" variant="ghost" onClick={branch}>
          {fw.branch}
        </Button>
      </div>
      {selected && points.some((p) => p.id === selected) && parameters.length ? (
        <div className="nb-row tp-grid">
          <span className="nb-muted">
            {fw.selectedPoint}: {label(selected)}
          </span>
          <Button size="sm" variant="ghost" onClick={() => onMeasure(selected, "x", null, parameters[0]?.id)}>
            {fw.readX}
          </Button>
          <Button size="sm" variant="ghost" onClick={() => onMeasure(selected, "y", null, parameters[0]?.id)}>
            {fw.readY}
          </Button>
          <label className="nb-field-label">
            {fw.secondPoint}
            <select aria-label={fw.secondPoint} value={second} onChange={(event) => setSecond(event.target.value)}>
              <option value="">{fw.secondChoose}</option>
              {points
                .filter((p) => p.id !== selected)
                .map((p) => (
                  <option key={p.id} value={p.id}>
                    {p.label}
                  </option>
                ))}
            </select>
          </label>
          <Button size="sm" variant="ghost" disabled={!second} onClick={() => onMeasure(selected, "distance", second, parameters[0]?.id)}>
            {fw.readDistance}
          </Button>
        </div>
      ) : null}
    </section>
  );
}

// The calculations kept in Working for this function or construction, each
// with the inputs it was made from.
export function GeometryWorking({ controller, view, refs, onAsk }) {
  const steps = useWorkingSteps(controller, view);
  const wanted = new Set(refs);
  const mine = steps.filter(({ answer }) => answer?.step?.algebra?.family === "functions-geometry" && (answer.step.premises || []).some((p) => wanted.has(p.itemId)));
  if (!mine.length) return <p className="nb-muted">{fw.workingEmpty}</p>;
  const words = pwLabels();
  return (
    <ol className="tp-kept gm-kept">
      {mine.map(({ stepId, answer }) => (
        <li key={stepId} className="tp-card">
          <div className="small-label">
            {words[answer.step.rule] ?? fw.result} · {answer.premisesCurrent === false ? words.earlier : words.current}
          </div>
          {resultView({ operation: answer.step.rule, result: answer.conclusion?.value ?? answer.conclusion })}
          <div className="nb-row">
            <Button size="sm" variant="ghost" onClick={() => onAsk({ kind: "workingStep", text: words[answer.step.rule] ?? fw.result, record: { kind: "workingStep", stepId } })}>
              {fw.askSaved}
            </Button>
            <Button size="sm" variant="ghost" onClick={() => controller.mutate("remove_working_step", { stepId, baseDocumentId: view.mathDocument?.document?.id ?? null }).catch(() => {})}>
              {fw.removeStep}
            </Button>
          </div>
        </li>
      ))}
    </ol>
  );
}

const pwLabels = () => ({ ...fw.operations, table: fw.calculateTable, current: words.connectedWorkspaceWords.currentInputs, earlier: words.connectedWorkspaceWords.earlierInputs });

// The workspace on the stage: the function panel for a function item, the
// construction panel for a selected construction (or the function's linked
// one), with shared bounds.
export function GeometryScreen({ controller, view, item = null, construction: selectedConstruction = null, itemBar, onAsk = () => {}, onFunction, onConstruction }) {
  const saved = savedView(view);
  // The constructions a function's read names (those it is measured from or
  // drawn in); with several, the one chosen is shown.
  const [linkedIds, setLinkedIds] = useState([]);
  const [linkedId, setLinkedId] = useState(null);
  const [preview, setPreview] = useState(null);
  const linked = (view.mathDocument?.geometry?.constructions || []).filter((c) => linkedIds.includes(c.ref?.constructionId));
  const construction = selectedConstruction ?? linked.find((c) => c.ref?.constructionId === linkedId) ?? linked[0] ?? null;
  const [bounds, setBoundsState] = useState(() => (validBounds(saved.bounds) ? saved.bounds : DEFAULT_BOUNDS));
  const timer = useRef(0);
  // A pan or zoom past what the graph can draw (beyond ±10¹²) leaves the
  // view as it is.
  const setBounds = (next) => {
    if (!validBounds(next)) return;
    setBoundsState(next);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => controller.editView?.("geometry", null, { bounds: next }), 350);
  };
  useEffect(() => () => clearTimeout(timer.current), []);
  const constructions = view.mathDocument?.geometry?.constructions || [];
  const groupOf = (c) => (view.mathDocument?.connected?.groups || []).find((g) => g.ref?.scopeId === c?.scopeRef?.scopeId) || null;
  const measure = (c, objectRef, selector, secondId, parameterId = null) => {
    const member = (id) => (c.members || []).find((m) => m.itemId === id) || { itemId: id };
    const measurement = { constructionRef: c.ref, objectRef: member(objectRef), selector, parameterId };
    if (secondId) measurement.secondObjectRef = member(secondId);
    const group = groupOf(c);
    onFunction({ name: selector === "distance" ? "d" : "h", argument: "t", domain: "R", codomain: "R", measurement, scopeRef: group?.ref ?? c.scopeRef ?? null });
  };
  const content = item ? "function" : "construction";
  const [lensChoice, setLensChoice] = useState(saved.lens === "working" ? "working" : content);
  const lens = lensChoice === "working" ? "working" : content;
  const chooseLens = (name) => {
    setLensChoice(name);
    controller.editView?.("geometry", null, { lens: name });
  };
  const refs = item ? [item.itemId] : (construction?.members || []).map((m) => m.itemId);
  // Side by side, the function graph and its construction keep one set of
  // bounds: a pan or zoom in either moves both.
  const [compare, setCompare] = useState(saved.compare === true);
  const comparable = Boolean(item && construction);
  const toggleCompare = () => {
    setCompare(!compare);
    controller.editView?.("geometry", null, { compare: !compare });
  };
  const sideBySide = comparable && compare && lens !== "working";
  return (
    <div className="nb-document tp-workspace gm-workspace">
      {itemBar}
      <h2 className="gm-heading">{fw.heading}</h2>
      <div role="tablist" aria-label={fw.heading} className="nb-tabs">
        {[content, "working"].map((name) => (
          <button key={name} type="button" role="tab" aria-selected={lens === name} className="nb-tab" onClick={() => chooseLens(name)}>
            {fw.views[name]}
          </button>
        ))}
      </div>
      {comparable && lens !== "working" ? (
        <div className="nb-row">
          <Button size="sm" variant={compare ? "default" : "outline"} aria-pressed={compare} onClick={toggleCompare}>
            {fw.compare}
          </Button>
        </div>
      ) : null}
      <div className="tp-body">
        <div className="tp-main">
          {item && linked.length > 1 ? (
            <label className="nb-field-label">
              {fw.chooseConstruction}
              <select aria-label={fw.chooseConstruction} value={construction?.ref?.constructionId ?? ""} onChange={(event) => setLinkedId(event.target.value)}>
                {linked.map((c) => (
                  <option key={c.ref?.constructionId} value={c.ref?.constructionId}>
                    {c.title}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          {lens === "working" ? <GeometryWorking controller={controller} view={view} refs={refs} onAsk={onAsk} /> : null}
          <div className={sideBySide ? "gm-compare" : "gm-stack"} {...(sideBySide ? { role: "group", "aria-label": fw.linked } : {})}>
          {sideBySide ? <div className="small-label gm-compare-label">{fw.linked}</div> : null}
          {lens !== "working" && item ? <FunctionPanel controller={controller} view={view} item={item} bounds={bounds} onBounds={setBounds} onReview={onFunction} onAsk={onAsk} onLinked={setLinkedIds} preview={preview} /> : null}
          {lens !== "working" && construction ? (
            <ConstructionPanel
              key={construction.ref?.constructionId}
              controller={controller}
              view={view}
              construction={construction}
              bounds={bounds}
              onBounds={setBounds}
              onEdit={(answer) => onConstruction({ construction, answer })}
              onMeasure={(objectId, selector, second, parameterId) => measure(construction, objectId, selector, second, parameterId)}
              functionItem={item}
              onPreview={setPreview}
            />
          ) : null}
          </div>
          {!construction && !item && constructions.length === 0 ? <p className="nb-muted">{fw.noConstruction}</p> : null}
        </div>
        <div className="tp-side">
          <BoundsFields bounds={bounds} onBounds={setBounds} legend={pw.bounds} labels={pw} />
        </div>
      </div>
    </div>
  );
}
