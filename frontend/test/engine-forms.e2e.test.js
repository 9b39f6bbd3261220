// Mathematics shown back as the learner writes it, on every screen that
// shows a learner's mathematics: the review of a draft, the item's heading
// over its views, the journal's cards and a logic argument, under an English
// and a Portuguese locale. The page check that finds the engine's forms is
// first shown to find them on a page planted with each.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import katex from "katex";
import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { engineFormFaults, notationFaults } from "./support/math-faults.js";
import { screenshot } from "./support/screenshots.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let browser;
const bridges = [];
const folders = [];

const typeset = (tex) => katex.renderToString(tex, { output: "htmlAndMathml", throwOnError: false });

describe.skipIf(!present)("mathematics shown as the learner writes it", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(120_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  // A service of its own in `locale`, and a page on it whose commands are watched.
  async function notebookIn(locale) {
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", locale]);
    bridges.push(bridge);
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale });
    context.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    return { bridge, context, page, errors };
  }

  it("the page check finds each engine form planted in a formula or a line of text, and nothing in the learner's", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const planted = [
      typeset("x^{2} - 3 \\cdot x + 2"),
      typeset("f(x) = x^{2} + -(4)"),
      typeset("P -> Q"),
      "<p>f(x) = x^2 + −(4)</p>",
      "<select><option>2 · x + 1</option></select>",
    ];
    await page.setContent(`<main>${planted.map((html) => `<div>${html}</div>`).join("")}</main>`);
    const found = await page.evaluate(engineFormFaults);
    expect(found).toEqual([
      "a number times a letter with a dot in “x^{2} - 3 \\cdot x + 2”",
      "a minus after a plus in “f(x) = x^{2} + -(4)”",
      "an arrow typed as − > in “P -> Q”",
      "a minus after a plus in “f(x) = x^2 + −(4)”",
      "a number times a letter with a dot in “2 · x + 1”",
    ]);
    // What the learner would write, and forms that only look alike.
    const fine = [
      typeset("x^{2} - 3x + 2"),
      typeset("x^{2} \\cdot x + 2 \\cdot 3 - \\left(x - 1\\right)"),
      typeset("P \\to Q, x > -1"),
      typeset("\\text{3 \\cdot x}"),
      "<p>Graph · Forms · 12 · Solutions, 3 · Working</p>",
      "<p>Linha 1 · a escrever</p><h3>1 · A ideia</h3>",
    ];
    await page.setContent(`<main>${fine.map((html) => `<div>${html}</div>`).join("")}</main>`);
    expect(await page.evaluate(engineFormFaults)).toEqual([]);
    await context.close();
  });

  it.each(["en-US", "pt-BR"])("writes a reviewed draft, an item's heading, the journal's cards and an argument as the learner would, in %s", async (locale) => {
    const { bridge, context, page, errors } = await notebookIn(locale);
    const expectWritten = async (where) => {
      expect.soft(await page.evaluate(engineFormFaults), `engine forms at ${where} (${locale})`).toEqual([]);
      await screenshot(page, path.join(ARTIFACTS, `engine-forms-${where}-${locale}.png`));
    };
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Start thinking" }).click();

    // A quadratic and an equation reviewed, then kept as items.
    await page.locator("#nb-expression").fill("x^2 - 3x + 2\n3x - (x - 1) = 2x + 1 - x");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.locator(".nb-review-notation .katex").nth(1).waitFor();
    await expectWritten("review");
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await page.locator(".nb-item-notation .katex").waitFor();
    for (const name of ["Graph", "Forms", "Solutions", "Working"]) {
      const tab = page.getByRole("tab", { name, exact: true });
      if (!(await tab.count())) continue;
      await tab.click();
      await bridgeSetup.settled(page);
      await expectWritten(`item-${name.toLowerCase()}`);
    }
    // A function made from x^2 - 4, in a notebook of its own.
    const journal = async () => {
      await page.getByRole("button", { name: "Journal" }).first().click();
      await page.locator(".nb-journal-row .katex").first().waitFor();
      await bridgeSetup.settled(page);
    };
    await journal();
    await page.getByRole("button", { name: "New investigation" }).first().click();
    await page.locator("#nb-expression").fill("x^2 - 4");
    // Before a first document, the draft's first review brings the families in.
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("tab", { name: "Function", exact: true }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("textbox", { name: "Expression", exact: true }).fill("x^2 - 4");
    await dialog.getByRole("button", { name: "Review function" }).click();
    await dialog.getByText("Range:").waitFor();
    await expectWritten("function-review");
    await dialog.getByLabel("Use these symbols and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this function" }).click();
    await dialog.waitFor({ state: "detached" });
    await bridgeSetup.settled(page);
    await expectWritten("function");

    // An argument "P -> Q, P, Q", in a third.
    await journal();
    await page.getByRole("button", { name: "New investigation" }).first().click();
    await page.locator("#nb-expression").fill("P -> Q\nP\nQ");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("tab", { name: "Logic", exact: true }).click();
    await page.getByRole("button", { name: "Review logic" }).click();
    await page.getByRole("button", { name: "Propose symbols from reading" }).waitFor();
    await expectWritten("logic-review");
    await page.getByRole("button", { name: "Use argument" }).click();
    await page.locator(".lg-workspace").waitFor();
    await bridgeSetup.settled(page);
    await expectWritten("argument");

    await journal();
    await expect.poll(() => page.locator(".nb-journal-row .katex").count()).toBeGreaterThanOrEqual(3);
    await expectWritten("journal");
    expect(errors).toEqual([]);
    await context.close();
  });

  // The forms of one notebook in each notation: what is typed in the row,
  // and the names of functions only another row writes.
  const OTHER_ENGLISH = ["sen", "tg", "mdc", "mmc", "cotg", "arcsen", "arctg"];
  it.each([
    ["pt-BR", { decimal: ",", foreign: ["sin", "tan", "gcd", "lcm", "arcsin", "arctan", "cot", "csc"], typed: ["sen(30°) = 1/2", "cos(60°) = 0,5", "tg(45°) = 1", "log(100) = 2", "mdc(12; 18) = 6", "mmc(4; 6) = 12", "2,5x + 1", "y = tan x", "x = 2 +- 1", "x != 2"] }],
    ["en-US", { decimal: ".", foreign: OTHER_ENGLISH, typed: ["sin(30°) = 1/2", "cos(60°) = 0.5", "tan(45°) = 1", "log(100) = 2", "gcd(12, 18) = 6", "lcm(4, 6) = 12", "2.5x + 1", "y = tan x", "x = 2 +- 1", "x != 2"] }],
    ["en-GB", { decimal: ".", foreign: [...OTHER_ENGLISH, "csc"], typed: ["sin(30°) = 1/2", "cos(60°) = 0.5", "tan(45°) = 1", "log(100) = 2", "gcd(12, 18) = 6", "lcm(4, 6) = 12", "2.5x + 1", "y = tan x", "x = 2 +- 1", "x != 2"] }],
  ])("draws every form in the notebook's notation and as it was read, in %s", async (locale, { decimal, foreign, typed }) => {
    const { bridge, context, page, errors } = await notebookIn(locale);
    const expectDrawn = async (where) => {
      await bridgeSetup.settled(page);
      expect.soft(await page.evaluate(notationFaults, { foreign, decimal }), `forms at ${where} (${locale})`).toEqual([]);
      await screenshot(page, path.join(ARTIFACTS, `notation-forms-${where}-${locale}.png`));
    };
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill(typed.join("\n"));
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.locator(".nb-review-item").nth(typed.length - 1).waitFor();
    await expectDrawn("review");
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await page.locator(".nb-item-notation .katex").waitFor();
    // Each item's heading, chosen from the item list (its options are checked
    // as they stand); the last chosen, "x != 2", is the Journal's card.
    const chooser = page.getByRole("combobox", { name: "Mathematical item or argument" });
    const choices = await chooser.locator("option").evaluateAll((options) => options.map((option) => option.value));
    expect(choices.length).toBeGreaterThanOrEqual(typed.length);
    for (const [at, value] of choices.entries()) {
      await chooser.selectOption(value);
      // The chosen item is shown once the chooser holds it (the item before
      // it has a heading too).
      await expect.poll(() => chooser.inputValue()).toBe(value);
      await page.locator(".nb-item-notation .katex").waitFor();
      await expectDrawn(`item-${at + 1}`);
    }
    await page.getByRole("button", { name: "Journal" }).first().click();
    await page.locator(".nb-journal-row .katex").first().waitFor();
    await expectDrawn("journal");

    // An argument typed with the keyboard's signs: the preview under the
    // field keeps its negations, and so does the Journal's card.
    await page.getByRole("button", { name: "New investigation" }).first().click();
    await page.locator("#nb-expression").fill("P & ~R\n~P -> ~(P & R)");
    await expect.poll(() => page.locator(".nb-preview .katex annotation").allTextContents()).toEqual([expect.stringMatching(/\\neg\s*R[\s\S]*\\neg\s*P[\s\S]*\\neg/)]);
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("tab", { name: "Logic", exact: true }).click();
    await page.getByRole("button", { name: "Review logic" }).click();
    await page.getByRole("button", { name: "Propose symbols from reading" }).waitFor();
    await page.getByRole("button", { name: "Use argument" }).click();
    await page.locator(".lg-workspace").waitFor();
    await page.getByRole("button", { name: "Journal" }).first().click();
    await expect.poll(() => page.locator(".nb-journal-row .katex").count()).toBeGreaterThanOrEqual(2);
    await expectDrawn("journal-logic");
    await expect.poll(() => page.locator(".nb-journal-row .katex annotation").allTextContents()).toContainEqual(expect.stringMatching(/\\neg/));
    expect(errors).toEqual([]);
    await context.close();
  });
});
