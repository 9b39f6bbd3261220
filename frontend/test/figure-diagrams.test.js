import { describe, expect, it } from "vitest";

import { OUTSIDE, dotPlotOf, regionAt, relationOf, shortNumber, treeOf, vennOf } from "../src/corrector/figures/diagrams.js";
import { shapesOf } from "../src/corrector/figures/drawing.js";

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
