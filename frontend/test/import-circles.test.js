// The front end's modules import one another without a circle, and the
// checker that says so finds the circles a small fixture holds.
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { importCircles } from "../tools/import-circles.js";

describe("import circles", () => {
  it("there are none among the modules under src, lazy imports included", () => {
    expect(importCircles(path.resolve(import.meta.dirname, "../src"))).toEqual([]);
  });

  describe("the checker", () => {
    let folder;
    beforeAll(async () => {
      folder = await mkdtemp(path.join(tmpdir(), "lumaro-circles-"));
      const files = {
        // A circle through a JSX module and a re-export.
        "a.js": 'import { B } from "./screens/b.jsx";\nexport const a = () => B;\n',
        "screens/b.jsx": 'export { a } from "../a.js";\nexport const B = () => <p>b</p>;\n',
        // Text that only looks like an import: a comment, a string, a template.
        "c.js": '// import { a } from "./a.js";\nexport const c = "import \\"./c.js\\"";\nexport const t = `import("./c.js")`;\n',
        // A circle closed by a lazy import, and a lazy import of a computed name.
        "d.js": 'import { e } from "./e.js";\nexport const d = () => import("./e.js");\nexport const f = (name) => import(`./${name}.js`);\n',
        "e.js": 'export const e = () => import("./d.js");\n',
        // Packages and files outside the folder are not followed.
        "g.js": 'import React from "react";\nimport table from "../outside.json";\nimport "./g.css";\n',
      };
      for (const [name, text] of Object.entries(files)) {
        await mkdir(path.dirname(path.join(folder, name)), { recursive: true });
        await writeFile(path.join(folder, name), text);
      }
    });
    afterAll(async () => {
      if (folder) await rm(folder, { recursive: true, force: true });
    });

    it("names each circle from its first file back to it, and ignores look-alike text", () => {
      expect(importCircles(folder)).toEqual([
        ["a.js", "screens/b.jsx", "a.js"],
        ["d.js", "e.js", "d.js"],
      ]);
    });

    it("leaves lazy imports out when asked", () => {
      expect(importCircles(folder, { lazy: false })).toEqual([["a.js", "screens/b.jsx", "a.js"]]);
    });
  });
});
