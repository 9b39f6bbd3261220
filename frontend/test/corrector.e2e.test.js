// The corrector end to end: the built page in Debian's Chromium against the
// real application service hosted by the loopback test bridge, reporting the
// corrector interface. Hoje, writing a page and the Caderno are drawn in light
// and dark, in Portuguese and English, narrow and wide, and none may be blank,
// cut off or show a word the tables lack; then a learner writes a page by
// keyboard, finds it in the Caderno under this week, reloads, and goes back to
// the place they scrolled to; and writes rows by hand, with the bridge's
// missing reader and with readings given by the test. Screenshots go to
// build/artifacts/.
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
let address;
let browser;

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);

const open = (options) => openCorrector(browser, address, { width: 1280, height: 832, ...options });

let writePageServed = false;

describe.skipIf(!present)("the corrector against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    address = bridge.address;
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    try {
      await call("write_page", {});
      writePageServed = true;
    } catch (error) {
      writePageServed = error?.code !== "unknown_command";
    }
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  const sizes = [
    ["narrow", 390, 844],
    ["wide", 1280, 832],
  ];
  const looks = [];
  for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) for (const size of sizes) looks.push([locale, scheme, ...size]);

  it.each(looks)("draws Hoje, writing and the Caderno in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const { context, page, errors } = await open({ width, height, locale, scheme });
    const pt = locale === "pt-BR";
    const shot = (name) => page.screenshot({ path: path.join(ARTIFACTS, `corrector-${name}-${locale}-${scheme}-${sizeName}.png`) });

    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
    expect(await page.evaluate(() => document.documentElement.getAttribute("data-color-mode"))).toBe(scheme);
    await expectDrawn(page, "Hoje");
    await shot("hoje");

    await page.getByRole("button", { name: pt ? "Teclado" : "Keyboard", exact: true }).first().click();
    await page.getByRole("heading", { name: pt ? "Confiro enquanto escreves" : "I check as you write" }).waitFor();
    await page.keyboard.type("2x + 3 = 7");
    await page.getByText(pt ? "Fica como ponto de partida para as linhas de baixo." : "It stays as the starting point for the lines below.").waitFor();
    await expectDrawn(page, "writing");
    await shot("write");

    await page.goBack();
    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
    await page.evaluate(() => history.pushState({ route: { screen: "notebook", depth: 1 } }, ""));
    await page.reload();
    await page.getByRole("heading", { name: pt ? "As tuas páginas" : "Your pages" }).waitFor();
    await expectDrawn(page, "Caderno");
    await shot("caderno");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("garbage in the history opens Hoje at depth 0", async () => {
    const { context, page } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.evaluate(() => history.replaceState({ route: { screen: "nowhere", depth: 7 } }, ""));
    await page.reload();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    expect(await page.evaluate(() => history.state.route)).toEqual({ screen: "home", depth: 0 });
    await context.close();
  });

  it("writes a page by keyboard, finds it in the Caderno under this week, and finds everything again after a reload", async (test) => {
    if (!writePageServed) test.skip();
    const { context, page, errors } = await open({ width: 390, height: 700 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Teclado", exact: true }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();

    const lines = page.locator(".cx-lines .cx-line");
    for (const [index, line] of ["2x + 3 = 7", "2x = 4", "x = 3"].entries()) {
      await page.keyboard.type(line);
      if (index === 2) await page.getByText("Esta linha não está certa.").or(page.locator(".cx-live-note.cx-tone-wrong")).first().waitFor();
      await page.keyboard.press("Enter");
      await expect.poll(() => lines.count()).toBe(index + 1);
    }
    expect(await page.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo", "Errado"]);
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    expect(notebookId).toMatch(/\S/);

    await page.goBack();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByText("Ficou por corrigir").waitFor();
    await page.evaluate(() => history.pushState({ route: { screen: "notebook", depth: 1 } }, ""));
    await page.reload();
    const week = page.getByRole("region", { name: "Esta semana" });
    await week.getByText("Erro na linha 3").waitFor();

    // Reloaded, the list and the page are still there.
    await page.reload();
    await week.getByText("Erro na linha 3").waitFor();
    await week.getByRole("button").first().click();
    await page.locator(".cx-line-mark").first().waitFor();
    expect(await page.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo", "Errado"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("opens the page screen of a page with a wrong line: its title, its marks, and the note under the wrong line", async (test) => {
    if (!writePageServed) test.skip();
    const { context, page, errors } = await open({ width: 390, height: 800 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Teclado", exact: true }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    for (const [index, text] of ["3x - 1 = 8", "3x = 9", "x = 4"].entries()) {
      await page.keyboard.type(text);
      await page.keyboard.press("Enter");
      await expect.poll(() => page.locator(".cx-lines .cx-line").count()).toBe(index + 1);
    }
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    await page.evaluate((id) => history.pushState({ route: { screen: "page", notebookId: id, depth: 1 } }, ""), notebookId);
    await page.reload();

    const title = page.locator(".cx-page-title");
    await title.waitFor();
    expect(await title.innerText()).toBe("O erro está na linha 3.");
    expect(await page.locator(".cx-eyebrow").first().innerText()).toBe("A tua página · 3 linhas");
    expect(await page.locator(".cx-page-paper .cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo", "Errado"]);
    expect(await page.locator(".cx-strip-count").innerText()).toBe("1 passo errado · 1 certo");
    await page.getByRole("heading", { name: /Linha a linha/ }).waitFor();
    const note = page.locator(".cx-line.cx-tone-wrong .cx-line-note");
    expect((await note.innerText()).trim().length).toBeGreaterThan(5);
    await expectDrawn(page, "the page");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-page-pt-BR-light-narrow.png") });

    // A page that is not there says so, in words.
    await page.evaluate(() => history.pushState({ route: { screen: "page", notebookId: "00000000-0000-4000-8000-000000000000", depth: 2 } }, ""));
    await page.reload();
    await page.getByText("Esta página já não está aqui.").waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("corrects a handwritten line read with doubt from its line screen, and the page is marked again", async (test) => {
    if (!writePageServed) test.skip();
    const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "À mão", notation: "pt" });
    const notebookId = view.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    const ink = { width: 120, height: 40, strokes: ["1 1 20 20 40 5"] };
    await call("write_page", {
      commandId: crypto.randomUUID(),
      notebookId,
      expectedRevision: opened.notebook.revision,
      payload: { lines: [{ read: "2x+3=7", ink, confidence: 0.97 }, { read: "2x=5", ink, confidence: 0.8 }] },
    });
    const { context, page, errors } = await open({ width: 390, height: 800 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.evaluate((id) => history.pushState({ route: { screen: "page", notebookId: id, depth: 1 } }, ""), notebookId);
    await page.reload();
    await page.locator(".cx-page-title").waitFor();
    expect(await page.locator(".cx-page-title").innerText()).toBe("O erro está na linha 2.");
    await page.locator(".cx-tone-wrong .cx-tag").filter({ hasText: "li com dúvida" }).waitFor();

    // The pencils of the read lines, from the page's menu, lead to the line screen.
    await page.getByRole("button", { name: "Mais opções" }).click();
    await page.getByRole("menuitem", { name: "Corrigir o que li" }).click();
    await page.getByText(/^(Toca|Clica) no lápis da linha que li mal\.$/).waitFor();
    await page.getByRole("button", { name: "Corrigir a linha 2" }).click();
    await page.getByRole("heading", { name: "Não tenho a certeza do que li." }).waitFor();
    expect(await page.locator(".cx-eyebrow").first().innerText()).toBe("Linha 2 · como li");
    // What was written is the row's own ink, not the words read from it.
    const written = page.getByRole("img", { name: "O que escreveste" });
    expect(await written.locator("path").getAttribute("d")).toBe("M1 1 L20 20 L40 5");
    expect(await written.getAttribute("viewBox")).toBe("0 0 120 40");
    expect((await written.boundingBox()).width).toBeGreaterThan(100);
    expect(await page.locator(".cx-page-paper p.cx-quiet").filter({ hasText: /^2x=5$/ }).count()).toBe(0);
    await expectDrawn(page, "the line screen");
    await page.getByRole("button", { name: "Não é isto: corrigir" }).click();
    const keep = page.getByRole("button", { name: "Guardar" });
    // The line as read cannot be kept as its correction.
    expect(await keep.isDisabled()).toBe(true);
    await page.getByLabel("A linha corrigida").fill("2x=4");
    await page.getByText("O que isso dá").waitFor();
    await page.locator(".cx-line-editor .cx-line-mark").filter({ hasText: "Certo" }).waitFor();
    await keep.click();
    await page.locator(".cx-page-title").filter({ hasText: "Não encontrei erros." }).waitFor();
    await page.locator(".cx-tag").filter({ hasText: "corrigida por ti" }).waitFor();
    const marking = await call("read_page_marking", { notebookId });
    expect(marking.rows.map((row) => [row.text, row.corrected === true])).toEqual([
      ["2x+3=7", false],
      ["2x=4", true],
    ]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("asks for no live mark of a line while it is being kept", async (test) => {
    if (!writePageServed) test.skip();
    const { context, page, errors } = await open({ width: 390, height: 700 });
    // Keeping is slowed down so that a live-mark request started by the
    // keep itself would have time to leave.
    const sent = [];
    await page.route("**/__lumaro/invoke", async (route) => {
      const { command } = JSON.parse(route.request().postData() || "{}");
      sent.push(command);
      if (command === "write_page") await new Promise((resolve) => setTimeout(resolve, 900));
      return route.continue();
    });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Teclado", exact: true }).click();
    await page.keyboard.type("2x + 3 = 7");
    await page.getByText("Fica como ponto de partida para as linhas de baixo.").waitFor();
    sent.length = 0;
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".cx-lines .cx-line").count()).toBe(1);
    await expect.poll(() => sent).toContain("write_page");
    expect(sent).not.toContain("mark_lines");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps what is typed right after Enter in the next line, in order, and names the slip a carried run comes from", async (test) => {
    if (!writePageServed) test.skip();
    for (const [locale, last, note] of [
      ["pt-BR", "x=5,5", "Da linha 3 à linha 4 as contas estão certas, mas vêm do erro da linha 2."],
      ["en", "x=5.5", "From line 3 to line 4 the working is right, but it comes from the mistake on line 2."],
    ]) {
      const { context, page, errors } = await open({ width: 1280, height: 832, locale });
      const pt = locale === "pt-BR";
      // Each line is kept slowly, so that the keys typed after its Enter
      // surely come while it is being kept.
      await page.route("**/__lumaro/invoke", async (route) => {
        if (bridgeSetup.commandOf(route.request()).command === "write_page") await new Promise((resolve) => setTimeout(resolve, 300));
        return route.continue();
      });
      await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
      await page.getByRole("button", { name: pt ? "Teclado" : "Keyboard", exact: true }).first().click();
      await page.getByRole("heading", { name: pt ? "Confiro enquanto escreves" : "I check as you write" }).waitFor();
      // 2(x − 3) = 8 with the bracket opened wrongly, and two right lines after it.
      const typed = ["2(x-3)=8", "2x-3=8", "2x=11", last];
      await page.keyboard.type(`${typed.join("\n")}\n`, { delay: 0 });
      await expect.poll(() => page.locator(".cx-lines .cx-line").count(), { timeout: limit(30_000) }).toBe(4);
      await expect.poll(() => page.evaluate(() => history.state.route.notebookId ?? "")).toMatch(/\S/);
      const notebookId = await page.evaluate(() => history.state.route.notebookId);
      expect((await call("read_page_marking", { notebookId })).rows.map((row) => row.text), locale).toEqual(typed);
      expect(await page.getByTestId("writing-line").innerText()).toBe("");

      // The notes under the lines are the narrow page's (the wide one shows the page as its sheet).
      await page.setViewportSize({ width: 390, height: 844 });
      await goTo(page, { screen: "page", notebookId, depth: 2 });
      const lines = page.locator(".cx-page-paper .cx-line");
      await expect.poll(() => lines.count()).toBe(4);
      expect(await page.locator(".cx-page-paper .cx-line-mark").allTextContents()).toEqual(
        pt
          ? ["Início de um cálculo", "Errado", "Certo, mas vem do erro", "Certo, mas vem do erro"]
          : ["Start of a calculation", "Wrong", "Right, but follows the mistake", "Right, but follows the mistake"],
      );
      const under = lines.nth(3).locator(".cx-line-note");
      expect(await under.innerText()).toContain(note);
      // What was read is the line as written, decimal mark and all: nothing is repeated back.
      expect(await under.innerText()).not.toMatch(pt ? /Li:|5\.5/ : /I read:/);
      await page.screenshot({ path: path.join(ARTIFACTS, `corrector-carried-note-${locale}.png`) });
      expect(errors).toEqual([]);
      await context.close();
    }
  });

  it.each([
    [1280, 832],
    [420, 640],
  ])("at %i × %i, the keypad draws its digits as a calculator's block", async (width, height) => {
    const { context, page, errors } = await open({ width, height });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Teclado", exact: true }).first().click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    const keys = page.getByRole("region", { name: "Teclado" });
    const box = async (shows) => {
      const { x, y } = await keys.getByRole("button", { name: shows, exact: true }).boundingBox();
      return [Math.round(x), Math.round(y)];
    };
    const at = {};
    for (const digit of "0123456789") at[digit] = await box(digit);
    // Rows 7 8 9, 4 5 6, 1 2 3 one under the other, and 0 under the 1.
    const rows = ["789", "456", "123"];
    for (const [r, row] of rows.entries()) {
      for (const [c, digit] of [...row].entries()) {
        expect(at[digit][1], `${digit} in the row of ${row[0]}`).toBe(at[row[0]][1]);
        expect(at[digit][0], `${digit} in the column of ${rows[0][c]}`).toBe(at[rows[0][c]][0]);
        if (c > 0) expect(at[digit][0]).toBeGreaterThan(at[row[c - 1]][0]);
      }
      if (r > 0) expect(at[row[0]][1]).toBeGreaterThan(at[rows[r - 1][0]][1]);
    }
    expect(at["0"][0]).toBe(at["1"][0]);
    expect(at["0"][1]).toBeGreaterThan(at["1"][1]);
    await page.screenshot({ path: path.join(ARTIFACTS, `corrector-keypad-${width}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("a page typed on the keyboard opens from the Caderno on the keyboard, saying what Today says without a reader", async (test) => {
    if (!writePageServed) test.skip();
    const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation: "pt" });
    const notebookId = view.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 7", "2x = 4"] } });
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    const NOTE = "Não há nenhum leitor configurado neste computador: uma fotografia ou uma linha escrita à mão ficam por ler. Escreve com o teclado, que funciona sem ele.";
    await expect.poll(() => page.getByRole("note").allInnerTexts()).toEqual([NOTE]);
    await goTo(page, { screen: "notebook", depth: 1 });
    await page.getByRole("region", { name: "Esta semana" }).getByRole("button").first().click();
    const tools = page.getByRole("toolbar", { name: "Ferramentas da folha" });
    await expect.poll(() => tools.getByRole("button", { name: "Teclado" }).getAttribute("aria-pressed")).toBe("true");
    expect(await page.getByRole("note").allInnerTexts()).toEqual([NOTE]);
    expect(await page.getByText(/precisa da rede/).count()).toBe(0);
    // The keys write at once in the band under the last row.
    await page.getByTestId("sheet-typing").waitFor();
    await page.keyboard.type("x = 2");
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await call("read_page_marking", { notebookId })).rows.map((row) => row.text)).toEqual(["2x + 3 = 7", "2x = 4", "x = 2"]);
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-typed-page-keyboard-pt-BR.png") });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("a function name typed letter by letter is one sign while it is typed and after", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Teclado", exact: true }).first().click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    const line = page.getByTestId("writing-line");
    await page.keyboard.type("2se");
    // The start of "sen" stands upright as one sign, not as two letters s·e.
    await expect.poll(() => line.locator(".mathrm, .textrm").allTextContents()).toContain("se");
    await page.keyboard.type("nx*1.5");
    await expect.poll(() => line.locator(".mop").allTextContents()).toEqual(["sen"]);
    expect(await line.innerText()).toMatch(/1,5/);
    // The sign bar of the wide layout writes into the same line.
    await page.getByRole("toolbar", { name: "Sinais" }).getByRole("button", { name: "diferente de" }).click();
    await expect.poll(() => line.innerText()).toMatch(/≠/);
    // Erasing takes the name whole.
    for (let i = 0; i < 8; i += 1) await page.keyboard.press("Backspace");
    await expect.poll(() => line.locator(".katex-html").innerText()).toMatch(/^\s*2\s*$/);
    expect(errors).toEqual([]);
    await context.close();
  });

  // A stroke drawn across the strip with the mouse, starting `from` pixels in.
  async function drawStroke(page, from = 20) {
    const box = await page.getByTestId("hand-strip").boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + from, y);
    await page.mouse.down();
    for (let step = 1; step <= 8; step += 1) await page.mouse.move(box.x + from + step * 6, y + (step % 2 ? -10 : 10));
    await page.mouse.up();
  }

  it("without a reader, a handwritten row is refused in words, keeps its ink, and the keyboard still writes", async (test) => {
    if (!writePageServed) test.skip();
    const { context, page, errors } = await open({ width: 390, height: 760 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "À mão", exact: true }).click();
    await page.getByRole("heading", { name: "Confiro cada linha quando a acabas" }).waitFor();
    await page.getByText(/Escreve a primeira linha: o enunciado\. Cada linha é lida pelo leitor/).waitFor();
    await expectDrawn(page, "writing by hand");

    await drawStroke(page);
    await page.getByRole("alert").filter({ hasText: /^Linha 1\. Não há nenhum leitor configurado neste \S+\. O teclado funciona sem ele\.$/ }).waitFor();
    expect(await page.locator(".cx-ink").count()).toBe(1);
    await expectDrawn(page, "a refused row");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-hand-refused-pt-BR-light-narrow.png") });

    await page.getByRole("button", { name: "Desfazer" }).click();
    await expect.poll(() => page.locator(".cx-ink").count()).toBe(0);
    await page.getByRole("button", { name: "Escrever com o teclado" }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await page.keyboard.type("2x + 3 = 7");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".cx-lines .cx-line").count()).toBe(1);
    // Back to the hand on the same page.
    await page.getByRole("button", { name: "À mão", exact: true }).click();
    await page.getByRole("heading", { name: "Confiro cada linha quando a acabas" }).waitFor();
    await page.getByText("Linha 2 · a escrever").waitFor();
    expect(await page.locator(".cx-lines .cx-line").count()).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps a line typed while the page is still being opened below the rows it has", async () => {
    const { context, page, errors } = await open({ width: 390, height: 760 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Teclado", exact: true }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await page.keyboard.type("2x + 3 = 7");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".cx-lines .cx-line").count()).toBe(1);
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    await page.getByRole("button", { name: "À mão", exact: true }).click();
    await page.getByText("Linha 2 · a escrever").waitFor();
    // The page is opened again on the keyboard; its reading is held back
    // while the learner writes on.
    const reads = await bridgeSetup.hold(page, "read_page_marking");
    await page.getByRole("button", { name: "Escrever com o teclado" }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await expect.poll(() => reads.count()).toBeGreaterThan(0);
    await page.keyboard.type("2x = 4");
    await page.keyboard.press("Enter");
    await reads.release();
    await expect.poll(() => page.locator(".cx-lines .cx-line").count()).toBe(2);
    expect((await call("read_page_marking", { notebookId })).rows.map((row) => row.text)).toEqual(["2x + 3 = 7", "2x = 4"]);
    await page.getByText("Linha 3 · a escrever").waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps a finished reading as a handwritten row the service takes, and ignores a reading overtaken by a new stroke", async (test) => {
    if (!writePageServed) test.skip();
    // Narrow, where a row is written on the strip.
    const { context, page, errors } = await open({ width: 820, height: 900, locale: "en" });
    // The reader is the one outside service the bridge lacks: its answers are
    // given here, in the order the rows are read; everything else reaches the
    // real service.
    const asked = [];
    const answers = [];
    const sent = [];
    await page.route("**/__lumaro/invoke", async (route) => {
      const body = JSON.parse(route.request().postData() || "{}");
      sent.push(body);
      if (body.command !== "read_hand") return route.continue();
      asked.push(body.payload.args);
      const { value, wait } = answers.shift();
      if (wait) await wait;
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value }) });
    });
    const reading = (latex, finished = true) => ({ value: { finished, latex, text: latex, lines: [latex], confidence: 0.97 } });

    await page.getByRole("heading", { name: "Today" }).waitFor();
    await page.getByRole("button", { name: "By hand", exact: true }).first().click();
    await page.getByRole("heading", { name: "I check each line when you finish it" }).waitFor();
    const lines = page.locator(".cx-lines .cx-line");

    // An unfinished reading asks for more of the line.
    answers.push(reading("2x+", false));
    await drawStroke(page);
    await page.getByText("I read 2x+. Go on with the line.").waitFor();
    expect(await lines.count()).toBe(0);

    // The next reading is held until a newer stroke has begun: it must not be kept.
    let release;
    answers.push({ ...reading("9=9"), wait: new Promise((resolve) => (release = resolve)) });
    answers.push(reading("2x+3=7"));
    await drawStroke(page, 80);
    await expect.poll(() => asked.length, { timeout: limit(15_000) }).toBe(2);
    await drawStroke(page, 140);
    release();
    await expect.poll(() => lines.count(), { timeout: limit(15_000) }).toBe(1);
    expect(asked).toHaveLength(3);
    expect(asked[2].strokes).toHaveLength(3);
    for (const stroke of asked[2].strokes) expect(stroke.x.length).toBe(stroke.y.length);
    await page.getByText("Line 2 · writing").waitFor();
    expect(await page.locator(".cx-ink").count()).toBe(0);

    // The second row is read with the line above it, and marked against it.
    answers.push(reading("2x=4"));
    await drawStroke(page);
    await expect.poll(() => lines.count(), { timeout: limit(15_000) }).toBe(2);
    expect(asked[3].above).toBe("2x+3=7");
    expect(asked[3].notebookId).toMatch(/\S/);
    expect(await page.locator(".cx-line-mark").allTextContents()).toEqual(["Start of a calculation", "Right"]);
    await expectDrawn(page, "handwritten rows");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-hand-en-light-narrow.png") });

    // The page keeps the rows as ink with their readings.
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    const marking = await call("read_page_marking", { notebookId });
    expect(marking.rows.map((row) => [row.text, row.confidence])).toEqual([
      ["2x+3=7", 0.97],
      ["2x=4", 0.97],
    ]);
    for (const row of marking.rows) {
      expect(Number.isInteger(row.ink.width) && Number.isInteger(row.ink.height)).toBe(true);
      for (const stroke of row.ink.strokes) expect(stroke).toMatch(/^\d+ \d+( \d+ \d+)*$/);
    }
    expect(marking.rows[0].ink.strokes).toHaveLength(3);
    expect(errors).toEqual([]);
    await context.close();
  });

  // The reader's answers given by the test, in the order bands are read;
  // every other command reaches the real service. With no answer left the
  // reader says it could not read the line.
  async function fakeReader(page) {
    const asked = [];
    const answers = [];
    const sent = [];
    await page.route("**/__lumaro/invoke", async (route) => {
      const body = JSON.parse(route.request().postData() || "{}");
      sent.push(body);
      if (body.command !== "read_hand") return route.continue();
      asked.push(body.payload.args);
      const next = answers.shift();
      if (!next) return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: false, value: { code: "hand_unreadable", message: "" } }) });
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: next }) });
    });
    const reading = (latex, { finished = true, confidence = 0.9995, request } = {}) => ({ finished, latex, text: latex, lines: [latex], confidence, ...(request ? { request } : {}) });
    return { asked, answers, reading, sent };
  }

  // A zigzag drawn with the mouse on the sheet, in band `band`, `from` pixels in.
  async function drawInBand(page, band, from = 40) {
    const box = await page.getByTestId("lined-sheet").boundingBox();
    const y = box.y + band * 88 + 38;
    await page.mouse.move(box.x + from, y);
    await page.mouse.down();
    for (let step = 1; step <= 8; step += 1) await page.mouse.move(box.x + from + step * 6, y + (step % 2 ? -12 : 12));
    await page.mouse.up();
  }

  async function sweep(page, band, from = 20, to = 200, dy = 0) {
    const box = await page.getByTestId("lined-sheet").boundingBox();
    const y = box.y + band * 88 + 38 + dy;
    await page.mouse.move(box.x + from, y);
    await page.mouse.down();
    for (let x = from; x <= to; x += 5) await page.mouse.move(box.x + x, y);
    await page.mouse.up();
  }

  const rowsOfPage = async (page) => {
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    return notebookId ? (await call("read_page_marking", { notebookId })).rows : null;
  };

  it("on the wide layout, writes rows on the lined sheet band by band, marks them in the margin, and rubs them out", async (test) => {
    if (!writePageServed) test.skip();
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    const { asked, answers, reading, sent } = await fakeReader(page);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "À mão", exact: true }).first().click();
    await page.getByRole("heading", { name: "Confiro cada linha quando a acabas" }).waitFor();
    await page.getByText(/^Escreve na folha, uma linha em cada pauta\. Leio cada linha quando parares de escrever\./).waitFor();
    // Eight bands at least, as many as the window's height allows.
    const height = (await page.getByTestId("lined-sheet").boundingBox()).height;
    expect(height).toBeGreaterThanOrEqual(8 * 88);
    expect(height % 88).toBe(0);
    await expectDrawn(page, "the lined sheet");

    // A thick red pen, remembered on the device, goes with the stroke.
    await page.getByRole("radio", { name: "Grossa" }).click();
    await page.getByRole("radio", { name: "Vermelho" }).click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("lumaro-pen"))).toBe("bv");
    answers.push(reading("2x+3=7", { request: 41 }));
    await drawInBand(page, 0);
    const margin = page.locator(".cx-margin-band");
    await margin.filter({ hasText: "Início de um cálculo" }).waitFor({ timeout: limit(15_000) });
    await page.getByRole("radio", { name: "Média" }).click();
    await page.getByRole("radio", { name: "Tinta" }).click();

    // Band 1 is left empty; band 2 is read against the row above it and read with doubt.
    answers.push(reading("2x=4", { confidence: 0.8 }));
    await drawInBand(page, 2);
    await margin.filter({ hasText: "Certo" }).filter({ hasText: "li com dúvida" }).waitFor({ timeout: limit(15_000) });
    expect(asked).toHaveLength(2);
    expect(asked[1].above).toBe("2x+3=7");
    // Relative to the band above: the row sits in the second band of the reader's canvas.
    const ys = asked[1].strokes.flatMap((stroke) => stroke.y);
    expect(Math.min(...ys)).toBeGreaterThanOrEqual(88);
    expect(Math.max(...ys)).toBeLessThan(2 * 88);
    const rows = await rowsOfPage(page);
    expect(rows.map((row) => row.text)).toEqual(["2x+3=7", "2x=4"]);
    // The reading the account's service made is linked to the kept page (the
    // bridge has no account, and its refusal changes nothing).
    const links = sent.filter((body) => body.command === "account_link_readings").map((body) => body.payload.args);
    expect(links[0]).toEqual({ notebookId: await page.evaluate(() => history.state.route.notebookId), requests: [41] });
    expect(rows[0].ink.styles).toEqual(["bv"]);
    expect(rows[1].ink.styles).toBeUndefined();
    expect(rows[1].ink.y).toBeGreaterThanOrEqual(2 * 88 - 20);
    expect(rows[1].ink.y).toBeLessThan(3 * 88);
    await expectDrawn(page, "the sheet with two rows");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-sheet-pt-BR-light-wide.png") });

    // An unfinished line asks for more and is not on the page.
    answers.push(reading("x=", { finished: false }));
    await drawInBand(page, 3);
    await margin.filter({ hasText: "Continua a linha." }).waitFor({ timeout: limit(15_000) });
    expect(await rowsOfPage(page)).toHaveLength(2);

    // The eraser: one sweep over band 3 takes its stroke and its note, and
    // leaves band 2 alone.
    const inks = page.locator("path.cx-ink[data-band]");
    const before = await inks.count();
    await page.getByRole("button", { name: "Borracha" }).click();
    await sweep(page, 3);
    await expect.poll(() => inks.count()).toBe(before - 1);
    await expect.poll(() => margin.filter({ hasText: "Continua a linha." }).count(), { timeout: limit(15_000) }).toBe(0);
    expect(await rowsOfPage(page)).toHaveLength(2);

    // Rubbing out a kept row writes the page again without it; undoing the
    // sweep brings the strokes back and they are read again.
    await sweep(page, 2);
    await expect.poll(async () => (await rowsOfPage(page)).length, { timeout: limit(15_000) }).toBe(1);
    answers.push(reading("2x=4", { confidence: 1 }));
    await page.getByRole("button", { name: "Desfazer" }).click();
    await expect.poll(async () => (await rowsOfPage(page)).length, { timeout: limit(15_000) }).toBe(2);
    await margin.filter({ hasText: "Certo" }).waitFor();
    expect(await margin.filter({ hasText: "li com dúvida" }).count()).toBe(0);

    // "Escrever a linha 2 de novo" takes that row's strokes off the sheet.
    await page.getByRole("button", { name: "Caneta" }).click();
    const strokesBefore = await inks.count();
    await page.getByRole("button", { name: "Escrever a linha 2 de novo" }).click();
    await expect.poll(() => inks.count()).toBe(strokesBefore - 1);
    answers.push(reading("2x=4"));
    await drawInBand(page, 2, 60);
    await expect.poll(() => asked.length, { timeout: limit(15_000) }).toBe(5);
    expect((await rowsOfPage(page)).map((row) => row.text)).toEqual(["2x+3=7", "2x=4"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("on the sheet, a missing reader is said in the band's margin, and a reading overtaken by a new stroke is ignored", async (test) => {
    if (!writePageServed) test.skip();
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "À mão", exact: true }).first().click();
    // The bridge's own answer: no reader on this device.
    await drawInBand(page, 1);
    const margin = page.locator(".cx-margin-band");
    await margin.getByRole("alert").filter({ hasText: /^Linha 1\. Não há nenhum leitor configurado neste \S+\. O teclado funciona sem ele\.$/ }).waitFor({ timeout: limit(15_000) });
    expect(await page.locator("path.cx-ink[data-band='1']").count()).toBe(1);
    expect(await page.evaluate(() => history.state.route.notebookId ?? null)).toBeNull();

    // Now the test reads: the first answer is held until a newer stroke has begun.
    const asked = [];
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const answers = [
      { value: { finished: true, latex: "9=9", text: "9=9", confidence: 1 }, wait: held },
      { value: { finished: true, latex: "2x+3=7", text: "2x+3=7", confidence: 1 } },
    ];
    await page.route("**/__lumaro/invoke", async (route) => {
      const body = JSON.parse(route.request().postData() || "{}");
      if (body.command !== "read_hand") return route.continue();
      asked.push(body.payload.args);
      const { value, wait } = answers.shift();
      if (wait) await wait;
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value }) });
    });
    await drawInBand(page, 1, 120);
    await expect.poll(() => asked.length, { timeout: limit(15_000) }).toBe(1);
    await drawInBand(page, 1, 200);
    release();
    await margin.filter({ hasText: "Início de um cálculo" }).waitFor({ timeout: limit(15_000) });
    expect(asked).toHaveLength(2);
    expect(asked[1].strokes).toHaveLength(3);
    expect((await rowsOfPage(page)).map((row) => row.text)).toEqual(["2x+3=7"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("types a row into a band of the sheet with the keyboard, and reads the band below against it", async (test) => {
    if (!writePageServed) test.skip();
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    const { asked, answers, reading } = await fakeReader(page);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "À mão", exact: true }).first().click();
    await page.getByRole("toolbar", { name: "Ferramentas da folha" }).getByRole("button", { name: "Teclado" }).click();
    const sheet = await page.getByTestId("lined-sheet").boundingBox();
    await page.mouse.click(sheet.x + 100, sheet.y + 88 + 40);
    await page.getByTestId("sheet-typing").waitFor();
    await page.keyboard.type("2x+3=7");
    await page.keyboard.press("Enter");
    const margin = page.locator(".cx-margin-band");
    await margin.filter({ hasText: "Início de um cálculo" }).waitFor({ timeout: limit(15_000) });
    expect(await margin.first().getAttribute("data-band")).toBe("1");
    expect((await rowsOfPage(page)).map((row) => row.text)).toEqual(["2x+3=7"]);

    await page.getByRole("button", { name: "Caneta" }).click();
    answers.push(reading("2x=4"));
    await drawInBand(page, 3);
    await margin.filter({ hasText: "Certo" }).waitFor({ timeout: limit(15_000) });
    expect(asked[0].above).toBe("2x+3=7");
    expect((await rowsOfPage(page)).map((row) => row.text)).toEqual(["2x+3=7", "2x=4"]);

    // Left and opened again in this session, each row is back in its band.
    await page.goBack();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.goForward();
    await margin.filter({ hasText: "Certo" }).waitFor({ timeout: limit(15_000) });
    expect(await margin.evaluateAll((bands) => bands.map((band) => band.getAttribute("data-band")))).toEqual(["1", "3"]);
    expect(await page.locator("path.cx-ink[data-band='3']").count()).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps a drawing on the axes as a row, and erasing the page's only drawing deletes the page", async (test) => {
    if (!writePageServed) test.skip();
    const { context, page, errors } = await open({ width: 1280, height: 900, locale: "en" });
    await fakeReader(page);
    await page.getByRole("heading", { name: "Today" }).waitFor();
    await page.getByRole("button", { name: "By hand", exact: true }).first().click();
    await page.getByRole("heading", { name: "I check each line when you finish it" }).waitFor();
    await page.getByRole("button", { name: "Axes" }).click();
    const axes = page.getByTestId("sheet-axes");
    await axes.waitFor();
    const box = await axes.boundingBox();
    // A line drawn across the grid.
    await page.mouse.move(box.x + 20, box.y + box.height - 20);
    await page.mouse.down();
    for (let step = 1; step <= 10; step += 1) await page.mouse.move(box.x + 20 + step * 20, box.y + box.height - 20 - step * 20);
    await page.mouse.up();
    await expect.poll(() => page.evaluate(() => history.state.route.notebookId ?? null), { timeout: limit(15_000) }).not.toBeNull();
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    const rows = await rowsOfPage(page);
    expect(rows).toHaveLength(1);
    expect(rows[0].drawing.referencial).toEqual({ x: [-5, 5], y: [-5, 5], step: 1 });
    expect(rows[0].drawing.ink.strokes).toHaveLength(1);
    await expectDrawn(page, "a drawing on the axes");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-sheet-axes-en-light-wide.png") });

    // Rubbed out, the drawing leaves the page, and the page with it. Keeping
    // the page did not move the sheet under the pen.
    await page.getByRole("button", { name: "Eraser" }).click();
    const now = await axes.boundingBox();
    expect([Math.round(now.x), Math.round(now.y)]).toEqual([Math.round(box.x), Math.round(box.y)]);
    await page.mouse.move(box.x + 20, box.y + box.height - 20);
    await page.mouse.down();
    for (let step = 1; step <= 10; step += 1) await page.mouse.move(box.x + 20 + step * 20, box.y + box.height - 20 - step * 20);
    await page.mouse.up();
    await expect.poll(() => page.evaluate(() => history.state.route.notebookId ?? null), { timeout: limit(15_000) }).toBeNull();
    await expect(call("read_page_marking", { notebookId })).rejects.toBeTruthy();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("on the narrow layout, draws on the axes beside the strip, and an emptied drawing takes the page away", async (test) => {
    if (!writePageServed) test.skip();
    const { context, page, errors } = await open({ width: 390, height: 844 });
    await fakeReader(page);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "À mão", exact: true }).first().click();
    await page.getByRole("button", { name: "Desenhar no referencial" }).click();
    const pad = page.getByTestId("axes-pad");
    await pad.scrollIntoViewIfNeeded();
    const box = await pad.boundingBox();
    expect(box.x + box.width).toBeLessThanOrEqual(390);
    await page.mouse.move(box.x + box.width / 2, box.y + 10);
    await page.mouse.down();
    for (let step = 1; step <= 10; step += 1) await page.mouse.move(box.x + box.width / 2, box.y + 10 + step * ((box.height - 20) / 10));
    await page.mouse.up();
    await expect.poll(() => page.evaluate(() => history.state.route.notebookId ?? null), { timeout: limit(15_000) }).not.toBeNull();
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    const rows = await rowsOfPage(page);
    expect(rows).toHaveLength(1);
    expect(rows[0].drawing.ink.width).toBe(rows[0].drawing.ink.height);
    await expectDrawn(page, "drawing on the axes, narrow");

    await page.getByRole("button", { name: "Apagar", exact: true }).last().click();
    await expect.poll(() => page.evaluate(() => history.state.route.notebookId ?? null), { timeout: limit(15_000) }).toBeNull();
    await expect(call("read_page_marking", { notebookId })).rejects.toBeTruthy();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("a new place starts at the top and going back restores the scroll position of the place left", async () => {
    const { context, page } = await open({ width: 390, height: 340 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    const scroller = () => document.querySelector(".cx-screen").scrollTop;
    // Scrolled to the end once Today has drawn all it holds (its ways come
    // with the reader's status): the end read again until it stays where it
    // was over a few frames, so that the place is left fully laid out.
    const settledEnd = () =>
      page.evaluate(async () => {
        const screen = document.querySelector(".cx-screen");
        const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
        const ends = [];
        for (let k = 0; k < 4; k += 1) {
          screen.scrollTop = screen.scrollHeight;
          ends.push(screen.scrollTop);
          await frame();
        }
        return ends.every((end) => end === ends[0]) ? ends[0] : -1;
      });
    await page.getByRole("button", { name: "Teclado", exact: true }).first().waitFor();
    // The end the poll saw stay put is the place left: reading it again
    // could meet Today still drawing and answer -1.
    let left = -1;
    await expect.poll(async () => (left = await settledEnd()), { timeout: limit(15_000) }).toBeGreaterThan(50);
    expect(left).toBeGreaterThan(50);
    // Back on Today once it is drawn whole again: scrolled where it was left.
    const backWhereLeft = async () => {
      await page.getByRole("heading", { name: "Hoje" }).waitFor();
      await page.getByRole("button", { name: "Teclado", exact: true }).first().waitFor();
      await expect.poll(() => page.evaluate(scroller), { timeout: limit(15_000) }).toBeGreaterThanOrEqual(left - 1);
      expect(await page.evaluate(scroller)).toBeLessThanOrEqual(left + 1);
    };
    // Clicked in place: a click by the browser would scroll the button into view first.
    await page.evaluate(() => [...document.querySelectorAll("button")].find((button) => button.textContent === "Teclado").click());
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await expect.poll(() => page.evaluate(scroller), { timeout: limit(15_000) }).toBe(0);
    await page.goBack();
    await backWhereLeft();
    // And after a reload, too.
    await page.evaluate(() => [...document.querySelectorAll("button")].find((button) => button.textContent === "Teclado").click());
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await page.reload();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await page.goBack();
    await backWhereLeft();
    await context.close();
  });
});
