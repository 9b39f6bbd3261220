// Capítulo 1 de «A balança e os números»: a balança e as equações simples.
export default {
  livro: "b24",
  ficheiro: "01",
  id: "i",
  titulo: "A balança",
  blocos: [
    { id: "i.0.1", tipo: "title", texto: "Capítulo 1. A balança" },
    { id: "i.0.2", tipo: "table", texto: "| Neste capítulo | |" },
    { id: "i.0.3", tipo: "table", texto: "| --- | --- |" },
    { id: "i.0.4", tipo: "table", texto: "| Resolve x mais sete igual a doze | 1 |" },
    { id: "i.0.5", tipo: "table", texto: "| Resolve duas vezes x igual a dezoito | 2 |" },
    { id: "i.1.1", tipo: "heading", texto: "1." },
    { id: "i.1.2", tipo: "para", texto: "Uma balança mostra se duas coisas pesam o mesmo. Uma equação faz o mesmo com números. O sinal $=$ é o fiel da balança." },
    { id: "i.1.3", tipo: "example", texto: "**Resolve x mais sete igual a doze.** Tira sete aos dois pratos." },
    { id: "i.1.4", tipo: "formula", texto: "x + 7 = 12", motor: "x + 7 = 12" },
    { id: "i.1.5", tipo: "formula", texto: "x = 12 - 7", motor: "x = 12 - 7", axioma: 2 },
    { id: "i.1.6", tipo: "formula", texto: "x = 5", motor: "x = 5" },
    { id: "i.2.1", tipo: "heading", texto: "2." },
    { id: "i.2.2", tipo: "example", texto: "**Resolve duas vezes x igual a dezoito.** Divide os dois pratos por dois." },
    { id: "i.2.3", tipo: "formula", texto: "2x = 18", motor: "2x = 18" },
    { id: "i.2.4", tipo: "formula", texto: "x = 9", motor: "x = 9", axioma: 4 },
    { id: "i.3.1", tipo: "exercises", texto: "Exercícios" },
    { id: "i.3.2", tipo: "para", texto: "Resolve e faz a verificação." },
    { id: "i.3.3", tipo: "exercise", texto: "$x + 4 = 10$", numero: "1", motor: "x + 4 = 10" },
    { id: "i.3.4", tipo: "exercise", texto: "$3x = 21$", numero: "2", motor: "3x = 21" },
  ],
  margem: {
    "i.1.2": { notas: [{ palavras: "fiel da balança", texto: "O ponteiro que fica ao meio quando os dois pratos pesam o mesmo." }], modos: { "mais-curta": "O sinal $=$ diz que os dois lados pesam o mesmo." }, verbetes: [{ palavras: "equação", id: "equacao" }] },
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
    "i.1.2": [[0, 48], [49, 85], [86, 118]],
  },
  vozes: {
    eve: {
      "i.1.2": { ficheiro: "eve/b24/i.1.2.mp3", ms: 7400, hash: "3f2a9c0d41b7e865", marcas: [[0, 0], [2900, 1], [5200, 2]] },
      "i.1.3": { ficheiro: "eve/b24/i.1.3.mp3", ms: 3900, hash: "9d04be71c2a5f318", marcas: [[0, 0]] },
    },
  },
};
