// Counts in words: the form each language's plural rules choose for a number
// (`Intl.PluralRules`), with the number written as that language writes it.
// `forms` names the categories the language uses ("one", "other", and for
// some languages "few" or "many"); "other" stands in for a missing one.
export function countedIn(intl) {
  const rules = new Intl.PluralRules(intl);
  const numbers = new Intl.NumberFormat(intl);
  const counted = (n, forms) => `${numbers.format(n)} ${forms[rules.select(n)] ?? forms.other}`;
  // The form alone, for sentences that place the number themselves.
  counted.form = (n, forms) => forms[rules.select(n)] ?? forms.other;
  counted.number = (n) => numbers.format(n);
  return counted;
}
