// Lines typed the keyboard's way, end to end: the built page in Debian's
// Chromium against the real service hosted by the loopback test bridge. On
// the writing screen a learner types ± as "+-" and ≠ as "!=": the note under
// the line before Enter and the line's mark after it say the line is right,
// as they do for the signs themselves. "+-" or "!=" right after an operand
// (a letter, a digit, a closing bracket, a factorial, a degree, a percent),
// which can also be the two signs it is made of, is read the way under
// which the working holds, and a line that holds neither way is wrong; a ±
// under "≠" says the value is neither. A line in doubt is drawn as the
// reading that decided its mark: "x=4+-1" after "x-3=0" as written, on the
// writing screen, the page and the line's screen, and "x=3+-√5" with its ±.
// A factorial set apart from its "=" is marked as always. The explanation of a slip names its place in the
// notebook's notation. In a notebook, the review of typed mathematics reads
// "!=" and "+-" as ≠ and ± where they are clear and shows "4!=24" read as
// written, as the corrector does. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let dataDir;
let bridge;
let browser;
const notebooks = [];

const call = (command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);

const WORDS = {
  "pt-BR": {
    today: "Hoje",
    heading: "Confiro enquanto escreves",
    right: "Está certa.",
    open: "Ainda não consigo conferir esta linha.",
    marks: { given: "Início de um cálculo", right: "Certo", wrong: "Errado", open: "Por conferir" },
  },
  en: {
    today: "Today",
    heading: "I check as you write",
    right: "It's right.",
    open: "I can't check this line yet.",
    marks: { given: "Start of a calculation", right: "Right", wrong: "Wrong", open: "To check" },
  },
};

// The first line, the lines typed after it, and what the note and the mark
// of each say: "right", "wrong" or "open".
const LINES = [
  [["x^2=25", "x=+-5"], ["right"]],
  [["x^2=25", "x=±5"], ["right"]],
  [["x^2=25", "x = +/- 5"], ["right"]],
  [["4 != 2x", "2 != x"], ["right"]],
  [["4 ≠ 2x", "2 ≠ x"], ["right"]],
  [["6 != 2x", "3 != x"], ["right"]],
  [["6 ≠ 2x", "3 ≠ x"], ["right"]],
  [["5! = 120", "4! = 20"], ["wrong"]],
  // A line of numbers alone is a factorial and an equals sign, or two
  // numbers set apart, which are not checked: wrong only when both fail.
  [["5! = 120", "4!=20"], ["open"]],
  [["5! = 120", "4!=4"], ["wrong"]],
  [["x^2-9 != 0", "x != +-3"], ["right"]],
  [["x^2-9 ≠ 0", "x ≠ ±3"], ["right"]],
  [["x^2-4 ≠ 0", "x ≠ ±3"], ["wrong"]],
  [["x^2-7x+10=0", "x=(7+-√(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=2"], ["right", "right", "right"]],
  [["x^2-6x+4=0", "x=3+-√5", "x=3+√6 ∨ x=3-√6"], ["right", "wrong"]],
  [["x-1=-6", "x=-3+-2"], ["right"]],
  [["x+3=1", "x=-3+-2"], ["wrong"]],
  // Right after a degree "+-" is also a plus and a negative angle: 35° − 5°
  // holds, 35° ± 5° does not.
  [["x-30°=0", "x=35°+-5°"], ["right"]],
  [["x-30°=0", "x=35°±5°"], ["wrong"]],
  // Right only as written: 4 + (−1) is 3, and 5 + (−2) is 3, where 4 ± 1
  // and 5 ± 2 would gain the false roots 5 and 7.
  [["x-3=0", "x=4+-1"], ["right"]],
  [["x=3", "x=5+-2"], ["right"]],
];

// Lines whose "+-" is in doubt and right as ±, drawn with the ± and no plus
// before a minus; and lines right only as written, drawn so, with no ±.
const PLUS_MINUS_DRAWN = new Set(["x=(7+-√(49-40))/2", "x=3+-√5"]);
const PLUS_MINUS = /^(?!.*\+\s*-).*\\pm/;
const WRITTEN_DRAWN = new Set(["x=35°+-5°", "x=4+-1", "x=5+-2"]);
const AS_WRITTEN = /^(?!.*\\pm).*\+\s*-/;

describe.skipIf(!present)("keyboard signs against the real service", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-keyboard-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", pageFolder(), "--languages", "pt-BR,en-US", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    for (const notebook of notebooks) await notebook.bridge.stop();
    for (const folder of [dataDir, ...notebooks.map((notebook) => notebook.dataDir)]) if (folder) await rm(folder, { recursive: true, force: true });
  });

  // A new page on the writing screen, its first line kept.
  async function begun(page, words, first) {
    await goTo(page, { screen: "home", depth: 0 });
    await page.getByRole("heading", { name: words.today }).waitFor();
    await goTo(page, { screen: "write", depth: 1 });
    await page.getByRole("heading", { name: words.heading }).waitFor();
    await page.keyboard.type(first);
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".cx-line-mark").allTextContents()).toEqual([words.marks.given]);
  }

  it.each(["pt-BR", "en"])("in %s, notes and marks a line typed with the keyboard's signs as the signs", async (locale) => {
    const words = WORDS[locale];
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale });
    await page.getByRole("heading", { name: words.today }).waitFor();
    for (const [[first, ...typed], saids] of LINES) {
      await begun(page, words, first);
      const shown = [words.marks.given];
      // The lines drawn: on the writing screen, then on the page's sheet.
      const drawn = () => page.locator(".cx-line-math annotation, .cx-sheet-typed annotation").allTextContents();
      const onPage = [];
      for (const [at, line] of typed.entries()) {
        const said = saids[at];
        await page.keyboard.type(line);
        // Before Enter: the note under the line being written.
        const note = page.locator(".cx-writing .cx-live-note");
        if (said === "wrong") await expect.poll(() => note.getAttribute("class"), { timeout: limit(20_000) }).toContain("cx-tone-wrong");
        else await expect.poll(() => note.innerText().catch(() => ""), { timeout: limit(20_000) }).toBe(words[said]);
        if (line === "x=+-5" || line === "x != +-3" || line === "x=(7+-√(49-40))/2") {
          const name = { "x=+-5": "live", "x != +-3": "not-equal", "x=(7+-√(49-40))/2": "formula" }[line];
          await page.screenshot({ path: path.join(ARTIFACTS, `keyboard-signs-${name}-${locale}.png`) });
        }
        // After Enter: the kept mark says the same.
        await page.keyboard.press("Enter");
        shown.push(words.marks[said]);
        await expect.poll(() => page.locator(".cx-line-mark").allTextContents(), { timeout: limit(20_000) }).toEqual(shown);
        const notebookId = await page.evaluate(() => history.state.route.notebookId);
        const kept = await call("read_page_marking", { notebookId });
        const mark = kept.exercises[0].lines[at + 1].mark;
        expect([line, mark.verdict, mark.slip?.kind ?? null]).toEqual([line, { right: "ok", wrong: "wrong", open: "unjudged" }[said], null]);
        // A "+-" the marker reads both ways is drawn with its ±, never as a
        // plus and a minus that lose a root, on the sheet and on the page.
        // A line right only as written is drawn as written, never with a ±
        // that gains a root: there and on the page.
        if (PLUS_MINUS_DRAWN.has(line) || WRITTEN_DRAWN.has(line)) {
          const drawing = PLUS_MINUS_DRAWN.has(line) ? PLUS_MINUS : AS_WRITTEN;
          await expect.poll(async () => (await drawn()).at(-1), { timeout: limit(20_000) }).toMatch(drawing);
          onPage.push([at + 1, drawing]);
        }
      }
      if (onPage.length) {
        const notebookId = await page.evaluate(() => history.state.route.notebookId);
        await goTo(page, { screen: "page", notebookId, depth: 2 });
        for (const [at, drawing] of onPage) await expect.poll(async () => (await drawn()).at(at), { timeout: limit(20_000) }).toMatch(drawing);
      }
    }
    expect(errors).toEqual([]);
    await context.close();
  });

  // A page written by hand: the line's screen draws its line in doubt as
  // the reading that decided its mark.
  it.each(["pt-BR", "en"])("in %s, the line's screen draws a line in doubt as the reading that decided it", async (locale) => {
    const words = WORDS[locale];
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale });
    await page.getByRole("heading", { name: words.today }).waitFor();
    const ink = { width: 120, height: 40, strokes: ["1 1 20 20 40 5"] };
    for (const [first, second, drawing] of [
      ["x-3=0", "x=4+-1", AS_WRITTEN],
      ["x^2-6x+4=0", "x=3+-√5", PLUS_MINUS],
    ]) {
      const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation: locale === "en" ? "en" : "pt" });
      const notebookId = view.notebook.id;
      const opened = await call("open_notebook", { notebookId });
      const lines = [first, second].map((read) => ({ read, ink, confidence: 0.97 }));
      await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines } });
      await goTo(page, { screen: "line", notebookId, exercise: 0, line: 1, depth: 1 });
      await expect.poll(async () => (await page.locator(".cx-line-math annotation").allTextContents()).at(0), { timeout: limit(20_000) }).toMatch(drawing);
    }
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each([
    ["pt-BR", "mmc(4;6)", "Olha para mmc(4; 6), na linha 1, e escreve de novo a linha 2 no teu caderno."],
    ["en", "lcm(4,6)", "Look at lcm(4, 6) on line 1, and write line 2 again in your notebook."],
  ])("in %s, the explanation of a slip names its place in the notebook's notation", async (locale, first, now) => {
    const words = WORDS[locale];
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale });
    await page.getByRole("heading", { name: words.today }).waitFor();
    await begun(page, words, first);
    await page.keyboard.type("24");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".cx-line-mark").allTextContents(), { timeout: limit(20_000) }).toEqual([words.marks.given, words.marks.wrong]);
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 1, depth: 3 });
    await page.getByText(now).waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, `keyboard-signs-place-${locale}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });

  // Each typed line and what the review card shows it read: the LaTeX of the
  // reading, or the line as typed where it reads no item (± is two values, as
  // the sign itself is).
  const REVIEWED = [
    ["x != 2", "x \\ne 2"],
    ["x ≠ 2", "x \\ne 2"],
    ["x = 2 +- 1", "x = 2 +- 1"],
    ["x = 2 ± 1", "x = 2 ± 1"],
    ["4!=24", "4! = 24"],
    ["4! = 24", "4! = 24"],
  ];

  it.each(["en-US", "pt-BR"])("in a notebook in %s, the review reads the keyboard's signs where they are clear and shows what it read", async (locale) => {
    const folder = await mkdtemp(path.join(tmpdir(), "lumaro-keyboard-notebook-"));
    const notebook = { dataDir: folder, bridge: await startBridge(["--data", folder, "--page", pageFolder(), "--languages", locale]) };
    notebooks.push(notebook);
    const context = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale, colorScheme: "light" });
    context.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(notebook.bridge.address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill(REVIEWED.map(([typed]) => typed).join("\n"));
    await page.getByRole("button", { name: "Review mathematics" }).click();
    const cards = page.locator(".nb-review-item .nb-review-notation");
    await expect.poll(() => cards.count(), { timeout: limit(20_000) }).toBe(REVIEWED.length);
    const shown = await cards.evaluateAll((all) => all.map((card) => (card.querySelector("annotation") ?? card.querySelector("pre"))?.textContent ?? ""));
    expect(shown).toEqual(REVIEWED.map(([, read]) => read));
    await cards.nth(2).scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(ARTIFACTS, `keyboard-signs-notebook-review-${locale}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });
});
