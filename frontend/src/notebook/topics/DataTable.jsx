// The observations of a data investigation as a table window of 200 rows:
// sortable columns, the arrow keys moving between cells, observations
// selected for removal or analysis, a new observation added, and the
// selected cell's origin shown beside its correction (one value, or a pasted
// rectangle of tab-separated cells starting at it).
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { errorText } from "../../errors.js";
import { dataTypesWords as types, dataWorkspaceWords as ww } from "../../use-color-mode.js";
import { refOf } from "../document/items.js";
import { cellText, parseRectangle, rectanglePatch } from "./data.js";

// A cell as shown: its interpreted value in words, a category by the label
// its column gives it.
export function cellShown(cell, column = null) {
  const shown = cellText(cell);
  if (shown.boolean !== undefined) return { ...shown, text: types.truth[String(shown.boolean)] };
  if (cell?.value?.kind === "categorical" && column) return { ...shown, text: valueWords(cell.value, column) };
  return shown;
}

// A long entry as the table shows it; the selected cell shows it whole.
const SHOWN_CHARACTERS = 40;
export const shortened = (text) => (text.length > SHOWN_CHARACTERS ? `${text.slice(0, SHOWN_CHARACTERS - 1)}…` : text);

// A value of a result (a frequency's value, a group's key) in words.
export function valueWords(value, column) {
  if (!value || value.kind === "missing") return types.missing;
  if (value.kind === "invalid") return types.unresolved;
  if (value.kind === "boolean") return types.truth[String(Boolean(value.value))];
  if (value.kind === "categorical" || value.kind === "category") {
    const id = value.categoryId ?? value.value ?? value.id;
    return (column?.categoryLevels || []).find((level) => level.id === id)?.label ?? String(id ?? "");
  }
  return cellShown({ value }).text;
}

// The words of a recorded origin.
function originWords(origin) {
  if (!origin) return ww.origins.other;
  if (origin.kind === "correction") return ww.origins.correction;
  if (origin.kind === "inserted" || origin.kind === "insertion") return ww.origins.inserted;
  if (origin.record !== undefined && origin.field !== undefined && (origin.assetId || origin.sourceId)) {
    if (String(origin.sourceId ?? "").startsWith("trial:")) return ww.origins.trial;
    return ww.origins.asset(Number(origin.record), Number(origin.field));
  }
  return ww.origins.other;
}

// The first recorded origin under any corrections.
function firstOrigin(origin) {
  let at = origin;
  while (at?.previousOrigin) at = at.previousOrigin;
  return at;
}

function useCellOrigin(api, selection) {
  const [origin, setOrigin] = useState(null);
  const key = selection?.kind === "cell" ? `${selection.rowId}:${selection.columnId}` : "";
  useEffect(() => {
    if (!key) {
      setOrigin(null);
      return undefined;
    }
    let live = true;
    api.controller.read("read_data_cell_origin", { notebookId: api.view.notebook.id, item: refOf(api.item), rowId: selection.rowId, columnId: selection.columnId }).then(
      (answer) => live && setOrigin({ answer }),
      (error) => live && setOrigin({ error }),
    );
    return () => {
      live = false;
    };
  }, [key, api.item.versionId]);
  return origin;
}

// A patch of the dataset, sent for the current version and context.
export function editRows(api, patch) {
  return api.controller.mutate("edit_data_rows", {
    item: refOf(api.item),
    contextId: api.detail.context?.id ?? null,
    datasetVersionId: api.detail.context?.datasetVersionId ?? api.detail.dataset?.id ?? null,
    baseDocumentId: api.view.mathDocument?.document?.id ?? null,
    patch,
  });
}

function CellPanel({ api, selection, columns, onEdited }) {
  const origin = useCellOrigin(api, selection);
  const draft = api.state.editDraft?.rowId === selection.rowId && api.state.editDraft?.columnId === selection.columnId ? api.state.editDraft : null;
  const [form, setForm] = useState(() => ({ rawText: draft?.rawText ?? null, independent: Boolean(draft?.independent) }));
  const [error, setError] = useState(null);
  const column = columns.find((c) => c.id === selection.columnId);
  const answer = origin?.answer;
  const rawText = form.rawText ?? answer?.rawText ?? "";
  const change = (patch) => {
    const next = { ...form, ...patch };
    setForm(next);
    api.edit({ editDraft: { rowId: selection.rowId, columnId: selection.columnId, rawText: next.rawText ?? rawText, independent: next.independent } });
  };
  const apply = async (cell) => {
    setError(null);
    try {
      await editRows(api, { cells: [{ rowId: selection.rowId, columnId: selection.columnId, ...cell }] });
      api.edit({ editDraft: null });
      onEdited();
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  const first = firstOrigin(answer?.origin);
  return (
    <section className="tp-card dt-cell" aria-label={ww.selectedCell}>
      <h4 className="small-label">
        {ww.selectedCell} · {column?.name ?? ""}
      </h4>
      {origin?.error ? <p className="nb-draft-error">{errorText(origin.error)}</p> : null}
      {answer ? (
        <dl className="dt-origin">
          <dt>{ww.enteredValue}</dt>
          <dd>{answer.rawText === "" ? "—" : answer.rawText}</dd>
          <dt>{ww.interpretation}</dt>
          <dd>{answer.value?.kind === "missing" ? types.missing : answer.value?.kind === "invalid" ? types.unresolved : cellShown(answer, column).text}</dd>
          <dt>{ww.recordedOrigin}</dt>
          <dd data-testid="cell-origin">{originWords(answer.origin)}</dd>
          {answer.origin?.previousOrigin ? (
            <>
              <dt>{ww.originalEntry}</dt>
              <dd>{originWords(first)}</dd>
            </>
          ) : null}
        </dl>
      ) : null}
      <label className="nb-field-label">
        {ww.correctValue}
        <input className="nb-input" value={rawText} onChange={(event) => change({ rawText: event.target.value })} />
      </label>
      <label className="tp-check">
        <input type="checkbox" checked={form.independent} onChange={(event) => change({ independent: event.target.checked })} /> {ww.independent}
      </label>
      <div className="nb-row">
        <Button size="sm" onClick={() => apply({ rawText, ...(form.independent ? { independent: true } : {}) })}>
          {ww.applyCorrection}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => apply({ rawText: "", missingReason: "notApplicable" })}>
          {ww.notApplicable}
        </Button>
      </div>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {error}
        </p>
      ) : null}
    </section>
  );
}

function PastePanel({ api, start, rowIds, columnIds, onEdited }) {
  const [text, setText] = useState("");
  const [error, setError] = useState(null);
  const apply = async () => {
    setError(null);
    if (!start) {
      setError(ww.chooseCell);
      return;
    }
    const read = parseRectangle(text);
    if (read.error) {
      setError(read.error === "ragged" ? ww.pasteRagged : ww.pasteEmpty);
      return;
    }
    const patch = rectanglePatch(read.cells, start, rowIds, columnIds);
    if (patch.error) {
      setError(ww.pasteExceeds);
      return;
    }
    try {
      await editRows(api, { cells: patch.cells });
      setText("");
      onEdited();
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  return (
    <section className="tp-card" aria-label={ww.pasteCells}>
      <h4 className="small-label">{ww.pasteCells}</h4>
      <p className="nb-muted">{ww.pasteHelp}</p>
      <label className="nb-field-label dt-paste-cells">
        {ww.pasteLabel}
        <textarea className="nb-input" rows={3} value={text} onChange={(event) => setText(event.target.value)} />
      </label>
      <Button size="sm" variant="outline" onClick={apply}>
        {ww.applyPaste}
      </Button>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {error}
        </p>
      ) : null}
    </section>
  );
}

function AddRow({ api, columns, onEdited, onClose }) {
  const [texts, setTexts] = useState({});
  const [error, setError] = useState(null);
  const add = async () => {
    setError(null);
    try {
      // An inserted row gives the raw text of every column.
      await editRows(api, { insertRows: [Object.fromEntries(columns.map((c) => [c.id, texts[c.id] ?? ""]))] });
      onEdited();
      onClose();
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  return (
    <section className="tp-card" aria-label={ww.addTitle}>
      <h4 className="small-label">{ww.addTitle}</h4>
      <div className="nb-row tp-grid">
        {columns.map((c, k) => (
          <label key={c.id} className="nb-field-label">
            {c.name}
            {/* Opened by "Add observation": the keys go to its first value. */}
            <input className="nb-input tp-short" autoFocus={k === 0} value={texts[c.id] ?? ""} onChange={(event) => setTexts({ ...texts, [c.id]: event.target.value })} />
          </label>
        ))}
      </div>
      <Button size="sm" onClick={add}>
        {ww.addThis}
      </Button>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {error}
        </p>
      ) : null}
    </section>
  );
}

// The table window. `answer` is the last "data_rows" answer; `onWindow`
// asks for another window or order.
export function DataTable({ api, columns, answer, sort, onSort, onWindow, onAnalyzeRows, onEdited }) {
  const result = answer?.result;
  const rows = result?.rows || [];
  const offset = Number(result?.offset ?? 0);
  const total = Number(result?.total ?? 0);
  const [chosen, setChosen] = useState(() => new Set());
  const [adding, setAdding] = useState(false);
  const [error, setError] = useState(null);
  const selection = api.selection?.kind === "cell" ? api.selection : null;
  const rowIds = rows.map((row) => row.id);
  const columnIds = columns.map((c) => c.id);
  const start = selection ? { rowIndex: rowIds.indexOf(selection.rowId), columnIndex: columnIds.indexOf(selection.columnId) } : null;

  const toggle = (id) => {
    const next = new Set(chosen);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setChosen(next);
  };
  const pick = (rowId, columnId) => api.select({ kind: "cell", rowId, columnId });
  // The arrow keys move between cells of the window.
  const move = (event, r, c) => {
    const step = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] }[event.key];
    if (!step) return;
    event.preventDefault();
    const nr = Math.max(0, Math.min(rows.length - 1, r + step[0]));
    const nc = Math.max(0, Math.min(columns.length - 1, c + step[1]));
    const target = event.currentTarget.closest("table")?.querySelector(`[data-cell="${nr}:${nc}"]`);
    target?.focus();
    pick(rowIds[nr], columnIds[nc]);
  };
  const remove = async () => {
    setError(null);
    try {
      await editRows(api, { removeRowIds: [...chosen] });
      setChosen(new Set());
      onEdited();
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  return (
    <div className="dt-data">
      <div className="nb-row">
        <span className="nb-muted" data-testid="rows-shown">
          {total ? ww.rowsShown(offset + 1, offset + rows.length, total) : ww.noRows}
        </span>
        <Button size="sm" variant="ghost" disabled={offset === 0} onClick={() => onWindow(Math.max(0, offset - 200))}>
          {ww.previousRows}
        </Button>
        <Button size="sm" variant="ghost" disabled={offset + rows.length >= total} onClick={() => onWindow(offset + rows.length)}>
          {ww.nextRows}
        </Button>
      </div>
      <div className="dt-scroll">
        <table className="tp-table dt-table" data-testid="data-table">
          <thead>
            <tr>
              <th scope="col" className="dt-select" />
              {columns.map((c) => (
                <th key={c.id} scope="col">
                  <button type="button" className="dt-sort" aria-label={ww.sortBy(c.name)} onClick={() => onSort({ columnId: c.id, descending: sort?.columnId === c.id ? !sort.descending : false })}>
                    {c.name} {sort?.columnId === c.id ? (sort.descending ? "↓" : "↑") : ""}
                  </button>
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row, r) => (
              <tr key={row.id} className={chosen.has(row.id) ? "dt-chosen" : ""}>
                <td className="dt-select">
                  <input type="checkbox" aria-label={ww.selectRow(offset + r + 1)} checked={chosen.has(row.id)} onChange={() => toggle(row.id)} />
                </td>
                {columns.map((c, k) => {
                  const shown = cellShown(row.cells?.[c.id], c);
                  const active = selection?.rowId === row.id && selection?.columnId === c.id;
                  return (
                    <td
                      key={c.id}
                      tabIndex={active || (!selection && r === 0 && k === 0) ? 0 : -1}
                      data-cell={`${r}:${k}`}
                      aria-selected={active}
                      className={`dt-cell-value${active ? " dt-active" : ""}${shown.missing ? " dt-missing" : ""}${shown.invalid ? " dt-invalid" : ""}${row.cells?.[c.id]?.value?.kind === "numeric" ? " dt-number" : ""}`}
                      onClick={() => pick(row.id, c.id)}
                      onKeyDown={(event) => move(event, r, k)}
                    >
                      {shown.missing ? <span className="nb-muted">{types.missing}</span> : shortened(shown.text)}
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className="nb-row">
        <Button size="sm" variant="outline" onClick={() => setAdding(!adding)}>
          {ww.addObservation}
        </Button>
        <Button size="sm" variant="ghost" disabled={!chosen.size} onClick={remove}>
          {ww.removeSelected}
        </Button>
        <Button size="sm" variant="ghost" disabled={!chosen.size} onClick={() => onAnalyzeRows([...chosen])}>
          {ww.analyzeSelected}
        </Button>
      </div>
      {error ? (
        <p className="nb-draft-error" role="alert">
          {error}
        </p>
      ) : null}
      {adding ? <AddRow api={api} columns={columns} onEdited={onEdited} onClose={() => setAdding(false)} /> : null}
      {selection && start?.rowIndex >= 0 ? <CellPanel key={`${selection.rowId}:${selection.columnId}`} api={api} selection={selection} columns={columns} onEdited={onEdited} /> : null}
      <PastePanel api={api} start={start && start.rowIndex >= 0 && start.columnIndex >= 0 ? start : null} rowIds={rowIds} columnIds={columnIds} onEdited={onEdited} />
    </div>
  );
}
