// The lesson-question record a question about a book lesson, or one of its
// cards, sends with `account_lesson_ask`, and the place it is asked from.
import { questionText } from "../questions/ask.js";
import { runsText } from "./content.js";

// The question context holds 12,000 characters; the lesson's text may take
// what is left of them after 10,000 for the rest of the record.
export const CONTEXT_LIMIT = 12000;
export const TEXT_LIMIT = CONTEXT_LIMIT - 10000;
export const CONVERSATION = 4;

export const lessonPlace = (key, number = null) => (number === null ? `licao:${key}` : `licao:${key}#${number}`);

function blockText(block) {
  switch (block.tipo) {
    case "secao":
      return block.texto;
    case "paragrafo":
      return runsText(block.partes);
    case "formula":
      return block.latex;
    case "lista":
      return (block.itens ?? []).map(runsText).join("\n");
    case "problema":
    case "exercicio":
      return (block.enunciado ?? []).map(blockText).join("\n");
    default:
      return "";
  }
}

// The lesson's sections: the blocks up to each "secao" heading.
function sectionsOf(lesson) {
  const sections = [[]];
  for (const block of lesson.blocos ?? []) {
    if (block.tipo === "titulo") continue;
    if (block.tipo === "secao" && sections[sections.length - 1].length > 0) sections.push([]);
    sections[sections.length - 1].push(block);
  }
  return sections;
}

// The lesson's text; a long one becomes its first section, "[…]" and the
// section that holds the card, joined by blank lines.
export function lessonText(lesson, card = null) {
  const sections = sectionsOf(lesson);
  const textOf = (section) => section.map(blockText).filter(Boolean).join("\n\n");
  const whole = sections.map(textOf).filter(Boolean).join("\n\n");
  if (Array.from(whole).length <= TEXT_LIMIT) return whole;
  const holding = card ? sections.findIndex((section) => section.includes(card)) : -1;
  if (holding <= 0) return textOf(sections[0]);
  return [textOf(sections[0]), "[…]", textOf(sections[holding])].join("\n\n");
}

// The record: `found` is the lesson as `findLesson` answers it; `card` the
// card asked about (null for the whole lesson) with its `state`, the lines on
// its sheet (`lines`: [{linha, marca}]) and `made` (the variant on show).
export function lessonQuestion({ found, card = null, state = null, lines = [], made = null, question, earlier = [], courseName, pathTitle }) {
  const trabalho = [];
  if (card?.tipo === "problema") {
    if (state?.aposta !== undefined) trabalho.push({ linha: `Aposta: ${state.aposta ?? "?"}`, marca: "dada", diz: "" });
    for (const answer of state?.respostas ?? []) trabalho.push({ linha: answer.texto, marca: answer.certa ? "certa" : "errada", diz: "" });
  } else for (const line of lines) trabalho.push({ linha: line.linha, marca: line.marca, diz: "" });
  const hints = (made ?? card)?.pistas ?? [];
  return {
    caminho: { curso: courseName, caminho: pathTitle, livro: found.path.obra || found.path.livro, antes: found.before },
    licao: { id: found.lesson.id, titulo: found.lesson.titulo, texto: lessonText(found.lesson, card) },
    sobre: {
      tipo: card ? card.tipo : "licao",
      numero: card ? card.numero : null,
      linha: lines.length > 1 ? lines.length : null,
      feito: made ? { enunciado: (made.enunciado ?? []).map(blockText).join("\n"), resposta: made.resposta ?? null, nivel: made.nivel } : null,
    },
    trabalho,
    ajudas: {
      pistas: state?.pistas ?? 0,
      de: hints.length,
      passos_dados: state?.passos_dados ?? 0,
      resolucao_aberta: state?.viu_resolucao === true,
      resolvido: state?.estado === "resolvido",
    },
    conversa: earlier.slice(-CONVERSATION).map((entry) => ({ pergunta: entry.pergunta, resposta: entry.resposta })),
    pergunta: questionText(question),
  };
}
