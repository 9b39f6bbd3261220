// The benchmark programs leave nothing in the temporary folder: a fixture a
// program makes once for all its cases (a service over a data folder of its
// own) is kept with bench::keep (bench/support/kept.hpp), never held by a bare
// `new`, which outlives the program and leaves its store behind at every run;
// and a program that keeps fixtures releases them once its benchmarks have
// run (bench::release_kept), before its static objects go.
//
//   node bench-fixtures.mjs <source folder>   check; exit 1 on any fault
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";

const root = process.argv[2] ?? ".";
const faults = [];

function sources(folder) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== "node_modules") found.push(...sources(path));
    } else if (/\.(cpp|hpp)$/.test(entry.name)) found.push(path);
  }
  return found;
}

// The code of a C++ source without its comments and string literals.
function code(text) {
  return text
    .replace(/\/\*[\s\S]*?\*\//g, " ")
    .replace(/R"([^(]*)\([\s\S]*?\)\1"/g, '""')
    .replace(/"(?:[^"\\\n]|\\.)*"/g, '""')
    .replace(/'(?:[^'\\\n]|\\.)*'/g, "''")
    .replace(/\/\/[^\n]*/g, " ");
}

for (const path of sources(join(root, "bench"))) {
  const name = relative(root, path);
  const text = code(readFileSync(path, "utf8"));
  const lines = text.split("\n");
  lines.forEach((line, at) => {
    if (/(^|[^\w.])new\s+[\w:<>]+\s*[({;[]/.test(line))
      faults.push(`${name}:${at + 1}: an object made with a bare new outlives the program; keep it with bench::keep`);
  });
  if (name.endsWith(".cpp") && /\bbench::keep\s*\(/.test(text)) {
    if (/\bBENCHMARK_MAIN\s*\(/.test(text) || !/\brelease_kept\s*\(\s*\)/.test(text))
      faults.push(`${name}: keeps fixtures but its main does not call bench::release_kept() after the benchmarks`);
  }
}

for (const fault of faults) console.error(fault);
if (faults.length > 0) process.exit(1);
console.log("bench-fixtures: every benchmark's kept fixtures are released");
