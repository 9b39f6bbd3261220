// What the learner types reaches the corrector's screens, against the real
// service in Chromium: every sign that comes to the writing sheet as text is
// written once and in order, whether it comes as a key held with Alt or with
// Ctrl and Alt, as text inserted by an input method or an on-screen keyboard,
// or as a composition (also as WebKit, the window's engine, commits one);
// shortcuts stay shortcuts. The on-screen keys alone write every sign of the
// sign bar on a narrow window. The book's question sheet keeps the focus in
// its field through a press beside it or on its heading, also after a
// refusal, and stands still while a refusal appears. Each screen has one way back.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;

const call = (command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);
const rowsOf = async (page) => {
  const notebookId = await page.evaluate(() => history.state?.route?.notebookId ?? null);
  if (!notebookId) return [];
  return (await call("read_page_marking", { notebookId })).rows.map((row) => row.text);
};

// A key of the real keyboard as Chromium receives it, with its modifiers
// (Alt 1, Ctrl 2) and the text it brings.
async function keyWithText(cdp, key, modifiers, text) {
  await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key, text, unmodifiedText: text, modifiers });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key, modifiers });
}

// An input method composing a sign and committing it.
async function composed(cdp, sign) {
  await cdp.send("Input.imeSetComposition", { text: sign, selectionStart: 1, selectionEnd: 1 });
  await cdp.send("Input.insertText", { text: sign });
}

// A compose or dead key's sign as WebKit (the window's engine) sends it: the
// sign being composed, taken away, then the sign committed as an insertion
// from the composition just before the composition ends with it.
async function committedAsWebKit(page, shown, sign) {
  await page.evaluate(
    ([shown, sign]) => {
      const field = document.activeElement;
      const send = (event) => field.dispatchEvent(event);
      // Chromium's events know no insertion from a composition: the type is
      // set on the event itself.
      const edit = (type, inputType, data, cancelable = false) => {
        const event = new InputEvent(type, { data, isComposing: true, bubbles: true, cancelable });
        Object.defineProperty(event, "inputType", { value: inputType });
        return event;
      };
      send(new CompositionEvent("compositionstart", { data: "", bubbles: true, cancelable: true }));
      send(new CompositionEvent("compositionupdate", { data: shown, bubbles: true, cancelable: true }));
      send(edit("beforeinput", "insertCompositionText", shown));
      send(edit("beforeinput", "deleteCompositionText", null));
      send(new CompositionEvent("compositionend", { data: "", bubbles: true, cancelable: true }));
      send(edit("beforeinput", "insertFromComposition", sign, true));
      send(edit("input", "insertFromComposition", sign));
      send(new CompositionEvent("compositionend", { data: sign, bubbles: true, cancelable: true }));
    },
    [shown, sign],
  );
}

// Writes the four lines, each in another way, and waits for each to be kept.
async function writeEveryWay(page, cdp, english) {
  const kept = async (count) => expect.poll(() => rowsOf(page), { timeout: limit(20_000) }).toHaveLength(count);
  // Typed, then text inserted as an input method or an on-screen keyboard sends it.
  await page.keyboard.type("x=2");
  await page.keyboard.insertText("±");
  await page.keyboard.type(english ? "0.5" : "0,5");
  // A shortcut writes nothing.
  await page.keyboard.press("Control+a");
  await page.keyboard.press("Enter");
  await kept(1);
  // A symbol held with Alt, as Option keys give it.
  await page.keyboard.type("x");
  await keyWithText(cdp, "≤", 1, "≤");
  await page.keyboard.type("3");
  await page.keyboard.press("Enter");
  await kept(2);
  // With Ctrl and Alt, as AltGr comes on some keyboards, and composed.
  await keyWithText(cdp, "[", 3, "[");
  await page.keyboard.type("x");
  await composed(cdp, "²");
  await keyWithText(cdp, "]", 3, "]");
  await page.keyboard.press("Enter");
  await kept(3);
  // A dead circumflex and a compose key, as the window's engine sends them.
  await page.keyboard.type("x");
  await committedAsWebKit(page, "^", "^");
  await page.keyboard.type("2=1");
  await committedAsWebKit(page, "+", "±");
  await page.keyboard.type("3");
  await page.keyboard.press("Enter");
  await kept(4);
}

describe.skipIf(!present)("what is typed reaches the corrector's screens", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it.each([
    ["pt-BR", 420, 640],
    ["en", 1280, 832],
  ])("writes every sign that reaches the writing line, once and in order (%s, %i px)", async (locale, width, height) => {
    const english = locale === "en";
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "write", depth: 1 });
    await page.getByTestId("writing-line").waitFor();
    const cdp = await context.newCDPSession(page);
    await writeEveryWay(page, cdp, english);
    expect(await rowsOf(page)).toEqual([english ? "x=2±0.5" : "x=2±0,5", "x≤3", "[x²]", "x^2=1±3"]);
    // Alt with the left arrow still goes back.
    await page.keyboard.press("Alt+ArrowLeft");
    await expect.poll(() => page.evaluate(() => history.state?.route?.screen)).not.toBe("write");
    expect(errors).toEqual([]);
    await context.close();
  });

  // Presses the key that shows `shows` on the on-screen keyboard, choosing
  // first the key set that holds it: the pointer alone writes the line.
  async function pressKey(page, shows) {
    const keys = page.getByRole("region", { name: /^(Teclado|Keyboard)$/ });
    const key = keys.locator(".cx-key-pad, .cx-key-sets + .cx-key-grid").getByText(shows, { exact: true });
    if ((await key.count()) === 0) {
      const sets = keys.locator(".cx-key-sets button");
      for (let at = 0; at < (await sets.count()) && (await key.count()) === 0; at += 1) await sets.nth(at).click();
    }
    await key.click();
  }

  it.each([
    ["pt-BR", 800, 700],
    ["en", 800, 700],
    ["pt-BR", 420, 640],
    ["en", 420, 640],
  ])("writes the two roots of a square with the pointer alone, as x = 5 ∨ x = -5 and x = ±5 (%s, %i px)", async (locale, width, height) => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "write", depth: 1 });
    await page.getByTestId("writing-line").waitFor();
    const lines = [
      ["x", "x²", "=", "2", "5"],
      ["x", "=", "5", "∨", "x", "=", "−", "5"],
      ["x", "=", "±", "5"],
    ];
    for (const [index, keys] of lines.entries()) {
      for (const shows of keys) await pressKey(page, shows);
      await pressKey(page, "↵");
      await expect.poll(() => rowsOf(page), { timeout: limit(20_000) }).toHaveLength(index + 1);
    }
    expect(await rowsOf(page)).toEqual(["x^2=25", "x=5 ∨ x=-5", "x=±5"]);
    // The keys of the signs fit the window.
    await pressKey(page, "√");
    await expectDrawn(page, `the signs of the keyboard, ${locale} at ${width} px`);
    await page.screenshot({ path: path.join(ARTIFACTS, `corrector-signs-keys-${locale}-${width}.png`) });
    // Both answers are read and found right, not left unread.
    const notebookId = await page.evaluate(() => history.state?.route?.notebookId);
    const marked = (await call("read_page_marking", { notebookId })).exercises.flatMap((exercise) => exercise.lines);
    expect(marked.map((line) => line.mark?.verdict), `at ${width} px`).toEqual(["given", expect.not.stringMatching(/^(wrong|unjudged)$/), expect.not.stringMatching(/^(wrong|unjudged)$/)]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("writes every sign that reaches a band of the lined sheet typed into", async () => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale: "pt-BR" });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "write", way: "hand", depth: 1 });
    await page.getByRole("toolbar", { name: "Ferramentas da folha" }).getByRole("button", { name: "Teclado" }).click();
    // The first band chosen with a press on it.
    await page.getByTestId("lined-sheet").click({ position: { x: 120, y: 40 } });
    await page.getByTestId("sheet-typing").waitFor();
    const cdp = await context.newCDPSession(page);
    await writeEveryWay(page, cdp, false);
    expect(await rowsOf(page)).toEqual(["x=2±0,5", "x≤3", "[x²]", "x^2=1±3"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  // The book's sheet for a question about a sentence, in each language.
  const BOOK = {
    "pt-BR": { sheet: "O que queres desta frase?", ask: "Perguntar", refused: "Para perguntar ao livro é preciso o serviço da Lumaro" },
    en: { sheet: "What do you want from this sentence?", ask: "Ask", refused: "Asking the book needs the Lumaro service" },
  };

  it.each([
    ["pt-BR", 1280, 832],
    ["en", 1280, 832],
    ["pt-BR", 800, 700],
    ["en", 800, 700],
    ["pt-BR", 420, 640],
    ["en", 420, 640],
  ])("the book's question sheet keeps the focus through a press beside it or on its heading, after a refusal too, and stands still as a refusal comes (%s, %i px)", async (locale, width, height) => {
    const said = BOOK[locale];
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "leitor", livro: "b23", capitulo: "01", depth: 1 });
    await page.locator('[data-block="i.1.4"] .lv-para').click({ position: { x: 60, y: 12 } });
    const sheet = page.getByRole("dialog", { name: said.sheet });
    const field = sheet.getByRole("textbox");
    await field.click();
    await page.keyboard.type("Porque fica");
    // A press beside the sheet: the sheet, its text and the focus stay, so
    // the next keys go on writing the question.
    await page.mouse.click(4, 4);
    await page.keyboard.type(" igual");
    // And a press on its heading, which is no control.
    await sheet.getByRole("heading").first().click();
    await page.keyboard.type("?");
    expect(await field.inputValue(), `at ${width} px`).toBe("Porque fica igual?");
    const ask = sheet.getByRole("button", { name: said.ask, exact: true });
    const where = async () => ({ sheet: Math.round((await sheet.boundingBox()).y), ask: Math.round((await ask.boundingBox()).y) });
    const before = await where();
    await ask.click();
    await sheet.getByRole("alert").getByText(said.refused, { exact: false }).waitFor();
    expect(await where(), `at ${width} px`).toEqual(before);
    // Refused, the focus left on Ask: a press beside the sheet sends the
    // next keys to the question again.
    await page.mouse.click(4, 4);
    await page.keyboard.type(" Sim");
    expect(await field.inputValue(), `after a refusal at ${width} px`).toBe("Porque fica igual? Sim");
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each([
    ["pt-BR", 1280, 832],
    ["en", 1280, 832],
    ["pt-BR", 899, 800],
    ["en", 899, 800],
    ["pt-BR", 800, 700],
    ["en", 800, 700],
  ])("the explanation of a wrong line and a chapter the book lacks each have one way back (%s, %i px)", async (locale, width, height) => {
    const english = locale === "en";
    const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Sinal", notation: "pt" });
    const notebookId = made.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 11", "2x = 14"] } });
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale });
    await page.locator(".cx-stage").waitFor();
    const backs = (names) => page.getByRole("button").filter({ hasText: new RegExp(`^\\W*(${names.join("|")})$`) });

    await goTo(page, { screen: "page", notebookId, depth: 1 });
    await page.locator(".cx-page-title").first().waitFor();
    await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 1, fromPage: true, depth: 2 });
    await page.getByRole("heading", { name: english ? "Why line 2 is wrong" : "Porque é que a linha 2 está errada" }).waitFor();
    const toPage = english ? "Back to the page" : "Voltar à página";
    expect(await backs([english ? "Back" : "Voltar", toPage]).allInnerTexts(), `the explanation at ${width} px`).toEqual([toPage]);
    await page.getByRole("button", { name: toPage }).click();
    await expect.poll(() => page.evaluate(() => history.state?.route?.screen)).toBe("page");

    await goTo(page, { screen: "livro", livro: "b23", depth: 2 });
    await goTo(page, { screen: "leitor", livro: "b23", capitulo: "nenhum", depth: 3 });
    await page.getByText(english ? "This chapter is not in" : "Este capítulo não está em", { exact: false }).waitFor();
    const toBook = english ? "Back to the book" : "Voltar ao livro";
    expect(await backs([english ? "Back" : "Voltar", toBook]).count(), `the missing chapter at ${width} px`).toBe(1);
    await backs([english ? "Back" : "Voltar", toBook]).click();
    await expect.poll(() => page.evaluate(() => history.state?.route?.screen)).toBe("livro");
    expect(errors).toEqual([]);
    await context.close();
  });
});
