// The companion column: the conversation with the tutor and the question
// composer.
import { useEffect, useRef, useState } from "react";

import { Button } from "../components/Button.jsx";
import { MathText } from "../components/MathText.jsx";
import { errorText } from "../errors.js";
import { conversationWords as words } from "../use-color-mode.js";
import { useEarlier } from "./earlier.js";
import { evaluationLatex } from "./exploration/polynomial.js";
import { guideProfile } from "./Guide.jsx";
import { formLatex } from "./mathitems.js";
import { MessageText } from "./MessageText.jsx";

const TERMINAL_NOTES = new Set(["incomplete", "interrupted", "failed", "canceled"]);
export const STREAM_REFRESH_MS = 50;
const QUESTION_LIMIT = 6000;
// The profile of guides made from the polynomial exploration.
const POLYNOMIAL_PROFILE = "polynomial-guide-v1";

// The streamed text, refreshed at most every 50 ms.
function useThrottled(text) {
  const [shown, setShown] = useState(text);
  const last = useRef(0);
  useEffect(() => {
    const wait = Math.max(0, last.current + STREAM_REFRESH_MS - Date.now());
    const timer = setTimeout(() => {
      last.current = Date.now();
      setShown(text);
    }, wait);
    return () => clearTimeout(timer);
  }, [text]);
  return shown;
}

const STOPPED = new Set(["incomplete", "interrupted", "canceled"]);

// The guide a tutor message produced, from the view's guide summaries.
export function guideOfMessage(message, guides = []) {
  const id = message.guideId ?? message.requestId ?? null;
  return id ? guides.find((guide) => guide.id === id) || null : null;
}

function GuideMessage({ guide, activity, controller, running, onOpenGuide }) {
  const pending = guide.status === "pending";
  const waiting = activity?.guideId === guide.id && activity?.status === "waiting_to_save";
  return (
    <div className="nb-guide-message">
      {guide.title ? <p>{guide.title}</p> : null}
      {pending || waiting ? <p className="nb-muted" role="status">{waiting ? words.waitingToSave : words.preparing}</p> : null}
      {guide.diagnostic ? <p className="nb-muted">{errorText(guide.diagnostic)}</p> : null}
      <div className="nb-row">
        {guide.checkStatus && onOpenGuide ? (
          <Button size="sm" variant="outline" onClick={() => onOpenGuide(guide.id)}>
            {words.openGuide}
          </Button>
        ) : null}
        {!pending && !waiting ? (
          <Button size="sm" variant="ghost" disabled={running} onClick={() => controller.mutate("retry_guide", { guideId: guide.id }).catch(() => {})}>
            {words.tryAgain}
          </Button>
        ) : null}
      </div>
    </div>
  );
}

function Message({ message, controller, running, guides, activity, onOpenGuide, onInspect }) {
  const mine = message.role === "user" || message.author === "learner" || message.kind === "question";
  const guide = mine ? null : guideOfMessage(message, guides);
  // Why it ended, in the interface's words: never the service's name for it.
  const reason = Object.hasOwn(words.reasons, message.terminalReason ?? "") ? words.reasons[message.terminalReason] : null;
  const note = TERMINAL_NOTES.has(message.status) ? `${message.text ? words.retained(words.states[message.status]) : words.requestFailed}${reason ? ` · ${reason}` : ""}` : null;
  const context = message.questionContext;
  return (
    <li className={mine ? "nb-message nb-message-mine" : "nb-message"}>
      <div className="small-label">{mine ? words.you : words.lumaro}</div>
      {mine ? (
        <p className="nb-message-plain">{message.text}</p>
      ) : guide ? (
        <GuideMessage guide={guide} activity={activity} controller={controller} running={running} onOpenGuide={onOpenGuide} />
      ) : message.text ? (
        <MessageText text={message.text} />
      ) : message.status === "failed" ? (
        <p>{words.failedEmpty}</p>
      ) : null}
      {note && !guide ? <p className="nb-muted">{note}</p> : null}
      {mine ? null : (
        <div className="nb-row nb-message-actions">
          {context?.kind === "guideStep" && onOpenGuide ? (
            <Button size="sm" variant="ghost" onClick={() => onOpenGuide(context.guideId, context.stepId)}>
              {words.viewStep}
            </Button>
          ) : null}
          {message.mathRevisionId && onInspect ? (
            <Button size="sm" variant="ghost" onClick={() => onInspect({ id: message.mathRevisionId })}>
              {words.viewContext}
            </Button>
          ) : null}
          {!guide && message.text && STOPPED.has(message.status) && message.terminalReason !== "filtered" ? (
            <Button size="sm" variant="ghost" disabled={running} onClick={() => controller.mutate("continue_tutor", { messageId: message.id }).catch(() => {})}>
              {words.continueResponse}
            </Button>
          ) : null}
        </div>
      )}
    </li>
  );
}

export function Conversation({ controller, view, tutor, activity = null, onOpenGuide = null, onInspect = null }) {
  const streaming = useThrottled(tutor?.notebookId === view.notebook.id ? tutor.text : "");
  const pages = useEarlier(controller, view, { listKey: "messages", moreKey: "messagesHasMore", beforeKey: "beforeMessageId" });
  // Earlier pages first; within the conversation, by creation time.
  const messages = [...pages.older, ...view.messages].sort((a, b) => String(a.createdAt || "").localeCompare(String(b.createdAt || "")));
  const guides = view.guides || [];
  const running = Boolean(tutor);
  const earlier = tutor?.mathRevisionId && tutor.mathRevisionId !== (view.mathRevision?.id ?? null);
  return (
    <section className="nb-conversation" aria-label={words.conversation}>
      <h3 className="small-label">{words.conversation}</h3>
      {pages.more ? (
        <Button size="sm" variant="ghost" disabled={pages.loading} onClick={() => pages.load(messages[0]?.id)}>
          {words.loadEarlier}
        </Button>
      ) : null}
      {messages.length === 0 && !streaming ? <p className="nb-muted">{words.empty}</p> : null}
      <ol className="nb-messages">
        {messages.map((message) => (
          <Message
            key={message.id}
            message={message}
            controller={controller}
            running={running}
            guides={guides}
            activity={activity}
            onOpenGuide={onOpenGuide}
            onInspect={onInspect}
          />
        ))}
        {tutor?.notebookId === view.notebook.id ? (
          <li className="nb-message">
            <div className="small-label">{words.lumaro}</div>
            {earlier ? <p className="nb-muted">{words.earlierRevision}</p> : null}
            {streaming ? <MessageText text={streaming} /> : <p className="nb-muted">{words.thinking}</p>}
          </li>
        ) : null}
      </ol>
    </section>
  );
}

export function CompanionContext({ view, result, evaluation }) {
  return (
    <div className="nb-companion-context">
      <div className="small-label">{words.wondering}</div>
      {result ? (
        <div>
          <MathText text={formLatex(`p(x) = ${result.forms?.expanded ?? result.expression}`)} />
        </div>
      ) : (
        <p className="nb-muted">{words.nextQuestion}</p>
      )}
      {evaluationLatex(evaluation) ? (
        <div>
          <MathText text={evaluationLatex(evaluation)} />
        </div>
      ) : null}
    </div>
  );
}

// The question composer. Sending needs text, no running response and a
// configured companion; without one the composer says so and the rest of the
// page stays usable.
// The running request of any notebook as the composer words it: a guide of
// this notebook preparing or waiting to save, or a response in another.
function Activity({ controller, view, activity, onOpenNotebook }) {
  if (!activity || !activity.notebookId) return null;
  const waiting = activity.status === "waiting_to_save";
  if (activity.notebookId === view.notebook.id) {
    if (!activity.guideId) return null;
    return (
      <div className="nb-row nb-activity-line" role="status">
        <span>{waiting ? words.waitingToSave : words.preparingShort}</span>
        {waiting ? (
          <Button
            type="button"
            size="sm"
            variant="outline"
            onClick={() =>
              controller
                .read("retry_guide_result_save", { notebookId: view.notebook.id, guideId: activity.guideId, requestId: activity.guideId })
                .then(() => controller.refreshActivity?.(), (error) => controller.setError?.(error))
            }
          >
            {words.retrySaving}
          </Button>
        ) : (
          <Button type="button" size="sm" variant="ghost" onClick={() => controller.cancel(activity.requestId ?? activity.guideId, view.notebook.id).catch((error) => controller.setError?.(error))}>
            {words.stopGuide}
          </Button>
        )}
      </div>
    );
  }
  const title = activity.title || "";
  return (
    <div className="nb-row nb-activity-line" role="status">
      <span>{waiting ? words.guideWaitingIn(title) : words.respondingIn(title)}</span>
      {onOpenNotebook ? (
        <Button type="button" size="sm" variant="outline" onClick={() => onOpenNotebook(activity.notebookId)}>
          {words.openInvestigation}
        </Button>
      ) : null}
      {waiting ? null : (
        <Button type="button" size="sm" variant="ghost" onClick={() => controller.cancel(activity.requestId, activity.notebookId).catch((error) => controller.setError?.(error))}>
          {words.stopResponse}
        </Button>
      )}
    </div>
  );
}

// How a saved question's context is labelled: the read that finds the record
// it names and the text shown from the answer.
const CONTEXT_READS = {
  item: (context) => ["read_math_item", { versionId: context.itemRef?.versionId }, (answer) => answer?.item?.authoredText],
  workingStep: (context) => ["read_working_step", { stepId: context.stepId }, (answer) => answer?.conclusion?.authoredText],
  sourceReading: (context) => ["read_page_reading", { readingId: context.passages?.[0]?.readingVersionId }, (answer) => answer?.text],
};

// The context kept with the notebook's saved question draft, labelled for the
// composer once its record has been read: a question restored with the
// notebook stays about what it was about. Null for the current notebook.
export function useSavedQuestionContext(controller, view) {
  const saved = view?.questionDraft?.context ?? null;
  const key = saved && saved.kind && saved.kind !== "current" ? JSON.stringify(saved) : null;
  const notebookId = view?.notebook?.id ?? null;
  const [label, setLabel] = useState({ key: null, text: null });
  useEffect(() => {
    const read = key ? CONTEXT_READS[saved.kind] : null;
    if (!read || !notebookId) return undefined;
    let live = true;
    const [command, args, text] = read(saved);
    Promise.resolve()
      .then(() => controller.read(command, { notebookId, ...args }))
      .then(
        (answer) => live && setLabel({ key, text: text(answer) ?? null }),
        // A record that cannot be read still names its kind.
        () => live && setLabel({ key, text: null }),
      );
    return () => {
      live = false;
    };
  }, [controller, notebookId, key]);
  if (!key) return null;
  const text = label.key === key ? label.text : null;
  if (saved.kind === "guideStep") {
    const guide = (view.guides || []).find((g) => g.id === saved.guideId);
    return { kind: "guideStep", title: null, profile: guide ? guideProfile(guide).id : null, record: saved };
  }
  return { kind: saved.kind, text, record: saved };
}

// A JSON value written with its object keys sorted: two contexts are the same
// when these texts are.
function sortedText(value) {
  if (Array.isArray(value)) return `[${value.map(sortedText).join(",")}]`;
  if (value && typeof value === "object")
    return `{${Object.keys(value)
      .sort()
      .map((key) => `${JSON.stringify(key)}:${sortedText(value[key])}`)
      .join(",")}}`;
  return JSON.stringify(value ?? null);
}

// The document's current selection as a question context: the selected item
// with its context version. Null without a document or a selected item. A
// topic item (counting, numbers, a sequence...) is asked about through one of
// its inputs or results on its own screen; as a whole it can only be guided,
// so its question is kept with the current context and the guide names it.
export function selectionContext(view) {
  const part = view?.mathDocument;
  const item = (part?.items || []).find((i) => i.itemId === part?.selectedItemId);
  if (!item?.versionId) return null;
  if (item.family?.id && item.family.id !== "scalar-v1") {
    return { kind: "topicItem", text: item.authoredText ?? "", itemRef: { itemId: item.itemId, versionId: item.versionId }, record: { kind: "current" } };
  }
  return {
    kind: "item",
    text: item.authoredText ?? "",
    record: { kind: "item", itemRef: { itemId: item.itemId, versionId: item.versionId }, contextVersionId: item.contextVersionId ?? null },
  };
}

// What a guide started from a proof or an algebra group names besides the
// question: the proof, the group's scope with its item, or the system.
export function guideSubject(attached) {
  const record = attached?.record;
  if (attached?.kind === "logicProof" && record?.proofRef) return { proofRef: record.proofRef };
  if (attached?.kind === "algebraItem" && record?.scopeRef && record?.itemRef) return { scope: record.scopeRef, item: record.itemRef };
  if (attached?.kind === "algebraSystem" && record?.systemRef && attached.scopeRef) return { scope: attached.scopeRef, system: record.systemRef };
  return {};
}

export function Composer({ controller, view, state, context = null, onContext = () => {}, onOpenNotebook = null }) {
  const notebookId = view.notebook.id;
  // The question is kept in the notebook's question draft, saved after a
  // pause: it outlives the composer (another notebook, closing the window).
  const [text, setText] = useState(() => controller.questionDraft?.(notebookId)?.text ?? view.questionDraft?.text ?? "");
  const attached = context && context.kind !== "current" && context.kind !== "guideStep" ? context : null;
  const step = context?.kind === "guideStep" ? context : null;
  const questionContext = attached ? attached.record : step ? step.record : { kind: "current" };
  const contextKey = sortedText(questionContext);
  const edit = (next) => {
    setText(next);
    controller.editQuestion?.(next, questionContext, notebookId);
  };
  // A question already typed is saved again when another context is chosen
  // for it.
  const savedContext = useRef(contextKey);
  useEffect(() => {
    if (savedContext.current === contextKey) return;
    savedContext.current = contextKey;
    if (text) controller.editQuestion?.(text, questionContext, notebookId);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [contextKey]);
  // A save that failed keeps the text here; the next edit sends it again.
  const questionError = controller.questionDraft?.(notebookId)?.error ?? null;
  const [sending, setSending] = useState(false);
  const selection = selectionContext(view);
  const useSelection =
    selection && sortedText(selection.record) !== sortedText((attached || step)?.record ?? null) ? (
      <Button type="button" size="sm" variant="ghost" onClick={() => onContext(selection)}>
        {words.useSelection}
      </Button>
    ) : null;
  const configured = Boolean(state.providers?.tutorAvailable);
  const running = Boolean(state.tutor) || state.globalTutor?.status === "pending";
  const canSend = Boolean(text.trim()) && !running && configured && !sending;
  const topicItem = attached?.kind === "topicItem";
  // Guides start from an item with its context, an argument, or the accepted
  // polynomial.
  let guideOk = false;
  let guideTip = words.guideTips.accept;
  if (attached?.kind === "logicProof") [guideOk, guideTip] = [Boolean(attached.record?.proofRef), words.guideTips.argument];
  else if (attached?.kind === "algebraItem" || attached?.kind === "algebraSystem") [guideOk, guideTip] = [Object.keys(guideSubject(attached)).length > 0, words.guideTips.item];
  else if (attached?.kind === "item") [guideOk, guideTip] = [Boolean(attached.record?.contextVersionId), words.guideTips.item];
  else if (topicItem) [guideOk, guideTip] = [true, words.guideTips.item];
  else if (attached) [guideOk, guideTip] = [false, words.guideTips.returnFirst];
  else if (view.result) [guideOk, guideTip] = [true, words.guideTips.investigation];
  const send = async (command) => {
    if (!canSend) return;
    setSending(true);
    try {
      // The question is asked as its draft is saved: with this text and context.
      const buffer = controller.questionDraft(notebookId);
      if (buffer.text !== text || sortedText(buffer.context ?? { kind: "current" }) !== contextKey) {
        controller.editQuestion(text, questionContext, notebookId);
      }
      const saved = await controller.prepareQuestion(notebookId);
      const draftId = saved?.id ?? null;
      // A question about a guide step keeps the revision only for a guide of
      // the polynomial exploration.
      const keepRevision = !attached && (!step || step.profile === POLYNOMIAL_PROFILE);
      const payload = { questionDraftVersionId: draftId, mathRevisionId: keepRevision ? (view.mathRevision?.id ?? null) : null };
      // A guide on a selected item names the item it is made for.
      if (command === "start_guide" && attached?.kind === "item" && attached.record?.itemRef) payload.item = attached.record.itemRef;
      if (command === "start_guide" && topicItem) payload.item = attached.itemRef;
      if (command === "start_guide") Object.assign(payload, guideSubject(attached));
      await controller.mutate(command, payload);
      setText("");
    } catch {
      // Shown in the alert.
    } finally {
      setSending(false);
    }
  };
  const configuration = state.providers?.configuration || null;
  return (
    <form
      className="nb-composer"
      onSubmit={(event) => {
        event.preventDefault();
        if (!topicItem) send("ask_tutor");
      }}
    >
      {attached ? (
        <div className="nb-row nb-question-context">
          <span className="small-label">{words.questionAbout}</span>
          <span>{Object.hasOwn(words.contextNames, attached.kind) ? words.contextNames[attached.kind] : words.contextNames.other}</span>
          {attached.text ? <span className="nb-muted">{String(attached.text).slice(0, 160)}</span> : null}
          <Button type="button" size="sm" variant="ghost" onClick={() => onContext(null)}>
            {words.general}
          </Button>
          {useSelection}
        </div>
      ) : step ? (
        <div className="nb-row nb-question-context">
          <span className="small-label">{words.questionAboutStep}</span>
          <span>{step.title || words.savedStep}</span>
          <Button type="button" size="sm" variant="ghost" onClick={() => onContext(null)}>
            {words.returnToCurrent}
          </Button>
          {useSelection}
        </div>
      ) : view.mathDocument ? (
        <div className="nb-row nb-question-context">
          <p className="nb-muted">{words.generalNoItem}</p>
          {useSelection}
        </div>
      ) : null}
      <Activity controller={controller} view={view} activity={state.globalTutor} onOpenNotebook={onOpenNotebook} />
      <label className="nb-field-label" htmlFor="nb-question">
        {words.ask}
      </label>
      <textarea
        id="nb-question"
        rows={2}
        maxLength={QUESTION_LIMIT}
        placeholder={words.askPlaceholder}
        value={text}
        onChange={(event) => edit(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            if (!topicItem) send("ask_tutor");
          }
        }}
      />
      {questionError ? <p className="nb-draft-error">{errorText(questionError)}</p> : null}
      {topicItem ? <p className="nb-muted">{words.topicItemNote}</p> : null}
      <div className="nb-row">
        <Button type="button" size="sm" variant="outline" disabled={!canSend || !guideOk} title={guideTip} onClick={() => send("start_guide")}>
          {words.guideMe}
        </Button>
        <Button type="submit" size="sm" disabled={!canSend || topicItem}>
          {words.send}
        </Button>
      </div>
      <p className="nb-muted nb-composer-foot" role="status">
        {configured ? words.configured : words.credentials}
        {configuration?.diagnostic?.message ? ` · ${configuration.diagnostic.message}` : ""}
        {configuration?.diagnostic && configuration?.path ? ` · ${configuration.path}` : ""}
      </p>
    </form>
  );
}
