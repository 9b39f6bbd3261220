// The first hour of a new learner, end to end: the built page in Debian's
// Chromium against the real service hosted by the loopback test bridge, at
// the size of a small computer (1280×832). In the notebook: a topic dialog
// opened beside an equation starts empty with its example; a function reads
// as the learner wrote it in the review and in the item list; a kept step
// shows its verdict on its card; a proposed count keeps every digit typed;
// the More options menu closes with Escape and with the page. In the
// corrector: the explanation of a wrong line opens beside the wide page; a
// question asked with no tutor service set up says so; a practice exercise
// done right offers the next one. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { layoutFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn as expectCorrectorDrawn, openCorrector, typeLines } from "./support/corrector-checks.js";
import { wordFaults } from "./support/word-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;
const SIZE = { width: 1280, height: 832 };

let outDir;
let browser;
const bridges = [];
const folders = [];

async function startBridge(languages, extra = []) {
  const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dataDir);
  const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", languages, ...extra]);
  bridges.push(bridge);
  return bridge.address;
}

async function openNotebook(address, { locale = "en-US", scheme = "light" } = {}) {
  const context = await browser.newContext({ viewport: SIZE, locale, colorScheme: scheme });
  context.setDefaultTimeout(limit(30_000));
  await bridgeSetup.watchCommands(context);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(address);
  return { context, page, errors };
}

const LEARNER_TEXTS = ["x + 1 = 3", "2(x + 3) = 14"];

async function expectDrawn(page, where) {
  expect.soft(await page.evaluate(layoutFaults), `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page, { learnerTexts: LEARNER_TEXTS }), `words at ${where}`).toEqual([]);
  await page.screenshot({ path: path.join(ARTIFACTS, `first-hour-${where}.png`), fullPage: true });
}

const formulas = (locator) => locator.locator("annotation").allTextContents();
const chooser = (page) => page.locator(".nb-item-bar select");

// Each test walks a long road on a machine shared with other builds.
describe.skipIf(!present)("a new learner's first hour against the real service", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it("starts topic dialogs from lines of their topic only, shows functions and verdicts as a learner reads them, keeps every digit of a count", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await openNotebook(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await chooser(page).waitFor();

    // A kept step shows its verdict on its card, without opening its check:
    // the right one holds, the wrong one is refuted at its counterexample.
    await page.getByRole("tab", { name: "Working" }).click();
    const conclusion = page.getByLabel("Working conclusion");
    await conclusion.fill("x = 2");
    await page.getByRole("button", { name: "Keep and check step" }).click();
    await page.getByText("1 saved attempt", { exact: true }).waitFor();
    await conclusion.fill("x = 4");
    await page.getByRole("button", { name: "Keep and check step" }).click();
    await page.getByText("2 saved attempts").waitFor();
    const verdicts = page.getByTestId("step-verdict");
    await expect.poll(() => verdicts.count()).toBe(2);
    await expect.poll(() => verdicts.nth(0).locator("strong").innerText()).toBe("Checked");
    await expect.poll(() => verdicts.nth(1).locator("strong").innerText()).toBe("Counterexample found");
    // At x = 2 the premise holds and x = 4 does not.
    expect(await formulas(verdicts.nth(1))).toEqual(["x = 2"]);
    expect(await page.getByRole("button", { name: "Inspect the check", expanded: true }).count()).toBe(0);
    // The composer under the conversation shows whole, its status line
    // included, instead of scrolling in a strip of the companion column.
    const credentials = page.getByRole("status").filter({ hasText: "Companion credentials needed" });
    expect(
      await credentials.evaluate((line) => {
        const pane = line.closest(".nb-split-pane");
        const [shown, room] = [line.getBoundingClientRect(), pane.getBoundingClientRect()];
        return { whole: shown.top >= room.top - 1 && shown.bottom <= room.bottom + 1, scrolls: pane.scrollHeight > pane.clientHeight + 1 };
      }),
    ).toEqual({ whole: true, scrolls: false });
    await expectDrawn(page, "working-verdicts");

    // An equation is neither numbers nor a function: the dialogs opened
    // beside it start empty, with their examples.
    await page.locator("#nb-expression").fill("2(x + 3) = 14");
    await bridgeSetup.settled(page);
    await page.getByRole("tab", { name: "Numbers" }).click();
    let dialog = page.getByRole("dialog");
    const reading = dialog.getByLabel("Mathematical reading");
    expect(await reading.inputValue()).toBe("");
    expect(await reading.getAttribute("placeholder")).toBe("a = 84\nb = 126");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tab", { name: "Function" }).click();
    dialog = page.getByRole("dialog");
    const expression = dialog.getByRole("textbox", { name: "Expression", exact: true });
    expect(await expression.inputValue()).toBe("");
    expect(await expression.getAttribute("placeholder")).toBe("x^2 - 4");

    // The function x − 1 over x + 2 reads as a subtraction in its review and
    // as plain text, not LaTeX, in the item list.
    await expression.fill("(x - 1)/(x + 2)");
    await dialog.getByRole("button", { name: "Review function" }).click();
    const reviewed = dialog.getByRole("region", { name: "Reviewed function" });
    await expect.poll(() => formulas(reviewed).then((list) => list[0] ?? "")).toContain("x - 1");
    expect((await formulas(reviewed))[0]).not.toContain("+ -");
    await expectDrawn(page, "function-review");
    await dialog.getByLabel("Use these symbols and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this function" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-workspace").waitFor();
    const labels = await chooser(page).locator("option").allTextContents();
    expect(labels).toContain("f(x) = (x − 1)/(x + 2)");
    expect(labels.filter((label) => label.includes("\\"))).toEqual([]);

    // A proposed count keeps each digit as it is typed, with no refusal and
    // nothing moving under the field.
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("menuitem", { name: "Counting" }).click();
    dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("heading", { name: "Review this counting space" }).waitFor();
    await dialog.getByLabel(/I confirm these objects/).check();
    await dialog.getByRole("button", { name: "Use this counting space" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Counting views" }).waitFor();
    const proposed = page.getByLabel("Proposed count");
    const check = page.getByRole("button", { name: "Check", exact: true });
    const before = await check.boundingBox();
    await proposed.click();
    await proposed.pressSequentially("60", { delay: 120 });
    await bridgeSetup.settled(page);
    expect(await proposed.inputValue()).toBe("60");
    expect(await page.getByText("Keep bounded draft strings.").count()).toBe(0);
    expect(await page.getByRole("alert").count()).toBe(0);
    expect((await check.boundingBox()).y).toBe(before.y);
    // Kept with the item: after a reload the field still reads 60.
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("tablist", { name: "Counting views" }).waitFor();
    await expect.poll(() => page.getByLabel("Proposed count").inputValue()).toBe("60");

    // The More options menu closes with Escape, and when another page opens
    // under it; the Journal keeps its words apart.
    await page.getByRole("button", { name: "More options" }).click();
    await page.getByRole("menu").waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    await page.getByRole("button", { name: "More options" }).click();
    await page.getByRole("menu").waitFor();
    await page.getByRole("button", { name: "Journal", exact: true }).click();
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    const row = page.locator(".nb-journal-row").first();
    await row.waitFor();
    expect(await row.innerText()).not.toMatch(/[^\s]Saved on this device/);
    await expectDrawn(page, "journal");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("draws the exploration of a first polynomial whole at the size of a small computer", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await openNotebook(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x^2 - 4");
    const use = page.getByRole("button", { name: "Use expression" });
    await expect.poll(() => use.isEnabled(), { timeout: limit(15_000) }).toBe(true);
    await use.click();
    await page.getByText("Give x a value to see where it lands.").waitFor();
    await expectDrawn(page, "exploration");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("reads decimal commas in every input of a notebook whose notation writes them", async () => {
    const address = await startBridge("pt-BR");
    const { context, page, errors } = await openNotebook(address, { locale: "pt-BR" });
    // The notebook interface speaks English under a Portuguese locale; its
    // notebooks are written in the Portuguese notation.
    await page.getByRole("button", { name: "Start thinking" }).waitFor();
    expect(await page.evaluate(() => document.body.innerText)).not.toMatch(/Começar a pensar|Aonde a sua/);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x^2 - 2,5x + 1");
    const use = page.getByRole("button", { name: "Use expression" });
    await expect.poll(() => use.isEnabled(), { timeout: limit(15_000) }).toBe(true);
    await use.click();
    // The value of x typed with its decimal comma, as the corrector takes it.
    const x = page.getByLabel("Exact x");
    await expect.poll(() => x.isEnabled()).toBe(true);
    await x.fill("0,5");
    await page.getByRole("button", { name: "Evaluate", exact: true }).click();
    await expect.poll(() => formulas(page.locator(".nb-evaluation-value"))).toEqual(["p(\\frac{1}{2}) = 0"]);
    expect(await page.locator(".nb-evaluation [role=alert], .nb-draft-error").count()).toBe(0);
    await expectDrawn(page, "exploration-pt-BR");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("checks a kept step written with the notation's decimal comma as it checks the same number without one", async () => {
    const address = await startBridge("pt-BR");
    const { context, page, errors } = await openNotebook(address, { locale: "pt-BR" });
    await page.getByRole("button", { name: "Start thinking" }).click();
    // The equation itself is read in the notation too.
    await page.locator("#nb-expression").fill("x + 0,5 = 2,5");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await chooser(page).waitFor();
    await page.getByRole("tab", { name: "Working" }).click();
    const conclusion = page.getByLabel("Working conclusion");
    const lines = ["x = 2,0", "x = 2", "x = 0,5", "x = -1,25"];
    for (const [index, line] of lines.entries()) {
      await conclusion.fill(line);
      await page.getByRole("button", { name: "Keep and check step" }).click();
      await page.getByText(index === 0 ? "1 saved attempt" : `${index + 1} saved attempts`, { exact: true }).waitFor();
    }
    const verdicts = page.getByTestId("step-verdict");
    await expect.poll(() => verdicts.count()).toBe(lines.length);
    const outcomes = () => verdicts.locator("strong").allInnerTexts();
    await expect.poll(outcomes).toEqual(["Checked", "Checked", "Counterexample found", "Counterexample found"]);
    expect(await page.getByText("Check unavailable").count()).toBe(0);
    await expectDrawn(page, "working-decimal-comma-pt-BR");
    expect(errors).toEqual([]);
    await context.close();
  });

  describe("the corrector", () => {
    let address;
    const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);

    // A typed page whose second line moved the 3 without changing its sign.
    async function wrongPage() {
      const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation: "pt" });
      const notebookId = view.notebook.id;
      const opened = await call("open_notebook", { notebookId });
      await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 7", "2x = 7 + 3"] } });
      return notebookId;
    }

    beforeAll(async () => {
      address = await startBridge("pt-BR", ["--interface", "corrector"]);
    }, limit(120_000));

    it("opens the explanation of a wrong line beside the wide page, and says no tutor service is set up", async () => {
      const notebookId = await wrongPage();
      for (const [locale, scheme] of [
        ["pt-BR", "light"],
        ["en", "dark"],
      ]) {
        const { context, page, errors } = await openCorrector(browser, address, { ...SIZE, locale, scheme });
        const pt = locale === "pt-BR";
        await page.evaluate((id) => history.pushState({ route: { screen: "page", notebookId: id, depth: 1 } }, ""), notebookId);
        await page.reload();
        // The card beside the wide page, and the whole explanation from it.
        const card = page.getByRole("region", { name: pt ? "Porque é que a linha 2 está errada" : "Why line 2 is wrong" });
        await card.waitFor();
        await expectCorrectorDrawn(page, `the wide page's explanation card ${locale}`);
        await page.screenshot({ path: path.join(ARTIFACTS, `first-hour-why-card-${locale}-${scheme}.png`) });
        const why = page.getByRole("heading", { name: pt ? "Porque é que a linha 2 está errada" : "Why line 2 is wrong" });
        // The wrong line's mark in the sheet's margin opens its explanation,
        // as its "why" beside it does, and as the narrow page's line does.
        const margin = page.getByRole("list", { name: pt ? "A margem da Lumaro" : "Lumaro's margin" });
        await margin.getByRole("button", { name: pt ? "Errado" : "Wrong", exact: true }).click();
        await why.waitFor();
        await page.goBack();
        await card.waitFor();
        await margin.getByRole("button", { name: pt ? "Ver porquê" : "See why", exact: true }).click();
        await why.waitFor();
        await page.goBack();
        await card.getByRole("button").click();
        await why.waitFor();

        // No online service is set up here: the question is not "offline".
        await page.getByRole("button", { name: pt ? "Fazer uma pergunta sobre esta linha" : "Ask a question about this line" }).click();
        const sheet = page.getByRole("dialog");
        await sheet.getByRole("textbox").fill(pt ? "Porque é que o sinal muda?" : "Why does the sign change?");
        await sheet.getByRole("button", { name: pt ? "Perguntar" : "Ask", exact: true }).click();
        const refusal = sheet.getByRole("alert");
        await refusal.waitFor();
        expect(await refusal.innerText()).toBe(
          pt
            ? "Não há nenhum serviço de explicações configurado neste computador, por isso aqui as perguntas não têm resposta. A pergunta fica escrita."
            : "No tutor service is set up on this computer, so questions can't be answered here. The question stays written.",
        );
        await page.screenshot({ path: path.join(ARTIFACTS, `first-hour-no-service-${locale}-${scheme}.png`) });
        expect(errors).toEqual([]);
        await context.close();
      }
    });

    it("offers the next exercise once a practice exercise is all right", async () => {
      const { context, page, errors } = await openCorrector(browser, address, { width: 390, height: 844 });
      await page.getByRole("heading", { name: "Hoje" }).waitFor();
      await page.evaluate(() => history.pushState({ route: { screen: "practice", slip: "minus-square", from: "list", depth: 1 } }, ""));
      await page.reload();
      await expect.poll(() => page.locator(".cx-eyebrow").first().innerText()).toBe("Exercício 1 de 4");
      await page.getByRole("button", { name: "Escrever no teclado" }).click();
      await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
      await typeLines(page, ["-2^2 + 7", "-4 + 7", "3"]);
      expect(await page.locator(".cx-line-mark").allTextContents()).toEqual(["Início de um cálculo", "Certo", "Certo"]);
      const next = page.getByRole("button", { name: "Exercício seguinte · 2 de 4" });
      await next.waitFor();
      await expectCorrectorDrawn(page, "a practice page done right");
      await next.click();
      await expect.poll(() => page.locator(".cx-eyebrow").first().innerText()).toBe("Exercício 2 de 4");
      expect(errors).toEqual([]);
      await context.close();
    });
  });
});
