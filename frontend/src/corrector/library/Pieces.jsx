// Small pieces the library's screens share: a book's text with its markup,
// its note markers and entry links; a book's cover; and a dialog frame.
import { Fragment, useEffect, useRef, useState } from "react";

import { useDialogFrame } from "../../components/dialogFrame.js";
import { useInertOutside } from "../../components/inertOutside.js";
import { MathText } from "../../components/MathText.jsx";
import { words } from "../strings.js";
import { presentation } from "./shelf.js";
import { markupPieces } from "./text.js";

const lw = () => words.libraryWords;

// Splits a text piece at the first occurrence of each marked phrase.
function marks(text, phrases) {
  const found = [];
  for (const phrase of phrases) {
    const at = text.indexOf(phrase.words);
    if (at >= 0 && !found.some((other) => at < other.at + other.words.length && other.at < at + phrase.words.length)) found.push({ ...phrase, at });
  }
  found.sort((a, b) => a.at - b.at);
  const out = [];
  let from = 0;
  for (const mark of found) {
    if (mark.at > from) out.push({ text: text.slice(from, mark.at) });
    out.push({ text: mark.words, mark });
    from = mark.at + mark.words.length;
  }
  if (from < text.length) out.push({ text: text.slice(from) });
  return out;
}

// `tail`: the punctuation that follows the noted words, kept with them: the
// note opens under the marker as a block of its own, and a full stop after
// it would stand alone on its line.
function NoteMarker({ note, tail = "", children }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <span className="lv-noted">{children}</span>
      {tail}
      <button type="button" className="lv-note-marker" aria-expanded={open} aria-label={lw().noteOn(note.palavras)} onClick={(event) => { event.stopPropagation(); setOpen(!open); }}>
        ✎
      </button>
      {open ? (
        <span className="lv-note" role="note">
          <strong>{lw().noteOn(note.palavras)}</strong> <Marked text={note.texto} />
        </span>
      ) : null}
    </>
  );
}

// A text of the book: italic, bold and inline mathematics; with `notes`
// (margin notes) and `entries` (encyclopaedia words) marked inline.
// A short inline formula stays whole on its line ("3x + 4 =" at the end of
// one line and "19" at the start of the next reads as two things); a long one
// may still break at its operators.
export const WHOLE_INLINE_MATH = 24;

export function Marked({ text, notes = [], entries = [], onEntry }) {
  const phrases = [...notes.map((note) => ({ words: note.palavras, note })), ...entries.map((entry) => ({ words: entry.palavras, entry }))];
  return (
    <>
      {markupPieces(text).map((piece, at) => {
        if (piece.math) return <MathText key={at} text={piece.text} className={piece.text.length <= WHOLE_INLINE_MATH ? "lv-math-whole" : undefined} />;
        const parts = phrases.length > 0 ? marks(piece.text, phrases) : [{ text: piece.text }];
        for (let i = 0; i + 1 < parts.length; i += 1) {
          const tail = parts[i].mark?.note ? /^[.,;:!?…»)”’]+/u.exec(parts[i + 1].text)?.[0] : undefined;
          if (!tail) continue;
          parts[i] = { ...parts[i], tail };
          parts[i + 1] = { ...parts[i + 1], text: parts[i + 1].text.slice(tail.length) };
        }
        let body = parts.map((part, i) => {
          if (part.mark?.note)
            return (
              <NoteMarker key={i} note={part.mark.note} tail={part.tail}>
                {part.text}
              </NoteMarker>
            );
          if (part.mark?.entry && onEntry)
            return (
              <button key={i} type="button" className="lv-entry-link" onClick={(event) => { event.stopPropagation(); onEntry(part.mark.entry.id); }}>
                {part.text}
              </button>
            );
          return <Fragment key={i}>{part.text}</Fragment>;
        });
        if (piece.em) body = <em>{body}</em>;
        if (piece.strong) body = <strong>{body}</strong>;
        return <Fragment key={at}>{body}</Fragment>;
      })}
    </>
  );
}

export function Cover({ id, book, english, small = false }) {
  const row = presentation(id, english);
  if (!row) return null;
  return (
    <div className={small ? "lv-cover lv-cover-small" : "lv-cover"} style={{ background: row.background, color: row.ink }} aria-hidden="true">
      <span className="lv-cover-title">{row.short}</span>
      <svg className="lv-emblem" viewBox={`0 0 ${row.emblem.w} ${row.emblem.h}`} width={row.emblem.w * 1.4} height={row.emblem.h * 1.4} dangerouslySetInnerHTML={{ __html: row.emblem.svg }} />
      <span className="lv-cover-signature">{row.signature ?? book?.autores?.join(" · ")}</span>
    </div>
  );
}

// A dialog above the reader; Escape and the close button close it, and so
// does a press beside it while it holds nothing typed.
export function Sheet({ title, onClose, children, className = "" }) {
  const box = useRef(null);
  const { holdsTyping, keepTyping } = useDialogFrame(box);
  // Tab stays in the dialog: the reader beneath is inert while it is open.
  const veil = useRef(null);
  useInertOutside(veil);
  // Once, as it opens: the focus stays in the field the learner types in
  // while the reader draws again around it.
  useEffect(() => box.current?.focus(), []);
  useEffect(() => {
    const onKey = (event) => event.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div
      ref={veil}
      className="lv-veil"
      // A press beside a dialog that holds typing leaves the keys for its field.
      onMouseDown={(event) => event.target === event.currentTarget && holdsTyping() && keepTyping(event)}
      onClick={() => holdsTyping() || onClose()}
    >
      <section role="dialog" aria-modal="true" aria-label={title} className={`lv-dialog ${className}`} tabIndex={-1} ref={box} onClick={(event) => event.stopPropagation()}>
        <header className="lv-dialog-head">
          <h2>{title}</h2>
          <button type="button" className="cx-chip" onClick={onClose}>
            {lw().close}
          </button>
        </header>
        {children}
      </section>
    </div>
  );
}

// The busy page while the catalogue or a chapter loads, or what failed.
export function Opening({ failed = false, chapter = false, onRetry }) {
  if (failed) {
    return (
      <main className="cx-screen cx-center">
        <p role="alert">{chapter ? lw().chapterNotOpened : lw().notOpened}</p>
        <button type="button" className="cx-chip" onClick={onRetry}>
          {lw().tryAgain}
        </button>
      </main>
    );
  }
  return (
    <main className="cx-screen cx-center" aria-busy="true">
      <p className="cx-quiet">{lw().opening}</p>
    </main>
  );
}

// A book that is there with a chapter that is not: the way into the book
// from its first chapter, and the way back to the book unless the Back above
// the screen (the phone's top bar) already leads there.
export function NoChapter({ nav, book, backAbove = false }) {
  const first = book.capitulos[0];
  return (
    <main className="cx-screen cx-center">
      <p>{lw().noChapter(book.titulo)}</p>
      {first ? (
        <button type="button" className="cx-chip" onClick={() => nav.go({ screen: "leitor", livro: book.id, capitulo: first.ficheiro })}>
          {lw().firstChapter(first.titulo)}
        </button>
      ) : null}
      {backAbove ? null : (
        <button type="button" className="cx-chip" onClick={() => nav.go({ screen: "livro", livro: book.id })}>
          {lw().toBook}
        </button>
      )}
    </main>
  );
}

export function NoBook({ nav }) {
  return (
    <main className="cx-screen cx-center">
      <p>{lw().noBook}</p>
      <button type="button" className="cx-chip" onClick={() => nav.go({ screen: "biblioteca" })}>
        {lw().toLibrary}
      </button>
    </main>
  );
}
