export default {
  id: "as-nocoes-comuns",
  nome: "As noções comuns",
  mantem: "a igualdade entre grandezas",
  curso: "geometria",
  tema: "os-elementos",
  temaNome: "Os Elementos de Euclides",
  texto: "Antes das proposições, Euclides escreve o que todos aceitam sem prova: coisas iguais a uma mesma coisa são iguais entre si; somando iguais a iguais, os todos são iguais; tirando iguais a iguais, os restos são iguais; o todo é maior do que a parte.",
  figura: { de: "a=b,\\ b=c", para: "a=c" },
  vive: [],
  ligacoes: [
    {
      tipo: "é a mesma ideia",
      outra: { id: "fazer-o-mesmo-aos-dois-lados", nome: "Fazer o mesmo aos dois lados", curso: "algebra", grau: 1, lugar: { x: 560, y: -740 } },
      frase: "Somar iguais a iguais é o que se faz a uma equação quando se soma o mesmo número aos dois lados.",
      mostra: [],
      porque: "Os dois lados de uma equação são grandezas iguais: juntando-lhes o mesmo, continuam iguais.",
      inverso: "é a mesma ideia",
    },
  ],
  espera: [{ tipo: "cresce para", nome: "A soma dos ângulos de um triângulo", frase: "A proposição 32 usa as noções comuns em cada passo da prova." }],
  lugar: { x: 860, y: -300 },
};
