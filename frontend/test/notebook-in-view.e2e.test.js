// What a new learner needs stays in view at the size of a small computer
// (1280 × 832), against the real service, measured as element boxes against
// the window and every box that clips them: a new investigation opens over
// a paper that is not a strip; after "Review mathematics" the
// family tabs (where Logic is chosen), the logic review and "Use argument"
// show without scrolling, and the handwriting paper beside them is a window
// on the paper, not a strip; and a data investigation's table and results are not read
// through a scroll box of their own, their numbers never broken across lines.
// Under an English and a Portuguese locale (whose notebook writes decimal
// commas).
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import * as bridgeSetup from "./support/bridge.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let browser;
const folders = [];

const LOCALES = ["en-US", "pt-PT"];

// Run inside the page on one element: where it shows, or why it does not (out
// of the window, or outside a box around it that clips it, scrolled away).
function placeOf(element) {
  const rect = element.getBoundingClientRect();
  if (rect.width < 1 || rect.height < 1) return "not drawn";
  if (rect.top < 0 || rect.bottom > innerHeight || rect.left < 0 || rect.right > innerWidth) return `outside the window (${Math.round(rect.top)} to ${Math.round(rect.bottom)})`;
  for (let up = element.parentElement; up && up !== document.body; up = up.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(up);
    const outer = up.getBoundingClientRect();
    if (overflowY !== "visible" && (rect.top < outer.top - 1 || rect.bottom > outer.bottom + 1)) return `scrolled out of ${up.className || up.tagName}`;
    if (overflowX !== "visible" && (rect.left < outer.left - 1 || rect.right > outer.right + 1)) return `cut off by ${up.className || up.tagName}`;
  }
  return "in view";
}

// Run inside the page: the boxes between `element` and the column that holds
// it that scroll up and down.
function innerScrollers(element) {
  const found = [];
  for (let up = element.parentElement; up && !up.matches(".nb-column, .nb-workspace"); up = up.parentElement) {
    const { overflowY } = getComputedStyle(up);
    if ((overflowY === "auto" || overflowY === "scroll") && up.scrollHeight > up.clientHeight + 1) found.push(`${up.className || up.tagName} (${up.clientHeight} of ${up.scrollHeight} pixels)`);
  }
  return found;
}

// Run inside the page on text elements: the numbers in them (digits with a
// decimal mark or thousands separators between them) that take more than one
// line.
function brokenNumbers(elements) {
  const broken = [];
  for (const element of elements) {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (const match of node.textContent.matchAll(/[0-9]+(?:[.,\u202f\u00a0 ][0-9]+)*/g)) {
        const range = document.createRange();
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        const lines = new Set([...range.getClientRects()].filter((line) => line.width > 0).map((line) => Math.round(line.top)));
        if (lines.size > 1) broken.push(match[0]);
      }
    }
  }
  return broken;
}

describe.skipIf(!present)("what a new learner needs, in view at 1280 × 832", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(120_000));

  afterAll(async () => {
    await browser?.close();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  const open = async (locale) => {
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", locale]);
    const context = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").waitFor();
    const close = async () => {
      await context.close();
      await bridge.stop();
    };
    return { page, errors, close };
  };
  const place = (locator) => locator.evaluate(placeOf);
  const paperHeight = (page) => page.locator(".nb-paper-frame").evaluate((node) => Math.round(node.getBoundingClientRect().height));

  it.each(LOCALES)("opens a new investigation over a paper that is not a strip, its transcription in view, in %s", { timeout: limit(240_000) }, async (locale) => {
    const { page, errors, close } = await open(locale);
    try {
      expect(await paperHeight(page), "the paper of a new investigation").toBeGreaterThanOrEqual(120);
      await expect.poll(() => place(page.locator("#nb-expression")), "the transcription").toBe("in view");
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-new-investigation-paper-${locale}.png`) });
      expect(errors).toEqual([]);
    } finally {
      await close();
    }
  });

  it.each(LOCALES)("shows the family tabs, the logic review and its use without scrolling, over a paper that is not a strip, in %s", { timeout: limit(240_000) }, async (locale) => {
    const { page, errors, close } = await open(locale);
    try {
      await page.locator("#nb-expression").fill("P -> Q\nP\nQ");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      const families = page.getByRole("tablist", { name: "Mathematical family" });
      const logic = families.getByRole("tab", { name: "Logic", exact: true });
      // Each is measured before it is pressed: a press scrolls to what it presses.
      await expect.poll(() => place(logic), "the Logic tab after the review").toBe("in view");
      await logic.click();
      const review = page.getByRole("button", { name: "Review logic" });
      await expect.poll(() => place(review), "Review logic").toBe("in view");

      await review.click();
      const use = page.getByRole("button", { name: "Use argument" });
      await use.waitFor();
      const count = page.locator(".lg-review").getByText("3 formulas to review");
      for (const [what, locator] of [
        ["the Logic tab", logic],
        ["the logic review", count],
        ["Use argument", use],
      ]) {
        await expect.poll(() => place(locator), `${what} with the review (${locale})`).toBe("in view");
      }
      expect(await paperHeight(page), "the paper beside a review").toBeGreaterThanOrEqual(120);
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-logic-review-in-view-${locale}.png`) });
      await use.click();
      await page.locator(".lg-workspace").waitFor();
      expect(errors).toEqual([]);
    } finally {
      await close();
    }
  });

  it.each(LOCALES)("shows Review logic once Logic is chosen, after the learner went back up to the writing, in %s", { timeout: limit(240_000) }, async (locale) => {
    const { page, errors, close } = await open(locale);
    try {
      await page.locator("#nb-expression").fill("P -> Q\nP\nQ");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      const logic = page.getByRole("tablist", { name: "Mathematical family" }).getByRole("tab", { name: "Logic", exact: true });
      await logic.waitFor();
      // Back up to the paper, then down only as far as the tabs.
      const column = page.locator(".nb-column").filter({ has: page.locator("#nb-expression") });
      await column.evaluate((node) => node.scrollTo(0, 0));
      await logic.scrollIntoViewIfNeeded();
      await logic.click();
      const review = page.getByRole("button", { name: "Review logic" });
      await review.waitFor();
      await expect.poll(() => place(review), `Review logic (${locale})`).toBe("in view");
      await expect.poll(() => place(logic), `the Logic tab (${locale})`).toBe("in view");
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-logic-chosen-in-view-${locale}.png`) });
      expect(errors).toEqual([]);
    } finally {
      await close();
    }
  });

  it("opens the Add menu whole where its button ends the item bar, near the column's edge", { timeout: limit(240_000) }, async () => {
    const { page, errors, close } = await open("en-US");
    try {
      // A function beside the equation: the item bar then offers Connect
      // items too.
      await page.locator("#nb-expression").fill("x + 1 = 3");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      await page.getByRole("button", { name: "Use mathematics" }).click();
      await page.locator(".nb-item-bar select").waitFor();
      await page.getByRole("button", { name: "Add", exact: true }).click();
      await page.getByRole("menuitem", { name: "Function" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("textbox", { name: "Expression", exact: true }).fill("x^2");
      await dialog.getByRole("button", { name: "Review function" }).click();
      await dialog.getByLabel("Use these symbols and shared bindings").check();
      await dialog.getByRole("button", { name: "Use this function" }).click();
      await dialog.waitFor({ state: "detached" });
      await page.getByRole("button", { name: "Connect items" }).waitFor();
      const add = page.getByRole("button", { name: "Add", exact: true });
      // Where Add falls in the bar depends on the fonts' widths (in the
      // desktop window it ends the first line); the test puts it at the end
      // of its line, by the column's edge, whatever the fonts.
      await page.addStyleTag({ content: ".nb-item-bar .nb-add-menu { order: 99; margin-left: auto; }" });
      // Where the test stands: a menu as wide as the column's least (220
      // pixels) would not fit between Add's left edge and the column's right.
      const room = await add.evaluate((node) => node.closest(".nb-column").getBoundingClientRect().right - node.getBoundingClientRect().left);
      expect(room, "the room right of Add").toBeLessThan(220);
      await add.click();
      const entries = page.getByRole("menu").getByRole("menuitem");
      expect(await entries.count()).toBeGreaterThan(3);
      for (let at = 0; at < (await entries.count()); at += 1) {
        const entry = entries.nth(at);
        expect(await place(entry), await entry.innerText()).toBe("in view");
      }
      expect(errors).toEqual([]);
    } finally {
      await close();
    }
  });

  it.each(LOCALES)("shows a data investigation's table and summary in the centre column itself, numbers whole, in %s", { timeout: limit(240_000) }, async (locale) => {
    const { page, errors, close } = await open(locale);
    try {
      const comma = locale === "pt-PT";
      const number = (text) => (comma ? text.replace(".", ",") : text);
      await page.locator("#nb-expression").fill("x + 1 = 3");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      await page.getByRole("button", { name: "Use mathematics" }).click();
      await page.locator(".nb-item-bar select").waitFor();
      await page.getByRole("button", { name: "Add", exact: true }).click();
      await page.getByRole("menuitem", { name: "Data" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("heading", { name: "Bring observations into view" }).waitFor();
      // Seven columns of small measurements: narrow columns for long numbers.
      const names = ["a", "b", "c", "d", "e", "f", "g"];
      const rows = [
        ["0.00875", "0.0125", "0.01", "0.009", "0.01125", "0.00775", "0.0105"],
        ["0.0095", "0.00825", "0.0115", "0.00875", "0.0102", "0.0091", "0.00985"],
        ["0.0125", "0.00875", "0.0097", "0.0111", "0.00895", "0.0123", "0.00815"],
      ];
      const cut = comma ? ";" : ",";
      const csv = [names.join(cut), ...rows.map((row) => row.map(number).join(cut))].join("\n") + "\n";
      await dialog.locator("input[type=file]").setInputFiles({ name: "measures.csv", mimeType: "text/csv", buffer: Buffer.from(csv, "utf8") });
      await dialog.getByText("Original saved. Review its columns.").waitFor();
      await dialog.getByLabel("One row represents").fill("one measurement");
      await dialog.getByRole("button", { name: "Review table" }).click();
      await dialog.getByRole("heading", { name: "Review the data meaning" }).waitFor();
      await dialog.getByLabel("I confirm what each observation and column represent, including missing or unresolved entries.").check();
      await dialog.getByRole("button", { name: "Use this data" }).click();
      await dialog.waitFor({ state: "detached" });

      const table = page.getByTestId("data-table");
      await expect.poll(() => table.locator("[data-cell='0:0']").innerText()).toBe(number("0.00875"));
      expect(await table.evaluate(innerScrollers), "boxes scrolling around the table").toEqual([]);
      const cells = () => table.locator("td[data-cell]").evaluateAll(brokenNumbers);
      expect(await cells(), "numbers of the table across lines").toEqual([]);
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-data-table-${locale}.png`) });

      await page.locator(".tp-workspace [role=tablist]").getByRole("tab", { name: "Distribution", exact: true }).click();
      await page.getByLabel("Column", { exact: true }).selectOption({ label: "a" });
      await page.getByRole("button", { name: "Calculate" }).click();
      const summary = page.getByTestId("data-summary");
      await summary.getByText("Mean").waitFor();
      expect(await summary.evaluate(innerScrollers), "boxes scrolling around the summary").toEqual([]);
      expect(await summary.locator("dd").evaluateAll(brokenNumbers), "numbers of the summary across lines").toEqual([]);
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-data-summary-${locale}.png`) });
      expect(errors).toEqual([]);
    } finally {
      await close();
    }
  });
});
