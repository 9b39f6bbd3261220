// The focus ring check: every control the keyboard reaches (as
// focusRingFaults lists them) is focused in turn and its ring must cover no
// words and stay inside the box that clips it (focusRingFaults, in the
// page), and be seen: measured from the window's own pixels, each pixel the
// focus changed stands at least 3:1 against the unchanged pixel it touches,
// inside the control (its fill) and outside it (what it stands on). A ring
// drawn on a filled button in the fill's own shade, or a pale ring on pale
// paper, is a fault even though it covers nothing; so is a focus that
// changes no pixel on or about the control, and what a focus changes away
// from the lines the ring is looked for on (a mark only under the words, a
// dot in a corner) stands 3:1 against what it touches. The pictures are read
// here in node as the browser sends them: the page is only asked where each
// control is. For the picture a control is drawn focused by its document's
// own :focus and :focus-visible styles, set through the browser's inspector, so
// that controls whose regions lie apart are drawn focused together and
// photographed once; one that this draws no different is focused for real
// and photographed alone.
import { focusRingFaults } from "./layout-faults.js";
import { decodePng } from "./png.js";

const sessions = new WeakMap();
// What each ring measured, by the control's name and kind, its box within
// the region photographed about it, the window's size and that region's
// pixels without the focus: the same control drawn alike on the same ground
// draws the same ring wherever it stands and in whichever page, so a
// screen's bars and buttons met again on the next view of a test, scrolled
// elsewhere or in another window of the same look, are not photographed
// again.
const known = new Map();

function sessionOf(page) {
  let session = sessions.get(page);
  if (!session) {
    session = page.context().newCDPSession(page);
    sessions.set(page, session);
  }
  return session;
}

// In the page, before the check: notes every scroll position and where the
// focus is (for restore), hides the text caret and stops transitions while
// the check runs (so a ring is photographed as it ends up, and a caret's
// blink is not taken for a ring), and takes the focus away. Answers the
// window's size.
function prepare() {
  globalThis.__ringScrolls = [...document.querySelectorAll("*")].filter((e) => e.scrollTop || e.scrollLeft || e.scrollHeight > e.clientHeight || e.scrollWidth > e.clientWidth).map((e) => [e, e.scrollTop, e.scrollLeft]);
  globalThis.__ringBefore = document.activeElement;
  const id = "ring-check-still";
  document.getElementById(id)?.remove();
  const style = document.createElement("style");
  style.id = id;
  style.textContent = "*, *::before, *::after { caret-color: transparent !important; transition: none !important; }";
  document.head.append(style);
  const viewport = { width: innerWidth, height: innerHeight };
  document.activeElement?.blur?.();
  return viewport;
}

// In the page, after the check: transitions and the caret as they were, the
// marks gone, every scroll position and the focus back where they were.
function restore() {
  document.getElementById("ring-check-still")?.remove();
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
}

// In the page: the controls focusRingFaults marked, from number `from` on,
// each in turn with nothing focused, the first of them brought into the
// window when the box that scrolls it hides part of it. Answers for each its
// box and name (null when it is gone), `moved` saying whether anything
// scrolled, up to the first after `from` that would have to scroll: what
// scrolls is drawn, and photographed again, before it is looked at.
function focusProbes({ from, count }) {
  const probes = [];
  for (let index = from; index < count; index++) {
    const probe = focusProbe(index, index === from);
    if (probe === "later") break;
    probes.push(probe);
    if (probe?.moved) break;
  }
  return probes;

  function focusProbe(index, first) {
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
      if (!first) return "later";
      // To the middle of what scrolls it: the controls after it come into
      // view with it, and are photographed on the same picture of the window.
      el.scrollIntoView({ block: "center", inline: "center" });
      moved = true;
    }
    const box = el.getBoundingClientRect();
    const name = (el.getAttribute("aria-label") || el.innerText || el.value || el.placeholder || el.tagName.toLowerCase()).replace(/\s+/g, " ").trim().slice(0, 40);
    const radius = parseFloat(getComputedStyle(el).borderTopLeftRadius) || 0;
    // What kind of control it is, as the styles see it: its tag and
    // attributes, the tags and classes of every element about it, and the
    // document's colour mode.
    const kind = [`${el.tagName}${[...el.attributes].filter((a) => a.name !== "data-ring-probe").map((a) => ` ${a.name}="${a.value}"`).join("")}`];
    for (let e = el.parentElement; e; e = e.parentElement) kind.push(`${e.tagName}.${e.getAttribute("class") ?? ""}`);
    kind.push(document.documentElement.getAttribute("data-color-mode") ?? "");
    return { box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom, radius }, name, kind: kind.join("<"), moved, shown: inView() };
  }
}

function focusOn(index) {
  const el = document.querySelector(`[data-ring-probe="${index}"]`);
  el?.focus({ preventScroll: true, focusVisible: true });
  return document.activeElement === el;
}

// The region `clip` of the window's picture without the focus (`before`,
// the whole window's, decoded) and of the picture with it (`after`, that
// region's), compared. Answers how many pixels the focus changed
// (`changed`), on how many of the lines across the control's sides
// (`count`), and, for each changed pixel beside an unchanged one, its
// contrast with it (the better of it and the changed pixel one further in,
// so that a ring edge that falls between two pixels is read by its full
// colour): on those lines, or (`off`) where no line crosses a change, all
// round what changed.
function ringContrast(before, { clip, after, box }) {
  const scale = after.width / clip.width;
  const w = after.width;
  const h = after.height;
  const at = (picture, i, j) => {
    const { image, x, y } = picture;
    const px = Math.round((clip.x - x) * scale) + i;
    const py = Math.round((clip.y - y) * scale) + j;
    const o = (py * image.width + px) * image.channels;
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
  // Which pixels of the region the focus changed, and how many.
  const mask = new Uint8Array(w * h);
  let changed = 0;
  for (let j = 0; j < h; j++) {
    for (let i = 0; i < w; i++) {
      const a = at(before, i, j);
      const o = (j * w + i) * after.channels;
      if (Math.max(Math.abs(a[0] - after.data[o]), Math.abs(a[1] - after.data[o + 1]), Math.abs(a[2] - after.data[o + 2])) <= 24) continue;
      mask[j * w + i] = 1;
      changed++;
    }
  }
  const differs = (i, j) => mask[j * w + i] === 1;
  const colour = (i, j) => {
    const o = (j * w + i) * after.channels;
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
  // What the focus changed where no line crosses it (a mark drawn only under
  // the words, a dot in a corner) is read by the edge of what changed: each
  // changed pixel beside an unchanged one against it, at the better of it and
  // the changed pixel one further in.
  const off = !count && changed > 0;
  if (off) {
    const inside = (i, j) => i >= 0 && j >= 0 && i < w && j < h;
    for (let j = 0; j < h; j++) {
      for (let i = 0; i < w; i++) {
        if (!differs(i, j)) continue;
        for (const [di, dj] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
          if (!inside(i + di, j + dj) || differs(i + di, j + dj)) continue;
          const beside = colour(i + di, j + dj);
          const further = inside(i - di, j - dj) && differs(i - di, j - dj) ? contrast(colour(i - di, j - dj), beside) : 0;
          seen.push(Math.max(contrast(colour(i, j), beside), further));
        }
      }
    }
  }
  seen.sort((p, q) => p - q);
  // A line may meet a word or a mark inside the control; the ring is read
  // by most of its lines (or of the edge of what changed).
  return { count, changed, off, pairs: seen.length, low: seen[Math.floor(seen.length / 4)] ?? Infinity, median: seen[Math.floor(seen.length / 2)] ?? Infinity };
}

// A digest of the pixels of region `clip` of the window's picture without
// the focus (two 32-bit hashes of their colours).
function baseDigest({ image }, clip) {
  let a = 0x811c9dc5;
  let b = 0;
  const right = Math.min(image.width, clip.x + clip.width);
  const bottom = Math.min(image.height, clip.y + clip.height);
  for (let y = clip.y; y < bottom; y++) {
    for (let x = clip.x; x < right; x++) {
      const o = (y * image.width + x) * image.channels;
      for (let k = 0; k < 3; k++) {
        a = Math.imul(a ^ image.data[o + k], 0x01000193);
        b = (Math.imul(b, 31) + image.data[o + k]) | 0;
      }
    }
  }
  return `${(a >>> 0).toString(16)}.${(b >>> 0).toString(16)}`;
}

const LEAST = 3;
// How many times a control whose focus changed nothing is looked at again,
// two frames apart.
const LATE_RINGS = 10;

// The fault of what a control's focus drew, or null: a focus that changes
// no pixel on or about the control (within the region photographed, a few
// pixels round its box) is the worst ring of all, one nobody sees.
const ringFault = (name, seen) => {
  if (!seen.changed) return `the focus of ${name} changes nothing on screen`;
  if (!seen.pairs || seen.low >= LEAST) return null;
  const what = seen.off ? `the mark the focus of ${name} draws (crossing none of its sides)` : `the focus ring of ${name}`;
  return `${what} is ${seen.low.toFixed(2)}:1 against what it touches (half its edge ${seen.median.toFixed(2)}:1)`;
};

// The pixels of region `clip` (in the page's pixels) of a decoded picture
// of the whole window, as a picture of that region alone would hold them.
function crop({ image }, clip, scale) {
  const x0 = Math.round(clip.x * scale);
  const y0 = Math.round(clip.y * scale);
  const width = Math.min(image.width - x0, Math.round(clip.width * scale));
  const height = Math.min(image.height - y0, Math.round(clip.height * scale));
  const { channels } = image;
  const data = new Uint8Array(width * height * channels);
  for (let j = 0; j < height; j++) {
    const from = ((y0 + j) * image.width + x0) * channels;
    data.set(image.data.subarray(from, from + width * channels), j * width * channels);
  }
  return { width, height, channels, data };
}

// Controls drawn focused together when their regions, each grown by this
// much more, do not meet: a ring never reaches into another's region.
const APART = 8;
const apart = (a, b) => a.x + a.width + APART <= b.x || b.x + b.width + APART <= a.x || a.y + a.height + APART <= b.y || b.y + b.height + APART <= a.y;

// In the page: whether each control of `indexes` is still there to be
// focused (it was when the controls were marked).
function stillThere(indexes) {
  document.activeElement?.blur?.();
  return indexes.map((index) => {
    const el = document.querySelector(`[data-ring-probe="${index}"]`);
    return Boolean(el?.isConnected && !el.disabled && el.getClientRects().length);
  });
}

// The inspector's nodes of the `count` controls marked for the check, in
// the order of their marks (the order of the document's elements, as the
// inspector finds them): in the page, or in the document of the frame whose
// element is `frameElement`. None when they cannot all be found (a frame
// drawn by another process): each control is then focused for real.
async function markedNodes(session, frameElement, count) {
  let document;
  if (!frameElement) {
    ({ root: document } = await session.send("DOM.getDocument", { depth: 0 }));
  } else {
    // The frame's document hangs from its element in the page's whole tree.
    await frameElement.evaluate((e) => e.setAttribute("data-ring-frame", ""));
    try {
      const { root } = await session.send("DOM.getDocument", { depth: -1, pierce: true });
      const owner = (node) => {
        if (node.attributes?.some((value, at) => at % 2 === 0 && value === "data-ring-frame")) return node;
        for (const child of [...(node.children ?? []), ...(node.shadowRoots ?? []), ...(node.contentDocument ? [node.contentDocument] : [])]) {
          const found = owner(child);
          if (found) return found;
        }
        return null;
      };
      document = owner(root)?.contentDocument;
    } finally {
      await frameElement.evaluate((e) => e.removeAttribute("data-ring-frame"));
    }
  }
  if (!document) return [];
  const { nodeIds } = await session.send("DOM.querySelectorAll", { nodeId: document.nodeId, selector: "[data-ring-probe]" });
  return nodeIds.length === count ? nodeIds : [];
}

// The faults of the focus rings of what `within` holds (the whole page by
// default), as sentences; the focus and every scroll position go back to
// where they were. `frame`: a frame of the page (a Playwright Frame) whose
// document holds them, looked at where the page draws it: its controls are
// found and focused in it, and its rings measured from the window's pixels.
export async function ringFaults(page, within = "body", { frame = null } = {}) {
  const target = frame ?? page;
  const { faults, count } = await target.evaluate(focusRingFaults, { within, mark: true });
  if (!count) return faults;
  const session = await sessionOf(page);
  const capture = async (clip) => decodePng((await session.send("Page.captureScreenshot", { format: "png", optimizeForSpeed: true, ...(clip ? { clip: { ...clip, scale: 1 } } : {}) })).data);
  const twoFrames = () => target.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  // Where the frame's document starts in the window (inside its element's
  // border), and where it ends: every box is moved by it, no clip goes past
  // it, and a control of the frame the window does not show is not looked at.
  // Read again after a control was scrolled into view, which may scroll the
  // page about the frame too.
  const element = frame ? await frame.frameElement() : null;
  const inner = await target.evaluate(prepare);
  // The page about the frame, as still as the frame, its scroll positions
  // put back after.
  const outer = frame ? await page.evaluate(prepare) : inner;
  // The windows' sizes, which the styles' media queries see.
  const windows = `${inner.width}x${inner.height},${outer.width}x${outer.height}`;
  let offset;
  let viewport;
  const locate = async () => {
    offset = element
      ? await element.evaluate((frameElement) => {
          const box = frameElement.getBoundingClientRect();
          return { x: box.left + frameElement.clientLeft, y: box.top + frameElement.clientTop, width: innerWidth, height: innerHeight };
        })
      : { x: 0, y: 0, width: Infinity, height: Infinity };
    viewport = { left: Math.max(0, offset.x), top: Math.max(0, offset.y), width: Math.min(offset.width, offset.x + inner.width), height: Math.min(offset.height, offset.y + inner.height) };
  };
  // The controls are drawn focused through their document's own styles for
  // :focus and :focus-visible, set by the browser's inspector on several
  // controls at once (their regions apart), so that one picture shows
  // several rings.
  let marked = [];
  const force = (nodeIds, forcedPseudoClasses) => Promise.all(nodeIds.map((nodeId) => session.send("CSS.forcePseudoState", { nodeId, forcedPseudoClasses })));
  try {
    await session.send("DOM.enable");
    await session.send("CSS.enable");
    marked = await markedNodes(session, element, count);
    await locate();
    // The window without the focus, photographed again after a control had
    // to be scrolled into view, once something in sight is to be looked at:
    // blurring a control gives its pixels back, as transitions are off.
    let base;
    let scale = 1;
    let stale = true;
    const fresh = async () => {
      if (!stale) return;
      await twoFrames();
      base = { image: await capture(), x: 0, y: 0 };
      scale = base.image.width / outer.width;
      stale = false;
    };
    const judge = (name, seen) => {
      const fault = ringFault(name, seen);
      if (fault) faults.push(fault);
    };
    // The controls from number `from` on, in one call into the document that
    // holds them, with their boxes in the window's terms.
    const probesFrom = async (from, upTo = count) => {
      const found = await target.evaluate(focusProbes, { from, count: upTo });
      if (found.some((probe) => probe?.moved)) {
        stale = true;
        if (frame) await locate();
      }
      return found.map((probe) => (probe ? { ...probe, box: { ...probe.box, left: probe.box.left + offset.x, top: probe.box.top + offset.y, right: probe.box.right + offset.x, bottom: probe.box.bottom + offset.y } } : probe));
    };
    // A control's box within a region of the window.
    const inClip = (probe, clip) => ({ left: probe.box.left - clip.x, top: probe.box.top - clip.y, right: probe.box.right - clip.x, bottom: probe.box.bottom - clip.y, radius: probe.box.radius });
    // Where a control stands in the window, and the region photographed
    // about it: null when the window does not show it.
    const place = async (index, probe) => {
      if (!probe || !probe.shown) return null;
      if (probe.box.left < viewport.left || probe.box.top < viewport.top || probe.box.right > viewport.width || probe.box.bottom > viewport.height) return null;
      await fresh();
      const grow = 6;
      const x = Math.max(viewport.left, Math.floor(probe.box.left - grow));
      const y = Math.max(viewport.top, Math.floor(probe.box.top - grow));
      const clip = { x, y, width: Math.min(viewport.width, Math.ceil(probe.box.right + grow)) - x, height: Math.min(viewport.height, Math.ceil(probe.box.bottom + grow)) - y };
      if (clip.width < 2 || clip.height < 2) return null;
      const boxInClip = inClip(probe, clip);
      return { index, probe, clip, key: `${probe.name}|${probe.kind}|${Object.values(boxInClip).join(",")}|${clip.width},${clip.height}|${scale}|${windows}|${baseDigest(base, clip)}` };
    };
    // One control focused for real and photographed alone: one the
    // inspector could not find (in a frame another process draws), one
    // whose drawing by its styles changed nothing, one gone from the page
    // the inspector knew. A control whose focus crossed none of the lines
    // looked along is photographed again after two frames, in case its ring
    // came late; one whose focus changed no pixel at all, again each two
    // frames a few times more (focused again if the focus went from it), as
    // a busy machine may draw the ring some frames late: only a control
    // that draws nothing however long it is given is a fault.
    const alone = async ({ index, probe, clip, key }) => {
      if (!(await target.evaluate(focusOn, index))) return;
      const measure = async () => ringContrast(base, { clip, after: await capture(clip), box: inClip(probe, clip) });
      let seen = await measure();
      for (let again = 0; again < 1 || (!seen.changed && again < LATE_RINGS); again++) {
        if (seen.count) break;
        await twoFrames();
        // A control that can no longer take the focus (gone, disabled) is
        // not judged, as when it could not take it at first.
        if (!seen.changed && !(await target.evaluate(focusOn, index))) return;
        seen = await measure();
      }
      await target.evaluate(() => document.activeElement?.blur?.());
      known.set(key, seen);
      judge(probe.name, seen);
    };
    // The controls of one view not measured before: drawn focused a set at a
    // time, each set photographed once (the part of the window that holds
    // it). The rest are then focused for real one by one, each looked for
    // afresh after the one before (a real focus may change the page).
    const together = async (waiting) => {
      const later = [];
      const there = marked.length ? await target.evaluate(stillThere, waiting.map((w) => w.index)) : [];
      const sets = [];
      for (const [k, w] of waiting.entries()) {
        if (!there[k]) {
          if (!marked.length) later.push(w);
          continue;
        }
        const set = sets.find((members) => members.every((m) => apart(m.clip, w.clip)));
        if (set) set.push(w);
        else sets.push([w]);
      }
      for (const set of sets) {
        const nodes = set.map((w) => marked[w.index]);
        await force(nodes, ["focus", "focus-visible"]);
        const left = Math.min(...set.map((w) => w.clip.x));
        const top = Math.min(...set.map((w) => w.clip.y));
        const union = { x: left, y: top, width: Math.max(...set.map((w) => w.clip.x + w.clip.width)) - left, height: Math.max(...set.map((w) => w.clip.y + w.clip.height)) - top };
        const picture = { image: await capture(union) };
        await force(nodes, []);
        for (const w of set) {
          const seen = ringContrast(base, { clip: w.clip, after: crop(picture, { ...w.clip, x: w.clip.x - union.x, y: w.clip.y - union.y }, scale), box: inClip(w.probe, w.clip) });
          if (!seen.count) {
            later.push(w);
            continue;
          }
          known.set(w.key, seen);
          judge(w.probe.name, seen);
        }
      }
      later.sort((p, q) => p.index - q.index);
      for (const [k, first] of later.entries()) {
        let w = first;
        if (k > 0) {
          const [probe] = await probesFrom(w.index, w.index + 1);
          w = await place(w.index, probe);
          if (!w) continue;
          if (known.has(w.key)) {
            judge(w.probe.name, known.get(w.key));
            continue;
          }
        }
        await alone(w);
      }
    };
    let index = 0;
    while (index < count) {
      const probes = await probesFrom(index);
      const waiting = [];
      for (const [k, probe] of probes.entries()) {
        const w = await place(index + k, probe);
        if (!w) continue;
        if (known.has(w.key)) judge(w.probe.name, known.get(w.key));
        else waiting.push(w);
      }
      await together(waiting);
      index += Math.max(1, probes.length);
    }
  } finally {
    await session.send("CSS.disable").catch(() => {});
    await session.send("DOM.disable").catch(() => {});
    await target.evaluate(restore);
    if (frame) await page.evaluate(restore);
  }
  return [...new Set(faults)];
}
