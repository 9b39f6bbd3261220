// Functions, constructions and connected groups end to end: the built page in
// Debian's Chromium against the real service hosted by the loopback test
// bridge. A learner connects a = 2, b = a + 1 and a·x + b = 0 and solves it;
// reviews f(x) = x² − 4 on [−3, 3] and finds its exact range and roots;
// builds a triangle with its circumcircle by the tools and drags a vertex,
// the circle following; undoes across them and finds everything after a
// reload; in English (also under a Portuguese locale), light and dark, with nothing
// blank, cut off or missing a word. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { layoutFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { wordFaults } from "./support/word-faults.js";
import { limit } from "./support/time.js";
import { boundsFields, refusesAtTheField } from "./support/bounds-fields.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, invoke } = bridgeSetup;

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

// Whether this service edits functions and constructions (an older one
// answers that the command is unavailable).
async function editsGeometry(address) {
  try {
    await invoke(address, "review_function_specification", {});
  } catch (error) {
    return error?.code !== "unknown_command";
  }
  return true;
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

const LEARNER_TEXTS = ["a = 2", "b = a + 1", "a*x + b = 0", "x + 1 = 3"];

// Drawn: words in the open dialog or on the workspace, nothing cut off, no
// missing word; then a screenshot.
async function expectDrawn(page, where) {
  const words = (await page.evaluate(() => (document.querySelector("[role=dialog]") || document.querySelector(".tp-workspace"))?.innerText ?? "")).trim();
  expect(words.length, `${where} is blank`).toBeGreaterThan(40);
  expect.soft(await page.evaluate(layoutFaults), `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page, { learnerTexts: LEARNER_TEXTS }), `words at ${where}`).toEqual([]);
  await page.screenshot({ path: path.join(ARTIFACTS, `geometry-${where}.png`), fullPage: true });
}

const formulas = (locator) => locator.locator("annotation").allTextContents();
const chooser = (page) => page.locator(".nb-item-bar select");
const options = (page) => chooser(page).locator("option").allTextContents();

async function addTopic(page, add, topic) {
  await page.getByRole("button", { name: add, exact: true }).click();
  await page.getByRole("menuitem", { name: topic }).click();
  const dialog = page.getByRole("dialog");
  await dialog.waitFor();
  return dialog;
}

// The three lines connected into one group from the interpretation pane.
async function connectLines(page, w) {
  await page.getByRole("button", { name: w.start }).click();
  await page.locator("#nb-expression").fill("a = 2\nb = a + 1\na*x + b = 0");
  // Reviewing the writing opens the document's interpretation pane.
  await page.getByRole("button", { name: w.reviewMath }).click();
  await page.getByRole("tab", { name: w.connectedTab, exact: true }).click();
  await page.getByRole("button", { name: w.reviewWriting }).click();
  const dialog = page.getByRole("dialog");
  await dialog.waitFor();
  await dialog.getByLabel(w.role(1)).selectOption("given");
  await dialog.getByLabel(w.role(2)).selectOption("definition");
  await dialog.getByLabel(w.title, { exact: true }).fill(w.groupTitle);
  await dialog.getByRole("button", { name: w.review }).click();
  await dialog.getByText(w.summary).waitFor();
  expect(await formulas(dialog.locator(".tp-model"))).toEqual(["a = 2", "b \\coloneqq a + 1", "a \\cdot x + b = 0"]);
  return dialog;
}

// A member chosen in the group, as the learner sees it: the selection is the
// notebook's own, so it shows once the service has kept it, and the view's
// operation runs for it then. An operation chosen before that would be the
// old selection's.
async function selectMember(page, text) {
  const member = page.getByRole("button", { name: text, exact: true });
  await member.click();
  await expect.poll(() => member.getAttribute("aria-pressed")).toBe("true");
}

// Solving the selected equation of the group for x.
async function solveForX(page, w) {
  await page.locator(".cn-workspace").waitFor();
  await selectMember(page, "a*x + b = 0");
  await page.getByLabel(w.operation).selectOption("solve");
  await page.getByLabel(w.target).selectOption({ label: "x" });
  await page.getByRole("button", { name: w.calculate, exact: true }).click();
  await expect.poll(() => formulas(page.locator(".cn-result"))).toEqual(["x \\in \\left\\{-\\frac{3}{2}\\right\\}"]);
}

const EN = {
  start: "Start thinking",
  connectedTab: "Connected",
  reviewMath: "Review mathematics",
  reviewWriting: "Review current writing",
  role: (i) => `Connected role ${i}`,
  title: "Title",
  groupTitle: "Two lines",
  review: "Review connection",
  summary: "2 connected items · 1 definition link",
  confirm: "Use the shared symbols shown above",
  use: "Use connection",
  operation: "Connected operation",
  target: "Connected target",
  calculate: "Calculate",
};
const PT = {
  start: "Start thinking",
  connectedTab: "Connected",
  reviewMath: "Review mathematics",
  reviewWriting: "Review current writing",
  role: (i) => `Connected role ${i}`,
  title: "Title",
  groupTitle: "Duas retas",
  review: "Review connection",
  summary: "2 connected items · 1 definition link",
  confirm: "Use the shared symbols shown above",
  use: "Use connection",
  operation: "Connected operation",
  target: "Connected target",
  calculate: "Calculate",
};

describe.skipIf(!present)("functions, constructions and connected groups against the real service", () => {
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

  it("connects a = 2, b = a + 1 and a·x + b = 0, solves it, undoes and redoes the connection and finds it after a reload", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await open(address);
    const dialog = await connectLines(page, EN);
    await expectDrawn(page, "connected-review-light");
    expect(await dialog.getByRole("button", { name: EN.use }).isDisabled()).toBe(true);
    await dialog.getByLabel(EN.confirm).check();
    await dialog.getByRole("button", { name: EN.use }).click();
    await dialog.waitFor({ state: "detached" });
    await solveForX(page, EN);
    await expectDrawn(page, "connected-light");

    // The solution kept in Working with its inputs.
    await page.locator(".cn-result").getByRole("button", { name: "Keep in Working" }).click();
    await page.getByRole("button", { name: "Undo kept step" }).waitFor();
    const groupLens = (name) => page.locator(".cn-workspace [role=tablist]").getByRole("tab", { name, exact: true });
    await groupLens("Working").click();
    await expect.poll(() => formulas(page.locator(".cn-kept"))).toEqual(["x \\in \\left\\{-\\frac{3}{2}\\right\\}"]);
    await page.locator(".cn-kept").getByText("Solve · current inputs").waitFor();
    await groupLens("Graph").click();
    await page.getByLabel(EN.operation).selectOption("solve");
    await page.getByLabel(EN.target).selectOption({ label: "x" });
    await page.getByRole("button", { name: EN.calculate, exact: true }).click();
    await expect.poll(() => formulas(page.locator(".cn-result"))).toEqual(["x \\in \\left\\{-\\frac{3}{2}\\right\\}"]);

    // The shared value of a changed to 4: x = −5/4.
    await page.getByLabel("Shared given a").fill("4");
    await page.getByRole("button", { name: "Apply shared values" }).click();
    await page.getByRole("button", { name: "Undo shared values" }).waitFor();
    // The new version of the group is solved again at once.
    await expect.poll(() => formulas(page.locator(".cn-result"))).toEqual(["x \\in \\left\\{-\\frac{5}{4}\\right\\}"]);
    // Undone, the group has its first value again; redone, the second.
    await page.getByRole("button", { name: "Undo shared values" }).click();
    await expect.poll(() => page.getByLabel("Shared given a").inputValue()).toBe("2");
    await page.getByRole("button", { name: "Redo shared values" }).click();
    await expect.poll(() => page.getByLabel("Shared given a").inputValue()).toBe("4");
    // The kept solution rechecked with a = 4: it no longer holds, and the
    // current inputs give x = −5/4.
    await groupLens("Working").click();
    await page.locator(".cn-kept").getByText("Solve · earlier inputs").waitFor();
    await page.locator(".cn-kept").getByRole("button", { name: "Recheck with current inputs" }).click();
    const recheck = page.getByTestId("step-recheck");
    await recheck.getByText("Recheck with current inputs: Refuted").waitFor();
    expect(await formulas(recheck)).toEqual(["x \\in \\left\\{-\\frac{5}{4}\\right\\}"]);
    await expectDrawn(page, "connected-recheck-light");
    await groupLens("Graph").click();
    // A system of the group's equation in x, solved at once when chosen.
    await page.getByRole("button", { name: "Create system" }).click();
    const system = page.getByRole("dialog");
    expect(await system.getByLabel("Unknowns · in solution order").inputValue()).toBe("x");
    await system.getByRole("button", { name: "Review system" }).click();
    await system.getByRole("button", { name: "Use reviewed system" }).click();
    await system.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "System 1 · x" }).click();
    await expect.poll(() => formulas(page.locator(".cn-result"))).toEqual(["x = -\\frac{5}{4}"]);
    expect(await page.getByLabel(EN.operation).locator("option").allTextContents()).toEqual(["Solve the system"]);
    // An independent branch of the group: its own copy in the item bar.
    await page.getByRole("button", { name: "Explore a branch" }).click();
    expect(await page.getByLabel("Branch title").inputValue()).toBe("A new branch");
    await page.getByRole("button", { name: "Create branch" }).click();
    const groupsShown = () => chooser(page).locator("optgroup").evaluateAll((list) => list.map((g) => g.label));
    await expect.poll(groupsShown).toEqual(["Two lines", "A new branch"]);
    await page.getByRole("button", { name: "Use dark mode" }).click();
    await expectDrawn(page, "connected-dark");

    await bridgeSetup.settled(page);
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await chooser(page).waitFor();
    expect((await options(page)).slice(0, 3)).toEqual(["b = a + 1", "a*x + b = 0", "System 1 · x"]);
    await expect.poll(groupsShown).toContain("A new branch");
    await page.locator(".cn-workspace").waitFor();
    await expect.poll(() => page.getByLabel("Shared given a").inputValue()).toBe("4");
    await selectMember(page, "a*x + b = 0");
    await page.getByLabel(EN.operation).selectOption("solve");
    await page.getByLabel(EN.target).selectOption({ label: "x" });
    await page.getByRole("button", { name: EN.calculate, exact: true }).click();
    await expect.poll(() => formulas(page.locator(".cn-result"))).toEqual(["x \\in \\left\\{-\\frac{5}{4}\\right\\}"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("edits a member of a group through a review that keeps the group chosen", async () => {
    const address = await startBridge("en-US");
    const { context, page, errors } = await open(address);
    let dialog = await connectLines(page, EN);
    await dialog.getByLabel(EN.confirm).check();
    await dialog.getByRole("button", { name: EN.use }).click();
    await dialog.waitFor({ state: "detached" });
    await solveForX(page, EN);
    // What the equation's result is worked from.
    await page.locator(".cn-workspace [role=tablist]").getByRole("tab", { name: "Connections", exact: true }).click();
    const inputs = page.getByRole("list", { name: "Inputs of the current result" });
    await inputs.waitFor();
    expect(await inputs.locator("li").allTextContents()).toContain("b = a + 1");
    expect(await formulas(inputs)).toEqual(["a = 2"]);
    await expectDrawn(page, "connected-connections-light");
    await page.locator(".cn-workspace").getByRole("button", { name: "Edit", exact: true }).click();
    dialog = page.getByRole("dialog");
    await dialog.waitFor();
    expect(await dialog.getByLabel("Algebra group").locator("option:checked").textContent()).toBe("Two lines");
    await dialog.getByRole("button", { name: EN.review }).click();
    await expect.poll(() => formulas(dialog.locator(".tp-model"))).toContain("a \\cdot x + b = 0");
    await expectDrawn(page, "connected-member-edit-light");
    await dialog.getByLabel(EN.confirm).check();
    await dialog.getByRole("button", { name: EN.use }).click();
    await dialog.waitFor({ state: "detached" });
    // One group still, its equation replaced rather than added.
    const groupsShown = () => chooser(page).locator("optgroup").evaluateAll((list) => list.map((g) => g.label));
    await expect.poll(groupsShown).toEqual(["Two lines"]);
    await expect.poll(async () => (await options(page)).filter((o) => o === "a*x + b = 0").length).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("speaks English under a Portuguese locale in the connected review and group, light and dark", async () => {
    const address = await startBridge("pt-BR");
    const { context, page, errors } = await open(address, { locale: "pt-BR" });
    const dialog = await connectLines(page, PT);
    await expectDrawn(page, "connected-review-pt-BR-light");
    await dialog.getByLabel(PT.confirm).check();
    await dialog.getByRole("button", { name: PT.use }).click();
    await dialog.waitFor({ state: "detached" });
    await solveForX(page, PT);
    await expectDrawn(page, "connected-pt-BR-light");
    await page.getByRole("button", { name: "Use dark mode" }).click();
    await expectDrawn(page, "connected-pt-BR-dark");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("reviews f(x) = x² − 4 on [−3, 3], builds a triangle with its circumcircle, drags a vertex, undoes and finds everything after a reload", async (test) => {
    const address = await startBridge("en-US");
    if (!(await editsGeometry(address))) test.skip("this service does not edit functions and constructions yet");
    const { context, page, errors } = await open(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await chooser(page).waitFor();

    // The function's exact range in the review, its roots on the workspace.
    let dialog = await addTopic(page, "Add", "Function");
    expect(await dialog.getByRole("heading").textContent()).toBe("Study a function");
    await dialog.getByRole("textbox", { name: "Expression", exact: true }).fill("x^2 - 4");
    await dialog.getByLabel("Domain", { exact: true }).fill("[-3, 3]");
    await dialog.getByRole("button", { name: "Review function" }).click();
    await dialog.getByText("Range:").waitFor();
    expect(await formulas(dialog.locator(".tp-model"))).toEqual(["[-4, 5]"]);
    await expectDrawn(page, "function-review-light");
    await dialog.getByLabel("Use these symbols and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this function" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-workspace").waitFor();
    await expect.poll(() => page.locator(".gm-curve").count()).toBeGreaterThan(0);
    await page.getByLabel("Operation", { exact: true }).selectOption("levelRoots");
    await page.getByLabel("Output level").fill("0");
    await page.getByLabel("Input window").fill("[-3, 3]");
    await page.getByRole("button", { name: "Calculate", exact: true }).click();
    await expect.poll(() => formulas(page.locator(".gm-result"))).toEqual(["-2,\\; 2"]);
    // The roots kept in Working with their inputs.
    await page.locator(".gm-result").getByRole("button", { name: "Keep in Working" }).click();
    const lens = (name) => page.locator(".gm-workspace [role=tablist]").getByRole("tab", { name, exact: true });
    await lens("Working").click();
    await expect.poll(() => formulas(page.locator(".gm-kept"))).toEqual(["-2,\\; 2"]);
    await page.locator(".gm-kept").getByText("Solve a level · current inputs").waitFor();
    await lens("Function").click();
    await page.getByLabel("Operation", { exact: true }).selectOption("range");
    await page.getByRole("button", { name: "Calculate", exact: true }).click();
    await page.locator(".gm-result").getByText("Range and properties").waitFor();
    await expectDrawn(page, "function-light");
    // Revising opens the saved function written back as text.
    await page.getByRole("button", { name: "Review expression or domain" }).click();
    dialog = page.getByRole("dialog");
    expect(await dialog.getByRole("heading").textContent()).toBe("Review this function");
    expect(await dialog.getByRole("textbox", { name: "Expression", exact: true }).inputValue()).toBe("x^2 + (-4)");
    expect(await dialog.getByRole("textbox", { name: "Domain", exact: true }).inputValue()).toBe("[-3, 3]");
    await dialog.getByRole("button", { name: "Review function" }).click();
    await dialog.getByText("Range:").waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();

    // A triangle A(0, 0), B(4, 0), C(0, t); its circumcentre O where two
    // perpendicular bisectors meet; the circle about O through the vertices.
    dialog = await addTopic(page, "Add", "Construction");
    await dialog.getByLabel("Title", { exact: true }).fill("Circumcircle");
    await dialog.getByLabel("Parameters").fill("t");
    const tool = dialog.getByLabel("Construction tool");
    const add = async (kind, label, fields) => {
      await tool.selectOption(kind);
      await dialog.getByLabel("Label", { exact: true }).fill(label);
      for (const [name, value, choice] of fields) {
        if (choice) await dialog.getByLabel(name, { exact: true }).selectOption({ label: value });
        else await dialog.getByLabel(name, { exact: true }).fill(value);
      }
      await dialog.getByRole("button", { name: "Add object" }).click();
    };
    await add("freePoint", "A", [["x coordinate", "0"], ["y coordinate", "0"]]);
    await add("freePoint", "B", [["x coordinate", "4"], ["y coordinate", "0"]]);
    await add("freePoint", "C", [["x coordinate", "0"], ["y coordinate", "t"]]);
    await add("segment", "AB", [["First point", "A", true], ["Second point", "B", true]]);
    await add("segment", "BC", [["First point", "B", true], ["Second point", "C", true]]);
    await add("segment", "CA", [["First point", "C", true], ["Second point", "A", true]]);
    await add("midpoint", "M", [["First point", "A", true], ["Second point", "B", true]]);
    await add("midpoint", "N", [["First point", "A", true], ["Second point", "C", true]]);
    await add("perpendicular", "m", [["To line", "AB", true], ["Through point", "M", true]]);
    await add("perpendicular", "n", [["To line", "CA", true], ["Through point", "N", true]]);
    await add("intersection", "O", [["First object", "m", true], ["Second object", "n", true]]);
    await add("circle", "k", [["Center", "O", true], ["Radius", "sqrt(4 + t^2/4)"]]);
    await dialog.getByText("12 objects").waitFor();
    await expectDrawn(page, "construction-editor-light");
    await dialog.getByRole("button", { name: "Review construction" }).click();
    await dialog.getByLabel("Use these objects and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this construction" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByLabel("Construction input t").fill("3");
    await page.getByRole("button", { name: "Apply inputs" }).click();
    const point = (label) => page.locator(`.gm-point:has(text:text-is("${label}")) circle`);
    // Where a point is drawn once the drawing has stopped moving (a zoom, a
    // scroll or a pane that has just come in moves it): read twice alike.
    const restingBox = async (locator) => {
      let last = null;
      await expect
        .poll(async () => {
          const box = await locator.boundingBox();
          const same = Boolean(box && last) && Math.abs(box.x - last.x) < 0.5 && Math.abs(box.y - last.y) < 0.5;
          last = box;
          return same;
        })
        .toBe(true);
      return last;
    };
    await expect.poll(() => point("O").count()).toBe(1);
    const circle = page.locator(".gm-figure").filter({ has: page.locator("xpath=self::*[local-name()='ellipse']") });
    const centre = async () => Number(await point("O").getAttribute("cy"));
    const before = await centre();
    const radius = async () => Number(await page.locator("ellipse.gm-figure").getAttribute("ry"));
    const radiusBefore = await radius();
    await expectDrawn(page, "construction-light");

    // Dragging C up moves its parameter: the circle follows while dragging
    // and keeps the new place once released.
    await point("C").scrollIntoViewIfNeeded();
    const box = await point("C").boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 8; i += 1) await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - i * 8);
    await expect.poll(centre).toBeLessThan(before);
    await page.mouse.up();
    await page.getByRole("button", { name: "Undo construction inputs" }).waitFor();
    await expect.poll(radius).toBeGreaterThan(radiusBefore);
    expect(await circle.count()).toBe(1);
    await page.getByRole("button", { name: "Use dark mode" }).click();
    await expectDrawn(page, "construction-dark");
    await page.getByRole("button", { name: "Use light mode" }).click();

    // The editor opens on the saved objects, their expressions as text.
    await page.getByRole("button", { name: "Add or edit objects" }).click();
    dialog = page.getByRole("dialog");
    expect(await dialog.getByRole("heading").textContent()).toBe("Edit construction");
    await dialog.getByText("12 objects").waitFor();
    await dialog.locator(".gm-objects li", { hasText: "k · Circle" }).getByRole("button", { name: "Edit" }).click();
    await expect.poll(() => dialog.getByLabel("Radius", { exact: true }).inputValue()).toMatch(/^sqrt\(/);
    await dialog.getByRole("button", { name: "Cancel edit" }).click();
    await dialog.getByRole("button", { name: "Cancel", exact: true }).click();
    await dialog.waitFor({ state: "detached" });

    // Undone, the vertex goes back; redone, it returns.
    await page.getByRole("button", { name: "Undo construction inputs" }).click();
    await expect.poll(centre).toBeCloseTo(before, 0);
    await page.getByRole("button", { name: "Redo construction inputs" }).click();
    await expect.poll(centre).toBeLessThan(before - 1);
    const moved = await centre();

    // Undone back past the construction, the kept roots and the function,
    // then redone.
    const undo = (what) => page.getByRole("button", { name: `Undo ${what}`, exact: true }).click();
    const redo = (what) => page.getByRole("button", { name: `Redo ${what}`, exact: true }).click();
    await undo("construction inputs");
    await page.getByRole("button", { name: "Undo construction inputs", exact: true }).waitFor();
    await undo("construction inputs");
    await undo("construction");
    await expect.poll(() => options(page)).not.toContain("Circumcircle");
    await undo("kept step");
    await undo("function");
    await expect.poll(async () => (await options(page)).some((o) => o.startsWith("f(x)"))).toBe(false);
    await redo("function");
    await redo("kept step");
    await redo("construction");
    await expect.poll(() => options(page)).toContain("Circumcircle");
    await redo("construction inputs");
    await page.getByRole("button", { name: "Redo construction inputs", exact: true }).waitFor();
    await redo("construction inputs");
    await page.getByRole("button", { name: "Undo construction inputs", exact: true }).waitFor();
    await chooser(page).selectOption({ label: "Circumcircle" });
    await expect.poll(centre).toBeCloseTo(moved, 0);

    await bridgeSetup.settled(page);
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await chooser(page).waitFor();
    expect(await options(page)).toContain("Circumcircle");
    await expect.poll(() => point("O").count()).toBe(1);
    await expect.poll(centre).toBeCloseTo(moved, 0);
    const fn = await chooser(page).locator("option", { hasText: "f(x)" }).first().getAttribute("value");
    await chooser(page).selectOption(fn);
    await page.getByTestId("function-range").waitFor();
    expect(await formulas(page.getByTestId("function-range"))).toEqual(["[-4, 5]"]);

    // The height of C read as a function of the construction's parameter,
    // shown beside the construction it is measured from.
    await chooser(page).selectOption({ label: "Circumcircle" });
    await expect.poll(() => point("C").count()).toBe(1);
    // C went up out of the view: zoomed out, it is back in.
    await page.getByRole("button", { name: "Zoom construction out" }).click();
    const at = await restingBox(point("C"));
    await page.mouse.click(at.x + at.width / 2, at.y + at.height / 2);
    await page.getByRole("button", { name: "Read y as a function" }).click();
    dialog = page.getByRole("dialog");
    expect(await dialog.getByRole("textbox", { name: "Function name", exact: true }).inputValue()).toBe("h");
    await dialog.getByRole("button", { name: "Review function" }).click();
    await dialog.getByLabel("Use these symbols and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this function" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-workspace section[aria-label=Function]").waitFor();
    await page.locator(".gm-workspace section[aria-label=Construction]").getByText("Circumcircle").waitFor();
    await expect.poll(() => formulas(page.locator(".gm-workspace section[aria-label=Function]").locator(".katex-display").first())).toEqual(["h(t) = t"]);
    // Dragging C previews the measured function's value at the new t. The
    // construction is drawn afresh beside the function; zoomed out as far
    // as it takes, C is inside its drawing.
    const drawing = page.locator(".gm-workspace section[aria-label=Construction] svg").first();
    const inside = async () => {
      await point("C").scrollIntoViewIfNeeded();
      const p = await restingBox(point("C"));
      const d = await drawing.boundingBox();
      const [x, y] = [p.x + p.width / 2, p.y + p.height / 2];
      return x > d.x + 4 && x < d.x + d.width - 4 && y > d.y + 4 && y < d.y + d.height - 4;
    };
    await expect
      .poll(async () => (await inside()) || (await page.getByRole("button", { name: "Zoom construction out" }).click(), false))
      .toBe(true);
    const c = await restingBox(point("C"));
    await page.mouse.move(c.x + c.width / 2, c.y + c.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 4; i += 1) await page.mouse.move(c.x + c.width / 2, c.y + c.height / 2 - i * 6);
    await page.getByTestId("function-probe").waitFor();
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await expect.poll(() => page.getByTestId("function-probe").count()).toBe(0);
    // Compared, the graph and the construction stand side by side.
    await page.getByRole("button", { name: "Compare", exact: true }).click();
    const sideBySide = page.getByRole("group", { name: "Linked views" });
    await sideBySide.locator("section[aria-label=Function]").waitFor();
    await sideBySide.locator("section[aria-label=Construction]").waitFor();
    await expectDrawn(page, "function-construction-compared");
    expect(errors).toEqual([]);
    await context.close();
  }, limit(240_000));

  it("makes a sequence from the selected function, saying that it copies the function's rule and offering no reading of its own", async (test) => {
    // The notebook speaks English under a Portuguese locale too, with the
    // notebook's own notation.
    for (const locale of ["en-US", "pt-BR"]) {
      const address = await startBridge(locale);
      if (!(await editsGeometry(address))) test.skip("this service does not edit functions and constructions yet");
      const { context, page, errors } = await open(address, { locale });
      await page.getByRole("button", { name: "Start thinking" }).click();
      await page.locator("#nb-expression").fill("x + 1 = 3");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      await page.getByRole("button", { name: "Use mathematics" }).click();
      await chooser(page).waitFor();
      let dialog = await addTopic(page, "Add", "Function");
      await dialog.getByRole("textbox", { name: "Expression", exact: true }).fill("x^2 - 4");
      await dialog.getByLabel("Domain", { exact: true }).fill("[-3, 3]");
      await dialog.getByRole("button", { name: "Review function" }).click();
      await dialog.getByText("Range:").waitFor();
      await dialog.getByLabel("Use these symbols and shared bindings").check();
      await dialog.getByRole("button", { name: "Use this function" }).click();
      await dialog.waitFor({ state: "detached" });
      await page.locator(".gm-workspace").waitFor();

      const NOTE = "The selected function supplies a copy of its rule. Its domain will be checked against every declared integer index.";
      const reviews = [];
      page.on("request", (request) => {
        const sent = bridgeSetup.commandOf(request);
        if (sent.command === "review_sequence") reviews.push(sent.payload.args);
      });
      dialog = await addTopic(page, "Add", "Sequence");
      await dialog.getByText(NOTE).waitFor();
      // The rule is the function's: there is no way of writing one and no
      // reading to type that would not be read.
      expect(await dialog.getByLabel("Mathematical reading").count(), locale).toBe(0);
      expect(await dialog.getByLabel("Defined by").count(), locale).toBe(0);
      await dialog.getByLabel("First index").fill("1");
      await dialog.getByLabel("Unbounded above").uncheck();
      await dialog.getByLabel("Final index").fill("3");
      await dialog.getByRole("button", { name: "Review sequence" }).click();
      await dialog.getByRole("heading", { name: "Review this sequence" }).waitFor();
      expect(reviews.at(-1).sourceFunction?.versionId).toEqual(expect.any(String));
      expect(reviews.at(-1).text, locale).toBe("");
      // The terms are the function's values at 1, 2 and 3.
      await expect.poll(async () => (await formulas(dialog)).join(" ")).toMatch(/-3[\s\S]*0[\s\S]*5/);
      expect((await formulas(dialog.getByRole("region", { name: "How Lumaro read it" }).locator(".katex-display")))[0], locale).toMatch(/n\^\{?2\}?\s*-\s*4/);
      await expectDrawn(page, `sequence-from-function-${locale}`);
      await dialog.getByLabel("Use these indices, initial values, rule and parameter bindings").check();
      await dialog.getByRole("button", { name: "Use this sequence" }).click();
      await dialog.waitFor({ state: "detached" });
      // The item list names the sequence by the rule its heading shows.
      await expect.poll(() => page.locator(".nb-item-bar select option:checked").innerText(), locale).toBe("a_n=n^2−4");
      // (The list shows the rule as the service writes it, "a_n=n^2−4", which
      // the word check would take for an internal name.)
      expect.soft(await page.evaluate(layoutFaults), `layout of the sequence from a function in ${locale}`).toEqual([]);
      await page.screenshot({ path: path.join(ARTIFACTS, `geometry-sequence-from-function-used-${locale}.png`), fullPage: true });
      // With a sequence selected, Add makes a sequence of its own.
      dialog = await addTopic(page, "Add", "Sequence");
      await dialog.getByLabel("Mathematical reading").waitFor();
      expect(await dialog.getByText(NOTE).count()).toBe(0);
      expect(errors).toEqual([]);
      await context.close();
    }
  }, limit(240_000));

  it("keeps a measured construction input with its precision and draws from its nominal value", async (test) => {
    const address = await startBridge("en-US");
    if (!(await editsGeometry(address))) test.skip("this service does not edit functions and constructions yet");
    const { context, page, errors } = await open(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await chooser(page).waitFor();
    const dialog = await addTopic(page, "Add", "Construction");
    await dialog.getByLabel("Title", { exact: true }).fill("A measured height");
    await dialog.getByLabel("Parameters").fill("t");
    await dialog.getByLabel("Construction tool").selectOption("freePoint");
    // The coordinates' example is read whole in the field, which stays inside
    // the dialog, on a computer's window and on a phone's.
    for (const [width, height] of [[1280, 832], [420, 640], [1500, 1000]]) {
      await page.setViewportSize({ width, height });
      const cut = await dialog.evaluate((element) => {
        const ruler = document.createElement("canvas").getContext("2d");
        return [...element.querySelectorAll("input[placeholder]")].flatMap((input) => {
          const style = getComputedStyle(input);
          ruler.font = style.font;
          const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
          const past = input.getBoundingClientRect().right > element.getBoundingClientRect().right;
          return ruler.measureText(input.placeholder).width > room + 0.5 || past ? [input.placeholder] : [];
        });
      });
      expect.soft(cut, `placeholders cut at ${width}`).toEqual([]);
    }
    await dialog.getByLabel("Label", { exact: true }).fill("C");
    await dialog.getByLabel("x coordinate", { exact: true }).fill("1");
    await dialog.getByLabel("y coordinate", { exact: true }).fill("t");
    await dialog.getByRole("button", { name: "Add object" }).click();
    await dialog.getByRole("button", { name: "Review construction" }).click();
    await dialog.getByLabel("Use these objects and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this construction" }).click();
    await dialog.waitFor({ state: "detached" });

    await page.getByLabel("t precision mode").selectOption("measured");
    await page.getByLabel("Construction input t").fill("2.5");
    await page.getByLabel("Absolute precision, e.g. 0.01").fill("0");
    await page.getByRole("button", { name: "Apply inputs" }).click();
    await page.getByRole("alert").getByText("Write the precision as a positive decimal or fraction.").waitFor();
    await expectDrawn(page, "construction-measured-input");
    await page.getByLabel("Absolute precision, e.g. 0.01").fill("0.01");
    await page.getByRole("button", { name: "Apply inputs" }).click();
    const point = page.locator('.gm-point:has(text:text-is("C")) circle');
    await expect.poll(() => point.count()).toBe(1);
    await page.getByRole("button", { name: "Undo construction inputs" }).waitFor();

    await bridgeSetup.settled(page);
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await chooser(page).waitFor();
    await chooser(page).selectOption({ label: "A measured height" });
    await expect.poll(() => page.getByLabel("t precision mode").inputValue()).toBe("measured");
    expect(await page.getByLabel("Construction input t").inputValue()).toBe("5/2");
    expect(await page.getByLabel("Absolute precision, e.g. 0.01").inputValue()).toBe("1/100");
    await expect.poll(() => point.count()).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("reads the view bounds in the notebook's decimal comma, refuses at the field the ones the graph cannot use and keeps the others through a reload", async (test) => {
    const address = await startBridge("pt-BR");
    if (!(await editsGeometry(address))) test.skip("this service does not edit functions and constructions yet");
    const { context, page, errors } = await open(address, { locale: "pt-BR" });
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await chooser(page).waitFor();
    const dialog = await addTopic(page, "Add", "Function");
    await dialog.getByRole("textbox", { name: "Expression", exact: true }).fill("x^2 - 4");
    await dialog.getByRole("button", { name: "Review function" }).click();
    await dialog.getByText("Range:").waitFor();
    await dialog.getByLabel("Use these symbols and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this function" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-workspace").waitFor();
    const bounds = page.locator(".gm-bounds");
    const fields = boundsFields(page, bounds);
    const { field, fault, shown } = fields;
    const reloaded = async () => {
      await bridgeSetup.settled(page);
      await page.reload();
      await page.getByRole("button", { name: "Continue" }).click();
      await page.locator(".gm-workspace").waitFor();
    };
    // A bound in the notebook's notation is kept: −2.5, written "-2,5".
    await field("Left").fill("-2,5");
    await field("Left").press("Enter");
    await reloaded();
    await expect.poll(shown).toEqual(["-2,5", "6", "-4", "4"]);
    // What the graph cannot use stays as typed, with the reason at its field.
    await refusesAtTheField(fields);
    // The other pair is kept meanwhile, and the refused field stays as it was.
    await field("Top").fill("3");
    await field("Top").press("Enter");
    expect(await field("Right").inputValue()).toBe("2.5.1");
    expect(await fault("Right").allTextContents()).toEqual(["Write this bound as a number."]);
    await expectDrawn(page, "function-bounds-refused-pt-BR");
    // Nothing refused was kept in its place.
    await reloaded();
    await expect.poll(shown).toEqual(["-2,5", "6", "-4", "3"]);
    await field("Right").fill("4,5");
    await field("Top").fill("2,25");
    await field("Top").blur();
    expect(await bounds.getByRole("alert").count()).toBe(0);
    await reloaded();
    await expect.poll(shown).toEqual(["-2,5", "4,5", "-4", "2,25"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("shows the function review and the construction editor under a Portuguese locale, in English, in dark mode", async (test) => {
    const address = await startBridge("pt-BR");
    if (!(await editsGeometry(address))) test.skip("this service does not edit functions and constructions yet");
    const { context, page, errors } = await open(address, { locale: "pt-BR" });
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await chooser(page).waitFor();
    await page.getByRole("button", { name: "Use dark mode" }).click();
    let dialog = await addTopic(page, "Add", "Function");
    await dialog.getByRole("textbox", { name: "Expression", exact: true }).fill("x^2 - 4");
    await dialog.getByLabel("Domain", { exact: true }).fill("[-3, 3]");
    await dialog.getByRole("button", { name: "Review function" }).click();
    await dialog.getByText("Range:").waitFor();
    await expectDrawn(page, "function-review-pt-BR-dark");
    await dialog.getByLabel("Use these symbols and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this function" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-workspace").waitFor();
    await expect.poll(() => page.locator(".gm-curve").count()).toBeGreaterThan(0);
    await expectDrawn(page, "function-pt-BR-dark");
    // An input typed with the notebook's decimal comma: f(0,5) = −15/4.
    await page.getByLabel("Operation", { exact: true }).selectOption("evaluate");
    await page.getByLabel("Function input value").fill("0,5");
    await page.getByRole("button", { name: "Calculate", exact: true }).click();
    await expect.poll(async () => (await formulas(page.locator(".gm-result"))).join(" ")).toContain("\\frac{15}{4}");
    expect(await page.locator(".gm-panel [role=alert]").count()).toBe(0);
    dialog = await addTopic(page, "Add", "Construction");
    await dialog.getByLabel("Label", { exact: true }).fill("A");
    await dialog.getByLabel("x coordinate", { exact: true }).fill("1");
    await dialog.getByLabel("y coordinate", { exact: true }).fill("2");
    await dialog.getByRole("button", { name: "Add object" }).click();
    await dialog.getByText("1 object", { exact: true }).waitFor();
    await expectDrawn(page, "construction-editor-pt-BR-dark");
    await dialog.getByRole("button", { name: "Review construction" }).click();
    await dialog.getByLabel("Use these objects and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this construction" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-point").first().waitFor();
    await expectDrawn(page, "construction-pt-BR-dark");
    expect(errors).toEqual([]);
    await context.close();
  });
});
