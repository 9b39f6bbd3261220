// The book's reading diary ("diario"): how the book is shown (the requests
// that reach beyond their block, the switch that stops reading before each
// example, the authors' own text), then every request and answer by day.
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { words } from "../strings.js";
import { bookIn, loadChapter, useCatalogueState } from "./catalogue.js";
import { indexChapter } from "./chapter.js";
import { NoBook, Opening } from "./Pieces.jsx";
import { books, diaryDays, readStopBefore, useBook, writeStopBefore } from "../common/state.js";

const lw = () => words.libraryWords;
const dayKey = (ms) => new Date(ms).toDateString();

function Switch({ label, on, disabled, onChange }) {
  return (
    <label className="lv-switch">
      <input type="checkbox" role="switch" checked={on} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

// The article of each block of the book's chapters, once they are loaded.
function useArticles(book) {
  const [articles, setArticles] = useState({});
  useEffect(() => {
    let live = true;
    if (!book) return undefined;
    for (const entry of book.capitulos) {
      loadChapter(book.id, entry.ficheiro).then(
        (chapter) => live && chapter && setArticles((before) => ({ ...before, [entry.ficheiro]: indexChapter(chapter).article })),
        () => {},
      );
    }
    return () => {
      live = false;
    };
  }, [book]);
  return (capitulo, bloco) => articles[capitulo]?.get(bloco) ?? null;
}

export function DiaryScreen({ route, nav }) {
  const { module, failed, retry } = useCatalogueState();
  const articleOf = useArticles(bookIn(module, route.livro));
  const state = useBook(route.livro);
  const [stop, setStop] = useState(() => readStopBefore());
  const [reachOf, setReachOf] = useState(null);
  if (!module) return <Opening failed={failed} onRetry={retry} />;
  const book = bookIn(module, route.livro);
  if (!book) return <NoBook nav={nav} />;
  const change = (fn) => books.change(book.id, fn);
  const chapterOf = (file) => book.capitulos.find((entry) => entry.ficheiro === file);
  const where = (item) => {
    const entry = chapterOf(item.capitulo);
    return entry ? `${lw().whereIn(entry.numero ?? "", articleOf(item.capitulo, item.bloco))} · ${entry.titulo}` : "";
  };
  const reaching = state.pedidos.filter((request) => request.alcance !== "aqui");
  const days = diaryDays(state, dayKey);
  const open = (item) => {
    if (item.kind === "pedido") change((before) => ({ pedidos: before.pedidos.map((request) => (request.id === item.entry.id ? { ...request, ligado: true } : request)) }));
    else change((before) => ({ respostas: before.respostas.map((answer) => (answer.id === item.entry.id ? { ...answer, aberta: true } : answer)) }));
    loadChapter(book.id, item.entry.capitulo).catch(() => {});
    nav.go({ screen: "leitor", livro: book.id, capitulo: item.entry.capitulo, bloco: item.entry.bloco });
  };
  return (
    <main className="cx-screen lv-diary">
      <button type="button" className="cx-back" onClick={() => nav.back()}>
        ‹ {book.titulo}
      </button>
      <h1>{lw().diary}</h1>
      <p className="lv-lead">{lw().diaryLead}</p>
      <section className="cx-card" aria-label={lw().shownCard}>
        <h2>{lw().shownCard}</h2>
        {reaching.map((request) => (
          <div key={request.id} className="lv-diary-request">
            <strong>{lw().modes[request.modo] ?? request.modo}</strong>
            <button type="button" className="cx-chip" disabled={state.autor} onClick={() => setReachOf(reachOf === request.id ? null : request.id)}>
              {lw().sinceArticle(lw().reaches[request.alcance], request.alcance === "adiante" ? articleOf(request.capitulo, request.bloco) : null)}
            </button>
            <Switch label={lw().switchedOn} on={request.ligado} disabled={state.autor} onChange={(on) => change((before) => ({ pedidos: before.pedidos.map((r) => (r.id === request.id ? { ...r, ligado: on } : r)) }))} />
            {reachOf === request.id ? (
              <div className="lv-chips">
                {["aqui", "adiante", "todo"].map((reach) => (
                  <button key={reach} type="button" className="cx-chip" aria-pressed={request.alcance === reach} onClick={() => { change((before) => ({ alcance: reach, pedidos: before.pedidos.map((r) => (r.id === request.id ? { ...r, alcance: reach } : r)) })); setReachOf(null); }}>
                    {lw().reaches[reach]}
                  </button>
                ))}
              </div>
            ) : null}
          </div>
        ))}
        <Switch label={lw().stopBefore} on={stop} disabled={false} onChange={(on) => { writeStopBefore(on); setStop(on); }} />
        <Button variant="secondary" onClick={() => change((before) => ({ autor: !before.autor }))}>
          {state.autor ? lw().backToYours : lw().asAuthors}
        </Button>
        <p className="cx-quiet">{lw().notLost}</p>
      </section>
      {days.length === 0 ? <p className="cx-quiet">{lw().diaryEmpty}</p> : null}
      {days.map((day) => (
        <section key={day.day} className="lv-diary-day" aria-label={words.dayOf(Math.floor(day.items[0].at / 1000))}>
          <h2>{words.dayOf(Math.floor(day.items[0].at / 1000))}</h2>
          <ul>
            {day.items.map((item) => (
              <li key={item.entry.id}>
                <button type="button" className="lv-diary-item" onClick={() => open(item)}>
                  <span className="cx-quiet">{new Date(item.at).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" })}</span>
                  <strong>{item.kind === "pedido" ? lw().modes[item.entry.modo] ?? "" : item.entry.pergunta || lw().answerKinds[item.entry.tipo]}</strong>
                  <span className="cx-quiet">{where(item.entry)}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </main>
  );
}
