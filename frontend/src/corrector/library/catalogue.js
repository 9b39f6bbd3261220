// The library's content as the reader loads it: one catalogue module per
// language (English when the interface's language begins with "en", else
// Portuguese), loaded once and shared, and each chapter through its loader,
// kept per key until the page reloads.
import { useEffect, useState } from "react";

import { currentLocale } from "../../frame/locale.js";

export const isEnglish = (locale = currentLocale()) => String(locale).startsWith("en");

const loaders = {
  pt: () => import("../../content/books/pt.js"),
  en: () => import("../../content/books/en.js"),
};

let catalogue = null;
let catalogueLoaded = null;

export function loadCatalogue(english = isEnglish()) {
  if (!catalogue) catalogue = loaders[english ? "en" : "pt"]().then((module) => (catalogueLoaded = module));
  return catalogue;
}

const chapters = new Map();

export async function loadChapter(book, file) {
  const key = `${book}/${file}`;
  if (!chapters.has(key)) {
    const module = await loadCatalogue();
    const loader = module.capitulos[key];
    if (!loader) return null;
    const loading = loader().then((loaded) => loaded.default);
    chapters.set(key, loading);
    loading.catch(() => chapters.delete(key));
  }
  return chapters.get(key);
}

// The catalogue, null until it is there.
export function useCatalogue() {
  const [module, setModule] = useState(catalogueLoaded);
  useEffect(() => {
    let live = true;
    loadCatalogue().then((loaded) => live && setModule(loaded), () => {});
    return () => {
      live = false;
    };
  }, []);
  return module;
}

// The chapter, undefined while loading and null when there is none.
export function useChapter(book, file) {
  const [state, setState] = useState({ key: null, chapter: undefined });
  const key = `${book}/${file}`;
  useEffect(() => {
    let live = true;
    loadChapter(book, file).then(
      (chapter) => live && setState({ key, chapter: chapter ?? null }),
      () => live && setState({ key, chapter: null }),
    );
    return () => {
      live = false;
    };
  }, [book, file, key]);
  return state.key === key ? state.chapter : undefined;
}

export const bookIn = (module, id) => module?.livros.find((book) => book.id === id) ?? null;
