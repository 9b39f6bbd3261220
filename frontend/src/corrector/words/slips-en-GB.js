// British wording of the slip messages: only the texts that differ from the
// American table, row by row; everything else comes from it.
import { expr, exprList, say } from "./parts.js";

const pick = (d, name) => (d && d[name] !== undefined ? d[name] : "");

export default {
  "term-cancelled": {
    title: "Cancelling terms",
    fact: (d) => say`You cancelled ${expr(pick(d, "term"))} above and below the fraction.`,
  },
  "square-by-its-ends": {
    fact: (d) => say`You took ${expr(pick(d, "trinomial"))} to be ${expr(pick(d, "square"))}, judging by its first and last terms alone.`,
  },
  "lcm-as-product": {
    title: "The lowest common multiple",
    fact: (d) => say`You took the product ${expr(pick(d, "product"))} of ${expr(pick(d, "a"))} and ${expr(pick(d, "b"))} as their lowest common multiple.`,
    rule: (d) => say`The product is a common multiple, but not always the lowest: the lowest common multiple of ${expr(pick(d, "a"))} and ${expr(pick(d, "b"))} is ${expr(pick(d, "lcm"))}.`,
  },
  "lcm-gcd-swapped": {
    title: "Factor or multiple",
    fact: (d) =>
      pick(d, "asked") === "mdc"
        ? say`You were asked for the highest common factor of ${exprList(pick(d, "numbers"), " and ")} and gave the lowest common multiple, ${expr(pick(d, "given"))}.`
        : say`You were asked for the lowest common multiple of ${exprList(pick(d, "numbers"), " and ")} and gave the highest common factor, ${expr(pick(d, "given"))}.`,
    rule: (d) =>
      pick(d, "asked") === "mdc"
        ? say`The highest common factor divides every number, so it is at most the smallest: here it is ${expr(pick(d, "right"))}.`
        : say`The lowest common multiple is a multiple of every number, so it is at least the largest: here it is ${expr(pick(d, "right"))}.`,
  },
  "percent-as-whole": {
    rule: (d) => say`${expr(pick(d, "percent") === "" ? "" : `${d.percent}%`)} of ${expr(pick(d, "of"))} is ${expr(pick(d, "percent") === "" ? "" : `${d.percent}/100·${pick(d, "of")}`)}: per cent means out of a hundred.`,
  },
};
