// The corrector's words: the English table with the overlay of the chosen
// locale laid over it, the slip messages, the device class the computed texts
// depend on, and the school-notation conversion for the lines learners write.
import { deepMerge } from "../disk.js";
import { tableOf } from "../frame/locale.js";
import en from "./words/en.js";
import enGB from "./words/en-GB.js";
import ptBR from "./words/pt-BR.js";

export * from "./device.js";
export * from "./notation.js";
export { setPagesInAccount, pagesInAccount } from "./pages.js";
export { formatNumber, joinList, plural } from "./words/format.js";

export const overlays = { "pt-BR": ptBR, "en-GB": enGB };

// The table for an overlay name ("en" has none; an unknown name gives English).
export function assembleWords(table) {
  return deepMerge(en, Object.prototype.hasOwnProperty.call(overlays, table) ? overlays[table] : null);
}

// Assembled once, when this module loads: the corrector's modules load only
// after the interface chooser has settled the language.
export const words = assembleWords(tableOf());

export const {
  slips,
  countedWords,
  listed,
  megabytes,
  dates,
  when,
  dateOf,
  dayOf,
  keepError,
  copyWords,
  sheetWords,
} = words;

// The rule to keep in mind for a slip: its reminder, or its rule with empty
// details when it has none; null for a slip the table does not know.
export function ruleToRemember(id, table = words) {
  const row = Object.prototype.hasOwnProperty.call(table.slips, id) ? table.slips[id] : null;
  if (!row) return null;
  return row.remind ? row.remind() : row.rule({});
}
