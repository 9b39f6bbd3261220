import { describe, expect, it, vi } from "vitest";

import { localizeLatex, notationFor } from "../src/corrector/notation.js";
import { read } from "../src/corrector/tools/reader.js";
import { SCENE_CATALOGUE } from "../src/corrector/scenes/catalogue.js";
import {
  CAMERA,
  FIRST_PACE,
  LEAD_WAIT,
  askRounds,
  captionAt,
  checkAnswer,
  clipStartAt,
  clipsOf,
  clipsShare,
  exact,
  labelOf,
  ledTime,
  lightParts,
  litWords,
  momentAt,
  momentTitle,
  nextPace,
  readAnswer,
  runsOf,
  saidShare,
  sceneTimeline,
  spokenAt,
  stateAt,
} from "../src/corrector/scenes/engine.js";
import { hearOnce } from "../src/corrector/scenes/voice.js";
import { clipFaults, clipTimings, fetchAhead, introClip, sceneClip, sentencesOf, sentenceStarts, timedWords } from "../src/corrector/scenes/clips.js";
import EXACT from "../src/corrector/scenes/exact.json";
import { SCENES } from "../src/corrector/scenes/scenes.js";
import en from "../src/corrector/words/figures-en.js";
import pt from "../src/corrector/words/figures-pt-BR.js";

const balanca = SCENES.balanca;
const world = balanca.world;
const level = { caixas: 3, peso: 3, unidades: 2, direita: 11 };

describe("a scene's timeline", () => {
  const timeline = sceneTimeline(balanca);

  it("starts each moment after the earlier ones and finds the moment at t", () => {
    expect(timeline.moments.map((moment) => moment.start)).toEqual([0, 6, 11, 17, 23]);
    expect(timeline.total).toBe(28);
    expect([0, 5.99, 6, 16.9, 27.9].map((t) => momentAt(timeline, t))).toEqual([0, 0, 1, 2, 4]);
  });

  it("restores the value reached before a transition when seeking back, the final one past it", () => {
    // Moment 3 (11 s to 17 s) takes the two weights off between 12% and 72%.
    expect(stateAt(timeline, 11.5).unidades).toBe(2);
    expect(stateAt(timeline, 16).unidades).toBe(0);
    expect(stateAt(timeline, 11.5).unidades).toBe(2);
    const middle = stateAt(timeline, 11 + 6 * 0.42).unidades;
    expect(middle).toBeGreaterThan(0);
    expect(middle).toBeLessThan(2);
    expect(stateAt(timeline, 100).caixas).toBe(1);
  });

  it("moves the camera between its framings from 4% to 62% of the moment", () => {
    const at = (t) => CAMERA.map((name) => stateAt(timeline, t)[name]);
    expect(at(0)).toEqual([0, 0, 320, 200]);
    expect(at(11 + 6 * 0.03)).toEqual([0, 0, 320, 200]);
    expect(at(11 + 6 * 0.63)).toEqual(balanca.frames.pratos);
    expect(at(27.9)).toEqual([0, 0, 320, 200]);
  });

  it("starts the numbers an answer sets from that answer", () => {
    const answered = sceneTimeline(SCENES.aposta, { decimas: 7 });
    expect(stateAt(answered, 0).aposta).toBe(7);
    expect(stateAt(sceneTimeline(SCENES.aposta), 0).aposta).toBe(5);
  });
});

describe("captions and the voice", () => {
  const record = balanca.captions.pt.inicio;

  it("lights the words whose time has come; a record without timings is whole", () => {
    expect(litWords(record, 1.35).filter((word) => word.lit).map((word) => word.word)).toEqual(["Três", "caixas", "iguais", "e"]);
    expect(litWords(record, 1.35).find((word) => word.now).word).toBe("e");
    expect(litWords({ text: "Olá.", dur: 1 }, 0.5)).toBeNull();
    const parts = lightParts([{ text: "Um dois " }, { math: "x" }, { text: " quatro" }], 0.5);
    expect(parts.filter((part) => part.word).map((part) => part.lit)).toEqual([true, true, false, false]);
    expect(lightParts([{ text: "Tudo aceso" }], saidShare({ text: "" }, 3)).every((part) => part.lit)).toBe(true);
  });

  it("holds a moment at most four seconds for a clip that never starts", () => {
    const base = { start: 10, lead: 0.5, clip: { started: false, position: 0 } };
    expect(ledTime({ ...base, waited: 1, free: 10.2 })).toEqual({ t: 10.2, holding: false });
    expect(ledTime({ ...base, waited: 1, free: 12 })).toEqual({ t: 10.5, holding: true });
    expect(ledTime({ ...base, waited: LEAD_WAIT - 0.01, free: 14 })).toEqual({ t: 10.5, holding: true });
    expect(ledTime({ ...base, waited: LEAD_WAIT, free: 14 })).toEqual({ t: 14, holding: false });
    expect(ledTime({ ...base, clip: { started: true, position: 2 }, waited: 0, free: 11 }).t).toBe(12.5);
    expect(ledTime({ ...base, clip: null, waited: 9, free: 11 }).t).toBe(11);
  });

  it("starts a clip at the matching point only past 0.3 s into its moment", () => {
    expect(clipStartAt(0.2)).toBe(0);
    expect(clipStartAt(2.5, 0.5)).toBe(2);
  });

  it("learns the pace of speech from long lines only, within 9 to 22", () => {
    expect(nextPace(FIRST_PACE, 30, 2)).toBeCloseTo(0.6 * 15 + 0.4 * 15, 10);
    expect(nextPace(FIRST_PACE, 20, 2)).toBe(15);
    expect(nextPace(FIRST_PACE, 30, 0.9)).toBe(15);
    expect(nextPace(20, 300, 2)).toBe(22);
    expect(nextPace(9.5, 24, 10)).toBe(9);
  });
});

describe("several clips in a moment", () => {
  const scene = SCENES.aposta;
  const last = scene.moments.length - 1;

  it("speaks a moment's clips in order, its tell alone, or its one voice", () => {
    expect(clipsOf(scene, scene.moments[last], "pt").map((clip) => clip.key)).toEqual(["fim", "fim-devagar"]);
    expect(clipsOf(scene, scene.moments[last], "en")[1].text).toBe("Near ninety degrees it hardly climbs at all.");
    expect(clipsOf(scene, { say: "trinta" }, "pt")).toEqual([{ key: "trinta", text: scene.lines.pt.trinta.speak }]);
    expect(clipsOf(scene, { say: "trinta", tell: "Só isto." }, "pt")).toEqual([{ key: null, text: "Só isto." }]);
    expect(clipsOf(scene, { voices: ["nenhum"], say: "trinta" }, "pt")).toEqual([]);
  });

  it("keeps the animation's pace over the clips and lights each clip's share of the caption", () => {
    expect(spokenAt([2.5, 3, 4], 0, 1)).toBe(1);
    expect(spokenAt([2.5, 3, 4], 2, 0.5)).toBe(6);
    expect(spokenAt([2.5, undefined], 2, 0)).toBe(2.5);
    const timed = { words: [["a", 0, 0.5], ["b", 0.5, 1]] };
    // Two clips: the first is half the caption, lit by its own word times.
    expect(clipsShare([timed, null], 0, 0.6)).toBe(0.5);
    expect(clipsShare([timed, null], 1, 1, [1, 4])).toBe(0.625);
    expect(clipsShare([timed, null], 1, 9, [1, 4])).toBe(1);
    // One clip without timings shows the caption whole.
    expect(clipsShare([null], 0, 1)).toBeNull();
    expect(clipsShare([], 0, 1)).toBeNull();
  });

  it("names each moment in the list of moments by its line", () => {
    expect(momentTitle(scene, 1, "pt")).toBe("Agora o ângulo sobe até 60°.");
    expect(momentTitle(scene, 2, "en", 60, (latex) => localizeLatex(latex, notationFor("en")))).toBe("How many tenths is sin 60°? Place your bet.");
    expect(momentTitle(SCENES.balanca, 0, "en")).toMatch(/^Three equal boxes and two weights balance eleven: /);
    const short = momentTitle(SCENES.balanca, 0, "pt", 20);
    expect([...short].length).toBeLessThanOrEqual(20);
    expect(short).toMatch(/^Três caixas .*…$/);
  });
});

describe("a question heard by voice", () => {
  // A microphone that hears one utterance, its frames first.
  const microphone =
    (frames = 2) =>
    async ({ onStart, onFrame, onUtterance }) => {
      setTimeout(async () => {
        onStart();
        for (let i = 0; i < frames; i += 1) onFrame(`frame${i}`);
        await new Promise((done) => setTimeout(done, 5));
        onUtterance({ audio: "whole", kind: "audio/webm" });
      }, 0);
      return { close: () => {} };
    };

  it("takes the stream's final words, and ends the conversation it opened", async () => {
    const calls = [];
    const invoke = async (name, args) => {
      calls.push([name, args]);
      if (name === "account_live_begin") return { ok: true, id: "s1" };
      if (name === "account_live_listen_open") return { ok: true, stream: "st1" };
      if (name === "account_live_listen_send" && args.audio) return { ok: true, heard: [{ words: "porque" }] };
      if (name === "account_live_listen_send" && args.done) return { ok: true, heard: [{ end: true, words: "Porque fica direita?" }] };
      return { ok: true };
    };
    const interim = [];
    expect(await hearOnce({ invoke, open: microphone(), onInterim: (words) => interim.push(words) })).toEqual({ said: "Porque fica direita?" });
    expect(interim).toContain("porque");
    const names = calls.map(([name]) => name);
    expect(names.filter((name) => name === "account_live_listen_send").length).toBe(3);
    expect(names.at(-1)).toBe("account_live_end");
    expect(names).not.toContain("account_live_heard");
  });

  it("sends the recording when the stream fails, and says why it heard nothing", async () => {
    const heard = async (name) => {
      if (name === "account_live_begin") return { ok: true, id: "s1" };
      if (name === "account_live_listen_open") return { ok: false, refused: "closed" };
      if (name === "account_live_heard") return { ok: true, said: " Quanto pesa uma caixa? " };
      return { ok: true };
    };
    expect(await hearOnce({ invoke: heard, open: microphone() })).toEqual({ said: "Quanto pesa uma caixa?" });
    const closed = async (name) => (name === "account_live_begin" ? { ok: true, id: "s1" } : name === "account_live_heard" ? { ok: false, refused: "closed" } : { ok: false });
    expect(await hearOnce({ invoke: closed, open: microphone() })).toEqual({ refused: "closed" });
    expect(await hearOnce({ invoke: async () => ({ ok: false, refused: "offline" }), open: microphone() })).toEqual({ refused: "closed" });
    const refused = async () => {
      throw new Error("NotAllowedError");
    };
    expect(await hearOnce({ invoke: heard, open: refused })).toEqual({ refused: "microphone" });
    const silent = async () => ({ close() {} });
    expect(await hearOnce({ invoke: heard, open: silent, waitMs: 20 })).toEqual({ refused: "unheard" });
  });
});

describe("bets", () => {
  it("ends the judged sentence by the bet and says it", () => {
    const text = (answers, words, language) =>
      captionAt(balanca, 2, { language, answers, words })
        .map((part) => part.text ?? `$${part.math}$`)
        .join("");
    expect(text({ tirar: 2 }, pt.sceneWords, "pt")).toBe("Tiro dois de cada lado e a balança continua direita: $3x = 9$. Era isso mesmo. Acertaste: 2");
    expect(text({ tirar: 4 }, pt.sceneWords, "pt")).toContain("Eram dois: tantos quantos estavam ao lado das caixas. A tua aposta: 4");
    expect(text({}, en.sceneWords, "en")).toBe("I take two off each side and the balance stays level: $3x = 9$.");
  });
});

describe("checking a composed answer", () => {
  const moment = (fields) => ({ moments: [{ say: "As caixas pesam o mesmo.", spot: ["caixas"], ...fields }] });

  it("accepts the scene's own prepared answers", () => {
    for (const [id, prepared] of Object.entries(world.answers)) {
      for (const language of ["pt", "en"]) {
        const state = { ...level, ...(prepared.from ?? {}) };
        expect(checkAnswer({ moments: prepared.moments[language], from: prepared.from }, world, state, language), `${id} ${language}`).toEqual([]);
      }
    }
  });

  it.each([
    ["a sentence of 81 characters", { say: "a".repeat(81) }, "81 characters"],
    ["a typed digit", { say: "Há 3 caixas." }, "digit"],
    ["a claim comparing a measure with itself", { claims: [["equal", "esquerda", "esquerda"]] }, "with itself"],
    ["an unknown thing", { spot: ["nuvem"] }, "“nuvem”"],
    ["a count outside its reach", { move: { unidades: 7 } }, "outside 0…6"],
    ["a count that is not whole", { move: { unidades: 1.5 } }, "outside"],
    ["a count against its needs", { move: { caixas: 1 } }, "does not allow"],
    ["no claim and nothing pointed at", { spot: [] }, "rests on no claim"],
    ["a claim that does not hold", { claims: [["grows", "direita"]] }, "does not hold"],
    ["a thing named that is hidden", { say: "Vê {nada}." }, "“nada”"],
    ["an unknown claim kind", { claims: [["bigger", "esquerda"]] }, "unknown kind"],
  ])("refuses %s", (_, fields, reason) => {
    expect(checkAnswer(moment(fields), world, level).join(" | ")).toContain(reason);
  });

  it("lets a count be set where its needs hold", () => {
    const emptied = { ...level, unidades: 0, direita: 9 };
    expect(checkAnswer(moment({ move: { caixas: 1 }, claims: [["shrinks", "esquerda"]] }), world, emptied)).toEqual([]);
  });

  it("writes measures through the engine only, within the length", () => {
    const answer = { moments: [{ say: "Do lado esquerdo: {=esquerda}.", claims: [["is", "esquerda", 11]] }] };
    expect(checkAnswer(answer, world, level)).toEqual([]);
    expect(checkAnswer({ moments: [{ say: "{=esquerda}", claims: [["is", "esquerda", 12]] }] }, world, level).join()).toContain("does not hold");
    expect(checkAnswer({ moments: [{ say: "Olha {=nada}.", spot: ["caixas"] }] }, world, level).join()).toContain("“nada”");
  });

  it("tests claims during the whole moment, not only where it ends", () => {
    // Taking off one weight on each side keeps the pans equal all along.
    const both = { moments: [{ say: "Tiro um de cada lado.", move: { unidades: 1, direita: 10 }, claims: [["equal", "esquerda", "direita"], ["constant", "inclinacao"]] }] };
    expect(checkAnswer(both, world, level)).toEqual([]);
    // The right pan emptied to 9 ends level again... but not during the move.
    const right = { moments: [{ say: "Tiro do lado direito.", move: { direita: 11, unidades: 0 }, claims: [["equal", "esquerda", "direita"]] }] };
    expect(checkAnswer(right, world, level).join()).toContain("does not hold");
  });

  it("reads the service's answer and labels where each moment came from", () => {
    expect(readAnswer("not json").failures).toHaveLength(1);
    expect(readAnswer(JSON.stringify({ moments: [] })).failures[0]).toContain("one to three");
    expect(readAnswer(JSON.stringify({ moments: [{ say: "a" }, { say: "b" }, { say: "c" }, { say: "d" }] })).failures).toHaveLength(1);
    expect(labelOf({ claims: [["constant", "soma"]] }, true)).toBe("prepared");
    expect(labelOf({ claims: [["constant", "soma"]] }, false)).toBe("composed");
    expect(labelOf({ spot: ["caixas"] }, false)).toBe("pointing");
    expect(labelOf({}, false)).toBe("words");
  });
});

describe("asking in rounds", () => {
  const good = { moments: [{ say: "As duas pesam o mesmo.", spot: ["caixas"], claims: [["equal", "esquerda", "direita"]] }] };
  const long = { moments: [{ say: "b".repeat(81), spot: ["caixas"] }] };

  it("sends the failures of a round with the next one and the continuation token", async () => {
    const ask = vi.fn().mockResolvedValueOnce({ ok: true, text: JSON.stringify(long), again: "t1" }).mockResolvedValueOnce({ ok: true, text: JSON.stringify(good), again: "t2" });
    const rounds = [];
    const result = await askRounds({ scene: "balanca", world, state: level, moment: 0, question: "Porquê?", ask, onRound: (n) => rounds.push(n) });
    expect(result).toMatchObject({ answer: good, rounds: 2 });
    expect(rounds).toEqual([2]);
    const [now, again] = ask.mock.calls[1];
    expect(again).toBe("t1");
    expect(JSON.parse(now).failures.join()).toContain("81 characters");
    expect(JSON.parse(ask.mock.calls[0][0])).not.toHaveProperty("failures");
    expect(JSON.parse(ask.mock.calls[0][0]).reply).toContain("European Portuguese in the 1990 spelling");
  });

  it("refuses after three failed rounds, and passes the service's refusals on", async () => {
    const ask = vi.fn().mockResolvedValue({ ok: true, text: JSON.stringify(long) });
    expect(await askRounds({ scene: "balanca", world, state: level, moment: 0, question: "?", ask })).toMatchObject({ failed: true });
    expect(ask).toHaveBeenCalledTimes(3);
    for (const [refused, key] of [["unavailable", "unavailable"], ["not_granted", "not_granted"], ["rate_limited", "rate_limited"], ["offline", "other"]]) {
      expect(await askRounds({ scene: "balanca", world, state: level, moment: 0, question: "?", ask: async () => ({ ok: false, refused }) })).toEqual({ refused: key });
    }
    expect(await askRounds({ scene: "balanca", world, state: level, ask: async () => Promise.reject({ code: "ipc_error" }) })).toEqual({ refused: "other" });
  });
});

describe("the exact values table", () => {
  it("names a missing row as the scene's own mistake", () => {
    expect(exact("balanca", "caixa").writes).toBe("x = 3");
    expect(() => exact("balanca", "nada")).toThrow("balanca: “nada” is not in exact.json");
  });

  it("writes in the Portuguese notation, rewritten for English", () => {
    const { writes } = exact("aposta", "sen30");
    expect(writes).toBe("\\operatorname{sen} 30^\\circ = 0{,}5");
    expect(localizeLatex(writes, notationFor("en"))).toBe("\\sin 30^\\circ = 0.5");
  });

  it.each(EXACT.map((row) => [`${row.scene} ${row.id}`, row]))("%s: its expression has its value", (_, row) => {
    const reading = read(row.expr);
    const [n, d = "1"] = row.value.split("/");
    const expected = Number(n) / Number(d);
    const value = reading.tipo === "valor" ? Number(reading.v.n) / Number(reading.v.d) : reading.x;
    expect(["valor", "real"]).toContain(reading.tipo);
    expect(value).toBeCloseTo(expected, 12);
  });
});

describe("recorded clips", () => {
  it("names a line's clip by scene, line and voice; English has only eve", () => {
    expect(sceneClip(balanca, "inicio", "pt", "rex")).toEqual({ ficheiro: "rex/scenes/balanca-inicio.mp3" });
    expect(sceneClip(balanca, "inicio", "pt", "anything")).toEqual({ ficheiro: "eve/scenes/balanca-inicio.mp3" });
    expect(sceneClip(balanca, "inicio", "en", "rex")).toEqual({ ficheiro: "eve/scenes/en/balanca-inicio.mp3" });
    expect(introClip("hello", "pt", "rex")).toEqual({ ficheiro: "rex/intro/hello.mp3" });
    expect(introClip("hello", "en", "rex")).toEqual({ ficheiro: "eve/intro/en/hello.mp3" });
    // Names that could leave the voice store, or are not names, have no clip.
    for (const key of ["../x", "a/b", "", "Inicio", null]) expect(sceneClip(balanca, key, "pt", "eve"), String(key)).toBeNull();
    expect(introClip("../../x", "pt", "eve")).toBeNull();
    // What a scene knows of a recording goes along; a hash that is not hexadecimal does not.
    const known = { ...balanca, clips: { pt: { rex: { fim: { ms: 4200, hash: "0123456789abcdef", marcas: [[0, 0]] } } } } };
    expect(sceneClip(known, "fim", "pt", "rex")).toEqual({ ficheiro: "rex/scenes/balanca-fim.mp3", ms: 4200, hash: "0123456789abcdef", marcas: [[0, 0]] });
    expect(sceneClip({ ...known, clips: { pt: { rex: { fim: { hash: "zz/../" } } } } }, "fim", "pt", "rex")).toEqual({ ficheiro: "rex/scenes/balanca-fim.mp3" });
  });

  it("times a clip's words from its own words, its sentence marks, or its length", () => {
    const text = "Tiro dois. Fica direita! E agora?";
    expect(sentencesOf(text)).toEqual(["Tiro dois.", "Fica direita!", "E agora?"]);
    expect(sentencesOf("sem fim")).toEqual(["sem fim"]);
    const own = [["Tiro", 0, 0.2]];
    expect(clipTimings({ words: own }, text, 3).words).toBe(own);
    // Marks: each sentence's words fill the time from its start to the next one's.
    const marked = clipTimings({ marcas: [[0, 0], [1000, 1], [2500, 2]] }, text, 3);
    const startOf = (word) => marked.words.find(([w]) => w === word)[1];
    expect(startOf("Tiro")).toBe(0);
    expect(startOf("Fica")).toBeCloseTo(1);
    expect(startOf("E")).toBeCloseTo(2.5);
    expect(marked.words.at(-1)[2]).toBeCloseTo(3);
    expect(saidShare(marked, 1.01)).toBeCloseTo(3 / 6);
    // frases number their sentences from 1; a sentence not marked shares its
    // neighbour's time; the words before the first mark start at 0.
    const read = clipTimings({ frases: [{ n: 2, desde: 1200 }] }, text, 3);
    expect(read.words.find(([w]) => w === "Fica")[1]).toBeCloseTo(1.2);
    expect(read.words[0][1]).toBe(0);
    expect(read.words.find(([w]) => w === "agora?")[2]).toBeCloseTo(3);
    expect(sentenceStarts({ marcas: [[500, 1], [200, 2], [900, "x"]] })).toEqual([{ index: 2, at: 0.2 }]);
    // Neither: the letters share out the clip's length, or the record's ms.
    expect(clipTimings({}, text, 3)).toEqual(timedWords(text, 3));
    expect(clipTimings({ ms: 2000 }, text, Number.NaN).dur).toBe(2);
    expect(clipTimings(null, "", 0).words).toEqual([]);
  });

  it("fetches clips ahead one after the other, a failure not stopping the next, and stops when told", async () => {
    const asked = [];
    const waiting = [];
    const fetch = (record) => {
      asked.push(record);
      return new Promise((resolve, reject) => waiting.push({ resolve, reject }));
    };
    const ahead = fetchAhead(["a", "b", "c"], fetch);
    await Promise.resolve();
    expect(asked).toEqual(["a"]);
    waiting[0].reject(new Error("lost"));
    await expect(ahead.at(0)).rejects.toThrow("lost");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(asked).toEqual(["a", "b"]);
    ahead.stop();
    waiting[1].resolve("blob:b");
    expect(await ahead.at(1)).toBe("blob:b");
    await expect(ahead.at(2)).rejects.toThrow();
    expect(asked).toEqual(["a", "b"]);
    await expect(ahead.at(9)).rejects.toThrow();
  });

  it("finds the faults of a scene's records of its recordings", () => {
    const wrong = {
      ...balanca,
      clips: {
        pt: { rex: { fim: { ms: 3000, hash: "ABC", marcas: [[0, 0], [4000, 1]] }, nada: { ms: 1 } }, zed: {} },
        en: { rex: {}, eve: { inicio: { ms: 2000, frases: [{ n: 0, desde: 0 }], words: [["Three", 0, 3]] } } },
      },
    };
    const faults = clipFaults(wrong).join("\n");
    for (const fault of ["hash is 16", "marks sentence 1", "starts in order", "“nada” of rex names no line", "pt has no voice “zed”", "en has no voice “rex”", "reads sentence 0", "its words are not the line's", "its words are not in order"]) expect(faults).toContain(fault);
  });
});

// The authoring checks of every scene the page carries.
describe.each(Object.entries(SCENES))("the scene %s", (key, scene) => {
  const entry = SCENE_CATALOGUE.find((row) => row.key === key);

  it("is in the catalogue with its own id, and its still frame is inside it", () => {
    expect(entry).toBeDefined();
    expect(scene.key).toBe(key);
    expect(scene.id).toBe(entry.id);
    const timeline = sceneTimeline(scene);
    expect(entry.still).toBeGreaterThanOrEqual(0);
    expect(entry.still).toBeLessThan(timeline.total);
  });

  it("has lines and texts in both languages for every moment", () => {
    for (const language of ["pt", "en"]) {
      if (entry.only && entry.only !== language) continue;
      expect(scene.text[language]).toMatchObject({ title: expect.any(String), short: expect.any(String), eyebrow: expect.any(String), hold: expect.any(String) });
      for (const moment of scene.moments) {
        const line = scene.lines[language][moment.say];
        expect(line, `${language} ${moment.say}`).toBeDefined();
        expect(typeof line.speak).toBe("string");
        expect(runsOf(line.say, key, {}).length).toBeGreaterThan(0);
        if (moment.voice) expect(Object.keys(scene.lines[language])).toContain(moment.voice);
      }
      expect(Object.keys(scene.lines[language]).sort()).toEqual(Object.keys(scene.lines.pt).sort());
    }
  });

  it("animates only numbers it starts with, and frames it has", () => {
    const names = Object.keys(scene.initial);
    for (const moment of scene.moments) {
      expect(moment.dur).toBeGreaterThan(0);
      for (const name of Object.keys(moment.set ?? {})) expect(names, `${key}: ${name}`).toContain(name);
      if (typeof moment.frame === "string") expect(Object.keys(scene.frames ?? {})).toContain(moment.frame);
      if (moment.bet) {
        expect(moment.bet.right).toBeGreaterThanOrEqual(moment.bet.min);
        expect(moment.bet.right).toBeLessThanOrEqual(moment.bet.max);
      }
      if (moment.judges) expect(scene.moments.some((other) => other.bet?.name === moment.judges)).toBe(true);
      // A moment that holds for the learner holds by one bet or one reveal.
      if (moment.reveal !== undefined) {
        expect(typeof moment.reveal).toBe("string");
        expect(moment.bet).toBeUndefined();
      }
    }
    for (const number of Object.values(scene.given ?? {})) expect(names).toContain(number);
  });

  it("writes only exact values the table has, and its captions match its clips", () => {
    for (const language of ["pt", "en"]) {
      for (const line of Object.values(scene.lines[language] ?? {})) {
        for (const say of [line.say, line.right, line.wrong].filter(Boolean)) expect(() => runsOf(say, key, {})).not.toThrow();
      }
      for (const [clip, record] of Object.entries(scene.captions?.[language] ?? {})) {
        expect(scene.lines[language][clip].speak).toBe(record.text);
        expect(record.words.map(([word]) => word).join(" ")).toBe(record.text);
        expect(record.words.every(([, start, end], i) => start <= end && end <= record.dur && (i === 0 || start >= record.words[i - 1][1]))).toBe(true);
      }
    }
  });

  it("names a clip for every line, and says of its recordings only what fits them", () => {
    expect(clipFaults(scene)).toEqual([]);
  });

  it.runIf(Boolean(scene.world))("answers its prepared questions in both languages, checked", () => {
    const { world: own } = scene;
    expect(own.asks.length).toBeGreaterThan(0);
    for (const id of own.asks) {
      const prepared = own.answers[id];
      expect(prepared, id).toBeDefined();
      for (const language of ["pt", "en"]) {
        expect(typeof prepared.question[language]).toBe("string");
        const state = { ...stateAt(sceneTimeline(scene), 0), ...(prepared.from ?? {}) };
        expect(checkAnswer({ moments: prepared.moments[language], from: prepared.from }, own, state, language), `${id} ${language}`).toEqual([]);
      }
    }
  });
});
