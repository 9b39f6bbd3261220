export default {
  id: "somar-um-negativo",
  nome: "Somar um negativo",
  mantem: null,
  curso: "algebra",
  tema: "numeros-relativos",
  temaNome: "Números relativos",
  texto: "Somar um número negativo é andar para a esquerda na reta: somar −5 é o mesmo que tirar 5.",
  vive: [{ livro: "B04", bloco: "01-os-numeros-relativos" }],
  ligacoes: [
    {
      tipo: "vais voltar a vê-la",
      outra: { id: "fazer-o-mesmo-aos-dois-lados", nome: "Fazer o mesmo aos dois lados", curso: "algebra", grau: 1, lugar: { x: 560, y: -740 } },
      frase: "Nas equações, tirar aos dois lados é somar um negativo.",
      mostra: [],
      porque: "Subtrair um número é somar o seu simétrico.",
      inverso: "já a viste",
    },
  ],
  espera: [],
  lugar: { x: 420, y: -560 },
};
