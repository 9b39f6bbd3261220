// Every benchmark program reads the same command line: its main goes through
// bench::run or bench::run_with (bench/support/main.hpp), which read Google
// Benchmark's options and --rounds=N, --models=N, --peer-only and
// --engine-only, so that `./lumaro.sh bench ARGS` can hand ARGS to every
// program. A program that
// starts Google Benchmark itself (BENCHMARK_MAIN, benchmark::Initialize)
// refuses the options it does not know and stops the run.
//
//   node bench-main.mjs <source folder>   check; exit 1 on any fault
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const root = process.argv[2] ?? ".";
const faults = [];

// The code of a C++ source without its comments and string literals.
const code = (text) =>
  text
    .replace(/\/\*[\s\S]*?\*\//g, " ")
    .replace(/R"([^(]*)\([\s\S]*?\)\1"/g, '""')
    .replace(/"(?:[^"\\\n]|\\.)*"/g, '""')
    .replace(/\/\/[^\n]*/g, " ");

const programs = readdirSync(join(root, "bench")).filter((name) => name.endsWith("_bench.cpp"));
for (const name of programs) {
  const text = code(readFileSync(join(root, "bench", name), "utf8"));
  if (/\bBENCHMARK_MAIN\s*\(/.test(text)) faults.push(`bench/${name}: BENCHMARK_MAIN refuses the options of bench::run`);
  if (/\bbenchmark::Initialize\s*\(/.test(text)) faults.push(`bench/${name}: starts Google Benchmark itself instead of through bench::run`);
  const main = /\bint\s+main\s*\([^)]*\)\s*\{([\s\S]*)$/.exec(text);
  if (!main) faults.push(`bench/${name}: no main`);
  else if (!/\bbench::run(_with)?\s*\(/.test(main[1])) faults.push(`bench/${name}: its main does not go through bench::run`);
}
if (programs.length === 0) faults.push("no benchmark programs found under bench/");

for (const fault of faults) console.error(fault);
if (faults.length > 0) process.exit(1);
console.log(`bench-main: all ${programs.length} benchmark programs read the same command line`);
