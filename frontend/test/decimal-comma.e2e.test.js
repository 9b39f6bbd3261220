// The decimal comma in a notebook written in the Portuguese notation, end to
// end: the built page in Debian's Chromium against the real service hosted by
// the loopback test bridge, at the size of a small computer (1280×832). A
// function is defined with decimal commas ("0,5x + 2", "(x − 1)/(x + 2,5)")
// and reviewed as its point forms are; the domain hint is written in the
// notebook's notation, and an interval whose only comma could be a decimal
// comma or the separator of its ends is refused with what to write instead;
// probability weights typed with decimal commas give the same law as their
// point forms. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { layoutFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;
const SIZE = { width: 1280, height: 832 };

let outDir;
let browser;
const bridges = [];
const folders = [];

async function startBridge(languages) {
  const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dataDir);
  const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", languages]);
  bridges.push(bridge);
  return bridge.address;
}

// A notebook begun under `locale`, with one item so that its Add menu exists;
// a Portuguese locale writes the notebook in the Portuguese notation.
async function begin(address, locale) {
  const context = await browser.newContext({ viewport: SIZE, locale, colorScheme: "light" });
  context.setDefaultTimeout(limit(30_000));
  await bridgeSetup.watchCommands(context);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(address);
  await page.getByRole("button", { name: "Start thinking" }).click();
  await page.locator("#nb-expression").fill("x + 1 = 3");
  await page.getByRole("button", { name: "Review mathematics" }).click();
  await page.getByRole("button", { name: "Use mathematics" }).click();
  await page.locator(".nb-item-bar select").waitFor();
  return { context, page, errors };
}

async function addTopic(page, topic) {
  await page.getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: topic }).click();
  const dialog = page.getByRole("dialog");
  await dialog.waitFor();
  return dialog;
}

const formulas = (locator) => locator.locator("annotation").allTextContents();

// What the review of one function shows: its model's formulas, or the
// refusal.
async function reviewed(dialog, expression, domain = "R") {
  await dialog.getByRole("textbox", { name: "Expression", exact: true }).fill(expression);
  await dialog.getByLabel("Domain", { exact: true }).fill(domain);
  await dialog.getByRole("button", { name: "Review function" }).click();
  const alert = dialog.getByRole("alert");
  const range = dialog.getByText("Range:");
  await expect.poll(async () => (await alert.count()) + (await range.count()), { timeout: limit(20_000) }).toBeGreaterThan(0);
  if (await alert.count()) return { refused: await alert.innerText() };
  return { model: await formulas(dialog.locator(".tp-model")) };
}

describe.skipIf(!present)("the decimal comma in a notebook whose notation writes it", { timeout: limit(240_000) }, () => {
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

  it("reviews a function defined with decimal commas as its point form, shows the domain hint in the notation and says how to write an interval's ends", async () => {
    const pointForms = {};
    for (const locale of ["en-US", "pt-BR"]) {
      const { context, page, errors } = await begin(await startBridge(locale), locale);
      const dialog = await addTopic(page, "Function");
      const comma = locale === "pt-BR";
      expect(await dialog.getByText(/^R · \[0/).innerText()).toBe(
        comma ? "R · [0; 1] · ]-pi/2; pi/2[ · [0; 1] ∪ [2; 3] · R\\{0}" : "R · [0, 1] · (-pi/2, pi/2) · [0, 1];[2, 3] · R\\{0}",
      );
      const cases = comma
        ? [
            ["0,5x + 2", "R"],
            ["(x − 1)/(x + 2,5)", "]-2,5; inf["],
            ["x^2", "[0,5; 2,5]"],
          ]
        : [
            ["0.5x + 2", "R"],
            ["(x − 1)/(x + 2.5)", "(-2.5, inf)"],
            ["x^2", "[0.5, 2.5]"],
          ];
      const answers = [];
      for (const [expression, domain] of cases) answers.push(await reviewed(dialog, expression, domain));
      for (const answer of answers) expect(answer.refused, JSON.stringify(answer)).toBeUndefined();
      if (comma) {
        // The same reviews as the point forms give.
        expect(answers).toEqual(pointForms.answers);
        // "[0,5]" could be the number 0,5 or the ends 0 and 5.
        const refused = await reviewed(dialog, "x^2", "[0,5]");
        expect(refused.refused).toBe("In this notebook a comma between digits is a decimal comma: separate the two ends of an interval with “;”, as in [0,5; 2].");
        expect(await dialog.getByLabel("Domain", { exact: true }).inputValue()).toBe("[0,5]");
        expect.soft(await page.evaluate(layoutFaults), "layout of the refused review").toEqual([]);
        await page.screenshot({ path: path.join(ARTIFACTS, "decimal-comma-function-pt-BR.png") });
      } else pointForms.answers = answers;
      expect(errors).toEqual([]);
      await context.close();
    }
  });

  it("gives the same law for weights typed with decimal commas as for their point forms", async () => {
    const laws = {};
    for (const [locale, weights] of [
      ["en-US", ["2.5", "0.5", "1"]],
      ["pt-BR", ["2,5", "0,5", "1"]],
    ]) {
      const { context, page, errors } = await begin(await startBridge(locale), locale);
      const dialog = await addTopic(page, "Probability");
      await dialog.getByRole("heading", { name: "What could happen?" }).waitFor();
      await dialog.getByRole("button", { name: "Weighted outcomes" }).click();
      await dialog.getByLabel("Probability source reading").fill("Three weighted outcomes");
      for (const [i, outcome] of ["A", "B", "C"].entries()) await dialog.getByLabel(`Value of weight of ${outcome}`).fill(weights[i]);
      await dialog.getByRole("button", { name: "Review the meaning" }).click();
      await dialog.getByRole("heading", { name: "Review this experiment" }).waitFor();
      expect(await dialog.getByRole("alert").count()).toBe(0);
      const bars = dialog.getByTestId("mass-bars");
      await expect.poll(() => bars.locator("rect").count()).toBe(3);
      laws[locale] = await bars.locator("text").allTextContents();
      await page.screenshot({ path: path.join(ARTIFACTS, `decimal-comma-weights-${locale}.png`) });
      expect(errors).toEqual([]);
      await context.close();
    }
    expect(laws["en-US"].filter((text) => text.includes("/"))).toEqual(["5/8", "1/8", "1/4"]);
    expect(laws["pt-BR"]).toEqual(laws["en-US"]);
  });
});
