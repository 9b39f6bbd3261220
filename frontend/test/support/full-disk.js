// A real full disk for the end-to-end tests: a small file system mounted in a
// mount namespace of its own (where this process may not mount, `mountDisk`
// answers null and the test is skipped), filled up and given room again by
// commands run inside that namespace, and the test bridge started there.
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";

import { BRIDGE, invoke, startBridgeProgram } from "./bridge-process.js";

// Why the last mountDisk() answered null, for the skip to say.
let noDisk = "";
// Why the full-disk tests are skipped here: a text naming what they need.
export const whyNoDisk = () =>
  `needs root (or a user allowed to make mount namespaces): unshare -m could not mount a small file system here (${noDisk || "not tried"})`;

// Mounts a small file system at `where` in a new mount namespace, held by a
// process that sleeps there; answers that process, or null where mounting is
// not allowed (its reason kept for whyNoDisk).
async function mountAt(where) {
  const script = `mount --make-rprivate / && mount -t tmpfs -o size=32m,mode=0700 tmpfs '${where}' && echo mounted && exec sleep 100000`;
  const child = spawn("unshare", ["-m", "sh", "-c", script], { stdio: ["ignore", "pipe", "pipe"] });
  let said = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (text) => (said += text));
  const lines = createInterface({ input: child.stdout });
  const mounted = await new Promise((resolve) => {
    child.once("error", (error) => resolve(error.message));
    child.once("exit", (code) => resolve(`exited ${code}`));
    lines.once("line", (line) => resolve(line === "mounted" || `said ${line}`));
  });
  if (mounted === true) return child;
  // The exit may come before the last of its standard error.
  await new Promise((resolve) => (child.stderr.readableEnded ? resolve() : child.stderr.once("end", resolve)));
  noDisk = said.trim().split("\n").pop() || mounted;
  return null;
}

// A new small disk in a folder of its own; answers null where it cannot be
// mounted, else {data (the folder for the bridge's --data), fill(), makeRoom(),
// through (the command that runs a program inside the namespace),
// bridge(args, options) (a bridge started inside the namespace, with
// startBridge's options such as env, and `program` for another bridge than
// the test build's; stopped by remove),
// remove()}.
export async function mountDisk() {
  const place = await mkdtemp(path.join(tmpdir(), "lumaro-full-disk-"));
  const disk = path.join(place, "disk");
  await mkdir(disk);
  const holder = await mountAt(disk);
  if (!holder) {
    await rm(place, { recursive: true, force: true });
    console.warn(`full disk: skipped: ${whyNoDisk()}`);
    return null;
  }
  // Runs a shell line inside the disk's namespace; answers its exit code.
  const inside = (line) =>
    new Promise((resolve) => {
      const child = spawn("nsenter", ["-t", String(holder.pid), "-m", "--", "sh", "-c", line], { stdio: "ignore" });
      child.once("exit", (code) => resolve(code));
    });
  const bridges = [];
  return {
    data: path.join(disk, "data"),
    // Takes every free block of the disk.
    fill: () => inside(`cat /dev/zero > '${disk}/filler' 2>/dev/null; true`),
    makeRoom: () => inside(`rm -f '${disk}/filler'`),
    // The command and arguments that run a program inside the namespace.
    through: ["nsenter", "-t", String(holder.pid), "-m", "--"],
    bridge: async (args, { program = BRIDGE, ...options } = {}) => {
      const bridge = await startBridgeProgram(program, args, { ...options, through: ["nsenter", "-t", String(holder.pid), "-m", "--"] });
      bridges.push(bridge);
      return bridge;
    },
    remove: async () => {
      for (const bridge of bridges) await bridge.stop();
      holder.kill("SIGKILL");
      await rm(place, { recursive: true, force: true });
    },
  };
}

// Kills the bridge at once, as a crash would, and waits for it to end.
export async function kill(bridge) {
  bridge.child.kill("SIGKILL");
  await new Promise((resolve) => (bridge.child.exitCode !== null || bridge.child.signalCode !== null ? resolve() : bridge.child.once("exit", resolve)));
}

// Writes 40 notebooks of twelve lines each through `bridge`, their titles
// `title` and a number, so that the store's log holds more than the
// database's free pages take: copying it in at the next start needs room a
// full disk no longer has.
export async function fillTheLog(bridge, title) {
  for (let n = 0; n < 40; n += 1) {
    const more = await invoke(bridge.address, "create_notebook", { commandId: crypto.randomUUID(), title: `${title} ${n}`, notation: "pt" });
    const at = (await invoke(bridge.address, "open_notebook", { notebookId: more.notebook.id })).notebook.revision;
    await invoke(bridge.address, "write_page", {
      commandId: crypto.randomUUID(),
      notebookId: more.notebook.id,
      expectedRevision: at,
      payload: { lines: Array.from({ length: 12 }, (_, k) => `${k + n}x + ${k} = ${2 * k + 1}`) },
    });
  }
}

// Every visible control of the page that the no-room words (the element
// `selector` names) overlap: its name and box, with the words' box (null
// where the words are not shown). Only what the learner can see there
// counts: a control scrolled out of its pane is not under the words. Given
// `{ scrolled: true }`, every pane that scrolls is first scrolled to its end
// (and back after), so that what waits below the fold is judged where the
// learner brings it.
export function bannerCovers(page, selector, { scrolled = false } = {}) {
  return page.evaluate(
    ([selector, scrolled]) => {
      const banner = document.querySelector(selector);
      if (!banner) return { banner: null, covered: [] };
      const panes = [];
      if (scrolled)
        for (const pane of [document.scrollingElement, ...document.querySelectorAll("*")]) {
          if (pane && pane.scrollHeight > pane.clientHeight + 1) {
            panes.push([pane, pane.scrollTop]);
            pane.scrollTop = pane.scrollHeight;
          }
        }
      const words = banner.getBoundingClientRect();
      const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      const controls = [...document.querySelectorAll("button, a[href], input, textarea, select, [role=separator], [tabindex='0']")];
      const hit = [];
      for (const control of controls) {
        if (banner.contains(control)) continue;
        const box = control.getBoundingClientRect();
        if (box.width === 0 || box.height === 0 || getComputedStyle(control).visibility === "hidden") continue;
        const clip = (node) => {
          let shown = box;
          for (let up = node.parentElement; up; up = up.parentElement) {
            const style = getComputedStyle(up);
            if (style.overflow === "visible" && style.overflowX === "visible" && style.overflowY === "visible") continue;
            const outer = up.getBoundingClientRect();
            shown = {
              left: Math.max(shown.left, outer.left),
              right: Math.min(shown.right, outer.right),
              top: Math.max(shown.top, outer.top),
              bottom: Math.min(shown.bottom, outer.bottom),
            };
          }
          shown = { left: Math.max(shown.left, 0), right: Math.min(shown.right, innerWidth), top: Math.max(shown.top, 0), bottom: Math.min(shown.bottom, innerHeight) };
          return shown.right > shown.left && shown.bottom > shown.top ? shown : null;
        };
        const shown = clip(control);
        if (shown && overlaps(shown, words))
          hit.push(`${control.tagName.toLowerCase()} "${(control.getAttribute("aria-label") || control.textContent || control.id).trim().slice(0, 40)}" at ${Math.round(shown.top)}–${Math.round(shown.bottom)}`);
      }
      for (const [pane, top] of panes) pane.scrollTop = top;
      return { banner: { top: Math.round(words.top), bottom: Math.round(words.bottom) }, covered: hit };
    },
    [selector, scrolled],
  );
}
