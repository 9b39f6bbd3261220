// @vitest-environment happy-dom
// A step's picture on screen: the light screenshot in light mode, the dark
// twin in dark mode, the plain picture in dark mode when it has no twin, and
// a change of the document's mode followed at once.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";

import { Steps } from "../src/corrector/help/Pieces.jsx";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const STEPS = [
  { n: 1, text: "Escreve.", picture: { id: "faixa", caption: "A faixa", light: "/a/faixa.webp", dark: "/a/faixa-dark.webp" } },
  { n: 2, text: "Apaga.", picture: { id: "tira", caption: "O botão", light: "/a/tira.webp", dark: null } },
];

let root;
afterEach(() => {
  act(() => root?.unmount());
  document.body.innerHTML = "";
  document.documentElement.removeAttribute("data-color-mode");
});

async function show(mode) {
  document.documentElement.setAttribute("data-color-mode", mode);
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root.render(<Steps steps={STEPS} />));
  return () => [...container.querySelectorAll(".cx-help-picture img")].map((img) => img.getAttribute("src"));
}

describe("a step's picture", () => {
  it("is the light picture in light mode", async () => {
    const shown = await show("light");
    expect(shown()).toEqual(["/a/faixa.webp", "/a/tira.webp"]);
  });

  it("is the dark twin in dark mode, or the plain picture without one, and follows the mode", async () => {
    const shown = await show("dark");
    expect(shown()).toEqual(["/a/faixa-dark.webp", "/a/tira.webp"]);
    await act(async () => {
      document.documentElement.setAttribute("data-color-mode", "light");
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(shown()).toEqual(["/a/faixa.webp", "/a/tira.webp"]);
  });

  it("is left out where the steps are shown without pictures", async () => {
    document.documentElement.setAttribute("data-color-mode", "light");
    const container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    await act(async () => root.render(<Steps steps={STEPS} pictures={false} />));
    expect(container.querySelectorAll("img")).toHaveLength(0);
    expect(container.querySelectorAll("li")).toHaveLength(2);
  });
});
