// A book lesson (screen "licao"): its course and number, its title, its
// blocks with their problem and exercise cards, a question about the whole
// lesson, and the next lesson of its path. A lesson with voices is read
// aloud block by block, the sentence being read lit; without the online
// service there are no voices, and the lesson says so.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { askLesson } from "../questions/ask.js";
import { QuestionBox } from "../questions/QuestionBox.jsx";
import { invoke } from "../common/shared.js";
import { words } from "../strings.js";
import { lessonPlace, lessonQuestion } from "./ask.js";
import { ExerciseCard, ProblemCard } from "./Cards.jsx";
import { CONTENT, contentLanguage, findLesson } from "./content.js";
import { Blocks } from "./Pieces.jsx";
import { addLessonQuestion, useProgress } from "./progress.js";
import { lessonClips, litAt, readingOrder } from "./steps.js";
import { readVoice } from "../common/state.js";
import { fetchWithRetry } from "../common/voice.js";
import { releaseReading, takeReading } from "../reading.js";

import "./lessons.css";

const quiet = { playing: false, lit: null, note: null };

// Reading a lesson aloud: each block's clip fetched through "voice_clip" and
// played in turn; a clip that cannot be fetched or played ends the reading.
function useLessonReading(lesson) {
  const [reading, setReading] = useState(quiet);
  const audio = useRef(null);
  const run = useRef(0);
  const turn = useRef(null);
  const silence = () => {
    run.current += 1;
    audio.current?.pause();
    audio.current = null;
  };
  const release = () => {
    releaseReading(turn.current);
    turn.current = null;
  };
  // Another lesson, or leaving the screen, ends the reading.
  useEffect(() => {
    setReading(quiet);
    return () => {
      silence();
      release();
    };
  }, [lesson]);
  const stop = () => {
    silence();
    release();
    setReading(quiet);
  };
  const start = async () => {
    const mine = (run.current += 1);
    const current = () => mine === run.current;
    let service = false;
    try {
      service = (await invoke("account_status", {}))?.service === true;
    } catch {
      service = false;
    }
    if (!current()) return;
    if (!service) {
      setReading({ ...quiet, note: "noVoice" });
      return;
    }
    const clips = lessonClips(lesson, readVoice());
    const order = readingOrder(lesson, clips);
    // The lesson's reading stops an entry's; a book chapter being read is
    // only set aside, to be taken up again when the lesson's is over.
    turn.current = takeReading(
      () => {
        silence();
        turn.current = null;
        setReading(quiet);
      },
      { short: true },
    );
    setReading({ playing: true, lit: null, note: null });
    for (const id of order) {
      let source;
      try {
        source = await fetchWithRetry(clips[id]);
      } catch {
        if (current()) {
          release();
          setReading({ ...quiet, note: "voiceFailed" });
        }
        return;
      }
      if (!current()) return;
      const played = await new Promise((done) => {
        const element = new Audio(source);
        audio.current = element;
        element.ontimeupdate = () => current() && setReading((now) => ({ ...now, lit: litAt(lesson, clips, id, element.currentTime * 1000) }));
        element.onended = () => done(true);
        element.onerror = () => done(false);
        setReading((now) => ({ ...now, lit: litAt(lesson, clips, id, 0) }));
        element.play().catch(() => done(false));
      });
      if (!current()) return;
      if (!played) {
        release();
        setReading({ ...quiet, note: "voiceFailed" });
        return;
      }
    }
    audio.current = null;
    release();
    setReading(quiet);
  };
  return { ...reading, start, stop };
}

export function LessonScreen({ route, nav }) {
  const w = words.lessonWords;
  const lang = contentLanguage();
  const found = findLesson(CONTENT[lang], route.licao);
  const all = useProgress();
  const [asking, setAsking] = useState(false);
  const reading = useLessonReading(found?.lesson ?? null);
  const page = useRef(null);
  // The sentence being read comes into view when it is off screen.
  const litBlock = reading.lit?.block ?? null;
  const litFrom = reading.lit?.span?.[0] ?? null;
  useEffect(() => {
    if (litBlock === null) return;
    const lit = page.current?.querySelector(".cx-lesson-lit");
    lit?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [litBlock, litFrom]);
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
    <main className="cx-screen cx-book-lesson" key={found.key} ref={page}>
      <p className="cx-eyebrow">{w.eyebrow(courseName, found.number)}</p>
      <h1 className={reading.lit?.block === 0 ? "cx-lesson-lit" : undefined}>{found.lesson.titulo}</h1>
      {found.lesson.vozes ? (
        <div className="cx-lesson-listen">
          {reading.playing ? (
            <Button variant="ghost" onClick={reading.stop}>
              {w.stopListening}
            </Button>
          ) : (
            <Button variant="secondary" onClick={reading.start}>
              {w.listen}
            </Button>
          )}
          {reading.note ? <p role="status">{w[reading.note]}</p> : null}
        </div>
      ) : null}
      <Blocks blocks={found.lesson.blocos} cards={card} nav={nav} lit={reading.lit} />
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
