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
