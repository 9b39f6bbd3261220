// How a page marking reads on the page screen: titles, numbers, strip, counts
// and line notes, in both languages; and the loading of a page, with its
// reading of a photograph, driven by a fake client.
import { describe, expect, it } from "vitest";

import { canKeep, correctable, correctionCommand, previewLines } from "../src/corrector/pages/correct.js";
import { createPageLoader, unreadReason } from "../src/corrector/pages/load.js";
import { notebookCommand } from "../src/corrector/common/shared.js";
import { notationFor } from "../src/frame/notation.js";
import {
  drawnText,
  exerciseNames,
  headCount,
  lineNotes,
  lineStatus,
  numberLines,
  pageHeading,
  putInDescription,
  readingShown,
  readingTag,
  stripCount,
  stripMarks,
} from "../src/corrector/pages/marking.js";
import ptScreens from "../src/corrector/words/screens-pt-BR.js";
import enScreens from "../src/corrector/words/screens-en.js";

const pt = ptScreens.pageWords;
const en = enScreens.pageWords;
const listed = (items) => (items.length <= 1 ? items.join("") : `${items.slice(0, -1).join(", ")} e ${items[items.length - 1]}`);

const given = { verdict: "given" };
const right = { verdict: "equivalent" };
const wrong = { verdict: "wrong" };
const open = { verdict: "unjudged" };
const carried = { verdict: "equivalent", carried: true };
const line = (text, mark, extra = {}) => ({ text, mark, ...extra });
const marking = (verdict, exercises) => ({ verdict, exercises });
const one = (...lines) => [{ label: "", lines }];

describe("line status and numbers", () => {
  it.each([
    [wrong, "wrong"],
    [open, "open"],
    [given, "given"],
    [{ verdict: "equivalent", proof: { confirms: false } }, "given"],
    [{ verdict: "equivalent", proof: { confirms: true } }, "right"],
    [carried, "carried"],
    [{ verdict: "wrong", carried: true }, "wrong"],
    [right, "right"],
    [undefined, "open"],
  ])("%j is %s", (mark, status) => expect(lineStatus(mark)).toBe(status));

  it("two drawn lines of one row take one number, and the next typed line the following one, across exercises", () => {
    const m = marking({ code: "clean", exercise: 0 }, [
      { label: "1.", lines: [line("y = 2x", given), line("A = (1, 2)", right, { kind: "drawn", row: 1 }), line("B = (0, 0)", right, { kind: "drawn", row: 1 })] },
      { label: "2)", lines: [line("x = 1", right, { kind: "drawn", row: 2 }), line("x + 1 = 2", right, { row: 3 })] },
    ]);
    expect(numberLines(m)).toEqual([
      [1, 2, 2],
      [3, 4],
    ]);
  });

  it("names exercises by their labels, or Início and positions when none has one", () => {
    expect(exerciseNames({ exercises: [{ label: "a)" }, { label: "(b)" }, { label: "3." }] }, pt)).toEqual(["a", "(b)", "3"]);
    expect(exerciseNames({ exercises: [{ label: "" }, {}, { label: " " }] }, pt)).toEqual(["Início", "2", "3"]);
  });
});

// A line in doubt is drawn as the reading that decided its mark: as written
// where the mark names it with its signs set apart, as the signs where it
// names them, and with its ± where the two readings were marked alike.
describe("a line in doubt as it is drawn", () => {
  it.each([
    ["x=4+-1", "x=4+ -1", "x=4+-1"],
    ["x=35°+-5°", "x=35°+ -5°", "x=35°+-5°"],
    ["x=30%+-10%", "x=30%+ -10%", "x=30%+-10%"],
    ["x=3+-√5", "((x) − (3+√5))·((x) − (3−√5)) = 0", "x=3±√5"],
    ["x=3+-√5", "x=3±√5", "x=3±√5"],
    ["x=(7+-√9)/2", undefined, "x=(7±√9)/2"],
    ["3!=5", "3≠5", "3≠5"],
    ["4!=24", undefined, "4!=24"],
    ["x != 2", "x ≠ 2", "x ≠ 2"],
  ])("%s read as %s is drawn %s", (text, reading, drawn) => {
    expect(drawnText({ text, mark: { verdict: "ok", reading } })).toBe(drawn);
  });

  it("says nothing more of a line judged as written", () => {
    expect(readingShown({ text: "x=4+-1", mark: { verdict: "ok", reading: "x=4+ -1" } }, notationFor("pt"))).toBeNull();
  });
});

describe("the page heading", () => {
  const faults = marking({ code: "faults", exercise: 0, line: 1, unchecked: 2 }, one(line("2x = 4", given), line("x = 3", wrong), line("x = 5", wrong), line("?", open)));
  it.each([
    ["fault_returned", marking({ code: "fault_returned", exercise: 0, line: 1 }, one(line("a", given), line("b", wrong))), "O erro ficou na linha 2.", false],
    ["faults, several", faults, "Há erros nas linhas 2 e 3.", false],
    ["faults, one", marking({ code: "faults", exercise: 0, line: 1 }, one(line("a", given), line("b", wrong))), "Há erros na linha 2.", false],
    ["fault_last on a line", marking({ code: "fault_last", exercise: 0, line: 2 }, one(line("a", given), line("b", right), line("c", wrong))), "O erro está na linha 3.", false],
    [
      "fault_carried at a drawn point",
      marking({ code: "fault_carried", exercise: 0, line: 1 }, one(line("y=x", given), line("A = (1, 3)", wrong, { kind: "drawn", name: "A", row: 1 }))),
      "O erro está no ponto A.",
      false,
    ],
    [
      "fault_last at an unnamed straight line",
      marking({ code: "fault_last", exercise: 0, line: 1 }, one(line("y=x", given), line("y = 2x + 1", wrong, { kind: "drawn", row: 1 }))),
      "O erro está na reta.",
      false,
    ],
    ["fault_last at a curve", marking({ code: "fault_last", exercise: 0, line: 1 }, one(line("y=x^2", given), line("y = x^2 + 1", wrong, { kind: "drawn", row: 1 }))), "O erro está na curva.", false],
    ["empty", marking({ code: "empty", exercise: 0, line: null }, []), "Não encontrei linhas de matemática nesta fotografia.", false],
    ["clean", marking({ code: "clean", exercise: 0 }, one(line("a", given), line("b", right))), "Não encontrei erros.", true],
    ["answer_holds", marking({ code: "answer_holds", exercise: 0 }, one(line("a", given), line("b", right))), "A resposta resolve a equação.", true],
    ["result_holds", marking({ code: "result_holds", exercise: 0 }, one(line("a", given), line("b", right))), "O resultado está certo.", true],
    ["clean_in_part", marking({ code: "clean_in_part", exercise: 0 }, one(line("a", given), line("b", open))), "Não encontrei erros no que conferi.", true],
    ["none_checked", marking({ code: "none_checked", exercise: 0 }, one(line("a", given), line("b", open))), "Ainda não consigo conferir esta página.", false],
    ["one given line", marking({ code: "none_checked", exercise: 0 }, one(line("a", given))), "Só tenho a primeira linha.", false],
    [
      "labelled exercises",
      marking({ code: "fault_last", exercise: 1, line: 1 }, [
        { label: "1.", lines: [line("a", given)] },
        { label: "b)", lines: [line("c", given), line("d", wrong)] },
      ]),
      "No exercício b, o erro está na linha 3.",
      false,
    ],
    [
      "unlabelled exercises, the first",
      marking({ code: "clean", exercise: 0 }, [{ lines: [line("a", given)] }, { lines: [line("c", given)] }]),
      "No início da página, não encontrei erros.",
      true,
    ],
    [
      "unlabelled exercises, none checked in the first",
      marking({ code: "none_checked", exercise: 0 }, [{ lines: [line("a", given)] }, { lines: [line("c", given)] }]),
      "Ainda não consigo conferir o início da página.",
      false,
    ],
    [
      "every exercise a statement",
      marking({ code: "none_checked", exercise: 0 }, [
        { label: "1.", statement: { solvable: true }, lines: [line("a", given)] },
        { label: "2.", statement: { solvable: true }, lines: [line("b", given)] },
      ]),
      "Só há enunciados nesta página.",
      false,
    ],
  ])("%s: “%s”", (_, m, title, tick) => {
    const head = pageHeading(m, pt, listed);
    expect(head.title).toBe(title);
    expect(head.tick).toBe(tick);
  });

  it("counts unchecked lines quietly for faults only, and says the eyebrow by exercises, drawings or lines", () => {
    expect(pageHeading(faults, pt, listed).unchecked).toBe("2 linhas ficaram por conferir.");
    expect(pageHeading({ ...faults, verdict: { ...faults.verdict, unchecked: 1 } }, en, listed).unchecked).toBe("1 line was left unchecked.");
    expect(pageHeading({ ...faults, verdict: { code: "clean_in_part", unchecked: 2 } }, pt, listed).unchecked).toBeNull();
    expect(pageHeading(faults, pt, listed).eyebrow).toBe("A tua página · 4 linhas");
    const drawn = marking({ code: "clean", exercise: 0 }, one(line("y=x", given), line("A=(1,1)", right, { kind: "drawn", row: 1 })));
    expect(pageHeading(drawn, pt, listed).eyebrow).toBe("A tua página · 1 linha e um desenho");
    const two = marking({ code: "clean", exercise: 0 }, [{ lines: [line("a", given)] }, { lines: [] }, { lines: [line("b", given)] }]);
    expect(pageHeading(two, pt, listed).eyebrow).toBe("A tua página · 2 exercícios");
  });
});

describe("the status strip and the counts", () => {
  it("keeps one mark per counted line up to 24, and runs past that", () => {
    const short = ["given", "right", "right", "wrong"];
    expect(stripMarks(short)).toEqual([
      { status: "right", length: 1 },
      { status: "right", length: 1 },
      { status: "wrong", length: 1 },
    ]);
    const long = ["given", ...Array(20).fill("right"), "wrong", ...Array(4).fill("carried")];
    expect(stripMarks(long)).toEqual([
      { status: "right", length: 20 },
      { status: "wrong", length: 1 },
      { status: "carried", length: 4 },
    ]);
  });

  it.each([
    [["given", "right", "right", "wrong", "carried", "open"], "1 passo errado · 1 certo, mas vem do erro · 2 certos · 1 passo por conferir", "2 passos certos · 1 errado · 1 por conferir"],
    [["given", "right"], "1 passo certo", "1 passo certo"],
    [["wrong", "wrong", "carried", "carried"], "2 passos errados · 2 certos, mas vêm do erro", "2 passos errados"],
  ])("%j counts “%s” and heads “%s”", (statuses, strip, head) => {
    expect(stripCount(statuses, pt)).toBe(strip);
    expect(headCount(statuses, pt)).toBe(head);
  });

  it("counts in English too", () => {
    expect(stripCount(["right", "wrong", "wrong"], en)).toBe("2 wrong steps · 1 right");
  });
});

describe("the line notes", () => {
  const numbers = [1, 2, 3, 4, 5, 6];
  const notes = (...lines) => lineNotes({ lines }, numbers, pt);

  it.each([
    ["a right line compared with the problem", [line("a", given), line("b", { verdict: "equivalent", problem: true })], [null, "Diz o mesmo que o problema."]],
    ["a given line of a system", [line("x+y=1", { verdict: "given", system: true })], ["Equação do sistema."]],
    [
      "a line back on track",
      [line("a", given), line("b", wrong), line("c", { verdict: "equivalent", returns: 0 })],
      [null, "Esta linha não está certa.", "A linha 3 volta a valer o mesmo que a linha 1, e daí para baixo está certo."],
    ],
    [
      "the end of a carried run",
      [line("a", given), line("b", wrong), line("c", carried), line("d", carried)],
      [null, "Esta linha não está certa.", null, "Da linha 3 à linha 4 as contas estão certas, mas vêm do erro da linha 2."],
    ],
    [
      "an unchecked premise",
      [line("a", given), line("b", { verdict: "unjudged", code: "premise_unchecked", differsFrom: 0 })],
      [null, "É diferente da linha 1, e essa linha não foi conferida. Por isso não a marco."],
    ],
    ["an unclosed bracket", [line("a", given), line("2(x+1", { verdict: "unjudged", code: "parse" })], [null, "Falta fechar um parêntesis. Assim não a consigo conferir."]],
    [
      "the same open note twice keeps only the second",
      [line("a", given), line("?", open), line("??", open)],
      [null, null, "Ainda não consigo conferir uma linha escrita assim."],
    ],
    ["a check line", [line("a", given), line("2+1=3", right, { kind: "check" })], [null, "A verificação confirma o resultado."]],
  ])("%s", (_, lines, expected) => expect(notes(...lines)).toEqual(expected));

  // Each line names the line it was checked against, as the marker gives it.
  const against = (mark, at) => ({ ...mark, against: at });
  it.each([
    [
      "a run of two carried lines after a slip (2(x − 3) = 8 written 2x − 3 = 8)",
      [line("2(x-3)=8", given), line("2x-3=8", against(wrong, 0)), line("2x=11", against(carried, 1)), line("x=5,5", against(carried, 2))],
      "Da linha 3 à linha 4 as contas estão certas, mas vêm do erro da linha 2.",
      "From line 3 to line 4 the working is right, but it comes from the mistake on line 2.",
    ],
    [
      "one carried line after a slip",
      [line("2x = 6", given), line("x = 4", against(wrong, 0)), line("x + 1 = 5", against(carried, 1))],
      "A linha 3 está certa a partir da linha de cima, mas vem do erro da linha 2.",
      "Line 3 is right from the line above, but it comes from the mistake on line 2.",
    ],
    [
      "a carried line checked against a carried line that is not the one above",
      [line("2x = 6", given), line("x = 4", against(wrong, 0)), line("x + 1 = 5", against(carried, 1)), line("y = 1", given), line("x + y = 6", against(carried, 2))],
      "A linha 5 está certa a partir da linha 3, mas vem do erro da linha 2.",
      "Line 5 is right from line 3, but it comes from the mistake on line 2.",
    ],
    [
      "a carried line after a second slip",
      [line("a", given), line("b", against(wrong, 0)), line("c", against(carried, 1)), line("d", against(wrong, 2)), line("e", against(carried, 3))],
      "A linha 5 está certa a partir da linha de cima, mas vem do erro da linha 4.",
      "Line 5 is right from the line above, but it comes from the mistake on line 4.",
    ],
  ])("%s names the wrong line", (_, lines, inPortuguese, inEnglish) => {
    const last = lines.length - 1;
    expect(lineNotes({ lines }, numbers, pt)[last]).toBe(inPortuguese);
    expect(lineNotes({ lines }, numbers, en)[last]).toBe(inEnglish);
  });

  it("writes the values put in in the page's notation", () => {
    const numberOf = (index) => index + 1;
    const put = { code: "value_put_in", putIn: [{ symbol: "x", value: "2.5" }] };
    expect(putInDescription(put, pt, numberOf, undefined, notationFor("pt"))).toBe(putInDescription({ ...put, putIn: [{ symbol: "x", value: "2,5" }] }, pt, numberOf));
    expect(putInDescription(put, pt, numberOf, undefined, notationFor("en"))).toBe(putInDescription(put, pt, numberOf));
  });

  it("describes values put in or stated", () => {
    const numberOf = (index) => index + 1;
    expect(putInDescription({ code: "value_stated", putIn: [{ symbol: "x", value: "-(1)/2" }] }, pt, numberOf)).toBe(
      "Dizes x = -1/2 aqui. Uso-o daqui para baixo, sem conferir de onde vem.",
    );
    expect(putInDescription({ code: "value_put_in", putIn: [{ symbol: "x", value: "2" }, { symbol: "x", value: "-3" }] }, pt, numberOf)).toBe(
      "Esta linha já não tem x. Diz o mesmo que a linha de cima quando x = 2 ou x = -3. Não li onde isso é dado.",
    );
    expect(putInDescription({ code: "value_put_in", putIn: [{ symbol: "a" }, { symbol: "b" }] }, pt, numberOf)).toBe(
      "Esta linha já não tem a e b. Não consegui descobrir que valor foi posto.",
    );
    expect(
      putInDescription(
        { verdict: "equivalent", putIn: [{ symbol: "a", value: "3", from: { statement: true } }, { symbol: "b", value: "1/-2", from: { line: 1 }, sound: false }] },
        pt,
        numberOf,
      ),
    ).toBe("Com a = 3, do enunciado e b = -1/2, da linha 2, que não conferi.");
  });

  it.each([
    ["pt", "x = 5,5", "x = 5.5", null],
    ["pt", "x = 2 ± 0,5", "x = 2 + 0.5 ∨ x = 2 - 0.5", "x = 2 + 0,5 ∨ x = 2 - 0,5"],
    ["pt", "(1,5; 2)", "x = 1.5 ∧ y = 2", "x = 1,5 ∧ y = 2"],
    ["pt", "x(x + 1) = 0", "x·(x + 1) = 0", null],
    ["en", "(1.5, 2)", "x = 1.5 ∧ y = 2", "x = 1.5 ∧ y = 2"],
    ["en", "x = 5.5", "x = 5.5", null],
    ["en", "1 < x < 3", "1 < x ∧ x < 3", "1 < x ∧ x < 3"],
    ["en", "1,000 + 1", "1000 + 1", "1000 + 1"],
    // The marker reads in the content's notation; the page shows its own.
    ["en", "sin x = 0.5", "sen x = 1/2", "sin x = 1/2"],
    ["en-GB", "gcd(12, 18) = 6", "mdc(12, 18) = 6 ∧ 6 > 0", "gcd(12, 18) = 6 ∧ 6 > 0"],
    // The marker's own forms are not the learner's: nothing is repeated.
    ["pt", "x=±1,5", "((x) − (+1.5))·((x) − (−1.5)) = 0", null],
    ["pt", "x = 1 ∨ x = 2", "(x − 1)·(x − 2) = 0", null],
    ["pt", "x_V = 2", "U = 2", null],
    ["pt", "x > 0 ∧ x ≠ ±3", "x > 0 ∧ x ≠ +3 ∧ x ≠ −3", null],
    ["en", "x ≠ ±3", "x ≠ +3 ∧ x ≠ −3", null],
  ])("in %s, “%s” read as “%s” is repeated as %j", (key, text, reading, shown) => {
    expect(readingShown(line(text, { verdict: "equivalent", reading }), notationFor(key))).toBe(shown);
  });

  it("tags a doubtful reading and a correction", () => {
    expect(readingTag({ source: "hand", confidence: 0.9, mark: wrong }, pt)).toBe("li com dúvida");
    expect(readingTag({ source: "hand", confidence: 0.9, mark: right }, pt)).toBeNull();
    expect(readingTag({ source: "reading", confidence: 0.9995, mark: open }, pt)).toBeNull();
    expect(readingTag({ source: "correction", mark: right }, pt)).toBe("corrigida por ti");
  });
});

describe("loading a page", () => {
  it.each([
    [null, true, "never"],
    ["image_recognition_unavailable", false, "key"],
    ["provider_access", false, "key"],
    ["page_unreadable", false, "refused"],
    ["response_limit", false, "refused"],
    ["reading_signed_out", false, "signedOut"],
    ["reading_outdated", false, "outdated"],
    ["something_else", false, "network"],
    [undefined, false, "network"],
  ])("the code %s (canceled %s) is the reason %s", (code, canceled, reason) => expect(unreadReason(code, canceled)).toBe(reason));

  it("every reason has its note in both languages, and none shows a code", () => {
    for (const table of [pt, en]) {
      for (const reason of ["key", "network", "refused", "signedOut", "outdated", "never"]) {
        for (const text of table.unread[reason]("x")) expect(text).not.toMatch(/_|undefined/);
      }
    }
  });

  // A fake service: answers given per command, in order; a function answer
  // is called with the arguments.
  function fakeClient(script) {
    const sent = [];
    const take = (name, args) => {
      sent.push([name, args]);
      const queue = script[name];
      const next = Array.isArray(queue) ? (queue.length > 1 ? queue.shift() : queue[0]) : queue;
      const answer = typeof next === "function" ? next(args) : next;
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    };
    return {
      sent,
      invoke: take,
      command: (name, notebookId, payload) => take(name, { notebookId, payload }),
      wait: () => Promise.resolve(),
      records: () => ({ practice: { exercise: "e1" } }),
    };
  }
  const failure = (code) => Object.assign(new Error(code), { code });
  const photo = { notebook: { revision: 1 }, pages: { entries: [{ pageVersionId: "v1", preview: "data:," }] } };
  const done = marking({ code: "clean", exercise: 0 }, one(line("a", given)));

  it("a written page shows its marking, and none shows as missing", async () => {
    const states = [];
    const client = fakeClient({ open_notebook: { notebook: { revision: 1 }, pages: { entries: [] } }, read_page_marking: [done, null] });
    const loader = createPageLoader(client, (state) => states.push(state));
    await loader.load("n1");
    await loader.load("n1");
    expect(states.map((s) => s.state)).toEqual(["marked", "missing"]);
    expect(client.sent[1]).toEqual(["read_page_marking", { notebookId: "n1" }]);
  });

  it("reads a photograph: asks for a reading, polls while queued, marks with the attempt and the page's records", async () => {
    const states = [];
    const client = fakeClient({
      open_notebook: photo,
      list_page_extractions: [{ attempts: [] }, { attempts: [{ id: "a1", status: "queued" }] }, failure("network"), { attempts: [{ id: "a1", status: "empty" }] }],
      extract_pages: {},
      mark_page: done,
    });
    await createPageLoader(client, (state) => states.push(state)).load("n1", { justPhotographed: true });
    expect(states.map((s) => `${s.state}${s.phase ? `:${s.phase}` : ""}`)).toEqual([
      "reading:reading",
      "reading:reading",
      "reading:reading",
      "reading:marking",
      "showing",
    ]);
    expect(client.sent.find(([name]) => name === "extract_pages")[1].payload).toEqual({ pageVersionIds: ["v1"] });
    expect(client.sent.find(([name]) => name === "mark_page")[1].payload).toEqual({ pageVersionId: "v1", extractionId: "a1", practice: { exercise: "e1" } });
    expect(states[states.length - 1].marking).toBe(done);
  });

  it.each([
    ["no attempt", { list_page_extractions: { attempts: [] } }, "never"],
    ["a canceled attempt", { list_page_extractions: { attempts: [{ id: "a", status: "canceled" }] } }, "never"],
    ["a refused attempt", { list_page_extractions: { attempts: [{ id: "a", status: "failed", error: { code: "page_unreadable" } }] } }, "refused"],
    [
      "a failed marking",
      { list_page_extractions: { attempts: [{ id: "a", status: "complete" }] }, mark_page: failure("revision_conflict") },
      "network",
    ],
  ])("%s is unread for the reason %s", async (_, script, reason) => {
    const states = [];
    const client = fakeClient({ open_notebook: photo, read_page_marking: null, ...script });
    await createPageLoader(client, (state) => states.push(state)).load("n1");
    expect(states[states.length - 1]).toMatchObject({ state: "unread", reason });
  });

  it("a refused reading request shows its reason and when it may be tried again", async () => {
    const states = [];
    const client = fakeClient({ open_notebook: photo, list_page_extractions: { attempts: [] }, extract_pages: Object.assign(failure("image_request_limit"), { until: 99 }) });
    await createPageLoader(client, (state) => states.push(state)).load("n1", { mode: "always" });
    expect(states[states.length - 1]).toEqual(expect.objectContaining({ state: "unread", reason: "refused", until: 99 }));
  });

  it("a failed attempt keeps the marking the page already had when opened", async () => {
    const states = [];
    const client = fakeClient({
      open_notebook: photo,
      read_page_marking: done,
      list_page_extractions: { attempts: [{ id: "a", status: "failed", error: { code: "page_unreadable" } }] },
    });
    await createPageLoader(client, (state) => states.push(state)).load("n1");
    expect(states).toEqual([expect.objectContaining({ state: "marked", marking: done })]);
  });

  it("a page opened twice quickly shows only the second load's result", async () => {
    const states = [];
    let release;
    const slow = new Promise((resolve) => {
      release = resolve;
    });
    const first = marking({ code: "faults", exercise: 0, line: 0 }, one(line("a", wrong)));
    const written = { notebook: { revision: 1 }, pages: { entries: [] } };
    const views = [() => slow, () => written];
    // The second load reads its marking first; the first load, were it
    // still heard, would show the faulty one after it.
    const client = fakeClient({ open_notebook: () => views.shift()(), read_page_marking: [done, first] });
    const loader = createPageLoader(client, (state) => states.push(state));
    const one1 = loader.load("n1");
    const two = loader.load("n1");
    await two;
    release(written);
    await one1;
    expect(states).toEqual([expect.objectContaining({ state: "marked", marking: done })]);
  });
});

describe("correcting a line read wrongly", () => {
  it.each([
    [{ source: "reading" }, true],
    [{ source: "hand" }, true],
    [{ source: "correction" }, true],
    [{ source: "typed" }, false],
    [{}, false],
  ])("%j can be corrected: %s", (l, yes) => expect(correctable(l)).toBe(yes));

  it.each([
    ["x = 4", "x = 4", false],
    ["  x = 4 ", "x = 4", false],
    ["   ", "x = 4", false],
    ["x = 3", "x = 4", true],
  ])("“%s” against “%s” can be kept: %s", (draft, original, yes) => expect(canKeep(draft, original)).toBe(yes));

  it("previews the whole exercise with the edited line, each line after the first joined", () => {
    const exercise = { lines: [line("2x = 6", given), line("x = 4", wrong), line("x + 1 = 5", carried)] };
    expect(previewLines(exercise, 1, "x = 3")).toEqual([{ text: "2x = 6" }, { text: "x = 3", joined: true }, { text: "x + 1 = 5", joined: true }]);
  });

  it("amends a photographed page at the line, and writes a written page again with the row marked as corrected", () => {
    const photographed = { id: "m1", pageVersionId: "v1", exercises: [{ lines: [line("a", given)] }, { lines: [line("b", given), line("c", wrong)] }] };
    expect(correctionCommand(photographed, 1, 1, "d")).toEqual(["amend_page_marking", { markingId: "m1", exercise: 1, change: { kind: "replace", at: 1, text: "d" } }]);
    const written = {
      id: "m2",
      pageVersionId: null,
      rows: [{ text: "2x = 6" }, { text: "x = 4", ink: [[1, 2]], confidence: 0.5 }, { drawing: { kind: "axes" } }],
      exercises: [{ lines: [line("2x = 6", given, { row: 0 }), line("x = 4", wrong, { row: 1, source: "hand" })] }],
    };
    expect(correctionCommand(written, 0, 1, "x = 3", { practice: { exercise: "e" } })).toEqual([
      "write_page",
      { lines: ["2x = 6", { read: "x = 3", ink: [[1, 2]], confidence: null, corrected: true }, { drawing: { kind: "axes" } }], practice: { exercise: "e" } },
    ]);
  });
});

describe("a notebook command in its envelope", () => {
  // A service whose revision moves on each time the notebook is opened, and
  // whose command answers are given in order.
  const service = (answers) => {
    const sent = [];
    let revision = 4;
    const call = (name, args) => {
      sent.push([name, args]);
      if (name === "open_notebook") return Promise.resolve({ notebook: { revision: revision++ } });
      const next = answers.shift();
      return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
    };
    return { sent, call };
  };
  const failure = (code) => Object.assign(new Error(code), { code });

  it("a revision conflict is tried once more, with a fresh revision and the same command id", async () => {
    const { sent, call } = service([failure("revision_conflict"), { id: "m" }]);
    await expect(notebookCommand("mark_page", "n1", { pageVersionId: "v" }, () => "c1", call)).resolves.toEqual({ id: "m" });
    const commands = sent.filter(([name]) => name === "mark_page").map(([, args]) => args);
    expect(commands).toEqual([
      { commandId: "c1", notebookId: "n1", expectedRevision: 4, payload: { pageVersionId: "v" } },
      { commandId: "c1", notebookId: "n1", expectedRevision: 5, payload: { pageVersionId: "v" } },
    ]);
  });

  it.each([
    ["a second conflict", [failure("revision_conflict"), failure("revision_conflict")], "revision_conflict", 2],
    ["any other failure", [failure("invalid_argument")], "invalid_argument", 1],
  ])("%s is passed on", async (_, answers, code, tries) => {
    const { sent, call } = service(answers);
    await expect(notebookCommand("amend_page_marking", "n1", {}, () => "c", call)).rejects.toMatchObject({ code });
    expect(sent.filter(([name]) => name === "amend_page_marking")).toHaveLength(tries);
  });
});
