// The "?" of a screen that has a help article: an overlay with the article's
// title, its answer and only the steps that concern this screen, "See all
// the steps" when it has others, and the way to the whole help. On a narrow
// window the overlay is a bottom sheet.
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";

import { Button } from "../../components/Button.jsx";
import { useInertOutside } from "../../components/inertOutside.js";
import { words } from "../strings.js";
import { screenSteps } from "./articles.js";
import { currentHelp } from "./content.js";
import { countHelp } from "./HelpScreen.jsx";
import { Inline, Steps } from "./Pieces.jsx";

import "./help.css";

export function ScreenHelp({ screen, nav }) {
  const w = words.helpWords;
  const [open, setOpen] = useState(false);
  const [all, setAll] = useState(false);
  // Tab stays in the overlay: the screen beneath is inert while it is open.
  const backdrop = useRef(null);
  useInertOutside(backdrop, open);
  const { help } = currentHelp();
  const article = help ? help.byId.get(help.screens[screen]) : null;
  useEffect(() => {
    if (!open) return undefined;
    countHelp({ event: "help", article: article?.id, door: "pergunta" });
    const onKey = (event) => event.key === "Escape" && setOpen(false);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, article?.id]);
  if (!article) return null;
  const steps = screenSteps(article, screen);
  const everyStep = article.blocks.filter((block) => block.kind === "steps").flatMap((block) => block.steps);
  const wide = (globalThis.innerWidth ?? 0) >= 900;
  return (
    <>
      <Button variant="ghost" size="icon" className="cx-screen-help" aria-label={w.screenHelp} title={w.screenHelp} onClick={() => setOpen(true)}>
        ?
      </Button>
      {open
        ? createPortal(
            <div ref={backdrop} className="cx-help-backdrop" onPointerDown={(event) => event.target === event.currentTarget && setOpen(false)}>
              <div className={wide ? "cx-help-overlay" : "cx-help-overlay cx-help-sheet"} role="dialog" aria-modal="true" aria-label={w.overlayHead}>
                <p className="cx-eyebrow">{w.overlayHead}</p>
                <h2>{article.title}</h2>
                <p>
                  <Inline text={article.answer} />
                </p>
                <Steps steps={all ? everyStep : steps} pictures={false} />
                <div className="cx-help-overlay-actions">
                  {!all && everyStep.length > steps.length ? (
                    <Button variant="ghost" onClick={() => setAll(true)}>
                      {w.allSteps}
                    </Button>
                  ) : null}
                  <Button
                    variant="secondary"
                    onClick={() => {
                      setOpen(false);
                      nav.go({ screen: "help", article: article.id });
                    }}
                  >
                    {w.openAll}
                  </Button>
                  <Button variant="ghost" onClick={() => setOpen(false)}>
                    {w.close}
                  </Button>
                </div>
              </div>
            </div>,
            document.querySelector(".corrector") ?? document.body,
          )
        : null}
    </>
  );
}
