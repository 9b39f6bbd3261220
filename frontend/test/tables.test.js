// @vitest-environment happy-dom
// Each interface assembles its word table once, at load, for the page's locale.
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  localStorage.clear();
  vi.resetModules();
});

async function loadUnder(locale, path) {
  vi.resetModules();
  localStorage.setItem("lumaro-locale", locale);
  return import(path);
}

describe("the page's word tables", () => {
  it("the corrector shows Portuguese under pt-BR, British wording under en-GB and American under en-US", async () => {
    expect((await loadUnder("pt-BR", "../src/corrector/strings.js")).slips["minus-square"].title).toBe("O sinal antes de uma potência");
    expect((await loadUnder("en-GB", "../src/corrector/strings.js")).slips["term-cancelled"].title).toBe("Cancelling terms");
    expect((await loadUnder("en-US", "../src/corrector/strings.js")).slips["term-cancelled"].title).toBe("Canceling terms");
  });

  it("the notebook interface speaks English under pt-BR too, its start-up gate included, and British English under en-GB", async () => {
    const notebook = await loadUnder("pt-BR", "../src/use-color-mode.js");
    expect(notebook.startupGateWords.retry).toBe("Retry opening");
    expect(notebook.polynomialViewsWords.useExpression).toBe("Use expression");
    expect(notebook.inkWords.eraser).toBe("Use eraser");
    expect((await loadUnder("en-GB", "../src/use-color-mode.js")).inkWords.eraser).toBe("Use rubber");
    expect((await loadUnder("en-US", "../src/use-color-mode.js")).startupGateWords.retry).toBe("Retry opening");
  });
});

describe("the corrector's device class", () => {
  it("is set from the settled platform and the window width when the corrector is first shown", async () => {
    for (const [platform, width, expected] of [["linux", 320, "computador"], ["android", 800, "tablet"], ["ios", 390, "telemovel"]]) {
      vi.resetModules();
      window.innerWidth = width;
      const { createElement } = await import("react");
      const { renderToStaticMarkup } = await import("react-dom/server");
      const { CorrectorApp } = await import("../src/corrector/CorrectorApp.jsx");
      const strings = await import("../src/corrector/strings.js");
      renderToStaticMarkup(createElement(CorrectorApp, { platform }));
      expect(strings.deviceClass()).toBe(expected);
    }
  });
});
