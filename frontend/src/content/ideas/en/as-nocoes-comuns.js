export default {
  id: "as-nocoes-comuns",
  nome: "The common notions",
  mantem: "equality between magnitudes",
  curso: "geometria",
  tema: "os-elementos",
  temaNome: "Euclid's Elements",
  texto: "Before the propositions, Euclid writes down what everyone accepts without proof: things equal to the same thing are equal to each other; if equals are added to equals, the wholes are equal; if equals are taken from equals, the remainders are equal; the whole is greater than the part.",
  figura: { de: "a=b,\\ b=c", para: "a=c" },
  vive: [],
  ligacoes: [
    {
      tipo: "é a mesma ideia",
      outra: { id: "fazer-o-mesmo-aos-dois-lados", nome: "Doing the same to both sides", curso: "algebra", grau: 1, lugar: { x: 560, y: -740 } },
      frase: "Adding equals to equals is what you do to an equation when you add the same number to both sides.",
      mostra: [],
      porque: "The two sides of an equation are equal magnitudes: add the same to both and they stay equal.",
      inverso: "é a mesma ideia",
    },
  ],
  espera: [{ tipo: "cresce para", nome: "The angle sum of a triangle", frase: "Proposition 32 uses the common notions at every step of its proof." }],
  lugar: { x: 860, y: -300 },
};
