// Every screen of the corrector on a phone and on a window under 900 pixels
// has a way back and a way to the places, end to end: the built page in
// Debian's Chromium against the real service hosted by the loopback test
// bridge, at 420×640 and 800×700, in both languages. Each screen is opened
// from Today; the way it shows leads back to a place with its bar of places,
// and Alt+Left goes back from it as well. The screens that draw no way back
// of their own stand in the table with the bar of places under them. Today's
// notices button shows its name.
// Screenshots go to build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;
let notebookId;

const PLACES = ["home", "notebook", "learn", "biblioteca", "me"];

// [route, whether the bar of places stands under the screen itself]
const SCREENS = [
  [{ screen: "licao", licao: "algebra/na-pratica/07-o-quadrado-de-uma-soma" }, true],
  [{ screen: "leitor", livro: "b24", capitulo: "01" }, true],
  [{ screen: "figuras" }, true],
  [{ screen: "help" }, true],
  [{ screen: "help", article: "uma-linha-mal-lida" }, true],
  [{ screen: "talk" }, true],
  [{ screen: "live" }, true],
  [{ screen: "mapa" }, true],
  [{ screen: "ideia", ideia: "fazer-o-mesmo-aos-dois-lados" }, true],
  [{ screen: "write" }, false],
  [{ screen: "livro", livro: "b24" }, false],
  [{ screen: "diario", livro: "b24" }, false],
  [{ screen: "theme", theme: "fracoes" }, false],
  [{ screen: "practice", slip: "moved-keeps-sign", from: "list" }, false],
  [{ screen: "page", notebook: true }, false],
  [{ screen: "line", notebook: true, exercise: 0, line: 1 }, false],
  [{ screen: "copied" }, false],
  [{ screen: "restore" }, false],
];

// The visible buttons of the screen that lead back: the top bar's Back, or
// one of the screen's own ("‹ Library", "Back to Me").
const WAY_BACK = /^(‹|Voltar|Back)/;
async function waysBack(page) {
  return page.evaluate((pattern) => {
    const shown = (element) => {
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 && box.right <= innerWidth;
    };
    const back = new RegExp(pattern);
    return [...document.querySelectorAll(".cx-stage button")]
      .filter((button) => !button.closest(".cx-phone-places") && shown(button) && back.test(button.innerText.trim()))
      .map((button) => button.innerText.trim());
  }, WAY_BACK.source);
}

// Each place's button in the bar, in the window without scrolling.
async function placesInView(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll(".cx-phone-places .cx-places button")].filter((button) => {
      const box = button.getBoundingClientRect();
      return box.width > 0 && box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 && box.right <= innerWidth;
    }).length,
  );
}

const name = ({ notebook, ...route }) => JSON.stringify(route);

describe.skipIf(!present)("the ways out of every screen under 900 pixels", { timeout: limit(400_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    const call = (command, args = {}) => bridgeSetup.invoke(bridge.address, command, args);
    const view = await call("create_notebook", { commandId: crypto.randomUUID(), title: "Teclado", notation: "pt" });
    notebookId = view.notebook.id;
    const opened = await call("open_notebook", { notebookId });
    await call("write_page", { commandId: crypto.randomUUID(), notebookId, expectedRevision: opened.notebook.revision, payload: { lines: ["2x + 3 = 11", "2x = 8"] } });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it.each([
    ["pt-BR", 420, 640],
    ["pt-BR", 800, 700],
    ["en", 420, 640],
    ["en", 800, 700],
  ])("leads back and to the places from every screen, in %s at %i×%i", async (locale, width, height) => {
    const pt = locale === "pt-BR";
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale });
    const shell = page.locator(".cx-shell");
    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
    expect(await shell.getAttribute("class")).toContain("cx-layout-phone");
    // Today's notices button shows its name, not a dot.
    const notices = page.getByRole("main").getByRole("button", { name: pt ? "Avisos" : "Notices", exact: true });
    expect(await notices.innerText()).toBe(pt ? "Avisos" : "Notices");
    const atPlace = async (where) => {
      await expect.poll(() => shell.getAttribute("data-screen"), where).toBe("home");
      await expect.poll(() => placesInView(page), `${where}: the bar of places`).toBe(PLACES.length);
    };
    const faults = [];
    for (const [{ notebook, ...place }, withBar] of SCREENS) {
      const route = { ...place, ...(notebook ? { notebookId } : {}), depth: 1 };
      const where = `${name(place)} ${locale} ${width}`;
      await goTo(page, route);
      await expect.poll(() => shell.getAttribute("data-screen"), where).not.toBe("home");
      // The way back is drawn once the screen is.
      await expect.poll(async () => (await waysBack(page)).length, `${where}: a way back`).toBeGreaterThan(0);
      const ways = await waysBack(page);
      if (ways.length !== 1) faults.push(`${where} shows ${ways.length} ways back: ${ways.join(", ")}`);
      if (withBar) await expect.poll(() => placesInView(page), `${where}: the bar of places`).toBe(PLACES.length);
      await page.screenshot({ path: path.join(ARTIFACTS, `corrector-phone-ways-${place.screen}${place.article ? "-article" : ""}-${locale}-${width}.png`) });
      await page.locator(".cx-stage button").filter({ hasText: WAY_BACK }).filter({ visible: true }).first().click();
      await expect.poll(async () => PLACES.includes(await shell.getAttribute("data-screen")), `${where}: back at a place`).toBe(true);
      if ((await shell.getAttribute("data-screen")) !== "home") await page.getByRole("navigation", { name: pt ? "Lugares" : "Places" }).getByRole("button", { name: pt ? "Hoje" : "Today", exact: true }).click();
      await atPlace(`${where}: after its way back`);

      // Alt+Left, as in a browser, goes back from the screen too.
      await goTo(page, route);
      await expect.poll(() => shell.getAttribute("data-screen"), where).not.toBe("home");
      await page.keyboard.press("Alt+ArrowLeft");
      await atPlace(`${where}: after Alt+Left`);
    }
    expect(faults).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  });
});
