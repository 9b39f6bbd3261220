// The browser benchmarks' harness (bench/frontend/harness.mjs) leaves nothing
// in the temporary folder when it cannot set a run up: the page's and the
// data's folders are removed, whichever step failed.
//
//   node harness-folders.mjs <source folder>   exit 1 on any fault
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const root = path.resolve(process.argv[2] ?? ".");
const work = mkdtempSync(path.join(tmpdir(), "lumaro-harness-test-"));
const temporary = path.join(work, "tmp");
mkdirSync(temporary);
// A page without an index.html does not build; one with it builds at once.
const unbuildable = path.join(work, "unbuildable");
mkdirSync(unbuildable);
const page = path.join(work, "page");
mkdirSync(page);
writeFileSync(path.join(page, "index.html"), "<!doctype html><title>page</title>\n");

// The harness makes its folders where os.tmpdir() says, which reads TMPDIR.
process.env.TMPDIR = temporary;
const { open } = await import(path.join(root, "bench/frontend/harness.mjs"));

const cases = [
  { what: "the page does not build", pageSource: unbuildable, bridge: "/bin/true" },
  { what: "the bridge ends before it listens", pageSource: page, bridge: "/bin/false" },
  { what: "the bridge cannot be started", pageSource: page, bridge: path.join(work, "no-such-bridge") },
];
const faults = [];
for (const { what, pageSource, bridge } of cases) {
  let failed = false;
  try {
    const opened = await open({ name: "harness-test", bridge, pageSource });
    await opened.close();
  } catch {
    failed = true;
  }
  if (!failed) faults.push(`${what}: the harness went on`);
  const left = readdirSync(temporary);
  if (left.length > 0) faults.push(`${what}: left ${left.join(", ")} in the temporary folder`);
  for (const name of left) rmSync(path.join(temporary, name), { recursive: true, force: true });
}
rmSync(work, { recursive: true, force: true });

for (const fault of faults) console.error(`harness-folders: ${fault}`);
if (faults.length > 0) process.exit(1);
console.log("harness-folders: a run that cannot be set up leaves nothing in the temporary folder");
