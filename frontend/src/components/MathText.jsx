// The mathematics display: every formula the page shows is typeset here by
// KaTeX. No text brings macros of its own and no command is trusted.
import katex from "katex";
import "katex/dist/katex.min.css";
import { memo, useLayoutEffect, useMemo, useRef, useState } from "react";

// The formulas typeset last, by their LaTeX and mode: a formula shown again
// (the reviewed line, once accepted, in the history; a formula drawn again
// after its component was replaced) is not typeset twice.
const TYPESET_KEPT = 256;
const typesetKept = new Map();

// Typesets LaTeX; with `raise` a LaTeX error throws, otherwise it is drawn in
// place (the source in the error colour, the message as its tooltip).
export function typeset(latex, { display = false, raise = false } = {}) {
  const source = String(latex ?? "");
  const key = `${display ? "d" : "i"}${raise ? "r" : "k"}${source}`;
  const kept = typesetKept.get(key);
  if (kept !== undefined) {
    typesetKept.delete(key);
    typesetKept.set(key, kept);
    return kept;
  }
  const html = katex.renderToString(source, {
    displayMode: display,
    throwOnError: raise,
    strict: "ignore",
    trust: false,
    output: "htmlAndMathml",
  });
  typesetKept.set(key, html);
  if (typesetKept.size > TYPESET_KEPT) typesetKept.delete(typesetKept.keys().next().value);
  return html;
}

// The draft's LaTeX: a text beginning with "\begin" unchanged, otherwise its
// lines joined inside one aligned block.
export function draftLatex(text) {
  const draft = String(text ?? "");
  if (/^\s*\\begin/.test(draft)) return draft;
  const lines = draft.split(/\r?\n/);
  return `\\begin{aligned}${lines.join("\\\\")}\\end{aligned}`;
}

// A displayed formula wider than the room it has is set inline instead,
// where it wraps at its operators: a formula never scrolls on its own. The
// widths are read when the browser reports a change of size (after its own
// layout), never in the middle of a render, which would force a layout of
// the whole page for each formula. A formula whose text is unchanged is not
// drawn again when the screen around it is.
export const MathText = memo(function MathText({ text, latex, display = false, className }) {
  const source = text ?? latex ?? "";
  const holder = useRef(null);
  const [narrow, setNarrow] = useState(false);
  const shownDisplay = display && !narrow;
  const html = useMemo(() => typeset(source, { display: shownDisplay }), [source, shownDisplay]);
  useLayoutEffect(() => {
    setNarrow(false);
  }, [source]);
  useLayoutEffect(() => {
    if (!display) return undefined;
    const node = holder.current;
    const room = node?.parentElement;
    if (!node || !room || typeof ResizeObserver === "undefined") return undefined;
    const watch = new ResizeObserver(() => {
      const formula = node.querySelector(".katex");
      if (!formula) return;
      // The width the formula needs displayed: measured while displayed,
      // and kept while it is set inline.
      if (!node.classList.contains("notebook-math-wrapped")) {
        const needs = String(formula.scrollWidth);
        if (node.dataset.needs !== needs) node.dataset.needs = needs;
      }
      setNarrow(Number(node.dataset.needs || 0) > room.clientWidth + 1);
    });
    watch.observe(room);
    watch.observe(node);
    return () => watch.disconnect();
  }, [display]);
  const classes = ["notebook-math", narrow ? "notebook-math-wrapped" : null, className].filter(Boolean).join(" ");
  return <span ref={holder} className={classes} dangerouslySetInnerHTML={{ __html: html }} />;
});

// A draft of one or more lines, typeset strictly: on any error the draft is
// shown as preformatted text instead.
export const DraftMath = memo(function DraftMath({ text, className }) {
  const html = useMemo(() => {
    try {
      return typeset(draftLatex(text), { raise: true });
    } catch {
      return null;
    }
  }, [text]);
  if (html === null) return <pre className="nb-draft-fallback">{String(text ?? "")}</pre>;
  return (
    <FitWidth>
      <span
        className={className ? `notebook-math ${className}` : "notebook-math"}
        dangerouslySetInnerHTML={{ __html: html }}
      />
    </FitWidth>
  );
});

// Sets what it holds at a smaller size when it is wider than the room its
// container gives it (never larger than it is): a formula that cannot wrap,
// such as a block of aligned lines, then shows whole instead of scrolling or
// being cut. The sizes are read when the browser reports a change of size,
// after its own layout.
//
// A typeset formula's width does not shrink in proportion to its size
// (glyphs are placed on whole pixels, some spaces are fixed), so a size
// worked out from the width at the size it is drawn at can differ from the
// last one, which changes the width again: such a size went round a cycle
// of seven for ever, the formula overflowing at some of them. The width is
// therefore measured at the full size, and the size chosen is then made
// smaller until the formula fits; the same room and content always give the
// same size, so a size it sets reports no further change.
export function fittedScale(widthAt, room) {
  const natural = widthAt(1);
  if (!(room > 0) || natural <= room + 1) return 1;
  let scale = Math.floor((room / natural) * 1000) / 1000;
  for (let tries = 0; tries < 20 && scale > 0.05 && widthAt(scale) > room + 1; tries += 1) {
    scale = Math.floor(scale * 0.97 * 1000) / 1000;
  }
  return scale;
}

export function FitWidth({ children }) {
  const box = useRef(null);
  useLayoutEffect(() => {
    const node = box.current;
    const room = node?.parentElement;
    const content = node?.firstElementChild;
    if (!node || !room || !content || typeof ResizeObserver === "undefined") return undefined;
    const sizeOf = (scale) => (scale === 1 ? "" : `${scale}em`);
    const watch = new ResizeObserver(() => {
      const widthAt = (scale) => {
        node.style.fontSize = sizeOf(scale);
        return content.scrollWidth;
      };
      const scale = fittedScale(widthAt, room.clientWidth);
      node.style.fontSize = sizeOf(scale);
      node.dataset.scale = String(scale);
    });
    watch.observe(room);
    watch.observe(content);
    return () => watch.disconnect();
  }, []);
  return (
    <span ref={box} className="notebook-fit">
      {children}
    </span>
  );
}
