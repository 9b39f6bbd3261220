// @vitest-environment happy-dom
// What a learner reads in the notebook interface under a Portuguese locale:
// its English table, whole (the interface has no Portuguese table); counts in
// English by their plural rules; the service's English sentences as they came.
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  localStorage.clear();
  vi.resetModules();
});

async function under(locale) {
  vi.resetModules();
  localStorage.setItem("lumaro-locale", locale);
  return { words: await import("../src/use-color-mode.js"), errors: await import("../src/errors.js") };
}

// The fixed texts of a table, by their paths (computed and counted entries
// are compared by what they say below).
function texts(table, at = "", out = {}) {
  for (const [key, value] of Object.entries(table)) {
    const where = at ? `${at}.${key}` : key;
    if (typeof value === "string") out[where] = value;
    else if (value && typeof value === "object" && !Array.isArray(value)) texts(value, where, out);
  }
  return out;
}

describe("the notebook interface under a Portuguese locale", () => {
  it("shows every text of its English table", async () => {
    const pt = (await under("pt-BR")).words.words;
    const en = (await under("en-US")).words.words;
    expect(texts(pt)).toEqual(texts(en));
    expect(pt.startupGateWords.retry).toBe("Retry opening");
  });

  it("counts by the English plural rules", async () => {
    const { words } = await under("pt-BR");
    const cases = [
      [words.workingWords.attempts(1), "1 saved attempt"],
      [words.workingWords.attempts(50), "50 saved attempts"],
      [words.foundationWorkspaceWords.sources(1), "1 preserved source reference"],
      [words.graphViewWords.roots(1, 1), "1 real root; 1 visible in this view."],
      [words.graphViewWords.roots(2, 0), "2 real roots; 0 visible in this view."],
    ];
    for (const [said, expected] of cases) expect(said).toBe(expected);
  });

  it("shows the service's English sentences as they came", async () => {
    const { errors } = await under("pt-BR");
    const sentence = "Unexpected notation after the expression. Use x, c and the polynomial operations.";
    expect(errors.errorText({ code: "invalid_request", message: sentence })).toBe(sentence);
    expect(errors.serviceText("The proposed equivalence")).toBe("The proposed equivalence");
    expect(errors.errorText({ code: "unknown_command", message: "This notebook command is unavailable." })).toBe("This version of Lumaro cannot do that yet.");
  });
});
