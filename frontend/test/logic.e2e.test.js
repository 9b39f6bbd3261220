// The logic proof screens end to end: the built page in Debian's Chromium
// against the real service hosted by the loopback test bridge. A learner
// reviews "P -> Q, P, Q" as an argument, writes a modus ponens proof by
// keyboard and sees it complete, sees a wrong citation rejected at its line,
// opens and discharges a subproof for "P -> P", builds a truth table, finds a
// countermodel for affirming the consequent and edits it, and changes a
// premise and rebases the proof; in English (also under a Portuguese
// locale), light and dark, wide and compact, with nothing blank, cut off or
// missing a word. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { focusRingFaults, layoutFaults } from "./support/layout-faults.js";
import { engineFormFaults } from "./support/math-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { wordFaults } from "./support/word-faults.js";
import { limit } from "./support/time.js";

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

const WIDE = { width: 1500, height: 1000 };
const NARROW = { width: 1280, height: 832 };

async function open(address, { locale = "en-US", scheme = "light", viewport = WIDE } = {}) {
  const context = await browser.newContext({ viewport, locale, colorScheme: scheme });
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

// The texts the learner types, which the screens show as written.
const LEARNER_TEXTS = ["P -> Q", "P -> P", "P or Q", "p -> q"];

// `show` names what the screenshot should hold in view when the argument
// scrolls.
async function expectDrawn(page, where, show = null) {
  if (show) await page.locator(show).first().scrollIntoViewIfNeeded();
  const words = (await page.evaluate(() => (document.querySelector("[role=dialog]") || document.querySelector(".lg-workspace") || document.querySelector(".lg-review"))?.innerText ?? "")).trim();
  expect(words.length, `${where} is blank`).toBeGreaterThan(40);
  expect.soft(await page.evaluate(layoutFaults), `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page, { learnerTexts: LEARNER_TEXTS }), `words at ${where}`).toEqual([]);
  expect.soft(await page.evaluate(engineFormFaults), `mathematics at ${where}`).toEqual([]);
  await page.screenshot({ path: path.join(ARTIFACTS, `logic-${where}.png`), fullPage: true });
}

// A value the page reaches once its commands have answered.
const eventually = (read) => expect.poll(read, { timeout: limit(15_000) });
const formulas = (locator) => locator.locator("annotation").allTextContents();
const lines = (page) => page.getByTestId("proof-line");
const status = (page) => page.locator(".lg-header .lg-status");
const tab = (page, name) => page.getByRole("tablist", { name: "Logic views" }).getByRole("tab", { name, exact: true });

// The logic family of the review pane with `text` as the draft: before a
// first document, the draft's first review brings the pane in.
async function openLogicReview(page, text) {
  await page.locator("#nb-expression").fill(text);
  const logic = page.getByRole("tab", { name: "Logic", exact: true });
  if (!(await logic.count())) await page.getByRole("button", { name: "Review mathematics" }).click();
  await logic.click();
  await page.getByRole("button", { name: "Review logic" }).click();
  await page.getByRole("button", { name: "Propose symbols from reading" }).waitFor();
}

// Reviews the draft as logic and accepts it; `roles` overrides the roles the
// review starts with (by row, 1-based).
async function reviewArgument(page, text, roles = {}) {
  await openLogicReview(page, text);
  for (const [row, role] of Object.entries(roles)) await page.getByLabel(`Logical role ${row}`).selectOption({ label: role });
  await page.getByRole("button", { name: "Use argument" }).click();
  await page.locator(".lg-workspace").waitFor();
  await page.getByRole("tablist", { name: "Logic views" }).waitFor();
}

// Writes one line with the keyboard alone: the conclusion, Tab to the rule,
// its citations chosen by their labels, Enter in the conclusion to add it.
async function writeLine(page, conclusion, rule, citations = [], subproofs = []) {
  const field = page.getByLabel("Proof line conclusion");
  await field.focus();
  await page.keyboard.type(conclusion);
  await page.getByLabel("Deduction rule").selectOption({ label: rule });
  for (const [i, label] of citations.entries()) {
    const select = page.getByLabel(`Citation ${i + 1}`, { exact: true });
    const value = await select.locator("option", { hasText: label }).first().getAttribute("value");
    await select.selectOption(value);
  }
  for (const [i, label] of subproofs.entries()) {
    const select = page.getByLabel(`Subproof ${i + 1}`, { exact: true });
    const value = await select.locator("option", { hasText: label }).first().getAttribute("value");
    await select.selectOption(value);
  }
  const before = await lines(page).count();
  await field.focus();
  await page.keyboard.press("Enter");
  await eventually(() => lines(page).count()).toBe(before + 1);
  await page.getByText("Checking…").waitFor({ state: "detached", timeout: limit(15_000) });
}

describe.skipIf(!present)("logic proof screens against the real service", () => {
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

  it("says what is missing when a proof without lines is checked, and says it no more once a line is written", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await open(address, { viewport: NARROW });
    await page.getByRole("button", { name: "Start thinking" }).click();
    await reviewArgument(page, "P -> Q\nP\nQ");
    expect(await lines(page).count()).toBe(0);
    const missing = page.locator(".lg-operations").getByText("Nothing to check yet: this proof has no lines. Write its first line under “Add a line”.");
    await page.getByRole("button", { name: "Check proof" }).click();
    await missing.waitFor();
    await eventually(() => status(page).innerText()).toBe("Proof in progress");
    await expectDrawn(page, "check-without-lines");
    await writeLine(page, "P -> Q", "Premise", ["premise 1"]);
    await missing.waitFor({ state: "detached" });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("checks the goal chosen while the last line's check is still out", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await open(address, { viewport: NARROW });
    await page.getByRole("button", { name: "Start thinking" }).click();
    await reviewArgument(page, "P -> Q\nP\nQ");
    await writeLine(page, "P -> Q", "Premise", ["premise 1"]);
    await writeLine(page, "P", "Premise", ["premise 2"]);
    // A field's focus ring hides no word beside it and is not cut off.
    expect(await page.evaluate(focusRingFaults, ".lg-workspace")).toEqual([]);
    // The next checks are held until released, as on a slow machine.
    const checks = await bridgeSetup.hold(page, "check_logic_proof");
    const field = page.getByLabel("Proof line conclusion");
    await field.fill("Q");
    await page.getByLabel("Deduction rule").selectOption({ label: "Implication elimination" });
    for (const [i, label] of ["line 1", "line 2"].entries()) {
      const select = page.getByLabel(`Citation ${i + 1}`, { exact: true });
      await select.selectOption(await select.locator("option", { hasText: label }).first().getAttribute("value"));
    }
    await field.focus();
    await page.keyboard.press("Enter");
    await eventually(() => lines(page).count()).toBe(3);
    await eventually(() => checks.count()).toBe(1);
    // The goal is chosen while that check is out; its own check follows it.
    await lines(page).nth(2).getByRole("button", { name: "Check as goal" }).click();
    await lines(page).nth(2).locator(".lg-goal-mark").waitFor();
    await checks.release();
    await eventually(() => status(page).innerText()).toBe("Proof complete");
    expect(await lines(page).locator(".lg-outcome").allInnerTexts()).toEqual(["Checked", "Checked", "Checked"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("writes a modus ponens proof by keyboard, rejects a wrong citation at its line, builds its truth table and rebases it onto changed premises", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await open(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await reviewArgument(page, "P -> Q\nP\nQ");
    expect(await formulas(page.locator(".lg-premises"))).toEqual(["P \\to Q", "P"]);
    expect(await formulas(page.locator(".lg-goal"))).toContain("Q");
    await eventually(() => status(page).innerText()).toBe("Proof in progress");
    expect(await page.evaluate(focusRingFaults, ".lg-workspace")).toEqual([]);

    // The first line by the keyboard alone: the conclusion, Tab to the rule
    // (chosen by typing its name), Tab to the citation (the first choice),
    // back to the conclusion and Enter.
    await page.getByLabel("Proof line conclusion").focus();
    await page.keyboard.type("P -> Q");
    await page.keyboard.press("Tab");
    await page.keyboard.type("Premise");
    expect(await page.getByLabel("Deduction rule").inputValue()).toBe("premise");
    await page.keyboard.press("Tab");
    await page.keyboard.press("ArrowDown");
    expect(await page.getByLabel("Citation 1", { exact: true }).locator("option:checked").innerText()).toBe("premise 1: P -> Q");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    await eventually(() => lines(page).count()).toBe(1);
    await eventually(() => lines(page).nth(0).locator(".lg-outcome").innerText()).toBe("Checked");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Proof line conclusion");
    await writeLine(page, "P", "Premise", ["premise 2"]);
    // A wrong citation: implication elimination from line 2 twice.
    await writeLine(page, "Q", "Implication elimination", ["line 2", "line 2"]);
    const wrong = lines(page).nth(2);
    await eventually(() => wrong.locator(".lg-outcome").innerText()).toBe("Review");
    expect(await wrong.locator(".lg-diagnostic").innerText()).not.toBe("");
    await eventually(() => lines(page).nth(0).locator(".lg-outcome").innerText()).toBe("Checked");
    await expectDrawn(page, "rejected-light");

    // Revised with the right citations and chosen as the goal: complete.
    await wrong.getByRole("button", { name: "Edit" }).click();
    expect(await page.getByLabel("Proof line conclusion").inputValue()).toBe("Q");
    const second = page.getByLabel("Citation 1", { exact: true });
    await second.selectOption(await second.locator("option", { hasText: "line 1" }).first().getAttribute("value"));
    await page.getByRole("button", { name: "Save and check" }).click();
    await eventually(() => lines(page).nth(2).locator(".lg-outcome").innerText()).toBe("Checked");
    await lines(page).nth(2).getByRole("button", { name: "Check as goal" }).click();
    await eventually(() => status(page).innerText()).toBe("Proof complete");
    expect(await lines(page).nth(2).locator(".lg-goal-mark").innerText()).toBe("Selected goal");
    expect(await lines(page).nth(2).locator(".lg-cites").innerText()).toBe("Cites line 1, line 2");
    await lines(page).nth(2).getByRole("button", { name: "Inspect line 3: Q" }).click();
    await page.getByText("Rule checked for this proof version.").waitFor();
    await expectDrawn(page, "complete-light");

    // Its truth table: every premise-satisfying assignment satisfies Q.
    await tab(page, "Truth table").click();
    await page.getByRole("button", { name: "Build truth table" }).click();
    await page.getByText("Every premise-satisfying assignment satisfies the goal.").waitFor();
    await page.getByText("4 assignments · 1 satisfies the premises").waitFor();
    expect(await page.locator(".lg-table tbody tr").count()).toBe(4);
    expect(await formulas(page.locator(".lg-table thead"))).toEqual(["P", "Q", "(P \\to Q)"]);
    await expectDrawn(page, "truth-light", ".lg-table");

    // A changed premise makes a new version; the steps are rebased onto it.
    await tab(page, "Working").click();
    await page.getByLabel("Argument premises").fill("P -> Q\nP\nP or Q");
    await page.getByRole("button", { name: "Save argument version" }).click();
    await page.getByText("Review affected steps").waitFor();
    await eventually(() => page.locator(".lg-premises li").count()).toBe(3);
    expect(await page.getByLabel("Choose its current premise 2").locator("option:checked").innerText()).toBe("2. P");
    await expectDrawn(page, "rebase-light");
    await page.getByRole("button", { name: "Recheck reviewed steps" }).click();
    await page.getByText("Review affected steps").waitFor({ state: "detached" });
    await tab(page, "Proof").click();
    await eventually(() => lines(page).count()).toBe(3);
    await lines(page).nth(2).getByRole("button", { name: "Check as goal" }).click();
    await eventually(() => status(page).innerText()).toBe("Proof complete");
    // Reopened, the argument keeps its lines, its check and the view chosen.
    await bridgeSetup.settled(page);
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("tablist", { name: "Logic views" }).waitFor();
    await eventually(() => status(page).innerText()).toBe("Proof complete");
    expect(await lines(page).locator(".lg-outcome").allInnerTexts()).toEqual(["Checked", "Checked", "Checked"]);
    expect(await tab(page, "Proof").getAttribute("aria-selected")).toBe("true");

    // Followed across its versions: the current one complete on three
    // premises, the first with two premises and no lines.
    await tab(page, "Working").click();
    await page.getByRole("button", { name: "Follow earlier versions" }).click();
    const versions = page.getByTestId("argument-version");
    await eventually(() => versions.count()).toBeGreaterThan(2);
    const count = await versions.count();
    expect(await versions.first().innerText()).toContain(`Version ${count} · current · 3 lines · Proof complete`);
    expect(await versions.last().innerText()).toContain("Version 1 · 0 lines · Proof in progress");
    expect(await formulas(versions.first())).toEqual(["P \\to Q", "P", "P \\lor Q", "\\vdash", "Q"]);
    expect(await formulas(versions.last())).toEqual(["P \\to Q", "P", "\\vdash", "Q"]);
    await expectDrawn(page, "versions-light", ".lg-versions");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("enters a propositional argument in lower-case letters: read as letters, refused and cleared as their kind changes, proved complete and tabled", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await open(address, { viewport: NARROW });
    await page.getByRole("button", { name: "Start thinking" }).click();
    await openLogicReview(page, "p -> q\np\nq");
    const kind = (i) => page.getByLabel(`Symbol ${i} kind`).locator("option:checked");
    const refusals = page.locator(".nb-review-item").getByText("Use a declared predicate or an equality between terms.");
    const use = page.getByRole("button", { name: "Use argument" });
    // Letters standing as formulas are predicates of no places.
    expect(await page.getByLabel("Symbol 1 name").inputValue()).toBe("p");
    expect(await kind(1).innerText()).toBe("Predicate");
    expect(await kind(2).innerText()).toBe("Predicate");
    expect(await page.getByLabel("Symbol 2 places").inputValue()).toBe("0");
    await eventually(() => formulas(page.locator(".nb-review-item"))).toEqual(["p \\to q", "p", "q"]);
    expect(await refusals.count()).toBe(0);
    await expectDrawn(page, "letters-review-compact-light");
    // Made a constant, q is refused where it stands as a formula; made a
    // predicate of no places again, the refusal goes without another step.
    await page.getByLabel("Symbol 2 kind").selectOption({ label: "Constant" });
    await eventually(() => refusals.count()).toBe(2);
    await page.getByLabel("Symbol 2 kind").selectOption({ label: "Predicate" });
    await eventually(() => refusals.count()).toBe(0);
    expect(await page.getByLabel("Symbol 2 places").inputValue()).toBe("0");
    expect(await use.isEnabled()).toBe(true);
    await use.click();
    await page.getByRole("tablist", { name: "Logic views" }).waitFor();
    expect(await formulas(page.locator(".lg-premises"))).toEqual(["p \\to q", "p"]);

    await writeLine(page, "p -> q", "Premise", ["premise 1"]);
    await writeLine(page, "p", "Premise", ["premise 2"]);
    await writeLine(page, "q", "Implication elimination", ["line 1", "line 2"]);
    await eventually(() => lines(page).locator(".lg-outcome").allInnerTexts()).toEqual(["Checked", "Checked", "Checked"]);
    await lines(page).nth(2).getByRole("button", { name: "Check as goal" }).click();
    await eventually(() => status(page).innerText()).toBe("Proof complete");
    await expectDrawn(page, "letters-complete-compact-light");

    await tab(page, "Truth table").click();
    await page.getByRole("button", { name: "Build truth table" }).click();
    await page.getByText("Every premise-satisfying assignment satisfies the goal.").waitFor();
    expect(await page.locator(".lg-table tbody tr").count()).toBe(4);
    expect(await formulas(page.locator(".lg-table thead"))).toEqual(["p", "q", "(p \\to q)"]);
    await page.getByRole("button", { name: "Use dark mode" }).click();
    await expectDrawn(page, "letters-truth-compact-dark", ".lg-table");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("opens and discharges a subproof for a theorem, and finds and edits a countermodel of an invalid argument", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await open(address, { viewport: NARROW });
    await page.getByRole("button", { name: "Start thinking" }).click();
    await reviewArgument(page, "P -> P", { 1: "Goal" });
    await page.getByText("No root premises · theorem attempt").waitFor();

    await page.getByRole("button", { name: "Open scope" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Scope assumption").fill("P");
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Assumption scope").waitFor();
    await writeLine(page, "P", "Reiterate", ["the scope’s assumption"]);
    await page.getByRole("button", { name: "Leave scope" }).click();
    await page.getByText("Main argument scope").waitFor();
    await writeLine(page, "P -> P", "Implication introduction", [], ["line 1"]);
    await lines(page).nth(1).getByRole("button", { name: "Check as goal" }).click();
    await eventually(() => status(page).innerText()).toBe("Proof complete");
    await lines(page).nth(0).getByRole("button", { name: "Inspect line 1: P" }).click();
    expect(await formulas(page.locator(".lg-details"))).toEqual(["P"]);
    await expectDrawn(page, "subproof-compact-light");

    // Affirming the consequent: a countermodel, then edited into a model
    // that is not one.
    // Kept as separate formulas first, then brought into an argument from
    // the formula item chosen as its goal.
    await openLogicReview(page, "P -> Q\nQ\nP");
    for (const row of [1, 2, 3]) await page.getByLabel(`Logical role ${row}`).selectOption({ label: "Independent formula" });
    await page.getByRole("button", { name: "Use formulas" }).click();
    await page.getByText("Classical logical formula · nonempty object domain").waitFor();
    const chooser = page.locator(".nb-item-bar select");
    // The last "P": the one just kept, not the theorem's assumption.
    const value = await chooser.locator("option").filter({ hasText: /^P$/ }).last().getAttribute("value");
    await chooser.selectOption(value);
    await eventually(() => formulas(page.locator(".lg-workspace .tp-card"))).toEqual(["P"]);
    await page.getByRole("button", { name: "Start an argument" }).click();
    const bring = page.getByRole("dialog");
    expect(await bring.getByLabel("Formula 3 role").locator("option:checked").innerText()).toBe("Goal");
    expect(await bring.getByLabel("Formula 1 role").locator("option:checked").innerText()).toBe("Premise");
    await expectDrawn(page, "bring-compact-light");
    await bring.getByRole("button", { name: "Use reviewed argument" }).click();
    await bring.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Logic views" }).waitFor();
    expect(await formulas(page.locator(".lg-premises"))).toEqual(["P \\to Q", "Q"]);
    await tab(page, "Finite interpretations").click();
    await page.getByRole("button", { name: "Find countermodel" }).click();
    await page.getByText("A checked countermodel makes every premise true and the goal false.").waitFor();
    expect(await page.getByLabel("Extension of P").locator("option:checked").innerText()).toBe("False");
    await page.getByRole("button", { name: "Evaluate interpretation" }).click();
    await eventually(() => page.getByTestId("model-evaluation").innerText()).toBe("Truth in this interpretation: premises true, true; goal false This is a checked countermodel.");
    await page.getByLabel("Extension of P").selectOption({ label: "True" });
    await page.getByRole("button", { name: "Evaluate interpretation" }).click();
    await eventually(() => page.getByTestId("model-evaluation").innerText()).toBe("Truth in this interpretation: premises true, true; goal true");
    await page.getByRole("button", { name: "Keep with argument" }).click();
    await page.getByText("Kept with the argument.").waitFor();
    await page.getByRole("button", { name: "Use dark mode" }).click();
    await expectDrawn(page, "countermodel-compact-dark", ".lg-interpretation");

    // Removed from the document, the argument leaves the item bar.
    await tab(page, "Working").click();
    await page.getByRole("button", { name: "Remove argument from this document" }).click();
    await eventually(() => page.locator(".nb-item-bar select optgroup[label=Arguments] option").count()).toBe(1);
    await bridgeSetup.settled(page);
    expect(await page.locator("[role=alert]").allInnerTexts()).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("speaks English under a Portuguese locale, light and dark, wide and compact", async () => {
    const address = await startBridge("pt-BR");
    const { context, page, errors } = await open(address, { locale: "pt-BR" });
    await page.getByRole("button", { name: "Start thinking" }).click();
    await openLogicReview(page, "P -> Q\nP\nQ");
    await expectDrawn(page, "review-pt-BR-light");
    await page.getByRole("button", { name: "Use argument" }).click();
    await page.getByRole("tablist", { name: "Logic views" }).waitFor();
    await writeLine(page, "P -> Q", "Premise", ["premise 1"]);
    await expectDrawn(page, "proof-pt-BR-light");
    await page.getByRole("button", { name: "Use dark mode" }).click();
    await expectDrawn(page, "proof-pt-BR-dark");
    await page.setViewportSize(NARROW);
    await tab(page, "Truth table").click();
    await page.getByRole("button", { name: "Build truth table" }).click();
    await page.getByText("Every premise-satisfying assignment satisfies the goal.").waitFor();
    await expectDrawn(page, "truth-pt-BR-compact-dark", ".lg-table");
    await page.getByRole("button", { name: "Use light mode" }).click();
    await tab(page, "Finite interpretations").click();
    await page.getByRole("button", { name: "Find countermodel" }).click();
    await page.getByText("No countermodel within domain sizes 1, 2, 3.").waitFor();
    await expectDrawn(page, "models-pt-BR-compact-light", ".lg-interpretation");
    expect(errors).toEqual([]);
    await context.close();
  });
});
