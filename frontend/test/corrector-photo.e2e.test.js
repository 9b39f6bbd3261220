// Photographed pages end to end: the built page in Debian's Chromium against
// the real application service (the loopback test bridge) and a fake page
// reader on 127.0.0.1 standing in for the page-photo service. A learner
// chooses a photograph, watches it kept with its progress, sees it read and
// marked with the wrong line ringed, opens the explanation of the slip,
// corrects the line the reader misread and finds the page marked again; a
// reload in the middle of an import carries it on from the bytes already
// kept. The page, photograph and explanation screens are drawn in light and
// dark, Portuguese and English, and none may be blank, cut off or show a word
// the tables lack. Screenshots go to build/artifacts/.
import { createServer } from "node:http";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge, commandOf, loseFirst } = bridgeSetup;
const FIXTURE = path.join(import.meta.dirname, "fixtures/page.jpg");

let outDir;
let dataDir;
// The pictures the tests make to choose, kept out of the shared page folder.
let picturesDir;
let bridge;
let address;
let browser;
let reader;
let readerAddress;
let served = false;

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);

// The reading the fake reader gives of the fixture: four lines, the second
// misread ("-" read as "+"), each with its outline on the 600 by 800 picture.
const READ_LINES = ["2x + 3 = 11", "2x = 11 + 3", "2x = 8", "x = 4"];
function readingOf(lines) {
  return {
    text: lines.join("\n"),
    line_data: lines.map((text, index) => {
      const y = 80 + index * 80;
      return { type: "math", text, cnt: [[80, y], [420, y], [420, y + 40], [80, y + 40]], confidence: 0.98, included: true };
    }),
    confidence: 0.97,
    request_id: "fake-1",
  };
}

function startReader() {
  const seen = [];
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (piece) => (body += piece));
    request.on("end", () => {
      seen.push({ url: request.url, bytes: body.length });
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify(readingOf(READ_LINES)));
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, seen, port: server.address().port })));
}

const open = (options) => openCorrector(browser, address, options);

// A photographed page made through the service as the page makes it, read
// and marked: answers its notebook id.
async function photographedPage() {
  const bytes = await readFile(FIXTURE);
  const { createHash, randomUUID } = await import("node:crypto");
  const made = await call("create_notebook", { commandId: randomUUID(), title: "Página", notation: "pt" });
  const notebookId = made.notebook.id;
  const importId = randomUUID();
  const sha256 = createHash("sha256").update(bytes).digest("hex");
  const begun = await call("begin_page_import", { notebookId, importId, name: "pagina.jpg", mime: "image/jpeg", origin: "upload", byteLength: bytes.length, sha256 });
  await call("write_page_import_chunk", { notebookId, importId, offset: 0, sha256, bytes: bytes.toString("base64") });
  const envelope = async (payload) => ({ commandId: randomUUID(), notebookId, expectedRevision: (await call("open_notebook", { notebookId })).notebook.revision, payload });
  await call("finish_page_import", await envelope({ importId, publicationToken: begun.publicationToken }));
  const view = await call("open_notebook", { notebookId });
  const pageVersionId = view.pages.entries[0].pageVersionId;
  await call("extract_pages", await envelope({ pageVersionIds: [pageVersionId] }));
  let attempt = null;
  await expect
    .poll(async () => {
      attempt = (await call("list_page_extractions", { notebookId, pageVersionId })).attempts[0];
      return ["complete", "empty", "failed", "canceled"].includes(attempt?.status);
    })
    .toBe(true);
  await call("mark_page", await envelope({ pageVersionId, extractionId: attempt.id }));
  return notebookId;
}

describe.skipIf(!present)("photographed pages against the real service and a fake page reader", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    picturesDir = await mkdtemp(path.join(tmpdir(), "lumaro-pictures-"));
    await mkdir(ARTIFACTS, { recursive: true });
    reader = await startReader();
    readerAddress = `http://127.0.0.1:${reader.port}/v3/text`;
    const env = { ...process.env, MATHPIX_APP_ID_LUMARO: "fake-reader-id", MATHPIX_APP_KEY_LUMARO: "fake-reader-key" };
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector", "--page-reader", readerAddress], { env });
    address = bridge.address;
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    served = true;
    // Starting the service and the browser can take minutes on a machine
    // shared with other builds.
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    reader?.server.close();
    for (const dir of [dataDir, picturesDir]) if (dir) await rm(dir, { recursive: true, force: true });
  });

  it("keeps a chosen photograph with its progress, reads and marks it, explains the slip, and marks it again after a misread line is corrected", async () => {
    expect(served).toBe(true);
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();

    // The last step of the import waits a moment, so the progress shows.
    let releaseFinish;
    const finishHeld = new Promise((resolve) => (releaseFinish = resolve));
    await page.route("**/__lumaro/invoke", async (route) => {
      if (commandOf(route.request()).command === "finish_page_import") await finishHeld;
      await route.continue().catch(() => {});
    });
    await page.setInputFiles("input[data-photo='upload']", FIXTURE);
    await page.getByRole("heading", { name: "A guardar a fotografia." }).waitFor();
    const bar = page.getByRole("progressbar", { name: "Fotografia a guardar" });
    await expect.poll(() => bar.getAttribute("aria-valuenow")).toBe("80");
    await expectDrawn(page, "keeping a photograph");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-keeping-pt-BR-light-narrow.png") });
    releaseFinish();
    await page.unroute("**/__lumaro/invoke");

    // Read and marked: the misread line is the one wrong line, ringed.
    const title = page.locator(".cx-page-title");
    await expect.poll(() => title.innerText(), { timeout: limit(20_000) }).toMatch(/linha 2/);
    // Marked and shown, the place is the page itself: reloading it does not mark it again.
    await expect.poll(() => page.evaluate(() => history.state.route.screen)).toBe("page");
    const marked = [];
    page.on("request", (request) => request.url().endsWith("/__lumaro/invoke") && commandOf(request).command === "mark_page" && marked.push(request));
    await page.reload();
    await page.locator(".cx-ring.cx-tone-wrong").waitFor();
    expect(marked).toEqual([]);
    await page.locator(".cx-photo-frame img").waitFor();
    await expect.poll(() => page.locator(".cx-ring").count()).toBe(4);
    expect(await page.locator(".cx-ring.cx-tone-wrong").count()).toBe(1);
    expect(await page.locator(".cx-ring.cx-tone-wrong .cx-ring-number").innerText()).toBe("2");
    expect(reader.seen.length).toBeGreaterThan(0);
    await expectDrawn(page, "the marked photograph");

    // The explanation of the slip.
    await page.locator(".cx-line.cx-tone-wrong").getByRole("button", { name: "Ver porquê" }).click();
    await page.getByRole("heading", { name: "Porque é que a linha 2 está errada" }).waitFor();
    expect(await page.locator(".cx-explanation .cx-eyebrow").innerText()).toBe("linha 2, comparada com a linha 1");
    expect(await page.locator(".cx-explain-step").count()).toBeGreaterThanOrEqual(4);
    await expectDrawn(page, "the explanation");
    // Practice for the slip is offered, and leads to its first exercise.
    const offer = page.locator('[data-offer="practice"]');
    expect(await offer.innerText()).toBe("Praticar isto · 3 exercícios");
    await offer.click();
    await page.locator(".cx-practice .cx-practice-card").waitFor();
    await page.locator(".cx-practice .cx-back").click();
    await page.getByRole("heading", { name: "Porque é que a linha 2 está errada" }).waitFor();
    await page.getByRole("button", { name: "Voltar à página" }).click();
    await page.locator(".cx-ring.cx-tone-wrong").waitFor();

    // The small steps from line 1 to line 3, done in the learner's head.
    await page.locator(".cx-line").nth(2).getByRole("button", { name: "Ver os passos" }).click();
    await page.getByRole("heading", { name: "Como se chega à linha 3" }).waitFor();
    await page.getByText("Entre a linha 1 e a linha 3 há dois passos pequenos. Fizeste-os de cabeça.").waitFor();
    await page.getByText("Tirar 3 aos dois membros").waitFor();
    await expectDrawn(page, "the small steps");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-steps-pt-BR-light-narrow.png") });
    await page.getByRole("button", { name: "Percebi. Abrir a linha 4" }).click();
    await page.getByRole("heading", { name: "Como se chega à linha 4" }).waitFor();
    await page.getByRole("button", { name: "Voltar à página" }).click();
    await page.locator(".cx-ring.cx-tone-wrong").waitFor();

    // The whole photograph, zoomed by a double click and closed with Escape.
    await page.getByRole("button", { name: "Ver a fotografia inteira" }).click();
    await page.getByRole("heading", { name: "A fotografia da tua página" }).waitFor();
    await page.locator(".cx-viewer-picture img").waitFor();
    await page.getByText("Clica duas vezes para ver mais perto, e outra vez para voltar.").waitFor();
    const box = await page.locator(".cx-viewer-box").boundingBox();
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await page.getByText("2,5×").waitFor();
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await expect.poll(() => page.getByText("2,5×").count()).toBe(0);
    await page.keyboard.press("Escape");
    await page.locator(".cx-page-title").waitFor();

    // The reader misread the second line: corrected, the page is marked again.
    await page.getByRole("button", { name: "Mais opções" }).click();
    await page.getByRole("menuitem", { name: "Corrigir o que li" }).click();
    await page.getByRole("button", { name: "Corrigir a linha 2" }).click();
    await page.getByRole("heading", { name: "Foi isto que escreveste?" }).waitFor();
    // What was written: the cut of the photograph where the line is.
    await expect.poll(() => page.locator(".cx-photo-cut").evaluate((cut) => getComputedStyle(cut).backgroundImage)).toMatch(/^url\("blob:/);
    await page.getByRole("button", { name: "Não é isto: corrigir" }).click();
    await page.getByLabel("A linha corrigida").fill("2x = 11 - 3");
    await page.getByRole("button", { name: "Guardar" }).click();
    await expect.poll(() => page.locator(".cx-page-title").innerText(), { timeout: limit(20_000) }).toMatch(/^✓?\s*Não encontrei erros\.$/);
    expect(await page.locator(".cx-ring.cx-tone-wrong").count()).toBe(0);
    await page.getByText("corrigida por ti").waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("carries on an import cut short by a reload from the bytes already kept", async () => {
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    // A picture that is still more than one chunk once prepared: noise
    // compresses badly.
    const big = path.join(picturesDir, "noise.png");
    const encoded = await page.evaluate(async () => {
      const canvas = document.createElement("canvas");
      canvas.width = 900;
      canvas.height = 1200;
      const context2d = canvas.getContext("2d");
      const pixels = context2d.createImageData(900, 1200);
      let state = 12345;
      for (let i = 0; i < pixels.data.length; i += 1) {
        state = (state * 1103515245 + 12345) >>> 0;
        pixels.data[i] = i % 4 === 3 ? 255 : state >>> 24;
      }
      context2d.putImageData(pixels, 0, 0);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = "";
      for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
      return btoa(text);
    });
    await writeFile(big, Buffer.from(encoded, "base64"));

    // The second chunk never arrives: the page is reloaded while it waits, and
    // the import goes on after the reload from the first chunk's end.
    const offsets = [];
    const after = [];
    let holding = true;
    let held = null;
    const heldNow = new Promise((resolve) => (held = resolve));
    await page.route("**/__lumaro/invoke", async (route) => {
      const sent = commandOf(route.request());
      if (sent.command === "write_page_import_chunk") {
        (holding ? offsets : after).push(sent.payload.args.offset);
        if (holding && sent.payload.args.offset > 0) {
          held();
          return;
        }
      }
      await route.continue().catch(() => {});
    });
    await page.setInputFiles("input[data-photo='upload']", big);
    await heldNow;
    expect(offsets).toEqual([0, 262144]);
    const { notebookId } = await page.evaluate(() => JSON.parse(sessionStorage.getItem("lumaro-photo-keeping")));
    holding = false;
    await page.reload();
    await expect.poll(() => page.evaluate(() => history.state?.route?.screen), { timeout: limit(20_000) }).toBe("page");
    expect(await page.evaluate(() => history.state.route.notebookId)).toBe(notebookId);
    expect(after.length).toBeGreaterThan(0);
    expect(after[0]).toBe(262144);
    expect(await page.evaluate(() => sessionStorage.getItem("lumaro-photo-keeping"))).toBe(null);
    const view = await call("open_notebook", { notebookId });
    expect(view.pages.entries.length).toBe(1);
    await page.locator(".cx-page-title").waitFor({ timeout: limit(20_000) });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("ends a failed keep on its note: another picture for one that cannot be opened, the whole import again otherwise", async () => {
    const { context, page, errors } = await open({ locale: "en", scheme: "dark" });
    await page.getByRole("heading", { name: "Today" }).waitFor();
    const broken = path.join(picturesDir, "broken.png");
    await writeFile(broken, Buffer.from("this is not a picture at all"));
    await page.setInputFiles("input[data-photo='upload']", broken);
    await page.getByRole("heading", { name: "I couldn't save the photograph." }).waitFor({ timeout: limit(20_000) });
    await page.getByText("I couldn't open this photograph. Choose another one.").waitFor();
    expect(await page.getByRole("button", { name: "Try again" }).count()).toBe(0);
    await expectDrawn(page, "a picture that cannot be opened");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-keeping-failed-en-dark-narrow.png") });
    await page.getByRole("button", { name: "Back" }).click();
    await page.getByRole("heading", { name: "Today" }).waitFor();

    // The first attempt to begin the import is lost on the way.
    await loseFirst(page, "begin_page_import");
    await page.setInputFiles("input[data-photo='upload']", FIXTURE);
    await page.getByText("Something went wrong while saving. Try again.").waitFor({ timeout: limit(20_000) });
    await page.getByRole("button", { name: "Try again" }).click();
    await expect.poll(() => page.evaluate(() => history.state?.route?.screen), { timeout: limit(20_000) }).toBe("page");
    await page.locator(".cx-ring.cx-tone-wrong").waitFor();
    await page.unroute("**/__lumaro/invoke");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("says so when no page reader is set up, and offers writing the page instead", async () => {
    // A second service over its own data, with no reader keys at all.
    const data = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    const env = { ...process.env };
    delete env.MATHPIX_APP_ID_LUMARO;
    delete env.MATHPIX_APP_KEY_LUMARO;
    const plain = await startBridge(["--data", data, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"], { env });
    const there = plain.address;
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, locale: "pt-BR" });
    context.setDefaultTimeout(limit(30_000));
    await context.addInitScript(() => localStorage.setItem("lumaro-intro-seen", "0.1"));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    try {
      await page.goto(there);
      await page.getByRole("heading", { name: "Hoje" }).waitFor();
      await page.setInputFiles("input[data-photo='upload']", FIXTURE);
      await page.getByText("Não há nenhum leitor de fotografias configurado neste computador.").waitFor({ timeout: limit(20_000) });
      // Reading again cannot run without a reader: it is not offered.
      expect(await page.getByRole("button", { name: "Tentar de novo" }).count()).toBe(0);
      await page.getByText("Ainda não li esta página.").waitFor();
      await page.locator(".cx-photo-frame img").waitFor();
      await expectDrawn(page, "a page without a reader");
      await page.screenshot({ path: path.join(ARTIFACTS, "corrector-photo-no-reader-pt-BR-light-narrow.png") });
      await page.getByRole("button", { name: "Escrever a página" }).click();
      await page.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
      expect(errors).toEqual([]);
    } finally {
      await context.close();
      await plain.stop();
      await rm(data, { recursive: true, force: true });
    }
  });

  const looks = [];
  for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) for (const [size, width, height] of [["narrow", 390, 844], ["wide", 1280, 832]]) looks.push([locale, scheme, size, width, height]);

  let shown = null;
  it.each(looks)("draws the page, photograph and explanation screens in %s, %s, %s", async (locale, scheme, size, width, height) => {
    shown ??= await photographedPage();
    const notebookId = shown;
    const { context, page, errors } = await open({ width, height, locale, scheme });
    const pt = locale === "pt-BR";
    const shot = (name) => page.screenshot({ path: path.join(ARTIFACTS, `corrector-${name}-${locale}-${scheme}-${size}.png`) });
    await page.locator(".cx-stage").waitFor();
    const visit = async (route) => {
      await page.evaluate((place) => history.pushState({ route: { ...place, depth: 1 } }, ""), route);
      await page.reload();
    };

    await visit({ screen: "page", notebookId });
    await page.locator(".cx-ring.cx-tone-wrong").waitFor();
    await page.locator(".cx-photo-frame img").waitFor();
    await expectDrawn(page, "the photographed page");
    await shot("photo-page");

    await visit({ screen: "photo", notebookId });
    await page.getByRole("heading", { name: pt ? "A fotografia da tua página" : "The photograph of your page" }).waitFor();
    await page.locator(".cx-viewer-picture img").waitFor();
    await expectDrawn(page, "the photograph");
    await shot("photo-viewer");

    await visit({ screen: "explanation", notebookId, exercise: 0, line: 1, fromPage: false });
    await page.getByRole("heading", { name: pt ? "Porque é que a linha 2 está errada" : "Why line 2 is wrong" }).waitFor();
    await expectDrawn(page, "the explanation");
    await shot("explanation");
    expect(errors).toEqual([]);
    await context.close();
  });
});
