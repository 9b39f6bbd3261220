// A data investigation end to end: the built page in Debian's Chromium
// against the real service hosted by the loopback test bridge. A learner
// imports a table of 1.3 MB in 64 KiB pieces, pauses, reloads and resumes
// the same upload, reviews a column as categorical and accepts the table,
// corrects a cell and reads its origin, moves between cells with the arrow
// keys, filters the rows, appends a pasted table, adds a row, shows a
// summary with its box plot and a histogram of typed edges, prepares an
// empirical model and compares the table with it, then with a model taken
// under a condition of its events, the same comparison and the quality check
// asked of a second class too; light and dark, wide and
// narrow, with nothing blank, cut off or missing a word. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { layoutFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { wordFaults } from "./support/word-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let browser;
const bridges = [];
const folders = [];

const ROWS = 3000;
// One pupil a line: a name, a height between 140 and 179, a colour, and a
// note that makes the table large enough to need many pieces.
function census() {
  const lines = ["name,height,colour,note"];
  for (let i = 0; i < ROWS; i += 1) lines.push(`P${i},${140 + ((i * 7) % 40)},${i % 3 ? "r" : "b"},${"n".repeat(420)}`);
  return Buffer.from(`${lines.join("\n")}\n`, "utf8");
}
const FILE = { name: "census.csv", mimeType: "text/csv", buffer: census() };
// A window of the table is read from all 1.3 MB of it, and a correction
// waits for the new version, its window and the cell's origin in turn: on
// two busy processors under the sanitizers a window took up to 12 s to come
// and a correction 19 s, beyond a poll's usual limit.
const WINDOW = { timeout: limit(60_000) };

const draftOf = (page) =>
  page.evaluate(() => {
    const key = Object.keys(localStorage).find((k) => k.startsWith("lumaro-topic-view:") && k.endsWith(":data"));
    return key ? JSON.parse(localStorage.getItem(key))?.reviewDraft?.form ?? null : null;
  });

// In the compact layout the workspace keeps its own scroll inside the
// scrolling centre, as every topic workspace does there.
async function expectDrawn(page, where, { nestedScroll = false } = {}) {
  const words = (await page.evaluate(() => (document.querySelector("[role=dialog]") || document.querySelector(".tp-workspace"))?.innerText ?? "")).trim();
  expect(words.length, `${where} is blank`).toBeGreaterThan(40);
  await bridgeSetup.settled(page, 300);
  let faults = await page.evaluate(layoutFaults);
  if (nestedScroll) faults = faults.filter((fault) => !fault.includes(" scrolls inside "));
  expect.soft(faults, `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page, { learnerTexts: ["x + 1 = 3"] }), `words at ${where}`).toEqual([]);
  await page.screenshot({ path: path.join(ARTIFACTS, `data-${where}.png`) });
}

// A notebook begun under `locale` in `colorScheme`, with one item so that its
// Add menu exists.
async function begin(locale, colorScheme) {
  const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dataDir);
  const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", locale]);
  bridges.push(bridge);
  const context = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale, colorScheme });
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
  return { dataDir, bridge, context, page, errors };
}

async function openData(page) {
  await page.getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: "Data" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByRole("heading", { name: "Bring observations into view" }).waitFor();
  return dialog;
}

const lensTab = (page, name) => page.locator(".tp-workspace [role=tablist]").getByRole("tab", { name, exact: true });

describe.skipIf(!present)("a data investigation against the real service", { timeout: limit(240_000) }, () => {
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

  it("reads a Portuguese table in a Portuguese notebook: semicolons between cells, decimal commas in numbers, and says so", async () => {
    const { context, page, errors } = await begin("pt-BR", "dark");

    const dialog = await openData(page);
    const table = Buffer.from("nome;altura;idade\nAna;1,62;14\nRui;1,7;15\nEva;1,55;14\n", "utf8");
    await dialog.locator("input[type=file]").setInputFiles({ name: "alturas.csv", mimeType: "text/csv", buffer: table });
    await dialog.getByText("Original saved. Review its columns.").waitFor();
    expect(await dialog.getByLabel("Delimiter").locator("option:checked").innerText()).toBe("Semicolon");
    await dialog.getByLabel("One row represents").fill("one pupil");
    await dialog.getByRole("button", { name: "Review table" }).click();
    await dialog.getByRole("heading", { name: "Review the data meaning" }).waitFor();
    await expect.poll(() => dialog.getByTestId("data-read-as").innerText()).toBe("Read with a semicolon between cells and a decimal comma in numbers.");
    const height = dialog.locator(".dt-columns li", { hasText: "altura" });
    await height.getByRole("button", { name: "Review column" }).click();
    expect(await height.getByLabel("Column type").inputValue()).toBe("numeric");
    expect(await height.getByLabel("Decimal mark").locator("option:checked").innerText()).toBe("Comma");
    await expectDrawn(page, "review-portuguese-compact-dark");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("starts a table pasted in a Portuguese notebook with semicolons between cells, and says once, at its field, that what one row represents is missing", async () => {
    const { context, page, errors } = await begin("pt-BR", "light");

    const dialog = await openData(page);
    const delimiter = () => dialog.getByLabel("Delimiter").locator("option:checked").innerText();
    await dialog.getByLabel("Paste or write a table", { exact: true }).check();
    // Before the table is whole, a comma is a number's mark here.
    expect(await delimiter()).toBe("Semicolon");
    const field = dialog.locator("textarea.dt-paste");
    await field.focus();
    await page.keyboard.type("nome;altura\nAna;1,62\nRui");
    expect(await delimiter()).toBe("Semicolon");
    await page.keyboard.type(";1,7\n");
    expect(await delimiter()).toBe("Semicolon");

    // The unit's example reads as one, not as a filled field.
    const unit = dialog.getByLabel("One row represents");
    expect(await unit.inputValue()).toBe("");
    expect(await unit.getAttribute("placeholder")).toBe("for example, one pupil");
    await dialog.getByRole("button", { name: "Review table" }).click();
    await dialog.getByRole("heading", { name: "Review the data meaning" }).waitFor();
    await expect.poll(() => dialog.getByTestId("data-read-as").innerText()).toBe("Read with a semicolon between cells and a decimal comma in numbers.");
    await dialog.getByLabel("I confirm what each observation and column represent, including missing or unresolved entries.").check();
    await dialog.getByRole("button", { name: "Use this data" }).click();
    const missing = page.getByText("State what one row represents.");
    await missing.waitFor();
    await bridgeSetup.settled(page);
    expect(await missing.count(), "said once").toBe(1);
    expect(await dialog.locator("label", { hasText: "One row represents" }).getByRole("alert").innerText()).toBe("State what one row represents.");
    await expect.poll(() => unit.evaluate((element) => element === document.activeElement)).toBe(true);
    await expectDrawn(page, "review-unit-missing");
    await unit.fill("um aluno");
    expect(await missing.count()).toBe(0);
    await dialog.getByRole("button", { name: "Use this data" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("imports a table across a reload, accepts it, corrects a cell, shows a summary and a histogram and compares the table with an empirical model", async () => {
    const { bridge, context, page, errors } = await begin("en-US", "light");

    // The upload is paused part way; its received pieces stay with the draft.
    let dialog = await openData(page);
    await expectDrawn(page, "review-empty-wide-light");
    await dialog.locator("input[type=file]").setInputFiles(FILE);
    await dialog.getByText(new RegExp(`^[0-9,]+ / ${FILE.buffer.length.toLocaleString("en-US")} bytes$`)).waitFor();
    await dialog.getByRole("button", { name: "Pause upload" }).click();
    await dialog.getByText("Upload paused. The received bytes are saved; choose the same file to resume.").waitFor();
    await bridgeSetup.settled(page);
    const paused = await draftOf(page);
    expect(paused.file).toMatchObject({ fileName: "census.csv", byteLength: FILE.buffer.length, finished: false });

    // After a reload, choosing the same file resumes that import.
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.locator(".nb-item-bar select").waitFor();
    dialog = await openData(page);
    await dialog.getByText("Unfinished upload: census.csv").waitFor();
    await dialog.locator("input[type=file]").setInputFiles(FILE);
    await dialog.getByText("Original saved. Review its columns.").waitFor();
    await expect.poll(async () => (await draftOf(page))?.file).toMatchObject({ importId: paused.file.importId, finished: true });

    // Reviewed: the colour becomes categorical, which asks for a new review.
    await dialog.getByLabel("Data investigation name").fill("Class heights");
    await dialog.getByLabel("One row represents").fill("one pupil");
    await dialog.getByRole("button", { name: "Review table" }).click();
    await dialog.getByRole("heading", { name: "Review the data meaning" }).waitFor();
    await dialog.getByText(`${ROWS.toLocaleString("en-US")} observations · preview of 8`).waitFor();
    const colour = dialog.locator(".dt-columns li", { hasText: "colour" });
    await colour.getByRole("button", { name: "Review column" }).click();
    await colour.getByLabel("Column type").selectOption("categorical");
    await colour.getByLabel("Category levels (one per line)").fill("r=Red\nb=Blue");
    await dialog.getByText("Review the updated column meanings to refresh this preview.").waitFor();
    await dialog.getByRole("button", { name: "Review table" }).click();
    await dialog.getByLabel("I confirm what each observation and column represent, including missing or unresolved entries.").check();
    await expectDrawn(page, "review-wide-light");
    await dialog.getByRole("button", { name: "Use this data" }).click();
    await dialog.waitFor({ state: "detached" });

    // The table window; a cell corrected, and its origin read back.
    await page.getByRole("tablist", { name: "Data views" }).waitFor();
    // The window holds up to 200 rows, fewer where its rows are long.
    await expect.poll(() => page.getByTestId("rows-shown").innerText(), WINDOW).toMatch(new RegExp(`^1–[0-9]+ of ${ROWS.toLocaleString("en-US")} filtered observations$`));
    const table = page.getByTestId("data-table");
    await table.locator("[data-cell='0:1']").click();
    await page.getByText("Selected cell · height").waitFor();
    await expect.poll(() => page.getByTestId("cell-origin").innerText()).toBe("Original record 2, field 2");
    await page.getByLabel("Correct cell value").fill("151.5");
    await page.getByRole("button", { name: "Apply correction" }).click();
    await expect.poll(() => page.getByTestId("cell-origin").innerText(), WINDOW).toBe("Corrected in this notebook");
    await expect.poll(() => table.locator("[data-cell='0:1']").innerText(), WINDOW).toBe("151.5");
    // The arrow keys move the selected cell.
    await table.locator("[data-cell='0:1']").focus();
    await page.keyboard.press("ArrowRight");
    await page.getByText("Selected cell · colour").waitFor();
    // A filter keeps the pupils of at least 170: a quarter of them.
    await page.locator(".dt-screen").getByRole("button", { name: "Filter", exact: true }).click();
    const filter = page.getByRole("region", { name: "Filter" });
    await filter.getByRole("button", { name: "Add condition" }).click();
    await filter.getByLabel("Column", { exact: true }).selectOption({ label: "height" });
    await filter.getByLabel("Comparison", { exact: true }).selectOption("ge");
    await filter.getByLabel("Value", { exact: true }).fill("170");
    await filter.getByRole("button", { name: "Apply filter" }).click();
    await expect.poll(() => page.getByTestId("rows-shown").innerText(), WINDOW).toMatch(/ of 750 filtered observations$/);
    await expectDrawn(page, "table-wide-light");
    await filter.getByRole("button", { name: "All observations" }).click();
    await expect.poll(() => page.getByTestId("rows-shown").innerText(), WINDOW).toMatch(/ of 3,000 filtered observations$/);

    // Observations appended from a pasted table, its fields matched by name
    // (given in another order).
    await page.getByRole("button", { name: "Append observations" }).click();
    dialog = page.getByRole("dialog");
    await dialog.getByLabel("Paste or write a table", { exact: true }).check();
    await dialog.locator("textarea.dt-paste").fill("note,colour,height,name\nlate,b,165,Q1\n");
    await dialog.getByRole("button", { name: "Review table" }).click();
    await dialog.getByRole("group", { name: "Match incoming fields" }).waitFor();
    expect(await dialog.getByLabel("Source column for height").inputValue()).toBe("2");
    await dialog.getByLabel("I confirm what each observation and column represent, including missing or unresolved entries.").check();
    await dialog.getByRole("button", { name: "Append these observations" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => page.getByTestId("rows-shown").innerText(), WINDOW).toMatch(/ of 3,001 filtered observations$/);
    // And one observation added by hand.
    await page.getByRole("button", { name: "Add observation" }).click();
    const added = page.getByRole("region", { name: "Add an observation" });
    await added.getByLabel("name", { exact: true }).fill("Q2");
    await added.getByLabel("height", { exact: true }).fill("158");
    await added.getByLabel("colour", { exact: true }).fill("r");
    await added.getByRole("button", { name: "Add this observation" }).click();
    await expect.poll(() => page.getByTestId("rows-shown").innerText(), WINDOW).toMatch(/ of 3,002 filtered observations$/);

    // A summary with its box plot, then a histogram of four typed edges.
    await lensTab(page, "Distribution").click();
    await page.getByLabel("Column", { exact: true }).selectOption({ label: "height" });
    await page.getByRole("button", { name: "Calculate" }).click();
    const summary = page.getByTestId("data-summary");
    await summary.getByText("Mean").waitFor();
    expect(await page.locator(".dt-box rect").count()).toBe(1);
    await page.getByLabel("Analysis").selectOption("histogram");
    await page.getByLabel(/^Histogram edges/).fill("140;150,160 180");
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => page.locator(".dt-histogram rect").count()).toBe(3);
    await expectDrawn(page, "histogram-wide-light");

    // The histogram kept in Working, shown there at its captured observations.
    await page.getByRole("button", { name: "Keep in Working" }).click();
    await expect.poll(() => lensTab(page, "Working").getAttribute("aria-selected")).toBe("true");
    const kept = page.locator(".tp-kept > li");
    await expect.poll(() => kept.count()).toBe(1);
    await kept.getByText("Retained analysis").waitFor();
    expect(await kept.locator(".dt-histogram rect").count()).toBe(3);
    await expectDrawn(page, "working-wide-light");
    await lensTab(page, "Distribution").click();
    await page.getByLabel("Analysis").selectOption("histogram");
    await page.getByLabel(/^Histogram edges/).fill("140;150,160 180");
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => page.locator(".dt-histogram rect").count()).toBe(3);

    // An empirical model of the colours opens the probability review.
    await page.getByLabel("Column", { exact: true }).selectOption({ label: "colour" });
    await page.getByRole("button", { name: "Make an empirical model" }).click();
    const review = page.getByRole("dialog");
    await review.waitFor();
    await review.getByText("A model made from the observed frequencies of a data column. The observations remain recorded.").waitFor();
    expect(await page.locator(".tp-screen [role=alert]").count()).toBe(0);
    // The review checks the model against the data it came from.
    await review.getByRole("button", { name: "Review the meaning" }).click();
    await expect.poll(() => review.getByTestId("law-status").innerText()).toBe("Law checked. Normalization: 1.");
    await review.getByLabel(/I confirm the experiment/).check();
    await review.getByRole("button", { name: "Use this probability model" }).click();
    await review.waitFor({ state: "detached" });

    // The kept table compared with that model: its colours are exactly the
    // model's, so every count differs from the expected one by 0.
    const chooser = page.locator(".nb-item-bar select");
    // The table chosen, and shown once the chooser holds it.
    const chooseHeights = async () => {
      const value = await chooser.locator("option", { hasText: "Class heights" }).first().getAttribute("value");
      await chooser.selectOption(value);
      await expect.poll(() => chooser.inputValue()).toBe(value);
    };
    await chooseHeights();
    await page.getByRole("tablist", { name: "Data views" }).waitFor();
    await lensTab(page, "Model").click();
    await page.getByLabel("Column", { exact: true }).selectOption({ label: "colour" });
    await page.getByLabel("Probability model for data").selectOption({ index: 1 });
    expect(await page.getByLabel("Map category Red").locator("option:checked").innerText()).toBe("Red");
    // Nothing is sent before the learner confirms what the model describes.
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.locator(".dt-screen [role=alert]").getByText(/^Confirm that this model quantity/).waitFor();
    await page.getByLabel("This model quantity, condition and units describe the selected observations.").check();
    await page.getByRole("button", { name: "Calculate" }).click();
    const compared = page.getByTestId("model-comparison");
    await compared.getByText("The model was estimated from these same observations, so they match it by construction.").waitFor();
    expect(await compared.getByTestId("count-difference").allInnerTexts()).toEqual(["0", "0"]);
    expect(await page.locator(".dt-screen [role=alert]").count()).toBe(0);
    await expectDrawn(page, "model-wide-light");

    // A model of its own events, and a second class whose colours are the
    // same categories under other identities, both kept through the service.
    const listed = await bridgeSetup.invoke(bridge.address, "list_notebooks", {});
    const [{ id: notebookId }] = Array.isArray(listed) ? listed : listed.notebooks;
    const envelope = async (payload) => {
      const now = await bridgeSetup.invoke(bridge.address, "open_notebook", { notebookId });
      return { commandId: crypto.randomUUID(), notebookId, expectedRevision: now.notebook.revision, payload: { baseDocumentId: now.mathDocument.document.id, ...payload } };
    };
    const atom = (id) => ({ id, kind: "atom" });
    await bridgeSetup.invoke(bridge.address, "accept_probability", await envelope({
      specification: {
        kind: "probabilityInvestigation",
        name: "One colour drawn",
        experiment: "One pupil's colour",
        parameters: [],
        space: { kind: "atoms", outcomes: [{ id: "red", label: "Red" }, { id: "blue", label: "Blue" }] },
        law: { kind: "uniform" },
        events: [{ id: "R", name: "Red drawn", expression: { kind: "outcomes", keys: [atom("red")] } }],
        variables: [],
      },
      bindings: [],
      text: "One colour drawn",
      mappingConfirmed: true,
      distinctLabelsConfirmed: true,
    }));
    const level = (id, label) => ({ id, label });
    const plain = { trimWhitespace: false, decimalMark: ".", missingTokens: [], categoryTokenMap: {}, booleanTokenMap: { false: false, true: true } };
    await bridgeSetup.invoke(bridge.address, "accept_data", await envelope({
      specification: {
        kind: "dataInvestigation",
        name: "Second class",
        question: "Which colours?",
        observationUnit: "one pupil",
        collectionDescription: "Asked in class",
        originKind: "observed",
        columns: [
          { id: "who", name: "name", kind: "text", unitLabel: "", categoryLevels: [], interpretation: plain },
          { id: "hue", name: "colour", kind: "categorical", unitLabel: "", categoryLevels: [level("blue", "Blue"), level("red", "Red")], interpretation: plain },
        ],
      },
      text: "name,colour\nA,red\nB,red\nC,blue\n",
      mappingConfirmed: true,
    }));
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await chooseHeights();
    await lensTab(page, "Model").click();

    // The colours compared with that model given its event "Red drawn": all
    // its probability is on red, so every blue observation is a difference.
    await page.getByLabel("Column", { exact: true }).selectOption({ label: "colour" });
    await page.getByLabel("Probability model for data").selectOption({ label: "One colour drawn" });
    await page.getByRole("group", { name: "Condition" }).getByLabel("Given", { exact: true }).selectOption({ label: "Red drawn" });
    await page.getByLabel("This model quantity, condition and units describe the selected observations.").check();
    const asked = page.waitForRequest((request) => request.url().endsWith("/invoke") && (request.postData() || "").includes('"data_model_comparison"'));
    await page.getByRole("button", { name: "Calculate" }).click();
    expect(JSON.parse((await asked).postData()).payload.args.model).toMatchObject({ given: "R", kind: "outcomes", categoryMapping: { r: atom("red"), b: atom("blue") } });
    const conditioned = page.getByTestId("model-comparison").first();
    await conditioned.getByText("Model given Red drawn").waitFor();
    const rowOf = (label) => conditioned.locator("tbody tr", { hasText: label });
    expect(await rowOf("Red").locator("td").nth(3).innerText()).toBe("1");
    expect(await rowOf("Blue").locator("td").nth(3).innerText()).toBe("0");
    expect(Number((await rowOf("Blue").getByTestId("count-difference").innerText()).replace(/,/g, ""))).toBeGreaterThan(1000);

    // The same comparison asked of the second class, its colours matched by
    // their names: two red and one blue, against three expected red.
    await page.getByTestId("data-compared").getByLabel("Compare with another investigation").selectOption({ label: "Second class" });
    const other = page.getByTestId("data-compared").getByTestId("model-comparison");
    await other.getByText("Model given Red drawn").waitFor();
    expect(await other.locator("tbody tr", { hasText: "Red" }).locator("td").nth(4).innerText()).toBe("3");
    expect(await other.locator("tbody tr", { hasText: "Blue" }).getByTestId("count-difference").innerText()).toBe("1");
    expect(await page.locator(".dt-screen [role=alert]").count()).toBe(0);
    await expectDrawn(page, "model-given-wide-light");

    // The quality check asked of the second class beside this one's.
    await lensTab(page, "Data").click();
    await page.getByRole("button", { name: "Refresh and check quality" }).click();
    const quality = page.getByTestId("data-compared");
    await quality.getByText("The same analysis of Second class").waitFor();
    expect(await quality.locator("[role=alert]").count()).toBe(0);
    await lensTab(page, "Distribution").click();
    await page.getByLabel("Column", { exact: true }).selectOption({ label: "height" });
    await page.getByLabel("Analysis").selectOption("histogram");
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => page.locator(".dt-histogram rect").count()).toBe(3);

    // Dark, and a narrow window.
    await page.getByRole("button", { name: "Use dark mode" }).click();
    await page.locator("html.dark, html[data-color-mode=dark], html[data-mode=dark]").or(page.getByRole("button", { name: "Use light mode" })).first().waitFor();
    await expectDrawn(page, "histogram-wide-dark");
    const narrow = async () => {
      await page.setViewportSize({ width: 420, height: 640 });
      const explore = page.getByRole("toolbar", { name: "Notebook areas" }).getByRole("button", { name: "Explore" });
      if (await explore.isVisible()) await explore.click();
    };
    await narrow();
    await expectDrawn(page, "histogram-narrow-dark", { nestedScroll: true });
    await page.setViewportSize({ width: 1280, height: 832 });
    await page.getByRole("button", { name: "Use light mode" }).click();
    await page.getByRole("button", { name: "Use dark mode" }).waitFor();
    await narrow();
    await expectDrawn(page, "histogram-narrow-light", { nestedScroll: true });
    await lensTab(page, "Data").click();
    await page.getByTestId("data-table").scrollIntoViewIfNeeded();
    await expectDrawn(page, "table-narrow-light", { nestedScroll: true });

    expect(errors).toEqual([]);
    await context.close();
  }, limit(480_000));
});
