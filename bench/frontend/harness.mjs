// What the browser benchmarks share: their options, the built page served by
// the test bridge over the real service in a fresh data folder, Debian's
// Chromium, percentiles, and putting it all away again.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { createRequire } from "node:module";

export const ROOT = path.resolve(import.meta.dirname, "../..");
export const FRONTEND = path.join(ROOT, "frontend");
const require = createRequire(path.join(FRONTEND, "package.json"));
const { chromium } = require("playwright-core");
const { build } = await import(require.resolve("vite"));

export const option = (name, fallback) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : fallback;
};

// The bridge of the release build, else of the development build, unless
// --bridge names one; the script ends when there is none.
export function bridgePath(script) {
  const found =
    option("bridge", null) ||
    [path.join(ROOT, "build/release/tools/lumaro-test-bridge"), path.join(ROOT, "build/dev/tools/lumaro-test-bridge")].find((file) => existsSync(file));
  if (!found) {
    console.error(`${script}: build tools/lumaro-test-bridge first (./lumaro.sh bench, or cmake --build build/dev --target lumaro-test-bridge)`);
    process.exit(2);
  }
  return found;
}

// Builds the page from `pageSource`, starts the bridge over a fresh data
// folder with `bridgeArgs`, and launches the browser. `close` ends them all
// and removes both folders; when any step fails, what was started is ended
// and both folders removed before the failure is passed on.
export async function open({ name, bridge: bridgeFile, pageSource = FRONTEND, bridgeArgs = [] }) {
  const folders = [];
  let bridge = null;
  let browser = null;
  const close = async () => {
    try {
      if (browser) await browser.close();
      if (bridge && bridge.pid !== undefined && bridge.exitCode === null && bridge.signalCode === null) {
        const ended = new Promise((resolve) => bridge.once("exit", resolve));
        bridge.stdin.end();
        await ended;
      }
    } finally {
      for (const folder of folders) await rm(folder, { recursive: true, force: true });
    }
  };
  try {
    const outDir = await mkdtemp(path.join(tmpdir(), `lumaro-${name}-page-`));
    folders.push(outDir);
    const dataDir = await mkdtemp(path.join(tmpdir(), `lumaro-${name}-data-`));
    folders.push(dataDir);
    await build({ root: pageSource, logLevel: "silent", build: { outDir, emptyOutDir: true } });
    bridge = spawn(bridgeFile, ["--data", dataDir, "--page", outDir, ...bridgeArgs], { stdio: ["pipe", "pipe", "inherit"] });
    const address = await new Promise((resolve, reject) => {
      bridge.once("error", reject);
      bridge.once("exit", (code) => reject(new Error(`the bridge ended with ${code}`)));
      createInterface({ input: bridge.stdout }).once("line", (line) => resolve(line.replace(/^listening /, "")));
    });
    browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"],
      headless: true,
    });
    return { address, browser, close };
  } catch (error) {
    await close();
    throw error;
  }
}

export const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
export const ms = (values, p) => `${percentile(values, p).toFixed(1)} ms`;
