// The sheet of questions about a marked page, or about one of its lines: the
// question box over the page, sending each question with the page's lines and
// keeping the answered ones on this device.
import { useEffect, useId, useRef, useState } from "react";
import { createPortal } from "react-dom";

import { Button } from "../../components/Button.jsx";
import { useDialogFrame } from "../../components/dialogFrame.js";
import { useInertOutside } from "../../components/inertOutside.js";
import { words } from "../strings.js";
import { invoke } from "../common/shared.js";
import { pageNotation } from "../pages/marking.js";
import { askLesson, keepPageQuestion, lineNumber, pageEntry, pagePlace, pageQuestionRecord, readPageQuestions, slipFactOf } from "./ask.js";
import { QuestionBox } from "./QuestionBox.jsx";

// `exerciseAt` and `lineAt` name the line asked about; both null: the page.
export function PageQuestionSheet({ marking, notebookId, exerciseAt = null, lineAt = null, onClose }) {
  const w = words.questionWords;
  const heading = useId();
  const [earlier, setEarlier] = useState(() => readPageQuestions(notebookId));
  const box = useRef(null);
  const { holdsTyping, keepTyping } = useDialogFrame(box);
  // Tab stays in the sheet: the page beneath is inert while it is open.
  const backdrop = useRef(null);
  useInertOutside(backdrop);
  useEffect(() => {
    const onKey = (event) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  async function ask(question) {
    const contexto = pageQuestionRecord({
      marking,
      exerciseAt,
      lineAt,
      question,
      earlier,
      pageWords: words.pageWords,
      slipFact: slipFactOf(words.slips, pageNotation(marking)),
      notation: pageNotation(marking),
    });
    const answer = await askLesson(invoke, contexto, pagePlace(notebookId));
    if (answer.ok) setEarlier(keepPageQuestion(notebookId, pageEntry(lineNumber(marking, exerciseAt, lineAt), contexto.pergunta, answer)));
    return answer;
  }

  return createPortal(
    <div
      ref={backdrop}
      className="cx-question-backdrop"
      onPointerDown={(event) => {
        if (event.target === event.currentTarget && !holdsTyping()) onClose();
      }}
      // A sheet kept open keeps the keys for the question typed.
      onMouseDown={(event) => event.target === event.currentTarget && holdsTyping() && keepTyping(event)}
    >
      <div ref={box} className="cx-question-sheet" role="dialog" aria-modal="true" aria-labelledby={heading} tabIndex={-1}>
        <QuestionBox
          earlier={earlier}
          onAsk={ask}
          headingId={heading}
          autoFocus
          aside={
            <Button variant="ghost" onClick={onClose}>
              {w.close}
            </Button>
          }
        />
      </div>
    </div>,
    // Inside the corrector, for its type and colours; outside the screen, which scrolls.
    document.querySelector(".corrector") ?? document.body,
  );
}
