// The restore screen against the test bridge with no online service: a
// received copy the learner is done with leaves the copies place (its pages
// all here already, or left for Me), and another account's copy says why this
// computer cannot switch to it instead of offering a switch that does nothing.
import { randomUUID } from "node:crypto";
import { copyFile } from "node:fs/promises";
import path from "node:path";

import { chromium } from "playwright-core";
import { describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { correctorWithoutService, receivedIn, variantOf } from "./support/copy-files.js";
import { openCorrector, wordFaults } from "./support/corrector-checks.js";
import { mountDisk, whyNoDisk } from "./support/full-disk.js";
import { limit } from "./support/time.js";

const { pageFolder, CHROMIUM, FLAGS, present, invoke } = bridgeSetup;

// Waits until the copies place holds `count` received copies.
async function untilReceived(folder, count) {
  for (let turn = 0; turn < 200; turn += 1) {
    if ((await receivedIn(folder)).length === count) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  expect(await receivedIn(folder)).toHaveLength(count);
}

describe.skipIf(!present)("received copies with no online service", () => {
  const own = correctorWithoutService();

  it("lets go of the copies it is done with, and says why it cannot switch to another account", async () => {
    const address = own.bridge.address;
    expect((await invoke(address, "account_status", {}))?.service).not.toBe(true);
    await invoke(address, "create_notebook", { commandId: randomUUID(), title: "Álgebra", notation: "pt" });
    const made = await invoke(address, "copy_make", { day: "2026-12-31", id: randomUUID() });
    const good = path.join(own.temporary, "A cópia da Ana.lumaro");
    await copyFile(made.path, good);
    const other = await variantOf(good, path.join(own.temporary, "Do Rui.lumaro"), { account: "acct-rui", shown: "rui@escola.pt" });
    expect(await receivedIn(own.temporary)).toEqual([]);

    const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale: "pt-BR" });
    await page.getByRole("heading", { name: "Hoje" }).waitFor({ timeout: limit(15_000) });

    // Every page of it here already: read, and gone from the cache.
    expect(await invoke(address, "_open", { path: good, later: true })).toBe("opened");
    await page.getByText(/^Todas as páginas desta cópia já estão/).waitFor({ timeout: limit(15_000) });
    await untilReceived(own.temporary, 0);

    // Another account's copy: no switch on a computer that signs in to no account.
    expect(await invoke(address, "_open", { path: other, later: true })).toBe("opened");
    const alert = page.getByRole("alert");
    await alert.getByRole("heading", { name: "Esta cópia é de outra conta" }).waitFor({ timeout: limit(15_000) });
    await alert.getByText("Este computador não entra em nenhuma conta, por isso não pode trocar para essa.", { exact: false }).waitFor();
    expect(await page.getByRole("button", { name: "Trocar de conta" }).count()).toBe(0);
    expect.soft(await wordFaults(page), "words of another account's copy").toEqual([]);
    expect(await receivedIn(own.temporary)).toHaveLength(1);
    // Left for Me: gone from the cache.
    await page.getByRole("button", { name: "Voltar a Eu" }).click();
    await untilReceived(own.temporary, 0);

    // A copy with a page to restore, read and left for Me: gone too.
    const [notebook] = await invoke(address, "list_notebooks", {});
    await invoke(address, "delete_page", { notebookId: notebook.id });
    expect(await invoke(address, "_open", { path: good, later: true })).toBe("opened");
    await page.getByRole("button", { name: "Repor 1 página" }).waitFor({ timeout: limit(15_000) });
    expect(await receivedIn(own.temporary)).toHaveLength(1);
    await page.getByRole("button", { name: "Voltar a Eu" }).click();
    await untilReceived(own.temporary, 0);

    // Two opened one after the other: the first, never shown, goes as the
    // second takes the screen; restoring the second lets it go as well.
    expect(await invoke(address, "_open", { path: good, later: true })).toBe("opened");
    await page.getByRole("button", { name: "Repor 1 página" }).waitFor({ timeout: limit(15_000) });
    expect(await invoke(address, "_open", { path: good, later: true })).toBe("opened");
    await untilReceived(own.temporary, 1);
    await page.getByRole("button", { name: "Repor 1 página" }).click();
    await page.getByRole("heading", { name: "1 página entrou" }).waitFor({ timeout: limit(15_000) });
    await untilReceived(own.temporary, 0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps only the copy it shows of several opened before the page started", async () => {
    const address = own.bridge.address;
    for (const page of await invoke(address, "list_notebooks", {})) await invoke(address, "delete_page", { notebookId: page.id });
    await invoke(address, "create_notebook", { commandId: randomUUID(), title: "Geometria", notation: "pt" });
    const made = await invoke(address, "copy_make", { day: "2026-12-31", id: randomUUID() });
    const good = path.join(own.temporary, "Três vezes.lumaro");
    await copyFile(made.path, good);
    const [notebook] = await invoke(address, "list_notebooks", {});
    await invoke(address, "delete_page", { notebookId: notebook.id });
    expect(await receivedIn(own.temporary)).toEqual([]);
    for (let n = 0; n < 3; n += 1) expect(await invoke(address, "_open", { path: good })).toBe("opened");
    expect(await receivedIn(own.temporary)).toHaveLength(3);
    const { context, page, errors } = await openCorrector(own.browser, address, { width: 1280, height: 832, locale: "en" });
    await page.getByRole("button", { name: "Restore 1 page" }).waitFor({ timeout: limit(15_000) });
    await untilReceived(own.temporary, 1);
    expect(await invoke(address, "copy_opened", {})).toBeNull();
    await page.getByRole("button", { name: "Restore 1 page" }).click();
    await page.getByRole("heading", { name: "1 page came in" }).waitFor({ timeout: limit(15_000) });
    await untilReceived(own.temporary, 0);
    expect(errors).toEqual([]);
    await context.close();
  });
});

// A copy made on a full disk: the sheet says there is no room for it, in the
// page's words, and makes it once there is room.
describe.skipIf(!present)("a copy made on a full disk", { timeout: limit(300_000) }, () => {
  it("says there is no room for the copy, then makes it once there is", async (context) => {
    const disk = await mountDisk();
    if (!disk) context.skip(whyNoDisk());
    const browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    try {
      const { LUMARO_SERVICE_URL: _unused, ...noService } = process.env;
      // The data folder and the copies place both on the small disk.
      const bridge = await disk.bridge(["--data", disk.data, "--page", pageFolder(), "--languages", "pt-BR,en-US", "--interface", "corrector"], {
        env: { ...noService, TMPDIR: path.dirname(disk.data) },
      });
      await invoke(bridge.address, "create_notebook", { commandId: randomUUID(), title: "Álgebra", notation: "pt" });
      await disk.fill();
      const { context: view, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale: "pt-BR" });
      await page.evaluate(() => history.pushState({ route: { screen: "me", depth: 0 } }, ""));
      await page.reload();
      await page.getByRole("button", { name: "Guardar uma cópia" }).click();
      const sheet = page.getByRole("dialog", { name: "Guardar uma cópia" });
      await sheet.getByRole("button", { name: "Fazer a cópia" }).click();
      await sheet
        .getByRole("alert")
        .getByText("Não há espaço para a cópia neste computador. Liberta algum espaço e tenta outra vez. Nada foi mudado.")
        .waitFor({ timeout: limit(30_000) });
      expect.soft(await wordFaults(page), "words of a copy with no room").toEqual([]);
      await disk.makeRoom();
      await sheet.getByRole("button", { name: "Fazer a cópia" }).click();
      await page.getByRole("heading", { name: "A cópia está feita" }).waitFor({ timeout: limit(30_000) });
      expect(errors).toEqual([]);
      await view.close();
    } finally {
      await browser.close();
      await disk?.remove();
    }
  });
});
