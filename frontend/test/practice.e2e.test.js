// Practice end to end: the built page in Debian's Chromium against the real
// application service hosted by the loopback test bridge. A page written with
// a slip lists the slip on Today and offers practice for it; the practice
// screen gives the slip's first exercise, which is written and marked as a
// page that answers it, then the next one; a point exercise opens the axes at
// once; a written page in the wide page pane is its lined sheet, where a row
// typed into a band is marked as it is written. A practice page is marked
// against its exercise's statement when the learner does not copy it, and so
// is the line being typed for its live note. The practice screens are
// drawn in light and dark, in Portuguese and English, narrow and wide, and
// none may be blank, cut off or show a word the tables lack. Screenshots go
// to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, typeLines, openCorrector } from "./support/corrector-checks.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let address;
let browser;

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);

const open = (options) => openCorrector(browser, address, options);

// A typed page written straight through the service, in a notebook of the
// given notation.
async function writtenPage(lines, practice, notation = "pt") {
  const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation });
  const notebookId = view.notebook.id;
  const opened = await call("open_notebook", { notebookId });
  const payload = { lines };
  if (practice) payload.practice = practice;
  await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload });
  return notebookId;
}

describe.skipIf(!present)("practice against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    address = bridge.address;
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("offers practice for a page's slip, gives its exercises in turn, and marks each as a page that answers it", async () => {
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Teclado", exact: true }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await typeLines(page, ["x = -3^2 + 10", "x = 9 + 10"]);
    expect(await page.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Errado"]);

    // Today lists the slip, which went wrong on one page.
    await page.goBack();
    const toPractise = page.getByRole("region", { name: "Para treinar" });
    await toPractise.getByText("O sinal antes de uma potência").waitFor();
    await toPractise.getByText("Falhou em 1 página nos últimos 14 dias.").waitFor();
    await toPractise.getByRole("button").click();
    await page.getByRole("heading", { name: "Praticar · O sinal antes de uma potência" }).waitFor();
    await page.getByText("Escolhido para treinar o que falhou nas tuas páginas dos últimos 14 dias.").waitFor();

    // The marked page offers the same practice.
    await page.goBack();
    await page.getByRole("button", { name: "Ver a página" }).click();
    await page.getByRole("button", { name: "Praticar isto · 4 exercícios" }).click();
    await page.getByRole("heading", { name: "Praticar · O sinal antes de uma potência" }).waitFor();
    await page.getByText("Escolhido para treinar o que falhou na tua página.").waitFor();
    expect(await page.locator(".cx-eyebrow").first().innerText()).toBe("Exercício 1 de 4");
    expect(await page.locator(".cx-practice-mark.cx-filled").count()).toBe(1);
    await page.locator(".cx-practice-card .cx-lead").getByText("Calcula", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Lembrar a regra" }).click();
    await page.locator(".cx-practice-rule").waitFor();

    // Written and marked: the page answers the exercise.
    await page.getByRole("button", { name: "Escrever no teclado" }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await page.locator(".cx-practice-carried .cx-lead").getByText("Calcula", { exact: true }).waitFor();
    await typeLines(page, ["-2^2 + 7", "-4 + 7", "3"]);
    // The statement copied, then each step of the calculation.
    expect(await page.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo", "Certo"]);
    const first = await page.evaluate(() => history.state.route.notebookId);
    const marking = await call("read_page_marking", { notebookId: first });
    expect(marking.practice).toEqual({ slip: "minus-square", exercise: "P01a" });
    expect(marking.verdict.code).toBe("clean");

    // Back on the practice screen, the next exercise.
    await page.goBack();
    await page.getByRole("heading", { name: "Praticar · O sinal antes de uma potência" }).waitFor();
    await expect.poll(() => page.locator(".cx-eyebrow").first().innerText()).toBe("Exercício 2 de 4");
    expect(await page.locator(".cx-practice-mark.cx-filled").count()).toBe(2);
    await page.getByRole("button", { name: "Escrever no teclado" }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await typeLines(page, ["-3^2 + 10", "1"]);
    expect(await page.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo"]);
    const second = await page.evaluate(() => history.state.route.notebookId);
    expect((await call("read_page_marking", { notebookId: second })).practice).toMatchObject({ exercise: "P01b" });

    // Practised cleanly after it went wrong, the slip leaves Today.
    await page.evaluate(() => history.go(-history.state.route.depth));
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByText("Ficou por corrigir").waitFor();
    expect(await page.getByRole("region", { name: "Para treinar" }).count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("marks the practised slip made without copying the statement, and counts the right working without it", async () => {
    // "Resolve a equação 3(x + 2) = 18" worked from 3x + 2 = 18, then the
    // next exercise, 2(x - 3) = 8, from 2x - 3 = 8.
    const pages = [
      ["pt-BR", "P15a", ["3x + 2 = 18", "3x = 16", "x = 16/3"]],
      ["en", "P15b", ["2x - 3 = 8", "2x = 11", "x = 11/2"]],
    ];
    for (const [locale, exercise, lines] of pages) {
      const pt = locale === "pt-BR";
      const { context, page, errors } = await open({ locale });
      await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
      await goTo(page, { screen: "practice", slip: "term-not-multiplied", from: "list", depth: 1 });
      await page.getByRole("button", { name: pt ? "Escrever no teclado" : "Type on the keyboard" }).click();
      await page.getByRole("heading", { name: pt ? "Confiro enquanto escreves" : "I check as you write" }).waitFor();
      await typeLines(page, lines);
      const carried = pt ? "Certo, mas vem do erro" : "Right, but follows the mistake";
      expect(await page.locator(".cx-line-mark").allTextContents()).toEqual([pt ? "Errado" : "Wrong", carried, carried]);
      const slipped = await call("read_page_marking", { notebookId: await page.evaluate(() => history.state.route.notebookId) });
      expect(slipped.practice).toEqual({ slip: "term-not-multiplied", exercise });
      expect(slipped.verdict.code).toBe("fault_carried");
      expect(slipped.exercises[0].lines[0].mark.slip.kind).toBe("term-not-multiplied");
      expect(await page.getByText(pt ? "Não encontrei erros." : "I found no mistakes.").count()).toBe(0);
      // Its explanation compares the first line with the problem.
      await goTo(page, { screen: "explanation", notebookId: slipped.notebookId, exercise: 0, line: 0, depth: 3 });
      await page.getByRole("heading", { name: pt ? "Porque é que a linha 1 está errada" : "Why line 1 is wrong" }).waitFor();
      await page.getByText(pt ? "linha 1, comparada com o problema" : "line 1, compared with the problem").waitFor();
      await page
        .getByText(pt ? "Conferi se a linha 1 tem as mesmas soluções que o problema." : "I checked whether line 1 has the same solutions as the problem.")
        .waitFor();
      await context.close();
      expect(errors).toEqual([]);
    }

    // "Calcula 2 + 3·4" answered on one line: the right answer is a practised page.
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "practice", slip: "add-first", from: "list", depth: 1 });
    await page.getByRole("button", { name: "Escrever no teclado" }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await typeLines(page, ["2 + 12 = 14"]);
    expect(await page.locator(".cx-line-mark").allTextContents()).toEqual(["Certo"]);
    const right = await call("read_page_marking", { notebookId: await page.evaluate(() => history.state.route.notebookId) });
    expect(right.practice).toEqual({ slip: "add-first", exercise: "P02a" });
    expect(right.verdict.code).toBe("clean");
    await page.goBack();
    await expect.poll(() => page.locator(".cx-eyebrow").first().innerText()).toBe("Exercício 2 de 4");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("notes the practised slip on its first line while it is typed, as the kept mark does", async () => {
    // "Resolve a equação 3(x + 2) = 18" begun with 3x + 2 = 18: before Enter
    // the note under the line already says the slip that the kept mark names.
    for (const locale of ["pt-BR", "en"]) {
      const pt = locale === "pt-BR";
      const { context, page, errors } = await open({ locale });
      await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
      await goTo(page, { screen: "write", practice: { slip: "term-not-multiplied", exercise: "P15a" }, depth: 2 });
      await page.getByRole("heading", { name: pt ? "Confiro enquanto escreves" : "I check as you write" }).waitFor();
      await page.keyboard.type("3x + 2 = 18");
      const note = page.locator(".cx-writing .cx-live-note");
      await note.waitFor();
      await expect.poll(() => note.getAttribute("class")).toContain("cx-tone-wrong");
      const said = await note.innerText();
      expect(said).not.toBe(pt ? "Fica como ponto de partida para as linhas de baixo." : "It stays as the starting point for the lines below.");
      await page.keyboard.press("Enter");
      await expect.poll(() => page.locator(".cx-line-mark").allTextContents()).toEqual([pt ? "Errado" : "Wrong"]);
      expect(await page.locator(".cx-line-note").allTextContents()).toEqual([said]);
      const kept = await call("read_page_marking", { notebookId: await page.evaluate(() => history.state.route.notebookId) });
      expect(kept.practice).toEqual({ slip: "term-not-multiplied", exercise: "P15a" });
      expect(kept.exercises[0].lines[0].mark.slip.kind).toBe("term-not-multiplied");
      await context.close();
      expect(errors).toEqual([]);
    }
  });

  it("notes a line that follows a mistake as its kept mark will, before Enter, on free and practice pages and on the sheet", async () => {
    // Each page: the lines kept first (the last of them wrong), then a line
    // right in itself that follows the mistake.
    const pages = [
      ["pt-BR", null, ["2x + 3 = 7", "2x = 10"], "x = 5"],
      ["en", null, ["2x + 3 = 7", "2x = 10"], "x = 5"],
      ["pt-BR", { slip: "term-not-multiplied", exercise: "P15a" }, ["3x + 2 = 18"], "3x = 16"],
      ["en", { slip: "term-not-multiplied", exercise: "P15b" }, ["2x - 3 = 8"], "2x = 11"],
    ];
    for (const [locale, practice, before, follows] of pages) {
      const pt = locale === "pt-BR";
      const { context, page, errors } = await open({ locale });
      await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
      if (practice) await goTo(page, { screen: "write", practice, depth: 2 });
      else await page.getByRole("button", { name: pt ? "Teclado" : "Keyboard", exact: true }).first().click();
      await page.getByRole("heading", { name: pt ? "Confiro enquanto escreves" : "I check as you write" }).waitFor();
      await typeLines(page, before);
      await expect.poll(() => page.locator(".cx-line-mark").last().innerText()).toBe(pt ? "Errado" : "Wrong");
      await page.keyboard.type(follows);
      const note = page.locator(".cx-writing .cx-live-note");
      await expect.poll(() => note.getAttribute("class")).toContain("cx-tone-carried");
      expect(await note.innerText()).toBe(pt ? "Está certa, mas vem do erro." : "It's right, but it follows the mistake.");
      await page.keyboard.press("Enter");
      await expect.poll(() => page.locator(".cx-line-mark").allTextContents()).toHaveLength(before.length + 1);
      expect(await page.locator(".cx-line-mark").last().innerText()).toBe(pt ? "Certo, mas vem do erro" : "Right, but follows the mistake");
      expect(errors).toEqual([]);
      await context.close();
    }

    // A row typed into a band of the wide sheet, under a wrong row.
    const notebookId = await writtenPage(["2x + 3 = 7", "2x = 10"]);
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "page", notebookId, depth: 1 });
    const sheet = page.getByTestId("lined-sheet");
    await sheet.waitFor();
    const margin = page.getByRole("list", { name: "A margem da Lumaro" });
    await expect.poll(() => margin.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Errado"]);
    await page.getByRole("toolbar", { name: "Ferramentas da folha" }).getByRole("button", { name: "Teclado", exact: true }).click();
    const box = await sheet.boundingBox();
    await page.mouse.click(box.x + 100, box.y + 2 * 88 + 40);
    await page.keyboard.type("x = 5");
    const live = page.getByTestId("sheet-typed-mark");
    await expect.poll(() => live.getAttribute("class")).toContain("cx-tone-carried");
    expect(await live.innerText()).toBe("Está certa, mas vem do erro.");
    await page.keyboard.press("Enter");
    await expect.poll(() => margin.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Errado", "Certo, mas vem do erro"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("opens the axes at once for an exercise that asks for a point, narrow and wide", async () => {
    for (const [width, selector] of [
      [390, "[data-testid='axes-pad']"],
      [1280, "[data-testid='sheet-axes']"],
    ]) {
      const { context, page, errors } = await open({ width, height: 832 });
      await page.getByRole("heading", { name: "Hoje" }).waitFor();
      await goTo(page, { screen: "practice", slip: "coordinates-swapped", from: "list", depth: 1 });
      await page.getByText(/Marca o ponto no referencial/).waitFor();
      await page.getByRole("button", { name: "Marcar no referencial" }).click();
      await page.locator(selector).waitFor();
      expect(errors).toEqual([]);
      await context.close();
    }
  });

  it("draws a triangle exercise with its labels, and asks in the learner's language", async () => {
    for (const locale of ["pt-BR", "en"]) {
      const { context, page, errors } = await open({ locale });
      const pt = locale === "pt-BR";
      await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
      await goTo(page, { screen: "practice", slip: "trig-swapped", from: "list", depth: 1 });
      await page.locator(".cx-practice-card .cx-lead").getByText(pt ? "Calcula o lado x" : "Work out the side x", { exact: true }).waitFor();
      const triangle = page.locator(".cx-practice-triangle");
      await triangle.waitFor();
      expect(await triangle.getAttribute("aria-label")).toBe("x, 10, 30°");
      expect(await triangle.locator(".katex").count()).toBe(3);
      await expectDrawn(page, "a triangle exercise");
      await page.screenshot({ path: path.join(ARTIFACTS, `corrector-practice-triangle-${locale}.png`) });
      expect(errors).toEqual([]);
      await context.close();
    }
  });

  it("explains a practised slip with its mathematics in the notebook's notation, in either language", async () => {
    // "Calcula o lado x" of a triangle with hypotenuse 6 and the angle 30°
    // opposite x, worked with the cosine.
    const cases = [
      ["en", "en", "For the angle 30∘ you used cos where sin was needed.", ["30^\\circ", "\\cos", "\\sin"]],
      ["pt-BR", "pt", "Para o ângulo 30∘ usaste cos onde era precisa sen.", ["30^\\circ", "\\cos", "\\operatorname{sen}"]],
      ["pt-BR", "en", "Para o ângulo 30∘ usaste cos onde era precisa sin.", ["30^\\circ", "\\cos", "\\sin"]],
    ];
    for (const [locale, notation, said, math] of cases) {
      const notebookId = await writtenPage(["x=6·cos30°"], { slip: "trig-swapped", exercise: "P74c" }, notation);
      const marking = await call("read_page_marking", { notebookId });
      expect(marking.exercises[0].lines[0].mark.slip.kind).toBe("trig-swapped");
      const { context, page, errors } = await open({ locale });
      const pt = locale === "pt-BR";
      await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
      await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 0, depth: 1 });
      await page.getByRole("heading", { name: pt ? "Porque é que a linha 1 está errada" : "Why line 1 is wrong" }).waitFor();
      const rule = page.locator(".cx-explain-rule");
      await rule.waitFor();
      // The words as the learner reads them, each formula by the characters
      // it is drawn with (a degree is a raised ∘), and the LaTeX each was
      // typeset from.
      const read = await rule.evaluate((step) => {
        const copy = step.querySelector("p").cloneNode(true);
        copy.querySelector(".cx-slip-title")?.remove();
        for (const formula of copy.querySelectorAll(".katex")) formula.replaceWith(formula.querySelector(".katex-html").textContent);
        return copy.textContent;
      });
      expect(read.slice(0, said.length)).toBe(said);
      expect((await rule.locator("annotation").allTextContents()).slice(0, 3)).toEqual(math);
      await page.screenshot({ path: path.join(ARTIFACTS, `corrector-explanation-notation-${locale}-${notation}.png`) });
      expect(errors).toEqual([]);
      await context.close();
    }
  });

  it("shows a written page in the wide page pane on its lined sheet, and marks a row typed into a band as it is written", async () => {
    const notebookId = await writtenPage(["2x + 3 = 7", "2x = 4"]);
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "page", notebookId, depth: 1 });
    const sheet = page.getByTestId("lined-sheet");
    await sheet.waitFor();
    const margin = page.getByRole("list", { name: "A margem da Lumaro" });
    await expect.poll(() => margin.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo"]);
    // The page's menu stands on the sheet as on a marked page.
    await page.getByRole("button", { name: "Mais opções" }).click();
    await page.getByRole("menuitem", { name: "Apagar esta página" }).waitFor();
    await page.getByRole("button", { name: "Mais opções" }).click();

    await page.getByRole("toolbar", { name: "Ferramentas da folha" }).getByRole("button", { name: "Teclado", exact: true }).click();
    const box = await sheet.boundingBox();
    await page.mouse.click(box.x + 100, box.y + 2 * 88 + 40);
    await page.keyboard.type("x = 3");
    const live = page.getByTestId("sheet-typed-mark");
    await live.waitFor();
    expect(await live.innerText()).not.toBe("");
    expect(await live.getAttribute("class")).toContain("cx-tone-wrong");
    await page.keyboard.press("Backspace");
    await page.keyboard.type("2");
    await expect.poll(() => live.getAttribute("class")).toContain("cx-tone-right");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-sheet-pane-pt-BR-light-wide.png") });

    // Enter keeps the row: the page now has three lines.
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await call("read_page_marking", { notebookId })).rows?.length).toBe(3);
    await expect.poll(() => margin.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo", "Certo"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  const sizes = [
    ["narrow", 390, 844],
    ["wide", 1280, 832],
  ];
  const looks = [];
  for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) for (const size of sizes) looks.push([locale, scheme, ...size]);

  it.each(looks)("draws Today's practice card, the practice screen and writing an exercise in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const notebookId = await writtenPage(["2x + 3 = 7", "2x = 7 + 3"]);
    const { context, page, errors } = await open({ width, height, locale, scheme });
    const pt = locale === "pt-BR";
    const shot = (name) => page.screenshot({ path: path.join(ARTIFACTS, `corrector-${name}-${locale}-${scheme}-${sizeName}.png`) });

    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
    await page.getByRole("region", { name: pt ? "Para treinar" : "To practice" }).waitFor();
    await expectDrawn(page, "Today with practice");
    await shot("hoje-practice");

    await goTo(page, { screen: "page", notebookId, depth: 1 });
    await page.getByRole("button", { name: pt ? "Praticar isto · 3 exercícios" : "Practice this · 3 exercises" }).click();
    await page.getByRole("heading", { name: /^(Praticar|Practice) · / }).waitFor();
    await page.locator(".cx-practice-line .katex").first().waitFor();
    await expectDrawn(page, "the practice screen");
    await shot("practice");

    await page.getByRole("button", { name: pt ? "Escrever no teclado" : "Type on the keyboard" }).click();
    await page.locator(".cx-practice-carried .katex").first().waitFor();
    await expectDrawn(page, "writing an exercise");
    await shot("practice-write");

    await goTo(page, { screen: "practice", slip: "coordinates-swapped", from: "list", depth: 1 });
    await page.getByRole("button", { name: pt ? "Marcar no referencial" : "Mark on the axes" }).click();
    await page.locator("[data-testid='axes-pad'], [data-testid='sheet-axes']").first().waitFor();
    await expectDrawn(page, "marking a point");
    await shot("practice-point");
    expect(errors).toEqual([]);
    await context.close();
  });
});
