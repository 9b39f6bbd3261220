// The voice player of the reader: reads the chapter aloud block by block
// from the current block, highlighting the sentence being read, stopping
// before a covered solution when asked to, and saying plainly when there is
// no voice to be had on this device.
import { useEffect, useRef } from "react";

import { invoke } from "../common/shared.js";
import { words } from "../strings.js";
import { Button } from "../../components/Button.jsx";
import { coveredExample } from "./chapter.js";
import { releaseReading, takeReading } from "../reading.js";
import { books, readStopBefore, readVoice } from "../common/state.js";
import { clipsOf, closePlayer, fetchWithRetry, lessThanMinute, minutesLeft, nextToRead, playerState, readingOrder, sentenceAt, setPlayer, usePlayer } from "../common/voice.js";

const lw = () => words.libraryWords;
const SPEEDS = [0.75, 1, 1.25, 1.5];

export function Player({ away = false, book, chapter, entry, index, current, state, start, autoStart, onSheet }) {
  const player = usePlayer();
  const audio = useRef(null);
  const voice = readVoice();
  const clips = clipsOf(chapter, voice);
  const hiddenIn = (opened) => (id) => {
    const owner = index.coveredBy.get(id);
    return owner !== undefined && !opened.includes(owner);
  };
  const hidden = hiddenIn(state.descobertos);
  // What is read next is asked of the book as it is when a clip ends, so a
  // solution opened while the voice was stopped before it is read on.
  const nextAfter = (blockId) => nextToRead(index, clips, blockId, hiddenIn(books.book(book.id).descobertos));
  const order = readingOrder(index, clips, index.blocks[0]?.id, hidden);
  const here = player.livro === book.id && player.capitulo === chapter.ficheiro;

  const turn = useRef(null);
  const stopAudio = () => {
    audio.current?.pause();
    audio.current = null;
    releaseReading(turn.current);
    turn.current = null;
  };

  // Reading the chapter stops any other reading aloud, and stops when
  // another one starts; a lesson's or an entry's short reading only sets it
  // aside, paused where it is, and gives it back paused when it is over.
  const holdTurn = () => {
    const mine = takeReading(
      () => {
        audio.current?.pause();
        audio.current = null;
        if (turn.current === mine) turn.current = null;
        setPlayer({ playing: false, aside: false });
      },
      {
        aside: () => {
          audio.current?.pause();
          setPlayer({ playing: false, aside: true });
        },
        back: () => {
          if (turn.current === mine) turn.current = null;
          setPlayer({ playing: false, aside: false });
        },
      },
    );
    turn.current = mine;
    return mine;
  };

  const play = async (blockId) => {
    stopAudio();
    const clip = clips[blockId];
    if (!clip) {
      setPlayer({ playing: false });
      return;
    }
    const mine = holdTurn();
    setPlayer({ open: true, livro: book.id, capitulo: chapter.ficheiro, bloco: blockId, playing: true, failed: false, stoppedAt: null, sentence: null, aside: false });
    let source;
    try {
      source = await fetchWithRetry(clip);
    } catch {
      if (turn.current === mine) setPlayer({ playing: false, failed: true });
      return;
    }
    if (turn.current !== mine) return;
    const element = new Audio(source);
    element.playbackRate = player.speed;
    audio.current = element;
    element.ontimeupdate = () => setPlayer({ sentence: sentenceAt(clip.marcas, element.currentTime * 1000) });
    element.onended = () => {
      if (index.covered.has(blockId) && readStopBefore() && !books.book(book.id).descobertos.includes(blockId)) {
        setPlayer({ playing: false, stoppedAt: blockId });
        return;
      }
      const next = nextAfter(blockId);
      if (next) play(next);
      else setPlayer({ playing: false });
    };
    // Set aside while its clip was on its way: it waits, paused, at its start.
    if (playerState().aside) return;
    element.play().catch(() => setPlayer({ playing: false }));
  };

  // Reading starts from the current block (or the first); without an online
  // service there are no voices, and the player says so.
  const begin = async () => {
    let service = false;
    try {
      service = (await invoke("account_status", {}))?.service === true;
    } catch {
      service = false;
    }
    const from = order.find((id) => (index.position.get(id) ?? 0) >= (index.position.get(current ?? player.bloco) ?? 0)) ?? order[0];
    if (!service) {
      setPlayer({ open: true, livro: book.id, capitulo: chapter.ficheiro, bloco: from ?? null, playing: false, noVoice: true, pending: false });
      return;
    }
    setPlayer({ pending: false, noVoice: false });
    if (from) play(from);
  };

  useEffect(() => {
    if (start > 0) begin();
  }, [start]);
  useEffect(() => {
    if ((autoStart || player.pending) && entry.voz && (player.pending ? here : true)) begin();
  }, []);
  // Leaving the chapter silences it: the player says so when it comes back.
  useEffect(
    () => () => {
      const sounding = audio.current !== null || turn.current !== null;
      stopAudio();
      if (sounding) setPlayer({ playing: false, aside: false });
    },
    [],
  );
  // Set aside for a short reading: paused where it is, to go on from there.
  useEffect(() => {
    if (player.aside) audio.current?.pause();
  }, [player.aside]);
  const resume = () => {
    const element = audio.current;
    if (!element?.paused || player.aside) return false;
    holdTurn();
    setPlayer({ playing: true });
    element.play().catch(() => setPlayer({ playing: false }));
    return true;
  };

  if (!player.open || !here || away) return null;
  const article = player.bloco ? index.article.get(player.bloco) : null;
  const left = player.bloco ? (lessThanMinute(clips, order, player.bloco, player.speed) ? lw().lessThanMinute : lw().minutesLeft(minutesLeft(clips, order, player.bloco, player.speed))) : null;
  const sentences = chapter.partes?.[player.bloco]?.length ?? 0;
  const covered = player.stoppedAt ? coveredExample(index, player.stoppedAt) : null;
  if (player.folded) {
    return (
      <div className="lv-player lv-player-folded" role="region" aria-label={lw().listening}>
        <button type="button" className="cx-chip" onClick={() => setPlayer({ folded: false })}>
          {lw().folded(article ?? "", minutesLeft(clips, order, player.bloco, player.speed))}
        </button>
      </div>
    );
  }
  return (
    <div className="lv-player" role="region" aria-label={lw().listening}>
      <div className="lv-player-head">
        <strong>{lw().listening}</strong>
        <span className="cx-quiet">
          {lw().chapter(entry.numero ?? "")}
          {article ? ` · ${lw().article(article)}` : ""} · {lw().voices[voice]}
        </span>
      </div>
      {player.noVoice ? <p role="status">{lw().noVoice}</p> : null}
      {player.failed ? <p role="alert">{lw().voiceFailed}</p> : null}
      {!player.noVoice && left ? <p className="cx-quiet">{left}</p> : null}
      {!player.noVoice && sentences > 0 && player.sentence !== null ? <p className="cx-quiet">{lw().sentenceOf(player.sentence + 1, sentences)}</p> : null}
      {covered ? (
        <div className="lv-stopped">
          <strong>{lw().stoppedTitle}</strong>
          <p>{lw().stoppedNote}</p>
          <div className="lv-chips">
            {[
              [lw().photograph, "photo"],
              [lw().byHand, "hand"],
              [lw().keyboard, "keys"],
            ].map(([label, mode]) => (
              <button key={mode} type="button" className="cx-chip" onClick={() => onSheet(covered, mode)}>
                {label}
              </button>
            ))}
            <button
              type="button"
              className="cx-chip"
              onClick={() => {
                books.change(book.id, (before) => ({ descobertos: [...new Set([...before.descobertos, player.stoppedAt])] }));
                const next = nextAfter(player.stoppedAt);
                if (next) play(next);
              }}
            >
              {lw().keepListening}
            </button>
          </div>
        </div>
      ) : null}
      <div className="lv-chips">
        {!player.noVoice ? (
          <>
            <button type="button" className="cx-chip" onClick={() => { const before = order[order.indexOf(player.bloco) - 1]; if (before) play(before); }}>
              {lw().previousSentence}
            </button>
            <Button size="sm" onClick={() => (player.playing ? (stopAudio(), setPlayer({ playing: false })) : resume() || play(player.bloco ?? order[0]))}>
              {player.playing ? lw().stop : lw().play}
            </Button>
            <button type="button" className="cx-chip" onClick={() => { const after = order[order.indexOf(player.bloco) + 1]; if (after) play(after); }}>
              {lw().nextSentence}
            </button>
            <label className="lv-speed">
              <span>{lw().speed}</span>
              <select
                value={player.speed}
                onChange={(event) => {
                  const speed = Number(event.target.value);
                  if (audio.current) audio.current.playbackRate = speed;
                  setPlayer({ speed });
                }}
              >
                {SPEEDS.map((speed) => (
                  <option key={speed} value={speed}>
                    {`${speed}×`}
                  </option>
                ))}
              </select>
            </label>
            <button type="button" className="cx-chip" onClick={() => setPlayer({ folded: true })}>
              {lw().fold}
            </button>
          </>
        ) : null}
        <button type="button" className="cx-chip" onClick={() => { stopAudio(); closePlayer(); }}>
          {lw().closePlayer}
        </button>
      </div>
    </div>
  );
}
