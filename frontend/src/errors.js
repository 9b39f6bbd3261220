// The sentence shown for a rejected command, and for any other sentence the
// service sends (a check's claim or diagnostic). The service writes English;
// a table in another language shows its own sentence for a known English one,
// else the sentence of the failure's code, so that none of the service's
// English reaches a screen in that language.
import { roomWanted } from "./frame/room.js";
import { errorWords, serviceWords } from "./use-color-mode.js";

// The page's words for a sentence of the service, or `otherwise` when the
// table has neither the sentence nor its code.
export function serviceText(text, code = null, otherwise = null, words = serviceWords) {
  if (typeof text !== "string") return otherwise;
  if (!words) return text;
  const known = words.messages?.[text];
  if (known) return known;
  for (const [pattern, say] of words.patterns || []) {
    const match = pattern.exec(text);
    if (match) return say(match);
  }
  // A table in the service's own language shows the rest as they come.
  if (words.raw) return text;
  if (code && words.codes?.[code]) return words.codes[code];
  return otherwise;
}

export function errorText(value, table = errorWords, words = serviceWords) {
  if (typeof value === "string") return value;
  const code = value && typeof value === "object" ? value.code : undefined;
  // While the store is read only for want of room, a write refused is the
  // full disk's, and said so, with what to do.
  if (code === "storage_unwritable" && roomWanted() && table.noRoom) return table.noRoom;
  if (code === "offline" || code === "carry_ask" || code === "carry_in_progress") return table[code];
  // A command this version does not serve yet, worded in the page's language.
  if (code === "unknown_command" && table.unknown_command) return table.unknown_command;
  if (value && typeof value === "object" && value.message !== undefined && value.message !== null) {
    return serviceText(String(value.message), code, table.fallback, words);
  }
  return table.fallback;
}
