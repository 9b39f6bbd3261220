import { describe, expect, it } from "vitest";

import { errorText } from "../src/errors.js";

describe("errorText", () => {
  it.each([
    ["a text is returned unchanged", "Already worded.", "Already worded."],
    [
      "offline wins over the message",
      { code: "offline", message: "Network down." },
      "No network: what you have opened can still be read. To write and check, connect.",
    ],
    ["carry_ask", { code: "carry_ask", message: "x" }, "First answer the question about the pages on this device."],
    ["carry_in_progress", { code: "carry_in_progress" }, "Saving your pages to your account: one moment."],
    ["another code gives its message", { code: "storage_locked", message: "The store is busy." }, "The store is busy."],
    ["a message that is not text is written as text", { code: "x", message: 42 }, "42"],
    ["no message", { code: "x" }, "That action could not be completed. Please try again."],
    ["null", null, "That action could not be completed. Please try again."],
    ["a number", 7, "That action could not be completed. Please try again."],
  ])("%s", (_, value, expected) => {
    expect(errorText(value)).toBe(expected);
  });
});
