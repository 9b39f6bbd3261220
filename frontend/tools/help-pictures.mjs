// Takes the help's step pictures: for every picture of the pictures' map of
// each language ("src/content/help/pictures/taken.json", English under
// "en/"), in light and in dark, the real corrector (the page built from these
// sources, in Debian's Chromium, against the loopback test bridge) is driven
// to the state the map gives, the element it names is ringed, the shot is
// cut to the area it names, and the result is written as "<id>.webp" and
// "<id>-dark.webp" beside the map. The WebP is encoded by the browser itself.
//
//   LUMARO_TEST_BRIDGE=<bridge> npm run help-pictures [-- <id> ...]
//
// A picture's "how" in the map:
//   bridge   "plain" (no online service: the corrector opens without signing
//            in) or "service" (the fake online service: it opens on sign-in)
//   size     [width, height] of the window
//   pages    notebooks made first: name → {title, lines}, a line typed text
//            or a handwritten row {read, written, confidence} whose ink is
//            drawn from `written` (else `read`); "$name" in a route stands
//            for the notebook's id
//   route    the corrector's route opened (none: the screen it opens on)
//   wait     a selector that stands once the screen is there
//   hand     the readings the handwriting reader answers, in order ("…" at
//            the end: an unfinished line; null: a reading that never comes)
//   do       steps: {"click": sel}, {"fill": [sel, text]}, {"type": text},
//            {"press": key}, {"write": text} (drawn on the writing strip),
//            {"wait": sel}
//   ring     the selector of the element ringed
//   area     the selectors whose boxes, together, make the area shown
//   pad      pixels around the area (12 unless given)
//
// HELP_PICTURES_WHOLE=<folder> also keeps each whole window, unringed, as PNG.
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { build } from "vite";

import { CHROMIUM, FLAGS, ROOT, invoke, present, startBridge } from "../test/support/bridge.js";
import { goTo, openCorrector } from "../test/support/corrector-checks.js";
import { startFakeAccounts } from "../test/support/fake-accounts.js";
import { inkSize, strokesOf } from "./handwriting.mjs";

const LANGUAGES = [
  { lang: "pt", locale: "pt-BR", folder: path.join(ROOT, "src/content/help/pictures") },
  { lang: "en", locale: "en", folder: path.join(ROOT, "src/content/help/en/pictures") },
];
const MODES = ["light", "dark"];
const QUALITY = 0.8;
const RING = { light: "#d9480f", dark: "#ffa94d" };

// Makes the map's notebooks through the service's own commands; answers
// name → id.
async function makePages(address, pages = {}) {
  const ids = {};
  for (const [name, { title, lines }] of Object.entries(pages)) {
    const made = await invoke(address, "create_notebook", { commandId: crypto.randomUUID(), title, notation: "pt" });
    const id = made.notebook.id;
    const opened = await invoke(address, "open_notebook", { notebookId: id });
    // A handwritten row: what was read, and the ink of what was written.
    const rows = lines.map((line) => {
      if (typeof line === "string") return line;
      const { written = line.read, ...row } = line;
      return { ...row, ink: { ...inkSize(written), strokes: strokesOf(written) } };
    });
    await invoke(address, "write_page", { commandId: crypto.randomUUID(), notebookId: id, expectedRevision: opened.notebook.revision, payload: { lines: rows } });
    ids[name] = id;
  }
  return ids;
}

const withIds = (value, ids) => JSON.parse(JSON.stringify(value), (_key, item) => (typeof item === "string" && item.startsWith("$") && ids[item.slice(1)] ? ids[item.slice(1)] : item));

// Draws `text` on the writing strip with the mouse, sign by sign.
async function writeOnStrip(page, text) {
  const box = await page.getByTestId("hand-strip").boundingBox();
  const scale = (box.height * 0.55) / 100;
  for (const stroke of strokesOf(text, { raw: true })) {
    const [first, ...rest] = stroke;
    await page.mouse.move(box.x + 24 + first[0] * scale, box.y + 14 + first[1] * scale);
    await page.mouse.down();
    for (const [x, y] of rest) await page.mouse.move(box.x + 24 + x * scale, box.y + 14 + y * scale, { steps: 2 });
    await page.mouse.up();
  }
}

async function runStep(page, step) {
  if (step.click) await page.locator(step.click).first().click();
  else if (step.fill) await page.locator(step.fill[0]).first().fill(step.fill[1]);
  else if (step.type) await page.keyboard.type(step.type);
  else if (step.press) await page.keyboard.press(step.press);
  else if (step.write) await writeOnStrip(page, step.write);
  else if (step.wait) await page.locator(step.wait).first().waitFor();
  else throw new Error(`a step does nothing: ${JSON.stringify(step)}`);
}

const union = (boxes) => {
  const left = Math.min(...boxes.map((box) => box.x));
  const top = Math.min(...boxes.map((box) => box.y));
  const right = Math.max(...boxes.map((box) => box.x + box.width));
  const bottom = Math.max(...boxes.map((box) => box.y + box.height));
  return { x: left, y: top, width: right - left, height: bottom - top };
};

async function boxOf(page, selector, what) {
  const found = page.locator(selector);
  const count = await found.count();
  if (count === 0) throw new Error(`${what}: nothing is "${selector}"`);
  const box = await found.first().boundingBox();
  if (!box || box.width < 1 || box.height < 1) throw new Error(`${what}: "${selector}" is not shown`);
  return box;
}

// The shot's PNG, ringed and encoded as WebP in the browser.
async function encode(encoder, png, ring, colour) {
  const data = await encoder.evaluate(
    async ({ png, ring, colour, quality }) => {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      context.strokeStyle = colour;
      context.lineWidth = 3;
      context.beginPath();
      context.roundRect(ring.x, ring.y, ring.width, ring.height, 10);
      context.stroke();
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/webp", quality));
      if (!blob || blob.type !== "image/webp") throw new Error("this browser does not write WebP");
      const out = new Uint8Array(await blob.arrayBuffer());
      let text = "";
      for (const byte of out) text += String.fromCharCode(byte);
      return btoa(text);
    },
    { png: png.toString("base64"), ring, colour, quality: QUALITY },
  );
  return Buffer.from(data, "base64");
}

async function take({ browser, encoder, bridges, ids, lang, locale, folder }, id, how, mode) {
  const bridge = bridges[how.bridge ?? "plain"];
  const [width, height] = how.size ?? [390, 844];
  const { context, page, errors } = await openCorrector(browser, bridge.address, { width, height, locale, scheme: mode });
  try {
    const readings = [...(how.hand ?? [])];
    if (how.hand) {
      await page.route("**/__lumaro/invoke", async (route) => {
        const body = JSON.parse(route.request().postData() || "{}");
        if (body.command !== "read_hand") return route.continue();
        const latex = readings.shift();
        // A reading held back: the strip shows the line being read.
        if (latex === null || latex === undefined) return;
        const finished = !latex.endsWith("…");
        const read = latex.replace(/…$/, "");
        return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: { finished, latex: read, text: read, lines: [read], confidence: 0.97 } }) });
      });
    }
    await page.locator(".cx-stage").waitFor();
    if (how.route) await goTo(page, withIds({ depth: 1, ...how.route }, ids[how.bridge ?? "plain"]));
    if (how.wait) await page.locator(how.wait).first().waitFor();
    for (const step of how.do ?? []) await runStep(page, step);
    await page.locator(how.ring).first().waitFor();
    // Fonts, pictures and the last transition settled.
    await page.evaluate(() => document.fonts.ready);
    await page.waitForTimeout(600);
    await page.mouse.move(0, height - 1);
    const pad = how.pad ?? 12;
    // The area in the window: its first element in the middle, or at the
    // top when the whole area is taller than that leaves room for.
    const measure = async () => {
      const ringBox = await boxOf(page, how.ring, `${lang} ${id}`);
      const areaBoxes = [];
      for (const selector of how.area) areaBoxes.push(await boxOf(page, selector, `${lang} ${id}`));
      return { ringBox, area: union([...areaBoxes, ringBox]) };
    };
    const first = page.locator(how.area[0]).first();
    await first.evaluate((element) => element.scrollIntoView({ block: "center" }));
    await page.waitForTimeout(200);
    let { ringBox, area } = await measure();
    if (area.y - pad < 0) {
      await first.evaluate((element) => element.scrollIntoView({ block: "start" }));
      await page.waitForTimeout(200);
      ({ ringBox, area } = await measure());
    }
    const clip = {
      x: Math.max(0, Math.floor(area.x - pad)),
      y: Math.max(0, Math.floor(area.y - pad)),
    };
    clip.width = Math.min(width, Math.ceil(area.x + area.width + pad)) - clip.x;
    clip.height = Math.min(height, Math.ceil(area.y + area.height + pad)) - clip.y;
    if (process.env.HELP_PICTURES_WHOLE) await page.screenshot({ path: path.join(process.env.HELP_PICTURES_WHOLE, `${lang}-${id}-${mode}.png`) });
    const png = await page.screenshot({ clip });
    const ring = { x: ringBox.x - clip.x - 4, y: ringBox.y - clip.y - 4, width: ringBox.width + 8, height: ringBox.height + 8 };
    const webp = await encode(encoder, png, ring, RING[mode]);
    // A page that failed on the way is no picture of the corrector.
    if (errors.length) throw new Error(`${lang} ${id} ${mode}: the page failed: ${errors[0].message}`);
    const file = path.join(folder, `${id}${mode === "dark" ? "-dark" : ""}.webp`);
    await writeFile(file, webp);
    console.log(`${path.relative(ROOT, file)}  ${clip.width}×${clip.height}  ${webp.length} bytes`);
  } finally {
    await context.close();
  }
}

async function main() {
  if (!present) throw new Error("the loopback test bridge is missing: set LUMARO_TEST_BRIDGE or build it");
  const only = process.argv.slice(2);
  const temporary = [];
  const made = async (prefix) => {
    const dir = await mkdtemp(path.join(tmpdir(), prefix));
    temporary.push(dir);
    return dir;
  };
  const outDir = await made("lumaro-page-");
  await build({ root: ROOT, logLevel: "silent", build: { outDir, emptyOutDir: true } });
  const accounts = await startFakeAccounts();
  const { LUMARO_SERVICE_URL: _unused, ...noService } = process.env;
  const started = [];
  let browser;
  try {
    browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
    const encoder = await browser.newPage();
    for (const language of LANGUAGES) {
      const taken = JSON.parse(await readFile(path.join(language.folder, "taken.json"), "utf8"));
      const bridges = {
        plain: await startBridge(["--data", await made("lumaro-data-"), "--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector"], { env: noService }),
        service: await startBridge(["--data", await made("lumaro-data-"), "--page", outDir, "--languages", "pt-BR,en-US", "--interface", "corrector"], {
          env: { ...process.env, LUMARO_SERVICE_URL: accounts.url },
        }),
      };
      started.push(...Object.values(bridges));
      const pages = {};
      for (const how of Object.values(taken).map((entry) => entry.how)) Object.assign((pages[how.bridge ?? "plain"] ??= {}), how.pages ?? {});
      const ids = {};
      for (const [name, bridge] of Object.entries(bridges)) ids[name] = await makePages(bridge.address, pages[name]);
      for (const [id, entry] of Object.entries(taken)) {
        if (only.length && !only.includes(id)) continue;
        for (const mode of MODES) await take({ browser, encoder, bridges, ids, ...language }, id, entry.how, mode);
      }
    }
  } finally {
    await browser?.close();
    for (const bridge of started) await bridge.stop();
    await accounts.stop();
    for (const dir of temporary) await rm(dir, { recursive: true, force: true });
  }
}

await main();
