// The account's pages held online, end to end: the built page in Debian's
// Chromium against the loopback test bridge, whose account client talks to
// the fake online service on 127.0.0.1 (support/fake-accounts.js); the fake's
// online notebook is a second bridge, standing for the service's store of
// the accounts' pages. Right after a first sign-in Today says it is opening
// the pages until the service answers (the fake holds its answer until the
// test lets it go), and Me says where the pages are: on this computer while
// the question of carrying them up is open, in the account once they live
// there.
import { randomUUID } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { openCorrector } from "./support/corrector-checks.js";
import { CODE, startFakeAccounts } from "./support/fake-accounts.js";
import { limit } from "./support/time.js";

const { pageFolder, CHROMIUM, FLAGS, present, startBridge, invoke } = bridgeSetup;

let dataDir;
let heldDir;
let online;
let accounts;
let bridge;
let browser;

// A typed page written straight into the store of the bridge at `address`.
async function writtenPage(address, lines) {
  const view = await invoke(address, "create_notebook", { commandId: randomUUID(), title: "Teclado", notation: "pt" });
  const notebookId = view.notebook.id;
  const opened = await invoke(address, "open_notebook", { notebookId });
  await invoke(address, "write_page", { commandId: randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines } });
}

// Signs in by code, in the page's language.
async function signIn(page, pt, address) {
  await page.getByLabel("Email").fill(address);
  await page.getByRole("button", { name: pt ? "Enviar o código" : "Send the code" }).click();
  await page.getByLabel(pt ? "Código de 6 algarismos" : "6-digit code").fill(CODE);
  await page.getByRole("button", { name: pt ? "Entrar" : "Sign in", exact: true }).click();
}

// Each sign-in and sign-out takes the account's settings onto the device or
// off it, then reloads the page: answers a wait for the page that started
// with `account` noted, which does not reload again.
async function noteStarts(context, page) {
  await context.addInitScript(() => {
    globalThis.__notedAtStart = localStorage.getItem("lumaro-local-account");
  });
  return (account) => expect.poll(() => page.evaluate(() => globalThis.__notedAtStart).catch(() => undefined), { timeout: limit(15_000) }).toBe(account);
}

describe.skipIf(!present)("the account's pages held online", () => {
  beforeAll(async () => {
    const outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    heldDir = await mkdtemp(path.join(tmpdir(), "lumaro-online-"));
    online = await startBridge(["--data", heldDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    await writtenPage(online.address, ["2x + 3 = 7", "2x = 10"]);
    await writtenPage(online.address, ["3x = 9", "x = 3"]);
    await writtenPage(online.address, ["x + 1 = 2", "x = 1"]);
    // This computer kept two pages of its own before it had an account.
    const before = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    await writtenPage(before.address, ["5x = 10", "x = 2"]);
    await writtenPage(before.address, ["4x = 8", "x = 2"]);
    await before.stop();
    accounts = await startFakeAccounts({ notebooks: online.address });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector"], {
      env: { ...process.env, LUMARO_SERVICE_URL: accounts.url },
    });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    await accounts?.stop();
    await online?.stop();
    for (const folder of [dataDir, heldDir]) if (folder) await rm(folder, { recursive: true, force: true });
  });

  it("says the pages are on this computer before the carry, and in the account once the question is answered", async () => {
    // The store this computer had moves into the account, which takes the
    // device's settings as they are (no reload).
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale: "en" });
    await page.getByRole("heading", { name: "Sign in or create an account" }).waitFor();
    await signIn(page, false, "ana@escola.pt");
    await page.getByText("These pages were made on this device before you signed in. Keep them in your account?").waitFor({ timeout: limit(15_000) });

    await page.getByRole("navigation").getByRole("button", { name: "Me" }).click();
    const copies = page.getByRole("region", { name: "Your pages" });
    await copies.getByText("2 pages, only on this computer").waitFor();
    await page.getByText("Only what your pages show. It stays on this computer, in view, and you can delete it.").waitFor();

    // Not carried: this computer's pages are set aside, and the account's
    // own are the ones shown.
    // The foot says where this computer's pages went, for a few seconds from
    // the answer: it is looked for from the press on, while Me shows the
    // account's pages, and Me then says how many stayed out of the account,
    // with the way to keep them there after all.
    const said = page
      .getByRole("status")
      .getByText("The pages on this computer did not go to your account: they are kept only on this computer. You can keep them in your account from Me whenever you like.")
      .waitFor();
    await page.getByRole("button", { name: "Don't keep them" }).click();
    await copies.getByText("3 pages in your account").waitFor({ timeout: limit(15_000) });
    await said;
    expect(await page.getByText("Your pages are kept in your account.", { exact: false }).count()).toBe(0);
    const left = page.getByRole("region", { name: "Pages on this device" });
    await left.getByText("2 pages from this computer stayed out of your account: they exist only here.").waitFor({ timeout: limit(15_000) });
    await left.getByRole("button", { name: "Keep them in my account" }).waitFor();
    await page.getByText("Only what your pages show. It stays in your account, in view, and you can delete it.").waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });
  it("opens the account's pages on Today after a first sign-in, and says they are in the account", async () => {
    await invoke(bridge.address, "account_sign_out", {});
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale: "pt-BR" });
    const steady = await noteStarts(context, page);
    // The account whose pages stayed on this computer is taken off it only
    // by a confirmation that counts them; the refusal says why and the way on.
    await page.getByRole("button", { name: "Tirar uma conta deste aparelho" }).click();
    await page.getByRole("button", { name: "ana•••@escola.pt" }).click();
    await page.getByRole("button", { name: "Tirar a conta deste aparelho" }).click();
    await page
      .getByRole("alert")
      .getByText("2 páginas desta conta só existem neste computador, fora da conta: tirá-la apaga-as. Para as guardares na conta, entra nela e, em Eu, escolhe guardá-las.")
      .waitFor({ timeout: limit(15_000) });
    await page.getByRole("button", { name: "Tirar a conta e apagar essas 2 páginas" }).waitFor();
    expect((await invoke(bridge.address, "account_list", {})).accounts.map((entry) => entry.id)).toContain("acct-1");
    await page.getByRole("button", { name: "Não tirar" }).click();
    await page.getByRole("button", { name: "Entrar com outra conta" }).click();
    const held = accounts.state.notebook.hold("list_page_markings");
    await signIn(page, true, "bia@escola.pt");

    // While the service holds the pages, Today says it is opening them, and
    // shows no empty desk.
    await steady("acct-2");
    await expect.poll(() => held.count(), { timeout: limit(15_000) }).toBeGreaterThan(0);
    const home = page.locator("main.cx-home");
    await home.getByRole("heading", { name: "Hoje" }).waitFor();
    await home.getByRole("status").getByText("A abrir as tuas páginas…").waitFor();
    expect(await home.locator(".cx-drop").count()).toBe(0);
    held.release();
    await home.getByText("Ficou por corrigir").waitFor();
    await home.locator(".cx-drop").waitFor();
    expect(await home.getByText("A abrir as tuas páginas…").count()).toBe(0);

    // Me says the pages are in the account.
    await page.getByRole("navigation").getByRole("button", { name: "Eu" }).click();
    const copies = page.getByRole("region", { name: "As tuas páginas" });
    await copies.getByText("3 páginas na tua conta").waitFor();
    expect(await page.getByText("só existem neste computador").count()).toBe(0);
    await page.getByText("Só o que as tuas páginas mostram. Fica na tua conta, à vista, e podes apagá-lo.").waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

});
