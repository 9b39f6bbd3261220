// @vitest-environment happy-dom
// Words a learner reads that are theirs, not the program's: how many pages
// were written since the last copy, said as pages; the name of a step only
// where a chain has more than one to tell apart; the reading of a review
// named without the program's insides. In English and in the Portuguese of
// the corrector; the notebook's table is English only.
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import en from "../src/corrector/words/en.js";
import pt from "../src/corrector/words/pt-BR.js";
import notebook from "../src/words/topics-en.js";
import { ChainLinks } from "../src/corrector/screens/Explain.jsx";
import { Inline } from "../src/corrector/help/Pieces.jsx";
import { quotedAsSaid } from "../src/corrector/help/HelpScreen.jsx";
import { assembleWords } from "../src/corrector/strings.js";
import { livros as englishBooks } from "../src/content/books/en.js";
import englishLessons from "../src/content/lessons/en.js";
import { notationFor } from "../src/frame/notation.js";

describe("the words a learner reads", () => {
  it.each([
    ["en", 0, "No page written"],
    ["en", 1, "1 page written"],
    ["en", 5, "5 pages written"],
    ["pt-BR", 0, "Nenhuma página escrita"],
    ["pt-BR", 1, "1 página escrita"],
    ["pt-BR", 5, "5 páginas escritas"],
  ])("since the last copy, in %s, %i pages read “%s”", (locale, count, said) => {
    const table = { en, "pt-BR": pt }[locale];
    expect(table.copiesWords.written(count)).toBe(said);
    // The label before the count is a time, not the start of a sentence the
    // number would end ("Written since 5").
    expect(`${table.copiesWords.since} ${table.copiesWords.written(count)}`).not.toMatch(/\d$/);
  });

  // What a restore says agrees with its count, verb and all; the copy's file
  // is named in the learner's language.
  it.each([
    ["en", 1, ["1 comes in.", "It is not", "1 is here already.", "It stays as it is here.", "1 page came in", "1 page was here already and stayed as it was.", "1 lesson done elsewhere now counts here."]],
    ["en", 3, ["3 come in.", "They are not", "3 are here already.", "They stay as they are here.", "3 pages came in", "3 pages were here already and stayed as they were.", "3 lessons done elsewhere now count here."]],
    ["pt-BR", 1, ["1 entra.", "Não está", "1 já cá está.", "Fica como está aqui.", "1 página entrou", "1 página já cá estava e ficou como estava.", "1 lição feita noutro sítio conta agora aqui."]],
    ["pt-BR", 3, ["3 entram.", "Não estão", "3 já cá estão.", "Ficam como estão aqui.", "3 páginas entraram", "3 páginas já cá estavam e ficaram como estavam.", "3 lições feitas noutro sítio contam agora aqui."]],
  ])("a restore in %s of %i pages says it in number", (locale, n, said) => {
    const c = { en, "pt-BR": pt }[locale].copiesWords;
    const shown = [c.enter(n), c.enterNote(n), c.already(n), c.alreadyNote(n), c.entered(n), c.stayed(n), c.lessonsCount(n)];
    expect(shown.map((text, i) => (i === 1 ? text.slice(0, said[1].length) : text))).toEqual(said);
  });

  it.each([
    ["en", "Lumaro-copy-2025-03-14.lumaro", "Lumaro-copy-2025-03-14.lumaro"],
    ["pt-BR", "Lumaro-copy-2025-03-14.lumaro", "Lumaro-copia-2025-03-14.lumaro"],
    ["pt-BR", "Lumaro-copy.lumaro", "Lumaro-copia.lumaro"],
    ["pt-BR", "Minha.lumaro", "Minha.lumaro"],
  ])("a copy's file in %s made as %s is kept as %s", (locale, made, kept) => {
    expect({ en, "pt-BR": pt }[locale].copiesWords.fileName(made)).toBe(kept);
  });

  // Every text of a table, its computed ones called with sample values.
  const textsOf = (value, out = []) => {
    if (typeof value === "string") out.push(value);
    else if (typeof value === "function") {
      try {
        textsOf(value("A", "B", "C"), out);
      } catch {
        // A text computed from other values than these.
      }
    } else if (value && typeof value === "object") for (const inner of Object.values(value)) textsOf(inner, out);
    return out;
  };

  it.each(["en", "en-GB"])("the %s screens quote in English, not with «»", (table) => {
    const quoted = [...textsOf(assembleWords(table)), ...textsOf(englishLessons)].filter((text) => /[«»]/.test(text));
    expect(quoted).toEqual([]);
    // A help article's button names are quoted as the language quotes.
    expect(renderToStaticMarkup(<Inline text="Choose «Save a copy»." />)).toContain("“Save a copy”");
    expect(quotedAsSaid("then «Save a")).toBe("then “Save a");
    expect(pt.helpWords.quoted("Guardar uma cópia")).toBe("«Guardar uma cópia»");
  });

  it("says a book is translated by Lumaro only where it is", () => {
    expect(englishBooks.every((book) => book.traducao === "")).toBe(true);
    expect(en.libraryWords.lead).not.toMatch(/translat/i);
  });

  const link = (letter, does = null) => ({ letter, does, values: {}, parts: [{ from: "2x", to: "8" }], line: null, last: false, failing: false });
  it.each([
    [1, [link("a")], []],
    [2, [link("a"), link("b")], ["Step a:", "Step b:"]],
  ])("a chain of %i steps names them only when it has more than one", (_, links, names) => {
    const html = renderToStaticMarkup(<ChainLinks chain={{ links, n: 2 }} notation={notationFor("en")} />);
    expect([...html.matchAll(/class="cx-chain-letter">([^<]*)</g)].map((match) => match[1])).toEqual(names);
  });

  it("names the reading of a review without the program's insides", () => {
    for (const table of Object.values(notebook)) if (table?.readAs) expect(table.readAs).not.toMatch(/core|engine/i);
  });
});
