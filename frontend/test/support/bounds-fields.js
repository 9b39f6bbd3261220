// The bounds fields of a graph (a function's view, a construction's, a
// sequence's plot), as the browser tests drive them: each field by its name,
// the reason shown at it, what the four show, and the entries every such
// field refuses where it stands.
import { expect } from "vitest";

// A graph's words for bounds it cannot use, and a sequence view's.
export const REFUSED_BOUNDS = "Choose finite increasing graph bounds within ±10¹².";
export const REFUSED_SEQUENCE_BOUNDS = "Choose a valid sequence view and plot bounds.";

export function boundsFields(page, bounds) {
  const field = (name) => bounds.getByRole("textbox", { name, exact: true });
  const fault = (name) => bounds.locator(".gm-bound").filter({ has: page.getByRole("textbox", { name, exact: true }) }).getByRole("alert");
  const shown = () => Promise.all(["Left", "Right", "Bottom", "Top"].map((name) => field(name).inputValue()));
  return { field, fault, shown };
}

// Each entry a plot cannot use, typed in the field `name` (whose pair is
// Left to Right: "-3" stands below a Left of -2.5): it stays as typed,
// marked invalid, with its reason at the field, `refused` being the plot's
// words for a bound out of its range or order.
export async function refusesAtTheField({ field, fault }, name = "Right", refused = REFUSED_BOUNDS) {
  for (const [typed, reason] of [
    ["1e309", refused],
    ["-3", refused],
    ["", "Write a number for this bound."],
    ["2.5.1", "Write this bound as a number."],
  ]) {
    await field(name).fill(typed);
    await field(name).press("Enter");
    await expect.poll(() => fault(name).allTextContents()).toEqual([reason]);
    expect(await field(name).getAttribute("aria-invalid")).toBe("true");
    expect(await field(name).inputValue()).toBe(typed);
  }
}
