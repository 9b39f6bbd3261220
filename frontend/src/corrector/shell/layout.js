// The corrector's layouts. From 900 pixels of width the layout is wide, and
// the wide arrangement follows the width: the side column from 1100 pixels
// (unless folded), a rail of icons between, and the phone's single column
// below 900.
import { readKey, writeKey } from "../common/storage.js";

export const WIDE_FROM = 900;
export const SIDE_FROM = 1100;
export const SIDE_MIN = 200;
export const SIDE_MAX = 360;
export const SIDE_FIRST = 248;
export const SIDE_WIDTH_KEY = "lumaro-side-width";
export const SIDE_FOLDED_KEY = "lumaro-side-folded";

export function isWide(width) {
  return Number(width) >= WIDE_FROM;
}

export function arrangement(width, folded) {
  if (!isWide(width)) return "phone";
  if (Number(width) < SIDE_FROM || folded) return "rail";
  return "side";
}

export function railWidth(coarse) {
  return coarse ? 84 : 76;
}

export function clampSide(value) {
  const number = Number(value);
  if (!Number.isFinite(number)) return SIDE_FIRST;
  return Math.min(SIDE_MAX, Math.max(SIDE_MIN, Math.round(number)));
}

export function readSideWidth(storage) {
  const stored = readKey(SIDE_WIDTH_KEY, storage);
  return stored === null ? SIDE_FIRST : clampSide(stored);
}

// Folded by default on a coarse pointer.
export function readSideFolded(coarse, storage) {
  const stored = readKey(SIDE_FOLDED_KEY, storage);
  if (stored === "1") return true;
  if (stored === "0") return false;
  return Boolean(coarse);
}

export function writeSideFolded(folded, storage) {
  writeKey(SIDE_FOLDED_KEY, folded ? "1" : "0", storage);
}
