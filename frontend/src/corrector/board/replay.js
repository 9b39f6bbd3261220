// A chain of small steps as the board plays it: one moment for the line the
// step starts from, then one moment per link, each writing the link's line on
// the board and lighting the parts it changed. The last moment writes the
// learner's own line. Pure; the board's words come in as `boardWords`.
import { say } from "../words/parts.js";
import { toLatex } from "../notation.js";

// The most links a board plays: beyond this the moment bar no longer reads
// as one bar on a phone, and the list says it better.
export const MOST_LINKS = 12;

const written = (text) => typeof text === "string" && text.trim() !== "";

// When a chain can be replayed on the board (the step screen then offers
// "Ler" and "Ver"): an unbroken chain (no failing link) of one to MOST_LINKS
// links in which every link carries the whole line it leads to. The board
// writes exactly those lines; a link that shows no line (the search for two
// numbers before a term is split, for one) would leave a moment with nothing
// written, so such a chain is only read.
export function replayable(chain) {
  if (!chain || !Array.isArray(chain.links)) return false;
  if (chain.failed !== null && chain.failed !== undefined) return false;
  const { links } = chain;
  return links.length >= 1 && links.length <= MOST_LINKS && links.every((link) => written(link?.line) && !link.failing);
}

// How long a moment lasts: long enough to read its caption and follow the
// writing of its line.
export function durationOf(line) {
  const extra = Math.max(0, String(line ?? "").length - 12) * 0.05;
  return Math.min(4.5, 3 + extra);
}

const START_SECONDS = 2;

// The caption of a link: its move in the board's words, with the values it
// names as mathematics; a move the table does not know says which letter it is.
export function captionOf(link, words, notation) {
  const values = link?.values && typeof link.values === "object" ? link.values : {};
  const math = {};
  for (const [name, value] of Object.entries(values)) math[name] = { math: toLatex(String(value), notation) };
  const own = Object.prototype.hasOwnProperty.call(words.moves, link?.does ?? "") ? words.moves[link.does] : null;
  const parts = own ? own(math) : null;
  return Array.isArray(parts) && parts.length > 0 ? parts : say`${words.unknownMove(link?.letter ?? "")}`;
}

// The rows the board writes and the moments that write them.
//   chain: the step screen's chain ({n, m, links});
//   from: the text of the line the step starts from;
//   own: the learner's own line (the last moment writes it);
//   words: the board's words (`boardWords`), notation: the marking's row.
// Answers {rows: [{latex, parts: [{from, to}]}], moments: [{dur, set,
// caption, row}], initial}. Row r is written by moment r; its numbers are
// "ink<r>" (how much of it is written, 0 to 1) and "lit<r>" (how bright it
// and its changed parts are).
export function boardOf(chain, { from, own, words, notation }) {
  const rows = [{ latex: toLatex(String(from ?? ""), notation), parts: [] }];
  const moments = [{ dur: START_SECONDS, set: { ink0: { to: 1, a: 0.05, b: 0.6 }, lit0: { to: 1, a: 0, b: 0.3 } }, caption: say`${words.start(chain.m)}`, row: 0 }];
  chain.links.forEach((link, index) => {
    const r = index + 1;
    const last = index === chain.links.length - 1;
    const text = last && written(own) ? own : link.line;
    rows.push({
      latex: toLatex(String(text), notation),
      parts: (link.parts ?? []).map((part) => ({ from: toLatex(String(part.from), notation), to: toLatex(String(part.to), notation) })),
    });
    const caption = captionOf(link, words, notation);
    moments.push({
      dur: durationOf(text),
      set: { [`ink${r}`]: 1, [`lit${r}`]: { to: 1, a: 0.05, b: 0.3 }, [`lit${r - 1}`]: { to: 0, a: 0.05, b: 0.4 } },
      caption: last ? [...caption, { text: " " }, ...say`${words.yourLine(chain.n)}`] : caption,
      row: r,
    });
  });
  const initial = {};
  rows.forEach((_, r) => {
    initial[`ink${r}`] = 0;
    initial[`lit${r}`] = 0;
  });
  return { rows, moments, initial };
}
