// Typesets one LaTeX text with KaTeX.
import katex from "katex";
import "katex/dist/katex.min.css";

export function MathText({ latex, display = false, className }) {
  const html = katex.renderToString(String(latex ?? ""), { displayMode: display, throwOnError: false, output: "htmlAndMathml" });
  return <span className={className} dangerouslySetInnerHTML={{ __html: html }} />;
}
