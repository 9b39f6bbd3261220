// The small board of the step screen end to end: the built page in Debian's
// Chromium against the real application service (the loopback test bridge).
// A written page whose second line skips four small steps opens its step
// screen; "Ver" plays the steps on the board to the last moment, the
// learner's own line; the previous and next moments and the moment bar move
// through it; the choice holds for the session; with reduced motion the
// board does not play by itself and shows each moment at rest. The board is
// drawn in Portuguese and English, light and dark, and none may be blank,
// cut off or show a word the tables lack. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";
import { toLatex } from "../src/corrector/notation.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let address;
let browser;

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);
const open = (options) => openCorrector(browser, address, options);

// "2x + 3 = 11" then "x = 4": the service finds four small steps between them.
const LINES = ["2x + 3 = 11", "x = 4"];

async function writtenPage(lines = LINES) {
  const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Passos", notation: "pt" });
  const notebookId = made.notebook.id;
  const opened = await call("open_notebook", { notebookId });
  const marking = await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines } });
  return { notebookId, marking };
}

const visit = async (page, route) => {
  await page.evaluate((place) => history.pushState({ route: { ...place, depth: 1 } }, ""), route);
  await page.reload();
};

const board = (page) => page.locator(".cx-board");
const moment = (page) => board(page).getAttribute("data-moment");
const playing = (page) => board(page).getAttribute("data-playing");
const written = (page, row) => page.locator(`.cx-board-row[data-row="${row}"]`).getAttribute("data-written");

describe.skipIf(!present)("the small board of the step screen against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    address = bridge.address;
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    // Starting the service and the browser can take minutes on a machine
    // shared with other builds.
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("plays the skipped steps on the board to the learner's own line, moment by moment, and keeps the choice for the session", async () => {
    const { notebookId, marking } = await writtenPage();
    expect(marking.exercises[0].lines[1].mark.steps.links.length).toBe(4);
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await visit(page, { screen: "page", notebookId });
    await page.locator(".cx-line").nth(1).getByRole("button", { name: "Ver os passos" }).click();
    await page.getByRole("heading", { name: "Como se chega à linha 2" }).waitFor();
    await page.getByText("Entre a linha 1 e a linha 2 há quatro passos pequenos. Fizeste-os de cabeça.").waitFor();

    // "Ler" is the list, as before.
    const choice = page.getByRole("radiogroup", { name: "Como queres seguir este passo" });
    expect(await choice.getByRole("radio", { name: "Ler" }).getAttribute("aria-checked")).toBe("true");
    expect(await page.locator(".cx-chain-link").count()).toBe(4);
    expect(await board(page).count()).toBe(0);

    // "Ver": the board in place of the list, playing by itself.
    await choice.getByRole("radio", { name: "Ver" }).click();
    await page.getByText("O quadro: a Lumaro escreve o passo").waitFor();
    await board(page).waitFor();
    expect(await page.locator(".cx-chain-link").count()).toBe(0);
    expect(await page.getByRole("group", { name: "Momentos" }).getByRole("button").count()).toBe(5);
    await page.getByRole("button", { name: "Momento 1 de 5" }).waitFor();
    expect(await playing(page)).toBe("true");
    await expect.poll(() => moment(page), { timeout: limit(15_000) }).toBe("2");
    await expect.poll(() => page.locator(".cx-board-caption").innerText()).toContain("Tiro");

    // Played through: the last moment is the learner's own line, written and lit.
    await expect.poll(() => playing(page), { timeout: limit(30_000) }).toBe("false");
    expect(await moment(page)).toBe("5");
    const last = page.locator(".cx-board-row.cx-board-now");
    expect(await last.getAttribute("data-row")).toBe("4");
    expect(await last.getAttribute("data-written")).toBe("true");
    expect(await last.locator(".cx-board-ink annotation").textContent()).toBe(toLatex("x = 4"));
    await expect.poll(() => page.locator(".cx-board-caption").innerText()).toContain("É a tua linha 2.");
    await page.getByText("Momento 5 de 5", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Ver de novo" }).waitFor();
    expect(await page.getByRole("button", { name: "Momento seguinte" }).isDisabled()).toBe(true);
    await expectDrawn(page, "the board played through");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-board-end-pt-BR-light-narrow.png") });

    // The previous moment, at rest: the last line is not written yet.
    await page.getByRole("button", { name: "Momento anterior" }).click();
    await expect.poll(() => moment(page)).toBe("4");
    expect(await written(page, 3)).toBe("true");
    expect(await written(page, 4)).toBe("false");
    await expect.poll(() => page.locator(".cx-board-caption").innerText()).toContain("Divido os dois membros por");
    expect(await playing(page)).toBe("false");
    // And the next one again.
    await page.getByRole("button", { name: "Momento seguinte" }).click();
    await expect.poll(() => moment(page)).toBe("5");
    expect(await written(page, 4)).toBe("true");
    // The moment bar goes straight to a moment.
    await page.getByRole("button", { name: "Momento 2 de 5" }).click();
    await expect.poll(() => moment(page)).toBe("2");
    expect(await written(page, 1)).toBe("true");
    expect(await written(page, 2)).toBe("false");
    // Playing again from there goes on to the end.
    await page.getByRole("button", { name: "Reproduzir" }).click();
    await expect.poll(() => moment(page), { timeout: limit(15_000) }).toBe("3");

    // The choice holds for the session: the step screen opens on the board again.
    expect(await page.evaluate(() => sessionStorage.getItem("lumaro-step-follow"))).toBe("see");
    await page.getByRole("button", { name: "Voltar à página" }).click();
    await page.locator(".cx-page-title").waitFor();
    await page.locator(".cx-line").nth(1).getByRole("button", { name: "Ver os passos" }).click();
    await board(page).waitFor();
    expect(await choice.getByRole("radio", { name: "Ver" }).getAttribute("aria-checked")).toBe("true");
    // And "Ler" brings the list back.
    await choice.getByRole("radio", { name: "Ler" }).click();
    await expect.poll(() => page.locator(".cx-chain-link").count()).toBe(4);
    expect(await board(page).count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("does not play by itself when the learner prefers reduced motion, and shows each moment at rest", async () => {
    const { notebookId } = await writtenPage();
    const { context, page, errors } = await open({ locale: "en" });
    await page.emulateMedia({ reducedMotion: "reduce" });
    await page.evaluate(() => sessionStorage.setItem("lumaro-step-follow", "see"));
    await visit(page, { screen: "step", notebookId, exercise: 0, line: 1 });
    await page.getByRole("heading", { name: "How to get to line 2" }).waitFor();
    await board(page).waitFor();
    expect(await playing(page)).toBe("false");
    expect(await moment(page)).toBe("1");
    expect(await written(page, 0)).toBe("true");
    await page.getByRole("button", { name: "Play" }).waitFor();
    // Still after a while: nothing moves on by itself.
    await page.waitForTimeout(1500);
    expect(await moment(page)).toBe("1");
    expect(await written(page, 1)).toBe("false");
    // The next moment shows at once, wholly written, its changed parts lit.
    // Each read waits for the click's render, so a slow machine reads the new
    // moment; the drawn opacity is polled, since under reduced motion every
    // change still passes through a transition of a hundredth of a
    // millisecond, which the browser ends at its next frame.
    const opacity = (selector) => page.locator(selector).evaluate((node) => getComputedStyle(node).opacity);
    await page.getByRole("button", { name: "Next moment" }).click();
    await expect.poll(() => moment(page)).toBe("2");
    expect(await written(page, 1)).toBe("true");
    await expect.poll(() => opacity('.cx-board-row[data-row="1"]')).toBe("1");
    await page.getByRole("button", { name: "Next moment" }).click();
    await expect.poll(() => moment(page)).toBe("3");
    await expect.poll(() => opacity('.cx-board-row[data-row="2"] .cx-board-parts')).toBe("1");
    await expect.poll(() => page.locator(".cx-board-caption").innerText()).toContain("I do the sums.");
    await page.getByText("Moment 3 of 5", { exact: true }).waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("offers only the list for a chain the board cannot write", async () => {
    // Splitting 5x with the two numbers starts with a search that writes no line.
    const { notebookId, marking } = await writtenPage(["x^2+5x+6", "x^2+2x+3x+6"]);
    expect(marking.exercises[0].lines[1].mark.steps.links[0].line).toBe(null);
    const { context, page, errors } = await open();
    await page.evaluate(() => sessionStorage.setItem("lumaro-step-follow", "see"));
    await visit(page, { screen: "step", notebookId, exercise: 0, line: 1 });
    await page.getByRole("heading", { name: "Como se chega à linha 2" }).waitFor();
    await page.locator(".cx-chain-link").first().waitFor();
    expect(await page.getByRole("radiogroup").count()).toBe(0);
    expect(await board(page).count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  const looks = [];
  for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) looks.push([locale, scheme, "narrow", 390, 844]);
  looks.push(["pt-BR", "light", "wide", 1280, 832]);

  let shown = null;
  it.each(looks)("draws the board in %s, %s, %s", async (locale, scheme, size, width, height) => {
    shown ??= (await writtenPage()).notebookId;
    const { context, page, errors } = await open({ width, height, locale, scheme });
    const pt = locale === "pt-BR";
    await page.locator(".cx-stage").waitFor();
    await visit(page, { screen: "step", notebookId: shown, exercise: 0, line: 1 });
    await page.getByRole("heading", { name: pt ? "Como se chega à linha 2" : "How to get to line 2" }).waitFor();
    await page.getByRole("radio", { name: pt ? "Ver" : "See" }).click();
    await board(page).waitFor();
    // Paused on the third moment at rest, where a line's changed parts are lit.
    await page.getByRole("button", { name: pt ? "Pausar" : "Pause" }).click();
    await page.getByRole("button", { name: pt ? "Momento 3 de 5" : "Moment 3 of 5" }).click();
    await expect.poll(() => moment(page)).toBe("3");
    await page.locator('.cx-board-row[data-row="2"] .cx-board-parts').waitFor();
    await expectDrawn(page, "the board");
    await page.screenshot({ path: path.join(ARTIFACTS, `corrector-board-${locale}-${scheme}-${size}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });
});
