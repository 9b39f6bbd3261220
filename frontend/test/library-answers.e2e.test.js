// Sheets answered by hand and from a photograph, and the proposition
// comparison, end to end: the built page in Debian's Chromium against the
// real application service (the loopback test bridge), with a fake reader on
// 127.0.0.1 standing in for the page-photo service, which reads both
// photographed pages and handwritten rows. A book's exercise sheet takes a
// handwritten line and the lines of a photographed notebook page, each marked
// by the marker; a lesson's exercise card takes a handwritten line and is
// solved; a second service without the reader says so and the keyboard goes
// on writing. The comparison is reached from the Euclid book's front page, its
// triangle dragged and its corners cut, the proof stepped through and the
// book opened at the proposition. The sheets and the comparison are drawn in
// both languages, light and dark, narrow and wide. Signed in to the same fake
// as the online service that holds the voices, a chapter read aloud stops
// before a worked example's covered solution, each way of answering on its
// card opens the example's sheet, and reading on reads the solution. Screenshots go to
// build/artifacts/.
import { createServer } from "node:http";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector, wordFaults } from "./support/corrector-checks.js";
import { SIGNED_IN_STORAGE, signInOnDevice } from "./support/fake-accounts.js";
import { layoutFaults } from "./support/layout-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;
const FIXTURE = path.join(import.meta.dirname, "fixtures/page.jpg");
const LESSON = "algebra/na-pratica/08-desfazer-uma-subtracao";

let outDir;
let dirs = [];
let withReader;
let withoutReader;
let voiced;
let browser;
let reader;

// About 1.2 seconds of silence: 46 frames of MPEG-1 Layer III, 128 kbit/s,
// 44.1 kHz, mono, whose side information is all zero.
const SILENCE = Buffer.concat(Array.from({ length: 46 }, () => Buffer.concat([Buffer.from([0xff, 0xfb, 0x90, 0xc4]), Buffer.alloc(413)])));

// The fake reader: handwritten rows (".../strokes") are answered in order
// from `rows`, photographed pages (".../text") with `page`'s lines, each
// with its outline on the 600 by 800 picture. As the online service it also
// hands out voice clips (each asked for is kept in `voices`).
function startReader() {
  const state = { rows: [], page: [], seen: [], voices: [] };
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (piece) => (body += piece));
    request.on("end", () => {
      if (request.method === "GET" && request.url.startsWith("/media/voice/")) {
        state.voices.push(request.url);
        response.writeHead(200, { "content-type": "audio/mpeg" });
        response.end(SILENCE);
        return;
      }
      if (request.url.startsWith("/v1/")) {
        response.writeHead(request.url === "/v1/visit" ? 204 : 404, { "content-type": "application/json" });
        response.end(request.url === "/v1/visit" ? undefined : "{}");
        return;
      }
      state.seen.push(request.url);
      response.writeHead(200, { "content-type": "application/json" });
      if (request.url.endsWith("/strokes")) {
        const latex = state.rows.shift();
        response.end(JSON.stringify(latex ? { latex_styled: latex, confidence: 0.99 } : { error: "no content", error_info: { id: "strokes_no_content" } }));
        return;
      }
      response.end(
        JSON.stringify({
          text: state.page.join("\n"),
          line_data: state.page.map((text, index) => {
            const y = 80 + index * 80;
            return { type: "math", text, cnt: [[80, y], [420, y], [420, y + 40], [80, y + 40]], confidence: 0.98, included: true };
          }),
          confidence: 0.97,
          request_id: "fake-1",
        }),
      );
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, state, port: server.address().port })));
}

// The checks of a screenshot for one part of a screen (a sheet, a card):
// words in it, inside the window, no word the tables lack, and no layout
// fault of its own (the text around it is the reader's and the lesson's).
async function expectPartDrawn(page, part, where) {
  const text = (await part.innerText()).replace(/\s+/g, " ");
  expect(text.length, `${where} is blank`).toBeGreaterThan(20);
  const box = await part.boundingBox();
  expect(box.x + box.width, `${where} reaches past the window`).toBeLessThanOrEqual((await page.evaluate(() => innerWidth)) + 1);
  const own = (await page.evaluate(layoutFaults)).filter((fault) => {
    const named = fault.match(/“([^”]*)”/);
    return named && text.includes(named[1].replace(/\s+/g, " ").trim().slice(0, 30));
  });
  expect.soft(own, `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page), `words at ${where}`).toEqual([]);
}

// A learner signed in on this device, so that the online service's voices
// can be asked for.

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("lumaro-livros") ?? "{}"));

async function drawStroke(page, within, from = 20) {
  const box = await within.getByTestId("hand-strip").boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + from, y);
  await page.mouse.down();
  for (let step = 1; step <= 8; step += 1) await page.mouse.move(box.x + from + step * 6, y + (step % 2 ? -10 : 10));
  await page.mouse.up();
}

async function openSheet(page) {
  await goTo(page, { screen: "leitor", livro: "b23", capitulo: "01", depth: 1 });
  await page.locator('[data-block="i.5.3"]').getByRole("button", { name: /^(Resolver|Solve)$/ }).click();
  const sheet = page.locator(".lv-sheet");
  await sheet.waitFor();
  return sheet;
}

describe.skipIf(!present)("sheets answered by hand and from a photograph, and the comparison, against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    reader = await startReader();
    const start = async (args, options, prepare = async () => {}) => {
      const data = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
      dirs.push(data);
      await prepare(data);
      return startBridge(["--data", data, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector", ...args], options);
    };
    const env = { ...process.env, MATHPIX_APP_ID_LUMARO: "fake-reader-id", MATHPIX_APP_KEY_LUMARO: "fake-reader-key" };
    withReader = await start(["--page-reader", `http://127.0.0.1:${reader.port}/v3/text`], { env });
    const bare = { ...process.env };
    delete bare.MATHPIX_APP_ID_LUMARO;
    delete bare.MATHPIX_APP_KEY_LUMARO;
    withoutReader = await start([], { env: bare });
    // Signed in, the account's notebooks kept on this device: the fake speaks
    // only for the voices.
    voiced = await start(["--notebooks", "here"], { env: { ...bare, LUMARO_SERVICE_URL: `http://127.0.0.1:${reader.port}` } }, signInOnDevice);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    // Starting two services and the browser can take minutes on a machine
    // shared with other builds.
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await withReader?.stop();
    await withoutReader?.stop();
    await voiced?.stop();
    reader?.server.close();
    for (const dir of dirs) await rm(dir, { recursive: true, force: true });
  });

  it("marks a book sheet's handwritten line and the lines of a photographed notebook page, and leaves no page behind", async () => {
    const { context, page, errors } = await openCorrector(browser, withReader.address, { width: 1280, height: 900 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    const sheet = await openSheet(page);
    await sheet.getByRole("button", { name: "À mão", exact: true }).click();
    await sheet.getByText("Linha 2 · a escrever").waitFor();

    // A handwritten line, read with the line above it and marked.
    reader.state.rows.push("2x=14-6");
    await drawStroke(page, sheet);
    await expect.poll(() => sheet.locator(".lv-sheet-line").count(), { timeout: limit(15_000) }).toBe(2);
    await expect.poll(() => sheet.locator(".lv-sheet-line").nth(1).locator(".lv-sign").count(), { timeout: limit(15_000) }).toBe(1);
    expect(await sheet.locator(".lv-sheet-line").nth(1).innerText()).toContain("Certo.");
    await sheet.getByText("Linha 3 · a escrever").waitFor();
    await expectPartDrawn(page, sheet, "a book sheet by hand");
    await page.screenshot({ path: path.join(ARTIFACTS, "library-sheet-hand-pt-light-wide.png") });

    // A photographed notebook page: the given line and the line already on
    // the sheet are left out, the other two are added and marked.
    reader.state.page = ["2x + 6 = 14", "2x = 14 - 6", "2x = 8", "x = 4"];
    await sheet.getByRole("button", { name: "Fotografar", exact: true }).click();
    await sheet.getByText("Fotografa as linhas que escreveste no caderno.").waitFor();
    await page.setInputFiles("input[data-photo='sheet']", FIXTURE);
    await sheet.getByText("Li 2 linhas da fotografia e pu-las na folha.").waitFor({ timeout: limit(30_000) });
    await expect.poll(() => sheet.locator(".lv-sign").count(), { timeout: limit(15_000) }).toBe(3);
    expect(await sheet.locator(".lv-sign").allInnerTexts()).toEqual(["✓ Certo.", "✓ Certo.", "✓ Certo."]);
    await sheet.getByText("Chegaste a").waitFor();
    const state = await stored(page);
    expect(state.b23.folhas["i.5.3"]).toEqual(["2x + 6 = 14", "2x=14-6", "2x=8", "x=4"]);
    expect(state.b23.feitos["i.5.3"]).toBe("certo");
    await expectPartDrawn(page, sheet, "a book sheet from a photograph");
    await page.screenshot({ path: path.join(ARTIFACTS, "library-sheet-photo-pt-light-wide.png") });
    // The page made to read the photograph is gone again.
    expect(await bridgeSetup.invoke(withReader.address, "list_page_markings", {}).then((listed) => (Array.isArray(listed) ? listed : listed?.pages ?? listed?.markings ?? []).length)).toBe(0);
    expect(reader.state.seen.filter((url) => url.endsWith("/text"))).toHaveLength(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("solves a lesson's exercise card with a handwritten line", async () => {
    const { context, page, errors } = await openCorrector(browser, withReader.address, { width: 390, height: 844 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "licao", licao: LESSON, depth: 1 });
    const exercise = page.getByRole("article", { name: "Exercício 1" });
    await exercise.getByRole("button", { name: "À mão", exact: true }).click();
    reader.state.rows.push("x=9+5");
    await drawStroke(page, exercise);
    await exercise.locator(".cx-state-certa").waitFor({ timeout: limit(15_000) });
    reader.state.rows.push("x=14");
    await drawStroke(page, exercise, 60);
    await exercise.getByText("Resolvido.").waitFor({ timeout: limit(15_000) });
    await expectPartDrawn(page, exercise, "a lesson card by hand");
    await page.screenshot({ path: path.join(ARTIFACTS, "lesson-card-hand-pt-light-narrow.png") });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("says so without the readers and goes on with the keyboard", async () => {
    const { context, page, errors } = await openCorrector(browser, withoutReader.address, { width: 390, height: 844 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    const sheet = await openSheet(page);
    await sheet.getByRole("button", { name: "À mão", exact: true }).click();
    await drawStroke(page, sheet);
    await sheet.getByRole("alert").getByText("Não há nenhum leitor configurado neste computador. O teclado funciona sem ele.").waitFor({ timeout: limit(15_000) });
    // Back on the keyboard, which writes and marks as ever.
    await sheet.getByRole("textbox").fill("2x = 14 - 6");
    await sheet.getByRole("textbox").press("Enter");
    await expect.poll(() => sheet.locator(".lv-sheet-line").nth(1).locator(".lv-sign").count(), { timeout: limit(15_000) }).toBe(1);

    await sheet.getByRole("button", { name: "Fotografar", exact: true }).click();
    await page.setInputFiles("input[data-photo='sheet']", FIXTURE);
    await sheet.getByRole("alert").getByText("Para ler fotografias falta ligar o leitor neste computador. O teclado funciona sem ele.").waitFor({ timeout: limit(30_000) });
    await sheet.getByRole("textbox").waitFor();
    expect(await sheet.locator(".lv-sheet-line").count()).toBe(2);
    await expectPartDrawn(page, sheet, "a book sheet without the readers");
    await page.screenshot({ path: path.join(ARTIFACTS, "library-sheet-no-reader-pt-light-narrow.png") });
    const listed = await bridgeSetup.invoke(withoutReader.address, "list_page_markings", {});
    expect((Array.isArray(listed) ? listed : listed?.pages ?? listed?.markings ?? []).length).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("stops reading aloud before a covered worked example, opens the example's sheet in each way of answering, and reads the solution on", async () => {
    const { context, page, errors } = await openCorrector(browser, voiced.address, { width: 1280, height: 900, storage: SIGNED_IN_STORAGE });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    reader.state.voices.length = 0;
    await goTo(page, { screen: "leitor", livro: "b23", capitulo: "01", bloco: "i.3.2", ouvir: true, depth: 1 });
    const player = page.getByRole("region", { name: "A ouvir" });
    const stopped = player.locator(".lv-stopped");
    await stopped.getByText("A voz parou aqui").waitFor({ timeout: limit(20_000) });
    await stopped.getByText("Antes de ouvires a solução, tenta tu.").waitFor();
    // Only the problem was read: its covered solution is neither read nor shown.
    expect(reader.state.voices).toEqual(["/media/voice/eve/b23/i.3.2.mp3?v=a41c7e0925d3b86f"]);
    expect(await page.locator('[data-block="i.3.4"]').count()).toBe(0);
    await expectDrawn(page, "the voice stopped before a solution");
    await page.screenshot({ path: path.join(ARTIFACTS, "library-voice-stopped-pt-light-wide.png") });

    // Each way opens the example's sheet, on its given line, in that way.
    const sheet = page.locator(".lv-sheet");
    for (const [label, way, shown] of [
      ["Escrever à mão", "À mão", () => sheet.getByTestId("hand-strip")],
      ["Fotografar o caderno", "Fotografar", () => sheet.getByText("Fotografa as linhas que escreveste no caderno.")],
      ["Usar o teclado", "Teclado", () => sheet.getByRole("textbox")],
    ]) {
      await stopped.getByRole("button", { name: label }).click();
      await shown().waitFor();
      expect(await sheet.getByRole("button", { name: way, exact: true }).getAttribute("aria-pressed")).toBe("true");
      expect(await sheet.locator(".lv-sheet-line").first().innerText()).toContain("5x−3=2x+9");
    }
    // Asked for again after a switch on the sheet, a way opens once more.
    await sheet.getByRole("button", { name: "À mão", exact: true }).click();
    await sheet.getByTestId("hand-strip").waitFor();
    await stopped.getByRole("button", { name: "Usar o teclado" }).click();
    await sheet.getByRole("textbox").waitFor();
    await sheet.getByRole("textbox").fill("3x = 12");
    await sheet.getByRole("textbox").press("Enter");
    await expect.poll(() => sheet.locator(".lv-sheet-line").nth(1).locator(".lv-sign").count(), { timeout: limit(15_000) }).toBe(1);
    expect((await stored(page)).b23.folhas["exemplo:i.3.2"]).toEqual(["5x - 3 = 2x + 9", "3x = 12"]);

    // Reading on opens the solution and reads it, then the rest of the chapter.
    await stopped.getByRole("button", { name: "Continuar a ouvir" }).click();
    await expect.poll(() => reader.state.voices.length, { timeout: limit(20_000) }).toBe(3);
    expect(reader.state.voices.slice(1)).toEqual(["/media/voice/eve/b23/i.3.3.mp3?v=6e09d2b4f17ac358", "/media/voice/eve/b23/i.4.6.mp3?v=c3b85a1e40f926d7"]);
    expect((await stored(page)).b23.descobertos).toEqual(["i.3.2"]);
    await page.locator('[data-block="i.3.4"]').waitFor();
    expect(await stopped.count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("draws the voice stopped before a solution in both languages, light and dark, narrow and wide", async () => {
    for (const locale of ["pt-BR", "en"]) {
      const english = locale === "en";
      for (const scheme of ["light", "dark"]) {
        for (const [width, height, form] of [[390, 844, "narrow"], [1280, 860, "wide"]]) {
          const { context, page, errors } = await openCorrector(browser, voiced.address, { locale, scheme, width, height, storage: SIGNED_IN_STORAGE });
          await page.getByRole("heading", { name: english ? "Today" : "Hoje" }).waitFor();
          await goTo(page, { screen: "leitor", livro: "b23", capitulo: "01", bloco: "i.3.2", ouvir: true, depth: 1 });
          const stopped = page.locator(".lv-stopped");
          await stopped.getByText(english ? "The voice stopped here" : "A voz parou aqui").waitFor({ timeout: limit(20_000) });
          await stopped.scrollIntoViewIfNeeded();
          await expectDrawn(page, `the voice stopped in ${locale}, ${scheme}, ${form}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `library-voice-stopped-${locale}-${scheme}-${form}.png`) });
          // The way chosen opens the example's sheet in view, beside the card.
          await stopped.getByRole("button", { name: english ? "Write by hand" : "Escrever à mão" }).click();
          const strip = page.locator(".lv-sheet").getByTestId("hand-strip");
          await strip.waitFor();
          // On a phone the player folds to one line to leave the sheet room.
          if (form === "narrow") await page.locator(".lv-player-folded").waitFor();
          await strip.scrollIntoViewIfNeeded();
          const box = await strip.boundingBox();
          expect(box.y + box.height, `the hand strip in ${locale}, ${scheme}, ${form}`).toBeLessThanOrEqual(height);
          await expectDrawn(page, `the example's sheet by hand from the voice in ${locale}, ${scheme}, ${form}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `library-voice-sheet-${locale}-${scheme}-${form}.png`) });
          expect(errors).toEqual([]);
          await context.close();
        }
      }
    }
  }, limit(300_000));

  it("compares the proposition: the triangle dragged and cut, the proof stepped through, the book opened at it", async () => {
    const { context, page, errors } = await openCorrector(browser, withReader.address, { width: 1280, height: 900 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "livro", livro: "b44", depth: 1 });
    await page.getByRole("heading", { name: "Os Elementos" }).waitFor();
    await page.getByRole("button", { name: "Proposição 32, em três livros" }).click();
    await page.getByRole("heading", { name: "A soma dos ângulos de um triângulo" }).waitFor();
    // The book it was opened from comes first; the other two are not in the library.
    expect(await page.locator(".lv-compare-text h2").allInnerTexts()).toEqual(["Thomas L. Heath, 1908", "Robert Simson, 1756", "Oliver Byrne, 1847"]);
    expect(await page.getByText("Este livro ainda não está na tua biblioteca.").count()).toBe(2);
    const sum = page.locator(".lv-angle-sum");
    expect(await sum.innerText()).toBe("A 67° + B 62° + C 51° = 180°");

    // Dragging A changes the angles, never the sum.
    const c = page.getByRole("slider", { name: "Canto A" });
    const box = await c.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 90, box.y + box.height / 2 + 40, { steps: 6 });
    await page.mouse.up();
    const dragged = await sum.innerText();
    expect(dragged).not.toBe("A 67° + B 62° + C 51° = 180°");
    const [a, b, cc] = dragged.match(/\d+/g).map(Number);
    expect(a + b + cc).toBe(180);
    // The keys move a corner too.
    await page.getByRole("slider", { name: "Canto C" }).focus();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => sum.innerText()).not.toBe(dragged);

    await page.getByRole("button", { name: "Cortar os cantos" }).click();
    await page.getByRole("button", { name: "Pôr os cantos no lugar" }).waitFor();
    await bridgeSetup.motionless(page);
    await expectDrawn(page, "the comparison with its corners cut");
    await page.screenshot({ path: path.join(ARTIFACTS, "library-comparison-cut-pt-light-wide.png") });
    await page.getByRole("button", { name: "Pôr os cantos no lugar" }).click();

    // The proof, step by step, and back.
    await page.getByText("Passo 1 de 6").waitFor();
    expect(await page.getByRole("button", { name: "Passo anterior" }).isDisabled()).toBe(true);
    for (let step = 2; step <= 6; step += 1) {
      await page.getByRole("button", { name: "Passo seguinte" }).click();
      await page.getByText(`Passo ${step} de 6`).waitFor();
    }
    expect(await page.getByRole("button", { name: "Passo seguinte" }).isDisabled()).toBe(true);
    expect(await page.locator(".lv-compare-proof").count()).toBe(2);
    await page.getByRole("button", { name: "Passo anterior" }).click();
    await page.getByText("Passo 5 de 6").waitFor();

    // Into the book, at the proposition.
    await page.getByRole("button", { name: "Ler no livro" }).click();
    await page.getByRole("heading", { name: "A soma dos ângulos de um triângulo" }).first().waitFor();
    expect(await page.evaluate(() => history.state.route)).toMatchObject({ screen: "leitor", livro: "b44", capitulo: "03", bloco: "iii.1.2" });
    await page.locator('[data-block="iii.1.2"]').waitFor();

    // The book's ideas: the map opens on the common notions, tied to doing
    // the same to both sides of an equation.
    await goTo(page, { screen: "livro", livro: "b44", depth: 1 });
    await page.getByRole("button", { name: "As ideias deste livro" }).click();
    await page.locator(".cx-map-focus", { hasText: "As noções comuns" }).waitFor();
    expect(await page.evaluate(() => history.state.route)).toMatchObject({ screen: "mapa", ideia: "as-nocoes-comuns" });
    await page.locator(".cx-map-thread").first().waitFor({ state: "attached" });
    await expectDrawn(page, "the map on the common notions");
    expect(errors).toEqual([]);
    await context.close();
  });

  // The text around a sheet and a lesson's linked words: an inline formula
  // broken over two lines ("3x + 4 =" / "19") covers the formula on the next
  // line, a linked phrase wrapped in its own box covers the words on both
  // of its lines.
  it("keeps the book's text beside an open sheet and a lesson's linked words clear of each other, in both languages and widths", async () => {
    for (const locale of ["en", "pt-BR"]) {
      for (const [width, height, form] of [[1280, 860, "wide"], [390, 844, "narrow"]]) {
        const { context, page, errors } = await openCorrector(browser, withoutReader.address, { locale, width, height });
        await page.getByRole("heading", { name: locale === "en" ? "Today" : "Hoje" }).waitFor();
        await openSheet(page);
        // The aside with both formulas in view, beside the sheet.
        await page.locator('[data-block="i.5.7"]').scrollIntoViewIfNeeded();
        expect.soft(await page.evaluate(layoutFaults), `the reader beside the sheet in ${locale}, ${form}`).toEqual([]);
        await goTo(page, { screen: "licao", licao: LESSON, depth: 1 });
        await page.getByRole("link", { name: locale === "en" ? "doing the same to both sides" : "fazer o mesmo aos dois lados" }).waitFor();
        expect.soft(await page.evaluate(layoutFaults), `the lesson's text in ${locale}, ${form}`).toEqual([]);
        expect(errors).toEqual([]);
        await context.close();
      }
    }
  }, limit(300_000));

  it("draws the sheets' modes and the comparison in both languages, light and dark, narrow and wide", async () => {
    for (const locale of ["pt-BR", "en"]) {
      const english = locale === "en";
      for (const scheme of ["light", "dark"]) {
        for (const [width, height, form] of [[390, 844, "narrow"], [1280, 860, "wide"]]) {
          const { context, page, errors } = await openCorrector(browser, withoutReader.address, { locale, scheme, width, height });
          await page.getByRole("heading", { name: english ? "Today" : "Hoje" }).waitFor();
          await goTo(page, { screen: "comparacao", livro: "b44", depth: 1 });
          await page.getByText(english ? "A 67° + B 62° + C 51° = 180°" : "A 67° + B 62° + C 51° = 180°").waitFor();
          await page.getByRole("button", { name: english ? "Next step" : "Passo seguinte" }).click();
          await expectDrawn(page, `the comparison in ${locale}, ${scheme}, ${form}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `library-comparison-${locale}-${scheme}-${form}.png`), fullPage: true });

          const sheet = await openSheet(page);
          await sheet.getByRole("button", { name: english ? "By hand" : "À mão", exact: true }).click();
          await sheet.getByTestId("hand-strip").waitFor();
          await expectPartDrawn(page, sheet, `a book sheet by hand in ${locale}, ${scheme}, ${form}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `library-sheet-modes-${locale}-${scheme}-${form}.png`) });

          await goTo(page, { screen: "licao", licao: LESSON, depth: 1 });
          const exercise = page.getByRole("article", { name: english ? "Exercise 1" : "Exercício 1" });
          await exercise.getByRole("button", { name: english ? "Photograph" : "Fotografar", exact: true }).click();
          await exercise.getByText(english ? "Photograph the lines you wrote in your notebook." : "Fotografa as linhas que escreveste no caderno.", { exact: false }).waitFor();
          await exercise.scrollIntoViewIfNeeded();
          await expectPartDrawn(page, exercise, `a lesson card's photograph in ${locale}, ${scheme}, ${form}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `lesson-card-modes-${locale}-${scheme}-${form}.png`) });
          expect(errors).toEqual([]);
          await context.close();
        }
      }
    }
  }, limit(300_000));
});
