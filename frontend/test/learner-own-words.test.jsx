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
