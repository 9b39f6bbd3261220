// The probability investigation end to end: the built page in Debian's
// Chromium against the real service hosted by the loopback test bridge. A
// learner builds a fair die in the editor, reviews and uses it, computes an
// event with and without a condition and a distribution, keeps a model
// conditioned on an event, computes events on a multiset arrangement and on
// the numbered members of a pool (one typed by its number in a pool of n),
// runs seeded trials to the end and continues them, stops a long run of
// another model and keeps the first; each screen light and dark, at the size of a
// small computer and of a narrow window, with nothing blank, cut off or
// missing a word. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { layoutFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { wordFaults } from "./support/word-faults.js";
import { limit } from "./support/time.js";
import { probabilitySpecification } from "../src/notebook/topics/probability.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let browser;
let bridge;
const folders = [];

const LEARNER_TEXTS = ["x + 1 = 3", "A fair die", "Ana chosen", "Ana once", "Times Ana", "Word and faces", "B first", "A six", "Last ticket", "Ten tickets"];
const formulas = (locator) => locator.locator("annotation").allTextContents();
const lensTab = (page, name, options = {}) => page.locator(".tp-workspace [role=tablist]").getByRole("tab", { name, exact: true, ...options });
const chooser = (page) => page.locator(".nb-item-bar select");

// An item chosen, and shown: the chooser holds it once the notebook has kept
// the choice (until then the item before it, with views of its own, is shown).
async function choose(page, label) {
  const value = await chooser(page).locator("option", { hasText: label }).first().getAttribute("value");
  await chooser(page).selectOption(value);
  await expect.poll(() => chooser(page).inputValue()).toBe(value);
}

describe.skipIf(!present)("the probability investigation against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US"]);
  }, limit(120_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it("builds a die, computes with it, keeps a conditioned copy, runs, stops and keeps trials, in every look", { timeout: limit(240_000) }, async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale: "en-US", colorScheme: "light" });
    context.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(bridge.address);

    let look = "wide-light";
    const drawn = async (where) => {
      const words = (await page.evaluate(() => (document.querySelector("[role=dialog]") || document.querySelector(".tp-workspace"))?.innerText ?? "")).trim();
      expect(words.length, `${where} (${look}) is blank`).toBeGreaterThan(40);
      // A narrow window scrolls the workspace and the dialog inside the
      // scrolling centre, as the notebook's other compact screens do.
      let faults = await page.evaluate(layoutFaults);
      if (look.startsWith("narrow")) faults = faults.filter((fault) => !fault.includes(" scrolls inside "));
      expect.soft(faults, `layout of ${where} (${look})`).toEqual([]);
      expect.soft(await wordFaults(page, { learnerTexts: LEARNER_TEXTS }), `words of ${where} (${look})`).toEqual([]);
      await page.screenshot({ path: path.join(ARTIFACTS, `probability-${where}-${look}.png`) });
    };

    // A first item, so that the document and its Add menu exist.
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await chooser(page).waitFor();

    // A fair die: six named outcomes, two events and the number shown.
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("menuitem", { name: "Probability" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("heading", { name: "What could happen?" }).waitFor();
    await dialog.getByLabel("Probability source reading").fill("A fair die");
    await dialog.getByLabel("Name", { exact: true }).fill("Die");
    await dialog.getByLabel("What is the experiment?").fill("One roll of a fair die");
    for (let i = 0; i < 3; i += 1) await dialog.getByRole("button", { name: "Add outcome" }).click();
    for (let i = 1; i <= 6; i += 1) await dialog.getByLabel(`Outcome ${i}`, { exact: true }).fill(String(i));
    for (const [n, name, members] of [
      [1, "Even", ["2", "4", "6"]],
      [2, "Big", ["5", "6"]],
    ]) {
      await dialog.getByRole("button", { name: "Add event" }).click();
      await dialog.getByLabel(`Event name ${n}`).fill(name);
      for (const m of members) await dialog.getByLabel(`${m} belongs to ${name}`).check();
    }
    await dialog.getByRole("button", { name: "Add variable" }).click();
    await dialog.getByLabel("Variable name 1").fill("X");
    for (let i = 1; i <= 6; i += 1) await dialog.getByLabel(`Value of X at ${i}`).fill(String(i));
    await dialog.getByText("6 outcomes · 2 events · 1 variable").waitFor();
    await drawn("editor");
    // A refused review says why in the dialog and keeps what was typed.
    await dialog.getByLabel("Value of X at 6").fill("six");
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("alert").waitFor();
    expect(await dialog.getByLabel("Outcome 6", { exact: true }).inputValue()).toBe("6");
    expect(await dialog.getByLabel("Value of X at 6").inputValue()).toBe("six");
    await dialog.getByLabel("Value of X at 6").fill("6");
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("heading", { name: "Review this experiment" }).waitFor();
    expect(await dialog.getByTestId("law-status").innerText()).toBe("Law checked. Normalization: 1.");
    await expect.poll(() => dialog.getByTestId("mass-bars").locator("rect").count()).toBe(6);
    expect(await dialog.getByRole("button", { name: "Use this probability model" }).isDisabled()).toBe(true);
    await drawn("review");
    await dialog.getByLabel(/I confirm the experiment/).check();
    await dialog.getByRole("button", { name: "Use this probability model" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Probability views" }).waitFor();
    await page.getByText("6 distinct named outcomes").waitFor();
    await drawn("model");

    // The space as mass bars, exact sixths.
    await page.getByRole("button", { name: "Explore the space" }).click();
    await lensTab(page, "Space", { selected: true }).waitFor();
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => page.getByTestId("mass-bars").locator("rect").count()).toBe(6);
    expect(await page.getByTestId("mass-bars").locator("text").allTextContents()).toContain("1/6");
    await drawn("space");
    // The window kept in Working, drawn from its saved result.
    await page.getByRole("button", { name: "Keep result" }).click();
    await lensTab(page, "Working", { selected: true }).waitFor();
    await expect.poll(() => page.locator(".tp-kept [data-testid=mass-bars] rect").count()).toBe(6);

    // An event, then the same under a condition; a distribution.
    await lensTab(page, "Events").click();
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => formulas(page.getByTestId("event-probability"))).toEqual(["P(\\text{Even}) = \\frac{1}{2}"]);
    await page.getByLabel("Event", { exact: true }).selectOption({ label: "Big" });
    await page.getByLabel("Given", { exact: true }).selectOption({ label: "Even" });
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => formulas(page.getByTestId("event-probability"))).toEqual(["P(\\text{Big} \\mid \\text{Even}) = \\frac{1}{3}"]);
    await drawn("events");
    // The exact 1/3 copied into a new model, whose other probability the
    // learner supplies.
    await page.getByRole("button", { name: "Use it in a new probability model" }).click();
    await dialog.getByText("The selected exact value will be copied. Its original calculation remains recorded.").waitFor();
    await dialog.getByLabel("Value of P(Does not occur)").fill("2/3");
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await expect.poll(() => dialog.getByTestId("mass-bars").locator("text").allTextContents()).toEqual(["Occurs", "1/3", "Does not occur", "2/3"]);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    await lensTab(page, "Distribution").click();
    await page.getByRole("button", { name: "Calculate" }).click();
    // The condition chosen for the events holds here too: E(X | Even) = 4.
    await expect.poll(() => formulas(page.getByTestId("distribution"))).toEqual(["4", "\\frac{8}{3}"]);
    await page.getByRole("button", { name: "Clear condition" }).click();
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => formulas(page.getByTestId("distribution"))).toEqual(["\\frac{7}{2}", "\\frac{35}{12}"]);
    await page.getByRole("button", { name: "What these results use" }).click();
    await page.getByText("Independence compares the intersection probability with the product of the two event probabilities. Expectations and variances use complete finite sums.").waitFor();
    await drawn("distribution");
    // A value changed in the side pane makes a new version of the model.
    await page.getByLabel("Value of X at 6", { exact: true }).fill("12");
    await page.getByRole("button", { name: "Apply values" }).click();
    await expect.poll(async () => {
      await page.getByRole("button", { name: "Calculate" }).click();
      return formulas(page.getByTestId("distribution"));
    }).toEqual(["\\frac{9}{2}", "\\frac{155}{12}"]);
    await page.getByLabel("Given", { exact: true }).selectOption({ label: "Even" });

    // Proposed results checked under the same condition.
    await lensTab(page, "Model").click();
    const checked = page.getByTestId("claim-outcome");
    await page.getByLabel("Event", { exact: true }).selectOption({ label: "Big" });
    await page.getByLabel("Proposed exact value").fill("1/3");
    await page.getByRole("button", { name: "Check", exact: true }).click();
    await expect.poll(() => checked.innerText()).toBe("Established · Probability");
    await page.getByLabel("Claim", { exact: true }).selectOption("expectation");
    await page.getByLabel("Proposed exact value").fill("7/2");
    await page.getByRole("button", { name: "Check", exact: true }).click();
    await expect.poll(() => checked.innerText()).toBe("Refuted · Expectation");

    // The model conditioned on an even roll, reviewed and kept as a new item.
    await page.getByRole("button", { name: "Keep conditioned model" }).click();
    await dialog.getByText("A copy of the model you were studying. Its original remains recorded.").waitFor();
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await expect.poll(() => dialog.getByTestId("mass-bars").locator("rect").count()).toBe(3);
    await dialog.getByLabel(/I confirm the experiment/).check();
    await dialog.getByRole("button", { name: "Use this probability model" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(async () => (await chooser(page).locator("option").allTextContents()).length).toBe(3);
    await page.getByText("3 distinct named outcomes").waitFor();

    // Two selections from five people: a counting space, which can also be
    // prepared into a table of its twenty outcomes; its probability tree.
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("menuitem", { name: "Probability" }).click();
    await dialog.getByRole("button", { name: "Two selections from five people" }).click();
    await dialog.getByText("A captured Counting construction").waitFor();
    await dialog.getByRole("button", { name: "Prepare outcome table" }).click();
    await dialog.getByText("20 outcomes prepared.").waitFor();
    expect(await dialog.getByLabel("Outcome 20", { exact: true }).inputValue()).toBe("Eva, Diogo");
    await dialog.getByRole("button", { name: "Two selections from five people" }).click();
    // Named on the construction itself: Ana drawn, and how often.
    await dialog.getByRole("button", { name: "Add event" }).click();
    await dialog.getByLabel("Event name 1").fill("Ana chosen");
    await dialog.getByLabel("Member · Ana chosen").selectOption({ label: "Ana" });
    await dialog.getByRole("button", { name: "Add variable" }).click();
    await dialog.getByLabel("Variable name 1").fill("Times Ana");
    await dialog.getByLabel("Member · Times Ana").selectOption({ label: "Ana" });
    // And one named by that variable: Ana drawn exactly once.
    await dialog.getByRole("button", { name: "Add event" }).click();
    await dialog.getByLabel("Event name 2").fill("Ana once");
    await dialog.getByLabel("Event kind", { exact: true }).nth(1).selectOption("valueCompare");
    await dialog.getByLabel("Compared variable · Ana once").selectOption({ label: "Times Ana" });
    await dialog.getByLabel("Comparison · Ana once").selectOption("eq");
    await dialog.getByLabel("Compared value · Ana once").fill("1");
    await dialog.getByText("0 outcomes · 2 events · 1 variable").waitFor();
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByLabel(/I confirm the experiment/).check();
    await dialog.getByRole("button", { name: "Use this probability model" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("A captured Counting construction").waitFor();
    await lensTab(page, "Space").click();
    await page.getByLabel("Show", { exact: true }).selectOption("tree");
    await page.getByRole("button", { name: "Calculate" }).click();
    const tree = page.getByTestId("probability-tree");
    await expect.poll(() => tree.locator("text").allTextContents()).toEqual(["1/5", "Ana", "1/5", "Bruno", "1/5", "Carla", "1/5", "Diogo", "1/5", "Eva"]);
    await tree.locator("g.pb-open .pb-hit").first().click();
    await expect.poll(() => tree.locator("text").allTextContents()).toEqual(["1/4", "Bruno", "1/4", "Carla", "1/4", "Diogo", "1/4", "Eva"]);
    await page.getByText("Ana", { exact: true }).waitFor();
    await drawn("tree");
    // Its law beside the die's.
    await page.getByLabel("Show", { exact: true }).selectOption("mass");
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByLabel("Compare probability with").selectOption({ label: "A fair die" });
    await expect.poll(() => page.getByTestId("comparison").locator("rect").count()).toBe(6);
    expect(await page.getByTestId("mass-bars").first().locator("text").allTextContents()).toContain("Ana, Bruno");
    // Its order groups kept as a model of equally likely pairs.
    await lensTab(page, "Model").click();
    await page.getByRole("button", { name: "Make these groups equally likely" }).click();
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await expect.poll(() => dialog.getByTestId("mass-bars").locator("text").allTextContents()).toContain("1/10");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    // Ana is among the two in 8 of the 20 ordered pairs.
    await lensTab(page, "Events").click();
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => formulas(page.getByTestId("event-probability"))).toEqual(["P(\\text{Ana chosen}) = \\frac{2}{5}"]);
    await page.getByLabel("Event", { exact: true }).selectOption({ label: "Ana once" });
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => formulas(page.getByTestId("event-probability"))).toEqual(["P(\\text{Ana once}) = \\frac{2}{5}"]);
    await lensTab(page, "Distribution").click();
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => formulas(page.getByTestId("distribution"))).toEqual(["\\frac{2}{5}", "\\frac{6}{25}"]);

    // A word of the letters A, A, B beside two faces of a die taken together
    // and one ticket of n: events on the arrangement's types and the pool's
    // numbered members, as the editor builds them, kept through the service
    // and computed there.
    const word = [{ kind: "productPart", partId: "word" }];
    const die = [{ kind: "productPart", partId: "die" }];
    const faceValues = Object.fromEntries([0, 1, 2, 3, 4, 5].map((i) => [String(i), { value: String(i + 1) }]));
    const built = probabilitySpecification({
      start: null,
      name: "Word and faces",
      experiment: "Letters arranged, two faces taken",
      observed: "",
      space: "counting",
      law: "uniform",
      outcomes: [],
      weights: {},
      parameters: [{ id: "n", name: "n", value: "7" }],
      counting: {
        kind: "countingInvestigation",
        name: "Word and faces",
        parameters: [{ id: "n", name: "n" }],
        pools: [
          { kind: "indexed", id: "faces", name: "Faces", size: { kind: "literal", value: "6" } },
          { kind: "indexed", id: "tickets", name: "Tickets", size: { kind: "parameter", parameterId: "n" } },
        ],
        root: {
          kind: "product",
          id: "both",
          parts: [
            { id: "word", label: "Word", choice: { kind: "multisetArrangement", id: "letters", types: [{ id: "a", label: "A", multiplicity: { kind: "literal", value: "2" } }, { id: "b", label: "B", multiplicity: { kind: "literal", value: "1" } }] } },
            { id: "die", label: "Faces", choice: { kind: "draw", id: "roll", poolId: "faces", length: { kind: "literal", value: "2" }, order: "unordered", repetition: "allowed" } },
            { id: "ticket", label: "Ticket", choice: { kind: "draw", id: "tk", poolId: "tickets", length: { kind: "literal", value: "1" }, order: "ordered", repetition: "forbidden" } },
          ],
        },
      },
      events: [
        { id: "e1", name: "B first", kind: "position", memberId: "b", position: "1", path: word },
        { id: "e2", name: "A six", kind: "includes", memberId: "5", path: die },
      ],
      variables: [
        { id: "x1", name: "Sixes", kind: "occurrences", memberId: "5", path: die, values: {} },
        { id: "x2", name: "Face sum", kind: "memberSum", path: die, values: faceValues },
      ],
    });
    const listed = await bridgeSetup.invoke(bridge.address, "list_notebooks", {});
    const [{ id: notebookId }] = Array.isArray(listed) ? listed : listed.notebooks;
    const now = await bridgeSetup.invoke(bridge.address, "open_notebook", { notebookId });
    await bridgeSetup.invoke(bridge.address, "accept_probability", {
      commandId: crypto.randomUUID(),
      notebookId,
      expectedRevision: now.notebook.revision,
      payload: { ...built, baseDocumentId: now.mathDocument.document.id, text: "Word and faces", mappingConfirmed: true, distinctLabelsConfirmed: true },
    });
    // Ten of forty numbered tickets in order: each trial is long enough to
    // work out that a run of trials can be stopped while it runs.
    const long = probabilitySpecification({
      ...built,
      start: null,
      name: "Ten tickets",
      experiment: "Ten of forty tickets drawn in order",
      observed: "",
      space: "counting",
      law: "uniform",
      outcomes: [],
      weights: {},
      parameters: [],
      counting: {
        kind: "countingInvestigation",
        name: "Ten tickets",
        parameters: [],
        pools: [{ kind: "indexed", id: "tickets", name: "Tickets", size: { kind: "literal", value: "40" } }],
        root: { kind: "draw", id: "draw", poolId: "tickets", length: { kind: "literal", value: "10" }, order: "ordered", repetition: "forbidden" },
      },
      events: [{ id: "e1", name: "First ticket first", kind: "position", memberId: "0", position: "1", path: [] }],
      variables: [],
    });
    const later = await bridgeSetup.invoke(bridge.address, "open_notebook", { notebookId });
    await bridgeSetup.invoke(bridge.address, "accept_probability", {
      commandId: crypto.randomUUID(),
      notebookId,
      expectedRevision: later.notebook.revision,
      payload: { ...long, baseDocumentId: later.mathDocument.document.id, text: "Ten tickets", mappingConfirmed: true, distinctLabelsConfirmed: true },
    });
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await choose(page, "Word and faces");
    await page.getByText("A captured Counting construction").waitFor();
    await lensTab(page, "Events").click();
    await page.getByLabel("Event", { exact: true }).selectOption({ label: "B first" });
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => formulas(page.getByTestId("event-probability"))).toEqual(["P(\\text{B first}) = \\frac{1}{3}"]);
    // Six of the 21 pairs of faces taken together hold a six.
    await page.getByLabel("Event", { exact: true }).selectOption({ label: "A six" });
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => formulas(page.getByTestId("event-probability"))).toEqual(["P(\\text{A six}) = \\frac{2}{7}"]);
    // Each face's value is named by the face's number.
    await page.getByLabel("Value of Face sum for 6", { exact: true }).waitFor();
    // The last of the n tickets, typed by its number in the editor, and
    // read back as typed.
    await page.getByRole("button", { name: "Review meaning" }).click();
    await dialog.getByRole("button", { name: "Add event" }).click();
    await dialog.getByLabel("Event name 3").fill("Last ticket");
    await dialog.getByLabel("Choice · Last ticket").selectOption({ label: "Ticket" });
    await dialog.getByLabel("Member · Last ticket").fill("7");
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("heading", { name: "Review this experiment" }).waitFor();
    await dialog.getByLabel(/I confirm the experiment/).check();
    await dialog.getByRole("button", { name: "Use this probability model" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByLabel("Event", { exact: true }).selectOption({ label: "Last ticket" });
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => formulas(page.getByTestId("event-probability"))).toEqual(["P(\\text{Last ticket}) = \\frac{1}{7}"]);
    await page.getByRole("button", { name: "Review meaning" }).click();
    expect(await dialog.getByLabel("Member · Last ticket").inputValue()).toBe("7");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });

    // Trials of the die: a thousand to the end, then continued from there.
    await choose(page, "A fair die");
    await page.getByText("6 distinct named outcomes").waitFor();
    await lensTab(page, "Trials").click();
    await page.getByLabel("Given", { exact: true }).selectOption("");
    await page.locator(".pb-trials").getByLabel("Even", { exact: true }).check();
    await page.locator(".pb-trials").getByLabel("X", { exact: true }).check();
    await page.getByRole("button", { name: "Run trials" }).click();
    await expect.poll(() => page.getByTestId("run-line").first().innerText(), { timeout: limit(20_000) }).toMatch(/^1,000 \/ 1,000 · complete · [0-9a-f]{8}$/);
    expect(await formulas(page.getByTestId("trial-run").first())).toContain("\\frac{1}{2}");
    await drawn("trials");
    // A batch has two seconds of work: twenty thousand more trials end well
    // inside them even on a slow, busy machine under the sanitizers, where a
    // hundred thousand once stopped at the work limit.
    await page.getByLabel("Trials requested").fill("20000");
    const continued = page.waitForRequest((request) => request.url().endsWith("/invoke") && (request.postData() || "").includes('"start_probability_trials"'));
    await page.getByRole("button", { name: "Continue from its end" }).click();
    expect(JSON.parse((await continued).postData()).payload.args.payload).toMatchObject({ recipe: { startIndex: 1000, requestedCount: 20000 }, continueRunId: expect.any(String) });
    await expect.poll(() => page.getByTestId("run-line").first().innerText(), { timeout: limit(20_000) }).toMatch(/^20,000 \/ 20,000 · complete · /);
    await page.getByText(/^Saved runs · 2$/).waitFor();

    // The finished run studied as data: a column for each measurement, named
    // as the model names it.
    await page.locator(".pb-runs li", { hasText: "1,000 / 1,000 · complete" }).getByRole("button", { name: "Study these trials as data" }).click();
    await dialog.getByRole("button", { name: "Review table" }).click();
    await dialog.getByText("1,000 observations · preview of 8").waitFor();
    expect(await dialog.locator(".dt-columns > li strong").allInnerTexts()).toEqual(["Trial index", "Even", "X"]);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });

    // The finished run kept in Working.
    await page.locator(".pb-runs li", { hasText: "1,000 / 1,000 · complete" }).getByRole("button", { name: "Keep run" }).click();
    await lensTab(page, "Working", { selected: true }).waitFor();
    await page.locator(".tp-kept").getByTestId("trial-run").waitFor();
    await drawn("working");

    // A long run of the ten tickets, stopped while it runs.
    await choose(page, "Ten tickets");
    await page.getByText("A captured Counting construction").waitFor();
    await lensTab(page, "Trials").click();
    await page.locator(".pb-trials").getByLabel("First ticket first", { exact: true }).check();
    await page.getByLabel("Trials requested").fill("100000");
    await page.getByRole("button", { name: "Run trials" }).click();
    await page.getByRole("button", { name: "Stop trials" }).click();
    await expect.poll(() => page.getByTestId("run-line").first().innerText(), { timeout: limit(20_000) }).toMatch(/^[0-9,]+ \/ 100,000 · stopped · [0-9a-f]{8}$/);
    // Back to the die, in the view it was left in.
    await choose(page, "A fair die");
    await lensTab(page, "Working", { selected: true }).waitFor();
    await page.locator(".tp-kept").getByTestId("trial-run").waitFor();
    expect(errors).toEqual([]);

    // Every screen dark, then in a narrow window light and dark.
    const again = async () => {
      for (const [lens, where] of [
        ["Model", "model"],
        ["Space", "space"],
        ["Events", "events"],
        ["Distribution", "distribution"],
        ["Trials", "trials"],
        ["Working", "working"],
      ]) {
        await lensTab(page, lens).click();
        await lensTab(page, lens, { selected: true }).waitFor();
        if (where !== "model" && where !== "working" && where !== "trials") {
          await page.getByRole("button", { name: "Calculate" }).click();
          // The result that lens shows once its answer is in.
          if (where === "space") await expect.poll(() => page.getByTestId("mass-bars").locator("rect").count()).toBe(6);
        }
        await drawn(where);
      }
      await page.getByRole("button", { name: "Review meaning" }).click();
      await dialog.getByRole("heading", { name: "What could happen?" }).waitFor();
      await drawn("editor");
      await dialog.getByRole("button", { name: "Review the meaning" }).click();
      await dialog.getByRole("heading", { name: "Review this experiment" }).waitFor();
      await drawn("review");
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
    };
    await page.getByRole("button", { name: "Use dark mode" }).click();
    look = "wide-dark";
    await again();
    await page.setViewportSize({ width: 420, height: 640 });
    look = "narrow-dark";
    await page.getByRole("toolbar", { name: "Notebook areas" }).getByRole("button", { name: "Explore" }).click();
    await again();
    // A narrow window's bar keeps the colour mode in its menu.
    await page.getByRole("button", { name: "More options" }).click();
    await page.getByRole("menuitem", { name: "Use light mode" }).click();
    look = "narrow-light";
    await again();
    expect(errors).toEqual([]);
    await context.close();
  });
});
