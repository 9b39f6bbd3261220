// The library ("biblioteca"), with the book read last and one shelf per
// course, and a book's front page ("livro") with its chapters.
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { COMPARISON_SCREEN, FIGURES_SCREEN } from "../common/route.js";
import { words } from "../strings.js";
import { bookIn, isEnglish, loadChapter, useCatalogueState } from "./catalogue.js";
import { indexChapter } from "./chapter.js";
import { COMPARED_BOOKS } from "./comparison.js";
import { Cover, Marked, NoBook, Opening } from "./Pieces.jsx";
import { BOOK_IDEAS, presentation, shelves } from "./shelf.js";
import { books, lastRead, useBook } from "../common/state.js";
import { startReadingAloud } from "../common/voice.js";

const lw = () => words.libraryWords;
const courseName = (course) => words.themeWords.domains[course] ?? course;

// The article of the place read last, once its chapter is loaded.
function usePlace(module, id, lugar) {
  const [article, setArticle] = useState(null);
  useEffect(() => {
    let live = true;
    setArticle(null);
    if (!lugar) return undefined;
    loadChapter(id, lugar.capitulo).then(
      (chapter) => live && chapter && setArticle(indexChapter(chapter).article.get(lugar.bloco) ?? null),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [id, lugar?.capitulo, lugar?.bloco]);
  const book = bookIn(module, id);
  if (!book || !lugar) return null;
  const at = book.capitulos.findIndex((entry) => entry.ficheiro === lugar.capitulo);
  if (at < 0) return null;
  const entry = book.capitulos[at];
  const [first, last] = entry.artigos ?? [null, null];
  const share = article && first && last ? Math.min(1, Math.max(0, (Number.parseInt(article, 10) - Number.parseInt(first, 10) + 1) / (Number.parseInt(last, 10) - Number.parseInt(first, 10) + 1))) : 0;
  const percent = Math.round(((at + share) / book.capitulos.length) * 100);
  return { entry, article, last, percent, text: lw().place(entry.numero ?? "", entry.titulo, article, last) };
}

function Reading({ module, nav, english }) {
  const read = lastRead(books.all());
  const place = usePlace(module, read?.id, read?.lugar);
  const book = read ? bookIn(module, read.id) : null;
  if (!book || !place) return null;
  return (
    <section className="cx-card lv-reading" aria-label={lw().reading}>
      <span className="cx-eyebrow">{lw().reading}</span>
      <div className="lv-reading-row">
        <Cover id={book.id} book={book} english={english} small />
        <div className="lv-reading-text">
          <h2>{book.titulo}</h2>
          <p>{place.text}</p>
          <div className="lv-progress" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={place.percent} aria-label={lw().progress(place.percent)}>
            <span style={{ width: `${place.percent}%` }} />
          </div>
          <Button onClick={() => nav.go({ screen: "leitor", livro: book.id, capitulo: read.lugar.capitulo, bloco: read.lugar.bloco })}>{lw().continueReading}</Button>
        </div>
      </div>
    </section>
  );
}

export function LibraryScreen({ nav }) {
  const { module, failed, retry } = useCatalogueState();
  const english = isEnglish();
  if (!module) return <Opening failed={failed} onRetry={retry} />;
  return (
    <main className="cx-screen lv-library">
      <span className="cx-eyebrow">{lw().heading}</span>
      <h1>{lw().title}</h1>
      <p className="lv-lead">{lw().lead}</p>
      <Reading module={module} nav={nav} english={english} />
      {shelves(module.livros).map((shelf) => (
        <section key={shelf.course} className="lv-shelf" aria-label={courseName(shelf.course)}>
          <h2>{courseName(shelf.course)}</h2>
          <ul>
            {shelf.books.map((book) => (
              <li key={book.id}>
                <button type="button" className="lv-book" onClick={() => nav.go({ screen: "livro", livro: book.id })}>
                  <Cover id={book.id} book={book} english={english} />
                  <span className="lv-book-title">{book.titulo}</span>
                  <span className="cx-quiet">{presentation(book.id, english).caption}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </main>
  );
}

const AROUND = 5;

export function BookScreen({ route, nav, wide }) {
  const { module, failed, retry } = useCatalogueState();
  const state = useBook(route.livro);
  const [all, setAll] = useState(false);
  const english = isEnglish();
  const place = usePlace(module, route.livro, state.lugar);
  if (!module) return <Opening failed={failed} onRetry={retry} />;
  const book = bookIn(module, route.livro);
  if (!book) return <NoBook nav={nav} />;
  const row = presentation(book.id, english);
  const chapters = book.capitulos;
  const current = Math.max(0, state.lugar ? chapters.findIndex((entry) => entry.ficheiro === state.lugar.capitulo) : 0);
  const from = wide || all ? 0 : Math.max(0, Math.min(current - 2, chapters.length - AROUND));
  const shown = wide || all ? chapters : chapters.slice(from, from + AROUND);
  const voiced = chapters.filter((entry) => entry.voz);
  const listen = () => {
    const onPlace = state.lugar && chapters.find((entry) => entry.ficheiro === state.lugar.capitulo && entry.voz);
    const entry = onPlace ?? voiced[0];
    startReadingAloud(book.id, entry.ficheiro, onPlace ? state.lugar.bloco : null);
    nav.go({ screen: "leitor", livro: book.id, capitulo: entry.ficheiro, ...(onPlace ? { bloco: state.lugar.bloco } : {}), ouvir: true });
  };
  return (
    <main className="cx-screen lv-front">
      <button type="button" className="cx-back" onClick={() => nav.back()}>
        ‹ {lw().heading}
      </button>
      <div className="lv-front-head">
        <Cover id={book.id} book={book} english={english} />
        <div className="lv-front-text">
          <span className="cx-eyebrow">{courseName(row?.course)}</span>
          <h1>{book.titulo}</h1>
          <p className="lv-authors">{lw().authors(book.autores)}</p>
          {row ? (
            <p className="cx-quiet">
              <Marked text={row.edition} />
            </p>
          ) : null}
          {book.traducao ? <p className="cx-quiet">{book.traducao}</p> : null}
          <div className="lv-actions">
            {state.lugar && chapters.some((entry) => entry.ficheiro === state.lugar.capitulo) ? (
              <Button onClick={() => nav.go({ screen: "leitor", livro: book.id, capitulo: state.lugar.capitulo, bloco: state.lugar.bloco })}>{lw().continueReading}</Button>
            ) : (
              <Button onClick={() => nav.go({ screen: "leitor", livro: book.id, capitulo: chapters[0].ficheiro })}>{lw().startReading}</Button>
            )}
            {voiced.length > 0 ? (
              <Button variant="secondary" onClick={listen}>
                {lw().listenBook}
              </Button>
            ) : null}
            <Button variant="secondary" onClick={() => nav.go({ screen: FIGURES_SCREEN, livro: book.id })}>
              {words.figureWords.page}
            </Button>
          </div>
        </div>
      </div>
      {book.licenca ? (
        <section className="cx-card" aria-label={lw().licenceCard}>
          <h2>{lw().licenceCard}</h2>
          {book.credito ? <p>{book.credito}</p> : null}
          <p className="cx-quiet">{book.licenca}</p>
        </section>
      ) : null}
      <section className="lv-chapters" aria-label={lw().chapters}>
        <h2>{lw().chapters}</h2>
        <ol>
          {shown.map((entry) => {
            const reading = state.lugar?.capitulo === entry.ficheiro;
            return (
              <li key={entry.ficheiro}>
                <button type="button" className={reading ? "lv-chapter lv-chapter-now" : "lv-chapter"} onClick={() => nav.go({ screen: "leitor", livro: book.id, capitulo: entry.ficheiro })}>
                  <span className="lv-chapter-number">{entry.numero ?? ""}</span>
                  <span className="lv-chapter-title">{entry.titulo}</span>
                  {entry.voz ? <span className="lv-tag">{lw().withVoice}</span> : null}
                  {reading && place?.article ? <span className="lv-tag lv-tag-now">{lw().readingAt(place.article, place.last)}</span> : null}
                </button>
              </li>
            );
          })}
        </ol>
        {!wide && chapters.length > AROUND ? (
          <button type="button" className="cx-chip" onClick={() => setAll(!all)}>
            {all ? lw().fewerChapters : lw().allChapters}
          </button>
        ) : null}
      </section>
      {BOOK_IDEAS[book.id] ? (
        <section className="cx-card">
          <h2>{lw().ideasCard}</h2>
          <p>{lw().ideasNote}</p>
          <Button variant="secondary" onClick={() => nav.go({ screen: "mapa", ideia: BOOK_IDEAS[book.id] })}>
            {lw().ideasCard}
          </Button>
        </section>
      ) : null}
      {COMPARED_BOOKS.includes(book.id) ? (
        <section className="cx-card">
          <h2>{lw().comparisonCard}</h2>
          <p>{lw().comparisonNote}</p>
          <Button variant="secondary" onClick={() => nav.go({ screen: COMPARISON_SCREEN, livro: book.id })}>
            {lw().comparisonCard}
          </Button>
        </section>
      ) : null}
    </main>
  );
}
