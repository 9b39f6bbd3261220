// Lessons, entries, ideas and the map: the seeded random source and the exact
// values the variants are checked with, the generators (the same seed makes
// the same card; every card they offer checks), and the authoring checks run
// over every content file of both languages, with a broken fixture for each
// kind of rule.
import { describe, expect, it } from "vitest";

import { CONTENT, MAPS, bookLesson, bookPlaceRoute, cardsOf, findLesson, lessonKeys, passagesOf } from "../src/corrector/lessons/content.js";
import { bookLinkFaults, ideaFaults, lessonFaults, linkedEntries, pictureFaults } from "../src/corrector/lessons/checks.js";
import { PICTURES, pictureUrl } from "../src/corrector/lessons/pictures.js";
import { livros as livrosPt } from "../src/content/books/pt.js";
import { livros as livrosEn } from "../src/content/books/en.js";
import { decimal, same, valueOf, valueText } from "../src/corrector/lessons/exact.js";
import { GENERATORS, generate } from "../src/corrector/lessons/generators.js";
import { fnv1a, mulberry32, seeded } from "../src/corrector/lessons/random.js";
import { acceptable, makeVariant, solutionHolds, variantSeed } from "../src/corrector/lessons/variants.js";
import { routeCatalogue, THEMES } from "../src/corrector/common/table.js";

const IDEA_FILES = {
  pt: import.meta.glob("../src/content/ideas/pt/*.js", { eager: true, import: "default" }),
  en: import.meta.glob("../src/content/ideas/en/*.js", { eager: true, import: "default" }),
};
const ideasOf = (lang) => Object.values(IDEA_FILES[lang]);
const CHAPTER_FILES = {
  pt: import.meta.glob("../src/content/books/pt/*/*.js", { eager: true, import: "default" }),
  en: import.meta.glob("../src/content/books/en/*/*.js", { eager: true, import: "default" }),
};
// "<book>/<file>" → chapter module.
const chaptersOf = (lang) => Object.fromEntries(Object.entries(CHAPTER_FILES[lang]).map(([file, chapter]) => [file.split("/").slice(-2).join("/").replace(/\.js$/, ""), chapter]));
const LIVROS = { pt: livrosPt, en: livrosEn };
const THEME_LESSONS = routeCatalogue(THEMES).themes;

describe("the seeded random source", () => {
  it("hashes with 32-bit FNV-1a over UTF-8 and draws Mulberry32", () => {
    // Published FNV-1a values.
    expect(fnv1a("")).toBe(0x811c9dc5);
    expect(fnv1a("a")).toBe(0xe40c292c);
    expect(fnv1a("foobar")).toBe(0xbf9cf968);
    // "é" is two bytes, not one code unit.
    expect(fnv1a("é")).not.toBe(fnv1a("\u00e9".charCodeAt(0).toString()));
    // Mulberry32 from state 0: its first published outputs.
    const draw = mulberry32(0);
    expect([draw(), draw()].map((value) => Math.round(value * 4294967296))).toEqual([1144304738, 1416247]);
  });

  it("gives reals in [0, 1), integers in an inclusive range and items of a list, the same for the same seed", () => {
    const a = seeded("algebra/na-pratica/01#1#parecido#0#0");
    const b = seeded("algebra/na-pratica/01#1#parecido#0#0");
    const drawsA = Array.from({ length: 200 }, () => a.int(-3, 3));
    expect(Array.from({ length: 200 }, () => b.int(-3, 3))).toEqual(drawsA);
    expect(new Set(drawsA)).toEqual(new Set([-3, -2, -1, 0, 1, 2, 3]));
    const c = seeded("x");
    for (let k = 0; k < 100; k += 1) {
      const real = c.real();
      expect(real >= 0 && real < 1).toBe(true);
    }
    expect(["p", "q"]).toContain(c.pick(["p", "q"]));
  });
});

describe("exact values", () => {
  it.each([
    ["0,1 + 0,2", "0,3"],
    ["-7 + (-5)", "-12"],
    ["5 + 2 \\times 6", "17"],
    ["\\frac{3}{4}", "0,75"],
    ["23 \\times 10^{2}", "2300"],
    ["(20 + 1)^2", "441"],
    ["20 - (8 - 3)", "15"],
    ["6 : 10", "0,6"],
    ["1/3", "1/3"],
    ["2(3 + 1)", "8"],
  ])("%s is %s", (text, value) => expect(valueText(valueOf(text))).toBe(value));

  it("has no value for what it cannot read or a division by zero", () => {
    for (const text of ["", "5/0", "2 +", "x + 1", "(1", "2^{100}"]) expect(valueOf(text)).toBeNull();
    expect(same(valueOf("x - 5", { x: decimal("14") }), decimal("9"))).toBe(true);
  });
});

describe("the generators", () => {
  const cards = [];
  for (const lang of ["pt", "en"]) {
    for (const key of lessonKeys(CONTENT[lang])) {
      for (const card of cardsOf(findLesson(CONTENT[lang], key).lesson)) if (card.parecido) cards.push([lang, key, card]);
    }
  }

  it("are named by the lessons' cards only when built", () => {
    // Every form is tried over a sample card in lessons-generators.test.js;
    // here each `parecido` of the content must name one of them.
    const named = new Set(cards.map(([, , card]) => card.parecido));
    for (const name of named) expect(GENERATORS, name).toContain(name);
    expect(named.size).toBeGreaterThan(11);
  });

  it("make the same variant from the same lesson, card, level and index, and another for another index", () => {
    for (const [lang, lessonKey, card] of cards) {
      const ask = (index, level = "parecido") => makeVariant({ lessonKey, number: card.numero, level, index, found: card, kind: card.tipo, lang });
      const first = ask(0);
      expect(first, `${lessonKey} ${card.parecido}`).not.toBeNull();
      expect(ask(0)).toEqual(first);
      const others = [1, 2, 3, 4, 5].map((index) => JSON.stringify(ask(index)?.enunciado));
      expect(others.some((text) => text !== JSON.stringify(first.enunciado)), `${card.parecido} varies`).toBe(true);
    }
  });

  it("offer only cards whose every line checks and whose statement is new", () => {
    for (const [lang, lessonKey, card] of cards) {
      for (const level of ["parecido", "dificil"]) {
        for (let index = 0; index < 8; index += 1) {
          const made = makeVariant({ lessonKey, number: card.numero, level, index, found: card, kind: card.tipo, lang });
          if (made === null) continue;
          expect(solutionHolds(made), `${card.parecido} ${level} ${index}`).toBe(true);
          expect(acceptable(made, card, level, card.tipo)).toBe(true);
        }
      }
    }
  });

  it("seed each try with the lesson key, card number, level, index and try", () => {
    expect(variantSeed("algebra/na-pratica/01-os-numeros-relativos", 1, "dificil", 2, 7)).toBe("algebra/na-pratica/01-os-numeros-relativos#1#dificil#2#7");
  });

  it("refuse a card whose line does not check, whose statement is the book's, or whose harder exercise is not harder", () => {
    const [, , book] = cards.find(([lang, , card]) => lang === "pt" && card.parecido === "prioridades" && card.tipo === "exercicio");
    const made = generate("prioridades", book, seeded("s"), "parecido", "pt");
    expect(acceptable(made, book, "parecido", "exercicio")).toBe(true);
    const wrongLine = { ...made, resolucao: [made.resolucao[0], { latex: "= 1", porque: [{ t: "" }] }] };
    expect(acceptable(wrongLine, book, "parecido", "exercicio")).toBe(false);
    expect(acceptable({ ...made, enunciado: book.enunciado }, book, "parecido", "exercicio")).toBe(false);
    expect(acceptable(made, book, "dificil", "exercicio")).toBe(false);
    expect(acceptable({ ...made, resposta: "10000000000000" }, book, "parecido", "exercicio")).toBe(false);
    // A false equality in a hint is refused too.
    expect(acceptable({ ...made, pistas: [[{ m: "2 + 2 = 5" }]] }, book, "parecido", "exercicio")).toBe(false);
  });

  it("make nothing for a statement they cannot read", () => {
    expect(generate("potencia-de-dez", { enunciado: [{ tipo: "paragrafo", partes: [{ t: "Sem números." }] }] }, seeded("s"), "parecido", "pt")).toBeNull();
    expect(generate("nenhum", {}, seeded("s"), "parecido", "pt")).toBeNull();
  });
});

describe("the authoring checks", () => {
  for (const lang of ["pt", "en"]) {
    it(`find nothing wrong in the ${lang} lessons, entries, ideas and map`, () => {
      const ideaIds = ideasOf(lang).map((idea) => idea.id);
      expect(lessonFaults(CONTENT[lang], lang, ideaIds)).toEqual([]);
      expect(bookLinkFaults(CONTENT[lang], lang, LIVROS[lang], chaptersOf(lang))).toEqual([]);
      const lessonIds = CONTENT[lang].caminhos.flatMap((path) => Object.keys(path.licoes));
      expect(ideaFaults(ideasOf(lang), MAPS[lang], lang, THEME_LESSONS, lessonIds)).toEqual([]);
      // Every book place and passage of an idea is a lesson of the path that follows that book.
      const unplaced = ideasOf(lang).flatMap((idea) => [
        ...(idea.vive ?? []).filter((place) => place.livro && !bookLesson(CONTENT[lang], place.livro, place.bloco)).map((place) => `${idea.id} lives in ${place.livro} ${place.bloco}`),
        ...(idea.ligacoes ?? []).flatMap((link) => (link.mostra ?? []).filter((passage) => passagesOf(CONTENT[lang], [passage]).length === 0).map((passage) => `${idea.id} shows ${passage.livro} ${passage.de}`)),
      ]);
      expect(unplaced).toEqual([]);
    });
  }

  it("carry the same lessons, entries and ideas in both languages, with a lesson for every theme that has practice exercises", () => {
    expect(lessonKeys(CONTENT.en)).toEqual(lessonKeys(CONTENT.pt));
    expect(Object.keys(CONTENT.en.verbetes).sort()).toEqual(Object.keys(CONTENT.pt.verbetes).sort());
    expect(ideasOf("en").map((idea) => idea.id).sort()).toEqual(ideasOf("pt").map((idea) => idea.id).sort());
    const withExercises = THEMES.filter((theme) => theme.lessons.some((lesson) => lesson.exercises.length > 0));
    expect(lessonKeys(CONTENT.pt).length).toBeGreaterThanOrEqual(withExercises.length);
    // Every entry is linked from some lesson or entry.
    const linked = new Set([...linkedEntries(CONTENT.pt), ...Object.values(CONTENT.pt.verbetes).flatMap((entry) => entry.ver_tambem)]);
    for (const id of Object.keys(CONTENT.pt.verbetes)) expect(linked.has(id), id).toBe(true);
  });

  it("report each broken rule with where it is", () => {
    const base = structuredClone(CONTENT.pt);
    const path = base.caminhos[0];
    const lesson = path.licoes["01-os-numeros-relativos"];
    lesson.blocos.push({ tipo: "tabela" });
    lesson.blocos.push({ tipo: "scene", id: "a-cena-que-nao-ha" }, { tipo: "scene", id: "a-balanca" });
    lesson.blocos.push({ tipo: "paragrafo", partes: [{ t: "ver", verbete: "ninguem" }] });
    const card = lesson.blocos.find((block) => block.tipo === "problema");
    card.resolucao = [{ latex: "-8 + (-6) = -13", porque: [{ t: "errado" }] }];
    card.parecido = "nao-existe";
    path.capitulos[0].licoes.push("99-perdida");
    base.verbetes.euclides.ver_tambem.push("ninguem");
    lesson.blocos.push({ tipo: "scene", id: "nenhuma-cena" });
    lesson.blocos.push({ tipo: "figura", numero: 2, legenda: [{ t: "Dois passos." }], svg: '<svg><g data-passo="3"/></svg>', passos: [{ legenda: [{ t: "Um." }] }, { legenda: [{ t: "Dois." }] }] });
    const dataBlock = lesson.blocos.push({ tipo: "figura-de-dados", kind: "grafico", campos: { varia: "a de 1 a" } });
    lesson.partes = { b3: [[0, 93], [90, 200]], b99: [[0, 1]] };
    lesson.vozes.eve.b3.marcas.push([700, 4]);
    lesson.vozes.eve["p1.p7"] = { ficheiro: "eve/lessons/../x.mp3", ms: 0, hash: "XYZ", marcas: [] };
    const spoken = base.verbetes.brahmagupta.vozes.eve;
    spoken[0].frases.push({ n: 1, desde: 100 });
    spoken[1] = { ficheiro: "eve/entries/brahmagupta.3.mp3", ms: 1200, hash: "abc", frases: [{ n: 9, desde: 0 }] };
    base.verbetes.euclides.vozes = { ana: [] };
    const faults = lessonFaults(base, "pt", []);
    const has = (text) => expect(faults.some((fault) => fault.includes(text)), `${text} in ${faults.join("\n")}`).toBe(true);
    has('no block type "tabela"');
    has('the scene "a-cena-que-nao-ha" is not one the page carries');
    expect(faults.some((fault) => fault.includes('"a-balanca"'))).toBe(false);
    has('links "ninguem", which is no entry');
    has("every solution line must check");
    has('no generator "nao-existe"');
    has('the chapters list "99-perdida"');
    has('entry euclides: "see also" names "ninguem"');
    has('links "ideia:fazer-o-mesmo-aos-dois-lados", which is no entry');
    has('the scene "nenhuma-cena" is not one the page carries');
    has("the drawing marks step 3, the figure has 2");
    has("step 2 brings nothing into the drawing");
    has(`block ${dataBlock}: em varia`);
    has('sentences of "b3": [90,200] is not a sentence of its 144 characters');
    has('sentences of "b99": no such block');
    has("clip eve b3: a mark names sentence 5, the block has 2");
    has("clip eve p1.p7: no such hint");
    has('clip eve p1.p7: a clip is a file "eve/lessons/…/<name>.mp3"');
    has("clip eve p1.p7: a clip has its length in milliseconds");
    has("clip eve p1.p7: a clip's hash is lower-case hexadecimal");
    has('entry brahmagupta clip eve 1: sentence 1 starts in order within the clip');
    has('entry brahmagupta clip eve 2: the clip\'s file is "eve/entries/brahmagupta.2.mp3"');
    has("entry brahmagupta clip eve 2: a clip's hash is 12 lower-case hexadecimal digits");
    has("entry brahmagupta clip eve 2: the clip reads sentence 9, which the entry does not number");
    has('entry euclides: no voice "ana"');
    has("entry euclides voice ana: a voice is a non-empty list of clips");

    // Pictures: one of svg and url, the url a carried file and never an
    // address, a picture from outside with its four credits.
    const image = (change) => ({ natureza: "desenho", legenda: [{ t: "Uma balança." }], url: "balanca.png", ...change });
    const pictures = pictureFaults(
      [
        image({}),
        image({ svg: "<svg/>" }),
        image({ url: undefined }),
        image({ url: "https://example.org/balanca.png" }),
        image({ url: "../balanca.png" }),
        image({ url: "nenhuma.png" }),
        image({ autor: "Equipa Lumaro", licenca: "CC BY 4.0" }),
        image({ autor: "A", licenca: "B", fonteNome: "C", fonte: "javascript:alert(1)" }),
        image({ natureza: "", legenda: [] }),
      ],
      "entry x",
    );
    const pictured = (text) => expect(pictures.some((fault) => fault.includes(text)), `${text} in ${pictures.join("\n")}`).toBe(true);
    expect(pictures.some((fault) => fault.startsWith("entry x picture 1:"))).toBe(false);
    pictured("picture 2: a picture is drawn in its svg or carried as a file, one of the two");
    pictured("picture 3: a picture is drawn in its svg or carried as a file, one of the two");
    pictured('picture 4: the url "https://example.org/balanca.png" is the file name of a picture carried with the page, not an address');
    pictured('picture 5: the url "../balanca.png" is the file name');
    pictured('picture 6: the page carries no picture "nenhuma.png"');
    pictured("picture 7: a picture from outside names its fonte");
    pictured("picture 7: a picture from outside names its fonteNome");
    pictured('picture 8: the source "javascript:alert(1)" is a web address');
    pictured("picture 9: a picture says what kind it is");
    pictured("picture 9 caption: runs must be a non-empty list");
    // A picture the content names is a file the page carries.
    expect(pictureUrl("balanca.png")).toBe(PICTURES["balanca.png"]);
    expect(pictureUrl("toString")).toBeNull();

    // The books open only entries there are, and an entry's book places are
    // blocks of the books.
    const withLinks = structuredClone(CONTENT.pt);
    withLinks.verbetes.equacao.onde.push({ livro: "b24", bloco: "i.9.9", titulo: "Nenhum" }, { livro: "b99", bloco: "i.1.2", titulo: "Nenhum" });
    const chapters = chaptersOf("pt");
    chapters["b23/01"] = { ...chapters["b23/01"], margem: { "i.1.2": { verbetes: [{ palavras: "equação", id: "ninguem" }] } } };
    const linkFaults = bookLinkFaults(withLinks, "pt", LIVROS.pt, chapters);
    expect(linkFaults).toEqual([
      'books/pt/b23/01 i.1.2: the words "equação" open "ninguem", which is no entry',
      'lessons/pt entry equacao: a place names "b24 i.9.9", which is in no chapter of the books',
      'lessons/pt entry equacao: a place names "b99 i.1.2", which is in no chapter of the books',
    ]);

    const ideas = structuredClone(ideasOf("pt"));
    ideas[0].ligacoes.push({ tipo: "quase igual", outra: { id: "nenhuma", lugar: { x: 0, y: 0 } } });
    ideas[0].vive = [...(ideas[0].vive ?? []), { cena: "cena-nenhuma" }];
    const ideaIssues = ideaFaults(ideas, { ...MAPS.pt, TILE_KEYS: ["0_0"] }, "pt", THEME_LESSONS, []);
    const found = (text) => expect(ideaIssues.some((fault) => fault.includes(text)), `${text} in ${ideaIssues.join("\n")}`).toBe(true);
    found('no connection kind "quase igual"');
    found('it lives in the scene "cena-nenhuma", which the page does not carry');
    found('leads to "nenhuma"');
    found("the tiles are those that hold ideas");
    found("which is not there");
  });
});

describe("an entry's book places", () => {
  it("open the reader at the block, in the chapter whose id begins the block's", () => {
    expect(bookPlaceRoute(livrosPt, { livro: "b24", bloco: "i.1.2" })).toEqual({ screen: "leitor", livro: "b24", capitulo: "01", bloco: "i.1.2" });
    expect(bookPlaceRoute(livrosEn, { livro: "b23", bloco: "ii.2.5" })).toEqual({ screen: "leitor", livro: "b23", capitulo: "02", bloco: "ii.2.5" });
    for (const place of [{ livro: "b99", bloco: "i.1.2" }, { livro: "b24", bloco: "ix.1.2" }, { livro: "b24", bloco: "i" }, { livro: "b24" }]) expect(bookPlaceRoute(livrosPt, place)).toBeNull();
    expect(bookPlaceRoute(null, { livro: "b24", bloco: "i.1.2" })).toBeNull();
  });
});
