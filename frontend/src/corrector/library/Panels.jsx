// The pieces around the reader's text: a folded answer, the links of a
// section, tables with their links, the contents and margin panels with their
// resizing borders, and the way on to the next chapter.
import { useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { words } from "../strings.js";
import { Marked } from "./Pieces.jsx";
import { gatherTable as gatherTableRows, plainText } from "./text.js";

const lw = () => words.libraryWords;

export function FoldedAnswer({ blocks }) {
  const [open, setOpen] = useState(false);
  if (blocks.length === 0) return null;
  return (
    <>
      <button type="button" className="cx-chip" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? lw().hideAnswer : lw().showAnswer}
      </button>
      {open
        ? blocks.map((block) => (
            <p key={block.id}>
              <Marked text={block.texto} />
            </p>
          ))
        : null}
    </>
  );
}

// The margin links of the section an aside stands in.
export function SectionLinks({ index, blockId, nav }) {
  const section = index.section.get(blockId);
  const links = index.blocks.filter((block) => index.section.get(block.id) === section).map((block) => index.margin[block.id]).filter(Boolean);
  const lessons = [...new Set(links.flatMap((entry) => entry.aprender ?? []))];
  const ideas = [...new Set(links.flatMap((entry) => entry.ideias ?? []))];
  const scenes = [...new Set(links.flatMap((entry) => entry.cenas ?? []))];
  return <Links lessons={lessons} ideas={ideas} scenes={scenes} nav={nav} />;
}

function Links({ lessons = [], ideas = [], scenes = [], nav }) {
  if (lessons.length + ideas.length + scenes.length === 0) return null;
  return (
    <div className="lv-chips">
      {lessons.map((path) => (
        <button key={path} type="button" className="cx-chip" onClick={() => nav.go({ screen: "licao", licao: path })}>
          {lw().lessons}
        </button>
      ))}
      {ideas.map((id) => (
        <button key={id} type="button" className="cx-chip" onClick={() => nav.go({ screen: "ideia", ideia: id })}>
          {lw().ideas}
        </button>
      ))}
      {scenes.map((id) => (
        <button key={id} type="button" className="cx-chip" onClick={() => nav.go({ screen: "scene", scene: id })}>
          {lw().scenes}
        </button>
      ))}
    </div>
  );
}

function Cell({ row, at, cell, links, onLink }) {
  const link = at === 0 ? links.get(row.block.id) : null;
  if (!link) return <Marked text={cell} />;
  return (
    <button type="button" className="lv-entry-link" onClick={() => onLink(link)}>
      <Marked text={cell} />
    </button>
  );
}

export function BookTable({ rows, links, onLink }) {
  const { head, body } = gatherTableRows(rows);
  return (
    <div className="lv-table-wrap" data-block={rows[0].id}>
      <table className="lv-table">
        {head.length > 0 ? (
          <thead>
            {head.map((row) => (
              <tr key={row.block.id}>
                {row.cells.map((cell, at) => (
                  <th key={at}>
                    <Cell row={row} at={at} cell={cell} links={links} onLink={onLink} />
                  </th>
                ))}
              </tr>
            ))}
          </thead>
        ) : null}
        <tbody>
          {body.map((row) => (
            <tr key={row.block.id}>
              {row.cells.map((cell, at) => (
                <td key={at}>
                  <Cell row={row} at={at} cell={cell} links={links} onLink={onLink} />
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function Resizer({ onWidth, left = false }) {
  const start = useRef(null);
  return (
    <div
      className={left ? "lv-resizer lv-resizer-left" : "lv-resizer"}
      role="separator"
      aria-orientation="vertical"
      aria-label={lw().resize}
      onPointerDown={(event) => {
        const panel = event.currentTarget.parentElement;
        start.current = { x: event.clientX, width: panel.getBoundingClientRect().width };
        event.currentTarget.setPointerCapture(event.pointerId);
      }}
      onPointerMove={(event) => {
        if (!start.current) return;
        const moved = event.clientX - start.current.x;
        onWidth(start.current.width + (left ? moved : -moved));
      }}
      onPointerUp={() => (start.current = null)}
    />
  );
}

// The contents panel: the chapter's headings and exercise lists, the
// current article highlighted, then the other chapters.
const cut = (text) => (text.length > 46 ? `${text.slice(0, 46)}…` : text);

export function ContentsPanel({ book, entryAt, index, current, nav, text, onWidth }) {
  const heads = [];
  index.blocks.forEach((block, at) => {
    if (!["heading", "subheading", "exercises"].includes(block.tipo)) return;
    const article = block.tipo === "heading" ? /^\s*(\d+[a-z]?)\.\s*$/.exec(block.texto)?.[1] : null;
    const next = index.blocks[at + 1];
    const label = article ? `${article}. ${next && ["heading", "subheading"].includes(next.tipo) ? plainText(next.texto) : cut(plainText(next?.texto ?? ""))}` : plainText(block.texto);
    heads.push({ id: block.id, label, article });
  });
  const currentArticle = current ? index.article.get(current) : null;
  return (
    <nav className="lv-contents" aria-label={lw().contents}>
      <h2>{lw().contents}</h2>
      <ul>
        {heads.map((head) => (
          <li key={head.id}>
            <button type="button" aria-current={head.article && head.article === currentArticle ? "true" : undefined} onClick={() => text.current?.querySelector(`[data-block="${CSS.escape(head.id)}"]`)?.scrollIntoView({ block: "start" })}>
              {head.label}
            </button>
          </li>
        ))}
      </ul>
      <h2>{lw().otherChapters}</h2>
      <ul>
        {book.capitulos.map((entry, at) =>
          at === entryAt ? null : (
            <li key={entry.ficheiro}>
              <button type="button" onClick={() => nav.go({ screen: "leitor", livro: book.id, capitulo: entry.ficheiro }, true)}>
                {entry.numero ? `${entry.numero}. ` : ""}
                {entry.titulo}
              </button>
            </li>
          ),
        )}
      </ul>
      <Resizer onWidth={onWidth} left />
    </nav>
  );
}

// The margin: every block with notes, ideas, scenes, lessons or calculator
// notes, under its article or section, the one nearest the current article
// highlighted.
export function MarginPanel({ index, current, nav }) {
  const entries = index.blocks
    .map((block) => ({ block, margin: index.margin[block.id] ?? {}, calculator: index.calculatorNotes.get(block.id) ?? [] }))
    .filter(({ margin, calculator }) => (margin.notas?.length ?? 0) + (margin.ideias?.length ?? 0) + (margin.cenas?.length ?? 0) + (margin.aprender?.length ?? 0) + calculator.length > 0);
  const here = current ? index.position.get(current) : 0;
  let nearest = null;
  for (const entry of entries) if (index.position.get(entry.block.id) <= here || nearest === null) nearest = entry.block.id;
  return (
    <section className="lv-margin" aria-label={lw().margin}>
      <h2>{lw().margin}</h2>
      {entries.map(({ block, margin, calculator }) => {
        const article = index.article.get(block.id);
        const section = index.section.get(block.id);
        const head = article ? lw().article(article) : section ? plainText(index.blocks[index.position.get(section)].texto) : lw().section;
        return (
          <div key={block.id} className={nearest === block.id ? "lv-margin-entry lv-current" : "lv-margin-entry"}>
            <span className="cx-eyebrow">{head}</span>
            {(margin.notas ?? []).map((note, at) => (
              <p key={at}>
                <strong>{lw().noteOn(note.palavras)}</strong> <Marked text={note.texto} />
              </p>
            ))}
            {calculator.map((aside) => (
              <div key={aside.start} className="lv-margin-calculator">
                <strong>{lw().calculator}</strong>
                {aside.shown.map((shown) => (
                  <p key={shown.id}>
                    <Marked text={shown.texto} />
                  </p>
                ))}
              </div>
            ))}
            {(margin.notas?.length ?? 0) > 0 && (margin.aprender?.length ?? 0) > 0 ? (
              <button type="button" className="cx-chip" onClick={() => nav.go({ screen: "licao", licao: margin.aprender[0] })}>
                {lw().learnStepByStep}
              </button>
            ) : null}
            <Links lessons={(margin.notas?.length ?? 0) > 0 ? [] : margin.aprender} ideas={margin.ideias} scenes={margin.cenas} nav={nav} />
          </div>
        );
      })}
    </section>
  );
}

export function ChapterFoot({ book, entryAt, nav }) {
  const next = book.capitulos[entryAt + 1];
  if (!next) return null;
  return (
    <div className="lv-foot">
      <Button variant="secondary" onClick={() => nav.go({ screen: "leitor", livro: book.id, capitulo: next.ficheiro })}>
        {lw().chapter(next.numero ?? "")} · {next.titulo}
      </Button>
    </div>
  );
}
