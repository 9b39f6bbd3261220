// Checks that every relative link in README.md and docs/*.md names a file that
// exists and, for a "#anchor", a heading of that file (GitHub's anchor rules).
// Usage: node tools/check-doc-links.mjs [ROOT]   (exit 1 on a broken link)
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join, normalize } from 'node:path';

const root = process.argv[2] ?? '.';
const files = ['README.md', ...readdirSync(join(root, 'docs')).filter((f) => f.endsWith('.md')).sort().map((f) => `docs/${f}`)];

// Lines outside fenced code blocks, with their numbers.
function prose(path) {
  let fenced = false;
  return readFileSync(path, 'utf8').split('\n').map((text, i) => {
    if (text.startsWith('```')) fenced = !fenced;
    return { text, line: i + 1, fenced };
  }).filter((l) => !l.fenced && !l.text.startsWith('```'));
}

const anchorCache = new Map();
function anchors(path) {
  if (!anchorCache.has(path)) {
    const seen = new Map();
    const set = new Set();
    for (const { text } of prose(path)) {
      const m = /^#+\s+(.*)$/.exec(text);
      if (!m) continue;
      const slug = m[1].trim().toLowerCase().replace(/[^\p{L}\p{N}_\- ]/gu, '').replaceAll(' ', '-');
      const n = seen.get(slug) ?? 0;
      seen.set(slug, n + 1);
      set.add(n === 0 ? slug : `${slug}-${n}`);
    }
    anchorCache.set(path, set);
  }
  return anchorCache.get(path);
}

let broken = 0;
for (const file of files) {
  const path = join(root, file);
  for (const { text, line } of prose(path)) {
    for (const [, target] of text.matchAll(/\]\(([^)\s]+)\)/g)) {
      if (/^[a-z][a-z0-9+.-]*:/i.test(target)) continue;
      const [rel, anchor] = target.split('#');
      const dest = rel ? normalize(join(dirname(path), rel)) : path;
      let fault = null;
      if (!existsSync(dest)) fault = 'no such file';
      else if (anchor && dest.endsWith('.md') && !anchors(dest).has(anchor)) fault = 'no such heading';
      if (fault) {
        console.log(`${file}:${line}: ${target}: ${fault}`);
        broken += 1;
      }
    }
  }
}
console.log(broken ? `${broken} broken link(s)` : `every link in ${files.length} files resolves`);
process.exit(broken ? 1 : 0);
