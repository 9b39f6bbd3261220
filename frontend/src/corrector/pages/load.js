// Loading a page: its marking, or, for a photograph, its reading and then its
// marking. Every load takes a number and reports only while it is the newest,
// so a page opened twice quickly shows the second load's result alone.

// Why a photograph was not read, from an attempt's error code (or a canceled
// attempt).
const REASONS = {
  image_recognition_unavailable: "key",
  invalid_credentials: "key",
  unauthorized: "key",
  provider_auth: "key",
  provider_authentication: "key",
  provider_access: "key",
  page_unreadable: "refused",
  image_request_limit: "refused",
  response_limit: "refused",
  reading_signed_out: "signedOut",
  reading_outdated: "outdated",
};

export function unreadReason(code, canceled = false) {
  if (canceled) return "never";
  return typeof code === "string" && Object.prototype.hasOwnProperty.call(REASONS, code) ? REASONS[code] : "network";
}

const attemptReason = (attempt) => unreadReason(attempt?.error?.code, attempt?.status === "canceled");
const unfinished = (attempt) => attempt?.status === "queued" || attempt?.status === "pending";
const readable = (attempt) => attempt?.status === "complete" || attempt?.status === "empty";

export const POLL_MS = 400;
export const REVEAL_MS = 180;

// client: { invoke(name, args), command(name, notebookId, payload) (a
// notebook command in its envelope, retried once on a revision conflict),
// wait(ms), records(notebookId) ({practice, lesson} for mark_page) }.
// show(state): the screen's state, called only for the newest load.
export function createPageLoader(client, show) {
  let number = 0;

  async function load(notebookId, { mode = "if-never", justPhotographed = false } = {}) {
    number += 1;
    const mine = number;
    const live = () => mine === number;
    const report = (state) => {
      if (live()) show(state);
      return live();
    };
    const readMarking = (args) => client.invoke("read_page_marking", args).then((answer) => answer ?? null, () => null);

    let view = null;
    try {
      view = await client.invoke("open_notebook", { notebookId });
    } catch {
      view = null;
    }
    if (!live()) return;
    const entry = view?.pages?.entries?.[0] ?? null;
    const pageVersionId = entry?.pageVersionId ?? null;
    if (!pageVersionId) {
      const marking = await readMarking({ notebookId });
      report(marking ? { state: "marked", marking } : { state: "missing" });
      return;
    }
    const photo = { pageVersionId, preview: entry.preview ?? null, retainedBytes: view?.pages?.retainedBytes ?? null, updatedAt: view?.notebook?.updatedAt ?? null };

    let existing = null;
    if (mode === "if-never" && !justPhotographed) {
      existing = await readMarking({ notebookId, pageVersionId });
      if (!live()) return;
      if (existing) {
        report({ state: "marked", marking: existing, photo });
        return;
      }
    }

    const listAttempts = async (last) => {
      try {
        const answer = await client.invoke("list_page_extractions", { notebookId, pageVersionId });
        return Array.isArray(answer?.attempts) ? answer.attempts[0] ?? null : null;
      } catch {
        return last;
      }
    };

    let attempt = await listAttempts(null);
    if (!live()) return;
    if (mode === "always" || (justPhotographed && !attempt)) {
      if (!report({ state: "reading", phase: "reading", attempt: null, photo })) return;
      try {
        await client.command("extract_pages", notebookId, { pageVersionIds: [pageVersionId] });
      } catch (error) {
        report({ state: "unread", reason: unreadReason(error?.code), until: error?.until ?? null, photo });
        return;
      }
      if (!live()) return;
      attempt = await listAttempts(attempt);
      if (!live()) return;
    }
    if (!attempt) {
      report({ state: "unread", reason: "never", until: null, photo });
      return;
    }
    while (unfinished(attempt)) {
      if (!report({ state: "reading", phase: "reading", attempt, photo })) return;
      await client.wait(POLL_MS);
      if (!live()) return;
      attempt = await listAttempts(attempt);
      if (!live()) return;
    }
    if (!readable(attempt)) {
      if (mode === "if-never" && existing) report({ state: "marked", marking: existing, photo });
      else report({ state: "unread", reason: attemptReason(attempt), until: attempt?.error?.until ?? null, photo });
      return;
    }
    if (!report({ state: "reading", phase: "marking", attempt, photo })) return;
    const records = client.records ? client.records(notebookId) : {};
    let marking;
    try {
      marking = await client.command("mark_page", notebookId, { pageVersionId, extractionId: attempt.id, ...records });
    } catch {
      report({ state: "unread", reason: "network", until: null, photo });
      return;
    }
    if (!live()) return;
    client.marked?.();
    report({ state: "showing", marking, photo, shown: 0 });
  }

  return {
    load,
    // Leaves any load in flight behind.
    drop() {
      number += 1;
    },
  };
}
