// @vitest-environment happy-dom
// The library's screens drawn in the page: the shelves in course order, a
// book's front page with its licence and chapters (and plain words for a book
// the library does not have), and the diary, empty and then with what was
// asked, grouped by day and switched as the authors wrote it.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const roots = [];
afterEach(() => {
  for (const root of roots.splice(0)) act(() => root.unmount());
  document.body.replaceChildren();
  localStorage.clear();
  vi.resetModules();
});

async function mount(element) {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  roots.push(root);
  await act(async () => root.render(element));
  for (let i = 0; i < 5; i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  return host;
}

async function screens(locale, books) {
  vi.resetModules();
  localStorage.setItem("lumaro-locale", locale);
  if (books) localStorage.setItem("lumaro-livros", JSON.stringify(books));
  return import("../src/corrector/library/Screens.jsx");
}

const nav = () => ({ go: vi.fn(), back: vi.fn(), home: vi.fn() });

describe("the library's screens", () => {
  it("shelves the books by course, in Portuguese and in English", async () => {
    let { LibraryScreens } = await screens("pt-BR");
    let host = await mount(<LibraryScreens route={{ screen: "biblioteca" }} nav={nav()} wide={false} />);
    await vi.waitFor(() => expect(host.querySelector(".lv-shelf")).not.toBe(null), { timeout: 5000 });
    expect([...host.querySelectorAll(".lv-shelf h2")].map((h) => h.textContent)).toEqual(["Pré-álgebra", "Álgebra", "Geometria"]);
    expect(host.textContent).toContain("Os livros, em português");
    for (const root of roots.splice(0)) act(() => root.unmount());
    ({ LibraryScreens } = await screens("en-US"));
    host = await mount(<LibraryScreens route={{ screen: "biblioteca" }} nav={nav()} wide={false} />);
    await vi.waitFor(() => expect(host.textContent).toContain("The books, in English"), { timeout: 5000 });
    expect(host.textContent).toContain("Equations, Step by Step");
  });

  it("shows a book's front page, and plain words for a book that is not there", async () => {
    const { LibraryScreens } = await screens("pt-BR");
    const moves = nav();
    let host = await mount(<LibraryScreens route={{ screen: "livro", livro: "b24" }} nav={moves} wide={false} />);
    await vi.waitFor(() => expect(host.textContent).toContain("A licença deste livro"), { timeout: 5000 });
    expect(host.textContent).toContain("A licença deste livro");
    expect(host.textContent).toContain("Ana Ribeiro e Tomás Vieira");
    expect([...host.querySelectorAll(".lv-chapter-title")].map((t) => t.textContent)).toEqual(["A balança", "Quadrados", "Duas incógnitas"]);
    expect(host.textContent).toContain("Com voz");
    [...host.querySelectorAll("button")].find((b) => b.textContent === "Começar a ler").click();
    expect(moves.go).toHaveBeenCalledWith({ screen: "leitor", livro: "b24", capitulo: "01" });
    // The comparison's card is only on the books that carry the proposition.
    expect(host.textContent).not.toContain("Proposição 32, em três livros");
    host = await mount(<LibraryScreens route={{ screen: "livro", livro: "b44" }} nav={moves} wide={false} />);
    await vi.waitFor(() => expect(host.textContent).toContain("Proposição 32, em três livros"), { timeout: 5000 });
    [...host.querySelectorAll("button")].find((b) => b.textContent === "Proposição 32, em três livros").click();
    expect(moves.go).toHaveBeenLastCalledWith({ screen: "comparacao", livro: "b44" });
    host = await mount(<LibraryScreens route={{ screen: "livro", livro: "b99" }} nav={nav()} wide={false} />);
    await vi.waitFor(() => expect(host.textContent).toContain("Este livro não está na biblioteca."), { timeout: 5000 });
  });

  it("keeps a diary of what was asked, by day, and shows the book as the authors wrote it", async () => {
    let { LibraryScreens } = await screens("pt-BR");
    let host = await mount(<LibraryScreens route={{ screen: "diario", livro: "b23" }} nav={nav()} wide={false} />);
    await vi.waitFor(() => expect(host.textContent).toContain("Ainda não perguntaste nada neste livro."), { timeout: 5000 });
    for (const root of roots.splice(0)) act(() => root.unmount());
    const day = Date.UTC(2026, 11, 20, 12);
    ({ LibraryScreens } = await screens("pt-BR", {
      b23: {
        pedidos: [{ id: "a", em: day, capitulo: "01", bloco: "i.1.2", ci: 0, bi: 2, modo: "mais-curta", ligado: true, alcance: "adiante" }],
        respostas: [{ id: "b", em: day + 86400000, capitulo: "01", bloco: "i.2.4", tipo: "porque", pergunta: "Porquê esta linha?", resumo: "", dados: {}, aberta: false }],
      },
    }));
    host = await mount(<LibraryScreens route={{ screen: "diario", livro: "b23" }} nav={nav()} wide={false} />);
    await vi.waitFor(() => expect(host.textContent).toContain("Daqui em diante, desde o artigo 1"), { timeout: 5000 });
    const days = [...host.querySelectorAll(".lv-diary-day")];
    expect(days).toHaveLength(2);
    expect(days[0].textContent).toContain("Porquê esta linha?");
    expect(days[1].textContent).toContain("Mais curta");
    expect(host.textContent).toContain("Daqui em diante, desde o artigo 1");
    const authors = [...host.querySelectorAll("button")].find((b) => b.textContent === "Ver o livro como os autores o escreveram");
    await act(async () => authors.click());
    expect(JSON.parse(localStorage.getItem("lumaro-livros")).b23.autor).toBe(true);
    expect(host.querySelector(".lv-diary-request input[role='switch']").disabled).toBe(true);
  });
});

describe("a chapter that cannot be loaded", () => {
  it("says so and is asked for again", async () => {
    vi.resetModules();
    localStorage.setItem("lumaro-locale", "pt-BR");
    const actual = await vi.importActual("../src/content/books/pt.js");
    let tries = 0;
    vi.doMock("../src/content/books/pt.js", () => ({
      ...actual,
      capitulos: { ...actual.capitulos, "b23/01": () => (tries++ === 0 ? Promise.reject(new Error("gone")) : actual.capitulos["b23/01"]()) },
    }));
    const { LibraryScreens } = await import("../src/corrector/library/Screens.jsx");
    const host = await mount(<LibraryScreens route={{ screen: "leitor", livro: "b23", capitulo: "01" }} nav={nav()} wide={false} />);
    await vi.waitFor(() => expect(host.textContent).toContain("Não consegui abrir este capítulo."), { timeout: 5000 });
    const again = [...host.querySelectorAll("button")].find((b) => b.textContent === "Tentar de novo");
    await act(async () => again.click());
    await vi.waitFor(() => expect(host.querySelector(".lv-chapter-head h1")?.textContent).toBe("Equações do 1.º grau"), { timeout: 5000 });
    vi.doUnmock("../src/content/books/pt.js");
  });
});

describe("a margin note in the text", () => {
  // The note opens as a block under its marker: the stop after the noted
  // words stays with them, not alone on the line after the note.
  it.each([
    ["It ends in a balance.", "a balance", ".", ""],
    ["A balance, then more.", "A balance", ",", " then more."],
    ["No stop after a balance here", "a balance", "", " here"],
  ])("in “%s”, opened on “%s”, keeps “%s” before the note and “%s” after it", async (text, palavras, before, after) => {
    const { Marked } = await import("../src/corrector/library/Pieces.jsx");
    const host = await mount(
      <p>
        <Marked text={text} notes={[{ palavras, texto: "A note." }]} />
      </p>,
    );
    const marker = host.querySelector(".lv-note-marker");
    await act(async () => marker.click());
    const note = host.querySelector(".lv-note");
    expect(note).not.toBe(null);
    expect(marker.previousSibling.textContent).toBe(before || palavras);
    expect(note.nextSibling?.textContent ?? "").toBe(after);
  });
});
