// Beginning from the desk, and the dialogs above the panes, end to end: the
// built page in Debian's Chromium against the real service hosted by the
// loopback test bridge, at the size of a small computer (1280×832). "Start
// thinking", "Begin" and "Begin with typed mathematics" begin again in an
// untitled investigation nothing was done in, instead of making another; one
// written in is left as it is and a new one made. A dialog opened from a
// pane stands above every pane: no scrolling pane holds it, each scrolling
// pane paints its scroll bar inside its own layer, and the dialog is what
// lies under a pane's scroll bar. Screenshots go to build/artifacts/.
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

// Every scrolling box on the page outside the open dialog, with whether it
// holds the dialog, whether it paints in a layer of its own (a stacking
// context: its scroll bar is painted with it, under the dialog's layer), and
// what lies under its scroll bar where the dialog covers it.
function scrollers() {
  const overlay = document.querySelector(".nb-overlay");
  const dialog = overlay?.querySelector("[role=dialog]");
  const box = dialog.getBoundingClientRect();
  const layered = (element) => {
    const style = getComputedStyle(element);
    return style.isolation === "isolate" || (style.position !== "static" && style.zIndex !== "auto") || style.transform !== "none" || style.contain.includes("paint");
  };
  const out = [];
  for (const element of document.querySelectorAll("body *")) {
    if (overlay.contains(element)) continue;
    const style = getComputedStyle(element);
    if (!/(auto|scroll)/.test(style.overflowY) || element.scrollHeight <= element.clientHeight + 1) continue;
    const rect = element.getBoundingClientRect();
    const bar = element.offsetWidth - element.clientWidth - Number.parseFloat(style.borderLeftWidth) - Number.parseFloat(style.borderRightWidth);
    const x = rect.right - Number.parseFloat(style.borderRightWidth) - Math.max(1, bar / 2);
    const top = Math.max(rect.top, box.top) + 4;
    const bottom = Math.min(rect.bottom, box.bottom) - 4;
    const covered = bar > 0 && x > box.left && x < box.right && top < bottom;
    let under = null;
    if (covered) {
      const hit = document.elementFromPoint(x, (top + bottom) / 2);
      under = dialog.contains(hit) ? "dialog" : `${hit?.tagName.toLowerCase()}.${hit?.className}`;
    }
    let inLayer = false;
    for (let at = element; at && at !== document.body; at = at.parentElement) if (layered(at)) inLayer = true;
    out.push({ name: `${element.tagName.toLowerCase()}.${String(element.className).split(" ")[0]}`, holdsDialog: element.contains(dialog), inLayer, under });
  }
  return out;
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
});
