// The typed-notation converter level by level of its grammar, from the loosest
// binding to the tightest, and its token-by-token fallback, in the Portuguese
// (source) and the English notation rows; the keyboard's signs, on the cases
// the engine's rule is tested on; and the two display components.
import { readFileSync } from "node:fs";

import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import { DraftMath, draftLatex, MathText } from "../src/components/MathText.jsx";
import { keyboardSigns, notationFor, toLatex, writtenApart } from "../src/corrector/notation.js";

const pt = notationFor("pt");
const en = notationFor("en");

// [grammar level, typed line, LaTeX in "pt", LaTeX in "en"]
const levels = [
  ["line: the whole notebook example", "x^2 - 5x + 6", "{x}^{2} - 5x + 6", "{x}^{2} - 5x + 6"],
  ["alternatives: or", "x=1 ∨ x=2", "x = 1 \\lor x = 2", "x = 1 \\lor x = 2"],
  ["alternatives: and", "x>0 ∧ x<3", "x > 0 \\land x < 3", "x > 0 \\land x < 3"],
  ["alternatives: semicolon, a comma in the English row", "x=1; x=2", "x = 1 ;\\; x = 2", "x = 1 ,\\; x = 2"],
  ["relation: typed ≤", "x≤3", "x \\le 3", "x \\le 3"],
  ["relation: <= and >=", "x<=3", "x \\le 3", "x \\le 3"],
  ["relation: ≠", "x≠2", "x \\ne 2", "x \\ne 2"],
  ["relation: != typed for ≠", "4 != 2x", "4 \\ne 2x", "4 \\ne 2x"],
  ["relation: != after a number, a factorial and an equals sign or ≠", "4!=24", "4! = 24", "4! = 24"],
  ["factor: a factorial set apart from its equals sign", "4! = 24", "4! = 24", "4! = 24"],
  ["sum: a leading sign", "-x+1", "-x + 1", "-x + 1"],
  ["sum: ± and ∓", "x±2∓y", "x \\pm 2 \\mp y", "x \\pm 2 \\mp y"],
  ["sum: +- typed for ±", "x=+-5", "x = \\pm5", "x = \\pm5"],
  ["sum: +/- after a number", "2+/-3", "2 \\pm 3", "2 \\pm 3"],
  ["sum: +- after a number, a plus and a negative number or ±", "-3+-2", "-3 + -2", "-3 + -2"],
  ["product: · and *", "2·x*3", "2 \\times x \\times 3", "2 \\times x \\times 3"],
  ["product: ÷ with a fraction after it", "6÷2/3", "6 \\div \\frac{2}{3}", "6 \\div \\frac{2}{3}"],
  ["product: / takes one factor", "1/2x", "\\frac{1}{2}x", "\\frac{1}{2}x"],
  ["product: the row's of word", "20% de 50", "20\\% \\text{ de } 50", "20\\% \\text{ of } 50"],
  ["juxtaposition", "2x(x+1)", "2x(x + 1)", "2x(x + 1)"],
  ["juxtaposition: a parenthesised fraction loses its parentheses", "(1/2)", "\\frac{1}{2}", "\\frac{1}{2}"],
  ["factor: factorial", "3!", "3!", "3!"],
  ["factor: scripts in either order", "x^2_1", "{x}_{1}^{2}", "{x}_{1}^{2}"],
  ["atom: decimal comma or separator", "3,5", "3{,}5", "3 ,\\; 5"],
  ["atom: Greek symbols", "α+β", "\\alpha + \\beta", "\\alpha + \\beta"],
  ["atom: another script's letter", "área", "\\text{á}rea", "\\text{á}rea"],
  ["atom: braces", "\\{1; 2\\}", "\\{1 ;\\; 2\\}", "\\{1 ,\\; 2\\}"],
  ["atom: a vertex coordinate", "xV", "{x}_{V}", "{x}_{V}"],
  ["command: a function with a power", "sen^2 x", "\\operatorname{sen}^{2}x", "\\sin^{2}x"],
  ["command: a function with a base", "log_2 8", "\\log_{2}8", "\\log_{2}8"],
  ["command: tangent", "tg(x)", "\\operatorname{tg}(x)", "\\tan(x)"],
  ["command: a common multiple", "mmc(4, 6)", "\\operatorname{mmc}(4 ,\\; 6)", "\\operatorname{lcm}(4 ,\\; 6)"],
  ["command: a cube root", "∛8", "\\sqrt[3]{8}", "\\sqrt[3]{8}"],
  ["command: a LaTeX fraction", "\\frac{1}{2}", "\\frac{1}{2}", "\\frac{1}{2}"],
  ["command: text", "\\text{área} = 5", "\\text{área} = 5", "\\text{área} = 5"],
  ["command: a counting expression", "5C2", "{}^{5}C_{2}", "{}^{5}C_{2}"],
  ["fallback: signs alone", "=+", "= +", "= +"],
  ["fallback: a stray closing bracket", "x+2)", "x + 2 )", "x + 2 )"],
  ["fallback: a lone script", "^2", "^{2}", "^{2}"],
];

describe("toLatex by grammar level", () => {
  it.each(levels)("%s: %s", (_, typed, inPt, inEn) => {
    expect(toLatex(typed, pt)).toBe(inPt);
    expect(toLatex(typed, en)).toBe(inEn);
  });

  it("every result typesets", async () => {
    const katex = (await import("katex")).default;
    for (const [, typed] of levels) {
      for (const row of [pt, en]) expect(() => katex.renderToString(toLatex(typed, row), { throwOnError: true })).not.toThrow();
    }
  });
});

// [typed, read with every sign taken as the sign, read with the signs in
// doubt left as written, read as written with each sign in doubt set apart];
// the display draws the second, as the marker reads a line it can read only
// one way, and the fourth where the marker judged a line as written.
const keyboardTable = JSON.parse(readFileSync(new URL("../../tests/cases/keyboard_signs.json", import.meta.url), "utf8"));
const keyboardCases = keyboardTable.groups.flatMap((group) => group.cases.map((row) => [group.what, ...row]));

describe("the keyboard's signs, as the engine's rule reads them", () => {
  it("the table holds every group", () => expect(keyboardCases.length).toBeGreaterThanOrEqual(40));

  it.each(keyboardCases)("%s: %s", (_, typed, _asSigns, asWritten, apart) => {
    expect(keyboardSigns(typed)).toBe(asWritten);
    expect(writtenApart(typed)).toBe(apart);
  });
});

describe("the display components", () => {
  const render = (element) => renderToStaticMarkup(element);

  it("MathText typesets inline with its class, and draws a LaTeX error in place", () => {
    const html = render(createElement(MathText, { text: "x^2 - 5x + 6", className: "big" }));
    expect(html).toMatch(/^<span class="notebook-math big">/);
    expect(html).toContain("katex");
    const broken = render(createElement(MathText, { text: "\\frac{" }));
    expect(broken).toContain("katex-error");
  });

  it("DraftMath aligns lines, keeps a \\begin text, and falls back to the raw draft", () => {
    expect(draftLatex("x=1\ny=2")).toBe("\\begin{aligned}x=1\\\\y=2\\end{aligned}");
    expect(draftLatex("x=1\r\ny=2")).toBe("\\begin{aligned}x=1\\\\y=2\\end{aligned}");
    expect(draftLatex("  \\begin{cases}x\\end{cases}")).toBe("  \\begin{cases}x\\end{cases}");
    expect(render(createElement(DraftMath, { text: "x=1\ny=2" }))).toContain("katex");
    expect(render(createElement(DraftMath, { text: "\\frac{" }))).toBe('<pre class="nb-draft-fallback">\\frac{</pre>');
  });
});
