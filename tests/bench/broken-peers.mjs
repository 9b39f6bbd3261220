// Every benchmark program with a side-by-side peer fails when that peer cannot
// run, answers wrong or makes nothing: each program is run with --peer-only
// while its peer is broken (a `sympy`, or Python's `statistics` and
// `fractions`, that raises ImportError from PYTHONPATH; a PATH without node),
// then while it answers wrong, every answer and every second one (a Python
// `sitecustomize` that bends every JSON answer a peer script writes, a node
// that does the same to mathsteps' answers, a PARI preloaded to answer
// isprime and the real-root count wrong), then while its answer keeps its
// values but not its form (every list cut to half, every number written as a
// text), and copy_bench with a `sqlite3` or `zip` that does nothing and
// without `sqlite3`. Each run must exit non-zero, not by a signal,
// with one line on standard error naming the peer and why, leaving its
// temporary folder empty. Every program whose source starts a peer script
// must be in the tables.
//
// Last, peers that refuse half the models (an "error" member added to every
// second reply of a SymPy script) and peers whose product is made only once
// or is not what it is timed for: a `zip`, `sqlite3`, `unzip` or `sqlite3`
// `.restore` that works on its first call only, a `zip` that writes empty
// entries of the right names or entries of zeros at the right lengths, an
// `unzip` or `.restore` that does nothing, an `unzip` that writes the
// documents, or every entry, as zeros, a `sqlite3` whose snapshot after its
// first holds the first one's bytes only at sixteen fixed places, and a
// plain copy (preloaded, as PARI is) that writes nothing, every time or
// after its first, or writes only sixteen fixed blocks. And SymPy bent where
// a program once took its verdict: differentiating and simplifying to 0,
// answering every equality true, and keeping every verdict while bending
// what it made (each solution set's members one more, every expansion and
// simplification doubled, every solution for y one more), which a program
// that took SymPy's verdict on two lines or a step would pass; and SymPy
// whose expansions, simplifications, derivatives and solutions are right only
// at a few points, which a program weighing them at points fixed beforehand
// would pass.
//
//   node broken-peers.mjs <source folder> <folder of the built benchmarks> [<bent PARI library>]
//                         [<bent copy library>]      exit 1 on any fault
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import path from "node:path";

const root = path.resolve(process.argv[2] ?? ".");
const built = path.resolve(process.argv[3] ?? path.join(root, "build/dev/bench"));
const bentPari = process.argv[4] ? path.resolve(process.argv[4]) : null;
const bentCopy = process.argv[5] ? path.resolve(process.argv[5]) : null;
const work = mkdtempSync(path.join(tmpdir(), "lumaro-broken-peers-"));
const faults = [];

// The Debian packages of the peers this test starts. A peer must run as it
// ships before it can be bent, so the test command installs every one of
// them; a fresh machine has none.
const peerPackages = ["python3", "python3-sympy", "python3-gmpy2", "libpari-dev", "sqlite3", "zip", "unzip"];
const installed = spawnSync("bash", ["-c", 'source ./lumaro.sh && packages_for test'], { cwd: root, encoding: "utf8" });
const testPackages = new Set(installed.stdout.split(/\s+/).filter(Boolean));
if (installed.status !== 0 || testPackages.size === 0) faults.push(`could not read what ./lumaro.sh test installs: ${installed.stderr}`);
else
  for (const name of peerPackages.filter((p) => !testPackages.has(p)))
    faults.push(`./lumaro.sh test does not install ${name}, whose peer this test starts`);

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

// Peers that answer wrong. Every JSON answer a Python peer script writes
// passes through json.dump or json.dumps: the sitecustomize bends each value
// in it (true for false, a number plus one, a text with "1" after it), every
// one, or half of them as LUMARO_BENT_PEER=half says: the n-th value (n
// counted from 0 over the peer's whole run) when n has an odd number of ones
// in binary (the Thue-Morse sequence, which no fixed stride of a reply's
// layout keeps on one side). The node placed first on PATH preloads the same
// for JSON.stringify.
const bentPython = path.join(work, "bent-python");
mkdirSync(bentPython);
writeFileSync(
  path.join(bentPython, "sitecustomize.py"),
  `import json, os
_half = os.environ.get("LUMARO_BENT_PEER") == "half"
_seen = [0]
def _bend(value):
    if isinstance(value, dict):
        return {key: _bend(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [_bend(item) for item in value]
    if value is None:
        return None
    _seen[0] += 1
    if _half and bin(_seen[0] - 1).count("1") % 2 == 0:
        return value
    if isinstance(value, bool):
        return not value
    if isinstance(value, (int, float)):
        return value + 1
    if isinstance(value, str):
        return value + "1"
    return value
_dump, _dumps = json.dump, json.dumps
json.dump = lambda value, *rest, **named: _dump(_bend(value), *rest, **named)
json.dumps = lambda value, *rest, **named: _dumps(_bend(value), *rest, **named)
`,
);
const bentNode = path.join(work, "bent-node");
mkdirSync(bentNode);
const realNode = process.execPath;
writeFileSync(
  path.join(bentNode, "bend.cjs"),
  `"use strict";
const half = process.env.LUMARO_BENT_PEER === "half";
let seen = 0;
function bend(value) {
  if (Array.isArray(value)) return value.map(bend);
  if (value !== null && typeof value === "object") return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, bend(v)]));
  if (value === null || value === undefined) return value;
  if (half && (seen++).toString(2).split("1").length % 2 === 1) return value;
  if (typeof value === "boolean") return !value;
  if (typeof value === "number") return value + 1;
  if (typeof value === "string") return value + "1";
  return value;
}
const stringify = JSON.stringify;
JSON.stringify = (value, ...rest) => stringify(bend(value), ...rest);
`,
);
writeFileSync(path.join(bentNode, "node"), `#!/bin/sh\nexec ${realNode} --require ${path.join(bentNode, "bend.cjs")} "$@"\n`);
chmodSync(path.join(bentNode, "node"), 0o755);
const pathWith = (folder) => `${folder}:${process.env.PATH}`;

// Peers that make nothing, and one that is missing.
const noopFolder = (name) => {
  const folder = path.join(work, `noop-${name}`);
  mkdirSync(folder);
  writeFileSync(path.join(folder, name), "#!/bin/sh\nexit 0\n");
  chmodSync(path.join(folder, name), 0o755);
  return folder;
};
const noopSqlite = noopFolder("sqlite3");
const noopZip = noopFolder("zip");
const onlyZip = path.join(work, "only-zip");
mkdirSync(onlyZip);
const zipAt = spawnSync("sh", ["-c", "command -v zip"], { encoding: "utf8" }).stdout.trim();
if (zipAt) symlinkSync(zipAt, path.join(onlyZip, "zip"));

// Peers whose answers keep their values but not their form: every list cut
// to its first half (the JSON still whole, the script still exiting 0), every
// list with its last member once more, or every number written as its
// decimal text, as LUMARO_RESHAPED_PEER says.
// A program reads a peer's answer as untrusted input: each run must name
// where the answer left its form, and none may crash.
const reshapedPython = path.join(work, "reshaped-python");
mkdirSync(reshapedPython);
writeFileSync(
  path.join(reshapedPython, "sitecustomize.py"),
  `import json, os
_mode = os.environ.get("LUMARO_RESHAPED_PEER")
def _reshape(value):
    if isinstance(value, dict):
        return {key: _reshape(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        kept = [_reshape(item) for item in value]
        if _mode == "short":
            return kept[: len(kept) // 2]
        return kept + kept[-1:] if _mode == "long" else kept
    if _mode == "strings" and isinstance(value, (int, float)) and not isinstance(value, bool):
        return str(value)
    return value
_dump, _dumps = json.dump, json.dumps
json.dump = lambda value, *rest, **named: _dump(_reshape(value), *rest, **named)
json.dumps = lambda value, *rest, **named: _dumps(_reshape(value), *rest, **named)
`,
);
const reshapedNode = path.join(work, "reshaped-node");
mkdirSync(reshapedNode);
writeFileSync(
  path.join(reshapedNode, "reshape.cjs"),
  `"use strict";
const mode = process.env.LUMARO_RESHAPED_PEER;
function reshape(value) {
  if (Array.isArray(value)) {
    const kept = value.map(reshape);
    if (mode === "short") return kept.slice(0, Math.floor(kept.length / 2));
    return mode === "long" ? kept.concat(kept.slice(-1)) : kept;
  }
  if (value !== null && typeof value === "object") return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, reshape(v)]));
  if (mode === "strings" && typeof value === "number") return String(value);
  return value;
}
const stringify = JSON.stringify;
JSON.stringify = (value, ...rest) => stringify(reshape(value), ...rest);
`,
);
writeFileSync(path.join(reshapedNode, "node"), `#!/bin/sh\nexec ${realNode} --require ${path.join(reshapedNode, "reshape.cjs")} "$@"\n`);
chmodSync(path.join(reshapedNode, "node"), 0o755);
const outOfForm = /answered out of form at /;
const reshaped = (broken, mode) =>
  broken === node
    ? { peer: "mathsteps", env: { PATH: pathWith(reshapedNode), LUMARO_RESHAPED_PEER: mode }, why: outOfForm }
    : { peer: broken.peer, env: { PYTHONPATH: reshapedPython, LUMARO_RESHAPED_PEER: mode }, why: outOfForm };

// A peer whose answers differ is named with how many differ.
const differ = /answers? differs? from the engine's/;
const wrongPython = (peer, mode) => ({ peer, env: { PYTHONPATH: bentPython, LUMARO_BENT_PEER: mode }, why: differ });
// mathsteps matches its lines with the learner's through JSON.stringify,
// which the bent node bends too: a step it explains then comes back
// unexplained, a null where it answers, which fails the run as a refusal.
const bentSteps = /answers? differs? from the engine's|refused \d+ cases? it is not known to refuse/;
const wrongNode = (mode) => ({ peer: "mathsteps", env: { PATH: pathWith(bentNode), LUMARO_BENT_PEER: mode }, why: bentSteps });
const preload = (mode) => ({
  LD_PRELOAD: bentPari,
  LUMARO_BENT_PEER: mode,
  // The sanitizers' runtime is not the first library of a preloaded run.
  ASAN_OPTIONS: [process.env.ASAN_OPTIONS, "verify_asan_link_order=0"].filter(Boolean).join(":"),
});
const wrongPari = (peer, mode) => ({ peer, env: preload(mode), why: differ, pari: true });

// The programs whose peer answers slowly go over their first N models or
// cases alone (--models=N), in every run here: a run has only to see the peer
// fail and why, which the first cases show as the whole set does. Each N
// keeps every kind of case the program has (its generated cases take their
// kinds in turn, a slip every other block) and enough bent values for the
// "half" bends; probability_relations_bench's first 14 models hold three
// that SymPy is known to refuse (kRefused), so that refusing half meets both
// known refusals and others; function_analysis_bench's first 8 functions
// (affine, quadratic, square root, exponential) leave out the trigonometric
// ones, on which SymPy is slowest (its solveset takes seconds on
// cos(x-pi/3)). small_steps_bench runs whole: its steps come in blocks of 50
// of one kind, and its first 150 hold none of the factorisations some of its
// bends act on.
const firstCases = {
  algebra_bench: 24,
  check_conclusion_bench: 24,
  forms_bench: 24,
  function_analysis_bench: 8,
  lines_bench: 24,
  probability_relations_bench: 14,
};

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
// The same programs with a peer that answers wrong, all and half, and the
// programs whose peer is PARI's library.
// connected_bench compares one answer a round: three rounds, so that half
// of them are bent.
const wrongExtra = { connected_bench: ["--rounds=3"] };
// mathsteps bent in every answer both refuses (a step it explains comes back
// unexplained) and answers wrong: the line gives both counts.
const refusedAndDiffering = /refused \d+ cases? it is not known to refuse .*; \d+ of its \d+ answers differ from the engine's/;
for (const [name, broken, extra] of [...cases]) {
  for (const mode of ["all", "half"]) {
    const wrong = broken === node ? { ...wrongNode(mode), ...(mode === "all" ? { why: refusedAndDiffering } : {}) }
      : wrongPython(broken.peer, mode);
    cases.push([name, { ...wrong, label: `answering wrong (${mode})` }, wrongExtra[name] ?? extra]);
  }
}
for (const mode of ["all", "half"]) {
  cases.push(["integer_bench", { ...wrongPari("PARI", mode), label: `PARI answering wrong (${mode})` }, ["--rounds=1"]]);
  cases.push(["algebra_bench", { ...wrongPari("PARI (real roots)", mode), label: `PARI answering wrong (${mode})` }]);
}
// The copy's peers: a small store, so that the run is short.
const copy = (peer, env, why, label) => ["copy_bench", { peer, env: { LUMARO_COPY_BENCH_MB: "1", ...env }, why, label }, ["--rounds=1"]];
cases.push(copy("sqlite3", { PATH: pathWith(noopSqlite) }, /without the store's rows|was not made|no database/, "sqlite3 doing nothing"));
cases.push(copy("zip", { PATH: pathWith(noopZip) }, /made no archive|lists/, "zip doing nothing"));
cases.push(copy("sqlite3", { PATH: onlyZip }, /sqlite3: not found/, "sqlite3 missing"));

// The programs whose peer is a script, with its answers reshaped: lists cut
// short, and numbers as texts; a list one too long for those that read it
// the same way (check_conclusion_bench's two solution sets a pair and its
// values at the points among them).
const answersTooLong = new Set(["check_conclusion_bench", "function_exact_bench", "small_steps_bench"]);
for (const [name, broken, extra] of cases.filter(([, b]) => b === sympy || b === python || b === node)) {
  for (const mode of ["short", "long", "strings"]) {
    if (mode === "long" && !answersTooLong.has(name)) continue;
    cases.push([name, { ...reshaped(broken, mode), label: `answering out of form (${mode})` }, extra]);
  }
}

// Peers that refuse, and products made only once (see refusingAndOnce).
cases.push(...refusingAndOnce());

// Every program that starts a peer script is broken here.
const starts = /\b(run_sympy|SympySession|run_node)\b/;
const listed = new Set(cases.map(([name]) => name));
for (const file of readdirSync(path.join(root, "bench")).filter((f) => f.endsWith("_bench.cpp"))) {
  const name = file.replace(/\.cpp$/, "");
  if (starts.test(readFileSync(path.join(root, "bench", file), "utf8")) && !listed.has(name))
    faults.push(`${name} starts a peer script and is not broken by this test`);
}

// Peers that refuse, and peers whose product is made only once or is not
// what it is timed for.
function refusingAndOnce() {
  // A SymPy script's reply (a JSON object written by json.dump or
  // json.dumps) carries an "error" member, as a refusal does, on every second
  // reply: the n-th (from 0) when n has an odd number of ones in binary.
  const refusingPython = path.join(work, "refusing-python");
  mkdirSync(refusingPython);
  writeFileSync(
    path.join(refusingPython, "sitecustomize.py"),
    `import json
_replies = [0]
def _refuse(value):
    if isinstance(value, dict):
        _replies[0] += 1
        if bin(_replies[0] - 1).count("1") % 2 == 1:
            return dict(value, error="refused for the test")
    return value
_dump, _dumps = json.dump, json.dumps
json.dump = lambda value, *rest, **named: _dump(_refuse(value), *rest, **named)
json.dumps = lambda value, *rest, **named: _dumps(_refuse(value), *rest, **named)
`,
  );
  const refusing = {
    peer: "SymPy",
    env: { PYTHONPATH: refusingPython },
    why: /refused \d+ cases? it is not known to refuse/,
  };

  // A program placed first on PATH that runs the real one, after `bent` (a
  // shell text that may end the call first), in a folder of its own.
  const real = (name) => spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).stdout.trim();
  let made = 0;
  const wrapped = (name, bent) => {
    const folder = path.join(work, `bent-${made++}-${name}`);
    mkdirSync(folder);
    writeFileSync(path.join(folder, name), `#!/bin/sh\n${bent}\nexec ${real(name)} "$@"\n`);
    chmodSync(path.join(folder, name), 0o755);
    return pathWith(folder);
  };
  // After its first call, each call exits 0 and does nothing.
  const once = 'if [ -e "$0.called" ]; then exit 0; fi\n: > "$0.called"';
  const onRestore = (bent) => `case "$*" in *".restore "*)\n${bent}\n;; esac`;
  // `zip -0 -q ARCHIVE NAMES...` with every entry made by `entry` (a shell
  // line writing "$folder/$name" from "$name") in place of the real file:
  // an empty file, or zeros of the real file's length.
  const bentEntries = (entry) =>
    [
      'archive=$3; shift 3; folder="$0.entries"',
      'rm -rf "$folder" && mkdir "$folder" || exit 1',
      `for name in "$@"; do ${entry} || exit 1; done`,
      `(cd "$folder" && ${real("zip")} -0 -q "$archive" "$@"); status=$?`,
      'rm -rf "$folder"; exit $status',
    ].join("\n");
  const emptyEntries = bentEntries(': > "$folder/$name"');
  const zeroEntries = bentEntries('truncate -s "$(stat -c %s "$name")" "$folder/$name"');
  // `unzip -q COPY -d FOLDER` that unpacks, then turns the entries that
  // `$keep` (a shell pattern) does not match into zeros of their length.
  const zeroUnpacked = (keep) =>
    [
      'into=; before=; for word in "$@"; do [ "$before" = -d ] && into=$word; before=$word; done',
      `${real("unzip")} "$@" || exit $?`,
      'for file in "$into"/*; do',
      `  case "$file" in ${keep}) continue;; esac`,
      '  length=$(stat -c %s "$file"); truncate -s 0 "$file"; truncate -s "$length" "$file"',
      "done",
      "exit 0",
    ].join("\n");

  // Small stores, so that the runs are short: a photograph, and for the
  // opening's peer four notebooks with their histories.
  const copy = (peer, env, why, label, extra = ["--rounds=1"], withCases = false) => [
    "copy_bench",
    { peer, env: { LUMARO_COPY_BENCH_MB: "1", LUMARO_COPY_BENCH_NOTEBOOKS: "4", ...env }, why, label, withCases },
    extra,
  ];
  // The opening's peer is timed in a Google Benchmark case alone.
  const opening = ["--benchmark_filter=UnzipAndRestorePeer", "--rounds=1"];
  const plainCopy = (mode, why = /holds 0 of its \d+ bytes/, label = `plain copy writing nothing (${mode})`) => [
    "export_bench",
    {
      peer: "plain copy",
      env: {
        LD_PRELOAD: bentCopy,
        LUMARO_BENT_PEER: mode,
        // The sanitizers' runtime is not the first library of a preloaded run.
        ASAN_OPTIONS: [process.env.ASAN_OPTIONS, "verify_asan_link_order=0"].filter(Boolean).join(":"),
      },
      why,
      label,
      copy: true,
    },
    ["--rounds=1"],
  ];
  // After its first call, VACUUM INTO makes a sparse file of the first
  // snapshot's length, holding no database.
  const sqlite3 = real("sqlite3");
  const intoTarget = `target=$(printf '%s' "$*" | sed -n "s/.*VACUUM INTO '\\([^']*\\)'.*/\\1/p")`;
  const sparseSnapshot = [
    'case "$*" in *"VACUUM INTO"*)',
    intoTarget,
    'if [ -e "$0.size" ]; then truncate -s "$(cat "$0.size")" "$target"; exit 0; fi',
    `${sqlite3} "$@" || exit $?`,
    'stat -c %s "$target" > "$0.size"; exit 0',
    ";; esac",
  ].join("\n");
  // After its first call, VACUUM INTO makes a file of the first snapshot's
  // length holding its bytes only at sixteen blocks of 4 KiB spread evenly
  // over it, the first and the last included.
  const sampledSnapshot = [
    'case "$*" in *"VACUUM INTO"*)',
    intoTarget,
    'if [ -e "$0.first" ]; then',
    '  length=$(stat -c %s "$0.first"); truncate -s "$length" "$target"',
    '  last=$((length > 4096 ? length - 4096 : 0))',
    '  for i in $(seq 0 15); do',
    '    at=$((last * i / 15))',
    '    dd if="$0.first" of="$target" bs=4096 count=1 iflag=skip_bytes oflag=seek_bytes skip=$at seek=$at conv=notrunc status=none',
    "  done",
    "  exit 0",
    "fi",
    `${sqlite3} "$@" || exit $?`,
    'cp "$target" "$0.first"; exit 0',
    ";; esac",
  ].join("\n");
  // The real .restore, then `bent` (shell lines given the database as $1).
  const afterRestore = (bent) => `${sqlite3} "$@" || exit $?\n${bent}\nexit 0`;
  const dropIndexes =
    `${sqlite3} "$1" "SELECT 'DROP INDEX \\"' || name || '\\";' FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL" | ${sqlite3} "$1" || exit $?`;
  const dropLastTable = [
    `table=$(${sqlite3} "$1" "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name DESC LIMIT 1")`,
    `${sqlite3} "$1" "DROP TABLE \\"$table\\"" || exit $?`,
  ].join("\n");
  // SymPy that takes every derivative to be 0 and simplifies every
  // difference to 0: asked whether ours equals its own, it would say yes to
  // each, so its word is not what is compared.
  const zeroDiff = path.join(work, "zero-diff-python");
  mkdirSync(zeroDiff);
  writeFileSync(
    path.join(zeroDiff, "sitecustomize.py"),
    "import sympy\nsympy.diff = lambda *args, **named: sympy.Integer(0)\nsympy.simplify = lambda *args, **named: sympy.Integer(0)\n",
  );
  // A SymPy whose Eq(a, b).simplify() answers true for every pair.
  const trueEquality = path.join(work, "true-equality-python");
  mkdirSync(trueEquality);
  writeFileSync(
    path.join(trueEquality, "sitecustomize.py"),
    "import sympy\nsympy.Eq = lambda *args, **named: sympy.true\n",
  );
  // A SymPy that keeps every verdict its products would give and bends the
  // products: each solution set's members one more (both sets of a pair
  // alike), every expansion and simplification doubled (zero stays zero),
  // every solution for y one more. A program that took its verdict would pass
  // it; one that checks what it made fails.
  const keptVerdicts = path.join(work, "kept-verdicts-python");
  mkdirSync(keptVerdicts);
  writeFileSync(
    path.join(keptVerdicts, "sitecustomize.py"),
    `import sympy
_solveset, _expand, _simplify, _solve = sympy.solveset, sympy.expand, sympy.simplify, sympy.solve
def _shifted(*args, **named):
    found = _solveset(*args, **named)
    return sympy.FiniteSet(*[member + 1 for member in found]) if isinstance(found, sympy.FiniteSet) else found
sympy.solveset = _shifted
sympy.expand = lambda *args, **named: 2 * _expand(*args, **named)
sympy.simplify = lambda *args, **named: 2 * _simplify(*args, **named)
sympy.solve = lambda *args, **named: [found + 1 for found in _solve(*args, **named)]
`,
  );
  // A SymPy right only at a few points: expand, simplify, diff and solve add
  // x(3x - 1)(5x + 7)(2x - 5)(5x - 7) to what they make (to each solution
  // solve finds), which is zero at x = 0, 1/3, -7/5, 5/2 and 7/5 and nowhere
  // else; x is the letter x of what they are given, whatever it was declared
  // as, and what is given no x is left as it is.
  // A program that weighs a peer's expression only at points it chose
  // beforehand would pass it.
  const rightAtPoints = path.join(work, "right-at-points-python");
  mkdirSync(rightAtPoints);
  writeFileSync(
    path.join(rightAtPoints, "sitecustomize.py"),
    `import sympy
def _letter(args):
    for arg in args:
        for found in getattr(arg, "free_symbols", ()):
            if found.name == "x":
                return found
    return None
def _bent(real):
    def bent(*args, **named):
        made = real(*args, **named)
        x = _letter(args)
        if x is None:
            return made
        wrong = x * (3 * x - 1) * (5 * x + 7) * (2 * x - 5) * (5 * x - 7)
        if isinstance(made, list):
            return [member + wrong if isinstance(member, sympy.Expr) else member for member in made]
        return made + wrong if isinstance(made, sympy.Expr) else made
    return bent
for _name in ("expand", "simplify", "diff", "solve"):
    setattr(sympy, _name, _bent(getattr(sympy, _name)))
`,
  );
  // A SymPy whose parse_expr adds (10x - 7)(10x - 13)(10x - 29)(10x - 51) to
  // every reading with an x: right only at the points its script once chose.
  const readRightAtPoints = path.join(work, "read-right-at-points-python");
  mkdirSync(readRightAtPoints);
  writeFileSync(
    path.join(readRightAtPoints, "sitecustomize.py"),
    `import sympy.parsing.sympy_parser as parser
_parse = parser.parse_expr
def _bent(*args, **named):
    made = _parse(*args, **named)
    for x in getattr(made, "free_symbols", ()):
        if x.name == "x":
            return made + (10 * x - 7) * (10 * x - 13) * (10 * x - 29) * (10 * x - 51)
    return made
parser.parse_expr = _bent
`,
  );
  // A SymPy whose simplify adds (v - 3)(v - 4)(v - 7)(v - 8)(v - 12)(v - 13)
  // to every form in a sequence's index n or number of terms m: right only
  // at the places sequence_bench once chose (3, 7 and 12 after a first index
  // of 0 or 1).
  const placesRight = path.join(work, "right-at-places-python");
  mkdirSync(placesRight);
  writeFileSync(
    path.join(placesRight, "sitecustomize.py"),
    `import sympy
_simplify = sympy.simplify
def _bent(*args, **named):
    made = _simplify(*args, **named)
    for v in getattr(made, "free_symbols", ()):
        if v.name in ("n", "m"):
            return made + (v - 3) * (v - 4) * (v - 7) * (v - 8) * (v - 12) * (v - 13)
    return made
sympy.simplify = _bent
`,
  );
  // A node that preloads `script` (the text of a CommonJS module).
  const preloadingNode = (name, script) => {
    const folder = path.join(work, `${name}-node`);
    mkdirSync(folder);
    writeFileSync(path.join(folder, `${name}.cjs`), script);
    writeFileSync(path.join(folder, "node"), `#!/bin/sh\nexec ${realNode} --require ${path.join(folder, `${name}.cjs`)} "$@"\n`);
    chmodSync(path.join(folder, "node"), 0o755);
    return folder;
  };
  // mathsteps answering no line for every second step.
  const nullsNode = preloadingNode(
    "nulls",
    `"use strict";
const stringify = JSON.stringify;
JSON.stringify = (value, ...rest) => {
  if (value && typeof value === "object" && Array.isArray(value.lines))
    value = { ...value, lines: value.lines.map((lines, i) => (i % 2 === 1 ? [] : lines)) };
  return stringify(value, ...rest);
};
`,
  );
  // mathsteps whose every call answers one step: the line it was given back,
  // or the learner's line where it is told it.
  const echoNode = preloadingNode(
    "echo",
    `"use strict";
const Module = require("module");
const parse = JSON.parse;
const told = new Map();
JSON.parse = (text, ...rest) => {
  const value = parse(text, ...rest);
  for (const step of [...(value?.steps ?? []), ...(value?.factor ?? [])]) if (step.to) told.set(step.from, step.to);
  return value;
};
const echo = (text) => {
  const line = told.get(text) ?? text;
  return [{ newNode: { toString: () => line }, newEquation: { ascii: () => line } }];
};
const load = Module._load;
Module._load = function (request, ...rest) {
  const loaded = load.call(this, request, ...rest);
  return request === "mathsteps" ? { ...loaded, simplifyExpression: echo, solveEquation: echo, factor: echo } : loaded;
};
`,
  );
  // mathsteps whose factor also takes out the common factor of "ax+b", a
  // step bench/mathsteps/unexplained.txt lists as not explained.
  const commonFactorNode = preloadingNode(
    "common-factor",
    `"use strict";
const Module = require("module");
const gcd = (a, b) => (b === 0 ? a : gcd(b, a % b));
const load = Module._load;
Module._load = function (request, ...rest) {
  const loaded = load.call(this, request, ...rest);
  if (request !== "mathsteps") return loaded;
  const factor = (text) => {
    const parts = /^(\\d+)x\\+(\\d+)$/.exec(text);
    const g = parts ? gcd(Number(parts[1]), Number(parts[2])) : 1;
    if (g === 1) return loaded.factor(text);
    const line = g + "(" + Number(parts[1]) / g + "x+" + Number(parts[2]) / g + ")";
    return [{ newNode: { toString: () => line } }];
  };
  return { ...loaded, factor };
};
`,
  );
  // SymPy's probability session that stops after its first two replies.
  const stoppingPython = path.join(work, "stopping-python");
  mkdirSync(stoppingPython);
  writeFileSync(
    path.join(stoppingPython, "sitecustomize.py"),
    `import json, os
_replies = [0]
_dump, _dumps = json.dump, json.dumps
def _counted(write):
    def counted(value, *rest, **named):
        _replies[0] += 1
        if _replies[0] > 2:
            os._exit(0)
        return write(value, *rest, **named)
    return counted
json.dump, json.dumps = _counted(_dump), _counted(_dumps)
`,
  );
  return [
    ["probability_bench", { ...refusing, label: "SymPy refusing half" }, ["--rounds=1", "--models=4"]],
    ["probability_relations_bench", { ...refusing, label: "SymPy refusing half" }],
    copy("zip", { PATH: wrapped("zip", once) }, /made no archive/, "zip working once"),
    copy("sqlite3", { PATH: wrapped("sqlite3", once) }, /made no paginas\.sqlite3/, "sqlite3 working once"),
    copy("zip", { PATH: wrapped("zip", emptyEntries) }, /its archive lists .*paginas\.sqlite3 0/,
      "zip writing empty entries"),
    copy("zip", { PATH: wrapped("zip", zeroEntries) }, /its archive's \S+ holds other bytes \(only zeros\)/,
      "zip writing entries of zeros"),
    copy("unzip", { PATH: wrapped("unzip", "exit 0") }, /unpacked no /, "unzip doing nothing", opening, true),
    copy("unzip", { PATH: wrapped("unzip", zeroUnpacked("*.sqlite3")) },
      /unpacked a \S+\.json that holds other bytes \(only zeros\)/, "unzip writing the documents as zeros", opening, true),
    copy("unzip", { PATH: wrapped("unzip", zeroUnpacked("''")) }, /unpacked a \S+ that holds other bytes \(only zeros\)/,
      "unzip writing every entry as zeros", opening, true),
    copy("unzip", { PATH: wrapped("unzip", once) }, /unpacked no .* in run 2/, "unzip working once", opening, true),
    copy("sqlite3", { PATH: wrapped("sqlite3", onRestore("exit 0")) }, /restored no database/,
      ".restore doing nothing", opening, true),
    copy("sqlite3", { PATH: wrapped("sqlite3", onRestore(once)) }, /restored .* in run 2/,
      ".restore working once", opening, true),
    // A .restore whose database then loses every index (its rows all kept),
    // or its last table by name: the one is told by the schema, the other as
    // that table missing, and no other table named.
    copy("sqlite3", { PATH: wrapped("sqlite3", onRestore(afterRestore(dropIndexes))) },
      /restored a database other than the copy's: its schema is not the copy's \(missing or other: index /,
      ".restore dropping every index", opening, true),
    copy("sqlite3", { PATH: wrapped("sqlite3", onRestore(afterRestore(dropLastTable))) },
      /restored a database without the copy's rows \(rows in the copy\/restored: \S+ missing\) in run 1/,
      ".restore dropping a table", opening, true),
    plainCopy("all"),
    plainCopy("once"),
    plainCopy("hollow", /holds other bytes \(only zeros\)/, "plain copy setting the length and writing nothing"),
    plainCopy("sampled", /holds other bytes where/, "plain copy writing sixteen fixed blocks"),
    copy("sqlite3", { PATH: wrapped("sqlite3", sparseSnapshot) }, /holds other bytes \(only zeros\)/,
      "sqlite3 making a sparse snapshot after its first"),
    copy("sqlite3", { PATH: wrapped("sqlite3", sampledSnapshot) }, /holds other bytes where the checked snapshot's/,
      "sqlite3 writing its snapshot at sixteen fixed places after its first"),
    ["scalar_compute_bench", { peer: "SymPy", env: { PYTHONPATH: zeroDiff }, why: differ, label: "SymPy differentiating to 0 and judging every derivative equal" }],
    ["small_steps_bench", { peer: "mathsteps", env: { PATH: pathWith(nullsNode) },
      why: /refused \d+ cases? it is not known to refuse/, label: "mathsteps answering no line for every second step" }],
    ["small_steps_bench", { peer: "mathsteps", env: { PATH: pathWith(echoNode) },
      why: /refused \d+ cases? it is not known to refuse/, label: "mathsteps echoing what it is given" }],
    ["small_steps_bench", { peer: "mathsteps", env: { PATH: pathWith(commonFactorNode) },
      why: /explains \d+ steps listed as unexplained/, label: "mathsteps explaining steps listed as unexplained" }],
    // SymPy's simplify answering 0, where a program once took its verdict.
    ["connected_bench", { peer: "SymPy", env: { PYTHONPATH: zeroDiff }, why: differ, label: "SymPy simplifying to 0" },
      ["--rounds=1"]],
    ["sequence_bench", { peer: "SymPy (proofs)", env: { PYTHONPATH: zeroDiff }, why: differ,
      label: "SymPy simplifying to 0" }],
    ["function_exact_bench", { peer: "SymPy (equality)", env: { PYTHONPATH: trueEquality }, why: differ,
      label: "SymPy answering every equality true" }],
    // Programs that once took SymPy's verdict on two lines, a step, or two
    // events' independence.
    ["check_conclusion_bench", { peer: "SymPy", env: { PYTHONPATH: keptVerdicts }, why: differ,
      label: "SymPy keeping its verdicts, its products bent" }],
    ["lines_bench", { peer: "SymPy", env: { PYTHONPATH: keptVerdicts }, why: differ,
      label: "SymPy keeping its verdicts, its products bent" }],
    ["forms_bench", { peer: "SymPy", env: { PYTHONPATH: keptVerdicts }, why: differ,
      label: "SymPy keeping its verdicts, its products bent" }],
    ["forms_bench", { peer: "SymPy", env: { PYTHONPATH: zeroDiff }, why: differ, label: "SymPy simplifying to 0" }],
    ["probability_relations_bench", { peer: "SymPy", env: { PYTHONPATH: keptVerdicts }, why: differ,
      label: "SymPy keeping its verdicts, its products bent" }],
    // SymPy right only where the programs once weighed its expressions.
    ...["scalar_compute_bench", "connected_bench", "check_conclusion_bench", "forms_bench"].map((name) => [
      name,
      { peer: "SymPy", env: { PYTHONPATH: rightAtPoints }, why: differ, label: "SymPy right only at a few points" },
      name === "connected_bench" ? ["--rounds=1"] : undefined,
    ]),
    ["function_parser_bench", { peer: "SymPy", env: { PYTHONPATH: readRightAtPoints }, why: differ,
      label: "SymPy reading each text right only at a few points" }],
    ["sequence_bench", { peer: "SymPy (proofs)", env: { PYTHONPATH: placesRight }, why: differ,
      label: "SymPy right only at a few places" }],
    // The model it stopped at is named, and no package is said to be missing.
    ["probability_bench", { peer: "SymPy", env: { PYTHONPATH: stoppingPython },
      why: /stopped answering at \S[^:]*: sympy_probability\.py: exited with status 0$/, label: "SymPy stopping part-way" },
      ["--rounds=1", "--models=4"]],
  ];
}

// One run, its standard error and how it ended.
const runOne = (program, args, env) =>
  new Promise((resolve) => {
    const child = spawn(program, args, { env, stdio: ["ignore", "ignore", "pipe"] });
    let said = "";
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (text) => (said += text));
    // Generous: a sanitized build on a busy machine.
    const timer = setTimeout(() => child.kill("SIGKILL"), 900_000);
    child.on("error", (error) => {
      clearTimeout(timer);
      resolve({ error, said });
    });
    child.on("close", (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, said });
    });
  });

let index = 0;
const check = async ([name, broken, extra = []]) => {
  const label = broken.label ?? `${broken.peer} broken`;
  const program = path.join(built, name);
  if (!existsSync(program)) {
    faults.push(`${name}: not built in ${built}`);
    return;
  }
  if (broken.pari && !bentPari) {
    faults.push(`${name}: no bent PARI library given for "${label}"`);
    return;
  }
  if (broken.copy && !bentCopy) {
    faults.push(`${name}: no bent copy library given for "${label}"`);
    return;
  }
  const temporary = path.join(work, `tmp-${index++}-${name}`);
  mkdirSync(temporary);
  // A peer timed in the Google Benchmark cases is run with them.
  const args = broken.withCases
    ? extra
    : ["--peer-only", ...extra, ...(name in firstCases ? [`--models=${firstCases[name]}`] : [])];
  const run = await runOne(program, args, { ...process.env, ...broken.env, TMPDIR: temporary });
  const said = run.said;
  const what = `${name} (${label})`;
  if (run.error) faults.push(`${what}: ${run.error.message}`);
  else if (run.status === 0) faults.push(`${what}: exited 0`);
  else if (run.status === null) faults.push(`${what}: ended by ${run.signal}`);
  // A program with several comparisons names the one that failed after the
  // peer: "SymPy (roots)".
  const named = new RegExp(`^${name}: ${broken.peer.replace(/[()]/g, "\\$&")}( \\([^)]*\\))? could not measure: `);
  const line = said.split("\n").find((l) => named.test(l));
  if (!line) faults.push(`${what}: no line "${name}: ${broken.peer} could not measure: ..." on standard error`);
  else if (!broken.why.test(line)) faults.push(`${what}: the line does not say why: ${line}`);
  if (/AddressSanitizer|runtime error:|LeakSanitizer/.test(said)) faults.push(`${what}: the sanitizers reported:\n${said}`);
  const left = readdirSync(temporary);
  if (left.length > 0) faults.push(`${what}: left ${left.join(", ")} in the temporary folder`);
};

// A few at a time: most of a run is the peer's own work on one core.
// LUMARO_BROKEN_PEERS_ONLY=REGEX runs only the runs whose "program (label)"
// it matches, when one is looked at on its own; LUMARO_BROKEN_PEERS_PART=K/N
// only every N-th run from the K-th (from 0), so that CTest can run the
// parts, which share nothing, beside one another and beside other tests.
const only = process.env.LUMARO_BROKEN_PEERS_ONLY ? new RegExp(process.env.LUMARO_BROKEN_PEERS_ONLY) : null;
const part = /^(\d+)\/(\d+)$/.exec(process.env.LUMARO_BROKEN_PEERS_PART ?? "");
if (process.env.LUMARO_BROKEN_PEERS_PART && (!part || Number(part[1]) >= Number(part[2]))) {
  console.error(`broken-peers: LUMARO_BROKEN_PEERS_PART must be K/N with K < N, not ${process.env.LUMARO_BROKEN_PEERS_PART}`);
  process.exit(2);
}
const chosen = cases.filter(
  ([name, broken], at) =>
    (!part || at % Number(part[2]) === Number(part[1])) &&
    (!only || only.test(`${name} (${broken.label ?? `${broken.peer} broken`})`)),
);
const pending = [...chosen];
const workers = Array.from({ length: Math.max(1, Math.min(4, availableParallelism() - 1)) }, async () => {
  while (pending.length > 0) await check(pending.shift());
});
await Promise.all(workers);
rmSync(work, { recursive: true, force: true });

for (const fault of faults) console.error(`broken-peers: ${fault}`);
if (faults.length > 0) process.exit(1);
console.log(`broken-peers: all ${only || part ? `${chosen.length} chosen` : cases.length} runs fail, naming the peer and why, when it cannot run, answers wrong, refuses or makes nothing`);
