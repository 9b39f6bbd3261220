// The help: reading articles (front matter, answer, steps with pictures,
// boxes), the authoring checks at load over both languages' files and over
// broken fixtures, the screen help's steps, and the search with and without
// accents, the learner's own words, scores, order and snippets.
import { describe, expect, it } from "vitest";

import { AuthoringError, buildHelp, readArticle, screenSteps } from "../src/corrector/help/articles.js";
import { drawingOf, helpIn, HELP_FILES, HELP_SOURCES } from "../src/corrector/help/content.js";
import ptTable from "../src/corrector/words/pt-BR.js";
import enTable from "../src/corrector/words/en.js";
import { fold, searchHelp, sentencesOf, snippetOf } from "../src/corrector/help/search.js";

const article = (front, body) => `---\n${front}\n---\n${body}`;
const BASIC = "title: Uma pergunta?\nupdated: 2026-01-02";

describe("an article file", () => {
  it("reads its front matter, answer, steps with continued lines and a picture, and each kind of box", () => {
    const read = readArticle(
      "help/comecar/um.md",
      article(
        "title: Como faço?\nalso: a, b c\nscreens: line 2-3, write 1\nupdated: 2026-01-02\nnext: dois",
        [
          "A resposta curta. Segunda frase.",
          "",
          "1. Primeiro passo",
          "  continua aqui.",
          "2. Segundo passo.",
          "  ![A página](pagina-marcada)",
          "3. Terceiro.",
          "",
          "::: exemplo",
          "Um **exemplo** com «Guardar».",
          ":::",
          "::: par Assim e assim não",
          "assim: a-sim",
          "assim-nao: a-nao",
          "Texto do par.",
          ":::",
          "::: medida Medidas",
          "barra: Certas | 80 | quatro em cinco",
          "conta: Deslizes | 2",
          "fichas: 3 | certas; 1 | errada",
          ":::",
        ].join("\n"),
      ),
    );
    expect(read).toMatchObject({ id: "um", subject: "comecar", title: "Como faço?", also: ["a", "b c"], next: ["dois"], answer: "A resposta curta. Segunda frase.", stepCount: 3 });
    expect(read.screens).toEqual({ line: { from: 2, to: 3 }, write: { from: 1, to: 1 } });
    const [steps, example, pair, measure] = read.blocks;
    expect(steps.steps[0].text).toBe("Primeiro passo continua aqui.");
    expect(steps.steps[1].picture).toEqual({ caption: "A página", id: "pagina-marcada" });
    expect(example).toMatchObject({ box: "exemplo", title: null, paragraphs: ["Um **exemplo** com «Guardar»."] });
    expect(pair).toMatchObject({ box: "par", assim: "a-sim", assimNao: "a-nao" });
    expect(measure.rows).toEqual([
      { row: "barra", label: "Certas", percent: 80, under: "quatro em cinco" },
      { row: "conta", label: "Deslizes", value: "2" },
      { row: "fichas", chips: [{ value: "3", label: "certas" }, { value: "1", label: "errada" }] },
    ]);
    // The line screen's overlay shows steps 2 and 3 only.
    expect(screenSteps(read, "line").map((step) => step.n)).toEqual([2, 3]);
  });

  it.each([
    ["title: T", "A.", 'updated: YYYY-MM-DD'],
    ["updated: 2026-01-02", "A.", "has a title"],
    [BASIC, "1. Um.\n3. Três.", "the steps are numbered 1, 2, 3…: step 2 says 3"],
    [BASIC, "1. Primeiro.\n\nDepois.", "the first block is a paragraph"],
    [`${BASIC}\nscreens: home 1`, "A.\n\n1. Um.", 'no screen "home" carries help'],
    [`${BASIC}\nscreens: line 2-3`, "A.\n\n1. Um.\n2. Dois.", 'names step 3, the article has 2'],
    [BASIC, "A.\n\n::: nota\nsem título\n:::", 'a box "nota" has a title'],
    [BASIC, "A.\n\n::: par P\nassim: x\n:::", 'a pair has the lines "assim:" and "assim-nao:"'],
    [BASIC, "A.\n\n::: medida M\nbarra: X | 120 | y\n:::", "percent 0–100"],
    [BASIC, "A.\n\n::: caixa C\nx\n:::", 'no box "caixa"'],
    [`${BASIC}\ncolor: red`, "A.", 'no front matter key "color"'],
  ])("refuses %j / %j: %s", (front, body, rule) => {
    expect(() => readArticle("help/s/a.md", article(front, body))).toThrow(rule);
  });
});

describe("the help of each language", () => {
  it("loads both languages' files with every rule kept, and every pair's drawings exist", () => {
    for (const lang of ["pt", "en"]) {
      const { help, error } = helpIn(lang);
      expect(error, error?.message).toBeUndefined();
      expect(help.subjects).toHaveLength(7);
      for (const found of help.articles) {
        for (const block of found.blocks) if (block.box === "par") expect(drawingOf(block.assim) && drawingOf(block.assimNao)).toBeTruthy();
      }
      // Every step's picture comes in light and dark, and says how it was taken.
      const pictures = help.articles.flatMap((found) => found.blocks.filter((block) => block.kind === "steps").flatMap((block) => block.steps)).filter((step) => step.picture);
      expect(pictures.length).toBeGreaterThanOrEqual(3);
      for (const { picture } of pictures) {
        expect(picture.light).toMatch(new RegExp(`${picture.id}\\.webp$`));
        expect(picture.dark).toMatch(new RegExp(`${picture.id}-dark\\.webp$`));
        // English pictures come from the English folder only.
        expect(picture.light.includes("/help/en/pictures/")).toBe(lang === "en");
        expect(HELP_SOURCES[lang].pictures.taken[picture.id]).toMatchObject({ screen: expect.any(String), ring: expect.any(String) });
      }
      // The five screens that carry a "?" each open one article.
      expect(Object.keys(help.screens).sort()).toEqual(["by-hand", "line", "sign-in", "sign-in-code", "write"]);
    }
    // English carries every Portuguese article, under the same subject and in the same order.
    const questions = (lang) => helpIn(lang).help.subjects.map((subject) => [subject.id, subject.questions]);
    expect(questions("en")).toEqual(questions("pt"));
  });

  const files = (more = {}) => ({
    "help/a/um.md": article(`${BASIC}\nscreens: line 1`, "A.\n\n1. Um."),
    "help/b/dois.md": article(`${BASIC}\nnext: um`, "B."),
    ...more,
  });
  const subjects = (more = {}) => ({
    subjects: [
      { id: "a", title: "A", icon: "book", questions: ["um"] },
      { id: "b", title: "B", icon: "mail", questions: ["dois"] },
    ],
    asked: ["dois"],
    ...more,
  });

  it.each([
    ["an article in no subject", { files: files({ "help/b/tres.md": article(BASIC, "C.") }), subjects: subjects() }, "every article is listed once"],
    ["a subject listing a missing article", { files: files(), subjects: subjects({ subjects: [...subjects().subjects, { id: "c", title: "C", icon: "page", questions: ["nada"] }] }) }, 'lists "nada", which has no file'],
    ["an article under another subject", { files: files(), subjects: subjects({ subjects: [{ id: "a", title: "A", icon: "book", questions: ["um", "dois"] }] }) }, "not its own subject"],
    ["a missing next", { files: files({ "help/b/dois.md": article(`${BASIC}\nnext: zero`, "B.") }), subjects: subjects() }, '"next" names "zero"'],
    ["a missing asked", { files: files(), subjects: subjects({ asked: ["zero"] }) }, '"asked" names "zero"'],
    ["two articles for one screen", { files: files({ "help/b/dois.md": article(`${BASIC}\nscreens: line 1`, "B.\n\n1. Um.") }), subjects: subjects() }, 'the screen "line" opens one article'],
    ["an unknown icon", { files: files(), subjects: subjects({ subjects: [{ id: "a", title: "A", icon: "star", questions: ["um"] }, subjects().subjects[1]] }) }, 'no icon "star"'],
    ["a step's picture without its light file", { files: files({ "help/a/um.md": article(BASIC, "A.\n\n1. Um.\n  ![Ecrã](ecra)") }), subjects: subjects(), pictures: { files: { "p/ecra-dark.webp": "/d.webp" }, taken: {} } }, 'step 1 shows the picture "ecra", which has no file "ecra.webp"'],
    ["a step's picture the map does not describe", { files: files({ "help/a/um.md": article(BASIC, "A.\n\n1. Um.\n  ![Ecrã](ecra)") }), subjects: subjects(), pictures: { files: { "p/ecra.webp": "/l.webp", "p/ecra-dark.webp": "/d.webp" }, taken: {} } }, "which the pictures' map does not describe"],
    ["a picture taken without its ring", { files: files(), subjects: subjects(), pictures: { files: { "p/ecra.webp": "/l.webp", "p/ecra-dark.webp": "/d.webp" }, taken: { ecra: { screen: "line", state: "s", area: "a" } } } }, 'the picture "ecra" says its screen, state, ring, area'],
    ["a picture of the map without its file", { files: files(), subjects: subjects(), pictures: { files: {}, taken: { ecra: { screen: "line", state: "s", ring: "r", area: "a" } } } }, 'the picture "ecra" has the file "ecra.webp"'],
    ["a repeated address", { files: files(), subjects: subjects({ slugs: { um: "x", dois: "x" } }) }, 'the address "x" is used twice'],
  ])("refuses %s", (_name, source, rule) => {
    expect(() => buildHelp(source)).toThrow(AuthoringError);
    expect(() => buildHelp(source)).toThrow(rule);
  });

  it("takes a step's picture with its dark twin, and without one when it has none", () => {
    const taken = { ecra: { screen: "line", state: "s", ring: "r", area: "a" }, so: { screen: "line", state: "s", ring: "r", area: "a" } };
    const source = {
      files: files({ "help/a/um.md": article(`${BASIC}\nscreens: line 1`, "A.\n\n1. Um.\n  ![Ecrã](ecra)\n2. Dois.\n  ![Só](so)") }),
      subjects: subjects(),
      pictures: { files: { "p/ecra.webp": "/l.webp", "p/ecra-dark.webp": "/d.webp", "p/so.webp": "/so.webp" }, taken },
    };
    const [one, two] = buildHelp(source).byId.get("um").blocks[0].steps;
    expect(one.picture).toEqual({ caption: "Ecrã", id: "ecra", light: "/l.webp", dark: "/d.webp" });
    expect(two.picture).toEqual({ caption: "Só", id: "so", light: "/so.webp", dark: null });
  });

  it("drops what a partial language lacks instead", () => {
    const listed = [{ id: "a", title: "A", icon: "book", questions: ["um", "zero"] }, subjects().subjects[1]];
    const source = { files: files({ "help/b/dois.md": article(`${BASIC}\nnext: zero, um`, "B.") }), subjects: subjects({ subjects: listed, asked: ["zero", "dois"] }), partial: true };
    const help = buildHelp(source);
    expect(help.byId.get("dois").next).toEqual(["um"]);
    expect(help.asked).toEqual(["dois"]);
    expect(help.subjects[0].questions).toEqual(["um"]);
  });
});

describe("searching the help", () => {
  const pt = helpIn("pt").help;
  const en = helpIn("en").help;
  const ids = (found) => found.results.map((result) => result.article.id);

  it("folds accents, case and spaces on both sides", () => {
    expect(fold("  Fração  É ").folded).toBe("fracao e");
    expect(ids(searchHelp(pt, "fracao"))).toEqual(ids(searchHelp(pt, "FRAÇÃO")));
    expect(ids(searchHelp(pt, "fracao"))[0]).toBe("fracoes-no-teclado");
    expect(ids(searchHelp(pt, "codigo   nao"))).toContain("o-codigo-nao-chegou");
  });

  it("searches nothing under two characters, and two do search", () => {
    expect(searchHelp(pt, "a")).toEqual({ searched: false, ownWord: null, results: [] });
    expect(searchHelp(pt, " é ").searched).toBe(false);
    expect(searchHelp(pt, "ab").searched).toBe(true);
  });

  it("knows the learner's words and says what the application calls them", () => {
    const found = searchHelp(pt, "PIN");
    expect(found.ownWord).toBe("código");
    expect(ids(found).slice(0, 3)).toEqual(["o-codigo-nao-chegou", "o-codigo-ja-nao-serve", "entrar-na-conta"]);
    expect(searchHelp(pt, "senhas").ownWord).toBeNull();
    const english = searchHelp(en, "otp");
    expect(english.ownWord).toBe("code");
    expect(ids(english)).toContain("o-codigo-nao-chegou");
  });

  it("scores title 3, also or answer 2, any other sentence 1, then keeps the subjects' order", () => {
    const found = searchHelp(pt, "guardar");
    const scores = Object.fromEntries(found.results.map((result) => [result.article.id, result.score]));
    expect(scores["onde-ficam-as-paginas"]).toBe(2); // in its "also"
    expect(scores["uma-linha-mal-lida"]).toBe(1); // in a step
    const byScore = found.results.map((result) => result.score);
    expect([...byScore].sort((a, b) => b - a)).toEqual(byScore);
    expect(searchHelp(pt, "marca").results[0]).toMatchObject({ score: 3 });
    expect(searchHelp(pt, "zzzz").results).toEqual([]);
  });

  it("cuts a snippet to 46 characters each side of the match, marking it", () => {
    const sentence = "Uma frase bastante comprida que começa muito antes da palavra procurada e continua depois dela por muitas mais letras ainda.";
    const cut = snippetOf(sentence, "procurada");
    expect(cut.match).toBe("procurada");
    expect(cut.before.startsWith("…")).toBe(true);
    expect(Array.from(cut.before).length).toBe(47);
    expect(cut.after.endsWith("…")).toBe(true);
    expect(snippetOf("Próxima página.", "proxima")).toEqual({ before: "", match: "Próxima", after: " página." });
    expect(sentencesOf("Um. Dois! «Três» vem? 4 fim. e não corta.")).toEqual(["Um.", "Dois!", "«Três» vem?", "4 fim. e não corta."]);
  });

  it("is built from the sources the page carries", () => {
    expect(Object.keys(HELP_SOURCES.pt.files).length).toBeGreaterThan(20);
    expect(Object.keys(HELP_SOURCES.en.files).length).toBe(Object.keys(HELP_SOURCES.pt.files).length);
  });
});

describe("what the articles promise", () => {
  // Without the online service there is no sign-in at all: the short answer
  // of the article on signing in says so, before the steps of the form.
  it.each([
    ["pt", /precisa do serviço online/],
    ["en", /needs Lumaro's online service/],
  ])("the %s article on signing in answers first that it needs the online service", (lang, needs) => {
    const signIn = helpIn(lang).help.articles.find((found) => found.id === "entrar-na-conta");
    expect(signIn.answer).toMatch(needs);
  });
});

describe("the names of buttons in the articles", () => {
  // Every text leaf of a word table, and of the tables inside it.
  const leaves = (table, out = new Set(), seen = new Set()) => {
    if (typeof table === "string") out.add(table);
    else if (table && typeof table === "object" && !seen.has(table)) {
      seen.add(table);
      for (const value of Object.values(table)) leaves(value, out, seen);
    }
    return out;
  };
  const TABLES = { pt: leaves(ptTable), en: leaves(enTable) };

  for (const lang of ["pt", "en"]) {
    it(`name in «…» only what the ${lang} screens show`, () => {
      const unknown = [];
      for (const [file, text] of Object.entries(HELP_FILES[lang])) {
        for (const match of text.matchAll(/«([^»]+)»/g)) if (!TABLES[lang].has(match[1])) unknown.push(`${file}: «${match[1]}»`);
      }
      expect(unknown).toEqual([]);
    });
  }
});
