// @vitest-environment happy-dom
// The workspace's words follow the page's language; a missing Portuguese key
// shows in English.
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  localStorage.clear();
  vi.resetModules();
});

async function wordsUnder(locale) {
  vi.resetModules();
  localStorage.setItem("lumaro-locale", locale);
  return import("../src/use-color-mode.js");
}

describe("the workspace's word tables", () => {
  it("English under pt-BR as under en-US, for every workspace table", async () => {
    for (const locale of ["pt-BR", "en-US"]) {
      const words = await wordsUnder(locale);
      expect(words.polynomialViewsWords.useExpression).toBe("Use expression");
      expect(words.graphViewWords.roots(1, 1)).toBe("1 real root; 1 visible in this view.");
      expect(words.workingWords.outcomes.counterexample).toBe("Counterexample found");
      expect(words.conversationWords.credentials).toBe("Companion credentials needed");
      expect(words.guideViewerWords.stepOf(1, 2)).toBe("1 / 2");
    }
  });

  it("the British overlay replaces only keys the English table has", async () => {
    const { default: en } = await import("../src/words/en.js");
    const { default: gb } = await import("../src/words/en-GB.js");
    const unknown = [];
    const walk = (base, over, path) => {
      for (const [key, value] of Object.entries(over)) {
        if (!base || !(key in base)) unknown.push(`${path}.${key}`);
        else if (value && typeof value === "object" && !Array.isArray(value)) walk(base[key], value, `${path}.${key}`);
      }
    };
    walk(en, gb, "");
    expect(unknown).toEqual([]);
  });
});
