// The live room's rules on their own: the desk read back leniently, the
// tabs, the links a turn offers, the refusals, when the tutor steps in, and
// the voice (parts played in order, the detector of speech).
import { describe, expect, it } from "vitest";

import {
  MOST_TABS,
  addTab,
  bookOffers,
  chapterFrom,
  closeTab,
  emptyDesk,
  ideaOffers,
  kindOf,
  knownOf,
  lineEvents,
  linesWithRows,
  linksOf,
  loadedTabs,
  mayStepIn,
  messageOf,
  moveTab,
  otherPages,
  pauseDue,
  placeOfRef,
  readDesk,
  refusalOf,
  ringedLatex,
  ringedText,
  rowsReported,
  saidPieces,
  sheetOffers,
  slateLatex,
  slateOf,
  stillWrong,
  tabTitles,
  withOtherPages,
} from "../src/corrector/live/desk.js";
import { insideRing, ringText } from "../src/corrector/common/tab.js";
import { readStates, signature } from "../src/corrector/screens/sheet.js";
import { createDetector, speak } from "../src/corrector/scenes/voice.js";
import { typeset } from "../src/components/MathText.jsx";
import { catalogue } from "../src/corrector/shell/catalogue.js";
import en from "../src/corrector/words/live-en.js";

const tab = (id, place) => ({ id, place });

describe("the live desk", () => {
  it("is read back leniently: odd tabs dropped, at most 40, an unknown active tab forgotten", () => {
    expect(readDesk(null, catalogue)).toEqual(emptyDesk());
    expect(readDesk("desk", catalogue)).toEqual(emptyDesk());
    const many = Array.from({ length: 45 }, (_, i) => tab(`t${i}`, { screen: "biblioteca" }));
    const desk = readDesk(
      {
        tabs: [
          tab("a", { screen: "write", way: "hand", depth: 3 }),
          tab("a", { screen: "home" }),
          tab("bad id!", { screen: "home" }),
          tab("b", { screen: "nowhere" }),
          tab("c", { screen: "x".repeat(41) }),
          { id: "d", place: { screen: "leitor", livro: "b23", capitulo: "01" }, scroll: 120 },
          { id: "e", place: { screen: "ideia", ideia: "fracoes" }, scroll: 1.5 },
          ...many,
        ],
        active: "zz",
        layout: "sideways",
        stepsIn: false,
      },
      catalogue,
    );
    expect(desk.tabs.length).toBe(MOST_TABS);
    expect(desk.tabs.slice(0, 3)).toEqual([
      { id: "a", kind: "sheet", place: { screen: "write", way: "hand" } },
      { id: "d", kind: "book", place: { screen: "leitor", livro: "b23", capitulo: "01" }, scroll: 120 },
      { id: "e", kind: "idea", place: { screen: "ideia", ideia: "fracoes" } },
    ]);
    expect(desk.active).toBeNull();
    expect(desk.layout).toBe("both");
    expect(desk.stepsIn).toBe(false);
    expect(desk.remembers).toBeUndefined();
  });

  it("adds, closes, moves and loads tabs; a 41st is not added", () => {
    let desk = emptyDesk();
    for (let i = 0; i < MOST_TABS; i += 1) desk = addTab(desk, { screen: "learn" }, `t${i}`);
    expect(desk.active).toBe("t39");
    expect(addTab(desk, { screen: "learn" }, "t40")).toBe(desk);
    desk = closeTab(desk, "t39");
    expect(desk.active).toBe("t38");
    desk = closeTab({ ...desk, active: "t0" }, "t0");
    expect(desk.active).toBe("t1");
    expect(moveTab(desk, "t1", 5).tabs.map((entry) => entry.id).slice(0, 6)).toEqual(["t2", "t3", "t4", "t5", "t6", "t1"]);
    expect(loadedTabs({ ...desk, active: "t7" }, ["t7", "t3", "gone", "t9", "t2"])).toEqual(["t7", "t3", "t9"]);
  });

  it("names tabs by kind, numbering the sheets", () => {
    const cases = [
      ["write", "sheet"], ["page", "sheet"], ["notebook", "sheet"], ["home", "sheet"], ["biblioteca", "book"], ["leitor", "book"], ["mapa", "book"],
      ["ideia", "idea"], ["learn", "lesson"], ["licao", "lesson"], ["scene", "scene"], ["exercise", "problem"], ["practice", "problem"],
    ];
    for (const [screen, kind] of cases) expect(kindOf({ screen }), screen).toBe(kind);
    const desk = { tabs: [{ id: "a", kind: "sheet", place: { screen: "write" } }, { id: "b", kind: "sheet", place: { screen: "notebook" } }, { id: "c", kind: "book", place: { screen: "livro" } }, { id: "d", kind: "sheet", place: { screen: "page" } }] };
    expect(tabTitles(desk, en.liveWords)).toEqual({ a: "Sheet 1", b: "My pages", c: "Book", d: "Sheet 2" });
  });
});

describe("a turn", () => {
  it("sends the message trimmed and cut to 600 characters, and names every refusal", () => {
    expect(messageOf(`  ${"é".repeat(700)}  `)).toBe("é".repeat(600));
    expect(messageOf("   ")).toBe("");
    for (const word of ["offline", "closed", "unchecked", "refused"]) expect(refusalOf({ ok: false, refused: word })).toBe(word);
    expect(refusalOf({ ok: false, refused: "service" })).toBe("other");
    expect(refusalOf(null)).toBe("other");
  });

  it("offers at most six links of known kinds, each ref once, and opens each as a place", () => {
    const shown = [
      { kind: "book", ref: "book:b23/01#i.1.6", title: "A balança" },
      { kind: "book", ref: "book:b23/01#i.1.6", title: "twice" },
      { kind: "scene", ref: "lesson:x/y", title: "kind and ref differ" },
      { kind: "video", ref: "video:x", title: "unknown kind" },
      { kind: "idea", ref: "idea:a b", title: "a space" },
      { kind: "page", ref: `page:${"a".repeat(121)}`, title: "too long" },
      ...Array.from({ length: 8 }, (_, i) => ({ kind: "idea", ref: `idea:i${i}`, title: `Ideia ${i}` })),
    ];
    const links = linksOf(shown);
    expect(links.length).toBe(6);
    expect(links[0]).toEqual({ kind: "book", ref: "book:b23/01#i.1.6", title: "A balança" });
    expect(links.slice(1).map((link) => link.ref)).toEqual(["idea:i0", "idea:i1", "idea:i2", "idea:i3", "idea:i4"]);
    expect(placeOfRef("book:b23/01#i.1.6", catalogue)).toEqual({ screen: "leitor", livro: "b23", capitulo: "01", bloco: "i.1.6" });
    expect(placeOfRef("book:b24", catalogue)).toEqual({ screen: "livro", livro: "b24" });
    expect(placeOfRef("idea:fracoes", catalogue)).toEqual({ screen: "ideia", ideia: "fracoes" });
    expect(placeOfRef("page:nb-1", catalogue)).toEqual({ screen: "page", notebookId: "nb-1" });
    expect(placeOfRef("scene:no-such-scene", catalogue)).toBeNull();
    // A scene is named by its key or by its route id.
    expect(placeOfRef("scene:a-balanca", catalogue)).toEqual({ screen: "scene", scene: "balanca" });
    expect(placeOfRef("scene:balanca", catalogue)).toEqual({ screen: "scene", scene: "balanca" });
    expect(placeOfRef("lesson:a/b/c/d", catalogue)).toBeNull();
  });

  it("offers with a sheet the lesson of each slip on it, once each", () => {
    const lessons = { "minus-square": { ref: "lesson:t1/l1", title: "O quadrado de um negativo" }, sign: { ref: "lesson:t1/l2", title: "Sinais" }, again: { ref: "lesson:t1/l1", title: "O quadrado de um negativo" } };
    const lines = [{ slip: null }, { slip: "minus-square" }, { slip: "nowhere" }, { slip: "again" }, { slip: "sign" }, { slip: "minus-square" }];
    expect(sheetOffers(lines, (slip) => lessons[slip] ?? null)).toEqual([
      { kind: "lesson", ref: "lesson:t1/l1", title: "O quadrado de um negativo" },
      { kind: "lesson", ref: "lesson:t1/l2", title: "Sinais" },
    ]);
  });

  it("tells what the learner's last 30 days of pages show, most pages first, then the newest", () => {
    const day = 86_400_000;
    const now = Date.parse("2026-12-27T12:00:00Z");
    const page = (days, slips) => ({ updatedAt: new Date(now - days * day).toISOString(), slips });
    const pages = [page(1, ["a", "a", "b"]), page(2, ["b"]), page(3, ["c", "b"]), page(5, ["a"]), page(31, ["d", "d", "d"]), page(4, ["mute"]), { updatedAt: "never", slips: ["e"] }, page(6, "a")];
    const texts = knownOf(pages, now, (slip, count, latest) => (slip === "mute" ? null : `${slip}:${count}:${Math.round((now - latest) / day)}`));
    expect(texts).toEqual(["b:3:1", "a:2:1", "c:1:3"]);
    expect(knownOf(Array.from({ length: 9 }, (_, i) => page(1, [`s${i}`])), now, () => "x".repeat(300))).toEqual(Array(6).fill("x".repeat(240)));
    expect(en.liveWords.known("Squares of negatives", 1, "3 December")).toBe("“Squares of negatives”: one page in the last 30 days, the latest on 3 December");
  });

  it("offers with a book block its margin's lessons, ideas and scenes, and sends the chapter from that block", () => {
    const labels = { lesson: "Lições", idea: "Ideias", scene: "Cenas" };
    const margin = { aprender: ["algebra/p/05", "algebra/p/05"], ideias: ["a", "b c"], cenas: ["balanca"], notas: [{ texto: "x" }] };
    expect(bookOffers(margin, labels)).toEqual([
      { kind: "lesson", ref: "lesson:algebra/p/05", title: "Lições" },
      { kind: "idea", ref: "idea:a", title: "Ideias" },
      { kind: "scene", ref: "scene:balanca", title: "Cenas" },
    ]);
    expect(bookOffers(undefined, labels)).toEqual([]);
    const blocks = [{ id: "i.1", texto: "*Um*" }, { id: "i.2", texto: "Dois" }, { id: "i.3", texto: "Três" }];
    const plain = (text) => text.replaceAll("*", "");
    expect(chapterFrom(blocks, "i.2", plain)).toBe("Dois\n\nTrês");
    expect(chapterFrom(blocks, "nowhere", plain)).toBe("Um\n\nDois\n\nTrês");
    expect(chapterFrom(blocks, "i.1", plain, 5)).toBe("Um\n\nD");
  });

  it("offers, with no tab open, the ideas a question's longer words find, accents aside", () => {
    const ideas = [
      { id: "produto-nulo", nome: "Um produto nulo", texto: "Um produto é zero só quando um dos fatores é zero." },
      { id: "fazer-o-mesmo", nome: "Fazer o mesmo aos dois lados", texto: "Uma equação não muda se fizeres o mesmo aos dois lados." },
      { id: "bad id", nome: "Zero", texto: "" },
    ];
    expect(ideaOffers("Quando é que um PRODUTO da zero?", ideas)).toEqual([{ kind: "idea", ref: "idea:produto-nulo", title: "Um produto nulo" }]);
    expect(ideaOffers("a equacao", ideas).map((link) => link.ref)).toEqual(["idea:fazer-o-mesmo"]);
    expect(ideaOffers("o x é 3?", ideas)).toEqual([]);
  });

  it("writes slate LaTeX in commands KaTeX knows, braces kept", () => {
    expect(slateLatex("x = \\blank")).toBe("x = \\boxed{?}");
    expect(slateLatex("3x = \\hl{15}")).toBe("3x = \\textcolor{#b45309}{15}");
    expect(slateLatex("\\errada{x^2} + \\blanks")).toBe("\\cancel{x^2} + \\blanks");
  });

  it("keeps a quote's ring, as its characters or a span of them, and draws it only where it is whole", () => {
    const slate = slateOf({
      lines: [
        { kind: "quote", text: "2x = 10", ring: "10" },
        { kind: "quote", text: "2x = 10", ring: [0, 2] },
        { kind: "step", text: "x = 5", ring: "5" },
        { kind: "quote", text: "x", ring: [2, 1] },
        { kind: "quote", text: "x", ring: { from: 0 } },
      ],
    });
    expect(slate.lines.map((line) => line.ring)).toEqual(["10", [0, 2], null, null, null]);
    expect(ringedText("2x = 10", "10")).toEqual({ before: "2x = ", ring: "10", after: "" });
    expect(ringedText("√x = 10", [0, 2])).toEqual({ before: "", ring: "√x", after: " = 10" });
    expect(ringedText("2x = 10", "11")).toBeNull();
    expect(ringedText("2x", [1, 3])).toBeNull();
    // LaTeX: boxed where the ring is a whole piece, nothing where it would
    // cut a group or a command.
    const cases = [
      ["2x = 10", "10", "2x = \\boxed{10}"],
      ["\\frac{1}{2} + x", "\\frac{1}{2}", "\\boxed{\\frac{1}{2}} + x"],
      ["\\frac{1}{2}", "1}{2", null],
      ["\\frac{1}{2}", "rac", null],
      ["\\sqrt{x}", "\\sq", null],
      ["a \\{ b", "{ b", null],
      ["x + 1", "", null],
    ];
    for (const [latex, ring, boxed] of cases) {
      expect(ringedLatex(latex, ring), `${latex} / ${ring}`).toBe(boxed);
      if (boxed) expect(() => typeset(boxed, { raise: true })).not.toThrow();
    }
  });

  it("reads the tutor's markers for a line of the sheet and for a link, mathematics kept whole", () => {
    expect(saidPieces("Vê a [line 2]: $x [line 3]$ e [show 1].")).toEqual([
      { kind: "text", text: "Vê a " },
      { kind: "line", n: 2 },
      { kind: "text", text: ": " },
      { kind: "math", latex: "x [line 3]" },
      { kind: "text", text: " e " },
      { kind: "show", n: 1 },
      { kind: "text", text: "." },
    ]);
    expect(saidPieces("[line x] [show]")).toEqual([{ kind: "text", text: "[line x] [show]" }]);
  });
});

describe("stepping in", () => {
  const open = { open: true, draft: false, thinking: false, speaking: false, learnerSpeaking: false, times: { tutor: 0 } };

  it("waits for an open, quiet conversation and 20 seconds since the tutor spoke", () => {
    expect(mayStepIn(open, 20_000)).toBe(true);
    expect(mayStepIn(open, 19_999)).toBe(false);
    expect(mayStepIn({ ...open, times: {} }, 0)).toBe(true);
    for (const change of [{ open: false }, { draft: true }, { thinking: true }, { speaking: true }, { learnerSpeaking: true }, { stepsIn: false }]) {
      expect(mayStepIn({ ...open, ...change }, 60_000), JSON.stringify(change)).toBe(false);
    }
  });

  it("reports the first new wrong line once, and a beginning on an empty sheet", () => {
    const seen = new Set();
    const lines = (...verdicts) => verdicts.map((verdict) => ({ verdict }));
    let events = lineEvents([], lines("right", "wrong", "wrong"), seen);
    expect(events).toEqual([{ kind: "begin", line: 1 }, { kind: "wrong", line: 2 }]);
    seen.add(2);
    // Two wrong lines at once gave one event; the second is reported later as new.
    events = lineEvents(lines("right", "wrong", "wrong"), lines("right", "wrong", "wrong"), seen);
    expect(events).toEqual([{ kind: "wrong", line: 3 }]);
    seen.add(3);
    expect(lineEvents(lines("right", "wrong", "wrong"), lines("right", "wrong", "wrong", "right"), seen)).toEqual([]);
  });

  it("tells a wrong line again once it was mended or written otherwise", () => {
    const line = (verdict, text) => ({ verdict, text });
    const first = [line("right", "1. 2x + 3 = 7"), line("wrong", "2. 2x = 10")];
    const seen = new Set([2]);
    expect(lineEvents(first, first, stillWrong(seen, first, first))).toEqual([]);
    const mended = [line("right", "1. 2x + 3 = 7"), line("right", "2. 2x = 4")];
    expect(stillWrong(seen, first, mended).has(2)).toBe(false);
    const again = [line("right", "1. 2x + 3 = 7"), line("wrong", "2. 2x = 9")];
    expect(lineEvents(mended, again, stillWrong(seen, mended, again))).toEqual([{ kind: "wrong", line: 2 }]);
    // Written otherwise and still wrong: new as well.
    const seen2 = new Set([2]);
    expect(lineEvents(first, again, stillWrong(seen2, first, again))).toEqual([{ kind: "wrong", line: 2 }]);
  });

  it("sends a pause a minute after the last work, never on an empty sheet nor twice without new work", () => {
    const minute = 60_000;
    expect(pauseDue({ lines: false, times: { work: 0 } }, 10 * minute)).toBe(false);
    expect(pauseDue({ lines: true, times: { work: 0 } }, minute - 1)).toBe(false);
    expect(pauseDue({ lines: true, times: { work: 0 } }, minute)).toBe(true);
    expect(pauseDue({ lines: true, times: { work: 0, pause: 1 } }, 5 * minute)).toBe(false);
    expect(pauseDue({ lines: true, times: { work: 2, pause: 1 } }, 5 * minute)).toBe(true);
    expect(pauseDue({ lines: true, times: { work: 0, tutor: 10 } }, 5 * minute)).toBe(false);
    expect(pauseDue({ lines: true, times: { work: 0, learner: 30_000 } }, minute)).toBe(false);
    expect(pauseDue({ lines: true, times: {} }, 5 * minute)).toBe(false);
  });
});

describe("what a sheet tells the tutor", () => {
  it("offers the learner's other pages that share a slip, newest first, after the first lesson", () => {
    const pages = [
      { notebookId: "here", updatedAt: "2026-12-20T10:00:00Z", slips: ["sign"], firstLine: "x + 1 = 2" },
      { notebookId: "old", updatedAt: "2026-11-01T10:00:00Z", slips: ["sign", "other"], firstLine: "2x = 4" },
      { notebookId: "new", updatedAt: "2026-12-01T10:00:00Z", slips: ["sign"], firstLine: "3x = 9" },
      { notebookId: "mid", updatedAt: "2026-11-20T10:00:00Z", slips: ["sign"], firstLine: "" },
      { notebookId: "apart", updatedAt: "2026-12-26T10:00:00Z", slips: ["power"] },
      { notebookId: "bad id!", updatedAt: "2026-12-27T10:00:00Z", slips: ["sign"] },
    ];
    const found = otherPages(pages, "here", ["sign"], (page) => `A tua página · ${page.firstLine}`);
    expect(found).toEqual([
      { kind: "page", ref: "page:new", title: "A tua página · 3x = 9" },
      { kind: "page", ref: "page:mid", title: "A tua página · " },
    ]);
    expect(otherPages(pages, "here", [], () => "x")).toEqual([]);
    const lessons = ["a", "b", "c", "d", "e", "f"].map((name) => ({ kind: "lesson", ref: `lesson:t/${name}`, title: name }));
    expect(withOtherPages(lessons.slice(0, 2), found).map((link) => link.ref)).toEqual(["lesson:t/a", "page:new", "page:mid", "lesson:t/b"]);
    expect(withOtherPages([], found).map((link) => link.ref)).toEqual(["page:new", "page:mid"]);
    // Still six links at most.
    expect(withOtherPages(lessons, found)).toHaveLength(6);
    expect(en.liveWords.otherPage("20 December", "3x = 9")).toBe("Your page of 20 December · 3x = 9");
  });

  it("marks the rows the tab reports unread, and keeps the report whole", () => {
    expect(rowsReported([{ row: 1, read: true }, { row: 1, read: false }, { row: 0, read: false }, { row: 2, read: "no" }, { row: 3, read: false }, "x"])).toEqual([
      { row: 1, read: true },
      { row: 3, read: false },
    ]);
    expect(rowsReported(Array.from({ length: 700 }, (_, i) => ({ row: i + 1, read: true })))).toHaveLength(600);
    const lines = [{ text: "1. x = 1 [right]" }, { text: "2. x = 2 [wrong]" }];
    expect(linesWithRows(lines, [{ row: 1, read: true }, { row: 2, read: false }, { row: 4, read: false }])).toEqual(["1. x = 1 [right]", "2. x = 2 [wrong] [unread]", "4. [unread]"]);
  });

  it("tells read rows from rows whose strokes wait for their reading", () => {
    const stroke = { x: [1, 2], y: [3, 4] };
    const band = (more) => ({ strokes: [], readAt: null, typed: null, kept: null, drawing: null, ...more });
    const bands = [band({ typed: "x = 1" }), band({}), band({ strokes: [stroke], readAt: null }), band({ strokes: [stroke], readAt: signature([stroke]), kept: { read: "x" } })];
    const states = readStates(bands);
    expect(states.map((state) => state.read)).toEqual([true, false, true]);
    expect(states[0].row).toBe(1);
  });

  it("takes the texts inside a ring once each, by their innermost box", () => {
    const ring = [
      [0, 0],
      [100, 0],
      [100, 100],
      [0, 100],
    ];
    expect(insideRing(ring, [50, 50])).toBe(true);
    expect(insideRing(ring, [150, 50])).toBe(false);
    const boxes = [
      { text: "2x + 3 = 7 and more", left: 0, top: 10, width: 100, height: 30, parent: -1 },
      { text: "2x + 3 = 7", left: 10, top: 15, width: 40, height: 20, parent: 0 },
      { text: "far away", left: 300, top: 10, width: 40, height: 20, parent: -1 },
      { text: "x = 2", left: 10, top: 60, width: 40, height: 20, parent: -1 },
    ];
    expect(ringText(ring, boxes)).toBe("2x + 3 = 7 · x = 2");
    expect(ringText(ring.slice(0, 2), boxes)).toBeNull();
    expect(ringText(ring, [{ text: "a".repeat(500), left: 0, top: 0, width: 10, height: 10, parent: -1 }])).toHaveLength(400);
  });
});

describe("the voice", () => {
  // An audio element that plays at once and ends on the next task.
  const fakeAudio = (played) => (src) => {
    const audio = { src, pause() {} };
    audio.play = () => {
      played.push(src);
      setTimeout(() => audio.onended(), 0);
      return Promise.resolve();
    };
    return audio;
  };

  it("plays the parts in order and stops at the first that cannot be fetched", async () => {
    globalThis.URL.createObjectURL ??= () => "blob:x";
    const asked = [];
    const started = [];
    const played = [];
    await new Promise((ended) =>
      speak({
        count: 4,
        fetchPart: (i) => {
          asked.push(i);
          return i === 2 ? null : { audio: btoa("sound"), kind: "audio/wav" };
        },
        onPart: (i) => started.push(i),
        onEnd: ended,
        makeAudio: fakeAudio(played),
      }),
    );
    expect(started).toEqual([0, 1]);
    expect(played.length).toBe(2);
    // The next part is fetched while the current one plays, never past the failed one.
    expect(asked).toEqual([0, 1, 2]);
  });

  it("hears speech start after two loud readings and stop after half a second of quiet", () => {
    const detector = createDetector();
    const heard = [[0.001, 0], [0.2, 50], [0.2, 100], [0.2, 150], [0.001, 200], [0.2, 300], [0.001, 400], [0.001, 899], [0.001, 900]].map(([level, at]) => detector.feed(level, at));
    expect(heard).toEqual([null, null, "start", null, null, null, null, null, "stop"]);
  });
});

describe("a tab storing its pending input", () => {
  it("waits for every store, a failing one included, and forgets one taken back", async () => {
    const { onSettle, settleAll } = await import("../src/corrector/common/tab.js");
    const done = [];
    let finish;
    const slow = onSettle(() => new Promise((resolve) => (finish = resolve)).then(() => done.push("sheet")));
    const failing = onSettle(() => {
      throw new Error("gone");
    });
    const gone = onSettle(() => done.push("closed sheet"));
    gone();
    let settled = false;
    const all = settleAll().then(() => (settled = true));
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(settled).toBe(false);
    finish();
    await all;
    expect(done).toEqual(["sheet"]);
    slow();
    failing();
    await settleAll();
    expect(done).toEqual(["sheet"]);
  });
});
