// Chapter 2 of "The Balance and the Numbers": squares.
export default {
  livro: "b24",
  ficheiro: "02",
  id: "ii",
  titulo: "Squares",
  blocos: [
    { id: "ii.0.1", tipo: "title", texto: "Chapter 2. Squares" },
    { id: "ii.1.1", tipo: "heading", texto: "3." },
    { id: "ii.1.2", tipo: "para", texto: "The square of a number is that number times itself. A square with side $3$ holds $9$ small squares." },
    { id: "ii.1.3", tipo: "figure", texto: "A square of side $3$ cut into $9$ small squares.", figura: { name: "quadrado", como: "The square ABCD has side a. Change the side, or drag the corner C, and count the small squares: there are a times a.", paineis: [{ kind: "desenho", campos: { titulo: "A square of side {a, casas 0}", pontos: "A(0, 0), B(a, 0), C(a, a), D(0, a)", tracos: "segmento AB azul; segmento BC azul; segmento CD azul; segmento DA azul", nomes: "sim", varia: "a de 1 a 6, passo 1, começa em 3, «the side», casas 0, arrasta C", mostra: "area = a^2, casas 0", diz: "«{a, casas 0} × {a, casas 0} = {a^2, casas 0} small squares.»" } }] } },
    { id: "ii.1.4", tipo: "example", texto: "**Example.** Which numbers, squared and then doubled, give $18$?" },
    { id: "ii.1.5", tipo: "formula", texto: "2x^2 = 18", motor: "2x^2 = 18" },
    { id: "ii.1.6", tipo: "formula", texto: "x^2 = 9", motor: "x^2 = 9", axioma: 4 },
    { id: "ii.1.7", tipo: "formula", texto: "x = -3 \\lor x = 3", motor: "x = -3 ∨ x = 3" },
    { id: "ii.2.1", tipo: "exercises", texto: "Exercises" },
    { id: "ii.2.2", tipo: "para", texto: "Solve each equation." },
    { id: "ii.2.3", tipo: "exercise", texto: "$x^2 = 25$", numero: "3", motor: "x^2 = 25" },
  ],
  margem: {
    "ii.1.2": { modos: { "com-um-exemplo": "$4$ squared is $4 \\cdot 4 = 16$: a square with side $4$ holds $16$ small squares." } },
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
