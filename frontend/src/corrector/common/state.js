// What the learner asked and changed in each book, kept on this device under
// "lumaro-livros" (read once, rewritten whole after every change; screens
// listening redraw), the panel layout, the chosen voice and the switch that
// stops reading before each example. A storage that fails means defaults.
import { useSyncExternalStore } from "react";

import { readJson, readKey, writeJson, writeKey } from "./storage.js";

export const BOOKS_KEY = "lumaro-livros";
export const PANELS_KEY = "lumaro-livro-paineis";
export const VOICE_KEY = "lumaro-voz";
export const STOP_KEY = "lumaro-livro-parar";
export const LIVE_VIEW_KEY = "lumaro-live-book-view";
export const LIVE_VIEWS = Object.freeze(["pagina", "separador"]);
// The tab width from which a reader inside the live room shows the page form
// when the learner has not chosen.
export const LIVE_PAGE_WIDTH = 1000;

export const REACHES = Object.freeze(["aqui", "adiante", "todo"]);
export const MODES = Object.freeze(["menos-abstrata", "com-um-exemplo", "mais-explicita", "mais-curta", "porque", "a-fundo"]);
export const EXAMPLE_MODES = Object.freeze(["todos-os-passos", "mais-exemplos"]);
export const PANEL_LIMITS = Object.freeze({ least: 180, most: 560 });

const isPlain = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

export function emptyBook() {
  return { pedidos: [], respostas: [], autor: false, alcance: "aqui", descobertos: [], feitos: {}, folhas: {} };
}

// One book's state as stored, every field of the wrong type taken as its default.
export function bookOf(stored) {
  const book = emptyBook();
  if (!isPlain(stored)) return book;
  if (Array.isArray(stored.pedidos)) book.pedidos = stored.pedidos.filter(isPlain);
  if (Array.isArray(stored.respostas)) book.respostas = stored.respostas.filter(isPlain);
  if (typeof stored.autor === "boolean") book.autor = stored.autor;
  if (REACHES.includes(stored.alcance)) book.alcance = stored.alcance;
  if (Array.isArray(stored.descobertos)) book.descobertos = stored.descobertos.filter((id) => typeof id === "string");
  if (isPlain(stored.feitos)) book.feitos = Object.fromEntries(Object.entries(stored.feitos).filter(([, v]) => v === "certo" || v === "a-resolver"));
  if (isPlain(stored.folhas)) book.folhas = Object.fromEntries(Object.entries(stored.folhas).filter(([, v]) => Array.isArray(v) && v.every((line) => typeof line === "string")));
  if (isPlain(stored.lugar) && typeof stored.lugar.capitulo === "string" && typeof stored.lugar.bloco === "string" && typeof stored.lugar.em === "number") {
    book.lugar = { capitulo: stored.lugar.capitulo, bloco: stored.lugar.bloco, em: stored.lugar.em };
  }
  return book;
}

// New ids: the time in base 36, then a counter in base 36 from 0 at load.
let counter = 0;
export function newId(now = Date.now()) {
  const id = `${now.toString(36)}${counter.toString(36)}`;
  counter += 1;
  return id;
}

// The store of every book's state, with listeners.
export function createBooks(storage = globalThis.localStorage) {
  const read = readJson(BOOKS_KEY, storage);
  let all = isPlain(read) ? Object.fromEntries(Object.entries(read).map(([id, stored]) => [id, bookOf(stored)])) : {};
  const listeners = new Set();
  const cache = new Map();
  return {
    book(id) {
      if (!cache.has(id) || cache.get(id).source !== all[id]) cache.set(id, { source: all[id], book: all[id] ?? emptyBook() });
      return cache.get(id).book;
    },
    all: () => all,
    change(id, change) {
      const before = all[id] ?? emptyBook();
      const after = { ...before, ...change(before) };
      all = { ...all, [id]: after };
      writeJson(BOOKS_KEY, all, storage);
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const books = createBooks();

export function useBook(id) {
  return useSyncExternalStore(books.subscribe, () => books.book(id));
}

// The book read most recently: the greatest `lugar` time over all books.
export function lastRead(all) {
  let best = null;
  for (const [id, book] of Object.entries(all)) {
    if (book.lugar && (!best || book.lugar.em > best.lugar.em)) best = { id, lugar: book.lugar };
  }
  return best;
}

// The request that applies to a block: the most recent one switched on,
// whose mode the block offers and whose reach covers it; none while the book
// is shown as the authors wrote it.
export function applyingRequest(book, { capitulo, bloco, ci, bi, offered }) {
  if (book.autor) return null;
  let best = null;
  for (const request of book.pedidos) {
    if (!request.ligado || !offered.includes(request.modo)) continue;
    const covers =
      request.alcance === "todo" ||
      (request.alcance === "adiante" && (ci > request.ci || (ci === request.ci && bi >= request.bi))) ||
      (request.alcance !== "todo" && request.alcance !== "adiante" && request.capitulo === capitulo && request.bloco === bloco);
    if (covers && (!best || request.em > best.em || (request.em === best.em && request.id > best.id))) best = request;
  }
  return best;
}

// The diary: every request and answer, newest first, grouped by day.
export function diaryDays(book, dayOf) {
  const entries = [
    ...book.pedidos.map((request) => ({ kind: "pedido", at: request.em, entry: request })),
    ...book.respostas.map((answer) => ({ kind: "resposta", at: answer.em, entry: answer })),
  ].sort((a, b) => b.at - a.at);
  const days = [];
  for (const item of entries) {
    const day = dayOf(item.at);
    if (days.length === 0 || days[days.length - 1].day !== day) days.push({ day, items: [] });
    days[days.length - 1].items.push(item);
  }
  return days;
}

// The "done" mark of an exercise never goes down from "certo".
export function doneMark(before, after) {
  if (before === "certo") return "certo";
  return after ?? before;
}

// The panel layout of a book.
export function panelsOf(stored, book) {
  const base = { indice: true, margem: true, folha: false, larguras: { indice: 250, margem: 340, folha: 420 }, limpo: false };
  const own = isPlain(stored) && isPlain(stored[book]) ? stored[book] : {};
  const out = { ...base };
  for (const key of ["indice", "margem", "folha", "limpo"]) if (typeof own[key] === "boolean") out[key] = own[key];
  if (isPlain(own.larguras)) {
    out.larguras = { ...base.larguras };
    for (const key of ["indice", "margem", "folha"]) if (typeof own.larguras[key] === "number") out.larguras[key] = clampWidth(own.larguras[key]);
  }
  return out;
}

export const clampWidth = (width) => Math.min(PANEL_LIMITS.most, Math.max(PANEL_LIMITS.least, Math.round(width)));

export function readPanels(book, storage = globalThis.localStorage) {
  return panelsOf(readJson(PANELS_KEY, storage), book);
}

export function writePanels(book, panels, storage = globalThis.localStorage) {
  const stored = readJson(PANELS_KEY, storage);
  writeJson(PANELS_KEY, { ...(isPlain(stored) ? stored : {}), [book]: panels }, storage);
}

export function readVoice(storage = globalThis.localStorage) {
  const voice = readKey(VOICE_KEY, storage);
  return voice === "rex" ? "rex" : "eve";
}

export function readStopBefore(storage = globalThis.localStorage) {
  return readKey(STOP_KEY, storage) !== "nao";
}

export function writeStopBefore(on, storage = globalThis.localStorage) {
  writeKey(STOP_KEY, on ? "sim" : "nao", storage);
}

// Inside a tab of the live room: the text as a page-width column ("pagina")
// or over the whole tab ("separador"), as chosen, else by the tab's width.
export function readLiveView(width, storage = globalThis.localStorage) {
  const chosen = readKey(LIVE_VIEW_KEY, storage);
  if (LIVE_VIEWS.includes(chosen)) return chosen;
  return width >= LIVE_PAGE_WIDTH ? "pagina" : "separador";
}

export function writeLiveView(view, storage = globalThis.localStorage) {
  writeKey(LIVE_VIEW_KEY, LIVE_VIEWS.includes(view) ? view : null, storage);
}
