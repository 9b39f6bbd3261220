// A notebook dialog stays open across the compact layout, against the real
// service: the probability editor opened at the size of a small computer keeps
// what the learner typed when the window narrows below the compact width
// and when it widens again, and opens with its reading empty (its example
// as the placeholder) rather than with a line of another topic; the function
// review opened from the source column (whose column becomes a drawer) keeps
// its review showing, and is used after it. Light and dark, under an English
// and a Portuguese locale, with the layout and word checks. The top bar keeps
// every control whole and in the window at every width down to the window's
// least (420 pixels).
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

const LEARNER_TEXTS = ["2x + 3 = 11", "A fair die", "f(x) = x^2 - 4"];
const looks = [
  ["en-US", "light"],
  ["pt-PT", "dark"],
];

// The window sizes a window is narrowed through and widened back to.
const SIZES = [
  ["narrow", 800, 832],
  ["small", 420, 640],
  ["wide-again", 1280, 832],
];

// Run inside the page: the top bar's controls that are not whole and in the
// window: one outside the window, one whose words are cut by its own box or
// run onto a second line, or one covered by another.
function barFaults() {
  const bar = document.querySelector(".nb-navbar");
  if (!bar) return ["no top bar"];
  const faults = [];
  const controls = [...bar.querySelectorAll("button, a[href]")].filter((element) => element.getClientRects().length > 0 && !element.closest("[role=menu]"));
  const name = (element) => (element.getAttribute("aria-label") || element.innerText || "").trim();
  for (const element of controls) {
    const rect = element.getBoundingClientRect();
    if (rect.left < -1 || rect.right > innerWidth + 1 || rect.top < -1) faults.push(`${name(element)} lies outside the window`);
    if (element.scrollWidth > element.clientWidth + 1 || element.scrollHeight > element.clientHeight + 1) faults.push(`${name(element)} cuts off its words`);
    const range = document.createRange();
    range.selectNodeContents(element);
    const lines = new Set([...range.getClientRects()].filter((line) => line.width > 0).map((line) => Math.round(line.top)));
    if (lines.size > 1) faults.push(`${name(element)} takes ${lines.size} lines`);
    const hit = document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2);
    if (hit && !element.contains(hit)) faults.push(`${name(element)} is covered by ${hit.tagName.toLowerCase()}`);
  }
  const crumb = bar.querySelector(".nb-breadcrumb");
  if (crumb && crumb.getBoundingClientRect().width < 24) faults.push("the place in the bar is squeezed away");
  return faults;
}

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

  // A service of its own over an empty data folder, and a window on it at
  // 1280 × 832 whose page errors are collected.
  const open = async (locale, scheme) => {
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", locale]);
    const context = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale, colorScheme: scheme });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    return { bridge, context, page, errors };
  };
  const close = async (bridge, context) => {
    await context.close();
    await bridge.stop();
  };

  it.each(looks)("keeps the probability editor open in %s, %s", { timeout: limit(240_000) }, async (locale, scheme) => {
    const { bridge, context, page, errors } = await open(locale, scheme);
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
      for (const [where, width, height] of SIZES) {
        await page.setViewportSize({ width, height });
        await expect.poll(() => page.evaluate(() => innerWidth)).toBe(width);
        await dialog.getByRole("heading", { name: "What could happen?" }).waitFor();
        expect(await reading.inputValue(), where).toBe("A fair die");
        await drawn(where);
      }
      expect(errors).toEqual([]);
    } finally {
      await close(bridge, context);
    }
  });
  it.each(looks)("keeps the function review of the source column open, its review showing, in %s, %s", { timeout: limit(240_000) }, async (locale, scheme) => {
    const { bridge, context, page, errors } = await open(locale, scheme);
    try {
      await page.goto(bridge.address);
      await page.getByRole("button", { name: "Start thinking" }).click();
      await page.locator("#nb-expression").fill("f(x) = x^2 - 4");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      await page.getByRole("tablist", { name: "Mathematical family" }).getByRole("tab", { name: "Function", exact: true }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("heading", { name: "Study a function" }).waitFor();
      const expression = dialog.getByRole("textbox", { name: "Expression", exact: true });
      expect(await expression.inputValue()).toBe("x^2 - 4");
      await dialog.getByLabel("Domain", { exact: true }).fill("[-3, 3]");
      await dialog.getByRole("button", { name: "Review function" }).click();
      const range = dialog.getByText("Range:");
      await range.waitFor();

      for (const [where, width, height] of SIZES) {
        await page.setViewportSize({ width, height });
        await expect.poll(() => page.evaluate(() => innerWidth)).toBe(width);
        await dialog.getByRole("heading", { name: "Study a function" }).waitFor();
        expect(await range.isVisible(), `the review at ${where}`).toBe(true);
        expect(await dialog.getByLabel("Domain", { exact: true }).inputValue(), where).toBe("[-3, 3]");
        const faults = (await page.evaluate(layoutFaults)).filter((fault) => !fault.includes(" scrolls inside "));
        expect.soft(faults, `layout of the function review, ${where} (${locale}, ${scheme})`).toEqual([]);
        await page.screenshot({ path: path.join(ARTIFACTS, `notebook-function-review-${where}-${locale}-${scheme}.png`) });
      }
      // The review kept through the sizes is the one used.
      await dialog.getByLabel("Use these symbols and shared bindings").check();
      await dialog.getByRole("button", { name: "Use this function" }).click();
      await dialog.waitFor({ state: "detached" });
      await page.locator(".gm-workspace").waitFor();
      expect(errors).toEqual([]);
    } finally {
      await close(bridge, context);
    }
  });

  it.each(looks)("keeps the top bar's controls whole and in the window at every width in %s, %s", { timeout: limit(240_000) }, async (locale, scheme) => {
    const { bridge, context, page, errors } = await open(locale, scheme);
    // From the first window's width down to the least, and up again.
    const widths = [];
    for (let width = 1280; width > 420; width -= 20) widths.push(width);
    widths.push(420, 600, 780, 1000, 1280);
    const across = async (where) => {
      for (const width of widths) {
        await page.setViewportSize({ width, height: width < 800 ? 640 : 832 });
        await expect.poll(() => page.evaluate(() => innerWidth)).toBe(width);
        await expect.poll(() => page.evaluate(barFaults), `the top bar of ${where} at ${width} px (${locale}, ${scheme})`).toEqual([]);
      }
    };
    try {
      await page.goto(bridge.address);
      await page.getByRole("button", { name: "Start thinking" }).waitFor();
      await across("the desk");
      await page.getByRole("button", { name: "Start thinking" }).click();
      await page.locator("#nb-expression").waitFor();
      await across("the workspace");
      // At the least width the menu still holds what the bar gave up.
      await page.setViewportSize({ width: 420, height: 640 });
      await expect.poll(() => page.evaluate(barFaults)).toEqual([]);
      await page.getByRole("button", { name: "More options" }).click();
      await page.getByRole("menuitem", { name: "Journal" }).click();
      await expect.poll(() => page.evaluate(() => document.querySelector(".nb-breadcrumb")?.textContent ?? "")).toContain("Journal");
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-top-bar-420-${locale}-${scheme}.png`) });
      expect(errors).toEqual([]);
    } finally {
      await close(bridge, context);
    }
  });
});
