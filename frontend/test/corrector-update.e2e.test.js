// The update offer end to end: the built page in Debian's Chromium against the
// loopback test bridge acting as the production bundle, whose self-updater
// talks to a small fake update service on 127.0.0.1. The test makes its own
// minisign key (Ed25519 through Node's crypto) and signs the packages with it.
// A first version comes with a signature that does not hold: the card says it
// was not installed. The next one's download breaks off and is tried again
// from the card until it is ready. A newer one is offered then: its card and sheet show the
// notes, the download runs with its progress, the learner restarts, and the
// signed package is what stands in place of the program. Screenshots go to
// build/artifacts/.
import { createServer } from "node:http";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { openCorrector, wordFaults } from "./support/corrector-checks.js";
import { ARCH, minisignKey } from "./support/fake-updates.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

// The update service: the manifest the test sets, and the package sent in
// pieces over about a second so that the download's progress shows.
function startUpdates() {
  const state = { manifest: null, package: Buffer.alloc(0), downloads: 0, drop: false };
  const server = createServer((request, response) => {
    if (request.url === `/v1/updates/linux/${ARCH}`) {
      if (!state.manifest) {
        response.writeHead(204);
        return response.end();
      }
      response.writeHead(200, { "content-type": "application/json" });
      return response.end(JSON.stringify(state.manifest));
    }
    if (request.url === "/package") {
      state.downloads += 1;
      const bytes = state.package;
      response.writeHead(200, { "content-type": "application/octet-stream", "content-length": bytes.length });
      if (state.drop) {
        // The connection breaks off half-way, once.
        state.drop = false;
        response.write(bytes.subarray(0, bytes.length >> 1));
        return setTimeout(() => response.destroy(), 100);
      }
      const pieces = 8;
      const size = Math.ceil(bytes.length / pieces);
      let sent = 0;
      const next = () => {
        if (sent >= bytes.length) return response.end();
        response.write(bytes.subarray(sent, sent + size));
        sent += size;
        setTimeout(next, 150);
      };
      return next();
    }
    response.writeHead(404);
    response.end();
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ state, server, url: `http://127.0.0.1:${server.address().port}` }));
  });
}

let outDir;
let dataDir;
let bridge;
let updates;
let browser;
let key;
let said = "";

describe.skipIf(!present)("the update offer in the corrector", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    await writeFile(path.join(dataDir, "lumaro-program"), "the old program");
    key = minisignKey();
    updates = await startUpdates();
    bridge = await startBridge(
      ["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector", "--update-key", key.publicKey],
      { env: { ...process.env, LUMARO_UPDATE_URL: updates.url } },
    );
    bridge.child.stdout.on("data", (piece) => (said += piece.toString("utf8")));
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    await new Promise((resolve) => (updates ? updates.server.close(resolve) : resolve()));
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  const offer = (version, bytes, { signedAs = version } = {}) => {
    updates.state.package = bytes;
    updates.state.manifest = {
      version,
      url: `${updates.url}/package`,
      signature: key.signature(bytes, signedAs),
      notes: "A correção marca mais depressa. As linhas escritas à mão leem-se melhor.\n\nHá três lições novas sobre frações.",
      size: bytes.length,
      pub_date: "2026-12-20T10:00:00Z",
    };
  };

  // This desktop restarts into its updates; a system whose installer puts
  // the update in place answers for the installer sheet, faked here at the
  // page's edge: the offer, the download's stages and what applying answers.
  it("installs an installer offer when its download is done and says what the system asks next", async () => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale: "pt-BR" });
    // The download stays on its way until the test lets it finish.
    const fake = { stage: "found", finish: false, applied: [], answer: "handed" };
    await page.route("**/__lumaro/invoke", async (route) => {
      const { command } = bridgeSetup.commandOf(route.request());
      const reply = (value) => route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value }) });
      const status = () => ({ stage: fake.stage, version: "0.4.0", received: 0, total: 100, installed: "0.1.0" });
      switch (command) {
        case "update_check":
          return reply({ version: "0.4.0", how: "installer", notes: "Há exercícios novos de frações.\n\nA leitura à mão está mais rápida.", size: 100 });
        case "update_status":
          if (fake.stage === "fetching" && fake.finish) fake.stage = "ready";
          return reply(status());
        case "update_fetch":
          fake.stage = "fetching";
          return reply(status());
        case "update_apply":
          fake.applied.push(fake.stage);
          return reply({ state: fake.answer });
        default:
          return route.continue();
      }
    });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    const notice = page.getByRole("region", { name: "Avisos" });
    await notice.getByRole("heading", { name: "Nova versão · 0.4.0" }).waitFor();
    await notice.getByRole("button", { name: "Atualizar" }).click();
    const sheet = page.getByRole("dialog", { name: "Há uma versão nova da Lumaro" });
    await sheet.getByText("A leitura à mão está mais rápida.").waitFor();
    await sheet.getByText("As tuas páginas e o que aprendeste ficam como estão.").waitFor();
    expect.soft(await wordFaults(page), "words of the installer sheet").toEqual([]);
    // Not downloaded yet: the download runs, and the installer starts once it is ready.
    const whenDone = sheet.getByRole("button", { name: "Instalar quando acabar" });
    await whenDone.click();
    await expect.poll(() => fake.stage).toBe("fetching");
    // A second press while the first waits does not install twice.
    await whenDone.click();
    fake.finish = true;
    await sheet.getByText("O computador pede agora para a instalar.").waitFor({ timeout: limit(15_000) });
    expect(fake.applied).toEqual(["ready"]);
    await sheet.getByRole("button", { name: "Instalar", exact: true }).waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-update-installer-handed.png") });
    // The system wants Lumaro allowed to install apps first.
    fake.answer = "allow";
    await sheet.getByRole("button", { name: "Instalar", exact: true }).click();
    await sheet.getByText("Permite à Lumaro instalar aplicações, no ecrã que se abriu, e volta aqui para instalar.").waitFor();
    expect(fake.applied).toEqual(["ready", "ready"]);
    await page.screenshot({ path: path.join(ARTIFACTS, "corrector-update-installer-allow.png") });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("offers, refuses a package whose signature fails, tries a broken-off download again, downloads a good one and restarts into it", async () => {
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale: "pt-BR" });
    const card = page.getByRole("region", { name: "Nova versão" });
    const shot = (name) => page.screenshot({ path: path.join(ARTIFACTS, `corrector-update-${name}.png`) });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    // Nothing offered yet: no card.
    expect(await card.count()).toBe(0);

    // A package signed for another version does not pass the check.
    offer("0.2.0", Buffer.from("the package of 0.2.0 ".repeat(4000)), { signedAs: "0.1.9" });
    await page.reload();
    await card.getByRole("heading", { name: "Nova versão · 0.2.0" }).waitFor();
    await card.getByRole("button", { name: "Atualizar" }).click();
    await card.getByRole("heading", { name: "A 0.2.0 não foi instalada" }).waitFor();
    await card.getByText("Não passou na verificação.").waitFor();
    await shot("refused");
    expect(await readFile(path.join(dataDir, "lumaro-program"), "utf8")).toBe("the old program");

    // A download that breaks off is tried again from the card.
    offer("0.2.5", Buffer.from("the package of 0.2.5 ".repeat(4000)));
    updates.state.drop = true;
    await page.reload();
    await card.getByRole("heading", { name: "Nova versão · 0.2.5" }).waitFor();
    await card.getByRole("button", { name: "Atualizar" }).click();
    await card.getByRole("heading", { name: "Não consegui descarregar a 0.2.5" }).waitFor();
    await card.getByText("Tento outra vez mais tarde.").waitFor();
    await shot("broken-off");
    await card.getByRole("button", { name: "Tentar outra vez" }).click();
    await card.getByRole("heading", { name: "A 0.2.5 está pronta" }).waitFor({ timeout: limit(15_000) });
    expect(await readFile(path.join(dataDir, "lumaro-program"), "utf8")).toBe("the old program");

    // A newer version, signed as it should be, takes the ready one's place.
    const good = Buffer.from("#!/bin/sh\n# the package of 0.3.0\n".repeat(3000));
    offer("0.3.0", good);
    await page.reload();
    await card.getByRole("heading", { name: "Nova versão · 0.3.0" }).waitFor();
    const notices = await page.evaluate(() => JSON.parse(localStorage.getItem("lumaro-notices") ?? "[]"));
    expect(notices.find((entry) => entry.id === "update-0.3.0")).toMatchObject({
      kind: "update",
      title: "Nova versão · 0.3.0",
      text: "A correção marca mais depressa.",
      action: { label: "Atualizar", to: "update" },
    });

    await card.getByRole("button", { name: "Novidades" }).click();
    const sheet = page.getByRole("dialog", { name: "Novidades da 0.3.0" });
    await sheet.getByText("Há três lições novas sobre frações.").waitFor();
    await sheet.getByText("As tuas páginas e o que aprendeste ficam como estão.").waitFor();
    await sheet.getByText(/^Versão 0\.3\.0/).waitFor();
    expect.soft(await wordFaults(page), "words of the sheet").toEqual([]);
    await shot("sheet");
    await sheet.getByRole("button", { name: "Atualizar" }).click();
    await sheet.getByText(/^\d+ % · podes continuar a trabalhar\.$/).waitFor();
    await shot("fetching");
    await sheet.getByRole("button", { name: "Reiniciar e atualizar" }).waitFor({ timeout: limit(15_000) });
    await card.getByRole("heading", { name: "A 0.3.0 está pronta" }).waitFor();
    await shot("ready");
    expect(errors).toEqual([]);

    // Restarting puts the signed package in place and ends the process (the
    // bridge says where it would start the new program).
    const ended = new Promise((resolve) => bridge.child.once("exit", resolve));
    await sheet.getByRole("button", { name: "Reiniciar e atualizar" }).click();
    await ended;
    expect(said).toContain(`restarting ${path.join(dataDir, "lumaro-program")}`);
    expect(Buffer.compare(await readFile(path.join(dataDir, "lumaro-program")), good)).toBe(0);
    expect(updates.state.downloads).toBe(4);
    await context.close();
  });
});
