// Guides and authored explorations against the real service, with a fake
// tutor on 127.0.0.1 streaming the plans: a guide on a polynomial revision
// started, viewed, a case of it applied and undone; a guide on a counting item
// started and viewed, its case taken to the counting review; a guide on a data
// table started, viewed, its recipe used and its analysis kept in Working; a
// guide on a saved argument started from the proof, its evidence inspected
// and its line reviewed; a guide on a connected group started from the
// group's result, a card kept in Working, a case refused once the notebook
// moved on and applied from a guide asked again; a guide on a function asked
// from its screen, its narrower domain reviewed and used; a guide on a scalar
// item, its cases drawn side by side and one applied and undone; a guide whose
// result the store refused saved again and opened; every authored exploration
// walked through offline and its journal exported and read back. Then the
// polynomial, counting, data and scalar guides and the explorations in every
// look (light and dark, a small computer and a narrow window), and the
// polynomial guide and the explorations again under a Portuguese locale, each
// screen passing the suite's layout and word checks, its screenshot in
// build/artifacts/.
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { planStep, planText, startFakeTutor } from "./support/fake-tutor.js";
import { layoutFaults } from "./support/layout-faults.js";
import { wordFaults } from "./support/word-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

const CODES = {
  kind: "countingInvestigation",
  name: "Codes",
  parameters: [{ id: "k", name: "k" }],
  pools: [{ kind: "named", id: "p", name: "Letters", members: ["A", "B", "C", "D"].map((label) => ({ id: label.toLowerCase(), label })) }],
  root: { kind: "draw", id: "w", poolId: "p", length: { kind: "parameter", parameterId: "k" }, order: "ordered", repetition: "forbidden" },
};
const POLYNOMIAL_PLAN = planText("polynomial-guide-v1", "Roots as c moves", [{ id: "lifted", values: { parameter: { numerator: "2", denominator: "1" } } }], [
  planStep("square", "Complete the square", "Write p as a square plus a constant.", "complete_square", ["current"]),
  planStep("compare", "Lift the curve", "Compare the current case with a higher one.", "compare", ["current", "lifted"]),
]);
const COUNTING_PLAN = planText("finite-counting-v1", "Counting codes", [{ id: "three", values: { inputs: { k: "3" } } }], [
  planStep("count", "Count both cases", "Count the codes of two letters, then of three.", "counting_count", ["current", "three"]),
  planStep("claim", "Check a claim", "Are there twelve codes of two letters?", "check_counting_claim", ["current"], { claim: { kind: "count", value: "12" } }),
]);
// A small table of pupils: a name and a height in centimetres.
const SURVEY = {
  kind: "dataInvestigation",
  name: "Survey",
  question: "How tall?",
  observationUnit: "one pupil",
  collectionDescription: "Measured in class",
  originKind: "observed",
  columns: [
    { id: "name", name: "Name", kind: "text", unitLabel: "", categoryLevels: [], interpretation: { trimWhitespace: false, decimalMark: ".", missingTokens: [], categoryTokenMap: {}, booleanTokenMap: { false: false, true: true } } },
    { id: "height", name: "Height", kind: "numeric", unitLabel: "cm", categoryLevels: [], interpretation: { trimWhitespace: false, decimalMark: ".", missingTokens: [], categoryTokenMap: {}, booleanTokenMap: { false: false, true: true } } },
  ],
};
const SURVEY_TEXT = "name,height\nAna,150\nBea,160\nCai,170\n";
const DATA_PLAN = planText("finite-data-v1", "Heights at a glance", [{ id: "heights", values: { columnId: "height" } }], [
  planStep("summary", "Summarise the heights", "The mean and spread of the heights.", "data_summary", ["heights"]),
  planStep("quality", "Check the table", "Are any observations missing?", "data_quality", ["current"]),
]);
const LEARNER_TEXTS = ["Modus ponens", "Does the goal follow?", "x^2 + 2x + c\nc = -3", "Where are the roots?", "How many codes?", "Two-letter codes", "Roots again", "How tall are we?", "Survey"];

let outDir;
let browser;
let tutor;
let bridge;
let portuguese;
const folders = [];

async function open(look = {}) {
  const context = await browser.newContext({ viewport: { width: look.width ?? 1280, height: look.height ?? 832 }, locale: look.locale ?? "en-US", colorScheme: look.scheme ?? "light", acceptDownloads: true });
  context.setDefaultTimeout(limit(30_000));
  await bridgeSetup.watchCommands(context);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  return { context, page, errors };
}

async function expectDrawn(page, name) {
  let faults = await page.evaluate(layoutFaults);
  // A narrow window's centre scrolls as a whole, and the guide's split keeps
  // its own scrolling panes in it.
  if (name.endsWith("-narrow")) faults = faults.filter((fault) => !fault.includes(" scrolls inside "));
  expect.soft(faults, `layout of ${name}`).toEqual([]);
  expect.soft(await wordFaults(page, { learnerTexts: LEARNER_TEXTS }), `words of ${name}`).toEqual([]);
  await page.screenshot({ path: path.join(ARTIFACTS, `notebook-${name}.png`) });
}

const current = (notebookId) => bridgeSetup.invoke(bridge.address, "open_notebook", { notebookId });

// True when the element of `locator` shows whole in the part of the
// conversation scrolled into view. The conversation keeps to its newest
// message as it grows, so that a guide just ready is opened where it stands,
// with no scrolling that could move the list under the click.
const inConversationView = (locator) =>
  locator.evaluate((element) => {
    const body = element.closest(".nb-follow-body").getBoundingClientRect();
    const box = element.getBoundingClientRect();
    return box.height > 0 && box.top >= body.top && box.bottom <= body.bottom;
  });

describe.skipIf(!present)("guides and authored explorations against the real service", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    await mkdir(ARTIFACTS, { recursive: true });
    tutor = await startFakeTutor();
    bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US", "--tutor", tutor.url], {
      env: { ...process.env, DEEPSEEK_API_KEY_LUMARO: "sk-fake-guide-key" },
    });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    await portuguese?.stop();
    await tutor?.close();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it("guides a polynomial revision and a counting item: started, viewed, a case applied and undone, a case reviewed", async () => {
    const { context, page, errors } = await open();
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x^2 + 2x + c\nc = -3");
    const use = page.getByRole("button", { name: "Use expression" });
    await expect.poll(() => use.isEnabled(), { timeout: limit(15_000) }).toBe(true);
    await use.click();
    await page.getByText("Give x a value to see where it lands.").waitFor();

    // The polynomial guide, streamed by the fake tutor and opened on its first step.
    tutor.script(POLYNOMIAL_PLAN);
    await page.locator("#nb-question").fill("Where are the roots?");
    await page.getByRole("button", { name: "Guide me" }).click();
    await page.getByRole("button", { name: "Open guide" }).click({ timeout: limit(20_000) });
    await page.getByRole("heading", { name: "Complete the square" }).waitFor();
    expect(tutor.received.length).toBe(1);
    expect(await page.getByRole("button", { name: "Previous step" }).isDisabled()).toBe(true);
    await page.getByRole("button", { name: "Next step" }).click();
    await page.getByRole("heading", { name: "Lift the curve" }).waitFor();
    expect(await page.getByRole("button", { name: "Next step" }).isDisabled()).toBe(true);
    await bridgeSetup.settled(page);
    await expectDrawn(page, "guide-polynomial-light-wide");

    // Its higher case applied as one undoable change, then undone.
    const listed = await bridgeSetup.invoke(bridge.address, "list_notebooks", {});
    const [{ id }] = Array.isArray(listed) ? listed : listed.notebooks;
    const parameter = async () => (await current(id)).mathRevision?.parameter?.numerator;
    expect(await parameter()).toBe("-3");
    await page.getByLabel("Viewing").selectOption({ label: "c = 2 · real numbers" });
    await page.getByRole("button", { name: "Apply this case" }).click();
    await expect.poll(parameter, { timeout: limit(15_000) }).toBe("2");
    await page.getByRole("button", { name: "Return to notebook" }).click();
    await bridgeSetup.settled(page);
    await page.locator("body").click({ position: { x: 2, y: 2 } });
    await page.keyboard.press("Control+z");
    await expect.poll(parameter, { timeout: limit(15_000) }).toBe("-3");
    await bridgeSetup.settled(page);

    // A counting item beside it (accepted through the service), selected and guided.
    const before = await current(id);
    await bridgeSetup.invoke(bridge.address, "accept_counting", {
      commandId: crypto.randomUUID(),
      notebookId: id,
      expectedRevision: before.notebook.revision,
      payload: {
        specification: CODES,
        bindings: [{ parameterId: "k", binding: { kind: "local", value: "2" }, sources: [] }],
        text: "Two-letter codes",
        baseDocumentId: before.mathDocument?.document?.id ?? null,
        mappingConfirmed: true,
        distinctLabelsConfirmed: true,
      },
    });
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("tablist", { name: "Counting views" }).waitFor();
    tutor.script(COUNTING_PLAN);
    await page.getByRole("button", { name: "Use current selection" }).click();
    await page.locator("#nb-question").fill("How many codes?");
    await page.getByRole("button", { name: "Guide me" }).click();
    const openers = page.getByRole("button", { name: "Open guide" });
    await expect.poll(() => openers.count(), { timeout: limit(20_000) }).toBe(2);
    await openers.last().click();
    const viewer = page.locator(".nb-topic-guide");
    await viewer.getByRole("heading", { name: "Count both cases" }).waitFor();
    await viewer.getByText("Mathematics at the saved inputs").waitFor();
    await viewer.getByText("Checked · Captured Counting").waitFor();
    expect(await viewer.locator(".nb-guide-result").allInnerTexts()).toEqual(["Result: 12", "Result: 24"]);
    expect(await viewer.getByRole("button", { name: "Previous", exact: true }).isDisabled()).toBe(true);
    await bridgeSetup.settled(page);
    await expectDrawn(page, "guide-counting-light-wide");

    // Its three-letter case opens the counting review with k = 3 and is used
    // as a new counting item.
    await viewer.locator(".nb-guide-cases li", { hasText: "Proposed case: three" }).getByRole("button", { name: "Review this counting space" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("heading", { name: "Review this counting space" }).waitFor();
    await dialog.getByLabel("I confirm these objects, order, repetition and conditions. Objects with equal labels are distinct.").check();
    const items = (await current(id)).mathDocument.items.length;
    await dialog.getByRole("button", { name: "Use this counting space" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(async () => (await current(id)).mathDocument.items.length, { timeout: limit(15_000) }).toBe(items + 1);

    // Next moves the viewer; the claim's card is checked.
    await viewer.getByRole("button", { name: "Next", exact: true }).click();
    await viewer.getByRole("heading", { name: "Check a claim" }).waitFor();
    expect(await viewer.getByRole("button", { name: "Next", exact: true }).isDisabled()).toBe(true);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("guides a data table: started, viewed, and its checked recipe shown on the table", async () => {
    const { context, page, errors } = await open();
    const listed = await bridgeSetup.invoke(bridge.address, "list_notebooks", {});
    const [{ id }] = Array.isArray(listed) ? listed : listed.notebooks;
    const before = await current(id);
    await bridgeSetup.invoke(bridge.address, "accept_data", {
      commandId: crypto.randomUUID(),
      notebookId: id,
      expectedRevision: before.notebook.revision,
      payload: { specification: SURVEY, text: SURVEY_TEXT, baseDocumentId: before.mathDocument?.document?.id ?? null, mappingConfirmed: true },
    });
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Continue" }).click();
    // The guide left open earlier is closed to reach the table.
    const back = page.getByRole("button", { name: "Return to notebook" });
    await back.or(page.getByRole("tablist", { name: "Data views" })).first().waitFor();
    if (await back.isVisible()) await back.click();
    await page.getByRole("tablist", { name: "Data views" }).waitFor();
    tutor.script(DATA_PLAN);
    await page.getByRole("button", { name: "Use current selection" }).click();
    await page.locator("#nb-question").fill("How tall are we?");
    await page.getByRole("button", { name: "Guide me" }).click();
    const openers = page.getByRole("button", { name: "Open guide" });
    await expect.poll(() => openers.count(), { timeout: limit(20_000) }).toBe(3);
    await openers.last().click();
    const viewer = page.locator(".nb-topic-guide");
    await viewer.getByRole("heading", { name: "Summarise the heights" }).waitFor();
    await viewer.getByText("Analysis at the saved observations").waitFor();
    await viewer.getByText("Checked · Recipe heights").waitFor();
    expect(await viewer.locator(".nb-guide-result").allInnerTexts()).toContain("Result: Count 3 · Mean 160 cm · Median 160 cm · Minimum 150 cm · Maximum 170 cm");
    expect(await viewer.getByRole("button", { name: "Previous", exact: true }).isDisabled()).toBe(true);
    await bridgeSetup.settled(page);
    await expectDrawn(page, "guide-data-light-wide");

    // The recipe is shown on the table as its one calculation.
    const shown = async () => JSON.stringify((await bridgeSetup.invoke(bridge.address, "read_data_view", { notebookId: id })) ?? null);
    expect(await shown()).not.toContain('"calculations":[{');
    await viewer.getByRole("button", { name: "Use this recipe" }).click();
    await expect.poll(shown, { timeout: limit(15_000) }).toContain('"calculations":[{');
    expect(await shown()).toContain('"columnId":"height"');
    expect(await viewer.locator("[role=alert]").count()).toBe(0);

    // The checked summary kept in Working at the guide's saved observations.
    const kept = async () => {
      const now = await current(id);
      const answer = await bridgeSetup.invoke(bridge.address, "list_working_steps", { notebookId: id, documentId: now.mathDocument.document.id });
      return answer.items ?? [];
    };
    const keptBefore = (await kept()).length;
    await viewer.getByRole("button", { name: "Keep analysis in Working" }).click();
    await expect.poll(async () => (await kept()).length, { timeout: limit(15_000) }).toBe(keptBefore + 1);
    expect((await kept()).at(-1).conclusion).toMatchObject({ n: 3, mean: { numerator: "160", denominator: "1" } });
    expect(await viewer.locator("[role=alert]").count()).toBe(0);

    await viewer.getByRole("button", { name: "Next", exact: true }).click();
    await viewer.getByRole("heading", { name: "Check the table" }).waitFor();
    expect(await viewer.getByRole("button", { name: "Next", exact: true }).isDisabled()).toBe(true);

    // Back in the notebook, the kept summary is in the table's Working lens.
    await viewer.getByRole("button", { name: "Return to notebook" }).click();
    await page.getByRole("tab", { name: "Working" }).click();
    const retained = page.locator(".tp-kept > li");
    await expect.poll(() => retained.count(), { timeout: limit(15_000) }).toBe(1);
    await retained.getByText("Retained analysis").waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("guides a saved argument: started from the proof, viewed, its saved evidence inspected and its checked line taken to review", async () => {
    const { context, page, errors } = await open();
    const listed = await bridgeSetup.invoke(bridge.address, "list_notebooks", {});
    const [{ id }] = Array.isArray(listed) ? listed : listed.notebooks;
    const envelope = async (payload) => {
      const at = await current(id);
      return { commandId: crypto.randomUUID(), notebookId: id, expectedRevision: at.notebook.revision, payload };
    };
    // "P -> Q, P, Q" read as formulas and kept as an argument, through the service.
    await bridgeSetup.invoke(bridge.address, "save_expression_draft", await envelope({ expression: "P -> Q\nP\nQ", baseDraftId: (await current(id)).draft?.id ?? null }));
    const prepared = await bridgeSetup.invoke(bridge.address, "prepare_math_items", await envelope({}));
    const accepted = await bridgeSetup.invoke(
      bridge.address,
      "accept_math_items",
      await envelope({
        family: "logic-v1",
        batchId: prepared.changes.mathReviewBatchId,
        signature: [
          { id: "p", name: "P", role: "predicate", arity: 0 },
          { id: "q", name: "Q", role: "predicate", arity: 0 },
        ],
        baseDocumentId: (await current(id)).mathDocument?.document?.id ?? null,
        title: "Modus ponens",
        choices: [{ mode: "premise" }, { mode: "premise" }, { mode: "goal" }],
      }),
    );
    const made = accepted.changes.mathDocument.logic.proofs.at(-1);
    const read = async () => (await bridgeSetup.invoke(bridge.address, "read_logic_proof", { notebookId: id, proofRef: { proofId: made.proofId, versionId: made.versionId } })).proof;
    const proof = await read();
    const [implication, antecedent] = proof.premises;
    const cite = (premise) => ({ kind: "premise", itemRef: { itemId: premise.itemId, versionId: premise.versionId } });
    await bridgeSetup.invoke(bridge.address, "set_logic_view", await envelope({ selection: { kind: "proof", proofId: proof.proofId }, proofId: proof.proofId, lens: "meaning" }));
    const LOGIC_PLAN = planText("logic-classical-v1", "Modus ponens", [], [
      planStep("table", "Every assignment", "A truth table of the argument.", "truth_table", ["current"]),
      planStep("line", "Detach the goal", "Q follows from the two premises.", "propose_step", ["current"], {
        blockId: proof.root.id,
        conclusion: "Q",
        rule: { profile: "logic-classical-v1", id: "implies_elim", version: 1 },
        citations: [cite(implication), cite(antecedent)],
      }),
    ]);

    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Continue" }).click();
    const back = page.getByRole("button", { name: "Return to notebook" });
    const ask = page.getByRole("button", { name: "Ask about this argument" });
    await back.or(ask).first().waitFor();
    if (await back.isVisible()) await back.click();
    tutor.script(LOGIC_PLAN);
    const asked = tutor.received.length;
    await ask.click();
    await page.locator("#nb-question").fill("Does the goal follow?");
    await page.getByRole("button", { name: "Guide me" }).click();
    const openers = page.getByRole("button", { name: "Open guide" });
    await expect.poll(() => openers.count(), { timeout: limit(20_000) }).toBe(4);
    expect(tutor.received.length).toBe(asked + 1);
    await expect.poll(() => inConversationView(openers.last())).toBe(true);
    await openers.last().click();
    const viewer = page.locator(".nb-topic-guide");
    await viewer.getByRole("heading", { name: "Every assignment" }).waitFor();
    await viewer.getByText("Logical evidence").waitFor();
    expect(await viewer.locator(".nb-guide-result").allInnerTexts()).toEqual(["Propositional result: Every premise-satisfying assignment satisfies the goal. 4 assignments examined."]);
    await bridgeSetup.settled(page);
    await expectDrawn(page, "guide-logic-light-wide");

    // The table's evidence opens the proof on its truth table; the guide closes.
    await viewer.getByRole("button", { name: "Inspect saved evidence" }).click();
    await page.getByRole("tab", { name: "Truth table", selected: true }).waitFor();

    // Back in the guide, the checked line goes to the line editor to be reviewed.
    await openers.last().click();
    await viewer.getByRole("button", { name: "Next", exact: true }).click();
    await viewer.getByRole("heading", { name: "Detach the goal" }).waitFor();
    await viewer.getByText("Checked · Captured argument").waitFor();
    const lines = proof.root.entries.length;
    await viewer.getByRole("button", { name: "Use this step · review" }).click();
    await viewer.waitFor({ state: "detached" });
    await page.getByRole("tab", { name: "Proof", selected: true }).waitFor();
    await expect.poll(() => page.getByLabel("Proof line conclusion").inputValue(), { timeout: limit(15_000) }).toBe("Q");
    // Nothing is added until the learner adds the reviewed line.
    expect((await read()).root.entries.length).toBe(lines);
    expect((await current(id)).mathDocument.logic.proofs.find((p) => p.proofId === proof.proofId)?.versionId).toBe(made.versionId);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("guides a connected group: started from the group's result, viewed, a card kept in Working and a case of other shared values reviewed and applied", async () => {
    // A notebook of its own: a = 2, b = a + 1 and a·x + b = 0 connected into
    // one group through the interpretation pane and solved for x.
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const own = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US", "--tutor", tutor.url], {
      env: { ...process.env, DEEPSEEK_API_KEY_LUMARO: "sk-fake-guide-key" },
    });
    try {
      const { context, page, errors } = await open();
      await page.goto(own.address);
      await page.getByRole("button", { name: "Start thinking" }).click();
      await page.locator("#nb-expression").fill("a = 2\nb = a + 1\na*x + b = 0");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      await page.getByRole("tab", { name: "Connected", exact: true }).click();
      await page.getByRole("button", { name: "Review current writing" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByLabel("Connected role 1").selectOption("given");
      await dialog.getByLabel("Connected role 2").selectOption("definition");
      await dialog.getByLabel("Title", { exact: true }).fill("Two lines");
      await dialog.getByRole("button", { name: "Review connection" }).click();
      await dialog.getByText("2 connected items · 1 definition link").waitFor();
      await dialog.getByLabel("Use the shared symbols shown above").check();
      await dialog.getByRole("button", { name: "Use connection" }).click();
      await dialog.waitFor({ state: "detached" });
      await page.locator(".cn-workspace").waitFor();
      const member = page.getByRole("button", { name: "a*x + b = 0", exact: true });
      await member.click();
      await expect.poll(() => member.getAttribute("aria-pressed")).toBe("true");
      await page.getByLabel("Connected operation").selectOption("solve");
      await page.getByLabel("Connected target").selectOption({ label: "x" });
      await page.getByRole("button", { name: "Calculate", exact: true }).click();
      const solved = page.locator(".cn-result annotation");
      await expect.poll(() => solved.allTextContents()).toEqual(["x \\in \\left\\{-\\frac{3}{2}\\right\\}"]);

      // The plan: x solved at the captured a = 2 and at a = 4.
      const listed = await bridgeSetup.invoke(own.address, "list_notebooks", {});
      const [{ id }] = Array.isArray(listed) ? listed : listed.notebooks;
      const group = async () => (await bridgeSetup.invoke(own.address, "open_notebook", { notebookId: id })).mathDocument.connected.groups[0];
      const scope = async () => bridgeSetup.invoke(own.address, "read_algebra_scope", { notebookId: id, scope: (await group()).ref });
      const { context: captured } = await scope();
      const symbol = (name) => captured.symbols.find((entry) => entry.name === name).id;
      tutor.script(
        planText("connected-algebra-v1", "Where the line meets the axis", [{ id: "four", values: { givenValues: [{ symbolId: symbol("a"), value: { numerator: "4", denominator: "1" } }] } }], [
          planStep("solve", "Solve for x", "Solve the equation at a = 2 and at a = 4.", "solve", ["current", "four"], { targetSymbolId: symbol("x") }),
          planStep("again", "At the captured values", "The captured group alone.", "resolve", ["current"]),
        ]),
      );

      // Asked about from the group's result, and guided.
      const asked = tutor.received.length;
      await page.locator(".cn-result").getByRole("button", { name: "Ask about this" }).click();
      await page.locator("#nb-question").fill("Where does it cross?");
      await page.getByRole("button", { name: "Guide me" }).click();
      await page.getByRole("button", { name: "Open guide" }).click({ timeout: limit(20_000) });
      expect(tutor.received.length).toBe(asked + 1);
      const viewer = page.locator(".nb-topic-guide");
      await viewer.getByRole("heading", { name: "Solve for x" }).waitFor();
      await viewer.getByText("Checked mathematics").waitFor();
      await viewer.getByText("Checked · Original context").waitFor();
      const latex = () => viewer.locator(".nb-guide-cards annotation").allTextContents();
      expect(await latex()).toEqual(["x \\in \\left\\{-\\frac{3}{2}\\right\\}", "x \\in \\left\\{-\\frac{5}{4}\\right\\}"]);
      expect(await viewer.getByRole("button", { name: "Previous", exact: true }).isDisabled()).toBe(true);
      await bridgeSetup.settled(page);
      await expectDrawn(page, "guide-connected-light-wide");

      // The original context's solution kept in Working at the group's version.
      const kept = async () => {
        const now = await bridgeSetup.invoke(own.address, "open_notebook", { notebookId: id });
        return (await bridgeSetup.invoke(own.address, "list_working_steps", { notebookId: id, documentId: now.mathDocument.document.id })).items ?? [];
      };
      const keptBefore = (await kept()).length;
      await viewer.getByRole("button", { name: "Keep in Working" }).click();
      await expect.poll(async () => (await kept()).length, { timeout: limit(15_000) }).toBe(keptBefore + 1);
      expect(await viewer.locator("[role=alert]").count()).toBe(0);

      // Kept in Working, the notebook holds a document this guide was not
      // made on: its case is refused under the viewer, which stays open.
      const reviewCase = async () => {
        await viewer.locator(".nb-guide-cases li", { hasText: "four" }).getByRole("button", { name: "Review this case" }).click();
        const review = viewer.getByRole("region", { name: "Review shared values" });
        await review.getByText("Apply these values to the current group. Your earlier results keep their original inputs.").waitFor();
        await review.getByRole("button", { name: "Apply reviewed case" }).click();
      };
      const version = (await group()).ref.versionId;
      await reviewCase();
      await viewer.getByRole("alert").getByText("This guide belongs to earlier group inputs. Start a new investigation to apply a case.").waitFor();
      await viewer.getByRole("heading", { name: "Solve for x" }).waitFor();
      expect((await group()).ref.versionId).toBe(version);

      // A guide asked again on the current notebook: its case a = 4 reviewed
      // and applied to the group as one change.
      await viewer.getByRole("button", { name: "Return to notebook" }).click();
      await page.locator("#nb-question").fill("And now?");
      await page.getByRole("button", { name: "Guide me" }).click();
      const openers = page.getByRole("button", { name: "Open guide" });
      await expect.poll(() => openers.count(), { timeout: limit(20_000) }).toBe(2);
      await expect.poll(() => inConversationView(openers.last())).toBe(true);
      await openers.last().click();
      await viewer.getByRole("heading", { name: "Solve for x" }).waitFor();
      await reviewCase();
      await viewer.getByText("The group changed. Return to the notebook before applying another case.").waitFor();
      await expect.poll(async () => (await group()).ref.versionId, { timeout: limit(15_000) }).not.toBe(version);
      const givens = (await scope()).context.givenValues;
      expect(givens.find((entry) => entry.symbolId === symbol("a"))?.value).toMatchObject({ numerator: "4", denominator: "1" });
      expect(await viewer.getByRole("button", { name: "Review this case" }).count()).toBe(0);
      expect(await viewer.getByRole("button", { name: "Keep in Working" }).count()).toBe(0);
      expect(await viewer.locator("[role=alert]").count()).toBe(0);

      // Opened again, the guide keeps the earlier inputs; back in the group,
      // the shared a is 4.
      await viewer.getByRole("button", { name: "Next", exact: true }).click();
      await viewer.getByRole("heading", { name: "At the captured values" }).waitFor();
      await viewer.getByRole("button", { name: "Return to notebook" }).click();
      await openers.last().click();
      await viewer.getByText("This guide retains earlier group inputs. Start a new guide to work with current mathematics.").waitFor();
      expect(await viewer.getByRole("button", { name: "Review this case" }).count()).toBe(0);
      await bridgeSetup.settled(page);
      await expectDrawn(page, "guide-connected-stale-light-wide");
      await viewer.getByRole("button", { name: "Return to notebook" }).click();
      await expect.poll(() => page.getByLabel("Shared given a").inputValue(), { timeout: limit(15_000) }).toBe("4");
      expect(errors).toEqual([]);
      await context.close();
    } finally {
      await own.stop();
    }
  });

  it("guides a function from its screen: asked about its range, viewed, a narrower domain reviewed and used", async () => {
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const own = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US", "--tutor", tutor.url], {
      env: { ...process.env, DEEPSEEK_API_KEY_LUMARO: "sk-fake-guide-key" },
    });
    try {
      const { context, page, errors } = await open();
      await page.goto(own.address);
      await page.getByRole("button", { name: "Start thinking" }).click();
      await page.locator("#nb-expression").waitFor();
      // f(x) = x² − 4 on [−3, 3], kept through the service.
      const listed = await bridgeSetup.invoke(own.address, "list_notebooks", {});
      const [{ id }] = Array.isArray(listed) ? listed : listed.notebooks;
      const before = await bridgeSetup.invoke(own.address, "open_notebook", { notebookId: id });
      await bridgeSetup.invoke(own.address, "accept_function_specification", {
        commandId: crypto.randomUUID(),
        notebookId: id,
        expectedRevision: before.notebook.revision,
        payload: { baseDocumentId: before.mathDocument?.document?.id ?? null, mappingConfirmed: true, specification: { name: "f", argument: "x", domain: "[-3, 3]", codomain: "R", expression: "x^2 - 4" } },
      });
      await page.reload();
      await page.getByRole("button", { name: "Continue" }).click();
      await page.locator(".gm-workspace").waitFor();
      await page.getByLabel("Operation", { exact: true }).selectOption("range");
      await page.getByRole("button", { name: "Calculate", exact: true }).click();
      await page.locator(".gm-result").getByText("Range and properties").waitFor();

      tutor.script(
        planText("real-functions-v1", "A narrower domain", [{ id: "narrow", values: { domain: "[0, 3]" } }], [
          planStep("range", "The range on each domain", "Compare the range on [−3, 3] with the range on [0, 3].", "range", ["current", "narrow"]),
        ]),
      );
      await page.locator(".gm-result").getByRole("button", { name: "Ask about this" }).click();
      await page.locator("#nb-question").fill("What if x were never negative?");
      await page.getByRole("button", { name: "Guide me" }).click();
      await page.getByRole("button", { name: "Open guide" }).click({ timeout: limit(20_000) });
      const viewer = page.locator(".nb-topic-guide");
      await viewer.getByRole("heading", { name: "The range on each domain" }).waitFor();
      await viewer.getByText("Mathematics at the saved inputs").waitFor();
      await viewer.getByText("These results keep their saved inputs. Return to the notebook to begin a current case.").waitFor();
      await bridgeSetup.settled(page);
      await expectDrawn(page, "guide-function-light-wide");

      // Only the proposed domain is offered; reviewed, confirmed and used as
      // a function of its own.
      expect(await viewer.getByRole("button", { name: "Review this case" }).count()).toBe(1);
      await viewer.getByRole("button", { name: "Review this case" }).click();
      const review = viewer.getByRole("region", { name: "Review proposed inputs" });
      await review.getByText("New function restriction").waitFor();
      await review.getByText("[0, 3]").waitFor();
      const useCase = review.getByRole("button", { name: "Use this case" });
      expect(await useCase.isDisabled()).toBe(true);
      await review.getByLabel("Use these inputs and their displayed bindings").check();
      const items = (await bridgeSetup.invoke(own.address, "open_notebook", { notebookId: id })).mathDocument.items.length;
      await useCase.click();
      await expect.poll(async () => (await bridgeSetup.invoke(own.address, "open_notebook", { notebookId: id })).mathDocument.items.length, { timeout: limit(15_000) }).toBe(items + 1);
      expect(await viewer.locator("[role=alert]").count()).toBe(0);
      expect(errors).toEqual([]);
      await context.close();
    } finally {
      await own.stop();
    }
  });

  it("guides a scalar item: started on the item, its cases drawn side by side, a case applied and undone", async () => {
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const own = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US", "--tutor", tutor.url], {
      env: { ...process.env, DEEPSEEK_API_KEY_LUMARO: "sk-fake-guide-key" },
    });
    try {
      const { context, page, errors } = await open();
      await page.goto(own.address);
      await page.getByRole("button", { name: "Start thinking" }).click();
      await page.locator("#nb-expression").fill("x^2 + 4 = 0");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      await page.getByText("1 item · Confirm each role").waitFor();
      await page.getByRole("button", { name: "Use mathematics" }).click();
      const chooser = page.getByLabel("Mathematical item or argument");
      await expect.poll(() => chooser.locator("option").allTextContents(), { timeout: limit(15_000) }).toEqual(["x^2 + 4 = 0"]);
      const domain = page.getByLabel("Item number domain");
      expect(await domain.inputValue()).toBe("real");
      const listed = await bridgeSetup.invoke(own.address, "list_notebooks", {});
      const [{ id }] = Array.isArray(listed) ? listed : listed.notebooks;

      // The equation over the real numbers, and over the complex ones.
      tutor.script(
        planText("scalar-algebra-v1", "Roots beyond the reals", [{ id: "complex", values: { domain: "complex" } }], [
          planStep("compare", "Both number domains", "Compare the equation over the real and the complex numbers.", "compare", ["current", "complex"]),
          planStep("solve", "Solve in each", "Solve the equation in each domain.", "solve", ["current", "complex"]),
        ]),
      );
      const asked = tutor.received.length;
      await page.getByRole("button", { name: "Use current selection" }).click();
      await page.locator("#nb-question").fill("Where are its roots?");
      await page.getByRole("button", { name: "Guide me" }).click();
      await page.getByRole("button", { name: "Open guide" }).click({ timeout: limit(20_000) });
      expect(tutor.received.length).toBe(asked + 1);
      const viewer = page.locator(".nb-topic-guide");
      await viewer.getByRole("heading", { name: "Both number domains" }).waitFor();
      await viewer.getByText("Checked mathematics").waitFor();
      // The learner's case beside the proposed one, each with its graph.
      const evidence = viewer.getByRole("region", { name: "Mathematical evidence" });
      const shown = evidence.locator(".nb-guide-side-by-side > li");
      expect(await shown.count()).toBe(2);
      expect(await shown.locator(".small-label").allInnerTexts()).toEqual(["Original context", "complex"]);
      expect(await shown.locator("svg.nb-graph-svg").count()).toBe(2);
      const boxes = await shown.evaluateAll((rows) => rows.map((row) => row.getBoundingClientRect().top));
      expect(boxes[0]).toBe(boxes[1]);
      // Only the proposed case applies.
      expect(await evidence.getByRole("button", { name: "Apply this case" }).count()).toBe(1);
      await bridgeSetup.settled(page);
      await expectDrawn(page, "guide-scalar-light-wide");
      await evidence.scrollIntoViewIfNeeded();
      await expectDrawn(page, "guide-scalar-cases-light-wide");

      await viewer.getByRole("button", { name: "Next", exact: true }).click();
      await viewer.getByRole("heading", { name: "Solve in each" }).waitFor();
      expect(await viewer.locator(".nb-guide-side-by-side").count()).toBe(0);
      await viewer.locator(".nb-guide-cards").getByText("Checked · Original context").waitFor();

      // The complex case applied to the item's context as one change, then undone.
      await evidence.locator("li", { hasText: "complex" }).getByRole("button", { name: "Apply this case" }).click();
      await bridgeSetup.settled(page);
      expect(await viewer.locator("[role=alert]").count()).toBe(0);
      await viewer.getByRole("button", { name: "Return to notebook" }).click();
      await expect.poll(() => domain.inputValue(), { timeout: limit(15_000) }).toBe("complex");
      await bridgeSetup.settled(page);
      await page.locator("body").click({ position: { x: 2, y: 2 } });
      await page.keyboard.press("Control+z");
      await expect.poll(() => domain.inputValue(), { timeout: limit(15_000) }).toBe("real");
      expect(errors).toEqual([]);
      await context.close();

      // The guide opened again in the other looks.
      for (const [scheme, size, width, height] of [
        ["dark", "wide", 1280, 832],
        ["light", "narrow", 420, 640],
        ["dark", "narrow", 420, 640],
      ]) {
        const now = await bridgeSetup.invoke(own.address, "open_notebook", { notebookId: id });
        const [guide] = now.guides;
        await bridgeSetup.invoke(own.address, "set_guide_view", {
          commandId: crypto.randomUUID(),
          notebookId: id,
          expectedRevision: now.notebook.revision,
          payload: { guideId: guide.id, stepId: "compare", open: true },
        });
        const look = await open({ scheme, width, height });
        await look.page.goto(own.address);
        await look.page.getByRole("button", { name: "Continue" }).click();
        await look.page.locator(".nb-topic-guide").getByRole("heading", { name: "Both number domains" }).waitFor();
        await bridgeSetup.settled(look.page);
        await expectDrawn(look.page, `guide-scalar-${scheme}-${size}`);
        expect(look.errors).toEqual([]);
        await look.context.close();
      }
    } finally {
      await own.stop();
    }
  });

  it("retries saving a guide the store refused, then opens it", async () => {
    // A notebook of its own, whose store refuses to write a guide's result
    // until the test lets it (the service holds the result meanwhile).
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const own = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US", "--tutor", tutor.url], {
      env: { ...process.env, DEEPSEEK_API_KEY_LUMARO: "sk-fake-guide-key" },
    });
    try {
      const { context, page, errors } = await open();
      await page.goto(own.address);
      await page.getByRole("button", { name: "Start thinking" }).click();
      await page.locator("#nb-expression").fill("x^2 + 2x + c\nc = -3");
      const use = page.getByRole("button", { name: "Use expression" });
      await expect.poll(() => use.isEnabled(), { timeout: limit(15_000) }).toBe(true);
      await use.click();
      await page.getByText("Give x a value to see where it lands.").waitFor();
      const [store] = (await readdir(dataDir, { recursive: true })).filter((name) => name.endsWith(".sqlite3") && !name.includes("copies"));
      const sql = (text) => execFileSync("sqlite3", ["-cmd", ".timeout 5000", path.join(dataDir, store), text]);
      sql("CREATE TRIGGER refuse_guide_result BEFORE UPDATE OF result ON guide_attempts WHEN NEW.result IS NOT NULL BEGIN SELECT RAISE(ABORT, 'refused'); END;");

      tutor.script(POLYNOMIAL_PLAN);
      await page.locator("#nb-question").fill("Where are the roots?");
      await page.getByRole("button", { name: "Guide me" }).click();
      const retry = page.getByRole("button", { name: "Retry saving" });
      await retry.waitFor({ timeout: limit(20_000) });
      await page.getByText("Guide received · waiting to save").first().waitFor();
      expect(await page.getByRole("button", { name: "Open guide" }).count()).toBe(0);
      await bridgeSetup.settled(page);
      await expectDrawn(page, "guide-waiting-light-wide");

      // Still refused: the result stays held and the offer stays.
      await retry.click();
      await bridgeSetup.settled(page);
      await retry.waitFor();
      // Let through, the held result is saved as it was received.
      sql("DROP TRIGGER refuse_guide_result;");
      await retry.click();
      await page.getByRole("button", { name: "Open guide" }).click({ timeout: limit(20_000) });
      await page.getByRole("heading", { name: "Complete the square" }).waitFor();
      expect(await page.getByRole("button", { name: "Retry saving" }).count()).toBe(0);
      expect(errors).toEqual([]);
      await context.close();
    } finally {
      await own.stop();
    }
  });

  it("walks through the three authored explorations offline and exports the journal", async () => {
    const { context, page, errors } = await open();
    const sent = [];
    page.on("request", (request) => request.url().endsWith("/invoke") && sent.push(request.postDataJSON()?.command));
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Start thinking" }).waitFor();
    await bridgeSetup.settled(page);
    const before = sent.length;
    await page.getByRole("main").getByRole("button", { name: "Discover", exact: true }).click();

    // Discover: the odd-layer conjecture kept in the journal.
    await page.getByText("EPSILON / THE ART OF NOTICING").waitFor();
    await page.getByRole("button", { name: "Patterns" }).click();
    await page.getByText("1 = 1²").waitFor();
    await page.getByRole("button", { name: "Another angle" }).click();
    await page.getByText("1 + 3 = 2²").waitFor();
    await page.getByRole("button", { name: "Keep this conjecture" }).click();
    await page.getByText("Conjecture added to your journal.").waitFor();

    // The exploration's own pages, and one way back: no desk of its own
    // beside the way back to the notebook's.
    const nav = page.getByRole("navigation", { name: "Exploration pages" });
    expect(await nav.getByRole("button").allInnerTexts()).toEqual(["Polynomial", "Structure studio", "Discover", "Journal", "About", "Leave the exploration"]);

    // The polynomial with its scripted companion.
    await nav.getByRole("button", { name: "Polynomial" }).click();
    await page.getByText("Two roots, one meeting point. What do you think happens if you lift the curve a little higher?").waitFor();
    const verdict = page.locator(".ax-panel .ax-verdict").first();
    expect(await verdict.innerText()).toBe("The minimum is zero. There is one repeated real root.");
    await page.getByRole("button", { name: "Try this case: TWO CROSSINGS" }).click();
    expect(await verdict.innerText()).toBe("The minimum is negative. There are two distinct real roots.");
    await page.getByRole("tab", { name: "Roots" }).click();
    await page.locator(".ax-lens").getByText("−2.41, 0.41").waitFor();
    await page.getByRole("button", { name: "Increase c" }).click();
    expect(await page.locator("label[for=ax-c]").innerText()).toBe("Parameter c = −0.9");
    await page.getByRole("button", { name: "Undo parameter change" }).click();
    expect(await page.locator("label[for=ax-c]").innerText()).toBe("Parameter c = −1");
    await page.getByRole("button", { name: "Try this case: BEYOND THE AXIS" }).click();
    await page.locator(".ax-lens").getByText("No real roots").waitFor();
    // Pages that are not images, or cannot be opened, are refused in words.
    const pages = page.locator(".ax-panel input[type=file]");
    await pages.setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("x^2") });
    await page.getByText("Choose one or more image files.").waitFor();
    await pages.setInputFiles({ name: "page.png", mimeType: "image/png", buffer: Buffer.from("not a picture") });
    await page.getByText("That image could not be opened. Try another file.").waitFor();
    await page.getByRole("button", { name: "Yes, it is x²" }).click();
    await page.getByText("Thank you. I will read it as x².").waitFor();
    for (let i = 0; i < 3; i += 1) await page.getByRole("button", { name: "Next step", exact: true }).click();
    await page.getByText("A MINIMUM TELLS A STORY").waitFor();
    await page.getByRole("button", { name: "Save to journal" }).click();
    await page.getByLabel("Investigation title").fill("Roots again");
    await page.getByRole("dialog").getByRole("button", { name: "Save to journal" }).click();
    await page.getByText("Saved in your journal.").waitFor();

    // The structure studio with k = 2: the identity 3.
    await nav.getByRole("button", { name: "Structure studio" }).click();
    await page.getByText("A SMALL UNIVERSE. YOUR RULES.").waitFor();
    await page.locator("#ax-k").fill("2");
    await page.getByText("The identity row · e = 3").waitFor();
    await page.getByRole("button", { name: "4 star 4 equals 0" }).click();
    await page.getByText("4 ⋆ 4 = (4 + 4 + 2) mod 5 = 10 mod 5 = 0").waitFor();
    // The chosen cell stands out from the others.
    const fill = (name) => page.getByRole("button", { name }).evaluate((cell) => getComputedStyle(cell).backgroundColor);
    expect(await fill("4 star 4 equals 0")).not.toBe(await fill("4 star 3 equals 4"));

    // About: a composition chosen and the walkthrough's steps.
    await nav.getByRole("button", { name: "About" }).click();
    await page.getByRole("button", { name: /Orbit/ }).click();
    await page.getByRole("button", { name: "Walkthrough step 3" }).click();
    await page.getByText("Keep what you noticed in your journal.").waitFor();
    await page.getByRole("dialog").getByRole("button", { name: "Close" }).click();

    // The journal: searched, then exported and read back.
    await nav.getByRole("button", { name: "Journal" }).click();
    await page.getByLabel("Find an investigation").fill("cubes");
    await page.getByText("No thought with that name yet.").waitFor();
    await page.getByRole("button", { name: "Show every investigation" }).click();
    await page.getByText("Every square grows by an odd number").waitFor();
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export journal" }).click()]);
    expect(download.suggestedFilename()).toBe("lumaro-journal.json");
    await page.getByText("Your journal has been exported.").waitFor();
    const exported = JSON.parse(await readFile(await download.path(), "utf8"));
    expect(exported).toMatchObject({ application: "Lumaro", format: "exploration-v1" });
    expect(exported.investigations.map((entry) => entry.title)).toEqual(["Roots again", "Every square grows by an odd number", "Roots that disappear", "A home for every element"]);
    expect(exported.authoredSnapshots.current).toMatchObject({ title: "Roots again", c: 3, k: 2, composition: "orbit", page: "journal" });
    expect(exported.authoredSnapshots.snapshots).toEqual([]);

    // Back on the notebook's desk, the investigation kept in the archive on
    // the way, and everything kept after a reload.
    await page.getByRole("button", { name: "Leave the exploration" }).click();
    await page.getByRole("button", { name: "Start thinking" }).waitFor();
    const archive = JSON.parse(await page.evaluate(() => localStorage.getItem("lumaro-authored-v2")));
    expect(archive.snapshots.map((record) => record.title)).toEqual(["Roots again"]);
    expect(sent.slice(before).filter((command) => !["global_tutor_activity", "list_notebooks", "list_notebook_summaries"].includes(command))).toEqual([]);
    await page.reload();
    await page.getByRole("button", { name: "Structure studio" }).click();
    await page.getByText("The identity row · e = 3").waitFor();

    // An archive of an older version is not used: a fresh record, saving blocked.
    await page.evaluate(() => localStorage.setItem("lumaro-authored-v2", JSON.stringify({ version: 1, current: {}, snapshots: [] })));
    await page.reload();
    await page.getByRole("button", { name: "Structure studio" }).click();
    await page.getByText("This investigation stays open. Storage is unavailable; export your journal before starting another.").waitFor();
    await page.getByText("The identity row · e = 0").waitFor();
    await page.locator("#ax-k").fill("1");
    expect(JSON.parse(await page.evaluate(() => localStorage.getItem("lumaro-authored-v2"))).version).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each([
    ["light", "wide", 1280, 832],
    ["dark", "wide", 1280, 832],
    ["light", "narrow", 420, 640],
    ["dark", "narrow", 420, 640],
  ])("draws the polynomial, counting and data guides and the explorations in %s, %s", async (scheme, size, width, height) => {
    const { context, page, errors } = await open({ scheme, width, height });
    const look = `${scheme}-${size}`;
    // The polynomial guide, the counting guide and the data guide, each
    // opened on its first step in the notebook.
    const listed = await bridgeSetup.invoke(bridge.address, "list_notebooks", {});
    const [{ id }] = Array.isArray(listed) ? listed : listed.notebooks;
    const showGuide = async (title, stepId) => {
      const now = await current(id);
      const guide = (now.guides || []).find((entry) => JSON.stringify(entry).includes(title));
      expect(guide, title).toBeTruthy();
      await bridgeSetup.invoke(bridge.address, "set_guide_view", {
        commandId: crypto.randomUUID(),
        notebookId: id,
        expectedRevision: now.notebook.revision,
        payload: { guideId: guide.id, stepId, open: true },
      });
      await page.goto(bridge.address);
      await page.getByRole("button", { name: "Continue" }).click();
    };
    await showGuide("Roots as c moves", "square");
    await page.getByRole("heading", { name: "Complete the square" }).waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn(page, `guide-polynomial-${look}`);
    await showGuide("Counting codes", "count");
    await page.locator(".nb-topic-guide").getByRole("heading", { name: "Count both cases" }).waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn(page, `guide-counting-${look}`);
    await showGuide("Heights at a glance", "summary");
    await page.locator(".nb-topic-guide").getByRole("heading", { name: "Summarise the heights" }).waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn(page, `guide-data-${look}`);

    await page.getByRole("link", { name: "Your desk" }).click();
    await page.getByRole("button", { name: "Structure studio" }).click();
    await page.getByText("A SMALL UNIVERSE. YOUR RULES.").waitFor();
    await expectDrawn(page, `exploration-studio-${look}`);
    const nav = page.getByRole("navigation", { name: "Exploration pages" });
    for (const [name, marker] of [
      ["Polynomial", "Scripted companion · room to imagine"],
      ["Discover", "EPSILON / THE ART OF NOTICING"],
      ["Journal", "Export journal"],
    ]) {
      await nav.getByRole("button", { name, exact: true }).click();
      await page.getByText(marker).first().waitFor();
      await expectDrawn(page, `exploration-${name.toLowerCase()}-${look}`);
    }
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each([
    ["light", "wide", 1280, 832],
    ["dark", "wide", 1280, 832],
    ["light", "narrow", 420, 640],
    ["dark", "narrow", 420, 640],
  ])("draws a guide and the explorations under a Portuguese locale in %s, %s", async (scheme, size, width, height) => {
    if (!portuguese) {
      const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
      folders.push(dataDir);
      portuguese = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--tutor", tutor.url], {
        env: { ...process.env, DEEPSEEK_API_KEY_LUMARO: "sk-fake-guide-key" },
      });
      // The polynomial guide, asked once under this locale.
      const made = await open({ locale: "pt-BR" });
      await made.page.goto(portuguese.address);
      await made.page.getByRole("button", { name: "Start thinking" }).click();
      await made.page.locator("#nb-expression").fill("x^2 + 2x + c\nc = -3");
      const use = made.page.getByRole("button", { name: "Use expression" });
      await expect.poll(() => use.isEnabled(), { timeout: limit(15_000) }).toBe(true);
      await use.click();
      await made.page.getByText("Give x a value to see where it lands.").waitFor();
      tutor.script(POLYNOMIAL_PLAN);
      await made.page.locator("#nb-question").fill("Where are the roots?");
      await made.page.getByRole("button", { name: "Guide me" }).click();
      await made.page.getByRole("button", { name: "Open guide" }).click({ timeout: limit(20_000) });
      await made.page.getByRole("heading", { name: "Complete the square" }).waitFor();
      expect(made.errors).toEqual([]);
      await made.context.close();
    }
    const { context, page, errors } = await open({ scheme, width, height, locale: "pt-BR" });
    const look = `pt-BR-${scheme}-${size}`;
    await page.goto(portuguese.address);
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("heading", { name: "Complete the square" }).waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn(page, `guide-polynomial-${look}`);
    await page.getByRole("link", { name: "Your desk" }).click();
    await page.getByRole("button", { name: "Structure studio" }).click();
    await page.getByText("A SMALL UNIVERSE. YOUR RULES.").waitFor();
    await expectDrawn(page, `exploration-studio-${look}`);
    const nav = page.getByRole("navigation", { name: "Exploration pages" });
    for (const [name, marker] of [
      ["Polynomial", "Scripted companion · room to imagine"],
      ["Discover", "EPSILON / THE ART OF NOTICING"],
      ["Journal", "Export journal"],
    ]) {
      await nav.getByRole("button", { name, exact: true }).click();
      await page.getByText(marker).first().waitFor();
      await expectDrawn(page, `exploration-${name.toLowerCase()}-${look}`);
    }
    expect(errors).toEqual([]);
    await context.close();
  });
});
