// A written page in the page pane of the wide layout: its heading, and its
// rows on the lined sheet with the marks in the margin, where the learner
// goes on writing, erasing and correcting as on the writing screen. A page
// typed on the keyboard opens on the keyboard.
import { useMemo, useRef, useState } from "react";

import { currentNotation, listed, words } from "../strings.js";
import { pageHeading } from "../pages/marking.js";
import { PracticeNext, PracticeOffer } from "../practice/Pieces.jsx";
import { LinedSheet } from "./LinedSheet.jsx";
import { PageHead, PageMenu } from "./PageHead.jsx";
import { usePageWriter } from "./usePageWriter.js";
import { WhyCard } from "./WhyCard.jsx";
import { keepLearningHelp, learningHelpOn } from "./learningHelp.js";

export function SheetPane({ notebookId, marking: first, nav }) {
  const notation = useMemo(() => currentNotation(), []);
  const markingRef = useRef(first);
  const { marking, rows, writeRows } = usePageWriter({
    notebookId,
    initial: first,
    notation,
    // The page keeps the practice and the lesson it was written for.
    place: () => ({ practice: markingRef.current?.practice ?? undefined, lesson: markingRef.current?.lesson ?? undefined }),
    // A sheet emptied of its rows deletes the page: the list is left.
    onDeleted: () => nav?.go({ screen: "notebook" }, true),
  });
  markingRef.current = marking;
  const [help, setHelp] = useState(learningHelpOn);
  const turnHelp = () => {
    keepLearningHelp(!help);
    setHelp(!help);
  };
  const head = pageHeading(marking, words.pageWords, listed);
  // With the learning help on, a wrong line's mark opens its explanation, as
  // on the narrow page.
  const explain = nav && help ? (exercise, line) => nav.go({ screen: "explanation", notebookId, exercise, line, fromPage: true }) : null;
  return (
    <article className="cx-page-paper cx-sheet-pane">
      <PageHead head={head} menu={nav ? <PageMenu marking={marking} notebookId={notebookId} nav={nav} help={help} onHelp={turnHelp} /> : null} />
      <LinedSheet
        initialRows={rows}
        notebookId={notebookId}
        marking={marking}
        onWrite={writeRows}
        notation={notation}
        practice={marking?.practice ?? null}
        triangle={Boolean(marking?.practice?.facts)}
        exercisePoints={[]}
        onExplain={explain}
        typing={rows.length > 0 && rows.every((row) => typeof row === "string")}
        sayReader
      />
      {nav ? <WhyCard marking={marking} notebookId={notebookId} nav={nav} /> : null}
      <PracticeOffer marking={marking} nav={nav} />
      <PracticeNext marking={marking} practice={marking?.practice} nav={nav} />
    </article>
  );
}
