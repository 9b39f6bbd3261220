// tools/page-counts.sh passes this checkout, reading every count from the
// page that gives it; in a copy of the tree where each of those counts is
// changed on its page (one more than the tree's), it fails, naming every
// one of them at the place it was changed.
//
//   node tests/build/page-counts.mjs <source folder>
import { execFileSync, spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import assert from "node:assert/strict";

const source = path.resolve(process.argv[2] ?? ".");
const run = (root) => spawnSync("bash", [path.join(root, "tools/page-counts.sh")], { encoding: "utf8" });

// "ok  COUNT  PAGE:LINE:COLUMN: WHAT" and "DIFFERS  NOW  PAGE:LINE:COLUMN: WHAT (the page says N)".
const reports = (output) =>
  output
    .split("\n")
    .map((line) => /^(ok|DIFFERS)\s+(\S+)\s+(\S+?):(\d+):(\d+): (.*)$/.exec(line))
    .filter(Boolean)
    .map(([, verdict, count, page, line, column, rest]) => ({ verdict, count, page, line: Number(line), column: Number(column), rest }));

const own = run(source);
assert.equal(own.status, 0, `page-counts fails on the checkout:\n${own.stdout}${own.stderr}`);
const counts = reports(own.stdout);
assert.ok(counts.length > 0 && counts.every((c) => c.verdict === "ok"), `page-counts printed no count it read:\n${own.stdout}`);
const pages = new Set(counts.map((c) => c.page));
for (const page of ["docs/layout.md", "docs/features.md", "docs/building.md", "docs/benchmarks.md"])
  assert.ok(pages.has(page), `page-counts reads no count from ${page}`);

// A copy of the tree as git holds it (the counts grep the index), beside the
// front end's packages, which configuring the presets needs.
const scratch = mkdtempSync(path.join(tmpdir(), "lumaro-page-counts-"));
try {
  const copy = path.join(scratch, "tree");
  const skipped = new Set([".git", "build", "node_modules"]);
  cpSync(source, copy, { recursive: true, filter: (from) => !skipped.has(path.basename(from)) });
  if (existsSync(path.join(source, "frontend/node_modules")))
    symlinkSync(path.join(source, "frontend/node_modules"), path.join(copy, "frontend/node_modules"));
  execFileSync("git", ["init", "-q", copy]);
  execFileSync("git", ["-C", copy, "add", "-A"]);

  // Each count one more where the page gives it, in figures; a line's
  // counts from its end, so that each column still stands.
  const planted = new Map();
  for (const c of counts) planted.set(`${c.page}:${c.line}:${c.column}`, { ...c, to: String(Number(c.count) + 1) });
  const order = [...planted.values()].sort((a, b) => a.page.localeCompare(b.page) || a.line - b.line || b.column - a.column);
  for (const c of order) {
    const file = path.join(copy, c.page);
    const lines = readFileSync(file, "utf8").split("\n");
    const text = lines[c.line - 1];
    const word = /^(\d{1,3}(?:,\d{3})+|\d+|[A-Za-z-]+)/.exec(text.slice(c.column - 1));
    assert.ok(word, `${c.page}:${c.line}:${c.column}: no count where page-counts read one: ${text}`);
    lines[c.line - 1] = text.slice(0, c.column - 1) + c.to + text.slice(c.column - 1 + word[0].length);
    writeFileSync(file, lines.join("\n"));
  }

  const changed = run(copy);
  assert.equal(changed.status, 1, `page-counts passed a tree whose pages' counts were changed:\n${changed.stdout}${changed.stderr}`);
  const after = reports(changed.stdout);
  assert.equal(after.length, counts.length, `page-counts read other counts from the changed pages:\n${changed.stdout}`);
  // In the order of the first run: a count's column moves when one before
  // it on its line grew a figure.
  after.forEach((c, i) => {
    const was = counts[i];
    const at = `${was.page}:${was.line}:${was.column}`;
    const to = planted.get(at).to;
    assert.equal(c.verdict, "DIFFERS", `${at}: ${c.rest} passed with the page's count changed to ${to}`);
    assert.ok(c.page === was.page && c.line === was.line, `${at}: read at ${c.page}:${c.line} once changed`);
    assert.ok(c.rest.endsWith(`(the page says ${to})`), `${at}: ${c.rest} does not give the changed count ${to}`);
  });
  console.log(`page-counts: passes the checkout; fails on each of its ${counts.length} counts changed on its page`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
