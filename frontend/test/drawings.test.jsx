import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import { Constellation, OddSquares, constellationPoints, oddSquaresCaption } from "../src/components/Drawings.jsx";

describe("decorative drawings", () => {
  it("the constellation's labels sit on the ellipse, the fourth with the large dot", () => {
    const points = constellationPoints(0);
    expect(points.map((p) => p.label)).toEqual(["a question", "a picture", "a pattern", "a proof", "a new idea"]);
    for (const p of points) expect(((p.x - 210) / 128) ** 2 + ((p.y - 155) / 112) ** 2).toBeCloseTo(1, 9);
    expect(points.map((p) => p.r)).toEqual([5, 5, 5, 9, 5]);
    expect(Math.hypot(points[3].tx - points[3].x, points[3].ty - points[3].y)).toBeCloseTo(22, 9);
    expect(points[0].x).toBeCloseTo(210 + 128 * Math.cos(-0.5), 9);
  });

  it("each variant renders hidden, with five curves through the centre and its symbol", () => {
    for (const [variant, symbol, label] of [[0, "μ", "a new idea"], [1, "⋆", "associativity"]]) {
      const html = renderToStaticMarkup(<Constellation variant={variant} />);
      expect(html).toContain('aria-hidden="true"');
      expect(html.match(/Q210 155/g)).toHaveLength(5);
      expect(html).toContain(`>${symbol}</text>`);
      expect(html).toContain(label);
    }
  });

  it("the odd squares: n by n squares by layer and the sum as caption", () => {
    expect(oddSquaresCaption(4)).toBe("1 + 3 + 5 + 7 = 4²");
    expect(oddSquaresCaption(1)).toBe("1 = 1²");
    const html = renderToStaticMarkup(<OddSquares n={3} />);
    expect(html.match(/<rect /g)).toHaveLength(9);
    expect(html.match(/data-layer="2"/g)).toHaveLength(5);
    expect(html).toContain('x="108" y="100"');
    expect(html).toContain("Odd-number layers form a square");
  });
});
