// One reading aloud at a time across the corrector: a book chapter, a lesson
// or an entry. Whoever starts reading takes the turn, and the reading that
// held it is told to stop, with one exception: a short reading (a lesson's,
// an entry's) started while a chapter is being read sets the chapter's
// reading aside instead. The chapter pauses where it is, and when the short
// reading gives the turn back the chapter's reading is brought back, still
// paused, to go on from there.
let holder = null;
let setAside = null;

function stopSafely(token) {
  try {
    token.stop();
  } catch {
    // A reading that cannot stop cleanly is still set aside.
  }
}

// Takes the turn for a reading that `stop()` ends; returns its token. A
// chapter's reading passes `aside()` and `back()`, called when a short
// reading sets it aside and when that one is over; a short reading passes
// `short: true`.
export function takeReading(stop, { short = false, aside = null, back = null } = {}) {
  const before = holder;
  const token = { stop, short, aside, back };
  holder = token;
  if (before && before !== token) {
    if (short && before.aside && !before.short) {
      setAside = before;
      try {
        before.aside();
      } catch {
        stopSafely(before);
        setAside = null;
      }
    } else stopSafely(before);
  }
  // Any reading but a short one drops the reading that was set aside.
  if (!short && setAside) {
    const dropped = setAside;
    setAside = null;
    stopSafely(dropped);
  }
  return token;
}

// Gives the turn back when the reading that holds it ends by itself (or is
// stopped by the learner); a short reading's end brings back the chapter's
// reading it set aside. A reading set aside that gives up its turn is simply
// forgotten.
export function releaseReading(token) {
  if (token && setAside === token) {
    setAside = null;
    return;
  }
  if (!token || holder !== token) return;
  holder = null;
  if (token.short && setAside) {
    const waiting = setAside;
    setAside = null;
    try {
      waiting.back?.();
    } catch {
      // Nothing to bring back.
    }
  }
}

export const readingHolder = () => holder;
export const readingSetAside = () => setAside;
