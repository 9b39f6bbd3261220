import { describe, expect, it } from "vitest";

import { KEPT_WALKS, evaluate, holds, keptWalks, walkOf, writeNumber } from "../src/corrector/figures/expressions.js";
import {
  captionOf,
  fill,
  isLive,
  labelsAt,
  panelValues,
  readFigure,
  readoutText,
  sentenceAt,
  snap,
  splitTop,
  startValues,
  stateText,
  stepDone,
  stepTargets,
} from "../src/corrector/figures/notation.js";
import { FIGURES } from "../src/corrector/figures/samples.js";

// The first 20 steps of seed 1, fixed: a change of the generator or of its
// seeding shows here.
const FIRST_OF_SEED_ONE = [0, -1, -2, -3, -4, -3, -4, -5, -6, -7, -8, -7, -8, -7, -6, -5, -6, -7, -8, -7, -6];

const panel = (campos, kind = "grafico") => ({ paineis: [{ kind, campos }] });

describe("figure expressions", () => {
  it.each([
    ["2 + 3·4", {}, 14],
    ["2x + 1", { x: 3 }, 7],
    ["3(a − 1)", { a: 2 }, 3],
    ["0,5 + 1.25", {}, 1.75],
    ["-2^2", {}, -4],
    ["sen(π/2)", {}, 1],
    ["max(1, a, 3)", { a: 7 }, 7],
    ["arredonda(2.345, 2)", {}, 2.35],
    ["comb(5, 2)", {}, 10],
    ["abaixo(17, 5) + acima(17, 5)", {}, 35],
    ["escolhe(2, 10, 20, 30)", {}, 20],
    ["log(1000) + ln(e)", {}, 4],
  ])("%s is %s", (text, values, expected) => {
    expect(evaluate(text, values)).toBeCloseTo(expected, 10);
  });

  it.each([["escolhe(4, 10, 20, 30)"], ["1/0"], ["ln(-1)"], ["sen(1, 2)"], ["nada + 1"], ["2 +"], ["(1"]])("%s has no value", (text) => {
    expect(evaluate(text, {})).toBeNull();
  });

  it("picks a quoted text and compares in conditions", () => {
    expect(evaluate('escolhe(f, "9", "5")', { f: 2 })).toBe("5");
    expect(holds("a ≥ 3", { a: 3 })).toBe(true);
    expect(holds("a < 3", { a: 3 })).toBe(false);
    expect(holds("a <= 2.9", { a: 3 })).toBe(false);
    expect(holds("0.1 + 0.2 = 0.3", {})).toBe(true);
    expect(holds("b > 1", {})).toBeNull();
  });

  it("caps the calls of one text and their nesting", () => {
    const many = Array.from({ length: 51 }, () => "max(1, 2)").join(" + ");
    expect(evaluate(many)).toBeNull();
    expect(evaluate(Array.from({ length: 50 }, () => "max(1, 2)").join(" + "))).toBe(100);
    const deep = (n) => `${"max(1, ".repeat(n)}1${")".repeat(n)}`;
    expect(evaluate(deep(12))).toBe(1);
    expect(evaluate(deep(13))).toBeNull();
  });

  it.each([
    [0.5, 2, "0,50"],
    [-3.14159, 3, "−3,142"],
    [-0.001, 2, "0,00"],
    [1234.5, 1, "1234,5"],
    [12345.678, 2, "12\u2009345,68"],
    [1234567, 0, "1\u2009234\u2009567"],
    [NaN, 2, "—"],
  ])("writes %s with %s places as %s", (value, places, text) => {
    expect(writeNumber(value, places)).toBe(text);
  });
});

describe("seeded walks", () => {
  it("gives the same walk for the same seed, a different one for another", () => {
    const a = Array.from(walkOf(7, 300));
    walkOf(1, 5);
    const again = Array.from(walkOf(7, 300));
    expect(again).toEqual(a);
    expect(Array.from(walkOf(8, 300))).not.toEqual(a);
    expect(a[0]).toBe(0);
    expect(a.slice(1).every((value, i) => Math.abs(value - a[i]) === 1)).toBe(true);
    expect(Array.from(walkOf(1, 20))).toEqual(FIRST_OF_SEED_ONE);
  });

  it("answers the walk's summaries consistently with the walk itself", () => {
    const values = Array.from(walkOf(42, 1000));
    const above = values.slice(1).filter((v, i) => v > 0 || (v === 0 && values[i] > 0)).length;
    expect(evaluate("final(42, 1000)")).toBe(values[1000]);
    expect(evaluate("vezesafrente(42, 1000)")).toBe(above);
    expect(evaluate("afrente(42, 1000)")).toBeCloseTo(above / 1000, 12);
    expect(evaluate("regressos(42, 1000)")).toBe(values.slice(1).filter((v) => v === 0).length);
    expect(evaluate("minimo(42, 1000)")).toBe(Math.min(...values));
    expect(evaluate("maximo(42, 1000)")).toBe(Math.max(...values));
    expect(evaluate("amplitude(42, 1000)")).toBe(Math.max(...values.map(Math.abs)));
    expect(evaluate("passeio(42, 3)")).toEqual(values.slice(0, 4).map((y, x) => [x, y]));
    const spread = evaluate("finais(5, 200, 10)");
    expect(spread.reduce((sum, [, games]) => sum + games, 0)).toBe(200);
    expect(spread.every(([end]) => end % 2 === 0)).toBe(true);
    expect(evaluate(`finais(5, 200, 10, ${spread[0][0]})`)).toBe(spread[0][1]);
  });

  it("refuses walks past a million steps and keeps at most 200 walks", () => {
    expect(walkOf(1, 1_000_001)).toBeNull();
    expect(evaluate("final(1, 2000000)")).toBeNull();
    for (let seed = 0; seed < KEPT_WALKS + 10; seed += 1) walkOf(seed, 3);
    expect(keptWalks()).toBeLessThanOrEqual(KEPT_WALKS);
  });
});

describe("figure notation", () => {
  it("splits fields outside brackets, quotes and guillemets", () => {
    expect(splitTop("a de 0 a 1, «x, y», f(1, 2); b", ";")).toEqual(["a de 0 a 1, «x, y», f(1, 2)", "b"]);
    expect(splitTop('a, "p, q", {m, n}', ", ")).toEqual(["a", '"p, q"', "{m, n}"]);
  });

  it("reads a slider with every option", () => {
    const figure = readFigure(panel({ varia: "a de 5 a 180, passo 1, começa em 40, «o ângulo», em °, casas 0, arrasta C" }, "desenho"));
    expect(figure.errors).toEqual([]);
    expect(figure.controls[0]).toMatchObject({
      name: "a",
      type: "slider",
      min: 5,
      max: 180,
      step: 1,
      start: 40,
      label: "o ângulo",
      unit: "°",
      places: 0,
      drag: { point: "C" },
    });
  });

  it("reads a slider's defaults and a choice", () => {
    const figure = readFigure(panel({ varia: "k de 0 a 2; modo entre «soma», «produto», começa em «produto», chama-se «a conta»" }));
    expect(figure.errors).toEqual([]);
    const [k, mode] = figure.controls;
    expect(k).toMatchObject({ start: 0, step: 0.02, places: 2 });
    expect(mode).toMatchObject({ type: "choice", labels: ["soma", "produto"], start: 2, label: "a conta" });
    expect(fill("{modo}: {k + 1}", { k: 0.5, modo: 2 }, labelsAt(figure, { modo: 2 }))).toBe("produto: 1,50");
  });

  it.each([
    ["a de 0 a 100, começa em 200", "fora do intervalo"],
    ["a de 3 a 1", "menor"],
    ["a de 0 a 1, passo 0", "maior do que zero"],
    ["a de 0 a 1; a de 2 a 3", "duas vezes"],
    ["sen de 0 a 1", "reservado"],
    ["f2 de 0 a 1", "reservado"],
    ["1a de 0 a 1", "letra"],
    ["c entre «só»", "duas opções"],
    ["a de 0 a 1, voa", "«voa» não se sabe ler"],
    ["a vai de 0 a 1", "«nome de A a B, …» ou «nome entre «a», «b»»"],
  ])("refuses «%s» (%s)", (varia, problem) => {
    const figure = readFigure(panel({ varia }));
    expect(figure.errors.join(" | ")).toContain(problem);
    expect(figure.errors[0]).toMatch(/^em varia, /);
  });

  it("takes the whole-panel interactions of their kinds only", () => {
    expect(readFigure(panel({ varia: "liga" }, "relacao")).errors).toEqual([]);
    expect(readFigure(panel({ varia: "liga" }, "grafico")).errors).toHaveLength(1);
  });

  it("writes pieces, readouts and the first sentence that holds", () => {
    const figure = readFigure(
      panel({
        varia: "r de 1 a 10, passo 1, começa em 2",
        mostra: "área = π·r^2 em cm², casas 1; «o diâmetro» = 2r",
        diz: "«Pequeno: {r, casas 0}.» se r < 3; «Médio.» se r ≤ 6; «Grande.»",
        titulo: "Um círculo de raio {r, casas 0}",
      }),
    );
    expect(figure.errors).toEqual([]);
    const { readouts, sentences } = figure.panels[0];
    expect(readouts.map((readout) => readoutText(readout, { r: 2 }))).toEqual(["12,6 cm²", "4,00"]);
    expect(readouts[1].label).toBe("o diâmetro");
    expect(fill(sentenceAt(sentences, { r: 2 }).text, { r: 2 })).toBe("Pequeno: 2.");
    expect(sentenceAt(sentences, { r: 6 }).text).toBe("Médio.");
    expect(sentenceAt(sentences, { r: 9 }).text).toBe("Grande.");
    expect(fill("{escolhe(4, 10, 20, 30)} e {escolhe(2, 10, 20, 30), casas 0}", {})).toBe("— e 20");
    expect(stateText(figure, { r: 2 })[0]).toContain("Um círculo de raio 2\nr: 2,00\nárea = 12,6 cm²");
  });

  it("reads a tour and the targets of its steps", () => {
    const figure = readFigure(
      panel({
        varia: "a de 0 a 10",
        passos: "«Começa aqui.» põe a em 2; «Vê a subir.» anima a de 0 a 8; «Agora tu.» espera a ≥ 9 «Isso!»",
      }),
    );
    expect(figure.errors).toEqual([]);
    const [first, second, third] = figure.panels[0].steps;
    expect(stepTargets(first, { a: 5 })).toEqual({ a: { to: 2 } });
    expect(stepTargets(second, {})).toEqual({ a: { from: 0, to: 8 } });
    expect(stepDone(third, { a: 8.5 })).toBe(false);
    expect(stepDone(third, { a: 9 })).toBe(true);
    const asking = readFigure(panel({ varia: "a de 0 a 10", passos: "«Quanto é 2a?» pede 2a «Isso.»" })).panels[0].steps[0];
    expect([stepDone(asking, { a: 1.5 }, "3"), stepDone(asking, { a: 1.5 }, "3,0"), stepDone(asking, { a: 1.5 }, "2,9"), stepDone(asking, { a: 1.5 }, "")]).toEqual([true, true, false, false]);
    expect(readFigure(panel({ varia: "a de 0 a 1", passos: "«X» põe b em 2" })).errors[0]).toContain("«b»");
    expect(readFigure(panel({ passos: "«X» salta" })).errors[0]).toContain("«salta»");
  });

  it("snaps slider values to their steps and range", () => {
    const [control] = readFigure(panel({ varia: "a de 0 a 1, passo 0.25" })).controls;
    expect([snap(control, 0.3), snap(control, 0.9), snap(control, 7), snap(control, -1)]).toEqual([0.25, 1, 1, 0]);
  });

  it("is live only with an expression or a control, and cuts the caption's tail", () => {
    expect(isLive(panel({ funcoes: "x^2" }))).toBe(false);
    expect(isLive(panel({ funcoes: "x^2", titulo: "y = {a}" }))).toBe(true);
    expect(isLive(panel({ varia: "a de 0 a 1" }))).toBe(true);
    expect(captionOf("Uma parábola. Pode variar: o a.")).toBe("Uma parábola.");
  });

  it("starts every value of a figure at its control's start", () => {
    const figure = readFigure({
      paineis: [
        { kind: "grafico", campos: { varia: "a de 0 a 1, começa em 0.5" } },
        { kind: "barras", campos: { varia: "n de 1 a 5, começa em 3" } },
      ],
    });
    expect(startValues(figure)).toEqual({ a: 0.5, n: 3 });
  });
});

// Every figure the page carries reads without an authoring error, and every
// piece of its texts has a value at the starting values.
describe("authored figures", () => {
  it.each(Object.entries(FIGURES))("%s reads whole", (_, figura) => {
    const figure = readFigure(figura);
    expect(figure.errors).toEqual([]);
    expect(isLive(figura)).toBe(true);
    const start = startValues(figure);
    const labels = labelsAt(figure, start);
    for (const panel of figure.panels) {
      const values = panelValues(panel, start);
      for (const text of Object.values(panel.campos)) {
        expect(fill(text, values, labels)).not.toContain("—");
      }
      for (const readout of panel.readouts) expect(readoutText(readout, values)).not.toBe("—");
      if (panel.sentences.length > 0) expect(sentenceAt(panel.sentences, values)).not.toBeNull();
    }
    expect(typeof figura.como).toBe("string");
  });
});
