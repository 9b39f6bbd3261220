// The page's own expression reader: every result tag, the tiers from exact
// to real to complex, the "…" chain completion, the counting notation, the
// letters read at test points, and set lines.
import { describe, expect, it } from "vitest";

import * as F from "../src/corrector/tools/fraction.js";
import { checkEquality, normalise, read, testPoints } from "../src/corrector/tools/reader.js";

const exact = (line, n, d = 1n, options) => expect(read(line, options), line).toEqual({ tipo: "valor", v: F.frac(n, d) });
const realNear = (line, x, options) => {
  const result = read(line, options);
  expect(result.tipo, line).toBe("real");
  expect(Math.abs(result.x - x), line).toBeLessThan(1e-12 * Math.max(1, Math.abs(x)));
};

describe("the exact tier", () => {
  it.each([
    ["2,5 + 1/2", 3n],
    ["2 1/2", 5n, 2n],
    ["\\frac{3}{4} - \\dfrac{1}{4}", 1n, 2n],
    ["2\\frac{1}{3}", 7n, 3n],
    ["√(9/4)", 3n, 2n],
    ["√((10^64)^6 · 4)", 2n * 10n ** 192n],
    ["\\sqrt{16} + \\sqrt{\\frac{1}{4}}", 9n, 2n],
    ["2^10", 1024n],
    ["2^-2", 1n, 4n],
    ["(−3)²", 9n],
    ["-3^2", -9n],
    ["2(3 + 4)", 14n],
    ["|−3| + 2", 5n],
    ["20!", 2432902008176640000n],
    ["¹³C₅", 1287n],
    ["13C5", 1287n],
    ["⁵A₂", 20n],
    ["⁵A'₂", 25n],
    ["⁵A₇", 0n],
    ["6 ÷ 4", 3n, 2n],
    ["6 : 4 · 2", 3n],
    ["[2 + (3 − 1)] × 2", 8n],
  ])("reads %s exactly", (line, n, d = 1n) => exact(line, n, d));

  it("reads the point as the thousands separator where the comma is the decimal mark, and the other way round", () => {
    exact("1,000 + 1", 1001n, 1n, { decimal: "." });
    exact("1,5 · 2", 3n, 1n, { decimal: "," });
    exact("0.5 + 0.25", 3n, 4n, { decimal: "." });
  });
});

describe("the real and complex tiers", () => {
  it("moves to the real tier for roots that are not exact, constants, functions and degrees", () => {
    realNear("√(8)", 2 * Math.SQRT2);
    realNear("\\sqrt[3]{27}", 3);
    realNear("2^(1/3)", 2 ** (1 / 3));
    realNear("(-8)^(1/3)", -2);
    realNear("(-32)^(3/5)", -8);
    realNear("sen 30°", 0.5);
    realNear("sen 30", Math.sin(30));
    realNear("cos(60º) + \\sin(\\pi/2)", 1.5);
    realNear("sen²x + cos²x", 1, { values: { x: 0.7 } });
    realNear("log(1000)", 3);
    realNear("ln e", 1);
    realNear("e^2", Math.E ** 2);
    realNear("log_2 8", 3);
    realNear("\\log_{3}(81)", 4);
    realNear("30° 15′ 20″", ((30 + 15 / 60 + 20 / 3600) * Math.PI) / 180);
    realNear("330 × π/180", (330 * Math.PI) / 180);
    realNear("arctg 1", Math.PI / 4);
  });

  it("moves to the complex tier for i", () => {
    expect(read("(1 + i)^2")).toEqual({ tipo: "complexo", z: { re: 0, im: 2 } });
    const root = read("e^(iπ)");
    expect(root.tipo).toBe("real");
    expect(Math.abs(root.x + 1)).toBeLessThan(1e-15);
    const half = read("i^(1/2)");
    expect(half.tipo).toBe("complexo");
    expect(half.z.re).toBeCloseTo(Math.SQRT1_2, 14);
  });
});

describe("what has no value and what cannot be read", () => {
  it.each([
    ["1/0", "zero"],
    ["x + 1", "letra"],
    ["√(-4)", "real"],
    ["ln(-1)", "real"],
    ["10^13", "valor"],
    ["10^12 · π", "grande"],
    ["1 + 1 + … + 1", "passo"],
    ["1 + 2 + … + 2,5", "passo"],
  ])("%s has no value (%s)", (line, why) => {
    const result = read(line);
    if (why === "valor") expect(result.tipo).toBe("valor");
    else expect(result).toMatchObject({ tipo: "indeterminado", porque: why });
  });

  it.each([
    ["5001!", "contagem de um número que não é inteiro"],
    ["2,5!", "contagem de um número que não é inteiro"],
    ["1 +", "fim"],
    ["(1 + 2", "fim"],
    ["1 + 2)", "parêntese"],
    ["2 3", "sobra"],
    ["|1 + 2", "fim"],
    ["@", "sinal «@»"],
    ["\\foo{2}", "comando"],
    ["* 2", "*"],
  ])("%s is unreadable (%s)", (line, why) => expect(read(line)).toEqual({ tipo: "ilegivel", porque: why }));

  it("answers a line nested past the page's stack without throwing", () => {
    expect(read(`${"(".repeat(20000)}1${")".repeat(20000)}`)).toEqual({ tipo: "ilegivel", porque: "parêntese" });
  });
});

describe("chains with …", () => {
  it.each([
    ["1 + 2 + … + 100", 5050n],
    ["1 + 2 + ... + 100", 5050n],
    ["2 + 4 + \\cdots + 20", 110n],
    ["1 × 2 × … × 10", 3628800n],
    ["1·2 + 2·3 + … + 99·100", 333300n],
    ["1 − 2 + 3 − 4 + … − 100", -50n],
    // The numbers of the terms go on by their constant difference: 1/6 comes between.
    ["1/2 + 1/4 + … + 1/8", 25n, 24n],
  ])("completes %s", (line, n, d = 1n) => exact(line, n, d));

  it("gives up past 100,000 terms", () => {
    expect(read("1 + 2 + … + 200000")).toMatchObject({ tipo: "indeterminado" });
    exact("1 + 2 + … + 100000", 5000050000n);
  });
});

describe("letters at test points", () => {
  it("uses the three assignments of 7, 11 and 13, and the family below 1 for inverse functions", () => {
    const points = testPoints();
    expect(points).toHaveLength(3);
    // a is the letter k = 0: (7·3 + 1) / (7 − 4) = 22/3.
    expect(points[0].a).toEqual(F.frac(22n, 3n));
    expect(testPoints(true)[1].a).toEqual(F.frac(2n, 15n));
    expect(read("x^2 + 1", { points: true }).tipo).toBe("letras");
    expect(read("√x", { points: true }).tipo).toBe("letrasR");
    expect(read("x + i", { points: true }).tipo).toBe("letrasC");
    const inverse = read("arcsen x", { points: true });
    expect(inverse.tipo).toBe("letrasR");
    expect(inverse.valores.every(Number.isFinite)).toBe(true);
  });

  it("checks a line of sides joined by = at the test points", () => {
    expect(checkEquality("(x + 1)^2 = x^2 + 2x + 1")).toBe("certo");
    expect(checkEquality("(x + 1)^2 = x^2 + 1")).toBe("errado");
    expect(checkEquality("2x = (x + ")).toBe("ilegivel");
  });

  it("applies a function the caller gives", () => {
    exact("f(3) + 1", 10n, 1n, { functions: { f: { params: ["x"], body: "2^x + 1" } } });
    expect(read("f(1, 2)", { functions: { f: { params: ["x"], body: "x" } } })).toMatchObject({ tipo: "ilegivel" });
  });
});

describe("set lines", () => {
  it.each([
    ["{1, 2} ∪ {2, 3} = {1, 2, 3}", true],
    ["{1, 2} ∩ {2, 3} = {2}", true],
    ["{1, 2} ⊂ {1, 2, 3}", true],
    ["3 ∈ {1, 2}", false],
    ["3 ∉ {1, 2}", true],
    ["\\{1; 2\\} \\cup \\{0{,}5\\} = \\{1/2; 1; 2\\}", true],
    ["#{1, 2, 2} = 2", true],
    ["A ∖ {1} = {2}", true],
  ])("%s is %s", (line, truth) => expect(read(line, { sets: { A: ["1", "2"] } })).toEqual({ tipo: "conjunto", verdade: truth }));

  it("keeps a set sorted and without repeats, and counts it", () => {
    expect(read("{3, 1, 3, 2/2, b}")).toEqual({ tipo: "conjunto", els: ["1", "3", "b"] });
    expect(read("#{1, 2, 2}")).toEqual({ tipo: "valor", v: F.frac(2n) });
    expect(read("{1, 2")).toMatchObject({ tipo: "ilegivel" });
  });
});

describe("normalising", () => {
  it("rewrites LaTeX, marks and signs into the reader's notation", () => {
    expect(normalise("\\left( \\frac{1}{2} \\right) \\cdot 3 \\div 4")).toBe("( ((1)/(2)) ) * 3 / 4");
    expect(normalise("1\\,000 + 2")).toBe("1000 + 2");
    expect(normalise("x − 1.")).toBe("x - 1");
  });
});
