// The chapter reader ("leitor"): the chapter's blocks in reading order with
// their asides, tables, covered solutions and worked examples; the reading
// modes and the learner's requests; the answers under their blocks; the
// contents and margin panels, the sheet beside the page, the voice player;
// and the place read last, kept as the learner scrolls.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { MathText } from "../../components/MathText.jsx";
import { Button } from "../../components/Button.jsx";
import { invoke } from "../common/shared.js";
import { askLesson } from "../questions/ask.js";
import { words } from "../strings.js";
import { BookSheet } from "./BookSheet.jsx";
import { FAILED, bookIn, isEnglish, useCatalogueState, useChapter } from "./catalogue.js";
import { coveredExample, indexChapter, nextStep, openedCount, passageAround, renderItems } from "./chapter.js";
import { BookTable, ChapterFoot, ContentsPanel, FoldedAnswer, MarginPanel, Resizer, SectionLinks } from "./Panels.jsx";
import { Marked, NoBook, NoChapter, Opening, Sheet } from "./Pieces.jsx";
import { Player } from "./Player.jsx";
import { presentation } from "./shelf.js";
import { EXAMPLE_MODES, applyingRequest, books, clampWidth, newId, readLiveView, readPanels, useBook, writeLiveView, writePanels } from "../common/state.js";
import { formulaParts, plainText, splitTitle } from "./text.js";
import { OtherWayAnswer, AllSteps, MoreExamples, WhatIfAnswer, WhyAnswer } from "./Worked.jsx";
import { tableLinks } from "./links.js";
import { setPlayer, usePlayer } from "../common/voice.js";
import { asksForCheck } from "./work.js";
import { openEntry } from "../common/dock.js";
import { openTool } from "../tools/dock.js";
import { Figure } from "../figures/Figure.jsx";
import { handToLive } from "../common/handover.js";
import { tabOf } from "../common/history.js";

const lw = () => words.libraryWords;
const qw = () => words.questionWords;
const PLACE_AFTER_MS = 800;
const QUOTE = 260;
const TAPPABLE = ["para", "item", "example"];

export function ReaderScreen({ route, nav, wide, backAbove = false }) {
  const { module, failed, retry } = useCatalogueState();
  const [chapter, again] = useChapter(route.livro, route.capitulo);
  if (chapter === FAILED) return <Opening failed chapter onRetry={again} />;
  if (!module || chapter === undefined) return <Opening failed={failed} onRetry={retry} />;
  const book = bookIn(module, route.livro);
  const entryAt = book ? book.capitulos.findIndex((entry) => entry.ficheiro === route.capitulo) : -1;
  if (!book) return <NoBook nav={nav} />;
  if (entryAt < 0 || !chapter) return <NoChapter nav={nav} book={book} backAbove={backAbove} />;
  return <Reader key={`${route.livro}/${route.capitulo}`} route={route} nav={nav} wide={wide} book={book} chapter={chapter} entryAt={entryAt} />;
}


function ToolChips({ blocks }) {
  const tools = blocks.filter((block) => block.abre).map((block) => block.abre);
  if (tools.length === 0) return null;
  return (
    <div className="lv-chips lv-tools">
      {tools.map((tool, at) => (
        <button key={at} type="button" className="cx-chip" title={lw().toolNotHere} onClick={() => openTool(tool)}>
          {lw().toolChips[tool.tipo]}
        </button>
      ))}
    </div>
  );
}

function ReachDialog({ request, onChoose, onClose }) {
  const mode = lw().modes[request.modo];
  return (
    <Sheet title={lw().whereTitle} onClose={onClose}>
      <p>{lw().whereLead(mode)}</p>
      <div className="lv-reach-choices">
        {["aqui", "adiante", "todo"].map((reach) => (
          <button key={reach} type="button" className="lv-choice" aria-pressed={request.alcance === reach} onClick={() => onChoose(reach)}>
            <strong>{lw().reaches[reach]}</strong>
            <span>{lw().reachNotes[reach]}</span>
          </button>
        ))}
      </div>
      <Button onClick={onClose}>{lw().done}</Button>
    </Sheet>
  );
}

function Rewritten({ block, request, text, onReach }) {
  const [authors, setAuthors] = useState(false);
  const mode = lw().modes[request.modo];
  return (
    <div className="lv-rewritten">
      <span className="lv-tag lv-tag-now">{lw().forYou(mode)}</span>
      <p>
        <Marked text={text} />
      </p>
      <div className="lv-chips">
        <button type="button" className="cx-chip" aria-expanded={authors} onClick={(event) => { event.stopPropagation(); setAuthors(!authors); }}>
          {lw().authorsPill}
        </button>
        <button type="button" className="cx-chip" onClick={(event) => { event.stopPropagation(); onReach(request); }}>
          {lw().reaches[request.alcance] ?? lw().reaches.aqui}
        </button>
      </div>
      {authors ? (
        <div className="lv-authors-text">
          <span className="cx-eyebrow">{lw().authorsWrote}</span>
          <p>
            <Marked text={block.texto} />
          </p>
        </div>
      ) : null}
    </div>
  );
}

function AnswerCard({ answer, example, onClose }) {
  const lines = example ? example.linhas.map((line) => line.motor) : [];
  const at = answer.dados?.linha ?? 0;
  let body = null;
  if (answer.tipo === "porque") body = <WhyAnswer lines={lines} at={at} />;
  else if (answer.tipo === "posso") body = <OtherWayAnswer lines={lines} at={at} />;
  else if (answer.tipo === "e-se") body = <WhatIfAnswer lines={lines} />;
  else body = <p><Marked text={String(answer.dados?.resposta ?? "")} /></p>;
  return (
    <section className="lv-answer" aria-label={answer.pergunta}>
      <header>
        <strong>{answer.pergunta}</strong>
        <button type="button" className="cx-chip" onClick={onClose}>
          {lw().close}
        </button>
      </header>
      {example || !["porque", "posso", "e-se"].includes(answer.tipo) ? body : null}
    </section>
  );
}

function useReadingPlace(livro, capitulo, container, index) {
  const [current, setCurrent] = useState(null);
  useEffect(() => {
    const root = container.current;
    if (!root || typeof IntersectionObserver === "undefined") return undefined;
    const visible = new Set();
    const watch = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const id = entry.target.getAttribute("data-block");
          if (entry.isIntersecting) visible.add(id);
          else visible.delete(id);
        }
        let first = null;
        for (const id of visible) if (first === null || (index.position.get(id) ?? 1e9) < (index.position.get(first) ?? 1e9)) first = id;
        if (first !== null) setCurrent(first);
      },
      { root, rootMargin: "-10% 0px -60% 0px" },
    );
    for (const node of root.querySelectorAll("[data-block]")) watch.observe(node);
    return () => watch.disconnect();
  });
  useEffect(() => {
    if (!current) return undefined;
    const timer = setTimeout(() => {
      const lugar = books.book(livro).lugar;
      if (lugar && lugar.capitulo === capitulo && lugar.bloco === current) return;
      books.change(livro, () => ({ lugar: { capitulo, bloco: current, em: Date.now() } }));
    }, PLACE_AFTER_MS);
    return () => clearTimeout(timer);
  }, [current, livro, capitulo]);
  return current;
}

// The least width the text column keeps beside the panels.
const TEXT_ROOM = 380;

// An element's width as it is drawn, followed as it changes; null before it
// is drawn or where the browser cannot tell.
function useWidth(ref) {
  const [width, setWidth] = useState(null);
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver !== "function") return undefined;
    const watch = new ResizeObserver(() => setWidth(element.getBoundingClientRect().width || null));
    watch.observe(element);
    return () => watch.disconnect();
  }, []);
  return width;
}

function Reader({ route, nav, wide, book, chapter, entryAt }) {
  const index = useMemo(() => indexChapter(chapter), [chapter]);
  const links = useMemo(() => tableLinks(chapter, book), [chapter, book]);
  const player = usePlayer();
  const state = useBook(book.id);
  const english = isEnglish();
  // Inside a tab of the live room the reader starts as just the text, a
  // choice not kept, in the page or whole-tab form the learner chose there.
  const inTab = Boolean(tabOf(globalThis.location?.search));
  const [panels, setPanelsState] = useState(() => ({ ...readPanels(book.id), ...(inTab ? { limpo: true } : {}) }));
  const [liveView, setLiveView] = useState(() => (inTab ? readLiveView(globalThis.innerWidth ?? 0) : null));
  const [steps, setSteps] = useState({});
  const [menu, setMenu] = useState(null);
  // A live figure's sheet offers its ready questions besides the field.
  const liveFigure = menu?.tipo === "figure" && Boolean(menu.figura);
  const [reach, setReach] = useState(null);
  const [lineChips, setLineChips] = useState(null);
  const [sheet, setSheet] = useState(null);
  const [question, setQuestion] = useState({ text: "", busy: false, refused: null });
  // The question field of the sentence's sheet: a refused question goes on
  // being written there (its button, disabled while it went, had let the
  // focus fall to the page).
  const questionField = useRef(null);
  const text = useRef(null);
  const readerBox = useRef(null);
  const readerWidth = useWidth(readerBox);
  // Each live figure's state as it is now: what a question about it sends.
  const figureStates = useRef(new Map());
  const current = useReadingPlace(book.id, chapter.ficheiro, text, index);
  const present = presentation(book.id, english);
  const entry = book.capitulos[entryAt];

  const setPanels = (change) => {
    const next = { ...panels, ...change };
    setPanelsState(next);
    // In a tab "Só o texto" is not kept; the rest of the layout is.
    if (inTab) {
      if (wide && Object.keys(change).some((key) => key !== "limpo")) writePanels(book.id, { ...next, limpo: readPanels(book.id).limpo });
    } else if (wide) writePanels(book.id, next);
  };
  const chooseLiveView = (view) => {
    setLiveView(view);
    writeLiveView(view);
  };

  // Opening on a block scrolls it to the top, again on the next frame.
  useEffect(() => {
    if (!route.bloco) return undefined;
    const scroll = () => text.current?.querySelector(`[data-block="${CSS.escape(route.bloco)}"]`)?.scrollIntoView({ block: "start" });
    scroll();
    const frame = requestAnimationFrame(scroll);
    return () => cancelAnimationFrame(frame);
  }, [route.bloco]);

  // The sentence being read aloud (or, for a block without sentences, the
  // block) is kept in view as the reading moves on.
  const readHere = player.playing && player.livro === book.id && player.capitulo === chapter.ficheiro ? player.bloco : null;
  useEffect(() => {
    if (!readHere) return;
    const block = text.current?.querySelector(`[data-block="${CSS.escape(readHere)}"]`);
    const target = block?.querySelector(".lv-spoken") ?? block;
    target?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [readHere, player.sentence]);

  const change = (fn) => books.change(book.id, fn);
  // A link into the book: this chapter scrolls, another one opens at the block.
  const follow = (link) => {
    if (link.capitulo === chapter.ficheiro) text.current?.querySelector(`[data-block="${CSS.escape(link.bloco)}"]`)?.scrollIntoView({ block: "start" });
    else nav.go({ screen: "leitor", livro: book.id, capitulo: link.capitulo, bloco: link.bloco });
  };
  const items = renderItems(index, { discovered: state.descobertos, steps });
  const at = (id) => index.position.get(id) ?? 0;
  const offeredOf = (block) => {
    const own = Object.keys(index.margin[block.id]?.modos ?? {});
    return index.byStart.has(block.id) ? [...own, ...EXAMPLE_MODES] : own;
  };
  const requestOf = (block) => applyingRequest(state, { capitulo: chapter.ficheiro, bloco: block.id, ci: entryAt, bi: at(block.id), offered: offeredOf(block) });

  const addRequest = (block, modo) =>
    change((before) => ({ pedidos: [...before.pedidos, { id: newId(), em: Date.now(), capitulo: chapter.ficheiro, bloco: block.id, ci: entryAt, bi: at(block.id), modo, ligado: true, alcance: before.alcance }] }));
  const addAnswer = (blockId, tipo, pergunta, dados) =>
    change((before) => {
      if (before.respostas.some((answer) => answer.aberta && answer.bloco === blockId && answer.capitulo === chapter.ficheiro && answer.tipo === tipo && tipo !== "frase" && tipo !== "figura")) return {};
      return { respostas: [...before.respostas, { id: newId(), em: Date.now(), capitulo: chapter.ficheiro, bloco: blockId, tipo, pergunta, resumo: "", dados, aberta: true }] };
    });
  const closeAnswer = (id) => change((before) => ({ respostas: before.respostas.map((answer) => (answer.id === id ? { ...answer, aberta: false } : answer)) }));
  const switchOff = (id) => change((before) => ({ pedidos: before.pedidos.map((request) => (request.id === id ? { ...request, ligado: false } : request)) }));

  const openSheet = (next) => {
    setSheet(next);
    if (wide) setPanels({ folha: true });
  };
  const exerciseSheet = (block) => openSheet({ key: block.id, given: block.motor, title: lw().exerciseLabel(block.numero ?? ""), exerciseId: block.id });
  // Each ask for an example's sheet in a way of answering opens it in that
  // way, even when the sheet is already open and was switched to another.
  const sheetAsks = useRef(0);
  const exampleSheet = (example, mode = "keys") =>
    openSheet({ key: `exemplo:${example.bloco}`, given: example.linhas[0].motor, title: lw().sheetExample, exampleId: example.bloco, mode, asked: (sheetAsks.current += 1) });

  const nextExercise = (exerciseId) => {
    if (!exerciseId) return null;
    const after = index.blocks[at(exerciseId) + 1];
    if (!after || after.tipo !== "exercise" || !after.motor) return null;
    return { number: after.numero ?? "", go: () => exerciseSheet(after) };
  };

  const onTap = (event, block) => {
    if (event.target.closest("button, a, input, textarea")) return;
    if (String(globalThis.getSelection?.() ?? "").length > 0) return;
    setQuestion({ text: "", busy: false, refused: null });
    setMenu(block);
  };

  // `asked`: the question typed in the field, or a figure's ready question.
  const ask = async (block, asked = question.text) => {
    const figure = block.tipo === "figure" && Boolean(block.figura);
    const tipo = figure ? "figura" : "frase";
    const sentence = plainText(block.texto);
    const quoted = sentence.length > 200 ? `${sentence.slice(0, 199)}…` : sentence;
    const pergunta = figure ? asked.trim().slice(0, 600) : `«${quoted}» ${asked.trim()}`.slice(0, 600);
    const earlier = state.respostas.filter((answer) => answer.bloco === block.id && answer.capitulo === chapter.ficheiro && answer.tipo === tipo).slice(-4);
    const contexto = {
      caminho: { curso: words.themeWords.domains[present?.course] ?? "", caminho: lw().heading, livro: `${book.titulo} · ${lw().authors(book.autores)}`, antes: [] },
      licao: { id: `${book.id}/${chapter.ficheiro}`, titulo: chapter.titulo, texto: passageAround(index, block.id) },
      sobre: figure ? { tipo: "figura", estado: figureStates.current.get(block.id) ?? "", numero: block.id, linha: null, feito: null } : { tipo: "licao", numero: block.id, linha: null, feito: null },
      trabalho: [],
      ajudas: { pistas: 0, de: 0, passos_dados: 0, resolucao_aberta: false, resolvido: false },
      conversa: earlier.map((answer) => ({ pergunta: answer.pergunta, resposta: answer.dados?.resposta ?? "" })),
      pergunta,
    };
    setQuestion({ ...question, busy: true, refused: null });
    // Unanswered where no online service is set up at all, the sheet says so
    // (as the lesson's and the page's do), not that a connection was lost.
    const answer = await askLesson(invoke, contexto, `livro:${book.id}/${chapter.ficheiro}#${block.id}`);
    if (answer.ok) {
      addAnswer(block.id, tipo, asked.trim(), { resposta: answer.resposta, pedido: answer.pedido });
      // Answered: the field is empty and free for the next question.
      setQuestion({ text: "", busy: false, refused: null });
      setMenu(null);
    } else {
      // Refused: the question stays in the field, a ready one too, to send again.
      const text = question.text.trim() ? question.text : asked;
      setQuestion({ ...question, text, busy: false, refused: ["offline", "unconfigured"].includes(answer.refused) ? answer.refused : "other" });
      questionField.current?.focus({ preventScroll: true });
    }
  };

  const blockView = (block, number) => {
    const request = TAPPABLE.includes(block.tipo) ? requestOf(block) : null;
    const margin = index.margin[block.id] ?? {};
    const rewritten = request && margin.modos?.[request.modo];
    const open = state.respostas.filter((answer) => answer.aberta && answer.bloco === block.id && answer.capitulo === chapter.ficheiro);
    const lineOf = index.lineOf.get(block.id);
    const exampleOf = (answer) => index.byStart.get(answer.dados?.exemplo) ?? null;
    const numbered = number ? <span className="lv-number">{number}.</span> : null;
    // The sentence being read aloud is highlighted.
    const span = player.playing && player.livro === book.id && player.capitulo === chapter.ficheiro && player.bloco === block.id && player.sentence !== null ? chapter.partes?.[block.id]?.[player.sentence] : null;
    // Its notes and entry words stay in place, in whichever piece holds them.
    const markings = { notes: margin.notas ?? [], entries: margin.verbetes ?? [], onEntry: openEntry };
    const marked = span ? (
      <>
        <Marked text={block.texto.slice(0, span[0])} {...markings} />
        <mark className="lv-spoken">
          <Marked text={block.texto.slice(span[0], span[1])} {...markings} />
        </mark>
        <Marked text={block.texto.slice(span[1])} {...markings} />
      </>
    ) : (
      <Marked text={block.texto} {...markings} />
    );
    let body;
    switch (block.tipo) {
      case "title": {
        const { eyebrow, title } = splitTitle(block.texto);
        body = (
          <header className="lv-chapter-head">
            {eyebrow ? <span className="cx-eyebrow">{eyebrow}</span> : null}
            <h1>{title}</h1>
          </header>
        );
        break;
      }
      case "heading":
      case "exercises":
        body = <h2 className={block.tipo === "exercises" ? "lv-exercises" : undefined}>{numbered}{marked}</h2>;
        break;
      case "subheading":
        body = <h3>{numbered}{marked}</h3>;
        break;
      case "formula": {
        const { parts, axiom } = formulaParts(block.texto);
        const shownAxiom = block.axioma ?? axiom;
        const formula = (
          <span className="lv-formula-parts">
            {parts.map((part, i) => (
              <MathText key={i} text={part} display />
            ))}
            {shownAxiom ? <span className="lv-axiom">{lw().axiom(shownAxiom)}</span> : null}
          </span>
        );
        body = lineOf ? (
          <div className="lv-formula lv-formula-line">
            {numbered}
            <button type="button" className="lv-line-button" aria-expanded={lineChips === block.id} onClick={() => setLineChips(lineChips === block.id ? null : block.id)}>
              {formula}
            </button>
            {lineChips === block.id ? (
              <div className="lv-chips">
                <button type="button" className="cx-chip" onClick={() => { addAnswer(block.id, "porque", lw().whyLine, { exemplo: lineOf.example.bloco, linha: lineOf.at }); setLineChips(null); }}>
                  {lw().whyLine}
                </button>
                <button type="button" className="cx-chip" onClick={() => { addAnswer(block.id, "posso", lw().otherWay, { exemplo: lineOf.example.bloco, linha: lineOf.at }); setLineChips(null); }}>
                  {lw().otherWay}
                </button>
              </div>
            ) : null}
          </div>
        ) : (
          <div className="lv-formula">
            {numbered}
            {formula}
          </div>
        );
        break;
      }
      case "exercise": {
        const done = state.feitos[block.id];
        body = (
          <div className="lv-exercise">
            <span className="lv-number">{block.numero}.</span>
            <span className="lv-exercise-text">{marked}</span>
            {done ? <span className={done === "certo" ? "lv-tag lv-tag-done" : "lv-tag"}>{done === "certo" ? lw().done : lw().solving}</span> : null}
            {block.motor ? (
              <button type="button" className="cx-chip" onClick={() => exerciseSheet(block)}>
                {lw().solve}
              </button>
            ) : null}
          </div>
        );
        break;
      }
      case "figure":
        body = block.figura ? (
          <div className="lv-figure-live" data-block-figure={block.id}>
            <Figure figura={block.figura} texto={plainText(block.texto)} onState={(text) => figureStates.current.set(block.id, text)} />
            {block.pagina ? <p className="cx-quiet lv-figure-page">{lw().figurePage(block.pagina)}</p> : null}
            <button type="button" className="cx-chip" onClick={() => setMenu(block)}>
              {lw().askFigure}
            </button>
          </div>
        ) : (
          <figure className="lv-figure">
            <div className="lv-figure-frame" aria-hidden="true">
              ▦
            </div>
            <figcaption>
              {marked}
              {block.pagina ? <span className="cx-quiet"> {lw().figurePage(block.pagina)}</span> : null}
            </figcaption>
          </figure>
        );
        break;
      case "footnote":
        body = (
          <p className="lv-footnote">
            <span className="cx-eyebrow">{lw().footnote} · </span>
            {marked}
          </p>
        );
        break;
      case "item":
        body = (
          <p className="lv-item" onClick={(event) => onTap(event, block)}>
            <span className="lv-number">{block.numero}.</span> {rewritten ? null : marked}
          </p>
        );
        break;
      default:
        body = (
          <p className={block.tipo === "example" ? "lv-example" : "lv-para"} onClick={(event) => onTap(event, block)}>
            {numbered}
            {rewritten ? null : marked}
          </p>
        );
    }
    return (
      <div key={block.id} className={current === block.id ? "lv-block lv-current" : "lv-block"} data-block={block.id} id={`bloco-${block.id}`}>
        {body}
        {rewritten ? <Rewritten block={block} request={request} text={rewritten} onReach={setReach} /> : null}
        {block.abre && !block.aparte ? <ToolChips blocks={[block]} /> : null}
        {open.map((answer) => (
          <AnswerCard key={answer.id} answer={answer} example={exampleOf(answer)} onClose={() => closeAnswer(answer.id)} />
        ))}
      </div>
    );
  };

  const asideView = (aside) => {
    const [first, ...rest] = aside.shown;
    const question = aside.kind === "pergunta-e-resposta";
    return (
      <aside key={`aside-${aside.blocks[0].id}`} className={`lv-aside lv-aside-${aside.kind}`} data-block={aside.blocks[0].id} aria-label={lw().asides[aside.kind]}>
        <span className="lv-aside-label">{lw().asides[aside.kind]}</span>
        {question ? (
          <>
            <p>
              <Marked text={first.texto} />
            </p>
            <FoldedAnswer blocks={rest} />
          </>
        ) : aside.kind === "ligacoes" ? (
          <>
            {aside.shown.map((block) => (
              <p key={block.id}>
                <Marked text={block.texto} />
              </p>
            ))}
            <SectionLinks index={index} blockId={aside.blocks[0].id} nav={nav} />
          </>
        ) : (
          aside.shown.map((block) =>
            block.tipo === "subheading" ? (
              <h3 key={block.id}>
                <Marked text={block.texto} />
              </h3>
            ) : (
              <p key={block.id}>
                <Marked text={block.texto} />
              </p>
            ),
          )
        )}
        <ToolChips blocks={aside.blocks} />
      </aside>
    );
  };

  const tryFirstView = (owner, opened) => {
    const example = coveredExample(index, owner);
    const list = index.covered.get(owner);
    return (
      <div key={`try-${owner}`} className="lv-try-first" data-block={list[opened]}>
        <strong>{lw().tryFirst}</strong>
        <p className="cx-quiet">{lw().tryFirstNote}</p>
        <div className="lv-chips">
          {example ? (
            <button type="button" className="cx-chip" onClick={() => exampleSheet(example)}>
              {lw().solveBeside}
            </button>
          ) : null}
          <button
            type="button"
            className="cx-chip"
            onClick={() => {
              const next = nextStep(index, owner, opened);
              if (next >= list.length) change((before) => ({ descobertos: [...new Set([...before.descobertos, owner])] }));
              else setSteps({ ...steps, [owner]: next });
            }}
          >
            {lw().openStep}
          </button>
          <button type="button" className="cx-chip" onClick={() => change((before) => ({ descobertos: [...new Set([...before.descobertos, owner])] }))}>
            {lw().authorsSolution}
          </button>
        </div>
      </div>
    );
  };

  const toolsView = (example) => {
    const start = index.blocks[at(example.bloco)];
    const request = requestOf(start);
    const lines = example.linhas.map((line) => line.motor);
    const opened = openedCount(index, example.bloco, state.descobertos, steps) >= (index.covered.get(example.bloco)?.length ?? 0);
    return (
      <div key={`tools-${example.bloco}`} className="lv-example-tools">
        <div className="lv-chips">
          {EXAMPLE_MODES.map((mode) => (
            <button key={mode} type="button" className="cx-chip" aria-pressed={request?.modo === mode} onClick={() => (request?.modo === mode ? switchOff(request.id) : addRequest(start, mode))}>
              {lw().modes[mode]}
            </button>
          ))}
          <button type="button" className="cx-chip" onClick={() => addAnswer(example.bloco, "e-se", lw().whatIf, { exemplo: example.bloco, linha: 0 })}>
            {lw().whatIf}
          </button>
          <button type="button" className="cx-chip" onClick={() => exampleSheet(example)}>
            {lw().solveBeside}
          </button>
        </div>
        {opened && request?.modo === "todos-os-passos" ? <AllSteps lines={lines} /> : null}
        {opened && request?.modo === "mais-exemplos" ? (
          <MoreExamples lines={lines} onOff={() => switchOff(request.id)} onSolve={(given) => openSheet({ key: `feito:${given}`, given, title: lw().anotherTitle })} />
        ) : null}
      </div>
    );
  };

  const text_ = (
    <div className="lv-texto" ref={text}>
      <article className="lv-page">
        {book.atribuicao ? <p className="lv-attribution">{book.atribuicao}</p> : null}
        {items.map((item) => {
          switch (item.kind) {
            case "anchor":
              return <span key={item.block.id} className="lv-anchor" data-block={item.block.id} id={`bloco-${item.block.id}`} />;
            case "aside":
              return asideView(item.aside);
            case "table":
              return <BookTable key={item.rows[0].id} rows={item.rows} links={links} onLink={follow} />;
            case "tryFirst":
              return tryFirstView(item.owner, item.opened);
            case "tools":
              return toolsView(item.example);
            default:
              return blockView(item.block, item.number);
          }
        })}
        {book.atribuicao ? <p className="lv-attribution">{book.atribuicao}</p> : null}
        <ChapterFoot book={book} entryAt={entryAt} nav={nav} />
      </article>
    </div>
  );

  const chrome = !panels.limpo;
  const bar = !chrome ? (
    <div className={wide ? "lv-topbar" : "lv-bottombar"} role="toolbar" aria-label={lw().panels}>
      {inTab
        ? ["pagina", "separador"].map((view) => (
            <button key={view} type="button" className="cx-chip" aria-pressed={liveView === view} onClick={() => chooseLiveView(view)}>
              {view === "pagina" ? lw().asPage : lw().wholeTab}
            </button>
          ))
        : null}
      <button type="button" className="cx-chip" onClick={() => setPanels({ limpo: false })}>
        {lw().bringBack}
      </button>
    </div>
  ) : (
    <div className={wide ? "lv-topbar" : "lv-bottombar"} role="toolbar" aria-label={lw().panels}>
      {wide ? (
        <span className="lv-topbar-title">
          <strong>{book.titulo}</strong> <span className="cx-quiet">{present?.signature}</span>
        </span>
      ) : null}
      {wide && chrome
        ? ["indice", "margem", "folha"].map((panel) => (
            <button key={panel} type="button" className="cx-chip" aria-pressed={panels[panel]} onClick={() => setPanels({ [panel]: !panels[panel] })}>
              {lw()[{ indice: "contents", margem: "margin", folha: "sheet" }[panel]]}
            </button>
          ))
        : null}
      {entry.voz ? (
        <button type="button" className="cx-chip" onClick={() => startPlayer()}>
          {lw().listen}
        </button>
      ) : null}
      <button type="button" className="cx-chip" onClick={() => openTool({ tipo: null })}>
        {lw().tools}
      </button>
      <button type="button" className="cx-chip" onClick={() => nav.go({ screen: "diario", livro: book.id })}>
        {lw().diary}
      </button>
      <button type="button" className="cx-chip" onClick={() => setPanels({ limpo: true })}>
        {lw().onlyText}
      </button>
      {/* Inside a tab of the live room the reader is already there. */}
      {!inTab ? (
        <button
          type="button"
          className="cx-chip"
          onClick={() => {
            handToLive({ screen: "leitor", livro: book.id, capitulo: chapter.ficheiro, ...(current ? { bloco: current } : {}) });
            nav.go({ screen: "live" });
          }}
        >
          {lw().live}
        </button>
      ) : null}
    </div>
  );

  const [playerStart, setPlayerStart] = useState(0);
  const startPlayer = useCallback(() => setPlayerStart((n) => n + 1), []);

  // The panels that leave the text room enough in the reader's own width
  // (narrower while the entry dock stands beside it): the margin gives way
  // first, then the contents; the learner's choice of panels is kept.
  const room = readerWidth === null ? Infinity : readerWidth;
  const sideWidth = sheet ? panels.larguras.folha : panels.larguras.margem;
  const marginFits = room >= TEXT_ROOM + sideWidth + (chrome && panels.indice ? panels.larguras.indice : 0);
  const showIndex = chrome && panels.indice && room >= TEXT_ROOM + panels.larguras.indice + (sheet && panels.folha ? sideWidth : 0);
  const side = chrome && sheet && (wide ? panels.folha : true) ? (
    <BookSheet
      key={`${sheet.key}:${sheet.mode ?? "keys"}:${sheet.asked ?? 0}`}
      livro={book.id}
      sheet={sheet}
      asksCheck={sheet.exerciseId ? asksForCheck(index.blocks, sheet.exerciseId) : false}
      onNext={sheet.exerciseId ? nextExercise(sheet.exerciseId) : null}
      onClose={() => setSheet(null)}
      onRestart={(next) => setSheet(next)}
    />
  ) : wide && chrome && panels.margem && marginFits ? (
    <MarginPanel index={index} current={current} nav={nav} />
  ) : null;

  const grid = wide
    ? {
        gridTemplateColumns: [showIndex ? `${panels.larguras.indice}px` : null, "minmax(0, 1fr)", side ? `${sideWidth}px` : null].filter(Boolean).join(" "),
      }
    : undefined;

  return (
    <main ref={readerBox} className={wide ? "lv-reader lv-wide" : "lv-reader lv-narrow"} data-limpo={panels.limpo ? "sim" : "nao"} data-vista={inTab && !chrome ? liveView : undefined}>
      {wide ? bar : null}
      <div className="lv-columns" style={grid}>
        {wide && showIndex ? (
          <ContentsPanel book={book} entryAt={entryAt} index={index} current={current} nav={nav} text={text} onWidth={(width) => setPanels({ larguras: { ...panels.larguras, indice: clampWidth(width) } })} />
        ) : null}
        {text_}
        {side ? (
          wide ? (
            <div className="lv-side">
              <Resizer onWidth={(width) => setPanels({ larguras: { ...panels.larguras, [sheet ? "folha" : "margem"]: clampWidth(width) } })} />
              {side}
            </div>
          ) : (
            <div className="lv-sheet-narrow">{side}</div>
          )
        ) : null}
      </div>
      <Player away={!chrome} book={book} chapter={chapter} entry={entry} index={index} current={current} state={state} start={playerStart} autoStart={route.ouvir === true} onSheet={(example, mode) => {
          exampleSheet(example, mode);
          // On a phone the player folds to its one line, leaving the sheet the room.
          if (!wide) setPlayer({ folded: true });
        }}
      />
      {!wide ? bar : null}
      {menu ? (
        <Sheet title={menu.tipo === "figure" ? lw().askFigureTitle : index.byStart.has(menu.id) ? lw().askExample : lw().askSentence} onClose={() => setMenu(null)}>
          <blockquote className="lv-quote">{plainText(menu.texto).slice(0, QUOTE)}</blockquote>
          <div className="lv-chips">
            {Object.keys(index.margin[menu.id]?.modos ?? {}).map((mode) => (
              <button key={mode} type="button" className="cx-chip" onClick={() => { addRequest(menu, mode); setMenu(null); }}>
                {lw().modes[mode]}
              </button>
            ))}
            {index.byStart.has(menu.id) ? (
              <>
                {EXAMPLE_MODES.map((mode) => (
                  <button key={mode} type="button" className="cx-chip" onClick={() => { addRequest(menu, mode); setMenu(null); }}>
                    {lw().modes[mode]}
                  </button>
                ))}
                <button type="button" className="cx-chip" onClick={() => { addAnswer(menu.id, "e-se", lw().whatIf, { exemplo: menu.id, linha: 0 }); setMenu(null); }}>
                  {lw().whatIf}
                </button>
                <button type="button" className="cx-chip" onClick={() => { addAnswer(menu.id, "posso", lw().otherWay, { exemplo: menu.id, linha: 0 }); setMenu(null); }}>
                  {lw().otherWay}
                </button>
                <button type="button" className="cx-chip" onClick={() => { exampleSheet(index.byStart.get(menu.id)); setMenu(null); }}>
                  {lw().solveBeside}
                </button>
              </>
            ) : null}
          </div>
          {liveFigure ? (
            <div className="cx-question-ready">
              <h3>{qw().readyHeading}</h3>
              <div className="cx-actions">
                {qw().readyFigure.map((ready) => (
                  <Button key={ready} variant="secondary" disabled={question.busy} onClick={() => ask(menu, ready)}>
                    {ready}
                  </Button>
                ))}
              </div>
            </div>
          ) : null}
          <form
            className="lv-ask"
            onSubmit={(event) => {
              event.preventDefault();
              if (question.text.trim()) ask(menu);
            }}
          >
            <label>
              <span className="cx-eyebrow">{liveFigure ? qw().fieldAfterReady : lw().askLabel}</span>
              <textarea ref={questionField} value={question.text} placeholder={lw().askPlaceholder} onChange={(event) => setQuestion({ ...question, text: event.target.value })} rows={2} />
            </label>
            <Button type="submit" disabled={question.busy || !question.text.trim()}>
              {question.busy ? lw().asking : lw().askSend}
            </Button>
            {question.refused ? <p role="alert">{lw().askRefused[question.refused]}</p> : null}
          </form>
        </Sheet>
      ) : null}
      {reach ? (
        <ReachDialog
          request={reach}
          onClose={() => setReach(null)}
          onChoose={(alcance) => {
            change((before) => ({ alcance, pedidos: before.pedidos.map((request) => (request.id === reach.id ? { ...request, alcance } : request)) }));
            setReach({ ...reach, alcance });
          }}
        />
      ) : null}
    </main>
  );
}
