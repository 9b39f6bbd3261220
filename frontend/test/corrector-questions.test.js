// Questions about a page: the record a question about the page or one line
// sends, the answered questions a page keeps, the words of every refusal in
// both languages, and what comes back from asking and dictating.
import { describe, expect, it } from "vitest";

import {
  askLesson,
  base64Of,
  canRecord,
  hear,
  keepPageQuestion,
  pageEntry,
  pageQuestionRecord,
  pageQuestionsKey,
  plainNote,
  questionText,
  readAnswer,
  readHeard,
  readPageQuestions,
  refusalText,
} from "../src/corrector/questions/ask.js";
import { notationFor } from "../src/frame/notation.js";
import { lineNotes } from "../src/corrector/pages/marking.js";
import enScreens from "../src/corrector/words/screens-en.js";
import ptScreens from "../src/corrector/words/screens-pt-BR.js";
import enQuestions from "../src/corrector/words/questions-en.js";
import ptQuestions from "../src/corrector/words/questions-pt-BR.js";

function memoryStorage(initial = {}) {
  const held = new Map(Object.entries(initial));
  return {
    getItem: (key) => (held.has(key) ? held.get(key) : null),
    setItem: (key, value) => held.set(key, String(value)),
    removeItem: (key) => held.delete(key),
    held,
  };
}

const given = { verdict: "given" };
const right = { verdict: "equivalent" };
const wrong = { verdict: "wrong", slip: { kind: "sign_flip", values: {} } };
const carried = { verdict: "equivalent", carried: true };
const open = { verdict: "unjudged" };

// Two exercises: the second holds a given line, a wrong one, one carried from
// it and one that could not be checked.
const marking = {
  verdict: { code: "faults", exercise: 1, line: 1 },
  exercises: [
    { label: "a)", lines: [{ text: "x=1", mark: given }] },
    { label: "", lines: [] },
    {
      label: "b)",
      lines: [
        { text: "2x+3=7", mark: given },
        { text: "2x=10", mark: wrong },
        { text: "x=5", mark: carried },
        { text: "x=(5", mark: open },
      ],
    },
  ],
};

describe("the record of a question about the page", () => {
  const slipFact = (mark) => (mark?.slip?.kind === "sign_flip" ? [{ text: "Passaste " }, { math: "3" }, { text: " sem trocar o sinal." }] : null);
  const earlier = [{ linha: 2, pergunta: "Porquê?", resposta: "Porque sim.", quando: "2026-12-19T10:00:00.000Z", pedido: 3 }];

  it("about one line: that exercise's lines with their marks and notes, the line's number, the earlier questions", () => {
    const record = pageQuestionRecord({ marking, exerciseAt: 2, lineAt: 1, question: "  Onde errei?  ", earlier, pageWords: ptScreens.pageWords, slipFact });
    expect(record.caminho).toEqual({ curso: "", caminho: "", livro: "", antes: [] });
    expect(record.licao).toEqual({ id: "page", titulo: "", texto: "" });
    // The page numbers its lines across exercises: the second line of b) is the page's line 3.
    expect(record.sobre).toEqual({ tipo: "pagina", numero: null, linha: 3, feito: null });
    expect(record.trabalho.map(({ linha, marca }) => [linha, marca])).toEqual([
      ["2x+3=7", "dada"],
      ["2x=10", "errada"],
      ["x=5", "vem"],
      ["x=(5", "nao-lida"],
    ]);
    // Notes as plain text: mathematics as its LaTeX.
    expect(record.trabalho[1].diz).toBe("Passaste 3 sem trocar o sinal.");
    expect(record.trabalho[0].diz).toBe("");
    expect(record.trabalho[3].diz).toBe(ptScreens.pageWords.notes.unclosed);
    expect(record.trabalho.every((line) => typeof line.diz === "string")).toBe(true);
    expect(record.conversa).toEqual([{ linha: 2, pergunta: "Porquê?", resposta: "Porque sim." }]);
    expect(record.pergunta).toBe("Onde errei?");
  });

  it("about the whole page: every exercise, no line, and English notes in English", () => {
    const record = pageQuestionRecord({ marking, question: "E agora?", pageWords: enScreens.pageWords, slipFact: () => null });
    expect(record.sobre.linha).toBeNull();
    expect(record.trabalho.map((line) => line.linha)).toEqual(["x=1", "2x+3=7", "2x=10", "x=5", "x=(5"]);
    expect(record.trabalho[4].diz).toBe(enScreens.pageWords.notes.unclosed);
    expect(record.conversa).toEqual([]);
  });

  it("sends each line's note as the page writes it, its values in the page's notation", () => {
    const put = { text: "2 · 2,5 = 5", mark: { verdict: "unjudged", code: "value_put_in", putIn: [{ symbol: "x", value: "2.5" }] } };
    const page = { verdict: { code: "open" }, exercises: [{ label: "", lines: [{ text: "2x = 5", mark: given }, put] }] };
    const exercise = page.exercises[0];
    for (const [pageWords, key, shown] of [
      [ptScreens.pageWords, "pt", "x = 2,5"],
      [enScreens.pageWords, "en", "x = 2.5"],
    ]) {
      const row = notationFor(key);
      const record = pageQuestionRecord({ marking: page, question: "?", pageWords, slipFact: () => null, notation: row });
      expect(record.trabalho[1].diz).toBe(plainNote(lineNotes(exercise, [1, 2], pageWords, () => null, row)[1]));
      expect(record.trabalho[1].diz).toContain(shown);
    }
  });

  it("cuts a question to 600 characters after trimming", () => {
    expect(questionText(`  ${"é".repeat(700)}  `)).toBe("é".repeat(600));
    expect(questionText("   ")).toBe("");
    expect(questionText(null)).toBe("");
    expect(plainNote(null)).toBe("");
  });
});

describe("the questions a page keeps", () => {
  it("keeps the last 20, oldest first, under the page's own key", () => {
    const storage = memoryStorage();
    for (let i = 1; i <= 23; i += 1) keepPageQuestion("n1", { linha: null, pergunta: `p${i}`, resposta: `r${i}`, quando: "t", pedido: i }, storage);
    const kept = readPageQuestions("n1", storage);
    expect(kept).toHaveLength(20);
    expect(kept[0].pergunta).toBe("p4");
    expect(kept.at(-1).pergunta).toBe("p23");
    expect(JSON.parse(storage.held.get("lumaro-page-questions-n1"))).toEqual(kept);
    expect(readPageQuestions("n2", storage)).toEqual([]);
  });

  it("reads what it can of a damaged list and nothing of a refusing storage", () => {
    const storage = memoryStorage({
      [pageQuestionsKey("n1")]: JSON.stringify([{ linha: 2, pergunta: "a", resposta: "b" }, { pergunta: 3 }, null, { linha: "x", pergunta: "a", resposta: "b" }]),
      [pageQuestionsKey("n2")]: "{not json",
    });
    expect(readPageQuestions("n1", storage)).toEqual([{ linha: 2, pergunta: "a", resposta: "b" }]);
    expect(readPageQuestions("n2", storage)).toEqual([]);
    const refusing = { getItem: () => { throw new Error("no"); }, setItem: () => { throw new Error("no"); }, removeItem: () => {} };
    expect(readPageQuestions("n1", refusing)).toEqual([]);
    expect(() => keepPageQuestion("n1", { linha: null, pergunta: "a", resposta: "b" }, refusing)).not.toThrow();
  });

  it("an entry names the line, the question, the answer, when and the request", () => {
    const at = new Date("2026-12-19T15:00:00.000Z");
    expect(pageEntry(3, "Porquê?", { ok: true, resposta: "Porque…", pedido: 41 }, at)).toEqual({
      linha: 3,
      pergunta: "Porquê?",
      resposta: "Porque…",
      quando: "2026-12-19T15:00:00.000Z",
      pedido: 41,
    });
  });
});

describe("answers and refusals", () => {
  it.each([
    ["closed", "As perguntas com as tuas palavras não estão abertas agora. As de cima respondem já."],
    ["offline", "Sem ligação. A pergunta fica escrita; envia-a quando houver rede."],
    ["unconfigured", "Não há nenhum serviço de explicações configurado neste computador, por isso aqui as perguntas não têm resposta. A pergunta fica escrita."],
    ["unchecked", "Esta resposta tinha uma conta errada, e não ta mostro. Diz a pergunta de outra maneira, ou abre a resolução."],
    ["refused", "Não consigo responder a isto aqui. Pergunta sobre a lição ou o exercício."],
    ["size", "A pergunta pode ter até 600 caracteres."],
    ["limit", "Já se fizeram muitas perguntas hoje a partir desta rede. Voltam amanhã."],
    ["service", "A Lumaro não conseguiu responder agora. Tenta outra vez daqui a pouco."],
    ["signed_out", "A Lumaro não conseguiu responder agora. Tenta outra vez daqui a pouco."],
    ["toString", "A Lumaro não conseguiu responder agora. Tenta outra vez daqui a pouco."],
    [undefined, "A Lumaro não conseguiu responder agora. Tenta outra vez daqui a pouco."],
  ])("refused %s reads as its sentence", (refused, text) => {
    expect(refusalText(refused, ptQuestions.questionWords)).toBe(text);
    expect(refusalText(refused, enQuestions.questionWords)).toMatch(/^[A-Z].*\.$/);
  });

  it("both tables hold the same words", () => {
    const keys = (table) => Object.keys(table).sort();
    expect(keys(enQuestions.questionWords)).toEqual(keys(ptQuestions.questionWords));
    expect(keys(enQuestions.questionWords.refusals)).toEqual(keys(ptQuestions.questionWords.refusals));
    expect(enQuestions.questionWords.refusals.size(600)).toBe("A question can be up to 600 characters long.");
  });

  it("reads the service's answer, and a failed call as offline", async () => {
    expect(readAnswer({ ok: true, resposta: "Sim.", request: 12 })).toEqual({ ok: true, resposta: "Sim.", pedido: 12 });
    expect(readAnswer({ ok: true, resposta: "Sim.", request: 1.5 })).toEqual({ ok: true, resposta: "Sim.", pedido: null });
    expect(readAnswer({ ok: true, resposta: "  " })).toEqual({ ok: false, refused: "service" });
    expect(readAnswer({ ok: false, refused: "limit", until: 9 })).toEqual({ ok: false, refused: "limit" });
    expect(readAnswer(null)).toEqual({ ok: false, refused: "service" });
    const sent = [];
    const answered = await askLesson(async (name, args) => (sent.push([name, args]), { ok: true, resposta: "R", request: 5 }), { pergunta: "P" }, "pagina:n1");
    expect(answered).toEqual({ ok: true, resposta: "R", pedido: 5 });
    expect(sent).toEqual([["account_lesson_ask", { contexto: { pergunta: "P" }, lugar: "pagina:n1" }]]);
    // A failed call is offline while an online service is set up; with none
    // set up at all (or none known), the question cannot be answered here.
    const withService = async (name) => (name === "account_status" ? { service: true } : Promise.reject({ code: "storage_unavailable" }));
    expect(await askLesson(withService, {}, "pagina:n1")).toEqual({ ok: false, refused: "offline" });
    const offlineAnswer = async (name) => (name === "account_status" ? { service: false } : { ok: false, refused: "offline" });
    expect(await askLesson(offlineAnswer, {}, "pagina:n1")).toEqual({ ok: false, refused: "unconfigured" });
    expect(await askLesson(async () => Promise.reject({ code: "storage_unavailable" }), {}, "pagina:n1")).toEqual({ ok: false, refused: "unconfigured" });
  });
});

describe("dictation", () => {
  it("is offered only where the page can record", () => {
    const media = { getUserMedia: () => {} };
    expect(canRecord({ MediaRecorder: function MediaRecorder() {}, navigator: { mediaDevices: media } })).toBe(true);
    expect(canRecord({ navigator: { mediaDevices: media } })).toBe(false);
    expect(canRecord({ MediaRecorder: function MediaRecorder() {}, navigator: {} })).toBe(false);
    expect(canRecord(undefined)).toBe(false);
  });

  it("sends the recording as base64 with its type and reads the words heard", async () => {
    expect(base64Of(new Uint8Array([104, 101, 108, 108, 111, 0, 1]))).toBe("aGVsbG8AAQ==");
    const big = new Uint8Array(100000).fill(7);
    expect(atob(base64Of(big)).length).toBe(100000);
    const sent = [];
    const blob = new Blob([new Uint8Array([104, 105])], { type: "audio/ogg" });
    expect(await hear(async (name, args) => (sent.push([name, args]), { ok: true, said: " dois x " }), blob)).toEqual({ said: "dois x" });
    expect(sent).toEqual([["account_heard", { audio: "aGk=", kind: "audio/ogg" }]]);
    expect(await hear(async () => Promise.reject(new Error("x")), blob)).toEqual({ refused: "offline" });
    expect(readHeard({ ok: true, said: "" })).toEqual({ nothing: true });
    expect(readHeard({ ok: false, refused: "unheard" })).toEqual({ nothing: true });
    expect(readHeard({ ok: false, refused: "signed_out" })).toEqual({ refused: "signed_out" });
  });
});
