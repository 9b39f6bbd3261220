// The looks tests' wait for a screen to stand still (stillFrame), on a page
// set up for it: a frame whose element the page about it widens frame by
// frame, so that nothing in the frame's own document changes while its lines
// are laid out again; the wait ends only once the frame's drawing stands.
import { chromium } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { stillFrame } from "./support/corrector-checks.js";
import { limit } from "./support/time.js";

const { CHROMIUM, FLAGS } = bridgeSetup;

let browser;

describe("waiting for a screen to stand still", { timeout: limit(120_000) }, () => {
  beforeAll(async () => {
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  }, limit(120_000));

  afterAll(async () => {
    await browser?.close();
  });

  it("waits for a frame its page is still widening", async () => {
    const context = await browser.newContext({ viewport: { width: 1000, height: 600 } });
    const page = await context.newPage();
    await page.setContent(`<iframe style="width: 300px; height: 300px; border: 0" srcdoc="<p>Words <button>✎</button> and more words.</p>"></iframe>`);
    const frame = await (await page.locator("iframe").elementHandle()).contentFrame();
    await frame.locator("button").waitFor();
    // The page widens the frame by 5 px a frame, 120 frames long.
    await page.evaluate(() => {
      const element = document.querySelector("iframe");
      let steps = 0;
      const grow = () => {
        element.style.width = `${300 + 5 * ++steps}px`;
        if (steps < 120) requestAnimationFrame(grow);
      };
      requestAnimationFrame(grow);
    });
    await stillFrame(frame);
    expect(await frame.evaluate(() => innerWidth)).toBe(900);
    await context.close();
  });
});
