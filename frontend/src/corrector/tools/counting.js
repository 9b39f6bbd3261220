// Counting with big integers: n!, combinations, arrangements and
// arrangements with repetition, each with its written product of factors.
export const MAX_N = 1000;
export const MAX_K_REPEATED = 200;

const factorsText = (from, count) => {
  const list = [];
  for (let j = 0; j < count; j += 1) list.push(String(from - j));
  if (list.length > 12) return `${list.slice(0, 3).join(" × ")} × ⋯ × ${list[list.length - 1]}`;
  return list.join(" × ");
};

const productOf = (from, count) => {
  let out = 1n;
  for (let j = 0n; j < BigInt(count); j += 1n) out *= BigInt(from) - j;
  return out;
};

// Answers { value, formula } or { missing } with the reason's key:
// "n" (n not a whole number from 0 to 1,000), "k" (k not whole, or too big),
// "none" (more different things asked than there are).
export function count(kind, n, k) {
  if (!Number.isInteger(n) || n < 0 || n > MAX_N) return { missing: "n" };
  if (kind === "factorial") {
    const value = productOf(n, n);
    return { value, formula: n <= 1 ? `${n}! = 1` : `${n}! = ${factorsText(n, n)} = ${value}` };
  }
  if (!Number.isInteger(k) || k < 0) return { missing: "k" };
  if (kind === "arranjosRepeticao") {
    if (k > MAX_K_REPEATED) return { missing: "k" };
    const value = BigInt(n) ** BigInt(k);
    return { value, formula: `${n}^${k} = ${value}` };
  }
  if (k > n) return { value: 0n, missing: "none" };
  const top = productOf(n, k);
  if (kind === "arranjos") return { value: top, formula: k === 0 ? "1" : `${factorsText(n, k)} = ${top}` };
  const bottom = productOf(k, k);
  const value = top / bottom;
  if (k === 0) return { value, formula: "1" };
  return { value, formula: `(${factorsText(n, k)}) / ${k}! = ${top} / ${bottom} = ${value}` };
}
