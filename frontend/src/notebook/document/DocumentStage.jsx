// A notebook's mathematical document on the stage: the item bar, the
// selected item with its views beside its context, and the items beyond the
// view's first page.
import { useCallback, useContext, useEffect, useLayoutEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { useFocusAway } from "../../components/focusAway.js";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { foundationWorkspaceWords as fw } from "../../use-color-mode.js";
import { itemBarCommands, itemBarGroups, itemBarValue, movedOrder, savedScroll, itemLatex, stageScreen } from "../mathitems.js";
import { Split, StackedSplits } from "../Panes.jsx";
import { itemLine, refOf } from "./items.js";
import { ContextAndValues, ItemView } from "./SelectedItem.jsx";
import { DataReview } from "../topics/DataReview.jsx";
import { TopicReview } from "../topics/TopicReview.jsx";
import { REVIEWED_TOPICS } from "../topics/topics.js";
import { TopicWorkspace } from "../topics/TopicWorkspace.jsx";
import { TopicDialog } from "./TopicDialog.jsx";
import { ConnectItems, ConnectedReview } from "../topics/ConnectedReview.jsx";
import { ConnectedScreen } from "../topics/ConnectedScreen.jsx";
import { ConstructionReview } from "../topics/ConstructionReview.jsx";
import { FunctionReview } from "../topics/FunctionReview.jsx";
import { GeometryScreen } from "../topics/GeometryScreen.jsx";
import { LogicScreen } from "../topics/LogicScreen.jsx";
import { FormulaScreen } from "../topics/LogicReview.jsx";
import { parameterText, rowOf } from "../topics/geometry.js";
import { groupOf } from "../mathitems.js";
import { Working } from "./Working.jsx";

const ADD_TOPICS = ["data", "probability", "counting", "numbers", "sequence", "function", "construction"];

// The remaining items of a document that holds more than the view carries,
// read page by page with "list_math_items".
function useRemainingItems(controller, view) {
  const part = view.mathDocument;
  const documentId = part?.document?.id ?? null;
  const first = part?.nextItemCursor ?? null;
  const order = (part?.document?.items || []).map((ref) => ref.versionId).join(",");
  const [state, setState] = useState({ key: null, items: [], loading: false, error: null });
  const key = first === null || !documentId ? null : `${documentId}:${first}:${order}`;
  useEffect(() => {
    if (!key) return undefined;
    let live = true;
    setState({ key, items: [], loading: true, error: null });
    (async () => {
      const items = [];
      let cursor = first;
      try {
        while (live && cursor !== null && cursor !== undefined) {
          const answer = await controller.read("list_math_items", { notebookId: view.notebook.id, documentId, cursor });
          items.push(...(answer?.items || []));
          cursor = answer?.nextCursor ?? null;
        }
        if (live) setState({ key, items, loading: false, error: null });
      } catch (error) {
        if (live) setState({ key, items, loading: false, error });
      }
    })();
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, key]);
  if (!key || state.key !== key) return { items: [], loading: Boolean(key), error: null };
  return state;
}

// The item view's scroll position: saved with the item view a moment after
// the learner stops scrolling, and restored when the item is selected again
// (once its content is tall enough to hold it).
function useItemScroll(controller, part, itemId) {
  const scroller = useRef(null);
  const pending = useRef(null);
  const timer = useRef(0);
  const saved = useRef(0);
  const restore = useCallback(() => {
    const element = scroller.current;
    const wanted = pending.current;
    if (!element || !wanted) return;
    if (wanted.top === 0 || element.scrollHeight - element.clientHeight >= wanted.top) {
      element.scrollTop = wanted.top;
      saved.current = wanted.top;
      pending.current = null;
    }
  }, []);
  useLayoutEffect(() => {
    clearTimeout(timer.current);
    const line = itemLine(controller, part, itemId);
    const top = Number.isFinite(line.scrollTop) && line.scrollTop > 0 ? line.scrollTop : savedScroll(part, itemId);
    pending.current = itemId ? { itemId, top } : null;
  }, [itemId]);
  useLayoutEffect(restore);
  useEffect(() => {
    const element = scroller.current;
    if (!element || !globalThis.ResizeObserver) return undefined;
    const observer = new ResizeObserver(restore);
    observer.observe(element);
    if (element.firstElementChild) observer.observe(element.firstElementChild);
    return () => observer.disconnect();
  }, [restore, itemId]);
  useEffect(() => () => clearTimeout(timer.current), []);
  // A learner's own scrolling ends a restore that is still waiting.
  const interrupt = () => {
    pending.current = null;
  };
  const onScroll = () => {
    const element = scroller.current;
    if (!element || !itemId || pending.current) return;
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      const top = Math.round(element.scrollTop);
      if (top === saved.current) return;
      saved.current = top;
      controller.editView("working", itemId, { scrollTop: top });
    }, 150);
  };
  return { ref: scroller, onScroll, onWheel: interrupt, onPointerDown: interrupt, onKeyDown: interrupt, onTouchStart: interrupt };
}

// The least heights of the item's view and of its context and values beside
// it in a split; a body shorter than both shows them one under the other.
const VIEW_LEAST = 280;
const CONTEXT_LEAST = 200;

// A callback ref and the height of the element it holds, followed as it
// changes (0 before it is laid out).
function useHeight() {
  const [node, setNode] = useState(null);
  const [height, setHeight] = useState(0);
  useLayoutEffect(() => {
    if (!node) return undefined;
    const measure = () => setHeight(node.clientHeight || 0);
    measure();
    const observer = globalThis.ResizeObserver ? new ResizeObserver(measure) : null;
    observer?.observe(node);
    return () => observer?.disconnect();
  }, [node]);
  return [setNode, height];
}

// The "Add" menu of the item bar: one entry per topic, each opening that
// topic's review dialog.
function AddMenu({ onTopic }) {
  const [open, setOpen] = useState(false);
  // The list opens from the button's left edge; where that would run past
  // the right edge of the box that clips it (the centre column, when the
  // button ends the item bar), it opens from the button's right edge.
  const [fromEnd, setFromEnd] = useState(false);
  const list = useRef(null);
  const holder = useRef(null);
  useFocusAway(open, holder, () => setOpen(false));
  useLayoutEffect(() => {
    if (!open) {
      setFromEnd(false);
      return;
    }
    const node = list.current;
    if (!node || fromEnd) return;
    let right = globalThis.innerWidth || Infinity;
    for (let up = node.parentElement; up && up !== document.body; up = up.parentElement) {
      if (getComputedStyle(up).overflowX !== "visible") right = Math.min(right, up.getBoundingClientRect().right);
    }
    if (node.getBoundingClientRect().right > right + 1) setFromEnd(true);
  }, [open, fromEnd]);
  return (
    <div
      ref={holder}
      className="nb-menu nb-add-menu"
      onKeyDown={(event) => {
        if (event.key === "Escape" && open) {
          event.stopPropagation();
          setOpen(false);
        }
      }}
    >
      <Button size="sm" variant="ghost" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((was) => !was)}>
        {fw.add}
      </Button>
      {open ? (
        <div ref={list} role="menu" aria-label={fw.addMenu} className={fromEnd ? "nb-menu-list nb-menu-from-end" : "nb-menu-list"}>
          {ADD_TOPICS.map((topic) => (
            <button
              key={topic}
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                onTopic(topic);
              }}
            >
              {fw.addTopics[topic]}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export function DocumentStage({ controller, view, onAsk = () => {}, layout = null, setLayout = null, history = null }) {
  const documentPart = view.mathDocument;
  const remaining = useRemainingItems(controller, view);
  const listed = documentPart?.items || [];
  const known = new Set(listed.map((i) => i.itemId));
  const items = [...listed, ...remaining.items.filter((i) => !known.has(i.itemId))];
  const part = { ...documentPart, items };
  const screen = stageScreen(part);
  const selectedId = documentPart?.selectedItemId || items[0]?.itemId || null;
  const selected = items.find((i) => i.itemId === selectedId) || null;
  const [lensChoice, setLensChoice] = useState({ itemId: null, lens: null });
  const [detail, setDetail] = useState({ loading: false, answer: null, error: null });
  const [topic, setTopic] = useState(null);
  const [ratio, setRatio] = useState(null);
  const documentId = documentPart?.document?.id ?? null;
  const scalarItem = screen.kind === "item" ? screen.item : null;
  const scroll = useItemScroll(controller, documentPart, scalarItem?.itemId ?? null);
  // Where the centre is too short for both panes at their least (a window of
  // a small computer), the view and its context follow one another in the
  // view's own scroller instead of each scrolling in a strip. The compact
  // layout stacks its splits already.
  const [workRef, workHeight] = useHeight();
  const stacked = useContext(StackedSplits);
  const short = !stacked && workHeight > 0 && workHeight < VIEW_LEAST + CONTEXT_LEAST;

  useEffect(() => {
    if (!scalarItem) return undefined;
    let live = true;
    setDetail({ loading: true });
    controller.read("read_math_item", { notebookId: view.notebook.id, versionId: scalarItem.versionId }).then(
      (answer) => live && setDetail({ answer }),
      (error) => live && setDetail({ error }),
    );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, scalarItem?.versionId]);

  const openTopic = (name, input = null, start = null) => setTopic({ name, input, start: start ?? (input?.text ? { text: input.text } : null) });
  // A sequence added while a function is the item shown takes its rule from
  // that function (not while an argument, a construction or a group is shown,
  // whatever item the document last selected).
  const shownFunction = screen.kind === "topic" && screen.topic === "function" && screen.item?.kind === "functionSpec" ? screen.item : null;
  const addTopic = (name) => (name === "sequence" && shownFunction ? openTopic(name, null, { sourceFunction: refOf(shownFunction) }) : openTopic(name));
  const closeTopic = () => setTopic(null);
  const dialog = !topic ? null : topic.name === "function" ? (
    <FunctionReview controller={controller} view={view} start={topic.start} onClose={closeTopic} />
  ) : topic.name === "construction" ? (
    <ConstructionReview controller={controller} view={view} start={topic.start} onClose={closeTopic} />
  ) : topic.name === "connected" ? (
    topic.start?.batchId || topic.start?.items ? <ConnectedReview controller={controller} view={view} start={topic.start} onClose={closeTopic} /> : <ConnectItems controller={controller} view={view} onClose={closeTopic} />
  ) : topic.name === "data" ? (
    <DataReview key={`data:${topic.start?.replaceItem?.versionId ?? ""}:${topic.start?.append?.item?.versionId ?? ""}:${topic.start?.runId ?? ""}`} controller={controller} view={view} start={topic.start} onClose={closeTopic} />
  ) : REVIEWED_TOPICS.has(topic.name) ? (
    <TopicReview key={`${topic.name}:${topic.start?.replaceItem?.versionId ?? ""}`} controller={controller} view={view} topic={topic.name} start={topic.start} onClose={() => setTopic(null)} />
  ) : (
    <TopicDialog topic={topic.name} input={topic.input} onClose={() => setTopic(null)} />
  );
  if (items.length === 0) {
    return (
      <div className="nb-document">
        <p className="nb-muted">{fw.empty}</p>
        <AddMenu onTopic={addTopic} />
        {dialog}
      </div>
    );
  }
  const index = items.findIndex((i) => i.itemId === selectedId);
  const ids = items.map((i) => i.itemId);
  const move = (delta) => {
    const order = movedOrder(ids, index, delta);
    if (order) controller.mutate("reorder_math_items", { baseDocumentId: documentId, itemIds: order }).catch(() => {});
  };
  const relation = Boolean(detail.answer?.capability?.result?.left);
  const tabs = ["graph", ...(relation ? ["difference"] : []), "forms", "solutions", "working"];
  const savedLens = scalarItem ? itemLine(controller, documentPart, scalarItem.itemId).lens : null;
  const wanted = lensChoice.itemId === scalarItem?.itemId && lensChoice.lens ? lensChoice.lens : savedLens || "graph";
  const lens = tabs.includes(wanted) || detail.loading ? wanted : "graph";
  const chooseLens = (name) => {
    if (!scalarItem) return;
    setLensChoice({ itemId: scalarItem.itemId, lens: name });
    controller.editView("working", scalarItem.itemId, { lens: name });
  };
  const choose = async (value) => {
    try {
      await controller.flushDrafts();
      for (const [command, payload] of itemBarCommands(value, part)) await controller.mutate(command, payload);
    } catch {
      // Shown in the alert.
    }
  };
  const groups = itemBarGroups(part, fw);
  const hasConnectable = items.some((i) => i.kind !== "formula");

  const itemBar = (
    <div className="nb-row nb-item-bar">
      <label className="nb-field-label">
        {fw.itemChooser}{" "}
        <select aria-label={fw.itemChooser} value={itemBarValue(part)} onChange={(event) => choose(event.target.value)}>
          {groups.map((group, g) => (
            <optgroup key={g} label={group.label}>
              {group.options.map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
      </label>
      {hasConnectable ? (
        <Button size="sm" variant="ghost" onClick={() => openTopic("connected")}>
          {fw.connectItems}
        </Button>
      ) : null}
      <AddMenu onTopic={addTopic} />
      <Button size="sm" variant="ghost" disabled={index <= 0} onClick={() => move(-1)}>
        {fw.moveEarlier}
      </Button>
      <Button size="sm" variant="ghost" disabled={index < 0 || index >= items.length - 1} onClick={() => move(1)}>
        {fw.moveLater}
      </Button>
      {/* A group's screen edits its members with its own Edit, in the group. */}
      {screen.kind === "topic" && screen.topic === "connected" ? null : (
        <Button
          size="sm"
          variant="ghost"
          disabled={!selected}
          onClick={async () => {
            try {
              await controller.mutate("save_expression_draft", { expression: selected.authoredText, intent: "detach", baseDraftId: view.draft?.id ?? null });
              await controller.mutate("prepare_math_items", {
                draftVersionId: controller.view()?.draft?.id ?? null,
                baseDocumentId: documentId,
                replaceItem: refOf(selected),
              });
            } catch {
              // Shown in the alert.
            }
          }}
        >
          {fw.edit}
        </Button>
      )}
      <Button
        size="sm"
        variant="ghost"
        disabled={!selected}
        onClick={() => controller.mutate("remove_math_item", { item: refOf(selected), baseDocumentId: documentId }).catch(() => {})}
      >
        {fw.remove}
      </Button>
    </div>
  );
  const loadingLine = remaining.loading ? <p className="nb-muted" role="status">{fw.loadingItems}</p> : null;
  const remainingError = remaining.error ? <p className="nb-draft-error" role="alert">{errorText(remaining.error)}</p> : null;

  if (screen.kind === "topic" && screen.item && REVIEWED_TOPICS.has(screen.topic)) {
    return (
      <>
        <TopicWorkspace
          key={screen.item.itemId}
          controller={controller}
          view={view}
          topic={screen.topic}
          item={screen.item}
          onAsk={onAsk}
          onReview={(start, other) => openTopic(other ?? screen.topic, null, start)}
          itemBar={
            <>
              {itemBar}
              {loadingLine}
              {remainingError}
            </>
          }
        />
        {dialog}
      </>
    );
  }

  const fullBar = (
    <>
      {itemBar}
      {loadingLine}
      {remainingError}
    </>
  );
  const constructions = documentPart?.geometry?.constructions || [];
  const selectedConstruction = constructions.find((c) => c.ref?.constructionId === documentPart?.geometry?.viewState?.selection?.constructionId) || null;
  const editConstruction = ({ construction, answer }) =>
    openTopic("construction", null, {
      constructionRef: construction.ref,
      title: construction.title,
      scopeRef: answer?.construction?.scopeRef ?? null,
      parameters: answer?.construction?.parameters || [],
      parameterText: parameterText(answer?.construction?.parameters || []),
      rows: (answer?.objects || []).map(rowOf),
    });
  if (screen.kind === "topic" && (screen.topic === "construction" || (screen.topic === "function" && screen.item))) {
    const item = screen.topic === "function" ? screen.item : null;

    return (
      <>
        <GeometryScreen
          key={`${item?.itemId ?? ""}:${selectedConstruction?.ref?.constructionId ?? ""}`}
          controller={controller}
          view={view}
          item={item}
          construction={item ? null : selectedConstruction}
          itemBar={fullBar}
          onAsk={onAsk}
          onFunction={(start) => openTopic("function", null, start)}
          onConstruction={editConstruction}
        />
        {dialog}
      </>
    );
  }
  if (screen.kind === "topic" && screen.topic === "connected") {
    const scopeId = documentPart?.connected?.viewState?.selection?.scopeId;
    const group = (documentPart?.connected?.groups || []).find((g) => g.ref?.scopeId === scopeId) || (screen.item ? groupOf(documentPart, screen.item.itemId) : null);
    if (group) {
      return (
        <>
          <ConnectedScreen
            key={group.ref?.scopeId}
            controller={controller}
            view={view}
            group={group}
            itemBar={fullBar}
            onAsk={onAsk}
          />
          {dialog}
        </>
      );
    }
  }

  if (screen.kind === "topic" && screen.topic === "logic") {
    const proofId = documentPart?.logic?.viewState?.selection?.proofId;
    const proof = !screen.item ? (documentPart?.logic?.proofs || []).find((p) => p.proofId === proofId) : null;
    if (proof) {
      return (
        <>
          <LogicScreen key={proof.proofId} controller={controller} view={view} proof={proof} itemBar={fullBar} onAsk={onAsk} />
          {dialog}
        </>
      );
    }
    if (screen.item) {
      return (
        <>
          <FormulaScreen key={screen.item.itemId} controller={controller} view={view} item={screen.item} itemBar={fullBar} onAsk={onAsk} />
          {dialog}
        </>
      );
    }
  }

  if (screen.kind !== "item") {
    const name = fw.topicNames[screen.topic] || screen.topic;
    return (
      <div className="nb-document">
        {itemBar}
        {loadingLine}
        {remainingError}
        <p className="nb-muted nb-topic-unavailable" role="status">
          {screen.kind === "proofGone" ? fw.proofGone : fw.itemUnavailable(name)}
        </p>
        {screen.item ? (
          <div className="nb-item-notation">
            <pre>{screen.item.authoredText}</pre>
          </div>
        ) : null}
        {dialog}
      </div>
    );
  }

  const contextPane = (
    <div className="nb-item-context">
      {detail.answer ? <ContextAndValues key={scalarItem.itemId} controller={controller} view={view} detail={detail.answer} onTopic={openTopic} /> : null}
      <Button
        size="sm"
        variant="ghost"
        onClick={() =>
          onAsk({
            kind: "item",
            text: scalarItem.authoredText,
            record: { kind: "item", itemRef: refOf(scalarItem), contextVersionId: scalarItem.contextVersionId ?? null },
          })
        }
      >
        {scalarItem.contextVersionId ? fw.askItem : fw.askText}
      </Button>
      {history}
    </div>
  );
  const viewPane = (
    <div className="nb-item-scroll" {...scroll} data-testid="item-view-scroll">
      <section aria-label={lens === "working" ? fw.views.working : fw.selectedItem}>
        {lens === "working" ? (
          <Working key={scalarItem.itemId} controller={controller} view={view} item={scalarItem} items={items} assumptionRefs={detail.answer?.context?.assumptions} symbols={detail.answer?.context?.symbols} onAsk={onAsk} />
        ) : detail.loading ? (
          <p className="nb-muted">{fw.opening}</p>
        ) : detail.error ? (
          <p className="nb-draft-error" role="alert">
            {errorText(detail.error)}
          </p>
        ) : (
          <ItemView controller={controller} view={view} item={scalarItem} detail={detail.answer} lens={lens} onWorking={() => chooseLens("working")} />
        )}
      </section>
      {short ? contextPane : null}
    </div>
  );
  const splitRatio = layout?.ratios?.["math-work"] ?? ratio ?? 0.7;
  return (
    <div className="nb-document">
      {itemBar}
      {loadingLine}
      {remainingError}
      <div className="nb-item-notation">
        <MathText text={itemLatex(detail.answer?.capability?.result?.notation, scalarItem.authoredText)} display />
      </div>
      <div role="tablist" className="nb-tabs">
        {tabs.map((name) => (
          <button key={name} type="button" role="tab" aria-selected={lens === name} className="nb-tab" onClick={() => chooseLens(name)}>
            {fw.views[name]}
          </button>
        ))}
      </div>
      <div className="nb-item-work" ref={workRef}>
        {short ? (
          viewPane
        ) : (
          <Split
            id="math-work"
            axis="vertical"
            ratio={splitRatio}
            minFirst={VIEW_LEAST}
            minSecond={CONTEXT_LEAST}
            onRatio={(value, persist) => {
              if (layout && setLayout) setLayout({ ...layout, ratios: { ...layout.ratios, "math-work": value } }, { persist });
              else setRatio(value);
            }}
            first={{ id: "view", label: lens === "working" ? fw.views.working : fw.selectedItem, content: viewPane }}
            second={{ id: "context", label: fw.contextAndValues, content: contextPane }}
          />
        )}
      </div>
      {dialog}
    </div>
  );
}
