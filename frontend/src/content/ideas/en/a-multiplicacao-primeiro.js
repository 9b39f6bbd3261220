export default {
  id: "a-multiplicacao-primeiro",
  nome: "Multiplication first",
  mantem: "the value of the sum",
  curso: "algebra",
  tema: "prioridade-das-operacoes",
  temaNome: "Order of operations",
  texto: "In a sum with products, the products are done first. Brackets change the order.",
  vive: [{ livro: "B04", bloco: "02-a-multiplicacao-primeiro" }],
  ligacoes: [
    {
      tipo: "parece, mas não é",
      outra: { id: "por-em-evidencia", nome: "Taking out a common factor", curso: "algebra", grau: 1, lugar: { x: 880, y: -900 } },
      frase: "A common factor also moves products and sums around, but it changes the writing, not the order.",
      mostra: [],
      porque: "a × b + a × c and a × (b + c) are worth the same, written differently.",
      inverso: "parece, mas não é",
    },
  ],
  espera: [],
  lugar: { x: 720, y: -1000 },
};
