// The main road in the real window: run in the page of bench/window_road (the
// desktop program with the benchmark's hook) by bench/window_road.sh. It
// times, inside the page, from the click to the frame that draws the answer:
// accepting a typed quadratic ("Use expression"), keeping a typed working
// step ("Keep and check step"), and the window's own floor, a switch of the
// exploration's lens tabs (Graph, Forms), which asks the service nothing. It
// writes its figures to the console, which the benchmark's build sends to
// the program's output, each line starting with "window-road ", and closes
// the program. The window's clock counts whole milliseconds.
//
// Before each press the learner has read what they typed: the draft and the
// working line are saved and no command is in flight.
(() => {
  if (window.top !== window || window.__lumaroRoad) return;
  window.__lumaroRoad = true;
  const runs = Number(window.__lumaroRoadRuns || 50);
  const say = (line) => console.log(`window-road ${line}`);

  // The commands in flight, seen on the page object's channel to the shell.
  const tally = { open: 0, commands: [], last: null };
  const handler = window.webkit?.messageHandlers?.lumaro;
  const channel = handler ? Object.getPrototypeOf(handler) : null;
  if (!channel || typeof channel.postMessage !== "function") {
    say("failed: the page has no channel to the shell");
    return;
  }
  const post = channel.postMessage;
  channel.postMessage = function (message) {
    const command = /"command":"([a-z_]+)"/.exec(String(message))?.[1] || "?";
    tally.open += 1;
    // The review of the typed line is read 180 ms after the line changes (an
    // accept changes the revision it is reviewed against): not the press's.
    if (command !== "review_expression") tally.commands.push(command);
    const start = performance.now();
    const answer = post.call(this, message);
    const done = () => {
      tally.open -= 1;
      tally.last = { start, end: performance.now() };
    };
    answer.then(done, done);
    return answer;
  };

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (test, what, limit = 20000) => {
    const end = performance.now() + limit;
    for (;;) {
      const found = test();
      if (found) return found;
      if (performance.now() > end) throw new Error(`no ${what} within ${limit / 1000} s`);
      await sleep(20);
    }
  };
  const button = (label, root = document) =>
    [...root.querySelectorAll("button")].find((node) => node.textContent.trim() === label && !node.disabled);
  const tab = (label, root = document) =>
    [...root.querySelectorAll('[role="tab"]')].find((node) => node.textContent.trim().endsWith(label));
  // Types into a field the way the browser does: the value, then its event.
  const type = (field, text) => {
    const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, "value").set.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const choose = (select, value) => {
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, value);
    select.dispatchEvent(new Event("change", { bubbles: true }));
  };
  const quiet = () => tally.open === 0 && !document.querySelector('[role="status"]')?.textContent?.includes("Saving");
  // The draft and working-line saves leave 400 ms after the last keystroke.
  const settle = async () => {
    await sleep(450);
    await until(quiet, "quiet moment");
    await sleep(50);
    await until(quiet, "quiet moment");
  };

  // Clicks `node` and answers the milliseconds until `drawn()` holds in an
  // animation frame, with the commands the press sent.
  const press = (node, drawn) =>
    new Promise((resolve, reject) => {
      tally.commands = [];
      tally.last = null;
      const start = performance.now();
      const limit = setTimeout(() => reject(new Error(`“${node.textContent.trim()}” drew nothing in 10 s`)), 10000);
      const check = () => {
        if (!drawn()) return requestAnimationFrame(check);
        clearTimeout(limit);
        const shown = performance.now();
        resolve({ total: shown - start, after: tally.last ? shown - tally.last.end : null, commands: tally.commands.join(" + ") || "none" });
      };
      node.click();
      requestAnimationFrame(check);
    });

  const percentile = (values, p) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
  };
  const figures = (presses) => {
    const times = presses.map((one) => one.total);
    return { median: percentile(times, 50), p95: percentile(times, 95), longest: Math.max(...times) };
  };
  const ms = (value) => `${value.toFixed(1)} ms`;
  const line = (name, presses) => {
    const { median, p95, longest } = figures(presses);
    const after = presses.map((one) => one.after).filter((value) => value !== null);
    const drawing = after.length ? `; after the answer, to the drawn frame: median ${ms(percentile(after, 50))}` : "";
    const commands = [...new Set(presses.map((one) => one.commands))].join(" | ");
    say(`${name}: median ${ms(median)}, p95 ${ms(p95)}, longest ${ms(longest)}${drawing}; commands: ${commands}`);
  };

  async function main() {
    await until(() => button("Start thinking"), "desk");
    button("Start thinking").click();
    const expression = await until(() => document.querySelector("#nb-expression"), "expression field");

    // Accepting: a new quadratic each time, (x − 1)(x − k).
    const accepts = [];
    for (let k = 2; k < runs + 2; k += 1) {
      type(expression, `p(x) = x^2 - ${k + 1}x + ${k}`);
      await until(() => button("Use expression"), "enabled “Use expression”");
      await settle();
      const before = document.querySelectorAll(".nb-history-entry").length;
      accepts.push(await press(button("Use expression"), () => document.querySelectorAll(".nb-history-entry").length > before));
    }

    // The floor: the lens tabs, Forms and Graph in turn.
    const floor = [];
    for (let n = 0; n < runs; n += 1) {
      await settle();
      const region = document.querySelector(".nb-lens-region");
      const forms = n % 2 === 0;
      floor.push(await press(tab(forms ? "Forms" : "Graph", region), forms ? () => document.querySelector(".nb-forms") : () => document.querySelector(".nb-graph")));
    }

    // Keeping typed steps: an item 2x + 3 = 7 and, from it, a line each time.
    type(expression, "2x + 3 = 7");
    await settle();
    (await until(() => button("Review mathematics"), "“Review mathematics”")).click();
    (await until(() => button("Use mathematics"), "“Use mathematics”")).click();
    const chooser = await until(() => document.querySelector('select[aria-label="Mathematical item or argument"]'), "item chooser");
    const item = await until(() => [...chooser.options].find((option) => option.textContent.includes("2x + 3 = 7")), "the item 2x + 3 = 7");
    choose(chooser, item.value);
    (await until(() => tab("Working"), "“Working” tab")).click();
    const working = await until(() => document.querySelector('textarea[aria-label="Working conclusion"]'), "working line");
    await settle();
    const steps = [];
    for (let n = 1; n <= runs; n += 1) {
      type(working, n % 2 ? "2x = 4" : `x = ${n}`);
      await until(() => button("Keep and check step"), "enabled “Keep and check step”");
      await settle();
      const counted = n === 1 ? "1 saved attempt" : `${n} saved attempts`;
      const lines = Math.min(n, 50);
      steps.push(
        await press(
          button("Keep and check step"),
          () =>
            [...document.querySelectorAll(".nb-working > .small-label")].some((node) => node.textContent === counted) &&
            document.querySelectorAll(".nb-working-steps > li").length === lines,
        ),
      );
    }

    say(`main road in the window, ${runs} presses each, ${window.innerWidth}×${window.innerHeight}`);
    line("accept a quadratic", accepts);
    line("keep a typed step", steps);
    line("floor: a lens tab", floor);
    // Beyond the floor press by press: the n-th press less the n-th floor
    // press, and the quantiles of those differences (a difference of two
    // p95s is no quantile of anything, and can stand below the median).
    for (const [name, presses] of [["accept", accepts], ["step", steps]]) {
      const differences = presses.map((one, n) => one.total - floor[n].total);
      say(
        `${name} beyond the floor, press by press (the n-th press less the n-th floor press): ` +
          `median ${ms(percentile(differences, 50))}, p95 ${ms(percentile(differences, 95))}`,
      );
    }
    say("done");
  }

  // The program then closes, which also brings the console's lines, kept in
  // the web process's buffer, to its standard output.
  const close = () => window.__LUMARO_SHELL__?.invoke("finish_close", {}).catch(() => {});
  main().then(close, (error) => {
    say(`failed: ${error?.message || error}`);
    close();
  });
})();
