// The source column's two choices, both kept in the notebook's page review
// state: what the writing pane shows (the original writing or the pages) and
// what the interpretation pane shows (a page's reading or the mathematics).
// Reading text comes from outside (a recognition service or the learner) and
// is shown as plain text.
import { useEffect, useState } from "react";

import { Button } from "../components/Button.jsx";
import { pageCaptureDialogWords as captureWords, polynomialViewsWords as words } from "../use-color-mode.js";
import { usePageSource } from "./PageActivity.jsx";
import { CaptureDialog, PageTray, ReadingPanel } from "./PageSource.jsx";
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

// The notebook's pages in order (the tray), with the capture dialog it opens.
export function SourcePages({ controller, view }) {
  const [pages, state] = usePageSource();
  const [dialog, setDialog] = useState(null);
  const notebookId = view.notebook.id;
  useEffect(() => {
    pages?.refreshStaged(notebookId);
  }, [pages, notebookId, view.notebook.revision]);
  if (!pages) return null;
  const unfinished = state.stagedFor === notebookId ? state.staged.filter((item) => item.status !== "complete" && item.status !== "discarded") : [];
  return (
    <>
      {/* The strip stays behind the dialog, following its imports; the line
          says where the pages are being handled meanwhile. */}
      {dialog ? <p className="nb-muted nb-pages-elsewhere">{words.managingPages}</p> : null}
      <PageTray controller={controller} view={view} onAdd={() => setDialog({ opening: "upload" })} />
      {unfinished.length && !state.imports.length ? (
        <p className="nb-page-notice">
          <Button variant="outline" size="sm" onClick={() => setDialog({ opening: "upload" })}>
            {captureWords.unfinished}
          </Button>
        </p>
      ) : null}
      {dialog ? <CaptureDialog view={view} providers={controller.getState?.()?.providers ?? null} opening={dialog.opening} onClose={() => setDialog(null)} /> : null}
    </>
  );
}

// The reading of the chosen page, editable, with its passages.
export function PageReading({ controller, view, onAsk }) {
  // The workspace draws again whenever the controller's state changes.
  const providers = controller.getState?.()?.providers ?? null;
  return <ReadingPanel controller={controller} view={view} providers={providers} onAsk={onAsk} />;
}

// The interpretation pane: the page reading or the mathematics (`children`).
export function SourceInterpretationTabs({ controller, view, onAsk, children }) {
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
      {(mode) => (mode === "reading" ? <PageReading controller={controller} view={view} onAsk={onAsk} /> : children)}
    </SavedTabs>
  );
}
