// tools/check-conflicts.mjs passes this checkout, and fails, naming the file
// and line, on a conflict planted in a git checkout and in a plain folder; a
// binary file holding the same bytes is not taken for one.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';

const source = process.argv[2];
const tool = join(source, 'tools/check-conflicts.mjs');
const check = (root) => spawnSync(process.execPath, [tool, root], { encoding: 'utf8' });

const own = check(source);
assert.equal(own.status, 0, `the checkout holds a conflict:\n${own.stderr}`);

const planted = [
  'Above.',
  '<<<<<<< HEAD',
  'ours',
  '=======',
  'theirs',
  '>>>>>>> other-branch',
  'Below.',
].join('\n');
const scratch = mkdtempSync(join(tmpdir(), 'lumaro-conflicts-'));
try {
  for (const kind of ['git', 'plain']) {
    const root = join(scratch, kind);
    mkdirSync(join(root, 'docs'), { recursive: true });
    writeFileSync(join(root, 'docs/page.md'), planted);
    writeFileSync(join(root, 'clean.md'), 'Heading\n=======x\n<<<<<<<<< not a marker\n');
    writeFileSync(join(root, 'picture.bin'), Buffer.concat([Buffer.from([0]), Buffer.from(`\n${planted}\n`)]));
    if (kind === 'git') {
      execFileSync('git', ['init', '-q', root]);
      execFileSync('git', ['-C', root, 'add', '.']);
    }
    const result = check(root);
    assert.equal(result.status, 1, `${kind}: a planted conflict passed`);
    const named = result.stderr.split('\n').filter((l) => l.includes('merge conflict marker')).map((l) => l.split(':').slice(0, 2).join(':'));
    assert.deepEqual(named, ['docs/page.md:2', 'docs/page.md:4', 'docs/page.md:6'], `${kind}: ${result.stderr}`);
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
console.log('conflict-markers: passed');
