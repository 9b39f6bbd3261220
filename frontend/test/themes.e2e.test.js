// Themes and lessons end to end: the built page in Debian's Chromium against
// the real application service hosted by the loopback test bridge. A marked
// page with a slip leads through "Aprender esta regra" to the rule's steps,
// its exercises and a page written for the first of them, which the lesson's
// progress then shows; the learn screen asks for a path once, opens a theme
// and its discovery problem, whose idea stays closed until tried. The
// exercises added for the lessons are marked through the service. The learn,
// theme, discover and steps screens are drawn in light and dark, in
// Portuguese and English, narrow and wide, and none may be blank, cut off or
// show a word the tables lack. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { practiceReference } from "../src/corrector/practice/table.js";
import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, typeLines, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { ROOT, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge, pageFolder } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let address;
let browser;

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);
const open = (options) => openCorrector(browser, address, options);

async function writtenPage(lines, more = {}) {
  const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation: "pt" });
  const notebookId = view.notebook.id;
  const opened = await call("open_notebook", { notebookId });
  const marking = await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines, ...more } });
  return { notebookId, marking };
}

describe.skipIf(!present)("themes and lessons against the real service", () => {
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

  it("leads from a slip on a marked page to its rule, its exercises and a page written for one, which the lesson then counts", async () => {
    const { notebookId } = await writtenPage(["x = 3 − 8", "x = 5"]);
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "page", notebookId, depth: 1 });
    await page.locator(".cx-line.cx-tone-wrong").getByRole("button", { name: "Ver porquê" }).click();
    await page.getByRole("heading", { name: "Porque é que a linha 2 está errada" }).waitFor();

    // The slip's lesson opens on its steps, the way in of the default path.
    await page.getByRole("button", { name: "Aprender esta regra" }).click();
    await page.getByRole("heading", { name: "Subtrair um número maior" }).waitFor();
    expect(await page.locator(".cx-eyebrow").first().innerText()).toBe("Passo a passo · Números relativos");
    await page.getByRole("heading", { name: "2 · A regra" }).waitFor();
    expect(await page.locator(".cx-example-line").count()).toBe(3);
    await expectDrawn(page, "the steps of the slip's rule");

    // Its exercises: the practice screen in lesson mode.
    await page.getByRole("button", { name: "Agora tu · 3 exercícios" }).click();
    await page.getByRole("heading", { name: "Agora tu · números relativos" }).waitFor();
    expect(await page.locator(".cx-eyebrow").first().innerText()).toBe("Exercício 1 de 3");
    await page.getByText("É um dos três exercícios desta regra. Confiro-o linha a linha, como as tuas páginas.").waitFor();
    await page.getByRole("button", { name: "Escrever no teclado" }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await typeLines(page, ["3 - 8", "-5"]);
    expect(await page.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo"]);
    const written = await page.evaluate(() => history.state.route.notebookId);
    const marking = await call("read_page_marking", { notebookId: written });
    expect(marking.practice).toMatchObject({ slip: "difference-reversed", exercise: "P20a" });
    expect(marking.lesson).toMatchObject({ theme: "numeros-relativos", lesson: "subtrair-um-numero-maior" });
    expect(marking.verdict.code).toBe("clean");

    // Back on the exercises, the next one; the theme counts the first done.
    await page.goBack();
    await expect.poll(() => page.locator(".cx-eyebrow").first().innerText(), { timeout: limit(15_000) }).toBe("Exercício 2 de 3");
    await goTo(page, { screen: "theme", theme: "numeros-relativos", lesson: "subtrair-um-numero-maior", depth: 1 });
    await page.getByRole("heading", { name: "Números relativos" }).waitFor();
    const rule = page.locator(".cx-rule-open");
    await expect.poll(() => rule.innerText()).toContain("1 de 3 exercícios feitos");
    expect(await rule.innerText()).toContain("Já te aconteceu em 1 página");
    await page.getByRole("button", { name: "Ver as 2 páginas tuas com este tema" }).click();
    await page.getByRole("heading", { name: "Páginas com Números relativos" }).waitFor();
    await expect.poll(() => page.locator(".cx-page-list li").count()).toBe(2);
    await page.goBack();

    // The clean page the lesson made: its foot leads to the lesson's idea,
    // and to the theme to work on next.
    await goTo(page, { screen: "page", notebookId: written, depth: 1 });
    await page.getByRole("button", { name: "A seguir em Álgebra · Números relativos" }).waitFor();
    await page.getByRole("button", { name: "Ver a ideia" }).click();
    await page.getByRole("heading", { name: "Tenta primeiro" }).waitFor();
    await page.goBack();
    await page.goBack();

    // The page the lesson made carries it, so its discovery idea is open.
    await page.getByRole("heading", { name: "Números relativos" }).waitFor();
    await page.locator(".cx-rule-open").getByRole("button", { name: "Descobrir" }).click();
    await page.getByRole("heading", { name: "Tenta primeiro" }).waitFor();
    expect(await page.locator(".cx-idea").innerText()).not.toContain("Aparece depois de tentares");
    await page.getByRole("button", { name: "Agora tu · 3 exercícios" }).waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("asks for a path once, opens a theme and its discovery problem, and keeps the idea closed until tried", async () => {
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "learn", depth: 1 });
    await page.getByRole("heading", { name: "Aprender", exact: true }).waitFor();
    await page.getByRole("heading", { name: "Como queres aprender Álgebra?" }).waitFor();
    await page.locator(".cx-path", { hasText: "Na prática" }).click();
    const now = page.getByRole("region", { name: "Agora" });
    await now.getByText("tema 1 de 9").waitFor();
    await now.getByText("Regra 1 de 2 · Subtrair um número maior").waitFor();
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem("lumaro-paths")))).toMatchObject({ chosen: { algebra: "na-pratica" }, asked: { algebra: true }, last: "algebra" });

    // Asked once: not again after a reload.
    await page.reload();
    await now.waitFor();
    expect(await page.getByRole("heading", { name: "Como queres aprender Álgebra?" }).count()).toBe(0);

    await now.getByRole("button", { name: "Números relativos" }).click();
    await page.getByRole("heading", { name: "Números relativos", level: 1 }).waitFor();
    expect(await page.locator(".cx-eyebrow").first().innerText()).toBe("Álgebra · Na prática · tema 1 de 9");
    await page.getByText("Vais precisar disto na prioridade das operações.").waitFor();
    await page.getByRole("heading", { name: "As regras deste tema" }).waitFor();

    // The second rule, never tried: its idea stays closed.
    await page.locator(".cx-rule", { hasText: "Tirar um número negativo" }).locator(".cx-rule-head").click();
    await page.locator(".cx-rule-open", { hasText: "Tirar um número negativo" }).getByRole("button", { name: "Descobrir" }).click();
    await page.getByRole("heading", { name: "Tenta primeiro" }).waitFor();
    expect(await page.locator(".cx-eyebrow").first().innerText()).toBe("Descobrir · Números relativos");
    await page.getByText("Aparece depois de tentares. Assim é tua, e não decorada.").waitFor();
    expect(await page.locator(".cx-candidates li").count()).toBe(2);
    await page.getByRole("button", { name: "Preciso de uma pista" }).click();
    await page.getByText("Conta as casas de -2 até 5 numa reta com os números.").waitFor();
    await page.getByRole("button", { name: "Escolher a fotografia da tentativa" }).waitFor();
    await page.getByRole("button", { name: "Ver passo a passo" }).click();
    await page.getByRole("heading", { name: "Tirar um número negativo" }).waitFor();
    await page.getByText("Confere: com").waitFor();

    // A course of one path never asks.
    await goTo(page, { screen: "learn", domain: "trigonometria", depth: 1 });
    await page.getByRole("region", { name: "Agora" }).getByText("Seno, cosseno e tangente").waitFor();
    expect(await page.locator(".cx-path-question").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  const sizes = [
    ["narrow", 390, 844],
    ["wide", 1280, 832],
  ];
  const looks = [];
  for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) for (const size of sizes) looks.push([locale, scheme, ...size]);

  it.each(looks)("draws the learn, theme, discover and steps screens in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const { context, page, errors } = await open({ width, height, locale, scheme });
    const pt = locale === "pt-BR";
    const shot = (name) => page.screenshot({ path: path.join(ARTIFACTS, `corrector-${name}-${locale}-${scheme}-${sizeName}.png`) });
    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();

    await goTo(page, { screen: "learn", depth: 1 });
    await page.locator(".cx-path").first().waitFor();
    await expectDrawn(page, "the path question");
    await page.locator(".cx-path").first().click();
    await page.getByRole("heading", { name: pt ? "Agora" : "Now" }).first().waitFor();
    await page.locator(".cx-theme-row, .cx-now-title").first().waitFor();
    await expectDrawn(page, "the learn screen");
    await shot("learn");

    await goTo(page, { screen: "theme", theme: "expressoes-algebricas", depth: 1 });
    await page.getByRole("heading", { name: pt ? "Expressões algébricas" : "Algebraic expressions", level: 1 }).waitFor();
    await expectDrawn(page, "the theme screen");
    await shot("theme");
    if (sizeName === "wide") {
      // The theme pane opens a rule's ways in in place, beside the strip.
      await page.locator(".cx-rule-open").getByRole("button", { name: pt ? "Passo a passo" : "Step by step" }).click();
      await page.getByRole("heading", { name: pt ? "Juntar termos semelhantes" : "Collecting like terms" }).waitFor();
      expect(await page.locator(".cx-learn-strip .cx-theme-row[aria-current]").innerText()).toBe(pt ? "Expressões algébricas" : "Algebraic expressions");
      await page.getByRole("button", { name: pt ? "Agora tu · 3 exercícios" : "Your turn · 3 exercises" }).click();
      await page.locator(".cx-learn-pane .cx-practice-card").waitFor();
      await expectDrawn(page, "a rule's exercises in the pane");
      await shot("exercise");
    }

    await goTo(page, { screen: "theme", theme: "fracoes", depth: 1 });
    await page.getByRole("heading", { name: pt ? "Como queres entrar?" : "How do you want to start?" }).waitFor();
    await expectDrawn(page, "a theme of one rule");
    await shot("theme-one-rule");

    await goTo(page, { screen: "discover", theme: "fracoes", lesson: "somar-fracoes", depth: 1 });
    await page.getByRole("heading", { name: pt ? "Tenta primeiro" : "Try it first" }).waitFor();
    await page.locator(".cx-candidates .katex").first().waitFor();
    await expectDrawn(page, "the discover screen");
    await shot("discover");

    await goTo(page, { screen: "steps", theme: "expressoes-algebricas", lesson: "juntar-termos-semelhantes", depth: 1 });
    await page.getByRole("heading", { name: pt ? "Juntar termos semelhantes" : "Collecting like terms" }).waitFor();
    await page.locator(".cx-lesson-check .katex").first().waitFor();
    await expectDrawn(page, "the steps screen");
    await shot("steps");

    await goTo(page, { screen: "steps", theme: "o-referencial", depth: 1 });
    await page.locator(".cx-lesson-drawing").waitFor();
    await expectDrawn(page, "a drawn example");
    expect(errors).toEqual([]);
    await context.close();
  });

  // Last: the pages it writes finish the lessons of those exercises.
  it("marks the exercises added for the lessons: each answer is clean, and the slip it trains is found", async () => {
    const table = JSON.parse(await readFile(path.resolve(ROOT, "../app/practice/exercises.json"), "utf8"));
    const wrong = {
      P20b: "7",
      P20c: "7+3",
      P74b: "x=8·sen60°",
      P74c: "x=6·cos30°",
      P04b: "3^6",
      P04c: "2^8",
      P27b: "27",
      P27c: "1",
      P09b: "x^2+4",
      P09c: "4x^2+1",
    };
    for (const [id, slipped] of Object.entries(wrong)) {
      const exercise = table.exercises.find((entry) => entry.id === id);
      // The reference a page made for the exercise carries, as the practice screen sends it.
      const practice = practiceReference({ slip: exercise.slip, exercise: id });
      const right = await writtenPage([exercise.line, exercise.answer], { practice });
      expect(right.marking.verdict.code, id).toBe("clean");
      const slip = await writtenPage([exercise.line, slipped], { practice });
      expect(slip.marking.exercises[0].lines[1].mark.slip?.kind, id).toBe(exercise.slip);
    }
  });
});
