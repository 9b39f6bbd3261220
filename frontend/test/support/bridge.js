// Where the end-to-end tests find the loopback test bridge and the browser,
// and how they start the browser. Without the bridge the tests are skipped,
// unless LUMARO_REQUIRE_BRIDGE says it must be there.
import { existsSync } from "node:fs";
import path from "node:path";

import { inject } from "vitest";

import { BRIDGE, ROOT, invoke, startBridgeProgram } from "./bridge-process.js";

import { TIME_SCALE, limit } from "./time.js";

export { BRIDGE, ROOT };
export const ARTIFACTS = path.resolve(ROOT, "../build/artifacts");
// Chromium's headless shell: the same engine as the browser, without the
// browser's own windows, which in headless mode still draw every frame of an
// idle page (about a fifth of a processor for each open page) and make a new
// context cost about four times as much. LUMARO_CHROMIUM names another build.
export const CHROMIUM = process.env.LUMARO_CHROMIUM || "/usr/bin/chromium-headless-shell";
export const FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"];

// Every bridge a test starts (with this process's environment) takes the
// calculations' time limit on a clock slowed by the same factor as the
// tests' own limits.
process.env.LUMARO_TIME_SCALE ||= String(TIME_SCALE);

export const present = existsSync(BRIDGE);
if (!present && process.env.LUMARO_REQUIRE_BRIDGE) {
  throw new Error(`The loopback test bridge is missing at ${BRIDGE}: build it first (cmake --build --preset dev).`);
}
// The skip says why in the run's output.
if (!present) console.warn(`end-to-end tests skipped: no loopback test bridge at ${BRIDGE} (build the target lumaro-test-bridge)`);

// One command sent to the bridge at `address` as the page sends it; answers
// its value, or throws the refusal.
export { invoke };

// Starts the bridge with `args` (its data and page folders among them) and
// answers its address with the child process and `stop`, which closes its
// standard input and waits for it to end. `through`: a command and its
// arguments that start the bridge in its stead (a namespace's entry, say).
export function startBridge(args, options = {}) {
  return startBridgeProgram(BRIDGE, args, options);
}

// The command a request of the page sends the service ({} when it is none).
export function commandOf(request) {
  try {
    return JSON.parse(request.postData() ?? "{}");
  } catch {
    return {};
  }
}

// Loses the page's first `command` on its way to the service, as a dropped
// connection would; every other request goes through.
export async function loseFirst(page, command) {
  let lost = false;
  await page.route("**/__lumaro/invoke", async (route) => {
    if (!lost && commandOf(route.request()).command === command) {
      lost = true;
      await route.abort().catch(() => {});
      return;
    }
    await route.continue().catch(() => {});
  });
}

// Holds every `command` the page sends the service until released, as a slow
// service would; every other request goes through. Answers {count() (how
// many are held), release() (sends them on and holds no more)}.
export async function hold(page, command) {
  const held = [];
  let holding = true;
  await page.route("**/__lumaro/invoke", async (route) => {
    if (holding && commandOf(route.request()).command === command) held.push(route);
    else await route.continue().catch(() => {});
  });
  return {
    count: () => held.length,
    release: async () => {
      holding = false;
      for (const route of held.splice(0)) await route.continue().catch(() => {});
    },
  };
}

// Watches the commands the page sends the service, so that a test can wait
// until the page has said everything it had to say (a save that waits for the
// typing to stop among them) before it reloads.
export async function watchCommands(context) {
  await context.addInitScript(() => {
    const original = globalThis.fetch.bind(globalThis);
    const commands = { out: 0, last: 0 };
    globalThis.__commands = commands;
    globalThis.fetch = async (url, init) => {
      if (!String(url).endsWith("/invoke")) return original(url, init);
      commands.out += 1;
      commands.last = performance.now();
      try {
        return await original(url, init);
      } finally {
        commands.out -= 1;
        commands.last = performance.now();
      }
    };
  });
}

// The notebook interface in a new browser context of `width` by `height`, in
// `locale` and colour `scheme`, begun past its welcome ("Start thinking"),
// its commands watched; answers the context, the page and the page's uncaught
// errors.
export async function openNotebook(browser, address, options = {}) {
  const { width = 1280, height = 832, locale = "en-US", scheme = "light" } = options;
  const context = await browser.newContext({ viewport: { width, height }, locale, colorScheme: scheme });
  context.setDefaultTimeout(limit(30_000));
  await watchCommands(context);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(address);
  await page.getByRole("button", { name: "Start thinking" }).click();
  return { context, page, errors };
}

// Resolves once no command of the page has been on its way for `quiet` ms,
// counted from the call at the earliest.
export async function settled(page, quiet = 800) {
  const since = await page.evaluate(() => performance.now());
  await page.waitForFunction(
    ({ since, quiet }) => {
      const commands = globalThis.__commands;
      if (!commands) throw new Error("the page's commands are not watched");
      return commands.out === 0 && performance.now() - Math.max(commands.last, since) >= quiet;
    },
    { since, quiet },
    { polling: 50 },
  );
}

// Resolves once nothing on the page is moving: every animation and
// transition that ends has run to its end (a spinner that turns for ever
// does not count).
export async function motionless(page) {
  await page.waitForFunction(() =>
    document.getAnimations().every((animation) => animation.playState !== "running" || animation.effect?.getComputedTiming().iterations === Infinity),
  );
}

// The folder of the production page built once for the run (see
// page-build.js). Test files serve it and read it, and never write into it.
export function pageFolder() {
  const folder = inject("pageFolder");
  if (!folder) throw new Error("No page was built for this run: the vitest config's globalSetup builds it (test/support/page-build.js).");
  return folder;
}
