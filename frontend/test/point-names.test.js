// Where a point's name goes so that its drawing's box cuts none of it: the
// place given where it fits, else its mirror image across the point, which
// keeps its distance from the point (and from the ring round the point).
import { describe, expect, it } from "vitest";

import { nameInside } from "../src/components/pointNames.js";

const box = { width: 320, height: 240 };
const letter = { width: 8, cap: 8 };
const wider = { width: 400, cap: 8 };

describe("a point's name inside its drawing", () => {
  it.each([
    ["fits where it is given", [100, 100], [114, 86, "start"], [114, 86, "start"], letter],
    ["goes left of a point near the right side", [310, 100], [324, 86, "start"], [296, 86, "end"], letter],
    ["goes right of a point near the left side", [6, 100], [-8, 86, "end"], [20, 86, "start"], letter],
    ["goes below a point near the top", [100, 6], [114, -8, "start"], [114, 28, "start"], letter],
    ["goes above a point near the bottom", [100, 236], [114, 259, "start"], [114, 221, "start"], letter],
    ["goes across both ways in a corner", [312, 8], [326, -6, "start"], [298, 30, "end"], letter],
    ["a text that is no point's name and fits nowhere stays where it is given", null, [150, 120, "start"], [150, 120, "start"], wider],
  ])("%s", (_, point, given, expected, size) => {
    expect(nameInside(point, given, size, box)).toEqual(expected);
  });

  // Handles ringed out to 20 about (100, 100), (150, 100) and (300, 150).
  it.each([
    ["keeps its place clear of the rings", [100, 100], [114, 80, "start"], [114, 80, "start"]],
    ["goes across its point away from another handle's ring", [130, 100], [134, 86, "start"], [126, 86, "end"]],
    ["a text on a ring is moved off it", null, [100, 104, "middle"], null],
    ["a point's name on a ring at the side of the drawing is moved off it, inside", [318, 150], [324, 154, "start"], null],
    ["a point's name whose point lies outside the drawing is moved inside", [340, 120], [346, 124, "start"], null],
  ])("%s", (_, point, given, expected) => {
    const rings = [[100, 100], [150, 100], [300, 150]];
    const at = nameInside(point, given, letter, box, rings, 20);
    if (expected) expect(at).toEqual(expected);
    // However it got there, it lies clear of both rings and inside the box.
    const [x, y] = at;
    const left = at[2] === "end" ? x - 8 : at[2] === "middle" ? x - 4 : x;
    for (const [hx, hy] of rings) expect(Math.hypot(Math.max(left - hx, 0, hx - left - 8), Math.max(y - 8 - hy, 0, hy - y))).toBeGreaterThanOrEqual(20 - 1e-9);
    expect(left >= 1 && left + 8 <= 319 && y - 8 >= 1 && y <= 239).toBe(true);
  });
});
