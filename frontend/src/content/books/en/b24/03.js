// Chapter 3 of "The Balance and the Numbers": two unknowns.
export default {
  livro: "b24",
  ficheiro: "03",
  id: "iii",
  titulo: "Two unknowns",
  blocos: [
    { id: "iii.0.1", tipo: "title", texto: "Chapter 3. Two unknowns" },
    { id: "iii.1.1", tipo: "heading", texto: "4." },
    { id: "iii.1.2", tipo: "para", texto: "Two balances, two unknown numbers. Each balance gives one equation; together they tell what each number is." },
    { id: "iii.1.3", tipo: "example", texto: "**Example.** Solve the system $x + y = 7$ and $2x - y = 2$." },
    { id: "iii.1.4", tipo: "formula", texto: "x + y = 7", motor: "x + y = 7" },
    { id: "iii.1.5", tipo: "formula", texto: "2x - y = 2", motor: "2x - y = 2" },
    { id: "iii.1.6", tipo: "formula", texto: "3x = 9", motor: "3x = 9" },
    { id: "iii.1.7", tipo: "formula", texto: "x = 3", motor: "x = 3" },
    { id: "iii.1.8", tipo: "formula", texto: "y = 4", motor: "y = 4" },
    { id: "iii.2.1", tipo: "exercises", texto: "Exercises" },
    { id: "iii.2.2", tipo: "para", texto: "Solve." },
    { id: "iii.2.3", tipo: "exercise", texto: "After adding the equations of a system, $2x = 10$ was left.", numero: "4", motor: "2x = 10" },
  ],
  margem: {
    "iii.1.2": { modos: { porque: "One equation in two unknowns has many solutions; the second one picks one of them." } },
  },
  exemplos: [
    {
      bloco: "iii.1.3",
      ate: "iii.1.8",
      linhas: [
        { bloco: "iii.1.4", motor: "x + y = 7", dada: true },
        { bloco: "iii.1.5", motor: "2x - y = 2", dada: true },
        { bloco: "iii.1.6", motor: "3x = 9" },
        { bloco: "iii.1.7", motor: "x = 3" },
        { bloco: "iii.1.8", motor: "y = 4" },
      ],
    },
  ],
};
