// The notebook interface end to end: the built page in Debian's Chromium
// (driven by playwright-core) against the real application service, hosted by
// the loopback test bridge (tools/lumaro-test-bridge) on a temporary data
// folder and serving the page from its own origin on 127.0.0.1.
//
// The bridge comes from the C++ build (build/dev/tools/lumaro-test-bridge, or
// LUMARO_TEST_BRIDGE). Without it these tests are skipped, unless
// LUMARO_REQUIRE_BRIDGE is set (as `./lumaro.sh test` does), when its absence
// fails the run. The screenshots go to build/artifacts/.
import { spawn } from "node:child_process";
import { request as httpRequest } from "node:http";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import * as bridgeSetup from "./support/bridge.js";
import { engineFormFaults } from "./support/math-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, BRIDGE, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let address;
let browser;

// Starts the bridge over the data folder and answers its address.
async function startBridge(languages = "en-US") {
  const child = spawn(BRIDGE, ["--data", dataDir, "--page", outDir, "--languages", languages], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`the bridge ended with ${code}`)));
    lines.once("line", (line) => resolve(line.replace(/^listening /, "")));
  });
  return { child, url };
}

async function stopBridge(running) {
  if (!running) return;
  const ended = new Promise((resolve) => running.child.once("exit", resolve));
  running.child.stdin.end();
  await ended;
}

// Calls the service directly, as another window would.
const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);

async function until(check, ms = limit(15_000)) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Draws a short zigzag on the part of the writing paper its frame shows,
// with pointer events.
async function drawStroke(page, offset = 0) {
  await page.locator(".nb-paper-frame").scrollIntoViewIfNeeded();
  const box = await page.locator(".nb-paper-frame").boundingBox();
  const x = box.x + box.width * 0.3;
  const y = box.y + Math.min(box.height * 0.3, 20) + offset;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i += 1) await page.mouse.move(x + i * 8, y + (i % 2) * 10);
  await page.mouse.up();
}

// Collects the page's command answers as they arrive.
function watchCommands(page) {
  const seen = [];
  page.on("request", (request) => {
    if (!request.url().endsWith("/__lumaro/invoke")) return;
    const sent = JSON.parse(request.postData() || "{}");
    request
      .response()
      .then((response) => response?.json())
      .then((answer) => seen.push({ command: sent.command, args: sent.payload?.args, answer }))
      .catch(() => {});
  });
  return seen;
}

// A raw request, with headers and a path that fetch would not send as given.
function raw(method, pathname, headers = {}, body = "") {
  const url = new URL(address);
  return new Promise((resolve, reject) => {
    const req = httpRequest({ host: url.hostname, port: url.port, method, path: pathname, headers }, (res) => {
      res.resume();
      res.on("end", () => resolve(res.statusCode));
    });
    req.on("error", reject);
    req.end(body);
  });
}

describe.skipIf(!present)("the notebook interface against the real service", () => {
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
    await stopBridge(bridge);
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("creates, renames, types, writes, and finds everything again after a reload", async () => {
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(address);
    await page.getByText("Your investigations and examples").waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, "notebook-desk.png") });

    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").waitFor();
    await expect.poll(() => page.title()).toBe("Untitled investigation · Lumaro");

    await page.getByRole("button", { name: "More options" }).click();
    await page.getByRole("menuitem", { name: "Rename investigation" }).click();
    await page.getByLabel("Name your investigation").fill("Roots of a quadratic");
    await page.getByRole("button", { name: "Save name" }).click();
    await page.getByText("Your investigation has a name.").waitFor();
    await expect.poll(() => page.title()).toBe("Roots of a quadratic · Lumaro");

    await page.locator("#nb-expression").fill("x^2 - 5x + 6");
    const typeset = page.locator(".nb-preview .katex");
    await typeset.waitFor();
    expect(await page.locator(".nb-preview annotation").textContent()).toBe("\\begin{aligned}{x}^{2} - 5x + 6\\end{aligned}");
    expect(await page.locator(".nb-preview .katex-html .msupsub").count()).toBeGreaterThan(0);

    await drawStroke(page);
    await page.getByText("1 stroke preserved").waitFor();

    const [summary] = await call("list_notebooks");
    const stored = await until(async () => {
      const view = await call("open_notebook", { notebookId: summary.id });
      return view.draftExpression === "x^2 - 5x + 6" ? view : null;
    });
    expect(stored.notebook.title).toBe("Roots of a quadratic");
    expect(stored.strokes).toHaveLength(1);
    expect(stored.sourceRevision.activeStrokeIds).toEqual([stored.strokes[0].id]);
    expect(stored.strokes[0].pointerType).toBe("mouse");
    expect(stored.strokes[0].samples.length).toBeGreaterThan(5);

    await page.reload();
    await page.getByText("Roots of a quadratic").first().waitFor();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.locator(".nb-preview .katex").waitFor();
    expect(await page.locator("#nb-expression").inputValue()).toBe("x^2 - 5x + 6");
    expect(await page.locator("svg.nb-paper path.nb-stroke").count()).toBe(1);
    await page.getByText("1 stroke preserved").waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, "notebook-workspace.png") });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("a mutation built on a revision another window already used is refreshed and resent: nothing is lost", async () => {
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const seen = watchCommands(page);
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("svg.nb-paper").waitFor();
    const created = await until(() => seen.find((item) => item.command === "create_notebook" && item.answer?.ok));
    const id = created.answer.value.notebook.id;
    const before = await call("open_notebook", { notebookId: id });

    // Another window renames the notebook on the revision the page holds...
    await call("rename_notebook", {
      commandId: crypto.randomUUID(),
      notebookId: id,
      expectedRevision: before.notebook.revision,
      payload: { title: "Renamed elsewhere" },
    });
    // ...and the page then writes on that same revision.
    await drawStroke(page);
    await page.getByText("1 stroke preserved").waitFor();

    const edits = await until(() => {
      const sent = seen.filter((item) => item.command === "apply_ink_edit");
      return sent.length >= 2 && sent.some((item) => item.answer?.ok) ? sent : null;
    });
    expect(edits[0].args.expectedRevision).toBe(before.notebook.revision);
    expect(edits[0].answer).toMatchObject({ ok: false, value: { code: "revision_conflict" } });
    expect(edits[1].args.expectedRevision).toBe(before.notebook.revision + 1);
    expect(edits[1].answer.ok).toBe(true);

    const after = await call("open_notebook", { notebookId: id });
    expect(after.notebook.title).toBe("Renamed elsewhere");
    expect(after.strokes).toHaveLength(1);
    expect(await page.locator(".nb-alert").count()).toBe(0);

    // History fills the work area; Escape returns to the layout.
    await page.getByRole("button", { name: "More options" }).click();
    await page.getByRole("menuitem", { name: "History" }).click();
    await page.getByRole("button", { name: "Return to layout" }).waitFor();
    expect(await page.locator("svg.nb-paper").count()).toBe(0);
    await page.keyboard.press("Escape");
    await page.locator("svg.nb-paper").waitFor();
    await context.close();
  });

  it("a command the service does not serve is worded plainly and the page keeps working", async () => {
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const seen = watchCommands(page);
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("2x + 1");
    await page.getByRole("button", { name: "Use expression" }).click();
    const alert = page.locator(".nb-alert");
    const accepted = await until(() => seen.find((item) => item.command === "accept_expression" && item.answer));
    if (!accepted.answer.ok) {
      await alert.waitFor();
      if (accepted.answer.value?.code === "unknown_command") {
        expect(await alert.textContent()).toContain("This version of Lumaro cannot do that yet.");
      }
      await page.getByRole("button", { name: "Dismiss alert" }).click();
    }
    await page.locator("#nb-expression").fill("2x + 3");
    await page.locator(".nb-preview .katex").waitFor();
    await drawStroke(page);
    await page.getByText("1 stroke preserved").waitFor();

    // Ctrl+Z outside a text field asks the service to undo the stroke: undone,
    // or, while the service does not serve undo_edit, said plainly.
    await page.locator("h2.nb-pane-title").first().click();
    await page.keyboard.press("Control+z");
    const undo = await until(() => seen.find((item) => item.command === "undo_edit"));
    expect(undo.args).toMatchObject({ payload: {} });
    if (undo.answer.ok) {
      await page.getByText("Start with your own writing.").waitFor();
    } else {
      expect(undo.answer.value.code).toBe("unknown_command");
      await page.getByText("This version of Lumaro cannot do that yet.").waitFor();
      await page.getByText("1 stroke preserved").waitFor();
    }

    // Exporting is not served yet: the journal says so and stays usable.
    await page.getByRole("button", { name: "Journal" }).first().click();
    await page.getByRole("button", { name: "Export" }).first().click();
    const exported = await until(() => seen.find((item) => item.command === "save_export_notebook" && item.answer));
    if (!exported.answer.ok && exported.answer.value?.code === "unknown_command") {
      await alert.waitFor();
      expect(await alert.textContent()).toContain("This version of Lumaro cannot do that yet.");
      await page.getByRole("button", { name: "Dismiss alert" }).click();
    }
    await page.getByRole("button", { name: "Rename" }).first().waitFor();
    await context.close();
  });

  it("the bridge serves only its page folder and answers commands only to its own origin", async () => {
    const host = new URL(address).host;
    const json = { "content-type": "application/json" };
    const body = JSON.stringify({ command: "list_notebooks", payload: { args: {} } });
    expect(await raw("GET", "/../../../../etc/passwd")).toBe(404);
    expect(await raw("GET", "/assets/%2e%2e/%2e%2e/etc/passwd")).toBe(404);
    expect(await raw("POST", "/__lumaro/invoke", { ...json, host: "attacker.example" }, body)).toBe(403);
    expect(await raw("POST", "/__lumaro/invoke", { "content-type": "text/plain", host }, body)).toBe(400);
    expect(await raw("POST", "/__lumaro/invoke", { ...json, host }, body)).toBe(200);
  });

  // Every item of a notebook's document is reconciled with each ink edit; a
  // stroke beside a function, or beside one item of each other topic, is
  // saved like one on an empty notebook, leaves the way to the Journal open
  // and is there again after the service has been restarted on its folder.
  it("saves a stroke beside a function and beside every other topic, through a restart", { timeout: limit(240_000) }, async () => {
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    await bridgeSetup.watchCommands(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    const addTopic = async (topic) => {
      await page.getByRole("button", { name: "Add", exact: true }).click();
      await page.getByRole("menuitem", { name: topic }).click();
      const dialog = page.getByRole("dialog");
      await dialog.waitFor();
      return dialog;
    };
    // A new notebook named `title` whose document holds a first accepted line.
    const begin = async (title) => {
      await page.locator("#nb-expression").fill("x + 1 = 3");
      await page.getByRole("button", { name: "Review mathematics" }).click();
      await page.getByRole("button", { name: "Use mathematics" }).click();
      await page.locator(".nb-item-bar select").waitFor();
      await page.getByRole("button", { name: "More options" }).click();
      await page.getByRole("menuitem", { name: "Rename investigation" }).click();
      await page.getByLabel("Name your investigation").fill(title);
      await page.getByRole("button", { name: "Save name" }).click();
      await expect.poll(() => page.title()).toBe(`${title} · Lumaro`);
    };
    // One stroke on the paper: saved, said so, and no refusal on the way.
    const writeAndSave = async ([where, title]) => {
      await bridgeSetup.settled(page);
      await drawStroke(page);
      const refused = page.getByText("Ink waiting to save").or(page.getByText("This version of Lumaro cannot do that yet."));
      await page.getByText("1 stroke preserved").or(refused).first().waitFor();
      await bridgeSetup.settled(page);
      expect(await refused.count(), `the stroke in “${title}” is refused`).toBe(0);
      await page.getByText("1 stroke preserved").waitFor();
      await page.screenshot({ path: path.join(ARTIFACTS, `notebook-ink-beside-${where}.png`) });
      // The Journal opens: no ink is left waiting to save.
      await page.getByRole("button", { name: "Journal", exact: true }).click();
      const journal = page.getByPlaceholder("Find a thought…");
      const kept = page.getByText("Your ink is waiting to save.");
      await journal.or(kept).first().waitFor();
      expect(await kept.count(), `the way to the Journal from “${title}” is refused`).toBe(0);
      await journal.waitFor();
    };
    const NOTEBOOKS = [
      ["function", "Ink beside a function"],
      ["every-topic", "Ink beside every topic"],
    ];

    await page.goto(address);
    await page.getByRole("button", { name: "Journal", exact: true }).click();
    await page.getByRole("button", { name: "New investigation" }).click();
    await begin(NOTEBOOKS[0][1]);
    let dialog = await addTopic("Function");
    await dialog.getByRole("textbox", { name: "Expression", exact: true }).fill("0.5x + 2");
    await dialog.getByRole("button", { name: "Review function" }).click();
    await dialog.getByText("Range:").waitFor();
    await dialog.getByLabel("Use these symbols and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this function" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-workspace").waitFor();
    await writeAndSave(NOTEBOOKS[0]);

    await page.getByRole("button", { name: "New investigation" }).click();
    await begin(NOTEBOOKS[1][1]);
    // One item of each other topic.
    dialog = await addTopic("Construction");
    await dialog.getByLabel("Title", { exact: true }).fill("Two points");
    for (const [label, x] of [["A", "0"], ["B", "3"]]) {
      await dialog.getByLabel("Construction tool").selectOption("freePoint");
      await dialog.getByLabel("Label", { exact: true }).fill(label);
      await dialog.getByLabel("x coordinate", { exact: true }).fill(x);
      await dialog.getByLabel("y coordinate", { exact: true }).fill("1");
      await dialog.getByRole("button", { name: "Add object" }).click();
    }
    await dialog.getByText("2 objects").waitFor();
    await dialog.getByRole("button", { name: "Review construction" }).click();
    await dialog.getByLabel("Use these objects and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this construction" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".gm-point").first().waitFor();

    dialog = await addTopic("Sequence");
    await dialog.getByLabel("Sequence name").fill("s");
    await dialog.getByLabel("Mathematical reading").fill("s_n = 2n - 1");
    await dialog.getByRole("button", { name: "Review sequence" }).click();
    await dialog.getByText("First terms:").waitFor();
    await dialog.getByLabel("Use these indices, initial values, rule and parameter bindings").check();
    await dialog.getByRole("button", { name: "Use this sequence" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Sequence views" }).waitFor();

    dialog = await addTopic("Numbers");
    await dialog.getByLabel("Mathematical reading").fill("a = 84\nb = 126");
    await dialog.getByRole("button", { name: "Review numbers" }).click();
    await dialog.getByRole("heading", { name: "Review these numbers" }).waitFor();
    await dialog.getByLabel("Use these names, integer values and bindings").check();
    await dialog.getByRole("button", { name: "Use these numbers" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Numbers views" }).waitFor();

    dialog = await addTopic("Counting");
    await dialog.getByText("1 pool · 0 parameters").waitFor();
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("heading", { name: "Review this counting space" }).waitFor();
    await dialog.getByLabel(/I confirm these objects/).check();
    await dialog.getByRole("button", { name: "Use this counting space" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Counting views" }).waitFor();

    dialog = await addTopic("Probability");
    await dialog.getByLabel("Probability source reading").fill("A spinner");
    await dialog.getByLabel("Name", { exact: true }).fill("A spinner");
    await dialog.getByLabel("What is the experiment?").fill("One spin of a fair spinner");
    for (let i = 1; i <= 3; i += 1) await dialog.getByLabel(`Outcome ${i}`, { exact: true }).fill(String(i));
    await dialog.getByRole("button", { name: "Review the meaning" }).click();
    await dialog.getByRole("heading", { name: "Review this experiment" }).waitFor();
    await dialog.getByLabel(/I confirm the experiment/).check();
    await dialog.getByRole("button", { name: "Use this probability model" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Probability views" }).waitFor();

    dialog = await addTopic("Data");
    const heights = Buffer.from("name,height\nAna,150\nBea,160\n", "utf8");
    await dialog.locator("input[type=file]").setInputFiles({ name: "heights.csv", mimeType: "text/csv", buffer: heights });
    await dialog.getByText("Original saved. Review its columns.").waitFor();
    await dialog.getByLabel("Data investigation name").fill("Heights");
    await dialog.getByLabel("One row represents").fill("one pupil");
    await dialog.getByRole("button", { name: "Review table" }).click();
    await dialog.getByLabel("I confirm what each observation and column represent, including missing or unresolved entries.").check();
    await dialog.getByRole("button", { name: "Use this data" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tablist", { name: "Data views" }).waitFor();

    await page.locator("#nb-expression").fill("P -> Q\nP\nQ");
    await page.getByRole("tab", { name: "Logic", exact: true }).click();
    await page.getByRole("button", { name: "Review logic" }).click();
    await page.getByRole("button", { name: "Use argument" }).click();
    await expect.poll(() => page.locator(".nb-item-bar select option").allTextContents()).toContain("An argument");
    await writeAndSave(NOTEBOOKS[1]);

    // The service restarted on the same folder: each stroke is still there.
    await stopBridge(bridge);
    bridge = await startBridge();
    address = bridge.url;
    for (const [, title] of NOTEBOOKS) {
      await page.goto(address);
      await page.getByRole("button", { name: "Journal", exact: true }).click();
      await page.getByRole("button", { name: title, exact: true }).click();
      const summary = (await call("list_notebooks")).find((notebook) => notebook.title === title);
      expect((await call("open_notebook", { notebookId: summary.id })).strokes, `strokes kept in “${title}”`).toHaveLength(1);
      await expect.poll(() => page.title()).toBe(`${title} · Lumaro`);
      await page.getByText("1 stroke preserved").waitFor();
      expect(await page.locator("svg.nb-paper path.nb-stroke").count(), `strokes shown in “${title}”`).toBe(1);
    }
    await page.screenshot({ path: path.join(ARTIFACTS, "notebook-ink-after-restart.png") });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("journal search, the close protocol and the English words under a Portuguese locale", async () => {
    await stopBridge(bridge);
    bridge = await startBridge("pt-BR");
    address = bridge.url;
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: "pt-BR" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const seen = watchCommands(page);
    await page.goto(address);
    // The notebook interface has no Portuguese table: it speaks English.
    await page.getByRole("button", { name: "Journal" }).click();
    await page.getByText(/\d+ investigations/).waitFor();
    await page.getByPlaceholder("Find a thought…").fill("quadratic");
    await expect.poll(() => page.locator(".nb-journal-row:not(.nb-journal-last)").count()).toBe(1);
    expect(await page.evaluate(engineFormFaults)).toEqual([]);
    await page.getByPlaceholder("Find a thought…").fill("zzz");
    await page.getByText("No thoughts match “zzz”.").waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, "notebook-journal-pt-BR.png") });

    await fetch(`${address}__lumaro/close-request`, { method: "POST", headers: { "content-type": "application/json" }, body: "{}" });
    await until(() => seen.some((item) => item.command === "finish_close" && item.answer?.ok));
    await context.close();
  });
});
