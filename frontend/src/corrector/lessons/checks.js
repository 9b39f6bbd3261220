// The authoring checks of the lessons, entries, ideas and map: every rule a
// content file must keep, each broken rule answered as "<where>: <rule>".
// The tests run them over every content file of both languages.
import { GENERATORS } from "./generators.js";
import { acceptable, LEVELS, makeVariant, solutionHolds } from "./variants.js";
import { bookPlaceRoute, cardsOf, entryOf, isIdeaEntry, lessonKey, orderOf } from "./content.js";
import { CREDIT_FIELDS, PICTURES, isOutsidePicture } from "./pictures.js";
import { KINDS, readFigure } from "../figures/notation.js";
import { sceneOf } from "../scenes/catalogue.js";
import { blockIndex, blockText, stepsMarked } from "./steps.js";

export const BLOCK_TYPES = ["titulo", "secao", "paragrafo", "formula", "lista", "figura", "figura-de-dados", "problema", "exercicio", "scene"];
export const ENTRY_TYPES = ["pessoa", "autor", "povo", "lugar", "objeto"];
export const CONNECTION_KINDS = ["é a mesma ideia", "já a viste", "vais voltar a vê-la", "cresce para", "parece, mas não é"];
export const PATH_IDS = ["desde-o-principio", "na-pratica", "pelos-problemas"];

const isText = (value) => typeof value === "string" && value !== "";

function runsFaults(runs, where) {
  if (!Array.isArray(runs) || runs.length === 0) return [`${where}: runs must be a non-empty list`];
  const out = [];
  for (const [at, run] of runs.entries()) {
    const text = typeof run?.t === "string";
    const math = typeof run?.m === "string";
    if (text === math) out.push(`${where} run ${at}: a run is text {t} or mathematics {m}`);
    if (math && run.m.trim() === "") out.push(`${where} run ${at}: empty mathematics`);
    if (run?.em !== undefined && typeof run.em !== "boolean") out.push(`${where} run ${at}: em is true or false`);
  }
  return out;
}

// A stepped figure: a caption per step, and every part of its drawing marked
// with a step it has.
function stepFaults(block, where) {
  if (!Array.isArray(block.passos) || block.passos.length < 2) return [`${where}: a stepped figure has two steps or more`];
  const out = [];
  for (const [k, step] of block.passos.entries()) out.push(...runsFaults(step?.legenda, `${where} step ${k + 1}`));
  if (!isText(block.svg)) return [...out, `${where}: a stepped figure is drawn in its svg`];
  const marked = stepsMarked(block.svg);
  for (const k of marked) if (k < 1 || k > block.passos.length) out.push(`${where}: the drawing marks step ${k}, the figure has ${block.passos.length}`);
  for (let k = 1; k <= block.passos.length; k += 1) if (k > 1 && !marked.includes(k)) out.push(`${where}: step ${k} brings nothing into the drawing`);
  return out;
}

const CLIP_PIECE = /^[a-z0-9_-][a-z0-9._-]*$/;

// A lesson's reading aloud: its clips, per voice, name blocks of the lesson
// ("b<n>") or a card's hint ("<card>.p<k>"), live under "<voice>/lessons/",
// and mark sentences the lesson's `partes` give for that block.
function readingFaults(lesson, where) {
  const out = [];
  const blocks = lesson.blocos ?? [];
  const spansOf = lesson.partes ?? {};
  for (const [id, spans] of Object.entries(spansOf)) {
    const index = blockIndex(id);
    if (index === null || index >= blocks.length) {
      out.push(`${where} sentences of "${id}": no such block`);
      continue;
    }
    const length = blockText(blocks[index]).length;
    let end = 0;
    for (const span of spans ?? []) {
      const ok = Array.isArray(span) && Number.isInteger(span[0]) && Number.isInteger(span[1]) && span[0] >= end && span[0] < span[1] && span[1] <= length;
      if (!ok) out.push(`${where} sentences of "${id}": [${span}] is not a sentence of its ${length} characters, after the one before`);
      else end = span[1];
    }
  }
  const cards = new Map(cardsOf(lesson).map((card) => [`${card.tipo === "problema" ? "p" : "e"}${card.numero}`, card]));
  for (const [voice, clips] of Object.entries(lesson.vozes ?? {})) {
    if (voice !== "eve" && voice !== "rex") out.push(`${where}: no voice "${voice}"`);
    for (const [id, clip] of Object.entries(clips ?? {})) {
      const there = `${where} clip ${voice} ${id}`;
      const hint = /^([pe]\d+)\.p([1-9]\d*)$/.exec(id);
      const index = blockIndex(id);
      if (hint) {
        const card = cards.get(hint[1]);
        if (!card || Number(hint[2]) > (card.pistas ?? []).length) out.push(`${there}: no such hint`);
      } else if (index === null || index >= blocks.length) out.push(`${there}: no such block`);
      const pieces = String(clip?.ficheiro ?? "").split("/");
      if (pieces[0] !== voice || pieces[1] !== "lessons" || pieces.length < 4 || !pieces.every((piece, k) => k < 1 || CLIP_PIECE.test(piece)) || !pieces.at(-1).endsWith(".mp3")) {
        out.push(`${there}: a clip is a file "${voice}/lessons/…/<name>.mp3"`);
      }
      if (!Number.isInteger(clip?.ms) || clip.ms <= 0) out.push(`${there}: a clip has its length in milliseconds`);
      if (!/^[0-9a-f]{8,64}$/.test(String(clip?.hash ?? ""))) out.push(`${there}: a clip's hash is lower-case hexadecimal`);
      const spans = index === null ? null : spansOf[id];
      for (const mark of clip?.marcas ?? []) {
        if (!Array.isArray(mark) || !Number.isInteger(mark[0]) || mark[0] < 0 || mark[0] > clip.ms || !Number.isInteger(mark[1]) || mark[1] < 0) out.push(`${there}: a mark is [milliseconds into the clip, sentence]`);
        else if (spans && mark[1] >= spans.length) out.push(`${there}: a mark names sentence ${mark[1] + 1}, the block has ${spans.length}`);
      }
    }
  }
  return out;
}

// The entry links of a run list.
export const linksOf = (runs) => (runs ?? []).filter((run) => typeof run?.verbete === "string").map((run) => run.verbete);

function blockRuns(block) {
  switch (block.tipo) {
    case "paragrafo":
      return [block.partes];
    case "lista":
      return block.itens ?? [];
    case "problema":
    case "exercicio":
      return [
        ...(block.enunciado ?? []).flatMap(blockRuns),
        ...(block.resolucao ?? []).map((line) => line.porque),
        ...(block.pistas ?? []),
        ...(block.discussao ?? []).flatMap(blockRuns),
      ];
    default:
      return [];
  }
}

// Every entry id linked from the lessons of a content.
export function linkedEntries(content) {
  const out = new Set();
  for (const path of content.caminhos) for (const lesson of Object.values(path.licoes)) for (const block of lesson.blocos) for (const runs of blockRuns(block)) for (const id of linksOf(runs)) out.add(id);
  return out;
}

function cardFaults(card, where, lang, key) {
  const out = [];
  if (!Number.isInteger(card.numero) || card.numero < 1) out.push(`${where}: a card has a number from 1`);
  if (!Array.isArray(card.enunciado) || card.enunciado.length === 0) out.push(`${where}: a card has a statement`);
  for (const [at, line] of (card.resolucao ?? []).entries()) {
    if (!isText(line.latex)) out.push(`${where} line ${at + 1}: a solution line has its latex`);
    out.push(...runsFaults(line.porque, `${where} line ${at + 1} reason`));
  }
  for (const [at, hint] of (card.pistas ?? []).entries()) out.push(...runsFaults(hint, `${where} hint ${at + 1}`));
  if (card.constroi !== undefined) {
    const { letras, condicao } = card.constroi ?? {};
    if (!Array.isArray(letras) || letras.length === 0 || !isText(condicao) || !condicao.includes("=")) out.push(`${where}: a card to build has its letters and an equation`);
    else for (const letter of letras) if (!new RegExp(`\\b${letter}\\b`).test(condicao)) out.push(`${where}: the letter "${letter}" is not in the condition`);
  }
  if (card.tipo === "exercicio" && !(card.resolucao?.length > 0)) out.push(`${where}: an exercise has a solution to give its first lines`);
  if (card.resposta !== undefined && card.resolucao?.length > 0 && !solutionHolds(card)) out.push(`${where}: every solution line must check and end on the answer`);
  if (card.parecido !== undefined) {
    if (!GENERATORS.includes(card.parecido)) out.push(`${where}: no generator "${card.parecido}"`);
    else {
      for (const level of LEVELS) {
        const made = makeVariant({ lessonKey: key, number: card.numero, level, index: 0, found: card, kind: card.tipo, lang });
        if (!made || !acceptable(made, card, level, card.tipo)) out.push(`${where}: the generator "${card.parecido}" makes no ${level} variant`);
      }
    }
  }
  return out;
}

// The faults of one language's lessons and entries (`ideaIds`: the ids of its
// idea modules).
export function lessonFaults(content, lang, ideaIds) {
  const out = [];
  const file = `lessons/${lang}`;
  for (const path of content.caminhos) {
    const where = `${file} ${path.curso}/${path.caminho}`;
    if (!PATH_IDS.includes(path.caminho)) out.push(`${where}: the path is one of ${PATH_IDS.join(", ")}`);
    if (!isText(path.livro) || !isText(path.obra)) out.push(`${where}: a path names its source and its work`);
    const order = orderOf(path);
    if (new Set(order).size !== order.length) out.push(`${where}: a lesson is listed once`);
    for (const id of order) if (!path.licoes[id]) out.push(`${where}: the chapters list "${id}", which has no lesson`);
    for (const id of Object.keys(path.licoes)) if (!order.includes(id)) out.push(`${where}: the lesson "${id}" is in no chapter`);
    for (const [id, lesson] of Object.entries(path.licoes)) {
      const at = `${where}/${id}`;
      if (lesson.id !== id) out.push(`${at}: the lesson's id is its key`);
      if (!isText(lesson.titulo)) out.push(`${at}: a lesson has a title`);
      const seen = new Set();
      for (const [index, block] of (lesson.blocos ?? []).entries()) {
        const there = `${at} block ${index + 1}`;
        if (!BLOCK_TYPES.includes(block.tipo)) {
          out.push(`${there}: no block type "${block.tipo}"`);
          continue;
        }
        if (block.tipo === "paragrafo") out.push(...runsFaults(block.partes, there));
        if (block.tipo === "formula" && !isText(block.latex)) out.push(`${there}: a formula has its latex`);
        if (block.tipo === "figura") {
          if (!Number.isInteger(block.numero)) out.push(`${there}: a figure has its number`);
          if (!isText(block.svg) && !isText(block.ficheiro)) out.push(`${there}: a figure has its drawing`);
          out.push(...runsFaults(block.legenda, `${there} caption`));
          if (block.passos !== undefined) out.push(...stepFaults(block, there));
        }
        if (block.tipo === "figura-de-dados" && block.kind !== "reta") {
          if (!KINDS.includes(block.kind)) out.push(`${there}: no live figure kind "${block.kind}"`);
          else for (const fault of readFigure({ paineis: [{ kind: block.kind, campos: block.campos ?? {} }] }).errors) out.push(`${there}: ${fault}`);
        }
        if (block.tipo === "scene" && !sceneOf(block.id)) out.push(`${there}: the scene "${block.id}" is not one the page carries`);
        if (block.tipo === "lista") for (const [k, item] of (block.itens ?? []).entries()) out.push(...runsFaults(item, `${there} item ${k + 1}`));
        if (block.tipo === "problema" || block.tipo === "exercicio") {
          const name = `${block.tipo} ${block.numero}`;
          if (seen.has(name)) out.push(`${there}: two cards are ${name}`);
          seen.add(name);
          out.push(...cardFaults(block, `${there} (${name})`, lang, lessonKey(path, id)));
        }
      }
      if (cardsOf(lesson).length === 0) out.push(`${at}: a lesson has a problem or an exercise`);
      out.push(...readingFaults(lesson, at));
    }
  }
  const keys = new Set(content.caminhos.flatMap((path) => orderOf(path).map((id) => lessonKey(path, id))));
  const known = (id) => (isIdeaEntry(id) ? ideaIds.includes(id.slice(6)) : entryOf(content, id) !== null);
  for (const id of linkedEntries(content)) if (!known(id)) out.push(`${file}: a lesson links "${id}", which is no entry`);
  for (const [id, entry] of Object.entries(content.verbetes)) {
    const where = `${file} entry ${id}`;
    if (entry.id !== id) out.push(`${where}: the entry's id is its key`);
    if (!ENTRY_TYPES.includes(entry.tipo)) out.push(`${where}: no entry type "${entry.tipo}"`);
    if (!isText(entry.titulo)) out.push(`${where}: an entry has a title`);
    for (const sentence of entry.resumo ?? []) out.push(...runsFaults(sentence.partes, `${where} summary`));
    for (const other of entry.ver_tambem ?? []) if (!known(other)) out.push(`${where}: "see also" names "${other}", which is no entry`);
    out.push(...entryVoiceFaults(entry, where));
    out.push(...pictureFaults(entry.imagens, where));
    for (const place of entry.onde ?? []) {
      if (place.licao !== undefined && !keys.has(`${place.curso}/${place.caminho}/${place.licao}`)) out.push(`${where}: a place names the lesson "${place.licao}", which is not there`);
    }
  }
  return out;
}

// An entry's pictures: each drawn in its `svg` or a file carried with the page
// (`url`, a bare file name of content/pictures/, never an address), not both,
// with its kind and caption; a picture from outside Lumaro names its author,
// licence and source (`fonteNome`, linked by `fonte`, a web address), all four.
export function pictureFaults(images, where, pictures = PICTURES) {
  if (images === undefined) return [];
  if (!Array.isArray(images)) return [`${where}: the pictures are a list`];
  const out = [];
  images.forEach((image, at) => {
    const there = `${where} picture ${at + 1}`;
    if (!isText(image?.natureza)) out.push(`${there}: a picture says what kind it is`);
    out.push(...runsFaults(image?.legenda, `${there} caption`));
    const drawn = image?.svg !== undefined;
    const carried = image?.url !== undefined;
    if (drawn === carried) out.push(`${there}: a picture is drawn in its svg or carried as a file, one of the two`);
    if (drawn && !(isText(image.svg) && image.svg.trimStart().startsWith("<svg"))) out.push(`${there}: the svg is a drawing`);
    if (carried) {
      if (!isText(image.url) || !/^[a-z0-9][a-z0-9._-]*\.(png|jpe?g|webp)$/.test(image.url)) out.push(`${there}: the url "${image.url}" is the file name of a picture carried with the page, not an address`);
      else if (!Object.prototype.hasOwnProperty.call(pictures, image.url)) out.push(`${there}: the page carries no picture "${image.url}"`);
    }
    if (isOutsidePicture(image)) {
      for (const field of CREDIT_FIELDS) if (!isText(image[field])) out.push(`${there}: a picture from outside names its ${field}`);
      if (isText(image.fonte) && !/^https?:\/\/[^\s/]+\.[^\s/]+/.test(image.fonte)) out.push(`${there}: the source "${image.fonte}" is a web address`);
    }
  });
  return out;
}

// The links between the books and the entries of one language: every entry
// the books' margins open is an entry of the content, and every book place of
// an entry is a block of a chapter the catalogue lists. `chapters` maps
// "<book>/<file>" to the chapter module.
export function bookLinkFaults(content, lang, livros, chapters) {
  const out = [];
  for (const [key, chapter] of Object.entries(chapters)) {
    for (const [block, margin] of Object.entries(chapter.margem ?? {})) {
      for (const word of margin.verbetes ?? []) if (entryOf(content, word.id) === null) out.push(`books/${lang}/${key} ${block}: the words "${word.palavras}" open "${word.id}", which is no entry`);
    }
  }
  for (const [id, entry] of Object.entries(content.verbetes)) {
    for (const place of entry.onde ?? []) {
      if (place.livro === undefined) continue;
      const where = `lessons/${lang} entry ${id}`;
      if (!isText(place.titulo)) out.push(`${where}: a book place has its title`);
      const route = bookPlaceRoute(livros, place);
      const blocks = route ? chapters[`${route.livro}/${route.capitulo}`]?.blocos ?? [] : [];
      if (!blocks.some((block) => block.id === place.bloco)) out.push(`${where}: a place names "${place.livro} ${place.bloco}", which is in no chapter of the books`);
    }
  }
  return out;
}

// An entry's spoken reading: per voice a list of clips
// "<voice>/entries/<id>.<n>.mp3" numbered from 1, each with its length, its
// hash (12 hexadecimal digits) and the sentences it reads, in order, each a
// sentence of the entry starting within the clip.
export function entryVoiceFaults(entry, where) {
  const out = [];
  const numbers = new Set([...(entry.resumo ?? []), ...(entry.corpo ?? []).flat()].map((sentence) => sentence?.n).filter((n) => n !== null && n !== undefined));
  for (const [voice, clips] of Object.entries(entry.vozes ?? {})) {
    if (voice !== "eve" && voice !== "rex") out.push(`${where}: no voice "${voice}"`);
    if (!Array.isArray(clips) || clips.length === 0) {
      out.push(`${where} voice ${voice}: a voice is a non-empty list of clips`);
      continue;
    }
    clips.forEach((clip, at) => {
      const there = `${where} clip ${voice} ${at + 1}`;
      if (clip?.ficheiro !== `${voice}/entries/${entry.id}.${at + 1}.mp3`) out.push(`${there}: the clip's file is "${voice}/entries/${entry.id}.${at + 1}.mp3"`);
      if (!Number.isInteger(clip?.ms) || clip.ms <= 0) out.push(`${there}: a clip has its length in milliseconds`);
      if (!/^[0-9a-f]{12}$/.test(String(clip?.hash ?? ""))) out.push(`${there}: a clip's hash is 12 lower-case hexadecimal digits`);
      let since = -1;
      for (const sentence of clip?.frases ?? []) {
        if (!numbers.has(sentence?.n)) out.push(`${there}: the clip reads sentence ${sentence?.n}, which the entry does not number`);
        if (!Number.isInteger(sentence?.desde) || sentence.desde < since || sentence.desde > (clip?.ms ?? 0)) out.push(`${there}: sentence ${sentence?.n} starts in order within the clip`);
        else since = sentence.desde;
      }
    });
  }
  return out;
}

// The faults of one language's idea modules and map module.
export function ideaFaults(ideas, map, lang, themeLessons = {}, lessonIds = []) {
  const out = [];
  const ids = ideas.map((idea) => idea.id);
  for (const idea of ideas) {
    const where = `ideas/${lang}/${idea.id}`;
    if (!isText(idea.nome) || !isText(idea.texto)) out.push(`${where}: an idea has a name and a text`);
    if (!Number.isFinite(idea.lugar?.x) || !Number.isFinite(idea.lugar?.y)) out.push(`${where}: an idea has its place on the map`);
    for (const link of idea.ligacoes ?? []) {
      if (!CONNECTION_KINDS.includes(link.tipo)) out.push(`${where}: no connection kind "${link.tipo}"`);
      if (!ids.includes(link.outra?.id)) out.push(`${where}: a connection leads to "${link.outra?.id}", which is no idea`);
      else {
        const other = ideas.find((candidate) => candidate.id === link.outra.id);
        if (other.lugar.x !== link.outra.lugar?.x || other.lugar.y !== link.outra.lugar?.y) out.push(`${where}: the connection to "${other.id}" gives another place than the idea's`);
        if (!(other.ligacoes ?? []).some((back) => back.outra?.id === idea.id)) out.push(`${where}: "${other.id}" does not connect back`);
      }
    }
    for (const place of idea.vive ?? []) {
      if (place.licao !== undefined) {
        const [theme, lesson] = String(place.licao).split("/");
        if (!(themeLessons[theme] ?? []).includes(lesson)) out.push(`${where}: it lives in the theme lesson "${place.licao}", which is not there`);
      } else if (place.livro !== undefined && !lessonIds.includes(place.bloco)) out.push(`${where}: it lives in "${place.livro} ${place.bloco}", which is not there`);
      else if (place.cena !== undefined && !sceneOf(place.cena)) out.push(`${where}: it lives in the scene "${place.cena}", which the page does not carry`);
    }
  }
  const ideaKeys = Object.keys(map.ideias).sort();
  if (JSON.stringify(ideaKeys) !== JSON.stringify([...ids].sort())) out.push(`map/${lang}: the map's ideas are the idea modules`);
  if (map.resumo.ideias !== ideas.length) out.push(`map/${lang}: the summary counts ${map.resumo.ideias} ideas, there are ${ideas.length}`);
  const threads = new Set(ideas.flatMap((idea) => (idea.ligacoes ?? []).map((link) => [idea.id, link.outra.id].sort().join(" "))));
  if (map.resumo.ligacoes !== threads.size) out.push(`map/${lang}: the summary counts ${map.resumo.ligacoes} connections, there are ${threads.size}`);
  const tiles = new Set(ideas.map((idea) => `${Math.floor(idea.lugar.x / 600)}_${Math.floor(idea.lugar.y / 600)}`));
  if (JSON.stringify([...tiles].sort()) !== JSON.stringify([...map.TILE_KEYS].sort())) out.push(`map/${lang}: the tiles are those that hold ideas`);
  const counted = Object.fromEntries(map.resumo.cursos.map((course) => [course.id, course.n]));
  for (const course of new Set(ideas.map((idea) => idea.curso))) {
    const n = ideas.filter((idea) => idea.curso === course).length;
    if (counted[course] !== n) out.push(`map/${lang}: the course "${course}" counts ${counted[course]} ideas, there are ${n}`);
  }
  return out;
}
