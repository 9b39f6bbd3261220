// Scenes end to end: the built page in Debian's Chromium against the real
// application service hosted by the loopback test bridge, with no online
// service configured. A scene is played: the voice says plainly that it needs
// Lumaro online and the scene goes on with captions; a bet is placed and the
// sentence after it judges it; a prepared question about a moment is asked
// and its checked answer listed. Drawn in Portuguese and English, light and
// dark, narrow and wide, with nothing blank, cut off or unworded.
// Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector } from "./support/corrector-checks.js";

const { ROOT, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;

const open = (options) => openCorrector(browser, bridge.address, options);

async function openScene(options, scene = "balanca") {
  const opened = await open(options);
  opened.context.setDefaultTimeout(10_000);
  await opened.page.locator(".cx-screen").first().waitFor();
  await goTo(opened.page, { screen: "scene", scene, depth: 1 });
  await opened.page.locator(`.cx-scene[data-scene="${scene}"]`).waitFor();
  return opened;
}

describe.skipIf(!present)("scenes against the real service", () => {
  beforeAll(async () => {
    outDir = await mkdtemp(path.join(tmpdir(), "lumaro-page-"));
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    await build({ root: ROOT, logLevel: "silent", build: { outDir, emptyOutDir: true } });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: [...FLAGS, "--autoplay-policy=no-user-gesture-required"], headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (outDir) await rm(outDir, { recursive: true, force: true });
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("plays a scene with captions only, judges a bet and answers a question about a moment", async () => {
    const { context, page, errors } = await openScene({ width: 1280, height: 900 });
    const scene = page.locator(".cx-scene");
    // No online service: the voice says so and the scene plays on.
    await expect.poll(() => page.locator(".cx-scene-note").first().innerText(), { timeout: 10_000 }).toBe("A voz precisa da Lumaro ligada. A cena segue só com legendas.");
    await expect.poll(() => page.locator(".cx-scene-caption").innerText()).toContain("equilibram onze");

    // The bet: the scene holds at the end of its moment until it is placed.
    await scene.getByRole("button", { name: "Momento 2 de 5" }).click();
    const bet = scene.getByRole("group", { name: "A tua aposta" });
    await bet.waitFor();
    await bet.getByRole("button", { name: "Mais um" }).click();
    await bet.getByRole("button", { name: "Mais um" }).click();
    await page.waitForTimeout(6000);
    expect(await scene.getAttribute("data-moment")).toBe("2");
    await bet.getByRole("button", { name: "Apostar 2" }).click();
    await expect.poll(() => scene.getAttribute("data-moment")).toBe("3");
    await expect.poll(() => page.locator(".cx-scene-caption").innerText()).toContain("Era isso mesmo. Acertaste: 2");

    // Asking about the first moment: the prepared questions answer at once;
    // the free question needs Lumaro online and says so.
    await scene.getByRole("button", { name: "Momento 1 de 5" }).click();
    await scene.getByRole("button", { name: "Pausar" }).click();
    await scene.getByRole("button", { name: "Pergunta-me sobre este momento." }).click();
    const sheet = page.getByRole("complementary", { name: "Pergunta-me sobre este momento." });
    await expect.poll(() => sheet.innerText()).toContain("As tuas próprias palavras precisam da Lumaro ligada.");
    await sheet.getByRole("button", { name: "Porque fica a balança direita?" }).click();
    const listed = page.getByRole("region", { name: "A resposta, frase a frase" });
    await expect.poll(() => listed.innerText()).toContain("À esquerda há 11 e à direita há 11: pesam o mesmo.");
    expect(await listed.innerText()).toContain("Conferi estas medidas antes de tas mostrar");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-scene-answer-pt-BR.png") });
    expect(errors).toEqual([]);
    await context.close();
  }, 90_000);

  it("sends an unknown scene to the course list", async () => {
    const { context, page } = await open({ width: 1280, height: 900 });
    await page.locator(".cx-screen").first().waitFor();
    await goTo(page, { screen: "scene", scene: "nenhuma", depth: 1 });
    await expect.poll(() => page.locator(".cx-scene").count()).toBe(0);
    await context.close();
  });

  for (const locale of ["pt-BR", "en"]) {
    for (const scheme of ["light", "dark"]) {
      for (const [sizeName, width, height] of [["narrow", 390, 844], ["wide", 1280, 900]]) {
        it(`is drawn whole in ${locale}, ${scheme}, ${sizeName}`, async () => {
          const { context, page, errors } = await openScene({ width, height, locale, scheme }, "aposta");
          const scene = page.locator(".cx-scene");
          await scene.getByRole("button", { name: locale === "en" ? "Moment 3 of 5" : "Momento 3 de 5" }).click();
          await scene.getByRole("group", { name: locale === "en" ? "Your bet" : "A tua aposta" }).waitFor();
          await expect.poll(() => page.locator(".cx-scene-note").count(), { timeout: 10_000 }).toBeGreaterThan(0);
          await expectDrawn(page, `the scene in ${locale} ${scheme} ${sizeName}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `corrector-scene-${locale}-${scheme}-${sizeName}.png`) });
          expect(errors).toEqual([]);
          await context.close();
        });
      }
    }
  }
});
