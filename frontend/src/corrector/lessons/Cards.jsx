// The cards of a book lesson: a problem (a bet before calculating, a number
// for each letter of a card to build, the answer checked, the solution line
// by line) and an exercise (a working sheet whose lines are judged as they
// come, with the help menu), each with its similar variants.
import { useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { MathText } from "../../components/MathText.jsx";
import { currentNotation } from "../notation.js";
import { askLesson } from "../questions/ask.js";
import { QuestionBox } from "../questions/QuestionBox.jsx";
import { AnswerModes } from "../screens/AnswerModes.jsx";
import { invoke } from "../common/shared.js";
import { words } from "../strings.js";
import { lessonPlace, lessonQuestion } from "./ask.js";
import { runsText } from "./content.js";
import { same, valueOf } from "./exact.js";
import { judgeLines, nextStep, sheetOf, sheetSolved } from "./judge.js";
import { Blocks, Runs } from "./Pieces.jsx";
import { cardState, countSolved, updateCard, useProgress } from "./progress.js";
import { makeVariant } from "./variants.js";
import { hintClips, playHint } from "./voice.js";

const HINT_AFTER_MS = 25000;

// The typed answer is the expected one: the same number, or the same text.
export function sameAnswer(typed, expected) {
  const a = valueOf(String(typed ?? ""));
  const b = valueOf(String(expected ?? ""));
  if (a !== null && b !== null) return same(a, b);
  const norm = (text) => String(text ?? "").replace(/\s+/g, "").toLowerCase();
  return norm(typed) !== "" && norm(typed) === norm(expected);
}

function useCard(lessonKey, card) {
  const all = useProgress();
  const state = cardState(all, lessonKey, card.tipo, card.numero);
  const change = (fn) => updateCard(lessonKey, card.tipo, card.numero, fn);
  return [state, change];
}

// The variant on show, made again from its seed, or the book's card.
function useShown(lessonKey, card, state, lang) {
  const current = state.variantes?.atual ?? null;
  return useMemo(() => {
    if (!current) return null;
    return makeVariant({ lessonKey, number: card.numero, level: current.nivel, index: current.n, found: card, kind: card.tipo, lang });
  }, [lessonKey, card, current?.nivel, current?.n, lang]);
}

function Solution({ shown }) {
  const w = words.lessonWords;
  return (
    <section className="cx-lesson-solution" aria-label={w.solutionHeading}>
      <h4>{w.solutionHeading}</h4>
      <ol>
        {(shown.resolucao ?? []).map((line, at) => (
          <li key={at}>
            <MathText latex={line.latex} />
            <p className="cx-quiet">
              <Runs runs={line.porque} />
            </p>
          </li>
        ))}
      </ol>
      {shown.discussao ? <Blocks blocks={shown.discussao} /> : null}
    </section>
  );
}

function Hints({ hints, seen, onMore, clips = null }) {
  const w = words.lessonWords;
  // A hint opened now is read aloud when the lesson has its clip.
  const opened = useRef(seen);
  useEffect(() => {
    if (seen > opened.current && clips?.[seen]) playHint(clips[seen]);
    opened.current = seen;
  }, [seen, clips]);
  if (seen === 0) return null;
  return (
    <div className="cx-lesson-hints" role="status">
      {hints.slice(0, seen).map((hint, at) => (
        <p key={at}>
          <strong>{w.hintOf(at + 1, hints.length)}</strong> <Runs runs={hint} />
        </p>
      ))}
      {seen < hints.length ? (
        <Button variant="ghost" onClick={onMore}>
          {w.anotherHint}
        </Button>
      ) : null}
    </div>
  );
}

// The question box for one card, kept with the card's state.
function CardQuestions({ lessonKey, found, card, state, change, lines, made, onClose }) {
  const w = words.lessonWords;
  const earlier = state.perguntas ?? [];
  async function ask(question) {
    const contexto = lessonQuestion({
      found,
      card,
      state,
      lines,
      made,
      question,
      earlier,
      courseName: w.courses[found.path.curso] ?? found.path.curso,
      pathTitle: w.paths[found.path.caminho] ?? found.path.caminho,
    });
    const answer = await askLesson(invoke, contexto, lessonPlace(lessonKey, card.numero));
    if (answer.ok) {
      change((now) => ({
        ...now,
        perguntas: [...(now.perguntas ?? []), { linha: lines.length || null, pergunta: contexto.pergunta, resposta: answer.resposta, quando: new Date().toISOString(), pedido: answer.pedido, ...(made ? { variante: { nivel: made.nivel, n: made.n } } : {}) }],
      }));
    }
    return answer;
  }
  return (
    <div className="cx-lesson-questions" role="dialog" aria-label={words.questionWords.title}>
      <QuestionBox
        earlier={earlier}
        onAsk={ask}
        prepared={(card.perguntas ?? []).map((entry) => ({ pergunta: entry.pergunta, resposta: runsText(entry.resposta) }))}
        aside={
          <Button variant="ghost" onClick={onClose}>
            {words.questionWords.close}
          </Button>
        }
      />
    </div>
  );
}

function Variants({ card, state, change, lessonKey, lang, shown }) {
  const w = words.lessonWords;
  if (!card.parecido || state.estado === "aberto") return null;
  const made = state.variantes?.feitos ?? { parecido: 0, dificil: 0 };
  const can = (level) => makeVariant({ lessonKey, number: card.numero, level, index: made[level] ?? 0, found: card, kind: card.tipo, lang }) !== null;
  const start = (level) =>
    change((now) => {
      const variantes = now.variantes ?? { feitos: { parecido: 0, dificil: 0 }, atual: null, resolvidos: {} };
      const feitos = { parecido: 0, dificil: 0, ...variantes.feitos };
      const atual = { nivel: level, n: feitos[level], linhas: [], estado: "aberto", pistas: 0, passos_dados: 0, deslizes: [], viu_resolucao: false };
      return { ...now, variantes: { ...variantes, feitos: { ...feitos, [level]: feitos[level] + 1 }, atual } };
    });
  const back = () => change((now) => ({ ...now, variantes: { ...now.variantes, atual: null } }));
  return (
    <div className="cx-lesson-variants">
      {shown ? (
        <Button variant="ghost" onClick={back}>
          {w.backToCard(w.cardName[card.tipo], card.numero)}
        </Button>
      ) : null}
      {can("parecido") ? <Button onClick={() => start("parecido")}>{w.another}</Button> : null}
      {can("dificil") ? (
        <Button variant="secondary" onClick={() => start("dificil")}>
          {w.harder}
        </Button>
      ) : null}
    </div>
  );
}

// The working of the card on show: the book's in the card's state, a
// variant's in `variantes.atual`.
function working(state, shown) {
  if (!shown) return state;
  return { ...state, ...(state.variantes?.atual ?? {}), estado: state.variantes?.atual?.estado ?? "aberto" };
}
function changeWorking(change, shown) {
  if (!shown) return change;
  return (fn) =>
    change((now) => {
      const atual = now.variantes?.atual ?? {};
      const next = fn({ ...now, ...atual });
      const { linhas, estado, pistas, passos_dados, deslizes, viu_resolucao, respostas, aposta } = next;
      return { ...now, variantes: { ...now.variantes, atual: { ...atual, linhas, estado, pistas, passos_dados, deslizes, viu_resolucao, respostas, aposta } } };
    });
}

// A card to build: a number for each letter, and whether the condition holds.
export function buildHolds(constroi, typed) {
  const values = {};
  for (const letter of constroi.letras) {
    const value = valueOf(String(typed[letter] ?? ""));
    if (value === null) return false;
    values[letter] = value;
  }
  const [left, right] = String(constroi.condicao).split("=");
  return same(valueOf(left, values), valueOf(right, values));
}

function Build({ card, state, change }) {
  const w = words.lessonWords;
  const [typed, setTyped] = useState({});
  const [note, setNote] = useState(null);
  const letters = card.constroi.letras;
  function check() {
    if (buildHolds(card.constroi, typed)) {
      change((now) => ({ ...now, estado: "resolvido" }));
      setNote({ text: w.buildRight, alert: false });
    } else {
      const tried = letters.map((letter) => `${letter} = ${typed[letter] ?? ""}`).join(", ");
      change((now) => ({ ...now, estado: "tentado", deslizes: [...(now.deslizes ?? []), tried] }));
      setNote({ text: w.buildWrong, alert: true });
    }
  }
  return (
    <form
      className="cx-lesson-answer"
      onSubmit={(event) => {
        event.preventDefault();
        check();
      }}
    >
      <p>{w.build}</p>
      {letters.map((letter) => (
        <label key={letter}>
          <span>{w.letterField(letter)}</span>
          <input value={typed[letter] ?? ""} onChange={(event) => setTyped({ ...typed, [letter]: event.target.value })} inputMode="decimal" />
        </label>
      ))}
      <Button type="submit" disabled={letters.some((letter) => !String(typed[letter] ?? "").trim())}>
        {w.check}
      </Button>
      {note ? <p role={note.alert ? "alert" : "status"}>{note.text}</p> : state.estado === "resolvido" ? <p role="status">{w.buildRight}</p> : null}
    </form>
  );
}

export function ProblemCard({ lessonKey, found, card, lang }) {
  const w = words.lessonWords;
  const [stored, changeStored] = useCard(lessonKey, card);
  const made = useShown(lessonKey, card, stored, lang);
  const shown = made ?? card;
  const state = working(stored, made);
  const change = changeWorking(changeStored, made);
  const [guess, setGuess] = useState("");
  const [typed, setTyped] = useState("");
  const [note, setNote] = useState(null);
  const [asking, setAsking] = useState(false);
  const [solutionOpen, setSolutionOpen] = useState(false);
  const hints = shown.pistas ?? [];
  const betDone = !card.aposta || state.aposta !== undefined;
  const tried = state.estado !== "aberto";

  function placeBet(value) {
    change((now) => ({ ...now, aposta: value }));
  }
  function check() {
    const answer = typed.trim();
    if (!answer) return;
    const right = sameAnswer(answer, shown.resposta);
    change((now) => {
      const next = { ...now, respostas: [...(now.respostas ?? []), { texto: answer, certa: right }], estado: right ? "resolvido" : "tentado" };
      if (!right) return { ...next, deslizes: [...(now.deslizes ?? []), answer] };
      return next;
    });
    if (right && made) changeStored((now) => countSolved(now, made.nivel, (state.pistas ?? 0) > 0 || state.viu_resolucao === true));
    if (right) {
      const bet = state.aposta;
      const compared = bet === undefined ? "" : bet === null ? "" : sameAnswer(bet, shown.resposta) ? ` ${w.betRight}` : ` ${w.betOff(bet)}`;
      setNote({ text: `${w.right(shown.resposta)}${compared}`, alert: false });
    } else setNote({ text: w.notYet, alert: true });
  }
  function openSolution() {
    setSolutionOpen(true);
    change((now) => ({ ...now, estado: now.estado === "aberto" ? "tentado" : now.estado, viu_resolucao: now.estado !== "resolvido" ? true : now.viu_resolucao }));
  }
  return (
    <article className="cx-lesson-card" aria-label={w.problem(card.numero)}>
      <h3>{w.problem(card.numero)}</h3>
      <Blocks blocks={shown.enunciado} />
      {!betDone ? (
        <form
          className="cx-lesson-bet"
          onSubmit={(event) => {
            event.preventDefault();
            if (guess.trim()) placeBet(guess.trim());
          }}
        >
          <p>{w.betAsk}</p>
          <label>
            <span>{w.betField}</span>
            <input value={guess} onChange={(event) => setGuess(event.target.value)} inputMode="decimal" />
          </label>
          <Button type="submit" disabled={!guess.trim()}>
            {w.bet}
          </Button>
          <Button type="button" variant="ghost" onClick={() => placeBet(null)}>
            {w.noIdea}
          </Button>
        </form>
      ) : (
        <>
          {card.aposta && state.aposta !== null && state.aposta !== undefined ? <p className="cx-quiet">{w.betShown(state.aposta)}</p> : null}
          {card.constroi ? (
            <Build card={card} state={state} change={change} />
          ) : shown.resposta !== undefined ? (
            state.estado === "resolvido" ? (
              <p role="status" className="cx-lesson-right">
                {note?.text ?? w.right(shown.resposta)}
              </p>
            ) : (
              <form
                className="cx-lesson-answer"
                onSubmit={(event) => {
                  event.preventDefault();
                  check();
                }}
              >
                <label>
                  <span>{w.answerField}</span>
                  <input value={typed} onChange={(event) => setTyped(event.target.value)} />
                </label>
                <Button type="submit" disabled={!typed.trim()}>
                  {w.check}
                </Button>
                <Button type="button" variant="ghost" onClick={openSolution}>
                  {w.dontKnow}
                </Button>
                {note ? <p role={note.alert ? "alert" : "status"}>{note.text}</p> : null}
              </form>
            )
          ) : !tried ? (
            <Button onClick={() => change((now) => ({ ...now, estado: "tentado" }))}>{w.tried}</Button>
          ) : null}
        </>
      )}
      <div className="cx-lesson-card-actions">
        {hints.length > 0 && state.estado !== "resolvido" ? (
          <Button variant="ghost" disabled={(state.pistas ?? 0) >= hints.length} onClick={() => change((now) => ({ ...now, pistas: Math.min(hints.length, (now.pistas ?? 0) + 1) }))}>
            {(state.pistas ?? 0) > 0 ? w.hintSeen(state.pistas, hints.length) : w.hint}
          </Button>
        ) : null}
        {tried && !solutionOpen && (shown.resolucao ?? []).length > 0 ? (
          <Button variant="ghost" onClick={openSolution}>
            {w.seeSolution}
          </Button>
        ) : null}
        <Button variant="ghost" onClick={() => setAsking(true)}>
          {w.ask}
        </Button>
      </div>
      <Hints hints={hints} seen={Math.min(state.pistas ?? 0, hints.length)} onMore={() => change((now) => ({ ...now, pistas: Math.min(hints.length, (now.pistas ?? 0) + 1) }))} clips={made ? null : hintClips(found?.lesson, card)} />
      {solutionOpen ? <Solution shown={shown} /> : null}
      <Variants card={card} state={stored} change={changeStored} lessonKey={lessonKey} lang={lang} shown={made} />
      {asking ? <CardQuestions lessonKey={lessonKey} found={found} card={card} state={state} change={changeStored} lines={[]} made={made} onClose={() => setAsking(false)} /> : null}
    </article>
  );
}

const markLines = (lines) => invoke("mark_lines", { lines, notation: currentNotation().key });

export function ExerciseCard({ lessonKey, found, card, lang }) {
  const w = words.lessonWords;
  const [stored, changeStored] = useCard(lessonKey, card);
  const made = useShown(lessonKey, card, stored, lang);
  const shown = made ?? card;
  const state = working(stored, made);
  const change = changeWorking(changeStored, made);
  const sheet = useMemo(() => sheetOf(shown), [shown]);
  const lines = useMemo(() => state.linhas ?? [], [state.linhas]);
  const [results, setResults] = useState([]);
  const [draft, setDraft] = useState("");
  const [menu, setMenu] = useState(null); // null, "solution-ask", "solution"
  const [asking, setAsking] = useState(false);
  const [idle, setIdle] = useState(false);
  const generation = useRef(0);
  const hints = shown.pistas ?? [];
  const texts = lines.map((line) => line.texto);

  // Every change rejudges all lines.
  useEffect(() => {
    const mine = ++generation.current;
    judgeLines(sheet, texts, { markLines }).then((judged) => {
      if (mine !== generation.current) return;
      setResults(judged);
      const solved = sheetSolved(sheet, texts, judged, shown.resposta);
      const wrong = texts.filter((_, at) => ["errada", "lados"].includes(judged[at]?.state));
      if ((solved && state.estado !== "resolvido") || wrong.some((line) => !(state.deslizes ?? []).includes(line))) {
        change((now) => ({ ...now, estado: solved ? "resolvido" : now.estado, deslizes: [...new Set([...(now.deslizes ?? []), ...wrong])] }));
        if (solved && made) changeStored((now) => countSolved(now, made.nivel, (state.pistas ?? 0) > 0 || (state.passos_dados ?? 0) > 0 || state.viu_resolucao === true));
      }
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [sheet, JSON.stringify(texts)]);

  // A hint is offered after 25 seconds without a new line.
  useEffect(() => {
    setIdle(false);
    const timer = setTimeout(() => setIdle(true), HINT_AFTER_MS);
    return () => clearTimeout(timer);
  }, [lines.length]);

  const last = results[results.length - 1];
  const lastWrong = last && ["errada", "lados", "aparte", "repetida", "nao-lida"].includes(last.state);
  const wrongCount = results.filter((result) => ["errada", "lados"].includes(result.state)).length;
  const offerHint = hints.length > 0 && (state.pistas ?? 0) === 0 && state.estado !== "resolvido" && (wrongCount >= 2 || idle);

  function addLine(text, given = false) {
    const line = text.trim();
    if (!line) return;
    change((now) => ({ ...now, estado: now.estado === "aberto" ? "tentado" : now.estado, linhas: [...(now.linhas ?? []), { texto: line, ...(given ? { dado: true } : {}) }] }));
  }
  // Lines read from the hand or a photograph, kept at once.
  function addLines(texts) {
    const added = texts.map((text) => text.trim()).filter(Boolean);
    if (added.length === 0) return;
    change((now) => ({ ...now, estado: now.estado === "aberto" ? "tentado" : now.estado, linhas: [...(now.linhas ?? []), ...added.map((texto) => ({ texto }))] }));
  }
  function removeLast() {
    change((now) => ({ ...now, linhas: (now.linhas ?? []).slice(0, -1) }));
  }
  function giveStep() {
    const step = nextStep(sheet, results);
    if (!step) return;
    change((now) => {
      const kept = lastWrong ? (now.linhas ?? []).slice(0, -1) : now.linhas ?? [];
      return { ...now, estado: now.estado === "aberto" ? "tentado" : now.estado, passos_dados: (now.passos_dados ?? 0) + 1, linhas: [...kept, { texto: step, dado: true }] };
    });
  }
  function openSolution() {
    setMenu("solution");
    change((now) => ({ ...now, viu_resolucao: now.estado !== "resolvido" ? true : now.viu_resolucao }));
  }
  const moreHint = () => change((now) => ({ ...now, pistas: Math.min(hints.length, (now.pistas ?? 0) + 1) }));
  const reason = (at) => {
    const given = lines[at]?.dado;
    const solutionLine = given ? shown.resolucao?.find((line) => sheet.solution.includes(lines[at].texto) && line.latex) : null;
    return solutionLine?.porque ?? null;
  };

  return (
    <article className="cx-lesson-card" aria-label={w.exercise(card.numero)}>
      <h3>{w.exercise(card.numero)}</h3>
      <Blocks blocks={shown.enunciado} />
      <h4>{w.yourWorking}</h4>
      <ol className="cx-lesson-sheet">
        {sheet.given.map((line, at) => (
          <li key={`g${at}`} className="cx-lesson-line cx-state-dada">
            <span className="cx-lesson-line-text">{line}</span>
            <span className="cx-quiet">{w.states.dada}</span>
          </li>
        ))}
        {lines.map((line, at) => {
          const result = results[at];
          const state = result?.state ?? "nao-lida";
          const said = typeof w.states[state] === "function" ? w.states[state](result?.line ?? sheet.given.length) : w.states[state];
          return (
            <li key={at} className={`cx-lesson-line cx-state-${state}`}>
              <span className="cx-lesson-line-text">{line.texto}</span>
              {line.dado ? <span className="cx-lesson-given">{w.givenByLumaro}</span> : null}
              {result ? (
                <span className="cx-lesson-verdict">
                  {said}
                  {state === "lados" && result.values ? ` ${result.values.join(" ≠ ")}` : null}
                  {state === "errada" && result.values ? ` ${w.worth(result.values[0], result.values[1])}` : null}
                  {result.note === "rounded" ? ` ${w.rounded}` : null}
                  {result.note === "notRounded" ? ` ${w.notRounded}` : null}
                  {result.witness ? ` ${w.triedValue(result.witness.symbol, result.witness.value, result.witness.solves, result.witness.fails)}` : null}
                </span>
              ) : null}
              {line.dado && reason(at) ? (
                <span className="cx-quiet">
                  <Runs runs={reason(at)} />
                </span>
              ) : null}
            </li>
          );
        })}
      </ol>
      {state.estado === "resolvido" ? (
        <p role="status" className="cx-lesson-right">
          {w.solved}
        </p>
      ) : (
        <AnswerModes lines={[...sheet.given, ...texts]} onLines={addLines}>
          <form
            className="cx-lesson-line-form"
            onSubmit={(event) => {
              event.preventDefault();
              addLine(draft);
              setDraft("");
            }}
          >
            <label>
              <span>{w.lineField(sheet.given.length + lines.length + 1)}</span>
              <input value={draft} onChange={(event) => setDraft(event.target.value)} autoComplete="off" spellCheck="false" />
            </label>
            <Button type="submit" disabled={!draft.trim()}>
              {w.addLine}
            </Button>
          </form>
        </AnswerModes>
      )}
      {lastWrong && state.estado !== "resolvido" ? (
        <Button variant="ghost" onClick={removeLast}>
          {w.rewrite(sheet.given.length + lines.length)}
        </Button>
      ) : null}
      {offerHint ? (
        <p className="cx-lesson-offer">
          {w.wantHint}{" "}
          <Button variant="ghost" onClick={moreHint}>
            {w.giveHint}
          </Button>
        </p>
      ) : null}
      <details className="cx-lesson-help">
        <summary>{w.helpMenu}</summary>
        <ul>
          {hints.length > 0 ? (
            <li>
              <Button variant="ghost" disabled={(state.pistas ?? 0) >= hints.length} onClick={moreHint}>
                {(state.pistas ?? 0) > 0 ? w.hintSeen(Math.min(state.pistas, hints.length), hints.length) : w.hint}
              </Button>
              <span className="cx-quiet">{w.hintNote}</span>
            </li>
          ) : null}
          <li>
            <Button variant="ghost" onClick={giveStep} disabled={state.estado === "resolvido"}>
              {w.nextStep}
            </Button>
            <span className="cx-quiet">{w.nextStepNote}</span>
          </li>
          <li>
            <Button variant="ghost" onClick={() => (lines.length === 0 ? setMenu("solution-ask") : openSolution())}>
              {w.solution}
            </Button>
            <span className="cx-quiet">{w.solutionNote}</span>
          </li>
          <li>
            <Button variant="ghost" onClick={() => setAsking(true)}>
              {w.ask}
            </Button>
            <span className="cx-quiet">{w.askNote}</span>
          </li>
          {sheet.mode === "calculation" ? (
            <li>
              <span>{w.tools}</span> <span className="cx-quiet">{w.toolsNote}</span>
            </li>
          ) : null}
        </ul>
      </details>
      {menu === "solution-ask" ? (
        <div className="cx-lesson-offer" role="status">
          <p>{w.tryFirst}</p>
          <Button
            variant="ghost"
            onClick={() => {
              setMenu(null);
              moreHint();
            }}
          >
            {w.giveHint}
          </Button>
          <Button variant="ghost" onClick={openSolution}>
            {w.seeNow}
          </Button>
        </div>
      ) : null}
      <Hints hints={hints} seen={Math.min(state.pistas ?? 0, hints.length)} onMore={moreHint} clips={made ? null : hintClips(found?.lesson, card)} />
      {menu === "solution" ? <Solution shown={shown} /> : null}
      {lines.length > 0 ? (
        <p className="cx-quiet">{w.record({ lines: lines.length, slips: (state.deslizes ?? []).length, hints: Math.min(state.pistas ?? 0, hints.length), steps: state.passos_dados ?? 0 })}</p>
      ) : null}
      <Variants card={card} state={stored} change={changeStored} lessonKey={lessonKey} lang={lang} shown={made} />
      {asking ? (
        <CardQuestions
          lessonKey={lessonKey}
          found={found}
          card={card}
          state={state}
          change={changeStored}
          lines={lines.map((line, at) => ({ linha: line.texto, marca: results[at]?.state ?? "nao-lida" }))}
          made={made}
          onClose={() => setAsking(false)}
        />
      ) : null}
    </article>
  );
}
