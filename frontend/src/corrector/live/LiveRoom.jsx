// "live": Lumaro Live, the live tutoring room. The learner's side is a desk
// of tabs (each the corrector itself in a frame of the same origin); the
// tutor's side holds the conversation, the slates, the links she offers, the
// message box and the voice both ways. The desk is the online service's
// (read and written back through the account client); the conversation too.
// Without the service the room says so and the desk still works here.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText, typeset } from "../../components/MathText.jsx";
import { loadChapter } from "../library/catalogue.js";
import { BOOKS_KEY, readVoice } from "../common/state.js";
import { plainText } from "../library/text.js";
import { MAPS, contentLanguage, loadIdea } from "../lessons/content.js";
import { lineStatus } from "../pages/marking.js";
import { lessonForSlip } from "../practice/progress.js";
import { themeNamed } from "../common/table.js";
import { invoke, pageList } from "../common/shared.js";
import { readJson, readKey, readSession, writeKey, writeSession } from "../common/storage.js";
import { slips, words } from "../strings.js";
import {
  KEEP_AFTER_MS,
  MOST_LOADED,
  MOST_TABS,
  PHONE_WIDTH,
  SHARE,
  TITLE_LIMIT,
  addTab,
  bookOffers,
  chapterFrom,
  clampShare,
  closeTab,
  deskContext,
  emptyDesk,
  ideaOffers,
  kindOf,
  knownOf,
  lineEvents,
  linesWithRows,
  linksOf,
  loadedTabs,
  mayStepIn,
  messageOf,
  moveTab,
  otherPages,
  pauseDue,
  placeOf,
  placeOfRef,
  readDesk,
  refusalOf,
  ringedLatex,
  ringedText,
  rowsReported,
  saidPieces,
  sceneKeyOf,
  sheetOffers,
  slateLatex,
  slateOf,
  stillWrong,
  tabTitles,
  withOtherPages,
} from "./desk.js";
import { SceneBeside } from "../scenes/SceneBeside.jsx";
import { READ_DELAY_MS } from "../screens/ink.js";
import { takeHanded } from "../common/handover.js";
import { TAIL_MS, openMicrophone, speak } from "../scenes/voice.js";

import "./live.css";

const SHARE_KEY = "lumaro-live-share";
const PHONE_KEY = "lumaro-live-phone";
const DRAFT_KEY = "lumaro-live-draft";
const DRAWN_WITHIN_MS = 3000;
const PRELOAD_AFTER_MS = 600;
const FINISH_WITHIN_MS = 1500;
const READ_AFTER_MS = 400;
const CHECK_EVERY_MS = 2000;
const TAKE_EVERY_MS = 150;
const TAKE_FOR_MS = 3000;
const PENDING_MS = 2500;
// How long the room waits for a sheet to store what is pending: the sheet's
// own reading delay and half a second more.
const SETTLE_WITHIN_MS = READ_DELAY_MS + 500;
const VIEW_LIMIT = 12_000;
const LINE_LIMIT = 600;

const lw = () => words.liveWords;
const cut = (text, limit) => [...String(text ?? "")].slice(0, limit).join("");
const wait = (ms) => new Promise((done) => setTimeout(done, ms));

// A text with "$…$" mathematics, typeset piece by piece. Its markers point
// at a line of the sheet ("[line n]") and at one of the turn's links
// ("[show n]"): each a button when `onLine` / `links` say what it opens, the
// words alone otherwise.
function Said({ text, onLine = null, links = [], onLink = null }) {
  return (
    <>
      {saidPieces(text).map((piece, at) => {
        if (piece.kind === "math") return <MathText key={at} latex={piece.latex} />;
        if (piece.kind === "text") return <span key={at}>{piece.text}</span>;
        if (piece.kind === "line") {
          const label = lw().lineMark(piece.n);
          return onLine ? (
            <button key={at} type="button" className="cx-chip lv-live-mark" onClick={() => onLine(piece.n)}>
              {label}
            </button>
          ) : (
            <span key={at}>{label}</span>
          );
        }
        const link = links[piece.n - 1];
        if (!link) return null;
        return onLink ? (
          <button key={at} type="button" className="cx-chip lv-live-mark" aria-label={lw().openLink(link.title)} onClick={() => onLink(link)}>
            {link.title}
          </button>
        ) : (
          <span key={at}>{link.title}</span>
        );
      })}
    </>
  );
}

// A quote's ring drawn around its characters: boxed in LaTeX, circled in
// text; a ring that is no whole piece of the quote is left out.
function Quoted({ line }) {
  if (line.latex) {
    const ringed = line.ring ? ringedLatex(slateLatex(line.latex), line.ring) : null;
    let fits = false;
    if (ringed) {
      try {
        typeset(ringed, { raise: true });
        fits = true;
      } catch {
        fits = false;
      }
    }
    return <MathText latex={fits ? ringed : slateLatex(line.latex)} />;
  }
  const split = line.ring ? ringedText(line.text, line.ring) : null;
  if (!split) return <Said text={line.text} />;
  return (
    <>
      <Said text={split.before} />
      <span className="lv-live-ring">
        <Said text={split.ring} />
      </span>
      <Said text={split.after} />
    </>
  );
}

// The desk as it is written back.
function deskRecord(desk) {
  const record = {
    tabs: desk.tabs.map((tab) => ({ id: tab.id, kind: tab.kind, place: tab.place, ...(Number.isInteger(tab.scroll) ? { scroll: tab.scroll } : {}) })),
    active: desk.active,
    layout: desk.layout,
  };
  if (desk.stepsIn === false) record.stepsIn = false;
  if (desk.remembers === false) record.remembers = false;
  return record;
}

const frameAddress = (tab) => {
  const base = globalThis.location?.pathname ?? "/";
  return `${base}?tab=${encodeURIComponent(tab.id)}&place=${encodeURIComponent(JSON.stringify(tab.place))}`;
};

// The lesson a slip opens, as a link the tutor may offer.
function lessonLink(slip) {
  const found = lessonForSlip(slip);
  if (!found) return null;
  const lesson = themeNamed(found.theme)?.lessons?.find((entry) => entry.id === found.lesson);
  return { ref: `lesson:${found.theme}/${found.lesson}`, title: lesson?.steps?.title ?? "" };
}

// The marked lines of a page as the tutor reads them.
async function readLines(notebookId) {
  if (!notebookId) return [];
  const marking = await invoke("read_page_marking", { notebookId }).catch(() => null);
  const lines = [];
  for (const exercise of Array.isArray(marking?.exercises) ? marking.exercises : []) {
    for (const line of Array.isArray(exercise?.lines) ? exercise.lines : []) {
      const text = typeof line?.text === "string" ? line.text : "";
      const verdict = lineStatus(line?.mark);
      // A wrong line carries its slip's fact and rule.
      const kind = line?.mark?.slip?.kind;
      const slip = verdict === "wrong" && kind && Object.prototype.hasOwnProperty.call(slips, kind) ? slips[kind] : null;
      let note = "";
      if (slip) {
        const said = (piece) => {
          try {
            return typeof piece === "function" ? piece(line.mark.slip.values ?? {}) : piece;
          } catch {
            return null;
          }
        };
        const pieces = [said(slip.fact), said(slip.rule)].filter((piece) => typeof piece === "string" && piece);
        if (pieces.length > 0) note = ` (${pieces.join(" · ")})`;
      }
      lines.push({ verdict, slip: verdict === "wrong" && typeof kind === "string" ? kind : null, text: cut(`${lines.length + 1}. ${text} [${verdict}]${note}`, LINE_LIMIT) });
    }
  }
  return lines;
}

// `visible`: whether the room is the screen; a slate shown large goes when
// the room does, so that its dialog never stands over another screen.
function Slates({ slates, at, onAt, part, speaking, visible }) {
  const [big, setBig] = useState(false);
  useEffect(() => {
    if (!visible) setBig(false);
  }, [visible]);
  if (slates.length === 0) return null;
  const slate = slates[Math.min(at, slates.length - 1)];
  const board = (
    <ol className="lv-live-slate-lines">
      {slate.lines.map((line, index) => {
        const shown = !speaking || slate.turn !== speaking.turn || line.part <= part;
        const current = speaking && slate.turn === speaking.turn && line.part === part;
        return (
          <li key={index} className={`lv-live-slate-line lv-live-${line.kind}${shown ? "" : " lv-live-faint"}${current ? " lv-live-current" : ""}`} data-mark={line.mark ?? undefined}>
            {line.kind === "quote" ? <Quoted line={line} /> : line.latex ? <MathText latex={slateLatex(line.latex)} /> : <Said text={line.text} />}
            {line.tag ? <span className="lv-live-tag">{line.tag}</span> : null}
          </li>
        );
      })}
    </ol>
  );
  return (
    <section className="lv-live-slate" aria-label={slate.title || lw().slate(at + 1, slates.length)}>
      <header>
        {slate.title ? <h3>{slate.title}</h3> : null}
        <span className="cx-quiet">{lw().slate(at + 1, slates.length)}</span>
        <button type="button" className="cx-chip" aria-label={lw().previousSlate} disabled={at === 0} onClick={() => onAt(at - 1)}>
          ‹
        </button>
        <button type="button" className="cx-chip" aria-label={lw().nextSlate} disabled={at >= slates.length - 1} onClick={() => onAt(at + 1)}>
          ›
        </button>
        <button type="button" className="cx-chip" onClick={() => setBig(true)}>
          {lw().slateBig}
        </button>
      </header>
      {board}
      {big && visible ? (
        <BigSlate title={slate.title || lw().slateBig} onClose={() => setBig(false)}>
          {board}
        </BigSlate>
      ) : null}
    </section>
  );
}

// A slate shown large: a modal dialog over the whole window, so that the
// keys stay in it (the room behind is out of their reach) until its Close or
// Escape.
function BigSlate({ title, onClose, children }) {
  const box = useRef(null);
  useEffect(() => {
    const dialog = box.current;
    if (dialog && !dialog.open) dialog.showModal?.();
    return () => {
      if (dialog?.open) dialog.close();
    };
  }, []);
  return (
    <dialog
      ref={box}
      className="lv-live-big"
      aria-modal="true"
      aria-label={title}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
    >
      {children}
      <Button variant="secondary" onClick={onClose}>
        {lw().slateClose}
      </Button>
    </dialog>
  );
}

// `onBack`: the way back from the room, taken when a tab at its first place
// is asked to go back by its keys.
export function LiveRoom({ visible, service, width, catalogue, onBack }) {
  const w = lw();
  const [desk, setDesk] = useState(null);
  const [recent, setRecent] = useState([]);
  const [drawn, setDrawn] = useState(() => new Set());
  const [depths, setDepths] = useState({});
  const inView = useRef(visible);
  inView.current = visible;
  const backRef = useRef(onBack);
  backRef.current = onBack;
  const [menu, setMenu] = useState(false);
  const [share, setShare] = useState(() => clampShare(readKey(SHARE_KEY) ?? SHARE.first));
  const [phoneSide, setPhoneSide] = useState(() => (["mine", "hers", "both"].includes(readKey(PHONE_KEY)) ? readKey(PHONE_KEY) : "mine"));
  const [session, setSession] = useState(null);
  const [phase, setPhase] = useState("idle");
  const [turns, setTurns] = useState([]);
  const [slates, setSlates] = useState([]);
  const [slateAt, setSlateAt] = useState(0);
  const [card, setCard] = useState(null);
  const [draft, setDraft] = useState(() => readSession(DRAFT_KEY) ?? "");
  const [refusal, setRefusal] = useState(null);
  const [summary, setSummary] = useState(null);
  const [earlier, setEarlier] = useState([]);
  const [reading, setReading] = useState(null);
  const [voiceOn, setVoiceOn] = useState(true);
  const [speaking, setSpeaking] = useState(null);
  const [part, setPart] = useState(0);
  const [mic, setMic] = useState({ on: false, note: null, interim: "" });
  const frames = useRef(new Map());
  const closers = useRef(new Map());
  // A frame's address is the place it was opened on: the tab moves itself
  // afterwards, and a new address would load it again.
  const addresses = useRef(new Map());
  const addressOf = (tab) => {
    if (!addresses.current.has(tab.id)) addresses.current.set(tab.id, frameAddress(tab));
    return addresses.current.get(tab.id);
  };
  const loadedOnce = useRef(false);
  const live = useRef({});
  const times = useRef({});
  const readings = useRef(new Map());
  const seenWrong = useRef(new Map());
  const held = useRef(null);
  const pointed = useRef(null);
  // By tab: the rows it reported read or unread, and the line the tutor lit.
  const rowStates = useRef(new Map());
  const litLines = useRef(new Map());
  const speaker = useRef(null);
  const microphone = useRef(null);
  const listening = useRef(null);
  const narrow = width > 0 && width <= PHONE_WIDTH;

  // What the timers and handlers read without waiting for a render.
  live.current = { desk, session, phase, draft, speaking, mic, card, voiceOn, turns };
  // The room's own timers, which end with it: a sheet read after the room
  // has gone would start a turn of a conversation already ended.
  const timers = useRef(new Set());
  const left = useRef(false);
  const later = useCallback((ms, run) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      run();
    }, ms);
    timers.current.add(timer);
  }, []);
  useEffect(() => {
    left.current = false;
    return () => {
      left.current = true;
      timers.current.forEach(clearTimeout);
      timers.current.clear();
    };
  }, []);

  // The desk, once; and the learner's pages, for what the tutor may know.
  useEffect(() => {
    let on = true;
    pageList.ensure();
    invoke("account_live_desk", {}).then(
      (answer) => {
        if (!on) return;
        const read = answer?.ok ? readDesk(answer.desk, catalogue) : emptyDesk();
        // A desk with tabs and none active shows its first.
        setDesk(read.active === null && read.tabs.length > 0 ? { ...read, active: read.tabs[0].id } : read);
      },
      () => on && setDesk(emptyDesk()),
    );
    if (service) {
      invoke("account_live_list", {}).then(
        (answer) => on && setEarlier(Array.isArray(answer?.sessions) ? answer.sessions.filter((entry) => typeof entry?.id === "string") : []),
        () => {},
      );
    }
    return () => {
      on = false;
    };
  }, [service]);

  // Every change of the desk is written back once it settles (not the first load).
  useEffect(() => {
    if (!desk) return undefined;
    if (!loadedOnce.current) {
      loadedOnce.current = true;
      return undefined;
    }
    const timer = setTimeout(() => invoke("account_live_desk_keep", { desk: deskRecord(desk) }).catch(() => {}), KEEP_AFTER_MS);
    return () => clearTimeout(timer);
  }, [desk]);

  const titles = useMemo(() => (desk ? tabTitles(desk, w) : {}), [desk, w]);
  const loaded = desk ? loadedTabs(desk, recent) : [];

  const post = useCallback((id, message) => {
    const frame = frames.current.get(id);
    frame?.contentWindow?.postMessage({ source: "lumaro-desk", tab: id, ...message }, globalThis.location.origin);
  }, []);

  const activate = useCallback((id) => {
    setDesk((old) => (old ? { ...old, active: id } : old));
    setRecent((old) => [id, ...old.filter((other) => other !== id)]);
    setMenu(false);
  }, []);

  const open = useCallback((place) => {
    if (!place) return;
    setDesk((old) => {
      if (!old) return old;
      const next = addTab(old, place);
      if (next !== old) setRecent((list) => [next.active, ...list]);
      return next;
    });
    setMenu(false);
  }, []);

  const close = useCallback(
    (id) => {
      let gone = false;
      const remove = () => {
        if (gone) return;
        gone = true;
        setDesk((old) => (old ? closeTab(old, id) : old));
        setRecent((old) => old.filter((other) => other !== id));
        // What the room kept of the tab goes with it: what was pointed at
        // there is not sent with a later turn, nor a line held back.
        for (const kept of [addresses, readings, seenWrong, rowStates, litLines, closers]) kept.current.delete(id);
        if (pointed.current?.tab === id) pointed.current = null;
        if (held.current?.tab === id) held.current = null;
      };
      closers.current.set(id, remove);
      post(id, { finish: true });
      later(FINISH_WITHIN_MS, remove);
    },
    [post, later],
  );

  // A place handed by another screen (the reader's "Lumaro Live" button):
  // the tab on the same chapter is reused and moved to the block.
  useEffect(() => {
    if (!visible || !desk) return;
    const handed = takeHanded();
    if (!handed) return;
    const place = placeOf(handed, catalogue);
    if (!place) return;
    const same = desk.tabs.find((tab) => place.screen === "leitor" && tab.place.screen === "leitor" && tab.place.livro === place.livro && tab.place.capitulo === place.capitulo);
    if (same) {
      activate(same.id);
      if (place.bloco) post(same.id, { block: place.bloco });
    } else open(place);
  }, [visible, desk, activate, open, post]);

  // A tab that has not drawn within 3 s of becoming active counts as drawn.
  useEffect(() => {
    const id = desk?.active;
    if (!id || drawn.has(id)) return undefined;
    const timer = setTimeout(() => setDrawn((old) => new Set(old).add(id)), DRAWN_WITHIN_MS);
    return () => clearTimeout(timer);
  }, [desk?.active, drawn]);

  // Once every loaded tab has drawn and fewer than three are loaded, the
  // next tab is loaded too, 600 ms later.
  useEffect(() => {
    if (!desk) return undefined;
    const now = loadedTabs(desk, recent);
    if (now.length === 0 || now.length >= MOST_LOADED || !now.every((id) => drawn.has(id))) return undefined;
    const next = desk.tabs.find((tab) => !now.includes(tab.id));
    if (!next) return undefined;
    const timer = setTimeout(() => setRecent((old) => (old.includes(next.id) ? old : [...old, next.id])), PRELOAD_AFTER_MS);
    return () => clearTimeout(timer);
  }, [desk, recent, drawn]);

  const turn = useRef(null);

  // Asks a sheet's tab to store its pending input, and waits for it (at most
  // SETTLE_WITHIN_MS); then the sheet's lines are read again.
  const settling = useRef(new Map());
  const settleSheet = async (tab) => {
    if (!frames.current.get(tab.id)) return;
    await new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        settling.current.delete(tab.id);
        resolve();
      };
      const timer = setTimeout(done, SETTLE_WITHIN_MS);
      settling.current.set(tab.id, done);
      post(tab.id, { settle: true });
    });
    if (!tab.place?.notebookId) return;
    // The tutor sees these lines with this turn: a wrong one among them is
    // not told again as stepping in.
    const lines = await readLines(tab.place.notebookId);
    const before = readings.current.get(tab.id) ?? [];
    const seen = stillWrong(seenWrong.current.get(tab.id) ?? new Set(), before, lines);
    seenWrong.current.set(tab.id, seen);
    for (const found of lineEvents(before, lines, seen)) if (found.kind === "wrong") seen.add(found.line);
    readings.current.set(tab.id, lines);
  };

  // A sheet changed: 400 ms later its lines are read again and compared.
  const sheetChanged = useCallback((id) => {
    later(READ_AFTER_MS, async () => {
      const tab = live.current.desk?.tabs.find((entry) => entry.id === id);
      if (!tab || tab.kind !== "sheet") return;
      const lines = await readLines(tab.place.notebookId);
      if (left.current) return;
      const before = readings.current.get(id) ?? [];
      readings.current.set(id, lines);
      const seen = stillWrong(seenWrong.current.get(id) ?? new Set(), before, lines);
      seenWrong.current.set(id, seen);
      const events = lineEvents(before, lines, seen);
      const wrong = events.find((event) => event.kind === "wrong");
      if (!wrong) {
        // A first line on an empty sheet: the tutor may greet it, never later.
        const begun = events.find((event) => event.kind === "begin");
        if (begun && stepInNow()) turn.current?.("", begun);
        return;
      }
      seen.add(wrong.line);
      if (stepInNow()) turn.current?.("", wrong);
      else held.current = { tab: id, event: wrong };
    });
  }, [later]);

  const stepInNow = () => {
    const state = live.current;
    return mayStepIn(
      {
        stepsIn: state.desk?.stepsIn,
        open: Boolean(state.session),
        learnerSpeaking: state.mic.speaking === true,
        draft: state.draft.trim() !== "",
        thinking: state.phase === "thinking",
        speaking: Boolean(state.speaking),
        times: times.current,
      },
      Date.now(),
    );
  };

  // The tabs' messages.
  useEffect(() => {
    const onMessage = (event) => {
      if (event.origin !== globalThis.location.origin) return;
      const data = event.data;
      if (!data || data.source !== "lumaro-tab" || typeof data.tab !== "string") return;
      const frame = frames.current.get(data.tab);
      if (!frame || event.source !== frame.contentWindow) return;
      const id = data.tab;
      // Back asked in a tab that has no place before its first: the room's own
      // way back, as the same keys pressed in the room take.
      if (data.back === true && inView.current) backRef.current?.();
      if (data.place && typeof data.place === "object") {
        const place = placeOf(data.place, catalogue);
        if (place) {
          setDesk((old) => (old ? { ...old, tabs: old.tabs.map((tab) => (tab.id === id ? { ...tab, place, kind: kindOf(place) } : tab)) } : old));
          setDepths((old) => ({ ...old, [id]: Number.isInteger(data.place.depth) ? data.place.depth : 0 }));
        }
      }
      if (data.drawn === true) {
        setDrawn((old) => new Set(old).add(id));
        // A sheet opened on a page already written is read once as it is,
        // so that its next change is compared with what it held (and not
        // taken for a beginning).
        const tab = live.current.desk?.tabs.find((entry) => entry.id === id);
        if (tab?.kind === "sheet" && tab.place.notebookId && !readings.current.has(id)) {
          readLines(tab.place.notebookId).then((lines) => {
            if (!readings.current.has(id)) readings.current.set(id, lines);
          });
        }
      }
      // A tab loaded (again) asks what to show: the block of its place,
      // where it was scrolled to and the line the tutor lit in it.
      if (data.asks === "lit") {
        const tab = live.current.desk?.tabs.find((entry) => entry.id === id);
        const answer = {};
        if (typeof tab?.place?.bloco === "string") answer.block = tab.place.bloco;
        if (Number.isInteger(tab?.scroll) && tab.scroll > 0) answer.scroll = tab.scroll;
        if (litLines.current.has(id)) answer.lit = litLines.current.get(id);
        if (Object.keys(answer).length > 0) post(id, answer);
      }
      if (data.unlit === true) litLines.current.delete(id);
      if (Array.isArray(data.rows)) rowStates.current.set(id, rowsReported(data.rows));
      if (Number.isInteger(data.scrolled) && data.scrolled >= 0) {
        setDesk((old) => (old ? { ...old, tabs: old.tabs.map((tab) => (tab.id === id ? { ...tab, scroll: Math.min(data.scrolled, 10_000_000) } : tab)) } : old));
      }
      if (data.pointed && typeof data.pointed === "object") {
        const by = data.pointed.by === "ring" ? "ring" : "selection";
        const text = typeof data.pointed.text === "string" && data.pointed.text ? cut(data.pointed.text, 400) : null;
        // An emptied selection takes back only a selection: a ring stays
        // until it is undrawn or something else is pointed at (the click that
        // starts a ring empties the tab's selection, and that news can come
        // after the ring).
        if (text) pointed.current = { tab: id, by, text };
        else if (by === "ring" || pointed.current?.by !== "ring") pointed.current = null;
      }
      if (data.working === true || data.changed === true) times.current.work = Date.now();
      if (data.changed === true) sheetChanged(id);
      if (data.finished === true) closers.current.get(id)?.();
      if (data.settled === true) settling.current.get(id)?.();
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, [sheetChanged, post]);

  // What a turn sends about the desk and the active tab.
  const contextOf = async (said) => {
    const state = live.current;
    const context = { desk: deskContext(state.desk ?? emptyDesk(), titles), offered: [] };
    const tab = state.desk?.tabs.find((entry) => entry.id === state.desk.active);
    if (tab) {
      const view = { tab: tab.id, kind: tab.kind, title: titles[tab.id] ?? "" };
      if (tab.kind === "sheet") {
        const lines = readings.current.get(tab.id) ?? [];
        view.lines = linesWithRows(lines, rowStates.current.get(tab.id) ?? []);
        const lessons = sheetOffers(lines, lessonLink);
        // When the tutor may remember: the learner's other pages with a slip of this one.
        let pages = [];
        if (state.desk?.remembers !== false) {
          const list = pageList.get().pages ?? [];
          const here = list.find((page) => page.notebookId === tab.place.notebookId);
          const slipsHere = [...lines.map((line) => line.slip).filter(Boolean), ...(Array.isArray(here?.slips) ? here.slips : [])];
          pages = otherPages(list, tab.place.notebookId, slipsHere, (page) => {
            const at = Date.parse(page.updatedAt ?? "");
            const first = typeof page.firstLine === "string" ? page.firstLine : typeof page.firstLine?.text === "string" ? page.firstLine.text : "";
            return lw().otherPage(Number.isFinite(at) ? words.dateOf(Math.floor(at / 1000)) : "", first);
          });
        }
        context.offered = withOtherPages(lessons, pages);
      }
      else if (tab.place.screen === "leitor" && tab.place.capitulo) {
        // A book chapter: its title and its text from the block being read.
        const chapter = await loadChapter(tab.place.livro, tab.place.capitulo).catch(() => null);
        const stored = readJson(BOOKS_KEY)?.[tab.place.livro]?.lugar;
        const block = stored?.capitulo === tab.place.capitulo && typeof stored.bloco === "string" ? stored.bloco : tab.place.bloco;
        view.chapter = typeof chapter?.titulo === "string" ? chapter.titulo : "";
        view.text = chapterFrom(chapter?.blocos, block, plainText, VIEW_LIMIT);
        context.offered = bookOffers(chapter?.margem?.[block], { lesson: words.libraryWords.lessons, idea: words.libraryWords.ideas, scene: words.libraryWords.scenes });
      } else if (tab.kind === "idea" && typeof tab.place.ideia === "string") {
        // An idea: its name and its text.
        const idea = await loadIdea(contentLanguage(), tab.place.ideia).catch(() => null);
        view.name = cut(typeof idea?.nome === "string" ? idea.nome : "", TITLE_LIMIT);
        const keeps = typeof idea?.mantem === "string" && idea.mantem ? words.ideaWords.keeps(idea.mantem) : "";
        view.text = cut([idea?.texto, keeps].filter((piece) => typeof piece === "string" && piece).join("\n\n"), VIEW_LIMIT);
      } else {
        let text = "";
        try {
          const doc = frames.current.get(tab.id)?.contentDocument;
          text = doc?.querySelector(".lv-texto, main, .cx-stage")?.innerText ?? "";
        } catch {
          text = "";
        }
        view.text = cut(text, VIEW_LIMIT);
      }
      context.view = view;
    }
    if (!tab && said) {
      const lang = contentLanguage();
      const ideas = await Promise.all(Object.keys(MAPS[lang].ideias).map((id) => loadIdea(lang, id)));
      context.offered = ideaOffers(said, ideas.filter(Boolean));
    }
    if (state.desk?.remembers !== false) {
      const known = knownOf(pageList.get().pages, Date.now(), (slip, count, latest) => {
        const title = lessonLink(slip)?.title || slips[slip]?.title;
        return title ? lw().known(title, count, words.dateOf(Math.floor(latest / 1000))) : null;
      });
      if (known.length > 0) context.known = known;
    }
    if (pointed.current) context.pointed = { by: pointed.current.by, text: pointed.current.text };
    if (state.card) context.card = state.card.title;
    if (state.desk?.remembers === false) context.remembers = false;
    return context;
  };

  const stopSpeaking = () => {
    speaker.current?.stop();
    speaker.current = null;
  };

  const begin = async () => {
    const answer = await invoke("account_live_begin", {}).catch(() => null);
    if (!answer?.ok || typeof answer.id !== "string") {
      setRefusal(refusalOf(answer));
      return null;
    }
    setSession(answer.id);
    live.current.session = answer.id;
    // A conversation opened by a first message is thinking about it already.
    setPhase((old) => (old === "thinking" ? old : "live"));
    setSummary(null);
    setRefusal(null);
    return answer.id;
  };

  const sayAloud = (id, lumaro) => {
    const parts = Number.isInteger(lumaro.parts) ? lumaro.parts : 0;
    if (!live.current.voiceOn || parts <= 0 || typeof lumaro.id !== "string") return;
    const voice = readVoice();
    setSpeaking({ turn: lumaro.id });
    setPart(0);
    setPhase("speaking");
    speaker.current = speak({
      count: parts,
      fetchPart: (i) =>
        invoke("account_live_voice", { session: id, turn: lumaro.id, part: i, voice }).then((answer) =>
          answer?.ok && typeof answer.audio === "string" ? { audio: answer.audio, kind: typeof answer.kind === "string" ? answer.kind : "audio/mpeg" } : null,
        ),
      onPart: (i) => setPart(i),
      onEnd: () => {
        setSpeaking(null);
        times.current.tutor = Date.now();
        setPhase((old) => (old === "speaking" ? "live" : old));
      },
    });
  };

  turn.current = async (said, event = null) => {
    const state = live.current;
    if (state.phase === "thinking") return false;
    setPhase("thinking");
    live.current.phase = "thinking";
    setRefusal(null);
    const id = state.session ?? (await begin());
    if (!id) {
      setPhase("idle");
      return false;
    }
    // What the learner has just written goes with their words.
    const active = state.desk?.tabs.find((entry) => entry.id === state.desk.active);
    if (said && active?.kind === "sheet") await settleSheet(active);
    const sent = { said, ...(event ? { event } : {}), ...(await contextOf(said)) };
    const pointing = pointed.current;
    const answer = await invoke("account_live_turn", { session: id, turn: sent }).catch(() => null);
    // The conversation was stopped while the tutor thought: her answer goes
    // with it.
    if (live.current.session !== id) {
      setPhase((old) => (old === "thinking" ? "idle" : old));
      return false;
    }
    if (!answer?.ok) {
      setRefusal(refusalOf(answer));
      setPhase("live");
      return false;
    }
    // The tutor has seen what the learner pointed at: the tab forgets it.
    if (pointing && sent.pointed && pointed.current === pointing) {
      pointed.current = null;
      post(pointing.tab, { unpoint: true });
    }
    if (said) times.current.learner = Date.now();
    if (answer.quiet === true) {
      setPhase("live");
      return true;
    }
    const person = answer.person && typeof answer.person === "object" ? answer.person : { text: said };
    const lumaro = answer.lumaro && typeof answer.lumaro === "object" ? answer.lumaro : null;
    const links = lumaro ? linksOf(lumaro.shown) : [];
    const onTab = state.desk?.active ?? null;
    setTurns((old) => [
      ...old,
      ...(said ? [{ who: "person", text: typeof person.text === "string" ? person.text : said }] : []),
      ...(lumaro ? [{ who: "lumaro", id: lumaro.id, text: String(lumaro.text ?? ""), links, tab: onTab }] : []),
    ]);
    if (lumaro) {
      times.current.tutor = Date.now();
      const slate = slateOf(lumaro.slate);
      if (slate) {
        setSlates((old) => {
          setSlateAt(old.length);
          return [...old, { ...slate, turn: lumaro.id }];
        });
      }
      if (links.length > 0) setCard({ title: links[0].title, links });
      else if (lumaro.closes === true) setCard(null);
      const tab = state.desk?.tabs.find((entry) => entry.id === state.desk.active);
      if (tab && Number.isInteger(lumaro.about) && lumaro.about > 0) {
        litLines.current.set(tab.id, lumaro.about);
        post(tab.id, { lit: lumaro.about });
      }
    }
    setPhase("live");
    if (lumaro) sayAloud(id, lumaro);
    return true;
  };

  const send = async () => {
    const said = messageOf(draft);
    if (!said) return;
    const done = await turn.current(said);
    if (done) {
      setDraft("");
      writeSession(DRAFT_KEY, null);
    }
  };

  const startTalk = async () => {
    const id = session ?? (await begin());
    if (!id) return;
    // A conversation opened without words sends the sheet's first wrong line.
    const tab = live.current.desk?.tabs.find((entry) => entry.id === live.current.desk.active);
    if (tab?.kind === "sheet") {
      const lines = await readLines(tab.place.notebookId);
      const before = readings.current.get(tab.id) ?? [];
      readings.current.set(tab.id, lines);
      const wrong = lines.findIndex((line) => line.verdict === "wrong");
      if (wrong >= 0) {
        const seen = stillWrong(seenWrong.current.get(tab.id) ?? new Set(), before, lines);
        seen.add(wrong + 1);
        seenWrong.current.set(tab.id, seen);
        turn.current("", { kind: "wrong", line: wrong + 1 });
      }
    }
  };

  const micOff = (note = null) => {
    microphone.current?.close();
    microphone.current = null;
    setMic({ on: false, note, interim: "" });
  };

  const end = useCallback(async () => {
    const state = live.current;
    stopSpeaking();
    micOff();
    if (!state.session) return;
    const id = state.session;
    setSession(null);
    live.current.session = null;
    setPhase("idle");
    await invoke("account_live_end", { session: id }).catch(() => {});
    if (state.turns.some((entry) => entry.who === "lumaro")) setSummary(state.turns);
    invoke("account_live_list", {}).then(
      (answer) => Array.isArray(answer?.sessions) && setEarlier(answer.sessions.filter((entry) => typeof entry?.id === "string")),
      () => {},
    );
    setTurns([]);
    setSlates([]);
    setCard(null);
  }, []);

  // Leaving the room ends the conversation; the desk stays as it was.
  useEffect(() => {
    if (!visible) end();
  }, [visible, end]);
  useEffect(() => () => end(), [end]);

  // The check every two seconds: a wrong line held back, or a pause.
  useEffect(() => {
    const timer = setInterval(() => {
      if (!live.current.session || !stepInNow()) return;
      const pending = held.current;
      if (pending) {
        held.current = null;
        const lines = readings.current.get(pending.tab) ?? [];
        if (lines[pending.event.line - 1]?.verdict === "wrong") turn.current?.("", pending.event);
        return;
      }
      const tab = live.current.desk?.tabs.find((entry) => entry.id === live.current.desk.active);
      const lines = tab ? readings.current.get(tab.id) ?? [] : [];
      if (pauseDue({ lines: lines.length > 0, times: times.current }, Date.now())) {
        times.current.pause = Date.now();
        turn.current?.("", { kind: "pause" });
      }
    }, CHECK_EVERY_MS);
    return () => clearInterval(timer);
  }, []);

  // Voice in: one listening stream per utterance, the recording as a fallback.
  const heardBy = async (utterance, interim) => {
    const state = listening.current;
    listening.current = null;
    const id = live.current.session;
    let words = null;
    if (state?.stream && !state.failed) {
      await state.sending;
      await invoke("account_live_listen_send", { stream: state.stream, done: true }).then((answer) => state.take(answer), () => (state.failed = true));
      const until = Date.now() + TAKE_FOR_MS;
      while (state.final === null && !state.failed && Date.now() < until) {
        await wait(TAKE_EVERY_MS);
        await invoke("account_live_listen_send", { stream: state.stream, take: true }).then((answer) => state.take(answer), () => (state.failed = true));
      }
      invoke("account_live_listen_close", { stream: state.stream }).catch(() => {});
      if (!state.failed) words = state.final;
    }
    if (words === null && id) {
      const answer = await invoke("account_live_heard", { session: id, audio: utterance.audio, kind: utterance.kind }).catch(() => null);
      if (answer?.ok && typeof answer.said === "string") words = answer.said;
      else if (answer?.refused === "closed") return micOff(lw().micClosed);
      else {
        setMic((old) => ({ ...old, interim: "", note: lw().micUnheard }));
        return undefined;
      }
    }
    setMic((old) => ({ ...old, interim: "", speaking: false }));
    const said = messageOf(words ?? interim);
    if (said) {
      // Words that cannot go wait in the message box, as a written message
      // does: while she is thinking (once she has answered), or refused.
      const busy = live.current.phase === "thinking";
      // (A turn's call gives up after 90 seconds.)
      const until = Date.now() + 90_000;
      if (busy) while (live.current.phase === "thinking" && Date.now() < until) await wait(TAKE_EVERY_MS);
      const done = !busy && (await turn.current?.(said));
      if (!done) {
        const waiting = live.current.draft.trim();
        const next = waiting ? `${waiting} ${said}` : said;
        setDraft(next);
        writeSession(DRAFT_KEY, next);
      }
    } else setMic((old) => ({ ...old, note: lw().micUnheard }));
    return undefined;
  };

  const speechStarted = async () => {
    stopSpeaking();
    times.current.learner = Date.now();
    setMic((old) => ({ ...old, speaking: true, note: null, interim: "" }));
    // Speaking while she thinks leaves her thinking: no other turn goes.
    setPhase((old) => (old === "idle" || old === "thinking" ? old : "listening"));
    const id = live.current.session;
    const state = {
      stream: null,
      failed: false,
      final: null,
      interim: "",
      queue: [],
      sending: Promise.resolve(),
      take(answer) {
        if (!answer?.ok) {
          this.failed = true;
          return;
        }
        for (const event of Array.isArray(answer.heard) ? answer.heard : []) {
          if (!event || typeof event !== "object") continue;
          if (event.error !== undefined || event.closed === true) this.failed = true;
          else if (event.end === true) this.final = typeof event.words === "string" ? event.words : "";
          else if (typeof event.words === "string") {
            this.interim = event.words;
            setMic((old) => ({ ...old, interim: event.words }));
          }
        }
      },
      send(audio) {
        this.sending = this.sending.then(() =>
          this.failed || !this.stream ? undefined : invoke("account_live_listen_send", { stream: this.stream, audio }).then((answer) => this.take(answer), () => (this.failed = true)),
        );
      },
    };
    listening.current = state;
    if (!id) {
      state.failed = true;
      return;
    }
    const opened = await invoke("account_live_listen_open", { session: id }).catch(() => null);
    if (!opened?.ok || typeof opened.stream !== "string") {
      state.failed = true;
      return;
    }
    state.stream = opened.stream;
    // Frames that came before the stream opened go first, in order.
    for (const audio of state.queue.splice(0)) state.send(audio);
  };

  const talk = async () => {
    if (mic.on) return micOff();
    if (!session && !(await begin())) return undefined;
    setMic({ on: true, note: null, interim: "" });
    const pending = setTimeout(() => setMic((old) => (old.on && !microphone.current ? { ...old, note: lw().micPending } : old)), PENDING_MS);
    try {
      microphone.current = await openMicrophone({
        onStart: speechStarted,
        onStop: () => setMic((old) => ({ ...old, speaking: false })),
        onFrame: (audio) => {
          const state = listening.current;
          if (!state) return;
          if (state.stream) state.send(audio);
          else state.queue.push(audio);
        },
        onUtterance: (utterance) => heardBy(utterance, listening.current?.interim ?? ""),
        onLost: () => setMic({ on: false, note: lw().micLost, interim: "" }),
      });
      setMic((old) => ({ ...old, note: null }));
      setPhase((old) => (old === "live" ? "listening" : old));
    } catch {
      setMic({ on: false, note: lw().micRefused, interim: "" });
    } finally {
      clearTimeout(pending);
    }
    return undefined;
  };

  const readEarlier = async (entry) => {
    const answer = await invoke("account_live_read", { session: entry.id }).catch(() => null);
    if (answer?.ok) setReading({ id: entry.id, turns: Array.isArray(answer.turns) ? answer.turns : [] });
  };
  const forgetEarlier = async (entry) => {
    const answer = await invoke("account_live_forget", { session: entry.id }).catch(() => null);
    if (answer?.ok) {
      setEarlier((old) => old.filter((other) => other.id !== entry.id));
      setReading((old) => (old?.id === entry.id ? null : old));
    }
  };

  const setLayout = (layout) => {
    if (narrow) {
      setPhoneSide(layout);
      writeKey(PHONE_KEY, layout);
    } else setDesk((old) => (old ? { ...old, layout } : old));
  };
  const layout = narrow ? phoneSide : desk?.layout ?? "both";
  // On a narrow window only one side shows at a time.
  const shown = narrow && layout === "both" ? "mine" : layout;

  const dragDivider = (event) => {
    const room = event.currentTarget.parentElement.getBoundingClientRect();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const move = (moved) => {
      const next = clampShare((room.right - moved.clientX) / room.width);
      setShare(next);
      writeKey(SHARE_KEY, String(next));
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  // Stepping in and remembering are allowed unless the desk says not.
  const setDeskFlag = (name, allowed) =>
    setDesk((old) => {
      if (!old) return old;
      const next = { ...old };
      if (allowed) delete next[name];
      else next[name] = false;
      return next;
    });

  // A line the tutor named, lit again on its sheet.
  const lightLine = (id, n) => {
    if (id !== desk?.active) activate(id);
    litLines.current.set(id, n);
    post(id, { lit: n });
  };

  const chooseLink = (link) => {
    open(placeOfRef(link.ref, catalogue));
    if (narrow && shown === "hers") setLayout("mine");
  };

  if (!desk) {
    return (
      <main className="cx-screen cx-center lv-live">
        <p>{w.loading}</p>
      </main>
    );
  }

  const state = mic.speaking ? "hearing" : mic.on && session ? (speaking ? "speaking" : phase === "thinking" ? "thinking" : "listening") : speaking ? "speaking" : phase === "thinking" ? "thinking" : session ? "live" : "idle";
  const active = desk.tabs.find((tab) => tab.id === desk.active) ?? null;

  const mine = (
    <section className="lv-live-mine" aria-label={w.tabs} hidden={shown === "hers"}>
      <div className="lv-live-tabs" role="tablist" aria-label={w.tabs}>
        {desk.tabs.map((tab, at) => (
          <div
            key={tab.id}
            className="lv-live-tab"
            draggable
            onDragStart={(event) => event.dataTransfer.setData("text/plain", tab.id)}
            onDragOver={(event) => event.preventDefault()}
            onDrop={(event) => {
              event.preventDefault();
              setDesk((old) => moveTab(old, event.dataTransfer.getData("text/plain"), at));
            }}
          >
            {tab.id === desk.active && (depths[tab.id] ?? 0) > 0 ? (
              <button type="button" className="lv-live-back" aria-label={w.back} onClick={() => post(tab.id, { back: true })}>
                ‹
              </button>
            ) : null}
            <button type="button" role="tab" aria-selected={tab.id === desk.active} onClick={() => activate(tab.id)}>
              {titles[tab.id]}
            </button>
            <button type="button" className="lv-live-close" aria-label={w.closeTab(titles[tab.id])} onClick={() => close(tab.id)}>
              ×
            </button>
          </div>
        ))}
        <div className="lv-live-new">
          <button type="button" className="cx-chip" aria-expanded={menu} disabled={desk.tabs.length >= MOST_TABS} onClick={() => setMenu(!menu)}>
            {w.newTab}
          </button>
          {menu ? (
            <ul className="lv-live-menu">
              {[
                ["sheet", { screen: "write", way: "hand" }],
                ["pages", { screen: "notebook" }],
                ["book", { screen: "biblioteca" }],
                ["course", { screen: "learn" }],
              ].map(([name, place]) => (
                <li key={name}>
                  <button type="button" onClick={() => open(placeOf(place, catalogue))}>
                    {w.newTabs[name]}
                  </button>
                </li>
              ))}
            </ul>
          ) : null}
        </div>
      </div>
      <div className="lv-live-frames">
        {desk.tabs.length === 0 ? <p className="cx-quiet lv-live-empty">{w.emptyDesk}</p> : null}
        {desk.tabs
          .filter((tab) => loaded.includes(tab.id))
          .map((tab) => (
            <iframe
              key={tab.id}
              ref={(frame) => (frame ? frames.current.set(tab.id, frame) : frames.current.delete(tab.id))}
              title={titles[tab.id]}
              src={addressOf(tab)}
              hidden={tab.id !== desk.active}
              className={drawn.has(tab.id) ? "lv-live-frame" : "lv-live-frame lv-live-drawing"}
              data-tab={tab.id}
            />
          ))}
      </div>
    </section>
  );

  const hers = (
    <section className="lv-live-hers" aria-label={w.title} hidden={shown === "mine"}>
      <header className="lv-live-head">
        <h1>{w.title}</h1>
        <span className="lv-live-state" data-state={state}>
          {w.states[state]}
        </span>
      </header>
      {!service ? <p className="lv-live-note" role="status">{w.noService}</p> : null}
      <div className="lv-live-actions">
        {session ? (
          <Button variant="secondary" onClick={end}>
            {w.stop}
          </Button>
        ) : (
          <Button disabled={!service || phase === "thinking"} onClick={startTalk}>
            {w.begin}
          </Button>
        )}
        <label className="lv-live-toggle">
          <input type="checkbox" checked={voiceOn} onChange={(event) => setVoiceOn(event.target.checked)} />
          {w.voiceOn}
        </label>
        {speaking ? (
          <button type="button" className="cx-chip" onClick={stopSpeaking}>
            {w.stopSpeaking}
          </button>
        ) : null}
        <button type="button" className="cx-chip" aria-pressed={mic.on} disabled={!service} onClick={talk}>
          {mic.on ? w.stopTalking : w.talk}
        </button>
      </div>
      <div className="lv-live-options">
        <label className="lv-live-toggle">
          <input type="checkbox" checked={desk.stepsIn !== false} onChange={(event) => setDeskFlag("stepsIn", event.target.checked)} />
          {w.stepsIn}
        </label>
        <label className="lv-live-toggle">
          <input type="checkbox" checked={desk.remembers !== false} onChange={(event) => setDeskFlag("remembers", event.target.checked)} />
          {w.remembers}
        </label>
      </div>
      {mic.note ? <p role="status" className="lv-live-note">{mic.note}</p> : null}
      {mic.interim ? (
        <p className="lv-live-interim">
          <span className="cx-eyebrow">{w.heardSoFar}</span> {mic.interim}
        </p>
      ) : null}
      {service && !session && turns.length === 0 && !summary ? <p className="cx-quiet">{w.idle}</p> : null}
      <ol className="lv-live-turns" aria-live="polite">
        {turns.map((entry, at) => (
          <li key={at} className={`lv-live-turn lv-live-${entry.who}`}>
            <span className="cx-eyebrow">{entry.who === "lumaro" ? w.lumaro : w.you}</span>
            <p>
              {entry.who === "lumaro" ? (
                <Said text={entry.text} links={entry.links} onLink={chooseLink} onLine={desk.tabs.some((tab) => tab.id === entry.tab && tab.kind === "sheet") ? (n) => lightLine(entry.tab, n) : null} />
              ) : (
                <Said text={entry.text} />
              )}
            </p>
          </li>
        ))}
      </ol>
      {phase === "thinking" ? <p className="cx-quiet">{w.thinking}</p> : null}
      <Slates slates={slates} at={slateAt} onAt={setSlateAt} part={part} speaking={speaking} visible={visible} />
      {card ? (
        <section className="lv-live-card" aria-label={w.links}>
          <header>
            <h3>{w.links}</h3>
            <button type="button" className="cx-chip" onClick={() => setCard(null)}>
              {w.closeCard}
            </button>
          </header>
          {card.links
            .filter((link) => link.kind === "scene")
            .slice(0, 1)
            .map((link) => (
              <SceneBeside key={link.ref} scene={sceneKeyOf(link.ref.slice("scene:".length))} nav={{ go: () => chooseLink(link), back() {} }} />
            ))}
          <ul>
            {card.links.map((link) => (
              <li key={link.ref}>
                <button type="button" onClick={() => chooseLink(link)} aria-label={w.openLink(link.title)}>
                  {link.title}
                </button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {refusal ? <p role="alert">{w.refusals[refusal]}</p> : null}
      <form
        className="lv-live-box"
        onSubmit={(event) => {
          event.preventDefault();
          send();
        }}
      >
        <textarea
          value={draft}
          rows={2}
          maxLength={600}
          placeholder={w.placeholder}
          aria-label={w.placeholder}
          disabled={!service}
          onChange={(event) => {
            setDraft(event.target.value);
            writeSession(DRAFT_KEY, event.target.value);
          }}
        />
        <Button type="submit" disabled={!service || phase === "thinking" || !draft.trim()}>
          {w.send}
        </Button>
      </form>
      {summary ? (
        <section className="lv-live-summary" aria-label={w.summary}>
          <h2>{w.summary}</h2>
          <ol>
            {summary
              .filter((entry) => entry.who === "lumaro")
              .map((entry, at) => (
                <li key={at}>
                  <Said text={entry.text} links={entry.links} />
                </li>
              ))}
          </ol>
        </section>
      ) : null}
      {earlier.length > 0 ? (
        <section className="lv-live-earlier" aria-label={w.before}>
          <h2>{w.before}</h2>
          <ul>
            {earlier.map((entry) => (
              <li key={entry.id}>
                {Number.isFinite(entry.seconds) ? <span className="cx-quiet">{w.minutes(entry.seconds)} </span> : null}
                <button type="button" className="cx-chip" onClick={() => readEarlier(entry)}>
                  {w.read}
                </button>
                <button type="button" className="cx-chip" onClick={() => forgetEarlier(entry)}>
                  {w.forget}
                </button>
                {reading?.id === entry.id ? (
                  <ol className="lv-live-turns">
                    {reading.turns.filter((item) => item && typeof item === "object").map((item, at) => (
                      <li key={at} className={item.who === "lumaro" || item.lumaro ? "lv-live-turn lv-live-lumaro" : "lv-live-turn lv-live-person"}>
                        <Said text={item.text ?? item.lumaro?.text ?? item.person?.text ?? ""} />
                      </li>
                    ))}
                  </ol>
                ) : null}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
    </section>
  );

  return (
    <main className={`lv-live lv-live-show-${shown}${narrow ? " lv-live-narrow" : ""}`} style={{ "--lv-live-share": share }} data-tab-active={active?.id ?? ""}>
      <div className="lv-live-layouts" role="group" aria-label={w.title}>
        {["mine", "both", "hers"]
          .filter((name) => !narrow || name !== "both")
          .map((name) => (
            <button key={name} type="button" className="cx-chip" aria-pressed={shown === name} onClick={() => setLayout(name)}>
              {w.layouts[name]}
            </button>
          ))}
      </div>
      <div className="lv-live-room">
        {mine}
        {shown === "both" ? <div className="lv-live-divider" role="separator" aria-label={w.divider} onPointerDown={dragDivider} /> : null}
        {hers}
      </div>
    </main>
  );
}

export default LiveRoom;
