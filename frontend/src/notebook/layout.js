// The workspace's three-column layout: the stored preferences with their
// clamps, and the column widths for a window.

export const LAYOUT_KEY = "lumaro.workspace-layout.v1";
export const COMPOSITIONS = ["field", "orbit", "chronicle"];
export const DEFAULT_RATIOS = {
  "function-compare": 0.5,
  "sequence-compare": 0.5,
  "integer-compare": 0.5,
  "probability-compare": 0.5,
  "data-compare": 0.5,
  "data-review": 0.62,
  "counting-compare": 0.5,
  "guide-work": 0.35,
  "source-work": 0.34,
  "interpretation-work": 0.6,
  "math-work": 0.7,
  "companion-work": 0.75,
  "chronicle-work": 0.72,
  "orbit-work": 0.75,
  "orbit-summaries": 0.5,
};

export const SIDE_MIN = 260;
export const SIDE_MAX = 4096;
export const CENTRE_MIN = 360;

export function defaultLayout() {
  return {
    sourceWidth: 340,
    companionWidth: 320,
    sourceVisible: true,
    companionVisible: true,
    composition: "field",
    ratios: { ...DEFAULT_RATIOS },
  };
}

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
const finite = (value) => typeof value === "number" && Number.isFinite(value);

// Reads the stored text: anything unreadable or oversized gives the defaults.
export function readLayout(text) {
  const layout = defaultLayout();
  if (typeof text !== "string" || text.length > 8192) return layout;
  let stored;
  try {
    stored = JSON.parse(text);
  } catch {
    return layout;
  }
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return layout;
  for (const key of ["sourceWidth", "companionWidth"]) {
    if (finite(stored[key])) layout[key] = clamp(stored[key], SIDE_MIN, SIDE_MAX);
  }
  for (const key of ["sourceVisible", "companionVisible"]) {
    if (typeof stored[key] === "boolean") layout[key] = stored[key];
  }
  if (COMPOSITIONS.includes(stored.composition)) layout.composition = stored.composition;
  if (stored.ratios && typeof stored.ratios === "object") {
    for (const [key, value] of Object.entries(stored.ratios)) {
      if (Object.prototype.hasOwnProperty.call(DEFAULT_RATIOS, key) && finite(value)) {
        layout.ratios[key] = clamp(value, 0.05, 0.95);
      }
    }
  }
  return layout;
}

export function loadLayout(storage = globalThis.localStorage) {
  try {
    return readLayout(storage ? storage.getItem(LAYOUT_KEY) : null);
  } catch {
    return defaultLayout();
  }
}

export function saveLayout(layout, storage = globalThis.localStorage) {
  try {
    storage.setItem(LAYOUT_KEY, JSON.stringify(layout));
  } catch {
    // A storage that refuses the write is ignored.
  }
}

export const trackOf = (coarse) => (coarse ? 24 : 14);

export function isCompact(width, coarse) {
  return width < Math.max(900, 880 + 2 * trackOf(coarse));
}

// The columns for a window: { compact, drawerWidth } in the compact form, else
// { compact: false, source, companion, centre } in pixels (a hidden side is 0).
export function columns(layout, width, coarse) {
  const track = trackOf(coarse);
  if (isCompact(width, coarse)) {
    const available = Math.max(0, width - 36 - track);
    const low = Math.min(SIDE_MIN, available);
    return {
      compact: true,
      sourceDrawer: clamp(layout.sourceWidth, low, available),
      companionDrawer: clamp(layout.companionWidth, low, available),
    };
  }
  const sides = [];
  if (layout.sourceVisible) sides.push("source");
  if (layout.companionVisible) sides.push("companion");
  const elastic = {
    source: Math.max(0, layout.sourceWidth - SIDE_MIN),
    companion: Math.max(0, layout.companionWidth - SIDE_MIN),
  };
  const tracks = sides.length * track;
  const room = width - tracks - CENTRE_MIN - sides.length * SIDE_MIN;
  const wanted = sides.reduce((sum, side) => sum + elastic[side], 0);
  const share = wanted > 0 ? clamp(room / wanted, 0, 1) : 0;
  const out = { compact: false, source: 0, companion: 0 };
  for (const side of sides) out[side] = Math.floor(SIDE_MIN + elastic[side] * share);
  out.centre = width - tracks - out.source - out.companion;
  return out;
}

// A split's first pane: the body × ratio, kept so both panes keep their
// minimums; null when the body cannot hold both (the split shows as tabs).
export function splitFirst(body, ratio, firstMin, secondMin) {
  if (body < firstMin + secondMin) return null;
  return clamp(Math.round(body * ratio), firstMin, body - secondMin);
}
