// The corrector's root: start-up and store states, the learner's place and
// the history behind it, the gating by the online account, the preferences
// mirror, notices, the layouts and the layers drawn above every screen. Each
// screen gets its route and the navigation operations.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";

import { listenProgress } from "../../frame/client.js";
import { loadable, ModuleBoundary } from "../../frame/loadable.jsx";
import { currentLocale, isKnownLocale, offeredLocales, storeLocale } from "../../frame/locale.js";
import { useRoom } from "../../frame/room.js";
import { useAppearanceApplier } from "../common/appearance.js";
import { words } from "../strings.js";
import { usePageList } from "../pages/list.js";
import { pagesAreInAccount, setPagesInAccount } from "../pages.js";
import { FirstLine, StateLine } from "../common/PagePieces.jsx";
import { Home } from "../screens/Home.jsx";
import { Notebook, PagesBeside } from "../screens/Notebook.jsx";
import { LineScreen } from "../screens/Line.jsx";
import { PageScreen } from "../screens/Page.jsx";
import { ExplanationScreen, StepScreen } from "../screens/Explain.jsx";
import { KeepingScreen, PhotoViewer } from "../common/Photo.jsx";
import { keeping, keepingNavigates, setDebuggingPages, useKeeping } from "../common/keeping.js";
import { Write } from "../screens/Write.jsx";
import { Practice } from "../practice/Practice.jsx";
import { Learning } from "../themes/Screens.jsx";
import { SheetDock, SideDock } from "../tools/Dock.jsx";
import { STRIP, useDock } from "../tools/dock.js";
import { LibraryEntry } from "../library/Entry.jsx";
import { FiguresScreen } from "../library/Figures.jsx";
import { LessonScreen } from "../lessons/LessonScreen.jsx";
import { IdeaScreen } from "../lessons/IdeaScreen.jsx";
import { MapScreen } from "../lessons/MapScreen.jsx";
import { HelpScreen } from "../help/HelpScreen.jsx";
import { TalkScreen } from "../help/TalkScreen.jsx";
import { useCarry } from "../account/Carry.jsx";
import { CopiedScreen, CopyOffer, RestoreScreen } from "../account/Copies.jsx";
import { copyPlace } from "../account/copies.js";
import { MeScreen, followNotice } from "../account/Me.jsx";
import { EmailScreen, SignIn } from "../account/SignIn.jsx";
import { LiveRoom } from "../live/LiveRoom.jsx";
import { onRingDrawing, ringDrawing, startRing, startTab, tabDrawn, tabSignal } from "../common/tab.js";
import { accountOf, gatedScreen } from "./gate.js";
import { createTabHistory, createWindowHistory, restoreScroll, tabOf } from "../common/history.js";
import { arrangement, isWide, readSideFolded, writeSideFolded } from "./layout.js";
import { createMirror } from "./mirror.js";
import { JUST_ENTERED, useCopyOffer } from "./copyOffer.js";
import { addNotice, readNotices, unreadCount } from "../common/notices.js";
import { Overlays } from "./Overlays.jsx";
import { samePlace, sidePlace } from "../common/route.js";
import { Blocked, Loading, NotHere } from "./Screens.jsx";
import { invoke, pageList } from "../common/shared.js";
import { catalogue } from "./catalogue.js";
import { LOCALE_KEY_READ, readKey, readSession, watchPreferences, writeKey, writeSession } from "../common/storage.js";
import { UpdateCard } from "./Update.jsx";
import { useUpdates } from "./updates.js";

// The scene engine and all scenes: one group, loaded when a scene is opened.
const SceneScreen = loadable(() => import("../scenes/Scene.jsx"));

function SceneFailed({ onRetry }) {
  return (
    <main className="cx-screen cx-center">
      <p role="alert">{words.sceneWords.failed}</p>
      <button type="button" className="cx-board-button" onClick={onRetry}>
        {words.sceneWords.retry}
      </button>
    </main>
  );
}

const ACCOUNT_EVERY_MS = 30 * 60 * 1000;
const REFRESH_AFTER_MS = 1500;
const coarsePointer = () => globalThis.matchMedia?.("(pointer: coarse)").matches ?? false;

let firstScreenAt = null;

function useStartup() {
  const [startup, setStartup] = useState(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    let live = true;
    invoke("startup_status", {}).then(
      (answer) => live && setStartup(answer),
      (error) => live && setStartup({ status: "blocked", error: { code: error?.code ?? "", message: error?.message ?? "" } }),
    );
    return () => {
      live = false;
    };
  }, []);
  const retry = useCallback(async () => {
    setBusy(true);
    try {
      setStartup(await invoke("retry_open_store", {}));
    } catch {
      // The blocked screen stays as it is.
    } finally {
      setBusy(false);
    }
  }, []);
  return [startup, retry, busy];
}

// A signed-in account in another supported language switches the page to it.
// The page reloads only when the choice was stored: a storage that refuses
// it would otherwise reload the page for ever. Answers whether it reloads.
function followAccountLocale(locale) {
  if (!locale || !isKnownLocale(locale) || !offeredLocales().includes(locale) || locale === currentLocale()) return false;
  storeLocale(locale);
  if (LOCALE_KEY_READ() !== locale) return false;
  globalThis.location.reload();
  return true;
}

// Where the pages are, from this device's list of accounts when one is
// signed in; a list that cannot be read leaves what was known.
async function learnWherePages(status) {
  if (!status.signedIn) {
    setPagesInAccount(false);
    return;
  }
  const list = await invoke("account_list", {}).catch(() => null);
  const where = pagesAreInAccount(status, list);
  if (where !== null) setPagesInAccount(where);
}

function useAccount(started, mirror, historyRef) {
  const [account, setAccount] = useState(null);
  // The account whose settings this page holds (null without a service):
  // until the mirror has them, the page may still reload to take them in.
  const [settled, setSettled] = useState(undefined);
  const known = useRef(null);
  const ask = useCallback(async () => {
    let answer = null;
    try {
      answer = await invoke("account_status", {});
    } catch {
      answer = null;
    }
    const status = accountOf(answer);
    await learnWherePages(status);
    // Another account signed in (or none now): the pages shown were not its.
    if (known.current !== null && known.current.account !== status.account) pageList.forget();
    known.current = status;
    setAccount(status);
    const reloading = status.signedIn && followAccountLocale(status.locale);
    const outcome = await mirror.accountIs(status.account);
    if (outcome === "moved" || outcome === "moved_loaded") {
      addNotice({
        id: `moved-${status.account}`,
        kind: "update",
        title: words.shellWords.movedTitle,
        text: words.shellWords.movedText,
        action: { label: words.shellWords.movedAction, to: "notebook" },
      });
    }
    if (outcome === "loaded" || outcome === "cleared" || outcome === "moved_loaded") {
      await mirror.settled();
      historyRef.current?.reset();
      globalThis.location.reload();
      return;
    }
    if (!reloading) setSettled(status.account ?? null);
  }, [mirror, historyRef]);
  useEffect(() => {
    if (!started) return undefined;
    ask();
    const timer = setInterval(ask, ACCOUNT_EVERY_MS);
    const onVisible = () => document.visibilityState === "visible" && ask();
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener("focus", ask);
    return () => {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener("focus", ask);
    };
  }, [started, ask]);
  return [account, ask, account !== null && settled === (account.account ?? null)];
}

// Whether the signed-in account still needs an e-mail address, from
// `account_view`; asked again when a screen changed the account.
function useEmailNeeded(account) {
  const [needed, setNeeded] = useState(false);
  const [asked, setAsked] = useState(0);
  const id = account?.signedIn ? account.account : null;
  useEffect(() => {
    if (!id) {
      setNeeded(false);
      return undefined;
    }
    let live = true;
    invoke("account_view", {}).then(
      (answer) => live && setNeeded(answer?.email_needed === true || answer?.account?.email_needed === true),
      () => live && setNeeded(false),
    );
    return () => {
      live = false;
    };
  }, [id, asked]);
  return [needed, () => setAsked((n) => n + 1)];
}

function useWidth() {
  const [width, setWidth] = useState(() => globalThis.window?.innerWidth ?? 0);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

function useOffline() {
  const [offline, setOffline] = useState(false);
  useEffect(() => {
    const take = (payload) => {
      if (payload && payload.kind === "network" && typeof payload.online === "boolean") setOffline(!payload.online);
    };
    const onWindow = (event) => take(event.detail);
    window.addEventListener("lumaro-network", onWindow);
    let stop = null;
    listenProgress(take).then(
      (unlisten) => (stop = unlisten),
      () => {},
    );
    return () => {
      window.removeEventListener("lumaro-network", onWindow);
      stop?.();
    };
  }, []);
  return offline;
}

// The tools button, in the side column or in the top bar.
// In a tab of the live desk: the button that starts a ring around what the
// learner means, and leaves it undrawn while it is being drawn. It stands in
// the tab's top bar, beside the tools, where it covers none of the screen
// under it.
function RingButton() {
  const drawing = useSyncExternalStore(onRingDrawing, ringDrawing);
  return (
    <button type="button" className="cx-chip lv-ring-start" title={words.liveWords.ringHint} aria-pressed={drawing} onClick={startRing}>
      {drawing ? words.liveWords.ringCancel : words.liveWords.ring}
    </button>
  );
}

function ToolsButton({ dock, className }) {
  return (
    <button type="button" className={className} aria-pressed={dock.aberto && !dock.dobrado} onClick={dock.toggle}>
      {words.toolsWords.open}
    </button>
  );
}

// The places of the side column, and of the phone's bar of places.
const PLACES = ["home", "notebook", "learn", "biblioteca", "me"];
const placeLabel = (name) =>
  ({ home: words.shellWords.home, notebook: words.shellWords.pages, learn: words.shellWords.learn, biblioteca: words.shellWords.library, me: words.shellWords.me })[name];

// The buttons that switch between the places. Leaving the pages, the
// learning screens or the account replaces the place.
function PlaceButtons({ route, nav }) {
  const place = sidePlace(route);
  const replace = ["notebook", "learn", "me"].includes(place);
  return (
    <ul className="cx-places">
      {PLACES.map((name) => (
        <li key={name}>
          <button type="button" aria-current={place === name ? "page" : undefined} onClick={() => (name === "home" ? nav.home() : nav.go({ screen: name }, replace))}>
            {placeLabel(name)}
          </button>
        </li>
      ))}
    </ul>
  );
}

// On the phone the places stand in a bar under the screen of each place, so
// that every place the side column reaches is one touch away there too.
// The screens that draw no way back of their own (a wide window has the side
// column beside them) take the top bar's Back on the phone, and the reading
// ones the bar of places as well; the writing sheet keeps its height for the
// keys, and its Back leads to a place.
const PHONE_BACK = new Set(["licao", "leitor", "figuras", "help", "talk", "live", "mapa", "ideia", "write"]);
const PHONE_PLACES_TOO = new Set(["licao", "leitor", "figuras", "help", "talk", "live", "mapa", "ideia"]);
// A help article draws its own Back.
const phoneBack = (screen, route) => PHONE_BACK.has(screen) && !(screen === "help" && route.article);

function BackButton({ nav }) {
  return (
    <button type="button" className="cx-topbar-back" onClick={() => nav.back()}>
      <span aria-hidden="true">‹ </span>
      {words.shellWords.back}
    </button>
  );
}

function PhonePlaces({ route, nav }) {
  return (
    <nav className="cx-phone-places" aria-label={words.shellWords.places}>
      <PlaceButtons route={route} nav={nav} />
    </nav>
  );
}

function Side({ route, nav, folded, onFold, updates, dock }) {
  const place = sidePlace(route);
  const { pages } = usePageList(pageList);
  // Leaving the pages, the learning screens or the account replaces the place.
  const replace = ["notebook", "learn", "me"].includes(place);
  return (
    <nav className={folded ? "cx-side cx-rail" : "cx-side"} aria-label={words.shellWords.places}>
      <div className="cx-brand">{words.shellWords.title}</div>
      <PlaceButtons route={route} nav={nav} />
      <ToolsButton dock={dock} className="cx-side-tools" />
      {!folded && pages && pages.length > 0 ? (
        <section aria-label={words.shellWords.recentPages} className="cx-recent">
          <h2>{words.shellWords.recentPages}</h2>
          <ul>
            {pages.slice(0, 4).map((summary) => (
              <li key={summary.notebookId}>
                <button type="button" onClick={() => nav.go({ screen: "page", notebookId: summary.notebookId }, replace)}>
                  <FirstLine summary={summary} />
                  <StateLine summary={summary} />
                </button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {!folded ? <UpdateCard updates={updates} /> : null}
      <button type="button" className="cx-fold" onClick={onFold}>
        {folded ? words.shellWords.unfold : words.shellWords.fold}
      </button>
    </nav>
  );
}

export function CorrectorShell() {
  useAppearanceApplier();
  const [startup, retry, retrying] = useStartup();
  const [noRoom, askRoom] = useRoom(startup, invoke);
  const mirror = useMemo(() => createMirror({ invoke }), []);
  useEffect(() => watchPreferences(mirror.written), [mirror]);
  const historyRef = useRef(null);
  const [route, setRoute] = useState(() => ({ screen: "home", depth: 0 }));
  const [notices, setNotices] = useState(() => readNotices());
  const [folded, setFolded] = useState(() => readSideFolded(coarsePointer()));
  const [focus, setFocus] = useState(false);
  const width = useWidth();
  const offline = useOffline();
  const started = Boolean(startup) && startup.status !== "opening" && startup.status !== "blocked";
  const [account, askAccount, accountSettled] = useAccount(started, mirror, historyRef);
  const [carry, setCarry] = useCarry();
  const updates = useUpdates(started, { invoke, onNotices: () => setNotices(readNotices()) });
  const dock = useDock();

  useEffect(() => {
    document.title = words.shellWords.title;
    const win = window;
    const tab = tabOf(win.location.search);
    let stopRestore = null;
    const onRoute = (next, { restore }) => {
      setRoute(next);
      stopRestore?.();
      if (restore !== null) stopRestore = restoreScroll(restore, win.document);
    };
    const history = tab ? createTabHistory({ win, tab, catalogue, onRoute }) : createWindowHistory({ win, catalogue, onRoute });
    historyRef.current = history;
    setRoute(history.current());
    const stopTab = tab ? startTab({ win, tab, nav: { back: () => history.back() }, depth: () => history.current().depth }) : () => {};
    return () => {
      stopRestore?.();
      stopTab();
      history.stop();
    };
  }, []);

  // In a tab of the live desk: every place is told to the room, and the
  // first screen drawn once.
  const toldDrawn = useRef(false);
  useEffect(() => {
    // Only the history's own place: not the first home drawn before it.
    const history = historyRef.current;
    if (history?.embedded && samePlace(route, history.current())) tabSignal("place", route);
  }, [route]);

  // Escape leaves focus mode when no dialog is open.
  useEffect(() => {
    const onKey = (event) => {
      if (event.key === "Escape" && focus && !document.querySelector("[role='dialog'], [role='alertdialog']")) setFocus(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [focus]);

  // Alt+Left, as in a browser, and the keyboard's own Back key go back one
  // place: the window has no back button of its own. In a tab of the live
  // desk at its first place, the keys go back from the room, as they do
  // pressed in the room itself.
  useEffect(() => {
    const onKey = (event) => {
      if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if ((event.altKey && event.key === "ArrowLeft") || event.key === "BrowserBack") {
        event.preventDefault();
        const history = historyRef.current;
        if (history?.embedded && history.current().depth === 0) tabSignal("back");
        else history?.back();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  useEffect(() => {
    if (started && firstScreenAt === null && typeof startup.startedAtMs === "number") {
      firstScreenAt = Math.max(0, Math.round((Date.now() - startup.startedAtMs) / 100) / 10);
    }
  }, [started, startup]);

  const nav = useMemo(
    () => ({
      go: (next, replace = false) => historyRef.current?.go(next, replace),
      replaceFrom: (from, next) => historyRef.current?.replaceFrom(from, next),
      back: () => historyRef.current?.back(),
      home: () => historyRef.current?.home(),
      refreshNotices: () => setNotices(readNotices()),
    }),
    [],
  );

  // A photograph being kept, and one a reload interrupted.
  const kept = useKeeping(keeping);
  useEffect(() => keepingNavigates(nav), [nav]);
  useEffect(() => {
    if (started) keeping.resume();
  }, [started]);
  useEffect(() => setDebuggingPages(startup?.debug === true), [startup]);

  const [emailNeeded, askEmail] = useEmailNeeded(account);
  const [copyOffer, copyAnswered] = useCopyOffer(account, accountSettled, nav);
  // A screen that changed the account: the view, then the status, a moment
  // later (not once the shell has gone).
  const refreshes = useRef(new Set());
  useEffect(() => () => refreshes.current.forEach(clearTimeout), []);
  const refreshAccount = useCallback(() => {
    const timer = setTimeout(() => {
      refreshes.current.delete(timer);
      askEmail();
      askAccount();
    }, REFRESH_AFTER_MS);
    refreshes.current.add(timer);
  }, [askEmail, askAccount]);
  const signOut = useCallback(async () => {
    try {
      await invoke("account_sign_out", {});
    } catch {
      // The status says what holds.
    }
    await askAccount();
  }, [askAccount]);
  const openUpdate = useCallback(() => {
    if (updates.offer?.how === "store" && updates.offer?.url) invoke("open_external_link", { url: updates.offer.url }).catch(() => {});
    else if (updates.offer) updates.openSheet();
  }, [updates]);

  const embedded = Boolean(historyRef.current?.embedded);
  const wide = isWide(width);
  const screen = gatedScreen({ startup, account, route, wide, embedded, emailNeeded, copyOffer, keepingPhoto: Boolean(kept) });
  const arranged = arrangement(width, folded);
  useEffect(() => {
    if (embedded && started && screen !== "loading" && !toldDrawn.current) {
      toldDrawn.current = true;
      tabDrawn();
    }
  }, [embedded, started, screen]);

  // The live room, once opened, stays mounted (hidden) while a signed-in
  // learner visits other screens, so that its tabs survive.
  const [liveKept, setLiveKept] = useState(false);
  useEffect(() => {
    if (screen === "live") setLiveKept(true);
    else if (!account?.signedIn) setLiveKept(false);
  }, [screen, account?.signedIn]);

  let body;
  switch (screen) {
    case "loading":
      body = <Loading />;
      break;
    case "blocked":
      body = <Blocked busy={retrying} onRetry={retry} error={startup?.error} />;
      break;
    case "home":
      body = (
        <Home
          nav={nav}
          wide={wide}
          unread={unreadCount(notices)}
          openedIn={startup?.debug ? firstScreenAt : null}
          notice={notices.find((entry) => !entry.read) ?? null}
          onNotice={(notice) => {
            followNotice(notice, { nav, onUpdate: openUpdate });
            setNotices(readNotices());
          }}
        />
      );
      break;
    case "notebook":
      body = <Notebook route={route} nav={nav} />;
      break;
    case "keepingPhoto":
      body = <KeepingScreen state={kept} />;
      break;
    case "pagesBeside":
      body = route.screen === "photo" && route.notebookId ? <PhotoViewer route={route} nav={nav} /> : <PagesBeside route={route} nav={nav} focus={focus} />;
      break;
    case "page": {
      const key = `${route.notebookId}:${route.exercise}:${route.line}`;
      if (route.screen === "line") body = <LineScreen key={key} route={route} nav={nav} />;
      else if (route.screen === "explanation") body = <ExplanationScreen key={key} route={route} nav={nav} />;
      else if (route.screen === "step") body = <StepScreen key={key} route={route} nav={nav} />;
      else if (route.screen === "photo" && route.notebookId) body = <PhotoViewer route={route} nav={nav} />;
      else body = <PageScreen key={route.notebookId} route={route} nav={nav} />;
      break;
    }
    case "write":
      body = <Write key={route.way ?? "typed"} route={route} nav={nav} wide={wide || embedded} />;
      break;
    case "practice":
      body = <Practice key={route.slip} route={route} nav={nav} />;
      break;
    case "learn":
    case "theme":
    case "discover":
    case "steps":
    case "exercise":
      body = <Learning route={route} nav={nav} wide={wide && !embedded} focus={focus} />;
      break;
    case "biblioteca":
    case "livro":
    case "leitor":
    case "diario":
    case "comparacao":
      // `backAbove`: the phone's top bar draws the way back above the screen.
      body = <LibraryEntry route={route} nav={nav} wide={wide && !embedded} backAbove={!wide && !embedded && phoneBack(screen, route)} />;
      break;
    case "figuras":
      body = <FiguresScreen key={route.livro ?? ""} route={route} nav={nav} />;
      break;
    case "licao":
      body = <LessonScreen key={route.licao} route={route} nav={nav} />;
      break;
    case "ideia":
      body = <IdeaScreen key={route.ideia} route={route} nav={nav} />;
      break;
    case "mapa":
      body = <MapScreen key={route.ideia ?? ""} route={route} nav={nav} wide={wide && !embedded} />;
      break;
    case "help":
      body = <HelpScreen key={`${route.subject ?? ""}/${route.article ?? ""}`} route={route} nav={nav} wide={wide && !embedded} />;
      break;
    case "talk":
      body = <TalkScreen route={route} nav={nav} />;
      break;
    case "scene":
      body = (
        <ModuleBoundary onRetry={() => SceneScreen.retry()} fallback={(retry) => <SceneFailed onRetry={retry} nav={nav} />}>
          <Suspense fallback={<Loading />}>
            <SceneScreen key={route.scene} route={route} nav={nav} signedIn={account?.signedIn === true} />
          </Suspense>
        </ModuleBoundary>
      );
      break;
    case "live":
      body = null;
      break;
    case "signIn":
      body = (
        <SignIn
          nav={nav}
          platform={startup?.platform}
          onSignedIn={(answer) => {
            const id = answer?.account?.id;
            if (typeof id === "string") writeSession(JUST_ENTERED, id);
            askAccount();
            askEmail();
          }}
        />
      );
      break;
    case "email":
      body = <EmailScreen onDone={refreshAccount} onSignOut={signOut} />;
      break;
    case "copyOffer":
      body = <CopyOffer nav={nav} onAnswered={copyAnswered} />;
      break;
    case "me":
      body = <MeScreen key={route.copy ? "copy" : "me"} route={route} nav={nav} account={account} onSignOut={signOut} onNotices={nav.refreshNotices} onUpdate={openUpdate} />;
      break;
    case "copied":
      body = <CopiedScreen nav={nav} />;
      break;
    case "restore":
      body = <RestoreScreen key={copyPlace.opened} nav={nav} onSwitchAccount={signOut} onUpdate={openUpdate} canSwitch={account?.service === true} />;
      break;
    default:
      body = <NotHere nav={nav} />;
  }

  const withSide = started && account && wide && !embedded && !(focus && screen !== "home");
  const onPhone = started && account && !wide && !embedded;
  const withPhonePlaces = onPhone && (PLACES.includes(screen) || PHONE_PLACES_TOO.has(screen));
  const withBack = onPhone && phoneBack(screen, route);
  // The dock is a column beside the screen on a wide window in landscape, a
  // sheet from the bottom otherwise.
  const dockBeside = isWide(width) && width > (globalThis.innerHeight ?? 0);
  const dockWidth = !started || !dock.aberto || !dockBeside ? 0 : dock.dobrado ? STRIP : dock.width;
  const sheetHeight = started && dock.aberto && !dockBeside ? Math.round(dock.sheet * (globalThis.innerHeight ?? 0)) : 0;
  return (
    <div
      className={`corrector cx-shell cx-layout-${arranged}`}
      data-screen={screen}
      style={{ "--cx-dock-width": `${dockWidth}px`, "--cx-sheet-room": `${sheetHeight}px` }}
    >
      {withSide ? (
        <Side
          route={route}
          nav={nav}
          folded={arranged === "rail"}
          updates={updates}
          dock={dock}
          onFold={() => {
            writeSideFolded(!folded);
            setFolded(!folded);
          }}
        />
      ) : null}
      <div className="cx-stage">
        {started && !withSide ? (
          <div className="cx-topbar">
            {withBack ? <BackButton nav={nav} /> : null}
            {embedded ? <RingButton /> : null}
            <ToolsButton dock={dock} className="cx-topbar-tools" />
          </div>
        ) : null}
        {body}
        {(liveKept || screen === "live") && !embedded ? (
          <div className="cx-live-layer" hidden={screen !== "live"} inert={screen !== "live" ? true : undefined}>
            <LiveRoom visible={screen === "live"} service={account?.service === true} width={width} catalogue={catalogue} onBack={nav.back} />
          </div>
        ) : null}
        {withPhonePlaces ? <PhonePlaces route={route} nav={nav} /> : null}
      </div>
      {started && dockBeside ? <SideDock dock={dock} /> : null}
      <Overlays
        offline={offline}
        embedded={embedded}
        updates={updates}
        carry={carry}
        setCarry={setCarry}
        width={width}
        started={started}
        nav={nav}
        noRoom={started && noRoom}
        onRoom={askRoom}
        tools={started && !dockBeside ? <SheetDock dock={dock} /> : null}
      />
    </div>
  );
}
