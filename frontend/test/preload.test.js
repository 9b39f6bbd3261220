// The built page: the groups the notebook interface shows first are fetched
// while the entry module runs (modulepreload links), and the desk's group
// carries neither the typesetting nor the workspace, which load after the
// notebook list.
import { mkdtemp, readFile, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

let outDir;
let page;
let assets;

beforeAll(async () => {
  outDir = await mkdtemp(path.join(tmpdir(), "lumaro-preload-"));
  await build({ root: path.resolve(import.meta.dirname, ".."), logLevel: "silent", build: { outDir, emptyOutDir: true } });
  page = await readFile(path.join(outDir, "index.html"), "utf8");
  assets = await readdir(path.join(outDir, "assets"));
});

afterAll(async () => {
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

const preloaded = () => [...page.matchAll(/<link rel="modulepreload" crossorigin href="\.\/assets\/([^"]+)">/g)].map((m) => m[1]);
const named = (stem) => assets.filter((file) => file.startsWith(`${stem}-`) && file.endsWith(".js"));

describe("the built page", () => {
  it("preloads the start-up gate and the desk with their imports, and nothing the desk does not show", () => {
    const links = preloaded();
    for (const stem of ["gate", "NotebookApp"]) {
      expect(named(stem)).toHaveLength(1);
      expect(links).toContain(named(stem)[0]);
    }
    for (const stem of ["Workspace", "Journal", "Dialogs", "MathText", "CorrectorApp"]) {
      for (const file of named(stem)) expect(links).not.toContain(file);
    }
    // The desk's stylesheet too, fetched with the same credentials mode.
    expect(page).toMatch(/<link rel="preload" as="style" crossorigin href="\.\/assets\/NotebookApp-[^"]+\.css">/);
  });

  it("keeps KaTeX out of every group the page preloads", async () => {
    for (const file of preloaded()) {
      const text = await readFile(path.join(outDir, "assets", file), "utf8");
      expect(text, file).not.toContain("KaTeX parse error");
    }
  });
});
