// Every commit id that README.md and docs/*.md name (eight to forty hex
// digits standing alone, at least one of them a letter and one a figure) is
// a commit of this checkout's history, so that a figure's commit can be
// checked out and the figure taken again. A checkout without its history (a
// tarball) is skipped, saying so.
//
//   node tests/build/commit-ids.mjs <source folder>      exit 1 naming each
//                                                         missing id and page
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";

const source = path.resolve(process.argv[2] ?? ".");
const git = (...args) => spawnSync("git", ["-C", source, ...args], { encoding: "utf8" });

const inside = git("rev-parse", "--is-inside-work-tree");
if (inside.error || inside.status !== 0 || inside.stdout.trim() !== "true" || git("rev-parse", "HEAD").status !== 0) {
  console.log(`commit-ids: skipped: ${source} is not a git checkout with its history (${inside.error?.message ?? inside.stderr.trim()}), so the ids the pages name cannot be looked up`);
  process.exit(77);
}
if (git("rev-parse", "--is-shallow-repository").stdout.trim() === "true") {
  console.log(`commit-ids: skipped: ${source} is a shallow clone, which lacks the older commits the pages name`);
  process.exit(77);
}

// The ids a text names: hex words of 8 to 40 digits, letters and figures
// both (so that a number such as 20261231 or a word such as "defaced" is not
// taken for one).
const idsIn = (text) =>
  [...text.matchAll(/(?<![0-9A-Za-z_])[0-9a-f]{8,40}(?![0-9A-Za-z_])/g)]
    .map((m) => m[0])
    .filter((word) => /[a-f]/.test(word) && /[0-9]/.test(word));

const pages = ["README.md", ...readdirSync(path.join(source, "docs")).filter((f) => f.endsWith(".md")).map((f) => `docs/${f}`)];
const named = new Map();
for (const page of pages)
  for (const id of idsIn(readFileSync(path.join(source, page), "utf8"))) named.set(id, [...(named.get(id) ?? []), page]);

// One git call for every id: "<id>^{commit}" answered "<id> missing" when it
// names no commit.
const asked = [...named.keys()];
const found = spawnSync("git", ["-C", source, "cat-file", "--batch-check"], {
  input: asked.map((id) => `${id}^{commit}\n`).join(""),
  encoding: "utf8",
});
if (found.status !== 0) {
  console.error(`commit-ids: git cat-file failed: ${found.stderr}`);
  process.exit(1);
}
const missing = found.stdout
  .split("\n")
  .filter((line) => line.endsWith(" missing") || line.endsWith(" ambiguous"))
  .map((line) => line.replace(/\^\{commit\} (missing|ambiguous)$/, ""));
for (const id of missing) console.error(`commit-ids: ${id}, named in ${[...new Set(named.get(id))].join(", ")}, is not a commit of the history`);
if (missing.length > 0) process.exit(1);
console.log(`commit-ids: all ${asked.length} commit ids the pages name are in the history`);
