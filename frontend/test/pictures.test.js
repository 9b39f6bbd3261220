import { describe, expect, it } from "vitest";

import { darkTwinOf, pictureFor } from "../src/frame/pictures.js";

describe("pictures with a dark twin", () => {
  const files = new Set(["help/eu-mes.png", "help/eu-mes-dark.png", "help/en/eu-mes.png", "help/mao.v2.webp"]);
  const has = (path) => files.has(path);

  it.each([
    ["help/eu-mes.png", "help/eu-mes-dark.png"],
    ["help/mao.v2.webp", "help/mao.v2-dark.webp"],
    ["help/.hidden", "help/.hidden-dark"],
    ["figura", "figura-dark"],
  ])("the twin of %s is %s", (path, twin) => {
    expect(darkTwinOf(path)).toBe(twin);
  });

  it("dark mode takes the twin when there is one, else the plain picture", () => {
    expect(pictureFor("help/eu-mes.png", "dark", has)).toBe("help/eu-mes-dark.png");
    expect(pictureFor("help/en/eu-mes.png", "dark", has)).toBe("help/en/eu-mes.png");
    expect(pictureFor("help/eu-mes.png", "light", has)).toBe("help/eu-mes.png");
  });
});
