// The checks every corrector screenshot passes: a screen with words in it,
// nothing cut off or reaching past the window, no word the tables lack and
// no internal name shown, mathematics in the page's notation as it was read.
import { expect } from "vitest";

import { layoutFaults } from "./layout-faults.js";
import { engineFormFaults, notationFaults } from "./math-faults.js";
import { wordFaults } from "./word-faults.js";
import { limit } from "./time.js";

export { wordFaults };

// Resolves once the screen stands still: two frames in a row drawn with no
// transition or animation running that ends (a looping one, such as a
// spinner, is left running) and nothing in the page changed between them (a
// scene or a figure moved by the page's own script changes its drawing on
// every frame it moves), and no font still loading (until the typeset
// formulas' fonts come, a formula is laid out in another font's widths: a
// scene's equation broke over two lines, overlapping the words about it).
// Nor may the drawing have moved between them without any change to the
// page's elements: the window (a frame's element in the page about it)
// resized, a picture or a font that came late, a scroll bar that came or
// went, each lays the lines out again, and a control that stood beside its
// word at one width stands alone at the start of the next line at another;
// so each frame the window's size and where every control stands are read
// again and compared.
// A screen that is not still within `within` fails the test with what kept
// it moving (or that no frame was drawn), instead of holding it until the
// test's own limit.
export async function stillFrame(page, { within = limit(120_000) } = {}) {
  const moving = await page.evaluate(
    (within) =>
      new Promise((resolve) => {
        let quiet = 0;
        let changed = false;
        let over = false;
        let why = "no frame was drawn";
        const watch = new MutationObserver(() => (changed = true));
        watch.observe(document.documentElement, { subtree: true, attributes: true, childList: true, characterData: true });
        const end = (answer) => {
          over = true;
          clearTimeout(timer);
          watch.disconnect();
          resolve(answer);
        };
        const timer = setTimeout(() => end(why), within);
        // Where the drawing stands: the window's size and every control's
        // and frame's box, rounded to the pixel (but what a looping
        // animation moves, which never stands still).
        const where = () => {
          const boxes = [`${innerWidth}x${innerHeight}`];
          const looping = document
            .getAnimations()
            .filter((animation) => animation.playState === "running" && animation.effect?.getComputedTiming().endTime === Infinity)
            .map((animation) => animation.effect?.target)
            .filter(Boolean);
          for (const element of document.querySelectorAll("button, input, select, textarea, a[href], summary, iframe, img, svg")) {
            if (looping.some((target) => target.contains?.(element) || element.contains?.(target))) continue;
            const box = element.getBoundingClientRect();
            boxes.push(`${Math.round(box.left)},${Math.round(box.top)},${Math.round(box.width)},${Math.round(box.height)}`);
          }
          return boxes.join(";");
        };
        let drawing = where();
        const frame = () => {
          if (over) return;
          const now = where();
          const moved = now !== drawing;
          drawing = now;
          const loading = document.fonts.status === "loading";
          const running = document.getAnimations().some((animation) => animation.playState === "running" && animation.effect?.getComputedTiming().endTime !== Infinity);
          if (changed) why = "the page kept changing";
          else if (moved) why = "the drawing kept moving";
          else if (loading) why = "a font was still loading";
          else if (running) why = "an animation kept running";
          quiet = changed || moved || loading || running ? 0 : quiet + 1;
          changed = false;
          if (quiet >= 2) end(null);
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
    within,
  );
  if (moving) throw new Error(`the screen did not stand still within ${Math.round(within / 1000)} s: ${moving}`);
}

export async function expectDrawn(page, where) {
  // The screen itself, not the side column around it.
  // Read in one call: the screen's words, where it stands and the window.
  const { words, stage, width } = await page.evaluate(() => {
    const words = (document.querySelector(".cx-stage")?.innerText ?? "").trim();
    if (words.length <= 20) return { words };
    const box = document.querySelector(".cx-stage main, .cx-stage .cx-beside").getBoundingClientRect();
    return { words, stage: { left: box.left, top: box.top, right: box.right, width: box.width }, width: innerWidth };
  });
  expect(words.length, `${where} is blank`).toBeGreaterThan(20);
  expect(stage.top, `${where} starts below the window`).toBeLessThan(100);
  expect(stage.right, `${where} reaches past the window`).toBeLessThanOrEqual(width + 1);
  expect.soft(await page.evaluate(layoutFaults), `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page), `words at ${where}`).toEqual([]);
  expect.soft(await page.evaluate(engineFormFaults), `mathematics at ${where}`).toEqual([]);
  // The page's own notation: its language's names of functions and decimal mark.
  const english = await page.evaluate(() => document.documentElement.lang.startsWith("en"));
  const notation = english ? { decimal: ".", foreign: ["sen", "tg", "mdc", "mmc", "cotg", "arcsen", "arctg"] } : { decimal: ",", foreign: ["sin", "tan", "gcd", "lcm", "arcsin", "arctan", "cot", "csc"] };
  expect.soft(await page.evaluate(notationFaults, notation), `notation at ${where}`).toEqual([]);
}

// A corrector page in a new browser context of `width` by `height`, in
// `locale` ("pt-BR" or "en") and colour `scheme`; answers the context, the
// page and the page's uncaught errors. The introduction film counts as seen
// unless `intro` asks for the first start.
export async function openCorrector(browser, address, options = {}) {
  const { width = 390, height = 844, locale = "pt-BR", scheme = "light", intro = false } = options;
  const storage = { ...(intro ? {} : { "lumaro-intro-seen": "0.1" }), ...(options.storage ?? {}) };
  const context = await browser.newContext({ viewport: { width, height }, locale, colorScheme: scheme });
  context.setDefaultTimeout(limit(30_000));
  // `storage`: more keys the page's storage holds each time it starts (a
  // device that signed in before notes its account there); `storageOnce`:
  // keys it holds when it first starts, which the page may change or remove
  // for its next start (a reload of its own).
  await context.addInitScript(
    ([chosen, more, once]) => {
      try {
        localStorage.setItem("lumaro-locale", chosen);
        for (const [key, value] of Object.entries(more)) localStorage.setItem(key, value);
        if (!sessionStorage.getItem("lumaro-test-seeded")) {
          sessionStorage.setItem("lumaro-test-seeded", "1");
          for (const [key, value] of Object.entries(once)) localStorage.setItem(key, value);
        }
      } catch {
        // A refusing storage keeps the shell's languages.
      }
    },
    [locale === "en" ? "en-US" : "pt-BR", storage, options.storageOnce ?? {}],
  );
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(address);
  return { context, page, errors };
}

// Opens a route of the corrector's router, as a link inside the page would.
export async function goTo(page, route) {
  // The page stays loaded: the route arrives as a move of the history (the
  // router draws its screen at the top, as after a link), not as a new load
  // of the whole page, which took over a second a screen against the
  // sanitizer build's service on two processors.
  await page.evaluate((place) => {
    history.pushState({ route: place, scroll: 0 }, "");
    dispatchEvent(new PopStateEvent("popstate", { state: { route: place, scroll: 0 } }));
  }, route);
}

// Opens a route with the page loaded afresh there, for a test whose page
// reads at its start what the test has just changed (a command's answer it
// intercepts, say).
export async function reloadTo(page, route) {
  await page.evaluate((place) => history.pushState({ route: place }, ""), route);
  await page.reload();
}

// Types each line on the writing sheet and waits for it to be kept and marked.
export async function typeLines(page, lines) {
  const marked = page.locator(".cx-sheet .cx-lines .cx-line, .cx-sheet .cx-line");
  const before = await marked.count();
  for (const [index, line] of lines.entries()) {
    await page.keyboard.type(line);
    await page.keyboard.press("Enter");
    await expect.poll(() => marked.count()).toBe(before + index + 1);
  }
}
