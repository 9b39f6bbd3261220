// Focus rings on filled controls, measured from the window's pixels in both
// modes: the board's play button and its chosen "See" choice, the corrector's
// chosen filter chip, and the notebook's main button each show a ring at
// least 3:1 against the paper outside it and the fill inside it. The built
// page in Chromium against the real service hosted by the loopback bridge.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector } from "./support/corrector-checks.js";
import { ringFaults } from "./support/focus-rings.js";
import { limit } from "./support/time.js";

const { pageFolder, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
const folders = [];
const bridges = [];
let browser;

const data = async () => {
  const dir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dir);
  return dir;
};

describe.skipIf(!present)("focus rings on filled controls", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it.each(["light", "dark"])("stand out from the fill and the paper in the %s mode", async (scheme) => {
    const corrector = await startBridge(["--data", await data(), "--page", outDir, "--languages", "en", "--interface", "corrector"]);
    bridges.push(corrector);
    const call = (command, args = {}) => bridgeSetup.invoke(corrector.address, command, args);
    const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Steps", notation: "en" });
    const notebookId = made.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 11", "x = 4"] } });

    const { context, page, errors } = await openCorrector(browser, corrector.address, { width: 1280, height: 832, locale: "en", scheme });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "step", notebookId, exercise: 0, line: 1, depth: 2 });
    await page.getByRole("heading", { name: "How to get to line 2" }).waitFor();
    await page.getByRole("radio", { name: "See" }).click();
    await page.locator(".cx-board").waitFor();
    await page.getByRole("button", { name: "Pause" }).click();
    await page.getByRole("button", { name: /^(Play|Again)$/ }).waitFor();
    expect(await ringFaults(page, ".cx-board-controls"), `the board (${scheme})`).toEqual([]);
    expect(await ringFaults(page, "[role=radiogroup]"), `the ways to follow (${scheme})`).toEqual([]);
    await goTo(page, { screen: "notebook", depth: 1 });
    await page.locator(".cx-filters .cx-chip[aria-pressed='true']").waitFor();
    expect(await ringFaults(page, ".cx-filters"), `the filter chips (${scheme})`).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();

    const notebook = await startBridge(["--data", await data(), "--page", outDir, "--languages", "en-US"]);
    bridges.push(notebook);
    const desk = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale: "en-US", colorScheme: scheme });
    desk.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(desk);
    const deskPage = await desk.newPage();
    await deskPage.goto(notebook.address);
    await deskPage.getByRole("button", { name: "Start thinking" }).waitFor();
    expect(await deskPage.locator(".button-primary").count()).toBeGreaterThan(0);
    expect(await ringFaults(deskPage), `the desk (${scheme})`).toEqual([]);
    await desk.close();
  });
});
