// The source column's two choices, both kept in the notebook's page review
// state: what the writing pane shows (the original writing or the pages) and
// what the interpretation pane shows (a page's reading or the mathematics).
// Reading text comes from outside (a recognition service or the learner) and
// is shown as plain text.
import { useEffect, useState } from "react";

import { errorText } from "../errors.js";
import { polynomialViewsWords as words } from "../use-color-mode.js";
import { RovingTabs } from "./Panes.jsx";

export const SOURCE_MODES = ["writing", "pages"];
export const INTERPRETATION_MODES = ["reading", "mathematics"];

// The review state as the page shows it: saved choices, or the defaults.
export function reviewOf(view) {
  const review = view?.pages?.review || {};
  return {
    sourceMode: SOURCE_MODES.includes(review.sourceMode) ? review.sourceMode : "writing",
    interpretationMode: INTERPRETATION_MODES.includes(review.interpretationMode) ? review.interpretationMode : "mathematics",
    selectedPageId: review.selectedPageId ?? null,
  };
}

// Saves one change of the review state (the controller completes it with the
// state it changes); answers whether it was saved. A failure shows in the
// shell's alert.
function saveReview(controller, patch) {
  return controller.mutate("save_page_review_state", { patch }).then(
    () => true,
    () => false,
  );
}

// A tab list whose choice is saved: shown at once, kept when the view confirms
// it, forgotten when the save fails and the view still holds the old choice.
// `children(choice)` draws the chosen panel.
function SavedTabs({ label, names, titles, saved, onChoose, children }) {
  const [chosen, setChosen] = useState(null);
  useEffect(() => setChosen(null), [saved]);
  const current = chosen ?? saved;
  const choose = (name) => {
    if (name === current) return;
    setChosen(name);
    onChoose(name).then((saved) => {
      if (!saved) setChosen(null);
    });
  };
  return (
    <>
      <RovingTabs label={label} className="nb-source-tabs" names={names} current={current} title={(name) => titles[name]} onChoose={choose} />
      <div role="tabpanel">{children(current)}</div>
    </>
  );
}

// The writing pane: `children(mode)` draws the writing or the pages.
export function SourceModeTabs({ controller, view, children }) {
  if (!view.pages) return children("writing");
  const count = (view.pages.entries || []).length;
  return (
    <SavedTabs
      label={words.sourceTabs}
      names={SOURCE_MODES}
      titles={{ writing: words.writing, pages: words.pages(count) }}
      saved={reviewOf(view).sourceMode}
      onChoose={(sourceMode) => saveReview(controller, { sourceMode })}
    >
      {children}
    </SavedTabs>
  );
}

// The notebook's pages in order, each with whether its reading is saved; the
// chosen one is the page the reading tab shows.
export function SourcePages({ controller, view }) {
  const entries = view.pages?.entries || [];
  const { selectedPageId } = reviewOf(view);
  return (
    <section className="nb-source-pages" aria-label={words.originalPages}>
      <h3 className="small-label">{words.originalPages}</h3>
      {entries.length === 0 ? <p className="nb-muted">{words.noPages}</p> : null}
      <ol className="nb-page-strip">
        {entries.map((entry, index) => {
          const name = entry.name || entry.title || "";
          return (
            <li key={entry.pageId}>
              <button
                type="button"
                className="nb-page-entry"
                aria-pressed={entry.pageId === selectedPageId}
                aria-label={words.viewPage(index + 1, name)}
                onClick={() => saveReview(controller, { selectedPageId: entry.pageId })}
              >
                <span>{words.pageTitle(index + 1, name)}</span>
                <span className="nb-tag">{entry.readingId ? words.readingSaved : words.originalSaved}</span>
              </button>
            </li>
          );
        })}
      </ol>
    </section>
  );
}

// The saved reading of the chosen page, read with `read_page_reading`.
export function PageReading({ controller, view }) {
  const { selectedPageId } = reviewOf(view);
  const entry = (view.pages?.entries || []).find((page) => page.pageId === selectedPageId) || null;
  const readingId = entry?.readingId ?? null;
  const [reading, setReading] = useState({ id: null, text: null, error: null });
  const notebookId = view.notebook.id;
  useEffect(() => {
    if (!readingId) return undefined;
    let live = true;
    setReading({ id: readingId, text: null, error: null });
    controller.read("read_page_reading", { notebookId, readingId }).then(
      (answer) => live && setReading({ id: readingId, text: String(answer?.text ?? ""), error: null }),
      (error) => live && setReading({ id: readingId, text: null, error }),
    );
    return () => {
      live = false;
    };
  }, [controller, notebookId, readingId]);
  if (!entry) return <p className="nb-muted">{words.selectPage}</p>;
  if (!readingId) return <p className="nb-muted">{words.noReading}</p>;
  if (reading.error) return <p className="nb-draft-error">{errorText(reading.error)}</p>;
  if (reading.id !== readingId || reading.text === null) return <p className="nb-muted" role="status">{words.openingReading}</p>;
  return <pre className="nb-page-reading">{reading.text}</pre>;
}

// The interpretation pane: the page reading or the mathematics (`children`).
export function SourceInterpretationTabs({ controller, view, children }) {
  if (!view.pages) {
    return (
      <>
        <h3 className="small-label">{words.mathematics}</h3>
        {children}
      </>
    );
  }
  return (
    <SavedTabs
      label={words.interpretationTabs}
      names={INTERPRETATION_MODES}
      titles={{ reading: words.pageReading, mathematics: words.mathematics }}
      saved={reviewOf(view).interpretationMode}
      onChoose={(interpretationMode) => saveReview(controller, { interpretationMode })}
    >
      {(mode) => (mode === "reading" ? <PageReading controller={controller} view={view} /> : children)}
    </SavedTabs>
  );
}
