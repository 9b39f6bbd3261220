// The notebook's main screens (the desk, a photographed page brought in, the
// working of an equation, a Numbers, a counting, a probability and a data
// investigation, a guide on the data, the journal and a polynomial's
// exploration, the Ask conversation, the bar's menu, the comparison at three
// values, the rename dialog, History, the authored explorations and the
// start-up gate of a store that could not be opened) as a learner sees them,
// in every look the notebook has: under an English and a Portuguese locale
// (the interface is English under both; the Portuguese notebook writes
// decimal commas), light and dark, at the size of a small computer and of a
// narrow window. Each
// screen passes the suite's layout and word checks, every focus ring on it
// is seen (at least 3:1 against what it touches, measured from the window's
// pixels, and covering no words), and its screenshot goes to
// build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { ringFaults } from "./support/focus-rings.js";
import { layoutFaults, nestedScrollFaults, stripFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { engineFormFaults, notationFaults } from "./support/math-faults.js";
import { planStep, planText, startFakeTutor } from "./support/fake-tutor.js";
import { wordFaults } from "./support/word-faults.js";
import { screenshot } from "./support/screenshots.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let browser;
let tutor;
const bridges = [];
const folders = [];

const LEARNER_TEXTS = ["x + 1 = 3", "x = 2,0", "x = 2", "x^2 - 2,5x + 1", "x^2 - 4", "a = 84", "b = 126", "A fair die", "Heights", "How tall?"];

// A die with its event, and a table of three heights in centimetres (one of
// them with a decimal part), kept through the service; a guide on the table.
const face = (n) => ({ id: `f${n}`, label: String(n) });
const DIE = {
  kind: "probabilityInvestigation",
  name: "A fair die",
  experiment: "One roll",
  parameters: [],
  space: { kind: "atoms", outcomes: [1, 2, 3, 4, 5, 6].map(face) },
  law: { kind: "uniform" },
  events: [{ id: "even", name: "Even", expression: { kind: "outcomes", keys: [2, 4, 6].map((n) => ({ id: `f${n}`, kind: "atom" })) } }],
  variables: [],
};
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
const DATA_PLAN = planText("finite-data-v1", "Heights at a glance", [{ id: "heights", values: { columnId: "height" } }], [
  planStep("summary", "Summarise the heights", "The mean and spread of the heights.", "data_summary", ["heights"]),
]);

// A JPEG of a written page, drawn in the browser.
async function pagePhoto(page) {
  const data = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 600;
    canvas.height = 800;
    const g = canvas.getContext("2d");
    g.fillStyle = "#fff";
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = "#000";
    g.font = "48px serif";
    g.fillText("x + 1 = 3", 40, 120);
    return canvas.toDataURL("image/jpeg", 0.95).split(",")[1];
  });
  return Buffer.from(data, "base64");
}

// ---- The names of functions only another row writes, and each row's decimal mark.
const NOTATIONS = {
  "en-US": { decimal: ".", foreign: ["sen", "tg", "mdc", "mmc", "cotg", "arcsen", "arctg"] },
  "pt-BR": { decimal: ",", foreign: ["sin", "tan", "gcd", "lcm", "arcsin", "arctan", "cot", "csc"] },
};
// ---- end of the rows

const sizes = [
  ["wide", 1280, 832],
  ["narrow", 420, 640],
];
const looks = [];
for (const locale of ["en-US", "pt-BR"]) for (const scheme of ["light", "dark"]) for (const size of sizes) looks.push([locale, scheme, ...size]);

describe.skipIf(!present)("the notebook's screens in every look", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    tutor = await startFakeTutor();
    tutor.script(DATA_PLAN);
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    await tutor?.close();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it.each(looks)("draws the desk, the working of an equation, four investigations, a guide, the journal, an exploration, the Ask conversation, the menu, its dialogs, History, the authored explorations and the start-up gate in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const context = await browser.newContext({ viewport: { width, height }, locale, colorScheme: scheme });
    context.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    const look = `${locale}-${scheme}-${sizeName}`;
    const expectDrawn = async (where) => {
      expect.soft(await page.evaluate(layoutFaults), `layout of ${where} (${look})`).toEqual([]);
      expect.soft(await page.evaluate(stripFaults), `panes of ${where} (${look})`).toEqual([]);
      expect.soft(await ringFaults(page), `focus rings of ${where} (${look})`).toEqual([]);
      expect.soft(await page.evaluate(nestedScrollFaults, { within: "#workspace-pane-math" }), `scroll areas in the centre of ${where} (${look})`).toEqual([]);
      expect.soft(await wordFaults(page, { learnerTexts: LEARNER_TEXTS }), `words of ${where} (${look})`).toEqual([]);
      expect.soft(await page.evaluate(engineFormFaults), `mathematics of ${where} (${look})`).toEqual([]);
      // ---- the notebook's notation: its row's names of functions and decimal mark.
      expect.soft(await page.evaluate(notationFaults, NOTATIONS[locale]), `notation of ${where} (${look})`).toEqual([]);
      // ---- end of the notebook's notation
      await screenshot(page, path.join(ARTIFACTS, `notebook-${where}-${look}.png`));
    };

    // A fresh store under each look: the desk first.
    const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    folders.push(dataDir);
    const bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", locale, "--tutor", tutor.url], {
      env: { ...process.env, DEEPSEEK_API_KEY_LUMARO: "sk-fake-looks-key" },
    });
    bridges.push(bridge);
    await page.goto(bridge.address);
    const start = page.getByRole("button", { name: "Start thinking" });
    await start.waitFor();
    await expectDrawn("desk");
    await start.click();

    // An equation read, used and worked on: the working view with a kept step.
    // A narrow window shows the writing column as a drawer.
    const compact = width < 900;
    const areas = page.getByRole("toolbar", { name: "Notebook areas" });
    if (compact) {
      // A window too short for both panes of the writing column shows them as tabs.
      await areas.getByRole("button", { name: "Write" }).click();
      await page.getByRole("tab", { name: "Interpretation" }).click();
    }
    await page.locator("#nb-expression").fill("x + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await page.locator(".nb-item-bar select").waitFor();
    if (compact) await areas.getByRole("button", { name: "Explore" }).click();
    await page.getByRole("tab", { name: "Working" }).click();
    const conclusion = page.getByLabel("Working conclusion");
    await conclusion.fill(locale === "pt-BR" ? "x = 2,0" : "x = 2");
    await page.getByRole("button", { name: "Keep and check step" }).click();
    await page.getByText("1 saved attempt", { exact: true }).waitFor();
    await bridgeSetup.settled(page);
    if (compact) {
      // The document and its working pane end above the lines under them.
      const [document, foot] = await Promise.all([
        page.locator(".nb-document").boundingBox(),
        page.locator(".nb-foot-line").boundingBox(),
      ]);
      expect(document.y + document.height).toBeLessThanOrEqual(foot.y + 1);
    } else {
      // The kept step's card shows down to its verdict as the view opens,
      // not cut off at the foot of a squeezed pane.
      const shown = await page.evaluate(() => {
        const card = document.querySelector(".nb-working-step");
        const verdict = card.children[2].getBoundingClientRect();
        const frame = card.closest(".nb-item-scroll").getBoundingClientRect();
        return { top: card.getBoundingClientRect().top >= frame.top - 1, bottom: verdict.bottom <= frame.bottom + 1 };
      });
      expect(shown).toEqual({ top: true, bottom: true });
    }
    await expectDrawn("working");

    // Two investigations added to the same document: the Numbers of 84 and
    // 126 with their GCD, and the counting space the Add menu starts with.
    const addTopic = async (topic) => {
      await page.getByRole("button", { name: "Add", exact: true }).click();
      await page.getByRole("menuitem", { name: topic }).click();
      const dialog = page.getByRole("dialog");
      await dialog.waitFor();
      return dialog;
    };
    let dialog = await addTopic("Numbers");
    await dialog.getByLabel("Mathematical reading").fill("a = 84\nb = 126");
    await dialog.getByRole("button", { name: "Review numbers" }).click();
    await dialog.getByRole("heading", { name: "Review these numbers" }).waitFor();
    await dialog.getByLabel("Use these names, integer values and bindings").check();
    await dialog.getByRole("button", { name: "Use these numbers" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Numbers views" }).waitFor();
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByText("Bézout certificate:").waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn("numbers");

    dialog = await addTopic("Counting");
    await dialog.getByText("1 pool · 0 parameters").waitFor();
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("heading", { name: "Review this counting space" }).waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn("counting-review");
    await dialog.getByLabel(/I confirm these objects/).check();
    await dialog.getByRole("button", { name: "Use this counting space" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Calculate" }).click();
    await expect.poll(() => page.getByTestId("count-value").innerText()).toBe("Exact count: 6");
    await bridgeSetup.settled(page);
    await expectDrawn("counting");

    // A die and a table of heights beside them, kept through the service:
    // the die's event computed, the heights summarised, and a guide on the
    // table opened from the companion.
    const listed = await bridgeSetup.invoke(bridge.address, "list_notebooks", {});
    const [{ id: notebookId }] = Array.isArray(listed) ? listed : listed.notebooks;
    const envelope = async (payload) => {
      const now = await bridgeSetup.invoke(bridge.address, "open_notebook", { notebookId });
      return { commandId: crypto.randomUUID(), notebookId, expectedRevision: now.notebook.revision, payload: { baseDocumentId: now.mathDocument.document.id, mappingConfirmed: true, ...payload } };
    };
    await bridgeSetup.invoke(bridge.address, "accept_probability", await envelope({ specification: DIE, bindings: [], text: "A fair die", distinctLabelsConfirmed: true }));
    await bridgeSetup.invoke(bridge.address, "accept_data", await envelope({ specification: HEIGHTS, text: "name,height\nAna,150.5\nBea,160\nCai,171\n" }));
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    if (compact) await areas.getByRole("button", { name: "Explore" }).click();
    const chooser = page.locator(".nb-item-bar select");
    // An item chosen, and shown once the chooser holds it.
    const choose = async (label) => {
      const value = await chooser.locator("option", { hasText: label }).first().getAttribute("value");
      await chooser.selectOption(value);
      await expect.poll(() => chooser.inputValue()).toBe(value);
    };
    const lens = (name) => page.locator(".tp-workspace [role=tablist]").getByRole("tab", { name, exact: true });
    await choose("A fair die");
    await page.getByRole("tablist", { name: "Probability views" }).waitFor();
    await lens("Events").click();
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByTestId("event-probability").waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn("probability");
    await choose("Heights");
    await page.getByRole("tablist", { name: "Data views" }).waitFor();
    await lens("Distribution").click();
    await page.getByLabel("Column", { exact: true }).selectOption({ label: "Height" });
    await page.getByRole("button", { name: "Calculate" }).click();
    await page.getByTestId("data-summary").getByText("Mean").waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn("data");
    if (compact) await areas.getByRole("button", { name: "Ask" }).click();
    await page.getByRole("button", { name: "Use current selection" }).click();
    await page.locator("#nb-question").fill("How tall?");
    await page.getByRole("button", { name: "Guide me" }).click();
    // ---- more screens: the Ask conversation with the guide's answer in it.
    await page.getByRole("button", { name: "Open guide" }).waitFor({ timeout: limit(20_000) });
    await bridgeSetup.settled(page);
    await expectDrawn("ask-conversation");
    // ---- end of more screens
    await page.getByRole("button", { name: "Open guide" }).click({ timeout: limit(20_000) });
    if (compact) await areas.getByRole("button", { name: "Explore" }).click();
    const viewer = page.locator(".nb-topic-guide");
    await viewer.getByRole("heading", { name: "Summarise the heights" }).waitFor();
    await viewer.getByText("Analysis at the saved observations").waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn("guide-data");
    await viewer.getByRole("button", { name: "Return to notebook" }).click();

    // A photograph of a page brought in: the capture dialog, then the page in
    // the writing column.
    if (compact) await areas.getByRole("button", { name: "Write" }).click();
    await page.getByRole("tab", { name: "Pages · 0" }).click();
    await page.getByRole("button", { name: "Add pages" }).click();
    const capture = page.getByRole("dialog");
    await capture.getByText("Bring your thought into the room").waitFor();
    await capture.getByTestId("page-files").setInputFiles([{ name: "page.jpg", mimeType: "image/jpeg", buffer: await pagePhoto(page) }]);
    await capture.getByText("page.jpg saved. Add another whenever you’re ready.").waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn("pages-capture");
    await capture.getByRole("button", { name: "Return to notebook" }).click();
    await capture.waitFor({ state: "detached" });
    await page.locator(".nb-source-pages .nb-page-entry").first().waitFor();
    await bridgeSetup.settled(page);
    // On a narrow window the pages column is a drawer over the page, judged
    // on its own.
    await expectDrawn("pages");
    if (compact) {
      // The page itself and its reading, the drawer's other tab; then the
      // companion's drawer.
      await page.locator(".nb-drawer").getByRole("tab", { name: "Interpretation", exact: true }).click();
      await page.locator(".nb-drawer").getByText("Reading of page 1").waitFor();
      await expectDrawn("pages-reading");
      await areas.getByRole("button", { name: "Ask" }).click();
      await page.locator(".nb-drawer #nb-question").waitFor();
      // The drawer's split sizes its panes from what they hold once the
      // companion's own reads have answered.
      await bridgeSetup.settled(page);
      await expectDrawn("companion");
      await areas.getByRole("button", { name: "Explore" }).click();
    }

    await page.getByRole("button", { name: "More options" }).click();
    await page.getByRole("menu").waitFor();
    // A narrow window's bar keeps the Journal in the menu.
    await (compact ? page.getByRole("menuitem", { name: "Journal" }) : page.getByRole("button", { name: "Journal", exact: true })).click();
    await page.locator(".nb-journal-row").first().waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn("journal");

    // A second investigation from the desk: a polynomial's exploration.
    await page.getByRole("link", { name: "Your desk" }).click();
    await start.click();
    if (compact) {
      await areas.getByRole("button", { name: "Write" }).click();
      await page.getByRole("tab", { name: "Interpretation" }).click();
    }
    await page.locator("#nb-expression").fill(locale === "pt-BR" ? "x^2 - 2,5x + 1" : "x^2 - 4");
    const use = page.getByRole("button", { name: "Use expression" });
    await expect.poll(() => use.isEnabled(), { timeout: limit(15_000) }).toBe(true);
    // The review and the history write the engine's decimals with the
    // notebook's decimal mark.
    const decimals = (text) => ({ comma: text.includes("2,5"), point: /\d\.\d/.test(text) });
    const written = locale === "pt-BR" ? { comma: true, point: false } : { comma: false, point: false };
    await expect.poll(async () => decimals(await page.locator(".nb-statements").innerText())).toEqual(written);
    await use.click();
    if (compact) await areas.getByRole("button", { name: "Explore" }).click();
    await page.getByText("Give x a value to see where it lands.").waitFor();
    await expect.poll(async () => decimals(await page.locator("#workspace-pane-history .nb-history").innerText())).toEqual(written);
    await bridgeSetup.settled(page);
    // The graph is drawn whole at every size: nothing between it and the
    // scrolling centre cuts it off.
    const graph = await page.evaluate(() => {
      const svg = document.querySelector(".nb-graph-svg");
      const drawn = svg.getBoundingClientRect();
      let clipped = false;
      for (let box = svg.parentElement; box && !box.classList.contains("nb-centre"); box = box.parentElement) {
        if (getComputedStyle(box).overflowY === "visible") continue;
        const frame = box.getBoundingClientRect();
        if (drawn.top < frame.top - 1 || drawn.bottom > frame.bottom + 1) clipped = true;
      }
      return { height: drawn.height, clipped };
    });
    expect(graph.height).toBeGreaterThan(120);
    expect(graph.clipped).toBe(false);
    // The lens, the controls, the evaluation and the observations are read
    // without a scroll area of their own: where the stage is too short for
    // them all, the centre scrolls as a whole.
    expect(await page.evaluate(nestedScrollFaults, { least: Infinity, within: "#workspace-pane-math .nb-stage" })).toEqual([]);
    await expectDrawn("exploration");

    // A question about the expression the companion's service refuses (too
    // many requests): the question stays in the conversation with why no
    // answer came, in the interface's words, not the service's names.
    if (compact) await areas.getByRole("button", { name: "Ask" }).click();
    tutor.refuse(429);
    const asked = tutor.received.length;
    const question = compact ? page.locator(".nb-drawer #nb-question") : page.locator("#nb-question");
    await question.fill("Why is it symmetric?");
    await page.getByRole("button", { name: "Send question" }).click();
    await expect.poll(() => tutor.received.length, { timeout: limit(20_000) }).toBe(asked + 1);
    const conversation = page.getByRole("region", { name: "Conversation" });
    await conversation.getByText("Why is it symmetric?").waitFor({ timeout: limit(20_000) });
    await conversation.getByText("Request failed", { exact: false }).waitFor({ timeout: limit(20_000) });
    await bridgeSetup.settled(page);
    const reasons = ["protocol incomplete", "provider interrupted", "network error", "user canceled", "app stopped", "response limit", "not configured", "provider access"];
    const said = await conversation.innerText();
    expect.soft(reasons.filter((name) => said.toLowerCase().includes(name)), `the service's names in the refused question (${look})`).toEqual([]);
    await expectDrawn("ask-refused");
    if (compact) await areas.getByRole("button", { name: "Explore" }).click();

    // ---- more screens: the bar's menu, then from it the comparison of the
    // expression at three values, the rename dialog and the History panel;
    // the authored explorations; the start-up gate.
    const menu = async (item) => {
      await page.getByRole("button", { name: "More options" }).click();
      await page.getByRole("menu").waitFor();
      if (item) await page.getByRole("menuitem", { name: item, exact: true }).click();
    };
    await menu();
    await expectDrawn("menu");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    await menu("Compare");
    const compare = page.getByRole("dialog");
    await compare.getByRole("heading", { name: "One expression, three moments." }).waitFor();
    await expect.poll(() => compare.getByRole("status").count(), { timeout: limit(20_000) }).toBe(0);
    await bridgeSetup.settled(page);
    await expectDrawn("compare");
    await compare.getByRole("button", { name: "Close" }).click();
    await compare.waitFor({ state: "detached" });
    await menu("Rename investigation");
    const rename = page.getByRole("dialog");
    await rename.getByLabel("Name your investigation").waitFor();
    await expectDrawn("rename");
    await rename.getByRole("button", { name: "Keep exploring" }).click();
    await rename.waitFor({ state: "detached" });
    await menu("History");
    await page.locator("#workspace-pane-history .nb-history").waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn("history");

    // The authored explorations, from the desk: the structure studio, then
    // its polynomial, Discover and its journal.
    await page.goto(bridge.address);
    await page.getByRole("button", { name: "Structure studio" }).click();
    await page.getByText("A SMALL UNIVERSE. YOUR RULES.").waitFor();
    await bridgeSetup.settled(page);
    await expectDrawn("exploration-studio");
    const pages = page.getByRole("navigation", { name: "Exploration pages" });
    for (const [name, marker] of [
      ["Polynomial", "Scripted companion · room to imagine"],
      ["Discover", "EPSILON / THE ART OF NOTICING"],
      ["Journal", "Export journal"],
    ]) {
      await pages.getByRole("button", { name, exact: true }).click();
      await page.getByText(marker).first().waitFor();
      await bridgeSetup.settled(page);
      await expectDrawn(`exploration-${name.toLowerCase()}`);
    }

    // The start-up gate of a store that could not be opened: the service's
    // start-up answer is turned into a blocked one, as when it cannot be asked.
    await page.route("**/__lumaro/invoke", async (route) => {
      const sent = JSON.parse(route.request().postData() ?? "{}");
      if (sent.command !== "startup_status") return route.continue();
      const answer = await (await route.fetch()).json();
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ...answer, value: { ...answer.value, status: "blocked", error: { code: "startup_unavailable" }, storePath: null } }) });
    });
    await page.reload();
    await page.getByRole("heading", { name: "Let’s reopen your desk." }).waitFor();
    await page.getByRole("button", { name: "Retry opening" }).waitFor();
    await expectDrawn("startup-gate");
    await page.unroute("**/__lumaro/invoke");
    // ---- end of more screens
    expect(errors).toEqual([]);
    await context.close();
  });
});
