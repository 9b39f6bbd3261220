// A practice set walked to its end, and the ways offered where no page reader
// is set up, end to end: the built page in Debian's Chromium against the real
// service hosted by the loopback test bridge, at the size of a small computer
// (1280×832). After each marked exercise the learner may try it again or go
// on to the next, also when it went wrong, and also from the why-card of its
// wrong line; the set ends with its last exercise. Without a reader, Today
// and the practice screen say so before anything is written and lead with
// the keyboard; with one, the photograph leads as before. Screenshots go to
// build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector, typeLines } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;
const SIZE = { width: 1280, height: 832 };

let outDir;
let browser;
const bridges = [];
const folders = [];

// A corrector service; `reader` gives it page-photo keys (no reading is
// asked of it here, so nothing listens behind them).
async function startBridge({ reader = false } = {}) {
  const dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
  folders.push(dataDir);
  const env = reader ? { ...process.env, MATHPIX_APP_ID_LUMARO: "fake-reader-id", MATHPIX_APP_KEY_LUMARO: "fake-reader-key" } : undefined;
  const args = ["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"];
  if (reader) args.push("--page-reader", "http://127.0.0.1:9/v3/text");
  const bridge = await bridgeSetup.startBridge(args, env ? { env } : {});
  bridges.push(bridge);
  return bridge.address;
}

const eyebrow = (page) => page.locator(".cx-eyebrow").first().innerText();
const marks = (page) => page.locator(".cx-line-mark").allTextContents();

// The practice screen's exercise written on the keyboard, line by line.
async function answer(page, position, lines) {
  await expect.poll(() => eyebrow(page)).toBe(position);
  await page.getByRole("button", { name: "Escrever no teclado" }).click();
  await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
  await typeLines(page, lines);
}

describe.skipIf(!present)("a practice set walked to its end against the real service", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    for (const bridge of bridges) await bridge.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it("offers trying again and going on after each marked exercise, a slip among them, to the end of the set", async () => {
    const address = await startBridge();
    const { context, page, errors } = await openCorrector(browser, address, SIZE);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "practice", slip: "moved-keeps-sign", from: "list", depth: 1 });

    // Exercise 1, right: going on leads, trying again is there too.
    await answer(page, "Exercício 1 de 3", ["2x + 3 = 7", "2x = 4", "x = 2"]);
    expect(await marks(page)).toEqual(["Início de um cálculo", "Certo", "Certo"]);
    const again = page.getByRole("button", { name: "Tentar de novo" });
    await again.waitFor();
    await page.getByRole("button", { name: "Exercício seguinte · 2 de 3" }).click();

    // Exercise 2, with the slip it trains: both ways are there, also after a
    // right line is written under the wrong one.
    await answer(page, "Exercício 2 de 3", ["3x - 5 = 10", "3x = 10 - 5"]);
    expect(await marks(page)).toEqual(["Início de um cálculo", "Errado"]);
    await again.waitFor();
    await page.getByRole("button", { name: "Exercício seguinte · 3 de 3" }).waitFor();
    await typeLines(page, ["x = 5/3"]);
    await again.waitFor();
    await page.getByRole("button", { name: "Exercício seguinte · 3 de 3" }).waitFor();
    await expectDrawn(page, "a practice exercise with its slip");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-practice-slip-pt-BR.png") });

    // The why-card of the wrong line goes on with this series, instead of
    // offering the series anew.
    const notebookId = await page.evaluate(() => history.state.route.notebookId);
    await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 1, depth: 2 });
    await page.getByRole("heading", { name: "Porque é que a linha 2 está errada" }).waitFor();
    await page.getByRole("button", { name: "Exercício seguinte · 3 de 3" }).waitFor();
    expect(await page.getByRole("button", { name: /^Praticar isto/ }).count()).toBe(0);

    // Tried again: the same exercise, done right this time.
    await page.getByRole("button", { name: "Tentar de novo" }).click();
    await answer(page, "Exercício 2 de 3", ["3x - 5 = 10", "3x = 15", "x = 5"]);
    expect(await marks(page)).toEqual(["Início de um cálculo", "Certo", "Certo"]);
    await page.getByRole("button", { name: "Exercício seguinte · 3 de 3" }).click();

    // The last exercise ends the set.
    await answer(page, "Exercício 3 de 3", ["x + 8 = 2x + 1", "8 - 1 = 2x - x", "7 = x"]);
    expect(await marks(page)).toEqual(["Início de um cálculo", "Certo", "Certo"]);
    await page.getByText("Foi o último dos 3 exercícios desta série.").waitFor();
    expect(await page.getByRole("button", { name: /^Exercício seguinte/ }).count()).toBe(0);
    await expectDrawn(page, "the end of a practice set");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("says there is no reader before anything is written, and leads with the keyboard; with a reader the photograph leads", async () => {
    const NOTE = "Não há nenhum leitor configurado neste computador: uma fotografia ou uma linha escrita à mão ficam por ler. Escreve com o teclado, que funciona sem ele.";
    for (const reader of [false, true]) {
      const { context, page, errors } = await openCorrector(browser, await startBridge({ reader }), SIZE);
      const notes = page.getByRole("note").filter({ hasText: "Não há nenhum leitor" });
      // Today: its first way of bringing a page.
      await page.getByRole("heading", { name: "Hoje" }).waitFor();
      const today = page.locator(".cx-drop .cx-actions button, .cx-bring .cx-actions button").first();
      await expect.poll(() => today.innerText()).toBe(reader ? "Escolher uma fotografia" : "Teclado");
      expect(await notes.allInnerTexts()).toEqual(reader ? [] : [NOTE]);
      if (!reader) await page.screenshot({ path: path.join(ARTIFACTS, "corrector-no-reader-today-pt-BR.png") });

      // The practice screen's main button.
      await goTo(page, { screen: "practice", slip: "moved-keeps-sign", from: "list", depth: 1 });
      await expect.poll(() => eyebrow(page)).toBe("Exercício 1 de 3");
      const main = page.locator(".cx-practice-ways button").first();
      await expect.poll(() => main.innerText()).toBe(reader ? "Escolher uma fotografia" : "Escrever no teclado");
      expect(await notes.allInnerTexts()).toEqual(reader ? [] : [NOTE]);
      // The card asks for a photograph only where one can be read.
      expect(await page.locator(".cx-practice-card .cx-quiet").first().innerText()).toBe(
        reader
          ? "Escreve a resolução no teu caderno, uma linha por baixo da outra, e fotografa-a. Confiro cada passo, como nas tuas páginas."
          : "Escreve a resolução com o teclado, uma linha por baixo da outra. Confiro cada passo, como nas tuas páginas.",
      );
      if (!reader) {
        await expectDrawn(page, "practice without a reader");
        await page.screenshot({ path: path.join(ARTIFACTS, "corrector-no-reader-practice-pt-BR.png") });
      }

      // Writing by hand says it before the first stroke.
      await goTo(page, { screen: "write", way: "hand", depth: 1 });
      await page.getByRole("heading", { name: "Confiro cada linha quando a acabas" }).waitFor();
      expect(await notes.allInnerTexts()).toEqual(reader ? [] : [NOTE]);
      expect(errors).toEqual([]);
      await context.close();
    }
  });
});
