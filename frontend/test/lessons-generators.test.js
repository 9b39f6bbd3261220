// Every generator form over a sample book card of its own: each level makes a
// card the real acceptance check takes, the same seed makes the same card and
// other seeds other cards, in both languages; and the Roman numerals the
// ancient forms write read back to their values.
import { describe, expect, it } from "vitest";

import { paragrafo } from "../src/content/lessons/write.js";
import { FORM_ORDER, GENERATORS, generate } from "../src/corrector/lessons/generators.js";
import { roman, romanValue } from "../src/corrector/lessons/generators/ancient.js";
import { seeded } from "../src/corrector/lessons/random.js";
import { acceptable, LEVELS, makeVariant, solutionHolds } from "../src/corrector/lessons/variants.js";

// A sample book card per form: its kind ("e" exercise, "p" problem) and its
// statement as the lessons write it. The harder variant of an exercise must
// ask more than the book's; the forms whose harder variant asks for larger
// numbers, not more of them, are sampled as problems.
const SAMPLES = {
  redondos: ["e", "Calcula `37 + 48 + 63`."],
  "redondos-em-fila": ["e", "Calcula `4 \\times 17 \\times 25`."],
  "vezes-um": ["e", "Calcula `1 \\times 347`."],
  "vezes-um-repetido": ["e", "Calcula `1 \\times 1 \\times 1 \\times 58`."],
  "fator-comum": ["p", "Calcula `7 \\times 36 + 7 \\times 64`."],
  "fator-comum-trocado": ["e", "Calcula `36 \\times 7 + 7 \\times 64`."],
  contraexemplo: ["e", "Calcula `(9 - 4) - (4 - 9)`."],
  "produto-com-zero": ["e", "Resolve `x(x - 6) = 0` e dá a solução que não é zero."],
  "zero-no-meio": ["e", "Calcula `17 \\times 23 \\times 0 \\times 41`."],
  "redondos-dois-pares": ["e", "Calcula `37 + 58 + 63 + 42`."],
  "fator-comum-tres": ["e", "Calcula `5 \\times 23 + 5 \\times 41 + 5 \\times 36`."],
  "simetricos-anulam": ["e", "Calcula `45 + 17 + (-45)`."],
  "soma-de-negativos": ["e", "Calcula `-9 + (-4)`, linha a linha."],
  "simetricos-em-sequencia": ["e", "Calcula `-3 + (-2) + (-1) + 0 + 1 + 2 + 3 + 4`."],
  "fator-comum-escondido": ["e", "Calcula `37 \\times 99 + 37`."],
  "simetricos-produtos": ["e", "Calcula `12 \\times 7 + (-12) \\times 7`."],
  "subtrair-negativo-explica": ["e", "Calcula `5 - (-8)`."],
  "negativo-menos-explica": ["e", "Calcula `-7 - 5`."],
  "diferenca-invertida-explica": ["e", "Calcula `7 - 12`."],
  "distribuir-diferenca-explica": ["e", "Calcula `7 \\times 98`."],
  "fator-comum-diferenca": ["e", "Calcula `8 \\times 135 - 8 \\times 35`."],
  "fator-comum-diferenca-trocado": ["e", "Calcula `135 \\times 8 - 8 \\times 35`."],
  "produtos-iguais": ["e", "Calcula `37 \\times 24 - 24 \\times 37`."],
  "diferenca-nula": ["e", "Calcula `(15 - 8) + (8 - 15)`."],
  temperaturas: ["e", "De manhã, o termómetro marcava −4 °C. Até à tarde, a temperatura subiu 9 graus. Quantos graus marcava à tarde?"],
  "somas-e-subtracoes": ["e", "Calcula `25 - 8 + 13 - 6`."],
  "diferenca-simetrica": ["e", "Sabendo que `83 - 27 = 56`, quanto é `27 - 83`?"],
  "reagrupar-somados": ["e", "Calcula `(58 + 37) + 63`."],
  "quase-redondo": ["p", "Calcula `21^2` sem máquina."],
  "pares-e-impares": ["e", "Calcula `1 - 2 + 3 - 4 + \\ldots + 19 - 20`."],
  "diferencas-de-cem": ["e", "Calcula `503 - 298`."],
  "diferencas-em-sequencia": ["e", "Calcula `100 - 12 - 23 - 15`."],
  "inverso-de-negativo": ["e", "Calcula `\\frac{1}{-\\frac{4}{5}}`, o inverso de `-\\frac{4}{5}`."],
  "numero-especial": ["e", "Calcula `58 \\times 1 + 37 \\times 0`."],
  "vezes-multiplo-do-inverso": ["e", "Calcula `36 \\times \\frac{1}{9}`."],
  "simetrico-vezes-inverso": ["e", "Calcula `(-7) \\times \\frac{1}{7}`."],
  "distribuir-inversos": ["e", "Calcula `(20 + 12) \\times \\frac{1}{4}`."],
  "dividir-soma-explica": ["e", "Calcula `(60 + 24) \\div 12`."],
  "quociente-de-iguais": ["e", "Calcula `347 \\div 347`."],
  "quadrado-a-dividir": ["e", "Calcula `13^{2} \\div 13`."],
  "cortar-zeros": ["e", "Calcula `4500 \\div 90`."],
  "dez-vezes": ["e", "Calcula `10 \\times 3,47`."],
  "dividir-pelo-inverso": ["e", "Calcula `6 \\div \\frac{1}{4}`."],
  "dividir-pelo-inverso-mais": ["e", "Calcula `6 \\div \\frac{3}{4}`."],
  "quociente-aos-pares": ["e", "Calcula `(36 \\times 50) \\div (9 \\times 10)`."],
  "cortar-fatores": ["e", "Calcula `\\frac{7 \\times 13}{7}`."],
  "dezes-aos-pares": ["e", "Calcula `30 \\times 40`."],
  "dividir-soma": ["e", "Calcula `17 \\div 5 + 13 \\div 5`."],
  "desfazer-subtracao": ["e", "Resolve `x - 5 = 9`."],
  "desfazer-divisao": ["e", "Resolve `x \\div 4 = 7`."],
  "grupos-de-cinco": ["e", "Numa contagem com riscos, fizeram-se 6 grupos de cinco e sobraram 3 riscos. Quantos riscos há?"],
  sessentas: ["e", "Quantos minutos são 3 horas e 25 minutos?"],
  "anos-entre": ["e", "Quantos anos passaram de 1492 a 1755?"],
  prioridades: ["e", "Calcula `7 + 3 \\times 4`."],
  "parenteses-vezes": ["e", "Calcula `6 \\times (8 + 5)`."],
  "parenteses-menos": ["e", "Calcula `20 - (8 - 3)`."],
  "fracao-de-produtos": ["e", "Calcula `\\frac{6 \\times 35}{3 \\times 7}`."],
  "fracao-como-divisao": ["p", "Num triângulo retângulo, o cateto oposto ao ângulo α mede `6` e a hipotenusa mede `10`. Quanto vale sen α?"],
  "fracao-em-decimal": ["p", "Escreve `\\frac{3}{4}` em decimal."],
  "potencia-de-dez": ["e", "Calcula `23 \\times 10^{2}`."],
  "potencia-de-dez-negativa": ["e", "Calcula `37 \\times 10^{-2}`."],
  "formula-preco": ["e", "Numa loja, o preço de n cadernos, com o envio, é `P = 3n + 5` euros. Quanto custam 8 cadernos?"],
  "formula-area": ["e", "A área de um retângulo é `A = c \\times l`, com c o comprimento e l a largura. Qual é a área, em cm², de um retângulo com 12 cm de comprimento e 7 cm de largura?"],
  "formula-quociente": ["e", "A velocidade média é `v = \\frac{d}{t}`, com d a distância e t o tempo. Um comboio percorre 240 km em 3 horas. Qual é a sua velocidade média, em km/h?"],
  concretos: ["e", "Quantos centímetros são 3 m e 25 cm?"],
  "somar-varios": ["e", "Calcula `347 + 586 + 219`."],
  "provar-soma": ["e", "Faz a prova de `347 + 586 = 933`: quanto dá `933 - 586`?"],
  "recebeu-ao-todo": ["e", "No aniversário, a Inês recebeu 12 € da avó, 15 € do tio e 8 € da madrinha. Quanto recebeu ao todo?"],
  subtrair: ["e", "Calcula `1503 - 768`."],
  "provar-subtracao": ["e", "Faz a prova de `1503 - 768 = 735`: quanto dá `735 + 768`?"],
  deposito: ["e", "Um depósito tinha 850 litros de água. Gastaram-se 275 litros e depois juntaram-se 140 litros. Quantos litros tem agora?"],
  "multiplicar-por-um-algarismo": ["e", "Calcula `347 \\times 6`."],
  "multiplicar-por-partes": ["e", "Calcula `347 \\times 26`."],
  "cadernos-preco": ["e", "Um caderno custa 2,35 €. Quanto custam 6 cadernos?"],
  "provar-multiplicacao": ["e", "Faz a prova de `347 \\times 6 = 2082`: quanto dá `2082 \\div 6`?"],
  "divisao-curta": ["e", "Calcula `852 \\div 4`."],
  "divisao-longa": ["e", "Calcula `7752 \\div 34`."],
  "provar-divisao": ["p", "Na divisão de 347 por 8, o quociente é 43 e o resto é 3. Faz a prova: quanto dá `43 \\times 8 + 3`?"],
  resto: ["e", "Qual é o resto da divisão de 347 por 8?"],
  "somar-decimais": ["e", "Calcula `2,35 + 14,8`."],
  "subtrair-decimais": ["e", "Calcula `14,8 - 2,35`."],
  "multiplicar-decimais": ["e", "Calcula `2,4 \\times 1,5`."],
  "dividir-decimais": ["e", "Calcula `7,2 \\div 0,3`."],
  "decimal-em-fracao": ["e", "Escreve `0,35` como fração irredutível."],
  "conjuntos-disjuntos": ["e", "Numa turma, 12 alunos jogam futebol e 9 jogam basquetebol, e nenhum joga os dois. Quantos alunos jogam um deles?"],
  "escrever-em-bases": ["p", "Na base 2, o número 45 escreve-se `10x101_{2}`. Que algarismo é x?"],
  "ler-base": ["e", "Escreve na base dez o número `1011_{2}`."],
  "pares-em-grupos": ["e", "Há 5 rapazes e 4 raparigas. Quantos pares diferentes se formam com um rapaz e uma rapariga?"],
  pares: ["e", "Numa sala estão 6 pessoas e cada uma aperta a mão a cada uma das outras, uma vez. Quantos apertos de mão há?"],
  "pares-em-escada": ["e", "Chegam 5 pessoas, uma de cada vez, e cada uma cumprimenta as que já lá estão. Quantos cumprimentos há?"],
  "dez-por-pares": ["e", "Calcula `1 + 2 + 3 + \\ldots + 10`, juntando os números aos pares."],
  "soma-repetida": ["e", "Calcula `12 + 12 + 12 + 12 + 12`."],
  diferencas: ["p", "Na reta, quantas unidades vão de `-3` a `5`?"],
  "numeral-romano": ["e", "Escreve em algarismos o numeral romano `\\mathrm{MCMXCIV}`."],
  "somar-romanos": ["e", "Calcula `\\mathrm{XIV} + \\mathrm{XXVII}` e dá o resultado em algarismos."],
  "sinais-romanos": ["e", "Numa pedra romana estão gravados os sinais `\\mathrm{CCLXXVIII}`. Que número é?"],
};

const bookCard = (name) => {
  const [kind, text] = SAMPLES[name];
  return { tipo: kind === "e" ? "exercicio" : "problema", numero: 1, enunciado: [paragrafo(text)], parecido: name };
};
const KEY = "amostra/na-pratica/01-formas";

describe("the generator forms", () => {
  it("are all built, one registry in the list's order, with a sample card each", () => {
    expect(FORM_ORDER).toHaveLength(96);
    expect(new Set(FORM_ORDER).size).toBe(96);
    expect(GENERATORS).toEqual(FORM_ORDER);
    expect(Object.keys(SAMPLES).sort()).toEqual([...FORM_ORDER].sort());
  });

  describe.each(FORM_ORDER)("%s", (name) => {
    const found = bookCard(name);
    for (const lang of ["pt", "en"]) {
      it(`makes an acceptable ${lang} variant at every level, the same for the same seed and others for other seeds`, () => {
        for (const level of LEVELS) {
          const ask = (index) => makeVariant({ lessonKey: KEY, number: 1, level, index, found, kind: found.tipo, lang });
          const first = ask(0);
          expect(first, `${name} ${level}`).not.toBeNull();
          expect(acceptable(first, found, level, found.tipo)).toBe(true);
          expect(ask(0)).toEqual(first);
          const others = [1, 2, 3, 4, 5].map(ask);
          for (const other of others) if (other) expect(solutionHolds(other), `${name} ${level}`).toBe(true);
          expect(others.some((other) => other && JSON.stringify(other.enunciado) !== JSON.stringify(first.enunciado)), `${name} ${level} varies`).toBe(true);
          // Every reason and hint is words of the card's language.
          for (const runs of [...first.resolucao.map((line) => line.porque), ...first.pistas]) expect(runs.every((run) => typeof run.t === "string" && run.t.length > 0)).toBe(true);
        }
      });
    }
    it("keeps every try it offers within the rules, over many seeds", () => {
      for (const level of LEVELS) {
        let made = 0;
        for (let k = 0; k < 40; k += 1) {
          const card = generate(name, found, seeded(`${name}#${level}#${k}`), level, k % 2 ? "en" : "pt");
          if (card === null) continue;
          made += 1;
          expect(solutionHolds(card), `${name} ${level} ${k}: ${card.resolucao.map((line) => line.latex).join(" | ")}`).toBe(true);
        }
        expect(made, `${name} ${level}`).toBeGreaterThan(10);
      }
    });
  });

  // Book exercises longer than the samples: the harder variant reads how many
  // terms the book has and takes more.
  it.each([
    ["redondos", "Calcula `37 + 48 + 63 + 12 + 25`."],
    ["redondos-dois-pares", "Calcula `37 + 58 + 24 + 63 + 42 + 76`."],
    ["simetricos-em-sequencia", "Calcula `-7 + (-6) + (-5) + (-4) + (-3) + (-2) + (-1) + 0 + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8`."],
    ["negativo-menos-explica", "Calcula `-7 - 5 - 9 - 4`."],
    ["somas-e-subtracoes", "Calcula `25 - 8 + 13 - 6 + 9 - 4 + 7 - 3`."],
    ["diferencas-em-sequencia", "Calcula `200 - 12 - 23 - 15 - 9 - 11 - 14`."],
    ["fator-comum-tres", "Calcula `5 \\times 23 + 5 \\times 41 + 5 \\times 16 + 5 \\times 20`."],
    ["somar-varios", "Calcula `347 + 586 + 219 + 108 + 455`."],
    ["pares-e-impares", "Calcula `1 - 2 + 3 - 4 + 5 - 6 + 7 - 8 + 9 - 10 + 11 - 12 + 13 - 14`."],
    ["dez-por-pares", "Calcula `1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12`, juntando os números aos pares."],
    ["soma-repetida", "Calcula `12 + 12 + 12 + 12 + 12 + 12 + 12 + 12`."],
  ])("%s makes a harder variant of a longer book exercise", (name, text) => {
    const found = { tipo: "exercicio", numero: 1, enunciado: [paragrafo(text)], parecido: name };
    for (const lang of ["pt", "en"]) {
      const made = makeVariant({ lessonKey: KEY, number: 1, level: "dificil", index: 0, found, kind: "exercicio", lang });
      expect(made, `${name} ${lang}`).not.toBeNull();
      expect(acceptable(made, found, "dificil", "exercicio")).toBe(true);
    }
  });

  it("make nothing for a book card whose statement does not fit the form", () => {
    const words = { tipo: "exercicio", numero: 1, enunciado: [paragrafo("Sem números.")] };
    for (const name of ["redondos", "divisao-longa", "numeral-romano", "inverso-de-negativo"]) expect(generate(name, words, seeded("s"), "parecido", "pt")).toBeNull();
  });
});

describe("Roman numerals", () => {
  it("are written with the subtractive pairs and read back", () => {
    expect(roman(1994)).toBe("MCMXCIV");
    expect(roman(278)).toBe("CCLXXVIII");
    expect(romanValue("\\mathrm{MCMXCIV}")).toBe(1994);
    for (let value = 1; value < 4000; value += 37) expect(romanValue(roman(value))).toBe(value);
    // Not a numeral, or not one written the usual way.
    expect(romanValue("IIII")).toBeNull();
    expect(romanValue("ABC")).toBeNull();
  });
});
