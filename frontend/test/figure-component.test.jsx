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

  it("falls back to the caption when the description cannot be read", () => {
    const broken = { paineis: [{ kind: "grafico", campos: { varia: "a de 0 a 100, começa em 200" } }] };
    const host = render(<Figure figura={broken} texto="Uma reta. Pode variar: o declive." />);
    expect(host.querySelector("figcaption").textContent).toBe("Uma reta.");
    expect(host.querySelector("input")).toBeNull();
  });
});
