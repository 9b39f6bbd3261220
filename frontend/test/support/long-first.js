// The order the test files start in. Vitest starts the files it has no timings
// for by their size, largest first; a clean checkout (a CI run) has none, and
// there the browser files that draw every screen in eight looks, which are
// short files that run longest, started after a hundred others and were still
// running alone at the end. Browser files start first, those that draw every
// look first among them; otherwise Vitest's own order (its timings where it
// has them, else size) holds.
import { BaseSequencer } from "vitest/node";

const rank = (file) => {
  if (/-looks\.e2e\.test\.[jt]sx?$/.test(file)) return 0;
  if (/\.e2e\.test\.[jt]sx?$/.test(file)) return 1;
  return 2;
};

export class LongFirst extends BaseSequencer {
  async sort(files) {
    const ordered = await super.sort(files);
    const at = new Map(ordered.map((spec, index) => [spec, index]));
    return ordered.sort((a, b) => rank(a.moduleId) - rank(b.moduleId) || at.get(a) - at.get(b));
  }
}
