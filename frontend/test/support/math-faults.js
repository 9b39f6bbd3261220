// Mathematics shown in the engine's own forms, where the learner would have
// written it otherwise, run inside the page as layoutFaults is. It reads each
// typeset formula's source (the TeX KaTeX keeps beside what it draws) and the
// plain text around the formulas, and answers a sentence for each
//   - number times a letter written with a dot ("3 · x" for 3x);
//   - minus written after a plus, before a bracket ("x² + −(4)" for x² − 4);
//   - arrow typed as a minus and a "greater than" ("P − > Q" for P → Q).
// The function is self-contained: it is handed to page.evaluate as it stands.
export function engineFormFaults(within = "body") {
  const root = document.querySelector(within);
  if (!root) return [`nothing matches ${within}`];
  const faults = [];
  // A number standing on its own (not a power's or an index's digit, not the
  // end of a longer number) and what follows it.
  const TEX = [
    [/(?:^|[^0-9.^_{])\s*[0-9]+(?:\.[0-9]+)?\s*\\cdot\s*[A-Za-z]/, "a number times a letter with a dot"],
    [/\+\s*-\s*(?:\\left)?\(/, "a minus after a plus"],
    [/-\s*>/, "an arrow typed as − >"],
  ];
  const PLAIN = [
    // A letter followed by a sign, a bracket or the end: "2 · x + 1", not
    // the words of a heading ("Linha 1 · a escrever", "1 · A ideia").
    [/(?:^|[^0-9.^_])\s*[0-9]+(?:[.,][0-9]+)?\s*[·⋅]\s*[A-Za-z]\s*(?:$|[-+−=<>≤≥)^,;])/, "a number times a letter with a dot"],
    [/\+\s*[−-]\s*\(/, "a minus after a plus"],
    [/−\s*>/, "an arrow typed as − >"],
  ];
  const shows = (el) => el.getClientRects().length > 0 && !el.closest("[hidden], [aria-hidden=true]:not(.katex-html)");
  for (const formula of root.querySelectorAll(".katex")) {
    if (!shows(formula)) continue;
    const tex = formula.querySelector('.katex-mathml annotation[encoding="application/x-tex"]')?.textContent ?? "";
    // Words inside \text{…} are words, not mathematics.
    const maths = tex.replace(/\\(?:text|operatorname|mathrm)\{[^{}]*\}/g, " ");
    for (const [form, what] of TEX) if (form.test(maths)) faults.push(`${what} in “${tex.slice(0, 80)}”`);
  }
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const holder = node.parentElement;
    if (!holder || holder.closest(".katex, textarea, select, script, style") || !shows(holder)) continue;
    const text = node.textContent;
    for (const [form, what] of PLAIN) if (form.test(text)) faults.push(`${what} in “${text.trim().slice(0, 80)}”`);
  }
  // Options of a list box show as plain text too.
  for (const option of root.querySelectorAll("option")) {
    for (const [form, what] of PLAIN) if (form.test(option.textContent)) faults.push(`${what} in “${option.textContent.trim().slice(0, 80)}”`);
  }
  return [...new Set(faults)];
}

// Mathematics drawn in another notation than the notebook's, or another
// formula than the one read, run inside the page as engineFormFaults is.
// `foreign` are the names of functions the notebook's row does not write
// ("sen", "mdc" in an English notebook), `decimal` its decimal mark. It
// answers a sentence for each
//   - function named in another row ("sen 30°" in English, "sin" in Portuguese);
//   - decimal written with the other mark ("2.5" where the mark is a comma);
//   - keyboard sign typeset as its two signs ("x! = 2" for x ≠ 2, "2 + −1" for 2 ± 1);
//   - function's name typeset as letters run together ("tanx").
// Self-contained: handed to page.evaluate with its one argument.
export function notationFaults({ foreign, decimal, within = "body" }) {
  const root = document.querySelector(within);
  if (!root) return [`nothing matches ${within}`];
  const faults = [];
  const names = new RegExp(`(?<![A-Za-z])(?:${foreign.join("|")})(?![A-Za-z])`);
  const otherMark = decimal === "," ? /[0-9]\.[0-9]/ : /[0-9]\{,\}[0-9]/;
  const otherPlain = decimal === "," ? /(?<![0-9.])[0-9]+\.[0-9]+(?![0-9.])/ : /(?<![0-9,])[0-9]+,[0-9]{1,2}(?![0-9,])/;
  const shows = (el) => el.getClientRects().length > 0 && !el.closest("[hidden], [aria-hidden=true]:not(.katex-html)");
  for (const failed of root.querySelectorAll(".katex-error")) if (shows(failed)) faults.push(`a formula that failed to draw, “${failed.textContent.slice(0, 80)}”`);
  for (const formula of root.querySelectorAll(".katex")) {
    if (!shows(formula)) continue;
    const tex = formula.querySelector('.katex-mathml annotation[encoding="application/x-tex"]')?.textContent ?? "";
    const seen = `“${tex.slice(0, 80)}”`;
    const maths = tex.replace(/\\text\{[^{}]*\}/g, " ");
    if (names.test(maths.replace(/\\[A-Za-z]+\{/g, "{").replace(/\\(?:operatorname|mathrm)/g, ""))) faults.push(`a function of another notation in ${seen}`);
    if (otherMark.test(maths)) faults.push(`a decimal of another notation in ${seen}`);
    if (/!\s*=|\+\s*-/.test(maths)) faults.push(`a keyboard sign typeset as two in ${seen}`);
    if (/(?<![\\A-Za-z])(?:sin|cos|tan|sen|tg|log)\s*[a-z]/.test(maths.replace(/\\(?:operatorname|mathrm)\{[^{}]*\}/g, " "))) faults.push(`a function's letters run together in ${seen}`);
  }
  const plain = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const holder = node.parentElement;
    // A learner's text kept as text (a review's "<pre>") is theirs.
    if (!holder || holder.closest(".katex, textarea, select, script, style, pre") || !shows(holder)) continue;
    plain.push(node.textContent);
  }
  for (const option of root.querySelectorAll("option")) plain.push(option.textContent);
  for (const text of plain) {
    const seen = `“${text.trim().slice(0, 80)}”`;
    // Only mathematics: a name followed by its argument.
    if (new RegExp(`(?<![A-Za-z])(?:${foreign.join("|")})\\s*[(0-9]`).test(text)) faults.push(`a function of another notation in ${seen}`);
    if (/=/.test(text) && otherPlain.test(text)) faults.push(`a decimal of another notation in ${seen}`);
    if (/[A-Za-z0-9)]\s*!=|\s\+-\s/.test(text)) faults.push(`a keyboard sign left as two in ${seen}`);
  }
  return [...new Set(faults)];
}
