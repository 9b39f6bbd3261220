// The live room's desk and conversation rules, kept apart from the screen so
// that they can be tested on their own: the desk as the online service keeps
// it (read leniently, at most 40 tabs), the kinds and titles of tabs, what a
// turn sends about the desk, the links the tutor offers, the refusals, and
// the rules by which the tutor steps in.
import { SCENE_CATALOGUE } from "../scenes/catalogue.js";
import { normaliseRoute } from "../common/route.js";

export const MOST_TABS = 40;
export const MOST_LOADED = 3;
export const KEEP_AFTER_MS = 800;
export const MESSAGE_LIMIT = 600;
export const TITLE_LIMIT = 120;
export const SCREEN_LIMIT = 40;
export const SCROLL_LIMIT = 10_000_000;
export const MOST_LINKS = 6;
export const STEP_IN_GAP_MS = 20_000;
export const PAUSE_AFTER_MS = 60_000;
export const LAYOUTS = Object.freeze(["mine", "both", "hers"]);
export const SHARE = Object.freeze({ least: 0.25, most: 0.66, first: 0.42 });
export const PHONE_WIDTH = 760;

export const emptyDesk = () => ({ tabs: [], active: null, layout: "both" });

const isPlain = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
const isText = (value) => typeof value === "string";

const SHEET_SCREENS = ["write", "page", "reading", "photo", "explanation", "step", "line", "notebook"];
const BOOK_SCREENS = ["biblioteca", "livro", "leitor", "diario", "ideia", "mapa", "figuras", "comparacao"];
const LESSON_SCREENS = ["learn", "theme", "licao", "discover", "steps", "scene"];
const PROBLEM_SCREENS = ["exercise", "practice"];

// The kind of a tab from the screen of its place; any other screen is a sheet.
export function kindOf(place) {
  const screen = place?.screen;
  if (SHEET_SCREENS.includes(screen)) return "sheet";
  if (BOOK_SCREENS.includes(screen)) return screen === "ideia" ? "idea" : "book";
  if (LESSON_SCREENS.includes(screen)) return screen === "scene" ? "scene" : "lesson";
  if (PROBLEM_SCREENS.includes(screen)) return "problem";
  return "sheet";
}

// A place as a tab keeps it: the route without its depth, or null when the
// record is no route the corrector knows.
export function placeOf(record, catalogue) {
  if (!isPlain(record) || !isText(record.screen) || record.screen.length > SCREEN_LIMIT) return null;
  const route = normaliseRoute({ ...record, depth: 0 }, catalogue);
  if (route.screen !== record.screen) return null;
  const { depth: _depth, ...place } = route;
  return place;
}

// "t" + the time in base 36 + a counter in base 36.
let counter = 0;
export function newTabId(now = Date.now()) {
  counter = (counter + 1) % 1_296;
  return `t${Math.floor(now).toString(36)}${counter.toString(36)}`;
}

const TAB_ID = /^[\w-]{1,80}$/;

// The desk as the service answered it: whatever does not fit is dropped.
export function readDesk(value, catalogue) {
  const desk = emptyDesk();
  if (!isPlain(value)) return desk;
  const seen = new Set();
  for (const record of Array.isArray(value.tabs) ? value.tabs : []) {
    if (desk.tabs.length >= MOST_TABS) break;
    if (!isPlain(record) || !isText(record.id) || !TAB_ID.test(record.id) || seen.has(record.id)) continue;
    const place = placeOf(record.place, catalogue);
    if (!place) continue;
    const tab = { id: record.id, kind: kindOf(place), place };
    if (Number.isInteger(record.scroll) && record.scroll >= 0 && record.scroll <= SCROLL_LIMIT) tab.scroll = record.scroll;
    seen.add(record.id);
    desk.tabs.push(tab);
  }
  if (isText(value.active) && seen.has(value.active)) desk.active = value.active;
  if (LAYOUTS.includes(value.layout)) desk.layout = value.layout;
  if (value.stepsIn === false) desk.stepsIn = false;
  if (value.remembers === false) desk.remembers = false;
  return desk;
}

// The desk with a new tab on `place`, made active; the same desk when it is full.
export function addTab(desk, place, id = newTabId()) {
  if (desk.tabs.length >= MOST_TABS) return desk;
  return { ...desk, tabs: [...desk.tabs, { id, kind: kindOf(place), place }], active: id };
}

// The desk without the tab `id`; the next tab (or the one before) becomes active.
export function closeTab(desk, id) {
  const at = desk.tabs.findIndex((tab) => tab.id === id);
  if (at < 0) return desk;
  const tabs = desk.tabs.filter((tab) => tab.id !== id);
  const active = desk.active !== id ? desk.active : (tabs[at] ?? tabs[at - 1] ?? null)?.id ?? null;
  return { ...desk, tabs, active };
}

// The tab `id` moved to position `to`.
export function moveTab(desk, id, to) {
  const from = desk.tabs.findIndex((tab) => tab.id === id);
  if (from < 0) return desk;
  const tabs = [...desk.tabs];
  const [tab] = tabs.splice(from, 1);
  tabs.splice(Math.max(0, Math.min(tabs.length, to)), 0, tab);
  return { ...desk, tabs };
}

// The tabs to keep loaded: the active one and the most recently active others.
export function loadedTabs(desk, recent) {
  const ids = new Set(desk.tabs.map((tab) => tab.id));
  const order = [desk.active, ...recent].filter((id, at, list) => id && ids.has(id) && list.indexOf(id) === at);
  return order.slice(0, MOST_LOADED);
}

const cut = (text, limit) => [...String(text ?? "")].slice(0, limit).join("");

// The title of every tab: sheets are numbered in desk order, a notebook tab
// is "my pages", the others are named by their kind.
export function tabTitles(desk, words) {
  let sheets = 0;
  const titles = {};
  for (const tab of desk.tabs) {
    let title;
    if (tab.place.screen === "notebook") title = words.myPages;
    else if (tab.kind === "sheet") title = words.sheet(++sheets);
    else title = words.kinds[tab.kind] ?? words.kinds.sheet;
    titles[tab.id] = cut(title, TITLE_LIMIT);
  }
  return titles;
}

// The desk as a turn sends it.
export const deskContext = (desk, titles) => desk.tabs.map((tab) => ({ id: tab.id, kind: tab.kind, title: titles[tab.id] ?? "" }));

// A message as it is sent: trimmed and cut to 600 characters.
export const messageOf = (text) => cut(String(text ?? "").trim(), MESSAGE_LIMIT);

// The refusal shown for an answer (or a failed call, `answer` null).
export function refusalOf(answer) {
  const refused = answer?.refused;
  return ["offline", "closed", "unchecked", "refused"].includes(refused) ? refused : "other";
}

const LINK_KINDS = ["lesson", "book", "scene", "idea", "page"];
const REF_PATH = /^[A-Za-z0-9./#_-]{1,120}$/;

// The links a turn offers: at most six, each ref once, each of a known kind.
export function linksOf(shown) {
  const links = [];
  const refs = new Set();
  for (const link of Array.isArray(shown) ? shown : []) {
    if (links.length >= MOST_LINKS) break;
    if (!isPlain(link) || !LINK_KINDS.includes(link.kind) || !isText(link.ref) || refs.has(link.ref)) continue;
    const [kind, ...rest] = link.ref.split(":");
    const path = rest.join(":");
    if (kind !== link.kind || !REF_PATH.test(path)) continue;
    refs.add(link.ref);
    links.push({ kind: link.kind, ref: link.ref, title: cut(isText(link.title) ? link.title : "", TITLE_LIMIT) });
  }
  return links;
}

// A scene named by its key or by its route id, as its key.
export const sceneKeyOf = (name) => SCENE_CATALOGUE.find((entry) => entry.id === name)?.key ?? name;

// The place a link opens as a tab, or null.
export function placeOfRef(ref, catalogue) {
  const [kind, ...rest] = String(ref ?? "").split(":");
  const path = rest.join(":");
  if (!REF_PATH.test(path)) return null;
  let record = null;
  if (kind === "lesson") {
    const parts = path.split("/");
    record = parts.length === 3 ? { screen: "licao", licao: path } : parts.length === 2 ? { screen: "theme", theme: parts[0], lesson: parts[1] } : null;
  } else if (kind === "book") {
    const [file, block] = path.split("#");
    const [livro, capitulo] = file.split("/");
    record = capitulo ? { screen: "leitor", livro, capitulo, ...(block ? { bloco: block } : {}) } : { screen: "livro", livro };
  } else if (kind === "scene") record = { screen: "scene", scene: sceneKeyOf(path) };
  else if (kind === "idea") record = { screen: "ideia", ideia: path };
  else if (kind === "page") record = { screen: "page", notebookId: path };
  return record ? placeOf(record, catalogue) : null;
}

// The lines of a slate: each with its kind, its text or LaTeX, its mark and
// the spoken part from which it shows.
export function slateOf(slate) {
  if (!isPlain(slate)) return null;
  const lines = (Array.isArray(slate.lines) ? slate.lines : []).filter(isPlain).map((line) => ({
    kind: ["step", "ask", "quote", "say"].includes(line.kind) ? line.kind : "say",
    latex: isText(line.latex) ? line.latex : null,
    text: isText(line.text) ? line.text : "",
    mark: ["right", "true", "wrong", "sides"].includes(line.mark) ? line.mark : null,
    tag: isText(line.tag) ? line.tag : "",
    part: Number.isInteger(line.part) && line.part >= 0 ? line.part : 0,
    ring: line.kind === "quote" ? ringOf(line.ring) : null,
  }));
  return { title: isText(slate.title) ? slate.title : "", lines };
}

const RING_LIMIT = 400;

// What a quote's ring circles: the characters themselves (a text), or the
// characters from `from` up to `to` of the quote's text (a pair). Anything
// else circles nothing.
function ringOf(ring) {
  if (isText(ring)) return ring.trim() && [...ring].length <= RING_LIMIT ? ring : null;
  if (Array.isArray(ring) && ring.length === 2 && ring.every((n) => Number.isInteger(n) && n >= 0) && ring[0] < ring[1]) return [ring[0], ring[1]];
  return null;
}

// A quoted text split around its ring: {before, ring, after}, or null when
// the ring is not in the text.
export function ringedText(text, ring) {
  const chars = [...String(text ?? "")];
  let from;
  let to;
  if (isText(ring)) {
    const at = chars.join("").indexOf(ring);
    if (at < 0) return null;
    from = [...chars.join("").slice(0, at)].length;
    to = from + [...ring].length;
  } else if (Array.isArray(ring)) {
    [from, to] = ring;
    if (to > chars.length) return null;
  } else return null;
  return { before: chars.slice(0, from).join(""), ring: chars.slice(from, to).join(""), after: chars.slice(to).join("") };
}

// Whether a piece of LaTeX stands on its own: its braces balance, it neither
// starts nor ends inside a command's name, and no group closes before it opens.
function wholePiece(latex, at, length) {
  const piece = latex.slice(at, at + length);
  let depth = 0;
  for (let i = 0; i < piece.length; i += 1) {
    if (piece[i] === "\\") {
      i += 1;
      continue;
    }
    if (piece[i] === "{") depth += 1;
    else if (piece[i] === "}" && --depth < 0) return false;
  }
  if (depth !== 0) return false;
  const escaped = (end) => {
    let slashes = 0;
    for (let i = end - 1; i >= 0 && latex[i] === "\\"; i -= 1) slashes += 1;
    return slashes % 2 === 1;
  };
  // The piece starts inside a command when what comes before is "\" and
  // letters, or a lone "\".
  const before = latex.slice(0, at);
  if (/\\[A-Za-z]+$/.test(before) && /^[A-Za-z]/.test(piece)) return false;
  if (escaped(at)) return false;
  if (escaped(at + length)) return false;
  const last = latex.slice(0, at + length);
  if (/\\[A-Za-z]+$/.test(last) && /^[A-Za-z]/.test(latex.slice(at + length))) return false;
  return true;
}

// Slate LaTeX with its ring's characters boxed, or null when the ring is no
// whole piece of it (the quote is then shown without it).
export function ringedLatex(latex, ring) {
  const source = String(latex ?? "");
  let at;
  let length;
  if (isText(ring)) {
    at = source.indexOf(ring);
    length = ring.length;
  } else if (Array.isArray(ring) && ring[1] <= source.length) {
    [at, length] = [ring[0], ring[1] - ring[0]];
  } else return null;
  if (at < 0 || length === 0 || !wholePiece(source, at, length)) return null;
  return `${source.slice(0, at)}\\boxed{${source.slice(at, at + length)}}${source.slice(at + length)}`;
}

// Slate LaTeX in what KaTeX knows: "\hl{…}" highlighted, "\blank" a "?" to
// fill, "\errada{…}" a wrong piece struck out. Each keeps its braces, so
// the text stays balanced as the service wrote it.
export const slateLatex = (latex) =>
  String(latex ?? "")
    .replace(/\\blank(?![A-Za-z])/g, "\\boxed{?}")
    .replace(/\\hl\{/g, "\\textcolor{#b45309}{")
    .replace(/\\errada\{/g, "\\cancel{");

// Whether the tutor may step in now. `times` holds the moments of the
// learner's last work and words and of the tutor's last words.
export function mayStepIn(state, now) {
  return (
    state.stepsIn !== false &&
    state.open === true &&
    !state.learnerSpeaking &&
    !state.draft &&
    !state.thinking &&
    !state.speaking &&
    now - (state.times.tutor ?? -Infinity) >= STEP_IN_GAP_MS
  );
}

// What a new reading of a sheet's lines says against the last one: the first
// wrong line not seen wrong before, and a beginning when the sheet was empty.
// Lines are {verdict} records, 1-based in the events.
export function lineEvents(before, after, seenWrong) {
  const events = [];
  if ((before?.length ?? 0) === 0 && after.length > 0) events.push({ kind: "begin", line: 1 });
  const wrong = after.findIndex((line, at) => line?.verdict === "wrong" && !seenWrong.has(at + 1));
  if (wrong >= 0) events.push({ kind: "wrong", line: wrong + 1 });
  return events;
}

// Whether a pause is due at a check: the sheet has lines, the tutor has not
// spoken since the learner's last work, no pause since that work, and a
// minute has passed since the latest of the three times.
export function pauseDue(state, now) {
  const { work, tutor, learner, pause } = state.times;
  if (!state.lines || work === undefined) return false;
  if (tutor !== undefined && tutor >= work) return false;
  if (pause !== undefined && pause >= work) return false;
  return now - Math.max(work, tutor ?? -Infinity, learner ?? -Infinity) >= PAUSE_AFTER_MS;
}

export const clampShare = (value) => {
  const n = Number(value);
  return Number.isFinite(n) ? Math.min(SHARE.most, Math.max(SHARE.least, n)) : SHARE.first;
};

// The links a sheet offers with a turn: the lesson of each slip marked on the
// page, once each, at most six. `lessonOf(slip)` answers {ref, title} or null.
export function sheetOffers(lines, lessonOf) {
  const offered = [];
  const refs = new Set();
  for (const line of lines) {
    if (offered.length >= MOST_LINKS) break;
    if (!line?.slip) continue;
    const lesson = lessonOf(line.slip);
    if (!lesson || refs.has(lesson.ref)) continue;
    refs.add(lesson.ref);
    offered.push({ kind: "lesson", ref: lesson.ref, title: cut(lesson.title, TITLE_LIMIT) });
  }
  return offered;
}

const KNOWN_DAYS = 30;
const MOST_KNOWN = 6;
const KNOWN_LIMIT = 240;

// What the tutor may know of the learner's history: from the pages of the
// last 30 days, each slip with the number of pages that show it and the
// latest of them, most pages first, then the newest; at most six texts.
// `textOf(slip, pages, latestMs)` words one, or answers null.
export function knownOf(pages, now, textOf) {
  const found = new Map();
  for (const page of Array.isArray(pages) ? pages : []) {
    const at = Date.parse(page?.updatedAt ?? "");
    if (!Number.isFinite(at) || now - at > KNOWN_DAYS * 86_400_000 || !Array.isArray(page?.slips)) continue;
    for (const slip of new Set(page.slips.filter(isText))) {
      const entry = found.get(slip) ?? { slip, pages: 0, latest: 0 };
      entry.pages += 1;
      entry.latest = Math.max(entry.latest, at);
      found.set(slip, entry);
    }
  }
  return [...found.values()]
    .sort((a, b) => b.pages - a.pages || b.latest - a.latest)
    .map((entry) => textOf(entry.slip, entry.pages, entry.latest))
    .filter((text) => isText(text) && text)
    .slice(0, MOST_KNOWN)
    .map((text) => cut(text, KNOWN_LIMIT));
}

// The links a book block offers with a turn: its margin's lessons, ideas and
// scenes, at most six, each once. `labels` words each kind.
export function bookOffers(margin, labels) {
  const offered = [];
  const add = (kind, ref) => {
    if (offered.length < MOST_LINKS && isText(ref) && REF_PATH.test(ref.slice(kind.length + 1)) && !offered.some((link) => link.ref === ref)) {
      offered.push({ kind, ref, title: labels[kind] });
    }
  };
  for (const path of Array.isArray(margin?.aprender) ? margin.aprender : []) add("lesson", `lesson:${path}`);
  for (const id of Array.isArray(margin?.ideias) ? margin.ideias : []) add("idea", `idea:${id}`);
  for (const id of Array.isArray(margin?.cenas) ? margin.cenas : []) add("scene", `scene:${id}`);
  return offered;
}

// A chapter's text from a block onwards, blocks joined by blank lines, cut
// to `limit` characters; from the start when the block is not found.
export function chapterFrom(blocks, blockId, plain, limit = 12_000) {
  const list = Array.isArray(blocks) ? blocks : [];
  const at = Math.max(0, list.findIndex((block) => block?.id === blockId));
  return cut(list.slice(at).map((block) => plain(block?.texto ?? "")).join("\n\n"), limit);
}

// Lower case without accents, for finding words.
const bare = (text) => String(text ?? "").normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();

// With no tab open, the ideas a question's words find (words of at least
// four letters, accents aside), at most six.
export function ideaOffers(question, ideas) {
  const found = bare(question).match(/\p{L}{4,}/gu) ?? [];
  if (found.length === 0) return [];
  const offered = [];
  for (const idea of ideas) {
    if (offered.length >= MOST_LINKS) break;
    if (!isPlain(idea) || !isText(idea.id) || !REF_PATH.test(idea.id)) continue;
    const text = bare(`${idea.nome ?? ""} ${idea.texto ?? ""}`);
    if (found.some((word) => text.includes(word))) offered.push({ kind: "idea", ref: `idea:${idea.id}`, title: cut(idea.nome ?? "", TITLE_LIMIT) });
  }
  return offered;
}

const MOST_OTHER_PAGES = 2;

// The learner's other pages that share a slip with the page of `notebookId`
// (whose slips are `slipsHere`), newest first, at most two, as links to
// offer. `titleOf(page)` words one.
export function otherPages(pages, notebookId, slipsHere, titleOf) {
  const wanted = new Set((Array.isArray(slipsHere) ? slipsHere : []).filter(isText));
  if (wanted.size === 0) return [];
  const time = (page) => {
    const at = Date.parse(page?.updatedAt ?? "");
    return Number.isFinite(at) ? at : 0;
  };
  return (Array.isArray(pages) ? pages : [])
    .filter((page) => isPlain(page) && isText(page.notebookId) && page.notebookId !== notebookId && REF_PATH.test(page.notebookId))
    .filter((page) => Array.isArray(page.slips) && page.slips.some((slip) => wanted.has(slip)))
    .sort((a, b) => time(b) - time(a))
    .slice(0, MOST_OTHER_PAGES)
    .map((page) => ({ kind: "page", ref: `page:${page.notebookId}`, title: cut(titleOf(page), TITLE_LIMIT) }));
}

// A sheet's offers with its other pages placed after the first lesson,
// within six links.
export function withOtherPages(lessons, pages) {
  const refs = new Set(lessons.map((link) => link.ref));
  const fresh = pages.filter((link) => !refs.has(link.ref));
  return [...lessons.slice(0, 1), ...fresh, ...lessons.slice(1)].slice(0, MOST_LINKS);
}

const MOST_ROWS = 600;

// The read and unread rows a sheet reported, kept whole and in order: at
// most 600 records {row, read}, each row once.
export function rowsReported(value) {
  const rows = [];
  const seen = new Set();
  for (const entry of Array.isArray(value) ? value : []) {
    if (rows.length >= MOST_ROWS) break;
    if (!isPlain(entry) || !Number.isInteger(entry.row) || entry.row < 1 || seen.has(entry.row) || typeof entry.read !== "boolean") continue;
    seen.add(entry.row);
    rows.push({ row: entry.row, read: entry.read });
  }
  return rows;
}

// The sheet's lines as a turn sends them, with the rows still unread marked
// (a row not marked yet is added after the marked ones, as unread).
export function linesWithRows(lines, rows, unread = "[unread]") {
  const out = lines.map((line) => line.text);
  for (const { row, read } of rows) {
    if (read) continue;
    const at = row - 1;
    if (at < out.length) out[at] = cut(`${out[at]} ${unread}`, 600);
    else out.push(`${row}. ${unread}`);
  }
  return out;
}

// A tutor's text in the pieces it is shown by: plain text, "$…$"
// mathematics, and the markers "[line n]" (a line of the sheet) and
// "[show n]" (the n-th link of the turn, from 1).
export function saidPieces(text) {
  const pieces = [];
  String(text ?? "")
    .split("$")
    .forEach((part, at) => {
      if (at % 2 === 1) {
        pieces.push({ kind: "math", latex: part });
        return;
      }
      let last = 0;
      for (const found of part.matchAll(/\[(line|show) (\d{1,4})\]/g)) {
        if (found.index > last) pieces.push({ kind: "text", text: part.slice(last, found.index) });
        pieces.push({ kind: found[1], n: Number(found[2]) });
        last = found.index + found[0].length;
      }
      if (last < part.length) pieces.push({ kind: "text", text: part.slice(last) });
    });
  return pieces;
}

// The wrong lines told to the tutor, less those that are no longer the
// same wrong line: a line mended, or written again otherwise, is new when it
// is wrong again. `before` and `after` are the two readings of the sheet.
export function stillWrong(seen, before, after) {
  for (const line of [...seen]) {
    const now = after[line - 1];
    if (now?.verdict !== "wrong" || (before?.[line - 1] && before[line - 1].text !== now.text)) seen.delete(line);
  }
  return seen;
}
