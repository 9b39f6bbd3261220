// The fields of the panel kinds as they are drawn: a graph's marks, grid,
// axes' names, lines, segments, cut points and labels; a drawing's grid,
// strokes and their style words, path, curves and groups; histograms, bars,
// pies and balances. And what the notation shares between panels and texts:
// one value declared in two panels, a graph's own functions, the budget of
// calls of a text, the names a tour's step shows, the keyboard on handles.
import { describe, expect, it } from "vitest";

import { COLOURS, classesOf, cutsOf, graphCuts, handleAt, isStyleWord, panItems, scaleOfBars, shapesOf, styleOf, styled, tableOf, valuesNear, valuesStepped } from "../src/corrector/figures/drawing.js";
import { MOST_CALLS } from "../src/corrector/figures/expressions.js";
import { fill, panelValues, readFigure, readoutText, startValues, stepShown } from "../src/corrector/figures/notation.js";

const read = (...paineis) => readFigure({ paineis });
const only = (kind, campos) => {
  const figure = read({ kind, campos });
  expect(figure.errors).toEqual([]);
  const panel = figure.panels[0];
  return { figure, panel, values: panelValues(panel, startValues(figure)) };
};
const near = (a, b, eps = 1e-6) => Math.abs(a - b) < eps;

describe("values shared between panels", () => {
  it("takes a name declared again in a later panel as the same value, with its own handle there", () => {
    const figure = read(
      { kind: "grafico", campos: { janela: "x de 0 a 10, y de 0 a 10", varia: "a de 0 a 10, passo 1, começa em 2", mostra: "a = a" } },
      { kind: "grafico", campos: { janela: "x de 0 a 10, y de 0 a 10", varia: "a de 0 a 10, no eixo x", mostra: "dobro = 2a" } },
    );
    expect(figure.errors).toEqual([]);
    expect(figure.controls.map((control) => [control.name, control.panel])).toEqual([["a", 0]]);
    const values = startValues(figure);
    expect(readoutText(figure.panels[1].readouts[0], values)).toBe("4,00");
    const [first, second] = figure.panels.map((panel) => panel.declared[0]);
    expect(handleAt(figure.panels[0], first, values)).toBeNull();
    expect(handleAt(figure.panels[1], second, values)).not.toBeNull();
  });

  it.each([
    ["twice in one panel", [{ kind: "grafico", campos: { varia: "a de 0 a 1; a de 0 a 1" } }], "aparece duas vezes"],
    ["another control in a later panel", [{ kind: "grafico", campos: { varia: "a de 0 a 1" } }, { kind: "barras", campos: { varia: "a entre «x», «y»" } }], "já foi dado a um comando diferente no painel 1"],
    ["another range in a later panel", [{ kind: "grafico", campos: { varia: "a de 0 a 1" } }, { kind: "barras", campos: { varia: "a de 0 a 2" } }], "já foi dado a um comando diferente"],
  ])("refuses a name given %s", (_, paineis, message) => {
    expect(read(...paineis).errors.join(" ")).toContain(message);
  });
});

describe("what a text may say", () => {
  it("lets a graph's texts call its own functions, alone meaning their value at x", () => {
    const { panel, values } = only("grafico", { funcoes: "x^2; f1 + 1", varia: "a de 0 a 4, começa em 3", mostra: "f1 em a = f1(a); f2 em 2 = f2(2)", titulo: "{f2(a), casas 0}" });
    expect(panel.readouts.map((readout) => readoutText(readout, values))).toEqual(["9,00", "5,00"]);
    expect(fill(panel.campos.titulo, values)).toBe("10");
    // Only a graph has them; a function calling itself has no value.
    expect(readoutText({ expression: "f1(2)", places: 2 }, panelValues({ kind: "barras", campos: { funcoes: "x" } }, { a: 3 }))).toBe("—");
    const { values: own } = only("grafico", { funcoes: "f1(x) + 1", varia: "a de 0 a 1" });
    expect(readoutText({ expression: "f1(2)", places: 2 }, own)).toBe("—");
  });

  it("counts the calls of all the pieces of one text together", () => {
    const calls = (n) => Array.from({ length: n }, () => "min(1)").join(" + ");
    const half = calls(MOST_CALLS / 2);
    expect(fill(`{${half}, casas 0}`, {})).toBe(String(MOST_CALLS / 2));
    expect(fill(`{${half}, casas 0} e {${half}, casas 0}`, {})).toBe(`${MOST_CALLS / 2} e ${MOST_CALLS / 2}`);
    expect(fill(`{${half}, casas 0} e {${half}, casas 0} e {min(1), casas 0}`, {})).toBe(`${MOST_CALLS / 2} e ${MOST_CALLS / 2} e —`);
  });

  it("lights what a tour's step shows", () => {
    const { figure, panel, values } = only("desenho", {
      pontos: "A(0, 0), B(4, 0), C(0, 3)",
      tracos: "segmento AB; segmento BC",
      varia: "a de 0 a 1",
      passos: "«Olha para a hipotenusa.» mostra segmento BC, mostra A; «E agora?»",
    });
    expect(figure.errors).toEqual([]);
    const shown = stepShown(panel.steps[0]);
    expect(shown).toEqual(["segmento BC", "A"]);
    const lit = shapesOf(panel, values, null, shown).filter((shape) => shape.lit).map((shape) => shape.name);
    expect(lit).toEqual(["segmento BC", "A"]);
    expect(stepShown(panel.steps[1])).toEqual([]);
    // A stroke is also named by its letters alone.
    expect(shapesOf(panel, values, null, ["AB"]).filter((shape) => shape.lit).map((shape) => shape.name)).toEqual(["segmento AB"]);
  });
});

describe("a graph's fields", () => {
  const campos = {
    janela: "x de -4 a 4, y de -2 a 6",
    marcas: "x 2, y 2",
    grelha: "sim",
    eixos: "t, d",
    funcoes: "x^2/2; 2",
    retas: "y = x + 1 vermelho «r»; x = 3 tracejado",
    segmentos: "(0, 0) (2, 2) seta-dupla; P Q pontos",
    pontos: "P(1, 1) azul grande, Q(-1, 3) aberto",
    cortes: "A, B: f1 = f2; Z: f1 = 0",
    etiquetas: "«vértice» (0, 0) abaixo",
    varia: "k de 0 a 1",
  };
  const { panel, values } = only("grafico", campos);
  const shapes = shapesOf(panel, values);
  const texts = shapes.filter((shape) => shape.type === "text").map((shape) => shape.text);

  it("writes the marks of each axis, their grid and the axes' names", () => {
    expect(texts).toEqual(expect.arrayContaining(["−4", "−2", "2", "4", "6", "t", "d"]));
    expect(texts).not.toContain("0");
    const grid = shapes.filter((shape) => shape.name === "grelha");
    // x: −4, −2, 0, 2, 4; y: −2, 0, 2, 4, 6.
    expect(grid).toHaveLength(10);
  });

  it("draws lines by their equations, segments by coordinates or points, with their ends", () => {
    const lines = shapes.filter((shape) => shape.name?.startsWith("reta "));
    expect(lines).toHaveLength(2);
    expect(lines[1].x1).toBeCloseTo(lines[1].x2);
    expect(lines[1].dash).toBe("6 4");
    expect(texts).toContain("r");
    const [both, named] = shapes.filter((shape) => shape.name?.startsWith("segmento "));
    expect([both.start, both.end]).toEqual(["arrow", "arrow"]);
    const p = shapes.find((shape) => shape.type === "point" && shape.name === "P");
    expect([named.x1, named.y1]).toEqual([p.x, p.y]);
    expect(p.big).toBe(true);
    expect(shapes.find((shape) => shape.type === "point" && shape.name === "Q").open).toBe(true);
  });

  it("finds the named cut points inside the window, left to right", () => {
    const cuts = graphCuts(campos, values);
    expect(cuts.map((cut) => cut.name)).toEqual(["A", "B", "Z"]);
    expect(cuts[0].at[0]).toBeCloseTo(-2, 9);
    expect(cuts[1].at[0]).toBeCloseTo(2, 9);
    expect(cuts[1].at[1]).toBeCloseTo(2, 9);
    expect(Math.abs(cuts[2].at[0])).toBeLessThan(1e-6);
    // No cut across a pole, none outside the window.
    expect(cutsOf("1/x", "0", {}, [-1, 1])).toEqual([]);
    expect(cutsOf("x", "9", {}, [-4, 4])).toEqual([]);
  });

  it("keeps one unit of each axis equally long with a proportion of 1", () => {
    const equal = only("grafico", { janela: "x de 0 a 10, y de 0 a 2", proporcao: "1", pontos: "A(0, 0), B(2, 0), C(0, 2)", varia: "k de 0 a 1" });
    const at = Object.fromEntries(shapesOf(equal.panel, equal.values).filter((shape) => shape.type === "point").map((shape) => [shape.name, [shape.x, shape.y]]));
    expect(near(at.B[0] - at.A[0], at.A[1] - at.C[1])).toBe(true);
  });
});

describe("a drawing's fields and stroke words", () => {
  it.each([
    [["seta-dupla"], { start: "arrow", end: "arrow" }],
    [["seta", "sem-setas"], { start: null, end: null }],
    [["inicio-aberta", "fim-fechada"], { start: "open", end: "closed" }],
    [["fim-seta", "fim-nada"], { end: null }],
    [["sem-contorno", "roxa"], { outline: false, fill: true, colour: "var(--violet)" }],
    [["reto", "grande", "pontos", "abaixo", "aberto", "fino"], { right: true, big: true, points: true, place: "abaixo", open: true, width: 1 }],
  ])("reads %j", (words, expected) => {
    expect(styleOf(words)).toMatchObject(expected);
  });

  it("knows every colour word as a style word", () => {
    expect(Object.keys(COLOURS).filter((word) => !isStyleWord(word))).toEqual([]);
  });

  it("takes the style words and label off the end of an item", () => {
    expect(styled("y = 2x + 1 vermelho tracejado")).toEqual({ body: "y = 2x + 1", words: ["vermelho", "tracejado"], label: null });
    expect(styled("segmento AB «5 cm» acima")).toEqual({ body: "segmento AB", words: ["acima"], label: "5 cm" });
  });

  it("draws its grid, labelled strokes, right angles, path, curves and groups", () => {
    const { panel, values } = only("desenho", {
      pontos: "A(0, 0), B(4, 0), C(4, 3)",
      tracos: "segmento AB «{b, casas 0} cm» abaixo; semirreta AC azul; angulo ABC reto; triangulo ABC cheio sem-contorno verde; poligono ABC aberto",
      rede: "sim",
      caminho: "A B C laranja",
      grupos: "A, B verde grande",
      grosso: "sim",
      curvas: "(2 + cos(t), 1 + sen(t)) de 0 a π",
      varia: "b de 0 a 9, começa em 4",
    });
    const shapes = shapesOf(panel, values);
    expect(shapes.filter((shape) => shape.name === "rede").length).toBeGreaterThanOrEqual(9);
    expect(shapes.find((shape) => shape.type === "text").text).toBe("4 cm");
    expect(shapes.find((shape) => shape.name === "segmento AB").width).toBe(3.5);
    expect(shapes.find((shape) => shape.name === "angulo ABC").d).not.toContain("A");
    expect(shapes.find((shape) => shape.name === "triangulo ABC")).toMatchObject({ fill: true, outline: false });
    expect(shapes.find((shape) => shape.name === "poligono ABC").d).not.toContain("Z");
    expect(shapes.find((shape) => shape.name === "caminho").d.match(/[ML]/g)).toHaveLength(3);
    expect(shapes.find((shape) => shape.name === "curva 1").d.match(/L/g)).toHaveLength(200);
    const points = Object.fromEntries(shapes.filter((shape) => shape.type === "point").map((shape) => [shape.name, shape]));
    expect([points.A.big, points.B.big, points.C.big]).toEqual([true, true, false]);
    expect(points.A.colour).toBe("var(--green)");
    // A ray starts at its first point and goes on past the second.
    const ray = shapes.find((shape) => shape.name === "semirreta AC");
    expect([ray.x1, ray.y1]).toEqual([points.A.x, points.A.y]);
    expect(ray.x2).toBeGreaterThan(320);
  });
});

describe("charts", () => {
  it("draws a histogram's classes as wide as they are, its marks and lit class", () => {
    expect(classesOf({ classes: "10–20 7; 0-10 4; 20 a 40 2; nada" }, {})).toEqual([
      { from: 0, to: 10, count: 4, label: "0–10" },
      { from: 10, to: 20, count: 7, label: "10–20" },
      { from: 20, to: 40, count: 2, label: "20–40" },
    ]);
    const { panel, values } = only("histograma", { classes: "0–10 4; 10–20 {k, casas 0}; 20–40 2", escala: "0 a 8 de 0 em 2", acesas: "10–20", eixos: "idade, alunos", varia: "k de 0 a 8, começa em 8" });
    const shapes = shapesOf(panel, values);
    const bars = shapes.filter((shape) => shape.type === "rect");
    expect(bars.map((bar) => bar.lit)).toEqual([false, true, false]);
    expect(near(bars[2].w, 2 * bars[0].w)).toBe(true);
    expect(near(bars[0].x + bars[0].w, bars[1].x)).toBe(true);
    expect(near(bars[1].h, 2 * bars[0].h)).toBe(true);
    const texts = shapes.filter((shape) => shape.type === "text").map((shape) => shape.text);
    expect(texts).toEqual(expect.arrayContaining(["0", "2", "4", "6", "8", "10", "20", "40", "idade", "alunos"]));
  });

  it("reads a bar scale with its marks and percentages, and draws thin bars", () => {
    expect(scaleOfBars("0 a 0.14 de 0.02 em 0.02")).toEqual({ low: 0, high: 0.14, step: 0.02, percent: false });
    expect(scaleOfBars("0 a 50 % de 10")).toEqual({ low: 0, high: 50, step: 10, percent: true });
    expect(scaleOfBars("5 a 1")).toBeNull();
    const wide = only("barras", { barras: "a 1; b {k}", varia: "k de 0 a 2" });
    const thin = only("barras", { barras: "a 1; b {k}", finas: "sim", escala: "0 a 0.5 em 0.1 %", varia: "k de 0 a 2" });
    const width = (chart) => shapesOf(chart.panel, chart.values).find((shape) => shape.type === "rect").w;
    expect(width(thin)).toBeLessThan(width(wide) / 2);
    const texts = shapesOf(thin.panel, thin.values).filter((shape) => shape.type === "text").map((shape) => shape.text);
    expect(texts).toEqual(expect.arrayContaining(["0%", "10%", "50%", "a", "b"]));
  });

  it("names a pie's sectors with their shares in the colours given", () => {
    const { panel, values } = only("circular", { setores: "um 1; dois {k}", cores: "azul, vermelho", varia: "k de 0 a 3, começa em 3" });
    const shapes = shapesOf(panel, values);
    expect(shapes.filter((shape) => shape.type === "path").map((shape) => shape.colour)).toEqual(["var(--blue)", "var(--mark-wrong)"]);
    expect(shapes.filter((shape) => shape.type === "text").map((shape) => shape.text)).toEqual(["um", "25%", "dois", "75%"]);
  });

  it("puts a balance's boxes and weights on its pans", () => {
    expect(panItems("x, x, {k}, w:11", { k: 4 })).toEqual([
      { kind: "box", text: "x" },
      { kind: "box", text: "x" },
      { kind: "weight", text: "4" },
      { kind: "weight", text: "11" },
    ]);
    const { panel, values } = only("balanca", { esquerda: "x, x, 4", direita: "w:10", varia: "x de 0 a 5" });
    const shapes = shapesOf(panel, values);
    expect(shapes.filter((shape) => shape.name === "caixa")).toHaveLength(2);
    expect(shapes.filter((shape) => shape.name === "peso")).toHaveLength(2);
  });
});

describe("handles moved by the keyboard", () => {
  it("steps a point along its curve the way of the arrow, and a free point by either value", () => {
    const { figure, panel, values } = only("grafico", {
      janela: "x de -4 a 4, y de -2 a 8",
      funcoes: "x^2/2",
      pontos: "Q(u, v)",
      varia: "p de -3 a 3, passo 0.5, começa em 1, leva um ponto pela curva 1; u de -3 a 3, passo 0.5, começa em 0, arrasta Q com v; v de -1 a 7, passo 0.5, começa em 1",
    });
    const [p, u] = figure.controls;
    expect(valuesStepped(panel, p, values, [1, 0], figure.controls)).toEqual({ p: 1.5 });
    expect(valuesStepped(panel, p, values, [-1, 0], figure.controls)).toEqual({ p: 0.5 });
    // Upwards along the right branch is further right.
    expect(valuesStepped(panel, p, values, [0, -1], figure.controls)).toEqual({ p: 1.5 });
    expect(valuesStepped(panel, u, values, [0, -1], figure.controls)).toEqual({ v: 1.5 });
    expect(valuesStepped(panel, u, values, [-1, 0], figure.controls)).toEqual({ u: -0.5 });
    // At the end of its range it goes no further.
    expect(valuesStepped(panel, p, { ...values, p: 3 }, [1, 0], figure.controls)).toBeNull();
  });

  it("moves the corner of a drawing fitted to its points, by the keyboard and by the pointer", () => {
    // Fitted again at every side, the square's corner C stays where it is
    // drawn: it is moved on the picture as it stands.
    const { figure, panel, values } = only("desenho", { pontos: "A(0, 0), B(a, 0), C(a, a), D(0, a)", tracos: "segmento AB; segmento BC; segmento CD; segmento DA", varia: "a de 1 a 6, passo 1, começa em 3, arrasta C" });
    const [a] = figure.controls;
    const corner = handleAt(panel, a, values);
    expect(valuesStepped(panel, a, values, [1, 0], figure.controls)).toEqual({ a: 4 });
    expect(valuesStepped(panel, a, values, [0, -1], figure.controls)).toEqual({ a: 4 });
    expect(valuesStepped(panel, a, values, [-1, 0], figure.controls)).toEqual({ a: 2 });
    expect(valuesStepped(panel, a, { ...values, a: 6 }, [1, 0], figure.controls)).toBeNull();
    const toward = (dx, dy) => valuesNear(panel, a, values, [corner[0] + dx, corner[1] + dy], figure.controls);
    expect(toward(40, -40).a).toBeGreaterThan(3);
    expect(toward(-40, 40).a).toBeLessThan(3);
  });
});

describe("a table's headings", () => {
  it.each([
    ["sim", ["0,0", "0,1"]],
    ["coluna", ["0,0", "1,0"]],
    ["ambas", ["0,0", "0,1", "1,0"]],
    ["não", []],
  ])("heads the table as «%s» says", (cabeca, heads) => {
    const cells = tableOf({ linhas: "a | b; c | d", cabeca }, {});
    expect(cells.flatMap((row, r) => row.flatMap((cell, c) => (cell.head ? [`${r},${c}`] : [])))).toEqual(heads);
  });
});

describe("texts and curves along t", () => {
  it("places texts at coordinates or beside a named point, and draws parametric curves", () => {
    const { panel, values } = only("desenho", { pontos: "A(0, 0), B(4, 0)", textos: "«centro» em A abaixo; «r = {r, casas 0}» (2, 1) vermelho; «sem lugar»", parametricas: "(r·cos(t), r·sen(t)) de 0 a 2π", varia: "r de 1 a 4, começa em 2" });
    const shapes = shapesOf(panel, values);
    const texts = shapes.filter((shape) => shape.name === "texto");
    expect(texts.map((shape) => shape.text)).toEqual(["centro", "r = 2"]);
    const a = shapes.find((shape) => shape.type === "point" && shape.name === "A");
    expect([texts[0].x, texts[0].y > a.y]).toEqual([a.x, true]);
    expect(texts[1].colour).toBe("var(--mark-wrong)");
    expect(shapes.find((shape) => shape.name === "curva 1").d.match(/L/g)).toHaveLength(200);
    const graph = only("grafico", { janela: "x de -3 a 3, y de -3 a 3", parametricas: "(cos(t), sen(t)) de 0 a π", varia: "k de 0 a 1" });
    expect(shapesOf(graph.panel, graph.values).filter((shape) => shape.name === "curva 1")).toHaveLength(1);
  });
});

describe("a graph's functions with their style", () => {
  it("draws a function in its colour and dashes, with its name, and calls it by its expression alone", () => {
    const { panel, values } = only("grafico", { janela: "x de -2 a 2, y de -1 a 5", funcoes: "x^2 vermelho tracejado «f»; f1 + 1", varia: "p de -2 a 2, começa em 1, leva um ponto pela curva 1", mostra: "g = f2(1)" });
    const shapes = shapesOf(panel, values);
    const f1 = shapes.find((shape) => shape.name === "f1");
    expect([f1.colour, f1.dash]).toEqual(["var(--mark-wrong)", "6 4"]);
    expect(shapes.some((shape) => shape.type === "text" && shape.text === "f")).toBe(true);
    expect(readoutText(panel.readouts[0], values)).toBe("2,00");
    expect(handleAt(panel, readFigure({ paineis: [panel] }).controls[0], values)).not.toBeNull();
  });
});
