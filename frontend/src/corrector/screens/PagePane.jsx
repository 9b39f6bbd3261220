// A written page with its marking, read from the store. The full page screen
// (photographs, readings, explanations) comes with its own part; until then
// a page shows its state and its marked lines.
import { useEffect, useState } from "react";

import { words } from "../strings.js";
import { MarkedLines } from "../pages/MarkedLines.jsx";
import { StateLine } from "../pages/PagePieces.jsx";
import { invoke } from "../shell/shared.js";

export function PagePane({ notebookId }) {
  const [marking, setMarking] = useState(undefined);
  useEffect(() => {
    let live = true;
    setMarking(undefined);
    invoke("read_page_marking", { notebookId }).then(
      (answer) => live && setMarking(answer ?? null),
      () => live && setMarking(null),
    );
    return () => {
      live = false;
    };
  }, [notebookId]);
  if (marking === undefined) return <p className="cx-quiet">{words.pagesWords.loading}</p>;
  if (marking === null) return <p className="cx-lead">{words.shellWords.notHere}</p>;
  return (
    <article className="cx-page-paper">
      <StateLine summary={{ verdict: marking.verdict }} />
      <MarkedLines marking={marking} />
    </article>
  );
}

export function PageScreen({ route, nav }) {
  return (
    <main className="cx-screen">
      <button type="button" className="cx-back" onClick={() => nav.back()}>
        {words.shellWords.back}
      </button>
      {route.notebookId ? <PagePane notebookId={route.notebookId} /> : <p className="cx-lead">{words.shellWords.notHere}</p>}
    </main>
  );
}
