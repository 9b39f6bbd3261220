// The small Portuguese notation of live figures: a figure is one or more
// panels, each of a kind with its fields as texts. This module reads the
// fields every kind shares (controls, readouts, sentences, the tour), writes
// the "{expression}" pieces of any field with the current values, and gathers
// the authoring errors that keep a figure from being drawn live.
//
// Reading is pure: the same description always gives the same figure, and an
// error names its field and item, so that a book's author can mend it.
import { FUNCTION_NAMES, GRAPH_FUNCTIONS, conditionReadable, evaluate, holds, readable, writeNumber } from "./expressions.js";

export const KINDS = Object.freeze([
  "desenho",
  "grafico",
  "barras",
  "venn",
  "tabela",
  "circular",
  "relacao",
  "balanca",
  "arvore",
  "diagrama-de-pontos",
  "histograma",
]);

// Whole-panel interactions some kinds take in place of a control.
export const INTERACTIONS = Object.freeze({
  relacao: ["liga", "escolhe"],
  tabela: ["escolhe linha", "escolhe casa"],
  "diagrama-de-pontos": ["edita"],
  desenho: ["traça caminho", "escolhe 3 pontos", "escolhe 4 pontos"],
});

// The fields whose drawn values go with the figure's state when the learner
// asks about it.
export const DRAWN_FIELDS = Object.freeze(["funcoes", "retas", "pontos", "segmentos", "curvas", "textos", "tracos", "linhas", "parametricas"]);

const OPENERS = { "«": "»", "{": "}", "(": ")" };

// Splits at `separator` outside «», {}, () and double quotes.
export function splitTop(text, separator) {
  const source = String(text ?? "");
  const parts = [];
  const stack = [];
  let quoted = false;
  let from = 0;
  for (let i = 0; i < source.length; i += 1) {
    const c = source[i];
    if (quoted) {
      if (c === '"') quoted = false;
      continue;
    }
    if (c === '"') quoted = true;
    else if (OPENERS[c]) stack.push(OPENERS[c]);
    else if (stack.length > 0 && c === stack[stack.length - 1]) stack.pop();
    else if (stack.length === 0 && source.startsWith(separator, i)) {
      parts.push(source.slice(from, i));
      from = i + separator.length;
      i = from - 1;
    }
  }
  parts.push(source.slice(from));
  return parts.map((part) => part.trim()).filter((part) => part !== "");
}

// A field as its items, each item as its parts.
export const fieldItems = (text) => splitTop(text, ";").map((item) => splitTop(item, ", "));

const QUOTED = /^«(.*)»$/s;
const unquote = (text) => QUOTED.exec(text)?.[1] ?? null;
const NAME = /^[A-Za-zÀ-ÿ][A-Za-zÀ-ÿ0-9_']*$/;
const RESERVED = /^(f\d+|s\d+|cortes\d+)$/;

const CONTROL_FORMS = "«nome de A a B, …» ou «nome entre «a», «b»», …";
const unreadableItem = (field, item, forms) => `em ${field}, «${item}» não se sabe ler${forms ? `: ${forms}` : ""}`;

function nameProblem(name, taken) {
  if (!NAME.test(name)) return `o nome «${name}» tem de começar por uma letra`;
  if (FUNCTION_NAMES.includes(name) || RESERVED.test(name)) return `o nome «${name}» está reservado`;
  if (taken.has(name)) return `o nome «${name}» aparece duas vezes`;
  return null;
}

const constant = (text) => {
  const value = evaluate(text, {});
  return typeof value === "number" ? value : null;
};

// One control of `varia` from its parts, or {error}.
function readControl(parts, kind, taken) {
  const item = parts.join(", ");
  const [head, ...rest] = parts;
  if ((INTERACTIONS[kind] ?? []).includes(head) && rest.length === 0) return { interaction: head };
  let control;
  let options = rest;
  const slider = /^(\S+) de (.+) a (.+)$/.exec(head);
  const choice = /^(\S+) entre («.*»)$/.exec(head);
  if (slider) {
    const [min, max] = [constant(slider[2]), constant(slider[3])];
    if (min === null || max === null) return { error: unreadableItem("varia", item, CONTROL_FORMS) };
    if (!(min < max)) return { error: `em varia, «${item}»: o início tem de ser menor do que o fim` };
    control = { name: slider[1], type: "slider", min, max, step: (max - min) / 100, start: min, places: 2 };
  } else if (choice) {
    const labels = [unquote(choice[2])];
    while (options.length > 0 && unquote(options[0]) !== null) {
      labels.push(unquote(options[0]));
      options = options.slice(1);
    }
    if (labels.length < 2) return { error: `em varia, «${item}»: uma escolha precisa de duas opções pelo menos` };
    control = { name: choice[1], type: "choice", labels, min: 1, max: labels.length, step: 1, start: 1, places: 0 };
  } else {
    return { error: unreadableItem("varia", item, CONTROL_FORMS) };
  }
  const problem = nameProblem(control.name, taken);
  if (problem) return { error: `em varia, ${problem}` };
  control.label = control.name;
  for (const option of options) {
    const error = applyOption(control, option);
    if (error) return { error: `em varia, em «${item}», ${error}` };
  }
  if (control.start < control.min - 1e-12 || control.start > control.max + 1e-12) {
    return { error: `em varia, em «${item}», o começo fica fora do intervalo` };
  }
  return { control };
}

function applyOption(control, option) {
  let match;
  const label = unquote(option);
  if (label !== null) control.label = label;
  else if ((match = /^passo (.+)$/.exec(option))) {
    const step = constant(match[1]);
    if (step === null || !(step > 0)) return `«${option}»: o passo tem de ser maior do que zero`;
    control.step = step;
  } else if ((match = /^começa em (.+)$/.exec(option))) {
    const named = unquote(match[1]);
    if (named !== null) {
      const index = control.labels?.indexOf(named) ?? -1;
      if (index < 0) return `«${option}»: «${named}» não é uma das opções`;
      control.start = index + 1;
    } else {
      const start = constant(match[1]);
      if (start === null) return `«${option}» não se sabe ler`;
      control.start = start;
    }
  } else if ((match = /^chama-se («.*»)$/.exec(option))) control.label = unquote(match[1]);
  else if ((match = /^em (.+)$/.exec(option))) control.unit = match[1];
  else if ((match = /^casas (\d+)$/.exec(option))) control.places = Number(match[1]);
  else if ((match = /^leva um ponto pela curva(?: (\d+))?$/.exec(option))) control.curve = Number(match[1] ?? 1);
  else if ((match = /^arrasta \((.+), (.+)\)$/.exec(option))) {
    if (!readable(match[1]) || !readable(match[2])) return `«${option}» não se sabe ler`;
    control.drag = { at: [match[1], match[2]] };
  } else if ((match = /^arrasta ([A-Z][0-9']?) com (\S+)$/.exec(option))) control.drag = { point: match[1], with: match[2] };
  else if ((match = /^arrasta ([A-Z][0-9']?)$/.exec(option))) control.drag = { point: match[1] };
  else if ((match = /^no eixo (x|y)$/.exec(option))) control.axis = match[1];
  else if (option === "num cursor") control.cursor = true;
  else if ((match = /^sorteia(?: («.*»))?$/.exec(option))) control.draw = match[1] ? unquote(match[1]) : "";
  else if (option === "escondida") control.hidden = true;
  else return `«${option}» não se sabe ler`;
  return null;
}

// A readout of `mostra`: "<label> = <expression>[ em <unit>], casas <d>".
function readReadout(parts) {
  const item = parts.join(", ");
  const [head, ...options] = parts;
  const at = head.lastIndexOf(" = ");
  if (at < 0) return { error: unreadableItem("mostra", item, "«nome = expressão, casas 2»") };
  const label = unquote(head.slice(0, at).trim()) ?? head.slice(0, at).trim();
  let expression = head.slice(at + 3).trim();
  let unit = null;
  const unitAt = expression.lastIndexOf(" em ");
  if (unitAt >= 0) {
    unit = expression.slice(unitAt + 4).trim();
    expression = expression.slice(0, unitAt).trim();
  }
  if (!readable(expression)) return { error: unreadableItem("mostra", item, "«nome = expressão, casas 2»") };
  let places = 2;
  for (const option of options) {
    const match = /^casas (\d+)$/.exec(option);
    if (!match) return { error: `em mostra, em «${item}», «${option}» não se sabe ler` };
    places = Number(match[1]);
  }
  return { readout: { label, expression, unit, places } };
}

// A sentence of `diz`: "«text» se <condition>" or the final "«text»".
function readSentence(parts) {
  const item = parts.join(", ");
  const match = /^(«.*») se (.+)$/s.exec(item);
  if (match) {
    if (!conditionReadable(match[2])) return { error: unreadableItem("diz", item, "«frase» se condição") };
    return { sentence: { text: unquote(match[1]), when: match[2] } };
  }
  const text = unquote(item);
  if (text === null) return { error: unreadableItem("diz", item, "«frase» se condição") };
  return { sentence: { text, when: null } };
}

// One action of a step.
function readAction(text) {
  let match;
  if ((match = /^mostra (.+)$/.exec(text))) return { kind: "show", what: match[1] };
  if ((match = /^põe (\S+) em (.+)$/.exec(text))) return readable(match[2]) ? { kind: "set", name: match[1], value: match[2] } : null;
  if ((match = /^anima (\S+) de (.+) a (.+)$/.exec(text)))
    return readable(match[2]) && readable(match[3]) ? { kind: "animate", name: match[1], from: match[2], to: match[3] } : null;
  if ((match = /^espera (.+) («.*»)$/s.exec(text)))
    return conditionReadable(match[1]) ? { kind: "wait", condition: match[1], done: unquote(match[2]) } : null;
  if ((match = /^pede (.+) («.*»)$/s.exec(text))) return readable(match[1]) ? { kind: "ask", value: match[1], done: unquote(match[2]) } : null;
  return null;
}

// A step of `passos`: "«sentence» <actions>", the actions after the
// sentence and in the parts that follow.
function readStep(parts) {
  const item = parts.join(", ");
  const match = /^«([^»]*)»\s*(.*)$/s.exec(parts[0]);
  if (!match) return { error: unreadableItem("passos", item, "«frase» põe a em 1, …") };
  const actions = [];
  for (const text of [match[2], ...parts.slice(1)].map((piece) => piece.trim()).filter(Boolean)) {
    const action = readAction(text);
    if (!action) return { error: `em passos, em «${item}», «${text}» não se sabe ler` };
    actions.push(action);
  }
  return { step: { sentence: match[1], actions } };
}

function readList(field, text, read, key, errors) {
  const out = [];
  for (const parts of fieldItems(text)) {
    const result = read(parts);
    if (result.error) errors.push(result.error);
    else out.push(result[key]);
  }
  return out;
}

// The style words of strokes, points and texts.
const STYLE_WORDS = new Set([
  "verde",
  "laranja",
  "azul",
  "vermelho",
  "vermelha",
  "amarelo",
  "amarela",
  "preto",
  "preta",
  "roxo",
  "roxa",
  "cinzento",
  "cinzenta",
  "rosa",
  "ciano",
  "tracejado",
  "pontilhado",
  "grosso",
  "fino",
  "cheio",
  "seta",
  "seta-dupla",
  "reto",
  "aberto",
  "acima",
  "abaixo",
  "esquerda",
  "direita",
  "sem-setas",
  "sem-contorno",
  "grande",
  "pontos",
]);
export const isStyleWord = (word) => STYLE_WORDS.has(word) || /^(inicio|fim)-(seta|aberta|fechada|nada)$/.test(word);

// An item as its body, its trailing style words and its «label», if any.
export function styled(item) {
  let label = null;
  const text = String(item).replace(/«([^»]*)»/, (_, inside) => {
    label = inside;
    return " ";
  });
  const words = text.trim().split(/\s+/).filter(Boolean);
  let end = words.length;
  while (end > 0 && isStyleWord(words[end - 1])) end -= 1;
  return { body: words.slice(0, end).join(" "), words: words.slice(end), label };
}

// A graph's functions, as the expressions of its `funcoes` without their
// style words and names.
export const functionTexts = (campos) => splitTop(campos?.funcoes, ";").map((item) => styled(item).body);

// The "{…}" pieces of a text.
const PIECE = /\{([^{}]*)\}/g;
export const piecesOf = (text) => [...String(text ?? "").matchAll(PIECE)].map((match) => match[1]);

// Reads a figure. Answers {panels, controls (in order of first
// declaration), errors}; a figure with errors is not drawn live.
export function readFigure(figura) {
  const errors = [];
  const panels = [];
  const controls = [];
  const list = Array.isArray(figura?.paineis) ? figura.paineis : [];
  if (list.length === 0) errors.push("a figura não tem painéis");
  list.forEach((panel, index) => {
    const kind = panel?.kind;
    const campos = panel?.campos && typeof panel.campos === "object" ? panel.campos : {};
    if (!KINDS.includes(kind)) errors.push(`o painel ${index + 1} é de um tipo que não se conhece: «${String(kind)}»`);
    // A name is given once per panel. A later panel may declare a name an
    // earlier one has: it is the same value, shown where it was first
    // declared; the later declaration still gives this panel its handle.
    const own = [];
    const declared = [];
    const interactions = [];
    const here = new Set();
    for (const parts of fieldItems(campos.varia)) {
      const result = readControl(parts, kind, here);
      if (result.error) errors.push(result.error);
      else if (result.interaction) interactions.push(result.interaction);
      else {
        const control = { ...result.control, panel: index };
        here.add(control.name);
        own.push(control.name);
        declared.push(control);
        const first = controls.find((entry) => entry.name === control.name);
        if (!first) {
          controls.push(control);
        } else if (first.type !== control.type || first.min !== control.min || first.max !== control.max || String(first.labels) !== String(control.labels)) {
          errors.push(`em varia, o nome «${control.name}» já foi dado a um comando diferente no painel ${first.panel + 1}`);
        }
      }
    }
    const readouts = readList("mostra", campos.mostra, readReadout, "readout", errors);
    const sentences = readList("diz", campos.diz, readSentence, "sentence", errors);
    const steps = readList("passos", campos.passos, readStep, "step", errors);
    for (const [field, text] of Object.entries(campos)) {
      for (const piece of piecesOf(text)) {
        if (!readable(expressionOf(piece).expression)) errors.push(`em ${field}, «{${piece}}» não se sabe ler`);
      }
    }
    panels.push({ kind, campos, controls: own, declared, interactions, readouts, sentences, steps });
  });
  const names = new Set(controls.map((control) => control.name));
  for (const control of controls) {
    const other = control.drag?.with;
    if (other && !controls.some((entry) => entry.name === other && entry.type === "slider" && entry.name !== control.name)) {
      errors.push(`em varia, «arrasta ${control.drag.point} com ${other}»: «${other}» não é nenhum dos outros cursores da figura`);
    }
  }
  for (const panel of panels) {
    for (const step of panel.steps) {
      for (const action of step.actions) {
        if ((action.kind === "set" || action.kind === "animate") && !names.has(action.name)) {
          errors.push(`em passos, «${action.name}» não é nenhum dos valores da figura`);
        }
      }
    }
  }
  return { panels, controls, errors };
}

// Whether a block's figure is drawn live: some panel holds an expression or
// a control.
export function isLive(figura) {
  const list = Array.isArray(figura?.paineis) ? figura.paineis : [];
  return list.some((panel) =>
    Object.entries(panel?.campos ?? {}).some(([field, text]) => (field === "varia" && String(text).trim() !== "") || /\{[^{}]+\}/.test(String(text))),
  );
}

// The values a panel's texts are written with: the figure's, and for a
// graph its own functions, called as "f1(…)", "f2(…)", ….
export function panelValues(panel, values) {
  if (panel?.kind !== "grafico" || !panel.campos?.funcoes) return values;
  return { ...values, [GRAPH_FUNCTIONS]: functionTexts(panel.campos) };
}

// The starting values of a figure's controls.
export const startValues = (figure) => Object.fromEntries(figure.controls.map((control) => [control.name, control.start]));

// The labels of the choice controls at the given values.
export function labelsAt(figure, values) {
  const labels = {};
  for (const control of figure.controls) {
    if (control.type !== "choice") continue;
    labels[control.name] = control.labels[Math.round(values[control.name] ?? 1) - 1] ?? null;
  }
  return labels;
}

// A piece "{expression}" may end in ", casas d".
function expressionOf(piece) {
  const match = /^(.*), casas (\d+)$/s.exec(piece);
  return match ? { expression: match[1], places: Number(match[2]) } : { expression: piece, places: 2 };
}

// A text with its "{…}" pieces written at `values`: numbers with a decimal
// comma, a quoted text as it is, a choice's name as its label, "—" for a
// piece without a value.
export function fill(text, values, labels = {}) {
  // One text makes at most so many calls, whatever its pieces.
  const budget = { calls: 0 };
  return String(text ?? "").replace(PIECE, (_, piece) => {
    const { expression, places } = expressionOf(piece);
    const name = expression.trim();
    if (Object.prototype.hasOwnProperty.call(labels, name) && labels[name] !== null) return labels[name];
    const value = evaluate(expression, values, budget);
    if (typeof value === "string") return value;
    return writeNumber(value, places);
  });
}

// A readout's value as written.
export function readoutText(readout, values) {
  const value = evaluate(readout.expression, values);
  const written = writeNumber(typeof value === "number" ? value : NaN, readout.places);
  return readout.unit && written !== "—" ? `${written} ${readout.unit}` : written;
}

// The sentence shown at `values`: the first whose condition holds.
export function sentenceAt(sentences, values) {
  return sentences.find((sentence) => sentence.when === null || holds(sentence.when, values) === true) ?? null;
}

// The values a step's actions set when it is entered, as targets to ease
// to: {name: {from?, to}}.
export function stepTargets(step, values) {
  const targets = {};
  for (const action of step?.actions ?? []) {
    if (action.kind === "set") {
      const to = evaluate(action.value, values);
      if (typeof to === "number") targets[action.name] = { to };
    } else if (action.kind === "animate") {
      const from = evaluate(action.from, values);
      const to = evaluate(action.to, values);
      if (typeof from === "number" && typeof to === "number") targets[action.name] = { from, to };
    }
  }
  return targets;
}

// What a step's "mostra …" actions show: the names lit while it is the
// current step.
export const stepShown = (step) => (step?.actions ?? []).filter((action) => action.kind === "show").map((action) => action.what.trim());

// Whether the learner has done what a step waits for: reached its
// condition, or given the value it asks for (`given`, as typed, with a
// decimal point or comma).
export function stepDone(step, values, given = null) {
  const wait = step?.actions?.find((action) => action.kind === "wait");
  if (wait) return holds(wait.condition, values) === true;
  const ask = step?.actions?.find((action) => action.kind === "ask");
  if (!ask) return null;
  const expected = evaluate(ask.value, values);
  const typed = given === null || String(given).trim() === "" ? null : evaluate(String(given), {});
  if (typeof expected !== "number" || typeof typed !== "number") return false;
  return Math.abs(expected - typed) <= 0.005 * Math.max(1, Math.abs(expected));
}

// A slider's value put on its steps and inside its range.
export function snap(control, value) {
  if (!Number.isFinite(value)) return control.start;
  const stepped = control.min + Math.round((value - control.min) / control.step) * control.step;
  const rounded = Number(stepped.toFixed(10));
  return Math.min(control.max, Math.max(control.min, rounded));
}

// A control's value as shown beside it.
export function controlText(control, value) {
  if (control.type === "choice") return control.labels[Math.round(value) - 1] ?? "";
  const written = writeNumber(value, control.places);
  return control.unit ? `${written}${control.unit === "°" ? "" : " "}${control.unit}` : written;
}

// What the learner did with a panel's interaction, as the fields it stands
// for: the arrows drawn, the dots, the lit cells, the path or the points.
function pickLines(pick) {
  if (!pick) return [];
  const lines = [];
  if (pick.arrows) lines.push(`setas: ${pick.arrows.map(([from, to]) => `${from} → ${to}`).join("; ")}`);
  if (pick.chosen && !Array.isArray(pick.chosen)) lines.push(`escolhido: ${pick.chosen.text}`);
  if (pick.counts) lines.push(`valores: ${pick.counts.map(([value, count]) => `${writeNumber(value, Number.isInteger(value) ? 0 : 2)} ${count}`).join("; ")}`);
  if (pick.row) lines.push(`acesas: linha ${pick.row}`);
  if (pick.cell) lines.push(`acesas: ${pick.cell[0]},${pick.cell[1]}`);
  if (pick.path?.length) lines.push(`caminho: ${pick.path.join("–")}`);
  if (Array.isArray(pick.chosen) && pick.chosen.length > 0) lines.push(`escolhidos: ${pick.chosen.join(", ")}`);
  return lines;
}

// The figure's state as sent when the learner asks about it: one text per
// panel with its title, controls, readouts, sentence, step and strokes, and
// what the learner did with its interaction (`picks`, by panel).
export function stateText(figure, plain, stepIndex = {}, picks = {}) {
  const labels = labelsAt(figure, plain);
  return figure.panels.map((panel, index) => {
    const lines = [];
    const values = panelValues(panel, plain);
    lines.push(panel.campos.titulo ? fill(panel.campos.titulo, values, labels) : `Painel ${index + 1}: `);
    for (const name of panel.controls) {
      const control = figure.controls.find((entry) => entry.name === name);
      lines.push(`${control.label}: ${controlText(control, values[name])}`);
    }
    for (const readout of panel.readouts) lines.push(`${readout.label} = ${readoutText(readout, values)}`);
    const sentence = sentenceAt(panel.sentences, values);
    if (sentence) lines.push(fill(sentence.text, values, labels));
    if (panel.steps.length > 0) lines.push(`passo ${(stepIndex[index] ?? 0) + 1} de ${panel.steps.length}`);
    for (const field of DRAWN_FIELDS) {
      if (panel.campos[field]) lines.push(`${field}: ${fill(panel.campos[field], values, labels)}`);
    }
    lines.push(...pickLines(picks[index]));
    return lines.join("\n");
  });
}

// A block's description shown as a caption: without its tail from "Pode
// variar:" or "Pode mover-se:" on.
export function captionOf(texto) {
  const text = String(texto ?? "");
  const cuts = ["Pode variar:", "Pode mover-se:"].map((mark) => text.indexOf(mark)).filter((at) => at >= 0);
  return (cuts.length > 0 ? text.slice(0, Math.min(...cuts)) : text).trim();
}
