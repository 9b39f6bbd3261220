// Run in the page of the real window by tests/desktop_smoke/window.mjs, after
// the line that sets `window.__lumaroWindowCase`: the case's steps, done as a
// learner does them with the mouse and the keyboard, each waiting for what it
// needs (no fixed pause). Every line it writes to the console starts with
// "desktop-window "; the last is "done" or "failed: <why>", after which the
// program is closed. A press that reloads the page (signing in does) is not
// made again: the script goes on with the next step; any other step
// interrupted by a reload is done again.
//
// A step is one of
//   {see: TEXT}                   the page shows TEXT (in its visible text)
//   {press: LABEL}                a button whose text or label is LABEL, enabled, is clicked
//   {pressEither: [A, B], until}  whichever of the two buttons comes first is
//                                 clicked, or neither when the field labelled
//                                 UNTIL (or found by the selector `untilAt`)
//                                 shows first
//   {fill: LABEL, value: TEXT}    the field labelled LABEL is typed into
//   {fillAt: SELECTOR, value}     the field SELECTOR finds is typed into
//   {gone: TEXT}                  the page no longer shows TEXT
//   {tell: WORD}                  says "tell WORD", for the program to act on
//                                 (make room on the disk, say); the next steps
//                                 wait for what its act brings
//   {report: "notebooks"}         says how many notebooks the page's store lists
//   {report: "toast"}             says the toast's words and whether the whole
//                                 toast lies on the screen
(() => {
  if (window.top !== window || window.__lumaroWindowRun) return;
  window.__lumaroWindowRun = true;
  const steps = window.__lumaroWindowCase?.steps ?? [];
  const limit = window.__lumaroWindowCase?.limit ?? 180000;
  const say = (line) => console.log(`desktop-window ${line}`);
  const frame = () => new Promise((resolve) => setTimeout(resolve, 50));
  const until = async (test, what) => {
    const end = performance.now() + limit;
    for (;;) {
      const found = test();
      if (found) return found;
      if (performance.now() > end) {
        const shown = (document.body?.innerText ?? "").replace(/\s+/g, " ").slice(0, 600);
        throw new Error(`no ${what} within ${limit / 1000} s; the page shows: ${shown}`);
      }
      await frame();
    }
  };
  const visible = (node) => node.getClientRects().length > 0;
  const shows = (text) => (document.body?.innerText ?? "").replace(/\s+/g, " ").includes(text);
  const button = (label) =>
    [...document.querySelectorAll("button, [role='button']")].find(
      (node) =>
        visible(node) &&
        !node.disabled &&
        node.getAttribute("aria-disabled") !== "true" &&
        (node.textContent.replace(/\s+/g, " ").trim() === label || node.getAttribute("aria-label") === label),
    );
  const field = (label) => {
    for (const node of document.querySelectorAll("input, textarea")) {
      if (!visible(node)) continue;
      const named = node.getAttribute("aria-label") ?? (node.labels?.[0]?.textContent ?? "");
      if (named.replace(/\s+/g, " ").trim() === label) return node;
    }
    return null;
  };
  // React reads what the field's own value setter was given.
  const type = (node, value) => {
    const prototype = node instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, "value").set.call(node, value);
    node.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const invoke = (command, args = {}) => window.__LUMARO_SHELL__.invoke(command, { args });

  // Whatever the page says in its notices and alerts, once each, as it comes.
  const told = new Set();
  let finished = false;
  const listen = () => {
    if (finished) return;
    for (const node of document.querySelectorAll('[role="status"], [role="alert"]')) {
      const text = node.innerText.replace(/\s+/g, " ").trim();
      if (text && !told.has(text)) {
        told.add(text);
        say(`shown ${text}`);
      }
    }
  };
  new MutationObserver(listen).observe(document.documentElement, { subtree: true, childList: true, characterData: true });

  async function run(step) {
    if (step.see) {
      await until(() => shows(step.see), `“${step.see}”`);
      say(`saw ${step.see}`);
    } else if (step.press) {
      (await until(() => button(step.press), `button “${step.press}”`)).click();
      say(`pressed ${step.press}`);
    } else if (step.pressEither) {
      const chosen = await until(() => {
        if (step.until && field(step.until)) return { none: true };
        if (step.untilAt && document.querySelector(step.untilAt)) return { none: true };
        for (const label of step.pressEither) if (button(label)) return { label, node: button(label) };
        return null;
      }, `any of ${step.pressEither.join(", ")}`);
      if (chosen.node) {
        chosen.node.click();
        say(`pressed ${chosen.label}`);
      }
    } else if (step.fill) {
      type(await until(() => field(step.fill), `field “${step.fill}”`), step.value);
      say(`filled ${step.fill}`);
    } else if (step.fillAt) {
      type(await until(() => document.querySelector(step.fillAt), `field ${step.fillAt}`), step.value);
      say(`filled ${step.fillAt}`);
    } else if (step.gone) {
      await until(() => !shows(step.gone), `end of “${step.gone}”`);
      say(`gone ${step.gone}`);
    } else if (step.tell) {
      say(`tell ${step.tell}`);
    } else if (step.report === "notebooks") {
      const listed = await invoke("list_notebooks");
      say(`notebooks ${Array.isArray(listed) ? listed.length : "unknown"}`);
    } else if (step.report === "toast") {
      const toast = await until(() => document.querySelector(".nb-toast"), "toast");
      const box = toast.getBoundingClientRect();
      // The window's place on the screen, and the toast's inside it: the whole
      // toast must lie on the screen, where the learner sees it.
      const top = window.screenY + (window.outerHeight - window.innerHeight) + box.top;
      const bottom = top + box.height;
      const left = window.screenX + box.left;
      const right = left + box.width;
      const onScreen = top >= 0 && left >= 0 && bottom <= window.screen.height && right <= window.screen.width;
      say(`toast ${toast.innerText.replace(/\s+/g, " ").trim()}`);
      say(`toast ${onScreen ? "on the screen" : `off the screen (${Math.round(left)}–${Math.round(right)} × ${Math.round(top)}–${Math.round(bottom)} on ${window.screen.width} × ${window.screen.height})`}`);
    } else {
      throw new Error(`a step the script does not know: ${JSON.stringify(step)}`);
    }
  }

  // Signing in reloads the page, and this script starts again with it: it
  // goes on from the step after the last one begun.
  const key = "lumaro-window-step";
  async function main() {
    for (let at = Number(sessionStorage.getItem(key) ?? 0); at < steps.length; at += 1) {
      // A press may reload the page: it counts as done once it is made.
      if (steps[at].press || steps[at].pressEither) sessionStorage.setItem(key, String(at + 1));
      await run(steps[at]);
      sessionStorage.setItem(key, String(at + 1));
    }
    listen();
  }
  const close = () => window.__LUMARO_SHELL__?.invoke("finish_close", {}).catch(() => {});
  main().then(
    () => {
      finished = true;
      say("done");
      close();
    },
    (error) => {
      finished = true;
      say(`failed: ${error?.message || error}`);
      close();
    },
  );
})();
