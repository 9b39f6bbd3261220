// @vitest-environment happy-dom
// Numbers and forms as a school book writes them: round-number grid lines on
// the graph's axes, numbers in the notation's own form, and factored forms
// without brackets around a lone root.
import { describe, expect, it } from "vitest";

import { schoolForm } from "../src/notebook/exploration/polynomial.js";
import { axisNumber, graphViewport, niceTicks, schoolNumber } from "../src/notebook/graph.js";

const r = (n, d = 1) => ({ numerator: String(n), denominator: String(d) });
// x² − 5x + 6 = (x − 2)(x − 3), turning point (5/2, −1/4).
const quadratic = {
  degree: 2,
  rootSet: "finite",
  coefficients: { a: r(1), b: r(-5), constant: r(6) },
  vertex: { x: r(5, 2), y: r(-1, 4) },
  roots: [
    { exact: "2", real: 2, imaginary: 0, multiplicity: 1 },
    { exact: "3", real: 3, imaginary: 0, multiplicity: 1 },
  ],
};

describe("the graph's grid lines", () => {
  it("are five round numbers inside the range, spaced 1, 2, 2.5 or 5 times a power of ten", () => {
    const cases = [
      [-4.8, 4.8, [-4, -2, 0, 2, 4]],
      [-7.504, 58.54, [0, 10, 20, 30, 40]],
      [-2, 2, [-2, -1, 0, 1, 2]],
      [0.1, 0.5, [0.1, 0.2, 0.3, 0.4, 0.5]],
      [-104.4, 1100.4, [0, 250, 500, 750, 1000]],
    ];
    for (const [lo, hi, expected] of cases) expect(niceTicks(lo, hi), `${lo}..${hi}`).toEqual(expected);
    for (const [lo, hi] of [[-8.279, 25.52], [-3.3, 91.7], [1e-4, 3e-4]]) {
      const ticks = niceTicks(lo, hi);
      expect(ticks).toHaveLength(5);
      for (const v of ticks) expect(v >= lo && v <= hi, `${v} in ${lo}..${hi}`).toBe(true);
      const step = ticks[1] - ticks[0];
      const power = 10 ** Math.floor(Math.log10(step));
      expect([1, 2, 2.5, 5].some((f) => Math.abs(step - f * power) < power * 1e-9), `step ${step}`).toBe(true);
    }
  });

  it("label the quadratic's view with round numbers", () => {
    const view = graphViewport([{ result: quadratic }], "features");
    expect(view.xTicks.map((t) => t.label)).toEqual(["-4", "-2", "0", "2", "4"]);
    expect(view.yTicks.map((t) => t.label)).toEqual(["0", "10", "20", "30", "40"]);
  });

  it("write numbers with the notation's decimal mark, a true minus and powers of ten", () => {
    const pt = { decimal: "," };
    const cases = [
      [axisNumber(-4.8), null, "−4.8"],
      [axisNumber(-4.8), pt, "−4,8"],
      [axisNumber(2.5), pt, "2,5"],
      [axisNumber(0), pt, "0"],
      [axisNumber(123456), pt, "1,23 × 10⁵"],
      [axisNumber(-0.0005), null, "−5.00 × 10⁻⁴"],
    ];
    for (const [text, row, expected] of cases) expect(schoolNumber(text, row)).toBe(expected);
  });
});

describe("factored forms", () => {
  it("drop the brackets around a lone root and keep them around a signed or compound one", () => {
    const cases = [
      ["\\left(x - \\left(2\\right)\\right)\\left(x - \\left(3\\right)\\right)", "\\left(x - 2\\right)\\left(x - 3\\right)"],
      ["\\left(x + 3\\right)\\left(x + 2\\right)", "\\left(x + 3\\right)\\left(x + 2\\right)"],
      ["2\\left(x + 1\\right)\\left(x - \\left(1\\right)\\right)", "2\\left(x + 1\\right)\\left(x - 1\\right)"],
      ["\\left(x - \\left(3\\right)\\right)^{2}", "\\left(x - 3\\right)^{2}"],
      ["\\left(x - \\left(\\frac{1}{2}\\right)\\right)", "\\left(x - \\frac{1}{2}\\right)"],
      ["\\left(x - \\left(-i\\right)\\right)\\left(x - \\left(i\\right)\\right)", "\\left(x - \\left(-i\\right)\\right)\\left(x - i\\right)"],
      [
        "\\left(x - \\left(\\frac{3}{2} - \\frac{\\sqrt{5}}{2}\\right)\\right)\\left(x - \\left(\\frac{3}{2} + \\frac{\\sqrt{5}}{2}\\right)\\right)",
        "\\left(x - \\left(\\frac{3}{2} - \\frac{\\sqrt{5}}{2}\\right)\\right)\\left(x - \\left(\\frac{3}{2} + \\frac{\\sqrt{5}}{2}\\right)\\right)",
      ],
      ["\\left(x - \\left(\\frac{\\sqrt{8}}{2}\\right)\\right)", "\\left(x - \\frac{\\sqrt{8}}{2}\\right)"],
      ["x^{2}", "x^{2}"],
    ];
    for (const [service, school] of cases) expect(schoolForm(service)).toBe(school);
  });
});

describe("features outside the graph's view", () => {
  it("are listed typeset, never as LaTeX source", async () => {
    const { renderToStaticMarkup } = await import("react-dom/server");
    const { GraphView } = await import("../src/notebook/exploration/GraphView.jsx");
    // x² − 100 near the origin: its roots ±10 and its turning point lie
    // outside −4..4.
    const far = {
      degree: 2,
      rootSet: "finite",
      coefficients: { a: r(1), b: r(0), constant: r(-100) },
      vertex: { x: r(0), y: r(-100) },
      roots: [
        { exact: "-\\frac{\\sqrt{400}}{2}", real: -10, imaginary: 0, multiplicity: 1 },
        { exact: "\\frac{\\sqrt{400}}{2}", real: 10, imaginary: 0, multiplicity: 1 },
      ],
    };
    const html = renderToStaticMarkup(<GraphView result={far} mode="origin" onMode={() => {}} />);
    // The formula's source is kept only in its MathML annotation.
    const outside = html.slice(html.indexOf("nb-graph-outside")).replace(/<annotation[^>]*>.*?<\/annotation>/g, "");
    expect(outside).toContain("katex");
    expect(outside).not.toMatch(/\\frac/);
  });
});
