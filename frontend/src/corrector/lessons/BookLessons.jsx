// The book lessons of a course, path by path and chapter by chapter, as the
// learning screens list them, with the way to the map of ideas.
import { Button } from "../../components/Button.jsx";
import { words } from "../strings.js";
import { CONTENT, contentLanguage, lessonKey } from "./content.js";

import "./lessons.css";

export function BookLessons({ course, nav }) {
  const w = words.lessonWords;
  const paths = CONTENT[contentLanguage()].caminhos.filter((path) => path.curso === course);
  if (paths.length === 0) return null;
  return (
    <section className="cx-book-lessons">
      <h2>{w.bookLessons}</h2>
      {paths.map((path) => (
        <div key={`${path.curso}/${path.caminho}`}>
          <p className="cx-quiet">{w.paths[path.caminho] ?? path.caminho}</p>
          {path.capitulos.map((chapter) => (
            <div key={chapter.titulo} className="cx-book-chapter">
              <h3>{chapter.titulo}</h3>
              <ul className="cx-theme-list">
                {chapter.licoes.map((id) => (
                  <li key={id}>
                    <button type="button" className="cx-theme-row" onClick={() => nav.go({ screen: "licao", licao: lessonKey(path, id) })}>
                      <span className="cx-theme-title">{path.licoes[id]?.titulo}</span>
                    </button>
                  </li>
                ))}
              </ul>
            </div>
          ))}
        </div>
      ))}
      <Button variant="ghost" onClick={() => nav.go({ screen: "mapa" })}>
        {words.mapWords.title}
      </Button>
    </section>
  );
}
