// The theme table carried in the front end: domains, learning paths, and the
// themes with their lessons (each a rule tied to one slip kind, two ways in,
// and three practice exercises). The texts are written in Portuguese in the
// table; English replaces them from one file per theme, keyed by where each
// text stands, and a theme without its English file is left out in English.
import { currentLocale } from "../../frame/locale.js";
import numerosRelativos from "./table/numeros-relativos.js";
import prioridade from "./table/prioridade-das-operacoes.js";
import fracoes from "./table/fracoes.js";
import potencias from "./table/potencias.js";
import produtos from "./table/produtos-notaveis.js";
import expressoes from "./table/expressoes-algebricas.js";
import equacoes1 from "./table/equacoes-do-1-grau.js";
import referencial from "./table/o-referencial.js";
import equacoes2 from "./table/equacoes-do-2-grau.js";
import seno from "./table/seno-cosseno-e-tangente.js";

// In order; "algebra-linear" is never shown.
export const DOMAINS = Object.freeze([
  "pre-algebra",
  "algebra",
  "geometria",
  "trigonometria",
  "algebra-linear",
  "logica",
  "pre-calculo",
  "calculo",
  "probabilidades",
  "estatistica",
  "matematica-discreta",
]);
const HIDDEN_DOMAINS = ["algebra-linear"];

const opensOn = (path) => (path === "pelos-problemas" || path === "por-temas" ? "descobrir" : "passo");
const row = (course, path) => Object.freeze({ course, path, opensOn: opensOn(path) });

// The learning paths of each course (their book content is the study
// screens' business).
export const PATHS = Object.freeze([
  row("pre-algebra", "na-pratica"),
  row("pre-algebra", "pelos-problemas"),
  row("pre-algebra", "desde-o-principio"),
  row("algebra", "na-pratica"),
  row("algebra", "pelos-problemas"),
  row("algebra", "desde-o-principio"),
  row("algebra", "por-temas"),
  row("algebra", "in-pictures"),
  row("trigonometria", "na-pratica"),
]);

// The themes in their fixed order: algebra from the relative numbers on,
// then trigonometry. The full order is written here; a theme whose content is
// not written yet is simply absent.
export const THEME_ORDER = Object.freeze([
  "numeros-relativos",
  "prioridade-das-operacoes",
  "multiplos-e-divisores",
  "fracoes",
  "potencias",
  "raizes-quadradas",
  "expressoes-algebricas",
  "produtos-notaveis",
  "fatorizacao",
  "equacoes-do-1-grau",
  "equacoes-com-fracoes",
  "proporcoes",
  "percentagens",
  "inequacoes-do-1-grau",
  "o-referencial",
  "funcoes-afins",
  "sistemas-de-equacoes",
  "equacoes-do-2-grau",
  "a-formula-resolvente",
  "a-parabola",
  "equacoes-com-o-valor-absoluto",
  "inequacoes-do-2-grau",
  "o-triangulo-retangulo",
  "seno-cosseno-e-tangente",
  "os-angulos-de-30-45-e-60",
  "calcular-um-lado",
  "equacoes-trigonometricas",
]);

const WRITTEN = [numerosRelativos, prioridade, fracoes, potencias, expressoes, produtos, equacoes1, referencial, equacoes2, seno];

export const THEMES = Object.freeze(
  THEME_ORDER.map((id) => WRITTEN.find((theme) => theme.id === id)).filter(Boolean),
);

// The English files, one per theme, named "{theme}.json".
const ENGLISH_FILES = import.meta.glob("./en/*.json", { eager: true, import: "default" });
export const ENGLISH = Object.freeze(
  Object.fromEntries(Object.entries(ENGLISH_FILES).map(([file, table]) => [file.replace(/^.*\/(.*)\.json$/, "$1"), table])),
);

const own = (object, key) => object !== null && typeof object === "object" && Object.prototype.hasOwnProperty.call(object, key);

// A paragraph with its text parts replaced from `table` under `key.{q}`.
function paragraphIn(paragraph, key, table) {
  if (!Array.isArray(paragraph)) return paragraph;
  return paragraph.map((part, q) => (typeof part === "string" && own(table, `${key}.${q}`) ? table[`${key}.${q}`] : part));
}
const paragraphsIn = (paragraphs, key, table) => (paragraphs ?? []).map((paragraph, at) => paragraphIn(paragraph, `${key}.${at}`, table));
const textIn = (text, key, table) => (own(table, key) ? table[key] : text);

// A theme with its texts replaced from an English table.
export function translated(theme, table) {
  return {
    ...theme,
    title: textIn(theme.title, "title", table),
    within: textIn(theme.within, "within", table),
    lessons: theme.lessons.map((lesson) => {
      const key = `lessons.${lesson.id}`;
      return {
        ...lesson,
        discover: {
          ...lesson.discover,
          problem: paragraphsIn(lesson.discover.problem, `${key}.discover.problem`, table),
          ask: textIn(lesson.discover.ask, `${key}.discover.ask`, table),
          hint: textIn(lesson.discover.hint, `${key}.discover.hint`, table),
          idea: paragraphsIn(lesson.discover.idea, `${key}.discover.idea`, table),
        },
        steps: {
          ...lesson.steps,
          title: textIn(lesson.steps.title, `${key}.steps.title`, table),
          idea: paragraphsIn(lesson.steps.idea, `${key}.steps.idea`, table),
          example: lesson.steps.example.map((entry, k) =>
            Array.isArray(entry.did) ? { ...entry, did: paragraphIn(entry.did, `${key}.steps.example.${k}.did`, table) } : entry,
          ),
        },
      };
    }),
  };
}

// The themes as shown in a locale: Portuguese as written, any other language
// in English, leaving out the themes without an English file.
export function themesIn(locale, themes = THEMES, english = ENGLISH) {
  if (String(locale ?? "").startsWith("pt")) return themes;
  return themes.filter((theme) => own(english, theme.id)).map((theme) => translated(theme, english[theme.id]));
}

let shown = null;
// The themes of the current language, made once.
export function shownThemes() {
  if (!shown) shown = Object.freeze(themesIn(currentLocale()));
  return shown;
}

// The domains offered: those with themes (scenes and book paths join them
// with the study screens).
export function offeredDomains(themes = shownThemes()) {
  return DOMAINS.filter((domain) => !HIDDEN_DOMAINS.includes(domain) && themes.some((theme) => theme.domain === domain));
}

export const pathsOf = (course, paths = PATHS) => paths.filter((entry) => entry.course === course);

export function themeNamed(id, themes = shownThemes()) {
  return themes.find((theme) => theme.id === id) ?? null;
}

// A lesson of a theme by id; an unknown or absent id gives the first.
export function lessonOf(theme, id) {
  if (!theme || theme.lessons.length === 0) return null;
  return theme.lessons.find((lesson) => lesson.id === id) ?? theme.lessons[0];
}

// What routes are checked against: theme id to its lesson ids, and the
// shown domains.
export function routeCatalogue(themes = shownThemes()) {
  return {
    themes: Object.fromEntries(themes.map((theme) => [theme.id, theme.lessons.map((lesson) => lesson.id)])),
    domains: offeredDomains(themes),
  };
}
