// A book lesson (screen "licao"): its course and number, its title, its
// blocks with their problem and exercise cards, a question about the whole
// lesson, and the next lesson of its path.
import { useState } from "react";

import { Button } from "../../components/Button.jsx";
import { askLesson } from "../questions/ask.js";
import { QuestionBox } from "../questions/QuestionBox.jsx";
import { invoke } from "../shell/shared.js";
import { words } from "../strings.js";
import { lessonPlace, lessonQuestion } from "./ask.js";
import { ExerciseCard, ProblemCard } from "./Cards.jsx";
import { CONTENT, contentLanguage, findLesson } from "./content.js";
import { Blocks } from "./Pieces.jsx";
import { addLessonQuestion, useProgress } from "./progress.js";

import "./lessons.css";

export function LessonScreen({ route, nav }) {
  const w = words.lessonWords;
  const lang = contentLanguage();
  const found = findLesson(CONTENT[lang], route.licao);
  const all = useProgress();
  const [asking, setAsking] = useState(false);
  if (!found) {
    return (
      <main className="cx-screen cx-book-lesson">
        <p>{w.missing}</p>
        <Button onClick={() => nav.go({ screen: "learn" })}>{w.toLearn}</Button>
      </main>
    );
  }
  const courseName = w.courses[found.path.curso] ?? found.path.curso;
  const earlier = all[found.key]?.perguntas ?? [];
  async function ask(question) {
    const contexto = lessonQuestion({ found, question, earlier, courseName, pathTitle: w.paths[found.path.caminho] ?? found.path.caminho });
    const answer = await askLesson(invoke, contexto, lessonPlace(found.key));
    if (answer.ok) addLessonQuestion(found.key, { pergunta: contexto.pergunta, resposta: answer.resposta, quando: new Date().toISOString(), pedido: answer.pedido });
    return answer;
  }
  const card = (block) =>
    block.tipo === "problema" ? (
      <ProblemCard key={`p${block.numero}`} lessonKey={found.key} found={found} card={block} lang={lang} />
    ) : (
      <ExerciseCard key={`e${block.numero}`} lessonKey={found.key} found={found} card={block} lang={lang} />
    );
  return (
    <main className="cx-screen cx-book-lesson" key={found.key}>
      <p className="cx-eyebrow">{w.eyebrow(courseName, found.number)}</p>
      <h1>{found.lesson.titulo}</h1>
      <Blocks blocks={found.lesson.blocos} cards={card} nav={nav} />
      <section className="cx-lesson-ask">
        <Button variant="secondary" onClick={() => setAsking((open) => !open)}>
          {w.aboutLesson}
        </Button>
        {asking ? (
          <QuestionBox
            earlier={earlier}
            onAsk={ask}
            aside={
              <Button variant="ghost" onClick={() => setAsking(false)}>
                {words.questionWords.close}
              </Button>
            }
          />
        ) : null}
      </section>
      {found.next ? (
        <Button className="cx-lesson-next" onClick={() => nav.go({ screen: "licao", licao: found.next.key })}>
          {w.nextLesson(found.next.titulo)}
        </Button>
      ) : null}
    </main>
  );
}
