// The dock's state, one for the whole corrector: open or not, the open tool
// (none shows the list), folded to a strip, and a counter bumped by every
// request so that a tool re-reads what it was handed. Each tool keeps its
// inputs between openings. Lessons and book pages open a tool pre-filled
// with `openTool`.
import { useCallback, useEffect, useState } from "react";

import { currentNotation } from "../notation.js";
import { readKey, writeKey } from "../common/storage.js";
import { newSeed } from "./simulate.js";

export const WIDTH_KEY = "lumaro-ferramentas-largura";
export const WIDTH_MIN = 360;
export const WIDTH_MAX = 560;
export const WIDTH_FIRST = 420;
export const STRIP = 44;
export const REQUEST_EVENT = "lumaro-ferramentas";
export const SHEET_FIRST = 0.6;
export const TOOLS = ["calcular", "tabela", "grafico", "dados", "ajustar", "contar", "distribuicoes", "simular"];

export function clampWidth(value) {
  const number = Number(value);
  if (value === null || value === "" || !Number.isFinite(number)) return WIDTH_FIRST;
  return Math.min(WIDTH_MAX, Math.max(WIDTH_MIN, Math.round(number)));
}

export const readWidth = (storage) => clampWidth(readKey(WIDTH_KEY, storage));
export const writeWidth = (width, storage) => writeKey(WIDTH_KEY, String(clampWidth(width)), storage);

// The inputs every tool starts from, numbers written in the learner's notation.
export function firstInputs(row = currentNotation(), random = Math.random) {
  const d = row.decimal ?? ",";
  const num = (text) => text.replace(".", d);
  return {
    calcular: { line: "", places: 4, history: [] },
    tabela: { fn: "f(x) = 2^x", from: "0", step: "1", lines: "10", places: 4 },
    grafico: { fns: "f(x) = x^2 - 2\ng(x) = x", from: "-5", to: "5" },
    contar: { kind: "combinacoes", n: "13", k: "5" },
    dados: { mode: "lista", x: "", y: "", f: "", places: 4, figure: "histograma" },
    ajustar: { model: "linear", x: "", y: "", at: "", inverse: "" },
    simular: { experiment: "dado", faces: "6", from: "1", to: "10", list: "", size: "3", replace: "nao", times: "100", seed: String(newSeed(random)) },
    distribuicoes: {
      law: "binomial", n: "10", p: num("0.5"), lambda: "2", mu: "0", sigma: "1", nu: "10",
      question: "noMaximo", from: "-1", to: "3", probability: num("0.975"), places: 4,
    },
  };
}

// A number of a request rewritten into the learner's notation: the decimal
// mark, and the list separator between values.
export function inNotation(value, row = currentNotation()) {
  const d = row.decimal ?? ",";
  const separator = d === "," ? "; " : ", ";
  const one = (item) => String(item).replace(/(\d)\.(\d)/g, `$1${d}$2`);
  return Array.isArray(value) ? value.map(one).join(separator) : one(value);
}

// A request from content, as the inputs it gives a tool.
export function requestInputs(request) {
  const kind = request?.tipo;
  if (!TOOLS.includes(kind)) return null;
  switch (kind) {
    case "calcular":
      return { tool: kind, inputs: { line: inNotation(request.expressao ?? "") } };
    case "tabela":
      return {
        tool: kind,
        inputs: Object.fromEntries(
          [["fn", request.funcao], ["from", request.de], ["step", request.passo], ["lines", request.linhas]]
            .filter(([, value]) => value !== undefined)
            .map(([key, value]) => [key, key === "fn" ? String(value) : inNotation(value)]),
        ),
      };
    case "dados": {
      const inputs = { x: inNotation(request.x ?? []) };
      if (request.y) Object.assign(inputs, { mode: "duas", y: inNotation(request.y) });
      else if (request.f) Object.assign(inputs, { mode: "frequencias", f: inNotation(request.f) });
      else inputs.mode = "lista";
      return { tool: kind, inputs };
    }
    case "simular": {
      const inputs = { experiment: request.experiencia };
      const params = request.parametros ?? {};
      for (const key of ["faces", "from", "to", "size"]) if (params[key] !== undefined) inputs[key] = inNotation(params[key]);
      if (params.list) inputs.list = inNotation(params.list);
      if (params.replace !== undefined) inputs.replace = params.replace ? "sim" : "nao";
      if (request.vezes !== undefined) inputs.times = String(request.vezes);
      if (request.semente !== undefined) inputs.seed = String(request.semente);
      return { tool: kind, inputs };
    }
    default:
      return { tool: kind, inputs: {} };
  }
}

// Opens the dock from anywhere in the page (a lesson, a book page).
export function openTool(request, target = globalThis.window) {
  target?.dispatchEvent(new CustomEvent(REQUEST_EVENT, { detail: request }));
}

export function useDock() {
  const [dock, setDock] = useState({ aberto: false, ferramenta: null, dobrado: false, pedido: 0 });
  const [inputs, setInputs] = useState(() => firstInputs());
  const [width, setWidthState] = useState(() => readWidth());
  // The share of the window's height the bottom sheet takes.
  const [sheet, setSheet] = useState(SHEET_FIRST);
  const setInput = useCallback((tool, patch) => setInputs((all) => ({ ...all, [tool]: { ...all[tool], ...patch } })), []);
  const setWidth = useCallback((value) => {
    const clamped = clampWidth(value);
    setWidthState(clamped);
    writeWidth(clamped);
  }, []);
  // The tools button: closes an open unfolded dock, else opens it.
  const toggle = useCallback(() => setDock((d) => (d.aberto && !d.dobrado ? { ...d, aberto: false } : { ...d, aberto: true, dobrado: false })), []);
  const close = useCallback(() => setDock((d) => ({ ...d, aberto: false })), []);
  const choose = useCallback((tool) => setDock((d) => ({ ...d, ferramenta: tool })), []);
  const fold = useCallback((dobrado) => setDock((d) => ({ ...d, dobrado })), []);
  const request = useCallback((detail) => {
    const asked = requestInputs(detail);
    if (!asked) return;
    setInputs((all) => ({ ...all, [asked.tool]: { ...all[asked.tool], ...asked.inputs } }));
    setDock((d) => ({ aberto: true, dobrado: false, ferramenta: asked.tool, pedido: d.pedido + 1 }));
  }, []);
  useEffect(() => {
    const onRequest = (event) => request(event.detail);
    window.addEventListener(REQUEST_EVENT, onRequest);
    return () => window.removeEventListener(REQUEST_EVENT, onRequest);
  }, [request]);
  // Escape closes the dock when no dialog is open.
  useEffect(() => {
    if (!dock.aberto) return undefined;
    const onKey = (event) => {
      if (event.key === "Escape" && !document.querySelector("[role='dialog']:not(.cx-dock), [role='alertdialog']")) close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [dock.aberto, close]);
  return { ...dock, inputs, setInput, width, setWidth, sheet, setSheet, toggle, close, choose, fold, request };
}
