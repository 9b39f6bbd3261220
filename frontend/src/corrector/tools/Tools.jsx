// The eight tools of the dock. Each reads its inputs from the dock's state,
// computes in the page and answers with the value, its decimals and how it
// is found; a bad input gets one sentence in place of the result, and the
// learner's inputs stay as they were.
import { useDeferredValue, useMemo } from "react";

import { words } from "../strings.js";
import { count as countOf } from "./counting.js";
import { MAX_DATA, measures, pairs, readList, stemAndLeaf, withFrequencies } from "./data.js";
import { fitModel, MODELS } from "./fit.js";
import * as F from "./fraction.js";
import { curve, intersections, turns, zeros } from "./graph.js";
import { continuous, continuousProbability, GEOMETRIC_SHOWN, geometricAt, binomialAt, integerProbability, poissonAt } from "./laws.js";
import { read } from "./reader.js";
import { complexShown, decimalsShown, exactOf, fractionShown, functionOf, mark, realOf, realShown, sampler, valueAt, wholeOf } from "./shown.js";
import { MAX_TIMES, newSeed, simulate } from "./simulate.js";

const w = () => words.toolsWords;

function Field({ label, value, onChange, hint, wide, area }) {
  return (
    <label className={wide ? "cx-tool-field cx-tool-wide" : "cx-tool-field"}>
      <span>{label}</span>
      {area ? (
        <textarea value={value} placeholder={hint} rows={3} onChange={(e) => onChange(e.target.value)} spellCheck={false} />
      ) : (
        <input type="text" value={value} placeholder={hint} onChange={(e) => onChange(e.target.value)} spellCheck={false} autoComplete="off" />
      )}
    </label>
  );
}

function Choice({ label, value, options, onChange }) {
  return (
    <label className="cx-tool-field">
      <span>{label}</span>
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {options.map(([key, text]) => (
          <option key={key} value={key}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

const PLACES = [2, 4, 6, 10];
function Places({ value, onChange }) {
  return <Choice label={w().places} value={String(value)} options={PLACES.map((p) => [String(p), String(p)])} onChange={(v) => onChange(Number(v))} />;
}

function Missing({ text }) {
  return (
    <p className="cx-tool-missing" role="status">
      {text}
    </p>
  );
}

function How({ children }) {
  return (
    <div className="cx-tool-how">
      <div className="cx-eyebrow">{w().how}</div>
      {children}
    </div>
  );
}

// ---- Calcular -------------------------------------------------------------

function sexagesimal(degrees) {
  const sign = degrees < 0 ? "−" : "";
  let rest = Math.abs(degrees);
  let d = Math.floor(rest);
  rest = (rest - d) * 60;
  let m = Math.floor(rest);
  let s = Math.round((rest - m) * 60);
  if (s === 60) {
    s = 0;
    m += 1;
  }
  if (m === 60) {
    m = 0;
    d += 1;
  }
  return [`${sign}${d}`, String(m), String(s)];
}

// The calculator's answer for a reading: { lines, how } or { missing }.
export function calculatorAnswer(line, places) {
  const t = w();
  const result = read(line, { decimal: mark() });
  switch (result.tipo) {
    case "valor": {
      const v = result.v;
      if (F.isWhole(v)) return { lines: [t.exact(fractionShown(v))], how: t.howExact };
      return { lines: [`${t.exact(fractionShown(v))}${t.decimals(F.decimalText(v, places, mark()), F.endless(v, places))}`], how: t.howExact };
    }
    case "real": {
      // An angle in degrees: its decimals in degrees, then minutes and seconds.
      if (/°|º|\\circ|\\degree/.test(line) && !/[a-z]/i.test(line.replace(/\\(circ|degree)/g, ""))) {
        const degrees = (result.x * 180) / Math.PI;
        return { lines: [`${t.near(realShown(degrees, places))}°`, t.degrees(...sexagesimal(degrees))], how: t.howReal };
      }
      return { lines: [t.near(realShown(result.x, places))], how: t.howReal };
    }
    case "complexo":
      return { lines: [t.complexValue(complexShown(result.z, places))], how: t.howComplex };
    case "conjunto":
      return { missing: result.verdade === undefined ? t.isSet : t.truth(result.verdade) };
    case "indeterminado":
      if (result.porque === "letra") return { missing: t.missingLetters(words.listed(result.letras ?? [])) };
      if (result.porque === "passo") return { missing: t.noStep };
      return { missing: t.deviation(result.porque) };
    case "letras":
    case "letrasR":
    case "letrasC":
      return { missing: t.missingLetters(words.listed(result.letras ?? [])) };
    default:
      return { missing: t.unreadable(result.porque ?? "") };
  }
}

export function Calculator({ inputs, set }) {
  const t = w();
  const answer = useMemo(() => (inputs.line.trim() ? calculatorAnswer(inputs.line, inputs.places) : null), [inputs.line, inputs.places]);
  const finish = () => {
    const line = inputs.line.trim();
    if (!line) return;
    set({ history: [line, ...inputs.history.filter((item) => item !== line)].slice(0, 12) });
  };
  return (
    <div className="cx-tool-body">
      <form
        className="cx-tool-row"
        onSubmit={(e) => {
          e.preventDefault();
          finish();
        }}
      >
        <Field label={t.sum} value={inputs.line} hint={t.sumHint} wide onChange={(line) => set({ line })} />
        <Places value={inputs.places} onChange={(places) => set({ places })} />
        <button type="submit" className="cx-tool-go">
          {t.compute}
        </button>
      </form>
      {answer?.missing ? <Missing text={answer.missing} /> : null}
      {answer?.lines ? (
        <div className="cx-tool-result" data-testid="tool-result">
          {answer.lines.map((text) => (
            <p key={text}>{text}</p>
          ))}
          <How>
            <p>{answer.how}</p>
          </How>
        </div>
      ) : null}
      {inputs.history.length > 0 ? (
        <section className="cx-tool-history" aria-label={t.done}>
          <h3>{t.done}</h3>
          <ul>
            {inputs.history.map((item) => (
              <li key={item}>
                <button type="button" onClick={() => set({ line: item })}>
                  {item}
                </button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
    </div>
  );
}

// ---- Tabela ---------------------------------------------------------------

export function tableRows(inputs) {
  const t = w();
  const fn = functionOf(inputs.fn);
  if (!fn) return { missing: t.badFunction };
  const from = exactOf(inputs.from);
  if (!from) return { missing: t.badFrom };
  const step = exactOf(inputs.step);
  if (!step || F.isZero(step)) return { missing: t.badStep };
  const lines = wholeOf(inputs.lines);
  if (lines === null || lines < 1 || lines > 200) return { missing: t.badLines };
  const rows = [];
  let x = from;
  for (let k = 0; k < lines; k += 1) {
    const value = valueAt(fn, x);
    rows.push({ x, text: value ? (value.exact ? decimalsShown(value.exact, inputs.places) : realShown(value.x, inputs.places)) : t.noValue, exactText: value?.exact && !F.isWhole(value.exact) ? fractionShown(value.exact) : null });
    x = F.add(x, step);
  }
  return { fn, rows };
}

export function Table({ inputs, set, toCalculator }) {
  const t = w();
  const answer = useMemo(() => tableRows(inputs), [inputs]);
  return (
    <div className="cx-tool-body">
      <div className="cx-tool-row">
        <Field label={t.fn} value={inputs.fn} hint={t.fnHint} wide onChange={(fn) => set({ fn })} />
        <Field label={t.from} value={inputs.from} onChange={(from) => set({ from })} />
        <Field label={t.step} value={inputs.step} onChange={(step) => set({ step })} />
        <Field label={t.lines} value={inputs.lines} onChange={(lines) => set({ lines })} />
        <Places value={inputs.places} onChange={(places) => set({ places })} />
      </div>
      {answer.missing ? <Missing text={answer.missing} /> : null}
      {answer.rows ? (
        <>
          <table className="cx-tool-table" data-testid="tool-result">
            <thead>
              <tr>
                <th>{answer.fn.letter}</th>
                <th>{`${answer.fn.name}(${answer.fn.letter})`}</th>
                <th aria-hidden="true" />
              </tr>
            </thead>
            <tbody>
              {answer.rows.map((row) => (
                <tr key={`${row.x.n}/${row.x.d}`}>
                  <td>{decimalsShown(row.x, inputs.places)}</td>
                  <td>
                    {row.text}
                    {row.exactText ? <span className="cx-quiet"> = {row.exactText}</span> : null}
                  </td>
                  <td>
                    <button type="button" className="cx-tool-link" onClick={() => toCalculator(answer.fn.body.replaceAll(answer.fn.letter, `(${fractionShown(row.x).replace("−", "-")})`))}>
                      {t.atX(decimalsShown(row.x, inputs.places))}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <How>
            <p>{t.howTable(answer.fn.letter)}</p>
          </How>
        </>
      ) : null}
    </div>
  );
}

// ---- Gráfico --------------------------------------------------------------

const VIEW = { width: 640, height: 350 };

// The fraction with a small denominator nearest to x (by its continued
// fraction) when the reader finds the function exactly 0 there.
export function exactNear(fn, x) {
  let [h0, h1, k0, k1] = [0n, 1n, 1n, 0n];
  let rest = x;
  for (let step = 0; step < 12 && Number.isFinite(rest); step += 1) {
    const a = Math.floor(rest);
    const big = BigInt(a);
    [h0, h1] = [h1, big * h1 + h0];
    [k0, k1] = [k1, big * k1 + k0];
    if (k1 > 10000n) break;
    const candidate = F.frac(h1, k1);
    const value = valueAt(fn, candidate);
    if (value?.exact && F.isZero(value.exact)) return candidate;
    if (rest === a) break;
    rest = 1 / (rest - a);
  }
  return null;
}

export function graphFindings(inputs) {
  const t = w();
  const lines = inputs.fns.split("\n").map((line) => line.trim()).filter(Boolean);
  const fns = [];
  for (const line of lines.slice(0, 4)) {
    const fn = functionOf(line);
    if (!fn) return { missing: t.badFunction };
    fns.push(fn);
  }
  if (fns.length === 0) return { missing: t.badFunction };
  const from = realOf(inputs.from);
  const to = realOf(inputs.to);
  if (from === null || to === null || from === to) return { missing: t.badRange };
  const [lo, hi] = from < to ? [from, to] : [to, from];
  const found = [];
  const samplers = fns.map(sampler);
  fns.forEach((fn, j) => {
    for (const z of zeros(samplers[j], lo, hi)) {
      const exactZero = exactNear(fn, z.x);
      const isExact = exactZero !== null;
      found.push({ key: `z${j}${z.x}`, text: z.touching ? t.touching(fn.name, realShown(z.x, 6)) : t.zero(fn.name, realShown(z.x, 6)), how: isExact ? `${t.howZero} ${t.exactZero(fractionShown(exactZero))}` : z.touching ? null : t.howZero });
    }
    for (const turn of turns(samplers[j], lo, hi)) {
      const maximum = turn.kind === "maximo";
      found.push({ key: `t${j}${turn.x}`, text: (maximum ? t.maximum : t.minimum)(fn.name, realShown(turn.x, 4), realShown(turn.y, 4)), how: maximum ? t.howMax : t.howMin });
    }
  });
  for (let a = 0; a < fns.length; a += 1) {
    for (let b = a + 1; b < fns.length; b += 1) {
      for (const meet of intersections(samplers[a], samplers[b], lo, hi)) {
        found.push({ key: `m${a}${b}${meet.x}`, text: (meet.touching ? t.meetTouching : t.meet)(fns[a].name, fns[b].name, realShown(meet.x, 4), realShown(meet.y, 4)), how: null });
      }
    }
  }
  const curves = samplers.map((f) => curve(f, lo, hi));
  return { fns, curves, lo, hi, found };
}

function GraphFigure({ curves, lo, hi }) {
  const ys = curves.flat().map(([, y]) => y).filter(Number.isFinite);
  let yLo = Math.min(...ys, 0);
  let yHi = Math.max(...ys, 0);
  if (yLo === yHi) {
    yLo -= 1;
    yHi += 1;
  }
  const sx = (x) => ((x - lo) / (hi - lo)) * VIEW.width;
  const sy = (y) => VIEW.height - ((y - yLo) / (yHi - yLo)) * VIEW.height;
  const path = (points) => {
    let d = "";
    let pen = false;
    for (const [x, y] of points) {
      if (!Number.isFinite(y)) {
        pen = false;
        continue;
      }
      d += `${pen ? "L" : "M"}${sx(x).toFixed(1)},${sy(y).toFixed(1)} `;
      pen = true;
    }
    return d;
  };
  return (
    <svg className="cx-tool-figure" viewBox={`0 0 ${VIEW.width} ${VIEW.height}`} aria-hidden="true">
      {lo < 0 && hi > 0 ? <line x1={sx(0)} x2={sx(0)} y1={0} y2={VIEW.height} className="cx-axis" /> : null}
      <line x1={0} x2={VIEW.width} y1={sy(0)} y2={sy(0)} className="cx-axis" />
      {curves.map((points, j) => (
        <path key={j} d={path(points)} className={`cx-curve cx-curve-${j}`} />
      ))}
    </svg>
  );
}

export function Graph({ inputs, set }) {
  const t = w();
  // Typing stays quick: the answer follows the inputs when the page is idle.
  const settled = useDeferredValue(inputs);
  const answer = useMemo(() => graphFindings(settled), [settled]);
  return (
    <div className="cx-tool-body">
      <div className="cx-tool-row">
        <Field label={t.functions} value={inputs.fns} hint={t.fnHint} wide area onChange={(fns) => set({ fns })} />
        <Field label={t.rangeFrom} value={inputs.from} onChange={(from) => set({ from })} />
        <Field label={t.rangeTo} value={inputs.to} onChange={(to) => set({ to })} />
      </div>
      {answer.missing ? <Missing text={answer.missing} /> : null}
      {answer.curves ? (
        <div className="cx-tool-result" data-testid="tool-result">
          <GraphFigure curves={answer.curves} lo={answer.lo} hi={answer.hi} />
          {answer.found.length === 0 ? <p>{t.nothingFound}</p> : null}
          <ul className="cx-tool-findings">
            {answer.found.map((item) => (
              <li key={item.key}>
                <p>{item.text}</p>
                {item.how ? <p className="cx-quiet">{item.how}</p> : null}
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </div>
  );
}

// ---- Dados ----------------------------------------------------------------

function listOrMissing(text) {
  const t = w();
  const list = readList(text, mark());
  if (list.missing === "muitos") return { missing: t.summaryLimit(MAX_DATA) };
  if (list.missing) return { missing: t.badNumber(list.part) };
  if (list.values.length === 0) return { missing: t.empty };
  return list;
}

export function dataAnswer(inputs) {
  const t = w();
  const xs = listOrMissing(inputs.x);
  if (xs.missing) return xs;
  if (inputs.mode === "duas") {
    const ys = listOrMissing(inputs.y);
    if (ys.missing) return ys;
    const result = pairs(xs.values, ys.values);
    if (result.missing === "comprimentos") return { missing: t.badLengths };
    if (result.missing === "pares") return { missing: t.badPairs };
    if (result.missing) return { missing: t.constant };
    return { pairs: result };
  }
  let values = xs.values;
  if (inputs.mode === "frequencias") {
    const fs = listOrMissing(inputs.f);
    if (fs.missing) return fs;
    const repeated = withFrequencies(xs.values, fs.values);
    if (repeated.missing === "muitos") return { missing: t.summaryLimit(MAX_DATA) };
    if (repeated.missing) return { missing: t.badFrequencies };
    values = repeated.values;
    if (values.length === 0) return { missing: t.empty };
  }
  const m = measures(values);
  if (m.missing === "muitos") return { missing: t.summaryLimit(MAX_DATA) };
  return { measures: m };
}

function DataFigure({ m, figure }) {
  const t = w();
  const lo = F.toNumber(m.min);
  const hi = F.toNumber(m.max) === lo ? lo + 1 : F.toNumber(m.max);
  const sx = (x) => 20 + ((x - lo) / (hi - lo)) * 600;
  if (figure === "caule") {
    const { rows, decimals } = stemAndLeaf(m.sorted);
    const first = rows[0];
    const unit = 10 ** -decimals;
    return (
      <div className="cx-tool-stem">
        <table>
          <tbody>
            {rows.map(([stem, leaves]) => (
              <tr key={stem}>
                <td>{stem}</td>
                <td>{leaves.join(" ")}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p className="cx-quiet">{t.stemKey(first[0], first[1][0], realShown((first[0] * 10 + first[1][0]) * unit, decimals))}</p>
      </div>
    );
  }
  if (figure === "caixa") {
    const [q1, med, q3] = [m.q1, m.median, m.q3].map(F.toNumber);
    const [wl, wh] = m.whiskers.map(F.toNumber);
    return (
      <svg className="cx-tool-figure" viewBox="0 0 640 120" aria-hidden="true">
        <line x1={sx(wl)} x2={sx(q1)} y1={60} y2={60} className="cx-axis" />
        <line x1={sx(q3)} x2={sx(wh)} y1={60} y2={60} className="cx-axis" />
        <rect x={sx(q1)} y={30} width={Math.max(1, sx(q3) - sx(q1))} height={60} className="cx-box" />
        <line x1={sx(med)} x2={sx(med)} y1={30} y2={90} className="cx-curve cx-curve-0" />
        {m.sorted
          .map(F.toNumber)
          .filter((v) => v < wl || v > wh)
          .map((v, k) => (
            <circle key={k} cx={sx(v)} cy={60} r={4} className="cx-dot" />
          ))}
      </svg>
    );
  }
  const numbers = m.sorted.map(F.toNumber);
  if (figure === "pontos") {
    const stacks = new Map();
    return (
      <svg className="cx-tool-figure" viewBox="0 0 640 160" aria-hidden="true">
        <line x1={0} x2={640} y1={150} y2={150} className="cx-axis" />
        {numbers.slice(0, 2000).map((v, k) => {
          const level = stacks.get(v) ?? 0;
          stacks.set(v, level + 1);
          return <circle key={k} cx={sx(v)} cy={142 - level * 9} r={4} className="cx-dot" />;
        })}
      </svg>
    );
  }
  const bins = Math.min(20, Math.max(1, Math.ceil(Math.sqrt(numbers.length))));
  const counts = new Array(bins).fill(0);
  for (const v of numbers) counts[Math.min(bins - 1, Math.floor(((v - lo) / (hi - lo)) * bins))] += 1;
  const most = Math.max(...counts);
  return (
    <svg className="cx-tool-figure" viewBox="0 0 640 160" aria-hidden="true">
      {counts.map((c, k) => (
        <rect key={k} x={20 + (k * 600) / bins} width={600 / bins - 2} y={150 - (c / most) * 140} height={(c / most) * 140} className="cx-box" />
      ))}
      <line x1={0} x2={640} y1={150} y2={150} className="cx-axis" />
    </svg>
  );
}

function MeasureRows({ rows }) {
  return (
    <table className="cx-tool-table">
      <tbody>
        {rows.map(([label, value, exact]) => (
          <tr key={label}>
            <th scope="row">{label}</th>
            <td>
              {value}
              {exact ? <span className="cx-quiet"> = {exact}</span> : null}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function Data({ inputs, set }) {
  const t = w();
  // Typing stays quick: the answer follows the inputs when the page is idle.
  const settled = useDeferredValue(inputs);
  const answer = useMemo(() => dataAnswer(settled), [settled]);
  const places = inputs.places;
  const shown = (f) => [decimalsShown(f, places), F.isWhole(f) ? null : fractionShown(f)];
  const M = t.measures;
  return (
    <div className="cx-tool-body">
      <div className="cx-tool-row">
        <Choice label={t.dataMode} value={inputs.mode} options={Object.entries(t.modes)} onChange={(mode) => set({ mode })} />
        <Field label={inputs.mode === "duas" ? t.xs : t.values} value={inputs.x} hint={t.valuesHint} wide area onChange={(x) => set({ x })} />
        {inputs.mode === "duas" ? <Field label={t.ys} value={inputs.y} hint={t.valuesHint} wide area onChange={(y) => set({ y })} /> : null}
        {inputs.mode === "frequencias" ? <Field label={t.frequencies} value={inputs.f} hint={t.valuesHint} wide area onChange={(f) => set({ f })} /> : null}
        {inputs.mode !== "duas" ? <Choice label={t.figure} value={inputs.figure} options={Object.entries(t.figures)} onChange={(figure) => set({ figure })} /> : null}
        <Places value={places} onChange={(p) => set({ places: p })} />
      </div>
      <p className="cx-quiet">{t.summaryLimit(MAX_DATA)}</p>
      {answer.missing && (inputs.x.trim() || inputs.mode === "duas") ? <Missing text={answer.missing} /> : null}
      {answer.measures ? (
        <div className="cx-tool-result" data-testid="tool-result">
          <DataFigure m={answer.measures} figure={inputs.figure} />
          <MeasureRows
            rows={[
              [M.n, String(answer.measures.n)],
              [M.sum, ...shown(answer.measures.sum)],
              [M.mean, ...shown(answer.measures.mean)],
              [M.median, ...shown(answer.measures.median)],
              [M.mode, answer.measures.mode.length ? words.listed(answer.measures.mode.map((v) => decimalsShown(v, places))) : t.noMode],
              [M.min, ...shown(answer.measures.min)],
              [M.max, ...shown(answer.measures.max)],
              [M.range, ...shown(answer.measures.range)],
              [M.q1, ...shown(answer.measures.q1)],
              [M.q3, ...shown(answer.measures.q3)],
              [M.iqr, ...shown(answer.measures.iqr)],
              ...(answer.measures.n >= 2
                ? [
                    [M.s2, ...shown(answer.measures.sampleVariance)],
                    [M.s, realShown(answer.measures.s, places)],
                    [M.sigma2, ...shown(answer.measures.populationVariance)],
                    [M.sigma, realShown(answer.measures.sigma, places)],
                    [M.ss, ...shown(answer.measures.ss)],
                  ]
                : []),
            ]}
          />
          <p>{t.outliers(answer.measures.outliers)}</p>
          <How>
            <p>{t.howMeasures.mean}</p>
            <p>{t.howMeasures.median}</p>
            <p>{t.howMeasures.quartiles}</p>
            <p>{t.howMeasures.variance}</p>
          </How>
        </div>
      ) : null}
      {answer.pairs ? (
        <div className="cx-tool-result" data-testid="tool-result">
          <MeasureRows
            rows={[
              [M.n, String(answer.pairs.n)],
              [M.sx, ...shown(answer.pairs.sx)],
              [M.sy, ...shown(answer.pairs.sy)],
              [M.sxy, ...shown(answer.pairs.sxy)],
              [M.r, realShown(answer.pairs.r, places)],
              [M.r2, ...shown(answer.pairs.r2)],
            ]}
          />
          {answer.pairs.r > 0.8 ? <p>{t.strong}</p> : answer.pairs.r < -0.8 ? <p>{t.strongDown}</p> : Math.abs(answer.pairs.r) < 0.3 ? <p>{t.weak}</p> : null}
          <How>
            <p>{t.howMeasures.r}</p>
          </How>
        </div>
      ) : null}
    </div>
  );
}

// ---- Ajustar --------------------------------------------------------------

function modelText(fit, places) {
  const r = (v) => realShown(v, places);
  const c = (f) => (F.isWhole(f) ? fractionShown(f) : `${fractionShown(f)} ≈ ${r(F.toNumber(f))}`);
  switch (fit.model) {
    case "linear":
      return `y = ${c(fit.coefficients[1])} · x + ${c(fit.coefficients[0])}`;
    case "quadratico":
      return `y = ${c(fit.coefficients[2])} · x² + ${c(fit.coefficients[1])} · x + ${c(fit.coefficients[0])}`;
    case "cubico":
      return `y = ${c(fit.coefficients[3])} · x³ + ${c(fit.coefficients[2])} · x² + ${c(fit.coefficients[1])} · x + ${c(fit.coefficients[0])}`;
    case "exponencial":
      return `y = ${r(fit.a)} · ${r(fit.b)}ˣ`;
    case "logaritmico":
      return `y = ${r(fit.a)} + ${r(fit.b)} · ln x`;
    case "potencia":
      return `y = ${r(fit.a)} · x^${r(fit.b)}`;
    default:
      return `y = ${r(fit.c)} / (1 + ${r(fit.a)} · e^(−${r(fit.b)}x))`;
  }
}

export function fitAnswer(inputs) {
  const t = w();
  const xs = listOrMissing(inputs.x);
  if (xs.missing) return xs;
  const ys = listOrMissing(inputs.y);
  if (ys.missing) return ys;
  if (xs.values.length !== ys.values.length) return { missing: t.badLengths };
  const fit = fitModel(inputs.model, xs.values, ys.values);
  if (fit.missing === "positivos") return { missing: t.needPositive };
  if (fit.missing) return { missing: t.needPoints };
  return { fit };
}

export function Fit({ inputs, set }) {
  const t = w();
  // Typing stays quick: the answer follows the inputs when the page is idle.
  const settled = useDeferredValue(inputs);
  const answer = useMemo(() => fitAnswer(settled), [settled]);
  const at = realOf(inputs.at);
  const inverse = realOf(inputs.inverse);
  const places = 4;
  const fit = answer.fit;
  const how = fit ? (["linear", "quadratico", "cubico"].includes(fit.model) ? t.howFit.polynomial : fit.model === "logistico" ? t.howFit.logistic : t.howFit.line) : null;
  return (
    <div className="cx-tool-body">
      <div className="cx-tool-row">
        <Choice label={t.model} value={inputs.model} options={MODELS.map((m) => [m, t.models[m]])} onChange={(model) => set({ model })} />
        <Field label={t.xs} value={inputs.x} hint={t.valuesHint} wide area onChange={(x) => set({ x })} />
        <Field label={t.ys} value={inputs.y} hint={t.valuesHint} wide area onChange={(y) => set({ y })} />
        <Field label={t.fitFor} value={inputs.at} onChange={(v) => set({ at: v })} />
        <Field label={t.fitInverse} value={inputs.inverse} onChange={(v) => set({ inverse: v })} />
      </div>
      {answer.missing && inputs.x.trim() ? <Missing text={answer.missing} /> : null}
      {fit ? (
        <div className="cx-tool-result" data-testid="tool-result">
          <p>{modelText(fit, places)}</p>
          {fit.r !== undefined ? <p>{`r = ${realShown(fit.r, places)}`}</p> : <p>{`R² = ${realShown(fit.r2, places)}`}</p>}
          {at !== null ? <p>{`x = ${realShown(at, places)} → y ≈ ${Number.isFinite(fit.yOf(at)) ? realShown(fit.yOf(at), places) : t.noInverse}`}</p> : null}
          {inverse !== null && fit.xOf ? <p>{`y = ${realShown(inverse, places)} → x ≈ ${Number.isFinite(fit.xOf(inverse)) ? realShown(fit.xOf(inverse), places) : t.noInverse}`}</p> : null}
          <How>
            <p>{how}</p>
          </How>
        </div>
      ) : null}
    </div>
  );
}

// ---- Contar ---------------------------------------------------------------

const COUNT_SIGNS = { factorial: null, combinacoes: "C", arranjos: "A", arranjosRepeticao: "A'" };
const SUP = "⁰¹²³⁴⁵⁶⁷⁸⁹";
const SUBS = "₀₁₂₃₄₅₆₇₈₉";
const raised = (n, alphabet) => [...String(n)].map((c) => alphabet[Number(c)]).join("");

export function countAnswer(inputs) {
  const t = w();
  const n = wholeOf(inputs.n);
  const k = inputs.kind === "factorial" ? 0 : wholeOf(inputs.k);
  if (n === null) return { missing: t.badN };
  if (k === null) return { missing: t.badK };
  const result = countOf(inputs.kind, n, k);
  if (result.missing === "n") return { missing: t.badN };
  if (result.missing === "k") return { missing: t.badK };
  const sign = COUNT_SIGNS[inputs.kind];
  const name = sign ? `${raised(n, SUP)}${sign}${raised(k, SUBS)}` : `${n}!`;
  if (result.missing === "none") return { value: "0", name, note: t.noWay(n, k) };
  return { value: result.value.toString(), name, formula: result.formula };
}

export function Count({ inputs, set }) {
  const t = w();
  const answer = useMemo(() => countAnswer(inputs), [inputs]);
  return (
    <div className="cx-tool-body">
      <div className="cx-tool-row">
        <Choice label={t.what} value={inputs.kind} options={Object.entries(t.kinds)} onChange={(kind) => set({ kind })} />
        <Field label="n" value={inputs.n} onChange={(n) => set({ n })} />
        {inputs.kind !== "factorial" ? <Field label="k" value={inputs.k} onChange={(k) => set({ k })} /> : null}
      </div>
      {answer.missing ? <Missing text={answer.missing} /> : null}
      {answer.value ? (
        <div className="cx-tool-result" data-testid="tool-result">
          <p className="cx-tool-big">{`${answer.name} = ${answer.value}`}</p>
          {answer.note ? <p>{answer.note}</p> : null}
          {answer.formula ? (
            <How>
              <p className="cx-tool-formula">{inputs.kind === "factorial" ? answer.formula : `${answer.name} = ${answer.formula}`}</p>
            </How>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

// ---- Distribuições --------------------------------------------------------

const INTEGER_LAWS = ["binomial", "geometrica", "poisson"];

export function lawAnswer(inputs) {
  const t = w();
  const bad = t.badLaw;
  const law = inputs.law;
  const places = inputs.places;
  const question = inputs.question;
  const integer = INTEGER_LAWS.includes(law);
  let params;
  if (law === "binomial") {
    const n = wholeOf(inputs.n);
    const p = exactOf(inputs.p);
    if (n === null || n < 1 || n > 1000) return { missing: bad.n };
    if (!p || F.compare(p, F.ZERO) < 0 || F.compare(p, F.ONE) > 0) return { missing: bad.p };
    params = { n, p };
  } else if (law === "geometrica") {
    const p = exactOf(inputs.p);
    if (!p || F.compare(p, F.ZERO) <= 0 || F.compare(p, F.ONE) > 0) return { missing: bad.pGeo };
    params = { p };
  } else if (law === "poisson") {
    const lambda = exactOf(inputs.lambda);
    if (!lambda || F.compare(lambda, F.ZERO) <= 0 || F.compare(lambda, F.frac(1000n)) > 0) return { missing: bad.lambda };
    params = { lambda };
  } else if (law === "normal") {
    const mu = realOf(inputs.mu);
    const sigma = realOf(inputs.sigma);
    if (mu === null || sigma === null || !(sigma > 0)) return { missing: bad.sigma };
    params = { mu, sigma };
  } else {
    const nu = realOf(inputs.nu);
    if (nu === null || !(nu > 0)) return { missing: bad.nu };
    params = { nu };
  }
  const contLaw = law === "quiQuadrado" ? "chi" : law;
  if (question === "valor") {
    const p = realOf(inputs.probability);
    if (p === null || !(p > 0 && p < 1)) return { missing: bad.probability };
    if (integer) {
      // The smallest whole value whose P(X ≤ x) reaches p.
      const start = law === "geometrica" ? 1 : 0;
      for (let x = start; x <= 100000; x += 1) {
        const reached = integerProbability(law, params, "noMaximo", x);
        const value = reached.exact ? F.toNumber(reached.exact) : reached.value;
        if (value >= p) return { lines: [t.valueFor(realShown(p, places), String(x))], how: t.howLaw.inverse, law, params, marked: [x, x] };
      }
      return { missing: bad.probability };
    }
    const x = continuous(contLaw, params).inv(p);
    return { lines: [t.valueFor(realShown(p, places), realShown(x, places))], how: t.howLaw.inverse, law: contLaw, params, marked: [-Infinity, x] };
  }
  const a = integer ? exactOf(inputs.from) : realOf(inputs.from);
  const b = question === "entre" ? (integer ? exactOf(inputs.to) : realOf(inputs.to)) : a;
  if (a === null || b === null) return { missing: bad.bound };
  if (!integer) {
    if (question === "igual") return { missing: t.onePoint };
    const p = continuousProbability(contLaw, params, question, a, b);
    const [lo, hi] = question === "noMaximo" ? [-Infinity, a] : question === "peloMenos" ? [a, Infinity] : [Math.min(a, b), Math.max(a, b)];
    return { lines: [t.answer(`≈ ${realShown(p, places)}`)], how: law === "normal" ? t.howLaw.normal : law === "t" ? t.howLaw.t : t.howLaw.quiQuadrado, law: contLaw, params, marked: [lo, hi] };
  }
  const an = F.toNumber(a);
  const bn = F.toNumber(b);
  const result = integerProbability(law, params, question, an, bn);
  const [lo, hi] = question === "igual" ? [an, an] : question === "noMaximo" ? [-Infinity, an] : question === "peloMenos" ? [an, Infinity] : [Math.min(an, bn), Math.max(an, bn)];
  if (result.exact) {
    const v = result.exact;
    const text = F.isWhole(v) ? fractionShown(v) : `${fractionShown(v)} ≈ ${F.decimalText(v, places, mark())}`;
    return { lines: [t.answer(text)], how: law === "binomial" ? t.howLaw.binomial : t.howLaw.geometrica, law, params, marked: [lo, hi] };
  }
  const lines = [t.answer(`≈ ${realShown(result.value, places)}`)];
  const how = result.sum ? `${t.howLaw.poisson} ${t.howLaw.poissonExact(fractionShown(result.sum), result.below)}` : t.howLaw.poisson;
  return { lines, how, law, params, marked: [lo, hi] };
}

function LawFigure({ answer }) {
  const { law, params, marked } = answer;
  const inside = (x) => x >= marked[0] && x <= marked[1];
  if (INTEGER_LAWS.includes(law)) {
    let values;
    if (law === "binomial") values = Array.from({ length: params.n + 1 }, (_, k) => [k, F.toNumber(binomialAt(params.n, params.p, k))]);
    else if (law === "geometrica") values = Array.from({ length: 60 }, (_, k) => [k + 1, F.toNumber(geometricAt(params.p, k + 1))]);
    else {
      const lam = F.toNumber(params.lambda);
      const from = Math.max(0, Math.floor(lam - 40));
      values = Array.from({ length: 81 }, (_, k) => [from + k, poissonAt(lam, from + k)]);
    }
    if (law === "binomial" && values.length > 81) {
      const centre = Math.round(params.n * F.toNumber(params.p));
      const from = Math.max(0, Math.min(params.n - 80, centre - 40));
      values = values.slice(from, from + 81);
    }
    const most = Math.max(...values.map(([, p]) => p)) || 1;
    const width = 600 / values.length;
    return (
      <svg className="cx-tool-figure" viewBox="0 0 640 170" aria-hidden="true">
        {values.map(([k, p]) => (
          <rect key={k} x={20 + (k - values[0][0]) * width} width={Math.max(1, width - 1)} y={160 - (p / most) * 150} height={(p / most) * 150} className={inside(k) ? "cx-bar cx-marked" : "cx-bar"} />
        ))}
        <line x1={0} x2={640} y1={160} y2={160} className="cx-axis" />
      </svg>
    );
  }
  const dist = continuous(law, params);
  const points = [];
  for (let k = 0; k < 241; k += 1) {
    const x = dist.from + ((dist.to - dist.from) * k) / 240;
    points.push([x, dist.pdf(x)]);
  }
  const top = Math.max(...points.map(([, y]) => y).filter(Number.isFinite)) || 1;
  const sx = (x) => 20 + ((x - dist.from) / (dist.to - dist.from)) * 600;
  const sy = (y) => 160 - (Math.min(y, top) / top) * 150;
  const line = points.map(([x, y], k) => `${k ? "L" : "M"}${sx(x).toFixed(1)},${sy(Number.isFinite(y) ? y : top).toFixed(1)}`).join(" ");
  const shaded = points.filter(([x]) => inside(x));
  const area = shaded.length ? `M${sx(shaded[0][0]).toFixed(1)},160 ${shaded.map(([x, y]) => `L${sx(x).toFixed(1)},${sy(Number.isFinite(y) ? y : top).toFixed(1)}`).join(" ")} L${sx(shaded[shaded.length - 1][0]).toFixed(1)},160 Z` : "";
  return (
    <svg className="cx-tool-figure" viewBox="0 0 640 170" aria-hidden="true">
      {area ? <path d={area} className="cx-area" /> : null}
      <path d={line} className="cx-curve cx-curve-0" />
      <line x1={0} x2={640} y1={160} y2={160} className="cx-axis" />
    </svg>
  );
}

export function Distributions({ inputs, set }) {
  const t = w();
  const answer = useMemo(() => lawAnswer(inputs), [inputs]);
  const law = inputs.law;
  const question = inputs.question;
  return (
    <div className="cx-tool-body">
      <div className="cx-tool-row">
        <Choice label={t.law} value={law} options={Object.entries(t.laws)} onChange={(v) => set({ law: v })} />
        {law === "binomial" ? <Field label="n" value={inputs.n} onChange={(n) => set({ n })} /> : null}
        {law === "binomial" || law === "geometrica" ? <Field label="p" value={inputs.p} onChange={(p) => set({ p })} /> : null}
        {law === "poisson" ? <Field label="λ" value={inputs.lambda} onChange={(lambda) => set({ lambda })} /> : null}
        {law === "normal" ? <Field label="μ" value={inputs.mu} onChange={(mu) => set({ mu })} /> : null}
        {law === "normal" ? <Field label="σ" value={inputs.sigma} onChange={(sigma) => set({ sigma })} /> : null}
        {law === "t" || law === "quiQuadrado" ? <Field label={t.degreesOfFreedom} value={inputs.nu} onChange={(nu) => set({ nu })} /> : null}
        <Choice label={t.question} value={question} options={Object.entries(t.questions)} onChange={(v) => set({ question: v })} />
        {question === "valor" ? (
          <Field label={t.probability} value={inputs.probability} onChange={(probability) => set({ probability })} />
        ) : (
          <>
            <Field label="a" value={inputs.from} onChange={(from) => set({ from })} />
            {question === "entre" ? <Field label="b" value={inputs.to} onChange={(to) => set({ to })} /> : null}
          </>
        )}
        <Places value={inputs.places} onChange={(places) => set({ places })} />
      </div>
      {answer.missing ? <Missing text={answer.missing} /> : null}
      {answer.lines ? (
        <div className="cx-tool-result" data-testid="tool-result">
          <LawFigure answer={answer} />
          {answer.lines.map((text) => (
            <p key={text} className="cx-tool-big">
              {text}
            </p>
          ))}
          {law === "geometrica" ? <p className="cx-quiet">{t.shownUpTo(GEOMETRIC_SHOWN)}</p> : null}
          <How>
            <p>{answer.how}</p>
          </How>
        </div>
      ) : null}
    </div>
  );
}

// ---- Simular --------------------------------------------------------------

export function simulationAnswer(inputs) {
  const t = w();
  const times = wholeOf(inputs.times);
  if (times === null || times < 1 || times > MAX_TIMES) return { missing: t.badTimes };
  const seed = wholeOf(inputs.seed);
  if (seed === null) return { missing: t.badSeed };
  const experiment = inputs.experiment;
  let params = {};
  if (experiment === "dado") {
    const faces = wholeOf(inputs.faces);
    if (faces === null) return { missing: t.badFaces };
    params = { faces };
  } else if (experiment === "inteiros") {
    params = { from: wholeOf(inputs.from), to: wholeOf(inputs.to) };
  } else if (experiment === "amostra") {
    const list = String(inputs.list)
      .split(mark() === "," ? /[;\s]+/ : /[;,\s]+/)
      .map((item) => item.trim())
      .filter(Boolean);
    params = { list, size: wholeOf(inputs.size), replace: inputs.replace === "sim" };
  }
  const result = simulate(experiment, params, times, seed);
  if (result.missing === "faces") return { missing: t.badFaces };
  if (result.missing === "intervalo") return { missing: t.badInterval };
  if (result.missing) return { missing: t.badSample };
  return result;
}

function outcomeText(value) {
  const t = w();
  if (value === "cara" || value === "coroa") return t.coin[value];
  if (t.suits[value]) return t.suits[value];
  if (typeof value === "object" && value && value.suit) return `${value.rank} ${t.suits[value.suit]}`;
  if (Array.isArray(value)) return value.map(outcomeText).join(" ");
  return String(value);
}

export function Simulate({ inputs, set }) {
  const t = w();
  // Typing stays quick: the answer follows the inputs when the page is idle.
  const settled = useDeferredValue(inputs);
  const answer = useMemo(() => simulationAnswer(settled), [settled]);
  const experiment = inputs.experiment;
  return (
    <div className="cx-tool-body">
      <div className="cx-tool-row">
        <Choice label={t.experiment} value={experiment} options={Object.entries(t.experiments)} onChange={(v) => set({ experiment: v })} />
        {experiment === "dado" ? <Field label={t.faces} value={inputs.faces} onChange={(faces) => set({ faces })} /> : null}
        {experiment === "inteiros" ? <Field label={t.intFrom} value={inputs.from} onChange={(from) => set({ from })} /> : null}
        {experiment === "inteiros" ? <Field label={t.intTo} value={inputs.to} onChange={(to) => set({ to })} /> : null}
        {experiment === "amostra" ? <Field label={t.sampleList} value={inputs.list} hint={t.valuesHint} wide onChange={(list) => set({ list })} /> : null}
        {experiment === "amostra" ? <Field label={t.sampleSize} value={inputs.size} onChange={(size) => set({ size })} /> : null}
        {experiment === "amostra" ? <Choice label={t.replace} value={inputs.replace} options={Object.entries(t.replaceOptions)} onChange={(replace) => set({ replace })} /> : null}
        <Field label={t.times} value={inputs.times} onChange={(times) => set({ times })} />
        <Field label={t.seed} value={inputs.seed} onChange={(seed) => set({ seed })} />
        <button type="button" className="cx-tool-go" onClick={() => set({ seed: String(newSeed()) })}>
          {t.newSeed}
        </button>
      </div>
      <p className="cx-quiet">{`${t.timesLimit(MAX_TIMES)} ${t.seedNote}`}</p>
      {answer.missing ? <Missing text={answer.missing} /> : null}
      {answer.rows ? (
        <div className="cx-tool-result" data-testid="tool-result">
          <h3>{t.firstDraws}</h3>
          <p className="cx-tool-draws">{answer.draws.map(outcomeText).join(" · ")}</p>
          <table className="cx-tool-table">
            <thead>
              <tr>
                <th>{t.outcome}</th>
                <th>{t.count}</th>
                <th>{t.frequency}</th>
                {answer.rows[0]?.probability ? <th>{t.theory}</th> : null}
              </tr>
            </thead>
            <tbody>
              {answer.rows.map((row) => (
                <tr key={String(row.value)}>
                  <td>{outcomeText(row.value)}</td>
                  <td>{row.count}</td>
                  <td>{realShown(row.frequency, 4)}</td>
                  {row.probability ? <td>{`${fractionShown(row.probability)} ≈ ${F.decimalText(row.probability, 4, mark())}`}</td> : null}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : null}
    </div>
  );
}
