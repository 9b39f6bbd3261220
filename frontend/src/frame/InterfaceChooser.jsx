// Settles once on the interface the window shows, then loads only that
// interface's modules.
import { Suspense, useLayoutEffect, useRef, useState } from "react";

import { chooseInterface } from "./chooser.js";
import { invokeCommand } from "./client.js";
import { loadable, LoadFailure, ModuleBoundary } from "./loadable.jsx";
import { pageOf, recordPreferredLanguages } from "./locale.js";

const CorrectorApp = loadable(() => import("../corrector/CorrectorApp.jsx"));
const StartupGate = loadable(() => import("../notebook/gate.js").then((group) => ({ default: group.StartupGate })));
const NotebookApp = loadable(() => import("../notebook/NotebookApp.jsx"));

// The groups the settled interface shows first, loaded before it is shown:
// shown while still loading they would suspend, and React holds back what
// replaces a shown fallback by 300 ms for each group in turn. A group that
// fails is left to its boundary, which shows the failure and its Retry.
function firstGroups(settled) {
  if (settled.interface === "corrector") return [CorrectorApp.preload()];
  const groups = [StartupGate.preload()];
  if (!settled.answer || settled.answer.status === "ready") groups.push(NotebookApp.preload());
  return groups;
}

const quit = () => {
  invokeCommand("finish_close").catch(() => {});
};

function EmptyAppFrame() {
  return (
    <div className="app">
      <header />
      <main className="nb-empty-math" />
    </div>
  );
}

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let asking = null;

// Asks the shell once for the page, as soon as the entry module runs rather
// than after React's first render and the browser's first paint. The groups
// the answer chooses are fetched meanwhile (the page's modulepreload links)
// but evaluated only after it: their word tables are built in the languages
// it names.
export function askShell() {
  if (asking === null) {
    asking = chooseInterface({
      ask: () => invokeCommand("startup_status"),
      userAgent: globalThis.navigator?.userAgent || "",
      wait,
    });
  }
  return asking;
}

let preparing = null;

// The settled interface once its first groups have loaded, with the answer's
// languages recorded before any of them is evaluated. It goes on as soon as
// the answer arrives, whether or not React has rendered yet.
export function prepareInterface() {
  if (preparing === null) {
    preparing = askShell().then(async (settled) => {
      recordPreferredLanguages(settled.languages);
      // The notebook interface loads while the start-up gate asks for the
      // store, not after it.
      if (settled.interface !== "corrector") NotebookApp.preload().catch(() => {});
      await Promise.allSettled(firstGroups(settled));
      return settled;
    });
  }
  return preparing;
}

export function InterfaceChooser() {
  const [chosen, setChosen] = useState(null);
  const [platform, setPlatform] = useState(null);
  const [answer, setAnswer] = useState(null);
  const shown = useRef(true);

  // A layout effect: a passive one would wait for the browser's first paint
  // of the empty page before taking an answer that may be in hand already.
  useLayoutEffect(() => {
    shown.current = true;
    prepareInterface().then((settled) => {
      if (!shown.current) return;
      document.documentElement.lang = pageOf();
      setPlatform(settled.platform);
      setAnswer(settled.answer);
      setChosen(settled.interface);
    });
    return () => {
      shown.current = false;
    };
  }, []);

  if (chosen === null) return null;
  // A group that fails to load shows the gate's failure and its Retry.
  const failure = (retry) => <LoadFailure onRetry={retry} onQuit={quit} />;
  if (chosen === "corrector") {
    return (
      <ModuleBoundary fallback={failure} onRetry={CorrectorApp.retry}>
        <Suspense fallback={null}>
          <CorrectorApp platform={platform} />
        </Suspense>
      </ModuleBoundary>
    );
  }
  return (
    <ModuleBoundary fallback={failure} onRetry={StartupGate.retry}>
      <Suspense fallback={<EmptyAppFrame />}>
        <StartupGate onRetryContent={NotebookApp.retry} initial={answer}>
          <Suspense fallback={<EmptyAppFrame />}>
            <NotebookApp />
          </Suspense>
        </StartupGate>
      </Suspense>
    </ModuleBoundary>
  );
}
