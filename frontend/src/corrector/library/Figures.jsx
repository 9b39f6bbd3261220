// "figuras": the live figures of the library's books on one screen (of one
// book when the route names it), each drawn live as the reader draws it, with
// the way back to its place in the chapter.
import { useEffect, useState } from "react";

import { Figure } from "../figures/Figure.jsx";
import { words } from "../strings.js";
import { loadChapter, useCatalogueState } from "./catalogue.js";
import { NoBook, Opening } from "./Pieces.jsx";
import { plainText } from "./text.js";

import "./library.css";

// Every figure block with a live figure, book by book, in chapter order.
async function figuresOf(books) {
  const found = [];
  for (const book of books) {
    for (const entry of book.capitulos) {
      const chapter = await loadChapter(book.id, entry.ficheiro);
      for (const block of chapter?.blocos ?? []) {
        if (block.tipo === "figure" && block.figura) found.push({ book, entry, block });
      }
    }
  }
  return found;
}

export function FiguresScreen({ route, nav }) {
  const w = words.figureWords;
  const { module, failed, retry } = useCatalogueState();
  const [found, setFound] = useState(null);
  const [broken, setBroken] = useState(false);
  const books = module ? module.livros.filter((book) => !route.livro || book.id === route.livro) : null;
  const key = books ? books.map((book) => book.id).join(",") : "";

  useEffect(() => {
    if (!books) return undefined;
    let live = true;
    setBroken(false);
    figuresOf(books).then(
      (list) => live && setFound(list),
      () => live && setBroken(true),
    );
    return () => {
      live = false;
    };
    // The books are named by `key`.
  }, [key, module]);

  if (failed || broken) return <Opening failed onRetry={retry} />;
  if (!books || !found) return <Opening />;
  if (books.length === 0) return <NoBook nav={nav} />;
  return (
    <main className="cx-screen lv-figures">
      <h1>{w.page}</h1>
      <p className="cx-quiet">{w.pageNote}</p>
      {books.map((book) => (
        <section key={book.id} className="lv-figures-book" aria-label={book.titulo}>
          <h2>{book.titulo}</h2>
          {found
            .filter((item) => item.book.id === book.id)
            .map(({ entry, block }) => (
              <article key={`${entry.ficheiro}/${block.id}`} className="lv-figures-item" data-block-figure={block.id}>
                <p className="cx-eyebrow">{w.inChapter(entry.numero, entry.titulo)}</p>
                <Figure figura={block.figura} texto={plainText(block.texto)} />
                <button type="button" className="cx-chip" onClick={() => nav.go({ screen: "leitor", livro: book.id, capitulo: entry.ficheiro, bloco: block.id })}>
                  {w.openInBook}
                </button>
              </article>
            ))}
        </section>
      ))}
    </main>
  );
}

export default FiguresScreen;
