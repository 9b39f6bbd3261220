// Writing a page in the corrector, in the built page in Debian's Chromium
// against the real service (tools/lumaro-test-bridge of the release build,
// else of the development build): how long a learner waits from keeping a
// typed line (Enter) to seeing it on the page with its mark, for 50 lines
// written one after another on one page.
//
// Each time is taken inside the page, from the key to the frame in which the
// new line and its mark are drawn, so that the driver's own messages do not
// count. Before each key the learner has read the live mark of the line being
// written: its preview has come back and no request is in flight. Every keep
// sends the whole page, which grows from 1 to 50 lines; the service finds its
// marking in its memo when the live mark marked the same lines.
//
//   node bench/frontend/corrector-write.mjs [--runs N] [--bridge PATH] [--size 1280x832]
import { loadavg } from "node:os";
import path from "node:path";
import { ROOT, bridgePath as findBridge, ms, open, option } from "./harness.mjs";

const runs = Number(option("runs", "50"));
const bridgePath = findBridge("corrector-write.mjs");
const [width, height] = option("size", "1280x832").split("x").map(Number);

const { address, browser, close } = await open({ name: "write", bridge: bridgePath, bridgeArgs: ["--languages", "en-US", "--interface", "corrector"] });

// In the page: the commands in flight, and a timed Enter.
function instrument() {
  const original = globalThis.fetch.bind(globalThis);
  const tally = { open: 0, commands: [], took: [] };
  globalThis.__write = tally;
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
      if (command === "write_page") tally.kept = { start, end: performance.now() };
      return new Response(body, { status: response.status, headers: response.headers });
    } finally {
      tally.open -= 1;
    }
  };
  // Presses Enter and answers the milliseconds until the page shows one line
  // more, marked, in a drawn frame: in all, and after the answer of
  // `write_page` came back.
  globalThis.__keep = () =>
    new Promise((resolve, reject) => {
      const lines = () => document.querySelectorAll(".cx-lines .cx-line");
      const before = lines().length;
      const start = performance.now();
      tally.kept = null;
      const limit = setTimeout(() => reject(new Error("the line was not drawn within 10 s")), 10000);
      const check = () => {
        const now = lines();
        if (now.length > before && now[now.length - 1].querySelector(".cx-line-mark")?.textContent) {
          clearTimeout(limit);
          const shown = performance.now();
          const kept = tally.kept || { start, end: shown };
          resolve({ total: shown - start, before: kept.start - start, after: shown - kept.end });
        } else requestAnimationFrame(check);
      };
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
      requestAnimationFrame(check);
    });
}

const quiet = (page) => page.waitForFunction(() => globalThis.__write.open === 0);
// The live mark is asked 300 ms after the last key.
const settle = async (page) => {
  await page.waitForTimeout(350);
  await quiet(page);
  await page.waitForTimeout(50);
  await quiet(page);
};

// A calculation whose lines stay equivalent, with a slip now and then.
const lineOf = (n) => (n === 0 ? "2x + 3 = 7" : n % 10 === 7 ? "x = 3" : n % 2 ? "2x = 4" : "x = 2");

try {
  const context = await browser.newContext({ viewport: { width, height }, locale: "en-US" });
  const page = await context.newPage();
  await page.addInitScript(instrument);
  await page.addInitScript(() => {
    try {
      localStorage.setItem("lumaro-locale", "en-US");
      // A learner writing a page has seen the introduction film, which
      // otherwise opens over the first screen.
      localStorage.setItem("lumaro-intro-seen", "0.1");
    } catch {
      // A refusing storage keeps the shell's languages.
    }
  });
  await page.goto(address);
  await page.getByRole("heading", { name: "Today" }).waitFor();
  await page.getByRole("button", { name: "Keyboard", exact: true }).first().click();
  await page.getByRole("heading", { name: "I check as you write" }).waitFor();

  const keeps = [];
  const requests = new Set();
  for (let n = 0; n < runs; n += 1) {
    await page.keyboard.type(lineOf(n));
    await settle(page);
    await page.evaluate(() => {
      globalThis.__write.commands = [];
    });
    keeps.push(await page.evaluate(() => globalThis.__keep()));
    await quiet(page);
    if (n > 0) requests.add(await page.evaluate(() => globalThis.__write.commands.join(" + ")));
  }
  const drawn = await page.locator(".cx-lines .cx-line").count();
  if (drawn !== runs) throw new Error(`the page shows ${drawn} lines, not ${runs}`);
  const took = await page.evaluate(() => globalThis.__write.took);
  const round = (command) => took.filter(([name]) => name === command).map(([, time]) => time);
  const totals = keeps.map((keep) => keep.total);
  const firstHalf = totals.slice(0, Math.ceil(runs / 2));
  const secondHalf = totals.slice(Math.ceil(runs / 2));
  if (process.env.WRITE_EACH) console.log("each keep:", totals.map((time) => time.toFixed(0)).join(" "));
  console.log(
    `corrector writing, ${runs} typed lines kept on one page, ${width}×${height}, bridge ${path.relative(ROOT, bridgePath)}, load ${loadavg()
      .map((load) => load.toFixed(1))
      .join(" ")}`,
  );
  console.log(`keep a typed line to its mark drawn: median ${ms(totals, 50)}, p95 ${ms(totals, 95)}, longest ${Math.max(...totals).toFixed(1)} ms`);
  console.log(`  lines 1 to ${firstHalf.length}: median ${ms(firstHalf, 50)}, p95 ${ms(firstHalf, 95)}; the rest: median ${ms(secondHalf, 50)}, p95 ${ms(secondHalf, 95)}`);
  console.log(
    `  write_page's round trip (the whole page sent and marked): median ${ms(round("write_page"), 50)}, p95 ${ms(round("write_page"), 95)}; ` +
      `open_notebook before it: median ${ms(round("open_notebook"), 50)}; ` +
      `after the answer, to the drawn frame: median ${ms(keeps.map((keep) => keep.after), 50)}, p95 ${ms(keeps.map((keep) => keep.after), 95)}`,
  );
  console.log(`  requests per keep after the first: ${[...requests].join(" | ")}`);
  await context.close();
} finally {
  await close();
}
