// The production build of the page that the browser tests serve, made once
// for the whole run instead of once per test file: every one of them served
// the same build, and on a 2-core machine making it again for each file cost
// minutes. The files find the folder through inject("pageFolder") (see
// pageFolder() in bridge.js) and only read it; it goes when the run ends. In
// watch mode the page is built again before each rerun, so a changed source
// is what the rerun serves.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { build } from "vite";

const ROOT = path.resolve(import.meta.dirname, "../..");

// Vite takes the mode of what it builds from NODE_ENV when that is set, and
// Vitest sets it to "test": the page would be built with React's development
// code (every effect run twice on mount, so every first read sent twice, and
// its checks), not the page the program ships.
export async function buildProduction(options) {
  const mode = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({ root: ROOT, logLevel: "silent", ...options });
  } finally {
    if (mode === undefined) delete process.env.NODE_ENV;
    else process.env.NODE_ENV = mode;
  }
}

async function buildPage(outDir) {
  try {
    await buildProduction({ build: { outDir, emptyOutDir: true } });
  } catch (error) {
    throw new Error(`The page could not be built for the tests: ${error?.message ?? error}`, { cause: error });
  }
}

export default async function setup(project) {
  const outDir = await mkdtemp(path.join(tmpdir(), "lumaro-page-"));
  try {
    await buildPage(outDir);
  } catch (error) {
    await rm(outDir, { recursive: true, force: true });
    throw error;
  }
  project.provide("pageFolder", outDir);
  project.onTestsRerun(() => buildPage(outDir));
  return () => rm(outDir, { recursive: true, force: true });
}
