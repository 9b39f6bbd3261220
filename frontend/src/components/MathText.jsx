// The mathematics display: every formula the page shows is typeset here by
// KaTeX. No text brings macros of its own and no command is trusted.
import katex from "katex";
import "katex/dist/katex.min.css";
import { useMemo } from "react";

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

export function MathText({ text, latex, display = false, className }) {
  const source = text ?? latex ?? "";
  const html = useMemo(() => typeset(source, { display }), [source, display]);
  return (
    <span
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
    <span
      className={className ? `notebook-math ${className}` : "notebook-math"}
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );
}
