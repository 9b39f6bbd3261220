// "Como queres seguir este passo": on the step screen, a chain that can be
// replayed is either read as its list of links ("Ler") or watched on the
// small board ("Ver"), loaded only when first chosen. The choice holds for
// the rest of the session, on every step screen.
import { Suspense, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { loadable, ModuleBoundary } from "../../frame/loadable.jsx";
import { words } from "../strings.js";
import { readSession, writeSession } from "../common/storage.js";
import { replayable } from "./replay.js";
import "./follow.css";

export const FOLLOW_KEY = "lumaro-step-follow";

const Board = loadable(() => import("./Board.jsx"));

// The page's own memory of the choice, for a session storage that refuses.
let chosenHere = null;

export function readFollow() {
  const kept = readSession(FOLLOW_KEY);
  if (kept === "read" || kept === "see") return kept;
  return chosenHere ?? "read";
}

function keepFollow(value) {
  chosenHere = value;
  writeSession(FOLLOW_KEY, value);
}

// chain: the step screen's chain; from: the line the step starts from; own:
// the learner's line; children: the list of links, shown for "Ler" and
// whenever the chain cannot be replayed.
export function StepFollow({ chain, from, own, notation, children }) {
  const w = words.stepWords;
  const [follow, setFollow] = useState(readFollow);
  if (!replayable(chain)) return children;
  const choose = (value) => {
    keepFollow(value);
    setFollow(value);
  };
  return (
    <>
      <div
        className="cx-step-follow"
        role="radiogroup"
        aria-label={w.howToFollow}
        onKeyDown={(event) => {
          if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
          event.preventDefault();
          choose(follow === "read" ? "see" : "read");
          const group = event.currentTarget;
          requestAnimationFrame(() => group.querySelector('[aria-checked="true"]')?.focus());
        }}
      >
        <span className="cx-quiet">{w.howToFollow}</span>
        {[
          ["read", w.read],
          ["see", w.see],
        ].map(([value, label]) => (
          <button key={value} type="button" role="radio" aria-checked={follow === value} tabIndex={follow === value ? 0 : -1} className="cx-tool" onClick={() => choose(value)}>
            {label}
          </button>
        ))}
      </div>
      {follow === "see" ? (
        <>
          <p className="cx-quiet">{w.board}</p>
          <ModuleBoundary
            onRetry={() => Board.retry()}
            fallback={(retry) => (
              <>
                <p className="cx-board-failed">
                  <span>{words.boardWords.failed}</span>
                  <Button variant="secondary" size="sm" onClick={retry}>
                    {words.boardWords.retry}
                  </Button>
                </p>
                {children}
              </>
            )}
          >
            <Suspense fallback={<p className="cx-quiet">{words.pageWords.loading}</p>}>
              <Board key={`${chain.m}:${chain.n}`} chain={chain} from={from} own={own} notation={notation} />
            </Suspense>
          </ModuleBoundary>
        </>
      ) : (
        children
      )}
    </>
  );
}
