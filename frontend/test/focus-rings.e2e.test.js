// Focus rings on filled controls, measured from the window's pixels in both
// modes: the board's play button and its chosen "See" choice, the corrector's
// chosen filter chip, and the notebook's main button each show a ring at
// least 3:1 against the paper outside it and the fill inside it, and the
// bar's menu closes as the keyboard leaves it; and the check itself finds a
// focus that changes nothing on screen and a faint mark drawn away from the
// lines it looks for a ring on, and finds a ring drawn some frames late. The built page in Chromium against the real
// service hosted by the loopback bridge.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector, stillFrame } from "./support/corrector-checks.js";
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
    // The bar's menu, open, and left by the keyboard: it closes, so that the
    // control the focus goes to is not under it. While it is open its items
    // show their rings.
    await deskPage.getByRole("button", { name: "More options" }).click();
    const menu = deskPage.getByRole("menu");
    await menu.waitFor();
    expect(await ringFaults(deskPage), `the open menu (${scheme})`).toEqual([]);
    const items = await menu.getByRole("menuitem").count();
    for (let press = 0; press <= items; press++) await deskPage.keyboard.press("Tab");
    await expect.poll(() => menu.count()).toBe(0);
    expect(await deskPage.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent)).not.toBe("More options");
    await desk.close();
  });

  // The screen "Me": each slip of the last weeks that can be practised is a
  // button drawn as its row, and shows the ring every control wears.
  it.each([
    ["light", 1280, 832],
    ["dark", 1280, 832],
    ["light", 420, 640],
    ["dark", 420, 640],
  ])("ring the practice list's buttons in the %s mode, %i wide", async (scheme, width, height) => {
    const corrector = await startBridge(["--data", await data(), "--page", outDir, "--languages", "en", "--interface", "corrector"]);
    bridges.push(corrector);
    const call = (command, args = {}) => bridgeSetup.invoke(corrector.address, command, args);
    for (const lines of [["2x + 3 = 11", "x = 4", "x + 1 = 6"], ["2(x+1) = 8", "2x + 1 = 8"], ["-x = 3", "x = 3"]]) {
      const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Slips", notation: "en" });
      const opened = await call("open_notebook", { notebookId: made.notebook.id });
      await call("write_page", { commandId: crypto.randomUUID(), notebookId: made.notebook.id, expectedRevision: opened.notebook.revision, payload: { lines } });
    }
    const { context, page, errors } = await openCorrector(browser, corrector.address, { width, height, locale: "en", scheme });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "me", depth: 1 });
    await expect.poll(() => page.locator(".cx-slips button").count(), { timeout: limit(30_000) }).toBeGreaterThan(1);
    await stillFrame(page);
    expect(await ringFaults(page, ".cx-slips"), `the practice list (${scheme}, ${width})`).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  });

  // The check itself, on controls set on the page for it: one whose focus
  // changes nothing, one whose focus draws only a dot in its corner (crossing
  // none of the lines a ring is looked for on) in a shade close to its fill,
  // one that draws such a dot in black, and one with a plain ring.
  it("finds a focus that changes nothing and a faint mark away from the ring's lines, and waits for a ring drawn late", async () => {
    const notebook = await startBridge(["--data", await data(), "--page", outDir, "--languages", "en-US"]);
    bridges.push(notebook);
    const desk = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale: "en-US", colorScheme: "light" });
    desk.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(desk);
    const page = await desk.newPage();
    await page.goto(notebook.address);
    await page.getByRole("button", { name: "Start thinking" }).waitFor();
    await page.evaluate(() => {
      const style = document.createElement("style");
      style.textContent = `
        .ring-cases { position: fixed; left: 40px; top: 40px; z-index: 10; display: flex; gap: 24px; padding: 24px; background: #ffffff; }
        .ring-cases button { all: unset; position: relative; width: 120px; height: 40px; background: #ffffff; border: 1px solid #000000; }
        .ring-cases button:focus, .ring-cases button:focus-visible { outline: none !important; box-shadow: none !important; }
        .ring-cases button.dot:focus-visible::after { content: ""; position: absolute; left: 3px; top: 3px; width: 4px; height: 4px; background: #d8d8d8; }
        .ring-cases button.dark:focus-visible::after { background: #000000; }
        .ring-cases button.ringed:focus-visible, .ring-cases button.late.drawn { outline: 2px solid #000000 !important; outline-offset: 2px; }`;
      document.head.append(style);
      const cases = document.createElement("div");
      cases.className = "ring-cases";
      for (const [name, kind] of [["Unringed", ""], ["Faint dot", "dot"], ["Dark dot", "dot dark"], ["Ringed", "ringed"], ["Late", "late"]]) {
        const button = document.createElement("button");
        button.type = "button";
        button.className = kind;
        button.setAttribute("aria-label", name);
        cases.append(button);
      }
      // A ring drawn twelve frames after the focus came, as a busy machine may
      // draw one: it is found, and is no fault.
      const late = cases.querySelector(".late");
      late.addEventListener("focus", () => {
        let frames = 12;
        const next = () => (--frames > 0 ? requestAnimationFrame(next) : late.classList.toggle("drawn", document.activeElement === late));
        requestAnimationFrame(next);
      });
      late.addEventListener("blur", () => late.classList.remove("drawn"));
      document.body.append(cases);
    });
    // Twice: the second time from what the first measured.
    for (const time of ["first", "again"]) {
      const faults = await ringFaults(page, ".ring-cases");
      expect(faults, time).toHaveLength(2);
      expect(faults[0], time).toBe("the focus of Unringed changes nothing on screen");
      expect(faults[1], time).toMatch(/^the mark the focus of Faint dot draws \(crossing none of its sides\) is 1\.\d\d:1 against what it touches/);
    }
    await desk.close();
  });
});
