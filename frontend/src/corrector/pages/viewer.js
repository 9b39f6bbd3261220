// The photograph viewer's arithmetic: a view {scale, x, y} of a picture that
// fits the screen at scale 1 (x and y the picture's offset in pixels), kept
// between scale 1 and 4 and inside the screen (centred where it is smaller);
// pinches scale about their midpoint, double taps zoom to 2.5 or back to fit.

export const MIN_SCALE = 1;
export const MAX_SCALE = 4;
export const DOUBLE_TAP_SCALE = 2.5;
export const TAP_TRAVEL = 10;
export const TAP_MS = 350;
export const DOUBLE_TAP_MS = 300;
export const DOUBLE_TAP_TRAVEL = 32;

export const FIT = Object.freeze({ scale: 1, x: 0, y: 0 });

// The picture's size at scale 1 inside a box, at its aspect ratio.
export function fitted(box, aspect) {
  const ratio = aspect > 0 ? aspect : 4 / 3;
  const width = Math.min(box.width, box.height * ratio);
  return { width, height: width / ratio };
}

// The view kept inside the box: scale bounded, the picture covering the box
// where it is larger and centred where it is smaller. `size` is the
// picture's size at scale 1, placed at the box's centre.
export function clampView(view, box, size) {
  const scale = Math.min(MAX_SCALE, Math.max(MIN_SCALE, view.scale));
  const bound = (offset, shown, room) => {
    const spare = (shown - room) / 2;
    return spare <= 0 ? 0 : Math.min(spare, Math.max(-spare, offset));
  };
  return { scale, x: bound(view.x, size.width * scale, box.width), y: bound(view.y, size.height * scale, box.height) };
}

// Scales the view by `factor` about the point (px, py), given from the box's centre.
export function zoomAbout(view, factor, px, py, box, size) {
  const scale = Math.min(MAX_SCALE, Math.max(MIN_SCALE, view.scale * factor));
  const real = scale / view.scale;
  return clampView({ scale, x: px - (px - view.x) * real, y: py - (py - view.y) * real }, box, size);
}

export const zoomed = (view) => view.scale > 1.01;

// A double tap at (px, py) from the box's centre: to 2.5 there, or back to fit.
export function doubleTap(view, px, py, box, size) {
  if (zoomed(view)) return FIT;
  return zoomAbout(view, DOUBLE_TAP_SCALE / view.scale, px, py, box, size);
}

// Whether a one-pointer touch was a tap.
export const isTap = (travel, ms) => travel <= TAP_TRAVEL && ms <= TAP_MS;

// Whether a tap makes a double tap with the one before it.
export function isDoubleTap(before, tap) {
  if (!before) return false;
  return tap.at - before.at <= DOUBLE_TAP_MS && Math.hypot(tap.x - before.x, tap.y - before.y) <= DOUBLE_TAP_TRAVEL;
}

// The zoom as it is shown: one decimal, without a trailing ".0".
export const scaleText = (scale, format = (n) => String(n)) => format(Math.round(scale * 10) / 10);
