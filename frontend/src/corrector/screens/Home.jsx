// "Hoje": where the learner brings new work and sees the page left with a
// mistake. The study cards (practice, the book in progress, the next theme)
// join it with their own parts.
import { Button } from "../../components/Button.jsx";
import { dayOf, words } from "../strings.js";
import { FAULT_CODES, lastFaultPage, usePageList } from "../pages/list.js";
import { FirstLine, StateLine, Strip } from "../common/PagePieces.jsx";
import { pageList } from "../common/shared.js";
import { PracticeToDo } from "../practice/Pieces.jsx";
import { PhotoButtons } from "../common/Photo.jsx";
import { useReaderMissing } from "../common/reader.js";

// The newest unread notice, with its action.
function NoticeCard({ notice, onNotice }) {
  return (
    <section className="cx-card cx-notice" aria-label={words.meWords.notices}>
      <h2>{notice.title}</h2>
      <p>{notice.text}</p>
      <Button size="sm" onClick={() => onNotice(notice)}>
        {notice.action.label}
      </Button>
    </section>
  );
}

// The ways to bring work: the first, then the others. Narrow, the others
// stand under their caption; wide, all stand in one row.
function Ways({ first, others, wide, caption }) {
  if (wide) {
    return (
      <div className="cx-actions">
        {first}
        {others}
      </div>
    );
  }
  return (
    <>
      <div className="cx-actions">{first}</div>
      <p className="cx-quiet cx-ways-caption">{caption}</p>
      <div className="cx-actions">{others}</div>
    </>
  );
}

export function Home({ nav, wide, unread, openedIn, notice = null, onNotice }) {
  const { pages } = usePageList(pageList);
  const w = words.homeWords;
  const readerMissing = useReaderMissing();
  const keyboard = (variant) => (
    <Button key="keyboard" variant={variant} onClick={() => nav.go({ screen: "write" })}>
      {w.keyboard}
    </Button>
  );
  const byHand = (
    <Button key="hand" variant="secondary" onClick={() => nav.go({ screen: "write", way: "hand" })}>
      {w.byHand}
    </Button>
  );
  const first = readerMissing ? keyboard("default") : <PhotoButtons key="photo" route={{ screen: "home" }} />;
  const others = readerMissing ? [byHand, <PhotoButtons key="photo" route={{ screen: "home" }} variant="secondary" />] : [keyboard("secondary"), byHand];
  // Until the first list of pages comes, Today says it is opening them
  // rather than standing as an empty desk (after a first sign-in the
  // account's pages come from the service, which takes a moment).
  const dated = (
    <div>
      <div className="cx-eyebrow">{dayOf(Date.now() / 1000)}</div>
      <h1>{w.title}</h1>
    </div>
  );
  if (pages === null) {
    return (
      <main className="cx-screen cx-home">
        <header className="cx-head">{dated}</header>
        <div className="cx-center cx-home-opening" role="status" aria-busy="true">
          <div className="cx-spinner" aria-hidden="true" />
          <p>{words.shellWords.opening}</p>
        </div>
      </main>
    );
  }
  const fault = lastFaultPage(pages);
  const faults = pages.filter((entry) => FAULT_CODES.includes(entry?.verdict?.code)).length;
  return (
    <main className="cx-screen cx-home">
      <header className="cx-head">
        {dated}
        {/* The notices by their name ("Notices", "2 unread notices"), not a dot. */}
        <button type="button" className="cx-chip" onClick={() => nav.go({ screen: "me" })}>
          {words.shellWords.notices(unread)}
        </button>
      </header>

      <section className={wide ? "cx-drop" : "cx-bring"}>
        {wide ? (
          <>
            <h2>{w.dropTitle}</h2>
            <p>{w.dropText}</p>
          </>
        ) : null}
        {readerMissing === null ? (
          // Until the service says whether a reader is set up, which decides
          // the first way, no way is drawn to move under the pointer.
          <div className="cx-actions" aria-busy="true" />
        ) : (
          <>
            {readerMissing ? (
              // Without a reader the keyboard leads, and Today says why before a
              // photograph is chosen or a line written by hand.
              <p className="cx-quiet cx-reader-missing" role="note">
                {words.writeWords.noReaderYet(words.copyWords.device)}
              </p>
            ) : null}
            <Ways first={first} others={others} wide={wide} caption={w.otherWays} />
          </>
        )}
      </section>

      {notice && onNotice ? <NoticeCard notice={notice} onNotice={onNotice} /> : null}

      {/* Wide, the drop zone already says what Lumaro does with a page. */}
      {pages.length === 0 && !wide ? <p className="cx-lead">{w.noPages()}</p> : null}

      {fault ? (
        <section className="cx-card" aria-labelledby="cx-left-to-fix">
          <h2 id="cx-left-to-fix">{w.leftToFix}</h2>
          <FirstLine summary={fault} />
          <div className="cx-page-state">
            <StateLine summary={fault} />
            <Strip strip={fault.strip} />
          </div>
          <div className="cx-actions">
            <Button variant="secondary" onClick={() => nav.go({ screen: "page", notebookId: fault.notebookId })}>
              {w.seePage}
            </Button>
            {wide && faults > 0 ? (
              <Button variant="ghost" onClick={() => nav.go({ screen: "notebook", filter: "faults" })}>
                {w.seeFaultPages(faults)}
              </Button>
            ) : null}
          </div>
        </section>
      ) : null}

      <PracticeToDo pages={pages} nav={nav} />

      {openedIn !== null ? <p className="cx-quiet">{w.openedIn(openedIn)}</p> : null}
    </main>
  );
}
