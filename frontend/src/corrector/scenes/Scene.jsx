// The scene screen: a scene played full screen on its chalkboard stage, with
// its caption lit word by word, the moment bar, speeds, the voice switch, the
// bets, and the sheet where the learner asks about the moment on screen.
//
// Time is the one state of the picture, as on the step board: the stage at
// t is computed from the timeline. The voice leads when there is one: a
// moment's clip is asked of the service, the animation waits for it at most
// four seconds and then keeps pace with it. Without the service the voice
// says so once and the scene plays with captions only.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { ChevronLeftIcon, ChevronRightIcon, MinusIcon, PauseIcon, PlayIcon, PlusIcon, RefreshIcon } from "../../components/Icons.jsx";
import { MathText } from "../../components/MathText.jsx";
import { currentLocale } from "../../frame/locale.js";
import { localizeLatex, notationFor } from "../notation.js";
import { invoke } from "../shell/shared.js";
import { words } from "../strings.js";
import { CAMERA, LEAD_WAIT, answerTimeline, askRounds, captionAt, labelOf, lightParts, momentAt, saidShare, sceneTimeline, stateAt, writeSay } from "./engine.js";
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

// The clips of `account_scene_say`, kept by their lines (the last eight).
const said = new Map();
async function sayLines(lines, voice) {
  const key = JSON.stringify([voice, lines]);
  if (said.has(key)) return said.get(key);
  const answer = await invoke("account_scene_say", { lines, voice, token: "" });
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
function Bet({ bet, onBet }) {
  const w = words.sceneWords;
  const [value, setValue] = useState(bet.start ?? bet.min);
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
  const ask = async (event) => {
    event.preventDefault();
    if (!question.trim() || busy) return;
    setBusy(true);
    setNote(w.thinking);
    const result = await askRounds({
      scene: scene.key,
      world,
      state,
      moment,
      question: question.trim(),
      language,
      ask: (now, again) => invoke("account_scene_ask", { scene: scene.key, language, now, ...(again ? { again } : {}) }),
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
  const played = useMemo(() => (answer ? answerTimeline(answer.answer, baseState, scene.world) : null), [answer, baseState, scene]);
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
export function Scene({ scene, nav, signedIn = false, embedded = false }) {
  const w = words.sceneWords;
  const language = sceneLanguage();
  const still = useMemo(prefersStill, []);
  const [answers, setAnswers] = useState({});
  const timeline = useMemo(() => sceneTimeline(scene, answers), [scene, answers]);
  const [time, setTime] = useState(0);
  const [playing, setPlaying] = useState(!still && !embedded);
  const [speed, setSpeed] = useState(1);
  const [voiceOn, setVoiceOn] = useState(true);
  const [voiceNote, setVoiceNote] = useState(null);
  const [asking, setAsking] = useState(false);
  const [answer, setAnswer] = useState(null);
  const section = useRef(null);
  const voice = useRef({ index: -1, audio: null, started: false, waited: 0, failed: false, url: null });
  const current = momentAt(timeline, time);
  const moment = timeline.moments[current];
  const bet = moment.bet && answers[moment.bet.name] === undefined ? moment.bet : null;
  const last = timeline.moments.length - 1;
  const ended = !playing && current === last && time >= timeline.total - 0.01;

  // The voice of the moment: asked of the service when the moment begins.
  const stopVoice = useCallback(() => {
    const v = voice.current;
    v.audio?.pause();
    if (v.url) URL.revokeObjectURL(v.url);
    Object.assign(v, { audio: null, started: false, url: null });
  }, []);
  useEffect(() => stopVoice, [stopVoice]);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const speaking = useRef({});
  speaking.current = { scene, language, moment, speed, w };
  useEffect(() => {
    const v = voice.current;
    if (v.index === current) return;
    stopVoice();
    v.index = current;
    v.waited = 0;
    if (!voiceOn || v.failed || !playing) return;
    const { scene: shown, language: spoken, moment: here, speed: pace, w: said } = speaking.current;
    const line = shown.lines[spoken]?.[here.voice ?? here.say];
    const text = here.tell ?? line?.speak;
    if (!text) return;
    v.pending = true;
    // An answer that comes after the learner has moved on is dropped.
    sayLines([text], readVoice()).then(
      ([clip]) => {
        v.pending = false;
        if (!mounted.current || v.index !== current) return;
        v.url = clipUrl(clip);
        const audio = new Audio(v.url);
        audio.playbackRate = pace;
        audio.addEventListener("playing", () => (v.started = true));
        audio.addEventListener("error", () => {
          v.failed = true;
          if (mounted.current) setVoiceNote(said.voiceFailed);
        });
        v.audio = audio;
        // A web view that wants a gesture first waits for the next tap; a
        // clip that cannot be played is skipped for the rest of the viewing.
        audio.play().catch((error) => {
          if (error?.name !== "NotAllowedError") v.failed = true;
          if (mounted.current) setVoiceNote(error?.name === "NotAllowedError" ? said.tapForSound : said.voiceFailed);
        });
      },
      () => {
        v.pending = false;
        v.failed = true;
        if (mounted.current) setVoiceNote(said.noVoice);
      },
    );
  }, [current, voiceOn, playing, stopVoice]);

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
          if (here.bet && answers[here.bet.name] === undefined) next = Math.min(next, end - 0.001);
          if (voiceOn && !v.failed && v.index === index) {
            const leadAt = here.start + (here.lead ?? 0);
            if (v.audio && v.started) next = Math.max(t, Math.min(end - 0.001, leadAt + v.audio.currentTime));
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
          audio.addEventListener("ended", () => next(i + 1));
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

  const seek = (index) => {
    const to = Math.min(Math.max(index, 0), last);
    stopVoice();
    voice.current.index = -1;
    setAnswer(null);
    setTime(timeline.moments[to].start);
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
  const record = scene.captions?.[language]?.[moment.voice ?? moment.say] ?? null;
  const clip = voice.current.audio && voice.current.started && voice.current.index === current ? voice.current.audio.currentTime : time - moment.start - (moment.lead ?? 0);
  const parts = lightParts(caption, saidShare(record, clip));
  const camera = CAMERA.map((name) => state[name]);
  const { Stage } = scene;
  const text = scene.text[language];
  const Whole = embedded ? "section" : "main";

  return (
    <Whole className={embedded ? "cx-scene cx-scene-embedded" : "cx-screen cx-scene"} ref={section} data-scene={scene.key} data-moment={current + 1} data-playing={playing ? "true" : "false"}>
      <header className="cx-scene-head">
        {embedded ? null : (
          <button type="button" className="cx-scene-link" onClick={() => nav.back()}>
            {w.back}
          </button>
        )}
        <p className="cx-quiet">{text.eyebrow}</p>
        {embedded ? <h3>{text.title}</h3> : <h2>{text.title}</h2>}
      </header>
      <section className="cx-board cx-scene-board" aria-label={w.stage}>
        <div
          className="cx-board-stage cx-scene-stage"
          onClick={() => {
            if (voice.current.audio && !voice.current.started) voice.current.audio.play().then(() => setVoiceNote(null), () => {});
          }}
        >
          <span className="cx-scene-chip">{text.short}</span>
          <svg viewBox={camera.map((n) => n.toFixed(2)).join(" ")} role="img" aria-label={text.title}>
            <Stage state={state} spot={spot} />
          </svg>
        </div>
        <p className="cx-board-caption cx-scene-caption" aria-live="polite">
          <Caption parts={parts} language={language} />
        </p>
        {bet ? (
          <>
            <Bet key={current} bet={bet} onBet={placeBet} />
            <p className="cx-quiet">{text.hold}</p>
          </>
        ) : null}
        {voiceNote ? (
          <p className="cx-scene-note" role="status">
            {voiceNote}
          </p>
        ) : null}
        <div className="cx-board-bar" role="group" aria-label={w.moments}>
          {timeline.moments.map((entry, index) => (
            <button key={index} type="button" className="cx-board-segment" style={{ flexGrow: entry.dur }} aria-label={w.moment(index + 1, timeline.moments.length)} aria-current={index === current ? "step" : undefined} onClick={() => seek(index)}>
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
          <button type="button" className="cx-board-button" aria-label={w.next} title={w.next} disabled={current === last || Boolean(bet)} onClick={() => seek(current + 1)}>
            <ChevronRightIcon />
          </button>
          <span className="cx-board-count">{w.moment(current + 1, timeline.moments.length)}</span>
          <button type="button" className="cx-board-speed" aria-label={w.speed(speed)} title={w.speed(speed)} onClick={() => setSpeed((s) => SPEEDS[(SPEEDS.indexOf(s) + 1) % SPEEDS.length])}>
            {w.speedShort(speed)}
          </button>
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
          <button type="button" className="cx-board-speed" onClick={whole}>
            {w.whole}
          </button>
        </div>
      </section>
      {scene.world ? (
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
    </Whole>
  );
}

export default SceneScreen;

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
