// tools/preset-cache-check.mjs --configure answers alike for a checkout
// reached through a symbolic link: the source folder given through a link and
// the scratch folder by its own path, and the other way round.
//
//   node preset-cache-link.mjs <source folder> <scratch folder inside it>
//
// Exits 1 when either run fails.
import { spawnSync } from "node:child_process";
import { mkdtempSync, realpathSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const source = realpathSync(process.argv[2]);
const scratch = path.resolve(process.argv[3]);
const tool = path.join(source, "tools", "preset-cache-check.mjs");
const differ = ["--differ=desktop/identifier.cpp", "--differ=desktop/CMakeFiles/lumaro_frontend_files.dir/Unity/unity_0_cxx.cxx"];

const holder = mkdtempSync(path.join(tmpdir(), "lumaro-preset-link-"));
const faults = [];
try {
  const link = path.join(holder, "checkout");
  symlinkSync(source, link);
  const throughLink = path.join(link, path.relative(source, scratch));
  // Configured afresh: a folder configured through another path is refused by CMake.
  for (const name of ["by-path", "by-link"]) rmSync(path.join(scratch, name), { recursive: true, force: true });
  const runs = [
    { what: "the source through a link", args: [link, path.join(scratch, "by-path")] },
    { what: "the scratch folder through a link", args: [source, path.join(throughLink, "by-link")] },
  ];
  for (const { what, args } of runs) {
    const run = spawnSync(process.execPath, [tool, "--configure", ...args, ...differ], { encoding: "utf8" });
    if (run.status !== 0) faults.push(`${what}: exited ${run.status}\n${run.stderr.split("\n").slice(0, 5).join("\n")}`);
  }
} finally {
  rmSync(holder, { recursive: true, force: true });
}

for (const fault of faults) console.error(`preset-cache-link: ${fault}`);
process.exit(faults.length ? 1 : 0);
