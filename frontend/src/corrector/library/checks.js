// The authoring checks of the library's content: every catalogue and chapter
// module is held to its format (field order, ids, block types and fields,
// markup, margins, worked examples, sentence spans and voice clips). Each
// check answers a list of faults, one sentence each; none means the content
// is sound.
import katex from "katex";

import { isLive, readFigure } from "../figures/notation.js";
import { ASIDE_KINDS } from "./chapter.js";
import { MODES } from "../common/state.js";
import { markupPieces, plainText } from "./text.js";

export const BLOCK_TYPES = Object.freeze(["title", "heading", "subheading", "para", "example", "item", "formula", "exercises", "exercise", "table", "figure", "footnote"]);
export const TOOL_TYPES = Object.freeze(["grafico", "calcular", "ajustar", "dados", "simular"]);
export const MARGIN_FIELDS = Object.freeze(["notas", "modos", "aprender", "ideias", "cenas", "verbetes", "tenta"]);
const BOOK_FIELDS = ["id", "titulo", "original", "autores", "traducao", "licenca", "atribuicao", "credito", "capitulos"];
const ENTRY_FIELDS = ["ficheiro", "id", "numero", "titulo", "artigos", "titulos", "voz", "margem"];
const CHAPTER_FIELDS = ["livro", "ficheiro", "id", "titulo", "blocos", "margem", "exemplos"];
const BLOCK_FIELDS = ["id", "tipo", "texto", "numero", "motor", "axioma", "pagina", "figura", "aparte", "ferramenta", "abre"];
const TOOL_FIELDS = {
  grafico: ["funcoes", "janela", "janelas"],
  calcular: ["expressao"],
  ajustar: ["x", "y", "modelo"],
  dados: ["x", "f", "y"],
  simular: ["experiencia", "parametros", "vezes"],
};
const BOOK_ID = /^b\d+[a-z]?$/;
const FILE = /^(?:\d{2}|0|[a-z]+)$/;
const SLUG = /^[a-z0-9-]+$/;
const LESSON = /^[a-z0-9-]+\/[a-z0-9-]+\/[a-z0-9-]+$/;
const HASH = /^[0-9a-f]{16}$/;

const isText = (value) => typeof value === "string";
const isPlain = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
const textOrNull = (value) => value === null || isText(value);
const decimalComma = (value) => isText(value) && /^-?\d+(?:,\d+)?$/.test(value);

function sameOrder(record, fields, where, faults, optional = []) {
  const keys = Object.keys(record);
  const expected = fields.filter((field) => keys.includes(field) || !optional.includes(field));
  if (JSON.stringify(keys) !== JSON.stringify(expected)) faults.push(`${where}: its fields are ${keys.join(", ")}, not ${expected.join(", ")}.`);
}

// Markup that opens and closes, and mathematics KaTeX can typeset.
function markupFaults(text, where) {
  const faults = [];
  const source = String(text ?? "");
  let stars = 0;
  for (let i = 0; i < source.length; i += 1) {
    if (source[i] === "\\") i += 1;
    else if (source[i] === "$") {
      const end = source.indexOf("$", i + 1);
      if (end < 0) faults.push(`${where}: a "$" is not closed.`);
      i = end < 0 ? source.length : end;
    } else if (source[i] === "*") stars += 1;
  }
  if (stars % 2 !== 0) faults.push(`${where}: a "*" is not closed.`);
  for (const piece of markupPieces(source)) if (piece.math) faults.push(...latexFaults(piece.text, where));
  return faults;
}

function latexFaults(latex, where) {
  try {
    katex.renderToString(latex, { throwOnError: true, strict: "ignore", trust: false });
    return [];
  } catch (error) {
    return [`${where}: KaTeX cannot typeset "${latex}" (${error.message}).`];
  }
}

// A live figure: only on a figure block, read without an authoring error and
// with something in it that moves (else the reader shows the caption alone).
function figureFaults(block, where) {
  if (block.tipo !== "figure") return [`${where}: only a figure block has a live figure.`];
  if (!isPlain(block.figura) || !isText(block.figura.name) || !block.figura.name) return [`${where}: its live figure has no name.`];
  const faults = readFigure(block.figura).errors.map((error) => `${where}: the live figure cannot be read (${error}).`);
  if (faults.length === 0 && !isLive(block.figura)) faults.push(`${where}: the live figure has no control and no expression.`);
  return faults;
}

export function catalogueFaults(module, { language }) {
  const faults = [];
  if (!Array.isArray(module?.livros)) return ["the catalogue has no list of books."];
  const ids = new Set();
  for (const book of module.livros) {
    const where = `book ${book.id}`;
    sameOrder(book, BOOK_FIELDS, where, faults);
    if (!BOOK_ID.test(book.id ?? "")) faults.push(`${where}: its id is not of the form b<number>.`);
    if (ids.has(book.id)) faults.push(`${where}: listed twice.`);
    ids.add(book.id);
    for (const field of ["titulo", "original"]) if (!isText(book[field]) || !book[field]) faults.push(`${where}: "${field}" is not a text.`);
    if (!Array.isArray(book.autores) || book.autores.length === 0 || !book.autores.every(isText)) faults.push(`${where}: no authors.`);
    const credit = language === "pt" ? "Tradução: equipa Lumaro" : "";
    if (book.traducao !== credit) faults.push(`${where}: the translation line is "${book.traducao}", not "${credit}".`);
    for (const field of ["licenca", "atribuicao", "credito"]) if (!textOrNull(book[field])) faults.push(`${where}: "${field}" is neither a text nor null.`);
    if ((book.licenca === null) !== (book.atribuicao === null)) faults.push(`${where}: a licence and its attribution go together.`);
    if (!Array.isArray(book.capitulos) || book.capitulos.length === 0) {
      faults.push(`${where}: no chapters.`);
      continue;
    }
    const files = new Set();
    for (const entry of book.capitulos) {
      const at = `${where} chapter ${entry.ficheiro}`;
      sameOrder(entry, ENTRY_FIELDS, at, faults);
      if (!FILE.test(entry.ficheiro ?? "")) faults.push(`${at}: the file key is not two digits, "0" or a word.`);
      if (files.has(entry.ficheiro)) faults.push(`${at}: listed twice.`);
      files.add(entry.ficheiro);
      if (!textOrNull(entry.numero)) faults.push(`${at}: the number is neither a text nor null.`);
      if (entry.artigos !== null && !(Array.isArray(entry.artigos) && entry.artigos.length === 2 && entry.artigos.every(isText))) faults.push(`${at}: "artigos" is not [first, last].`);
      if (!Array.isArray(entry.titulos) || !entry.titulos.every((row) => Array.isArray(row) && row.length === 3 && row.every(isText))) faults.push(`${at}: "titulos" is not a list of [block, number, text].`);
      if (typeof entry.voz !== "boolean" || typeof entry.margem !== "boolean") faults.push(`${at}: "voz" and "margem" are true or false.`);
      if (typeof module.capitulos?.[`${book.id}/${entry.ficheiro}`] !== "function") faults.push(`${at}: has no loader.`);
    }
  }
  for (const key of Object.keys(module.capitulos ?? {})) {
    const [book, file] = key.split("/");
    if (!module.livros.some((listed) => listed.id === book && listed.capitulos.some((entry) => entry.ficheiro === file))) faults.push(`the loader "${key}" is of no listed chapter.`);
  }
  for (const [path, places] of Object.entries(module.aprendido ?? {})) {
    if (!LESSON.test(path)) faults.push(`the lesson path "${path}" is not <course>/<path>/<lesson>.`);
    for (const place of Array.isArray(places) ? places : []) {
      const book = module.livros.find((listed) => listed.id === place.livro);
      if (!book || !book.capitulos.some((entry) => entry.ficheiro === place.capitulo)) faults.push(`the lesson "${path}" names a chapter that is not listed.`);
      for (const list of ["cenas", "ideias"]) if (place[list] !== undefined && !(Array.isArray(place[list]) && place[list].every((id) => SLUG.test(id)))) faults.push(`the lesson "${path}" has odd ${list}.`);
    }
  }
  return faults;
}

function toolFaults(tool, where) {
  const faults = [];
  if (!isPlain(tool) || !TOOL_TYPES.includes(tool.tipo)) return [`${where}: opens no known tool.`];
  for (const key of Object.keys(tool)) if (key !== "tipo" && !TOOL_FIELDS[tool.tipo].includes(key)) faults.push(`${where}: the ${tool.tipo} tool has no field "${key}".`);
  switch (tool.tipo) {
    case "grafico":
      if (!Array.isArray(tool.funcoes) || tool.funcoes.length === 0 || !tool.funcoes.every(isText)) faults.push(`${where}: a graph needs its functions.`);
      for (const window of tool.janelas ?? (tool.janela ? [tool.janela] : [])) {
        if (!(typeof window.xmin === "number" && typeof window.xmax === "number" && window.xmin < window.xmax)) faults.push(`${where}: a graph window needs xmin < xmax.`);
      }
      if (!tool.janela && !tool.janelas) faults.push(`${where}: a graph needs its window.`);
      break;
    case "calcular":
      if (!isText(tool.expressao) || !tool.expressao) faults.push(`${where}: the calculator needs its expression.`);
      break;
    case "ajustar":
      if (!Array.isArray(tool.x) || !Array.isArray(tool.y) || tool.x.length !== tool.y.length || ![...tool.x, ...tool.y].every(decimalComma)) faults.push(`${where}: a fit needs x and y of the same length, decimal texts with a comma.`);
      if (!isText(tool.modelo)) faults.push(`${where}: a fit needs its model.`);
      break;
    case "dados":
      if (!Array.isArray(tool.x) || !tool.x.every(decimalComma)) faults.push(`${where}: the data need x.`);
      if (tool.f && (tool.f.length !== tool.x?.length || !tool.f.every(decimalComma))) faults.push(`${where}: one frequency per x.`);
      break;
    case "simular":
      if (tool.experiencia !== "inteiros" || !isPlain(tool.parametros) || !(tool.parametros.de <= tool.parametros.ate)) faults.push(`${where}: a simulation of whole numbers from "de" to "ate".`);
      break;
    default:
  }
  return faults;
}

export function chapterFaults(chapter, { book, entry }) {
  const faults = [];
  const where = `chapter ${book.id}/${entry.ficheiro}`;
  sameOrder(chapter, [...CHAPTER_FIELDS, "partes", "vozes"], where, faults, ["partes", "vozes"]);
  if (chapter.livro !== book.id || chapter.ficheiro !== entry.ficheiro || chapter.id !== entry.id || chapter.titulo !== entry.titulo) faults.push(`${where}: its book, file, id or title differ from the catalogue's.`);
  const blocks = Array.isArray(chapter.blocos) ? chapter.blocos : [];
  const position = new Map();
  blocks.forEach((block, at) => {
    const here = `${where} block ${block.id}`;
    if (!isText(block.id) || !block.id.startsWith(`${chapter.id}.`)) faults.push(`${here}: its id does not begin with "${chapter.id}.".`);
    if (position.has(block.id)) faults.push(`${here}: the id is used twice.`);
    position.set(block.id, at);
    sameOrder(block, BLOCK_FIELDS, here, faults, BLOCK_FIELDS.slice(3));
    if (!BLOCK_TYPES.includes(block.tipo)) faults.push(`${here}: no block is of type "${block.tipo}".`);
    if (!isText(block.texto)) faults.push(`${here}: has no text.`);
    else if (block.tipo === "formula") faults.push(...latexFaults(block.texto.replace(/\\?\[\s*(?:Axioma|Axiom)\s+[1-4]\s*\\?\]/u, ""), here));
    else faults.push(...markupFaults(block.texto, here));
    if ((block.tipo === "exercise" || block.tipo === "item") && !isText(block.numero)) faults.push(`${here}: a numbered ${block.tipo} needs its number.`);
    if (block.motor !== undefined && !(isText(block.motor) && block.motor.includes("="))) faults.push(`${here}: its engine line is no equation.`);
    if (block.axioma !== undefined && ![1, 2, 3, 4].includes(block.axioma)) faults.push(`${here}: the axiom is 1 to 4.`);
    if (block.aparte !== undefined && !ASIDE_KINDS.includes(block.aparte)) faults.push(`${here}: no aside is of kind "${block.aparte}".`);
    if (block.ferramenta !== undefined && block.ferramenta !== "calculadora") faults.push(`${here}: the only tool an aside is about is "calculadora".`);
    if (block.abre !== undefined) faults.push(...toolFaults(block.abre, here));
    if (block.figura !== undefined) faults.push(...figureFaults(block, here));
    if (block.tipo === "title" && at !== 0) faults.push(`${here}: the chapter head comes first.`);
  });
  const textOf = (id) => plainText(blocks[position.get(id)]?.texto ?? "");

  for (const [id, margin] of Object.entries(chapter.margem ?? {})) {
    const here = `${where} margin of ${id}`;
    if (!position.has(id)) {
      faults.push(`${here}: there is no such block.`);
      continue;
    }
    for (const key of Object.keys(margin)) if (!MARGIN_FIELDS.includes(key)) faults.push(`${here}: no margin field "${key}".`);
    for (const note of margin.notas ?? []) {
      if (!textOf(id).includes(note.palavras)) faults.push(`${here}: the note's words "${note.palavras}" are not in the block.`);
      faults.push(...markupFaults(note.texto, here));
    }
    for (const [mode, text] of Object.entries(margin.modos ?? {})) {
      if (!MODES.includes(mode)) faults.push(`${here}: no reading mode "${mode}".`);
      faults.push(...markupFaults(text, here));
    }
    for (const path of margin.aprender ?? []) if (!LESSON.test(path)) faults.push(`${here}: the lesson "${path}" is not <course>/<path>/<lesson>.`);
    for (const list of ["ideias", "cenas"]) for (const slug of margin[list] ?? []) if (!SLUG.test(slug)) faults.push(`${here}: the ${list} id "${slug}" is odd.`);
    for (const word of margin.verbetes ?? []) {
      if (!textOf(id).includes(word.palavras)) faults.push(`${here}: the entry's words "${word.palavras}" are not in the block.`);
      if (!SLUG.test(word.id ?? "")) faults.push(`${here}: the entry id "${word.id}" is odd.`);
    }
    if (margin.tenta) {
      const from = position.get(margin.tenta.de);
      const to = position.get(margin.tenta.ate);
      if (from === undefined || to === undefined || from > to || from <= position.get(id)) faults.push(`${here}: the covered solution does not run forwards from after the block.`);
    }
  }

  for (const example of chapter.exemplos ?? []) {
    const here = `${where} example at ${example.bloco}`;
    const from = position.get(example.bloco);
    const to = position.get(example.ate);
    if (from === undefined || to === undefined || from > to) {
      faults.push(`${here}: its blocks do not run forwards.`);
      continue;
    }
    if (!Array.isArray(example.linhas) || example.linhas.length < 2) faults.push(`${here}: an example has a given line and at least one more.`);
    let last = from;
    (example.linhas ?? []).forEach((line, at) => {
      const block = blocks[position.get(line.bloco)];
      if (!block || position.get(line.bloco) < last || position.get(line.bloco) > to) faults.push(`${here}: line ${at + 1} is not a block of the example in order.`);
      else if (block.motor !== line.motor) faults.push(`${here}: line ${at + 1} differs from its block's engine line.`);
      last = position.get(line.bloco) ?? last;
    });
    if (example.linhas?.[0] && example.linhas[0].dada !== true) faults.push(`${here}: the first line is the given one.`);
  }

  const spans = chapter.partes ?? {};
  for (const [id, list] of Object.entries(spans)) {
    const length = String(blocks[position.get(id)]?.texto ?? "").length;
    if (!position.has(id)) faults.push(`${where} sentences of ${id}: there is no such block.`);
    let end = 0;
    for (const [start, stop] of list) {
      if (!(start >= end && stop > start && stop <= length)) faults.push(`${where} sentences of ${id}: the span [${start}, ${stop}] is out of order or of the text.`);
      end = stop;
    }
  }
  const voices = chapter.vozes ?? {};
  const hasClips = Object.values(voices).some((clips) => Object.keys(clips).length > 0);
  if (hasClips !== entry.voz) faults.push(`${where}: "voz" says ${entry.voz} but the chapter ${hasClips ? "has" : "has no"} clips.`);
  if ((Object.keys(chapter.margem ?? {}).length > 0) !== entry.margem) faults.push(`${where}: "margem" does not say whether the chapter has margin content.`);
  for (const [voice, clips] of Object.entries(voices)) {
    if (voice !== "eve" && voice !== "rex") faults.push(`${where}: no voice "${voice}".`);
    for (const [id, clip] of Object.entries(clips)) {
      const here = `${where} clip of ${id} in ${voice}`;
      if (!position.has(id)) faults.push(`${here}: there is no such block.`);
      if (clip.ficheiro !== `${voice}/${book.id}/${id}.mp3`) faults.push(`${here}: the file is not "${voice}/${book.id}/${id}.mp3".`);
      if (!(Number.isInteger(clip.ms) && clip.ms > 0)) faults.push(`${here}: its length is no whole number of milliseconds.`);
      if (!HASH.test(clip.hash ?? "")) faults.push(`${here}: its hash is not 16 hexadecimal digits.`);
      const sentences = spans[id]?.length ?? 1;
      let before = -1;
      for (const [ms, index] of clip.marcas ?? []) {
        if (!(ms > before && ms < clip.ms && Number.isInteger(index) && index >= 0 && index < sentences)) faults.push(`${here}: the mark [${ms}, ${index}] is out of order or names no sentence.`);
        before = ms;
      }
    }
  }

  for (const [id, number, text] of entry.titulos ?? []) {
    if (!position.has(id)) faults.push(`${where}: the statement "${text}" names no block.`);
    else if (!number) faults.push(`${where}: the statement "${text}" has no number.`);
  }
  return faults;
}

// What the whole library uses, to show that every block type, aside kind,
// tool and margin field is there at least once.
export function featuresUsed(chapters) {
  const used = new Set();
  for (const chapter of chapters) {
    for (const block of chapter.blocos) {
      used.add(`tipo:${block.tipo}`);
      if (block.aparte) used.add(`aparte:${block.aparte}`);
      if (block.abre) used.add(`abre:${block.abre.tipo}`);
      if (block.ferramenta) used.add("ferramenta");
      for (const field of ["numero", "motor", "axioma", "pagina", "figura"]) if (block[field] !== undefined) used.add(`campo:${field}`);
    }
    for (const margin of Object.values(chapter.margem ?? {})) for (const key of Object.keys(margin)) used.add(`margem:${key}`);
    if ((chapter.exemplos ?? []).length > 0) used.add("exemplos");
    if (chapter.partes) used.add("partes");
    if (chapter.vozes) used.add("vozes");
  }
  return used;
}
