// What a wrong line's "See why" says, against the real service in Chromium:
// no sentence has a blank where a value goes, in English and in Portuguese
// (a triangle's side with no value of its own is the function tried), and
// the function tried has the page's own name for it ("tan" in English, "tg"
// in Portuguese).
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;

const call = (command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);

describe.skipIf(!present)("the words of See why", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it.each([
    ["en", "en", { own: /\\tan\b/, foreign: /\btg\b/ }],
    ["pt-BR", "pt", { own: /\\operatorname\{tg\}/, foreign: /\\tan\b/ }],
  ])("explains an inverted tangent with every value in place, in the page's notation (%s)", async (locale, notation, names) => {
    const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Tangent", notation });
    const notebookId = made.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    const line = notation === "en" ? "tanα=12/5" : "tgα=12/5";
    await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: [line], practice: { slip: "ratio-inverted", exercise: "P78c" } } });
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale, scheme: "light" });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 0, depth: 2 });
    const stage = page.locator(".cx-stage");
    await stage.getByText(locale === "en" ? /^I tried/ : /^Experimentei/).first().waitFor({ timeout: limit(20_000) });
    const text = (await stage.innerText()).replace(/\s+/g, " ");
    const latex = await stage.locator(".katex annotation").allTextContents();
    expect.soft(latex.length).toBeGreaterThan(0);
    // No value slot left empty: every formula of the sentences says something,
    // and no sentence runs ": on one side" / ": de um lado".
    expect.soft(await stage.locator(".katex").evaluateAll((all) => all.filter((k) => !k.textContent.trim()).length), "empty formulas").toBe(0);
    expect.soft(text).not.toMatch(/: (on one side|de um lado)/);
    // The experiment names the function as the line does.
    const experiment = page.locator(".cx-explain-experiment");
    const tried = await experiment.locator(".katex annotation").allTextContents();
    expect.soft(tried.join(" | "), "the function tried").toMatch(names.own);
    expect.soft(tried.join(" | "), "the function tried").not.toMatch(names.foreign);
    expect.soft((await experiment.innerText()).replace(/\s+/g, " "), "the experiment's words").not.toMatch(names.foreign);
    expect(errors).toEqual([]);
    await context.close();
  });
});
