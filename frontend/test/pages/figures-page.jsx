// The test page of live figures: every figure the page carries, drawn by
// the same component a book's reader embeds, in the page's own colours.
import "../../src/base.css";
import "../../src/corrector/corrector.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { useAppearanceApplier } from "../../src/corrector/common/appearance.js";
import { Figure } from "../../src/corrector/figures/Figure.jsx";
import { FIGURES } from "../../src/corrector/figures/samples.js";
import { words } from "../../src/corrector/strings.js";

function FiguresPage() {
  useAppearanceApplier();
  const w = words.figureWords;
  return (
    <main className="cx-screen" style={{ maxWidth: 900, margin: "0 auto", padding: 16 }}>
      <h2>{w.page}</h2>
      <p className="cx-quiet">{w.pageNote}</p>
      {Object.entries(FIGURES).map(([name, figura]) => (
        <Figure key={name} figura={figura} texto="" />
      ))}
    </main>
  );
}

createRoot(document.getElementById("root")).render(
  <StrictMode>
    <FiguresPage />
  </StrictMode>,
);
