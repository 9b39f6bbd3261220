// Capítulo 2 de «A balança e os números»: os quadrados.
export default {
  livro: "b24",
  ficheiro: "02",
  id: "ii",
  titulo: "Quadrados",
  blocos: [
    { id: "ii.0.1", tipo: "title", texto: "Capítulo 2. Quadrados" },
    { id: "ii.1.1", tipo: "heading", texto: "3." },
    { id: "ii.1.2", tipo: "para", texto: "O quadrado de um número é esse número vezes ele próprio. Um quadrado com $3$ de lado tem $9$ quadradinhos." },
    { id: "ii.1.3", tipo: "figure", texto: "Um quadrado de lado $3$ dividido em $9$ quadradinhos.", figura: { name: "quadrado", como: "O quadrado ABCD tem lado a. Muda o lado, ou arrasta o vértice C, e conta os quadradinhos: são a vezes a.", paineis: [{ kind: "desenho", campos: { titulo: "Um quadrado de lado {a, casas 0}", pontos: "A(0, 0), B(a, 0), C(a, a), D(0, a)", tracos: "segmento AB azul; segmento BC azul; segmento CD azul; segmento DA azul", nomes: "sim", varia: "a de 1 a 6, passo 1, começa em 3, «o lado», casas 0, arrasta C", mostra: "área = a^2, casas 0", diz: "«{a, casas 0} × {a, casas 0} = {a^2, casas 0} quadradinhos.»" } }] } },
    { id: "ii.1.4", tipo: "example", texto: "**Exemplo.** Que números ao quadrado dão $18$ depois de multiplicados por $2$?" },
    { id: "ii.1.5", tipo: "formula", texto: "2x^2 = 18", motor: "2x^2 = 18" },
    { id: "ii.1.6", tipo: "formula", texto: "x^2 = 9", motor: "x^2 = 9", axioma: 4 },
    { id: "ii.1.7", tipo: "formula", texto: "x = -3 \\lor x = 3", motor: "x = -3 ∨ x = 3" },
    { id: "ii.2.1", tipo: "exercises", texto: "Exercícios" },
    { id: "ii.2.2", tipo: "para", texto: "Resolve cada equação." },
    { id: "ii.2.3", tipo: "exercise", texto: "$x^2 = 25$", numero: "3", motor: "x^2 = 25" },
  ],
  margem: {
    "ii.1.2": { modos: { "com-um-exemplo": "$4$ ao quadrado é $4 \\cdot 4 = 16$: um quadrado com $4$ de lado tem $16$ quadradinhos." } },
  },
  exemplos: [
    {
      bloco: "ii.1.4",
      ate: "ii.1.7",
      linhas: [
        { bloco: "ii.1.5", motor: "2x^2 = 18", dada: true },
        { bloco: "ii.1.6", motor: "x^2 = 9", axioma: 4 },
        { bloco: "ii.1.7", motor: "x = -3 ∨ x = 3" },
      ],
    },
  ],
};
