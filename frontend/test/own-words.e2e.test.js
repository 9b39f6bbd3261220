// The program's own vocabulary kept off the screen, end to end: the built
// page in Debian's Chromium against the real service hosted by the loopback
// test bridge, at 1280×832. Each case walks a new learner's road to a text
// that once showed the program's own words (a notation's name, a result's
// field path, a step's relation name), a value that is not there (the
// parameter of a polynomial without one), a count that did not agree with its
// verb, or a bare letter that read as a word; and reads what the screen says
// there instead. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { openCorrector } from "./support/corrector-checks.js";
import { wordFaults } from "./support/word-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;
const SIZE = { width: 1280, height: 832 };

let outDir;
let browser;
const bridges = [];
const folders = [];

async function startBridge(args) {
  const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dataDir);
  const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, ...args]);
  bridges.push(bridge);
  return bridge.address;
}

// Words no learner should read: the notation's and the relations' own names,
// a result field's path.
const INTERNAL = [/polynomial-v1/i, /dataAnalysis/, /\bcomputes\b/, /\/mean\b/];

// Each road answers the text it reached (the part of the screen the case is
// about), the texts that must be there and those that must not.
const ROADS = {
  // A definition with a letter the notation does not read.
  async definitionSymbol(page) {
    await page.locator("#nb-expression").fill("p(x) = 2y + 1");
    const said = page.getByText(/Unsupported symbol ‘y’/).first();
    await said.waitFor();
    return { shown: await said.innerText(), present: ["Write the expression with x, c, numbers"], absent: [] };
  },

  // A polynomial without c: its history entry and what lies under its notation.
  async polynomialWithoutC(page) {
    await page.locator("#nb-expression").fill("p(x) = x^2 - 1");
    await page.getByRole("button", { name: "Use expression" }).and(page.locator(":enabled")).click();
    await page.getByText("Accepted a definition").waitFor();
    const entry = page.locator(".nb-history-entry").first();
    await entry.waitFor();
    const history = await entry.innerText();
    await page.getByRole("button", { name: "Under the notation", exact: true }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("WHAT THIS NOTATION READS").waitFor();
    const notation = await dialog.innerText();
    return { shown: `${history}\n${notation}`, present: ["Real numbers", "WHAT THIS NOTATION READS"], absent: [/c = /.source] };
  },

  // A logic argument: no polynomial notation offered beside it, and its
  // truth table counts in agreement with its verbs.
  async logicArgument(page) {
    await page.locator("#nb-expression").fill("P -> Q\nP\nQ");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("tab", { name: "Logic", exact: true }).click();
    await page.getByRole("button", { name: "Review logic" }).click();
    await page.getByRole("button", { name: "Use argument" }).click();
    await page.locator(".lg-workspace").waitFor();
    await page.getByRole("tablist", { name: "Logic views" }).getByRole("tab", { name: "Truth table", exact: true }).click();
    await page.getByRole("button", { name: "Build truth table" }).click();
    const counts = page.getByText(/^4 assignments · /);
    await counts.waitFor();
    const offered = await page.getByRole("button", { name: "Under the notation", exact: true }).count();
    return { shown: `${await counts.innerText()}${offered ? "\nUnder the notation" : ""}`, present: ["4 assignments · 1 satisfies the premises"], absent: ["Under the notation"] };
  },

  // A data analysis beside an equation: the claim names its quantity in
  // words, and the analysis kept in the data's working stays out of the
  // equation's.
  async dataBesideEquation(page) {
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    const items = page.locator(".nb-item-bar select");
    await items.waitFor();
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("menuitem", { name: "Data" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("heading", { name: "Bring observations into view" }).waitFor();
    await dialog.locator("input[type=file]").setInputFiles({ name: "heights.csv", mimeType: "text/csv", buffer: Buffer.from("name,height\nAna,162\nRui,170\nEva,155\n") });
    await dialog.getByText("Original saved. Review its columns.").waitFor();
    await dialog.getByLabel("One row represents").fill("one pupil");
    await dialog.getByRole("button", { name: "Review table" }).click();
    await dialog.getByRole("heading", { name: "Review the data meaning" }).waitFor();
    await dialog.getByLabel("I confirm what each observation and column represent, including missing or unresolved entries.").check();
    await dialog.getByRole("button", { name: "Use this data" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".tp-workspace [role=tablist]").getByRole("tab", { name: "Distribution", exact: true }).click();
    await page.getByLabel("Column", { exact: true }).selectOption({ label: "height" });
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByTestId("data-summary").getByText("Mean").waitFor();
    // The mean of 162, 170 and 155, claimed exactly.
    const claim = page.getByRole("region", { name: "Check an exact claim" });
    await claim.getByLabel("Proposed exact value").fill("487/3");
    await claim.getByRole("button", { name: "Check equality" }).click();
    await claim.getByText("Established").waitFor();
    const field = claim.getByLabel("Result field");
    const chosen = await field.evaluate((node) => (node.tagName === "SELECT" ? node.selectedOptions[0]?.textContent : node.value));
    const claimText = `${await claim.innerText()}\nResult field: ${chosen}`;
    await page.getByRole("button", { name: "Keep in Working" }).click();
    await page.locator(".tp-kept > li").first().waitFor();
    await bridgeSetup.settled(page);
    // The stage shows the equation once the service has taken the new
    // selection; until then the data's own views, with a Working tab of
    // their own, are still there. The equation's tabs follow its notation.
    await items.selectOption({ label: "x + 1 = 3" });
    await page.locator(".nb-item-notation + [role=tablist]").getByRole("tab", { name: "Working", exact: true }).click();
    const record = page.locator(".nb-working-steps").locator("..");
    await record.getByText(/saved attempts?$/).waitFor();
    await bridgeSetup.settled(page);
    const working = await record.innerText();
    return { shown: `${claimText}\n${working}`, present: ["Result field: Mean", "0 saved attempts"], absent: ["Check unavailable"] };
  },
};

// The corrector's page with a line that skips four small steps.
async function chainOfSteps(browserPage, address, locale) {
  const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);
  const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Passos", notation: "pt" });
  const notebookId = made.notebook.id;
  const opened = await call("open_notebook", { notebookId });
  await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 11", "x = 4"] } });
  await browserPage.evaluate((id) => history.pushState({ route: { screen: "step", notebookId: id, exercise: 0, line: 1, depth: 1 } }, ""), notebookId);
  await browserPage.reload();
  const links = browserPage.locator(".cx-chain-link");
  await expect.poll(() => links.count()).toBe(4);
  const names = await browserPage.locator(".cx-chain-letter").allInnerTexts();
  const step = locale === "en" ? "Step" : "Passo";
  return { shown: names.join("\n"), present: ["a", "b", "c", "d"].map((letter) => `${step} ${letter}:`), absent: [/^[a-d]$/m.source] };
}

function expectWords({ shown, present: wanted, absent }) {
  for (const text of wanted) expect(shown).toContain(text);
  for (const pattern of [...absent.map((text) => new RegExp(text, "m")), ...INTERNAL]) expect(shown).not.toMatch(pattern);
}

describe.skipIf(!present)("the learner's words where the program's own stood", { timeout: limit(240_000) }, () => {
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
    ["a definition with a letter outside the notation", "definitionSymbol"],
    ["a polynomial without c, in its history and under its notation", "polynomialWithoutC"],
    ["a logic argument and its truth table", "logicArgument"],
    ["a data analysis beside an equation, claimed and kept", "dataBesideEquation"],
  ])("says %s in the learner's words", async (what, road) => {
    const address = await startBridge(["--languages", "en-US"]);
    const { context, page, errors } = await bridgeSetup.openNotebook(browser, address, SIZE);
    const reached = await ROADS[road](page);
    expectWords(reached);
    expect.soft(await wordFaults(page, { learnerTexts: ["x + 1 = 3", "P -> Q", "p(x) = 2y + 1", "p(x) = x^2 - 1"] }), `words at ${road}`).toEqual([]);
    await page.screenshot({ path: path.join(ARTIFACTS, `own-words-${road}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each([["pt-BR"], ["en"]])("names the small steps of a line as steps, not bare letters, in %s", async (locale) => {
    const address = await startBridge(["--languages", "pt-BR", "--interface", "corrector"]);
    const { context, page, errors } = await openCorrector(browser, address, { ...SIZE, locale });
    await page.getByRole("heading", { name: locale === "en" ? "Today" : "Hoje" }).waitFor();
    expectWords(await chainOfSteps(page, address, locale));
    await page.screenshot({ path: path.join(ARTIFACTS, `own-words-steps-${locale}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });
});
