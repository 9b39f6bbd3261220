// Two ways a new learner finds in the corrector, end to end: the built page in
// Debian's Chromium against the real service hosted by the loopback test
// bridge. The map of ideas draws each connection as a thread between its two
// ideas, and no thread passes through the circle of an idea it does not join,
// in both languages, on a computer's window and on a phone. On a phone
// (420×640) every place the side column of a wide window reaches is reached
// from the screen of each place, Today first. Screenshots go to
// build/artifacts/.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { expectDrawn, goTo, openCorrector, stillFrame } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { pageFolder, ARTIFACTS, CHROMIUM, FLAGS, present, startBridge } = bridgeSetup;

let outDir;
let dataDir;
let bridge;
let browser;

// The map's drawing as it stands on the screen: each thread's ends, each
// idea's centre and radius, and the ideas a thread passes within the radius
// of without joining them.
const threadFaults = () => {
  const svg = document.querySelector(".cx-map-drawing svg");
  const matrix = svg.getScreenCTM();
  const onScreen = (x, y) => new DOMPoint(x, y).matrixTransform(matrix);
  const ideas = [...svg.querySelectorAll(".cx-map-point")].map((point) => {
    const circle = point.querySelector("circle");
    const box = circle.getBoundingClientRect();
    return { name: point.querySelector("text").textContent, centre: onScreen(+circle.getAttribute("cx"), +circle.getAttribute("cy")), radius: box.width / 2 };
  });
  const threads = [...svg.querySelectorAll(".cx-map-thread")].map((line) => ({
    ends: [onScreen(+line.getAttribute("x1"), +line.getAttribute("y1")), onScreen(+line.getAttribute("x2"), +line.getAttribute("y2"))],
    // Half the thread's ink stands beside its middle line.
    half: parseFloat(getComputedStyle(line).strokeWidth || "1") / 2,
  }));
  const near = (p, q) => Math.hypot(p.x - q.x, p.y - q.y) < 0.5;
  const distance = ([a, b], p) => {
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy)));
    return Math.hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
  };
  const faults = [];
  for (const thread of threads) {
    const joined = thread.ends.map((end) => ideas.find((idea) => near(idea.centre, end))?.name ?? "?");
    for (const idea of ideas) {
      if (thread.ends.some((end) => near(idea.centre, end))) continue;
      const apart = distance(thread.ends, idea.centre);
      if (apart < idea.radius + thread.half) faults.push(`“${joined[0]}” ↔ “${joined[1]}” runs ${apart.toFixed(1)} px from the centre of “${idea.name}”`);
    }
  }
  // Every name whole inside the drawing's box.
  const box = svg.getBoundingClientRect();
  for (const text of svg.querySelectorAll(".cx-map-point text")) {
    const name = text.getBoundingClientRect();
    if (name.left < box.left || name.right > box.right || name.top < box.top || name.bottom > box.bottom) {
      faults.push(`“${text.textContent}” runs past the drawing's edge (${Math.round(name.left - box.left)}…${Math.round(box.right - name.right)} px)`);
    }
  }
  return { faults, ideas: ideas.length, threads: threads.length, view: svg.getAttribute("viewBox") };
};

describe.skipIf(!present)("the ways a new learner finds in the corrector", { timeout: limit(180_000) }, () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    await mkdir(ARTIFACTS, { recursive: true });
    bridge = await startBridge(["--data", dataDir, "--page", outDir, "--languages", "pt-BR", "--interface", "corrector"]);
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(300_000));

  afterAll(async () => {
    await browser?.close();
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it.each([
    ["pt-BR", 1280, 832],
    ["en", 1280, 832],
    ["pt-BR", 420, 640],
    ["en", 420, 640],
  ])("draws the map's threads clear of the ideas they do not join and every name inside the drawing, in %s at %i×%i", async (locale, width, height) => {
    const pt = locale === "pt-BR";
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale });
    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
    await goTo(page, { screen: "mapa", depth: 1 });
    await page.getByRole("heading", { name: pt ? "O teu mapa" : "Your map" }).waitFor();
    // A phone shows the map as a list first.
    if (width < 900) await page.getByRole("button", { name: pt ? "Ver o desenho" : "See the drawing" }).click();
    const drawing = page.getByRole("img", { name: pt ? "O desenho do mapa" : "The drawing of the map" });
    await expect.poll(() => drawing.locator(".cx-map-point").count()).toBe(6);
    await expect.poll(() => drawing.locator(".cx-map-thread").count()).toBe(5);
    // The view is fitted to the ideas once they are all loaded: measured
    // when it has stopped changing.
    let before = null;
    await expect
      .poll(async () => {
        await stillFrame(page);
        const now = await drawing.getAttribute("viewBox");
        const same = now === before;
        before = now;
        return same;
      })
      .toBe(true);
    const drawn = await page.evaluate(threadFaults);
    expect(drawn).toMatchObject({ ideas: 6, threads: 5 });
    expect(drawn.faults).toEqual([]);
    await page.screenshot({ path: path.join(ARTIFACTS, `corrector-map-threads-${locale}-${width}.png`) });
    expect(errors).toEqual([]);
    await context.close();
  });

  // The places of the side column of a wide window, by their names.
  async function sidePlaces(locale) {
    const { context, page } = await openCorrector(browser, bridge.address, { width: 1280, height: 832, locale });
    const side = page.getByRole("navigation", { name: locale === "pt-BR" ? "Lugares" : "Places" });
    await side.getByRole("button").first().waitFor();
    const names = await side.locator(".cx-places button").allInnerTexts();
    await context.close();
    return names;
  }

  it.each([
    ["pt-BR", [["Caderno", "notebook"], ["Aprender", "learn"], ["Biblioteca", "biblioteca"], ["Eu", "me"], ["Hoje", "home"]]],
    ["en", [["Notebook", "notebook"], ["Learn", "learn"], ["Library", "biblioteca"], ["Me", "me"], ["Today", "home"]]],
  ])("reaches on a phone every place the side column reaches, in %s", async (locale, places) => {
    const pt = locale === "pt-BR";
    expect(new Set(await sidePlaces(locale))).toEqual(new Set(places.map(([name]) => name)));
    const { context, page, errors } = await openCorrector(browser, bridge.address, { width: 420, height: 640, locale });
    await page.getByRole("heading", { name: pt ? "Hoje" : "Today" }).waitFor();
    const shell = page.locator(".cx-shell");
    expect(await shell.getAttribute("class")).toContain("cx-layout-phone");
    const bar = page.getByRole("navigation", { name: pt ? "Lugares" : "Places" });
    await expectDrawn(page, `phone Today ${locale}`);
    await page.screenshot({ path: path.join(ARTIFACTS, `corrector-phone-places-${locale}.png`) });
    // From Today to each place and on to the next, each button in the window
    // without scrolling.
    for (const [name, screen] of places) {
      const button = bar.getByRole("button", { name, exact: true });
      const box = await button.boundingBox();
      expect(box, `${name} is shown`).not.toBeNull();
      expect(box.y + box.height, `${name} is in the window`).toBeLessThanOrEqual(640);
      expect(box.y, `${name} is in the window`).toBeGreaterThanOrEqual(0);
      await button.click();
      await expect.poll(() => shell.getAttribute("data-screen")).toBe(screen);
      await expect.poll(() => bar.getByRole("button", { name, exact: true }).getAttribute("aria-current")).toBe("page");
      await expectDrawn(page, `phone ${screen} ${locale}`);
      await page.screenshot({ path: path.join(ARTIFACTS, `corrector-phone-places-${screen}-${locale}.png`) });
    }
    expect(errors).toEqual([]);
    await context.close();
  });
});
