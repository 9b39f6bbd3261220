// Live figures end to end: the figures test page, built with the page's own
// build and served by the loopback test bridge, in Debian's Chromium. A
// slider is moved by the keyboard and by dragging the point it drags, and
// the readouts and sentences follow; the shading of two sets follows its
// slider; a choice changes two panels; "Sortear" draws another walk. Every
// handle dragged near each side of its picture leaves every point's name
// clear of its ring and inside the picture. Drawn in Portuguese and English,
// light and dark, narrow and wide. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { handleWalkFaults } from "./support/handle-walk.js";
import { layoutFaults } from "./support/layout-faults.js";
import { wordFaults } from "./support/word-faults.js";
import { buildProduction } from "./support/page-build.js";
import { limit } from "./support/time.js";

const { ROOT, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;

async function openFigures({ width = 1280, height = 900, locale = "pt-BR", scheme = "light" } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, locale, colorScheme: scheme });
  context.setDefaultTimeout(limit(30_000));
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
    await buildProduction({ build: { outDir, emptyOutDir: true, rollupOptions: { input: path.join(ROOT, "test/pages/figures.html") } } });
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

  it("takes the learner's arrows, dots, path and points, and the handles of a graph", async () => {
    const { context, page, errors } = await openFigures();
    // Arrows drawn by tapping an object and then its image.
    const link = page.locator('[data-figure="ligacoes"] [data-kind="relacao"]').first();
    await link.scrollIntoViewIfNeeded();
    const line = link.locator(".cx-figure-pick-line");
    expect(await line.innerText()).toBe("«4» ainda não tem imagem.");
    for (const [object, image] of [["4", "1"], ["5", "2"], ["6", "0"], ["7", "1"]]) {
      await link.getByRole("button", { name: object, exact: true }).click();
      await link.getByRole("button", { name: image, exact: true }).click();
    }
    await expect.poll(() => line.innerText()).toBe("Cada objeto tem uma só imagem: é uma função.");
    await link.getByRole("button", { name: "4", exact: true }).click();
    await link.getByRole("button", { name: "2", exact: true }).click();
    await expect.poll(() => line.innerText()).toBe("«4» tem mais do que uma imagem: não é uma função.");
    // By keyboard: the chosen element's arrows light.
    const friends = page.locator('[data-figure="ligacoes"] [data-kind="relacao"]').nth(1);
    await friends.getByRole("button", { name: "Lia", exact: true }).focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => friends.locator(".cx-figure-pick-line").innerText()).toBe("«Lia» é a imagem de Ana e Eva.");
    expect(await friends.locator('line[data-lit="true"]').count()).toBe(2);

    // Dots added on the axis and taken off, their mean and median followed.
    const plot = page.locator('[data-figure="dados"] [data-kind="diagrama-de-pontos"]');
    await plot.scrollIntoViewIfNeeded();
    await plot.getByRole("button", { name: "Juntar um ponto em 5" }).click();
    await plot.getByRole("button", { name: "Juntar um ponto em 5" }).click();
    await expect.poll(() => plot.locator(".cx-figure-pick-line").innerText()).toBe("12 pontos · média 1,92 · mediana 1,5");
    await plot.getByRole("button", { name: "Tirar um ponto de 5" }).click();
    await expect.poll(() => plot.locator("circle[data-dot]").count()).toBe(11);
    const table = page.locator('[data-figure="dados"] [data-kind="tabela"]');
    await table.locator("tr").nth(3).locator("td").first().click();
    expect(await table.locator(".cx-figure-pick-line").innerText()).toBe("Linha 4: 2 | 3");

    // A path traced through the points, and three points making a triangle.
    const [trace, corners] = [0, 1].map((n) => page.locator('[data-figure="caminhos"] [data-kind="desenho"]').nth(n));
    await trace.scrollIntoViewIfNeeded();
    for (const name of ["A", "B", "C", "D"]) await trace.getByRole("button", { name: `Ponto ${name}` }).click();
    expect(await trace.locator(".cx-figure-pick-line").innerText()).toBe("Caminho A–B–C–D, comprimento 10");
    for (const name of ["A", "B", "E"]) await corners.getByRole("button", { name: `Ponto ${name}` }).click();
    expect(await corners.locator(".cx-figure-pick-line").innerText()).toBe("Triângulo ABE, área 10");
    expect(await corners.locator('path[data-name="escolhidos"]').count()).toBe(1);

    // The point on the curve follows the pointer along the parabola; the
    // free point sets both of its values.
    const graph = page.locator('[data-figure="declive"]');
    await graph.scrollIntoViewIfNeeded();
    const drag = async (name, dx, dy) => {
      const box = await graph.locator(`[data-handle="${name}"]`).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2 + dx, box.y + box.height / 2 + dy, { steps: 6 });
      await page.mouse.up();
    };
    const value = (name) => graph.locator(`input[data-name="${name}"]`).inputValue();
    expect(await readout(graph, "altura de P")).toBe("0,50");
    await drag("p", 60, -40);
    expect(Number(await value("p"))).toBeGreaterThan(1);
    expect(await readout(graph, "altura de P")).toBe(String((Number(await value("p")) ** 2 / 2).toFixed(2)).replace(".", ","));
    const before = [await value("u"), await value("v")];
    await drag("u", -70, -50);
    const after = [await value("u"), await value("v")];
    expect(Number(after[0])).toBeLessThan(Number(before[0]));
    expect(Number(after[1])).toBeGreaterThan(Number(before[1]));
    await drag("r", 40, 0);
    expect(Number(await value("r"))).toBeGreaterThan(-2);
    expect(await graph.locator('[data-cursor="c"]').count()).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("moves a point by the keyboard alone, lights a tour's steps and reads the new fields", async () => {
    const { context, page, errors } = await openFigures();
    // The slope has no slider: its point is moved by the arrow keys.
    const cuts = page.locator('[data-figure="cortes"]');
    await cuts.scrollIntoViewIfNeeded();
    expect(await cuts.locator('input[data-name="m"]').count()).toBe(0);
    expect(await readout(cuts, "declive")).toBe("2,0");
    expect(await readout(cuts, "P")).toBe("4,00");
    await cuts.getByRole("slider").focus();
    await page.keyboard.press("ArrowUp");
    await expect.poll(() => readout(cuts, "declive")).toBe("2,5");
    expect(await readout(cuts, "P")).toBe("6,25");
    expect(await cuts.locator(".cx-figure-title").innerText()).toBe("y = x² e y = 2,5x");
    // The cut points are drawn where the line meets the parabola.
    const at = (name) => cuts.locator(`g[data-point="${name}"] circle`).evaluate((circle) => [Number(circle.getAttribute("cx")), Number(circle.getAttribute("cy"))]);
    const [origin, cut] = [await at("O"), await at("P")];
    expect(cut[0]).toBeGreaterThan(origin[0]);
    expect(cut[1]).toBeLessThan(origin[1]);
    // The tour lights each cut point in turn and waits for P at height 4.
    expect(await cuts.locator('g[data-point="O"]').getAttribute("data-lit")).toBe("true");
    await cuts.getByRole("button", { name: "Passo seguinte" }).click();
    await expect.poll(() => cuts.locator('g[data-point="P"]').getAttribute("data-lit")).toBe("true");
    expect(await cuts.locator('[data-readout="P"]').getAttribute("data-lit")).toBe("true");
    await cuts.getByRole("button", { name: "Passo seguinte" }).click();
    expect(await cuts.locator(".cx-figure-done").count()).toBe(0);
    await cuts.getByRole("slider").focus();
    await page.keyboard.press("ArrowDown");
    await expect.poll(async () => (await cuts.locator(".cx-figure-done").innerText()).trim()).toBe("É isso: P = (2, 4).");
    expect(await readout(cuts, "P")).toBe("4,00");

    // One value in two panels: the histogram, its pie and the percentages follow.
    const marks = page.locator('[data-figure="notas"]');
    await marks.scrollIntoViewIfNeeded();
    expect(await marks.locator('input[data-name="k"]').count()).toBe(1);
    expect(await readout(marks, "entre 10 e 14")).toBe("33 %");
    await marks.locator('input[data-name="k"]').focus();
    for (let i = 0; i < 10; i += 1) await page.keyboard.press("ArrowLeft");
    await expect.poll(() => readout(marks, "entre 10 e 14")).toBe("0 %");
    expect(await marks.locator(".cx-figure-title").first().innerText()).toBe("Notas de 20 alunos");
    expect(await marks.locator('[data-kind="histograma"] rect[data-lit="true"]').getAttribute("height")).toBe("0");

    // "How to read" heard aloud: without Lumaro online the voice says so.
    await cuts.scrollIntoViewIfNeeded();
    await cuts.getByRole("button", { name: "Ouvir o «Como ler»" }).click();
    await expect.poll(() => cuts.locator(".cx-figure-voice-failed").innerText(), { timeout: limit(15_000) }).toBe("A voz não chegou. Verifica a ligação e toca outra vez.");
    expect(await cuts.getByRole("button", { name: "Ouvir o «Como ler»" }).count()).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  // Every handle of every figure dragged to the middle of its picture, near
  // each side and each corner: no point's name under a handle's ring, none
  // cut off by the picture's box.
  it.each([["narrow", 390, 844], ["wide", 1280, 900]])("keeps the points' names clear of the rings and inside the picture wherever a handle goes, %s", async (sizeName, width, height) => {
    const { context, page, errors } = await openFigures({ width, height });
    const drawings = page.locator("svg.cx-figure-svg").filter({ has: page.locator("[role=slider][tabindex]") });
    expect(await drawings.count()).toBeGreaterThan(2);
    expect(await handleWalkFaults(page, drawings), sizeName).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  }, limit(240_000));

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
          for (const name of ["balanca", "conjuntos", "moedas", "ligacoes", "dados", "caminhos", "declive", "cortes", "notas", "catetos"]) {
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
