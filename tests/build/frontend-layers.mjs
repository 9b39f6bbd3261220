// The layers of the front end's folders under frontend/src, declared once
// below from the top down. A module may import modules of its own layer and of
// the layers below it; an import of a layer above is a fault. The corrector's
// shell stands above the screens it routes to, the screens above what they
// share (corrector/common), and the word tables, the frame and the shared
// pieces at the bottom. Every file under frontend/src must stand in a layer:
// a new folder is declared here before it is used.
//
// A layer is a folder or a single file, relative to frontend/src; a file
// belongs to the longest layer that names it or a folder holding it. Imports,
// re-exports, lazy `import()`s (string literals) and `import.meta.glob`
// patterns count; packages and files outside frontend/src do not.
//
//   node frontend-layers.mjs <checkout>           check; exit 1 on any fault
//   node frontend-layers.mjs <checkout> --graph   print each layer and the layers it imports
import { existsSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

// The parser comes with the front end's own packages (frontend/node_modules).
import { globsOf, specifiersOf } from "../../frontend/tools/import-circles.js";

export const LAYERS = [
  "main.jsx",
  // The interfaces: the desktop notebook, and the corrector from its root
  // component down.
  "notebook",
  "corrector/CorrectorApp.jsx",
  "corrector/shell",
  // The corrector's screens, each above those it shows inside itself.
  "corrector/account",
  "corrector/live",
  "corrector/themes",
  "corrector/lessons",
  "corrector/library",
  "corrector/screens",
  "corrector/practice",
  "corrector/intro",
  "corrector/scenes",
  "corrector/figures",
  "corrector/tools",
  "corrector/help",
  "corrector/questions",
  "corrector/board",
  // What several screens share: the command client, kept state, routes and
  // their history, notices, page photographs, voices, the theme table.
  "corrector/common",
  // The learner's pages read and marked, and the corrector's words with the
  // helpers they use (device, notation) at its root.
  "corrector/pages",
  "corrector/strings.js",
  "corrector/words",
  "corrector",
  // What both interfaces stand on.
  "errors.js",
  "use-color-mode.js",
  "content",
  // The choice of interface, over the frame's loading of a module on demand
  // (whose fallback speaks the notebook's words), over the frame itself.
  "frame/InterfaceChooser.jsx",
  "frame/loadable.jsx",
  "words",
  "frame",
  "components",
  "shared",
  "disk.js",
  "base.css",
];

// The one import that runs upwards: the choice of interface loads the chosen
// interface, which stands on the frame below it, on demand (lazily only: a
// plain import would put the interface into the entry module).
export const LAZY_UPWARDS = ["frame/InterfaceChooser.jsx"];

const SOURCE = /\.(js|jsx)$/;

function allFiles(folder, under = "") {
  const found = [];
  for (const entry of readdirSync(path.join(folder, under), { withFileTypes: true })) {
    const name = under ? `${under}/${entry.name}` : entry.name;
    if (entry.isDirectory()) found.push(...allFiles(folder, name));
    else found.push(name);
  }
  return found.sort();
}

// The faults of the tree under `folder` against `layers` (top first), and the
// layers each layer imports.
export function layerFaults(folder, layers = LAYERS, lazyUpwards = LAZY_UPWARDS) {
  const root = path.resolve(folder);
  const faults = [];
  const files = allFiles(root);
  const rank = new Map(layers.map((layer, index) => [layer, index]));
  for (const layer of layers) {
    if (!existsSync(path.join(root, layer))) faults.push(`${layer} is declared as a layer but is not there`);
  }
  const layerOf = (file) => {
    let best = null;
    for (const layer of layers) {
      if ((file === layer || file.startsWith(`${layer}/`)) && (!best || layer.length > best.length)) best = layer;
    }
    return best;
  };
  const uses = new Map(layers.map((layer) => [layer, new Set()]));
  for (const file of files) {
    const own = layerOf(file);
    if (!own) {
      faults.push(`${file} stands in no layer`);
      continue;
    }
    if (!SOURCE.test(file)) continue;
    const text = readFileSync(path.join(root, file), "utf8");
    const named = [...specifiersOf(file, text), ...globsOf(file, text).map((specifier) => ({ specifier, lazy: false }))];
    for (const { specifier, lazy } of named) {
      if (!specifier.startsWith(".")) continue;
      // A glob stands for the folder its pattern starts in; a query (?raw) is not part of the path.
      const plain = specifier.split("?")[0].replace(/\/[^/]*[*{[].*$/, "");
      const target = path.relative(root, path.resolve(root, path.dirname(file), plain)).split(path.sep).join("/");
      if (target.startsWith("../")) continue;
      const used = layerOf(target);
      if (!used) {
        faults.push(`${file} imports ${target}, which stands in no layer`);
        continue;
      }
      if (used === own) continue;
      uses.get(own).add(used);
      if (rank.get(used) > rank.get(own)) continue;
      if (lazy && lazyUpwards.includes(file)) continue;
      faults.push(`${file} imports ${target}: ${used} stands above ${own}`);
    }
  }
  return { faults, uses };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const source = path.join(process.argv[2] ?? ".", "frontend", "src");
  const { faults, uses } = layerFaults(source);
  if (process.argv.includes("--graph")) {
    LAYERS.forEach((layer, index) => {
      const below = [...uses.get(layer)].sort((a, b) => LAYERS.indexOf(a) - LAYERS.indexOf(b));
      console.log(`${String(index).padStart(2)}  ${layer}${below.length ? `  imports ${below.join(" ")}` : ""}`);
    });
  }
  for (const fault of faults) console.error(`frontend-layers: ${fault}`);
  process.exit(faults.length ? 1 : 0);
}
