// The top of a page and its menu, shared by the marked page and the written
// page on its sheet.
import { useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { useFocusAway } from "../../components/focusAway.js";
import { words } from "../strings.js";
import { correctable } from "../pages/correct.js";
import { explainable, steppable } from "../pages/explain.js";
import { shownExercises } from "../pages/marking.js";
import { invoke, pageList } from "../common/shared.js";
import { readJson, writeKey } from "../common/storage.js";
import { PhotoButtons } from "../common/Photo.jsx";
import { PageQuestionSheet } from "../questions/PageQuestions.jsx";

// The eyebrow with the page's menu beside it, the title (ticked on a right
// page) and its note.
export function PageHead({ head, menu = null }) {
  return (
    <>
      <div className="cx-page-top">
        <p className="cx-eyebrow">{head.eyebrow}</p>
        {menu}
      </div>
      <h2 className="cx-page-title">
        {head.tick ? (
          <span className="cx-tick cx-tone-right" aria-hidden="true">
            ✓{" "}
          </span>
        ) : null}
        {head.title}
      </h2>
      {head.note ? <p className="cx-lead">{head.note}</p> : null}
    </>
  );
}

// "Mais opções": the learning help and correcting what was read where the
// page offers them (`onHelp`, `onFix`), writing on or photographing again,
// and deleting the page after asking.
export // The menu of a marked page ("Mais opções").
function PageMenu({ marking, notebookId, nav, help, onHelp, onFix, photographed }) {
  const m = words.pageMenuWords;
  const [open, setOpen] = useState(false);
  // The menu closes as the focus leaves it.
  const holder = useRef(null);
  useFocusAway(open, holder, () => setOpen(false));
  const [asking, setAsking] = useState(false);
  const [trouble, setTrouble] = useState(null);
  const [busy, setBusy] = useState(false);
  const [questions, setQuestions] = useState(false);
  const lines = shownExercises(marking).flatMap(({ exercise }) => exercise.lines);
  const helps = lines.some((line) => explainable(line) || steppable(line) || typeof line?.mark?.rule === "string");
  const read = lines.some(correctable);
  const rows = Array.isArray(marking?.rows) ? marking.rows : [];
  const last = rows[rows.length - 1];
  const byHand = Boolean(last && typeof last === "object" && (last.ink || last.drawing));
  async function remove() {
    setBusy(true);
    setTrouble(null);
    try {
      await invoke("delete_page", { notebookId });
    } catch (error) {
      setTrouble(error?.code === "page_busy" ? m.deleteBusy : m.deleteFailed);
      setBusy(false);
      return;
    }
    for (const key of ["lumaro-practice-pages", "lumaro-lesson-pages"]) {
      const all = readJson(key);
      if (all && typeof all === "object" && Object.prototype.hasOwnProperty.call(all, notebookId)) {
        const { [notebookId]: _gone, ...rest } = all;
        writeKey(key, JSON.stringify(rest));
      }
    }
    pageList.reload();
    setAsking(false);
    nav.back();
  }
  return (
    <div className="cx-menu" ref={holder}>
      <Button variant="ghost" aria-expanded={open} aria-haspopup="menu" onClick={() => setOpen(!open)}>
        {m.menu}
      </Button>
      {open ? (
        <div className="cx-menu-list" role="menu">
          {helps && onHelp ? (
            <button type="button" role="menuitemcheckbox" aria-checked={help} onClick={onHelp}>
              {m.learningHelp} · {help ? m.on : m.off}
            </button>
          ) : null}
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              setQuestions(true);
            }}
          >
            {m.askPage}
          </button>
          {read && onFix ? (
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                onFix();
              }}
            >
              {m.fixRead}
            </button>
          ) : null}
          {photographed ? (
            <span role="menuitem" className="cx-menu-photo">
              <PhotoButtons route={{ screen: "page" }} variant="ghost" label={m.photographAgain} />
            </span>
          ) : (
            <button type="button" role="menuitem" onClick={() => nav.go({ screen: "write", notebookId, ...(byHand ? { way: "hand" } : {}) })}>
              {m.goOnWriting}
            </button>
          )}
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              setAsking(true);
            }}
          >
            {m.deletePage}
          </button>
        </div>
      ) : null}
      {questions ? <PageQuestionSheet marking={marking} notebookId={notebookId} onClose={() => setQuestions(false)} /> : null}
      {asking ? (
        <div className="cx-confirm" role="alertdialog" aria-modal="true" aria-labelledby="cx-page-delete-ask" aria-describedby="cx-page-delete-what">
          <p id="cx-page-delete-ask" className="cx-lead">
            {m.deleteAsk}
          </p>
          <p id="cx-page-delete-what">{photographed ? m.deletePhoto : m.deleteWritten}</p>
          {trouble ? <p role="alert">{trouble}</p> : null}
          <div className="cx-actions">
            <Button onClick={remove} disabled={busy}>
              {m.deleteYes}
            </Button>
            <Button variant="secondary" onClick={() => setAsking(false)}>
              {m.deleteNo}
            </Button>
          </div>
        </div>
      ) : null}
    </div>
  );
}
