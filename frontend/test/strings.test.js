import katex from "katex";
import { afterEach, describe, expect, it, vi } from "vitest";

import { resetLocaleForTesting } from "../src/frame/locale.js";

import {
  assembleWords,
  formatNumber,
  plural,
  resetDevice,
  ruleToRemember,
  setDeviceClass,
  setPagesInAccount,
  words,
} from "../src/corrector/strings.js";

const en = assembleWords("en");
const pt = assembleWords("pt-BR");
const gb = assembleWords("en-GB");

afterEach(() => {
  resetDevice();
  setPagesInAccount(false);
  vi.unstubAllGlobals();
  resetLocaleForTesting();
});

// Dates and numbers are formatted in the page's locale.
function pageLocale(key) {
  vi.stubGlobal("localStorage", { getItem: () => key });
  resetLocaleForTesting();
}

// The slips the native side names, with the details each message reads.
const SLIP_DETAILS = {
  "minus-square": ["a", "square"], "add-first": ["by", "first"], "fractions-across": ["denominators", "numerators", "op"],
  "exponents-multiplied": ["m", "n"], "minus-first-term": ["first"], "moved-keeps-sign": ["term"], "one-member": ["k", "op", "place"],
  "proportion-in-line": ["a", "b", "c", "d"], "square-of-sum": ["parts", "square"], "square-of-difference": ["parts", "square"],
  "difference-as-square": ["difference", "wrong"], "square-not-offset": ["added"], "root-lost": ["equation", "kept", "lost"],
  "factor-signs": ["factors", "r1", "r2"], "term-not-multiplied": ["form", "k", "left"], "term-inside-fraction": ["d", "term"],
  "one-term-divided": ["d", "done"], "term-cancelled": ["term"], "minus-a-negative": ["as", "b", "written"],
  "minus-times-minus": ["a", "b", "op", "product"], "difference-reversed": ["difference", "reversed", "value"],
  "coefficient-sign": ["coefficient", "unknown"], "quotient-reversed": ["equation", "given", "unknown", "value"],
  "coefficient-in-power": ["base", "power", "product"], "part-not-raised": ["form", "left", "raised"],
  "power-of-negative": ["parity", "power"], "unlike-terms": ["first", "second", "unknown"], "product-of-ends": ["firsts", "lasts"],
  "decimal-point": ["factors", "places", "product"], "square-by-its-ends": ["expanded", "middle", "square", "trinomial"],
  "divided-by-unknown": ["factored", "lost", "unknown"], "product-not-zero": ["k"], "minus-lost": ["term"],
  "exponents-divided": ["m", "n"], "exponents-added": ["m", "n"], "zero-power-zero": ["power"],
  "negative-power-negative": ["power", "raised"], "square-not-rooted": ["k", "square"], "root-of-sum": ["parts"],
  "simplified-one-part": ["fraction", "g", "part", "simplest"], "denominator-kept": ["b", "bb"],
  "divisor-not-inverted": ["divisor", "inverse"], "sign-became-equals": ["sign", "solved"],
  "sign-not-turned": ["k", "letter", "sign", "turned"], "lcm-as-product": ["a", "b", "lcm", "product"],
  "lcm-gcd-swapped": ["asked", "given", "numbers", "right"], "division-as-product": ["dividend", "divisor"],
  "percent-as-whole": ["of", "percent"], "common-factor-left": ["factor", "term"], "negative-factor-signs": ["factor", "inside", "term"],
  "cube-by-its-ends": ["cube", "ends"], "power-by-its-ends": ["ends", "n", "power"], "power-exponent-kept": ["function", "wrong"],
  "power-coefficient-lost": ["function", "wrong"], "product-of-derivatives": ["function", "wrong"],
  "quotient-rule-order": ["function", "wrong"], "chain-factor-lost": ["function", "wrong"], "constant-kept": ["function", "wrong"],
  "remainder-dropped": ["dividend", "divisor", "quotient", "remainder"],
  "quotient-zero": ["before", "dividend", "divisor", "quotient", "remainder", "small", "written"],
  "formula-minus-b": ["b", "minus_b"], "discriminant-sign": ["product", "square"],
  "inside-for-outside": ["r1", "r2", "solution", "written", "wrote"], "one-end-lost": ["kept", "lost", "solution"],
  "excluded-kept": ["denominator", "excluded", "letter", "solution"], "absolute-one-case": ["case", "k", "other", "solution"],
  "absolute-one-side": ["kept", "other", "solution"], "coordinates-swapped": ["marked"], "coordinate-sign": ["asked", "coordinate"],
  "intercept-on-x": ["b"], "slope-upside-down": ["m", "rise", "run"], "slope-sign": ["line", "m", "rise", "wrong"],
  "parabola-upside-down": ["a"], "vertex-sign": ["axis", "drawn", "marked", "vertex", "wrong"],
  "trig-swapped": ["angle", "function", "other"], "trig-value-swapped": ["function", "other", "value", "wrong"],
  "ratio-inverted": ["function", "ratio", "wrong"], "times-for-divide": ["function", "side"], "angles-to-half-turn": ["angle"],
  "solution-lost": ["function", "kept", "lost"], "period-not-divided": ["a", "divided", "period"],
  "angle-swapped": ["angle", "function", "other", "value", "wrong"], "substitution-sign": ["letter", "right", "value", "wrong"],
  "members-not-alike": ["first", "kept", "op", "sum"],
};

// Plausible values in school notation for every detail name.
const SAMPLE = {
  a: "-3", square: "9", by: "x", first: "2+3", denominators: "2+3", numerators: "1+1", op: "-", m: "2", n: "3", term: "-5",
  k: "-2", place: "2x", b: "4", c: "5", d: "6", parts: "x^2+3^2", difference: "x^2-9", wrong: "(x-3)^2", added: "4",
  equation: "x^2=9", kept: "3", lost: "-3", factors: "(x-2)(x+3)", r1: "2", r2: "-3", form: "fraction", left: "3",
  done: "x", as: "2-5", written: "2-(-5)", product: "6", reversed: "5-2", value: "-3", coefficient: "-2", unknown: "x",
  given: "3/2", base: "x", power: "(-2)^3", raised: "8", parity: "odd", second: "3x^2", firsts: "2x", lasts: "-3",
  places: "2", expanded: "x^2+6x+9", middle: "6x", trinomial: "x^2+5x+9", factored: "x(x-2)=0", fraction: "6/8", g: "2",
  part: "denominator", simplest: "3/4", bb: "9", divisor: "3/4", inverse: "4/3", sign: "<", solved: "x<2", letter: "x",
  turned: ">", lcm: "12", asked: "mdc", numbers: "4 e 6", right: "2", dividend: "12", percent: "20", of: "50", factor: "3",
  inside: "x-2", cube: "(x+1)^3", ends: "x^3+1", function: "sen x", quotient: "4", remainder: "1", before: "10", small: "1",
  minus_b: "-4", solution: "x<2 ∨ x>3", wrote: "2<x<3", denominator: "x-1", excluded: "1", case: "x-1=2", other: "cos x",
  marked: "(5; 2)", coordinate: "x", rise: "2", run: "3", line: "y=2x+1", axis: "x=1", drawn: "(1; 2)", vertex: "(1; -2)",
  angle: "30°", ratio: "2/3", side: "5", divided: "π", period: "2π",
};

const detailsOf = (id) => Object.fromEntries(SLIP_DETAILS[id].map((name) => [name, SAMPLE[name]]));

function typesets(parts) {
  expect(Array.isArray(parts)).toBe(true);
  for (const part of parts) {
    if (part.math !== undefined) expect(() => katex.renderToString(part.math, { throwOnError: true })).not.toThrow();
    else expect(typeof part.text).toBe("string");
  }
}

const plainText = (parts) => parts.map((part) => (part.text !== undefined ? part.text : `[${part.math}]`)).join("");

describe("the slip-message table", () => {
  it("has one row per slip the native side names, in English and Portuguese", () => {
    const ids = Object.keys(SLIP_DETAILS).sort();
    expect(ids).toHaveLength(84);
    expect(Object.keys(en.slips).sort()).toEqual(ids);
    expect(Object.keys(pt.slips).sort()).toEqual(ids);
    const reminded = (table) => ids.filter((id) => table.slips[id].remind);
    expect(reminded(en)).toHaveLength(60);
    expect(reminded(pt)).toEqual(reminded(en));
  });

  it("the British overlay changes five rows and keeps the rest American", () => {
    const changed = Object.keys(SLIP_DETAILS).filter((id) =>
      ["title", "fact", "rule", "remind"].some((field) => gb.slips[id][field] !== en.slips[id][field]),
    );
    expect(changed.sort()).toEqual(["lcm-as-product", "lcm-gcd-swapped", "percent-as-whole", "square-by-its-ends", "term-cancelled"]);
    expect(gb.slips["lcm-as-product"].title).toBe("The lowest common multiple");
    expect(gb.slips["percent-as-whole"].title).toBe(en.slips["percent-as-whole"].title);
  });

  it.each(["en", "pt-BR", "en-GB"])("every row of %s has a title and parts that typeset, with and without details", (name) => {
    const table = assembleWords(name);
    for (const id of Object.keys(SLIP_DETAILS)) {
      const row = table.slips[id];
      expect(typeof row.title).toBe("string");
      expect(row.title.length).toBeGreaterThan(0);
      for (const details of [detailsOf(id), {}]) {
        typesets(row.fact(details));
        typesets(row.rule(details));
      }
      if (row.remind) typesets(row.remind());
    }
  });

  it("builds the quoted sentences with the learner's expressions", () => {
    expect(en.slips["minus-square"].title).toBe("The sign before a power");
    expect(pt.slips["minus-square"].title).toBe("O sinal antes de uma potência");
    expect(plainText(en.slips["minus-square"].fact({ a: "3", square: "9" }))).toBe("You calculated [-{3}^{2}] as if it were [{(-3)}^{2}].");
    expect(plainText(en.slips["minus-square"].rule({ a: "3", square: "9" }))).toBe(
      "[-{3}^{2}] is [-({3}^{2}) = -9]: the square applies only to [3].",
    );
    expect(plainText(en.slips["minus-square"].rule({ a: "x" }))).toBe("[-{x}^{2}] is [-({x}^{2})]: the square applies only to [x].");
    const details = { lost: "0", unknown: "x", factored: "x(x-2)=0" };
    expect(plainText(en.slips["divided-by-unknown"].rule(details))).toBe(
      "You don't divide by [x], which may be 0. Factor [x] out: [x(x - 2) = 0].",
    );
    expect(plainText(pt.slips["divided-by-unknown"].fact(details))).toBe("Deixaste de fora a solução [0].");
    expect(plainText(pt.slips["divided-by-unknown"].rule(details))).toBe(
      "Não se divide por [x], que pode ser 0. Põe-se [x] em evidência: [x(x - 2) = 0].",
    );
    expect(plainText(pt.slips["divided-by-unknown"].remind())).toBe(
      "Não se divide pela incógnita, que pode ser 0: perdia-se essa solução. Põe-se a incógnita em evidência.",
    );
    expect(plainText(en.slips["sign-not-turned"].rule({ sign: "<", turned: ">" }))).toBe(
      "When you multiply or divide both sides by a negative number, the sign reverses: [<] becomes [>].",
    );
  });

  it("chooses sentences by the codes in the details", () => {
    const gcd = plainText(en.slips["lcm-gcd-swapped"].fact({ asked: "mdc", numbers: "4 e 6", given: "12" }));
    const lcm = plainText(en.slips["lcm-gcd-swapped"].fact({ asked: "mmc", numbers: "4 e 6", given: "2" }));
    expect(gcd).toMatch(/greatest common divisor of .* gave the least common multiple/);
    expect(lcm).toMatch(/least common multiple of .* gave the greatest common divisor/);
    expect(plainText(pt.slips["lcm-gcd-swapped"].fact({ asked: "mdc", numbers: "4 e 6 e 8", given: "24" }))).toBe(
      "Pedia-se o máximo divisor comum de [4], [6] e [8] e deste o mínimo múltiplo comum, [24].",
    );
    const withDividend = plainText(en.slips["remainder-dropped"].rule({ dividend: "17", divisor: "5", quotient: "3", remainder: "2" }));
    expect(withDividend).toBe("When the division is not exact, the remainder is written beside the quotient: [17 \\div 5] gives [3], remainder [2].");
    const asFraction = plainText(en.slips["remainder-dropped"].rule({ divisor: "x+1", quotient: "x-1", remainder: "3" }));
    expect(asFraction).toContain("[x - 1 + \\frac{3}{x + 1}]");
  });
});

describe("ruleToRemember", () => {
  it("gives the reminder, else the rule with empty details, else null", () => {
    expect(ruleToRemember("divided-by-unknown", en)).toEqual(en.slips["divided-by-unknown"].remind());
    expect(en.slips["minus-lost"].remind).toBeUndefined();
    expect(plainText(ruleToRemember("minus-lost", en))).toBe("The sign belongs to the term:  keeps its minus on the next line.");
    expect(ruleToRemember("no-such-slip", en)).toBeNull();
    expect(ruleToRemember("toString", en)).toBeNull();
  });

  it("reads the page's own table by default", () => {
    expect(ruleToRemember("minus-square")).toEqual(words.slips["minus-square"].remind());
  });
});

describe("texts that depend on the device and on where pages live", () => {
  it("a computed entry read before and after the device class is set", () => {
    expect(en.sheetWords.photograph).toBe("Photograph");
    expect(pt.sheetWords.zoom).toBe("Afasta dois dedos para ampliar");
    setDeviceClass("computador");
    expect(en.sheetWords.photograph).toBe("Choose a photograph");
    expect(pt.sheetWords.zoom).toBe("Faz duplo clique para ampliar");
  });

  it("the copy texts switch between the account and this device", () => {
    expect(en.copyWords.where).toBe("on this phone");
    setDeviceClass("tablet");
    expect(pt.copyWords.where).toBe("neste tablet");
    setPagesInAccount(true);
    expect(en.copyWords.where).toBe("in your account");
    expect(pt.copyWords.where).toBe("na tua conta");
    expect(gb.copyWords.where).toBe("in your account");
  });
});

describe("numbers, lists and dates", () => {
  it("counts, lists and sizes", () => {
    expect([en.countedWords(1), en.countedWords(12), en.countedWords(13)]).toEqual(["one", "twelve", "13"]);
    expect(pt.countedWords(3)).toBe("três");
    expect(en.listed([])).toBe("");
    expect(en.listed(["a"])).toBe("a");
    expect(en.listed(["a", "b"])).toBe("a and b");
    expect(en.listed(["a", "b", "c"])).toBe("a, b, and c");
    expect(pt.listed(["a", "b", "c"])).toBe("a, b e c");
    expect(en.megabytes(0)).toBe("1 MB");
    expect(en.megabytes(5.6 * 1024 * 1024)).toBe("6 MB");
  });

  it("formats numbers in the locale with at most one decimal place, and chooses plural forms", () => {
    expect(formatNumber(3.46, "en-US")).toBe("3.5");
    expect(formatNumber(3.46, "pt-PT")).toBe("3,5");
    expect(formatNumber(1234, "en-US")).toBe("1,234");
    expect(plural(1, "page", "pages", "en-US")).toBe("1 page");
    expect(plural(3, "page", "pages", "en-US")).toBe("3 pages");
    expect(plural(0, "página", "páginas", "pt-PT")).toBe("0 páginas");
  });

  it("words moments of today, yesterday and earlier by calendar day", () => {
    const now = Date.UTC(2026, 2, 10, 9, 0) / 1000; // 10 March, 09:00
    const today = Date.UTC(2026, 2, 10, 0, 5) / 1000;
    const yesterday = Date.UTC(2026, 2, 9, 23, 55) / 1000;
    const earlier = Date.UTC(2026, 2, 3, 12, 0) / 1000;
    pageLocale("en-US");
    expect(en.when(today, now, "UTC")).toMatch(/^today at 12:05\sAM$/);
    expect(en.when(yesterday, now, "UTC")).toMatch(/^yesterday at 11:55\sPM$/);
    expect(en.when(earlier, now, "UTC")).toBe("on March 3");
    pageLocale("en-GB");
    expect(en.when(earlier, now, "UTC")).toBe("on 3 March");
    pageLocale("pt-BR");
    expect(pt.when(today, now, "UTC")).toBe("hoje às 00:05");
    expect(pt.when(yesterday, now, "UTC")).toBe("ontem às 23:55");
    expect(pt.when(earlier, now, "UTC")).toBe("a 3 de março");
    // The same moment is "today" in a zone where it is already the next day.
    expect(pt.when(yesterday, now, "Europe/Lisbon")).toBe("ontem às 23:55");
    expect(pt.when(yesterday, now, "Asia/Tokyo")).toMatch(/^hoje às/);
  });

  it("day headings carry the weekday with a capital letter", () => {
    const moment = Date.UTC(2026, 11, 17, 12, 0) / 1000;
    pageLocale("en-US");
    expect(en.dayOf(moment, "UTC")).toBe("Thursday, December 17");
    pageLocale("pt-BR");
    expect(pt.dayOf(moment, "UTC")).toBe("Quinta-feira, 17 de dezembro");
    expect(pt.dateOf(moment, "UTC")).toBe("17 de dezembro");
  });

  it("photograph save failures", () => {
    expect(en.keepError("image_invalid")).toBe(en.keepError("image_limit"));
    expect(en.keepError("image_invalid")).not.toBe(en.keepError("storage_unwritable"));
    expect(pt.keepError("image_limit")).toBe("Esta imagem não se consegue abrir.");
  });
});
