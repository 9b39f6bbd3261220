// Questions about a page end to end: the built page in Debian's Chromium
// against the real application service (the loopback test bridge), signed in
// to a small fake online service on 127.0.0.1 that answers lesson questions
// and dictation. A learner asks about a wrong line from its explanation, reads
// the answer, finds it kept after a reload, dictates a question through a fake
// microphone, is refused with the question left in the field, and asks about
// the whole page from its menu. A press beside the sheet or on its heading
// leaves the keys for the question, also once a question was refused. The sheet is drawn in light and dark,
// Portuguese and English, and none may be blank, cut off or show a word the
// tables lack. Screenshots go to build/artifacts/.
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

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let address;
let browser;
let online;
let served = false;

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);
const ANSWER = "Passaste o 3 para o outro lado sem trocar o sinal. Tira 3 aos dois lados.";

// The online service: lesson answers (a question that mentions "limite" is
// refused as one too many today) and the words heard in a recording.
function startOnline() {
  const asked = [];
  const heard = [];
  const server = createServer((request, response) => {
    const pieces = [];
    request.on("data", (piece) => pieces.push(piece));
    request.on("end", () => {
      const body = Buffer.concat(pieces);
      const reply = (status, value) => {
        response.writeHead(status, { "content-type": "application/json" });
        response.end(JSON.stringify(value));
      };
      if (request.method === "POST" && request.url === "/v1/answers") {
        const sent = JSON.parse(body.toString("utf8"));
        asked.push({ sent, session: request.headers.authorization, version: request.headers["lumaro-version"] });
        if (String(sent?.pergunta ?? "").includes("limite")) return reply(429, { error: "limit" });
        return reply(200, { resposta: ANSWER, request: 70 + asked.length });
      }
      if (request.method === "POST" && request.url === "/v1/heard") {
        heard.push({ bytes: body.length, type: request.headers["content-type"] });
        return reply(200, { said: "porque fica dez" });
      }
      reply(404, {});
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, asked, heard, port: server.address().port })));
}

// A device signed in to the online service, as a sign-in leaves it: the
// account's folder and session, and the page's storage noting the account
// (SIGNED_IN_STORAGE), so the shell does not load the account's preferences
// and reload once it finds the account. The service answered no language for
// the account, so the page keeps the one each pass chooses.

// A typed page whose second line moved the 3 without changing its sign.
async function writtenPage() {
  const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation: "pt" });
  const notebookId = view.notebook.id;
  const opened = await call("open_notebook", { notebookId });
  await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 7", "2x = 7 + 3"] } });
  return notebookId;
}

describe.skipIf(!present)("questions about a page against the real service and a fake online service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    online = await startOnline();
    await signInOnDevice(dataDir);
    const env = { ...process.env, LUMARO_SERVICE_URL: `http://127.0.0.1:${online.port}` };
    // The signed-in account keeps its notebooks on this device: the fake
    // online service speaks the account's requests, not the online notebook's.
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector", "--notebooks", "here"], { env });
    address = bridge.address;
    // A microphone that plays a tone, allowed without asking.
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: [...FLAGS, "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"],
      headless: true,
    });
    served = true;
    // Starting the service and the browser can take minutes on a machine
    // shared with other builds.
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    online?.server.close();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("asks about a wrong line, keeps the answer, dictates, shows a refusal with the question kept, and asks about the page", async () => {
    expect(served).toBe(true);
    const notebookId = await writtenPage();
    const { context, page, errors } = await openCorrector(browser, address, { storage: SIGNED_IN_STORAGE });
    await context.grantPermissions(["microphone"]);
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 1, depth: 1 });
    await page.getByRole("heading", { name: "Porque é que a linha 2 está errada" }).waitFor();

    // The question about line 2 goes with the page's lines and comes back answered.
    await page.getByRole("button", { name: "Fazer uma pergunta sobre esta linha" }).click();
    const sheet = page.getByRole("dialog", { name: "Pergunta o que quiseres" });
    await sheet.waitFor();
    const field = sheet.getByRole("textbox", { name: "Escreve a tua pergunta" });
    await expect.poll(() => field.evaluate((element) => element === document.activeElement)).toBe(true);
    await field.fill("  Porque é que o sinal muda?  ");
    await sheet.getByRole("button", { name: "Perguntar" }).click();
    await sheet.getByText(ANSWER).waitFor();
    expect(await field.inputValue()).toBe("");
    expect(online.asked).toHaveLength(1);
    const first = online.asked[0];
    expect(first.session).toBe("Bearer session-e2e");
    expect(first.version).toBe("0.1.7");
    expect(first.sent.pergunta).toBe("Porque é que o sinal muda?");
    expect(first.sent.sobre).toEqual({ tipo: "pagina", numero: null, linha: 2, feito: null });
    expect(first.sent.licao).toEqual({ id: "page", titulo: "", texto: "" });
    expect(first.sent.trabalho.map((line) => line.marca)).toEqual(["dada", "errada"]);
    expect(first.sent.trabalho[1].linha).toBe("2x = 7 + 3");
    expect(first.sent.trabalho[1].diz.length).toBeGreaterThan(0);
    expect(first.sent.conversa).toEqual([]);
    await expectDrawn(page, "the question sheet");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-question-pt-BR-light-narrow.png") });

    // Kept on this device: after a reload the sheet shows it again.
    await page.reload();
    await page.getByRole("heading", { name: "Porque é que a linha 2 está errada" }).waitFor();
    await page.getByRole("button", { name: "Fazer uma pergunta sobre esta linha" }).click();
    await sheet.getByRole("region", { name: "As tuas perguntas" }).getByText(ANSWER).waitFor();
    await sheet.getByText("Porque é que o sinal muda?").waitFor();
    const kept = await page.evaluate((id) => JSON.parse(localStorage.getItem(`lumaro-page-questions-${id}`)), notebookId);
    expect(kept).toEqual([{ linha: 2, pergunta: "Porque é que o sinal muda?", resposta: ANSWER, quando: expect.any(String), pedido: 71 }]);

    // Said aloud: the fake microphone's recording goes to be heard, and the words land in the field.
    await sheet.getByRole("button", { name: "Dizer a pergunta" }).click();
    const stop = sheet.getByRole("button", { name: "Parar, e escrever o que disse" });
    await stop.waitFor();
    await page.waitForTimeout(600);
    await stop.click();
    await sheet.getByText("Ouvido. Corrige o que for preciso, e pergunta.").waitFor();
    expect(await field.inputValue()).toBe("porque fica dez");
    expect(online.heard).toHaveLength(1);
    expect(online.heard[0].bytes).toBeGreaterThan(0);
    expect(online.heard[0].type).toMatch(/^audio\//);

    // Refused: the sentence shows and the question stays to be sent again.
    await field.fill("Mais uma pergunta acima do limite");
    await sheet.getByRole("button", { name: "Perguntar" }).click();
    await sheet.getByRole("alert").filter({ hasText: "Já se fizeram muitas perguntas hoje a partir desta rede. Voltam amanhã." }).waitFor();
    expect(await field.inputValue()).toBe("Mais uma pergunta acima do limite");
    expect(online.asked[1].sent.conversa).toEqual([{ linha: 2, pergunta: "Porque é que o sinal muda?", resposta: ANSWER }]);
    await expectDrawn(page, "a refused question");
    await page.keyboard.press("Escape");
    await expect.poll(() => sheet.count()).toBe(0);

    // The whole page, from its menu: every line, no line number.
    await goTo(page, { screen: "page", notebookId, depth: 1 });
    await page.locator(".cx-page-title").waitFor();
    await page.getByRole("button", { name: "Mais opções" }).click();
    await page.getByRole("menuitem", { name: "Fazer uma pergunta sobre a página" }).click();
    await sheet.getByText(ANSWER).waitFor();
    await sheet.getByRole("textbox").fill("O que faço a seguir?");
    await sheet.getByRole("button", { name: "Perguntar" }).click();
    await expect.poll(() => online.asked.length).toBe(3);
    expect(online.asked[2].sent.sobre.linha).toBeNull();
    expect(online.asked[2].sent.trabalho).toHaveLength(2);
    await expect.poll(() => sheet.getByText(ANSWER).count()).toBe(2);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps the sheet and a question typed and not sent through a press beside it, on a phone and a small computer", async () => {
    expect(served).toBe(true);
    const notebookId = await writtenPage();
    for (const [width, height] of [[390, 844], [1280, 832]]) {
      const { context, page, errors } = await openCorrector(browser, address, { width, height, storage: SIGNED_IN_STORAGE });
      await page.locator(".cx-stage").waitFor();
      await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 1, depth: 1 });
      await page.getByRole("heading", { name: "Porque é que a linha 2 está errada" }).waitFor();
      const ask = page.getByRole("button", { name: "Fazer uma pergunta sobre esta linha" });
      const sheet = page.getByRole("dialog");
      // Nothing typed: a press beside the sheet closes it.
      await ask.click();
      await sheet.waitFor();
      await page.mouse.click(8, 8);
      await sheet.waitFor({ state: "detached" });
      // Typed and not sent: the sheet stays, the question in it.
      await ask.click();
      await sheet.getByRole("textbox").fill("Porque muda o sinal?");
      await page.mouse.click(8, 8);
      expect(await sheet.isVisible(), `at ${width} px`).toBe(true);
      expect(await sheet.getByRole("textbox").inputValue()).toBe("Porque muda o sinal?");
      await page.keyboard.press("Escape");
      await sheet.waitFor({ state: "detached" });
      expect(errors).toEqual([]);
      await context.close();
    }
  });

  it("keeps the focus in the question through a press beside the sheet or on its heading, after a refusal too, and the sheet's top still as an answer and a refusal come", { timeout: limit(240_000) }, async () => {
    expect(served).toBe(true);
    const notebookId = await writtenPage();
    const looks = [];
    for (const locale of ["pt-BR", "en"]) for (const [width, height] of [[1280, 832], [800, 700], [420, 640]]) looks.push([locale, width, height]);
    for (const [locale, width, height] of looks) {
      const english = locale === "en";
      const where = `${locale} at ${width} px`;
      const { context, page, errors } = await openCorrector(browser, address, { locale, width, height, storage: SIGNED_IN_STORAGE });
      await page.locator(".cx-stage").waitFor();
      await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 1, depth: 1 });
      await page.getByRole("heading", { name: english ? "Why line 2 is wrong" : "Porque é que a linha 2 está errada" }).waitFor();
      await page.getByRole("button", { name: english ? "Ask a question about this line" : "Fazer uma pergunta sobre esta linha" }).click();
      const sheet = page.getByRole("dialog");
      const field = sheet.getByRole("textbox");
      await expect.poll(() => field.evaluate((element) => element === document.activeElement)).toBe(true);
      await page.keyboard.type("Porque muda");
      // A press beside the sheet keeps it, and the next keys go on writing;
      // so does a press on its heading, which is no control.
      await page.mouse.click(4, 4);
      await page.keyboard.type(" o");
      await sheet.getByRole("heading").first().click();
      await page.keyboard.type(" sinal?");
      expect(await field.inputValue(), where).toBe("Porque muda o sinal?");
      const top = async () => Math.round((await sheet.boundingBox()).y);
      const before = await top();
      await sheet.getByRole("button", { name: english ? "Ask" : "Perguntar", exact: true }).click();
      await expect.poll(() => sheet.getByText(ANSWER).count()).toBeGreaterThan(0);
      expect(await top(), `the sheet's top after an answer, ${where}`).toBe(before);
      await field.fill("Uma pergunta acima do limite");
      await sheet.getByRole("button", { name: english ? "Ask" : "Perguntar", exact: true }).click();
      await sheet.getByRole("alert").waitFor();
      expect(await top(), `the sheet's top after a refusal, ${where}`).toBe(before);
      // Refused, with the focus left on Ask: a press beside the sheet sends
      // the next keys to the question again, and Escape still closes it
      // after a press on its heading.
      await page.mouse.click(4, 4);
      await page.keyboard.type(" hoje");
      expect(await field.inputValue(), `the question after a refusal, ${where}`).toBe("Uma pergunta acima do limite hoje");
      await sheet.getByRole("heading").first().click();
      await page.keyboard.press("Escape");
      await sheet.waitFor({ state: "detached" });
      expect(errors).toEqual([]);
      await context.close();
    }
  });

  it("draws the sheet in Portuguese and English, light and dark, on a phone and a small computer", { timeout: limit(240_000) }, async () => {
    expect(served).toBe(true);
    const notebookId = await writtenPage();
    const looks = [];
    for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) for (const [width, height] of [[390, 844], [1280, 832]]) looks.push([locale, scheme, width, height]);
    for (const [locale, scheme, width, height] of looks) {
      const [title, ask] = locale === "en" ? ["Why line 2 is wrong", "Ask a question about this line"] : ["Porque é que a linha 2 está errada", "Fazer uma pergunta sobre esta linha"];
      const { context, page, errors } = await openCorrector(browser, address, { locale, scheme, width, height, storage: SIGNED_IN_STORAGE });
      await page.locator(".cx-stage").waitFor();
      await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 1, depth: 1 });
      await page.getByRole("heading", { name: title }).waitFor();
      await page.getByRole("button", { name: ask }).click();
      const sheet = page.getByRole("dialog");
      await sheet.waitFor();
      await sheet.getByRole("textbox").fill(locale === "en" ? "Why does the sign change?" : "Porque muda o sinal?");
      await sheet.getByRole("button", { name: locale === "en" ? "Ask" : "Perguntar" }).click();
      await sheet.getByText(ANSWER).last().waitFor();
      const where = `the question sheet (${locale}, ${scheme}, ${width})`;
      await expectDrawn(page, where);
      await page.screenshot({ path: path.join(ARTIFACTS, `corrector-question-${locale}-${scheme}-${width > 900 ? "wide" : "narrow"}.png`) });
      expect(errors).toEqual([]);
      await context.close();
    }
  });
});
