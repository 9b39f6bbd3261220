// Scenes end to end: the built page in Debian's Chromium against the real
// application service hosted by the loopback test bridge, with no online
// service configured. A scene is played: the voice says plainly that it needs
// Lumaro online and the scene goes on with captions; a bet is placed and the
// sentence after it judges it; a prepared question about a moment is asked
// and its checked answer listed. Drawn in Portuguese and English, light and
// dark, narrow and wide, with nothing blank, cut off or unworded. The
// introduction film opens at the first start, is closed by "back" and stays
// closed after a reload, and opens again from Eu; on a phone (the start-up
// answer says so, and the photos plug-in is answered here) Eu keeps camera
// photographs in the device's photographs once allowed.
// With a fake online service on loopback and a signed-in device, the scenes
// and the film speak their recordings from the voice store in the voice
// chosen for reading, and a free question is answered in two rounds: the first answer
// types a digit, is refused by the check, and its failure goes with the
// second. Screenshots go to build/artifacts/.
import { createServer } from "node:http";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector, reloadTo, stillFrame, wordFaults } from "./support/corrector-checks.js";
import { SIGNED_IN_STORAGE, signInOnDevice } from "./support/fake-accounts.js";
import { ringFaults } from "./support/focus-rings.js";
import { layoutFaults } from "./support/layout-faults.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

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
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: [...FLAGS, "--autoplay-policy=no-user-gesture-required"], headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("plays a scene with captions only, judges a bet and answers a question about a moment", async () => {
    const { context, page, errors } = await openScene({ width: 1280, height: 900 });
    const scene = page.locator(".cx-scene");
    // No online service: the voice says so and the scene plays on.
    await expect.poll(() => page.locator(".cx-scene-note").first().innerText(), { timeout: limit(15_000) }).toBe("A voz precisa da Lumaro ligada. A cena segue só com legendas.");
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
  }, limit(90_000));

  it("lists a course's scenes as cards, and moves through a scene by its list of moments", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 900 });
    await page.locator(".cx-screen").first().waitFor();
    await goTo(page, { screen: "learn", domain: "algebra", depth: 1 });
    const cards = page.getByRole("region", { name: "Cenas" });
    const card = cards.locator('.cx-scene-card[data-scene="balanca"]');
    await card.waitFor();
    expect(await card.innerText()).toContain("A balança");
    expect(await cards.locator(".cx-scene-card").count()).toBe(1);
    await card.locator("svg g").first().waitFor();
    await cards.scrollIntoViewIfNeeded();
    await cards.screenshot({ path: path.join(ARTIFACTS, "corrector-scene-cards-pt-BR.png") });
    await card.click();
    const scene = page.locator('.cx-scene[data-scene="balanca"]');
    await scene.waitFor();
    await scene.getByRole("button", { name: "Pausar" }).click();
    await scene.getByRole("button", { name: "Momentos", exact: true }).click();
    const list = page.getByRole("list", { name: "Os momentos da cena" });
    expect(await list.getByRole("button").count()).toBe(5);
    await list.getByRole("button").nth(0).click();
    await expect.poll(() => scene.getAttribute("data-moment")).toBe("1");
    expect(await list.getByRole("button").nth(3).isDisabled()).toBe(false);
    await list.getByRole("button", { name: /Quantos pesos tiras/ }).click();
    await expect.poll(() => scene.getAttribute("data-moment")).toBe("2");
    // A bet not placed holds the later moments back.
    expect(await list.getByRole("button").nth(3).isDisabled()).toBe(true);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("carries the course's scene as a small board on the practice screen, played there and opened whole", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 900 });
    await page.locator(".cx-screen").first().waitFor();
    await goTo(page, { screen: "practice", slip: "minus-square", from: "list", depth: 1 });
    await page.locator(".cx-practice-card").waitFor();
    const board = page.getByRole("region", { name: "A balança" });
    await board.waitFor();
    expect(await board.getAttribute("data-playing")).toBe("false");
    await page.getByText("Uma cena sobre isto").waitFor();
    // Nothing of the whole screen: no list of moments, no full screen, no questions.
    for (const absent of ["Momentos", "Ecrã inteiro", "Pergunta-me sobre este momento."]) expect(await board.getByRole("button", { name: absent, exact: true }).count()).toBe(0);
    await board.getByRole("button", { name: "Reproduzir" }).click();
    await expect.poll(() => board.getAttribute("data-playing")).toBe("true");
    await expect.poll(() => board.locator(".cx-scene-caption").innerText()).toContain("equilibram onze");
    // A click three quarters into the first moment's segment lands there.
    await board.getByRole("button", { name: "Pausar" }).click();
    const segment = board.getByRole("button", { name: "Momento 1 de 5" });
    const box = await segment.boundingBox();
    await segment.click({ position: { x: box.width * 0.75, y: box.height / 2 } });
    const fill = Number.parseFloat(await segment.locator(".cx-board-fill").evaluate((element) => element.style.width));
    expect(fill).toBeGreaterThan(70);
    expect(fill).toBeLessThan(80);
    await board.getByRole("button", { name: "Abrir a cena «A balança»" }).click();
    await page.locator('main.cx-scene[data-scene="balanca"]').waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("plays a lesson's scene block inside the lesson, waiting to be started", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 900 });
    await page.locator(".cx-screen").first().waitFor();
    await goTo(page, { screen: "licao", licao: "algebra/na-pratica/08-desfazer-uma-subtracao", depth: 1 });
    const board = page.getByRole("region", { name: "A balança" });
    await board.locator("svg g").first().waitFor();
    expect(await board.getAttribute("data-playing")).toBe("false");
    expect(await board.getByRole("button", { name: "‹ Cenas" }).count()).toBe(0);
    await board.getByRole("button", { name: "Momento seguinte" }).click();
    await expect.poll(() => board.getAttribute("data-moment")).toBe("2");
    expect(await page.locator("main.cx-scene").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("sends an unknown scene to the course list", async () => {
    const { context, page } = await open({ width: 1280, height: 900 });
    await page.locator(".cx-screen").first().waitFor();
    await goTo(page, { screen: "scene", scene: "nenhuma", depth: 1 });
    await expect.poll(() => page.locator(".cx-scene").count()).toBe(0);
    await context.close();
  });

  it("opens the introduction film at the first start, keeps it seen and its music muted, and opens it again from Eu", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 900, intro: true });
    const film = page.getByRole("dialog", { name: "A introdução da Lumaro" });
    await film.waitFor();
    // Without the online service the film has no voice, and says so.
    await film.getByText("A voz precisa da Lumaro ligada. O filme segue só com legendas.").waitFor();
    await film.getByRole("button", { name: "Ouvir a voz" }).waitFor();
    await film.getByRole("button", { name: "Pausa" }).click();
    await film.getByRole("button", { name: "Momento seguinte" }).click();
    await expect.poll(() => film.getByRole("button", { name: "Momento 2 de 11" }).getAttribute("aria-current")).toBe("step");
    await film.locator(".cx-intro-caption").getByText("Escreve a tua resolução como na escola", { exact: false }).waitFor();
    await film.getByRole("button", { name: "Calar a música" }).click();
    expect(await page.evaluate(() => localStorage.getItem("lumaro-intro-sound"))).toBe("off");
    await film.getByRole("button", { name: "Ouvir a música" }).waitFor();
    // "Back" closes it and it counts as seen.
    await page.goBack();
    await expect.poll(() => film.count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("lumaro-intro-seen"))).toBe("0.1");
    await page.reload();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await page.waitForTimeout(300);
    expect(await film.count()).toBe(0);

    await page.getByRole("navigation").getByRole("button", { name: "Eu" }).click();
    await page.getByRole("heading", { name: "O que sei de ti" }).waitFor();
    // A computer has no photographs library to keep camera photographs in.
    expect(await page.getByText(/^Guardar também no/).count()).toBe(0);
    await page.getByRole("button", { name: "Ver a introdução" }).click();
    await film.waitFor();
    await film.getByRole("button", { name: "Ouvir a música" }).waitFor();
    await film.getByRole("button", { name: "Fechar a introdução" }).click();
    await expect.poll(() => film.count()).toBe(0);
    await page.getByRole("heading", { name: "O que sei de ti" }).waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("on a phone, keeps camera photographs in its photographs once allowed, and stays off when refused", async () => {
    const { context, page, errors } = await open({ width: 390, height: 844 });
    const library = { answer: { ok: true, value: { state: "granted" } }, asked: 0 };
    // The page is told it runs on a phone, whose web-view shell has the
    // photos plug-in (answered here).
    await page.route("**/__lumaro/invoke", async (route) => {
      const sent = JSON.parse(route.request().postData() ?? "{}");
      if (sent.command === "request_photo_library") {
        library.asked += 1;
        return route.fulfill({ contentType: "application/json", body: JSON.stringify(library.answer) });
      }
      if (sent.command !== "startup_status") return route.continue();
      const answer = await (await route.fetch()).json();
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ...answer, value: { ...answer.value, platform: "android" } }) });
    });
    await reloadTo(page, { screen: "me", depth: 1 });
    const setting = page.getByRole("checkbox", { name: /Guardar também no telemóvel/ });
    await page.getByRole("heading", { name: "O que sei de ti" }).waitFor();
    await setting.waitFor();
    await setting.click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("lumaro-keep-camera-photos"))).toBe("1");
    await setting.click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("lumaro-keep-camera-photos"))).toBe(null);
    library.answer = { ok: true, value: { state: "denied" } };
    await setting.click();
    await page.getByText("Não tenho autorização para guardar nas tuas fotografias.").waitFor();
    expect(await setting.isChecked()).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem("lumaro-keep-camera-photos"))).toBe(null);
    expect(library.asked).toBe(2);
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-me-phone-photos.png") });
    // A shell without the plug-in: the setting goes.
    library.answer = { ok: false, value: { code: "photos_unavailable", message: "" } };
    await setting.click();
    await expect.poll(() => setting.count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  for (const locale of ["pt-BR", "en"]) {
    for (const scheme of ["light", "dark"]) {
      for (const [sizeName, width, height] of [["narrow", 390, 844], ["wide", 1280, 900]]) {
        it(`draws the introduction film whole in ${locale}, ${scheme}, ${sizeName}`, async () => {
          const { context, page, errors } = await open({ width, height, locale, scheme, intro: true });
          const en = locale === "en";
          const film = page.getByRole("dialog", { name: en ? "The introduction to Lumaro" : "A introdução da Lumaro" });
          await film.waitFor();
          await film.getByRole("button", { name: en ? "Pause" : "Pausa" }).click();
          await film.getByRole("button", { name: en ? "Moment 10 of 11" : "Momento 10 de 11" }).click();
          await film.getByRole("img", { name: /Pedro Nunes/ }).waitFor();
          expect.soft(await page.evaluate(layoutFaults), `layout of the film in ${locale} ${scheme} ${sizeName}`).toEqual([]);
          expect.soft(await wordFaults(page), `words of the film in ${locale} ${scheme} ${sizeName}`).toEqual([]);
          const box = await film.boundingBox();
          expect(box.x).toBeGreaterThanOrEqual(0);
          expect(box.x + box.width).toBeLessThanOrEqual(width + 1);
          await page.screenshot({ path: path.join(ARTIFACTS, `corrector-intro-${locale}-${scheme}-${sizeName}.png`) });
          expect(errors).toEqual([]);
          await context.close();
        });
      }
    }
  }

  for (const locale of ["pt-BR", "en"]) {
    for (const scheme of ["light", "dark"]) {
      for (const [sizeName, width, height] of [["narrow", 390, 844], ["wide", 1280, 900]]) {
        it(`is drawn whole in ${locale}, ${scheme}, ${sizeName}`, async () => {
          const { context, page, errors } = await openScene({ width, height, locale, scheme }, "aposta");
          const scene = page.locator(".cx-scene");
          await scene.getByRole("button", { name: locale === "en" ? "Moment 3 of 5" : "Momento 3 de 5" }).click();
          await scene.getByRole("group", { name: locale === "en" ? "Your bet" : "A tua aposta" }).waitFor();
          await expect.poll(() => page.locator(".cx-scene-note").count(), { timeout: limit(15_000) }).toBeGreaterThan(0);
          // With the list of moments open.
          await scene.getByRole("button", { name: locale === "en" ? "Moments" : "Momentos", exact: true }).click();
          await page.getByRole("list", { name: locale === "en" ? "The scene's moments" : "Os momentos da cena" }).waitFor();
          await expectDrawn(page, `the scene in ${locale} ${scheme} ${sizeName}`);
          // The bet holds the scene still: every control of it and of its
          // list of moments has a ring that is seen.
          await stillFrame(page);
          expect.soft(await ringFaults(page), `focus rings of the scene's bet in ${locale} ${scheme} ${sizeName}`).toEqual([]);
          await page.screenshot({ path: path.join(ARTIFACTS, `corrector-scene-${locale}-${scheme}-${sizeName}.png`) });
          // The same scene's course as a small board on the practice screen.
          await goTo(page, { screen: "practice", slip: "minus-square", from: "list", depth: 1 });
          const board = page.locator('.cx-scene-small[data-scene="balanca"]');
          await board.locator("svg g").first().waitFor();
          await board.scrollIntoViewIfNeeded();
          await expectDrawn(page, `the practice screen's scene in ${locale} ${scheme} ${sizeName}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `corrector-practice-scene-${locale}-${scheme}-${sizeName}.png`) });
          // The course's scenes as cards in its list.
          await goTo(page, { screen: "learn", domain: "algebra", depth: 1 });
          const cards = page.getByRole("region", { name: locale === "en" ? "Scenes" : "Cenas" });
          await cards.locator('.cx-scene-card[data-scene="balanca"] svg g').first().waitFor();
          await cards.scrollIntoViewIfNeeded();
          await expectDrawn(page, `the course's scene cards in ${locale} ${scheme} ${sizeName}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `corrector-scene-cards-${locale}-${scheme}-${sizeName}.png`) });
          expect(errors).toEqual([]);
          await context.close();
        });
      }
    }
  }
});

// Half a second of a quiet tone as a WAV file, in base64.
function toneWav() {
  const rate = 8000;
  const samples = rate / 2;
  const buffer = Buffer.alloc(44 + samples);
  buffer.write("RIFF", 0);
  buffer.writeUInt32LE(36 + samples, 4);
  buffer.write("WAVEfmt ", 8);
  buffer.writeUInt32LE(16, 16);
  buffer.writeUInt16LE(1, 20);
  buffer.writeUInt16LE(1, 22);
  buffer.writeUInt32LE(rate, 24);
  buffer.writeUInt32LE(rate, 28);
  buffer.writeUInt16LE(1, 32);
  buffer.writeUInt16LE(8, 34);
  buffer.write("data", 36);
  buffer.writeUInt32LE(samples, 40);
  for (let i = 0; i < samples; i += 1) buffer[44 + i] = 128 + Math.round(20 * Math.sin(i / 4));
  return buffer.toString("base64");
}

// A moment of silence, a second of a loud tone and silence again, as a
// 16 kHz WAV file in base64: the question the fake microphone says.
function spokenWav() {
  const rate = 16000;
  const shape = [[300, 0], [1000, 0.3], [4000, 0]];
  const count = shape.reduce((sum, [ms]) => sum + (rate * ms) / 1000, 0);
  const out = Buffer.alloc(44 + count * 2);
  out.write("RIFF", 0);
  out.writeUInt32LE(36 + count * 2, 4);
  out.write("WAVEfmt ", 8);
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write("data", 36);
  out.writeUInt32LE(count * 2, 40);
  let at = 0;
  for (const [ms, level] of shape) {
    for (let i = 0; i < (rate * ms) / 1000; i += 1, at += 1) out.writeInt16LE(Math.round(32767 * level * Math.sin((2 * Math.PI * 300 * at) / rate)), 44 + at * 2);
  }
  return out.toString("base64");
}

// The online service of scenes: speech for any lines, and answers to a
// question about the balance, the first of which types a digit.
function startOnline() {
  const asked = [];
  const spoken = [];
  const heard = [];
  const clips = [];
  const tone = toneWav();
  const server = createServer((request, response) => {
    const pieces = [];
    request.on("data", (piece) => pieces.push(piece));
    request.on("end", () => {
      let sent = null;
      try {
        sent = pieces.length > 0 ? JSON.parse(Buffer.concat(pieces).toString("utf8")) : null;
      } catch {
        sent = null;
      }
      const reply = (status, value) => {
        response.writeHead(status, { "content-type": "application/json" });
        response.end(JSON.stringify(value));
      };
      // The live conversation a question by voice opens: the listening
      // stream is not offered, so the recording is sent and heard.
      if (request.method === "POST" && request.url === "/v1/live/sessions") return reply(200, { id: "0123456789abcdef0123456789abcdef" });
      if (request.method === "POST" && request.url.startsWith("/v1/live/sessions/")) {
        if (request.url.endsWith("/heard")) {
          heard.push(pieces.reduce((sum, piece) => sum + piece.length, 0));
          return reply(200, { said: "Porque fica a balança direita?" });
        }
        if (request.url.endsWith("/end")) {
          response.writeHead(204);
          return response.end();
        }
        return reply(404, { error: "not_found" });
      }
      // The voice store: every recording is the tone.
      if (request.method === "GET" && request.url.startsWith("/media/voice/")) {
        clips.push(request.url);
        response.writeHead(200, { "content-type": "audio/mpeg" });
        return response.end(Buffer.from(tone, "base64"));
      }
      if (request.method === "POST" && request.url === "/v1/scenes/say") {
        spoken.push(sent);
        return reply(200, { sounds: (sent.lines ?? []).map(() => tone), kind: "wav" });
      }
      if (request.method === "POST" && request.url === "/v1/scenes/balanca/ask") {
        asked.push(sent);
        const say = asked.length === 1 ? "Há 11 de cada lado." : "Os dois pratos pesam {=esquerda}.";
        const text = JSON.stringify({ moments: [{ say, spot: ["prato-esquerdo"], claims: [["equal", "esquerda", "direita"]] }] });
        return reply(200, { text, again: `volta-${asked.length}` });
      }
      reply(404, {});
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, asked, spoken, heard, clips, port: server.address().port })));
}

describe.skipIf(!present)("scenes with a fake online service", () => {
  let online;
  let onlineBridge;
  let onlineData;
  let onlineBrowser;

  beforeAll(async () => {
    onlineData = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    online = await startOnline();
    await signInOnDevice(onlineData);
    const env = { ...process.env, LUMARO_SERVICE_URL: `http://127.0.0.1:${online.port}` };
    // The signed-in account keeps its notebooks on this device: the fake
    // online service speaks the account's requests, not the online notebook's.
    onlineBridge = await startBridge(["--data", onlineData, "--page", pageFolder(), "--languages", "pt-BR", "--interface", "corrector", "--notebooks", "here"], { env });
    // The learner's voice: Chromium's fake microphone plays a second of tone.
    const voice = path.join(onlineData, "voice.wav");
    await writeFile(voice, Buffer.from(spokenWav(), "base64"));
    onlineBrowser = await chromium.launch({
      executablePath: CHROMIUM,
      args: [...FLAGS, "--autoplay-policy=no-user-gesture-required", "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", `--use-file-for-fake-audio-capture=${voice}%noloop`],
      headless: true,
    });
  });

  afterAll(async () => {
    await onlineBrowser?.close();
    await onlineBridge?.stop();
    online?.server.close();
    if (onlineData) await rm(onlineData, { recursive: true, force: true });
  });

  it("speaks the scene and answers a free question in rounds, checked", async () => {
    const { context, page, errors } = await openCorrector(onlineBrowser, onlineBridge.address, { width: 1280, height: 900, storage: { ...SIGNED_IN_STORAGE, "lumaro-voz": "rex" } });
    context.setDefaultTimeout(15_000);
    // Clips slow to start, as on a busy machine: the learner's pause comes
    // before the first one starts, and cuts its start short as a web view
    // does. The voice must go on being heard all the same.
    await context.addInitScript(() => {
      const { play, pause } = HTMLMediaElement.prototype;
      HTMLMediaElement.prototype.pause = function () {
        this.startCutShort?.(new DOMException("The play() request was interrupted by a call to pause().", "AbortError"));
        this.startCutShort = null;
        return pause.call(this);
      };
      HTMLMediaElement.prototype.play = function () {
        return new Promise((resolve, reject) => {
          this.startCutShort = reject;
          setTimeout(() => {
            if (this.startCutShort !== reject) return;
            this.startCutShort = null;
            play.call(this).then(resolve, reject);
          }, 2000);
        });
      };
    });
    await page.locator(".cx-screen").first().waitFor();
    await goTo(page, { screen: "scene", scene: "balanca", depth: 1 });
    const scene = page.locator('.cx-scene[data-scene="balanca"]');
    await scene.waitFor();
    // The line's recording in the voice chosen for reading, then the next
    // moment's, fetched ahead.
    await expect.poll(() => online.clips.slice(0, 2), { timeout: limit(15_000) }).toEqual(["/media/voice/rex/scenes/balanca-inicio.mp3", "/media/voice/rex/scenes/balanca-aposta.mp3"]);
    // The voice was there: whatever headless Chromium does with the clip,
    // the page never says that Lumaro is needed.
    expect((await page.locator(".cx-scene-note").allInnerTexts()).join(" ")).not.toContain("precisa da Lumaro ligada");

    await scene.getByRole("button", { name: "Pausar" }).click();
    await scene.getByRole("button", { name: "Pergunta-me sobre este momento." }).click();
    const sheet = page.getByRole("complementary", { name: "Pergunta-me sobre este momento." });
    await sheet.getByRole("textbox", { name: "Pergunta sobre este momento" }).fill("Porque está direita?");
    await sheet.getByRole("button", { name: "Perguntar", exact: true }).click();
    const listed = page.getByRole("region", { name: "A resposta, frase a frase" });
    await expect.poll(() => listed.count(), { timeout: limit(20_000) }).toBe(1);
    expect(await listed.innerText()).toContain("Os dois pratos pesam 11.");
    expect(await listed.innerText()).toContain("Composta agora. As medidas foram conferidas; as frases são da Lumaro.");
    expect(online.asked).toHaveLength(2);
    expect(online.asked[0]).toMatchObject({ language: "pt" });
    expect(online.asked[0]).not.toHaveProperty("again");
    expect(online.asked[1].again).toBe("volta-1");
    expect(JSON.parse(online.asked[1].now).failures.join()).toContain("digit");
    expect(JSON.parse(online.asked[0].now)).toMatchObject({ scene: "balanca", question: "Porque está direita?" });
    // The answer's sentence is said by the synthesised voice, with the
    // question's continuation token.
    await expect.poll(() => online.spoken.map((entry) => entry.lines), { timeout: limit(15_000) }).toContainEqual(["Os dois pratos pesam 11."]);
    expect(online.spoken.find((entry) => entry.lines[0] === "Os dois pratos pesam 11.")).toMatchObject({ voice: "rex", token: "volta-2" });
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-scene-composed-pt-BR.png") });
    expect(errors).toEqual([]);
    await context.close();
  }, limit(90_000));

  it("gives the introduction film its recorded voice, its captions lit as the words are said", async () => {
    const { context, page, errors } = await openCorrector(onlineBrowser, onlineBridge.address, { width: 1280, height: 900, intro: true, storage: SIGNED_IN_STORAGE });
    context.setDefaultTimeout(15_000);
    const film = page.getByRole("dialog", { name: "A introdução da Lumaro" });
    await film.waitFor();
    // Each moment's recording, one after the other.
    await expect.poll(() => online.clips.filter((clip) => clip.includes("/intro/")).slice(0, 3), { timeout: limit(15_000) }).toEqual(["/media/voice/eve/intro/hello.mp3", "/media/voice/eve/intro/write.mp3", "/media/voice/eve/intro/photo.mp3"]);
    expect(await film.getByText("O filme segue só com legendas", { exact: false }).count()).toBe(0);
    // Its clip holds the first moment while it speaks (the tone is half a
    // second: the moment then goes on at its own length).
    await film.getByRole("button", { name: "Calar a voz" }).waitFor();
    await film.getByRole("button", { name: "Calar a voz" }).click();
    await film.getByRole("button", { name: "Ouvir a voz" }).waitFor();
    await film.getByRole("button", { name: "Ouvir a voz" }).click();
    await film.getByRole("button", { name: "Calar a voz" }).waitFor();
    await expect.poll(() => film.locator(".cx-intro-lit").count(), { timeout: limit(15_000) }).toBeGreaterThan(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("asks a question by voice, and speaks a moment's clips one after another", async () => {
    const { context, page, errors } = await openCorrector(onlineBrowser, onlineBridge.address, { width: 1280, height: 900, storage: SIGNED_IN_STORAGE });
    context.setDefaultTimeout(15_000);
    await context.grantPermissions(["microphone"], { origin: new URL(onlineBridge.address).origin });
    await page.locator(".cx-screen").first().waitFor();
    await goTo(page, { screen: "scene", scene: "balanca", depth: 1 });
    const scene = page.locator('.cx-scene[data-scene="balanca"]');
    await scene.waitFor();
    await scene.getByRole("button", { name: "Pausar" }).click();
    await scene.getByRole("button", { name: "Pergunta-me sobre este momento." }).click();
    const sheet = page.getByRole("complementary", { name: "Pergunta-me sobre este momento." });
    const before = online.asked.length;
    await sheet.getByRole("button", { name: "Perguntar por voz" }).click();
    // The words heard are written in the box and asked as a typed question.
    await expect.poll(() => online.asked.length, { timeout: limit(20_000) }).toBeGreaterThan(before);
    expect(online.heard.length).toBe(1);
    expect(online.heard[0]).toBeGreaterThan(0);
    expect(JSON.parse(online.asked[before].now).question).toBe("Porque fica a balança direita?");
    expect(await sheet.getByRole("textbox", { name: "Pergunta sobre este momento" }).inputValue()).toBe("Porque fica a balança direita?");
    await page.getByRole("region", { name: "A resposta, frase a frase" }).waitFor({ timeout: limit(20_000) });

    // The last moment of the sine speaks two clips, asked together.
    await goTo(page, { screen: "scene", scene: "aposta", depth: 2 });
    const sine = page.locator('.cx-scene[data-scene="aposta"]');
    await sine.waitFor();
    await sine.getByRole("button", { name: "Momento 5 de 5" }).click();
    await expect.poll(() => online.clips.filter((clip) => clip.includes("/aposta-fim")), { timeout: limit(15_000) }).toEqual(["/media/voice/eve/scenes/aposta-fim.mp3", "/media/voice/eve/scenes/aposta-fim-devagar.mp3"]);
    expect(errors).toEqual([]);
    await context.close();
  }, limit(90_000));
});
