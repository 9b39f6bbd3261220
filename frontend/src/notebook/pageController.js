// The page-source controller: imports, the extraction activity, reading
// buffers and passages of the notebook interface (see pageSource.js for the
// limits and the pure steps). Refusals are the word table's own sentences;
// failures of the service stay errors, worded by `errorText` on screen.
import {
  ActivityWatch,
  base64Of,
  chunkRanges,
  imageMime,
  MAX_PASSAGES,
  MAX_READING,
  moved,
  nextTurn,
  passageRange,
  passageText,
  READING_DELAY_MS,
  refusalOf,
  resumption,
  sha256Hex,
  withPassage,
} from "./pageSource.js";

const refusal = (text) => ({ refusal: true, message: text });

export class PageSourceController {
  // deps: { invoke, notebooks (the notebook controller), listenProgress, words, uuid, setTimeout, clearTimeout }
  constructor(deps) {
    this.deps = {
      uuid: () => globalThis.crypto.randomUUID(),
      setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
      clearTimeout: (id) => globalThis.clearTimeout(id),
      ...deps,
    };
    this.words = this.deps.words;
    this.listeners = new Set();
    this.records = [];
    this.buffers = new Map(); // `${notebookId}:${pageVersionId}` -> buffer
    this.timers = new Map();
    this.run = null;
    this.snapshot = { imports: [], staged: [], stagedFor: null, activity: null, notice: null, version: 0 };
    this.watch = new ActivityWatch({
      fetch: () => this.deps.invoke("page_extraction_activity", {}),
      setTimeout: this.deps.setTimeout,
      clearTimeout: this.deps.clearTimeout,
      onActivity: (activity) => this.changed({ activity }),
    });
  }

  subscribe = (listener) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = () => this.snapshot;

  changed(patch = {}) {
    this.snapshot = { ...this.snapshot, ...patch, imports: [...this.records], version: this.snapshot.version + 1 };
    for (const listener of this.listeners) listener();
  }

  start() {
    const session = (this.session = {});
    if (this.deps.listenProgress) {
      this.deps.listenProgress((event) => {
        if (event?.kind === "pagesChanged" && this.session === session) this.watch.refresh();
      }).then(
        (stop) => {
          // A listener that arrives after its stop ends at once.
          if (this.session === session) this.stopEvents = stop;
          else stop?.();
        },
        () => {},
      );
    }
    this.watch.start();
  }

  stop() {
    this.session = null;
    this.stopEvents?.();
    this.stopEvents = null;
    this.watch.stop();
    for (const id of this.timers.values()) this.deps.clearTimeout(id);
    this.timers.clear();
  }

  notebookId() {
    return this.deps.notebooks.getState().currentId;
  }

  view(id = this.notebookId()) {
    return this.deps.notebooks.view(id);
  }

  notice(notice) {
    this.changed({ notice });
  }

  // ---- imports ----------------------------------------------------------------

  async refreshStaged(id = this.notebookId()) {
    if (!id) return;
    try {
      const staged = await this.deps.invoke("list_page_imports", { notebookId: id });
      const list = Array.isArray(staged) ? staged : Array.isArray(staged?.imports) ? staged.imports : [];
      this.changed({ staged: list, stagedFor: id });
    } catch {
      // The list stays as last known.
    }
  }

  // Imports chosen files one after another; answers once all have been
  // tried. `retake` names the page a single file replaces; `resumeId` the
  // staged import a reselected original continues.
  async addFiles(files, { origin = "upload", retake = null, resumeId = null } = {}) {
    const list = Array.from(files || []);
    const words = this.words;
    const refused = refusalOf(list, { notebookId: this.notebookId(), running: Boolean(this.run), replacing: Boolean(retake || resumeId) });
    if (refused) {
      const text = refused.word === "badFile" ? words.badFile(refused.name) : words[refused.word];
      this.notice({ text });
      throw refusal(text);
    }
    const book = this.notebookId();
    const records = list.map((file) => ({
      id: resumeId || this.deps.uuid(),
      book,
      file,
      name: file.name,
      origin,
      retake,
      commandId: this.deps.uuid(),
      token: null,
      error: null,
      stopped: false,
      sent: 0,
      total: file.size,
    }));
    const runAll = async () => {
      for (const record of records) {
        if (!this.records.includes(record)) this.records.push(record);
        await this.importOne(record);
      }
    };
    this.run = runAll();
    this.changed();
    try {
      await this.run;
    } finally {
      this.run = null;
      this.changed();
    }
  }

  async importOne(record) {
    const words = this.words;
    const { invoke } = this.deps;
    const notebookId = record.book;
    record.error = null;
    this.changed();
    try {
      const bytes = new Uint8Array(await record.file.arrayBuffer());
      const sha256 = await sha256Hex(bytes);
      const listed = await invoke("list_page_imports", { notebookId });
      const staged = (Array.isArray(listed) ? listed : []).find((item) => item.importId === record.id) || null;
      const plan = resumption(staged, { sha256, byteLength: bytes.length });
      if (plan.refused) throw refusal(words.sameOriginal);
      let token = plan.token;
      if (plan.begin) {
        const args = { notebookId, importId: record.id, name: record.name, mime: imageMime(record.file), origin: record.origin, byteLength: bytes.length, sha256 };
        if (record.retake) Object.assign(args, { retakePageId: record.retake.pageId, basePageVersionId: record.retake.pageVersionId });
        const begun = await invoke("begin_page_import", args);
        token = begun?.publicationToken || null;
        if (record.stopped) {
          await invoke("stop_page_import", { notebookId, importId: record.id });
          return;
        }
      }
      if (!token || staged?.status === "interrupted") token = (await invoke("resume_page_import", { notebookId, importId: record.id }))?.publicationToken;
      record.token = token;
      record.sent = plan.received;
      this.changed();
      for (const [from, to] of chunkRanges(bytes.length, plan.received)) {
        if (record.stopped) return;
        const chunk = bytes.subarray(from, to);
        await invoke("write_page_import_chunk", { notebookId, importId: record.id, offset: from, sha256: await sha256Hex(chunk), bytes: base64Of(chunk) });
        record.sent = to;
        this.changed();
      }
      if (record.stopped) return;
      const payload = { importId: record.id, publicationToken: token };
      if (record.retake) Object.assign(payload, { retakePageId: record.retake.pageId, basePageVersionId: record.retake.pageVersionId });
      await this.deps.notebooks.mutateFor(notebookId, "finish_page_import", payload, { key: record.commandId });
      this.records = this.records.filter((known) => known !== record);
      this.notice({ text: words.saved(record.name), saved: record.name });
    } catch (error) {
      record.error = error;
      this.notice({ error });
    } finally {
      // A stopped import is left to the staged list (resume or discard it there).
      if (record.stopped) this.records = this.records.filter((known) => known !== record);
      await this.refreshStaged(notebookId);
    }
  }

  async retry(record) {
    if (this.run) return;
    this.run = this.importOne(record);
    this.changed();
    try {
      await this.run;
    } finally {
      this.run = null;
      this.changed();
    }
  }

  async stopImport(record) {
    record.stopped = true;
    if (!this.run) this.records = this.records.filter((known) => known !== record);
    this.changed();
    try {
      await this.deps.invoke("stop_page_import", { notebookId: record.book, importId: record.id });
    } catch (error) {
      this.notice({ error });
    }
    await this.refreshStaged(record.book);
  }

  async discard(importId, notebookId = this.notebookId()) {
    try {
      await this.deps.invoke("discard_page_import", { notebookId, importId });
      this.records = this.records.filter((record) => record.id !== importId);
    } catch (error) {
      this.notice({ error });
    }
    await this.refreshStaged(notebookId);
  }

  async stopStaged(importId, notebookId = this.notebookId()) {
    try {
      await this.deps.invoke("stop_page_import", { notebookId, importId });
    } catch (error) {
      this.notice({ error });
    }
    await this.refreshStaged(notebookId);
  }

  // A staged import whose bytes all arrived: publishes it.
  async finishStaged(item, notebookId = this.notebookId()) {
    try {
      const resumed = await this.deps.invoke("resume_page_import", { notebookId, importId: item.importId });
      await this.deps.notebooks.mutateFor(notebookId, "finish_page_import", { importId: item.importId, publicationToken: resumed?.publicationToken });
      this.notice({ text: this.words.saved(item.name), saved: item.name });
    } catch (error) {
      this.notice({ error });
    }
    await this.refreshStaged(notebookId);
  }

  // ---- pages -----------------------------------------------------------------

  entries(view = this.view()) {
    return view?.pages?.entries || [];
  }

  async move(pageId, to) {
    const ids = this.entries().map((entry) => entry.pageId);
    const next = moved(ids, ids.indexOf(pageId), to);
    if (next === ids) return;
    await this.flush();
    await this.deps.notebooks.mutate("reorder_pages", { pageIds: next });
  }

  async rotate(entry) {
    await this.flush();
    await this.deps.notebooks.mutate("rotate_page", { pageId: entry.pageId, basePageVersionId: entry.pageVersionId, quarterTurns: nextTurn(entry.quarterTurns) });
  }

  // A page removed takes with it the word that it was saved.
  async remove(entry) {
    await this.flush();
    await this.deps.notebooks.mutate("remove_page", { pageId: entry.pageId, basePageVersionId: entry.pageVersionId });
    const saved = this.snapshot.notice?.saved;
    if (saved !== undefined && (!entry.name || saved === entry.name)) this.notice(null);
  }

  select(pageId) {
    return this.saveReview({ selectedPageId: pageId });
  }

  saveReview(patch) {
    return this.deps.notebooks.mutate("save_page_review_state", { patch });
  }

  // ---- extraction --------------------------------------------------------------

  async extract(pageVersionIds, force = false) {
    try {
      await this.deps.notebooks.mutate("extract_pages", { pageVersionIds, force });
    } catch (error) {
      this.notice({ error });
      throw error;
    } finally {
      await this.watch.refresh();
    }
  }

  async cancelExtraction() {
    const activity = this.snapshot.activity;
    if (!activity) return;
    try {
      await this.deps.invoke("cancel_page_extraction", { notebookId: activity.notebookId, jobId: activity.jobId });
    } catch (error) {
      this.notice({ error });
    }
    await this.watch.refresh();
  }

  async retryResultSave() {
    const activity = this.snapshot.activity;
    if (!activity) return;
    try {
      await this.deps.invoke("retry_page_result_save", { notebookId: activity.notebookId, jobId: activity.jobId });
      await this.deps.notebooks.refresh(activity.notebookId);
    } catch (error) {
      this.notice({ error });
    }
    await this.watch.refresh();
  }

  // The latest attempt of a page's extraction.
  latestExtraction(entry) {
    const id = entry?.extraction?.id;
    if (!id) return Promise.resolve(null);
    return this.deps.invoke("list_page_extractions", { notebookId: this.notebookId(), pageVersionId: entry.pageVersionId, extractionId: id });
  }

  // Makes a received extraction the page's reading, over the reading saved
  // once pending edits are.
  async adopt(entry, extractionId) {
    await this.flush();
    const current = this.entries().find((page) => page.pageVersionId === entry.pageVersionId);
    return this.deps.notebooks.mutate("adopt_page_extraction", { pageVersionId: entry.pageVersionId, baseReadingId: current?.readingId ?? null, extractionId });
  }

  // ---- readings ----------------------------------------------------------------

  buffer(pageVersionId, id = this.notebookId()) {
    const key = `${id}:${pageVersionId}`;
    if (!this.buffers.has(key)) {
      this.buffers.set(key, { key, notebookId: id, pageVersionId, text: "", base: null, generation: 0, dirty: false, loading: false, saving: false, error: null, loaded: false });
    }
    return this.buffers.get(key);
  }

  // Loads the saved reading of a page unless the buffer holds edits or it.
  async load(entry) {
    const buffer = this.buffer(entry.pageVersionId);
    const readingId = entry.readingId ?? null;
    if (buffer.dirty || buffer.saving || buffer.loading || (buffer.loaded && buffer.base === readingId)) return;
    if (!readingId) {
      Object.assign(buffer, { text: "", base: null, loaded: true, error: null });
      this.changed();
      return;
    }
    buffer.loading = true;
    this.changed();
    try {
      const reading = await this.deps.invoke("read_page_reading", { notebookId: buffer.notebookId, readingId });
      if (!buffer.dirty) Object.assign(buffer, { text: String(reading?.text ?? ""), base: reading?.id ?? readingId, loaded: true, error: null });
    } catch (error) {
      buffer.error = error;
    } finally {
      buffer.loading = false;
      this.changed();
    }
  }

  // An edit of the reading; refused beyond the longest reading kept.
  edit(pageVersionId, text) {
    const buffer = this.buffer(pageVersionId);
    if ([...text].length > MAX_READING) {
      buffer.error = refusal(this.words.tooLong);
      this.changed();
      return false;
    }
    Object.assign(buffer, { text, dirty: true, error: null });
    buffer.generation += 1;
    this.deps.notebooks.inputGeneration += 1;
    this.later(buffer.key, READING_DELAY_MS, () => this.save(buffer));
    this.changed();
    return true;
  }

  later(key, ms, fn) {
    if (this.timers.has(key)) this.deps.clearTimeout(this.timers.get(key));
    this.timers.set(key, this.deps.setTimeout(() => {
      this.timers.delete(key);
      fn();
    }, ms));
  }

  async save(buffer, { over = false } = {}) {
    if (this.timers.has(buffer.key)) {
      this.deps.clearTimeout(this.timers.get(buffer.key));
      this.timers.delete(buffer.key);
    }
    if (!buffer.dirty) return buffer.pending;
    // An edit made while its reading is being saved goes in a save of its
    // own once that one has ended.
    if (buffer.saving) {
      this.later(buffer.key, READING_DELAY_MS, () => this.save(buffer, { over }).catch(() => {}));
      return buffer.pending;
    }
    const generation = buffer.generation;
    buffer.saving = true;
    this.changed();
    buffer.pending = (async () => {
      try {
        if (over) {
          const latest = await this.deps.invoke("read_page_reading", { notebookId: buffer.notebookId, pageVersionId: buffer.pageVersionId });
          buffer.base = latest?.id ?? null;
        }
        const view = await this.deps.notebooks.mutateFor(buffer.notebookId, "save_page_reading", { pageVersionId: buffer.pageVersionId, baseReadingId: buffer.base, text: buffer.text });
        const entry = this.entries(this.view(buffer.notebookId)).find((page) => page.pageVersionId === buffer.pageVersionId);
        let base = entry?.readingId ?? null;
        if (!base || base === buffer.base) base = (await this.deps.invoke("read_page_reading", { notebookId: buffer.notebookId, pageVersionId: buffer.pageVersionId }))?.id ?? base;
        buffer.base = base;
        buffer.loaded = true;
        buffer.error = null;
        if (buffer.generation === generation) buffer.dirty = false;
        return view;
      } catch (error) {
        buffer.error = error;
        throw error;
      } finally {
        buffer.saving = false;
        buffer.pending = null;
        this.changed();
      }
    })();
    return buffer.pending;
  }

  // "Keep my correction": the buffer saved over the latest reading.
  keepCorrection(pageVersionId) {
    const buffer = this.buffer(pageVersionId);
    buffer.dirty = true;
    return this.save(buffer, { over: true }).catch(() => {});
  }

  // Waits for a running import and saves every edited reading; refuses while
  // a failed import or an unsaved extraction result waits.
  async flush() {
    if (this.run) await this.run.catch(() => {});
    const failed = this.records.find((record) => record.error && !record.stopped);
    if (failed) throw refusal(this.words.finishFirst(failed.name));
    // A save that ends with an edit made meanwhile leaves the buffer dirty:
    // it is saved again, until nothing is left or a save fails.
    for (const buffer of this.buffers.values()) {
      while (buffer.dirty || buffer.saving) await (buffer.pending || this.save(buffer));
    }
    if (this.snapshot.activity?.status === "save-failed") throw refusal(this.words.resultWaiting);
  }

  // ---- passages ------------------------------------------------------------------

  passages(view = this.view()) {
    const listed = view?.pages?.review?.passages;
    return Array.isArray(listed) ? listed : [];
  }

  // The selection [from, to) of the selected page's reading as a passage.
  async addPassage(entry, from, to) {
    const words = this.words;
    if (!entry) throw refusal(words.selectFirst);
    const buffer = this.buffer(entry.pageVersionId);
    if (!buffer.base && !buffer.dirty) throw refusal(words.selectFirst);
    const range = passageRange(buffer.text, from, to);
    if (range.refused) throw refusal(words[range.refused]);
    const text = buffer.text;
    await this.flush();
    if (buffer.text !== text || !buffer.base) throw refusal(words.readingChanged);
    const passages = this.passages();
    if (passages.length >= MAX_PASSAGES) throw refusal(words.tooManyPassages);
    const order = this.entries().map((page) => page.pageVersionId);
    const next = withPassage(passages, { pageVersionId: entry.pageVersionId, readingVersionId: buffer.base, start: range.start, end: range.end }, order);
    if (!next) return;
    await this.saveReview({ passages: next });
  }

  movePassage(index, to) {
    const passages = this.passages();
    const next = moved(passages, index, to);
    if (next === passages) return Promise.resolve();
    return this.saveReview({ passages: next });
  }

  removePassage(index) {
    return this.saveReview({ passages: this.passages().filter((_, i) => i !== index) });
  }

  // The text of a chosen passage, when its reading is the one in the buffer.
  passageShown(passage) {
    const buffer = this.buffers.get(`${this.notebookId()}:${passage.pageVersionId}`);
    if (!buffer || buffer.base !== passage.readingVersionId) return null;
    return passageText(buffer.text, passage);
  }

  // The passages the mathematics is read from: the chosen ones, else the whole
  // reading of the selected page.
  async chosenPassages(entry) {
    const words = this.words;
    const before = entry ? this.buffer(entry.pageVersionId).text : null;
    await this.flush();
    const passages = this.passages();
    if (passages.length) return passages;
    if (!entry) throw refusal(words.openReading);
    const buffer = this.buffer(entry.pageVersionId);
    const text = before;
    if (!buffer.base) throw refusal(entry.readingId ? words.latestChanged : words.extractFirst);
    if (!text.trim()) throw refusal(words.extractFirst);
    const latest = this.view()?.pages?.entries?.find((page) => page.pageVersionId === entry.pageVersionId);
    if ((latest?.readingId ?? null) !== buffer.base || buffer.text !== text) throw refusal(words.latestChanged);
    return [{ pageVersionId: entry.pageVersionId, readingVersionId: buffer.base, start: 0, end: [...text].length }];
  }

  async useMathematics(entry) {
    const passages = await this.chosenPassages(entry);
    const view = this.view();
    await this.deps.notebooks.mutate("prepare_math_items", { passages, baseDocumentId: view?.mathDocument?.document?.id ?? null });
    await this.saveReview({ interpretationMode: "mathematics" });
  }
}
