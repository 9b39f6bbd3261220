// Compiles sources on their own, syntax only, with the flags of a unity build.
//
//   node tools/check-sources.mjs <unity build folder> [--jobs N] [DIR ...]
//
// With folders, checks the sources of those folders that the build does not
// compile at all (the fuzz programs' harnesses), with the flags of the
// engine's own batches and its precompiled header: CI runs it so that they
// compile wherever the engine does.
//
// Without folders, checks every source that the build batches. A unity build
// compiles each target's sources in batches, one file including several
// sources, so a source that uses a header without including it still compiles
// when an earlier source of its batch included that header. Every preset, a
// plain build and the fuzz library batch alike, so this shows only in a build
// configured with -DCMAKE_UNITY_BUILD=OFF; still, every source should include
// what it uses. This runs the command of each batch once per source of the
// batch, with -fsyntax-only in place of its output and the batch's own
// precompiled header. It costs about as much CPU as the build itself.
//
// Exits 1 and prints the compiler's messages when a source does not compile.
import { readFileSync, readdirSync } from "node:fs";
import { spawn } from "node:child_process";
import { availableParallelism } from "node:os";
import { join, resolve } from "node:path";

const args = process.argv.slice(2);
const folder = resolve(args[0] ?? "build/dev");
let jobs = Number(process.env.CMAKE_BUILD_PARALLEL_LEVEL) || availableParallelism();
const extras = [];
for (let i = 1; i < args.length; i++) {
  if (args[i] === "--jobs") jobs = Number(args[++i]);
  else extras.push(resolve(args[i]));
}

const database = JSON.parse(readFileSync(join(folder, "compile_commands.json"), "utf8"));

// Splits a compile command as the shell would, for the quoting CMake writes.
function words(command) {
  const out = [];
  let word = null;
  for (let i = 0; i < command.length; i++) {
    const c = command[i];
    if (c === " " && word === null) continue;
    if (c === " ") {
      out.push(word);
      word = null;
      continue;
    }
    word ??= "";
    if (c === "\\" && i + 1 < command.length) word += command[++i];
    else if (c === '"') {
      for (i++; i < command.length && command[i] !== '"'; i++) {
        if (command[i] === "\\" && i + 1 < command.length) i++;
        word += command[i];
      }
    } else word += c;
  }
  if (word !== null) out.push(word);
  return out;
}

// The command's words without its output and input: -o X, -c X and the file.
function flags(entry) {
  const all = entry.arguments ?? words(entry.command);
  const out = [];
  for (let i = 1; i < all.length; i++) {
    if (all[i] === "-o" || all[i] === "-c") {
      i++;
      continue;
    }
    if (all[i] === entry.file) continue;
    out.push(all[i]);
  }
  return { compiler: all[0], flags: out };
}

const checks = [];
let engineFlags = null;
for (const entry of database) {
  if (!/\/Unity\/unity_\w+_cxx\.cxx$/.test(entry.file)) continue;
  const base = flags(entry);
  if (!engineFlags && entry.file.includes("/core/") && entry.file.includes("lumaro_core_"))
    engineFlags = base;
  if (extras.length) continue;
  const text = readFileSync(entry.file, "utf8");
  for (const match of text.matchAll(/^#include "([^"]+)"$/gm))
    checks.push({ source: match[1], directory: entry.directory, ...base });
}
for (const dir of extras) {
  if (!engineFlags) {
    console.error("check-sources: no engine batch to take the flags of the extra sources from");
    process.exit(2);
  }
  for (const name of readdirSync(dir).filter((n) => n.endsWith(".cpp")).sort())
    checks.push({ source: join(dir, name), directory: folder, ...engineFlags });
}
if (checks.length === 0) {
  console.error(`check-sources: ${folder} has no unity batches (configure it with CMAKE_UNITY_BUILD=ON)`);
  process.exit(2);
}

function run(check) {
  return new Promise((done) => {
    const child = spawn(check.compiler, [...check.flags, "-fsyntax-only", check.source], {
      cwd: check.directory,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let output = "";
    child.stdout.on("data", (d) => (output += d));
    child.stderr.on("data", (d) => (output += d));
    child.on("close", (status) => done({ source: check.source, status, output }));
  });
}

const failures = [];
let next = 0;
async function worker() {
  while (next < checks.length) {
    const result = await run(checks[next++]);
    if (result.status !== 0) failures.push(result);
  }
}
await Promise.all(Array.from({ length: Math.max(1, jobs) }, worker));

for (const f of failures.sort((a, b) => a.source.localeCompare(b.source)))
  console.error(`check-sources: ${f.source} does not compile on its own:\n${f.output}`);
console.log(`check-sources: ${checks.length - failures.length} of ${checks.length} sources compile on their own`);
process.exit(failures.length ? 1 : 0);
