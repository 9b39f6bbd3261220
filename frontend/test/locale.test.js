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
