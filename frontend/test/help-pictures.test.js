// The help's step pictures as files: every picture an article shows is a
// light and a dark screenshot in its own language's folder, every entry of
// the pictures' map is shown by an article and names an element of the
// corrector to ring and an area to show, and every file is a real WebP of a
// sensible size.
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";

import { describe, expect, it } from "vitest";

import { readArticle } from "../src/corrector/help/articles.js";

const ROOT = path.resolve(import.meta.dirname, "..");
const HELP = path.join(ROOT, "src/content/help");
const LANGUAGES = [
  { lang: "pt", articles: HELP, pictures: path.join(HELP, "pictures"), words: /-pt-BR\.js$/ },
  { lang: "en", articles: path.join(HELP, "en"), pictures: path.join(HELP, "en/pictures"), words: /-en\.js$|^en\.js$/ },
];

const listed = (dir, test) => readdirSync(dir, { recursive: true }).map(String).filter(test);

function articlesOf(dir) {
  const out = [];
  for (const subject of readdirSync(dir, { withFileTypes: true })) {
    if (!subject.isDirectory() || subject.name === "pictures" || subject.name === "drawings" || subject.name === "en") continue;
    for (const name of readdirSync(path.join(dir, subject.name)).filter((file) => file.endsWith(".md"))) {
      out.push(readArticle(`help/${subject.name}/${name}`, readFileSync(path.join(dir, subject.name, name), "utf8")));
    }
  }
  return out;
}

const shownPictures = (articles) =>
  articles.flatMap((article) => article.blocks.filter((block) => block.kind === "steps").flatMap((block) => block.steps.filter((step) => step.picture).map((step) => ({ article: article.id, step: step.n, id: step.picture.id }))));

// The width and height a WebP file says it has, or null when it is none.
function webpSize(bytes) {
  if (bytes.length < 30 || bytes.toString("latin1", 0, 4) !== "RIFF" || bytes.toString("latin1", 8, 12) !== "WEBP") return null;
  if (bytes.readUInt32LE(4) !== bytes.length - 8) return null;
  const chunk = bytes.toString("latin1", 12, 16);
  if (chunk === "VP8 ") {
    // A key frame: its start code, then 14 bits of width and of height.
    if (bytes[23] !== 0x9d || bytes[24] !== 0x01 || bytes[25] !== 0x2a) return null;
    return { width: bytes.readUInt16LE(26) & 0x3fff, height: bytes.readUInt16LE(28) & 0x3fff };
  }
  if (chunk === "VP8L") {
    if (bytes[20] !== 0x2f) return null;
    const bits = bytes.readUInt32LE(21);
    return { width: (bits & 0x3fff) + 1, height: ((bits >> 14) & 0x3fff) + 1 };
  }
  if (chunk === "VP8X") return { width: bytes.readUIntLE(24, 3) + 1, height: bytes.readUIntLE(27, 3) + 1 };
  return null;
}

// The source of the corrector's screens, and each language's word tables.
const SOURCE = listed(path.join(ROOT, "src/corrector"), (file) => /\.jsx?$/.test(file))
  .map((file) => readFileSync(path.join(ROOT, "src/corrector", file), "utf8"))
  .join("\n");
const wordsOf = (pattern) =>
  readdirSync(path.join(ROOT, "src/corrector/words"))
    .filter((file) => pattern.test(file))
    .map((file) => readFileSync(path.join(ROOT, "src/corrector/words", file), "utf8"))
    .join("\n");

// What a selector of the map names that must exist: the classes and test ids
// in the corrector's source, the texts among the language's words.
function selectorFaults(selector, words) {
  const faults = [];
  if (typeof selector !== "string" || !selector.trim()) return ["an empty selector"];
  for (const [, name] of selector.matchAll(/\.(cx-[a-z0-9-]+)/g)) if (!new RegExp(`["\` ]${name}["\` ]|["\`]${name}\\b`).test(SOURCE)) faults.push(`no class "${name}"`);
  for (const [, id] of selector.matchAll(/data-testid=["']?([a-z0-9-]+)/g)) if (!SOURCE.includes(`data-testid="${id}"`)) faults.push(`no test id "${id}"`);
  for (const [, text] of selector.matchAll(/has-text\("([^"]+)"\)/g)) if (!words.includes(JSON.stringify(text).slice(1, -1)) && !words.includes(text)) faults.push(`no word "${text}"`);
  return faults;
}

describe("the help's step pictures", () => {
  for (const { lang, articles: articleDir, pictures, words: wordFiles } of LANGUAGES) {
    const taken = JSON.parse(readFileSync(path.join(pictures, "taken.json"), "utf8"));
    const files = readdirSync(pictures).filter((file) => file !== "taken.json");
    const shown = shownPictures(articlesOf(articleDir));
    const words = wordsOf(wordFiles);

    it(`${lang}: every picture an article shows has its light and dark file, and the map says how it was taken`, () => {
      expect(shown.length).toBeGreaterThanOrEqual(9);
      for (const { article, step, id } of shown) {
        const where = `${lang} ${article} step ${step}`;
        expect(files, where).toContain(`${id}.webp`);
        expect(files, where).toContain(`${id}-dark.webp`);
        expect(taken[id], where).toBeDefined();
      }
    });

    it(`${lang}: every entry of the map is shown by an article and names the element ringed and the area`, () => {
      const used = new Set(shown.map((picture) => picture.id));
      for (const [id, entry] of Object.entries(taken)) {
        expect(used.has(id), `${lang} "${id}" is shown by no article`).toBe(true);
        const { how } = entry;
        expect(how, `${lang} "${id}" says how it is taken`).toBeTypeOf("object");
        expect(selectorFaults(how.ring, words), `${lang} "${id}" ring`).toEqual([]);
        expect(Array.isArray(how.area) && how.area.length > 0, `${lang} "${id}" area`).toBe(true);
        for (const selector of how.area) expect(selectorFaults(selector, words), `${lang} "${id}" area`).toEqual([]);
        for (const step of how.do ?? []) {
          const selector = step.click ?? step.wait ?? step.fill?.[0];
          if (selector) expect(selectorFaults(selector, words), `${lang} "${id}" step`).toEqual([]);
        }
        if (how.route) expect(how.route.screen, `${lang} "${id}" route`).toMatch(/^[a-z-]+$/);
        for (const value of JSON.stringify(how.route ?? {}).match(/"\$([a-z0-9]+)"/g) ?? []) {
          const name = value.slice(2, -1);
          const made = Object.values(taken).some((other) => other.how?.pages?.[name]);
          expect(made, `${lang} "${id}" opens the page "${name}", which the map makes`).toBe(true);
        }
      }
    });

    it(`${lang}: every file is a WebP picture of the map, of a sensible size, its dark twin another shot`, () => {
      for (const file of files) {
        expect(file, `${lang} ${file}`).toMatch(/^[a-z0-9-]+\.webp$/);
        const id = file.replace(/(-dark)?\.webp$/, "");
        expect(taken[id], `${lang} ${file} is in the map`).toBeDefined();
        const bytes = readFileSync(path.join(pictures, file));
        const size = webpSize(bytes);
        expect(size, `${lang} ${file} is a WebP`).not.toBeNull();
        expect(size.width, `${lang} ${file} width`).toBeGreaterThanOrEqual(200);
        expect(size.width, `${lang} ${file} width`).toBeLessThanOrEqual(800);
        expect(size.height, `${lang} ${file} height`).toBeGreaterThanOrEqual(80);
        expect(size.height, `${lang} ${file} height`).toBeLessThanOrEqual(900);
        expect(bytes.length, `${lang} ${file} bytes`).toBeGreaterThan(1000);
        expect(bytes.length, `${lang} ${file} bytes`).toBeLessThan(60_000);
      }
      for (const id of Object.keys(taken)) {
        const light = readFileSync(path.join(pictures, `${id}.webp`));
        const dark = readFileSync(path.join(pictures, `${id}-dark.webp`));
        expect(light.equals(dark), `${lang} ${id}: the dark twin is the light picture`).toBe(false);
        expect(webpSize(dark).width, `${lang} ${id}: the twins' widths`).toBe(webpSize(light).width);
      }
    });
  }

  it("keeps every picture together well under a megabyte", () => {
    const total = LANGUAGES.flatMap(({ pictures }) => listed(pictures, (file) => file.endsWith(".webp")).map((file) => readFileSync(path.join(pictures, file)).length)).reduce((sum, n) => sum + n, 0);
    expect(total).toBeGreaterThan(0);
    expect(total).toBeLessThan(600_000);
  });

  it("reads the size of each kind of WebP, and refuses what is none", () => {
    const riff = (chunk, body) => {
      const out = Buffer.concat([Buffer.from("RIFF"), Buffer.alloc(4), Buffer.from("WEBP"), Buffer.from(chunk), Buffer.alloc(4), body]);
      out.writeUInt32LE(out.length - 8, 4);
      return out;
    };
    const lossy = Buffer.alloc(14);
    lossy.set([0x9d, 0x01, 0x2a], 3);
    lossy.writeUInt16LE(378, 6);
    lossy.writeUInt16LE(261, 8);
    expect(webpSize(riff("VP8 ", lossy))).toEqual({ width: 378, height: 261 });
    const lossless = Buffer.alloc(10);
    lossless[0] = 0x2f;
    lossless.writeUInt32LE(377 | (260 << 14), 1);
    expect(webpSize(riff("VP8L", lossless))).toEqual({ width: 378, height: 261 });
    const extended = Buffer.alloc(10);
    extended.writeUIntLE(377, 4, 3);
    extended.writeUIntLE(260, 7, 3);
    expect(webpSize(riff("VP8X", extended))).toEqual({ width: 378, height: 261 });
    expect(webpSize(Buffer.from("<svg xmlns='http://www.w3.org/2000/svg'/>".padEnd(40)))).toBeNull();
    const cut = riff("VP8 ", lossy).subarray(0, 32);
    expect(webpSize(cut)).toBeNull();
  });
});
