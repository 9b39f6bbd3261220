// Whether a configured build folder batches its sources as the development
// build does.
//
//   node batches.mjs <development folder> <other folder>
//
// Every unity batch of the other folder must hold the same sources, in the
// same order, as the development build's batch of the same target and number:
// then a source that compiles in the development build compiles there too,
// whatever header its batch happens to supply. The fuzz targets' library of
// the whole engine names its batches after the engine library they copy
// (unity_lumaro_core_<folder>_<n>_cxx.cxx). Both folders need only be
// configured. Exits 1 and names each batch that differs.
import { readdirSync, readFileSync, existsSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";

const [reference, other] = process.argv.slice(2).map((f) => resolve(f));
if (!reference || !other) {
  console.error("usage: node batches.mjs <development folder> <other folder>");
  process.exit(2);
}

// Every Unity folder under a build folder: path of the .dir folder -> files.
function unityFolders(root) {
  const found = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir)) {
      const path = join(dir, entry);
      if (!statSync(path).isDirectory()) continue;
      if (entry === "Unity") found.push(dir);
      else walk(path);
    }
  };
  walk(root);
  return found;
}

// The folder's source folder, so that two checkouts' batches compare alike.
const home = (folder) => /^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$/m.exec(readFileSync(join(folder, "CMakeCache.txt"), "utf8"))[1];
const homes = new Map([reference, other].map((f) => [f, home(f)]));
const sources = (folder, file) =>
  [...readFileSync(file, "utf8").matchAll(/^#include "([^"]+)"$/gm)].map((m) =>
    m[1].startsWith(folder + "/") ? `<build>/${relative(folder, m[1])}` : relative(homes.get(folder), m[1]));

const faults = [];
let compared = 0;
for (const dir of unityFolders(other)) {
  const rel = relative(other, dir);
  for (const name of readdirSync(join(dir, "Unity")).filter((n) => n.endsWith("_cxx.cxx"))) {
    let referenceFile;
    const fuzz = /^unity_(lumaro_core_(\w+?))_(\d+)_cxx\.cxx$/.exec(name);
    if (fuzz) referenceFile = join(reference, "core", fuzz[2], "CMakeFiles", `${fuzz[1]}.dir`, "Unity", `unity_${fuzz[3]}_cxx.cxx`);
    else referenceFile = join(reference, rel, "Unity", name);
    compared++;
    if (!existsSync(referenceFile)) {
      faults.push(`${rel}/Unity/${name} has no batch in the development build`);
      continue;
    }
    const mine = sources(other, join(dir, "Unity", name));
    const theirs = sources(reference, referenceFile);
    if (mine.join("\n") !== theirs.join("\n"))
      faults.push(`${rel}/Unity/${name} batches ${mine.length} sources (${mine.map((s) => s.split("/").pop()).join(", ")}) ` +
        `where the development build batches ${theirs.length} (${theirs.map((s) => s.split("/").pop()).join(", ")})`);
  }
}
if (compared === 0) faults.push(`${other} has no unity batches`);
for (const f of faults) console.error(`batches: ${f}`);
if (faults.length) process.exit(1);
console.log(`batches: ${compared} batches of ${other} match the development build's`);
