// Live figures end to end: the figures test page, built with the page's own
// build and served by the loopback test bridge, in Debian's Chromium. A
// slider is moved by the keyboard and by dragging the point it drags, and
// the readouts and sentences follow; the shading of two sets follows its
// slider; a choice changes two panels; "Sortear"
// draws another walk. Drawn in Portuguese and English, light and dark,
// narrow and wide. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { layoutFaults } from "./support/layout-faults.js";
import { wordFaults } from "./support/word-faults.js";

const { ROOT, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;

async function openFigures({ width = 1280, height = 900, locale = "pt-BR", scheme = "light" } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, locale, colorScheme: scheme });
  await context.addInitScript((chosen) => localStorage.setItem("lumaro-locale", chosen), locale === "en" ? "en-US" : "pt-BR");
  context.setDefaultTimeout(10_000);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(`${bridge.address}test/pages/figures.html`);
  await page.locator(".cx-figure").first().waitFor();
  return { context, page, errors };
}

const readout = (figure, label) => figure.locator(`[data-readout="${label}"] dd`).innerText();

describe.skipIf(!present)("live figures in the browser", () => {
  beforeAll(async () => {
    outDir = await mkdtemp(path.join(tmpdir(), "lumaro-page-"));
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    await build({ root: ROOT, logLevel: "silent", build: { outDir, emptyOutDir: true, rollupOptions: { input: path.join(ROOT, "test/pages/figures.html") } } });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (outDir) await rm(outDir, { recursive: true, force: true });
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("follows a control in its readouts and sentence, by keyboard and by dragging", async () => {
    const { context, page, errors } = await openFigures();
    const balance = page.locator('[data-figure="balanca"]');
    expect(await readout(balance, "à esquerda")).toBe("5");
    const slider = balance.locator('input[data-name="x"]');
    await slider.focus();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => readout(balance, "à esquerda")).toBe("11");
    expect(await balance.locator(".cx-figure-sentence").innerText()).toBe("Equilíbrio: cada caixa pesa 3.");

    // The angle at A drags the point C of the triangle.
    const triangle = page.locator('[data-figure="triangulo"]');
    expect(await readout(triangle, "ângulo em C")).toBe("70 °");
    const handle = triangle.locator(".cx-figure-handle").first();
    await handle.scrollIntoViewIfNeeded();
    const box = await handle.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 50, box.y + box.height / 2 + 40, { steps: 8 });
    await page.mouse.up();
    const after = Number((await readout(triangle, "ângulo em C")).replace(" °", ""));
    expect(after).not.toBe(70);
    expect(await readout(triangle, "soma")).toBe("180 °");

    // A choice changes both panels at once.
    const sport = page.locator('[data-figure="turma"]');
    await sport.getByRole("radio", { name: "B" }).click();
    expect(await readout(sport, "alunos")).toBe("25");
    expect(await sport.locator('td[data-lit="true"]').innerText()).toBe("11");

    // The shaded intersection of two sets is painted between the circles
    // only, and follows the slider that draws them together.
    const sets = page.locator('[data-figure="conjuntos"] [data-kind="venn"] svg');
    await sets.scrollIntoViewIfNeeded();
    // What is painted a little below a region's text: the shading or not.
    const shadedBelow = (region) =>
      sets.evaluate((svg, key) => {
        const box = svg.querySelector(`text[data-region="${key}"]`).getBoundingClientRect();
        const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height + 14);
        return Boolean(hit?.closest('g[data-region="FN"]'));
      }, region);
    expect(await shadedBelow("FN")).toBe(true);
    expect(await shadedBelow("F")).toBe(false);
    expect(await shadedBelow("N")).toBe(false);
    await page.locator('[data-figure="conjuntos"] input[data-name="ambos"]').focus();
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => sets.locator('text[data-region="FN"]').textContent()).toBe("4");
    expect(await shadedBelow("FN")).toBe(true);
    expect(await shadedBelow("F")).toBe(false);

    // Another game of heads and tails.
    const walk = page.locator('[data-figure="passeio"]');
    const title = await walk.locator(".cx-figure-title").first().innerText();
    await walk.getByRole("button", { name: "Outro jogo" }).click();
    await expect.poll(() => walk.locator(".cx-figure-title").first().innerText()).not.toBe(title);
    expect(errors).toEqual([]);
    await context.close();
  });

  for (const locale of ["pt-BR", "en"]) {
    for (const scheme of ["light", "dark"]) {
      for (const [sizeName, width, height] of [["narrow", 390, 844], ["wide", 1280, 900]]) {
        it(`is drawn whole in ${locale}, ${scheme}, ${sizeName}`, async () => {
          const { context, page, errors } = await openFigures({ width, height, locale, scheme });
          expect((await page.locator("main").innerText()).trim().length).toBeGreaterThan(100);
          expect.soft(await page.evaluate(layoutFaults), "layout").toEqual([]);
          expect.soft(await wordFaults(page), "words").toEqual([]);
          await page.screenshot({ path: path.join(ARTIFACTS, `corrector-figures-${locale}-${scheme}-${sizeName}.png`), fullPage: true });
          // The diagram kinds, each figure on its own.
          for (const name of ["conjuntos", "moedas"]) {
            const figure = page.locator(`[data-figure="${name}"]`);
            await figure.scrollIntoViewIfNeeded();
            await figure.screenshot({ path: path.join(ARTIFACTS, `corrector-figures-${name}-${locale}-${scheme}-${sizeName}.png`) });
          }
          expect(errors).toEqual([]);
          await context.close();
        });
      }
    }
  }
});
