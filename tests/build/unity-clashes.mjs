// tools/unity-clashes.py passes a sound tree and still finds a real clash.
//
//   node unity-clashes.mjs <source folder> [<unity build folder>]
//
// Each case is a target of a made-up build folder whose one unity batch
// includes two sources; the tool must flag exactly the targets whose sources
// could not share a batch. With a build folder, the tree's own batches must
// pass as well. Exits 1 on any fault.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const [root, build] = process.argv.slice(2);
const tool = path.join(root, "tools", "unity-clashes.py");
const faults = [];

// Two sources each; `clashes` names what the tool must report ("" when none).
const cases = [
  {
    target: "aliases_alike",
    a: "#include <filesystem>\nnamespace lumaro {\nnamespace {\nnamespace fs = std::filesystem;\n}\n}\n",
    b: "#include <filesystem>\nnamespace lumaro {\nnamespace {\nnamespace fs = ::std::filesystem;\n}\n}\n",
    clashes: "",
  },
  {
    target: "overloads",
    a: "namespace {\nint outcome(const Group& group) { return 1; }\nvoid make(const Path& folder);\n}\n",
    b: "namespace {\nint outcome(const Result<Plan>& result, int weight = 2) { return 2; }\n" +
      "void make(const Path& folder, int count, int weight) {}\n}\n",
    clashes: "",
  },
  {
    target: "other_namespaces",
    a: "namespace one {\nnamespace {\nstruct Row {};\n}\n}\n",
    b: "namespace two {\nnamespace {\nstruct Row {};\n}\n}\n",
    clashes: "",
  },
  {
    target: "same_parameters",
    a: "namespace {\nstd::string refuse(std::string_view message) { return {}; }\n}\n",
    b: "static std::string refuse(std::string_view text = \"x\") { return {}; }\n",
    clashes: "::refuse",
  },
  {
    target: "aliases_apart",
    a: "namespace lumaro {\nnamespace {\nnamespace engine = ::lumaro::counting;\n}\n}\n",
    b: "namespace lumaro {\nnamespace {\nnamespace engine = ::lumaro::probability;\n}\n}\n",
    clashes: "lumaro::engine",
  },
  {
    target: "types",
    a: "namespace lumaro {\nnamespace {\nstruct Case {\n  int n;\n};\n}\n}\n",
    b: "namespace lumaro {\nnamespace {\nenum class Case { one };\n}\n}\n",
    clashes: "lumaro::Case",
  },
  {
    target: "function_and_variable",
    a: "namespace {\nconstexpr int limit = 3;\n}\n",
    b: "namespace {\nint limit(int n) { return n; }\n}\n",
    clashes: "::limit",
  },
];

const scratch = mkdtempSync(path.join(tmpdir(), "lumaro-unity-clashes-"));
try {
  const folder = path.join(scratch, "build");
  const entries = [];
  for (const { target, a, b } of cases) {
    const sources = [a, b].map((text, i) => {
      const source = path.join(scratch, "src", target, `${"ab"[i]}.cpp`);
      mkdirSync(path.dirname(source), { recursive: true });
      writeFileSync(source, text);
      return source;
    });
    const unity = path.join(folder, "CMakeFiles", `${target}.dir`, "Unity", "unity_0_cxx.cxx");
    mkdirSync(path.dirname(unity), { recursive: true });
    writeFileSync(unity, sources.map((s) => `#include "${s}"\n`).join(""));
    entries.push({ directory: folder, command: `c++ -c ${unity}`, file: unity });
  }
  writeFileSync(path.join(folder, "compile_commands.json"), JSON.stringify(entries));

  let output = "";
  let status = 0;
  try {
    output = execFileSync("python3", [tool, folder], { encoding: "utf8" });
  } catch (error) {
    output = error.stdout ?? "";
    status = error.status;
  }
  const flagged = new Map();
  let current = null;
  for (const line of output.split("\n")) {
    const target = /^(\w+):$/.exec(line);
    if (target) flagged.set((current = target[1]), []);
    const clash = /^ {2}([\w:]+): /.exec(line);
    if (clash && current) flagged.get(current).push(clash[1]);
  }
  for (const { target, clashes } of cases) {
    const found = (flagged.get(target) ?? []).join(" ");
    if (found !== clashes) faults.push(`${target}: reported "${found}", expected "${clashes}"`);
  }
  if (status !== 1) faults.push(`the made-up build with clashes exited ${status}, not 1`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

if (build) {
  try {
    execFileSync("python3", [tool, build], { encoding: "utf8" });
  } catch (error) {
    faults.push(`the tree's own batches (${build}) exited ${error.status}:\n${error.stdout}${error.stderr}`);
  }
}

for (const fault of faults) console.error(`unity-clashes: ${fault}`);
process.exit(faults.length ? 1 : 0);
