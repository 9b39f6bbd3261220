// How the notebook reads and writes numbers in its notation row: typed
// inputs reach the engine with a decimal point, and every count, list,
// interval, point and call a screen writes uses one row's marks.
import { afterEach, describe, expect, it } from "vitest";

import { decimalLatex, intervalText, listSeparator, notationFor, setNotebookNotation, sourceExpression } from "../src/frame/notation.js";
import { itemLabel, tidyLatex } from "../src/notebook/mathitems.js";
import { pointLatex, rootSummary, usesParameter } from "../src/notebook/exploration/polynomial.js";
import { inNotation } from "../src/notebook/topics/topics.js";
import { countedIn } from "../src/words/counted.js";

const pt = notationFor("pt");
const en = notationFor("en");
const roots = { rootSet: "finite", roots: [{ exact: "\\frac{1}{2}", imaginary: 0, multiplicity: 1 }, { exact: "2", imaginary: 0, multiplicity: 1 }] };
const half = { numerator: "5", denominator: "4" };
const low = { numerator: "-9", denominator: "16" };

afterEach(() => setNotebookNotation(null));

describe("numbers typed into a notebook", () => {
  it("reads a decimal comma and a semicolon list where the row writes them, and leaves a point row's text alone", () => {
    for (const [typed, row, sent] of [
      ["0,5", pt, "0.5"],
      [" -1,25 ", pt, "-1.25"],
      ["log_b(2; 8)", pt, "log_b(2, 8)"],
      ["[0,5; 2]", pt, "[0.5, 2]"],
      ["sqrt(2)", pt, "sqrt(2)"],
      ["0.5", en, "0.5"],
      ["f(1, 2)", en, "f(1, 2)"],
    ])
      expect(sourceExpression(typed, row), typed).toBe(sent);
  });
});

describe("numbers a notebook writes", () => {
  it("writes lists and intervals with a separator that is not the decimal mark", () => {
    expect(listSeparator(pt)).toBe("; ");
    expect(listSeparator(en)).toBe(", ");
    expect(intervalText("1,5", "1,6", false, pt)).toBe("[1,5; 1,6[");
    expect(intervalText("1,5", "1,6", true, pt)).toBe("[1,5; 1,6]");
    expect(intervalText("1.5", "1.6", false, en)).toBe("[1.5, 1.6)");
    expect(rootSummary(roots, "real", pt).latex).toBe("\\frac{1}{2};\\; 2");
    expect(rootSummary(roots, "real", en).latex).toBe("\\frac{1}{2},\\; 2");
    expect(pointLatex(half, low, pt)).toBe("(\\frac{5}{4}; -\\frac{9}{16})");
    expect(inNotation("\\gcd(84, 126) = 42", pt)).toBe("\\operatorname{mdc}(84; 126) = 42");
    expect(inNotation("\\operatorname{lcm}(84, 126) = 252", pt)).toBe("\\operatorname{mmc}(84; 126) = 252");
    expect(inNotation("\\gcd(84, 126) = 42", en)).toBe("\\gcd(84, 126) = 42");
  });

  it("writes the engine's decimals with the row's decimal mark", () => {
    for (const [latex, row, shown] of [
      ["p(x) = x^{2} - 2.5x + c", pt, "p(x) = x^{2} - 2{,}5x + c"],
      ["0.125 + \\frac{1}{2}", pt, "0{,}125 + \\frac{1}{2}"],
      ["x^{2} - 2.5x + c", en, "x^{2} - 2.5x + c"],
      ["x \\ldots 3", pt, "x \\ldots 3"],
    ])
      expect(decimalLatex(latex, row), latex).toBe(shown);
    setNotebookNotation("pt");
    expect(decimalLatex("1.5")).toBe("1{,}5");
  });

  it("writes an English count in the notebook's marks, so that a thousand never reads as one", () => {
    const counted = countedIn("en-US");
    setNotebookNotation("pt");
    expect(counted(1000, { one: "trial", other: "trials" })).toBe("1\u202f000 trials");
    expect(counted.number(2.5)).toBe("2,5");
    setNotebookNotation("en");
    expect(counted(1000, { one: "trial", other: "trials" })).toBe("1,000 trials");
  });
});

describe("what the learner would write", () => {
  it("shows a formula of the engine without its internal brackets and signs", () => {
    expect(itemLabel("f(x) = \\frac{x + -\\left(1\\right)}{x + 2}")).toBe("f(x) = (x − 1)/(x + 2)");
    expect(tidyLatex("\\left(x - \\left(2\\right)\\right)\\left(x - \\left(3\\right)\\right)")).toBe("\\left(x - 2\\right)\\left(x - 3\\right)");
    expect(tidyLatex("\\left(x - \\left(-i\\right)\\right)")).toBe("\\left(x - \\left(-i\\right)\\right)");
  });

  it("offers the parameter c only to a polynomial written with it", () => {
    for (const [text, has] of [
      ["p(x) = x^2 + cx + 6", true],
      ["x^2 - 5x + 6", false],
      ["\\frac{x^2}{2} - 3", false],
      [null, true],
    ])
      expect(usesParameter(text), String(text)).toBe(has);
  });
});
