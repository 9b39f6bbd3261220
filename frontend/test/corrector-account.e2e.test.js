// The account, settings and copies screens end to end: the built page in
// Debian's Chromium against the loopback test bridge, whose account client
// talks to a small fake online service on 127.0.0.1 (support/fake-accounts.js)
// and whose updater to a fake update service. The learner signs in by code,
// sets the look (mirrored into the account), makes a copy (stopping the first
// one), deletes every page and restores them from the copy, switches
// accounts, adds an e-mail address, and meets the update offer from the
// notices on a narrow window. Screenshots go to build/artifacts/.
import { generateKeyPairSync, randomBytes, randomUUID } from "node:crypto";
import { createServer } from "node:http";
import { execFile } from "node:child_process";
import { copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { openCorrector, wordFaults } from "./support/corrector-checks.js";
import { CODE, startFakeAccounts } from "./support/fake-accounts.js";
import { correctorWithoutService, receivedIn, variantOf } from "./support/copy-files.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge, invoke, openNotebook } = bridgeSetup;
const ARCH = { x64: "x86_64", arm64: "aarch64", ia32: "i686", arm: "armv7", riscv64: "riscv64" }[process.arch] ?? "unknown";

// A public key for the updater (the offer is only shown, never installed).
function publicKey() {
  const { publicKey: key } = generateKeyPairSync("ed25519");
  const raw = Buffer.from(key.export({ format: "jwk" }).x, "base64url");
  const file = `untrusted comment: minisign public key\n${Buffer.concat([Buffer.from("Ed"), randomBytes(8), raw]).toString("base64")}\n`;
  return Buffer.from(file).toString("base64");
}

function startUpdates() {
  const state = { manifest: null };
  const server = createServer((request, response) => {
    if (request.url === `/v1/updates/linux/${ARCH}` && state.manifest) {
      response.writeHead(200, { "content-type": "application/json" });
      return response.end(JSON.stringify(state.manifest));
    }
    response.writeHead(204);
    response.end();
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ state, server, url: `http://127.0.0.1:${server.address().port}` })));
}

let outDir;
let dataDir;
let bridge;
let accounts;
let updates;
let browser;

const shots = [];
const shot = async (page, name) => {
  shots.push(name);
  await page.screenshot({ path: path.join(ARTIFACTS, `corrector-account-${name}.png`), fullPage: false });
};

async function signIn(page, address) {
  await page.getByLabel("Email").fill(address);
  await page.getByRole("button", { name: "Enviar o código" }).click();
  await page.getByText(`Enviámos um código para ${address}.`, { exact: false }).waitFor();
  const field = page.getByLabel("Código de 6 algarismos");
  await field.fill(`${CODE.slice(0, 2)}ab${CODE.slice(2)}77`);
  expect(await field.inputValue()).toBe(CODE);
  await page.getByRole("button", { name: "Entrar", exact: true }).click();
}

describe.skipIf(!present)("the corrector's account, settings and copies", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    accounts = await startFakeAccounts();
    updates = await startUpdates();
    // The signed-in account keeps its notebooks on this device: the fake
    // online service speaks the account's requests, not the online notebook's.
    bridge = await startBridge(
      ["--data", dataDir, "--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector", "--update-key", publicKey(), "--notebooks", "here"],
      { env: { ...process.env, LUMARO_SERVICE_URL: accounts.url, LUMARO_UPDATE_URL: updates.url } },
    );
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    await accounts?.stop();
    await new Promise((resolve) => (updates ? updates.server.close(resolve) : resolve()));
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("signs in by code, mirrors a setting, makes, stops and hands a copy, deletes everything and restores it", async () => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale: "pt-BR" });
    await page.getByRole("heading", { name: "Entrar ou criar conta" }).waitFor();
    expect.soft(await wordFaults(page), "words of the sign-in").toEqual([]);
    await shot(page, "sign-in-wide-light");
    await signIn(page, "ana@escola.pt");

    // A new account with no pages is offered a copy once.
    await page.getByRole("heading", { name: "Tens uma cópia das tuas páginas?" }).waitFor({ timeout: limit(15_000) });
    await shot(page, "offer-wide-light");
    await page.getByRole("button", { name: "Começar sem ela" }).click();
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("lumaro-copy-offered"))).toBe("1");

    for (const title of ["Álgebra", "Frações", "Geometria"]) {
      await invoke(bridge.address, "create_notebook", { commandId: randomUUID(), title, notation: "pt" });
    }
    await page.getByRole("navigation").getByRole("button", { name: "Eu" }).click();
    await page.getByRole("heading", { name: /^Eu · ana/ }).waitFor();
    await page.getByText("3 páginas").first().waitFor();

    // The look chosen here is kept in the account too.
    await page.getByLabel("Escuro").check();
    await expect.poll(async () => (await invoke(bridge.address, "account_local", {})).values?.["lumaro-appearance"]).toBe("dark");
    expect(await page.evaluate(() => document.documentElement.dataset.colorMode)).toBe("dark");
    expect.soft(await wordFaults(page), "words of the me screen").toEqual([]);
    await shot(page, "me-wide-dark");
    await page.getByLabel("Claro").check();

    // The first copy is stopped: the stop names the copy being made, and a
    // stopped copy says nothing.
    const held = { make: null, cancel: null };
    await page.route("**/__lumaro/invoke", async (route) => {
      const sent = JSON.parse(route.request().postData() ?? "{}");
      if (sent.command === "copy_cancel") held.cancel = sent.payload.args.id;
      if (sent.command !== "copy_make") return route.continue();
      held.make = sent.payload.args;
      await expect.poll(() => held.cancel, { timeout: limit(15_000) }).not.toBeNull();
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: false, value: { code: "copy_canceled", message: "The copy was called off." } }) });
    });
    await page.getByRole("button", { name: "Guardar uma cópia" }).click();
    const sheet = page.getByRole("dialog", { name: "Guardar uma cópia" });
    await sheet.getByText(/^Um ficheiro com as tuas 3 páginas/).waitFor();
    await sheet.getByText(/^cerca de \d+ KB$/).first().waitFor();
    await shot(page, "copy-sheet-wide-light");
    await sheet.getByRole("button", { name: "Fazer a cópia" }).click();
    await sheet.getByText("A fazer a cópia…").waitFor();
    await shot(page, "copy-making-wide-light");
    await sheet.getByRole("button", { name: "Parar" }).click();
    await sheet.getByRole("button", { name: "Fazer a cópia" }).waitFor();
    expect(held.cancel).toBe(held.make.id);
    expect(held.make).toMatchObject({ withPhotographs: true, day: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) });
    expect(await sheet.getByRole("alert").count()).toBe(0);
    await page.unroute("**/__lumaro/invoke");

    // The second one is made and waits to be kept elsewhere.
    let made = null;
    page.on("response", async (response) => {
      if (!response.url().endsWith("/__lumaro/invoke")) return;
      const asked = JSON.parse(response.request().postData() ?? "{}");
      if (asked.command === "copy_make") made = (await response.json()).value;
    });
    await sheet.getByLabel(/Sem as fotografias/).check();
    await sheet.getByRole("button", { name: "Fazer a cópia" }).click();
    await page.getByRole("heading", { name: "A cópia está feita" }).waitFor();
    await page.getByText(/3 páginas, sem as fotografias · \d+ KB$/).waitFor();
    expect(made).toMatchObject({ ok: true, pages: 3 });
    await shot(page, "copied-wide-light");

    // A copy handed over into a folder that could not be flushed is in place
    // but not sure to last: the learner is told, it is not recorded as kept,
    // and it can be kept again. The save dialog's answers are faked here, at
    // the page's edge.
    const handed = { answers: ["unconfirmed", "synced"], kept: 0, dialogs: [] };
    await page.route("**/__lumaro/invoke", async (route) => {
      const sent = JSON.parse(route.request().postData() ?? "{}");
      if (sent.command === "copy_kept") handed.kept += 1;
      if (sent.command !== "copy_hand") return route.continue();
      handed.dialogs.push(sent.payload?.args?.dialog);
      const durability = handed.answers.shift();
      const value = { kept: true, name: "lumaro-copia.lumaro", durability, warning: durability === "synced" ? null : "unflushed" };
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value }) });
    });
    await page.getByRole("button", { name: "Escolher onde guardar" }).click();
    await page.getByRole("alert").getByText("A cópia está lá, mas não consegui confirmar que ficou gravada no disco. Guarda-a outra vez, aqui ou noutro sítio.").waitFor();
    expect(await page.getByText("Guardada. Podes repô-la quando quiseres.").count()).toBe(0);
    expect(handed.kept).toBe(0);
    await page.getByRole("button", { name: "Escolher onde guardar" }).click();
    await page.getByText("Guardada. Podes repô-la quando quiseres.").waitFor();
    await expect.poll(() => handed.kept).toBe(1);
    expect(await page.getByRole("alert").count()).toBe(0);
    // The desktop's save dialog is named in the page's language.
    expect(handed.dialogs).toEqual(Array(2).fill({ kind: "Cópia da Lumaro", save: "Guardar", cancel: "Cancelar" }));
    await page.unroute("**/__lumaro/invoke");
    await page.getByRole("button", { name: "Voltar a Eu" }).click();

    // Deleting everything asks first, then every page goes.
    await page.getByRole("button", { name: "Apagar tudo o que sei de ti" }).click();
    const ask = page.getByRole("alertdialog", { name: "Apagar tudo o que sei de ti?" });
    await ask.getByText(/^3 páginas saem da Lumaro/).waitFor();
    await shot(page, "delete-wide-light");
    await ask.getByRole("button", { name: "Apagar tudo" }).click();
    await ask.waitFor({ state: "detached" });
    await expect.poll(async () => (await invoke(bridge.address, "list_notebooks", {})).length).toBe(0);

    // The copy comes back from its file.
    await page.getByLabel("Repor uma cópia").setInputFiles(made.path);
    await page.getByText("3 entram.").waitFor({ timeout: limit(15_000) });
    await page.getByText("Repor só junta.").waitFor();
    await shot(page, "restore-read-wide-light");
    await page.getByRole("button", { name: "Repor 3 páginas" }).click();
    await page.getByRole("heading", { name: "3 páginas entraram" }).waitFor();
    await shot(page, "restored-wide-light");
    expect((await invoke(bridge.address, "list_notebooks", {})).length).toBe(3);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("switches accounts from the known list, signs out, adds an e-mail address and refuses a wrong code", async () => {
    // The device has the signed-in account's settings already: a device
    // that has not reloads the page to take them, under the test's clicks.
    // Signing out takes them off again, and the page reloads without them.
    const storageOnce = { "lumaro-local-account": "acct-1" };
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 420, height: 760, locale: "pt-BR", scheme: "dark", storageOnce });
    // Each sign-in and sign-out takes the account's settings onto the device
    // or off it, then reloads the page. A page that started with the
    // account's settings noted does not reload again: the test goes on once
    // the page it drives is such a one.
    await context.addInitScript(() => {
      globalThis.__notedAtStart = localStorage.getItem("lumaro-local-account");
    });
    const steady = (account) => expect.poll(() => page.evaluate(() => globalThis.__notedAtStart).catch(() => undefined)).toBe(account);
    await page.getByRole("heading", { name: "Hoje" }).waitFor({ timeout: limit(15_000) });
    await page.getByRole("button", { name: /avis/i }).first().click();
    await page.getByRole("button", { name: "Trocar de conta" }).click();
    await steady(null);
    await page.getByRole("heading", { name: "Contas neste aparelho" }).waitFor({ timeout: limit(15_000) });
    await page.getByRole("button", { name: /ana•••@escola\.pt/ }).waitFor();
    await shot(page, "known-narrow-dark");

    await page.getByRole("button", { name: "Entrar com outra conta" }).click();
    // Each step of signing in has its own screen help: the steps of the
    // sign-in article that concern it.
    const overlay = page.getByRole("dialog", { name: "Ajuda · Neste ecrã" });
    await page.getByRole("button", { name: "Ajuda neste ecrã" }).click();
    await overlay.getByRole("heading", { name: "Como entro na minha conta?" }).waitFor();
    await overlay.getByText(/no campo «Email»/).waitFor();
    expect(await overlay.getByText(/Abre o correio/).count()).toBe(0);
    await overlay.getByRole("button", { name: "Ver todos os passos" }).waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => overlay.count()).toBe(0);
    await page.getByLabel("Email").fill("bia@escola.pt");
    await page.getByRole("button", { name: "Enviar o código" }).click();
    await page.getByLabel("Código de 6 algarismos").waitFor();
    await page.getByRole("button", { name: "Ajuda neste ecrã" }).click();
    await overlay.getByText(/Abre o correio/).waitFor();
    expect(await overlay.getByText(/no campo «Email»/).count()).toBe(0);
    await page.keyboard.press("Escape");
    await expect.poll(() => overlay.count()).toBe(0);
    await page.getByLabel("Código de 6 algarismos").fill("000000");
    await page.getByRole("button", { name: "Entrar", exact: true }).click();
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("button", { name: /^Enviar outro código daqui a \d+ s$/ }).isDisabled()).toBe(true);
    await shot(page, "code-refused-narrow-dark");
    await page.getByRole("button", { name: "Usar outro email" }).click();
    await signIn(page, "bia@escola.pt");
    await steady("acct-2");
    await page.getByRole("heading", { name: /Tens uma cópia|Hoje/ }).first().waitFor({ timeout: limit(15_000) });
    expect((await invoke(bridge.address, "account_status", {})).account).toBe("acct-2");

    // Back to the first account from the list: the code goes to it directly.
    await page.getByRole("button", { name: "Começar sem ela" }).click({ timeout: limit(5000) }).catch(() => {});
    await page.getByRole("button", { name: /avis/i }).first().click();
    await page.getByRole("button", { name: "Trocar de conta" }).click();
    await steady(null);
    await page.getByRole("heading", { name: "Contas neste aparelho" }).waitFor({ timeout: limit(15_000) });
    await page.getByRole("button", { name: /ana•••@escola\.pt/ }).click();
    await page.getByText(/^Enviámos um código para ana•••@escola\.pt/).waitFor();
    await page.getByLabel("Código de 6 algarismos").fill(CODE);
    await page.getByRole("button", { name: "Entrar", exact: true }).click();
    await expect.poll(async () => (await invoke(bridge.address, "account_status", {})).account, { timeout: limit(15_000) }).toBe("acct-1");

    // An account the service says has no address is asked for one (this
    // service always has one, so the view is told so here).
    await page.route("**/__lumaro/invoke", async (route) => {
      const sent = JSON.parse(route.request().postData() ?? "{}");
      if (sent.command !== "account_view") return route.continue();
      const response = await route.fetch();
      const answer = await response.json();
      if (answer.ok) answer.value.email_needed = !accounts.state.accounts.find((entry) => entry.id === "acct-1")?.email.startsWith("ana.nova");
      return route.fulfill({ response, body: JSON.stringify(answer) });
    });
    // Once the sign-in's own reload is done, the page is loaded afresh to
    // read the view as told.
    await steady("acct-1");
    await page.reload();
    await page.getByRole("heading", { name: "Junta o teu email" }).waitFor({ timeout: limit(15_000) });
    await page.getByLabel("Email").fill("ana.nova@escola.pt");
    await page.getByRole("button", { name: "Enviar o código" }).click();
    await page.getByLabel("Código de 6 algarismos").fill(CODE);
    await shot(page, "email-narrow-dark");
    await page.getByRole("button", { name: "Confirmar o email" }).click();
    await page.getByRole("heading", { name: "Hoje" }).waitFor({ timeout: limit(15_000) });
    expect(accounts.state.accounts.find((entry) => entry.id === "acct-1").email).toBe("ana.nova@escola.pt");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("shows the update offer from the notices on a narrow window, in English", async () => {
    // The account speaks English now, so the page does not turn back to
    // Portuguese.
    expect((await invoke(bridge.address, "account_locale", { locale: "en-US" })).ok).toBe(true);
    updates.state.manifest = {
      version: "0.9.0",
      url: `${updates.url}/package`,
      signature: Buffer.from("unused").toString("base64"),
      notes: "Marking is quicker.\n\nThree new lessons on fractions.",
      size: 2_500_000,
      pub_date: "2026-12-20T10:00:00Z",
    };
    const storage = { "lumaro-local-account": "acct-1" };
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 420, height: 760, locale: "en", scheme: "light", storage });
    const notice = page.getByRole("region", { name: "Notices" });
    await notice.getByRole("heading", { name: "New version · 0.9.0" }).waitFor({ timeout: limit(15_000) });
    await shot(page, "home-notice-narrow-light-en");
    await notice.getByRole("button", { name: "Update" }).click();
    await page.getByRole("dialog", { name: "What's new in 0.9.0" }).waitFor();
    await shot(page, "update-sheet-narrow-light-en");
    await page.getByRole("button", { name: "Later" }).click();
    await page.getByRole("button", { name: /notice/i }).first().click();
    await page.getByRole("region", { name: "Notices" }).waitFor();
    expect.soft(await wordFaults(page), "words of the me screen in English").toEqual([]);
    await shot(page, "me-narrow-light-en");
    await page.emulateMedia({ colorScheme: "dark" });
    await page.setViewportSize({ width: 1280, height: 832 });
    await shot(page, "me-wide-dark-en");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("draws the me screen and the copy sheet in both languages, light and dark, at both widths", async () => {
    for (const [locale, key] of [
      ["pt-BR", "pt-BR"],
      ["en", "en-US"],
    ]) {
      // The account speaks the language of the screens, so the page keeps it.
      expect((await invoke(bridge.address, "account_locale", { locale: key })).ok).toBe(true);
      for (const scheme of ["light", "dark"]) {
        for (const [width, height, name] of [
          [1280, 832, "wide"],
          [420, 760, "narrow"],
        ]) {
          // The device has this account's settings already (no reload to
          // take them), and shows the look asked for.
          const storage = { "lumaro-local-account": "acct-1", "lumaro-appearance": scheme };
          const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale, scheme, storage });
          await page.evaluate(() => history.pushState({ route: { screen: "me", depth: 0 } }, ""));
          await page.reload();
          await page.locator(".cx-me").waitFor({ timeout: limit(15_000) });
          await page.getByRole("button", { name: locale === "en" ? "Save a copy" : "Guardar uma cópia" }).waitFor();
          expect.soft(await wordFaults(page), `words of the me screen, ${locale} ${scheme} ${name}`).toEqual([]);
          await shot(page, `me-${locale}-${scheme}-${name}`);
          await page.getByRole("button", { name: locale === "en" ? "Save a copy" : "Guardar uma cópia" }).click();
          await page.getByRole("dialog").waitFor();
          await shot(page, `copy-sheet-${locale}-${scheme}-${name}`);
          expect(errors).toEqual([]);
          await context.close();
        }
      }
    }
  });
});

// A copy file opened from the file manager is received as the window's
// set-up receives it (the bridge's "_open"); the disk may refuse its flush.
describe.skipIf(!present)("a copy opened with the application", () => {
  let own;
  beforeAll(async () => {
    own = { data: await mkdtemp(path.join(tmpdir(), "lumaro-data-")), temporary: await mkdtemp(path.join(tmpdir(), "lumaro-tmp-")) };
    own.accounts = await startFakeAccounts();
    // The copies place follows TMPDIR: this bridge's own.
    own.bridge = await startBridge(["--data", own.data, "--page", pageFolder(), "--languages", "pt-BR,en-US", "--interface", "corrector", "--notebooks", "here"], {
      env: { ...process.env, LUMARO_SERVICE_URL: own.accounts.url, TMPDIR: own.temporary },
    });
    own.browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await own?.browser?.close();
    await own?.bridge?.stop();
    await own?.accounts?.stop();
    for (const folder of [own?.data, own?.temporary]) if (folder) await rm(folder, { recursive: true, force: true });
  });

  it("says why a copy the disk could not take did not open, and opens one it could", async () => {
    const address = own.bridge.address;
    const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale: "pt-BR" });
    await page.getByRole("heading", { name: "Entrar ou criar conta" }).waitFor();
    await signIn(page, "rui@escola.pt");
    await page.getByRole("heading", { name: "Tens uma cópia das tuas páginas?" }).waitFor({ timeout: limit(15_000) });
    await page.getByRole("button", { name: "Começar sem ela" }).click();
    await page.getByRole("heading", { name: "Hoje" }).waitFor({ timeout: limit(15_000) });
    await invoke(address, "create_notebook", { commandId: randomUUID(), title: "Álgebra", notation: "pt" });
    const made = await invoke(address, "copy_make", { day: "2026-12-31", id: randomUUID() });
    const file = path.join(own.temporary, "A cópia do Rui.lumaro");
    await copyFile(made.path, file);

    for (const [fails, heading] of [
      ["ENOSPC", "Não há espaço para a cópia."],
      ["EDQUOT", "Não há espaço para a cópia."],
      ["EIO", null],
    ]) {
      expect(await invoke(address, "_open", { path: file, flushFails: fails })).toBe("opened");
      const alert = page.getByRole("alert");
      if (heading) {
        await alert.getByRole("heading", { name: heading }).waitFor({ timeout: limit(15_000) });
        await alert.getByText("Liberta algum espaço neste computador e abre outra vez o ficheiro da cópia.", { exact: false }).waitFor();
        await shot(page, `opened-no-room-${fails}`);
      } else {
        await alert.getByText("Não consegui repor a cópia. Nada foi mudado. Tenta outra vez.").waitFor({ timeout: limit(15_000) });
      }
      expect.soft(await wordFaults(page), `words of the refused copy, ${fails}`).toEqual([]);
      await page.getByRole("button", { name: "Voltar a Eu" }).click();
      await alert.waitFor({ state: "detached" });
    }

    // With the disk well, the same file opens.
    expect(await invoke(address, "_open", { path: file })).toBe("opened");
    await page.getByText(/^Todas as páginas desta cópia já estão/).waitFor({ timeout: limit(15_000) });
    await page.getByText("Páginas na cópia").waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  // Opened while nobody is signed in (the service set up): the copy waits for
  // the sign-in, and is there after it, also when signing in reloads the page
  // (the account's settings coming in).
  it("offers a copy opened before signing in once the account is in", async () => {
    const address = own.bridge.address;
    expect((await invoke(address, "account_status", {}))?.signedIn).toBe(true);
    const file = path.join(own.temporary, "Before signing in.lumaro");
    const made = await invoke(address, "copy_make", { day: "2026-12-31", id: randomUUID() });
    await copyFile(made.path, file);
    await invoke(address, "delete_page", { notebookId: (await invoke(address, "list_notebooks", {}))[0].id });
    await invoke(address, "account_sign_out", {});
    expect(await invoke(address, "_open", { path: file })).toBe("opened");
    const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale: "pt-BR" });
    // The device knows the account: signing in again goes by "another account".
    const other = page.getByRole("button", { name: "Entrar com outra conta" });
    await page.getByLabel("Email").or(other).first().waitFor({ timeout: limit(15_000) });
    if (await other.count()) await other.click();
    await signIn(page, "rui@escola.pt");
    await page.getByRole("heading", { name: "Repor uma cópia" }).waitFor({ timeout: limit(20_000) });
    await page.getByText("Páginas na cópia").waitFor({ timeout: limit(20_000) });
    await page.getByRole("button", { name: "Repor 1 página" }).click();
    await page.getByRole("heading", { name: "1 página entrou" }).waitFor({ timeout: limit(15_000) });
    expect((await invoke(address, "list_notebooks", {})).length).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });
});

// Restoring a copy needs no account: on a computer without the online
// service (nobody can sign in) a copy opened with the application opens the
// restore screen, whether it was opened before the page started or while it
// was open (by a later start of the application, which hands it to the
// running window), in either language.
describe.skipIf(!present)("a copy opened with the application, with no online service", () => {
  let own;
  beforeAll(async () => {
    own = { data: await mkdtemp(path.join(tmpdir(), "lumaro-data-")), temporary: await mkdtemp(path.join(tmpdir(), "lumaro-tmp-")) };
    const { LUMARO_SERVICE_URL: _unused, ...noService } = process.env;
    own.bridge = await startBridge(["--data", own.data, "--page", pageFolder(), "--languages", "pt-BR,en-US", "--interface", "corrector"], {
      env: { ...noService, TMPDIR: own.temporary },
    });
    own.browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await own?.browser?.close();
    await own?.bridge?.stop();
    for (const folder of [own?.data, own?.temporary]) if (folder) await rm(folder, { recursive: true, force: true });
  });

  it("opens the restore screen for a copy opened while the page is open and for one opened before it started", async () => {
    const address = own.bridge.address;
    expect((await invoke(address, "account_status", {}))?.service).not.toBe(true);
    await invoke(address, "create_notebook", { commandId: randomUUID(), title: "Álgebra", notation: "pt" });
    const made = await invoke(address, "copy_make", { day: "2026-12-31", id: randomUUID() });
    const file = path.join(own.temporary, "A cópia da Ana.lumaro");
    await copyFile(made.path, file);
    const [notebook] = await invoke(address, "list_notebooks", {});
    await invoke(address, "delete_page", { notebookId: notebook.id });
    expect(await invoke(address, "list_notebooks", {})).toEqual([]);

    // Opened from the file manager while the page is open, by a later start
    // that hands it to the running window: the screen opens at once, and the
    // page comes back from the copy with nobody signed in.
    {
      const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale: "pt-BR" });
      await page.getByRole("heading", { name: "Hoje" }).waitFor({ timeout: limit(15_000) });
      expect(await invoke(address, "_open", { path: file, later: true })).toBe("opened");
      await page.getByRole("heading", { name: "Repor uma cópia" }).waitFor({ timeout: limit(15_000) });
      await page.getByText("Páginas na cópia").waitFor({ timeout: limit(15_000) });
      await shot(page, "opened-no-account-pt");
      expect.soft(await wordFaults(page), "words of the opened copy, pt").toEqual([]);
      await page.getByRole("button", { name: "Repor 1 página" }).click();
      await page.getByRole("heading", { name: "1 página entrou" }).waitFor({ timeout: limit(15_000) });
      expect((await invoke(address, "list_notebooks", {})).map((one) => one.title)).toEqual(["Álgebra"]);
      expect(errors).toEqual([]);
      await context.close();
    }

    // Opened before the page started: it waits in the queue for the page.
    {
      expect(await invoke(address, "_open", { path: file })).toBe("opened");
      const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale: "en" });
      await page.getByRole("heading", { name: "Restore a copy" }).waitFor({ timeout: limit(15_000) });
      await page.getByText("Pages in the copy").waitFor({ timeout: limit(15_000) });
      await page.getByText(/^Every page of this copy is .* already\.$/).waitFor();
      await shot(page, "opened-no-account-en");
      expect.soft(await wordFaults(page), "words of the opened copy, en").toEqual([]);
      expect(await invoke(address, "copy_opened", {})).toBeNull();
      expect(errors).toEqual([]);
      await context.close();
    }
  });
});

// Every kind of file opened with the application, with nobody signed in and
// no online service, in both languages: a good copy opens the restore screen
// and enters; every other kind is told for what it is, and nothing enters.
describe.skipIf(!present)("each kind of file opened with the application", () => {
  const own = correctorWithoutService();

  it("restores a good copy and tells an export, a damaged file, a newer copy, another account's and an unreadable one", async () => {
    const address = own.bridge.address;
    const files = path.join(own.temporary, "files");
    await mkdir(files);
    await invoke(address, "create_notebook", { commandId: randomUUID(), title: "Álgebra", notation: "pt" });
    const made = await invoke(address, "copy_make", { day: "2026-12-31", id: randomUUID() });
    const good = path.join(files, "A cópia da Ana.lumaro");
    await copyFile(made.path, good);
    const [notebook] = await invoke(address, "list_notebooks", {});
    await invoke(address, "delete_page", { notebookId: notebook.id });
    const damaged = path.join(files, "Estragada.lumaro");
    const bytes = await readFile(good);
    bytes[Math.floor(bytes.length / 2)] ^= 0x5a;
    await writeFile(damaged, bytes);
    const newer = await variantOf(good, path.join(files, "Mais recente.lumaro"), { account: "", shown: "", store: 99 });
    const other = await variantOf(good, path.join(files, "Do Rui.lumaro"), { account: "acct-rui", shown: "rui@escola.pt" });
    const unreadable = path.join(files, "Ilegível.lumaro");
    await mkdir(unreadable);
    const exported = await exportFile(files);
    const kinds = [
      ["an export", exported, { "pt-BR": "Isto é uma exportação de um caderno, não uma cópia", en: "This is an export of one notebook, not a copy" }],
      ["a damaged file", damaged, { "pt-BR": "O ficheiro está incompleto ou foi alterado", en: "The file is incomplete or was changed" }],
      ["a newer copy", newer, { "pt-BR": "Esta cópia foi feita por uma Lumaro mais recente", en: "This copy was made by a newer Lumaro" }],
      ["another account's copy", other, { "pt-BR": "Esta cópia é de outra conta", en: "This copy belongs to another account" }],
      [
        "a file that cannot be read",
        unreadable,
        { "pt-BR": "Não consegui repor a cópia. Nada foi mudado. Tenta outra vez.", en: "I couldn't restore the copy. Nothing was changed. Try again." },
      ],
    ];
    for (const locale of ["pt-BR", "en"]) {
      for (const [what, file, words] of kinds) {
        // Half before the page starts (the file manager), half handed to it
        // by a second start.
        const later = what.length % 2 === 0;
        if (!later) expect(await invoke(address, "_open", { path: file })).toBe("opened");
        const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale });
        await page.locator("main").first().waitFor();
        if (later) expect(await invoke(address, "_open", { path: file, later: true })).toBe("opened");
        await page.getByRole("alert").getByText(words[locale], { exact: false }).first().waitFor({ timeout: limit(15_000) });
        expect.soft(await wordFaults(page), `words of ${what}, ${locale}`).toEqual([]);
        expect(await invoke(address, "list_notebooks", {}), `${what}: nothing entered`).toEqual([]);
        expect(errors).toEqual([]);
        await context.close();
      }
      // The good copy opens the restore screen and enters, in this language.
      expect(await invoke(address, "_open", { path: good })).toBe("opened");
      const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale });
      const restore = locale === "en" ? ["Restore a copy", "Restore 1 page", "1 page came in"] : ["Repor uma cópia", "Repor 1 página", "1 página entrou"];
      await page.getByRole("heading", { name: restore[0] }).waitFor({ timeout: limit(15_000) });
      await page.getByRole("button", { name: restore[1] }).click();
      await page.getByRole("heading", { name: restore[2] }).waitFor({ timeout: limit(15_000) });
      expect((await invoke(address, "list_notebooks", {})).map((one) => one.title)).toEqual(["Álgebra"]);
      await invoke(address, "delete_page", { notebookId: (await invoke(address, "list_notebooks", {}))[0].id });
      expect(errors).toEqual([]);
      await context.close();
    }
    // None of them is left in the cache, but the newer and the other account's
    // copies, kept for after an update or a change of account.
    expect((await receivedIn(path.join(own.temporary))).length).toBe(4);
  });

  // A copy reaches the window as that very file whatever its name holds: the
  // characters a location reads otherwise ("#", "?", "%", "%XX", a
  // backslash, a tab, a newline, spaces, letters outside ASCII).
  it("opens a copy whatever its file's name, from the file manager, from a second start and chosen on the copy screen", async () => {
    const address = own.bridge.address;
    const files = await mkdtemp(path.join(own.temporary, "names-"));
    await invoke(address, "create_notebook", { commandId: randomUUID(), title: "Álgebra", notation: "pt" });
    const made = await invoke(address, "copy_make", { day: "2026-12-31", id: randomUUID() });
    const names = ["notas #1.lumaro", "what?.lumaro", "100% mine.lumaro", "caf%C3%A9.lumaro", "back\\slash.lumaro", "a\ttab.lumaro", "a\nnewline.lumaro", "  spaced  out .lumaro", "café ação.lumaro"];
    // The files a careless reading of those names would find instead.
    for (const decoy of ["café.lumaro", "slash.lumaro", "atab.lumaro", "anewline.lumaro"]) await writeFile(path.join(files, decoy), "another file");
    for (const name of names) await copyFile(made.path, path.join(files, name));
    for (const later of [false, true]) {
      for (const name of names) {
        const file = path.join(files, name);
        if (!later) expect(await invoke(address, "_open", { path: file }), name).toBe("opened");
        const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale: "en" });
        await page.locator("main").first().waitFor();
        if (later) expect(await invoke(address, "_open", { path: file, later: true }), name).toBe("opened");
        await page.getByRole("heading", { name: "Restore a copy" }).waitFor({ timeout: limit(15_000) });
        await page.getByText("Pages in the copy").waitFor({ timeout: limit(15_000) });
        expect(await invoke(address, "copy_opened", {}), name).toBeNull();
        expect(errors, name).toEqual([]);
        await context.close();
      }
    }
    // Chosen on the copy screen: the page reads the chosen file itself.
    for (const name of names) {
      const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale: "en" });
      await page.getByRole("navigation").getByRole("button", { name: "Me" }).click();
      await page.getByLabel("Restore a copy").setInputFiles(path.join(files, name));
      await page.getByText("Pages in the copy").waitFor({ timeout: limit(15_000) });
      expect(errors, name).toEqual([]);
      await context.close();
    }
    await invoke(address, "delete_page", { notebookId: (await invoke(address, "list_notebooks", {}))[0].id });
  });
});

// Every road a file reaches the application by, for a file that is not a copy
// of the notebooks: an export of one notebook (Journal › Export in the
// notebook) is told for what it is, in the corrector whether it comes from the
// file manager, a second start or the copy screen's chooser, and in the
// notebook interface, which restores no copies at all, a copy is told where it
// is restored. No received file outlives its use.
async function exportFile(folder) {
  const inside = await mkdtemp(path.join(folder, "export-"));
  await writeFile(path.join(inside, "notebook.json"), '{"notebook":{}}');
  const file = path.join(folder, "Lumaro-n1-1767225600000000000.lumaro");
  await new Promise((resolve, reject) =>
    execFile("zip", ["-0", "-q", "-X", file, "notebook.json"], { cwd: inside }, (error) => (error ? reject(error) : resolve())),
  );
  await rm(inside, { recursive: true, force: true });
  return file;
}

describe.skipIf(!present)("an export, and a copy opened in the notebook interface", () => {
  const own = {};
  beforeAll(async () => {
    own.temporary = await mkdtemp(path.join(tmpdir(), "lumaro-tmp-"));
    own.browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });
  afterAll(async () => {
    await own.browser?.close();
    if (own.temporary) await rm(own.temporary, { recursive: true, force: true });
  });

  it("tells an export for what it is in the corrector, on every road, in both languages", async () => {
    const data = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    const { LUMARO_SERVICE_URL: _unused, ...noService } = process.env;
    const bridge = await startBridge(["--data", data, "--page", pageFolder(), "--languages", "pt-BR,en-US", "--interface", "corrector"], {
      env: { ...noService, TMPDIR: own.temporary },
    });
    try {
      const file = await exportFile(own.temporary);
      for (const [locale, heading, another] of [
        ["pt-BR", "Isto é uma exportação de um caderno, não uma cópia", "Escolher outro ficheiro"],
        ["en", "This is an export of one notebook, not a copy", "Choose another file"],
      ]) {
        const { context, page, errors } = await openCorrector(own.browser, bridge.address, { width: 1280, height: 832, locale });
        await page.locator("main").first().waitFor();
        // A second start hands it to the open window; the file manager's
        // opening before the page started is the same queue.
        expect(await invoke(bridge.address, "_open", { path: file, later: true })).toBe("opened");
        const alert = page.getByRole("alert");
        await alert.getByRole("heading", { name: heading }).waitFor({ timeout: limit(15_000) });
        expect.soft(await wordFaults(page), `words of an opened export, ${locale}`).toEqual([]);
        await shot(page, `opened-export-${locale}`);
        expect(await receivedIn(own.temporary)).toEqual([]);
        // Chosen by hand on the same screen: told the same, nothing sent.
        await alert.getByRole("button", { name: another }).waitFor();
        await page.locator('input[type="file"]').setInputFiles(file);
        await alert.getByRole("heading", { name: heading }).waitFor({ timeout: limit(15_000) });
        expect(await receivedIn(own.temporary)).toEqual([]);
        expect(await readFile(file)).toBeTruthy();
        expect(errors).toEqual([]);
        await context.close();
      }
    } finally {
      await bridge.stop();
      await rm(data, { recursive: true, force: true });
    }
  });

  // Signed in on a device whose page does not hold the account's settings yet
  // (they come in with a reload): the export waits for that reload, and its
  // words are there after it, not lost with it.
  it("tells an export opened before the page took in the account's settings, after the reload that takes them in", async () => {
    const data = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    const accounts = await startFakeAccounts();
    const bridge = await startBridge(["--data", data, "--page", pageFolder(), "--languages", "pt-BR,en-US", "--interface", "corrector", "--notebooks", "here"], {
      env: { ...process.env, LUMARO_SERVICE_URL: accounts.url, TMPDIR: own.temporary },
    });
    try {
      await invoke(bridge.address, "account_send_code", { to: "eva@escola.pt", locale: "pt-BR" });
      expect((await invoke(bridge.address, "account_sign_in", { to: "eva@escola.pt", code: CODE, deviceName: "Portátil", locale: "pt-BR" })).ok).toBe(true);
      const file = await exportFile(own.temporary);
      expect(await invoke(bridge.address, "_open", { path: file })).toBe("opened");
      const context = await own.browser.newContext({ viewport: { width: 1280, height: 832 }, locale: "pt-BR" });
      context.setDefaultTimeout(limit(30_000));
      // Each start notes the account whose settings the page holds as it starts.
      await context.addInitScript(() => {
        localStorage.setItem("lumaro-locale", "pt-BR");
        localStorage.setItem("lumaro-intro-seen", "0.1");
        globalThis.__notedAtStart = localStorage.getItem("lumaro-local-account");
      });
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error));
      await page.goto(bridge.address);
      // The start that holds the account's settings: no reload follows it.
      await expect.poll(() => page.evaluate(() => globalThis.__notedAtStart).catch(() => undefined), { timeout: limit(15_000) }).toBe("acct-1");
      const alert = page.getByRole("alert");
      await alert.getByRole("heading", { name: "Isto é uma exportação de um caderno, não uma cópia" }).waitFor({ timeout: limit(15_000) });
      expect(await page.getByText("Escolhe o ficheiro de uma cópia para a repores.").count()).toBe(0);
      expect(await receivedIn(own.temporary)).toEqual([]);
      expect(await readFile(file)).toBeTruthy();
      expect(errors).toEqual([]);
      await context.close();
    } finally {
      await bridge.stop();
      await accounts.stop();
      await rm(data, { recursive: true, force: true });
    }
  });

  it("says in the notebook interface where copies are restored, and takes nothing in", async () => {
    const data = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    const bridge = await startBridge(["--data", data, "--page", pageFolder(), "--interface", "notebook"], { env: { ...process.env, TMPDIR: own.temporary } });
    try {
      const exported = await exportFile(own.temporary);
      const copy = path.join(own.temporary, "A copy.lumaro");
      await copyFile(exported, copy);
      await writeFile(copy, "the bytes of a copy");
      // Opened before the page started: it waits for the page.
      expect(await invoke(bridge.address, "_open", { path: copy })).toBe("opened");
      const { context, page, errors } = await openNotebook(own.browser, bridge.address);
      const notice = page.getByRole("status").filter({ hasText: "A copy.lumaro" });
      await notice.getByText("Copies are restored in the Lumaro corrector", { exact: false }).waitFor({ timeout: limit(15_000) });
      // Handed by a second start while the page is open.
      expect(await invoke(bridge.address, "_open", { path: exported, later: true })).toBe("opened");
      await page
        .getByRole("status")
        .filter({ hasText: path.basename(exported) })
        .getByText("is an export of one notebook, not a copy of your notebooks", { exact: false })
        .waitFor({ timeout: limit(15_000) });
      // What is no file (a pipe, a folder) is told at once on both roads, and
      // holds none of the window's work: five pipes handed, the store still
      // answers.
      const pipe = path.join(own.temporary, "pipe.lumaro");
      await new Promise((resolve, reject) => execFile("mkfifo", [pipe], (error) => (error ? reject(error) : resolve())));
      const folder = path.join(own.temporary, "folder.lumaro");
      await mkdir(folder);
      for (const [file, later] of [[pipe, false], [folder, false], [pipe, true], [folder, true], [pipe, true], [pipe, true], [pipe, true]]) {
        expect(await invoke(bridge.address, "_open", { path: file, later }), `${file}, later: ${later}`).toBe("opened");
        await page
          .getByRole("status")
          .filter({ hasText: path.basename(file) })
          .getByText("is not a file, so it holds no copy", { exact: false })
          .waitFor({ timeout: limit(15_000) });
      }
      const made = await invoke(bridge.address, "create_notebook", { commandId: randomUUID(), title: "After the pipes", notation: "en" });
      expect(made).toBeTruthy();
      expect((await invoke(bridge.address, "list_notebooks", {})).map((one) => one.title)).toContain("After the pipes");
      expect(await receivedIn(own.temporary)).toEqual([]);
      expect(await invoke(bridge.address, "copy_opened", {})).toBeNull();
      expect(errors).toEqual([]);
      await context.close();
    } finally {
      await bridge.stop();
      await rm(data, { recursive: true, force: true });
    }
  });
});
