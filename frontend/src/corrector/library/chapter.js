// A chapter as the reader walks it: the index built once when the chapter
// opens (positions, covered solutions, worked examples, asides, sections,
// article numbers, calculator notes for the margin) and the order in which
// its blocks are drawn, given what the learner has opened.
import { articleNumber, plainText } from "./text.js";

export const ASIDE_KINDS = Object.freeze(["como-fazer", "fonte", "investiga", "analise", "pergunta-e-resposta", "ligacoes", "nota"]);
const MARGIN_CALCULATOR = ["nota", "analise", "como-fazer"];
const HEADINGS = ["title", "heading", "subheading", "exercises"];

// Calculator key sequences a "how to" aside leaves out: bracketed key
// names, the lists L1 to L6 and the menu words.
const KEYS = /\[[^\]]+\]|\bL[1-6]\b|\b(?:STAT|CALC|ENTER|LinReg|ALPHA|MODE|2nd|EDIT|VARS)\b/;
const BULLET = /^\s*(?:[-•·*]\s|\d+[.)]\s)/;

function leftOutOfHowTo(block) {
  if (block.tipo === "subheading" || block.tipo === "item") return true;
  const text = plainText(block.texto);
  if (BULLET.test(block.texto ?? "")) return true;
  // A line that is mostly keys.
  const keys = text.match(new RegExp(KEYS.source, "g")) ?? [];
  return keys.length > 0 && keys.join("").length * 2 >= text.replace(/\s+/g, "").length;
}

// The asides of a chapter: runs of blocks of the same kind, a subheading
// starting a new one.
function asidesOf(blocks) {
  const asides = [];
  let current = null;
  blocks.forEach((block, at) => {
    if (!block.aparte) {
      current = null;
      return;
    }
    if (!current || current.kind !== block.aparte || block.tipo === "subheading") {
      current = { kind: block.aparte, start: at, blocks: [], calculator: false };
      asides.push(current);
    }
    current.blocks.push(block);
    if (block.ferramenta === "calculadora") current.calculator = true;
  });
  for (const aside of asides) {
    aside.inMargin = aside.calculator && MARGIN_CALCULATOR.includes(aside.kind);
    aside.shown = aside.kind === "como-fazer" ? aside.blocks.filter((block) => !leftOutOfHowTo(block)) : aside.blocks;
  }
  return asides;
}

export function indexChapter(chapter) {
  const blocks = Array.isArray(chapter?.blocos) ? chapter.blocos : [];
  const margin = chapter?.margem && typeof chapter.margem === "object" ? chapter.margem : {};
  const position = new Map(blocks.map((block, at) => [block.id, at]));

  const covered = new Map();
  const coveredBy = new Map();
  for (const [owner, entry] of Object.entries(margin)) {
    const reach = entry?.tenta;
    if (!reach || !position.has(reach.de) || !position.has(reach.ate)) continue;
    const list = blocks.slice(position.get(reach.de), position.get(reach.ate) + 1).map((block) => block.id);
    covered.set(owner, list);
    for (const id of list) if (!coveredBy.has(id)) coveredBy.set(id, owner);
  }

  const examples = Array.isArray(chapter?.exemplos) ? chapter.exemplos : [];
  const byStart = new Map();
  const byLast = new Map();
  const lineOf = new Map();
  for (const example of examples) {
    byStart.set(example.bloco, example);
    byLast.set(example.ate, example);
    example.linhas.forEach((line, at) => {
      if (!line.dada) lineOf.set(line.bloco, { example, at });
    });
  }

  const asides = asidesOf(blocks);
  const asideOf = new Map();
  for (const aside of asides) for (const block of aside.blocks) asideOf.set(block.id, aside);
  const calculatorNotes = new Map();
  for (const aside of asides) {
    if (!aside.inMargin || aside.start === 0) continue;
    const before = blocks[aside.start - 1].id;
    calculatorNotes.set(before, [...(calculatorNotes.get(before) ?? []), aside]);
  }

  const section = new Map();
  const article = new Map();
  let heading = null;
  let number = null;
  for (const block of blocks) {
    if (HEADINGS.includes(block.tipo)) {
      const own = block.tipo === "heading" ? articleNumber(block.texto) : null;
      if (own) number = own;
      else heading = block.id;
    }
    section.set(block.id, heading);
    article.set(block.id, number);
  }

  return { blocks, margin, position, covered, coveredBy, byStart, byLast, lineOf, asides, asideOf, calculatorNotes, section, article };
}

// How far a covered solution is open: all of it once its block is in
// `descobertos`, else the count of its blocks opened one step at a time.
export function openedCount(index, owner, discovered, steps) {
  const list = index.covered.get(owner) ?? [];
  if (discovered.includes(owner)) return list.length;
  return Math.min(list.length, steps?.[owner] ?? 0);
}

// "Abrir um passo": the covered blocks up to and including the next formula.
export function nextStep(index, owner, opened) {
  const list = index.covered.get(owner) ?? [];
  for (let at = opened; at < list.length; at += 1) {
    if (index.blocks[index.position.get(list[at])].tipo === "formula") return at + 1;
  }
  return list.length;
}

// Whether the covered problem of `owner` is a worked example.
export function coveredExample(index, owner) {
  if (index.byStart.has(owner)) return index.byStart.get(owner);
  for (const id of index.covered.get(owner) ?? []) if (index.byStart.has(id)) return index.byStart.get(id);
  return null;
}

// The items drawn, in order: { kind: "block", block, number }, { kind:
// "anchor", block, number }, { kind: "aside", aside }, { kind: "table",
// rows }, { kind: "tryFirst", owner, opened }, { kind: "tools", example }.
export function renderItems(index, { discovered = [], steps = {} } = {}) {
  const items = [];
  let number = null;
  const { blocks } = index;
  for (let at = 0; at < blocks.length; at += 1) {
    const block = blocks[at];
    const owner = index.coveredBy.get(block.id);
    if (owner !== undefined) {
      const list = index.covered.get(owner);
      const opened = openedCount(index, owner, discovered, steps);
      const place = list.indexOf(block.id);
      if (place === opened) items.push({ kind: "tryFirst", owner, opened });
      if (place >= opened) continue;
    }
    const aside = index.asideOf.get(block.id);
    if (aside) {
      if (aside.blocks[0] === block && !aside.inMargin && aside.shown.length > 0) items.push({ kind: "aside", aside });
      continue;
    }
    if (block.tipo === "heading" && articleNumber(block.texto)) {
      number = articleNumber(block.texto);
      items.push({ kind: "anchor", block, number });
      continue;
    }
    if (block.tipo === "table") {
      const rows = [block];
      while (at + 1 < blocks.length && blocks[at + 1].tipo === "table" && !index.coveredBy.has(blocks[at + 1].id) && !blocks[at + 1].aparte) {
        at += 1;
        rows.push(blocks[at]);
      }
      items.push({ kind: "table", rows, number });
      number = null;
      continue;
    }
    items.push({ kind: "block", block, number });
    number = null;
    const example = index.byLast.get(block.id);
    if (example) items.push({ kind: "tools", example });
  }
  return items;
}

// The passage a question about `blockId` is asked on: the section between
// the nearest headings around it, its blocks' texts joined by blank lines;
// a section longer than `limit` characters is grown from the block,
// backwards and forwards in turn, while it stays within the limit.
export function passageAround(index, blockId, limit = 12000) {
  const { blocks } = index;
  const at = index.position.get(blockId);
  if (at === undefined) return "";
  const isHead = (block) => HEADINGS.includes(block.tipo);
  let from = at;
  while (from > 0 && !isHead(blocks[from])) from -= 1;
  let to = at;
  while (to + 1 < blocks.length && !isHead(blocks[to + 1])) to += 1;
  const texts = blocks.map((block) => plainText(block.texto));
  const joined = (a, b) => texts.slice(a, b + 1).join("\n\n");
  if (joined(from, to).length <= limit) return joined(from, to);
  let low = at;
  let high = at;
  let backwards = true;
  let stuck = 0;
  while (stuck < 2) {
    const nextLow = backwards ? low - 1 : low;
    const nextHigh = backwards ? high : high + 1;
    if (nextLow >= from && nextHigh <= to && joined(nextLow, nextHigh).length <= limit) {
      low = nextLow;
      high = nextHigh;
      stuck = 0;
    } else {
      stuck += 1;
    }
    backwards = !backwards;
  }
  return joined(low, high).slice(0, limit);
}
