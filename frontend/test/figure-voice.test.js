// A figure's "How to read" heard aloud: the clips of the chosen voice, the
// sentence being read, the end of the reading, a clip that does not come,
// and a chapter's reading set aside while it plays.
import { describe, expect, it } from "vitest";

import { comoClips, comoSentences, readComo, sentenceOfClip } from "../src/corrector/figures/voice.js";
import { readingHolder, takeReading } from "../src/corrector/reading.js";

const clip = (voice) => ({ ficheiro: `${voice}/figuras/f.mp3`, ms: 3000, hash: "0123456789abcdef", marcas: [[0, 0], [1200, 1], [2500, 2]] });

// An audio element the test plays by hand.
function fakeAudio(played) {
  return (source) => {
    const element = {
      source,
      currentTime: 0,
      paused: true,
      play() {
        element.paused = false;
        played.push(element);
        return Promise.resolve();
      },
      pause() {
        element.paused = true;
      },
    };
    return element;
  };
}
const settle = () => new Promise((done) => setTimeout(done, 0));

describe("a figure's “How to read” aloud", () => {
  it("takes the chosen voice's clips, falling back to eve, then rex", () => {
    expect(comoClips({ voices: { eve: clip("eve"), rex: clip("rex") } }, "rex")[0].ficheiro).toBe("rex/figuras/f.mp3");
    expect(comoClips({ voices: { eve: clip("eve") } }, "rex")[0].ficheiro).toBe("eve/figuras/f.mp3");
    expect(comoClips({ voices: { rex: [clip("rex"), clip("rex")] } }, "eve")).toHaveLength(2);
    expect(comoClips({ voices: { eve: { ficheiro: "eve/x.mp3" } } }, "eve")).toEqual([]);
    expect(comoClips({}, "eve")).toEqual([]);
  });

  it("knows the sentence being read from the clip's marks", () => {
    expect(comoSentences("Move o a. Vê a parábola! E depois?")).toEqual(["Move o a.", "Vê a parábola!", "E depois?"]);
    expect([0, 1199, 1200, 4000].map((ms) => sentenceOfClip(clip("eve"), ms))).toEqual([0, 0, 1, 2]);
    expect(sentenceOfClip({ frases: [{ desde: 0, n: 0 }, { desde: 900, n: 1 }] }, 1000)).toBe(1);
    expect(sentenceOfClip({}, 1000)).toBeNull();
  });

  it("plays its clips in turn, follows the sentence and ends by itself", async () => {
    const played = [];
    const heard = [];
    readComo([clip("eve"), clip("eve")], (state) => heard.push(state), { fetch: async (c) => `blob:${c.ficheiro}`, makeAudio: fakeAudio(played) });
    await settle();
    expect(played).toHaveLength(1);
    played[0].currentTime = 1.3;
    played[0].ontimeupdate();
    expect(heard.at(-1)).toEqual({ playing: true, sentence: 1, failed: false });
    played[0].onended();
    await settle();
    expect(played).toHaveLength(2);
    played[1].onended();
    await settle();
    expect(heard.at(-1)).toEqual({ playing: false, sentence: null, failed: false });
    expect(readingHolder()).toBeNull();
  });

  it("says so when a clip does not come, and stops when asked", async () => {
    const heard = [];
    readComo([clip("eve")], (state) => heard.push(state), {
      fetch: async () => {
        throw new Error("no clip");
      },
      makeAudio: fakeAudio([]),
    });
    await settle();
    expect(heard.at(-1)).toEqual({ playing: false, sentence: null, failed: true });

    const played = [];
    const stop = readComo([clip("eve")], (state) => heard.push(state), { fetch: async () => "blob:x", makeAudio: fakeAudio(played) });
    await settle();
    stop();
    expect(played[0].paused).toBe(true);
    expect(heard.at(-1).playing).toBe(false);
  });

  it("sets a chapter's reading aside and gives it back when it ends", async () => {
    const chapter = [];
    const token = takeReading(() => chapter.push("stopped"), { aside: () => chapter.push("aside"), back: () => chapter.push("back") });
    const played = [];
    readComo([clip("eve")], () => {}, { fetch: async () => "blob:x", makeAudio: fakeAudio(played) });
    expect(chapter).toEqual(["aside"]);
    await settle();
    played[0].onended();
    await settle();
    expect(chapter).toEqual(["aside", "back"]);
    expect(readingHolder()).toBeNull();
    expect(token.short).toBe(false);
  });
});
