import { describe, expect, it } from "vitest";

import { OUTSIDE, dotPlotOf, regionAt, relationOf, shortNumber, treeOf, vennOf } from "../src/corrector/figures/diagrams.js";
import { cursorOf, handleAt, shapesOf, tableOf, valuesNear } from "../src/corrector/figures/drawing.js";
import {
  chooseTap,
  dotStats,
  editDots,
  linkTap,
  partnersOf,
  pathLength,
  pathTap,
  pickSentence,
  pointsTap,
  polygonArea,
  relationVerdict,
  tableTap,
} from "../src/corrector/figures/interactions.js";
import { readFigure, stateText, startValues } from "../src/corrector/figures/notation.js";
import pt from "../src/corrector/words/figures-pt-BR.js";

describe("sets", () => {
  const two = { conjuntos: "A «pares», B «múltiplos de 3»", regioes: "A 2, 4; AB 6; B 3, 9; fora 1, 5", sombra: "AB" };
  const three = { conjuntos: "A, B, C", regioes: "A 1; B 2; C 3; AB 4; AC 5; BC 6; ABC 7; fora 8" };

  it.each([
    ["two sets", two, ["A", "AB", "B", OUTSIDE]],
    ["three sets", three, ["A", "B", "C", "AB", "AC", "BC", "ABC", OUTSIDE]],
    ["two sets far apart", { ...two, afastamento: "2.2" }, ["A", "B", OUTSIDE]],
    ["two sets close", { ...two, afastamento: "0.5" }, ["A", "AB", "B", OUTSIDE]],
  ])("puts each region's text inside its region: %s", (_, campos, regions) => {
    const layout = vennOf(campos, {});
    for (const region of regions) {
      const label = layout.labels.find((item) => item.region === region);
      expect(label, region).toBeDefined();
      expect(regionAt(layout.sets, label.x, label.y)).toBe(region);
      // The text's spot is well clear of every circle's edge.
      for (const set of layout.sets) expect(Math.abs(Math.hypot(label.x - set.x, label.y - set.y) - set.r)).toBeGreaterThan(6);
    }
  });

  it("keeps the sets, and the frame, inside the picture", () => {
    for (const campos of [two, three, { ...two, afastamento: "9" }, { ...three, afastamento: "0" }]) {
      for (const set of vennOf(campos, {}).sets) {
        expect(set.x - set.r).toBeGreaterThanOrEqual(6);
        expect(set.x + set.r).toBeLessThanOrEqual(314);
        expect(set.y - set.r).toBeGreaterThanOrEqual(6);
        expect(set.y + set.r).toBeLessThanOrEqual(234);
      }
    }
  });

  it("moves the sets apart with the value of their distance", () => {
    const at = (d) => {
      const [a, b] = vennOf({ ...two, afastamento: "d" }, { d }).sets;
      return b.x - a.x;
    };
    expect(at(0.5)).toBeLessThan(at(1));
    expect(at(1)).toBeLessThan(at(2));
    expect(at(2.2)).toBeGreaterThan(2 * vennOf(two, {}).sets[0].r);
  });

  it("shades the named regions as inside and outside sets", () => {
    const { shaded } = vennOf({ ...three, sombra: "AB; fora, C" }, {});
    expect(shaded).toEqual([
      { region: "AB", inside: ["A", "B"], outside: ["C"] },
      { region: OUTSIDE, inside: [], outside: ["A", "B", "C"] },
      { region: "C", inside: ["C"], outside: ["A", "B"] },
    ]);
    // "BA" is the region AB; a letter of no set, or a region apart sets do not have, shades nothing.
    expect(vennOf({ ...two, sombra: "BA" }, {}).shaded.map((region) => region.region)).toEqual(["AB"]);
    expect(vennOf({ ...two, sombra: "AZ; AA" }, {}).shaded).toEqual([]);
    expect(vennOf({ ...two, sombra: "AB", afastamento: "2.4" }, {}).shaded).toEqual([]);
  });

  it("writes the sets' names and region texts at the values", () => {
    const layout = vennOf({ conjuntos: "A «pares», B", regioes: "AB {n}; A {10 − n, casas 0}" }, { n: 2.5 });
    expect(layout.sets.map((set) => set.label)).toEqual(["pares", "B"]);
    expect(layout.labels.map((label) => [label.region, label.text])).toEqual([
      ["AB", "2,50"],
      ["A", "8"],
    ]);
  });

  it("draws nothing from fewer than two sets or a letter given twice", () => {
    expect(vennOf({ conjuntos: "A" }, {})).toBeNull();
    expect(vennOf({ conjuntos: "A, A" }, {})).toBeNull();
    expect(shapesOf({ kind: "venn", campos: {} }, {})).toEqual([]);
  });
});

describe("a relation", () => {
  const campos = { nomes: "A, B", objetos: "1, 2, 3", imagens: "a, b", setas: "1 → a; 2 -> b; 3 → b; 4 → a; 1 → z" };

  it("spreads the elements down their ovals and draws an arrow per pair", () => {
    const layout = relationOf(campos, {});
    expect(layout.objects.map((item) => item.text)).toEqual(["1", "2", "3"]);
    const ys = layout.objects.map((item) => item.y);
    expect(ys[1] - ys[0]).toBeCloseTo(ys[2] - ys[1]);
    for (const [items, oval] of [
      [layout.objects, layout.ovals[0]],
      [layout.images, layout.ovals[1]],
    ]) {
      for (const item of items) expect(((item.x - oval.x) / oval.rx) ** 2 + ((item.y - oval.y) / oval.ry) ** 2).toBeLessThan(1);
    }
    // Arrows of elements not in the sets are left out.
    expect(layout.arrows.map((arrow) => `${arrow.from}${arrow.to}`)).toEqual(["1a", "2b", "3b"]);
    for (const arrow of layout.arrows) {
      expect(arrow.x1).toBeGreaterThan(layout.ovals[0].x);
      expect(arrow.x2).toBeLessThan(layout.ovals[1].x);
      expect(arrow.y1).toBe(layout.objects.find((item) => item.text === arrow.from).y);
      expect(arrow.y2).toBe(layout.images.find((item) => item.text === arrow.to).y);
    }
    expect(layout.names.map((name) => name.text)).toEqual(["A", "B"]);
  });

  it("follows the values in its arrows", () => {
    const moving = { ...campos, setas: '1 → {escolhe(k, "a", "b")}' };
    expect(relationOf(moving, { k: 1 }).arrows[0].to).toBe("a");
    expect(relationOf(moving, { k: 2 }).arrows[0].to).toBe("b");
    expect(relationOf({ objetos: "1" }, {})).toBeNull();
  });
});

describe("a probability tree", () => {
  const coins = { ramos: "C 1/2, E 1/2", niveis: "2", resultados: "sim", acesas: "C-E; E" };

  it("grows every branch of every level and multiplies along the paths", () => {
    const layout = treeOf(coins, {});
    expect(layout.leaves.map((leaf) => [leaf.path.join(""), leaf.text])).toEqual([
      ["CC", "CC: 0,25"],
      ["CE", "CE: 0,25"],
      ["EC", "EC: 0,25"],
      ["EE", "EE: 0,25"],
    ]);
    expect(layout.edges).toHaveLength(6);
    expect(layout.edges.every((edge) => edge.text === "0,5")).toBe(true);
    // Leaves lie evenly down the picture; a node sits between its children.
    const ys = layout.leaves.map((leaf) => leaf.y);
    expect(ys[3] - ys[2]).toBeCloseTo(ys[1] - ys[0]);
    const c = layout.nodes.find((node) => node.path.join("") === "C");
    expect(c.y).toBeCloseTo((ys[0] + ys[1]) / 2);
    expect(layout.root.y).toBeCloseTo((ys[0] + ys[3]) / 2);
    // Each edge runs from its parent to its child, left to right.
    for (const edge of layout.edges) {
      const child = layout.nodes.find((node) => node.path.join("-") === edge.path.join("-"));
      expect(edge.y2).toBe(child.y);
      expect(edge.x1).toBeLessThan(edge.x2);
    }
  });

  it("lights the paths asked for and their first branches", () => {
    const layout = treeOf(coins, {});
    const lit = layout.edges.filter((edge) => edge.lit).map((edge) => edge.path.join("-"));
    expect(lit.sort()).toEqual(["C", "C-E", "E"]);
    expect(layout.leaves.filter((leaf) => leaf.lit).map((leaf) => leaf.path.join(""))).toEqual(["CE"]);
  });

  it("takes uneven levels, repeats the last one and writes given results", () => {
    const layout = treeOf({ ramos: "V 0.3, A 0.7; S 0.9, N 0.1", niveis: "3", resultados: "um; dois" }, {});
    expect(layout.leaves).toHaveLength(8);
    expect(layout.leaves[0].probability).toBeCloseTo(0.3 * 0.9 * 0.9);
    expect(layout.leaves.slice(0, 3).map((leaf) => leaf.text)).toEqual(["um", "dois", ""]);
    expect(shortNumber(1 / 3)).toBe("0,333");
  });

  it("stays within what fits: at most 32 leaves", () => {
    const layout = treeOf({ ramos: "1, 2, 3, 4, 5, 6", niveis: "5" }, {});
    expect(layout.leaves).toHaveLength(0);
    expect(layout.nodes.filter((node) => node.path.length === 1)).toHaveLength(6);
    expect(Math.max(...layout.nodes.map((node) => node.path.length))).toBe(1);
    // A branch without a probability has no product.
    const bare = treeOf({ ramos: "a, b", niveis: "2", resultados: "sim" }, {});
    expect(bare.leaves.map((leaf) => leaf.text)).toEqual(["aa: —", "ab: —", "ba: —", "bb: —"]);
  });
});

describe("a dot plot", () => {
  it("stacks a dot per count over each value, on an axis from de to ate", () => {
    const layout = dotPlotOf({ valores: "1 3; 2 0; 4 2; 9 5", de: "0", ate: "5", passo: "1" }, {});
    expect(layout.ticks.map((tick) => tick.text)).toEqual(["0", "1", "2", "3", "4", "5"]);
    // 9 lies off the axis and is not drawn.
    expect(layout.dots.map((dot) => dot.value)).toEqual([1, 1, 1, 4, 4]);
    const ones = layout.dots.filter((dot) => dot.value === 1);
    expect(new Set(ones.map((dot) => dot.x)).size).toBe(1);
    expect(ones[0].x).toBe(layout.ticks[1].x);
    // Stacked upwards from the axis without touching one another.
    expect(ones[0].y + ones[0].r).toBeLessThanOrEqual(layout.axis.y);
    expect(ones[0].y - ones[1].y).toBeGreaterThanOrEqual(2 * ones[0].r);
  });

  it("shrinks the dots so that the tallest stack fits and thins crowded marks", () => {
    const layout = dotPlotOf({ valores: "0 60; 0.5 1", de: "0", ate: "30", passo: "0.5" }, {});
    const top = Math.min(...layout.dots.map((dot) => dot.y - dot.r));
    expect(top).toBeGreaterThanOrEqual(0);
    expect(layout.ticks.length).toBeLessThanOrEqual(41);
    expect(layout.ticks.filter((tick) => tick.labelled).length).toBeLessThanOrEqual(13);
  });

  it("follows the values and takes the axis from the data when not told", () => {
    const layout = dotPlotOf({ valores: "2 {k, casas 0}; 6 1" }, { k: 4 });
    expect(layout.ticks[0].text).toBe("2");
    expect(layout.ticks[layout.ticks.length - 1].text).toBe("6");
    expect(layout.dots.filter((dot) => dot.value === 2)).toHaveLength(4);
    expect(dotPlotOf({ valores: "" }, {})).toBeNull();
  });
});

describe("what the learner does with a whole panel", () => {
  const w = pt.figureWords;

  it("draws a relation's arrows object then image, and says whether it is a function", () => {
    let pick = { arrows: [] };
    // An image chosen first does nothing; an object then its image draws the arrow.
    pick = linkTap(pick, "image", "a");
    expect(pick).toEqual({ arrows: [], holding: null });
    pick = linkTap(linkTap(pick, "object", "1"), "image", "a");
    pick = linkTap(linkTap(pick, "object", "2"), "image", "b");
    expect(pick.arrows).toEqual([
      ["1", "a"],
      ["2", "b"],
    ]);
    expect(relationVerdict(["1", "2", "3"], pick.arrows)).toEqual({ kind: "missing", element: "3" });
    pick = linkTap(linkTap(pick, "object", "1"), "image", "b");
    expect(relationVerdict(["1", "2", "3"], pick.arrows)).toEqual({ kind: "many", element: "1" });
    // The same pair again takes its arrow away; choosing the held object again lets it go.
    pick = linkTap(linkTap(pick, "object", "1"), "image", "b");
    expect(pick.arrows).toHaveLength(2);
    expect(linkTap(linkTap(pick, "object", "3"), "object", "3").holding).toBeNull();
    pick = linkTap(linkTap(pick, "object", "3"), "image", "a");
    expect(relationVerdict(["1", "2", "3"], pick.arrows)).toEqual({ kind: "function" });

    // The drawing takes the learner's arrows in place of `setas`.
    const panel = { kind: "relacao", campos: { objetos: "1, 2, 3", imagens: "a, b", setas: "1 → b", varia: "liga" }, interactions: ["liga"] };
    const arrows = shapesOf(panel, {}, pick).filter((shape) => shape.arrow).map((shape) => shape.name);
    expect(arrows).toEqual(["1→a", "2→b", "3→a"]);
    const targets = shapesOf(panel, {}, null).filter((shape) => shape.pick);
    expect(targets.map((shape) => `${shape.pick.side}:${shape.pick.text}`)).toEqual(["object:1", "object:2", "object:3", "image:a", "image:b"]);
    expect(pickSentence("liga", { arrows: [["1", "a"], ["1", "b"]] }, { objects: ["1", "2"], arrows: [] }, w)).toBe("«1» tem mais do que uma imagem: não é uma função.");
    expect(pickSentence("liga", { arrows: [], holding: "2" }, { objects: ["1", "2"], arrows: [] }, w)).toBe("«2»: agora toca na sua imagem.");
  });

  it("lights the arrows of a chosen element of a relation", () => {
    const arrows = [
      ["Ana", "Jó"],
      ["Ana", "Lia"],
      ["Eva", "Lia"],
    ];
    expect(partnersOf(arrows, { side: "object", text: "Ana" })).toEqual(["Jó", "Lia"]);
    expect(partnersOf(arrows, { side: "image", text: "Lia" })).toEqual(["Ana", "Eva"]);
    const pick = chooseTap(null, "image", "Lia");
    expect(chooseTap(pick, "image", "Lia")).toEqual({ chosen: null });
    const panel = { kind: "relacao", campos: { objetos: "Ana, Rui, Eva", imagens: "Jó, Lia", setas: "Ana → Jó; Ana → Lia; Eva → Lia" }, interactions: ["escolhe"] };
    const lit = shapesOf(panel, {}, pick).filter((shape) => shape.arrow && shape.lit).map((shape) => shape.name);
    expect(lit).toEqual(["Ana→Lia", "Eva→Lia"]);
    const facts = { objects: [], arrows };
    expect(pickSentence("escolhe", pick, facts, w)).toBe("«Lia» é a imagem de Ana e Eva.");
    expect(pickSentence("escolhe", { chosen: { side: "object", text: "Rui" } }, facts, w)).toBe("«Rui» não tem imagem.");
    expect(pickSentence("escolhe", { chosen: { side: "object", text: "Ana" } }, facts, w)).toBe("As imagens de «Ana»: Jó e Lia.");
  });

  it("chooses a row or a cell of a table, never a heading", () => {
    const campos = { cabeca: "sim", linhas: "x | y; 1 | 2; 3 | 4", acesas: "2,1" };
    expect(tableTap({}, "escolhe linha", 1, 1, true)).toEqual({});
    const row = tableTap({}, "escolhe linha", 3, 2, false);
    expect(row).toEqual({ row: 3 });
    expect(tableTap(row, "escolhe linha", 3, 1, false)).toEqual({});
    const lit = (pick) => tableOf(campos, {}, pick).flatMap((cells, r) => cells.filter((cell) => cell.lit).map((cell, i) => `${r + 1}:${cell.text}${i}`));
    expect(lit(null)).toEqual(["2:10"]);
    expect(lit(row)).toEqual(["3:30", "3:41"]);
    expect(lit(tableTap(row, "escolhe casa", 2, 2, false))).toEqual(["2:20"]);
    expect(pickSentence("escolhe linha", row, { rows: [["x", "y"], ["1", "2"], ["3", "4"]] }, w)).toBe("Linha 3: 3 | 4");
  });

  it("adds and takes dots off a dot plot, with their mean and median", () => {
    let counts = [
      [0, 2],
      [1, 4],
    ];
    counts = editDots(counts, 3, 1);
    counts = editDots(counts, 0, -1);
    counts = editDots(counts, 2, -1);
    expect(counts).toEqual([
      [0, 1],
      [1, 4],
      [3, 1],
    ]);
    expect(editDots([[5, 1]], 5, -1)).toEqual([]);
    expect(dotStats(counts)).toEqual({ count: 6, mean: 7 / 6, median: 1 });
    expect(dotStats([[1, 1], [4, 1]]).median).toBe(2.5);
    expect(dotStats([]).mean).toBeNull();
    expect(pickSentence("edita", { counts }, { counts }, w)).toBe("6 pontos · média 1,17 · mediana 1");
    expect(pickSentence("edita", { counts: [] }, { counts: [] }, w)).toBe("Ainda não há pontos.");
    // The plot draws the learner's counts; each mark adds, each top dot takes away.
    const panel = { kind: "diagrama-de-pontos", campos: { valores: "0 2", de: "0", ate: "3" }, interactions: ["edita"] };
    const shapes = shapesOf(panel, {}, { counts });
    expect(shapes.filter((shape) => shape.type === "dot")).toHaveLength(6);
    expect(shapes.filter((shape) => shape.pick?.add !== undefined).map((shape) => shape.pick.add)).toEqual([0, 1, 2, 3]);
    expect(shapes.filter((shape) => shape.pick?.remove !== undefined).map((shape) => shape.pick.remove)).toEqual([0, 1, 3]);
  });

  it("traces a path through a drawing's points and chooses a polygon's corners", () => {
    const points = { A: [0, 0], B: [3, 0], C: [3, 4], D: [0, 4] };
    let path = pathTap(pathTap(pathTap([], "A"), "B"), "C");
    expect(pathLength(path, points)).toBe(7);
    path = pathTap(path, "C");
    expect(path).toEqual(["A", "B"]);
    expect(pickSentence("traça caminho", { path: ["A", "B", "C"] }, { points }, w)).toBe("Caminho A–B–C, comprimento 7");
    let chosen = pointsTap(pointsTap(pointsTap([], "A", 3), "B", 3), "A", 3);
    expect(chosen).toEqual(["B"]);
    chosen = pointsTap(pointsTap(chosen, "C", 3), "D", 3);
    expect(polygonArea(chosen, points)).toBe(6);
    expect(polygonArea(["A", "B", "C", "D"], points)).toBe(12);
    // A fourth point starts the choice again.
    expect(pointsTap(chosen, "A", 3)).toEqual(["A"]);
    expect(pickSentence("escolhe 3 pontos", { chosen: ["B", "C"] }, { points }, w)).toBe("Escolheste B, C: falta 1.");
    expect(pickSentence("escolhe 3 pontos", { chosen }, { points }, w)).toBe("Triângulo BCD, área 6");
    const panel = { kind: "desenho", campos: { pontos: "A(0, 0), B(3, 0), C(3, 4), D(0, 4)" }, interactions: ["escolhe 3 pontos"] };
    const shapes = shapesOf(panel, {}, { chosen, wanted: 3 });
    expect(shapes.filter((shape) => shape.name === "escolhidos")).toHaveLength(1);
    expect(shapes.filter((shape) => shape.type === "point" && shape.lit).map((shape) => shape.name)).toEqual(["B", "C", "D"]);
    expect(shapes.filter((shape) => shape.pick?.point).map((shape) => shape.pick.point)).toEqual(["A", "B", "C", "D"]);
  });

  it("goes with the figure's state when the learner asks about it", () => {
    const figure = readFigure({ paineis: [{ kind: "relacao", campos: { objetos: "1, 2", imagens: "a", varia: "liga" } }] });
    expect(figure.errors).toEqual([]);
    expect(figure.panels[0].interactions).toEqual(["liga"]);
    const [text] = stateText(figure, {}, {}, { 0: { arrows: [["1", "a"], ["2", "a"]] } });
    expect(text).toContain("setas: 1 → a; 2 → a");
  });
});

describe("the handles of a graph's controls", () => {
  const panel = (varia, more = {}) => {
    const figure = readFigure({ paineis: [{ kind: "grafico", campos: { janela: "x de -4 a 4, y de -2 a 8", funcoes: "x^2/2", varia, ...more } }] });
    expect(figure.errors).toEqual([]);
    return { panel: figure.panels[0], controls: figure.controls, values: startValues(figure) };
  };
  // The picture's place of a graph position in that window (320 × 240, 24 of margin).
  const place = (x, y) => [24 + ((x + 4) / 8) * 272, 216 - ((y + 2) / 10) * 192];

  it("carries a point along a function's graph, an axis and a cursor", () => {
    const curve = panel("p de -3 a 3, passo 0.5, começa em 2, leva um ponto pela curva 1");
    expect(handleAt(curve.panel, curve.controls[0], curve.values)).toEqual(place(2, 2));
    // Dragged near the curve's point at x = −2, the value follows it.
    expect(valuesNear(curve.panel, curve.controls[0], curve.values, place(-2.1, 2.3), curve.controls)).toEqual({ p: -2 });
    const axis = panel("r de -4 a 4, passo 0.5, começa em 1, no eixo x; s2 de -1 a 7, começa em 3, no eixo y".replace("s2", "t"));
    expect(handleAt(axis.panel, axis.controls[0], axis.values)).toEqual(place(1, 0));
    expect(handleAt(axis.panel, axis.controls[1], axis.values)).toEqual(place(0, 3));
    const cursor = panel("c de -4 a 4, passo 0.5, começa em -1, num cursor");
    expect(cursorOf(cursor.panel, cursor.controls[0], cursor.values)).toEqual({ x1: place(-1, -2)[0], y1: place(-1, -2)[1], x2: place(-1, 8)[0], y2: place(-1, 8)[1] });
    // A curve that is not there, or a plain slider, has no handle.
    const none = panel("p de 0 a 1, leva um ponto pela curva 2; q de 0 a 1");
    expect(none.controls.map((control) => handleAt(none.panel, control, none.values))).toEqual([null, null]);
  });

  it("drags a point at named coordinates, and a free point that sets two values", () => {
    const at = panel("a de -3 a 3, passo 1, arrasta (a, a/2)");
    expect(valuesNear(at.panel, at.controls[0], at.values, place(2, 1), at.controls)).toEqual({ a: 2 });
    const free = panel("u de -3 a 3, passo 0.5, arrasta Q com v; v de -1 a 7, passo 0.5", { pontos: "Q(u, v)" });
    expect(valuesNear(free.panel, free.controls[0], free.values, place(1.5, 4.5), free.controls)).toEqual({ u: 1.5, v: 4.5 });
    // The other value must be another slider of the figure.
    expect(readFigure({ paineis: [{ kind: "grafico", campos: { varia: "u de 0 a 1, arrasta Q com w" } }] }).errors).toEqual([
      "em varia, «arrasta Q com w»: «w» não é nenhum dos outros cursores da figura",
    ]);
  });
});
