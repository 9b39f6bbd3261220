// The reader's logic: the markup of a book's text, chapter heads, formulas
// and tables; the chapter's index and the order its blocks are drawn in with
// covered solutions; which request applies to a block; the per-book state as
// stored; the sheet's signs, solved lines and checks; the caches of
// "book_work" and the voice clips; reading aloud's order, sentences and
// minutes; and the passage a question is asked on.
import { describe, expect, it, vi } from "vitest";

import { coveredExample, indexChapter, nextStep, passageAround, renderItems } from "../src/corrector/library/chapter.js";
import { applyingRequest, bookOf, createBooks, diaryDays, doneMark, emptyBook, newId, panelsOf, readLiveView, writeLiveView } from "../src/corrector/common/state.js";
import { formulaParts, gatherTable, markupPieces, plainText, splitTitle } from "../src/corrector/library/text.js";
import { closePlayer, fetchClip, fetchWithRetry, minutesLeft, playerState, nextToRead, readShortAside, readingOrder, sentenceAt, setPlayer, lessThanMinute } from "../src/corrector/common/voice.js";
import { asksForCheck, bookWork, checkLine, forgetWorkForTesting, sheetStanding, signsOf, solvedValue } from "../src/corrector/library/work.js";

const block = (id, tipo, texto = "t", more = {}) => ({ id, tipo, texto, ...more });

describe("a book's text", () => {
  it("reads italic, bold, inline mathematics and escapes, and drops them for comparing", () => {
    expect(markupPieces("A *b* **c** $x^2$ \\* \\$5")).toEqual([
      { text: "A ", math: false, em: false, strong: false },
      { text: "b", math: false, em: true, strong: false },
      { text: " ", math: false, em: false, strong: false },
      { text: "c", math: false, em: false, strong: true },
      { text: " ", math: false, em: false, strong: false },
      { text: "x^2", math: true, em: false, strong: false },
      { text: " * $5", math: false, em: false, strong: false },
    ]);
    expect(plainText("**Exemplo.** Resolve $3x + 4 = 19$.")).toBe("Exemplo. Resolve 3x + 4 = 19.");
    expect(plainText("custa \\$5 e $")).toBe("custa $5 e $");
  });

  it("splits a chapter head, an axiom tag and side-by-side formulas", () => {
    expect(splitTitle("Capítulo 3. As equações")).toEqual({ eyebrow: "Capítulo 3", title: "As equações" });
    expect(splitTitle("Chapter IV. Systems")).toEqual({ eyebrow: "Chapter IV", title: "Systems" });
    expect(splitTitle("Prefácio")).toEqual({ eyebrow: null, title: "Prefácio" });
    expect(formulaParts("a = b \\qquad c = d \\qquad [Axioma 2]")).toEqual({ parts: ["a = b", "c = d"], axiom: 2 });
    expect(formulaParts("\\begin{cases} x \\qquad y \\end{cases}").parts).toHaveLength(1);
  });

  it("gathers table rows: the rows above a rule row are its head", () => {
    const rows = ["| a | b |", "| c | d |", "| e | f |", "| --- | :---: |", "| 1 | 2 |", "| 3 | 4 |"].map((texto, i) => block(`i.${i}`, "table", texto));
    const table = gatherTable(rows);
    expect(table.head.map((row) => row.cells)).toEqual([["a", "b"], ["c", "d"], ["e", "f"]]);
    expect(table.body.map((row) => row.cells)).toEqual([["1", "2"], ["3", "4"]]);
    expect(gatherTable(rows.slice(0, 2)).head).toEqual([]);
  });
});

// A chapter whose margin covers blocks 5 to 9 behind block 4's problem.
function coveredChapter() {
  const blocos = [
    block("i.0", "title", "Capítulo 1. T"),
    block("i.1", "heading", "1."),
    block("i.2", "para", "P", { aparte: "nota" }),
    block("i.3", "para", "Q", { aparte: "nota" }),
    block("i.4", "example", "Problema"),
    block("i.5", "para", "Tira 2"),
    block("i.6", "formula", "3x = 12", { motor: "3x = 12" }),
    block("i.7", "para", "Divide"),
    block("i.8", "formula", "x = 4", { motor: "x = 4" }),
    block("i.9", "para", "Fim"),
    block("i.10", "table", "| a |"),
    block("i.11", "table", "| b |"),
    block("i.12", "para", "Calc", { aparte: "como-fazer", ferramenta: "calculadora" }),
  ];
  return {
    id: "i",
    blocos,
    margem: { "i.4": { tenta: { de: "i.5", ate: "i.9" } } },
    exemplos: [{ bloco: "i.4", ate: "i.8", linhas: [{ bloco: "i.6", motor: "3x = 12", dada: true }, { bloco: "i.8", motor: "x = 4" }] }],
  };
}

describe("a chapter as the reader walks it", () => {
  it("covers a solution behind a try-first card, opened a step or all at once", () => {
    const index = indexChapter(coveredChapter());
    const kinds = (items) => items.map((item) => (item.kind === "block" ? item.block.id : item.kind));
    expect(kinds(renderItems(index))).toEqual(["i.0", "anchor", "aside", "i.4", "tryFirst", "table"]);
    // The article number goes to the next block drawn as a block.
    expect(renderItems(index).find((item) => item.block?.id === "i.4").number).toBe("1");
    // One step opens up to and including the first formula.
    const opened = nextStep(index, "i.4", 0);
    expect(opened).toBe(2);
    expect(kinds(renderItems(index, { steps: { "i.4": opened } }))).toEqual(["i.0", "anchor", "aside", "i.4", "i.5", "i.6", "tryFirst", "table"]);
    expect(nextStep(index, "i.4", 2)).toBe(4);
    expect(nextStep(index, "i.4", 4)).toBe(5);
    // Discovered: the card is gone for good, the example's tools follow its last block.
    expect(kinds(renderItems(index, { discovered: ["i.4"] }))).toEqual(["i.0", "anchor", "aside", "i.4", "i.5", "i.6", "i.7", "i.8", "tools", "i.9", "table"]);
    expect(coveredExample(index, "i.4").bloco).toBe("i.4");
    // A calculator "how to" goes to the margin, under the block before it.
    expect(index.calculatorNotes.get("i.11")).toHaveLength(1);
    expect(index.lineOf.get("i.8")).toMatchObject({ at: 1 });
    expect(index.lineOf.has("i.6")).toBe(false);
  });

  it("numbers the block after an article heading and keeps the section of each block", () => {
    const index = indexChapter({ id: "i", blocos: [block("i.1", "heading", "12a."), block("i.2", "para"), block("i.3", "subheading", "S"), block("i.4", "para")] });
    const items = renderItems(index);
    expect(items[1]).toMatchObject({ kind: "block", number: "12a" });
    expect(index.article.get("i.4")).toBe("12a");
    expect(index.section.get("i.4")).toBe("i.3");
  });

  it("asks on the section around a block, grown alternately within the limit", () => {
    const blocos = [block("i.1", "heading", "H"), ...Array.from({ length: 9 }, (_, i) => block(`i.${i + 2}`, "para", String(i).repeat(10)))];
    const index = indexChapter({ id: "i", blocos });
    expect(passageAround(index, "i.6").split("\n\n")).toHaveLength(10);
    const small = passageAround(index, "i.6", 34);
    expect(small.split("\n\n")).toEqual(["3333333333", "4444444444", "5555555555"]);
    expect(passageAround(index, "i.6", 33).split("\n\n")).toEqual(["3333333333", "4444444444"]);
    expect(small.length).toBeLessThanOrEqual(34);
  });
});

describe("the requests of a book", () => {
  const request = (id, em, more) => ({ id, em, capitulo: "03", bloco: "b", ci: 2, bi: 40, modo: "mais-curta", ligado: true, alcance: "aqui", ...more });
  const at = (ci, bi, bloco = "x", capitulo = "0") => ({ capitulo, bloco, ci, bi, offered: ["mais-curta", "porque"] });

  it("lets the newer of two requests for one mode win, and the older back when it is switched off", () => {
    const older = request("a", 1, { alcance: "todo" });
    const newer = request("b", 2, { alcance: "todo" });
    expect(applyingRequest({ ...emptyBook(), pedidos: [older, newer] }, at(0, 0))?.id).toBe("b");
    expect(applyingRequest({ ...emptyBook(), pedidos: [older, { ...newer, ligado: false }] }, at(0, 0))?.id).toBe("a");
    expect(applyingRequest({ ...emptyBook(), autor: true, pedidos: [older] }, at(0, 0))).toBe(null);
    expect(applyingRequest({ ...emptyBook(), pedidos: [request("c", 3, { alcance: "todo", modo: "a-fundo" })] }, at(0, 0))).toBe(null);
  });

  it("reaches from here on from its chapter and block, and only here its own block", () => {
    const book = { ...emptyBook(), pedidos: [request("a", 1, { alcance: "adiante" })] };
    expect(applyingRequest(book, at(2, 40))).not.toBe(null);
    expect(applyingRequest(book, at(2, 41))).not.toBe(null);
    expect(applyingRequest(book, at(3, 0))).not.toBe(null);
    expect(applyingRequest(book, at(2, 39))).toBe(null);
    const here = { ...emptyBook(), pedidos: [request("a", 1)] };
    expect(applyingRequest(here, at(2, 40, "b", "03"))).not.toBe(null);
    expect(applyingRequest(here, at(2, 41, "c", "03"))).toBe(null);
  });

  it("lists requests and answers newest first, by day", () => {
    const book = { ...emptyBook(), pedidos: [request("a", 1000)], respostas: [{ id: "r", em: 90000000 }, { id: "s", em: 2000 }] };
    const days = diaryDays(book, (ms) => Math.floor(ms / 86400000));
    expect(days.map((day) => day.items.map((item) => item.entry.id))).toEqual([["r"], ["s", "a"]]);
  });
});

describe("the stored state", () => {
  it("takes every field of the wrong type as its default and never lowers a done mark", () => {
    expect(bookOf({ pedidos: 3, autor: "yes", alcance: "longe", feitos: { a: "certo", b: "talvez" }, folhas: { a: ["x"], b: [1] }, lugar: { capitulo: "01" } })).toEqual({ ...emptyBook(), feitos: { a: "certo" }, folhas: { a: ["x"] } });
    expect(bookOf({ feitos: { a: "certo" }, lugar: { capitulo: "01", bloco: "i.1", em: 5 } })).toMatchObject({ feitos: { a: "certo" }, lugar: { capitulo: "01", bloco: "i.1", em: 5 } });
    expect(doneMark("certo", "a-resolver")).toBe("certo");
    expect(doneMark("a-resolver", "certo")).toBe("certo");
    expect(doneMark(undefined, null)).toBe(undefined);
  });

  it("rewrites the whole state after a change, and survives a refusing storage", () => {
    const kept = new Map();
    const storage = { getItem: (key) => kept.get(key) ?? null, setItem: (key, value) => kept.set(key, value), removeItem: (key) => kept.delete(key) };
    const store = createBooks(storage);
    const heard = vi.fn();
    store.subscribe(heard);
    store.change("b23", (book) => ({ descobertos: [...book.descobertos, "i.4"] }));
    expect(JSON.parse(kept.get("lumaro-livros")).b23.descobertos).toEqual(["i.4"]);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(createBooks(storage).book("b23").descobertos).toEqual(["i.4"]);
    const refusing = { getItem: () => { throw new Error("no"); }, setItem: () => { throw new Error("no"); }, removeItem: () => {} };
    const fallback = createBooks(refusing);
    fallback.change("b23", () => ({ autor: true }));
    expect(fallback.book("b23").autor).toBe(true);
  });

  it("makes ids of the time and a counter in base 36, and keeps panel widths within bounds", () => {
    const a = newId(36 ** 3);
    const b = newId(36 ** 3);
    expect(a.startsWith("1000")).toBe(true);
    expect(a).not.toBe(b);
    expect(panelsOf({ b23: { larguras: { indice: 90, margem: 900 }, limpo: true } }, "b23")).toMatchObject({ limpo: true, larguras: { indice: 180, margem: 560, folha: 420 } });
    expect(panelsOf(null, "b23")).toMatchObject({ indice: true, margem: true, folha: false, limpo: false });
  });

  it("shows a live room's tab as a page from 1,000 pixels unless the learner chose, and keeps the choice", () => {
    const kept = new Map();
    const storage = { getItem: (key) => kept.get(key) ?? null, setItem: (key, value) => kept.set(key, value), removeItem: (key) => kept.delete(key) };
    expect([readLiveView(999, storage), readLiveView(1000, storage)]).toEqual(["separador", "pagina"]);
    writeLiveView("separador", storage);
    expect(kept.get("lumaro-live-book-view")).toBe("separador");
    expect(readLiveView(1400, storage)).toBe("separador");
    kept.set("lumaro-live-book-view", "largo");
    expect(readLiveView(1400, storage)).toBe("pagina");
  });
});

describe("the exercise sheet", () => {
  const mark = (verdict, more = {}) => ({ verdict, carried: false, ...more });

  it("signs each line after the first from its mark", () => {
    expect(signsOf([mark("given"), mark("ok"), mark("wrong"), mark("ok", { carried: true }), mark("unjudged")], 5)).toEqual(["right", "wrong", "carried", "unread"]);
    expect(signsOf([], 3)).toEqual(["unread", "unread"]);
  });

  it("reads a solved last line, a right check, and earns done marks", () => {
    expect(solvedValue("x = -2/3")).toEqual({ letter: "x", values: ["-2/3"] });
    expect(solvedValue("x = 3 ∨ x = -3")).toEqual({ letter: "x", values: ["3", "-3"] });
    expect(solvedValue("y = 4")).toEqual({ letter: "y", values: ["4"] });
    expect(solvedValue("x = 3 ∨ y = 2")).toBe(null);
    expect(solvedValue("2x = 8")).toBe(null);
    expect(sheetStanding(["2x = 8", "x = 4"], [mark("given"), mark("ok")])).toMatchObject({ done: "certo", lastRight: 1 });
    expect(sheetStanding(["2x = 8", "x = 5"], [mark("given"), mark("wrong")])).toMatchObject({ done: "a-resolver", lastSign: "wrong", lastRight: -1 });
    expect(sheetStanding(["2x = 8", "x = 4", "2·4 = 8"], [mark("given"), mark("ok"), mark("ok", { putIn: [{ sound: true }] })])).toMatchObject({ done: "certo", checking: true });
    expect(sheetStanding(["2x = 8"], [])).toMatchObject({ done: null });
  });

  it("writes the check of a value and knows which exercises ask for one", () => {
    expect(checkLine("3x + 4 = 19", "5")).toBe("3·5 + 4 =");
    expect(checkLine("2(x + 3) = 14", "-4")).toBe("2((-4) + 3) =");
    expect(checkLine("x/2 + 1 = 4", "1/2")).toBe("(1/2)/2 + 1 =");
    const blocks = [block("i.1", "exercises", "Exercícios"), block("i.2", "para", "Resolve e faz a VERIFICAÇÃO."), block("i.3", "exercise"), block("i.4", "exercises"), block("i.5", "exercise")];
    expect(asksForCheck(blocks, "i.3")).toBe(true);
    expect(asksForCheck(blocks, "i.5")).toBe(false);
  });
});

describe("a short reading during a chapter's", () => {
  it("sets the chapter's reading aside and brings it back paused where it stopped, even when the short one fails", async () => {
    setPlayer({ open: true, livro: "b23", capitulo: "01", bloco: "i.4", sentence: 2, playing: true, speed: 1.25 });
    let during = null;
    await readShortAside(async () => {
      during = playerState();
      setPlayer({ bloco: "elsewhere", sentence: 0 });
    });
    expect(during).toMatchObject({ playing: false, aside: true });
    expect(playerState()).toMatchObject({ open: true, livro: "b23", capitulo: "01", bloco: "i.4", sentence: 2, playing: false, aside: false, speed: 1.25 });
    await expect(readShortAside(() => Promise.reject(new Error("no clip")))).rejects.toThrow("no clip");
    expect(playerState()).toMatchObject({ bloco: "i.4", aside: false });
    // With no chapter being read, nothing is set aside.
    closePlayer();
    await readShortAside(async () => expect(playerState().aside).toBe(false));
    expect(playerState().open).toBe(false);
  });
});

describe("the calls the reader makes", () => {
  it("keeps each book_work answer by its operation and arguments, and asks again after a failure", async () => {
    forgetWorkForTesting();
    const call = vi.fn().mockRejectedValueOnce(new Error("down")).mockResolvedValue({ moves: [] });
    await expect(bookWork("annotate", { lines: ["x = 1"] }, call)).rejects.toThrow("down");
    await expect(bookWork("annotate", { lines: ["x = 1"] }, call)).resolves.toEqual({ moves: [] });
    await bookWork("annotate", { lines: ["x = 1"] }, call);
    await bookWork("annotate", { lines: ["x = 2"] }, call);
    expect(call.mock.calls.map((args) => args[1])).toEqual([{ op: "annotate", lines: ["x = 1"] }, { op: "annotate", lines: ["x = 1"] }, { op: "annotate", lines: ["x = 2"] }]);
  });

  it("fetches a clip once by file and hash, tries a failed one once more after a pause, then gives up", async () => {
    const clip = { ficheiro: "eve/b24/i.1.2.mp3", hash: "0123456789abcdef" };
    const call = vi.fn().mockRejectedValueOnce(new Error("no")).mockResolvedValue({ base64: "AAAA" });
    const wait = vi.fn(async () => {});
    const made = [];
    const make = (blob) => (made.push(blob), `blob:clip-${made.length}`);
    await expect(fetchWithRetry(clip, { call, wait, make })).resolves.toBe("blob:clip-1");
    expect(made[0].type).toBe("audio/mpeg");
    expect([...new Uint8Array(await made[0].arrayBuffer())]).toEqual([0, 0, 0]);
    expect(wait).toHaveBeenCalledWith(1500);
    await fetchClip(clip, call, make);
    expect(call).toHaveBeenCalledTimes(2);
    const never = vi.fn().mockRejectedValue(new Error("no"));
    await expect(fetchWithRetry({ ...clip, hash: "fedcba9876543210" }, { call: never, wait, make })).rejects.toThrow();
    expect(never).toHaveBeenCalledTimes(2);
  });

  it("reads aloud the blocks with clips, skipping covered ones, with the sentence and minutes left", () => {
    const index = indexChapter(coveredChapter());
    const clips = { "i.4": { ms: 50000 }, "i.5": { ms: 1000 }, "i.9": { ms: 40000 } };
    const hidden = (id) => index.coveredBy.has(id);
    expect(readingOrder(index, clips, "i.0", hidden)).toEqual(["i.4"]);
    expect(readingOrder(index, clips, "i.0", () => false)).toEqual(["i.4", "i.5", "i.9"]);
    // After the covering block, its solution is read once it is opened.
    expect(nextToRead(index, clips, "i.4", hidden)).toBe(null);
    expect(nextToRead(index, clips, "i.4", () => false)).toBe("i.5");
    expect(nextToRead(index, clips, "i.5", () => false)).toBe("i.9");
    expect(nextToRead(index, clips, "i.9", () => false)).toBe(null);
    expect(minutesLeft(clips, ["i.4", "i.5", "i.9"], "i.4")).toBe(2);
    expect(minutesLeft(clips, ["i.5"], "i.5")).toBe(1);
    expect(lessThanMinute(clips, ["i.5"], "i.5")).toBe(true);
    expect(minutesLeft(clips, ["i.4", "i.5", "i.9"], "i.4", 2)).toBe(1);
    expect(sentenceAt([[0, 0], [2900, 1], [5200, 2]], 3000)).toBe(1);
    expect(sentenceAt([[0, 0], [2900, 1]], 2899)).toBe(0);
    expect(sentenceAt([], 10)).toBe(null);
  });
});

describe("links from a table of contents", () => {
  const book = {
    capitulos: [
      { ficheiro: "01", titulo: "As equações do primeiro grau", titulos: [["i.2", "1", "Resolver uma equação com parênteses"], ["i.3", "2", "Equações com frações"], ["i.4", "3", "Problemas de idades"]] },
      { ficheiro: "02", titulo: "Sistemas", titulos: [["ii.2", "4", "Método da substituição."]] },
    ],
  };
  it("compares words of four letters or more, a shared start of five letters counting", async () => {
    const { likeness, normalised } = await import("../src/corrector/library/links.js");
    expect(normalised("«Resolve», (já)!  Agora.")).toBe("resolve já agora");
    expect(likeness("Resolver equações", "resolvemos uma equação")).toBe(1);
    expect(likeness("Problemas de idades", "Problemas")).toBe(0.5);
    expect(likeness("de a o", "de a o")).toBe(0);
  });

  it("links a row to the next statements of the chapter its heading names, else to an equal statement anywhere", async () => {
    const { tableLinks } = await import("../src/corrector/library/links.js");
    const chapter = {
      blocos: [
        block("x.1", "heading", "III. Equações do primeiro grau"),
        block("x.2", "table", "| Equações com parênteses | 1 |"),
        block("x.3", "table", "| Idades dos problemas | 3 |"),
        block("x.4", "table", "| 12 | número |"),
        block("x.5", "subheading", "Outra coisa"),
        block("x.6", "table", "| Método da substituição | 4 |"),
        block("x.7", "table", "| Nada parecido | 5 |"),
      ],
    };
    const links = tableLinks(chapter, book);
    expect(Object.fromEntries(links)).toEqual({
      "x.2": { capitulo: "01", bloco: "i.2" },
      "x.3": { capitulo: "01", bloco: "i.4" },
      "x.6": { capitulo: "02", bloco: "ii.2" },
    });
  });
});
