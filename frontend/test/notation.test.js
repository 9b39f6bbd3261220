import { afterEach, describe, expect, it, vi } from "vitest";

import { resetLocaleForTesting } from "../src/frame/locale.js";

import {
  hasOpenBracket,
  latexToReadable,
  lettersOf,
  localizeLatex,
  localizeNumber,
  localizeText,
  currentNotation,
  notationFor,
  toLatex,
} from "../src/corrector/notation.js";

const pt = notationFor("pt");
const en = notationFor("en");

describe("toLatex", () => {
  it.each([
    ["2x+3=7", "pt", "2x + 3 = 7"],
    ["1/2x", "pt", "\\frac{1}{2}x"],
    ["(a+b)/2", "pt", "\\frac{a + b}{2}"],
    ["(x+1)/(x-1)", "pt", "\\frac{x + 1}{x - 1}"],
    ["3,5+1", "pt", "3{,}5 + 1"],
    ["3,5+1", "en", "3 ,\\; 5 + 1"],
    ["1,234.5", "en", "1{,}234.5"],
    ["mdc(12, 18)", "pt", "\\operatorname{mdc}(12 ,\\; 18)"],
    ["mdc(12, 18)", "en", "\\operatorname{gcd}(12 ,\\; 18)"],
    ["sin x", "pt", "\\operatorname{sen}x"],
    ["sen x", "en", "\\sin x"],
    ["cos(2x)", "pt", "\\cos(2x)"],
    ["5C2", "pt", "{}^{5}C_{2}"],
    ["⁵A₂", "es", "{}^{5}V_{2}"],
    ["|x-1|<2", "pt", "\\left|x - 1\\right| < 2"],
    ["x≥2 ∨ x<0", "pt", "x \\ge 2 \\lor x < 0"],
    ["20% de 50", "en", "20\\% \\text{ of } 50"],
    ["17 : 5 = 3, resto 2", "en", "17 : 5 = 3,\\ \\text{remainder}\\ 2"],
    ["-3^2", "pt", "-{3}^{2}"],
    ["√(x+1)", "pt", "\\sqrt{x + 1}"],
    ["\\sqrt[3]{8}", "pt", "\\sqrt[3]{8}"],
    ["a^(n+1)", "pt", "{a}^{n + 1}"],
    ["xV = 3", "pt", "{x}_{V} = 3"],
    ["30°", "pt", "30^\\circ"],
    ["(1/2)", "pt", "\\frac{1}{2}"],
    ["2·(1/2)", "pt", "2 \\times \\frac{1}{2}"],
    ["(1/2)^2", "pt", "{\\left(\\frac{1}{2}\\right)}^{2}"],
    ["\\text{área} = 5", "pt", "\\text{área} = 5"],
    ["P -> Q", "en", "P \\to Q"],
    ["P->Q", "pt", "P \\to Q"],
    ["x -> -1", "pt", "x \\to -1"],
    ["P → Q", "en", "P \\to Q"],
    ["a = b => a - c = b - c", "pt", "a = b \\Rightarrow a - c = b - c"],
    ["P <=> Q", "en", "P \\Leftrightarrow Q"],
    ["P <-> Q", "en", "P \\leftrightarrow Q"],
    ["x <= 2", "pt", "x \\le 2"],
    ["", "pt", ""],
  ])("%s in the %s row", (typed, key, latex) => {
    expect(toLatex(typed, notationFor(key))).toBe(latex);
  });

  it("writes a line the grammar refuses token by token", () => {
    expect(toLatex("=+", pt)).toBe("= +");
    expect(toLatex("x+2)", pt)).toBe("x + 2 )");
  });

  it("defaults to the source row", () => {
    expect(toLatex("sin x")).toBe("\\operatorname{sen}x");
  });
});

describe("rewriting between rows", () => {
  it("localizeLatex carries names, decimal marks and separators over", () => {
    const source = toLatex("sen x + mdc(2, 4) + 3,5");
    expect(localizeLatex(source, pt)).toBe(source);
    expect(localizeLatex(source, en)).toBe("\\sin x + \\operatorname{gcd}(2 ,\\; 4) + 3.5");
    expect(localizeLatex(toLatex("(2; 5)"), en)).toBe("(2 ,\\; 5)");
    expect(localizeLatex(toLatex("20% de 3"), en)).toBe("20\\% \\text{ of } 3");
  });

  it("localizeNumber and localizeText", () => {
    expect(localizeNumber("3,5", en)).toBe("3.5");
    expect(localizeNumber("3,5", pt)).toBe("3,5");
    expect(localizeText("sen x = 0,5", en)).toBe("sin x = 0.5");
    expect(localizeText("(1; 2)", en)).toBe("(1, 2)");
    expect(localizeText("20% de 3", en)).toBe("20% of 3");
    expect(localizeText("17 : 5 = 3, resto 2", en)).toBe("17 : 5 = 3, remainder 2");
    expect(localizeText("x = 1", pt)).toBe("x = 1");
  });
});

describe("reading typed lines", () => {
  it.each([
    ["|x| = 3", false],
    ["(x+1", true],
    ["(x]", true],
    ["\\{1, 2\\}", false],
    ["[(a+b)·c]", false],
  ])("hasOpenBracket %s", (typed, open) => {
    expect(hasOpenBracket(typed)).toBe(open);
  });

  it("lettersOf keeps the first appearance of each Latin letter, not function names", () => {
    expect(lettersOf("2x + y - x + sen a")).toEqual(["x", "y", "a"]);
  });

  it("latexToReadable", () => {
    expect(latexToReadable("\\sqrt{2}\\cdot\\pi - x \\le 3")).toBe("√(2)×π − x ≤ 3");
  });
});

describe("notation rows", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    resetLocaleForTesting();
  });

  it("a row by key, the source row for an unknown key, and the row of the page's locale", () => {
    expect(notationFor("fr").decimal).toBe(",");
    expect(notationFor("xx").key).toBe("pt");
    vi.stubGlobal("localStorage", { getItem: () => "en-GB" });
    resetLocaleForTesting();
    expect(currentNotation().key).toBe("en-GB");
    expect(currentNotation().functions.cosecant).toBe("cosec");
  });
});
