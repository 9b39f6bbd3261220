// A page proposal for the expression draft, end to end: the notebook
// controller on a test page built with the page's own build and served by
// the loopback test bridge, in Debian's Chromium, against the real service.
// A save is held at the page's edge until the test lets it go, so that the
// learner's typing lands while it is on its way: typing during the typed
// draft's save refuses the proposal; typing during the proposal's own save
// is kept, and the proposal stays among the recoverable drafts.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { buildProduction } from "./support/page-build.js";
import { limit } from "./support/time.js";

const { ROOT, CHROMIUM, FLAGS, present, startBridge, commandOf } = bridgeSetup;

const READING = "x + 1 = 3";
const CHANGED = "Your mathematical draft changed. Review the passages again when ready.";
const KEPT = "Your newer typing is kept. The page proposal is saved in Recover a draft.";

let outDir;
let dataDir;
let bridge;
let browser;

// Opens the test page with a notebook holding one page read as READING;
// answers the page, the notebook and the passage of the whole reading.
async function openDrafts() {
  const context = await browser.newContext({ viewport: { width: 900, height: 700 } });
  context.setDefaultTimeout(limit(30_000));
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(`${bridge.address}test/pages/notebook-drafts.html`);
  await page.waitForFunction(() => globalThis.notebooks && globalThis.readingPage);
  const notebookId = await page.evaluate(() => globalThis.begin());
  const entry = await page.evaluate(([id, text]) => globalThis.readingPage(id, text), [notebookId, READING]);
  expect(entry.readingId).toEqual(expect.any(String));
  const passage = { pageVersionId: entry.pageVersionId, readingVersionId: entry.readingId, start: 0, end: READING.length };
  return { context, page, errors, notebookId, passage };
}

// Holds the page's next `command` until `release` is called; `arrived`
// resolves once it is held. Every other command goes through; `seen` lists
// all the page sent.
async function holdNext(page, command) {
  const hold = { seen: [] };
  let held = false;
  let letGo;
  let arrive;
  const gate = new Promise((resolve) => (letGo = resolve));
  hold.arrived = new Promise((resolve) => (arrive = resolve));
  hold.release = () => letGo();
  await page.route("**/__lumaro/invoke", async (route) => {
    const sent = commandOf(route.request()).command;
    hold.seen.push(sent);
    if (sent === command && !held) {
      held = true;
      arrive();
      await gate;
    }
    await route.continue().catch(() => {});
  });
  return hold;
}

describe.skipIf(!present)("a page proposal for the expression draft against the real service", () => {
  beforeAll(async () => {
    outDir = await mkdtemp(path.join(tmpdir(), "lumaro-page-"));
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await buildProduction({ build: { outDir, emptyOutDir: true, rollupOptions: { input: path.join(ROOT, "test/pages/notebook-drafts.html") } } });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (outDir) await rm(outDir, { recursive: true, force: true });
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("makes the passage the draft when nothing is typed meanwhile", async () => {
    const { context, page, errors, passage } = await openDrafts();
    const answer = await page.evaluate((chosen) => globalThis.notebooks.preparePageDraft([chosen]), passage);
    expect(answer.notice).toBeNull();
    expect(await page.evaluate(() => globalThis.notebooks.view().draftExpression)).toBe(READING);
    expect(await page.evaluate(() => globalThis.notebooks.expressionDraft().text)).toBe(READING);
    expect(await page.evaluate(() => globalThis.notebooks.view().draft.origin.kind)).toBe("pages");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("refuses the proposal when the draft changes while its save is on its way", async () => {
    const { context, page, errors, passage } = await openDrafts();
    const hold = await holdNext(page, "save_expression_draft");
    await page.evaluate((chosen) => {
      globalThis.notebooks.editExpression("2x = 4");
      globalThis.proposal = globalThis.notebooks.preparePageDraft([chosen]).then(
        (answer) => ({ answer }),
        (error) => ({ error }),
      );
    }, passage);
    await hold.arrived;
    await page.evaluate(() => globalThis.notebooks.editExpression("2x = 5"));
    hold.release();
    const outcome = await page.evaluate(() => globalThis.proposal);
    expect(outcome.error?.message).toBe(CHANGED);
    await page.getByRole("alert").getByText(CHANGED).waitFor();
    // The passages were never sent, and the newer typing is what is saved.
    await page.evaluate(() => globalThis.notebooks.flushPending());
    expect(hold.seen).not.toContain("prepare_page_draft");
    expect(await page.evaluate(() => globalThis.notebooks.view().draftExpression)).toBe("2x = 5");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps typing that arrives while the proposal is saved, and keeps the proposal among the drafts", async () => {
    const { context, page, errors, notebookId, passage } = await openDrafts();
    const hold = await holdNext(page, "prepare_page_draft");
    await page.evaluate((chosen) => {
      globalThis.proposal = globalThis.notebooks.preparePageDraft([chosen]).then(
        (answer) => ({ answer }),
        (error) => ({ error }),
      );
    }, passage);
    await hold.arrived;
    await page.evaluate(() => globalThis.notebooks.editExpression("x + 2 = 3"));
    hold.release();
    const outcome = await page.evaluate(() => globalThis.proposal);
    expect(outcome.error).toBeUndefined();
    expect(outcome.answer.notice).toBe(KEPT);
    await page.getByRole("status").getByText(KEPT).waitFor();
    expect(await page.evaluate(() => globalThis.notebooks.expressionDraft().text)).toBe("x + 2 = 3");
    await page.evaluate(() => globalThis.notebooks.flushPending());
    expect(await page.evaluate(() => globalThis.notebooks.view().draftExpression)).toBe("x + 2 = 3");
    const listed = await page.evaluate((id) => globalThis.notebooks.read("list_draft_versions", { notebookId: id }), notebookId);
    const texts = listed.versions.map((version) => version.text);
    expect(texts[0]).toBe("x + 2 = 3");
    expect(texts).toContain(READING);
    expect(errors).toEqual([]);
    await context.close();
  });
});
