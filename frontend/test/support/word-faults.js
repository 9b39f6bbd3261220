// Texts a screen must never show: a word missing from the tables, a function
// or object where a word belongs, an internal id or operation name. Texts the
// learner wrote (`learnerTexts`) are theirs and are left out of the check.
export async function wordFaults(page, { learnerTexts = [] } = {}) {
  let text = await page.evaluate(() => document.body.innerText);
  for (const own of learnerTexts) text = text.split(own).join(" ");
  const faults = [];
  for (const bad of ["undefined", "[object", "=>", "NaN", "null"]) if (text.includes(bad)) faults.push(`shows “${bad}”`);
  if (/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}/.test(text)) faults.push("shows an identifier");
  const internal = /\b[a-z]+_[a-z]+(?:_[a-z]+)*\b/.exec(text);
  if (internal) faults.push(`shows an internal name “${internal[0]}”`);
  return faults;
}
