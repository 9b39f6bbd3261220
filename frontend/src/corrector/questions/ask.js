// Questions in the learner's own words: the record a question about a page
// or one of its lines sends, the questions kept for each page, what the
// learner reads when a question is not answered, and dictating a question.
// Everything here but `askLesson` and `hear` (which call the service) is pure.
import { lineNotes, lineStatus, numberLines, shownExercises } from "../pages/marking.js";
import { inNotation } from "../words/parts.js";
import { readJson, writeJson } from "../common/storage.js";

// The longest question, in characters.
export const QUESTION_LIMIT = 600;
// How many answered questions a page keeps.
export const PAGE_QUESTIONS_KEPT = 20;

// The question as it is sent: trimmed, at most QUESTION_LIMIT characters.
export function questionText(text) {
  return Array.from(String(text ?? "").trim()).slice(0, QUESTION_LIMIT).join("");
}

// What the learner reads for a refusal word of the service (or of a call
// that failed, which counts as "offline").
export function refusalText(refused, words) {
  const r = words.refusals;
  if (refused === "size") return r.size(QUESTION_LIMIT);
  return ["closed", "offline", "unconfigured", "unchecked", "refused", "limit"].includes(refused) ? r[refused] : r.other;
}

// The service's answer as the box reads it: {ok: true, resposta, pedido} or
// {ok: false, refused}. An answer without text counts as a refusal of the
// service.
export function readAnswer(answer) {
  if (answer?.ok === true && typeof answer.resposta === "string" && answer.resposta.trim()) {
    return { ok: true, resposta: answer.resposta, pedido: Number.isInteger(answer.request) ? answer.request : null };
  }
  if (answer?.ok === false && typeof answer.refused === "string") return { ok: false, refused: answer.refused };
  return { ok: false, refused: "service" };
}

// Whether an online service is set up for this application at all (a failed
// `account_status` counts as none).
async function serviceSetUp(invoke) {
  try {
    return (await invoke("account_status", {}))?.service === true;
  } catch {
    return false;
  }
}

// Sends one question with its context; a call that fails is "offline". An
// unanswered question when no online service is set up at all is
// "unconfigured": no network would answer it.
export async function askLesson(invoke, contexto, lugar) {
  let answer;
  try {
    answer = readAnswer(await invoke("account_lesson_ask", { contexto, lugar }));
  } catch {
    answer = { ok: false, refused: "offline" };
  }
  if (answer.refused === "offline" && !(await serviceSetUp(invoke))) return { ok: false, refused: "unconfigured" };
  return answer;
}

// ---- questions about a page ------------------------------------------------------

export const pagePlace = (notebookId) => `pagina:${notebookId}`;
export const pageQuestionsKey = (notebookId) => `lumaro-page-questions-${notebookId}`;

const keptEntry = (entry) =>
  entry &&
  typeof entry === "object" &&
  typeof entry.pergunta === "string" &&
  typeof entry.resposta === "string" &&
  (entry.linha === null || Number.isInteger(entry.linha));

// The page's answered questions, oldest first; anything unreadable is left out.
export function readPageQuestions(notebookId, storage = globalThis.localStorage) {
  const kept = readJson(pageQuestionsKey(notebookId), storage);
  return Array.isArray(kept) ? kept.filter(keptEntry) : [];
}

// Keeps one more answered question: the list holds the last PAGE_QUESTIONS_KEPT.
export function keepPageQuestion(notebookId, entry, storage = globalThis.localStorage) {
  const list = [...readPageQuestions(notebookId, storage), entry].slice(-PAGE_QUESTIONS_KEPT);
  writeJson(pageQuestionsKey(notebookId), list, storage);
  return list;
}

// The entry kept for an answered question.
export function pageEntry(line, pergunta, answer, now = new Date()) {
  return { linha: line, pergunta, resposta: answer.resposta, quando: now.toISOString(), pedido: answer.pedido ?? null };
}

const MARKS = { given: "dada", right: "certa", wrong: "errada", carried: "vem", open: "nao-lida" };

// A line's status as the record names it.
export const lineMark = (status) => MARKS[status] ?? "nao-lida";

// A note as plain text: words as they are, mathematics as its LaTeX.
export function plainNote(note) {
  if (Array.isArray(note)) return note.map((part) => (part?.math !== undefined ? String(part.math) : String(part?.text ?? ""))).join("");
  return typeof note === "string" ? note : "";
}

// The fact of a line's slip as the page shows it, its details in the page's
// notation row, or null.
export function slipFactOf(slips, notation = null) {
  return (mark) => {
    const kind = mark?.slip?.kind;
    if (!kind || !Object.prototype.hasOwnProperty.call(slips, kind)) return null;
    try {
      return inNotation(notation, () => slips[kind].fact?.(mark.slip.values ?? {})) ?? null;
    } catch {
      return null;
    }
  };
}

// The learner's lines sent with a question: those of one exercise, or of
// every exercise when `exerciseAt` is null, each with its mark and its note
// as the page writes it (the values in it in the page's notation row
// `notation`).
export function pageWork(marking, exerciseAt, pageWords, slipFact = () => null, notation = null) {
  const numbers = numberLines(marking);
  const chosen = shownExercises(marking).filter(({ index }) => exerciseAt === null || index === exerciseAt);
  return chosen.flatMap(({ exercise, index }) => {
    const notes = lineNotes(exercise, numbers[index] ?? [], pageWords, slipFact, notation);
    return exercise.lines.map((line, at) => ({ linha: String(line?.text ?? ""), marca: lineMark(lineStatus(line?.mark)), diz: plainNote(notes[at]) }));
  });
}

// The number the page shows for a line, or null.
export function lineNumber(marking, exerciseAt, lineAt) {
  if (!Number.isInteger(exerciseAt) || !Number.isInteger(lineAt)) return null;
  return numberLines(marking)[exerciseAt]?.[lineAt] ?? null;
}

// The context of a question about the page (`exerciseAt` and `lineAt` null)
// or about one of its lines, in the form of a lesson question: no path, the
// lesson "page" without text, the page or line as its subject, the lines of
// the exercise asked about, and the page's earlier questions.
export function pageQuestionRecord({ marking, exerciseAt = null, lineAt = null, question, earlier = [], pageWords, slipFact, notation = null }) {
  const about = Number.isInteger(exerciseAt) && Number.isInteger(lineAt);
  return {
    caminho: { curso: "", caminho: "", livro: "", antes: [] },
    licao: { id: "page", titulo: "", texto: "" },
    sobre: { tipo: "pagina", numero: null, linha: about ? lineNumber(marking, exerciseAt, lineAt) : null, feito: null },
    trabalho: pageWork(marking, about ? exerciseAt : null, pageWords, slipFact, notation),
    ajudas: { pistas: 0, de: 0, passos_dados: 0, resolucao_aberta: false, resolvido: false },
    conversa: earlier.map((entry) => ({ linha: entry.linha ?? null, pergunta: entry.pergunta, resposta: entry.resposta })),
    pergunta: questionText(question),
  };
}

// ---- dictation ------------------------------------------------------------------

// Whether this page can record one utterance.
export function canRecord(env = globalThis) {
  return typeof env?.MediaRecorder === "function" && typeof env?.navigator?.mediaDevices?.getUserMedia === "function";
}

// Bytes as standard base64.
export function base64Of(bytes) {
  let text = "";
  const step = 0x8000;
  for (let at = 0; at < bytes.length; at += step) text += String.fromCharCode(...bytes.subarray(at, at + step));
  return btoa(text);
}

// What the service heard: {said} with the words, {nothing} when it heard
// none, or {refused}.
export function readHeard(answer) {
  if (answer?.ok === true) {
    const said = typeof answer.said === "string" ? answer.said.trim() : "";
    return said ? { said } : { nothing: true };
  }
  if (answer?.refused === "unheard") return { nothing: true };
  return { refused: typeof answer?.refused === "string" ? answer.refused : "other" };
}

// Sends a recording to be heard; a call that fails is "offline".
export async function hear(invoke, blob) {
  try {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    return readHeard(await invoke("account_heard", { audio: base64Of(bytes), kind: blob.type || "audio/webm" }));
  } catch {
    return { refused: "offline" };
  }
}
