// The tools dock's numerical methods against reference values computed
// independently with SciPy (tools/tools-reference.py wrote the fixture), and
// the exact results the tools state: counting, the integer laws, the data
// measures, the fitted models, the zeros of the graph and the seeded draws.
import { readFileSync } from "node:fs";

import { describe, expect, it } from "vitest";

import { count } from "../src/corrector/tools/counting.js";
import { measures, pairs, readList, withFrequencies } from "../src/corrector/tools/data.js";
import { fitModel, logisticFit } from "../src/corrector/tools/fit.js";
import * as F from "../src/corrector/tools/fraction.js";
import { gridStep, intersections, turns, zeros } from "../src/corrector/tools/graph.js";
import { continuousProbability, integerProbability } from "../src/corrector/tools/laws.js";
import * as N from "../src/corrector/tools/numerics.js";
import { simulate } from "../src/corrector/tools/simulate.js";

const reference = JSON.parse(readFileSync(new URL("./fixtures/tools-reference.json", import.meta.url), "utf8"));

// Relative closeness, absolute near zero.
const close = (actual, expected, tolerance) => {
  const scale = Math.max(Math.abs(expected), 1e-300);
  expect(Math.abs(actual - expected) / (Math.abs(expected) < 1e-3 ? Math.max(scale, 1e-3) : scale), `${actual} against ${expected}`).toBeLessThan(tolerance);
};

describe("special functions against SciPy", () => {
  it("gives erfc by its series and its continued fraction on both sides of 2.5", () => {
    for (const [x, value] of reference.erfc) close(N.erfc(x), value, 1e-13);
    // Far tails keep their relative precision.
    close(N.erfc(9), reference.erfc.find(([x]) => x === 9)[1], 1e-12);
  });

  it("gives the normal distribution function and its inverse (Acklam with three Newton steps)", () => {
    for (const [x, value] of reference.normalCdf) close(N.normalCdf(x), value, 1e-13);
    for (const [p, value] of reference.normalInv) close(N.normalInv(p), value, 1e-12);
    expect(N.normalInv(0)).toBeNaN();
    expect(N.normalInv(1)).toBeNaN();
  });

  it("gives log-gamma by Lanczos and the regularised incomplete beta and gamma functions", () => {
    for (const [x, value] of reference.logGamma) close(N.logGamma(x), value, 1e-12);
    for (const [a, b, x, value] of reference.betaRegularised) close(N.betaRegularised(a, b, x), value, 1e-11);
    for (const [a, x, value] of reference.gammaRegularised) close(N.gammaRegularised(a, x), value, 1e-11);
  });

  it("gives Student's t and chi-square, and their inverses by bisection", () => {
    for (const [t, nu, value] of reference.tCdf) close(N.tCdf(t, nu), value, 1e-11);
    for (const [x, k, value] of reference.chiSquareCdf) close(N.chiSquareCdf(x, k), value, 1e-11);
    for (const [p, nu, value] of reference.tInv) close(N.tInv(p, nu), value, 1e-10);
    for (const [p, k, value] of reference.chiSquareInv) close(N.chiSquareInv(p, k), value, 1e-10);
  });
});

describe("the laws of the distributions tool", () => {
  const half = F.frac(1n, 2n);
  it("sums the binomial exactly: n = 10, p = 1/2, at most 3 is 11/64", () => {
    expect(integerProbability("binomial", { n: 10, p: half }, "noMaximo", 3).exact).toEqual(F.frac(11n, 64n));
    for (const [n, p, k, value] of reference.binomialCdf) {
      const exact = integerProbability("binomial", { n, p: F.fromDecimalText(String(p)) }, "noMaximo", k).exact;
      close(F.toNumber(exact), value, 1e-12);
    }
    // "At least" and "between" agree with the sum they complete.
    const atLeast = integerProbability("binomial", { n: 10, p: half }, "peloMenos", 4).exact;
    expect(F.add(atLeast, F.frac(11n, 64n))).toEqual(F.ONE);
    expect(integerProbability("binomial", { n: 10, p: half }, "entre", 5, 3).exact).toEqual(F.frac(120n + 210n + 252n, 1024n));
  });

  it("gives the geometric law's tail exactly and the Poisson sums exact up to 40 terms, numerical beyond", () => {
    for (const [p, k, value] of reference.geometricSf) {
      close(F.toNumber(integerProbability("geometrica", { p: F.fromDecimalText(String(p)) }, "peloMenos", k).exact), value, 1e-12);
    }
    expect(integerProbability("geometrica", { p: half }, "igual", 3).exact).toEqual(F.frac(1n, 8n));
    for (const [lambda, k, value] of reference.poissonCdf) {
      const answer = integerProbability("poisson", { lambda: F.fromDecimalText(String(lambda)) }, "noMaximo", k);
      expect(Boolean(answer.sum), `λ = ${lambda}, k = ${k}`).toBe(k + 1 <= 40);
      close(answer.value, value, 1e-10);
    }
  });

  it("gives intervals of the continuous laws", () => {
    close(continuousProbability("normal", { mu: 0, sigma: 1 }, "entre", 1.96, -1.96), 0.9500042097035593, 1e-12);
    close(continuousProbability("normal", { mu: 10, sigma: 2 }, "peloMenos", 12), 1 - reference.normalCdf.find(([x]) => x === 1)[1], 1e-12);
    close(continuousProbability("t", { nu: 10 }, "noMaximo", 2.228), reference.tCdf.find(([t]) => t === 2.228)[2], 1e-11);
  });
});

describe("counting with big integers", () => {
  it("matches Python's exact combinations, arrangements and factorials and writes the product", () => {
    for (const [n, k, value] of reference.counting.comb) expect(count("combinacoes", n, k).value).toBe(BigInt(value));
    for (const [n, k, value] of reference.counting.perm) expect(count("arranjos", n, k).value).toBe(BigInt(value));
    for (const [n, value] of reference.counting.factorial) expect(count("factorial", n).value).toBe(BigInt(value));
    expect(count("combinacoes", 13, 5).formula).toBe("(13 × 12 × 11 × 10 × 9) / 5! = 154440 / 120 = 1287");
    expect(count("factorial", 20).formula).toMatch(/^20! = 20 × 19 × 18 × ⋯ × 1 = 2432902008176640000$/);
    expect(count("arranjosRepeticao", 5, 2)).toMatchObject({ value: 25n, formula: "5^2 = 25" });
  });

  it("answers 0 for ⁵A₇ and refuses what is out of range", () => {
    expect(count("arranjos", 5, 7)).toEqual({ value: 0n, missing: "none" });
    expect(count("combinacoes", 1001, 2).missing).toBe("n");
    expect(count("arranjosRepeticao", 3, 201).missing).toBe("k");
    expect(count("arranjosRepeticao", 3, 200).value).toBe(3n ** 200n);
    expect(count("combinacoes", 5, 1.5).missing).toBe("k");
  });
});

describe("the data tool's measures", () => {
  const values = reference.data.values.map((v) => F.frac(BigInt(v)));
  it("gives the mean, median, quartiles, variances and outliers exactly", () => {
    const m = measures(values);
    close(F.toNumber(m.mean), reference.data.mean, 1e-15);
    close(F.toNumber(m.median), reference.data.median, 1e-15);
    close(F.toNumber(m.sampleVariance), reference.data.sampleVariance, 1e-14);
    close(F.toNumber(m.populationVariance), reference.data.populationVariance, 1e-14);
    // 11 values: halves of five either side of the median 15.
    expect([F.toNumber(m.q1), F.toNumber(m.q3)]).toEqual([13, 19]);
    expect(m.outliers).toBe(1);
    expect(F.toNumber(m.whiskers[1])).toBe(22);
    expect(m.mode.map(F.toNumber)).toEqual([15]);
    // An even count: the median is the mean of the two middle values.
    expect(measures([1n, 2n, 3n, 4n].map((v) => F.frac(v))).median).toEqual(F.frac(5n, 2n));
    expect(measures([1n, 2n, 3n].map((v) => F.frac(v))).mode).toEqual([]);
  });

  it("reads lists with the comma as decimal mark, with frequencies, and refuses 100,001 values", () => {
    expect(readList("1,5; 2 3").values).toEqual([F.frac(3n, 2n), F.frac(2n), F.frac(3n)]);
    expect(readList("1; x").missing).toBe("numero");
    expect(readList(Array.from({ length: 100001 }, () => "1").join(" ")).missing).toBe("muitos");
    expect(readList(Array.from({ length: 100000 }, () => "1").join(" ")).values).toHaveLength(100000);
    expect(withFrequencies([F.frac(1n), F.frac(2n)], [F.frac(2n), F.frac(3n)]).values.map(F.toNumber)).toEqual([1, 1, 2, 2, 2]);
    expect(withFrequencies([F.frac(1n)], [F.frac(1n, 2n)]).missing).toBe("frequencias");
  });

  it("gives the correlation coefficient of two lists", () => {
    const xs = reference.polynomial.x.map((v) => F.fromNumber(v));
    const ys = reference.polynomial.y.map((v) => F.fromDecimalText(String(v)));
    close(pairs(xs, ys).r, reference.data.correlation, 1e-14);
    expect(pairs(xs, ys.slice(1)).missing).toBe("comprimentos");
  });
});

describe("the fitted models", () => {
  const exactList = (list) => list.map((v) => F.fromDecimalText(String(v)));
  it("solves the least-squares polynomials exactly", () => {
    const { x, y, quadratic, cubic } = reference.polynomial;
    const two = fitModel("quadratico", exactList(x), exactList(y));
    two.coefficients.forEach((c, k) => close(F.toNumber(c), quadratic[k], 1e-9));
    const three = fitModel("cubico", exactList(x), exactList(y));
    three.coefficients.forEach((c, k) => close(F.toNumber(c), cubic[k], 1e-8));
    expect(fitModel("cubico", exactList([1, 1, 2, 2]), exactList([1, 2, 3, 4])).missing).toBe("pontos");
    // Points on a line give it back exactly.
    expect(fitModel("linear", exactList([0, 1, 2]), exactList([1, 3, 5])).coefficients).toEqual([F.frac(1n), F.frac(2n)]);
  });

  it("fits the exponential through logarithms and refuses non-positive values", () => {
    const { x, y, a, b, r } = reference.exponential;
    const fitted = fitModel("exponencial", exactList(x), exactList(y));
    close(fitted.a, a, 1e-12);
    close(fitted.b, b, 1e-12);
    close(fitted.r, r, 1e-12);
    expect(fitModel("potencia", exactList([0, 1, 2]), exactList([1, 2, 3])).missing).toBe("positivos");
  });

  it("fits the logistic model by Levenberg–Marquardt to SciPy's minimum", () => {
    const { x, y, c, a, b, sse, r2 } = reference.logistic;
    const fitted = logisticFit(x, y);
    close(fitted.c, c, 1e-6);
    close(fitted.a, a, 1e-6);
    close(fitted.b, b, 1e-6);
    close(fitted.sse, sse, 1e-8);
    close(fitted.r2, r2, 1e-10);
    expect(fitted.steps).toBeLessThanOrEqual(1000);
    expect(logisticFit([1, 2, 3], [1, 0, 2]).missing).toBe("positivos");
  });
});

describe("the graph's zeros, turns and intersections", () => {
  const fns = {
    "x^3 - 2x - 5": (x) => x ** 3 - 2 * x - 5,
    "cos x - x": (x) => Math.cos(x) - x,
    "x^2 - 2": (x) => x * x - 2,
  };
  it("finds the zeros by halving to below 10^-12", () => {
    for (const [name, { from, to, zeros: expected }] of Object.entries(reference.zeros)) {
      const found = zeros(fns[name], from, to);
      expect(found.map((z) => z.touching)).toEqual(expected.map(() => false));
      found.forEach((z, k) => expect(Math.abs(z.x - expected[k]), name).toBeLessThan(1e-12));
      found.forEach((z) => expect(z.halvings).toBeLessThanOrEqual(1100));
    }
  });

  it("tells a touching zero apart, ignores a pole, and finds maxima, minima and intersections", () => {
    const touch = zeros((x) => (x - 1.2345) ** 2, -3, 3);
    expect(touch).toHaveLength(1);
    expect(touch[0].touching).toBe(true);
    expect(Math.abs(touch[0].x - 1.2345)).toBeLessThan(1e-6);
    expect(zeros((x) => 1 / x, -2, 2)).toEqual([]);
    const t = turns((x) => x ** 3 - 3 * x, -3, 3);
    expect(t.map((p) => p.kind)).toEqual(["maximo", "minimo"]);
    expect(Math.abs(t[0].x + 1)).toBeLessThan(1e-9);
    const meet = intersections((x) => x * x, (x) => x + 2, -5, 5);
    expect(meet.map((p) => Math.round(p.x * 1e9) / 1e9)).toEqual([-1, 2]);
    expect([gridStep(0, 10), gridStep(-3, 3), gridStep(0, 1)]).toEqual([0.01, 0.01, 0.001]);
  });
});

describe("the seeded draws", () => {
  it("follow the published Mulberry32 generator and FNV-1a", () => {
    for (const [seed, values] of reference.mulberry32) {
      const random = N.mulberry32(seed);
      expect(values.map(() => random())).toEqual(values);
    }
    for (const [text, hash] of reference.fnv1a) expect(N.fnv1a(text)).toBe(hash);
  });

  it("give the same draws for the same seed and inputs, and count outcomes against their probability", () => {
    const one = simulate("dado", { faces: 6 }, 1000, 424242);
    expect(simulate("dado", { faces: 6 }, 1000, 424242)).toEqual(one);
    expect(simulate("dado", { faces: 6 }, 1000, 424243)).not.toEqual(one);
    expect(one.rows.map((row) => row.value)).toEqual([1, 2, 3, 4, 5, 6]);
    expect(one.rows.reduce((s, row) => s + row.count, 0)).toBe(1000);
    expect(one.rows[0].probability).toEqual(F.frac(1n, 6n));
    expect(simulate("inteiros", { from: 1, to: 100 }, 50, 7).rows.length).toBeLessThanOrEqual(50);
    expect(simulate("inteiros", { from: 1, to: 10 }, 5, 7).rows).toHaveLength(10);
    expect(simulate("amostra", { list: ["a", "b"], size: 3, replace: false }, 5, 1).missing).toBe("tamanho");
    const sample = simulate("amostra", { list: ["a", "b", "c"], size: 3, replace: false }, 10, 1);
    expect(sample.draws.every((draw) => new Set(draw).size === 3)).toBe(true);
    expect(sample.rows.every((row) => row.probability === null)).toBe(true);
    expect(simulate("moeda", {}, 100001, 1).missing).toBe("vezes");
    expect(simulate("cartas", {}, 52, 3).rows.map((row) => row.value)).toEqual(["copas", "ouros", "espadas", "paus"]);
  });
});
