export default {
  id: "somar-um-negativo",
  nome: "Adding a negative",
  mantem: null,
  curso: "algebra",
  tema: "numeros-relativos",
  temaNome: "Negative numbers",
  texto: "Adding a negative number is a step to the left on the line: adding −5 is the same as taking 5 away.",
  vive: [{ livro: "B04", bloco: "01-os-numeros-relativos" }],
  ligacoes: [
    {
      tipo: "vais voltar a vê-la",
      outra: { id: "fazer-o-mesmo-aos-dois-lados", nome: "Doing the same to both sides", curso: "algebra", grau: 1, lugar: { x: 560, y: -740 } },
      frase: "In equations, taking away from both sides is adding a negative.",
      mostra: [],
      porque: "Subtracting a number is adding its opposite.",
      inverso: "já a viste",
    },
  ],
  espera: [],
  lugar: { x: 420, y: -560 },
};
