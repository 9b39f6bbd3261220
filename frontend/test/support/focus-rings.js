// The focus ring check: every control the keyboard reaches (as
// focusRingFaults lists them) is focused in turn and its ring must cover no
// words and stay inside the box that clips it (focusRingFaults, in the
// page), and be seen: measured from the window's own pixels, each pixel the
// focus changed stands at least 3:1 against the unchanged pixel it touches,
// inside the control (its fill) and outside it (what it stands on). A ring
// drawn on a filled button in the fill's own shade, or a pale ring on pale
// paper, is a fault even though it covers nothing.
import { focusRingFaults } from "./layout-faults.js";

const sessions = new WeakMap();
// For each page, what each ring measured, by the control's name and box and
// the window's pixels about it without the focus: the same control drawn
// alike on the same ground draws the same ring, so a screen's bars and
// buttons met again on the next view of a test are not photographed again.
const measured = new WeakMap();

function sessionOf(page) {
  let session = sessions.get(page);
  if (!session) {
    session = page.context().newCDPSession(page);
    sessions.set(page, session);
  }
  return session;
}

// In the page: hides the text caret and stops transitions while the check
// runs (so a ring is photographed as it ends up, and a caret's blink is not
// taken for a ring); `on` false puts things back.
function stillRings(on) {
  const id = "ring-check-still";
  document.getElementById(id)?.remove();
  if (!on) return;
  const style = document.createElement("style");
  style.id = id;
  style.textContent = "*, *::before, *::after { caret-color: transparent !important; transition: none !important; }";
  document.head.append(style);
}

// In the page: control `index` of those focusRingFaults marked, brought into
// the window when the box that scrolls it hides part of it, and focused as
// the keyboard focuses it. Answers its box and name, or null when it cannot
// take the focus; `moved` says whether anything scrolled.
function focusProbe(index) {
  const el = document.querySelector(`[data-ring-probe="${index}"]`);
  if (!el) return null;
  document.activeElement?.blur?.();
  const inView = () => {
    const box = el.getBoundingClientRect();
    let { left, top, right, bottom } = box;
    for (let up = el.parentElement; up && up !== document.documentElement; up = up.parentElement) {
      const s = getComputedStyle(up);
      if (!/auto|scroll|hidden|clip/.test(`${s.overflowX} ${s.overflowY}`)) continue;
      const r = up.getBoundingClientRect();
      left = Math.max(left, r.left);
      top = Math.max(top, r.top);
      right = Math.min(right, r.right);
      bottom = Math.min(bottom, r.bottom);
    }
    return left <= box.left + 0.5 && top <= box.top + 0.5 && right >= box.right - 0.5 && bottom >= box.bottom - 0.5 && box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
  };
  let moved = false;
  if (!inView()) {
    el.scrollIntoView({ block: "nearest", inline: "nearest" });
    moved = true;
  }
  const box = el.getBoundingClientRect();
  const name = (el.getAttribute("aria-label") || el.innerText || el.value || el.placeholder || el.tagName.toLowerCase()).replace(/\s+/g, " ").trim().slice(0, 40);
  const radius = parseFloat(getComputedStyle(el).borderTopLeftRadius) || 0;
  return { box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom, radius }, name, moved, shown: inView() };
}

function focusOn(index) {
  const el = document.querySelector(`[data-ring-probe="${index}"]`);
  el?.focus({ preventScroll: true, focusVisible: true });
  return document.activeElement === el;
}

// In the page: the region `clip` of the window's picture without the focus
// (kept by keepBase) and of the picture with it (`shot`, that region as a
// PNG in base64), compared. Answers how many pixels the focus changed and, for
// each changed pixel beside an unchanged one, its contrast with it (the
// better of it and the changed pixel one further in, so that a ring edge
// that falls between two pixels is read by its full colour).
async function ringContrast({ clip, shot, box }) {
  const before = globalThis.__ringBase;
  const after = await globalThis.__ringDecode(shot);
  const scale = after.width / clip.width;
  const w = after.width;
  const h = after.height;
  const at = (picture, i, j) => {
    const { image, x, y } = picture;
    const px = Math.round((clip.x - x) * scale) + i;
    const py = Math.round((clip.y - y) * scale) + j;
    const o = (py * image.width + px) * 4;
    return [image.data[o], image.data[o + 1], image.data[o + 2]];
  };
  const lum = ([r, g, b]) => {
    const c = (v) => {
      const s = v / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * c(r) + 0.7152 * c(g) + 0.0722 * c(b);
  };
  const contrast = (a, b) => {
    const [hi, lo] = [lum(a), lum(b)].sort((p, q) => q - p);
    return (hi + 0.05) / (lo + 0.05);
  };
  const differs = (i, j) => {
    const a = at(before, i, j);
    const o = (j * w + i) * 4;
    return Math.max(Math.abs(a[0] - after.data[o]), Math.abs(a[1] - after.data[o + 1]), Math.abs(a[2] - after.data[o + 2])) > 24;
  };
  const colour = (i, j) => {
    const o = (j * w + i) * 4;
    return [after.data[o], after.data[o + 1], after.data[o + 2]];
  };
  // Lines across each side of the control, at a quarter, a half and three
  // quarters of its length (away from rounded corners), from outside its box
  // towards its middle. Along each, the first run of pixels the focus
  // changed is the ring: its outer pixel against the pixel before it (what
  // the control stands on), its inner pixel against the pixel after it (the
  // control's fill), each read at the better of its two edge pixels.
  const left = Math.round(box.left * scale);
  const top = Math.round(box.top * scale);
  const right = Math.round(box.right * scale);
  const bottom = Math.round(box.bottom * scale);
  const middleX = Math.floor((left + right) / 2);
  const middleY = Math.floor((top + bottom) / 2);
  const run = (from, to, fixed, vertical) => {
    const line = [];
    for (let k = from; from <= to ? k <= to : k >= to; k += from <= to ? 1 : -1) line.push(vertical ? [fixed, k] : [k, fixed]);
    return line;
  };
  // Only where the sides run straight: a rounded corner's ring falls
  // between pixels.
  const r = Math.min(Math.round(box.radius * scale), Math.floor((right - left) / 2), Math.floor((bottom - top) / 2));
  const scans = [];
  for (const f of [0.25, 0.5, 0.75]) {
    const x = Math.round(left + r + (right - left - 2 * r) * f);
    const y = Math.round(top + r + (bottom - top - 2 * r) * f);
    scans.push(run(0, middleY, x, true), run(h - 1, middleY, x, true), run(0, middleX, y, false), run(w - 1, middleX, y, false));
  }
  let count = 0;
  const seen = [];
  for (const line of scans) {
    const hit = line.map(([i, j]) => i >= 0 && j >= 0 && i < w && j < h && differs(i, j));
    const first = hit.indexOf(true);
    if (first < 1) continue;
    let last = first;
    while (last + 1 < hit.length && hit[last + 1]) last++;
    count++;
    const pick = (k) => colour(...line[k]);
    // A border of the ring's own colour (a chosen chip's) joins it: the ring
    // is read against what lies beyond the two.
    let out = first - 1;
    while (out > 0 && contrast(pick(out), pick(first)) < 1.1) out--;
    let into = last + 1;
    while (into + 1 < line.length && contrast(pick(into), pick(last)) < 1.1) into++;
    if (into >= line.length) into = line.length - 1;
    const outer = Math.max(contrast(pick(first), pick(out)), last > first ? contrast(pick(first + 1), pick(out)) : 0);
    // A focus that fills the whole control has no inner edge.
    const inner = last + 1 >= line.length ? Infinity : Math.max(contrast(pick(last), pick(into)), last > first ? contrast(pick(last - 1), pick(into)) : 0);
    seen.push(Math.min(outer, inner));
  }
  seen.sort((p, q) => p - q);
  // A line may meet a word or a mark inside the control; the ring is read
  // by most of its lines.
  return { count, pairs: seen.length, low: seen[Math.floor(seen.length / 4)] ?? Infinity, median: seen[Math.floor(seen.length / 2)] ?? Infinity };
}

// In the page: the whole window's picture without the focus (a PNG in
// base64), kept for the rings measured against it until something scrolls,
// and the decoder of the pictures taken with the focus.
async function keepBase(data) {
  const decode = async (png) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    return g.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  globalThis.__ringDecode = decode;
  globalThis.__ringBase = { image: await decode(data), x: 0, y: 0 };
}

// In the page: a digest of the pixels of region `clip` of the picture kept
// by keepBase (two 32-bit hashes of their colours).
function baseDigest(clip) {
  const { image } = globalThis.__ringBase;
  let a = 0x811c9dc5;
  let b = 0;
  const right = Math.min(image.width, clip.x + clip.width);
  const bottom = Math.min(image.height, clip.y + clip.height);
  for (let y = clip.y; y < bottom; y++) {
    for (let x = clip.x; x < right; x++) {
      const o = (y * image.width + x) * 4;
      for (let k = 0; k < 3; k++) {
        a = Math.imul(a ^ image.data[o + k], 0x01000193);
        b = (Math.imul(b, 31) + image.data[o + k]) | 0;
      }
    }
  }
  return `${(a >>> 0).toString(16)}.${(b >>> 0).toString(16)}`;
}

const LEAST = 3;

const ringFault = (name, seen) => `the focus ring of ${name} is ${seen.low.toFixed(2)}:1 against what it touches (half its edge ${seen.median.toFixed(2)}:1)`;

// The faults of the focus rings of what `within` holds (the whole page by
// default), as sentences; the focus and every scroll position go back to
// where they were.
export async function ringFaults(page, within = "body") {
  const { faults, count } = await page.evaluate(focusRingFaults, { within, mark: true });
  if (!count) return faults;
  const session = await sessionOf(page);
  const capture = async (clip) => (await session.send("Page.captureScreenshot", { format: "png", optimizeForSpeed: true, ...(clip ? { clip: { ...clip, scale: 1 } } : {}) })).data;
  await page.evaluate(() => {
    globalThis.__ringScrolls = [...document.querySelectorAll("*")].filter((e) => e.scrollTop || e.scrollLeft || e.scrollHeight > e.clientHeight || e.scrollWidth > e.clientWidth).map((e) => [e, e.scrollTop, e.scrollLeft]);
    globalThis.__ringBefore = document.activeElement;
  });
  await page.evaluate(stillRings, true);
  const viewport = await page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
  try {
    // The window without the focus, photographed once and again only after
    // a control had to be scrolled into view: blurring a control gives its
    // pixels back, as transitions are off.
    const newBase = async () => {
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      await page.evaluate(keepBase, await capture());
    };
    await page.evaluate(() => document.activeElement?.blur?.());
    await newBase();
    for (let index = 0; index < count; index++) {
      const probe = await page.evaluate(focusProbe, index);
      if (!probe || !probe.shown) continue;
      if (probe.moved) await newBase();
      const grow = 6;
      const x = Math.max(0, Math.floor(probe.box.left - grow));
      const y = Math.max(0, Math.floor(probe.box.top - grow));
      const clip = { x, y, width: Math.min(viewport.width, Math.ceil(probe.box.right + grow)) - x, height: Math.min(viewport.height, Math.ceil(probe.box.bottom + grow)) - y };
      if (clip.width < 2 || clip.height < 2) continue;
      if (!measured.has(page)) measured.set(page, new Map());
      const known = measured.get(page);
      const key = `${probe.name}|${Object.values(probe.box).join(",")}|${Object.values(clip).join(",")}|${await page.evaluate(baseDigest, clip)}`;
      if (known.has(key)) {
        const seen = known.get(key);
        if (seen.pairs && seen.low < LEAST) faults.push(ringFault(probe.name, seen));
        continue;
      }
      if (!(await page.evaluate(focusOn, index))) continue;
      // The picture is drawn from the page as it stands, focus included; a
      // control whose focus changed nothing is photographed again after two
      // frames, in case its ring came late.
      const measure = async () => page.evaluate(ringContrast, { clip, shot: await capture(clip), box: { left: probe.box.left - clip.x, top: probe.box.top - clip.y, right: probe.box.right - clip.x, bottom: probe.box.bottom - clip.y, radius: probe.box.radius } });
      let seen = await measure();
      if (!seen.count) {
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        seen = await measure();
      }
      known.set(key, seen);
      if (seen.pairs && seen.low < LEAST) faults.push(ringFault(probe.name, seen));
    }
  } finally {
    await page.evaluate(stillRings, false);
    await page.evaluate(() => {
      delete globalThis.__ringBase;
      delete globalThis.__ringDecode;
      for (const el of document.querySelectorAll("[data-ring-probe]")) el.removeAttribute("data-ring-probe");
      for (const [el, top, left] of globalThis.__ringScrolls ?? []) {
        el.scrollTop = top;
        el.scrollLeft = left;
      }
      const before = globalThis.__ringBefore;
      delete globalThis.__ringScrolls;
      delete globalThis.__ringBefore;
      if (before && before !== document.body) before.focus?.({ preventScroll: true });
      else document.activeElement?.blur?.();
    });
  }
  return [...new Set(faults)];
}
