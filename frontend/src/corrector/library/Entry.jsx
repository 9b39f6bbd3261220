// How the shell reaches the library's screens: loaded on demand, a quiet
// busy page while they arrive and the way to try again when they cannot be.
import { Suspense } from "react";

import { Button } from "../../components/Button.jsx";
import { loadable, ModuleBoundary } from "../../frame/loadable.jsx";
import { words } from "../strings.js";

const Screens = loadable(() => import("./Screens.jsx"));

export function LibraryEntry(props) {
  const busy = (
    <main className="cx-screen cx-center" aria-busy="true">
      <p className="cx-quiet">{words.libraryWords.opening}</p>
    </main>
  );
  return (
    <ModuleBoundary
      onRetry={() => Screens.retry()}
      fallback={(retry) => (
        <main className="cx-screen cx-center">
          <p role="alert">{words.shellWords.blocked}</p>
          <Button onClick={retry}>{words.shellWords.retry}</Button>
        </main>
      )}
    >
      <Suspense fallback={busy}>
        <Screens {...props} />
      </Suspense>
    </ModuleBoundary>
  );
}
