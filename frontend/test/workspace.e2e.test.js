// The workspace page end to end: the built page in Debian's Chromium (driven
// by playwright-core) against the real application service hosted by the
// loopback test bridge, as in notebook.e2e.test.js. Screenshots go to
// build/artifacts/.
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import * as bridgeSetup from "./support/bridge.js";
import { limit } from "./support/time.js";

const { pageFolder, BRIDGE, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let address;
let browser;

async function startBridge() {
  const child = spawn(BRIDGE, ["--data", dataDir, "--page", outDir, "--languages", "en-US"], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`the bridge ended with ${code}`)));
    lines.once("line", (line) => resolve(line.replace(/^listening /, "")));
  });
  return { child, url };
}

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);

// True when the service on this build answers `command` (anything but
// "unknown_command", even a refusal of the probe's arguments).
async function serves(command) {
  try {
    await call(command, { notebookId: "probe" });
    return true;
  } catch (error) {
    return error?.code !== "unknown_command";
  }
}

// Counts, inside the page, the preview commands in flight: each from the
// call until its answer has been read.
function countPreviews(page) {
  return page.addInitScript(() => {
    const original = globalThis.fetch.bind(globalThis);
    const tally = { open: 0, most: 0, sent: 0 };
    globalThis.__previewTally = tally;
    globalThis.fetch = async (url, init) => {
      const preview = String(url).endsWith("/__lumaro/invoke") && String(init?.body || "").includes('"command":"preview_math"');
      if (!preview) return original(url, init);
      tally.open += 1;
      tally.sent += 1;
      tally.most = Math.max(tally.most, tally.open);
      try {
        const response = await original(url, init);
        const body = await response.text();
        return new Response(body, { status: response.status, headers: response.headers });
      } finally {
        tally.open -= 1;
      }
    };
  });
}

// The LaTeX of the roots the observations show.
const shownRoots = (page) => page.locator('[data-testid="root-summary"]').evaluate((node) => {
  const annotation = node.querySelector("annotation");
  return annotation ? annotation.textContent : node.textContent;
});

// The service's exact roots keep the radicand of the discriminant:
// √20 / 2 = √5 and √8 / 2 = √2.
// The slider once it can be moved: while the accepted value's result is being
// worked out it is disabled, and a press on it then changes nothing.
async function slider(page) {
  const control = page.locator("#nb-c-slider");
  await expect.poll(() => control.isEnabled()).toBe(true);
  return control;
}

const ROOTS_AT_MINUS_TWO = "1 - \\frac{\\sqrt{20}}{2}i,\\; 1 + \\frac{\\sqrt{20}}{2}i";
const ROOTS_AT_FOUR = "-2 - \\frac{\\sqrt{8}}{2}i,\\; -2 + \\frac{\\sqrt{8}}{2}i";
const ROOTS_AT_ONE = "-\\frac{1}{2} - \\frac{\\sqrt{23}}{2}i,\\; -\\frac{1}{2} + \\frac{\\sqrt{23}}{2}i";


describe.skipIf(!present)("the workspace page against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge();
    address = bridge.url;
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    if (bridge) {
      const ended = new Promise((resolve) => bridge.child.once("exit", resolve));
      bridge.child.stdin.end();
      await ended;
    }
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("accepts p(x) = x² + cx + 6, moves c and shows exact roots, evaluates, walks the history, in light and dark", async () => {
    const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, locale: "en-US", colorScheme: "light" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await countPreviews(page);
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("p(x) = x^2 + cx + 6\nc = -5");
    await page.getByText("Use c = -5 with this definition.").waitFor();
    await page.getByRole("button", { name: "Use expression" }).click();
    await page.getByText("Accepted a definition").waitFor();

    // Exact c from the writing: x² − 5x + 6 = (x − 2)(x − 3).
    await expect.poll(() => shownRoots(page)).toBe("2,\\; 3");
    // Exact c = 5: (x + 2)(x + 3).
    await page.locator("#nb-exact-c").fill("5");
    await page.getByRole("button", { name: "Apply c" }).click();
    await expect.poll(() => shownRoots(page)).toBe("-3,\\; -2");
    await page.getByText("Changed c from -5 to 5").waitFor();

    // The slider (−2..4; c = 5 sits at its end): Home keeps c = −2 and End
    // c = 4. No real roots there (c² < 24); the complex roots are exact.
    await (await slider(page)).focus();
    await page.keyboard.press("Home");
    await page.getByText("Changed c from 5 to -2").waitFor();
    await expect.poll(() => shownRoots(page)).toBe("No real roots");
    await page.getByRole("button", { name: /Switch domain/ }).click();
    await page.getByText("Changed to complex numbers").waitFor();
    // x² − 2x + 6: 1 ± i√5.
    await expect.poll(() => shownRoots(page)).toBe(ROOTS_AT_MINUS_TWO);
    // Moved at once after the switch: the preview of the press and the
    // review of the switched revision may both still be computing when the
    // release keeps the value.
    await (await slider(page)).focus();
    await page.keyboard.press("End");
    await page.getByText("Changed c from -2 to 4").waitFor();
    // x² + 4x + 6: −2 ± i√2.
    await expect.poll(() => shownRoots(page)).toBe(ROOTS_AT_FOUR);
    // A third position, the slider's middle: x² + x + 6, −1/2 ± i√23/2.
    const track = await (await slider(page)).boundingBox();
    await page.mouse.click(track.x + track.width / 2, track.y + track.height / 2);
    await page.getByText("Changed c from 4 to 1").waitFor();
    await expect.poll(() => shownRoots(page)).toBe(ROOTS_AT_ONE);
    await page.getByRole("button", { name: /Switch domain/ }).click();
    await page.getByText("Changed to real numbers").waitFor();
    await (await slider(page)).focus();
    await page.keyboard.press("Home");
    await page.getByText("Changed c from 1 to -2").waitFor();

    // A fast drag across the slider: previews, one in flight at a time, and
    // the release keeps the last value.
    const box = await (await slider(page)).boundingBox();
    await page.mouse.move(box.x + 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 30; i += 1) await page.mouse.move(box.x + 2 + ((box.width - 4) * i) / 30, box.y + box.height / 2);
    await page.getByText(/^Preview · c = /).waitFor();
    await page.mouse.up();
    await expect.poll(() => page.getByText("Changed c from -2 to 4").count()).toBe(2);
    const tally = await page.evaluate(() => globalThis.__previewTally);
    expect(tally.sent).toBeGreaterThan(0);
    expect(tally.most).toBe(1);

    // Evaluation at an exact x: p(1) = 1 + 4 + 6 = 11.
    await page.locator("#nb-exact-x").fill("1");
    await page.getByRole("button", { name: "Evaluate", exact: true }).click();
    await page.getByText("Evaluated at x = 1").waitFor();
    await expect.poll(() => page.locator(".nb-evaluation-value annotation").textContent()).toBe("p(1) = 11");

    // Undo and redo name the action.
    await page.getByRole("button", { name: "Undo evaluation" }).click();
    await page.getByText("Give x a value to see where it lands.").waitFor();
    await page.getByRole("button", { name: "Redo evaluation" }).click();
    await expect.poll(() => page.locator(".nb-evaluation-value annotation").textContent()).toBe("p(1) = 11");

    // A saved state opens with its context and is restored as a new action.
    await page.getByRole("button", { name: /Changed c from -5 to 5/ }).click();
    await page.getByText("Inspect this saved state. Restore applies it as a new action.").waitFor();
    await page.getByRole("button", { name: "Restore this state" }).click();
    // The service selects the saved revision again: its roots return and the
    // restore is the action to undo.
    await expect.poll(() => shownRoots(page)).toBe("-3,\\; -2");
    await page.getByRole("button", { name: "Undo restore" }).waitFor();

    // The animation runs c from −2 (c = 5 is past the slider's end) up to 4
    // in twenty previews and keeps the last value.
    await page.getByRole("button", { name: "Animate parameter" }).click();
    await page.getByRole("button", { name: "Pause parameter animation" }).waitFor();
    await page.getByText("Changed c from 5 to 4").waitFor({ timeout: limit(15_000) });
    await expect.poll(() => shownRoots(page)).toBe("No real roots");
    expect(await page.getByRole("button", { name: "Animate parameter" }).count()).toBe(1);

    // The companion stays usable without a tutor service.
    await page.getByText("Companion credentials needed").waitFor();
    expect(await page.getByRole("button", { name: "Send question" }).isDisabled()).toBe(true);

    await page.locator("h2.nb-pane-title").first().click();
    const toTop = () => document.querySelectorAll("main, .nb-column, .nb-pane, .nb-split-pane").forEach((node) => (node.scrollTop = 0));
    await page.evaluate(toTop);
    await page.evaluate(() => globalThis.scrollTo(0, 0));
    await page.screenshot({ path: path.join(ARTIFACTS, "workspace-light.png"), fullPage: true });
    await page.emulateMedia({ colorScheme: "dark" });
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.locator("#nb-c-slider").waitFor();
    await page.evaluate(toTop);
    await expect.poll(() => page.evaluate(() => document.documentElement.getAttribute("data-color-mode") || document.documentElement.className)).toMatch(/dark/);
    await page.screenshot({ path: path.join(ARTIFACTS, "workspace-dark.png"), fullPage: true });
    expect(errors).toEqual([]);
    await context.close();
  });

  // The service refuses a change at once while both of its computation
  // permits are taken; on a loaded machine the preview sent by the key's
  // press and the review of the revision just made can hold them both when
  // the key's release keeps the value. The page asks again after a pause, so
  // the move is kept and not lost.
  it("keeps a move of c that the service first refuses as busy", async () => {
    const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    const kept = [];
    await page.route("**/__lumaro/invoke", async (route) => {
      const { command, payload } = bridgeSetup.commandOf(route.request());
      if (command !== "set_parameter") return route.continue().catch(() => {});
      kept.push(payload.args.payload.parameter);
      if (kept.length > 1) return route.continue().catch(() => {});
      const busy = { code: "computation_busy", message: "Mathematical review is busy. Your input remains available." };
      await route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: false, value: busy }) }).catch(() => {});
    });
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("p(x) = x^2 + cx + 6\nc = 1");
    await page.getByText("Use c = 1 with this definition.").waitFor();
    await page.getByRole("button", { name: "Use expression" }).click();
    await page.getByText("Accepted a definition").waitFor();
    await expect.poll(() => shownRoots(page)).toBe("No real roots");

    await (await slider(page)).focus();
    await page.keyboard.press("End");
    await page.getByText("Changed c from 1 to 4").waitFor();
    expect(kept).toEqual([
      { numerator: "4", denominator: "1" },
      { numerator: "4", denominator: "1" },
    ]);
    await expect.poll(() => page.locator("#nb-c-slider").getAttribute("aria-valuetext")).toBe("c = 4");
    expect(await page.locator("#nb-c-slider").inputValue()).toBe("4");
    expect(await page.getByText("Mathematical review is busy").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  // "Use expression" and "Keep and check step" send their command within the
  // press, before the page draws anything; right after typing, the draft's
  // save goes first and the accept names the version that save answered.
  it("sends the accept and a kept step within the press, the accept after the save of a draft typed just before", async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 832 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.addInitScript(() => {
      const original = globalThis.fetch.bind(globalThis);
      const sent = [];
      globalThis.__sent = sent;
      globalThis.fetch = async (url, init) => {
        const body = String(init?.body || "");
        const command = /"command":"([a-z_]+)"/.exec(body)?.[1];
        if (!command || command === "review_expression") return original(url, init);
        const entry = { command, args: JSON.parse(body).payload?.args };
        sent.push(entry);
        try {
          const response = await original(url, init);
          const text = await response.text();
          entry.answer = JSON.parse(text).value;
          return new Response(text, { status: response.status, headers: response.headers });
        } finally {
          entry.done = true;
        }
      };
    });
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    const field = page.locator("#nb-expression");
    const use = page.getByRole("button", { name: "Use expression" }).and(page.locator(":enabled"));
    const accepted = (n) => page.waitForFunction((n) => document.querySelectorAll(".nb-history-entry").length === n, n);

    // The draft saved already: the accept is the press's one request, and it
    // has left when the click's own script ends.
    await field.fill("p(x) = x^2 - 3x + 2");
    await use.waitFor();
    await page.waitForFunction(() => document.querySelector(".nb-draft-line")?.textContent === "Draft saved");
    const within = await page.evaluate(() => {
      globalThis.__sent.length = 0;
      [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Use expression").click();
      return globalThis.__sent.map((entry) => entry.command);
    });
    expect(within).toEqual(["accept_expression"]);
    await accepted(1);

    // Typed and accepted at once: the save, then the accept of that version.
    // The page's clock stops, so that the review (180 ms after the typing)
    // comes and the draft's own save (400 ms) does not.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1000);
    await page.evaluate(() => {
      globalThis.__sent.length = 0;
    });
    await field.fill("p(x) = x^2 - 5x + 6");
    await page.clock.runFor(250);
    await use.waitFor();
    expect(await page.evaluate(() => globalThis.__sent.map((entry) => entry.command))).toEqual([]);
    await use.click();
    await accepted(2);
    const sent = await page.evaluate(() => globalThis.__sent);
    expect(sent.map((entry) => entry.command)).toEqual(["save_expression_draft", "accept_expression"]);
    const saved = sent[0].answer?.changes?.draft ?? sent[0].answer?.draft;
    expect(saved?.id).toBeTruthy();
    expect(sent[1].args.payload).toEqual({ expression: "p(x) = x^2 - 5x + 6", draftVersionId: saved.id });
    await page.clock.resume();

    // A typed working step, its line saved already, leaves within the press too.
    await field.fill("2x + 3 = 7");
    await page.getByRole("button", { name: "Review mathematics" }).and(page.locator(":enabled")).click();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    const chooser = page.getByLabel("Mathematical item or argument");
    await chooser.waitFor();
    // Working is opened on the chosen item, once the notebook shows it.
    const chosen = await chooser.locator("option", { hasText: "2x + 3 = 7" }).first().getAttribute("value");
    await chooser.selectOption(chosen);
    await expect.poll(() => chooser.inputValue()).toBe(chosen);
    await page.getByRole("tab", { name: "Working" }).click();
    await page.evaluate(() => {
      globalThis.__sent.length = 0;
    });
    await page.getByLabel("Working conclusion").fill("2x = 4");
    // The line's own save (400 ms after the typing) answered, and nothing
    // else on its way: a timer can fire late on a busy machine.
    await page.waitForFunction(
      () =>
        globalThis.__sent.some((entry) => entry.command === "set_math_view" && JSON.stringify(entry.args).includes('"workingDraft":"2x = 4"') && entry.done) &&
        globalThis.__commands.out === 0 &&
        !document.querySelector('[role="status"]')?.textContent?.includes("Saving"),
    );
    const step = await page.evaluate(() => {
      globalThis.__sent.length = 0;
      [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Keep and check step").click();
      return globalThis.__sent.map((entry) => entry.command);
    });
    expect(step).toEqual(["append_working_step"]);
    await page.getByText("1 saved attempt").waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  // The side columns take the window's height and their panes scroll inside
  // them; the companion's split keeps the share it was dragged to across a
  // reload, and the orbit composition sets its summaries one over the other.
  it("fills the window with the columns and keeps the companion split's share across a reload", async () => {
    const context = await browser.newContext({ viewport: { width: 1500, height: 900 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("p(x) = x^2 - 4x + 3");
    await page.getByRole("button", { name: "Use expression" }).click();
    await page.getByText("Accepted a definition").waitFor();
    // Written without c, the polynomial offers no parameter to move.
    await page.locator(".nb-evaluation").waitFor();
    expect(await page.locator("#nb-c-slider").count()).toBe(0);
    expect(await page.getByText("Parameter c").count()).toBe(0);

    // Every column ends at the window's bottom; the page itself never scrolls.
    const columns = () =>
      page.evaluate(() => ({
        bottoms: [...document.querySelectorAll(".nb-workspace > .nb-column")].map((node) => Math.round(node.getBoundingClientRect().bottom)),
        page: document.scrollingElement.scrollHeight,
        splits: ["source-work", "companion-work", "math-work"].map((id) => {
          const split = document.querySelector(`[data-split="${id}"]`);
          return split ? Math.round(split.getBoundingClientRect().height) : 0;
        }),
        stage: Math.round(document.querySelector(".nb-stage").getBoundingClientRect().height),
        centre: document.querySelector(".nb-column-centre").clientHeight,
        // What the stage's panes hold past their own height.
        paneRoom: Math.max(0, ...[...document.querySelectorAll('[data-split="math-work"] > .nb-split-pane')].map((pane) => pane.scrollHeight - pane.clientHeight)),
      }));
    const filled = await columns();
    expect(filled.bottoms).toEqual([900, 900, 900]);
    expect(filled.page).toBe(900);
    // Both splits have room for their two minimums.
    expect(filled.splits[0]).toBeGreaterThanOrEqual(180 + 272);
    expect(filled.splits[1]).toBeGreaterThanOrEqual(160 + 112);
    // The stage takes at least the centre column's height less its heading
    // and foot; too short there for both the lens region and the controls
    // below it, it shows them one under the other and the column scrolls as a
    // whole: neither scrolls in a pane of its own.
    expect(filled.paneRoom).toBe(0);
    expect(filled.stage).toBeGreaterThan(filled.centre - 200);
    expect(filled.splits[2]).toBeGreaterThanOrEqual(180 + 120);

    // The interpretation scrolls in its own pane, not the column.
    const interpretation = page.locator('[data-split="source-work"] > .nb-split-rest');
    expect(await interpretation.evaluate((node) => getComputedStyle(node).overflowY)).toBe("auto");

    // Drag the companion's divider up by 120 pixels.
    const conversation = page.locator('[data-split="companion-work"] > .nb-split-pane').first();
    const before = (await conversation.boundingBox()).height;
    const divider = page.locator('[data-split="companion-work"] > [role="separator"]');
    const box = await divider.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 6; i += 1) await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 20 * i);
    await page.mouse.up();
    await expect.poll(async () => Math.round((await conversation.boundingBox()).height)).toBe(Math.round(before - 120));
    // The layout is saved once the drag has ended and rendered, so it is waited for.
    const storedShare = () =>
      page.evaluate(() => JSON.parse(localStorage.getItem("lumaro.workspace-layout.v1") || "null")?.ratios?.["companion-work"] ?? null);
    await expect.poll(storedShare).toBeLessThan(0.75);
    const share = await storedShare();
    // The keyboard moves the writing pane's divider by 10 pixels.
    const writing = page.locator('[data-split="source-work"] > .nb-split-pane').first();
    const tall = (await writing.boundingBox()).height;
    await page.locator('[data-split="source-work"] > [role="separator"]').focus();
    await page.keyboard.press("ArrowUp");
    await expect.poll(async () => Math.round((await writing.boundingBox()).height)).toBe(Math.round(tall - 10));

    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.locator("#nb-question").waitFor();
    await expect.poll(async () => Math.round((await page.locator('[data-split="companion-work"] > .nb-split-pane').first().boundingBox()).height)).toBe(Math.round(before - 120));
    expect(await storedShare()).toBe(share);
    expect((await columns()).bottoms).toEqual([900, 900, 900]);
    await page.screenshot({ path: path.join(ARTIFACTS, "workspace-columns.png") });

    // The orbit composition: the lens beside the forms over the roots.
    await page.getByRole("tab", { name: "Orbit" }).click();
    const summaries = page.locator('[data-split="orbit-summaries"]');
    await summaries.waitFor();
    const heights = await summaries.locator(":scope > .nb-split-pane").evaluateAll((nodes) => nodes.map((node) => node.getBoundingClientRect().height));
    expect(heights).toHaveLength(2);
    for (const height of heights) expect(height).toBeGreaterThanOrEqual(96);
    await summaries.getByText("Equivalent forms").waitFor();
    await summaries.getByRole("button", { name: "Explore roots" }).waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, "workspace-orbit.png") });

    // The compact layout: each side column is a drawer holding its split.
    await page.setViewportSize({ width: 860, height: 900 });
    await page.getByRole("button", { name: "Write", exact: true }).click();
    const drawerSplit = page.locator('.nb-drawer [data-split="source-work"] > [role="separator"]');
    await drawerSplit.waitFor();
    const drawerBottom = await page.locator(".nb-drawer").evaluate((node) => Math.round(node.getBoundingClientRect().bottom));
    expect(drawerBottom).toBe(900);
    await page.getByRole("button", { name: "Close sidebar" }).click();
    await page.getByRole("button", { name: "Ask", exact: true }).click();
    await page.locator('.nb-drawer [data-split="companion-work"] > [role="separator"]').waitFor();
    // The drawer's body is shorter; the stored share still decides the panes.
    const drawn = await page.locator('.nb-drawer [data-split="companion-work"]').evaluate((node) => ({
      body: node.clientHeight,
      first: node.querySelector(":scope > .nb-split-pane").getBoundingClientRect().height,
    }));
    expect(Math.abs(drawn.first - drawn.body * share)).toBeLessThanOrEqual(1);
    await page.screenshot({ path: path.join(ARTIFACTS, "workspace-compact.png") });
    // "History" brings the history pane into the window: the centre scrolls.
    await page.getByRole("button", { name: "Close sidebar" }).click();
    await page.getByRole("button", { name: "History", exact: true }).click();
    const history = page.locator("#workspace-pane-history");
    await expect.poll(() => history.evaluate((node) => node.getBoundingClientRect().top < window.innerHeight)).toBe(true);
    expect(await page.evaluate(() => document.scrollingElement.scrollHeight)).toBe(900);
    expect(errors).toEqual([]);
    await context.close();
  });

  // The source column's choice of pages is the notebook's: it survives a
  // reload; the connections lens opens the wider ideas.
  it("keeps the pages tab in the notebook and opens the concept map of an accepted definition", async () => {
    const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("p(x) = x^2 - 4x + 3");
    await page.getByRole("button", { name: "Use expression" }).click();
    await page.getByText("Accepted a definition").waitFor();

    await page.getByRole("tab", { name: "Pages · 0" }).click();
    await page.getByText("A photograph, a handwritten page, a thought to explore.").waitFor();
    await page.getByRole("tab", { name: "Page reading" }).click();
    await page.getByText("Choose a page to see its reading.").waitFor();
    await expect.poll(() => page.getByRole("tab", { name: "Page reading" }).getAttribute("aria-selected")).toBe("true");
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByText("A photograph, a handwritten page, a thought to explore.").waitFor();
    expect(await page.getByRole("tab", { name: "Pages · 0" }).getAttribute("aria-selected")).toBe("true");
    await page.getByRole("tab", { name: "Mathematics" }).click();
    await page.locator("#nb-expression").waitFor();
    await page.getByRole("tab", { name: "Writing" }).click();
    await page.getByText("Original writing", { exact: true }).waitFor();

    // x² − 4x + 3 = (x − 1)(x − 3), turning point (2, −1).
    await page.getByRole("tab", { name: /Connections/ }).click();
    await page.getByRole("button", { name: "Explore the wider ideas" }).click();
    await page.locator(".nb-concept-map").screenshot({ path: path.join(ARTIFACTS, "workspace-concept-map.png") });
    await page.getByRole("button", { name: "Turning point (2, -1)" }).click();
    await page.getByText("Transformation schematic · not to scale").waitFor();
    expect(await page.getByRole("tab", { name: /Geometry/ }).getAttribute("aria-selected")).toBe("true");
    await page.screenshot({ path: path.join(ARTIFACTS, "workspace-pages-and-ideas.png"), fullPage: true });
    expect(errors).toEqual([]);
    await context.close();
  });

  // Reviewing a batch and checking working steps: the document commands, the
  // item read behind the selected line and the step list and step read.
  it("reviews a three-line batch with a role per line, then keeps a right and a wrong working step", async () => {
    for (const command of ["read_math_item", "list_working_steps", "read_working_step", "run_math_operation"]) expect(await serves(command)).toBe(true);
    const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("x + 1 = 3\nx = 2\nsome words");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByText("3 items · Confirm each role").waitFor();
    await page.getByLabel("Role for item 2").selectOption("evaluation");
    await page.getByLabel("Role for item 3").selectOption("retainDraft");
    await page.getByRole("button", { name: "Use mathematics" }).click();
    const chooser = page.getByLabel("Mathematical item or argument");
    await chooser.waitFor();
    // One accepted item: the second line became its evaluation argument and
    // the third stayed in the source.
    await expect.poll(() => chooser.locator("option").allTextContents()).toEqual(["x + 1 = 3"]);
    await expect.poll(() => page.getByLabel("Item evaluation argument").inputValue()).toBe("2");

    await page.getByRole("tab", { name: "Working" }).click();
    const conclusion = page.getByLabel("Working conclusion");
    await conclusion.fill("x = 2");
    await page.getByRole("button", { name: "Keep and check step" }).click();
    await page.getByText("1 saved attempt", { exact: true }).waitFor();
    await conclusion.fill("x = 3");
    await page.getByRole("button", { name: "Keep and check step" }).click();
    await page.getByText("2 saved attempts").waitFor();
    const inspect = page.getByRole("button", { name: "Inspect the check" });
    await inspect.nth(0).click();
    await inspect.nth(1).click();
    await page.getByText("Checked", { exact: true }).first().waitFor();
    await page.getByText("Counterexample found").first().waitFor();
    // The wrong step's evidence: at x = 2 the premise holds and x = 3 does not.
    await page.getByText("the conclusion does not hold").waitFor();
    expect(await page.getByText("the premise holds").count()).toBeGreaterThan(0);
    await page.screenshot({ path: path.join(ARTIFACTS, "workspace-working.png"), fullPage: true });
    await context.close();
  });

  // The item view's own state: each item keeps its lens, its scroll position
  // and its unsent working statement; the topics without screens say so.
  it("keeps each item's lens, scroll position and working draft, and opens the topics' reviews", async () => {
    const context = await browser.newContext({ viewport: { width: 1500, height: 640 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    const saves = [];
    page.on("request", (request) => {
      const body = request.postData() || "";
      if (body.includes('"command":"set_math_view"')) saves.push(body);
    });
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    // At this height the writing and its interpretation share the source
    // column as tabs: the split's body is smaller than its two minimums.
    const sourceTabs = page.getByRole("tablist", { name: "Your writing" });
    // The notebook opens after the click answers, so the tabs are waited for.
    await expect.poll(() => sourceTabs.getByRole("tab").allTextContents()).toEqual(["Original writing", "Interpretation"]);
    await sourceTabs.getByRole("tab", { name: "Interpretation" }).click();
    await page.locator("#nb-expression").fill("x^2 - 4 = 0\nx + 1 = 3");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.getByText("2 items · Confirm each role").waitFor();
    await page.getByRole("button", { name: "Use mathematics" }).click();
    const chooser = page.getByLabel("Mathematical item or argument");
    await chooser.waitFor();
    await expect.poll(() => chooser.locator("option").allTextContents()).toEqual(["x^2 − 4 = 0", "x + 1 = 3"]);
    // The review leaves its last item selected; the first is chosen here.
    const valueOf = (label) => chooser.locator("option", { hasText: label }).first().getAttribute("value");
    const first = await valueOf("x^2 − 4 = 0");
    await chooser.selectOption(first);
    await expect.poll(() => chooser.inputValue()).toBe(first);

    // The first item in Working, with three kept steps: taller than its pane.
    await page.getByRole("tab", { name: "Working" }).click();
    const conclusion = page.getByLabel("Working conclusion");
    for (const [n, step] of ["x^2 = 4", "x = 2", "x = 5"].entries()) {
      await conclusion.fill(step);
      await page.getByRole("button", { name: "Keep and check step" }).click();
      await page.getByText(n === 0 ? "1 saved attempt" : `${n + 1} saved attempts`, { exact: true }).waitFor();
    }
    // An unsent statement stays with the item.
    await conclusion.fill("x = -2");
    const scroller = page.locator('[data-testid="item-view-scroll"]');
    // Set again until it holds: the pane may still be laying its steps out.
    const top = 100;
    await expect
      .poll(() =>
        scroller.evaluate((node, value) => {
          node.scrollTop = value;
          return node.scrollTop;
        }, top),
      )
      .toBe(top);
    await expect.poll(() => saves.some((body) => body.includes(`"scrollTop":${top}`)), { timeout: limit(15_000) }).toBe(true);
    await expect.poll(() => saves.some((body) => body.includes('"workingDraft":"x = -2"')), { timeout: limit(15_000) }).toBe(true);

    // The second item opens on its own lens at the top.
    const second = await valueOf("x + 1 = 3");
    await chooser.selectOption(second);
    await expect.poll(() => chooser.inputValue()).toBe(second);
    await expect.poll(() => page.getByRole("tab", { name: "Graph" }).getAttribute("aria-selected")).toBe("true");
    await page.getByRole("tab", { name: "Forms" }).click();
    await expect.poll(() => scroller.evaluate((node) => node.scrollTop)).toBe(0);

    // Back to the first: Working, scrolled where it was, the statement kept.
    await chooser.selectOption(first);
    await page.getByText("3 saved attempts").waitFor();
    await expect.poll(() => page.getByRole("tab", { name: "Working" }).getAttribute("aria-selected")).toBe("true");
    await expect.poll(() => scroller.evaluate((node) => node.scrollTop)).toBe(top);
    expect(await page.getByLabel("Working conclusion").inputValue()).toBe("x = -2");
    // And after a reload, from the store alone.
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByText("3 saved attempts").waitFor();
    await expect.poll(() => page.locator('[data-testid="item-view-scroll"]').evaluate((node) => node.scrollTop)).toBe(top);
    expect(await page.getByLabel("Working conclusion").inputValue()).toBe("x = -2");
    await sourceTabs.getByRole("tab", { name: "Interpretation" }).click();

    // Topics: the Add menu and the family tabs open their review dialogs.
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("menuitem", { name: "Data" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("heading", { name: "Bring observations into view" }).waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, "workspace-topic-dialog.png") });
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
    // A sequence is studied in its own review dialog; the draft's equations
    // are no sequence, so the reading starts empty, with its example.
    await page.getByRole("tab", { name: "Sequence" }).click();
    await page.getByRole("dialog").getByRole("heading", { name: "Study a sequence" }).waitFor();
    expect(await page.getByRole("dialog").getByLabel("Mathematical reading").inputValue()).toBe("");
    expect(await page.getByRole("dialog").getByLabel("Mathematical reading").getAttribute("placeholder")).toBe("a_n = 2n - 1");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
    await page.screenshot({ path: path.join(ARTIFACTS, "workspace-items.png"), fullPage: true });

    // The exact solutions of x² − 4 = 0; keeping only one of them is checked
    // as an incomplete answer that omits the other.
    await page.getByRole("tab", { name: "Solutions" }).click();
    const choices = page.locator("fieldset.nb-solutions label");
    await expect.poll(() => choices.locator("annotation").allTextContents()).toEqual(["-2", "2"]);
    await choices.nth(0).locator("input").uncheck();
    await page.getByRole("button", { name: "Keep solution in Working" }).click();
    await page.getByText("4 saved attempts").waitFor();
    await page.getByRole("button", { name: "Inspect the check" }).nth(3).click();
    await page.getByText("The answer omits").waitFor();
    await page.getByText("Complete solution set").first().waitFor();
    expect(await page.locator(".nb-evidence").last().textContent()).not.toContain("[object Object]");
    expect(errors).toEqual([]);
    await context.close();
  });
});
