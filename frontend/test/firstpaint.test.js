// The colour mode applied before the first paint, in a real browser: Debian's
// Chromium (its headless shell) driven by playwright-core against the built front end served on
// 127.0.0.1.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it, inject } from "vitest";

import { CHROMIUM, FLAGS } from "./support/bridge.js";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

let outDir;
let server;
let address;
let browser;
let context;

// The page built once for the run (test/support/page-build.js).
beforeAll(async () => {
  outDir = inject("pageFolder");
  server = createServer(async (request, response) => {
    const wanted = new URL(request.url, "http://127.0.0.1").pathname;
    const file = path.join(outDir, wanted === "/" ? "index.html" : wanted);
    try {
      const body = await readFile(file);
      response.writeHead(200, { "content-type": TYPES[path.extname(file)] || "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  address = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  context = await browser.newContext();
});

afterAll(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
});

// Opens the page with the given storage and system preference; reports the
// root's mode when the page first rendered, and the painted ground.
async function firstPaint(storage, scheme) {
  const page = await context.newPage();
  await page.emulateMedia({ colorScheme: scheme });
  await page.addInitScript((entries) => {
    window.localStorage.clear();
    for (const [key, value] of Object.entries(entries)) window.localStorage.setItem(key, value);
    // Records the root's mode at the moment the page's root first receives
    // content: the colour mode must be in place before anything renders.
    new MutationObserver((changes, observer) => {
      const root = document.getElementById("root");
      if (root && root.firstChild && window.__firstRenderMode === undefined) {
        window.__firstRenderMode = document.documentElement.getAttribute("data-color-mode");
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true });
  }, storage);
  await page.goto(address, { waitUntil: "commit" });
  await page.waitForFunction(() => window.__firstRenderMode !== undefined);
  const seen = await page.evaluate(() => ({
    first: window.__firstRenderMode,
    scheme: document.documentElement.style.colorScheme,
    paper: getComputedStyle(document.body).backgroundColor,
  }));
  await page.close();
  return seen;
}

const LIGHT_PAPER = "rgb(246, 245, 239)";
const DARK_PAPER = "rgb(28, 36, 30)";

describe("colour mode at the first paint", () => {
  it.each([
    ["the corrector's appearance wins over the notebook's mode", { "lumaro-appearance": "dark", "lumaro-color-mode": "light" }, "light", "dark"],
    ["neither key and a dark system", {}, "dark", "dark"],
    ["neither key and a light system", {}, "light", "light"],
    ["the notebook's mode alone", { "lumaro-color-mode": "dark" }, "light", "dark"],
    ["a stored value that is no mode follows the system", { "lumaro-appearance": "sepia" }, "dark", "dark"],
  ])("%s", async (_, storage, scheme, expected) => {
    const seen = await firstPaint(storage, scheme);
    expect(seen.first).toBe(expected);
    expect(seen.scheme).toBe(expected);
    expect(seen.paper).toBe(expected === "dark" ? DARK_PAPER : LIGHT_PAPER);
  });
});
