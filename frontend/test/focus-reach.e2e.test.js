// Where Tab takes the keyboard's focus: only to controls the learner sees.
// On a small window the notebook shows one of its areas at a time (the
// writing column and the companion as drawers over the exploring centre),
// the corrector's copy card, the question asked before deleting
// everything and the introduction's film stand over the screen "Me", a
// screen's help over its screen, and the notebook's dialogs over its panes:
// going all round with Tab from each,
// the focus never lands on a control hidden under what is shown (nor
// hidden, scrolled away or not drawn). The built page in
// Chromium against the real service hosted by the loopback bridge.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector, stillFrame } from "./support/corrector-checks.js";
import { focusSeenFault } from "./support/layout-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, CHROMIUM, FLAGS, present, startBridge, openNotebook } = bridgeSetup;

// Far more presses than any of these views has controls: the round ends
// when the focus comes back to where it stood before.
const PRESSES = 200;

let outDir;
let browser;
const folders = [];
const bridges = [];

const data = async () => {
  const dir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dir);
  return dir;
};

// Tab pressed from where the focus is, all round: every place it lands on
// that the learner cannot see, as sentences.
async function unseenFocuses(page) {
  const faults = [];
  await page.evaluate(focusSeenFault, { start: true });
  for (let press = 0; press < PRESSES; press++) {
    await page.keyboard.press("Tab");
    const { fault, again } = await page.evaluate(focusSeenFault);
    if (again) return [...new Set(faults)];
    if (fault) faults.push(fault);
  }
  faults.push(`the focus went ${PRESSES} places without coming round`);
  return [...new Set(faults)];
}

describe.skipIf(!present)("the keyboard's focus lands only where it is seen", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it("in the notebook on a small window, from each of its areas", async () => {
    const notebook = await startBridge(["--data", await data(), "--page", outDir, "--languages", "en-US"]);
    bridges.push(notebook);
    const { context, page, errors } = await openNotebook(browser, notebook.address, { width: 420, height: 640 });
    const areas = page.getByRole("toolbar", { name: "Notebook areas" });
    await areas.waitFor();
    for (const part of ["Write", "Explore", "Ask"]) {
      await areas.getByRole("button", { name: part, exact: true }).click();
      if (part === "Ask") await page.getByRole("button", { name: "Guide me" }).waitFor();
      if (part === "Write") await page.locator(".nb-drawer-left").waitFor();
      await bridgeSetup.motionless(page);
      expect.soft(await unseenFocuses(page), `Tab from ${part}`).toEqual([]);
    }
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each([
    ["narrow", 420, 640],
    ["wide", 1280, 832],
  ])("in the corrector's Me under the copy card and the question before deleting, %s", async (sizeName, width, height) => {
    const corrector = await startBridge(["--data", await data(), "--page", outDir, "--languages", "en", "--interface", "corrector"]);
    bridges.push(corrector);
    const call = (command, args = {}) => bridgeSetup.invoke(corrector.address, command, args);
    const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Steps", notation: "en" });
    const opened = await call("open_notebook", { notebookId: made.notebook.id });
    await call("write_page", { commandId: crypto.randomUUID(), notebookId: made.notebook.id, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 11", "x = 4", "x + 1 = 6"] } });
    const { context, page, errors } = await openCorrector(browser, corrector.address, { width, height, locale: "en" });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "me", copy: true, depth: 1 });
    const card = page.getByRole("dialog");
    await card.getByRole("button", { name: "Make the copy" }).waitFor();
    await stillFrame(page);
    expect.soft(await unseenFocuses(page), `Tab under the copy card (${sizeName})`).toEqual([]);
    // Closed, the screen is the keyboard's again.
    await card.getByRole("button", { name: "Close" }).click();
    await expect.poll(() => card.count()).toBe(0);
    expect(await page.locator(".cx-shell [inert]").count()).toBe(0);
    // And under the question before deleting everything.
    await page.getByRole("button", { name: "Delete everything I know of you" }).click();
    const ask = page.getByRole("alertdialog");
    await ask.getByRole("button", { name: "Don't delete" }).waitFor();
    await stillFrame(page);
    expect.soft(await unseenFocuses(page), `Tab under the question before deleting (${sizeName})`).toEqual([]);
    await ask.getByRole("button", { name: "Don't delete" }).click();
    await expect.poll(() => ask.count()).toBe(0);
    expect(await page.locator(".cx-shell [inert]").count()).toBe(0);
    // Under the introduction's film, opened from Me.
    await page.getByRole("button", { name: "See the introduction" }).click();
    const film = page.getByRole("dialog", { name: "The introduction to Lumaro" });
    await film.getByRole("button", { name: "Close the introduction" }).waitFor();
    expect.soft(await unseenFocuses(page), `Tab under the introduction (${sizeName})`).toEqual([]);
    await film.getByRole("button", { name: "Close the introduction" }).click();
    await expect.poll(() => film.count()).toBe(0);
    expect(await page.locator("[inert]").count()).toBe(0);
    // Under a screen's help, on the page written with the keyboard.
    await goTo(page, { screen: "write" });
    await page.getByRole("button", { name: "Help on this screen" }).click();
    const help = page.getByRole("dialog");
    await help.waitFor();
    await stillFrame(page);
    expect.soft(await unseenFocuses(page), `Tab under the screen's help (${sizeName})`).toEqual([]);
    await page.keyboard.press("Escape");
    await expect.poll(() => help.count()).toBe(0);
    expect(await page.locator("[inert]").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("in the notebook under a dialog opened from a pane", async () => {
    const notebook = await startBridge(["--data", await data(), "--page", outDir, "--languages", "en-US"]);
    bridges.push(notebook);
    const { context, page, errors } = await openNotebook(browser, notebook.address, { width: 1280, height: 832 });
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("tab", { name: "Function", exact: true }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Cancel" }).waitFor();
    await bridgeSetup.motionless(page);
    expect.soft(await unseenFocuses(page), "Tab under the dialog").toEqual([]);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await page.locator("[inert]").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });
});
