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
