// The pieces of a help article as the help screen and the screen help draw
// them: inline text, steps with their pictures, and the boxes.
import { useSyncExternalStore } from "react";

import { pictureFor } from "../../frame/pictures.js";
import { words } from "../strings.js";
import { inlineOf } from "./articles.js";
import { drawingOf } from "./content.js";

export function Inline({ text }) {
  return inlineOf(text).map((part, at) =>
    part.bold !== undefined ? (
      <strong key={at}>{part.bold}</strong>
    ) : part.button !== undefined ? (
      <span key={at} className="cx-help-button-name">
        {words.helpWords.quoted(part.button)}
      </span>
    ) : (
      <span key={at}>{part.text}</span>
    ),
  );
}

// The document's colour mode as the appearance applier last set it.
const documentMode = () => (globalThis.document?.documentElement?.getAttribute("data-color-mode") === "dark" ? "dark" : "light");
function watchMode(changed) {
  const root = globalThis.document?.documentElement;
  if (!root || typeof MutationObserver !== "function") return () => {};
  const observer = new MutationObserver(changed);
  observer.observe(root, { attributes: true, attributeFilter: ["data-color-mode"] });
  return () => observer.disconnect();
}
export const useDocumentMode = () => useSyncExternalStore(watchMode, documentMode, () => "light");

// A step's picture: the screenshot of the page's colour mode (the dark twin
// in dark mode when the picture has one), with its caption.
function StepPicture({ picture }) {
  const mode = useDocumentMode();
  const files = { [`${picture.id}.webp`]: picture.light, [`${picture.id}-dark.webp`]: picture.dark };
  const chosen = pictureFor(`${picture.id}.webp`, mode, (name) => Boolean(files[name]));
  return (
    <figure className="cx-help-picture" data-picture={picture.id} data-file={chosen}>
      <img src={files[chosen]} alt={picture.caption} />
      <figcaption className="cx-quiet">{picture.caption}</figcaption>
    </figure>
  );
}

export function Steps({ steps, pictures = true }) {
  return (
    <ol className="cx-help-steps">
      {steps.map((step) => (
        <li key={step.n} value={step.n}>
          <Inline text={step.text} />
          {pictures && step.picture ? <StepPicture picture={step.picture} /> : null}
        </li>
      ))}
    </ol>
  );
}

function Drawing({ id, label }) {
  const svg = drawingOf(id);
  if (!svg) return null;
  return (
    <figure className="cx-help-drawing">
      <span dangerouslySetInnerHTML={{ __html: svg }} />
      <figcaption>{label}</figcaption>
    </figure>
  );
}

function Box({ box }) {
  const w = words.helpWords;
  const title = box.title ?? (box.box === "exemplo" ? w.example : "");
  return (
    <aside className={`cx-help-box cx-help-${box.box}`}>
      {title ? <h3>{title}</h3> : null}
      {box.box === "par" ? (
        <div className="cx-help-pair">
          <Drawing id={box.assim} label={w.assim} />
          <Drawing id={box.assimNao} label={w.assimNao} />
        </div>
      ) : null}
      {box.rows.map((row, at) =>
        row.row === "barra" ? (
          <div key={at} className="cx-help-bar">
            <span>{row.label}</span>
            <span className="cx-help-bar-track" aria-hidden="true">
              <span style={{ width: `${row.percent}%` }} />
            </span>
            <span className="cx-quiet">
              {row.percent}% · {row.under}
            </span>
          </div>
        ) : row.row === "conta" ? (
          <p key={at}>
            <span>{row.label}</span>: <strong>{row.value}</strong>
          </p>
        ) : (
          <p key={at} className="cx-help-chips">
            {row.chips.map((chip, k) => (
              <span key={k} className="cx-help-chip">
                <strong>{chip.value}</strong> {chip.label}
              </span>
            ))}
          </p>
        ),
      )}
      {box.paragraphs.map((paragraph, at) => (
        <p key={`p${at}`}>
          <Inline text={paragraph} />
        </p>
      ))}
    </aside>
  );
}

export function ArticleBody({ article }) {
  return article.blocks.map((block, at) =>
    block.kind === "p" ? (
      <p key={at}>
        <Inline text={block.text} />
      </p>
    ) : block.kind === "steps" ? (
      <Steps key={at} steps={block.steps} />
    ) : (
      <Box key={at} box={block} />
    ),
  );
}
