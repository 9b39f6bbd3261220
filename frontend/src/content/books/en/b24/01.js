// Chapter 1 of "The Balance and the Numbers": the balance and simple equations.
export default {
  livro: "b24",
  ficheiro: "01",
  id: "i",
  titulo: "The balance",
  blocos: [
    { id: "i.0.1", tipo: "title", texto: "Chapter 1. The balance" },
    { id: "i.0.2", tipo: "table", texto: "| In this chapter | |" },
    { id: "i.0.3", tipo: "table", texto: "| --- | --- |" },
    { id: "i.0.4", tipo: "table", texto: "| Solve x plus seven equals twelve | 1 |" },
    { id: "i.0.5", tipo: "table", texto: "| Solve twice x equals eighteen | 2 |" },
    { id: "i.1.1", tipo: "heading", texto: "1." },
    { id: "i.1.2", tipo: "para", texto: "A balance shows whether two things weigh the same. An equation does the same with numbers. The sign $=$ is the balance's pointer." },
    { id: "i.1.3", tipo: "example", texto: "**Solve x plus seven equals twelve.** Take seven off both pans." },
    { id: "i.1.4", tipo: "formula", texto: "x + 7 = 12", motor: "x + 7 = 12" },
    { id: "i.1.5", tipo: "formula", texto: "x = 12 - 7", motor: "x = 12 - 7", axioma: 2 },
    { id: "i.1.6", tipo: "formula", texto: "x = 5", motor: "x = 5" },
    { id: "i.2.1", tipo: "heading", texto: "2." },
    { id: "i.2.2", tipo: "example", texto: "**Solve twice x equals eighteen.** Divide both pans by two." },
    { id: "i.2.3", tipo: "formula", texto: "2x = 18", motor: "2x = 18" },
    { id: "i.2.4", tipo: "formula", texto: "x = 9", motor: "x = 9", axioma: 4 },
    { id: "i.3.1", tipo: "exercises", texto: "Exercises" },
    { id: "i.3.2", tipo: "para", texto: "Solve and verify." },
    { id: "i.3.3", tipo: "exercise", texto: "$x + 4 = 10$", numero: "1", motor: "x + 4 = 10" },
    { id: "i.3.4", tipo: "exercise", texto: "$3x = 21$", numero: "2", motor: "3x = 21" },
  ],
  margem: {
    "i.1.2": { notas: [{ palavras: "pointer", texto: "The needle that stands in the middle when both pans weigh the same." }], modos: { "mais-curta": "The sign $=$ says both sides weigh the same." }, verbetes: [{ palavras: "equation", id: "equacao" }] },
  },
  exemplos: [
    {
      bloco: "i.1.3",
      ate: "i.1.6",
      linhas: [
        { bloco: "i.1.4", motor: "x + 7 = 12", dada: true },
        { bloco: "i.1.5", motor: "x = 12 - 7", axioma: 2 },
        { bloco: "i.1.6", motor: "x = 5" },
      ],
    },
    {
      bloco: "i.2.2",
      ate: "i.2.4",
      linhas: [
        { bloco: "i.2.3", motor: "2x = 18", dada: true },
        { bloco: "i.2.4", motor: "x = 9", axioma: 4 },
      ],
    },
  ],
  partes: {
    "i.1.2": [[0, 50], [51, 90], [91, 129]],
  },
  vozes: {
    eve: {
      "i.1.2": { ficheiro: "eve/b24/i.1.2.mp3", ms: 7100, hash: "5b81c0e2d47a9f36", marcas: [[0, 0], [2700, 1], [5000, 2]] },
      "i.1.3": { ficheiro: "eve/b24/i.1.3.mp3", ms: 3600, hash: "e2c7a19b0f3d4856", marcas: [[0, 0]] },
    },
  },
};
