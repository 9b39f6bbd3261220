// A photographed notebook page read into the lines of a sheet (a book's
// exercise sheet, a lesson's exercise card): the picture is prepared and
// imported as a page, read by the page reader, and its lines chosen the way a
// photographed page's are; the page made only to read it is then removed, so
// the learner's pages do not fill with the sheets' photographs.
import { POLL_MS, unreadReason } from "./load.js";
import { importImage, prepareImage } from "./photo.js";

// A reading that is still on its way after this many polls is given up.
export const MOST_POLLS = 600;

const unfinished = (attempt) => attempt?.status === "queued" || attempt?.status === "pending";

const fail = (code) => Object.assign(new Error(code), { code });

// What a sheet says when a photograph could not be read: the reader is not
// set up here ("missing"), the reader refused the picture ("refused"), the
// picture could not be opened ("unopenable"), or anything else ("failed").
export function photoTrouble(code) {
  if (code === "image_invalid" || code === "image_limit") return "unopenable";
  const reason = unreadReason(code);
  if (reason === "key") return "missing";
  if (reason === "refused") return "refused";
  return "failed";
}

// The lines the reader found on the page, in page order, in the one spelling
// of written mathematics.
export function chosenTexts(chosen) {
  const exercises = Array.isArray(chosen?.exercises) ? chosen.exercises : [];
  return exercises.flatMap((exercise) => (Array.isArray(exercise?.lines) ? exercise.lines : [])).map((line) => String(line?.text ?? "").trim()).filter(Boolean);
}

const spelled = (text) =>
  String(text ?? "")
    .replace(/[−–]/g, "-")
    .replace(/[×·]/g, "*")
    .replace(/\s+/g, "");

// The read lines worth adding to a sheet: a line the sheet already holds (the
// given line copied at the top of the page, or lines kept before) is left out,
// and so is a line read twice.
export function freshLines(read, onSheet) {
  const seen = new Set(onSheet.map(spelled));
  const out = [];
  for (const line of read) {
    const key = spelled(line);
    if (!key || seen.has(key)) continue;
    seen.add(key);
    out.push(line);
  }
  return out;
}

// Reads the photograph `file` into lines. client: { invoke(name, args),
// command(name, notebookId, payload), uuid(), notation, wait(ms) }.
// `progress(share)` follows the whole of it; throws an error with the code
// of what failed.
export async function readPhotoLines(client, file, { origin = "upload", progress = () => {}, prepare = prepareImage } = {}) {
  const image = await prepare(file);
  // The page's notebook as soon as it is made, so that a failed import is
  // removed too.
  let notebookId = null;
  try {
    await importImage(client, image, { origin, progress: (share) => progress(share * 0.6), noted: (record) => (notebookId = record.notebookId) });
    const view = await client.invoke("open_notebook", { notebookId });
    const pageVersionId = view?.pages?.entries?.[0]?.pageVersionId;
    if (!pageVersionId) throw fail("page_missing");
    await client.command("extract_pages", notebookId, { pageVersionIds: [pageVersionId] });
    progress(0.7);
    let attempt = null;
    for (let poll = 0; poll < MOST_POLLS; poll += 1) {
      const listed = await client.invoke("list_page_extractions", { notebookId, pageVersionId });
      attempt = Array.isArray(listed?.attempts) ? listed.attempts[0] ?? null : null;
      if (attempt && !unfinished(attempt)) break;
      await client.wait(POLL_MS);
    }
    if (!attempt || unfinished(attempt)) throw fail("network_error");
    if (attempt.status === "empty") return [];
    if (attempt.status !== "complete") throw fail(attempt.error?.code ?? "page_unreadable");
    progress(0.85);
    const reading = await client.invoke("list_page_extractions", { notebookId, pageVersionId, extractionId: attempt.id });
    const chosen = await client.invoke("choose_lines", { reading: { text: String(reading?.text ?? ""), lines: Array.isArray(reading?.lines) ? reading.lines : [] } });
    progress(1);
    return chosenTexts(chosen);
  } finally {
    if (notebookId) await client.invoke("delete_page", { notebookId }).catch(() => {});
  }
}
