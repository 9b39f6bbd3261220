// A full disk at the next start, against the real service on a real full
// file system: a small one the test mounts in a mount namespace of its own
// (the test is skipped where it may not mount). The store's log still holds
// the learner's pages when the program that wrote them is killed, and again
// when the next one is closed, on the full disk; each start after it shows
// the notebooks, says there is no room and what to do, in the interface's
// language, and once room is made the store writes again without a restart,
// and a line the full disk refused is kept by itself. A disk that fills up
// while the corrector writes is told the same, and the line it refused is
// kept by itself once there is room, its page left meanwhile or not.
import { spawnSync } from "node:child_process";
import { mkdir } from "node:fs/promises";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { limit } from "./support/time.js";
import { goTo, openCorrector, stillFrame } from "./support/corrector-checks.js";
import { CODE, startFakeAccounts } from "./support/fake-accounts.js";
import { bannerCovers, fillTheLog, kill, mountDisk, whyNoDisk } from "./support/full-disk.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present } = bridgeSetup;

const NO_ROOM = {
  en: "There is no room left on the disk.",
  "pt-BR": "Não há espaço no disco.",
};

let outDir;
let disk;
let browser;

const bridgeOnDisk = (interfaceName, languages) =>
  disk.bridge(["--data", disk.data, "--page", outDir, "--languages", languages, "--interface", interfaceName]);

describe.skipIf(!present)("a full disk at the next start", { timeout: limit(300_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    await mkdir(ARTIFACTS, { recursive: true });
    disk = await mountDisk();
    if (disk) browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await disk?.remove();
  });

  it("shows the notebooks, says there is no room, and writes again once there is", async (context) => {
    if (!disk) context.skip(whyNoDisk());

    // The writer: a notebook with a page, and the disk fills up; then it is killed.
    const writer = await bridgeOnDisk("corrector", "pt-BR");
    const call = (bridge, command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);
    const made = await call(writer, "create_notebook", { commandId: crypto.randomUUID(), title: "Sinal", notation: "pt" });
    const notebookId = made.notebook.id;
    const opened = await call(writer, "open_notebook", { notebookId });
    await call(writer, "write_page", {
      commandId: crypto.randomUUID(),
      notebookId,
      expectedRevision: opened.notebook.revision,
      payload: { lines: ["2x + 3 = 11", "2x = 14"] },
    });
    const written = (await call(writer, "open_notebook", { notebookId })).notebook.revision;
    // More notebooks, so that the log holds more than the database's free
    // pages take: copying it in needs room the disk no longer has.
    await fillTheLog(writer, "Mais");
    await disk.fill();
    await kill(writer);

    // The notebook interface on the full disk, in English; closed there.
    const notebook = await bridgeOnDisk("notebook", "en");
    expect((await call(notebook, "startup_status")).noRoom).toBe(true);
    expect((await call(notebook, "open_notebook", { notebookId })).notebook.revision).toBe(written);
    {
      const view = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "en-US" });
      const page = await view.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error));
      await page.goto(notebook.address);
      const alert = page.getByRole("alert").filter({ hasText: NO_ROOM.en });
      await alert.waitFor({ timeout: limit(30_000) });
      await expect.poll(() => alert.textContent()).toContain("free some space on the disk");
      await alert.getByRole("button", { name: "Try saving again" }).click();
      await page.screenshot({ path: path.join(ARTIFACTS, "full-disk-notebook-en.png") });
      await alert.waitFor();
      expect(errors).toEqual([]);
      await view.close();
    }
    await notebook.stop();

    // The corrector on the full disk, in Portuguese: the notebook is there,
    // a write is refused, and once room is made the words go and it writes.
    const corrector = await bridgeOnDisk("corrector", "pt-BR");
    const { context: view, page, errors } = await openCorrector(browser, corrector.address, { width: 1280, height: 832 });
    try {
      const alert = page.getByRole("alert").filter({ hasText: NO_ROOM["pt-BR"] });
      await alert.waitFor({ timeout: limit(30_000) });
      await expect.poll(() => alert.textContent()).toContain("liberta espaço no disco");
      await goTo(page, { screen: "write", notebookId });
      // The page's two lines, drawn from the store.
      await expect.poll(() => page.locator(".cx-sheet .cx-line").count(), { timeout: limit(30_000) }).toBe(2);
      await page.locator(".cx-sheet").getByText("2x + 3 = 11").first().waitFor({ state: "attached" });
      await page.screenshot({ path: path.join(ARTIFACTS, "full-disk-corrector-pt-BR.png") });
      // Erasing the page is refused: the sheet shows again the two lines the
      // store keeps, with the no-room words, and so does the page read again.
      await page.getByRole("button", { name: "À mão", exact: true }).click();
      await page.getByRole("button", { name: "Apagar", exact: true }).first().click();
      await page.getByRole("alertdialog").getByRole("button", { name: "Apagar", exact: true }).click();
      await page.getByRole("alert").filter({ hasText: "a página fica como estava guardada" }).waitFor({ timeout: limit(30_000) });
      const sheet = page.locator(".cx-sheet-grid");
      await expect.poll(() => sheet.textContent(), { timeout: limit(30_000) }).toContain("11");
      expect(await sheet.textContent()).toContain("14");
      await page.screenshot({ path: path.join(ARTIFACTS, "full-disk-corrector-erase-pt-BR.png") });
      expect(JSON.stringify(await call(corrector, "read_page_marking", { notebookId }))).toContain("2x = 14");
      await page.screenshot({ path: path.join(ARTIFACTS, "full-disk-corrector-erase-pt-BR.png") });
      const refused = await call(corrector, "rename_notebook", {
        commandId: crypto.randomUUID(),
        notebookId,
        expectedRevision: written,
        payload: { title: "Sinal guardado" },
      }).catch((failure) => failure);
      expect(refused.code).toBe("storage_unwritable");

      // A line typed on the keyboard is refused too, and stays in its field.
      await page.getByRole("button", { name: "Escrever com o teclado", exact: true }).click();
      await page.keyboard.type("x=4");
      await page.keyboard.press("Enter");
      await page.getByText("Não consegui guardar a linha. Tenta de novo.").waitFor({ timeout: limit(30_000) });
      const rows = async () => (await call(corrector, "read_page_marking", { notebookId })).rows.map((row) => row.text);
      expect(await rows()).toEqual(["2x + 3 = 11", "2x = 14"]);

      // Room is made, and nothing is pressed: the words go, and the line
      // that waited is kept.
      await disk.makeRoom();
      await alert.waitFor({ state: "detached", timeout: limit(60_000) });
      await expect.poll(rows, { timeout: limit(30_000) }).toEqual(["2x + 3 = 11", "2x = 14", "x=4"]);
      await page.getByText("Não consegui guardar a linha. Tenta de novo.").waitFor({ state: "detached", timeout: limit(30_000) });
      const renamed = await call(corrector, "rename_notebook", {
        commandId: crypto.randomUUID(),
        notebookId,
        expectedRevision: (await call(corrector, "open_notebook", { notebookId })).notebook.revision,
        payload: { title: "Sinal guardado" },
      });
      expect(renamed.notebook.title).toBe("Sinal guardado");
      expect((await call(corrector, "startup_status")).noRoom).toBe(false);
      expect(errors).toEqual([]);
    } finally {
      await view.close();
    }
  });
  it("a disk that fills up while the corrector writes: a refused line is kept by itself once there is room", async (context) => {
    const filling = await mountDisk();
    if (!filling) context.skip(whyNoDisk());
    let view;
    try {
      const corrector = await filling.bridge(["--data", filling.data, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
      const call = (command, args = {}) => bridgeSetup.invoke(corrector.address, command, args);
      const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Sinal", notation: "pt" });
      const notebookId = made.notebook.id;
      await call("write_page", {
        commandId: crypto.randomUUID(),
        notebookId,
        expectedRevision: made.notebook.revision,
        payload: { lines: ["2x = 8"] },
      });
      const rows = async () => (await call("read_page_marking", { notebookId })).rows.map((row) => row.text);
      const opened = await openCorrector(browser, corrector.address, { width: 1280, height: 832 });
      view = opened.context;
      const { page, errors } = opened;
      // The keyboard's way, the page's line drawn from the store.
      await goTo(page, { screen: "write", notebookId });
      await expect.poll(() => page.locator(".cx-sheet .cx-line").count(), { timeout: limit(30_000) }).toBe(1);
      await filling.fill();
      await page.keyboard.type("x=4");
      await page.keyboard.press("Enter");
      await page.getByText("Não consegui guardar a linha. Tenta de novo.").waitFor({ timeout: limit(30_000) });
      const alert = page.getByRole("alert").filter({ hasText: NO_ROOM["pt-BR"] });
      await alert.waitFor({ timeout: limit(30_000) });
      expect(await rows()).toEqual(["2x = 8"]);

      await filling.makeRoom();
      await alert.waitFor({ state: "detached", timeout: limit(60_000) });
      await expect.poll(rows, { timeout: limit(30_000) }).toEqual(["2x = 8", "x=4"]);
      await page.getByText("Não consegui guardar a linha. Tenta de novo.").waitFor({ state: "detached", timeout: limit(30_000) });
      expect(errors).toEqual([]);
    } finally {
      await view?.close();
      await filling?.remove();
    }
  });

  // The window killed after a page was typed, the disk filled with a little
  // room left (20 KiB), the window started again: the first line of a new
  // page waits in the disk's words and is kept by itself once there is
  // room, on a page of its own, and no empty page is left in the store;
  // the same when the learner leaves the new page while its line waits.
  for (const [told, leaves] of [
    ["waits for room and is kept by itself", false],
    ["is kept once there is room though its page was left", true],
  ])
    it(`a line typed after a kill on a nearly full disk ${told}`, async (context) => {
      const nearly = await mountDisk();
      if (!nearly) context.skip(whyNoDisk());
      let view;
      try {
        const args = ["--data", nearly.data, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"];
        const first = await nearly.bridge(args);
        const made = await bridgeSetup.invoke(first.address, "create_notebook", { commandId: crypto.randomUUID(), title: "Before", notation: "pt" });
        await bridgeSetup.invoke(first.address, "write_page", {
          commandId: crypto.randomUUID(),
          notebookId: made.notebook.id,
          expectedRevision: made.notebook.revision,
          payload: { lines: ["x+1=2", "2x=4"] },
        });
        await kill(first);
        await nearly.fill();
        const filler = path.join(path.dirname(nearly.data), "filler");
        expect(spawnSync(nearly.through[0], [...nearly.through.slice(1), "truncate", "-s", "-20K", filler]).status).toBe(0);

        const corrector = await nearly.bridge(args);
        const call = (command, more = {}) => bridgeSetup.invoke(corrector.address, command, more);
        const opened = await openCorrector(browser, corrector.address, { width: 1280, height: 832 });
        view = opened.context;
        const { page, errors } = opened;
        await goTo(page, { screen: "write" });
        await page.locator(".cx-sheet").first().waitFor({ timeout: limit(30_000) });
        await page.keyboard.type("x+1=5");
        await page.keyboard.press("Enter");
        const alert = page.getByRole("alert").filter({ hasText: NO_ROOM["pt-BR"] });
        await alert.waitFor({ timeout: limit(30_000) });
        if (leaves) {
          // The page is left while the line waits; the no-room words stay.
          await page.evaluate(() => history.back());
          await page.locator(".cx-write").waitFor({ state: "detached", timeout: limit(30_000) });
          await alert.waitFor({ timeout: limit(30_000) });
        }

        await nearly.makeRoom();
        await alert.waitFor({ state: "detached", timeout: limit(60_000) });
        const pages = async () => {
          const listed = await call("list_notebooks", {});
          const notebooks = Array.isArray(listed) ? listed : listed.notebooks;
          const out = [];
          for (const notebook of notebooks) {
            const marking = await call("read_page_marking", { notebookId: notebook.id });
            out.push((marking?.rows ?? []).map((row) => row.text).join(" | "));
          }
          return out.sort();
        };
        await expect.poll(pages, { timeout: limit(30_000) }).toEqual(["x+1=2 | 2x=4", "x+1=5"]);
        expect(errors).toEqual([]);
      } finally {
        await view?.close();
        await nearly?.remove();
      }
    });

  // The no-room words at the window's foot stand below every control of the
  // corrector, in both languages and both colour modes, on a wide window
  // (the side column's foot) and a small one (the keyboard's last row), as
  // the screen opens and with every pane scrolled to its end.
  it("the no-room words cover no control of the corrector, wide and narrow, in every look", async (context) => {
    const full = await mountDisk();
    if (!full) context.skip(whyNoDisk());
    try {
      const corrector = await full.bridge(["--data", full.data, "--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector"]);
      const call = (command, args = {}) => bridgeSetup.invoke(corrector.address, command, args);
      const made = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Sinal", notation: "pt" });
      const notebookId = made.notebook.id;
      await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: made.notebook.revision, payload: { lines: ["2x = 8"] } });
      await full.fill();
      // A write refused for want of room: from then on the store says so.
      const refused = await call("rename_notebook", {
        commandId: crypto.randomUUID(),
        notebookId,
        expectedRevision: (await call("open_notebook", { notebookId })).notebook.revision,
        payload: { title: "Sinal guardado" },
      }).catch((failure) => failure);
      expect(refused.code).toBe("storage_unwritable");
      await expect.poll(async () => (await call("startup_status")).noRoom, { timeout: limit(30_000) }).toBe(true);
      for (const locale of ["pt-BR", "en"])
        for (const scheme of ["light", "dark"]) {
          const { context: view, page, errors } = await openCorrector(browser, corrector.address, { width: 1280, height: 832, locale, scheme });
          try {
            await page.getByRole("alert").filter({ hasText: NO_ROOM[locale] }).waitFor({ timeout: limit(30_000) });
            const keyboard = locale === "en" ? "Write with the keyboard" : "Escrever com o teclado";
            for (const [width, height] of [[1280, 832], [420, 640]]) {
              await page.setViewportSize({ width, height });
              for (const screen of ["home", "write"]) {
                await goTo(page, screen === "home" ? { screen } : { screen, notebookId });
                if (screen === "write") {
                  await expect.poll(() => page.locator(".cx-sheet .cx-line").count(), { timeout: limit(30_000) }).toBe(1);
                  const toKeys = page.getByRole("button", { name: keyboard, exact: true });
                  if (await toKeys.count()) await toKeys.click();
                  await page.locator(".cx-keys").waitFor();
                } else await page.locator(".cx-stage").getByRole("heading").first().waitFor();
                await stillFrame(page);
                const look = `${screen} at ${width} in ${locale}, ${scheme}`;
                await page.screenshot({ path: path.join(ARTIFACTS, `full-disk-corrector-${screen}-${width}-${locale}-${scheme}.png`) });
                for (const scrolled of [false, true]) {
                  const seen = await bannerCovers(page, ".cx-foot-banner", { scrolled });
                  expect(seen.banner, look).not.toBeNull();
                  expect.soft(seen.covered, `${look}${scrolled ? ", scrolled to the end" : ""}: the words at ${seen.banner.top}–${seen.banner.bottom}`).toEqual([]);
                }
              }
            }
            expect(errors).toEqual([]);
          } finally {
            await view.close();
          }
        }
    } finally {
      await full?.remove();
    }
  });


  // The first sign-in, the disk filling between the code sent and the code
  // entered: the learner is told the disk has no room, in the interface's
  // language, and that the code was spent (the service took it), and signs
  // in with another once there is room.
  it("says at sign-in that the disk has no room, in both languages", async (context) => {
    const full = await mountDisk();
    if (!full) context.skip(whyNoDisk());
    const accounts = await startFakeAccounts();
    try {
      for (const [locale, words] of [
        [
          "pt-BR",
          { send: "Enviar o código", again: "Enviar outro código", code: "Código de 6 algarismos", enter: "Entrar", room: "Não há espaço no disco para guardar a tua conta." },
        ],
        ["en", { send: "Send the code", again: "Send another code", code: "6-digit code", enter: "Sign in", room: "There is no room left on the disk to keep your account." }],
      ]) {
        const folder = path.join(path.dirname(full.data), `sign-in-${locale}`);
        const bridge = await full.bridge(["--data", folder, "--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector", "--notebooks", "here"], {
          env: { ...process.env, LUMARO_SERVICE_URL: accounts.url },
        });
        const { context: view, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale });
        try {
          await page.getByLabel("Email").fill("ana@escola.pt");
          await page.getByRole("button", { name: words.send }).click();
          const field = page.getByLabel(words.code);
          await field.waitFor({ timeout: limit(15_000) });
          await field.fill(CODE);
          await full.fill();
          await page.getByRole("button", { name: words.enter, exact: true }).click();
          await page.getByText(words.room, { exact: false }).waitFor({ timeout: limit(30_000) });
          await page.screenshot({ path: path.join(ARTIFACTS, `full-disk-sign-in-${locale}.png`) });
          await full.makeRoom();
          // The service spent the code: once there is room, another one (in
          // one language: the wait before another code is a minute).
          expect(errors).toEqual([]);
          if (locale !== "pt-BR") continue;
          const again = page.getByRole("button", { name: words.again, exact: true });
          await expect.poll(() => again.isEnabled(), { timeout: limit(120_000) }).toBe(true);
          await again.click();
          await page.getByText(words.room, { exact: false }).waitFor({ state: "detached", timeout: limit(30_000) });
          await field.fill(CODE);
          await page.getByRole("button", { name: words.enter, exact: true }).click();
          await expect.poll(async () => (await bridgeSetup.invoke(bridge.address, "account_status", {}))?.signedIn, { timeout: limit(30_000) }).toBe(true);
          expect(errors).toEqual([]);
        } finally {
          await view.close();
        }
      }
    } finally {
      await accounts.stop();
      await full?.remove();
    }
  });
});
