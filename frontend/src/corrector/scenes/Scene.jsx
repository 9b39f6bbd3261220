// The scene screen: a scene played full screen on its chalkboard stage, with
// its caption lit word by word, the moment bar, speeds, the voice switch, the
// bets, and the sheet where the learner asks about the moment on screen.
//
// Time is the one state of the picture, as on the step board: the stage at
// t is computed from the timeline. The voice leads when there is one: a
// moment's recordings come from the voice store in the voice chosen for
// reading (a moment's own `tell` is said by the synthesised voice), the
// animation waits for the first at most four seconds and then keeps pace
// with it. Without them the voice says so once and the scene plays with
// captions only.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { ChevronLeftIcon, ChevronRightIcon, MinusIcon, PauseIcon, PlayIcon, PlusIcon, RefreshIcon } from "../../components/Icons.jsx";
import { MathText } from "../../components/MathText.jsx";
import { currentLocale } from "../../frame/locale.js";
import { localizeLatex, notationFor } from "../notation.js";
import { invoke } from "../common/shared.js";
import { words } from "../strings.js";
import { hearOnce } from "./voice.js";
import { CAMERA, FIRST_PACE, LEAD_WAIT, answerTimeline, askRounds, captionAt, clipStartAt, clipsOf, clipsShare, labelOf, lightParts, momentAt, momentTitle, nextPace, saidShare, sceneTimeline, spokenAt, stateAt, writeSay } from "./engine.js";
import { SCENE_CATALOGUE } from "./catalogue.js";
import { clipSource, clipTimings, fetchAhead, sceneClip } from "./clips.js";
import { SCENES } from "./scenes.js";
import "../board/board.css";
import "./scenes.css";

export const SPEEDS = [0.5, 1, 1.5, 2];
const SAID_KEPT = 8;
const prefersStill = () => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
export const sceneLanguage = () => (currentLocale() === "pt-BR" ? "pt" : "en");

function readVoice() {
  try {
    return globalThis.localStorage?.getItem("lumaro-voz") === "rex" ? "rex" : "eve";
  } catch {
    return "eve";
  }
}

// The continuation token of the last question answered, which the voice of
// its sentences goes with.
let lastToken = "";
// The pace of the synthesised voice, in characters a second, learned from
// the sentences it has said: a spoken answer follows it.
let pace = FIRST_PACE;

// The clips of `account_scene_say`, kept by their lines (the last eight).
const said = new Map();
async function sayLines(lines, voice) {
  const key = JSON.stringify([voice, lines]);
  if (said.has(key)) return said.get(key);
  const answer = await invoke("account_scene_say", { lines, voice, token: lastToken });
  if (!answer || answer.ok === false || !Array.isArray(answer.sounds) || answer.sounds.length !== lines.length) {
    throw new Error(answer?.refused ?? "unavailable");
  }
  const sounds = answer.sounds.map((sound) => ({ sound, kind: answer.kind }));
  said.set(key, sounds);
  if (said.size > SAID_KEPT) said.delete(said.keys().next().value);
  return sounds;
}

const KINDS = { mp3: "audio/mpeg", wav: "audio/wav", ogg: "audio/ogg", opus: "audio/ogg" };
function clipUrl({ sound, kind }) {
  const bytes = Uint8Array.from(atob(sound), (c) => c.charCodeAt(0));
  return URL.createObjectURL(new Blob([bytes], { type: KINDS[kind] ?? "audio/mpeg" }));
}

// Where a moment's clip comes from: a line's recording from the voice
// store, or a moment's own `tell` said by the synthesised voice. Answers
// {url, owned} (an owned address is given back once played).
async function voiceSource(scene, clip, language) {
  if (clip.key === null) {
    const [sound] = await sayLines([clip.text], readVoice());
    return { url: clipUrl(sound), owned: true };
  }
  const record = sceneClip(scene, clip.key, language, readVoice());
  if (!record) throw new Error("no clip");
  return { url: await clipSource(record), owned: false };
}

// The caption record of a clip once its length is known: the scene's own
// record of the line when it has one, else timed from the clip's record.
function captionRecord(scene, clip, language, seconds) {
  if (clip.key === null) return clipTimings(null, clip.text, seconds);
  const record = sceneClip(scene, clip.key, language, readVoice());
  const own = scene.captions?.[language]?.[clip.key];
  if (own && !record?.words && !record?.marcas && !record?.frases) return own;
  return clipTimings(record, clip.text, seconds);
}

// Scenes write their mathematics in the Portuguese notation, the source of
// every other.
function Caption({ parts, language }) {
  const row = language === "en" ? notationFor("en") : null;
  return parts.map((part, index) => {
    const classes = ["cx-scene-word", part.lit ? "cx-scene-lit" : null, part.colour ? `cx-scene-${part.colour}` : null].filter(Boolean).join(" ");
    return part.math !== undefined ? (
      <span key={index} className={classes}>
        <MathText latex={row ? localizeLatex(part.math, row) : part.math} />
      </span>
    ) : (
      <span key={index} className={classes}>
        {part.text}
      </span>
    );
  });
}

// The bet of a moment: a number chosen with − and +, and the button that
// places it.
// The value is the screen's: a bet that is also an act on the picture
// (taking weights off a pan) sets it from the stage too.
function Bet({ bet, value, setValue, onBet }) {
  const w = words.sceneWords;
  return (
    <div className="cx-scene-bet" role="group" aria-label={w.betting}>
      <span className="cx-quiet">{w.betting}</span>
      <button type="button" className="cx-board-button" aria-label={w.fewer} disabled={value <= bet.min} onClick={() => setValue((v) => Math.max(bet.min, v - 1))}>
        <MinusIcon />
      </button>
      <output className="cx-scene-bet-value">{value}</output>
      <button type="button" className="cx-board-button" aria-label={w.oneMore} disabled={value >= bet.max} onClick={() => setValue((v) => Math.min(bet.max, v + 1))}>
        <PlusIcon />
      </button>
      <button type="button" className="cx-board-button cx-board-play" onClick={() => onBet(value)}>
        {w.bet(value)}
      </button>
    </div>
  );
}

// The sheet for asking about the moment on screen: the scene's prepared
// questions, and when signed in a free question checked in rounds.
function AskSheet({ scene, language, state, moment, signedIn, onAnswer, onClose }) {
  const w = words.sceneWords;
  const [question, setQuestion] = useState("");
  const [note, setNote] = useState(null);
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  const { world } = scene;
  const ask = async (event, spoken = null) => {
    event?.preventDefault();
    const asked = (spoken ?? question).trim();
    if (!asked || (busy && spoken === null)) return;
    setBusy(true);
    setNote(w.thinking);
    const result = await askRounds({
      scene: scene.key,
      world,
      state,
      moment,
      question: asked,
      language,
      ask: async (now, again) => {
        const reply = await invoke("account_scene_ask", { scene: scene.key, language, now, ...(again ? { again } : {}) });
        if (typeof reply?.again === "string") lastToken = reply.again;
        return reply;
      },
      onRound: () => alive.current && setNote(w.checking),
    });
    if (!alive.current) return;
    setBusy(false);
    if (result.answer) {
      setNote(null);
      onAnswer(result.answer, false);
    } else if (result.refused) setNote(w.refusals[result.refused]);
    else setNote(w.refusedAfterRounds);
  };
  // A question asked by voice: heard as the live room hears the learner,
  // written in the box, then asked as a typed one.
  const askByVoice = async () => {
    if (busy) return;
    setBusy(true);
    setNote(w.listening);
    const heard = await hearOnce({ invoke, onInterim: (words) => alive.current && setQuestion(words) });
    if (!alive.current) return;
    if (heard.said) {
      setQuestion(heard.said);
      await ask(null, heard.said);
      return;
    }
    setBusy(false);
    setNote(w.heardRefusals[heard.refused] ?? w.heardRefusals.unheard);
  };
  return (
    <aside className="cx-scene-ask" aria-label={w.askTitle}>
      <header>
        <h3>{w.askTitle}</h3>
        <button type="button" className="cx-scene-link" onClick={onClose}>
          {w.closeAsk}
        </button>
      </header>
      {signedIn ? (
        <form onSubmit={ask} className="cx-scene-free">
          <label>
            <span>{w.freeQuestion}</span>
            <input value={question} onChange={(event) => setQuestion(event.target.value)} maxLength={300} />
          </label>
          <button type="submit" className="cx-board-button cx-board-play" disabled={busy || !question.trim()}>
            {w.ask}
          </button>
          <button type="button" className="cx-board-button" disabled={busy} onClick={askByVoice}>
            {w.askByVoice}
          </button>
        </form>
      ) : (
        <p className="cx-quiet">{w.refusals.unavailable}</p>
      )}
      {note ? (
        <p className="cx-scene-note" role="status">
          {note}
        </p>
      ) : null}
      <h4>{w.prepared}</h4>
      <ul className="cx-scene-prepared">
        {world.asks.map((id) => (
          <li key={id}>
            <button type="button" className="cx-scene-question" onClick={() => onAnswer({ moments: world.answers[id].moments[language], from: world.answers[id].from ?? null }, true)}>
              {world.answers[id].question[language]}
            </button>
          </li>
        ))}
      </ul>
    </aside>
  );
}

// An accepted answer played on the stage moment by moment, its sentences
// listed with where they came from.
function useAnswerPlayer(scene, answer, baseState, language, still) {
  // A moment without a length of its own lasts as long as the voice takes
  // to say its sentence at the pace learned so far.
  // Kept by the state's numbers, not by the object: the stage's state is
  // made anew at every frame, and the answer must not start over with it.
  const baseKey = JSON.stringify(baseState);
  const played = useMemo(() => {
    if (!answer) return null;
    const baseState = JSON.parse(baseKey);
    const moments = answer.answer.moments.map((moment) => ({ ...moment, dur: moment.dur ?? Math.max(2, [...writeSay(moment.say, scene.world, baseState, language)].length / pace) }));
    return answerTimeline({ ...answer.answer, moments }, baseState, scene.world);
  }, [answer, baseKey, scene, language]);
  const [t, setT] = useState(0);
  useEffect(() => {
    if (!played) return undefined;
    if (still) {
      setT(played.timeline.total);
      return undefined;
    }
    setT(0);
    let frame = 0;
    let last = null;
    const tick = (now) => {
      if (last !== null) setT((old) => Math.min(played.timeline.total, old + Math.min(now - last, 250) / 1000));
      last = now;
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [played, still]);
  if (!played) return null;
  const index = momentAt(played.timeline, t);
  const state = stateAt(played.timeline, t);
  const visible = played.visibleAt(index);
  const sentences = answer.answer.moments.map((moment, i) => ({
    text: writeSay(moment.say, scene.world, stateAt(played.timeline, played.timeline.moments[i].start + played.timeline.moments[i].dur), language),
    label: labelOf(moment, answer.prepared),
    now: i === index,
  }));
  return { state, spot: new Set(answer.answer.moments[index]?.spot ?? []), visible, sentences };
}

export function SceneScreen({ route, nav, signedIn = false }) {
  const scene = SCENES[route.scene];
  useEffect(() => {
    if (!scene) nav.go({ screen: "learn" }, true);
  }, [scene, nav]);
  if (!scene) return null;
  return <Scene key={scene.key} scene={scene} nav={nav} signedIn={signedIn} />;
}

// `embedded`: the scene inside a lesson, without the way back, waiting for
// the learner to start it.
// `small`: the board other screens carry: no autoplay, no full screen, no
// list of moments and no questions, with a way to the whole scene.
export function Scene({ scene, nav, signedIn = false, small = false, embedded = false }) {
  const w = words.sceneWords;
  const language = sceneLanguage();
  const still = useMemo(prefersStill, []);
  const [answers, setAnswers] = useState({});
  const timeline = useMemo(() => sceneTimeline(scene, answers), [scene, answers]);
  const [time, setTime] = useState(0);
  const [playing, setPlaying] = useState(!still && !small && !embedded);
  const [speed, setSpeed] = useState(1);
  const [voiceOn, setVoiceOn] = useState(true);
  const [voiceNote, setVoiceNote] = useState(null);
  const [asking, setAsking] = useState(false);
  const [answer, setAnswer] = useState(null);
  const [listing, setListing] = useState(false);
  // Counts the learner's seeks: a seek within the moment being said starts
  // its voice again at the new place.
  const [seeks, setSeeks] = useState(0);
  const section = useRef(null);
  const voice = useRef({ index: -1, audio: null, started: false, waited: 0, failed: false, url: null });
  const current = momentAt(timeline, time);
  const moment = timeline.moments[current];
  const bet = moment.bet && answers[moment.bet.name] === undefined ? moment.bet : null;
  // A moment that asks the learner to think first holds until "Show me".
  const reveal = moment.reveal && answers[moment.reveal] === undefined ? moment.reveal : null;
  const held = Boolean(bet || reveal);
  // The number chosen for the bet of the moment on screen, kept per moment.
  const [choice, setChoice] = useState({ at: -1, value: 0 });
  const betValue = bet ? (choice.at === current ? choice.value : (bet.start ?? bet.min)) : null;
  const setBetValue = (change) => {
    if (!bet) return;
    const next = typeof change === "function" ? change(betValue) : change;
    setChoice({ at: current, value: Math.min(bet.max, Math.max(bet.min, next)) });
  };
  // A bet the picture itself can answer: the stage is told the number
  // chosen and may change it.
  const act = bet?.act ? { name: bet.name, value: betValue, set: setBetValue, labels: { take: w.actOn, back: w.putBack } } : null;
  const last = timeline.moments.length - 1;
  const ended = !playing && current === last && time >= timeline.total - 0.01;

  // The voice of the moment: asked of the service when the moment begins.
  const stopVoice = useCallback(() => {
    const v = voice.current;
    v.audio?.pause();
    v.stopFetching?.();
    if (v.url) URL.revokeObjectURL(v.url);
    Object.assign(v, { audio: null, started: false, url: null, stopFetching: null });
  }, []);
  // Closing stops the voice and the clips being fetched; a screen drawn
  // again starts its moment's voice afresh.
  useEffect(
    () => () => {
      stopVoice();
      voice.current.index = -1;
    },
    [stopVoice],
  );
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const speaking = useRef({});
  speaking.current = { scene, language, moment, speed, w, time };
  useEffect(() => {
    const v = voice.current;
    if (v.index === current && v.seeks === seeks) return;
    stopVoice();
    v.index = current;
    v.seeks = seeks;
    v.waited = 0;
    v.records = [];
    // Each start of the voice is a turn of its own: clips asked for an
    // earlier one are dropped when they come.
    const turn = (v.turn = (v.turn ?? 0) + 1);
    if (!voiceOn || v.failed || !playing) return;
    const { scene: shown, language: spoken, moment: here, speed: pace, w: said, time: at } = speaking.current;
    // Landing well into the moment, its voice starts at the matching point:
    // the clips already past are skipped once their lengths are known.
    let skip = clipStartAt(at - here.start, here.lead ?? 0);
    // The moment's clips, one after another: fetched ahead in order, each
    // played when the one before it ends.
    const clips = clipsOf(shown, here, spoken);
    if (clips.length === 0) return;
    Object.assign(v, { clip: 0, before: 0, lengths: [], records: [] });
    v.pending = true;
    const coming = fetchAhead(clips, (clip) => voiceSource(shown, clip, spoken));
    v.stopFetching = coming.stop;
    // A clip that does not come silences the rest of the viewing; clips
    // asked for an earlier start of the voice are not its concern.
    const givenUp = () => {
      if (v.turn !== turn) return;
      v.pending = false;
      v.failed = true;
      if (mounted.current) setVoiceNote(said.noVoice);
    };
    const playClip = (i) => {
      if (!mounted.current || v.turn !== turn || i >= clips.length) return;
      coming.at(i).then((source) => {
        if (!mounted.current || v.turn !== turn) return;
        v.pending = false;
        if (v.url) URL.revokeObjectURL(v.url);
        v.url = source.owned ? source.url : null;
        const audio = new Audio(source.url);
        audio.playbackRate = pace;
        Object.assign(v, { clip: i, before: spokenAt(v.lengths, i, 0) });
        audio.addEventListener("playing", () => (v.started = true));
        audio.addEventListener("loadedmetadata", () => {
          v.lengths[i] = audio.duration;
          // The caption is lit by the words' times of the clip being said.
          v.records[i] = captionRecord(shown, clips[i], spoken, audio.duration);
          if (skip <= 0) return;
          if (Number.isFinite(audio.duration) && skip >= audio.duration && i + 1 < clips.length) {
            skip -= audio.duration;
            audio.pause();
            playClip(i + 1);
            return;
          }
          audio.currentTime = Math.min(skip, Number.isFinite(audio.duration) ? Math.max(0, audio.duration - 0.05) : skip);
          skip = 0;
        });
        audio.addEventListener("ended", () => {
          v.lengths[i] = audio.duration;
          if (v.audio === audio) playClip(i + 1);
        });
        // A clip already stopped (a seek, the next moment) is no longer the
        // viewing's voice: what becomes of it says nothing of the voice.
        audio.addEventListener("error", () => {
          if (v.audio !== audio) return;
          v.failed = true;
          if (mounted.current) setVoiceNote(said.voiceFailed);
        });
        v.audio = audio;
        // A web view that wants a gesture first waits for the next tap; a
        // clip that cannot be played is skipped for the rest of the viewing.
        // A start cut short by the learner's pause is neither: the clip goes
        // on when they play again.
        audio.play().catch((error) => {
          if (error?.name === "AbortError") return;
          if (error?.name !== "NotAllowedError") v.failed = true;
          if (mounted.current) setVoiceNote(error?.name === "NotAllowedError" ? said.tapForSound : said.voiceFailed);
        });
        // The next moment's clips are fetched once these have come.
        if (i === clips.length - 1) {
          const next = clipsOf(shown, shown.moments[current + 1], spoken);
          if (next.length > 0) fetchAhead(next, (clip) => voiceSource(shown, clip, spoken));
        }
      }, givenUp);
    };
    playClip(0);
  }, [current, seeks, voiceOn, playing, stopVoice]);

  // Time goes on while playing, held at a bet not yet placed and while the
  // moment's clip is awaited (at most four seconds).
  useEffect(() => {
    if (!playing) return undefined;
    let frame = 0;
    let previous = null;
    const tick = (now) => {
      if (previous !== null) {
        const step = (Math.min(now - previous, 250) / 1000) * speed;
        const v = voice.current;
        setTime((t) => {
          const index = momentAt(timeline, t);
          const here = timeline.moments[index];
          const end = here.start + here.dur;
          let next = Math.min(timeline.total, t + step);
          if ((here.bet && answers[here.bet.name] === undefined) || (here.reveal && answers[here.reveal] === undefined)) next = Math.min(next, end - 0.001);
          if (voiceOn && !v.failed && v.index === index) {
            const leadAt = here.start + (here.lead ?? 0);
            if (v.audio && v.started) next = Math.max(t, Math.min(end - 0.001, leadAt + (v.before ?? 0) + v.audio.currentTime));
            else if ((v.pending || (v.audio && !v.started)) && v.waited < LEAD_WAIT && next > leadAt) {
              v.waited += step;
              next = Math.max(t, leadAt);
            }
          }
          return next;
        });
      }
      previous = now;
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [playing, speed, timeline, answers, voiceOn]);
  useEffect(() => {
    if (playing && time >= timeline.total) setPlaying(false);
  }, [playing, time, timeline.total]);

  const shownTime = still && !playing ? Math.min(timeline.total, moment.start + moment.dur * 0.999) : time;
  const sceneState = stateAt(timeline, shownTime);
  const played = useAnswerPlayer(scene, answer, sceneState, language, still);
  const state = played ? { ...sceneState, ...played.state } : sceneState;
  const spot = played ? played.spot : new Set();

  // An accepted answer is spoken sentence by sentence when the voice is on;
  // a failure, or clips that do not match the sentences, end the spoken
  // answer and the text stays.
  const answerSentences = played ? played.sentences.map((sentence) => sentence.text) : null;
  const answerKey = answerSentences ? JSON.stringify(answerSentences) : null;
  useEffect(() => {
    if (!answerKey || !voiceOn || voice.current.failed) return undefined;
    const lines = JSON.parse(answerKey);
    let stopped = false;
    let audio = null;
    const urls = [];
    sayLines(lines, readVoice()).then(
      (sounds) => {
        const next = (i) => {
          if (stopped || i >= sounds.length) return;
          urls.push(clipUrl(sounds[i]));
          audio = new Audio(urls[urls.length - 1]);
          const spoken = audio;
          audio.addEventListener("ended", () => {
            pace = nextPace(pace, [...lines[i]].length, spoken.duration);
            next(i + 1);
          });
          audio.addEventListener("error", () => (stopped = true));
          audio.play().catch(() => (stopped = true));
        };
        next(0);
      },
      () => {},
    );
    return () => {
      stopped = true;
      audio?.pause();
      urls.forEach((url) => URL.revokeObjectURL(url));
    };
  }, [answerKey, voiceOn]);

  // A seek to a moment, at its start or `share` of the way into it.
  const seek = (index, share = 0) => {
    const to = Math.min(Math.max(index, 0), last);
    const entry = timeline.moments[to];
    stopVoice();
    voice.current.index = -1;
    setAnswer(null);
    setSeeks((n) => n + 1);
    setTime(entry.start + entry.dur * Math.min(0.999, Math.max(0, share)));
  };
  // Where a click on a moment's segment of the bar lands within it; a key
  // press lands at the start.
  const shareOf = (event) => {
    const box = event.currentTarget.getBoundingClientRect();
    return event.detail === 0 || !(box.width > 0) ? 0 : (event.clientX - box.left) / box.width;
  };
  const toggle = () => {
    if (playing) {
      voice.current.audio?.pause();
      setPlaying(false);
    } else {
      if (ended) setTime(0);
      voice.current.audio?.play().catch(() => {});
      setPlaying(true);
    }
  };
  const showMe = () => {
    setAnswers((old) => ({ ...old, [moment.reveal]: true }));
    setTime(moment.start + moment.dur);
    if (!still) setPlaying(true);
  };
  const placeBet = (value) => {
    setAnswers((old) => ({ ...old, [moment.bet.name]: value }));
    setTime(moment.start + moment.dur);
    // Reduced motion: the next moment is shown at rest, not played.
    if (!still) setPlaying(true);
  };
  const whole = () => {
    if (globalThis.document?.fullscreenElement) globalThis.document.exitFullscreen?.();
    else section.current?.requestFullscreen?.().catch(() => {});
  };

  const caption = captionAt(scene, current, { language, answers, words: w });
  // The caption is lit by the words' times of the clip being said; over
  // several clips each lights its share.
  const v = voice.current;
  const records = clipsOf(scene, moment, language).map((entry, i) => (v.index === current ? v.records?.[i] : null) ?? (entry.key ? (scene.captions?.[language]?.[entry.key] ?? null) : null));
  const speakingNow = v.audio && v.started && v.index === current;
  const share = speakingNow
    ? clipsShare(records, v.clip ?? 0, v.audio.currentTime, v.lengths ?? [])
    : records.length <= 1
      ? saidShare(records[0] ?? null, time - moment.start - (moment.lead ?? 0))
      : null;
  const parts = lightParts(caption, share);
  const camera = CAMERA.map((name) => state[name]);
  const { Stage } = scene;
  const text = scene.text[language];
  const Root = small || embedded ? "section" : "main";
  return (
    <Root
      className={small ? "cx-scene cx-scene-small" : embedded ? "cx-scene cx-scene-embedded" : "cx-screen cx-scene"}
      aria-label={small || embedded ? text.title : undefined}
      ref={section}
      data-scene={scene.key}
      data-moment={current + 1}
      data-playing={playing ? "true" : "false"}
    >
      {small ? (
        <header className="cx-scene-head">
          <p className="cx-quiet">{text.eyebrow}</p>
          <h3>{text.title}</h3>
          {nav?.go ? (
            <button type="button" className="cx-scene-link" aria-label={w.openWholeOf(text.title)} onClick={() => nav.go({ screen: "scene", scene: scene.key })}>
              {w.openWhole}
            </button>
          ) : null}
        </header>
      ) : (
        <header className="cx-scene-head">
          {embedded ? null : (
            <button type="button" className="cx-scene-link" onClick={() => nav.back()}>
              {w.back}
            </button>
          )}
          <p className="cx-quiet">{text.eyebrow}</p>
          {embedded ? <h3>{text.title}</h3> : <h2>{text.title}</h2>}
        </header>
      )}
      <section className="cx-board cx-scene-board" aria-label={w.stage}>
        <div
          className="cx-board-stage cx-scene-stage"
          onClick={() => {
            if (voice.current.audio && !voice.current.started) voice.current.audio.play().then(() => setVoiceNote(null), () => {});
          }}
        >
          <span className="cx-scene-chip">{text.short}</span>
          <svg viewBox={camera.map((n) => n.toFixed(2)).join(" ")} role="img" aria-label={text.title}>
            <Stage state={state} spot={spot} act={act} />
          </svg>
        </div>
        <p className="cx-board-caption cx-scene-caption" aria-live="polite">
          <Caption parts={parts} language={language} />
        </p>
        {bet ? (
          <>
            <Bet key={current} bet={bet} value={betValue} setValue={setBetValue} onBet={placeBet} />
            <p className="cx-quiet">{text.hold}</p>
          </>
        ) : null}
        {reveal ? (
          <div className="cx-scene-bet">
            <button type="button" className="cx-board-button cx-board-play" onClick={showMe}>
              {w.reveal}
            </button>
            <span className="cx-quiet">{w.holdReveal}</span>
          </div>
        ) : null}
        {voiceNote ? (
          <p className="cx-scene-note" role="status">
            {voiceNote}
          </p>
        ) : null}
        <div className="cx-board-bar" role="group" aria-label={w.moments}>
          {timeline.moments.map((entry, index) => (
            <button key={index} type="button" className="cx-board-segment" style={{ flexGrow: entry.dur }} aria-label={w.moment(index + 1, timeline.moments.length)} aria-current={index === current ? "step" : undefined} onClick={(event) => seek(index, shareOf(event))}>
              <span className="cx-board-fill" style={{ width: `${(Math.min(1, Math.max(0, (shownTime - entry.start) / entry.dur)) * 100).toFixed(1)}%` }} />
            </button>
          ))}
        </div>
        <div className="cx-board-controls">
          <button type="button" className="cx-board-button" aria-label={w.previous} title={w.previous} disabled={current === 0} onClick={() => seek(current - 1)}>
            <ChevronLeftIcon />
          </button>
          <button type="button" className="cx-board-button cx-board-play" aria-label={playing ? w.stop : ended ? w.again : w.go} title={playing ? w.stop : ended ? w.again : w.go} onClick={toggle}>
            {playing ? <PauseIcon /> : ended ? <RefreshIcon /> : <PlayIcon />}
          </button>
          <button type="button" className="cx-board-button" aria-label={w.next} title={w.next} disabled={current === last || held} onClick={() => seek(current + 1)}>
            <ChevronRightIcon />
          </button>
          <span className="cx-board-count">{w.moment(current + 1, timeline.moments.length)}</span>
          {small ? null : (
            <button type="button" className="cx-board-speed" aria-label={w.speed(speed)} title={w.speed(speed)} onClick={() => setSpeed((s) => SPEEDS[(SPEEDS.indexOf(s) + 1) % SPEEDS.length])}>
              {w.speedShort(speed)}
            </button>
          )}
          <button
            type="button"
            className="cx-board-speed"
            aria-pressed={voiceOn}
            onClick={() => {
              if (voiceOn) stopVoice();
              voice.current.index = -1;
              setVoiceOn(!voiceOn);
            }}
          >
            {voiceOn ? w.quiet : w.aloud}
          </button>
          {small ? null : (
            <>
              <button type="button" className="cx-board-speed" aria-expanded={listing} onClick={() => setListing(!listing)}>
                {w.moments}
              </button>
              <button type="button" className="cx-board-speed" onClick={whole}>
                {w.whole}
              </button>
            </>
          )}
        </div>
        {listing ? (
          <ol className="cx-scene-moments" aria-label={w.momentsList}>
            {timeline.moments.map((entry, index) => (
              <li key={index}>
                <button
                  type="button"
                  className="cx-scene-moment"
                  aria-current={index === current ? "step" : undefined}
                  disabled={held && index > current}
                  onClick={() => seek(index)}
                >
                  <span className="cx-quiet">{index + 1}</span> {momentTitle(scene, index, language, 60, language === "en" ? (latex) => localizeLatex(latex, notationFor("en")) : undefined)}
                </button>
              </li>
            ))}
          </ol>
        ) : null}
      </section>
      {scene.world && !small ? (
        asking ? (
          <AskSheet
            scene={scene}
            language={language}
            state={sceneState}
            moment={current}
            signedIn={signedIn}
            onClose={() => setAsking(false)}
            onAnswer={(found, prepared) => {
              setPlaying(false);
              setAnswer({ answer: found, prepared });
            }}
          />
        ) : (
          <button type="button" className="cx-scene-open-ask" onClick={() => setAsking(true)}>
            {w.askTitle}
          </button>
        )
      ) : null}
      {played ? (
        <section className="cx-scene-answer" aria-label={w.sentences}>
          <h4>{w.sentences}</h4>
          <ol>
            {played.sentences.map((sentence, index) => (
              <li key={index} aria-current={sentence.now ? "step" : undefined}>
                <p>{sentence.text}</p>
                <p className="cx-quiet">{w.labels[sentence.label]}</p>
              </li>
            ))}
          </ol>
        </section>
      ) : null}
    </Root>
  );
}

export default SceneScreen;

// The small board of a scene, by its key (or its route id), inside another
// screen; an unknown scene draws nothing.
// `embedded`: the whole scene, as a lesson carries it, in place of the board.
export function SceneBoard({ scene: name, nav, embedded = false }) {
  const entry = SCENE_CATALOGUE.find((item) => item.key === name || item.id === name);
  const scene = entry ? SCENES[entry.key] : null;
  if (!scene) return null;
  return <Scene key={scene.key} scene={scene} nav={nav} small={!embedded} embedded={embedded} />;
}

// A scene's card: its picture at the `still` frame, its title and length;
// choosing it opens the scene.
export function SceneCard({ entry, nav }) {
  const scene = SCENES[entry.key];
  const language = sceneLanguage();
  const timeline = useMemo(() => (scene ? sceneTimeline(scene) : null), [scene]);
  if (!scene) return null;
  const state = stateAt(timeline, entry.still);
  const { Stage } = scene;
  return (
    <button type="button" className="cx-scene-card" data-scene={entry.key} onClick={() => nav.go({ screen: "scene", scene: entry.key })}>
      <span className="cx-board-stage cx-scene-card-picture">
        <svg viewBox={CAMERA.map((name) => state[name]).join(" ")} aria-hidden="true">
          <Stage state={state} spot={new Set()} />
        </svg>
      </span>
      <span className="cx-scene-card-title">{language === "en" ? entry.en : entry.title}</span>
      <span className="cx-quiet">{words.sceneWords.length(timeline.total)}</span>
    </button>
  );
}

// The scenes of a course (or all of them) as cards.
export function SceneList({ entries, nav }) {
  return (
    <div className="cx-scene-list cx-board" aria-label={words.sceneWords.scenes}>
      {entries.map((entry) => (
        <SceneCard key={entry.key} entry={entry} nav={nav} />
      ))}
    </div>
  );
}
