// One Portuguese: the corrector's Portuguese table and the practice table's
// tasks are written in the Portuguese of Portugal, the learner addressed as
// "tu" (the slip table's own forms), with none of the Brazilian forms that
// crept in beside them (a task in "Resolva", a count of "caracteres" in the
// singular "caractere").
import { describe, expect, it } from "vitest";

import table from "../../app/practice/exercises.json";
import pt from "../src/corrector/words/pt-BR.js";

// Brazilian forms: the third-person imperatives of "você", and words and
// spellings that differ between the two.
const BRAZILIAN = /(?<![\p{L}])(você|vocês|Resolva|Calcule|Escreva|Desenhe|Divida|Encontre|Faça|Simplifique|Subtraia|Multiplique|Considere|Descarte|Isole|Substitua|Some|Digite|Toque|Clique|Bhaskara|coeficiente angular|embaixo|abscissa|caractere|celular|tela|arquivo|mouse|câmera|usuário|salvar|salvo|fatorando)(?![\p{L}])/u;

// Every text of a table: fixed texts, and the source of the functions that
// write the texts with their values.
function texts(value, at, out) {
  if (typeof value === "string") out.push([at, value]);
  else if (typeof value === "function") out.push([at, String(value)]);
  else if (value && typeof value === "object") for (const [key, entry] of Object.entries(value)) texts(entry, `${at}.${key}`, out);
  return out;
}

describe("the Portuguese texts", () => {
  it("of the corrector's table are European Portuguese", () => {
    const found = texts(pt, "pt", []).filter(([, text]) => BRAZILIAN.test(text));
    expect(found).toEqual([]);
  });

  it("of the copies screen name the copy as what is restored", () => {
    // "a cópia" is restored ("para a repores"), never the file ("para o repores").
    const restoring = texts(pt.copiesWords, "copiesWords", []).filter(([, text]) => /\b(?:repor|repores|repô-l[ao])\b/u.test(text));
    expect(restoring.length).toBeGreaterThan(3);
    expect(restoring.filter(([, text]) => /\b(?:o repores|repô-lo)\b/u.test(text))).toEqual([]);
    expect(pt.copiesWords.nothing).toBe("Escolhe o ficheiro de uma cópia para a repores.");
  });

  it("of the practice table's instructions, word problems and lessons are European Portuguese", () => {
    const found = texts(table, "table", []).filter(([at, text]) => /pt-BR|\.ask$|\.words$/.test(at) && BRAZILIAN.test(text));
    expect(found).toEqual([]);
    expect(texts(table, "table", []).filter(([at]) => /\.words$/.test(at))).toHaveLength(17);
    // An instruction of each kind, as the learner reads it beside "Escreve… e fotografa-a".
    const asks = new Set(table.exercises.map((exercise) => exercise.ask));
    expect(asks).toContain("Resolve a equação");
    expect(asks).toContain("Calcula");
    expect(texts(pt.practiceWords, "practiceWords", []).filter(([, text]) => BRAZILIAN.test(text))).toEqual([]);
  });
});
