// The entry dock: an encyclopaedia entry, or an idea ("ideia:<id>"), opened
// beside whatever screen is shown; at the side on a wide landscape window,
// as a bottom sheet otherwise. Entries opened from inside it keep a back
// list; Escape, the back button on the first entry or a click outside closes it.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { readKey, writeKey } from "../shell/storage.js";
import { words } from "../strings.js";
import { CONTENT, contentLanguage, entryOf, isIdeaEntry, loadIdea } from "./content.js";
import { backEntry, clampWidth, closeEntry, draggedWidth, openEntry, sheetHeight, sheetRest, useDock } from "./dock.js";
import { Runs } from "./Pieces.jsx";

export const WIDTH_KEY = "lumaro-verbete-largura";

function useIdea(lang, id) {
  const [idea, setIdea] = useState(undefined);
  useEffect(() => {
    let live = true;
    setIdea(undefined);
    if (id) loadIdea(lang, id).then((loaded) => live && setIdea(loaded));
    return () => {
      live = false;
    };
  }, [lang, id]);
  return idea;
}

function titleOf(lang, id, idea) {
  if (isIdeaEntry(id)) return idea?.nome ?? "";
  return entryOf(CONTENT[lang], id)?.titulo ?? "";
}

function Connection({ link }) {
  const [open, setOpen] = useState(false);
  const w = words.entryWords;
  return (
    <li>
      <span className="cx-quiet">{words.ideaWords.kinds[link.tipo] ?? link.tipo}</span>{" "}
      <button type="button" className="cx-entry-link" onClick={() => openEntry(`ideia:${link.outra.id}`, { inside: true })}>
        {link.outra.nome}
      </button>
      <p>{link.frase}</p>
      {link.porque ? (
        <Button variant="ghost" onClick={() => setOpen(!open)} aria-expanded={open}>
          {open ? w.closeWhy : w.why}
        </Button>
      ) : null}
      {open ? <p className="cx-quiet">{link.porque}</p> : null}
    </li>
  );
}

function EntryBody({ lang, id, idea }) {
  const w = words.entryWords;
  if (isIdeaEntry(id)) {
    if (!idea) return null;
    return (
      <>
        <p className="cx-eyebrow">{w.kinds.ideia}</p>
        <h2>{idea.nome}</h2>
        <p>{idea.texto}</p>
        {idea.figura ? (
          <p className="cx-entry-figure">
            <MathText latex={idea.figura.de} /> → <MathText latex={idea.figura.para} />
          </p>
        ) : null}
        <ul className="cx-entry-links">
          {(idea.ligacoes ?? []).map((link) => (
            <Connection key={link.outra.id} link={link} />
          ))}
        </ul>
      </>
    );
  }
  const entry = entryOf(CONTENT[lang], id);
  if (!entry) return null;
  const [first, ...more] = entry.imagens ?? [];
  const picture = (image, at) =>
    image.svg ? (
      <figure key={at} className="cx-entry-image">
        <span dangerouslySetInnerHTML={{ __html: image.svg }} />
        <figcaption>
          <Runs runs={image.legenda} inDock />
        </figcaption>
      </figure>
    ) : null;
  const sentences = (list) =>
    list.map((sentence, at) => (
      <span key={at} data-sentence={sentence.n ?? undefined}>
        <Runs runs={sentence.partes} inDock />{" "}
      </span>
    ));
  return (
    <>
      {first ? picture(first, "first") : null}
      <p className="cx-eyebrow">{[w.kinds[entry.tipo] ?? entry.tipo, entry.datas].filter(Boolean).join(" · ")}</p>
      <h2>{entry.titulo}</h2>
      <p>{sentences(entry.resumo ?? [])}</p>
      {(entry.onde ?? []).length > 0 ? (
        <section>
          <h3>{w.foundIn}</h3>
          <ul>
            {entry.onde.map((place, at) => (
              <li key={at}>{place.titulo}</li>
            ))}
          </ul>
        </section>
      ) : null}
      {(entry.corpo ?? []).map((paragraph, at) => (
        <p key={at}>{sentences(paragraph)}</p>
      ))}
      {more.map(picture)}
      {(entry.ver_tambem ?? []).length > 0 ? (
        <section>
          <h3>{w.seeAlso}</h3>
          <ul className="cx-entry-links">
            {entry.ver_tambem.map((other) => (
              <SeeAlso key={other} lang={lang} id={other} />
            ))}
          </ul>
        </section>
      ) : null}
    </>
  );
}

function SeeAlso({ lang, id }) {
  const idea = useIdea(lang, isIdeaEntry(id) ? id.slice(6) : null);
  const title = titleOf(lang, id, idea);
  if (!title) return null;
  return (
    <li>
      <button type="button" className="cx-entry-link" onClick={() => openEntry(id, { inside: true })}>
        {title}
      </button>
    </li>
  );
}

export function EntryDock({ wide }) {
  const w = words.entryWords;
  const lang = contentLanguage();
  const dock = useDock();
  const id = dock.stack[dock.stack.length - 1] ?? null;
  const previous = dock.stack[dock.stack.length - 2] ?? null;
  const idea = useIdea(lang, id && isIdeaEntry(id) ? id.slice(6) : null);
  const previousIdea = useIdea(lang, previous && isIdeaEntry(previous) ? previous.slice(6) : null);
  const [width, setWidth] = useState(() => clampWidth(readKey(WIDTH_KEY)));
  const [folded, setFolded] = useState(false);
  // The sheet's height while dragged or after it was let go; null is its
  // opening height.
  const [height, setHeight] = useState(null);
  const panel = useRef(null);
  const drag = useRef(null);
  useEffect(() => setHeight(null), [dock.open]);

  // The side dock's border and the sheet's bar follow the pointer.
  const startDrag = (event) => {
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { x: event.clientX, width };
  };
  const moveDrag = (event) => {
    if (!drag.current) return;
    if (wide) setWidth(draggedWidth(drag.current.width, drag.current.x, event.clientX));
    else setHeight(sheetHeight(event.clientY, window.innerHeight));
  };
  const endDrag = (event) => {
    if (!drag.current) return;
    const started = drag.current;
    drag.current = null;
    if (wide) {
      const final = draggedWidth(started.width, started.x, event.clientX);
      setWidth(final);
      writeKey(WIDTH_KEY, String(final));
      return;
    }
    const rest = sheetRest(sheetHeight(event.clientY, window.innerHeight), window.innerHeight);
    if (rest === "closed") closeEntry();
    else setHeight(rest === "full" ? window.innerHeight : rest);
  };
  const dragProps = { onPointerDown: startDrag, onPointerMove: moveDrag, onPointerUp: endDrag, onPointerCancel: endDrag };

  useEffect(() => {
    if (!dock.open) return undefined;
    const onKey = (event) => event.key === "Escape" && closeEntry();
    const onDown = (event) => {
      if (panel.current?.contains(event.target)) return;
      if (event.target.closest?.("button, a, input, textarea, select, [role='button']")) return;
      closeEntry();
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onDown);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onDown);
    };
  }, [dock.open]);

  // Beside a wide screen the dock takes its width from the stage.
  const beside = dock.open && wide && !folded;
  useEffect(() => {
    const shell = document.querySelector(".corrector");
    if (!shell || !beside) return undefined;
    shell.classList.add("cx-with-dock");
    shell.style.setProperty("--cx-dock-width", `${width}px`);
    return () => {
      shell.classList.remove("cx-with-dock");
      shell.style.removeProperty("--cx-dock-width");
    };
  }, [beside, width]);

  if (!dock.open || !id) return null;
  const known = isIdeaEntry(id) ? idea !== null : entryOf(CONTENT[lang], id) !== null;
  if (!known) return null;
  const title = titleOf(lang, id, idea);
  if (wide && folded) {
    return (
      <button type="button" className="cx-entry-tab" onClick={() => setFolded(false)}>
        {w.unfold(title)}
      </button>
    );
  }
  return (
    <aside
      ref={panel}
      className={wide ? "cx-entry-dock cx-entry-side" : "cx-entry-dock cx-entry-sheet"}
      style={wide ? { width } : height !== null ? { height, maxHeight: "none" } : undefined}
      role="dialog"
      aria-modal={wide ? undefined : "true"}
      aria-label={title || w.dock}
    >
      <div
        className={wide ? "cx-entry-border" : "cx-entry-bar"}
        role="separator"
        aria-orientation={wide ? "vertical" : "horizontal"}
        aria-label={wide ? w.dragWidth : w.dragHeight}
        {...dragProps}
      />
      <div className="cx-entry-scroll">
        <div className="cx-entry-top">
          <Button variant="ghost" onClick={backEntry}>
            {previous ? w.backTo(titleOf(lang, previous, previousIdea)) : w.backToPage}
          </Button>
          {wide ? (
            <Button
              variant="ghost"
              onClick={() => {
                writeKey(WIDTH_KEY, String(width));
                setFolded(true);
              }}
            >
              {w.fold}
            </Button>
          ) : null}
        </div>
        <EntryBody lang={lang} id={id} idea={idea} />
      </div>
    </aside>
  );
}
