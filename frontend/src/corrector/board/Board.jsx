// The small board: a chain of small steps written on a chalkboard, one moment
// per step, with the caption of each moment, play and pause, the previous and
// next moment, the moment bar and the speed. Loaded on demand by the screens
// that show it. Nothing is spoken: steps have no voice clips.
//
// Time is the one state: what the board shows at t is computed from the
// timeline, so seeking is setting t. When the learner prefers reduced motion
// the board does not start by itself and every moment is shown at rest.
import { useCallback, useEffect, useMemo, useState } from "react";

import { ChevronLeftIcon, ChevronRightIcon, PauseIcon, PlayIcon, RefreshIcon } from "../../components/Icons.jsx";
import { MathText } from "../../components/MathText.jsx";
import { words } from "../strings.js";
import { boardOf } from "./replay.js";
import { buildTimeline, momentAt, restOf, segments, stateAt } from "./timeline.js";
import "./board.css";

export const SPEEDS = [0.5, 1, 1.5, 2];

const prefersStill = () => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;

function Caption({ parts }) {
  return parts.map((part, index) => (part.math !== undefined ? <MathText key={index} latex={part.math} /> : <span key={index}>{part.text}</span>));
}

// t advanced by the animation frames while playing, at `speed`, up to `total`.
function usePlayer(total, still) {
  const [time, setTime] = useState(0);
  const [playing, setPlaying] = useState(!still);
  const [speed, setSpeed] = useState(1);
  useEffect(() => {
    if (!playing) return undefined;
    let frame = 0;
    let last = null;
    const tick = (now) => {
      if (last !== null) {
        const step = (Math.min(now - last, 250) / 1000) * speed;
        setTime((t) => Math.min(total, t + step));
      }
      last = now;
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [playing, speed, total]);
  useEffect(() => {
    if (playing && time >= total) setPlaying(false);
  }, [playing, time, total]);
  return { time, setTime, playing, setPlaying, speed, setSpeed };
}

// chain: the step screen's chain; from: the line the step starts from; own:
// the learner's line; notation: the marking's notation row.
export default function Board({ chain, from, own, notation }) {
  const w = words.boardWords;
  const still = useMemo(prefersStill, []);
  const board = useMemo(() => boardOf(chain, { from, own, words: w, notation }), [chain, from, own, w, notation]);
  const timeline = useMemo(() => buildTimeline(board.moments, board.initial), [board]);
  const { time, setTime, playing, setPlaying, speed, setSpeed } = usePlayer(timeline.total, still);
  const current = momentAt(timeline, time);
  const shown = still ? restOf(timeline, current) : Math.min(time, timeline.total);
  const state = stateAt(timeline, shown);
  const count = timeline.moments.length;
  const last = count - 1;
  // At the end: played through, or the last moment chosen and at rest.
  const ended = !playing && current === last && time >= restOf(timeline, last);

  const seek = useCallback(
    (index) => {
      const to = Math.min(Math.max(index, 0), last);
      setTime(playing && !still ? timeline.moments[to].start : restOf(timeline, to));
    },
    [last, playing, still, timeline, setTime],
  );
  const toggle = () => {
    if (playing) setPlaying(false);
    else {
      if (ended) setTime(0);
      setPlaying(true);
    }
  };
  const moreSpeed = () => setSpeed((s) => SPEEDS[(SPEEDS.indexOf(s) + 1) % SPEEDS.length]);
  const bar = segments(timeline, shown);

  return (
    <section className="cx-board" aria-label={w.stage} data-moment={current + 1} data-playing={playing ? "true" : "false"}>
      <div className="cx-board-stage">
        {board.rows.map((row, r) => {
          const ink = state[`ink${r}`] ?? 0;
          const lit = state[`lit${r}`] ?? 0;
          const written = ink >= 0.999;
          return (
            <div
              key={r}
              className={r === board.moments[current].row ? "cx-board-row cx-board-now" : "cx-board-row"}
              data-row={r}
              data-written={written ? "true" : "false"}
              aria-hidden={ink <= 0 ? "true" : undefined}
              style={ink <= 0 ? { visibility: "hidden" } : { opacity: 0.5 + 0.5 * lit }}
            >
              <span className="cx-board-letter">{r === 0 ? "" : chain.links[r - 1]?.letter ?? ""}</span>
              <span className="cx-board-ink" style={{ clipPath: written ? "none" : `inset(-20% ${(100 * (1 - ink)).toFixed(2)}% -20% 0)` }}>
                <MathText latex={row.latex} />
              </span>
              {row.parts.length > 0 ? (
                <span className="cx-board-parts" style={{ opacity: 0.4 + 0.6 * lit }}>
                  {row.parts.map((part, at) => (
                    <span key={at} className="cx-board-part">
                      <MathText latex={part.from} /> <span aria-hidden="true">→</span> <MathText className="cx-board-to" latex={part.to} />
                    </span>
                  ))}
                </span>
              ) : null}
            </div>
          );
        })}
      </div>
      <p className="cx-board-caption" aria-live="polite">
        <Caption parts={board.moments[current].caption} />
      </p>
      <div className="cx-board-bar" role="group" aria-label={w.moments}>
        {bar.map((segment, index) => (
          <button
            key={index}
            type="button"
            className="cx-board-segment"
            style={{ flexGrow: segment.width }}
            aria-label={w.moment(index + 1, count)}
            aria-current={index === current ? "step" : undefined}
            onClick={() => seek(index)}
          >
            <span className="cx-board-fill" style={{ width: `${(segment.filled * 100).toFixed(1)}%` }} />
          </button>
        ))}
      </div>
      <div className="cx-board-controls">
        <button type="button" className="cx-board-button" aria-label={w.previous} title={w.previous} disabled={current === 0} onClick={() => seek(current - 1)}>
          <ChevronLeftIcon />
        </button>
        <button type="button" className="cx-board-button cx-board-play" aria-label={playing ? w.pause : ended ? w.again : w.play} title={playing ? w.pause : ended ? w.again : w.play} onClick={toggle}>
          {playing ? <PauseIcon /> : ended ? <RefreshIcon /> : <PlayIcon />}
        </button>
        <button type="button" className="cx-board-button" aria-label={w.next} title={w.next} disabled={current === last} onClick={() => seek(current + 1)}>
          <ChevronRightIcon />
        </button>
        <span className="cx-board-count">{w.moment(current + 1, count)}</span>
        <button type="button" className="cx-board-speed" aria-label={w.speed(speed)} title={w.speed(speed)} onClick={moreSpeed}>
          {w.speedShort(speed)}
        </button>
      </div>
    </section>
  );
}
