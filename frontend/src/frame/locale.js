// The locale registry and the once-per-page choice of a locale.
//
// A locale is added by a row here and a word-table file; no other code changes.

export const LOCALE_KEY = "lumaro-locale";

export const registry = {
  source: "pt",
  offered: ["en-US", "en-GB", "pt-BR"],
  fallback: ["en-US", "pt-BR"],
  locales: {
    "en-US": { name: "English (US)", language: "en", page: "en-US", intl: "en-US", table: "en", notation: "en", languageDefault: true },
    "en-GB": {
      name: "English (UK)",
      language: "en",
      page: "en-GB",
      intl: "en-GB",
      table: "en-GB",
      notation: "en-GB",
      languageDefault: false,
      regions: ["GB", "IE", "AU", "NZ", "ZA", "IN"],
    },
    "fr-FR": { name: "Français", language: "fr", page: "fr-FR", intl: "fr-FR", table: "fr-FR", notation: "fr", languageDefault: true },
    "es-ES": { name: "Español", language: "es", page: "es-ES", intl: "es-ES", table: "es-ES", notation: "es", languageDefault: true },
    "pt-BR": { name: "Português", language: "pt", page: "pt", intl: "pt-PT", table: "pt-BR", notation: "pt", languageDefault: true },
  },
};

let preferred = null;
let chosen = null;

export function isKnownLocale(key) {
  return typeof key === "string" && Object.prototype.hasOwnProperty.call(registry.locales, key);
}

export function offeredLocales() {
  return [...registry.offered];
}

export function localeName(key) {
  return isKnownLocale(key) ? registry.locales[key].name : key;
}

// Keeps the preferred languages that `startup_status` reported.
export function recordPreferredLanguages(list) {
  if (!Array.isArray(list)) return;
  const kept = list.filter((item) => typeof item === "string" && item.length > 0);
  if (kept.length > 0) preferred = kept;
}

function browserLanguages() {
  const nav = globalThis.navigator;
  if (!nav) return [];
  if (Array.isArray(nav.languages) && nav.languages.length > 0) return [...nav.languages];
  return nav.language ? [nav.language] : [];
}

function readStored(storage) {
  try {
    return storage ? storage.getItem(LOCALE_KEY) : null;
  } catch {
    return null;
  }
}

// The locale for a stored key and a list of preferred language tags.
export function chooseLocale(stored, languages) {
  const offered = registry.offered;
  if (isKnownLocale(stored) && offered.includes(stored)) return stored;
  const tags = (languages || [])
    .filter((tag) => typeof tag === "string")
    .map((tag) => tag.trim().split(/[.@]/)[0].replace(/_/g, "-"))
    .filter((tag) => tag.length > 0);
  for (const tag of tags) {
    const found = offered.find((key) => key.toLowerCase() === tag.toLowerCase());
    if (found) return found;
  }
  for (const tag of tags) {
    const parts = tag.split("-");
    const language = parts[0].toLowerCase();
    const regionPart = parts.slice(1).find((part) => /^[A-Za-z]{2}$/.test(part) || /^[0-9]{3}$/.test(part));
    const region = regionPart ? regionPart.toUpperCase() : null;
    const candidates = Object.keys(registry.locales).filter((key) => registry.locales[key].language === language);
    if (candidates.length === 0) continue;
    const pick =
      (region && candidates.find((key) => (registry.locales[key].regions || []).includes(region))) ||
      candidates.find((key) => registry.locales[key].languageDefault) ||
      candidates[0];
    if (offered.includes(pick)) return pick;
  }
  return registry.fallback.find((key) => offered.includes(key)) || offered[0] || "en-US";
}

export function currentLocale() {
  if (chosen === null) {
    chosen = chooseLocale(readStored(globalThis.localStorage), preferred || browserLanguages());
  }
  return chosen;
}

// Keeps a chosen key for the next page load.
export function storeLocale(key) {
  try {
    globalThis.localStorage.setItem(LOCALE_KEY, key);
  } catch {
    // A refusing storage keeps the current choice.
  }
}

function row(key) {
  return isKnownLocale(key) ? registry.locales[key] : null;
}

export function intlOf(key = currentLocale()) {
  return row(key) ? row(key).intl : key;
}
export function pageOf(key = currentLocale()) {
  return row(key) ? row(key).page : key;
}
export function tableOf(key = currentLocale()) {
  return row(key) ? row(key).table : registry.locales[registry.fallback[0]].table;
}
export function notationOf(key = currentLocale()) {
  return row(key) ? row(key).notation : registry.source;
}

// For tests: forget the page's choice.
export function resetLocaleForTesting() {
  preferred = null;
  chosen = null;
}

// The system's time-zone name, or null.
export function timeZone() {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || null;
  } catch {
    return null;
  }
}

// The calendar date and time of a moment (seconds since the Unix epoch) in a
// time zone: year, month from 0, day, hour from 0 to 23 and minute.
export function wallClock(seconds, zone) {
  const parts = {};
  const format = new Intl.DateTimeFormat("en-US", {
    timeZone: zone || undefined,
    year: "numeric",
    month: "numeric",
    day: "numeric",
    hour: "numeric",
    minute: "numeric",
    hourCycle: "h23",
  });
  for (const part of format.formatToParts(new Date(seconds * 1000))) parts[part.type] = Number(part.value);
  return { year: parts.year, month: parts.month - 1, day: parts.day, hour: parts.hour % 24, minute: parts.minute };
}

// Whole days between two wall-clock dates, by their calendar dates alone.
export function dayDifference(from, to) {
  const day = (clock) => Date.UTC(clock.year, clock.month, clock.day) / 86400000;
  return Math.round(day(to) - day(from));
}
