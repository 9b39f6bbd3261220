// Beginning from the desk, and the dialogs above the panes, end to end: the
// built page in Debian's Chromium against the real service hosted by the
// loopback test bridge, at the size of a small computer (1280×832). "Start
// thinking", "Begin" and "Begin with typed mathematics" begin again in an
// untitled investigation nothing was done in, instead of making another; one
// written in is left as it is and a new one made. A dialog opened from a
// pane is drawn at the top of the page, and no pane behind it scrolls (the
// desktop window draws a scroll bar above every layer, a dialog's too);
// closed, the panes scroll again from where they were. Screenshots go to
// build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, settled } = bridgeSetup;
const SIZE = { width: 1280, height: 832 };

let outDir;
let browser;
const bridges = [];
const folders = [];

async function startBridge() {
  const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dataDir);
  const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US"]);
  bridges.push(bridge);
  return bridge.address;
}

async function open(address) {
  const context = await browser.newContext({ viewport: SIZE, locale: "en-US", colorScheme: "light" });
  context.setDefaultTimeout(limit(30_000));
  await bridgeSetup.watchCommands(context);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(address);
  return { context, page, errors };
}

// The boxes of the page outside the open dialog, if one is open, that scroll
// (and so show a scroll bar, which the desktop window draws above every
// layer of the page), and where the dialog is drawn.
function behindDialog() {
  const overlay = document.querySelector(".nb-overlay");
  const scrolling = [];
  for (const element of document.querySelectorAll("body *")) {
    if (overlay?.contains(element)) continue;
    const style = getComputedStyle(element);
    const overflows = element.scrollHeight > element.clientHeight + 1 || element.scrollWidth > element.clientWidth + 1;
    if (overflows && /(auto|scroll)/.test(style.overflowY + style.overflowX)) scrolling.push(`${element.tagName.toLowerCase()}.${String(element.className).split(" ")[0]}`);
  }
  return { scrolling, drawnIn: overlay?.parentElement.className ?? null };
}

// The box that scrolls in the left column at this size (the case the learner
// saw): its scroll position, set first when `to` is given.
function leftPane(to = null) {
  const column = document.querySelector("#workspace-pane-source");
  const pane = [column, ...column.querySelectorAll("*")].find(
    (element) => /(auto|scroll)/.test(getComputedStyle(element).overflowY) && element.scrollHeight > element.clientHeight + 1,
  );
  if (to !== null) pane.scrollTop = to;
  return { top: pane.scrollTop, overflow: getComputedStyle(pane).overflowY };
}

describe.skipIf(!present)("beginning from the desk, and dialogs above the panes", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    // Scroll bars drawn, as in the desktop window.
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true, ignoreDefaultArgs: ["--hide-scrollbars"] });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it("begins again in an untouched untitled investigation, and makes a new one once something is written", async () => {
    const address = await startBridge();
    const list = () => bridgeSetup.invoke(address, "list_notebooks", {});
    const { context, page, errors } = await open(address);
    const toDesk = async () => {
      await page.getByRole("link", { name: "Your desk" }).click();
      await page.getByRole("heading", { name: /Where will your/ }).waitFor();
    };
    const begun = async (name) => {
      await page.getByRole("button", { name, exact: true }).click();
      await page.locator("#nb-expression").waitFor();
      await settled(page);
    };

    // The desk's three ways in, one after the other, nothing written.
    await page.getByRole("button", { name: "Begin", exact: true }).waitFor();
    await begun("Begin");
    const [{ id: first }] = await list();
    for (const way of ["Start thinking", "Begin with typed mathematics"]) {
      await toDesk();
      await begun(way);
      const notebooks = await list();
      expect(notebooks.map((n) => n.title), way).toEqual(["Untitled investigation"]);
    }
    expect((await list())[0].id).toBe(first);

    // Written in, it stays; the next beginning is a new one, which is then
    // begun again.
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await expect.poll(async () => (await list())[0].revision).toBeGreaterThan(1);
    await toDesk();
    await begun("Start thinking");
    await toDesk();
    await begun("Start thinking");
    const after = await list();
    expect(after.map((n) => n.title)).toEqual(["Untitled investigation", "Untitled investigation"]);
    expect(after.filter((n) => n.id === first)).toHaveLength(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("draws a dialog opened from a pane at the top of the page, with no pane behind it scrolling, and the panes scroll again as they were once it closes", async () => {
    const address = await startBridge();
    const { context, page, errors } = await open(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    // From the review in the left pane, and from the Add menu of the centre.
    for (const [where, opening] of [
      ["left", async () => page.getByRole("tab", { name: "Function", exact: true }).click()],
      [
        "centre",
        async () => {
          await page.getByRole("button", { name: "Add", exact: true }).click();
          await page.getByRole("menuitem", { name: "Function" }).click();
        },
      ],
    ]) {
      if (where === "centre") {
        await page.getByRole("button", { name: "Use mathematics" }).click();
        await page.locator(".nb-item-bar select").waitFor();
      }
      // The left pane a little way down, the panes scrolling.
      const before = await page.evaluate(leftPane, 24);
      expect(before.top, where).toBeGreaterThan(0);
      expect((await page.evaluate(behindDialog)).scrolling.length, where).toBeGreaterThan(0);
      await opening();
      const dialog = page.getByRole("dialog");
      await dialog.waitFor();
      const found = await page.evaluate(behindDialog);
      expect(found.drawnIn, where).toBe("app nb-app");
      expect(found.scrolling, where).toEqual([]);
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-dialog-over-panes-${where}.png`) });
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
      // Closed: the panes scroll again, the left one where it was.
      expect(await page.evaluate(leftPane), where).toEqual(before);
      expect((await page.evaluate(behindDialog)).scrolling.length, where).toBeGreaterThan(0);
    }
    expect(errors).toEqual([]);
    await context.close();
  });
});
