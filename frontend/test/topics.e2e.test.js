// The numbers, sequence and counting investigations end to end: the built
// page in Debian's Chromium against the real service hosted by the loopback
// test bridge. A learner studies 84 and 126 (their GCD with its Bézout
// certificate), proves a closed formula for the sum of the odd numbers, pages
// through the outcomes of a counting space, branches it, reloads and finds
// everything; in English (also under a Portuguese locale), light and dark, with
// nothing blank, cut off or missing a word. Screenshots go to
// build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { focusRingFaults, layoutFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { engineFormFaults } from "./support/math-faults.js";
import { wordFaults } from "./support/word-faults.js";
import { limit } from "./support/time.js";
import { boundsFields, REFUSED_SEQUENCE_BOUNDS, refusesAtTheField } from "./support/bounds-fields.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let browser;
const bridges = [];
const folders = [];

async function startBridge(languages) {
  const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dataDir);
  const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", languages]);
  bridges.push(bridge);
  return bridge.address;
}

async function open(address, { locale = "en-US", scheme = "light" } = {}) {
  const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, locale, colorScheme: scheme });
  context.setDefaultTimeout(limit(30_000));
  await context.addInitScript((chosen) => {
    try {
      if (!localStorage.getItem("lumaro-locale")) localStorage.setItem("lumaro-locale", chosen);
    } catch {
      // A refusing storage keeps the shell's languages.
    }
  }, locale);
  await bridgeSetup.watchCommands(context);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(address);
  return { context, page, errors };
}

// Drawn: words on the stage (or in the open dialog), nothing cut off, no
// missing word; then a screenshot.
// The readings typed in these tests, which the item chooser shows as the
// learner wrote them.
// The item list draws a typed minus as a minus ("s_n = 2n − 1").
const LEARNER_TEXTS = ["s_n = 2n - 1", "s_n = 2n − 1", "a_n = n^2"];

async function expectDrawn(page, where) {
  const words = (await page.evaluate(() => (document.querySelector("[role=dialog]") || document.querySelector(".tp-workspace"))?.innerText ?? "")).trim();
  expect(words.length, `${where} is blank`).toBeGreaterThan(40);
  expect.soft(await page.evaluate(layoutFaults), `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page, { learnerTexts: LEARNER_TEXTS }), `words at ${where}`).toEqual([]);
  expect.soft(await page.evaluate(engineFormFaults), `mathematics at ${where}`).toEqual([]);
  await page.screenshot({ path: path.join(ARTIFACTS, `topics-${where}.png`), fullPage: true });
}

// The LaTeX sources of the formulas inside `locator`.
const formulas = (locator) => locator.locator("annotation").allTextContents();

// A first scalar item, so that the document and its Add menu exist.
async function firstItem(page, { start, review, use }) {
  await page.getByRole("button", { name: start }).click();
  await page.locator("#nb-expression").fill("x + 1 = 3");
  await page.getByRole("button", { name: review }).click();
  await page.getByRole("button", { name: use }).click();
  await page.locator(".nb-item-bar select").waitFor();
}

async function addTopic(page, add, topic) {
  await page.getByRole("button", { name: add, exact: true }).click();
  await page.getByRole("menuitem", { name: topic }).click();
  const dialog = page.getByRole("dialog");
  await dialog.waitFor();
  return dialog;
}

// A view tab of the investigation on the stage.
const lensTab = (page, name, options = {}) => page.locator(".tp-workspace [role=tablist]").getByRole("tab", { name, exact: true, ...options });
const chooser = (page) => page.locator(".nb-item-bar select");
const options = (page) => chooser(page).locator("option").allTextContents();
async function choose(page, label) {
  const value = await chooser(page).locator("option", { hasText: label }).first().getAttribute("value");
  await chooser(page).selectOption(value);
}

describe.skipIf(!present)("numbers, sequence and counting investigations against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it("studies 84 and 126, proves a sum formula, pages a counting space, branches it and finds everything after a reload", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await open(address);
    await firstItem(page, { start: "Start thinking", review: "Review mathematics", use: "Use mathematics" });

    // The review dialog keeps its fields while it is closed and opened again.
    let dialog = await addTopic(page, "Add", "Numbers");
    expect(await dialog.getByRole("heading").textContent()).toBe("Study numbers");
    await dialog.getByLabel("Mathematical reading").fill("a = 84\nb = 126");
    await bridgeSetup.settled(page);
    await page.keyboard.press("Escape");
    dialog = await addTopic(page, "Add", "Numbers");
    expect(await dialog.getByLabel("Mathematical reading").inputValue()).toBe("a = 84\nb = 126");
    await dialog.getByRole("button", { name: "Review numbers" }).click();
    await dialog.getByRole("heading", { name: "Review these numbers" }).waitFor();
    expect(await formulas(dialog.locator(".tp-answer"))).toEqual(["a=84,\\quad b=126"]);
    // Nothing is used before the reading is confirmed; a changed field asks
    // for a new review.
    expect(await dialog.getByRole("button", { name: "Use these numbers" }).isDisabled()).toBe(true);
    await expectDrawn(page, "numbers-review-light");
    await dialog.getByLabel("Use these names, integer values and bindings").check();
    await dialog.getByRole("button", { name: "Use these numbers" }).click();
    await dialog.waitFor({ state: "detached" });

    // GCD, LCM and Euclid with the Bézout certificate 42 = (−1)·84 + 1·126.
    await page.getByRole("tablist", { name: "Numbers views" }).waitFor();
    // A field's focus ring hides no word beside it ("Value of a") and is not cut off.
    await page.getByLabel("Value of a").waitFor();
    expect(await page.evaluate(focusRingFaults, ".tp-workspace")).toEqual([]);
    await page.getByRole("button", { name: "Calculate" }).click();
    const bezout = page.getByTestId("bezout");
    await expect.poll(() => formulas(bezout)).toEqual(["42 = (-1)\\cdot 84 + 1\\cdot 126"]);
    expect(await formulas(page.locator(".tp-cards"))).toContain("\\gcd(84,126)=42");
    // A proposed Bézout identity is checked, a wrong GCD refuted.
    await page.getByLabel("Claim", { exact: true }).selectOption("bezout");
    await page.getByLabel("Proposed value").fill("42");
    await page.getByLabel("Coefficient u").fill("-1");
    await page.getByLabel("Coefficient v").fill("1");
    await page.getByRole("button", { name: "Check", exact: true }).click();
    await page.locator(".tp-cards").getByText("Established").waitFor();
    await page.getByLabel("Claim", { exact: true }).selectOption("gcd");
    await page.getByLabel("Proposed value").fill("21");
    await page.getByRole("button", { name: "Check", exact: true }).click();
    await page.locator(".tp-cards").getByText("Refuted").waitFor();
    // A malformed factor list is refused before anything is sent.
    await page.getByLabel("Claim", { exact: true }).selectOption("primeFactorisation");
    await page.getByLabel("Factors").fill("2^x");
    await page.getByRole("button", { name: "Check", exact: true }).click();
    await page.getByText("Use prime^exponent, separated by commas.").waitFor();
    await expectDrawn(page, "numbers-light");
    // The Euclid card kept in Working.
    await page.locator(".tp-card", { has: bezout }).getByRole("button", { name: "Keep result" }).click();
    await lensTab(page, "Working", { selected: true }).waitFor();
    await page.locator(".tp-kept").getByText("Current inputs").waitFor();
    await expect.poll(() => formulas(page.locator(".tp-kept [data-testid=bezout]"))).toEqual(["42 = (-1)\\cdot 84 + 1\\cdot 126"]);

    // The sum of the first m odd numbers is m², by induction.
    dialog = await addTopic(page, "Add", "Sequence");
    await dialog.getByLabel("Sequence name").fill("s");
    await dialog.getByLabel("Mathematical reading").fill("s_n = 2n - 1");
    await dialog.getByLabel("Unbounded above").uncheck();
    await dialog.getByRole("button", { name: "Review sequence" }).click();
    await dialog.getByText("Choose the first index and confirm a final index or an unbounded sequence.").waitFor();
    await dialog.getByLabel("Unbounded above").check();
    await dialog.getByRole("button", { name: "Review sequence" }).click();
    await dialog.getByText("First terms:").waitFor();
    expect((await formulas(dialog.locator(".tp-preview"))).slice(0, 4)).toEqual(["1", "3", "5", "7"]);
    await dialog.getByLabel("Use these indices, initial values, rule and parameter bindings").check();
    await dialog.getByRole("button", { name: "Use this sequence" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Sequence views" }).waitFor();
    await page.getByText("Integer index").waitFor();
    // The engine's forms are shown as the learner writes them: the rule, the
    // checked formula and the identity of its proof.
    expect(await formulas(page.locator(".tp-workspace .tp-head"))).toEqual(["s_{n}=2n-1"]);
    await page.getByLabel("Formula in n").fill("2n - 1");
    await page.getByRole("button", { name: "Check", exact: true }).click();
    const outcome = page.getByTestId("formula-outcome");
    await outcome.getByText("Established").waitFor();
    expect(await formulas(outcome)).toEqual(["2n-1", "2n-1 = 2n-1"]);
    await page.getByLabel("Claim", { exact: true }).selectOption("prefixSum");
    await page.getByLabel("Formula in m (number of terms)").fill("m^2");
    await page.getByRole("button", { name: "Check", exact: true }).click();
    await outcome.getByText("Prefix formula").waitFor();
    await outcome.getByText("Established").waitFor();
    await outcome.getByText("Induction step:").waitFor();
    expect(await formulas(outcome)).toEqual(["m^{2}"]);
    await page.locator(".tp-card", { has: outcome }).getByRole("button", { name: "Keep result" }).click();
    await lensTab(page, "Working", { selected: true }).waitFor();
    await page.locator(".tp-kept").getByTestId("formula-outcome").getByText("Established").waitFor();
    // Terms paged by twelve, and drawn.
    await lensTab(page, "Terms").click();
    await expect.poll(() => page.locator(".tp-table tbody tr").count()).toBe(12);
    await page.getByRole("button", { name: "Next", exact: true }).click();
    await expect.poll(() => page.locator(".tp-table tbody tr td").first().innerText()).toBe("13");
    await lensTab(page, "Plot").click();
    await expect.poll(() => page.locator(".tp-plot .tp-series-0 circle").count()).toBeGreaterThan(0);
    await expectDrawn(page, "sequence-light");

    // Two of four letters, unordered: 6 outcomes, shown four at a time.
    dialog = await addTopic(page, "Add", "Counting");
    await dialog.getByRole("button", { name: "Choose a group" }).waitFor();
    await dialog.getByText("1 pool · 0 parameters").waitFor();
    // An object added takes the keys for its name; taken away again, the
    // space is the four letters.
    await dialog.getByRole("button", { name: "Add object" }).click();
    const fifth = dialog.getByLabel("Object 5", { exact: true });
    await expect.poll(() => fifth.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.type("E");
    expect(await fifth.inputValue()).toBe("E");
    await dialog.getByRole("button", { name: "Remove object" }).nth(4).click();
    await expect.poll(() => dialog.locator(".tp-members li").count()).toBe(4);
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("heading", { name: "Review this counting space" }).waitFor();
    await expectDrawn(page, "counting-review-light");
    await dialog.getByLabel(/I confirm these objects/).check();
    await dialog.getByRole("button", { name: "Use this counting space" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Counting views" }).waitFor();
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => page.getByTestId("count-value").innerText()).toBe("Exact count: 6");
    // The exact count copied into a numbers investigation, recalculated from
    // this space when the copy is reviewed.
    await page.getByRole("button", { name: "Study it as numbers" }).click();
    dialog = page.getByRole("dialog");
    await dialog.getByText("The selected exact value will be copied. Its original calculation remains recorded.").waitFor();
    await dialog.getByRole("button", { name: "Review numbers" }).click();
    await expect.poll(() => formulas(dialog.locator(".tp-answer"))).toEqual(["n=6"]);
    await dialog.getByLabel("Use these names, integer values and bindings").check();
    await dialog.getByRole("button", { name: "Use these numbers" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Copied exact value: 6").waitFor();
    // Back to the counting space the value came from.
    await page.getByRole("button", { name: "View copied result and original" }).click();
    await page.getByRole("tablist", { name: "Counting views" }).waitFor();
    await lensTab(page, "Outcomes").click();
    await page.getByLabel("Rows").fill("4");
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByText("Outcomes 1–4 of 6").waitFor();
    expect(await page.getByTestId("outcome-rows").locator("li").allInnerTexts()).toEqual(["A, B", "A, C", "A, D", "B, C"]);
    await page.getByRole("button", { name: "Next window" }).click();
    await page.getByText("Outcomes 5–6 of 6").waitFor();
    expect(await page.getByTestId("outcome-rows").locator("li").allInnerTexts()).toEqual(["B, D", "C, D"]);
    await expectDrawn(page, "counting-light");

    // A branch of the counting space: a new item beside the original, whose
    // outcomes can be compared window for window.
    const before = (await options(page)).length;
    await page.getByRole("button", { name: "Create a branch" }).click();
    await expect.poll(async () => (await options(page)).length).toBe(before + 1);
    await lensTab(page, "Outcomes").click();
    await page.getByLabel("Rows").fill("4");
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByText("Outcomes 1–4 of 6").waitFor();
    const compared = await page.getByLabel("Compare outcomes with").locator("option").evaluateAll((list) => list.map((o) => o.value).filter(Boolean));
    expect(compared).toHaveLength(1);
    await page.getByLabel("Compare outcomes with").selectOption(compared[0]);
    await expect.poll(() => page.getByTestId("outcome-rows").count()).toBe(2);
    expect(await page.getByTestId("outcome-rows").nth(1).locator("li").allInnerTexts()).toEqual(["A, B", "A, C", "A, D", "B, C"]);
    expect(errors).toEqual([]);

    // After a reload: every item, the Numbers calculations run again, the
    // sequence's kept proof in Working.
    await bridgeSetup.settled(page);
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await chooser(page).waitFor();
    await expect.poll(async () => (await options(page)).length).toBe(before + 1);
    await choose(page, "a = 84");
    await page.getByRole("tablist", { name: "Numbers views" }).waitFor();
    await lensTab(page, "Working", { selected: true }).waitFor();
    await page.locator(".tp-kept").getByText("Current inputs").waitFor();
    await lensTab(page, "Numbers").click();
    await expect.poll(() => formulas(page.locator(".tp-cards [data-testid=bezout]"))).toEqual(["42 = (-1)\\cdot 84 + 1\\cdot 126"]);
    // The view pane's scroll position is kept with the item.
    const scroller = page.getByTestId("topic-scroll");
    // Set again until it holds: the pane may still be laying its cards out.
    await expect
      .poll(() =>
        scroller.evaluate((node) => {
          node.scrollTop = 100;
          return Math.round(node.scrollTop);
        }),
      )
      .toBe(100);
    await bridgeSetup.settled(page);
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("tablist", { name: "Numbers views" }).waitFor();
    await expect.poll(() => page.getByTestId("topic-scroll").evaluate((node) => Math.round(node.scrollTop))).toBe(100);
    // The Numbers screen has a Working lens too: wait for the sequence's own
    // screen before opening its lens.
    await choose(page, "s_n = 2n − 1");
    await page.getByRole("tablist", { name: "Sequence views" }).waitFor();
    await lensTab(page, "Working").click();
    await page.locator(".tp-kept").getByTestId("formula-outcome").getByText("Established").waitFor();
    await page.getByRole("button", { name: "Use dark mode" }).click();
    await expectDrawn(page, "sequence-working-dark");
    await lensTab(page, "Plot").click();
    await expect.poll(() => page.locator(".tp-plot .tp-series-0 circle").count()).toBeGreaterThan(0);
    await expectDrawn(page, "sequence-plot-dark");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("reads the sequence's plot bounds in the notebook's decimal comma, refuses at the field the ones the plot cannot use and keeps the others through a reload", async () => {
    const address = await startBridge("pt-BR");
    const { context, page, errors } = await open(address, { locale: "pt-BR" });
    await firstItem(page, { start: "Start thinking", review: "Review mathematics", use: "Use mathematics" });
    const dialog = await addTopic(page, "Add", "Sequence");
    await dialog.getByLabel("Mathematical reading").fill("a_n = n^2");
    await dialog.getByRole("button", { name: "Review sequence" }).click();
    await dialog.getByText("First terms:").waitFor();
    await dialog.getByLabel("Use these indices, initial values, rule and parameter bindings").check();
    await dialog.getByRole("button", { name: "Use this sequence" }).click();
    await dialog.waitFor({ state: "detached" });
    const toBounds = async () => {
      await lensTab(page, "Plot").click();
      await page.getByRole("button", { name: "Plot bounds and comparisons" }).click();
    };
    await toBounds();
    const bounds = page.locator(".tp-workspace .gm-bounds");
    const fields = boundsFields(page, bounds);
    const { field, fault, shown } = fields;
    const reloaded = async () => {
      await bridgeSetup.settled(page);
      await page.reload();
      await page.getByRole("button", { name: "Continue" }).click();
      await choose(page, "a_n = n^2");
      await page.getByRole("tablist", { name: "Sequence views" }).waitFor();
      await toBounds();
    };
    await expect.poll(shown).toEqual(["0", "12", "-2", "20"]);
    // −2.5 written in the notebook's notation is kept.
    await field("Left").fill("-2,5");
    await field("Left").press("Enter");
    await reloaded();
    await expect.poll(shown).toEqual(["-2,5", "12", "-2", "20"]);
    // What the plot cannot use stays as typed, with the reason at its field.
    await refusesAtTheField(fields, "Right", REFUSED_SEQUENCE_BOUNDS);
    // The other pair is kept meanwhile; "Fit points" replaces every field.
    await field("Top").fill("30,5");
    await field("Top").press("Enter");
    expect(await fault("Right").allTextContents()).toEqual(["Write this bound as a number."]);
    await expectDrawn(page, "sequence-bounds-refused-pt-BR");
    await reloaded();
    await expect.poll(shown).toEqual(["-2,5", "12", "-2", "30,5"]);
    await expect.poll(() => page.locator(".tp-plot .tp-series-0 circle").count()).toBeGreaterThan(0);
    await page.getByRole("button", { name: "Fit points" }).click();
    await expect.poll(shown).toEqual(["0,5", "12,5", "-14,4", "158,4"]);
    expect(await bounds.getByRole("alert").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("speaks English under a Portuguese locale in each review and workspace, with the Portuguese notation, light and dark", async () => {
    const address = await startBridge("pt-BR");
    const { context, page, errors } = await open(address, { locale: "pt-BR" });
    await firstItem(page, { start: "Start thinking", review: "Review mathematics", use: "Use mathematics" });

    let dialog = await addTopic(page, "Add", "Numbers");
    expect(await dialog.getByRole("heading").textContent()).toBe("Study numbers");
    await dialog.getByLabel("Mathematical reading").fill("a = 84\nb = 126");
    await dialog.getByRole("button", { name: "Review numbers" }).click();
    await dialog.getByRole("heading", { name: "Review these numbers" }).waitFor();
    await expectDrawn(page, "numbers-review-pt-BR-light");
    await dialog.getByLabel("Use these names, integer values and bindings").check();
    await dialog.getByRole("button", { name: "Use these numbers" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Numbers views" }).waitFor();
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByText("Bézout certificate:").waitFor();
    await expectDrawn(page, "numbers-pt-BR-light");
    await page.getByRole("button", { name: "Use dark mode" }).click();
    // The GCD and the LCM in the notebook's notation, their arguments
    // separated as a decimal comma asks.
    expect(await formulas(page.locator(".tp-cards"))).toContain("\\operatorname{mdc}(84; 126)=42");
    expect(await formulas(page.locator(".tp-cards"))).toContain("\\operatorname{mmc}(84; 126) = 252");
    await expectDrawn(page, "numbers-pt-BR-dark");
    await page.getByRole("button", { name: "Use light mode" }).click();

    dialog = await addTopic(page, "Add", "Sequence");
    await dialog.getByLabel("Mathematical reading").fill("a_n = n^2");
    await dialog.getByRole("button", { name: "Review sequence" }).click();
    await dialog.getByText("First terms:").waitFor();
    await expectDrawn(page, "sequence-review-pt-BR-light");
    await dialog.getByLabel("Use these indices, initial values, rule and parameter bindings").check();
    await dialog.getByRole("button", { name: "Use this sequence" }).click();
    await dialog.waitFor({ state: "detached" });
    await lensTab(page, "Sums").click();
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByText("Sum of 4 terms from index 1:").waitFor();
    await expectDrawn(page, "sequence-pt-BR-light");

    dialog = await addTopic(page, "Add", "Counting");
    await dialog.getByRole("button", { name: "Assign roles" }).click();
    await dialog.getByLabel("Roles, in order").fill("Chair, Secretary");
    await dialog.getByText("1 pool · 0 parameters").waitFor();
    await expectDrawn(page, "counting-review-pt-BR-light");
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByLabel(/I confirm these objects/).check();
    await dialog.getByRole("button", { name: "Use this counting space" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => page.getByTestId("count-value").innerText()).toBe("Exact count: 12");
    await lensTab(page, "Reasoning").click();
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByText("Ordered, without repetition: n·(n−1)·…·(n−k+1)").waitFor();
    await page.getByRole("button", { name: "Use dark mode" }).click();
    await expectDrawn(page, "counting-pt-BR-dark");
    expect(errors).toEqual([]);
    await context.close();
  });
});
