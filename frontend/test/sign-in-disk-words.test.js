// A confirmation the device could not keep is told in the learner's words:
// the disk's want of room as room, a disk that could not be written as the
// disk (never the system's own text), anything else as the network.
import { describe, expect, it } from "vitest";

import { failureRefusal, refusalOf } from "../src/corrector/account/codes.js";
import { words } from "../src/corrector/strings.js";

describe("a sign-in the device could not keep", () => {
  const r = words.accountWords.refused;
  const cases = [
    { what: "no room on the disk", error: { code: "storage_unwritable", message: "There is no room left on the disk." }, text: r.room },
    { what: "a disk that failed", error: { code: "account_unavailable", message: "Input/output error (os error 5)" }, text: r.disk },
    { what: "no answer", error: { code: "offline", message: "" }, text: r.offline },
  ];
  it.each(cases)("$what", ({ error, text }) => {
    const told = refusalOf({ ok: false, refused: failureRefusal(error) }).text;
    expect(told).toBe(text);
    expect(told).not.toContain("os error");
  });
  it("names the disk when the disk failed", () => expect(r.disk).toMatch(/disk/));
});
