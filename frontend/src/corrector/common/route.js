// The learner's place in the corrector: one plain record, the screen's name
// in `screen`, that screen's own fields and `depth` (0 for the first place of
// the history). Everything read back from the history comes through
// `normaliseRoute`, because the browser hands back whatever was stored under
// an address, including records of older versions and hand-made ones: a
// record that does not fit becomes home at depth 0, and a field that does not
// fit is dropped rather than trusted.
//
// The tables the fields are checked against (themes and their lessons, the
// shown domains, scenes, book lessons, slips with practice exercises) belong
// to the study screens; the normaliser takes them as a catalogue so that it
// stays a pure function.

export const FILTERS = ["all", "faults", "clean", "unread"];

// The library group's screen of live figures.
export const FIGURES_SCREEN = "figuras";
// The proposition comparison of the books that carry it.
export const COMPARISON_SCREEN = "comparacao";

export const HOME = Object.freeze({ screen: "home", depth: 0 });

// Identifiers of notebooks are short texts of letters, digits, "-" and "_".
const ID = /^[A-Za-z0-9_-]{1,128}$/;
const BOOK = /^b\d+[a-z]?$/;
const IDEA = /^[a-z0-9-]+$/;
// A practice exercise: "P", its two-digit group and a letter ("P01a").
const EXERCISE = /^P\d{2}[a-z]$/;
const CHAPTER = /^[\w-]+$/;
const TALK_FROM_LIMIT = 120;

export const EMPTY_CATALOGUE = Object.freeze({
  themes: {}, // theme id -> list of its lesson ids
  domains: [], // the shown domain ids
  scenes: [],
  sceneIds: {}, // a scene's route id -> its key
  bookLessons: [],
  practiceSlips: [], // slips that have practice exercises
});

const own = (object, key) => object !== null && typeof object === "object" && Object.prototype.hasOwnProperty.call(object, key);
const isText = (value) => typeof value === "string";
const isPlain = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
const isNumber = (value) => typeof value === "number" && Number.isFinite(value);

function catalogueOf(catalogue) {
  return { ...EMPTY_CATALOGUE, ...(isPlain(catalogue) ? catalogue : {}) };
}

const knownTheme = (catalogue, id) => isText(id) && own(catalogue.themes, id);
const themeHas = (catalogue, theme, lesson) =>
  knownTheme(catalogue, theme) && isText(lesson) && Array.isArray(catalogue.themes[theme]) && catalogue.themes[theme].includes(lesson);

function depthOf(value) {
  if (!isNumber(value)) return 0;
  return Math.max(0, Math.floor(value));
}

// Copies into `out` the fields of `record` that pass their check.
function keep(out, record, checks) {
  for (const [name, check] of Object.entries(checks)) {
    if (own(record, name) && check(record[name])) out[name] = record[name];
  }
  return out;
}

const notebookId = (value) => isText(value) && ID.test(value);
const filter = (value) => FILTERS.includes(value);
const matching = (pattern) => (value) => isText(value) && pattern.test(value);

// The fields of each screen. A builder answers the screen's record without
// depth, or null when the route falls through to home.
function builders(catalogue) {
  const none = (screen) => () => ({ screen });
  const withNotebook = (screen) => (record) => keep({ screen }, record, { notebookId });
  const themed = (screen) => (record) => {
    if (!knownTheme(catalogue, record.theme)) return null;
    const out = { screen, theme: record.theme };
    if (themeHas(catalogue, record.theme, record.lesson)) out.lesson = record.lesson;
    return out;
  };
  const books = (screen) => (record) => keep({ screen }, record, { livro: matching(BOOK) });
  return {
    home: none("home"),
    write(record) {
      const out = keep({ screen: "write" }, record, { way: (value) => value === "hand", notebookId });
      const practice = record.practice;
      if (isPlain(practice) && isText(practice.slip) && isText(practice.exercise)) {
        out.practice = { slip: practice.slip, exercise: practice.exercise };
      }
      const lesson = record.lesson;
      if (isPlain(lesson) && knownTheme(catalogue, lesson.theme)) {
        out.lesson = { theme: lesson.theme };
        if (themeHas(catalogue, lesson.theme, lesson.lesson)) out.lesson.lesson = lesson.lesson;
        if (lesson.part === "discover") out.lesson.part = "discover";
      }
      return out;
    },
    page: (record) =>
      keep({ screen: "page" }, record, { notebookId, filter, listTheme: (value) => knownTheme(catalogue, value) }),
    reading: withNotebook("reading"),
    photo: withNotebook("photo"),
    explanation: (record) =>
      keep({ screen: "explanation" }, record, {
        notebookId,
        exercise: isNumber,
        line: isNumber,
        fromPage: (value) => typeof value === "boolean",
      }),
    step: (record) => keep({ screen: "step" }, record, { notebookId, exercise: isNumber, line: isNumber }),
    line: (record) => keep({ screen: "line" }, record, { notebookId, exercise: isNumber, line: isNumber }),
    notebook: (record) => keep({ screen: "notebook" }, record, { theme: (value) => knownTheme(catalogue, value), filter }),
    me: (record) => keep({ screen: "me" }, record, { copy: (value) => value === true }),
    copied: none("copied"),
    restore: none("restore"),
    live: none("live"),
    biblioteca: none("biblioteca"),
    help: (record) => keep({ screen: "help" }, record, { subject: isText, article: isText, query: isText }),
    talk(record) {
      const out = { screen: "talk" };
      if (isText(record.from)) out.from = [...record.from].slice(0, TALK_FROM_LIMIT).join("");
      return out;
    },
    learn: (record) => keep({ screen: "learn" }, record, { domain: (value) => isText(value) && catalogue.domains.includes(value) }),
    // A scene is named by its key, or by its route id (as links name it).
    scene: (record) => {
      const key = isText(record.scene) && own(catalogue.sceneIds ?? {}, record.scene) ? catalogue.sceneIds[record.scene] : record.scene;
      return isText(key) && catalogue.scenes.includes(key) ? { screen: "scene", scene: key } : { screen: "learn" };
    },
    theme: themed("theme"),
    discover: themed("discover"),
    steps: themed("steps"),
    exercise: themed("exercise"),
    livro: books("livro"),
    diario: books("diario"),
    ideia: (record) => keep({ screen: "ideia" }, record, { ideia: matching(IDEA) }),
    mapa: (record) => keep({ screen: "mapa" }, record, { ideia: matching(IDEA) }),
    leitor: (record) =>
      keep({ screen: "leitor" }, record, { livro: matching(BOOK), capitulo: matching(CHAPTER), bloco: isText, ouvir: (value) => value === true }),
    [FIGURES_SCREEN]: books(FIGURES_SCREEN),
    [COMPARISON_SCREEN]: books(COMPARISON_SCREEN),
    licao: (record) =>
      isText(record.licao) && catalogue.bookLessons.includes(record.licao) ? { screen: "licao", licao: record.licao } : { screen: "learn" },
    // Practice is always of one slip: a route without one that has
    // exercises is no place. It may name the exercise to try again.
    practice: (record) =>
      isText(record.slip) && catalogue.practiceSlips.includes(record.slip)
        ? keep({ screen: "practice", slip: record.slip }, record, { from: (value) => value === "page" || value === "list", exercise: matching(EXERCISE) })
        : null,
  };
}

export const SCREENS = Object.freeze(Object.keys(builders(EMPTY_CATALOGUE)));

// The route a stored record stands for: its screen's fields and a whole,
// non-negative depth; home at depth 0 for anything that is no route.
export function normaliseRoute(record, catalogue) {
  if (!isPlain(record) || !isText(record.screen)) return { ...HOME };
  const table = builders(catalogueOf(catalogue));
  if (!own(table, record.screen)) return { ...HOME };
  const built = table[record.screen](record);
  if (built === null) return { ...HOME };
  return { ...built, depth: depthOf(record.depth) };
}

// Two routes name the same place (depth aside).
export function samePlace(a, b) {
  const { depth: _a, ...left } = a || {};
  const { depth: _b, ...right } = b || {};
  return JSON.stringify(left) === JSON.stringify(right);
}

// The side column's mark for a route.
export function sidePlace(route) {
  switch (route.screen) {
    case "home":
      return "home";
    case "me":
    case "copied":
    case "restore":
    case "talk":
    case "help":
      return "me";
    case "biblioteca":
    case "livro":
    case "diario":
    case "leitor":
    case FIGURES_SCREEN:
    case COMPARISON_SCREEN:
      return "biblioteca";
    case "learn":
    case "theme":
    case "discover":
    case "steps":
    case "exercise":
    case "ideia":
    case "mapa":
    case "licao":
    case "scene":
      return "learn";
    case "practice":
    case "live":
      return null;
    default:
      return "notebook";
  }
}

export const PAGE_LIKE = ["page", "reading", "photo", "explanation", "step", "line"];
