// A notebook's source pages end to end: the built page in Debian's Chromium
// against the real service hosted by the loopback test bridge, its page
// photographs read by a fake reader listening on 127.0.0.1. Two pages are
// added, rotated and reordered, read as one extraction job with its activity
// bar, a passage of a reading becomes mathematics; a reload in the middle of
// an import resumes it; without a reader the reading panel says so.
// Screenshots go to build/artifacts/.
import { createServer } from "node:http";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { layoutFaults } from "./support/layout-faults.js";
import * as bridgeSetup from "./support/bridge.js";
import { wordFaults } from "./support/word-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

const READING = "Let p(x) = x^2 - 5x + 6 be the polynomial of this page.";
const FORMULA = "p(x) = x^2 - 5x + 6";

let outDir;
let browser;
let reader;
const bridges = [];
const folders = [];

// The fake page reader: every page reads as READING, after a short pause so
// that the activity bar can be seen.
function startReader() {
  const state = { asked: 0 };
  const server = createServer((request, response) => {
    request.resume();
    request.on("end", () => {
      state.asked += 1;
      setTimeout(() => {
        response.writeHead(200, { "content-type": "application/json" });
        response.end(JSON.stringify({ text: READING, line_data: [{ type: "text" }], confidence: 0.9, request_id: `r${state.asked}` }));
      }, 2000);
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, state, url: `http://127.0.0.1:${server.address().port}/v3/text` })));
}

async function startBridge({ languages, withReader }) {
  const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dataDir);
  const args = ["--data", dataDir, "--page", outDir, "--languages", languages];
  if (withReader) {
    await writeFile(path.join(dataDir, "providers.env"), "MATHPIX_APP_ID_LUMARO=fake-id\nMATHPIX_APP_KEY_LUMARO=fake-key\n", { mode: 0o600 });
    args.push("--page-reader", reader.url);
  }
  const bridge = await bridgeSetup.startBridge(args);
  bridges.push(bridge);
  return bridge.address;
}

// Drawn: words in the source column, nothing cut off, no missing word; then
// a screenshot.
async function expectDrawn(page, where) {
  const words = (await page.evaluate(() => document.querySelector("#workspace-pane-source, [role=dialog]")?.innerText ?? "")).trim();
  expect(words.length, `${where} is blank`).toBeGreaterThan(20);
  expect.soft(await page.evaluate(layoutFaults), `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page), `words at ${where}`).toEqual([]);
  await page.screenshot({ path: path.join(ARTIFACTS, `pages-${where}.png`), fullPage: true });
}

// A JPEG of a written page drawn in the browser; `noise` makes it large.
async function pagePhoto(page, label, { noise = false } = {}) {
  const data = await page.evaluate(
    ({ label, noise }) => {
      const canvas = document.createElement("canvas");
      canvas.width = noise ? 1000 : 600;
      canvas.height = noise ? 1300 : 800;
      const g = canvas.getContext("2d");
      if (noise) {
        const image = g.createImageData(canvas.width, canvas.height);
        let seed = 7;
        for (let i = 0; i < image.data.length; i += 1) {
          seed = (seed * 1103515245 + 12345) >>> 0;
          image.data[i] = i % 4 === 3 ? 255 : seed >>> 24;
        }
        g.putImageData(image, 0, 0);
      } else {
        g.fillStyle = "#fff";
        g.fillRect(0, 0, canvas.width, canvas.height);
      }
      g.fillStyle = "#000";
      g.font = "48px serif";
      g.fillText(label, 40, 120);
      g.fillText("p(x) = x² − 5x + 6", 40, 220);
      return canvas.toDataURL("image/jpeg", 0.95).split(",")[1];
    },
    { label, noise },
  );
  return Buffer.from(data, "base64");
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
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(address);
  return { context, page, errors };
}

const tray = (page) => page.locator(".nb-source-pages");
const pageNames = (page) => tray(page).locator(".nb-page-entry > span:first-child").allInnerTexts();

describe.skipIf(!present)("source pages against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    reader = await startReader();
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    reader?.server.close();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it("adds two pages, rotates and reorders them, extracts them as one job and turns a passage into mathematics", async () => {
    const address = await startBridge({ languages: "en-US", withReader: true });
    const { context, page, errors } = await open(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.getByRole("tab", { name: "Pages · 0" }).click();
    await page.getByText("A photograph, a handwritten page, a thought to explore.").first().waitFor();

    await page.getByRole("button", { name: "Add pages" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Bring your thought into the room").waitFor();
    // While the dialog has the pages, the writing pane says where they are.
    await page.locator("#workspace-pane-source").getByText("Managing pages in the capture window.").waitFor();
    const photos = [
      { name: "first.jpg", mimeType: "image/jpeg", buffer: await pagePhoto(page, "First page") },
      { name: "second.jpg", mimeType: "image/jpeg", buffer: await pagePhoto(page, "Second page") },
    ];
    await dialog.getByTestId("page-files").setInputFiles(photos);
    await dialog.getByText("second.jpg saved. Add another whenever you’re ready.").waitFor();
    await expect.poll(() => pageNames(page)).toEqual(["Page 1 · first.jpg", "Page 2 · second.jpg"]);
    await expect.poll(() => dialog.locator(".nb-collection li").count()).toBe(2);
    await expectDrawn(page, "capture-light");
    await dialog.getByRole("button", { name: "Return to notebook" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await page.getByText("Managing pages in the capture window.").count()).toBe(0);

    // A quarter turn of the first page, then the first page moved later and
    // moved back and forth by keyboard.
    await page.getByRole("button", { name: "Rotate · Page 1" }).click();
    await expect.poll(() => tray(page).getByTestId("page-turns").first().innerText()).toBe("Turned 90 degrees");
    await tray(page).locator(".nb-page-item").first().getByRole("button", { name: "Move later · Alt →" }).click();
    await expect.poll(() => pageNames(page)).toEqual(["Page 1 · second.jpg", "Page 2 · first.jpg"]);
    await page.getByRole("button", { name: "View page 2: first.jpg" }).press("Alt+ArrowLeft");
    await expect.poll(() => pageNames(page)).toEqual(["Page 1 · first.jpg", "Page 2 · second.jpg"]);
    await page.getByRole("button", { name: "View page 2: second.jpg" }).press("Alt+ArrowLeft");
    await expect.poll(() => pageNames(page)).toEqual(["Page 1 · second.jpg", "Page 2 · first.jpg"]);
    await expect.poll(() => tray(page).getByTestId("page-turns").allInnerTexts()).toEqual(["Upright", "Turned 90 degrees"]);

    // Both pages, preselected, read as one job: the activity bar counts them.
    const asked = reader.state.asked;
    await page.getByRole("button", { name: "Add pages" }).click();
    await dialog.getByText("2 pages selected ·").waitFor();
    await dialog.getByRole("button", { name: "Extract pages" }).click();
    const bar = page.getByTestId("extraction-activity");
    await bar.getByText(/Extracting pages · [01] \/ 2/).waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, "pages-extracting-light.png") });
    await expect.poll(() => tray(page).getByText("Reading saved").count(), { timeout: limit(20_000) }).toBe(2);
    await bar.waitFor({ state: "detached" });
    expect(reader.state.asked - asked).toBe(2);
    await dialog.getByRole("button", { name: "Return to notebook" }).click();

    // The reading of the first page, a passage chosen from it, made mathematics.
    await page.getByRole("button", { name: "View page 1: second.jpg" }).click();
    await page.getByRole("tab", { name: "Page reading" }).click();
    const field = page.locator("#nb-page-reading");
    await expect.poll(() => field.inputValue()).toBe(READING);
    await page.getByRole("img", { name: "Original of page 1" }).waitFor();
    await page.getByText("Extraction sends this page to Mathpix.").waitFor();
    await field.evaluate((node, [from, to]) => {
      node.focus();
      node.setSelectionRange(from, to);
    }, [READING.indexOf(FORMULA), READING.indexOf(FORMULA) + FORMULA.length]);
    await page.getByRole("button", { name: "Add passage" }).click();
    const passages = page.getByRole("region", { name: "Chosen passages" });
    await passages.getByText("Passage 1 · page 1").waitFor();
    await expect.poll(() => passages.locator("q").innerText()).toBe(FORMULA);
    await expectDrawn(page, "reading-light");

    await page.emulateMedia({ colorScheme: "dark" });
    await expectDrawn(page, "reading-dark");
    await page.emulateMedia({ colorScheme: "light" });

    await page.getByRole("button", { name: "Use this mathematics" }).click();
    await expect.poll(() => page.getByRole("tab", { name: "Mathematics" }).getAttribute("aria-selected")).toBe("true");
    await page.getByText(/Confirm each role/).waitFor({ timeout: limit(15_000) });
    await page.screenshot({ path: path.join(ARTIFACTS, "pages-mathematics-light.png"), fullPage: true });

    // A corrected reading of the second page: the received extraction is
    // offered again, and using it brings its text back.
    await page.getByRole("button", { name: "View page 2: first.jpg" }).click();
    await page.getByRole("tab", { name: "Page reading" }).click();
    await expect.poll(() => field.inputValue()).toBe(READING);
    // The page turned a quarter: its upright 600 × 800 original lies on its side.
    const turned = page.getByRole("img", { name: "Original of page 2" });
    await expect.poll(() => turned.evaluate((image) => image.complete && image.naturalWidth > image.naturalHeight)).toBe(true);
    expect(await page.getByText("Received extraction").count()).toBe(0);
    await field.fill("q(x) = x + 1");
    const line = page.locator(".nb-reading-panel .nb-draft-line");
    await expect.poll(() => line.innerText()).toBe("Reading edited");
    await expect.poll(() => line.innerText()).toBe("Reading saved");
    await page.getByText("Received extraction").waitFor();
    await page.getByRole("button", { name: "Use this reading" }).click();
    await expect.poll(() => field.inputValue()).toBe(READING);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("a reload in the middle of an import resumes it from the bytes the store holds", async () => {
    const address = await startBridge({ languages: "en-US", withReader: true });
    const { context, page, errors } = await open(address, { scheme: "dark" });
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.getByRole("tab", { name: "Pages · 0" }).click();
    const big = { name: "big.jpg", mimeType: "image/jpeg", buffer: await pagePhoto(page, "A long page", { noise: true }) };
    expect(big.buffer.length).toBeGreaterThan(3 * 262144);

    // The second chunk never arrives: the page is reloaded while it waits.
    const offsets = [];
    let reached;
    const held = new Promise((resolve) => (reached = resolve));
    await page.route("**/__lumaro/invoke", async (route) => {
      const body = route.request().postData() || "";
      if (!body.includes('"write_page_import_chunk"')) return route.continue();
      const offset = JSON.parse(body).payload.args.offset;
      offsets.push(offset);
      if (offset > 0 && !page.resumed) {
        reached();
        return undefined;
      }
      return route.continue();
    });
    await page.getByRole("button", { name: "Add pages" }).click();
    await page.getByRole("dialog").getByTestId("page-files").setInputFiles([big]);
    await held;
    page.resumed = true;
    await page.reload();
    await page.getByRole("button", { name: "Continue" }).click();
    const pagesTab = page.getByRole("tab", { name: "Pages · 0" });
    await pagesTab.waitFor();
    if ((await pagesTab.getAttribute("aria-selected")) !== "true") await pagesTab.click();
    await page.getByRole("button", { name: "Unfinished imports" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("big.jpg · ", { exact: false }).waitFor();
    await expectDrawn(page, "resume-dark");
    const chooser = page.waitForEvent("filechooser");
    await dialog.getByRole("button", { name: "Resume · Reselect original" }).click();
    await (await chooser).setFiles([big]);
    await dialog.getByText("big.jpg saved. Add another whenever you’re ready.").waitFor({ timeout: limit(20_000) });
    await expect.poll(() => pageNames(page)).toEqual(["Page 1 · big.jpg"]);
    // Sent once before the reload (0, then the held chunk), then from there on.
    expect(offsets.slice(0, 2)).toEqual([0, 262144]);
    expect(offsets.slice(2)[0]).toBe(262144);
    expect(offsets.filter((offset) => offset === 0)).toHaveLength(1);
    await page.unrouteAll({ behavior: "ignoreErrors" });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("captures a page with the camera, replaces it, removes a page and stops an extraction", async () => {
    const address = await startBridge({ languages: "en-US", withReader: true });
    const camera = await chromium.launch({
      executablePath: CHROMIUM,
      args: [...FLAGS, "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"],
      headless: true,
    });
    try {
      const context = await camera.newContext({ viewport: { width: 1500, height: 1000 }, locale: "en-US" });
      context.setDefaultTimeout(limit(30_000));
      await context.grantPermissions(["camera"]);
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error));
      await page.goto(address);
      await page.getByRole("button", { name: "Start thinking" }).click();
      await page.getByRole("tab", { name: "Pages · 0" }).click();
      await page.getByRole("button", { name: "Add pages" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("button", { name: "Open camera" }).click();
      await dialog.getByLabel("Camera preview").waitFor();
      await expect.poll(() => dialog.locator("video").evaluate((video) => video.videoWidth)).toBeGreaterThan(0);
      await dialog.getByRole("button", { name: "Capture page" }).click();
      await dialog.getByText(/^Camera [0-9T-]+Z\.jpg saved\./).waitFor({ timeout: limit(20_000) });
      await expect.poll(() => pageNames(page)).toEqual([expect.stringMatching(/^Page 1 · Camera [0-9T-]+Z\.jpg$/)]);
      await dialog.getByRole("button", { name: "Close camera" }).click();

      // The captured page replaced by an uploaded one: still one page.
      await dialog.getByRole("button", { name: "Retake / replace" }).click();
      await dialog.getByRole("heading", { name: "Retake / replace" }).waitFor();
      await dialog.getByTestId("page-files").setInputFiles([{ name: "better.jpg", mimeType: "image/jpeg", buffer: await pagePhoto(page, "Better") }]);
      await dialog.getByText("better.jpg saved. Add another whenever you’re ready.").waitFor();
      await expect.poll(() => pageNames(page)).toEqual(["Page 1 · better.jpg"]);
      await dialog.getByTestId("page-files").setInputFiles([{ name: "extra.jpg", mimeType: "image/jpeg", buffer: await pagePhoto(page, "Extra") }]);
      await expect.poll(() => pageNames(page)).toEqual(["Page 1 · better.jpg", "Page 2 · extra.jpg"]);
      await dialog.getByRole("button", { name: "Return to notebook" }).click();
      await page.getByRole("button", { name: "Remove page 2" }).click();
      await expect.poll(() => pageNames(page)).toEqual(["Page 1 · better.jpg"]);

      // An extraction stopped while the reader is still reading.
      await page.getByRole("button", { name: "Extract page 1" }).click();
      const bar = page.getByTestId("extraction-activity");
      await bar.getByText("Extracting pages · 0 / 1").waitFor();
      await bar.getByRole("button", { name: "Stop" }).click();
      await bar.waitFor({ state: "detached" });
      await page.waitForTimeout(2500);
      expect(await tray(page).getByText("Reading saved").count()).toBe(0);
      expect(errors).toEqual([]);
      await context.close();
    } finally {
      await camera.close();
    }
  });

  it("under a Portuguese locale, in English, without a page reader, says extraction is not set up; light and dark", async () => {
    const address = await startBridge({ languages: "pt-BR", withReader: false });
    const { context, page, errors } = await open(address, { locale: "pt-BR" });
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.getByRole("tab", { name: "Pages · 0" }).click();
    await page.getByRole("button", { name: "Add pages" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Bring your thought into the room").waitFor();
    await dialog.getByTestId("page-files").setInputFiles([{ name: "caderno.jpg", mimeType: "image/jpeg", buffer: await pagePhoto(page, "Caderno") }]);
    await dialog.getByText("caderno.jpg saved. Add another whenever you’re ready.").waitFor();
    // Without a page reader nothing offers to extract the pages.
    await dialog.getByText("Page extraction is not set up on this device.", { exact: false }).first().waitFor();
    expect(await dialog.getByRole("button", { name: "Extract pages" }).count()).toBe(0);
    await expectDrawn(page, "capture-pt-BR-light");
    await dialog.getByRole("button", { name: "Return to notebook" }).click();
    await page.getByRole("button", { name: "View page 1: caderno.jpg" }).click();
    await page.getByRole("tab", { name: "Page reading" }).click();
    await page.getByText("Page extraction is not set up on this device.", { exact: false }).waitFor();
    expect(await page.getByRole("button", { name: "Extract page", exact: true }).isDisabled()).toBe(true);
    // A reading typed by hand is saved after a pause.
    await page.locator("#nb-page-reading").fill("x + 1 = 2");
    await page.getByText("Reading saved").first().waitFor();
    await expect.poll(() => tray(page).getByText("Reading saved").count()).toBe(1);
    await expectDrawn(page, "reading-pt-BR-light");
    await page.emulateMedia({ colorScheme: "dark" });
    await expectDrawn(page, "reading-pt-BR-dark");
    expect(errors).toEqual([]);
    await context.close();
  });
});
