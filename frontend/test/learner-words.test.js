// @vitest-environment happy-dom
// What a Portuguese learner reads: every word of the notebook interface has a
// Portuguese entry, counts take the form the language's plural rules give,
// and the service's English sentences reach the screen in Portuguese.
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";

import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  localStorage.clear();
  vi.resetModules();
});

async function under(locale) {
  vi.resetModules();
  localStorage.setItem("lumaro-locale", locale);
  return { words: await import("../src/use-color-mode.js"), errors: await import("../src/errors.js") };
}

// Entries that are mathematics or symbols, the same in every language.
const SAME = /^(polynomialViewsWords\.(placeholder|statementCount|lensSymbols)|guideViewerWords\.stepOf|conversationWords\.lumaro|mathReviewWords\.placeholder|notebookAppWords\.(parameterLabel|argumentLabel)|workspaceWords\.typePlaceholder|serviceWords\..*)/;

describe("the Portuguese notebook table", () => {
  it("has an entry for every English entry of every group", async () => {
    const { default: en } = await import("../src/words/en.js");
    const { default: pt } = await import("../src/words/pt-BR.js");
    const missing = [];
    const walk = (base, over, at) => {
      for (const [key, value] of Object.entries(base)) {
        const where = at ? `${at}.${key}` : key;
        if (!over || !Object.prototype.hasOwnProperty.call(over, key)) missing.push(where);
        else if (value && typeof value === "object" && !Array.isArray(value)) walk(value, over[key], where);
      }
    };
    walk(en, pt, "");
    expect(missing.filter((key) => !SAME.test(key))).toEqual([]);
  });

  it("counts by each language's plural rules", async () => {
    const pt = (await under("pt-BR")).words;
    const cases = [
      [pt.workingWords.attempts(1), "1 tentativa guardada"],
      [pt.workingWords.attempts(2), "2 tentativas guardadas"],
      [pt.graphViewWords.roots(1, 1), "1 raiz real; 1 visível nesta vista."],
      [pt.graphViewWords.roots(2, 0), "2 raízes reais; 0 visíveis nesta vista."],
      [pt.foundationWorkspaceWords.sources(1), "1 referência de fonte guardada"],
      [pt.foundationWorkspaceWords.sources(3), "3 referências de fonte guardadas"],
      [pt.mathReviewWords.heading(1), "1 item · Confirme cada papel"],
      [pt.inkWords.preserved(1), "1 traço guardado"],
    ];
    const en = (await under("en-US")).words;
    cases.push(
      [en.workingWords.attempts(1), "1 saved attempt"],
      [en.workingWords.attempts(50), "50 saved attempts"],
      [en.foundationWorkspaceWords.sources(1), "1 preserved source reference"],
      [en.graphViewWords.roots(1, 1), "1 real root; 1 visible in this view."],
      [en.workspaceWords.textCut(1024, 1500), "The pasted text was 1,500 characters long; only the first 1,024 were kept."],
    );
    for (const [said, expected] of cases) expect(said).toBe(expected);
  });

  it("says one thing one way: the device the work is saved on", async () => {
    const { words } = await under("pt-BR");
    expect(words.polynomialViewsWords.foot.saved).toBe(words.notebookAppWords.savedOnDevice);
  });
});

describe("the service's sentences on a Portuguese screen", () => {
  it("are shown by their Portuguese sentence, their pattern, or their code's; in English as they came", async () => {
    const { errors } = await under("pt-BR");
    const said = (message, code = "invalid_request") => errors.errorText({ code, message });
    expect(said("Unexpected notation after the expression. Use x, c and the polynomial operations.")).toBe(
      "Notação inesperada depois da expressão. Use x, c e as operações de polinômios.",
    );
    expect(said("Expected matching ‘)’ at token 7.")).toBe("Era esperado o ‘)’ correspondente na posição 7.");
    expect(said("A sentence no table knows.", "stale_document")).toBe("O documento mudou. Revise o material atual de novo.");
    expect(said("A sentence no table knows.", "no_such_code")).toBe("Não foi possível concluir essa ação. Tente de novo.");
    expect(errors.serviceText("The proposed equivalence")).toBe("A equivalência proposta");
    const english = (await under("en-US")).errors;
    expect(english.errorText({ code: "invalid_request", message: "Solve requires an equation." })).toBe("Solve requires an equation.");
  });

  // A sentence the service no longer says would never be matched: each one
  // the table translates must stand in the service's sources.
  it("translates sentences the service's sources actually hold", async () => {
    const { default: service } = await import("../src/words/service-pt-BR.js");
    const root = path.resolve(import.meta.dirname, "../..");
    const literals = new Set();
    const read = (folder) => {
      for (const name of readdirSync(folder)) {
        const file = path.join(folder, name);
        if (statSync(file).isDirectory()) read(file);
        else if (/\.(cpp|hpp)$/.test(name)) {
          for (const match of readFileSync(file, "utf8").matchAll(/"((?:[^"\\]|\\.)*)"/g)) literals.add(match[1].replace(/\\\\/g, "\\"));
        }
      }
    };
    read(path.join(root, "core"));
    read(path.join(root, "app"));
    const unknown = Object.keys(service.messages).filter((sentence) => !literals.has(sentence));
    expect(unknown).toEqual([]);
  });
});
