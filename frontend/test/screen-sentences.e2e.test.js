// Sentences that must agree with what the screen shows beside them, against
// the real service in Chromium: the corrector's "Me" screen does not say
// there were no slips while a page of the last two weeks has a mistake (one
// of no kind the list names), in Portuguese and in English; the notebook's
// item list names an item as its heading writes it ("a = −12, b = 18", not
// "a = -12; b = 18"), under an English and a Portuguese locale; a counting
// space's review says what it counts, not only its name; a page removed does
// not leave "page1.png saved" behind; the item list has no empty group
// header (a construction's "Two points").
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let browser;
const bridges = [];
const folders = [];

describe.skipIf(!present)("sentences that agree with the screen", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it.each([
    ["pt-BR", "pt", { mistake: "Erro na linha 3", none: "Nenhum deslize", some: "Erros em 1 página das últimas duas semanas" }],
    ["en", "en", { mistake: "Mistake on line 3", none: "No slips", some: "Mistakes on 1 page of the last two weeks" }],
  ])("the Me screen says a page's mistakes were seen, not that there were no slips (%s)", async (locale, notation, said) => {
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", locale === "en" ? "en-US" : locale, "--interface", "corrector"]);
    bridges.push(bridge);
    const call = (command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);
    // Line 3 is wrong, and its mistake is of no kind with a name of its own.
    const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Passos", notation });
    const notebookId = made.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 11", "x = 4", "x + 1 = 6"] } });
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale, scheme: "light" });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "me", depth: 0 });
    await page.locator(".cx-me").waitFor();
    // The column of recent pages says the page has a mistake.
    await page.getByText(said.mistake).first().waitFor({ timeout: limit(20_000) });
    const slips = page.locator(".cx-me section").filter({ has: page.getByRole("heading", { level: 2, name: locale === "en" ? /Where you tend to slip/ : /Onde costumas errar/ }) });
    await slips.getByText(said.some).waitFor({ timeout: limit(20_000) });
    expect(await slips.innerText()).not.toContain(said.none);
    expect(errors).toEqual([]);
    await context.close();
  });

  // A notebook under `locale` with "x + 1 = 3" used as its first item, and
  // the Add menu's dialog for `topic`.
  async function notebookAdding(locale, topic) {
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", locale]);
    bridges.push(bridge);
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale });
    context.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await page.locator(".nb-item-bar select").waitFor();
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("menuitem", { name: topic }).click();
    const dialog = page.getByRole("dialog");
    await dialog.waitFor();
    return { context, page, errors, dialog };
  }

  it("a page removed takes away the word that it was saved", async () => {
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US"]);
    bridges.push(bridge);
    const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.getByRole("tab", { name: "Pages · 0" }).click();
    await page.getByRole("button", { name: "Add pages" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Bring your thought into the room").waitFor();
    const png = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 300;
      canvas.height = 400;
      const g = canvas.getContext("2d");
      g.fillStyle = "#fff";
      g.fillRect(0, 0, 300, 400);
      g.fillStyle = "#000";
      g.font = "32px serif";
      g.fillText("x + 1 = 3", 30, 100);
      return canvas.toDataURL("image/png").split(",")[1];
    });
    await dialog.getByTestId("page-files").setInputFiles([{ name: "page1.png", mimeType: "image/png", buffer: Buffer.from(png, "base64") }]);
    const saved = page.getByText("page1.png saved. Add another whenever you’re ready.");
    await saved.first().waitFor();
    await dialog.getByRole("button", { name: "Return to notebook" }).click();
    await dialog.waitFor({ state: "detached" });
    // Back in the notebook, the pages' column still says so, until the page goes.
    await saved.first().waitFor();
    await page.getByRole("button", { name: "Remove page 1" }).click();
    await expect.poll(() => page.getByRole("button", { name: "Remove page 1" }).count()).toBe(0);
    await expect.poll(() => saved.count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("the item list heads no group with nothing in it", async () => {
    const { context, page, errors, dialog } = await notebookAdding("en-US", "Construction");
    await dialog.getByLabel("Title", { exact: true }).fill("Two points");
    for (const [label, x] of [["A", "0"], ["B", "3"]]) {
      await dialog.getByLabel("Construction tool").selectOption("freePoint");
      await dialog.getByLabel("Label", { exact: true }).fill(label);
      await dialog.getByLabel("x coordinate", { exact: true }).fill(x);
      await dialog.getByLabel("y coordinate", { exact: true }).fill("1");
      await dialog.getByRole("button", { name: "Add object" }).click();
    }
    await dialog.getByText("2 objects").waitFor();
    await dialog.getByRole("button", { name: "Review construction" }).click();
    await dialog.getByLabel("Use these objects and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this construction" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-point").first().waitFor();
    const chooser = page.getByRole("combobox", { name: "Mathematical item or argument" });
    const groups = () => chooser.evaluate((select) => [...select.querySelectorAll("optgroup")].map((group) => [group.label, group.querySelectorAll("option").length]));
    await expect.poll(groups).toContainEqual(["Constructions", 1]);
    expect(await groups()).toEqual([
      ["Constructions", 1],
      ["Independent items", 1],
    ]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("a counting space's review says what it counts", async () => {
    const { context, errors, dialog } = await notebookAdding("en-US", "Counting");
    await dialog.getByText("1 pool · 0 parameters").waitFor();
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("heading", { name: "Review this counting space" }).waitFor();
    const reading = dialog.getByRole("region", { name: "How Lumaro read it" });
    await reading.locator(".katex").first().waitFor();
    expect((await reading.innerText()).replace(/\s+/g, " ")).toContain("Whole space: Selection · Order does not matter · Without repetition · 2 chosen from Objects (4 objects)");
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each([
    ["en-US", { label: "a = −12, b = 18", heading: /a\s*=\s*-12,.*b\s*=\s*18/ }],
    ["pt-BR", { label: "a = −12; b = 18", heading: /a\s*=\s*-12;.*b\s*=\s*18/ }],
  ])("the item list names an integer pair as its heading writes it (%s)", async (locale, said) => {
    const { context, page, errors, dialog } = await notebookAdding(locale, "Numbers");
    await dialog.getByLabel("Mathematical reading").fill("a = -12\nb = 18");
    await dialog.getByRole("button", { name: "Review numbers" }).click();
    await dialog.getByRole("heading", { name: "Review these numbers" }).waitFor();
    await dialog.getByLabel("Use these names, integer values and bindings").check();
    await dialog.getByRole("button", { name: "Use these numbers" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Numbers views" }).waitFor();
    const chooser = page.getByRole("combobox", { name: "Mathematical item or argument" });
    await expect.poll(() => chooser.evaluate((select) => select.selectedOptions[0]?.textContent ?? "")).toBe(said.label);
    const heading = await page.locator(".tp-head .katex annotation").first().textContent();
    expect(heading).toMatch(said.heading);
    expect(errors).toEqual([]);
    await context.close();
  });
});
