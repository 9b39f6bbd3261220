// @vitest-environment happy-dom
// The written page's lines as the writing screen draws them after each keep:
// a page that gains a line draws the new line, and the lines already there
// are neither typeset nor laid out again.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it, vi } from "vitest";

const typesetting = vi.hoisted(() => ({ texts: [] }));
vi.mock("../src/corrector/strings.js", async (original) => {
  const real = await original();
  return {
    ...real,
    toLatex: (text, row) => {
      typesetting.texts.push(text);
      return real.toLatex(text, row);
    },
  };
});

const { MarkedLines } = await import("../src/corrector/pages/MarkedLines.jsx");

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const line = (text, verdict = "ok", slip = null) => ({ kind: "line", text, mark: slip ? { verdict, slip } : { verdict } });
const page = (lines) => ({ exercises: [{ lines }], verdict: null });

let root = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

it("a kept line is drawn alone; the earlier lines stay as they were drawn", async () => {
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  const first = [line("2x + 3 = 7"), line("2x = 4")];
  await act(async () => root.render(<MarkedLines marking={page(first)} />));
  const drawn = [...container.querySelectorAll(".cx-line")];
  expect(drawn).toHaveLength(2);
  expect(typesetting.texts).toEqual(["2x + 3 = 7", "2x = 4"]);

  // The page as the next keep answers it: new objects for every line, the
  // last one new and wrong.
  typesetting.texts = [];
  const next = [...first.map((kept) => ({ ...kept, mark: { ...kept.mark } })), line("x = 3", "wrong", { kind: "division" })];
  await act(async () => root.render(<MarkedLines marking={page(next)} />));
  const now = [...container.querySelectorAll(".cx-line")];
  expect(now).toHaveLength(3);
  expect(typesetting.texts).toEqual(["x = 3"]);
  expect(now.slice(0, 2)).toEqual(drawn);
  expect(now[2].querySelector(".cx-line-mark").className).toContain("cx-tone-wrong");

  // A line whose mark changed is drawn again.
  typesetting.texts = [];
  const changed = next.map((kept, index) => (index === 0 ? line(kept.text, "wrong") : kept));
  await act(async () => root.render(<MarkedLines marking={page(changed)} />));
  expect(typesetting.texts).toEqual(["2x + 3 = 7"]);
  expect(container.querySelector(".cx-line .cx-line-mark").className).toContain("cx-tone-wrong");
});
