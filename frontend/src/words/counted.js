// Counts in words: the form each language's plural rules choose for a number
// (`Intl.PluralRules`), with the number written as that language writes it.
// `forms` names the categories the language uses ("one", "other", and for
// some languages "few" or "many"); "other" stands in for a missing one.
import { notebookNotation } from "../frame/notation.js";

// English words may sit in a notebook written with a decimal comma, where
// "1,000" would read as one: the number then takes the notebook's own marks
// ("1 000", "2,5"), so that a screen writes every number one way.
function writerOf(intl) {
  const numbers = new Intl.NumberFormat(intl);
  if (!/^en\b/.test(intl)) return (n) => numbers.format(n);
  return (n) => {
    const row = notebookNotation();
    const text = numbers.format(n);
    if (row?.decimal !== ",") return text;
    return text.replace(/[,.]/g, (mark) => (mark === "," ? row.thousands : row.decimal));
  };
}

export function countedIn(intl) {
  const rules = new Intl.PluralRules(intl);
  const written = writerOf(intl);
  const counted = (n, forms) => `${written(n)} ${forms[rules.select(n)] ?? forms.other}`;
  // The form alone, for sentences that place the number themselves.
  counted.form = (n, forms) => forms[rules.select(n)] ?? forms.other;
  counted.number = (n) => written(n);
  return counted;
}
