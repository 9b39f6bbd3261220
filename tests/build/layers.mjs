// The layers of the engine and the application, as their build declares them.
//
// Every folder of core/ and app/ is a library declared in the folder's
// CMakeLists.txt by lumaro_<top>_library(<folder> USES <libraries>). A folder
// inside one may be a library of its own the same way, named by its path
// (app/foundation/counting declares foundation_counting); a folder without a
// CMakeLists.txt belongs to the library around it. A source may include
// headers of its own library and of the libraries it uses, directly or through
// them; anything else is an include that runs upwards (or sideways into a
// library that was never said to be needed), and fails here.
// The declarations themselves must form layers: no library uses itself
// through others.
//
//   node layers.mjs <source folder>           check; exit 1 on any fault
//   node layers.mjs <source folder> --graph   print each library's layer and uses
import { readdirSync, readFileSync, statSync, existsSync } from "node:fs";
import { join, relative } from "node:path";

const root = process.argv[2] ?? ".";
const printGraph = process.argv.includes("--graph");
const tops = ["core", "app"];
const faults = [];

// library name -> { top, folder (its path under the top), uses: [library names] }
const libraries = new Map();
// "<top>/<folder path>" -> library name
const folders = new Map();
function declare(top, path) {
  const build = join(root, top, path, "CMakeLists.txt");
  if (!existsSync(build)) return;
  const text = readFileSync(build, "utf8");
  const call = new RegExp(`lumaro_${top}_library\\(\\s*(\\w+)([^)]*)\\)`).exec(text);
  if (!call) return;
  const expected = path.split("/").join("_");
  if (call[1] !== expected) faults.push(`${top}/${path}/CMakeLists.txt declares ${call[1]}, not ${expected}`);
  const uses = call[2].replace(/\bUSES\b/, "").split(/\s+/).filter(Boolean);
  const name = `lumaro_${top}_${expected}`;
  libraries.set(name, { top, folder: path, uses });
  folders.set(`${top}/${path}`, name);
}
function* subfolders(dir, path = "") {
  for (const entry of readdirSync(dir)) {
    const full = join(dir, entry);
    if (!statSync(full).isDirectory()) continue;
    const inner = path ? `${path}/${entry}` : entry;
    yield inner;
    yield* subfolders(full, inner);
  }
}
for (const top of tops) {
  const topDir = join(root, top);
  if (!existsSync(topDir)) continue;
  for (const path of subfolders(topDir)) declare(top, path);
}

// The library a file of the tree belongs to: that of the deepest folder around
// it that is one (the folder under the top when none is).
function libraryOf(file) {
  const parts = file.split("/");
  for (let n = parts.length - 1; n >= 2; n--) {
    const name = folders.get(parts.slice(0, n).join("/"));
    if (name) return name;
  }
  return parts.length > 2 ? `lumaro_${parts[0]}_${parts[1]}` : `lumaro_${parts[0]}`;
}

// A top's umbrella (lumaro_core, lumaro_app) stands for every library of it.
const expand = (name) => {
  for (const top of tops) if (name === `lumaro_${top}`) return [...libraries.keys()].filter((l) => libraries.get(l).top === top);
  return [name];
};

const closures = new Map();
function closure(name, path = []) {
  if (closures.has(name)) return closures.get(name);
  if (path.includes(name)) {
    faults.push(`the libraries use each other in a circle: ${[...path.slice(path.indexOf(name)), name].join(" -> ")}`);
    return new Set();
  }
  const reached = new Set();
  for (const used of libraries.get(name)?.uses ?? []) {
    for (const library of expand(used)) {
      reached.add(library);
      for (const further of closure(library, [...path, name])) reached.add(further);
    }
  }
  closures.set(name, reached);
  return reached;
}
for (const name of libraries.keys()) closure(name);

// The sources of a library: its folder's, less those of the libraries inside it.
function* sources(dir) {
  for (const entry of readdirSync(dir)) {
    const path = join(dir, entry);
    if (statSync(path).isDirectory()) {
      if (!folders.has(relative(root, path).split(/[\\/]/).join("/"))) yield* sources(path);
    } else if (/\.(cpp|hpp|h)$/.test(entry)) yield path;
  }
}

for (const top of tops) {
  const topDir = join(root, top);
  if (!existsSync(topDir)) continue;
  for (const entry of readdirSync(topDir)) {
    const path = join(topDir, entry);
    if (!statSync(path).isDirectory()) {
      if (top === "core" && entry !== "CMakeLists.txt") faults.push(`core/${entry} lies loose at core's root`);
      continue;
    }
    if (!libraries.has(`lumaro_${top}_${entry}`)) faults.push(`${top}/${entry} is not a library of its own`);
  }
}

for (const [own, { top, folder }] of libraries) {
  const allowed = closures.get(own);
  for (const file of sources(join(root, top, folder))) {
    const text = readFileSync(file, "utf8");
    for (const match of text.matchAll(/^\s*#\s*include\s+"((core|app|desktop)\/[^"]+)"/gm)) {
      const header = match[1];
      const library = libraryOf(header);
      if (library === own || allowed.has(library)) continue;
      faults.push(`${relative(root, file)} includes ${header}, which ${top}/${folder} does not use`);
    }
  }
}

if (printGraph) {
  const depth = new Map();
  const level = (name) => {
    if (depth.has(name)) return depth.get(name);
    depth.set(name, 0);
    const uses = (libraries.get(name)?.uses ?? []).flatMap(expand);
    const d = uses.length ? 1 + Math.max(...uses.map(level)) : 0;
    depth.set(name, d);
    return d;
  };
  const rows = [...libraries.keys()].map((name) => [level(name), name]).sort((a, b) => a[0] - b[0] || a[1].localeCompare(b[1]));
  for (const [d, name] of rows) {
    const uses = libraries.get(name).uses.join(" ");
    console.log(`${String(d).padStart(2)}  ${name}${uses ? `  uses ${uses}` : ""}`);
  }
}

for (const fault of faults) console.error(`layers: ${fault}`);
process.exit(faults.length ? 1 : 0);
