// @vitest-environment happy-dom
// The scene screen drawn for each scene, as a learner who prefers reduced
// motion sees it (nothing plays by itself, every moment shown at rest):
// nothing throws, and the caption and the stage are there.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

vi.mock("../src/corrector/shell/shared.js", () => ({ invoke: async () => ({ ok: false, refused: "offline" }) }));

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
