// Every Add of the notebook's panels hands the keys to what it added: after
// "Add input" (numbers), "Add parameter" (sequence, counting, probability),
// "Add object" and "Add pool" (counting), "Add outcome", "Add event" and "Add
// variable" (probability), "Add piece" (function), "Add object"
// (construction: the form for the next object), "Add observation" and "Add
// condition" (data), the focus stands in the first field of the new thing
// and the next key is written there. The built page in Chromium against the real service hosted by the
// loopback test bridge.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let browser;
let bridge;
let dataDir;

const plain = { trimWhitespace: false, decimalMark: ".", missingTokens: [], categoryTokenMap: {}, booleanTokenMap: { false: false, true: true } };
const HEIGHTS = {
  kind: "dataInvestigation",
  name: "Heights",
  question: "How tall?",
  observationUnit: "one pupil",
  collectionDescription: "Measured in class",
  originKind: "observed",
  columns: [
    { id: "name", name: "Name", kind: "text", unitLabel: "", categoryLevels: [], interpretation: plain },
    { id: "height", name: "Height", kind: "numeric", unitLabel: "cm", categoryLevels: [], interpretation: plain },
  ],
};

describe.skipIf(!present)("the focus after an Add", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("puts the focus in the first field of each thing added, on every panel", async () => {
    const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await page.locator(".nb-item-bar select").waitFor();

    const missed = [];
    // After `button` is clicked, the focus stands in `field` (a locator, or
    // a function of the dialog answering one) and a key typed goes into it.
    const expectFocusAfter = async (where, button, field) => {
      await button.click();
      const target = typeof field === "function" ? field() : field;
      await target.waitFor();
      const inside = async () => target.evaluate((element) => element === document.activeElement).catch(() => false);
      await expect.poll(inside, { timeout: limit(5_000) }).toBe(true).catch(() => {});
      if (!(await inside())) {
        const active = await page.evaluate(() => `${document.activeElement?.tagName.toLowerCase()} “${(document.activeElement?.getAttribute("aria-label") || document.activeElement?.innerText || "").trim().slice(0, 40)}”`);
        missed.push(`${where}: the focus stays on ${active}`);
        return;
      }
      if (await target.evaluate((element) => element.matches("input, textarea"))) {
        const before = await target.inputValue();
        await page.keyboard.type("k");
        expect.soft(await target.inputValue(), `${where}: the key typed`).toBe(`${before}k`);
      }
    };
    const addTopic = async (topic) => {
      await page.getByRole("button", { name: "Add", exact: true }).click();
      await page.getByRole("menuitem", { name: topic }).click();
      const dialog = page.getByRole("dialog");
      await dialog.waitFor();
      return dialog;
    };
    const close = async (dialog) => {
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
    };
    const button = (dialog, name) => dialog.getByRole("button", { name, exact: true });
    const label = (dialog, name) => dialog.getByLabel(name, { exact: true });

    // Numbers: a named input.
    let dialog = await addTopic("Numbers");
    await button(dialog, "Edit named inputs").click();
    let rows = await dialog.locator(".tp-input-row").count();
    await expectFocusAfter("numbers › Add input", button(dialog, "Add input"), label(dialog, `Input name ${rows + 1}`));
    await close(dialog);

    // Sequence: a parameter.
    dialog = await addTopic("Sequence");
    rows = await dialog.locator(".tp-input-row").count();
    await expectFocusAfter("sequence › Add parameter", button(dialog, "Add parameter"), label(dialog, `Parameter name ${rows + 1}`));
    await close(dialog);

    // Counting: an object, a parameter, a stage's pool.
    dialog = await addTopic("Counting");
    await dialog.getByText("1 pool · 0 parameters").waitFor();
    await expectFocusAfter("counting › Add object", button(dialog, "Add object"), label(dialog, "Object 5"));
    await expectFocusAfter("counting › Add parameter", button(dialog, "Add parameter"), dialog.locator(".tp-rows .tp-input-row input.tp-name").last());
    await button(dialog, "Independent stages").click();
    rows = await dialog.locator(".tp-pool").count();
    await expectFocusAfter("counting › Add pool", button(dialog, "Add pool"), () => dialog.locator(".tp-pool").nth(rows).locator("input").first());
    await close(dialog);

    // Probability: an outcome, a parameter, an event and a variable.
    dialog = await addTopic("Probability");
    rows = await dialog.locator(".tp-members li").count();
    await expectFocusAfter("probability › Add outcome", button(dialog, "Add outcome"), label(dialog, `Outcome ${rows + 1}`));
    await expectFocusAfter("probability › Add parameter", button(dialog, "Add parameter"), label(dialog, "Parameter name 1"));
    rows = await dialog.getByLabel(/^Event name \d+$/).count();
    await expectFocusAfter("probability › Add event", button(dialog, "Add event"), label(dialog, `Event name ${rows + 1}`));
    rows = await dialog.getByLabel(/^Variable name \d+$/).count();
    await expectFocusAfter("probability › Add variable", button(dialog, "Add variable"), label(dialog, `Variable name ${rows + 1}`));
    await close(dialog);

    // Function: a piece of a piecewise definition.
    dialog = await addTopic("Function");
    await dialog.getByRole("radio", { name: "Interval pieces" }).check();
    rows = await dialog.getByLabel(/^Interval of piece \d+$/).count();
    await expectFocusAfter("function › Add piece", button(dialog, "Add piece"), label(dialog, `Interval of piece ${rows + 1}`));
    await close(dialog);

    // Construction: once A is added the form stands for the next object, and
    // its label takes the keys ("B").
    dialog = await addTopic("Construction");
    await label(dialog, "Label").fill("A");
    await label(dialog, "x coordinate").fill("1");
    await label(dialog, "y coordinate").fill("2");
    await expectFocusAfter("construction › Add object", button(dialog, "Add object"), label(dialog, "Label"));
    await close(dialog);

    // Data: an observation, and a condition of the filter. The table is
    // accepted straight through the service, at the revision the page has
    // reached once it has no command on its way (a draft the closed dialog
    // still saves would otherwise change the notebook under it).
    await bridgeSetup.settled(page);
    const listed = await bridgeSetup.invoke(bridge.address, "list_notebooks", {});
    const [{ id: notebookId }] = Array.isArray(listed) ? listed : listed.notebooks;
    const now = await bridgeSetup.invoke(bridge.address, "open_notebook", { notebookId });
    await bridgeSetup.invoke(bridge.address, "accept_data", {
      commandId: crypto.randomUUID(),
      notebookId,
      expectedRevision: now.notebook.revision,
      payload: { baseDocumentId: now.mathDocument.document.id, mappingConfirmed: true, specification: HEIGHTS, text: "name,height\nAna,150.5\nBea,160\n" },
    });
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    const chooser = page.locator(".nb-item-bar select");
    await chooser.selectOption(await chooser.locator("option", { hasText: "Heights" }).first().getAttribute("value"));
    await page.getByRole("tablist", { name: "Data views" }).waitFor();
    const stage = page.locator(".tp-workspace");
    await expectFocusAfter("data › Add observation", stage.getByRole("button", { name: "Add observation", exact: true }), stage.getByRole("region", { name: "Add an observation" }).getByLabel("Name", { exact: true }));
    await stage.getByRole("button", { name: "Filter", exact: true }).first().click();
    rows = await stage.locator(".dt-condition").count();
    await expectFocusAfter("data › Add condition", stage.getByRole("button", { name: "Add condition", exact: true }), () => stage.locator(".dt-condition").nth(rows).locator("select").first());

    await page.screenshot({ path: path.join(ARTIFACTS, "added-focus.png") });
    expect(missed).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  });
});
