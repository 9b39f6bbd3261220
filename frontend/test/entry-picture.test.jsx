// @vitest-environment happy-dom
// An entry's picture as the dock draws it: a picture from outside Lumaro
// carries its credit line in the learner's language, its source a link that
// asks the shell to open it in the browser; Lumaro's own picture carries none.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

// The shell: every command it is asked for is written down.
const shell = vi.hoisted(() => ({ asked: [] }));
vi.mock("../src/corrector/common/shared.js", () => ({
  invoke: async (name, args) => {
    shell.asked.push([name, args]);
    return { ok: true, value: null };
  },
}));

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const roots = [];
afterEach(() => {
  for (const root of roots.splice(0)) act(() => root.unmount());
  document.body.replaceChildren();
  localStorage.clear();
  shell.asked.length = 0;
  vi.resetModules();
});

async function draw(locale, image) {
  vi.resetModules();
  localStorage.setItem("lumaro-locale", locale);
  const { EntryPicture } = await import("../src/corrector/lessons/EntryDock.jsx");
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  roots.push(root);
  await act(async () => root.render(<EntryPicture image={image} />));
  return host;
}

const OUTSIDE = {
  natureza: "fotografia",
  legenda: [{ t: "Uma balança de dois pratos." }],
  url: "balanca.png",
  autor: "Maria Souto",
  licenca: "CC BY-SA 4.0",
  fonte: "https://commons.wikimedia.org/wiki/File:Balanca.png",
  fonteNome: "Wikimedia Commons",
};

describe("an entry's picture", () => {
  it.each([
    ["pt-BR", "Imagem: Maria Souto, CC BY-SA 4.0. Fonte: Wikimedia Commons"],
    ["en-US", "Picture: Maria Souto, CC BY-SA 4.0. Source: Wikimedia Commons"],
  ])("from outside carries its credit, its source opened by the shell, in %s", async (locale, credit) => {
    const host = await draw(locale, OUTSIDE);
    const figure = host.querySelector("figure.cx-entry-image");
    expect(figure.querySelector("img").getAttribute("alt")).toBe("Uma balança de dois pratos.");
    expect(figure.querySelector("figcaption").textContent).toContain("Uma balança de dois pratos.");
    expect(figure.querySelector(".cx-entry-credit").textContent).toBe(credit);
    const links = figure.querySelectorAll(".cx-entry-credit a");
    expect(links).toHaveLength(1);
    expect(links[0].textContent).toBe("Wikimedia Commons");
    expect(links[0].getAttribute("href")).toBe(OUTSIDE.fonte);
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    await act(async () => links[0].dispatchEvent(click));
    // The page itself goes nowhere: the shell opens the source.
    expect(click.defaultPrevented).toBe(true);
    expect(shell.asked).toEqual([["open_external_link", { url: OUTSIDE.fonte }]]);
  });

  it("of Lumaro's own carries no credit line", async () => {
    const { autor, licenca, fonte, fonteNome, ...own } = OUTSIDE;
    const host = await draw("pt-BR", { ...own, natureza: "desenho" });
    const figure = host.querySelector("figure.cx-entry-image");
    expect(figure.querySelector("img")).not.toBeNull();
    expect(figure.querySelector("figcaption").textContent).toBe("Uma balança de dois pratos.");
    expect(figure.querySelector(".cx-entry-credit")).toBeNull();
    expect(figure.querySelector("a")).toBeNull();
    expect([autor, licenca, fonte, fonteNome].some((text) => host.textContent.includes(text))).toBe(false);
  });
});
