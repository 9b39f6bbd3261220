// Capítulo 3 de «A balança e os números»: duas incógnitas.
export default {
  livro: "b24",
  ficheiro: "03",
  id: "iii",
  titulo: "Duas incógnitas",
  blocos: [
    { id: "iii.0.1", tipo: "title", texto: "Capítulo 3. Duas incógnitas" },
    { id: "iii.1.1", tipo: "heading", texto: "4." },
    { id: "iii.1.2", tipo: "para", texto: "Duas balanças, dois números desconhecidos. Cada balança dá uma equação; juntas dizem quanto vale cada um." },
    { id: "iii.1.3", tipo: "example", texto: "**Exemplo.** Resolve o sistema $x + y = 7$ e $2x - y = 2$." },
    { id: "iii.1.4", tipo: "formula", texto: "x + y = 7", motor: "x + y = 7" },
    { id: "iii.1.5", tipo: "formula", texto: "2x - y = 2", motor: "2x - y = 2" },
    { id: "iii.1.6", tipo: "formula", texto: "3x = 9", motor: "3x = 9" },
    { id: "iii.1.7", tipo: "formula", texto: "x = 3", motor: "x = 3" },
    { id: "iii.1.8", tipo: "formula", texto: "y = 4", motor: "y = 4" },
    { id: "iii.2.1", tipo: "exercises", texto: "Exercícios" },
    { id: "iii.2.2", tipo: "para", texto: "Resolve." },
    { id: "iii.2.3", tipo: "exercise", texto: "Depois de somar as equações de um sistema, ficou $2x = 10$.", numero: "4", motor: "2x = 10" },
  ],
  margem: {
    "iii.1.2": { modos: { porque: "Uma só equação com duas incógnitas tem muitas soluções; a segunda escolhe uma delas." } },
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
