// The pure parts behind the lesson, map and contact screens: the idea search
// and the text of its results, the tiles a view box touches, joining two
// ideas on the learner's map, the lesson-question record, the comparison of
// a typed answer, and what goes with a message to the team.
import { describe, expect, it } from "vitest";

import { bookLesson, CONTENT, findLesson, passagesOf } from "../src/corrector/lessons/content.js";
import { lessonPlace, lessonQuestion, lessonText, TEXT_LIMIT } from "../src/corrector/lessons/ask.js";
import { fittedMap, placedLabels, resultText, searchIdeas, segmentMeetsBox, shownOnMap, START_VIEW, tilesIn, zoomed } from "../src/corrector/lessons/mapping.js";
import { clampWidth, draggedWidth, sheetHeight, sheetRest } from "../src/corrector/common/dock.js";
import { hintClips } from "../src/corrector/lessons/voice.js";
import { entryClips, entryReadingState, pauseEntryReading, resumeEntryReading, sentenceNow, startEntryReading, stopEntryReading } from "../src/corrector/lessons/entryVoice.js";
import { readingHolder, readingSetAside, releaseReading, takeReading } from "../src/corrector/reading.js";
import { blockIndex, lessonClips, litAt, litRuns, readingOrder, shownAtStep, stepsMarked } from "../src/corrector/lessons/steps.js";
import { joinIdeas, readOwnLinks } from "../src/corrector/lessons/progress.js";
import { indexOf, loadersOf } from "../src/content/map/build.js";
import { buildHolds, sameAnswer } from "../src/corrector/lessons/Cards.jsx";
import { accountNumber, checkMessage, deviceText, sendMessage } from "../src/corrector/help/talk.js";

const memory = () => {
  const kept = new Map();
  return { getItem: (key) => (kept.has(key) ? kept.get(key) : null), setItem: (key, value) => kept.set(key, String(value)), removeItem: (key) => kept.delete(key) };
};
const IDEAS = import.meta.glob("../src/content/ideas/pt/*.js", { eager: true, import: "default" });
const idea = (id) => Object.values(IDEAS).find((entry) => entry.id === id);

describe("the map", () => {
  it("searches names and texts as typed, lower-cased, within a course, grouped by course", async () => {
    const index = await indexOf(loadersOf(import.meta.glob("../src/content/ideas/pt/*.js", { import: "default" })));
    const found = searchIdeas(index, "MESMO");
    expect(found.map((group) => group.course)).toEqual(["algebra"]);
    expect(found[0].ideas.map(({ entry }) => entry.id)).toContain("fazer-o-mesmo-aos-dois-lados");
    expect(searchIdeas(index, "mesmo", { course: "geometria" })).toEqual([]);
    expect(searchIdeas(index, "   ")).toEqual([]);
    expect(searchIdeas(index, "produto", { limit: 1 }).flatMap((group) => group.ideas)).toHaveLength(1);
    // The index knows where each idea lives in the books.
    expect(index.find((entry) => entry.id === "produto-nulo").onde).toEqual(["B04 10-um-produto-nulo"]);
  });

  it("shows 80 characters of a text, or 30 before and 50 after the match", () => {
    const text = "a".repeat(100) + "alvo" + "b".repeat(100);
    expect(resultText(text, "")).toBe(`${"a".repeat(80)}…`);
    expect(resultText(text, "alvo")).toBe(`…${"a".repeat(30)}alvo${"b".repeat(50)}…`);
    expect(resultText("curto", "")).toBe("curto");
  });

  it("loads the tiles the starting view box touches and keeps the centre when zooming", () => {
    expect(tilesIn(START_VIEW)).toEqual(["-2_-3", "-2_-2", "-2_-1", "-1_-3", "-1_-2", "-1_-1", "0_-3", "0_-2", "0_-1", "1_-3", "1_-2", "1_-1"]);
    expect(tilesIn({ x: 0, y: 0, width: 600, height: 600 })).toEqual(["0_0"]);
    const out = zoomed(START_VIEW, 2);
    expect(out.x + out.width / 2).toBe(START_VIEW.x + START_VIEW.width / 2);
    expect(out.width).toBe(2800);
  });

  it("fits the view to the ideas and their names, and sets each name where no thread crosses it", () => {
    // A thread straight down from a: a's name goes beside it, not under it.
    const points = [
      { id: "a", nome: "Alpha", x: 0, y: 0 },
      { id: "b", nome: "Beta", x: 0, y: 300 },
      { id: "c", nome: "Gamma", x: 400, y: 300 },
    ];
    const threads = [{ de: "a", para: "b" }, { de: "b", para: "c" }];
    const widthOf = (name) => name.length * 8;
    const size = { width: 500, height: 400 };
    const view = fittedMap(points, threads, size, START_VIEW, widthOf);
    expect(view.width / view.height).toBeCloseTo(500 / 400, 9);
    const unit = view.width / size.width;
    const labels = placedLabels(points, threads, { unit, widthOf, bounds: view });
    for (const { box } of Object.values(labels)) {
      for (const { de, para } of threads) expect(segmentMeetsBox(points.find((p) => p.id === de), points.find((p) => p.id === para), box)).toBe(false);
      expect(box.left).toBeGreaterThanOrEqual(view.x);
      expect(box.right).toBeLessThanOrEqual(view.x + view.width);
      expect(box.top).toBeGreaterThanOrEqual(view.y);
      expect(box.bottom).toBeLessThanOrEqual(view.y + view.height);
    }
    // The ideas span most of the drawing one way or the other.
    expect(Math.max(400 / view.width, 300 / view.height)).toBeGreaterThan(0.6);
    expect(segmentMeetsBox({ x: 0, y: 0 }, { x: 10, y: 10 }, { left: 4, right: 6, top: 0, bottom: 10 })).toBe(true);
    expect(segmentMeetsBox({ x: 0, y: 0 }, { x: 10, y: 0 }, { left: 4, right: 6, top: 1, bottom: 10 })).toBe(false);
  });

  it("leaves out the courses the filter panel hides, with every thread that reaches one of them", () => {
    const points = [
      { id: "a", curso: "algebra" },
      { id: "b", curso: "algebra" },
      { id: "g", curso: "geometria" },
    ];
    const threads = [
      { de: "a", para: "b" },
      { de: "b", para: "g" },
    ];
    expect(shownOnMap(points, threads, [])).toEqual({ points, threads });
    expect(shownOnMap(points, threads, ["geometria"])).toEqual({ points: points.slice(0, 2), threads: threads.slice(0, 1) });
    expect(shownOnMap(points, threads, ["algebra", "geometria"])).toEqual({ points: [], threads: [] });
  });

  it("keeps a connection of the learner's only where the content connects the two ideas, replacing an earlier one", () => {
    const storage = memory();
    const from = idea("fazer-o-mesmo-aos-dois-lados");
    expect(joinIdeas(from, "a-multiplicacao-primeiro", "já a viste", new Date(0), storage)).toEqual({ stored: false });
    expect(readOwnLinks(storage)).toEqual([]);
    const first = joinIdeas(from, "somar-um-negativo", "cresce para", new Date(0), storage);
    expect(first).toMatchObject({ stored: true, same: false });
    expect(joinIdeas(idea("somar-um-negativo"), from.id, "vais voltar a vê-la", new Date(1000), storage)).toMatchObject({ stored: true, same: true });
    expect(readOwnLinks(storage)).toEqual([{ de: "somar-um-negativo", para: from.id, tipo: "vais voltar a vê-la", em: "1970-01-01T00:00:01.000Z" }]);
  });
});

describe("dragging the entry dock", () => {
  it("keeps the side dock between 380 and 440 pixels, growing as the pointer moves left", () => {
    expect([clampWidth(undefined), clampWidth("400"), clampWidth(900), clampWidth(12)]).toEqual([380, 400, 440, 380]);
    expect(draggedWidth(380, 1000, 970)).toBe(410);
    expect(draggedWidth(400, 1000, 1100)).toBe(380);
    expect(draggedWidth(400, 1000, 500)).toBe(440);
  });

  it("closes a sheet let go below 35% of the window and gives it the whole height above 75%", () => {
    expect(sheetHeight(600, 800)).toBe(200);
    expect(sheetHeight(-20, 800)).toBe(800);
    expect(sheetRest(sheetHeight(600, 800), 800)).toBe("closed");
    expect(sheetRest(280, 800)).toBe(280);
    expect(sheetRest(600, 800)).toBe(600);
    expect(sheetRest(601, 800)).toBe("full");
  });
});

describe("a question about a lesson", () => {
  const found = findLesson(CONTENT.pt, "algebra/na-pratica/01-os-numeros-relativos");
  const card = found.lesson.blocos.find((block) => block.tipo === "problema");

  it("sends the path, the lesson, the card, the bet and answers, the help used and the last four questions", () => {
    const earlier = Array.from({ length: 6 }, (_, k) => ({ pergunta: `p${k}`, resposta: `r${k}` }));
    const record = lessonQuestion({
      found,
      card,
      state: { estado: "tentado", aposta: "-2", respostas: [{ texto: "-2", certa: false }, { texto: "-14", certa: true }], pistas: 1, passos_dados: 0 },
      question: `  ${"x".repeat(700)}  `,
      earlier,
      courseName: "Álgebra",
      pathTitle: "Na prática",
    });
    expect(record.caminho).toEqual({ curso: "Álgebra", caminho: "Na prática", livro: found.path.obra, antes: [] });
    expect(record.licao).toMatchObject({ id: "01-os-numeros-relativos", titulo: "Os números relativos" });
    expect(record.sobre).toEqual({ tipo: "problema", numero: 1, linha: null, feito: null });
    expect(record.trabalho).toEqual([
      { linha: "Aposta: -2", marca: "dada", diz: "" },
      { linha: "-2", marca: "errada", diz: "" },
      { linha: "-14", marca: "certa", diz: "" },
    ]);
    expect(record.ajudas).toEqual({ pistas: 1, de: 2, passos_dados: 0, resolucao_aberta: false, resolvido: false });
    expect(record.conversa.map((entry) => entry.pergunta)).toEqual(["p2", "p3", "p4", "p5"]);
    expect(Array.from(record.pergunta)).toHaveLength(600);
    expect(lessonPlace(found.key, 1)).toBe("licao:algebra/na-pratica/01-os-numeros-relativos#1");
    expect(lessonPlace(found.key)).toBe("licao:algebra/na-pratica/01-os-numeros-relativos");
  });

  it("cuts a long lesson to its first section, […] and the card's section", () => {
    const long = {
      blocos: [
        { tipo: "paragrafo", partes: [{ t: "Primeira." }] },
        { tipo: "secao", texto: "Meio" },
        { tipo: "paragrafo", partes: [{ t: "x".repeat(TEXT_LIMIT) }] },
        { tipo: "secao", texto: "Fim" },
        card,
      ],
    };
    expect(lessonText(long, card)).toBe(`Primeira.\n\n[…]\n\nFim\n\n${"Calcula -8 + (-6)."}`);
    expect(lessonText(found.lesson, card)).toContain("Brahmagupta");
  });
});

describe("checking a card", () => {
  it("takes the same number or the same expression as the expected answer", () => {
    for (const [typed, expected, right] of [
      ["-14", "-14", true],
      ["0,75", "0.75", true],
      ["3/4", "0,75", true],
      [" 441 ", "441", true],
      ["-13", "-14", false],
      ["", "0", false],
      ["x + 1", "x+1", true],
    ])
      expect(sameAnswer(typed, expected), `${typed} / ${expected}`).toBe(right);
  });

  it("holds a card to build when the numbers chosen keep its condition", () => {
    const constroi = { letras: ["a", "b"], condicao: "a / b = 1/2" };
    expect(buildHolds(constroi, { a: "3", b: "6" })).toBe(true);
    expect(buildHolds(constroi, { a: "0,5", b: "1" })).toBe(true);
    expect(buildHolds(constroi, { a: "2", b: "3" })).toBe(false);
    expect(buildHolds(constroi, { a: "1", b: "0" })).toBe(false);
    expect(buildHolds(constroi, { a: "1" })).toBe(false);
  });
});

describe("a message to the team", () => {
  it.each([
    ["Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit", "Android 14"],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X)", "iPhone · iOS 17.4"],
    ["Mozilla/5.0 (iPad; CPU OS 16_1 like Mac OS X)", "iPad · iOS 16.1"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "Mac"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Windows"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "Linux"],
    ["Something else", "FreeBSD"],
  ])("reads %s as %s", (ua, device) => expect(deviceText(ua, "FreeBSD")).toBe(device));

  it("groups a six-digit account number and checks the message before sending", async () => {
    expect(accountNumber("123456")).toBe("123 456");
    expect(accountNumber("learner-1")).toBe("learner-1");
    expect(checkMessage("   ")).toBe("help_empty");
    expect(checkMessage("é".repeat(2000))).toBeNull();
    expect(checkMessage("é".repeat(2001))).toBe("help_long");
    const sent = [];
    const invoke = async (name, args) => (sent.push([name, args]), { ok: false, refused: "help_limit" });
    expect(await sendMessage(invoke, { text: "Olá", from: "", device: "Linux" })).toEqual({ sent: false, refused: "help_limit" });
    expect(sent).toEqual([["account_help_message", { text: "Olá", from: "", device: "Linux" }]]);
    expect(await sendMessage(async () => Promise.reject(new Error("x")), { text: "Olá" })).toEqual({ sent: false, refused: "other" });
    expect(await sendMessage(async () => ({ ok: true }), { text: "Olá" })).toEqual({ sent: true });
  });
});

describe("stepped figures and the sentence read aloud", () => {
  it("hides the parts of a drawing that come in after the step shown", () => {
    const svg = '<svg><rect/><g data-passo="1"><text>a</text></g><g class="x" data-passo="2"/><path data-passo="3" d="M0 0"/></svg>';
    expect(stepsMarked(svg)).toEqual([1, 2, 3]);
    expect(shownAtStep(svg, 1)).toBe('<svg><rect/><g data-passo="1"><text>a</text></g><g class="x" data-passo="2" visibility="hidden"/><path data-passo="3" visibility="hidden" d="M0 0"/></svg>');
    expect(shownAtStep(svg, 3)).toBe(svg);
  });

  it("cuts a block's runs where the sentence begins and ends, never inside mathematics", () => {
    const runs = [{ t: "Um dois. " }, { m: "x^2" }, { t: " Três quatro." }];
    const lit = (span) => litRuns(runs, span).map(({ run, lit: on }) => `${on ? "*" : ""}${run.t ?? run.m}`);
    expect(lit([0, 8])).toEqual(["*Um dois.", " ", "x^2", " Três quatro."]);
    expect(lit([9, 25])).toEqual(["Um dois. ", "*x^2", "* Três quatro."]);
    expect(lit([10, 12])).toEqual(["Um dois. ", "*x^2", " Três quatro."]);
    expect(litRuns(runs, [0, 25]).every((piece) => piece.lit)).toBe(true);
  });
});

describe("reading a lesson aloud", () => {
  const lesson = findLesson(CONTENT.pt, "algebra/na-pratica/01-os-numeros-relativos").lesson;
  it("reads the blocks that have a clip in the chosen voice, falling back to eve, then rex", () => {
    expect(readingOrder(lesson, lessonClips(lesson, "rex"))).toEqual(["b1", "b3", "b4"]);
    expect(lessonClips({ vozes: { rex: { b1: {} } } }, "eve")).toEqual({ b1: {} });
    expect(lessonClips({}, "eve")).toEqual({});
    expect([blockIndex("b1"), blockIndex("b12"), blockIndex("b0"), blockIndex("p1.p1")]).toEqual([0, 11, null, null]);
  });

  it("reads a card's hint aloud only when the lesson has that hint's clip", () => {
    const card = lesson.blocos.find((block) => block.tipo === "problema" && block.numero === 1);
    expect(Object.keys(hintClips(lesson, card, "eve"))).toEqual(["1"]);
    expect(hintClips(lesson, card, "eve")[1].ficheiro).toMatch(/\/p1\.p1\.mp3$/);
    expect(hintClips(lesson, lesson.blocos.find((block) => block.tipo === "exercicio"), "eve")).toEqual({});
  });

  it("lights the sentence whose mark has passed, or the whole block when its sentences are not given", () => {
    const clips = lessonClips(lesson, "eve");
    expect(litAt(lesson, clips, "b3", 0)).toEqual({ block: 2, span: [0, 93] });
    expect(litAt(lesson, clips, "b3", 599)).toEqual({ block: 2, span: [0, 93] });
    expect(litAt(lesson, clips, "b3", 600)).toEqual({ block: 2, span: [94, 144] });
    expect(litAt(lesson, clips, "b4", 300)).toEqual({ block: 3, span: null });
  });
});

describe("reading aloud", () => {
  // An audio element that plays at once and ends when told.
  const fakeAudio = () => {
    const made = [];
    const make = (source) => {
      const element = { source, currentTime: 0, paused: false, play: () => Promise.resolve(), pause: () => (element.paused = true) };
      made.push(element);
      return element;
    };
    return { made, make };
  };
  const settle = () => new Promise((done) => setTimeout(done, 0));

  it("lets one reading hold the turn at a time, the one set aside told to stop", () => {
    const stopped = [];
    const book = takeReading(() => stopped.push("book"));
    const lesson = takeReading(() => stopped.push("lesson"));
    expect(stopped).toEqual(["book"]);
    releaseReading(book);
    expect(readingHolder()).toBe(lesson);
    takeReading(() => stopped.push("entry"));
    expect(stopped).toEqual(["book", "lesson"]);
    releaseReading(readingHolder());
    expect(readingHolder()).toBe(null);
  });

  it("sets a chapter's reading aside for a short one and brings it back when that one is over", () => {
    const told = [];
    const chapter = () =>
      takeReading(() => told.push("chapter stopped"), { aside: () => told.push("chapter aside"), back: () => told.push("chapter back") });
    const book = chapter();
    const entry = takeReading(() => told.push("entry stopped"), { short: true });
    expect(told).toEqual(["chapter aside"]);
    expect(readingSetAside()).toBe(book);
    // A second short reading stops the first; the chapter waits on.
    const lesson = takeReading(() => told.push("lesson stopped"), { short: true });
    releaseReading(entry);
    expect(told).toEqual(["chapter aside", "entry stopped"]);
    releaseReading(lesson);
    expect(told).toEqual(["chapter aside", "entry stopped", "chapter back"]);
    expect([readingHolder(), readingSetAside()]).toEqual([null, null]);

    // A chapter's reading taking the turn drops the one set aside, which is
    // stopped for good; the short one is stopped too.
    told.length = 0;
    chapter();
    takeReading(() => told.push("entry stopped"), { short: true });
    const again = chapter();
    expect(told).toEqual(["chapter aside", "entry stopped", "chapter stopped"]);
    expect([readingHolder(), readingSetAside()]).toEqual([again, null]);
    releaseReading(again);

    // A chapter set aside that closes is forgotten: nothing comes back.
    told.length = 0;
    const closing = chapter();
    const short = takeReading(() => {}, { short: true });
    releaseReading(closing);
    releaseReading(short);
    expect(told).toEqual(["chapter aside"]);
    // Another long reading than a chapter's is stopped, never set aside.
    takeReading(() => told.push("other stopped"));
    releaseReading(takeReading(() => {}, { short: true }));
    expect(told).toEqual(["chapter aside", "other stopped"]);
    expect(readingHolder()).toBe(null);
  });

  it("reads an entry's clips in turn in the chosen voice, lighting the last sentence begun, and ends on a clip that fails", async () => {
    const entry = CONTENT.pt.verbetes.brahmagupta;
    expect(entryClips(entry, "rex")).toBe(entry.vozes.eve);
    expect(entryClips({ vozes: { rex: [{ ficheiro: "rex/entries/x.1.mp3" }] } }, "eve")).toHaveLength(1);
    expect(entryClips({}, "eve")).toEqual([]);
    expect(sentenceNow(entry.vozes.eve[0].frases, 0)).toBe(1);
    expect(sentenceNow(entry.vozes.eve[0].frases, 599)).toBe(1);
    expect(sentenceNow(entry.vozes.eve[0].frases, 600)).toBe(2);
    expect(sentenceNow([{ n: 4, desde: 200 }], 100)).toBe(null);

    const audio = fakeAudio();
    const asked = [];
    const fetch = async (clip) => (asked.push(clip.ficheiro), `blob:${clip.ficheiro}`);
    const other = [];
    takeReading(() => other.push("lesson"));
    const done = startEntryReading(entry, { voice: "eve", fetch, makeAudio: audio.make });
    expect(other).toEqual(["lesson"]);
    await settle();
    expect(entryReadingState()).toMatchObject({ id: "brahmagupta", title: "Brahmagupta", playing: true, sentence: 1 });
    audio.made[0].currentTime = 0.7;
    audio.made[0].ontimeupdate();
    expect(entryReadingState().sentence).toBe(2);
    audio.made[0].onended();
    await settle();
    expect(entryReadingState().sentence).toBe(3);
    audio.made[1].onended();
    await done;
    expect(asked).toEqual(["eve/entries/brahmagupta.1.mp3", "eve/entries/brahmagupta.2.mp3"]);
    expect(entryReadingState()).toMatchObject({ playing: false, failed: false, sentence: null });
    expect(readingHolder()).toBe(null);

    // A clip that cannot be fetched ends the reading, and says so.
    await startEntryReading(entry, { voice: "eve", fetch: async () => Promise.reject(new Error("no clip")), makeAudio: audio.make });
    expect(entryReadingState()).toMatchObject({ playing: false, failed: true });

    // A pause before the first clip has started cuts its start short, as a
    // web view does: the reading is paused, not failed, and goes on.
    const slow = fakeAudio();
    const slowMake = (source) => {
      const element = slow.make(source);
      let start = null;
      element.play = () => new Promise((resolve, reject) => (start = { resolve, reject }));
      element.pause = () => {
        element.paused = true;
        start?.reject(new DOMException("The play() request was interrupted by a call to pause().", "AbortError"));
      };
      return element;
    };
    const paused = startEntryReading(entry, { voice: "eve", fetch, makeAudio: slowMake });
    await settle();
    pauseEntryReading();
    await settle();
    expect(entryReadingState()).toMatchObject({ playing: true, paused: true, failed: false });
    resumeEntryReading();
    slow.made[0].onended();
    await settle();
    slow.made[1].onended();
    await paused;
    expect(entryReadingState()).toMatchObject({ playing: false, failed: false });

    // Another reading taking the turn stops the entry's.
    const again = fakeAudio();
    startEntryReading(entry, { voice: "eve", fetch, makeAudio: again.make });
    await settle();
    takeReading(() => {});
    expect(again.made[0].paused).toBe(true);
    expect(entryReadingState().playing).toBe(false);
    stopEntryReading();
  });
});

describe("book places of ideas", () => {
  it("are the lessons of the path that follows the book, and nothing for a place no path holds", () => {
    expect(bookLesson(CONTENT.pt, "B04", "08-desfazer-uma-subtracao")).toEqual({ key: "algebra/na-pratica/08-desfazer-uma-subtracao", titulo: CONTENT.pt.caminhos.find((path) => path.livro === "B04").licoes["08-desfazer-uma-subtracao"].titulo });
    expect(bookLesson(CONTENT.pt, "B99", "08-desfazer-uma-subtracao")).toBe(null);
    expect(bookLesson(CONTENT.pt, "B04", "toString")).toBe(null);
    const passages = passagesOf(CONTENT.pt, [
      { livro: "B04", de: "01-os-numeros-relativos", ate: "08-desfazer-uma-subtracao" },
      { livro: "B04", de: "nenhuma" },
    ]);
    expect(passages).toHaveLength(1);
    expect(passages[0].from.titulo).toBe("Os números relativos");
    expect(passages[0].to.key).toBe("algebra/na-pratica/08-desfazer-uma-subtracao");
  });
});
