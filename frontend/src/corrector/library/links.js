// Links from a table of contents: a table row whose first cell is not a
// number names a numbered statement of the book (an exercise or article of
// some chapter's `titulos`), found by how alike the texts are.
import { gatherTable, plainText } from "./text.js";

const ROMAN = /^\s*[IVXLCDM]+\.\s+/;
const QUOTES = /["'«»“”‘’„]/g;
const PUNCTUATION = /[.,;:!?()]/g;

export function normalised(text) {
  return plainText(text).normalize("NFC").toLowerCase().replace(QUOTES, " ").replace(PUNCTUATION, " ").replace(/\s+/g, " ").trim();
}

const letters = (word) => (word.match(/\p{L}/gu) ?? []).length;

// The share of a's words of at least four letters found in b; a word also
// counts when it and a word of b of at least four letters share their first
// five letters.
export function likeness(a, b) {
  const left = normalised(a).split(" ").filter((word) => letters(word) >= 4);
  if (left.length === 0) return 0;
  const right = normalised(b).split(" ").filter(Boolean);
  const long = right.filter((word) => letters(word) >= 4);
  const found = left.filter((word) => right.includes(word) || long.some((other) => other.slice(0, 5) === word.slice(0, 5)));
  return found.length / left.length;
}

const isNumber = (text) => /^\s*\d+[a-z]?\.?\s*$/.test(plainText(text));

// The links of every table row of a chapter: row block id → { capitulo, bloco }.
export function tableLinks(chapter, book) {
  const links = new Map();
  const blocks = chapter.blocos;
  const entries = book.capitulos;
  const everywhere = entries.flatMap((entry) => entry.titulos.map(([bloco, , text]) => ({ capitulo: entry.ficheiro, bloco, text: normalised(text) })));
  let selected = null;
  let selectedAt = -1;
  let lastMatched = -1;
  for (let at = 0; at < blocks.length; at += 1) {
    const block = blocks[at];
    if (block.tipo === "heading" || block.tipo === "subheading") {
      const title = plainText(block.texto).replace(ROMAN, "");
      let best = null;
      for (let i = selectedAt + 1; i < entries.length; i += 1) {
        const score = normalised(entries[i].titulo) === normalised(title) ? 1 : likeness(title, entries[i].titulo);
        if (score >= 0.5 && (!best || score > best.score)) best = { at: i, score };
      }
      if (best) {
        selected = entries[best.at];
        selectedAt = best.at;
        lastMatched = -1;
      }
      continue;
    }
    if (block.tipo !== "table") continue;
    const rows = [block];
    while (at + 1 < blocks.length && blocks[at + 1].tipo === "table") rows.push(blocks[(at += 1)]);
    const { head, body } = gatherTable(rows);
    for (const row of [...head, ...body]) {
      const first = row.cells[0] ?? "";
      if (!first || isNumber(first)) continue;
      let link = null;
      if (selected) {
        let best = null;
        const next = selected.titulos.slice(lastMatched + 1, lastMatched + 5);
        next.forEach(([bloco, , text], i) => {
          const score = likeness(first, text);
          if (score >= 0.5 && (!best || score > best.score)) best = { score, bloco, i: lastMatched + 1 + i };
        });
        if (best) {
          link = { capitulo: selected.ficheiro, bloco: best.bloco };
          lastMatched = best.i;
        }
      }
      if (!link) {
        const same = everywhere.find((statement) => statement.text === normalised(first));
        if (same) link = { capitulo: same.capitulo, bloco: same.bloco };
      }
      if (link) links.set(row.block.id, link);
    }
  }
  return links;
}
