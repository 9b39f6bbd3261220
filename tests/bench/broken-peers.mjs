// Every benchmark program with a side-by-side peer fails when that peer cannot
// run: each program is run with --peer-only while its peer is broken (a
// `sympy`, or Python's `statistics` and `fractions`, that raises ImportError
// from PYTHONPATH; a PATH without node), and must exit non-zero with one line
// on standard error naming the peer and why, leaving its temporary folder
// empty. Every program whose source starts a peer script must be in the table.
//
//   node broken-peers.mjs <source folder> <folder of the built benchmarks>
//                                                   exit 1 on any fault
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const root = path.resolve(process.argv[2] ?? ".");
const built = path.resolve(process.argv[3] ?? path.join(root, "build/dev/bench"));
const work = mkdtempSync(path.join(tmpdir(), "lumaro-broken-peers-"));
const faults = [];

// A module that cannot be imported, standing before the real one.
const fake = (folder, file, name) => {
  mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
  writeFileSync(path.join(folder, file), `raise ImportError("${name} broken for the test")\n`);
};
const noSympy = path.join(work, "no-sympy");
fake(noSympy, "sympy/__init__.py", "sympy");
const noStatistics = path.join(work, "no-statistics");
fake(noStatistics, "statistics.py", "statistics");
fake(noStatistics, "fractions.py", "fractions");
const noNode = path.join(work, "empty-path");
mkdirSync(noNode);

const sympy = { peer: "SymPy", env: { PYTHONPATH: noSympy }, why: /ImportError: sympy broken for the test/ };
const python = { peer: "Python", env: { PYTHONPATH: noStatistics }, why: /ImportError: (statistics|fractions) broken for the test/ };
const node = { peer: "mathsteps", env: { PATH: noNode }, why: /node: not found/ };

// The program, how its peer is broken, and what else it is given to keep the
// run short.
const cases = [
  ["algebra_bench", sympy],
  ["check_conclusion_bench", sympy],
  ["connected_bench", sympy, ["--rounds=1"]],
  ["counting_bench", sympy],
  ["data_import_bench", python, ["--rounds=1"]],
  ["data_stats_bench", python, ["--rounds=1"]],
  ["forms_bench", sympy],
  ["function_analysis_bench", sympy],
  ["function_exact_bench", sympy],
  ["function_parser_bench", sympy],
  ["geometry_bench", sympy],
  ["lines_bench", sympy],
  ["probability_bench", sympy, ["--rounds=1", "--models=1"]],
  ["probability_relations_bench", sympy],
  ["scalar_compute_bench", sympy],
  ["sequence_bench", sympy],
  ["small_steps_bench", node],
];

// Every program that starts a peer script is broken here.
const starts = /\b(run_sympy|SympySession|run_node)\b/;
const listed = new Set(cases.map(([name]) => name));
for (const file of readdirSync(path.join(root, "bench")).filter((f) => f.endsWith("_bench.cpp"))) {
  const name = file.replace(/\.cpp$/, "");
  if (starts.test(readFileSync(path.join(root, "bench", file), "utf8")) && !listed.has(name))
    faults.push(`${name} starts a peer script and is not broken by this test`);
}

for (const [name, broken, extra = []] of cases) {
  const program = path.join(built, name);
  if (!existsSync(program)) {
    faults.push(`${name}: not built in ${built}`);
    continue;
  }
  const temporary = path.join(work, `tmp-${name}`);
  mkdirSync(temporary);
  const run = spawnSync(program, ["--peer-only", ...extra], {
    env: { ...process.env, ...broken.env, TMPDIR: temporary },
    encoding: "utf8",
    // Generous: a sanitized build on a busy machine.
    timeout: 600_000,
    maxBuffer: 64 * 1024 * 1024,
  });
  const said = `${run.stderr ?? ""}`;
  if (run.error) faults.push(`${name}: ${run.error.message}`);
  else if (run.status === 0) faults.push(`${name}: exited 0 with ${broken.peer} broken`);
  else if (run.status === null) faults.push(`${name}: ended by ${run.signal}`);
  const line = said.split("\n").find((l) => l.startsWith(`${name}: ${broken.peer} could not measure: `));
  if (!line) faults.push(`${name}: no line "${name}: ${broken.peer} could not measure: ..." on standard error`);
  else if (!broken.why.test(line)) faults.push(`${name}: the line does not say why: ${line}`);
  if (/AddressSanitizer|runtime error:|LeakSanitizer/.test(said)) faults.push(`${name}: the sanitizers reported:\n${said}`);
  const left = readdirSync(temporary);
  if (left.length > 0) faults.push(`${name}: left ${left.join(", ")} in the temporary folder`);
}
rmSync(work, { recursive: true, force: true });

for (const fault of faults) console.error(`broken-peers: ${fault}`);
if (faults.length > 0) process.exit(1);
console.log(`broken-peers: all ${cases.length} programs fail, naming the peer and why, when it cannot run`);
