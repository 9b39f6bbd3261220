// Pequenas ajudas para escrever as lições: um parágrafo em que `texto` marca a
// matemática e [[palavra|verbete]] liga um verbete da enciclopédia.
export function partes(texto) {
  const out = [];
  const pattern = /`([^`]+)`|\[\[([^\]|]+)\|([^\]]+)\]\]|\*([^*]+)\*/g;
  let at = 0;
  for (const match of texto.matchAll(pattern)) {
    if (match.index > at) out.push({ t: texto.slice(at, match.index) });
    if (match[1] !== undefined) out.push({ m: match[1] });
    else if (match[2] !== undefined) out.push({ t: match[2], verbete: match[3] });
    else out.push({ t: match[4], em: true });
    at = match.index + match[0].length;
  }
  if (at < texto.length) out.push({ t: texto.slice(at) });
  return out;
}

export const paragrafo = (texto) => ({ tipo: "paragrafo", partes: partes(texto) });
export const secao = (texto) => ({ tipo: "secao", texto });
export const formula = (latex) => ({ tipo: "formula", latex });
export const linha = (latex, porque) => ({ latex, porque: partes(porque) });
