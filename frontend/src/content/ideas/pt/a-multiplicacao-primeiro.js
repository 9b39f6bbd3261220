export default {
  id: "a-multiplicacao-primeiro",
  nome: "A multiplicação primeiro",
  mantem: "o valor da conta",
  curso: "algebra",
  tema: "prioridade-das-operacoes",
  temaNome: "Prioridade das operações",
  texto: "Numa conta com somas e produtos, fazem-se primeiro os produtos. Os parênteses mudam a ordem.",
  vive: [{ livro: "B04", bloco: "02-a-multiplicacao-primeiro" }],
  ligacoes: [
    {
      tipo: "parece, mas não é",
      outra: { id: "por-em-evidencia", nome: "Pôr em evidência", curso: "algebra", grau: 1, lugar: { x: 880, y: -900 } },
      frase: "Pôr em evidência também mexe em produtos e somas, mas não muda a ordem: muda a escrita.",
      mostra: [],
      porque: "a × b + a × c e a × (b + c) valem o mesmo, escritos de maneiras diferentes.",
      inverso: "parece, mas não é",
    },
  ],
  espera: [],
  lugar: { x: 720, y: -1000 },
};
