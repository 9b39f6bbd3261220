// The check fields of the numbers and sequence investigations, end to end:
// the built page in Debian's Chromium against the real service hosted by the
// loopback test bridge. Investigations begun from the draft ("a = 84" and
// "b = 126"; "a_n = 3n - 2") take every key typed in their check fields
// with no refusal, keep what was typed after a reload, and leave the
// Mathematics tab as it was: nothing there says the text or the document
// changed. A function studied from a draft of two lines takes its
// expression from the first line and its given value from the second.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { engineFormFaults } from "./support/math-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, CHROMIUM, FLAGS, present } = bridgeSetup;
const STALE = "The text or document changed. Review the current material again.";
const NO_REVIEW = "Review your writing, typed statements or a source reading to give them a place in this investigation.";

let outDir;
let browser;
let bridge;
let dataDir;

async function openNotebook() {
  const { context, page, errors } = await bridgeSetup.openNotebook(browser, bridge.address);
  await page.locator("#nb-expression").waitFor();
  return { context, page, errors };
}

// The investigation of the draft `text`, begun from its family tab.
async function fromDraft(page, text, family, use, confirm) {
  await page.locator("#nb-expression").fill(text);
  await bridgeSetup.settled(page);
  await page.getByRole("button", { name: "Review mathematics" }).click();
  await page.locator(".nb-review-batch").waitFor();
  await page.getByRole("tablist", { name: "Mathematical family" }).getByRole("tab", { name: family, exact: true }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByRole("button", { name: `Review ${family === "Numbers" ? "numbers" : "sequence"}` }).click();
  await dialog.getByLabel(confirm).check();
  await dialog.getByRole("button", { name: use }).click();
  await dialog.waitFor({ state: "detached" });
}

// What the review of the draft says under its buttons, once every answer it
// asked for has come.
async function reviewPanel(page) {
  await page.getByRole("tablist", { name: "Mathematical family" }).getByRole("tab", { name: "Algebra", exact: true }).click();
  await bridgeSetup.settled(page);
  return page.locator(".nb-math-review > p.nb-muted").allInnerTexts();
}

// Types `text` key by key into `field`, then waits for the saves to land.
async function typeSlowly(page, field, text) {
  await field.click();
  await field.pressSequentially(text, { delay: 80 });
  await bridgeSetup.settled(page);
}

describe.skipIf(!present)("the numbers and sequence check fields against the real service", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("takes every key typed, keeps it after a reload and leaves the review of the draft as it was", async () => {
    const { context, page, errors } = await openNotebook();
    const noAlert = async (where) => {
      expect.soft(await page.getByRole("alert").allInnerTexts(), `alerts ${where}`).toEqual([]);
      expect.soft(await page.getByText(STALE).count(), `stale ${where}`).toBe(0);
    };

    await fromDraft(page, "a = 84\nb = 126", "Numbers", "Use these numbers", "Use these names, integer values and bindings");
    await page.getByRole("tablist", { name: "Numbers views" }).waitFor();
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByTestId("bezout").waitFor();
    await typeSlowly(page, page.getByLabel("Proposed value"), "14");
    await noAlert("typing a proposed gcd");
    await page.getByLabel("Claim", { exact: true }).selectOption("divisibility");
    await page.getByLabel("Relation holds").selectOption("false");
    await bridgeSetup.settled(page);
    await noAlert("choosing a relation that does not hold");
    await page.getByLabel("Claim", { exact: true }).selectOption("gcd");
    await page.getByRole("button", { name: "Check", exact: true }).click();
    await page.locator(".tp-cards").getByText("Refuted").waitFor();
    await bridgeSetup.settled(page);
    await noAlert("checking");

    await fromDraft(page, "a_n = 3n - 2", "Sequence", "Use this sequence", "Use these indices, initial values, rule and parameter bindings");
    await page.getByRole("tablist", { name: "Sequence views" }).waitFor();
    await typeSlowly(page, page.getByLabel("Formula in n"), "3n-2");
    await noAlert("typing a formula");
    await page.getByRole("button", { name: "Check", exact: true }).click();
    await page.getByTestId("formula-outcome").getByText("Established").waitFor();
    await bridgeSetup.settled(page);
    expect.soft(await page.evaluate(engineFormFaults), "mathematics of the sequence").toEqual([]);
    await noAlert("checking the formula");

    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("tablist", { name: "Sequence views" }).waitFor();
    await expect.poll(() => page.getByLabel("Formula in n").inputValue()).toBe("3n-2");
    await page.locator(".nb-item-bar select").selectOption({ label: "a = 84, b = 126" });
    await page.getByRole("tablist", { name: "Numbers views" }).waitFor();
    await expect.poll(() => page.getByLabel("Proposed value").inputValue()).toBe("14");
    await noAlert("after the reload");

    // Written on after its use, the draft waits for a review of its own: the
    // used review is not said to have changed, now or after a restart.
    await page.locator("#nb-expression").fill("a_n = 3n - 2\nb_n = n");
    await bridgeSetup.settled(page);
    expect(await reviewPanel(page)).toEqual([NO_REVIEW]);
    await noAlert("writing on after the use");
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.locator(".nb-item-bar select").waitFor();
    expect(await reviewPanel(page)).toEqual([NO_REVIEW]);
    await noAlert("writing on after the use, after a reload");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("studies a function from a draft of two lines: its expression from the first, its given value from the second", async () => {
    const { context, page, errors } = await openNotebook();
    await page.locator("#nb-expression").fill("p(x) = x^2 - 4x + c\nc = 3");
    await bridgeSetup.settled(page);
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.locator(".nb-review-batch").waitFor();
    await page.getByRole("tablist", { name: "Mathematical family" }).getByRole("tab", { name: "Function", exact: true }).click();
    const dialog = page.getByRole("dialog");
    expect(await dialog.getByRole("textbox", { name: "Expression", exact: true }).inputValue()).toBe("x^2 - 4x + c");
    expect(await dialog.getByLabel("Given values").inputValue()).toBe("c = 3");
    await dialog.getByRole("button", { name: "Review function" }).click();
    await dialog.getByRole("region", { name: "Reviewed function" }).waitFor();
    expect(await dialog.getByText("Unrecognised character").count()).toBe(0);
    // Used, the function is the reading's place: the review of the draft
    // says nothing changed, now or after a restart, and the function reads
    // as it was written.
    await dialog.getByLabel("Use these symbols and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this function" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-workspace").waitFor();
    await expect.poll(() => page.locator(".gm-workspace section[aria-label=Function] annotation").first().textContent()).toBe("p(x) = x^{2} - 4x + c");
    expect.soft(await page.evaluate(engineFormFaults), "mathematics of the function and its item").toEqual([]);
    const stale = async () => {
      await page.getByRole("tablist", { name: "Mathematical family" }).getByRole("tab", { name: "Algebra", exact: true }).click();
      await bridgeSetup.settled(page);
      return page.getByText(STALE).count();
    };
    expect(await stale()).toBe(0);
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.locator(".gm-workspace").waitFor();
    expect(await stale()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("says nothing changed once the lines of a used review are connected, now or after a restart", async () => {
    const { context, page, errors } = await openNotebook();
    await page.locator("#nb-expression").fill("x + 1 = 3\ny = 2");
    await bridgeSetup.settled(page);
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await page.locator(".nb-item-bar select").waitFor();
    expect(await reviewPanel(page)).toEqual([NO_REVIEW]);
    // Connected, the two items form a document that names no review.
    await page.getByRole("button", { name: "Connect items" }).click();
    const dialog = page.getByRole("dialog");
    for (const line of ["x + 1 = 3", "y = 2"]) await dialog.getByRole("checkbox", { name: line }).check();
    await dialog.getByRole("button", { name: "Review selected items" }).click();
    await dialog.getByRole("button", { name: "Review connection" }).click();
    await dialog.getByLabel("Use the shared symbols shown above").check();
    await dialog.getByRole("button", { name: "Use connection" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await reviewPanel(page)).toEqual([NO_REVIEW]);
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.locator(".nb-item-bar select").waitFor();
    expect(await reviewPanel(page)).toEqual([NO_REVIEW]);
    expect(await page.getByText(STALE).count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });
});
