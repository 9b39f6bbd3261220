import { describe, expect, it } from "vitest";

import { deepMerge } from "../src/disk.js";
import { chooseLocale, intlOf, notationOf, pageOf, tableOf } from "../src/frame/locale.js";

describe("locale choice", () => {
  it.each([
    ["a stored offered key wins", "en-GB", ["pt-PT"], "en-GB"],
    ["a stored key that is not offered lets the languages decide", "fr-FR", ["pt-PT"], "pt-BR"],
    ["de-DE then pt-PT", null, ["de-DE", "pt-PT"], "pt-BR"],
    ["pt-BR exactly", null, ["pt-BR"], "pt-BR"],
    ["en-AU by region", null, ["en-AU"], "en-GB"],
    ["a bare language", null, ["en"], "en-US"],
    ["a known language that is not offered", null, ["fr-FR"], "en-US"],
    ["POSIX names", null, ["en_GB.UTF-8"], "en-GB"],
    ["case is ignored on the first pass", null, ["EN-gb"], "en-GB"],
    ["no languages", null, [], "en-US"],
    ["empty and blank tags are dropped", null, ["", "  ", "pt_PT@euro"], "pt-BR"],
  ])("%s", (_, stored, languages, expected) => {
    expect(chooseLocale(stored, languages)).toBe(expected);
  });

  it("lookups of a locale and of an unknown key", () => {
    expect([intlOf("pt-BR"), pageOf("pt-BR"), tableOf("pt-BR"), notationOf("pt-BR")]).toEqual(["pt-PT", "pt", "pt-BR", "pt"]);
    expect([intlOf("xx-YY"), pageOf("xx-YY"), tableOf("xx-YY"), notationOf("xx-YY")]).toEqual(["xx-YY", "xx-YY", "en", "pt"]);
  });
});

describe("deepMerge", () => {
  it("an overlay lacking a key leaves that key in English", () => {
    const base = { g: { a: "one", b: "two" }, h: { c: "three" } };
    const merged = deepMerge(base, { g: { a: "um" } });
    expect(merged).toEqual({ g: { a: "um", b: "two" }, h: { c: "three" } });
    expect(base.g.a).toBe("one");
  });

  it("computed entries stay computed", () => {
    let device = "phone";
    const base = {
      g: {
        get take() {
          return device === "computer" ? "choose a photograph" : "photograph";
        },
      },
    };
    const merged = deepMerge(base, { g: { other: "x" } });
    expect(merged.g.take).toBe("photograph");
    device = "computer";
    expect(merged.g.take).toBe("choose a photograph");
  });

  it("a non-object overlay entry replaces the base's", () => {
    const count = (n) => `${n} pages`;
    expect(deepMerge({ g: { n: "x" }, f: () => "a" }, { g: "flat", f: count }).f(3)).toBe("3 pages");
    expect(deepMerge({ g: { n: "x" } }, { g: "flat" }).g).toBe("flat");
  });
});

describe("dates by time zone", async () => {
  const { dayDifference, wallClock } = await import("../src/frame/locale.js");

  it("a moment's wall clock in a zone and the days between calendar dates", () => {
    // 2026-03-29T00:30:00Z: still the 28th, 20:30, in New York; 00:30 on the 29th in Lisbon.
    const moment = Date.UTC(2026, 2, 29, 0, 30) / 1000;
    expect(wallClock(moment, "America/New_York")).toEqual({ year: 2026, month: 2, day: 28, hour: 20, minute: 30 });
    expect(wallClock(moment, "Europe/Lisbon")).toEqual({ year: 2026, month: 2, day: 29, hour: 0, minute: 30 });
    expect(dayDifference(wallClock(moment, "America/New_York"), wallClock(moment, "Europe/Lisbon"))).toBe(1);
    expect(dayDifference({ year: 2026, month: 11, day: 31 }, { year: 2027, month: 0, day: 1 })).toBe(1);
  });
});
