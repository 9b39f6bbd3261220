// Judging a lesson sheet's lines: the given lines a card's solution opens
// with, calculations judged on the device (right, carried from a wrong line,
// wrong, unequal sides, an aside, the line above again, rounding), equations
// through a stand-in for `mark_lines`, what solves the card, and the next step.
import { describe, expect, it } from "vitest";

import { CONTENT, cardsOf, findLesson } from "../src/corrector/lessons/content.js";
import { judgeLines, nextStep, sheetOf, sheetSolved } from "../src/corrector/lessons/judge.js";

const cardOf = (key, tipo = "exercicio") => cardsOf(findLesson(CONTENT.pt, key).lesson).find((card) => card.tipo === tipo);
const noService = { markLines: async () => Promise.reject(new Error("no service")) };

describe("the sheet of a card", () => {
  it("opens a calculation with its expression and an equation with its statement", () => {
    expect(sheetOf(cardOf("algebra/na-pratica/01-os-numeros-relativos"))).toMatchObject({ mode: "calculation", given: ["-9 + (-4)"], solution: ["= -9 - 4", "= -13"] });
    expect(sheetOf(cardOf("algebra/na-pratica/08-desfazer-uma-subtracao"))).toMatchObject({ mode: "equation", given: ["x - 5 = 9"], letter: "x", solution: ["x = 9 + 5", "x = 14"] });
    expect(sheetOf(cardOf("algebra/na-pratica/10-um-produto-nulo")).given).toEqual(["x(x - 6) = 0"]);
    const system = sheetOf({ resolucao: [{ latex: "x = 1", supondo: ["x + y = 3", "x - y = -1"] }, { latex: "y = 2" }] });
    expect(system).toMatchObject({ mode: "equation", system: true, given: ["x + y = 3", "x - y = -1"] });
  });
});

describe("judging a calculation on the device", () => {
  const sheet = sheetOf(cardOf("algebra/na-pratica/01-os-numeros-relativos"));

  it.each([
    [["-9 - 4", "= -13"], ["certa", "certa"]],
    [["-9 + 4", "= -5"], ["errada", "vem"]],
    [["-9 + 4", "-13"], ["errada", "certa"]],
    [["-9 - 4 = -12"], ["lados"]],
    [["2 + 3 = 5"], ["aparte"]],
    [["-9 + (-4)"], ["repetida"]],
    [["-9 - 4", "= ?"], ["certa", "nao-lida"]],
  ])("%j is %j", async (typed, states) => {
    const results = await judgeLines(sheet, typed, noService);
    expect(results.map((result) => result.state)).toEqual(states);
  });

  it("says both values of unequal sides, and which wrong line a carried line comes from", async () => {
    const [sides] = await judgeLines(sheet, ["-9 - 4 = -12"], noService);
    expect(sides.values).toEqual(["-13", "-12"]);
    const [, carried] = await judgeLines(sheet, ["-9 + 4", "= -5"], noService);
    expect(carried.line).toBe(2);
  });

  it("compares a line beginning ≈ with the line above rounded to the places written", async () => {
    const thirds = { mode: "calculation", given: ["1/3"], solution: [] };
    expect((await judgeLines(thirds, ["≈ 0,33"], noService))[0]).toMatchObject({ state: "certa", note: "rounded" });
    expect((await judgeLines(thirds, ["≈ 0,34"], noService))[0]).toMatchObject({ state: "errada", note: "notRounded" });
  });

  it("is solved when the last right line gives the answer, not when it is carried from a wrong one", async () => {
    const card = cardOf("algebra/na-pratica/01-os-numeros-relativos");
    for (const [typed, solved] of [
      [["-9 - 4", "= -13"], true],
      [["-9 - 4"], false],
      [["-9 + 4", "= -5"], false],
    ]) {
      const results = await judgeLines(sheet, typed, noService);
      expect(sheetSolved(sheet, typed, results, card.resposta), typed.join(" | ")).toBe(solved);
    }
  });

  it("gives as next step the solution line after the last right one", async () => {
    expect(nextStep(sheet, [])).toBe("= -9 - 4");
    expect(nextStep(sheet, await judgeLines(sheet, ["-9 - 4"], noService))).toBe("= -13");
  });
});

describe("judging an equation through mark_lines", () => {
  const sheet = sheetOf(cardOf("algebra/na-pratica/08-desfazer-uma-subtracao"));
  // A stand-in that marks a line right when x = 14 solves it.
  const solves = (text) => {
    const [left, right] = text.split("=");
    const at = (side) => Function("x", `return ${side.replace(/(\d)x/g, "$1*x")}`)(14);
    return at(left) === at(right);
  };
  const sent = [];
  const markLines = async (lines) => {
    sent.push(lines);
    return {
      lines: lines.map((line, at) =>
        at === 0
          ? { verdict: "given" }
          : solves(line.text)
            ? { verdict: "ok" }
            : { verdict: "wrong", slip: "moved-without-sign", witness: { symbol: "x", value: "4", above: { residual: { numerator: "1" } }, here: { residual: { numerator: "0" } } } },
      ),
    };
  };

  it("tries the value the engine writes only as its notation", async () => {
    const noted = async (lines) => ({
      lines: lines.map((line, at) =>
        at === 0 ? { verdict: "given" } : { verdict: "wrong", slip: "moved-without-sign", witness: { symbol: "x", value: null, notation: "3", above: { residual: { numerator: "0" } }, here: { residual: { numerator: "1" } } } },
      ),
    });
    const results = await judgeLines(sheet, ["x = 9 - 5"], { markLines: noted });
    expect(results[0]).toMatchObject({ witness: { symbol: "x", value: "3" } });
  });

  it("sends the accepted lines with the new one and reads the last mark", async () => {
    sent.length = 0;
    const results = await judgeLines(sheet, ["x = 9 - 5", "x = 9 + 5", "= 14"], { markLines });
    expect(results.map((result) => result.state)).toEqual(["errada", "certa", "certa"]);
    expect(results[0]).toMatchObject({ slip: "moved-without-sign", witness: { symbol: "x", value: "4", solves: 2, fails: 1 } });
    // The wrong line is left out of what the later lines are marked against,
    // and "= 14" continues the left side of the last accepted line.
    expect(sent[2].map((line) => line.text)).toEqual(["x - 5 = 9", "x = 9 + 5", "x = 14"]);
    expect(sent[2].map((line) => line.joined)).toEqual([false, true, true]);
    expect(sheetSolved(sheet, ["x = 9 - 5", "x = 9 + 5", "= 14"], results, "14")).toBe(true);
  });

  it("leaves a line without a sign unread, and every line unread when mark_lines fails", async () => {
    expect((await judgeLines(sheet, ["14"], { markLines })).map((r) => r.state)).toEqual(["nao-lida"]);
    expect((await judgeLines(sheet, ["x = 14", "x ="], noService)).map((r) => r.state)).toEqual(["nao-lida", "nao-lida"]);
  });
});
