// @vitest-environment happy-dom
// The scene screen drawn for each scene, as a learner who prefers reduced
// motion sees it (nothing plays by itself, every moment shown at rest):
// nothing throws, and the caption and the stage are there.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

// The online service: offline unless a test answers for it.
const online = vi.hoisted(() => ({ answer: null }));
vi.mock("../src/corrector/common/shared.js", () => ({ invoke: async (name, args) => (online.answer ? online.answer(name, args) : { ok: false, refused: "offline" }) }));

const { Scene } = await import("../src/corrector/scenes/Scene.jsx");
const { SCENES } = await import("../src/corrector/scenes/scenes.js");

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
window.matchMedia = (query) => ({ matches: query.includes("reduce"), addEventListener() {}, removeEventListener() {} });

describe.each(Object.keys(SCENES))("the scene %s on screen", (key) => {
  it("draws every moment", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    await act(async () => root.render(<Scene scene={SCENES[key]} nav={{ back() {}, go() {} }} />));
    const count = SCENES[key].moments.length;
    for (let i = 1; i <= count; i += 1) {
      await act(async () => host.querySelector(`[aria-label="Moment ${i} of ${count}"]`).click());
      expect(host.querySelector(".cx-scene").dataset.moment).toBe(String(i));
      expect(host.querySelector(".cx-scene-caption").textContent.length).toBeGreaterThan(5);
      expect(host.querySelector("svg g")).not.toBeNull();
    }
    await act(async () => root.unmount());
  });
});

describe("a bet on screen", () => {
  it("holds the scene until the bet is placed, then judges it", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    await act(async () => root.render(<Scene scene={SCENES.balanca} nav={{ back() {}, go() {} }} />));
    await act(async () => host.querySelector('[aria-label="Moment 2 of 5"]').click());
    expect(host.querySelector('[aria-label="Next moment"]').disabled).toBe(true);
    const more = host.querySelector('[aria-label="One more"]');
    await act(async () => more.click());
    await act(async () => more.click());
    await act(async () => [...host.querySelectorAll("button")].find((button) => button.textContent === "Bet 2").click());
    expect(host.querySelector(".cx-scene").dataset.moment).toBe("3");
    expect(host.querySelector(".cx-scene-caption").textContent).toContain("That's it. You got it: 2");
    await act(async () => root.unmount());
  });
});

describe("a bet answered on the picture", () => {
  it("takes weights off the pan and puts them back, and the bet follows", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    await act(async () => root.render(<Scene scene={SCENES.balanca} nav={{ back() {}, go() {} }} />));
    await act(async () => host.querySelector('[aria-label="Moment 2 of 5"]').click());
    const value = () => host.querySelector(".cx-scene-bet-value").textContent;
    const taking = () => host.querySelectorAll('[data-act="take"]');
    expect(taking()).toHaveLength(2);
    await act(async () => taking()[0].dispatchEvent(new MouseEvent("click", { bubbles: true })));
    await act(async () => taking()[0].dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(value()).toBe("2");
    expect(taking()).toHaveLength(0);
    await act(async () => host.querySelector('[data-act="back"]').dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(value()).toBe("1");
    // The − and + buttons and the picture set the same number.
    await act(async () => host.querySelector('[aria-label="One more"]').click());
    expect(value()).toBe("2");
    await act(async () => [...host.querySelectorAll("button")].find((button) => button.textContent === "Bet 2").click());
    expect(host.querySelector(".cx-scene").dataset.moment).toBe("3");
    expect(host.querySelectorAll("[data-act]")).toHaveLength(0);
    await act(async () => root.unmount());
  });
});

describe("a moment that asks to think first", () => {
  it("holds until the learner asks to be shown, then goes on", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    await act(async () => root.render(<Scene scene={SCENES.angulos} nav={{ back() {}, go() {} }} />));
    await act(async () => host.querySelector('[aria-label="Moment 2 of 4"]').click());
    expect(host.querySelector('[aria-label="Next moment"]').disabled).toBe(true);
    expect(host.textContent).toContain("Think first, then press “Show me” to go on.");
    await act(async () => [...host.querySelectorAll("button")].find((button) => button.textContent === "Show me").click());
    expect(host.querySelector(".cx-scene").dataset.moment).toBe("3");
    expect(host.querySelector('[aria-label="Next moment"]').disabled).toBe(false);
    // Seen once, it does not hold again in this viewing.
    await act(async () => host.querySelector('[aria-label="Moment 2 of 4"]').click());
    expect([...host.querySelectorAll("button")].some((button) => button.textContent === "Show me")).toBe(false);
    await act(async () => root.unmount());
  });
});

describe("the list of moments", () => {
  it("names every moment and moves to the one chosen, never past a bet not placed", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    await act(async () => root.render(<Scene scene={SCENES.balanca} nav={{ back() {}, go() {} }} />));
    const open = [...host.querySelectorAll("button")].find((button) => button.textContent === "Moments");
    await act(async () => open.click());
    const items = () => [...host.querySelectorAll('[aria-label="The scene\'s moments"] button')];
    expect(items()).toHaveLength(5);
    expect(items()[0].textContent).toContain("Three equal boxes");
    await act(async () => items()[1].click());
    expect(host.querySelector(".cx-scene").dataset.moment).toBe("2");
    expect(items()[1].getAttribute("aria-current")).toBe("step");
    // The bet of moment 2 holds the later moments back.
    expect(items()[3].disabled).toBe(true);
    expect(items()[0].disabled).toBe(false);
    await act(async () => root.unmount());
  });
});

describe("scene cards", () => {
  it("shows each scene's title and length and opens it", async () => {
    const { SceneList } = await import("../src/corrector/scenes/Scene.jsx");
    const { scenesOf } = await import("../src/corrector/scenes/catalogue.js");
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    const went = [];
    await act(async () => root.render(<SceneList entries={scenesOf("en", "algebra")} nav={{ go: (route) => went.push(route) }} />));
    const cards = host.querySelectorAll(".cx-scene-card");
    expect(cards).toHaveLength(1);
    expect(cards[0].textContent).toBe("The balance1 min");
    await act(async () => cards[0].click());
    expect(went).toEqual([{ screen: "scene", scene: "balanca" }]);
    await act(async () => root.unmount());
  });
});

describe("the small board other screens carry", () => {
  it("plays nothing by itself, leaves out the whole screen's controls and opens the whole scene", async () => {
    const { SceneBoard } = await import("../src/corrector/scenes/Scene.jsx");
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    const went = [];
    // Named by its route id, as the tutor's links name it.
    await act(async () => root.render(<SceneBoard scene="a-balanca" nav={{ go: (route) => went.push(route) }} />));
    const board = host.querySelector(".cx-scene-small");
    expect(board.tagName).toBe("SECTION");
    expect(board.dataset.playing).toBe("false");
    expect(board.querySelector(".cx-scene-caption").textContent.length).toBeGreaterThan(5);
    const labels = [...board.querySelectorAll("button")].map((button) => button.textContent);
    for (const absent of ["Moments", "Full screen", "1×", "Ask me about this moment."]) expect(labels).not.toContain(absent);
    await act(async () => board.querySelector('[aria-label="Open the scene “The balance”"]').click());
    expect(went).toEqual([{ screen: "scene", scene: "balanca" }]);
    await act(async () => root.render(<SceneBoard scene="no-such-scene" nav={{ go() {} }} />));
    expect(host.innerHTML).toBe("");
    await act(async () => root.unmount());
  });
});

describe("seeking into a moment", () => {
  it("starts the moment's clip at the matching point, and from its start when the seek lands near it", async () => {
    const made = [];
    class FakeAudio {
      constructor(url) {
        this.url = url;
        this.currentTime = 0;
        this.duration = 3.6;
        this.listeners = {};
        made.push(this);
      }
      addEventListener(name, listener) {
        (this.listeners[name] ??= []).push(listener);
      }
      fire(name) {
        for (const listener of this.listeners[name] ?? []) listener();
      }
      play() {
        queueMicrotask(() => {
          this.fire("loadedmetadata");
          this.fire("playing");
        });
        return Promise.resolve();
      }
      pause() {}
    }
    const saved = { Audio: globalThis.Audio, matchMedia: window.matchMedia, create: URL.createObjectURL, revoke: URL.revokeObjectURL };
    globalThis.Audio = FakeAudio;
    URL.createObjectURL = () => "blob:clip";
    URL.revokeObjectURL = () => {};
    window.matchMedia = () => ({ matches: false, addEventListener() {}, removeEventListener() {} });
    const files = [];
    online.answer = (name, args) => {
      if (name !== "voice_clip") return { ok: false, refused: "offline" };
      files.push(args.file);
      return { base64: "AAAA", type: "audio/mpeg" };
    };
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    try {
      await act(async () => root.render(<Scene scene={SCENES.balanca} nav={{ back() {}, go() {} }} />));
      await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
      expect(made).toHaveLength(1);
      expect(made[0].currentTime).toBe(0);
      // The line's recording (English has the one voice); the next
      // moment's is fetched once this one has come.
      expect(files.slice(0, 2)).toEqual(["eve/scenes/en/balanca-inicio.mp3", "eve/scenes/en/balanca-aposta.mp3"]);
      // Half way through the clip: the recording has no marks, so its words
      // share out its length by their letters.
      made[0].currentTime = 1.8;
      await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
      const wordsOf = (selector) => [...host.querySelectorAll(`.cx-scene-caption ${selector}`)].filter((part) => part.textContent.trim() !== "").length;
      // Six of the nine spoken words have started by their letters: seven of
      // the caption's ten (its formula one word).
      expect(wordsOf(".cx-scene-word")).toBe(10);
      expect(wordsOf(".cx-scene-lit")).toBe(7);
      // Half way into the first moment (6 s long): its clip starts 3 s in.
      const segment = host.querySelector('[aria-label="Moment 1 of 5"]');
      segment.getBoundingClientRect = () => ({ left: 100, width: 200, top: 0, height: 10 });
      await act(async () => segment.dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: 200, detail: 1 })));
      await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
      expect(made).toHaveLength(2);
      expect(made[1].currentTime).toBeCloseTo(3, 5);
      // A seek 0.2 s in starts the clip from its beginning.
      await act(async () => segment.dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: 106, detail: 1 })));
      await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
      expect(made).toHaveLength(3);
      expect(made[2].currentTime).toBe(0);
      // A moment's own text has no recording: the synthesised voice says it.
      const said = [];
      online.answer = (name, args) => {
        if (name === "account_scene_say") {
          said.push(args.lines);
          return { ok: true, kind: "mp3", sounds: args.lines.map(() => "AAAA") };
        }
        return { ok: false, refused: "offline" };
      };
      const told = { ...SCENES.balanca, moments: [{ ...SCENES.balanca.moments[0], tell: "Olha para a balança." }, ...SCENES.balanca.moments.slice(1)] };
      await act(async () => root.render(<Scene key="told" scene={told} nav={{ back() {}, go() {} }} />));
      await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
      expect(said).toEqual([["Olha para a balança."]]);
      expect(made).toHaveLength(4);
    } finally {
      await act(async () => root.unmount());
      Object.assign(globalThis, { Audio: saved.Audio });
      window.matchMedia = saved.matchMedia;
      URL.createObjectURL = saved.create;
      URL.revokeObjectURL = saved.revoke;
      online.answer = null;
    }
  });
});
