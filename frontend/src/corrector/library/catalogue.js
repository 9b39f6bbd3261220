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
  if (!catalogue) {
    catalogue = loaders[english ? "en" : "pt"]().then((module) => (catalogueLoaded = module));
    // A catalogue that could not be loaded is asked for again next time.
    catalogue.catch(() => (catalogue = null));
  }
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

// The catalogue, null until it is there; `failed` when it could not be
// loaded, with `retry` to ask again.
export function useCatalogueState() {
  const [state, setState] = useState({ module: catalogueLoaded, failed: false, tries: 0 });
  useEffect(() => {
    let live = true;
    loadCatalogue().then(
      (loaded) => live && setState((before) => ({ ...before, module: loaded, failed: false })),
      () => live && setState((before) => ({ ...before, failed: true })),
    );
    return () => {
      live = false;
    };
  }, [state.tries]);
  return { ...state, retry: () => setState((before) => ({ ...before, failed: false, tries: before.tries + 1 })) };
}

export function useCatalogue() {
  return useCatalogueState().module;
}

// The chapter: undefined while loading, null when there is none, FAILED when
// it could not be loaded (`retry` asks again).
export const FAILED = "failed";

export function useChapter(book, file) {
  const [state, setState] = useState({ key: null, chapter: undefined });
  const [tries, setTries] = useState(0);
  const key = `${book}/${file}`;
  useEffect(() => {
    let live = true;
    loadChapter(book, file).then(
      (chapter) => live && setState({ key, chapter: chapter ?? null }),
      () => live && setState({ key, chapter: FAILED }),
    );
    return () => {
      live = false;
    };
  }, [book, file, key, tries]);
  const retry = () => {
    setState({ key: null, chapter: undefined });
    setTries((n) => n + 1);
  };
  return [state.key === key ? state.chapter : undefined, retry];
}

export const bookIn = (module, id) => module?.livros.find((book) => book.id === id) ?? null;
