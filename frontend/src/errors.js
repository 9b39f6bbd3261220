// The sentence shown for a rejected command.
import { errorWords } from "./use-color-mode.js";

export function errorText(value, table = errorWords) {
  if (typeof value === "string") return value;
  const code = value && typeof value === "object" ? value.code : undefined;
  if (code === "offline" || code === "carry_ask" || code === "carry_in_progress") return table[code];
  if (value && typeof value === "object" && value.message !== undefined && value.message !== null) {
    return String(value.message);
  }
  return table.fallback;
}
