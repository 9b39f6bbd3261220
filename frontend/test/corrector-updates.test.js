// The corrector's update offer: versions, the notice an offer raises and the
// notices a newer installed version retires, the notes and the progress.
import { describe, expect, it } from "vitest";

import { assembleWords } from "../src/corrector/strings.js";
import { compareVersions, firstSentence, isPassedNotice, offerNotice, paragraphsOf, percentOf } from "../src/corrector/shell/updates.js";

describe("update offers", () => {
  it("compares versions by their first three numbers", () => {
    const cases = [
      ["0.1.7", "0.1.7", 0],
      ["v0.1.7", "0.1.7", 0],
      ["0.1.7-rc.1", "0.1.7", 0],
      ["0.1.10", "0.1.9", 1],
      ["0.2.0", "1.0.0", -1],
      ["nonsense", "0.1.7", 0],
    ];
    for (const [a, b, expected] of cases) expect(compareVersions(a, b), `${a} vs ${b}`).toBe(expected);
  });

  it("words the notice from the notes' first sentence, or the table's sentence", () => {
    const pt = assembleWords("pt-BR").updateWords;
    const notice = offerNotice({ version: "0.2.0", notes: "Marca mais depressa. E lê melhor.\n\nNovas lições.", how: "restart" }, pt);
    expect(notice).toEqual({
      id: "update-0.2.0",
      kind: "update",
      title: "Nova versão · 0.2.0",
      text: "Marca mais depressa.",
      action: { label: "Atualizar", to: "update" },
    });
    expect(offerNotice({ version: "0.2.0", notes: "", how: "store" }, pt)).toMatchObject({
      text: "Há uma versão nova da Lumaro.",
      action: { label: "Abrir a App Store" },
    });
    expect(firstSentence("No stop at all")).toBe("No stop at all");
    expect(firstSentence("  \n ")).toBeNull();
    expect(paragraphsOf(" One\nline.\n\n  Two. \n\n")).toEqual(["One line.", "Two."]);
  });

  it("retires update notices up to the installed version and no other notice", () => {
    const passed = isPassedNotice("0.2.0");
    expect(passed({ id: "update-0.1.9", kind: "update" })).toBe(true);
    expect(passed({ id: "update-v0.2.0", kind: "update" })).toBe(true);
    expect(passed({ id: "update-0.2.1", kind: "update" })).toBe(false);
    expect(passed({ id: "moved-a1", kind: "update" })).toBe(false);
    expect(passed({ id: "lessons/t/3", kind: "lessons" })).toBe(false);
  });

  it("bounds the percentage and has none without a total", () => {
    expect(percentOf({ received: 50, total: 200 })).toBe(25);
    expect(percentOf({ received: 199, total: 200 })).toBe(99);
    expect(percentOf({ received: 500, total: 200 })).toBe(100);
    expect(percentOf({ received: 5, total: null })).toBeNull();
    expect(percentOf({ received: 5, total: 0 })).toBeNull();
  });

  it("has every word in English and Portuguese", () => {
    const en = assembleWords("en").updateWords;
    const pt = assembleWords("pt-BR").updateWords;
    expect(Object.keys(pt).sort()).toEqual(Object.keys(en).sort());
    expect(pt.sheetTitle("0.2.0")).toBe("Novidades da 0.2.0");
    expect(pt.progress(42)).toBe("42 % · podes continuar a trabalhar.");
    expect(en.failed.signature.title("0.2.0")).toBe("0.2.0 was not installed");
  });
});
