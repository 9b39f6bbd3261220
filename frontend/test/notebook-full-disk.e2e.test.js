// The notebook interface on a full disk, against the real service on a real
// full file system (see support/full-disk.js; skipped where it may not
// mount), the disk full when the notebook opens (the store is read only) or
// filling up while it is open: the no-room words stand by the workspace
// without covering any of its controls, at a wide and a narrow width; ink, a
// typed draft and a question drafted for the companion are refused with
// words that name the disk and what to do, and once room is made each saves
// by itself, with nothing pressed, and is there after a reload.
import { mkdir } from "node:fs/promises";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { bannerCovers, fillTheLog, kill, mountDisk, whyNoDisk } from "./support/full-disk.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, openNotebook } = bridgeSetup;

const NO_ROOM = "There is no room left on the disk.";
// What a refused write says while the disk has no room.
const REFUSED = "There is no room left on the disk, so this waits to save. Free some space on the disk: it saves by itself once there is room.";
const TYPED = "x + 2 = 5";
const ASKED = "Why does x stay 3?";

let outDir;
let browser;

const bridgeOn = (disk) => disk.bridge(["--data", disk.data, "--page", outDir, "--languages", "en-US", "--interface", "notebook"]);
const call = (bridge, command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);

// Draws one short stroke on the paper.
async function draw(page) {
  await page.locator(".nb-paper-frame").scrollIntoViewIfNeeded();
  const box = await page.locator(".nb-paper-frame").boundingBox();
  const x = box.x + box.width * 0.3;
  const y = box.y + Math.min(box.height * 0.3, 20);
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i += 1) await page.mouse.move(x + i * 8, y + (i % 2) * 10);
  await page.mouse.up();
}

// The store read only from its opening: notebooks enough that its log holds
// more than the database's free pages take, and a new investigation begun in
// the page; the disk fills up, the writer is killed, and the notebook opens
// again on the full disk.
async function fullAtStart(disk) {
  const writer = await bridgeOn(disk);
  await fillTheLog(writer, "More");
  {
    const { context: view, page } = await openNotebook(browser, writer.address);
    await page.locator("#nb-expression").waitFor();
    await bridgeSetup.settled(page);
    await view.close();
  }
  await disk.fill();
  await kill(writer);
  const bridge = await bridgeOn(disk);
  expect((await call(bridge, "startup_status")).noRoom).toBe(true);
  const opened = await openNotebook(browser, bridge.address);
  await opened.page.getByRole("alert").filter({ hasText: NO_ROOM }).waitFor({ timeout: limit(30_000) });
  return { bridge, ...opened };
}

// The store writes when the notebook opens; the disk fills up then.
async function fillingUp(disk) {
  const bridge = await bridgeOn(disk);
  const opened = await openNotebook(browser, bridge.address);
  await opened.page.locator("#nb-expression").waitFor();
  await bridgeSetup.settled(opened.page);
  await disk.fill();
  expect((await call(bridge, "startup_status")).noRoom).toBe(false);
  return { bridge, ...opened };
}

// The words cover no control, wide and narrow (a narrow window shows one of
// the workspace's parts at a time).
async function coverNothing(page, name) {
  await page.getByRole("button", { name: "Guide me" }).waitFor();
  await page.getByRole("button", { name: "Send question" }).waitFor();
  for (const [width, parts] of [[1280, [null]], [420, ["Write", "Explore", "Ask", "History"]]]) {
    await page.setViewportSize({ width, height: 832 });
    for (const part of parts) {
      if (part) await page.getByRole("toolbar", { name: "Notebook areas" }).getByRole("button", { name: part, exact: true }).click();
      if (part === "Ask") await page.getByRole("button", { name: "Guide me" }).waitFor();
      await bridgeSetup.motionless(page);
      const seen = await bannerCovers(page, ".nb-no-room");
      const where = `at ${width}${part ? `, ${part}` : ""}`;
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-${name}-${width}${part ? `-${part}` : ""}.png`) });
      expect(seen.banner, where).not.toBeNull();
      expect.soft(seen.covered, `${where}: the words at ${seen.banner.top}–${seen.banner.bottom}`).toEqual([]);
    }
  }
  await page.setViewportSize({ width: 1280, height: 832 });
}

describe.skipIf(!present)("the notebook on a full disk", { timeout: limit(300_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
  });

  it.each([
    ["full when the notebook opens", "full-disk", fullAtStart],
    ["filling up while the notebook is open", "filling-disk", fillingUp],
  ])("%s: covers no control, names the disk, and saves ink, a draft and a question by itself once there is room", async (_, name, begin, context) => {
    const disk = await mountDisk();
    if (!disk) context.skip(whyNoDisk());
    let view;
    try {
      const opened = await begin(disk);
      const { bridge, page, errors } = opened;
      view = opened.context;
      const banner = page.getByRole("alert").filter({ hasText: NO_ROOM });

      // Each write is refused, in words that name the disk and what to do.
      await page.locator("#nb-expression").fill(TYPED);
      await page.getByText("Draft waiting to save.").waitFor({ timeout: limit(30_000) });
      await page.locator(".nb-draft-error").filter({ hasText: REFUSED }).waitFor();
      await banner.waitFor();
      await draw(page);
      await page.getByText("Ink waiting to save").waitFor({ timeout: limit(30_000) });
      await page.locator(".nb-alert").filter({ hasText: REFUSED }).waitFor();
      await page.locator("#nb-question").fill(ASKED);
      await page.locator(".nb-composer .nb-draft-error").filter({ hasText: REFUSED }).waitFor({ timeout: limit(30_000) });
      expect(await page.getByText("The notebook store cannot currently be written.").count()).toBe(0);
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-${name}-refused.png`) });
      await coverNothing(page, name);

      // Room is made; nothing is pressed. The words go, and what waited saves.
      await disk.makeRoom();
      await banner.waitFor({ state: "detached", timeout: limit(60_000) });
      await page.getByText("1 stroke preserved").waitFor({ timeout: limit(30_000) });
      await page.getByText("Draft saved").waitFor({ timeout: limit(30_000) });
      await expect.poll(() => page.locator(".nb-draft-error").count(), { timeout: limit(30_000) }).toBe(0);
      expect(await page.getByText("Draft waiting to save.").count()).toBe(0);
      expect(await page.getByText("Saving your thought…").count()).toBe(0);
      expect(await page.locator(".nb-alert").count()).toBe(0);
      await bridgeSetup.settled(page);
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-${name}-saved.png`) });

      // In the store, and in the page read again.
      const id = (await call(bridge, "list_notebooks")).find((item) => item.title === "Untitled investigation").id;
      const stored = await call(bridge, "open_notebook", { notebookId: id });
      expect(stored.draftExpression).toBe(TYPED);
      expect(stored.questionDraft?.text).toBe(ASKED);
      expect(stored.sourceRevision?.activeStrokeIds).toHaveLength(1);
      await page.reload();
      await page.getByRole("button", { name: "Continue" }).click();
      await expect.poll(() => page.locator("#nb-expression").inputValue(), { timeout: limit(30_000) }).toBe(TYPED);
      await expect.poll(() => page.locator("#nb-question").inputValue()).toBe(ASKED);
      expect(await page.locator("svg.nb-paper path.nb-stroke").count()).toBe(1);
      expect(errors).toEqual([]);
    } finally {
      await view?.close();
      await disk?.remove();
    }
  });
});
