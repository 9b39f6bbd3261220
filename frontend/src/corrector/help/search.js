// Searching the help. The query and the texts are compared after decomposing
// accents and dropping the marks, lower-casing and collapsing spaces. A query
// that is one of the learner's own words (the words file: the application's
// word → the learner's words for it) searches the application's word too.
// Each article scores by the best of the searched words: 3 in its title, 2 in
// an "also" entry or a sentence of its answer, 1 in any other sentence.
import { plainText } from "./articles.js";

export const MIN_QUERY = 2;
export const SNIPPET_SIDE = 46;

// The folded form of a text, and for each of its characters the place in the
// original text it came from (so that a match can be marked in the original).
export function fold(text) {
  let folded = "";
  const from = [];
  let space = false;
  const source = String(text ?? "");
  let at = 0;
  for (const char of source) {
    const base = char.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
    if (/^\s+$/u.test(base)) {
      if (!space && folded.length > 0) {
        folded += " ";
        from.push(at);
      }
      space = true;
    } else {
      for (const piece of base) {
        folded += piece;
        from.push(at);
      }
      space = false;
    }
    at += char.length;
  }
  if (folded.endsWith(" ")) {
    folded = folded.slice(0, -1);
    from.pop();
  }
  from.push(source.length);
  return { folded, from };
}

export const folded = (text) => fold(text).folded;

// Sentences end after ".", "!" or "?" followed by a space and a capital
// letter, a digit or "«".
export function sentencesOf(text) {
  return String(text)
    .split(/(?<=[.!?])\s+(?=[\p{Lu}\d«])/u)
    .map((sentence) => sentence.trim())
    .filter(Boolean);
}

// Every sentence of an article but its answer's: paragraphs, steps, box
// titles and texts, measure rows and pair drawings.
function otherSentences(article) {
  const out = [];
  for (const block of article.blocks) {
    if (block.kind === "p") out.push(...sentencesOf(plainText(block.text)));
    else if (block.kind === "steps") for (const step of block.steps) out.push(...sentencesOf(plainText(step.text)));
    else {
      if (block.title) out.push(plainText(block.title));
      for (const paragraph of block.paragraphs) out.push(...sentencesOf(plainText(paragraph)));
      for (const row of block.rows) {
        if (row.row === "fichas") out.push(row.chips.map((chip) => `${chip.value} ${chip.label}`).join(" "));
        else out.push([row.label, row.value ?? row.percent, row.under].filter((part) => part !== undefined).join(" "));
      }
    }
  }
  return out;
}

// The matching sentence cut to SNIPPET_SIDE characters on each side of the
// match: {before, match, after}, with "…" where it was cut.
export function snippetOf(sentence, word) {
  const { folded: text, from } = fold(sentence);
  const at = text.indexOf(word);
  if (at < 0) return null;
  const start = from[at];
  const end = from[at + word.length];
  const chars = (value) => Array.from(value);
  const before = chars(sentence.slice(0, start));
  const after = chars(sentence.slice(end));
  return {
    before: (before.length > SNIPPET_SIDE ? "…" : "") + before.slice(-SNIPPET_SIDE).join(""),
    match: sentence.slice(start, end),
    after: after.slice(0, SNIPPET_SIDE).join("") + (after.length > SNIPPET_SIDE ? "…" : ""),
  };
}

// The application's word for a query that is one of the learner's words.
export function ownWordFor(query, words) {
  const q = folded(query);
  for (const [own, theirs] of Object.entries(words ?? {})) {
    if ((theirs ?? []).some((word) => folded(word) === q)) return own;
  }
  return null;
}

function scoreFor(article, word) {
  if (folded(article.title).includes(word)) {
    const first = sentencesOf(plainText(article.answer))[0] ?? "";
    return { score: 3, snippet: folded(first).includes(word) ? snippetOf(first, word) : null };
  }
  if (article.also.some((entry) => folded(entry).includes(word))) return { score: 2, snippet: null };
  for (const sentence of sentencesOf(plainText(article.answer))) if (folded(sentence).includes(word)) return { score: 2, snippet: snippetOf(sentence, word) };
  for (const sentence of otherSentences(article)) if (folded(sentence).includes(word)) return { score: 1, snippet: snippetOf(sentence, word) };
  return { score: 0, snippet: null };
}

// The search of `query` over `help` (from buildHelp): {searched, ownWord,
// results: [{article, score, snippet}]}; nothing for a query shorter than two
// characters.
export function searchHelp(help, query) {
  const q = folded(query);
  if (Array.from(q).length < MIN_QUERY) return { searched: false, ownWord: null, results: [] };
  const ownWord = ownWordFor(query, help.words);
  const searched = ownWord ? [q, folded(ownWord)] : [q];
  const results = [];
  help.articles.forEach((article, order) => {
    let best = { score: 0, snippet: null };
    for (const word of searched) {
      const found = scoreFor(article, word);
      if (found.score > best.score) best = found;
    }
    if (best.score > 0) results.push({ article, score: best.score, snippet: best.snippet, order });
  });
  results.sort((a, b) => b.score - a.score || a.order - b.order);
  return { searched: true, ownWord, results: results.map(({ order: _order, ...result }) => result) };
}
