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
  it("Brazilian Portuguese under pt-BR, English under en-US, for every workspace table", async () => {
    const pt = await wordsUnder("pt-BR");
    expect(pt.polynomialViewsWords.useExpression).toBe("Usar expressão");
    expect(pt.polynomialViewsWords.none("complexo")).toBe("Nenhuma raiz complexa");
    expect(pt.graphViewWords.roots(2, 1)).toBe("2 raízes reais; 1 visível nesta vista.");
    expect(pt.mathReviewWords.heading(3)).toBe("3 itens · Confirme cada papel");
    expect(pt.workingWords.outcomes.counterexample).toBe("Contraexemplo encontrado");
    expect(pt.conversationWords.credentials).toBe("O companheiro precisa de credenciais");
    expect(pt.guideViewerWords.stepOf(1, 2)).toBe("1 / 2");
    const en = await wordsUnder("en-US");
    expect(en.polynomialViewsWords.useExpression).toBe("Use expression");
    expect(en.graphViewWords.roots(1, 1)).toBe("1 real root; 1 visible in this view.");
  });

  it("every English key of the workspace tables has a Portuguese word or falls back to English", async () => {
    const { default: en } = await import("../src/words/workspace-en.js");
    const { default: pt } = await import("../src/words/workspace-pt-BR.js");
    const missing = [];
    const walk = (base, over, path) => {
      for (const [key, value] of Object.entries(base)) {
        if (!(key in (over || {}))) missing.push(`${path}.${key}`);
        else if (value && typeof value === "object" && !Array.isArray(value)) walk(value, over[key], `${path}.${key}`);
      }
    };
    for (const table of Object.keys(en)) walk(en[table], pt[table], table);
    // Words that read the same in both languages, and the symbols.
    const same = /(statementCount|stepOf|lensSymbols|graphViewWords\.details|domainShort\.real|lumaro|placeholder)/;
    expect(missing.filter((key) => !same.test(key))).toEqual([]);
  });
});
