// The sentence shown for a rejected command.
import { errorWords } from "./use-color-mode.js";

export function errorText(value, table = errorWords) {
  if (typeof value === "string") return value;
  const code = value && typeof value === "object" ? value.code : undefined;
  if (code === "offline" || code === "carry_ask" || code === "carry_in_progress") return table[code];
  // A command this version does not serve yet, worded in the page's language.
  if (code === "unknown_command" && table.unknown_command) return table.unknown_command;
  if (value && typeof value === "object" && value.message !== undefined && value.message !== null) {
    return String(value.message);
  }
  return table.fallback;
}
