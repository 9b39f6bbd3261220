// One reading aloud at a time across the corrector: a book chapter, a lesson
// or an entry. Whoever starts reading takes the turn, and the reading that
// held it is told to stop.
let holder = null;

// Takes the turn for a reading that `stop()` ends; returns its token.
export function takeReading(stop) {
  const before = holder;
  const token = { stop };
  holder = token;
  if (before && before !== token) {
    try {
      before.stop();
    } catch {
      // A reading that cannot stop cleanly is still set aside.
    }
  }
  return token;
}

// Gives the turn back when the reading that holds it ends by itself.
export function releaseReading(token) {
  if (holder === token) holder = null;
}

export const readingHolder = () => holder;
