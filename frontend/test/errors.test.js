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
    // The notation's own name never reaches the screen.
    [
      "an unsupported symbol",
      { code: "invalid_expression", message: "Unsupported symbol ‘y’. Polynomial-v1 uses x, c, rational numbers and polynomial operations." },
      "Unsupported symbol ‘y’. Write the expression with x, c, numbers, + − × ÷, powers and parentheses.",
    ],
    [
      "an unsupported LaTeX command",
      { code: "invalid_expression", message: "Unsupported LaTeX command \\sqrt. Use polynomial-v1 notation." },
      "Unsupported LaTeX command \\sqrt. Write the expression with x, c, numbers, + − × ÷, powers and parentheses.",
    ],
    [
      "a lone backslash",
      { code: "invalid_expression", message: "Unsupported LaTeX command \\. Use polynomial-v1 notation." },
      "Unsupported LaTeX command \\. Write the expression with x, c, numbers, + − × ÷, powers and parentheses.",
    ],
    [
      "a divisor",
      {
        code: "invalid_expression",
        message: "Divide only by a nonzero rational literal; variable or computed denominators are outside polynomial-v1.",
      },
      "Divide only by a nonzero number, not by an expression in x or c.",
    ],
    ["an ampersand", { code: "invalid_input", message: "A literal ampersand is outside polynomial-v1 notation." }, "An ampersand (&) is not part of an expression."],
  ])("%s", (_, value, expected) => {
    expect(errorText(value)).toBe(expected);
  });
});
