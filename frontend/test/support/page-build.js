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

async function buildPage(outDir) {
  try {
    await build({ root: ROOT, logLevel: "silent", build: { outDir, emptyOutDir: true } });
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
