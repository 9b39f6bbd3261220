// The review dialog of a data investigation: the original (a chosen file sent
// in 64 KiB pieces, a pasted table, or a saved run of trials) is reviewed,
// the answer shows how each column was read, the learner names what a row
// represents and reviews each column's meaning, and only a confirmed
// meaning is used, as a new investigation or appended to one. The fields are
// kept as the data view's review draft, the unfinished upload among them, so
// that choosing the same file again resumes it.
import { useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { errorText } from "../../errors.js";
import { dataReviewWords as words, dataTypesWords as types } from "../../use-color-mode.js";
import { Dialog } from "../Dialog.jsx";
import { chunkAt, chunkOffsets, CHUNK_BYTES, commaColumns, decimalMarkOf, delimiterOf, withCommaColumns, fileFits, importPlan, PASTED_FILE_NAME, pasteBecomesFile, utf8Bytes } from "./data.js";
import { cellShown, shortened } from "./DataTable.jsx";
import { draftFits, topicText } from "./topics.js";
import { reviewDraftOf, saveReviewDraft } from "./viewState.js";

const KINDS = ["categorical", "numeric", "boolean", "text"];
const ORIGINS = ["unspecified", "observed", "simulated", "authoredExample"];
const PREVIEW_ROWS = 8;

function freshForm(start) {
  // Reviewing an accepted investigation again starts from its meanings; its
  // stored observations stay as they are.
  const spec = start?.replaceItem ? start?.detail?.specification : null;
  if (spec) {
    return {
      source: "stored",
      text: "",
      delimiter: ",",
      header: true,
      name: spec.name ?? "",
      unit: spec.observationUnit ?? "",
      origin: spec.originKind ?? "unspecified",
      collection: spec.collectionDescription ?? "",
      question: spec.question ?? "",
      sourceRole: "values",
      file: null,
      specification: spec,
      mapping: {},
    };
  }
  // Only rows of a table start the pasted text; any other line leaves the
  // field to its example.
  const rows = topicText("data", start?.text ?? "");
  return {
    source: rows ? "paste" : "file",
    text: rows,
    delimiter: delimiterOf("", rows),
    header: true,
    name: "",
    unit: start?.runId ? words.trialUnit : "",
    origin: start?.runId ? "simulated" : "unspecified",
    collection: "",
    question: "",
    sourceRole: "values",
    file: null, // { importId, fileName, byteLength, finished }
    specification: null,
    mapping: {},
  };
}

// The lines of a text field, blanks left out.
const lines = (text) =>
  String(text ?? "")
    .split("\n")
    .map((line) => line.trim())
    .filter(Boolean);

// A column's meaning as the editor shows it.
function columnForm(column) {
  const interpretation = column.interpretation || {};
  return {
    levels: (column.categoryLevels || []).map((level) => (level.label && level.label !== level.id ? `${level.id}=${level.label}` : level.id)).join("\n"),
    aliases: Object.entries(interpretation.categoryTokenMap || {})
      .map(([token, id]) => `${token}=${id}`)
      .join("\n"),
    missing: (interpretation.missingTokens || []).join("\n"),
  };
}

// The column with the editor's texts read back into its meaning.
function columnOf(column, texts) {
  const levels = lines(texts.levels).map((line) => {
    const [id, ...label] = line.split("=");
    return { id: id.trim(), label: (label.join("=").trim() || id).trim() };
  });
  const tokenMap = Object.fromEntries(
    lines(texts.aliases)
      .filter((line) => line.includes("="))
      .map((line) => {
        const [token, ...id] = line.split("=");
        return [token.trim(), id.join("=").trim()];
      }),
  );
  return { ...column, categoryLevels: levels, interpretation: { ...column.interpretation, missingTokens: lines(texts.missing), categoryTokenMap: tokenMap } };
}

function ColumnEditor({ column, onChange, onRemove, canRemove }) {
  const [texts, setTexts] = useState(() => columnForm(column));
  const interpretation = column.interpretation || {};
  const setText = (patch) => {
    const next = { ...texts, ...patch };
    setTexts(next);
    onChange(columnOf(column, next));
  };
  const set = (patch) => onChange({ ...columnOf(column, texts), ...patch });
  const setInterpretation = (patch) => onChange({ ...columnOf(column, texts), interpretation: { ...columnOf(column, texts).interpretation, ...patch } });
  return (
    <fieldset className="tp-rows dt-column-editor">
      <legend className="small-label">{words.columnMeaning}</legend>
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {words.columnName}
          <input className="nb-input" value={column.name} onChange={(event) => set({ name: event.target.value })} />
        </label>
        <label className="nb-field-label">
          {words.columnKind}
          <select value={column.kind} onChange={(event) => set({ kind: event.target.value })}>
            {KINDS.map((kind) => (
              <option key={kind} value={kind}>
                {types.kinds[kind]}
              </option>
            ))}
          </select>
        </label>
        <label className="nb-field-label">
          {words.unitLabel}
          <input className="nb-input tp-short" value={column.unitLabel ?? ""} onChange={(event) => set({ unitLabel: event.target.value })} />
        </label>
        <label className="nb-field-label">
          {words.decimalMark}
          <select value={interpretation.decimalMark ?? "."} onChange={(event) => setInterpretation({ decimalMark: event.target.value })}>
            {Object.entries(words.decimalMarks).map(([mark, label]) => (
              <option key={mark} value={mark}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="tp-check">
          <input type="checkbox" checked={Boolean(interpretation.trimWhitespace)} onChange={(event) => setInterpretation({ trimWhitespace: event.target.checked })} /> {words.trim}
        </label>
      </div>
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {words.missingTokens}
          <textarea className="nb-input" rows={2} value={texts.missing} onChange={(event) => setText({ missing: event.target.value })} />
        </label>
        {column.kind === "categorical" ? (
          <>
            <label className="nb-field-label">
              {words.levels}
              <textarea className="nb-input" rows={3} value={texts.levels} onChange={(event) => setText({ levels: event.target.value })} />
            </label>
            <label className="nb-field-label">
              {words.aliases}
              <textarea className="nb-input" rows={2} value={texts.aliases} onChange={(event) => setText({ aliases: event.target.value })} />
            </label>
          </>
        ) : null}
      </div>
      {canRemove ? (
        <Button size="sm" variant="ghost" onClick={onRemove}>
          {words.removeColumn}
        </Button>
      ) : null}
    </fieldset>
  );
}

// The reviewed preview: each column with its meaning and counts, the first
// rows as entered and as interpreted.
function Preview({ answer, columns, shape, stale, open, setOpen, changeColumn, removeColumn }) {
  const quality = new Map((answer.quality?.columns || []).map((q) => [q.columnId, q]));
  const names = columns.map((c) => c.name.trim());
  const rows = (answer.rows || []).slice(0, PREVIEW_ROWS);
  return (
    <section className="tp-answer dt-preview" aria-label={words.preview}>
      <h3 className="small-label">{words.preview}</h3>
      <p className="nb-muted">{words.previewCount(answer.rowCount ?? rows.length, rows.length)}</p>
      {shape?.delimiter ? (
        <p className="nb-muted" data-testid="data-read-as">
          {words.readAs(shape.delimiter, decimalMarkOf({ columns }))}
        </p>
      ) : null}
      {stale ? <p className="nb-muted">{words.reviewAgain}</p> : null}
      <ul className="dt-columns">
        {columns.map((column, i) => {
          const q = quality.get(column.id);
          return (
            <li key={column.id} className="tp-card">
              <div className="nb-row">
                <strong>{column.name || "—"}</strong>
                <span className="nb-muted">{types.kinds[column.kind]}</span>
                {q ? <span className="nb-muted">{words.columnSummary(q.valid, q.missing, q.invalid)}</span> : null}
                <Button size="sm" variant="ghost" onClick={() => setOpen(open === column.id ? null : column.id)}>
                  {open === column.id ? words.doneColumn : words.reviewColumn}
                </Button>
              </div>
              {names.filter((name) => name === column.name.trim()).length > 1 ? <p className="nb-muted">{words.duplicateName}</p> : null}
              {open === column.id ? <ColumnEditor column={column} onChange={(next) => changeColumn(i, next)} onRemove={() => removeColumn(i)} canRemove={columns.length > 1} /> : null}
            </li>
          );
        })}
      </ul>
      <div className="dt-scroll">
        <table className="tp-table dt-table">
          <thead>
            <tr>
              {columns.map((c) => (
                <th key={c.id} scope="col">
                  {c.name}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.id}>
                {columns.map((c) => {
                  const cell = row.cells?.[c.id];
                  const shown = cellShown(cell, c);
                  return (
                    <td key={c.id} className={shown.missing ? "dt-missing" : shown.invalid ? "dt-invalid" : ""}>
                      <span className="dt-raw">{cell?.rawText === "" || cell?.rawText === undefined ? words.blank : shortened(cell.rawText)}</span>
                      {shown.text !== (cell?.rawText ?? "") || shown.missing || shown.invalid ? <span className="dt-read"> → {shown.missing ? types.missing : shown.invalid ? types.unresolved : shortened(shown.text)}</span> : null}
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}

// The append dialog's choice of the incoming field for each column of the
// investigation.
function MatchFields({ destination, incoming, mapping, onChange }) {
  return (
    <fieldset className="tp-rows">
      <legend className="small-label">{words.matchTitle}</legend>
      {destination.map((column) => (
        <label key={column.id} className="nb-field-label">
          {words.matchFor(column.name)}
          <select aria-label={words.matchFor(column.name)} value={mapping[column.id] ?? ""} onChange={(event) => onChange({ ...mapping, [column.id]: event.target.value === "" ? undefined : Number(event.target.value) })}>
            <option value="">{words.chooseSource}</option>
            {incoming.map((field, i) => (
              <option key={i} value={i}>
                {words.sourceField(i, field.name)}
              </option>
            ))}
          </select>
        </label>
      ))}
    </fieldset>
  );
}

// The mapping that matches each destination column to the incoming field of
// the same name, where there is one.
function mappingByName(destination, incoming) {
  const mapping = {};
  for (const column of destination) {
    const i = incoming.findIndex((field) => field.name.trim().toLowerCase() === column.name.trim().toLowerCase());
    if (i >= 0) mapping[column.id] = i;
  }
  return mapping;
}

// The incoming table's description as appended: each matched field read as
// the investigation reads its column (its type, unit, tokens and
// categories), under the field's own identity and name.
export function incomingAs(incoming, destination, mapping) {
  const columns = (incoming?.columns || []).map((column) => ({ ...column }));
  for (const column of destination) {
    const p = mapping[column.id];
    if (p === undefined || p === null || !columns[p]) continue;
    columns[p] = { ...column, id: incoming.columns[p].id, name: incoming.columns[p].name };
  }
  return { ...incoming, columns };
}

// The purpose a saved draft must share with the dialog it opens.
const purposeOf = (start) => ({
  replaceItem: start?.replaceItem ?? null,
  fromDraft: Boolean(start?.fromDraft),
  baseDraftId: start?.baseDraftId ?? null,
  runId: start?.runId ?? null,
  appendTo: start?.append?.item?.itemId ?? null,
});

export function DataReview({ controller, view, start = null, onClose }) {
  const purpose = purposeOf(start);
  const initial = useMemo(() => {
    const saved = reviewDraftOf(view, "data");
    if (saved?.form && draftFits(saved, purpose) && (saved.runId ?? null) === purpose.runId && (saved.appendTo ?? null) === purpose.appendTo) return saved.form;
    return freshForm(start);
  }, []);
  const [form, setForm] = useState(initial);
  const [answer, setAnswer] = useState(null);
  const [stale, setStale] = useState(false);
  const [open, setOpen] = useState(null);
  const [confirmed, setConfirmed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const [note, setNote] = useState(null);
  // What one row represents must be said before the data is used; when it
  // is missing that is said once, at its field.
  const [unitMissing, setUnitMissing] = useState(false);
  const unitField = useRef(null);
  const [progress, setProgress] = useState(null); // { sent, total }
  const pause = useRef(false);
  const reviewing = useRef(null); // the running review's request id
  const fileInput = useRef(null);
  const notebookId = view.notebook.id;
  const documentId = view.mathDocument?.document?.id ?? null;
  const appending = Boolean(start?.append);
  const destination = start?.append?.detail?.specification?.columns || [];

  const keep = (next) => saveReviewDraft(controller, view, "data", { form: next, ...purpose });
  // A refused "Use" is told in the dialog and in the window's alert; once the
  // learner changes what was refused, neither stays.
  const refused = useRef(null);
  const change = (patch, { invalidates = true } = {}) => {
    setForm((was) => {
      const next = { ...was, ...patch };
      keep(next);
      return next;
    });
    setError(null);
    if (refused.current && controller.getState?.().error === refused.current) controller.setError(null);
    refused.current = null;
    if (invalidates) {
      setAnswer(null);
      setConfirmed(false);
    }
  };

  // Sends `bytes` as the original named `name`, resuming the draft's
  // unfinished import of the same file.
  const upload = async (name, bytes) => {
    if (!fileFits(bytes.length)) {
      setError(words.tooLarge);
      return false;
    }
    pause.current = false;
    setNote(null);
    setError(null);
    setAnswer(null);
    setConfirmed(false);
    await controller.flushDrafts();
    const pending = form.file && !form.file.finished ? form.file : null;
    let status = null;
    if (pending) status = await controller.read("read_data_import", { notebookId, importId: pending.importId }).catch(() => null);
    const plan = importPlan(pending, { name, size: bytes.length }, status);
    const importId = plan.importId ?? globalThis.crypto.randomUUID();
    if (plan.begin) await controller.mutate("begin_data_import", { importId, name, byteLength: bytes.length });
    // The original's first lines, kept to choose how its cells are read.
    const head = new TextDecoder().decode(bytes.subarray(0, CHUNK_BYTES)).split(/\r?\n/).slice(0, 42).join("\n").slice(0, 8192);
    const file = { importId, fileName: name, byteLength: bytes.length, finished: false };
    const delimiter = delimiterOf(name, head);
    const next = { ...form, source: "file", text: name === PASTED_FILE_NAME ? "" : form.text, file, head, delimiter: pending?.fileName === name ? form.delimiter : delimiter, specification: null };
    setForm(next);
    keep(next);
    const offsets = chunkOffsets(bytes.length).filter((offset) => offset >= plan.from);
    setProgress({ sent: plan.from, total: bytes.length });
    for (const offset of offsets) {
      if (pause.current) {
        setNote(words.paused);
        setProgress(null);
        return false;
      }
      const piece = chunkAt(bytes, offset);
      await controller.mutate("write_data_import_chunk", { importId, offset, bytes: piece });
      setProgress({ sent: offset + piece.length, total: bytes.length });
    }
    const digest = await globalThis.crypto.subtle?.digest?.("SHA-256", bytes).catch(() => null);
    const sha256 = digest ? Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("") : undefined;
    await controller.mutate("finish_data_import", { importId, ...(sha256 ? { sha256 } : {}) });
    const done = { ...next, file: { ...file, finished: true } };
    setForm(done);
    keep(done);
    setProgress(null);
    setNote(words.saved);
    return true;
  };

  const choose = async (event) => {
    const chosen = event.target.files?.[0];
    event.target.value = "";
    if (!chosen) return;
    if (!fileFits(chosen.size)) {
      setError(words.tooLarge);
      return;
    }
    setBusy(true);
    try {
      await upload(chosen.name, new Uint8Array(await chosen.arrayBuffer()));
    } catch (failure) {
      setProgress(null);
      setNote(words.paused);
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const discard = async () => {
    const importId = form.file?.importId;
    if (!importId) return;
    try {
      await controller.mutate("discard_data_import", { importId });
      change({ file: null, specification: null });
      setNote(null);
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  // The draft fields that name the original.
  const sourceFields = (current) => {
    if (start?.runId) return { runId: start.runId };
    if (current.source === "stored") return { sourceRole: current.sourceRole };
    const shape = { delimiter: current.delimiter, header: current.header, sourceRole: current.sourceRole };
    if (current.source === "file" && current.file?.finished) return { importId: current.file.importId, fileName: current.file.fileName, ...shape };
    return { text: current.text, ...shape };
  };

  // The table description sent for review: the review's columns with the
  // learner's description of the investigation.
  const specificationOf = (current) =>
    current.specification
      ? {
          ...current.specification,
          name: current.name.trim() || current.specification.name || words.defaultName,
          observationUnit: current.unit.trim(),
          originKind: current.origin,
          collectionDescription: current.collection,
          question: current.question,
        }
      : null;

  const review = async () => {
    setError(null);
    let current = form;
    if (!start?.runId && current.source === "paste" && pasteBecomesFile(current.text)) {
      setBusy(true);
      try {
        setNote(words.pastedAsFile(PASTED_FILE_NAME));
        const sent = await upload(PASTED_FILE_NAME, utf8Bytes(current.text));
        if (!sent) return;
      } catch (failure) {
        setError(errorText(failure));
        return;
      } finally {
        setBusy(false);
      }
      // The upload saved the form with the file in place of the text.
      current = reviewDraftOf(view, "data")?.form ?? current;
    }
    if (!start?.runId && current.source !== "stored" && !(current.source === "file" ? current.file?.finished : current.text.trim())) {
      setError(words.needSource);
      return;
    }
    setBusy(true);
    try {
      await controller.flushDrafts();
      let fields = { ...sourceFields(current), ...(current.specification && !appending ? { specification: specificationOf(current) } : {}) };
      if (start?.replaceItem) fields.replaceItem = start.replaceItem;
      if (start?.fromDraft) Object.assign(fields, { fromDraft: true, baseDraftId: start.baseDraftId ?? null });
      const ask = (sent) => {
        const requestId = globalThis.crypto.randomUUID();
        reviewing.current = requestId;
        return controller.read("review_data", { notebookId, requestId, baseDocumentId: documentId, ...sent }).finally(() => {
          if (reviewing.current === requestId) reviewing.current = null;
        });
      };
      let reply = await ask(fields);
      // A first reading takes numbers with a decimal point; columns of the
      // original written with a decimal comma are read again as numbers.
      if (!fields.specification && !appending && reply.specification && fields.delimiter) {
        const head = current.source === "file" ? current.head : current.text;
        const suggested = withCommaColumns(reply.specification, commaColumns(head, current.delimiter, current.header));
        if (suggested !== reply.specification && suggested.columns.some((column, p) => column.kind !== reply.specification.columns[p].kind)) {
          fields = { ...fields, specification: suggested };
          reply = await ask(fields);
        }
      }
      const specification = reply.specification || null;
      const patch = { specification };
      if (!current.name.trim() && specification?.name) patch.name = specification.name;
      if (!current.unit.trim() && specification?.observationUnit) patch.unit = specification.observationUnit;
      if (specification?.originKind && specification.originKind !== "unspecified" && current.origin === "unspecified") patch.origin = specification.originKind;
      if (appending && Object.keys(current.mapping || {}).length === 0) patch.mapping = mappingByName(destination, specification?.columns || []);
      const next = { ...current, ...patch };
      setForm(next);
      keep(next);
      setAnswer({ reply, fields });
      setStale(false);
      setConfirmed(false);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const use = async () => {
    if (!answer || !confirmed) return;
    if (!appending && !form.unit.trim()) {
      setUnitMissing(true);
      unitField.current?.focus();
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const base = { ...answer.fields, baseDocumentId: answer.reply.baseDocumentId ?? documentId, mappingConfirmed: true };
      if (appending) {
        const mapping = Object.fromEntries(Object.entries(form.mapping || {}).filter(([, v]) => v !== undefined && v !== null));
        const { specification, ...rest } = base;
        await controller.mutate("append_data_import", {
          ...rest,
          item: start.append.item,
          contextId: start.append.detail?.context?.id ?? null,
          specification: incomingAs(form.specification, destination, mapping),
          columnMapping: mapping,
        });
      } else {
        await controller.mutate("accept_data", { ...base, ...(form.specification ? { specification: specificationOf(form) } : {}), baseDraftId: answer.reply.baseDraftId ?? null });
      }
      saveReviewDraft(controller, view, "data", null);
      onClose(true);
    } catch (failure) {
      refused.current = failure;
      setError(errorText(failure));
      setBusy(false);
    }
  };

  // Closing stops an upload after its current piece and a review under way.
  const cancel = () => {
    pause.current = true;
    if (reviewing.current) controller.read("cancel_math_operation", { notebookId, requestId: reviewing.current }).catch(() => {});
    onClose(false);
  };

  const changeColumn = (i, column) => {
    const columns = form.specification.columns.map((c, k) => (k === i ? column : c));
    change({ specification: { ...form.specification, columns } }, { invalidates: false });
    setStale(true);
    setConfirmed(false);
  };
  const removeColumn = (i) => {
    const columns = form.specification.columns.filter((_, k) => k !== i);
    change({ specification: { ...form.specification, columns } }, { invalidates: false });
    setOpen(null);
    setStale(true);
    setConfirmed(false);
  };

  const pending = form.file && !form.file.finished ? form.file : null;
  const uploading = Boolean(progress);
  const columns = form.specification?.columns || [];
  return (
    <Dialog
      wide
      title={answer ? words.reviewTitle : words.title}
      description={words.description}
      onOpenChange={(isOpen) => !isOpen && cancel()}
      className="tp-review dt-review"
      footer={
        <>
          <Button variant="outline" onClick={cancel}>
            {words.cancel}
          </Button>
          {answer && !stale ? (
            <Button disabled={!confirmed || busy} onClick={use}>
              {appending ? words.append : words.use}
            </Button>
          ) : (
            <Button disabled={busy} onClick={review}>
              {busy ? words.reviewing : words.review}
            </Button>
          )}
        </>
      }
    >
      {start?.runId ? (
        <p className="nb-muted">{words.trialSource} {form.unit}</p>
      ) : form.source === "stored" ? null : (
        <fieldset className="tp-rows">
          <legend className="small-label">{words.sourceLabel}</legend>
          <div className="nb-row" role="radiogroup" aria-label={words.sourceLabel}>
            {["file", "paste"].map((kind) => (
              <label key={kind} className="tp-check">
                <input type="radio" name="dt-source" checked={form.source === kind} disabled={uploading} onChange={() => change({ source: kind })} /> {kind === "file" ? words.sourceFile : words.sourcePaste}
              </label>
            ))}
          </div>
          {form.source === "file" ? (
            <div className="nb-row">
              <input ref={fileInput} type="file" accept=".csv,.tsv,text/csv,text/tab-separated-values,text/plain" className="dt-file" aria-label={pending ? words.resumeFile : words.chooseFile} disabled={uploading} onChange={choose} />
              <Button size="sm" variant="outline" disabled={uploading} onClick={() => fileInput.current?.click()}>
                {pending ? words.resumeFile : words.chooseFile}
              </Button>
              {pending && !uploading ? <span className="nb-muted">{words.unfinished(pending.fileName)}</span> : null}
              {form.file?.finished ? <span className="nb-muted">{words.fileReady(form.file.fileName, form.file.byteLength)}</span> : null}
              {form.file && !uploading ? (
                <Button size="sm" variant="ghost" onClick={discard}>
                  {words.discard}
                </Button>
              ) : null}
            </div>
          ) : (
            <label className="nb-field-label">
              {words.pasteLabel}
              <textarea className="nb-input dt-paste" rows={6} value={form.text} placeholder={words.pastePlaceholder} onChange={(event) => change({ text: event.target.value, ...(form.delimiterChosen ? {} : { delimiter: delimiterOf("", event.target.value) }) })} />
            </label>
          )}
          {uploading ? (
            <div className="nb-row" role="status">
              <progress max={progress.total} value={progress.sent} aria-label={words.uploading} />
              <span>{words.progress(progress.sent, progress.total)}</span>
              <Button size="sm" variant="ghost" onClick={() => (pause.current = true)}>
                {words.pause}
              </Button>
            </div>
          ) : null}
          <div className="nb-row tp-grid">
            <label className="nb-field-label">
              {words.delimiter}
              <select value={form.delimiter} onChange={(event) => change({ delimiter: event.target.value, delimiterChosen: true })}>
                {Object.entries(words.delimiters).map(([mark, label]) => (
                  <option key={label} value={mark}>
                    {label}
                  </option>
                ))}
              </select>
            </label>
            <label className="tp-check">
              <input type="checkbox" checked={form.header} onChange={(event) => change({ header: event.target.checked })} /> {words.header}
            </label>
          </div>
        </fieldset>
      )}
      {note ? (
        <p className="nb-muted" role="status">
          {note}
        </p>
      ) : null}
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {words.name}
          <input className="nb-input" value={form.name} placeholder={words.defaultName} disabled={appending} onChange={(event) => change({ name: event.target.value }, { invalidates: false })} />
        </label>
        <label className="nb-field-label">
          {words.unit}
          <input
            ref={unitField}
            className="nb-input"
            value={form.unit}
            placeholder={words.unitPlaceholder}
            disabled={appending}
            aria-invalid={unitMissing || undefined}
            aria-describedby={unitMissing ? "dt-unit-missing" : undefined}
            onChange={(event) => {
              setUnitMissing(false);
              change({ unit: event.target.value }, { invalidates: false });
            }}
          />
          {unitMissing ? (
            <span id="dt-unit-missing" className="nb-draft-error" role="alert">
              {words.unitMissing}
            </span>
          ) : null}
        </label>
        <label className="nb-field-label">
          {words.origin}
          <select value={form.origin} disabled={appending || Boolean(start?.runId)} onChange={(event) => change({ origin: event.target.value }, { invalidates: false })}>
            {ORIGINS.map((origin) => (
              <option key={origin} value={origin}>
                {words.origins[origin]}
              </option>
            ))}
          </select>
        </label>
      </div>
      {appending ? null : (
        <div className="nb-row tp-grid">
          <label className="nb-field-label">
            {words.collection}
            <input className="nb-input" value={form.collection} onChange={(event) => change({ collection: event.target.value }, { invalidates: false })} />
          </label>
          <label className="nb-field-label">
            {words.question}
            <input className="nb-input" value={form.question} onChange={(event) => change({ question: event.target.value }, { invalidates: false })} />
          </label>
          <label className="nb-field-label">
            {words.supplies}
            <select value={form.sourceRole} onChange={(event) => change({ sourceRole: event.target.value }, { invalidates: false })}>
              <option value="values">{words.roles.values}</option>
              <option value="definition">{words.roles.definition}</option>
            </select>
          </label>
        </div>
      )}
      {error ? (
        <p className="nb-draft-error" role="alert">
          {error}
        </p>
      ) : null}
      {answer ? (
        <>
          {stale ? <p className="nb-muted">{words.meaningsChanged}</p> : null}
          <Preview answer={answer.reply} columns={columns} shape={answer.fields} stale={stale} open={open} setOpen={setOpen} changeColumn={changeColumn} removeColumn={removeColumn} />
          {appending ? <MatchFields destination={destination} incoming={columns} mapping={form.mapping || {}} onChange={(mapping) => change({ mapping }, { invalidates: false })} /> : null}
          {stale ? null : (
            <label className="tp-check tp-confirm">
              <input type="checkbox" checked={confirmed} onChange={(event) => setConfirmed(event.target.checked)} /> {words.confirm}
            </label>
          )}
        </>
      ) : null}
    </Dialog>
  );
}
