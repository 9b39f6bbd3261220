// How the notebook reads and writes numbers in its notation row: typed
// inputs reach the engine with a decimal point, and every count, list,
// interval, point and call a screen writes uses one row's marks.
import { afterEach, describe, expect, it } from "vitest";

import { decimalLatex, domainText, intervalText, listSeparator, notationFor, rowLatex, rowText, setNotebookNotation, sourceDomain, sourceExpression } from "../src/frame/notation.js";
import { functionPayload } from "../src/notebook/topics/FunctionReview.jsx";
import { probabilityEditor, probabilitySpecification } from "../src/notebook/topics/probability.js";
import { itemLabel, itemLatex, latexPlain, tidyLatex } from "../src/notebook/mathitems.js";
import { displayLatex } from "../src/notebook/topics/logic.js";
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

describe("a function typed into a notebook", () => {
  const fields = (patch) => ({ name: "f", argument: "x", form: "expression", expression: "", pieces: [], domain: "R", codomain: "R", givens: "", scopeId: null, ...patch });
  const sent = (patch, row) => functionPayload(fields(patch), null, [], row);

  it("reads the definition, its pieces and its givens with the row's decimal comma", () => {
    for (const [expression, row, engine] of [
      ["0,5x + 2", pt, "0.5x + 2"],
      ["(x − 1)/(x + 2,5)", pt, "(x − 1)/(x + 2.5)"],
      ["log_b(2; x)", pt, "log_b(2, x)"],
      ["0.5x + 2", en, "0.5x + 2"],
    ])
      expect(sent({ expression }, row).payload.specification.expression, expression).toBe(engine);
    const pieces = sent({ form: "pieces", pieces: [{ domain: "]-inf; 0,5[", expression: "1,5x" }, { domain: "[0,5; inf[", expression: "x" }] }, pt).payload.specification.pieces;
    expect(pieces).toEqual([
      { domain: "(-inf, 0.5)", expression: "1.5x" },
      { domain: "[0.5, inf)", expression: "x" },
    ]);
    expect(sent({ givens: "a = 2,5" }, pt).payload.givenValues).toEqual([{ symbolId: "a", value: "2.5" }]);
  });

  it("reads a domain in the row's notation, and says what to write for an interval whose comma could be either", () => {
    for (const [typed, row, engine] of [
      ["R", pt, "R"],
      ["[0; 1]", pt, "[0, 1]"],
      ["[0, 1]", pt, "[0, 1]"],
      ["]-pi/2; pi/2[", pt, "(-pi/2, pi/2)"],
      ["(-pi/2; pi/2)", pt, "(-pi/2, pi/2)"],
      ["[0,5; 2,5]", pt, "[0.5, 2.5]"],
      ["[0; 1] ∪ ]2; 3]", pt, "[0, 1] ∪ (2, 3]"],
      ["[0; 1];[2; 3]", pt, "[0, 1];[2, 3]"],
      ["]sqrt(2); 3[", pt, "(sqrt(2), 3)"],
      ["R\\{0,5; period(0; pi)}", pt, "R\\{0.5; period(0, pi)}"],
      ["[0,5, 2]", en, "[0,5, 2]"],
      ["(-pi/2, pi/2)", en, "(-pi/2, pi/2)"],
    ])
      expect(sourceDomain(typed, row), typed).toEqual({ text: engine });
    for (const [typed, fault] of [
      ["[0,5]", "intervalEnds"],
      ["]0,5[", "intervalEnds"],
      ["[1,25]", "intervalEnds"],
      ["R\\{1,5,2}", "listItems"],
      ["R\\{0; 1,5,2}", "listItems"],
    ])
      expect(sourceDomain(typed, pt), typed).toEqual({ fault });
    expect(sourceDomain("R\\{1,5; 2}", pt)).toEqual({ text: "R\\{1.5; 2}" });
    expect(sent({ domain: "R\\{1,5,2}" }, pt).error).toMatch(/separate the numbers of a list with “;”/);
    expect(sent({ domain: "[0,5]" }, pt).error).toMatch(/separate the two ends of an interval with “;”/);
    expect(sent({ domain: "[0,5]" }, en).payload.specification.domain).toBe("[0,5]");
  });

  it("shows the domain hint in the row's notation", () => {
    const hint = (row) => ["R", "[0, 1]", "(-pi/2, pi/2)", "[0, 1];[2, 3]", "R\\{0}", "[0.5, 1]"].map((example) => domainText(example, row));
    expect(hint(pt)).toEqual(["R", "[0; 1]", "]-pi/2; pi/2[", "[0; 1] ∪ [2; 3]", "R\\{0}", "[0,5; 1]"]);
    expect(hint(en)).toEqual(["R", "[0, 1]", "(-pi/2, pi/2)", "[0, 1];[2, 3]", "R\\{0}", "[0.5, 1]"]);
    // What the hint shows is read back as the engine's text.
    expect(hint(pt).map((shown) => sourceDomain(shown, pt).text)).toEqual(["R", "[0, 1]", "(-pi/2, pi/2)", "[0, 1] ∪ [2, 3]", "R\\{0}", "[0.5, 1]"]);
  });
});

describe("probability weights typed into a notebook", () => {
  const editor = (weights, events = []) => ({
    space: "atoms",
    outcomes: [
      { id: "o1", label: "a" },
      { id: "o2", label: "b" },
      { id: "o3", label: "c" },
    ],
    law: "relativeWeights",
    weights: Object.fromEntries(weights.map((value, i) => [`o${i + 1}`, { value }])),
    parameters: [],
    events,
    variables: [],
  });
  const values = (specification) => specification.bindings.map((b) => b.binding.value);

  it("binds a weight typed with the row's decimal comma as the engine reads it, and shows it again as typed", () => {
    setNotebookNotation("pt");
    const made = probabilitySpecification(editor(["2,5", "0,5", "1"]));
    expect(values(made)).toEqual(["2.5", "0.5", "1"]);
    const again = probabilityEditor(made.specification, made.bindings);
    expect(Object.values(again.weights).map((w) => w.value)).toEqual(["2,5", "0,5", "1"]);
    setNotebookNotation("en");
    expect(values(probabilitySpecification(editor(["2.5", "1/2", " 1 "])))).toEqual(["2.5", "1/2", "1"]);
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
    expect(latexPlain("f(x) = x^{2} + -(4)")).toBe("f(x) = x^2 − 4");
    // In plain text a fraction standing as a coefficient keeps its brackets.
    expect(itemLabel("f(x) = \\frac{1}{2} \\cdot x + 2")).toBe("f(x) = (1/2)x + 2");
    expect(latexPlain("\\frac{1}{2} + x")).toBe("1/2 + x");
    // A text whose brackets do not pair has its signs and arrows mended all the same.
    expect(tidyLatex("x + -(4) + \\left( P -> Q")).toBe("x - 4 + \\left( P \\to  Q");
    expect(tidyLatex("\\left(x - \\left(2\\right)\\right)\\left(x - \\left(3\\right)\\right)")).toBe("\\left(x - 2\\right)\\left(x - 3\\right)");
    expect(tidyLatex("\\left(x - \\left(i\\right)\\right)\\left(x - \\left(-i\\right)\\right)")).toBe("\\left(x - i\\right)\\left(x - \\left(-i\\right)\\right)");
  });

  // The engine's forms as the sequence, function and item screens receive
  // them, and what a learner would write for each.
  it.each([
    ["\\left(3\\cdot n+-\\left(2\\right)\\right)", "3n-2"],
    ["-2+3\\,n^{1} = -2+3\\,n^{1}", "3n-2 = 3n-2"],
    ["1\\,n^{2}+-1\\,n^{1}+\\frac{1}{2}", "n^{2}-n+\\frac{1}{2}"],
    ["\\frac{1}{2}+\\frac{1}{2}\\,n^{1}+-\\frac{3}{2}\\,n^{2}", "-\\frac{3}{2}n^{2}+\\frac{1}{2}n+\\frac{1}{2}"],
    ["a_{n}=\\left(3\\cdot n+-\\left(2\\right)\\right)", "a_{n}=3n-2"],
    ["a_{0}=1\\\\a_{n}=\\left(2\\cdot a_{n-1}+1\\right)\\quad(n\\geq 1)", "a_{0}=1\\\\a_{n}=2a_{n-1}+1\\quad(n\\geq 1)"],
    ["p(x) = x^{2} + -\\left(4 \\cdot x\\right) + c", "p(x) = x^{2} - 4x + c"],
    ["f(x) = \\left(x + 1\\right) \\cdot x + -\\left(x + -\\left(1\\right)\\right)", "f(x) = \\left(x + 1\\right) \\cdot x - \\left(x - 1\\right)"],
    ["2 \\cdot \\left(x + 1\\right)", "2\\left(x + 1\\right)"],
    ["x^{2} + -\\left(1 \\cdot x\\right) + -1 \\cdot y + 1 \\cdot 2", "x^{2} - x - y + 1 \\cdot 2"],
    ["\\left(x\\right)^{2} + \\left(-x\\right)^{2} + \\left(x + 1\\right)^{-2}", "x^{2} + \\left(-x\\right)^{2} + \\left(x + 1\\right)^{-2}"],
    ["-\\left(x^{2}\\right) + -\\left(-3\\right)", "-x^{2} - \\left(-3\\right)"],
    ["\\sin\\left(x\\right) + \\operatorname{f}\\left(2 \\cdot x\\right)", "\\sin\\left(x\\right) + \\operatorname{f}\\left(2x\\right)"],
    ["2 \\cdot -\\frac{1}{2} + 3 \\cdot 4", "2 \\cdot -\\frac{1}{2} + 3 \\cdot 4"],
    ["x \\in \\left[0, 1\\right] \\cup \\left(2, 3\\right)", "x \\in \\left[0, 1\\right] \\cup \\left(2, 3\\right)"],
    ["\\text{a + -b}", "\\text{a + -b}"],
    ["x^2 - 4x + c", "x^2 - 4x + c"],
    ["x^{2} - 3 \\cdot x + 2", "x^{2} - 3x + 2"],
    ["3 \\cdot x - \\left(x - 1\\right) = 2 \\cdot x + 1 - x", "3x - \\left(x - 1\\right) = 2x + 1 - x"],
    ["f(x) = x^{2} + -(4)", "f(x) = x^{2} - 4"],
    ["x + -(x + 1) + -(y)", "x - (x + 1) - y"],
    ["(a + b) + c = a + (b + c) - (4)", "(a + b) + c = a + (b + c) - (4)"],
    ["P -> Q", "P \\to Q"],
    ["(P->Q) => R", "(P\\to Q) \\Rightarrow R"],
    ["P <-> Q, P <=> Q, x <= 2, x > -1", "P \\leftrightarrow Q, P \\Leftrightarrow Q, x <= 2, x > -1"],
    ["\\text{a -> b}", "\\text{a -> b}"],
    // A fraction of two numbers is a coefficient as a number is; another
    // fraction keeps its times sign.
    ["f(x) = \\frac{1}{2} \\cdot x + 2", "f(x) = \\frac{1}{2}x + 2"],
    ["\\frac{1}{2} \\cdot \\left(x + 1\\right)", "\\frac{1}{2}\\left(x + 1\\right)"],
    ["\\frac{x}{2} \\cdot y", "\\frac{x}{2} \\cdot y"],
  ])("writes the engine's %j as %j", (engine, shown) => {
    expect(tidyLatex(engine)).toBe(shown);
    // Written once, a formula is already as the learner writes it.
    expect(tidyLatex(shown)).toBe(shown);
  });

  // Lines apart as the item's heading parts them, by the notebook's list
  // separator, a minus as the heading draws it.
  it.each([
    ["a = 84\nb = 126", "a = 84, b = 126", "a = 84; b = 126"],
    ["a = 84\r\n\r\n  b = 126  ", "a = 84, b = 126", "a = 84; b = 126"],
    ["a = -12\nb = 18", "a = −12, b = 18", "a = −12; b = 18"],
    ["a_0 = 1\na_{n+1} = 2a_n", "a_0 = 1, a_{n+1} = 2a_n", "a_0 = 1; a_{n+1} = 2a_n"],
    ["p(x) = x^2 - 4x + c", "p(x) = x^2 − 4x + c", "p(x) = x^2 − 4x + c"],
    ["P -> Q <-> R", "P -> Q <-> R", "P -> Q <-> R"],
  ])("lists the item written %j on one line as %j in English and %j in Portuguese, its lines apart", (text, en, pt) => {
    expect(itemLabel(text, notationFor("en"))).toBe(en);
    expect(itemLabel(text, notationFor("pt"))).toBe(pt);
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

describe("the engine's forms in the notebook's notation", () => {
  // The engine's LaTeX, and how the pt, en and en-GB rows write it.
  it.each([
    ["\\operatorname{sen} 30^\\circ = \\frac{1}{2}", "\\operatorname{sen} 30^\\circ = \\frac{1}{2}", "\\sin 30^\\circ = \\frac{1}{2}", "\\sin 30^\\circ = \\frac{1}{2}"],
    ["\\operatorname{tg}x + \\operatorname{cosec}\\left(x\\right)", "\\operatorname{tg}x + \\operatorname{cosec}\\left(x\\right)", "\\tan x + \\csc\\left(x\\right)", "\\tan x + \\operatorname{cosec}\\left(x\\right)"],
    ["\\operatorname{mdc}\\left(12, 18\\right) + \\operatorname{mmc}\\left(4, 6\\right)", "\\operatorname{mdc}\\left(12; 18\\right) + \\operatorname{mmc}\\left(4; 6\\right)", "\\operatorname{gcd}\\left(12, 18\\right) + \\operatorname{lcm}\\left(4, 6\\right)", "\\operatorname{gcd}\\left(12, 18\\right) + \\operatorname{lcm}\\left(4, 6\\right)"],
    ["\\tan x + \\log\\left(2.5\\right)", "\\operatorname{tg} x + \\log\\left(2{,}5\\right)", "\\tan x + \\log\\left(2.5\\right)", "\\tan x + \\log\\left(2.5\\right)"],
    ["x \\in \\left\\{1.5,\\; 2\\right\\} \\text{a, b}", "x \\in \\left\\{1{,}5;\\; 2\\right\\} \\text{a, b}", "x \\in \\left\\{1.5,\\; 2\\right\\} \\text{a, b}", "x \\in \\left\\{1.5,\\; 2\\right\\} \\text{a, b}"],
  ])("writes %j in pt, en and en-GB", (engine, pt, en, gb) => {
    expect([pt, en, gb].map((key, at) => rowLatex(engine, notationFor(["pt", "en", "en-GB"][at])))).toEqual([pt, en, gb]);
  });

  it("writes the engine's plain text and a list's label in the row", () => {
    expect(rowText("sen 30° = 0.5; mdc(12, 18) = 6", notationFor("en"))).toBe("sin 30° = 0.5; gcd(12, 18) = 6");
    expect(rowText("x ∈ {1.5, 2}; tangent", notationFor("pt"))).toBe("x ∈ {1,5; 2}; tangent");
    setNotebookNotation("en");
    expect(itemLabel("\\operatorname{sen} 30^\\circ = \\frac{1}{2}")).toBe("sin 30^∘ = 1/2".replace("^∘", "°").replace("°", latexPlain("30^\\circ").slice(2)));
    expect(itemLabel("x != 2")).toBe("x ≠ 2");
  });

  it("draws a heading that falls back to the learner's text as it was read, never as letters run together", () => {
    setNotebookNotation("en");
    expect(itemLatex(null, "y = tan x")).toBe("y = \\tan x");
    expect(itemLatex(null, "x != 2")).toBe("x \\ne 2");
    // A degree sign the engine's form left out is kept as typed.
    expect(itemLatex("x = 30", "x = 30°")).toMatch(/^x = 30(°|\^\{?\\circ\}?)$/);
    expect(itemLatex("\\alpha = 30", "α = 30°")).toMatch(/^(α|\\alpha) = 30(°|\^\{?\\circ\}?)$/);
    expect(itemLatex("\\operatorname{sen} 30^\\circ = \\frac{1}{2}", "sen 30° = 1/2")).toMatch(/\\frac\{1\}\{2\}/);
    expect(itemLatex(null, "x = 2 +- 1")).toMatch(/x = 2 \\pm 1/);
    expect(itemLatex(null, "P & ~R")).toMatch(/P \\land\s*\\neg\s*R/);
    expect(itemLatex("\\operatorname{mdc}\\left(12, 18\\right) = 6", "gcd(12, 18) = 6")).toBe("\\operatorname{gcd}\\left(12, 18\\right) = 6");
  });

  it("keeps the negations of a typed formula", () => {
    expect(displayLatex("~P")).toBe("\\lnot P");
    expect(displayLatex("P -> ~Q")).toBe("P \\to \\lnot Q");
    expect(displayLatex("~(P & Q)")).toBe("\\lnot (P \\land Q)");
  });
});

