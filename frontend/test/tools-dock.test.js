// The tools dock's logic: its width kept between 360 and 560 pixels, the
// requests from content with their numbers in the learner's notation, each
// tool's answers and the one sentence a bad input gets, and the word table
// twins of the dock.
import { describe, expect, it } from "vitest";

import { notationFor } from "../src/corrector/notation.js";
import { assembleWords } from "../src/corrector/strings.js";
import { clampWidth, firstInputs, inNotation, readWidth, requestInputs, WIDTH_KEY } from "../src/corrector/tools/dock.js";
import { functionOf } from "../src/corrector/tools/shown.js";
import { calculatorAnswer, countAnswer, dataAnswer, exactNear, fitAnswer, graphFindings, lawAnswer, simulationAnswer, tableRows } from "../src/corrector/tools/Tools.jsx";
import toolsEn from "../src/corrector/words/tools-en.js";
import toolsPt from "../src/corrector/words/tools-pt-BR.js";

const storage = (value) => ({ getItem: (key) => (key === WIDTH_KEY ? value : null), setItem() {}, removeItem() {} });
const pt = notationFor("pt");

describe("the dock's width and requests", () => {
  it("keeps the width between 360 and 560, 420 when none or a bad one is stored", () => {
    expect([null, "abc", "300", "360", "451.6", "900"].map((value) => readWidth(storage(value)))).toEqual([420, 420, 360, 360, 452, 560]);
    expect(clampWidth(undefined)).toBe(420);
  });

  it("starts each tool from its first inputs, numbers in the learner's notation", () => {
    const inputs = firstInputs(pt, () => 0.5);
    expect(inputs.tabela).toMatchObject({ fn: "f(x) = 2^x", from: "0", step: "1", lines: "10", places: 4 });
    expect(inputs.distribuicoes).toMatchObject({ law: "binomial", p: "0,5", probability: "0,975", question: "noMaximo" });
    expect(inputs.simular.seed).toBe("550000");
    expect(inputs.contar).toEqual({ kind: "combinacoes", n: "13", k: "5" });
  });

  it("turns a request into a tool's inputs, rewriting its numbers", () => {
    expect(inNotation([1.5, 2, 3.25], pt)).toBe("1,5; 2; 3,25");
    expect(requestInputs({ tipo: "dados", x: [1, 2], y: [3, 4.5] })).toEqual({ tool: "dados", inputs: { mode: "duas", x: "1, 2", y: "3, 4.5" } });
    expect(requestInputs({ tipo: "dados", x: [1, 2], f: [3, 4] }).inputs.mode).toBe("frequencias");
    expect(requestInputs({ tipo: "tabela", funcao: "g(t) = t^2", de: -1.5 }).inputs).toEqual({ fn: "g(t) = t^2", from: "-1.5" });
    expect(requestInputs({ tipo: "simular", experiencia: "dado", parametros: { faces: 8 }, vezes: 50, semente: 4242 }).inputs).toEqual({ experiment: "dado", faces: "8", times: "50", seed: "4242" });
    expect(requestInputs({ tipo: "contar" })).toEqual({ tool: "contar", inputs: {} });
    expect(requestInputs({ tipo: "desconhecido" })).toBeNull();
  });
});

describe("the tools' answers", () => {
  it("gives the calculator's value, decimals and the sentence when there is none", () => {
    expect(calculatorAnswer("1/3", 4).lines).toEqual(["= 1/3, which in decimals is 0.3333…, without end."]);
    expect(calculatorAnswer("1/4", 4).lines).toEqual(["= 1/4, which in decimals is 0.2500."]);
    expect(calculatorAnswer("2/3", 2).lines).toEqual(["= 2/3, which in decimals is 0.67…, without end."]);
    expect(calculatorAnswer("20!", 4).lines).toEqual(["= 2432902008176640000"]);
    expect(calculatorAnswer("√2", 6).lines).toEqual(["≈ 1.414214"]);
    expect(calculatorAnswer("(1 + i)^2", 4).lines).toEqual(["= 2.0000i"]);
    expect(calculatorAnswer("30.5°", 4).lines[0]).toBe("≈ 30.5000°");
    expect(calculatorAnswer("30° 15′ 36″", 4).lines[1]).toMatch(/^30° 15′ 36″ /);
    expect(calculatorAnswer("1/0", 4).missing).toBe("This divides by zero: it has no value.");
    expect(calculatorAnswer("{1, 2}", 4).missing).toBe("This line is a set, not a number.");
    expect(calculatorAnswer("a + b", 4).missing).toBe("There is no value for a and b yet: give one, or see the values in the Table.");
    expect(calculatorAnswer("ln(-2)", 4).missing).toBe("This has no value in the real numbers.");
    expect(calculatorAnswer("2 +", 4).missing).toBe("The line ends before the calculation does.");
  });

  it("refuses a bad table, counting, law, data, fit or simulation input with one sentence", () => {
    const table = firstInputs().tabela;
    expect(tableRows({ ...table, step: "0" }).missing).toBe(toolsEn.toolsWords.badStep);
    expect(tableRows({ ...table, fn: "f(x) = x + y" }).missing).toBe(toolsEn.toolsWords.badFunction);
    expect(tableRows({ ...table, from: "1/2", step: "1/2", lines: "3" }).rows.map((row) => row.text)).toEqual(["1.4142", "2", "2.8284"]);
    expect(countAnswer({ kind: "combinacoes", n: "1001", k: "2" }).missing).toBe(toolsEn.toolsWords.badN);
    expect(countAnswer({ kind: "arranjos", n: "5", k: "7" }).note).toBe("There is no way to take 7 different things from 5: the result is 0.");
    const law = { ...firstInputs().distribuicoes, p: "0.5", from: "3" };
    expect(lawAnswer(law).lines).toEqual(["P = 11/64 ≈ 0.1719"]);
    expect(lawAnswer({ ...law, n: "0" }).missing).toBe(toolsEn.toolsWords.badLaw.n);
    expect(lawAnswer({ ...law, law: "normal", question: "igual" }).missing).toBe(toolsEn.toolsWords.onePoint);
    expect(lawAnswer({ ...law, law: "normal", question: "valor", probability: "0.975" }).lines).toEqual(["The value with 0.9750 to its left is 1.9600."]);
    expect(lawAnswer({ ...law, law: "poisson", lambda: "2", question: "peloMenos", from: "1" }).how).toContain("P = 1 − e^(−λ) × 1");
    expect(dataAnswer({ ...firstInputs().dados, x: "1 2 x" }).missing).toBe("“x” is not a number.");
    expect(dataAnswer({ ...firstInputs().dados, x: Array.from({ length: 100001 }, () => "1").join(" ") }).missing).toBe("Summaries of up to 100,000 values.");
    expect(dataAnswer({ ...firstInputs().dados, mode: "duas", x: "1 2 3", y: "1 2" }).missing).toBe(toolsEn.toolsWords.badLengths);
    expect(fitAnswer({ ...firstInputs().ajustar, model: "potencia", x: "0 1 2", y: "1 2 3" }).missing).toBe(toolsEn.toolsWords.needPositive);
    expect(simulationAnswer({ ...firstInputs().simular, times: "100001" }).missing).toBe(toolsEn.toolsWords.badTimes);
    expect(simulationAnswer({ ...firstInputs().simular, experiment: "amostra", list: "a b", size: "3" }).missing).toBe(toolsEn.toolsWords.badSample);
    expect(graphFindings({ fns: "f(x) = 3x - 1", from: "-2", to: "2" }).found.map((item) => item.how)).toEqual([
      "Between two samples the sign changes: the interval was halved until narrower than 10^-12. Its exact value is 1/3.",
    ]);
    expect(exactNear(functionOf("f(x) = x^2 - 2"), Math.SQRT2)).toBeNull();
    expect(graphFindings({ fns: "f(x) = x", from: "1", to: "1" }).missing).toBe(toolsEn.toolsWords.badRange);
    const same = { ...firstInputs().simular, seed: "777" };
    expect(simulationAnswer(same)).toEqual(simulationAnswer({ ...same }));
  });
});

describe("the dock's words", () => {
  const shape = (value) =>
    typeof value === "function" ? "function" : Array.isArray(value) ? value.map(shape) : value && typeof value === "object" ? Object.fromEntries(Object.entries(value).map(([k, v]) => [k, shape(v)])) : typeof value;
  it("has the same entries in English and Portuguese, and both tables carry them", () => {
    expect(shape(toolsPt)).toEqual(shape(toolsEn));
    expect(assembleWords("pt-BR").toolsWords.title).toBe("Ferramentas");
    expect(assembleWords("en").toolsWords.title).toBe("Tools");
    expect(assembleWords("en-GB").toolsWords.howLaw.t).toContain("regularised");
    expect(assembleWords("en-GB").toolsWords.howLaw.normal).toBe(toolsEn.toolsWords.howLaw.normal);
    expect(toolsPt.toolsWords.list.map(([key]) => key)).toEqual(toolsEn.toolsWords.list.map(([key]) => key));
  });
});
