// @vitest-environment happy-dom
// The introduction film's voice on screen, in Portuguese with the voice
// "rex" chosen for reading: each moment's recording is asked of the voice
// store one after the other, a web view that holds sound back until a
// gesture has the clip wait for a tap, and a recording that does not come
// turns the voice off with a plain sentence while the film plays on.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

localStorage.setItem("lumaro-locale", "pt-BR");
localStorage.setItem("lumaro-voz", "rex");

const online = vi.hoisted(() => ({ asked: [], answer: null }));
vi.mock("../src/corrector/common/shared.js", () => ({
  invoke: async (name, args) => {
    online.asked.push([name, args]);
    return online.answer ? online.answer(name, args) : Promise.reject(Object.assign(new Error("offline"), { code: "voice_unavailable" }));
  },
}));

const { IntroFilm } = await import("../src/corrector/intro/IntroFilm.jsx");

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
window.matchMedia = () => ({ matches: false, addEventListener() {}, removeEventListener() {} });
URL.createObjectURL = () => "blob:clip";
// The film's clock stands still: only the voice is looked at here.
window.requestAnimationFrame = () => 0;
window.cancelAnimationFrame = () => {};

const made = [];
let refuseFirstPlay = false;
class FakeAudio {
  constructor(url) {
    this.url = url;
    this.currentTime = 0;
    this.duration = 2;
    this.paused = true;
    this.listeners = {};
    made.push(this);
  }
  addEventListener(name, listener) {
    (this.listeners[name] ??= []).push(listener);
  }
  play() {
    if (refuseFirstPlay) {
      refuseFirstPlay = false;
      return Promise.reject(Object.assign(new Error("gesture"), { name: "NotAllowedError" }));
    }
    this.paused = false;
    queueMicrotask(() => (this.listeners.loadedmetadata ?? []).forEach((listener) => listener()));
    return Promise.resolve();
  }
  pause() {
    this.paused = true;
  }
}
globalThis.Audio = FakeAudio;

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 20)));

async function openFilm() {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  await act(async () => root.render(<IntroFilm onClose={() => {}} />));
  await settle();
  return { host, root };
}

afterEach(() => {
  online.asked.length = 0;
  online.answer = null;
  made.length = 0;
});

// Clips are kept by the page once fetched (a failed one is not): the film
// without its voice is seen first.
describe("the introduction film's voice", () => {
  it("says plainly that the voice needs Lumaro online, and plays on with captions", async () => {
    const { host, root } = await openFilm();
    await settle();
    expect(host.textContent).toContain("A voz precisa da Lumaro ligada. O filme segue só com legendas.");
    expect([...host.querySelectorAll("button")].map((button) => button.textContent)).toContain("Ouvir a voz");
    expect(host.textContent).toContain("Pausa");
    expect(made).toHaveLength(0);
    await act(async () => root.unmount());
  });

  it("asks each moment's recording in the chosen voice one after the other, and waits for a tap where sound is held back", async () => {
    const waiting = [];
    online.answer = (name) => (name === "voice_clip" ? new Promise((resolve) => waiting.push(() => resolve({ base64: "AAAA", type: "audio/mpeg" }))) : { ok: false });
    refuseFirstPlay = true;
    const { host, root } = await openFilm();
    const files = () => online.asked.filter(([name]) => name === "voice_clip").map(([, args]) => args.file);
    // The second recording is asked only once the first has come.
    expect(files()).toEqual(["rex/intro/hello.mp3"]);
    await act(async () => waiting.shift()());
    await settle();
    expect(files()).toEqual(["rex/intro/hello.mp3", "rex/intro/write.mp3"]);
    expect(made).toHaveLength(1);
    expect(host.textContent).toContain("Toca no filme para ouvires a voz.");
    expect(made[0].paused).toBe(true);
    await act(async () => host.querySelector('[role="dialog"]').dispatchEvent(new Event("pointerdown", { bubbles: true })));
    await settle();
    expect(made[0].paused).toBe(false);
    expect(host.textContent).not.toContain("Toca no filme");
    await act(async () => root.unmount());
  });
});
