// Fails on a merge conflict left in the tree: a line that opens with one of
// git's conflict markers (seven '<', '|', '=' or '>' and then a space or the
// line's end). Every tracked file is read (every file outside build/,
// node_modules/ and .git/ when ROOT is not a git checkout); files with a NUL
// byte in their first 8 KiB are taken as binary and skipped.
// Usage: node tools/check-conflicts.mjs [ROOT]   (exit 1 naming each marker)
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

const root = process.argv[2] ?? '.';

function tracked() {
  try {
    const out = execFileSync('git', ['-C', root, 'ls-files', '-z'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return out.split('\0').filter(Boolean);
  } catch {
    const skipped = new Set(['build', 'node_modules', '.git']);
    const files = [];
    const walk = (dir) => {
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        if (skipped.has(entry.name)) continue;
        const path = join(dir, entry.name);
        if (entry.isDirectory()) walk(path);
        else if (entry.isFile()) files.push(relative(root, path));
      }
    };
    walk(root);
    return files;
  }
}

const marker = /^(<{7}|\|{7}|={7}|>{7})(?: |$)/;
let found = 0;
for (const file of tracked()) {
  const path = join(root, file);
  let bytes;
  try {
    if (!statSync(path).isFile()) continue;
    bytes = readFileSync(path);
  } catch {
    continue; // removed from the work tree but not yet from the index
  }
  if (bytes.subarray(0, 8192).includes(0)) continue;
  const lines = bytes.toString('utf8').split('\n');
  lines.forEach((text, i) => {
    if (marker.test(text.replace(/\r$/, ''))) {
      console.error(`${file}:${i + 1}: merge conflict marker "${text.slice(0, 7)}"`);
      found += 1;
    }
  });
}
if (found > 0) {
  console.error(`check-conflicts: ${found} conflict marker${found === 1 ? '' : 's'} left in the tree`);
  process.exit(1);
}
console.log('check-conflicts: no conflict marker in the tree');
