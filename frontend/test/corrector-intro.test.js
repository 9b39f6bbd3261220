import { describe, expect, it } from "vitest";

import { advance, captionShare, heldForVoice, introTimeline, keepSound, markSeen, MOMENTS, opensAtStart, SEEN_KEY, SOUND_KEY, soundOn, stateAt, stepTo } from "../src/corrector/intro/film.js";
import { timedWords } from "../src/corrector/scenes/clips.js";
import { saidShare } from "../src/corrector/scenes/engine.js";
import { KEEP_CAMERA, turnKeepingPhotos } from "../src/corrector/account/photos.js";
import en from "../src/corrector/words/account-en.js";
import pt from "../src/corrector/words/account-pt-BR.js";

function memory(entries = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem: (key, value) => map.set(key, String(value)),
    removeItem: (key) => map.delete(key),
    map,
  };
}

describe("the introduction film's timeline", () => {
  const timeline = introTimeline();

  it("has eleven moments of about 51 seconds, each with a caption in both languages", () => {
    expect(timeline.moments).toHaveLength(11);
    expect(timeline.total).toBeCloseTo(51, 6);
    for (const { say } of MOMENTS) {
      expect(en.introWords.says[say], say).toBeTruthy();
      expect(pt.introWords.says[say], say).toBeTruthy();
    }
    expect(Object.keys(en.introWords.says).sort()).toEqual(Object.keys(pt.introWords.says).sort());
  });

  it("draws any time from scratch: seeking back gives what was there before", () => {
    const slip = timeline.moments.findIndex((moment) => moment.say === "slip");
    const before = stateAt(timeline, timeline.moments[slip].start - 0.01);
    const after = stateAt(timeline, timeline.moments[slip].start + timeline.moments[slip].dur - 0.01);
    expect(before.ring).toBe(0);
    expect(after.ring).toBe(1);
    expect(stateAt(timeline, 0).title).toBe(0);
    expect(stateAt(timeline, timeline.total).title).toBe(1);
    expect(stateAt(timeline, timeline.total).portrait).toBe(0);
  });

  it("advances by the speed and stops at the end", () => {
    expect(advance(timeline, 10, 0.5, 2)).toEqual({ t: 11, ended: false });
    expect(advance(timeline, 50.9, 1, 1)).toEqual({ t: timeline.total, ended: true });
  });

  it("steps between moments, and back to a moment's own start when well into it", () => {
    const [first, second, third] = timeline.moments;
    expect(stepTo(timeline, 0, 1)).toBe(second.start);
    expect(stepTo(timeline, second.start + 0.5, -1)).toBe(first.start);
    expect(stepTo(timeline, third.start + 2, -1)).toBe(third.start);
    expect(stepTo(timeline, 0.2, -1)).toBe(0);
    expect(stepTo(timeline, timeline.moments[10].start + 1, 1)).toBe(timeline.total);
  });

  it("lights a caption's words through the moment", () => {
    const start = timeline.moments[1].start;
    expect(captionShare(timeline, start)).toBe(0);
    expect(captionShare(timeline, start + 5 * 0.85)).toBe(1);
  });
});

describe("the introduction film's first-run rule and music setting", () => {
  it("opens by itself until seen, and never inside a live tab", () => {
    const storage = memory();
    expect(opensAtStart({ storage })).toBe(true);
    expect(opensAtStart({ storage, embedded: true })).toBe(false);
    markSeen(storage);
    expect(storage.getItem(SEEN_KEY)).toBe("0.1");
    expect(opensAtStart({ storage })).toBe(false);
    // Another mark (of an older or newer film) opens it again.
    expect(opensAtStart({ storage: memory({ [SEEN_KEY]: "1" }) })).toBe(true);
  });

  it("keeps the music muted as \"off\" and playing as no mark", () => {
    const storage = memory();
    expect(soundOn(storage)).toBe(true);
    keepSound(false, storage);
    expect(storage.getItem(SOUND_KEY)).toBe("off");
    expect(soundOn(storage)).toBe(false);
    keepSound(true, storage);
    expect(storage.map.has(SOUND_KEY)).toBe(false);
  });

  it("survives a store that refuses", () => {
    const refusing = { getItem: () => { throw new Error("no"); }, setItem: () => { throw new Error("no"); }, removeItem: () => {} };
    expect(opensAtStart({ storage: refusing })).toBe(true);
    expect(() => markSeen(refusing)).not.toThrow();
  });
});

describe("keeping camera photographs in the device's photographs", () => {
  const run = async (on, answer) => {
    const storage = memory({ [KEEP_CAMERA]: "1" });
    const asked = [];
    const invoke = async (name) => {
      asked.push(name);
      if (answer instanceof Error || answer?.code) throw answer;
      return answer;
    };
    const result = await turnKeepingPhotos(on, { invoke, write: (key, value) => (value === null ? storage.removeItem(key) : storage.setItem(key, value)) });
    return { result, stored: storage.getItem(KEEP_CAMERA), asked };
  };

  it.each([
    ["granted", true, { state: "granted" }, { on: true }, "1"],
    ["refused", true, { state: "denied" }, { on: false, denied: true }, null],
    ["denied by the plug-in", true, { code: "photos_denied", message: "" }, { on: false, denied: true }, null],
    ["no plug-in", true, { code: "photos_unavailable", message: "" }, { on: false, unavailable: true }, null],
  ])("turning it on, %s", async (_, on, answer, result, stored) => {
    const outcome = await run(on, answer);
    expect(outcome.result).toEqual(result);
    expect(outcome.stored).toBe(stored);
    expect(outcome.asked).toEqual(["request_photo_library"]);
  });

  it("turning it off asks nothing", async () => {
    const outcome = await run(false, { state: "granted" });
    expect(outcome).toEqual({ result: { on: false }, stored: null, asked: [] });
  });
});

describe("the film's voice", () => {
  const timeline = introTimeline();

  it("times a clip's words across its length by their letters, pauses after punctuation", () => {
    const record = timedWords("Olá. Esta é a Lumaro", 4);
    expect(record.words.map(([word]) => word)).toEqual(["Olá.", "Esta", "é", "a", "Lumaro"]);
    expect(record.words[0][1]).toBe(0);
    expect(record.words.at(-1)[2]).toBeCloseTo(4);
    // Each word starts where the one before it ends; "Olá." weighs as six letters.
    for (let i = 1; i < record.words.length; i += 1) expect(record.words[i][1]).toBeCloseTo(record.words[i - 1][2]);
    expect(record.words[0][2]).toBeCloseTo((6 / 18) * 4);
    expect(saidShare(record, 0.1)).toBe(0.2);
    expect(saidShare(record, 4)).toBe(1);
    expect(timedWords("", 3).words).toEqual([]);
    expect(timedWords("a b", Number.NaN).words.every(([, start, end]) => start === 0 && end === 0)).toBe(true);
  });

  it("holds a moment at its end while its clip still speaks, and only then", () => {
    const first = timeline.moments[0];
    const end = first.start + first.dur;
    expect(heldForVoice(timeline, end - 0.1, end + 0.2, true)).toBeCloseTo(end - 0.001);
    expect(heldForVoice(timeline, end - 0.1, end + 0.2, false)).toBeCloseTo(end + 0.2);
    expect(heldForVoice(timeline, 1, 1.5, true)).toBe(1.5);
  });
});
