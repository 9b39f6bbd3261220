// What a learner typed into a notebook dialog is never lost to a press that
// misses it, against the real service. In "Study a function", after a
// review of "0,5x + 2" (of "0.5x + 2" in a notebook with decimal points),
// typing another expression takes the review away while "Review function"
// stays under the pointer, box for box, and the dialog does not move; a
// press on the backdrop then leaves the dialog open with the new expression
// in it, and a press where the button was reviews it. Every kind of
// notebook dialog that takes typed text (the rename dialog, the function,
// data and probability reviews) stays open with its text when the backdrop
// is pressed after typing, and still closes on a backdrop press when
// nothing was typed. A press inside a dialog on none of its controls (its
// heading, its edge) leaves the focus in the field typed into, on a small
// computer and at the window's least width, and Escape still closes it. A
// pressed button that goes away (Study numbers' "Edit named inputs" and "Use
// a reading") hands the focus to what takes its place.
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
const bridges = [];
const folders = [];

// A notebook begun under `locale` (a Portuguese one writes decimal commas),
// with one item so that its Add menu exists.
async function begin(locale) {
  const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dataDir);
  const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", locale]);
  bridges.push(bridge);
  const { context, page, errors } = await bridgeSetup.openNotebook(browser, bridge.address, { locale });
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

// A press on the backdrop, below the dialog's box and clear of it.
async function pressBackdrop(page, dialog) {
  const box = await dialog.boundingBox();
  const size = page.viewportSize();
  const y = Math.min(size.height - 4, box.y + box.height + 8);
  expect(y, "the backdrop shows below the dialog").toBeGreaterThan(box.y + box.height);
  await page.mouse.click(12, y);
}

const rounded = (box) => Object.fromEntries(Object.entries(box).map(([key, value]) => [key, Math.round(value)]));

// Each dialog: how it opens, the field typed into, the text typed.
const TYPED = [
  [
    "the rename dialog",
    async (page) => {
      await page.getByRole("button", { name: "More options" }).click();
      await page.getByRole("menuitem", { name: "Rename investigation" }).click();
      return page.getByRole("dialog");
    },
    (dialog) => dialog.getByLabel("Name your investigation"),
    "Roots of a line",
  ],
  ["the function review", (page) => addTopic(page, "Function"), (dialog) => dialog.getByRole("textbox", { name: "Expression", exact: true }), "(x - 1)/(x + 2.5)"],
  ["the data review", (page) => addTopic(page, "Data"), (dialog) => dialog.getByLabel("One row represents"), "one pupil"],
  ["the probability review", (page) => addTopic(page, "Probability"), (dialog) => dialog.getByLabel("Probability source reading"), "A fair die"],
];

describe.skipIf(!present)("typed text in a notebook dialog", { timeout: limit(240_000) }, () => {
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

  it.each([
    ["pt-BR", "0,5x + 2", "(x − 1)/(x + 2,5)"],
    ["en-US", "0.5x + 2", "(x − 1)/(x + 2.5)"],
  ])("keeps Review function under the pointer as the review goes away, and the new expression through a backdrop press, in %s", async (locale, first, next) => {
    const { context, page, errors } = await begin(locale);
    try {
      const dialog = await addTopic(page, "Function");
      const expression = dialog.getByRole("textbox", { name: "Expression", exact: true });
      const reviewButton = dialog.getByRole("button", { name: "Review function" });
      await expression.fill(first);
      await reviewButton.click();
      const range = dialog.getByText("Range:");
      await range.waitFor();
      const before = { button: rounded(await reviewButton.boundingBox()), dialog: rounded(await dialog.boundingBox()) };

      // Typing another expression takes the review away; nothing moves.
      await expression.click();
      await page.keyboard.press("ControlOrMeta+a");
      await page.keyboard.type(next);
      await range.waitFor({ state: "detached" });
      expect(rounded(await reviewButton.boundingBox()), "Review function").toEqual(before.button);
      expect(rounded(await dialog.boundingBox()).y, "the dialog's top").toBe(before.dialog.y);
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-dialog-review-gone-${locale}.png`) });

      // A press beside the dialog keeps it and what was typed.
      await pressBackdrop(page, dialog);
      await dialog.getByRole("heading", { name: "Study a function" }).waitFor();
      expect(await expression.inputValue()).toBe(next);

      // A press where the button was reviews the new expression.
      await page.mouse.click(before.button.x + before.button.width / 2, before.button.y + before.button.height / 2);
      await range.waitFor();
      expect(await expression.inputValue()).toBe(next);
      expect(errors).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it.each([
    [1280, 832],
    [420, 640],
  ])("keeps the keys in the field through a press on a dialog's heading or its edge, and Escape still closes it, at %i px", async (width, height) => {
    const { context, page, errors } = await begin("pt-BR");
    try {
      await page.setViewportSize({ width, height });
      for (const [name, open, field] of TYPED.slice(1)) {
        const dialog = await open(page);
        await field(dialog).click();
        await page.keyboard.type("Altura ");
        // A press on the heading, which is no control: the next keys go on.
        await dialog.getByRole("heading").first().click();
        await page.keyboard.type("1,5 m");
        expect(await field(dialog).inputValue(), `${name} at ${width} px`).toBe("Altura 1,5 m");
        // A press on the dialog's edge, beside all it holds, and one that
        // chooses a word of its heading: Escape closes it still.
        await dialog.click({ position: { x: 4, y: 4 } });
        expect(await field(dialog).evaluate((element) => element === document.activeElement), `${name} at ${width} px`).toBe(true);
        await dialog.getByRole("heading").first().dblclick({ position: { x: 12, y: 10 } });
        expect(await page.evaluate(() => String(getSelection()).trim().length), `a word chosen in ${name}`).toBeGreaterThan(0);
        await page.keyboard.press("Escape");
        await dialog.waitFor({ state: "detached" });
      }
      expect(errors).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it.each([
    ["pt-BR", 1280, 832],
    ["pt-BR", 420, 640],
    ["en-US", 1280, 832],
    ["en-US", 420, 640],
  ])("hands the focus to what takes a pressed button's place in Study numbers, and Escape still closes it, in %s at %i px", async (locale, width, height) => {
    const { context, page, errors } = await begin(locale);
    try {
      await page.setViewportSize({ width, height });
      const dialog = await addTopic(page, "Numbers");
      const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName ?? null);
      // The named inputs take the reading's place: the first of them takes
      // the keys.
      await dialog.getByRole("button", { name: "Edit named inputs" }).click();
      await dialog.getByRole("group", { name: "Named inputs" }).waitFor();
      await expect.poll(focused).toBe("Input name 1");
      await page.keyboard.press("End");
      await page.keyboard.type("x");
      expect(await dialog.getByLabel("Input name 1").inputValue()).toMatch(/x$/);
      // And the reading takes theirs again.
      await dialog.getByRole("button", { name: "Use a reading" }).click();
      const reading = dialog.getByLabel("Mathematical reading");
      await expect.poll(() => reading.evaluate((element) => element === document.activeElement)).toBe(true);
      await page.keyboard.type("a = 84");
      expect(await reading.inputValue()).toContain("a = 84");
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      expect(errors).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it("keeps every dialog that takes typed text open with its text through a backdrop press, and closes one with nothing typed", async () => {
    const { context, page, errors } = await begin("en-US");
    try {
      for (const [name, open, field, text] of TYPED) {
        // Nothing typed: a press beside the dialog closes it.
        let dialog = await open(page);
        await pressBackdrop(page, dialog);
        await dialog.waitFor({ state: "detached" });

        dialog = await open(page);
        await field(dialog).fill(text);
        await pressBackdrop(page, dialog);
        expect(await dialog.isVisible(), name).toBe(true);
        expect(await field(dialog).inputValue(), name).toBe(text);
        await page.keyboard.press("Escape");
        await dialog.waitFor({ state: "detached" });
      }
      expect(errors).toEqual([]);
    } finally {
      await context.close();
    }
  });
});
