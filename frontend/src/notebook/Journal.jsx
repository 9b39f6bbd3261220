// The journal: the list of notebooks with search, and each row's actions.
import { useEffect, useState } from "react";

import { Button } from "../components/Button.jsx";
import { MathText } from "../components/MathText.jsx";
import { intlOf } from "../frame/locale.js";
import { notebookAppWords as words } from "../use-color-mode.js";
import { itemLatex, readsAsWords } from "./mathitems.js";
import { filterNotebooks, rationalText } from "./navigation.js";

function dayAndMonth(text) {
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return "";
  try {
    return new Intl.DateTimeFormat(intlOf(), { day: "numeric", month: "short" }).format(date);
  } catch {
    return "";
  }
}

// A letter standing alone in a typed expression (not part of a word, a
// function's name or a LaTeX command).
const holdsLetter = (text, letter) => new RegExp(`(?<![\\p{L}\\\\])${letter}(?!\\p{L})`, "u").test(String(text ?? ""));

// What a row shows of its investigation's expression: a name as words; else
// each definition drawn on its own line, never run together ("a = 84" and
// "b = 126", not "a = 84b = 126"), read as the learner typed it ("x != 2" is
// x ≠ 2, "P & ~R" is P ∧ ¬R) or, written by the engine, in the notebook's
// notation.
function Expression({ text }) {
  if (readsAsWords(text)) return text;
  const lines = String(text)
    .split("\n")
    .map((line) => line.trim())
    .filter(Boolean);
  return lines.map((line, at) => (
    <span key={at} className="nb-journal-line">
      <MathText text={itemLatex(null, line)} />
    </span>
  ));
}

export function Journal({ state, invoke, onCreate, onOpen, onRename, onExport }) {
  const [search, setSearch] = useState("");
  const [extras, setExtras] = useState({});
  const list = state.notebooks;
  const signature = list.map((item) => `${item.id}:${item.revision}`).join(",");

  useEffect(() => {
    let live = true;
    invoke("list_notebook_summaries", {}).then(
      (answer) => {
        if (!live || !Array.isArray(answer)) return;
        const byId = {};
        for (const item of answer) if (item?.notebook?.id) byId[item.notebook.id] = item;
        setExtras(byId);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [invoke, signature]);

  const shown = filterNotebooks(list, search);
  return (
    <main className="nb-journal">
      <h1 className="nb-headline" tabIndex={-1}>
        {words.journalHeading1} <em>{words.journalHeading2}</em>
      </h1>
      <div className="nb-journal-head">
        <Button onClick={onCreate}>{words.newInvestigation}</Button>
        <span className="nb-count">{words.investigations(list.length)}</span>
        <input
          type="search"
          className="nb-search"
          aria-label={words.findThought}
          placeholder={words.findThought}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </div>
      {list.length === 0 ? (
        <div className="nb-journal-empty">
          <h2>{words.emptyTitle}</h2>
          <p>{words.emptyNote}</p>
        </div>
      ) : shown.length === 0 ? (
        <p className="nb-no-match">{words.noMatch(search)}</p>
      ) : null}
      <ol className="nb-journal-list">
        {shown.map((item, index) => {
          const extra = extras[item.id] || {};
          return (
            <li key={item.id} className="nb-journal-row">
              <span className="nb-row-number">{String(index + 1).padStart(2, "0")}</span>
              <div className="nb-row-body">
                <div className="eyebrow">
                  {words.notebookEyebrow} · {dayAndMonth(item.updatedAt)}
                </div>
                <button type="button" className="nb-row-title" onClick={() => onOpen(item.id)}>
                  {item.title}
                </button>
                {extra.expression ? (
                  <p className="nb-journal-expression">
                    <Expression text={extra.expression} />
                  </p>
                ) : (
                  <p className="nb-muted">{words.originalWriting}</p>
                )}
                {extra.questionExcerpt ? <p className="nb-excerpt">{extra.questionExcerpt}</p> : null}
                <span className="nb-tag">{words.savedOnDevice}</span>
                {/* The parameter and the argument are named only where the
                    expression has their letter. */}
                {extra.parameter && holdsLetter(extra.expression, "c") ? (
                  <span className="nb-tag">
                    {words.parameterLabel}
                    {rationalText(extra.parameter)}
                  </span>
                ) : null}
                {extra.evaluationArgument && holdsLetter(extra.expression, "x") ? (
                  <span className="nb-tag">
                    {words.argumentLabel}
                    {rationalText(extra.evaluationArgument)}
                  </span>
                ) : null}
              </div>
              <div className="nb-row-actions">
                <Button variant="ghost" size="sm" onClick={() => onRename(item.id)}>
                  {words.rename}
                </Button>
                <Button variant="ghost" size="sm" onClick={() => onExport(item.id)}>
                  {words.export}
                </Button>
              </div>
            </li>
          );
        })}
        {list.length > 0 ? (
          <li className="nb-journal-row nb-journal-last">
            <button type="button" className="nb-row-title" onClick={onCreate}>
              {words.leaveRoom}
            </button>
          </li>
        ) : null}
      </ol>
    </main>
  );
}
