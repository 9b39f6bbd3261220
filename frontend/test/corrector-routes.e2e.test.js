// The route census: every route the corrector's router knows (read from
// route.js, so routes added later are counted too) is opened in the built
// page against the loopback test bridge, and each must draw a screen of its
// own rather than the "not on this device yet" placeholder. Routes whose
// screens are not built yet are named in AWAITING; the census fails as soon
// as one of them draws its screen (take it off the list then) or another
// route falls back to the placeholder.
import { randomUUID } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { PRACTICE_SLIPS } from "../src/corrector/practice/table.js";
import { FIGURES_SCREEN, SCREENS, normaliseRoute } from "../src/corrector/common/route.js";
import { catalogue as shellCatalogue } from "../src/corrector/shell/catalogue.js";
import enWords from "../src/corrector/words/en.js";
import ptWords from "../src/corrector/words/pt-BR.js";
import * as bridgeSetup from "./support/bridge.js";
import { goTo, openCorrector } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, CHROMIUM, FLAGS, present, startBridge, invoke } = bridgeSetup;

// The screens not built yet: none.
const AWAITING = new Set([]);

const PLACEHOLDERS = [ptWords.shellWords?.notHere, enWords.shellWords?.notHere, ptWords.shellWords?.needsAccount].filter(Boolean);

// A record each screen accepts, from the tables its fields are checked against.
function sampleOf(screen, notebookId) {
  const catalogue = shellCatalogue;
  const theme = Object.keys(catalogue.themes)[0];
  switch (screen) {
    case "page":
    case "reading":
    case "photo":
      return { screen, notebookId };
    case "explanation":
    case "step":
    case "line":
      return { screen, notebookId, exercise: 0, line: 0 };
    case "theme":
    case "discover":
    case "steps":
    case "exercise":
      return { screen, theme };
    case "scene":
      return { screen, scene: catalogue.scenes?.[0] };
    case "licao":
      return { screen, licao: catalogue.bookLessons?.[0] };
    case "practice":
      return { screen, slip: PRACTICE_SLIPS[0], from: "list" };
    case "livro":
    case "diario":
    case FIGURES_SCREEN:
      return { screen, livro: "b1" };
    case "leitor":
      return { screen, livro: "b1", capitulo: "c1" };
    case "ideia":
      return { screen, ideia: "fracoes" };
    default:
      return { screen };
  }
}

let outDir;
let dataDir;
let bridge;
let browser;

describe.skipIf(!present)("the corrector's route census", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("draws a screen of its own for every route the router knows", async () => {
    const made = await invoke(bridge.address, "create_notebook", { commandId: randomUUID(), title: "Censo", notation: "pt" });
    const notebookId = made?.notebook?.id ?? made?.id;
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale: "pt-BR" });
    await page.getByRole("heading", { name: "Hoje" }).waitFor();
    const catalogue = shellCatalogue;
    const placeholder = [];
    for (const screen of SCREENS) {
      const sample = { ...sampleOf(screen, notebookId), depth: 0 };
      // A route whose table is still empty in this build (no scenes, no book
      // lessons) cannot be reached yet: it is counted with the awaited ones.
      if (normaliseRoute(sample, catalogue).screen !== screen) {
        placeholder.push(screen);
        continue;
      }
      await goTo(page, sample);
      await page.waitForFunction(() => {
        const shell = document.querySelector("[data-screen]");
        return shell && shell.dataset.screen !== "loading";
      });
      // A screen draws its first words once its own data is in.
      await expect
        .poll(async () => (await page.locator(".cx-stage").innerText()).trim().length, { timeout: limit(15_000) })
        .toBeGreaterThan(0)
        .catch(() => {});
      const text = await page.locator(".cx-stage").innerText();
      if (PLACEHOLDERS.some((words) => text.includes(words))) placeholder.push(screen);
      expect.soft(text.trim().length, `${screen} draws something`).toBeGreaterThan(0);
    }
    expect(SCREENS.length).toBeGreaterThan(20);
    expect(placeholder.sort()).toEqual([...AWAITING].sort());
    expect(errors).toEqual([]);
    await context.close();
  }, limit(180_000));
});
