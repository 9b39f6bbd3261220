// The help screen ("help"): the search, the most asked questions and the
// subjects; a subject's questions; an article whole, with "Did this help?"
// and what to read next. Wide, the subjects, the list and the article stand
// side by side. Shown articles, answers to "Did this help?" and searches
// that found nothing are counted through `account_help_count`.
import { Fragment, useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { invoke } from "../common/shared.js";
import { words } from "../strings.js";
import { currentHelp } from "./content.js";
import { ArticleBody, Inline } from "./Pieces.jsx";
import { MIN_QUERY, searchHelp } from "./search.js";

import "./help.css";

const UNFOUND_AFTER_MS = 2000;

// An article's text with the «» that mark the names of buttons made the
// quotation marks of the language (a snippet may hold one without the other).
export function quotedAsSaid(text) {
  const [open, close] = [...words.helpWords.quoted("")];
  return String(text ?? "").replace(/«/g, open).replace(/»/g, close);
}

// Fire and forget: a failure is ignored.
export function countHelp(event) {
  try {
    Promise.resolve(invoke("account_help_count", event)).catch(() => {});
  } catch {
    // Nothing to do.
  }
}

function Broken({ error }) {
  useEffect(() => {
    console.error(`help: ${error.message}`);
  }, [error]);
  return (
    <main className="cx-screen cx-help">
      <h1>{words.helpWords.title}</h1>
      <p role="alert">{words.helpWords.broken}</p>
    </main>
  );
}

function SearchResults({ help, query, nav }) {
  const w = words.helpWords;
  const found = searchHelp(help, query);
  const count = found.results.length;
  useEffect(() => {
    if (!found.searched || count > 0) return undefined;
    const timer = setTimeout(() => countHelp({ event: "unfound", words: query.trim(), door: "ajuda" }), UNFOUND_AFTER_MS);
    return () => clearTimeout(timer);
  }, [query, found.searched, count]);
  if (!found.searched) return null;
  const q = query.trim();
  return (
    <section className="cx-help-results" aria-live="polite">
      {found.ownWord ? <p>{w.ownWord(found.ownWord)}</p> : null}
      {count === 0 ? (
        <>
          <p>{w.nothing(q)}</p>
          <p className="cx-quiet">{w.nothingMore}</p>
          <Button onClick={() => nav.go({ screen: "talk" })}>{w.talk}</Button>
        </>
      ) : (
        <>
          <p>{w.answers(count, q)}</p>
          <ul className="cx-help-list">
            {found.results.map(({ article, snippet }) => (
              <li key={article.id}>
                <button type="button" className="cx-help-row" onClick={() => nav.go({ screen: "help", article: article.id })}>
                  <span className="cx-help-row-title">{article.title}</span>
                  {snippet ? (
                    <span className="cx-quiet">
                      {quotedAsSaid(snippet.before)}
                      <mark>{quotedAsSaid(snippet.match)}</mark>
                      {quotedAsSaid(snippet.after)}
                    </span>
                  ) : null}
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

function ArticleList({ help, ids, nav }) {
  return (
    <ul className="cx-help-list">
      {ids.map((id) => {
        const article = help.byId.get(id);
        if (!article) return null;
        return (
          <li key={id}>
            <button type="button" className="cx-help-row" onClick={() => nav.go({ screen: "help", article: id })}>
              <span className="cx-help-row-title">{article.title}</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function Subjects({ help, nav, current = null }) {
  const w = words.helpWords;
  return (
    <ul className="cx-help-subjects">
      {help.subjects
        .filter((subject) => subject.questions.length > 0)
        .map((subject) => (
          <li key={subject.id}>
            <button type="button" className="cx-help-row" aria-current={current === subject.id ? "page" : undefined} onClick={() => nav.go({ screen: "help", subject: subject.id })}>
              <span className="cx-help-row-title">{subject.title}</span>
              <span className="cx-quiet">{w.questions(subject.questions.length)}</span>
            </button>
          </li>
        ))}
    </ul>
  );
}

function Article({ help, article, nav }) {
  const w = words.helpWords;
  const subject = help.subjects.find((entry) => entry.id === article.subject);
  const [answered, setAnswered] = useState(null);
  useEffect(() => {
    countHelp({ event: "help", article: article.id, door: "ajuda" });
  }, [article.id]);
  const answer = (helped) => {
    setAnswered(helped);
    countHelp({ event: helped ? "helped" : "unhelped", article: article.id, door: "ajuda" });
  };
  return (
    <article className="cx-help-article">
      <p className="cx-eyebrow">{subject?.title}</p>
      <h1>{article.title}</h1>
      <p className="cx-help-answer">
        <Inline text={article.answer} />
      </p>
      <ArticleBody article={article} />
      <section className="cx-help-helped">
        {answered === null ? (
          <>
            <h2>{w.helped}</h2>
            <Button variant="secondary" onClick={() => answer(true)}>
              {w.yes}
            </Button>
            <Button variant="secondary" onClick={() => answer(false)}>
              {w.no}
            </Button>
          </>
        ) : (
          <p role="status">
            {answered ? w.thanksYes : w.thanksNo}{" "}
            {!answered ? (
              <Button variant="ghost" onClick={() => nav.go({ screen: "talk", from: article.title })}>
                {w.writeMissing}
              </Button>
            ) : null}
          </p>
        )}
      </section>
      {article.next.length > 0 ? (
        <section>
          <h2>{w.readNext}</h2>
          <ArticleList help={help} ids={article.next} nav={nav} />
        </section>
      ) : null}
    </article>
  );
}

function NotFoundCard({ nav }) {
  const w = words.helpWords;
  return (
    <section className="cx-help-card">
      <h2>{w.notFoundTitle}</h2>
      <p>{w.notFoundText}</p>
      <Button onClick={() => nav.go({ screen: "talk" })}>{w.talk}</Button>
    </section>
  );
}

export function HelpScreen({ route, nav, wide }) {
  const w = words.helpWords;
  const built = currentHelp();
  const [query, setQuery] = useState(route.query ?? "");
  if (built.error) return <Broken error={built.error} />;
  const { help } = built;
  const article = route.article ? help.byId.get(route.article) : null;
  const subject = help.subjects.find((entry) => entry.id === (route.subject ?? article?.subject)) ?? null;
  const search = (
    <label className="cx-help-search">
      <span>{w.search}</span>
      <input type="search" value={query} onChange={(event) => setQuery(event.target.value)} />
    </label>
  );
  const searching = Array.from(query.trim()).length >= MIN_QUERY;
  const home = (
    <>
      <h1>{w.title}</h1>
      {search}
      {searching ? (
        <SearchResults help={help} query={query} nav={nav} />
      ) : (
        <>
          <h2>{w.mostAsked}</h2>
          <ArticleList help={help} ids={help.asked} nav={nav} />
          <h2>{w.subjects}</h2>
          <Subjects help={help} nav={nav} />
          <NotFoundCard nav={nav} />
        </>
      )}
    </>
  );
  const subjectList = subject ? (
    <section>
      <h2>{subject.title}</h2>
      <p className="cx-quiet">{w.subjectLead(subject.questions.length)}</p>
      <ArticleList help={help} ids={subject.questions} nav={nav} />
    </section>
  ) : null;
  if (wide && (article || subject)) {
    return (
      <main className="cx-screen cx-help cx-help-wide">
        <div className="cx-help-column">
          <h1>{w.title}</h1>
          {search}
          {searching ? <SearchResults help={help} query={query} nav={nav} /> : <Subjects help={help} nav={nav} current={subject?.id} />}
        </div>
        <div className="cx-help-column">{subjectList}</div>
        <div className="cx-help-column cx-help-main">{article ? <Article key={article.id} help={help} article={article} nav={nav} /> : <NotFoundCard nav={nav} />}</div>
      </main>
    );
  }
  return (
    <main className="cx-screen cx-help">
      {article ? (
        <Fragment>
          <Button variant="ghost" onClick={() => nav.back()}>
            {w.back}
          </Button>
          <Article key={article.id} help={help} article={article} nav={nav} />
        </Fragment>
      ) : subject ? (
        <>
          <h1>{w.title}</h1>
          {subjectList}
        </>
      ) : (
        home
      )}
    </main>
  );
}
