// The help the corrector carries, built once per page load in the page's
// language: Portuguese for a Portuguese locale, otherwise the English set,
// which may be partial. An authoring error keeps the help from loading and
// is kept to be reported.
import { currentLocale } from "../../frame/locale.js";
import subjectsPt from "../../content/help/subjects.json";
import wordsPt from "../../content/help/words.json";
import subjectsEn from "../../content/help/en/subjects.json";
import wordsEn from "../../content/help/en/words.json";
import takenPt from "../../content/help/pictures/taken.json";
import takenEn from "../../content/help/en/pictures/taken.json";
import { AuthoringError, buildHelp } from "./articles.js";

export const HELP_FILES = {
  pt: import.meta.glob("../../content/help/*/*.md", { query: "?raw", import: "default", eager: true }),
  en: import.meta.glob("../../content/help/en/*/*.md", { query: "?raw", import: "default", eager: true }),
};
export const HELP_PICTURES = {
  pt: { files: import.meta.glob("../../content/help/pictures/*.webp", { query: "?url", import: "default", eager: true }), taken: takenPt },
  en: { files: import.meta.glob("../../content/help/en/pictures/*.webp", { query: "?url", import: "default", eager: true }), taken: takenEn },
};
export const HELP_SOURCES = {
  pt: { files: HELP_FILES.pt, subjects: subjectsPt, words: wordsPt, pictures: HELP_PICTURES.pt, partial: false, where: "help" },
  en: { files: HELP_FILES.en, subjects: subjectsEn, words: wordsEn, pictures: HELP_PICTURES.en, partial: true, where: "help/en" },
};
export const DRAWINGS = import.meta.glob("../../content/help/drawings/*.svg", { query: "?raw", import: "default", eager: true });

export const drawingOf = (id) => DRAWINGS[`../../content/help/drawings/${id}.svg`] ?? null;

const built = {};
// {help} or {error} for a language ("pt" or "en").
export function helpIn(lang) {
  if (!built[lang]) {
    try {
      built[lang] = { help: buildHelp(HELP_SOURCES[lang]) };
    } catch (error) {
      if (!(error instanceof AuthoringError)) throw error;
      built[lang] = { error };
    }
  }
  return built[lang];
}

export const helpLanguage = () => (String(currentLocale() ?? "").startsWith("pt") ? "pt" : "en");
export const currentHelp = () => helpIn(helpLanguage());
