// The help articles: reading an article file (front matter and body: the
// short answer, paragraphs, numbered steps with their pictures, and boxes),
// and building the whole help of one language from its files, its subjects
// file and its words file with every authoring rule checked. A broken rule
// is an authoring error naming the file and the rule; the help does not load.

export const SCREENS_WITH_HELP = ["sign-in", "sign-in-code", "write", "by-hand", "line"];
export const ICONS = ["download", "camera", "check", "book", "person", "page", "mail"];
export const BOX_KINDS = ["exemplo", "nota", "par", "medida"];

export class AuthoringError extends Error {
  constructor(file, rule) {
    super(`${file}: ${rule}`);
    this.file = file;
    this.rule = rule;
  }
}

// Inline text: "**…**" bold and "«…»" the name of a button as it reads.
export function inlineOf(text) {
  const out = [];
  const pattern = /\*\*([^*]+)\*\*|«([^»]+)»/g;
  let at = 0;
  for (const match of String(text).matchAll(pattern)) {
    if (match.index > at) out.push({ text: text.slice(at, match.index) });
    out.push(match[1] !== undefined ? { bold: match[1] } : { button: match[2] });
    at = match.index + match[0].length;
  }
  if (at < text.length) out.push({ text: text.slice(at) });
  return out;
}

// The text a learner reads, without the inline marks but with the «» of names.
export const plainText = (text) => String(text).replace(/\*\*([^*]+)\*\*/g, "$1");

function frontMatter(lines, file) {
  if (lines[0] !== "---") throw new AuthoringError(file, 'the file begins with a line "---"');
  const end = lines.indexOf("---", 1);
  if (end < 0) throw new AuthoringError(file, 'the front matter ends with a line "---"');
  const meta = {};
  for (const line of lines.slice(1, end)) {
    const match = /^([a-z]+):\s*(.*)$/.exec(line);
    if (!match) throw new AuthoringError(file, `a front matter line is "key: value": "${line}"`);
    if (!["title", "also", "screens", "updated", "next"].includes(match[1])) throw new AuthoringError(file, `no front matter key "${match[1]}"`);
    meta[match[1]] = match[2].trim();
  }
  return { meta, rest: lines.slice(end + 1) };
}

const list = (text) => (text ? text.split(",").map((item) => item.trim()).filter(Boolean) : []);

function screensOf(text, file) {
  const out = {};
  for (const item of list(text)) {
    const match = /^(\S+)\s+(\d+)(?:-(\d+))?$/.exec(item);
    if (!match) throw new AuthoringError(file, `a screen is "<screen> <steps>": "${item}"`);
    const from = Number(match[2]);
    const to = match[3] === undefined ? from : Number(match[3]);
    if (to < from) throw new AuthoringError(file, `the steps of "${match[1]}" run upwards`);
    out[match[1]] = { from, to };
  }
  return out;
}

function boxOf(kind, title, body, file) {
  if (!BOX_KINDS.includes(kind)) throw new AuthoringError(file, `no box "${kind}"`);
  if (kind !== "exemplo" && !title) throw new AuthoringError(file, `a box "${kind}" has a title`);
  const box = { kind: "box", box: kind, title: title || null, paragraphs: [], rows: [] };
  let paragraph = [];
  const flush = () => {
    if (paragraph.length) box.paragraphs.push(paragraph.join(" "));
    paragraph = [];
  };
  for (const line of body) {
    const trimmed = line.trim();
    if (!trimmed) {
      flush();
      continue;
    }
    if (kind === "par" && /^assim(-nao)?:/.test(trimmed)) {
      flush();
      const [key, value] = trimmed.split(/:\s*/);
      box[key === "assim" ? "assim" : "assimNao"] = value;
      continue;
    }
    if (kind === "medida" && /^(barra|conta|fichas):/.test(trimmed)) {
      flush();
      const [, row, value] = /^(\w+):\s*(.*)$/.exec(trimmed);
      const parts = value.split("|").map((part) => part.trim());
      if (row === "barra") {
        const percent = Number(parts[1]);
        if (parts.length !== 3 || !Number.isFinite(percent) || percent < 0 || percent > 100) throw new AuthoringError(file, `a bar is "barra: <label> | <percent 0–100> | <under>": "${trimmed}"`);
        box.rows.push({ row, label: parts[0], percent, under: parts[2] });
      } else if (row === "conta") {
        if (parts.length !== 2) throw new AuthoringError(file, `a count is "conta: <label> | <value>": "${trimmed}"`);
        box.rows.push({ row, label: parts[0], value: parts[1] });
      } else {
        const chips = value.split(";").map((chip) => chip.split("|").map((part) => part.trim()));
        if (chips.some((chip) => chip.length !== 2)) throw new AuthoringError(file, `chips are "fichas: <value> | <label>; …": "${trimmed}"`);
        box.rows.push({ row, chips: chips.map(([chipValue, label]) => ({ value: chipValue, label })) });
      }
      continue;
    }
    paragraph.push(trimmed);
  }
  flush();
  if (kind === "par" && (!box.assim || !box.assimNao)) throw new AuthoringError(file, 'a pair has the lines "assim:" and "assim-nao:"');
  return box;
}

// One article file: `file` is its path ("help/<subject>/<id>.md").
export function readArticle(file, text) {
  const parts = /(?:^|\/)([a-z0-9-]+)\/([a-z0-9-]+)\.md$/.exec(file);
  if (!parts) throw new AuthoringError(file, "an article is <subject>/<id>.md");
  const lines = String(text).replace(/\r\n?/g, "\n").split("\n");
  const { meta, rest } = frontMatter(lines, file);
  if (!meta.title) throw new AuthoringError(file, "an article has a title");
  if (!/^\d{4}-\d{2}-\d{2}$/.test(meta.updated ?? "")) throw new AuthoringError(file, 'an article has its date "updated: YYYY-MM-DD"');
  const blocks = [];
  let paragraph = [];
  let steps = null;
  const flushParagraph = () => {
    if (paragraph.length) blocks.push({ kind: "p", text: paragraph.join(" ") });
    paragraph = [];
  };
  const flushSteps = () => {
    if (steps) blocks.push(steps);
    steps = null;
  };
  for (let at = 0; at < rest.length; at += 1) {
    const line = rest[at];
    const box = /^:::\s*(\S+)\s*(.*)$/.exec(line);
    if (box) {
      flushParagraph();
      flushSteps();
      const end = rest.indexOf(":::", at + 1);
      if (end < 0) throw new AuthoringError(file, `the box "${box[1]}" ends with a line ":::"`);
      blocks.push(boxOf(box[1], box[2].trim(), rest.slice(at + 1, end), file));
      at = end;
      continue;
    }
    const step = /^(\d+)\.\s+(.*)$/.exec(line);
    if (step) {
      flushParagraph();
      steps ??= { kind: "steps", steps: [] };
      const n = Number(step[1]);
      const expected = steps.steps.length + 1;
      if (n !== expected) throw new AuthoringError(file, `the steps are numbered 1, 2, 3…: step ${expected} says ${n}`);
      steps.steps.push({ n, text: step[2].trim(), picture: null });
      continue;
    }
    if (steps && /^ {2,}\S/.test(line)) {
      const current = steps.steps[steps.steps.length - 1];
      const picture = /^\s*!\[([^\]]*)\]\(([a-z0-9-]+)\)\s*$/.exec(line);
      if (picture) {
        if (current.picture) throw new AuthoringError(file, `step ${current.n} has one picture`);
        current.picture = { caption: picture[1], id: picture[2] };
      } else current.text = `${current.text} ${line.trim()}`;
      continue;
    }
    if (!line.trim()) {
      flushParagraph();
      continue;
    }
    flushSteps();
    paragraph.push(line.trim());
  }
  flushParagraph();
  flushSteps();
  if (blocks.length === 0 || blocks[0].kind !== "p") throw new AuthoringError(file, "the first block is a paragraph: the short answer");
  const stepCount = blocks.filter((block) => block.kind === "steps").reduce((sum, block) => sum + block.steps.length, 0);
  const screens = screensOf(meta.screens, file);
  for (const [screen, range] of Object.entries(screens)) {
    if (!SCREENS_WITH_HELP.includes(screen)) throw new AuthoringError(file, `no screen "${screen}" carries help`);
    if (range.to > stepCount) throw new AuthoringError(file, `the screen "${screen}" names step ${range.to}, the article has ${stepCount}`);
  }
  return {
    file,
    subject: parts[1],
    id: parts[2],
    title: meta.title,
    also: list(meta.also),
    screens,
    updated: meta.updated,
    next: list(meta.next),
    answer: blocks[0].text,
    blocks: blocks.slice(1),
    stepCount,
  };
}

export const TAKEN_KEYS = ["screen", "state", "ring", "area"];

// The pictures of the steps: each picture id is a screenshot, light
// ("<id>.webp") and, where it has one, dark ("<id>-dark.webp"), and says in
// the pictures' map how it was taken (the screen, its state, the element
// ringed and the area shown). `files` maps each file's path to its address.
function attachPictures(articles, { files = {}, taken = {} }, where) {
  const byName = Object.fromEntries(Object.entries(files).map(([path, url]) => [path.slice(path.lastIndexOf("/") + 1), url]));
  const takenFile = `${where}/pictures/taken.json`;
  for (const [id, how] of Object.entries(taken)) {
    if (TAKEN_KEYS.some((key) => typeof how?.[key] !== "string" || !how[key].trim())) throw new AuthoringError(takenFile, `the picture "${id}" says its ${TAKEN_KEYS.join(", ")}`);
    if (!byName[`${id}.webp`]) throw new AuthoringError(takenFile, `the picture "${id}" has the file "${id}.webp"`);
  }
  for (const article of articles) {
    for (const block of article.blocks) {
      if (block.kind !== "steps") continue;
      for (const step of block.steps) {
        if (!step.picture) continue;
        const { id } = step.picture;
        if (!byName[`${id}.webp`]) throw new AuthoringError(article.file, `step ${step.n} shows the picture "${id}", which has no file "${id}.webp"`);
        if (!taken[id]) throw new AuthoringError(article.file, `step ${step.n} shows the picture "${id}", which the pictures' map does not describe`);
        step.picture = { ...step.picture, light: byName[`${id}.webp`], dark: byName[`${id}-dark.webp`] ?? null };
      }
    }
  }
}

// The whole help of one language. `files`: path → text of every article;
// `subjects`: the subjects file; `words`: the words file; `pictures`: the
// steps' screenshots (path → address) and the map of how each was taken;
// `partial`: a language whose set may lack articles (its missing `next` ids
// are dropped and missing `asked` ids skipped).
export function buildHelp({ files, subjects, words = {}, pictures = {}, partial = false, where = "help" }) {
  const articles = Object.entries(files).map(([file, text]) => readArticle(file, text));
  attachPictures(articles, pictures, where);
  const byId = new Map();
  for (const article of articles) {
    if (byId.has(article.id)) throw new AuthoringError(article.file, `the id "${article.id}" is used twice`);
    byId.set(article.id, article);
  }
  const subjectsFile = `${where}/subjects.json`;
  const listed = new Map();
  const shown = [];
  for (const subject of subjects.subjects ?? []) {
    if (!ICONS.includes(subject.icon)) throw new AuthoringError(subjectsFile, `no icon "${subject.icon}"`);
    const questions = [];
    for (const id of subject.questions ?? []) {
      if (listed.has(id)) throw new AuthoringError(subjectsFile, `"${id}" is listed twice`);
      listed.set(id, subject.id);
      const article = byId.get(id);
      if (!article) {
        if (partial) continue;
        throw new AuthoringError(subjectsFile, `the subject "${subject.id}" lists "${id}", which has no file`);
      }
      if (article.subject !== subject.id) throw new AuthoringError(article.file, `the article is listed under "${subject.id}", not its own subject`);
      questions.push(id);
    }
    shown.push({ id: subject.id, title: subject.title, icon: subject.icon, questions });
  }
  for (const article of articles) {
    if (!listed.has(article.id)) throw new AuthoringError(article.file, "every article is listed once in the subjects file");
    const missing = article.next.filter((id) => !byId.has(id));
    if (missing.length && !partial) throw new AuthoringError(article.file, `"next" names "${missing[0]}", which is no article`);
    article.next = article.next.filter((id) => byId.has(id));
  }
  const asked = [];
  for (const id of subjects.asked ?? []) {
    if (byId.has(id)) asked.push(id);
    else if (!partial) throw new AuthoringError(subjectsFile, `"asked" names "${id}", which is no article`);
  }
  const screens = {};
  for (const article of articles) {
    for (const screen of Object.keys(article.screens)) {
      if (screens[screen]) throw new AuthoringError(article.file, `the screen "${screen}" opens one article; "${screens[screen]}" has it already`);
      screens[screen] = article.id;
    }
  }
  if (subjects.slugs) {
    const seen = new Set();
    for (const [id, slug] of Object.entries(subjects.slugs)) {
      if (!/^[a-z0-9]+(?:-[a-z0-9]+)*$/.test(slug)) throw new AuthoringError(subjectsFile, `the address of "${id}" is lower-case words joined by "-"`);
      if (seen.has(slug)) throw new AuthoringError(subjectsFile, `the address "${slug}" is used twice`);
      seen.add(slug);
    }
  }
  // Articles in the subjects' order.
  const order = shown.flatMap((subject) => subject.questions);
  return {
    articles: order.map((id) => byId.get(id)),
    byId,
    subjects: shown,
    asked,
    screens,
    words,
    slugs: subjects.slugs ?? {},
  };
}

// The steps of an article that belong to `screen`.
export function screenSteps(article, screen) {
  const range = article?.screens?.[screen];
  if (!range) return [];
  return article.blocks.filter((block) => block.kind === "steps").flatMap((block) => block.steps).filter((step) => step.n >= range.from && step.n <= range.to);
}
