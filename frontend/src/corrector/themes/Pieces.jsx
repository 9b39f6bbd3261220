// What the theme screens share: lesson paragraphs with their mathematics,
// the example of a rule with its check, the learner's progress read once
// from the pages, and the place of a theme in its path.
import { useMemo } from "react";

import { MathText } from "../../components/MathText.jsx";
import { currentNotation, localizeLatex, toLatex, words } from "../strings.js";
import { usePageList } from "../pages/list.js";
import { pageList } from "../common/shared.js";
import { doneExercises, themesOfPath } from "../practice/progress.js";
import { readPaths } from "./paths.js";

// Mathematics of the table, in Portuguese school notation, in the learner's
// notation.
export const lessonLatex = (math, notation = currentNotation()) => localizeLatex(toLatex(String(math ?? "")), notation);

export function Maths({ math, display = false, className }) {
  return <MathText className={className} display={display} latex={lessonLatex(math)} />;
}

// One paragraph: a list of text and mathematics parts, or a line of its own.
export function Paragraph({ paragraph }) {
  if (paragraph && !Array.isArray(paragraph) && typeof paragraph.line === "string") {
    return <Maths className="cx-lesson-line" display math={paragraph.line} />;
  }
  return (
    <p>
      <Inline parts={paragraph} />
    </p>
  );
}

export function Inline({ parts }) {
  return (Array.isArray(parts) ? parts : []).map((part, index) =>
    typeof part === "string" ? <span key={index}>{part}</span> : part && typeof part.math === "string" ? <Maths key={index} math={part.math} /> : null,
  );
}

export function Paragraphs({ paragraphs }) {
  return (Array.isArray(paragraphs) ? paragraphs : []).map((paragraph, index) => <Paragraph key={index} paragraph={paragraph} />);
}

// The learner's pages and what they show: null while not yet known.
export function useProgress() {
  const { pages, loading } = usePageList(pageList);
  const done = useMemo(() => doneExercises(pages ?? []), [pages]);
  return { pages, known: Boolean(pages) && !(loading && pages.length === 0), done };
}

// The theme's place: its course, the chosen path, the themes of that path
// and where the theme stands among them.
export function placeOf(theme, place = readPaths()) {
  const course = theme.domain;
  const path = place.chosen[course] ?? null;
  const themes = themesOfPath(course, path);
  const index = themes.findIndex((entry) => entry.id === theme.id);
  return { course, path, themes, k: index + 1, n: themes.length };
}

export const domainName = (course) => words.themeWords.domains[course] ?? "";
export const pathName = (path) => (path ? words.themeWords.paths[path] ?? "" : "");

// "Confere: com x=5 e com x=-4, os dois membros do enunciado dão 0."
export function CheckSentence({ check }) {
  const w = words.themeWords.check;
  if (!check || typeof check.symbol !== "string" || !Array.isArray(check.values) || check.values.length === 0) return null;
  const gives = Array.isArray(check.gives) ? check.gives : [check.gives];
  return (
    <p className="cx-lesson-check">
      <span>{w.with}</span>
      {check.values.map((value, index) => (
        <span key={index}>
          {index > 0 ? <span>{w.and}</span> : null}
          <Maths math={`${check.symbol}=${value}`} />
        </span>
      ))}
      <span>{check.of === "ends" ? w.ends : w.members}</span>
      {gives.map((value, index) => (
        <span key={`g${index}`} className={index === gives.length - 1 ? "cx-nowrap" : undefined}>
          {index > 0 ? <span>{w.and2}</span> : null}
          <Maths math={String(value)} />
          {index === gives.length - 1 ? <span>{w.end}</span> : null}
        </span>
      ))}
    </p>
  );
}

// A drawn example: its points (and lines) on a small grid.
export function ExampleDrawing({ drawing }) {
  const points = Array.isArray(drawing?.points) ? drawing.points : [];
  const size = 5;
  const at = (value) => (value + size) * 20;
  return (
    <svg className="cx-lesson-drawing" viewBox={`0 0 ${size * 40} ${size * 40}`} role="img" aria-label={words.themeWords.drawing}>
      {Array.from({ length: size * 2 + 1 }, (_, k) => (
        <g key={k}>
          <line x1={k * 20} y1={0} x2={k * 20} y2={size * 40} className="cx-grid" />
          <line x1={0} y1={k * 20} x2={size * 40} y2={k * 20} className="cx-grid" />
        </g>
      ))}
      <line x1={0} y1={at(0)} x2={size * 40} y2={at(0)} className="cx-axis" />
      <line x1={at(0)} y1={0} x2={at(0)} y2={size * 40} className="cx-axis" />
      {(Array.isArray(drawing?.lines) ? drawing.lines : []).map((entry, index) => (
        <line key={`l${index}`} x1={at(entry.from.x)} y1={at(-entry.from.y)} x2={at(entry.to.x)} y2={at(-entry.to.y)} className="cx-drawn" />
      ))}
      {points.map((point) => (
        <g key={point.name}>
          <circle cx={at(point.x)} cy={at(-point.y)} r={4} className="cx-drawn-point" />
          <text x={at(point.x) + 6} y={at(-point.y) - 6} className="cx-drawn-name">
            {point.name}
          </text>
        </g>
      ))}
    </svg>
  );
}
