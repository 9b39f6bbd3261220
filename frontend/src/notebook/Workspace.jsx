// The workspace of one notebook in the three-column layout: the learner's
// writing (source), the typed mathematics (centre) and the companion.
import { startTransition, useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../components/Button.jsx";
import { DraftMath } from "../components/MathText.jsx";
import { notebookNotation } from "../frame/notation.js";
import { errorText } from "../errors.js";
import {
  conversationWords as cw,
  dialogWords,
  polynomialViewsWords as pw,
  workspaceSplitWords as splitWords,
  workspaceWords as words,
} from "../use-color-mode.js";
import { Composer, CompanionContext, Conversation, useSavedQuestionContext } from "./Conversation.jsx";
import { HistoryPane, RevisionContext, useRevisionInspector } from "./exploration/History.jsx";
import { PolynomialInterpretation, useExpressionReview } from "./exploration/Interpretation.jsx";
import { useParameterPreview } from "./exploration/parameterPreview.js";
import { PolynomialStage } from "./exploration/PolynomialStage.jsx";
import { footLine, statusLine } from "./exploration/status.js";
import { GuideOpening, GuideStage, openGuide } from "./Guide.jsx";
import { reviewOf, SourceInterpretationTabs, SourceModeTabs, SourcePages } from "./SourcePages.jsx";
import { DocumentStage } from "./document/DocumentStage.jsx";
import { MathReview } from "./document/MathReview.jsx";
import { DialogPlace } from "./Dialog.jsx";
import { InkPad } from "./InkPad.jsx";
import { typedLineLatex } from "./mathitems.js";
import { FollowBottom, RovingTabs, Split, StackedSplits } from "./Panes.jsx";
import { columns, COMPOSITIONS, DEFAULT_RATIOS, trackOf } from "./layout.js";

// The typed draft as LaTeX, line by line, in the notebook's notation.
export function draftPreview(text) {
  const notation = notebookNotation();
  return String(text ?? "")
    .split(/\r?\n/)
    .map((line) => typedLineLatex(line, notation))
    .join("\n");
}

function useWindowWidth() {
  const [width, setWidth] = useState(() => globalThis.innerWidth || 1280);
  useEffect(() => {
    const update = () => setWidth(globalThis.innerWidth || 1280);
    globalThis.addEventListener("resize", update);
    return () => globalThis.removeEventListener("resize", update);
  }, []);
  return width;
}

// How many dialogs are open in each side column, and the registrations the
// columns hand to the dialogs they hold.
function useOpenDialogs() {
  const [open, setOpen] = useState({ source: 0, companion: 0 });
  const places = useMemo(() => {
    const place = (side) => () => {
      setOpen((counts) => ({ ...counts, [side]: counts[side] + 1 }));
      return () => setOpen((counts) => ({ ...counts, [side]: counts[side] - 1 }));
    };
    return { source: place("source"), companion: place("companion") };
  }, []);
  return [open, places];
}

const coarsePointer = () => Boolean(globalThis.matchMedia?.("(pointer: coarse)")?.matches);

// A focusable separator that changes a side column's stored width.
function Divider({ side, layout, setLayout }) {
  const key = side === "source" ? "sourceWidth" : "companionWidth";
  const sign = side === "source" ? 1 : -1;
  const drag = useRef(null);
  const change = (value, persist = true) =>
    setLayout({ ...layout, [key]: Math.min(4096, Math.max(260, Math.round(value))) }, { persist });
  return (
    <div
      role="separator"
      tabIndex={0}
      aria-orientation="vertical"
      aria-label={splitWords.resize(splitWords[side])}
      aria-valuenow={layout[key]}
      className="nb-divider"
      onPointerDown={(event) => {
        drag.current = { x: event.clientX, start: layout[key] };
        event.currentTarget.setPointerCapture?.(event.pointerId);
      }}
      onPointerMove={(event) => {
        if (drag.current) change(drag.current.start + sign * (event.clientX - drag.current.x), false);
      }}
      onPointerUp={(event) => {
        if (drag.current) change(drag.current.start + sign * (event.clientX - drag.current.x));
        drag.current = null;
      }}
      onPointerCancel={() => {
        if (drag.current) change(drag.current.start);
        drag.current = null;
      }}
      onKeyDown={(event) => {
        const step = event.shiftKey ? 30 : 10;
        if (event.key === "ArrowLeft") change(layout[key] - sign * step);
        else if (event.key === "ArrowRight") change(layout[key] + sign * step);
        else if (event.key === "Home") change(260);
        else if (event.key === "End") change(4096);
        else if (event.key === "Escape" && drag.current) {
          change(drag.current.start);
          drag.current = null;
        } else return;
        event.preventDefault();
      }}
    />
  );
}

// The composition tabs: arrow keys move cyclically, Home and End jump.
function CompositionSwitch({ layout, setLayout }) {
  return (
    <RovingTabs
      label={pw.composition}
      className="nb-composition"
      names={COMPOSITIONS}
      current={layout.composition || "field"}
      title={(name) => pw.compositions[name]}
      onChoose={(name) => setLayout({ ...layout, composition: name })}
    />
  );
}

export function Workspace({
  controller,
  state,
  layout,
  setLayout,
  drawer,
  setDrawer,
  focused = null,
  onUnfocus,
  onNotation,
  lens: routeLens,
  onLens,
  beforeLeave,
  clearStep,
  onExplore,
  onOpenNotebook,
}) {
  const view = controller.view();
  const width = useWindowWidth();
  const coarse = coarsePointer();
  const draft = controller.expressionDraft();
  const [accepting, setAccepting] = useState(false);
  // A press of "Use expression" takes effect at once (a second press is
  // ignored), but the button is drawn disabled after the command has left:
  // that render is not on the way to the answer.
  const acceptRunning = useRef(false);
  const [acceptError, setAcceptError] = useState(null);
  const [localLens, setLocalLens] = useState(routeLens || "graph");
  const [graphMode, setGraphMode] = useState("features");
  // Undefined: the context kept with the saved question; null: detached.
  const [questionContext, setQuestionContext] = useState(undefined);
  const [guideOpening, setGuideOpening] = useState(null);
  const [openedGuide, setOpenedGuide] = useState(null);
  const guideReturn = useRef(null);
  const notebookId = view?.notebook?.id ?? null;
  const guideOpen = Boolean(view?.guideView?.open);
  useEffect(() => {
    setGuideOpening(null);
    setOpenedGuide(null);
    setQuestionContext(undefined);
  }, [notebookId]);
  const savedQuestionContext = useSavedQuestionContext(controller, view);
  // The guide fetched while opening serves the viewer only while it stays open.
  useEffect(() => {
    if (!guideOpen) setOpenedGuide(null);
  }, [guideOpen]);
  const lens = routeLens || localLens;
  const chooseLens = onLens || setLocalLens;
  const exploration = useParameterPreview(controller, view);
  const review = useExpressionReview(controller, view, draft.text);
  const settleExploration = exploration.settle;
  // Before leaving, undoing or redoing: keep a pending preview (ending the
  // animation), then let the ink and the drafts reach the queue, so that an
  // undo never overtakes the stroke just drawn.
  const leaveStep = useCallback(async () => {
    await settleExploration();
    await controller.flushInk?.();
    await controller.flushDrafts?.();
  }, [controller, settleExploration]);
  useEffect(() => {
    if (!beforeLeave) return undefined;
    beforeLeave.current = leaveStep;
    return () => {
      if (beforeLeave.current === leaveStep) beforeLeave.current = null;
    };
  }, [beforeLeave, leaveStep]);
  // Clearing the thought first ends every preview without keeping it.
  const endPreviews = exploration.end;
  useEffect(() => {
    if (!clearStep) return undefined;
    clearStep.current = endPreviews;
    return () => {
      if (clearStep.current === endPreviews) clearStep.current = null;
    };
  }, [clearStep, endPreviews]);
  const [dialogs, places] = useOpenDialogs();
  const inspector = useRevisionInspector(controller, view || { notebook: { id: null } });
  // Typeset again only when the draft changes, not on every answer.
  const draftLatexText = useMemo(() => (draft.text.trim() ? draftPreview(draft.text) : null), [draft.text]);

  if (!view) return <main className="nb-workspace nb-loading" aria-busy="true" />;

  const sizes = columns(layout, width, coarse);
  // A split's stored share; dragging writes it only when the drag ends.
  const splitRatio = (id) => layout.ratios?.[id] ?? DEFAULT_RATIOS[id];
  const setSplitRatio = (id, value, persist) => setLayout({ ...layout, ratios: { ...layout.ratios, [id]: value } }, { persist });

  // Reveals the companion column (or its drawer) and its question field.
  const revealCompanion = () => {
    if (sizes.compact) setDrawer("companion");
    else if (!layout.companionVisible) setLayout({ ...layout, companionVisible: true });
    requestAnimationFrame(() => document.getElementById("nb-question")?.focus?.());
  };

  const returnFocus = () => {
    const target = guideReturn.current;
    guideReturn.current = null;
    requestAnimationFrame(() => target?.focus?.());
  };

  const startGuide = async (guideId, stepId = null) => {
    const returnTo = document.activeElement;
    setGuideOpening({ guideId, state: "opening" });
    try {
      const opened = await openGuide({ controller, view: controller.view() || view, guideId, stepId, settle: exploration.settle, fetched: setOpenedGuide });
      if (!opened.step) {
        setGuideOpening({ guideId, state: "empty", guide: opened.guide, returnTo });
        return;
      }
      setGuideOpening(null);
      guideReturn.current = returnTo;
      // The stage shows the guide: a focused panel and the drawers give way.
      if (focused) onUnfocus?.();
      if (sizes.compact) setDrawer(null);
    } catch (error) {
      setGuideOpening({ guideId, state: "failed", error, returnTo });
    }
  };
  const editing = view.editing || {};
  const actionName = (record) => pw.actions[record?.kind] || words.actions[record?.kind] || String(record?.kind || "").replaceAll("_", " ");
  const settled = (run) => () =>
    leaveStep().then(run, (error) => controller.setError(error)).catch(() => {});

  const accept = async () => {
    if (acceptRunning.current) return;
    acceptRunning.current = true;
    try {
      // All in the queue's order and within the press: a pending preview is
      // kept, the draft's save is sent, then the accept, whose draft version
      // the queue takes from the view when it starts (after that save's
      // answer). With nothing to save the request leaves at once, and the
      // button is drawn disabled in the same render as "Saving…".
      const kept = exploration.settle();
      const saved = controller.flushDrafts();
      const accepted = controller.mutate("accept_expression", { expression: controller.expressionDraft().text });
      setAccepting(true);
      setAcceptError(null);
      await Promise.all([kept, saved, accepted]);
      exploration.channel.reset();
    } catch (error) {
      setAcceptError(error);
    } finally {
      acceptRunning.current = false;
      // After the frame that draws the accepted definition, not before it.
      startTransition(() => setAccepting(false));
    }
  };

  const reviewItems = async () => {
    try {
      await exploration.settle();
      await controller.flushDrafts();
      const draftVersionId = controller.view()?.draft?.id ?? null;
      await controller.mutate("prepare_math_items", { draftVersionId, baseDocumentId: null });
    } catch {
      // Shown in the alert bar.
    }
  };

  let draftLine = null;
  if (draft.error) draftLine = words.draftWaiting;
  else if (draft.dirty) draftLine = words.draftSaving;
  else if (draft.text) draftLine = words.draftSaved;

  const withDocument = Boolean(view.mathDocument || view.mathReviewBatchId);
  // A new investigation, nothing written or typed yet: the writing stands over
  // the transcription, so that the paper opens as a fair window, not the strip
  // the split leaves it on a small screen.
  const fresh = !withDocument && !view.mathRevision && !draft.text.trim();
  // The writing over its interpretation; both scroll inside their panes.
  const pagesShown = Boolean(view.pages) && reviewOf(view).sourceMode === "pages";
  // The typeset draft and its saving line, shown right under the text area.
  const draftView = (
    <>
      <div className="nb-preview" aria-label={words.preview}>
        {draftLatexText !== null ? <DraftMath text={draftLatexText} className="nb-draft" /> : null}
      </div>
      <div className="nb-draft-line" role="status">
        {draftLine}
        {draft.error ? (
          <button type="button" className="nb-link" onClick={() => controller.retryPending()}>
            {words.retrySave}
          </button>
        ) : null}
      </div>
      {draft.error ? <p className="nb-draft-error">{errorText(draft.error)}</p> : null}
    </>
  );
  const interpretation = (
    <>
      <SourceInterpretationTabs
        controller={controller}
        view={view}
        onAsk={(context) => {
          setQuestionContext(context);
          revealCompanion();
        }}
      >
      {withDocument ? (
        <MathReview controller={controller} view={view} draft={draft} preview={draftView} />
      ) : (
        <PolynomialInterpretation
          controller={controller}
          view={view}
          draft={draft}
          review={review}
          accepting={accepting}
          acceptError={acceptError}
          onAccept={accept}
          onReviewItems={reviewItems}
          providers={state.providers}
          preview={draftView}
        />
      )}
      </SourceInterpretationTabs>
    </>
  );
  const writing = (mode) => (
    <>
      {mode === "pages" ? (
        <SourcePages controller={controller} view={view} />
      ) : (
        <>
          <h3 className="small-label">{pw.originalWriting}</h3>
          <InkPad controller={controller} view={view} />
        </>
      )}
      <div className="nb-edit-buttons">
        <Button variant="outline" size="sm" disabled={!editing.undo} onClick={settled(() => controller.undo())}>
          {editing.undo ? words.undo(actionName(editing.undo)) : words.undoPlain}
        </Button>
        <Button variant="outline" size="sm" disabled={!editing.redo || draft.dirty} onClick={settled(() => controller.redo())}>
          {editing.redo ? words.redo(actionName(editing.redo)) : words.redoPlain}
        </Button>
      </div>
    </>
  );
  const source = (
    <section className="nb-pane nb-pane-fill" id="workspace-pane-source" aria-label={splitWords.sourcePane}>
      <h2 className="nb-pane-title">{splitWords.sourcePane}</h2>
      <p className="small-label">{pw.originalThought}</p>
      <CompositionSwitch layout={layout} setLayout={setLayout} />
      <SourceModeTabs controller={controller} view={view}>
        {(mode) => (
          <Split
            id="source-work"
            axis="vertical"
            label={splitWords.sourcePane}
            ratio={splitRatio("source-work")}
            onRatio={(value, persist) => setSplitRatio("source-work", value, persist)}
            minFirst={180}
            minSecond={272}
            stackWhenShort={withDocument}
            stacked={fresh}
            tabsWhenSmall
            first={{ id: "writing", label: pagesShown ? pw.originalPages : pw.originalWriting, content: writing(mode) }}
            second={{ id: "interpretation", label: pw.interpretationTabs, content: interpretation }}
          />
        )}
      </SourceModeTabs>
    </section>
  );

  const history = (
    <HistoryPane
      controller={controller}
      view={view}
      onRestore={(id) => exploration.settle().then(() => controller.mutate("restore_revision", { mathRevisionId: id })).catch(() => {})}
    />
  );

  // Beside the work in the chronicle composition; below the controls (in the
  // stage's lower pane, which scrolls) in the others, so that the centre
  // column itself never scrolls.
  const historyInStage = layout.composition === "chronicle" ? null : history;
  const stageBlock = (
    <div className="nb-stage-block">
      <h2 className="nb-pane-title" tabIndex={-1}>
        {view.notebook.title}
      </h2>
      <p className="nb-status-line" role="status">
        {statusLine({ view, state, preview: exploration.preview, draft })}
      </p>
      {guideOpening ? (
        <GuideOpening
          opening={guideOpening}
          onReturn={() => {
            const target = guideOpening.returnTo;
            setGuideOpening(null);
            requestAnimationFrame(() => target?.focus?.());
          }}
        />
      ) : view.guideView?.open && view.guideView.guideId ? (
        <GuideStage
          controller={controller}
          view={view}
          initialGuide={openedGuide}
          layout={layout}
          setLayout={setLayout}
          onClosed={returnFocus}
          onAsk={(context) => {
            setQuestionContext(context);
            revealCompanion();
          }}
        />
      ) : view.mathDocument ? (
        <DocumentStage
          controller={controller}
          view={view}
          layout={layout}
          setLayout={setLayout}
          history={historyInStage}
          onAsk={(context) => {
            setQuestionContext(context);
            if (sizes.compact) setDrawer("companion");
          }}
        />
      ) : (
        <PolynomialStage
          controller={controller}
          view={view}
          exploration={exploration}
          lens={lens}
          onLens={chooseLens}
          onNotation={onNotation}
          onExplore={onExplore}
          graphMode={graphMode}
          setGraphMode={setGraphMode}
          composition={layout.composition}
          splitRatio={splitRatio}
          onSplitRatio={setSplitRatio}
          history={historyInStage}
        />
      )}
      <p className="nb-muted nb-foot-line">{footLine({ view, preview: exploration.preview })}</p>
      {/* What lies under the notation of an expression in x: shown beside
          that expression's stage only, not beside a document's items of
          other kinds (a logic argument, data) or a guide. */}
      {!guideOpening && !(view.guideView?.open && view.guideView.guideId) && !view.mathDocument ? (
        <button type="button" className="nb-link nb-notation-link" onClick={onNotation}>
          {dialogWords.underNotation}
        </button>
      ) : null}
    </div>
  );

  // In the chronicle composition the path so far stands beside the work.
  const centre = (
    <section className="nb-pane nb-centre" id="workspace-pane-math" aria-label={splitWords.mathPane}>
      {layout.composition === "chronicle" ? (
        <Split
          id="chronicle-work"
          axis="horizontal"
          ratio={splitRatio("chronicle-work")}
          onRatio={(value, persist) => setSplitRatio("chronicle-work", value, persist)}
          minFirst={320}
          minSecond={200}
          first={{ id: "workspace", label: splitWords.mathPane, content: stageBlock }}
          second={{ id: "history", label: pw.historyTitle, content: history }}
        />
      ) : (
        stageBlock
      )}
    </section>
  );

  const shownResult = exploration.preview?.answer?.result || view.result;
  const shownEvaluation = exploration.preview?.answer ? exploration.preview.answer.evaluation : view.evaluation;
  // The conversation over the composer: the conversation scrolls in its pane
  // and the composer keeps its own share.
  const companion = (
    <section className="nb-pane nb-pane-fill" id="workspace-pane-companion" aria-label={splitWords.companionPane}>
      <h2 className="nb-pane-title">{cw.heading}</h2>
      <p className="nb-muted">{cw.subheading}</p>
      <CompanionContext view={view} result={shownResult} evaluation={shownEvaluation} />
      <Split
        id="companion-work"
        axis="vertical"
        label={splitWords.companionPane}
        ratio={splitRatio("companion-work")}
        onRatio={(value, persist) => setSplitRatio("companion-work", value, persist)}
        minFirst={160}
        minSecond={112}
        fitSecond
        first={{
          id: "conversation",
          label: cw.conversation,
          content: (
            <FollowBottom jumpLabel={cw.jumpToLatest} watch={`${view.messages?.length ?? 0}:${state.tutor?.text?.length ?? 0}`}>
              <Conversation
                controller={controller}
                view={view}
                tutor={state.tutor}
                activity={state.globalTutor}
                onOpenGuide={(guideId, stepId) => startGuide(guideId, stepId)}
                onInspect={inspector.open}
              />
              {inspector.inspected ? (
                <RevisionContext
                  inspected={inspector.inspected}
                  onClose={inspector.close}
                  onRestore={(id) => exploration.settle().then(() => controller.mutate("restore_revision", { mathRevisionId: id })).catch(() => {})}
                />
              ) : null}
            </FollowBottom>
          ),
        }}
        second={{
          id: "composer",
          label: cw.ask,
          content: (
            <Composer
              key={view.notebook.id}
              controller={controller}
              view={view}
              state={state}
              context={questionContext === undefined ? savedQuestionContext : questionContext}
              onContext={setQuestionContext}
              onOpenNotebook={onOpenNotebook}
            />
          ),
        }}
      />
    </section>
  );

  if (focused) {
    return (
      <main className="nb-workspace nb-focused">
        <div className="nb-focus-bar">
          <Button variant="outline" size="sm" onClick={onUnfocus}>
            {splitWords.returnToLayout}
          </Button>
        </div>
        <div className="nb-column nb-column-centre">{focused === "history" ? history : companion}</div>
      </main>
    );
  }

  // One tree for both layouts: each column keeps its place in it, so that a
  // window narrowed past the compact width, or widened again, keeps what a
  // column holds open (a review dialog, an import) instead of building it
  // anew. In the compact layout a side column is a drawer, kept while closed;
  // a column that holds an open dialog stays drawn, whatever its state.
  const compact = sizes.compact;
  const track = trackOf(coarse);
  const drawn = {
    source: (compact ? drawer === "source" : layout.sourceVisible) || dialogs.source > 0,
    companion: (compact ? drawer === "companion" : layout.companionVisible) || dialogs.companion > 0,
  };
  const sideColumn = (side, content) => {
    if (!compact && !drawn[side]) return null;
    const drawerClass = side === "source" ? "nb-drawer nb-drawer-left" : "nb-drawer nb-drawer-right";
    const className = !compact ? "nb-column" : drawn[side] ? drawerClass : "nb-drawer-kept";
    const width = compact ? sizes[`${side}Drawer`] : sizes[side];
    return (
      <div className={className} hidden={!drawn[side]} style={{ width }}>
        <DialogPlace.Provider value={places[side]}>{content}</DialogPlace.Provider>
      </div>
    );
  };
  const columnShown = (side) => !compact && drawn[side] && layout[`${side}Visible`];
  return (
    <main className={compact ? "nb-workspace nb-compact" : "nb-workspace"} style={compact ? undefined : { "--nb-track": `${track}px` }}>
      {compact ? (
        <div className="nb-drawer-toggles" role="toolbar" aria-label={pw.areas}>
          <Button variant={drawer === "source" ? "secondary" : "ghost"} size="sm" onClick={() => setDrawer("source")}>
            {pw.write}
          </Button>
          <Button variant={drawer ? "ghost" : "secondary"} size="sm" onClick={() => setDrawer(null)}>
            {pw.explore}
          </Button>
          <Button variant={drawer === "companion" ? "secondary" : "ghost"} size="sm" onClick={() => setDrawer("companion")}>
            {pw.ask}
          </Button>
          <Button
            variant="ghost"
            size="sm"
            onClick={() => {
              setDrawer(null);
              requestAnimationFrame(() => document.getElementById("workspace-pane-history")?.focus());
            }}
          >
            {pw.history}
          </Button>
        </div>
      ) : null}
      {compact && (drawn.source || drawn.companion) ? <button type="button" className="nb-scrim" aria-label={pw.closeSidebar} onClick={() => setDrawer(null)} /> : null}
      {sideColumn("source", source)}
      {columnShown("source") ? <Divider side="source" layout={layout} setLayout={setLayout} /> : null}
      {/* Under an open drawer the centre is out of the keyboard's reach too:
          the drawer and the scrim cover it. */}
      <div
        className={compact ? "nb-centre-slot" : "nb-column nb-column-centre"}
        style={compact ? undefined : { width: sizes.centre }}
        inert={compact && (drawn.source || drawn.companion) ? true : undefined}
      >
        <StackedSplits.Provider value={compact}>{centre}</StackedSplits.Provider>
      </div>
      {columnShown("companion") ? <Divider side="companion" layout={layout} setLayout={setLayout} /> : null}
      {sideColumn("companion", companion)}
    </main>
  );
}
