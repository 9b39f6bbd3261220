// The entry dock: an encyclopaedia entry, or an idea ("ideia:<id>"), opened
// beside whatever screen is shown; at the side on a wide landscape window,
// as a bottom sheet otherwise. Entries opened from inside it keep a back
// list; Escape, the back button on the first entry or a click outside closes it.
// An entry with clips is read aloud from the dock ("Ouvir"), the sentence
// being read lit and scrolled into view; with the dock closed, the listening
// bar carries the reading.
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { useCatalogue } from "../library/catalogue.js";
import { invoke } from "../common/shared.js";
import { readKey, writeKey } from "../common/storage.js";
import { words } from "../strings.js";
import { CONTENT, bookPlaceRoute, contentLanguage, entryOf, findLesson, isIdeaEntry, loadIdea, runsText } from "./content.js";
import { backEntry, clampWidth, closeEntry, draggedWidth, openEntry, sheetHeight, sheetRest, useDock } from "../common/dock.js";
import { entryClips, pauseEntryReading, resumeEntryReading, startEntryReading, stopEntryReading, useEntryReading } from "./entryVoice.js";
import { Passages } from "./IdeaScreen.jsx";
import { Runs } from "./Pieces.jsx";
import { isOutsidePicture, pictureUrl } from "./pictures.js";

export const WIDTH_KEY = "lumaro-verbete-largura";

// The sentence being read stands this far below the top of the dock.
const READ_MARGIN = 48;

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
      {open ? (
        <>
          <p className="cx-quiet">{link.porque}</p>
          <Passages content={CONTENT[contentLanguage()]} mostra={link.mostra} />
        </>
      ) : null}
    </li>
  );
}

function Listen({ entry }) {
  const w = words.entryWords;
  const reading = useEntryReading();
  if (entryClips(entry, "eve").length === 0) return null;
  const mine = reading.playing && reading.id === entry.id;
  return (
    <div className="cx-entry-listen">
      {mine ? (
        <Button variant="ghost" onClick={stopEntryReading}>
          {w.stop}
        </Button>
      ) : (
        <Button variant="secondary" onClick={() => startEntryReading(entry)}>
          {w.listen}
        </Button>
      )}
      {reading.failed && !reading.playing ? <p role="alert">{w.voiceFailed}</p> : null}
    </div>
  );
}

function EntryBody({ lang, id, idea, nav }) {
  const w = words.entryWords;
  const reading = useEntryReading();
  const catalogue = useCatalogue();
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
  const lit = reading.playing && reading.id === entry.id ? reading.sentence : null;
  const [first, ...more] = entry.imagens ?? [];
  const picture = (image, at) => <EntryPicture key={at} image={image} />;
  const sentences = (list) =>
    list.map((sentence, at) => (
      <span key={at} data-sentence={sentence.n ?? undefined} className={lit !== null && sentence.n === lit ? "cx-entry-lit" : undefined}>
        <Runs runs={sentence.partes} inDock />{" "}
      </span>
    ));
  return (
    <>
      {first ? picture(first, "first") : null}
      <p className="cx-eyebrow">{[w.kinds[entry.tipo] ?? entry.tipo, entry.datas].filter(Boolean).join(" · ")}</p>
      <h2>{entry.titulo}</h2>
      <Listen entry={entry} />
      <p>{sentences(entry.resumo ?? [])}</p>
      {(entry.onde ?? []).length > 0 ? (
        <section>
          <h3>{w.foundIn}</h3>
          <ul>
            {entry.onde.map((place, at) => (
              <Place key={at} lang={lang} place={place} nav={nav} livros={catalogue?.livros} />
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

// A picture of the entry: drawn inline, or a file carried with the page; a
// picture from outside Lumaro carries its credit line, its source a link that
// opens in the browser.
export function EntryPicture({ image }) {
  const w = words.entryWords;
  const url = image.svg ? null : pictureUrl(image.url);
  if (!image.svg && !url) return null;
  const outside = isOutsidePicture(image);
  return (
    <figure className="cx-entry-image" data-natureza={image.natureza}>
      {image.svg ? <span dangerouslySetInnerHTML={{ __html: image.svg }} /> : <img src={url} alt={runsText(image.legenda)} />}
      <figcaption>
        <Runs runs={image.legenda} inDock />
        {outside ? (
          <span className="cx-entry-credit">
            {w.credit(image.autor, image.licenca)}{" "}
            <a
              className="cx-entry-link"
              href={image.fonte}
              onClick={(event) => {
                event.preventDefault();
                invoke("open_external_link", { url: image.fonte }).catch(() => {});
              }}
            >
              {image.fonteNome}
            </a>
          </span>
        ) : null}
      </figcaption>
    </figure>
  );
}

// A place where the entry is found: a lesson opens the lesson, a book place
// opens the reader at that block; the dock stays beside either.
function Place({ lang, place, nav, livros }) {
  const key = place.licao ? `${place.curso}/${place.caminho}/${place.licao}` : null;
  const route = key ? (findLesson(CONTENT[lang], key) ? { screen: "licao", licao: key } : null) : bookPlaceRoute(livros, place);
  return (
    <li>
      {route && nav ? (
        <button type="button" className="cx-entry-link" onClick={() => nav.go(route)}>
          {place.titulo}
        </button>
      ) : (
        place.titulo
      )}
    </li>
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

export function EntryDock({ wide, nav = null }) {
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
  const scroller = useRef(null);
  const drag = useRef(null);
  const reading = useEntryReading();
  useEffect(() => setHeight(null), [dock.open]);

  // The sentence being read comes into view, a little below the dock's top.
  useEffect(() => {
    const box = scroller.current;
    if (!box || !reading.playing || reading.sentence === null || reading.id !== id) return;
    const lit = box.querySelector(".cx-entry-lit");
    if (!lit) return;
    const top = lit.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop - READ_MARGIN;
    box.scrollTo?.({ top: Math.max(0, top), behavior: "smooth" });
  }, [reading.playing, reading.sentence, reading.id, id]);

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
      if (event.target.closest?.(".cx-entry-bar-listening")) return;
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
      <div className="cx-entry-scroll" ref={scroller}>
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
        <EntryBody lang={lang} id={id} idea={idea} nav={nav} />
      </div>
    </aside>
  );
}

// While the dock is closed and an entry is being read: what is heard, pause
// and continue, reopen the entry, stop.
export function EntryListeningBar() {
  const w = words.entryWords;
  const dock = useDock();
  const reading = useEntryReading();
  const shown = reading.playing && !dock.open;
  // The bar stands at the foot of the screens' column, below the screen, so
  // that it covers nothing.
  const [stage, setStage] = useState(null);
  useEffect(() => setStage(shown ? document.querySelector(".cx-stage") : null), [shown]);
  if (!shown) return null;
  const drawn = (
    <div className={stage ? "cx-entry-bar-listening" : "cx-entry-bar-listening cx-entry-bar-alone"} role="region" aria-label={w.barLabel}>
      <strong>{w.hearing(reading.title)}</strong>
      <div className="cx-entry-bar-actions">
        <Button size="sm" variant="secondary" onClick={reading.paused ? resumeEntryReading : pauseEntryReading}>
          {reading.paused ? w.resume : w.pause}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => openEntry(reading.id)}>
          {w.reopen}
        </Button>
        <Button size="sm" variant="ghost" onClick={stopEntryReading}>
          {w.stopHearing}
        </Button>
      </div>
    </div>
  );
  return stage ? createPortal(drawn, stage) : drawn;
}
