// The main road's latency, in the built page in Debian's Chromium against the
// real service (tools/lumaro-test-bridge of the release build, else of the
// development build): how long a learner waits from pressing the button to
// seeing the answer, for accepting a typed quadratic ("Use expression") and
// for keeping a typed working step ("Keep and check step"), 50 of each.
//
// Each time is taken inside the page, from the click to the frame in which
// the answer is drawn (the history's new entry; the step's new line and count),
// so that the driver's own messages do not count. Before each press the
// learner has read what they typed: the draft and the working line are saved
// and no request is in flight, as after the half second a learner takes to
// read the review.
//
// The step is drawn when its count reads the new number and its line is in
// the list of steps. The test reads the count's own element and counts the
// list's lines: reading the whole page's text instead (as it first did) made
// the browser lay the page out and serialise it in every frame while waiting,
// several milliseconds of each press that were the benchmark's own.
//
//   node bench/frontend/road.mjs [--runs N] [--bridge PATH] [--size 1280x832]
//                                [--frontend DIR]
//
// --frontend builds the page from another copy of frontend/ (its sources
// beside a node_modules), to time an earlier front end against the same
// service.
import path from "node:path";
import { FRONTEND, ROOT, bridgePath as findBridge, ms, open, option } from "./harness.mjs";

const runs = Number(option("runs", "50"));
const bridgePath = findBridge("road.mjs");
const [width, height] = option("size", "1280x832").split("x").map(Number);
const pageSource = path.resolve(option("frontend", FRONTEND));

const { address, browser, close } = await open({ name: "road", bridge: bridgePath, pageSource, bridgeArgs: ["--languages", "en-US"] });

// In the page: the commands in flight, and a timed press.
function instrument() {
  const original = globalThis.fetch.bind(globalThis);
  const tally = { open: 0, commands: [], took: [] };
  globalThis.__road = tally;
  globalThis.fetch = async (url, init) => {
    const command = /"command":"([a-z_]+)"/.exec(String(init?.body || ""))?.[1];
    if (!command) return original(url, init);
    tally.open += 1;
    tally.commands.push(command);
    const start = performance.now();
    try {
      const response = await original(url, init);
      const body = await response.text();
      tally.took.push([command, performance.now() - start]);
      tally.last = { start, end: performance.now() };
      return new Response(body, { status: response.status, headers: response.headers });
    } finally {
      tally.open -= 1;
    }
  };
  // Presses `button` and answers the milliseconds until `done()` holds in a
  // drawn frame: in all, before the request left, and after its answer came.
  globalThis.__press = (selector, label, done) =>
    new Promise((resolve, reject) => {
      const button = [...document.querySelectorAll(selector)].find((node) => node.textContent.trim() === label);
      if (!button || button.disabled) return reject(new Error(`no enabled button “${label}”`));
      const test = new Function(`return (${done})()`);
      const start = performance.now();
      tally.last = null;
      const limit = setTimeout(() => reject(new Error(`“${label}” gave no answer in 10 s`)), 10000);
      const check = () => {
        if (test()) {
          clearTimeout(limit);
          const shown = performance.now();
          const last = tally.last || { start, end: shown };
          resolve({ total: shown - start, before: last.start - start, after: shown - last.end });
        } else requestAnimationFrame(check);
      };
      button.click();
      requestAnimationFrame(check);
    });
}

const quiet = (page) => page.waitForFunction(() => globalThis.__road.open === 0 && !document.querySelector('[role="status"]')?.textContent?.includes("Saving"));
const settle = async (page) => {
  // The draft and working-line saves fire 400 ms after the last keystroke.
  await page.waitForTimeout(450);
  await quiet(page);
  await page.waitForTimeout(50);
  await quiet(page);
};
const summary = (name, presses, requests, service) => {
  const times = presses.map((press) => press.total);
  return (
    `${name}: median ${ms(times, 50)}, p95 ${ms(times, 95)}, longest ${Math.max(...times).toFixed(1)} ms\n` +
    `  the command's round trip (the service and the browser's request path): median ${ms(service, 50)}, p95 ${ms(service, 95)}; ` +
    `the page before the request: median ${ms(presses.map((p) => p.before), 50)}; ` +
    `after the answer, to the drawn frame: median ${ms(presses.map((p) => p.after), 50)}, p95 ${ms(presses.map((p) => p.after), 95)}\n` +
    `  requests per press: ${requests}`
  );
};
const serviceTimes = (page, command) => page.evaluate((command) => globalThis.__road.took.filter(([name]) => name === command).map(([, ms]) => ms), command);

try {
  const context = await browser.newContext({ viewport: { width, height }, locale: "en-US" });
  const page = await context.newPage();
  await page.addInitScript(instrument);
  await page.goto(address);
  await page.getByRole("button", { name: "Start thinking" }).click();
  await page.locator("#nb-expression").waitFor();

  // Accepting: a new quadratic each time, (x − 1)(x − k).
  const accepts = [];
  const acceptRequests = new Set();
  for (let k = 2; k < runs + 2; k += 1) {
    await page.locator("#nb-expression").fill(`p(x) = x^2 - ${k + 1}x + ${k}`);
    await page.getByRole("button", { name: "Use expression" }).and(page.locator(":enabled")).waitFor();
    await settle(page);
    const before = await page.evaluate(() => {
      globalThis.__road.commands = [];
      return document.querySelectorAll(".nb-history-entry").length;
    });
    accepts.push(await page.evaluate(({ before }) => globalThis.__press("button", "Use expression", `() => document.querySelectorAll(".nb-history-entry").length > ${before}`), { before }));
    acceptRequests.add(await page.evaluate(() => globalThis.__road.commands.filter((c) => c !== "review_expression").join(" + ")));
  }

  // Keeping typed steps: an item 2x + 3 = 7 and, from it, a line each time.
  await page.locator("#nb-expression").fill("2x + 3 = 7");
  await settle(page);
  await page.getByRole("button", { name: "Review mathematics" }).click();
  await page.getByRole("button", { name: "Use mathematics" }).click();
  const chooser = page.getByLabel("Mathematical item or argument");
  await chooser.waitFor();
  const item = await chooser.locator("option", { hasText: "2x + 3 = 7" }).first().getAttribute("value");
  await chooser.selectOption(item);
  await page.getByRole("tab", { name: "Working" }).click();
  const line = page.getByLabel("Working conclusion");
  await line.waitFor();
  await settle(page);
  const steps = [];
  const stepRequests = new Set();
  for (let n = 1; n <= runs; n += 1) {
    await line.fill(n % 2 ? "2x = 4" : `x = ${n}`);
    await settle(page);
    await page.evaluate(() => {
      globalThis.__road.commands = [];
    });
    const counted = n === 1 ? "1 saved attempt" : `${n} saved attempts`;
    // The newest 50 steps are listed; the count goes on.
    const lines = Math.min(n, 50);
    const drawn = `() => [...document.querySelectorAll(".nb-working > .small-label")].some((node) => node.textContent === ${JSON.stringify(counted)}) && document.querySelectorAll(".nb-working-steps > li").length === ${lines}`;
    steps.push(await page.evaluate(({ drawn }) => globalThis.__press("button", "Keep and check step", drawn), { drawn }));
    stepRequests.add(await page.evaluate(() => globalThis.__road.commands.join(" + ")));
  }
  if (process.env.ROAD_EACH) {
    console.log("each accept:", accepts.map((p) => p.total.toFixed(0)).join(" "));
    console.log("each step:", steps.map((p) => p.total.toFixed(0)).join(" "));
  }
  const pageNote = pageSource === FRONTEND ? "" : `, page from ${pageSource}`;
  console.log(`main road, ${runs} presses each, ${width}×${height}, bridge ${path.relative(ROOT, bridgePath)}${pageNote}`);
  console.log(summary("accept a quadratic", accepts, [...acceptRequests].join(" | "), await serviceTimes(page, "accept_expression")));
  console.log(summary("keep a typed step", steps, [...stepRequests].join(" | "), await serviceTimes(page, "append_working_step")));
  await context.close();
} finally {
  await close();
}
