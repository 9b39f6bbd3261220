// A written page in the page pane of the wide layout: its heading, and its
// rows on the lined sheet with the marks in the margin, where the learner
// goes on writing, erasing and correcting as on the writing screen.
import { useMemo, useRef } from "react";

import { currentNotation, listed, words } from "../strings.js";
import { pageHeading } from "../pages/marking.js";
import { PracticeNext, PracticeOffer } from "../practice/Pieces.jsx";
import { LinedSheet } from "./LinedSheet.jsx";
import { PageHead, PageMenu } from "./PageHead.jsx";
import { usePageWriter } from "./usePageWriter.js";
import { WhyCard } from "./WhyCard.jsx";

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
  const head = pageHeading(marking, words.pageWords, listed);
  return (
    <article className="cx-page-paper cx-sheet-pane">
      <PageHead head={head} menu={nav ? <PageMenu marking={marking} notebookId={notebookId} nav={nav} /> : null} />
      <LinedSheet
        initialRows={rows}
        notebookId={notebookId}
        marking={marking}
        onWrite={writeRows}
        notation={notation}
        practice={marking?.practice ?? null}
        triangle={Boolean(marking?.practice?.facts)}
        exercisePoints={[]}
      />
      {nav ? <WhyCard marking={marking} notebookId={notebookId} nav={nav} /> : null}
      <PracticeOffer marking={marking} nav={nav} />
      <PracticeNext marking={marking} practice={marking?.practice} nav={nav} />
    </article>
  );
}
