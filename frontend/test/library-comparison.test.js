// The proposition comparison: its content in both languages held to its
// format and to the books it links into, the triangle's angles summed as
// shown, a drag that would fold it refused, the cut corners filling a half
// turn, and the proof's lines drawn step by step.
import { describe, expect, it } from "vitest";

import { kindOf } from "../src/corrector/live/desk.js";
import { COMPARISON_SCREEN } from "../src/corrector/common/route.js";
import { COMPARED_BOOKS, PROOF_STEPS, START_ANGLES, angleAt, comparisonFaults, corners, moved, proofLines, shownAngles, triangleOf } from "../src/corrector/library/comparison.js";
import en from "../src/content/books/comparacao/en.js";
import pt from "../src/content/books/comparacao/pt.js";
import * as enBooks from "../src/content/books/en.js";
import * as ptBooks from "../src/content/books/pt.js";

const BOX = { width: 560, height: 300 };

describe("the comparison's content", () => {
  it("is sound in both languages, with the same translations and steps, and links to blocks that exist", async () => {
    for (const [module, books] of [
      [pt, ptBooks],
      [en, enBooks],
    ]) {
      expect(comparisonFaults(module)).toEqual([]);
      // At least one of the books is in the library, so the screen is reached.
      const held = module.traducoes.filter((entry) => books.livros.some((book) => book.id === entry.livro));
      expect(held.length).toBeGreaterThan(0);
      for (const entry of held) {
        const chapter = (await books.capitulos[`${entry.livro}/${entry.capitulo}`]()).default;
        const block = chapter.blocos.find((listed) => listed.id === entry.bloco);
        // The book's own text of the proposition is the one compared.
        expect(block?.texto).toBe(entry.texto);
      }
    }
    const shape = (module) => ({ proposicao: module.proposicao, traducoes: module.traducoes.map(({ livro, capitulo, bloco, tradutor, ano, obra }) => [livro, capitulo, bloco, tradutor, ano, obra]), passos: module.passos.map((step) => step.mostra) });
    expect(shape(en)).toEqual(shape(pt));
  });

  it("finds what is wrong with a comparison", () => {
    const broken = { ...pt, traducoes: [pt.traducoes[0], pt.traducoes[0], { ...pt.traducoes[2], texto: "um $x" }], passos: pt.passos.slice(1) };
    const faults = comparisonFaults(broken);
    expect(faults.some((fault) => fault.includes("not one of each"))).toBe(true);
    expect(faults.some((fault) => fault.startsWith("translation 3"))).toBe(true);
    expect(faults.some((fault) => fault.startsWith("the steps show"))).toBe(true);
    const { licenca: _dropped, ...unlicensed } = pt.traducoes[1];
    expect(comparisonFaults({ ...pt, traducoes: [pt.traducoes[0], unlicensed, pt.traducoes[2]] })).toEqual(['translation 2: "licenca" is not a text.']);
    expect(COMPARED_BOOKS).toEqual(["b44", "b30", "b33"]);
  });
});

describe("the comparison's triangle", () => {
  it("starts at 67°, 62° and 51°, and its shown angles always sum to 180°", () => {
    const start = triangleOf(...START_ANGLES.slice(0, 2));
    expect(shownAngles(start)).toEqual([67, 62, 51]);
    expect(angleAt(start.C, start.A, start.B)).toBeCloseTo(51, 6);
    // Dragged anywhere, the sum shown is 180 and every shown angle is the
    // true one rounded, give or take the one degree the rounding leaves.
    let triangle = start;
    for (const to of [{ x: 300, y: 40 }, { x: 120, y: 60 }, { x: 500, y: 100 }, { x: 250, y: 200 }]) {
      triangle = moved(triangle, "A", to, BOX);
      const shown = shownAngles(triangle);
      expect(shown.reduce((sum, angle) => sum + angle, 0)).toBe(180);
      const truth = [angleAt(triangle.A, triangle.B, triangle.C), angleAt(triangle.B, triangle.C, triangle.A), angleAt(triangle.C, triangle.A, triangle.B)];
      shown.forEach((angle, at) => expect(Math.abs(angle - truth[at])).toBeLessThanOrEqual(1));
    }
  });

  it("refuses a drag that folds the triangle flat or turns it over, and keeps a vertex inside the drawing", () => {
    const start = triangleOf(67, 62);
    // A on the base line BC: flat.
    expect(moved(start, "A", { x: 200, y: start.B.y }, BOX)).toBe(start);
    // A below the base: turned over.
    expect(moved(start, "A", { x: 200, y: 290 }, BOX)).toBe(start);
    const far = moved(start, "A", { x: 200, y: -500 }, BOX);
    expect(far.A.y).toBe(16);
  });

  it("lays the cut corners side by side, filling the half turn from the left", () => {
    const triangle = triangleOf(67, 62);
    const at = { x: 470, y: 120 };
    const pieces = corners(triangle, 30, at);
    expect(pieces.map((piece) => piece.name)).toEqual(["A", "B", "C"]);
    const spans = pieces.map((piece) => (piece.span * 180) / Math.PI);
    expect(spans.reduce((sum, span) => sum + span, 0)).toBeCloseTo(180, 6);
    // Where each corner starts once turned: -180°, then after A, then after A and B.
    let from = -180;
    for (const [index, piece] of pieces.entries()) {
      expect((piece.start * 180) / Math.PI + piece.turn).toBeCloseTo(from, 6);
      expect(piece.vertex.x + piece.shift.x).toBe(at.x);
      from += spans[index];
    }
    expect(from).toBeCloseTo(0, 6);
  });

  it("draws the proof's lines as the steps go", () => {
    const triangle = triangleOf(67, 62);
    const first = proofLines(triangle, 0);
    expect([first.D, first.E, first.alternate, first.corresponding, first.whole]).toEqual([null, null, null, null, false]);
    const last = proofLines(triangle, PROOF_STEPS.length - 1);
    // D on BC produced beyond C; CE parallel to AB.
    const cross = (u, v) => u.x * v.y - u.y * v.x;
    const minus = (p, q) => ({ x: p.x - q.x, y: p.y - q.y });
    expect(Math.abs(cross(minus(last.D, triangle.C), minus(triangle.C, triangle.B)))).toBeLessThan(1e-6);
    expect(Math.abs(cross(minus(last.E, triangle.C), minus(triangle.A, triangle.B)))).toBeLessThan(1e-6);
    expect(last.alternate).toMatch(/^M/);
    expect(last.whole).toBe(true);
    // The alternate angle at C is the corner at A, the corresponding one the corner at B.
    expect(angleAt(triangle.C, triangle.A, last.E)).toBeCloseTo(angleAt(triangle.A, triangle.B, triangle.C), 6);
    expect(angleAt(triangle.C, last.E, last.D)).toBeCloseTo(angleAt(triangle.B, triangle.C, triangle.A), 6);
  });

  it("opens in the live room as a book tab", () => {
    expect(kindOf({ screen: COMPARISON_SCREEN, livro: "b44" })).toBe("book");
  });
});
