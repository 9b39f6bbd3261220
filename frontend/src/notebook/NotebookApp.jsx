// The notebook interface's shell: pages (desk, workspace, journal and the
// authored explorations) with their own history, the navigation bar and its
// menu, the notebook list, create, rename and export, the dialogs, the alert,
// toast and activity bar, the layout preferences, the undo keys and the close
// protocol. Everything about one open notebook lives in the controller.
import { Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";

import "./notebook.css";
import { Button } from "../components/Button.jsx";
import { useFocusAway } from "../components/focusAway.js";
import { LogoMark } from "../components/LogoMark.jsx";
import { errorText } from "../errors.js";
import { invokeCommand, listenCloseRequested, listenCopyOpened, listenProgress } from "../frame/client.js";
import { notationOf } from "../frame/locale.js";
import { setNotebookNotation } from "../frame/notation.js";
import {
  inkWords,
  navbarWords as nav,
  notebookAppWords as words,
  useColorMode,
  useSourcePagesWords,
} from "../use-color-mode.js";
import { NotebookController } from "./controller.js";
import { PageSourceController } from "./pageController.js";
import { ExtractionBar, PageSourceContext } from "./PageActivity.jsx";
import { useInputMethodGuard } from "./Panes.jsx";
import { defaultLayout, loadLayout, saveLayout } from "./layout.js";
import {
  back,
  canGoBack,
  canGoForward,
  commit,
  currentRoute,
  forward,
  replace,
  startHistory,
  undoRedoKey,
} from "./navigation.js";
import { loadable, LoadFailure, ModuleBoundary } from "../frame/loadable.jsx";
import { useRoomAgain } from "../frame/room.js";
import { takeRecovery } from "../frame/recovered.js";

// The workspace, the journal and the dialogs, with everything they draw
// (typesetting, graphs, Markdown), load on their own, so that the notebook
// list waits for none of them; they start loading once the list is answered.
const Workspace = loadable(() => import("./Workspace.jsx").then((group) => ({ default: group.Workspace })));
const Journal = loadable(() => import("./Journal.jsx").then((group) => ({ default: group.Journal })));
const AuthoredExploration = loadable(() => import("./authored/Authored.jsx").then((group) => ({ default: group.AuthoredExploration })));
const loadDialogs = () => import("./Dialogs.jsx");
const RenameDialog = loadable(() => loadDialogs().then((group) => ({ default: group.RenameDialog })));
const CompareDialog = loadable(() => loadDialogs().then((group) => ({ default: group.CompareDialog })));
const NotationDialog = loadable(() => loadDialogs().then((group) => ({ default: group.NotationDialog })));
const HelpDialog = loadable(() => loadDialogs().then((group) => ({ default: group.HelpDialog })));
const LATER_GROUPS = [Workspace, Journal, AuthoredExploration, RenameDialog, CompareDialog, NotationDialog, HelpDialog];

// A window narrower than this always draws the bar in its narrow form.
const BAR_NARROW_BELOW = 760;

// Whether the bar is drawn in its narrow form: below BAR_NARROW_BELOW, and
// wherever its wide form does not fit (a longer language, a narrow window):
// drawn wide, the bar's groups keep their own widths, so that what does not
// fit runs past the bar; the width the wide form needed is kept while the bar
// is narrow, and it is drawn wide again once the bar is that wide.
function useNarrowBar(bar) {
  const [need, setNeed] = useState(null);
  const check = useCallback(() => {
    const element = bar.current;
    if (!element) return;
    const width = element.clientWidth;
    setNeed((kept) => {
      if (width < BAR_NARROW_BELOW) return kept ?? 0;
      if (kept !== null) return width >= kept ? null : kept;
      return element.scrollWidth > width + 1 ? element.scrollWidth : null;
    });
  }, [bar]);
  useLayoutEffect(check);
  useLayoutEffect(() => {
    const element = bar.current;
    if (!element || !globalThis.ResizeObserver) return undefined;
    const observer = new ResizeObserver(check);
    observer.observe(element);
    return () => observer.disconnect();
  }, [bar, check]);
  return need !== null;
}

function Navbar({ route, view, history, onNavigate, onBack, onForward, layout, setLayout, onMenu, colorMode, toggleColorMode }) {
  const bar = useRef(null);
  const narrow = useNarrowBar(bar);
  const [menuOpen, setMenuOpen] = useState(false);
  const menuButton = useRef(null);
  const menuHolder = useRef(null);
  // The open menu closes with Escape wherever the focus is, with a press
  // outside it, with the focus going outside it, and when the page changes
  // under it.
  useFocusAway(menuOpen, menuHolder, () => setMenuOpen(false));
  useEffect(() => {
    if (!menuOpen) return undefined;
    const onKey = (event) => {
      if (event.key !== "Escape") return;
      setMenuOpen(false);
      menuButton.current?.focus();
    };
    const onPress = (event) => {
      if (!menuHolder.current?.contains(event.target)) setMenuOpen(false);
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onPress);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onPress);
    };
  }, [menuOpen]);
  useEffect(() => setMenuOpen(false), [route.page]);
  const choose = (item) => {
    setMenuOpen(false);
    onMenu(item);
  };
  return (
    <nav ref={bar} className={narrow ? "nb-navbar nb-navbar-narrow" : "nb-navbar"} aria-label={nav.mainNavigation}>
      <div className="nb-nav-left">
        <Button
          variant="ghost"
          size="sm"
          aria-label={layout.sourceVisible ? nav.collapseSource : nav.expandSource}
          title={layout.sourceVisible ? nav.collapseSource : nav.expandSource}
          onClick={() => setLayout({ ...layout, sourceVisible: !layout.sourceVisible })}
        >
          ◧
        </Button>
        <Button variant="ghost" size="sm" aria-label={nav.back} disabled={!canGoBack(history)} onClick={onBack}>
          <span className="nb-wide-only">{nav.back}</span>
          <span className="nb-narrow-only" aria-hidden="true">
            ←
          </span>
        </Button>
        <Button variant="ghost" size="sm" aria-label={nav.forward} disabled={!canGoForward(history)} onClick={onForward}>
          <span className="nb-wide-only">{nav.forward}</span>
          <span className="nb-narrow-only" aria-hidden="true">
            →
          </span>
        </Button>
        <span className="nb-breadcrumb">
          {route.page === "desk" ? (
            <span aria-current="page">{nav.yourDesk}</span>
          ) : (
            <a href="#desk" onClick={(event) => (event.preventDefault(), onNavigate({ page: "desk" }))}>
              {nav.yourDesk}
            </a>
          )}
          {route.page === "workspace" && view ? <span className="nb-crumb-title nb-wide-only"> / {view.notebook.title}</span> : null}
          {route.page === "journal" ? <span className="nb-wide-only"> / {nav.journal}</span> : null}
        </span>
      </div>
      <div className="nb-nav-centre">
        <button type="button" className="nb-brand nb-wide-only" aria-label={nav.home} onClick={() => onNavigate({ page: "desk" })}>
          <LogoMark />
        </button>
        <Button variant={route.page === "workspace" ? "secondary" : "ghost"} size="sm" onClick={() => onNavigate("explore")}>
          {nav.explore}
        </Button>
        <Button
          className="nb-wide-only"
          variant={route.page === "example" ? "secondary" : "ghost"}
          size="sm"
          onClick={() => onNavigate({ page: "example", entry: "discover" })}
        >
          {nav.discover}
        </Button>
        <Button
          className="nb-wide-only"
          variant={route.page === "journal" ? "secondary" : "ghost"}
          size="sm"
          onClick={() => onNavigate({ page: "journal" })}
        >
          {nav.journal}
        </Button>
      </div>
      <div className="nb-nav-right">
        <Button className="nb-wide-only" variant="ghost" size="sm" onClick={toggleColorMode}>
          {colorMode === "dark" ? nav.lightMode : nav.darkMode}
        </Button>
        <div className="nb-menu" ref={menuHolder}>
          <Button
            ref={menuButton}
            variant="ghost"
            size="sm"
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            aria-label={nav.moreOptions}
            onClick={() => setMenuOpen(!menuOpen)}
          >
            <span className="nb-wide-only">{nav.moreOptions}</span>
            <span className="nb-narrow-only" aria-hidden="true">
              ⋯
            </span>
          </Button>
          {menuOpen ? (
            <div
              role="menu"
              className="nb-menu-list"
              onKeyDown={(event) => {
                if (event.key === "Escape") {
                  setMenuOpen(false);
                  menuButton.current?.focus();
                }
              }}
            >
              {/* A narrow window's bar has no room for these: the menu holds them. */}
              <button type="button" role="menuitem" className="nb-narrow-only" onClick={() => (setMenuOpen(false), onNavigate({ page: "example", entry: "discover" }))}>
                {nav.discover}
              </button>
              <button type="button" role="menuitem" className="nb-narrow-only" onClick={() => (setMenuOpen(false), onNavigate({ page: "journal" }))}>
                {nav.journal}
              </button>
              <button type="button" role="menuitem" className="nb-narrow-only" onClick={() => (setMenuOpen(false), toggleColorMode())}>
                {colorMode === "dark" ? nav.lightMode : nav.darkMode}
              </button>
              {["compare", "renameInvestigation", "resetLayout", "history", "clearThought", "guide", "about"].map((item) => (
                <button key={item} type="button" role="menuitem" onClick={() => choose(item)}>
                  {nav[item]}
                </button>
              ))}
            </div>
          ) : null}
        </div>
        <Button
          variant="ghost"
          size="sm"
          aria-label={layout.companionVisible ? nav.collapseCompanion : nav.expandCompanion}
          title={layout.companionVisible ? nav.collapseCompanion : nav.expandCompanion}
          onClick={() => setLayout({ ...layout, companionVisible: !layout.companionVisible })}
        >
          ◨
        </Button>
      </div>
    </nav>
  );
}

function Desk({ state, creating, onCreate, onOpen, onNavigate }) {
  const latest = state.notebooks[0];
  return (
    <main className="nb-desk">
      <h1 className="nb-headline">
        {words.headline1} <em>{words.headline2}</em> {words.headline3}
      </h1>
      <p>{words.deskLine1}</p>
      <p>{words.deskLine2}</p>
      <Button onClick={onCreate} disabled={creating}>
        {creating ? words.opening : words.startThinking}
      </Button>
      <h2 className="small-label">{words.investigationsAndExamples}</h2>
      <div className="nb-cards">
        {latest ? (
          <article className="nb-card">
            <div className="eyebrow">{words.latestEyebrow}</div>
            <h3>{latest.title}</h3>
            <p>{words.latestNote}</p>
            <p className="nb-tag">{words.savedOnDevice}</p>
            <Button variant="outline" onClick={() => onOpen(latest.id)}>
              {words.continue}
            </Button>
          </article>
        ) : (
          <article className="nb-card">
            <div className="eyebrow">{words.beginEyebrow}</div>
            <h3>
              {words.beginTitle1} <em>{words.beginTitle2}</em>
            </h3>
            <p>{words.beginNote}</p>
            <p className="nb-tag">{words.blankNotebook}</p>
            <Button variant="outline" onClick={onCreate} disabled={creating}>
              {words.begin}
            </Button>
          </article>
        )}
        <article className="nb-card">
          <h3>
            {words.additionTitle1} <em>{words.additionTitle2}</em>
          </h3>
          <Button variant="ghost" onClick={() => onNavigate({ page: "example", entry: "studio" })}>
            {words.explorations.studio}
          </Button>
        </article>
        <article className="nb-card">
          <h3>
            {words.squareTitle1} <em>{words.squareTitle2}</em>
          </h3>
          <Button variant="ghost" onClick={() => onNavigate({ page: "example", entry: "discover" })}>
            {words.explorations.discover}
          </Button>
        </article>
      </div>
      <Button variant="ghost" onClick={onCreate} disabled={creating}>
        {words.typedMathematics}
      </Button>
    </main>
  );
}

// The authored explorations open on the page the route names; the desk's
// "Capture design" is their own desk.
const EXPLORATION_PAGES = { desk: "desk", studio: "studio", discover: "discover" };

function Example({ route, failure, onReturn }) {
  return (
    <ModuleBoundary fallback={failure} onRetry={AuthoredExploration.retry}>
      <Suspense fallback={<p className="nb-muted">{words.opening}</p>}>
        <AuthoredExploration key={route.entry} initialPage={EXPLORATION_PAGES[route.entry] || "desk"} onExitExploration={onReturn} />
      </Suspense>
    </ModuleBoundary>
  );
}

export function NotebookApp({ invoke = invokeCommand }) {
  const { colorMode, toggleColorMode } = useColorMode();
  const controller = useMemo(
    () =>
      new NotebookController({
        invoke,
        listenProgress,
        words: { ...words, inkWaiting: inkWords.inkWaiting },
      }),
    [invoke],
  );
  const state = useSyncExternalStore(controller.subscribe, controller.getState);
  // What the full disk kept waiting saves once there is room.
  useRoomAgain(() => controller.retryPending().catch(() => {}));
  const pageSource = useMemo(
    () => new PageSourceController({ invoke, notebooks: controller, listenProgress, words: useSourcePagesWords }),
    [invoke, controller],
  );
  const [history, setHistory] = useState(startHistory);
  const [layout, setLayoutState] = useState(loadLayout);
  const [drawer, setDrawer] = useState(null);
  // A focused panel fills the work area; what it hid is remembered.
  const [focused, setFocused] = useState(null);
  const [dialog, setDialog] = useState(null);
  const [toast, setToast] = useState(null);
  // Said once, when the window loaded the page again after its process ended.
  const [recovered, setRecovered] = useState(() => takeRecovery());
  const [creating, setCreating] = useState(false);
  const [exporting, setExporting] = useState(null);
  const navigation = useRef(0);
  const isComposing = useInputMethodGuard();
  const exportDone = useRef(Promise.resolve());
  const route = currentRoute(history);
  const view = state.currentId ? controller.view(state.currentId) : null;
  // The open notebook's notation row, which its inputs read numbers in; set
  // while rendering, so that the inputs drawn now read with it.
  setNotebookNotation(view?.notebook?.notation ?? null);

  // Preferences are written after every change, except while a divider is
  // being dragged (the drag's end writes them).
  const setLayout = useCallback((next, { persist = true } = {}) => {
    setLayoutState(next);
    if (persist) saveLayout(next);
  }, []);

  // Started as soon as the desk is committed, before the browser paints it:
  // a passive effect would wait for that first paint, and the notebook list
  // with it.
  useLayoutEffect(() => {
    controller.start();
    pageSource.start();
    return () => {
      pageSource.stop();
      controller.stop();
    };
  }, [controller]);

  // Once the notebook list has been answered, the other pages and the dialogs
  // load in the background, ready before they are first opened.
  const listed = state.notebooks !== undefined && state.notebooks !== null;
  useEffect(() => {
    if (listed) for (const group of LATER_GROUPS) group.preload().catch(() => {});
  }, [listed]);

  // Window title.
  useEffect(() => {
    if (route.page === "example") return;
    const page =
      route.page === "workspace" ? view?.notebook?.title || words.anInvestigation : route.page === "desk" ? words.deskTitle : words.journalTitle;
    document.title = words.windowTitle(page);
  }, [route, view?.notebook?.title]);

  // A file opened with Lumaro (from the file manager, or by a second start)
  // while the notebook is open: the shell took nothing in, and the notice
  // says what the file is and where copies are restored.
  useEffect(() => {
    let live = true;
    const told = (record) => {
      if (!live || !record || record.notHere !== true || typeof record.name !== "string") return;
      controller.setNotice(
        record.notFile === true
          ? words.notAFileHere(record.name)
          : record.export === true
            ? words.exportNotHere(record.name)
            : words.copyNotHere(record.name),
      );
    };
    const take = () =>
      invoke("copy_opened", {}).then(
        (record) => {
          told(record);
          // Several files opened at once wait in the shell's queue.
          if (live && record) take();
        },
        () => {},
      );
    take();
    let stop = null;
    listenCopyOpened(() => take()).then(
      (unlisten) => (live ? (stop = unlisten) : unlisten()),
      () => {},
    );
    return () => {
      live = false;
      stop?.();
    };
  }, [controller, invoke]);

  // Toasts vanish after 4.5 seconds.
  useEffect(() => {
    if (!toast) return undefined;
    const timer = setTimeout(() => setToast(null), 4500);
    return () => clearTimeout(timer);
  }, [toast]);

  // The workspace's own step before leaving: it keeps a parameter preview and
  // ends the animation.
  const beforeLeave = useRef(null);
  // The workspace's own step before clearing: it ends the previews.
  const clearStep = useRef(null);
  const settle = useCallback(async () => {
    await exportDone.current;
    await beforeLeave.current?.();
    await controller.flushInk().catch(() => {});
    await controller.flushPending();
    await pageSource.flush();
  }, [controller, pageSource]);

  const navigate = useCallback(
    async (target) => {
      const ticket = ++navigation.current;
      try {
        await settle();
      } catch (error) {
        controller.setError(error);
        return;
      }
      if (ticket !== navigation.current) return;
      if (target === "explore") {
        if (state.currentId) target = { page: "workspace", notebookId: state.currentId, lens: "graph" };
        else {
          await createNotebook({ reuse: true });
          return;
        }
      }
      if (target.page === "workspace") {
        try {
          await controller.open(target.notebookId);
        } catch (error) {
          controller.setError(error);
          return;
        }
        if (ticket !== navigation.current) return;
      }
      if (target.page === "journal") controller.refreshList();
      if (target.page === "example" && !target.returnEntryId) {
        target = { ...target, returnEntryId: history.entries[history.index].id };
      }
      setHistory((old) => commit(old, target));
      requestAnimationFrame(() => document.querySelector("main h1, main h2")?.focus?.({ preventScroll: true }));
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [controller, settle, state.currentId, history],
  );

  // A new investigation; from the desk ("Start thinking", "Begin", "Begin with
  // typed mathematics", Explore without one open) an untouched untitled one is
  // begun again instead of making another.
  const createNotebook = async ({ reuse = false } = {}) => {
    if (creating) return;
    setCreating(true);
    const ticket = ++navigation.current;
    try {
      const made = reuse ? await controller.begin(words.untitled, notationOf()) : await controller.create(words.untitled, notationOf());
      if (ticket === navigation.current) {
        setHistory((old) => commit(old, { page: "workspace", notebookId: made.notebook.id, lens: "graph" }));
      }
    } catch (error) {
      controller.setError(error);
    } finally {
      setCreating(false);
    }
  };

  const openNotebook = (id) => navigate({ page: "workspace", notebookId: id, lens: "graph" });

  const exportNotebook = async (id) => {
    try {
      await settle();
    } catch (error) {
      controller.setError(error);
      return;
    }
    const exportId = globalThis.crypto.randomUUID();
    setExporting({ notebookId: id, exportId });
    const run = invoke("save_export_notebook", { notebookId: id, exportId, dialog: words.exportDialog }).then(
      (answer) => {
        const file = String(answer?.path || "").split("/").pop();
        setToast(words.exported(file, answer?.warning));
      },
      (error) => controller.setError(error),
    );
    exportDone.current = run;
    await run;
    setExporting(null);
  };

  const cancelExport = () => {
    if (exporting) invoke("cancel_export_notebook", exporting).catch(() => {});
  };

  const openRename = async (id) => {
    if (id && id !== state.currentId) await openNotebook(id);
    try {
      await settle();
    } catch (error) {
      controller.setError(error);
      return;
    }
    setDialog("rename");
  };

  const focusPanel = async (panel) => {
    if (route.page !== "workspace") return;
    try {
      await controller.flushInk();
    } catch (error) {
      controller.setError(error);
      return;
    }
    setFocused({ panel, drawer, scroll: globalThis.scrollY || 0, returnTo: document.activeElement });
    setDrawer(null);
  };

  const unfocusPanel = useCallback(() => {
    setFocused((current) => {
      if (current) {
        setDrawer(current.drawer);
        requestAnimationFrame(() => {
          globalThis.scrollTo?.(0, current.scroll);
          current.returnTo?.focus?.();
        });
      }
      return null;
    });
  }, []);

  const onMenu = (item) => {
    if (item === "compare") setDialog("compare");
    else if (item === "renameInvestigation") {
      if (state.currentId) openRename();
      else controller.setError({ message: words.beginFirst });
    } else if (item === "resetLayout") setLayout(defaultLayout());
    else if (item === "history") focusPanel("history");
    else if (item === "clearThought") {
      clearStep.current?.();
      controller.clearThought().catch(() => {});
    }
    else if (item === "guide") setDialog("help");
    else if (item === "about") setDialog("about");
  };

  // Undo and redo keys.
  useEffect(() => {
    const onKey = (event) => {
      const action = undoRedoKey(event);
      if (!action || route.page !== "workspace" || dialog || isComposing(event)) return;
      event.preventDefault();
      Promise.resolve(beforeLeave.current?.())
        .then(() => (action === "undo" ? controller.undo() : controller.redo()))
        .catch(() => {});
    };
    globalThis.addEventListener("keydown", onKey);
    return () => globalThis.removeEventListener("keydown", onKey);
  }, [controller, route.page, dialog, isComposing]);

  // Escape returns a focused panel to the layout, or closes an open drawer.
  useEffect(() => {
    const onKey = (event) => {
      if (event.key !== "Escape" || dialog || document.querySelector('[role="menu"]')) return;
      if (focused) unfocusPanel();
      else if (drawer) setDrawer(null);
    };
    globalThis.addEventListener("keydown", onKey);
    return () => globalThis.removeEventListener("keydown", onKey);
  }, [drawer, dialog, focused, unfocusPanel]);

  // The close protocol: settle pending input, then let the window close.
  useEffect(() => {
    let stop = null;
    let gone = false;
    let closing = false;
    listenCloseRequested(async () => {
      if (closing) return;
      closing = true;
      try {
        await settle().catch(() => {});
        await invoke("finish_close");
      } catch (error) {
        controller.setError(error);
      } finally {
        closing = false;
      }
    }).then(
      (unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      },
      () => {},
    );
    return () => {
      gone = true;
      if (stop) stop();
    };
  }, [controller, invoke, settle]);

  const leave = () => {
    invoke("finish_close").catch(() => {});
  };
  // A group that cannot be loaded shows the start-up failure with its Retry.
  const failure = (retry) => <LoadFailure onRetry={retry} onQuit={leave} />;
  let page;
  if (route.page === "workspace") {
    page = (
      <ModuleBoundary fallback={failure} onRetry={Workspace.retry}>
        <Suspense fallback={<main className="nb-empty-math" />}>
          <Workspace
        controller={controller}
        state={state}
        layout={layout}
        setLayout={setLayout}
        drawer={drawer}
        setDrawer={setDrawer}
        focused={focused?.panel || null}
        onUnfocus={unfocusPanel}
        onNotation={() => setDialog("notation")}
        lens={route.lens || "graph"}
        beforeLeave={beforeLeave}
        clearStep={clearStep}
        onExplore={(entry) => navigate({ page: "example", entry })}
        onOpenNotebook={openNotebook}
        onLens={(lens) => setHistory((old) => replace(old, { ...route, lens }))}
          />
        </Suspense>
      </ModuleBoundary>
    );
  } else if (route.page === "journal") {
    page = (
      <ModuleBoundary fallback={failure} onRetry={Journal.retry}>
        <Suspense fallback={<main className="nb-empty-math" />}>
          <Journal
            controller={controller}
            state={state}
            invoke={invoke}
            onCreate={createNotebook}
            onOpen={openNotebook}
            onRename={openRename}
            onExport={exportNotebook}
          />
        </Suspense>
      </ModuleBoundary>
    );
  } else if (route.page === "example") {
    page = (
      <Example
        route={route}
        failure={failure}
        onReturn={() => {
          const index = history.entries.findIndex((entry) => entry.id === route.returnEntryId);
          if (index >= 0) setHistory((old) => ({ ...old, index }));
          else navigate({ page: "desk" });
        }}
      />
    );
  } else {
    page = <Desk state={state} creating={creating} onCreate={() => createNotebook({ reuse: true })} onOpen={openNotebook} onNavigate={navigate} />;
  }

  return (
    <PageSourceContext.Provider value={pageSource}>
    <div className="app nb-app">
      <header className="app-bar">
        <Navbar
          route={route}
          view={view}
          history={history}
          onNavigate={navigate}
          onBack={() => setHistory(back)}
          onForward={() => setHistory(forward)}
          layout={layout}
          setLayout={setLayout}
          onMenu={onMenu}
          colorMode={colorMode}
          toggleColorMode={toggleColorMode}
        />
      </header>
      {exporting ? (
        <div className="nb-activity" role="status">
          {words.exporting}
          <Button variant="ghost" size="sm" onClick={cancelExport}>
            {words.cancelExport}
          </Button>
        </div>
      ) : null}
      <ExtractionBar
        titleOf={(id) => state.notebooks.find((item) => item.id === id)?.title || null}
        onViewPages={(id) => {
          if (id !== state.currentId) navigate({ page: "workspace", notebookId: id, lens: route.lens || "graph" });
          else pageSource.saveReview({ sourceMode: "pages" }).catch(() => {});
        }}
      />
      {recovered ? (
        <div className="nb-activity nb-recovered" role="status">
          <span>{words.pageRestarted[recovered]}</span>
          <Button variant="ghost" size="sm" aria-label={words.dismissNotice} onClick={() => setRecovered(null)}>
            ×
          </Button>
        </div>
      ) : null}
      {state.error ? (
        <div className="nb-alert" role="alert">
          <span>{errorText(state.error)}</span>
          {state.retained ? (
            <Button variant="outline" size="sm" onClick={() => controller.retryPending().catch(() => {})}>
              {words.retrySave}
            </Button>
          ) : null}
          <Button variant="ghost" size="sm" aria-label={words.dismissAlert} onClick={() => controller.setError(null)}>
            ×
          </Button>
        </div>
      ) : null}
      {state.notice ? (
        <div className="nb-activity" role="status">
          <span>{state.notice}</span>
          <Button variant="ghost" size="sm" aria-label={words.dismissNotice} onClick={() => controller.setNotice(null)}>
            ×
          </Button>
        </div>
      ) : null}
      {page}
      {toast ? (
        <div className="nb-toast" role="status">
          {toast}
        </div>
      ) : null}
      <ModuleBoundary fallback={failure} onRetry={() => LATER_GROUPS.forEach((group) => group.retry())}>
        <Suspense fallback={null}>
          {dialog === "rename" ? (
            <RenameDialog
              controller={controller}
              view={view}
              untitled={words.untitled}
              onClose={() => setDialog(null)}
              onRenamed={() => {
                setDialog(null);
                setToast(words.renamed);
              }}
              onExport={() => state.currentId && exportNotebook(state.currentId)}
            />
          ) : null}
          {dialog === "compare" ? <CompareDialog controller={controller} invoke={invoke} onClose={() => setDialog(null)} /> : null}
          {dialog === "notation" ? <NotationDialog view={view} onClose={() => setDialog(null)} /> : null}
          {dialog === "help" || dialog === "about" ? (
            <HelpDialog kind={dialog} providers={state.providers} onClose={() => setDialog(null)} />
          ) : null}
        </Suspense>
      </ModuleBoundary>
    </div>
    </PageSourceContext.Provider>
  );
}

export default NotebookApp;
