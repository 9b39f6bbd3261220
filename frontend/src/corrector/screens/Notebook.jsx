// "Caderno": every page with its state, filtered and grouped by week. On the
// wide layout it stands beside the page pane.
import { words } from "../strings.js";
import { groupByWeek, passes, usePageList } from "../pages/list.js";
import { PageRow } from "../common/PagePieces.jsx";
import { FILTERS } from "../common/route.js";
import { pageList } from "../common/shared.js";
import { ExplanationScreen, StepScreen } from "./Explain.jsx";
import { LineScreen } from "./Line.jsx";
import { PagePane } from "./Page.jsx";
import { pagesOfTheme } from "../practice/progress.js";
import { themeNamed } from "../common/table.js";

export function PageListView({ route, nav, wide, current }) {
  const { pages } = usePageList(pageList);
  const w = words.pagesWords;
  const filter = route.filter || "all";
  // Filtered by a theme: the pages tied to its lessons or exercises, or
  // showing one of its slips.
  const theme = themeNamed(route.theme ?? route.listTheme);
  const listed = theme ? pagesOfTheme(theme, pages || []) : pages || [];
  const shown = listed.filter((entry) => passes(entry, filter));
  const groups = groupByWeek(shown);
  const open = (summary) =>
    nav.go(
      { screen: "page", notebookId: summary.notebookId, ...(route.filter ? { filter: route.filter } : {}), ...(theme ? { listTheme: theme.id } : {}) },
      wide && route.screen === "page",
    );
  const setFilter = (value) =>
    nav.go({ ...route, screen: route.screen === "page" ? "page" : "notebook", filter: value === "all" ? undefined : value }, true);
  return (
    <section className="cx-pages" aria-labelledby="cx-pages-title">
      <h1 id="cx-pages-title">{theme ? words.themeWords.pagesWith(theme.title) : w.title}</h1>
      {theme ? (
        <button type="button" className="cx-back" onClick={() => nav.go({ ...route, theme: undefined, listTheme: undefined }, true)}>
          {words.themeWords.allPages}
        </button>
      ) : null}
      <div className="cx-filters" role="group" aria-label={w.filterLabel}>
        {FILTERS.map((value) => (
          <button key={value} type="button" className="cx-chip" aria-pressed={filter === value} onClick={() => setFilter(value)}>
            {w.filters[value]}
          </button>
        ))}
      </div>
      {wide && pages ? <p className="cx-quiet">{w.count(shown.length)}</p> : null}
      {pages === null ? <p className="cx-quiet">{w.loading}</p> : null}
      {pages && pages.length === 0 ? <p className="cx-lead">{w.empty()}</p> : null}
      {pages && pages.length > 0 && shown.length === 0 ? <p className="cx-lead">{w.noneLikeThis}</p> : null}
      {[
        ["thisWeek", groups.thisWeek],
        ["earlier", groups.earlier],
      ].map(([name, list]) =>
        list.length > 0 ? (
          <section key={name} className="cx-week" aria-label={w[name]}>
            <h2>{w[name]}</h2>
            <ul className="cx-page-list">
              {list.map((summary) => (
                <PageRow key={summary.notebookId} summary={summary} wide={wide} current={summary.notebookId === current} onOpen={() => open(summary)} />
              ))}
            </ul>
          </section>
        ) : null,
      )}
      <p className="cx-quiet cx-footer">{w.footer}</p>
    </section>
  );
}

export function Notebook({ route, nav }) {
  return (
    <main className="cx-screen">
      <PageListView route={route} nav={nav} wide={false} />
    </main>
  );
}

// The wide arrangement: the list, and the chosen page (or the first shown)
// beside it.
export function PagesBeside({ route, nav, focus }) {
  const { pages } = usePageList(pageList);
  const filter = route.filter || "all";
  const first = (pages || []).find((entry) => passes(entry, filter));
  const chosen = route.notebookId || first?.notebookId || null;
  return (
    <div className="cx-beside">
      {!focus ? (
        <div className="cx-pane-list cx-screen">
          <PageListView route={route} nav={nav} wide current={chosen} />
        </div>
      ) : null}
      <main className="cx-pane-main">
        {route.screen === "line" && route.notebookId ? (
          <LineScreen key={`${route.notebookId}:${route.exercise}:${route.line}`} route={route} nav={nav} inPane />
        ) : route.screen === "explanation" && route.notebookId ? (
          <ExplanationScreen key={`${route.notebookId}:${route.exercise}:${route.line}`} route={route} nav={nav} inPane />
        ) : route.screen === "step" && route.notebookId ? (
          <StepScreen key={`${route.notebookId}:${route.exercise}:${route.line}`} route={route} nav={nav} inPane />
        ) : chosen ? (
          <PagePane key={chosen} notebookId={chosen} justPhotographed={route.screen === "reading" && route.notebookId === chosen} nav={nav} narrow={false} sheet />
        ) : (
          <p className="cx-quiet">{words.pagesWords.choose}</p>
        )}
      </main>
    </div>
  );
}
