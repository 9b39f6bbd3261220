// The generators of similar exercises: each form reads the numbers of the
// book's card from its statement and makes a new card (statement, answer,
// solution line by line with its reasons, hints) from a seeded random source.
// `make` may answer null when the numbers drawn do not suit; the variant
// maker then tries again with the next seed. The forms live by theme in
// generators/; this is their one registry, in the order the lessons know them.
import ancient from "./generators/ancient.js";
import counting from "./generators/counting.js";
import decimals from "./generators/decimals.js";
import problems from "./generators/problems.js";
import products from "./generators/products.js";
import sums from "./generators/sums.js";
import written from "./generators/written.js";

export const FORM_ORDER = Object.freeze([
  "redondos", "redondos-em-fila", "vezes-um", "vezes-um-repetido", "fator-comum", "fator-comum-trocado", "contraexemplo",
  "produto-com-zero", "zero-no-meio", "redondos-dois-pares", "fator-comum-tres", "simetricos-anulam", "soma-de-negativos",
  "simetricos-em-sequencia", "fator-comum-escondido", "simetricos-produtos", "subtrair-negativo-explica", "negativo-menos-explica",
  "diferenca-invertida-explica", "distribuir-diferenca-explica", "fator-comum-diferenca", "fator-comum-diferenca-trocado",
  "produtos-iguais", "diferenca-nula", "temperaturas", "somas-e-subtracoes", "diferenca-simetrica", "reagrupar-somados",
  "quase-redondo", "pares-e-impares", "diferencas-de-cem", "diferencas-em-sequencia", "inverso-de-negativo", "numero-especial",
  "vezes-multiplo-do-inverso", "simetrico-vezes-inverso", "distribuir-inversos", "dividir-soma-explica", "quociente-de-iguais",
  "quadrado-a-dividir", "cortar-zeros", "dez-vezes", "dividir-pelo-inverso", "dividir-pelo-inverso-mais", "quociente-aos-pares",
  "cortar-fatores", "dezes-aos-pares", "dividir-soma", "desfazer-subtracao", "desfazer-divisao", "grupos-de-cinco", "sessentas",
  "anos-entre", "prioridades", "parenteses-vezes", "parenteses-menos", "fracao-de-produtos", "fracao-como-divisao",
  "fracao-em-decimal", "potencia-de-dez", "potencia-de-dez-negativa", "formula-preco", "formula-area", "formula-quociente",
  "concretos", "somar-varios", "provar-soma", "recebeu-ao-todo", "subtrair", "provar-subtracao", "deposito",
  "multiplicar-por-um-algarismo", "multiplicar-por-partes", "cadernos-preco", "provar-multiplicacao", "divisao-curta",
  "divisao-longa", "provar-divisao", "resto", "somar-decimais", "subtrair-decimais", "multiplicar-decimais", "dividir-decimais",
  "decimal-em-fracao", "conjuntos-disjuntos", "escrever-em-bases", "ler-base", "pares-em-grupos", "pares", "pares-em-escada",
  "dez-por-pares", "soma-repetida", "diferencas",
  // The three forms on an ancient numeral system, here the Roman one.
  "numeral-romano", "somar-romanos", "sinais-romanos",
]);

const FORMS = Object.freeze({ ...sums, ...products, ...decimals, ...problems, ...written, ...counting, ...ancient });

// The built forms, in the registry's order.
export const GENERATORS = Object.freeze(FORM_ORDER.filter((name) => Object.prototype.hasOwnProperty.call(FORMS, name)));
export const hasGenerator = (name) => GENERATORS.includes(name);

// The first mathematics of a card's statement.
export function statementMath(found) {
  for (const block of found?.enunciado ?? []) {
    for (const part of block.partes ?? []) if (typeof part.m === "string") return part.m;
  }
  return "";
}
export const statementText = (found) =>
  (found?.enunciado ?? []).map((block) => (block.partes ?? []).map((part) => part.t ?? part.m ?? "").join("")).join(" ");

// A new card from the generator `name` for the book's card `found`, or null.
export function generate(name, found, source, level, lang) {
  if (!hasGenerator(name)) return null;
  const form = FORMS[name];
  const read = form.read(statementMath(found), statementText(found));
  if (read === null) return null;
  return form.make(source, level, lang === "en" ? "en" : "pt", read);
}
