// Draws at random from a seeded Mulberry32 generator: dice, coins, whole
// numbers, samples from a list and cards, repeated up to 100,000 times, with
// the table of outcomes beside their theoretical probability.
import * as F from "./fraction.js";
import { seeded } from "./numerics.js";

export const MAX_TIMES = 100000;
export const MAX_SPAN = 10000;
export const SHOWN_DRAWS = 20;
export const SUITS = ["copas", "ouros", "espadas", "paus"];

// A new seed: a random six-digit number.
export function newSeed(random = Math.random) {
  return 100000 + Math.floor(random() * 900000);
}

const pick = (random, m) => Math.floor(random() * m);

// Answers { draws (the first ones), rows [{ value, count, probability? }],
// times } or { missing }.
export function simulate(experiment, params, times, seed) {
  if (!Number.isInteger(times) || times < 1 || times > MAX_TIMES) return { missing: "vezes" };
  const random = seeded(String(seed));
  const counts = new Map();
  const draws = [];
  const note = (value) => {
    counts.set(value, (counts.get(value) ?? 0) + 1);
  };
  let possible = null;
  let probability = null;
  if (experiment === "dado") {
    const faces = params.faces;
    if (!Number.isInteger(faces) || faces < 2 || faces > 100) return { missing: "faces" };
    for (let t = 0; t < times; t += 1) {
      const value = 1 + pick(random, faces);
      note(value);
      if (draws.length < SHOWN_DRAWS) draws.push(value);
    }
    possible = Array.from({ length: faces }, (_, k) => k + 1);
    probability = F.frac(1n, BigInt(faces));
  } else if (experiment === "moeda") {
    for (let t = 0; t < times; t += 1) {
      const value = pick(random, 2) === 0 ? "cara" : "coroa";
      note(value);
      if (draws.length < SHOWN_DRAWS) draws.push(value);
    }
    possible = ["cara", "coroa"];
    probability = F.frac(1n, 2n);
  } else if (experiment === "inteiros") {
    const { from, to } = params;
    if (!Number.isInteger(from) || !Number.isInteger(to) || to < from || to - from > MAX_SPAN) return { missing: "intervalo" };
    const span = to - from + 1;
    for (let t = 0; t < times; t += 1) {
      const value = from + pick(random, span);
      note(value);
      if (draws.length < SHOWN_DRAWS) draws.push(value);
    }
    if (span <= 31) possible = Array.from({ length: span }, (_, k) => from + k);
    probability = F.frac(1n, BigInt(span));
  } else if (experiment === "amostra") {
    const { list, size, replace } = params;
    if (!Array.isArray(list) || list.length === 0) return { missing: "lista" };
    if (!Number.isInteger(size) || size < 1 || (!replace && size > list.length)) return { missing: "tamanho" };
    for (let t = 0; t < times; t += 1) {
      const pool = [...list];
      const sample = [];
      for (let j = 0; j < size; j += 1) {
        const at = pick(random, pool.length);
        sample.push(pool[at]);
        if (!replace) pool.splice(at, 1);
      }
      for (const value of sample) note(value);
      if (draws.length < SHOWN_DRAWS) draws.push(sample);
    }
  } else if (experiment === "cartas") {
    for (let t = 0; t < times; t += 1) {
      const card = pick(random, 52);
      const suit = SUITS[Math.floor(card / 13)];
      note(suit);
      if (draws.length < SHOWN_DRAWS) draws.push({ suit, rank: (card % 13) + 1 });
    }
    possible = [...SUITS];
    probability = F.frac(1n, 4n);
  } else return { missing: "experiencia" };
  const values = possible ?? [...counts.keys()].sort((a, b) => (typeof a === "number" && typeof b === "number" ? a - b : String(a) < String(b) ? -1 : 1));
  const rows = values.map((value) => ({ value, count: counts.get(value) ?? 0, frequency: (counts.get(value) ?? 0) / (experiment === "amostra" ? times * params.size : times), probability }));
  return { draws, rows, times };
}
