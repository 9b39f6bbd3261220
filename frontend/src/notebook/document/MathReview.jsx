// The review that turns the draft into a document's items: a choice per line
// (the role it is kept as, what it applies to, its domain and target), checked
// again after a correction and accepted as a whole.
import { useCallback, useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { errorText } from "../../errors.js";
import { foundationWorkspaceWords as fw, mathReviewWords as words } from "../../use-color-mode.js";
import {
  batchStale,
  batchTaken,
  choicesPayload,
  defaultAssignment,
  initialChoices,
  meaningRole,
  roleModes,
  functionFields,
  shortText,
  formLatex,
  itemLatex,
} from "../mathitems.js";
import { refOf } from "./items.js";
import { DataReview } from "../topics/DataReview.jsx";
import { TopicReview } from "../topics/TopicReview.jsx";
import { REVIEWED_TOPICS } from "../topics/topics.js";
import { TopicDialog } from "./TopicDialog.jsx";
import { ConnectedReview } from "../topics/ConnectedReview.jsx";
import { FunctionReview } from "../topics/FunctionReview.jsx";
import { words as allWords } from "../../use-color-mode.js";
import { LimitedText } from "../LimitedText.jsx";
import { LogicReview } from "../topics/LogicReview.jsx";

const cw = allWords.connectedReviewWords;

// What the empty writing field shows: examples of what the chosen family reads.
export function placeholderOf(family) {
  if (family === "connected") return cw.placeholder;
  if (family === "logic") return allWords.logicReviewWords.placeholder;
  return words.placeholder;
}

const FAMILIES = ["algebra", "connected", "function", "sequence", "numbers", "counting", "probability", "data", "logic"];

// Families reviewed in the interpretation pane itself; the others open their
// topic's review dialog with the draft as input.
const PANE_FAMILIES = new Set(["algebra", "connected", "logic"]);

// Fetches the view's review batch when it is new, and keeps its choices.
function useReviewBatch(controller, view, draftText) {
  const [entry, setEntry] = useState(null); // { batch, choices, textAtArrival, checked }
  const [error, setError] = useState(null);
  const batchId = view.mathReviewBatchId ?? null;
  const documentBatch = view.mathDocument?.document?.reviewBatchId ?? null;
  const wanted = batchId && batchId !== documentBatch ? batchId : null;
  const textRef = useRef(draftText);
  textRef.current = draftText;
  useEffect(() => {
    if (!wanted) {
      setEntry(null);
      return;
    }
    let live = true;
    controller.read("review_math_items", { notebookId: view.notebook.id, batchId: wanted }).then(
      (batch) => live && setEntry({ batch, choices: initialChoices(batch), textAtArrival: textRef.current, unchecked: new Set() }),
      (failure) => live && setError(failure),
    );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, wanted]);
  return { entry, setEntry, error, setError };
}

function ItemChoice({ item, index, choice, onChoice, batchItems, savedItems, selectedItemId, documentHasItems, onCheck }) {
  const [correcting, setCorrecting] = useState(false);
  const modes = roleModes({ ...item, correctedText: choice.text }, index, documentHasItems);
  const roleLabel = (mode) => (mode === "acceptMeaning" ? words.roles[meaningRole(item)] : words.roles[mode]);
  const symbols = (item.context?.symbols || []).filter((s) => (meaningRole(item) === "functionDefinition" ? s.role === "boundArgument" : s.role !== "function"));
  const assignment = choice.mode === "given" || choice.mode === "evaluation";
  return (
    <li className="nb-review-item">
      <div className="nb-review-notation">{item.notation ? <MathText text={itemLatex(item.notation, item.text)} /> : <pre>{item.text}</pre>}</div>
      <div className="nb-row">
        <button type="button" className="nb-link" aria-expanded={correcting} onClick={() => setCorrecting((open) => !open)}>
          {words.correct}
        </button>
      </div>
      {correcting ? (
        <div className="nb-row">
          <LimitedText
            aria-label={words.correctItem(index + 1)}
            noteId={`nb-correct-${index}-cut`}
            rows={2}
            value={choice.text ?? item.text ?? ""}
            onChange={(event) => onChoice({ ...choice, text: event.target.value }, true)}
          />
          <Button size="sm" variant="outline" onClick={onCheck}>
            {words.check}
          </Button>
        </div>
      ) : null}
      <label className="nb-field-label nb-choice">
        <span>{words.keepAs}</span>
        <select
          aria-label={words.role(index + 1)}
          value={choice.mode}
          onChange={(event) => {
            const mode = event.target.value;
            const assigning = mode === "given" || mode === "evaluation";
            const target = assigning && !choice.forItem && choice.forIndex === undefined ? defaultAssignment(index, savedItems, selectedItemId) : {};
            onChoice({ ...choice, mode, ...target });
          }}
        >
          {modes.map((mode) => (
            <option key={mode} value={mode}>
              {roleLabel(mode)}
            </option>
          ))}
        </select>
      </label>
      {assignment ? (
        <label className="nb-field-label nb-choice">
          <span>{words.forItem}</span>
          <select
            aria-label={words.target(index + 1)}
            value={choice.forItem ? `saved:${choice.forItem.itemId}` : `batch:${choice.forIndex ?? 0}`}
            onChange={(event) => {
              const [kind, id] = event.target.value.split(":");
              if (kind === "batch") onChoice({ ...choice, forIndex: Number(id), forItem: undefined });
              else onChoice({ ...choice, forItem: refOf(savedItems.find((s) => s.itemId === id)), forIndex: undefined });
            }}
          >
            {batchItems.slice(0, index).map((other, i) => (
              <option key={`b${i}`} value={`batch:${i}`}>
                {`${i + 1}. ${shortText(other.text, 35)}`}
              </option>
            ))}
            {savedItems
              .filter((s) => s.contextVersionId)
              .map((saved) => (
                <option key={saved.itemId} value={`saved:${saved.itemId}`}>
                  {words.saved(shortText(saved.authoredText, 35))}
                </option>
              ))}
          </select>
        </label>
      ) : choice.mode === "acceptMeaning" && item.context ? (
        <>
          <label className="nb-field-label nb-choice">
            <span>{words.domain}</span>
            <select value={choice.domain} onChange={(event) => onChoice({ ...choice, domain: event.target.value })}>
              <option value="real">{words.domainNames.real}</option>
              <option value="complex">{words.domainNames.complex}</option>
            </select>
          </label>
          {symbols.length > 1 ? (
            <label className="nb-field-label nb-choice">
              <span>{words.targetSymbol}</span>
              <select value={choice.targetSymbolId || ""} onChange={(event) => onChoice({ ...choice, targetSymbolId: event.target.value })}>
                {symbols.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.name}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
        </>
      ) : null}
      {(item.conditions || []).map((line, i) => (
        <MathText key={i} text={formLatex(line)} />
      ))}
      {item.diagnostic ? <p className="nb-muted">{errorText(item.diagnostic)}</p> : null}
      {item.capability?.diagnostic ? <p className="nb-muted">{errorText(item.capability.diagnostic)}</p> : null}
    </li>
  );
}

// The area that scrolls `element` into view: its nearest ancestor that
// scrolls, or null.
function scrollerOf(element) {
  for (let up = element?.parentElement; up; up = up.parentElement) {
    const { overflowY } = getComputedStyle(up);
    if ((overflowY === "auto" || overflowY === "scroll") && up.scrollHeight > up.clientHeight + 1) return up;
  }
  return null;
}

// When a review of the draft begins (after "Review mathematics", below the
// writing in a column that scrolls), and when a family's review arrives, the
// family tabs are brought to the top of the area that holds them: the choice
// of family, the review under it and the button that uses it are what the
// learner reads next. The column has its final form (a split that stacks
// does so as it is drawn) by the next frame.
function useFamiliesInView(tabs, reviewing) {
  const frame = useRef(0);
  const bringUp = useCallback(() => {
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      const element = tabs.current;
      const scroller = scrollerOf(element);
      if (!element || !scroller) return;
      const room = scroller.getBoundingClientRect();
      const top = element.getBoundingClientRect().top - room.top;
      if (top > room.height * 0.2 || top < 0) scroller.scrollTop += top - 8;
    });
  }, [tabs]);
  useEffect(() => {
    if (reviewing) bringUp();
    return () => cancelAnimationFrame(frame.current);
  }, [bringUp, reviewing]);
  return bringUp;
}

// The Mathematics tab with a document (or a review under way).
export function MathReview({ controller, view, draft, preview = null }) {
  const [family, setFamily] = useState(() => (view.mathDocument?.connected?.viewState?.selection ? "connected" : "algebra"));
  const [topic, setTopic] = useState(null);
  const [busy, setBusy] = useState(false);
  const review = useReviewBatch(controller, view, draft.text);
  const { setEntry, error, setError } = review;
  const familyTabs = useRef(null);
  const reviewBatch = view.mathReviewBatchId ?? null;
  const bringFamiliesUp = useFamiliesInView(familyTabs, Boolean(reviewBatch) && reviewBatch !== (view.mathDocument?.document?.reviewBatchId ?? null));
  const document = view.mathDocument?.document || null;
  const items = view.mathDocument?.items || [];
  const taken = review.entry && batchTaken(review.entry.batch, { documentId: document?.id ?? null, items });
  const entry = taken ? null : review.entry;
  const stale =
    entry &&
    batchStale(entry.batch, {
      draftVersionId: view.draft?.id ?? null,
      documentId: document?.id ?? null,
      draftText: draft.text,
      textAtArrival: entry.textAtArrival,
    });

  const prepare = async () => {
    setBusy(true);
    setError(null);
    try {
      await controller.flushDrafts();
      const draftVersionId = controller.view()?.draft?.id ?? null;
      const answer = await controller.mutate("prepare_math_items", { draftVersionId, baseDocumentId: document?.id ?? null });
      const after = controller.view();
      const batchId = answer?.mathReviewBatchId ?? answer?.changes?.mathReviewBatchId ?? after?.mathReviewBatchId;
      if (!batchId) setError({ message: words.notPrepared });
    } catch {
      // Shown in the alert.
    } finally {
      setBusy(false);
    }
  };

  const [connectedBatch, setConnectedBatch] = useState(null);
  const reviewConnected = async () => {
    setBusy(true);
    setError(null);
    try {
      await controller.flushDrafts();
      const draftVersionId = controller.view()?.draft?.id ?? null;
      const answer = await controller.mutate("prepare_math_items", { draftVersionId, baseDocumentId: document?.id ?? null });
      const batchId = answer?.mathReviewBatchId ?? answer?.changes?.mathReviewBatchId ?? controller.view()?.mathReviewBatchId;
      if (batchId) setConnectedBatch(batchId);
      else setError({ message: words.notPrepared });
    } catch {
      // Shown in the alert.
    } finally {
      setBusy(false);
    }
  };

  const recheck = async () => {
    try {
      const batch = await controller.read("review_math_items", {
        notebookId: view.notebook.id,
        batchId: entry.batch.batchId,
        choices: choicesPayload(entry.choices),
      });
      setEntry({ ...entry, batch, unchecked: new Set() });
    } catch (failure) {
      setError(failure);
    }
  };

  const accept = async () => {
    setBusy(true);
    try {
      await controller.mutate("accept_math_items", {
        batchId: entry.batch.batchId,
        baseDocumentId: entry.batch.baseDocumentId ?? null,
        choices: choicesPayload(entry.choices),
      });
      setEntry(null);
    } catch {
      // Shown in the alert.
    } finally {
      setBusy(false);
    }
  };

  const batchItems = entry?.batch?.items || [];
  const reviewed = Boolean(entry) && !stale;
  return (
    <div className="nb-math-review">
      <div ref={familyTabs} role="tablist" aria-label={words.families} className="nb-tabs nb-family-tabs">
        {FAMILIES.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={family === name}
            aria-haspopup={PANE_FAMILIES.has(name) ? undefined : "dialog"}
            className="nb-tab"
            onClick={() => {
              if (!PANE_FAMILIES.has(name)) {
                setTopic(name);
                return;
              }
              // The chosen family's review opens under the tabs: they come to
              // the top of the column, as when a review begins, so that the
              // button that starts it shows.
              setFamily(name);
              bringFamiliesUp();
            }}
          >
            {words.familyNames[name]}
          </button>
        ))}
      </div>
      {topic === "function" ? <FunctionReview controller={controller} view={view} start={{ ...functionFields(draft.text), fromDraft: true }} onClose={() => setTopic(null)} /> : null}
      {connectedBatch ? <ConnectedReview controller={controller} view={view} start={{ batchId: connectedBatch }} onClose={() => setConnectedBatch(null)} /> : null}
      {topic === "data" ? <DataReview controller={controller} view={view} start={{ text: draft.text, fromDraft: true, baseDraftId: view.draft?.id ?? null }} onClose={() => setTopic(null)} /> : null}
      {topic && topic !== "data" && REVIEWED_TOPICS.has(topic) ? <TopicReview controller={controller} view={view} topic={topic} start={{ text: draft.text, fromDraft: true, baseDraftId: view.draft?.id ?? null }} onClose={() => setTopic(null)} /> : null}
      {topic && topic !== "function" && !REVIEWED_TOPICS.has(topic) ? <TopicDialog topic={topic} input={{ label: words.transcription, text: draft.text }} onClose={() => setTopic(null)} /> : null}
      <label className="nb-field-label" htmlFor="nb-expression">
        {words.transcription}
      </label>
      <LimitedText
        id="nb-expression"
        className="nb-expression"
        rows={3}
        spellCheck={false}
        value={draft.text}
        placeholder={placeholderOf(family)}
        onChange={(event) => controller.editExpression(event.target.value)}
      />
      {preview}
      {family === "connected" ? (
        <div className="nb-row">
          <Button onClick={reviewConnected} disabled={busy || !draft.text.trim()}>
            {cw.reviewWriting}
          </Button>
        </div>
      ) : null}
      {family === "logic" ? <LogicReview controller={controller} view={view} draft={draft} onReviewed={bringFamiliesUp} /> : null}
      {family !== "algebra" && family !== "connected" && family !== "logic" ? (
        <p className="nb-muted nb-topic-unavailable" role="status">
          {fw.topicUnavailable(fw.topicNames[family])} {fw.topicKept}
        </p>
      ) : null}
      {/* The review's use stands with the buttons that start it, in view above
          the items however many there are. */}
      <div className="nb-row" hidden={family !== "algebra"}>
        <Button variant={reviewed ? "outline" : "default"} onClick={prepare} disabled={busy || !draft.text.trim()}>
          {words.review}
        </Button>
        {reviewed ? (
          <Button onClick={accept} disabled={busy || entry.unchecked.size > 0}>
            {words.use}
          </Button>
        ) : null}
        <Button
          variant="outline"
          disabled={busy || !draft.text.trim()}
          onClick={() => controller.mutate("save_expression_draft", { expression: draft.text, intent: "detach", baseDraftId: view.draft?.id ?? null }).catch(() => {})}
        >
          {words.useAsTyped}
        </Button>
      </div>
      {error && family !== "logic" ? <p className="nb-draft-error" role="alert">{errorText(error)}</p> : null}
      {family !== "algebra" ? null : !entry ? (
        <p className="nb-muted">{words.noBatch}</p>
      ) : stale ? (
        <p className="nb-muted" role="status">{words.stale}</p>
      ) : (
        <div className="nb-review-batch">
          <div className="small-label">{words.heading(batchItems.length)}</div>
          <ol>
            {batchItems.map((item, index) => (
              <ItemChoice
                key={index}
                item={item}
                index={index}
                choice={entry.choices[index]}
                batchItems={batchItems}
                savedItems={items}
                selectedItemId={view.mathDocument?.selectedItemId ?? null}
                documentHasItems={items.length > 0}
                onCheck={recheck}
                onChoice={(choice, corrected) => {
                  const choices = entry.choices.map((old, i) => (i === index ? choice : old));
                  const unchecked = new Set(entry.unchecked);
                  if (corrected) unchecked.add(index);
                  setEntry({ ...entry, choices, unchecked });
                }}
              />
            ))}
          </ol>
        </div>
      )}
    </div>
  );
}
