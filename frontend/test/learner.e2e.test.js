// A new learner's road, end to end: the built page in Debian's Chromium
// against the real application service hosted by the loopback test bridge
// (as in workspace.e2e.test.js), at the window's default size and a larger
// one. The learner types a quadratic, reviews lines into items and works one
// step by step under a Portuguese locale, where the notebook interface speaks
// English and writes numbers in the Portuguese notation; at every stop
// nothing is cut off, overlaps or scrolls inside something that scrolls, no
// internal name shows, and the newest working steps are the ones shown. Screenshots go to build/artifacts/.
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { layoutFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { limit } from "./support/time.js";

const { pageFolder, BRIDGE, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let address;
let browser;

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);

// A notebook mutation as the page sends it.
async function mutate(notebookId, command, payload) {
  const view = await call("open_notebook", { notebookId });
  return call(command, { commandId: crypto.randomUUID(), notebookId, expectedRevision: view.notebook.revision, payload });
}

// The texts on the page that are internal ids or operation names.
async function foreignTexts(page) {
  const texts = await page.evaluate(() => {
    const out = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (!parent || parent.closest(".katex, script, style, textarea") || !node.textContent.trim()) continue;
      out.push(node.textContent.trim());
    }
    for (const field of document.querySelectorAll("[aria-label], [placeholder], [title]")) {
      for (const name of ["aria-label", "placeholder", "title"]) if (field.getAttribute(name)) out.push(field.getAttribute(name));
    }
    return out;
  });
  const foreign = [];
  for (const text of texts) {
    if (/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}/.test(text)) foreign.push(`“${text}” (an identifier)`);
    if (/\b[a-z]+_[a-z]+(?:_[a-z]+)*\b/.test(text)) foreign.push(`“${text}” (an internal name)`);
  }
  return [...new Set(foreign)];
}

// Everything a learner would see as wrong on the page as it stands. Soft:
// the road goes on, and every stop that fails is reported.
async function expectSound(page, where) {
  expect.soft(await page.evaluate(layoutFaults), `layout at ${where}`).toEqual([]);
  expect.soft(await foreignTexts(page), `words at ${where}`).toEqual([]);
}

const annotations = (locator) => locator.locator("annotation").allTextContents();

describe.skipIf(!present)("a new learner's road against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = spawn(BRIDGE, ["--data", dataDir, "--page", outDir, "--languages", "pt-BR"], { stdio: ["pipe", "pipe", "inherit"] });
    const lines = createInterface({ input: bridge.stdout });
    address = await new Promise((resolve, reject) => {
      bridge.once("exit", (code) => reject(new Error(`the bridge ended with ${code}`)));
      lines.once("line", (line) => resolve(line.replace(/^listening /, "")));
    });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    if (bridge) {
      const ended = new Promise((resolve) => bridge.once("exit", resolve));
      bridge.stdin.end();
      await ended;
    }
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it.each(["1280x832", "1600x1000"])("types, explores, reviews and works a step under a Portuguese locale at %s with nothing cut, overlapped or internal", async (size) => {
    const [width, height] = size.split("x").map(Number);
    const context = await browser.newContext({ viewport: { width, height }, locale: "pt-BR" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).waitFor();
    await expectSound(page, "the desk");

    // The notebook guide opens at its top, its title in view.
    await page.getByRole("button", { name: "More options" }).click();
    await page.getByRole("menuitem", { name: "Notebook guide" }).click();
    const dialog = page.getByRole("dialog");
    const title = await dialog.getByRole("heading").first().boundingBox();
    const frame = await dialog.boundingBox();
    expect.soft(title.y, "the guide's title in view").toBeGreaterThanOrEqual(frame.y);
    await expectSound(page, "the notebook guide");
    await page.keyboard.press("Escape");

    await page.getByRole("button", { name: "Start thinking" }).click();
    // A refused line is explained in the interface's English.
    await page.locator("#nb-expression").fill("p(x) = x^2 - 5x + 6 )");
    const refusal = page.locator(".nb-review-invalid p").first();
    await refusal.waitFor();
    expect.soft(await refusal.textContent()).toBe("Unexpected notation after the expression. Use x, c and the polynomial operations.");
    await page.locator("#nb-expression").fill("p(x) = x^2 - 5x + 6\nx = 4");
    // The review speaks of the lines written, not of a c the definition lacks.
    await page.locator(".nb-review[aria-busy='false'] .nb-statements li").nth(1).waitFor();
    expect.soft(await page.locator(".nb-review-c").count(), "no c under a definition without c").toBe(0);
    // The draft, its typesetting and the button that accepts it are in view
    // without scrolling.
    const accept = page.getByRole("button", { name: "Use expression" });
    const button = await accept.boundingBox();
    expect.soft(button.y + button.height, "the accept button in view").toBeLessThanOrEqual(height);
    // The writing pane above it shows its tools, a window on the paper, the
    // status line and the undo buttons whole, without a scroll of its own.
    const writingPane = page.locator('[data-split="source-work"] > .nb-split-pane').first();
    expect.soft(await writingPane.evaluate((pane) => pane.scrollHeight - pane.clientHeight), "the writing pane whole").toBeLessThanOrEqual(1);
    await expectSound(page, "the typed draft");
    await accept.click();
    await page.getByText("Accepted a definition").waitFor();

    // The graph as a school book draws it: round numbers, decimal commas.
    const graph = page.locator(".nb-graph");
    await graph.locator("svg text").first().waitFor();
    expect.soft(await graph.locator("svg text").allTextContents()).toEqual(["−4", "−2", "0", "2", "4", "0", "10", "20", "30", "40"]);
    expect.soft(await graph.locator(".nb-graph-details").textContent()).toBe("x [−4,8; 4,8] · y [−7,504; 58,54] · 2 real roots; 2 visible in this view.");
    await expectSound(page, "the accepted quadratic");
    await page.getByRole("tab", { name: /Forms/ }).click();
    expect.soft(await annotations(page.locator(".nb-lens"))).toContain("\\left(x - 2\\right)\\left(x - 3\\right)");
    await expectSound(page, "the forms");
    await page.screenshot({ path: path.join(ARTIFACTS, `learner-quadratic-${size}.png`) });

    // Reviewing two lines, one of them too long for any field, into items.
    await page.locator("#nb-expression").fill(`2x + 3 = 7\n${"x + ".repeat(40)}1 = 0`);
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByLabel("Role for item 2").waitFor();
    await page.getByLabel("Role for item 2").selectOption("keepText");
    await expectSound(page, "the review");
    await page.getByRole("button", { name: "Use mathematics" }).click();
    const chooser = page.getByLabel("Mathematical item or argument");
    await chooser.waitFor();
    // The chooser holds an item once the notebook has kept the choice and
    // shows that item: its tabs are then the chosen item's.
    const chosen = await chooser.locator("option", { hasText: "2x + 3 = 7" }).first().getAttribute("value");
    await chooser.selectOption(chosen);
    await expect.poll(() => chooser.inputValue()).toBe(chosen);
    await expectSound(page, "the chosen item");

    // Working: a right step, a wrong one from it, and an unfinished one.
    await page.getByRole("tab", { name: "Working" }).click();
    const line = page.getByLabel("Working conclusion");
    const steps = page.locator(".nb-working-step");
    const count = page.locator(".nb-working > .small-label");
    await line.fill("2x = 4");
    await page.getByRole("button", { name: "Keep and check step" }).click();
    await expect.poll(() => steps.count()).toBe(1);
    expect.soft(await count.textContent()).toBe("1 saved attempt");
    await page.getByRole("button", { name: "Continue from here" }).click();
    await line.fill("x = 3");
    await page.getByRole("button", { name: "Keep and check step" }).click();
    await expect.poll(() => steps.count()).toBe(2);
    await line.fill("2x=");
    await page.getByRole("button", { name: "Keep and check step" }).click();
    await expect.poll(() => steps.count()).toBe(3);
    expect.soft(await count.textContent()).toBe("3 saved attempts");
    const inspect = page.getByRole("button", { name: "Inspect the check" });
    for (let i = 0; i < 3; i += 1) await inspect.nth(i).click();
    const evidence = page.locator(".nb-evidence");
    await expect.poll(() => evidence.count()).toBe(3);
    // The counterexample names x, as the learner wrote it.
    await page.getByText("the premise holds and the conclusion does not hold").waitFor();
    expect.soft(await annotations(evidence.nth(1))).toEqual(["x = 2"]);
    expect.soft(await evidence.nth(1).textContent()).toContain("The proposed equivalence");
    // The unfinished line: unchecked, said in the table's words.
    expect.soft((await evidence.nth(2).innerText()).replace(/\s+/g, " ")).toBe("Check unavailable Complete this mathematical statement.");
    await expectSound(page, "the working steps");
    await page.screenshot({ path: path.join(ARTIFACTS, `learner-working-${size}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("lists the newest working steps and pages back to the earlier ones", async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    await context.addInitScript(() => localStorage.setItem("lumaro-locale", "en-US"));
    const page = await context.newPage();
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3\nx^2 = 4");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    await page.getByLabel("Mathematical item or argument").waitFor();
    const notebookId = (await call("list_notebooks"))[0].id;
    // Fifty-two steps, through the service as the page sends them, from the
    // first item; every other one from the second item.
    const items = (await call("open_notebook", { notebookId })).mathDocument.items;
    for (let n = 1; n <= 52; n += 1) {
      const document = (await call("open_notebook", { notebookId })).mathDocument.document;
      const premise = items[n % 2];
      await mutate(notebookId, "append_working_step", {
        item: { itemId: premise.itemId, versionId: premise.versionId },
        baseDocumentId: document.id,
        conclusion: `x = ${n}`,
        relation: "equivalent",
        rule: null,
      });
    }
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("tab", { name: "Working" }).click();
    const shown = () => page.locator(".nb-working-step").evaluateAll((steps) => steps.map((step) => step.querySelector(":scope > p")?.textContent));
    // The newest fifty, oldest first; the first two behind "Load earlier working".
    await expect.poll(async () => (await shown()).length).toBe(50);
    expect(await page.locator(".nb-working > .small-label").textContent()).toBe("52 saved attempts");
    expect((await shown()).at(-1)).toBe("x = 52");
    expect((await shown())[0]).toBe("x = 3");
    await page.getByRole("button", { name: "Load earlier working" }).click();
    await expect.poll(async () => (await shown()).slice(0, 3)).toEqual(["x = 1", "x = 2", "x = 3"]);
    expect(await shown()).toHaveLength(52);
    expect(await page.getByRole("button", { name: "Load earlier working" }).count()).toBe(0);
    // A step kept now joins the end without a second read of the list.
    const reads = [];
    page.on("request", (request) => {
      if ((request.postData() || "").includes('"command":"list_working_steps"')) reads.push(request);
    });
    await page.getByLabel("Working conclusion").fill("x = 2");
    await page.getByRole("button", { name: "Keep and check step" }).click();
    await page.getByText("53 saved attempts").waitFor();
    expect((await shown()).at(-1)).toBe("x = 2");
    expect(reads).toHaveLength(0);
    await context.close();
    // Fifty-three steps through the sanitized service: alone it takes some
    // 15 s, beside the other browser suites on a loaded machine up to a minute.
  }, limit(180_000));

  it("says when a pasted line was cut to its 1,024 characters, and when the window had to reopen the page", async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale: "pt-BR" });
    context.setDefaultTimeout(limit(30_000));
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: address });
    const page = await context.newPage();
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    const field = page.locator("#nb-expression");
    await field.focus();
    await page.evaluate((text) => navigator.clipboard.writeText(text), `p(x) = ${"x + ".repeat(400)}1`);
    await page.keyboard.press("Control+V");
    // The notebook of a Portuguese locale writes its numbers with a decimal
    // comma, so the English words group thousands with its narrow space.
    await page.getByText("The pasted text was 1\u202f608 characters long; only the first 1\u202f024 were kept.").waitFor();
    expect((await field.inputValue()).length).toBe(1024);
    // A shorter text has nothing left out.
    await field.fill("p(x) = x^2");
    expect(await page.getByText(/The pasted text was/).count()).toBe(0);

    // The window reopens the page after its process ended, marking the
    // address: the page says so once, and a later reload does not.
    await page.goto(`${address}?recovered=crashed`);
    await page.getByText("Lumaro’s page stopped unexpectedly and was opened again. Your notebooks are saved as they were.").waitFor();
    expect(await page.evaluate(() => location.search)).toBe("");
    await page.reload();
    await page.getByRole("button", { name: /Continue|Start thinking/ }).first().waitFor();
    expect(await page.getByText("Lumaro’s page stopped unexpectedly").count()).toBe(0);
    await context.close();
  });
});
