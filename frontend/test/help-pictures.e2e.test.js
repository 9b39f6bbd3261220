// The help's step pictures in the built page, in Debian's Chromium against
// the real application service (the loopback test bridge): an article's step
// shows the light screenshot in light mode and the dark one in dark mode, in
// Portuguese from the Portuguese folder and in English from the English one,
// and follows the system when it turns dark while the article is open.
import { readFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { ROOT, CHROMIUM, FLAGS, present, startBridge, pageFolder } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;

const folderOf = (locale) => path.join(ROOT, locale === "en" ? "src/content/help/en/pictures" : "src/content/help/pictures");

// The bytes of the picture a figure shows, as the page fetched them.
const shownBytes = (figure) =>
  figure.locator("img").evaluate(async (img) => {
    const bytes = new Uint8Array(await (await fetch(img.src)).arrayBuffer());
    let text = "";
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  });

describe.skipIf(!present)("the help's step pictures in each language and colour mode", { timeout: limit(120_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    const { LUMARO_SERVICE_URL: _unused, ...noService } = process.env;
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"], { env: noService });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it.each([
    ["pt-BR", "light"],
    ["pt-BR", "dark"],
    ["en", "light"],
    ["en", "dark"],
  ])("in %s, %s: each step of the article shows its own language's picture of the mode", async (locale, scheme) => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { locale, scheme });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "help", article: "escrever-a-mao", depth: 1 });
    const figures = page.locator(".cx-help-picture");
    await expect.poll(() => figures.count()).toBe(2);
    for (const [at, id] of ["a-faixa-de-escrita", "mao-tira"].entries()) {
      const figure = figures.nth(at);
      expect(await figure.getAttribute("data-picture")).toBe(id);
      await expect.poll(() => figure.locator("img").evaluate((img) => img.complete && img.naturalWidth)).toBeGreaterThan(300);
      const file = `${id}${scheme === "dark" ? "-dark" : ""}.webp`;
      expect(await figure.getAttribute("data-file")).toBe(file);
      expect(Buffer.from(await shownBytes(figure), "base64").equals(readFileSync(path.join(folderOf(locale), file))), `${locale} ${scheme} ${id}`).toBe(true);
      expect(await figure.locator("img").getAttribute("alt")).toBe((await figure.locator("figcaption").innerText()).trim());
    }
    await expectDrawn(page, `a help article with pictures (${locale}, ${scheme})`);

    // The system turning dark (or light) while the article is open: the
    // pictures follow at once.
    const other = scheme === "dark" ? "light" : "dark";
    await page.emulateMedia({ colorScheme: other });
    const first = figures.first();
    await expect.poll(() => first.getAttribute("data-file")).toBe(`a-faixa-de-escrita${other === "dark" ? "-dark" : ""}.webp`);
    expect(Buffer.from(await shownBytes(first), "base64").equals(readFileSync(path.join(folderOf(locale), `a-faixa-de-escrita${other === "dark" ? "-dark" : ""}.webp`)))).toBe(true);
    expect(errors).toEqual([]);
    await context.close();
  });
});
