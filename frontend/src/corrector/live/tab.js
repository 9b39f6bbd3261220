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
    if (data.finish === true) tabSignal("finished");
    if (data.settle === true) tabSignal("settled");
    if (typeof data.block === "string") win.document.getElementById(`bloco-${data.block}`)?.scrollIntoView({ block: "start" });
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

  let workedAt = -Infinity;
  const onWork = () => {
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
    port = null;
  };
}

// The tab's first screen is drawn: after two animation frames.
export function tabDrawn(win = globalThis.window) {
  win.requestAnimationFrame(() => win.requestAnimationFrame(() => tabSignal("drawn")));
}
