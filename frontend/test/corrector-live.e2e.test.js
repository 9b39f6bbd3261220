// Lumaro Live end to end: the built page in Debian's Chromium against the
// loopback test bridge, whose account client talks to the fake online
// service (support/fake-accounts.js) for the desk, the turns, the tutor's
// voice and the listening stream. Chromium's fake media device plays a short
// tone from a file as the learner's voice. The learner opens tabs on the
// desk (kept by the service), starts a conversation, sends a message, hears
// the answer with its slate and link, opens the link as a tab, speaks a
// question whose words come back through the listening stream, and stops the
// conversation. Then the room is drawn in both languages, light and dark,
// narrow and wide. Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector } from "./support/corrector-checks.js";
import { CODE, HEARD_FINAL, HEARD_INTERIM, HEARD_RECORDING, defaultReply, startFakeAccounts } from "./support/fake-accounts.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

// The learner's voice: a moment of silence, a second of tone, then silence.
function voiceFile() {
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
  return out;
}

let outDir;
let dataDir;
let bridge;
let accounts;
let browser;

// Opens the room once the page has settled: signing in, or an account in
// another language, reloads the page once on its own.
async function openRoom(page) {
  for (let tries = 0; ; tries += 1) {
    try {
      await page.waitForTimeout(1000);
      await page.waitForLoadState("load");
      await goTo(page, { screen: "live", depth: 1 });
      return;
    } catch (error) {
      if (tries >= 3) throw error;
    }
  }
}

async function signIn(page, address) {
  await page.getByLabel("Email").fill(address);
  await page.getByRole("button", { name: "Enviar o código" }).click();
  await page.getByLabel("Código de 6 algarismos").fill(CODE);
  await page.getByRole("button", { name: "Entrar", exact: true }).click();
}

describe.skipIf(!present)("Lumaro Live", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    const voice = path.join(dataDir, "voice.wav");
    await writeFile(voice, voiceFile());
    accounts = await startFakeAccounts();
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector", "--notebooks", "here"], {
      env: { ...process.env, LUMARO_SERVICE_URL: accounts.url },
    });
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: [
        ...FLAGS,
        "--use-fake-device-for-media-stream",
        "--use-fake-ui-for-media-stream",
        `--use-file-for-fake-audio-capture=${voice}%noloop`,
        "--autoplay-policy=no-user-gesture-required",
      ],
      headless: true,
    });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    await accounts?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("runs a session on the desk: tabs kept, a turn with its slate and link, the voice out and in", async () => {
    const live = accounts.state.live;
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 860, locale: "pt-BR", storage: { "lumaro-copy-offered": "1" } });
    context.setDefaultTimeout(15_000);
    await context.grantPermissions(["microphone"], { origin: new URL(bridge.address).origin });
    await page.getByRole("heading", { name: "Entrar ou criar conta" }).waitFor();
    await signIn(page, "ana@example.org");
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await openRoom(page);
    const hers = page.getByRole("region", { name: "Lumaro Live" });
    await hers.getByRole("heading", { name: "Lumaro Live" }).waitFor();
    await hers.getByText("Parada").waitFor();
    await hers.getByText("A Lumaro não está ao vivo.", { exact: false }).waitFor();

    // A tab on the library: drawn in its frame, and the desk written back.
    await page.getByRole("button", { name: "Abrir num separador novo" }).click();
    await page.getByRole("button", { name: "Um livro da biblioteca" }).click();
    await page.getByRole("tab", { name: "Livro" }).waitFor();
    const frame = page.frameLocator("iframe.lv-live-frame:not([hidden])");
    await frame.getByText("Os livros, em português").first().waitFor();
    await expect.poll(() => live.desk?.tabs?.map((tab) => [tab.kind, tab.place.screen]), { timeout: limit(15_000) }).toEqual([["book", "biblioteca"]]);
    // The tab moves to a book: the room keeps its new place.
    await frame.getByRole("button", { name: /Equações, passo a passo/ }).first().click();
    await expect.poll(() => live.desk?.tabs?.[0]?.place, { timeout: limit(15_000) }).toMatchObject({ screen: "livro", livro: "b23" });

    // A conversation and a message: the turn carries the desk and the view.
    await hers.getByRole("button", { name: "Começar" }).click();
    await hers.getByText("Ao vivo").waitFor();
    await hers.getByLabel("Escreve à Lumaro…").fill("  Como resolvo 3x + 4 = 19?  ");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await hers.getByText("Tira 4 aos dois lados", { exact: false }).waitFor();
    const sent = live.turns.at(-1);
    expect(sent.said).toBe("Como resolvo 3x + 4 = 19?");
    expect(sent.desk).toEqual([{ id: live.desk.tabs[0].id, kind: "book", title: "Livro" }]);
    expect(sent.view).toMatchObject({ tab: live.desk.tabs[0].id, kind: "book" });
    expect(sent.view.text).toContain("Equações, passo a passo");
    expect(await hers.getByLabel("Escreve à Lumaro…").inputValue()).toBe("");

    // The slate, and the tutor's two parts fetched for her voice.
    const slate = hers.getByRole("region", { name: "Resolver 3x + 4 = 19" });
    await slate.getByText("1 de 1").waitFor();
    await expect.poll(() => live.voices.map((asked) => asked.part), { timeout: limit(15_000) }).toEqual([0, 1]);
    expect(live.voices[0]).toMatchObject({ turn: "l1", voice: "eve" });
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-live-turn-pt-light-wide.png") });

    // The link she offered opens as a new tab on the reader.
    await hers.getByRole("button", { name: "Abrir «A balança»" }).click();
    await expect.poll(() => live.desk?.tabs?.length, { timeout: limit(15_000) }).toBe(2);
    expect(live.desk.tabs[1].place).toMatchObject({ screen: "leitor", livro: "b23", capitulo: "01", bloco: "i.1.4" });
    await frame.locator('[data-block-figure="i.1.6"]').waitFor();

    // Speaking: the words come back through the listening stream.
    await hers.getByRole("button", { name: "Falar com a Lumaro" }).click();
    await expect.poll(() => live.turns.some((turn) => turn.said === HEARD_FINAL), { timeout: limit(15_000) }).toBe(true);
    expect(live.listens).toBe(1);
    expect(live.frames).toBeGreaterThan(0);
    expect(live.heard).toEqual([]);
    await hers.locator(".lv-live-person").getByText(HEARD_FINAL).waitFor();
    // A turn on the reader's tab sends the chapter from the block read and its margin's links.
    const spoken = live.turns.find((turn) => turn.said === HEARD_FINAL);
    expect(spoken.view).toMatchObject({ kind: "book", chapter: "Equações do 1.º grau" });
    expect(spoken.view.text).toContain("Uma balança com 3x + 4 num prato");
    expect(spoken.offered).toEqual([
      { kind: "idea", ref: "idea:fazer-o-mesmo-aos-dois-lados", title: "Ideias" },
      { kind: "scene", ref: "scene:balanca", title: "Cenas" },
    ]);
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-live-voice-pt-light-wide.png") });

    // The stream fails after its interim words: the recording is sent
    // instead, and its words are the ones said.
    await hers.getByRole("button", { name: "Desligar o microfone" }).click();
    live.listenFails = true;
    await hers.getByRole("button", { name: "Falar com a Lumaro" }).click();
    await expect.poll(() => live.turns.some((turn) => turn.said === HEARD_RECORDING), { timeout: limit(15_000) }).toBe(true);
    expect(live.listens).toBe(2);
    expect(live.heard.length).toBe(1);
    expect(live.heard[0].type).toMatch(/^audio\//);
    expect(live.heard[0].bytes).toBeGreaterThan(0);
    expect(live.turns.some((turn) => turn.said === HEARD_INTERIM)).toBe(false);

    // The scene she offered is a small board on her side: it plays there,
    // and opens whole as a tab of its own.
    const board = hers.locator('.cx-scene-small[data-scene="balanca"]');
    await board.waitFor();
    expect(await board.getAttribute("data-playing")).toBe("false");
    await board.getByRole("button", { name: "Reproduzir" }).click();
    await expect.poll(() => board.getAttribute("data-playing")).toBe("true");
    await expect.poll(() => board.locator(".cx-scene-caption").innerText()).toContain("equilibram onze");
    await board.getByRole("button", { name: "Pausar" }).click();
    await board.scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-live-scene-board-pt-light-wide.png") });
    await board.getByRole("button", { name: "Abrir a cena «A balança»" }).click();
    await expect.poll(() => live.desk?.tabs?.length, { timeout: limit(15_000) }).toBe(3);
    expect(live.desk.tabs[2]).toMatchObject({ kind: "scene", place: { screen: "scene", scene: "balanca" } });
    await frame.locator('.cx-scene[data-scene="balanca"]').waitFor();

    // Stopping keeps what she said as a summary.
    await hers.getByRole("button", { name: "Parar a conversa" }).click();
    await hers.getByRole("region", { name: "O que fica desta conversa" }).waitFor();
    await hers.getByText("Parada").waitFor();

    // The finished conversation is listed, read and deleted.
    const before = hers.getByRole("region", { name: "Antes" });
    await before.getByRole("button", { name: "Ler esta conversa" }).first().click();
    await before.getByText("Tira 4 aos dois lados", { exact: false }).first().waitFor();
    expect(live.sessions.size).toBe(1);
    await before.getByRole("button", { name: "Apagar esta conversa" }).first().click();
    await expect.poll(() => live.sessions.size).toBe(0);
    await expect.poll(() => hers.getByRole("button", { name: "Apagar esta conversa" }).count()).toBe(0);

    // The reader hands its place to the room: a new tab on that chapter,
    // and the same tab again for the same chapter.
    await goTo(page, { screen: "leitor", livro: "b24", capitulo: "01", depth: 1 });
    await page.getByRole("toolbar").getByRole("button", { name: "Lumaro Live" }).click();
    await expect.poll(() => live.desk?.tabs?.length, { timeout: limit(15_000) }).toBe(4);
    expect(live.desk.tabs[3].place).toMatchObject({ screen: "leitor", livro: "b24", capitulo: "01" });
    expect(live.desk.active).toBe(live.desk.tabs[3].id);
    await page.goBack();
    await page.getByRole("toolbar").getByRole("button", { name: "Lumaro Live" }).click();
    await page.waitForTimeout(1500);
    expect(live.desk.tabs.length).toBe(4);
    expect(errors).toEqual([]);
    await context.close();
  }, limit(90_000));

  it("steps in when a line of the sheet on the desk goes wrong", async () => {
    const live = accounts.state.live;
    live.desk = { tabs: [{ id: "tsheet1", kind: "sheet", place: { screen: "write" } }], active: "tsheet1", layout: "both" };
    const asked = live.turns.length;
    // The greeting of a first line is left unanswered, so that the tutor has
    // not spoken when the wrong line comes.
    live.reply = (turn, count) => (turn.event?.kind === "begin" ? { quiet: true } : defaultReply(turn, count));
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 860, locale: "pt-BR", storage: { "lumaro-copy-offered": "1" } });
    context.setDefaultTimeout(15_000);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await openRoom(page);
    const hers = page.getByRole("region", { name: "Lumaro Live" });
    await page.getByRole("tab", { name: "Folha 1" }).waitFor();
    const frame = page.frameLocator("iframe.lv-live-frame:not([hidden])");
    await frame.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();
    await hers.getByRole("button", { name: "Começar" }).click();
    await hers.getByText("Ao vivo").waitFor();

    await frame.getByRole("heading", { name: "Confiro enquanto escreves" }).click();
    const marked = frame.locator(".cx-sheet .cx-lines .cx-line, .cx-sheet .cx-line");
    for (const [index, line] of ["2x + 3 = 7", "2x = 10"].entries()) {
      await page.keyboard.type(line);
      await page.keyboard.press("Enter");
      await expect.poll(() => marked.count()).toBe(index + 1);
    }
    // A wrong line is sent once, at once; a greeting of the first line may come before it.
    await expect.poll(() => live.turns.slice(asked).filter((turn) => turn.event?.kind === "wrong").length, { timeout: limit(15_000) }).toBe(1);
    expect(live.turns.slice(asked).every((turn) => ["begin", "wrong"].includes(turn.event?.kind))).toBe(true);
    const wrong = live.turns.at(-1);
    expect(wrong.said).toBe("");
    expect(wrong.event).toEqual({ kind: "wrong", line: 2 });
    expect(wrong.view.kind).toBe("sheet");
    expect(wrong.view.lines.length).toBe(2);
    expect(Array.isArray(wrong.offered)).toBe(true);
    await hers.getByText("falta tirar o 4 dos dois lados", { exact: false }).waitFor();
    // The line she speaks about is lit on the sheet.
    await expect.poll(() => marked.nth(1).evaluate((line) => line.classList.contains("lv-lit"))).toBe(true);
    // The desk kept the sheet's page once it was made.
    await expect.poll(() => live.desk.tabs[0].place.notebookId ?? null, { timeout: limit(15_000) }).not.toBeNull();
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-live-step-in-pt-light-wide.png") });

    // A refused turn says why and leaves the message in the box.
    live.reply = () => ({ error: "closed" });
    await hers.getByLabel("Escreve à Lumaro…").fill("E agora?");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await hers.getByRole("alert").getByText("A Lumaro Live está fechada por agora. Tenta daqui a pouco.").waitFor();
    expect(await hers.getByLabel("Escreve à Lumaro…").inputValue()).toBe("E agora?");
    live.reply = defaultReply;
    expect(errors).toEqual([]);
    await context.close();
  }, limit(60_000));

  it("holds back stepping in when told, offers the other pages of a slip, and sends the ring and the unread rows", async () => {
    const live = accounts.state.live;
    live.desk = { tabs: [{ id: "tsheet2", kind: "sheet", place: { screen: "write" } }], active: "tsheet2", layout: "both" };
    const asked = live.turns.length;
    live.reply = (turn, count) => (turn.event?.kind === "begin" ? { quiet: true } : defaultReply(turn, count));
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 860, locale: "pt-BR", storage: { "lumaro-copy-offered": "1" } });
    context.setDefaultTimeout(15_000);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await openRoom(page);
    const hers = page.getByRole("region", { name: "Lumaro Live" });
    const frame = page.frameLocator("iframe.lv-live-frame:not([hidden])");
    await frame.getByRole("heading", { name: "Confiro enquanto escreves" }).waitFor();

    // Stepping in turned off: kept in the desk, and a wrong line is held back.
    await hers.getByLabel("A Lumaro pode intervir sozinha").uncheck();
    await expect.poll(() => live.desk?.stepsIn, { timeout: limit(15_000) }).toBe(false);
    await hers.getByRole("button", { name: "Começar" }).click();
    await hers.getByText("Ao vivo").waitFor();
    await frame.getByRole("heading", { name: "Confiro enquanto escreves" }).click();
    const marked = frame.locator(".cx-sheet .cx-lines .cx-line, .cx-sheet .cx-line");
    for (const [index, line] of ["2x + 3 = 7", "2x = 10"].entries()) {
      await page.keyboard.type(line);
      await page.keyboard.press("Enter");
      await expect.poll(() => marked.count()).toBe(index + 1);
    }
    await page.waitForTimeout(4500);
    const wrongTurns = () => live.turns.slice(asked).filter((turn) => turn.event?.kind === "wrong");
    expect(wrongTurns()).toEqual([]);
    // Allowed again: the held line goes at the next check. Its offers hold
    // the learner's earlier page with the same slip, after the first lesson.
    await hers.getByLabel("A Lumaro pode intervir sozinha").check();
    await expect.poll(() => wrongTurns().length, { timeout: limit(15_000) }).toBe(1);
    await expect.poll(() => live.desk?.stepsIn, { timeout: limit(15_000) }).toBeUndefined();
    const wrong = wrongTurns()[0];
    expect(wrong.event).toEqual({ kind: "wrong", line: 2 });
    const pageAt = wrong.offered.findIndex((link) => link.kind === "page");
    expect(pageAt).toBe(wrong.offered[0]?.kind === "lesson" ? 1 : 0);
    expect(wrong.offered[pageAt].title).toMatch(/^A tua página de .+ · /);
    expect(wrong.offered[pageAt].ref).not.toBe(`page:${live.desk.tabs[0].place.notebookId}`);
    await expect.poll(() => marked.nth(1).evaluate((line) => line.classList.contains("lv-lit"))).toBe(true);

    // A tab loaded again asks what to show: the room answers with the lit line.
    const answered = await frame.locator("body").evaluate(
      (body) =>
        new Promise((resolve) => {
          const win = body.ownerDocument.defaultView;
          const id = new URLSearchParams(win.location.search).get("tab");
          win.addEventListener("message", (event) => {
            if (event.data?.source === "lumaro-desk" && Number.isInteger(event.data.lit)) resolve(event.data.lit);
          });
          win.parent.postMessage({ source: "lumaro-tab", tab: id, asks: "lit" }, win.location.origin);
          setTimeout(() => resolve(null), 3000);
        }),
    );
    expect(answered).toBe(2);

    // A ring drawn around the first line goes with the next message, and the
    // tab forgets it once the tutor has seen it.
    await frame.getByRole("button", { name: "Circular para a Lumaro" }).click();
    // On a loaded machine the sheet can still be moving when the ring
    // starts: the ring is drawn around where the line has come to rest.
    let box = null;
    await expect
      .poll(async () => {
        const now = await marked.nth(0).boundingBox();
        const still = box !== null && JSON.stringify(now) === JSON.stringify(box);
        box = now;
        return still;
      })
      .toBe(true);
    const [left, top, right, bottom] = [box.x - 8, box.y - 8, box.x + box.width + 8, box.y + box.height + 8];
    await page.mouse.move(left, top);
    await page.mouse.down();
    for (const [x, y] of [[right, top], [right, bottom], [left, bottom], [left, top + 2]]) await page.mouse.move(x, y, { steps: 4 });
    await page.mouse.up();
    // The ring is closed (and told to the room) before the message is written.
    await frame.locator(".lv-ring-layer:not(.lv-ring-drawing)").waitFor();
    await hers.getByLabel("Escreve à Lumaro…").fill("O que circulei está certo?");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await expect.poll(() => live.turns.some((turn) => turn.said === "O que circulei está certo?"), { timeout: limit(15_000) }).toBe(true);
    const ringed = live.turns.find((turn) => turn.said === "O que circulei está certo?");
    expect(ringed.pointed.by).toBe("ring");
    expect(ringed.pointed.text).toContain("2x");
    expect(ringed.pointed.text).not.toContain("10");
    await expect.poll(() => frame.locator(".lv-ring-layer").count(), { timeout: limit(15_000) }).toBe(0);

    // Remembering turned off: no history and no other pages go with a turn.
    await hers.getByLabel("A Lumaro pode lembrar-se das tuas páginas").uncheck();
    await expect.poll(() => live.desk?.remembers, { timeout: limit(15_000) }).toBe(false);
    await hers.getByLabel("Escreve à Lumaro…").fill("E sem memória?");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await expect.poll(() => live.turns.some((turn) => turn.said === "E sem memória?"), { timeout: limit(15_000) }).toBe(true);
    const forgetful = live.turns.find((turn) => turn.said === "E sem memória?");
    expect(forgetful.remembers).toBe(false);
    expect(forgetful.known).toBeUndefined();
    expect(forgetful.offered.some((link) => link.kind === "page")).toBe(false);
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-live-ring-pt-light-wide.png") });

    // A sheet by hand: a row written and not read yet goes as unread.
    await page.getByRole("button", { name: "Abrir num separador novo" }).click();
    await page.getByRole("button", { name: "Uma folha" }).click();
    await page.getByRole("tab", { name: "Folha 2" }).waitFor();
    const surface = frame.locator(".cx-sheet-surface");
    await surface.waitFor();
    const paper = await surface.boundingBox();
    await page.mouse.move(paper.x + 40, paper.y + 30);
    await page.mouse.down();
    for (const dx of [20, 40, 60, 80]) await page.mouse.move(paper.x + 40 + dx, paper.y + 30 + (dx % 40 === 0 ? 8 : -8), { steps: 3 });
    await page.mouse.up();
    await page.waitForTimeout(600);
    await hers.getByLabel("Escreve à Lumaro…").fill("Já leste isto?");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await expect.poll(() => live.turns.some((turn) => turn.said === "Já leste isto?"), { timeout: limit(15_000) }).toBe(true);
    const unread = live.turns.find((turn) => turn.said === "Já leste isto?");
    expect(unread.view.kind).toBe("sheet");
    expect(unread.view.lines).toEqual(["1. [unread]"]);

    // What was pointed at in a tab goes when the tab is closed.
    await frame.locator("body").evaluate((body) => {
      const win = body.ownerDocument.defaultView;
      const id = new URLSearchParams(win.location.search).get("tab");
      win.parent.postMessage({ source: "lumaro-tab", tab: id, pointed: { by: "selection", text: "2x = 10" } }, win.location.origin);
    });
    await page.getByRole("button", { name: "Fechar Folha 2" }).click();
    await expect.poll(() => page.getByRole("tab").count(), { timeout: limit(15_000) }).toBe(1);
    await hers.getByLabel("Escreve à Lumaro…").fill("Fechei a folha");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await expect.poll(() => live.turns.some((turn) => turn.said === "Fechei a folha"), { timeout: limit(15_000) }).toBe(true);
    expect(live.turns.find((turn) => turn.said === "Fechei a folha").pointed).toBeUndefined();
    live.reply = defaultReply;
    expect(errors).toEqual([]);
    await context.close();
  }, limit(90_000));

  it("takes one turn at a time, rings a quote, points at a line and a link, reads an idea tab, and drops an answer that comes after stopping", async () => {
    const live = accounts.state.live;
    live.desk = { tabs: [{ id: "tsheet3", kind: "sheet", place: { screen: "write" } }], active: "tsheet3", layout: "both" };
    const asked = live.turns.length;
    const idea = { kind: "idea", ref: "idea:fazer-o-mesmo-aos-dois-lados", title: "Fazer o mesmo aos dois lados" };
    const ringed = {
      id: "lring",
      text: "Olha para a [line 2]: $2x = 10$ não segue da [line 1]. Vê [show 1].",
      about: null,
      parts: 0,
      slate: {
        title: "O que escreveste",
        lines: [
          { kind: "quote", text: "2x = 10", ring: "10", part: 0 },
          { kind: "quote", latex: "2x = 10", ring: "10", part: 0 },
          { kind: "say", text: "Devia ser 4.", part: 0 },
        ],
      },
      shown: [idea],
      closes: false,
    };
    // Steps in quietly, so that only the learner's words are answered.
    live.reply = (turn, count) => {
      if (!turn.said) return { quiet: true };
      if (turn.said === "Primeira pergunta") return { delayMs: 2500, person: { text: turn.said }, lumaro: ringed };
      if (turn.said === "Pensa devagar") return { delayMs: 9000, person: { text: turn.said }, lumaro: { id: "lslow", text: "Pensei devagar.", parts: 0, shown: [] } };
      if (turn.said === "Vou parar") return { delayMs: 2500, person: { text: turn.said }, lumaro: { id: "llate", text: "Esta resposta chega tarde.", parts: 1, shown: [] } };
      return defaultReply(turn, count);
    };
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 860, locale: "pt-BR", storage: { "lumaro-copy-offered": "1" } });
    context.setDefaultTimeout(15_000);
    await context.grantPermissions(["microphone"], { origin: new URL(bridge.address).origin });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await openRoom(page);
    const hers = page.getByRole("region", { name: "Lumaro Live" });
    const frame = page.frameLocator("iframe.lv-live-frame:not([hidden])");
    await frame.getByRole("heading", { name: "Confiro enquanto escreves" }).click();
    const marked = frame.locator(".cx-sheet .cx-lines .cx-line, .cx-sheet .cx-line");
    for (const [index, line] of ["2x + 3 = 7", "2x = 4"].entries()) {
      await page.keyboard.type(line);
      await page.keyboard.press("Enter");
      await expect.poll(() => marked.count()).toBe(index + 1);
    }

    // A first message opens the conversation and is thought about: no other
    // goes until she answers.
    const box = hers.getByLabel("Escreve à Lumaro…");
    await box.fill("Primeira pergunta");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await expect.poll(() => live.turns.slice(asked).some((turn) => turn.said === "Primeira pergunta"), { timeout: limit(15_000) }).toBe(true);
    const state = hers.locator(".lv-live-state");
    expect(await state.getAttribute("data-state")).toBe("thinking");
    await box.fill("Segunda pergunta");
    expect(await hers.getByRole("button", { name: "Enviar" }).isDisabled()).toBe(true);
    await hers.getByRole("region", { name: "O que escreveste" }).waitFor();
    await box.fill("");
    expect(live.turns.slice(asked).filter((turn) => turn.said).map((turn) => turn.said)).toEqual(["Primeira pergunta"]);

    // The quote's ring: circled in the text, boxed in the formula.
    const slate = hers.getByRole("region", { name: "O que escreveste" });
    expect(await slate.locator(".lv-live-ring").innerText()).toBe("10");
    expect(await slate.locator(".lv-live-slate-line").nth(1).locator(".fbox").count()).toBe(1);
    // Her pointers: a line of the sheet lit again, and her link opened as a tab.
    const said = hers.locator(".lv-live-turns .lv-live-lumaro").last();
    await said.getByRole("button", { name: "linha 1" }).click();
    await expect.poll(() => marked.nth(0).evaluate((line) => line.classList.contains("lv-lit"))).toBe(true);
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-live-ring-quote-pt-light-wide.png") });
    // A ring begun can be left undrawn, by its button or by Escape: the tab is usable again.
    const drawingLayer = frame.locator(".lv-ring-layer.lv-ring-drawing");
    await frame.getByRole("button", { name: "Circular para a Lumaro" }).click();
    await drawingLayer.waitFor();
    await frame.getByRole("button", { name: "Deixar de circular" }).click();
    await expect.poll(() => drawingLayer.count()).toBe(0);
    await frame.getByRole("button", { name: "Circular para a Lumaro" }).click();
    await drawingLayer.waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => drawingLayer.count()).toBe(0);
    await frame.getByRole("button", { name: "Circular para a Lumaro" }).waitFor();
    await said.getByRole("button", { name: "Abrir «Fazer o mesmo aos dois lados»" }).click();
    await page.getByRole("tab", { name: "Ideia" }).waitFor();
    await expect.poll(() => live.desk?.tabs?.map((tab) => tab.kind), { timeout: limit(15_000) }).toEqual(["sheet", "idea"]);

    // A turn on an idea's tab sends its name and its text.
    await box.fill("E esta ideia?");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await expect.poll(() => live.turns.some((turn) => turn.said === "E esta ideia?"), { timeout: limit(15_000) }).toBe(true);
    const onIdea = live.turns.find((turn) => turn.said === "E esta ideia?");
    expect(onIdea.view).toMatchObject({ kind: "idea", name: "Fazer o mesmo aos dois lados" });
    expect(onIdea.view.text).toContain("Uma equação é uma balança em equilíbrio.");
    expect(onIdea.view.text).toContain("as soluções da equação");
    await hers.getByText("Tira 4 aos dois lados", { exact: false }).last().waitFor();

    // Words spoken while she thinks wait in the box: no other turn goes.
    const listensBefore = live.listens;
    const turnsBefore = live.turns.length;
    await box.fill("Pensa devagar");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await expect.poll(() => live.turns.some((turn) => turn.said === "Pensa devagar"), { timeout: limit(15_000) }).toBe(true);
    live.listenFails = false;
    await hers.getByRole("button", { name: "Falar com a Lumaro" }).click();
    await expect.poll(() => live.listens, { timeout: limit(15_000) }).toBeGreaterThan(listensBefore);
    await hers.getByText("Pensei devagar.").waitFor();
    await expect.poll(() => box.inputValue(), { timeout: limit(15_000) }).toBe(HEARD_FINAL);
    expect(live.turns.slice(turnsBefore).some((turn) => turn.said === HEARD_FINAL)).toBe(false);
    await hers.getByRole("button", { name: "Desligar o microfone" }).click();
    await box.fill("");

    // The tutor's side, narrow and dark.
    await page.emulateMedia({ colorScheme: "dark" });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.getByRole("button", { name: "Só o lado da Lumaro" }).click();
    // The slates are paged: the ringed one is the one before the latest.
    await hers.getByRole("button", { name: "Quadro anterior" }).click();
    await slate.scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-live-ring-quote-pt-dark-narrow.png") });

    // Stopped while she thinks: her late answer is neither shown nor spoken.
    await expect.poll(() => state.getAttribute("data-state"), { timeout: limit(15_000) }).toBe("live");
    const voices = live.voices.length;
    await box.fill("Vou parar");
    await hers.getByRole("button", { name: "Enviar" }).click();
    await expect.poll(() => live.turns.some((turn) => turn.said === "Vou parar"), { timeout: limit(15_000) }).toBe(true);
    await hers.getByRole("button", { name: "Parar a conversa" }).click();
    await hers.getByText("Parada").waitFor();
    await page.waitForTimeout(3500);
    expect(await hers.getByText("Esta resposta chega tarde.").count()).toBe(0);
    expect(live.voices.length).toBe(voices);
    expect(await state.getAttribute("data-state")).toBe("idle");
    expect(errors).toEqual([]);

    // The room opened again on that page: a line added to it is no beginning.
    await page.close();
    const again = await context.newPage();
    again.on("pageerror", (error) => errors.push(error));
    await again.goto(bridge.address);
    await again.getByRole("heading", { name: "Hoje" }).waitFor();
    await openRoom(again);
    const room = again.getByRole("region", { name: "Lumaro Live" });
    const sheet = again.frameLocator("iframe.lv-live-frame:not([hidden])");
    // Begun on the idea's tab, so that the sheet is not read as the
    // conversation opens.
    await again.getByRole("tab", { name: "Ideia", selected: true }).waitFor();
    await room.getByRole("button", { name: "Começar" }).click();
    await room.getByText("Ao vivo").waitFor();
    const from = live.turns.length;
    await again.getByRole("tab", { name: "Folha 1" }).click();
    const lines = sheet.locator(".cx-sheet .cx-lines .cx-line, .cx-sheet .cx-line");
    await expect.poll(() => lines.count(), { timeout: limit(15_000) }).toBe(2);
    await sheet.getByRole("heading", { name: "Confiro enquanto escreves" }).click();
    await again.keyboard.type("x = 2");
    await again.keyboard.press("Enter");
    await expect.poll(() => lines.count()).toBe(3);
    await again.waitForTimeout(2500);
    expect(live.turns.slice(from).filter((turn) => turn.event?.kind === "begin")).toEqual([]);
    live.reply = defaultReply;
    expect(errors).toEqual([]);
    await context.close();
  }, limit(120_000));

  it("keeps a full desk of 40 tabs from taking another", async () => {
    const live = accounts.state.live;
    const kept = live.desk;
    live.desk = { tabs: Array.from({ length: 41 }, (_, at) => ({ id: `tfull${at}`, kind: "book", place: { screen: "biblioteca" } })), active: "tfull0", layout: "both" };
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 860, locale: "pt-BR", storage: { "lumaro-copy-offered": "1" } });
    context.setDefaultTimeout(15_000);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await openRoom(page);
    await expect.poll(() => page.getByRole("tab").count()).toBe(40);
    expect(await page.getByRole("button", { name: "Abrir num separador novo" }).isDisabled()).toBe(true);
    expect(errors).toEqual([]);
    await context.close();
    live.desk = kept;
  }, limit(60_000));

  it("goes back inside a tab with Alt and the left arrow, and from the room at the tab's first place, as everywhere else", async () => {
    const live = accounts.state.live;
    live.desk = { tabs: [{ id: "tbook9", kind: "book", place: { screen: "biblioteca" } }], active: "tbook9", layout: "both" };
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 860, locale: "pt-BR", storage: { "lumaro-copy-offered": "1" } });
    context.setDefaultTimeout(15_000);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await openRoom(page);
    const frame = page.frameLocator("iframe.lv-live-frame:not([hidden])");
    await frame.getByText("Os livros, em português").first().waitFor();
    await frame.getByRole("button", { name: /Equações, passo a passo/ }).first().click();
    await expect.poll(() => live.desk?.tabs?.[0]?.place, { timeout: limit(15_000) }).toMatchObject({ screen: "livro", livro: "b23" });
    // The keys go to the tab: Alt with the left arrow takes it back to the library.
    await page.keyboard.press("Alt+ArrowLeft");
    await expect.poll(() => live.desk?.tabs?.[0]?.place, { timeout: limit(15_000) }).toMatchObject({ screen: "biblioteca" });
    await frame.getByText("Os livros, em português").first().waitFor();
    expect(await page.evaluate(() => history.state?.route?.screen)).toBe("live");
    // At the tab's first place the keys go back from the room, as they do
    // pressed in the room itself.
    await frame.getByText("Os livros, em português").first().click();
    await page.keyboard.press("Alt+ArrowLeft");
    await expect.poll(() => page.evaluate(() => history.state?.route?.screen)).toBe("home");
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("leaves the focus in the message to the tutor while a sheet loads in a tab behind", async () => {
    const live = accounts.state.live;
    live.desk = {
      tabs: [
        { id: "tbook8", kind: "book", place: { screen: "biblioteca" } },
        { id: "tsheet8", kind: "sheet", place: { screen: "write" } },
      ],
      active: "tbook8",
      layout: "both",
    };
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 860, locale: "pt-BR", storage: { "lumaro-copy-offered": "1" } });
    context.setDefaultTimeout(15_000);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await openRoom(page);
    const hers = page.getByRole("region", { name: "Lumaro Live" });
    const message = hers.getByLabel("Escreve à Lumaro…");
    await message.click();
    await page.keyboard.type("Olá");
    // The sheet behind is loaded and drawn while the learner writes on.
    const behind = page.frameLocator('iframe[data-tab="tsheet8"]');
    await behind.getByTestId("writing-line").waitFor({ state: "attached", timeout: limit(20_000) });
    await page.keyboard.type(", Lumaro");
    expect(await message.inputValue()).toBe("Olá, Lumaro");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("draws the room in both languages, light and dark, narrow and wide", async () => {
    for (const locale of ["pt-BR", "en"]) {
      const language = locale === "en" ? "en-US" : "pt-BR";
      accounts.state.accounts[0].locale = language;
      // The service tells the account's language as it last read the
      // account. A page opened before it reads it again switches to the old
      // language, and every load of this test's pages sets the new one back:
      // the page reloaded again and again until some command of the page read
      // the account. The pages open once the service has read it.
      await bridgeSetup.invoke(bridge.address, "account_view", {});
      expect((await bridgeSetup.invoke(bridge.address, "account_status", {}))?.locale).toBe(language);
      for (const scheme of ["light", "dark"]) {
        for (const [width, height, form] of [[390, 844, "narrow"], [1280, 860, "wide"]]) {
          const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale, scheme, storage: { "lumaro-copy-offered": "1" } });
          // A change of the account's language stores it and reloads the
          // page first, which takes a while on a loaded machine.
          await page.getByRole("heading", { name: locale === "en" ? "Today" : "Hoje" }).waitFor({ timeout: limit(60_000) });
          await openRoom(page);
          const title = page.getByRole("heading", { name: "Lumaro Live" });
          if (form === "narrow") {
            // One side at a time: the learner's first, then the tutor's.
            await page.getByRole("tab").first().waitFor();
            await page.locator("iframe.lv-live-frame:not([hidden]):not(.lv-live-drawing)").waitFor();
            await page.frameLocator("iframe.lv-live-frame:not([hidden])").locator(".cx-stage main").first().waitFor();
            await page.screenshot({ path: path.join(ARTIFACTS, `corrector-live-desk-${locale}-${scheme}-${form}.png`) });
            await page.getByRole("button", { name: locale === "en" ? "Only Lumaro's side" : "Só o lado da Lumaro" }).click();
          }
          await title.waitFor();
          if (form === "wide") {
            // The active tab drawn in its frame, not a blank frame.
            await page.locator("iframe.lv-live-frame:not([hidden]):not(.lv-live-drawing)").waitFor();
            await page.frameLocator("iframe.lv-live-frame:not([hidden])").locator(".cx-stage main").first().waitFor();
          }
          await expectDrawn(page, `the live room in ${locale}, ${scheme}, ${form}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `corrector-live-${locale}-${scheme}-${form}.png`) });
          if (locale === "en") {
            // A turn in English: her slate with a ringed quote, and her pointers.
            accounts.state.live.reply = (turn, count) => {
              const reply = defaultReply(turn, count);
              if (!turn.said) return reply;
              reply.lumaro.text = "Look at [line 1] and at [show 1].";
              reply.lumaro.parts = 0;
              reply.lumaro.slate.lines.unshift({ kind: "quote", text: "3x + 4 = 19", ring: "+ 4", part: 0 });
              return reply;
            };
            await page.getByLabel("Write to Lumaro…").fill("How do I solve 3x + 4 = 19?");
            await page.getByRole("button", { name: "Send" }).click();
            const slate = page.getByRole("region", { name: "Resolver 3x + 4 = 19" });
            await slate.locator(".lv-live-ring").waitFor();
            await slate.scrollIntoViewIfNeeded();
            await page.screenshot({ path: path.join(ARTIFACTS, `corrector-live-turn-${locale}-${scheme}-${form}.png`) });
            accounts.state.live.reply = defaultReply;
          }
          expect(errors).toEqual([]);
          await context.close();
        }
      }
    }
  }, limit(300_000));
});
