// Book lessons, ideas, the map and the help end to end: the built page in
// Debian's Chromium against the real application service (the loopback test
// bridge), signed in to a small fake online service on 127.0.0.1 that takes
// messages to the team with its limits (2000 letters, three a day). A
// learner follows a lesson path with a bet and judged lines, opens entries
// and an idea from a lesson, finds the idea on the map and joins two ideas,
// sees an entry's own picture, with no credit line, and follows its book place into
// the reader, hears a chapter read aloud kept in view and set aside while an
// entry is read, searches the help, opens a screen's help, and writes to the team until the
// fourth message of the day is refused. Without an online service the
// contact screen says so. Every worked line of the content is marked by the
// service. The screens are drawn in light and dark, Portuguese and English,
// narrow and wide, and none may be blank, cut off or show a word the tables
// lack. Screenshots go to build/artifacts/.
import { createServer } from "node:http";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector } from "./support/corrector-checks.js";
import { SIGNED_IN_STORAGE, signInOnDevice } from "./support/fake-accounts.js";
import { limit } from "./support/time.js";
import { CONTENT, cardsOf, findLesson, lessonKeys } from "../src/corrector/lessons/content.js";
import { sheetOf } from "../src/corrector/lessons/judge.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let plainDir;
let bridge;
let plain;
let address;
let browser;
let online;

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);
const LESSON_1 = "algebra/na-pratica/01-os-numeros-relativos";
const LESSON_8 = "algebra/na-pratica/08-desfazer-uma-subtracao";

// About 1.2 seconds of silence: 46 frames of MPEG-1 Layer III, 128 kbit/s,
// 44.1 kHz, mono, whose side information is all zero.
const silence = (frames) => Buffer.concat(Array.from({ length: frames }, () => Buffer.concat([Buffer.from([0xff, 0xfb, 0x90, 0xc4]), Buffer.alloc(413)])));
const SILENCE = silence(46);
// A book chapter's clips run about eight seconds, long enough to hear its
// sentences change and to set its reading aside halfway.
const LONG_SILENCE = silence(306);

// The online service's help endpoint: a message of at most 2000 characters,
// three a day per account; and the voice clips of the lessons.
function startOnline() {
  const messages = [];
  const clips = [];
  const server = createServer((request, response) => {
    const pieces = [];
    request.on("data", (piece) => pieces.push(piece));
    request.on("end", () => {
      const reply = (status, value) => {
        response.writeHead(status, { "content-type": "application/json" });
        response.end(JSON.stringify(value));
      };
      if (request.method === "POST" && request.url === "/v1/help") {
        const sent = JSON.parse(Buffer.concat(pieces).toString("utf8"));
        if (!String(sent.text ?? "").trim()) return reply(400, { error: "help_empty" });
        if (Array.from(String(sent.text)).length > 2000) return reply(400, { error: "help_long" });
        const today = messages.filter((message) => message.session === request.headers.authorization);
        if (today.length >= 3) return reply(429, { error: "help_limit" });
        messages.push({ ...sent, session: request.headers.authorization });
        return reply(200, {});
      }
      if (request.method === "POST" && request.url === "/v1/visit") return reply(204, {});
      if (request.method === "GET" && request.url.startsWith("/media/voice/")) {
        clips.push(request.url);
        response.writeHead(200, { "content-type": "audio/mpeg" });
        return response.end(request.url.includes("/b24/") ? LONG_SILENCE : SILENCE);
      }
      reply(404, {});
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, messages, clips, port: server.address().port })));
}


const open = (options = {}) => openCorrector(browser, address, { storage: SIGNED_IN_STORAGE, ...options });

// The slowest speed the browser plays at: a sentence of a chapter's clip then
// lasts about forty seconds.
const SLOW = 0.0625;

// A clip's sentences follow its audio's own clock, which a loaded machine
// cannot be trusted to keep pace with: every clip the page plays from now on
// plays at the slowest speed, and the test moves the last one started on by
// hand.
async function slowVoices(page) {
  await page.evaluate((rate) => {
    if (globalThis.__voices) return;
    const play = HTMLMediaElement.prototype.play;
    globalThis.__voices = { last: null };
    HTMLMediaElement.prototype.play = function () {
      this.playbackRate = rate;
      globalThis.__voices.last = this;
      return play.call(this);
    };
  }, SLOW);
}

// Moves the last clip started on a little at a time until `reached` holds,
// so that no sentence is skipped.
async function moveVoiceUntil(page, reached) {
  await expect
    .poll(async () => {
      if (await reached()) return true;
      await page.evaluate(() => {
        const clip = globalThis.__voices?.last;
        if (clip) clip.currentTime += 0.2;
      });
      return false;
    })
    .toBe(true);
}

// Whether something matching `locator` is on the page, for moveVoiceUntil.
const lit = (locator) => async () => (await locator.count()) > 0;

describe.skipIf(!present)("lessons, ideas, the map and the help against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    plainDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    online = await startOnline();
    await signInOnDevice(dataDir);
    const env = {
      ...process.env,
      LUMARO_SERVICE_URL: `http://127.0.0.1:${online.port}`,
      LUMARO_SUPPORT_ADDRESS: "ajuda@lumaro.example",
      LUMARO_CONTACT_PAGE: "https://lumaro.example/contactos",
    };
    // The signed-in account keeps its notebooks on this device: the fake
    // online service speaks the account's requests, not the online notebook's.
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector", "--notebooks", "here"], { env });
    address = bridge.address;
    const { LUMARO_SERVICE_URL: _unused, ...noService } = process.env;
    plain = await startBridge(["--data", plainDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"], { env: noService });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    await plain?.stop();
    online?.server.close();
    for (const dir of [dataDir, plainDir]) if (dir) await rm(dir, { recursive: true, force: true });
  });

  it("follows a lesson path: a bet, a wrong and a right answer, a judged sheet, a variant, kept after a reload, and the next lesson", async () => {
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "licao", licao: LESSON_1, depth: 1 });
    await page.getByRole("heading", { name: "Os números relativos", level: 1 }).waitFor();
    await page.getByText("Álgebra · Lição 1").waitFor();

    // The answer box comes only after the bet.
    const problem = page.getByRole("article", { name: "Problema 1" });
    expect(await problem.getByLabel("A tua resposta").count()).toBe(0);
    await problem.getByLabel("O teu palpite").fill("-10");
    await problem.getByRole("button", { name: "Apostar" }).click();
    await problem.getByText("Apostaste -10.").waitFor();
    await problem.getByLabel("A tua resposta").fill("-2");
    await problem.getByRole("button", { name: "Conferir" }).click();
    await problem.getByText("Ainda não. Tenta outra vez, ou vê a resolução.").waitFor();
    await problem.getByLabel("A tua resposta").fill("-14");
    await problem.getByRole("button", { name: "Conferir" }).click();
    await problem.getByText("Certo: -14. A tua aposta foi -10.").waitFor();

    // A variant of the same card: another statement, and the way back.
    const statement = await problem.locator("p").first().innerText();
    await problem.getByRole("button", { name: "Outro parecido" }).click();
    await problem.getByRole("button", { name: "‹ O problema 1" }).waitFor();
    expect(await problem.locator("p").first().innerText()).not.toBe(statement);
    await problem.getByRole("button", { name: "‹ O problema 1" }).click();
    await expect.poll(() => problem.locator("p").first().innerText()).toBe(statement);

    // The exercise's sheet: a wrong line, written again, then right to the answer.
    const exercise = page.getByRole("article", { name: "Exercício 1" });
    await exercise.locator(".cx-lesson-line-text", { hasText: "-9 + (-4)" }).waitFor();
    const line = exercise.getByRole("textbox");
    await line.fill("-9 + 4");
    await line.press("Enter");
    await exercise.getByText(/Esta linha não está certa\. Esta linha vale -5; a de cima vale -13\./).waitFor();
    await exercise.getByRole("button", { name: "Escrever a linha 2 de novo" }).click();
    await line.fill("-9 - 4");
    await line.press("Enter");
    await exercise.getByText("Está certa.").waitFor();
    await line.fill("= -13");
    await line.press("Enter");
    await exercise.getByText("Resolvido.").waitFor();
    await exercise.getByText(/No teu registo: 2 linhas, 1 deslize/).waitFor();

    // What the learner did is kept on the device.
    await page.reload();
    await page.getByRole("article", { name: "Exercício 1" }).getByText("Resolvido.").waitFor();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("lumaro-progresso")));
    expect(stored[LESSON_1].problemas["1"]).toMatchObject({ estado: "resolvido", aposta: "-10", deslizes: ["-2"] });
    expect(stored[LESSON_1].exercicios["1"]).toMatchObject({ estado: "resolvido", deslizes: ["-9 + 4"] });

    await page.getByRole("button", { name: "Lição seguinte: A multiplicação primeiro" }).click();
    await page.getByRole("heading", { name: "A multiplicação primeiro", level: 1 }).waitFor();
    await page.getByText("Álgebra · Lição 2").waitFor();

    // A card to build: a try that breaks the condition is a slip; one that keeps it solves it.
    await page.getByRole("button", { name: "Lição seguinte: Frações e decimais" }).click();
    const build = page.getByRole("article", { name: "Problema 2" });
    await build.getByText("Escreve um número em cada letra.").waitFor();
    await build.getByLabel("a =").fill("2");
    await build.getByLabel("b =").fill("3");
    await build.getByRole("button", { name: "Conferir" }).click();
    await build.getByText("Com estes números, a condição não se cumpre. Tenta outros.").waitFor();
    await build.getByLabel("b =").fill("4");
    await build.getByRole("button", { name: "Conferir" }).click();
    await build.getByText("Certo: com estes números, a condição cumpre-se.").waitFor();
    const built = await page.evaluate(() => JSON.parse(localStorage.getItem("lumaro-progresso")));
    expect(built["algebra/na-pratica/03-fracoes-e-decimais"].problemas["2"]).toMatchObject({ estado: "resolvido", deslizes: ["a = 2, b = 3"] });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("judges an equation's lines through the service, opens entries and an idea from the lesson, and finds the idea on the map", async () => {
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "licao", licao: LESSON_8, depth: 1 });
    const exercise = page.getByRole("article", { name: "Exercício 1" });
    const line = exercise.getByRole("textbox");
    await line.fill("x = 9 - 5");
    await line.press("Enter");
    await exercise.locator(".cx-state-errada").waitFor();
    await exercise.getByRole("button", { name: "Escrever a linha 2 de novo" }).click();
    await line.fill("x = 9 + 5");
    await line.press("Enter");
    await exercise.locator(".cx-state-certa").waitFor();
    // The next step is the solution's next line, given by Lumaro.
    await exercise.getByText("Ajuda", { exact: true }).click();
    await exercise.getByRole("button", { name: "O próximo passo" }).click();
    await exercise.getByText("Dado pela Lumaro").waitFor();
    await exercise.getByText("Resolvido.").waitFor();

    // An entry from the lesson, and from it the idea, with the way back.
    await page.getByRole("link", { name: "al-Khwarizmi" }).click();
    const dock = page.getByRole("dialog", { name: "Al-Khwarizmi" });
    await dock.getByText("Pessoa · c. 780 – c. 850").waitFor();
    await expectDrawn(page, "the entry dock");
    await dock.getByRole("button", { name: "Fazer o mesmo aos dois lados" }).click();
    const ideaDock = page.getByRole("dialog", { name: "Fazer o mesmo aos dois lados" });
    await ideaDock.getByText("Somar um negativo").waitFor();
    await ideaDock.getByRole("button", { name: "Porquê? ›" }).first().click();
    await ideaDock.getByText("Subtrair um número é somar o seu simétrico.").waitFor();
    // The reason comes with the lesson passage that shows it.
    await ideaDock.getByText("Vê-se em «Os números relativos».").waitFor();
    await ideaDock.getByRole("button", { name: "Voltar a Al-Khwarizmi" }).click();
    await page.getByRole("dialog", { name: "Al-Khwarizmi" }).waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".cx-entry-dock").count()).toBe(0);
    // A place where an entry is found opens its lesson, the dock beside it.
    await goTo(page, { screen: "licao", licao: LESSON_1, depth: 1 });
    await page.getByRole("link", { name: "reta numérica" }).click();
    const lineEntry = page.getByRole("dialog", { name: "A reta numérica" });
    await lineEntry.getByRole("button", { name: "Distâncias na reta" }).click();
    await page.getByRole("heading", { name: "Distâncias na reta", level: 1 }).waitFor();
    await lineEntry.waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".cx-entry-dock").count()).toBe(0);

    // The same idea found on the map, opened, and joined to another.
    await goTo(page, { screen: "mapa", depth: 1 });
    await page.getByRole("heading", { name: "O teu mapa" }).waitFor();
    await page.getByText("6 ideias · 5 ligações").waitFor();
    await page.getByLabel("Procurar uma ideia").fill("balança");
    await page.getByRole("button", { name: "Fazer o mesmo aos dois lados" }).click();
    await page.getByRole("button", { name: "Somar um negativo" }).waitFor();
    await page.getByRole("button", { name: "+ Juntar uma ligação tua" }).click();
    const join = page.getByRole("dialog", { name: "+ Juntar uma ligação tua" });
    await join.getByLabel("Escolhe a outra ideia").fill("multiplica");
    await join.getByRole("button", { name: "A multiplicação primeiro" }).click();
    await join.getByRole("button", { name: "Guardar" }).click();
    await join.getByText(/Ainda não há nada no mapa que mostre uma ligação entre «Fazer o mesmo aos dois lados» e «A multiplicação primeiro»/).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("lumaro-mapa"))).toBeNull();
    await join.getByRole("button", { name: "Cancelar" }).click();
    await page.getByRole("button", { name: "+ Juntar uma ligação tua" }).click();
    await join.getByLabel("Escolhe a outra ideia").fill("negativo");
    await join.getByRole("button", { name: "Somar um negativo" }).click();
    await join.getByLabel("Cresce para").check();
    await join.getByRole("button", { name: "Guardar" }).click();
    await join.getByText(/Guardada no teu mapa\. Para a Lumaro é «Já a viste»: Tirar 3 aos dois lados/).waitFor();
    expect(JSON.parse(await page.evaluate(() => localStorage.getItem("lumaro-mapa")))).toMatchObject([{ de: "fazer-o-mesmo-aos-dois-lados", para: "somar-um-negativo", tipo: "cresce para" }]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("loads on the wide map only the tiles its view box touches", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "mapa", depth: 1 });
    const drawing = page.getByRole("img", { name: "O desenho do mapa" });
    await drawing.locator(".cx-map-point").first().waitFor();
    expect(await drawing.getAttribute("data-tiles")).toBe("0_-1 0_-2 1_-1 1_-2");
    expect(await drawing.locator(".cx-map-point").count()).toBe(6);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("hides a course with the wide map's filter panel and shows it again", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 832 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "mapa", depth: 1 });
    const drawing = page.getByRole("img", { name: "O desenho do mapa" });
    await drawing.locator(".cx-map-point").first().waitFor();
    const panel = page.getByRole("group", { name: "Cursos no desenho" });
    expect((await panel.boundingBox()).width).toBe(240);
    // Without algebra only the geometry idea of Euclid's common notions is
    // left, and its one thread, to an algebra idea, goes with the course.
    await panel.getByLabel("Álgebra").uncheck();
    await expect.poll(() => drawing.locator(".cx-map-point").count()).toBe(1);
    expect(await drawing.locator(".cx-map-thread").count()).toBe(0);
    await panel.getByRole("button", { name: "Mostrar todos os cursos" }).click();
    await expect.poll(() => drawing.locator(".cx-map-point").count()).toBe(6);
    expect(await drawing.locator(".cx-map-thread").count()).toBeGreaterThan(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  // The wide map's drawing, read inside the page: the box, the ideas and
  // names on the screen, the threads' ends, and the names each thread or
  // other name runs into.
  const drawnMap = () => {
    const svg = document.querySelector(".cx-map-drawing svg");
    const box = svg.getBoundingClientRect();
    const matrix = svg.getScreenCTM();
    const onScreen = (x, y) => new DOMPoint(x, y).matrixTransform(matrix);
    const names = [...svg.querySelectorAll(".cx-map-point text")].map((text) => ({ name: text.textContent, rect: text.getBoundingClientRect() }));
    const discs = [...svg.querySelectorAll(".cx-map-point circle")].map((circle) => circle.getBoundingClientRect());
    const threads = [...svg.querySelectorAll(".cx-map-thread")].map((line) => [onScreen(+line.getAttribute("x1"), +line.getAttribute("y1")), onScreen(+line.getAttribute("x2"), +line.getAttribute("y2"))]);
    // Whether the segment a–b passes through the rectangle, sampled finely.
    const crosses = ([a, b], r) => {
      for (let i = 0; i <= 200; i += 1) {
        const x = a.x + ((b.x - a.x) * i) / 200;
        const y = a.y + ((b.y - a.y) * i) / 200;
        if (x > r.left + 1 && x < r.right - 1 && y > r.top + 1 && y < r.bottom - 1) return true;
      }
      return false;
    };
    const meet = (p, q) => Math.min(p.right, q.right) - Math.max(p.left, q.left) > 1 && Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top) > 1;
    const all = [...names.map((n) => n.rect), ...discs];
    const span = { width: Math.max(...all.map((r) => r.right)) - Math.min(...all.map((r) => r.left)), height: Math.max(...all.map((r) => r.bottom)) - Math.min(...all.map((r) => r.top)) };
    const faults = [];
    for (const [i, label] of names.entries()) {
      if (threads.some((thread) => crosses(thread, label.rect))) faults.push(`a thread crosses “${label.name}”`);
      for (const other of names.slice(i + 1)) if (meet(label.rect, other.rect)) faults.push(`“${label.name}” overlaps “${other.name}”`);
      if (label.rect.left < box.left || label.rect.right > box.right || label.rect.top < box.top || label.rect.bottom > box.bottom) faults.push(`“${label.name}” leaves the drawing`);
    }
    return {
      faults,
      fills: span.width >= box.width * 0.75 || span.height >= box.height * 0.75,
      smallestName: Math.min(...names.map((n) => n.rect.height)),
      width: +svg.getAttribute("viewBox").split(" ")[2],
      apart: Math.hypot(discs[0].x - discs[1].x, discs[0].y - discs[1].y),
    };
  };

  it.each([
    ["pt-BR", "light"],
    ["pt-BR", "dark"],
    ["en", "light"],
    ["en", "dark"],
  ])("lays the wide map out to fill its drawing, its names clear of the threads and of each other, and zooms in %s, %s", async (locale, scheme) => {
    const { context, page, errors } = await open({ width: 1280, height: 832, locale, scheme });
    const pt = locale === "pt-BR";
    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
    await goTo(page, { screen: "mapa", depth: 1 });
    const drawing = page.getByRole("img", { name: pt ? "O desenho do mapa" : "The drawing of the map" });
    await expect.poll(() => drawing.locator(".cx-map-point").count()).toBe(6);
    await expect.poll(async () => (await page.evaluate(drawnMap)).fills).toBe(true);
    const fitted = await page.evaluate(drawnMap);
    expect(fitted.faults).toEqual([]);
    expect(fitted.smallestName).toBeGreaterThanOrEqual(14);
    // Zooming in narrows the view and draws the ideas further apart; the
    // names keep their size and stay clear of the threads.
    const zoomIn = page.getByRole("button", { name: pt ? "Aproximar" : "Zoom in" });
    expect(await zoomIn.isEnabled()).toBe(true);
    await zoomIn.click();
    await expect.poll(async () => (await page.evaluate(drawnMap)).width).toBeCloseTo(fitted.width * 0.8, 3);
    const closer = await page.evaluate(drawnMap);
    expect(closer.apart).toBeGreaterThan(fitted.apart * 1.2);
    expect(closer.smallestName).toBeGreaterThanOrEqual(14);
    expect(closer.faults.filter((fault) => !fault.endsWith("leaves the drawing"))).toEqual([]);
    await page.getByRole("button", { name: pt ? "Afastar" : "Zoom out" }).click();
    await expect.poll(async () => (await page.evaluate(drawnMap)).width).toBeCloseTo(fitted.width, 3);
    await page.screenshot({ path: path.join(ARTIFACTS, `corrector-map-drawing-${locale}-${scheme}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("drags the entry dock: wider at the side, kept for the next time; as a sheet, full height or closed", async () => {
    const drag = async (page, handle, dx, toY = null) => {
      const box = await handle.boundingBox();
      const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + dx / 2, toY === null ? y : (y + toY) / 2);
      await page.mouse.move(x + dx, toY === null ? y : toY);
      await page.mouse.up();
    };
    const wide = await open({ width: 1280, height: 832 });
    await wide.page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(wide.page, { screen: "licao", licao: LESSON_1, depth: 1 });
    await wide.page.getByRole("link", { name: "Brahmagupta" }).click();
    const side = wide.page.getByRole("dialog", { name: "Brahmagupta" });
    expect((await side.boundingBox()).width).toBe(380);
    await drag(wide.page, side.getByRole("separator", { name: "Arrasta para mudar a largura" }), -40);
    await expect.poll(async () => (await side.boundingBox()).width).toBe(420);
    expect(await wide.page.evaluate(() => localStorage.getItem("lumaro-verbete-largura"))).toBe("420");
    // Never past 440 pixels.
    await drag(wide.page, side.getByRole("separator"), -200);
    await expect.poll(async () => (await side.boundingBox()).width).toBe(440);
    await wide.page.reload();
    await wide.page.getByRole("link", { name: "Brahmagupta" }).click();
    await expect.poll(async () => (await wide.page.getByRole("dialog", { name: "Brahmagupta" }).boundingBox()).width).toBe(440);
    expect(wide.errors).toEqual([]);
    await wide.context.close();

    const narrow = await open({ width: 390, height: 844 });
    await narrow.page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(narrow.page, { screen: "licao", licao: LESSON_1, depth: 1 });
    await narrow.page.getByRole("link", { name: "Brahmagupta" }).click();
    const sheet = narrow.page.getByRole("dialog", { name: "Brahmagupta" });
    const bar = sheet.getByRole("separator", { name: "Arrasta para mudar a altura" });
    await drag(narrow.page, bar, 0, 60);
    await expect.poll(async () => Math.round((await sheet.boundingBox()).height)).toBe(844);
    await expectDrawn(narrow.page, "the sheet at full height");
    await drag(narrow.page, bar, 0, 420);
    await expect.poll(async () => Math.round((await sheet.boundingBox()).height)).toBe(844 - 420);
    await drag(narrow.page, bar, 0, 700);
    await expect.poll(() => narrow.page.locator(".cx-entry-dock").count()).toBe(0);
    expect(narrow.errors).toEqual([]);
    await narrow.context.close();
  });

  it("shows a lesson figure a step at a time and plays a scene inside a lesson", async () => {
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "licao", licao: "algebra/na-pratica/07-o-quadrado-de-uma-soma", depth: 1 });
    const figure = page.locator(".cx-lesson-figure[data-step]");
    await figure.getByText("Passo 1 de 3").waitFor();
    const hidden = () => figure.locator('[data-passo][visibility="hidden"]').count();
    expect(await hidden()).toBe(2);
    await figure.getByRole("button", { name: "Passo seguinte" }).click();
    await figure.getByText("Passo 2 de 3").waitFor();
    expect(await hidden()).toBe(1);
    await figure.getByRole("button", { name: "Passo seguinte" }).click();
    await figure.getByText(/Os quatro juntos fazem/).waitFor();
    expect(await hidden()).toBe(0);
    expect(await figure.getByRole("button", { name: "Passo seguinte" }).isDisabled()).toBe(true);
    await figure.getByRole("button", { name: "Passo anterior" }).click();
    await figure.getByText("Passo 2 de 3").waitFor();

    await goTo(page, { screen: "licao", licao: LESSON_8, depth: 1 });
    const scene = page.locator(".cx-lesson-scene .cx-scene-embedded");
    await scene.getByRole("heading", { name: "A balança" }).waitFor();
    expect(await scene.getAttribute("data-playing")).toBe("false");
    expect(await scene.getByRole("button", { name: "‹ Cenas" }).count()).toBe(0);
    await scene.getByRole("button", { name: "Reproduzir" }).click();
    await expect.poll(() => scene.getAttribute("data-playing")).toBe("true");
    await scene.getByRole("button", { name: "Momento seguinte" }).click();
    await expect.poll(() => scene.getAttribute("data-moment")).toBe("2");
    await expectDrawn(page, "a lesson with a scene");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("reads a lesson aloud through the service's voice, lighting the sentence being read, and says so without a service", async () => {
    // Only this page's clips count. A scene played by the test before asks
    // for its next moment's clips ahead, and the native service finishes a
    // download its page asked for even once that page has gone: such a clip
    // may still reach the fake service after this point. This lesson has no
    // scene, so no scene's clip is its own.
    online.clips.length = 0;
    const heard = () => online.clips.filter((clip) => !clip.includes("/scenes/"));
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "licao", licao: LESSON_1, depth: 1 });
    // Every clip all but stands still, and the test moves it on.
    await slowVoices(page);
    await page.getByRole("button", { name: "Ouvir a lição" }).click();
    await page.getByRole("button", { name: "Parar de ouvir" }).waitFor();
    await moveVoiceUntil(page, lit(page.locator("h1.cx-lesson-lit", { hasText: "Os números relativos" })));
    // The paragraph's two sentences light up one after the other.
    await moveVoiceUntil(page, lit(page.locator("p.cx-lesson-reading .cx-lesson-lit", { hasText: "Os números negativos foram escritos" })));
    await moveVoiceUntil(page, lit(page.locator("p.cx-lesson-reading .cx-lesson-lit", { hasText: "uma dívida somada a uma dívida" })));
    await moveVoiceUntil(page, lit(page.getByRole("button", { name: "Ouvir a lição" })));
    expect(await page.locator(".cx-lesson-lit").count()).toBe(0);
    const base = "/media/voice/eve/lessons/algebra-na-pratica-01-os-numeros-relativos";
    expect(heard()).toEqual([`${base}/b1.mp3?v=5b0e7d21a9c4`, `${base}/b3.mp3?v=c81f30a6e257`, `${base}/b4.mp3?v=0d94b3f1c6a8`]);
    // A hint with its clip is read aloud as it opens.
    const problem = page.getByRole("article", { name: "Problema 1" });
    await problem.getByRole("button", { name: "Uma pista" }).click();
    await problem.getByText("Pista 1 de 2").waitFor();
    await expect.poll(() => heard().at(-1)).toBe(`${base}/p1.p1.mp3?v=6a2d9e04b1f7`);
    await problem.getByRole("button", { name: "Outra pista" }).click();
    await problem.getByText("Pista 2 de 2").waitFor();
    expect(heard()).toHaveLength(4);
    // Stopping halfway leaves nothing lit.
    await page.getByRole("button", { name: "Ouvir a lição" }).click();
    await moveVoiceUntil(page, lit(page.locator(".cx-lesson-lit")));
    await page.getByRole("button", { name: "Parar de ouvir" }).click();
    await page.getByRole("button", { name: "Ouvir a lição" }).waitFor();
    expect(await page.locator(".cx-lesson-lit").count()).toBe(0);

    // An entry read aloud from its dock sets the lesson's reading aside; with
    // the dock closed the listening bar carries it.
    await page.getByRole("button", { name: "Ouvir a lição" }).click();
    await page.getByRole("button", { name: "Parar de ouvir" }).waitFor();
    await page.getByRole("link", { name: "Brahmagupta" }).click();
    const dock = page.getByRole("dialog", { name: "Brahmagupta" });
    await dock.getByRole("button", { name: "Ouvir", exact: true }).click();
    await moveVoiceUntil(page, lit(dock.locator(".cx-entry-lit", { hasText: "Astrónomo e matemático indiano" })));
    await page.getByRole("button", { name: "Ouvir a lição" }).waitFor();
    expect(await page.locator(".cx-lesson-lit").count()).toBe(0);
    await dock.getByRole("button", { name: "Parar", exact: true }).waitFor();
    await page.keyboard.press("Escape");
    const bar = page.getByRole("region", { name: "A ouvir um verbete" });
    await bar.getByText("A ouvir: Brahmagupta").waitFor();
    await bar.getByRole("button", { name: "Pausa" }).click();
    await bar.getByRole("button", { name: "Continuar" }).waitFor();
    await bar.getByRole("button", { name: "Abrir" }).click();
    await dock.getByRole("button", { name: "Parar", exact: true }).waitFor();
    expect(await bar.count()).toBe(0);
    await page.keyboard.press("Escape");
    await bar.getByRole("button", { name: "Parar de ouvir" }).click();
    await expect.poll(() => bar.count()).toBe(0);
    expect(online.clips).toContain("/media/voice/eve/entries/brahmagupta.1.mp3?v=3f9a1c07d2e4");
    // Left to play, the entry's two clips are read to the end.
    await page.getByRole("link", { name: "Brahmagupta" }).click();
    await dock.getByRole("button", { name: "Ouvir", exact: true }).click();
    await moveVoiceUntil(page, lit(dock.locator(".cx-entry-lit", { hasText: "No seu livro de 628" })));
    await moveVoiceUntil(page, lit(dock.getByRole("button", { name: "Ouvir", exact: true })));
    expect(online.clips).toContain("/media/voice/eve/entries/brahmagupta.2.mp3?v=8b2e6d41a0c9");
    await page.keyboard.press("Escape");
    expect(errors).toEqual([]);
    await context.close();

    const bare = await openCorrector(browser, plain.address);
    await bare.page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(bare.page, { screen: "licao", licao: LESSON_1, depth: 1 });
    await bare.page.getByRole("button", { name: "Ouvir a lição" }).click();
    await bare.page.getByText("Para ouvir a lição é preciso o serviço da Lumaro, e este aparelho não tem nenhum configurado. A lição lê-se toda na mesma.").waitFor();
    await expectDrawn(bare.page, "a lesson without voices");
    expect(bare.errors).toEqual([]);
    await bare.context.close();
  });

  // The words of the Equation entry and of the places it opens, per language.
  const EQUATION = {
    "pt-BR": {
      word: "equação",
      title: "Equação",
      caption: "A balança de",
      bookPlace: "Equações, passo a passo · Equações do 1.º grau",
      chapter: "Equações do 1.º grau",
      lessonPlace: "Desfazer uma subtração",
    },
    en: {
      word: "equation",
      title: "Equation",
      caption: "The balance of",
      bookPlace: "Equations, Step by Step · Linear equations",
      chapter: "Linear equations",
      lessonPlace: "Undoing a subtraction",
    },
  };

  it.each([
    ["pt-BR", "wide", 1280, 832],
    ["en", "narrow", 390, 844],
  ])("shows an entry's own picture carried with the page, with no credit line, and opens its book place in the reader, in %s, %s", async (locale, sizeName, width, height) => {
    const w = EQUATION[locale];
    const { context, page, errors } = await open({ width, height, locale });
    await page.getByRole("heading", { name: locale === "en" ? "Today" : "Hoje" }).waitFor();
    // The books' words open the entry.
    await goTo(page, { screen: "leitor", livro: "b24", capitulo: "01", depth: 1 });
    await page.locator('[data-block="i.1.2"]').getByRole("button", { name: w.word, exact: true }).click();
    const dock = page.getByRole("dialog", { name: w.title });
    const picture = dock.locator("figure.cx-entry-image");
    // The picture is a file of the page itself, loaded whole.
    const image = picture.locator("img");
    await image.waitFor();
    await expect.poll(() => image.evaluate((element) => element.complete && element.naturalWidth)).toBe(320);
    const source = new URL(await image.evaluate((element) => element.src));
    expect(source.origin).toBe(new URL(address).origin);
    await picture.getByText(w.caption).waitFor();
    // Lumaro's own drawing: no credit line, no source to follow.
    expect(await picture.locator(".cx-entry-credit").count()).toBe(0);
    expect(await picture.locator('a[href^="http"]').count()).toBe(0);
    expect(await picture.locator("figcaption").innerText()).not.toMatch(/Imagem:|Picture:|Fonte:|Source:/);
    await expectDrawn(page, "an entry with a picture");
    await page.screenshot({ path: path.join(ARTIFACTS, `corrector-entry-picture-${locale}-${sizeName}.png`) });

    // A book place opens the reader at its block, in another book, the dock
    // beside it; a lesson place stays a link too.
    await dock.getByRole("button", { name: w.lessonPlace }).waitFor();
    await dock.getByRole("button", { name: w.bookPlace }).click();
    await page.getByRole("heading", { name: w.chapter }).first().waitFor();
    expect(await page.evaluate(() => history.state.route)).toMatchObject({ screen: "leitor", livro: "b23", capitulo: "01", bloco: "i.1.2" });
    await dock.waitFor();
    const block = page.locator('[data-block="i.1.2"]');
    await expect.poll(async () => (await block.boundingBox())?.y ?? -1).toBeGreaterThanOrEqual(0);
    expect((await block.boundingBox()).y).toBeLessThan(height / 2);
    await expectDrawn(page, "the reader opened from an entry");
    await page.screenshot({ path: path.join(ARTIFACTS, `corrector-entry-book-place-${locale}-${sizeName}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps a chapter's sentence being read in view, and sets the chapter's reading aside while an entry is read, to go on where it stopped", async () => {
    const { context, page, errors } = await open({ width: 390, height: 700 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "leitor", livro: "b24", capitulo: "01", depth: 1 });
    // The chapter's clip all but stands still, and the test moves it on.
    await slowVoices(page);
    await page.getByRole("toolbar").getByRole("button", { name: "Ouvir", exact: true }).click();
    const player = page.getByRole("region", { name: "A ouvir" });
    const spoken = page.locator('[data-block="i.1.2"] .lv-spoken');
    await moveVoiceUntil(page, lit(spoken));
    expect(await spoken.innerText()).toContain("Uma balança mostra");
    // Scrolled away, the reading brings its next sentence back into view.
    const scroller = await page.evaluateHandle(() => {
      let node = document.querySelector('[data-block="i.1.2"]').parentElement;
      while (node && !(node.scrollHeight > node.clientHeight + 10 && /auto|scroll/.test(getComputedStyle(node).overflowY))) node = node.parentElement;
      return node ?? document.scrollingElement;
    });
    await scroller.evaluate((node) => node.scrollTo({ top: node.scrollHeight }));
    const inView = async () => {
      const box = await spoken.boundingBox();
      return box !== null && box.y >= 0 && box.y + box.height <= 700;
    };
    await expect.poll(inView).toBe(false);
    await moveVoiceUntil(page, async () => (await player.getByText("Frase 2 de 3").count()) === 1);
    await expect.poll(inView).toBe(true);
    expect(await spoken.innerText()).toContain("Uma equação faz o mesmo");

    // An entry read meanwhile sets the chapter's reading aside, paused.
    await page.locator('[data-block="i.1.2"]').getByRole("button", { name: "equação", exact: true }).click();
    const dock = page.getByRole("dialog", { name: "Equação" });
    await dock.getByRole("button", { name: "Ouvir", exact: true }).click();
    await moveVoiceUntil(page, lit(dock.locator(".cx-entry-lit")));
    await player.getByRole("button", { name: "Tocar" }).waitFor();
    expect(await spoken.count()).toBe(0);
    const stoppedAt = await player.getByText(/^Frase \d de 3$/).innerText();
    // When the entry's reading is over the chapter's is back, still paused,
    // and goes on from where it stopped, not from the block's start.
    await moveVoiceUntil(page, lit(dock.getByRole("button", { name: "Ouvir", exact: true })));
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".cx-entry-dock").count()).toBe(0);
    expect(await player.getByText(stoppedAt).count()).toBe(1);
    await player.getByRole("button", { name: "Tocar" }).click();
    await player.getByRole("button", { name: "Parar", exact: true }).waitFor();
    await spoken.waitFor();
    expect(await spoken.innerText()).not.toContain("Uma balança mostra");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-chapter-reading-back-pt-narrow.png") });
    // Left for another screen, the chapter falls silent, and its player says
    // so on the way back.
    await page.locator('[data-block="i.1.2"]').getByRole("button", { name: "equação", exact: true }).click();
    await dock.getByRole("button", { name: "Desfazer uma subtração" }).click();
    await page.getByRole("heading", { name: "Desfazer uma subtração", level: 1 }).waitFor();
    await page.keyboard.press("Escape");
    await page.goBack();
    await page.getByRole("heading", { name: "A balança" }).first().waitFor();
    await player.waitFor();
    expect(await player.getByRole("button", { name: "Tocar" }).count()).toBe(1);
    expect(await spoken.count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("searches the help with and without accents and by the learner's own words, and opens a screen's help", async () => {
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "help", depth: 1 });
    await page.getByRole("heading", { name: "Ajuda", level: 1 }).waitFor();
    const field = page.getByLabel("Procurar na ajuda");
    await field.fill("a");
    await page.getByRole("heading", { name: "As perguntas mais feitas" }).waitFor();
    await field.fill("fracao");
    await page.getByRole("button", { name: /Como escrevo frações, raízes e potências no teclado\?/ }).waitFor();
    await field.fill("PIN");
    await page.getByText("Na Lumaro chama-se código.").waitFor();
    await page.getByText(/respostas para «PIN»\./).waitFor();
    await page.getByRole("button", { name: /O código não chegou/ }).click();
    await page.getByRole("heading", { name: "O código não chegou", level: 1 }).waitFor();
    await page.getByRole("button", { name: "Não", exact: true }).click();
    await page.getByText("Obrigado. Assim sabemos o que escrever melhor.").waitFor();
    await page.getByRole("button", { name: "Escrever o que faltou" }).click();
    await page.getByText("«O código não chegou»").waitFor();

    // The line screen's "?" shows steps 2 and 3 of its article, then all four.
    const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation: "pt" });
    const notebookId = view.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    // A page written by hand, whose lines were read.
    const ink = { width: 120, height: 40, strokes: ["1 1 20 20 40 5"] };
    const lines = [{ read: "2x+3=7", ink, confidence: 0.97 }, { read: "2x=5", ink, confidence: 0.8 }];
    await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines } });
    await goTo(page, { screen: "line", notebookId, exercise: 0, line: 1, depth: 1 });
    await page.getByRole("button", { name: "Ajuda neste ecrã" }).click();
    const overlay = page.getByRole("dialog", { name: "Ajuda · Neste ecrã" });
    await overlay.getByText("A Lumaro leu mal uma linha").waitFor();
    expect(await overlay.locator(".cx-help-steps li").count()).toBe(2);
    await expectDrawn(page, "the screen help");
    await overlay.getByRole("button", { name: "Ver todos os passos" }).click();
    expect(await overlay.locator(".cx-help-steps li").count()).toBe(4);
    await overlay.getByRole("button", { name: "Abrir a ajuda toda" }).click();
    await page.getByRole("heading", { name: "A Lumaro leu mal uma linha", level: 1 }).waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("sends messages to the team through the fake service until the fourth of the day is refused", async () => {
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "talk", from: "O código não chegou", depth: 1 });
    await page.getByRole("heading", { name: "Falar connosco" }).waitFor();
    await page.getByText("Escreve o que se passa. Respondemos para a•••@escola.pt.").waitFor();
    const box = page.getByLabel("A tua mensagem");
    await box.fill("x".repeat(2001));
    await page.getByRole("button", { name: "Enviar" }).click();
    await page.getByText("A mensagem passa das 2000 letras. Encurta-a um pouco e envia de novo.").waitFor();
    expect(await box.inputValue()).toHaveLength(2001);
    for (let k = 1; k <= 3; k += 1) {
      await box.fill(`Mensagem ${k}`);
      await page.getByRole("button", { name: "Enviar" }).click();
      await page.getByRole("heading", { name: "Mensagem enviada" }).waitFor();
      await page.getByRole("button", { name: "Escrever outra" }).click();
    }
    await box.fill("Mensagem 4");
    await page.getByRole("button", { name: "Enviar" }).click();
    await page.getByText("Já mandaste três mensagens hoje. A equipa tem-nas todas; amanhã podes escrever outra.").waitFor();
    expect(await box.inputValue()).toBe("Mensagem 4");
    expect(online.messages.map((message) => message.text)).toEqual(["Mensagem 1", "Mensagem 2", "Mensagem 3"]);
    expect(online.messages[0]).toMatchObject({ from: "O código não chegou", device: "Linux", session: "Bearer session-e2e" });

    // The team's address and contact page, settings of the service, for writing without the application.
    const card = page.getByRole("region", { name: "Sem conta, ou sem conseguir entrar" });
    await card.getByText("ajuda@lumaro.example", { exact: true }).waitFor();
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    await card.getByRole("button", { name: "Copiar" }).click();
    await card.getByRole("button", { name: "Copiado" }).waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("ajuda@lumaro.example");
    await card.getByRole("button", { name: "Contactos no site" }).click();
    expect(errors).toEqual([]);
    await context.close();

    // Without an online service, nothing can be sent from here, and it says so.
    const bare = await openCorrector(browser, plain.address);
    await bare.page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(bare.page, { screen: "talk", depth: 1 });
    await bare.page.getByText("Esta Lumaro não tem nenhum serviço online configurado, por isso daqui não se enviam mensagens.").waitFor();
    expect(await bare.page.getByLabel("A tua mensagem").count()).toBe(0);
    await bare.page.getByText("O endereço da equipa não vem configurado nesta Lumaro.").waitFor();
    expect(await bare.page.getByRole("button", { name: "Contactos no site" }).count()).toBe(0);
    await bare.context.close();
  });

  it("has every worked line of the lessons confirmed by the service's marking", async () => {
    const wrong = [];
    for (const lang of ["pt", "en"]) {
      for (const key of lessonKeys(CONTENT[lang])) {
        for (const card of cardsOf(findLesson(CONTENT[lang], key).lesson)) {
          const sheet = sheetOf(card);
          if (sheet.mode !== "equation") continue;
          const lines = [...sheet.given, ...sheet.solution];
          const answer = await call("mark_lines", { lines: lines.map((text, at) => ({ text, joined: at > 0 })), notation: lang === "pt" ? "pt" : "en" });
          answer.lines.forEach((mark, at) => {
            if (mark.verdict === "wrong") wrong.push(`${lang} ${key} ${card.tipo} ${card.numero}: ${lines[at]}`);
          });
        }
      }
    }
    expect(wrong).toEqual([]);
  });

  const sizes = [
    ["narrow", 390, 844],
    ["wide", 1280, 832],
  ];
  const looks = [];
  for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) for (const size of sizes) looks.push([locale, scheme, ...size]);

  it.each(looks)("draws the lesson, idea, map, entry, help and contact screens in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const { context, page, errors } = await open({ width, height, locale, scheme });
    const pt = locale === "pt-BR";
    const shot = (name) => page.screenshot({ path: path.join(ARTIFACTS, `corrector-${name}-${locale}-${scheme}-${sizeName}.png`) });
    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();

    await goTo(page, { screen: "licao", licao: LESSON_1, depth: 1 });
    await page.getByRole("heading", { name: pt ? "Os números relativos" : "Negative numbers", level: 1 }).waitFor();
    await page.locator(".cx-lesson-card .katex").first().waitFor();
    await expectDrawn(page, "the lesson");
    await shot("book-lesson");
    await page.getByRole("button", { name: pt ? "Ouvir a lição" : "Listen to the lesson" }).click();
    await page.locator("p .cx-lesson-lit").first().waitFor();
    await shot("book-lesson-reading");
    await page.getByRole("button", { name: pt ? "Parar de ouvir" : "Stop listening" }).click();
    await goTo(page, { screen: "licao", licao: "algebra/na-pratica/07-o-quadrado-de-uma-soma", depth: 1 });
    await page.locator(".cx-lesson-svg svg").waitFor();
    await page.getByRole("button", { name: pt ? "Passo seguinte" : "Next step" }).click();
    await page.getByText(pt ? "Passo 2 de 3" : "Step 2 of 3").waitFor();
    await expectDrawn(page, "a lesson with a stepped figure and a list");
    await shot("book-lesson-figure");
    await goTo(page, { screen: "licao", licao: LESSON_8, depth: 1 });
    await page.locator(".cx-lesson-scene .cx-scene-stage svg").waitFor();
    await expectDrawn(page, "a lesson with a scene");
    await shot("book-lesson-scene");
    await goTo(page, { screen: "licao", licao: LESSON_1, depth: 1 });
    await page.locator(".cx-lesson-card .katex").first().waitFor();
    await page.getByRole("link", { name: "Brahmagupta" }).click();
    await page.getByRole("dialog", { name: "Brahmagupta" }).waitFor();
    await expectDrawn(page, "the entry dock");
    await shot("entry-dock");
    const dock = page.getByRole("dialog", { name: "Brahmagupta" });
    await dock.getByRole("button", { name: pt ? "Ouvir" : "Listen", exact: true }).click();
    await dock.locator(".cx-entry-lit").first().waitFor();
    await shot("entry-dock-reading");
    await page.keyboard.press("Escape");
    const bar = page.getByRole("region", { name: pt ? "A ouvir um verbete" : "Listening to an entry" });
    await bar.getByRole("button", { name: pt ? "Pausa" : "Pause" }).click();
    await expectDrawn(page, "the listening bar");
    await shot("entry-listening-bar");
    await bar.getByRole("button", { name: pt ? "Parar de ouvir" : "Stop listening" }).click();
    // An entry with its own picture carried with the page.
    await goTo(page, { screen: "leitor", livro: "b24", capitulo: "01", depth: 1 });
    await page.locator('[data-block="i.1.2"]').getByRole("button", { name: pt ? "equação" : "equation", exact: true }).click();
    const pictured = page.getByRole("dialog", { name: pt ? "Equação" : "Equation" });
    await expect.poll(() => pictured.locator("figure.cx-entry-image img").evaluate((element) => element.complete && element.naturalWidth)).toBe(320);
    await expectDrawn(page, "an entry with a picture");
    await shot("entry-picture");
    await page.keyboard.press("Escape");

    await goTo(page, { screen: "ideia", ideia: "fazer-o-mesmo-aos-dois-lados", depth: 1 });
    await page.getByRole("heading", { name: pt ? "Fazer o mesmo aos dois lados" : "Doing the same to both sides", level: 1 }).waitFor();
    await expectDrawn(page, "the idea");
    // Its book places are named by their lessons, never by codes.
    await page.locator(".cx-idea-timeline").getByRole("button", { name: pt ? "Desfazer uma subtração" : CONTENT.en.caminhos[0].licoes["08-desfazer-uma-subtracao"].titulo }).waitFor();
    expect(await page.getByText(/B04/).count()).toBe(0);
    await page.locator(".cx-idea-timeline").getByRole("button", { name: pt ? "Cena: A balança" : "Scene: The balance" }).waitFor();
    await shot("idea");

    await goTo(page, { screen: "mapa", depth: 1 });
    await page.getByRole("heading", { name: pt ? "O teu mapa" : "Your map" }).waitFor();
    if (sizeName === "wide") await page.locator(".cx-map-point").first().waitFor();
    await expectDrawn(page, "the map");
    await shot("map");

    await goTo(page, { screen: "help", article: "uma-linha-mal-lida", depth: 1 });
    await page.getByRole("heading", { name: pt ? "A Lumaro leu mal uma linha" : "Lumaro read a line wrong", level: 1 }).waitFor();
    // The steps' pictures in the page's colour mode only.
    const picture = page.locator('.cx-help-picture[data-picture="tocar-na-linha"]');
    await expect.poll(() => picture.locator("img").evaluate((img) => img.complete && img.naturalWidth)).toBeGreaterThan(0);
    expect(await picture.getAttribute("data-file")).toBe(scheme === "dark" ? "tocar-na-linha-dark.webp" : "tocar-na-linha.webp");
    await picture.getByText(pt ? "A linha mal lida, na página" : "The misread line, on the page").waitFor();
    await expectDrawn(page, "a help article");
    await shot("help-article");
    await goTo(page, { screen: "help", article: "fracoes-no-teclado", depth: 1 });
    await page.locator(".cx-help-pair svg").first().waitFor();
    await expectDrawn(page, "a help article with a pair");
    await shot("help-pair");
    await goTo(page, { screen: "help", depth: 1 });
    await page.getByLabel(pt ? "Procurar na ajuda" : "Search the help").fill(pt ? "codigo" : "otp");
    await page.locator(".cx-help-results mark").first().waitFor();
    await expectDrawn(page, "the help search");
    await shot("help-search");

    await goTo(page, { screen: "talk", depth: 1 });
    await page.getByRole("heading", { name: pt ? "Falar connosco" : "Talk to us" }).waitFor();
    await page.getByLabel(pt ? "A tua mensagem" : "Your message").waitFor();
    await page.getByText("ajuda@lumaro.example", { exact: true }).waitFor();
    await expectDrawn(page, "the contact screen");
    await shot("talk");

    await goTo(page, { screen: "write", depth: 1 });
    await page.getByRole("button", { name: pt ? "Ajuda neste ecrã" : "Help on this screen" }).click();
    await page.getByRole("dialog", { name: pt ? "Ajuda · Neste ecrã" : "Help · On this screen" }).waitFor();
    await shot("screen-help");
    expect(errors).toEqual([]);
    await context.close();
  });
});
