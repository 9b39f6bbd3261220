// What a marked page can lead to beyond itself: practice for a slip and the
// lesson of its rule. The practice and lesson screens register what they hold
// when they load; until then nothing is offered.
let practice = () => 0;
let lesson = () => null;
let nextTheme = () => null;

// count(slip): how many practice exercises the slip has.
export function offerPractice(count) {
  practice = typeof count === "function" ? count : () => 0;
}

// find(slip): the {theme, lesson} that teaches the slip's rule, or null.
export function offerLesson(find) {
  lesson = typeof find === "function" ? find : () => null;
}

// find(marking): the route of the next theme to work on after a clean page, or null.
export function offerNextTheme(find) {
  nextTheme = typeof find === "function" ? find : () => null;
}

const safe = (ask, fallback) => {
  try {
    return ask();
  } catch {
    return fallback;
  }
};

export const practiceFor = (slip) => (slip ? safe(() => Number(practice(slip)) || 0, 0) : 0);
export const lessonFor = (slip) => (slip ? safe(() => lesson(slip), null) : null);
export const nextThemeFor = (marking) => safe(() => nextTheme(marking), null);
