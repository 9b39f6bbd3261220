// The notebook's topic screens (a connected group, a function, a
// construction, an argument with its proof, a sequence, a probability model
// and a data table, each with the review it was made through) as a learner
// sees them, in every look the notebook has: under an English and a
// Portuguese locale (the interface is English under both), light and dark,
// at the size of a small computer and of a narrow window. One service a
// locale holds the notebook, built once through its dialogs; every look then
// opens it, shows each item and reopens its review; four of the looks also
// show every other view of each item. Each screen passes the
// suite's layout and word checks, every focus ring on it is seen (at least
// 3:1 against what it touches, measured from the window's pixels, and
// covering no words), and its screenshot goes to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { stillFrame } from "./support/corrector-checks.js";
import { ringFaults } from "./support/focus-rings.js";
import { layoutFaults, stripFaults } from "./support/layout-faults.js";
import { engineFormFaults } from "./support/math-faults.js";
import { wordFaults } from "./support/word-faults.js";
import { screenshot } from "./support/screenshots.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let browser;
const bridges = new Map();
const folders = [];

const LEARNER_TEXTS = ["a = 2", "b = a + 1", "a*x + b = 0", "P -> Q", "s_n = 2n - 1", "s_n = 2n − 1", "Two lines", "One roll of a fair die", "A fair die", "Heights", "one pupil"];
const HEIGHTS = { name: "heights.csv", mimeType: "text/csv", buffer: Buffer.from("name,height\nAna,150\nBea,160\nCai,170\nDui,155\n", "utf8") };

const chooser = (page) => page.locator(".nb-item-bar select");

async function contextFor(locale, scheme, width, height) {
  const context = await browser.newContext({ viewport: { width, height }, locale, colorScheme: scheme });
  context.setDefaultTimeout(limit(30_000));
  await bridgeSetup.watchCommands(context);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  return { context, page, errors };
}

// Every scroll area of the page (the window's among them) at its start or
// its end.
function scrollAll(end) {
  const areas = [document.scrollingElement, ...document.querySelectorAll("body *")].filter((element) => {
    if (element === document.scrollingElement) return true;
    const style = getComputedStyle(element);
    return ["auto", "scroll"].includes(style.overflowY) && element.scrollHeight > element.clientHeight + 1 && !element.matches("textarea");
  });
  for (const area of areas) area.scrollTop = end ? area.scrollHeight : 0;
}

// Checks the screen at the start and at the end of its scroll areas: words
// on it, nothing cut off, overlapping or scrolling inside another scroll, no
// missing word; then a screenshot of its start.
async function expectDrawn(page, where, look) {
  await bridgeSetup.settled(page, 300);
  const words = (await page.evaluate(() => (document.querySelector("[role=dialog]") || document.querySelector(".nb-centre"))?.innerText ?? "")).trim();
  expect.soft(words.length, `${where} (${look}) is blank`).toBeGreaterThan(40);
  for (const end of [true, false]) {
    await page.evaluate(scrollAll, end);
    await stillFrame(page);
    expect.soft(await page.evaluate(layoutFaults), `layout of ${where} (${look}, scrolled to its ${end ? "end" : "start"})`).toEqual([]);
  }
  expect.soft(await page.evaluate(stripFaults), `panes of ${where} (${look})`).toEqual([]);
  expect.soft(await ringFaults(page), `focus rings of ${where} (${look})`).toEqual([]);
  expect.soft(await wordFaults(page, { learnerTexts: LEARNER_TEXTS }), `words of ${where} (${look})`).toEqual([]);
  expect.soft(await page.evaluate(engineFormFaults), `mathematics of ${where} (${look})`).toEqual([]);
  // A subtraction is typeset as one ("2n − 1"), never as an added negation
  // ("2n + −(1)").
  const negations = (await page.locator(".katex annotation").allTextContents()).filter((latex) => /\+\s*-/.test(latex));
  expect.soft(negations, `formulas of ${where} (${look})`).toEqual([]);
  await screenshot(page, path.join(ARTIFACTS, `notebook-topic-${where}-${look}.png`));
}

async function addTopic(page, topic) {
  await page.getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: topic }).click();
  const dialog = page.getByRole("dialog");
  await dialog.waitFor();
  return dialog;
}

// The notebook built through its dialogs at 1280×832, light, each review
// and screen checked on the way.
async function buildNotebook(page, look) {
  const drawn = (where) => expectDrawn(page, where, look);
  await page.getByRole("button", { name: "Start thinking" }).click();

  // Three lines connected into one group: the document's first item.
  await page.locator("#nb-expression").fill("a = 2\nb = a + 1\na*x + b = 0");
  await page.getByRole("button", { name: "Review mathematics" }).click();
  await page.getByRole("tab", { name: "Connected", exact: true }).click();
  await page.getByRole("button", { name: "Review current writing" }).click();
  let dialog = page.getByRole("dialog");
  await dialog.waitFor();
  await dialog.getByLabel("Connected role 1").selectOption("given");
  await dialog.getByLabel("Connected role 2").selectOption("definition");
  await dialog.getByLabel("Title", { exact: true }).fill("Two lines");
  await dialog.getByRole("button", { name: "Review connection" }).click();
  await dialog.getByText("2 connected items · 1 definition link").waitFor();
  await drawn("connected-review");
  await dialog.getByLabel("Use the shared symbols shown above").check();
  await dialog.getByRole("button", { name: "Use connection" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.locator(".cn-workspace").waitFor();

  // A function on a closed interval.
  dialog = await addTopic(page, "Function");
  await dialog.getByRole("textbox", { name: "Expression", exact: true }).fill("x^2 - 4");
  await dialog.getByLabel("Domain", { exact: true }).fill("[-3, 3]");
  await dialog.getByRole("button", { name: "Review function" }).click();
  await dialog.getByText("Range:").waitFor();
  await drawn("function-review");
  await dialog.getByLabel("Use these symbols and shared bindings").check();
  await dialog.getByRole("button", { name: "Use this function" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.locator(".gm-workspace").waitFor();

  // A construction: two points, their segment and a circle about one.
  dialog = await addTopic(page, "Construction");
  await dialog.getByLabel("Title", { exact: true }).fill("Circle");
  const tool = dialog.getByLabel("Construction tool");
  const add = async (kind, label, fields) => {
    await tool.selectOption(kind);
    await dialog.getByLabel("Label", { exact: true }).fill(label);
    for (const [name, value, choice] of fields) {
      if (choice) await dialog.getByLabel(name, { exact: true }).selectOption({ label: value });
      else await dialog.getByLabel(name, { exact: true }).fill(value);
    }
    await dialog.getByRole("button", { name: "Add object" }).click();
  };
  await add("freePoint", "A", [["x coordinate", "0"], ["y coordinate", "0"]]);
  await add("freePoint", "B", [["x coordinate", "3"], ["y coordinate", "1"]]);
  await add("segment", "AB", [["First point", "A", true], ["Second point", "B", true]]);
  await add("circle", "k", [["Center", "A", true], ["Radius", "2"]]);
  await dialog.getByText("4 objects").waitFor();
  await drawn("construction-editor");
  await dialog.getByRole("button", { name: "Review construction" }).click();
  await dialog.getByLabel("Use these objects and shared bindings").check();
  await dialog.getByRole("button", { name: "Use this construction" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.locator(".gm-point").first().waitFor();

  // An argument, reviewed as logic, with one line of its proof.
  await page.locator("#nb-expression").fill("P -> Q\nP\nQ");
  await page.getByRole("tab", { name: "Logic", exact: true }).click();
  await page.getByRole("button", { name: "Review logic" }).click();
  await page.getByRole("button", { name: "Propose symbols from reading" }).waitFor();
  await drawn("logic-review");
  await page.getByRole("button", { name: "Use argument" }).click();
  await expect.poll(() => chooser(page).locator("option").allTextContents()).toContain("An argument");
  await chooser(page).selectOption({ label: "An argument" });
  await page.locator(".lg-workspace").waitFor();
  await page.getByLabel("Proof line conclusion").fill("P -> Q");
  await page.getByLabel("Deduction rule").selectOption("premise");
  const citation = page.getByLabel("Citation 1", { exact: true });
  await citation.selectOption(await citation.locator("option", { hasText: "premise 1" }).first().getAttribute("value"));
  await page.getByLabel("Proof line conclusion").press("Enter");
  await expect.poll(() => page.getByTestId("proof-line").count()).toBe(1);
  await expect.poll(() => page.getByTestId("proof-line").locator(".lg-outcome").innerText(), { timeout: limit(15_000) }).toBe("Checked");

  // The odd numbers.
  dialog = await addTopic(page, "Sequence");
  await dialog.getByLabel("Sequence name").fill("s");
  await dialog.getByLabel("Mathematical reading").fill("s_n = 2n - 1");
  await dialog.getByRole("button", { name: "Review sequence" }).click();
  await dialog.getByText("First terms:").waitFor();
  await drawn("sequence-review");
  await dialog.getByLabel("Use these indices, initial values, rule and parameter bindings").check();
  await dialog.getByRole("button", { name: "Use this sequence" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByRole("tablist", { name: "Sequence views" }).waitFor();

  // A fair die with one event.
  dialog = await addTopic(page, "Probability");
  await dialog.getByRole("heading", { name: "What could happen?" }).waitFor();
  await dialog.getByLabel("Probability source reading").fill("A fair die");
  await dialog.getByLabel("Name", { exact: true }).fill("A fair die");
  await dialog.getByLabel("What is the experiment?").fill("One roll of a fair die");
  for (let i = 0; i < 3; i += 1) await dialog.getByRole("button", { name: "Add outcome" }).click();
  for (let i = 1; i <= 6; i += 1) await dialog.getByLabel(`Outcome ${i}`, { exact: true }).fill(String(i));
  await dialog.getByRole("button", { name: "Add event" }).click();
  await dialog.getByLabel("Event name 1").fill("Even");
  for (const m of ["2", "4", "6"]) await dialog.getByLabel(`${m} belongs to Even`).check();
  await dialog.getByText("6 outcomes · 1 event · 0 variables").waitFor();
  await drawn("probability-editor");
  await dialog.getByRole("button", { name: "Review the meaning" }).click();
  await dialog.getByRole("heading", { name: "Review this experiment" }).waitFor();
  await drawn("probability-review");
  await dialog.getByLabel(/I confirm the experiment/).check();
  await dialog.getByRole("button", { name: "Use this probability model" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByRole("tablist", { name: "Probability views" }).waitFor();

  // A small table of heights.
  dialog = await addTopic(page, "Data");
  await dialog.getByRole("heading", { name: "Bring observations into view" }).waitFor();
  await dialog.locator("input[type=file]").setInputFiles(HEIGHTS);
  await dialog.getByText("Original saved. Review its columns.").waitFor();
  await dialog.getByLabel("Data investigation name").fill("Heights");
  await dialog.getByLabel("One row represents").fill("one pupil");
  await dialog.getByRole("button", { name: "Review table" }).click();
  await dialog.getByRole("heading", { name: "Review the data meaning" }).waitFor();
  await dialog.getByLabel("I confirm what each observation and column represent, including missing or unresolved entries.").check();
  await drawn("data-review");
  await dialog.getByRole("button", { name: "Use this data" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByRole("tablist", { name: "Data views" }).waitFor();
  await bridgeSetup.settled(page);
}

// Each item of the notebook: its option in the item chooser, what shows
// once it is open, and the button on its screen that reopens its review.
const ITEMS = [
  { where: "connected", option: "b = a + 1", shown: ".cn-workspace", review: null },
  { where: "function", option: /^f\(x\)/, shown: ".gm-workspace section[aria-label=Function]", review: "Review expression or domain" },
  { where: "construction", option: "Circle", shown: ".gm-point", review: "Add or edit objects" },
  { where: "logic", option: "An argument", shown: ".lg-workspace", review: null },
  { where: "sequence", option: "s_n = 2n − 1", shown: "[role=tablist][aria-label='Sequence views']", review: "Review meaning" },
  { where: "probability", option: "A fair die", shown: "[role=tablist][aria-label='Probability views']", review: "Review meaning" },
  { where: "data", option: "Heights", shown: "[role=tablist][aria-label='Data views']", review: "Review meaning" },
];

const sizes = [
  ["wide", 1280, 832],
  ["narrow", 420, 640],
];
const looks = [];
for (const locale of ["en-US", "pt-BR"]) for (const scheme of ["light", "dark"]) for (const size of sizes) looks.push([locale, scheme, ...size]);

// Every ring of every screen is photographed with and without the focus, so
// a look takes minutes on a busy machine.
describe.skipIf(!present)("the notebook's topic screens in every look", { timeout: limit(600_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges.values()) await bridge.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it.each(looks)("draws every topic screen and its review in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const look = `${locale}-${scheme}-${sizeName}`;
    // The first look of a locale builds its notebook.
    if (!bridges.has(locale)) {
      const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
      folders.push(dataDir);
      bridges.set(locale, await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", locale]));
      const { context, page, errors } = await contextFor(locale, "light", 1280, 832);
      await page.goto(bridges.get(locale).address);
      await buildNotebook(page, `${locale}-built`);
      expect(errors).toEqual([]);
      await context.close();
    }

    const { context, page, errors } = await contextFor(locale, scheme, width, height);
    await page.goto(bridges.get(locale).address);
    await page.getByRole("button", { name: "Continue" }).click();
    const compact = width < 900;
    if (compact) await page.getByRole("toolbar", { name: "Notebook areas" }).getByRole("button", { name: "Explore" }).click();
    await chooser(page).waitFor();
    const labels = await chooser(page).locator("option").allTextContents();
    for (const item of ITEMS) {
      const label = labels.find((text) => (typeof item.option === "string" ? text === item.option : item.option.test(text)));
      expect(label, `the item chooser offers ${item.where} (${labels.join(" | ")})`).toBeTruthy();
      const value = await chooser(page).locator("option", { hasText: label }).first().getAttribute("value");
      await chooser(page).selectOption(value);
      // The item's first view: the geometry screens share their views' choice.
      const tabs = page.locator(".tp-workspace, .gm-workspace, .lg-workspace, .cn-workspace").first().locator("[role=tablist]").first().getByRole("tab");
      // Until the chosen item's workspace has replaced the last one, the first
      // tab found may still be the last item's: click the first tab until the
      // chosen item's first view shows.
      await expect
        .poll(async () => {
          await tabs.first().click();
          return page.locator(item.shown).first().isVisible();
        }, { timeout: limit(60_000) })
        .toBe(true);
      await expectDrawn(page, item.where, look);
      if (item.review) {
        await page.getByRole("button", { name: item.review, exact: true }).click();
        const dialog = page.getByRole("dialog");
        await dialog.waitFor();
        await expectDrawn(page, `${item.where}-review`, look);
        await dialog.getByRole("button", { name: "Cancel", exact: true }).click();
        await dialog.waitFor({ state: "detached" });
      }
      // Every other view of the item, then back to its first: in four of
      // the looks (both sizes, each locale, each colour scheme), to keep the
      // file's time within bounds.
      if ((locale === "en-US") !== (scheme === "light")) continue;
      const names = await tabs.allInnerTexts();
      for (const [index, name] of names.entries()) {
        if (index === 0) continue;
        await tabs.nth(index).click();
        await expect.poll(() => tabs.nth(index).getAttribute("aria-selected")).toBe("true");
        await expectDrawn(page, `${item.where}-${name.toLowerCase().replace(/\W+/g, "-")}`, look);
      }
      await tabs.first().click();
    }
    expect(errors).toEqual([]);
    await context.close();
  });
});
