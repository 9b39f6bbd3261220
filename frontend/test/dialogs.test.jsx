// The notebook's dialogs rendered from a view, and the parameter shifts of Compare.
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import { NotationDialog, shiftParameter } from "../src/notebook/Dialogs.jsx";

describe("the notation dialog", () => {
  it("shows the result's domain, parameter and checks, = when verified and ≠ when not", () => {
    const view = {
      result: {
        forms: { expanded: "x^{2} - 5x + 6" },
        domain: "complex",
        parameter: { numerator: "-1", denominator: "2" },
        checks: [
          { label: "Factored", left: "(x-2)(x-3)", right: "x^2-5x+6", verified: true },
          { label: "Vertex", left: "a", right: "b", verified: false },
        ],
      },
    };
    const html = renderToStaticMarkup(<NotationDialog view={view} onClose={() => {}} />);
    expect(html).toContain("complex numbers ℂ. Parameter c = -1/2");
    expect(html).toContain("(x-2)(x-3) = x^2-5x+6");
    expect(html).toContain("a \\ne b");
    expect(html).toContain("WHAT THIS NOTATION READS");
    expect(html).not.toContain("polynomial-v1");
  });

  it("without a result asks for an accepted expression", () => {
    const html = renderToStaticMarkup(<NotationDialog view={{ result: null }} onClose={() => {}} />);
    expect(html).toContain("Accept an expression to establish a mathematical object.");
  });
});

describe("compare's three parameters", () => {
  it.each([
    [{ numerator: "3", denominator: "1" }, -1, "2"],
    [{ numerator: "1", denominator: "3" }, 1, "4"],
    [{ numerator: "-1", denominator: "3" }, -1, "-4"],
    [{ numerator: "123456789012345678901", denominator: "2" }, 1, "123456789012345678903"],
  ])("%j moved by %i", (parameter, by, numerator) => {
    expect(shiftParameter(parameter, by)).toEqual({ numerator, denominator: parameter.denominator });
  });
});
