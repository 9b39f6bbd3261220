// The checker of the front end's layers (tests/build/frontend-layers.mjs, run
// over the real tree by the build_frontend_layers test) finds the upward
// imports, and the files outside every layer, that a small fixture holds.
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { layerFaults } from "../../tests/build/frontend-layers.mjs";

const LAYERS = ["chooser.jsx", "app", "app/shared", "base"];

describe("the front end's layers", () => {
  let folder;
  beforeAll(async () => {
    folder = await mkdtemp(path.join(tmpdir(), "lumaro-layers-"));
    const files = {
      // Downwards, into its own layer, and a package: all allowed.
      "app/Screen.jsx": 'import React from "react";\nimport { pick } from "./shared/pick.js";\nimport { Row } from "./Row.jsx";\nimport "../base/base.css";\n',
      "app/Row.jsx": "export const Row = () => null;\n",
      // Upwards by a plain import, a re-export, a style sheet and a glob;
      // text that only looks like an import does not count.
      "app/shared/pick.js": 'import { Row } from "../Row.jsx";\n// import "../Screen.jsx";\nexport const pick = () => Row;\n',
      "base/a.js": 'export { pick } from "../app/shared/pick.js";\nconst PAGES = import.meta.glob("../app/*.jsx", { eager: true });\n',
      "base/b.js": 'import "../app/shared/look.css";\nexport const text = "import \\"../app/Row.jsx\\"";\n',
      "base/base.css": "",
      "app/shared/look.css": "",
      // The declared chooser may load upwards lazily, not by a plain import;
      // another file may not load upwards even lazily.
      "base/lazy.js": 'export const screen = () => import("../app/Screen.jsx");\n',
      "chooser.jsx": 'import { Row } from "./app/Row.jsx";\n',
      "base/choose.js": 'import { Row } from "../app/Row.jsx";\nexport const lazy = () => import("../chooser.jsx");\n',
      // Outside every layer.
      "loose.js": "export const loose = 1;\n",
    };
    for (const [name, text] of Object.entries(files)) {
      await mkdir(path.dirname(path.join(folder, name)), { recursive: true });
      await writeFile(path.join(folder, name), text);
    }
  });
  afterAll(async () => {
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  it("names every upward import and every file outside the layers, and nothing else", () => {
    const { faults } = layerFaults(folder, LAYERS, ["base/choose.js"]);
    expect(faults.sort()).toEqual(
      [
        "app/shared/pick.js imports app/Row.jsx: app stands above app/shared",
        "base/a.js imports app/shared/pick.js: app/shared stands above base",
        "base/a.js imports app: app stands above base",
        "base/b.js imports app/shared/look.css: app/shared stands above base",
        "base/choose.js imports app/Row.jsx: app stands above base",
        "base/lazy.js imports app/Screen.jsx: app stands above base",
        "loose.js stands in no layer",
      ].sort(),
    );
  });

  it("names a declared layer that is not there", () => {
    expect(layerFaults(folder, [...LAYERS, "gone"], []).faults).toContain("gone is declared as a layer but is not there");
  });
});
