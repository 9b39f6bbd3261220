// What the learner did in the book lessons, kept on the device under
// "lumaro-progresso": lesson key → {problemas, exercicios (card number →
// state), perguntas}. It is read once, rewritten whole after every change,
// and every open card hears of the change. The learner's own map connections
// live under "lumaro-mapa". A storage that fails is ignored.
import { useSyncExternalStore } from "react";

import { readJson, writeJson } from "../common/storage.js";

export const PROGRESS_KEY = "lumaro-progresso";
export const MAP_KEY = "lumaro-mapa";

const isPlain = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

export const freshCard = () => ({ estado: "aberto", pistas: 0, passos_dados: 0, viu_a_cena: false, deslizes: [] });

export function normaliseProgress(record) {
  if (!isPlain(record)) return {};
  const out = {};
  for (const [key, lesson] of Object.entries(record)) {
    if (!isPlain(lesson)) continue;
    out[key] = {
      problemas: isPlain(lesson.problemas) ? lesson.problemas : {},
      exercicios: isPlain(lesson.exercicios) ? lesson.exercicios : {},
      perguntas: Array.isArray(lesson.perguntas) ? lesson.perguntas : [],
    };
  }
  return out;
}

let progress = null;
const listeners = new Set();
const tell = () => listeners.forEach((listener) => listener());

export function readProgress(storage) {
  if (progress === null || storage) progress = normaliseProgress(readJson(PROGRESS_KEY, storage));
  return progress;
}

const group = (kind) => (kind === "problema" ? "problemas" : "exercicios");

// The state of one card.
export function cardState(all, key, kind, number) {
  const stored = all[key]?.[group(kind)]?.[number];
  return { ...freshCard(), ...(isPlain(stored) ? stored : {}) };
}

// Changes one card's state: `change` takes the state and answers the new one.
export function updateCard(key, kind, number, change, storage) {
  const all = readProgress(storage);
  const lesson = all[key] ?? { problemas: {}, exercicios: {}, perguntas: [] };
  const next = change(cardState(all, key, kind, number));
  progress = { ...all, [key]: { ...lesson, [group(kind)]: { ...lesson[group(kind)], [number]: next } } };
  writeJson(PROGRESS_KEY, progress, storage);
  tell();
  return next;
}

// Questions about a whole lesson.
export function addLessonQuestion(key, entry, storage) {
  const all = readProgress(storage);
  const lesson = all[key] ?? { problemas: {}, exercicios: {}, perguntas: [] };
  progress = { ...all, [key]: { ...lesson, perguntas: [...lesson.perguntas, entry] } };
  writeJson(PROGRESS_KEY, progress, storage);
  tell();
}

const subscribe = (listener) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};
export const useProgress = () => useSyncExternalStore(subscribe, () => readProgress(), () => readProgress());

// Solving a variant counts under its level: alone, or with help (hints,
// steps given or the solution seen).
export function countSolved(state, level, helped) {
  const variantes = state.variantes ?? { feitos: { parecido: 0, dificil: 0 }, atual: null, resolvidos: {} };
  const row = variantes.resolvidos?.[level] ?? { sozinho: 0, com_ajuda: 0 };
  const counted = helped ? { ...row, com_ajuda: row.com_ajuda + 1 } : { ...row, sozinho: row.sozinho + 1 };
  return { ...state, variantes: { ...variantes, resolvidos: { ...variantes.resolvidos, [level]: counted } } };
}

// ---- the learner's own map connections -----------------------------------------

export function readOwnLinks(storage) {
  const stored = readJson(MAP_KEY, storage);
  return Array.isArray(stored) ? stored.filter((link) => isPlain(link) && typeof link.de === "string" && typeof link.para === "string") : [];
}

// Joins two ideas when the content connects them: answers {stored: false}
// when it does not (and keeps nothing), else {stored: true, link} with the
// content's connection. An earlier link between the same ideas is replaced.
export function joinIdeas(from, toId, kind, now = new Date(), storage) {
  const link = (from?.ligacoes ?? []).find((connection) => connection.outra?.id === toId);
  if (!link) return { stored: false };
  const kept = readOwnLinks(storage).filter((own) => !((own.de === from.id && own.para === toId) || (own.de === toId && own.para === from.id)));
  writeJson(MAP_KEY, [...kept, { de: from.id, para: toId, tipo: kind, em: now.toISOString() }], storage);
  tell();
  return { stored: true, link, same: link.tipo === kind };
}
