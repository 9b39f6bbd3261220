// The book lessons, entries, ideas and map of the page's language: Portuguese
// for a Portuguese locale, English otherwise. A lesson key is
// "<curso>/<caminho>/<lesson id>"; its number is its place among all the
// lessons of its path's chapters, from 1.
import { currentLocale } from "../../frame/locale.js";
import pt from "../../content/lessons/pt.js";
import en from "../../content/lessons/en.js";
import * as mapPt from "../../content/map/pt.js";
import * as mapEn from "../../content/map/en.js";

export const CONTENT = Object.freeze({ pt, en });
export const MAPS = Object.freeze({ pt: mapPt, en: mapEn });

export const languageOf = (locale) => (String(locale ?? "").startsWith("pt") ? "pt" : "en");
export const contentLanguage = () => languageOf(currentLocale());

export const lessonKey = (path, id) => `${path.curso}/${path.caminho}/${id}`;

// The ordered lesson ids of a path.
export const orderOf = (path) => path.capitulos.flatMap((chapter) => chapter.licoes);

// Every lesson key of the content.
export const lessonKeys = (content) => content.caminhos.flatMap((path) => orderOf(path).map((id) => lessonKey(path, id)));

// The lesson of a key with its path, number, the titles before it and the
// next lesson; null for a key the content does not hold.
export function findLesson(content, key) {
  for (const path of content.caminhos) {
    const order = orderOf(path);
    const at = order.findIndex((id) => lessonKey(path, id) === key);
    if (at < 0) continue;
    const lesson = path.licoes[order[at]];
    if (!lesson) return null;
    const nextId = order[at + 1];
    return {
      key,
      path,
      lesson,
      number: at + 1,
      before: order.slice(0, at).map((id) => path.licoes[id]?.titulo ?? ""),
      next: nextId && path.licoes[nextId] ? { key: lessonKey(path, nextId), titulo: path.licoes[nextId].titulo } : null,
    };
  }
  return null;
}

// A place in a book ({livro, bloco}) as the lesson of the path that follows
// that book: its key and title; null when no path holds it.
export function bookLesson(content, livro, bloco) {
  for (const path of content.caminhos) {
    if (path.livro !== livro || !Object.prototype.hasOwnProperty.call(path.licoes, bloco)) continue;
    return { key: lessonKey(path, bloco), titulo: path.licoes[bloco].titulo };
  }
  return null;
}

// A connection's passages ({livro, de, ate}) as the lessons they run from and to.
export const passagesOf = (content, mostra) =>
  (mostra ?? [])
    .map((passage) => ({ from: bookLesson(content, passage.livro, passage.de), to: bookLesson(content, passage.livro, passage.ate ?? passage.de) }))
    .filter((passage) => passage.from && passage.to);

// The cards of a lesson, each with its kind and number.
export const cardsOf = (lesson) => (lesson?.blocos ?? []).filter((block) => block.tipo === "problema" || block.tipo === "exercicio");

export const cardKey = (card) => `${card.tipo === "problema" ? "p" : "e"}${card.numero}`;

// An entry of the encyclopaedia by id; "ideia:<id>" names an idea, loaded
// from the map's idea modules.
export const isIdeaEntry = (id) => typeof id === "string" && id.startsWith("ideia:");
export const entryOf = (content, id) => (Object.prototype.hasOwnProperty.call(content.verbetes, id) ? content.verbetes[id] : null);

const ideaCache = new Map();
export function loadIdea(lang, id) {
  const loaders = MAPS[lang].ideias;
  if (!Object.prototype.hasOwnProperty.call(loaders, id)) return Promise.resolve(null);
  const key = `${lang}/${id}`;
  if (!ideaCache.has(key)) ideaCache.set(key, loaders[id]().catch(() => null));
  return ideaCache.get(key);
}

const tileCache = new Map();
export function loadTile(lang, key) {
  const tiles = MAPS[lang].mosaicos;
  if (!Object.prototype.hasOwnProperty.call(tiles, key)) return Promise.resolve(null);
  const cacheKey = `${lang}/${key}`;
  if (!tileCache.has(cacheKey)) tileCache.set(cacheKey, tiles[key]().catch(() => null));
  return tileCache.get(cacheKey);
}

let indexes = {};
export function loadIndex(lang) {
  indexes[lang] ??= MAPS[lang].busca().catch(() => []);
  return indexes[lang];
}

// The text of a run list.
export const runsText = (runs) => (runs ?? []).map((run) => run.t ?? run.m ?? "").join("");

// A book place of an entry ({livro, bloco}) as the reader's route: the block
// "<chapter id>.<section>.<n>" lies in the chapter of that id; null while the
// catalogue is not there, or for a book or chapter it does not hold.
export function bookPlaceRoute(livros, place) {
  const book = (livros ?? []).find((candidate) => candidate.id === place?.livro);
  if (!book || typeof place.bloco !== "string") return null;
  const pieces = place.bloco.split(".");
  if (pieces.length < 3) return null;
  const chapterId = pieces.slice(0, -2).join(".");
  const chapter = book.capitulos.find((candidate) => candidate.id === chapterId);
  return chapter ? { screen: "leitor", livro: book.id, capitulo: chapter.ficheiro, bloco: place.bloco } : null;
}
