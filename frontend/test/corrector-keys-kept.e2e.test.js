// Keys that reach what the learner writes in, end to end: the built page in
// Debian's Chromium against the real service hosted by the loopback test
// bridge, with no online service set up. A question asked in any sheet
// (about the page, about one line, about a sentence of a book) is refused, and what the learner types
// next goes on into the question, in both languages, on a small computer and
// at the window's least width. A key event whose key is a control character
// (U+0000, as real dead keys send on some systems) writes nothing into the
// line being typed, and the service keeps no control character of a line.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector, typeLines } from "./support/corrector-checks.js";

const { pageFolder, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let dataDir;
let bridge;
let browser;

const call = (command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);

// A typed page written straight through the service.
async function writtenPage(lines) {
  const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation: "pt" });
  const notebookId = view.notebook.id;
  const opened = await call("open_notebook", { notebookId });
  const marking = await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines } });
  return { notebookId, marking };
}

describe.skipIf(!present)("keys kept for what the learner writes", () => {
  beforeAll(async () => {
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    bridge = await startBridge(["--data", dataDir, "--page", pageFolder(), "--languages", "pt-BR,en-US", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("goes on writing the question after Ask is refused, in the page's sheet, the line's and a book sentence's, in both languages, wide and narrow", async () => {
    const { notebookId } = await writtenPage(["2x + 3 = 7", "2x = 7 + 3"]);
    // How each sheet opens, with its field focused, and how it says that the
    // question was refused.
    const questionStays = (en) => (en ? /The question stays written\./ : /A pergunta fica escrita\./);
    const sheets = {
      page: {
        open: async (page, en) => {
          await goTo(page, { screen: "page", notebookId, depth: 1 });
          await page.getByRole("button", { name: en ? "More options" : "Mais opções" }).first().click();
          await page.getByRole("menuitem", { name: en ? "Ask a question about the page" : "Fazer uma pergunta sobre a página" }).click();
        },
        refused: questionStays,
      },
      line: {
        open: async (page, en) => {
          await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 1, depth: 1 });
          await page.getByRole("button", { name: en ? "Ask a question about this line" : "Fazer uma pergunta sobre esta linha" }).click();
        },
        refused: questionStays,
      },
      // A sentence of a book's chapter, pressed.
      book: {
        open: async (page) => {
          await goTo(page, { screen: "leitor", livro: "b23", capitulo: "01", depth: 1 });
          await page.locator('[data-block="i.1.4"] .lv-para').click({ position: { x: 100, y: 20 } });
          await page.getByRole("dialog").getByRole("textbox").click();
        },
        refused: (en) => (en ? /Asking the book needs the Lumaro service/ : /Para perguntar ao livro é preciso o serviço da Lumaro/),
      },
    };
    for (const locale of ["pt-BR", "en"]) {
      for (const [width, height] of [
        [1280, 832],
        [420, 640],
      ]) {
        for (const [name, { open, refused }] of Object.entries(sheets)) {
          const en = locale === "en";
          const where = `the ${name}'s sheet in ${locale} at ${width} px`;
          const { context, page, errors } = await openCorrector(browser, bridge.address, { locale, width, height });
          await page.locator(".cx-stage").waitFor();
          await open(page, en);
          const sheet = page.getByRole("dialog");
          const field = sheet.getByRole("textbox");
          await expect.poll(() => field.evaluate((element) => element === document.activeElement), where).toBe(true);
          await page.keyboard.type(en ? "Why does" : "Porque muda");
          await sheet.getByRole("button", { name: en ? "Ask" : "Perguntar", exact: true }).click();
          await sheet.getByRole("alert").getByText(refused(en)).waitFor();
          await expect.poll(() => field.evaluate((element) => element === document.activeElement), where).toBe(true);
          await page.keyboard.type(en ? " it change?" : " o sinal?");
          expect(await field.inputValue(), where).toBe(en ? "Why does it change?" : "Porque muda o sinal?");
          await page.keyboard.press("Escape");
          await sheet.waitFor({ state: "detached" });
          expect(errors).toEqual([]);
          await context.close();
        }
      }
    }
  });

  it("writes nothing for a key event whose key is U+0000, and keeps no control character of a line", async () => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 390, height: 844 });
    // The lines the page sends to be kept.
    const sent = [];
    page.on("request", (request) => {
      const { command, payload } = bridgeSetup.commandOf(request);
      if (command === "write_page") sent.push(payload.args.payload.lines);
    });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Teclado", exact: true }).first().click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await typeLines(page, ["2x + 3 = 11"]);
    await page.keyboard.type("x = 4");
    // As a dead key of a real keyboard sends it, to the line's own input.
    await page.evaluate(() => {
      const target = document.activeElement ?? document.body;
      for (const type of ["keydown", "keyup"]) target.dispatchEvent(new KeyboardEvent(type, { key: "\u0000", bubbles: true, cancelable: true }));
    });
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo"]);
    expect(sent.at(-1)).toEqual(["2x + 3 = 11", "x = 4"]);
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    expect((await call("read_page_marking", { notebookId })).rows.map((row) => row.text)).toEqual(["2x + 3 = 11", "x = 4"]);
    expect(errors).toEqual([]);
    await context.close();

    // A line that reaches the service with control characters is kept and
    // marked without them.
    const { marking } = await writtenPage(["2x + 3 = 11", "x = 4\u0000", "\u0007x\t= 4"]);
    expect(marking.rows.map((row) => row.text)).toEqual(["2x + 3 = 11", "x = 4", "x = 4"]);
    expect(marking.exercises[0].lines.map((line) => line.mark.verdict)).toEqual(["given", "ok", "ok"]);
  });
});
