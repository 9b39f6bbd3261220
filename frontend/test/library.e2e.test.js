// The library and the book reader end to end: the built page in Debian's
// Chromium against the real application service hosted by the loopback test
// bridge. Every worked example of the library is confirmed line by line by
// the marker; a book is opened, a worked example followed ("Porquê esta
// linha?", "Com todos os passos", another way through "book_work"'s
// offers), an exercise answered on the sheet and marked, a reading mode
// asked, the diary kept across a reload, and reading aloud says plainly that
// there is no voice without the online service. The library's four screens,
// and the reader as a tab of the live room, are drawn in light and dark, in
// Portuguese and English, narrow and wide, and none may be blank, cut off or
// show a word the tables lack.
// Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as en from "../src/content/books/en.js";
import * as pt from "../src/content/books/pt.js";
import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let address;
let browser;

const call = (command, args = {}) => bridgeSetup.invoke(address, command, args);
const open = (options) => openCorrector(browser, address, options);
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("lumaro-livros") ?? "{}"));

async function writeLine(page, text) {
  const sheet = page.locator(".lv-sheet");
  const before = await sheet.locator(".lv-sheet-line").count();
  await sheet.getByRole("textbox").fill(text);
  await sheet.getByRole("textbox").press("Enter");
  await expect.poll(() => sheet.locator(".lv-sheet-line").count()).toBe(before + 1);
  // Marked: the new line has its sign.
  await expect.poll(() => sheet.locator(".lv-sheet-line").nth(before).locator(".lv-sign").count(), { timeout: limit(15_000) }).toBe(1);
}

describe.skipIf(!present)("the library and the book reader against the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    address = bridge.address;
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("has worked examples whose every line the marker confirms, in both languages", async () => {
    const seen = new Set();
    for (const module of [pt, en]) {
      for (const book of module.livros) {
        for (const entry of book.capitulos) {
          const chapter = (await module.capitulos[`${book.id}/${entry.ficheiro}`]()).default;
          for (const example of chapter.exemplos) {
            const lines = example.linhas.map((line) => line.motor);
            if (seen.has(lines.join("|"))) continue;
            seen.add(lines.join("|"));
            const marked = await call("mark_lines", { lines: lines.map((text, at) => ({ text, joined: at > 0 })), notation: "pt" });
            const verdicts = marked.lines.map((mark) => mark.verdict);
            const expected = example.linhas.map((line) => (line.dada ? "given" : "ok"));
            expect(verdicts, `${book.id}/${entry.ficheiro} at ${example.bloco}`).toEqual(expected);
          }
          // An exercise's engine line is read as a given line.
          for (const block of chapter.blocos.filter((b) => b.tipo === "exercise" && b.motor)) {
            const marked = await call("mark_lines", { lines: [{ text: block.motor, joined: false }], notation: "pt" });
            expect(marked.lines[0].verdict, `${book.id} ${block.id}`).toBe("given");
          }
        }
      }
    }
    expect(seen.size).toBeGreaterThanOrEqual(8);
  });

  it("opens a book, follows a worked example, marks an exercise sheet and keeps the diary across a reload", async () => {
    const { context, page, errors } = await open();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "biblioteca", depth: 1 });
    await page.getByRole("heading", { name: "Os livros, em português" }).waitFor();
    await page.getByRole("button", { name: /Equações, passo a passo/ }).click();
    await page.getByRole("heading", { name: "Equações, passo a passo" }).waitFor();
    await page.getByRole("button", { name: "Começar a ler" }).click();
    await page.getByRole("heading", { name: "Equações do 1.º grau" }).waitFor();
    expect(await page.locator(".lv-chapter-head .cx-eyebrow").innerText()).toMatch(/capítulo 1/i);

    // "Porquê esta linha?" on the example's second line: the move, from book_work.
    const line = page.locator('[data-block="i.2.4"]');
    await line.locator(".lv-line-button").click();
    await line.getByRole("button", { name: "Porquê esta linha?" }).click();
    await expect.poll(() => line.locator(".lv-answer").innerText(), { timeout: limit(15_000) }).toContain("aos dois lados");
    expect(await line.locator(".lv-answer").innerText()).toMatch(/Tirar[\s\S]*4[\s\S]*aos dois lados/);

    // Another way at that line: the offers, one chosen and tried.
    await line.locator(".lv-line-button").click();
    await line.getByRole("button", { name: "Posso fazer de outra maneira?" }).click();
    const other = line.locator(".lv-answer", { hasText: "Posso fazer de outra maneira?" });
    await other.getByRole("button", { name: "Passar um número sem lhe trocar o sinal" }).click();
    await expect.poll(() => other.innerText(), { timeout: limit(20_000) }).toContain("A equação deixa de ser a mesma logo nesta linha:");
    await other.getByRole("button", { name: "Passar os números para a direita" }).click();
    await expect.poll(() => other.innerText(), { timeout: limit(20_000) }).toContain("Chega-se à mesma solução:");

    // Every step, the added ones marked for the learner.
    const tools = page.locator(".lv-example-tools").first();
    await tools.getByRole("button", { name: "Com todos os passos" }).click();
    await expect.poll(() => tools.locator(".lv-all-steps li").count(), { timeout: limit(20_000) }).toBeGreaterThanOrEqual(4);
    await expectDrawn(page, "a worked example with every step");

    // More examples like it, confirmed by the marker: the second one covered.
    await tools.getByRole("button", { name: "Mais exemplos" }).click();
    await expect.poll(() => tools.locator(".lv-like").count(), { timeout: limit(30_000) }).toBe(2);
    await tools.locator(".lv-like").nth(1).getByText("Tenta tu primeiro").waitFor({ timeout: limit(30_000) });
    await tools.getByRole("button", { name: "Só os dos autores" }).click();
    await expect.poll(() => tools.locator(".lv-like").count()).toBe(0);

    // What if a number of the given line changed: the example redone.
    await tools.getByRole("button", { name: "E se…?" }).click();
    const whatIf = page.locator('[data-block="i.2.2"] .lv-answer');
    await whatIf.getByText("E se o 19 fosse 20?").waitFor({ timeout: limit(15_000) });
    await whatIf.getByText("A equação passa a ser").waitFor({ timeout: limit(30_000) });
    await whatIf.getByRole("button", { name: "Mais um" }).click();
    await whatIf.getByText("E se o 19 fosse 21?").waitFor();

    // A reading mode on a sentence: the book shows it rewritten.
    await page.locator('[data-block="i.1.2"] .lv-para').click({ position: { x: 200, y: 40 } });
    const menu = page.getByRole("dialog", { name: "O que queres desta frase?" });
    await menu.waitFor();
    await menu.getByRole("button", { name: "Mais curta" }).click();
    await page.locator('[data-block="i.1.2"]').getByText("Para ti · Mais curta").waitFor();
    await page.locator('[data-block="i.1.2"]').getByText("Resolver uma equação é encontrar o número que falta.").waitFor();
    // How far the request reaches: from here on, and the book's reach with it.
    await page.locator('[data-block="i.1.2"]').getByRole("button", { name: "Só aqui" }).click();
    const where = page.getByRole("dialog", { name: "Onde aplico isto?" });
    await where.getByText("Pediste esta frase mais curta. Diz ao livro até onde.").waitFor();
    await where.getByRole("button", { name: /Daqui em diante/ }).click();
    await where.getByRole("button", { name: "Feito" }).click();
    await page.locator('[data-block="i.1.2"]').getByRole("button", { name: "Daqui em diante" }).waitFor();
    const asked = (await stored(page)).b23;
    expect(asked.alcance).toBe("adiante");
    expect(asked.pedidos.find((request) => request.modo === "mais-curta")).toMatchObject({ alcance: "adiante", ligado: true, capitulo: "01", bloco: "i.1.2", ci: 0, bi: 2 });

    // A question to the book without the online service: said, nothing kept.
    await page.locator('[data-block="i.1.4"] .lv-para').click({ position: { x: 100, y: 20 } });
    const asking = page.getByRole("dialog", { name: "O que queres desta frase?" });
    // Typed key by key, as the reader draws again around the sheet.
    await asking.getByRole("textbox").click();
    await page.keyboard.type("Porque é que a balança fica igual?");
    expect(await asking.getByRole("textbox").inputValue()).toBe("Porque é que a balança fica igual?");
    // A press beside the sheet keeps it, and the question typed in it.
    await page.mouse.click(8, 8);
    expect(await asking.getByRole("textbox").inputValue()).toBe("Porque é que a balança fica igual?");
    await asking.getByRole("button", { name: "Perguntar" }).click();
    await asking.getByRole("alert").getByText("Para perguntar ao livro é preciso o serviço da Lumaro").waitFor();
    await asking.getByRole("button", { name: "Fechar" }).click();

    // The exercise sheet: a wrong line, then the right ones and the check.
    await page.locator('[data-block="i.5.3"]').getByRole("button", { name: "Resolver" }).click();
    const sheet = page.getByRole("region", { name: "A tua folha · Exercício 1" });
    await sheet.waitFor();
    await writeLine(page, "2x = 14 + 6");
    expect(await sheet.locator(".lv-sheet-line").nth(1).innerText()).toContain("Errado.");
    await sheet.getByRole("button", { name: "Apagar a última linha" }).click();
    await writeLine(page, "2x = 14 - 6");
    await writeLine(page, "2x = 8");
    await writeLine(page, "x = 4");
    expect(await sheet.locator(".lv-sign").allInnerTexts()).toEqual(["✓ Certo.", "✓ Certo.", "✓ Certo."]);
    await sheet.getByText("Chegaste a").waitFor();
    await sheet.getByText("Falta a verificação").waitFor();
    await sheet.getByRole("button", { name: "Fazer a verificação" }).click();
    expect(await sheet.getByRole("textbox").inputValue()).toBe("2·4 + 6 =");
    await sheet.getByRole("textbox").press("End");
    await sheet.getByRole("textbox").pressSequentially(" 14");
    await sheet.getByRole("textbox").press("Enter");
    await sheet.getByText("Certo, e verificaste.").waitFor({ timeout: limit(15_000) });
    await sheet.getByRole("button", { name: "Exercício 2" }).waitFor();
    let state = await stored(page);
    expect(state.b23.feitos["i.5.3"]).toBe("certo");
    expect(state.b23.folhas["i.5.3"]).toEqual(["2x + 6 = 14", "2x = 14 - 6", "2x = 8", "x = 4", "2·4 + 6 = 14"]);
    await page.screenshot({ path: path.join(ARTIFACTS, "library-sheet-pt-narrow.png") });

    // The next exercise, with the sheet's help: a hint, the next step, another like it.
    await sheet.getByRole("button", { name: "Exercício 2" }).click();
    const second = page.getByRole("region", { name: "A tua folha · Exercício 2" });
    await second.waitFor();
    await second.getByRole("button", { name: "Ajuda" }).click();
    await second.getByRole("button", { name: /Uma pista/ }).click();
    await second.getByText("Pista 1 de 2").waitFor();
    await second.getByText("Que número está a ser tirado do lado do").waitFor({ timeout: limit(15_000) });
    await second.getByRole("button", { name: "Outra pista" }).click();
    await second.getByText("Pista 2 de 2").waitFor();
    await second.getByText(/Experimenta isto: Somar/).waitFor();
    await second.getByRole("button", { name: "Ajuda" }).click();
    await second.getByRole("button", { name: /O próximo passo/ }).click();
    await expect.poll(() => second.locator(".lv-sheet-line").count(), { timeout: limit(15_000) }).toBe(2);
    await expect.poll(() => second.locator(".lv-sign").allInnerTexts(), { timeout: limit(15_000) }).toEqual(["✓ Certo."]);
    // The step's reason comes from its own answer, after the mark.
    await expect.poll(() => second.locator(".lv-sheet-line").nth(1).innerText(), { timeout: limit(15_000) }).toContain("Somar");
    await second.getByRole("button", { name: "Ajuda" }).click();
    await second.getByRole("button", { name: /Outro parecido/ }).click();
    const like = page.getByRole("region", { name: "A tua folha · Outro como este" });
    await like.waitFor({ timeout: limit(30_000) });
    expect(await like.locator(".lv-sheet-line").count()).toBe(1);
    expect(Object.keys((await stored(page)).b23.folhas).some((key) => key.startsWith("feito:"))).toBe(true);
    await like.getByRole("button", { name: "Fechar a folha" }).click();

    // The diary lists what was asked, and keeps it across a reload.
    await page.getByRole("button", { name: "Diário de leitura" }).click();
    await page.getByRole("heading", { name: "Diário de leitura" }).waitFor();
    const diary = page.locator(".lv-diary-day");
    await expect.poll(() => diary.innerText()).toContain("Mais curta");
    expect(await diary.innerText()).toContain("Porquê esta linha?");
    expect(await diary.innerText()).toContain("Com todos os passos");
    await page.getByRole("region", { name: "Como o livro te é mostrado" }).getByText("Daqui em diante, desde o artigo 1").waitFor();
    await page.reload();
    await page.getByRole("heading", { name: "Diário de leitura" }).waitFor();
    await expect.poll(() => diary.innerText()).toContain("Mais curta");
    await expectDrawn(page, "the reading diary");

    // Seen as the authors wrote it: no rewritten block, and back again.
    await page.getByRole("button", { name: "Ver o livro como os autores o escreveram" }).click();
    await page.getByRole("button", { name: "Voltar às tuas mudanças" }).waitFor();
    state = await stored(page);
    expect(state.b23.autor).toBe(true);
    await goTo(page, { screen: "leitor", livro: "b23", capitulo: "01", depth: 2 });
    await page.getByRole("heading", { name: "Equações do 1.º grau" }).waitFor();
    expect(await page.getByText("Para ti · Mais curta").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps the place read, and says there is no voice without the online service", async () => {
    const { context, page, errors } = await open({ width: 1280, height: 860 });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    await goTo(page, { screen: "leitor", livro: "b24", capitulo: "01", bloco: "i.2.2", depth: 1 });
    await page.getByRole("heading", { name: "A balança" }).first().waitFor();
    // A row of the chapter's contents table links to its statement.
    await page.locator(".lv-table").getByRole("button", { name: "Resolve x mais sete igual a doze" }).click();
    // The place is kept 800 ms after the current block settles.
    await expect.poll(async () => (await stored(page)).b24?.lugar?.capitulo, { timeout: limit(15_000) }).toBe("01");
    await page.getByRole("toolbar").getByRole("button", { name: "Ouvir" }).click();
    await page.getByRole("region", { name: "A ouvir" }).getByText("Para ouvir o livro é preciso o serviço da Lumaro").waitFor();
    // The reader works on in full: the margin, the contents and the text.
    await page.getByRole("navigation", { name: "Índice" }).waitFor();
    await page.getByRole("region", { name: "Margem" }).waitFor();
    await expectDrawn(page, "the reader without voices");
    await page.screenshot({ path: path.join(ARTIFACTS, "library-no-voice-pt-wide.png") });

    // "Ouvir o livro" opens the chapter with voices and says there are none here.
    await goTo(page, { screen: "livro", livro: "b24", depth: 1 });
    await page.getByRole("button", { name: "Ouvir o livro" }).click();
    await page.getByRole("region", { name: "A ouvir" }).getByText("Para ouvir o livro é preciso o serviço da Lumaro").waitFor();
    expect(await page.evaluate(() => history.state.route)).toMatchObject({ screen: "leitor", livro: "b24", capitulo: "01", ouvir: true });

    // The library shows the book being read.
    await goTo(page, { screen: "biblioteca", depth: 1 });
    const reading = page.getByRole("region", { name: "A ler" });
    await reading.getByText("Capítulo 1, A balança · artigo").waitFor();
    await reading.getByRole("button", { name: "Continuar a ler" }).click();
    await page.getByRole("heading", { name: "A balança" }).first().waitFor();

    // A live figure in the reader: moving its control changes its readout
    // and its sentence.
    await goTo(page, { screen: "leitor", livro: "b23", capitulo: "01", bloco: "i.1.6", depth: 1 });
    const balance = page.locator('[data-block-figure="i.1.6"] [data-figure="balanca-3x-4"]');
    await balance.waitFor();
    const left = () => balance.locator('[data-readout="à esquerda"] dd').innerText();
    expect(await left()).toBe("10");
    const slider = balance.locator('input[data-name="x"]');
    await slider.scrollIntoViewIfNeeded();
    await slider.focus();
    for (let i = 0; i < 3; i += 1) await page.keyboard.press("ArrowRight");
    await expect.poll(left).toBe("19");
    expect(await balance.locator(".cx-figure-sentence").innerText()).toBe("Equilíbrio: cada caixa pesa 5.");
    await expectDrawn(page, "a live figure in the reader");
    await page.screenshot({ path: path.join(ARTIFACTS, "library-figure-pt-wide.png") });

    // A question about the figure sends its state as it is now.
    let asked = null;
    let refuseNext = false;
    await page.route("**/__lumaro/invoke", async (route) => {
      const sent = JSON.parse(route.request().postData() ?? "{}");
      if (sent.command !== "account_lesson_ask") return route.continue();
      asked = sent.payload.args;
      if (refuseNext) {
        refuseNext = false;
        return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: { ok: false, refused: "closed" } }) });
      }
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: { ok: true, resposta: "Com 5 em cada caixa, os dois pratos pesam 19." } }) });
    });
    await page.locator('[data-block-figure="i.1.6"]').getByRole("button", { name: "Perguntar sobre esta figura" }).click();
    const askSheet = page.getByRole("dialog", { name: "O que queres saber desta figura?" });
    await askSheet.getByRole("textbox").fill("Porque fica direita?");
    await askSheet.getByRole("button", { name: "Perguntar" }).click();
    await page.getByText("Com 5 em cada caixa, os dois pratos pesam 19.").waitFor();
    expect(asked.contexto.pergunta).toBe("Porque fica direita?");
    expect(asked.contexto.sobre).toMatchObject({ tipo: "figura", numero: "i.1.6" });
    expect(asked.contexto.sobre.estado.join("\n")).toContain("19");
    expect(asked.lugar).toBe("livro:b23/01#i.1.6");
    // The figure's ready questions: each is asked as it reads, about the
    // figure as it is now, with the conversation so far.
    await page.locator('[data-block-figure="i.1.6"]').getByRole("button", { name: "Perguntar sobre esta figura" }).click();
    await askSheet.getByRole("heading", { name: "Pergunta uma destas" }).waitFor();
    const ready = askSheet.locator(".cx-question-ready").getByRole("button");
    expect(await ready.allInnerTexts()).toEqual(["O que mostra?", "Com números", "Passo a passo", "Porque muda assim?"]);
    await askSheet.getByText("Ou nas tuas palavras").waitFor();
    // A refused ready question stays in the field, to send again.
    refuseNext = true;
    await askSheet.getByRole("button", { name: "Com números" }).click();
    await askSheet.getByRole("alert").getByText("O livro não conseguiu responder agora. Tenta de novo daqui a pouco.").waitFor();
    expect(asked.contexto.pergunta).toBe("Com números");
    expect(await askSheet.getByRole("textbox").inputValue()).toBe("Com números");
    await askSheet.getByRole("textbox").fill("");
    asked = null;
    await askSheet.getByRole("button", { name: "Passo a passo" }).click();
    await expect.poll(() => asked?.contexto?.pergunta).toBe("Passo a passo");
    expect(asked.contexto.sobre).toMatchObject({ tipo: "figura", numero: "i.1.6", linha: null, feito: null });
    expect(asked.contexto.sobre.estado.join("\n")).toContain("19");
    expect(asked.contexto.conversa).toEqual([{ pergunta: "Porque fica direita?", resposta: "Com 5 em cada caixa, os dois pratos pesam 19." }]);
    expect(asked.lugar).toBe("livro:b23/01#i.1.6");
    await askSheet.waitFor({ state: "detached" });
    await page.unroute("**/__lumaro/invoke");
    // Asked where no online service is set up at all, the sheet says so, as
    // the lesson's and the page's do, and keeps the question.
    await page.locator('[data-block-figure="i.1.6"]').getByRole("button", { name: "Perguntar sobre esta figura" }).click();
    await askSheet.getByRole("textbox").fill("Porque fica direita?");
    await askSheet.getByRole("button", { name: "Perguntar" }).click();
    await askSheet.getByRole("alert").getByText("Para perguntar ao livro é preciso o serviço da Lumaro, e este aparelho não tem nenhum configurado. A pergunta fica escrita.").waitFor();
    expect(await askSheet.getByRole("textbox").inputValue()).toBe("Porque fica direita?");
    await page.keyboard.press("Escape");
    await askSheet.waitFor({ state: "detached" });


    // Without the online service the reader's "Lumaro Live" opens the room,
    // which says so, with the chapter in a tab all the same.
    await goTo(page, { screen: "leitor", livro: "b24", capitulo: "01", depth: 1 });
    await page.getByRole("toolbar").getByRole("button", { name: "Lumaro Live" }).click();
    await page.getByText("A Lumaro Live precisa do serviço da Lumaro", { exact: false }).waitFor();
    expect(await page.getByRole("button", { name: "Começar" }).isDisabled()).toBe(true);
    await page.getByRole("tab", { name: "Livro" }).waitFor();
    await page.frameLocator("iframe.lv-live-frame:not([hidden])").getByRole("heading", { name: "A balança" }).first().waitFor();
    // In the tab the chapter is just the text, as a page or over the whole tab.
    const tab = page.frameLocator("iframe.lv-live-frame:not([hidden])");
    await tab.getByRole("button", { name: "Trazer tudo de volta" }).waitFor();
    expect(await tab.getByRole("button", { name: "Diário de leitura" }).count()).toBe(0);
    await tab.getByRole("button", { name: "Ocupar o separador" }).click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("lumaro-live-book-view"))).toBe("separador");
    expect(await tab.locator("main.lv-reader").getAttribute("data-vista")).toBe("separador");
    expect(await tab.getByRole("button", { name: "Ocupar o separador" }).getAttribute("aria-pressed")).toBe("true");
    await tab.getByRole("button", { name: "Como uma página" }).click();
    expect(await tab.locator("main.lv-reader").getAttribute("data-vista")).toBe("pagina");
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-live-no-service-pt-wide.png") });

    // The book's live figures on a screen of their own, and back to the chapter.
    await goTo(page, { screen: "livro", livro: "b24", depth: 1 });
    await page.getByRole("button", { name: "Figuras vivas" }).click();
    const square = page.locator('[data-block-figure="ii.1.3"] [data-figure="quadrado"]');
    await square.waitFor();
    const area = () => square.locator('[data-readout="área"] dd').innerText();
    expect(await area()).toBe("9");
    await square.locator('input[data-name="a"]').focus();
    await page.keyboard.press("ArrowRight");
    await expect.poll(area).toBe("16");
    expect(await square.locator(".cx-figure-sentence").innerText()).toBe("4 × 4 = 16 quadradinhos.");
    await page.locator('[data-block-figure="ii.1.3"]').getByRole("button", { name: "Abrir no livro" }).click();
    await page.getByRole("heading", { name: "Quadrados" }).first().waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("says that a book's unknown chapter is not there and offers the book's first chapter, in both languages", async () => {
    for (const [locale, module] of [["pt-BR", pt], ["en", en]]) {
      const book = module.livros.find((entry) => entry.id === "b23");
      const first = book.capitulos[0];
      const { context, page, errors } = await open({ locale });
      await page.getByRole("heading", { name: locale === "en" ? "Today" : "Hoje" }).waitFor();
      await goTo(page, { screen: "leitor", livro: "b23", capitulo: "99", depth: 1 });
      const said = locale === "en" ? `This chapter is not in "${book.titulo}".` : `Este capítulo não está em «${book.titulo}».`;
      await page.getByText(said).waitFor();
      expect(await page.getByText(locale === "en" ? "This book is not in the library." : "Este livro não está na biblioteca.").count()).toBe(0);
      await expectDrawn(page, `an unknown chapter in ${locale}`);
      await page.getByRole("button", { name: new RegExp(first.titulo) }).click();
      await page.getByRole("heading", { name: first.titulo }).waitFor();
      // A book that is not there still says so.
      await goTo(page, { screen: "leitor", livro: "b999", capitulo: "01", depth: 1 });
      await page.getByText(locale === "en" ? "This book is not in the library." : "Este livro não está na biblioteca.").waitFor();
      expect(errors).toEqual([]);
      await context.close();
    }
  });

  it("draws the library's screens in both languages, light and dark, narrow and wide", async () => {
    const screens = [
      ["library", { screen: "biblioteca", depth: 1 }, { pt: "Os livros, em português", en: "The books, in English" }],
      ["book", { screen: "livro", livro: "b24", depth: 1 }, { pt: "A licença deste livro", en: "This book's licence" }],
      ["reader", { screen: "leitor", livro: "b23", capitulo: "01", depth: 1 }, { pt: "Equações do 1.º grau", en: "Linear equations" }],
      ["reader-systems", { screen: "leitor", livro: "b23", capitulo: "03", depth: 1 }, { pt: "Sistemas de duas equações", en: "Systems of two equations" }],
      ["figures", { screen: "figuras", depth: 1 }, { pt: "Figuras vivas", en: "Live figures" }],
      ["diary", { screen: "diario", livro: "b23", depth: 1 }, { pt: "Ainda não perguntaste nada neste livro.", en: "You haven't asked anything in this book yet." }],
    ];
    for (const locale of ["pt-BR", "en"]) {
      for (const scheme of ["light", "dark"]) {
        for (const [width, height, form] of [[390, 844, "narrow"], [1280, 860, "wide"]]) {
          const { context, page, errors } = await open({ locale, scheme, width, height });
          await page.getByRole("heading", { name: locale === "en" ? "Today" : "Hoje" }).waitFor();
          for (const [name, route, marks] of screens) {
            await goTo(page, route);
            await page.getByText(marks[locale === "en" ? "en" : "pt"]).first().waitFor();
            await expectDrawn(page, `${name} in ${locale}, ${scheme}, ${form}`);
            await page.screenshot({ path: path.join(ARTIFACTS, `library-${name}-${locale}-${scheme}-${form}.png`) });
          }
          // The reader as a tab of the live room opens it: just the text, as a
          // page on a wide tab, over the whole of a narrow one.
          const place = encodeURIComponent(JSON.stringify({ screen: "leitor", livro: "b23", capitulo: "01" }));
          await page.goto(`${new URL(address).origin}/?tab=t1&place=${place}`);
          await page.getByRole("button", { name: locale === "en" ? "Bring everything back" : "Trazer tudo de volta" }).waitFor();
          expect(await page.locator("main.lv-reader").getAttribute("data-vista")).toBe(form === "wide" ? "pagina" : "separador");
          await expectDrawn(page, `the reader in a live tab in ${locale}, ${scheme}, ${form}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `library-reader-tab-${locale}-${scheme}-${form}.png`) });
          expect(errors).toEqual([]);
          await context.close();
        }
      }
    }
  }, limit(300_000));
});
