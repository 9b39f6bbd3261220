// Where the introduction film lives above the screens: it opens by itself
// once the corrector has started, unless it was seen or this is a tab of the
// live desk, and again whenever a screen asks for it.
import { lazy, Suspense, useEffect, useSyncExternalStore } from "react";

import { opensAtStart } from "./film.js";

const IntroFilm = lazy(() => import("./IntroFilm.jsx").then((module) => ({ default: module.IntroFilm })));

let open = false;
let askedAtStart = false;
const listeners = new Set();
const tell = () => {
  for (const listener of listeners) listener();
};

export function openIntro() {
  open = true;
  tell();
}

function closeIntro() {
  open = false;
  tell();
}

const subscribe = (listener) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};

export function IntroLayer({ started, embedded }) {
  const shown = useSyncExternalStore(subscribe, () => open, () => false);
  useEffect(() => {
    if (!started || askedAtStart) return;
    askedAtStart = true;
    if (opensAtStart({ embedded })) openIntro();
  }, [started, embedded]);
  if (!shown || embedded) return null;
  return (
    <Suspense fallback={null}>
      <IntroFilm onClose={closeIntro} />
    </Suspense>
  );
}
