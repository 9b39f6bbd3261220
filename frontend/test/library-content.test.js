// The library's authoring checks, run over every content file: both
// catalogues, every chapter module they list (and no chapter file they do
// not), the same books, chapters, blocks and engine lines in both languages,
// and every block type, aside kind, tool and margin field used somewhere; and
// the proposition comparison, held to its format and to the books it opens.
import { readdirSync } from "node:fs";
import path from "node:path";

import { describe, expect, it } from "vitest";

import { ASIDE_KINDS } from "../src/corrector/library/chapter.js";
import { BLOCK_TYPES, MARGIN_FIELDS, TOOL_TYPES, catalogueFaults, chapterFaults, featuresUsed } from "../src/corrector/library/checks.js";
import { readFigure } from "../src/corrector/figures/notation.js";
import { BOOK_IDEAS } from "../src/corrector/library/shelf.js";
import { COMPARED_BOOKS, comparisonFaults } from "../src/corrector/library/comparison.js";
import comparisonEn from "../src/content/books/comparacao/en.js";
import comparisonPt from "../src/content/books/comparacao/pt.js";
import * as en from "../src/content/books/en.js";
import * as pt from "../src/content/books/pt.js";

// What both languages' copies of a live figure must share: the kinds of its
// panels and its controls' names, ranges and starts (the words differ).
const figureShape = (figura) =>
  figura ? { name: figura.name, panels: figura.paineis.map((panel) => panel.kind), controls: readFigure(figura).controls.map(({ name, min, max, step, start }) => [name, min, max, step, start]) } : null;

const CONTENT = path.resolve(import.meta.dirname, "../src/content/books");
const catalogues = { pt, en };
const comparisons = { pt: comparisonPt, en: comparisonEn };

async function chaptersOf(module) {
  const out = [];
  for (const book of module.livros) {
    for (const entry of book.capitulos) out.push({ book, entry, chapter: (await module.capitulos[`${book.id}/${entry.ficheiro}`]()).default });
  }
  return out;
}

describe("the library's content", () => {
  for (const [language, module] of Object.entries(catalogues)) {
    it(`has a sound ${language} catalogue and chapters`, async () => {
      expect(catalogueFaults(module, { language })).toEqual([]);
      const chapters = await chaptersOf(module);
      expect(chapters.flatMap(({ chapter, book, entry }) => chapterFaults(chapter, { book, entry }))).toEqual([]);
      // Every chapter file in the folder is one the catalogue lists.
      const files = readdirSync(path.join(CONTENT, language), { recursive: true })
        .filter((name) => name.endsWith(".js"))
        .map((name) => name.replace(/\.js$/, "").split(path.sep).join("/"));
      expect(files.sort()).toEqual(Object.keys(module.capitulos).sort());
    });
  }

  it("has the same books, chapters, blocks and engine lines in both languages", async () => {
    const [left, right] = [await chaptersOf(pt), await chaptersOf(en)];
    const shape = (list) => list.map(({ chapter }) => ({ key: `${chapter.livro}/${chapter.ficheiro}`, blocks: chapter.blocos.map((b) => [b.id, b.tipo, b.motor ?? null, b.aparte ?? null, b.numero ?? null, figureShape(b.figura)]), examples: chapter.exemplos, margins: Object.keys(chapter.margem) }));
    expect(shape(right)).toEqual(shape(left));
    // The English catalogue names the same statements.
    expect(en.livros.map((b) => b.capitulos.map((c) => c.titulos.map((t) => t[0])))).toEqual(pt.livros.map((b) => b.capitulos.map((c) => c.titulos.map((t) => t[0]))));
  });

  it("uses every block type, aside kind, tool and margin field, with worked examples and spoken clips", async () => {
    for (const module of Object.values(catalogues)) {
      const used = featuresUsed((await chaptersOf(module)).map(({ chapter }) => chapter));
      const needed = [
        ...BLOCK_TYPES.map((type) => `tipo:${type}`),
        ...ASIDE_KINDS.map((kind) => `aparte:${kind}`),
        ...TOOL_TYPES.map((type) => `abre:${type}`),
        ...MARGIN_FIELDS.map((field) => `margem:${field}`),
        "ferramenta", "campo:numero", "campo:motor", "campo:axioma", "campo:pagina", "campo:figura", "exemplos", "partes", "vozes",
      ];
      expect(needed.filter((feature) => !used.has(feature))).toEqual([]);
      expect(module.livros.length).toBeGreaterThanOrEqual(2);
      for (const book of module.livros) expect(book.capitulos.length).toBeGreaterThanOrEqual(3);
    }
  });

  it("writes the Portuguese books in the Portuguese of Portugal", async () => {
    const BRAZILIAN = /(?<![\p{L}])(você|vocês|Resolva|Calcule|Escreva|Divida|Encontre|Faça|Simplifique|Substitua|Digite|Toque|Clique|Bhaskara|embaixo|celular|tela|arquivo|câmera|usuário|salvar|fatorando)(?![\p{L}])/u;
    const texts = [];
    for (const { chapter } of await chaptersOf(pt)) {
      for (const block of chapter.blocos) {
        texts.push(block.texto);
        if (block.figura) texts.push(block.figura.como, ...block.figura.paineis.flatMap((panel) => Object.values(panel.campos)));
      }
      for (const margin of Object.values(chapter.margem)) {
        texts.push(...Object.values(margin.modos ?? {}), ...(margin.notas ?? []).map((note) => note.texto));
      }
    }
    texts.push(comparisonPt.titulo, ...comparisonPt.traducoes.flatMap((entry) => [entry.texto, entry.licenca]), ...comparisonPt.passos.map((step) => step.texto));
    expect(texts.filter((text) => BRAZILIAN.test(text))).toEqual([]);
  });

  it("has a sound proposition comparison in both languages, whose every way into a book of the library opens its block", async () => {
    for (const [language, module] of Object.entries(catalogues)) {
      const comparison = comparisons[language];
      expect(comparisonFaults(comparison), `${language} comparison`).toEqual([]);
      // Every quoted text says under what licence it is quoted.
      for (const entry of comparison.traducoes) expect(entry.licenca, `${language} ${entry.livro}`).toMatch(language === "pt" ? /domínio público/ : /public domain/);
      let held = 0;
      for (const entry of comparison.traducoes) {
        const book = module.livros.find((listed) => listed.id === entry.livro);
        // A book the library lacks is named, not linked (the screen says so).
        if (!book) continue;
        held += 1;
        expect(book.capitulos.map((chapter) => chapter.ficheiro), `${language} ${entry.livro}`).toContain(entry.capitulo);
        const chapter = (await module.capitulos[`${entry.livro}/${entry.capitulo}`]()).default;
        expect(chapter.blocos.some((block) => block.id === entry.bloco), `${language} ${entry.livro} ${entry.bloco}`).toBe(true);
      }
      // The comparison is reached from a book of the library that carries it.
      expect(held, `${language} books holding the proposition`).toBeGreaterThan(0);
      expect(module.livros.filter((book) => COMPARED_BOOKS.includes(book.id)).length).toBe(held);
    }
  });

  it("opens only ideas that the ideas content holds, in both languages", async () => {
    const held = {
      pt: Object.values(import.meta.glob("../src/content/ideas/pt/*.js", { eager: true, import: "default" })).map((idea) => idea.id),
      en: Object.values(import.meta.glob("../src/content/ideas/en/*.js", { eager: true, import: "default" })).map((idea) => idea.id),
    };
    for (const [language, module] of Object.entries(catalogues)) {
      const named = new Set(Object.values(BOOK_IDEAS));
      for (const places of Object.values(module.aprendido)) for (const place of places) for (const id of place.ideias ?? []) named.add(id);
      for (const { chapter } of await chaptersOf(module)) for (const margin of Object.values(chapter.margem)) for (const id of margin.ideias ?? []) named.add(id);
      expect([...named].filter((id) => !held[language].includes(id)), `${language} ideas`).toEqual([]);
    }
    expect(BOOK_IDEAS.b44).toBe("as-nocoes-comuns");
  });

  it("finds the faults it is there for", () => {
    const book = { id: "b23" };
    const entry = { ficheiro: "01", id: "i", titulo: "T", voz: false, margem: true, titulos: [["i.9", "1", "x"]] };
    const chapter = {
      livro: "b23",
      ficheiro: "01",
      id: "i",
      titulo: "T",
      blocos: [
        { id: "i.1", tipo: "para", texto: "An *open italic" },
        { id: "i.1", tipo: "formula", texto: "\\frac{1}{" },
        { id: "j.2", tipo: "poem", texto: "$x" },
        { id: "i.3", tipo: "exercise", texto: "3x", motor: "3x" },
        { id: "i.4", tipo: "figure", texto: "A slider out of its range.", figura: { name: "f", paineis: [{ kind: "grafico", campos: { varia: "a de 0 a 100, começa em 200" } }] } },
        { id: "i.5", tipo: "para", texto: "Not a figure.", figura: { name: "g", paineis: [{ kind: "grafico", campos: { varia: "a de 0 a 1" } }] } },
        { id: "i.6", tipo: "figure", texto: "Nothing moves.", figura: { name: "h", paineis: [{ kind: "grafico", campos: { funcoes: "x" } }] } },
      ],
      margem: { "i.1": { notas: [{ palavras: "closed", texto: "t" }], modos: { louder: "t" }, tenta: { de: "i.1", ate: "i.3" } }, "i.8": {} },
      exemplos: [{ bloco: "i.3", ate: "i.1", linhas: [] }],
      vozes: { eve: { "i.1": { ficheiro: "eve/b23/i.2.mp3", ms: 10, hash: "xyz", marcas: [[20, 3]] } } },
    };
    const faults = chapterFaults(chapter, { book, entry }).join("\n");
    for (const expected of ['"*" is not closed', "KaTeX cannot typeset", "used twice", 'does not begin with "i."', 'no block is of type "poem"', '"$" is not closed', "needs its number", "no equation", "not in the block", 'no reading mode "louder"', "does not run forwards from after", "there is no such block", "its blocks do not run forwards", '"voz" says false', 'is not "eve/b23/i.1.mp3"', "not 16 hexadecimal", "the mark [20, 3]", 'names no block', "the live figure cannot be read (em varia", "only a figure block has a live figure", "no control and no expression"]) {
      expect(faults).toContain(expected);
    }
    expect(catalogueFaults({ livros: [{ id: "x1", titulo: "T", original: "T", autores: [], traducao: "", licenca: "CC", atribuicao: null, credito: null, capitulos: [] }], capitulos: { "b9/01": () => null } }, { language: "pt" }).join("\n")).toMatch(
      /not of the form[\s\S]*no authors[\s\S]*translation line[\s\S]*go together[\s\S]*no chapters[\s\S]*of no listed chapter/,
    );
  });
});
