// The introduction film: a modal dialog over the page that plays the
// film's eleven moments with their captions, a drawn portrait and its own
// music. It takes one history entry, so that "back" closes it; when it ends
// or is closed it is noted as seen.
import { useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { useInertOutside } from "../../components/inertOutside.js";
import { lightParts, saidShare } from "../scenes/engine.js";
import { readVoice } from "../common/state.js";
import { currentLocale } from "../../frame/locale.js";
import { clipSource, clipTimings, fetchAhead, introClip } from "../scenes/clips.js";
import { words } from "../strings.js";
import { advance, captionShare, heldForVoice, introTimeline, keepSound, markSeen, momentAt, MOMENTS, restOf, segments, soundOn, SPEEDS, stateAt, stepTo } from "./film.js";
import { createMusic } from "./music.js";
import "./intro.css";

// The film's voice: each moment's recording in the voice chosen for
// reading, fetched through the voice store ahead of the film, one after the
// other. Answers the clips' promises by moment; the first failure means the
// voice is not there (without the online service it never is).
function fetchVoice(language, voice) {
  const records = MOMENTS.map((moment) => introClip(moment.say, language, voice));
  return fetchAhead(records, (record) => (record ? clipSource(record) : Promise.reject(new Error("no clip"))));
}

// Where the film is, kept while it is open: the screens around may draw it
// afresh, and it goes on from there.
let keptAt = null;

const reducedMotion = () => globalThis.matchMedia?.("(prefers-reduced-motion: reduce)").matches === true;

// The portrait: a head-and-shoulders drawing in the manner of the old
// engraving, with the ruff and the dark cap of the time.
function Portrait({ shown, label }) {
  return (
    <g opacity={shown} transform={`translate(${150 + (1 - shown) * 20} 28)`} role="img" aria-label={label}>
      <rect x="0" y="0" width="120" height="148" rx="6" className="cx-intro-frame" />
      <path d="M14 148 C18 112 40 100 60 100 C80 100 102 112 106 148 Z" className="cx-intro-coat" />
      <ellipse cx="60" cy="102" rx="30" ry="9" className="cx-intro-ruff" />
      <ellipse cx="60" cy="68" rx="21" ry="26" className="cx-intro-face" />
      <path d="M39 72 C40 96 52 104 60 104 C68 104 80 96 81 72 C76 86 70 90 60 90 C50 90 44 86 39 72 Z" className="cx-intro-beard" />
      <path d="M37 56 C37 34 83 34 83 56 C76 46 44 46 37 56 Z" className="cx-intro-cap" />
      <circle cx="52" cy="66" r="2" className="cx-intro-ink" />
      <circle cx="68" cy="66" r="2" className="cx-intro-ink" />
      <path d="M55 80 Q60 83 65 80" className="cx-intro-line" />
    </g>
  );
}

// The page of working the film shows being read and checked.
const LINES = ["2(x + 3) = 14", "2x + 6 = 14", "2x = 20", "x = 10"];

function Picture({ state, portraitLabel }) {
  const lines = Math.floor(state.lines + 1e-6);
  return (
    <svg className="cx-intro-picture" viewBox="0 0 420 200" aria-hidden={state.portrait < 0.5 ? "true" : undefined}>
      <g opacity={state.title}>
        <text x="210" y="96" textAnchor="middle" className="cx-intro-name">
          Lumaro
        </text>
        <path d="M170 112 L196 130 L252 78" className="cx-intro-tick" />
      </g>
      <g opacity={state.paper} transform={`translate(90 ${20 + (1 - state.paper) * 16}) scale(${1 - state.frame * 0.08})`}>
        <rect x="0" y="0" width="240" height="170" rx="4" className="cx-intro-paper" />
        {state.frame > 0.01 ? <rect x="-8" y="-8" width="256" height="186" rx="10" opacity={state.frame} className="cx-intro-viewfinder" /> : null}
        {LINES.slice(0, lines).map((line, index) => (
          <text key={line} x="24" y={38 + index * 36} className="cx-intro-hand">
            {line}
          </text>
        ))}
        {state.scan > 0 && state.scan < 1 ? <rect x="10" y={10 + state.scan * 150} width="220" height="3" className="cx-intro-scan" /> : null}
        {[0, 1].map((index) =>
          state.ticks > index ? <path key={index} d={`M190 ${32 + index * 36} l6 6 l12 -14`} opacity={Math.min(1, state.ticks - index)} className="cx-intro-tick" /> : null,
        )}
        {state.ring > 0 ? <ellipse cx="62" cy={102} rx={54 * state.ring + 4} ry="16" className="cx-intro-ring" opacity={state.ring} /> : null}
        {state.carried > 0 ? <ellipse cx="52" cy={138} rx="44" ry="14" className="cx-intro-carried" opacity={state.carried} /> : null}
      </g>
      {state.flash > 0 ? <rect x="0" y="0" width="420" height="200" className="cx-intro-flash" opacity={state.flash} /> : null}
      <g opacity={state.practice} transform={`translate(120 ${40 + (1 - state.practice) * 20})`}>
        {[0, 1, 2].map((index) => (
          <rect key={index} x={index * 64} y={index % 2 ? 20 : 0} width="52" height="68" rx="6" className="cx-intro-card" />
        ))}
      </g>
      <g opacity={state.book} transform="translate(110 30)">
        <path d="M100 10 L100 150 M0 14 Q50 0 100 10 Q150 0 200 14 L200 154 Q150 140 100 150 Q50 140 0 154 Z" className="cx-intro-book" />
        <circle cx={130 + state.turn * 40} cy={110 - Math.sin(state.turn * Math.PI) * 50} r="6" className="cx-intro-dot" />
        <path d="M120 130 Q150 40 190 130" className="cx-intro-line" />
        <path d="M18 50 h64 M18 70 h54 M18 90 h60" className="cx-intro-line" />
      </g>
      {state.portrait > 0 ? <Portrait shown={state.portrait} label={portraitLabel} /> : null}
    </svg>
  );
}

export function IntroFilm({ onClose }) {
  const w = words.introWords;
  const timeline = useMemo(() => introTimeline(), []);
  const count = timeline.moments.length;
  const [t, setT] = useState(() => keptAt ?? (reducedMotion() ? restOf(timeline, 0) : 0));
  const [playing, setPlaying] = useState(() => !reducedMotion());
  const [speed, setSpeed] = useState(1);
  const [sound, setSound] = useState(() => soundOn());
  const [ended, setEnded] = useState(false);
  const [voiceOn, setVoiceOn] = useState(true);
  const [voiceNote, setVoiceNote] = useState(null);
  const [clips, setClips] = useState(null);
  // The clip being said: its moment, its audio and its words' times.
  const spoken = useRef({ index: -1, audio: null, record: null, speaking: false });
  const [, setHeard] = useState(0);
  const music = useMemo(() => createMusic(), []);
  const dialog = useRef(null);
  // Tab stays in the film: the screen beneath is inert while it is open.
  const layer = useRef(null);
  useInertOutside(layer);
  const closing = useRef(false);

  // One history entry for the film: "back" closes it.
  const close = useRef(() => {});
  close.current = () => {
    if (closing.current) return;
    closing.current = true;
    keptAt = null;
    markSeen();
    music.close();
    if (history.state?.intro) history.back();
    onClose();
  };
  useEffect(() => {
    // The screens around may draw the film afresh: its entry is made once.
    if (!history.state?.intro) history.pushState({ ...(history.state ?? {}), intro: true }, "");
    const onPop = (event) => {
      if (!event.state?.intro) {
        closing.current = true;
        keptAt = null;
        markSeen();
        music.close();
        onClose();
      }
    };
    window.addEventListener("popstate", onPop);
    dialog.current?.focus();
    return () => {
      window.removeEventListener("popstate", onPop);
      music.close();
    };
  }, [music, onClose]);

  useEffect(() => {
    const onKey = (event) => {
      if (event.key === "Escape") close.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // The clock: real time times the speed, until the end.
  useEffect(() => {
    if (!playing) return undefined;
    let last = performance.now();
    let frame = requestAnimationFrame(function tick(now) {
      const dt = (now - last) / 1000;
      last = now;
      setT((at) => {
        const step = advance(timeline, at, dt, speed);
        // A clip that keeps the moment waiting is waited for four seconds at most.
        const now = spoken.current;
        const held = heldForVoice(timeline, at, step.t, now.speaking && now.index === momentAt(timeline, at) && (now.heldFor ?? 0) < 4);
        if (held !== step.t) {
          now.heldFor = (now.heldFor ?? 0) + dt;
          return held;
        }
        if (step.ended) {
          setPlaying(false);
          setEnded(true);
          markSeen();
        }
        return step.t;
      });
      frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [playing, speed, timeline]);

  useEffect(() => {
    keptAt = t;
  }, [t]);

  useEffect(() => {
    if (playing && sound) music.play();
    else music.pause();
  }, [playing, sound, music]);

  // The voice: its clips asked for once the film opens, one after the
  // other; without them the film says so once and goes on with captions.
  const language = useMemo(() => (currentLocale() === "pt-BR" ? "pt" : "en"), []);
  const noVoice = useRef(() => {});
  noVoice.current = () => {
    setVoiceNote(w.noVoice);
    setVoiceOn(false);
    setClips(null);
  };
  useEffect(() => {
    if (!voiceOn || clips) return undefined;
    const ahead = fetchVoice(language, readVoice());
    setClips(ahead);
    ahead.at(0).catch(() => {
      if (!ahead.stopped) noVoice.current();
    });
    return undefined;
  }, [voiceOn, clips, language]);
  useEffect(
    () => () => {
      if (!clips) return;
      clips.stopped = true;
      clips.stop();
    },
    [clips],
  );

  const stopClip = () => {
    const now = spoken.current;
    now.audio?.pause();
    Object.assign(now, { index: -1, audio: null, record: null, speaking: false, tapWanted: false, turn: (now.turn ?? 0) + 1 });
  };
  useEffect(() => stopClip, []);

  // Each moment's clip starts with the moment (at its matching point when
  // the learner seeks into it) and is timed word by word once its length is
  // known. While it is awaited the moment holds, at most four seconds.
  const index = momentAt(timeline, t);
  useEffect(() => {
    const now = spoken.current;
    if (!playing || !voiceOn || !clips) {
      if (now.audio || now.speaking) stopClip();
      return;
    }
    if (now.index === index && (now.audio || now.speaking)) {
      if (now.audio?.paused && now.speaking) now.audio.play().catch(() => {});
      return;
    }
    stopClip();
    const moment = timeline.moments[index];
    const started = t;
    const turn = now.turn;
    Object.assign(now, { index, audio: null, record: null, speaking: true, heldFor: 0 });
    clips.at(index).then(
      (url) => {
        if (now.turn !== turn || clips.stopped) return;
        const audio = new Audio(url);
        audio.playbackRate = speed;
        const into = started - moment.start;
        now.audio = audio;
        audio.addEventListener("loadedmetadata", () => {
          now.record = clipTimings(introClip(moment.say, language, readVoice()), w.says[moment.say], audio.duration);
          if (into > 0.3 && into < audio.duration) audio.currentTime = into;
        });
        audio.addEventListener("timeupdate", () => setHeard((n) => n + 1));
        const done = () => {
          if (now.audio !== audio) return;
          now.speaking = false;
          setHeard((n) => n + 1);
        };
        audio.addEventListener("ended", done);
        audio.addEventListener("error", done);
        // A web view that holds sound back until a gesture: the clip waits
        // for the next tap on the film.
        audio.play().catch((error) => {
          if (error?.name !== "NotAllowedError" || now.audio !== audio) return done();
          now.tapWanted = true;
          setVoiceNote(w.tapForSound);
        });
      },
      () => {
        if (now.turn !== turn || clips.stopped) return;
        now.speaking = false;
        noVoice.current();
      },
    );
  }, [index, playing, voiceOn, clips]);
  useEffect(() => {
    if (!playing) spoken.current.audio?.pause();
  }, [playing]);
  useEffect(() => {
    if (spoken.current.audio) spoken.current.audio.playbackRate = speed;
  }, [speed]);

  const heardAfterTap = () => {
    const now = spoken.current;
    if (!now.tapWanted || !now.audio) return;
    now.tapWanted = false;
    const audio = now.audio;
    audio.play().then(
      () => setVoiceNote(null),
      () => {
        if (now.audio === audio) now.speaking = false;
      },
    );
  };

  const state = stateAt(timeline, t);
  const key = timeline.moments[index].say;
  // With the voice, the caption is lit by the words' times of its clip;
  // without it, across the moment.
  const heard = spoken.current;
  const voiced = heard.index === index && heard.audio && heard.record ? saidShare(heard.record, heard.audio.currentTime) : null;
  const parts = lightParts([{ text: w.says[key] }], playing ? (voiced ?? captionShare(timeline, t)) : null);
  const seek = (to) => {
    stopClip();
    setEnded(false);
    setT(Math.min(Math.max(0, to), timeline.total));
  };
  const choose = (i) => seek(playing ? timeline.moments[i].start : restOf(timeline, i));
  const toggle = () => {
    if (ended || t >= timeline.total) {
      seek(0);
      setPlaying(true);
    } else setPlaying(!playing);
  };
  const fullScreen = () => {
    const element = dialog.current;
    if (document.fullscreenElement) document.exitFullscreen?.().catch(() => {});
    else element?.requestFullscreen?.().catch(() => {});
  };

  return (
    <div ref={layer} className="cx-intro-layer">
      <section ref={dialog} className="cx-intro" role="dialog" aria-modal="true" aria-label={w.title} tabIndex={-1} onPointerDown={heardAfterTap}>
        <header className="cx-intro-head">
          <h2>{w.title}</h2>
          <Button variant="ghost" size="sm" onClick={() => close.current()}>
            {w.close}
          </Button>
        </header>
        <Picture state={state} portraitLabel={w.portrait} />
        <p className="cx-intro-caption" aria-live="polite" data-moment={key}>
          {parts.map((part, i) => (
            <span key={i} className={part.lit ? "cx-intro-lit" : "cx-intro-unlit"}>
              {part.text}
            </span>
          ))}
        </p>
        {voiceNote ? (
          <p className="cx-quiet cx-intro-note" role="status">
            {voiceNote}
          </p>
        ) : null}
        <div className="cx-intro-bar">
          {segments(timeline, t).map((segment, i) => (
            <button
              key={i}
              type="button"
              className={i === index ? "cx-intro-segment cx-intro-now" : "cx-intro-segment"}
              style={{ flexGrow: segment.width }}
              aria-label={w.moment(i + 1, count)}
              aria-current={i === index ? "step" : undefined}
              onClick={() => choose(i)}
            >
              <span style={{ width: `${Math.round(segment.filled * 100)}%` }} />
            </button>
          ))}
        </div>
        <div className="cx-intro-controls">
          <Button size="sm" variant="secondary" aria-label={w.previous} onClick={() => seek(stepTo(timeline, t, -1))}>
            ‹
          </Button>
          <Button size="sm" onClick={toggle}>
            {ended ? w.again : playing ? w.pause : w.play}
          </Button>
          <Button size="sm" variant="secondary" aria-label={w.next} onClick={() => seek(stepTo(timeline, t, 1))}>
            ›
          </Button>
          <span className="cx-quiet">{w.moment(index + 1, count)}</span>
          <label className="cx-intro-speed">
            {w.speed}{" "}
            <select value={speed} onChange={(event) => setSpeed(Number(event.target.value))}>
              {SPEEDS.map((value) => (
                <option key={value} value={value}>
                  {w.speedOf(value)}
                </option>
              ))}
            </select>
          </label>
          <Button
            size="sm"
            variant="ghost"
            aria-pressed={!sound}
            onClick={() => {
              keepSound(!sound);
              setSound(!sound);
            }}
          >
            {sound ? w.musicOff : w.musicOn}
          </Button>
          <Button
            size="sm"
            variant="ghost"
            aria-pressed={voiceOn}
            onClick={() => {
              if (voiceOn) stopClip();
              else setVoiceNote(null);
              setVoiceOn(!voiceOn);
            }}
          >
            {voiceOn ? w.voiceOff : w.voiceOn}
          </Button>
          {document.fullscreenEnabled ? (
            <Button size="sm" variant="ghost" onClick={fullScreen}>
              {w.fullScreen}
            </Button>
          ) : null}
        </div>
        <details className="cx-intro-list">
          <summary>{w.moments}</summary>
          <ol>
            {timeline.moments.map((moment, i) => (
              <li key={moment.say}>
                <button type="button" aria-current={i === index ? "step" : undefined} onClick={() => choose(i)}>
                  {w.says[moment.say]}
                </button>
              </li>
            ))}
          </ol>
        </details>
      </section>
    </div>
  );
}
