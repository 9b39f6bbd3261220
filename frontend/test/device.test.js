import { afterEach, describe, expect, it, vi } from "vitest";

import {
  byDevice,
  declareTouch,
  deviceClass,
  deviceClassOf,
  isComputer,
  precisePointer,
  reliableHover,
  resetDevice,
  setDeviceClass,
} from "../src/corrector/device.js";

afterEach(() => {
  resetDevice();
  vi.unstubAllGlobals();
});

function stubMedia(matching) {
  vi.stubGlobal("window", { matchMedia: (query) => ({ matches: matching.includes(query) }) });
}

describe("device class", () => {
  it.each([
    ["linux", 320, "computador"],
    ["windows", 2000, "computador"],
    ["macos", 100, "computador"],
    ["android", 600, "tablet"],
    ["ios", 1024, "tablet"],
    ["android", 599, "telemovel"],
    ["ios", 390, "telemovel"],
    ["", undefined, "telemovel"],
  ])("%s at %s pixels is %s", (platform, width, expected) => {
    expect(deviceClassOf(platform, width)).toBe(expected);
  });

  it("starts as a phone and refuses an unknown class", () => {
    expect(deviceClass()).toBe("telemovel");
    expect(() => setDeviceClass("laptop")).toThrow(TypeError);
    expect(deviceClass()).toBe("telemovel");
  });

  it("a computed text follows the class at the moment it is read", () => {
    const group = byDevice({}, "photo", "Choose a photograph", "Take a photograph");
    expect(group.photo).toBe("Take a photograph");
    setDeviceClass("computador");
    expect(group.photo).toBe("Choose a photograph");
    setDeviceClass("tablet");
    expect(group.photo).toBe("Take a photograph");
  });

  it("a computer always has a precise pointer and reliable hover", () => {
    stubMedia([]);
    setDeviceClass("computador");
    declareTouch();
    expect([isComputer(), precisePointer(), reliableHover()]).toEqual([true, true, true]);
  });

  it("other devices ask the media queries, and declared touch turns hover off", () => {
    stubMedia(["(pointer: fine)", "(hover: hover)"]);
    setDeviceClass("tablet");
    expect([precisePointer(), reliableHover()]).toEqual([true, true]);
    declareTouch();
    expect([precisePointer(), reliableHover()]).toEqual([true, false]);
    stubMedia([]);
    expect(precisePointer()).toBe(false);
  });
});
