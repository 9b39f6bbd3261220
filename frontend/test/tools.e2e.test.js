// The tools dock end to end: the built page in Debian's Chromium against the
// real application service hosted by the loopback test bridge. Each of the
// eight tools is used once from a page with a checked result; the dock is
// resized by its edge and keeps its width across a reload; it is drawn in
// Portuguese and English, light and dark, as a column on a wide window and
// as a sheet on a narrow one, and none of it may be blank, cut off or show a
// word the tables lack. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { simulate } from "../src/corrector/tools/simulate.js";
import * as bridgeSetup from "./support/bridge.js";
import { layoutFaults } from "./support/layout-faults.js";
import { openCorrector, wordFaults } from "./support/corrector-checks.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;

const open = (options) => openCorrector(browser, bridge.address, options);

// The dock's own checks: words in it, nothing cut off, no word the tables lack.
async function expectDock(page, where) {
  const dock = page.getByTestId("tools-dock");
  await dock.waitFor();
  expect((await dock.innerText()).trim().length, `${where} is blank`).toBeGreaterThan(20);
  expect.soft(await page.evaluate(layoutFaults), `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page), `words at ${where}`).toEqual([]);
}

async function tool(page, name) {
  const dock = page.getByTestId("tools-dock");
  if (await dock.getByRole("button", { name: /^‹ (Ferramentas|Tools)$/ }).count()) await dock.getByRole("button", { name: /^‹ (Ferramentas|Tools)$/ }).click();
  await dock.getByRole("button", { name: new RegExp(`^${name}`) }).click();
  await dock.getByRole("heading", { name }).waitFor();
  return dock;
}

describe.skipIf(!present)("the tools dock against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("uses each of the eight tools once beside the page being written, each with a checked result", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Teclado", exact: true }).click();
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await page.getByRole("button", { name: "Ferramentas", exact: true }).click();
    const dock = page.getByTestId("tools-dock");
    await dock.getByRole("button", { name: /^Calcular/ }).waitFor();
    expect(await dock.locator(".cx-tool-list strong").allTextContents()).toEqual(["Calcular", "Tabela", "Gráfico", "Dados", "Ajustar", "Contar", "Distribuições", "Simular"]);
    // The screen beside it narrows by the dock's width.
    expect(await page.evaluate(() => getComputedStyle(document.querySelector(".cx-shell")).getPropertyValue("--cx-dock-width"))).toBe("420px");

    // Calculator: exact, with endless decimals, and the sums done.
    await tool(page, "Calcular");
    const line = dock.getByLabel("A conta");
    await line.fill("1/3");
    await expect.poll(() => dock.getByTestId("tool-result").innerText()).toContain("= 1/3, que em decimais é 0,3333…, sem fim.");
    await line.press("Enter");
    await line.fill("1/4");
    await expect.poll(() => dock.getByTestId("tool-result").innerText()).toContain("= 1/4, que em decimais é 0,2500.");
    await line.press("Enter");
    await line.fill("1 + 2 + … + 100");
    await expect.poll(() => dock.getByTestId("tool-result").innerText()).toContain("= 5050");
    await line.fill("√(-4)");
    await dock.getByText("Esta conta não tem um valor nos números reais.").waitFor();
    await line.fill("x + 1");
    await dock.getByText("Falta o valor de x: dá-lhe um valor, ou vê os valores na Tabela.").waitFor();
    expect(await dock.getByRole("region", { name: "Contas feitas" }).getByRole("button").allTextContents()).toEqual(["1/4", "1/3"]);

    // Table: 2^x from 0 by 1; a line handed to the calculator.
    await tool(page, "Tabela");
    await expect.poll(() => dock.locator(".cx-tool-table tbody tr").count()).toBe(10);
    expect(await dock.locator(".cx-tool-table tbody tr").nth(9).locator("td").nth(1).innerText()).toBe("512");
    await dock.getByRole("button", { name: "Calcular em x = 3" }).click();
    await dock.getByRole("heading", { name: "Calcular" }).waitFor();
    await expect.poll(() => dock.getByTestId("tool-result").innerText()).toContain("= 8");

    // Graph: the zeros of x² − 2 and where it meets y = x.
    await tool(page, "Gráfico");
    await dock.getByText("Zero de f em x ≈ 1,414214").waitFor();
    await dock.getByText("Zero de f em x ≈ −1,414214").waitFor();
    await dock.getByText("f e g cruzam-se em (2,0000; 2,0000)").waitFor();
    await dock.getByText("Mínimo de f em (0,0000; −2,0000)").waitFor();

    // Data: the measures of a list.
    await tool(page, "Dados");
    await dock.getByLabel("Os valores").fill("12 15 11 19 15 22 13 40 17 15 14");
    const measures = dock.getByTestId("tool-result");
    await expect.poll(() => measures.innerText()).toContain("17,5455");
    expect(await measures.getByRole("row", { name: /^Mediana/ }).innerText()).toMatch(/15$/);
    await dock.getByText("1 valor fica a mais de 1,5 amplitudes interquartis dos quartis.").waitFor();

    // Fit: a line through three points, exactly.
    await tool(page, "Ajustar");
    await dock.getByLabel("Os valores de x").fill("0 1 2");
    await dock.getByLabel("Os valores de y").fill("1 3 5");
    await expect.poll(() => dock.getByTestId("tool-result").innerText()).toContain("y = 2 · x + 1");

    // Counting: ¹³C₅ with its product written.
    await tool(page, "Contar");
    await expect.poll(() => dock.getByTestId("tool-result").innerText()).toContain("¹³C₅ = 1287");
    await dock.getByText("¹³C₅ = (13 × 12 × 11 × 10 × 9) / 5! = 154440 / 120 = 1287").waitFor();
    await dock.getByLabel("O que contar").selectOption("arranjos");
    await dock.getByLabel("n", { exact: true }).fill("5");
    await dock.getByLabel("k", { exact: true }).fill("7");
    await dock.getByText("Não há maneira de tirar 7 coisas diferentes de 5: o resultado é 0.").waitFor();

    // Distributions: binomial n = 10, p = 0,5, at most 3.
    await tool(page, "Distribuições");
    await dock.getByLabel("a", { exact: true }).fill("3");
    await expect.poll(() => dock.getByTestId("tool-result").innerText()).toContain("P = 11/64 ≈ 0,1719");
    await dock.getByLabel("A lei").selectOption("normal");
    await dock.getByLabel("A pergunta").selectOption("igual");
    await dock.getByText("Numa lei contínua, a probabilidade de um só valor é 0: pergunta-se a de um intervalo.").waitFor();

    // Simulation: the same seed gives the same draws.
    await tool(page, "Simular");
    await dock.getByLabel("Semente").fill("123456");
    const draws = simulate("dado", { faces: 6 }, 100, 123456).draws.join(" · ");
    await expect.poll(() => dock.locator(".cx-tool-draws").innerText()).toBe(draws);
    const counts = await dock.locator(".cx-tool-table tbody tr td:nth-child(2)").allTextContents();
    expect(counts).toHaveLength(6);
    expect(counts.reduce((sum, text) => sum + Number(text), 0)).toBe(100);
    await dock.getByRole("button", { name: "Outra semente" }).click();
    await expect.poll(() => dock.locator(".cx-tool-draws").innerText()).not.toBe(draws);
    await dock.getByLabel("Semente").fill("123456");
    await expect.poll(() => dock.locator(".cx-tool-draws").innerText()).toBe(draws);

    // Each tool kept its inputs; Escape closes the dock.
    await tool(page, "Ajustar");
    expect(await dock.getByLabel("Os valores de x").inputValue()).toBe("0 1 2");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByTestId("tools-dock").count()).toBe(0);
    await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("is resized by its edge, folded to a strip, and keeps its width across a reload", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Ferramentas", exact: true }).click();
    const dock = page.getByTestId("tools-dock");
    await dock.waitFor();
    expect(Math.round((await dock.boundingBox()).width)).toBe(420);
    const edge = page.getByRole("separator", { name: "Largura das ferramentas" });
    const box = await edge.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + 200);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 - 100, box.y + 200, { steps: 5 });
    await page.mouse.up();
    await expect.poll(async () => Math.round((await dock.boundingBox()).width)).toBe(520);
    // Past its widest it stops at 560.
    const wider = await edge.boundingBox();
    await page.mouse.move(wider.x + 4, wider.y + 200);
    await page.mouse.down();
    await page.mouse.move(wider.x - 300, wider.y + 200, { steps: 5 });
    await page.mouse.up();
    await expect.poll(async () => Math.round((await dock.boundingBox()).width)).toBe(560);
    const back = await edge.boundingBox();
    await page.mouse.move(back.x + 4, back.y + 200);
    await page.mouse.down();
    await page.mouse.move(back.x + 64, back.y + 200, { steps: 5 });
    await page.mouse.up();
    await expect.poll(async () => Math.round((await dock.boundingBox()).width)).toBe(500);
    expect(await page.evaluate(() => localStorage.getItem("lumaro-ferramentas-largura"))).toBe("500");

    // Folded, a 44-pixel strip; unfolded, its width again.
    await dock.getByRole("button", { name: "Dobrar as ferramentas" }).click();
    const strip = page.getByRole("complementary", { name: "Ferramentas" });
    await expect.poll(async () => Math.round((await strip.boundingBox()).width)).toBe(44);
    await page.getByRole("button", { name: "Abrir as ferramentas" }).click();
    await expect.poll(async () => Math.round((await dock.boundingBox()).width)).toBe(500);

    await page.reload();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Ferramentas", exact: true }).click();
    await expect.poll(async () => Math.round((await page.getByTestId("tools-dock").boundingBox()).width)).toBe(500);
    // The tools button closes the open dock.
    await page.getByRole("button", { name: "Ferramentas", exact: true }).click();
    await expect.poll(() => page.getByTestId("tools-dock").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("is a sheet from the bottom on a narrow window, closed when dragged low", async () => {
    const { context, page, errors } = await open({ width: 390, height: 844 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Ferramentas", exact: true }).click();
    const dock = page.getByTestId("tools-dock");
    await dock.waitFor();
    expect(Math.round((await dock.boundingBox()).height)).toBe(Math.round(844 * 0.6));
    const grip = page.getByRole("separator", { name: "Arrastar a folha das ferramentas" });
    const box = await grip.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + 5);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, 100, { steps: 5 });
    await page.mouse.up();
    await expect.poll(async () => Math.round((await dock.boundingBox()).height)).toBe(844);
    const top = await grip.boundingBox();
    await page.mouse.move(top.x + top.width / 2, top.y + 5);
    await page.mouse.down();
    await page.mouse.move(top.x + top.width / 2, 700, { steps: 5 });
    await page.mouse.up();
    await expect.poll(() => page.getByTestId("tools-dock").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("leaves the layout as it was once closed: opened narrow, closed with Escape and the window widened, Eu keeps its whole column", async () => {
    const { context, page, errors } = await open({ width: 420, height: 640 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.getByRole("button", { name: "Ferramentas", exact: true }).click();
    await page.getByTestId("tools-dock").waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByTestId("tools-dock").count()).toBe(0);
    await page.setViewportSize({ width: 1280, height: 832 });
    await page.locator(".cx-side").getByRole("button", { name: "Eu", exact: true }).click();
    await page.getByRole("heading", { name: "Eu", level: 1 }).waitFor();
    // The screen's column: 46rem, or the stage less its 18-pixel margins.
    const column = () =>
      page.evaluate(() => {
        const stage = document.querySelector(".cx-stage").getBoundingClientRect().width;
        const card = document.querySelector(".cx-me .cx-card").getBoundingClientRect();
        const shell = document.querySelector(".cx-shell");
        return { card: Math.round(card.width), centred: Math.abs(Math.round(card.left + card.width / 2 - (innerWidth - stage + stage / 2))) <= 1, room: Math.min(736, Math.round(stage) - 36), bottom: shell.style.paddingBottom };
      });
    const whole = (room) => ({ card: room, centred: true, room, bottom: "" });
    await expect.poll(column).toEqual(whole(736));
    expect.soft(await page.evaluate(layoutFaults), "layout of Eu, widened").toEqual([]);
    // Beside the rail, and back on the narrow window.
    await page.getByRole("button", { name: "Encolher a coluna" }).click();
    await page.locator(".cx-rail").waitFor();
    await expect.poll(column).toEqual(whole(736));
    await page.setViewportSize({ width: 420, height: 640 });
    await expect.poll(column).toEqual(whole(384));
    expect(errors).toEqual([]);
    await context.close();
  });

  const sizes = [
    ["narrow", 390, 844],
    ["wide", 1280, 832],
  ];
  const looks = [];
  for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) for (const size of sizes) looks.push([locale, scheme, ...size]);

  it.each(looks)("draws the dock's list and its tools in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const { context, page, errors } = await open({ width, height, locale, scheme });
    const pt = locale === "pt-BR";
    const shot = (name) => page.screenshot({ path: path.join(ARTIFACTS, `corrector-tools-${name}-${locale}-${scheme}-${sizeName}.png`) });
    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
    await page.getByRole("button", { name: pt ? "Ferramentas" : "Tools", exact: true }).click();
    await expectDock(page, "the list of tools");
    await shot("list");
    const dock = page.getByTestId("tools-dock");

    await tool(page, pt ? "Calcular" : "Calculate");
    await dock.getByLabel(pt ? "A conta" : "The calculation").fill("1/3 + 330 × π/180");
    await dock.getByTestId("tool-result").waitFor();
    await expectDock(page, "the calculator");
    await shot("calculator");

    await tool(page, pt ? "Gráfico" : "Graph");
    await dock.locator(".cx-tool-figure").waitFor();
    await expectDock(page, "the graph");
    await shot("graph");

    await tool(page, pt ? "Dados" : "Data");
    await dock.getByLabel(pt ? "Os valores" : "The values").fill(pt ? "1,5 2 2 3 7 4,5 3" : "1.5 2 2 3 7 4.5 3");
    await dock.getByLabel(pt ? "Figura" : "Figure").selectOption("caixa");
    await dock.getByTestId("tool-result").waitFor();
    await expectDock(page, "the data");
    await shot("data");

    await tool(page, pt ? "Distribuições" : "Distributions");
    await dock.getByLabel("a", { exact: true }).fill("3");
    await dock.getByTestId("tool-result").waitFor();
    await expectDock(page, "the distributions");
    await shot("distributions");

    await tool(page, pt ? "Simular" : "Simulate");
    await dock.getByTestId("tool-result").waitFor();
    await expectDock(page, "the simulation");
    await shot("simulation");
    expect(errors).toEqual([]);
    await context.close();
  });
});
