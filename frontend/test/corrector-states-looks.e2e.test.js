// The corrector's refusals and offers that their own browser tests photograph
// in one look only, drawn in all eight: Portuguese and English, light and
// dark, a small window (420×640) and a small computer (1280×832). A
// photograph that cannot be opened, one whose keeping went wrong on the way,
// a page kept with no page reader set up, the update offer with its notes and
// a package refused by its signature check (a fake update service on
// 127.0.0.1), and the sign-in with its code step and a refused code (a fake
// online account service on 127.0.0.1), then, signed in, the offer to
// restore a copy and the screen that asks for an address, a question about a
// wrong line (answered, said aloud and heard, refused), one about the whole
// page, one about a lesson and one about an exercise of it answered by the
// service, the live room with a tab of each kind it opens (each tab's frame
// judged as the room draws it), in a conversation (a turn with its slate and
// the links she offers, the slate shown large, the tabs her links open, the
// room listening and speaking, a turn refused) and after it stopped (what
// stays of it, and the conversation before read again), and,
// signed out, the accounts this device knows. Each screen passes the corrector's checks
// (words on it, nothing cut off, overlapping or past the window, no missing
// or internal word), every focus ring on it is seen (at least 3:1 against
// what it touches, measured from the window's pixels, and covering no
// words), and its screenshot goes to build/artifacts/.
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector, stillFrame } from "./support/corrector-checks.js";
import { ringFaults } from "./support/focus-rings.js";
import { loneControlFaults } from "./support/layout-faults.js";
import { CODE, HEARD_RECORDING, defaultReply, startFakeAccounts, wavOf } from "./support/fake-accounts.js";
import { minisignKey, startFakeUpdates } from "./support/fake-updates.js";
import { screenshot } from "./support/screenshots.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge, loseFirst } = bridgeSetup;
const FIXTURE = path.join(import.meta.dirname, "fixtures/page.jpg");

const sizes = [
  ["narrow", 420, 640],
  ["wide", 1280, 832],
];
const looks = [];
for (const locale of ["pt-BR", "en"]) for (const scheme of ["light", "dark"]) for (const size of sizes) looks.push([locale, scheme, ...size]);

let outDir;
let browser;
let broken;
let key;
let updates;
let accounts;
let plain;
let signing;
const folders = [];

describe.skipIf(!present)("the corrector's refusals, update offer and sign-in in every look", { timeout: limit(600_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    const pictures = await mkdtemp(path.join(tmpdir(), "lumaro-pictures-"));
    folders.push(pictures);
    broken = path.join(pictures, "broken.png");
    await writeFile(broken, Buffer.from("this is not a picture at all"));
    key = minisignKey();
    updates = await startFakeUpdates();
    accounts = await startFakeAccounts();
    const data = async () => {
      const dir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
      folders.push(dir);
      return dir;
    };
    // No page reader keys at all: photographs are kept but never read.
    const env = { ...process.env, LUMARO_UPDATE_URL: updates.url };
    delete env.MATHPIX_APP_ID_LUMARO;
    delete env.MATHPIX_APP_KEY_LUMARO;
    const common = ["--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector"];
    plain = await startBridge(["--data", await data(), ...common, "--update-key", key.publicKey], { env });
    signing = await startBridge(["--data", await data(), ...common, "--notebooks", "here"], { env: { ...process.env, LUMARO_SERVICE_URL: accounts.url } });
    // The tutor's voice in the live room plays without asking; the
    // microphone, allowed without asking, hears silence: a question said
    // aloud is a recording all the same, and the live room listens with
    // nothing to hear.
    const silence = path.join(pictures, "silence.wav");
    const quiet = wavOf(2000);
    quiet.fill(0, 44);
    await writeFile(silence, quiet);
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: [...FLAGS, "--autoplay-policy=no-user-gesture-required", "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", `--use-file-for-fake-audio-capture=${silence}`],
      headless: true,
    });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await plain?.stop();
    await signing?.stop();
    await accounts?.stop();
    await updates?.stop();
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  it.each(looks)("draws the photograph refusals, the update offer and the sign-in in %s, %s, %s", async (locale, scheme, sizeName, width, height) => {
    const pt = locale === "pt-BR";
    const look = `${locale}, ${scheme}, ${sizeName}`;
    const wide = width >= 900;
    const today = pt ? "Hoje" : "Today";
    const open = async (address) => {
      const opened = await openCorrector(browser, address, { width, height, locale, scheme });
      const { page } = opened;
      await opened.context.grantPermissions(["microphone"]);
      // `frame`: a frame of the page whose screen is judged, as the page draws it.
      // The page, and the frame with it, standing still together: a frame is
      // laid out again when the page about it moves its element (Lumaro's
      // side growing past the window brings the room's scroll bar), so the
      // page is watched again after the frame, until neither moved.
      const still = async (frame) => {
        await stillFrame(page);
        if (!frame) return;
        const element = await frame.frameElement();
        const box = () => element.evaluate((e) => JSON.stringify(e.getBoundingClientRect()));
        for (let before = await box(); ; ) {
          await stillFrame(frame);
          await stillFrame(page);
          const after = await box();
          if (after === before) return;
          before = after;
        }
      };
      opened.drawn = async (name, where, { frame = null } = {}) => {
        const judged = frame ?? page;
        await still(frame);
        await expectDrawn(judged, `${where} (${look})`);
        // An icon button such as the screen's "?" sits beside what it belongs
        // to, in the drawing as it stands: where one is found alone, the
        // drawing is waited for to stand still again and looked at again
        // (a line laid out once more, by a page still settling, puts the
        // button back beside its word); one that stays alone is a fault.
        let lone = await judged.evaluate(loneControlFaults);
        for (let again = 0; lone.length && again < 3; again++) {
          await still(frame);
          lone = await judged.evaluate(loneControlFaults);
        }
        expect.soft(lone, `lone controls at ${where} (${look})`).toEqual([]);
        expect.soft(await ringFaults(page, "body", { frame }), `focus rings at ${where} (${look})`).toEqual([]);
        await screenshot(page, path.join(ARTIFACTS, `corrector-${name}-${locale}-${scheme}-${sizeName}.png`));
      };
      // The live room listening or speaking, photographed as a learner who
      // asks for less motion sees it: nothing may loop there then (a looping
      // animation would keep the picture moving under the ring check).
      opened.drawnStill = async (name, where) => {
        await page.emulateMedia({ reducedMotion: "reduce" });
        try {
          const looping = await page.evaluate(() =>
            document
              .getAnimations()
              .filter((animation) => animation.playState === "running" && animation.effect?.getComputedTiming().endTime === Infinity)
              .map((animation) => animation.animationName ?? animation.constructor.name),
          );
          expect.soft(looping, `animations looping with less motion asked at ${where} (${look})`).toEqual([]);
          await opened.drawn(name, where);
        } finally {
          await page.emulateMedia({ reducedMotion: "no-preference" });
        }
      };
      return opened;
    };
    const allErrors = [];

    // A photograph that cannot be opened, then one whose keeping is cut off
    // on the way (the first begin of its import is lost).
    {
      const { context, page, errors, drawn } = await open(plain.address);
      await page.getByRole("heading", { name: today }).waitFor({ timeout: limit(15_000) });
      await page.setInputFiles("input[data-photo='upload']", broken);
      await page.getByRole("heading", { name: pt ? "Não consegui guardar a fotografia." : "I couldn't save the photograph." }).waitFor({ timeout: limit(20_000) });
      await page.getByText(pt ? /^Não consegui abrir esta fotografia\./ : /^I couldn't open this photograph\./).waitFor();
      // Nothing still says it is being saved.
      expect(await page.locator(".cx-keeping").getByText(pt ? "A guardar" : "Saving", { exact: true }).count(), `the saving eyebrow of a failed photograph (${look})`).toBe(0);
      await drawn("photo-unopenable", "a photograph that cannot be opened");
      await page.getByRole("button", { name: pt ? "Voltar" : "Back" }).click();
      await page.getByRole("heading", { name: today }).waitFor();

      await loseFirst(page, "begin_page_import");
      await page.setInputFiles("input[data-photo='upload']", FIXTURE);
      await page.getByText(pt ? "Algo correu mal ao guardar. Tenta de novo." : "Something went wrong while saving. Try again.").waitFor({ timeout: limit(20_000) });
      await page.getByRole("button", { name: pt ? "Tentar de novo" : "Try again" }).waitFor();
      await drawn("photo-keep-failed", "a keeping that went wrong");

      // Tried again, the photograph is kept, but no reader is set up to read it.
      await page.getByRole("button", { name: pt ? "Tentar de novo" : "Try again" }).click();
      await page.getByText(pt ? "Ainda não li esta página." : "I haven't read this page yet.").waitFor({ timeout: limit(20_000) });
      await page.locator(".cx-photo-frame img").waitFor();
      await page.unroute("**/__lumaro/invoke");
      // Why the page is unread, and what can be done instead, show as the
      // page opens, not under the photograph below the window's foot.
      const inWindow = (locator) => locator.evaluate((element) => {
        const box = element.getBoundingClientRect();
        return box.top >= 0 && box.bottom <= innerHeight + 1;
      });
      expect.soft(await inWindow(page.getByText(pt ? /^Não há nenhum leitor de fotografias configurado/ : /^No photograph reader is set up/)), `the reason of ${look}`).toBe(true);
      expect.soft(await inWindow(page.getByRole("button", { name: pt ? "Escrever a página" : "Write the page" })), `writing instead in ${look}`).toBe(true);
      await drawn("photo-no-reader", "a page without a reader");
      allErrors.push(...errors);
      await context.close();
    }

    // The update offer, its notes, and a package refused by its signature
    // check: a version of its own for each look, so that every look meets
    // the offer afresh.
    {
      const version = `0.2.${looks.findIndex((entry) => entry[0] === locale && entry[1] === scheme && entry[2] === sizeName) + 1}`;
      const bytes = Buffer.from(`the package of ${version} `.repeat(2000));
      updates.state.package = bytes;
      updates.state.manifest = {
        version,
        url: `${updates.url}/package`,
        signature: key.signature(bytes, "0.1.0"),
        notes: pt
          ? "A correção marca mais depressa. As linhas escritas à mão leem-se melhor.\n\nHá três lições novas sobre frações."
          : "Marking is quicker. Handwritten lines read better.\n\nThree new lessons on fractions.",
        size: bytes.length,
        pub_date: "2026-12-20T10:00:00Z",
      };
      const { context, page, errors, drawn } = await open(plain.address);
      const offered = pt ? `Nova versão · ${version}` : `New version · ${version}`;
      const holder = wide ? page.getByRole("region", { name: pt ? "Nova versão" : "New version" }) : page.getByRole("region", { name: pt ? "Avisos" : "Notices" });
      await holder.getByRole("heading", { name: offered }).waitFor({ timeout: limit(15_000) });
      await drawn("update-offer", "the update offer");
      await holder.getByRole("button", { name: wide ? (pt ? "Novidades" : "What's new") : pt ? "Atualizar" : "Update" }).click();
      const sheet = page.getByRole("dialog", { name: pt ? `Novidades da ${version}` : `What's new in ${version}` });
      await sheet.getByText(pt ? "Há três lições novas sobre frações." : "Three new lessons on fractions.").waitFor();
      await drawn("update-sheet", "the update's notes");
      await sheet.getByRole("button", { name: pt ? "Atualizar" : "Update" }).click();
      // Refused, the sheet says so as the card does.
      const refused = pt ? `A ${version} não foi instalada` : `${version} was not installed`;
      await sheet.getByRole("heading", { name: refused }).waitFor({ timeout: limit(15_000) });
      await sheet.getByText(pt ? "Não passou na verificação." : "It didn't pass the check.").waitFor();
      await drawn("update-refused-sheet", "a refused update's notes");
      await sheet.getByRole("button", { name: pt ? "Mais tarde" : "Later" }).click();
      await expect.poll(() => sheet.count()).toBe(0);
      if (wide) {
        await holder.getByRole("heading", { name: refused }).waitFor();
        await drawn("update-refused", "a refused update");
      }
      allErrors.push(...errors);
      await context.close();
    }

    // Signing in: the address, the code sent to it, a code refused.
    {
      const { context, page, errors, drawn, drawnStill } = await open(signing.address);
      await page.getByRole("heading", { name: pt ? "Entrar ou criar conta" : "Sign in or create an account" }).waitFor({ timeout: limit(15_000) });
      await drawn("sign-in", "the sign-in");
      // The language box wears the look's ground, ink and line, as the fields do.
      const worn = await page.locator(".cx-language select").evaluate((select) => {
        const probe = document.createElement("div");
        probe.style.cssText = "background: var(--surface); color: var(--ink); border: 1px solid var(--line)";
        select.parentElement.append(probe);
        const of = (element) => {
          const style = getComputedStyle(element);
          return [style.backgroundColor, style.color, style.borderTopColor];
        };
        const both = [of(select), of(probe)];
        probe.remove();
        return both;
      });
      expect.soft(worn[0], `the language box of ${look}`).toEqual(worn[1]);
      const address = `aluno-${locale}-${scheme}-${sizeName}@escola.pt`.toLowerCase();
      await page.getByLabel("Email").fill(address);
      await page.getByRole("button", { name: pt ? "Enviar o código" : "Send the code" }).click();
      const code = page.getByLabel(pt ? "Código de 6 algarismos" : "6-digit code");
      await code.waitFor();
      await drawn("sign-in-code", "the code step");
      await code.fill("000000");
      await page.getByRole("button", { name: pt ? "Entrar" : "Sign in", exact: true }).click();
      await page.getByRole("alert").waitFor();
      await drawn("sign-in-refused", "a refused code");

      // ---- more screens: signed in with the right code, an account with no
      // pages is offered to restore a copy; one the service says has no
      // address is asked for one. Signed out again for the next look.
      // Signing in reloads the page once on its own, into a start that notes
      // the account: the test goes on once the page it drives is that one.
      await context.addInitScript(() => {
        globalThis.__notedAtStart = localStorage.getItem("lumaro-local-account");
      });
      await code.fill(CODE);
      await page.getByRole("button", { name: pt ? "Entrar" : "Sign in", exact: true }).click();
      await expect.poll(() => page.evaluate(() => Boolean(globalThis.__notedAtStart)).catch(() => false), { timeout: limit(20_000) }).toBe(true);
      await page.getByRole("heading", { name: pt ? "Tens uma cópia das tuas páginas?" : "Do you have a copy of your pages?" }).waitFor({ timeout: limit(20_000) });
      await drawn("copy-offer", "the copy offer");
      await page.route("**/__lumaro/invoke", async (route) => {
        const sent = JSON.parse(route.request().postData() ?? "{}");
        if (sent.command !== "account_view") return route.continue();
        const response = await route.fetch();
        const answer = await response.json();
        if (answer.ok) answer.value.email_needed = true;
        return route.fulfill({ response, body: JSON.stringify(answer) });
      });
      await page.reload();
      await page.getByRole("heading", { name: pt ? "Junta o teu email" : "Add your e-mail address" }).waitFor({ timeout: limit(20_000) });
      await drawn("email", "the address asked for");
      await page.unroute("**/__lumaro/invoke");

      // ---- more screens, signed in: the questions asked about a line and
      // answered by the service, and the live room in a conversation, with
      // a turn and its slate, then stopped, with what stays of it and the
      // conversation listed before. The copy offer counts as answered.
      {
        await page.evaluate(() => localStorage.setItem("lumaro-copy-offered", "1"));
        await page.reload();
        await page.getByRole("heading", { name: today }).waitFor({ timeout: limit(20_000) });
        const call = (command, args) => bridgeSetup.invoke(signing.address, command, args);
        const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation: "pt" });
        const notebookId = made.notebook.id;
        const fresh = await call("open_notebook", { notebookId });
        await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: fresh.notebook.revision, payload: { lines: ["2x + 3 = 7", "2x = 7 + 3"] } });
        const answered = pt ? "Passaste o 3 para o outro lado sem trocar o sinal. Tira 3 aos dois lados." : "You moved the 3 across without changing its sign. Take 3 from both sides.";
        accounts.state.answer = answered;
        await goTo(page, { screen: "explanation", notebookId, exercise: 0, line: 1, depth: 1 });
        await page.getByRole("heading", { name: pt ? "Porque é que a linha 2 está errada" : "Why line 2 is wrong" }).waitFor();
        await page.getByRole("button", { name: pt ? "Fazer uma pergunta sobre esta linha" : "Ask a question about this line" }).click();
        const sheet = page.getByRole("dialog");
        await sheet.getByRole("textbox").fill(pt ? "Porque muda o sinal?" : "Why does the sign change?");
        await sheet.getByRole("button", { name: pt ? "Perguntar" : "Ask", exact: true }).click();
        await sheet.getByText(answered).waitFor({ timeout: limit(20_000) });
        await drawn("question-answered", "a question answered");
        // Said aloud: the recording going, then the words heard in the field.
        const field = sheet.getByRole("textbox");
        await sheet.getByRole("button", { name: pt ? "Dizer a pergunta" : "Say the question" }).click();
        const stopSaying = sheet.getByRole("button", { name: pt ? "Parar, e escrever o que disse" : "Stop, and write what I said" });
        await stopSaying.waitFor();
        await drawn("question-saying", "a question being said");
        await stopSaying.click();
        await sheet.getByText(pt ? "Ouvido. Corrige o que for preciso, e pergunta." : "Heard. Fix whatever needs fixing, then ask.").waitFor({ timeout: limit(20_000) });
        expect(await field.inputValue(), `the words heard (${look})`).toBe(HEARD_RECORDING);
        await drawn("question-said", "a question said and heard");
        // Refused: the reason, and the question left in the field.
        accounts.state.answerRefused = { status: 429, error: "limit" };
        const again = pt ? "Mais uma pergunta sobre o sinal" : "One more question about the sign";
        await field.fill(again);
        await sheet.getByRole("button", { name: pt ? "Perguntar" : "Ask", exact: true }).click();
        await sheet
          .getByRole("alert")
          .filter({ hasText: pt ? "Já se fizeram muitas perguntas hoje a partir desta rede. Voltam amanhã." : "Too many questions have been asked from this network today. They open again tomorrow." })
          .waitFor({ timeout: limit(20_000) });
        accounts.state.answerRefused = null;
        expect(await field.inputValue(), `the refused question (${look})`).toBe(again);
        await drawn("question-refused", "a refused question");
        await page.keyboard.press("Escape");
        await expect.poll(() => sheet.count()).toBe(0);
        // The whole page asked about, from its menu: the question about its
        // line listed above, and the new one answered under it.
        await goTo(page, { screen: "page", notebookId, depth: 1 });
        await page.locator(".cx-page-title").waitFor();
        await page.getByRole("button", { name: pt ? "Mais opções" : "More options" }).click();
        await page.getByRole("menuitem", { name: pt ? "Fazer uma pergunta sobre a página" : "Ask a question about the page" }).click();
        await sheet.getByText(answered).waitFor({ timeout: limit(20_000) });
        await sheet.getByRole("textbox").fill(pt ? "O que faço a seguir?" : "What do I do next?");
        await sheet.getByRole("button", { name: pt ? "Perguntar" : "Ask", exact: true }).click();
        await expect.poll(() => sheet.getByText(answered).count(), { timeout: limit(20_000) }).toBe(2);
        await drawn("page-question-answered", "a question about the whole page answered");
        await page.keyboard.press("Escape");
        await expect.poll(() => sheet.count()).toBe(0);
        // A question about a lesson, asked at its foot.
        await goTo(page, { screen: "licao", licao: "algebra/na-pratica/01-os-numeros-relativos", depth: 1 });
        await page.getByRole("heading", { name: pt ? "Os números relativos" : "Negative numbers", level: 1 }).waitFor();
        await page.getByRole("button", { name: pt ? "Uma pergunta sobre esta lição" : "A question about this lesson" }).click();
        const asked = page.locator(".cx-lesson-ask");
        await asked.getByRole("textbox").fill(pt ? "Porque é que −3 é menor do que −1?" : "Why is −3 less than −1?");
        await asked.getByRole("button", { name: pt ? "Perguntar" : "Ask", exact: true }).click();
        await asked.getByText(answered).waitFor({ timeout: limit(20_000) });
        await asked.scrollIntoViewIfNeeded();
        await drawn("lesson-question-answered", "a question about a lesson answered");
        // And one about an exercise of the lesson, from its help.
        const help = page.locator("details.cx-lesson-help").first();
        await help.locator("summary").click();
        await help.getByRole("button", { name: pt ? "Pergunta" : "Ask", exact: true }).click();
        const about = page.locator(".cx-lesson-questions");
        await about.getByRole("textbox").fill(pt ? "Por onde começo?" : "Where do I start?");
        await about.getByRole("button", { name: pt ? "Perguntar" : "Ask", exact: true }).click();
        await about.getByText(answered).waitFor({ timeout: limit(20_000) });
        await about.scrollIntoViewIfNeeded();
        await drawn("exercise-question-answered", "a question about an exercise answered");

        // The live room, its desk kept with an exercise open; on a small
        // window Lumaro's side.
        const live = accounts.state.live;
        live.desk = { tabs: [{ id: "kept-exercise", place: { screen: "exercise", theme: "fracoes" } }], active: "kept-exercise", layout: "both" };
        live.reply = (turn, count) => {
          const reply = defaultReply(turn, count);
          if (pt || !reply.lumaro?.slate) return reply;
          reply.lumaro.text = "Take 4 from both sides: $3x = 15$, then divide by 3.";
          reply.lumaro.slate.title = "Solve 3x + 4 = 19";
          reply.lumaro.slate.lines[1].tag = "−4 on both sides";
          reply.lumaro.shown = [{ kind: "scene", ref: "scene:a-balanca", title: "The balance scene" }];
          return reply;
        };
        await goTo(page, { screen: "live", depth: 1 });
        const hers = page.getByRole("region", { name: "Lumaro Live" });
        // The exercise the desk kept, then a tab of each kind the room opens,
        // each frame judged as the room draws it (on a small window, on the
        // learner's side alone); then closed, for the conversation on an
        // empty desk.
        // The active tab's frame once it has drawn its screen.
        const shownFrame = async () => {
          const shown = page.locator("iframe.lv-live-frame:not([hidden]):not(.lv-live-drawing)");
          await expect.poll(() => shown.count(), { timeout: limit(20_000) }).toBe(1);
          const frame = await (await shown.elementHandle()).contentFrame();
          await expect.poll(() => frame.evaluate(() => (document.querySelector(".cx-stage")?.innerText ?? "").trim().length).catch(() => 0), { timeout: limit(20_000) }).toBeGreaterThan(20);
          await frame.evaluate(() => document.fonts.ready);
          return frame;
        };
        if (!wide) await page.getByRole("button", { name: pt ? "Só o teu lado" : "Only your side" }).click();
        const kinds = pt
          ? [["problem", null, "um exercício"], ["sheet", "Uma folha", "uma folha"], ["pages", "Uma das minhas páginas", "as minhas páginas"], ["book", "Um livro da biblioteca", "a biblioteca"], ["course", "Um curso", "um curso"]]
          : [["problem", null, "an exercise"], ["sheet", "A sheet", "a sheet"], ["pages", "One of my pages", "my pages"], ["book", "A book from the library", "the library"], ["course", "A course", "a course"]];
        for (const [kind, item, what] of kinds) {
          if (item) {
            await page.getByRole("button", { name: pt ? "Abrir num separador novo" : "Open in a new tab" }).click();
            await page.locator(".lv-live-menu").getByRole("button", { name: item }).click();
          }
          const frame = await shownFrame();
          await drawn(`live-tab-${kind}`, `the live room's tab on ${what}`);
          await drawn(`live-tab-${kind}-frame`, `the frame of the live room's tab on ${what}`, { frame });
        }
        for (let left = kinds.length; left > 0; left--) {
          await page.locator(".lv-live-close").first().click();
          await expect.poll(() => page.locator(".lv-live-tab").count()).toBe(left - 1);
        }
        if (!wide) await page.getByRole("button", { name: pt ? "Só o lado da Lumaro" : "Only Lumaro's side" }).click();
        await hers.getByRole("button", { name: pt ? "Começar" : "Start" }).click();
        const state = hers.locator(".lv-live-state");
        await expect.poll(() => state.getAttribute("data-state"), { timeout: limit(20_000) }).toBe("live");
        await hers.getByLabel(pt ? "Escreve à Lumaro…" : "Write to Lumaro…").fill(pt ? "Como resolvo 3x + 4 = 19?" : "How do I solve 3x + 4 = 19?");
        await hers.getByRole("button", { name: pt ? "Enviar" : "Send" }).click();
        const slate = hers.getByRole("region", { name: pt ? "Resolver 3x + 4 = 19" : "Solve 3x + 4 = 19" });
        await slate.getByText(pt ? "1 de 1" : "1 of 1").waitFor({ timeout: limit(20_000) });
        // Her voice spoken, the room stands still again.
        await expect.poll(() => state.getAttribute("data-state"), { timeout: limit(20_000) }).toBe("live");
        await drawn("live-turn", "a turn in the live room");
        // The slate shown large, over the room.
        await slate.getByRole("button", { name: pt ? "Mostrar em grande" : "Show it large" }).click();
        const large = page.getByRole("dialog", { name: pt ? "Resolver 3x + 4 = 19" : "Solve 3x + 4 = 19" });
        await large.waitFor();
        await drawn("live-slate-large", "a slate shown large");
        await large.getByRole("button", { name: pt ? "Fechar" : "Close" }).click();
        await expect.poll(() => large.count()).toBe(0);
        // Her links open the other kinds of tab: a chapter of a book, a
        // scene, an idea, a lesson and a page; each frame judged as the room
        // draws it, then closed. On a small window a link shows the
        // learner's side, and her side is shown again after.
        const offered = pt
          ? [["reader", "book:b23/01#i.1.4", "A balança", "um capítulo"], ["scene", "scene:a-balanca", "A cena da balança", "uma cena"], ["idea", "idea:fazer-o-mesmo-aos-dois-lados", "Fazer o mesmo aos dois lados", "uma ideia"], ["lesson", "lesson:algebra/na-pratica/01-os-numeros-relativos", "Os números relativos", "uma lição"], ["page", `page:${notebookId}`, "Teclado", "uma página"]]
          : [["reader", "book:b23/01#i.1.4", "The balance", "a chapter"], ["scene", "scene:a-balanca", "The balance scene", "a scene"], ["idea", "idea:fazer-o-mesmo-aos-dois-lados", "Doing the same to both sides", "an idea"], ["lesson", "lesson:algebra/na-pratica/01-os-numeros-relativos", "Negative numbers", "a lesson"], ["page", `page:${notebookId}`, "Teclado", "a page"]];
        const replied = live.reply;
        live.reply = (turn, count) => ({
          person: { text: turn.said },
          lumaro: { id: `l${count}`, text: pt ? "Vê estes." : "Look at these.", about: null, parts: 0, slate: null, shown: offered.map(([, ref, title]) => ({ kind: ref.split(":")[0], ref, title })), closes: false },
        });
        await hers.getByLabel(pt ? "Escreve à Lumaro…" : "Write to Lumaro…").fill(pt ? "O que posso ver?" : "What can I look at?");
        await hers.getByRole("button", { name: pt ? "Enviar" : "Send" }).click();
        const links = hers.getByRole("region", { name: pt ? "Para ver" : "To look at" });
        await links.getByRole("button", { name: pt ? `Abrir «${offered[4][2]}»` : `Open “${offered[4][2]}”` }).waitFor({ timeout: limit(20_000) });
        await expect.poll(() => state.getAttribute("data-state"), { timeout: limit(20_000) }).toBe("live");
        for (const [kind, , title, what] of offered) {
          await links.getByRole("button", { name: pt ? `Abrir «${title}»` : `Open “${title}”` }).click();
          const frame = await shownFrame();
          await drawn(`live-link-${kind}-frame`, `the frame of the live room's tab on ${what}`, { frame });
          await page.locator(".lv-live-tab").filter({ has: page.locator("[aria-selected='true']") }).locator(".lv-live-close").click();
          await expect.poll(() => page.locator(".lv-live-tab").count()).toBe(0);
          if (!wide) await page.getByRole("button", { name: pt ? "Só o lado da Lumaro" : "Only Lumaro's side" }).click();
        }
        live.reply = replied;
        // Listening, the microphone on with nothing said yet.
        await hers.getByRole("button", { name: pt ? "Falar com a Lumaro" : "Talk to Lumaro" }).click();
        await expect.poll(() => state.getAttribute("data-state"), { timeout: limit(20_000) }).toBe("listening");
        await drawnStill("live-listening", "the live room listening");
        await hers.getByRole("button", { name: pt ? "Desligar o microfone" : "Turn the microphone off" }).click();
        await expect.poll(() => state.getAttribute("data-state"), { timeout: limit(20_000) }).toBe("live");
        // Speaking: her answer said aloud, long enough to be photographed
        // whole, then stopped.
        live.voiceMs = 120_000;
        const voices = live.voices.length;
        await hers.getByLabel(pt ? "Escreve à Lumaro…" : "Write to Lumaro…").fill(pt ? "E depois?" : "And then?");
        await hers.getByRole("button", { name: pt ? "Enviar" : "Send" }).click();
        await expect.poll(() => state.getAttribute("data-state"), { timeout: limit(20_000) }).toBe("speaking");
        await expect.poll(() => live.voices.length, { timeout: limit(20_000) }).toBeGreaterThan(voices);
        await drawnStill("live-speaking", "the live room speaking");
        await hers.getByRole("button", { name: pt ? "Parar a resposta dela" : "Stop her answer" }).click();
        await expect.poll(() => state.getAttribute("data-state"), { timeout: limit(20_000) }).toBe("live");
        live.voiceMs = 300;
        // A turn refused: the reason, the message left in the box.
        live.reply = () => ({ error: "closed" });
        await hers.getByLabel(pt ? "Escreve à Lumaro…" : "Write to Lumaro…").fill(pt ? "E agora?" : "And now?");
        await hers.getByRole("button", { name: pt ? "Enviar" : "Send" }).click();
        await hers.getByRole("alert").getByText(pt ? "A Lumaro Live está fechada por agora. Tenta daqui a pouco." : "Lumaro Live is closed for now. Try again in a little while.").waitFor({ timeout: limit(20_000) });
        await drawn("live-refused", "a turn refused");
        await hers.getByLabel(pt ? "Escreve à Lumaro…" : "Write to Lumaro…").fill("");
        // Stopped, with what stays of it; the conversation before, read again.
        await hers.getByRole("button", { name: pt ? "Parar a conversa" : "Stop the conversation" }).click();
        await hers.getByRole("region", { name: pt ? "O que fica desta conversa" : "What stays from this conversation" }).waitFor();
        const earlier = hers.getByRole("region", { name: pt ? "Antes" : "Before" });
        await earlier.getByRole("button", { name: pt ? "Ler esta conversa" : "Read this conversation" }).first().click({ timeout: limit(20_000) });
        await earlier.locator(".lv-live-turn").first().waitFor();
        await drawn("live-stopped", "a conversation stopped and read again");
        live.sessions.clear();
        live.reply = defaultReply;
      }
      // ---- end of the questions and the live room
      // Signed out, the device lists the account it knows; forgotten, the
      // next look signs in afresh.
      await bridgeSetup.invoke(signing.address, "account_sign_out", {});
      await page.reload();
      // A start that still notes the account forgets it and reloads once on
      // its own: the test goes on in the start that notes none.
      await expect.poll(() => page.evaluate(() => globalThis.__notedAtStart === null).catch(() => false), { timeout: limit(20_000) }).toBe(true);
      await page.getByRole("heading", { name: pt ? "Contas neste aparelho" : "Accounts on this device" }).waitFor({ timeout: limit(20_000) });
      await drawn("known-accounts", "the accounts on this device");
      const known = await bridgeSetup.invoke(signing.address, "account_list", {});
      for (const { id } of known.accounts) await bridgeSetup.invoke(signing.address, "account_forget", { id, confirm: true });
      // ---- end of more screens
      allErrors.push(...errors);
      await context.close();
    }
    expect(allErrors).toEqual([]);
  });
});
