// A notebook dialog stays open across the compact layout, against the real
// service: the probability editor opened at the size of a small computer keeps
// what the learner typed when the window narrows below the compact width
// and when it widens again, and opens with its reading empty (its example
// as the placeholder) rather than with a line of another topic. Light and
// dark, under an English and a Portuguese locale, with the layout and word checks.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { layoutFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { limit } from "./support/time.js";
import { wordFaults } from "./support/word-faults.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let browser;
const folders = [];

const LEARNER_TEXTS = ["2x + 3 = 11", "A fair die"];
const looks = [
  ["en-US", "light"],
  ["pt-PT", "dark"],
];

describe.skipIf(!present)("a notebook dialog across the compact layout", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(120_000));

  afterAll(async () => {
    await browser?.close();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it.each(looks)("keeps the probability editor open in %s, %s", { timeout: limit(240_000) }, async (locale, scheme) => {
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", locale]);
    const context = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale, colorScheme: scheme });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    try {
      await page.goto(bridge.address);
      const drawn = async (where) => {
        const faults = (await page.evaluate(layoutFaults)).filter((fault) => !fault.includes(" scrolls inside "));
        expect.soft(faults, `layout of ${where} (${locale}, ${scheme})`).toEqual([]);
        expect.soft(await wordFaults(page, { learnerTexts: LEARNER_TEXTS }), `words of ${where} (${locale}, ${scheme})`).toEqual([]);
        await page.screenshot({ path: path.join(ARTIFACTS, `notebook-dialog-${where}-${locale}-${scheme}.png`) });
      };
      // The learner's line is an equation: of no use to the probability editor.
      await page.getByRole("button", { name: "Start thinking" }).click();
      await page.locator("#nb-expression").fill("2x + 3 = 11");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      await page.getByRole("button", { name: "Use mathematics" }).click();
      await page.locator(".nb-item-bar select").waitFor();

      await page.getByRole("button", { name: "Add", exact: true }).click();
      await page.getByRole("menuitem", { name: "Probability" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("heading", { name: "What could happen?" }).waitFor();
      const reading = dialog.getByLabel("Probability source reading");
      expect(await reading.inputValue()).toBe("");
      expect(await reading.getAttribute("placeholder")).toBeTruthy();
      await reading.fill("A fair die");
      await drawn("wide");

      // Below the compact width, and back: the same dialog, with its words.
      for (const [where, width, height] of [
        ["narrow", 800, 832],
        ["small", 420, 640],
        ["wide-again", 1280, 832],
      ]) {
        await page.setViewportSize({ width, height });
        await expect.poll(() => page.evaluate(() => innerWidth)).toBe(width);
        await dialog.getByRole("heading", { name: "What could happen?" }).waitFor();
        expect(await reading.inputValue(), where).toBe("A fair die");
        await drawn(where);
      }
      expect(errors).toEqual([]);
    } finally {
      await context.close();
      await bridge.stop();
    }
  });
});
