// The corrector as a tab of the live desk: it tells the room where it is,
// when it has drawn, what the learner selected, when they work and when the
// sheet's lines changed; and it does what the room asks (go back, finish,
// settle, scroll). Messages are taken only from the embedding window, of the
// same origin.
const SOURCE_TAB = "lumaro-tab";
const SOURCE_DESK = "lumaro-desk";
const SELECTION_MS = 250;
const SCROLLED_MS = 600;
const WORKING_EVERY_MS = 2000;
const POINTED_LIMIT = 400;

let port = null;

// What stores the tab's pending input at once (a sheet's lines waiting to be
// read): each answers a promise, or nothing when there is nothing pending.
const settlers = new Set();
export function onSettle(store) {
  settlers.add(store);
  return () => settlers.delete(store);
}
// Stores every pending input; never fails.
export const settleAll = () => Promise.allSettled([...settlers].map((store) => Promise.resolve().then(store)));

// Posts one message to the room (nothing outside a tab).
export function tabSignal(field, value = true) {
  if (!port) return;
  try {
    port.parent.postMessage({ source: SOURCE_TAB, tab: port.tab, [field]: value }, port.origin);
  } catch {
    // A room that went away hears nothing.
  }
}

// Starts the tab side; answers the function that stops it.
export function startTab({ win = globalThis.window, tab, nav, depth }) {
  if (!win || win.parent === win) return () => {};
  port = { tab, parent: win.parent, origin: win.location.origin };
  const timers = [];
  const later = (ms, run) => timers.push(win.setTimeout(run, ms));
  let scrolledOnce = false;
  const onMessage = (event) => {
    if (event.source !== win.parent || event.origin !== win.location.origin) return;
    const data = event.data;
    if (!data || data.source !== SOURCE_DESK || data.tab !== tab) return;
    if (data.back === true && depth() > 0) nav.back();
    if (data.finish === true) settleAll().then(() => tabSignal("finished"));
    if (data.settle === true) settleAll().then(() => tabSignal("settled"));
    if (typeof data.block === "string") win.document.getElementById(`bloco-${data.block}`)?.scrollIntoView({ block: "start" });
    if (data.unpoint === true) ring.clear();
    if (Number.isInteger(data.lit) && data.lit > 0) light(data.lit);
    if (Number.isInteger(data.scroll) && !scrolledOnce) {
      scrolledOnce = true;
      for (const ms of [60, 400, 1200]) later(ms, () => win.scrollY !== data.scroll && win.scrollTo(0, data.scroll));
    }
  };
  win.addEventListener("message", onMessage);

  let selectionTimer = null;
  const onSelection = () => {
    win.clearTimeout(selectionTimer);
    selectionTimer = win.setTimeout(() => {
      const text = String(win.getSelection?.() ?? "").trim();
      tabSignal("pointed", { by: "selection", text: text ? [...text].slice(0, POINTED_LIMIT).join("") : null });
    }, SELECTION_MS);
  };
  win.document.addEventListener("selectionchange", onSelection);

  let scrollTimer = null;
  const onScroll = () => {
    win.clearTimeout(scrollTimer);
    scrollTimer = win.setTimeout(() => tabSignal("scrolled", Math.round(win.scrollY)), SCROLLED_MS);
  };
  win.addEventListener("scroll", onScroll, { passive: true });

  // The line the tutor speaks about, lit on the sheet until the learner
  // works again.
  let lit = null;
  const light = (number) => {
    unlight(false);
    const line = win.document.querySelectorAll(".cx-sheet .cx-line")[number - 1];
    if (!line) return;
    lit = line;
    line.classList.add("lv-lit");
    line.scrollIntoView?.({ block: "nearest" });
  };
  const unlight = (tell) => {
    if (!lit) return;
    lit.classList.remove("lv-lit");
    lit = null;
    if (tell) tabSignal("unlit");
  };

  const ring = ringer(win);
  ringing = ring;

  let workedAt = -Infinity;
  const onWork = (event) => {
    // Drawing the ring is not work on the page.
    if (event?.target?.closest?.(".lv-ring-layer, .lv-ring-start")) return;
    unlight(true);
    const now = Date.now();
    if (now - workedAt < WORKING_EVERY_MS) return;
    workedAt = now;
    tabSignal("working");
  };
  win.addEventListener("keydown", onWork);
  win.addEventListener("pointerdown", onWork);

  return () => {
    win.removeEventListener("message", onMessage);
    win.document.removeEventListener("selectionchange", onSelection);
    win.removeEventListener("scroll", onScroll);
    win.removeEventListener("keydown", onWork);
    win.removeEventListener("pointerdown", onWork);
    for (const timer of [...timers, selectionTimer, scrollTimer]) win.clearTimeout(timer);
    ring.clear();
    ringing = null;
    port = null;
  };
}

// The tab's first screen is drawn: after two animation frames. It then asks
// the room for what to show again: the block, the scroll, the lit line.
export function tabDrawn(win = globalThis.window) {
  win.requestAnimationFrame(() =>
    win.requestAnimationFrame(() => {
      tabSignal("drawn");
      tabSignal("asks", "lit");
    }),
  );
}

// Whether the point (x, y) lies inside the closed polygon `ring`.
export function insideRing(ring, [x, y]) {
  let inside = false;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i, i += 1) {
    const [xi, yi] = ring[i];
    const [xj, yj] = ring[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// What a ring drawn on the screen takes: the texts whose boxes have their
// middle inside it, joined and cut to the first 400 characters. `boxes` are
// {text, left, top, width, height, parent}, `parent` the index of the
// nearest box it lies within (or -1): a text inside another taken one is
// taken once, by its innermost box.
export function ringText(ring, boxes) {
  if (ring.length < 3) return null;
  const taken = boxes.map((box) => box.text.trim() !== "" && insideRing(ring, [box.left + box.width / 2, box.top + box.height / 2]));
  const holdsTaken = new Set();
  boxes.forEach((box, at) => {
    if (!taken[at]) return;
    for (let up = box.parent, guard = 0; up >= 0 && guard < boxes.length; up = boxes[up].parent, guard += 1) holdsTaken.add(up);
  });
  const parts = boxes.filter((box, at) => taken[at] && !holdsTaken.has(at)).map((box) => box.text.trim().replace(/\s+/g, " "));
  const text = parts.join(" · ");
  return text ? [...text].slice(0, POINTED_LIMIT).join("") : null;
}

const RING_TEXTS = ".cx-line, .cx-sheet-typed, .cx-line-math, p, li, td, th, h1, h2, h3, h4, figcaption, .katex";
const SVG = "http://www.w3.org/2000/svg";

// The ring: a layer over the tab on which one stroke is drawn around what
// the learner means; the texts inside it go to the room as what they
// pointed at. The ring stays drawn until the room says to forget it or
// another ring is drawn.
function ringer(win) {
  const doc = win.document;
  let layer = null;
  const onKey = (event) => {
    if (event.key === "Escape" && drawing) cancel();
  };
  const clear = () => {
    layer?.remove();
    layer = null;
    doc.removeEventListener("keydown", onKey);
    drawingNow(false);
  };
  // A ring left undrawn points at nothing: the room forgets the last one,
  // whose drawing went when this one began.
  const cancel = () => {
    clear();
    tabSignal("pointed", { by: "ring", text: null });
  };
  const start = () => {
    clear();
    drawingNow(true);
    // Escape, or the button again, leaves the ring undrawn.
    doc.addEventListener("keydown", onKey);
    layer = doc.createElement("div");
    layer.className = "lv-ring-layer lv-ring-drawing";
    const svg = doc.createElementNS(SVG, "svg");
    const path = doc.createElementNS(SVG, "path");
    svg.append(path);
    layer.append(svg);
    doc.body.append(layer);
    const points = [];
    const draw = () => path.setAttribute("d", points.map(([x, y], i) => `${i === 0 ? "M" : "L"}${x} ${y}`).join(" ") + (points.length > 2 ? " Z" : ""));
    layer.addEventListener("pointerdown", (event) => {
      layer.setPointerCapture?.(event.pointerId);
      points.length = 0;
      points.push([event.clientX, event.clientY]);
      draw();
    });
    layer.addEventListener("pointermove", (event) => {
      if (points.length === 0 || (event.buttons !== 1 && event.pointerType !== "touch")) return;
      points.push([event.clientX, event.clientY]);
      draw();
    });
    layer.addEventListener("pointerup", () => {
      if (points.length < 3) return;
      const found = [...doc.querySelectorAll(RING_TEXTS)].filter((element) => !element.closest(".lv-ring-layer, .lv-ring-start"));
      const boxes = found.map((element) => {
        const box = element.getBoundingClientRect();
        // The nearest enclosing candidate: the one that holds it and no other
        // candidate that holds it.
        let parent = -1;
        found.forEach((other, k) => {
          if (other !== element && other.contains(element) && (parent < 0 || found[parent].contains(other))) parent = k;
        });
        return { text: element.innerText ?? element.textContent ?? "", left: box.left, top: box.top, width: box.width, height: box.height, parent };
      });
      const text = ringText(points, boxes);
      layer.classList.remove("lv-ring-drawing");
      doc.removeEventListener("keydown", onKey);
      drawingNow(false);
      tabSignal("pointed", { by: "ring", text });
    });
  };
  return { start, clear, cancel };
}

let ringing = null;

// Whether a ring is being drawn, for the tab's own button, which then
// leaves it undrawn.
let drawing = false;
const drawingHeard = new Set();
function drawingNow(now) {
  if (drawing === now) return;
  drawing = now;
  for (const heard of drawingHeard) heard();
}
export const ringDrawing = () => drawing;
export function onRingDrawing(heard) {
  drawingHeard.add(heard);
  return () => drawingHeard.delete(heard);
}

// Starts a ring in this tab, or leaves the one being drawn (the tab's own
// "ring" button calls it).
export const startRing = () => (drawing ? ringing?.cancel() : ringing?.start());

// Whether this window is a tab of the live desk that can draw a ring.
export const inTab = () => ringing !== null;
