// The mathematics display: every formula the page shows is typeset here by
// KaTeX. No text brings macros of its own and no command is trusted.
import katex from "katex";
import "katex/dist/katex.min.css";
import { useLayoutEffect, useMemo, useRef, useState } from "react";

// Typesets LaTeX; with `raise` a LaTeX error throws, otherwise it is drawn in
// place (the source in the error colour, the message as its tooltip).
export function typeset(latex, { display = false, raise = false } = {}) {
  return katex.renderToString(String(latex ?? ""), {
    displayMode: display,
    throwOnError: raise,
    strict: "ignore",
    trust: false,
    output: "htmlAndMathml",
  });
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
// where it wraps at its operators: a formula never scrolls on its own.
export function MathText({ text, latex, display = false, className }) {
  const source = text ?? latex ?? "";
  const holder = useRef(null);
  const [narrow, setNarrow] = useState(false);
  const shownDisplay = display && !narrow;
  const html = useMemo(() => typeset(source, { display: shownDisplay }), [source, shownDisplay]);
  useLayoutEffect(() => {
    if (!display) return undefined;
    const node = holder.current;
    const room = node?.parentElement;
    if (!node || !room || typeof ResizeObserver === "undefined") return undefined;
    const measure = () => {
      const formula = node.querySelector(".katex-display > .katex, .katex");
      if (!formula) return;
      // The width the formula needs when displayed: its own when displayed,
      // else the width it had (kept from the last display).
      if (shownDisplay) node.dataset.needs = String(formula.scrollWidth);
      const needs = Number(node.dataset.needs || 0);
      setNarrow(needs > room.clientWidth + 1);
    };
    measure();
    const watch = new ResizeObserver(measure);
    watch.observe(room);
    return () => watch.disconnect();
  }, [display, shownDisplay, html]);
  return (
    <span
      ref={holder}
      className={className ? `notebook-math ${className}` : "notebook-math"}
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );
}

// A draft of one or more lines, typeset strictly: on any error the draft is
// shown as preformatted text instead.
export function DraftMath({ text, className }) {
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
}

// Sets what it holds at a smaller size when it is wider than the room its
// container gives it (never larger than it is): a formula that cannot wrap,
// such as a block of aligned lines, then shows whole instead of scrolling or
// being cut. At most down to `least` of its size; past that it wraps where it
// can.
export function FitWidth({ children, least = 0 }) {
  const box = useRef(null);
  useLayoutEffect(() => {
    const node = box.current;
    const room = node?.parentElement;
    if (!node || !room) return undefined;
    const fit = () => {
      node.style.fontSize = "";
      const natural = node.scrollWidth;
      const width = room.clientWidth;
      if (natural > width + 1 && width > 0) node.style.fontSize = `${Math.max(least, Math.floor((width / natural) * 1000) / 1000)}em`;
    };
    fit();
    if (typeof ResizeObserver === "undefined") return undefined;
    const watch = new ResizeObserver(fit);
    watch.observe(room);
    return () => watch.disconnect();
  });
  return (
    <span ref={box} className="notebook-fit">
      {children}
    </span>
  );
}
