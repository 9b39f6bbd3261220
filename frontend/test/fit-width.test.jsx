// @vitest-environment happy-dom
// A formula set smaller to fit its room settles on one size that fits, even
// where its width does not shrink in proportion to its size.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";

import { FitWidth, fittedScale } from "../src/components/MathText.jsx";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

// A formula of 120 glyphs, each placed on whole pixels, with a fixed 12 px
// of its own: its width at a size is not the full width times the size.
const GLYPHS = Array.from({ length: 120 }, (_, i) => [0.55, 0.78, 0.3, 0.5][i % 4]);
const widthAt = (scale) => GLYPHS.reduce((sum, glyph) => sum + Math.max(1, Math.round(16 * scale * glyph)), 0) + 12;

describe("a formula fitted to its room", () => {
  const originals = { observer: globalThis.ResizeObserver };
  afterEach(() => {
    globalThis.ResizeObserver = originals.observer;
    document.body.innerHTML = "";
  });

  it.each([308, 277, 200, 150])("settles on one size that fits a room of %i px", (room) => {
    let report = null;
    globalThis.ResizeObserver = class {
      constructor(callback) {
        report = callback;
      }
      observe() {}
      disconnect() {}
    };
    const host = document.createElement("div");
    Object.defineProperty(host, "clientWidth", { get: () => room });
    document.body.append(host);
    act(() => {
      createRoot(host).render(
        <FitWidth>
          <span className="notebook-math">x</span>
        </FitWidth>,
      );
    });
    const fit = host.querySelector(".notebook-fit");
    const content = fit.firstElementChild;
    const scaleOf = () => (fit.style.fontSize ? Number.parseFloat(fit.style.fontSize) : 1);
    Object.defineProperty(content, "scrollWidth", { get: () => widthAt(scaleOf()) });

    const sizes = [];
    for (let i = 0; i < 8; i += 1) {
      report();
      sizes.push(fit.style.fontSize);
    }
    // Each report after the first finds the size it left: the browser sees
    // no change and reports no more.
    expect(new Set(sizes).size).toBe(1);
    expect(scaleOf()).toBeLessThan(1);
    expect(widthAt(scaleOf())).toBeLessThanOrEqual(room + 1);
    expect(fit.dataset.scale).toBe(String(scaleOf()));
  });

  it("keeps the full size when the formula fits, or the room has no width yet", () => {
    expect(fittedScale(() => 300, 308)).toBe(1);
    expect(fittedScale(() => 309, 308)).toBe(1);
    expect(fittedScale(() => 900, 0)).toBe(1);
  });
});
