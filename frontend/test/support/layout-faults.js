// A layout check run inside the page: what a learner would see as broken at
// the window's size. It answers a list of faults, each a short sentence naming
// the element by its text:
//   - a control (button, field, select, tab, link) or a line of text cut off
//     by the box that holds it, or out of the window with nothing to scroll
//     it into view;
//   - two controls, texts or typeset formulas that overlap where they show,
//     or a control or formula that touches another on one line with no gap
//     (they read as one);
//   - a list box too narrow for the choice it shows;
//   - a scroll area inside another scroll area, both scrolling, or an area
//     that scrolls sideways.
// The function is self-contained: it is handed to page.evaluate as it stands.
export function layoutFaults() {
  const faults = [];
  const CONTROLS = "button, input:not([type=hidden]), select, textarea, [role=tab], a[href], summary";
  // Nothing moves while the check runs, so each element's style, box and
  // whether it shows are read once.
  const styles = new Map();
  const styleOf = (element) => {
    let style = styles.get(element);
    if (!style) styles.set(element, (style = getComputedStyle(element)));
    return style;
  };
  const rects = new Map();
  const rectOf = (element) => {
    let rect = rects.get(element);
    if (!rect) rects.set(element, (rect = element.getBoundingClientRect()));
    return rect;
  };
  const shownSeen = new Map();
  const shown = (element) => {
    let answer = shownSeen.get(element);
    if (answer === undefined) shownSeen.set(element, (answer = shownNow(element)));
    return answer;
  };
  const shownNow = (element) => {
    const style = styleOf(element);
    if (style.visibility === "hidden" || style.display === "none") return false;
    // The body of a closed disclosure keeps its boxes but is not drawn.
    const closed = element.parentElement?.closest("details:not([open])");
    if (closed && !closed.querySelector(":scope > summary")?.contains(element)) return false;
    const rect = rectOf(element);
    return rect.width > 0 && rect.height > 0;
  };
  const name = (element) => {
    const text = (element.getAttribute?.("aria-label") || element.innerText || element.value || "").replace(/\s+/g, " ").trim();
    return `${element.tagName.toLowerCase()} “${text.slice(0, 50)}”`;
  };
  const overflowOf = (element, axis) => {
    const style = styleOf(element);
    return axis === "x" ? style.overflowX : style.overflowY;
  };
  const canScroll = (element, axis) => ["auto", "scroll"].includes(overflowOf(element, axis));
  const scrolls = (element, axis) =>
    canScroll(element, axis) && (axis === "x" ? element.scrollWidth > element.clientWidth + 1 : element.scrollHeight > element.clientHeight + 1);
  const clipsAxis = (element, axis) => overflowOf(element, axis) !== "visible";
  const range = (rect, axis) => (axis === "x" ? [rect.left, rect.right] : [rect.top, rect.bottom]);
  const within = (rect, outer, axis) => {
    const [a, b] = range(rect, axis);
    const [lo, hi] = range(outer, axis);
    return a >= lo - 1 && b <= hi + 1;
  };

  // Boxes: controls, typeset formulas (whole), and the lines of each text;
  // under an open modal dialog, or a drawer open over the page (a narrow
  // window's pages column or companion), only its own: the page behind it
  // and the scrim that closes it do not count.
  const modal = [...document.querySelectorAll("[aria-modal='true'], .nb-overlay")].filter(shown).at(-1) || [...document.querySelectorAll(".nb-drawer")].filter(shown).at(-1) || null;
  const covered = (element) => modal !== null && !modal.contains(element);
  const boxes = [];
  for (const element of document.querySelectorAll(`${CONTROLS}, .katex`)) {
    if (!shown(element) || covered(element) || element.parentElement?.closest(".katex") || element.closest("[aria-hidden='true']")) continue;
    boxes.push({ element, rect: rectOf(element), label: name(element), formula: element.classList.contains("katex") });
  }
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim()) continue;
    const parent = node.parentElement;
    if (!parent || !shown(parent) || covered(parent) || parent.closest(".katex, svg, select, option, textarea, script, style, [aria-hidden='true']")) continue;
    // The words alone: a blank at either end is the gap to a neighbour.
    const text = node.textContent;
    const start = text.search(/\S/);
    const end = text.length - (text.length - text.trimEnd().length);
    const lines = document.createRange();
    lines.setStart(node, start);
    lines.setEnd(node, end);
    for (const rect of lines.getClientRects()) {
      if (rect.width < 1 || rect.height < 1) continue;
      boxes.push({ element: parent, rect, label: `text “${node.textContent.trim().slice(0, 50)}”`, text: true });
    }
  }

  const window_ = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  for (const box of boxes) {
    // The part that shows: the box within every ancestor that clips it.
    let shownRect = { left: box.rect.left, top: box.rect.top, right: box.rect.right, bottom: box.rect.bottom };
    let cut = null;
    const reached = { x: false, y: false }; // a scrolling ancestor on that axis was passed
    // A text's own element may clip it; a control is clipped by those around it.
    for (let up = box.text ? box.element : box.element.parentElement; up && up !== document.documentElement; up = up.parentElement) {
      const outer = rectOf(up);
      for (const axis of ["x", "y"]) {
        if (!clipsAxis(up, axis)) continue;
        // Below the nearest scroll area of an axis, what lies beyond it is
        // reached by scrolling; above, it is cut off.
        if (!reached[axis] && !within(box.rect, outer, axis)) {
          const sideways = axis === "x";
          if (!canScroll(up, axis) || sideways) cut ||= `${box.label} is cut off by ${name(up)}`;
        }
        if (canScroll(up, axis)) reached[axis] = true;
        const [lo, hi] = range(outer, axis);
        if (axis === "x") shownRect = { ...shownRect, left: Math.max(shownRect.left, lo), right: Math.min(shownRect.right, hi) };
        else shownRect = { ...shownRect, top: Math.max(shownRect.top, lo), bottom: Math.min(shownRect.bottom, hi) };
      }
    }
    box.shown = shownRect.right - shownRect.left > 1 && shownRect.bottom - shownRect.top > 1 ? shownRect : null;
    if (!cut && box.shown && !(within(box.shown, window_, "x") && within(box.shown, window_, "y"))) cut = `${box.label} lies outside the window`;
    if (cut) faults.push(cut);
  }

  // Overlapping where they show, or touching on one line.
  const related = (a, b) => a.element === b.element || a.element.contains(b.element) || b.element.contains(a.element);
  // An open menu stands over the page: its items meet the page under it by
  // design, and only each other.
  const menus = [...document.querySelectorAll("[role=menu]")].filter(shown);
  const inMenu = (box) => menus.some((menu) => menu.contains(box.element));
  const shownBoxes = boxes.filter((box) => box.shown);
  // Both faults need the two boxes to share some height where they show, so
  // each box is set against those that start above its bottom, taken in
  // order of their tops; a pair is still named in the page's order.
  const byTop = shownBoxes.map((box, index) => ({ box, index })).sort((p, q) => p.box.shown.top - q.box.shown.top);
  for (let i = 0; i < byTop.length; i += 1) {
    for (let j = i + 1; j < byTop.length && byTop[j].box.shown.top < byTop[i].box.shown.bottom; j += 1) {
      const [first, second] = byTop[i].index < byTop[j].index ? [byTop[i], byTop[j]] : [byTop[j], byTop[i]];
      const a = first.box;
      const b = second.box;
      if (related(a, b) || inMenu(a) !== inMenu(b)) continue;
      const w = Math.min(a.shown.right, b.shown.right) - Math.max(a.shown.left, b.shown.left);
      const h = Math.min(a.shown.bottom, b.shown.bottom) - Math.max(a.shown.top, b.shown.top);
      if (w > 2 && h > 2) {
        faults.push(`${a.label} overlaps ${b.label}`);
        continue;
      }
      // The words of one sentence abut, and so do a link and its sentence.
      if (a.text && b.text) continue;
      const inline = (box) => box.text || box.element.matches("a");
      if (inline(a) && inline(b)) continue;
      const shorter = Math.min(a.rect.height, b.rect.height);
      if (h > shorter * 0.5 && w > -2 && w <= 2) faults.push(`${a.label} runs into ${b.label}`);
    }
  }

  // Scroll areas inside scroll areas, and sideways scrolling.
  // A list box too narrow for the choice it shows ("Expression, relation or
  // functio"): the chosen option's words measured in the box's own type.
  const ruler = document.createElement("canvas").getContext("2d");
  for (const select of document.querySelectorAll("select")) {
    if (!shown(select) || covered(select) || select.multiple || select.size > 1) continue;
    const option = select.options[select.selectedIndex];
    if (!option) continue;
    const style = styleOf(select);
    ruler.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // The arrow of the box takes about one line's height of its right side.
    const arrow = parseFloat(style.paddingRight) >= parseFloat(style.fontSize) ? 0 : parseFloat(style.fontSize);
    if (ruler.measureText(option.text.trim()).width > room - arrow + 1) faults.push(`${name(select)} cuts off its choice “${option.text.trim().slice(0, 50)}”`);
  }

  // A text field scrolls its own text, as every field does, and the writing
  // paper moves under its frame.
  for (const element of document.querySelectorAll("body *")) {
    if (!shown(element) || element.matches("textarea, input, select, .nb-paper-frame")) continue;
    for (const axis of ["x", "y"]) {
      if (!scrolls(element, axis)) continue;
      if (axis === "x") faults.push(`${name(element)} scrolls sideways`);
      // A fixed layer (a dialog over the page) stands outside the scroll
      // areas it sits in: they do not move it.
      for (let up = element; up && up !== document.body; up = up.parentElement) {
        if (styleOf(up).position === "fixed") break;
        if (up === element) continue;
        if (scrolls(up, "x") || scrolls(up, "y")) {
          faults.push(`${name(element)} scrolls inside ${name(up)}`);
          break;
        }
      }
    }
  }
  return [...new Set(faults)];
}

// Panes cut to strips, run inside the page as layoutFaults is: a scroll area
// whose content runs past it, drawn less than `least` pixels tall, so that
// what it holds is read through a slit (a working pane squeezed under the
// lines below it, a list of a few dozen pixels). A text field scrolls its own
// text and is left out, and so is the writing paper, a surface the learner
// writes on and moves under its frame.
export function stripFaults(least = 120) {
  const faults = [];
  const modal = [...document.querySelectorAll("[aria-modal='true'], .nb-overlay, .nb-drawer")].filter((element) => element.getClientRects().length > 0).at(-1) || null;
  for (const element of document.querySelectorAll("body *")) {
    if (element.matches("textarea, input, select, .nb-paper-frame") || (modal && !modal.contains(element))) continue;
    const style = getComputedStyle(element);
    if (!["auto", "scroll"].includes(style.overflowY) || style.visibility === "hidden" || style.display === "none") continue;
    if (element.scrollHeight <= element.clientHeight + 1) continue;
    const rect = element.getBoundingClientRect();
    if (rect.width < 1 || rect.height < 1 || element.parentElement?.closest("details:not([open])")) continue;
    if (rect.height < least) {
      const text = (element.getAttribute("aria-label") || element.innerText || "").replace(/\s+/g, " ").trim();
      faults.push(`${element.tagName.toLowerCase()} “${text.slice(0, 50)}” is cut to a strip ${Math.round(rect.height)} px tall`);
    }
  }
  return faults;
}

// An icon button (a screen's "?", a "×") standing alone on
// a row of its own, with no words or other control beside it: it reads as
// stray, cut off from what it belongs to. Run inside the page as layoutFaults
// is; a control under a modal layer counts only when it is in that layer.
export function loneControlFaults() {
  const faults = [];
  const shown = (element) => {
    const style = getComputedStyle(element);
    if (style.visibility === "hidden" || style.display === "none") return false;
    // The body of a closed disclosure keeps its boxes but is not drawn.
    const closed = element.parentElement?.closest("details:not([open])");
    if (closed && !closed.querySelector(":scope > summary")?.contains(element)) return false;
    const rect = element.getBoundingClientRect();
    return rect.width > 0 && rect.height > 0;
  };
  const modal = [...document.querySelectorAll("[aria-modal='true'], .nb-overlay")].filter(shown).at(-1) || null;
  const covered = (element) => (modal !== null && !modal.contains(element)) || element.closest("[aria-hidden='true']") !== null;
  // Its own screen or layer.
  const layerOf = (element) => element.closest("main, [role=dialog], [role=alertdialog]");
  const rows = [];
  for (const element of document.querySelectorAll("button, input:not([type=hidden]), select, textarea, a[href], summary")) {
    if (shown(element) && !covered(element)) rows.push({ element, rect: element.getBoundingClientRect(), layer: layerOf(element) });
  }
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!node.textContent.trim() || !parent || !shown(parent) || covered(parent) || parent.closest("script, style, option")) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const layer = layerOf(parent);
    for (const rect of range.getClientRects()) if (rect.width >= 1 && rect.height >= 1) rows.push({ element: parent, rect, layer });
  }
  for (const { element, rect, layer } of rows) {
    // An icon button: a glyph or a picture, named by its label; on a screen
    // or a layer over it (a side column's list of places is a column).
    if (!element.matches("button") || [...(element.innerText ?? "").trim()].length > 1 || rect.width > 56) continue;
    if (!layer) continue;
    const beside = rows.some((other) => {
      if (other.element === element || element.contains(other.element) || other.element.contains(element)) return false;
      // Beside it on its own screen or layer, not across the window.
      if (other.layer !== layer) return false;
      const overlap = Math.min(rect.bottom, other.rect.bottom) - Math.max(rect.top, other.rect.top);
      return overlap > Math.min(rect.height, other.rect.height) * 0.5;
    });
    if (!beside) {
      const text = (element.getAttribute("aria-label") || element.innerText || "").replace(/\s+/g, " ").trim();
      faults.push(`button “${text.slice(0, 50)}” stands alone on its row`);
    }
  }
  return [...new Set(faults)];
}

// Scroll areas inside scroll areas, run inside the page as layoutFaults is: a
// box whose content runs past it, drawn less than `least` pixels tall, inside
// a box that scrolls or may scroll (a pane of a column that scrolls), so that
// what it holds is read through a strip of a page that itself scrolls (a
// lens and the controls under it each in a strip of the centre column). Only
// the boxes inside the elements `within` names count; a text field scrolls
// its own text and is left out, as is the writing paper under its frame.
export function nestedScrollFaults({ least = 240, within = "body" } = {}) {
  const faults = [];
  const modal = [...document.querySelectorAll("[aria-modal='true'], .nb-overlay, .nb-drawer")].filter((element) => element.getClientRects().length > 0).at(-1) || null;
  const scrollable = (element) => {
    const style = getComputedStyle(element);
    return ["auto", "scroll"].includes(style.overflowY) && style.visibility !== "hidden" && style.display !== "none";
  };
  for (const area of document.querySelectorAll(within)) {
    for (const element of area.querySelectorAll("*")) {
      if (element.matches("textarea, input, select, .nb-paper-frame") || (modal && !modal.contains(element)) || !scrollable(element)) continue;
      if (element.scrollHeight <= element.clientHeight + 1) continue;
      const rect = element.getBoundingClientRect();
      if (rect.width < 1 || rect.height < 1 || rect.height >= least || element.parentElement?.closest("details:not([open])")) continue;
      let outer = null;
      for (let up = element.parentElement; up && up !== document.documentElement && !outer; up = up.parentElement) if (scrollable(up)) outer = up;
      if (!outer) continue;
      const name = (node) => `${node.tagName.toLowerCase()} “${(node.getAttribute("aria-label") || node.innerText || "").replace(/\s+/g, " ").trim().slice(0, 50)}”`;
      faults.push(`${name(element)} scrolls in a strip ${Math.round(rect.height)} px tall inside ${name(outer)}`);
    }
  }
  return [...new Set(faults)];
}

// Focus rings that hide words or run out of sight, run inside the page as
// layoutFaults is: each control shown inside `within` (a text field, list
// box or text area, and a button, link, disclosure or other element the
// keyboard reaches) is focused in turn, and its ring (its box grown by the
// outline's offset and width) must neither cover words outside it (a label
// set beside it, the heading above or below it, the label of the next field)
// nor run past the sides of the box that clips it (under a scroll bar).
// While a dialog or drawer is open only what it holds is checked, and while
// a menu is open only it and its button (the focus going anywhere else
// closes it: components/focusAway.js). The focus
// goes back where it was. Given `{ within, mark: true }` it also marks each
// control it checked with `data-ring-probe` (0, 1, …) for the pixel check of
// focus-rings.js and answers `{ faults, count }`.
export function focusRingFaults(options = "body") {
  const { within = "body", mark = false } = typeof options === "string" ? { within: options } : options;
  const faults = [];
  let marked = 0;
  const found = document.querySelector(within);
  if (!found) return [`nothing matches ${within}`];
  const modal = [...document.querySelectorAll("[aria-modal='true'], .nb-overlay, .nb-drawer")].filter((element) => element.getClientRects().length > 0).at(-1) || null;
  // An open menu closes as the focus leaves it: while one is open the
  // keyboard reaches only it and the button that opens it (what holds both).
  const menu = [...document.querySelectorAll("[role='menu']")].filter((element) => element.getClientRects().length > 0).at(-1)?.parentElement ?? null;
  const root = modal && found.contains(modal) ? modal : menu && found.contains(menu) && (!modal || modal.contains(menu)) ? menu : found;
  const before = document.activeElement;
  const hidden = (el) => {
    for (let up = el; up && up !== document.body; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.visibility === "hidden" || style.display === "none" || up.inert || up.getAttribute("aria-hidden") === "true") return true;
    }
    const closed = el.parentElement?.closest("details:not([open])");
    return Boolean(closed && !closed.querySelector(":scope > summary")?.contains(el));
  };
  // A box that scrolls takes the keyboard's focus too when nothing in it can
  // (the writing paper's frame): it is tried, and left out when it does not.
  const scroller = (el) => {
    const style = getComputedStyle(el);
    return /auto|scroll/.test(`${style.overflowX} ${style.overflowY}`) && (el.scrollHeight > el.clientHeight + 1 || el.scrollWidth > el.clientWidth + 1);
  };
  const fields = [...root.querySelectorAll("*")].filter(
    (el) =>
      (el.matches("input, textarea, select, button, summary, a[href], [tabindex]:not([tabindex='-1'])") || scroller(el)) &&
      !["checkbox", "radio", "range", "hidden", "file", "color"].includes(el.type) &&
      !el.disabled &&
      el.getClientRects().length &&
      !hidden(el),
  );
  const own = (label) => [...(label?.childNodes ?? [])].filter((n) => !n.matches?.("input, select, textarea")).map((n) => n.textContent).join("").trim();
  const name = (el) =>
    el.getAttribute("aria-label") || own(el.labels?.[0]) || el.placeholder || (el.matches("input, select, textarea") ? "" : el.innerText.replace(/\s+/g, " ").trim().slice(0, 40)) || el.tagName.toLowerCase();
  const words = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim() || !node.parentElement || node.parentElement.closest("select, textarea, svg, .katex-mathml") || hidden(node.parentElement)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) if (r.width > 0 && r.height > 0) words.push({ r, node });
  }
  const overlaps = (a, b) => a.left < b.right - 0.5 && a.right > b.left + 0.5 && a.top < b.bottom - 0.5 && a.bottom > b.top + 0.5;
  for (const el of fields) {
    // Drawn as when the keyboard brings the focus there.
    el.focus({ preventScroll: true, focusVisible: true });
    if (document.activeElement !== el) continue;
    if (mark) el.setAttribute("data-ring-probe", String(marked++));
    const style = getComputedStyle(el);
    const grow = style.outlineStyle === "none" ? 0 : parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth);
    if (!(grow > 0)) continue;
    const box = el.getBoundingClientRect();
    const ring = { left: box.left - grow, right: box.right + grow, top: box.top - grow, bottom: box.bottom + grow };
    const covered = words.find(({ r, node }) => !el.contains(node) && overlaps(r, ring) && !overlaps(r, box));
    if (covered) faults.push(`the focus ring of ${name(el)} covers "${covered.node.textContent.trim().slice(0, 40)}"`);
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
      const s = getComputedStyle(up);
      if (!/auto|scroll|hidden|clip/.test(`${s.overflowX} ${s.overflowY}`)) continue;
      const edge = up.getBoundingClientRect().left + up.clientLeft;
      if (ring.left < edge - 0.5 || ring.right > edge + up.clientWidth + 0.5) faults.push(`the focus ring of ${name(el)} runs past the box that holds it`);
      break;
    }
  }
  if (before && before !== document.activeElement) before.focus?.({ preventScroll: true });
  else document.activeElement?.blur?.();
  return mark ? { faults: [...new Set(faults)], count: marked } : [...new Set(faults)];
}

// The round rings of drawn parts (a figure's handle, a triangle's corner:
// `RoundFocusRing`) laid over the names written in the same drawing, run
// inside the page as layoutFaults is. A ring is drawn round its part's circle
// with a band a fixed number of the window's pixels wide, whatever the
// drawing's scale; a name is taken as its capitals' ink (from its baseline up
// to the capital height). Answers a sentence for each part whose ring, once
// focused, would cover a name.
export function roundRingFaults(within = "body") {
  const root = document.querySelector(within);
  if (!root) return [`nothing matches ${within}`];
  const faults = [];
  const shows = (el) => el.getClientRects().length > 0 && !el.closest("[hidden]");
  for (const ring of root.querySelectorAll(".svg-focus-ring")) {
    const part = ring.parentElement?.querySelector(":scope > [tabindex]");
    const svg = ring.closest("svg");
    if (!part || !svg || !shows(part)) continue;
    const band = ring.querySelector(".svg-focus-ring-band");
    const box = part.getBoundingClientRect();
    const cx = (box.left + box.right) / 2;
    const cy = (box.top + box.bottom) / 2;
    const outer = box.width / 2 + parseFloat(getComputedStyle(band).strokeWidth) / 2;
    for (const text of svg.querySelectorAll("text")) {
      if (!shows(text) || !text.textContent.trim()) continue;
      const matrix = text.getScreenCTM();
      const x = parseFloat(text.getAttribute("x")) || 0;
      const y = parseFloat(text.getAttribute("y")) || 0;
      const baseline = y * matrix.d + x * matrix.b + matrix.f;
      const cap = 0.7 * parseFloat(getComputedStyle(text).fontSize) * Math.hypot(matrix.c, matrix.d);
      const r = text.getBoundingClientRect();
      const nearX = Math.max(r.left, Math.min(cx, r.right));
      const nearY = Math.max(baseline - cap, Math.min(cy, baseline));
      if (Math.hypot(nearX - cx, nearY - cy) < outer - 0.5) faults.push(`the ring of ${part.getAttribute("aria-label") ?? "a drawn part"} covers “${text.textContent.trim().slice(0, 20)}”`);
    }
  }
  return [...new Set(faults)];
}

// Names written in drawings that their drawing's box cuts off, run inside
// the page as layoutFaults is: each text of each drawing (an svg, which
// clips what runs past its sides) inside `within`, taken as its capitals'
// ink as roundRingFaults takes it, must lie inside the drawing's box.
// Answers a sentence for each name cut.
export function cutNameFaults(within = "body") {
  const root = document.querySelector(within);
  if (!root) return [`nothing matches ${within}`];
  const faults = [];
  const shows = (el) => el.getClientRects().length > 0 && !el.closest("[hidden]");
  const drawings = root.matches("svg") ? [root] : [...root.querySelectorAll("svg")];
  for (const svg of drawings) {
    if (!shows(svg) || svg.parentElement?.closest("svg")) continue;
    const side = svg.getBoundingClientRect();
    for (const text of svg.querySelectorAll("text")) {
      if (!shows(text) || !text.textContent.trim() || text.closest(".svg-focus-ring")) continue;
      const matrix = text.getScreenCTM();
      const x = parseFloat(text.getAttribute("x")) || 0;
      const y = parseFloat(text.getAttribute("y")) || 0;
      const baseline = y * matrix.d + x * matrix.b + matrix.f;
      const cap = 0.7 * parseFloat(getComputedStyle(text).fontSize) * Math.hypot(matrix.c, matrix.d);
      const r = text.getBoundingClientRect();
      const past = [side.left - r.left, r.right - side.right, side.top - (baseline - cap), baseline - side.bottom];
      if (past.some((by) => by > 0.5)) faults.push(`“${text.textContent.trim().slice(0, 20)}” is cut off by the side of its drawing (${svg.getAttribute("aria-label") ?? "a drawing"})`);
    }
  }
  return [...new Set(faults)];
}

// Where the keyboard's focus stands, run inside the page as layoutFaults is:
// a sentence when the focused element is one the learner cannot see there
// (not drawn, hidden, scrolled out of what shows it, or under something else
// drawn over it), else null. Answers `{ fault, again }`, `again` true once
// the focus comes back to an element it stood on before (the keyboard has
// gone all round), noted in the page until `{ start: true }` begins afresh.
export function focusSeenFault({ start = false } = {}) {
  if (start || !globalThis.__focusesSeen) globalThis.__focusesSeen = new Set();
  const el = document.activeElement;
  if (!el || el === document.body || el === document.documentElement) return { fault: null, again: false };
  const again = globalThis.__focusesSeen.has(el);
  globalThis.__focusesSeen.add(el);
  const name = `${el.tagName.toLowerCase()} “${(el.getAttribute("aria-label") || el.innerText || el.value || el.placeholder || "").replace(/\s+/g, " ").trim().slice(0, 40)}”`;
  const fault = (why) => ({ fault: `${name} takes the focus ${why}`, again });
  if (!el.getClientRects().length) return fault("but is not drawn");
  for (let up = el; up; up = up.parentElement) {
    const style = getComputedStyle(up);
    if (style.visibility === "hidden" || up.getAttribute("aria-hidden") === "true" || Number(style.opacity) === 0) return fault("while hidden");
  }
  const closed = el.parentElement?.closest("details:not([open])");
  if (closed && !closed.querySelector(":scope > summary")?.contains(el)) return fault("inside a closed disclosure");
  const box = el.getBoundingClientRect();
  let shown = { left: Math.max(box.left, 0), top: Math.max(box.top, 0), right: Math.min(box.right, innerWidth), bottom: Math.min(box.bottom, innerHeight) };
  for (let up = el.parentElement; up && up !== document.documentElement; up = up.parentElement) {
    const style = getComputedStyle(up);
    if (!/auto|scroll|hidden|clip/.test(`${style.overflowX} ${style.overflowY}`)) continue;
    const outer = up.getBoundingClientRect();
    shown = { left: Math.max(shown.left, outer.left), top: Math.max(shown.top, outer.top), right: Math.min(shown.right, outer.right), bottom: Math.min(shown.bottom, outer.bottom) };
  }
  if (shown.right - shown.left < 1 || shown.bottom - shown.top < 1) return fault("out of sight");
  // What the window draws over what shows of it, at points across it (a
  // wide control partly under a drawer shows beside it): the control
  // itself, something inside it, or its own label's words, at one at least.
  const ownAt = (x, y) => {
    const top = document.elementFromPoint(x, y);
    return { top, own: !top || el.contains(top) || top.contains(el) || Boolean(el.closest("label")?.contains(top)) };
  };
  let over = null;
  for (const fx of [0.1, 0.3, 0.5, 0.7, 0.9]) {
    for (const fy of [0.1, 0.5, 0.9]) {
      const { top, own } = ownAt(shown.left + (shown.right - shown.left) * fx, shown.top + (shown.bottom - shown.top) * fy);
      if (own) return { fault: null, again };
      over ??= top;
    }
  }
  return fault(`under ${over.tagName.toLowerCase()}${over.className && typeof over.className === "string" ? `.${over.className.trim().split(/\s+/).join(".")}` : ""}`);
}
