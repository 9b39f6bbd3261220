// The writing screen's ways out, against the real service: a wrong line opens
// its explanation from its mark, as the marked page does, and the "More
// options" menu closes with Escape, a press outside it and a change of
// route; the last exercise of a practice set ends the set. In Portuguese and English, light and dark, at the size of a small
// computer and of a narrow window, with the corrector's layout and word checks.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { limit } from "./support/time.js";
import { expectDrawn, goTo, openCorrector, typeLines } from "./support/corrector-checks.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;
let notebookId;

const call = (command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);

const looks = [
  ["pt-BR", "light", "wide", 1280, 832],
  ["en", "dark", "narrow", 420, 640],
];

describe.skipIf(!present)("the writing screen's ways out", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    // "2x = 14" takes 3 to the other side without changing its sign.
    const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Sinal", notation: "pt" });
    notebookId = made.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 11", "2x = 14"] } });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it.each(looks)("in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale, scheme });
    const pt = locale === "pt-BR";
    const where = (name) => `${name} (${locale}, ${scheme}, ${sizeName})`;
    try {
      await page.locator(".cx-stage").waitFor();
      await goTo(page, { screen: "write", notebookId });
      const mark = page.locator(".cx-sheet .cx-mark-opens");
      await mark.first().waitFor({ timeout: limit(30_000) });
      await expectDrawn(page, where("the writing screen with a wrong line"));
      await page.screenshot({ path: path.join(ARTIFACTS, `corrector-write-wrong-${locale}-${scheme}-${sizeName}.png`) });

      // The menu: Escape, a press outside and a change of route close it.
      const menuButton = page.getByRole("button", { name: pt ? "Mais opções" : "More options" });
      const menu = page.getByRole("menu");
      await menuButton.click();
      await menu.waitFor();
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached" });
      await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-haspopup"))).toBe("menu");
      await menuButton.click();
      await menu.waitFor();
      // A press on the screen's blank corner, away from the menu.
      await page.locator(".cx-stage").click({ position: { x: 2, y: 2 }, force: true });
      await menu.waitFor({ state: "detached" });

      // The wrong line's mark opens its explanation.
      await mark.first().click();
      await page.getByRole("heading", { name: pt ? "Porque é que a linha 2 está errada" : "Why line 2 is wrong" }).waitFor({ timeout: limit(30_000) });
      await expectDrawn(page, where("the explanation opened from the writing screen"));
      await page.goBack();
      await mark.first().waitFor({ timeout: limit(30_000) });
      await menuButton.click();
      await menu.waitFor();
      await page.evaluate(() => history.back());
      await menu.waitFor({ state: "detached" });

      // The last exercise of a practice set, done right, ends the set: it
      // says so and offers Today instead of the first exercise again.
      await goTo(page, { screen: "write", practice: { slip: "minus-square", exercise: "P01d" } });
      await page.getByRole("heading", { name: pt ? "Confiro enquanto escreves" : "I check as you write" }).waitFor({ timeout: limit(30_000) });
      await typeLines(page, ["-2^2 + 3·(-1)", "-4 - 3", "-7"]);
      await page.getByText(pt ? "Foi o último dos 4 exercícios desta série." : "That was the last of the 4 exercises of this set.").waitFor({ timeout: limit(30_000) });
      expect(await page.getByRole("button", { name: pt ? "Exercício seguinte · 1 de 4" : "Next exercise · 1 of 4" }).count()).toBe(0);
      await expectDrawn(page, where("a practice set done"));
      await page.screenshot({ path: path.join(ARTIFACTS, `corrector-practice-set-done-${locale}-${scheme}-${sizeName}.png`) });
      await page.getByRole("button", { name: pt ? "Voltar a Hoje" : "Back to Today" }).click();
      await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
      expect(errors).toEqual([]);
    } finally {
      await context.close();
    }
  });
});
