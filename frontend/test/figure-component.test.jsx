// @vitest-environment happy-dom
// A live figure on a page: its control moved, its readout and sentence
// followed; a choice that changes two panels at once; a tour step that sets
// a value; a figure with an authoring error shown as its caption.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";

import { Figure } from "../src/corrector/figures/Figure.jsx";
import { FIGURES } from "../src/corrector/figures/samples.js";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let root = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

function render(element) {
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  act(() => root.render(element));
  return host;
}

const slide = (input, value) =>
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setter.call(input, String(value));
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });

const readout = (host, label) => host.querySelector(`[data-readout="${label}"] dd`).textContent;

describe("a live figure", () => {
  it("follows its slider in the readouts and the sentence", () => {
    const states = [];
    const host = render(<Figure figura={FIGURES.balanca} onState={(texts) => states.push(texts)} />);
    expect(readout(host, "à esquerda")).toBe("5");
    expect(host.querySelector(".cx-figure-sentence").textContent).toBe("Pesa mais a direita.");
    slide(host.querySelector('input[data-name="x"]'), 3);
    expect(readout(host, "à esquerda")).toBe("11");
    expect(host.querySelector(".cx-figure-sentence").textContent).toBe("Equilíbrio: cada caixa pesa 3.");
    expect(host.querySelector("output").textContent).toBe("3");
    expect(states.at(-1)[0]).toContain("cada caixa: 3");
  });

  it("shares a choice between its panels", () => {
    const host = render(<Figure figura={FIGURES.turma} />);
    expect(host.querySelectorAll('[role="radio"]')).toHaveLength(2);
    expect(readout(host, "alunos")).toBe("22");
    act(() => host.querySelectorAll('[role="radio"]')[1].click());
    expect(readout(host, "alunos")).toBe("25");
    expect(host.querySelector(".cx-figure-title").textContent).toBe("Turma B");
    expect(host.querySelector('td[data-lit="true"]').textContent).toBe("11");
  });

  it("sets the values of a tour's step and waits for the learner", () => {
    const host = render(<Figure figura={FIGURES.parabola} />);
    const next = [...host.querySelectorAll(".cx-figure-tour button")][1];
    act(() => next.click());
    expect(host.querySelector(".cx-figure-step").textContent).toContain("Step 2 of 4");
    slide(host.querySelector('input[data-name="a"]'), 3);
    expect(host.querySelector(".cx-figure-done").textContent.trim()).toBe("Mais estreita!");
  });

  it("draws a lesson's data figure, where nothing moves, only when asked to", () => {
    const data = { name: "dados", paineis: [{ kind: "barras", campos: { barras: "a 2; b 5" } }] };
    expect(render(<Figure figura={data} texto="Duas barras." />).querySelector("figcaption").textContent).toBe("Duas barras.");
    act(() => root.unmount());
    expect(render(<Figure figura={data} drawn />).querySelectorAll('[data-kind="barras"] rect')).toHaveLength(2);
  });

  it("keeps its values when the page draws the same description anew", () => {
    const before = window.matchMedia;
    window.matchMedia = (query) => ({ matches: query.includes("reduce"), media: query, addEventListener() {}, removeEventListener() {} });
    try {
      const figura = () => ({ name: "outra", paineis: [{ kind: "barras", campos: { barras: "a {k}; b 2", varia: "k de 0 a 4, passo 1", mostra: "k = k, casas 0", passos: "«Começa em 1.» põe k em 1; «Depois.»" } }] });
      const host = render(<Figure figura={figura()} />);
      expect(readout(host, "k")).toBe("1");
      slide(host.querySelector('input[data-name="k"]'), 3);
      act(() => root.render(<Figure figura={figura()} />));
      expect(readout(host, "k")).toBe("3");
    } finally {
      window.matchMedia = before;
    }
  });

  it("falls back to the caption when the description cannot be read", () => {
    const broken = { paineis: [{ kind: "grafico", campos: { varia: "a de 0 a 100, começa em 200" } }] };
    const host = render(<Figure figura={broken} texto="Uma reta. Pode variar: o declive." />);
    expect(host.querySelector("figcaption").textContent).toBe("Uma reta.");
    expect(host.querySelector("input")).toBeNull();
  });

  it("draws sets with their shaded region and a relation whose arrow follows a choice", () => {
    const host = render(<Figure figura={FIGURES.conjuntos} />);
    const venn = host.querySelector('[data-kind="venn"] svg');
    expect(venn.querySelectorAll("circle")).not.toHaveLength(0);
    // The shaded intersection is clipped to both circles.
    const region = venn.querySelector('g[data-region="FN"]');
    expect(region.querySelectorAll("clipPath")).toHaveLength(2);
    expect(venn.querySelector('text[data-region="FN"]').textContent).toBe("3");
    slide(host.querySelector('input[data-name="ambos"]'), 5);
    expect(venn.querySelector('text[data-region="FN"]').textContent).toBe("5");
    expect(readout(host, "só futebol")).toBe("7");
    // At no common pupils the sets only touch: nothing is shaded.
    slide(host.querySelector('input[data-name="ambos"]'), 0);
    expect(venn.querySelector('g[data-region="FN"]')).toBeNull();

    const relation = host.querySelector('[data-kind="relacao"] svg');
    expect(relation.querySelectorAll("line")).toHaveLength(3);
    const rui = () => relation.querySelector('line[data-name="Rui→natação"], line[data-name="Rui→ténis"]').dataset.name;
    expect(rui()).toBe("Rui→natação");
    act(() => host.querySelector('[role="radio"][aria-checked="false"]').click());
    expect(rui()).toBe("Rui→ténis");
  });

  it("lights a tree's path by a choice and stacks a dot plot's dots", () => {
    const host = render(<Figure figura={FIGURES.moedas} />);
    const lit = () => [...host.querySelectorAll('[data-kind="arvore"] line[data-lit="true"]')].map((line) => line.dataset.name).sort();
    expect(lit()).toEqual(["C", "C-C"]);
    act(() => host.querySelector('[role="radio"][aria-checked="false"]').click());
    expect(lit()).toEqual(["C", "C-E", "E", "E-C"]);
    expect(readout(host, "probabilidade")).toBe("0,50");
    const dots = () => host.querySelectorAll('[data-kind="diagrama-de-pontos"] circle').length;
    expect(dots()).toBe(20);
    slide(host.querySelector('input[data-name="k"]'), 3);
    expect(dots()).toBe(20);
    expect(readout(host, "média")).toBe("1,15");
  });

  it("lets the learner link a relation, edit the dots and choose a row, and tells the asking state", () => {
    const states = [];
    const host = render(<Figure figura={FIGURES.ligacoes} onState={(texts) => states.push(texts)} />);
    const [link] = host.querySelectorAll('[data-kind="relacao"]');
    const tap = (label) => act(() => [...link.querySelectorAll('[role="button"]')].find((target) => target.getAttribute("aria-label") === label).dispatchEvent(new MouseEvent("click", { bubbles: true })));
    const line = () => link.querySelector(".cx-figure-pick-line").textContent;
    expect(line()).toBe("“4” has no image yet.");
    tap("4");
    expect(line()).toBe("“4”: now tap its image.");
    tap("1");
    for (const [object, image] of [["5", "2"], ["6", "0"], ["7", "1"]]) {
      tap(object);
      tap(image);
    }
    expect(line()).toBe("Every object has exactly one image: it is a function.");
    expect([...link.querySelectorAll("line")].map((arrow) => arrow.dataset.name)).toEqual(["4→1", "5→2", "6→0", "7→1"]);
    expect(states.at(-1)[0]).toContain("setas: 4 → 1; 5 → 2; 6 → 0; 7 → 1");
    act(() => link.querySelector(".cx-figure-draw").click());
    expect(line()).toBe("“4” has no image yet.");
    act(() => root.unmount());

    const data = render(<Figure figura={FIGURES.dados} />);
    const plot = data.querySelector('[data-kind="diagrama-de-pontos"]');
    const stats = () => plot.querySelector(".cx-figure-pick-line").textContent;
    expect(stats()).toBe("10 dots · mean 1,3 · median 1");
    act(() => plot.querySelector('[aria-label="Add a dot at 5"]').dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(stats()).toBe("11 dots · mean 1,64 · median 1");
    act(() => plot.querySelector('[aria-label="Take a dot off 0"]').dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(stats()).toBe("10 dots · mean 1,8 · median 1,5");
    const table = data.querySelector('[data-kind="tabela"]');
    act(() => table.querySelectorAll("tr")[2].querySelector("td").click());
    expect([...table.querySelectorAll('td[data-lit="true"]')].map((cell) => cell.textContent)).toEqual(["1", "4"]);
    expect(table.querySelector(".cx-figure-pick-line").textContent).toBe("Row 3: 1 | 4");
  });

  it("enters a tour's first step when shown and lights what each step shows", () => {
    const before = window.matchMedia;
    window.matchMedia = (query) => ({ matches: query.includes("reduce"), media: query, addEventListener() {}, removeEventListener() {} });
    try {
      const figura = {
        name: "visita",
        paineis: [
          {
            kind: "grafico",
            campos: {
              janela: "x de -4 a 4, y de -2 a 8",
              funcoes: "a·x^2",
              pontos: "P(1, a)",
              varia: "a de 0 a 3, passo 0.5, começa em 1",
              mostra: "em P = f1(1)",
              passos: "«Abre a parábola.» põe a em 2, mostra f1; «Vê o ponto.» mostra P, mostra em P",
            },
          },
        ],
      };
      const host = render(<Figure figura={figura} />);
      expect(host.querySelector('input[data-name="a"]').value).toBe("2");
      expect(readout(host, "em P")).toBe("2,00");
      expect(host.querySelector('path[data-name="f1"]').dataset.lit).toBe("true");
      act(() => [...host.querySelectorAll(".cx-figure-tour button")][1].click());
      expect(host.querySelector('path[data-name="f1"]').dataset.lit).toBeUndefined();
      expect(host.querySelector('g[data-point="P"]').dataset.lit).toBe("true");
      expect(host.querySelector('[data-readout="em P"]').dataset.lit).toBe("true");
    } finally {
      window.matchMedia = before;
    }
  });

  it("moves a handle by the keyboard, and draws a choice by lot", () => {
    const host = render(<Figure figura={FIGURES.declive} />);
    const handle = host.querySelector('[data-handle="p"]');
    expect(handle.getAttribute("tabindex")).toBe("0");
    expect(handle.getAttribute("role")).toBe("slider");
    const press = (target, key) => act(() => target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true })));
    press(handle, "ArrowRight");
    expect(host.querySelector('input[data-name="p"]').value).toBe("1.5");
    press(host.querySelector('[data-handle="u"]'), "ArrowUp");
    expect(host.querySelector('input[data-name="v"]').value).toBe("1.5");
    act(() => root.unmount());

    const lot = render(<Figure figura={{ name: "sorte", paineis: [{ kind: "barras", campos: { barras: "a {t}; b 2", varia: "t entre «um», «dois», «três», sorteia «Tirar à sorte»" } }] }} />);
    const button = [...lot.querySelectorAll("button")].find((entry) => entry.textContent === "Tirar à sorte");
    expect(button).toBeDefined();
    act(() => button.click());
    expect(lot.querySelectorAll('[role="radio"][aria-checked="true"]')).toHaveLength(1);
  });

  it("offers to read “How to read” aloud only when the figure has its clips", () => {
    const host = render(<Figure figura={FIGURES.balanca} />);
    expect(host.querySelector(".cx-figure-como summary").textContent).toBe("How to read");
    expect([...host.querySelectorAll("button")].some((button) => button.textContent.startsWith("Listen"))).toBe(false);
    act(() => root.unmount());
    const voiced = { ...FIGURES.balanca, voices: { eve: { ficheiro: "eve/figuras/balanca.mp3", ms: 4000, hash: "0123456789abcdef", marcas: [[0, 0]] } } };
    const again = render(<Figure figura={voiced} />);
    expect([...again.querySelectorAll("button")].filter((button) => button.textContent === "Listen to “How to read”")).toHaveLength(1);
  });
});
