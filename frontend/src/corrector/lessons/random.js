// The seeded random source of the lesson variants: the 32-bit FNV-1a hash of
// the seed text (over its UTF-8 bytes) is the starting state of a Mulberry32
// generator, so that one seed text makes the same numbers on every device.

const FNV_OFFSET = 0x811c9dc5;
const FNV_PRIME = 0x01000193;

export function fnv1a(text) {
  let hash = FNV_OFFSET;
  for (const byte of new TextEncoder().encode(String(text))) {
    hash ^= byte;
    hash = Math.imul(hash, FNV_PRIME) >>> 0;
  }
  return hash >>> 0;
}

// Mulberry32 from a 32-bit state: each call answers a real in [0, 1).
export function mulberry32(state) {
  let a = state >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The source a generator draws from: reals, whole numbers in an inclusive
// range, and one item of a list.
export function seeded(text) {
  const next = mulberry32(fnv1a(text));
  const int = (low, high) => low + Math.floor(next() * (high - low + 1));
  return {
    real: next,
    int,
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}
