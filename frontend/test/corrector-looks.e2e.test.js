// The corrector's screens that its other browser tests photograph in one look
// only, drawn in all eight: Portuguese and English, light and dark, a phone
// and a small computer. A typed page with a wrong line, the line screen of a line read with doubt and
// the small steps of a line (with its board), the sheet for writing by hand, a theme's
// exercises, what there is to learn, the library's shelves of books, a
// chapter of a book, the comparison of a proposition, the live figures, the
// copied and restore screens, the live room (each side of it on a phone),
// the copy sheet, a photograph's viewer, the balance and the angles scenes, a
// lesson and a help article. One service and one browser for
// the file; each screen passes the corrector's checks (words on it, nothing
// cut off, overlapping or past the window, no missing or internal word),
// every focus ring on it is seen (at least 3:1 against what it touches,
// measured from the window's pixels, and covering no words), and its
// screenshot goes to build/artifacts/. On the comparison and the figures no
// drawn handle's round ring covers a point's name, and none does where each
// handle is dragged to (the middle of its drawing, near each of its sides
// and corners), where no name is cut off by the drawing's box either.
import { createHash } from "node:crypto";
import { mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector, stillFrame } from "./support/corrector-checks.js";
import { ringFaults } from "./support/focus-rings.js";
import { handleWalkFaults } from "./support/handle-walk.js";
import { roundRingFaults } from "./support/layout-faults.js";
import { screenshot } from "./support/screenshots.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;
let notebookId;
let handwrittenId;
let photographedId;

const call = (command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);

const sizes = [
  ["narrow", 390, 844],
  ["wide", 1280, 832],
];
const looks = [];
for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) for (const size of sizes) looks.push([locale, scheme, ...size]);

describe.skipIf(!present)("the corrector's screens in every look", { timeout: limit(240_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    // "2x + 3 = 11", then "x = 4" (four small steps skipped), then a slip.
    const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Passos", notation: "pt" });
    notebookId = made.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 11", "x = 4", "x + 1 = 6"] } });
    // Two handwritten lines, the second read with doubt: its line screen.
    const ink = { width: 120, height: 40, strokes: ["1 1 20 20 40 5"] };
    const written = await call("create_notebook", { commandId: crypto.randomUUID(), title: "À mão", notation: "pt" });
    handwrittenId = written.notebook.id;
    const fresh = await call("open_notebook", { notebookId: handwrittenId });
    const lines = [{ read: "2x+3=7", ink, confidence: 0.97 }, { read: "2x=5", ink, confidence: 0.8 }];
    await call("write_page", { commandId: crypto.randomUUID(), notebookId: handwrittenId, expectedRevision: fresh.notebook.revision, payload: { lines } });
    // ---- more screens (setup): a page kept as a photograph, for its viewer.
    {
      const bytes = await readFile(path.join(import.meta.dirname, "fixtures/page.jpg"));
      const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Fotografia", notation: "pt" });
      photographedId = made.notebook.id;
      const importId = crypto.randomUUID();
      const sha256 = createHash("sha256").update(bytes).digest("hex");
      const begun = await call("begin_page_import", { notebookId: photographedId, importId, name: "pagina.jpg", mime: "image/jpeg", origin: "upload", byteLength: bytes.length, sha256 });
      await call("write_page_import_chunk", { notebookId: photographedId, importId, offset: 0, sha256, bytes: bytes.toString("base64") });
      const now = await call("open_notebook", { notebookId: photographedId });
      await call("finish_page_import", { commandId: crypto.randomUUID(), notebookId: photographedId, expectedRevision: now.notebook.revision, payload: { importId, publicationToken: begun.publicationToken } });
    }
    // ---- end of more screens (setup)
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it.each(sizes)("keeps every point's name clear of the handles' rings and inside its drawing wherever a handle is dragged, %s", async (sizeName, width, height) => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale: "en", scheme: "light" });
    await page.locator(".cx-stage").waitFor();
    await goTo(page, { screen: "comparacao", livro: "b44", depth: 1 });
    await page.getByRole("slider", { name: "Corner A" }).waitFor();
    expect.soft(await handleWalkFaults(page, page.locator(".lv-compare-drawing")), `the comparison's corners (${sizeName})`).toEqual([]);
    // Again with the proof's last step drawn on the triangle: its points D
    // and E named too.
    const next = page.getByRole("button", { name: "Next step" });
    while (await next.isEnabled()) await next.click();
    await page.locator(".lv-compare-drawing text", { hasText: "E" }).waitFor();
    expect.soft(await handleWalkFaults(page, page.locator(".lv-compare-drawing")), `the comparison's corners with the proof drawn (${sizeName})`).toEqual([]);
    await goTo(page, { screen: "figuras", depth: 1 });
    await page.getByRole("slider", { name: /^Drag to change/ }).first().waitFor();
    const figures = page.locator("svg.cx-figure-svg").filter({ has: page.locator("[role=slider][tabindex]") });
    expect(await figures.count()).toBeGreaterThan(0);
    expect.soft(await handleWalkFaults(page, figures), `the live figures' handles (${sizeName})`).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each(looks)("draws the page, the line, the small steps, writing by hand, a theme's exercises, learning, the library, a chapter, the comparison, the figures, copied, restore, the live room, the copy sheet, the photograph, two scenes, a lesson and a help article in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale, scheme });
    const pt = locale === "pt-BR";
    const drawn = async (name, where) => {
      await stillFrame(page);
      await expectDrawn(page, `${where} (${locale}, ${scheme}, ${sizeName})`);
      expect.soft(await ringFaults(page), `focus rings at ${where} (${locale}, ${scheme}, ${sizeName})`).toEqual([]);
      await screenshot(page, path.join(ARTIFACTS, `corrector-${name}-${locale}-${scheme}-${sizeName}.png`));
    };
    await page.locator(".cx-stage").waitFor();
    // A route opened, once its screen stands with words on it.
    const visit = async (route) => {
      await goTo(page, route);
      await page.waitForFunction((name) => history.state?.route?.screen === name && document.querySelector("[data-screen]")?.dataset.screen !== "loading" && (document.querySelector(".cx-stage")?.innerText ?? "").trim().length > 40, route.screen);
    };

    await visit({ screen: "page", notebookId, depth: 1 });
    await page.getByText(pt ? "O erro está na linha 3." : "The mistake is on line 3.").first().waitFor();
    await drawn("typed-page", "the typed page");

    await visit({ screen: "line", notebookId: handwrittenId, exercise: 0, line: 1, depth: 2 });
    await page.getByRole("heading", { name: pt ? "Não tenho a certeza do que li." : "I'm not sure what I read." }).waitFor();
    await drawn("line", "the line screen");

    await visit({ screen: "step", notebookId, exercise: 0, line: 1, depth: 2 });
    await page.getByRole("heading", { name: pt ? "Como se chega à linha 2" : "How to get to line 2" }).waitFor();
    await drawn("steps-of-a-line", "the small steps");
    await page.getByRole("radio", { name: pt ? "Ver" : "See" }).click();
    await page.locator(".cx-board").waitFor();
    await page.getByRole("button", { name: pt ? "Pausar" : "Pause" }).click();
    await drawn("board", "the board");

    await visit({ screen: "write", way: "hand", depth: 1 });
    await page.getByRole("heading", { name: pt ? "Confiro cada linha quando a acabas" : "I check each line when you finish it" }).waitFor();
    await drawn("writing-by-hand", "writing by hand");

    await visit({ screen: "exercise", theme: "fracoes", depth: 1 });
    await drawn("exercise", "a theme's exercises");

    // What there is to learn; on a wide window, beside it, the rules, each
    // opening with a button.
    await visit({ screen: "learn", depth: 1 });
    if (sizeName === "wide") await page.locator(".cx-rule-head").first().waitFor();
    await drawn("learn", "what there is to learn");

    // The shelves come once the library's catalogue is read: the last book.
    await visit({ screen: "biblioteca", depth: 1 });
    await page.getByRole("button", { name: pt ? /^Os Elementos/ : /^The Elements/ }).waitFor();
    await drawn("library", "the library's shelves");

    // A chapter of a book, with a word of its text that opens its entry.
    await visit({ screen: "leitor", livro: "b24", capitulo: "01", depth: 1 });
    await page.getByRole("button", { name: pt ? "equação" : "equation", exact: true }).first().waitFor();
    await drawn("reader", "a chapter of a book");

    // The comparison of a proposition, its triangle's corners dragged by
    // the keyboard too; the library's live figures, with the handles that
    // drag their points.
    await visit({ screen: "comparacao", livro: "b44", depth: 1 });
    await page.getByRole("slider", { name: pt ? "Canto A" : "Corner A" }).waitFor();
    await drawn("comparison", "the comparison");
    // ---- round rings: a corner's ring, once focused, covers no corner's name.
    expect.soft(await page.evaluate(roundRingFaults), `round rings at the comparison (${locale}, ${scheme}, ${sizeName})`).toEqual([]);
    // ---- end of round rings

    await visit({ screen: "figuras", depth: 1 });
    await page.getByRole("slider", { name: pt ? /^Arrasta para mudar/ : /^Drag to change/ }).first().waitFor();
    await drawn("figures", "the live figures");
    // ---- round rings: a handle's ring, once focused, covers no point's name.
    expect.soft(await page.evaluate(roundRingFaults), `round rings at the live figures (${locale}, ${scheme}, ${sizeName})`).toEqual([]);
    // ---- end of round rings

    for (const screen of ["copied", "restore"]) {
      await visit({ screen, depth: 1 });
      await drawn(screen, `the ${screen} screen`);
    }

    // ---- more screens: the live room (no online service here: it says so
    // and its desk works), the copy sheet opened from Me, the photograph's
    // viewer, the scenes other than the bet, a lesson and a help article.
    await visit({ screen: "live", depth: 1 });
    // A phone shows one side of the room at a time: the learner's first,
    // then Lumaro's, with the note.
    const note = page.getByText(pt ? /^A Lumaro Live precisa/ : /^Lumaro Live needs/);
    await note.waitFor({ state: "attached" });
    await drawn("live", "the live room");
    if (sizeName === "narrow") {
      await page.getByRole("button", { name: pt ? "Só o lado da Lumaro" : "Only Lumaro's side" }).click();
      await note.waitFor();
      await drawn("live-hers", "Lumaro's side of the live room");
    }

    await visit({ screen: "me", copy: true, depth: 1 });
    await page.getByRole("dialog").getByRole("button", { name: pt ? "Fazer a cópia" : "Make the copy" }).waitFor();
    await drawn("me-copy-sheet", "the copy sheet");
    await page.keyboard.press("Escape");

    await visit({ screen: "photo", notebookId: photographedId, depth: 1 });
    await page.locator(".cx-viewer-picture img").waitFor();
    await expect.poll(() => page.locator(".cx-viewer-picture img").evaluate((img) => img.complete && img.naturalWidth)).toBeGreaterThan(0);
    await drawn("photo-viewer", "the photograph's viewer");

    for (const scene of ["balanca", "angulos"]) {
      await visit({ screen: "scene", scene, depth: 1 });
      const board = page.locator(`.cx-scene[data-scene="${scene}"]`);
      await board.locator("svg g").first().waitFor();
      // Held still, so that the rings are measured on a picture that stays:
      // the board plays as it opens, and is paused until it says so.
      const play = board.locator(".cx-board-play");
      const playing = (label) => /^(Pausar|Pause|Parar|Stop)$/.test(label ?? "");
      await expect
        .poll(async () => {
          const label = await play.getAttribute("aria-label");
          if (playing(label)) await play.click();
          return playing(label) ? "playing" : "held";
        })
        .toBe("held");
      await drawn(`scene-${scene}`, `the scene ${scene}`);
      if (scene === "balanca") {
        // The bet, where the weights of the left pan are taken off on the
        // picture itself (and put back): each one the keyboard reaches has
        // its ring, one weight taken off first.
        await board.getByRole("button", { name: pt ? "Momento 2 de 5" : "Moment 2 of 5" }).click();
        const take = board.locator('[data-act="take"]');
        await expect.poll(() => take.count()).toBe(2);
        await take.first().press("Enter");
        await expect.poll(() => board.locator('[data-act="back"]').count()).toBe(1);
        await drawn("scene-balanca-bet", "the balance's bet");
      }
    }

    await visit({ screen: "licao", licao: "algebra/na-pratica/01-os-numeros-relativos", depth: 1 });
    await page.getByRole("heading", { name: pt ? "Os números relativos" : "Negative numbers", level: 1 }).waitFor();
    await page.locator(".cx-lesson-card .katex").first().waitFor();
    await drawn("lesson", "a lesson");

    await visit({ screen: "help", article: "uma-linha-mal-lida", depth: 1 });
    await page.getByRole("heading", { name: pt ? "A Lumaro leu mal uma linha" : "Lumaro read a line wrong", level: 1 }).waitFor();
    await expect.poll(() => page.locator(".cx-help-picture img").first().evaluate((img) => img.complete && img.naturalWidth)).toBeGreaterThan(0);
    await drawn("help-article", "a help article");
    // ---- end of more screens
    expect(errors).toEqual([]);
    await context.close();
  });
});
