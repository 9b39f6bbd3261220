// Photographed pages in the corrector: preparing a picture, importing it in
// chunks (and resuming an import), reading a stored image back, the viewer's
// zoom, the explanation of a wrong line, its small steps, and how the lines
// of a calculation hang together.
import { createHash } from "node:crypto";

import { describe, expect, it } from "vitest";

import { createAssetReader } from "../src/corrector/pages/assets.js";
import { explanation, failingNote, stepChain, steppable } from "../src/corrector/pages/explain.js";
import { base64Of, CHUNK_BYTES, chunkPlan, importImage, prepareImage, preparedName, preparedSize, typeOf } from "../src/corrector/pages/photo.js";
import { lineNotes, numberLines, pageNotation } from "../src/corrector/pages/marking.js";
import { asides, connectors } from "../src/corrector/pages/threads.js";
import { clampView, doubleTap, FIT, fitted, isDoubleTap, isTap, zoomAbout } from "../src/corrector/pages/viewer.js";
import { assembleWords } from "../src/corrector/strings.js";

const pt = assembleWords("pt-BR");
const en = assembleWords("en");

describe("preparing a picture", () => {
  it.each([
    [5000, 4000, 3072, 2458],
    [4000, 5000, 2458, 3072],
    [1000, 800, 1000, 800],
    [3072, 10, 3072, 10],
    [100000, 1, 3072, 1],
  ])("draws %i by %i at %i by %i", (width, height, w, h) => {
    expect(preparedSize(width, height)).toEqual({ width: w, height: h });
  });

  it.each([
    ["caderno.heic", "caderno.jpg"],
    ["a.b.png", "a.b.jpg"],
    [".png", "pagina.jpg"],
    ["", "pagina.jpg"],
    ["sem ponto", "sem ponto.jpg"],
  ])("names %j as %j", (name, prepared) => expect(preparedName(name)).toBe(prepared));

  it.each([
    [{ name: "x.HEIC", type: "" }, "image/heic"],
    [{ name: "x.heif" }, "image/heif"],
    [{ name: "x.jpeg" }, "image/jpeg"],
    [{ name: "x.webp" }, "image/webp"],
    [{ name: "x.tiff" }, "application/octet-stream"],
    [{ name: "x.png", type: "image/png" }, "image/png"],
  ])("sends an undecodable %j as %s", (file, type) => expect(typeOf(file)).toBe(type));

  it("sends a picture the browser cannot decode with its own bytes and type", async () => {
    const bytes = new Uint8Array([1, 2, 3]);
    const file = { name: "foto.heic", type: "", arrayBuffer: async () => bytes.buffer };
    const image = await prepareImage(file, async () => {
      throw new Error("cannot decode");
    });
    expect(image).toMatchObject({ mime: "image/heic", name: "foto.heic", width: 0, height: 0, redrawn: false });
    expect([...image.bytes]).toEqual([1, 2, 3]);
  });
});

describe("importing in chunks", () => {
  it.each([
    [CHUNK_BYTES, 1],
    [CHUNK_BYTES + 1, 2],
    [1, 1],
    [3 * CHUNK_BYTES, 3],
  ])("sends %i bytes in %i chunks", (length, count) => {
    const plan = chunkPlan(length);
    expect(plan).toHaveLength(count);
    expect(plan[plan.length - 1].end).toBe(length);
  });

  it("encodes base64 in slices the same as all at once", () => {
    const bytes = new Uint8Array(20000).map((_, i) => (i * 7) % 256);
    expect(base64Of(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });

  function fakeService({ held = 0, status = "receiving" } = {}) {
    const sent = [];
    const client = {
      notation: "pt",
      uuid: (() => {
        let n = 0;
        return () => `id-${(n += 1)}`;
      })(),
      async invoke(name, args) {
        sent.push([name, args]);
        if (name === "create_notebook") return { notebook: { id: "nb-1" } };
        if (name === "begin_page_import") return { importId: args.importId, publicationToken: status === "interrupted" ? null : "token-1", status };
        if (name === "resume_page_import") return { publicationToken: "token-2" };
        if (name === "list_page_imports") return [{ importId: "id-9", receivedBytes: held }];
        return { saved: true };
      },
      async command(name, notebookId, payload) {
        sent.push([name, { notebookId, payload }]);
        return {};
      },
    };
    return { client, sent };
  }

  it("makes a notebook, sends every chunk with its offset and digest, and finishes with the token", async () => {
    const bytes = new Uint8Array(CHUNK_BYTES + 10).map((_, i) => i % 251);
    const { client, sent } = fakeService();
    const shares = [];
    const done = await importImage(client, { bytes, name: "p.jpg", mime: "image/jpeg" }, { origin: "camera", progress: (share) => shares.push(share) });
    expect(done).toEqual({ notebookId: "nb-1", importId: "id-2" });
    expect(sent[0][0]).toBe("create_notebook");
    expect(sent[0][1].title).toMatch(/^Página \d{4}-\d\d-\d\dT/);
    const begun = sent.find(([name]) => name === "begin_page_import")[1];
    expect(begun).toMatchObject({ notebookId: "nb-1", origin: "camera", byteLength: bytes.length, sha256: createHash("sha256").update(bytes).digest("hex") });
    const chunks = sent.filter(([name]) => name === "write_page_import_chunk").map(([, args]) => args);
    expect(chunks.map((chunk) => chunk.offset)).toEqual([0, CHUNK_BYTES]);
    expect(chunks[1].sha256).toBe(createHash("sha256").update(bytes.subarray(CHUNK_BYTES)).digest("hex"));
    expect(Buffer.from(chunks[1].bytes, "base64").length).toBe(10);
    expect(sent[sent.length - 1]).toEqual(["finish_page_import", { notebookId: "nb-1", payload: { importId: "id-2", publicationToken: "token-1" } }]);
    expect(shares[shares.length - 2]).toBeCloseTo(0.8);
    expect(shares[shares.length - 1]).toBe(1);
  });

  it("resumes an interrupted import from the bytes the store holds, with a fresh token", async () => {
    const bytes = new Uint8Array(2 * CHUNK_BYTES + 5);
    const { client, sent } = fakeService({ held: CHUNK_BYTES, status: "interrupted" });
    const from = { notebookId: "nb-7", importId: "id-9", sha256: "ab".repeat(32) };
    await importImage(client, { bytes, name: "p.jpg", mime: "image/jpeg" }, { origin: "upload", from });
    expect(sent.some(([name]) => name === "create_notebook")).toBe(false);
    expect(sent.filter(([name]) => name === "write_page_import_chunk").map(([, args]) => args.offset)).toEqual([CHUNK_BYTES, 2 * CHUNK_BYTES]);
    expect(sent[sent.length - 1][1].payload.publicationToken).toBe("token-2");
  });
});

describe("reading a stored image back", () => {
  it("joins the answers until done, keeps the address per asset, and drops a failed read", async () => {
    const calls = [];
    let fail = true;
    const invoke = async (name, args) => {
      calls.push(args.offset);
      if (fail) throw { code: "io_error" };
      return args.offset === 0 ? { bytes: Buffer.from("abc").toString("base64"), done: false } : { bytes: Buffer.from("de").toString("base64"), done: true };
    };
    const reader = createAssetReader(invoke, (bytes) => Buffer.from(bytes).toString());
    await expect(reader.read("nb", "a1")).rejects.toEqual({ code: "io_error" });
    fail = false;
    expect(await reader.read("nb", "a1")).toEqual({ url: "abcde" });
    expect(await reader.read("nb", "a1")).toEqual({ url: "abcde" });
    expect(calls).toEqual([0, 0, 3]);
  });

  it("says when the page came from a copy without its photographs", async () => {
    const reader = createAssetReader(async () => {
      throw { code: "image_left_out" };
    });
    expect(await reader.read("nb", "a2")).toEqual({ leftOut: true });
  });
});

describe("the photograph viewer", () => {
  const box = { width: 400, height: 600 };
  const size = fitted(box, 3 / 4);

  it("fits the picture at its aspect ratio", () => expect(size).toEqual({ width: 400, height: 533.3333333333334 }));

  it("keeps the scale between 1 and 4 and the picture inside the view", () => {
    expect(clampView({ scale: 9, x: 0, y: 0 }, box, size).scale).toBe(4);
    expect(clampView({ scale: 0.2, x: 50, y: 50 }, box, size)).toEqual(FIT);
    expect(clampView({ scale: 2, x: 1000, y: -1000 }, box, size)).toEqual({ scale: 2, x: 200, y: -233.33333333333337 });
  });

  it("zooms to 2.5 about the tapped point, and a double tap on a zoomed picture returns it to fit", () => {
    const zoomed = doubleTap(FIT, 100, 0, box, size);
    expect(zoomed.scale).toBe(2.5);
    expect(zoomed.x).toBeLessThan(0);
    expect(doubleTap(zoomed, 0, 0, box, size)).toEqual(FIT);
    expect(zoomAbout(zoomed, 0.1, 0, 0, box, size)).toEqual(FIT);
  });

  it("tells taps and double taps apart", () => {
    expect(isTap(10, 350)).toBe(true);
    expect(isTap(11, 100)).toBe(false);
    expect(isTap(0, 351)).toBe(false);
    const first = { x: 0, y: 0, at: 0 };
    expect(isDoubleTap(first, { x: 20, y: 20, at: 300 })).toBe(true);
    expect(isDoubleTap(first, { x: 30, y: 30, at: 200 })).toBe(false);
    expect(isDoubleTap(first, { x: 0, y: 0, at: 301 })).toBe(false);
  });
});

// A page as the service marks it: a sign kept when 3 moved across.
const rational = (n) => ({ numerator: String(n), denominator: "1" });
const slipped = {
  verdict: { code: "fault_returned", exercise: 0, line: 1 },
  exercises: [
    {
      lines: [
        { text: "2x+3=11", source: "reading", mark: { verdict: "given", thread: 0 } },
        {
          text: "2x=11+3",
          source: "reading",
          mark: {
            verdict: "wrong",
            against: 0,
            thread: 0,
            slip: { kind: "moved-keeps-sign", right: "2x=11-3", values: { place: "3", term: "3" } },
            witness: { symbol: "x", value: rational(4), above: { left: rational(11), right: rational(11) }, here: { left: rational(8), right: rational(14) } },
          },
        },
        {
          text: "2x=8",
          source: "reading",
          mark: {
            verdict: "ok",
            against: 0,
            returns: true,
            thread: 0,
            steps: { rule: "moved", links: [{ does: "subtract", line: "2x+3-3=11-3", parts: [], values: { term: "3" } }, { does: "tidy", line: "2x=8", parts: [{ from: "11-3", to: "8" }], values: {} }] },
          },
        },
        { text: "x=4", source: "reading", mark: { verdict: "ok", against: 2, thread: 0, steps: { links: [{ does: "divide", line: "x=4", parts: [], values: { by: "2" } }] } } },
      ],
    },
  ],
};
const plain = (parts) => parts.map((part) => part.text ?? `$${part.math}$`).join("");

describe("explaining a wrong line", () => {
  it("heads, titles and steps through what was checked, tried, shown, the rule and what to do", () => {
    const told = explanation(slipped, 0, 1, pt.explainWords, pt.slips);
    expect(told.title).toBe("Porque é que a linha 2 está errada");
    expect(told.head).toBe("linha 2, comparada com a linha 1");
    expect(told.steps.map((step) => step.name)).toEqual(["checked", "experiment", "shows", "rule", "now"]);
    expect(plain(told.steps[0].parts)).toBe("Cada passo certo mantém as soluções. Conferi se a linha 2 tem as mesmas soluções que a linha 1.");
    expect(plain(told.steps[1].parts)).toMatch(/^Experimentei \$.+\$\. Na linha 1: \$11\$ de um lado e \$11\$ do outro\. Na linha 2: \$8\$ de um lado e \$14\$ do outro\.$/);
    expect(plain(told.steps[2].parts)).toBe("Por isso a linha 2 já não tem as mesmas soluções que a linha 1.");
    expect(told.steps[3].title).toBe(pt.slips["moved-keeps-sign"].title);
    expect(plain(told.steps[4].parts)).toBe("Escreve de novo a linha 2 no teu caderno, a partir da linha 1.");
    expect(told.right).toBe("2x=11-3");
    expect(explanation(slipped, 0, 1, en.explainWords, en.slips).title).toBe("Why line 2 is wrong");
  });

  it("weighs a line of alternatives as written: the letter's value on one side, the values it is given on the other", () => {
    const alternatives = (relations, joiner = "or") => ({
      verdict: { code: "fault_last", exercise: 0, line: 1 },
      exercises: [
        {
          label: "",
          lines: [
            { text: "x^2-7x+10=0", source: "typed", mark: { verdict: "given" } },
            {
              text: "x=(-7±√(49-40))/2",
              source: "typed",
              mark: {
                verdict: "wrong",
                against: 0,
                thread: 0,
                witness: { symbol: "x", value: rational(2), above: { left: rational(0), right: rational(0) }, here: { left: rational(28), right: rational(0), relations, joiner } },
              },
            },
          ],
        },
      ],
    });
    const given = (right) => ({ left: rational(2), right: rational(right), operator: "eq", holds: false });
    const written = alternatives([given(-2), given(-5)]);
    expect(plain(explanation(written, 0, 1, pt.explainWords, pt.slips).steps[1].parts)).toMatch(
      /^Experimentei \$.+\$\. Na linha 1: \$0\$ de um lado e \$0\$ do outro\. Na linha 2: \$2\$ de um lado e \$-2\$ ou \$-5\$ do outro\.$/,
    );
    expect(plain(explanation(written, 0, 1, en.explainWords, en.slips).steps[1].parts)).toMatch(/On line 2: \$2\$ on one side and \$-2\$ or \$-5\$ on the other\.$/);
    // Relations that are not one letter's values keep the two sides.
    for (const other of [alternatives([given(-2), given(-5)], "and"), alternatives([given(-2), { ...given(-5), left: rational(3) }]), alternatives([given(-2)])])
      expect(plain(explanation(other, 0, 1, pt.explainWords, pt.slips).steps[1].parts)).toMatch(/Na linha 2: \$28\$ de um lado e \$0\$ do outro\.$/);
  });

  it("says why a line that takes the square root of a negative number has no value at a solution above", () => {
    const rooted = (because) => ({
      verdict: { code: "fault_last", exercise: 0, line: 1 },
      exercises: [
        {
          label: "",
          lines: [
            { text: "x^2+x-6=0", source: "typed", mark: { verdict: "given" } },
            {
              text: "x=(-1±√(1-24))/2",
              source: "typed",
              mark: {
                verdict: "wrong",
                against: 0,
                thread: 0,
                witness: { symbol: "x", value: rational(-3), solves: "above", because, above: { left: rational(0), right: rational(0) }, here: { left: null, right: null, undefined: true } },
              },
            },
          ],
        },
      ],
    });
    expect(plain(explanation(rooted("negative_root"), 0, 1, pt.explainWords, pt.slips).steps[1].parts)).toMatch(
      /Não é solução da linha 2\. A raiz quadrada de um número negativo não é um número real\.$/,
    );
    expect(plain(explanation(rooted("negative_root"), 0, 1, en.explainWords, en.slips).steps[1].parts)).toMatch(
      /It is not a solution of line 2\. The square root of a negative number is not a real number\.$/,
    );
    expect(plain(explanation(rooted(undefined), 0, 1, en.explainWords, en.slips).steps[1].parts)).toMatch(/It is not a solution of line 2\.$/);
  });

  it("compares a first line with the problem when the page left the statement out", () => {
    const first = (text, mark) => ({ verdict: { code: "fault_last", exercise: 0, line: 0 }, exercises: [{ label: "", lines: [{ text, source: "typed", mark }] }] });
    const equation = first("3x + 2 = 18", {
      verdict: "wrong",
      problem: false,
      thread: 0,
      slip: { kind: "term-not-multiplied", right: "3x+6=18", values: { form: "bracket", k: "3", left: "2", place: "3(x+2)" } },
      witness: { symbol: "x", value: rational(4), above: { left: rational(18), right: rational(18) }, here: { left: rational(14), right: rational(18) } },
    });
    const told = explanation(equation, 0, 0, pt.explainWords, pt.slips);
    expect(told.head).toBe("linha 1, comparada com o problema");
    expect(plain(told.steps[0].parts)).toBe("Cada passo certo mantém as soluções. Conferi se a linha 1 tem as mesmas soluções que o problema.");
    expect(plain(told.steps[1].parts)).toMatch(/^Experimentei \$.+\$\. No problema: \$18\$ de um lado e \$18\$ do outro\. Na linha 1: \$14\$ de um lado e \$18\$ do outro\.$/);
    expect(plain(told.steps[2].parts)).toBe("Por isso a linha 1 já não tem as mesmas soluções que o problema.");
    expect(plain(told.steps.at(-1).parts)).toBe("Escreve de novo a linha 1 no teu caderno, a partir do problema.");
    const english = explanation(equation, 0, 0, en.explainWords, en.slips);
    expect(plain(english.steps[0].parts)).toBe("Every right step keeps the solutions. I checked whether line 1 has the same solutions as the problem.");
    expect(plain(english.steps.at(-1).parts)).toBe("Write line 1 again in your notebook, starting from the problem.");

    // Equal members written for a calculation are weighed by their value.
    const calculation = first("4 + 7 = 11", {
      verdict: "wrong",
      problem: false,
      thread: 0,
      slip: { kind: "minus-square", right: "-4+7", values: { a: "2", place: "-2^2", square: "4" } },
      witness: { symbol: "", value: rational(0), above: { left: null, residual: rational(3), right: null }, here: { left: null, residual: rational(11), right: null } },
    });
    const worked = explanation(calculation, 0, 0, pt.explainWords, pt.slips);
    expect(plain(worked.steps[0].parts)).toBe("Cada passo certo mantém o valor. Conferi se a linha 1 vale o mesmo que o problema.");
    expect(plain(worked.steps[1].parts)).toBe("Fiz as contas: o problema vale $3$ e a linha 1 vale $11$.");
    expect(plain(worked.steps[2].parts)).toBe("Por isso a linha 1 não vale o mesmo que o problema.");

    // A value the engine writes only as its notation (an angle's cosine, say)
    // is the value tried.
    const noted = first("x = 6 · cos 30°", {
      verdict: "wrong",
      problem: false,
      thread: 0,
      witness: { symbol: "x", value: null, notation: "3", above: { left: rational(3), right: rational(3) }, here: { left: rational(3), right: rational(5) } },
    });
    expect(plain(explanation(noted, 0, 0, en.explainWords, en.slips).steps[1].parts)).toMatch(/^I tried \$x = 3\$/);
  });

  it("shows a slip's details in the notation of the page's notebook, whatever the language", () => {
    // The details as the native side writes them in each notebook's notation.
    const page = (notation, slip) => ({
      notation,
      verdict: { code: "fault_last", exercise: 0, line: 0 },
      exercises: [{ label: "", lines: [{ text: "x=6·cos30°", source: "typed", mark: { verdict: "wrong", problem: false, thread: 0, slip } }] }],
    });
    const rule = (marking, words) => plain(explanation(marking, 0, 0, words.explainWords, words.slips, pageNotation(marking)).steps.find((step) => step.name === "rule").parts);
    const swapped = (name) => ({ kind: "trig-swapped", right: null, values: { angle: "30°", function: name, other: "cos", place: `${name} 30°` } });
    expect(rule(page("en", swapped("sin")), en)).toMatch(/^For the angle \$30\^\\circ\$ you used \$\\cos\$ where \$\\sin\$ was needed\./);
    expect(rule(page("en-GB", swapped("sin")), pt)).toMatch(/^Para o ângulo \$30\^\\circ\$ usaste \$\\cos\$ onde era precisa \$\\sin\$\./);
    expect(rule(page("pt", swapped("sen")), pt)).toMatch(/onde era precisa \$\\operatorname\{sen\}\$\./);
    expect(rule(page("pt", swapped("sen")), en)).toMatch(/where \$\\operatorname\{sen\}\$ was needed\./);
    // A number with a decimal mark.
    const divided = (divisor) => ({ kind: "division-as-product", right: null, values: { dividend: "6", divisor, place: `6÷${divisor}` } });
    expect(rule(page("en", divided("0.5")), en)).toMatch(/^You multiplied \$6\$ by \$0\.5\$ instead of dividing\./);
    expect(rule(page("pt", divided("0,5")), pt)).toMatch(/^Multiplicaste \$6\$ por \$0\{,\}5\$ em vez de dividir\./);
  });

  it("has none for a line that is not wrong", () => {
    expect(explanation(slipped, 0, 2, pt.explainWords, pt.slips)).toBe(null);
    expect(explanation(slipped, 0, 9, pt.explainWords, pt.slips)).toBe(null);
  });

  it("names the unchanged member when no rule was found, and gives the result of a carried fault", () => {
    const page = structuredClone(slipped);
    const wrong = page.exercises[0].lines[1];
    delete wrong.mark.slip;
    wrong.text = "2x+3=14";
    wrong.mark.worth = { kind: "solutions", set: "finite", symbol: "x", values: [rational(5), { numerator: "-1", denominator: "2" }] };
    page.verdict = { code: "fault_carried", exercise: 0, line: 1 };
    const told = explanation(page, 0, 1, pt.explainWords, pt.slips);
    expect(plain(told.steps.find((step) => step.name === "rule").parts)).toBe(
      "Não encontrei a regra que falhou, mas o primeiro membro é igual nas duas linhas: o erro está no segundo.",
    );
    expect(plain(told.steps.find((step) => step.name === "result").parts).replace(/ = /g, "=")).toBe(
      "Resolvida, a linha 2 dá $x=5$ ou $x=-\\frac{1}{2}$: é por isso que chegaste a esse resultado.",
    );
  });
});

describe("the notes under the lines of a photographed page", () => {
  it("keeps a slip's fact as typeset parts and names the line a returning line comes back to", () => {
    const fact = (mark) => pt.slips[mark.slip?.kind]?.fact(mark.slip.values) ?? null;
    const notes = lineNotes(slipped.exercises[0], numberLines(slipped)[0], pt.pageWords, fact);
    expect(Array.isArray(notes[1])).toBe(true);
    expect(notes[1].some((part) => part.math !== undefined)).toBe(true);
    expect(notes[2]).toBe("A linha 3 volta a valer o mesmo que a linha 1, e daí para baixo está certo.");
  });
});

describe("the small steps of a right line", () => {
  it("counts the steps in words, letters the links and offers the next line with a chain", () => {
    expect(steppable(slipped.exercises[0].lines[2])).toBe(true);
    expect(steppable(slipped.exercises[0].lines[1])).toBe(false);
    const chain = stepChain(slipped, 0, 2, pt.stepWords);
    expect(chain.count).toBe("Entre a linha 1 e a linha 3 há dois passos pequenos. Fizeste-os de cabeça.");
    expect(chain.links.map((link) => link.letter)).toEqual(["a", "b"]);
    expect(pt.stepWords.links[chain.links[0].does](chain.links[0].values)).toBe("Tirar 3 aos dois membros");
    expect(chain.next).toEqual({ line: 3, number: 4 });
    expect(stepChain(slipped, 0, 3, pt.stepWords).count).toBe("Da linha 3 à linha 4 é um passo só.");
  });
});

describe("the note at the failing small step", () => {
  // A product's step, 3·4 = 12 lost on the way: a calculation, never a sum.
  const product = (lost) => ({ does: "tidy", parts: Array.from({ length: 2 }, (_, i) => ({ from: "3 \\cdot 4", to: "12", kept: i >= lost })) });
  it.each([
    ["en", 1, "Do this calculation in your notebook before you go on. It is the only one missing."],
    ["en", 2, "Do these calculations in your notebook before you go on. They are the only ones missing."],
    ["en-GB", 1, "Do this calculation in your notebook before you go on. It is the only one missing."],
    ["en", 0, "Do this step in your notebook before you go on. It is the only one missing."],
    ["pt-BR", 1, "Faz esta conta no teu caderno antes de continuares. É só ela que falta."],
  ])("in %s with %i parts lost says what to do", (language, lost, note) => {
    expect(failingNote(product(lost), assembleWords(language).stepWords)).toBe(note);
  });
});

describe("how the lines of a calculation hang together", () => {
  const line = (thread, verdict = "ok", extra = {}) => ({ mark: { verdict, thread, ...extra } });

  it("joins lines of one thread, dashes lines outside one, and branches back into a faulty thread", () => {
    expect(connectors([line(0), line(0), line(null), line(1), line(0, "wrong"), line(2), line(0)])).toEqual([null, "solid", "dashed", "dashed", null, null, "branch"]);
  });

  it("sets apart a run of another thread that the main one takes up again", () => {
    expect(asides([line(0), line(1), line(1), line(0), line(2)])).toEqual([[1, 2]]);
    expect(asides([line(0), line(1)])).toEqual([]);
    expect(asides([line(null), line(null)])).toEqual([]);
  });
});
