// What the screens say is what happened, end to end: the built page in
// Debian's Chromium against the real service hosted by the loopback test
// bridge. Today says once what Lumaro does with a page and captions the
// other ways where they stand; the help opened from Me keeps Me marked among
// the places; a chosen copy gone before it was read is said to be unreadable
// and leaves nothing in the copies place; a chosen chip under a book's
// example reads clearly; and in the notebook, using a function written in
// the draft after a review does not call the review overtaken. Screenshots go
// to build/artifacts/.
import { mkdir, mkdtemp, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let browser;
const bridges = [];
const folders = [];

async function folder() {
  const made = await mkdtemp(path.join(tmpdir(), "lumaro-said-"));
  folders.push(made);
  return made;
}

// A bridge of `interface` whose copies place lies in a folder of its own.
async function bridgeWith(interfaceName, languages) {
  const data = await folder();
  const temporary = await folder();
  const bridge = await startBridge(["--data", data, "--page", outDir, "--languages", languages, "--interface", interfaceName], {
    env: { ...process.env, TMPDIR: temporary },
  });
  bridges.push(bridge);
  return { address: bridge.address, data, temporary };
}

// Every file below `root`, by its path from there.
async function filesIn(root) {
  const out = [];
  for (const entry of await readdir(root, { recursive: true, withFileTypes: true })) {
    if (entry.isFile()) out.push(path.relative(root, path.join(entry.parentPath ?? entry.path, entry.name)));
  }
  return out;
}

// The contrast ratio of two CSS colours as the page computes them.
function contrastOf(element) {
  const channels = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
  const light = (rgb) => {
    const [r, g, b] = rgb.map((c) => {
      const s = c / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const style = getComputedStyle(element);
  const [a, b] = [light(channels(style.color)), light(channels(style.backgroundColor))];
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

describe.skipIf(!present)("what the screens say against the real service", { timeout: limit(180_000) }, () => {
  let corrector;
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    corrector = await bridgeWith("corrector", "pt-BR,en-US");
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    for (const made of folders) await rm(made, { recursive: true, force: true });
  });

  it.each([
    ["pt-BR", "Confiro cada passo e mostro-te a linha onde o cálculo saiu do caminho.", "Outras maneiras de trazer o teu trabalho"],
    ["en", "I check every step and show you the line where the calculation went off track.", "Other ways to bring your work"],
  ])("Today in %s says what it does once, and captions the other ways above them", async (locale, sentence, caption) => {
    const pt = locale === "pt-BR";
    const { context, page, errors } = await openCorrector(browser, corrector.address, { width: 1280, height: 832, locale });
    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
    await page.locator(".cx-drop .cx-actions button").first().waitFor();
    const said = await page.locator("main").innerText();
    expect(said.split(sentence).length - 1).toBe(1);
    await page.setViewportSize({ width: 420, height: 640 });
    const shown = page.locator(".cx-bring .cx-ways-caption");
    await shown.waitFor();
    expect(await shown.innerText()).toBe(caption);
    // The caption stands over buttons, not at the end of the card.
    const under = await shown.evaluate((element) => element.nextElementSibling?.querySelectorAll("button").length ?? 0);
    expect(under).toBeGreaterThan(0);
    await page.screenshot({ path: path.join(ARTIFACTS, `said-today-${locale}-420.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps Me marked among the places while its help is open", async () => {
    const { context, page, errors } = await openCorrector(browser, corrector.address, { width: 1280, height: 832, locale: "en" });
    await page.getByRole("heading", { name: "Today" }).waitFor();
    const places = page.getByRole("navigation", { name: "Places" });
    await places.getByRole("button", { name: "Me" }).click();
    await page.getByRole("button", { name: "Help", exact: true }).click();
    await page.getByRole("heading", { name: "Help", exact: true }).first().waitFor();
    await expect.poll(() => places.locator("button[aria-current=page]").allInnerTexts()).toEqual(["Me"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each([
    ["pt-BR", "Repor uma cópia", "Não consegui ler este ficheiro", "Pode ter sido mudado de sítio ou apagado"],
    ["en", "Restore a copy", "I couldn't read this file", "It may have been moved or deleted"],
  ])("in %s, a chosen copy gone before it is read is unreadable, said to be gone, and leaves nothing", async (locale, restore, unreadable, gone) => {
    const { context, page, errors } = await openCorrector(browser, corrector.address, { width: 1280, height: 832, locale });
    await goTo(page, { screen: "restore", depth: 1 });
    const chooser = page.getByLabel(restore);
    await chooser.waitFor({ state: "attached" });
    // The file is chosen, then gone before the page reads it: chosen into a
    // stray field first, and handed to the screen's own once deleted.
    const chosen = path.join(await folder(), "Lumaro-copy-2026-12-31.lumaro");
    await writeFile(chosen, "a copy that will be gone");
    await page.evaluate(() => {
      const stray = document.createElement("input");
      stray.type = "file";
      stray.id = "said-stray";
      document.body.append(stray);
    });
    await page.locator("#said-stray").setInputFiles(chosen);
    await rm(chosen);
    await page.evaluate((label) => {
      const own = document.querySelector(`input[type=file][aria-label="${label}"]`);
      own.files = document.getElementById("said-stray").files;
      own.dispatchEvent(new Event("change", { bubbles: true }));
    }, restore);
    await expect.poll(() => page.getByRole("alert").innerText()).toContain(unreadable);
    expect(await page.getByRole("alert").innerText()).toContain(gone);
    const received = [...(await filesIn(corrector.temporary)), ...(await filesIn(corrector.data))].filter((name) => name.includes("lumaro-copia-recebida"));
    expect(received).toEqual([]);
    await page.screenshot({ path: path.join(ARTIFACTS, `said-restore-unreadable-${locale}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each(["light", "dark"])("a chosen chip of the reader reads clearly in %s", async (scheme) => {
    const { context, page, errors } = await openCorrector(browser, corrector.address, { width: 1280, height: 832, locale: "pt-BR", scheme });
    await goTo(page, { screen: "biblioteca", depth: 1 });
    await page.getByText("Os livros, em português").waitFor();
    // The chips of a worked example's answers ("E se…?" picks a number).
    const ratio = await page.evaluate((measure) => {
      const row = document.createElement("div");
      row.className = "lv-chips";
      row.innerHTML = '<button type="button" class="cx-chip" aria-pressed="true">12</button><button type="button" class="cx-chip" aria-pressed="false">3</button>';
      document.querySelector("main").append(row);
      const contrast = new Function(`return (${measure})`)();
      return [...row.querySelectorAll("button")].map(contrast);
    }, contrastOf.toString());
    for (const value of ratio) expect(value).toBeGreaterThanOrEqual(4.5);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("does not call a review overtaken once a function written in the draft is used", async () => {
    const { address } = await bridgeWith("notebook", "en-US");
    const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, locale: "en-US" });
    context.setDefaultTimeout(limit(30_000));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(address);
    await page.getByRole("button", { name: "Start thinking" }).click();
    await page.locator("#nb-expression").fill("f(x) = x^2 + 1");
    await page.getByRole("button", { name: "Review mathematics" }).click();
    await page.locator(".nb-review-batch").waitFor();
    await page.getByRole("tab", { name: "Function", exact: true }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Review function" }).click();
    await dialog.getByLabel("Use these symbols and shared bindings").check();
    await dialog.getByRole("button", { name: "Use this function" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("tab", { name: "Algebra", exact: true }).click();
    await page.getByText("Review your writing, typed statements or a source reading to give them a place in this investigation.").waitFor();
    expect(await page.getByText("The text or document changed. Review the current material again.").count()).toBe(0);
    await page.screenshot({ path: path.join(ARTIFACTS, "said-function-used.png") });
    expect(errors).toEqual([]);
    await context.close();
  });
});
