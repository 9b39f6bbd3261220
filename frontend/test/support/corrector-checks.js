// The checks every corrector screenshot passes: a screen with words in it,
// nothing cut off or reaching past the window, no word the tables lack and
// no internal name shown.
import { expect } from "vitest";

import { layoutFaults } from "./layout-faults.js";

// Texts a screen must never show: a word missing from the tables, a function
// or object where a word belongs, an internal id or operation name.
export async function wordFaults(page) {
  const text = await page.evaluate(() => document.body.innerText);
  const faults = [];
  for (const bad of ["undefined", "[object", "=>", "NaN", "null"]) if (text.includes(bad)) faults.push(`shows “${bad}”`);
  if (/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}/.test(text)) faults.push("shows an identifier");
  if (/\b[a-z]+_[a-z]+(?:_[a-z]+)*\b/.test(text)) faults.push("shows an internal name");
  return faults;
}

export async function expectDrawn(page, where) {
  // The screen itself, not the side column around it.
  const words = (await page.evaluate(() => document.querySelector(".cx-stage")?.innerText ?? "")).trim();
  expect(words.length, `${where} is blank`).toBeGreaterThan(20);
  const stage = await page.evaluate(() => {
    const box = document.querySelector(".cx-stage main, .cx-stage .cx-beside").getBoundingClientRect();
    return { left: box.left, top: box.top, right: box.right, width: box.width };
  });
  expect(stage.top, `${where} starts below the window`).toBeLessThan(100);
  expect(stage.right, `${where} reaches past the window`).toBeLessThanOrEqual((await page.evaluate(() => innerWidth)) + 1);
  expect.soft(await page.evaluate(layoutFaults), `layout at ${where}`).toEqual([]);
  expect.soft(await wordFaults(page), `words at ${where}`).toEqual([]);
}
