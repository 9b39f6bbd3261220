// An idea (screen "ideia"): what the move keeps, the idea told, where it
// lives, its connections in course order, those still to come, its
// neighbours and the way to the map.
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { words } from "../strings.js";
import { bookLesson, CONTENT, contentLanguage, loadIdea, passagesOf } from "./content.js";
import { sceneOf } from "../scenes/catalogue.js";
import { COURSE_ORDER } from "./mapping.js";

import "./lessons.css";

const MAX_BOOK_PLACES = 4;
const MAX_LESSONS = 3;

export function useLoadedIdea(lang, id) {
  const [idea, setIdea] = useState(undefined);
  useEffect(() => {
    let live = true;
    setIdea(undefined);
    loadIdea(lang, id).then((loaded) => live && setIdea(loaded));
    return () => {
      live = false;
    };
  }, [lang, id]);
  return idea;
}

// The passages of the lessons that show a connection; links when the screen
// can go there.
export function Passages({ content, mostra, nav = null }) {
  const passages = passagesOf(content, mostra);
  if (passages.length === 0) return null;
  return (
    <ul className="cx-idea-passages">
      {passages.map((passage, at) => (
        <li key={at}>
          {nav ? (
            <button type="button" className="cx-entry-link" onClick={() => nav.go({ screen: "licao", licao: passage.from.key })}>
              {words.ideaWords.passage(passage.from.titulo, passage.to.titulo)}
            </button>
          ) : (
            words.ideaWords.passage(passage.from.titulo, passage.to.titulo)
          )}
        </li>
      ))}
    </ul>
  );
}

export function IdeaScreen({ route, nav }) {
  const lang = contentLanguage();
  const w = words.ideaWords;
  const lw = words.lessonWords;
  const idea = useLoadedIdea(lang, route.ideia);
  if (idea === undefined) return <main className="cx-screen cx-book-lesson" aria-busy="true" />;
  if (idea === null) {
    return (
      <main className="cx-screen cx-book-lesson">
        <p>{w.missing}</p>
        <Button onClick={() => nav.go({ screen: "mapa" })}>{words.mapWords.title}</Button>
      </main>
    );
  }
  const content = CONTENT[contentLanguage()];
  const books = (idea.vive ?? [])
    .filter((place) => place.livro)
    .map((place) => bookLesson(content, place.livro, place.bloco))
    .filter(Boolean)
    .slice(0, MAX_BOOK_PLACES);
  const lessons = (idea.vive ?? []).filter((place) => place.licao).slice(0, MAX_LESSONS);
  const scenes = (idea.vive ?? []).map((place) => (place.cena ? sceneOf(place.cena) : null)).filter(Boolean);
  const rank = (course) => (COURSE_ORDER.includes(course) ? COURSE_ORDER.indexOf(course) : COURSE_ORDER.length);
  const links = [...(idea.ligacoes ?? [])].sort((a, b) => rank(a.outra.curso) - rank(b.outra.curso));
  const neighbours = [...new Map(links.map((link) => [link.outra.id, link.outra])).values()];
  return (
    <main className="cx-screen cx-book-lesson cx-idea">
      <p className="cx-eyebrow">{w.eyebrow}</p>
      <h1>{idea.nome}</h1>
      {idea.mantem ? <p>{w.keeps(idea.mantem)}</p> : null}
      <h2>{w.oneWay}</h2>
      <p>{idea.texto}</p>
      <ol className="cx-idea-timeline">
        <li>
          <strong>{w.here}</strong>
          <p className="cx-quiet">{w.livesIn((idea.vive ?? []).length)}</p>
          <ul>
            {books.map((place) => (
              <li key={place.key}>
                <button type="button" className="cx-entry-link" onClick={() => nav.go({ screen: "licao", licao: place.key })}>
                  {place.titulo}
                </button>
              </li>
            ))}
            {lessons.map((place, at) => {
              const [theme, lesson] = place.licao.split("/");
              return (
                <li key={`l${at}`}>
                  <button type="button" className="cx-entry-link" onClick={() => nav.go({ screen: "steps", theme, lesson })}>
                    {w.stepByStep}
                  </button>
                </li>
              );
            })}
            {scenes.map((scene) => (
              <li key={scene.key}>
                <button type="button" className="cx-entry-link" onClick={() => nav.go({ screen: "scene", scene: scene.key })}>
                  {w.scene(lang === "en" ? scene.en : scene.title)}
                </button>
              </li>
            ))}
          </ul>
        </li>
        {links.map((link, at) => (
          <li key={`c${at}`}>
            <span className="cx-quiet">
              {lw.courses[link.outra.curso] ?? link.outra.curso} · {w.kinds[link.tipo] ?? link.tipo}
            </span>{" "}
            <button type="button" className="cx-entry-link" onClick={() => nav.go({ screen: "ideia", ideia: link.outra.id })}>
              {link.outra.nome}
            </button>
            <p>{link.frase}</p>
            <Passages content={content} mostra={link.mostra} nav={nav} />
          </li>
        ))}
        {(idea.espera ?? []).map((wait, at) => (
          <li key={`w${at}`} className="cx-idea-waiting">
            <span className="cx-quiet">
              {w.toCome} · {w.kinds[wait.tipo] ?? wait.tipo}
            </span>{" "}
            <span>{wait.nome}</span>
            <p>{wait.frase}</p>
          </li>
        ))}
      </ol>
      {neighbours.length > 0 ? (
        <section>
          <h2>{w.neighbours}</h2>
          <ul className="cx-idea-neighbours">
            {neighbours.map((other) => (
              <li key={other.id}>
                <Button variant="outline" onClick={() => nav.go({ screen: "ideia", ideia: other.id })}>
                  {other.nome}
                </Button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      <Button onClick={() => nav.go({ screen: "mapa", ideia: idea.id })}>{w.onMap}</Button>
    </main>
  );
}
