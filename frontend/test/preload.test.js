// The built page: the groups the notebook interface shows first are fetched
// while the entry module runs (modulepreload links), and the desk's group
// carries neither the typesetting nor the workspace, which load after the
// notebook list.
import { readFile, readdir } from "node:fs/promises";
import path from "node:path";

import { beforeAll, describe, expect, it, inject } from "vitest";

let outDir;
let page;
let assets;

// The page built once for the run (test/support/page-build.js).
beforeAll(async () => {
  outDir = inject("pageFolder");
  page = await readFile(path.join(outDir, "index.html"), "utf8");
  assets = await readdir(path.join(outDir, "assets"));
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
